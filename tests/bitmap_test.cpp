/*
 * Checks the BMP reader and the copying of its pictures into 16-bit surfaces. MakeBmp builds a
 * file in memory, a test may then damage or extend it, _readbmp parses it into a BmpImage, and
 * Pixel555 gives colours with five bits per channel. The copy tests pass that image to _bitblt
 * between GetDC and ReleaseDC, or let _loadbitmap fetch a resource by number, and then compare the
 * surface pixel by pixel. Palette, Rows and Expected describe one shared picture, so a change to
 * one must be carried into the others.
 */
#include "platform/bitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/resources.h"

namespace {

// Held in red, green, blue order; MakeBmp swaps it to the file's blue, green, red.
struct Rgb {
    uint8_t r, g, b;
};

// Writes the low byte first and drops bits above 16. The two bytes must already exist, as nothing
// is appended.
void Put16(std::vector<uint8_t>& out, std::size_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t>& out, std::size_t at, uint32_t v) {
    Put16(out, at, v & 0xFFFF);
    Put16(out, at + 2, v >> 16);
}

// A BMP file as ordinary tools write it: 14-byte file header, 40-byte information header,
// the colour table, then rows padded to four bytes, bottom row first unless top-down.
// rows[y] holds the pixels of row y counted from the top: colour indices, or for 24 bits
// three bytes blue, green, red per pixel.
std::vector<uint8_t> MakeBmp(int width, int height, int bits, bool topDown, const std::vector<Rgb>& palette,
                             const std::vector<std::vector<uint8_t>>& rows) {
    // Rounds the row's bits up to whole 32-bit words. Three 8-bit pixels are 24 bits, (24 + 31) /
    // 32 = 1 word, so 4 bytes; five take 8.
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
    const std::size_t tableBytes = palette.size() * 4;
    const std::size_t offset = 14 + 40 + tableBytes;
    // Zero filling supplies the row padding, the fourth byte of each colour entry and the
    // compression field at 30, where 0 means unpacked.
    std::vector<uint8_t> out(offset + rowBytes * height, 0);
    out[0] = 'B';
    out[1] = 'M';
    Put32(out, 2, static_cast<uint32_t>(out.size()));
    Put32(out, 10, static_cast<uint32_t>(offset));
    Put32(out, 14, 40);
    Put32(out, 18, static_cast<uint32_t>(width));
    // A negative height marks a file stored top row first.
    Put32(out, 22, static_cast<uint32_t>(topDown ? -height : height));
    Put16(out, 26, 1);
    Put16(out, 28, static_cast<uint32_t>(bits));
    Put32(out, 46, static_cast<uint32_t>(palette.size()));
    for (std::size_t i = 0; i < palette.size(); ++i) {
        out[54 + 4 * i] = palette[i].b;
        out[55 + 4 * i] = palette[i].g;
        out[56 + 4 * i] = palette[i].r;
    }
    for (int y = 0; y < height; ++y) {
        // With two rows stored bottom-up, row 0 goes to slot 1 and row 1 to slot 0.
        const std::size_t stored = topDown ? y : height - 1 - y;
        std::memcpy(&out[offset + stored * rowBytes], rows[y].data(), rows[y].size());
    }
    return out;
}

// A 3 x 2 picture: the art's dark background (4, 4, 4), white, and four colours.
const std::vector<Rgb> Palette = {{4, 4, 4},    {255, 255, 255}, {255, 0, 0},
                                  {8, 16, 248}, {0, 255, 0},     {7, 7, 7}};
const std::vector<std::vector<uint8_t>> Rows = {{0, 1, 2}, {3, 4, 5}};
// Each channel loses its low three bits: (8, 16, 248) becomes 1, 2, 31, while (4, 4, 4) and (7, 7,
// 7) both become 0.
const uint16_t Expected[2][3] = {{0, 0x7FFF, 0x7C00}, {(1 << 10) | (2 << 5) | 31, 0x03E0, 0}};

TEST(Bitmap, ReadsEightBitFilesStoredEitherWay) {
    for (bool topDown : {false, true}) {
        const std::vector<uint8_t> file = MakeBmp(3, 2, 8, topDown, Palette, Rows);
        BmpImage image;
        ASSERT_TRUE(_readbmp(file.data(), file.size(), image)) << topDown;
        EXPECT_EQ(image.width, 3);
        EXPECT_EQ(image.height, 2);
        EXPECT_EQ(image.colourCount, 6);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(image.Pixel555(x, y), Expected[y][x]) << x << "," << y << " " << topDown;
    }
}

TEST(Bitmap, ReadsFourAndTwentyFourBitFiles) {
    // The high half of a byte is the left pixel, so 0x01, 0x20 reads as indices 0, 1, 2 and a
    // spare half byte.
    const std::vector<uint8_t> four = MakeBmp(3, 2, 4, false, Palette, {{0x01, 0x20}, {0x34, 0x50}});
    BmpImage image;
    ASSERT_TRUE(_readbmp(four.data(), four.size(), image));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(image.Pixel555(x, y), Expected[y][x]) << x << "," << y;

    const std::vector<uint8_t> deep =
        MakeBmp(2, 1, 24, true, {}, {{4, 4, 4, 0, 0, 255}});  // blue, green, red per pixel
    ASSERT_TRUE(_readbmp(deep.data(), deep.size(), image));
    EXPECT_EQ(image.Pixel555(0, 0), 0);
    EXPECT_EQ(image.Pixel555(1, 0), 0x7C00);
}

TEST(Bitmap, ReadsSixteenAndThirtyTwoBitFilesWithTheirMasks) {
    // 32 bits, plain: blue, green, red, unused.
    std::vector<uint8_t> plain = MakeBmp(2, 1, 32, false, {}, {{255, 255, 255, 0, 0, 0, 255, 0}});
    BmpImage image;
    ASSERT_TRUE(_readbmp(plain.data(), plain.size(), image));
    EXPECT_EQ(image.Pixel555(0, 0), 0x7FFF);
    EXPECT_EQ(image.Pixel555(1, 0), 0x7C00);

    // 16 bits with 5-6-5 masks after the header: pure green, then pure red.
    std::vector<uint8_t> masked = MakeBmp(2, 1, 16, false, {}, {{0xE0, 0x07, 0x00, 0xF8}});
    // The three masks sit between the 40-byte header and the pixels, pushing the rows from 54 to
    // 66. The pixel offset below has to follow, or the masks would be read as pixels.
    masked.insert(masked.begin() + 54, 12, 0);
    Put32(masked, 10, 54 + 12);
    Put32(masked, 30, 3);  // the masks are given
    Put32(masked, 54, 0xF800);
    Put32(masked, 58, 0x07E0);
    Put32(masked, 62, 0x001F);
    ASSERT_TRUE(_readbmp(masked.data(), masked.size(), image));
    // Six bits of green shrink to five: 0x07E0 holds 63, which becomes 31.
    EXPECT_EQ(image.Pixel555(0, 0), 0x03E0);
    EXPECT_EQ(image.Pixel555(1, 0), 0x7C00);

    Put32(masked, 58, 0x0550);  // a mask with holes in it
    EXPECT_FALSE(_readbmp(masked.data(), masked.size(), image));
    // An empty mask is refused as well as a broken one.
    Put32(masked, 58, 0);
    EXPECT_FALSE(_readbmp(masked.data(), masked.size(), image));
}

TEST(Bitmap, IndexPastTheColourTableReadsBlack) {
    const std::vector<uint8_t> file = MakeBmp(2, 1, 8, false, {{255, 255, 255}}, {{0, 200}});
    BmpImage image;
    ASSERT_TRUE(_readbmp(file.data(), file.size(), image));
    EXPECT_EQ(image.Pixel555(0, 0), 0x7FFF);
    EXPECT_EQ(image.Pixel555(1, 0), 0);
}

TEST(Bitmap, EveryTruncationIsRefused) {
    // The file is 54 + 24 + 8 = 86 bytes. Its last byte is row padding, so even a file lacking
    // nothing but padding must fail.
    const std::vector<uint8_t> file = MakeBmp(3, 2, 8, false, Palette, Rows);
    for (std::size_t length = 0; length < file.size(); ++length) {
        // A copy of exactly that length, so any read past it is caught by the sanitizers.
        std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
        BmpImage image;
        EXPECT_FALSE(_readbmp(cut.data(), cut.size(), image)) << length;
    }
}

// One header field to overwrite in an otherwise valid file; the offset counts from the start of
// the file.
struct Damage {
    const char* name;
    std::size_t at;
    int bytes;  // 2 or 4
    uint32_t value;
};

TEST(Bitmap, MalformedHeadersAreRefused) {
    // Several values aim at arithmetic: 0x40000000 rows of 4 bytes make 2^32, which wraps to 0 in
    // 32 bits, and 0x80000000 has no positive counterpart in 32 bits. Offset 82 leaves 4 of the 8
    // pixel bytes. A table of 200 colours would end at 854 in an 86-byte file, and 1000 exceeds
    // what 8-bit indices can address.
    const Damage cases[] = {
        {"signature", 0, 2, 0x4141},
        {"pixel offset past the end", 10, 4, 0x7FFFFFF0},
        {"pixel offset inside the headers", 10, 4, 20},
        {"pixel offset leaving too few bytes", 10, 4, 14 + 40 + 24 + 4},
        {"header size zero", 14, 4, 0},
        {"header size past the end", 14, 4, 124000},
        {"width zero", 18, 4, 0},
        {"negative width", 18, 4, static_cast<uint32_t>(-3)},
        {"huge width", 18, 4, 100000},
        {"huge height", 22, 4, 0x40000000},
        {"most negative height", 22, 4, 0x80000000},
        {"height zero", 22, 4, 0},
        {"two planes", 26, 2, 2},
        {"seven bits", 28, 2, 7},
        {"run-length packed", 30, 4, 1},
        {"colour table past the end", 46, 4, 200},
        {"colour table too long", 46, 4, 1000},
    };
    for (const Damage& d : cases) {
        std::vector<uint8_t> file = MakeBmp(3, 2, 8, false, Palette, Rows);
        if (d.bytes == 2) {
            Put16(file, d.at, d.value);
        } else {
            Put32(file, d.at, d.value);
        }
        BmpImage image;
        // A marker value that the picture's real width, 3, cannot be mistaken for.
        image.width = 77;
        EXPECT_FALSE(_readbmp(file.data(), file.size(), image)) << d.name;
        EXPECT_EQ(image.width, 77) << d.name;  // untouched on failure
    }
    BmpImage image;
    // A null pointer must be refused even when the stated size is not zero.
    EXPECT_FALSE(_readbmp(nullptr, 100, image));
}

TEST(Bitmap, CopyIntoASurfaceIsCutToIt) {
    const std::vector<uint8_t> file = MakeBmp(3, 2, 8, false, Palette, Rows);
    BmpImage image;
    ASSERT_TRUE(_readbmp(file.data(), file.size(), image));
    Surface s(3, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) s.At(x, y) = 0x1111;
    HDC dc = nullptr;
    ASSERT_EQ(s.GetDC(&dc), DD_OK);
    // At (-1, 2) the picture's column 0 is off the left and its row 1 is below the surface, so
    // columns 1 and 2 of row 0 land at x 0 and 1.
    _bitblt(dc, -1, 2, image);
    ASSERT_EQ(s.ReleaseDC(dc), DD_OK);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            const uint16_t expected = (y == 2 && x < 2) ? Expected[0][x + 1] : 0x1111;
            EXPECT_EQ(s.At(x, y), expected) << x << "," << y;
        }
    }
}

