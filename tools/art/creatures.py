"""The ship, its struck skeleton and the enemies, each drawn into a canvas of
its own size. The sprite sheet and the effect texture both use them."""
import math

import palette
import paint
from canvas import Canvas, lerp
from paint import INK, sphere, tone, eye, outlined

WHITE = (248, 248, 255)


# --- the player's witch on her broom ---------------------------------------
# Seen from behind as she flies up: hat, pink hair, blue cape, and the broom
# on her right whose tip is where her shots leave.
SHIP_ART = """
.....KK.....KK..
....KwK....KHhK.
....KwvK...KHhK.
...KwvvK...KHhK.
...KwvvVK..KHhK.
..KwvvvVK..KHhK.
.KKYYYYYKK.KHhK.
KwvvvvvvVVKKHhK.
.KKVVVVVKK.KHhK.
.KpPPPPPqK.KHhK.
KpPPPPPPPqKKHhK.
KqPcWRWbPqKKHhK.
KccbbbbbbBSSHhK.
KcbbbbbbbBKSHhK.
KcbbbbbbbBKKHhK.
KcbbbbbbBBKKHhK.
KcbbbbbbBBKKrrK.
KbbbbbbBBBKTtTtK
.KbBbBbBbKTtTtTK
..KOK.KOKKTtTtTK
..KOK.KOKTtTtTtK
...K...K.KtTtTtK
..........KtTtK.
...........KKK..
"""
SHIP_KEY = {
    "K": INK, "w": (200, 160, 250), "v": (150, 96, 224), "V": (96, 48, 168), "Y": (248, 208, 72),
    "p": (255, 184, 216), "P": (240, 120, 176), "q": (184, 72, 140), "c": (128, 160, 252),
    "b": (72, 100, 224), "B": (40, 52, 150), "W": (250, 250, 255), "R": (232, 64, 88),
    "S": (250, 210, 180), "H": (214, 150, 88), "h": (150, 92, 48), "r": (190, 56, 56),
    "T": (252, 222, 104), "t": (214, 160, 56), "O": (110, 60, 44),
}


def ship(lean=0):
    """16 x 24, flying up; lean -1 left, 0 upright, 1 right: her hat and the
    broom's tip tilt toward the turn, the cape's hem and the straw swing back."""
    rows = SHIP_ART.strip("\n").split("\n")
    assert len(rows) == 24 and all(len(r) == 16 for r in rows)
    c = Canvas(16, 24)
    for y, row in enumerate(rows):
        shift = lean if y <= 8 else (-lean if y >= 18 else 0)
        for x, ch in enumerate(row):
            if ch != ".":
                c.set(x + shift, y, SHIP_KEY[ch])
    return c


def struck_ship(on_white):
    """24 x 24: the witch's skeleton in the lightning's flash, hat and broom still on."""
    c = Canvas(24, 24)
    paper = (252, 252, 255)
    bone = INK if on_white else WHITE
    shade = (112, 112, 168) if on_white else (168, 168, 216)
    hole = paper if on_white else None
    if on_white:
        c.fill_rect(0, 0, 24, 24, paper)
    # broom
    c.line(18, 2, 18, 19, shade)
    for y in range(19, 24):
        sp = (y - 18) * 0.7
        for x in range(int(18 - sp), int(19 + sp)):
            if (x + y) % 2 == 0:
                c.set(x, y, shade)
    # hat: a cone on a brim
    c.line(4, 5, 14, 5, shade)
    c.line(6, 4, 9, 0, shade)
    c.line(12, 4, 9, 0, shade)
    # skull
    c.disc(9, 8.5, 3.6, 3.2, bone)
    for (x, y) in ((7, 8), (8, 8), (10, 8), (11, 8), (9, 10)):
        c.set(x, y, hole)
    # spine, ribs, pelvis, arms and legs
    c.line(9, 12, 9, 18, bone)
    for y in (13, 15, 17):
        c.line(6, y, 12, y, bone)
    c.line(6, 19, 12, 19, bone)
    c.line(12, 13, 17, 11, bone)
    c.line(6, 13, 3, 17, bone)
    c.line(7, 19, 6, 23, bone)
    c.line(11, 19, 12, 23, bone)
    return c


