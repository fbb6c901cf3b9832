/*
 * Checks the Surface class pixel by pixel: plain and keyed copies, scaled copies, colour fills,
 * locks, device contexts, loss and presenting. A typical test fills a target with one marker
 * value, runs a single blit, then compares the target with a result worked out separately, so a
 * pixel written outside the rectangle shows up as well as a wrong one inside. The helpers below
 * reach pixels through At, which keeps the tests independent of row padding. Refused calls are
 * checked for their exact error code, and several also for leaving the pixels alone.
 */
#include "platform/surface.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "platform/host/headless_host.h"

namespace {

// Every pixel of a surface, row by row, tightly packed.
std::vector<uint16_t> Contents(Surface& s) {
    // Pixel (x, y) lands at index y * Width() + x, whatever the pitch is. Tests that compare with
    // a saved copy of the pixels index it by that rule.
    std::vector<uint16_t> out;
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) out.push_back(s.At(x, y));
    return out;
}

// Numbers the pixels upwards from base in reading order, so a misplaced pixel can be told from its
// neighbours. The base matters to keyed copies: 0 puts a pixel of the default key at (0, 0), while
// 1 leaves none on these small surfaces.
void Paint(Surface& s, uint16_t base) {
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) s.At(x, y) = static_cast<uint16_t>(base + y * s.Width() + x);
}

void FillAll(Surface& s, uint16_t value) {
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) s.At(x, y) = value;
}

TEST(Surface, NewSurfaceIsBlackWithPaddedRows) {
    Surface s(5, 3);
    EXPECT_EQ(s.Width(), 5);
    EXPECT_EQ(s.Height(), 3);
    EXPECT_GE(s.PitchPixels(), 5);
    for (uint16_t p : Contents(s)) EXPECT_EQ(p, 0);
    // Starts at 9 so that the zeros expected below can only have come from GetColorKey.
    DDCOLORKEY key{9, 9};
    ASSERT_EQ(s.GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    EXPECT_EQ(key.dwColorSpaceLowValue, 0u);
    EXPECT_EQ(key.dwColorSpaceHighValue, 0u);
}

// The 3 by 2 rectangle placed at (2, 3) covers columns 2 to 4 and rows 3 to 4, as right and bottom
// are exclusive. The black source pixel must arrive at (2, 3) as 0; were the key applied, 0x1234
// would still stand there.
TEST(Surface, BltFastCopiesTheRectangleUnkeyed) {
    Surface src(4, 4);
    Paint(src, 0);  // includes a 0 pixel at (0, 0)
    Surface dst(6, 6);
    FillAll(dst, 0x1234);
    RECT r{0, 0, 3, 2};
    ASSERT_EQ(dst.BltFast(2, 3, &src, &r, DDBLTFAST_NOCOLORKEY), DD_OK);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) {
            const bool inside = x >= 2 && x < 5 && y >= 3 && y < 5;
            EXPECT_EQ(dst.At(x, y), inside ? src.At(x - 2, y - 3) : 0x1234) << x << "," << y;
        }
    }
}

// No key is set, so this relies on the default key of 0 to 0. The pixel 0x0001 must be drawn: only
// exact black is skipped, not nearly black values.
TEST(Surface, BltFastWithSourceKeySkipsBlackPixels) {
    Surface src(2, 2);
    src.At(0, 0) = 0;
    src.At(1, 0) = 0x7FFF;
    src.At(0, 1) = 0x0001;
    src.At(1, 1) = 0;
    Surface dst(2, 2);
    FillAll(dst, 0x4000);
    ASSERT_EQ(dst.BltFast(0, 0, &src, nullptr, DDBLTFAST_SRCCOLORKEY), DD_OK);
    EXPECT_EQ(Contents(dst), (std::vector<uint16_t>{0x4000, 0x7FFF, 0x0001, 0x4000}));
}

