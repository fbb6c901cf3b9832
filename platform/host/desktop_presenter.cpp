#include "platform/host/desktop_presenter.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace {

// A 5-5-5 pixel as eight bits a channel in the places of a window pixel with red in bits
// 16-23, green in 8-15 and blue in 0-7, each channel's top bits repeated below it as the
// colour table does (31 becomes 255). The sixteenth bit is not colour.
constexpr uint32_t ExpandColour(uint32_t v) {
    return ((v & 0x7C00u) << 9) | ((v & 0x7000u) << 4) | ((v & 0x03E0u) << 6) | ((v & 0x0380u) << 1) |
           ((v & 0x001Fu) << 3) | ((v & 0x001Cu) >> 2);
}

// One row of the frame at the window's own size; `fill` holds the other bits of every pixel
// (alpha). Eight pixels at a time in 16-bit lanes: a five-bit channel c times 33 is c << 5 | c,
// so shifted down by two it is the channel's eight bits. Blue and green are multiplied in
// place, red is taken from the high half of a product; the two 16-bit halves of each window
// pixel are then interleaved.
void ExpandRow(const uint16_t* source, uint32_t* out, int width, uint32_t fill) {
    int x = 0;
#if defined(__SSE2__)
    const __m128i blueMask = _mm_set1_epi16(0x001F), greenMask = _mm_set1_epi16(0x03E0);
    const __m128i redMask = _mm_set1_epi16(0x7C00), highByte = _mm_set1_epi16(static_cast<short>(0xFF00));
    const __m128i times33 = _mm_set1_epi16(33), times66 = _mm_set1_epi16(66), redScale = _mm_set1_epi16(528);
    const __m128i fillLow = _mm_set1_epi16(static_cast<short>(fill & 0xFFFF));
    const __m128i fillHigh = _mm_set1_epi16(static_cast<short>(fill >> 16));
    for (; x + 8 <= width; x += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x));
        // Blue: (b * 33) >> 2. Green: (g << 5) * 66 is (g * 33) << 6, whose high byte is
        // g * 33 >> 2. Red: (r << 10) * 528 >> 16 is r * 33 >> 2.
        const __m128i blue = _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(v, blueMask), times33), 2);
        const __m128i green = _mm_and_si128(_mm_mullo_epi16(_mm_and_si128(v, greenMask), times66), highByte);
        const __m128i red = _mm_mulhi_epu16(_mm_and_si128(v, redMask), redScale);
        const __m128i low = _mm_or_si128(_mm_or_si128(blue, green), fillLow);
        const __m128i high = _mm_or_si128(red, fillHigh);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_unpacklo_epi16(low, high));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 4), _mm_unpackhi_epi16(low, high));
    }
#endif
    for (; x < width; ++x) out[x] = fill | ExpandColour(source[x]);
}

// True when ExpandRow gives the table's value for every 5-5-5 pixel.
bool ExpandRowMatches(const std::vector<uint32_t>& table, uint32_t fill) {
    std::array<uint16_t, 256> source{};
    std::array<uint32_t, 256> out{};
    for (uint32_t start = 0; start < 32768; start += 256) {
        for (uint32_t i = 0; i < 256; ++i) source[i] = static_cast<uint16_t>(start + i);
        // Rows of 251 pixels: the eight-at-a-time part and the rest, both.
        ExpandRow(source.data(), out.data(), 251, fill);
        ExpandRow(source.data() + 251, out.data() + 251, 5, fill);
        for (uint32_t i = 0; i < 256; ++i) {
            if (out[i] != table[start + i]) return false;
        }
    }
    return true;
}

}  // namespace

bool DesktopPresenter::Keep(const uint16_t* pixels, int width, int height, int pitch) {
    if (pixels == nullptr || width <= 0 || height <= 0 || pitch < width) return false;
    frame.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        std::memcpy(&frame[static_cast<size_t>(y) * static_cast<size_t>(width)],
                    pixels + static_cast<size_t>(y) * static_cast<size_t>(pitch),
                    static_cast<size_t>(width) * 2);
    }
    frameWidth = width;
    frameHeight = height;
    if (debug && !framePresented)
        std::fprintf(stderr, "mofu window: first frame %dx%d presented\n", width, height);
    framePresented = true;
    return true;
}