def hitbox():
    c = Canvas(16, 24)
    c.fill_rect(4, 2, 8, 6, (255, 255, 255))
    return c


# --- enemies ---------------------------------------------------------------
def fuzzball():
    """24 x 32: the little fluff spirit (types 0, 10, 11), on tiny feathered wings."""
    def draw(c):
        for side in (-1, 1):
            base = 12 + side * 7
            c.polygon([(base, 12), (base + side * 5, 4), (base + side * 5, 10), (base + side * 4, 15), (base, 17)],
                      lambda x, y: tone("sky", paint.band(0.95 - (y - 4) / 20)))
            c.line(base + side * 1, 12, base + side * 4, 6, tone("sky", 0.55))
        def fluff(nx, ny, d):
            a = math.atan2(ny, nx)
            if d > 0.84 + 0.12 * math.sin(a * 11) + 0.04 * math.sin(a * 5):
                return None
            lit = -(nx * -0.55 + ny * -0.65) * 0.6 + math.sqrt(max(0, 1 - d * d)) * 0.5
            return tone("pink", paint.band(0.55 + lit * 0.5))
        c.disc(12, 17, 11.5, 12.5, fluff)
        for ex in (7, 15):
            c.fill_rect(ex, 14, ex + 2, 18, (40, 24, 72))
            c.set(ex, 14, WHITE)
        c.set(11, 20, (200, 60, 100))
        c.set(12, 20, (200, 60, 100))
        for bx in (5, 18):
            c.set(bx, 19, (255, 140, 170))
            c.set(bx + 1, 19, (255, 140, 170))
        c.line(12, 6, 14, 2, tone("pink", 0.35))
        sphere(c, 14.5, 2, 1.8, 1.8, "yellow")
        for x in (9, 14):
            c.line(x, 28, x, 30, tone("pink", 0.3))
            c.set(x + 1, 30, tone("pink", 0.3))
    return outlined(24, 32, draw)


def shell_beetle():
    """32 x 40: armoured beetle (type 1, armour 3)."""
    def draw(c):
        for i, y in enumerate((14, 20, 26)):
            c.line(5, y, 0, y + 4 - i, tone("grey", 0.3))
            c.line(26, y, 31, y + 4 - i, tone("grey", 0.3))
        sphere(c, 16, 6, 6, 5, "navy", gloss=False)
        c.line(12, 2, 9, 0, tone("grey", 0.6))
        c.line(19, 2, 22, 0, tone("grey", 0.6))
        eye(c, 13, 6)
        eye(c, 18, 6)
        c.set(13, 6, (255, 80, 80))
        c.set(18, 6, (255, 80, 80))
        sphere(c, 16, 23, 11.5, 15, "grey")
        c.line(16, 9, 16, 38, INK)
        for y in (16, 24, 32):
            c.set(10, y, tone("grey", 0.95))
            c.set(21, y, tone("grey", 0.95))
            c.set(11, y + 1, tone("grey", 0.3))
            c.set(22, y + 1, tone("grey", 0.3))
    return outlined(32, 40, draw)


def lantern_totem():
    """32 x 56: a floating stone lantern that drops shots (type 2)."""
    def draw(c):
        paint.slab(c, [(2, 10), (30, 10), (24, 3), (8, 3)], "brown", 0.55)
        paint.slab(c, [(5, 10), (27, 10), (27, 14), (5, 14)], "brown", 0.4)
        c.fill_rect(7, 14, 25, 34, tone("brown", 0.35))
        for x in range(8, 24):
            for y in range(16, 32):
                t = math.hypot(x - 15.5, y - 24) / 9
                c.set(x, y, lerp((255, 248, 200), (240, 120, 32), t))
        c.fill_rect(15, 14, 17, 34, tone("brown", 0.3))
        c.fill_rect(7, 23, 25, 25, tone("brown", 0.3))
        paint.slab(c, [(4, 34), (28, 34), (24, 40), (8, 40)], "brown", 0.5)
        c.fill_rect(12, 40, 20, 48, tone("brown", 0.45))
        for k in range(4):
            sphere(c, 16, 50 + k * 1.5, 3 - k * 0.6, 2, "orange", gloss=False)
        c.fill_rect(13, 0, 19, 3, tone("brown", 0.7))
    return outlined(32, 56, draw)


