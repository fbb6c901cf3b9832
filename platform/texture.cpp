/*
 * Turns bitmap images into textures that a 3D device can draw. Both Load overloads parse a bitmap
 * and hand it to LoadImage, which picks a pixel format, creates the surfaces and the palette,
 * draws the pixels in through Copy and registers the result for a handle. Copy always writes to
 * source, and Restore then carries source over to surface when the two differ. Any failure once
 * LoadImage has begun building ends in Release, so a texture is either complete or empty.
 */
#include "platform/texture.h"

#include <cstdio>
#include <vector>

#include "platform/resources.h"
#include "platform/trace.h"

namespace {

constexpr uint32_t D3DENUMRET_OK = 1;
// 64 MiB, or 67,108,864 bytes, which still fits a 32-bit long.
constexpr long LargestBitmapFile = 64L * 1024 * 1024;

// Reads a whole bitmap file; empty when it cannot be read or is implausibly large.
std::vector<uint8_t> ReadFile(const char* name) {
    std::vector<uint8_t> bytes;
    std::FILE* file = std::fopen(name, "rb");
    if (file == nullptr) return bytes;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long length = std::ftell(file);
        // The lower bound also catches the -1 that ftell returns on failure, before the length is
        // converted to an unsigned size.
        if (length > 0 && length <= LargestBitmapFile && std::fseek(file, 0, SEEK_SET) == 0) {
            bytes.resize(static_cast<std::size_t>(length));
            // A short read discards everything, so a caller needs to test only for empty.
            if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) bytes.clear();
        }
    }
    std::fclose(file);
    return bytes;
}

}  // namespace

int D3DTexture::Load(Direct3DDevice* device, int resourceId) {
    // The longest int takes 11 characters, so the name needs at most 22 bytes with its terminator.
    char name[32];
    std::snprintf(name, sizeof name, "bitmap%d.bmp", resourceId);
    if (_getdirectdraw(device) == nullptr) return 0;
    const EmbeddedResource* resource = _findresource(name);
    BmpImage bitmap;
    if (resource == nullptr || !_readbmp(resource->data, resource->size, bitmap)) return 0;
    return LoadImage(device, bitmap);
}

int D3DTexture::Load(Direct3DDevice* device, const char* name) {
    if (name == nullptr || _getdirectdraw(device) == nullptr) return 0;
    BmpImage bitmap;
    // A resource that is found but cannot be parsed fails here; the file system is tried only when
    // no resource has the name.
    if (const EmbeddedResource* resource = _findresource(name); resource != nullptr) {
        if (!_readbmp(resource->data, resource->size, bitmap)) return 0;
        return LoadImage(device, bitmap);
    }
    // A name that is no resource is tried as a bitmap file.
    const std::vector<uint8_t> bytes = ReadFile(name);
    if (bytes.empty() || !_readbmp(bytes.data(), bytes.size(), bitmap)) return 0;
    return LoadImage(device, bitmap);
}

int D3DTexture::LoadImage(Direct3DDevice* device, const BmpImage& bitmap) {
    DirectDraw* directDraw = _getdirectdraw(device);
    if (directDraw == nullptr) return 0;
    // The old texture goes before the new one is built, so a failure below leaves none. A bitmap
    // that could not be read never gets this far, and the old texture survives.
    Release();
    const DDPIXELFORMAT format = ChooseTexture(device, static_cast<uint32_t>(bitmap.bitsPerPixel));

    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(DDSURFACEDESC);
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    desc.dwWidth = static_cast<uint32_t>(bitmap.width);
    desc.dwHeight = static_cast<uint32_t>(bitmap.height);
    desc.ddpfPixelFormat = format;

    D3DDEVICEDESC hardware{};
    D3DDEVICEDESC software{};
    device->GetCaps(&hardware, &software);
    if (hardware.dcmColorModel != 0) {
        // A hardware device draws from video memory, loaded from a system-memory copy.
        desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY | DDSCAPS_ALLOCONLOAD;
        if (directDraw->CreateSurface(&desc, &surface, nullptr) != DD_OK) {
            Release();
            return 0;
        }
        desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
        if (directDraw->CreateSurface(&desc, &source, nullptr) != DD_OK) {
            Release();
            return 0;
        }
    } else {
        // The software device draws straight from the one system-memory surface.
        desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
        if (directDraw->CreateSurface(&desc, &surface, nullptr) != DD_OK) {
            Release();
            return 0;
        }
        source = surface;
        // Release drops source and surface separately, so the shared surface needs a second
        // reference; without it the second drop would touch a surface already given up.
        source->AddRef();
    }

    if (format.dwRGBBitCount <= 8) {
        palette = _makepalette(directDraw, bitmap);
        if (palette != nullptr) {
            source->SetPalette(palette);
            surface->SetPalette(palette);
        }
    }
    if (Copy(bitmap) == 0) {
        Release();
        return 0;
    }
    // Registered only after the pixels are in place, so a failed load leaves handle at 0.
    handle = device->RegisterTexture(surface);
    return 1;
}

