#pragma once
// The playing field: meter, ship, rapid-fire countdown, shots, enemies, effects and bullets.
void _drawmaingame();
