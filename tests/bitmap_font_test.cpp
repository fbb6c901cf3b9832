/*
 * Checks the bitmap font from bytes to pixels: UTF-8 decoding, glyph lookup, text measuring,
 * clipped drawing and the refusal of damaged data. Tests use either the built-in resource or the
 * bytes from TinyFont, whose layout fixes the offsets that the rejection cases patch. Text is
 * walked by calling _nextutf8 until it returns 0, and the code points are then looked up.
 */
#include "platform/host/bitmap_font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A two-glyph font: 'A' (8 wide, only its top-left pixel set) and U+3042 (16 wide, all set).
std::vector<uint8_t> TinyFont(int glyphHeight = 2) {
    // Header of 12 bytes: mark at 0, version at 4, height at 6, glyph count at 8, low byte first.
    // The two glyph entries of 12 bytes each follow, so the rows begin at 36.
    std::vector<uint8_t> f = {'M', 'F', 'N', 'T', 1, 0, static_cast<uint8_t>(glyphHeight), 0, 2, 0, 0, 0};
    const uint32_t rowsAt = 12 + 24;
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) f.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    put32('A');
    f.insert(f.end(), {8, 0, 0, 0});
    put32(rowsAt);
    put32(0x3042);
    f.insert(f.end(), {16, 0, 0, 0});
    // 'A' takes one byte per row, so the second glyph's rows start glyphHeight bytes later, at 38
    // for the default height of 2.
    put32(rowsAt + static_cast<uint32_t>(glyphHeight));
    // The highest bit of a row byte is its leftmost pixel.
    for (int y = 0; y < glyphHeight; ++y) f.push_back(y == 0 ? 0x80 : 0x00);
    for (int y = 0; y < glyphHeight * 2; ++y) f.push_back(0xFF);
    return f;
}

