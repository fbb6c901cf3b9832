"""Bitmap 141, the ending backdrop (256 x 320): the credit captions, opened
one by one as the stars reach them, and the lightning pieces at the place
the sprite sheet keeps them (the ending's bolts are drawn from here)."""
import bolts
import layout
import paint
import text
from canvas import Canvas, lerp

NAVY = (20, 16, 56)
# caption number: (words, scale, top colour, bottom colour)
CAPTIONS = {
    1: ("mofu", 2, (255, 236, 248), (224, 96, 200)),
    2: ("もふもふ工房", 1, (255, 255, 255), (120, 200, 255)),   # our own workshop: the team's name
    4: ("企画・制作", 1, (255, 250, 210), (232, 150, 24)),
    5: ("絵と文字", 1, (255, 250, 210), (232, 150, 24)),
    6: ("音も曲も手作り", 1, (232, 255, 224), (64, 184, 96)),
    7: ("ステージ構成", 1, (255, 250, 210), (232, 150, 24)),
    8: ("テストプレイ・調整", 1, (255, 250, 210), (232, 150, 24)),
    9: ("遊んでくれて", 2, (255, 255, 255), (255, 150, 200)),
    10: ("ありがとう！", 2, (255, 255, 255), (255, 150, 200)),
}


def ribbon(c, box, y, colour):
    l, t, r, b = box
    w = r - l
    for x in range(l + 4, r - 4):
        k = 1 - abs((x - l) - w / 2) / (w / 2)
        c.set(x, y, lerp((24, 20, 60), colour, k))


def draw():
    c = Canvas(*layout.ENDING)
    for n, (words, scale, top, bottom) in CAPTIONS.items():
        box = layout.CREDIT_CAPTIONS[n]
        l, t, r, b = box
        if n == 1:
            x, y, w, h = text.draw_text(c, words, (l, t, r - 20, b), top, bottom, scale=2,
                                        spacing=2, outline=NAVY, heavy=True)
            text.draw_text(c, "2", (x + w + 2, t, x + w + 14, t + 18), (255, 255, 220),
                           (248, 176, 48), outline=NAVY, heavy=True)
            for (sx, sy) in ((l + 30, t + 8), (r - 26, t + 22), (l + 44, t + 26), (r - 44, t + 6)):
                paint.sparkle(c, sx, sy, (255, 255, 220), 2)
            continue
        x, y, w, h = text.draw_text(c, words, box, top, bottom, scale=scale, spacing=0 if scale == 2 else 1,
                                    outline=NAVY, bold=True)
        if b - t >= 40 and scale == 1:
            ribbon(c, box, y + h + 4, bottom)
            paint.sparkle(c, x - 6, y + h // 2, (255, 255, 220), 1)
            paint.sparkle(c, x + w + 5, y + h // 2, (255, 255, 220), 1)
    bolts.draw_strip(c, layout.ENDING_BOLTS)
    return c
