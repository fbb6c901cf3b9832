#pragma once
// The 3D device: a software rasteriser of transformed-and-lit triangle strips into its
// render-target surface, for the translucent textured effect quads. Point-sampled texture,
// source colour key, vertex alpha as opacity, back faces culled as the platform does.
#include <array>
#include <cstdint>

#include "platform/surface.h"

struct D3DTLVERTEX {
    float sx;
    float sy;
    float sz;
    float rhw;
    uint32_t color;  // alpha << 24 | red << 16 | green << 8 | blue
    uint32_t specular;
    float tu;
    float tv;
};

using D3DVALUE = float;
using D3DTEXTUREHANDLE = uint32_t;
using D3DMATERIALHANDLE = uint32_t;

constexpr HRESULT D3D_OK = 0;
// The 3D device's codes: facility 0x876, numbers from 700. Bad arguments give
// DDERR_INVALIDPARAMS.
constexpr HRESULT D3DERR_INVALID_DEVICE = DDErr(705);
constexpr HRESULT D3DERR_SCENE_IN_SCENE = DDErr(790);
constexpr HRESULT D3DERR_SCENE_NOT_IN_SCENE = DDErr(791);
constexpr HRESULT D3DERR_SCENE_BEGIN_FAILED = DDErr(792);
constexpr HRESULT D3DERR_SCENE_END_FAILED = DDErr(793);

// Primitive and vertex types, draw flags.
constexpr uint32_t D3DPT_POINTLIST = 1;
constexpr uint32_t D3DPT_LINELIST = 2;
constexpr uint32_t D3DPT_LINESTRIP = 3;
constexpr uint32_t D3DPT_TRIANGLELIST = 4;
constexpr uint32_t D3DPT_TRIANGLESTRIP = 5;
constexpr uint32_t D3DPT_TRIANGLEFAN = 6;
constexpr uint32_t D3DVT_VERTEX = 1;
constexpr uint32_t D3DVT_LVERTEX = 2;
constexpr uint32_t D3DVT_TLVERTEX = 3;
constexpr uint32_t D3DDP_WAIT = 1;

// Render states.
constexpr uint32_t D3DRENDERSTATE_TEXTUREHANDLE = 1;
constexpr uint32_t D3DRENDERSTATE_ANTIALIAS = 2;
constexpr uint32_t D3DRENDERSTATE_TEXTUREADDRESS = 3;
constexpr uint32_t D3DRENDERSTATE_TEXTUREPERSPECTIVE = 4;
constexpr uint32_t D3DRENDERSTATE_WRAPU = 5;
constexpr uint32_t D3DRENDERSTATE_WRAPV = 6;
constexpr uint32_t D3DRENDERSTATE_ZENABLE = 7;
constexpr uint32_t D3DRENDERSTATE_FILLMODE = 8;
constexpr uint32_t D3DRENDERSTATE_SHADEMODE = 9;
constexpr uint32_t D3DRENDERSTATE_LINEPATTERN = 10;
constexpr uint32_t D3DRENDERSTATE_MONOENABLE = 11;
constexpr uint32_t D3DRENDERSTATE_ROP2 = 12;
constexpr uint32_t D3DRENDERSTATE_PLANEMASK = 13;
constexpr uint32_t D3DRENDERSTATE_ZWRITEENABLE = 14;
constexpr uint32_t D3DRENDERSTATE_ALPHATESTENABLE = 15;
constexpr uint32_t D3DRENDERSTATE_LASTPIXEL = 16;
constexpr uint32_t D3DRENDERSTATE_TEXTUREMAG = 17;
constexpr uint32_t D3DRENDERSTATE_TEXTUREMIN = 18;
constexpr uint32_t D3DRENDERSTATE_SRCBLEND = 19;
constexpr uint32_t D3DRENDERSTATE_DESTBLEND = 20;
constexpr uint32_t D3DRENDERSTATE_TEXTUREMAPBLEND = 21;
constexpr uint32_t D3DRENDERSTATE_CULLMODE = 22;
constexpr uint32_t D3DRENDERSTATE_ZFUNC = 23;
constexpr uint32_t D3DRENDERSTATE_ALPHAREF = 24;
constexpr uint32_t D3DRENDERSTATE_ALPHAFUNC = 25;
constexpr uint32_t D3DRENDERSTATE_DITHERENABLE = 26;
constexpr uint32_t D3DRENDERSTATE_ALPHABLENDENABLE = 27;
constexpr uint32_t D3DRENDERSTATE_FOGENABLE = 28;
constexpr uint32_t D3DRENDERSTATE_SPECULARENABLE = 29;
constexpr uint32_t D3DRENDERSTATE_ZVISIBLE = 30;
constexpr uint32_t D3DRENDERSTATE_SUBPIXEL = 31;
constexpr uint32_t D3DRENDERSTATE_SUBPIXELX = 32;
constexpr uint32_t D3DRENDERSTATE_STIPPLEDALPHA = 33;
constexpr uint32_t D3DRENDERSTATE_FOGCOLOR = 34;
constexpr uint32_t D3DRENDERSTATE_FOGTABLEMODE = 35;
constexpr uint32_t D3DRENDERSTATE_STIPPLEENABLE = 39;
constexpr uint32_t D3DRENDERSTATE_EDGEANTIALIAS = 40;
constexpr uint32_t D3DRENDERSTATE_COLORKEYENABLE = 41;
constexpr uint32_t D3DRENDERSTATE_BORDERCOLOR = 43;
constexpr uint32_t D3DRENDERSTATE_TEXTUREADDRESSU = 44;
constexpr uint32_t D3DRENDERSTATE_TEXTUREADDRESSV = 45;
constexpr uint32_t D3DRENDERSTATE_MIPMAPLODBIAS = 46;
constexpr uint32_t D3DRENDERSTATE_ZBIAS = 47;
constexpr uint32_t D3DRENDERSTATE_RANGEFOGENABLE = 48;
constexpr uint32_t D3DRENDERSTATE_ANISOTROPY = 49;
constexpr uint32_t D3DRenderStateCount = 256;  // states are kept for numbers 0 .. 255

