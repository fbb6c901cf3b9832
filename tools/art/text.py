"""Styled lettering: a filled glyph mask with a vertical gradient, a dark outline
and a drop shadow, clipped to the box it must stay in."""
import font
from canvas import lerp


def draw_mask(canvas, mask, x, y, top, bottom, outline=(20, 16, 48), shadow=None,
              box=None, thick=1):
    h = len(mask)
    w = len(mask[0]) if h else 0

    def inside(px, py):
        if box is None:
            return True
        l, t, r, b = box
        return l <= px < r and t <= py < b

    solid = lambda i, j: 0 <= j < h and 0 <= i < w and mask[j][i]  # noqa: E731
    if shadow is not None:
        for j in range(h + 2):
            for i in range(w + 2):
                if solid(i - 1 - thick, j - 1 - thick) and inside(x + i, y + j):
                    canvas.set(x + i, y + j, shadow)
    if outline is not None:
        for j in range(-thick, h + thick):
            for i in range(-thick, w + thick):
                if solid(i, j):
                    continue
                near = any(solid(i + dx, j + dy) for dx in range(-thick, thick + 1)
                           for dy in range(-thick, thick + 1) if abs(dx) + abs(dy) <= thick + (thick > 1))
                if near and inside(x + i, y + j):
                    canvas.set(x + i, y + j, outline)
    for j in range(h):
        c = lerp(top, bottom, j / max(1, h - 1))
        for i in range(w):
            if mask[j][i] and inside(x + i, y + j):
                canvas.set(x + i, y + j, c)


def draw_text(canvas, text, box, top, bottom, scale=1, spacing=1, outline=(20, 16, 48),
              shadow=None, align="centre", thick=1, tight=True, bold=False, heavy=False):
    """Draws text centred in box (left, top, right, bottom)."""
    mask = font.text_mask(text, scale, spacing, heavy)
    if bold:
        mask = [[v or (x >= 1 and row[x - 1]) for x, v in enumerate(row + [False])]
                for row in mask]
    if tight:
        mask = font.crop(mask)
    h = len(mask)
    w = len(mask[0])
    l, t, r, b = box
    if align == "centre":
        x = l + (r - l - w) // 2
    elif align == "left":
        x = l + thick
    else:
        x = r - w - thick
    y = t + (b - t - h) // 2
    draw_mask(canvas, mask, x, y, top, bottom, outline, shadow, box, thick)
    return x, y, w, h
