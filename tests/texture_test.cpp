/*
 * Checks how a bitmap becomes a Direct3D texture: the pixel format picked, the palette made, the
 * surfaces created and the references held on them. Pixel tests build a BMP with MakeBmp, write it
 * out through BitmapFile, load it with D3DTexture::Load and compare the surface with
 * ExpectedPixel, which repeats the generator's colour rule. Load and Restore answer 1 for success
 * and 0 for failure. The format list, the hardware switch and the failure hook are set through
 * free functions, not per device, so a test that changes one puts it back afterwards.
 */
#include "platform/texture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr DDPIXELFORMAT Format(uint32_t flags, uint32_t bits) {
    return DDPIXELFORMAT{sizeof(DDPIXELFORMAT), flags, 0, bits, 0, 0, 0, 0};
}
constexpr DDPIXELFORMAT Pal8 = Format(DDPF_RGB | DDPF_PALETTEINDEXED8, 8);
constexpr DDPIXELFORMAT Pal4 = Format(DDPF_RGB | DDPF_PALETTEINDEXED4, 4);
constexpr DDPIXELFORMAT Rgb8 = Format(DDPF_RGB, 8);
constexpr DDPIXELFORMAT Rgb16 = Format(DDPF_RGB, 16);
constexpr DDPIXELFORMAT Rgb24 = Format(DDPF_RGB, 24);
constexpr DDPIXELFORMAT Rgb32 = Format(DDPF_RGB, 32);
constexpr DDPIXELFORMAT Argb16 = Format(DDPF_RGB | DDPF_ALPHAPIXELS, 16);
constexpr DDPIXELFORMAT AlphaPal8 = Format(DDPF_PALETTEINDEXED8 | DDPF_ALPHA, 8);
constexpr DDPIXELFORMAT Yuv16 = Format(DDPF_FOURCC, 16);

// The device's format list is replaced for one test and restored after it.
struct FormatList {
    // The vector is kept as a member because the platform is given a pointer to its elements,
    // which has to stay valid while the list is installed.
    explicit FormatList(std::vector<DDPIXELFORMAT> list) : formats(std::move(list)) {
        static const DDPIXELFORMAT none{};  // an empty list still needs a place
        // data() of an empty vector may be null, and null is what the destructor passes to get the
        // device's own list back. The static dummy gives a non-null address with a count of 0,
        // which offers no formats at all.
        _settextureformats(formats.empty() ? &none : formats.data(), static_cast<int>(formats.size()));
    }
    ~FormatList() { _settextureformats(nullptr, 0); }
    std::vector<DDPIXELFORMAT> formats;
};

// A DirectDraw object, a render target and a 3D device made the way set-up makes them.
struct Platform {
    DirectDraw* directDraw = nullptr;
    Surface* target = nullptr;
    Direct3D* direct3d = nullptr;
    Direct3DDevice* device = nullptr;

    // The target comes from directDraw and the device is made on the target, which fixes the
    // order. EXPECT is used because gtest's fatal ASSERT macros cannot stand in a constructor; a
    // test can check the device itself, as the hardware test does.
    explicit Platform(D3DDeviceKind kind = D3DDeviceKind::Rgb) {
        EXPECT_EQ(DirectDrawCreate(nullptr, &directDraw, nullptr), DD_OK);
        directDraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
        desc.dwWidth = 16;
        desc.dwHeight = 16;
        EXPECT_EQ(directDraw->CreateSurface(&desc, &target, nullptr), DD_OK);
        directDraw->QueryDirect3D(&direct3d);
        EXPECT_EQ(direct3d->CreateDevice(kind, target, &device), D3D_OK);
    }
    ~Platform() {
        if (device != nullptr) device->Release();
        target->Release();
        direct3d->Release();
        directDraw->Release();
    }
};

void Put16(std::vector<uint8_t>& out, std::size_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}
// BMP fields are little-endian, so the low half goes first: 1078 (0x436), the pixel offset with
// 256 colours, becomes 36 04 00 00. The vector must already reach at + 3.
void Put32(std::vector<uint8_t>& out, std::size_t at, uint32_t v) {
    Put16(out, at, v & 0xFFFF);
    Put16(out, at + 2, v >> 16);
}

