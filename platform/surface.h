#pragma once
// Drawing surfaces: our stand-in for the platform's 2D surfaces. Every surface holds 16-bit
// 5-5-5 pixels (top bit ignored, then five bits each of red, green and blue). Operations
// return the platform's result codes with their real numeric values, 0 on success.
#include <cstddef>
#include <cstdint>

using HRESULT = int32_t;
using ULONG = uint32_t;

struct RECT {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

constexpr HRESULT HResult(uint32_t code) {
    return static_cast<HRESULT>(code);
}

// Generic COM codes, reused by the drawing interfaces.
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = HResult(0x80004005);
constexpr HRESULT E_INVALIDARG = HResult(0x80070057);
constexpr HRESULT E_OUTOFMEMORY = HResult(0x8007000E);
constexpr HRESULT E_NOTIMPL = HResult(0x80004001);
constexpr HRESULT E_NOINTERFACE = HResult(0x80004002);
constexpr HRESULT CO_E_NOTINITIALIZED = HResult(0x800401F0);

// The surface codes: facility 0x876, the low word the code's number.
constexpr HRESULT DDErr(uint32_t number) {
    return HResult(0x88760000u | number);
}

constexpr HRESULT DD_OK = 0;
constexpr HRESULT DDERR_ALREADYINITIALIZED = DDErr(5);
constexpr HRESULT DDERR_CANNOTATTACHSURFACE = DDErr(10);
constexpr HRESULT DDERR_CANNOTDETACHSURFACE = DDErr(20);
constexpr HRESULT DDERR_CURRENTLYNOTAVAIL = DDErr(40);
constexpr HRESULT DDERR_EXCEPTION = DDErr(55);
constexpr HRESULT DDERR_GENERIC = E_FAIL;
constexpr HRESULT DDERR_HEIGHTALIGN = DDErr(90);
constexpr HRESULT DDERR_INCOMPATIBLEPRIMARY = DDErr(95);
constexpr HRESULT DDERR_INVALIDCAPS = DDErr(100);
constexpr HRESULT DDERR_INVALIDCLIPLIST = DDErr(110);
constexpr HRESULT DDERR_INVALIDMODE = DDErr(120);
constexpr HRESULT DDERR_INVALIDOBJECT = DDErr(130);
constexpr HRESULT DDERR_INVALIDPARAMS = E_INVALIDARG;
constexpr HRESULT DDERR_INVALIDPIXELFORMAT = DDErr(145);
constexpr HRESULT DDERR_INVALIDRECT = DDErr(150);
constexpr HRESULT DDERR_LOCKEDSURFACES = DDErr(160);
constexpr HRESULT DDERR_NO3D = DDErr(170);
constexpr HRESULT DDERR_NOALPHAHW = DDErr(180);
constexpr HRESULT DDERR_NOCLIPLIST = DDErr(205);
constexpr HRESULT DDERR_NOCOLORCONVHW = DDErr(210);
constexpr HRESULT DDERR_NOCOOPERATIVELEVELSET = DDErr(212);
constexpr HRESULT DDERR_NOCOLORKEY = DDErr(215);
constexpr HRESULT DDERR_NOCOLORKEYHW = DDErr(220);
constexpr HRESULT DDERR_NODIRECTDRAWSUPPORT = DDErr(222);
constexpr HRESULT DDERR_NOEXCLUSIVEMODE = DDErr(225);
constexpr HRESULT DDERR_NOFLIPHW = DDErr(230);
constexpr HRESULT DDERR_NOGDI = DDErr(240);
constexpr HRESULT DDERR_NOMIRRORHW = DDErr(250);
constexpr HRESULT DDERR_NOTFOUND = DDErr(255);
constexpr HRESULT DDERR_NOOVERLAYHW = DDErr(260);
constexpr HRESULT DDERR_NORASTEROPHW = DDErr(280);
constexpr HRESULT DDERR_NOROTATIONHW = DDErr(290);
constexpr HRESULT DDERR_NOSTRETCHHW = DDErr(310);
constexpr HRESULT DDERR_NOT4BITCOLOR = DDErr(316);
constexpr HRESULT DDERR_NOT4BITCOLORINDEX = DDErr(317);
constexpr HRESULT DDERR_NOT8BITCOLOR = DDErr(320);
constexpr HRESULT DDERR_NOTEXTUREHW = DDErr(330);
constexpr HRESULT DDERR_NOVSYNCHW = DDErr(335);
constexpr HRESULT DDERR_NOZBUFFERHW = DDErr(340);
constexpr HRESULT DDERR_NOZOVERLAYHW = DDErr(350);
constexpr HRESULT DDERR_OUTOFCAPS = DDErr(360);
constexpr HRESULT DDERR_OUTOFMEMORY = E_OUTOFMEMORY;
constexpr HRESULT DDERR_OUTOFVIDEOMEMORY = DDErr(380);
constexpr HRESULT DDERR_OVERLAYCANTCLIP = DDErr(382);
constexpr HRESULT DDERR_OVERLAYCOLORKEYONLYONEACTIVE = DDErr(384);
constexpr HRESULT DDERR_PALETTEBUSY = DDErr(387);
constexpr HRESULT DDERR_COLORKEYNOTSET = DDErr(400);
constexpr HRESULT DDERR_SURFACEALREADYATTACHED = DDErr(410);
constexpr HRESULT DDERR_SURFACEALREADYDEPENDENT = DDErr(420);
constexpr HRESULT DDERR_SURFACEBUSY = DDErr(430);
constexpr HRESULT DDERR_CANTLOCKSURFACE = DDErr(435);
constexpr HRESULT DDERR_SURFACEISOBSCURED = DDErr(440);
constexpr HRESULT DDERR_SURFACELOST = DDErr(450);
constexpr HRESULT DDERR_SURFACENOTATTACHED = DDErr(460);
constexpr HRESULT DDERR_TOOBIGHEIGHT = DDErr(470);
constexpr HRESULT DDERR_TOOBIGSIZE = DDErr(480);
constexpr HRESULT DDERR_TOOBIGWIDTH = DDErr(490);
constexpr HRESULT DDERR_UNSUPPORTED = E_NOTIMPL;
constexpr HRESULT DDERR_UNSUPPORTEDFORMAT = DDErr(510);
constexpr HRESULT DDERR_UNSUPPORTEDMASK = DDErr(520);
constexpr HRESULT DDERR_VERTICALBLANKINPROGRESS = DDErr(537);
constexpr HRESULT DDERR_WASSTILLDRAWING = DDErr(540);
constexpr HRESULT DDERR_XALIGN = DDErr(560);
constexpr HRESULT DDERR_INVALIDDIRECTDRAWGUID = DDErr(561);
constexpr HRESULT DDERR_DIRECTDRAWALREADYCREATED = DDErr(562);
constexpr HRESULT DDERR_NODIRECTDRAWHW = DDErr(563);
constexpr HRESULT DDERR_PRIMARYSURFACEALREADYEXISTS = DDErr(564);
constexpr HRESULT DDERR_NOEMULATION = DDErr(565);
constexpr HRESULT DDERR_REGIONTOOSMALL = DDErr(566);
constexpr HRESULT DDERR_CLIPPERISUSINGHWND = DDErr(567);
constexpr HRESULT DDERR_NOCLIPPERATTACHED = DDErr(568);
constexpr HRESULT DDERR_NOHWND = DDErr(569);
constexpr HRESULT DDERR_HWNDSUBCLASSED = DDErr(570);
constexpr HRESULT DDERR_HWNDALREADYSET = DDErr(571);
constexpr HRESULT DDERR_NOPALETTEATTACHED = DDErr(572);
constexpr HRESULT DDERR_NOPALETTEHW = DDErr(573);
constexpr HRESULT DDERR_BLTFASTCANTCLIP = DDErr(574);
constexpr HRESULT DDERR_NOBLTHW = DDErr(575);
constexpr HRESULT DDERR_NODDROPSHW = DDErr(576);
constexpr HRESULT DDERR_OVERLAYNOTVISIBLE = DDErr(577);
constexpr HRESULT DDERR_NOOVERLAYDEST = DDErr(578);
constexpr HRESULT DDERR_INVALIDPOSITION = DDErr(579);
constexpr HRESULT DDERR_NOTAOVERLAYSURFACE = DDErr(580);
constexpr HRESULT DDERR_EXCLUSIVEMODEALREADYSET = DDErr(581);
constexpr HRESULT DDERR_NOTFLIPPABLE = DDErr(582);
constexpr HRESULT DDERR_CANTDUPLICATE = DDErr(583);
constexpr HRESULT DDERR_NOTLOCKED = DDErr(584);
constexpr HRESULT DDERR_CANTCREATEDC = DDErr(585);
constexpr HRESULT DDERR_NODC = DDErr(586);
constexpr HRESULT DDERR_WRONGMODE = DDErr(587);
constexpr HRESULT DDERR_IMPLICITLYCREATED = DDErr(588);
constexpr HRESULT DDERR_NOTPALETTIZED = DDErr(589);
constexpr HRESULT DDERR_UNSUPPORTEDMODE = DDErr(590);
constexpr HRESULT DDERR_NOMIPMAPHW = DDErr(591);
constexpr HRESULT DDERR_INVALIDSURFACETYPE = DDErr(592);
constexpr HRESULT DDERR_NOOPTIMIZEHW = DDErr(600);
constexpr HRESULT DDERR_NOTLOADED = DDErr(601);
constexpr HRESULT DDERR_DCALREADYCREATED = DDErr(620);
constexpr HRESULT DDERR_NONONLOCALVIDMEM = DDErr(630);
constexpr HRESULT DDERR_CANTPAGELOCK = DDErr(640);
constexpr HRESULT DDERR_CANTPAGEUNLOCK = DDErr(660);
constexpr HRESULT DDERR_NOTPAGELOCKED = DDErr(680);
constexpr HRESULT DDERR_MOREDATA = DDErr(690);
constexpr HRESULT DDERR_VIDEONOTACTIVE = DDErr(695);
constexpr HRESULT DDERR_DEVICEDOESNTOWNSURFACE = DDErr(699);
constexpr HRESULT DDERR_NOTINITIALIZED = CO_E_NOTINITIALIZED;

// BltFast flags.
constexpr uint32_t DDBLTFAST_NOCOLORKEY = 0x00000000;
constexpr uint32_t DDBLTFAST_SRCCOLORKEY = 0x00000001;
constexpr uint32_t DDBLTFAST_DESTCOLORKEY = 0x00000002;
constexpr uint32_t DDBLTFAST_WAIT = 0x00000010;

// Blt flags.
constexpr uint32_t DDBLT_COLORFILL = 0x00000400;
constexpr uint32_t DDBLT_DDFX = 0x00000800;
constexpr uint32_t DDBLT_KEYDEST = 0x00002000;
constexpr uint32_t DDBLT_KEYSRC = 0x00008000;
constexpr uint32_t DDBLT_ROP = 0x00020000;
constexpr uint32_t DDBLT_WAIT = 0x01000000;

// Raster operation codes understood by Blt with DDBLT_ROP.
constexpr uint32_t SRCCOPY = 0x00CC0020;
constexpr uint32_t BLACKNESS = 0x00000042;
constexpr uint32_t WHITENESS = 0x00FF0062;

// Lock flags.
constexpr uint32_t DDLOCK_SURFACEMEMORYPTR = 0x00000000;
constexpr uint32_t DDLOCK_WAIT = 0x00000001;
constexpr uint32_t DDLOCK_READONLY = 0x00000010;
constexpr uint32_t DDLOCK_WRITEONLY = 0x00000020;

// Colour key kinds.
constexpr uint32_t DDCKEY_COLORSPACE = 0x00000001;
constexpr uint32_t DDCKEY_DESTBLT = 0x00000002;
constexpr uint32_t DDCKEY_DESTOVERLAY = 0x00000004;
constexpr uint32_t DDCKEY_SRCBLT = 0x00000008;
constexpr uint32_t DDCKEY_SRCOVERLAY = 0x00000010;

// Surface description fields.
constexpr uint32_t DDSD_CAPS = 0x00000001;
constexpr uint32_t DDSD_HEIGHT = 0x00000002;
constexpr uint32_t DDSD_WIDTH = 0x00000004;
constexpr uint32_t DDSD_PITCH = 0x00000008;
constexpr uint32_t DDSD_PIXELFORMAT = 0x00001000;
constexpr uint32_t DDSD_LPSURFACE = 0x00000800;

// Surface capabilities.
constexpr uint32_t DDSCAPS_3DDEVICE = 0x00002000;
constexpr uint32_t DDSCAPS_OFFSCREENPLAIN = 0x00000040;
constexpr uint32_t DDSCAPS_PRIMARYSURFACE = 0x00000200;
constexpr uint32_t DDSCAPS_SYSTEMMEMORY = 0x00000800;
constexpr uint32_t DDSCAPS_TEXTURE = 0x00001000;
constexpr uint32_t DDSCAPS_VIDEOMEMORY = 0x00004000;
constexpr uint32_t DDSCAPS_ALLOCONLOAD = 0x04000000;

// Pixel format flags.
constexpr uint32_t DDPF_ALPHAPIXELS = 0x00000001;
constexpr uint32_t DDPF_ALPHA = 0x00000002;
constexpr uint32_t DDPF_FOURCC = 0x00000004;
constexpr uint32_t DDPF_PALETTEINDEXED4 = 0x00000008;
constexpr uint32_t DDPF_PALETTEINDEXED8 = 0x00000020;
constexpr uint32_t DDPF_RGB = 0x00000040;

struct DDCOLORKEY {
    uint32_t dwColorSpaceLowValue;
    uint32_t dwColorSpaceHighValue;
};

struct DDSCAPS {
    uint32_t dwCaps;
};

struct DDPIXELFORMAT {
    uint32_t dwSize;
    uint32_t dwFlags;
    uint32_t dwFourCC;
    uint32_t dwRGBBitCount;
    uint32_t dwRBitMask;
    uint32_t dwGBitMask;
    uint32_t dwBBitMask;
    uint32_t dwRGBAlphaBitMask;
};

struct DDSURFACEDESC {
    uint32_t dwSize;
    uint32_t dwFlags;
    uint32_t dwHeight;
    uint32_t dwWidth;
    int32_t lPitch;   // bytes from one row to the next
    void* lpSurface;  // the locked rectangle's first pixel
    DDCOLORKEY ddckCKDestBlt;
    DDCOLORKEY ddckCKSrcBlt;
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS ddsCaps;
};

struct DDBLTFX {
    uint32_t dwSize;
    uint32_t dwDDFX;
    uint32_t dwROP;
    uint32_t dwFillColor;
};

class Surface;
class DirectDraw;
class DirectDrawClipper;

constexpr uint32_t DDPCAPS_4BIT = 0x00000001;
constexpr uint32_t DDPCAPS_8BIT = 0x00000004;
constexpr uint32_t DDPCAPS_ALLOW256 = 0x00000040;

struct PALETTEENTRY {
    uint8_t peRed;
    uint8_t peGreen;
    uint8_t peBlue;
    uint8_t peFlags;
};

// A palette of 16 (DDPCAPS_4BIT) or 256 (DDPCAPS_8BIT) entries.
class DirectDrawPalette {
  public:
    DirectDrawPalette(uint32_t caps, const PALETTEENTRY* entries);
    HRESULT GetEntries(uint32_t flags, uint32_t base, uint32_t count, PALETTEENTRY* out) const;
    uint32_t Caps() const { return caps; }
    int EntryCount() const { return (caps & DDPCAPS_8BIT) != 0 ? 256 : 16; }
    ULONG AddRef();
    ULONG Release();
    void SetDeleteOnRelease(bool value) { deleteOnRelease = value; }

