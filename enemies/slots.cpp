#include "enemies/slots.h"

#include "enemies/behaviours.h"

namespace {
bool _bossstub(EnemySlot&) { return true; }
}  // namespace

const std::array<EnemyBehaviour, EnemyTypeCount> BehaviourTable = {
    _enemy0, _enemy1, _enemy2, _enemy3, _enemy4, _enemy5, _enemy6, _enemy7,
    _enemy8, _enemy9, _enemy10, _enemy11, _enemy12, _bossstub, _bossstub, _bossstub,
};

EnemySlot EnemySlots[EnemySlotCount];

void _spawnenemy(int, int, int) {}
void _moveenemies() {}
void _clearenemies() {}
