// The page-transition family: the image preload (90), rule mirroring (91, 92), the transitions
// and their back-page preparations (93-108) and the quake filter (109, 110).
#include "framework/images/image_loader_host.h"
#include "scenario/tgs/tgs_frame.h"
#include "scenario/tgs/tgs_op_operands.h"

// Each op below is reached only through this file's table, which the frame installs into its op
// table as it is made (`TgsFrame::InstallOpTable`); nothing calls an op by its name.
namespace {

constexpr std::int32_t kBackPage = 1;
constexpr std::int32_t kAllGroups = -1;

std::int32_t TextWord(const char* text) { return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(text)); }

// Ops 104-106: a new back-page background with its filter words from `filter` on and no slots.
// False when the image does not load (the op then ends without a transition).
bool PrepareBackBackground(TgsFrameOps& ops, const TgsOpOperands& o, std::uint32_t filter) {
    if (ops.SetBackgroundImage(o.Text(0), kBackPage) != 0) return false;
    ops.FilterBackground(o.Int(filter), o.Int(filter + 1), o.Int(filter + 2), o.Int(filter + 3), kBackPage);
    ops.ClearSlots(kBackPage, kAllGroups);
    return true;
}

// Ops 102, 103: the back page in one colour with no slots, then a cross.
std::int32_t CrossFromColour(TgsFrame& frame, std::uint32_t* words, std::uint32_t colour) {
    TgsFrameOps& ops = frame.OpTarget();
    ops.ClearBackground(colour, kBackPage);
    ops.ClearSlots(kBackPage, kAllGroups);
    ops.CrossTransition(TgsOpOperands(frame, words).Int(0));
    return 0;
}

std::int32_t PreloadImageOp(TgsFrame& frame, std::uint32_t* words) {
    frame.OpTarget().PreloadImage(TgsOpOperands(frame, words).Text(0));
    return 0;
}

std::int32_t MirrorRulesLeftRightOp(TgsFrame& frame, std::uint32_t* words) {
    frame.OpTarget().SetRuleMirror(0, TgsOpOperands(frame, words).Flag(0));
    return 0;
}

std::int32_t MirrorRulesTopBottomOp(TgsFrame& frame, std::uint32_t* words) {
    frame.OpTarget().SetRuleMirror(1, TgsOpOperands(frame, words).Flag(0));
    return 0;
}

std::int32_t CopyFrontToBackOp(TgsFrame& frame, std::uint32_t*) {
    frame.OpTarget().CopyFrontToBack();
    return 0;
}

std::int32_t WaitTransitionOp(TgsFrame& frame, std::uint32_t* words) {
    TgsFrameOps& ops = frame.OpTarget();
    return TgsChainOp(
        frame, TgsOpOperands(frame, words).Flag(0), [&] { ops.FinishTransition(); },
        [&](bool cuttable) { return ops.WaitTransition(cuttable); });
}

std::int32_t FinishTransitionOp(TgsFrame& frame, std::uint32_t*) {
    frame.OpTarget().FinishTransition();
    return 0;
}

std::int32_t CrossTransitionOp(TgsFrame& frame, std::uint32_t* words) {
    frame.OpTarget().CrossTransition(TgsOpOperands(frame, words).Int(0));
    return 0;
}

std::int32_t RuleTransitionOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    frame.OpTarget().RuleTransition(o.Int(0), o.Int(1), o.Int(2));
    return 0;
}

std::int32_t TransTransitionOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    frame.OpTarget().TransTransition(o.Int(0), o.Int(1), o.Int(2));
    return 0;
}

std::int32_t FilterTransitionOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    frame.OpTarget().FilterTransition(o.Int(0), o.Int(1), o.Int(2), o.Int(3), o.Int(4));
    return 0;
}

std::int32_t ScrollTransitionOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    frame.OpTarget().ScrollTransition(o.Int(0), o.Int(1), o.Int(2), o.Text(3));
    return 0;
}

std::int32_t RippleTransitionOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    frame.OpTarget().RippleTransition(o.Int(0), o.Text(1), o.Int(2), o.Int(3), o.Int(4), o.Int(5), o.Text(6));
    return 0;
}

