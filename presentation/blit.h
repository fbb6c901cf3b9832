#pragma once
// The two pixel routines the drawing code shares: the clipped sprite copy that every sprite on
// the back buffer goes through, and the turned copy start-up uses to draw the needle frames.
#include <cstdint>

#include "platform/surface.h"

// Copies rect of source to (x, y) of destination with BltFast, cut first to what lands inside
// the 256 x 362 field, whatever the destination's size. Results: DD_OK when drawn;
// E_INVALIDARG when x > 256 or y > 362; DDERR_INVALIDRECT when nothing is left after the cut;
// otherwise what BltFast returned. flags go on to BltFast (DDBLTFAST_SRCCOLORKEY for sprites).
HRESULT _blitclipped(Surface* destination, int x, int y, Surface* source, RECT rect, uint32_t flags);

// Draws rect of source turned clockwise by angle degrees (any integer) into destination,
// centred on (centreX, centreY). Each written pixel averages two source samples a third of a
// pixel apart. Source and destination may be the same surface. A failed lock draws nothing.
void _rotatesprite(Surface* destination, int centreX, int centreY, Surface* source, RECT rect, int angle);

// The average of two 5-5-5 pixels: the common bits plus half the differing ones, with the low
// bit of each colour field cleared first so that nothing shifts into the next field.
constexpr uint16_t _averagepixels(uint16_t p, uint16_t q) {
    return static_cast<uint16_t>((p & q) + (((p ^ q) & 0xFBDE) >> 1));
}
