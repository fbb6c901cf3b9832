#pragma once
// The sound bank: up to ten WAV files loaded, one static buffer each, named by the caller's
// channel id. A file is loaded on its first play; when all ten slots are taken the least-played
// slot is reloaded. Effects play only while the settings switch soundOn is non-zero.
#include <cstdint>

#include "platform/sound_buffer.h"

constexpr int SoundSlotCount = 10;

struct SoundSlot {
    int32_t channelId;    // 0: none
    int32_t playCount;    // plays since the slot was last loaded
    SoundBuffer* buffer;  // null: none
};

struct SoundBankState {
    SoundSlot slots[SoundSlotCount];
    SoundDevice* directSound;
    uint8_t busy;
};

extern SoundBankState SoundBank;

// True when the sound device is ready. Failure only silences the game.
bool _initsound();
// Plays the sound named by id (loading fileName on first use). -1 when it is neither held
// nor loadable, else the slot's new play count; 0 at once while soundOn is 0 (no file is
// opened then). pan 0 leaves the buffer's pan as it is. A sound of this id still playing
// starts over from its beginning: one voice per id.
int _playsound(const char* fileName, int pan, int id);
// The slot (0 .. 9) holding id, loading fileName into the least-played slot when none does; -1.
int _findsound(const char* fileName, int id);
// 1 when the slot holds a new buffer made from the file, 0 otherwise.
int _loadwave(const char* fileName, int slot);
// Walks a RIFF WAVE image of imageSize bytes. 1 when both a format and the samples were found;
// *format receives the fmt chunk's body (at most 18 bytes, the rest zero), *data points into
// the image. Nothing outside the image is read.
int _parsewave(const uint8_t* image, uint32_t imageSize, WAVEFORMATEX* format, const uint8_t** data,
               uint32_t* dataSize);
// Every slot holding id forgets it; the sound is loaded again on its next play.
void _forgetsound(int id);
// Releases every slot's buffer, then the device.
void _releasesound();

// For a run with no audio at all (the headless runner), called before start-up: the bank gets
// a sound device that makes buffers but plays them nowhere, so _initsound succeeds and every
// rule of the bank runs; the music commands go to a sequencer with no output, which opens and
// checks the file, answers "stopped", "playing" and "paused" as commanded, loads no soundfont
// and, as no time passes for it, never reaches the end of a play.
void _usesilentaudio();
