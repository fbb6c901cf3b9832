// The clipped sprite copy and the turned copy.
#include "presentation/blit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "platform/surface.h"
#include "platform/trig_table.h"

namespace {

void _fill(Surface& s, uint16_t value) {
    for (int y = 0; y < s.Height(); ++y) {
        for (int x = 0; x < s.Width(); ++x) s.At(x, y) = value;
    }
}

// A source whose every pixel tells where it came from: column + 1 in the low bits, row in the
// high bits.
void _label(Surface& s) {
    for (int y = 0; y < s.Height(); ++y) {
        for (int x = 0; x < s.Width(); ++x) s.At(x, y) = static_cast<uint16_t>((y << 8) | (x + 1));
    }
}

int _written(Surface& s, uint16_t untouched, int* minX = nullptr, int* maxX = nullptr, int* minY = nullptr,
             int* maxY = nullptr) {
    int n = 0;
    int x0 = 1 << 20, x1 = -1, y0 = 1 << 20, y1 = -1;
    for (int y = 0; y < s.Height(); ++y) {
        for (int x = 0; x < s.Width(); ++x) {
            if (s.At(x, y) == untouched) continue;
            ++n;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    }
    if (minX) *minX = x0;
    if (maxX) *maxX = x1;
    if (minY) *minY = y0;
    if (maxY) *maxY = y1;
    return n;
}

}  // namespace

TEST(ClippedBlit, CutsToTheField) {
    struct Case {
        int x, y;
        RECT rect;  // of the 16 x 2 labelled source
        HRESULT result;
        int drawnX;       // where the first drawn column lands
        int firstColumn;  // the source column it shows
        int columns, rows;
    };
    const Case cases[] = {
        {-10, 5, {0, 0, 16, 2}, DD_OK, 0, 10, 6, 2},    // right 6 columns at x = 0
        {250, 5, {0, 0, 16, 2}, DD_OK, 250, 0, 6, 2},   // left 6 columns
        {100, 5, {0, 0, 16, 2}, DD_OK, 100, 0, 16, 2},  // wholly inside
        {256, 5, {0, 0, 16, 2}, DDERR_INVALIDRECT, 0, 0, 0, 0},
        {257, 5, {0, 0, 16, 2}, E_INVALIDARG, 0, 0, 0, 0},
        {-16, 5, {0, 0, 16, 2}, DDERR_INVALIDRECT, 0, 0, 0, 0},
        {-15, 5, {0, 0, 16, 2}, DD_OK, 0, 15, 1, 2},
        {40, 361, {0, 0, 2, 2}, DD_OK, 40, 0, 2, 1},  // top row only
        {40, 362, {0, 0, 2, 2}, DDERR_INVALIDRECT, 0, 0, 0, 0},
        {40, 363, {0, 0, 2, 2}, E_INVALIDARG, 0, 0, 0, 0},
        {40, -1, {0, 0, 2, 2}, DD_OK, 40, 0, 2, 1},  // bottom row only
        {40, -2, {0, 0, 2, 2}, DDERR_INVALIDRECT, 0, 0, 0, 0},
        {40, 5, {4, 0, 4, 2}, DDERR_INVALIDRECT, 0, 0, 0, 0},  // empty rectangle
    };
    Surface source(16, 2);
    _label(source);
    for (const Case& c : cases) {
        Surface back(256, 362);
        const HRESULT r = _blitclipped(&back, c.x, c.y, &source, c.rect, DDBLTFAST_NOCOLORKEY);
        EXPECT_EQ(r, c.result) << c.x << "," << c.y;
        int minX = 0, maxX = 0, minY = 0, maxY = 0;
        const int n = _written(back, 0, &minX, &maxX, &minY, &maxY);
        EXPECT_EQ(n, c.columns * c.rows) << c.x << "," << c.y;
        if (n == 0) continue;
        EXPECT_EQ(minX, c.drawnX) << c.x << "," << c.y;
        EXPECT_EQ(maxX - minX + 1, c.columns) << c.x << "," << c.y;
        EXPECT_EQ(maxY - minY + 1, c.rows) << c.x << "," << c.y;
        EXPECT_EQ(back.At(minX, minY) & 0xFF, c.firstColumn + c.rect.left + 1) << c.x << "," << c.y;
    }
}

TEST(ClippedBlit, ClipsToTheFieldWhateverTheSurface) {
    // A wider and taller destination still only takes x 0 .. 255 and y 0 .. 361.
    Surface source(16, 16);
    _fill(source, 0x1234);
    Surface big(300, 400);
    EXPECT_EQ(_blitclipped(&big, 250, 355, &source, RECT{0, 0, 16, 16}, DDBLTFAST_NOCOLORKEY), DD_OK);
    EXPECT_EQ(_written(big, 0), 6 * 7);
    EXPECT_EQ(big.At(255, 361), 0x1234);
    EXPECT_EQ(big.At(256, 361), 0);
    EXPECT_EQ(big.At(255, 362), 0);
}

TEST(ClippedBlit, PassesTheColourKeyOn) {
    Surface source(4, 1);
    source.At(0, 0) = 0x0111;
    source.At(2, 0) = 0x0222;
    Surface back(256, 362);
    _fill(back, 0x7000);
    EXPECT_EQ(_blitclipped(&back, 10, 10, &source, RECT{0, 0, 4, 1}, DDBLTFAST_SRCCOLORKEY), DD_OK);
    EXPECT_EQ(back.At(10, 10), 0x0111);
    EXPECT_EQ(back.At(11, 10), 0x7000) << "black is the key";
    EXPECT_EQ(back.At(12, 10), 0x0222);
}

TEST(PixelAverage, KeepsColourFieldsApart) {
    struct Case {
        uint16_t p, q, average;
    };
    const Case cases[] = {
        {0x0000, 0xFFFF, 0x7DEF},
        {0xFFFF, 0x0000, 0x7DEF},
        {0x1234, 0x1234, 0x1234},
        {0x7FFF, 0x7FFF, 0x7FFF},
        {0x0000, 0x0000, 0x0000},
        {0x001F, 0x0000, 0x000F},  // blue alone halves without spilling
        // The low bit of each field is dropped before halving.
        {0x0021, 0x0000, 0x0000},
        {0x0042, 0x0000, 0x0021},
        {0x7C00, 0x0000, 0x3C00},
    };
    for (const Case& c : cases)
        EXPECT_EQ(_averagepixels(c.p, c.q), c.average) << std::hex << c.p << " " << c.q;
}

class RotateTest : public ::testing::Test {
  protected:
    void SetUp() override { _buildtrigtable(); }
};

TEST_F(RotateTest, FillsTheEnlargedSquare) {
    // A 10 x 12 picture fills 14 x 16: offsets -7 .. 6 across and -8 .. 7 down.
    Surface source(64, 64);
    _fill(source, 0x2222);
    Surface dest(64, 64);
    _fill(dest, 0x0001);
    _rotatesprite(&dest, 30, 30, &source, RECT{20, 20, 30, 32}, 0);
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
    EXPECT_EQ(_written(dest, 0x0001, &minX, &maxX, &minY, &maxY), 14 * 16);
    EXPECT_EQ(minX, 23);
    EXPECT_EQ(maxX, 36);
    EXPECT_EQ(minY, 22);
    EXPECT_EQ(maxY, 37);
    EXPECT_EQ(dest.At(30, 30), 0x2222);
}

TEST_F(RotateTest, NoTurnCopiesAndAveragesLeftAndAbove) {
    Surface source(64, 64);
    _label(source);
    Surface dest(64, 64);
    const RECT r{20, 20, 30, 32};  // centre (25, 26)
    _rotatesprite(&dest, 40, 40, &source, r, 0);
    // At or right of and below the centre both samples coincide: a plain copy.
    EXPECT_EQ(dest.At(40, 40), source.At(25, 26));
    EXPECT_EQ(dest.At(44, 45), source.At(29, 31));
    // Left of the centre: averaged with its right neighbour (-0.7001 truncates to 0).
    EXPECT_EQ(dest.At(38, 40), _averagepixels(source.At(23, 26), source.At(24, 26)));
    // Above: with its lower neighbour; above and left: with the one below and right.
    EXPECT_EQ(dest.At(40, 37), _averagepixels(source.At(25, 23), source.At(25, 24)));
    EXPECT_EQ(dest.At(36, 35), _averagepixels(source.At(21, 21), source.At(22, 22)));
}

TEST_F(RotateTest, QuarterTurnsAndFullTurns) {
    Surface source(64, 64);
    _label(source);
    const RECT r{20, 20, 30, 32};
    auto turned = [&](int angle) {
        auto dest = std::make_unique<Surface>(64, 64);
        _rotatesprite(dest.get(), 32, 32, &source, r, angle);
        return dest;
    };
    const auto a90 = turned(90);
    const auto a450 = turned(450);
    const auto m270 = turned(-270);
    const auto a270 = turned(270);
    const auto m90 = turned(-90);
    int differs = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            EXPECT_EQ(a90->At(x, y), a450->At(x, y));
            EXPECT_EQ(a90->At(x, y), m270->At(x, y));
            EXPECT_EQ(a270->At(x, y), m90->At(x, y));
            differs += a90->At(x, y) != a270->At(x, y);
        }
    }
    EXPECT_GT(differs, 100) << "a negative angle turns the other way";
    // Turned clockwise by 90 degrees, the pixel to the right of the centre comes from above it.
    // (sin[90] is 9999, so the samples land a hair short and truncate toward the centre.)
    const int u = TrigCos[90] * 3 + TrigSin[90] * 0;
    const int v = TrigCos[90] * 0 - TrigSin[90] * 3;
    EXPECT_EQ(a90->At(35, 32), _averagepixels(source.At(u / 10000 + 25, v / 10000 + 26),
                                              source.At((u + 2999) / 10000 + 25, (v + 2999) / 10000 + 26)));
    EXPECT_EQ(u / 10000, 0);
    EXPECT_EQ(v / 10000, -2);
}

