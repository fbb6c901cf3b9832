"""Glyphs from GNU Unifont's .hex files (Debian package "unifont"): the
Japanese-style set first, the general one for anything it lacks."""
import os

SOURCES = ["/usr/share/unifont/unifont_jp.hex", "/usr/share/unifont/unifont.hex"]
_glyphs = None


def _load():
    global _glyphs
    _glyphs = {}
    for path in reversed(SOURCES):
        if not os.path.exists(path):
            continue
        with open(path) as f:
            for line in f:
                code, _, bits = line.strip().partition(":")
                if code and bits:
                    _glyphs[int(code, 16)] = bits


def glyph(ch):
    """The glyph as rows of booleans: 16 rows, 8 or 16 columns."""
    if _glyphs is None:
        _load()
    bits = _glyphs.get(ord(ch))
    if bits is None:
        raise KeyError("no glyph for %r; is the unifont package installed?" % ch)
    width = len(bits) * 4 // 16
    value = int(bits, 16)
    total = width * 16
    return [[(value >> (total - 1 - (y * width + x))) & 1 == 1 for x in range(width)]
            for y in range(16)]


def text_mask(text, scale=1, spacing=0):
    """The text as one mask, glyphs side by side."""
    rows = [[] for _ in range(16 * scale)]
    for n, ch in enumerate(text):
        g = glyph(ch)
        for y in range(16 * scale):
            src = g[y // scale]
            rows[y] += [src[x // scale] for x in range(len(src) * scale)]
            if n < len(text) - 1:
                rows[y] += [False] * spacing
    return rows


def bounds(mask):
    xs = [x for row in mask for x, v in enumerate(row) if v]
    ys = [y for y, row in enumerate(mask) if any(row)]
    if not xs:
        return 0, 0, 0, 0
    return min(xs), min(ys), max(xs) + 1, max(ys) + 1


def crop(mask):
    l, t, r, b = bounds(mask)
    return [row[l:r] for row in mask[t:b]]
