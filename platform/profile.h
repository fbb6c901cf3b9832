#pragma once
// The settings file: a private-profile (INI) file read and written the way the old platform's
// ANSI profile functions do. Section and key names are byte strings (Shift-JIS names work
// byte for byte) matched case-insensitively for the ASCII letters only.
#include <cstdint>

// Files larger than this are not read; a read then gives the defaults and a write fails.
constexpr uint32_t ProfileFileLimit = 1u << 20;

// Copies the value of key in section (blanks around it trimmed, one pair of matching quotes
// removed) into out, or def when the file, section or key is missing. Truncates to fit with
// a terminating NUL and never writes beyond outSize bytes. Returns the number of bytes copied,
// NUL excluded.
uint32_t _getprofilestring(const char* section, const char* key, const char* def, char* out, uint32_t outSize,
                           const char* path);

// The key's value as an integer: leading blanks, an optional sign, then the leading decimal
// digits ("12abc" is 12, "abc" is 0). def only when the file, section or key is missing.
int32_t _getprofileint(const char* section, const char* key, int32_t def, const char* path);

// Sets key in section to value, creating the file and the section when absent. A value
// already there is replaced in place; every other line of the file stays as it was. New lines
// end with CR LF. A null value removes the key; a null key removes the whole section.
// False when the file cannot be read or written.
bool _writeprofilestring(const char* section, const char* key, const char* value, const char* path);
