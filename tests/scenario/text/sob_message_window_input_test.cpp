// What counts as a click for the SOB message window, and when it skips text: the tables of the
// click inputs and of the skip choices (read state, settings, the reading-mode part and the
// fast-forward key).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scenario/ui/check_part.h"
#include "tests/scenario/text/sob_message_window_fixture.h"

namespace sobwindowtest {
namespace SORAHANE_TEST_FILE {
namespace {

using Stepper = SobTextStepper;

class SobMessageInputTest : public SobMessageWindowTest {
protected:
    // A check box (four 20 x 20 opaque faces) at (x, y), in the group.
    CheckPart* MakeCheckPart(std::int32_t x, std::int32_t y) {
        checkStrip = std::make_unique<Image>();
        EXPECT_EQ(0, checkStrip->Create(80, 20, 32, 0));
        checkStrip->FillValue(0xFFC0C0C0u, nullptr);
        UiPart* part = nullptr;
        EXPECT_EQ(0, panel.NewCheckPartFromImage(&part, x, y, checkStrip.get(), 1, false, nullptr, 0, 255, 5));
        if (part != nullptr) {
            EXPECT_EQ(0, group.InsertPart(part, -1));
        }
        return static_cast<CheckPart*>(part);
    }
    // The window waits at the "$" of "a$b", typed one character a step from t.
    void WaitAtFirstWait(std::uint32_t t) {
        clock().SetMs(t);
        MakeWindow();
        ASSERT_EQ(0, Begin("a$b"));
        Step(t);
        Step(t + 1);
        ASSERT_EQ(Stepper::kWaiting, State());
    }

