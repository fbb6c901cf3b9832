/*
 * Paints one frame of play into BackBuffer, back to front, so what is drawn later covers what came
 * before. Plain sprites are blitted from SpriteSheet, while turned or distorted enemies are
 * textured quads sent to Device3D inside a scene that DrawEnemies opens and closes. Each enemy
 * slot picks its own drawing routine. A frame is not purely output, since drawing the meter also
 * caps fireMeter. Effects and Bullets must exist before the first call.
 */
#include "presentation/field.h"

#include "enemies/bullets.h"
#include "enemies/slots.h"
#include "game/state.h"
#include "platform/device3d.h"
#include "platform/graphics.h"
#include "platform/trace.h"
#include "platform/trig_table.h"
#include "presentation/blit.h"
#include "presentation/effect_pass.h"
#include "presentation/effects.h"
#include "presentation/numerals.h"

namespace {

constexpr RECT MeterLabel = {0, 192, 96, 208};
constexpr int MeterMax = 88;

// The three poses lie side by side with the upright one in the middle: moveX -1 starts at column
// 0, 0 at 16 and 1 at 32.
RECT ShipFrame(int moveX) {
    return {16 * moveX + 16, 0, 16 * moveX + 32, 24};
}

// Pictures start 8 pixels apart and are 2 * power square: power 3 gives columns 16 to 22, rows 48
// to 54. Powers below 1 have no picture, so the caller skips them.
RECT ShotPicture(int power) {
    return {8 * power - 8, 48, 10 * power - 8, 2 * power + 48};
}

D3DTLVERTEX QuadVertex(float x, float y, float tu, float tv, uint32_t colour) {
    D3DTLVERTEX v{};
    v.sx = x;
    v.sy = y;
    v.sz = 1.0f;
    v.rhw = 0.1f;
    v.color = colour;
    v.specular = 0;
    v.tu = tu / 256.0f;
    v.tv = tv / 256.0f;
    return v;
}

// The stage boss pulled apart: its body stretched through its four corners.
void DrawCornerQuad(const EnemySlot& e) {
    const QuadRect& q = EnemyQuadRects[e.type];
    const float l = static_cast<float>(q.left), t = static_cast<float>(q.top);
    const float r = static_cast<float>(q.left + q.width), b = static_cast<float>(q.top + q.height);
    // Strip order: corners 0 and 1 are the picture's top left and right, 2 and 3 its bottom left
    // and right. Swapping two would fold the quad.
    D3DTLVERTEX v[4] = {
        QuadVertex(static_cast<float>(e.corners[0].x), static_cast<float>(e.corners[0].y), l, t, 0xFFFFFFFF),
        QuadVertex(static_cast<float>(e.corners[1].x), static_cast<float>(e.corners[1].y), r, t, 0xFFFFFFFF),
        QuadVertex(static_cast<float>(e.corners[2].x), static_cast<float>(e.corners[2].y), l, b, 0xFFFFFFFF),
        QuadVertex(static_cast<float>(e.corners[3].x), static_cast<float>(e.corners[3].y), r, b, 0xFFFFFFFF),
    };
    Device3D->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DVT_TLVERTEX, v, 4, D3DDP_WAIT);
}

// The type-14 figure hanging from its thread: eaten from the top as counter runs to 40, the
// row at the cut stretched up to the top of the field.
void DrawHangingFigure(const EnemySlot& e) {
    if (e.state != 1) return;
    const RECT& rect = EnemyTypeRects[e.type];
    const int w = rect.right - rect.left;
    const int h = rect.bottom - rect.top;
    // With h = 32 and counter = 10, cut is 8: the top 8 rows are dropped and the rest is drawn 8
    // pixels lower, so the remaining part stays in place on screen.
    const int cut = h * e.counter / 40;
    const RECT figure = {rect.left, rect.top + cut, rect.left + w, rect.top + h};
    _blitclipped(BackBuffer, e.x, e.y + cut, SpriteSheet, figure, DDBLTFAST_SRCCOLORKEY);
    const RECT threadRow = {rect.left, rect.top + cut - 1, rect.left + w, rect.top + cut};
    const RECT thread = {e.x, 0, e.x + w, e.y + cut - 1};
    // Blt is used because BltFast cannot stretch the single source row to the thread's height.
    const HRESULT result = BackBuffer->Blt(&thread, SpriteSheet, &threadRow, DDBLT_KEYSRC, nullptr);
    if (result != DD_OK) _traceerror(result, "_drawmaingame,e");
}

