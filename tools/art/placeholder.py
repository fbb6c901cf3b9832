"""Plain boxes at every named place, so the game can run before the art is done."""
from canvas import Canvas
import layout
import bolts


def boxes(c, rects, colour):
    for (l, t, r, b) in rects:
        c.fill_rect(l, t, r, b, colour)
        c.frame_rect(l, t, r, b, (255, 255, 255))


def sheet():
    c = Canvas(*layout.SHEET)
    boxes(c, layout.SHIP_FRAMES, (72, 168, 240))
    c.fill_rect(*layout.HITBOX_SQUARE, (255, 255, 255))
    boxes(c, layout.SHOTS, (255, 236, 200))
    boxes(c, list(layout.ENEMY_RECTS.values()) + [layout.ENEMY12_SECOND], (224, 40, 48))
    for n, (rect, frames) in layout.BULLET_CLASSES.items():
        if n != 9:
            boxes(c, layout.frames_of((rect[0], rect[1], rect[0] + (rect[2] - rect[0]) // frames, rect[3]), frames), (240, 96, 176))
    bolts.draw_strip(c, layout.BULLET_CLASSES[9][0])
    boxes(c, [layout.NEEDLE], (255, 255, 255))
    for (l, t, r, b) in layout.STAR_PIXELS:
        c.set(l, t, (200, 220, 255))
    boxes(c, [layout.METER_LABEL], (64, 192, 72))
    for x in range(88):
        c.fill_rect(x, 208, x + 1, 216, (64 + x * 2, 255 - x * 2, 64))
    boxes(c, layout.NUMERALS + [layout.WINS_MARK, layout.LOSSES_MARK], (248, 216, 48))
    boxes(c, layout.STRUCK_SHIP, (200, 200, 200))
    return c


def title():
    c = Canvas(*layout.TITLE)
    boxes(c, [(32, 40, 224, 120)], (144, 72, 224))
    return c


def names():
    c = Canvas(*layout.NAMES)
    boxes(c, layout.NAME_GLYPHS + layout.ROW_TITLES, (216, 160, 48))
    return c


def effects():
    c = Canvas(*layout.EFFECTS)
    for k, (rect, frames) in layout.EFFECT_RECTS.items():
        boxes(c, layout.frames_of(rect, frames), (248, 128, 32))
    boxes(c, [layout.BOMB, layout.TURNING_FIGURE] + list(layout.QUAD_RECTS.values()), (32, 176, 168))
    return c


def ending():
    c = Canvas(*layout.ENDING)
    boxes(c, list(layout.CREDIT_CAPTIONS.values()), (64, 80, 232))
    bolts.draw_strip(c, layout.ENDING_BOLTS)
    return c
