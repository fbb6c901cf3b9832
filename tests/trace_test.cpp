#include "platform/trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/surface.h"

namespace {

std::vector<std::string> Lines;
void Collect(const char* line) { Lines.emplace_back(line); }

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

TEST(Format, NumbersFillAFieldOfExactlyTheWidth) {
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
    const int length = _format(buffer, 8, "%s and %d", "a long text", 123456);
    EXPECT_EQ(length, 7);
    EXPECT_STREQ(buffer, "a long ");
    for (int i = 8; i < 12; ++i) EXPECT_EQ(buffer[i], '#');
    char one[1] = {'#'};
    EXPECT_EQ(_format(one, "%99999d", 5), 0);
    EXPECT_EQ(one[0], '\0');
}

TEST(ErrorNames, TableRowsHaveDistinctRealCodes) {
    std::set<int32_t> codes;
    for (const ErrorName& row : ErrorNameTable) {
        EXPECT_TRUE(codes.insert(row.code).second) << row.text;
        const std::string text = row.text;
        EXPECT_EQ(text.rfind("DD", 0), 0u) << text;
        EXPECT_EQ(text.back(), ' ') << text;
    }
    EXPECT_EQ(ErrorNameTable.front().code, DD_OK);
    EXPECT_STREQ(ErrorNameTable.front().text, "DD_OK,//\t\t\t要求は成功し完了した。 ");
    EXPECT_STREQ(ErrorNameTable.back().text,
                 "DDERR_XALIGN  // 与えられた矩形を必要とされる範囲に水平一列に並べることができなかった。 ");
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
        {0x8876017C, "DDERR_OUTOFVIDEOMEMORY  ,// DirectDrawが処理を行うのに十分なディスプレイ メモリがない。 "},
        {0x88760248, "DDERR_NOTLOCKED  ,// "},
    };
    for (const CodeCase& c : cases) {
        char text[TraceLineSize];
        ASSERT_TRUE(_errorname(static_cast<int32_t>(c.code), text, sizeof text)) << std::hex << c.code;
        EXPECT_EQ(std::string(text).rfind(c.prefix, 0), 0u) << text;
    }
    char text[8] = "unused";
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
    EXPECT_LT(Lines[0].size(), TraceLineSize);
}

TEST(Trace, OverlongContextIsCutButEndsTheLine) {
    Listening listening;
    const std::string context(2000, 'x');
    EXPECT_EQ(_traceerror(DDERR_GENERIC, context.c_str()), 1);
    ASSERT_EQ(Lines.size(), 1u);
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
    EXPECT_EQ(_strequal(longText.c_str(), longText.c_str()), 0);
    const std::string limitText(9999, 'a');
    EXPECT_EQ(_strequal(limitText.c_str(), limitText.c_str()), 1);
    // Only texts longer than 10000 characters never match: one of exactly 10000 still does.
    const std::string fullText(10000, 'a');
    EXPECT_EQ(_strequal(fullText.c_str(), fullText.c_str()), 1);
    EXPECT_EQ(_strequal(fullText.c_str(), longText.c_str()), 0);

    EXPECT_EQ(_strlength(""), 0);
    EXPECT_EQ(_strlength("もふ"), 6);
    EXPECT_EQ(_strlength(longText.c_str()), 10000);

    char small[4];
    EXPECT_EQ(_strcopy(small, "abcdef"), 3);
    EXPECT_STREQ(small, "abc");
    char room[16];
    EXPECT_EQ(_strcopy(room, "temp.wav"), 8);
    EXPECT_STREQ(room, "temp.wav");
}

TEST(AppendError, AddsLinesToTheFileInTheCurrentDirectory) {
    const std::filesystem::path before = std::filesystem::current_path();
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("mofu_trace_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    std::filesystem::remove("error.txt");
    EXPECT_TRUE(_appenderror("first"));
    EXPECT_TRUE(_appenderror("second"));
    std::ifstream in("error.txt", std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), "first\r\nsecond\r\n");
    std::filesystem::current_path(before);
    std::filesystem::remove_all(dir);
}

// The switch is read once per process, so each case runs in a fresh process of its own.
TEST(TraceDeathTest, LinesGoToStandardErrorWhenAsked) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("MOFU_TRACE", "1", 1);
            _traceerror(DDERR_INVALIDRECT, "_drawscreen,c");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "DDERR_INVALIDRECT  ,// .*::_drawscreen,c");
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
