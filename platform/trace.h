#pragma once
// Diagnostics: the one trace sink, the table naming the drawing result codes, the small
// formatter used for trace lines and sequencer commands, and bounded string routines.
#include <array>
#include <cstddef>
#include <cstdint>

struct ErrorName {
    int32_t code;
    const char* text;
};

// 107 rows in a fixed order; a code's first row names it.
extern const std::array<ErrorName, 107> ErrorNameTable;

// Trace lines are composed in this many bytes; the longest possible line fits whole.
constexpr std::size_t TraceLineSize = 512;

// The sink. Lines are discarded, unless the environment variable MOFU_TRACE is set non-empty
// when the first line arrives: then they go to standard error.
void _trace(const char* text);

// For tests: every line handed to the sink is also passed here (null: none).
using TraceListener = void (*)(const char* line);
void SetTraceListener(TraceListener listener);

// Copies the row's text for code (cut to fit size, always ended by a zero byte).
// False, and nothing copied, when the code is in no row.
bool _errorname(int32_t code, char* out, std::size_t size);
// Traces "<row text>::<context>\n"; 1 when a line was produced, 0 for an unknown code.
int _traceerror(int32_t code, const char* context);
// _traceerror with the context "i ::<number>\t".
int _tracecode(int32_t code, int number);

// Copies format into out (at most size bytes, zero included), replacing "%s" and "%<width>s"
// with the next text argument and "%d" / "%<width>d" with the next int32 argument, right-
// aligned in a field of exactly the width. Any other '%' is copied as it stands. Returns the
// length written, the zero not counted.
int _format(char* out, std::size_t size, const char* format, ...);
template <std::size_t N, typename... Args>
int _format(char (&out)[N], const char* format, Args... args) {
    return _format(static_cast<char*>(out), N, format, args...);
}

// 1 when both texts end together with no difference; texts over 10000 characters never match.
int _strequal(const char* a, const char* b);
// Copies source with its zero (cut to fit size); returns the length copied, the zero not counted.
int _strcopy(char* destination, std::size_t size, const char* source);
template <std::size_t N>
int _strcopy(char (&destination)[N], const char* source) {
    return _strcopy(static_cast<char*>(destination), N, source);
}
// Characters up to the zero, at most 10000.
int _strlength(const char* text);

// Appends text (at most 10000 characters) and "\r\n" to "error.txt" in the current directory,
// creating it. Nothing in the game calls it. True when the line was written.
bool _appenderror(const char* text);
