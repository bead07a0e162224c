// The layer-effect family: background effects (46-58), screen-effect slots (59-67), sprite
// effects (83-89) and the quake (111-114).
#include "scenario/tgs/tgs_frame.h"
#include "scenario/tgs/tgs_op_operands.h"

// Each op below is reached only through this file's table, which the frame installs into its op
// table as it is made (`TgsFrame::InstallOpTable`); nothing calls an op by its name.
namespace {

// Ops 50, 52 and 53 share the centre form's nine words from `first` on.
void ReadBlurCentre(const TgsOpOperands& o, std::uint32_t first, TgsBgBlurArgs& args) {
    // Omitted x and y fall back to 512 and 288, the pair ops 46 and 56 also use. The last word
    // read here is `first` + 8, so a caller's own operands begin at `first` + 9.
    args.x = o.IntOr(first, 512);
    args.y = o.IntOr(first + 1, 288);
    // Zooms and angles travel as texts, the form the op table uses for decimals such as "1.25", so
    // an omitted one is handed on as no text rather than as 0.
    args.startZoom = o.Text(first + 2);
    args.startAngle = o.Text(first + 3);
    args.endZoom = o.Text(first + 4);
    args.endAngle = o.Text(first + 5);
    args.duration = o.IntOr(first + 6, 1000);
    args.alpha = o.Int(first + 7);
    args.easing = o.Text(first + 8);
}

// Ops 51, 54 and 55 share the path form's five words from `first` on. False when the path is
// no text: the effect would take the words for the centre form.
bool ReadBlurPath(const TgsOpOperands& o, std::uint32_t first, TgsBgBlurArgs& args) {
    // On false only `path` has been written here and the remaining fields keep what the caller's
    // struct held, so the caller has to drop the args instead of starting the effect.
    args.path = o.Text(first);
    if (!args.path) return false;
    args.spline = o.Int(first + 1);
    args.duration = o.IntOr(first + 2, 1000);
    args.alpha = o.Int(first + 3);
    args.easing = o.Text(first + 4);
    return true;
}

// Drawn into the image: flips, blend, start delay, page, wait, may be cut short from `first` on.
void ReadBlurDrawing(const TgsOpOperands& o, std::uint32_t first, TgsBgBlurArgs& args) {
    // This reads seven words, `first` to `first` + 6. Setting `intoImage` here is what tells ops
    // 52 to 55 apart from ops 50 and 51, which use the same two start calls but read only a blend
    // and a page after the shared words.
    args.intoImage = true;
    args.flipH = o.Int(first);
    args.flipV = o.Int(first + 1);
    args.blend = o.Int(first + 2);
    args.startDelay = o.Int(first + 3);
    args.page = o.Int(first + 4);
    args.wait = o.Flag(first + 5);
    args.mayCutShort = o.Flag(first + 6);
}

// A blur that waits for its effect ends the run on a quit.
std::int32_t BlurResult(std::int32_t result) { return result == -1 ? -1 : 0; }

// Operands 1 to 3 have defaults of their own (512, 288 and 1000); the text in operand 0 has none,
// so leaving it off hands the effect no text.
std::int32_t StartBgZoomOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    frame.OpTarget().StartBgZoom(o.Text(0), o.IntOr(1, 512), o.IntOr(2, 288), o.IntOr(3, 1000), o.Text(4),
                                 o.Int(5));
    return 0;
}

// Only operand 4 has a default of its own. Operands 2 and 3 become 0 when left off, unlike the 512
// and 288 of op 46.
std::int32_t StartBgRotOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    frame.OpTarget().StartBgRot(o.Int(0), o.Text(1), o.Int(2), o.Int(3), o.IntOr(4, 1000), o.Text(5), o.Int(6));
    return 0;
}

// The scene's operand order is not the call's: operand 5 goes first and the text in operand 0
// second. Adding an operand in the middle would shift these indices.
std::int32_t StartBgPanimeOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    frame.OpTarget().StartBgPanime(o.Int(5), o.Text(0), o.IntOr(1, 1000), o.Int(2), o.Int(3), o.Int(4), o.Int(6));
    return 0;
}

std::int32_t ApplyBgPanimeOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    frame.OpTarget().ApplyBgPanime(o.Text(0), o.Int(1));
    return 0;
}

