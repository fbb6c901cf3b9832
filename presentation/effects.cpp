#include "presentation/effects.h"

EffectsManager* Effects = nullptr;

const std::array<int32_t, EffectKindCount> EffectFrames = {};
const std::array<EffectRect, EffectKindCount> EffectRects = {};
const std::array<EffectRect, CreditCaptionCount> CreditCaptionRects = {};

EffectsManager::EffectsManager() { Clear(); }

bool EffectsManager::Spawn(int, int, uint32_t, int, int, int) { return false; }

void EffectsManager::Update() {}

void EffectsManager::Clear() { slots = {}; }

bool EffectsManager::CreditsReached(int) const { return true; }

void _explode(int, int, int) {}

void _sparkburst(int, int) {}