// An 8-bit picture copied into a surface, stored either way and placed partly off either
// side: each pixel its colour, an index past the colour table black, the rest untouched.
struct PlacedCopyCase {
    const char* name;
    bool topDown;
    int32_t x;
    int32_t y;
};

TEST(Bitmap, EightBitCopyPlacesEveryPixelWithItsColour) {
    const std::vector<Rgb> table = {{255, 255, 255}, {255, 0, 0}, {8, 16, 248}};
    const uint16_t colour[3] = {0x7FFF, 0x7C00, (1 << 10) | (2 << 5) | 31};
    std::vector<std::vector<uint8_t>> rows(3, std::vector<uint8_t>(5));
    // Mixes valid indices with 250, which lies past the three-colour table. Row 0 becomes 0, 1, 2,
    // 250, 1.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            rows[y][x] = static_cast<uint8_t>((x + 2 * y) % 4 == 3 ? 250 : (x + y) % 3);
    // At (-2, -1) picture columns 2 to 4 and rows 1 to 2 remain; at (4, 3) columns 0 to 2 and rows
    // 0 to 1 do.
    const PlacedCopyCase cases[] = {
        {"bottom-up inside", false, 1, 1},
        {"top-down inside", true, 1, 1},
        {"off the left and top", false, -2, -1},
        {"off the right and bottom", true, 4, 3},
    };
    for (const PlacedCopyCase& c : cases) {
        const std::vector<uint8_t> file = MakeBmp(5, 3, 8, c.topDown, table, rows);
        BmpImage image;
        ASSERT_TRUE(_readbmp(file.data(), file.size(), image)) << c.name;
        Surface s(7, 5);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) s.At(x, y) = 0x1111;
        HDC dc = nullptr;
        ASSERT_EQ(s.GetDC(&dc), DD_OK);
        _bitblt(dc, c.x, c.y, image);
        ASSERT_EQ(s.ReleaseDC(dc), DD_OK);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) {
                // Maps the surface pixel back into the picture; a result outside 5 x 3 means the
                // fill colour must have survived.
                const int px = x - c.x;
                const int py = y - c.y;
                uint16_t expected = 0x1111;
                if (px >= 0 && px < 5 && py >= 0 && py < 3) {
                    const uint8_t index = rows[py][px];
                    expected = index < 3 ? colour[index] : 0;
                }
                EXPECT_EQ(s.At(x, y), expected) << c.name << " at " << x << "," << y;
            }
    }
}

