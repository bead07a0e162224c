// Cursor mapping and tracking, the keyboard hook, the screen-mode switch and the steps around
// modal boxes.
#include "framework/app/framework_app.h"

#include <cstdint>

#include "framework/input/message_mouse.h"
#include "framework/runtime/time_point.h"
#include "framework/runtime/time_span.h"

namespace {

// Game points come from scripts: any 32-bit value is mapped without overflow, the results
// clamped to the 32-bit range.
std::int32_t Clamp32(std::int64_t value) {
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

// The product is formed in 64 bits, where two 32-bit factors cannot overflow, and is divided last,
// so precision is lost only once. The quotient is cut toward zero: Scale(101, 480, 640) gives 75,
// not 75.75. A zero denominator, such as a size not yet set, gives 0 instead of a division fault.
std::int32_t Scale(std::int32_t value, std::int32_t numerator, std::int32_t denominator) {
    if (denominator == 0) return 0;
    return Clamp32(static_cast<std::int64_t>(numerator) * value / denominator);
}

std::int32_t Offset(std::int32_t value, std::int32_t origin) {
    return Clamp32(static_cast<std::int64_t>(value) + origin);
}

}  // namespace

// Converts in place from game coordinates to desktop coordinates. In a window the point is
// stretched to the scaled client size, if the screen scales, and moved by the client origin. In
// full screen it is fitted into the letterbox area, if there is one, and moved by the display
// origin. A point outside the game is mapped the same way and not rejected.
void FrameworkApp::MapGamePointToScreen(POINT& point) {
    if (!FullScreenNow()) {
        if (m_screen != nullptr && m_screen->ScalesWindow()) {
            SIZE client = m_screen->ScaledClientSize();
            point.x = Scale(point.x, client.cx, gameWidth);
            point.y = Scale(point.y, client.cy, gameHeight);
        }
        POINT client = {0, 0};
        ClientToScreen(m_mainWindow.Handle(), &client);
        point.x = Offset(point.x, client.x);
        point.y = Offset(point.y, client.y);
        return;
    }
    // The game area is relative to the display, so the display origin is still added afterwards.
    // With a 640x480 game, an area from 240 to 1680 by 0 to 1080 and a display at 1920,0, point
    // 320,240 becomes 720+240=960,540 and then 2880,540.
    if (m_screen->IsLetterbox()) {
        RECT area = m_screen->GameArea();
        point.x = Offset(Scale(point.x, area.right - area.left, gameWidth), area.left);
        point.y = Offset(Scale(point.y, area.bottom - area.top, gameHeight), area.top);
    }
    POINT origin = m_screen->DisplayOrigin();
    point.x = Offset(point.x, origin.x);
    point.y = Offset(point.y, origin.y);
}

// The system cursor is moved even for a point outside the game, but gameCursor takes the point
// only when it lies in 0..gameWidth-1 and 0..gameHeight-1; otherwise it holds -1,-1.
void FrameworkApp::SetGameCursorPos(std::int32_t x, std::int32_t y) {
    POINT point = {x, y};
    MapGamePointToScreen(point);
    m_platform->SetCursor(point.x, point.y);
    if (x >= 0 && x < gameWidth && y >= 0 && y < gameHeight) gameCursor = {x, y};
    else gameCursor = {-1, -1};
}

// Under scaling, several game points can share one screen pixel or be skipped by it, so the wanted
// point is sent through the same rounding that tracking applies. With width 640 shown on 480, x
// 101 lands on pixel 75, which tracks back as 100; a plain comparison with 101 would never match.
bool FrameworkApp::IsCursorAtGamePoint(std::int32_t x, std::int32_t y) {
    SIZE scaled = {0, 0};
    if (FullScreenNow() && m_screen->IsLetterbox()) {
        RECT area = m_screen->GameArea();
        scaled = {area.right - area.left, area.bottom - area.top};
    } else if (!FullScreenNow() && m_screen != nullptr && m_screen->ScalesWindow()) {
        scaled = m_screen->ScaledClientSize();
    }
    // The size stays zero when nothing is scaled, and the point is then compared as given. Without
    // this test Scale would turn each coordinate into 0.
    if (scaled.cx != 0 && scaled.cy != 0) {
        x = Scale(Scale(x, scaled.cx, gameWidth), gameWidth, scaled.cx);
        y = Scale(Scale(y, scaled.cy, gameHeight), gameHeight, scaled.cy);
    }
    return x == gameCursor.x && y == gameCursor.y;
}

// Top and bottom are tested before the sides, so a corner counts as 8 or 2. Away from the edges
// edgeZone is left as it was, which is why the caller has to clear it first. For 640x480, y 479
// gives 2 and x 639 gives 6.
void FrameworkApp::ZoneTests(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    if (y < 1) edgeZone = 8;
    else if (y >= height - 1) edgeZone = 2;
    else if (x < 1) edgeZone = 4;
    else if (x >= width - 1) edgeZone = 6;
}

// Undoes the opening steps of TrackFullScreen. The overlay ends last, after the window has been
// told to hide the menu, so it spans the whole time the menu is up.
void FrameworkApp::EndMenuFromTracking() {
    menuShown = 0;
    if (!MouseKeepsCursor()) m_mainWindow.Send(kMsgShowCursor, 0, 0);
    m_mainWindow.Send(kMsgHideMenu, 0, 0);
    if (ModeHeld()) m_screen->EndGdiOverlay();
}

// True means that the game has the pointer and gameCursor and edgeZone are fresh; false means that
// the menu bar has it or has just changed state. Needs a screen device in full screen, which
// TrackCursor has checked.
bool FrameworkApp::TrackFullScreen() {
    POINT cursor = {};
    m_platform->GetCursor(cursor);
    POINT origin = m_screen->DisplayOrigin();
    SIZE display = m_screen->DisplaySize();
    const std::int32_t x = cursor.x - origin.x;
    const std::int32_t y = cursor.y - origin.y;
    // Cleared on every pass because ZoneTests writes only at an edge. The early returns for the
    // menu therefore also leave no zone behind.
    edgeZone = 0;
    if (m_description.menuId != 0 && SystemKeyMode() != 0 && m_description.menuBarMode != 0) {
        const bool inside = x >= 0 && x < display.cx;
        if (menuShown) {
            // "Below the bar" on the screen: the menu closes once the pointer has left the bar
            // downwards, i.e. at y >= the bar's height.
            if (inside && y >= menuBarHeight) {
                EndMenuFromTracking();
                gameCursor = {x, y};
                return false;
            }
            gameCursor = {-1, -1};
            return false;
        }
        // The delay counts unbroken rest on the top row: the first pass there stores the start,
        // later passes measure from it, and a pass that finds the pointer elsewhere while the menu
        // is closed drops it.
        if (inside && y <= 0) {
            const TimePoint now = m_clock->Now();
            if (!menuRevealStart) menuRevealStart = now;
            // A word of 16 bits: always a span.
            if (now.Since(*menuRevealStart).Reached(*TimeSpan::FromWord(m_settings.menuRevealDelay))) {
                menuShown = 1;
                // The overlay has to begin before the menu is opened, because the menu is drawn
                // over a display mode that the device holds.
                if (ModeHeld()) m_screen->BeginGdiOverlay();
                m_mainWindow.Send(kMsgOpenMenu, 0, 0);
                m_mainWindow.Send(kMsgShowCursor, 1, 0);
                return false;
            }
        } else {
            menuRevealStart.reset();
        }
    }
    if (m_screen->IsLetterbox()) {
        // In letterbox the zones are judged on the game area, so every edge of it is reachable.
        RECT area = m_screen->GameArea();
        const std::int32_t areaW = area.right - area.left;
        const std::int32_t areaH = area.bottom - area.top;
        // The game point is computed for pointers in the bars too and then falls outside the
        // game's range, which is what picks the side zone. With width 640 on an area from 240 to
        // 1680, x 100 gives -62 and so zone 4, and x 1700 gives 648 and so zone 6, unless the top
        // or bottom test matches first.
        const std::int32_t gx = Scale(x - area.left, gameWidth, areaW);
        const std::int32_t gy = Scale(y - area.top, gameHeight, areaH);
        const bool inX = x - area.left >= 0 && x - area.left < areaW;
        const bool inY = y - area.top >= 0 && y - area.top < areaH;
        const bool inDisplay = x >= 0 && x < display.cx && y >= 0 && y < display.cy;
        // The position keeps its codes (-2 for an axis in a bar, -1 off the display), but the
        // zone always comes from the game point: a pointer in a side bar is at the left or right
        // edge of the game, not at its top.
        if (inX && inY) gameCursor = {gx, gy};
        else if (inDisplay) gameCursor = inX ? POINT{gx, -2} : POINT{-2, gy};
        else gameCursor = {-1, -1};
        ZoneTests(gx, gy, gameWidth, gameHeight);
        return true;
    }
    // Without a letterbox one display pixel counts as one game pixel, so the position is stored
    // unscaled and the edges come from the display mode's size, not from the game's.
    gameCursor = {x, y};
    SIZE mode = m_screen->DisplayModeSize();
    ZoneTests(x, y, mode.cx, mode.cy);
    return true;
}

// True only while the pointer is over the client area. Inside, the position is scaled back to game
// points and the zone is cleared; outside, the system cursor is shown and the side by which the
// pointer left is kept in edgeZone.
bool FrameworkApp::TrackWindow() {
    POINT cursor = {};
    m_platform->GetCursor(cursor);
    RECT client = {};
    GetClientRectOnScreen(client);
    const bool inX = cursor.x >= client.left && cursor.x < client.right;
    const bool inY = cursor.y >= client.top && cursor.y < client.bottom;
    const std::int32_t x = cursor.x - client.left;
    const std::int32_t y = cursor.y - client.top;
    MouseDevice* mouse = m_input.Mouse();
    if (inX && inY) {
        std::int32_t gx = x;
        std::int32_t gy = y;
        if (m_screen != nullptr && m_screen->ScalesWindow()) {
            SIZE scaled = m_screen->ScaledClientSize();
            gx = Scale(x, gameWidth, scaled.cx);
            gy = Scale(y, gameHeight, scaled.cy);
        }
        gameCursor = {gx, gy};
        // Asking the mouse whether the system cursor is shown keeps this from sending a message on
        // every pass. An open modal box keeps its cursor even over the client area.
        if (!modalOpen && !MouseKeepsCursor() && mouse != nullptr && mouse->SystemCursorShown())
            m_mainWindow.Send(kMsgShowCursor, 0, 0);
        edgeZone = 0;
        return true;
    }
    if (mouse != nullptr && !mouse->SystemCursorShown()) m_mainWindow.Send(kMsgShowCursor, 1, 0);
    // The zone is judged only on the first pass outside and then held until the pointer returns,
    // since only the inside branch sets it back to 0. A pointer that leaves on the right and
    // wanders above the window stays at 6. The message mouse is cleared at the same moment, once
    // per exit.
    if (edgeZone == 0) {
        if (inX) edgeZone = y <= 0 ? 8 : 2;
        else if (inY) edgeZone = x <= 0 ? 4 : 6;
        else if (x <= 0) edgeZone = y <= 0 ? 7 : 1;
        else edgeZone = y <= 0 ? 9 : 3;
        if (auto* messageMouse = dynamic_cast<MessageMouse*>(mouse)) messageMouse->ClearState();
    }
    gameCursor = {-1, -1};
    return false;
}

// Picks the tracking for the current mode; false means that the game has no pointer now.
// PauseForModal sets cursorShownForMenu, so tracking stands still while a box is open, and a
// minimised window is treated alike.
bool FrameworkApp::TrackCursor() {
    if (cursorShownForMenu || IsIconic(m_mainWindow.Handle())) {
        gameCursor = {-1, -1};
        edgeZone = 0;
        return false;
    }
    if (m_screen == nullptr) return false;
    if (m_screen->IsFullScreen()) return TrackFullScreen();
    if (m_screen->ScreenMode() == 2) return TrackWindow();
    return false;
}

bool KeyboardHookSwallows(std::uint8_t playerMode, int code, std::uint8_t systemKeyMode,
                          bool menuShown, bool modalOpen, DWORD key, DWORD flags, bool ctrlDown) {
    if (playerMode != 1 || code != HC_ACTION) return false;
    // System-key mode 1 lets the keys through during play, but not while the menu or a modal box
    // is open. The other modes go on to the key tests in either case.
    if (systemKeyMode == 1 && !menuShown && !modalOpen) return false;
    const bool alt = (flags & LLKHF_ALTDOWN) != 0;
    // Tab and Escape count only together with their modifier, while the Windows keys are swallowed
    // alone. Tab with the Alt flag gives true, Tab without it false.
    return (key == VK_ESCAPE && ctrlDown) || (key == VK_TAB && alt) || (key == VK_ESCAPE && alt) ||
           key == VK_LWIN || key == VK_RWIN;
}

LRESULT CALLBACK FrameworkApp::KeyboardHookProc(int code, WPARAM wParam, LPARAM lParam) {
    // The hook callback has no user parameter, so the application is reached through the static
    // instance, which may be null.
    FrameworkApp* app = s_instance;
    if (app != nullptr && lParam != 0) {
        const auto* event = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
        // The hook record's flags tell of Alt but not of Ctrl, so Ctrl is read from the keyboard
        // state.
        const bool ctrl = (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0;
        if (KeyboardHookSwallows(app->m_settings.screenMode, code, app->SystemKeyMode(),
                                 app->menuShown, app->modalOpen, event->vkCode, event->flags, ctrl))
            return 1;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Gives -1 on systems outside the NT family, 0 when the hook is in place or not wanted, and 1 when
// Windows refuses it. The screen mode is read from the settings, so SwitchScreenMode has to store
// mode 1 there before EnterFullScreen gets here.
std::int32_t FrameworkApp::InstallKeyboardHook() {
    if (!m_systemInfo.IsNtFamily()) return -1;
    if (m_keyboardHook != nullptr || m_settings.screenMode != 1) return 0;
    const std::uint8_t keys = SystemKeyMode();
    if (keys == 1) return 0;
    if ((keys == 2 || keys == 3) && m_description.menuBarMode == 1 && m_systemInfo.IsXpOrLater())
        return 0;
    // Thread id 0 hooks the keyboard for the whole desktop. Windows calls a low-level hook on the
    // thread that installed it, so that thread has to keep pumping messages.
    m_keyboardHook = SetWindowsHookExA(WH_KEYBOARD_LL, &KeyboardHookProc,
                                       ModuleInstance(), 0);
    return m_keyboardHook != nullptr ? 0 : 1;
}

void FrameworkApp::RemoveKeyboardHook() {
    if (m_keyboardHook != nullptr) {
        UnhookWindowsHookEx(m_keyboardHook);
        m_keyboardHook = nullptr;
    }
}

// Both corners are converted from client to screen coordinates; right and bottom stay exclusive. A
// 640x480 client area at 100,130 gives 100,130,740,610.
void FrameworkApp::GetClientRectOnScreen(RECT& out) {
    HWND window = m_mainWindow.Handle();
    GetClientRect(window, &out);
    POINT topLeft = {out.left, out.top};
    POINT bottomRight = {out.right, out.bottom};
    ClientToScreen(window, &topLeft);
    ClientToScreen(window, &bottomRight);
    out = {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

// The window loses its frame before the device changes mode, so the old styles are kept for the
// way back. A refusal returns the device's own code, which SwitchScreenMode then shifts.
std::int32_t FrameworkApp::EnterFullScreen(HWND window) {
    const LONG oldStyle = GetWindowLongA(window, GWL_STYLE);
    const LONG oldExStyle = GetWindowLongA(window, GWL_EXSTYLE);
    // SetMenu only detaches the menu and does not destroy it, so mainMenu can be attached again
    // later.
    if (m_description.menuId != 0) SetMenu(window, nullptr);
    SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(0x900A0000u));
    // With FALSE, GetSystemMenu hands out the window's own copy, which may be edited. The calls
    // with TRUE elsewhere discard that copy and so bring the deleted entries back.
    HMENU system = GetSystemMenu(window, FALSE);
    DeleteMenu(system, SC_MOVE, MF_BYCOMMAND);
    DeleteMenu(system, SC_SIZE, MF_BYCOMMAND);
    DeleteMenu(system, SC_MAXIMIZE, MF_BYCOMMAND);
    SetWindowLongA(window, GWL_EXSTYLE, 0);
    // Windows keeps cached frame data after a style change; SWP_FRAMECHANGED makes it apply the
    // new styles.
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    const std::int32_t code = m_screen->ChangeMode(window, true, m_settings.block1[kDisplayChoice],
                                                   m_settings.block1[kDepthBuffer]);
    if (code != 0) {
        // A refused switch leaves the window as the player had it: caption, menu bar and
        // the whole system menu come back with the styles.
        SetWindowLongA(window, GWL_STYLE, oldStyle);
        SetWindowLongA(window, GWL_EXSTYLE, oldExStyle);
        GetSystemMenu(window, TRUE);
        if (m_description.menuId != 0 && mainMenu != nullptr) SetMenu(window, mainMenu);
        SetWindowPos(window, nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
        return code;
    }
    POINT origin = m_screen->DisplayOrigin();
    SIZE size = m_screen->DisplaySize();
    ShowWindow(window, SW_SHOW);
    MoveWindow(window, origin.x, origin.y, size.cx, size.cy, TRUE);
    SetWindowPos(window, keepTopmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE);
    if (moviePlaying && !m_screen->IsEmulated()) {
        HWND movie = GetTopWindow(window);
        if (movie != nullptr) InvalidateRect(movie, nullptr, FALSE);
    }
    OnFullScreenEntered();
    m_systemInfo.ReadRefreshRate();
    InstallKeyboardHook();
    // The flag records that the status window was hidden, so that RestoreWindowFrame shows it
    // again exactly when it is hidden.
    if (imeStatusShown) {
        m_imm->ControlStatusWindow(window, false);
        imeStatusShown = 0;
    }
    return 0;
}

// The device changes first, so a refusal returns before the window's frame is touched. The initial
// form only shows the window and therefore does not reach OnWindowModeEntered, which
// RestoreWindowFrame calls.
std::int32_t FrameworkApp::EnterWindowMode(HWND window, std::uint8_t form) {
    const std::int32_t code = m_screen->ChangeMode(window, false, m_settings.block1[kDisplayChoice],
                                                   m_settings.block1[kDepthBuffer]);
    if (code != 0) return code;
    if (form == kSwitchInitial) {
        ShowWindow(window, SW_SHOW);
    } else {
        RestoreWindowFrame(window);
    }
    RemoveKeyboardHook();
    return 0;
}

void FrameworkApp::RestoreWindowFrame(HWND window) {
    if (m_description.menuId != 0) {
        if (m_menuWindow.Exists()) {
            // Destroying a window also destroys the menu attached to it. Detaching first keeps a
            // menu shared with the main window alive for the SetMenu below.
            SetMenu(m_menuWindow.Handle(), nullptr);
            m_menuWindow.Destroy();
        }
        SetMenu(window, mainMenu);
    }
    GetSystemMenu(window, TRUE);
    SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(m_description.style));
    SetWindowLongA(window, GWL_EXSTYLE, static_cast<LONG>(m_description.exStyle));
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    SIZE client = {gameWidth, gameHeight};
    if (m_screen->ScalesWindow()) client = m_screen->ScaledClientSize();
    RECT outer;
    m_mainWindow.ComputeWindowRect(outer, client.cx, client.cy, m_description.style,
                                   m_description.exStyle, m_description.menuId != 0, true,
                                   m_settings.windowX, m_settings.windowY);
    ShowWindow(window, SW_SHOW);
    // MoveWindow takes a width and a height, so the right and bottom fields of this rectangle are
    // used as sizes, not as the far corner.
    MoveWindow(window, outer.left, outer.top, outer.right, outer.bottom, TRUE);
    // Takes back the topmost place that EnterFullScreen may have given the window.
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    InvalidateRect(nullptr, nullptr, TRUE);
    OnWindowModeEntered();
    m_systemInfo.ReadRefreshRate();
    if (!imeStatusShown) {
        m_imm->ControlStatusWindow(window, true);
        imeStatusShown = 1;
    }
}

// Has to run after the switch, because the remembered game point is mapped with the new mode's
// geometry. Negative coordinates are tracking's codes for no game point, and the pointer's present
// place is used instead.
void FrameworkApp::PlaceCursorAfterSwitch(HWND window, POINT remembered) {
    RECT rect;
    GetWindowRect(window, &rect);
    POINT target;
    if (remembered.x < 0 || remembered.y < 0) {
        m_platform->GetCursor(target);
    } else {
        target = remembered;
        MapGamePointToScreen(target);
    }
    if (!PtInRect(&rect, target))
        target = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    m_platform->SetCursor(target.x, target.y);
}

// Runs the whole switch: it notes the window's place and the game point, lets EnterFullScreen or
// EnterWindowMode do the work, and then commits the settings or puts the old mode back.
// switchingMode is set for the duration and cleared on both ways out.
std::int32_t FrameworkApp::SwitchScreenMode(std::uint8_t mode, std::uint8_t depth, std::uint8_t form) {
    if (form == kSwitchIfChanged && m_screen != nullptr && m_screen->ScreenMode() == mode) return 0;
    if (!m_mainWindow.Exists() || m_screen == nullptr) return 1;
    HWND window = m_mainWindow.Handle();
    const POINT remembered = gameCursor;
    OnScreenModeSwitching();
    switchingMode = 1;
    // Only a windowed place is saved. In full screen the window sits at the display origin, and
    // saving that would lose the position that RestoreWindowFrame reads.
    if (!m_screen->IsFullScreen()) {
        RECT rect;
        GetWindowRect(window, &rect);
        m_settings.windowX = rect.left;
        m_settings.windowY = rect.top;
    }
    const std::uint8_t previousMode = m_settings.screenMode;
    // Stored ahead of the change because InstallKeyboardHook and the hook itself read it; a
    // failure restores the previous value.
    m_settings.screenMode = mode;
    const std::int32_t code = mode == 1 ? EnterFullScreen(window) : EnterWindowMode(window, form);
    if (code != 0) {
        m_settings.screenMode = previousMode;
        // The device gave up the window's surfaces for the full screen it then refused (the
        // window's frame is already back as it was): they are made again, so that the game goes
        // on in its window, and only a window that cannot be had either ends the run. Start-up
        // sets its own window mode after a refusal.
        if (mode == 1 && form != kSwitchInitial &&
            m_screen->ChangeMode(window, false, m_settings.block1[kDisplayChoice],
                                 m_settings.block1[kDepthBuffer]) != 0)
            fatalError = 2;
        switchingMode = 0;
        edgeZone = 0;
        // 1 already means that there is no window or device, so positive device codes move up by
        // one: 1 becomes 2, while -1 stays -1.
        return code > 0 ? code + 1 : code;
    }
    SetForegroundWindow(window);
    windowFlags |= 8;
    // The mode is taken from the device, not from the request. The depth argument counts only in
    // full screen; window mode stores 3.
    m_settings.screenMode = m_screen->ScreenMode();
    m_settings.colourDepth = m_settings.screenMode == 1 ? depth : 3;
    if (m_settings.placeCursorAfterSwitch) PlaceCursorAfterSwitch(window, remembered);
    switchingMode = 0;
    edgeZone = 0;
    return 0;
}

// Packs the three bytes into one message parameter: mode 1, depth 2, form 1 become 0x010201. The
// handler answers through the address of a local variable, so the send must not return before the
// request is handled. The result starts at 1, the code for no main window.
std::int32_t FrameworkApp::RequestScreenModeSwitch(std::uint8_t mode, std::uint8_t depth,
                                                   std::uint8_t form) {
    std::int32_t result = 1;
    const WPARAM packed = (static_cast<WPARAM>(mode) << 16) | (static_cast<WPARAM>(depth) << 8) | form;
    if (!m_mainWindow.Exists()) return 1;
    m_mainWindow.Send(kMsgScreenMode, packed, reinterpret_cast<LPARAM>(&result));
    return result;
}

// Acts only when the screen saver is on and remembers that, so the restore never turns on one that
// the player had off.
void FrameworkApp::SuspendScreenSaver() {
    if (!FullScreenNow()) return;
    BOOL on = FALSE;
    m_platform->SystemParameters(SPI_GETSCREENSAVEACTIVE, 0, &on, 0);
    if (on) {
        screenSaverSuspendedByModal = 1;
        m_platform->SystemParameters(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, 0);
    }
}

void FrameworkApp::RestoreScreenSaver() {
    if (screenSaverSuspendedByModal) {
        m_platform->SystemParameters(SPI_SETSCREENSAVEACTIVE, TRUE, nullptr, 0);
        screenSaverSuspendedByModal = 0;
    }
}

// The flags come first, so TrackCursor already leaves the pointer alone while the rest runs.
// Frames are stopped only in the single-threaded mode. The flags do not count, so each call needs
// its own ResumeAfterModal before the next pause.
void FrameworkApp::PauseForModal() {
    modalOpen = 1;
    cursorShownForMenu = 1;
    if (!ThreadedMode()) {
        framesEnabled = 0;
        OnFramesSuspended();
    }
    if (m_mainWindow.Exists()) m_mainWindow.Send(kMsgShowCursor, 1, 0);
    if (ModeHeld()) {
        SuspendScreenSaver();
        m_screen->BeginGdiOverlay();
    }
}

// The overlay ends before frames resume, and the two flags fall last, so tracking stays out until
// the cursor and the frames are back.
void FrameworkApp::ResumeAfterModal() {
    if (ModeHeld()) {
        m_screen->EndGdiOverlay();
        RestoreScreenSaver();
    }
    if (m_input.Mouse() != nullptr && !MouseKeepsCursor() && m_mainWindow.Exists())
        m_mainWindow.Send(kMsgShowCursor, 0, 0);
    if (!ThreadedMode()) {
        framesEnabled = 1;
        OnFramesResumed();
    }
    cursorShownForMenu = 0;
    modalOpen = 0;
}

void FrameworkApp::CenterWindow(HWND window) {
    RECT rect;
    GetWindowRect(window, &rect);
    const std::int32_t width = rect.right - rect.left;
    const std::int32_t height = rect.bottom - rect.top;
    // For a popup GetParent returns the owner. A visible one only selects this branch; the
    // centring itself uses the main window's client area.
    HWND parent = GetParent(window);
    if (parent != nullptr && IsWindowVisible(parent)) {
        RECT client;
        GetClientRectOnScreen(client);
        // Half of the spare room goes on each side: a box 300 wide over a client area from 100 to
        // 740 starts at 270. A box 800 wide has -160 to spare and starts at 20, overlapping both
        // sides equally.
        SetWindowPos(window, nullptr, client.left + ((client.right - client.left - width) >> 1),
                     client.top + ((client.bottom - client.top - height) >> 1), 0, 0,
                     SWP_NOZORDER | SWP_NOSIZE);
        return;
    }
    RECT work = {};
    m_platform->SystemParameters(SPI_GETWORKAREA, 0, &work, 0);
    SetWindowPos(window, HWND_TOPMOST, ((work.right - work.left) >> 1) - (width >> 1),
                 ((work.bottom - work.top) >> 1) - (height >> 1), 0, 0, SWP_NOSIZE);
}