  private:
    uint32_t caps;
    PALETTEENTRY entries[256];
    ULONG references = 1;
    bool deleteOnRelease = false;
};

// A device context on a surface (GetDC .. ReleaseDC): the bitmap copy draws through it.
struct DeviceContext {
    Surface* surface;
};
using HDC = DeviceContext*;

class Surface {
  public:
    // A plain surface of the given size; every pixel 0, both colour keys 0 (the game's key).
    // Rows are a little longer than the width: use PitchPixels() to step between them.
    Surface(int width, int height);
    virtual ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // Unscaled copy of srcRect (whole source when null) to (x, y). No clipping: a rectangle
    // that leaves either surface fails with DDERR_INVALIDRECT and draws nothing.
    HRESULT BltFast(int32_t x, int32_t y, Surface* src, const RECT* srcRect, uint32_t flags);
    // Colour fill (DDBLT_COLORFILL), raster operation (DDBLT_ROP), or a copy scaled from
    // srcRect to dstRect (DDBLT_KEYSRC skips key pixels). Null rectangles mean whole surfaces.
    HRESULT Blt(const RECT* dstRect, Surface* src, const RECT* srcRect, uint32_t flags, DDBLTFX* fx);
    // desc.lpSurface addresses the rectangle's first pixel (whole surface when rect is null),
    // desc.lPitch is the row step in bytes. Valid until Unlock; one lock at a time.
    HRESULT Lock(const RECT* rect, DDSURFACEDESC* desc, uint32_t flags, void* event);
    HRESULT Unlock(void* pointer);
    HRESULT SetColorKey(uint32_t flags, DDCOLORKEY* key);
    HRESULT GetColorKey(uint32_t flags, DDCOLORKEY* key);
    // A device context on the surface; the surface counts as locked until ReleaseDC.
    HRESULT GetDC(HDC* dc);
    HRESULT ReleaseDC(HDC dc);
    HRESULT GetSurfaceDesc(DDSURFACEDESC* desc);
    HRESULT SetPalette(DirectDrawPalette* palette);
    // The clipper limiting what is presented to the visible part of the window (held).
    HRESULT SetClipper(DirectDrawClipper* clipper);
    HRESULT IsLost();
    HRESULT Restore();
    // The DirectDraw object that made the surface (one more reference), or DDERR_NOTFOUND
    // for a surface a test made itself.
    HRESULT GetDDInterface(DirectDraw** object);

