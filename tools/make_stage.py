#!/usr/bin/env python3
"""Compiles a stage written as a text map into the stage map file the game reads.

The text map: one line per row, the top line is row 0 (the top of the stage, the last row to
scroll in); the bottom line is the first row to come in. Every row holds exactly the map's
number of columns (16) of these characters:

    .          empty
    0 .. 9     enemy types 0 .. 9
    a b c      enemy types 10, 11, 12
    S          the stage boss (type 13)
    F          the still figure (type 14)
    B          the final boss (type 15)

Anything from '#' to the end of a line is a comment; blank lines are skipped.

The file: a 48-byte header (bytes 32..35 the number of columns, 36..39 the number of rows,
signed 32-bit little-endian, the rest zero), then the cells row by row, signed 16-bit
little-endian, each cell enemy type + 1 or 0 for empty.

Usage: make_stage.py stage1.txt stage1.mmp
"""
import struct
import sys

COLUMNS = 16
SYMBOLS = {'.': 0, 'a': 11, 'b': 12, 'c': 13, 'S': 14, 'F': 15, 'B': 16}
SYMBOLS.update({str(d): d + 1 for d in range(10)})


def parse(text):
    rows = []
    for number, line in enumerate(text.splitlines(), 1):
        line = line.split('#', 1)[0].strip()
        if not line:
            continue
        if len(line) != COLUMNS:
            raise ValueError(f'line {number}: {len(line)} cells, expected {COLUMNS}')
        row = []
        for ch in line:
            if ch not in SYMBOLS:
                raise ValueError(f'line {number}: unknown cell {ch!r}')
            row.append(SYMBOLS[ch])
        rows.append(row)
    return rows


def compile_stage(rows):
    header = bytearray(48)
    struct.pack_into('<ii', header, 32, COLUMNS, len(rows))
    cells = b''.join(struct.pack('<h', cell) for row in rows for cell in row)
    return bytes(header) + cells


def main(argv):
    if len(argv) != 3:
        sys.stderr.write('usage: make_stage.py MAP.txt OUT.mmp\n')
        return 2
    try:
        with open(argv[1], encoding='utf-8') as source:
            rows = parse(source.read())
        with open(argv[2], 'wb') as out:
            out.write(compile_stage(rows))
    except (OSError, ValueError) as error:
        sys.stderr.write(f'make_stage: {argv[1]}: {error}\n')
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
