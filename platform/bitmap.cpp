/*
 * Draws embedded BMP pictures into 16-bit surfaces. _loadbitmap finds the resource by name,
 * _readbmp checks its headers and describes the bytes in a BmpImage, and _bitblt converts the
 * visible part to 5-5-5 pixels. The checks are made once, in _readbmp: Pixel, Channel and _bitblt
 * read through the view without testing offsets or masks again, so a BmpImage filled in any other
 * way has to keep the same rules.
 */
#include "platform/bitmap.h"

#include <algorithm>
#include <cstdio>

#include "platform/resources.h"
#include "platform/trace.h"

namespace {

constexpr std::size_t FileHeaderSize = 14;
constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_BITFIELDS = 3;

// Built byte by byte, low byte first, so p needs no alignment and the machine's byte order does
// not matter.
uint32_t Read16(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8);
}
uint32_t Read32(const uint8_t* p) {
    return Read16(p) | (Read16(p + 2) << 16);
}

// A channel of a 16- or 32-bit pixel widened to 8 bits.
uint8_t Channel(uint32_t pixel, uint32_t mask) {
    // Needs a non-zero mask, or this loop would find no bit to stop at; _readbmp refuses zero
    // masks through Contiguous.
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    // The test against 32 comes first, so a mask reaching bit 31 never causes a shift by 32.
    int bits = 0;
    while (shift + bits < 32 && ((mask >> (shift + bits)) & 1) != 0) ++bits;
    const uint32_t value = (pixel & mask) >> shift;
    // The channel's largest value, scaled to 255. Mask 0x7C00 has shift 10 and 5 bits, so top is
    // 31 and a value of 16 becomes 16 * 255 / 31 = 131. 64 bits leave room for a mask of 32 ones.
    const uint64_t top = (uint64_t{1} << bits) - 1;
    return static_cast<uint8_t>(static_cast<uint64_t>(value) * 255 / top);
}

bool Contiguous(uint32_t mask) {
    if (mask == 0) return false;
    while ((mask & 1) == 0) mask >>= 1;
    // With the low zeros gone, an unbroken run of ones plus 1 shares no bit with itself: 0x1F &
    // 0x20 is 0, while 0x1B & 0x1C leaves 0x18.
    return (mask & (mask + 1)) == 0;
}

}  // namespace

void BmpImage::Pixel(int32_t x, int32_t y, uint8_t rgb[3]) const {
    // Rows are stored bottom first unless topDown is set: in a picture 32 high, y 0 is stored row
    // 31.
    const int32_t row = topDown ? y : height - 1 - y;
    const uint8_t* p = pixels + static_cast<std::size_t>(row) * rowBytes;
    if (bitsPerPixel <= 8) {
        uint32_t index = 0;
        if (bitsPerPixel == 8) {
            index = p[x];
        } else if (bitsPerPixel == 4) {
            // Two pixels a byte, the left one in the high half: x 5 is the low half of byte 2.
            index = (p[x / 2] >> ((x & 1) != 0 ? 0 : 4)) & 0x0F;
        } else {
            // Eight pixels a byte, the leftmost in the top bit: x 10 is byte 1 shifted right by 5.
            index = (p[x / 8] >> (7 - x % 8)) & 1;
        }
        // An index past the colour table reads as black.
        if (index >= static_cast<uint32_t>(colourCount)) {
            rgb[0] = rgb[1] = rgb[2] = 0;
            return;
        }
        // Table entries take four bytes and begin with blue, so the channels are swapped into red,
        // green, blue order.
        const uint8_t* entry = colours + index * 4;
        rgb[0] = entry[2];
        rgb[1] = entry[1];
        rgb[2] = entry[0];
    } else if (bitsPerPixel == 24) {
        const uint8_t* q = p + static_cast<std::size_t>(x) * 3;
        rgb[0] = q[2];
        rgb[1] = q[1];
        rgb[2] = q[0];
    } else {
        const uint32_t value = bitsPerPixel == 16 ? Read16(p + static_cast<std::size_t>(x) * 2)
                                                  : Read32(p + static_cast<std::size_t>(x) * 4);
        rgb[0] = Channel(value, masks[0]);
        rgb[1] = Channel(value, masks[1]);
        rgb[2] = Channel(value, masks[2]);
    }
}

uint16_t BmpImage::Pixel555(int32_t x, int32_t y) const {
    uint8_t rgb[3];
    Pixel(x, y, rgb);
    return _rgb555(rgb[0], rgb[1], rgb[2]);
}

