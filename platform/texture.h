#pragma once
// Textures for the 3D device, made from bitmap resources.
#include <cstdint>

#include "platform/bitmap.h"
#include "platform/device3d.h"
#include "platform/surface.h"

// A device texture. On the software device source and surface are one surface held by two
// references; on a hardware device source is a system-memory copy loaded into surface.
class D3DTexture {
  public:
    Surface* source = nullptr;
    Surface* surface = nullptr;
    DirectDrawPalette* palette = nullptr;
    D3DTEXTUREHANDLE handle = 0;

    // Makes the texture from bitmap resource "bitmap<id>.bmp". 1 on success, 0 on failure.
    int Load(Direct3DDevice* device, int resourceId);
    // The same from a resource file name; a name that is no resource is tried as a bitmap
    // file of that name.
    int Load(Direct3DDevice* device, const char* name);
    // Copies a bitmap into source, then Restore. 1 on success.
    int Copy(const BmpImage& bitmap);
    // Brings the device texture up to date from source. 1 on success.
    int Restore();
    // Releases source, surface and palette in that order, each only if present; clears all.
    void Release();
    Surface* GetSurface() const { return surface; }
    D3DTEXTUREHANDLE GetHandle() const { return handle; }

  private:
    int LoadImage(Direct3DDevice* device, const BmpImage& bitmap);
};

// The device's format nearest the wanted depth (see FindTexture); all zero when none fits.
DDPIXELFORMAT ChooseTexture(Direct3DDevice* device, uint32_t wantedDepth);

struct TextureChoice {
    uint32_t wantedDepth;
    DDPIXELFORMAT chosen;
};
// The enumeration callback of ChooseTexture; context is a TextureChoice. Always continues.
HRESULT FindTexture(DDPIXELFORMAT* format, void* context);

// The DirectDraw object behind the device's render target (no reference kept), or null.
DirectDraw* _getdirectdraw(Direct3DDevice* device);

// A palette from the bitmap's colour table (16 or fewer entries: DDPCAPS_4BIT, else
// DDPCAPS_8BIT), or null when the bitmap has none.
DirectDrawPalette* _makepalette(DirectDraw* directDraw, const BmpImage& bitmap);
