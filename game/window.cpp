#include "game/window.h"

int64_t _windowproc(uint32_t, uint64_t, int64_t) { return 0; }
int64_t _aboutproc(uint32_t, uint64_t, int64_t) { return 0; }