def jellyfish():
    """32 x 40 (type 3)."""
    def draw(c):
        for k, x in enumerate((7, 11, 15, 19, 23)):
            for y in range(18, 39):
                xx = x + math.sin(y * 0.45 + k) * 1.6
                c.set(int(xx), y, tone("teal", 0.75 - (y - 18) / 40))
        def bell(nx, ny, d):
            if ny > 0.35:
                return None
            lit = -(nx * -0.55 + ny * -0.65) * 0.6 + math.sqrt(max(0, 1 - d * d)) * 0.5
            return tone("teal", paint.band(0.55 + lit * 0.5))
        c.disc(16, 17, 14, 15, bell)
        for x in range(3, 30, 3):
            c.set(x, 22, tone("teal", 0.95))
        sphere(c, 16, 12, 4, 3.5, "violet")
        eye(c, 10, 16)
        eye(c, 21, 16)
    return outlined(32, 40, draw)


def fire_bird():
    """40 x 48 (type 4)."""
    def draw(c):
        for side in (-1, 1):
            pts = [(20, 18), (20 + side * 19, 6), (20 + side * 17, 16), (20 + side * 19, 20),
                   (20 + side * 15, 26), (20 + side * 16, 30), (20, 30)]
            c.polygon(pts, lambda x, y: tone("orange", paint.band(0.9 - abs(x - 20) / 30 - (y - 6) / 50)))
            for k in range(3):
                c.line(20 + side * 6, 20 + k * 2, 20 + side * (14 + k), 10 + k * 6, tone("red", 0.5))
        c.polygon([(15, 34), (25, 34), (28, 47), (20, 42), (12, 47)],
                  lambda x, y: tone("yellow", paint.band(0.9 - (y - 34) / 16)))
        sphere(c, 20, 24, 6, 11, "red")
        sphere(c, 20, 12, 5, 5, "orange")
        c.polygon([(18.5, 16), (21.5, 16), (20, 20)], (248, 216, 48))
        eye(c, 17, 11)
        eye(c, 22, 11)
        c.line(20, 7, 18, 1, tone("yellow", 0.8))
        c.line(20, 7, 23, 2, tone("yellow", 0.7))
    return outlined(40, 48, draw)


def fan_dancer():
    """48 x 48: the figure with fans (type 5); also drawn as a turning quad."""
    def draw(c):
        for side in (-1, 1):
            fx, fy = 24 + side * 14, 16
            for k in range(-5, 6):
                a = math.radians(-90 + side * 35 + k * 12)
                c.line(fx, fy + 6, fx + math.cos(a) * 13, fy + 6 + math.sin(a) * 13,
                       tone("red" if k % 2 else "pink", 0.75), width=2)
            c.disc(fx, fy + 6, 2, 2, (248, 216, 48))
            c.line(24 + side * 4, 20, fx, fy + 6, (248, 206, 170))
        c.polygon([(18, 22), (30, 22), (38, 46), (10, 46)],
                  lambda x, y: tone("violet", paint.band(0.8 - (y - 22) / 30 - (x - 24) / 40)))
        for x in range(11, 38, 4):
            c.set(x, 44, (248, 216, 48))
            c.set(x + 1, 44, (248, 216, 48))
        c.fill_rect(19, 27, 29, 29, (248, 216, 48))
        sphere(c, 24, 15, 5.5, 6, "skin")
        c.disc(24, 11, 6.5, 4, lambda nx, ny, d: tone("navy", 0.5 - ny * 0.3))
        c.disc(24, 5, 3, 3, tone("navy", 0.45))
        c.line(21, 4, 27, 4, (240, 72, 96))
        eye(c, 21, 15)
        eye(c, 26, 15)
        c.set(23, 19, (220, 60, 90))
        c.set(24, 19, (220, 60, 90))
    return outlined(48, 48, draw)


