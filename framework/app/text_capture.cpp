// Typed-text capture from a subclassed window, and the IME of the main window.
#include "framework/app/framework_app.h"

#include "framework/files/shift_jis.h"

// Returns 0 when done or already in the wanted state, 1 when the association cannot be made, 2
// when Windows refuses it, and 3 when there was no context to take away. Once a call has reached
// Windows, imeAttached follows the request even for 2 and 3.
std::int32_t FrameworkApp::EnableIme(bool on) {
    HWND window = m_mainWindow.Handle();
    // Without ImmAssociateContextEx the IME could be taken away but never given back, so
    // neither switch is made.
    if (!m_imm->HasAssociateContextEx()) return 1;
    if (on) {
        if (imeAttached) return 0;
        // IACE_DEFAULT gives the window its default input context back, so none has to be kept
        // from switching off.
        const int result = m_imm->AssociateContextEx(window, nullptr, IACE_DEFAULT);
        if (result < 0) return 1;
        imeAttached = 1;
        return result == 0 ? 2 : 0;
    }
    if (!imeAttached) return 0;
    HIMC previous = m_imm->AssociateContext(window, nullptr);
    imeAttached = 0;
    return previous == nullptr ? 3 : 0;
}

// A null m_previousProc marks that nothing is subclassed, so a second call does nothing.
// m_capturedWindow is kept, because AttachTextCapture still needs it after this.
void FrameworkApp::RestoreCapturedProc() {
    if (m_capturedWindow == nullptr || m_previousProc == nullptr) return;
    if (IsWindow(m_capturedWindow))
        SetWindowLongPtrA(m_capturedWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_previousProc));
    m_previousProc = nullptr;
}

std::int32_t FrameworkApp::AttachTextCapture(HWND window) {
    // The IME message goes to the window's thread, whose capture procedure takes the text lock
    // for every typed character: it is sent with the lock released, between putting the old
    // procedure back and capturing the new window.
    HWND imeWindow = nullptr;
    {
        ScopedLock lock(m_textLock);
        RestoreCapturedProc();
        // A message is needed only if the IME state has to change: on for a new window, off for
        // one that is released and still exists.
        if (window != nullptr) {
            if (!imeAttached) imeWindow = window;
        } else if (m_capturedWindow != nullptr && imeAttached && IsWindow(m_capturedWindow)) {
            imeWindow = m_capturedWindow;
        }
    }
    if (imeWindow != nullptr) SendMessageA(imeWindow, kMsgIme, window != nullptr ? 1 : 0, 0);
    ScopedLock lock(m_textLock);
    // Another thread may have captured a window while the lock was free.
    RestoreCapturedProc();
    if (window != nullptr) {
        m_ime.Attach(window);
        m_capturedWindow = window;
        m_previousProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
            window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CaptureSubclassProc)));
    } else if (m_capturedWindow != nullptr) {
        m_ime.Attach(nullptr);
        m_capturedWindow = nullptr;
    }
    // Keys and text left from the former window must not reach the next receiver.
    m_lastKey = 0;
    m_textLength = 0;
    m_delivered = 0;
    m_leadPending = 0;
    return 0;
}

// True says only that a window was captured and the message sent. CaptureWindowProc turns the
// value into opening (nonzero) or closing the IME.
bool FrameworkApp::SendTextCaptureValue(std::uint32_t value) {
    if (m_capturedWindow == nullptr) return false;
    SendMessageA(m_capturedWindow, kMsgTextCaptureValue, value, 0);
    return true;
}

LRESULT CALLBACK FrameworkApp::CaptureSubclassProc(HWND window, UINT message, WPARAM wParam,
                                                   LPARAM lParam) {
    FrameworkApp* app = s_instance;
    if (app == nullptr) return DefWindowProcA(window, message, wParam, lParam);
    LRESULT result = app->CaptureWindowProc(window, message, wParam, lParam);
    // Released only after the window's own procedure has seen WM_DESTROY.
    if (message == WM_DESTROY) app->AttachTextCapture(nullptr);
    return result;
}

LRESULT FrameworkApp::CaptureWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_KEYDOWN) {
        m_lastKey = static_cast<std::uint32_t>(wParam);
    } else if (message == WM_CHAR) {
        ScopedLock lock(m_textLock);
        // Delivered text is cleared only when the next character arrives.
        if (m_delivered != 0) {
            m_textLength = 0;
            m_delivered = 0;
        }
        const auto byte = static_cast<std::uint8_t>(wParam);
        // An ANSI window gets a double-byte character as two messages. In 0x83 0x8B the second
        // byte also looks like a lead byte, but the pending flag makes it a trail byte.
        if (m_textLength < sizeof(m_text)) {
            if (m_leadPending) m_leadPending = 0;
            else m_leadPending = IsShiftJisLeadByte(byte) ? 1 : 0;
            m_text[m_textLength++] = static_cast<char>(byte);
        } else if (m_leadPending) {
            // The trail byte no longer fits, so its lead byte is removed too and the text does not
            // end in half a character.
            --m_textLength;
            m_leadPending = 0;
        }
    } else if (message == kMsgTextCaptureValue) {
        m_ime.SetOpen(wParam != 0);
    }
    WNDPROC previous = m_previousProc;
    if (previous == nullptr)
        previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC));
    // Calling itself through the fallback above would recurse without end.
    if (previous == &CaptureSubclassProc) return DefWindowProcA(window, message, wParam, lParam);
    return CallWindowProcA(previous, window, message, wParam, lParam);
}

// Hands over one thing per call, a key before text. A null receiver still uses it up.
std::uint8_t FrameworkApp::DeliverCapturedText(TextReceiver* receiver) {
    if (m_lastKey != 0) {
        const auto key = static_cast<std::uint8_t>(m_lastKey);
        m_lastKey = 0;
        return receiver != nullptr ? receiver->TakeKey(key) : 0;
    }
    ScopedLock lock(m_textLock);
    // Text waits while its last character lacks the trail byte. The lock keeps the buffer
    // unchanged during TakeText, which gets a length because no null is stored.
    if (m_delivered == 0 && m_textLength > 0 && !m_leadPending) {
        m_delivered = m_textLength;
        return receiver != nullptr ? receiver->TakeText(m_text, m_textLength) : 0;
    }
    return 0;
}
