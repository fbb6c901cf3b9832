#include "presentation/effects.h"

bool EffectsManager::Draw() { return true; }

bool EffectsManager::DrawOn(Direct3DDevice*, Surface*, Surface*) { return true; }
