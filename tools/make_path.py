#!/usr/bin/env python3
"""Writes the final boss's recorded flight, data/mofu3.pt, from the route below.

The boss is placed at (32, 64) plus the difference between each recorded point and the first
one, and every tick it skips ahead to the first point at least sqrt(8) pixels from where it
stands. So a stretch recorded one pixel at a time (dense) is flown at about three pixels a
tick, and a stretch recorded with wide steps (sparse) is flown one step a tick. Marker points
(x = -65535) switch the boss's trail of sparks off and on. The route loops: it ends where it
began, and every loop starts with the trail on.

The route is written in field pixels of the boss's top-left corner; the file holds it in the
recording's own coordinates, shifted so that the first point is (400, 300).

File layout, little-endian: int32 count, then count pairs of int32 (x, y).

Usage: tools/make_path.py [output]   (default: data/mofu3.pt beside this folder)
"""

import math
import os
import struct
import sys

MARKER = -65535

# Where the first point lands on the field, and where it lies in the recording.
FIELD_START = (32, 64)
RECORDING_START = (400, 300)

# The boss is 104 x 96 pixels; the route keeps it wholly inside the field's upper part so the
# ship below always has room.
BOSS_WIDTH, BOSS_HEIGHT = 104, 96
FIELD_WIDTH, FIELD_HEIGHT = 256, 362
MAX_TOP = 176

# The route, one stretch a line:
#   ("line", step, x, y)                   straight to (x, y), a point every `step` pixels
#   ("wave", step, x, y, amplitude, waves) toward (x, y), weaving sideways
#   ("circle", step, cx, cy, turns)        round (cx, cy) from where it stands, clockwise
#   ("trail",)                             a marker: the trail toggles here
ROUTE = [
    ("line", 6, 144, 40),             # sparse: a fast sweep to the right along the top
    ("wave", 1, 8, 120, 14, 2),       # dense: a slow weave down to the left
    ("trail",),                       # trail off for the dash
    ("line", 9, 76, 28),              # sparse: a dash up to the centre
    ("trail",),                       # trail on again
    ("line", 1, 76, 44),              # dense: settle
    ("circle", 1, 76, 96, 1),         # dense: one slow loop round the centre
    ("line", 5, 140, 150),            # sparse: dive to the lower right
    ("wave", 2, 20, 100, 18, 1.5),    # medium: weave back across
    ("trail",),
    ("line", 7, 120, 20),             # sparse: climb without a trail
    ("trail",),
    ("line", 1, 120, 40),             # dense: settle at the upper right
    ("circle", 1, 112, 72, 1),        # dense: a loop on the right
    ("line", 6, 30, 40),              # sparse: across the top to the left
    ("circle", 2, 40, 72, 1),         # medium: a quicker loop on the left
    ("wave", 3, 130, 160, 20, 2),     # medium: a long weave down to the lower right
    ("trail",),
    ("line", 8, 70, 10),              # sparse: a dash to the top without a trail
    ("trail",),
    ("wave", 1, 32, 64, 10, 1),       # dense: drift home to the start of the loop
]

def _steps(length, step):
    return max(1, int(round(length / step)))


def route_points():
    """The route as field positions and markers, starting with the start point."""
    points = [FIELD_START]
    x, y = FIELD_START
    for stretch in ROUTE:
        kind = stretch[0]
        if kind == "trail":
            points.append(None)
        elif kind == "line":
            _, step, tx, ty = stretch
            n = _steps(math.hypot(tx - x, ty - y), step)
            for i in range(1, n + 1):
                points.append((round(x + (tx - x) * i / n), round(y + (ty - y) * i / n)))
            x, y = tx, ty
        elif kind == "wave":
            _, step, tx, ty, amplitude, waves = stretch
            length = math.hypot(tx - x, ty - y)
            n = _steps(length, step)
            # Sideways: the line's normal.
            nx, ny = -(ty - y) / length, (tx - x) / length
            for i in range(1, n + 1):
                t = i / n
                side = amplitude * math.sin(2 * math.pi * waves * t)
                points.append((round(x + (tx - x) * t + nx * side), round(y + (ty - y) * t + ny * side)))
            x, y = tx, ty
        elif kind == "circle":
            _, step, cx, cy, turns = stretch
            radius = math.hypot(x - cx, y - cy)
            start = math.atan2(y - cy, x - cx)
            n = _steps(2 * math.pi * radius * turns, step)
            for i in range(1, n + 1):
                a = start + 2 * math.pi * turns * i / n
                points.append((round(cx + radius * math.cos(a)), round(cy + radius * math.sin(a))))
            x, y = points[-1]
        else:
            raise ValueError("unknown stretch " + kind)
    return points


def check(points):
    if points[0] is None:
        raise SystemExit("the first point must be a real point")
    for p in points:
        if p is None:
            continue
        px, py = p
        if not (0 <= px <= FIELD_WIDTH - BOSS_WIDTH and 0 <= py <= min(MAX_TOP, FIELD_HEIGHT - BOSS_HEIGHT)):
            raise SystemExit("the route leaves the field at %r" % (p,))
    markers = sum(1 for p in points if p is None)
    if markers % 2:
        raise SystemExit("an odd number of trail markers would end the loop with the trail off")


def encode(points):
    dx = RECORDING_START[0] - FIELD_START[0]
    dy = RECORDING_START[1] - FIELD_START[1]
    out = bytearray(struct.pack("<i", len(points)))
    for p in points:
        if p is None:
            out += struct.pack("<ii", MARKER, 0)
        else:
            out += struct.pack("<ii", p[0] + dx, p[1] + dy)
    return bytes(out)


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    output = argv[1] if len(argv) > 1 else os.path.normpath(os.path.join(here, "..", "data", "mofu3.pt"))
    points = route_points()
    check(points)
    data = encode(points)
    with open(output, "wb") as f:
        f.write(data)
    print("%s: %d points (%d markers), %d bytes" % (output, len(points), sum(p is None for p in points), len(data)))


if __name__ == "__main__":
    main(sys.argv)
