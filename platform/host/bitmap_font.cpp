/*
 * Parses a table of one-bit glyphs out of a byte block and paints UTF-8 text with them into 32-bit
 * pixels. Load copies the block and checks every entry before the font counts as filled; the
 * glyphs point into that copy, so they last only until the next Load. Measuring and drawing walk a
 * string with the same decoder and the same fallback glyph, which keeps TextWidth equal to the
 * distance DrawText moves the pen.
 */
#include "platform/host/bitmap_font.h"

#include <algorithm>
#include <cstring>

#include "platform/resources.h"

namespace {

// Little-endian, put together byte by byte, so p needs no alignment: the bytes 34 12 give 0x1234.
uint32_t Read16(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
}
uint32_t Read32(const uint8_t* p) {
    return Read16(p) | Read16(p + 2) << 16;
}

constexpr size_t HeaderSize = 12;
constexpr size_t EntrySize = 12;
constexpr uint32_t Replacement = 0xFFFD;

}  // namespace

uint32_t _nextutf8(const char*& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    if (p[0] == 0) return 0;
    int length = 0;
    uint32_t cp = 0;
    uint32_t least = 0;
    if (p[0] < 0x80) {
        ++text;
        return p[0];
    } else if ((p[0] & 0xE0) == 0xC0) {
        length = 2;
        cp = p[0] & 0x1F;
        // The smallest code point that needs this many bytes; anything below it is an overlong
        // form and is refused after the loop.
        least = 0x80;
    } else if ((p[0] & 0xF0) == 0xE0) {
        length = 3;
        cp = p[0] & 0x0F;
        least = 0x800;
    } else if ((p[0] & 0xF8) == 0xF0) {
        length = 4;
        cp = p[0] & 0x07;
        least = 0x10000;
    } else {
        ++text;
        return Replacement;
    }
    for (int i = 1; i < length; ++i) {
        // A NUL here is not a continuation byte, so the string's end is never passed.
        if ((p[i] & 0xC0) != 0x80) {
            // Only the first byte is dropped, so a good character after a broken one survives: E3
            // 41 gives U+FFFD and then 'A'.
            ++text;
            return Replacement;
        }
        // Each continuation byte adds six bits: E3 81 82 goes 0x3, 0xC1, 0x3042.
        cp = cp << 6 | (p[i] & 0x3F);
    }
    // Without the overlong test C0 80 would decode to 0, which callers take for the end of the
    // string. Surrogates are not characters and are refused too.
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++text;
        return Replacement;
    }
    text += length;
    return cp;
}

bool BitmapFont::Load(const uint8_t* data, size_t size) {
    bytes.clear();
    glyphs.clear();
    height = 0;
    if (data == nullptr || size < HeaderSize || std::memcmp(data, "MFNT", 4) != 0 || Read16(data + 4) != 1)
        return false;
    const int glyphHeight = static_cast<int>(Read16(data + 6));
    const uint32_t count = Read32(data + 8);
    // Dividing the room left avoids a product that a huge count could overflow: 36 bytes hold at
    // most (36 - 12) / 12 = 2 entries.
    if (glyphHeight <= 0 || glyphHeight > 64 || count > (size - HeaderSize) / EntrySize) return false;
    bytes.assign(data, data + size);
    glyphs.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = bytes.data() + HeaderSize + static_cast<size_t>(i) * EntrySize;
        FontGlyph glyph;
        glyph.codepoint = Read32(entry);
        glyph.width = static_cast<int>(Read16(entry + 4));
        const uint32_t offset = Read32(entry + 8);
        const size_t rowsSize = static_cast<size_t>(glyph.width / 8) * static_cast<size_t>(glyphHeight);
        const bool widthOk = glyph.width == 8 || glyph.width == 16;
        // Strictly rising code points are what the binary search in Find relies on; a duplicate
        // fails here as well.
        const bool ordered = glyphs.empty() || glyphs.back().codepoint < glyph.codepoint;
        // The offset is tested before the subtraction, which would otherwise wrap around.
        if (!widthOk || !ordered || offset > size || rowsSize > size - offset) {
            bytes.clear();
            glyphs.clear();
            return false;
        }
        // Points into the font's own copy, which must not be resized while glyphs refer to it.
        glyph.rows = bytes.data() + offset;
        glyphs.push_back(glyph);
    }
    height = glyphHeight;
    return true;
}

bool BitmapFont::LoadResource(const char* name) {
    const EmbeddedResource* resource = _findresource(name);
    if (resource == nullptr) return false;
    return Load(resource->data, resource->size);
}

const FontGlyph* BitmapFont::Find(uint32_t codepoint) const {
    const auto it = std::lower_bound(glyphs.begin(), glyphs.end(), codepoint,
                                     [](const FontGlyph& g, uint32_t cp) { return g.codepoint < cp; });
    if (it == glyphs.end() || it->codepoint != codepoint) return nullptr;
    return &*it;
}

const FontGlyph* BitmapFont::GlyphFor(uint32_t codepoint) const {
    const FontGlyph* glyph = Find(codepoint);
    return glyph != nullptr ? glyph : Find(Replacement);
}

int BitmapFont::Advance(uint32_t codepoint) const {
    const FontGlyph* glyph = GlyphFor(codepoint);
    return glyph != nullptr ? glyph->width : 8;
}

int BitmapFont::TextWidth(const char* utf8) const {
    if (utf8 == nullptr) return 0;
    int width = 0;
    for (uint32_t cp = _nextutf8(utf8); cp != 0; cp = _nextutf8(utf8)) width += Advance(cp);
    return width;
}

bool BitmapFont::PixelSet(const FontGlyph& glyph, int x, int y) const {
    if (glyph.rows == nullptr || x < 0 || y < 0 || x >= glyph.width || y >= height) return false;
    const int rowBytes = glyph.width / 8;
    // The top bit is the leftmost pixel: x = 10 reads the row's second byte, shifted right by 7 -
    // 2 = 5.
    return (glyph.rows[y * rowBytes + x / 8] >> (7 - x % 8) & 1) != 0;
}

int BitmapFont::DrawText(const char* utf8, int x, int y, uint32_t color, uint32_t* pixels, int width,
                         int areaHeight, int pitchPixels) const {
    if (utf8 == nullptr) return x;
    for (uint32_t cp = _nextutf8(utf8); cp != 0; cp = _nextutf8(utf8)) {
        const FontGlyph* glyph = GlyphFor(cp);
        if (glyph != nullptr && pixels != nullptr) {
            for (int gy = 0; gy < height; ++gy) {
                const int py = y + gy;
                // Clipping skips pixels only; the pen still moves on, so the returned x does not
                // depend on the area.
                if (py < 0 || py >= areaHeight) continue;
                for (int gx = 0; gx < glyph->width; ++gx) {
                    const int px = x + gx;
                    if (px < 0 || px >= width || !PixelSet(*glyph, gx, gy)) continue;
                    pixels[static_cast<size_t>(py) * static_cast<size_t>(pitchPixels) +
                           static_cast<size_t>(px)] = color;
                }
            }
        }
        x += glyph != nullptr ? glyph->width : 8;
    }
    return x;
}