def shield_knight():
    """32 x 48: armoured knight (type 6, armour 3)."""
    def draw(c):
        sphere(c, 16, 9, 8, 8, "grey")
        c.fill_rect(10, 8, 22, 10, INK)
        c.set(13, 9, (255, 80, 80))
        c.set(18, 9, (255, 80, 80))
        c.polygon([(16, 0), (18, 2), (14, 2)], (240, 72, 96))
        c.polygon([(3, 18), (29, 18), (29, 32), (16, 46), (3, 32)],
                  lambda x, y: tone("blue", paint.band(0.85 - (y - 18) / 32 - (x - 3) / 60)))
        c.polygon([(6, 21), (26, 21), (26, 31), (16, 42), (6, 31)],
                  lambda x, y: tone("sky", paint.band(0.8 - (y - 21) / 25)))
        c.fill_rect(15, 22, 17, 40, (248, 216, 48))
        c.fill_rect(9, 27, 23, 29, (248, 216, 48))
        sphere(c, 16, 28, 2.2, 2.2, "red")
    return outlined(32, 48, draw)


def eye_wheel():
    """48 x 48: a golden ring around a watching eye (type 7)."""
    def draw(c):
        def ring(nx, ny, d):
            if d < 0.62:
                return None
            a = math.atan2(ny, nx)
            notch = (math.degrees(a) % 45) < 8
            lit = -(nx * -0.55 + ny * -0.65)
            return tone("gold", paint.band(0.55 + lit * 0.35 + (0.25 if notch else 0)))
        c.disc(24, 24, 23, 23, ring)
        for k in range(8):
            a = math.radians(k * 45 + 22)
            sphere(c, 24 + math.cos(a) * 19, 24 + math.sin(a) * 19, 2.2, 2.2, "red")
        c.disc(24, 24, 13, 9, lambda nx, ny, d: lerp((255, 255, 255), (176, 184, 224), d))
        sphere(c, 24, 24, 6, 6, "green", gloss=False)
        c.disc(24, 24, 2.5, 3.5, (20, 16, 40))
        c.set(22, 21, WHITE)
        c.set(21, 21, WHITE)
    return outlined(48, 48, draw)


def cloud_ghost():
    """48 x 72: a tall spirit of cloud (type 8)."""
    def draw(c):
        for k in range(6):
            y = 40 + k * 5
            r = 10 - k * 1.5
            x = 24 + math.sin(k * 1.3) * 5
            sphere(c, x, y, r, 4.5, "sky", gloss=False)
        sphere(c, 24, 24, 21, 20, "sky")
        for (x, y, r) in ((9, 12, 8), (39, 13, 8), (24, 7, 9)):
            sphere(c, x, y, r, r - 1, "sky", gloss=False)
        c.disc(16, 24, 4, 5, (24, 24, 72))
        c.disc(32, 24, 4, 5, (24, 24, 72))
        c.set(15, 22, WHITE)
        c.set(31, 22, WHITE)
        c.disc(24, 34, 4, 2.5, (60, 24, 72))
    return outlined(48, 72, draw)


def big_puff():
    """48 x 48: a big fluffy seed puff (type 9, sturdy)."""
    def draw(c):
        for k in range(16):
            a = math.radians(k * 22.5)
            c.line(24, 24, 24 + math.cos(a) * 22, 24 + math.sin(a) * 22, tone("green", 0.8))
            paint.sparkle(c, int(24 + math.cos(a) * 21), int(24 + math.sin(a) * 21), (236, 255, 224), 1)
        def fluff(nx, ny, d):
            a = math.atan2(ny, nx)
            if d > 0.85 + 0.15 * math.sin(a * 11):
                return None
            lit = -(nx * -0.55 + ny * -0.65) * 0.6 + math.sqrt(max(0, 1 - d * d)) * 0.5
            return tone("green", paint.band(0.5 + lit * 0.55))
        c.disc(24, 24, 15, 15, fluff)
        eye(c, 18, 21, big=True)
        eye(c, 28, 21, big=True)
        c.line(21, 29, 27, 29, (32, 72, 40))
        c.set(20, 28, (32, 72, 40))
        c.set(28, 28, (32, 72, 40))
    return outlined(48, 48, draw)


