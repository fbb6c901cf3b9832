#include "platform/profile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Blanks as the profile functions see them; 0x1A is the old end-of-file mark.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == 0x1A;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

bool IsLeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

char FoldAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Names match byte for byte, but for ASCII letters in either case. The second byte of a
// double-byte Shift-JIS character is compared exactly, so "ア" (83 41) never matches "ヂ" (83 61).
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (IsLeadByte(static_cast<unsigned char>(a[i])) && i + 1 < a.size()) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
            ++i;
            continue;
        }
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    }
    return true;
}

enum class LineKind { Other, Section, Entry };

struct Line {
    size_t start = 0;  // first byte of the line
    size_t end = 0;    // one past its last byte, line end excluded
    size_t next = 0;   // one past its line end
    LineKind kind = LineKind::Other;
    std::string_view name;   // section or key name, trimmed
    std::string_view value;  // entry value, trimmed
};

// Splits the text into lines and classifies them. Lines before the first section, comments
// (first non-blank ';') and lines without '=' are kept but never match a lookup.
std::vector<Line> ParseLines(std::string_view text) {
    std::vector<Line> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        Line line;
        line.start = pos;
        const size_t newline = text.find('\n', pos);
        if (newline == std::string_view::npos) {
            line.end = text.size();
            line.next = text.size();
        } else {
            line.end = newline;
            line.next = newline + 1;
        }
        if (line.end > line.start && text[line.end - 1] == '\r') --line.end;
        const std::string_view content = Trim(text.substr(line.start, line.end - line.start));
        if (!content.empty() && content.front() == '[') {
            const size_t close = content.rfind(']');
            if (close != std::string_view::npos && close > 0) {
                line.kind = LineKind::Section;
                line.name = Trim(content.substr(1, close - 1));
            }
        } else if (!content.empty() && content.front() != ';') {
            const size_t equals = content.find('=');
            if (equals != std::string_view::npos) {
                line.kind = LineKind::Entry;
                line.name = Trim(content.substr(0, equals));
                line.value = Trim(content.substr(equals + 1));
            }
        }
        lines.push_back(line);
        pos = line.next;
    }
    return lines;
}

constexpr size_t NotFound = static_cast<size_t>(-1);

size_t FindSection(const std::vector<Line>& lines, std::string_view section) {
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind == LineKind::Section && SameName(lines[i].name, section)) return i;
    }
    return NotFound;
}

// One past the last line belonging to the section that starts at sectionLine.
size_t SectionEnd(const std::vector<Line>& lines, size_t sectionLine) {
    size_t i = sectionLine + 1;
    while (i < lines.size() && lines[i].kind != LineKind::Section) ++i;
    return i;
}

size_t FindEntry(const std::vector<Line>& lines, size_t sectionLine, std::string_view key) {
    const size_t end = SectionEnd(lines, sectionLine);
    for (size_t i = sectionLine + 1; i < end; ++i) {
        if (lines[i].kind == LineKind::Entry && SameName(lines[i].name, key)) return i;
    }
    return NotFound;
}

enum class ReadResult { Read, Missing, Refused };

// Reads the whole file; files above the size limit are refused rather than half read.
ReadResult ReadFile(const char* path, std::string& text) {
    text.clear();
    if (path == nullptr) return ReadResult::Missing;
    std::FILE* file = std::fopen(path, "rb");
    // Only a file that is not there counts as missing: one that cannot be read must not be
    // replaced by a write.
    if (file == nullptr) return errno == ENOENT ? ReadResult::Missing : ReadResult::Refused;
    char chunk[4096];
    bool tooLarge = false;
    bool failed = false;
    for (;;) {
        const size_t got = std::fread(chunk, 1, sizeof chunk, file);
        if (got == 0) {
            failed = std::ferror(file) != 0;
            break;
        }
        if (text.size() + got > ProfileFileLimit) {
            tooLarge = true;
            break;
        }
        text.append(chunk, got);
    }
    std::fclose(file);
    if (tooLarge || failed) {
        text.clear();
        return ReadResult::Refused;
    }
    return ReadResult::Read;
}

// The value as the string functions hand it out: one pair of matching quotes removed.
std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// Finds the value, if the file, section and key are all there.
bool LookUp(const char* section, const char* key, const char* path, std::string& text,
            std::string_view& value) {
    if (section == nullptr || key == nullptr) return false;
    if (ReadFile(path, text) != ReadResult::Read) return false;
    const std::vector<Line> lines = ParseLines(text);
    const size_t sectionLine = FindSection(lines, Trim(section));
    if (sectionLine == NotFound) return false;
    const size_t entryLine = FindEntry(lines, sectionLine, Trim(key));
    if (entryLine == NotFound) return false;
    value = Unquote(lines[entryLine].value);
    return true;
}