// The centre form fills words 0 to 8, so blend is word 9 and page word 10. The flips, the start
// delay and the wait are not operands of this op and keep the defaults of `TgsBgBlurArgs`.
std::int32_t BgBlurOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    TgsBgBlurArgs args;
    ReadBlurCentre(o, 0, args);
    args.blend = o.Int(9);
    args.page = o.Int(10);
    return BlurResult(frame.OpTarget().StartBgBlur(args));
}

// The path form fills words 0 to 4, which puts blend at 5 and page at 6. Without a path the op
// returns the result of `TgsDamagedOp` and no effect is started.
std::int32_t BgBlurPathOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    TgsBgBlurArgs args;
    if (!ReadBlurPath(o, 0, args)) return TgsDamagedOp(frame);
    args.blend = o.Int(5);
    args.page = o.Int(6);
    return BlurResult(frame.OpTarget().StartBgBlurPath(args));
}

// Words 0 to 8 are the centre form and 9 to 15 the drawing words, so the page is word 13 (9 + 4)
// and the wait flag word 14.
std::int32_t BgBlurIntoImageOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    TgsBgBlurArgs args;
    ReadBlurCentre(o, 0, args);
    ReadBlurDrawing(o, 9, args);
    return BlurResult(frame.OpTarget().StartBgBlur(args));
}

// The file name in word 0 moves everything after it by one against op 52: the centre form is words
// 1 to 9, the drawing words are 10 to 16, and the page is word 14.
std::int32_t BgBlurImageFileOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    TgsBgBlurArgs args;
    args.imageFile = o.Text(0);
    ReadBlurCentre(o, 1, args);
    ReadBlurDrawing(o, 10, args);
    return BlurResult(frame.OpTarget().StartBgBlur(args));
}

// The path form is shorter than the centre form, so the drawing words start at 5 instead of 9: the
// page is word 9 and the wait flag word 10.
std::int32_t BgBlurPathIntoImageOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    TgsBgBlurArgs args;
    if (!ReadBlurPath(o, 0, args)) return TgsDamagedOp(frame);
    ReadBlurDrawing(o, 5, args);
    return BlurResult(frame.OpTarget().StartBgBlurPath(args));
}

// With the file name in word 0, the path is word 1 and the drawing words are 6 to 12. Only a
// missing path is refused; a missing file name is passed on as it is.
std::int32_t BgBlurPathImageFileOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    TgsBgBlurArgs args;
    args.imageFile = o.Text(0);
    if (!ReadBlurPath(o, 1, args)) return TgsDamagedOp(frame);
    ReadBlurDrawing(o, 6, args);
    return BlurResult(frame.OpTarget().StartBgBlurPath(args));
}

// The centre comes first with the same defaults as in the blur ops, but just two texts follow it,
// where the centre form has four before its duration.
std::int32_t ApplyBgBlurTextOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    frame.OpTarget().ApplyBgBlurText(o.IntOr(0, 512), o.IntOr(1, 288), o.Text(2), o.Text(3), o.Int(4));
    return 0;
}

std::int32_t WaitPageEffectOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    TgsFrameOps& ops = frame.OpTarget();
    const std::int32_t page = o.Int(0);
    // The callbacks capture locals by reference, so `TgsChainOp` has to be done with them by the
    // time it returns. Both use the one `page` read above, so the stop and the wait act on the
    // same page.
    return TgsChainOp(
        frame, o.Flag(1), [&] { ops.StopPageEffect(page); },
        [&](bool cuttable) { return ops.WaitPageEffect(page, cuttable); });
}

std::int32_t StopPageEffectOp(TgsFrame& frame, std::uint32_t* words) {
    frame.OpTarget().StopPageEffect(TgsOpOperands(frame, words).Int(0));
    return 0;
}

std::int32_t StartNoiseOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    frame.OpTarget().StartNoise(o.Int(0), o.Int(1), o.Int(2), o.Int(3));
    return 0;
}