    // Reference counting as the platform's objects do it. A surface made by the device's
    // CreateSurface is deleted by its last Release; one made with new or on the stack by a
    // test is never deleted by Release.
    ULONG AddRef();
    ULONG Release();

    int Width() const { return width; }
    int Height() const { return height; }
    uint16_t* Pixels() { return pixels; }
    const uint16_t* Pixels() const { return pixels; }
    int PitchPixels() const { return pitch; }
    uint16_t& At(int x, int y) { return pixels[static_cast<std::ptrdiff_t>(y) * pitch + x]; }

    uint32_t Caps() const { return caps; }
    const DDPIXELFORMAT& PixelFormat() const { return format; }
    DirectDrawPalette* Palette() const { return palette; }
    bool IsPrimary() const { return primary; }
    bool IsLocked() const { return locked; }
    // For tests: a lost surface fails every operation with DDERR_SURFACELOST until Restore.
    void SetLost(bool isLost) { lost = isLost; }

    // Set by the device that made the surface.
    void SetCaps(uint32_t value) { caps = value; }
    void SetPixelFormat(const DDPIXELFORMAT& value) { format = value; }
    void SetPrimary(bool value) { primary = value; }
    void SetDeleteOnRelease(bool value) { deleteOnRelease = value; }
    void SetOwner(DirectDraw* value) { owner = value; }

