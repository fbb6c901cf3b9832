// Nothing is allocated per tick: a stage is played for thousands of ticks on the headless
// host while every C++ allocation of the process is counted.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "game/loop.h"
#include "game/startup.h"
#include "game/state.h"
#include "platform/host/headless_host.h"
#include "platform/host/host.h"
#include "platform/sound_bank.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

// Every allocation goes through malloc, so free is the matching release.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

HeadlessHost* host = nullptr;
int ticks = 0;
constexpr int CountFrom = 300;
constexpr int CountTo = 4000;

// Starts a stage, then taps fire every fourth tick while sweeping left and right.
void OnTick() {
    ++ticks;
    host->SetKey('Z', ticks == 5 || (ticks > 10 && ticks % 4 == 0));
    const bool left = (ticks / 150) % 2 == 0;
    host->SetKey(VK_LEFT, left);
    host->SetKey(VK_RIGHT, !left);
    if (ticks == CountFrom) counting = true;
    if (ticks == CountTo) {
        counting = false;
        host->PostMessage(Message{WM_COMMAND, 105, 0});
    }
}

TEST(NoAllocationTest, PlayingAStageAllocatesNothingPerTick) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(MOFU_BUILD_DIR) / "no_allocation_game";
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const auto& entry : fs::directory_iterator(MOFU_GAME_DIR)) {
        if (entry.is_regular_file()) fs::copy_file(entry.path(), folder / entry.path().filename());
    }
    // Invincible, so play lasts the whole count; silent, so no sound file is loaded on the way.
    std::ofstream(folder / "mofu.ini", std::ios::binary) << "[" << SettingsSection << "]\r\n"
                                                         << SettingsSound << "=0\r\n"
                                                         << SettingsMusic << "=0\r\n"
                                                         << SettingsInvincible << "=1\r\n";
    ASSERT_EQ(chdir(folder.c_str()), 0);

    HeadlessHost headless;
    host = &headless;
    SetHost(&headless);
    _usesilentaudio();
    Startup.fixedSeed = true;
    Startup.seed = 5;
    OnTickStart = OnTick;
    const int result = RunGame();
    OnTickStart = nullptr;

    EXPECT_EQ(result, 0);
    EXPECT_GE(ticks, CountTo);
    EXPECT_NE(Game.mode, Title);  // still in the stage it started
    EXPECT_EQ(allocations.load(), 0) << "allocations between tick " << CountFrom << " and " << CountTo;
}

}  // namespace
