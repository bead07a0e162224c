// The main window's message handlers, the private messages and the message boxes.
#include "framework/app/framework_app.h"

namespace {

// Types outside 1 to 4 give 0, a box without an icon. The result is ORed with the button flags, so
// type 3 with MB_YESNO gives 0x20 | 0x04 = 0x24.
UINT IconFor(std::uint8_t type) {
    switch (type) {
    case 1: return MB_ICONEXCLAMATION;
    case 2: return MB_ICONINFORMATION;
    case 3: return MB_ICONQUESTION;
    case 4: return MB_ICONHAND;
    default: return 0;
    }
}

}  // namespace

// Returns the raw button id, which the three wrappers below turn into nothing or a bool. A null
// owner becomes the main window and a null caption becomes m_title.
std::int32_t FrameworkApp::BoxType(std::uint8_t type, UINT buttons, HWND owner, const char* text,
                                   const char* caption) {
    if (owner == nullptr) owner = m_mainWindow.Handle();
    if (caption == nullptr) caption = m_title.c_str();
    UINT flags = IconFor(type) | buttons;
    if (owner == GetDesktopWindow()) flags |= MB_SYSTEMMODAL | MB_SETFOREGROUND;
    // The box holds this call until it is answered, so the pause must come before it and the
    // resume after it on the one path out.
    PauseForModal();
    int answer = m_platform->MessageBox(owner, text, caption, flags);
    ResumeAfterModal();
    return answer;
}

void FrameworkApp::ShowMessageBox(const char* text, std::uint8_t type, HWND owner,
                                  const char* caption) {
    BoxType(type, MB_OK, owner, text, caption);
}

// Only IDYES is true; any other result counts as a no.
bool FrameworkApp::AskYesNo(const char* text, std::uint8_t type, HWND owner, const char* caption) {
    return BoxType(type, MB_YESNO, owner, text, caption) == IDYES;
}

bool FrameworkApp::AskOkCancel(const char* text, std::uint8_t type, HWND owner,
                               const char* caption) {
    return BoxType(type, MB_OKCANCEL, owner, text, caption) == IDOK;
}

// Puts up a box by way of the main window's message handler and waits for the answer. The request
// lives on this stack and its answer is read right after Send, so Send must not return before
// OnMessageBoxRequest has run. Without a main window no box appears and the result is false.
bool FrameworkApp::RequestMessageBox(std::uint8_t kind, const char* text, std::uint8_t type,
                                     const char* caption) {
    if (!m_mainWindow.Exists()) return false;
    // The answer starts as 1. Kind 0 has no question and never writes it, so that kind returns
    // true once the box is closed.
    MessageBoxRequest request = {kind, text, caption, type, 1};
    framesEnabled = 0;
    OnFramesSuspended();
    m_mainWindow.Send(kMsgMessageBox, reinterpret_cast<WPARAM>(&request), 0);
    framesEnabled = 1;
    OnFramesResumed();
    return request.answer != 0;
}

// Runs the box that RequestMessageBox described and writes the answer back into the caller's
// struct. The null owner makes BoxType use the main window.
std::int32_t FrameworkApp::OnMessageBoxRequest(WindowMessage& m) {
    auto* request = reinterpret_cast<MessageBoxRequest*>(static_cast<std::uintptr_t>(m.wParam));
    if (request == nullptr) return 0;
    switch (request->kind) {
    case 0: ShowMessageBox(request->text, request->type, nullptr, request->caption); break;
    case 1: request->answer = AskYesNo(request->text, request->type, nullptr, request->caption); break;
    case 2:
        request->answer = AskOkCancel(request->text, request->type, nullptr, request->caption);
        break;
    default: break;
    }
    return 0;
}

