#pragma once
// Everything done once before the first tick: strings, window class, settings, window, tables.
#include <cstddef>

// String resources 103 (the window title) and 109 (the window class name).
constexpr int TitleStringId = 103;
constexpr int ClassStringId = 109;
// Copies string resource id into buffer (at most size - 1 characters and a terminator);
// returns the characters copied, 0 for an unknown id.
int _loadstring(int id, char* buffer, int size);
extern char WindowTitle[100];
extern char WindowClassName[100];

// Records the window procedure to use for the main window.
void _registerwindowclass();

// The settings file "mofu.ini" in the current directory. Builds its path into path; false
// (path left empty) when the current directory cannot be read or the path does not fit.
bool _settingspath(char* path, std::size_t size);
// Reads the four settings from the file at path, then writes the three switches back.
void _loadsettings(const char* path);

// Creates the main window, its client area 256 x 362 and centred on the screen.
bool _createwindow();

// Makes the two managers, sets up graphics and sound, loads the trajectory file, builds the
// shared tables, registers the bullet classes and enters the title. False: the game cannot run,
// and _startuperror() says what is missing.
bool _startup();
const char* _startuperror();

// Destroys the two managers if they were made (the start-up failure path and the teardown).
void _destroymanagers();
