#pragma once
// The thirteen ordinary enemy behaviours, types 0 .. 12. Each is a small state machine over its
// slot: the first call (state 0) is the set-up, made once by _spawnenemy; then one call a tick.
// Each returns false when the enemy has left the field (no explosion, no score).
#include <cstdint>

struct EnemySlot;

bool _enemy0(EnemySlot& e);   // wobbling diver
bool _enemy1(EnemySlot& e);   // hovering fan shooter
bool _enemy2(EnemySlot& e);   // side drifter
bool _enemy3(EnemySlot& e);   // riser from below
bool _enemy4(EnemySlot& e);   // fast diver
bool _enemy5(EnemySlot& e);   // materialiser
bool _enemy6(EnemySlot& e);   // zig-zag
bool _enemy7(EnemySlot& e);   // orbiter
bool _enemy8(EnemySlot& e);   // phantom dasher
bool _enemy9(EnemySlot& e);   // edge entrant
bool _enemy10(EnemySlot& e);  // box walker
bool _enemy11(EnemySlot& e);  // veering descender
bool _enemy12(EnemySlot& e);  // swooper with bomb

// The standard exit test: false once the enemy is below the field or beyond a side edge.
// There is no top edge.
bool _onfield(const EnemySlot& e);
