// The opcode table's start and the message family: the read flag (12), choices (13, 17, 19),
// the deferred in-text ops (14, 26, 27), end of message (16), scene title (18), timed waits (20,
// 21) and the animated message (31). Ops 25 and 28 are the text output's.
#include <cstring>
#include <string>

#include "framework/runtime/time_span.h"
#include "framework/files/shift_jis.h"
#include "scenario/text/tgs_message_window.h"
#include "scenario/tgs/tgs_frame.h"
#include "scenario/tgs/tgs_op_operands.h"
#include "scenario/tgs/tgs_op_table.h"

namespace {

// The scene title keeps this many characters (a two-byte character counts as one).
constexpr std::size_t kSceneTitleCharacters = 40;
constexpr std::int32_t kMaxChoices = 8;
// Choices op 19 can mark; 5-7 are always enabled.
constexpr std::int32_t kMarkedChoices = 5;
constexpr std::int32_t kSkipButton = 5;
// FrameSettings byte 5: skip only text that was read.
constexpr std::uint32_t kSkipReadOnlySetting = 5;

std::int32_t DoNothing(TgsFrame&, std::uint32_t*) { return 0; }

// Op 16 step 1 and op 31 with its flag: hands the text over, finishing the reveals first when
// the history numbers pages and the text shows at once. True when text was handed over.
bool HandOverText(TgsFrame& frame) {
    TgsFrameOps& ops = frame.OpTarget();
    if (frame.PageNumbering() && ops.CheckSettingSkip() == 0) ops.FinishAllReveals();
    return ops.FlushText() == 0;
}

// The click wait after a message, then a new page: 0, or the wait's result.
std::int32_t WaitAndTurnPage(TgsFrame& frame, bool fresh) {
    TgsFrameOps& ops = frame.OpTarget();
    const std::int32_t result = ops.ClickWait(2, fresh);
    if (result != 0) return result;
    ops.NewPage();
    return 0;
}

}  // namespace

void TgsFrame::InstallOpTable() {
    for (std::uint32_t op = 0; op < kOpcodeCount; ++op) SetOpHandler(op, DoNothing);
    InstallMessageOps();
    InstallWindowOps();
    InstallLayerOps();
    InstallEffectOps();
    InstallTransitionOps();
    InstallSoundOps();
    // The op table is the one list of the ops a scene may use: the scene compiler checks scenes
    // against it, so an op it does not describe is not run.
    for (std::uint32_t op = 0; op < kOpcodeCount; ++op)
        if (!FindTgsOp(op)) SetOpHandler(op, DoNothing);
}

