#include "enemies/behaviours.h"

#include "enemies/slots.h"

bool _enemy0(EnemySlot&) { return true; }
bool _enemy1(EnemySlot&) { return true; }
bool _enemy2(EnemySlot&) { return true; }
bool _enemy3(EnemySlot&) { return true; }
bool _enemy4(EnemySlot&) { return true; }
bool _enemy5(EnemySlot&) { return true; }
bool _enemy6(EnemySlot&) { return true; }
bool _enemy7(EnemySlot&) { return true; }
bool _enemy8(EnemySlot&) { return true; }
bool _enemy9(EnemySlot&) { return true; }
bool _enemy10(EnemySlot&) { return true; }
bool _enemy11(EnemySlot&) { return true; }
bool _enemy12(EnemySlot&) { return true; }
bool _onfield(const EnemySlot& e) { return !(e.y > 362 || e.x < -32 || e.x > 256); }
void _aimdirection(int32_t, int32_t, int32_t, int32_t, int32_t& ux, int32_t& uy) { ux = 1; uy = 1; }
