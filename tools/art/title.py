"""Bitmap 130, the title picture (256 x 320), laid over the live star field:
a crescent moon with the witch crossing it, the game's name, and a sleeping
town on the hills. Black is left open so the stars shine through."""
import math

import creatures
import layout
import paint
import text
from canvas import Canvas, lerp

NAVY = (20, 16, 56)


def moon(c, cx, cy, r):
    def at(nx, ny, d):
        # the dark side: a second disc cuts the crescent
        if math.hypot(nx - 0.45, ny + 0.25) < 0.85:
            return None
        k = (nx + 1) / 2
        crater = math.hypot(nx + 0.55, ny - 0.2) < 0.13 or math.hypot(nx + 0.2, ny + 0.6) < 0.1
        base = lerp((255, 252, 220), (232, 200, 120), k * 0.7 + d * 0.3)
        return lerp(base, (200, 168, 96), 0.5) if crater else base
    c.disc(cx, cy, r, r, at)
    # a faint halo ring
    for a in range(0, 360, 3):
        t = math.radians(a)
        if (a // 3) % 3 == 0:
            c.set(int(cx + math.cos(t) * (r + 5)), int(cy + math.sin(t) * (r + 5)), (72, 64, 120))


def scaled(picture):
    """The picture at twice its size by the Scale2x rule."""
    out = Canvas(picture.w * 2, picture.h * 2)
    g = picture.get
    for y in range(picture.h):
        for x in range(picture.w):
            p, a, b, c, d = g(x, y), g(x, y - 1), g(x + 1, y), g(x - 1, y), g(x, y + 1)
            out.set(2 * x, 2 * y, a if (c == a and c != d and a != b) else p)
            out.set(2 * x + 1, 2 * y, b if (a == b and a != c and b != d) else p)
            out.set(2 * x, 2 * y + 1, c if (d == c and d != b and c != a) else p)
            out.set(2 * x + 1, 2 * y + 1, d if (b == d and b != a and d != c) else p)
    return out


def hills(c):
    for x in range(256):
        far = 262 + 10 * math.sin(x / 23.0) + 6 * math.sin(x / 9.0 + 1)
        near = 284 + 8 * math.sin(x / 31.0 + 2) + 4 * math.sin(x / 7.0)
        for y in range(int(far), 320):
            c.set(x, y, (28, 24, 72) if y < near else (16, 14, 44))
        if int(far) - 1 >= 0:
            c.set(x, int(far) - 1, (60, 56, 128))
    # houses with lit windows on the near hill
    for k, hx in enumerate(range(14, 250, 29)):
        base = int(284 + 8 * math.sin(hx / 31.0 + 2) + 4 * math.sin(hx / 7.0)) + 3
        w, h = 12 + (k % 3) * 2, 9 + (k % 2) * 4
        c.fill_rect(hx, base - h, hx + w, base + 2, (12, 12, 36))
        c.polygon([(hx - 1.5, base - h), (hx + w + 1.5, base - h), (hx + w / 2, base - h - 6)], (36, 24, 64))
        for wx in range(hx + 2, hx + w - 2, 4):
            c.fill_rect(wx, base - h + 3, wx + 2, base - h + 5, (255, 216, 112))


def draw():
    c = Canvas(*layout.TITLE)
    moon(c, 196, 62, 34)
    witch = scaled(creatures.ship(1))
    c.copy_from(witch, 0, 0, witch.w, witch.h, 150, 38)
    for (x, y, s) in ((24, 22, 2), (70, 60, 1), (120, 18, 2), (40, 220, 1), (228, 150, 2),
                      (12, 120, 1), (118, 252, 2), (236, 228, 1), (150, 110, 1)):
        paint.sparkle(c, x, y, (255, 255, 230), s)
    # the game's name
    x, y, w, h = text.draw_text(c, "mofu", (6, 104, 226, 176), (255, 240, 250), (200, 72, 200),
                                scale=4, spacing=2, outline=NAVY, thick=2, heavy=True,
                                shadow=(72, 40, 120))
    text.draw_text(c, "2", (x + w + 3, y - 6, x + w + 29, y + 30), (255, 255, 220), (248, 160, 40),
                   scale=2, outline=NAVY, thick=2, heavy=True)
    text.draw_text(c, "～ 夜空のほうき星 ～", (0, 184, 256, 204), (232, 240, 255), (150, 170, 255),
                   outline=NAVY, bold=True)
    text.draw_text(c, "Ｚキーでスタート", (0, 226, 256, 246), (255, 255, 210), (248, 176, 48),
                   outline=NAVY, bold=True)
    hills(c)
    return c
