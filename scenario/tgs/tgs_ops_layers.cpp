// The layer family: background records (35-45), the background animation (68-73), the
// character tint (74) and the sprite slots (75-82).
#include "scenario/tgs/tgs_frame.h"
#include "scenario/tgs/tgs_op_operands.h"

// Each op below is reached only through this file's table, which the frame installs into its op
// table as it is made (`TgsFrame::InstallOpTable`); nothing calls an op by its name.
namespace {

// Background-animation control codes.
constexpr std::int32_t kAnimeStart = 1;
// Sent as the stop half of op 73, when the chain cuts the animation instead of waiting for it.
constexpr std::int32_t kAnimeStop = 4;
// Sent by op 72, the counterpart of op 71, which waits for the label.
constexpr std::int32_t kAnimeLeaveLabel = 5;

std::int32_t SetBackgroundImageOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    frame.OpTarget().SetBackgroundImage(o.Text(0), o.Int(1));
    return 0;
}

std::int32_t ClearBackgroundOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    // Operands are signed words, and the cast keeps the bits of one whose top bit is set: -1
    // arrives as 4294967295.
    frame.OpTarget().ClearBackground(static_cast<std::uint32_t>(o.Int(0)), o.Int(1));
    return 0;
}

std::int32_t SetBackgroundColourOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    frame.OpTarget().SetBackgroundColour(static_cast<std::uint32_t>(o.Int(0)), o.Int(1));
    return 0;
}

std::int32_t FilterBackgroundOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    frame.OpTarget().FilterBackground(o.Int(0), o.Int(1), o.Int(2), o.Int(3), o.Int(4));
    return 0;
}

std::int32_t BlurBackgroundOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    frame.OpTarget().BlurBackground(o.Int(0), o.Int(1));
    return 0;
}

std::int32_t ScrollBackgroundOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    frame.OpTarget().ScrollBackground(o.Int(0), o.Int(1), o.Int(2));
    return 0;
}

// Ops 41 and 42 share one call and differ in its first argument, so a change to `FreezeBackground`
// affects both.
std::int32_t FreezeBackgroundOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    frame.OpTarget().FreezeBackground(true, o.Int(0), o.Int(1));
    return 0;
}

std::int32_t UnfreezeBackgroundOp(TgsFrame& frame, std::uint32_t* words) {
    // The single operand goes where op 41 puts its operand 0; the third argument, which op 41
    // reads from operand 1, is fixed at 0.
    frame.OpTarget().FreezeBackground(false, TgsOpOperands(frame, words).Int(0), 0);
    return 0;
}

std::int32_t SetBackgroundRectOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    frame.OpTarget().SetBackgroundRect(o.Int(0), o.Int(1), o.Int(2), o.Int(3), o.Int(4));
    return 0;
}

// An omitted operand 1 or 2 becomes 512 or 288, as in op 46, so both ops agree on the default
// point.
std::int32_t ZoomBackgroundOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    frame.OpTarget().ZoomBackground(o.Text(0), o.IntOr(1, 512), o.IntOr(2, 288), o.Int(3));
    return 0;
}

// Operands 2 and 3 have no defaults of their own and read as 0 when left off, unlike the 512 and
// 288 of op 44.
std::int32_t RotateBackgroundOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    frame.OpTarget().RotateBackground(o.Int(0), o.Text(1), o.Int(2), o.Int(3), o.Int(4));
    return 0;
}

// The third argument is fixed at 0, so the scene's operand 2 lands in the fourth.
std::int32_t SetBackgroundAnimeOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    frame.OpTarget().SetBackgroundAnime(o.Text(0), o.Int(1), 0, o.Int(2));
    return 0;
}

std::int32_t ClearBackgroundAnimeOp(TgsFrame& frame, std::uint32_t* words) {
    // Clearing is the set call of op 68 with no name. The page is operand 0 here because the name
    // and number before it have fallen away.
    frame.OpTarget().SetBackgroundAnime(nullptr, 0, 0, TgsOpOperands(frame, words).Int(0));
    return 0;
}

std::int32_t StartBackgroundAnimeOp(TgsFrame& frame, std::uint32_t* words) {
    frame.OpTarget().ControlBackgroundAnime(TgsOpOperands(frame, words).Int(0), kAnimeStart, 0, 0);
    return 0;
}

std::int32_t WaitBackgroundAnimeLabelOp(TgsFrame& frame, std::uint32_t* words) {
    // Only -1, which ends the run, is handed back. Any other result becomes 0 so that the frame
    // does not take it for an answer of its own.
    return frame.OpTarget().WaitBackgroundAnimeLabel(TgsOpOperands(frame, words).Int(0)) == -1 ? -1 : 0;
}

std::int32_t LeaveBackgroundAnimeLabelOp(TgsFrame& frame, std::uint32_t* words) {
    frame.OpTarget().ControlBackgroundAnime(TgsOpOperands(frame, words).Int(0), kAnimeLeaveLabel, 0, 0);
    return 0;
}

std::int32_t WaitBackgroundAnimeOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    TgsFrameOps& ops = frame.OpTarget();
    const std::int32_t page = o.Int(0);
    // Cutting goes through the control call with `kAnimeStop`, and waiting through a call of its
    // own. Both callbacks refer to locals of this op, so they must not be kept after `TgsChainOp`
    // returns.
    return TgsChainOp(
        frame, o.Flag(1), [&] { ops.ControlBackgroundAnime(page, kAnimeStop, 0, 0); },
        [&](bool cuttable) { return ops.WaitBackgroundAnime(page, cuttable); });
}

std::int32_t SetCharacterTintOp(TgsFrame& frame, std::uint32_t* words) {
    frame.OpTarget().SetCharacterTint(TgsOpOperands(frame, words).Flag(0));
    return 0;
}

// A negative preset means "keep the sprite where it is". With -1 an occupied slot only changes its
// image, while an empty one, having no place to keep, is placed at preset 0. An omitted preset
// reads as 0 and so does place the sprite.
std::int32_t SetSlotImageOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    TgsFrameOps& ops = frame.OpTarget();
    const std::int32_t index = o.Int(0);
    const char* name = o.Text(1);
    std::int32_t preset = o.Int(2);
    const std::int32_t page = o.Int(3);
    const std::int32_t group = o.Int(5);
    if (preset < 0) {
        bool empty = false;
        // The slot has to be looked up before `SetSlotImage`, since afterwards it could no longer
        // be told whether it was empty. When the look-up fails the op ends here and the image is
        // not set either.
        if (!ops.LookUpSlot(index, page, group, &empty)) return 0;
        if (empty) preset = 0;
    }
    ops.SetSlotImage(index, name, page, group, o.Int(4));
    // Placing follows the image, and is skipped when no name was given or the preset is still
    // negative. Without a name `SetSlotImage` has still been called, with null.
    if (name && preset >= 0) ops.PlaceSlot(index, preset, 0, page, group);
    return 0;
}

std::int32_t FilterSlotOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    frame.OpTarget().FilterSlot(o.Int(0), o.Int(1), o.Int(2), o.Int(3), o.Int(4), o.Int(5));
    return 0;
}

std::int32_t BlurSlotOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    frame.OpTarget().BlurSlot(o.Int(0), o.Int(1), o.Int(2), o.Int(3));
    return 0;
}

// Operand 1 is the preset, the argument op 75 fills from its own operand 2. Operand 2 is the one
// op 75 fixes at 0. A negative preset is passed on here without op 75's check for an empty slot.
std::int32_t PlaceSlotOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    frame.OpTarget().PlaceSlot(o.Int(0), o.Int(1), o.Int(2), o.Int(3), o.Int(4));
    return 0;
}

std::int32_t MoveSlotOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    frame.OpTarget().MoveSlot(o.Int(0), o.Int(1), o.Int(2), o.Int(3), o.Int(4));
    return 0;
}

std::int32_t BringSlotToFrontOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    // The closing true is not open to the scene; op 81 passes the same to `SendSlotToBack`.
    frame.OpTarget().BringSlotToFront(o.Int(0), o.Int(1), o.Int(2), true);
    return 0;
}

std::int32_t SendSlotToBackOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    frame.OpTarget().SendSlotToBack(o.Int(0), o.Int(1), o.Int(2), true);
    return 0;
}

std::int32_t ClearSlotsOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    frame.OpTarget().ClearSlots(o.Int(0), o.Int(1));
    return 0;
}

// The numbers jump from 45 to 68 because 46 to 67 are effect ops. A new op also needs an entry in
// `kTgsOpTable`, or `InstallOpTable` replaces its handler with `DoNothing`.
constexpr TgsOpEntry kLayerOps[] = {
    {35, &SetBackgroundImageOp},
    {36, &ClearBackgroundOp},
    {37, &SetBackgroundColourOp},
    {38, &FilterBackgroundOp},
    {39, &BlurBackgroundOp},
    {40, &ScrollBackgroundOp},
    {41, &FreezeBackgroundOp},
    {42, &UnfreezeBackgroundOp},
    {43, &SetBackgroundRectOp},
    {44, &ZoomBackgroundOp},
    {45, &RotateBackgroundOp},
    {68, &SetBackgroundAnimeOp},
    {69, &ClearBackgroundAnimeOp},
    {70, &StartBackgroundAnimeOp},
    {71, &WaitBackgroundAnimeLabelOp},
    {72, &LeaveBackgroundAnimeLabelOp},
    {73, &WaitBackgroundAnimeOp},
    {74, &SetCharacterTintOp},
    {75, &SetSlotImageOp},
    {76, &FilterSlotOp},
    {77, &BlurSlotOp},
    {78, &PlaceSlotOp},
    {79, &MoveSlotOp},
    {80, &BringSlotToFrontOp},
    {81, &SendSlotToBackOp},
    {82, &ClearSlotsOp},
};

}  // namespace

// The layer and effect tables share no opcode, so the order of these two installers does not
// matter. An opcode listed in both would go to the effect op, which is installed later.
void TgsFrame::InstallLayerOps() {
    for (const TgsOpEntry& op : kLayerOps) SetOpHandler(op.opcode, op.handler);
}

