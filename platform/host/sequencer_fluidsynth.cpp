#include "platform/host/sequencer_fluidsynth.h"

#include <fluidsynth.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host/audio_mixer.h"
#include "platform/host/host.h"
#include "platform/sound_bank.h"

namespace {

// The one device this sequencer opens answers to this id in its notifications.
constexpr uint32_t DeviceId = 1;

// Installed General MIDI soundfonts, the fuller one first, each with the synthesizer gain
// that puts the music at the same level under the sound effects (they differ by about 2.5x),
// low enough that the loudest effect over the loudest music does not clip.
struct SoundFont {
    const char* path;
    double gain;
};
constexpr SoundFont SoundFonts[] = {
    {"/usr/share/sounds/sf2/FluidR3_GM.sf2", 0.11},
    {"/usr/share/sounds/sf2/TimGM6mb.sf2", 0.26},
};
// The gain for a soundfont not in the list.
constexpr double DefaultGain = 0.18;
// Voices the synthesizer sounds at once.
constexpr int Polyphony = 96;

double GainFor(const std::string& path) {
    for (const SoundFont& font : SoundFonts) {
        if (path == font.path) return font.gain;
    }
    return DefaultGain;
}

struct ErrorText {
    uint32_t code;
    const char* text;
};
constexpr ErrorText ErrorTexts[] = {
    {MCIERR_UNRECOGNIZED_KEYWORD, "The command contains an unrecognized keyword."},
    {MCIERR_UNRECOGNIZED_COMMAND, "The command is not recognized."},
    {MCIERR_HARDWARE, "The sound output cannot be used."},
    {MCIERR_INVALID_DEVICE_NAME, "No device is open under that name."},
    {MCIERR_CANNOT_LOAD_DRIVER, "The synthesizer or its soundfont could not be loaded."},
    {MCIERR_MISSING_COMMAND_STRING, "No command was given."},
    {MCIERR_FILE_NOT_FOUND, "The file cannot be found or read."},
    {MCIERR_DUPLICATE_ALIAS, "That name is already in use."},
    {MCIERR_INVALID_FILE, "The file is not a MIDI file that can be played."},
};

void SilentLog(int, const char*, void*) {}

void PostToWindow(void*, uint32_t code, uint32_t deviceId) {
    TheHost().PostMessage(Message{MM_MCINOTIFY, code, static_cast<int64_t>(deviceId)});
}

bool SameWord(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && text[at] == ' ') ++at;
        const size_t start = at;
        while (at < text.size() && text[at] != ' ') ++at;
        if (at > start) words.push_back(text.substr(start, at - start));
    }
    return words;
}

void Answer(char* reply, uint32_t replySize, const char* text) {
    if (reply == nullptr || replySize == 0) return;
    const size_t length = std::min<size_t>(std::strlen(text), replySize - 1);
    std::memcpy(reply, text, length);
    reply[length] = '\0';
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out) {
    std::FILE* stream = std::fopen(path.c_str(), "rb");
    if (stream == nullptr) return false;
    out.clear();
    uint8_t chunk[16384];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, stream)) > 0) out.insert(out.end(), chunk, chunk + got);
    const bool failed = std::ferror(stream) != 0;
    std::fclose(stream);
    return !failed;
}

}  // namespace

FluidSequencer::FluidSequencer(bool toMixer) : FluidSequencer(toMixer ? Output::Mixer : Output::Offline) {}

FluidSequencer::FluidSequencer(Output output)
    : toMixer(output == Output::Mixer),
      withoutOutput(output == Output::None),
      rate(AudioMixer::DefaultRate),
      notifier(PostToWindow) {
    // The mixer is made first, so that it outlives a process-wide sequencer at exit.
    (void)AudioMixer::Instance();
    for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level)
        fluid_set_log_function(level, SilentLog, nullptr);
}

FluidSequencer::~FluidSequencer() {
    if (mixerOpen) {
        AudioMixer::Instance().SetMusic(nullptr, nullptr);
        AudioMixer::Instance().Close();
    }
    std::lock_guard<std::mutex> hold(lock);
    DropPlayer();
    if (synth != nullptr) delete_fluid_synth(synth);
    if (settings != nullptr) delete_fluid_settings(settings);
}

