/*
 * Creates a topmost popup, fills it through GDI and copies its pixels out again. The constructor
 * installs a window procedure that leaves the client area alone, so ReadBack finds what Fill or an
 * outside present last drew. If creation fails the handle stays null, and the other methods check
 * for that before touching the window.
 */
#include "tests/support/present_window.h"

#include <cstring>

#include "tests/support/win_test_env.h"

namespace testsupport {

PresentWindow::PresentWindow(std::int32_t width, std::int32_t height)
    : m_width(width), m_height(height) {
    const char kWindowClass[] = "SorahanePresentWindow";
    RegisterTestWindowClass(kWindowClass);
    // On a screen 1024 wide, a 640-wide window gets x = 384; one wider than the screen gives a
    // negative x, which becomes 0 below.
    const int x = GetSystemMetrics(SM_CXSCREEN) - width;
    const int y = GetSystemMetrics(SM_CYSCREEN) - height;
    m_window = CreateWindowExA(WS_EX_TOPMOST, kWindowClass, "present", WS_POPUP, x > 0 ? x : 0,
                               y > 0 ? y : 0, width, height, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    if (!m_window) return;
    // Done before the window is first shown, so its first erase and paint messages already reach
    // WindowProc.
    SetWindowLongPtrA(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProc));
    ShowWindow(m_window, SW_SHOWNOACTIVATE);
    UpdateWindow(m_window);
    PumpMessagesFor(50);
}

PresentWindow::~PresentWindow() {
    if (m_window) DestroyWindow(m_window);
    PumpMessagesFor(50);
}

bool PresentWindow::Fill(std::uint32_t colour) {
    HDC dc = m_window ? GetDC(m_window) : nullptr;
    if (!dc) return false;
    // COLORREF keeps red in the low byte, so 0x00FF8000 becomes 0x000080FF.
    HBRUSH brush = CreateSolidBrush(RGB((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF));
    const RECT all = {0, 0, m_width, m_height};
    const bool filled = brush && FillRect(dc, &all, brush) != 0;
    if (brush) DeleteObject(brush);
    ReleaseDC(m_window, dc);
    return filled;
}

std::vector<std::uint32_t> PresentWindow::ReadBack() {
    std::vector<std::uint32_t> pixels;
    HDC dc = m_window ? GetDC(m_window) : nullptr;
    if (!dc) return pixels;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = m_width;
    info.bmiHeader.biHeight = -m_height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = CreateCompatibleDC(dc);
    if (dib && memory && bits) {
        HGDIOBJ old = SelectObject(memory, dib);
        if (BitBlt(memory, 0, 0, m_width, m_height, dc, 0, 0, SRCCOPY)) {
            // GDI may batch the blit; the flush completes it before the bits are read directly.
            GdiFlush();
            pixels.resize(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height));
            // Rows of 32-bit pixels carry no padding, so one copy takes the whole image.
            std::memcpy(pixels.data(), bits, pixels.size() * 4);
            for (std::uint32_t& p : pixels) p &= 0x00FFFFFF;
        }
        // A bitmap must be out of the device context before DeleteObject can free it.
        SelectObject(memory, old);
    }
    if (memory) DeleteDC(memory);
    if (dib) DeleteObject(dib);
    ReleaseDC(m_window, dc);
    return pixels;
}

LRESULT CALLBACK PresentWindow::WindowProc(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        // Without this the update region would remain and WM_PAINT would keep coming.
        ValidateRect(window, nullptr);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace testsupport
