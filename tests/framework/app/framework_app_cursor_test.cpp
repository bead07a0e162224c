/*
 * Checks how the application relates the system cursor to the 320 x 240 game picture and what
 * follows from it: edge zones, pointer visibility, the menu strip, timed glides, the keyboard hook
 * and screen mode switches. A tracking test places the scripted platform's cursor, calls
 * TrackCursor and reads gameCursor and edgeZone back. The fake screen device decides whether the
 * game counts as windowed, scaled or letterboxed. State carries over from step to step inside a
 * test, so the order of the steps is part of what is checked.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "framework/app/cursor_glide_task.h"
#include "framework/interfaces/task_scheduling.h"
#include "framework/runtime/time_span.h"
#include "tests/framework/app/app_test_fixture.h"
#include "tests/support/fake_pointer_sprite.h"

using apptest::AppParts;
using apptest::TestApp;
using apptest::StartedApp;

namespace {

// The 320 x 240 game in a 640 x 480 client is scaled by 2, so game point (160, 120) lies 320 and
// 240 pixels from the client's origin.
TEST(FrameworkAppCursor, MappingInAScaledWindowAndInLetterbox) {
    StartedApp s;
    s.parts.screen.scalesWindow = true;
    s.parts.screen.scaledClient = {640, 480};
    POINT point = {160, 120};
    s.app.MapGamePointToScreen(point);
    const POINT origin = s.ClientOrigin();
    EXPECT_EQ(origin.x + 320, point.x);
    EXPECT_EQ(origin.y + 240, point.y);
    s.app.gameCursor = {160, 120};
    EXPECT_TRUE(s.app.IsCursorAtGamePoint(160, 120));
    // Another point, taken through the scale and back, is not the cursor's.
    EXPECT_FALSE(s.app.IsCursorAtGamePoint(161, 120));

    // In letterbox the scale comes from the game area, and the area's offset and the display's
    // origin are added: 320 * 2 + 80 + 1000 across, 240 * 2 + 0 + 10 down.
    s.parts.screen.fullScreen = true;
    s.parts.screen.letterbox = true;
    s.parts.screen.gameArea = {80, 0, 80 + 640, 480};
    s.parts.screen.displayOrigin = {1000, 10};
    point = {320, 240};
    s.app.MapGamePointToScreen(point);
    EXPECT_EQ(1000 + 80 + 640, point.x);
    EXPECT_EQ(10 + 480, point.y);
    // Columns run from 0 to 319, so 320 is the first one outside and the remembered position
    // becomes -1. Column 319 is accepted and lands at 319 * 2 = 638 pixels into the area.
    s.app.SetGameCursorPos(320, 100);
    EXPECT_EQ(-1, s.app.gameCursor.x);
    s.app.SetGameCursorPos(319, 100);
    EXPECT_EQ(319, s.app.gameCursor.x);
    EXPECT_EQ(1000 + 80 + 638, s.parts.platform.cursor.x);
}

// Zones are numbered like the keys of a numeric keypad: 7 is the upper left corner, 8 above, 4
// left, 6 right, 2 below, and 0 means no edge. In a window the zone is chosen at the moment the
// cursor leaves the client area and is held until it returns.
TEST(FrameworkAppCursor, WindowTrackingSetsTheCornerZoneOnce) {
    StartedApp s;
    const POINT origin = s.ClientOrigin();
    s.parts.platform.cursor = {origin.x + 10, origin.y + 20};
    EXPECT_TRUE(s.app.TrackCursor());
    EXPECT_EQ(10, s.app.gameCursor.x);
    EXPECT_EQ(20, s.app.gameCursor.y);
    EXPECT_EQ(0, s.app.edgeZone);

    s.parts.platform.cursor = {origin.x - 5, origin.y - 5};
    EXPECT_FALSE(s.app.TrackCursor());
    EXPECT_EQ(7, s.app.edgeZone);
    EXPECT_EQ(-1, s.app.gameCursor.x);
    // Along the outside the first zone stays.
    s.parts.platform.cursor = {origin.x + 100, origin.y - 5};
    // Taken alone this point lies above the client and not beside it, yet the 7 from the corner
    // must remain.
    s.app.TrackCursor();
    EXPECT_EQ(7, s.app.edgeZone);
    s.parts.platform.cursor = {origin.x + 100, origin.y + 5};
    s.app.TrackCursor();
    // Coming back inside resets the zone, which lets the next exit be judged afresh: x = 400 is
    // past the width of 320, so it gives 6.
    EXPECT_EQ(0, s.app.edgeZone);
    s.parts.platform.cursor = {origin.x + 400, origin.y + 5};
    s.app.TrackCursor();
    EXPECT_EQ(6, s.app.edgeZone);
}

// In the recorded requests 1 shows the system pointer and 0 hides it. The list grows over the
// whole test, so each comparison also proves that no extra request was sent in between.
TEST(FrameworkAppCursor, WindowTrackingHidesAndShowsThePointerAndForgetsTheButtons) {
    StartedApp s;
    MouseDevice* mouse = s.app.Input().Mouse();
    ASSERT_NE(nullptr, mouse);
    // With a drawn pointer the system one is hidden over the game.
    testsupport::FakePointerSprite sprite;
    ASSERT_EQ(0, mouse->SetCursorSprite(&sprite, 1, 100, false, 0, 0));
    const POINT origin = s.ClientOrigin();
    const POINT inside = {origin.x + 50, origin.y + 60};
    const POINT outside = {origin.x - 5, origin.y + 60};

    s.parts.platform.cursor = outside;
    EXPECT_FALSE(s.app.TrackCursor());
    EXPECT_EQ(std::vector<WPARAM>{1}, s.app.cursorRequests);
    s.parts.platform.cursor = inside;
    EXPECT_TRUE(s.app.TrackCursor());
    EXPECT_EQ((std::vector<WPARAM>{1, 0}), s.app.cursorRequests);
    EXPECT_FALSE(mouse->SystemCursorShown());

    // SendMessageA returns after the window has handled the message, so the button state can be
    // read on the next line.
    SendMessageA(s.Window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 60));
    ASSERT_TRUE(mouse->IsDown(0));
    // Leaving the client area shows the system pointer and forgets the held button, whose
    // release the window will not see.
    s.parts.platform.cursor = outside;
    EXPECT_FALSE(s.app.TrackCursor());
    EXPECT_EQ(4, s.app.edgeZone);
    EXPECT_EQ((std::vector<WPARAM>{1, 0, 1}), s.app.cursorRequests);
    EXPECT_TRUE(mouse->SystemCursorShown());
    s.parts.platform.cursor = inside;
    EXPECT_TRUE(s.app.TrackCursor());
    // No WM_LBUTTONUP was sent, so the button can be up again only because leaving the window
    // cleared it.
    EXPECT_FALSE(mouse->IsDown(0));
    // The sprite is declared after the application and is destroyed before it, so it is taken off
    // the mouse while it still exists.
    mouse->SetCursorSprite(nullptr, 0, 0, false, 0, 0);
}

// Full screen tracking differs from window tracking in two ways: TrackCursor returns true even
// beside the game area, and the zone is worked out anew at each call. The rows with zones 8, 2, 4
// and 6 that follow one another show this, since no row with zone 0 lies between them.
TEST(FrameworkAppCursor, LetterboxZonesAreJudgedOnTheGameArea) {
    // A display position, with the game position and zone it must give. Inside the area, (400,
    // 300) becomes ((400 - 80) / 2, (300 - 60) / 2) = (160, 120). The outermost game row or column
    // already counts as an edge: x = 718 gives column 319 and zone 6, while 716 gives 318 and zone
    // 0. A coordinate in the bars reads -2, but with x in a bar y is still converted, as in (560 -
    // 60) / 2 = 250. Where both axes touch an edge, the vertical one decides. A point off the
    // display gives -1 for both.
    struct ZoneCase {
        POINT cursor;
        POINT position;
        std::uint8_t zone;
    };
    // Display 800 x 600 with the 320 x 240 game drawn 2x at (80, 60).
    const ZoneCase cases[] = {
        {{400, 300}, {160, 120}, 0},
        {{400, 60}, {160, 0}, 8},
        {{400, 538}, {160, 239}, 2},
        {{80, 300}, {0, 120}, 4},
        {{718, 300}, {319, 120}, 6},
        {{716, 300}, {318, 120}, 0},
        {{400, 20}, {160, -2}, 8},
        {{400, 590}, {160, -2}, 2},
        {{20, 300}, {-2, 120}, 4},
        {{760, 300}, {-2, 120}, 6},
        {{20, 60}, {-2, 0}, 8},
        {{20, 560}, {-2, 250}, 2},
        {{900, 300}, {-1, -1}, 6},
    };
    StartedApp s;
    s.parts.screen.fullScreen = true;
    s.parts.screen.letterbox = true;
    s.parts.screen.displaySize = {800, 600};
    s.parts.screen.displayModeSize = {800, 600};
    s.parts.screen.gameArea = {80, 60, 80 + 640, 60 + 480};
    for (const ZoneCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cursor.x << "," << c.cursor.y);
        s.parts.platform.cursor = c.cursor;
        EXPECT_TRUE(s.app.TrackCursor());
        EXPECT_EQ(c.position.x, s.app.gameCursor.x);
        EXPECT_EQ(c.position.y, s.app.gameCursor.y);
        EXPECT_EQ(c.zone, s.app.edgeZone);
    }
}

TEST(FrameworkAppCursor, MenuRevealWithoutDelayOpensOnTheFirstFrame) {
    StartedApp s;
    // Other programs on the test display may take the activation; losing it in full screen
    // leaves the display mode and closes the menu on its own. This test is about the cursor.
    s.app.MainWindow().SetMessageHandler(WM_ACTIVATEAPP, nullptr);
    // The menu id and bar height are set by hand after start-up, which ran without a menu. The bar
    // then covers display rows 0 to 39, and touching row 0 opens it.
    s.app.Description().menuId = 100;
    s.app.menuBarHeight = 40;
    s.parts.screen.fullScreen = true;
    s.parts.screen.modeHeld = true;
    s.parts.platform.cursor = {100, 0};
    // While the menu is open the game gets no cursor, hence the false result here and for the
    // point on the bar below.
    EXPECT_FALSE(s.app.TrackCursor());
    EXPECT_EQ(1, s.app.menuShown);
    EXPECT_TRUE(s.parts.screen.Called("BeginGdiOverlay"));
    EXPECT_TRUE(s.app.MenuWindow().Exists());
    // On the bar: kept open, no position.
    s.parts.platform.cursor = {100, 39};
    EXPECT_FALSE(s.app.TrackCursor());
    EXPECT_EQ(1, s.app.menuShown);
    EXPECT_EQ(-1, s.app.gameCursor.y);
    // At the bar's height it closes.
    s.parts.platform.cursor = {100, 40};
    EXPECT_FALSE(s.app.TrackCursor());
    EXPECT_EQ(0, s.app.menuShown);
    EXPECT_TRUE(s.parts.screen.Called("EndGdiOverlay"));
    EXPECT_FALSE(IsWindowVisible(s.app.MenuWindow().Handle()));
}

// Time is driven by the values handed to RunDue, so positions can be checked exactly without
// waiting. A glide counts its duration from its first run and not from the call to Start, which is
// why each part begins with a run at its own base time.
TEST(FrameworkAppCursor, GlideTask) {
    StartedApp s;
    TaskScheduler scheduler(s.parts.clock);
    s.app.active = 1;
    const POINT origin = s.ClientOrigin();
    // The exponent bends the path. Halfway through, 0.0 is linear and gives 50 of 100 pixels, 2.0
    // starts slowly with 0.5 * 0.5 * 100 = 25, and -2.0 mirrors that with 100 - 25 = 75.
    struct GlideCase {
        double exponent;
        POINT half;
    };
    // From the client origin to game point (100, 0) in 100 ms: at 50 ms.
    for (const GlideCase& c : {GlideCase{0.0, {50, 0}}, GlideCase{2.0, {25, 0}}, GlideCase{-2.0, {75, 0}}}) {
        SCOPED_TRACE(c.exponent);
        s.parts.platform.cursor = origin;
        ASSERT_EQ(0, CursorGlideTask::Start(&scheduler, &s.app, 100, 0, TimeSpan::Of<100>(), c.exponent, 0));
        scheduler.RunDue(1000);
        scheduler.RunDue(1050);
        EXPECT_EQ(origin.x + c.half.x, s.parts.platform.cursor.x);
        scheduler.RunDue(1100);
        EXPECT_EQ(origin.x + 100, s.parts.platform.cursor.x);
        // Landed and gone: later runs move nothing.
        s.parts.platform.cursor = {1, 1};
        scheduler.RunDue(1200);
        EXPECT_EQ(1, s.parts.platform.cursor.x);
    }

    // No duration lands at the first step; a long distance does not overflow.
    s.parts.platform.cursor = origin;
    ASSERT_EQ(0, CursorGlideTask::Start(&scheduler, &s.app, 300, 200, TimeSpan::Of<0>(), 0.0, 0));
    scheduler.RunDue(5000);
    EXPECT_EQ(origin.x + 300, s.parts.platform.cursor.x);
    EXPECT_EQ(origin.y + 200, s.parts.platform.cursor.y);
    // Multiplying 2000000 pixels by 3000000 elapsed milliseconds gives 6 * 10^12, far beyond 32
    // bits, so the interpolation has to use a wider type. Three quarters of the time must give
    // three quarters of the way.
    s.parts.platform.cursor = {-2000000, 0};
    ASSERT_EQ(0, CursorGlideTask::Start(&scheduler, &s.app, 0, 0, TimeSpan::Of<4000000>(), 0.0, 0));
    scheduler.RunDue(6000);
    scheduler.RunDue(6000 + 3000000);
    EXPECT_EQ(-2000000 + (origin.x + 2000000) * 3 / 4, s.parts.platform.cursor.x);
    // The long glide is still a quarter short of its end and is dropped here, so that it takes no
    // part in the next steps.
    scheduler.Clear();

    // A new glide cancels the running one; a cancelled mode-1 glide lands while active.
    s.parts.platform.cursor = origin;
    ASSERT_EQ(0, CursorGlideTask::Start(&scheduler, &s.app, 100, 0, TimeSpan::Of<1000>(), 0.0, 1));
    scheduler.RunDue(7000);
    s.parts.platform.cursor = {5, 5};
    ASSERT_EQ(0, CursorGlideTask::Start(&scheduler, &s.app, 0, 0, TimeSpan::Of<1000>(), 0.0, 0));
    // Nothing ran between the second Start and this check, so the jump from (5, 5) to the first
    // glide's target was made by the cancellation itself.
    EXPECT_EQ(origin.x + 100, s.parts.platform.cursor.x);
    scheduler.Clear();

    // Inactive: modes 0 and 1 do nothing, mode 2 jumps.
    s.app.active = 0;
    s.parts.platform.cursor = {5, 5};
    // A result of -1 means that no task was started. Mode 2 returns it as well although it moves
    // the cursor, while a null scheduler gives 1.
    EXPECT_EQ(-1, CursorGlideTask::Start(&scheduler, &s.app, 10, 10, TimeSpan::Of<100>(), 0.0, 1));
    EXPECT_EQ(5, s.parts.platform.cursor.x);
    EXPECT_EQ(-1, CursorGlideTask::Start(&scheduler, &s.app, 10, 10, TimeSpan::Of<100>(), 0.0, 2));
    EXPECT_EQ(origin.x + 10, s.parts.platform.cursor.x);
    EXPECT_EQ(1, CursorGlideTask::Start(nullptr, &s.app, 10, 10, TimeSpan::Of<100>(), 0.0, 2));

    // The running task is handed out; none when nothing runs.
    CursorGlideTask* started = reinterpret_cast<CursorGlideTask*>(1);
    // The pointer starts out non-null, so reading null back shows that Start writes it even when
    // it starts no task.
    EXPECT_EQ(-1, CursorGlideTask::Start(&scheduler, &s.app, 10, 10, TimeSpan::Of<100>(), 0.0, 2, &started));
    EXPECT_EQ(nullptr, started);
    s.app.active = 1;
    ASSERT_EQ(0, CursorGlideTask::Start(&scheduler, &s.app, 10, 10, TimeSpan::Of<100>(), 0.0, 0, &started));
    ASSERT_NE(nullptr, started);
    EXPECT_EQ(CursorGlideTask::kKind, started->Kind());
    scheduler.Clear();
}

// The decision is a plain function of its arguments, so it is checked by table without a hook. The
// second half then installs and removes a real one.
TEST(FrameworkAppCursor, KeyboardHookDecision) {
    struct HookCase {
        std::uint8_t playerMode;
        std::uint8_t keyMode;
        bool menu;
        bool modal;
        DWORD key;
        DWORD flags;
        bool ctrl;
        bool swallowed;
    };
    // Key mode 1 lets the task-switching keys through until a menu or a modal box is open: the
    // same Alt+Tab row passes without the box and is swallowed with it. Key modes 0 and 2 need no
    // such condition. Player mode 2 lets Alt+Tab pass where player mode 1 stops it, and an
    // ordinary letter passes even with Alt and Ctrl held.
    const HookCase cases[] = {
        {1, 0, false, false, VK_TAB, LLKHF_ALTDOWN, false, true},
        {1, 0, false, false, VK_TAB, 0, false, false},
        {1, 0, false, false, VK_ESCAPE, 0, true, true},
        {1, 0, false, false, VK_ESCAPE, LLKHF_ALTDOWN, false, true},
        {1, 0, false, false, VK_ESCAPE, 0, false, false},
        {1, 2, false, false, VK_LWIN, 0, false, true},
        {1, 2, false, false, VK_RWIN, 0, false, true},
        {1, 1, false, false, VK_TAB, LLKHF_ALTDOWN, false, false},
        {1, 1, false, true, VK_TAB, LLKHF_ALTDOWN, false, true},
        {1, 1, true, false, VK_LWIN, 0, false, true},
        {2, 0, false, false, VK_TAB, LLKHF_ALTDOWN, false, false},
        {1, 0, false, false, 'A', LLKHF_ALTDOWN, true, false},
    };
    for (const HookCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " mode " << int(c.keyMode));
        EXPECT_EQ(c.swallowed, KeyboardHookSwallows(c.playerMode, HC_ACTION, c.keyMode, c.menu, c.modal,
                                                    c.key, c.flags, c.ctrl));
    }
    // HC_ACTION is 0. With another hook code the key is passed on without being judged.
    EXPECT_FALSE(KeyboardHookSwallows(1, 1, 0, false, false, VK_LWIN, 0, false));

    StartedApp s;
    // The low two bits of windowFlags hold the key mode, so this selects key mode 0 and leaves the
    // other flags alone.
    s.app.windowFlags &= ~3;
    s.app.Settings().screenMode = 1;
    EXPECT_EQ(0, s.app.InstallKeyboardHook());
    s.app.RemoveKeyboardHook();
}

TEST(FrameworkAppCursor, ScreenModeSwitches) {
    StartedApp s;
    HWND window = s.Window();
    const LONG windowStyle = GetWindowLongA(window, GWL_STYLE);
    s.parts.screen.calls.clear();
    // The application already runs in mode 2, so a switch that is wanted only on a change reports
    // success without touching the device.
    EXPECT_EQ(0, s.app.SwitchScreenMode(2, 32, kSwitchIfChanged));
    EXPECT_TRUE(s.parts.screen.calls.empty());

    // Refused with 1: 2 comes back, the player's mode and the window's frame stay.
    s.parts.screen.changeResults = {1};
    s.app.Settings().screenMode = 2;
    EXPECT_EQ(2, s.app.SwitchScreenMode(1, 32, kSwitchAlways));
    EXPECT_EQ(2, s.app.Settings().screenMode);
    EXPECT_EQ(windowStyle, GetWindowLongA(window, GWL_STYLE));
    EXPECT_EQ(0, s.app.switchingMode);
    HMENU system = GetSystemMenu(window, FALSE);
    // GetMenuState returns -1 for an item that is absent, so this shows that the window's Move
    // command survived the refused switch.
    EXPECT_NE(static_cast<UINT>(-1), GetMenuState(system, SC_MOVE, MF_BYCOMMAND));

    // With a menu bar the refusal puts it back too.
    HMENU menu = CreateMenu();
    AppendMenuA(menu, MF_STRING, 40001, "File");
    ASSERT_TRUE(SetMenu(window, menu));
    s.app.mainMenu = menu;
    s.app.Description().menuId = 100;
    s.parts.screen.changeResults = {1};
    EXPECT_EQ(2, s.app.SwitchScreenMode(1, 32, kSwitchAlways));
    EXPECT_EQ(menu, GetMenu(window));
    EXPECT_EQ(windowStyle, GetWindowLongA(window, GWL_STYLE));
    // SetMenu with null detaches the menu without destroying it. The application's own reference
    // is cleared too before the handle is destroyed, so the later switches cannot put a dead menu
    // back.
    SetMenu(window, nullptr);
    s.app.mainMenu = nullptr;
    s.app.Description().menuId = 0;
    DestroyMenu(menu);

    // A switch puts the cursor back on the remembered game point.
    s.app.gameCursor = {10, 20};
    s.parts.platform.moves.clear();
    EXPECT_EQ(0, s.app.SwitchScreenMode(1, 32, kSwitchAlways));
    EXPECT_EQ(1, s.app.Settings().screenMode);
    EXPECT_EQ(32, s.app.Settings().colourDepth);
    // The mask leaves out bits such as WS_VISIBLE that are not part of the frame. Of the masked
    // ones, full screen keeps the popup style, the system menu and the minimise box, and drops the
    // caption, maximise box and sizing border.
    const LONG frame = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME;
    EXPECT_EQ(static_cast<LONG>(WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX), GetWindowLongA(window, GWL_STYLE) & frame);
    ASSERT_EQ(1u, s.parts.platform.moves.size());
    // In this full screen mode game and display points coincide, so (10, 20) is used without a
    // client offset or scale.
    EXPECT_EQ(10, s.parts.platform.moves[0].x);
    EXPECT_EQ(20, s.parts.platform.moves[0].y);
    EXPECT_NE(0, s.app.windowFlags & 8);

    EXPECT_EQ(0, s.app.SwitchScreenMode(2, 32, kSwitchAlways));
    EXPECT_EQ(2, s.app.Settings().screenMode);
    // The depth argument is not stored as given when going back to the window: 32 is passed and 3
    // is kept.
    EXPECT_EQ(3, s.app.Settings().colourDepth);
    RECT client;
    GetClientRect(window, &client);
    // A client rectangle starts at (0, 0), so right and bottom are its size, which must again be
    // that of the game.
    EXPECT_EQ(320, client.right);
    EXPECT_EQ(240, client.bottom);
}

}  // namespace