// Both ends of the key belong to it: with the key 1 to 2, source pixels 0 and 3 are drawn and 1
// and 2 leave the 9s in place.
TEST(Surface, SourceKeyRangeSkipsEveryValueInIt) {
    Surface src(4, 1);
    for (int x = 0; x < 4; ++x) src.At(x, 0) = static_cast<uint16_t>(x);
    DDCOLORKEY key{1, 2};
    ASSERT_EQ(src.SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    Surface dst(4, 1);
    FillAll(dst, 9);
    ASSERT_EQ(dst.BltFast(0, 0, &src, nullptr, DDBLTFAST_SRCCOLORKEY), DD_OK);
    EXPECT_EQ(Contents(dst), (std::vector<uint16_t>{0, 9, 9, 3}));
}

// A key and the pixel values a wide picture is made of, a third of them in the key.
struct WideKeyCase {
    // Label printed when a case fails. For an inverted key the inKey values are not really in the
    // key; InRange decides what is expected, so they must be copied like the others.
    const char* name;
    DDCOLORKEY key;
    uint16_t inKey[3];
    uint16_t outside[3];
};

// States the key rule apart from Surface, to compute expected pixels. Both ends are inclusive, and
// a low end above the high end matches nothing: for 9 to 3 no p is both at least 9 and at most 3.
bool InRange(uint16_t p, const DDCOLORKEY& k) {
    return p >= k.dwColorSpaceLowValue && p <= k.dwColorSpaceHighValue;
}

// The values sit on and just beside the ends of each key, where a comparison off by one would
// show. 0x8000 and above also catch pixels compared as signed numbers, and the bound 0x1FFFF lies
// beyond any 16-bit pixel, so that key reaches up to 0xFFFF.
constexpr WideKeyCase WideKeys[] = {
    {"black", {0, 0}, {0, 0, 0}, {1, 0x7FFF, 0x8000}},
    {"a range", {5, 0x7000}, {5, 0x7000, 0x1234}, {4, 0x7001, 0xFFFF}},
    {"the top values", {0xFFF0, 0x1FFFF}, {0xFFF0, 0xFFFF, 0xFFF8}, {0, 0xFFEF, 7}},
    {"an inverted range keys nothing", {9, 3}, {0, 5, 9}, {9, 3, 0}},
};

// Wide rows of every width from 1 to 37 at several offsets, keyed: each target pixel is the
// source's unless the source pixel is in the key.
TEST(Surface, KeyedCopiesOfWideRowsKeepTheTargetUnderKeyPixels) {
    for (const WideKeyCase& c : WideKeys) {
        Surface src(48, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 48; ++x) {
                // Along row 0 pick runs 0, 5, 4, 3, 2, 1 and repeats; row 1 starts at 3. Even
                // picks take inKey and odd ones outside, so the two kinds alternate along a row
                // and the second row is the opposite of the first.
                const int pick = (x * 5 + y * 3) % 6;
                src.At(x, y) = pick % 2 == 0 ? c.inKey[pick / 2] : c.outside[pick / 2];
            }
        DDCOLORKEY key = c.key;
        ASSERT_EQ(src.SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
        for (int width = 1; width <= 37; ++width) {
            for (int offset = 0; offset < 4; ++offset) {
                Surface dst(48, 3);
                FillAll(dst, 0x2222);
                const RECT r{offset, 0, offset + width, 2};
                // The source starts at column offset and the target at 3 - offset, so the two
                // starts vary against each other. The furthest column reached is 3 + 37 = 40,
                // inside the 48. Drawing at y = 1 leaves row 0 of the target as a guard row.
                ASSERT_EQ(dst.BltFast(3 - offset, 1, &src, &r, DDBLTFAST_SRCCOLORKEY), DD_OK);
                for (int y = 0; y < 3; ++y)
                    for (int x = 0; x < 48; ++x) {
                        const int sx = offset + x - (3 - offset);  // the source column drawn at x
                        const bool covered = y >= 1 && sx >= offset && sx < offset + width;
                        // covered must be tested first: outside the copied area sx and y - 1 can
                        // fall off the source, and the short circuit keeps At from being called
                        // there.
                        const uint16_t expected =
                            covered && !InRange(src.At(sx, y - 1), c.key) ? src.At(sx, y - 1) : 0x2222;
                        ASSERT_EQ(dst.At(x, y), expected) << c.name << " width " << width << " offset "
                                                          << offset << " at " << x << "," << y;
                    }
            }
        }
    }
}

// The same within one surface, moving a keyed run left along its own row and right: each
// pixel moved is the one that stood there before the copy.
TEST(Surface, KeyedCopyAlongItsOwnRowReadsEveryPixelBeforeItIsOverwritten) {
    // Shifts of both signs make source and target overlap from either side. The run of columns 12
    // to 51 moves at most 9 either way, to 3 at the lowest and 60 at the highest, so it stays
    // within the 64.
    const int shifts[] = {-9, -3, -1, 1, 3, 9};
    for (int shift : shifts) {
        Surface s(64, 1);
        for (int x = 0; x < 64; ++x) s.At(x, 0) = x % 3 == 0 ? 0 : static_cast<uint16_t>(100 + x);
        // The surface is both source and target, so the expected values need a copy taken
        // beforehand. With shift 1, column 14 receives 113 and column 15 must receive the old 114;
        // a plain left-to-right copy would read the 113 just written.
        std::vector<uint16_t> before = Contents(s);
        const RECT r{12, 0, 52, 1};
        ASSERT_EQ(s.BltFast(12 + shift, 0, &s, &r, DDBLTFAST_SRCCOLORKEY), DD_OK);
        for (int x = 0; x < 64; ++x) {
            const int sx = x - shift;
            const bool covered = sx >= 12 && sx < 52;
            const uint16_t expected = covered && before[sx] != 0 ? before[sx] : before[x];
            ASSERT_EQ(s.At(x, 0), expected) << "shift " << shift << " at " << x;
        }
    }
}

// One refused copy: x and y are the target position, src the source rectangle.
struct BadBltFast {
    const char* name;
    int32_t x, y;
    RECT src;
};

TEST(Surface, BltFastLeavingEitherSurfaceFailsAndDrawsNothing) {
    // The source is 4 by 4 and the target 6 by 6, so a 2 by 2 copy at 5 would end at 7. The
    // INT_MAX case matters because adding the width to the position would overflow an int, and a
    // bounds check written that way could let it through.
    const BadBltFast cases[] = {
        {"source left of its surface", 0, 0, {-1, 0, 2, 2}},
        {"source past its right", 0, 0, {2, 0, 5, 2}},
        {"source past its bottom", 0, 0, {0, 3, 2, 5}},
        {"empty source", 0, 0, {1, 1, 1, 3}},
        {"inverted source", 0, 0, {3, 0, 1, 2}},
        {"destination left", -1, 0, {0, 0, 2, 2}},
        {"destination above", 0, -1, {0, 0, 2, 2}},
        {"destination past the right", 5, 0, {0, 0, 2, 2}},
        {"destination past the bottom", 0, 5, {0, 0, 2, 2}},
        {"destination far away", INT_MAX, INT_MAX, {0, 0, 2, 2}},
    };
    Surface src(4, 4);
    // Starting at 1 leaves no pixel in the default key, so even a partial draw would change the
    // 0x0777 target.
    Paint(src, 1);
    for (const BadBltFast& c : cases) {
        Surface dst(6, 6);
        FillAll(dst, 0x0777);
        EXPECT_EQ(dst.BltFast(c.x, c.y, &src, &c.src, DDBLTFAST_SRCCOLORKEY), DDERR_INVALIDRECT) << c.name;
        for (uint16_t p : Contents(dst)) ASSERT_EQ(p, 0x0777) << c.name;
    }
}

TEST(Surface, BltFastWithoutSourceIsInvalid) {
    Surface dst(2, 2);
    EXPECT_EQ(dst.BltFast(0, 0, nullptr, nullptr, 0), DDERR_INVALIDPARAMS);
}

TEST(Surface, BltFastWithinOneSurfaceMovesOverlappingPixels) {
    Surface s(4, 4);
    Paint(s, 1);
    // The 3 by 3 block overlaps its new place, so sources are looked up in this copy. Pixel (2, 2)
    // must become the old (1, 1), which is 6, although (1, 1) itself has been replaced by 1.
    const std::vector<uint16_t> before = Contents(s);
    RECT r{0, 0, 3, 3};
    ASSERT_EQ(s.BltFast(1, 1, &s, &r, DDBLTFAST_NOCOLORKEY), DD_OK);
    for (int y = 1; y < 4; ++y)
        for (int x = 1; x < 4; ++x) EXPECT_EQ(s.At(x, y), before[(y - 1) * 4 + (x - 1)]) << x << "," << y;
    // The same to the right on one row, keyed (the element-by-element path).
    Surface t(4, 1);
    // The row 1, 2, 3, 4 must become 1, 1, 2, 3. Copying in place from the left would smear the
    // first pixel into 1, 1, 1, 1.
    Paint(t, 1);
    RECT row{0, 0, 3, 1};
    ASSERT_EQ(t.BltFast(1, 0, &t, &row, DDBLTFAST_SRCCOLORKEY), DD_OK);
    EXPECT_EQ(Contents(t), (std::vector<uint16_t>{1, 1, 2, 3}));
}

// A fill colour and the 16-bit pixel it must produce. In these cases the pixel equals the colour's
// low 15 bits: 0xFFFFFF gives 0x7FFF, and 0x7C00 stays as it is.
struct FillCase {
    uint32_t colour;
    uint16_t pixel;
};

TEST(Surface, ColorFillWritesBlackOrWhite) {
    const FillCase cases[] = {{0, 0}, {0xFFFFFF, 0x7FFF}, {0x7C00, 0x7C00}};
    for (const FillCase& c : cases) {
        Surface s(3, 3);
        FillAll(s, 0x1111);
        DDBLTFX fx{};
        fx.dwSize = sizeof fx;
        fx.dwFillColor = c.colour;
        // Covers just (1, 1) and (2, 1). The later fill with a null rectangle must reach the whole
        // surface.
        RECT r{1, 1, 3, 2};
        ASSERT_EQ(s.Blt(&r, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) EXPECT_EQ(s.At(x, y), (y == 1 && x >= 1) ? c.pixel : 0x1111);
        ASSERT_EQ(s.Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
        for (uint16_t p : Contents(s)) EXPECT_EQ(p, c.pixel);
    }
}

// Fills of every width from 1 to 29 at several left edges touch exactly their rectangle.
TEST(Surface, ColorFillOfAnyWidthStaysInsideItsRectangle) {
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = 0x7C1F;
    // The widest fill from the last left edge ends at column 31 of 33, so there are always
    // untouched columns to its right, and rows 0 and 2 guard above and below.
    for (int width = 1; width <= 29; ++width) {
        for (int left = 0; left < 3; ++left) {
            Surface s(33, 3);
            FillAll(s, 0x0101);
            const RECT r{left, 1, left + width, 2};
            ASSERT_EQ(s.Blt(&r, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 33; ++x) {
                    const bool inside = y == 1 && x >= left && x < left + width;
                    ASSERT_EQ(s.At(x, y), inside ? 0x7C1F : 0x0101)
                        << width << " from " << left << " at " << x;
                }
        }
    }
}

TEST(Surface, ColorFillLeavingTheSurfaceFailsAndFillsNothing) {
    Surface s(4, 4);
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = 0xFFFFFF;
    // In order: left of the surface, past the right, past the bottom, and empty with left equal to
    // right. They are refused outright, not clipped; a clipped white fill would show on the new
    // surface, which starts black.
    const RECT bad[] = {{-1, 0, 2, 2}, {0, 0, 5, 1}, {0, 2, 4, 5}, {2, 2, 2, 3}};
    for (const RECT& r : bad) {
        EXPECT_EQ(s.Blt(&r, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_INVALIDRECT);
    }
    for (uint16_t p : Contents(s)) EXPECT_EQ(p, 0);
    EXPECT_EQ(s.Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, nullptr), DDERR_INVALIDPARAMS);
}

TEST(Surface, RasterOperationZeroClearsEveryPixel) {
    Surface s(5, 2);
    Paint(s, 1);
    // Zero initialisation leaves the raster operation at 0, the value under test. The painted
    // pixels run from 1 to 10, so one left uncleared would be seen.
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    ASSERT_EQ(s.Blt(nullptr, nullptr, nullptr, DDBLT_ROP, &fx), DD_OK);
    for (uint16_t p : Contents(s)) EXPECT_EQ(p, 0);
}

// Target column x reads source column x * sw / dw, rounded down, and rows work alike. Doubling 2
// to 4 reads columns 0, 0, 1, 1; halving 4 to 2 reads 0 and 2, so the four results come from rows
// 0 and 2: 1, 3, 9, 11.
TEST(Surface, ScaledCopyStretchesAndShrinksByNearestPixel) {
    Surface small(2, 2);
    small.At(0, 0) = 1;
    small.At(1, 0) = 2;
    small.At(0, 1) = 3;
    small.At(1, 1) = 4;
    Surface big(4, 4);
    ASSERT_EQ(big.Blt(nullptr, &small, nullptr, 0, nullptr), DD_OK);
    EXPECT_EQ(Contents(big), (std::vector<uint16_t>{1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}));

    Surface source(4, 4);
    Paint(source, 1);
    Surface half(2, 2);
    ASSERT_EQ(half.Blt(nullptr, &source, nullptr, 0, nullptr), DD_OK);
    EXPECT_EQ(Contents(half), (std::vector<uint16_t>{1, 3, 9, 11}));

    // Three columns into two: columns 0 and 1 (0 * 3 / 2, 1 * 3 / 2).
    Surface wide(3, 1);
    Paint(wide, 5);
    Surface narrow(2, 1);
    ASSERT_EQ(narrow.Blt(nullptr, &wide, nullptr, 0, nullptr), DD_OK);
    EXPECT_EQ(Contents(narrow), (std::vector<uint16_t>{5, 6}));
}

// Three rows into two read rows 0 and 1 (0 * 3 / 2, 1 * 3 / 2), so {4, 5} drops out. The keyed
// copy that follows finds 0 already at (0, 0), so leaving that pixel gives the same values.
TEST(Surface, ScaledCopyOfEqualWidthScalesOnlyTheRows) {
    Surface src(2, 3);
    Paint(src, 0);  // rows {0, 1}, {2, 3}, {4, 5}; pixel 0 is the key
    Surface shrunk(2, 2);
    FillAll(shrunk, 9);
    ASSERT_EQ(shrunk.Blt(nullptr, &src, nullptr, 0, nullptr), DD_OK);
    EXPECT_EQ(Contents(shrunk), (std::vector<uint16_t>{0, 1, 2, 3}));
    ASSERT_EQ(shrunk.Blt(nullptr, &src, nullptr, DDBLT_KEYSRC, nullptr), DD_OK);
    EXPECT_EQ(Contents(shrunk), (std::vector<uint16_t>{0, 1, 2, 3}));

    // Each source row is drawn twice. The key pixel at the start of row 0 therefore leaves the 9
    // in place in both target rows 0 and 1.
    Surface stretched(2, 6);
    FillAll(stretched, 9);
    ASSERT_EQ(stretched.Blt(nullptr, &src, nullptr, DDBLT_KEYSRC, nullptr), DD_OK);
    EXPECT_EQ(Contents(stretched), (std::vector<uint16_t>{9, 1, 9, 1, 2, 3, 2, 3, 4, 5, 4, 5}));
}

TEST(Surface, ScaledCopyWithSourceKeyLeavesKeyPixels) {
    Surface src(2, 1);
    src.At(0, 0) = 0;
    src.At(1, 0) = 7;
    Surface dst(4, 2);
    FillAll(dst, 3);
    RECT d{0, 0, 4, 2};
    ASSERT_EQ(dst.Blt(&d, &src, nullptr, DDBLT_KEYSRC, nullptr), DD_OK);
    EXPECT_EQ(Contents(dst), (std::vector<uint16_t>{3, 3, 7, 7, 3, 3, 7, 7}));
    // Without the key flag the same copy must replace the 3s kept above with 0, so the key applies
    // only when asked for.
    ASSERT_EQ(dst.Blt(&d, &src, nullptr, 0, nullptr), DD_OK);
    EXPECT_EQ(Contents(dst), (std::vector<uint16_t>{0, 0, 7, 7, 0, 0, 7, 7}));
}

// An enlarged keyed sprite wider than a handful of pixels: every target pixel is the nearest
// source pixel (column j * sw / dw), or the old target where that pixel is in the key.
TEST(Surface, EnlargedKeyedCopyTakesTheNearestPixelOrLeavesTheTarget) {
    // Zeros run diagonally through the sheet, and the other values are numbered by position, so a
    // wrong row or column is noticed.
    Surface sheet(20, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 20; ++x)
            sheet.At(x, y) = (x + y) % 4 == 0 ? 0 : static_cast<uint16_t>(1 + y * 20 + x);
    const RECT from{3, 1, 16, 5};  // 13 x 4
    const RECT to{2, 1, 67, 21};   // 65 x 20, five times larger
    Surface field(70, 24);
    FillAll(field, 0x3333);
    ASSERT_EQ(field.Blt(&to, &sheet, &from, DDBLT_KEYSRC, nullptr), DD_OK);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 70; ++x) {
            const bool covered = x >= 2 && x < 67 && y >= 1 && y < 21;
            uint16_t expected = 0x3333;
            if (covered) {
                // Scaling counts from each rectangle's own corner, not from the surface's. Target
                // (7, 6) reads column 3 + 5 * 13 / 65 = 4 and row 1 + 5 * 4 / 20 = 2, whose value
                // is 1 + 2 * 20 + 4 = 45.
                const uint16_t p = sheet.At(3 + (x - 2) * 13 / 65, 1 + (y - 1) * 4 / 20);
                if (p != 0) expected = p;
            }
            ASSERT_EQ(field.At(x, y), expected) << x << "," << y;
        }
}

// The rectangle ending at 6 is refused as target and as source alike. Without a fill or raster
// flag a null source is a parameter error.
TEST(Surface, ScaledCopyLeavingASurfaceFails) {
    Surface src(4, 4);
    Surface dst(4, 4);
    RECT outside{2, 2, 6, 6};
    RECT inside{0, 0, 2, 2};
    EXPECT_EQ(dst.Blt(&outside, &src, &inside, 0, nullptr), DDERR_INVALIDRECT);
    EXPECT_EQ(dst.Blt(&inside, &src, &outside, DDBLT_KEYSRC, nullptr), DDERR_INVALIDRECT);
    EXPECT_EQ(dst.Blt(&inside, nullptr, nullptr, 0, nullptr), DDERR_INVALIDPARAMS);
}

TEST(Surface, LockGivesTheRectanglesFirstPixelAndPitchInBytes) {
    Surface s(10, 6);
    RECT r{3, 2, 7, 5};
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    ASSERT_EQ(s.Lock(&r, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_EQ(desc.lPitch, s.PitchPixels() * 2);
    auto* first = static_cast<uint16_t*>(desc.lpSurface);
    first[0] = 0x1111;
    // lPitch counts bytes, so half of it steps one row in 16-bit pixels. Adding 1 moves one column
    // right, from (3, 2) to (4, 3).
    first[desc.lPitch / 2 + 1] = 0x2222;
    ASSERT_EQ(s.Unlock(desc.lpSurface), DD_OK);
    EXPECT_EQ(s.At(3, 2), 0x1111);
    EXPECT_EQ(s.At(4, 3), 0x2222);

    ASSERT_EQ(s.Lock(nullptr, &desc, DDLOCK_READONLY, nullptr), DD_OK);
    EXPECT_EQ(desc.lpSurface, s.Pixels());
    EXPECT_EQ(desc.dwWidth, 10u);
    EXPECT_EQ(desc.dwHeight, 6u);
    ASSERT_EQ(s.Unlock(nullptr), DD_OK);
}

// A lock blocks the surface as target and as source, even when the other surface is free. One
// Unlock ends it, and a second one reports that nothing is locked.
TEST(Surface, LockedSurfaceRefusesSecondLockAndBlits) {
    Surface s(4, 4);
    Surface other(4, 4);
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    ASSERT_EQ(s.Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    DDSURFACEDESC again{};
    EXPECT_EQ(s.Lock(nullptr, &again, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    EXPECT_EQ(s.BltFast(0, 0, &other, nullptr, 0), DDERR_SURFACEBUSY);
    EXPECT_EQ(other.BltFast(0, 0, &s, nullptr, 0), DDERR_SURFACEBUSY);
    ASSERT_EQ(s.Unlock(nullptr), DD_OK);
    EXPECT_EQ(s.Unlock(nullptr), DDERR_NOTLOCKED);
    EXPECT_EQ(s.BltFast(0, 0, &other, nullptr, 0), DD_OK);
}

TEST(Surface, LockOutsideTheSurfaceFails) {
    Surface s(4, 4);
    DDSURFACEDESC desc{};
    RECT r{2, 2, 5, 3};
    EXPECT_EQ(s.Lock(&r, &desc, DDLOCK_WAIT, nullptr), DDERR_INVALIDRECT);
    // A refused lock must not leave the surface held, or later blits would fail as busy.
    EXPECT_FALSE(s.IsLocked());
    EXPECT_EQ(s.Lock(nullptr, nullptr, DDLOCK_WAIT, nullptr), DDERR_INVALIDPARAMS);
}

// A device context holds the surface much as a lock does: a second GetDC and a blit are refused
// until ReleaseDC, which works once per GetDC.
TEST(Surface, DeviceContextHoldsTheSurfaceUntilReleased) {
    Surface s(4, 4);
    Surface other(4, 4);
    HDC dc = nullptr;
    ASSERT_EQ(s.GetDC(&dc), DD_OK);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(dc->surface, &s);
    HDC second = nullptr;
    EXPECT_EQ(s.GetDC(&second), DDERR_DCALREADYCREATED);
    EXPECT_EQ(s.BltFast(0, 0, &other, nullptr, 0), DDERR_SURFACEBUSY);
    ASSERT_EQ(s.ReleaseDC(dc), DD_OK);
    EXPECT_EQ(s.ReleaseDC(dc), DDERR_NODC);
    EXPECT_EQ(s.BltFast(0, 0, &other, nullptr, 0), DD_OK);
}

// Loss is reported whether the lost surface is the target of a copy or fill or the source of a
// copy. Restore is what makes it usable again.
TEST(Surface, LostSurfaceFailsUntilRestored) {
    Surface s(2, 2);
    Surface src(2, 2);
    s.SetLost(true);
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    EXPECT_EQ(s.IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(s.BltFast(0, 0, &src, nullptr, 0), DDERR_SURFACELOST);
    EXPECT_EQ(s.Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_SURFACELOST);
    EXPECT_EQ(src.BltFast(0, 0, &s, nullptr, 0), DDERR_SURFACELOST);
    ASSERT_EQ(s.Restore(), DD_OK);
    EXPECT_EQ(s.BltFast(0, 0, &src, nullptr, 0), DD_OK);
}

TEST(Surface, BltIntoThePrimarySurfacePresentsTheFrame) {
    HeadlessHost host;
    SetHost(&host);
    // The primary has no pixels of its own here, yet a blit to a rectangle far outside 0 by 0
    // succeeds: it hands the frame to the host. The host receives it at 8 by 4, not scaled to the
    // 32 by 16 client rectangle.
    Surface primary(0, 0);
    primary.SetPrimary(true);
    Surface frame(8, 4);
    Paint(frame, 100);
    RECT client{50, 60, 82, 76};  // the window's client area on the screen, twice the size
    ASSERT_EQ(primary.Blt(&client, &frame, nullptr, 0, nullptr), DD_OK);
    ASSERT_EQ(host.PresentCount(), 1u);
    ASSERT_EQ(host.FrameWidth(), 8);
    ASSERT_EQ(host.FrameHeight(), 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(host.FramePixels()[y * 8 + x], frame.At(x, y));
    SetHost(nullptr);
}

// Each channel loses its low three bits, so 4 becomes 0 and 8, 16, 248 become 1, 2, 31. Red goes
// to bit 10 upwards, green to bit 5 and blue to bit 0.
TEST(Surface, RgbConversionDropsTheLowBits) {
    EXPECT_EQ(_rgb555(4, 4, 4), 0);
    EXPECT_EQ(_rgb555(255, 255, 255), 0x7FFF);
    EXPECT_EQ(_rgb555(8, 16, 248), (1 << 10) | (2 << 5) | 31);
}

}  // namespace
