/*
 * Drives the headless host directly and checks its clock, message queue, window, dialog, key table
 * and saved frames. A new host is built for each test, and SetUp points a file-level pointer at
 * it, because the window and dialog procedures are plain functions with no object to reach it
 * through. Those procedures append every message to one shared list, which the tests then read in
 * order. Time is simulated, so exact milliseconds can be asserted without sleeping.
 */
#include "platform/host/headless_host.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// What the window and dialog procedures of the fixture were handed.
std::vector<Message> Received;
HeadlessHost* Current = nullptr;
// Makes DialogRecorder end the dialog while it is still being initialised. SetUp turns it off
// again, so one test's choice does not reach the next.
bool EndOnInit = false;

// The result is the message number plus 1000, so a test can tell a value that came from this
// procedure from the host's own 0. On WM_DESTROY it posts the quit message, which is what links
// closing the window to leaving a message loop.
int64_t RecordingProc(uint32_t message, uint64_t wParam, int64_t lParam) {
    Received.push_back(Message{message, wParam, lParam});
    if (message == WM_DESTROY) Current->PostQuitMessage(0);
    return static_cast<int64_t>(message) + 1000;
}

// Ends the dialog with the command's own wParam, so DialogBox returns the id of the button that
// was pressed.
int64_t DialogRecorder(uint32_t message, uint64_t wParam, int64_t lParam) {
    Received.push_back(Message{message, wParam, lParam});
    if (message == WM_INITDIALOG && EndOnInit) Current->EndDialog(77);
    if (message == WM_COMMAND) Current->EndDialog(static_cast<int64_t>(wParam));
    return 1;
}

class HeadlessHostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Received.clear();
        EndOnInit = false;
        Current = &host;
    }
    HeadlessHost host;
};

TEST_F(HeadlessHostTest, ClockMovesOnlyWhenTheLoopWaits) {
    EXPECT_EQ(host.timeGetTime(), HeadlessClockStart);
    EXPECT_EQ(host.timeGetTime(), HeadlessClockStart);
    // The clock jumps straight to the due time; reading it twice above did not move it.
    host.WaitUntil(HeadlessClockStart + 29);
    EXPECT_EQ(host.timeGetTime(), HeadlessClockStart + 29);
    host.WaitUntil(HeadlessClockStart + 10);  // already past: stays
    EXPECT_EQ(host.timeGetTime(), HeadlessClockStart + 29);
    // With nothing queued, this wait lasts one millisecond: 29 becomes 30.
    host.WaitMessage();
    EXPECT_EQ(host.timeGetTime(), HeadlessClockStart + 30);
}

TEST_F(HeadlessHostTest, WaitUntilComparesAcrossTheWrap) {
    // The start is 16 ms before the wrap, so time 5 lies 21 ms ahead although its number is
    // smaller. A plain comparison of the two values would take it for the past.
    host.SetTime(0xFFFFFFF0u);
    host.WaitUntil(5);
    EXPECT_EQ(host.timeGetTime(), 5u);
    host.WaitUntil(0xFFFFFFFAu);  // behind, across the wrap
    EXPECT_EQ(host.timeGetTime(), 5u);
}

TEST_F(HeadlessHostTest, AQueuedMessageStopsTheClock) {
    // The message is never taken out, so both waits below find it pending and return without
    // moving the clock.
    host.PostMessage(Message{WM_PAINT, 0, 0});
    host.WaitUntil(HeadlessClockStart + 100);
    host.WaitMessage();
    EXPECT_EQ(host.timeGetTime(), HeadlessClockStart);
}

TEST_F(HeadlessHostTest, MessagesComeOldestFirstWithinTheFilter) {
    host.PostMessage(Message{WM_KEYDOWN, 'Z', 1});
    host.PostMessage(Message{WM_PAINT, 0, 0});
    host.PostMessage(Message{WM_KEYUP, 'Z', 2});
    host.PostMessage(Message{WM_COMMAND, 105, 0});
    host.PostQuitMessage(3);
    Message m;
    // The filter skips the paint message without removing it; it is still first in line when the
    // unfiltered reads begin. The lParam values 1 and 2 mark the order of posting.
    ASSERT_TRUE(host.PeekMessage(m, WM_KEYFIRST, WM_KEYLAST));
    EXPECT_EQ(m.message, WM_KEYDOWN);
    EXPECT_EQ(m.lParam, 1);
    ASSERT_TRUE(host.PeekMessage(m, WM_KEYFIRST, WM_KEYLAST));
    EXPECT_EQ(m.message, WM_KEYUP);
    EXPECT_FALSE(host.PeekMessage(m, WM_KEYFIRST, WM_KEYLAST));
    const uint32_t rest[] = {WM_PAINT, WM_COMMAND, WM_QUIT};
    for (uint32_t expected : rest) {
        // A range of 0 to 0 means no filter.
        ASSERT_TRUE(host.PeekMessage(m, 0, 0));
        EXPECT_EQ(m.message, expected);
    }
    // m still holds the last message read, the quit message, which carries the exit code in
    // wParam.
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_FALSE(host.PeekMessage(m, 0, 0));
}