// Light states.
constexpr uint32_t D3DLIGHTSTATE_MATERIAL = 1;
constexpr uint32_t D3DLIGHTSTATE_AMBIENT = 2;
constexpr uint32_t D3DLIGHTSTATE_COLORMODEL = 3;
constexpr uint32_t D3DLIGHTSTATE_FOGMODE = 4;
constexpr uint32_t D3DLIGHTSTATE_FOGSTART = 5;
constexpr uint32_t D3DLIGHTSTATE_FOGEND = 6;
constexpr uint32_t D3DLIGHTSTATE_FOGDENSITY = 7;
constexpr uint32_t D3DLightStateCount = 8;

// Render state values.
constexpr uint32_t D3DFILL_POINT = 1;
constexpr uint32_t D3DFILL_WIREFRAME = 2;
constexpr uint32_t D3DFILL_SOLID = 3;
constexpr uint32_t D3DSHADE_FLAT = 1;
constexpr uint32_t D3DSHADE_GOURAUD = 2;
constexpr uint32_t D3DSHADE_PHONG = 3;
constexpr uint32_t D3DBLEND_ZERO = 1;
constexpr uint32_t D3DBLEND_ONE = 2;
constexpr uint32_t D3DBLEND_SRCCOLOR = 3;
constexpr uint32_t D3DBLEND_INVSRCCOLOR = 4;
constexpr uint32_t D3DBLEND_SRCALPHA = 5;
constexpr uint32_t D3DBLEND_INVSRCALPHA = 6;
constexpr uint32_t D3DTBLEND_DECAL = 1;
constexpr uint32_t D3DTBLEND_MODULATE = 2;
constexpr uint32_t D3DTBLEND_DECALALPHA = 3;
constexpr uint32_t D3DTBLEND_MODULATEALPHA = 4;
constexpr uint32_t D3DTBLEND_COPY = 7;
constexpr uint32_t D3DCULL_NONE = 1;
constexpr uint32_t D3DCULL_CW = 2;
constexpr uint32_t D3DCULL_CCW = 3;
constexpr uint32_t D3DCMP_LESSEQUAL = 4;

// The colour models of the device kinds.
constexpr uint32_t D3DCOLOR_MONO = 1;
constexpr uint32_t D3DCOLOR_RGB = 2;

// The device kinds tried in order at set-up.
enum class D3DDeviceKind : int32_t { Hal = 0, Rgb = 1, Ramp = 2 };

struct D3DVIEWPORT2 {
    uint32_t dwSize;
    uint32_t dwX;
    uint32_t dwY;
    uint32_t dwWidth;
    uint32_t dwHeight;
    D3DVALUE dvClipX;
    D3DVALUE dvClipY;
    D3DVALUE dvClipWidth;
    D3DVALUE dvClipHeight;
    D3DVALUE dvMinZ;
    D3DVALUE dvMaxZ;
};

