/*
 * Takes the program from launch to the title screen. _settingspath and _loadsettings fill the
 * global switches from the settings file, _createwindow opens the window with the recorded
 * procedure, and _startup builds the managers, device, tables and sprite data in an order where
 * later steps read what earlier ones made. A failed step leaves its reason in StartupError for
 * _startuperror to return, and _destroymanagers undoes the two manager allocations.
 */
#include "game/startup.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "enemies/bullets.h"
#include "enemies/path.h"
#include "game/modes.h"
#include "game/names.h"
#include "game/ship.h"
#include "game/state.h"
#include "game/window.h"
#include "platform/bitmap.h"
#include "platform/graphics.h"
#include "platform/host/host.h"
#include "platform/profile.h"
#include "platform/random.h"
#include "platform/sound_bank.h"
#include "platform/trace.h"
#include "platform/trig_table.h"
#include "presentation/effects.h"
#include "presentation/stars.h"

char WindowTitle[100];
char WindowClassName[100];
StartupOptions Startup;

namespace {
struct StringResource {
    int id;
    const char* text;
};
constexpr StringResource StringTable[] = {
    {TitleStringId, "mofu^2"},
    {ClassStringId, "mofu^2"},
};

// Null until _registerwindowclass runs; _createwindow takes null as the sign to run it first.
WindowProc RegisteredProc = nullptr;
// Room for the reason and a directory as long as the system allows.
char StartupError[4096 + 512];

constexpr int SpriteBitmap = 129;
constexpr int PlayerMaskSize = 8 * 12;
// 16 x 24 pixels; at 2 x 2 pixels a cell that gives the 8 x 12 cells of PlayerMaskSize.
constexpr RECT PlayerMaskRect = {0, 24, 16, 48};

// A null where reports the current directory, or ? if that cannot be read.
void SetError(const char* what, const char* where) {
    char directory[4096];
    if (getcwd(directory, sizeof directory) == nullptr) std::snprintf(directory, sizeof directory, "%s", "?");
    std::snprintf(StartupError, sizeof StartupError, "%s (looked for in %s)", what,
                  where != nullptr ? where : directory);
}
}  // namespace

int _loadstring(int id, char* buffer, int size) {
    if (size <= 0) return 0;
    buffer[0] = '\0';
    for (const StringResource& entry : StringTable) {
        if (entry.id == id) {
            const int written = std::snprintf(buffer, static_cast<std::size_t>(size), "%s", entry.text);
            // snprintf returns the length the full text needs, so a cut copy is counted as size -
            // 1: mofu^2 into 4 bytes gives 6 here and returns 3.
            return written < size ? written : size - 1;
        }
    }
    return 0;
}

void _registerwindowclass() {
    RegisteredProc = _windowproc;
}

bool _settingspath(char* path, std::size_t size) {
    if (size == 0) return false;
    path[0] = '\0';
    // The directory is read straight into the path's room; a directory too long for it, file
    // name included, gives no path rather than a cut one.
    if (getcwd(path, size) == nullptr) {
        path[0] = '\0';
        return false;
    }
    const std::size_t directoryLength = std::strlen(path);
    const std::size_t nameLength = std::strlen(SettingsFileName);
    // One byte for the slash and one for the terminator: /home with mofu.ini needs 5 + 1 + 8 + 1 =
    // 15 bytes.
    if (directoryLength + 1 + nameLength + 1 > size) {
        path[0] = '\0';
        return false;
    }
    path[directoryLength] = '/';
    std::memcpy(path + directoryLength + 1, SettingsFileName, nameLength + 1);
    return true;
}

void _loadsettings(const char* path) {
    _getprofilestring(SettingsSection, SettingsMidiFile, "", midiFile, sizeof midiFile, path);
    const int32_t sound = _getprofileint(SettingsSection, SettingsSound, 0, path);
    const int32_t invincibility = _getprofileint(SettingsSection, SettingsInvincible, 0, path);
    const int32_t music = _getprofileint(SettingsSection, SettingsMusic, 0, path);
    // Any non-zero integer turns a switch on.
    soundOn = sound != 0 ? 1 : 0;
    invincible = invincibility != 0 ? 1 : 0;
    musicOn = music != 0 ? 1 : 0;

    // Written back as read, so after the first start the file holds all three switches. The
    // MIDI file name is only read.
    char text[16];
    // The integer goes back, not the 0 or 1 made from it, so a 5 in the file stays 5.
    std::snprintf(text, sizeof text, "%d", music);
    _writeprofilestring(SettingsSection, SettingsMusic, text, path);
    std::snprintf(text, sizeof text, "%d", sound);
    _writeprofilestring(SettingsSection, SettingsSound, text, path);
    std::snprintf(text, sizeof text, "%d", invincibility);
    _writeprofilestring(SettingsSection, SettingsInvincible, text, path);
}

bool _createwindow() {
    if (RegisteredProc == nullptr) _registerwindowclass();
    return TheHost().CreateMainWindow(WindowTitle, FieldWidth, FieldHeight, RegisteredProc);
}

bool _startup() {
    StartupError[0] = '\0';
    Effects = new EffectsManager();
    Bullets = new BulletManager();

    if (_initdevice() == 0) {
        std::snprintf(StartupError, sizeof StartupError, "%s",
                      "the graphics device could not be set up (its surfaces, 3D device and effect texture)");
        // The managers stay allocated after a failed start; _destroymanagers frees them.
        return false;
    }
    // Without sound the game runs silent.
    _initsound();

    char pathError[256] = {};
    if (!_loadtrajectory(TrajectoryFileName, pathError, sizeof pathError)) {
        _trace("軌道ファイルが見つからない\n");
        SetError(pathError[0] != '\0' ? pathError : "the trajectory file mofu3.pt cannot be read", nullptr);
        return false;
    }

    // Game contains the high score table, so this clearing comes before _resethighscores; after
    // it, the table would be zeroed.
    Game = GameState{};
    for (Star& star : Stars) star = Star{};
    _resethighscores();
    _buildtrigtable();
    Startup.seedUsed = Startup.fixedSeed ? Startup.seed : TheHost().timeGetTime();
    _srand(Startup.seedUsed);
    // Has to follow _loadsettings, which sets invincible from the file.
    if (Startup.invincibleOverride >= 0) invincible = Startup.invincibleOverride != 0 ? 1 : 0;
    // The sheet is filled before the player mask is read from it and before the bullet classes add
    // their turned frames.
    _loadbitmap(SpriteSheet, SpriteBitmap, 0, 0);

    playerMask = new uint8_t[PlayerMaskSize]();
    _buildplayermask(SpriteSheet, playerMask, PlayerMaskRect);

    // The classes, with the needle frames turned into the sheet on the way.
    _registerbulletclasses(Bullets, SpriteSheet);

    _setmode(Title);
    return true;
}

const char* _startuperror() {
    return StartupError;
}

void _destroymanagers() {
    // delete does nothing on null, and clearing the pointers lets a second call pass without
    // freeing twice.
    delete Effects;
    Effects = nullptr;
    delete Bullets;
    Bullets = nullptr;
}
