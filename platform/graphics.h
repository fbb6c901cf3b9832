#pragma once
// The graphics device: every surface and 3D object the game draws with, made once at
// start-up by _initdevice and released at exit by _releasedevice.
#include <cstdint>

#include "platform/device3d.h"
#include "platform/surface.h"
#include "platform/texture.h"

constexpr int BackBufferWidth = 256;
constexpr int BackBufferHeight = 362;

extern DirectDraw* DirectDrawObject;
extern Surface* PrimarySurface;   // the window; a Blt into it presents the frame
extern Surface* BackBuffer;       // 256 x 362, the composition surface and 3D render target
extern Surface* SpriteSheet;      // 512 x 256
extern Surface* ScratchSurface;   // 256 x 32
extern Surface* BackdropSurface;  // 256 x 320
extern DirectDrawClipper* WindowClipper;
extern Direct3D* Direct3DObject;
extern Direct3DDevice* Device3D;
extern Direct3DViewport* Viewport3D;
extern D3DTexture EffectTexture;
extern D3DTEXTUREHANDLE EffectTextureHandle;
extern Direct3DMaterial* EffectMaterial;
extern D3DMATERIALHANDLE EffectMaterialHandle;

// Makes everything above in its fixed order; 1 when all was made, else 0 with everything
// made so far released. The window is only recorded.
int _initdevice(void* window = nullptr);
// Releases whatever exists, in its fixed order; safe at any point and more than once.
void _releasedevice();
