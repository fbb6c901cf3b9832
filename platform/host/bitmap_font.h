#pragma once
// The bitmap font of the menu bar and the About box: glyphs of 8 or 16 pixels wide and one
// height, read from font.fnt (made by tools/make_font.py), text given as UTF-8.
#include <cstddef>
#include <cstdint>
#include <vector>

struct FontGlyph {
    uint32_t codepoint = 0;
    int width = 0;                  // 8 or 16
    const uint8_t* rows = nullptr;  // height rows of width / 8 bytes, leftmost pixel in the top bit
};

// The next character of a UTF-8 string, moving text past it; U+FFFD for a malformed sequence
// (one byte skipped), 0 at the terminating NUL (text then stays put).
uint32_t _nextutf8(const char*& text);

class BitmapFont {
  public:
    // Takes a copy of the font file's bytes. False, and the font left empty, when the data are
    // malformed: short, wrong mark, glyphs out of order or rows outside the data.
    bool Load(const uint8_t* data, size_t size);
    // Loads the font carried inside the program.
    bool LoadResource(const char* name = "font.fnt");

    bool Empty() const { return glyphs.empty(); }
    int Height() const { return height; }
    size_t GlyphCount() const { return glyphs.size(); }
    // The glyph of that code point, or null.
    const FontGlyph* Find(uint32_t codepoint) const;
    // The glyph drawn for that code point: its own, else the replacement character's, else null.
    const FontGlyph* GlyphFor(uint32_t codepoint) const;
    // How far a character advances the pen: its glyph's width, 8 for one without a glyph.
    int Advance(uint32_t codepoint) const;
    int TextWidth(const char* utf8) const;
    bool PixelSet(const FontGlyph& glyph, int x, int y) const;

    // Draws the text with its top-left corner at (x, y) into 32-bit pixels, clipped to the
    // width x height area; returns the pen's x after the text.
    int DrawText(const char* utf8, int x, int y, uint32_t color, uint32_t* pixels, int width, int height,
                 int pitchPixels) const;

  private:
    std::vector<uint8_t> bytes;
    std::vector<FontGlyph> glyphs;
    int height = 0;
};