// Operand 4 is handed over first, then 0 to 3, then 5 to 8: scene words 1, 2, 3, 4, 9 start the
// call as (9, 1, 2, 3, 4).
std::int32_t StartBgRastHazeOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    frame.OpTarget().StartBgRastHaze(o.Int(4), o.Int(0), o.Int(1), o.Int(2), o.Int(3), o.Int(5), o.Int(6),
                                     o.Int(7), o.Int(8));
    return 0;
}

// The last operand becomes the first argument: words 10, 20, 30, 2 make the call (2, 10, 20, 30).
std::int32_t StartBgLoopOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    frame.OpTarget().StartBgLoop(o.Int(3), o.Int(0), o.Int(1), o.Int(2));
    return 0;
}

std::int32_t StartScreenPartsOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    frame.OpTarget().StartScreenParts(o.Text(0), o.Int(1), o.Int(2), o.Int(3), o.Int(4), o.Int(5), o.Int(6));
    return 0;
}

// Operand 0 falls back to 2000 here, not to the 1000 that most timed background ops in this family
// use for a missing duration.
std::int32_t StartBgCrossOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    frame.OpTarget().StartBgCross(o.IntOr(0, 2000), o.Int(1), o.Int(2), o.Int(3));
    return 0;
}

std::int32_t StartWeatherOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    frame.OpTarget().StartWeather(o.Int(0), o.Int(1), o.Int(2), o.Int(3), o.Text(4), o.Int(5), o.Int(6));
    return 0;
}

// The slot number is passed on unchecked, as in op 66; only op 67 tests its range before acting.
std::int32_t ChangeScreenEffectOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    frame.OpTarget().ChangeScreenEffect(o.Int(0), o.Int(1), o.Int(2));
    return 0;
}

std::int32_t StopScreenEffectOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    frame.OpTarget().StopScreenEffect(o.Int(0), o.Flag(1));
    return 0;
}

std::int32_t WaitScreenEffectOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    TgsFrameOps& ops = frame.OpTarget();
    const std::int32_t slot = o.Int(0);
    // A slot outside 0 to 2 ends the op before the chain is consulted, so slot 3 neither stops nor
    // waits for anything. An omitted slot reads as 0 and therefore waits on the first one.
    if (slot < 0 || slot > 2) return 0;
    // The stop used by the chain passes a fixed true, where op 66 takes that argument from its
    // operand 1.
    return TgsChainOp(
        frame, o.Flag(1), [&] { ops.StopScreenEffect(slot, true); },
        [&](bool cuttable) { return ops.WaitScreenEffect(slot, cuttable); });
}

// Operand 3 falls back to 300 when omitted, while the matching defaults of ops 84 and 86 are 500.
std::int32_t CrossFadeSlotOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    frame.OpTarget().CrossFadeSlot(o.Int(0), o.Text(1), o.Int(2), o.IntOr(3, 300), o.Int(4), o.Int(5), o.Int(6));
    return 0;
}

std::int32_t StartSlotPanimeOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    frame.OpTarget().StartSlotPanime(o.Int(0), o.Text(1), o.IntOr(2, 500), o.Int(3), o.Int(4), o.Int(5));
    return 0;
}

std::int32_t ApplySlotPanimeOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    frame.OpTarget().ApplySlotPanime(o.Int(0), o.Text(1), o.Int(2), o.Int(3));
    return 0;
}

// Two texts stand at operands 1 and 2, and the 500 default belongs to operand 4. Operand 3 has no
// default of its own and reads as 0 when left off.
std::int32_t ChangeSlotImageOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    frame.OpTarget().ChangeSlotImage(o.Int(0), o.Text(1), o.Text(2), o.Int(3), o.IntOr(4, 500), o.Int(5),
                                     o.Int(6), o.Int(7), o.Int(8));
    return 0;
}

std::int32_t StartSlotPartsOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    frame.OpTarget().StartSlotParts(o.Int(0), o.Int(1), o.Int(2), o.Int(3), o.Int(4));
    return 0;
}

std::int32_t WaitSlotEffectOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    TgsFrameOps& ops = frame.OpTarget();
    const std::int32_t index = o.Int(0);
    const std::int32_t page = o.Int(1);
    const std::int32_t group = o.Int(2);
    // The two calls order their arguments differently: the stop takes its flag last, the wait
    // takes `cuttable` second. Swapping a flag with a number would still compile, since bool and
    // integer convert to each other.
    return TgsChainOp(
        frame, o.Flag(3), [&] { ops.StopSlotEffect(index, page, group, true); },
        [&](bool cuttable) { return ops.WaitSlotEffect(index, cuttable, page, group); });
}

