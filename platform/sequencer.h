#pragma once
// Our command-string sequencer: the music player drives it with text commands, as the media
// control interface is driven, and reads its replies. The desktop build plays MIDI files through
// FluidSynth (platform/host/sequencer_fluidsynth.h); tests put a recording sequencer in its place.
#include <cstdint>

// Error numbers, as the media control interface numbers them; 0 is success.
constexpr uint32_t MCIERR_BASE = 256;
constexpr uint32_t MCIERR_UNRECOGNIZED_KEYWORD = MCIERR_BASE + 3;
constexpr uint32_t MCIERR_UNRECOGNIZED_COMMAND = MCIERR_BASE + 5;
constexpr uint32_t MCIERR_HARDWARE = MCIERR_BASE + 6;
constexpr uint32_t MCIERR_INVALID_DEVICE_NAME = MCIERR_BASE + 7;
constexpr uint32_t MCIERR_CANNOT_LOAD_DRIVER = MCIERR_BASE + 10;
constexpr uint32_t MCIERR_MISSING_COMMAND_STRING = MCIERR_BASE + 11;
constexpr uint32_t MCIERR_FILE_NOT_FOUND = MCIERR_BASE + 19;
constexpr uint32_t MCIERR_DUPLICATE_ALIAS = MCIERR_BASE + 33;
constexpr uint32_t MCIERR_INVALID_FILE = MCIERR_BASE + 40;

// Notification codes carried in wParam of MM_MCINOTIFY (the message number is in host.h).
constexpr uint32_t MCI_NOTIFY_SUCCESSFUL_CODE = 0x0001;
constexpr uint32_t MCI_NOTIFY_SUPERSEDED = 0x0002;
constexpr uint32_t MCI_NOTIFY_ABORTED = 0x0004;
constexpr uint32_t MCI_NOTIFY_FAILURE = 0x0008;

class Sequencer {
  public:
    virtual ~Sequencer() = default;
    // Carries out one command ("open sequencer!file alias name", "play name from 0 notify",
    // "status name mode", "pause name", "close name"; keywords in any case). The reply text, cut
    // to replySize bytes with its zero, goes to reply (may be null when replySize is 0). With
    // notifyWindow set, a play that reaches its end posts MM_MCINOTIFY to the main window.
    // Returns 0 or an MCIERR_ number.
    virtual uint32_t SendCommand(const char* command, char* reply, uint32_t replySize, bool notifyWindow) = 0;
    // The text of an error number; false when the number is unknown.
    virtual bool GetErrorString(uint32_t error, char* text, uint32_t textSize) = 0;
};

// The process's sequencer: the FluidSynth one unless another was set (null restores it).
Sequencer& TheSequencer();
void SetSequencer(Sequencer* sequencer);
