#pragma once
// The About box (dialog 103) as it is drawn: the program's icon, a group box, the version line
// and two lines of credits, on a small borderless frame. Also reads the icons carried in the
// program. Knows nothing of SDL; it draws into 32-bit 0xAARRGGBB pixels.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/host/bitmap_font.h"

constexpr int AboutWidth = 232;
constexpr int AboutHeight = 124;
extern const char* const AboutVersionText;
extern const char* const AboutCredits[2];

struct IconImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;  // top row first; palette entry 0 is fully transparent
};

// Reads an 8-bit BMP icon (bottom-up or top-down, up to 256 colours, no compression).
// False, with the image left empty, for anything else or a file cut short.
bool _decodeicon(const uint8_t* data, size_t size, IconImage& out);
// Icon 107 or 108, from the files carried in the program.
bool _loadicon(int iconId, IconImage& out);

void _drawaboutbox(const BitmapFont& font, const IconImage& icon, uint32_t* pixels, int width, int height,
                   int pitchPixels);