def moth(frame):
    """40 x 48, two frames of flapping wings (type 12)."""
    up = frame == 0
    def draw(c):
        for side in (-1, 1):
            tipy = 3 if up else 17
            pts = [(20, 14), (20 + side * 19, tipy), (20 + side * 18, tipy + 14), (20, 26)]
            c.polygon(pts, lambda x, y: tone("violet", paint.band(0.85 - abs(x - 20) / 35 - (y - 3) / 60)))
            low = [(20, 24), (20 + side * 14, 30 if up else 34), (20 + side * 9, 42 if up else 44), (20, 34)]
            c.polygon(low, lambda x, y: tone("pink", paint.band(0.75 - (y - 24) / 30)))
            sphere(c, 20 + side * 11, (11 if up else 21), 3, 3, "yellow")
            c.disc(20 + side * 11, (11 if up else 21), 1.2, 1.2, INK)
        sphere(c, 20, 25, 4, 14, "navy")
        sphere(c, 20, 11, 4, 4, "navy", gloss=False)
        c.line(18, 8, 14, 1, tone("navy", 0.6))
        c.line(22, 8, 26, 1, tone("navy", 0.6))
        c.set(18, 11, (255, 96, 96))
        c.set(22, 11, (255, 96, 96))
    return outlined(40, 48, draw)


def boss_lantern():
    """64 x 64: the stage boss, a great lantern box with a face (type 13)."""
    def draw(c):
        c.fill_rect(2, 2, 62, 62, tone("red", 0.35))
        for y in range(6, 58):
            for x in range(6, 58):
                t = (y - 6) / 52
                c.set(x, y, lerp((255, 236, 170), (236, 112, 40), t))
        for x in (6, 21, 32, 43, 57):
            c.fill_rect(x - 1, 4, x + 1, 60, tone("red", 0.3))
        for y in (6, 19, 32, 45, 57):
            c.fill_rect(4, y - 1, 60, y + 1, tone("red", 0.3))
        c.fill_rect(0, 0, 64, 5, tone("gold", 0.6))
        c.fill_rect(0, 59, 64, 64, tone("gold", 0.5))
        for x in range(0, 64, 8):
            sphere(c, x + 4, 2.5, 2.5, 2.2, "gold")
            sphere(c, x + 4, 61.5, 2.5, 2.2, "gold")
        # the face painted on the paper
        for side in (-1, 1):
            c.polygon([(32 + side * 6, 24), (32 + side * 18, 20), (32 + side * 16, 29)], (96, 16, 32))
            c.set(32 + side * 13, 24, (255, 255, 200))
        c.polygon([(20, 38), (44, 38), (40, 48), (24, 48)], (96, 16, 32))
        for x in range(23, 42, 4):
            c.fill_rect(x, 38, x + 2, 41, WHITE)
    return outlined(64, 64, draw)


def spider():
    """64 x 40: the figure hanging from its thread (type 14)."""
    def draw(c):
        c.fill_rect(31, 0, 33, 10, (220, 220, 240))
        for side in (-1, 1):
            for k in range(4):
                y0 = 16 + k * 4
                kx = 32 + side * (14 + k * 3)
                ky = 6 + k * 7
                c.line(32 + side * 6, y0, kx, ky, tone("violet", 0.45), width=2)
                c.line(kx, ky, kx + side * (6 - k), ky + 12, tone("violet", 0.35), width=2)
        sphere(c, 32, 26, 10, 10, "violet")
        for (x, y) in ((29, 22), (35, 22), (32, 28)):
            c.set(x, y, (248, 216, 48))
        sphere(c, 32, 13, 6, 5, "navy")
        for x in (29, 31, 33, 35):
            c.set(x, 13, (255, 64, 64))
    return outlined(64, 40, draw)