std::int32_t StopSlotEffectOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    frame.OpTarget().StopSlotEffect(o.Int(0), o.Int(1), o.Int(2), o.Flag(3));
    return 0;
}

// The ops pass no repeat count (0).
std::int32_t StartQuakeOp(TgsFrame& frame, std::uint32_t* words) {
    // The first argument is fixed at 0, where op 112 passes an operand. That leaves the text at
    // operand 3 here, against operand 4 there.
    const TgsOpOperands o(frame, words);
    frame.OpTarget().StartQuakeEffect(0, o.Int(0), o.Int(1), o.Int(2), o.Text(3), o.Int(4), o.Int(5), o.Int(6),
                                      o.Int(7), 0);
    return 0;
}

// Operand 2 is handed over first and the others keep their order: words 5, 6, 1, 8 start the call
// as (1, 5, 6, 8). The closing 0 is the same as in op 111.
std::int32_t StartWaveQuakeOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    frame.OpTarget().StartQuakeEffect(o.Int(2), o.Int(0), o.Int(1), o.Int(3), o.Text(4), o.Int(5), o.Int(6),
                                      o.Int(7), o.Int(8), 0);
    return 0;
}

std::int32_t WaitQuakeOp(TgsFrame& frame, std::uint32_t* words) {
    const TgsOpOperands o(frame, words);
    TgsFrameOps& ops = frame.OpTarget();
    const std::int32_t page = o.Int(0);
    // The cut flag is operand 1, as in ops 57 and 67; op 88 has it at operand 3 because three
    // words name its target.
    return TgsChainOp(
        frame, o.Flag(1), [&] { ops.StopQuakeEffect(page); },
        [&](bool cuttable) { return ops.WaitQuakeEffect(page, cuttable); });
}

std::int32_t StopQuakeOp(TgsFrame& frame, std::uint32_t* words) {
    frame.OpTarget().StopQuakeEffect(TgsOpOperands(frame, words).Int(0));
    return 0;
}

// An entry here is not enough to make an op run: `InstallOpTable` sets any opcode that `FindTgsOp`
// does not know back to doing nothing. The gap from 68 to 82 belongs to the layer family.
constexpr TgsOpEntry kEffectOps[] = {
    {46, &StartBgZoomOp},
    {47, &StartBgRotOp},
    {48, &StartBgPanimeOp},
    {49, &ApplyBgPanimeOp},
    {50, &BgBlurOp},
    {51, &BgBlurPathOp},
    {52, &BgBlurIntoImageOp},
    {53, &BgBlurImageFileOp},
    {54, &BgBlurPathIntoImageOp},
    {55, &BgBlurPathImageFileOp},
    {56, &ApplyBgBlurTextOp},
    {57, &WaitPageEffectOp},
    {58, &StopPageEffectOp},
    {59, &StartNoiseOp},
    {60, &StartBgRastHazeOp},
    {61, &StartBgLoopOp},
    {62, &StartScreenPartsOp},
    {63, &StartBgCrossOp},
    {64, &StartWeatherOp},
    {65, &ChangeScreenEffectOp},
    {66, &StopScreenEffectOp},
    {67, &WaitScreenEffectOp},
    {83, &CrossFadeSlotOp},
    {84, &StartSlotPanimeOp},
    {85, &ApplySlotPanimeOp},
    {86, &ChangeSlotImageOp},
    {87, &StartSlotPartsOp},
    {88, &WaitSlotEffectOp},
    {89, &StopSlotEffectOp},
    {111, &StartQuakeOp},
    {112, &StartWaveQuakeOp},
    {113, &WaitQuakeOp},
    {114, &StopQuakeOp},
};

}  // namespace

// This has to run after `InstallOpTable` has filled the table with `DoNothing`, or that fill would
// wipe these handlers, and before its last pass, which drops the undescribed ops.
void TgsFrame::InstallEffectOps() {
    for (const TgsOpEntry& op : kEffectOps) SetOpHandler(op.opcode, op.handler);
}

