"""Shading helpers shared by every picture: cel-shaded shapes lit from the
upper left, a dark outline, and a few stock details (eyes, sparkles)."""
import math

import palette
from canvas import Canvas, lerp

INK = (24, 18, 52)          # the outline colour of every sprite
LIGHT = (-0.55, -0.65)      # light comes from the upper left


def band(level, bands=4):
    return math.floor(max(0.0, min(0.999, level)) * bands) / (bands - 1)


def tone(hue, level):
    """A ramp colour: level 0 deep shadow .. 1 highlight."""
    return palette.shade(hue, 0.22 + 0.66 * max(0.0, min(1.0, level)))


def sphere(c, cx, cy, rx, ry, hue, gloss=True, base=0.55):
    def at(nx, ny, d):
        nz = math.sqrt(max(0.0, 1 - d * d))
        lit = -(nx * LIGHT[0] + ny * LIGHT[1]) * 0.6 + nz * 0.5
        level = band(base + lit * 0.5)
        if gloss and math.hypot(nx + 0.42, ny + 0.48) < 0.22:
            return palette.shade(hue, 0.97)
        return tone(hue, level)
    c.disc(cx, cy, rx, ry, at)


def slab(c, points, hue, level=0.6):
    """A flat polygon, lighter toward its top."""
    ys = [p[1] for p in points]
    top, bottom = min(ys), max(ys)

    def at(x, y):
        t = (y - top) / max(1, bottom - top)
        return tone(hue, band(level + 0.3 - 0.5 * t))
    c.polygon(points, at)


def outlined(width, height, draw, ink=INK, diagonal=False):
    """A sprite drawn into its own canvas (so it stays inside its rectangle) and outlined."""
    c = Canvas(width, height)
    draw(c)
    c.outline(0, 0, width, height, ink, diagonal)
    return c


def eye(c, x, y, big=False, look=(0, 0)):
    white = (248, 248, 255)
    dark = (32, 24, 72)
    if big:
        for dx, dy in ((0, 0), (1, 0), (0, 1), (1, 1), (0, 2), (1, 2)):
            c.set(x + dx, y + dy, dark)
        c.set(x, y, white)
    else:
        c.set(x, y, dark)
        c.set(x, y + 1, dark)


def sparkle(c, x, y, colour=(255, 255, 240), size=2):
    c.set(x, y, colour)
    for k in range(1, size + 1):
        fade = lerp(colour, (120, 120, 200), k / (size + 1))
        for dx, dy in ((k, 0), (-k, 0), (0, k), (0, -k)):
            c.set(x + dx, y + dy, fade)


def glow_disc(c, cx, cy, r, inner, outer, power=1.0):
    def at(nx, ny, d):
        return lerp(inner, outer, d ** power)
    c.disc(cx, cy, r, r, at)
