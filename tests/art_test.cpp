// The five bitmaps the program carries, checked against what the game reads from them:
// their sizes and form, the background that must become the colour key, and a picture at
// every place the game draws from. The files are read byte by byte here, independently of
// the program's own bitmap loader.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Decodes five 8-bit bitmaps into palette indices and tests rectangles of them as the game's
// 16-bit surfaces would show them. Load reads one file into a Bitmap, Get keeps the decoded
// results for the whole run, and the tests ask Shows or Solid about pixels, or AnyShown and
// AnySolid about rectangles. Rectangles include left and top but exclude right and bottom. A test
// has to assert ok before it looks at pixels, because a failed load leaves the pixel vector empty
// and At does no bounds check. Most drawing places are checked twice: something must show inside
// them, and nothing may show outside the listed ones.
struct Rect {
    int left, top, right, bottom;
};

// ok stays false until Load has reached its end, so a half-read bitmap may hold a size but no
// usable pixels.
struct Bitmap {
    bool ok = false;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    uint32_t compression = 0;
    uint32_t coloursUsed = 0;
    uint32_t pixelOffset = 0;
    std::array<std::array<uint8_t, 3>, 256> colours{};  // r, g, b
    std::vector<uint8_t> pixels;                        // top row first

    // Gives the palette index, not a colour. In a bitmap 256 wide, (3, 2) is element 2 * 256 + 3 =
    // 515. The caller must keep x and y inside the bitmap.
    int At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    // The pixel as the game's 5-5-5 surfaces hold it.
    uint16_t Pixel555(int x, int y) const {
        // Each channel loses its low three bits, so every colour with all channels below 8 becomes
        // 0: (7, 7, 7) gives 0, while (8, 0, 0) gives 1 << 10 = 1024.
        const auto& c = colours[At(x, y)];
        return static_cast<uint16_t>((c[0] >> 3) << 10 | (c[1] >> 3) << 5 | (c[2] >> 3));
    }
    // Zero is the colour key, so a pixel shows when at least one channel keeps a bit after the cut
    // to five.
    bool Shows(int x, int y) const { return Pixel555(x, y) != 0; }
    // Solid for the collision masks: the low byte of the 16-bit pixel is not zero.
    bool Solid(int x, int y) const { return (Pixel555(x, y) & 0xFF) != 0; }
    // One shown pixel is enough. An empty rectangle gives false, and the rectangle must lie within
    // the bitmap.
    bool AnyShown(const Rect& r) const {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (Shows(x, y)) return true;
        return false;
    }
    // Stricter than AnyShown, since the low byte holds only blue and the lower three bits of
    // green. Pure red (255, 0, 0) becomes 0x7C00: it shows, but it is not solid.
    bool AnySolid(const Rect& r) const {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (Solid(x, y)) return true;
        return false;
    }
};

// Little-endian. The top byte is widened to unsigned before its shift, because a byte of 128 or
// more shifted by 24 as an int would reach the sign bit. The caller guarantees four bytes from at.
uint32_t U32(const std::vector<uint8_t>& d, size_t at) {
    return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<uint32_t>(d[at + 3]) << 24;
}
uint16_t U16(const std::vector<uint8_t>& d, size_t at) {
    return static_cast<uint16_t>(d[at] | d[at + 1] << 8);
}

