"""Bitmap 129, the sprite sheet (512 x 256)."""
import bolts
import palette
import bullets
import creatures
import layout
import text
from canvas import Canvas, lerp

GOLD_TOP, GOLD_BOTTOM = (255, 248, 200), (232, 144, 24)
NUMERAL_TEXT = "〇一二三四五六七八九十百千万点無"


def place(sheet, picture, rect):
    l, t, r, b = rect
    assert picture.w == r - l and picture.h == b - t, (rect, picture.w, picture.h)
    sheet.copy_from(picture, 0, 0, picture.w, picture.h, l, t, transparent=False)


def glyph_cell(sheet, ch, rect, top, bottom, outline=(40, 20, 16)):
    text.draw_text(sheet, ch, rect, top, bottom, outline=outline, tight=True, bold=True)


def draw():
    s = Canvas(*layout.SHEET)
    for lean, rect in zip((-1, 0, 1), layout.SHIP_FRAMES):
        place(s, creatures.ship(lean), rect)
    place(s, creatures.hitbox(), layout.HITBOX_PICTURE)
    for p, rect in zip((1, 2, 3, 4), layout.SHOTS):
        place(s, bullets.shot(p), rect)

    r = layout.ENEMY_RECTS
    place(s, creatures.fuzzball(), r[0])
    place(s, creatures.shell_beetle(), r[1])
    place(s, creatures.lantern_totem(), r[2])
    place(s, creatures.jellyfish(), r[3])
    place(s, creatures.fire_bird(), r[4])
    place(s, creatures.fan_dancer(), r[5])
    place(s, creatures.shield_knight(), r[6])
    place(s, creatures.eye_wheel(), r[7])
    place(s, creatures.cloud_ghost(), r[8])
    place(s, creatures.big_puff(), r[9])
    place(s, creatures.moth(0), r[12])
    place(s, creatures.moth(1), layout.ENEMY12_SECOND)
    place(s, creatures.boss_lantern(), r[13])
    place(s, creatures.spider(), r[14])
    place(s, creatures.moth_queen(), r[15])

    bc = layout.BULLET_CLASSES
    for f, rect in enumerate(layout.frames_of((0, 64, 8, 72), 8)):
        place(s, bullets.round_bullet(f), rect)
    place(s, bullets.drop_shot(), bc[1][0])
    for f, rect in enumerate(layout.frames_of((0, 88, 16, 104), 4)):
        place(s, bullets.power_star(f), rect)
    for f, rect in enumerate(layout.frames_of((0, 128, 16, 144), 8)):
        place(s, bullets.crystal(f), rect)
    place(s, bullets.ring(), bc[6][0])
    for f, rect in enumerate(layout.frames_of((64, 88, 80, 104), 4)):
        place(s, bullets.wisp(f), rect)
    place(s, creatures.bomb(), bc[8][0])
    bolts.draw_strip(s, bc[9][0])
    for f, rect in enumerate(layout.frames_of((64, 64, 80, 80), 12)):
        place(s, bullets.blade(f), rect)
    place(s, bullets.needle(), layout.NEEDLE)

    # six one-pixel stars: light blue, pale cyan, white, red, grey, white
    for (l, t, _, _), c in zip(layout.STAR_PIXELS, [(144, 184, 255), (200, 255, 255), (255, 255, 255),
                                                    (255, 96, 80), (150, 150, 160), (255, 255, 255)]):
        s.set(l, t, c)

    # the rapid-fire meter: its label and the 88-pixel ramp
    text.draw_text(s, "連射ゲージ", layout.METER_LABEL, (220, 255, 255), (64, 150, 240), spacing=1, bold=True,
                   outline=(16, 24, 72))
    # the ramp climbs through the palette's hue ramps, cool to hot, lit from the top
    hues = ["blue", "sky", "teal", "green", "yellow", "gold", "orange", "red"]
    levels = (0.92, 0.8, 0.7, 0.66, 0.62, 0.55, 0.45, 0.34)
    for x in range(88):
        hue = hues[min(len(hues) - 1, x * len(hues) // 88)]
        for y in range(8):
            s.set(x, 208 + y, palette.shade(hue, levels[y]))

    # kanji numerals, points and none
    for g, ch in enumerate(NUMERAL_TEXT):
        top, bottom = (GOLD_TOP, GOLD_BOTTOM) if g < 14 else ((255, 240, 255), (232, 96, 176))
        glyph_cell(s, ch, layout.NUMERALS[g], top, bottom)
    glyph_cell(s, "勝", layout.WINS_MARK, (224, 255, 224), (48, 176, 96), outline=(16, 48, 24))
    glyph_cell(s, "敗", layout.LOSSES_MARK, (255, 224, 224), (216, 48, 64), outline=(56, 16, 24))

    place(s, creatures.struck_ship(True), layout.STRUCK_SHIP[0])
    place(s, creatures.struck_ship(False), layout.STRUCK_SHIP[1])
    return s
