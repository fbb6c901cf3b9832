/*
 * Plays the game's sounds through one software mixer that feeds SDL. A MixerDevice checks the
 * format and makes a MixerBuffer, whose bytes are written through Lock, converted to the output
 * rate by Unlock, and started by Play. From then on SDL's audio thread calls Callback, and Mix
 * lets the music fill the block, adds each playing buffer and clamps the sum. The single
 * AudioMixer holds the list of buffers; its voice lock guards that list and the buffers' playing
 * state against the audio thread. A buffer takes its output rate when it is made, so the output
 * has to be open by then for the rate to be the real one.
 */
#include "platform/host/audio_mixer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Buffers larger than the platform allows, or smaller than one 16-bit stereo frame, are refused.
constexpr uint32_t MinimumBufferBytes = 4;
constexpr uint32_t MaximumBufferBytes = 0x0FFFFFFF;
// Rates outside this range are not ones any sound file is made at.
constexpr uint32_t LowestRate = 1000;
constexpr uint32_t HighestRate = 384000;
// The output's period in frames: about 23 ms at 44.1 kHz. Each period wakes the audio thread
// and the synthesizer once; half this doubled their cost, and a shot is still heard within a
// frame or two of the game's.
constexpr int OutputFrames = 1024;

}  // namespace

// One static buffer: the bytes as written through its lock, and the same sound converted to
// the mixer's rate as stereo floats, which is what plays.
class MixerBuffer final : public SoundBuffer {
  public:
    // The raw bytes start as silence, which is 0x80 for unsigned 8-bit sound and 0 for 16-bit.
    MixerBuffer(const WAVEFORMATEX& format, uint32_t bytes, int outputRate)
        : format(format), raw(bytes, format.wBitsPerSample == 8 ? 0x80 : 0), outputRate(outputRate) {
        // The converted length is fixed here: 11025 frames at 11025 Hz become 44100 at 44100 Hz,
        // or 88200 floats. The product needs 64 bits, since 100000 frames times 44100 is already
        // past 32.
        const uint32_t frames = bytes / format.nBlockAlign;
        const uint64_t converted =
            static_cast<uint64_t>(frames) * static_cast<uint64_t>(outputRate) / format.nSamplesPerSec;
        samples.assign(static_cast<size_t>(converted) * 2, 0.0f);
    }

