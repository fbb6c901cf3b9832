#pragma once
// The final boss's recorded flight: a list of points read once at start-up from "mofu3.pt" and
// kept for the life of the process. Points whose x or y is the marker -65535 toggle the boss's
// trail instead of moving it; every other point is placed relative to the first one.
//
// File layout, little-endian: a signed 32-bit count, then count points of two signed 32-bit
// values (x, y).
#include <cstddef>
#include <cstdint>

constexpr int32_t PathMarker = -65535;
constexpr const char* TrajectoryFileName = "mofu3.pt";

struct PathPoint {
    int32_t x;
    int32_t y;
};

struct Trajectory {
    int32_t count;      // 0 before loading
    PathPoint* points;  // exactly count points; null before loading
};

extern Trajectory TrajectoryPath;

// Loads the trajectory file at path into TrajectoryPath, replacing what it held.
// True on success. False when the file is missing or unreadable, when its count is negative,
// or when the file holds fewer points than its count claims; then TrajectoryPath is left empty
// (count 0, no points) and error receives one clear line (no newline) naming the file and
// what is wrong with it, truncated to errorSize. error may be null. Nothing beyond the file is
// read, and nothing is allocated before the count has been checked against the file's size.
bool _loadtrajectory(const char* path, char* error, std::size_t errorSize);

// Loads from a memory image of the file, with the same checks; name is used in the message.
bool _parsetrajectory(const uint8_t* image, std::size_t size, const char* name, char* error,
                      std::size_t errorSize);

// Frees the points and empties TrajectoryPath.
void _freetrajectory();
