/*
 * Checks the tracing helpers: number and text formatting, the table of DirectDraw error texts,
 * trace lines, bounded string functions and the error file. A trace line is the table text for a
 * code, then "::", the context and a newline; a code missing from the table gives no line. Tests
 * that look at lines create a Listening object first, which installs Collect as the listener, and
 * Collect appends to the shared vector Lines. Formatting and tracing stop at the size of their
 * buffer, so several tests probe the exact point of the cut.
 */
#include "platform/trace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/surface.h"

namespace {

std::vector<std::string> Lines;
void Collect(const char* line) {
    Lines.emplace_back(line);
}

// Lives for the length of one test: lines from an earlier test are dropped before the listener
// goes in, and the destructor takes it out so that later traces no longer reach Lines.
struct Listening {
    Listening() {
        Lines.clear();
        SetTraceListener(Collect);
    }
    ~Listening() { SetTraceListener(nullptr); }
};

struct NumberCase {
    const char* format;
    int32_t value;
    const char* expected;
};

// Unlike printf, a width is the exact size of the field and not its minimum: -42 in five positions
// gets two blanks and the sign, while 12345 in three keeps 345. Without a width, or with 0, the
// field is as wide as the digits, which leaves no place for a sign.
TEST(Format, NumbersFillAFieldOfExactlyTheWidth) {
    // INT_MIN is in the table because its magnitude, 2147483648, is one more than an int32_t can
    // hold, so it cannot be had by plain negation.
    const NumberCase cases[] = {
        {"%5d", -42, "  -42"},
        {"%d", 0, "0"},
        {"%d", -7, "7"},  // no spare position: the sign is lost
        {"%d", 1234, "1234"},
        {"%0d", 56, "56"},
        {"%3d", 12345, "345"},  // too wide: the leading digits are lost
        {"%2d", -5, "-5"},
        {"%1d", -5, "5"},
        {"%4d", 7, "   7"},
        {"%d", INT_MIN, "2147483648"},
        {"%12d", INT_MIN, " -2147483648"},
        {"[%d]", INT_MAX, "[2147483647]"},
        {"i ::%d\t", 122, "i ::122\t"},
    };
    for (const NumberCase& c : cases) {
        char out[64];
        const int length = _format(out, c.format, c.value);
        EXPECT_STREQ(out, c.expected) << c.format << " " << c.value;
        EXPECT_EQ(length, static_cast<int>(std::string(c.expected).size()));
    }
}

TEST(Format, TextsAndOtherPercentSigns) {
    char out[64];
    _format(out, "%s::%s\n", "DD_OK", "_drawscreen,b");
    EXPECT_STREQ(out, "DD_OK::_drawscreen,b\n");
    _format(out, "%12s|", "ab");  // a width on a text is read and ignored
    EXPECT_STREQ(out, "ab|");
    // A percent sign that starts no known conversion is copied as it stands, together with any
    // width, and so is one at the end of the format.
    _format(out, "100% %x %");
    EXPECT_STREQ(out, "100% %x %");
    _format(out, "%5q");
    EXPECT_STREQ(out, "%5q");
    _format(out, "open %s alias Target", "midi file.mid");
    EXPECT_STREQ(out, "open midi file.mid alias Target");
}

TEST(Format, NeverWritesPastItsBuffer) {
    char buffer[12];
    std::memset(buffer, '#', sizeof buffer);
    // A size of 8 leaves seven characters and the terminator. The length returned counts what was
    // written, not what the whole text would have needed as snprintf does, and the bytes behind
    // stay '#'.
    const int length = _format(buffer, 8, "%s and %d", "a long text", 123456);
    EXPECT_EQ(length, 7);
    EXPECT_STREQ(buffer, "a long ");
    for (int i = 8; i < 12; ++i) EXPECT_EQ(buffer[i], '#');
    char one[1] = {'#'};
    // The size comes from the array here. One byte has room for the terminator alone, however wide
    // the field.
    EXPECT_EQ(_format(one, "%99999d", 5), 0);
    EXPECT_EQ(one[0], '\0');
}

TEST(ErrorNames, TableRowsHaveDistinctRealCodes) {
    std::set<int32_t> codes;
    for (const ErrorName& row : ErrorNameTable) {
        EXPECT_TRUE(codes.insert(row.code).second) << row.text;
        const std::string text = row.text;
        EXPECT_EQ(text.rfind("DD", 0), 0u) << text;
        // The closing blank separates the text from the "::" that a trace line puts straight after
        // it.
        EXPECT_EQ(text.back(), ' ') << text;
    }
    EXPECT_EQ(ErrorNameTable.front().code, DD_OK);
    EXPECT_STREQ(ErrorNameTable.front().text, "DD_OK,//\t\t\t要求は成功し完了した。 ");
    EXPECT_STREQ(ErrorNameTable.back().text,
                 "DDERR_XALIGN  // 与えられた矩形を必要とされる範囲に水平一列に並べることができなかった。 ");
}

struct RowCase {
    const char* name;
    uint32_t code;
};

// Each row names its code and the codes are the platform's own, in the table's order.
TEST(ErrorNames, RowsNameTheirCodesInTableOrder) {
    // Codes are written as numbers instead of through the DDERR constants, so the check does not
    // depend on those constants. Codes starting with 0x8876 are DirectDraw's own, with its error
    // number in the low half: 0x88760096 carries 150. Others, such as DDERR_GENERIC at 0x80004005,
    // are general COM values.
    const RowCase rows[] = {
        {"DD_OK", 0x00000000},
        {"DDERR_ALREADYINITIALIZED", 0x88760005},
        {"DDERR_BLTFASTCANTCLIP", 0x8876023E},
        {"DDERR_CANNOTATTACHSURFACE", 0x8876000A},
        {"DDERR_CANNOTDETACHSURFACE", 0x88760014},
        {"DDERR_CANTCREATEDC", 0x88760249},
        {"DDERR_CANTDUPLICATE", 0x88760247},
        {"DDERR_CANTLOCKSURFACE", 0x887601B3},
        {"DDERR_CANTPAGELOCK", 0x88760280},
        {"DDERR_CANTPAGEUNLOCK", 0x88760294},
        {"DDERR_CLIPPERISUSINGHWND", 0x88760237},
        {"DDERR_COLORKEYNOTSET", 0x88760190},
        {"DDERR_CURRENTLYNOTAVAIL", 0x88760028},
        {"DDERR_DCALREADYCREATED", 0x8876026C},
        {"DDERR_DEVICEDOESNTOWNSURFACE", 0x887602BB},
        {"DDERR_DIRECTDRAWALREADYCREATED", 0x88760232},
        {"DDERR_EXCEPTION", 0x88760037},
        {"DDERR_EXCLUSIVEMODEALREADYSET", 0x88760245},
        {"DDERR_GENERIC", 0x80004005},
        {"DDERR_HEIGHTALIGN", 0x8876005A},
        {"DDERR_HWNDALREADYSET", 0x8876023B},
        {"DDERR_HWNDSUBCLASSED", 0x8876023A},
        {"DDERR_IMPLICITLYCREATED", 0x8876024C},
        {"DDERR_INCOMPATIBLEPRIMARY", 0x8876005F},
        {"DDERR_INVALIDCAPS", 0x88760064},
        {"DDERR_INVALIDCLIPLIST", 0x8876006E},
        {"DDERR_INVALIDDIRECTDRAWGUID", 0x88760231},
        {"DDERR_INVALIDMODE", 0x88760078},
        {"DDERR_INVALIDOBJECT", 0x88760082},
        {"DDERR_INVALIDPARAMS", 0x80070057},
        {"DDERR_INVALIDPIXELFORMAT", 0x88760091},
        {"DDERR_INVALIDPOSITION", 0x88760243},
        {"DDERR_INVALIDRECT", 0x88760096},
        {"DDERR_INVALIDSURFACETYPE", 0x88760250},
        {"DDERR_LOCKEDSURFACES", 0x887600A0},
        {"DDERR_MOREDATA", 0x887602B2},
        {"DDERR_NO3D", 0x887600AA},
        {"DDERR_NOALPHAHW", 0x887600B4},
        {"DDERR_NOBLTHW", 0x8876023F},
        {"DDERR_NOCLIPLIST", 0x887600CD},
        {"DDERR_NOCLIPPERATTACHED", 0x88760238},
        {"DDERR_NOCOLORCONVHW", 0x887600D2},
        {"DDERR_NOCOLORKEY", 0x887600D7},
        {"DDERR_NOCOLORKEYHW", 0x887600DC},
        {"DDERR_NOCOOPERATIVELEVELSET", 0x887600D4},
        {"DDERR_NODC", 0x8876024A},
        {"DDERR_NODDROPSHW", 0x88760240},
        {"DDERR_NODIRECTDRAWHW", 0x88760233},
        {"DDERR_NODIRECTDRAWSUPPORT", 0x887600DE},
        {"DDERR_NOEMULATION", 0x88760235},
        {"DDERR_NOEXCLUSIVEMODE", 0x887600E1},
        {"DDERR_NOFLIPHW", 0x887600E6},
        {"DDERR_NOGDI", 0x887600F0},
        {"DDERR_NOHWND", 0x88760239},
        {"DDERR_NOMIPMAPHW", 0x8876024F},
        {"DDERR_NOMIRRORHW", 0x887600FA},
        {"DDERR_NONONLOCALVIDMEM", 0x88760276},
        {"DDERR_NOOPTIMIZEHW", 0x88760258},
        {"DDERR_NOOVERLAYDEST", 0x88760242},
        {"DDERR_NOOVERLAYHW", 0x88760104},
        {"DDERR_NOPALETTEATTACHED", 0x8876023C},
        {"DDERR_NOPALETTEHW", 0x8876023D},
        {"DDERR_NORASTEROPHW", 0x88760118},
        {"DDERR_NOROTATIONHW", 0x88760122},
        {"DDERR_NOSTRETCHHW", 0x88760136},
        {"DDERR_NOT4BITCOLOR", 0x8876013C},
        {"DDERR_NOT4BITCOLORINDEX", 0x8876013D},
        {"DDERR_NOT8BITCOLOR", 0x88760140},
        {"DDERR_NOTAOVERLAYSURFACE", 0x88760244},
        {"DDERR_NOTEXTUREHW", 0x8876014A},
        {"DDERR_NOTFLIPPABLE", 0x88760246},
        {"DDERR_NOTFOUND", 0x887600FF},
        {"DDERR_NOTINITIALIZED", 0x800401F0},
        {"DDERR_NOTLOADED", 0x88760259},
        {"DDERR_NOTLOCKED", 0x88760248},
        {"DDERR_NOTPAGELOCKED", 0x887602A8},
        {"DDERR_NOTPALETTIZED", 0x8876024D},
        {"DDERR_NOVSYNCHW", 0x8876014F},
        {"DDERR_NOZBUFFERHW", 0x88760154},
        {"DDERR_NOZOVERLAYHW", 0x8876015E},
        {"DDERR_OUTOFCAPS", 0x88760168},
        {"DDERR_OUTOFMEMORY", 0x8007000E},
        {"DDERR_OUTOFVIDEOMEMORY", 0x8876017C},
        {"DDERR_OVERLAYCANTCLIP", 0x8876017E},
        {"DDERR_OVERLAYCOLORKEYONLYONEACTIVE", 0x88760180},
        {"DDERR_OVERLAYNOTVISIBLE", 0x88760241},
        {"DDERR_PALETTEBUSY", 0x88760183},
        {"DDERR_PRIMARYSURFACEALREADYEXISTS", 0x88760234},
        {"DDERR_REGIONTOOSMALL", 0x88760236},
        {"DDERR_SURFACEALREADYATTACHED", 0x8876019A},
        {"DDERR_SURFACEALREADYDEPENDENT", 0x887601A4},
        {"DDERR_SURFACEBUSY", 0x887601AE},
        {"DDERR_SURFACEISOBSCURED", 0x887601B8},
        {"DDERR_SURFACELOST", 0x887601C2},
        {"DDERR_SURFACENOTATTACHED", 0x887601CC},
        {"DDERR_TOOBIGHEIGHT", 0x887601D6},
        {"DDERR_TOOBIGSIZE", 0x887601E0},
        {"DDERR_TOOBIGWIDTH", 0x887601EA},
        {"DDERR_UNSUPPORTED", 0x80004001},
        {"DDERR_UNSUPPORTEDFORMAT", 0x887601FE},
        {"DDERR_UNSUPPORTEDMASK", 0x88760208},
        {"DDERR_UNSUPPORTEDMODE", 0x8876024E},
        {"DDERR_VERTICALBLANKINPROGRESS", 0x88760219},
        {"DDERR_VIDEONOTACTIVE", 0x887602B7},
        {"DDERR_WASSTILLDRAWING", 0x8876021C},
        {"DDERR_WRONGMODE", 0x8876024B},
        {"DDERR_XALIGN", 0x88760230},
    };
    // Fatal on purpose, because the loop indexes rows by the table's size and would run past the
    // end if the table were longer.
    ASSERT_EQ(std::size(rows), ErrorNameTable.size());
    for (std::size_t i = 0; i < ErrorNameTable.size(); ++i) {
        EXPECT_EQ(static_cast<uint32_t>(ErrorNameTable[i].code), rows[i].code)
            << "row " << i << " " << rows[i].name;
        const std::string text = ErrorNameTable[i].text;
        const std::string name = rows[i].name;
        // The name, then a blank, a comma or the separator's "//": never a longer name.
        EXPECT_EQ(text.rfind(name, 0), 0u) << "row " << i << ": " << text;
        // Makes sure there is a character after the name to look at. That character tells
        // DDERR_NOCOLORKEY from DDERR_NOCOLORKEYHW, where an H would follow.
        ASSERT_GT(text.size(), name.size());
        EXPECT_TRUE(text[name.size()] == ' ' || text[name.size()] == ',') << "row " << i << ": " << text;
    }
}

// Bytes a text takes in the game's own Shift-JIS: one for plain and half-width characters,
// two for every other (here three-byte UTF-8) character.
std::size_t ShiftJisBytes(const std::string& text) {
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            bytes += 1;
            i += 1;
            continue;
        }
        // The lead byte gives the length of the sequence: from 0xF0 four bytes, from 0xE0 three,
        // otherwise two. The mask on the next line strips the length bits, and each following byte
        // adds six bits. The text must be well-formed UTF-8.
        const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        uint32_t point = c & (length == 4 ? 0x07 : length == 3 ? 0x0F : 0x1F);
        // For 要, bytes E8 A6 81, the value grows from 8 to 0x226 to 0x8981. The bound on i + k
        // keeps a cut sequence from reading past the text.
        for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
            point = point << 6 | (text[i + k] & 0x3F);
        // U+FF61 to U+FF9F are the half-width katakana forms, a single byte in Shift-JIS; 要 lies
        // outside and counts two.
        bytes += point >= 0xFF61 && point <= 0xFF9F ? 1 : 2;
        i += length;
    }
    return bytes;
}

