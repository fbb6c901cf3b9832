#pragma once
// The main window's procedure and the About box's.
#include <cstdint>

// Menu commands of the main window.
constexpr int CommandAbout = 104;
constexpr int CommandExit = 105;
constexpr int AboutDialogId = 103;

int64_t _windowproc(uint32_t message, uint64_t wParam, int64_t lParam);
int64_t _aboutproc(uint32_t message, uint64_t wParam, int64_t lParam);