// A translucent turning quad; hidden moves the point it turns about from its centre (0) to its
// top-left corner (360).
void DrawTurningQuad(const EnemySlot& e) {
    const QuadRect& q = EnemyQuadRects[e.type];
    // Opacity is a percentage, so 50 becomes 127. It must stay within 0 .. 100, because only the
    // low 8 bits survive the shift into the colour.
    const int alpha = e.opacity * 255 / 100;
    const int w = q.width, h = q.height;
    // The pivot lies half of wTurn and hTurn in from the corner. For w = 32, hidden 0 puts it 16
    // pixels in, 180 puts it 8 in, and 360 puts it on the corner itself.
    const int wTurn = w - w * e.hidden / 360;
    const int hTurn = h - h * e.hidden / 360;
    int theta = e.rotation % 360;
    if (theta < 0) theta += 360;  // the table is indexed 0 .. 359
    const int64_t c = TrigCos[theta], s = TrigSin[theta];
    const uint32_t colour = (static_cast<uint32_t>(alpha) << 24) | 0xFFFFFF;
    D3DTLVERTEX v[4];
    for (int corner = 0; corner < 4; ++corner) {
        const int u = corner & 1, vv = corner >> 1;
        const int64_t dx = u * w - wTurn / 2;
        const int64_t dy = vv * h - hTurn / 2;
        const int64_t x = e.x + wTurn / 2 + (dx * c - dy * s) / 10000;
        const int64_t y = e.y + hTurn / 2 + (dx * s + dy * c) / 10000;
        v[corner] =
            QuadVertex(static_cast<float>(x), static_cast<float>(y), static_cast<float>(q.left + u * w),
                       static_cast<float>(q.top + vv * h), colour);
    }
    Device3D->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DVT_TLVERTEX, v, 4, D3DDP_WAIT);
}

void DrawSprite(const EnemySlot& e) {
    RECT rect = EnemyTypeRects[e.type];
    if (e.type == 12) {
        // Type 12's second animation frame lies just right of its first.
        const int shift = (rect.right - rect.left) * e.work5;
        rect.left += shift;
        rect.right += shift;
    }
    _blitclipped(BackBuffer, e.x, e.y, SpriteSheet, rect, DDBLTFAST_SRCCOLORKEY);
}

void DrawEnemies() {
    // The effects' pass without its fill mode.
    _openeffectpass(Device3D, FillModeState::Left);
    for (const EnemySlot& e : EnemySlots) {
        if (!e.active) continue;
        if (e.type < 0 || e.type >= EnemyTypeCount) continue;
        // hidden has two meanings: for kind 13 a non-zero value selects the four free corners,
        // while DrawTurningQuad reads it as the pivot shift. This test must therefore come before
        // the one on quad.
        if (e.kind == 13 && e.hidden != 0) {
            DrawCornerQuad(e);
        } else if (e.kind == 14) {
            DrawHangingFigure(e);
        } else if (e.quad) {
            DrawTurningQuad(e);
        } else {
            DrawSprite(e);
        }
    }
    // Scenes cannot nest, so this one has to end before the effects open theirs.
    Device3D->EndScene();
}

// The drawing holds the meter: in play it never keeps more than 88 past a frame. The length
// shown, 0 .. 88.
int CapMeterForDisplay() {
    // The cap is stored but the floor is not: 95 becomes 88 for the game too, while -3 stays -3
    // and only shows as 0.
    if (fireMeter > MeterMax) fireMeter = MeterMax;
    return fireMeter < 0 ? 0 : fireMeter;
}

}  // namespace

void _drawmaingame() {
    HRESULT result = BackBuffer->BltFast(8, 344, SpriteSheet, &MeterLabel, DDBLTFAST_SRCCOLORKEY);
    if (result != DD_OK) _traceerror(result, "_drawmaingame,a");

    const int meter = CapMeterForDisplay();
    // A zero-width rectangle is not valid for BltFast, so an empty meter skips the blit.
    if (meter != 0) {
        const RECT bar = {0, 208, meter, 216};
        result = BackBuffer->BltFast(128, 348, SpriteSheet, &bar, DDBLTFAST_NOCOLORKEY);
        if (result != DD_OK) _traceerror(result, "_drawmaingame,b");
    }

    if (!Game.exploding) {
        // Here recoil is a vertical offset in pixels; the ending uses the same field as an angle.
        _blitclipped(BackBuffer, Game.shipX, Game.shipY + Game.recoil, SpriteSheet, ShipFrame(Controls.moveX),
                     DDBLTFAST_SRCCOLORKEY);
    }
    // 250 ticks show as 25, three glyphs of 80 pixels spanning x 8 to 248. Below 10 ticks the
    // value is 0, which has no glyphs.
    if (Game.rapidFire) _drawnumber(136, 16, Game.rapidFireTicks / 10, 80);

    for (const ShotSlot& shot : shots) {
        if (shot.power < 1) continue;
        _blitclipped(BackBuffer, shot.x, shot.y, SpriteSheet, ShotPicture(shot.power), DDBLTFAST_SRCCOLORKEY);
    }

    DrawEnemies();
    Effects->Draw();
    Bullets->Draw(BackBuffer, SpriteSheet);
}
