"""Enemy bullets, the player's shots and the needle the spinner strip is turned from."""
import math

import paint
from canvas import Canvas, lerp
from paint import INK, tone

WHITE = (252, 252, 255)


def round_bullet(frame):
    """8 x 8, eight frames: a pulsing pink orb."""
    c = Canvas(8, 8)
    pulse = 0.5 + 0.5 * math.cos(frame * math.pi / 4)
    rim = lerp((200, 40, 120), (255, 96, 176), pulse)
    c.disc(4, 4, 4, 4, lambda nx, ny, d: lerp(WHITE, rim, max(0, (d - 0.25) / 0.6)))
    a = frame * math.pi / 4
    c.set(int(4 + math.cos(a) * 2.5), int(4 + math.sin(a) * 2.5), (255, 220, 240))
    return c


def drop_shot():
    """8 x 16: the falling shot of the lantern."""
    c = Canvas(8, 16)
    c.polygon([(4, 0.5), (7.5, 10), (4, 15.5), (0.5, 10)],
              lambda x, y: lerp((176, 120, 255), (96, 40, 200), abs(x - 3.5) / 4))
    c.disc(4, 10, 2, 3.5, lambda nx, ny, d: lerp(WHITE, (200, 176, 255), d))
    return c


def star_points(cx, cy, r_out, r_in, turn, n=5):
    pts = []
    for k in range(2 * n):
        a = turn + math.pi * k / n - math.pi / 2
        r = r_out if k % 2 == 0 else r_in
        pts.append((cx + math.cos(a) * r, cy + math.sin(a) * r))
    return pts


def power_star(frame):
    """16 x 16, four frames: the golden power-up star, turning."""
    c = Canvas(16, 16)
    for k in range(4):  # a twinkle of light around it, turning the other way
        a = -frame * math.pi / 8 + k * math.pi / 2
        c.set(int(8 + math.cos(a) * 7.2), int(8 + math.sin(a) * 7.2), (255, 250, 200))
    c.polygon(star_points(8, 8.5, 7.5, 3.2, frame * math.pi / 10),
              lambda x, y: lerp((255, 255, 220), (240, 176, 32), math.hypot(x - 7.5, y - 8) / 7))
    c.outline(0, 0, 16, 16, (150, 80, 16))
    c.set(8, 8, (255, 255, 255))
    return c


def crystal(frame):
    """16 x 16 cell, drawn in its top 14 rows, eight frames: a breakable ice crystal."""
    c = Canvas(16, 16)
    a0 = frame * math.pi / 24
    for k in range(6):
        a = a0 + k * math.pi / 3
        ex, ey = 8 + math.cos(a) * 6.2, 7 + math.sin(a) * 6.2
        c.line(8, 7, ex, ey, (168, 232, 255), width=2)
        c.set(int(ex), int(ey), WHITE)
    c.disc(8, 7, 2.6, 2.6, lambda nx, ny, d: lerp(WHITE, (96, 176, 240), d))
    c.outline(0, 0, 16, 14, (40, 72, 160))
    c.clear_rect(0, 14, 16, 16)
    return c


def ring():
    c = Canvas(16, 16)
    c.disc(8, 8, 7, 7, lambda nx, ny, d: lerp((255, 240, 160), (240, 128, 32), abs(d - 0.8) * 4) if d > 0.55 else None)
    c.outline(0, 0, 16, 16, (120, 48, 16))
    return c


def wisp(frame):
    """16 x 16, four frames: the homing green flame."""
    c = Canvas(16, 16)
    sway = math.sin(frame * math.pi / 2) * 1.5
    pts = [(8 + sway, 1), (12.5, 8), (12, 12), (8, 15), (4, 12), (3.5, 8)]
    c.polygon(pts, lambda x, y: lerp((200, 255, 160), (32, 160, 72), (15 - y) / 14 * 0.3 + abs(x - 8) / 6))
    c.disc(8, 10.5, 3, 3, lambda nx, ny, d: lerp(WHITE, (160, 255, 176), d))
    c.set(7, 10, INK)
    c.set(9, 10, INK)
    c.outline(0, 0, 16, 16, (16, 64, 40))
    return c


def blade(frame):
    """16 x 16, twelve frames: a spinning blue blade."""
    c = Canvas(16, 16)
    a0 = frame * math.pi / 24
    for k in range(4):
        a = a0 + k * math.pi / 2
        pts = [(8, 8), (8 + math.cos(a) * 7.5, 8 + math.sin(a) * 7.5),
               (8 + math.cos(a + 0.9) * 3.5, 8 + math.sin(a + 0.9) * 3.5)]
        c.polygon(pts, (120, 176, 255))
    c.disc(8, 8, 2, 2, WHITE)
    c.outline(0, 0, 16, 16, (24, 32, 120))
    return c


def needle():
    """10 x 12: a thin cyan needle, upright, centred in its cell."""
    c = Canvas(10, 12)
    for y in range(1, 11):
        tip = min(y - 1, 10 - y)
        core = WHITE if 2 < y < 9 else (176, 240, 255)
        c.set(4, y, core)
        c.set(5, y, core if tip > 0 else (176, 240, 255))
        if 0 < tip:
            c.set(3, y, (64, 200, 240))
            c.set(6, y, (64, 200, 240))
    return c


def shot(power):
    """The player's shot of power 1..4, 2 x power pixels square: a bead of
    magic light, a white core in a sky-blue glow, rounder as it grows."""
    n = 2 * power
    c = Canvas(n, n)
    if n == 2:
        c.fill_rect(0, 0, 2, 2, (220, 248, 255))
        return c
    m = n / 2
    for y in range(n):
        for x in range(n):
            d = math.hypot(x + 0.5 - m, y + 0.5 - m) / m
            if d > 1.12:
                continue
            c.set(x, y, lerp(WHITE, (64, 168, 248), max(0.0, d - 0.2) * 1.2))
    return c
