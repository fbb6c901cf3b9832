#include "enemies/path.h"

Trajectory TrajectoryPath = {0, nullptr};

bool _loadtrajectory(const char*, char* error, std::size_t errorSize) {
    if (error && errorSize) error[0] = 0;
    return true;
}
bool _parsetrajectory(const uint8_t*, std::size_t, const char*, char* error, std::size_t errorSize) {
    if (error && errorSize) error[0] = 0;
    return true;
}
void _freetrajectory() {}
