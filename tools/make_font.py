#!/usr/bin/env python3
"""Makes resources/font.fnt, the bitmap font of the menu bar and the About box, from the
Unifont glyph tables of Debian's "unifont" package (/usr/share/unifont/*.hex).

Output format, all numbers little-endian:
  "MFNT", uint16 version (1), uint16 glyph height in pixels, uint32 glyph count,
  then per glyph, sorted by code point: uint32 code point, uint16 width in pixels (8 or 16),
  uint16 zero, uint32 offset of its rows from the start of the file;
  then the rows: height rows per glyph, width / 8 bytes a row, the leftmost pixel in the top bit.
"""
import argparse
import os
import struct
import sys

HEIGHT = 16

# The code points kept: printable ASCII, the Japanese punctuation and kana, the full- and
# half-width forms, and the kanji the menu, the About box and the settings names use.
KANJI = "の終了情報効果音無敵背景楽設定軌道見"


def wanted():
    points = set(range(0x20, 0x7F))
    points.update(range(0x3000, 0x3100))
    points.update(range(0xFF01, 0xFFA0))
    points.add(0xFFFD)
    points.update(ord(c) for c in KANJI)
    return points


def read_hex(path, points, glyphs):
    with open(path, "r", encoding="ascii") as f:
        for line in f:
            line = line.strip()
            if not line or ":" not in line:
                continue
            code, bits = line.split(":", 1)
            cp = int(code, 16)
            if cp not in points:
                continue
            if len(bits) == 32:
                width = 8
            elif len(bits) == 64:
                width = 16
            else:
                continue
            glyphs[cp] = (width, bytes.fromhex(bits))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--unifont", default="/usr/share/unifont", help="folder of unifont.hex")
    parser.add_argument("--output", default=os.path.join(os.path.dirname(__file__), "..", "resources", "font.fnt"))
    args = parser.parse_args()

    base = os.path.join(args.unifont, "unifont.hex")
    if not os.path.exists(base):
        sys.exit("make_font: %s not found; install the Debian package unifont" % base)
    points = wanted()
    glyphs = {}
    read_hex(base, points, glyphs)
    # The Japanese forms of the shared CJK characters, where the package has them.
    japanese = os.path.join(args.unifont, "unifont_jp.hex")
    if os.path.exists(japanese):
        read_hex(japanese, points, glyphs)

    missing = [chr(c) for c in (ord(k) for k in KANJI) if c not in glyphs]
    if missing:
        sys.exit("make_font: no glyphs for " + "".join(missing))

    order = sorted(glyphs)
    header = struct.pack("<4sHHI", b"MFNT", 1, HEIGHT, len(order))
    table = bytearray()
    rows = bytearray()
    offset = len(header) + 12 * len(order)
    for cp in order:
        width, data = glyphs[cp]
        table += struct.pack("<IHHI", cp, width, 0, offset + len(rows))
        rows += data
    with open(args.output, "wb") as f:
        f.write(header + table + rows)
    print("make_font: %d glyphs, %d bytes -> %s" % (len(order), len(header) + len(table) + len(rows), args.output))


if __name__ == "__main__":
    main()
