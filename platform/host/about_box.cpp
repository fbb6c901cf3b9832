/*
 * Turns 8-bit BMP icons carried in the program into 32-bit images, and paints the About box into
 * pixels the caller owns. _loadicon finds the resource by name and passes its bytes to
 * _decodeicon, which checks every size before it reads a palette entry or a pixel. _drawaboutbox
 * paints from back to front, so each later step covers the earlier ones: face, frames, group box,
 * icon, text. A missing icon only leaves its place empty.
 */
#include "platform/host/about_box.h"

#include <algorithm>
#include <cstdio>

#include "platform/resources.h"

const char* const AboutVersionText = "mofumofu  ver1.13";
const char* const AboutCredits[2] = {"mofu^2 Linux edition", "our own art and sound"};

namespace {

constexpr uint32_t Face = 0xFFD4D0C8;
constexpr uint32_t Text = 0xFF000000;
constexpr uint32_t Light = 0xFFFFFFFF;
constexpr uint32_t Shadow = 0xFF808080;
constexpr uint32_t Dark = 0xFF404040;

// Builds the value from single bytes, low byte first, so it works at any alignment and on any
// host: 0x28 then 0x01 gives 0x0128.
uint32_t Read16(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
}
uint32_t Read32(const uint8_t* p) {
    return Read16(p) | Read16(p + 2) << 16;
}

// Borrows the caller's pixels. The pitch counts pixels, not bytes, from one row to the next.
struct Canvas {
    uint32_t* pixels;
    int width;
    int height;
    int pitch;

    // Clips to the canvas first, so a rectangle partly outside paints just its overlap and one
    // wholly outside paints nothing: x = -2 with w = 5 fills columns 0 to 2.
    void Fill(int x, int y, int w, int h, uint32_t colour) const {
        const int x0 = std::max(x, 0), y0 = std::max(y, 0);
        const int x1 = std::min(x + w, width), y1 = std::min(y + h, height);
        for (int py = y0; py < y1; ++py) {
            for (int px = x0; px < x1; ++px)
                pixels[static_cast<size_t>(py) * static_cast<size_t>(pitch) + static_cast<size_t>(px)] =
                    colour;
        }
    }
    // A frame one pixel wide: topLeft along the top and left edges, bottomRight along the others.
    void Frame(int x, int y, int w, int h, uint32_t topLeft, uint32_t bottomRight) const {
        Fill(x, y, w, 1, topLeft);
        Fill(x, y, 1, h, topLeft);
        // Drawn after the top and left edges, so the top-right and bottom-left corners take the
        // bottomRight colour.
        Fill(x, y + h - 1, w, 1, bottomRight);
        Fill(x + w - 1, y, 1, h, bottomRight);
    }
};

}  // namespace

