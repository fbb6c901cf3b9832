#include "platform/random.h"

namespace {
// The C standard's sample generator; its state is unsigned, so it wraps without overflow.
uint32_t randState = 1;
}  // namespace

int _rand() {
    randState = randState * 1103515245u + 12345u;
    return static_cast<int>((randState / 65536u) % 32768u);
}

void _srand(uint32_t seed) {
    randState = seed;
}

uint32_t _randstate() {
    return randState;
}
