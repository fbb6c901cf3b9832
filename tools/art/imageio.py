"""Writers for the two file formats the art tools produce.

BMP: 8 bits a pixel with a full 256-entry colour table, rows bottom-up and
padded to four bytes, the form the game's resource loader expects.
PNG: truecolour contact sheets, written with zlib alone.
"""
import struct
import zlib


def write_bmp8(path, width, height, pixels, palette):
    """pixels: list of rows (top row first) of palette indices 0..255;
    palette: 256 (r, g, b) tuples."""
    assert len(palette) == 256
    assert len(pixels) == height and all(len(row) == width for row in pixels)
    stride = (width + 3) & ~3
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)
    body = bytearray()
    for row in reversed(pixels):
        body += bytes(row)
        body += b"\0" * (stride - width)
    offset = 14 + 40 + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(body), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(body),
                       2835, 2835, 256, 0)
    with open(path, "wb") as f:
        f.write(header + info + table + bytes(body))


def read_bmp8(path):
    """Returns (width, height, rows of indices top first, palette)."""
    data = open(path, "rb").read()
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    palette = [(data[54 + 4 * i + 2], data[54 + 4 * i + 1], data[54 + 4 * i])
               for i in range(256)]
    stride = (width + 3) & ~3
    rows = []
    for y in range(height):
        start = offset + (height - 1 - y) * stride
        rows.append(list(data[start:start + width]))
    return width, height, rows, palette


def _chunk(kind, payload):
    crc = zlib.crc32(kind + payload) & 0xFFFFFFFF
    return struct.pack(">I", len(payload)) + kind + payload + struct.pack(">I", crc)


def write_png(path, rgb_rows, scale=1):
    """rgb_rows: rows of (r, g, b) tuples; each pixel is repeated scale x scale."""
    height = len(rgb_rows) * scale
    width = len(rgb_rows[0]) * scale
    raw = bytearray()
    for row in rgb_rows:
        line = bytearray(b"\0")
        for (r, g, b) in row:
            line += bytes((r, g, b)) * scale
        for _ in range(scale):
            raw += line
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(_chunk(b"IHDR", ihdr))
        f.write(_chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        f.write(_chunk(b"IEND", b""))
