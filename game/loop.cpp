#include "game/loop.h"

TickHook OnTickStart = nullptr;
TickHook OnTickEnd = nullptr;

int RunGame() { return 0; }