std::string FluidSequencer::ChooseSoundFont() {
    const char* named = std::getenv("MOFU_SOUNDFONT");
    if (named != nullptr && named[0] != '\0') return named;
    for (const SoundFont& font : SoundFonts) {
        if (access(font.path, R_OK) == 0) return font.path;
    }
    return {};
}

void FluidSequencer::SetNotifier(Notifier replacement, void* context) {
    std::lock_guard<std::mutex> hold(lock);
    notifier = replacement;
    notifierContext = context;
}

bool FluidSequencer::EnsureSynth() {
    if (synth != nullptr) return true;
    if (synthFailed) return false;
    synthFailed = true;
    const std::string font = ChooseSoundFont();
    if (font.empty()) {
        std::fprintf(stderr,
                     "mofu: no General MIDI soundfont installed (set MOFU_SOUNDFONT); the music is silent\n");
        return false;
    }
    settings = new_fluid_settings();
    if (settings == nullptr) return false;
    fluid_settings_setnum(settings, "synth.sample-rate", rate);
    fluid_settings_setnum(settings, "synth.gain", GainFor(font));
    fluid_settings_setint(settings, "synth.cpu-cores", 1);
    // Only the instruments the music uses are read from a large soundfont.
    fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
    // A restart lets the last notes ring into the first ones instead of resetting the synth;
    // the music sets its instruments at its start anyway.
    fluid_settings_setint(settings, "player.reset-synth", 0);
    // The shipped theme sounds at most 78 voices at once, most of them the pad's and the drums'
    // fading tails, so it never meets this ceiling; a denser file named in the settings gives
    // up its faintest tails past it rather than cost without bound.
    fluid_settings_setint(settings, "synth.polyphony", Polyphony);
    synth = new_fluid_synth(settings);
    if (synth == nullptr || fluid_synth_sfload(synth, font.c_str(), 1) == FLUID_FAILED) {
        std::fprintf(stderr, "mofu: cannot load the soundfont %s; the music is silent\n", font.c_str());
        if (synth != nullptr) delete_fluid_synth(synth);
        synth = nullptr;
        delete_fluid_settings(settings);
        settings = nullptr;
        return false;
    }
    synthFailed = false;
    // Straight-line interpolation between a sample's points: a quarter less of the
    // synthesizer's work than its four-point default, and what it changes lies about 40 dB
    // under the music, its treble as bright as before. The reverb and the chorus stay:
    // the score sends every part to the reverb, and the chorus is most of the leads' and the
    // pad's body in the General MIDI soundfonts.
    fluid_synth_set_interp_method(synth, -1, FLUID_INTERP_LINEAR);
    return true;
}

bool FluidSequencer::StartPlayer() {
    if (player != nullptr) {
        fluid_player_stop(player);
        delete_fluid_player(player);
        player = nullptr;
    }
    if (synth != nullptr) fluid_synth_all_notes_off(synth, -1);
    player = new_fluid_player(synth);
    totalTicks = 0;
    if (player == nullptr) return false;
    if (fluid_player_add_mem(player, file.data(), file.size()) != FLUID_OK ||
        fluid_player_play(player) != FLUID_OK) {
        DropPlayer();
        return false;
    }
    return true;
}

void FluidSequencer::DropPlayer() {
    if (player != nullptr) {
        fluid_player_stop(player);
        delete_fluid_player(player);
        player = nullptr;
    }
    totalTicks = 0;
    if (synth != nullptr) fluid_synth_all_sounds_off(synth, -1);
}

