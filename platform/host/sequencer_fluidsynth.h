#pragma once
// The command-string sequencer realised with FluidSynth: it opens a MIDI file under an alias,
// plays, pauses and resumes it, reports its mode, and when a play asked for notification reaches
// the end it posts MM_MCINOTIFY (wParam MCI_NOTIFY_SUCCESSFUL) to the main window.
// The music is rendered into the mixer's stream (platform/host/audio_mixer.h), or, offline,
// only when Render is called.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sequencer.h"

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;
typedef struct _fluid_player_t fluid_player_t;

class FluidSequencer final : public Sequencer {
  public:
    // Receives each notification: the code and the device id. The default posts the message
    // to the main window through the host.
    using Notifier = void (*)(void* context, uint32_t code, uint32_t deviceId);

    // Where the music goes: the mixer's audio output (opened by the first "open"); nowhere
    // until Render is called (offline); or no output at all, when no synthesizer or soundfont
    // is loaded, every command is answered as by a sequencer whose output plays nothing, and
    // no time passes, so a play never reaches its end.
    enum class Output { Mixer, Offline, None };
    explicit FluidSequencer(Output output);
    // toMixer: Output::Mixer, else Output::Offline.
    explicit FluidSequencer(bool toMixer);
    ~FluidSequencer() override;
    FluidSequencer(const FluidSequencer&) = delete;
    FluidSequencer& operator=(const FluidSequencer&) = delete;

    uint32_t SendCommand(const char* command, char* reply, uint32_t replySize, bool notifyWindow) override;
    bool GetErrorString(uint32_t error, char* text, uint32_t textSize) override;

    // Renders frames stereo frames (interleaved floats, overwritten) at Rate().
    void Render(float* stereo, int frames);
    int Rate() const { return rate; }
    void SetNotifier(Notifier notifier, void* context);

    // The soundfont used: the one named by MOFU_SOUNDFONT when set, else the first General MIDI
    // soundfont installed (FluidR3_GM, then TimGM6mb); empty when none is.
    static std::string ChooseSoundFont();

  private:
    enum class Mode { Stopped, Playing, Paused };
    struct Pending {
        uint32_t code = 0;
        bool any = false;
        Notifier notifier = nullptr;
        void* context = nullptr;
    };

    bool EnsureSynth();
    bool StartPlayer();
    void DropPlayer();
    uint32_t Open(const std::string& file, const std::string& alias);
    uint32_t Play(bool fromStart, bool notify, Pending& note);
    void AbortNotify(Pending& note);
    static void Deliver(const Pending& note);
    static void RenderMusic(void* self, float* stereo, int frames);

    std::mutex lock;
    bool toMixer;
    bool withoutOutput;
    bool mixerOpen = false;
    bool synthFailed = false;
    int rate;
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_player_t* player = nullptr;
    // The player's length in ticks once its file is loaded; 0 before.
    int totalTicks = 0;
    std::string alias;
    std::string fileName;
    std::vector<uint8_t> file;
    Mode mode = Mode::Stopped;
    bool notifyPending = false;
    bool reportedUnplayable = false;
    Notifier notifier;
    void* notifierContext = nullptr;
};