    // Does not move the cursor: a stopped buffer goes on from where it was, and one already
    // playing just takes the new looping flag. Rewind with SetCurrentPosition.
    HRESULT Play(uint32_t, uint32_t, uint32_t flags) override {
        std::lock_guard<std::mutex> hold(AudioMixer::Instance().VoiceLock());
        playing = true;
        looping = (flags & DSBPLAY_LOOPING) != 0;
        return DS_OK;
    }
    HRESULT Stop() override {
        std::lock_guard<std::mutex> hold(AudioMixer::Instance().VoiceLock());
        playing = false;
        return DS_OK;
    }
    // The looping flag outlives a stop, so it is reported only together with playing.
    HRESULT GetStatus(uint32_t* status) override {
        if (status == nullptr) return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> hold(AudioMixer::Instance().VoiceLock());
        *status = (playing ? DSBSTATUS_PLAYING : 0u) | (playing && looping ? DSBSTATUS_LOOPING : 0u);
        return DS_OK;
    }
    // The offset is in bytes of the original format, while the cursor counts output frames. For
    // 16-bit mono at 22050 Hz, offset 22050 is frame 11025, which becomes 22050 at 44100 Hz. An
    // offset equal to the size is accepted and puts the cursor at the end.
    HRESULT SetCurrentPosition(uint32_t offset) override {
        if (offset > raw.size()) return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> hold(AudioMixer::Instance().VoiceLock());
        const uint64_t frame = offset / format.nBlockAlign;
        position = static_cast<size_t>(frame * static_cast<uint64_t>(outputRate) / format.nSamplesPerSec);
        return DS_OK;
    }
    HRESULT SetPan(int32_t pan) override {
        if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> hold(AudioMixer::Instance().VoiceLock());
        // The far side loses pan / 100 decibels.
        const float quieter = static_cast<float>(std::pow(10.0, -std::abs(pan) / 2000.0));
        // With pan 2000 the factor is 0.1, so the left side drops to a tenth and the right stays
        // at 1. Neither side is ever made louder.
        leftGain = pan > 0 ? quieter : 1.0f;
        rightGain = pan < 0 ? quieter : 1.0f;
        return DS_OK;
    }
    // Hands out pointers into the raw bytes, in two pieces when the range runs past the end: with
    // size 1000, offset 900 and 300 bytes, the first piece is 100 bytes at 900 and the second 200
    // at the start. No mutex stays held in between, because playback reads the converted samples
    // and not these bytes.
    HRESULT Lock(uint32_t offset, uint32_t bytes, void** region1, uint32_t* bytes1, void** region2,
                 uint32_t* bytes2, uint32_t) override {
        if (region1 == nullptr || bytes1 == nullptr) return DSERR_INVALIDPARAM;
        const uint32_t size = static_cast<uint32_t>(raw.size());
        if (offset >= size || bytes > size) return DSERR_INVALIDPARAM;
        const uint32_t first = std::min(bytes, size - offset);
        *region1 = raw.data() + offset;
        *bytes1 = first;
        const uint32_t wrapped = bytes - first;
        if (region2 != nullptr) *region2 = wrapped > 0 ? raw.data() : nullptr;
        if (bytes2 != nullptr) *bytes2 = wrapped;
        // A caller with nowhere to receive the second piece gets an error instead of a region that
        // is quietly too short.
        if (wrapped > 0 && (region2 == nullptr || bytes2 == nullptr)) return DSERR_INVALIDPARAM;
        return DS_OK;
    }
    // Converts the whole buffer whatever range was locked. Bytes written without a following
    // Unlock are not heard.
    HRESULT Unlock(void*, uint32_t, void*, uint32_t) override {
        Convert();
        return DS_OK;
    }
    uint32_t Release() override {
        // Must come before the delete. Remove waits for the voice lock, so a mix in progress
        // finishes with this buffer first. There is no reference count: one Release ends it.
        AudioMixer::Instance().Remove(this);
        delete this;
        return 0;
    }

    // Adds this buffer's next frames into stereo; called with the voice lock held.
    void MixInto(float* stereo, int frames) {
        if (!playing) return;
        const size_t total = samples.size() / 2;
        for (int i = 0; i < frames; ++i) {
            // Reached when the cursor was set to the very end, or when a tiny buffer converts to
            // no frames at all; it stops before reading outside the samples.
            if (position >= total) {
                playing = false;
                position = 0;
                return;
            }
            // Adds without limiting, since other voices may still follow; Mix clamps the total.
            stereo[2 * i] += samples[2 * position] * leftGain;
            stereo[2 * i + 1] += samples[2 * position + 1] * rightGain;
            // Going round happens inside the loop, so a short looping sound can repeat several
            // times in one block without a gap.
            if (++position >= total) {
                // The end: a looping buffer goes round, any other stops with its cursor at 0.
                position = 0;
                if (!looping) {
                    playing = false;
                    return;
                }
            }
        }
    }

  private:
    float SampleAt(uint32_t frame, int channel) const {
        // The byte position of one sample: for 16-bit stereo, frame 3 on channel 1 is 3 * 4 + 2 =
        // 14.
        const uint32_t at =
            frame * format.nBlockAlign + static_cast<uint32_t>(channel) * (format.wBitsPerSample / 8u);
        // 8-bit samples are unsigned with silence at 128, so 0 gives -1 and 255 gives just under
        // 1.
        if (format.wBitsPerSample == 8) return (static_cast<int>(raw[at]) - 128) / 128.0f;
        const int16_t value =
            static_cast<int16_t>(static_cast<uint16_t>(raw[at]) | (static_cast<uint16_t>(raw[at + 1]) << 8));
        return value / 32768.0f;
    }

