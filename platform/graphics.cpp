/*
 * Builds the set of DirectDraw and 3D objects and tears it down again, keeping each one in a
 * global. _initdevice works in a strict order: the DirectDraw object makes the surfaces, the back
 * buffer becomes the 3D render target, and the window clipper comes last. A step that is checked
 * and fails goes through Fail, which releases what exists so far and gives 0. The global pointers
 * start null and go back to null, so a partly built set is released by the same code as a full
 * one.
 */
#include "platform/graphics.h"

#include "platform/trace.h"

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

namespace {

constexpr int EffectBitmap = 135;

// A width of 0 leaves the size flags out, as the primary surface needs; an off-screen surface must
// pass both sizes.
HRESULT MakeSurface(Surface*& out, uint32_t caps, int width, int height) {
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(DDSURFACEDESC);
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = caps;
    if (width > 0) {
        desc.dwFlags |= DDSD_HEIGHT | DDSD_WIDTH;
        desc.dwWidth = static_cast<uint32_t>(width);
        desc.dwHeight = static_cast<uint32_t>(height);
    }
    return DirectDrawObject->CreateSurface(&desc, &out, nullptr);
}

// An off-screen surface asked for with caps, then once more in system memory; the two trace
// numbers mark the two failures. Reports the capabilities it was finally made with.
bool MakeWithRetry(Surface*& out, uint32_t caps, int width, int height, int firstTrace, int secondTrace,
                   uint32_t* madeWith = nullptr) {
    HRESULT r = MakeSurface(out, caps, width, height);
    if (r != DD_OK) {
        _tracecode(r, firstTrace);
        // The second try replaces the capabilities instead of adding to them, so the back buffer
        // loses DDSCAPS_3DDEVICE here. The hardware device kind needs that flag outside system
        // memory, so MakeDirect3D then has to settle for a software kind.
        caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        r = MakeSurface(out, caps, width, height);
        if (r != DD_OK) {
            _tracecode(r, secondTrace);
            return false;
        }
    }
    if (madeWith != nullptr) *madeWith = caps;
    return true;
}

// Both ends of the key range are 0, so exactly the pixel value 0 is keyed. Call it once the
// surface has been made.
void SetKey(Surface* surface, uint32_t kind) {
    DDCOLORKEY key{0, 0};
    surface->SetColorKey(kind, &key);
}

// The 3D part: device, viewport, states, the effect texture and the material.
bool MakeDirect3D() {
    if (Direct3DObject == nullptr) return false;
    constexpr D3DDeviceKind kinds[] = {D3DDeviceKind::Hal, D3DDeviceKind::Rgb, D3DDeviceKind::Ramp};
    for (D3DDeviceKind kind : kinds) {
        // The first kind that works ends the search. A failed try clears the pointer, so the test
        // after the loop can tell that none worked.
        if (Direct3DObject->CreateDevice(kind, BackBuffer, &Device3D) == D3D_OK) break;
        Device3D = nullptr;
    }
    if (Device3D == nullptr) return false;

    if (Direct3DObject->CreateViewport(&Viewport3D, nullptr) != D3D_OK) return false;
    Device3D->AddViewport(Viewport3D);
    D3DVIEWPORT2 viewport{};
    viewport.dwSize = sizeof(D3DVIEWPORT2);
    viewport.dwX = 0;
    viewport.dwY = 0;
    viewport.dwWidth = BackBufferWidth;
    viewport.dwHeight = BackBufferHeight;
    // The clip volume runs from -1 to 1 across and from 1.4140625 down to -1.4140625. A pixel then
    // spans the same distance both ways: 2 / 256 and 2.828125 / 362 are both 0.0078125.
    viewport.dvClipX = -1.0f;
    viewport.dvClipY = 1.4140625f;  // half the clip height
    viewport.dvClipWidth = 2.0f;
    viewport.dvClipHeight = 2.828125f;  // 2 x 362 / 256
    viewport.dvMinZ = 0.0f;
    viewport.dvMaxZ = 1.0f;
    HRESULT r = Viewport3D->SetViewport2(&viewport);
    _tracecode(r, 0);  // traced whether it worked or not
    if (r != D3D_OK) return false;
    r = Device3D->SetCurrentViewport(Viewport3D);
    _tracecode(r, 0);
    if (r != D3D_OK) return false;

    Device3D->SetRenderState(D3DRENDERSTATE_ZENABLE, 0);
    Device3D->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 0);
    Device3D->SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT);
    // Loading takes the finished device, and the handle is read only afterwards, because the
    // material below names the texture by it.
    if (EffectTexture.Load(Device3D, EffectBitmap) == 0) return false;
    EffectTextureHandle = EffectTexture.GetHandle();
    SetKey(EffectTexture.GetSurface(), DDCKEY_DESTBLT);
    SetKey(EffectTexture.GetSurface(), DDCKEY_SRCBLT);

    if (Direct3DObject->CreateMaterial(&EffectMaterial, nullptr) != D3D_OK) return false;
    D3DMATERIAL material{};
    material.dwSize = sizeof(D3DMATERIAL);
    material.diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 0.0f};
    material.ambient = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 0.0f};
    material.specular = D3DCOLORVALUE{0.0f, 0.0f, 0.0f, 0.0f};
    material.emissive = D3DCOLORVALUE{0.0f, 0.0f, 0.0f, 0.0f};
    material.power = 1.0f;
    material.hTexture = EffectTextureHandle;
    material.dwRampSize = 16;
    EffectMaterial->SetMaterial(&material);
    EffectMaterial->GetHandle(Device3D, &EffectMaterialHandle);
    return true;
}

