/*
 * Holds the sound and music switches, both off until set.
 */
#include "platform/audio_switches.h"

uint8_t soundOn = 0;
uint8_t musicOn = 0;
