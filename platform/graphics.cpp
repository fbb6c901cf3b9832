#include "platform/graphics.h"

DirectDraw* DirectDrawObject = nullptr;
Surface* PrimarySurface = nullptr;
Surface* BackBuffer = nullptr;
Surface* SpriteSheet = nullptr;
Surface* ScratchSurface = nullptr;
Surface* BackdropSurface = nullptr;
DirectDrawClipper* WindowClipper = nullptr;
Direct3D* Direct3DObject = nullptr;
Direct3DDevice* Device3D = nullptr;
Direct3DViewport* Viewport3D = nullptr;
D3DTexture EffectTexture;
D3DTEXTUREHANDLE EffectTextureHandle = 0;
Direct3DMaterial* EffectMaterial = nullptr;
D3DMATERIALHANDLE EffectMaterialHandle = 0;

int _initdevice(void*) { return 0; }
void _releasedevice() {}
