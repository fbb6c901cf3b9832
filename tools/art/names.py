"""Bitmap 131, the name-entry and high-score backdrop (256 x 320): the five
rank titles and the wheel's fifty 20 x 20 glyphs. The game never shows the
backdrop whole; it copies these pieces with the colour key."""
import layout
import paint
import text
from canvas import Canvas

# Forty-eight letters. The table's default name is glyphs 7, 42, 3, 29, 12:
# 天空流星姫, "princess of the shooting star in the sky".
LETTERS = ("山川月流花風雪天夢光"
           "海森姫王竜虎鳥猫犬狐"
           "桜火水木金土日雲雷星"
           "影剣魔神鬼丸子太郎美"
           "愛心空大小白黒紅")
ERASE = "消"
DONE = "終"
DEFAULT_NAME = (7, 42, 3, 29, 12)

RANKS = [("名人", 2, (255, 250, 210), (232, 150, 24), (72, 32, 8)),
         ("達人", 2, (255, 255, 255), (150, 168, 200), (24, 28, 64)),
         ("上手", 2, (255, 232, 200), (200, 104, 48), (64, 24, 16)),
         ("見習い", 1, (232, 255, 224), (64, 184, 96), (16, 48, 24)),
         ("新米", 1, (224, 248, 255), (72, 160, 232), (16, 32, 72))]


def draw():
    assert len(LETTERS) == 48
    c = Canvas(*layout.NAMES)
    for n, (words, scale, top, bottom, ink) in enumerate(RANKS):
        box = layout.ROW_TITLES[n]
        text.draw_text(c, words, box, top, bottom, scale=scale, spacing=0, outline=ink,
                       bold=True)
        if n == 0:
            l, t, r, b = box
            paint.sparkle(c, l + 3, t + 4, (255, 255, 220), 2)
            paint.sparkle(c, r - 4, b - 5, (255, 255, 220), 2)
        if n == 4:
            l, t, r, b = box
            c.set(l + 1, t + 3, (200, 240, 255))
            c.set(r - 2, b - 4, (200, 240, 255))
    for g in range(50):
        box = layout.NAME_GLYPHS[g]
        if g < 48:
            ch, top, bottom, ink = LETTERS[g], (255, 255, 255), (120, 200, 255), (20, 24, 72)
        elif g == 48:
            ch, top, bottom, ink = ERASE, (255, 230, 230), (232, 64, 72), (64, 8, 16)
        else:
            ch, top, bottom, ink = DONE, (255, 255, 210), (232, 168, 32), (64, 32, 8)
        text.draw_text(c, ch, box, top, bottom, outline=ink, bold=True)
    return c
