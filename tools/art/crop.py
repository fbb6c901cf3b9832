"""Writes an enlarged piece of a bitmap to a PNG, for looking at details."""
import sys

import imageio

path, l, t, r, b, scale, out = sys.argv[1], *map(int, sys.argv[2:7]), sys.argv[7]
w, h, rows, pal = imageio.read_bmp8(path)
imageio.write_png(out, [[pal[rows[y][x]] if True else 0 for x in range(l, r)] for y in range(t, b)], scale)
