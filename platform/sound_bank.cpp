#include "platform/sound_bank.h"

SoundBankState SoundBank{};

bool _initsound() { return false; }
int _playsound(const char*, int, int) { return -1; }
int _findsound(const char*, int) { return -1; }
int _loadwave(const char*, int) { return 0; }
int _parsewave(const uint8_t*, uint32_t, WAVEFORMATEX*, const uint8_t**, uint32_t*) { return 0; }
void _forgetsound(int) {}
void _releasesound() {}

HRESULT DirectSoundCreate(SoundDevice** out) {
    if (out != nullptr) *out = nullptr;
    return DSERR_NODRIVER;
}
void SetSoundDeviceFactory(SoundDeviceFactory) {}
