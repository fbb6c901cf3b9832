#pragma once
// The game's version, as its About box gives it; a replay notes the version that recorded it.
constexpr const char* GameVersion = "mofumofu ver1.13";