uint32_t FluidSequencer::Open(const std::string& path, const std::string& name) {
    if (!alias.empty() && SameWord(alias, name.c_str())) return MCIERR_DUPLICATE_ALIAS;
    if (!ReadWholeFile(path, file)) {
        std::fprintf(stderr, "mofu: cannot read the music file %s; the music is silent\n", path.c_str());
        return MCIERR_FILE_NOT_FOUND;
    }
    if (file.size() < 14 || std::memcmp(file.data(), "MThd", 4) != 0) {
        std::fprintf(stderr, "mofu: %s is not a MIDI file; the music is silent\n", path.c_str());
        file.clear();
        return MCIERR_INVALID_FILE;
    }
    if (!withoutOutput && !EnsureSynth()) {
        file.clear();
        return MCIERR_CANNOT_LOAD_DRIVER;
    }
    alias = name;
    fileName = path;
    mode = Mode::Stopped;
    notifyPending = false;
    reportedUnplayable = false;
    return 0;
}

uint32_t FluidSequencer::Play(bool fromStart, bool notify, Pending& note) {
    if (notifyPending) {
        // A newer play with notification takes the place of the older one.
        notifyPending = false;
        note.code = MCI_NOTIFY_SUPERSEDED;
        note.any = true;
    }
    // With no output nothing is rendered, so the play starts and stays where it is.
    if (!withoutOutput &&
        (fromStart || player == nullptr || fluid_player_get_status(player) == FLUID_PLAYER_DONE)) {
        if (!StartPlayer()) {
            mode = Mode::Stopped;
            return MCIERR_INVALID_FILE;
        }
    }
    mode = Mode::Playing;
    notifyPending = notify;
    return 0;
}

void FluidSequencer::AbortNotify(Pending& note) {
    if (!notifyPending) return;
    notifyPending = false;
    note.code = MCI_NOTIFY_ABORTED;
    note.any = true;
}

void FluidSequencer::Deliver(const Pending& note) {
    if (note.any && note.notifier != nullptr) note.notifier(note.context, note.code, DeviceId);
}

uint32_t FluidSequencer::SendCommand(const char* command, char* reply, uint32_t replySize,
                                     bool notifyWindow) {
    Answer(reply, replySize, "");
    if (command == nullptr) return MCIERR_MISSING_COMMAND_STRING;
    const std::string text(command);
    const std::vector<std::string> words = Words(text);
    if (words.empty()) return MCIERR_MISSING_COMMAND_STRING;
    const std::string& verb = words[0];

    if (SameWord(verb, "open")) {
        // open sequencer!<file> alias <name>; the file name may hold blanks.
        const size_t bang = text.find('!');
        const size_t aliasAt = text.rfind(" alias ");
        if (bang == std::string::npos || aliasAt == std::string::npos || aliasAt < bang) {
            return MCIERR_UNRECOGNIZED_KEYWORD;
        }
        const std::vector<std::string> head = Words(text.substr(0, bang));
        if (head.size() != 2 || !SameWord(head[1], "sequencer")) return MCIERR_UNRECOGNIZED_KEYWORD;
        const std::string path = text.substr(bang + 1, aliasAt - bang - 1);
        const std::vector<std::string> rest = Words(text.substr(aliasAt + 7));
        if (path.empty() || rest.size() != 1) return MCIERR_UNRECOGNIZED_KEYWORD;
        if (toMixer && !withoutOutput && !mixerOpen) {
            // The output is opened once, outside the lock the mixer's thread also takes.
            if (!AudioMixer::Instance().Open()) return MCIERR_HARDWARE;
            mixerOpen = true;
            rate = AudioMixer::Instance().Rate();
            AudioMixer::Instance().SetMusic(RenderMusic, this);
        }
        std::lock_guard<std::mutex> hold(lock);
        return Open(path, rest[0]);
    }

    if (words.size() < 2) return MCIERR_MISSING_COMMAND_STRING;
    Pending note{};
    uint32_t result = 0;
    {
        std::lock_guard<std::mutex> hold(lock);
        if (alias.empty() || !SameWord(alias, words[1].c_str())) return MCIERR_INVALID_DEVICE_NAME;
        if (SameWord(verb, "close")) {
            AbortNotify(note);
            DropPlayer();
            alias.clear();
            file.clear();
            mode = Mode::Stopped;
        } else if (SameWord(verb, "status")) {
            if (words.size() != 3 || !SameWord(words[2], "mode")) return MCIERR_UNRECOGNIZED_KEYWORD;
            Answer(reply, replySize,
                   mode == Mode::Playing  ? "playing"
                   : mode == Mode::Paused ? "paused"
                                          : "stopped");
        } else if (SameWord(verb, "play")) {
            bool fromStart = false;
            bool notify = false;
            for (size_t i = 2; i < words.size(); ++i) {
                if (SameWord(words[i], "notify")) {
                    notify = true;
                } else if (SameWord(words[i], "from") && i + 1 < words.size() && words[i + 1] == "0") {
                    fromStart = true;
                    ++i;
                } else {
                    return MCIERR_UNRECOGNIZED_KEYWORD;
                }
            }
            result = Play(fromStart, notify && notifyWindow, note);
        } else if (SameWord(verb, "pause")) {
            if (mode == Mode::Playing) mode = Mode::Paused;
            AbortNotify(note);
        } else {
            return MCIERR_UNRECOGNIZED_COMMAND;
        }
        // Notifications go out after the lock is let go.
        note.notifier = notifier;
        note.context = notifierContext;
    }
    Deliver(note);
    return result;
}

