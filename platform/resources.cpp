/*
 * Finds an embedded file by scanning the table in order; case matters, first match wins.
 */
#include "platform/resources.h"

#include <cstring>

const EmbeddedResource* _findresource(const char* name) {
    if (name == nullptr) return nullptr;
    for (const EmbeddedResource* r = EmbeddedResources; r->name != nullptr; ++r) {
        if (std::strcmp(r->name, name) == 0) return r;
    }
    return nullptr;
}
