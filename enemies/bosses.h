#pragma once
// The three large enemies: the stage boss (type 13), the still figure (type 14) and the final
// boss (type 15). Each moves its slot one tick; false means the enemy leaves the field.
#include "enemies/slots.h"

// Slides about, calls down lightning columns, pulls its body apart corner by corner and puts it
// together elsewhere. Holds the scroll while alive.
bool _enemy13(EnemySlot& e);
// Appears after 42 ticks, then stands still as an unseen target.
bool _enemy14(EnemySlot& e);
// Flies the recorded path, calls in escorts, and burns for 130 ticks once killed. Its set-up
// returns false while another final boss is present.
bool _enemy15(EnemySlot& e);