bool FluidSequencer::GetErrorString(uint32_t error, char* text, uint32_t textSize) {
    for (const ErrorText& row : ErrorTexts) {
        if (row.code == error) {
            Answer(text, textSize, row.text);
            return true;
        }
    }
    Answer(text, textSize, "");
    return false;
}

void FluidSequencer::Render(float* stereo, int frames) {
    Pending note{};
    {
        std::lock_guard<std::mutex> hold(lock);
        // While paused nothing advances, so the music resumes exactly where it stopped.
        if (synth == nullptr || mode == Mode::Paused) {
            std::fill(stereo, stereo + 2 * static_cast<size_t>(frames), 0.0f);
            return;
        }
        if (fluid_synth_write_float(synth, frames, stereo, 0, 2, stereo, 1, 2) != FLUID_OK) {
            std::fill(stereo, stereo + 2 * static_cast<size_t>(frames), 0.0f);
        }
        // The end is the last event's tick; the player itself reports done only once the
        // last notes have died away, seconds later, which would break the loop's time.
        // The player counts the ticks by walking every event of every track, so the count is
        // asked for only until the file is loaded (on the first block rendered) and then kept.
        if (player != nullptr && totalTicks == 0) totalTicks = fluid_player_get_total_ticks(player);
        const int total = player != nullptr ? totalTicks : 0;
        const bool done = player != nullptr && fluid_player_get_status(player) == FLUID_PLAYER_DONE;
        const bool reachedEnd = total > 0 && fluid_player_get_current_tick(player) >= total;
        if (mode == Mode::Playing && (done || reachedEnd)) {
            mode = Mode::Stopped;
            const bool played = total > 0;
            if (!played && !reportedUnplayable) {
                std::fprintf(stderr, "mofu: %s cannot be played; the music is silent\n", fileName.c_str());
                reportedUnplayable = true;
            }
            if (notifyPending) {
                notifyPending = false;
                // A file that plays nothing would otherwise be restarted without end.
                note.code = played ? MCI_NOTIFY_SUCCESSFUL_CODE : MCI_NOTIFY_FAILURE;
                note.any = true;
            }
        }
        note.notifier = notifier;
        note.context = notifierContext;
    }
    Deliver(note);
}

void FluidSequencer::RenderMusic(void* self, float* stereo, int frames) {
    static_cast<FluidSequencer*>(self)->Render(stereo, frames);
}

namespace {
Sequencer* ChosenSequencer = nullptr;
}  // namespace

Sequencer& TheSequencer() {
    if (ChosenSequencer != nullptr) return *ChosenSequencer;
    static FluidSequencer sequencer(true);
    return sequencer;
}

void SetSequencer(Sequencer* sequencer) {
    ChosenSequencer = sequencer;
}

void _usesilentaudio() {
    // Effects go to buffers nobody mixes: every one made stays "playing", so later plays of
    // its id restart it, and the bank's slot rules run as they do with sound.
    SetSoundDeviceFactory(_createofflinemixerdevice);
    static FluidSequencer silent(FluidSequencer::Output::None);
    SetSequencer(&silent);
}