// The tests run in order. With SystemKeyMode 0, pressing Alt+Enter gives true, while Alt, F4 and
// F10 presses give false. With another mode both give false, and just the F10 release and, in full
// screen, the Escape release give true.
bool FrameworkApp::PreTranslate(HWND, UINT message, WPARAM wParam, LPARAM, DWORD, LONG, LONG) {
    if (message == WM_SYSKEYUP && wParam == VK_F10) return true;
    if (SystemKeyMode() == 0) {
        if (message == WM_SYSKEYUP) return true;
        if (message == WM_SYSKEYDOWN && wParam != VK_MENU && wParam != VK_F4 && wParam != VK_F10)
            return true;
    }
    if (FullScreenNow() && message == WM_SYSKEYUP && wParam == VK_ESCAPE) return true;
    return false;
}

std::int32_t FrameworkApp::OnActivateApp(WindowMessage& m) {
    active = m.wParam != 0 ? 1 : 0;
    // After a switch to windowed mode in the background FullScreenNow alone may no longer tell
    // that full screen is to come back, so a nonzero restorePending also leads to the full-screen
    // path.
    if (!FullScreenNow() && restorePending == 0) {
        if (active) OnWindowActivated();
        else OnWindowDeactivated();
        return 0;
    }
    if (active) {
        ScopedLock lock(m_screenLock);
        if (restorePending != 0) {
            // The value 2 was stored for a letterboxed screen and 1 for a plain one, which decides
            // the size to ask for.
            SIZE size = restorePending == 2 ? m_screen->LetterboxDisplaySize() : m_screen->DisplayModeSize();
            if (m_screen->SetFullscreenMode(size.cx, size.cy) != 0) fatalError = 2;
            restorePending = 0;
        }
        // A result of 1 is tolerated here; only higher values set fatalError.
        if (m_screen->RestoreLostSurfaces() > 1) fatalError = 1;
        // Sets the same WS_MAXIMIZE bit that OpenFullScreenMenu gives the strip. Mode 2 uses a
        // popup strip that never gets it.
        if (m_menuWindow.Exists() && m_description.menuBarMode != 2) {
            HWND menu = m_menuWindow.Handle();
            SetWindowLongA(menu, GWL_STYLE, GetWindowLongA(menu, GWL_STYLE) | WS_MAXIMIZE);
        }
        // The lock is dropped early so that OnFullScreenActivated runs without holding it.
        lock.Release();
        OnFullScreenActivated();
        return 0;
    }
    // Leaving with the menu open closes it through the normal exit path, which hides the strip,
    // ends the overlay and resets the cursor flags. The handler ignores the message's contents.
    if (menuShown) {
        WindowMessage exit = {&m_mainWindow, WM_EXITMENULOOP, 0, 0, 0};
        OnExitMenuLoop(exit);
    }
    if (m_screen->HoldsExclusiveLevel()) {
        if (m_systemInfo.IsVistaOrLater() && m_description.menuId != 0 && m_menuWindow.Exists()) {
            // Destroying a window also destroys the menu attached to it, so the menu is detached
            // first. OpenFullScreenMenu can then attach mainMenu to the next strip.
            SetMenu(m_menuWindow.Handle(), nullptr);
            m_menuWindow.Destroy();
        }
    } else if (m_screen->FullScreenModeHeld() && m_settings.block1[kMinimiseInBackground] != 0) {
        {
            // The lock covers just the mode change and its record in restorePending. It is
            // released before ShowWindow, which can send messages straight to handlers here that
            // take the same lock.
            ScopedLock lock(m_screenLock);
            m_screen->SetWindowedMode();
            restorePending = m_screen->IsLetterbox() ? 2 : 1;
        }
        ShowWindow(m_mainWindow.Handle(), SW_MINIMIZE);
    }
    OnFullScreenDeactivated();
    return 0;
}

std::int32_t FrameworkApp::OnActivate(WindowMessage& m) {
    ScopedLock lock(m_screenLock);
    // Both activation by keyboard and by mouse click differ from WA_INACTIVE, so either one
    // acquires the input devices.
    if (LOWORD(m.wParam) != WA_INACTIVE) m_input.AcquireAll();
    else m_input.UnacquireAll();
    return 1;
}