TEST_F(HeadlessHostTest, DispatchReachesTheWindowUntilItIsDestroyed) {
    ASSERT_TRUE(host.CreateMainWindow("mofu^2", 256, 362, RecordingProc));
    EXPECT_STREQ(host.WindowTitle(), "mofu^2");
    EXPECT_EQ(host.DispatchMessage(Message{WM_PAINT, 0, 0}), static_cast<int64_t>(WM_PAINT) + 1000);
    // Closing by the frame: the default handling destroys the window, which asks to quit.
    host.DefWindowProc(WM_CLOSE, 0, 0);
    EXPECT_FALSE(host.WindowExists());
    // A second destroy must do nothing, or Received would hold two WM_DESTROY messages.
    host.DestroyWindow();
    // The two are the paint and the destroy. WM_CLOSE is not among them, since it went straight to
    // the default handling.
    ASSERT_EQ(Received.size(), 2u);
    EXPECT_EQ(Received[1].message, WM_DESTROY);
    Message m;
    ASSERT_TRUE(host.PeekMessage(m, 0, 0));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(host.DispatchMessage(Message{WM_PAINT, 0, 0}), 0);
    EXPECT_EQ(Received.size(), 2u);
}

TEST_F(HeadlessHostTest, KeysSetByTheRunnerShowInTheTable) {
    host.SetKey('Z', true);
    host.SetKey(VK_NUMPAD8, true);
    host.SetKey(VK_LBUTTON, true);
    host.SetKey(VK_LBUTTON, false);
    // Codes outside 0 to 255 have no place in the 256-byte table and must leave it unchanged.
    host.SetKey(-1, true);
    host.SetKey(256, true);
    uint8_t table[256];
    host.GetKeyboardState(table);
    for (int vk = 0; vk < 256; ++vk) {
        // The high bit, 0x80, marks a key that is down. The left button was released again, so it
        // reads 0 like an untouched key.
        const uint8_t expected = (vk == 'Z' || vk == VK_NUMPAD8) ? 0x80 : 0;
        EXPECT_EQ(table[vk], expected) << "key " << vk;
    }
}

TEST_F(HeadlessHostTest, DialogGetsInitThenOkAndReturnsItsResult) {
    // No user is present, so the host presses OK itself after the init message.
    EXPECT_EQ(host.DialogBox(103, DialogRecorder), IDOK);
    ASSERT_EQ(Received.size(), 2u);
    EXPECT_EQ(Received[0].message, WM_INITDIALOG);
    EXPECT_EQ(Received[1].message, WM_COMMAND);
    EXPECT_EQ(Received[1].wParam, static_cast<uint64_t>(IDOK));
    EXPECT_EQ(host.LastDialogId(), 103);

    Received.clear();
    // Ending during initialisation must suppress that OK, which leaves a single message.
    EndOnInit = true;
    EXPECT_EQ(host.DialogBox(103, DialogRecorder), 77);
    EXPECT_EQ(Received.size(), 1u);
    EXPECT_EQ(host.DialogCount(), 2);
    host.EndDialog(5);  // no dialog open: nothing to end
    EXPECT_EQ(host.DialogBox(103, nullptr), -1);
}

struct PngImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

// Reads in two steps: the first call fills in the size, and the second decodes the pixels. The
// format has to be set between them, because the buffer size is computed from it and the decoder
// converts to it. The result is three bytes per pixel with no padding between rows; false means
// either step failed.
bool ReadPng(const std::string& path, PngImage& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
    png.format = PNG_FORMAT_RGB;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.rgb.resize(PNG_IMAGE_SIZE(png));
    return png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr) != 0;
}

TEST_F(HeadlessHostTest, SavesThePresentedFrameAsPng) {
    const std::string path = (std::filesystem::temp_directory_path() / "mofu_headless_frame.png").string();
    EXPECT_FALSE(host.SavePng(path.c_str()));  // nothing presented yet

    // A 3 x 2 frame in rows of pitch 4; the fourth pixel of each row is not part of it.
    const uint16_t pixels[] = {
        0x7C00, 0x03E0, 0x001F, 0x1234,  // red, green, blue
        0x0000, 0x7FFF, 0x8421, 0x1234,  // black, white, (1, 1, 1) with the top bit set
    };
    host.Present(pixels, 3, 2, 4);
    EXPECT_EQ(host.PresentCount(), 1u);
    ASSERT_TRUE(host.SavePng(path.c_str()));
    PngImage image;
    ASSERT_TRUE(ReadPng(path, image));
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    // Each 5-bit channel widens to 8 bits: 31 becomes 255 and 1 becomes 8. The top bit of 0x8421
    // is ignored, and 0x1234 appears nowhere because the pitch steps over it.
    const std::vector<uint8_t> expected = {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 8, 8, 8};
    EXPECT_EQ(image.rgb, expected);

    ASSERT_TRUE(host.SavePng(path.c_str(), 6, 4));
    ASSERT_TRUE(ReadPng(path, image));
    EXPECT_EQ(image.width, 6);
    EXPECT_EQ(image.height, 4);
    // Row 3, column 5 of a 6-wide image is pixel 23, so its red byte is at index 69 of 72.
    EXPECT_EQ(image.rgb[(3 * 6 + 5) * 3], 8);  // the bottom-right corner is the (1, 1, 1) pixel
    std::filesystem::remove(path);

    // The folder does not exist, so the file cannot be opened and the save reports failure.
    EXPECT_FALSE(
        host.SavePng((std::filesystem::temp_directory_path() / "no" / "such" / "f.png").string().c_str()));
}

TEST_F(HeadlessHostTest, FullFrameSavesAt256By362) {
    std::vector<uint16_t> frame(256 * 362, 0x1F);
    // Here the pitch equals the width, so the rows lie end to end.
    host.Present(frame.data(), 256, 362, 256);
    const std::string path = (std::filesystem::temp_directory_path() / "mofu_headless_full.png").string();
    ASSERT_TRUE(host.SavePng(path.c_str()));
    PngImage image;
    ASSERT_TRUE(ReadPng(path, image));
    EXPECT_EQ(image.width, 256);
    EXPECT_EQ(image.height, 362);
    std::filesystem::remove(path);
}

}  // namespace