// Each early return hands back a Bitmap with ok still false. A file that cannot be opened yields
// no bytes and leaves at the first size check.
Bitmap Load(int id) {
    Bitmap bmp;
    const std::string path = std::string(MOFU_SOURCE_DIR) + "/resources/bitmap" + std::to_string(id) + ".bmp";
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> d((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The fixed part is a 14-byte file header, a 40-byte info header and 256 palette entries of
    // four bytes. Checking for all of it first keeps the header reads below, the last of which
    // ends at byte 49, inside the data.
    if (d.size() < 54 + 1024 || d[0] != 'B' || d[1] != 'M') return bmp;
    bmp.pixelOffset = U32(d, 10);
    bmp.width = static_cast<int32_t>(U32(d, 18));
    // The height is signed: a negative one means rows stored top-down. Those files are refused
    // below, because the row copy assumes bottom-up storage.
    const int32_t rawHeight = static_cast<int32_t>(U32(d, 22));
    bmp.bitsPerPixel = U16(d, 28);
    bmp.compression = U32(d, 30);
    bmp.coloursUsed = U32(d, 46);
    // The palette starts right behind the info header, so its place depends on this size: 14 + 40
    // = 54 for the plain header.
    const uint32_t headerSize = U32(d, 14);
    if (bmp.width <= 0 || rawHeight <= 0 || bmp.bitsPerPixel != 8) return bmp;
    bmp.height = rawHeight;
    for (int i = 0; i < 256; ++i) {
        const size_t at = 14 + headerSize + 4 * static_cast<size_t>(i);
        // Palette entries are stored blue, green, red and a spare byte; they are turned round here
        // to r, g, b.
        bmp.colours[i] = {d[at + 2], d[at + 1], d[at]};
    }
    // Rows in the file are padded to a multiple of four bytes: a width of 10 takes 12. The decoded
    // pixels drop the padding.
    const size_t stride = (static_cast<size_t>(bmp.width) + 3) & ~size_t{3};
    // Has to come before the copy, which indexes the file data without further checks.
    if (d.size() < bmp.pixelOffset + stride * bmp.height) return bmp;
    bmp.pixels.resize(static_cast<size_t>(bmp.width) * bmp.height);
    for (int y = 0; y < bmp.height; ++y) {
        const size_t row = bmp.pixelOffset + stride * (bmp.height - 1 - y);  // stored bottom-up
        for (int x = 0; x < bmp.width; ++x) bmp.pixels[static_cast<size_t>(y) * bmp.width + x] = d[row + x];
    }
    bmp.ok = true;
    return bmp;
}

// The five files are loaded together on the first call and kept until the program ends, so the
// returned reference stays valid. An id without a case of its own gets the last bitmap, which is
// 141.
const Bitmap& Get(int id) {
    static const std::array<Bitmap, 5> all = {Load(129), Load(130), Load(131), Load(135), Load(141)};
    switch (id) {
        case 129:
            return all[0];
        case 130:
            return all[1];
        case 131:
            return all[2];
        case 135:
            return all[3];
        default:
            return all[4];
    }
}

// Cuts a strip into equal frames from left to right. The strip {0, 64, 64, 72} in 8 frames gives a
// width of 8, and frame 1 spans x 8 to 16. The width should divide evenly, as a remainder would be
// left out at the right end.
std::vector<Rect> Frames(Rect strip, int frames) {
    std::vector<Rect> out;
    const int w = (strip.right - strip.left) / frames;
    for (int i = 0; i < frames; ++i)
        out.push_back({strip.left + w * i, strip.top, strip.left + w * (i + 1), strip.bottom});
    return out;
}

struct Form {
    int id;
    int width;
    int height;
};

TEST(ArtTest, EveryBitmapHasItsSizeEightBitsAndAFullColourTable) {
    for (const Form f : {Form{129, 512, 256}, Form{130, 256, 320}, Form{131, 256, 320}, Form{135, 256, 256},
                         Form{141, 256, 320}}) {
        SCOPED_TRACE(f.id);
        const Bitmap& bmp = Get(f.id);
        // A failed assertion leaves the whole test, so the bitmaps after a broken one are not
        // checked in that run.
        ASSERT_TRUE(bmp.ok);
        EXPECT_EQ(bmp.width, f.width);
        EXPECT_EQ(bmp.height, f.height);
        EXPECT_EQ(bmp.bitsPerPixel, 8);
        EXPECT_EQ(bmp.compression, 0u);
        // In the header 0 stands for the full table of the bit depth, which is 256 entries at 8
        // bits.
        EXPECT_TRUE(bmp.coloursUsed == 0 || bmp.coloursUsed == 256);
    }
}

// The most common colour of every bitmap is its background, and it must turn into the colour key.
TEST(ArtTest, BackgroundBecomesTheColourKey) {
    for (const int id : {129, 130, 131, 135, 141}) {
        SCOPED_TRACE(id);
        const Bitmap& bmp = Get(id);
        ASSERT_TRUE(bmp.ok);
        std::array<int, 256> count{};
        for (const uint8_t p : bmp.pixels) ++count[p];
        int common = 0;
        // On a tie the lowest index stays, since only a strictly larger count replaces it.
        for (int i = 1; i < 256; ++i)
            if (count[i] > count[common]) common = i;
        const auto& c = bmp.colours[common];
        // Below 8 in every channel is enough, because Pixel555 then gives 0. The background need
        // not be pure black in the file.
        EXPECT_EQ(c[0] >> 3, 0);
        EXPECT_EQ(c[1] >> 3, 0);
        EXPECT_EQ(c[2] >> 3, 0);
    }
}

TEST(ArtTest, HitBoxPictureIsTheFourPixelSquareAlone) {
    const Bitmap& bmp = Get(129);
    ASSERT_TRUE(bmp.ok);
    for (int y = 24; y < 48; ++y)
        for (int x = 0; x < 16; ++x) {
            // Solid and Shows must both match the square. A red pixel outside it would pass the
            // Solid check alone yet still be visible, and one inside it would show without being
            // part of the mask.
            const bool inSquare = x >= 4 && x < 8 && y >= 26 && y < 30;
            EXPECT_EQ(bmp.Solid(x, y), inSquare) << x << "," << y;
            EXPECT_EQ(bmp.Shows(x, y), inSquare) << x << "," << y;
        }
}

struct Named {
    const char* what;
    Rect rect;
};

// The assertion returns from this helper only; the calling test goes on. The label tells in the
// failure message which picture is blank.
void ExpectAllShown(int id, const std::vector<Named>& pictures) {
    const Bitmap& bmp = Get(id);
    ASSERT_TRUE(bmp.ok);
    for (const Named& n : pictures) EXPECT_TRUE(bmp.AnyShown(n.rect)) << id << ": " << n.what;
}

// Every shown pixel must belong to one of the places the game reads; anything else would be
// a picture drawn at the wrong place, or one spilling into its neighbour's.
void ExpectNothingOutside(int id, const std::vector<Rect>& places) {
    const Bitmap& bmp = Get(id);
    ASSERT_TRUE(bmp.ok);
    int stray = 0;
    for (int y = 0; y < bmp.height; ++y)
        for (int x = 0; x < bmp.width; ++x) {
            if (!bmp.Shows(x, y)) continue;
            bool inside = false;
            for (const Rect& r : places)
                inside = inside || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
            // The counter rises only for pixels outside every place, as the second condition is
            // not evaluated otherwise. The first five are named and the rest only counted, so a
            // misplaced picture does not flood the output.
            if (!inside && ++stray <= 5) ADD_FAILURE() << id << ": stray pixel at " << x << "," << y;
        }
    EXPECT_EQ(stray, 0);
}

// The same layout as GlyphCell in screen.cpp, ten cells a row from y 168. Glyph 37 gives left 20 *
// 7 = 140 and top 168 + 20 * 3 = 228.
std::vector<Rect> NameGlyphCells() {
    std::vector<Rect> cells;
    for (int g = 0; g < 50; ++g)
        cells.push_back({20 * (g % 10), 168 + 20 * (g / 10), 20 * (g % 10) + 20, 188 + 20 * (g / 10)});
    return cells;
}

// Holds the same five rectangles as RowTitleRects in numerals.h. It is a separate copy, so a
// change to the layout has to be made in both.
const std::vector<Rect> RowTitleRects = {
    {0, 0, 80, 40}, {0, 40, 64, 72}, {0, 80, 64, 112}, {88, 24, 144, 48}, {88, 0, 136, 24}};

// The captions leave rows 224 to 247 free, and the bolt strip of the ending backdrop lies there.
const std::vector<Rect> CreditCaptionRects = {{0, 0, 208, 32},    {120, 40, 240, 72}, {0, 32, 112, 72},
                                              {0, 72, 80, 104},   {0, 104, 152, 144}, {0, 144, 160, 184},
                                              {0, 184, 256, 224}, {0, 248, 256, 288}, {0, 288, 256, 320}};

TEST(ArtTest, SheetShowsNothingOutsideItsPictures) {
    // Places may overlap, as {0, 64, 256, 80} and {0, 72, 32, 88} do, because a pixel only has to
    // fall in one of them. A picture added to the sheet needs its rectangle here as well.
    std::vector<Rect> places = {
        {0, 0, 48, 24},       {4, 26, 8, 30},       {0, 48, 2, 50},      {8, 48, 12, 52},
        {16, 48, 22, 54},     {24, 48, 32, 56},     {184, 0, 208, 32},   {48, 0, 80, 40},
        {80, 0, 112, 56},     {112, 0, 144, 40},    {144, 0, 184, 48},   {208, 0, 256, 48},
        {256, 0, 288, 48},    {288, 0, 336, 48},    {336, 0, 384, 72},   {384, 0, 432, 48},
        {432, 0, 512, 48},    {448, 48, 512, 112},  {384, 72, 448, 112}, {408, 120, 512, 216},
        {0, 64, 256, 80},     {0, 72, 32, 88},      {0, 88, 128, 104},   {152, 80, 176, 104},
        {192, 80, 240, 104},  {0, 112, 12, 114},    {0, 128, 128, 142},  {0, 160, 10, 172},
        {0, 192, 96, 208},    {0, 208, 88, 216},    {0, 224, 160, 240},  {0, 240, 96, 256},
        {136, 240, 168, 256}, {192, 232, 256, 248},
    };
    ExpectNothingOutside(129, places);
}

TEST(ArtTest, BackdropsShowNothingOutsideTheirPieces) {
    std::vector<Rect> names = NameGlyphCells();
    names.insert(names.end(), RowTitleRects.begin(), RowTitleRects.end());
    ExpectNothingOutside(131, names);
    std::vector<Rect> ending = CreditCaptionRects;
    // The bolt pieces, at the same place as on the sprite sheet.
    ending.push_back({192, 232, 256, 248});
    ExpectNothingOutside(141, ending);
}

TEST(ArtTest, EffectTextureShowsNothingOutsideItsPictures) {
    ExpectNothingOutside(135, {{0, 0, 192, 32},
                               {0, 32, 120, 56},
                               {0, 112, 48, 128},
                               {0, 144, 144, 160},
                               {0, 64, 32, 96},
                               {32, 64, 80, 112},
                               {80, 120, 112, 128},
                               {80, 112, 104, 120},
                               {0, 160, 256, 176},
                               {0, 176, 96, 192},
                               {0, 192, 32, 216},
                               {0, 240, 16, 256},
                               {64, 224, 86, 248},
                               {80, 80, 104, 104},
                               {168, 56, 232, 120},
                               {104, 64, 168, 104},
                               {128, 104, 143, 127}});
}

// The wheel offers fifty different glyphs: no two cells may hold the same picture.
TEST(ArtTest, NameGlyphsAreAllDifferent) {
    // Compares the reduced 16-bit colours, not the palette indices, so two cells that differ only
    // in indices of the same shown colour count as equal. Every pair is compared once: 50 * 49 / 2
    // = 1225.
    const Bitmap& bmp = Get(131);
    ASSERT_TRUE(bmp.ok);
    const std::vector<Rect> cells = NameGlyphCells();
    std::vector<std::vector<uint16_t>> pictures;
    for (const Rect& r : cells) {
        std::vector<uint16_t> p;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) p.push_back(bmp.Pixel555(x, y));
        pictures.push_back(p);
    }
    for (size_t a = 0; a < pictures.size(); ++a)
        for (size_t b = a + 1; b < pictures.size(); ++b)
            EXPECT_NE(pictures[a], pictures[b]) << a << " and " << b;
}

TEST(ArtTest, SpriteSheetHasEveryPicture) {
    // The numeral loop below adds glyphs 1 to 15 by their place in rows of ten. Glyph 14 gives x
    // 16 * 4 = 64 and y 224 + 16 = 240, which is the PointsGlyph that _drawscreen draws beside the
    // score.
    std::vector<Named> pictures = {
        {"ship leaning left", {0, 0, 16, 24}},
        {"ship upright", {16, 0, 32, 24}},
        {"ship leaning right", {32, 0, 48, 24}},
        {"shot 1", {0, 48, 2, 50}},
        {"shot 2", {8, 48, 12, 52}},
        {"shot 3", {16, 48, 22, 54}},
        {"shot 4", {24, 48, 32, 56}},
        {"enemy 0, 10, 11", {184, 0, 208, 32}},
        {"enemy 1", {48, 0, 80, 40}},
        {"enemy 2", {80, 0, 112, 56}},
        {"enemy 3", {112, 0, 144, 40}},
        {"enemy 4", {144, 0, 184, 48}},
        {"enemy 5", {208, 0, 256, 48}},
        {"enemy 6", {256, 0, 288, 48}},
        {"enemy 7", {288, 0, 336, 48}},
        {"enemy 8", {336, 0, 384, 72}},
        {"enemy 9", {384, 0, 432, 48}},
        {"enemy 12", {432, 0, 472, 48}},
        {"enemy 12, second frame", {472, 0, 512, 48}},
        {"enemy 13", {448, 48, 512, 112}},
        {"enemy 14", {384, 72, 448, 112}},
        {"enemy 15", {408, 120, 512, 216}},
        {"needle", {0, 160, 10, 172}},
        {"meter label", {0, 192, 96, 208}},
        {"wins mark", {136, 240, 152, 256}},
        {"losses mark", {152, 240, 168, 256}},
        {"struck ship on white", {192, 80, 216, 104}},
        {"struck ship on black", {216, 80, 240, 104}},
    };
    // Numeral glyphs one to nine, ten, hundred, thousand, ten-thousand, points, none.
    for (int g = 1; g < 16; ++g)
        pictures.push_back(
            {"numeral", {16 * (g % 10), 224 + 16 * (g / 10), 16 * (g % 10) + 16, 240 + 16 * (g / 10)}});
    ExpectAllShown(129, pictures);
}

// rect spans the whole strip, and Frames divides it into the given number of frames.
struct Strip {
    int bulletClass;
    Rect rect;
    int frames;
};

TEST(ArtTest, EveryBulletFrameIsSolidForItsMask) {
    const Bitmap& bmp = Get(129);
    ASSERT_TRUE(bmp.ok);
    for (const Strip s :
         {Strip{0, {0, 64, 64, 72}, 8}, Strip{1, {24, 72, 32, 88}, 1}, Strip{2, {0, 88, 64, 104}, 4},
          Strip{3, {0, 128, 128, 144}, 8}, Strip{6, {0, 72, 16, 88}, 1}, Strip{7, {64, 88, 128, 104}, 4},
          Strip{8, {152, 80, 176, 104}, 1}, Strip{9, {192, 232, 256, 248}, 4},
          Strip{10, {64, 64, 256, 80}, 12}}) {
        // Each frame is asked separately, so one blank frame fails even when the others are drawn.
        // The last strip is 192 wide in 12 frames, so its frames are 16 wide.
        for (const Rect& f : Frames(s.rect, s.frames))
            EXPECT_TRUE(bmp.AnySolid(f)) << "class " << s.bulletClass << " frame at " << f.left;
    }
    // The needle is turned into the spinner strip at start-up; its mask comes from those copies.
    EXPECT_TRUE(bmp.AnySolid({0, 160, 10, 172}));
}

// Three of the rectangles frame the needle at {0, 160, 10, 172} above, below and to its right. The
// last is the cell one piece before the bolt strip: 192 - 16 = 176.
TEST(ArtTest, PlacesTheGameDrawsIntoOrReadsAsEmptyStayEmpty) {
    const Bitmap& bmp = Get(129);
    ASSERT_TRUE(bmp.ok);
    // The turned needle frames are written over rows 142 .. 157 at start-up, and the turning
    // reads the needle's surroundings; the block left of the bolt strip is a bolt piece -1.
    for (const Rect r : {Rect{0, 142, 232, 158}, Rect{10, 156, 18, 178}, Rect{0, 156, 18, 160},
                         Rect{0, 172, 18, 178}, Rect{176, 232, 192, 248}})
        EXPECT_FALSE(bmp.AnyShown(r)) << r.left << "," << r.top << "-" << r.right << "," << r.bottom;
}

TEST(ArtTest, StarPicturesAreSinglePixels) {
    const Bitmap& bmp = Get(129);
    ASSERT_TRUE(bmp.ok);
    // Matches the cell that _drawstars cuts out, 2 x 2 pixels at x 2 * picture. Star 3 covers x 6
    // and 7 in rows 112 and 113. Each true from Shows adds one to the count.
    for (int k = 0; k < 6; ++k) {
        int shown = 0;
        for (int y = 112; y < 114; ++y)
            for (int x = 2 * k; x < 2 * k + 2; ++x) shown += bmp.Shows(x, y);
        EXPECT_EQ(shown, 1) << "star " << k;
    }
}

// The bar is copied without the colour key, a column per meter point: all 88 columns must show.
TEST(ArtTest, MeterRampFillsAllEightyEightColumns) {
    const Bitmap& bmp = Get(129);
    ASSERT_TRUE(bmp.ok);
    // One pixel in the eight rows of a column is enough for that column to pass.
    for (int x = 0; x < 88; ++x) EXPECT_TRUE(bmp.AnyShown({x, 208, x + 1, 216})) << x;
}

// Border regions of a 16 x 16 piece toward each neighbour direction (sy + 1) * 3 + (sx + 1).
Rect LinkRegion(int left, int top, int direction) {
    // Direction 0 is up-left, 4 the centre and 8 down-right. Direction 5 gives sx 1 and sy 0.
    const int sx = direction % 3 - 1;
    const int sy = direction / 3 - 1;
    // Edges use a strip two deep and four long around the middle, corners a 3 x 3 square.
    // Direction 5 covers x 14 to 16 and y 6 to 10; direction 0 covers 0 to 3 both ways.
    const int x0 = sx < 0 ? 0 : sx > 0 ? (sy == 0 ? 14 : 13) : 6;
    const int x1 = sx < 0 ? (sy == 0 ? 2 : 3) : sx > 0 ? 16 : 10;
    const int y0 = sy < 0 ? 0 : sy > 0 ? (sx == 0 ? 14 : 13) : 6;
    const int y1 = sy < 0 ? (sx == 0 ? 2 : 3) : sy > 0 ? 16 : 10;
    return {left + x0, top + y0, left + x1, top + y1};
}

// One row per piece, one column per direction. Column 4 is the centre and is 1 in each row. Piece
// 2 has no link to the right (columns 2, 5 and 8) and piece 3 none to the left (0, 3 and 6).
constexpr int BoltLinks[4][9] = {
    {1, 1, 0, 1, 1, 1, 0, 1, 1},
    {0, 1, 1, 1, 1, 1, 1, 1, 0},
    {1, 1, 0, 1, 1, 0, 1, 1, 0},
    {0, 1, 1, 0, 1, 1, 0, 1, 1},
};

// Each piece reaches exactly the edges and corners toward which the bolt may continue from it,
// so consecutive segments meet; the ending backdrop carries the same pieces at the same place.
TEST(ArtTest, BoltPiecesReachExactlyTheirLinkDirections) {
    for (const int id : {129, 141}) {
        const Bitmap& bmp = Get(id);
        ASSERT_TRUE(bmp.ok);
        for (int piece = 0; piece < 4; ++piece)
            for (int d = 0; d < 9; ++d) {
                // Checked both ways: a link marked 1 needs a solid pixel in its region, and one
                // marked 0 must have none, or the bolt would seem to go on where it cannot.
                const Rect r = LinkRegion(192 + 16 * piece, 232, d);
                EXPECT_EQ(bmp.AnySolid(r), BoltLinks[piece][d] == 1)
                    << "bitmap " << id << " piece " << piece << " direction " << d;
            }
    }
}

// Finds blank cells only. Pixels that spill out of their cells are caught by
// BackdropsShowNothingOutsideTheirPieces.
TEST(ArtTest, NameEntryBackdropHasFiftyGlyphsAndFiveTitles) {
    std::vector<Named> pictures;
    for (const Rect& r : RowTitleRects) pictures.push_back({"row title", r});
    for (const Rect& r : NameGlyphCells()) pictures.push_back({"glyph", r});
    ExpectAllShown(131, pictures);
}

TEST(ArtTest, TitleHasAPicture) {
    // The rectangle is the one _drawscreen copies for the Title mode. A single shown pixel
    // satisfies it, so this catches a blank picture, not a wrong one.
    ExpectAllShown(130, {{"title picture", {0, 0, 256, 320}}});
}

TEST(ArtTest, EffectTextureHasEveryFrame) {
    // first is the rectangle of frame 0; later frames lie directly to its right at the same width.
    struct Kind {
        int kind;
        Rect first;
        int frames;
    };
    const Bitmap& bmp = Get(135);
    ASSERT_TRUE(bmp.ok);
    for (const Kind k :
         {Kind{1, {0, 0, 32, 32}, 6}, Kind{2, {0, 32, 24, 56}, 5}, Kind{3, {0, 112, 16, 128}, 3},
          Kind{4, {0, 144, 48, 160}, 1}, Kind{5, {0, 64, 32, 96}, 1}, Kind{6, {32, 64, 80, 112}, 1},
          Kind{7, {80, 120, 88, 128}, 4}, Kind{8, {80, 112, 88, 120}, 3}, Kind{10, {48, 144, 96, 160}, 1},
          Kind{11, {96, 144, 144, 160}, 1}, Kind{12, {0, 160, 256, 176}, 1}, Kind{13, {0, 176, 24, 192}, 4},
          Kind{14, {0, 192, 8, 200}, 4}, Kind{15, {0, 200, 8, 208}, 4}, Kind{16, {0, 208, 8, 216}, 4},
          Kind{17, {0, 240, 16, 256}, 1}, Kind{18, {64, 224, 86, 248}, 1}}) {
        const int w = k.first.right - k.first.left;
        for (int f = 0; f < k.frames; ++f) {
            // For kind 7, 8 pixels wide from x 80, frame 3 spans x 80 + 24 = 104 to 112.
            const Rect r{k.first.left + w * f, k.first.top, k.first.right + w * f, k.first.bottom};
            EXPECT_TRUE(bmp.AnyShown(r)) << "kind " << k.kind << " frame " << f;
        }
    }
    // Single pictures with no frames to step through, so their rectangles are checked as they
    // stand.
    for (const Named& n :
         {Named{"bomb", {80, 80, 104, 104}}, Named{"enemy 5 quad", {32, 64, 80, 112}},
          Named{"enemy 13 quad", {168, 56, 232, 120}}, Named{"enemy 14 quad", {104, 64, 168, 104}},
          Named{"turning figure", {128, 104, 143, 127}}})
        EXPECT_TRUE(bmp.AnyShown(n.rect)) << n.what;
}

TEST(ArtTest, EndingBackdropHasEveryCreditCaption) {
    std::vector<Named> pictures;
    for (const Rect& r : CreditCaptionRects) pictures.push_back({"caption", r});
    ExpectAllShown(141, pictures);
}

}  // namespace
