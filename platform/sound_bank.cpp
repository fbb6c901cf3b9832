#include "platform/sound_bank.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "platform/audio_switches.h"
#include "platform/trace.h"

SoundBankState SoundBank{};

namespace {

// The buffer flags every effect is made with: static, frequency, pan and volume control,
// and the precise play cursor.
constexpr uint32_t EffectBufferFlags = DSBCAPS_STATIC | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN |
                                       DSBCAPS_CTRLVOLUME | DSBCAPS_GETCURRENTPOSITION2;
static_assert(EffectBufferFlags == 0x100E2);

// The bound the least-played search starts from.
constexpr int32_t EvictionBound = 100000;

uint32_t ReadU32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
           (static_cast<uint32_t>(at[2]) << 16) | (static_cast<uint32_t>(at[3]) << 24);
}

bool IdIs(const uint8_t* at, const char* id) {
    return std::memcmp(at, id, 4) == 0;
}

void ReleaseBuffer(SoundSlot& slot) {
    if (slot.buffer != nullptr) {
        slot.buffer->Release();
        slot.buffer = nullptr;
    }
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

bool _initsound() {
    for (SoundSlot& slot : SoundBank.slots) {
        slot.channelId = 0;
        slot.playCount = 0;
        ReleaseBuffer(slot);
    }
    SoundBank.busy = 0;
    // A device left from an earlier set-up is let go rather than leaked.
    if (SoundBank.directSound != nullptr) {
        SoundBank.directSound->Release();
        SoundBank.directSound = nullptr;
    }
    SoundDevice* device = nullptr;
    if (DirectSoundCreate(&device) != DS_OK || device == nullptr) {
        SoundBank.directSound = nullptr;
        return false;
    }
    if (device->SetCooperativeLevel(DSSCL_PRIORITY) != DS_OK) {
        device->Release();
        SoundBank.directSound = nullptr;
        return false;
    }
    SoundBank.directSound = device;
    return true;
}

int _playsound(const char* fileName, int pan, int id) {
    if (soundOn == 0) return 0;
    const int slot = _findsound(fileName, id);
    if (slot < 0) return -1;
    SoundSlot& held = SoundBank.slots[slot];
    // A slot whose buffer could not be re-made still carries its id; it is loaded again from
    // this call's file before anything plays, and stays silent if that fails too.
    if (held.buffer == nullptr && _loadwave(fileName, slot) == 0) return -1;
    if (pan != 0) held.buffer->SetPan(pan);
    uint32_t status = 0;
    held.buffer->GetStatus(&status);
    if ((status & DSBSTATUS_PLAYING) != 0) {
        // One voice per id: a sound still playing starts over from its beginning.
        held.buffer->SetCurrentPosition(0);
    } else {
        held.buffer->Play(0, 0, 0);
    }
    held.playCount += 1;
    return held.playCount;
}

int _findsound(const char* fileName, int id) {
    if (fileName == nullptr || fileName[0] == '\0' || id == 0) return -1;
    // The id alone names the sound; the file name is not compared.
    for (int i = 0; i < SoundSlotCount; ++i) {
        if (SoundBank.slots[i].channelId == id) return i;
    }
    int victim = 0;
    int32_t least = EvictionBound;
    for (int i = 0; i < SoundSlotCount; ++i) {
        if (SoundBank.slots[i].playCount < least) {
            least = SoundBank.slots[i].playCount;
            victim = i;
        }
    }
    if (_loadwave(fileName, victim) == 0) return -1;
    SoundBank.slots[victim].channelId = id;
    return victim;
}

int _loadwave(const char* fileName, int slot) {
    if (fileName == nullptr || fileName[0] == '\0' || slot < 0 || slot >= SoundSlotCount) return 0;
    if (SoundBank.directSound == nullptr) return 0;

    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(fileName, "rb"));
    if (!file) {
        char line[512];
        _format(line, "%s のWAVEﾌｧｲﾙをｵｰﾌﾟﾝできませんでした\n", fileName);
        _trace(line);
        return 0;
    }
    if (std::fseek(file.get(), 0, SEEK_END) != 0) return 0;
    const long length = std::ftell(file.get());
    if (length < 0 || static_cast<unsigned long>(length) > 0xFFFFFFFFul) return 0;
    if (std::fseek(file.get(), 0, SEEK_SET) != 0) return 0;
    const uint32_t size = static_cast<uint32_t>(length);
    std::unique_ptr<uint8_t[]> image(new (std::nothrow) uint8_t[size == 0 ? 1 : size]);
    if (!image) return 0;
    // Only the bytes actually read are ever looked at.
    const uint32_t got = static_cast<uint32_t>(std::fread(image.get(), 1, size, file.get()));
    file.reset();

    WAVEFORMATEX format{};
    const uint8_t* data = nullptr;
    uint32_t dataSize = 0;
    if (_parsewave(image.get(), got, &format, &data, &dataSize) == 0) return 0;

    SoundSlot& target = SoundBank.slots[slot];
    ReleaseBuffer(target);
    target.playCount = 0;

    DSBUFFERDESC desc{};
    desc.dwSize = 20;
    desc.dwFlags = EffectBufferFlags;
    desc.dwBufferBytes = dataSize;
    desc.dwReserved = 0;
    desc.lpwfxFormat = &format;
    SoundBuffer* buffer = nullptr;
    if (SoundBank.directSound->CreateSoundBuffer(&desc, &buffer) != DS_OK || buffer == nullptr) return 0;
    target.buffer = buffer;

    // Only the main thread loads, so busy is never found set here; it brackets the copy.
    SoundBank.busy = 1;
    void* region1 = nullptr;
    void* region2 = nullptr;
    uint32_t bytes1 = 0;
    uint32_t bytes2 = 0;
    if (buffer->Lock(0, dataSize, &region1, &bytes1, &region2, &bytes2, 0) == DS_OK) {
        const uint32_t first = bytes1 < dataSize ? bytes1 : dataSize;
        if (region1 != nullptr && first > 0) std::memcpy(region1, data, first);
        const uint32_t rest = dataSize - first;
        const uint32_t second = bytes2 < rest ? bytes2 : rest;
        if (region2 != nullptr && second > 0) std::memcpy(region2, data + first, second);
        buffer->Unlock(region1, bytes1, region2, bytes2);
    }
    SoundBank.busy = 0;
    return 1;
}