std::int32_t CrossFromBlackOp(TgsFrame& frame, std::uint32_t* words) {
    return CrossFromColour(frame, words, 0);
}

std::int32_t CrossFromWhiteOp(TgsFrame& frame, std::uint32_t* words) {
    return CrossFromColour(frame, words, 0xFFFFFF);
}

std::int32_t CrossToBackgroundOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    if (PrepareBackBackground(frame.OpTarget(), o, 2)) frame.OpTarget().CrossTransition(o.Int(1));
    return 0;
}

std::int32_t RuleToBackgroundOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    if (PrepareBackBackground(frame.OpTarget(), o, 4)) frame.OpTarget().RuleTransition(o.Int(1), o.Int(2), o.Int(3));
    return 0;
}

std::int32_t TransToBackgroundOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    if (PrepareBackBackground(frame.OpTarget(), o, 4)) frame.OpTarget().TransTransition(o.Int(1), o.Int(2), o.Int(3));
    return 0;
}

std::int32_t CrossToSlotImageOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    TgsFrameOps& ops = frame.OpTarget();
    const std::int32_t index = o.Int(0);
    const char* name = o.Text(1);
    const std::int32_t preset = o.Int(2);
    const std::int32_t group = o.Int(5);
    ops.CopyFrontToBack();
    if (ops.SetSlotImage(index, name, kBackPage, group, o.Int(4)) > 0) return 0;
    if (name && preset >= 0) ops.PlaceSlot(index, preset, 0, kBackPage, group);
    ops.CrossTransition(o.IntOr(3, 300));
    return 0;
}

std::int32_t TransitionWithoutSlotsOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    TgsFrameOps& ops = frame.OpTarget();
    const std::int32_t duration = o.IntOr(0, 300);
    const std::int32_t rule = o.Int(1);
    ops.CopyFrontToBack();
    ops.ClearSlots(kBackPage, o.Int(3));
    if (rule < 0) {
        ops.CrossTransition(duration);
    } else {
        ops.RuleTransition(rule, duration, o.Int(2));
    }
    return 0;
}

// Word a is 0 for op 109; the ops pass no repeat count (0). Word e, the damping, is a text.
std::int32_t StartQuakeFilterOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    const char* const damping = o.Text(3);
    frame.OpTarget().StartQuakeFilter(0, o.Int(0), o.Int(1), o.Int(2), TextWord(damping), o.Int(4), o.Int(5), 0);
    return 0;
}

std::int32_t StartQuakeFilterGivenAOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    const char* const damping = o.Text(4);
    frame.OpTarget().StartQuakeFilter(o.Int(2), o.Int(0), o.Int(1), o.Int(3), TextWord(damping), o.Int(5), o.Int(6),
                                      0);
    return 0;
}

constexpr TgsOpEntry kTransitionOps[] = {
    {90, &PreloadImageOp},
    {91, &MirrorRulesLeftRightOp},
    {92, &MirrorRulesTopBottomOp},
    {93, &CopyFrontToBackOp},
    {94, &WaitTransitionOp},
    {95, &FinishTransitionOp},
    {96, &CrossTransitionOp},
    {97, &RuleTransitionOp},
    {98, &TransTransitionOp},
    {99, &FilterTransitionOp},
    {100, &ScrollTransitionOp},
    {101, &RippleTransitionOp},
    {102, &CrossFromBlackOp},
    {103, &CrossFromWhiteOp},
    {104, &CrossToBackgroundOp},
    {105, &RuleToBackgroundOp},
    {106, &TransToBackgroundOp},
    {107, &CrossToSlotImageOp},
    {108, &TransitionWithoutSlotsOp},
    {109, &StartQuakeFilterOp},
    {110, &StartQuakeFilterGivenAOp},
};

}  // namespace

// Decodes the picture into the program's image cache, so that its first showing finds it there:
// the loader host's answer (0; 1 the cache is off; 2 it does not decode), 1 without a host or a
// name.
std::int32_t TgsFrame::PreloadImage(const char* name) {
    if (!name || !*name || !g_imageLoaderHost) return 1;
    return g_imageLoaderHost->Preload(name);
}

void TgsFrame::InstallTransitionOps() {
    for (const TgsOpEntry& op : kTransitionOps) SetOpHandler(op.opcode, op.handler);
}