// Gives 0 so that _initdevice can release and report failure in one return statement.
int Fail() {
    _releasedevice();
    return 0;
}

// Takes the pointer by reference so the global itself is cleared; a second call then finds null
// and does nothing.
template <typename T>
void ReleaseOne(T*& object) {
    if (object != nullptr) object->Release();
    object = nullptr;
}

}  // namespace

int _initdevice(void* window) {
    HRESULT r = DirectDrawCreate(nullptr, &DirectDrawObject, nullptr);
    if (r != DD_OK) {
        // Cleared by hand so that the release inside Fail has no DirectDraw object to act on.
        DirectDrawObject = nullptr;
        _tracecode(r, 2);
        return Fail();
    }
    r = DirectDrawObject->SetCooperativeLevel(window, DDSCL_NORMAL);
    if (r != DD_OK) {
        _tracecode(r, 3);
        return Fail();
    }
    r = MakeSurface(PrimarySurface, DDSCAPS_PRIMARYSURFACE, 0, 0);
    if (r != DD_OK) {
        _tracecode(r, 12);
        return Fail();
    }
    // Must come before MakeDirect3D, which hands the back buffer to CreateDevice as its target.
    if (!MakeWithRetry(BackBuffer, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, BackBufferWidth,
                       BackBufferHeight, 122, 422)) {
        return Fail();
    }
    DirectDrawObject->QueryDirect3D(&Direct3DObject);  // a failure shows in the next step
    if (!MakeDirect3D()) return Fail();
    if (!MakeWithRetry(SpriteSheet, DDSCAPS_OFFSCREENPLAIN, 512, 256, 100, 101)) return Fail();
    // If the strip falls back to system memory, this becomes DDSCAPS_OFFSCREENPLAIN |
    // DDSCAPS_SYSTEMMEMORY, and the backdrop starts there without first trying the request that
    // has just failed.
    uint32_t scratchCaps = DDSCAPS_OFFSCREENPLAIN;
    if (!MakeWithRetry(ScratchSurface, DDSCAPS_OFFSCREENPLAIN, 256, 32, 110, 111, &scratchCaps))
        return Fail();
    // The backdrop asks first for what the scratch strip was finally made with.
    if (!MakeWithRetry(BackdropSurface, scratchCaps, 256, 320, 110, 111)) return Fail();

    SetKey(PrimarySurface, DDCKEY_DESTBLT);
    SetKey(PrimarySurface, DDCKEY_SRCBLT);
    SetKey(BackBuffer, DDCKEY_DESTBLT);
    SetKey(BackBuffer, DDCKEY_SRCBLT);
    SetKey(SpriteSheet, DDCKEY_SRCBLT);
    SetKey(BackdropSurface, DDCKEY_SRCBLT);
    SetKey(ScratchSurface, DDCKEY_SRCBLT);
    SetKey(ScratchSurface, DDCKEY_DESTBLT);

    r = DirectDrawObject->CreateClipper(0, &WindowClipper, nullptr);
    if (r != DD_OK) {
        _tracecode(r, 555);
        return Fail();
    }
    WindowClipper->SetHWnd(0, window);
    PrimarySurface->SetClipper(WindowClipper);
    return 1;
}

// The objects that made the others, Direct3DObject and then DirectDrawObject, go last.
void _releasedevice() {
    ReleaseOne(WindowClipper);
    ReleaseOne(ScratchSurface);
    ReleaseOne(BackdropSurface);
    ReleaseOne(SpriteSheet);
    ReleaseOne(BackBuffer);
    ReleaseOne(PrimarySurface);
    ReleaseOne(Device3D);
    ReleaseOne(Viewport3D);
    ReleaseOne(EffectMaterial);
    EffectTexture.Release();
    // Handles are plain numbers with nothing to release; 0 is the value RegisterTexture gives for
    // no texture.
    EffectTextureHandle = 0;
    EffectMaterialHandle = 0;
    ReleaseOne(Direct3DObject);
    ReleaseOne(DirectDrawObject);
}
