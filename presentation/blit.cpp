#include "presentation/blit.h"

#include "platform/trig_table.h"

namespace {

// The field every clipped sprite is cut to, whatever surface it is drawn on.
constexpr int64_t ClipWidth = 256;
constexpr int64_t ClipHeight = 362;

// The turned copy writes only inside this window of the destination and samples only pairs
// whose first pixel lies inside this window of the source.
constexpr int RotateDestWidth = 320;
constexpr int RotateDestHeight = 256;
constexpr int RotateSourceWidth = 256;
constexpr int RotateSourceHeight = 320;

}  // namespace

HRESULT _blitclipped(Surface* destination, int x, int y, Surface* source, RECT rect, uint32_t flags) {
    if (x > ClipWidth || y > ClipHeight) return E_INVALIDARG;
    // Wide arithmetic: a sprite far off the field must not overflow the cut.
    int64_t left = rect.left;
    int64_t top = rect.top;
    int64_t right = rect.right;
    int64_t bottom = rect.bottom;
    int64_t px = x;
    int64_t py = y;
    if (px < 0) {
        left -= px;
        px = 0;
    }
    if (px + (right - left) > ClipWidth) right -= px + (right - left) - ClipWidth;
    if (py < 0) {
        top -= py;
        py = 0;
    }
    if (py + (bottom - top) > ClipHeight) bottom -= py + (bottom - top) - ClipHeight;
    if (right <= left || bottom <= top) return DDERR_INVALIDRECT;
    if (destination == nullptr) return DDERR_INVALIDPARAMS;
    const RECT cut{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
                   static_cast<int32_t>(bottom)};
    return destination->BltFast(static_cast<int32_t>(px), static_cast<int32_t>(py), source, &cut, flags);
}

void _rotatesprite(Surface* destination, int centreX, int centreY, Surface* source, RECT rect, int angle) {
    if (destination == nullptr || source == nullptr) return;
    int a = angle % 360;
    if (a < 0) a += 360;
    const int sn = TrigSin[a];
    const int cs = TrigCos[a];
    const int sx = (rect.left + rect.right) / 2;
    const int sy = (rect.top + rect.bottom) / 2;
    // Enlarged by about the square root of two so that the turned picture fits.
    const int w = static_cast<int>(static_cast<int64_t>(rect.right - rect.left) * 14141 / 10000);
    const int h = static_cast<int>(static_cast<int64_t>(rect.bottom - rect.top) * 14141 / 10000);

    DDSURFACEDESC destDesc{};
    destDesc.dwSize = sizeof destDesc;
    if (destination->Lock(nullptr, &destDesc, DDLOCK_WAIT, nullptr) != DD_OK) return;
    const bool same = source == destination;
    DDSURFACEDESC sourceDesc{};
    sourceDesc.dwSize = sizeof sourceDesc;
    if (same) {
        sourceDesc = destDesc;
    } else if (source->Lock(nullptr, &sourceDesc, DDLOCK_WAIT, nullptr) != DD_OK) {
        destination->Unlock(nullptr);
        return;
    }
    uint8_t* destBase = static_cast<uint8_t*>(destDesc.lpSurface);
    const uint8_t* sourceBase = static_cast<const uint8_t*>(sourceDesc.lpSurface);
    const int destWidth = destination->Width();
    const int destHeight = destination->Height();
    const int sourceWidth = source->Width();
    const int sourceHeight = source->Height();
    auto sample = [&](int px, int py) {
        return reinterpret_cast<const uint16_t*>(sourceBase +
                                                 static_cast<std::ptrdiff_t>(py) * sourceDesc.lPitch)[px];
    };

    for (int i = (-h) / 2; i <= h / 2 - 1; ++i) {
        const int y = centreY + i;
        if (y < 0) continue;
        if (y >= RotateDestHeight) break;
        for (int j = (-w) / 2; j <= w / 2 - 1; ++j) {
            const int x = centreX + j;
            if (x < 0) continue;
            if (x >= RotateDestWidth) break;
            // The offset turned back into the source's frame, in 1/10000 pixel.
            const int u = cs * j + sn * i;
            const int v = cs * i - sn * j;
            const int x1 = u / 10000 + sx;
            const int y1 = v / 10000 + sy;
            // The second sample lies 0.2999 pixel further right and down before truncation.
            const int x2 = (u + 2999) / 10000 + sx;
            const int y2 = (v + 2999) / 10000 + sy;
            if (x1 < 0 || x1 >= RotateSourceWidth || y1 < 0 || y1 >= RotateSourceHeight) continue;
            // The windows are wider than some surfaces: pixels beyond the real ones are skipped.
            if (x >= destWidth || y >= destHeight) continue;
            if (x1 >= sourceWidth || y1 >= sourceHeight || x2 < 0 || y2 < 0 || x2 >= sourceWidth ||
                y2 >= sourceHeight) {
                continue;
            }
            const uint16_t p = sample(x1, y1);
            const uint16_t q = sample(x2, y2);
            reinterpret_cast<uint16_t*>(destBase + static_cast<std::ptrdiff_t>(y) * destDesc.lPitch)[x] =
                _averagepixels(p, q);
        }
    }
    if (!same) source->Unlock(nullptr);
    destination->Unlock(nullptr);
}
