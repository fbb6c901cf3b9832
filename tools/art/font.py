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


def scale2x(mask):
    """Doubles a mask with the Scale2x rule, which rounds off diagonal steps
    instead of leaving blocky stairs."""
    h, w = len(mask), len(mask[0])
    at = lambda x, y: mask[y][x] if 0 <= x < w and 0 <= y < h else False  # noqa: E731
    out = [[False] * (2 * w) for _ in range(2 * h)]
    for y in range(h):
        for x in range(w):
            p, a, b, c, d = at(x, y), at(x, y - 1), at(x + 1, y), at(x - 1, y), at(x, y + 1)
            e0 = a if (c == a and c != d and a != b) else p
            e1 = b if (a == b and a != c and b != d) else p
            e2 = c if (d == c and d != b and c != a) else p
            e3 = d if (b == d and b != a and d != c) else p
            out[2 * y][2 * x], out[2 * y][2 * x + 1] = e0, e1
            out[2 * y + 1][2 * x], out[2 * y + 1][2 * x + 1] = e2, e3
    return out


def scaled_glyph(ch, scale, heavy=False):
    g = glyph(ch)
    if heavy:
        g = [[v or (x > 0 and row[x - 1]) for x, v in enumerate(row + [False])] for row in g]
    if scale in (2, 4):
        for _ in range(scale // 2):
            g = scale2x(g)
        return g
    return [[row[x // scale] for x in range(len(row) * scale)] for row in g for _ in range(scale)]


def text_mask(text, scale=1, spacing=0, heavy=False):
    """The text as one mask, glyphs side by side; heavy doubles the strokes before scaling."""
    rows = [[] for _ in range(16 * scale)]
    for n, ch in enumerate(text):
        g = scaled_glyph(ch, scale, heavy)
        for y in range(16 * scale):
            rows[y] += g[y]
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
