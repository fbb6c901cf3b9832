#include "game/ship.h"

#include "enemies/slots.h"
#include "game/state.h"

void _playstep() {}
void _buildgrid() {}
void _buildplayermask(Surface*, uint8_t*, RECT) {}
int32_t _shotpower() { return 1; }
