#!/usr/bin/env python3
"""Draws the game's five bitmaps into resources/ and their contact sheets into docs/art/.

Run from anywhere: python3 tools/art/build.py [sheet|title|names|effects|ending ...]
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import imageio  # noqa: E402
import palette  # noqa: E402

ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
OUT = os.environ.get("MOFU_ART_OUT", os.path.join(ROOT, "resources"))

OUTPUTS = [("bitmap129", "sheet"), ("bitmap130", "title"), ("bitmap131", "names"),
           ("bitmap135", "effects"), ("bitmap141", "ending")]


def main(argv):
    import importlib
    makers = {name: (lambda n=name: importlib.import_module(n).draw()) for _, name in OUTPUTS}
    only = [a for a in argv if not a.startswith("--")]
    os.makedirs(os.path.join(ROOT, "docs", "art"), exist_ok=True)
    for bitmap, name in OUTPUTS:
        if only and bitmap not in only and name not in only:
            continue
        canvas = makers[name]()
        rows = canvas.indices()
        imageio.write_bmp8(os.path.join(OUT, bitmap + ".bmp"),
                           canvas.w, canvas.h, rows, palette.PALETTE)
        rgb = [[palette.PALETTE[i] for i in row] for row in rows]
        imageio.write_png(os.path.join(ROOT, "docs", "art", bitmap + ".png"), rgb, 4)
        print("wrote", bitmap, canvas.w, "x", canvas.h)


if __name__ == "__main__":
    main(sys.argv[1:])
