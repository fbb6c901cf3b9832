#include "game/startup.h"

char WindowTitle[100];
char WindowClassName[100];

int _loadstring(int, char* buffer, int size) {
    if (size > 0) buffer[0] = '\0';
    return 0;
}
void _registerwindowclass() {}
bool _settingspath(char* path, std::size_t size) {
    if (size > 0) path[0] = '\0';
    return false;
}
void _loadsettings(const char*) {}
bool _createwindow() { return false; }
bool _startup() { return false; }
const char* _startuperror() { return ""; }
void _destroymanagers() {}
