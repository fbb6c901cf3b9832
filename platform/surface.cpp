#include "platform/surface.h"

Surface::Surface(int w, int h) {
    if (w > 0 && h > 0) {
        width = w;
        height = h;
        pitch = w;
        pixels = new uint16_t[static_cast<std::size_t>(w) * h]();
    }
}
Surface::~Surface() { delete[] pixels; }
HRESULT Surface::BltFast(int32_t, int32_t, Surface*, const RECT*, uint32_t) { return DD_OK; }
HRESULT Surface::Blt(const RECT*, Surface*, const RECT*, uint32_t, DDBLTFX*) { return DD_OK; }
HRESULT Surface::Lock(const RECT*, DDSURFACEDESC*, uint32_t, void*) { return DDERR_SURFACEBUSY; }
HRESULT Surface::Unlock(void*) { return DD_OK; }
HRESULT Surface::SetColorKey(uint32_t, DDCOLORKEY*) { return DD_OK; }
HRESULT Surface::GetColorKey(uint32_t, DDCOLORKEY*) { return DD_OK; }
HRESULT Surface::GetDC(HDC*) { return DDERR_CANTCREATEDC; }
HRESULT Surface::ReleaseDC(HDC) { return DD_OK; }
HRESULT Surface::GetSurfaceDesc(DDSURFACEDESC*) { return DD_OK; }
HRESULT Surface::SetPalette(DirectDrawPalette*) { return DD_OK; }
HRESULT Surface::IsLost() { return DD_OK; }
HRESULT Surface::Restore() { return DD_OK; }
HRESULT Surface::GetDDInterface(DirectDraw**) { return DDERR_NOTFOUND; }
ULONG Surface::AddRef() { return ++references; }
ULONG Surface::Release() { return --references; }
HRESULT Surface::CheckUsable() const { return DD_OK; }
HRESULT Surface::ColorFill(const RECT&, uint16_t) { return DD_OK; }
HRESULT Surface::ScaledCopy(const RECT&, Surface*, const RECT&, uint32_t) { return DD_OK; }
HRESULT Surface::Present(Surface*, const RECT&) { return DD_OK; }

DirectDrawPalette::DirectDrawPalette(uint32_t c, const PALETTEENTRY*) : caps(c), entries{} {}
HRESULT DirectDrawPalette::GetEntries(uint32_t, uint32_t, uint32_t, PALETTEENTRY*) const { return DD_OK; }
ULONG DirectDrawPalette::AddRef() { return ++references; }
ULONG DirectDrawPalette::Release() { return --references; }
