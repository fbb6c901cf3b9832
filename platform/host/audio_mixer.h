#pragma once
// The software mixer behind the sound buffers: every playing buffer and the music are summed
// into one stereo stream of 32-bit floats and played through SDL2's audio output. Without an
// output (no device, or none allowed) buffers can still be made and mixed by hand, as tests do.
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/sound_buffer.h"

class MixerBuffer;

class AudioMixer {
  public:
    // The rate buffers are converted to while no output is open.
    static constexpr int DefaultRate = 44100;
    // Renders frames stereo frames of music into stereo (interleaved), writing every sample,
    // silence included, so the mixer does not clear the block first.
    using MusicRender = void (*)(void* context, float* stereo, int frames);

    static AudioMixer& Instance();

    // Opens the audio output; calls are counted and each Open that succeeded is matched by a
    // Close. False, with one line on standard error the first time, when there is no device.
    bool Open();
    void Close();
    bool IsOpen();
    int Rate();

    // The one music source; null removes it (and waits for a render in progress to end).
    void SetMusic(MusicRender render, void* context);

    // Fills frames stereo frames: the music, then every playing buffer added, clamped to -1 .. 1.
    void Mix(float* stereo, int frames);

    void Add(MixerBuffer* buffer);
    void Remove(MixerBuffer* buffer);
    std::mutex& VoiceLock() { return voiceLock; }

    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

  private:
    AudioMixer() = default;
    // An output still open at exit is closed, so its thread never mixes into a gone mixer.
    ~AudioMixer();
    static void Callback(void* self, uint8_t* stream, int length);

    std::mutex openLock;
    int openCount = 0;
    bool openFailed = false;
    uint32_t device = 0;
    int rate = DefaultRate;

    std::mutex musicLock;
    MusicRender music = nullptr;
    void* musicContext = nullptr;

    std::mutex voiceLock;
    std::vector<MixerBuffer*> voices;
};

// A sound device whose buffers play through the mixer's audio output; DSERR_NODRIVER when
// the output cannot be opened.
HRESULT _createmixerdevice(SoundDevice** out);
// A sound device whose buffers are mixed only when Mix is called by hand (tests, silent runs).
HRESULT _createofflinemixerdevice(SoundDevice** out);
