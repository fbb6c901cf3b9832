#include "platform/profile.h"

uint32_t _getprofilestring(const char*, const char*, const char* def, char* out, uint32_t outSize, const char*) {
    if (out == nullptr || outSize == 0) return 0;
    uint32_t n = 0;
    if (def != nullptr) {
        while (def[n] != '\0' && n + 1 < outSize) {
            out[n] = def[n];
            ++n;
        }
    }
    out[n] = '\0';
    return n;
}

int32_t _getprofileint(const char*, const char*, int32_t def, const char*) { return def; }

bool _writeprofilestring(const char*, const char*, const char*, const char*) { return false; }
