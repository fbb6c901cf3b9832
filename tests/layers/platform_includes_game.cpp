// A platform file that reaches into the game: it must not build with the platform's include tree.
#include "game/state.h"
