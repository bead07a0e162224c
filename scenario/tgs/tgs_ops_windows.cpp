// The message-window family: selection, placement, visibility and clearing (22-24, 29, 30,
// 117, 118) and the window animations (32-34).
#include <optional>

#include "scenario/tgs/tgs_frame.h"
#include "scenario/tgs/tgs_op_operands.h"

// Fills the op table for the message windows: each handler reads its operands by position through
// TgsOpOperands and passes them to the frame's op target. The lambdas capture nothing, so a
// handler finds its state through the frame it is called with. Most answer 0 as soon as the call
// is made. Op 33 instead hands back whatever TgsChainOp decides, and op 117 can answer -1.
void TgsFrame::InstallWindowOps() {
    SetOpHandler(22, [](TgsFrame& frame, std::uint32_t* words) {
        const std::int32_t window = TgsOpOperands(frame, words).Int(0);
        // A number outside 0 to kWindowCount - 1 leaves the selection as it was, and the op still
        // answers 0.
        if (window >= 0 && window < kWindowCount) frame.OpTarget().SelectWindow(window);
        return 0;
    });
    SetOpHandler(23, [](TgsFrame& frame, std::uint32_t* words) {
        const TgsOpOperands o(frame, words);
        frame.OpTarget().SetWindowPlacement(o.Int(0), o.Int(1), o.Int(2), o.Int(3), o.Int(4), o.Int(5));
        return 0;
    });
    SetOpHandler(24, [](TgsFrame& frame, std::uint32_t* words) {
        const TgsOpOperands o(frame, words);
        frame.OpTarget().PlaceWindowAtSlot(o.Int(0), o.Int(1), o.Int(2), o.Int(3));
        return 0;
    });
    SetOpHandler(29, [](TgsFrame& frame, std::uint32_t* words) {
        const TgsOpOperands o(frame, words);
        frame.OpTarget().ShowWindows(o.Flag(0), o.Int(1));
        return 0;
    });
    SetOpHandler(30, [](TgsFrame& frame, std::uint32_t* words) {
        frame.OpTarget().ClearWindows(TgsOpOperands(frame, words).Int(0));
        return 0;
    });
    SetOpHandler(32, [](TgsFrame& frame, std::uint32_t* words) {
        const TgsOpOperands o(frame, words);
        frame.OpTarget().ApplyWindowPanime(o.Text(0), o.Int(1));
        return 0;
    });
    SetOpHandler(33, [](TgsFrame& frame, std::uint32_t* words) {
        const TgsOpOperands o(frame, words);
        TgsFrameOps& ops = frame.OpTarget();
        const std::int32_t window = o.Int(0);
        // TgsChainOp gets both ways to be done with the window: stopping its effect outright, or
        // waiting for it with the cuttable flag it chooses itself. Both use the window number read
        // once above.
        return TgsChainOp(
            frame, o.Flag(1), [&] { ops.StopWindowEffect(window); },
            [&](bool cuttable) { return ops.WaitWindowEffect(window, cuttable); });
    });
    SetOpHandler(34, [](TgsFrame& frame, std::uint32_t* words) {
        frame.OpTarget().StopWindowEffect(TgsOpOperands(frame, words).Int(0));
        return 0;
    });
    SetOpHandler(117, [](TgsFrame& frame, std::uint32_t* words) {
        const TgsOpOperands o(frame, words);
        // A length the span refuses (a negative one, or one of weeks) fades in a single turn.
        const std::optional<TimeSpan> length = TimeSpan::FromWord(o.IntOr(1, 300));
        // Only -1 from FadeWindows reaches the caller; its other results are flattened to 0.
        return frame.OpTarget().FadeWindows(o.Flag(0), length.value_or(TimeSpan::Zero()), o.Flag(2)) == -1 ? -1 : 0;
    });
    SetOpHandler(118, [](TgsFrame& frame, std::uint32_t* words) {
        frame.OpTarget().SetWindowsVisible(TgsOpOperands(frame, words).Flag(0), true);
        return 0;
    });
}
