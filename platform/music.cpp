#include "platform/music.h"

MusicPlayerState MusicPlayer{};

bool _playmusic(const char*, bool) { return false; }
void _pausemusic() {}
void _closemusic() {}