    std::unique_ptr<Image> checkStrip;
};

TEST_F(SobMessageInputTest, ClickTable) {
    enum Over { kNothing, kTextButton, kHiddenTextButton, kCheckPart, kFrameButton };
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        bool button0;
        Over over;
        bool windowHidden;
        bool groupHoldsPress;
        bool clicks;
    };
    const Case cases[] = {
        {"decide action", {"enter"}, false, kNothing, false, false, true},
        {"page-forward action", {"space"}, false, kNothing, false, false, true},
        {"button 0 off the buttons", {}, true, kNothing, false, false, true},
        {"button 0 over a text button", {}, true, kTextButton, false, false, false},
        {"button 0 over a hidden text button", {}, true, kHiddenTextButton, false, false, true},
        {"button 0 over a check part", {}, true, kCheckPart, false, false, false},
        {"button 0 over a frame button", {}, true, kFrameButton, false, false, true},
        {"decide action over a text button", {"enter"}, false, kTextButton, false, false, true},
        {"decide action, window hidden", {"enter"}, false, kNothing, true, false, false},
        {"button 0, window hidden", {}, true, kNothing, true, false, false},
        {"decide action, group holds a press", {"enter"}, false, kNothing, false, true, false},
        {"button 0, group holds a press", {}, true, kNothing, false, true, false},
        {"nothing", {}, false, kNothing, false, false, false},
    };
    std::uint32_t t = 1000;
    for (const Case& c : cases) {
        WaitAtFirstWait(t);
        UiPart* part = nullptr;
        switch (c.over) {
        case kTextButton:
        case kHiddenTextButton:
            ASSERT_EQ(0, panel.NewTextButton(&part, 20, 20, 40, 20, false, nullptr, nullptr, 5));
            if (c.over == kHiddenTextButton) part->SetVisible(false);
            break;
        case kCheckPart: part = MakeCheckPart(20, 20); break;
        case kFrameButton:
            ASSERT_EQ(0, panel.NewFrameButtonPart(&part, 20, 20, 40, 20, 0xFF808080u, 0xFF909090u, 0xFFA0A0A0u, 5));
            break;
        case kNothing: break;
        }
        if (part != nullptr && c.over != kCheckPart) {
            ASSERT_EQ(0, group.InsertPart(part, -1));
        }
        app.gameCursor = {30, 30};
        if (c.windowHidden) window->SetVisible(false);
        group.SetPointerCaptured(c.groupHoldsPress);
        Step(t + 10, c.keys, c.button0);
        EXPECT_EQ(c.clicks ? Stepper::kTyping : Stepper::kWaiting, State()) << c.name;
        EXPECT_EQ(c.clicks ? PenAfter(2) : PenAfter(1), window->PenX()) << c.name;
        group.SetPointerCaptured(false);
        group.Clear();
        panel.DeleteParts();
        t += 1000;
    }
}

// Each row begins a message and reports whether the page was finished at once (state 4) or is
// being typed (state 0), and how the reading-mode part was left.
TEST_F(SobMessageInputTest, SkipTable) {
    enum Mode { kNoPart, kUnchecked, kChecked, kDisabledUnchecked };
    struct Case {
        const char* name;
        bool read;
        bool allowSkip;
        bool skipRead;
        bool fastForwardOnlyRead;
        bool stopAtUnread;
        bool cancelRequest;
        bool click;
        Mode mode;
        bool keyHeld;
        bool skips;
        bool partEnabled;
        std::uint8_t partState;
    };
    const Case cases[] = {
        {"unread, nothing asks", false, true, false, false, false, false, false, kNoPart, false, false, true, 0},
        {"unread, key held", false, true, false, false, false, false, false, kNoPart, true, true, true, 0},
        {"unread, key held, key skips read only", false, true, false, true, false, false, false, kNoPart, true,
         false, true, 0},
        {"read, key held, key skips read only", true, true, false, true, false, false, false, kNoPart, true, true,
         true, 0},
        {"read, skip read text", true, true, true, false, false, false, false, kNoPart, false, true, true, 0},
        {"read, skip read text, skipping not allowed", true, false, true, false, false, false, false, kNoPart, false,
         false, true, 0},
        {"read, skip read text, cancel request", true, true, true, false, false, true, false, kNoPart, false, false,
         true, 0},
        {"read, skip read text, click", true, true, true, false, false, false, true, kNoPart, false, false, true, 0},
        {"unread, skip read text", false, true, true, false, false, false, false, kNoPart, false, false, true, 0},
        {"unread, mode part checked", false, true, false, false, false, false, false, kChecked, false, true, true,
         CheckPartBase::kChecked},
        {"unread, mode part unchecked", false, true, false, false, false, false, false, kUnchecked, false, false,
         true, CheckPartBase::kUnchecked},
        {"unread, mode part checked, stop at unread", false, true, false, false, true, false, false, kChecked, false,
         false, false, CheckPartBase::kDisabledUnchecked},
        {"unread, mode part unchecked, stop at unread", false, true, false, false, true, false, false, kUnchecked,
         false, false, false, CheckPartBase::kDisabledUnchecked},
        {"unread, key held, stop at unread", false, true, false, false, true, false, false, kUnchecked, true, true,
         false, CheckPartBase::kDisabledUnchecked},
        {"read, mode part checked, stop at unread", true, true, false, false, true, false, false, kChecked, false,
         true, true, CheckPartBase::kChecked},
        {"read, mode part disabled", true, true, false, false, false, false, false, kDisabledUnchecked, false, false,
         true, CheckPartBase::kUnchecked},
        {"unread, mode part disabled", false, true, false, false, false, false, false, kDisabledUnchecked, false,
         false, true, CheckPartBase::kUnchecked},
    };
    std::uint32_t t = 1000;
    for (const Case& c : cases) {
        MakeWindow();
        CheckPart* modePart = nullptr;
        if (c.mode != kNoPart) {
            modePart = MakeCheckPart(600, 20);
            ASSERT_NE(nullptr, modePart);
            if (c.mode == kChecked) modePart->SetChecked(true);
            if (c.mode == kDisabledUnchecked) modePart->SetEnabled(false);
            ASSERT_EQ(0, window->SetModePart(modePart));
        }
        player.settings = SobMessageSettings{};
        player.settings.skipReadText = c.skipRead;
        player.settings.fastForwardOnlyRead = c.fastForwardOnlyRead;
        player.settings.stopSkipAtUnread = c.stopAtUnread;
        player.settings.skipCancelRequest = c.cancelRequest;
        player.fastForward = c.keyHeld;
        // The poll before the message begins sees the click.
        clock().SetMs(t);
        if (c.click) {
            app.Input().OnKeyDown(VK_RETURN, 0);
            app.Input().OnKeyUp(VK_RETURN, 0);
        }
        app.Input().Poll();
        ASSERT_EQ(0, Begin("ab$cd&ef", c.read, c.allowSkip)) << c.name;
        EXPECT_EQ(c.skips ? Stepper::kSkipped : Stepper::kStarting, State()) << c.name;
        EXPECT_EQ(c.skips ? PenAfter(4) : PenAfter(0), window->PenX()) << c.name;
        if (modePart != nullptr) {
            EXPECT_EQ(c.partEnabled, modePart->IsEnabled()) << c.name;
            EXPECT_EQ(c.partState, modePart->State()) << c.name;
        }
        player.fastForward = false;
        panel.DeleteParts();
        t += 1000;
    }
}

TEST_F(SobMessageInputTest, TheFastForwardKeyFinishesThePageWhileTyping) {
    struct Case {
        const char* name;
        bool read;
        bool fastForwardOnlyRead;
        bool skips;
    };
    const Case cases[] = {
        {"unread", false, false, true},
        {"unread, key skips read only", false, true, false},
        {"read, key skips read only", true, true, true},
    };
    std::uint32_t t = 1000;
    for (const Case& c : cases) {
        MakeWindow();
        player.settings = SobMessageSettings{};
        player.settings.fastForwardOnlyRead = c.fastForwardOnlyRead;
        ASSERT_EQ(0, Begin("ab$cd&ef", c.read));
        Step(t);
        player.fastForward = true;
        Step(t + 1);
        player.fastForward = false;
        EXPECT_EQ(c.skips ? Stepper::kSkipped : Stepper::kTyping, State()) << c.name;
        EXPECT_EQ(c.skips ? PenAfter(4) : PenAfter(2), window->PenX()) << c.name;
        panel.DeleteParts();
        t += 1000;
    }
}

TEST_F(SobMessageInputTest, CheckingTheModePartFinishesEveryPageAtOnce) {
    MakeWindow();
    CheckPart* modePart = MakeCheckPart(600, 20);
    ASSERT_EQ(0, window->SetModePart(modePart));
    ASSERT_EQ(0, Begin("ab$cd&ef"));
    Step(1000);
    modePart->SetChecked(true);
    Step(1001);
    EXPECT_EQ(Stepper::kSkipped, State());
    EXPECT_EQ(PenAfter(4), window->PenX());
    // The next page, begun again, is finished at once too.
    ASSERT_EQ(0, window->Begin(true));
    EXPECT_EQ(Stepper::kSkipped, State());
    EXPECT_EQ(PenAfter(2), window->PenX());
}

TEST_F(SobMessageInputTest, BindingsTakeOnlyTheirPartTypes) {
    MakeWindow();
    UiPart* button = nullptr;
    ASSERT_EQ(0, panel.NewTextButton(&button, 0, 0, 20, 12, false, nullptr, nullptr, 0));
    EXPECT_EQ(1, window->SetNameBox(button, 0));
    EXPECT_EQ(1, window->SetModePart(button));
    EXPECT_EQ(nullptr, window->NameBox());
    EXPECT_EQ(nullptr, window->ModePart());
    CheckPart* check = MakeCheckPart(0, 0);
    EXPECT_EQ(0, window->SetModePart(check));
    EXPECT_EQ(check, window->ModePart());
    EXPECT_EQ(0, window->SetModePart(nullptr));
    EXPECT_EQ(nullptr, window->ModePart());
}

TEST_F(SobMessageInputTest, ADeletedModePartIsForgotten) {
    MakeWindow();
    CheckPart* modePart = MakeCheckPart(600, 20);
    ASSERT_EQ(0, window->SetModePart(modePart));
    modePart->SetChecked(true);
    ASSERT_EQ(0, panel.RemovePart(modePart));
    EXPECT_EQ(nullptr, window->ModePart());
    ASSERT_EQ(0, Begin("ab"));
    EXPECT_EQ(Stepper::kStarting, State());
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
}  // namespace sobwindowtest