TEST(ErrorNames, SurfaceLostHasTheLongestTextAt212Bytes) {
    std::size_t longest = 0;
    const char* longestName = "";
    for (const ErrorName& row : ErrorNameTable) {
        const std::size_t bytes = ShiftJisBytes(row.text);
        if (bytes > longest) {
            longest = bytes;
            longestName = row.text;
        }
    }
    EXPECT_EQ(std::string(longestName).rfind("DDERR_SURFACELOST ", 0), 0u) << longestName;
    EXPECT_EQ(longest, 212u);
}

struct CodeCase {
    uint32_t code;
    const char* prefix;
};

TEST(ErrorNames, CodesNameTheirRows) {
    const CodeCase cases[] = {
        {0x80004005, "DDERR_GENERIC  ,// 未定義のエラー状態である。 "},
        {0x80070057, "DDERR_INVALIDPARAMS  ,// "},
        {0x8007000E, "DDERR_OUTOFMEMORY  ,// "},
        {0x80004001, "DDERR_UNSUPPORTED  ,// "},
        {0x800401F0, "DDERR_NOTINITIALIZED  ,// "},
        {0x88760096, "DDERR_INVALIDRECT  ,// 与えられた矩形が無効である。 "},
        {0x887601C2, "DDERR_SURFACELOST  ,// "},
        {0x887601AE, "DDERR_SURFACEBUSY  ,// "},
        {0x8876017C,
         "DDERR_OUTOFVIDEOMEMORY  ,// DirectDrawが処理を行うのに十分なディスプレイ メモリがない。 "},
        {0x88760248, "DDERR_NOTLOCKED  ,// "},
    };
    for (const CodeCase& c : cases) {
        char text[TraceLineSize];
        ASSERT_TRUE(_errorname(static_cast<int32_t>(c.code), text, sizeof text)) << std::hex << c.code;
        EXPECT_EQ(std::string(text).rfind(c.prefix, 0), 0u) << text;
    }
    char text[8] = "unused";
    // An unknown code returns false and leaves the buffer alone, which is why it starts with a
    // known text.
    EXPECT_FALSE(_errorname(0x12345678, text, sizeof text));
    EXPECT_STREQ(text, "unused");
    EXPECT_TRUE(_errorname(DD_OK, text, sizeof text));  // cut to the buffer
    EXPECT_STREQ(text, "DD_OK,/");
}

