#include "platform/texture.h"

int D3DTexture::Load(Direct3DDevice*, int) { return 0; }
int D3DTexture::Load(Direct3DDevice*, const char*) { return 0; }
int D3DTexture::Copy(const BmpImage&) { return 0; }
int D3DTexture::Restore() { return 0; }
void D3DTexture::Release() {}
int D3DTexture::LoadImage(Direct3DDevice*, const BmpImage&) { return 0; }
DDPIXELFORMAT ChooseTexture(Direct3DDevice*, uint32_t) { return DDPIXELFORMAT{}; }
HRESULT FindTexture(DDPIXELFORMAT*, void*) { return 1; }
DirectDraw* _getdirectdraw(Direct3DDevice*) { return nullptr; }
DirectDrawPalette* _makepalette(DirectDraw*, const BmpImage&) { return nullptr; }
