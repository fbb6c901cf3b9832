"""The one palette all five bitmaps share.

Entry 0 is the dark background (4, 4, 4): every channel is below 8, so the
game's 5-5-5 conversion turns it into pixel value 0, the colour key. Every
other entry keeps blue at 8 or above, so it survives as a pixel whose low
byte is non-zero: everything drawn shows, and counts as solid in the
collision masks built from the sprite sheet.
"""

BACKGROUND = (4, 4, 4)

# Hue ramps: (name, darkest, middle, lightest). Each is spread over RAMP steps.
RAMP = 17
HUES = [
    ("red", (40, 4, 12), (224, 40, 48), (255, 220, 210)),
    ("orange", (44, 16, 8), (248, 128, 32), (255, 236, 200)),
    ("yellow", (40, 32, 8), (248, 216, 48), (255, 255, 224)),
    ("green", (8, 32, 12), (64, 192, 72), (224, 255, 216)),
    ("teal", (8, 28, 32), (32, 176, 168), (216, 255, 248)),
    ("sky", (8, 24, 48), (72, 168, 240), (224, 244, 255)),
    ("blue", (12, 12, 56), (64, 80, 232), (216, 224, 255)),
    ("violet", (28, 12, 52), (144, 72, 224), (236, 216, 255)),
    ("pink", (48, 8, 32), (240, 96, 176), (255, 224, 240)),
    ("skin", (48, 24, 20), (240, 184, 152), (255, 244, 232)),
    ("brown", (32, 20, 12), (144, 92, 52), (232, 208, 176)),
    ("gold", (40, 28, 8), (216, 160, 48), (255, 244, 192)),
    ("navy", (10, 10, 28), (40, 48, 104), (168, 180, 224)),
]
GREYS = 256 - 1 - RAMP * len(HUES)


def _mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def _ramp(dark, mid, light, steps):
    half = steps // 2
    out = []
    for i in range(steps):
        if i <= half:
            out.append(_mix(dark, mid, i / half))
        else:
            out.append(_mix(mid, light, (i - half) / (steps - 1 - half)))
    return out


def _safe(c):
    r, g, b = c
    return (min(255, r), min(255, g), max(8, min(255, b)))


def build():
    entries = [BACKGROUND]
    ramps = {}
    for name, dark, mid, light in HUES:
        ramp = [_safe(c) for c in _ramp(dark, mid, light, RAMP)]
        ramps[name] = list(range(len(entries), len(entries) + RAMP))
        entries += ramp
    greys = []
    for i in range(GREYS):
        v = int(round(12 + (255 - 12) * i / (GREYS - 1)))
        greys.append(len(entries))
        entries.append(_safe((v, v, v)))
    ramps["grey"] = greys
    assert len(entries) == 256
    return entries, ramps


PALETTE, RAMPS = build()

_cache = {}


def nearest(rgb):
    """Palette index for a colour; any colour with all channels below 8 is the background."""
    if rgb is None:
        return 0
    r, g, b = rgb
    if r < 8 and g < 8 and b < 8:
        return 0
    hit = _cache.get(rgb)
    if hit is not None:
        return hit
    best, best_d = 1, None
    for i in range(1, 256):
        pr, pg, pb = PALETTE[i]
        dr, dg, db = r - pr, g - pg, b - pb
        d = 3 * dr * dr + 4 * dg * dg + 2 * db * db
        if best_d is None or d < best_d:
            best, best_d = i, d
    _cache[rgb] = best
    return best


def shade(name, level):
    """Colour of a ramp at level 0 (darkest) .. 1 (lightest)."""
    ramp = RAMPS[name]
    i = max(0, min(len(ramp) - 1, int(round(level * (len(ramp) - 1)))))
    return PALETTE[ramp[i]]
