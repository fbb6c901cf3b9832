#pragma once
// Our stand-in for the sound-buffer platform the sound bank plays through: a device that makes
// static buffers from a WAV format, and buffers that play once, report their status, restart from
// position 0, pan, and are filled through a two-region lock. The desktop build realises it with a
// software mixer (platform/host/audio_mixer.h); tests put a recording device in its place.
#include <cstdint>

using HRESULT = int32_t;

constexpr HRESULT DS_OK = 0;
constexpr HRESULT DSERR_GENERIC = static_cast<HRESULT>(0x80004005);
constexpr HRESULT DSERR_INVALIDPARAM = static_cast<HRESULT>(0x80070057);
constexpr HRESULT DSERR_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT DSERR_BADFORMAT = static_cast<HRESULT>(0x88780064);
constexpr HRESULT DSERR_NODRIVER = static_cast<HRESULT>(0x88780078);

constexpr uint32_t DSBSTATUS_PLAYING = 0x00000001;
constexpr uint32_t DSBSTATUS_LOOPING = 0x00000004;
constexpr uint32_t DSBPLAY_LOOPING = 0x00000001;

constexpr uint32_t DSBCAPS_STATIC = 0x00000002;
constexpr uint32_t DSBCAPS_CTRLFREQUENCY = 0x00000020;
constexpr uint32_t DSBCAPS_CTRLPAN = 0x00000040;
constexpr uint32_t DSBCAPS_CTRLVOLUME = 0x00000080;
constexpr uint32_t DSBCAPS_GETCURRENTPOSITION2 = 0x00010000;

constexpr uint32_t DSSCL_NORMAL = 1;
constexpr uint32_t DSSCL_PRIORITY = 2;

constexpr int32_t DSBPAN_LEFT = -10000;
constexpr int32_t DSBPAN_CENTER = 0;
constexpr int32_t DSBPAN_RIGHT = 10000;

constexpr uint16_t WAVE_FORMAT_PCM = 1;

// The fmt chunk's body as the platform reads it, packed as it lies in the file.
#pragma pack(push, 1)
struct WAVEFORMATEX {
    uint16_t wFormatTag;
    uint16_t nChannels;
    uint32_t nSamplesPerSec;
    uint32_t nAvgBytesPerSec;
    uint16_t nBlockAlign;
    uint16_t wBitsPerSample;
    uint16_t cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);

struct DSBUFFERDESC {
    uint32_t dwSize;
    uint32_t dwFlags;
    uint32_t dwBufferBytes;
    uint32_t dwReserved;
    const WAVEFORMATEX* lpwfxFormat;
};

class SoundBuffer {
  public:
    // Plays once from the current position (flags 0), or looping with DSBPLAY_LOOPING.
    virtual HRESULT Play(uint32_t reserved, uint32_t priority, uint32_t flags) = 0;
    virtual HRESULT Stop() = 0;
    // DSBSTATUS_PLAYING while it sounds.
    virtual HRESULT GetStatus(uint32_t* status) = 0;
    // Byte offset into the buffer's samples; 0 starts it over.
    virtual HRESULT SetCurrentPosition(uint32_t position) = 0;
    // -10000 (left only) .. 10000 (right only), in hundredths of a decibel taken off the other side.
    virtual HRESULT SetPan(int32_t pan) = 0;
    // Hands out up to two regions covering bytes offset .. offset + bytes of the buffer, wrapping
    // around its end into the second region.
    virtual HRESULT Lock(uint32_t offset, uint32_t bytes, void** region1, uint32_t* bytes1, void** region2,
                         uint32_t* bytes2, uint32_t flags) = 0;
    // Ends a lock; what was written into the regions is what the buffer plays from then on.
    virtual HRESULT Unlock(void* region1, uint32_t bytes1, void* region2, uint32_t bytes2) = 0;
    // Stops it and frees it; the pointer is not used afterwards.
    virtual uint32_t Release() = 0;

  protected:
    virtual ~SoundBuffer() = default;
};

class SoundDevice {
  public:
    virtual HRESULT SetCooperativeLevel(uint32_t level) = 0;
    // A buffer of desc->dwBufferBytes bytes holding samples of desc->lpwfxFormat. A format that
    // cannot be played (not PCM, no channels, rate 0, bits other than 8 or 16, a block size that
    // does not fit) is refused with DSERR_BADFORMAT, and *out stays null.
    virtual HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, SoundBuffer** out) = 0;
    virtual uint32_t Release() = 0;

  protected:
    virtual ~SoundDevice() = default;
};

// Makes the default sound device. The factory the bank uses can be replaced (tests, a host
// that wants no sound); null restores the mixer.
using SoundDeviceFactory = HRESULT (*)(SoundDevice** out);
HRESULT DirectSoundCreate(SoundDevice** out);
void SetSoundDeviceFactory(SoundDeviceFactory factory);
