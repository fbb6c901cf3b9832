// Counts and clock readings that run for as long as the game does wrap round their 32 bits, as
// the old machine's counters did, instead of overflowing (which C++ leaves undefined).
#pragma once

#include <cstdint>

inline int32_t WrappingAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// a - b taken modulo 2^32: the true few counts between two readings of a clock that wrapped
// between them.
inline int32_t WrappingSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
