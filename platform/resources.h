#pragma once
#include <cstddef>

// A file carried inside the program (bitmaps, icons, font), found by its file name.
struct EmbeddedResource {
    const char* name;
    const unsigned char* data;
    std::size_t size;
};

// Ends with an entry whose name is null.
extern const EmbeddedResource EmbeddedResources[];

// The resource of that file name ("bitmap129.bmp"), or null.
const EmbeddedResource* _findresource(const char* name);
