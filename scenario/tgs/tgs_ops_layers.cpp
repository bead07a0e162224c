// The layer family: background records (35-45), the background animation (68-73), the
// character tint (74) and the sprite slots (75-82).
#include "scenario/tgs/tgs_frame.h"
#include "scenario/tgs/tgs_op_operands.h"

namespace {

// Background-animation control codes.
constexpr std::int32_t kAnimeStart = 1;
constexpr std::int32_t kAnimeStop = 4;
constexpr std::int32_t kAnimeLeaveLabel = 5;

}  // namespace

void TgsFrame::InstallLayerOps() {
    SetOpHandler(35, [](TgsFrame& frame, std::uint32_t* words) {
        const TgsOpOperands o(frame, words);
        frame.OpTarget().SetBackgroundImage(o.Text(0), o.Int(1));
        return 0;
    });
    SetOpHandler(36, [](TgsFrame& frame, std::uint32_t* words) {
        const TgsOpOperands o(frame, words);
        frame.OpTarget().ClearBackground(static_cast<std::uint32_t>(o.Int(0)), o.Int(1));
        return 0;
    });
    SetOpHandler(37, [](TgsFrame& frame, std::uint32_t* words) {
        const TgsOpOperands o(frame, words);
        frame.OpTarget().SetBackgroundColour(static_cast<std::uint32_t>(o.Int(0)), o.Int(1));
        return 0;
    });
    SetOpHandler(38, [](TgsFrame& frame, std::uint32_t* words) {
        const TgsOpOperands o(frame, words);
        frame.OpTarget().FilterBackground(o.Int(0), o.Int(1), o.Int(2), o.Int(3), o.Int(4));
        return 0;
    });
    SetOpHandler(39, [](TgsFrame& frame, std::uint32_t* words) {
        const TgsOpOperands o(frame, words);
        frame.OpTarget().BlurBackground(o.Int(0), o.Int(1));
        return 0;
    });
    SetOpHandler(40, [](TgsFrame& frame, std::uint32_t* words) {
        const TgsOpOperands o(frame, words);
        frame.OpTarget().ScrollBackground(o.Int(0), o.Int(1), o.Int(2));
        return 0;
    });
    SetOpHandler(41, [](TgsFrame& frame, std::uint32_t* words) {
        const TgsOpOperands o(frame, words);
        frame.OpTarget().FreezeBackground(true, o.Int(0), o.Int(1));
        return 0;
    });
    SetOpHandler(42, [](TgsFrame& frame, std::uint32_t* words) {
        frame.OpTarget().FreezeBackground(false, TgsOpOperands(frame, words).Int(0), 0);
        return 0;
    });
    SetOpHandler(43, [](TgsFrame& frame, std::uint32_t* words) {
        const TgsOpOperands o(frame, words);
        frame.OpTarget().SetBackgroundRect(o.Int(0), o.Int(1), o.Int(2), o.Int(3), o.Int(4));
        return 0;
    });
    SetOpHandler(44, [](TgsFrame& frame, std::uint32_t* words) {
        const TgsOpOperands o(frame, words);
        frame.OpTarget().ZoomBackground(o.Text(0), o.IntOr(1, 512), o.IntOr(2, 288), o.Int(3));
        return 0;
    });
    SetOpHandler(45, [](TgsFrame& frame, std::uint32_t* words) {
        const TgsOpOperands o(frame, words);
        frame.OpTarget().RotateBackground(o.Int(0), o.Text(1), o.Int(2), o.Int(3), o.Int(4));
        return 0;
    });
    SetOpHandler(68, [](TgsFrame& frame, std::uint32_t* words) {
        const TgsOpOperands o(frame, words);
        frame.OpTarget().SetBackgroundAnime(o.Text(0), o.Int(1), 0, o.Int(2));
        return 0;
    });
    SetOpHandler(69, [](TgsFrame& frame, std::uint32_t* words) {
        frame.OpTarget().SetBackgroundAnime(nullptr, 0, 0, TgsOpOperands(frame, words).Int(0));
        return 0;
    });
    SetOpHandler(70, [](TgsFrame& frame, std::uint32_t* words) {
        frame.OpTarget().ControlBackgroundAnime(TgsOpOperands(frame, words).Int(0), kAnimeStart, 0, 0);
        return 0;
    });
    SetOpHandler(71, [](TgsFrame& frame, std::uint32_t* words) {
        return frame.OpTarget().WaitBackgroundAnimeLabel(TgsOpOperands(frame, words).Int(0)) == -1 ? -1 : 0;
    });
    SetOpHandler(72, [](TgsFrame& frame, std::uint32_t* words) {
        frame.OpTarget().ControlBackgroundAnime(TgsOpOperands(frame, words).Int(0), kAnimeLeaveLabel, 0, 0);
        return 0;
    });
    SetOpHandler(73, [](TgsFrame& frame, std::uint32_t* words) {
        const TgsOpOperands o(frame, words);
        TgsFrameOps& ops = frame.OpTarget();
        const std::int32_t page = o.Int(0);
        return TgsChainOp(
            frame, o.Flag(1), [&] { ops.ControlBackgroundAnime(page, kAnimeStop, 0, 0); },
            [&](bool cuttable) { return ops.WaitBackgroundAnime(page, cuttable); });
    });
    SetOpHandler(74, [](TgsFrame& frame, std::uint32_t* words) {
        frame.OpTarget().SetCharacterTint(TgsOpOperands(frame, words).Flag(0));
        return 0;
    });
    SetOpHandler(75, [](TgsFrame& frame, std::uint32_t* words) {
        const TgsOpOperands o(frame, words);
        TgsFrameOps& ops = frame.OpTarget();
        const std::int32_t index = o.Int(0);
        const char* name = o.Text(1);
        std::int32_t preset = o.Int(2);
        const std::int32_t page = o.Int(3);
        const std::int32_t group = o.Int(5);
        if (preset < 0) {
            bool empty = false;
            if (!ops.LookUpSlot(index, page, group, &empty)) return 0;
            if (empty) preset = 0;
        }
        ops.SetSlotImage(index, name, page, group, o.Int(4));
        if (name && preset >= 0) ops.PlaceSlot(index, preset, 0, page, group);
        return 0;
    });
    SetOpHandler(76, [](TgsFrame& frame, std::uint32_t* words) {
        const TgsOpOperands o(frame, words);
        frame.OpTarget().FilterSlot(o.Int(0), o.Int(1), o.Int(2), o.Int(3), o.Int(4), o.Int(5));
        return 0;
    });
    SetOpHandler(77, [](TgsFrame& frame, std::uint32_t* words) {
        const TgsOpOperands o(frame, words);
        frame.OpTarget().BlurSlot(o.Int(0), o.Int(1), o.Int(2), o.Int(3));
        return 0;
    });
    SetOpHandler(78, [](TgsFrame& frame, std::uint32_t* words) {
        const TgsOpOperands o(frame, words);
        frame.OpTarget().PlaceSlot(o.Int(0), o.Int(1), o.Int(2), o.Int(3), o.Int(4));
        return 0;
    });
    SetOpHandler(79, [](TgsFrame& frame, std::uint32_t* words) {
        const TgsOpOperands o(frame, words);
        frame.OpTarget().MoveSlot(o.Int(0), o.Int(1), o.Int(2), o.Int(3), o.Int(4));
        return 0;
    });
    SetOpHandler(80, [](TgsFrame& frame, std::uint32_t* words) {
        const TgsOpOperands o(frame, words);
        frame.OpTarget().BringSlotToFront(o.Int(0), o.Int(1), o.Int(2), true);
        return 0;
    });
    SetOpHandler(81, [](TgsFrame& frame, std::uint32_t* words) {
        const TgsOpOperands o(frame, words);
        frame.OpTarget().SendSlotToBack(o.Int(0), o.Int(1), o.Int(2), true);
        return 0;
    });
    SetOpHandler(82, [](TgsFrame& frame, std::uint32_t* words) {
        const TgsOpOperands o(frame, words);
        frame.OpTarget().ClearSlots(o.Int(0), o.Int(1));
        return 0;
    });
}
