#pragma once
// The music player: one MIDI file played in a loop through the command-string sequencer under
// the alias "Target". Each play asks for a notification at its end; the window procedure then
// calls _playmusic(nullptr, true) and the file starts again. The window's deactivation pauses it.

struct MusicPlayerState {
    char lastPath[256];  // the full path last opened under the alias; never cleared
};

extern MusicPlayerState MusicPlayer;

// Opens path if it is not the file already open, then starts or resumes it. With resume set,
// path is ignored and the last opened path is used. Nothing happens while musicOn is 0.
bool _playmusic(const char* path, bool resume);
// Sends the pause command, whatever the settings say.
void _pausemusic();
// Sends the close command, whatever the settings say; lastPath stays.
void _closemusic();
