"""Bitmap 135, the effect texture (256 x 256): explosions, sparks, captions,
fireworks, stars, the bomb, the enemies drawn as turning quads and the
ending's turning figure. Black is transparent; everything else is drawn at
the effect's opacity."""
import math

import bullets
import creatures
import layout
import paint
import text
from canvas import Canvas, lerp, ramp3

FIRE = [(0.0, (255, 255, 240)), (0.25, (255, 236, 120)), (0.5, (255, 160, 40)),
        (0.75, (216, 80, 40)), (1.0, (120, 64, 72))]


def noise(x, y, seed):
    n = (x * 374761393 + y * 668265263 + seed * 2147483647) & 0xFFFFFFFF
    n = ((n ^ (n >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((n ^ (n >> 16)) & 0xFFFF) / 65535.0


def smooth_noise(x, y, seed, scale):
    gx, gy = x / scale, y / scale
    x0, y0 = int(math.floor(gx)), int(math.floor(gy))
    fx, fy = gx - x0, gy - y0
    fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
    a = noise(x0, y0, seed) * (1 - fx) + noise(x0 + 1, y0, seed) * fx
    b = noise(x0, y0 + 1, seed) * (1 - fx) + noise(x0 + 1, y0 + 1, seed) * fx
    return a * (1 - fy) + b * fy


def fireball(size, frame, frames, seed):
    """A burst that swells from a white-hot core to a ragged, darkening cloud."""
    c = Canvas(size, size)
    t = frame / (frames - 1)
    radius = size / 2 * (0.45 + 0.55 * math.sqrt(t))
    heat = -0.05 + 0.7 * t
    hole = max(0.0, (t - 0.65) / 0.35) * 0.7
    for y in range(size):
        for x in range(size):
            dx, dy = x + 0.5 - size / 2, y + 0.5 - size / 2
            d = math.hypot(dx, dy) / radius
            n = smooth_noise(x, y, seed + frame, 3.0) * 0.55 + smooth_noise(x, y, seed + 9, 1.5) * 0.3
            edge = 1.0 - 0.35 * n
            if d > edge or d < hole * (0.7 + 0.5 * n):
                continue
            level = heat + d * d * 0.55 + (n - 0.45) * 0.3
            c.set(x, y, ramp3(FIRE, level))
    return c


def muzzle(frame):
    """16 x 16, three frames: the flash at the broom's tip, a shrinking star of light."""
    c = Canvas(16, 16)
    r = (7.5, 6.0, 4.0)[frame]
    c.disc(8, 8, r * 0.55, r * 0.55, lambda nx, ny, d: lerp((255, 255, 255), (120, 208, 255), d))
    for k in range(4):
        a = k * math.pi / 2
        for i in range(1, int(r) + 1):
            c.set(int(8 + math.cos(a) * i), int(8 + math.sin(a) * i),
                  lerp((255, 255, 255), (96, 176, 248), i / r))
    return c


def ember(frame):
    c = Canvas(8, 8)
    r = (3.8, 3.0, 2.2, 1.4)[frame]
    c.disc(4, 4, r, r, lambda nx, ny, d: ramp3(FIRE, d * 0.6 + frame * 0.18))
    return c


def spark(frame):
    c = Canvas(8, 8)
    arm = (3.5, 2.5, 1.5)[frame]
    colour = lerp((255, 255, 255), (120, 200, 255), frame / 2)
    paint.sparkle(c, 4, 4, colour, int(arm))
    c.set(4, 4, (255, 255, 255))
    if frame == 0:
        for (x, y) in ((2, 2), (6, 2), (2, 6), (6, 6)):
            c.set(x, y, (160, 220, 255))
    return c


def rays():
    """256 x 16: bright at the left end where the wedge starts, fading to the tip,
    in streaks with clear gaps so the field shows between them."""
    c = Canvas(256, 16)
    profile = [0.0, 0.35, 0.6, 0.0, 0.8, 1.0, 0.7, 1.0, 1.0, 0.75, 1.0, 0.8, 0.0, 0.6, 0.35, 0.0]
    for x in range(256):
        fade = 1 - x / 255
        for y in range(16):
            v = fade * profile[y] * (0.8 + 0.2 * math.sin(x * 0.11 + y * 2.3))
            if v < 0.12:
                continue
            c.set(x, y, ramp3([(0, (248, 176, 64)), (0.5, (255, 236, 150)), (1, (255, 255, 245))], v))
    return c


def firework(kind, frame):
    c = Canvas(8, 8)
    hue = [(255, 240, 160), (255, 160, 220), (160, 220, 255), (200, 255, 176)][frame]
    if kind == "shell":
        c.disc(4, 4, 2.5, 2.5, lambda nx, ny, d: lerp((255, 255, 255), hue, d))
    elif kind == "trail":
        r = 2.2 - frame * 0.4
        c.disc(4, 4, r, r, lerp(hue, (200, 120, 60), 0.4 + frame * 0.15))
    else:
        paint.sparkle(c, 4, 4, hue, 3 - frame // 2)
    return c


def four_point_star(size, core, tip):
    c = Canvas(size, size)
    m = size / 2
    for y in range(size):
        for x in range(size):
            dx, dy = abs(x + 0.5 - m) / m, abs(y + 0.5 - m) / m
            v = 1 - (dx ** 0.45 + dy ** 0.45) * 0.8
            if v > 0:
                c.set(x, y, lerp(tip, core, min(1, v * 2.5)))
    return c


def spiral_star():
    c = Canvas(22, 24)
    star = four_point_star(22, (255, 255, 255), (255, 200, 96))
    c.copy_from(star, 0, 0, 22, 22, 0, 1)
    c.polygon(bullets.star_points(11, 13, 5, 2.4, 0), lambda x, y: (255, 236, 120))
    return c


def glow(size):
    c = Canvas(size, size)
    c.disc(size / 2, size / 2, size / 2, size / 2,
           lambda nx, ny, d: lerp((255, 250, 220), (120, 96, 200), d) if d < 0.98 else None)
    return c


def place(tex, picture, rect):
    l, t, r, b = rect
    assert picture.w == r - l and picture.h == b - t, (rect, picture.w, picture.h)
    tex.copy_from(picture, 0, 0, picture.w, picture.h, l, t, transparent=False)


def caption(tex, rect, words, top, bottom):
    text.draw_text(tex, words, rect, top, bottom, spacing=0, outline=(64, 24, 16))


def draw():
    t = Canvas(*layout.EFFECTS)
    for f, rect in enumerate(layout.frames_of(layout.EFFECT_RECTS[1][0], 6)):
        place(t, fireball(32, f, 6, 11), rect)
    for f, rect in enumerate(layout.frames_of(layout.EFFECT_RECTS[2][0], 5)):
        place(t, fireball(24, f, 5, 23), rect)
    for f, rect in enumerate(layout.frames_of(layout.EFFECT_RECTS[3][0], 3)):
        place(t, muzzle(f), rect)
    for f, rect in enumerate(layout.frames_of(layout.EFFECT_RECTS[7][0], 4)):
        place(t, ember(f), rect)
    for f, rect in enumerate(layout.frames_of(layout.EFFECT_RECTS[8][0], 3)):
        place(t, spark(f), rect)
    place(t, glow(32), layout.EFFECT_RECTS[5][0])
    place(t, creatures.fan_dancer(), layout.QUAD_RECTS[5])
    # the power-up caption, three copies side by side
    for k in (4, 10, 11):
        caption(t, layout.EFFECT_RECTS[k][0], "連射！", (255, 255, 224), (248, 128, 32))
    place(t, rays(), layout.EFFECT_RECTS[12][0])
    # the rising point caption, four colourings
    for f, rect in enumerate(layout.frames_of(layout.EFFECT_RECTS[13][0], 4)):
        tops = [(255, 255, 220), (220, 255, 255), (255, 230, 255), (230, 255, 220)]
        text.draw_text(t, "+1", rect, tops[f], (240, 176, 48), outline=(64, 24, 16))
    for row, kind in ((14, "shell"), (15, "trail"), (16, "spark")):
        for f, rect in enumerate(layout.frames_of(layout.EFFECT_RECTS[row][0], 4)):
            place(t, firework(kind, f), rect)
    place(t, four_point_star(16, (255, 255, 255), (200, 176, 255)), layout.EFFECT_RECTS[17][0])
    place(t, spiral_star(), layout.EFFECT_RECTS[18][0])
    place(t, creatures.bomb(), layout.BOMB)
    place(t, creatures.boss_lantern(), layout.QUAD_RECTS[13])
    place(t, creatures.spider(), layout.QUAD_RECTS[14])
    place(t, creatures.turning_figure(), layout.TURNING_FIGURE)
    return t
