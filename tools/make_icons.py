#!/usr/bin/env python3
"""Draws the program's two icons, a round fluffy creature, as 8-bit BMP files:
resources/icon107.bmp (32 x 32, the large icon) and resources/icon108.bmp (16 x 16, the small
one). Palette entry 0, magenta, marks the transparent pixels. Python 3 standard library only."""
import math
import os
import struct

TRANSPARENT, OUTLINE, FUR, SHADE, CHEEK, EYE, SHINE = range(7)
PALETTE = [
    (255, 0, 255),  # transparent
    (40, 32, 48),  # outline
    (250, 248, 240),  # fur
    (206, 200, 214),  # fur in shade
    (248, 160, 184),  # cheeks
    (32, 40, 96),  # eyes
    (255, 255, 255),  # the eyes' shine
]


def draw(size):
    s = size / 32.0
    cx, cy = 15.5 * s, 17.0 * s
    pixels = [[TRANSPARENT] * size for _ in range(size)]
    for y in range(size):
        for x in range(size):
            dx, dy = x - cx, y - cy
            angle = math.atan2(dy, dx)
            # The fur's edge ripples in twelve tufts.
            radius = (12.5 + 1.2 * math.cos(12 * angle)) * s
            d = math.hypot(dx, dy)
            # Two small ears on top.
            ear = min(math.hypot(x - (9.0 * s), y - (5.5 * s)), math.hypot(x - (22.0 * s), y - (5.5 * s)))
            if d <= radius or ear <= 3.2 * s:
                inner = d <= radius - 1.3 * s or ear <= 3.2 * s - 1.3 * s
                if not inner:
                    pixels[y][x] = OUTLINE
                elif dy > 4 * s and dx > -2 * s:
                    pixels[y][x] = SHADE
                else:
                    pixels[y][x] = FUR
    def dot(px, py, r, colour):
        for y in range(size):
            for x in range(size):
                if math.hypot(x - px * s, y - py * s) <= r * s:
                    pixels[y][x] = colour
    dot(11.0, 15.0, 2.3, EYE)
    dot(20.0, 15.0, 2.3, EYE)
    if size >= 24:
        dot(10.3, 14.0, 0.8, SHINE)
        dot(19.3, 14.0, 0.8, SHINE)
    dot(8.0, 20.5, 1.9, CHEEK)
    dot(23.0, 20.5, 1.9, CHEEK)
    return pixels


def bmp(pixels):
    height = len(pixels)
    width = len(pixels[0])
    stride = (width + 3) & ~3
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    palette += b"\0" * (256 * 4 - len(palette))
    rows = b"".join(bytes(row) + b"\0" * (stride - width) for row in reversed(pixels))
    offset = 14 + 40 + len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(rows), 2835, 2835, 256, 0)
    header = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
    return header + info + palette + rows


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")
    for name, size in (("icon107.bmp", 32), ("icon108.bmp", 16)):
        path = os.path.join(out, name)
        with open(path, "wb") as f:
            f.write(bmp(draw(size)))
        print("make_icons: %s (%d x %d)" % (os.path.normpath(path), size, size))


if __name__ == "__main__":
    main()
