#pragma once
// The two settings switches the sound effects and the music obey: while a switch is 0 the
// matching calls do nothing. They belong to the sound and music services; start-up sets them
// from the settings file.
#include <cstdint>

extern uint8_t soundOn;
extern uint8_t musicOn;