TEST(Bitmap, LoadingAMissingResourceCopiesNothing) {
    Surface s(4, 4);
    s.At(1, 1) = 0x2222;
    // A missing resource counts as success, and the surface must not stay locked afterwards.
    EXPECT_EQ(_loadbitmap(&s, 9999, 0, 0), DD_OK);
    EXPECT_EQ(s.At(1, 1), 0x2222);
    EXPECT_FALSE(s.IsLocked());
}

TEST(Bitmap, LoadingIntoABusySurfaceCopiesNothing) {
    // The surface has the sheet's full size, so clipping cannot explain an absent copy; the held
    // lock must.
    Surface s(512, 256);
    DDSURFACEDESC desc{};
    ASSERT_EQ(s.Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_NE(_loadbitmap(&s, 129, 0, 0), DD_OK);
    // The test's own lock is released before the pixels are examined.
    s.Unlock(nullptr);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 512; ++x) ASSERT_EQ(s.At(x, y), 0);
}

TEST(Bitmap, LoadingTheSpriteSheetCopiesItPixelForPixel) {
    const EmbeddedResource* resource = _findresource("bitmap129.bmp");
    ASSERT_NE(resource, nullptr);
    BmpImage image;
    ASSERT_TRUE(_readbmp(resource->data, resource->size, image));
    ASSERT_EQ(image.width, 512);
    ASSERT_EQ(image.height, 256);
    Surface s(512, 256);
    EXPECT_EQ(_loadbitmap(&s, 129, 0, 0), DD_OK);
    // Counts pixels that are not black, since an all-black picture would match an untouched
    // surface and prove nothing.
    int drawn = 0;
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 512; ++x) {
            ASSERT_EQ(s.At(x, y), image.Pixel555(x, y)) << x << "," << y;
            drawn += s.At(x, y) != 0;
        }
    }
    EXPECT_GT(drawn, 0);
}

}  // namespace