bool _decodeicon(const uint8_t* data, size_t size, IconImage& out) {
    out = IconImage{};
    // 54 bytes are the 14-byte file header and the 40-byte info header, so the fixed fields read
    // below all lie inside the data.
    if (data == nullptr || size < 54 || data[0] != 'B' || data[1] != 'M') return false;
    const uint32_t pixelOffset = Read32(data + 10);
    const uint32_t infoSize = Read32(data + 14);
    if (infoSize < 40 || infoSize > size - 14) return false;
    const int32_t width = static_cast<int32_t>(Read32(data + 18));
    const int32_t rawHeight = static_cast<int32_t>(Read32(data + 22));
    const uint32_t bits = Read16(data + 28);
    const uint32_t compression = Read32(data + 30);
    uint32_t colours = Read32(data + 46);
    // The height limits also make it harmless to negate rawHeight further down.
    if (bits != 8 || compression != 0 || width <= 0 || width > 256 || rawHeight == 0 || rawHeight < -256 ||
        rawHeight > 256)
        return false;
    // A count of 0 in the header stands for the full 256 entries of an 8-bit image.
    if (colours == 0) colours = 256;
    if (colours > 256) return false;
    const size_t paletteAt = 14 + static_cast<size_t>(infoSize);
    if (paletteAt + static_cast<size_t>(colours) * 4 > size) return false;
    const bool topDown = rawHeight < 0;
    const int height = topDown ? -rawHeight : rawHeight;
    // BMP rows are padded to a multiple of 4 bytes: a width of 30 gives 33 with the low two bits
    // cleared, which is 32.
    const size_t stride = (static_cast<size_t>(width) + 3) & ~static_cast<size_t>(3);
    // The offset is compared first, because size - pixelOffset would wrap round if the offset were
    // larger.
    if (pixelOffset > size || stride * static_cast<size_t>(height) > size - pixelOffset) return false;

    out.width = width;
    out.height = height;
    out.argb.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        // A positive height means the file stores its bottom row first, so with height 32 output
        // row 0 comes from file row 31.
        const int fileRow = topDown ? y : height - 1 - y;
        const uint8_t* row = data + pixelOffset + static_cast<size_t>(fileRow) * stride;
        for (int x = 0; x < width; ++x) {
            const uint8_t index = row[x];
            uint32_t colour = 0;  // outside the palette: transparent
            if (index != 0 && index < colours) {
                const uint8_t* entry = data + paletteAt + static_cast<size_t>(index) * 4;
                // Palette entries are stored blue, green, red and an unused byte. Alpha is set
                // here, so a pixel is either fully opaque or 0.
                colour = 0xFF000000u | static_cast<uint32_t>(entry[2]) << 16 |
                         static_cast<uint32_t>(entry[1]) << 8 | entry[0];
            }
            out.argb[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = colour;
        }
    }
    return true;
}

bool _loadicon(int iconId, IconImage& out) {
    char name[32];
    // Icon 107 is looked up as "icon107.bmp".
    std::snprintf(name, sizeof name, "icon%d.bmp", iconId);
    const EmbeddedResource* resource = _findresource(name);
    if (resource == nullptr) {
        out = IconImage{};
        return false;
    }
    return _decodeicon(resource->data, resource->size, out);
}

void _drawaboutbox(const BitmapFont& font, const IconImage& icon, uint32_t* pixels, int width, int height,
                   int pitch) {
    if (pixels == nullptr) return;
    const Canvas c{pixels, width, height, pitch};
    c.Fill(0, 0, width, height, Face);
    // The modal frame, raised, and inside it the client edge, sunken.
    c.Frame(0, 0, width, height, Face, Dark);
    c.Frame(1, 1, width - 2, height - 2, Light, Shadow);
    c.Frame(2, 2, width - 4, height - 4, Shadow, Light);
    c.Frame(3, 3, width - 6, height - 6, Dark, Face);
    // The group box: an etched line, shadow with light beside it.
    c.Frame(10, 8, width - 20, height - 16, Shadow, Shadow);
    // Shifted one pixel right and down from the shadow frame, so the left edge shows shadow in
    // column 10 and light in column 11.
    c.Frame(11, 9, width - 20, height - 16, Light, Light);
    c.Frame(10, 8, width - 21, height - 17, Shadow, Shadow);

    if (!icon.argb.empty()) {
        const int ix = width - 56, iy = 22;
        for (int y = 0; y < icon.height; ++y) {
            for (int x = 0; x < icon.width; ++x) {
                const uint32_t p = icon.argb[static_cast<size_t>(y) * static_cast<size_t>(icon.width) +
                                             static_cast<size_t>(x)];
                // Decoded alpha is all or nothing, so a test is enough and no blending is needed.
                // Fill clips whatever part of the icon falls outside.
                if ((p >> 24) != 0) c.Fill(ix + x, iy + y, 1, 1, p);
            }
        }
    }
    font.DrawText(AboutVersionText, 22, 30, Text, pixels, width, height, pitch);
    font.DrawText(AboutCredits[0], 40, 64, Text, pixels, width, height, pitch);
    font.DrawText(AboutCredits[1], 40, 84, Text, pixels, width, height, pitch);
}