int D3DTexture::Copy(const BmpImage& bitmap) {
    if (source == nullptr) return 0;
    HDC dc = nullptr;
    if (source->GetDC(&dc) != DD_OK) return 0;
    _bitblt(dc, 0, 0, bitmap);
    // The surface counts as locked while its context is out, so the context goes back before
    // Restore copies from source.
    source->ReleaseDC(dc);
    return Restore();
}

int D3DTexture::Restore() {
    if (surface == nullptr || source == nullptr) return 0;
    if (surface == source) return 1;
    // A lost surface refuses every operation until it is restored, so this must precede the copy.
    if (surface->Restore() != DD_OK) return 0;
    // Load the device texture from the system-memory copy.
    if (surface->Width() != source->Width() || surface->Height() != source->Height()) return 0;
    return surface->BltFast(0, 0, source, nullptr, DDBLTFAST_NOCOLORKEY) == DD_OK ? 1 : 0;
}

void D3DTexture::Release() {
    if (source != nullptr) source->Release();
    if (surface != nullptr) surface->Release();
    if (palette != nullptr) palette->Release();
    source = nullptr;
    surface = nullptr;
    palette = nullptr;
    handle = 0;
}

DDPIXELFORMAT ChooseTexture(Direct3DDevice* device, uint32_t wantedDepth) {
    TextureChoice choice{wantedDepth, DDPIXELFORMAT{}};
    if (device != nullptr) device->EnumTextureFormats(FindTexture, &choice);
    return choice.chosen;
}

// Filters out formats with alpha, formats of 8 bits or less without a palette, deeper ones that
// are not RGB, and everything below 8 bits. The first format left is taken whatever its depth,
// then replaced only by a nearer one at or above the wanted depth. Wanting 8 with 16 listed before
// 8, 16 is taken first, then 8 wins because 0 < 8.
HRESULT FindTexture(DDPIXELFORMAT* format, void* context) {
    if (format == nullptr || context == nullptr) return D3DENUMRET_OK;
    TextureChoice& choice = *static_cast<TextureChoice*>(context);
    const uint32_t depth = format->dwRGBBitCount;
    if ((format->dwFlags & (DDPF_ALPHAPIXELS | DDPF_ALPHA)) != 0) return D3DENUMRET_OK;
    if (depth <= 8 && (format->dwFlags & (DDPF_PALETTEINDEXED4 | DDPF_PALETTEINDEXED8)) == 0)
        return D3DENUMRET_OK;
    if (depth > 8 && (format->dwFlags & DDPF_RGB) == 0) return D3DENUMRET_OK;
    if (depth < 8) return D3DENUMRET_OK;
    const uint32_t chosenDepth = choice.chosen.dwRGBBitCount;
    if (chosenDepth == 0) {
        // With 24 wanted and 16 chosen, 16 - 24 wraps to 4294967288, so a 32-bit format at
        // distance 8 replaces it.
        choice.chosen = *format;
    } else if (depth >= choice.wantedDepth && depth - choice.wantedDepth < chosenDepth - choice.wantedDepth) {
        // Deliberate: both differences are unsigned, so a chosen depth below the wanted one
        // gives way to any acceptable depth at or above it; of two equally near depths the
        // earlier listed stays.
        choice.chosen = *format;
    }
    return D3DENUMRET_OK;
}

DirectDraw* _getdirectdraw(Direct3DDevice* device) {
    if (device == nullptr) return nullptr;
    Surface* target = nullptr;
    if (device->GetRenderTarget(&target) != D3D_OK || target == nullptr) return nullptr;
    DirectDraw* directDraw = nullptr;
    const HRESULT found = target->GetDDInterface(&directDraw);
    // GetRenderTarget handed over a reference, which is dropped whether or not the lookup
    // succeeded.
    target->Release();
    if (found != DD_OK || directDraw == nullptr) return nullptr;
    directDraw->Release();  // the object lives on with the render target
    return directDraw;
}

// The caller owns the returned palette's reference; D3DTexture gives it up in Release.
DirectDrawPalette* _makepalette(DirectDraw* directDraw, const BmpImage& bitmap) {
    if (directDraw == nullptr || bitmap.colours == nullptr || bitmap.colourCount <= 0) return nullptr;
    const int count = bitmap.colourCount > 256 ? 256 : bitmap.colourCount;
    // Zeroed because CreatePalette receives the whole array, and slots past the bitmap's own
    // colours stay black.
    PALETTEENTRY entries[256] = {};
    for (int i = 0; i < count; ++i) {
        const uint8_t* entry = bitmap.colours + static_cast<std::size_t>(i) * 4;
        // Table entries are four bytes in the order blue, green, red, unused: 10, 20, 30, 0
        // becomes red 30, green 20, blue 10.
        entries[i] = PALETTEENTRY{entry[2], entry[1], entry[0], 0};
    }
    DirectDrawPalette* palette = nullptr;
    if (directDraw->CreatePalette(count > 16 ? DDPCAPS_8BIT : DDPCAPS_4BIT, entries, &palette, nullptr) !=
        DD_OK) {
        return nullptr;
    }
    return palette;
}