bool _readbmp(const uint8_t* data, std::size_t size, BmpImage& image) {
    // 54 bytes cover both headers in their shortest form, so the fixed-offset reads below stay
    // inside the data.
    if (data == nullptr || size < FileHeaderSize + 40) return false;
    if (data[0] != 'B' || data[1] != 'M') return false;
    const uint64_t pixelOffset = Read32(data + 10);
    const uint32_t headerSize = Read32(data + 14);
    // The information header of 40 bytes and its later, longer forms.
    if (headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 && headerSize != 124)
        return false;
    if (FileHeaderSize + headerSize > size) return false;
    const uint8_t* info = data + FileHeaderSize;
    const int64_t width = static_cast<int32_t>(Read32(info + 4));
    // Held in 64 bits so that negating the lowest 32-bit height cannot overflow. A negative height
    // marks rows stored top first.
    const int64_t rawHeight = static_cast<int32_t>(Read32(info + 8));
    const uint32_t planes = Read16(info + 12);
    const uint32_t bits = Read16(info + 14);
    const uint32_t compression = Read32(info + 16);
    const uint32_t coloursUsed = Read32(info + 32);
    const int64_t height = rawHeight < 0 ? -rawHeight : rawHeight;
    if (planes != 1) return false;
    if (width <= 0 || width > BmpMaxDimension || height == 0 || height > BmpMaxDimension) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;

    // Filled apart from image, which is assigned only after the last check has passed.
    BmpImage result;
    std::size_t tableOffset = FileHeaderSize + headerSize;
    if (compression == BI_BITFIELDS) {
        if (bits != 16 && bits != 32) return false;
        // The masks sit at this place in both cases: right after a 40-byte header, or as part of a
        // longer one.
        const uint8_t* maskAt = info + 40;
        if (headerSize == 40) {
            // The three masks follow the 40-byte header.
            if (tableOffset + 12 > size) return false;
            tableOffset += 12;
        }
        for (int i = 0; i < 3; ++i) result.masks[i] = Read32(maskAt + 4 * i);
    } else if (compression == BI_RGB) {
        if (bits == 16) {
            result.masks[0] = 0x7C00;
            result.masks[1] = 0x03E0;
            result.masks[2] = 0x001F;
        } else if (bits == 32) {
            result.masks[0] = 0x00FF0000;
            result.masks[1] = 0x0000FF00;
            result.masks[2] = 0x000000FF;
        }
    } else {
        return false;  // run-length and other packed forms are not read
    }
    if (bits == 16 || bits == 32) {
        for (uint32_t mask : result.masks) {
            // Channel depends on both tests: one unbroken run of bits, and none above the 16 that
            // a 16-bit pixel has.
            if (!Contiguous(mask) || (bits == 16 && mask > 0xFFFF)) return false;
        }
    }

    if (bits <= 8) {
        // A count of 0 stands for the full table, 16 entries at 4 bits. A shorter table is
        // accepted, so pixel indices may lie past its end.
        const uint64_t count = coloursUsed != 0 ? coloursUsed : (uint64_t{1} << bits);
        if (count > 256) return false;
        if (tableOffset + count * 4 > size) return false;
        result.colours = data + tableOffset;
        result.colourCount = static_cast<int32_t>(count);
    }

    // Rows are padded to whole 4-byte units: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 = 4
    // units, 16 bytes.
    const uint64_t rowBytes = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
    // pixelOffset is held to size here, so the subtraction in the next test cannot wrap below
    // zero.
    if (pixelOffset < tableOffset || pixelOffset > size) return false;
    if (rowBytes * static_cast<uint64_t>(height) > size - pixelOffset) return false;

    result.pixels = data + pixelOffset;
    result.width = static_cast<int32_t>(width);
    result.height = static_cast<int32_t>(height);
    result.topDown = rawHeight < 0;
    result.bitsPerPixel = static_cast<int32_t>(bits);
    result.rowBytes = static_cast<std::size_t>(rowBytes);
    image = result;
    return true;
}

void _bitblt(HDC dc, int32_t x, int32_t y, const BmpImage& image) {
    if (dc == nullptr || dc->surface == nullptr || image.pixels == nullptr) return;
    Surface& surface = *dc->surface;
    // Cut to the surface, as a device context clips what is drawn into it.
    const int64_t firstX = x < 0 ? -static_cast<int64_t>(x) : 0;
    const int64_t firstY = y < 0 ? -static_cast<int64_t>(y) : 0;
    // The bounds count in image pixels: 16 columns drawn at x 250 on a surface 256 wide stop at
    // column 6, and at x -4 they start at column 4.
    const int64_t lastX = std::min<int64_t>(image.width, static_cast<int64_t>(surface.Width()) - x);
    const int64_t lastY = std::min<int64_t>(image.height, static_cast<int64_t>(surface.Height()) - y);
    if (image.bitsPerPixel == 8) {
        // Each colour of the table converted once; an index past the table reads as black.
        uint16_t colours[256] = {};
        for (int32_t i = 0; i < image.colourCount && i < 256; ++i) {
            const uint8_t* entry = image.colours + static_cast<std::size_t>(i) * 4;
            colours[i] = _rgb555(entry[2], entry[1], entry[0]);
        }
        for (int64_t row = firstY; row < lastY; ++row) {
            const int64_t stored = image.topDown ? row : image.height - 1 - row;
            const uint8_t* from = image.pixels + static_cast<std::size_t>(stored) * image.rowBytes;
            uint16_t* to = &surface.At(static_cast<int>(x + firstX), static_cast<int>(y + row));
            for (int64_t col = firstX; col < lastX; ++col) *to++ = colours[from[col]];
        }
        return;
    }
    // The other depths are decoded pixel by pixel; Pixel takes care of the row order here.
    for (int64_t row = firstY; row < lastY; ++row) {
        for (int64_t col = firstX; col < lastX; ++col) {
            surface.At(static_cast<int>(x + col), static_cast<int>(y + row)) =
                image.Pixel555(static_cast<int32_t>(col), static_cast<int32_t>(row));
        }
    }
}

HRESULT _loadbitmap(Surface* surface, int resourceId, int x, int y) {
    if (surface == nullptr) return DDERR_INVALIDPARAMS;
    HDC dc = nullptr;
    const HRESULT got = surface->GetDC(&dc);
    char name[32];
    // Id 129 gives bitmap129.bmp.
    std::snprintf(name, sizeof name, "bitmap%d.bmp", resourceId);
    const EmbeddedResource* resource = _findresource(name);
    BmpImage image;
    if (got == DD_OK && resource != nullptr && _readbmp(resource->data, resource->size, image)) {
        _bitblt(dc, x, y, image);
    }
    // The context is released even when no picture was drawn, so the surface does not stay tied to
    // it.
    return got == DD_OK ? surface->ReleaseDC(dc) : surface->ReleaseDC(nullptr);
}
