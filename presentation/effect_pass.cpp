/*
 * Opens a scene and sets the effects' texture and blending; the caller passes a non-null device,
 * draws, then calls EndScene.
 */
#include "presentation/effect_pass.h"

#include "platform/device3d.h"
#include "platform/graphics.h"

void _openeffectpass(Direct3DDevice* device, FillModeState fillMode) {
    device->BeginScene();
    device->SetLightState(D3DLIGHTSTATE_MATERIAL, EffectMaterialHandle);
    device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, EffectTextureHandle);
    // Otherwise the device keeps its current fill mode.
    if (fillMode == FillModeState::Set) device->SetRenderState(D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    // With the line above, alpha 128 mixes new and old pixels about equally.
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, 1);
    device->SetRenderState(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_DECALALPHA);
}
