#pragma once
// Bitmap files (BMP) and the copy of a bitmap resource into a surface.
#include <cstddef>
#include <cstdint>

#include "platform/surface.h"

// A checked view of the bytes of a BMP file; nothing is copied. Valid only while the bytes are.
struct BmpImage {
    const uint8_t* pixels = nullptr;   // first byte of the first stored row
    const uint8_t* colours = nullptr;  // blue, green, red, reserved per entry
    int32_t width = 0;
    int32_t height = 0;  // always positive
    bool topDown = false;
    int32_t bitsPerPixel = 0;  // 1, 4, 8, 16, 24 or 32
    int32_t colourCount = 0;   // entries of the colour table (palette-indexed images)
    std::size_t rowBytes = 0;
    uint32_t masks[3] = {0, 0, 0};  // red, green, blue masks of 16- and 32-bit images

    // 8-bit red, green, blue of the pixel (x, y), y counted from the top. Caller keeps
    // x and y inside the image.
    void Pixel(int32_t x, int32_t y, uint8_t rgb[3]) const;
    // The same as a 5-5-5 pixel, the low three bits of each channel dropped.
    uint16_t Pixel555(int32_t x, int32_t y) const;
};

// Largest width and height the reader accepts.
constexpr int32_t BmpMaxDimension = 16384;

// Checks the file and fills image. False, with image untouched, for anything malformed:
// short file, bad signature, sizes or offsets outside the bytes, unsupported kinds.
bool _readbmp(const uint8_t* data, std::size_t size, BmpImage& image);

// Copies image into the surface behind the device context at (x, y), cut to the surface.
void _bitblt(HDC dc, int32_t x, int32_t y, const BmpImage& image);

// Copies the bitmap resource "bitmap<id>.bmp" at its natural size into surface with its
// top-left corner at (x, y). A missing or malformed resource copies nothing. Returns the
// result of ReleaseDC (callers ignore it).
HRESULT _loadbitmap(Surface* surface, int resourceId, int x, int y);