TEST(Trace, KnownCodeGivesOneLineWithItsContext) {
    Listening listening;
    EXPECT_EQ(_traceerror(DDERR_INVALIDRECT, "_drawscreen,b"), 1);
    ASSERT_EQ(Lines.size(), 1u);
    EXPECT_EQ(Lines[0], "DDERR_INVALIDRECT  ,// 与えられた矩形が無効である。 ::_drawscreen,b\n");
}

TEST(Trace, UnknownCodeGivesNoLine) {
    Listening listening;
    EXPECT_EQ(_traceerror(0x12345678, "_drawscreen,a"), 0);
    EXPECT_EQ(_tracecode(1, 2), 0);
    EXPECT_TRUE(Lines.empty());
}

TEST(Trace, SuccessTracedByNumberReadsAsDdOk) {
    Listening listening;
    // Success is a row like the others, so it is traced too. The number goes into the context as
    // "i ::", the digits and a tab, ahead of the newline.
    EXPECT_EQ(_tracecode(DD_OK, 0), 1);
    ASSERT_EQ(Lines.size(), 1u);
    EXPECT_EQ(Lines[0], "DD_OK,//\t\t\t要求は成功し完了した。 ::i ::0\t\n");
}

TEST(Trace, TheLongestLineStaysWhole) {
    Listening listening;
    char name[TraceLineSize];
    ASSERT_TRUE(_errorname(DDERR_SURFACELOST, name, sizeof name));
    std::size_t longest = 0;
    for (const ErrorName& row : ErrorNameTable) longest = std::max(longest, std::strlen(row.text));
    EXPECT_EQ(std::strlen(name), longest);
    EXPECT_EQ(_traceerror(DDERR_SURFACELOST, "_drawmaingame,e"), 1);
    ASSERT_EQ(Lines.size(), 1u);
    EXPECT_EQ(Lines[0], std::string(name) + "::_drawmaingame,e\n");
    // The context, its "::" and the newline add 18 bytes to the longest text, and the terminator
    // one more. A longer row or context must still fit within TraceLineSize, or the line is cut.
    EXPECT_LT(Lines[0].size(), TraceLineSize);
}