    // Linear interpolation from the file's rate to the mixer's; mono goes to both sides.
    void Convert() {
        // Held for the whole conversion, so the audio thread cannot play a half-converted buffer;
        // it waits meanwhile, which makes unlocking a long buffer costly during play.
        std::lock_guard<std::mutex> hold(AudioMixer::Instance().VoiceLock());
        const uint32_t frames = static_cast<uint32_t>(raw.size() / format.nBlockAlign);
        const size_t outFrames = samples.size() / 2;
        // Source frames per output frame. From 22050 to 44100 Hz it is 0.5, so output frame 3
        // falls at 1.5 and is the average of source frames 1 and 2.
        const double step = static_cast<double>(format.nSamplesPerSec) / outputRate;
        for (size_t i = 0; i < outFrames; ++i) {
            const double where = static_cast<double>(i) * step;
            const uint32_t a = static_cast<uint32_t>(where);
            // The last source frame has no successor and is blended with itself.
            const uint32_t b = a + 1 < frames ? a + 1 : a;
            const float t = static_cast<float>(where - a);
            for (int side = 0; side < 2; ++side) {
                const int channel = format.nChannels == 1 ? 0 : side;
                samples[2 * i + side] = SampleAt(a, channel) * (1.0f - t) + SampleAt(b, channel) * t;
            }
        }
    }

    WAVEFORMATEX format;
    std::vector<uint8_t> raw;
    std::vector<float> samples;
    // Used for both the length of samples and the conversion step, so the two must keep agreeing;
    // it does not follow a later change of the mixer's rate.
    int outputRate;
    // Counted in frames of the converted sound, not in bytes.
    size_t position = 0;
    bool playing = false;
    bool looping = false;
    float leftGain = 1.0f;
    float rightGain = 1.0f;
};

namespace {

// Keeps no list of the buffers it makes: they belong to the mixer's list and to their caller, so
// releasing the device does not release them.
class MixerDevice final : public SoundDevice {
  public:
    explicit MixerDevice(bool ownsOutput) : ownsOutput(ownsOutput) {}

    HRESULT SetCooperativeLevel(uint32_t) override { return DS_OK; }

    HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, SoundBuffer** out) override {
        if (out == nullptr) return DSERR_INVALIDPARAM;
        *out = nullptr;
        if (desc == nullptr || desc->lpwfxFormat == nullptr) return DSERR_INVALIDPARAM;
        const WAVEFORMATEX& format = *desc->lpwfxFormat;
        // The block size must match channels times sample bytes, 4 for 16-bit stereo, because
        // MixerBuffer divides by it and finds samples with it. The rate limits also keep zero out
        // of the later divisions.
        if (format.wFormatTag != WAVE_FORMAT_PCM || format.nChannels < 1 || format.nChannels > 2 ||
            (format.wBitsPerSample != 8 && format.wBitsPerSample != 16) ||
            format.nSamplesPerSec < LowestRate || format.nSamplesPerSec > HighestRate ||
            format.nBlockAlign != format.nChannels * (format.wBitsPerSample / 8)) {
            return DSERR_BADFORMAT;
        }
        if (desc->dwBufferBytes < MinimumBufferBytes || desc->dwBufferBytes > MaximumBufferBytes) {
            return DSERR_INVALIDPARAM;
        }
        AudioMixer& mixer = AudioMixer::Instance();
        MixerBuffer* buffer = new (std::nothrow) MixerBuffer(format, desc->dwBufferBytes, mixer.Rate());
        if (buffer == nullptr) return DSERR_OUTOFMEMORY;
        // The mixer sees the buffer from here on, but it adds nothing until Play is called.
        mixer.Add(buffer);
        *out = buffer;
        return DS_OK;
    }

    uint32_t Release() override {
        // Gives back the one Open that _createmixerdevice made for this device.
        if (ownsOutput) AudioMixer::Instance().Close();
        delete this;
        return 0;
    }

  private:
    bool ownsOutput;
};

}  // namespace

AudioMixer& AudioMixer::Instance() {
    static AudioMixer mixer;
    return mixer;
}

AudioMixer::~AudioMixer() {
    // An output still open at exit is closed before the members that its callback uses are
    // destroyed.
    if (openCount > 0) SDL_CloseAudioDevice(device);
}

