#include "presentation/numerals.h"

#include "game/state.h"
#include "platform/graphics.h"
#include "platform/trig_table.h"
#include "presentation/blit.h"

namespace {

constexpr int GlyphSize = 16;
constexpr int GlyphTen = 10;
constexpr int GlyphNone = 15;
// The largest value the numerals can spell; larger values are drawn as this.
constexpr int LargestNumeral = 99999;

constexpr RECT WinsMark = {136, 240, 152, 256};
constexpr RECT LossesMark = {152, 240, 168, 256};

RECT NumeralGlyphRect(int glyph) {
    const int left = GlyphSize * (glyph % 10);
    const int top = 224 + GlyphSize * (glyph / 10);
    return {left, top, left + GlyphSize, top + GlyphSize};
}

RECT NameGlyphRect(int glyph) {
    const int left = 20 * (glyph % 10);
    const int top = 168 + 20 * (glyph / 10);
    return {left, top, left + 20, top + 20};
}

// Spells value lowest position first: each non-zero digit after its power of ten, a one before
// a power left out. Returns the number of glyphs (at most 9).
int SpellNumber(int value, int glyphs[9]) {
    int count = 0;
    int v = value;
    for (int position = 0; v != 0; ++position) {
        const int digit = v % 10;
        v /= 10;
        if (digit == 0) continue;
        if (position == 0) {
            glyphs[count++] = digit;
        } else {
            glyphs[count++] = GlyphTen - 1 + position;
            if (digit != 1) glyphs[count++] = digit;
        }
    }
    return count;
}

}  // namespace

int _drawnumber(int x, int y, int value, int size) {
    if (size == 0) return 0;
    // Our choice for values the numerals cannot spell: below zero draws nothing, above the
    // ten-thousands is held at 99999, so no glyph cell outside the table is ever read.
    if (value < 0) value = 0;
    if (value > LargestNumeral) value = LargestNumeral;

    int glyphs[9];
    const int n = SpellNumber(value, glyphs);

    DDBLTFX clear{};
    clear.dwSize = sizeof(clear);
    ScratchSurface->Blt(nullptr, nullptr, nullptr, DDBLT_ROP, &clear);
    for (int k = 0; k < n; ++k) {
        const RECT glyph = NumeralGlyphRect(glyphs[n - 1 - k]);
        ScratchSurface->BltFast(GlyphSize * k, 0, SpriteSheet, &glyph, DDBLTFAST_NOCOLORKEY);
    }

    // Scaled about the centre of the span the unscaled numeral would take.
    const int s = size < GlyphSize ? GlyphSize : size;
    const int left = x - (n - 1) * GlyphSize - (s - GlyphSize) * n / 2;
    RECT source = {0, 0, GlyphSize * n, GlyphSize};
    RECT destination = {left, y, left + size * n, y + size};
    if (destination.left < 0) {
        source.left += (-destination.left * GlyphSize) / size;
        destination.left = 0;
    }
    if (destination.right > FieldWidth) {
        source.right -= ((destination.right - FieldWidth) * GlyphSize) / size;
        destination.right = FieldWidth;
    }
    BackBuffer->Blt(&destination, ScratchSurface, &source, DDBLT_KEYSRC, nullptr);
    return n;
}

HRESULT _blitwave(Surface* destination, int x, int y, int phase, int step, int amplitude, Surface* source,
                  RECT rect, uint32_t flags) {
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    for (int i = 0; i < height; ++i) {
        const int row = y + i;
        if (row < 0) continue;
        if (row > FieldHeight) return DD_OK;
        int angle = (phase + step * i) % 360;
        if (angle < 0) angle += 360;
        int dx = x + amplitude * TrigCos[angle] / 10000;
        RECT span = {rect.left, rect.top + i, rect.right, rect.top + i + 1};
        if (dx < 0) {
            span.left += -dx;
            dx = 0;
        }
        if (dx + width > 255) span.right -= dx + width - 256;
        if (span.left >= span.right) return DDERR_INVALIDRECT;
        const HRESULT result = destination->BltFast(dx, row, source, &span, flags);
        if (result != DD_OK) return result;
    }
    return DD_OK;
}

void _drawranking() {
    const int r = Game.progress;
    // The waves need only the clock's angle; taken in 0 .. 359 the phases cannot overflow when
    // the clock nears the int32 ceiling.
    const int t = FineClockDegrees();
    const HighScoreTable& table = Game.highScores;
    for (int k = 0; k < 5; ++k) {
        const int rowY = FieldHeight - r + 64 * k;
        if (rowY < 0 || rowY > FieldHeight) continue;

        DDBLTFX fill{};
        fill.dwSize = sizeof(fill);
        fill.dwFillColor = 0;
        ScratchSurface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fill);

        // The name, in glyphs that get smaller from row to row.
        const int cell = 32 - 4 * k;
        for (int j = 0; j < 10; ++j) {
            const int glyph = table.names[k][j];
            if (glyph == -1) break;
            const RECT from = NameGlyphRect(glyph);
            const RECT to = {j * cell, 0, (j + 1) * cell, cell};
            ScratchSurface->Blt(&to, BackdropSurface, &from, 0, nullptr);
        }
        const int amplitude = (298 - r) / 10;
        _blitwave(BackBuffer, 104, rowY, 48 * k + t, 10, amplitude, ScratchSurface, RECT{0, 0, 168, 32},
                  DDBLTFAST_SRCCOLORKEY);

        const RECT title = RowTitleRects[k];
        const int titleWidth = title.right - title.left;
        _blitwave(BackBuffer, 40 - titleWidth / 2, rowY, t + 24 * k + 24, 10, amplitude, BackdropSurface,
                  title, DDBLTFAST_SRCCOLORKEY);

        _drawnumber(152, rowY + 24, table.scores[k], 16);
        _blitclipped(BackBuffer, 176, rowY + 24, SpriteSheet, WinsMark, DDBLTFAST_SRCCOLORKEY);
        if (table.hits[k] == 0) {
            _blitclipped(BackBuffer, 208, rowY + 24, SpriteSheet, NumeralGlyphRect(GlyphNone),
                         DDBLTFAST_SRCCOLORKEY);
        } else {
            _drawnumber(208, rowY + 24, table.hits[k], 16);
        }
        _blitclipped(BackBuffer, 232, rowY + 24, SpriteSheet, LossesMark, DDBLTFAST_SRCCOLORKEY);
    }
}