void TgsFrame::InstallMessageOps() {
    SetOpHandler(12, [](TgsFrame& frame, std::uint32_t* words) {
        TgsFrameOps& ops = frame.OpTarget();
        const bool read = ops.NameCurrentText(TgsOpOperands(frame, words).Int(0));
        if (!read && ops.SettingByte(kSkipReadOnlySetting) != 0) {
            ops.StopSkip();
            ops.SetButtonState(kSkipButton, 0);
        } else if (ops.ButtonState(kSkipButton) == 0) {
            ops.SetButtonState(kSkipButton, 1);
        }
        return 0;
    });
    SetOpHandler(13, [](TgsFrame& frame, std::uint32_t* words) {
        const TgsOpOperands operands(frame, words);
        // The click wait before the choices are listed may run the system's scripts (a save, the
        // settings), which may free what the script gave them in: they are listed from copies.
        std::string kept[kMaxChoices];
        const char* choices[kMaxChoices] = {};
        std::int32_t count = 0;
        while (count < kMaxChoices && operands.Given(static_cast<std::uint32_t>(count) + 1)) {
            if (const char* const text = operands.Text(static_cast<std::uint32_t>(count) + 1)) {
                kept[count] = text;
                choices[count] = kept[count].c_str();
            }
            ++count;
        }
        return frame.OpTarget().ShowChoices(choices, count, operands.Int(9));
    });
    SetOpHandler(14, [](TgsFrame& frame, std::uint32_t* words) {
        return TgsDeferredOp(frame, 14, words, {}, [&](const TgsOpOperands&) { frame.OpTarget().NewLineInWindow(); });
    });
    SetOpHandler(16, [](TgsFrame& frame, std::uint32_t*) {
        const bool fresh = frame.Modes().resuming ? frame.Modes().clickWait != 0 : HandOverText(frame);
        return WaitAndTurnPage(frame, fresh);
    });
    SetOpHandler(17, [](TgsFrame& frame, std::uint32_t*) {
        TgsFrameOps& ops = frame.OpTarget();
        if (!frame.Modes().resuming) {
            if (frame.Executor().outputLength != 0 || frame.ChoiceCount() == 0) return 0;
            frame.choicesShown = 1;
        }
        const std::int32_t result = ops.ChoiceWait();
        frame.choicesShown = 0;
        if (result != 0) return result;
        ops.NewPage();
        return 0;
    });
    SetOpHandler(18, [](TgsFrame& frame, std::uint32_t* words) {
        frame.OpTarget().SetSceneTitle(TgsOpOperands(frame, words).Text(0));
        return 0;
    });
    SetOpHandler(19, [](TgsFrame& frame, std::uint32_t* words) {
        const std::int32_t n = TgsOpOperands(frame, words).Int(0);
        if (n >= 0 && n < kMarkedChoices) frame.OpTarget().MarkChoiceDisabled(n);
        return 0;
    });
    // No cut flag: while a chain runs the op only counts it on.
    SetOpHandler(20, [](TgsFrame& frame, std::uint32_t* words) {
        // A word the span refuses (a negative one would be weeks of waiting) waits for nothing.
        const std::optional<TimeSpan> ms = TimeSpan::FromWord(TgsOpOperands(frame, words).Int(0));
        if (!ms) return 0;
        return TgsChainOp(frame, true, [] {}, [&](bool) { return frame.OpTarget().WaitMs(*ms, true); });
    });
    SetOpHandler(21, [](TgsFrame& frame, std::uint32_t* words) {
        // Nothing cuts this wait: a word the span refuses waits for nothing and leaves skipping on.
        const std::optional<TimeSpan> ms = TimeSpan::FromWord(TgsOpOperands(frame, words).Int(0));
        if (!ms) return 0;
        TgsFrameOps& ops = frame.OpTarget();
        ops.StopSkip();
        return ops.WaitMsUncut(*ms) < 0 ? -1 : 0;
    });
    SetOpHandler(26, [](TgsFrame& frame, std::uint32_t* words) {
        return TgsDeferredOp(frame, 26, words, {}, [&](const TgsOpOperands&) { frame.OpTarget().BeginRubySpan(); });
    });
    SetOpHandler(27, [](TgsFrame& frame, std::uint32_t* words) {
        return TgsDeferredOp(frame, 27, words, {0},
                             [&](const TgsOpOperands& operands) { frame.OpTarget().DrawRuby(operands.Text(0)); });
    });
    SetOpHandler(31, [](TgsFrame& frame, std::uint32_t* words) {
        const TgsOpOperands operands(frame, words);
        TgsFrameOps& ops = frame.OpTarget();
        if (frame.Modes().resuming) return WaitAndTurnPage(frame, true);
        bool handed = false;
        if (operands.Flag(3)) {
            handed = HandOverText(frame);
        } else if (frame.Scenario().readFlagNumber >= 0) {
            frame.SetReadFlag(static_cast<std::uint32_t>(frame.Scenario().readFlagNumber));
        }
        ops.AnimateMessageWindow(operands.Text(0), operands.IntOr(1, 500), operands.Int(2));
        return handed ? WaitAndTurnPage(frame, true) : 0;
    });
}

void TgsFrame::MarkChoiceDisabled(std::int32_t n) {
    if (n >= 0 && n < kMarkedChoices) m_scenario.choiceMarks[n] = 1;
}

void TgsFrame::SetSceneTitle(const char* title) {
    const std::size_t n = ShiftJisBytesOfCharacters(title, kSceneTitleCharacters);
    if (n != 0) std::memcpy(sceneTitle, title, n);
    std::memset(sceneTitle + n, 0, sizeof sceneTitle - n);
}

void TgsFrame::NewLineInWindow() {
    if (!m_historyDrawing && m_activeWindow) m_activeWindow->NewLine();
}

void TgsFrame::BeginRubySpan() {
    if (m_activeWindow) m_activeWindow->BeginRubySpan();
}

void TgsFrame::DrawRuby(const char* text) {
    if (m_activeWindow) m_activeWindow->DrawRuby(text, nullptr);
}

void TgsFrame::FinishAllReveals() {
    for (TgsMessageWindow* window : m_windows)
        if (window) window->FinishReveal();
}
