// What a player does to a game's window from the desktop, for the program tests that picture the
// game after it. No window manager runs on the tests' display, so the desktop's part is played
// here, on the game's own window, with the messages a taskbar and a window manager send it:
//   window_actions minimise <title>       minimised as from the taskbar; ends once it is
//   window_actions restore <title>        restored as from the taskbar; ends once it is
//   window_actions move <title> <x> <y>   the window's top left moved to (x, y) on the screen;
//                                         prints where it was ("x y")
//   window_actions cover <title> <file>   a plain green window over the game's client area, in
//                                         front of it, for as long as <file> is there
// Ends with 0 when done, 1 for words it does not know or a window it does not find, 2 when the
// window did not come to the state asked for within a minute.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

HWND FindGame(const char* title) {
    // The game may still be starting when the test asks.
    for (int i = 0; i < 600; ++i) {
        HWND window = FindWindowA(nullptr, title);
        if (window != nullptr) return window;
        Sleep(100);
    }
    return nullptr;
}

// Waits for the window to be (or stop being) minimised: 0 once it is, 2 after a minute.
int AwaitIconic(HWND window, bool iconic) {
    for (int i = 0; i < 600; ++i) {
        if ((IsIconic(window) != FALSE) == iconic) return 0;
        Sleep(100);
    }
    return 2;
}

const char* g_coverFile = nullptr;

LRESULT CALLBACK CoverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER) {
        if (GetFileAttributesA(g_coverFile) == INVALID_FILE_ATTRIBUTES) DestroyWindow(window);
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int Cover(HWND game, const char* file) {
    g_coverFile = file;
    RECT client;
    GetClientRect(game, &client);
    POINT origin = {0, 0};
    ClientToScreen(game, &origin);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = CoverProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = CreateSolidBrush(RGB(0, 255, 0));
    wc.lpszClassName = "SorahaneTestCover";
    if (RegisterClassA(&wc) == 0) return 1;
    HWND cover = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, wc.lpszClassName, "cover", WS_POPUP,
                                 origin.x, origin.y, client.right, client.bottom, nullptr, nullptr,
                                 wc.hInstance, nullptr);
    if (cover == nullptr) return 1;
    ShowWindow(cover, SW_SHOW);
    UpdateWindow(cover);
    SetTimer(cover, 1, 50, nullptr);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 1;
    const char* action = argv[1];
    HWND game = FindGame(argv[2]);
    if (game == nullptr) {
        std::fprintf(stderr, "window_actions: no window \"%s\"\n", argv[2]);
        return 1;
    }
    if (std::strcmp(action, "minimise") == 0) {
        PostMessageA(game, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        return AwaitIconic(game, true);
    }
    if (std::strcmp(action, "restore") == 0) {
        PostMessageA(game, WM_SYSCOMMAND, SC_RESTORE, 0);
        return AwaitIconic(game, false);
    }
    if (std::strcmp(action, "move") == 0 && argc == 5) {
        const int x = std::atoi(argv[3]);
        const int y = std::atoi(argv[4]);
        RECT was;
        GetWindowRect(game, &was);
        std::printf("%ld %ld\n", static_cast<long>(was.left), static_cast<long>(was.top));
        std::fflush(stdout);
        SetWindowPos(game, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        for (int i = 0; i < 600; ++i) {
            RECT rect;
            GetWindowRect(game, &rect);
            if (rect.left == x && rect.top == y) return 0;
            Sleep(100);
        }
        return 2;
    }
    if (std::strcmp(action, "cover") == 0 && argc == 4) return Cover(game, argv[3]);
    return 1;
}