TEST(BitmapFontTest, ProgramFontHoldsTheMenuAndAboutText) {
    BitmapFont font;
    ASSERT_TRUE(font.LoadResource());
    EXPECT_EQ(font.Height(), 16);
    struct Case {
        const char* text;
        int width;
    };
    // Half-width characters count 8 and full-width ones 16. A half-width voicing mark is a code
    // point of its own and adds another 8.
    const Case cases[] = {
        {"A", 8},
        {"\xEF\xBE\x8C", 8},  // ﾌ, half-width
        {"の", 16},
        {"ﾌｧｲﾙ(&F)", 64},
        {"ﾍﾙﾌﾟ(&H)", 64},
        {"ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)", 13 * 8 + 3 * 16},
        {"ﾊﾞｰｼﾞｮﾝ情報(&A) ...", 15 * 8 + 2 * 16},
        {"mofumofu  ver1.13", 17 * 8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(font.TextWidth(c.text), c.width) << c.text;
        const char* p = c.text;
        for (uint32_t cp = _nextutf8(p); cp != 0; cp = _nextutf8(p))
            EXPECT_NE(font.Find(cp), nullptr) << c.text;
    }
}

TEST(BitmapFontTest, DecodesUtf8AndReplacesMalformedBytes) {
    struct Case {
        const char* text;
        std::vector<uint32_t> points;
    };
    // A bad sequence costs one replacement per byte, since decoding resumes at the very next byte:
    // C0 AF gives two, ED A0 80 three.
    const Case cases[] = {
        {"az", {'a', 'z'}},
        {"\xE3\x81\x82", {0x3042}},
        {"\xF0\x9F\x98\x80", {0x1F600}},
        {"\xC0\xAF", {0xFFFD, 0xFFFD}},              // over-long form
        {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},  // surrogate
        {"\xE3\x81", {0xFFFD, 0xFFFD}},              // cut short by the string's end
        {"\xFF"
         "a",
         {0xFFFD, 'a'}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> got;
        const char* p = c.text;
        for (uint32_t cp = _nextutf8(p); cp != 0; cp = _nextutf8(p)) got.push_back(cp);
        EXPECT_EQ(got, c.points) << c.text;
        // The pointer must stop on the terminator, even after a sequence that the string's end
        // cuts short.
        EXPECT_EQ(*p, '\0');
    }
}

TEST(BitmapFontTest, UnknownCharacterDrawsTheReplacementOrAdvancesHalfWidth) {
    BitmapFont font;
    ASSERT_TRUE(font.LoadResource());
    ASSERT_EQ(font.Find(0x4E00), nullptr);  // 一 is not kept
    EXPECT_EQ(font.GlyphFor(0x4E00), font.Find(0xFFFD));

    const std::vector<uint8_t> tiny = TinyFont();
    BitmapFont small;
    ASSERT_TRUE(small.Load(tiny.data(), tiny.size()));
    EXPECT_EQ(small.GlyphFor('B'), nullptr);
    // 'B' has neither a glyph nor a replacement in this font, yet still advances 8.
    EXPECT_EQ(small.TextWidth("AB\xE3\x81\x82"), 8 + 8 + 16);
}

TEST(BitmapFontTest, DrawsClippedToTheArea) {
    const std::vector<uint8_t> tiny = TinyFont();
    BitmapFont font;
    ASSERT_TRUE(font.Load(tiny.data(), tiny.size()));
    // A 4 x 3 area inside a larger buffer, pitch 6: nothing may land outside it.
    std::vector<uint32_t> buffer(6 * 4, 0);
    // The pen starts at -6, so 'A' covers -6 to 1 and its one set pixel falls outside. The
    // returned end, 18, counts the clipped columns too.
    const int end = font.DrawText("A\xE3\x81\x82", -6, 1, 7, buffer.data(), 4, 3, 6);
    EXPECT_EQ(end, -6 + 8 + 16);
    const std::vector<uint32_t> expected = {
        0, 0, 0, 0, 0, 0,  //
        0, 0, 7, 7, 0, 0,  // 'A' lies left of the area; the wide glyph starts at x = 2
        0, 0, 7, 7, 0, 0,  // and is cut at the area's right edge
        0, 0, 0, 0, 0, 0,  //
    };
    EXPECT_EQ(buffer, expected);
    std::vector<uint32_t> corner(4, 0);
    font.DrawText("A", 0, 0, 9, corner.data(), 2, 2, 2);
    EXPECT_EQ(corner, (std::vector<uint32_t>{9, 0, 0, 0}));
}

TEST(BitmapFontTest, RejectsMalformedFontData) {
    const std::vector<uint8_t> good = TinyFont();
    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
        size_t keep;
    };
    const Case cases[] = {
        {"wrong mark", 0, 'X', good.size()},
        {"wrong version", 4, 2, good.size()},
        {"zero height", 6, 0, good.size()},
        {"count beyond the table", 8, 50, good.size()},
        {"odd width", 16, 9, good.size()},
        {"rows outside the data", 20, 0xF0, good.size()},
        {"glyphs out of order", 24, 0x01, good.size()},  // second code point becomes below 'A'
        {"cut short", 0, 'M', good.size() - 1},
        {"header only", 0, 'M', 11},
    };
    for (const Case& c : cases) {
        // The data is cut first and patched afterwards, so each offset must lie below keep.
        std::vector<uint8_t> bad(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(c.keep));
        bad[c.at] = c.value;
        // Patching byte 24 alone would give 0x3001, still above 'A'; clearing byte 25 as well
        // makes it 1.
        if (std::strcmp(c.what, "glyphs out of order") == 0) bad[25] = 0;
        BitmapFont font;
        EXPECT_FALSE(font.Load(bad.data(), bad.size())) << c.what;
        EXPECT_TRUE(font.Empty()) << c.what;
        EXPECT_EQ(font.TextWidth("A"), 8) << c.what;
    }
    BitmapFont font;
    EXPECT_FALSE(font.Load(nullptr, 0));
    EXPECT_FALSE(font.LoadResource("no-such.fnt"));
}

}  // namespace
