#include "game/keyboard.h"

bool _readkeys() { return false; }
void _snapshotkeys() {}