uint32_t CopyOut(std::string_view value, char* out, uint32_t outSize) {
    if (out == nullptr || outSize == 0) return 0;
    const size_t nul = value.find('\0');
    if (nul != std::string_view::npos) value = value.substr(0, nul);
    const size_t n = value.size() < outSize - 1 ? value.size() : outSize - 1;
    std::memcpy(out, value.data(), n);
    out[n] = '\0';
    return static_cast<uint32_t>(n);
}

// Writes the new text beside the file and then puts it in the file's place, so a failed write
// never leaves the settings half written. The side file carries the process number: two games
// started from one folder never write into each other's side file, so a reader always finds
// one whole file or the other.
bool WriteFile(const char* path, const std::string& text) {
    const std::string temporary = std::string(path) + ".new." + std::to_string(getpid());
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

uint32_t _getprofilestring(const char* section, const char* key, const char* def, char* out, uint32_t outSize,
                           const char* path) {
    std::string text;
    std::string_view value;
    if (LookUp(section, key, path, text, value)) return CopyOut(value, out, outSize);
    // The default loses its trailing blanks, as the platform's does.
    std::string_view fallback = def != nullptr ? std::string_view(def) : std::string_view();
    while (!fallback.empty() && IsBlank(fallback.back())) fallback.remove_suffix(1);
    return CopyOut(fallback, out, outSize);
}

int32_t _getprofileint(const char* section, const char* key, int32_t def, const char* path) {
    std::string text;
    std::string_view value;
    if (!LookUp(section, key, path, text, value)) return def;
    // The platform reads the value through a small buffer and gives the default for an empty one.
    if (value.size() > 29) value = value.substr(0, 29);
    if (value.empty()) return def;
    size_t i = 0;
    while (i < value.size() && static_cast<unsigned char>(value[i]) <= ' ') ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) {
        negative = value[i] == '-';
        ++i;
    }
    // Deliberate: too many digits wrap around as a 32-bit count, as the platform's parser does.
    uint32_t result = 0;
    while (i < value.size() && value[i] >= '0' && value[i] <= '9') {
        result = result * 10u + static_cast<uint32_t>(value[i] - '0');
        ++i;
    }
    if (negative) result = 0u - result;
    return static_cast<int32_t>(result);
}

bool _writeprofilestring(const char* section, const char* key, const char* value, const char* path) {
    if (section == nullptr || path == nullptr) return false;
    std::string text;
    if (ReadFile(path, text) == ReadResult::Refused) return false;
    const std::string_view sectionName = Trim(section);
    const std::vector<Line> lines = ParseLines(text);
    const size_t sectionLine = FindSection(lines, sectionName);

    if (key == nullptr) {
        // Removes the section with all its lines.
        if (sectionLine == NotFound) return true;
        const size_t end = SectionEnd(lines, sectionLine);
        const size_t from = lines[sectionLine].start;
        const size_t to = end < lines.size() ? lines[end].start : text.size();
        text.erase(from, to - from);
        return WriteFile(path, text);
    }

    const std::string_view keyName = Trim(key);
    const std::string_view newValue = value != nullptr ? Trim(value) : std::string_view();
    if (sectionLine == NotFound) {
        if (value == nullptr) return true;
        if (!text.empty() && text.back() != '\n') text += "\r\n";
        text += '[';
        text += sectionName;
        text += "]\r\n";
        text += keyName;
        text += '=';
        text += newValue;
        text += "\r\n";
        return WriteFile(path, text);
    }

    const size_t entryLine = FindEntry(lines, sectionLine, keyName);
    if (entryLine != NotFound) {
        const Line& line = lines[entryLine];
        if (value == nullptr) {
            text.erase(line.start, line.next - line.start);
        } else {
            // The line keeps its own key spelling and line end; only the value changes.
            std::string replacement(line.name);
            replacement += '=';
            replacement += newValue;
            text.replace(line.start, line.end - line.start, replacement);
        }
        return WriteFile(path, text);
    }
    if (value == nullptr) return true;

    // A new key goes after the section's last non-blank line.
    const size_t end = SectionEnd(lines, sectionLine);
    size_t last = sectionLine;
    for (size_t i = sectionLine + 1; i < end; ++i) {
        if (!Trim(std::string_view(text).substr(lines[i].start, lines[i].end - lines[i].start)).empty())
            last = i;
    }
    size_t insertAt = lines[last].next;
    std::string addition;
    if (lines[last].next == lines[last].end) addition += "\r\n";  // the file ended without a line end
    addition += keyName;
    addition += '=';
    addition += newValue;
    addition += "\r\n";
    text.insert(insertAt, addition);
    return WriteFile(path, text);
}