TEST(Trace, OverlongContextIsCutButEndsTheLine) {
    Listening listening;
    const std::string context(2000, 'x');
    EXPECT_EQ(_traceerror(DDERR_GENERIC, context.c_str()), 1);
    ASSERT_EQ(Lines.size(), 1u);
    // A full line is TraceLineSize - 1 characters plus the terminator. The context gives way so
    // that the newline keeps the last place.
    EXPECT_EQ(Lines[0].size(), TraceLineSize - 1);
    EXPECT_EQ(Lines[0].back(), '\n');
}

TEST(Strings, EqualLengthAndCopy) {
    EXPECT_EQ(_strequal("abc", "abc"), 1);
    EXPECT_EQ(_strequal("", ""), 1);
    EXPECT_EQ(_strequal("abc", "abd"), 0);
    EXPECT_EQ(_strequal("abc", "abcd"), 0);
    EXPECT_EQ(_strequal("abcd", "abc"), 0);
    const std::string longText(10001, 'a');
    // Two equal texts compare as unequal here because their end lies past the limit of 10000
    // characters, so a 0 is no proof that texts differ.
    EXPECT_EQ(_strequal(longText.c_str(), longText.c_str()), 0);
    const std::string limitText(9999, 'a');
    EXPECT_EQ(_strequal(limitText.c_str(), limitText.c_str()), 1);
    // Only texts longer than 10000 characters never match: one of exactly 10000 still does.
    const std::string fullText(10000, 'a');
    EXPECT_EQ(_strequal(fullText.c_str(), fullText.c_str()), 1);
    EXPECT_EQ(_strequal(fullText.c_str(), longText.c_str()), 0);

    EXPECT_EQ(_strlength(""), 0);
    EXPECT_EQ(_strlength("もふ"), 6);
    // The count stops at 10000 although the text has 10001 characters.
    EXPECT_EQ(_strlength(longText.c_str()), 10000);

    char small[4];
    // The size comes from the array: four bytes take three characters and the terminator, and the
    // number copied is returned.
    EXPECT_EQ(_strcopy(small, "abcdef"), 3);
    EXPECT_STREQ(small, "abc");
    char room[16];
    EXPECT_EQ(_strcopy(room, "temp.wav"), 8);
    EXPECT_STREQ(room, "temp.wav");
}