struct D3DCOLORVALUE {
    D3DVALUE r;
    D3DVALUE g;
    D3DVALUE b;
    D3DVALUE a;
};

struct D3DMATERIAL {
    uint32_t dwSize;
    D3DCOLORVALUE diffuse;
    D3DCOLORVALUE ambient;
    D3DCOLORVALUE specular;
    D3DCOLORVALUE emissive;
    D3DVALUE power;
    D3DTEXTUREHANDLE hTexture;
    uint32_t dwRampSize;
};

// The device description GetCaps fills: a hardware device has a non-zero colour model.
struct D3DDEVICEDESC {
    uint32_t dwSize;
    uint32_t dcmColorModel;
};

class Direct3DDevice;

class Direct3DViewport {
  public:
    HRESULT SetViewport2(const D3DVIEWPORT2* data);
    HRESULT GetViewport2(D3DVIEWPORT2* data) const;
    ULONG AddRef();
    ULONG Release();

    bool HasData() const { return hasData; }
    void SetDeleteOnRelease(bool value) { deleteOnRelease = value; }

  private:
    D3DVIEWPORT2 viewport{};
    bool hasData = false;
    bool deleteOnRelease = false;
    ULONG references = 1;
};

class Direct3DMaterial {
  public:
    HRESULT SetMaterial(const D3DMATERIAL* data);
    HRESULT GetMaterial(D3DMATERIAL* data) const;
    HRESULT GetHandle(Direct3DDevice* device, D3DMATERIALHANDLE* handle);
    ULONG AddRef();
    ULONG Release();
    void SetDeleteOnRelease(bool value) { deleteOnRelease = value; }

  private:
    D3DMATERIAL material{};
    bool deleteOnRelease = false;
    ULONG references = 1;
};

class Direct3DDevice {
  public:
    // A device drawing into target. With a texture, that surface is registered as
    // texture handle 1 and made the current texture (a convenience for tests).
    explicit Direct3DDevice(Surface* target, Surface* texture = nullptr,
                            D3DDeviceKind kind = D3DDeviceKind::Rgb);
    ~Direct3DDevice();
    Direct3DDevice(const Direct3DDevice&) = delete;
    Direct3DDevice& operator=(const Direct3DDevice&) = delete;

    HRESULT BeginScene();
    HRESULT EndScene();
    HRESULT SetRenderState(uint32_t state, uint32_t value);
    HRESULT GetRenderState(uint32_t state, uint32_t* value) const;
    HRESULT SetLightState(uint32_t state, uint32_t value);
    HRESULT GetLightState(uint32_t state, uint32_t* value) const;
    // Draws a strip of count vertices (three or more) of transformed-and-lit vertices.
    HRESULT DrawPrimitive(uint32_t primitive, uint32_t vertexType, D3DTLVERTEX* vertices, uint32_t count,
                          uint32_t flags);

    HRESULT AddViewport(Direct3DViewport* viewport);
    HRESULT SetCurrentViewport(Direct3DViewport* viewport);
    HRESULT GetRenderTarget(Surface** target);
    HRESULT GetCaps(D3DDEVICEDESC* hardware, D3DDEVICEDESC* software) const;

    // The texture formats this device offers, in its order; the callback returns 0 to stop.
    using TextureFormatCallback = HRESULT (*)(DDPIXELFORMAT* format, void* context);
    HRESULT EnumTextureFormats(TextureFormatCallback callback, void* context);

    // Texture handles: the surface is held (one reference) until the device goes.
    // Returns the new handle, 0 when the table is full or the surface is null.
    D3DTEXTUREHANDLE RegisterTexture(Surface* texture);
    Surface* TextureOf(D3DTEXTUREHANDLE handle) const;
    D3DMATERIALHANDLE RegisterMaterial(Direct3DMaterial* material);

    ULONG AddRef();
    ULONG Release();
    void SetDeleteOnRelease(bool value) { deleteOnRelease = value; }

    Surface* Target() const { return target; }
    D3DDeviceKind Kind() const { return kind; }
    bool InScene() const { return inScene; }
    Direct3DViewport* CurrentViewport() const { return currentViewport; }

    static constexpr int MaxTextures = 32;
    static constexpr int MaxMaterials = 8;

