// What the SOB message window tests share: the UI bench (the game's part group over the real
// input devices and a canvas on a 1024 x 576 memory screen), a panel bound to its canvas that
// makes the window with the fixed-metric box font, a message text whose read flags the test
// sets, the layer scheduler on the bench's fake clock, scripted player settings and inputs
// (pointer button 0 and the fast-forward key), and a two-cell strip as the wait animation.
//
// The window is 400 x 80 at (100, 400), margins 8: with the 16-pixel box font a line holds
// 45 one-byte characters of 8 pixels before the wrap reserve, and a page three lines (pitch 20).
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/interfaces/task_scheduling.h"
#include "graphics/data/cell_image.h"
#include "scenario/interfaces/sob_message_player.h"
#include "scenario/text/message_text.h"
#include "scenario/text/sob_message_window.h"
#include "scenario/ui/ui_panel.h"
#include "tests/scenario/text/box_font.h"
#include "tests/support/message_block_writer.h"
#include "tests/support/ui_bench.h"

namespace sobwindowtest {

// A message text whose read flags live in a set the test can fill.
class FlaggedMessageText : public MessageText {
public:
    bool XM_METHOD TestReadFlag(std::uint8_t kind, std::uint16_t index) override {
        return read.count({kind, index}) != 0;
    }
    void XM_METHOD SetReadFlag(std::uint8_t kind, std::uint16_t index) override {
        read.insert({kind, index});
    }

    std::set<std::pair<std::uint8_t, std::uint16_t>> read;
};

// The player as the game will be: settings, pointer button 0 newly pressed (for one turn) and
// the fast-forward key.
class ScriptedPlayer : public SobMessageSettingsSource, public SobMessageInput {
public:
    SobMessageSettings MessageSettings() override { return settings; }
    bool IsPointerButton0Pressed() override { return button0; }
    bool IsFastForwardKeyHeld() override { return fastForward; }

    SobMessageSettings settings;
    bool button0 = false;
    bool fastForward = false;
};

class SobMessageWindowTest : public testsupport::UiBench {
protected:
    // The key bound to the page-forward action (19).
    static constexpr std::uint8_t kPageForwardKey = 57;  // DIK_SPACE

    void SetUp() override {
        UiBench::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(0, actions->AddBinding(19, 0, kPageForwardKey));
        panel.BindCanvas(&canvas);
        panel.SetGroup(&group);
        panel.SetSobMessagePlayer(&player, &player);
    }
    void TearDown() override {
        panel.DeleteParts();
        UiBench::TearDown();
    }

    // The window, made through the panel and inserted into the group.
    void MakeWindow(std::int32_t width = 400, std::int32_t height = 80) {
        UiPart* part = nullptr;
        ASSERT_EQ(0, panel.NewSobMessageWindow(&part, &text, &scheduler, 100, 400, width, height, &box,
                                               nullptr, nullptr, nullptr, nullptr, 10));
        window = static_cast<SobMessageWindow*>(part);
        ASSERT_EQ(0, group.InsertPart(window, -1));
    }
    // A two-cell 8 x 8 strip (green, blue) of 100 ms on the window's image at (300, 50).
    void MakeWaitAnimation() {
        ASSERT_EQ(0, strip.Create(16, 8, 32, 0));
        strip.FillValueXywh(0, 0, 8, 8, 0xFF00FF00u);
        strip.FillValueXywh(8, 0, 8, 8, 0xFF0000FFu);
        ASSERT_EQ(0, cells.Attach(&strip, 2, 100, nullptr, &window->WindowImage(), 300, 50, 0, 1, 1));
        window->SetWaitAnimation(&cells);
    }
    // Sets the message (unread unless marked read; each message has a read flag of its own).
    void SetMessage(const std::string& markup, bool read = false) {
        const std::uint16_t flag = ++lastFlag;
        block = msgblock::TextBlock(0, flag, markup);
        if (read) text.read.insert({0, flag});
        ASSERT_EQ(0, text.SetTextBlock(block.data(), static_cast<std::uint32_t>(block.size())));
    }
    // Sets the message and begins it.
    std::int32_t Begin(const std::string& markup, bool read = false, bool allowSkip = true) {
        SetMessage(markup, read);
        return window->Begin(allowSkip);
    }

    // One turn at `now` ms: the named keys ("enter", "space") are pressed and let go before the
    // poll, button 0 is pressed for this turn only, then the scheduler runs its due tasks.
    void Step(std::uint32_t now, const std::vector<std::string>& keys = {}, bool button0 = false) {
        clock().SetMs(now);
        for (const std::string& key : keys) {
            const WPARAM code = key == "space" ? VK_SPACE : VK_RETURN;
            app.Input().OnKeyDown(code, 0);
            app.Input().OnKeyUp(code, 0);
        }
        app.Input().Poll();
        player.button0 = button0;
        scheduler.RunDue(now);
        player.button0 = false;
    }

    std::uint8_t State() const { return window->Stepper()->state; }
    std::uint8_t LastToken() const { return window->Stepper()->lastToken; }
    // Pen x after n one-byte characters on a line (margin 8, 8 pixels each).
    static std::int32_t PenAfter(std::int32_t n) { return 8 + 8 * n; }

    texttest::BoxFont box{16};
    FlaggedMessageText text;
    TaskScheduler scheduler{clock()};
    ScriptedPlayer player;
    std::vector<std::uint8_t> block;
    std::uint16_t lastFlag = 0;
    Image strip;
    CellImage cells;
    // Last but the scheduler's tasks: its parts go before the group and the canvas.
    UiPanel panel;
    SobMessageWindow* window = nullptr;
};

}  // namespace sobwindowtest