TEST_F(RotateTest, WorksInPlaceOnOneSurface) {
    // The start-up case: a picture turned into another spot of the same sheet.
    Surface sheet(256, 256);
    for (int y = 160; y < 172; ++y) {
        for (int x = 4; x < 6; ++x) sheet.At(x, y) = 0x7FFF;
    }
    _rotatesprite(&sheet, 12 * 9 + 6, 150, &sheet, RECT{0, 160, 10, 172}, 90);
    // The upright bar now lies flat across frame 9.
    EXPECT_EQ(sheet.At(12 * 9 + 6, 150), 0x7FFF);
    EXPECT_EQ(sheet.At(12 * 9 + 1, 150), 0x7FFF);
    EXPECT_EQ(sheet.At(12 * 9 + 6, 145), 0);
    EXPECT_FALSE(sheet.IsLocked());
    // The picture itself is untouched.
    EXPECT_EQ(sheet.At(4, 160), 0x7FFF);
}

TEST_F(RotateTest, KeepsInsideItsWindowsAndTheSurfaces) {
    Surface source(512, 256);
    _fill(source, 0x3333);
    // The first sample must lie at x 0 .. 255: a picture at x 300 is not sampled at all.
    Surface dest(64, 64);
    _rotatesprite(&dest, 32, 32, &source, RECT{300, 20, 310, 32}, 0);
    EXPECT_EQ(_written(dest, 0), 0);
    // A picture on the window's edge: only the columns whose first sample lies left of 256.
    _rotatesprite(&dest, 32, 32, &source, RECT{250, 20, 260, 32}, 0);
    int minX = 0, maxX = 0;
    EXPECT_EQ(_written(dest, 0, &minX, &maxX), 16 * 8);
    EXPECT_EQ(minX, 25);
    EXPECT_EQ(maxX, 32);
    // Destination pixels beyond x 319 or y 255, or beyond the surface, are never written.
    Surface wide(400, 300);
    _rotatesprite(&wide, 318, 254, &source, RECT{20, 20, 30, 32}, 0);
    int maxY = 0;
    EXPECT_EQ(_written(wide, 0, &minX, &maxX, nullptr, &maxY), 9 * 10);
    EXPECT_EQ(maxX, 319);
    EXPECT_EQ(maxY, 255);
    Surface small(10, 10);
    _rotatesprite(&small, 8, 8, &source, RECT{20, 20, 30, 32}, 45);
    EXPECT_GT(_written(small, 0), 0);
    // Source pairs beyond the surface's last row are skipped (the window is 320 rows deep).
    Surface shallow(64, 16);
    _fill(shallow, 0x4444);
    Surface out(64, 64);
    _rotatesprite(&out, 32, 32, &shallow, RECT{20, 8, 30, 20}, 0);
    EXPECT_EQ(out.At(32, 32), 0x4444);
    EXPECT_EQ(out.At(32, 33), 0x4444) << "the last row of the surface";
    EXPECT_EQ(out.At(32, 34), 0) << "beyond it";
}

TEST_F(RotateTest, FailedLockDrawsNothing) {
    Surface source(64, 64);
    _fill(source, 0x5555);
    Surface dest(64, 64);
    dest.SetLost(true);
    _rotatesprite(&dest, 32, 32, &source, RECT{20, 20, 30, 32}, 0);
    dest.SetLost(false);
    EXPECT_EQ(_written(dest, 0), 0);
    source.SetLost(true);
    _rotatesprite(&dest, 32, 32, &source, RECT{20, 20, 30, 32}, 0);
    source.SetLost(false);
    EXPECT_EQ(_written(dest, 0), 0);
    EXPECT_FALSE(dest.IsLocked()) << "the destination is unlocked again";
}