// Does nothing in full screen. Otherwise lParam carries the new width and height and wParam the
// bits per pixel; the message has no refresh rate, so that is read separately.
std::int32_t FrameworkApp::OnDisplayChange(WindowMessage& m) {
    if (FullScreenNow()) return 0;
    m_displayInfo.Refresh();
    m_systemInfo.SetScreen(LOWORD(m.lParam), HIWORD(m.lParam), static_cast<std::uint8_t>(m.wParam));
    m_systemInfo.ReadRefreshRate();
    if (ThreadedMode() && m_screen != nullptr && m_screen->HasPrimarySurface()) {
        ScopedLock lock(m_screenLock);
        if (m_screen->RestoreLostSurfaces() != 0) fatalError = 1;
    }
    return 0;
}

void FrameworkApp::PaintGameArea(const PAINTSTRUCT& paint) {
    // The frames present only what changed since the last one, and a still screen changes
    // nothing: a window restored, moved back on screen or uncovered would stay black until the
    // game drew again. So the last composed frame is shown here whatever the frame loop is
    // doing (the device's own lock keeps a present of the game thread out meanwhile).
    bool movieCovers = moviePlaying && FullScreenNow();
    // With a Direct3D device, a playing full-screen movie holds back the game frame only if it has
    // a surface of its own. Without the device, playing in full screen is enough.
    if (movieCovers && m_screen->HasDirect3DDevice()) movieCovers = m_screen->HasMovieSurface();
    if (!movieCovers) m_screen->PresentRect(paint.rcPaint);
    RECT bars[2];
    // The bars lie outside the game picture, so they are blackened separately, and only those that
    // touch the area to repaint.
    if (m_screen->LetterboxBars(bars)) {
        for (const RECT& bar : bars) {
            RECT meet;
            if (IntersectRect(&meet, &bar, &paint.rcPaint))
                FillRect(paint.hdc, &bar, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        }
    }
}

std::int32_t FrameworkApp::OnPaint(WindowMessage& m) {
    HWND window = m_mainWindow.Handle();
    PAINTSTRUCT paint = {};
    // BeginPaint and EndPaint run even without a screen, because they clear the update region;
    // otherwise Windows would keep sending WM_PAINT.
    BeginPaint(window, &paint);
    if (m_screen != nullptr) {
        PaintGameArea(paint);
        if (moviePlaying && !m_screen->IsEmulated()) {
            HWND movie = GetTopWindow(window);
            // The presented frame may have drawn over the movie, so the topmost child window is
            // asked to repaint, without erasing its background first.
            if (movie != nullptr) InvalidateRect(movie, nullptr, FALSE);
        }
    }
    EndPaint(window, &paint);
    (void)m;
    return 0;
}

// In threaded mode closing just asks the game thread to stop, and the window stays until it is
// destroyed elsewhere, as OnDestroyRequest does.
std::int32_t FrameworkApp::OnClose(WindowMessage&) {
    if (ThreadedMode()) m_gameThread.RequestStop();
    else DestroyWindow(m_mainWindow.Handle());
    return 0;
}

std::int32_t FrameworkApp::OnKeyDown(WindowMessage& m) {
    m_input.OnKeyDown(m.wParam, m.lParam);
    return 0;
}

std::int32_t FrameworkApp::OnSysKeyDown(WindowMessage& m) {
    m_input.OnKeyDown(m.wParam, m.lParam);
    return 1;
}

std::int32_t FrameworkApp::OnKeyUp(WindowMessage& m) {
    m_input.OnKeyUp(m.wParam, m.lParam);
    return 0;
}

std::int32_t FrameworkApp::OnMouseWheel(WindowMessage& m) {
    m_input.OnMouseWheel(m.wParam);
    return 0;
}

std::int32_t FrameworkApp::OnLButtonDown(WindowMessage&) { m_input.OnLeftButtonDown(); return 0; }
std::int32_t FrameworkApp::OnLButtonUp(WindowMessage&) { m_input.OnLeftButtonUp(); return 0; }
std::int32_t FrameworkApp::OnRButtonDown(WindowMessage&) { m_input.OnRightButtonDown(); return 0; }
std::int32_t FrameworkApp::OnRButtonUp(WindowMessage&) { m_input.OnRightButtonUp(); return 0; }
std::int32_t FrameworkApp::OnMButtonDown(WindowMessage&) { m_input.OnMiddleButtonDown(); return 0; }
std::int32_t FrameworkApp::OnMButtonUp(WindowMessage&) { m_input.OnMiddleButtonUp(); return 0; }

// Passes the key to the input code first, whatever follows. In full screen with a nonzero
// SystemKeyMode, releasing Alt or F10 then opens the menu strip.
std::int32_t FrameworkApp::OnSysKeyUp(WindowMessage& m) {
    m_input.OnKeyUp(m.wParam, m.lParam);
    if (!FullScreenNow()) return 1;
    if (SystemKeyMode() == 0) return 0;
    if (m.wParam != VK_MENU && m.wParam != VK_F10) return 1;
    if (m_description.menuId == 0 || m_description.menuBarMode == 0 || cursorShownForMenu || !active)
        return 0;
    // Keeps the key release that closed the menu from opening it again. If the menu was hidden at
    // tick 10000, a release at 10200 is ignored and one at 10251 opens it.
    if (m_platform->TickCount() - menuHiddenTime <= 250) return 0;
    // Must be set before the menu loop starts, since OnEnterMenuLoop returns at once in full
    // screen while menuShown is 0.
    menuShown = 1;
    cursorShownForMenu = 1;
    if (ModeHeld()) m_screen->BeginGdiOverlay();
    OpenFullScreenMenu();
    // SC_KEYMENU starts keyboard navigation in the strip's menu, so the strip has to exist by now.
    m_menuWindow.Send(WM_SYSCOMMAND, SC_KEYMENU, 0);
    return 1;
}

bool FrameworkApp::MouseKeepsCursor() {
    // Without a drawn pointer the system pointer is the only one: it stays visible.
    MouseDevice* mouse = m_input.Mouse();
    return mouse != nullptr && mouse->CursorSprite() == nullptr;
}

// Sets the pointer over the client area only; borders and title bar return 1 without touching it.
std::int32_t FrameworkApp::OnSetCursor(WindowMessage& m) {
    if (LOWORD(m.lParam) != HTCLIENT) return 1;
    if (m_input.Mouse() != nullptr) SetCursor(m_input.Mouse()->CursorHandle());
    return 0;
}

// Serves both the main window and the full-screen strip. Without a game thread it suspends the
// frames, and OnExitMenuLoop resumes them under the same condition.
std::int32_t FrameworkApp::OnEnterMenuLoop(WindowMessage&) {
    if (FullScreenNow() && !menuShown) return 0;
    cursorShownForMenu = 1;
    if (!ThreadedMode()) {
        framesEnabled = 0;
        OnFramesSuspended();
    }
    if (m_input.Mouse() != nullptr) m_input.Mouse()->ShowSystemCursor(true);
    else
        while (ShowCursor(TRUE) < 0) {
        }
    const bool full = FullScreenNow();
    const bool menuThere =
        menuShown && (!full || (m_description.menuId != 0 && m_description.menuBarMode != 0));
    if (m_settings.placeCursorAfterSwitch && menuThere) {
        POINT cursor;
        m_platform->GetCursor(cursor);
        ScreenToClient(m_mainWindow.Handle(), &cursor);
        SIZE area = {gameWidth, gameHeight};
        if (m_screen != nullptr && m_screen->IsLetterbox()) area = m_screen->LetterboxDisplaySize();
        // The pointer is moved only if it is over the game area, edges included; elsewhere it
        // stays where the user left it.
        if (cursor.x >= 0 && cursor.x <= area.cx && cursor.y >= 0 && cursor.y <= area.cy) {
            POINT target = {0, 0};
            if (!full) {
                ClientToScreen(m_mainWindow.Handle(), &target);
                // The client area starts just below the menu bar, so going up one bar height less
                // a pixel lands in the bar's upper edge. With the client top at 200 and a bar of
                // 20, y becomes 181.
                target.y = target.y + 1 - GetSystemMetrics(SM_CYMENU);
            } else {
                POINT origin = m_screen->DisplayOrigin();
                target.x = origin.x;
                target.y = origin.y + menuBarHeight - GetSystemMetrics(SM_CYMENU) + 1;
            }
            target.x += m_description.menuId != 0 ? 28 : 8;
            m_platform->SetCursor(target.x, target.y);
        }
    }
    return 0;
}

// Also called directly by OnActivateApp and OnMenuWindowSysCommand, so it can run more than once
// for one menu. A later run finds menuShown at 0 and skips the hiding.
std::int32_t FrameworkApp::OnExitMenuLoop(WindowMessage&) {
    const bool full = FullScreenNow();
    if (full && !gameCursorShown && m_input.Mouse() != nullptr)
        m_input.Mouse()->ShowSystemCursor(false);
    if (full && menuShown) {
        m_mainWindow.Send(kMsgHideMenu, 0, 0);
        menuShown = 0;
        if (ModeHeld()) m_screen->EndGdiOverlay();
        // OnSysKeyUp measures its 250 ms from this moment.
        menuHiddenTime = m_platform->TickCount();
    }
    if (!ThreadedMode()) {
        framesEnabled = 1;
        OnFramesResumed();
    }
    // An open modal box still needs the pointer, so the flag then stays set.
    if (!modalOpen) cursorShownForMenu = 0;
    return 0;
}

std::int32_t FrameworkApp::OnEnterSizeMove(WindowMessage&) { inSizeMove = 1; return 0; }
std::int32_t FrameworkApp::OnExitSizeMove(WindowMessage&) { inSizeMove = 0; return 0; }

std::int32_t FrameworkApp::OnShowCursorRequest(WindowMessage& m) {
    if (m_input.Mouse() != nullptr) m_input.Mouse()->ShowSystemCursor(m.wParam != 0);
    return 0;
}

// wParam packs three bytes, highest first: 0x020110 calls SwitchScreenMode(2, 1, 16). lParam may
// point to where the result goes, and that storage must still be valid when the message is
// handled.
std::int32_t FrameworkApp::OnScreenModeRequest(WindowMessage& m) {
    std::int32_t result = SwitchScreenMode(static_cast<std::uint8_t>(m.wParam >> 16),
                                           static_cast<std::uint8_t>(m.wParam >> 8),
                                           static_cast<std::uint8_t>(m.wParam));
    auto* out = reinterpret_cast<std::int32_t*>(static_cast<std::uintptr_t>(m.lParam));
    if (out != nullptr) *out = result;
    return 0;
}

std::int32_t FrameworkApp::OnOpenMenuRequest(WindowMessage&) {
    OpenFullScreenMenu();
    return 0;
}

// Hides the strip without destroying it, so OpenFullScreenMenu can show the same window again.
std::int32_t FrameworkApp::OnHideMenuRequest(WindowMessage&) {
    if (m_menuWindow.Exists()) ShowWindow(m_menuWindow.Handle(), SW_HIDE);
    return 0;
}

std::int32_t FrameworkApp::OnImeRequest(WindowMessage& m) {
    EnableIme(m.wParam != 0);
    return 0;
}

// Windows lets only the thread that created a window destroy it, so other threads can ask for it
// with this message.
std::int32_t FrameworkApp::OnDestroyRequest(WindowMessage&) {
    DestroyWindow(m_mainWindow.Handle());
    return 0;
}

// Returns -1 when an existing strip was shown again, 0 for a new one, 1 when BeforeMenuWindow
// stopped it and 2 when creation failed.
std::int32_t FrameworkApp::OpenFullScreenMenu() {
    if (m_menuWindow.Exists()) {
        ShowWindow(m_menuWindow.Handle(), SW_HIDE);
        ShowWindow(m_menuWindow.Handle(), SW_SHOW);
        return -1;
    }
    // The handlers are set before the window is created. Sharing the menu loop handlers with the
    // main window gives the strip the same cursor and frame handling.
    m_menuWindow.SetMessageHandler(WM_SYSCOMMAND, BindOperation<&FrameworkApp::OnMenuWindowSysCommand>(this));
    m_menuWindow.SetMessageHandler(WM_ENTERMENULOOP, BindOperation<&FrameworkApp::OnEnterMenuLoop>(this));
    m_menuWindow.SetMessageHandler(WM_EXITMENULOOP, BindOperation<&FrameworkApp::OnExitMenuLoop>(this));
    if (BeforeMenuWindow() != 0) return 1;
    WindowCreateParams params;
    params.className = "ORV DX FullScreenMenu";
    params.title = m_title;
    POINT origin = m_screen ? m_screen->DisplayOrigin() : POINT{0, 0};
    SIZE size = m_screen ? m_screen->DisplaySize() : SIZE{gameWidth, gameHeight};
    params.x = origin.x;
    params.y = origin.y;
    params.clientWidth = size.cx;
    params.clientHeight = GetSystemMetrics(SM_CYMENU);
    params.exStyle = WS_EX_TOPMOST;
    params.iconId = m_description.iconId;
    params.menuId = 0;
    params.placementMode = 1;
    params.style = m_description.style;
    if (m_description.menuBarMode == 1) params.clientWidth -= 2 * GetSystemMetrics(SM_CXDLGFRAME);
    // The mask clears 0x00C00000, the WS_CAPTION bits, so a mode 2 strip is a popup without a
    // title bar.
    if (m_description.menuBarMode == 2) params.style = (params.style & 0xFF3FFFFFu) | WS_POPUP;
    if (!(m_description.screenMode >= 2 && (windowFlags & 4) != 0)) params.style &= ~WS_MAXIMIZEBOX;
    // Window classes live as long as the process: the strip's class is registered once.
    static bool s_menuClassRegistered = false;
    const bool registerClass = !s_menuClassRegistered;
    if (m_menuWindow.Create(ModuleInstance(), params,
                            m_mainWindow.Handle(), false, registerClass) != 0)
        return 2;
    // Set only after success, so a failed creation leaves the next attempt to register the class
    // again.
    s_menuClassRegistered = true;
    HWND menuWindow = m_menuWindow.Handle();
    SetMenu(menuWindow, mainMenu);
    if (m_description.menuBarMode != 2) {
        // Without the Move command the user cannot drag the strip away through its system menu.
        DeleteMenu(GetSystemMenu(menuWindow, FALSE), SC_MOVE, MF_BYCOMMAND);
        SetWindowLongA(menuWindow, GWL_STYLE, GetWindowLongA(menuWindow, GWL_STYLE) | WS_MAXIMIZE);
    }
    ShowWindow(menuWindow, SW_SHOW);
    return 0;
}

std::int32_t FrameworkApp::OnMenuWindowSysCommand(WindowMessage& m) {
    // Windows uses the low four bits of the command itself, so they are masked off: 0xF063
    // compares as SC_CLOSE, 0xF060.
    switch (m.wParam & 0xFFF0) {
    case SC_MINIMIZE:
    case SC_MAXIMIZE:
    case SC_CLOSE:
    case SC_RESTORE: {
        WindowMessage exit = {&m_mainWindow, WM_EXITMENULOOP, 0, 0, 0};
        OnExitMenuLoop(exit);
        // The command is meant for the whole program, so it goes on to the main window unmasked.
        // Posting it lets this handler finish first, with the menu already closed.
        m_mainWindow.Post(WM_SYSCOMMAND, m.wParam, m.lParam);
        return 0;
    }
    case SC_SCREENSAVE:
        return 0;
    default:
        return 1;
    }
}