  private:
    void DrawTriangle(const D3DTLVERTEX& a, const D3DTLVERTEX& b, const D3DTLVERTEX& c,
                      const D3DTLVERTEX& flatSource);
    std::array<Direct3DViewport*, 4> viewports{};

    Surface* target;
    D3DDeviceKind kind;
    std::array<uint32_t, D3DRenderStateCount> renderStates{};
    std::array<uint32_t, D3DLightStateCount> lightStates{};
    std::array<Surface*, MaxTextures> textures{};
    std::array<Direct3DMaterial*, MaxMaterials> materials{};
    Direct3DViewport* currentViewport = nullptr;
    bool inScene = false;
    bool deleteOnRelease = false;
    ULONG references = 1;
};

// The texture formats the software device offers: 8-bit palette-indexed, 16-bit 5-5-5,
// 16-bit 5-6-5, 16-bit 1-5-5-5 with alpha, 32-bit 8-8-8-8 with alpha. Tests may replace the
// list (null and 0 restores it).
void _settextureformats(const DDPIXELFORMAT* formats, int count);

// For tests and benchmarks: true draws every triangle by the device's plain route, pixel by
// pixel, which its quicker routes must match exactly; false (the default) lets them be used.
void _setplaintriangles(bool plain);

// The platform objects behind the surfaces and the device, as small records of our own.

class DirectDrawClipper {
  public:
    HRESULT SetHWnd(uint32_t flags, void* window);
    ULONG AddRef();
    ULONG Release();

  private:
    void* window = nullptr;
    ULONG references = 1;
};

class Direct3D;

constexpr uint32_t DDSCL_NORMAL = 0x00000008;

class DirectDraw {
  public:
    HRESULT SetCooperativeLevel(void* window, uint32_t flags);
    // Off-screen surfaces need DDSD_WIDTH and DDSD_HEIGHT; texture surfaces take their
    // pixel format from the description (a zero format fails). Pixels are 5-5-5 whatever
    // the format asked for.
    HRESULT CreateSurface(DDSURFACEDESC* desc, Surface** surface, void* outer);
    HRESULT CreatePalette(uint32_t caps, const PALETTEENTRY* entries, DirectDrawPalette** palette,
                          void* outer);
    HRESULT CreateClipper(uint32_t flags, DirectDrawClipper** clipper, void* outer);
    // The 3D interface behind this object (one more reference each time).
    HRESULT QueryDirect3D(Direct3D** direct3d);
    ULONG AddRef();
    ULONG Release();
    ~DirectDraw();

  private:
    friend HRESULT DirectDrawCreate(void* driver, DirectDraw** object, void* outer);
    DirectDraw() = default;
    Direct3D* direct3d = nullptr;
    uint32_t cooperativeLevel = 0;
    ULONG references = 1;
};

HRESULT DirectDrawCreate(void* driver, DirectDraw** object, void* outer);

class Direct3D {
  public:
    explicit Direct3D(DirectDraw* owner) : owner(owner) {}
    HRESULT CreateDevice(D3DDeviceKind kind, Surface* target, Direct3DDevice** device);
    HRESULT CreateViewport(Direct3DViewport** viewport, void* outer);
    HRESULT CreateMaterial(Direct3DMaterial** material, void* outer);
    DirectDraw* Owner() const { return owner; }
    ULONG AddRef();
    ULONG Release();

  private:
    DirectDraw* owner;
    ULONG references = 1;
};

// For tests: a hook asked before each platform call that can fail; returning anything but
// DD_OK makes the call fail with that code and do nothing.
enum class PlatformCall : int32_t {
    DirectDrawCreate,
    SetCooperativeLevel,
    CreateSurface,
    CreateDevice,
    CreateViewport,
    SetViewport2,
    SetCurrentViewport,
    CreateMaterial,
    CreateClipper,
    CreatePalette,
};
struct PlatformCallInfo {
    PlatformCall call;
    uint32_t caps;  // CreateSurface: the capabilities asked for
    uint32_t width;
    uint32_t height;
    D3DDeviceKind deviceKind;  // CreateDevice
};
using PlatformFailureHook = HRESULT (*)(const PlatformCallInfo& info);
void SetPlatformFailureHook(PlatformFailureHook hook);
// There is no 3D hardware here, so the hardware device kind fails to be made unless a test
// says otherwise; it then needs a render target with DDSCAPS_3DDEVICE outside system memory.
void SetHardware3DAvailable(bool available);
HRESULT _platformcheck(const PlatformCallInfo& info);