bool DesktopPresenter::BuildColourTable(const SDL_PixelFormat* format) {
    if (format->format == colourTableFormat && !colourTable.empty()) return true;
    colourTable.assign(32768, 0);
    for (uint32_t v = 0; v < 32768; ++v) {
        const uint32_t r = v >> 10 & 31, g = v >> 5 & 31, b = v & 31;
        colourTable[v] = SDL_MapRGB(format, static_cast<Uint8>(r << 3 | r >> 2),
                                    static_cast<Uint8>(g << 3 | g >> 2), static_cast<Uint8>(b << 3 | b >> 2));
    }
    colourTableFormat = format->format;
    colourFill = colourTable[0];
    colourComputed = format->BytesPerPixel == 4;
    for (uint32_t v = 0; v < 32768 && colourComputed; ++v)
        colourComputed = colourTable[v] == (colourFill | ExpandColour(v));
    colourComputed = colourComputed && ExpandRowMatches(colourTable, colourFill);
    if (debug) {
        std::fprintf(stderr, "mofu window: frame pixels %s for the window format %s\n",
                     colourComputed ? "worked out" : "looked up", SDL_GetPixelFormatName(format->format));
    }
    return true;
}

void DesktopPresenter::BuildMaps(int width, int height) {
    if (mapSourceWidth == frameWidth && mapSourceHeight == frameHeight && mapWidth == width &&
        mapHeight == height)
        return;
    columnMap.resize(static_cast<size_t>(width));
    rowMap.resize(static_cast<size_t>(height));
    for (int x = 0; x < width; ++x)
        columnMap[static_cast<size_t>(x)] = static_cast<int>(static_cast<int64_t>(x) * frameWidth / width);
    for (int y = 0; y < height; ++y)
        rowMap[static_cast<size_t>(y)] = static_cast<int>(static_cast<int64_t>(y) * frameHeight / height);
    mapSourceWidth = frameWidth;
    mapSourceHeight = frameHeight;
    mapWidth = width;
    mapHeight = height;
}

void DesktopPresenter::DrawClient(SDL_Surface* surface, int top, int windowWidth, int clientHeight) {
    const int width = std::min(windowWidth, surface->w);
    const int height = std::min(clientHeight, surface->h - top);
    if (width <= 0 || height <= 0) return;
    const bool locked = SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) == 0;
    if (SDL_MUSTLOCK(surface) && !locked) return;
    auto* base = static_cast<uint8_t*>(surface->pixels);
    const int bytes = surface->format->BytesPerPixel;
    if (frame.empty()) {
        for (int y = 0; y < height; ++y)
            std::memset(base + static_cast<size_t>(top + y) * static_cast<size_t>(surface->pitch), 0,
                        static_cast<size_t>(width * bytes));
    } else {
        BuildColourTable(surface->format);
        BuildMaps(width, height);
        const uint32_t* table = colourTable.data();
        for (int y = 0; y < height; ++y) {
            uint8_t* row = base + static_cast<size_t>(top + y) * static_cast<size_t>(surface->pitch);
            if (y > 0 && rowMap[static_cast<size_t>(y)] == rowMap[static_cast<size_t>(y - 1)]) {
                std::memcpy(row, row - surface->pitch, static_cast<size_t>(width * bytes));
                continue;
            }
            const uint16_t* source = frame.data() + static_cast<size_t>(rowMap[static_cast<size_t>(y)]) *
                                                        static_cast<size_t>(frameWidth);
            if (colourComputed && width == frameWidth) {
                // The window at its own size: no column map to look through.
                ExpandRow(source, reinterpret_cast<uint32_t*>(row), width, colourFill);
            } else if (bytes == 4 && width == frameWidth) {
                auto* out = reinterpret_cast<uint32_t*>(row);
                for (int x = 0; x < width; ++x) out[x] = table[source[x] & 0x7FFF];
            } else if (colourComputed) {
                auto* out = reinterpret_cast<uint32_t*>(row);
                for (int x = 0; x < width; ++x)
                    out[x] = colourFill | ExpandColour(source[columnMap[static_cast<size_t>(x)]]);
            } else if (bytes == 4) {
                auto* out = reinterpret_cast<uint32_t*>(row);
                for (int x = 0; x < width; ++x)
                    out[x] = table[source[columnMap[static_cast<size_t>(x)]] & 0x7FFF];
            } else {
                for (int x = 0; x < width; ++x) {
                    const uint32_t pixel = table[source[columnMap[static_cast<size_t>(x)]] & 0x7FFF];
                    std::memcpy(row + x * bytes, &pixel, static_cast<size_t>(bytes));
                }
            }
        }
    }
    if (locked) SDL_UnlockSurface(surface);
}