TEST(AppendError, AddsLinesToTheFileInTheCurrentDirectory) {
    // error.txt is written to the current directory, which belongs to the whole process, so the
    // test moves to a directory of its own and goes back before deleting it.
    const std::filesystem::path before = std::filesystem::current_path();
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("mofu_trace_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    // The function appends, so a file left by an earlier run with the same process id would spoil
    // the comparison.
    std::filesystem::remove("error.txt");
    EXPECT_TRUE(_appenderror("first"));
    EXPECT_TRUE(_appenderror("second"));
    // Read as binary so that the line ends are compared byte for byte.
    std::ifstream in("error.txt", std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), "first\r\nsecond\r\n");
    std::filesystem::current_path(before);
    std::filesystem::remove_all(dir);
}

// The switch is read once per process, so each case runs in a fresh process of its own.
TEST(TraceDeathTest, LinesGoToStandardErrorWhenAsked) {
    // The threadsafe style starts the test binary anew for each case instead of merely forking, so
    // a switch already read by this process is not inherited.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child, so its setenv does not touch this process. The pattern may
    // match anywhere in standard error, and .* spans the Japanese text.
    EXPECT_EXIT(
        {
            setenv("MOFU_TRACE", "1", 1);
            _traceerror(DDERR_INVALIDRECT, "_drawscreen,c");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "DDERR_INVALIDRECT  ,// .*::_drawscreen,c");
    // The marker is written after the trace call and the pattern is anchored at both ends, so any
    // trace output before it breaks the match.
    EXPECT_EXIT(
        {
            setenv("MOFU_TRACE", "", 1);
            _traceerror(DDERR_INVALIDRECT, "_drawscreen,c");
            std::fputs("[nothing before this]", stderr);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "^\\[nothing before this\\]$");
}

}  // namespace
