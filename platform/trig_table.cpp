/*
 * Fills both tables with scaled cosines and sines; until _buildtrigtable has run, every entry is
 * zero.
 */
#include "platform/trig_table.h"

#include <cmath>

int32_t TrigCos[360];
int32_t TrigSin[360];

void _buildtrigtable() {
    for (int i = 0; i < 360; ++i) {
        const double radians = i * 3.141592 / 180;
        TrigCos[i] = static_cast<int32_t>(std::cos(radians) * 10000);
        TrigSin[i] = static_cast<int32_t>(std::sin(radians) * 10000);
    }
}
