#include "enemies/bosses.h"

bool _enemy13(EnemySlot&) { return true; }
bool _enemy14(EnemySlot&) { return true; }
bool _enemy15(EnemySlot&) { return true; }
