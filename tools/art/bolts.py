"""The four lightning pieces. Each piece is a 16 x 16 cell whose arms run
from its centre to the neighbours it may link toward: the middle of an edge
for up, down, left and right, a corner for the diagonals. Segments stand on
a 16-pixel grid, so an arm ending at an edge meets the opposite arm of the
next segment."""
import math

import layout

CORE = (255, 255, 255)
INNER = (176, 224, 255)
GLOW = (88, 96, 232)

# Arm end points in pixel-centre coordinates, by direction cell.
ENDS = {0: (0.5, 0.5), 1: (7.5, 0.0), 2: (15.5, 0.5), 3: (0.0, 7.5), 5: (16.0, 7.5),
        6: (0.5, 15.5), 7: (7.5, 16.0), 8: (15.5, 15.5)}
# A small sideways kink for each arm, so the bolt looks jagged.
KINKS = {0: 1.4, 1: -1.2, 2: 1.1, 3: 1.3, 5: -1.4, 6: -1.1, 7: 1.2, 8: -1.3}


def _arm(points, end, kink):
    """A zigzag from the centre to the end: two kinks to either side."""
    cx, cy = 8.0, 8.0
    ex, ey = end
    dx, dy = ex - cx, ey - cy
    n = math.hypot(dx, dy)
    px, py = -dy / n, dx / n
    a = (cx + dx * 0.33 + px * kink, cy + dy * 0.33 + py * kink)
    b = (cx + dx * 0.66 - px * kink * 0.8, cy + dy * 0.66 - py * kink * 0.8)
    points.append(((cx, cy), a))
    points.append((a, b))
    points.append((b, (ex, ey)))


def _dist(px, py, a, b):
    (ax, ay), (bx, by) = a, b
    vx, vy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy)))
    return math.hypot(px - (ax + vx * t), py - (ay + vy * t))


def draw_piece(canvas, left, top, piece, seed=0):
    links = layout.BOLT_LINKS[piece]
    segs = []
    for d in (0, 1, 2, 3, 5, 6, 7, 8):
        if links[d]:
            _arm(segs, ENDS[d], KINKS[d] * (1 if (piece + seed) % 2 == 0 else -1))
    for y in range(16):
        for x in range(16):
            d = min(_dist(x + 0.5, y + 0.5, a, b) for a, b in segs)
            # keep the arms' ends slim so they never spill into a corner or edge they must not reach
            r = math.hypot(x + 0.5 - 8, y + 0.5 - 8)
            if d < 0.6:
                c = CORE if r < 6 else INNER
            elif d < 1.1 and r < 6.5:
                c = INNER
            elif r < 3.6:
                c = GLOW
            elif d < 1.2:
                c = GLOW
            else:
                continue
            canvas.set(left + x, top + y, c)
    # a bright knot where the arms meet
    for (x, y) in ((7, 7), (8, 7), (7, 8), (8, 8)):
        canvas.set(left + x, top + y, CORE)


def draw_strip(canvas, rect):
    l, t, r, b = rect
    for piece in range(4):
        draw_piece(canvas, l + 16 * piece, t, piece)