int _parsewave(const uint8_t* image, uint32_t imageSize, WAVEFORMATEX* format, const uint8_t** data,
               uint32_t* dataSize) {
    if (format != nullptr) *format = WAVEFORMATEX{};
    if (data != nullptr) *data = nullptr;
    if (dataSize != nullptr) *dataSize = 0;
    if (image == nullptr || format == nullptr || data == nullptr || dataSize == nullptr) return 0;
    if (imageSize < 12 || !IdIs(image, "RIFF") || !IdIs(image + 8, "WAVE")) return 0;
    // The chunks lie from offset 12 up to 8 + the RIFF size. A file whose sizes reach past the
    // bytes it holds is refused like one that is no WAVE at all.
    const uint64_t end = 8 + static_cast<uint64_t>(ReadU32(image + 4));
    if (end > imageSize) return 0;

    bool haveFormat = false;
    bool found = false;
    uint64_t at = 12;
    while (!found && at + 8 <= end) {
        const uint8_t* chunk = image + at;
        const uint32_t size = ReadU32(chunk + 4);
        const uint64_t body = at + 8;
        if (size > end - body) break;
        if (IdIs(chunk, "fmt ") && !haveFormat) {
            if (size < 14) break;
            std::memcpy(format, image + body, size < sizeof(WAVEFORMATEX) ? size : sizeof(WAVEFORMATEX));
            haveFormat = true;
            found = *data != nullptr && *dataSize != 0;
        } else if (IdIs(chunk, "data") && (*data == nullptr || *dataSize == 0)) {
            *data = image + body;
            *dataSize = size;
            found = haveFormat;
        }
        // Chunks are padded to an even size.
        at = body + size + (size & 1u);
    }
    if (found) return 1;
    *format = WAVEFORMATEX{};
    *data = nullptr;
    *dataSize = 0;
    return 0;
}

void _forgetsound(int id) {
    for (SoundSlot& slot : SoundBank.slots) {
        if (slot.channelId == id) slot.channelId = 0;
    }
}

void _releasesound() {
    for (SoundSlot& slot : SoundBank.slots) ReleaseBuffer(slot);
    if (SoundBank.directSound != nullptr) {
        SoundBank.directSound->Release();
        SoundBank.directSound = nullptr;
    }
}

namespace {
SoundDeviceFactory CurrentFactory = nullptr;
}  // namespace

HRESULT _createmixerdevice(SoundDevice** out);

HRESULT DirectSoundCreate(SoundDevice** out) {
    if (out == nullptr) return DSERR_INVALIDPARAM;
    *out = nullptr;
    return CurrentFactory != nullptr ? CurrentFactory(out) : _createmixerdevice(out);
}

void SetSoundDeviceFactory(SoundDeviceFactory factory) {
    CurrentFactory = factory;
}
