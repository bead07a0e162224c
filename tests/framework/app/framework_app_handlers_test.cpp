/*
 * Checks how the application answers messages and requests: system key filtering, activation
 * changes in full screen, painting, the Alt key's menu and message boxes. The tests set the
 * application's public state and the fake screen device, send a real window message or call the
 * handler, then compare recorded device calls, boxes and state. Tables whose rows disturb the
 * window or the application start a fresh one for each row. Full screen exists only as a flag of
 * the fake device, so it is cleared again before shutdown.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "tests/framework/app/app_test_fixture.h"
#include "tests/support/win_test_env.h"

using apptest::AppParts;
using apptest::TestApp;
using apptest::StartedApp;

namespace {

// The filter is called directly on an application that was never initialised, with a null window,
// so its answer rests on the key mode, the screen state and the message.
TEST(FrameworkAppHandlers, PreTranslateFiltersSystemKeys) {
    struct KeyCase {
        std::uint8_t keyMode;
        bool fullScreen;
        UINT message;
        WPARAM key;
        bool swallowed;
    };
    // Key mode 0 swallows each listed system key release and also system key presses, apart from
    // Alt, F4 and F10. Key mode 1 swallows the release of F10, and that of Escape only in full
    // screen. Plain WM_KEYDOWN and WM_KEYUP pass in both.
    const KeyCase cases[] = {
        {1, false, WM_SYSKEYUP, VK_F10, true},     {0, false, WM_SYSKEYUP, VK_F10, true},
        {0, false, WM_SYSKEYUP, VK_MENU, true},    {0, false, WM_SYSKEYUP, 'A', true},
        {0, false, WM_SYSKEYDOWN, VK_MENU, false}, {0, false, WM_SYSKEYDOWN, VK_F4, false},
        {0, false, WM_SYSKEYDOWN, VK_F10, false},  {0, false, WM_SYSKEYDOWN, VK_ESCAPE, true},
        {0, false, WM_SYSKEYDOWN, 'A', true},      {1, false, WM_SYSKEYDOWN, 'A', false},
        {1, false, WM_SYSKEYUP, VK_MENU, false},   {1, false, WM_SYSKEYUP, VK_ESCAPE, false},
        {1, true, WM_SYSKEYUP, VK_ESCAPE, true},   {1, true, WM_SYSKEYUP, VK_MENU, false},
        {1, true, WM_SYSKEYDOWN, VK_ESCAPE, false}, {0, true, WM_SYSKEYDOWN, VK_F4, false},
        {0, true, WM_KEYDOWN, 'A', false},         {1, true, WM_KEYUP, VK_ESCAPE, false},
    };
    AppParts parts;
    TestApp app(parts);
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.keyMode) << " full " << c.fullScreen << " msg 0x"
                                        << std::hex << c.message << " key 0x" << c.key);
        // Replaces the low two bits, which hold the key mode, and keeps the rest: flags 0x0A with
        // mode 1 become 0x09.
        app.windowFlags = static_cast<std::uint8_t>((app.windowFlags & ~3) | c.keyMode);
        parts.screen.fullScreen = c.fullScreen;
        EXPECT_EQ(c.swallowed, app.PreTranslate(nullptr, c.message, c.key, 0, 0, 0, 0));
    }
}

// Losing activation records in restorePending how the display mode was left, and gaining it uses
// that value up. The two halves fit together: minimising from letterbox leaves 2, which restores
// at the 800 x 600 display size, and otherwise leaves 1, which restores at 640 x 480.
TEST(FrameworkAppHandlers, ActivateAppInFullScreen) {
    // The fields up to restoreResult are the state and results given to the application, and those
    // after them are what must follow. The calls are compared as a whole list, so an extra or
    // reordered device call fails the row. Lost surfaces are still restored after
    // SetFullscreenMode has failed, and the error kept is then 2.
    struct ActivateCase {
        const char* name;
        bool fullScreen;
        std::uint8_t pending;
        bool letterbox;
        bool modeHeld;
        std::uint8_t minimise;
        bool activate;
        std::int32_t setResult;
        std::int32_t restoreResult;
        std::vector<std::string> calls;
        std::uint8_t fatal;
        std::uint8_t pendingAfter;
        bool minimised;
    };
    const ActivateCase cases[] = {
        {"window mode", false, 0, false, false, 1, true, 0, 0, {}, 0, 0, false},
        {"restore kind 1", false, 1, false, false, 1, true, 0, 0,
         {"SetFullscreenMode 640x480", "RestoreLostSurfaces"}, 0, 0, false},
        {"restore kind 2 takes the letterbox size", false, 2, true, false, 1, true, 0, 0,
         {"SetFullscreenMode 800x600", "RestoreLostSurfaces"}, 0, 0, false},
        {"failed restore is fatal 2", false, 1, false, false, 1, true, 5, 0,
         {"SetFullscreenMode 640x480", "RestoreLostSurfaces"}, 2, 0, false},
        {"lost surfaces are fatal 1", true, 0, false, true, 1, true, 0, 2, {"RestoreLostSurfaces"}, 1, 0, false},
        {"background minimises in letterbox", true, 0, true, true, 1, false, 0, 0, {"SetWindowedMode"}, 0, 2, true},
        {"background minimises", true, 0, false, true, 1, false, 0, 0, {"SetWindowedMode"}, 0, 1, true},
        {"setting off keeps the mode", true, 0, false, true, 0, false, 0, 0, {}, 0, 0, false},
    };
    for (const ActivateCase& c : cases) {
        SCOPED_TRACE(c.name);
        StartedApp s;
        // Drops the calls made during start-up, so that the list holds just those caused by the
        // activation message.
        s.parts.screen.calls.clear();
        s.parts.screen.fullScreen = c.fullScreen;
        s.parts.screen.letterbox = c.letterbox;
        s.parts.screen.modeHeld = c.modeHeld;
        s.parts.screen.setFullscreenResult = c.setResult;
        s.parts.screen.restoreResult = c.restoreResult;
        s.app.restorePending = c.pending;
        s.app.Settings().block1[kMinimiseInBackground] = c.minimise;
        SendMessageA(s.Window(), WM_ACTIVATEAPP, c.activate ? TRUE : FALSE, 0);
        EXPECT_EQ(c.calls, s.parts.screen.calls);
        EXPECT_EQ(c.fatal, s.app.fatalError);
        EXPECT_EQ(c.pendingAfter, s.app.restorePending);
        EXPECT_EQ(c.minimised, IsIconic(s.Window()) != FALSE);
        EXPECT_EQ(c.activate ? 1 : 0, s.app.active);
        // The forced error and the full screen state are undone before the application shuts down
        // at the end of the row.
        s.app.fatalError = 0;
        s.parts.screen.fullScreen = false;
    }
}

// A still screen presents nothing, so a window restored, moved back or uncovered shows its game
// only if the paint itself shows the last frame, whatever the frame loop is doing.
TEST(FrameworkAppHandlers, PaintShowsTheLastFrameWhateverTheFrameLoopDoes) {
    struct PaintCase {
        const char* name;
        void (*arrange)(AppParts&, TestApp&);
        bool presents;
    };
    // The one row that must not present is a full screen movie without Direct3D. The same movie in
    // a window, or with a Direct3D device that has no movie surface, still gets the last frame
    // painted.
    const PaintCase cases[] = {
        {"frames running", [](AppParts&, TestApp&) {}, true},
        {"frames running in full screen", [](AppParts& p, TestApp&) { p.screen.fullScreen = true; }, true},
        {"Direct3D device", [](AppParts& p, TestApp&) { p.screen.direct3D = true; }, true},
        {"size or move loop", [](AppParts&, TestApp& a) { a.inSizeMove = 1; }, true},
        {"frames disabled", [](AppParts&, TestApp& a) { a.framesEnabled = 0; }, true},
        {"frames disabled by a switch", [](AppParts&, TestApp& a) { a.framesEnabled = 0; a.switchingMode = 1; }, true},
        {"inactive", [](AppParts&, TestApp& a) { a.active = 0; }, true},
        {"movie in a window", [](AppParts&, TestApp& a) { a.moviePlaying = 1; }, true},
        {"movie in full screen", [](AppParts& p, TestApp& a) { a.inSizeMove = 1; a.moviePlaying = 1; p.screen.fullScreen = true; }, false},
        {"movie in full screen, Direct3D without movie surface",
         [](AppParts& p, TestApp& a) { a.moviePlaying = 1; p.screen.fullScreen = true; p.screen.direct3D = true; }, true},
    };
    for (const PaintCase& c : cases) {
        SCOPED_TRACE(c.name);
        StartedApp s;
        // Whether the test window really has the activation depends on the desktop, so it is fixed
        // here. It comes before arrange, which lets the inactive row override it.
        s.app.active = 1;
        c.arrange(s.parts, s.app);
        // Cleared after arrange and just before the paint, so a PresentRect found later was not
        // left over from start-up.
        s.parts.screen.calls.clear();
        // Marks the whole client area as needing a paint, without erasing it, so the WM_PAINT sent
        // next has a region to work on.
        InvalidateRect(s.Window(), nullptr, FALSE);
        SendMessageA(s.Window(), WM_PAINT, 0, 0);
        EXPECT_EQ(c.presents, s.parts.screen.Called("PresentRect"));
        s.parts.screen.fullScreen = false;
        s.app.moviePlaying = 0;
    }
}

TEST(FrameworkAppHandlers, AltSoonAfterHidingTheMenuDoesNotReopenIt) {
    // The arrange function runs before Initialize, so start-up sees menu id 0 and has no menu to
    // load.
    StartedApp s([](TestApp& a) {
        a.Description().menuId = 0;
        a.Description().menuBarMode = 1;
    });
    // The menu id is read at the key: a game with a menu resource sets it.
    s.app.Description().menuId = 100;
    s.parts.screen.fullScreen = true;
    s.app.active = 1;
    // The platform's tick count stands still at 100000, which makes the limit exact: 250 ms after
    // hiding, Alt is still ignored, and at 251 ms it opens the menu.
    s.app.menuHiddenTime = s.parts.platform.ticks - 250;
    EXPECT_EQ(0, SendMessageA(s.Window(), WM_SYSKEYUP, VK_MENU, 0));
    EXPECT_EQ(0, s.app.menuShown);
    EXPECT_FALSE(s.app.MenuWindow().Exists());

    s.app.menuHiddenTime = s.parts.platform.ticks - 251;
    SendMessageA(s.Window(), WM_SYSKEYUP, VK_MENU, 0);
    EXPECT_EQ(1, s.app.menuShown);
    ASSERT_TRUE(s.app.MenuWindow().Exists());
    // Opening by Alt also sends the strip one keyboard-menu command, which the test application
    // counts instead of entering the menu loop.
    EXPECT_EQ(1, s.app.keyMenus);
    HWND menuWindow = s.app.MenuWindow().Handle();

    // Shown for the menu already: swallowed without reopening.
    EXPECT_EQ(0, SendMessageA(s.Window(), WM_SYSKEYUP, VK_MENU, 0));
    // Hidden and opened again: the same window.
    SendMessageA(s.Window(), kMsgHideMenu, 0, 0);
    EXPECT_FALSE(IsWindowVisible(menuWindow));
    // The -1 returned here does not mean failure: the existing window is visible again afterwards.
    EXPECT_EQ(-1, s.app.OpenFullScreenMenu());
    EXPECT_EQ(menuWindow, s.app.MenuWindow().Handle());
    EXPECT_TRUE(IsWindowVisible(menuWindow));
    s.parts.screen.fullScreen = false;
}

TEST(FrameworkAppHandlers, MessageBoxRequests) {
    AppParts parts;
    TestApp idle(parts);
    // An application that was not started has no window to own a box, so the request is refused
    // and the platform is not asked.
    EXPECT_FALSE(idle.RequestMessageBox(1, "text", 3, nullptr));
    EXPECT_TRUE(parts.platform.boxes.empty());

    StartedApp s;
    // The answers are used up in order. The first request is true despite IDNO, because a box with
    // just an OK button leaves nothing to decide, while IDNO in the yes/no box gives false.
    s.parts.platform.answers = {IDNO, IDNO, IDOK};
    EXPECT_TRUE(s.app.RequestMessageBox(0, "zero", 1, "caption"));
    EXPECT_FALSE(s.app.RequestMessageBox(1, "yes no", 3, nullptr));
    EXPECT_TRUE(s.app.RequestMessageBox(2, "ok cancel", 4, nullptr));
    ASSERT_EQ(3u, s.parts.platform.boxes.size());
    // The first argument picks the icon (0 exclamation, 1 question, 2 hand) and the third the
    // buttons (1 OK, 3 yes/no, 4 OK/cancel). A null caption is replaced by the application's
    // title.
    EXPECT_EQ(UINT(MB_OK | MB_ICONEXCLAMATION), s.parts.platform.boxes[0].type);
    EXPECT_EQ("caption", s.parts.platform.boxes[0].caption);
    EXPECT_EQ(s.Window(), s.parts.platform.boxes[0].owner);
    EXPECT_EQ(UINT(MB_YESNO | MB_ICONQUESTION), s.parts.platform.boxes[1].type);
    EXPECT_EQ(s.app.title, s.parts.platform.boxes[1].caption);
    EXPECT_EQ(UINT(MB_OKCANCEL | MB_ICONHAND), s.parts.platform.boxes[2].type);
    // Once the last box has closed, frames must run again and no modal state may remain.
    EXPECT_EQ(1, s.app.framesEnabled);
    EXPECT_EQ(0, s.app.modalOpen);
}

}  // namespace
