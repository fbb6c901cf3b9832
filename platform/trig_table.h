#pragma once
// cos and sin of each whole degree 0 .. 359, times 10000, truncated toward zero, with pi
// taken as 3.141592 (so some entries fall one short: sin[90] is 9999). Angles grow clockwise
// on screen. Built once at start-up by _buildtrigtable.
#include <cstdint>

extern int32_t TrigCos[360];
extern int32_t TrigSin[360];

void _buildtrigtable();
