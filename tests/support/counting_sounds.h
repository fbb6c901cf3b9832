// Sound buffers that only count what they are asked to do, put in the sound bank for a test.
#pragma once

#include <cstdint>

#include "game/state.h"
#include "platform/sound_bank.h"
#include "platform/sound_buffer.h"

namespace test_support {

class CountingBuffer final : public SoundBuffer {
  public:
    HRESULT Play(uint32_t, uint32_t, uint32_t) override {
        ++plays;
        return DS_OK;
    }
    HRESULT Stop() override { return DS_OK; }
    HRESULT GetStatus(uint32_t* status) override {
        *status = 0;
        return DS_OK;
    }
    HRESULT SetCurrentPosition(uint32_t) override { return DS_OK; }
    HRESULT SetPan(int32_t) override {
        ++pans;
        return DS_OK;
    }
    HRESULT Lock(uint32_t, uint32_t, void**, uint32_t*, void**, uint32_t*, uint32_t) override {
        return DS_OK;
    }
    HRESULT Unlock(void*, uint32_t, void*, uint32_t) override { return DS_OK; }
    uint32_t Release() override { return 0; }

    int plays = 0;
    int pans = 0;
};

// Loads two counting buffers as the sounds of the two ids, with sound effects switched on, and
// puts the bank and the switch back as they were when it goes, even when a test stops early.
class CountingSounds {
  public:
    explicit CountingSounds(int firstId, int secondId = 0) : savedBank(SoundBank), savedSoundOn(soundOn) {
        SoundBank = SoundBankState{};
        SoundBank.slots[0] = SoundSlot{firstId, 0, &first};
        if (secondId != 0) SoundBank.slots[1] = SoundSlot{secondId, 0, &second};
        soundOn = 1;
    }
    ~CountingSounds() {
        SoundBank = savedBank;
        soundOn = savedSoundOn;
    }
    CountingSounds(const CountingSounds&) = delete;
    CountingSounds& operator=(const CountingSounds&) = delete;

    CountingBuffer first;
    CountingBuffer second;

  private:
    SoundBankState savedBank;
    uint8_t savedSoundOn;
};

}  // namespace test_support
