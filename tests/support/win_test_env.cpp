/*
 * Gives tests real Win32 windows, message loops and temporary folders. A message window records
 * what its procedure receives, and that happens only while its thread handles messages, through
 * one of the two dispatching loops here or a send. One loop is bounded by time; the other also
 * watches a worker thread and ends the whole process if that thread overruns. Temporary folders
 * are created under unique names and removed recursively on destruction.
 */
#include "tests/support/win_test_env.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>

namespace testsupport {

namespace {

// The folder must end in a backslash, because the wildcard and the child names are appended to it
// directly. Failed deletions are ignored, so a file still held open leaves its parent folders
// behind.
void DeleteTree(const std::string& folder) {
    WIN32_FIND_DATAA fd;
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &fd);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::string name = fd.cFileName;
            if (name == "." || name == "..") continue;
            std::string full = folder + name;
            // A folder link is not entered: what it leads to is not ours to delete.
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
                RemoveDirectoryA(full.c_str());
            } else if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                DeleteTree(full + "\\");
            } else {
                // DeleteFileA refuses read-only files, so the attributes are reset first.
                SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(full.c_str());
            }
        } while (FindNextFileA(find, &fd));
        // The search handle keeps the folder in use, so it is closed before the folder is removed.
        FindClose(find);
    }
    RemoveDirectoryA(folder.c_str());
}

}  // namespace

void RegisterTestWindowClass(const char* name) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = &DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    // A second registration of the same name fails harmlessly.
    RegisterClassA(&wc);
}

MessageWindow::MessageWindow() {
    const char kWindowClass[] = "SorahaneTestMessageWindow";
    RegisterTestWindowClass(kWindowClass);
    m_window = CreateWindowExA(0, kWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    // The object pointer is stored before the procedure is swapped in. Messages sent during
    // creation went to DefWindowProcA and are not recorded.
    SetWindowLongPtrA(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrA(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProc));
}

// Destroying the window still sends it messages. They are recorded too, as m_received outlives the
// destructor body.
MessageWindow::~MessageWindow() {
    if (m_window) DestroyWindow(m_window);
}

LRESULT CALLBACK MessageWindow::WindowProc(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
    auto* self = reinterpret_cast<MessageWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self) self->m_received.push_back(message);
    return DefWindowProcA(window, message, wParam, lParam);
}

int PumpMessagesFor(DWORD ms, bool untilEmpty) {
    const DWORD start = GetTickCount();
    int dispatched = 0;
    for (;;) {
        MSG msg;
        bool any = false;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            any = true;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            ++dispatched;
            // Checked after each dispatch, so a steady stream of messages cannot outlast the
            // limit. With ms 0, one waiting message is still dispatched. The unsigned difference
            // survives tick wrap-around: from 0xFFFFFFF0 to 0x10 gives 32.
            if (GetTickCount() - start >= ms) return dispatched;
        }
        if (!any && untilEmpty) return dispatched;
        if (GetTickCount() - start >= ms) return dispatched;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

namespace {

DWORD WINAPI RunWork(void* work) {
    (*static_cast<const std::function<void()>*>(work))();
    return 0;
}

}  // namespace

void RunBesideTheMessageLoop(const std::function<void()>& work, DWORD deadlineMs, const char* what) {
    // The thread gets the address of the caller's function, not a copy, so this function must not
    // return while it runs.
    HANDLE thread = CreateThread(nullptr, 0, &RunWork, const_cast<std::function<void()>*>(&work), 0, nullptr);
    if (!thread) {
        ADD_FAILURE() << what << ": no thread";
        return;
    }
    const DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        const DWORD waited = GetTickCount() - start;
        // Clamped because the subtraction is unsigned: with a deadline of 1000 and 1200 waited, it
        // would wrap to a huge wait.
        const DWORD left = waited >= deadlineMs ? 0 : deadlineMs - waited;
        // WAIT_OBJECT_0 means the thread ended; one above it means messages are waiting, and the
        // loop goes round again.
        const DWORD woke = MsgWaitForMultipleObjectsEx(1, &thread, left, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (woke == WAIT_OBJECT_0) {
            CloseHandle(thread);
            return;
        }
        if (woke == WAIT_TIMEOUT || left == 0) break;
    }
    std::fprintf(stderr, "%s: the thread did not end within %lu ms\n", what, static_cast<unsigned long>(deadlineMs));
    std::fflush(stderr);
    // Ends the process without running destructors, which could free objects the thread still
    // uses.
    TerminateProcess(GetCurrentProcess(), 98);
}

void DrainMessageQueue() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}

TempFolder::TempFolder() {
    static std::atomic<unsigned> serial{0};
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    for (;;) {
        char name[MAX_PATH];
        // The process id separates programs running at once, the serial folders within one. If a
        // name is taken, creation fails and the next serial is tried.
        wsprintfA(name, "%ssorahane_test_%lu_%u\\", base, GetCurrentProcessId(), serial++);
        if (CreateDirectoryA(name, nullptr)) {
            m_path = name;
            break;
        }
    }
}

TempFolder::~TempFolder() { DeleteTree(m_path); }

std::string TempFolder::File(const std::string& relative) const {
    return m_path + NormaliseSeparators(relative);
}

// Folders count as existing too.
bool FileExists(const std::string& path) {
    return GetFileAttributesA(NormaliseSeparators(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The caller closes the handle. Opening fails while another handle has the file open for writing.
HANDLE OpenForReading(const std::string& path) {
    return CreateFileA(NormaliseSeparators(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace testsupport
