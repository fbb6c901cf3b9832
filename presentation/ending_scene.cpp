/*
 * Draws the ship into BackBuffer in one of three ways, picked from Game alone. A phase above 6
 * wins and gives a sprite over a white beam, then a non-zero boltBurst gives the lightning flash,
 * and otherwise a flat figure turns in depth. The first two are plain surface blits, while the
 * figure needs Device3D and an opened pass that it must close again. All three centre the ship on
 * shipX, shipY.
 */
#include "presentation/ending_scene.h"

#include "game/state.h"
#include "platform/device3d.h"
#include "platform/graphics.h"
#include "platform/trig_table.h"
#include "presentation/blit.h"
#include "presentation/effect_pass.h"

namespace {

constexpr RECT UprightShip = {16, 0, 32, 24};
constexpr int StruckShipLeft = 192;

struct FigureCorner {
    float x, y;
    float tu, tv;
};

// Both quads put the same texel on the same corner; only their order, and so their facing,
// differs, so the device's back-face culling keeps whichever faces the viewer.
constexpr FigureCorner FrontQuad[4] = {
    {-0.5f, -0.5f, 0, 0}, {0.5f, -0.5f, 1, 0}, {-0.5f, 0.5f, 0, 1}, {0.5f, 0.5f, 1, 1}};
constexpr FigureCorner BackQuad[4] = {
    {0.5f, -0.5f, 1, 0}, {-0.5f, -0.5f, 0, 0}, {0.5f, 0.5f, 1, 1}, {-0.5f, 0.5f, 0, 1}};

void DrawFlyingAway() {
    _blitclipped(BackBuffer, Game.shipX - 8, Game.shipY - 12, SpriteSheet, UprightShip, DDBLTFAST_NOCOLORKEY);
    // The beam narrows as the ship climbs: 18 pixels with shipY at FieldHeight, 10 halfway up, 2
    // at the top edge. Far enough above the field width turns negative and no beam is drawn.
    int width = Game.shipY * 16 / FieldHeight + 2;
    if (width > 18) width = 18;
    if (width < 0) return;
    const float w = static_cast<float>(width);
    const RECT beam = {static_cast<int32_t>(Game.shipX - w / 2), Game.shipY + 24,
                       static_cast<int32_t>(Game.shipX + w / 2), FieldHeight};
    DDBLTFX fx{};
    fx.dwSize = sizeof(fx);
    fx.dwFillColor = 0xFFFFFF;
    BackBuffer->Blt(&beam, nullptr, nullptr, DDBLT_COLORFILL, &fx);
}

void DrawStruck() {
    // Counts 1 and 2 give frame 0, 3 to 5 frame 1, 6 to 8 frame 0 again, so the white screen comes
    // and goes every three counts.
    const int frame = (Game.boltBurst / 3) % 2;
    if (frame == 0) {
        DDBLTFX fx{};
        fx.dwSize = sizeof(fx);
        fx.dwFillColor = 0xFFFFFF;
        BackBuffer->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx);
    }
    const int left = StruckShipLeft + 24 * frame;
    const RECT skeleton = {left, 80, left + 24, 104};
    _blitclipped(BackBuffer, Game.shipX - 8, Game.shipY - 12, SpriteSheet, skeleton, DDBLTFAST_NOCOLORKEY);
}

// Turns the quad about its upright axis and projects it from a distance of 480. x0 is 8 at most,
// so the divisor z + 480 stays within 472 .. 488. angle indexes the tables and must be 0 .. 359.
void DrawQuad(const FigureCorner (&quad)[4], int angle) {
    D3DTLVERTEX v[4];
    for (int i = 0; i < 4; ++i) {
        const float x0 = 16 * quad[i].x;
        const float y0 = 24 * quad[i].y;
        const float x = TrigCos[angle] * x0 / 10000;
        const float z = -x0 * TrigSin[angle] / 10000;
        v[i] = D3DTLVERTEX{};
        v[i].sx = x * 480 / (z + 480) + Game.shipX;
        v[i].sy = y0 * 480 / (z + 480) + Game.shipY;
        v[i].sz = 1.0f;
        v[i].rhw = 0.1f;
        v[i].color = 0xFFFFFFFF;
        v[i].specular = 0;
        v[i].tu = (128 + 15 * quad[i].tu) / 256;
        v[i].tv = (104 + 23 * quad[i].tv) / 256;
    }
    Device3D->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DVT_TLVERTEX, v, 4, D3DDP_WAIT);
}

void DrawTurningFigure() {
    int angle = Game.recoil % 360;
    if (angle < 0) angle += 360;
    // The figure's pass opens exactly like the effects' pass.
    _openeffectpass(Device3D, FillModeState::Set);
    DrawQuad(FrontQuad, angle);
    DrawQuad(BackQuad, angle);
    Device3D->EndScene();
}

}  // namespace

void _drawending() {
    if (Game.phase > 6) {
        DrawFlyingAway();
    } else if (Game.boltBurst != 0) {
        DrawStruck();
    } else {
        DrawTurningFigure();
    }
}
