// The game on the desktop: a real window through the SDL2 host.
#include "game/loop.h"
#include "platform/host/desktop_host.h"
#include "platform/host/host.h"

int main() {
    // The command line is ignored.
    int code = 0;
    {
        DesktopHost host;
        SetHost(&host);
        code = RunGame();
        SetHost(nullptr);
    }
    return code;
}
