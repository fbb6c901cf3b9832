// Drawing the effects pool: every visible effect as an alpha-blended textured quad (or, for
// the light rays, four thin triangles) from the effect texture, in slot order, and the credit
// captions as clipped copies from the backdrop laid between them.
#include "game/state.h"
#include "platform/device3d.h"
#include "platform/graphics.h"
#include "platform/random.h"
#include "platform/trig_table.h"
#include "presentation/blit.h"
#include "presentation/effect_pass.h"
#include "presentation/effects.h"

namespace {

struct Corner {
    double fx, fy;  // position factor
    int gu, gv;     // texture corner
};

// Quad corners in strip order, each with its texture corner.
constexpr std::array<Corner, 4> QuadCorners = {{
    {-0.5, -0.5, 0, 0},
    {0.5, -0.5, 1, 0},
    {-0.5, 0.5, 0, 1},
    {0.5, 0.5, 1, 1},
}};

// Ray triangle corners: position factors and texture corners at once.
constexpr std::array<std::array<int, 2>, 3> RayCorners = {{{0, 0}, {1, 0}, {1, 1}}};

// How long the four light rays reach, in pixels.
constexpr int RayLength = 480;

constexpr double TexelScale = 256.0;

D3DTLVERTEX _vertex(double x, double y, uint8_t alpha, double u, double v) {
    D3DTLVERTEX out{};
    out.sx = static_cast<float>(x);
    out.sy = static_cast<float>(y);
    out.sz = 1.0f;
    out.rhw = 0.1f;
    out.color = static_cast<uint32_t>(alpha) << 24 | 0xFFFFFFu;
    out.specular = 0;
    out.tu = static_cast<float>(u / TexelScale);
    out.tv = static_cast<float>(v / TexelScale);
    return out;
}

// Flickering effects show on a random half of the frames; only they draw a number, one each
// time the effects are drawn.
bool FlickerHidesThisFrame(const EffectSlot& s) {
    return s.flicker && _rand() % 2 != 0;
}

}  // namespace

int _effectdegrees(uint8_t rotation) {
    return rotation * 359 / 255 % 360;
}

// Deliberate: the rays turn by a different rule from the quads, so rotation 255 is 360
// degrees, which is 0 again.
int _raydegrees(uint8_t rotation, int v) {
    return (rotation * 360 / 255 + 90 * v) % 360;
}

void _effectquad(const EffectSlot& slot, D3DTLVERTEX* out) {
    const EffectRect& r = EffectRects[slot.kind < EffectKindCount ? slot.kind : 0];
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    const int a = _effectdegrees(slot.rotation);
    // A position in 1/10000 pixel is drawn at the whole pixel, truncated toward zero.
    const int cx = slot.fixedPoint ? slot.x / 10000 : slot.x;
    const int cy = slot.fixedPoint ? slot.y / 10000 : slot.y;
    for (int i = 0; i < 4; ++i) {
        const Corner& c = QuadCorners[i];
        const int64_t dx = static_cast<int64_t>(w * c.fx);
        const int64_t dy = static_cast<int64_t>(h * c.fy);
        const double x = cx + static_cast<double>(dx * TrigCos[a] - dy * TrigSin[a]) / 10000.0;
        const double y = cy + static_cast<double>(dx * TrigSin[a] + dy * TrigCos[a]) / 10000.0;
        // cppcheck takes int64_t{w} for an array access whose value goes unused.
        // cppcheck-suppress constStatement
        out[i] = _vertex(x, y, slot.alpha, r.left + int64_t{w} * (c.gu + slot.frame), r.top + h * c.gv);
    }
}

void _effectray(const EffectSlot& slot, int v, D3DTLVERTEX* out) {
    const EffectRect& r = EffectRects[12];
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    const int b = _raydegrees(slot.rotation, v);
    for (int i = 0; i < 3; ++i) {
        const int px = RayCorners[i][0];
        const int py = RayCorners[i][1];
        const int64_t dx = px * RayLength;
        const int64_t dy = py * h;
        const double x = slot.x + static_cast<double>(dx * TrigCos[b] - dy * TrigSin[b]) / 10000.0;
        const double y = slot.y + static_cast<double>(dx * TrigSin[b] + dy * TrigCos[b]) / 10000.0;
        out[i] = _vertex(x, y, slot.alpha, r.left + w * px, r.top + h * py);
    }
}

void _captioncopies(const EffectSlot& slot, D3DTLVERTEX* out) {
    // While vy is -3 or less the three copies coincide; as it grows they spread upward like
    // an echo, the first copy lowest.
    int s = slot.vy;
    int row = slot.y;
    for (int copy = 0; copy < 3; ++copy) {
        const EffectRect& r = EffectRects[9 + copy];
        const int pw = r.right - r.left;
        const int ph = r.bottom - r.top;
        D3DTLVERTEX* q = out + 4 * copy;
        q[0] = _vertex(slot.x, row, slot.alpha, r.left, r.top);
        q[1] = _vertex(slot.x + pw, row, slot.alpha, r.left + pw, r.top);
        q[2] = _vertex(slot.x, row + ph, slot.alpha, r.left, r.top + ph);
        q[3] = _vertex(slot.x + pw, row + ph, slot.alpha, r.left + pw, r.top + ph);
        s += 2;
        if (s > 0) row -= s / 2;
    }
}

bool EffectsManager::Draw() {
    return DrawOn(Device3D, BackBuffer, BackdropSurface);
}

bool EffectsManager::DrawOn(Direct3DDevice* device, Surface* target, Surface* backdrop) {
    if (device == nullptr) return true;
    // One reading of the clock serves every parity test of the pass.
    const int32_t t = fineClock;
    const bool evenFrame = t % 2 == 0;

    _openeffectpass(device, FillModeState::Set);

    D3DTLVERTEX vertices[12];
    for (const EffectSlot& s : slots) {
        if (s.kind == 0 || s.delay >= 1) continue;
        if (FlickerHidesThisFrame(s)) continue;

        switch (s.kind) {
            case 20: {
                // The caption opens from its centre outwards, 2 pixels wider per tick, once its
                // count has passed 8; before that the copy is empty and refused.
                const EffectRect& c = _captionrect(s.caption);
                const int cw = c.right - c.left;
                const int cx = (c.left + c.right) / 2;
                int u = s.count - 8;
                if (u > cw / 2) u = cw / 2;
                if (u < 0) u = 0;
                if (target != nullptr && backdrop != nullptr) {
                    _blitclipped(target, s.x - u, s.y - 8, backdrop, RECT{cx - u, c.top, cx + u, c.bottom},
                                 DDBLTFAST_SRCCOLORKEY);
                }
                break;
            }
            case 12:
                if (!evenFrame) break;
                for (int v = 0; v < 4; ++v) {
                    _effectray(s, v, vertices);
                    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DVT_TLVERTEX, vertices, 3, D3DDP_WAIT);
                }
                break;
            case 9:
                if (!evenFrame) break;
                _captioncopies(s, vertices);
                for (int copy = 0; copy < 3; ++copy) {
                    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DVT_TLVERTEX, vertices + 4 * copy, 4,
                                          D3DDP_WAIT);
                }
                break;
            default:
                _effectquad(s, vertices);
                device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DVT_TLVERTEX, vertices, 4, D3DDP_WAIT);
                break;
        }
    }
    device->EndScene();
    return true;
}