// Counts its users: the first call opens the output and later ones only add to the count, so each
// success needs one Close.
bool AudioMixer::Open() {
    std::lock_guard<std::mutex> hold(openLock);
    if (openCount > 0) {
        ++openCount;
        return true;
    }
    // A failure is remembered, so later calls return at once and the message is printed a single
    // time.
    if (openFailed) return false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "mofu: no audio output (%s); the game runs silent\n", SDL_GetError());
        openFailed = true;
        return false;
    }
    SDL_AudioSpec want{};
    SDL_AudioSpec have{};
    want.freq = DefaultRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = OutputFrames;
    want.callback = Callback;
    want.userdata = this;
    // Only the rate may differ from what was asked. SDL converts the rest, so Mix can count on
    // stereo floats.
    const SDL_AudioDeviceID opened =
        SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (opened == 0) {
        std::fprintf(stderr, "mofu: no audio output (%s); the game runs silent\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        openFailed = true;
        return false;
    }
    device = opened;
    rate = have.freq;
    openCount = 1;
    // SDL opens a device paused; the callback starts running here, after the rate has been stored.
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void AudioMixer::Close() {
    std::lock_guard<std::mutex> hold(openLock);
    if (openCount == 0) return;
    if (--openCount > 0) return;
    // SDL waits for a running callback to end before this returns. Mix does not take openLock, so
    // holding it here does not block that callback.
    SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device = 0;
}

bool AudioMixer::IsOpen() {
    std::lock_guard<std::mutex> hold(openLock);
    return openCount > 0;
}

// Close leaves the rate alone, so after closing this still gives the last opened one.
int AudioMixer::Rate() {
    std::lock_guard<std::mutex> hold(openLock);
    return rate;
}

// Mix holds the same lock while it renders, so once this returns the former renderer is no longer
// running and its context can go. Null turns the music off.
void AudioMixer::SetMusic(MusicRender render, void* context) {
    std::lock_guard<std::mutex> hold(musicLock);
    music = render;
    musicContext = context;
}

void AudioMixer::Mix(float* stereo, int frames) {
    {
        std::lock_guard<std::mutex> hold(musicLock);
        if (music != nullptr) {
            // Nothing clears the block beforehand, so the renderer has to write every sample
            // rather than add to it.
            music(musicContext, stereo, frames);
        } else {
            std::fill(stereo, stereo + 2 * static_cast<size_t>(frames), 0.0f);
        }
    }
    {
        // Taken after the music lock has been let go; the two are not held together here, so they
        // need no order between them.
        std::lock_guard<std::mutex> hold(voiceLock);
        for (MixerBuffer* voice : voices) voice->MixInto(stereo, frames);
    }
    // Sums can pass full scale: two voices at 0.7 make 1.4, which is cut to 1.
    for (size_t i = 0; i < 2 * static_cast<size_t>(frames); ++i)
        stereo[i] = std::clamp(stereo[i], -1.0f, 1.0f);
}

void AudioMixer::Add(MixerBuffer* buffer) {
    std::lock_guard<std::mutex> hold(voiceLock);
    voices.push_back(buffer);
}

void AudioMixer::Remove(MixerBuffer* buffer) {
    std::lock_guard<std::mutex> hold(voiceLock);
    voices.erase(std::remove(voices.begin(), voices.end(), buffer), voices.end());
}

// The length is in bytes and a stereo float frame takes 8, so 8192 bytes are 1024 frames.
void AudioMixer::Callback(void* self, uint8_t* stream, int length) {
    // The device was opened for 32-bit float samples, so SDL's byte stream holds floats.
    // cppcheck-suppress invalidPointerCast
    static_cast<AudioMixer*>(self)->Mix(reinterpret_cast<float*>(stream),
                                        length / static_cast<int>(2 * sizeof(float)));
}

HRESULT _createmixerdevice(SoundDevice** out) {
    if (out == nullptr) return DSERR_INVALIDPARAM;
    *out = nullptr;
    // Opening first lets the buffers made later read the output's real rate.
    if (!AudioMixer::Instance().Open()) return DSERR_NODRIVER;
    MixerDevice* device = new (std::nothrow) MixerDevice(true);
    if (device == nullptr) {
        // Without a device, no Release would ever undo the Open above.
        AudioMixer::Instance().Close();
        return DSERR_OUTOFMEMORY;
    }
    *out = device;
    return DS_OK;
}

// Opens no output, so its Release leaves the open count alone, and its buffers take whatever rate
// the mixer holds at the time.
HRESULT _createofflinemixerdevice(SoundDevice** out) {
    if (out == nullptr) return DSERR_INVALIDPARAM;
    MixerDevice* device = new (std::nothrow) MixerDevice(false);
    *out = device;
    return device != nullptr ? DS_OK : DSERR_OUTOFMEMORY;
}