// An 8-bit bottom-up BMP of width x height whose pixel (x, y) has colour index
// (x + y) % colours; colour i is (8 i, 255 - 8 i, 4).
std::vector<uint8_t> MakeBmp(int width, int height, int colours) {
    const std::size_t rowBytes = (static_cast<std::size_t>(width) + 3) / 4 * 4;
    // Pixels start after the 14-byte file header, the 40-byte info header and four bytes per
    // colour: 20 colours give 54 + 80 = 134.
    const std::size_t offset = 54 + static_cast<std::size_t>(colours) * 4;
    std::vector<uint8_t> out(offset + rowBytes * height, 0);
    out[0] = 'B';
    out[1] = 'M';
    Put32(out, 2, static_cast<uint32_t>(out.size()));
    Put32(out, 10, static_cast<uint32_t>(offset));
    Put32(out, 14, 40);
    Put32(out, 18, static_cast<uint32_t>(width));
    // A positive height declares bottom-up rows, which is why the pixel loop puts row y at height
    // - 1 - y: in a 4 x 4 image row 0 lands 12 bytes into the pixels.
    Put32(out, 22, static_cast<uint32_t>(height));
    Put16(out, 26, 1);
    Put16(out, 28, 8);
    Put32(out, 46, static_cast<uint32_t>(colours));
    for (int i = 0; i < colours; ++i) {
        out[54 + 4 * i] = 4;                                  // blue
        out[55 + 4 * i] = static_cast<uint8_t>(255 - 8 * i);  // green
        out[56 + 4 * i] = static_cast<uint8_t>(8 * i);        // red
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out[offset + static_cast<std::size_t>(height - 1 - y) * rowBytes + x] =
                static_cast<uint8_t>((x + y) % colours);
    return out;
}

// Colours are not cut to a byte as in MakeBmp, so the two agree for indices below 32. Pixel (3, 2)
// with 20 colours has index 5, which is (40, 215, 4).
uint16_t ExpectedPixel(int x, int y, int colours) {
    const int i = (x + y) % colours;
    return _rgb555(static_cast<uint32_t>(8 * i), static_cast<uint32_t>(255 - 8 * i), 4);
}

// A bitmap written to a file of its own for the test.
struct BitmapFile {
    // Process id and counter keep the names apart between test processes running at once and
    // between files of one process. The file is closed here so that its content is written out
    // before Load opens it.
    explicit BitmapFile(const std::vector<uint8_t>& bytes) {
        path = (std::filesystem::temp_directory_path() /
                ("mofu_texture_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + ".bmp"))
                   .string();
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    ~BitmapFile() { std::remove(path.c_str()); }
    std::string path;
    static inline int counter = 0;
};

struct ChoiceCase {
    const char* name;
    std::vector<DDPIXELFORMAT> formats;
    uint32_t wanted;
    uint32_t expectedDepth;  // 0: nothing chosen
    uint32_t expectedFlags;
};

TEST(ChooseTexture, PicksTheNearestAcceptableDepth) {
    // Taken together the rows fix the rule: alpha, non-RGB and unpalettised 8-bit formats are
    // skipped, a depth at or above the wanted one beats a depth below it, and the nearest above
    // wins. With 24 wanted, 16 and 32 are both 8 away, yet 32 is chosen in either order.
    const ChoiceCase cases[] = {
        {"nothing offered", {}, 8, 0, 0},
        {"palette format", {Pal8}, 8, 8, Pal8.dwFlags},
        {"nearer depth replaces", {Rgb16, Pal8}, 8, 8, Pal8.dwFlags},
        {"first of two above", {Rgb16, Rgb32}, 8, 16, DDPF_RGB},
        {"nearer above replaces", {Rgb32, Rgb16}, 8, 16, DDPF_RGB},
        {"alpha at the wanted depth is passed over", {Argb16, Rgb32}, 16, 32, DDPF_RGB},
        {"only alpha formats", {Argb16, AlphaPal8}, 16, 0, 0},
        {"eight bits without a palette", {Rgb8}, 8, 0, 0},
        {"fewer than eight bits", {Pal4}, 4, 0, 0},
        {"not RGB", {Yuv16}, 16, 0, 0},
        {"below the wanted depth stays when alone", {Rgb16}, 24, 16, DDPF_RGB},
        {"below gives way to above", {Rgb16, Rgb32}, 24, 32, DDPF_RGB},
        {"above does not give way to below", {Rgb32, Rgb16}, 24, 32, DDPF_RGB},
        {"equally near: the earlier stays", {Rgb24, Format(DDPF_RGB | 0x80, 24)}, 24, 24, DDPF_RGB},
    };
    Surface target(4, 4);
    Direct3DDevice device(&target);
    for (const ChoiceCase& c : cases) {
        FormatList list(c.formats);
        const DDPIXELFORMAT chosen = ChooseTexture(&device, c.wanted);
        EXPECT_EQ(chosen.dwRGBBitCount, c.expectedDepth) << c.name;
        EXPECT_EQ(chosen.dwFlags, c.expectedFlags) << c.name;
    }
}

TEST(ChooseTexture, SoftwareDeviceOffersAPaletteFormatForEightBitBitmaps) {
    Surface target(4, 4);
    Direct3DDevice device(&target);
    const DDPIXELFORMAT chosen = ChooseTexture(&device, 8);
    EXPECT_EQ(chosen.dwRGBBitCount, 8u);
    EXPECT_NE(chosen.dwFlags & DDPF_PALETTEINDEXED8, 0u);
    EXPECT_EQ(ChooseTexture(nullptr, 8).dwRGBBitCount, 0u);
}

struct PaletteCase {
    int colours;
    uint32_t caps;
};

// Sixteen colours are the most a 4-bit index can address, so 16 and 17 sit on either side of the
// switch.
TEST(Texture, PaletteKindFollowsTheColourCount) {
    Platform platform;
    const PaletteCase cases[] = {
        {2, DDPCAPS_4BIT}, {16, DDPCAPS_4BIT}, {17, DDPCAPS_8BIT}, {256, DDPCAPS_8BIT}};
    for (const PaletteCase& c : cases) {
        const std::vector<uint8_t> file = MakeBmp(4, 4, c.colours);
        BmpImage bitmap;
        ASSERT_TRUE(_readbmp(file.data(), file.size(), bitmap));
        DirectDrawPalette* palette = _makepalette(platform.directDraw, bitmap);
        ASSERT_NE(palette, nullptr) << c.colours;
        EXPECT_EQ(palette->Caps(), c.caps) << c.colours;
        PALETTEENTRY entry{};
        // Entry 1 exists even in the two-colour table, and its channels differ (8, 255 - 8 = 247,
        // 4), so a mix-up of the BMP's blue-green-red order would show.
        ASSERT_EQ(palette->GetEntries(0, 1, 1, &entry), DD_OK);
        EXPECT_EQ(entry.peRed, 8);
        EXPECT_EQ(entry.peGreen, 247);
        EXPECT_EQ(entry.peBlue, 4);
        EXPECT_EQ(entry.peFlags, 0);
        palette->Release();
    }
}

TEST(Texture, NoColourTableGivesNoPalette) {
    Platform platform;
    BmpImage deep;
    deep.bitsPerPixel = 24;
    EXPECT_EQ(_makepalette(platform.directDraw, deep), nullptr);
}

TEST(Texture, SoftwareDeviceDrawsFromTheOneSurface) {
    Platform platform;
    BitmapFile file(MakeBmp(8, 4, 20));
    D3DTexture texture;
    ASSERT_EQ(texture.Load(platform.device, file.path.c_str()), 1);
    ASSERT_NE(texture.GetSurface(), nullptr);
    // In software one surface serves as both, so it is held twice through these pointers, a count
    // the reload test relies on.
    EXPECT_EQ(texture.source, texture.surface);
    EXPECT_NE(texture.palette, nullptr);
    EXPECT_EQ(texture.palette->Caps(), static_cast<uint32_t>(DDPCAPS_8BIT));
    EXPECT_NE(texture.GetSurface()->Caps() & DDSCAPS_SYSTEMMEMORY, 0u);
    EXPECT_NE(texture.GetHandle(), 0u);
    EXPECT_EQ(platform.device->TextureOf(texture.GetHandle()), texture.GetSurface());
    Surface& s = *texture.GetSurface();
    ASSERT_EQ(s.Width(), 8);
    ASSERT_EQ(s.Height(), 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(s.At(x, y), ExpectedPixel(x, y, 20)) << x << "," << y;
    texture.Release();
    EXPECT_EQ(texture.source, nullptr);
    EXPECT_EQ(texture.surface, nullptr);
    EXPECT_EQ(texture.palette, nullptr);
    EXPECT_EQ(texture.handle, 0u);
    texture.Release();  // nothing left: nothing happens
}

TEST(Texture, HardwareDeviceLoadsItsTextureFromASystemCopy) {
    SetHardware3DAvailable(true);
    {
        // Built after hardware is switched on, and the block destroys it before the switch goes
        // off again.
        Platform platform(D3DDeviceKind::Hal);
        ASSERT_NE(platform.device, nullptr);
        BitmapFile file(MakeBmp(4, 4, 8));
        D3DTexture texture;
        ASSERT_EQ(texture.Load(platform.device, file.path.c_str()), 1);
        ASSERT_NE(texture.source, texture.surface);
        EXPECT_NE(texture.surface->Caps() & DDSCAPS_VIDEOMEMORY, 0u);
        EXPECT_NE(texture.source->Caps() & DDSCAPS_SYSTEMMEMORY, 0u);
        EXPECT_EQ(texture.source->Palette(), texture.palette);
        EXPECT_EQ(texture.surface->Palette(), texture.palette);
        // Reads the video-memory surface rather than the source, which shows that the pixels were
        // carried across.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) EXPECT_EQ(texture.surface->At(x, y), ExpectedPixel(x, y, 8));
        texture.Release();
    }
    SetHardware3DAvailable(false);
}

TEST(Texture, LoadingAgainReleasesWhatWasHeld) {
    Platform platform;
    BitmapFile first(MakeBmp(4, 4, 8));
    BitmapFile second(MakeBmp(8, 8, 30));
    D3DTexture texture;
    ASSERT_EQ(texture.Load(platform.device, first.path.c_str()), 1);
    // These pointers hold no reference. They stay usable after the second load because the device
    // still holds the first surface, which in turn holds its palette.
    Surface* oldSurface = texture.surface;
    DirectDrawPalette* oldPalette = texture.palette;
    // Held by the texture twice (source and surface) and by the device for its handle.
    EXPECT_EQ(oldSurface->AddRef(), 4u);
    oldSurface->Release();
    ASSERT_EQ(texture.Load(platform.device, second.path.c_str()), 1);
    EXPECT_NE(texture.surface, oldSurface);
    EXPECT_EQ(texture.surface->Width(), 8);
    // Only the device's hold on the old surface is left, and only the old surface's on its palette.
    EXPECT_EQ(oldSurface->AddRef(), 2u);
    oldSurface->Release();
    EXPECT_EQ(oldPalette->AddRef(), 2u);
    oldPalette->Release();
    texture.Release();
}

TEST(Texture, NoAcceptableFormatFailsTheLoad) {
    Platform platform;
    FormatList list({Argb16, AlphaPal8});
    BitmapFile file(MakeBmp(4, 4, 8));
    D3DTexture texture;
    EXPECT_EQ(texture.Load(platform.device, file.path.c_str()), 0);
    EXPECT_EQ(texture.source, nullptr);
    EXPECT_EQ(texture.surface, nullptr);
    EXPECT_EQ(texture.palette, nullptr);
    EXPECT_EQ(texture.handle, 0u);
}

// Refuses texture surfaces and answers DD_OK for everything else, so the failure hits Load at the
// point where it creates its surface.
HRESULT FailTextureSurfaces(const PlatformCallInfo& info) {
    return info.call == PlatformCall::CreateSurface && (info.caps & DDSCAPS_TEXTURE) != 0 ? DDERR_OUTOFMEMORY
                                                                                          : DD_OK;
}

TEST(Texture, FailedSurfaceFailsTheLoadAndKeepsNothing) {
    Platform platform;
    BitmapFile file(MakeBmp(4, 4, 8));
    D3DTexture texture;
    // The first load has to succeed so that the second has something to lose: a failed load drops
    // the old texture instead of keeping it.
    ASSERT_EQ(texture.Load(platform.device, file.path.c_str()), 1);
    SetPlatformFailureHook(FailTextureSurfaces);
    EXPECT_EQ(texture.Load(platform.device, file.path.c_str()), 0);
    SetPlatformFailureHook(nullptr);
    EXPECT_EQ(texture.surface, nullptr);
    EXPECT_EQ(texture.source, nullptr);
    EXPECT_EQ(texture.palette, nullptr);
}

TEST(Texture, MissingOrMalformedBitmapsFailTheLoad) {
    Platform platform;
    D3DTexture texture;
    EXPECT_EQ(texture.Load(platform.device, 9999), 0);
    EXPECT_EQ(texture.Load(platform.device, "no such bitmap.bmp"), 0);
    std::vector<uint8_t> bytes = MakeBmp(4, 4, 8);
    // Drops one byte, the last pixel of the top row, while the size in the header still gives the
    // full length.
    bytes.resize(bytes.size() - 1);
    BitmapFile cut(bytes);
    EXPECT_EQ(texture.Load(platform.device, cut.path.c_str()), 0);
    EXPECT_EQ(texture.surface, nullptr);
}

// A device set on a bare surface has no DirectDraw behind it, and Load needs one to create its
// surfaces.
TEST(Texture, DeviceWithoutDirectDrawCannotLoad) {
    Surface target(4, 4);
    Direct3DDevice device(&target);
    EXPECT_EQ(_getdirectdraw(&device), nullptr);
    EXPECT_EQ(_getdirectdraw(nullptr), nullptr);
    BitmapFile file(MakeBmp(4, 4, 8));
    D3DTexture texture;
    EXPECT_EQ(texture.Load(&device, file.path.c_str()), 0);
}

TEST(Texture, DirectDrawBehindADeviceIsItsTargetsMaker) {
    Platform platform;
    EXPECT_EQ(_getdirectdraw(platform.device), platform.directDraw);
}

TEST(Texture, RestoreNeedsBothSurfaces) {
    D3DTexture texture;
    EXPECT_EQ(texture.Restore(), 0);
    Surface only(2, 2);
    texture.source = &only;
    EXPECT_EQ(texture.Restore(), 0);
    texture.surface = &only;
    EXPECT_EQ(texture.Restore(), 1);
    // The texture does not own the surface on the stack, which is destroyed before it, so the
    // pointers are cleared here.
    texture.source = nullptr;
    texture.surface = nullptr;
}

}  // namespace
