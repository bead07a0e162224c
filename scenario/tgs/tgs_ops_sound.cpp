// The sound family: BGM (119-121), sound-effect channels (122-128) and voices (129).
#include "framework/runtime/time_span.h"
#include "scenario/tgs/tgs_frame.h"
#include "scenario/tgs/tgs_op_operands.h"

// Fills the frame's handler table for opcodes 119 to 129. Each handler decodes its operand words
// with TgsOpOperands and calls the frame's current op target, fetched anew on every run, so a
// change of target takes effect without reinstalling the handlers. The play, stop and unload ops
// return 0 whatever the target answered. The waiting ops 120, 121, 127 and 128 instead return
// TgsChainOp's result, after handing it a script flag, a closing action and a wait.
void TgsFrame::InstallSoundOps() {
    SetOpHandler(119, [](TgsFrame& frame, std::uint32_t* words) {
        const TgsOpOperands o(frame, words);
        // A fade the span refuses would hold the music, and op 120's wait on it, for weeks: the
        // op changes nothing.
        if (const std::optional<TimeSpan> fade = TimeSpan::FromWord(o.Int(1))) {
            frame.OpTarget().PlayBgmTrack(o.Int(0), *fade, o.Int(2));
        }
        return 0;
    });
    SetOpHandler(120, [](TgsFrame& frame, std::uint32_t* words) {
        TgsFrameOps& ops = frame.OpTarget();
        // Both lambdas borrow ops from this call's stack, so they are valid until the handler
        // returns and must not be kept longer.
        return TgsChainOp(
            frame, TgsOpOperands(frame, words).Flag(0), [&] { ops.StopBgm(); },
            [&](bool cuttable) { return ops.WaitBgmFade(cuttable); });
    });
    SetOpHandler(121, [](TgsFrame& frame, std::uint32_t* words) {
        TgsFrameOps& ops = frame.OpTarget();
        return TgsChainOp(
            frame, TgsOpOperands(frame, words).Flag(0), [&] { ops.EndBgmTrack(); },
            [&](bool cuttable) { return ops.WaitBgmEnd(cuttable); });
    });
    SetOpHandler(122, [](TgsFrame& frame, std::uint32_t* words) {
        const TgsOpOperands o(frame, words);
        frame.OpTarget().PlaySound(o.Text(0), o.Int(1), o.Int(2), o.Int(3));
        return 0;
    });
    SetOpHandler(123, [](TgsFrame& frame, std::uint32_t* words) {
        const TgsOpOperands o(frame, words);
        // Word 1 is the fade time and word 2 the channel, whereas op 122 has the channel in word
        // 1.
        frame.OpTarget().PlaySoundFadeIn(o.Text(0), o.Int(1), o.Int(2), o.Int(3));
        return 0;
    });
    SetOpHandler(124, [](TgsFrame& frame, std::uint32_t* words) {
        const TgsOpOperands o(frame, words);
        // The time comes before the channel: words 800 and 3 fade out channel 3 with a time of 800
        // ms.
        frame.OpTarget().FadeOutChannel(o.Int(0), o.Int(1));
        return 0;
    });
    SetOpHandler(125, [](TgsFrame& frame, std::uint32_t* words) {
        frame.OpTarget().StopSoundChannel(TgsOpOperands(frame, words).Int(0));
        return 0;
    });
    SetOpHandler(126, [](TgsFrame& frame, std::uint32_t*) {
        frame.OpTarget().UnloadSoundChannels();
        return 0;
    });
    SetOpHandler(127, [](TgsFrame& frame, std::uint32_t* words) {
        const TgsOpOperands o(frame, words);
        TgsFrameOps& ops = frame.OpTarget();
        const std::int32_t channel = o.Int(0);
        const bool stopWhenCut = o.Flag(1);
        const bool skipSettingCuts = o.Flag(2);
        return TgsChainOp(
            frame, o.Flag(3),
            [&] {
                // With word 1 off, this action leaves the channel alone. The wait receives the
                // same flag, so both paths follow one choice.
                if (stopWhenCut) ops.HaltSoundChannel(channel);
            },
            [&](bool cuttable) { return ops.WaitChannelTag(channel, cuttable, stopWhenCut, skipSettingCuts); });
    });
    SetOpHandler(128, [](TgsFrame& frame, std::uint32_t* words) {
        const TgsOpOperands o(frame, words);
        TgsFrameOps& ops = frame.OpTarget();
        const std::int32_t channel = o.Int(0);
        const bool skipSettingCuts = o.Flag(1);
        // Unlike op 127, this op has no flag that keeps its action from halting the channel.
        return TgsChainOp(
            frame, o.Flag(2), [&] { ops.HaltSoundChannel(channel); },
            [&](bool cuttable) { return ops.WaitChannelEnd(channel, cuttable, skipSettingCuts); });
    });
    // The voice's result is not the script's business.
    SetOpHandler(129, [](TgsFrame& frame, std::uint32_t* words) {
        const TgsOpOperands o(frame, words);
        TgsFrameOps& ops = frame.OpTarget();
        const char* const name = o.Text(0);
        // Must come before the play: in the other order the stop would be aimed at the voice just
        // started.
        ops.StopVoice(true);
        ops.PlayVoiceByName(name, o.Int(1));
        return 0;
    });
}