  private:
    HRESULT CheckUsable() const;
    void CopyRows(int32_t x, int32_t y, Surface* src, const RECT& srcRect, uint32_t flags);
    HRESULT ColorFill(const RECT& dst, uint16_t value);
    HRESULT ScaledCopy(const RECT& dst, Surface* src, const RECT& srcRect, uint32_t flags);
    HRESULT Present(Surface* src, const RECT& srcRect);

    int width = 0;
    int height = 0;
    int pitch = 0;
    uint16_t* pixels = nullptr;
    uint32_t caps = 0;
    DDPIXELFORMAT format{};
    DDCOLORKEY srcKey{0, 0};
    DDCOLORKEY destKey{0, 0};
    bool hasSrcKey = true;
    bool hasDestKey = true;
    DirectDrawPalette* palette = nullptr;
    DirectDraw* owner = nullptr;
    DirectDrawClipper* clipper = nullptr;
    DeviceContext dc{nullptr};
    ULONG references = 1;
    bool deleteOnRelease = false;
    bool primary = false;
    bool locked = false;
    bool dcOut = false;
    bool lost = false;
};

// Copies count pixels left to right, leaving the target pixel wherever the source pixel lies
// in the key (none when the key's low value is above its high one). The target may start
// before the source in one row, never after it.
void _copykeyedrow(uint16_t* to, const uint16_t* from, int count, const DDCOLORKEY& key);

// The 5-5-5 pixel of 8-bit red, green and blue: the low three bits of each are dropped.
constexpr uint16_t _rgb555(uint32_t red, uint32_t green, uint32_t blue) {
    return static_cast<uint16_t>(((red & 0xF8) << 7) | ((green & 0xF8) << 2) | ((blue & 0xF8) >> 3));
}
