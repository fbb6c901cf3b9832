#include "platform/device3d.h"

HRESULT Direct3DViewport::SetViewport2(const D3DVIEWPORT2*) { return D3D_OK; }
HRESULT Direct3DViewport::GetViewport2(D3DVIEWPORT2*) const { return D3D_OK; }
ULONG Direct3DViewport::AddRef() { return ++references; }
ULONG Direct3DViewport::Release() { return --references; }
HRESULT Direct3DMaterial::SetMaterial(const D3DMATERIAL*) { return D3D_OK; }
HRESULT Direct3DMaterial::GetMaterial(D3DMATERIAL*) const { return D3D_OK; }
HRESULT Direct3DMaterial::GetHandle(Direct3DDevice*, D3DMATERIALHANDLE* h) { if (h) *h = 0; return D3D_OK; }
ULONG Direct3DMaterial::AddRef() { return ++references; }
ULONG Direct3DMaterial::Release() { return --references; }

Direct3DDevice::Direct3DDevice(Surface* t, Surface*, D3DDeviceKind k) : target(t), kind(k) {}
Direct3DDevice::~Direct3DDevice() = default;
HRESULT Direct3DDevice::BeginScene() { return D3D_OK; }
HRESULT Direct3DDevice::EndScene() { return D3D_OK; }
HRESULT Direct3DDevice::SetRenderState(uint32_t, uint32_t) { return D3D_OK; }
HRESULT Direct3DDevice::GetRenderState(uint32_t, uint32_t*) const { return D3D_OK; }
HRESULT Direct3DDevice::SetLightState(uint32_t, uint32_t) { return D3D_OK; }
HRESULT Direct3DDevice::GetLightState(uint32_t, uint32_t*) const { return D3D_OK; }
HRESULT Direct3DDevice::DrawPrimitive(uint32_t, uint32_t, D3DTLVERTEX*, uint32_t, uint32_t) { return D3D_OK; }
HRESULT Direct3DDevice::AddViewport(Direct3DViewport*) { return D3D_OK; }
HRESULT Direct3DDevice::SetCurrentViewport(Direct3DViewport*) { return D3D_OK; }
HRESULT Direct3DDevice::GetRenderTarget(Surface** t) { *t = target; return D3D_OK; }
HRESULT Direct3DDevice::GetCaps(D3DDEVICEDESC*, D3DDEVICEDESC*) const { return D3D_OK; }
HRESULT Direct3DDevice::EnumTextureFormats(TextureFormatCallback, void*) { return D3D_OK; }
D3DTEXTUREHANDLE Direct3DDevice::RegisterTexture(Surface*) { return 0; }
Surface* Direct3DDevice::TextureOf(D3DTEXTUREHANDLE) const { return nullptr; }
D3DMATERIALHANDLE Direct3DDevice::RegisterMaterial(Direct3DMaterial*) { return 0; }
ULONG Direct3DDevice::AddRef() { return ++references; }
ULONG Direct3DDevice::Release() { return --references; }
void Direct3DDevice::DrawTriangle(const D3DTLVERTEX&, const D3DTLVERTEX&, const D3DTLVERTEX&, const D3DTLVERTEX&) {}
void _settextureformats(const DDPIXELFORMAT*, int) {}

HRESULT DirectDrawClipper::SetHWnd(uint32_t, void* w) { window = w; return DD_OK; }
ULONG DirectDrawClipper::AddRef() { return ++references; }
ULONG DirectDrawClipper::Release() { return --references; }
DirectDraw::~DirectDraw() = default;
HRESULT DirectDraw::SetCooperativeLevel(void*, uint32_t f) { cooperativeLevel = f; return DD_OK; }
HRESULT DirectDraw::CreateSurface(DDSURFACEDESC*, Surface**, void*) { return DDERR_UNSUPPORTED; }
HRESULT DirectDraw::CreatePalette(uint32_t, const PALETTEENTRY*, DirectDrawPalette**, void*) { return DDERR_UNSUPPORTED; }
HRESULT DirectDraw::CreateClipper(uint32_t, DirectDrawClipper**, void*) { return DDERR_UNSUPPORTED; }
HRESULT DirectDraw::QueryDirect3D(Direct3D**) { return DDERR_UNSUPPORTED; }
ULONG DirectDraw::AddRef() { return ++references; }
ULONG DirectDraw::Release() { return --references; }
HRESULT DirectDrawCreate(void*, DirectDraw**, void*) { return DDERR_UNSUPPORTED; }
HRESULT Direct3D::CreateDevice(D3DDeviceKind, Surface*, Direct3DDevice**) { return DDERR_UNSUPPORTED; }
HRESULT Direct3D::CreateViewport(Direct3DViewport**, void*) { return DDERR_UNSUPPORTED; }
HRESULT Direct3D::CreateMaterial(Direct3DMaterial**, void*) { return DDERR_UNSUPPORTED; }
ULONG Direct3D::AddRef() { return ++references; }
ULONG Direct3D::Release() { return --references; }
void SetPlatformFailureHook(PlatformFailureHook) {}
HRESULT _platformcheck(const PlatformCallInfo&) { return DD_OK; }
