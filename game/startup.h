#pragma once
// Everything done once before the first tick: strings, window class, settings, window, tables.
#include <cstddef>
#include <cstdint>

// String resources 103 (the window title) and 109 (the window class name).
constexpr int TitleStringId = 103;
constexpr int ClassStringId = 109;
// Copies string resource id into buffer (at most size - 1 characters and a terminator);
// returns the characters copied, 0 (buffer emptied) for an unknown id.
int _loadstring(int id, char* buffer, int size);
extern char WindowTitle[100];
extern char WindowClassName[100];

// Records the window procedure to use for the main window.
void _registerwindowclass();

// The settings file and its Shift-JIS section and key names.
constexpr const char* SettingsFileName = "mofu.ini";
constexpr const char* SettingsSection = "\x82\xe0\x82\xd3\x90\xdd\x92\xe8";  // もふ設定
constexpr const char* SettingsMidiFile = "midifile";
constexpr const char* SettingsSound = "\x8c\xf8\x89\xca\x89\xb9";                       // 効果音
constexpr const char* SettingsInvincible = "\x96\xb3\x93\x47\x83\x82\x81\x5b\x83\x68";  // 無敵モード
constexpr const char* SettingsMusic = "\x94\x77\x8c\x69\x89\xb9\x8a\x79";               // 背景音楽

// Builds the path of "mofu.ini" in the current directory into path. False (path emptied)
// when the current directory cannot be read or the path does not fit in size bytes.
bool _settingspath(char* path, std::size_t size);
// Reads the four settings from the file at path (a missing file or key gives the default:
// empty, 0, 0, 0), then writes the three switches back: music, sound, invincibility.
void _loadsettings(const char* path);

// Creates the main window, its client area 256 x 362 and centred on the screen.
bool _createwindow();

// What start-up seeds the game's random numbers with: the clock, unless fixed.
struct StartupOptions {
    bool fixedSeed = false;
    uint32_t seed = 0;
    // A replay plays with the invincibility it was recorded with, whatever the settings file
    // says; -1 keeps the file's switch. The file itself is left as it is.
    int invincibleOverride = -1;
    // What start-up did seed with, for a recording.
    uint32_t seedUsed = 0;
};
extern StartupOptions Startup;

// Makes the two managers, sets up graphics and sound, loads the trajectory file, builds the
// shared tables, registers the bullet classes and enters the title. False: the game cannot run,
// and _startuperror() says in one line what is missing and where it was looked for.
bool _startup();
const char* _startuperror();

// Destroys the two managers if they were made (the start-up failure path and the teardown).
void _destroymanagers();
