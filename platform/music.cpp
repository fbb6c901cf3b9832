#include "platform/music.h"

#include <unistd.h>

#include "platform/audio_switches.h"
#include "platform/sequencer.h"
#include "platform/trace.h"

MusicPlayerState MusicPlayer{};

namespace {

// The one sequencer device is always opened and addressed under this alias.
constexpr const char* Alias = "Target";

// The reply buffer sizes the commands are sent with.
constexpr uint32_t ShortReply = 50;
constexpr uint32_t LongReply = 256;

// Paths are handled up to this many characters; longer ones are not played.
constexpr int PathLimit = 256;

void Send(const char* command, uint32_t replySize, bool notifyWindow, char* reply = nullptr) {
    char ignored[LongReply];
    char* into = reply != nullptr ? reply : ignored;
    into[0] = '\0';
    // Every error is read and dropped: the music stays silent and the game goes on.
    (void)TheSequencer().SendCommand(command, into, replySize, notifyWindow);
}

}  // namespace

bool _playmusic(const char* path, bool resume) {
    if (musicOn == 0) return false;
    const char* source = resume ? MusicPlayer.lastPath : path;
    if (source == nullptr || source[0] == '\0') return false;

    int length = 0;
    int separator = -1;
    while (length < PathLimit && source[length] != '\0') {
        if (source[length] == '/' || source[length] == '\\') separator = length;
        ++length;
    }
    if (length >= PathLimit) return false;

    char fullPath[PathLimit];
    _strcopy(fullPath, source);
    char savedDirectory[4096];
    const bool haveSaved = getcwd(savedDirectory, sizeof savedDirectory) != nullptr;

    char directory[PathLimit];
    _strcopy(directory, source);
    const char* bareName = fullPath;
    bool moved = false;
    if (separator >= 0) {
        bareName = fullPath + separator + 1;
        // A file at the root keeps the root as its directory.
        directory[separator == 0 ? 1 : separator] = '\0';
        moved = haveSaved && chdir(directory) == 0;
    }

    char command[2 * PathLimit + 64];
    if (_strequal(fullPath, MusicPlayer.lastPath) == 0) {
        _format(command, "close %s ", Alias);
        Send(command, ShortReply, false);
        _format(command, "open sequencer!%s alias %s ", bareName, Alias);
        Send(command, ShortReply, false);
        _strcopy(MusicPlayer.lastPath, fullPath);
    }

    char mode[ShortReply];
    _format(command, "status %s mode", Alias);
    Send(command, ShortReply, false, mode);
    if (mode[0] == 'n') {
        // Not ready: nothing more is sent.
    } else if (mode[0] == 'p' && mode[1] == 'a') {
        // Paused: carries on from where it stopped.
        _format(command, "play %s Notify", Alias);
        Send(command, LongReply, true);
    } else if (mode[0] == 's') {
        // Stopped at its end, or seeking: plays again from the beginning.
        _format(command, "play %s from 0 Notify", Alias);
        Send(command, LongReply, true);
    }
    // Playing, open, or an error's empty reply: nothing.

    if (moved && chdir(savedDirectory) != 0) {
        // Nothing to go back to; the game carries on where it is.
    }
    return true;
}

void _pausemusic() {
    char command[64];
    _format(command, "pause %s ", Alias);
    Send(command, LongReply, false);
}

void _closemusic() {
    char command[64];
    _format(command, "close %s ", Alias);
    Send(command, LongReply, false);
}
