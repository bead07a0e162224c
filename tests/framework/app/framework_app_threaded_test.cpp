/*
 * Runs the app in threaded mode, where frameBody runs on the game thread and its requests are
 * carried out by the thread that called Run. One test ends by closing the window, the other by a
 * bare WM_QUIT; both expect Run to return 0 with the thread stopped and the window gone.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "tests/framework/app/app_test_fixture.h"

using apptest::AppParts;
using apptest::TestApp;
using apptest::Watchdog;

namespace {

TEST(FrameworkAppThreaded, GameThreadRequestsRunOnTheWindowThreadAndCloseEndsTheRun) {
    AppParts parts;
    Watchdog watchdog(180000);
    TestApp app(parts);
    app.Settings().block1[kThreadedMode] = 1;
    app.frameBody = [](TestApp& a) {
        // The body runs every frame; sent lets the requests through once and reaches 2 only when
        // both have returned.
        if (a.sent != 0) return;
        a.sent = 1;
        a.lastResult = a.RequestMessageBox(1, "from the game", 3, nullptr) ? 1 : 0;
        a.lastResult = a.lastResult * 10 + a.RequestScreenModeSwitch(1, 32, kSwitchAlways);
        a.sent = 2;
        a.MainWindow().Post(WM_CLOSE, 0, 0);
    };
    parts.platform.answers = {IDYES};
    const DWORD windowThread = GetCurrentThreadId();
    EXPECT_EQ(0, app.Run(GetModuleHandleA(nullptr), nullptr, const_cast<char*>(""), SW_SHOW));
    EXPECT_EQ(2, app.sent);
    // The box answered yes, 1, times 10, plus 0 from the mode switch.
    EXPECT_EQ(10, app.lastResult);
    ASSERT_EQ(1u, parts.platform.boxes.size());
    EXPECT_EQ(windowThread, parts.platform.boxes[0].thread);
    EXPECT_TRUE(parts.screen.Called("ChangeMode full"));
    EXPECT_FALSE(app.MainWindow().Exists());
    EXPECT_FALSE(app.GameThread().IsRunning());
}

TEST(FrameworkAppThreaded, StrayQuitWhileFramesSendRequestsExitsCleanly) {
    AppParts parts;
    Watchdog watchdog(180000);
    TestApp app(parts);
    app.Settings().block1[kThreadedMode] = 1;
    app.frameBody = [](TestApp& a) {
        a.RequestScreenModeSwitch(2, 32, kSwitchIfChanged);
        // Send waits for the window thread, so frames still depend on it while it is quitting.
        a.MainWindow().Send(kMsgShowCursor, 1, 0);
        // Testing for exactly 3 posts the quit once.
        if (++a.sent == 3) PostThreadMessageA(GetWindowThreadProcessId(a.MainWindow().Handle(), nullptr), WM_QUIT, 0, 0);
    };
    EXPECT_EQ(0, app.Run(GetModuleHandleA(nullptr), nullptr, const_cast<char*>(""), SW_SHOW));
    EXPECT_FALSE(app.GameThread().IsRunning());
    EXPECT_FALSE(app.MainWindow().Exists());
    EXPECT_TRUE(parts.screen.Called("Release"));
}

}  // namespace