def moth_queen():
    """104 x 96: the final boss, a crowned moth queen with a crystal heart (type 15)."""
    def draw(c):
        for side in (-1, 1):
            up = [(52, 30), (52 + side * 50, 4), (52 + side * 48, 34), (52 + side * 36, 52), (52, 50)]
            c.polygon(up, lambda x, y: tone("violet", paint.band(0.9 - abs(x - 52) / 70 - (y - 4) / 90)))
            low = [(52, 48), (52 + side * 40, 56), (52 + side * 34, 84), (52 + side * 16, 94), (52, 70)]
            c.polygon(low, lambda x, y: tone("pink", paint.band(0.85 - abs(x - 52) / 60 - (y - 48) / 60)))
            for k in range(4):
                c.line(52 + side * 8, 34 + k * 3, 52 + side * (46 - k * 6), 8 + k * 11, tone("violet", 0.3))
            sphere(c, 52 + side * 30, 24, 7, 6, "gold")
            c.disc(52 + side * 30, 24, 3, 3, (96, 16, 48))
            c.set(52 + side * 30 - 1, 23, WHITE)
            sphere(c, 52 + side * 26, 72, 5, 5, "sky")
        sphere(c, 52, 54, 10, 26, "navy")
        for y in range(40, 78, 5):
            c.line(44, y, 60, y, tone("navy", 0.3))
        c.polygon([(52, 40), (58, 50), (52, 62), (46, 50)],
                  lambda x, y: lerp((255, 255, 255), (96, 224, 255), abs(x - 52) / 6 + abs(y - 50) / 14))
        sphere(c, 52, 24, 8, 8, "skin")
        c.disc(52, 19, 9, 5, lambda nx, ny, d: tone("pink", 0.5 - ny * 0.3))
        eye(c, 48, 24, big=True)
        eye(c, 55, 24, big=True)
        c.set(51, 29, (220, 60, 90))
        c.set(52, 29, (220, 60, 90))
        c.polygon([(44, 15), (46, 6), (49, 12), (52, 3), (55, 12), (58, 6), (60, 15)],
                  lambda x, y: tone("gold", paint.band(0.9 - (y - 3) / 16)))
        sphere(c, 52, 8, 1.5, 1.5, "red")
        c.line(48, 14, 40, 2, tone("navy", 0.6))
        c.line(56, 14, 64, 2, tone("navy", 0.6))
    return outlined(104, 96, draw)


def turning_figure():
    """15 x 23: the witch facing the viewer, for the ending's turning quad."""
    def draw(c):
        c.polygon([(3, 10), (11, 10), (14, 21), (0, 21)],
                  lambda x, y: tone("blue", paint.band(0.8 - (y - 10) / 14)))
        c.set(7, 11, WHITE)
        c.set(7, 12, (240, 72, 96))
        sphere(c, 7.5, 7, 4, 3.8, "skin")
        c.disc(7.5, 5, 4.6, 2.4, lambda nx, ny, d: tone("pink", 0.6 - ny * 0.3))
        c.set(5, 7, (40, 30, 90))
        c.set(9, 7, (40, 30, 90))
        c.disc(7.5, 4, 7, 1.4, tone("violet", 0.6))
        c.polygon([(4, 4), (11, 4), (8, -0.5)], lambda x, y: tone("violet", 0.5))
        c.set(5, 22, (96, 52, 40))
        c.set(9, 22, (96, 52, 40))
    return outlined(15, 23, draw)


def bomb():
    """24 x 24: the spinning bomb."""
    def draw(c):
        sphere(c, 12, 13, 9, 9, "navy")
        c.fill_rect(10, 2, 14, 5, tone("grey", 0.6))
        c.line(12, 2, 15, 0, (200, 140, 80))
        paint.sparkle(c, 16, 1, (255, 240, 160), 1)
        c.line(6, 13, 18, 13, (240, 72, 96))
    return outlined(24, 24, draw)
