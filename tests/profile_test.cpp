/*
 * Checks reading and writing of the settings file byte for byte. Each test gets an empty folder of
 * its own, puts raw text into mofu.ini, calls the profile functions and compares either the value
 * they return or the whole file afterwards. Defaults are picked to differ from the stored values,
 * so a result shows whether it came from the file. Line ends and Shift-JIS names are part of what
 * is tested, which is why the helpers open the file in binary mode.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Shift-JIS bytes of the settings names.
const char* const Section = "\x82\xe0\x82\xd3\x90\xdd\x92\xe8";                // もふ設定
const char* const SoundKey = "\x8c\xf8\x89\xca\x89\xb9";                       // 効果音
// The byte 5B in this name is also the ASCII '[', which must not be taken for the start of a
// section.
const char* const InvincibleKey = "\x96\xb3\x93\x47\x83\x82\x81\x5b\x83\x68";  // 無敵モード
const char* const MusicKey = "\x94\x77\x8c\x69\x89\xb9\x8a\x79";               // 背景音楽

// The settings file as the old platform leaves it: CR LF line ends, Shift-JIS names.
std::string WindowsFixture() {
    return std::string("[") + Section + "]\r\n" + "midifile=music\\mofu.mid\r\n" + MusicKey + "=1\r\n" +
           SoundKey + "=0\r\n" + InvincibleKey + "=0\r\n";
}

class ProfileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test's own name is in the folder name, so tests that run at the same time in
        // separate processes do not share a file.
        dir = std::filesystem::temp_directory_path() /
              (std::string("mofu_profile_") + info->test_suite_name() + "_" + info->name());
        // A run that was broken off never reached TearDown, so leftovers are removed before the
        // folder is made.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        path = (dir / "mofu.ini").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // The stream closes on return, so the bytes are in the file before a profile function opens
    // it.
    void Write(const std::string& text) {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    std::string Read() {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The default "none" tells a missing key from one with an empty value. Values longer than 255
    // bytes would be cut by the buffer.
    std::string Get(const char* section, const char* key, const char* def = "none") {
        char out[256];
        _getprofilestring(section, key, def, out, sizeof out, path.c_str());
        return out;
    }

    std::filesystem::path dir;
    std::string path;
};

TEST_F(ProfileTest, ReadsAFileWrittenByTheOldPlatform) {
    Write(WindowsFixture());
    EXPECT_EQ(Get(Section, "midifile"), "music\\mofu.mid");
    // The default 7 is not in the file, so 1 and 0 can only have been read from it.
    EXPECT_EQ(_getprofileint(Section, MusicKey, 7, path.c_str()), 1);
    EXPECT_EQ(_getprofileint(Section, SoundKey, 7, path.c_str()), 0);
    EXPECT_EQ(_getprofileint(Section, InvincibleKey, 7, path.c_str()), 0);
}

TEST_F(ProfileTest, MissingFileSectionOrKeyGivesTheDefault) {
    // The buffer starts full so that the check sees the end mark being written even for an empty
    // default.
    char out[16] = "xxxxxxxxxxxxxxx";
    EXPECT_EQ(_getprofilestring(Section, "midifile", "", out, sizeof out, path.c_str()), 0u);
    EXPECT_STREQ(out, "");
    // No file has been written yet at this point; the checks after Write cover a missing section
    // and a missing key.
    EXPECT_EQ(_getprofileint(Section, SoundKey, 5, path.c_str()), 5);

    Write(WindowsFixture());
    EXPECT_EQ(Get("other", "midifile"), "none");
    EXPECT_EQ(Get(Section, "nothing"), "none");
    EXPECT_EQ(_getprofileint(Section, "nothing", -3, path.c_str()), -3);
    EXPECT_EQ(_getprofileint("other", SoundKey, 9, path.c_str()), 9);
}

TEST_F(ProfileTest, DefaultLosesTrailingBlanks) {
    EXPECT_EQ(Get(Section, "midifile", "abc  \t"), "abc");
}

TEST_F(ProfileTest, NamesMatchAsciiCaseInsensitivelyAndShiftJisExactly) {
    // ア is 83 41 and ヂ is 83 61: their second bytes differ only as 'A' and 'a' do.
    Write("[Sec]\r\n\x83\x41=katakana-a\r\n\x83\x61=katakana-di\r\nMidiFile=x.mid\r\n");
    EXPECT_EQ(Get("sEC", "MIDIFILE"), "x.mid");
    // Blanks around the names asked for are dropped before comparing.
    EXPECT_EQ(Get(" Sec ", "  midifile "), "x.mid");
    EXPECT_EQ(Get("Sec", "\x83\x41"), "katakana-a");
    // Folding case byte by byte would turn 83 61 into 83 41, and this lookup would find the first
    // line's value.
    EXPECT_EQ(Get("Sec", "\x83\x61"), "katakana-di");
}

TEST_F(ProfileTest, ValuesAreTrimmedAndUnquoted) {
    // One matching pair of quotes is removed and the blanks inside it stay. Quotes of different
    // kinds are kept as text, and a line ended by LF alone is read like the others.
    Write("[s]\nplain =  a b  \r\nquoted=\" spaced \"\r\nsingle='x'\r\nodd=\"x'\r\nlf=unix\n");
    EXPECT_EQ(Get("s", "plain"), "a b");
    EXPECT_EQ(Get("s", "quoted"), " spaced ");
    EXPECT_EQ(Get("s", "single"), "x");
    EXPECT_EQ(Get("s", "odd"), "\"x'");
    EXPECT_EQ(Get("s", "lf"), "unix");
}

TEST_F(ProfileTest, FirstOfRepeatedSectionsAndKeysWins) {
    Write("[s]\r\nk=1\r\nk=2\r\n[s]\r\nk=3\r\nonly=4\r\n");
    EXPECT_EQ(Get("s", "k"), "1");
    // The search ends with the first [s], even though the key exists in the second one.
    EXPECT_EQ(Get("s", "only"), "none");
}

TEST_F(ProfileTest, IntegersParseLikeThePlatform) {
    struct Case {
        const char* value;
        int32_t expected;
    };
    // Reading stops at the first character that is not a digit: "12abc" gives 12, "0x10" gives 0.
    // Text without leading digits gives 0 rather than the default 99, and a blank after the sign
    // has the same effect.
    const Case cases[] = {
        {"0", 0},
        {"1", 1},
        {"42", 42},
        {"12abc", 12},
        {"abc", 0},
        {"-5", -5},
        {"+7", 7},
        {"- 3", 0},
        {"  9", 9},
        {"3 4", 3},
        {"\"8\"", 8},
        {"007", 7},
        {"0x10", 0},
        {"2147483647", 2147483647},
        {"4294967295", -1},  // wraps as a 32-bit count
        {"-2147483648", INT32_MIN},
    };
    for (const Case& c : cases) {
        Write(std::string("[s]\r\nk=") + c.value + "\r\n");
        EXPECT_EQ(_getprofileint("s", "k", 99, path.c_str()), c.expected) << "value " << c.value;
    }
}

TEST_F(ProfileTest, EmptyIntegerValueGivesTheDefault) {
    Write("[s]\r\nk=\r\n");
    // Unlike "abc", which counts as 0, a key with nothing after the equals sign is treated as if
    // it were missing.
    EXPECT_EQ(_getprofileint("s", "k", 99, path.c_str()), 99);
}

TEST_F(ProfileTest, ReplacesInPlaceKeepingEveryOtherLine) {
    // Comments, blank lines, junk and mixed line ends are included to show that they survive. Only
    // the changed line is rewritten, which also drops the blanks around its equals sign.
    const std::string before = std::string("; settings\r\n[first]\r\na=1\r\n\r\n[") + Section + "]\r\n" +
                               "midifile=x.mid\r\n" + SoundKey + " = 0\r\n" + "junk line\r\n[last]\nb=2\n";
    Write(before);
    ASSERT_TRUE(_writeprofilestring(Section, SoundKey, "1", path.c_str()));
    const std::string after = std::string("; settings\r\n[first]\r\na=1\r\n\r\n[") + Section + "]\r\n" +
                              "midifile=x.mid\r\n" + SoundKey + "=1\r\n" + "junk line\r\n[last]\nb=2\n";
    EXPECT_EQ(Read(), after);
    ASSERT_TRUE(_writeprofilestring("LAST", "B", "3", path.c_str()));
    // The key keeps the file's spelling "b" and its plain LF. Swapping 2 for 3 leaves the length
    // unchanged, so the last four bytes are the whole line.
    EXPECT_EQ(Read().substr(after.size() - 4), "b=3\n");
}

TEST_F(ProfileTest, CreatesFileAndSectionWithCrLf) {
    ASSERT_TRUE(_writeprofilestring(Section, MusicKey, "0", path.c_str()));
    // The section exists by now, so this key joins it instead of starting a second one.
    ASSERT_TRUE(_writeprofilestring(Section, SoundKey, "0", path.c_str()));
    ASSERT_TRUE(_writeprofilestring(Section, InvincibleKey, "0", path.c_str()));
    EXPECT_EQ(Read(), std::string("[") + Section + "]\r\n" + MusicKey + "=0\r\n" + SoundKey + "=0\r\n" +
                          InvincibleKey + "=0\r\n");
    EXPECT_EQ(Get(Section, "midifile", ""), "");
}

TEST_F(ProfileTest, NewKeyGoesAfterTheSectionsLastLine) {
    // Section a ends with a blank line, and the new key must go before it. Section b ends without
    // a line end, so one has to be added or the result would be "y=2w=4".
    Write("[a]\r\nx=1\r\n\r\n[b]\r\ny=2");
    ASSERT_TRUE(_writeprofilestring("a", "z", "3", path.c_str()));
    ASSERT_TRUE(_writeprofilestring("b", "w", "4", path.c_str()));
    ASSERT_TRUE(_writeprofilestring("c", "v", "5", path.c_str()));
    EXPECT_EQ(Read(), "[a]\r\nx=1\r\nz=3\r\n\r\n[b]\r\ny=2\r\nw=4\r\n[c]\r\nv=5\r\n");
}

TEST_F(ProfileTest, NullValueRemovesKeyAndNullKeyRemovesSection) {
    Write("[a]\r\nx=1\r\ny=2\r\n[b]\r\nz=3\r\n");
    // A null value removes one line, while a null key below removes the header and every line left
    // in that section.
    ASSERT_TRUE(_writeprofilestring("a", "x", nullptr, path.c_str()));
    EXPECT_EQ(Read(), "[a]\r\ny=2\r\n[b]\r\nz=3\r\n");
    ASSERT_TRUE(_writeprofilestring("a", nullptr, nullptr, path.c_str()));
    EXPECT_EQ(Read(), "[b]\r\nz=3\r\n");
}

TEST_F(ProfileTest, OverLongValueIsTruncatedWithinTheBuffer) {
    Write("[s]\r\nk=" + std::string(100000, 'v') + "\r\n");
    char out[9];
    // This byte lies just past the 8 bytes passed as the size, so a change would show a write
    // beyond them.
    out[8] = '#';
    // The returned length leaves out the end mark: 8 bytes hold 7 characters.
    EXPECT_EQ(_getprofilestring("s", "k", "", out, 8, path.c_str()), 7u);
    EXPECT_STREQ(out, "vvvvvvv");
    EXPECT_EQ(out[8], '#');
    // With a size of 0 nothing is written, not even an end mark, so the earlier text stays; with a
    // size of 1 only the end mark fits.
    EXPECT_EQ(_getprofilestring("s", "k", "", out, 0, path.c_str()), 0u);
    EXPECT_EQ(out[0], 'v');
    EXPECT_EQ(_getprofilestring("s", "k", "", out, 1, path.c_str()), 0u);
    EXPECT_STREQ(out, "");
}

TEST_F(ProfileTest, GarbageLinesAreSkipped) {
    const char raw[] = "[s]\r\n[unclosed\r\n=novalue\r\n\x00\x01\x02\r\n]]]\r\n;k=commented\r\n";
    // The text contains a zero byte, so its length is given explicitly; the 1 taken off is the
    // literal's own end mark.
    std::string garbage(raw, sizeof raw - 1);
    garbage += "k=found\r\n[\r\n";
    Write(garbage);
    // The unclosed bracket starts no new section, so the key further down still belongs to [s].
    EXPECT_EQ(Get("s", "k"), "found");
    // A line that starts with the equals sign has an empty key and is found under that name.
    EXPECT_EQ(Get("s", ""), "novalue");
}

TEST_F(ProfileTest, OversizedFileIsRefused) {
    Write("[s]\r\nk=1\r\n" + std::string(ProfileFileLimit, ';'));
    EXPECT_EQ(_getprofileint("s", "k", 5, path.c_str()), 5);
    EXPECT_FALSE(_writeprofilestring("s", "k", "2", path.c_str()));
    // The header and key lines are 5 bytes each, which makes the 10. The same size afterwards
    // shows that the refused write did not shorten the file.
    EXPECT_EQ(Read().size(), ProfileFileLimit + 10);
}

TEST_F(ProfileTest, UnreadableFileIsNotReplaced) {
    // A folder where the file should be: it cannot be read, so nothing may take its place.
    std::filesystem::create_directory(path);
    EXPECT_EQ(_getprofileint("s", "k", 5, path.c_str()), 5);
    EXPECT_FALSE(_writeprofilestring("s", "k", "1", path.c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST_F(ProfileTest, AWriteLeavesOnlyTheFileAndNoOtherGamesSideFileIsTouched) {
    // Another game started from this folder may be writing its own side file meanwhile.
    const std::filesystem::path other = dir / "mofu.ini.new";
    {
        std::ofstream out(other, std::ios::binary);
        out << "another game's half-written settings";
    }
    ASSERT_TRUE(_writeprofilestring("s", "k", "1", path.c_str()));
    EXPECT_EQ(Read(), "[s]\r\nk=1\r\n");
    std::ifstream in(other, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              "another game's half-written settings");
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        (void)entry;
        ++files;
    }
    // The two are the settings file and the other game's side file, so the write left no temporary
    // file behind.
    EXPECT_EQ(files, 2);
}

TEST_F(ProfileTest, UnwritablePathFails) {
    const std::string missingDir = (dir / "no" / "such" / "mofu.ini").string();
    // Missing folders are not created on the way; the write fails instead.
    EXPECT_FALSE(_writeprofilestring("s", "k", "1", missingDir.c_str()));
    EXPECT_FALSE(_writeprofilestring("s", "k", "1", nullptr));
}

}  // namespace
