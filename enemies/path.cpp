/*
 * Turns the recorded flight's bytes into the heap array behind the one global TrajectoryPath.
 * _loadtrajectory gathers the file into a temporary buffer and passes it to _parsetrajectory,
 * which checks the count against the size and copies the points out. Both empty TrajectoryPath
 * first, and it is filled again as the last step, so a failure on the way leaves it empty rather
 * than half replaced.
 */
#include "enemies/path.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

Trajectory TrajectoryPath = {0, nullptr};

namespace {

// The file's 4-byte count and 8-byte points.
constexpr std::size_t CountBytes = 4;
constexpr std::size_t PointBytes = 8;

// The text goes through "%s" because it may contain a file name, whose percent signs must not be
// taken as a format.
void _pathmessage(char* error, std::size_t errorSize, const char* text) {
    if (error == nullptr || errorSize == 0) return;
    std::snprintf(error, errorSize, "%s", text);
}

// The bytes are joined as unsigned, so the result depends on neither the host's byte order nor
// alignment, and the top byte shifts without signed overflow. Bytes 01 00 FF FF give 0xFFFF0001,
// which is -65535, the marker.
int32_t _readint32(const uint8_t* bytes) {
    const uint32_t value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    return static_cast<int32_t>(value);
}

}  // namespace

// Works on an already empty trajectory too, since delete[] accepts null. Pointers into the old
// points dangle afterwards.
void _freetrajectory() {
    delete[] TrajectoryPath.points;
    TrajectoryPath.points = nullptr;
    TrajectoryPath.count = 0;
}

bool _parsetrajectory(const uint8_t* image, std::size_t size, const char* name, char* error,
                      std::size_t errorSize) {
    _freetrajectory();
    char text[512];
    // Must come before the subtraction below: size is unsigned, so a size under 4 would wrap to a
    // huge capacity.
    if (image == nullptr || size < CountBytes) {
        std::snprintf(text, sizeof text,
                      "the trajectory file \"%s\" is too short to hold its point count (%zu bytes)", name,
                      size);
        _pathmessage(error, errorSize, text);
        return false;
    }
    const int32_t count = _readint32(image);
    if (count < 0) {
        std::snprintf(text, sizeof text, "the trajectory file \"%s\" has a negative point count (%d)", name,
                      static_cast<int>(count));
        _pathmessage(error, errorSize, text);
        return false;
    }
    // The count is trusted only as far as the file's own size bears it out.
    const std::size_t held = (size - CountBytes) / PointBytes;
    // A 27-byte image holds (27 - 4) / 8 = 2 points, so a count of 3 is refused; bytes left over
    // are ignored.
    if (static_cast<std::size_t>(count) > held) {
        std::snprintf(text, sizeof text, "the trajectory file \"%s\" claims %d points but holds only %zu",
                      name, static_cast<int>(count), held);
        _pathmessage(error, errorSize, text);
        return false;
    }
    // A count of 0 succeeds and leaves the pointer null.
    PathPoint* points = nullptr;
    if (count > 0) {
        points = new (std::nothrow) PathPoint[static_cast<std::size_t>(count)];
        if (points == nullptr) {
            std::snprintf(text, sizeof text, "no memory for the %d points of the trajectory file \"%s\"",
                          static_cast<int>(count), name);
            _pathmessage(error, errorSize, text);
            return false;
        }
        for (int32_t i = 0; i < count; ++i) {
            const uint8_t* at = image + CountBytes + static_cast<std::size_t>(i) * PointBytes;
            points[i].x = _readint32(at);
            points[i].y = _readint32(at + 4);
        }
    }
    TrajectoryPath.points = points;
    TrajectoryPath.count = count;
    _pathmessage(error, errorSize, "");
    return true;
}

bool _loadtrajectory(const char* path, char* error, std::size_t errorSize) {
    _freetrajectory();
    char text[512];
    std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (file == nullptr) {
        std::snprintf(text, sizeof text, "the trajectory file \"%s\" could not be opened: %s",
                      path ? path : "", std::strerror(errno));
        _pathmessage(error, errorSize, text);
        return false;
    }
    // Read the whole file; its size is what the count is checked against.
    uint8_t* image = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0;
    bool failed = false;
    for (;;) {
        // Growing before the read keeps the requested length above 0; a request for 0 bytes would
        // return 0 and pass for the end of the file. A 5000-byte file reads 4096, grows to 8192,
        // then reads 904.
        if (size == capacity) {
            const std::size_t grown = capacity ? capacity * 2 : 4096;
            uint8_t* bigger = new (std::nothrow) uint8_t[grown];
            if (bigger == nullptr) {
                failed = true;
                break;
            }
            if (size) std::memcpy(bigger, image, size);
            delete[] image;
            image = bigger;
            capacity = grown;
        }
        const std::size_t got = std::fread(image + size, 1, capacity - size, file);
        size += got;
        if (got == 0) {
            // fread returns 0 both at the end and on an error; ferror tells them apart.
            failed = std::ferror(file) != 0;
            break;
        }
    }
    std::fclose(file);
    if (failed) {
        delete[] image;
        std::snprintf(text, sizeof text, "the trajectory file \"%s\" could not be read", path);
        _pathmessage(error, errorSize, text);
        return false;
    }
    // The points are copied out, so the buffer can go whatever the result.
    const bool parsed = _parsetrajectory(image, size, path, error, errorSize);
    delete[] image;
    return parsed;
}
