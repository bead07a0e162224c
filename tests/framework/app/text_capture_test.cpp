/*
 * Checks how an app collects typed characters and keys from a window, hands them to a receiver,
 * and switches the IME on and off. Window messages go to real windows or straight to the main
 * window's handler, while IMM calls end in a fake whose data the tests set and whose counters they
 * read. Input is captured, waits in the app, and leaves through DeliverCapturedText, at most one
 * item a call. Capturing starts with AttachTextCapture and ends with a null window or the window's
 * destruction.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/framework/app/app_test_fixture.h"

using apptest::AppParts;
using apptest::TestApp;
using apptest::Watchdog;

namespace {

// The two return values differ so that a test can tell from the result of DeliverCapturedText
// which callback ran: 7 a key, 9 a text, 0 neither.
class RecordingReceiver : public TextReceiver {
public:
    std::uint8_t TakeKey(std::uint8_t key) override {
        taken.push_back("key " + std::to_string(key));
        return 7;
    }
    std::uint8_t TakeText(const char* text, std::uint32_t length) override {
        taken.push_back(std::string(text, length));
        return 9;
    }
    std::vector<std::string> taken;
};

// An input context whose composition and clauses the test sets; the sizes it reports are the
// whole of them, as IMM does.
class FakeImm : public ImmApi {
public:
    HIMC GetContext(HWND) override { return reinterpret_cast<HIMC>(0x1234); }
    BOOL ReleaseContext(HWND, HIMC) override {
        ++released;
        return TRUE;
    }
    // A null buffer or size 0 asks for the length in bytes; otherwise at most size bytes are
    // copied, and no terminating zero is added, so the caller has to add it. The cursor position
    // is the return value itself and needs no buffer.
    LONG GetCompositionString(HIMC, DWORD index, void* buffer, DWORD size) override {
        const std::string& data = index == GCS_COMPCLAUSE ? clauses : composition;
        if (index == GCS_CURSORPOS) return 3;
        if (buffer == nullptr || size == 0) return static_cast<LONG>(data.size());
        const DWORD n = size < data.size() ? size : static_cast<DWORD>(data.size());
        std::memcpy(buffer, data.data(), n);
        return static_cast<LONG>(n);
    }
    BOOL SetOpenStatus(HIMC, BOOL open) override {
        openCalls.push_back(open);
        return TRUE;
    }
    bool HasAssociateContextEx() override { return hasAssociateEx; }
    int AssociateContextEx(HWND, HIMC, DWORD) override {
        if (!hasAssociateEx) return -1;
        ++associations;
        return 1;
    }
    HIMC AssociateContext(HWND, HIMC) override {
        ++dissociations;
        return reinterpret_cast<HIMC>(0x1234);
    }
    BOOL SetCandidateWindow(HIMC, CANDIDATEFORM* form) override {
        candidate = *form;
        return TRUE;
    }
    void ControlStatusWindow(HWND, bool) override {}

    std::string composition;
    std::string clauses;
    bool hasAssociateEx = true;
    int released = 0;
    int associations = 0;
    int dissociations = 0;
    std::vector<BOOL> openCalls;
    CANDIDATEFORM candidate = {};
};

// Members are destroyed in reverse order, so app goes before the parts and the fake it was given,
// and the destructor body calls Exit while all of them still live.
struct CaptureApp {
    AppParts parts;
    FakeImm imm;
    Watchdog watchdog{120000};
    std::unique_ptr<TestApp> app;
    CaptureApp() {
        app = std::make_unique<TestApp>(parts, &imm);
        EXPECT_EQ(0, app->Initialize());
    }
    ~CaptureApp() { app->Exit(0); }
    HWND Window() { return app->MainWindow().Handle(); }
    // The loop variable is unsigned so that a byte such as 0x82 arrives as 0x82 and not
    // sign-extended. SendMessageA returns after the window procedure has run, so the text is
    // captured when Type returns.
    void Type(const std::string& bytes) {
        for (unsigned char c : bytes) SendMessageA(Window(), WM_CHAR, c, 0);
    }
};

TEST(FrameworkAppTextCapture, CharactersAreCollectedOncePerFrame) {
    struct TypeCase {
        const char* name;
        std::string typed;
        // What each of two collections hands over ("" nothing).
        std::string first;
        std::string second;
    };
    const std::string forty(40, 'a');
    const std::string thirtyOne(31, 'b');
    // At most 32 bytes are kept. With 31 letters in place the lead byte 0x82 would be the 32nd and
    // its trail byte the 33rd, so neither is kept and 31 bytes go out.
    const TypeCase cases[] = {
        {"forty single bytes keep 32", forty, std::string(32, 'a'), ""},
        {"a lead byte as the 32nd is dropped whole", thirtyOne + "\x82\xa0", thirtyOne, ""},
        {"a pair fits", "x\x82\xa0", "x\x82\xa0", ""},
    };
    CaptureApp c;
    ASSERT_EQ(0, c.app->AttachTextCapture(c.Window()));
    // All cases share one attached app, so bytes left behind by one would show up in the next. The
    // second delivery must not call the receiver at all: even an empty text would add an entry.
    for (const TypeCase& t : cases) {
        SCOPED_TRACE(t.name);
        RecordingReceiver receiver;
        c.Type(t.typed);
        c.app->DeliverCapturedText(&receiver);
        c.app->DeliverCapturedText(&receiver);
        std::vector<std::string> expected;
        if (!t.first.empty()) expected.push_back(t.first);
        if (!t.second.empty()) expected.push_back(t.second);
        EXPECT_EQ(expected, receiver.taken);
    }

    // Nothing goes out while a lead byte waits; the pair goes with the next collection.
    RecordingReceiver receiver;
    c.Type("k\x82");
    EXPECT_EQ(0, c.app->DeliverCapturedText(&receiver));
    EXPECT_TRUE(receiver.taken.empty());
    c.Type("\xa0");
    EXPECT_EQ(9, c.app->DeliverCapturedText(&receiver));
    EXPECT_EQ(std::vector<std::string>{"k\x82\xa0"}, receiver.taken);

    // A key and a text in one frame: the key first, the text at the next collection.
    receiver.taken.clear();
    // A sent WM_KEYDOWN does not pass through TranslateMessage, so no WM_CHAR follows and only the
    // key is captured. VK_RETURN is 13.
    SendMessageA(c.Window(), WM_KEYDOWN, VK_RETURN, 0);
    c.Type("z");
    EXPECT_EQ(7, c.app->DeliverCapturedText(&receiver));
    c.app->DeliverCapturedText(&receiver);
    EXPECT_EQ((std::vector<std::string>{"key 13", "z"}), receiver.taken);

    ASSERT_TRUE(c.app->SendTextCaptureValue(1));
    EXPECT_EQ(std::vector<BOOL>{TRUE}, c.imm.openCalls);
    c.app->AttachTextCapture(nullptr);
    EXPECT_FALSE(c.app->SendTextCaptureValue(1));
}

// The game thread attaches and detaches the capture of the main window while the window's
// thread types into it: the IME message each switch sends must find the window's thread free
// (a hang ends the process through the watchdog).
TEST(FrameworkAppTextCapture, TypingWhileTheGameThreadAttachesAndDetaches) {
    CaptureApp c;
    constexpr int kSwitches = 300;
    const int associations = c.imm.associations;
    const int dissociations = c.imm.dissociations;
    HANDLE finished = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread game([&] {
        for (int i = 0; i < kSwitches; ++i) {
            c.app->AttachTextCapture(c.Window());
            c.app->AttachTextCapture(nullptr);
        }
        SetEvent(finished);
    });
    int typed = 0;
    // This thread owns the window, so it must keep pumping: PeekMessageA also runs messages sent
    // from other threads, and a game thread inside such a send waits until it does. The zero
    // timeout only polls the event, which is set after the last switch, so the join below no
    // longer needs the pump.
    while (WaitForSingleObject(finished, 0) != WAIT_OBJECT_0) {
        PostMessageA(c.Window(), WM_CHAR, 'a', 0);
        ++typed;
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    }
    game.join();
    CloseHandle(finished);
    EXPECT_GT(typed, 0);
    // Every attach turned the main window's IME on and every detach turned it off again.
    EXPECT_EQ(kSwitches, c.imm.associations - associations);
    EXPECT_EQ(kSwitches, c.imm.dissociations - dissociations);
    EXPECT_EQ(0, c.app->imeAttached);
    EXPECT_EQ(nullptr, c.app->Ime().Window());
    // The capture still works afterwards.
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    // The queue was emptied while nothing was attached, and the receiver must get "ok" alone: no
    // 'a' typed during the switches may reach the new capture.
    ASSERT_EQ(0, c.app->AttachTextCapture(c.Window()));
    RecordingReceiver receiver;
    c.Type("ok");
    c.app->DeliverCapturedText(&receiver);
    EXPECT_EQ(std::vector<std::string>{"ok"}, receiver.taken);
    c.app->AttachTextCapture(nullptr);
}

LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST(FrameworkAppTextCapture, DestroyingTheCapturedWindowEndsTheCapture) {
    CaptureApp c;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = &PlainProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "SorahaneCaptureProbe";
    RegisterClassA(&wc);
    HWND edit = CreateWindowA("SorahaneCaptureProbe", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(nullptr, edit);
    c.app->AttachTextCapture(edit);
    // A changed procedure address shows that the window was subclassed. The class, the window and
    // this query all use the A functions, because a query in the other character set may return a
    // conversion handle in place of the address.
    EXPECT_NE(reinterpret_cast<LONG_PTR>(&PlainProc), GetWindowLongPtrA(edit, GWLP_WNDPROC));
    EXPECT_EQ(edit, c.app->Ime().Window());
    // While it is destroyed the procedure is put back and the context released.
    DestroyWindow(edit);
    EXPECT_EQ(1, c.imm.released);
    EXPECT_EQ(nullptr, c.app->Ime().Context());
    EXPECT_FALSE(c.app->SendTextCaptureValue(0));
}

TEST(FrameworkAppTextCapture, CompositionReadsAreSizedByWhatImmReports) {
    FakeImm imm;
    ImeContext ime(imm);
    ime.Attach(reinterpret_cast<HWND>(1));
    imm.composition = std::string(127, 'c');
    const char* text = ime.GetCompositionString();
    ASSERT_NE(nullptr, text);
    // The fake copies no terminator, so comparing as a C string also checks that ImeContext ends
    // the text itself.
    EXPECT_EQ(std::string(127, 'c'), text);
    // The same composition comes back once.
    EXPECT_EQ(nullptr, ime.GetCompositionString());
    imm.composition = std::string(300, 'd');
    const char* longer = ime.GetCompositionString();
    ASSERT_NE(nullptr, longer);
    EXPECT_EQ(std::string(300, 'd'), longer);
    imm.composition.clear();
    EXPECT_EQ(nullptr, ime.GetCompositionString());

    // Five clauses: six boundaries.
    const DWORD boundaries[6] = {0, 4, 8, 12, 16, 20};
    // The clause data are raw DWORDs full of zero bytes, hence the explicit length of 24. The
    // first clause runs from boundary 0 to boundary 4, so its end is 4.
    imm.clauses.assign(reinterpret_cast<const char*>(boundaries), sizeof(boundaries));
    EXPECT_EQ(4, ime.GetFirstClauseEnd());
    imm.clauses.clear();
    EXPECT_EQ(0, ime.GetFirstClauseEnd());
    EXPECT_EQ(3, ime.GetCursorPos());
}

// Without ImmAssociateContextEx neither switch of the IME is made: both answer 1 and the window
// keeps what it had.
TEST(FrameworkAppTextCapture, SwitchingTheImeNeedsImmAssociateContextEx) {
    CaptureApp c;
    ASSERT_EQ(0, c.app->EnableIme(true));
    ASSERT_EQ(1, c.app->imeAttached);
    // Counted after the IME is on. Of the five calls that follow, only the one with the function
    // present gets through: no further association and exactly one dissociation.
    const int associations = c.imm.associations;
    const int dissociations = c.imm.dissociations;
    c.imm.hasAssociateEx = false;
    EXPECT_EQ(1, c.app->EnableIme(false));
    EXPECT_EQ(1, c.app->imeAttached);
    EXPECT_EQ(1, c.app->EnableIme(true));
    c.imm.hasAssociateEx = true;
    EXPECT_EQ(0, c.app->EnableIme(false));
    EXPECT_EQ(0, c.app->imeAttached);
    c.imm.hasAssociateEx = false;
    EXPECT_EQ(1, c.app->EnableIme(true));
    EXPECT_EQ(0, c.app->imeAttached);
    EXPECT_EQ(1, c.app->EnableIme(false));
    EXPECT_EQ(associations, c.imm.associations);
    EXPECT_EQ(dissociations + 1, c.imm.dissociations);
    c.imm.hasAssociateEx = true;
}

TEST(FrameworkAppTextCapture, ImeMessagesOfTheMainWindow) {
    struct ImeCase {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        bool fullScreen;
        // -1: handled here; else passed on with this lParam.
        long long passedLParam;
    };
    // WM_IME_SETCONTEXT loses the bits 0xC000000F before it is passed on: 0xFFFFFFFF becomes
    // 0x3FFFFFF0. A composition message is handled here unless it also carries a result. The order
    // of the last rows matters: the candidate list is closed first and opened later, so
    // candidateOpen ends up true.
    const ImeCase cases[] = {
        {WM_IME_STARTCOMPOSITION, 0, 0, false, -1},
        {WM_IME_ENDCOMPOSITION, 0, 0, false, -1},
        {WM_IME_COMPOSITION, 0, GCS_COMPSTR, false, -1},
        {WM_IME_COMPOSITION, 0, GCS_RESULTSTR | GCS_COMPSTR, false, GCS_RESULTSTR | GCS_COMPSTR},
        {WM_IME_SETCONTEXT, 1, static_cast<LPARAM>(0xC000000F), false, 0},
        {WM_IME_SETCONTEXT, 1, static_cast<LPARAM>(0xFFFFFFFF), false, 0x3FFFFFF0},
        {WM_IME_NOTIFY, IMN_OPENSTATUSWINDOW, 0, true, -1},
        {WM_IME_NOTIFY, IMN_OPENSTATUSWINDOW, 0, false, 0},
        {WM_IME_NOTIFY, IMN_CLOSECANDIDATE, 5, false, 5},
        {WM_IME_NOTIFY, IMN_OPENCANDIDATE, 1, true, 1},
        {WM_IME_NOTIFY, IMN_SETCONVERSIONMODE, 2, false, 2},
    };
    AppParts parts;
    FakeImm imm;
    TestApp app(parts, &imm);
    app.Ime().Attach(reinterpret_cast<HWND>(1));
    app.Ime().SetCompositionPos(30, 40);
    for (const ImeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "0x" << std::hex << c.message << " " << c.wParam);
        app.Settings().screenMode = c.fullScreen ? 1 : 2;
        // The message holds 32-bit parameters. DefaultHandler may rewrite lParam in place, so m is
        // read after the call.
        WindowMessage m = {&app.MainWindow(), c.message, static_cast<std::uint32_t>(c.wParam),
                           static_cast<std::uint32_t>(c.lParam), 0};
        const std::int32_t onward = app.MainWindow().DefaultHandler(m);
        if (c.passedLParam < 0) {
            EXPECT_EQ(0, onward);
        } else {
            EXPECT_NE(0, onward);
            EXPECT_EQ(static_cast<std::uint32_t>(c.passedLParam), m.lParam);
        }
    }
    EXPECT_TRUE(app.Ime().candidateOpen);
    // The point is the position given to SetCompositionPos, and the excluded area ends at the same
    // y, 40.
    EXPECT_EQ(DWORD(CFS_EXCLUDE), imm.candidate.dwStyle);
    EXPECT_EQ(30, imm.candidate.ptCurrentPos.x);
    EXPECT_EQ(40, imm.candidate.rcArea.bottom);
}

}  // namespace
