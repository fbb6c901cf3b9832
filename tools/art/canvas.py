"""A small RGB drawing surface; None is the transparent background."""
import math

import palette


class Canvas:
    def __init__(self, width, height):
        self.w = width
        self.h = height
        self.px = [[None] * width for _ in range(height)]

    # --- pixels -----------------------------------------------------------
    def get(self, x, y):
        if 0 <= x < self.w and 0 <= y < self.h:
            return self.px[y][x]
        return None

    def set(self, x, y, c):
        x, y = int(x), int(y)
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def clear_rect(self, l, t, r, b):
        for y in range(t, b):
            for x in range(l, r):
                self.set(x, y, None)

    def fill_rect(self, l, t, r, b, c):
        for y in range(t, b):
            for x in range(l, r):
                self.set(x, y, c)

    def frame_rect(self, l, t, r, b, c):
        for x in range(l, r):
            self.set(x, t, c)
            self.set(x, b - 1, c)
        for y in range(t, b):
            self.set(l, y, c)
            self.set(r - 1, y, c)

    # --- shapes -----------------------------------------------------------
    def disc(self, cx, cy, rx, ry, colour_at):
        """Fills an ellipse; colour_at(nx, ny, d) gets the offset normalised
        to -1..1 and the normalised distance 0..1 and returns a colour or None."""
        for y in range(int(math.floor(cy - ry)) - 1, int(math.ceil(cy + ry)) + 2):
            for x in range(int(math.floor(cx - rx)) - 1, int(math.ceil(cx + rx)) + 2):
                nx = (x + 0.5 - cx) / rx if rx else 0
                ny = (y + 0.5 - cy) / ry if ry else 0
                d = math.hypot(nx, ny)
                if d <= 1.0:
                    c = colour_at(nx, ny, d) if callable(colour_at) else colour_at
                    if c is not None:
                        self.set(x, y, c)

    def line(self, x0, y0, x1, y1, c, width=1):
        n = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
        for i in range(n + 1):
            t = i / n
            x = x0 + (x1 - x0) * t
            y = y0 + (y1 - y0) * t
            if width <= 1:
                self.set(int(math.floor(x)), int(math.floor(y)), c)
            else:
                rr = width / 2
                for yy in range(int(math.floor(y - rr)), int(math.ceil(y + rr)) + 1):
                    for xx in range(int(math.floor(x - rr)), int(math.ceil(x + rr)) + 1):
                        if math.hypot(xx + 0.5 - x, yy + 0.5 - y) <= rr:
                            self.set(xx, yy, c)

    def polygon(self, points, colour_at):
        ys = [p[1] for p in points]
        for y in range(int(math.floor(min(ys))), int(math.ceil(max(ys))) + 1):
            sy = y + 0.5
            xs = []
            n = len(points)
            for i in range(n):
                (ax, ay), (bx, by) = points[i], points[(i + 1) % n]
                if (ay <= sy < by) or (by <= sy < ay):
                    xs.append(ax + (sy - ay) * (bx - ax) / (by - ay))
            xs.sort()
            for i in range(0, len(xs) - 1, 2):
                for x in range(int(math.ceil(xs[i] - 0.5)), int(math.floor(xs[i + 1] - 0.5)) + 1):
                    c = colour_at(x, y) if callable(colour_at) else colour_at
                    if c is not None:
                        self.set(x, y, c)

    # --- pixel-art text sources -----------------------------------------
    def stamp(self, x, y, art, key, mirror=False):
        """Draws rows of characters; key maps a character to a colour; '.' and
        ' ' are left alone."""
        rows = [r for r in art.strip("\n").split("\n")]
        for j, row in enumerate(rows):
            if mirror:
                row = row[::-1]
            for i, ch in enumerate(row):
                if ch in ". ":
                    continue
                self.set(x + i, y + j, key[ch])

    # --- whole-picture operations ----------------------------------------
    def outline(self, l, t, r, b, c, diagonal=False):
        """Adds a one-pixel outline of colour c around what is drawn inside the rectangle."""
        solid = [[self.get(x, y) is not None for x in range(l, r)] for y in range(t, b)]
        for y in range(t, b):
            for x in range(l, r):
                if solid[y - t][x - l]:
                    continue
                near = False
                for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)) + (
                        ((1, 1), (1, -1), (-1, 1), (-1, -1)) if diagonal else ()):
                    xx, yy = x + dx - l, y + dy - t
                    if 0 <= xx < r - l and 0 <= yy < b - t and solid[yy][xx]:
                        near = True
                if near:
                    self.set(x, y, c)

    def copy_from(self, src, sl, st, sr, sb, dx, dy, transparent=True):
        for y in range(st, sb):
            for x in range(sl, sr):
                c = src.get(x, y)
                if c is None and transparent:
                    continue
                self.set(dx + x - sl, dy + y - st, c)

    def indices(self):
        return [[palette.nearest(c) for c in row] for row in self.px]

    def any_in(self, l, t, r, b):
        return any(self.get(x, y) is not None for y in range(t, b) for x in range(l, r))


def lerp(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def ramp3(stops, t):
    """Colour along a list of (position, colour) stops."""
    t = max(0.0, min(1.0, t))
    for i in range(len(stops) - 1):
        p0, c0 = stops[i]
        p1, c1 = stops[i + 1]
        if t <= p1:
            return lerp(c0, c1, (t - p0) / (p1 - p0) if p1 > p0 else 0)
    return stops[-1][1]
