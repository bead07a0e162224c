// The TGS frame's pages next to what SOB code does to the same screens and pictures, in a started
// game under the delete that poisons freed memory: a partner a "[s" block gives the frame's
// screen (253) and then releases, a canvas a block moves to the partner (255) that still shows
// the picture the frame's page change deletes, and the picture a frozen page (the frame's own
// op 48, bg_panime in snapshot mode) keeps to put back when a script releases it. Nothing reads
// a freed screen, canvas or picture, and the scene runs to its end.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/game/app/frame_scene.h"
#include "tools/content/tob_writer.h"

namespace gameapptest {
namespace {

using testsupport::TobCondition;
using testsupport::TobOperand;

// Long enough that an effect still runs when the block after it is reached.
constexpr std::int32_t kLongMove = 100000;

// 253 from a block gives the frame's screen S a partner P while the scene runs, and the zoom of
// page 1 draws on P; a later block releases P (243). The frame now holds P as it held the partner
// it opened with, so the release answers 3 (held) and the zoom runs to its end. The partner the
// frame held before (Q) is let go by the change: its release goes through, and the zoom the frame
// started on it ends with it instead of drawing on the freed screen.
TEST(ProgramFramePictures, APartnerABlockGivesTheFramesScreenIsHeldAndTheOldOneEndsItsEffects) {
    const std::string makeScreens =
        "cmd cmd:238, screenArgs, var:0\n"
        "cmd cmd:238, screenArgs, var:1\n"
        "cmd cmd:238, screenArgs, var:5\n";
    const TobOperand zoomOfPage1[] = {TobOperand::String("2.0"), TobOperand::Number(512), TobOperand::Number(288),
                                      TobOperand::Number(400), TobOperand::Omitted(), TobOperand::Number(1)};
    const std::vector<TobOperand> zoom(std::begin(zoomOfPage1), std::end(zoomOfPage1));
    const struct {
        const char* what;
        const char* prepare;  // after the screens: var:2 the address of the screen to release
        bool zoomFirst;       // the zoom starts before the block's 253 (on the old partner)
        std::int32_t release;
    } rows[] = {
        {"the new partner, whose zoom runs on", "mov var:1, var:2\n", false, 3},
        {"the old partner, whose zoom ends",
         "copy var:0, pair\ncopy var:5, pair+4\ncmd cmd:253, pair, result\nmov var:5, var:2\n", true, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SavedStartupGlobals saved;
        testsupport::TobWriter tob;
        tob.Label("start");
        if (row.zoomFirst) tob.Instruction(46, TobCondition::Always(), zoom);
        tob.Inline(Block("cmd cmd:253, var:0, var:3\n"));
        if (!row.zoomFirst) tob.Instruction(46, TobCondition::Always(), zoom);
        tob.Inline(Block("cmd cmd:243, var:2, var:4\n"));
        // Waits for page 1's zoom, which steps on every frame meanwhile.
        tob.Instruction(57, TobCondition::Always(), {TobOperand::Number(1)});
        tob.Instruction(12, TobCondition::Always(), {TobOperand::Number(1)});
        FrameScene frame(std::string("FramePartner") + std::to_string(&row - rows),
                         makeScreens + row.prepare, tob);
        frame.Play();
        EXPECT_EQ(0u, frame.scene.MainWord("made"));
        EXPECT_EQ(0, frame.Var(3)) << "253 in the block";
        EXPECT_EQ(row.release, frame.Var(4)) << "243 in the block";
        EXPECT_EQ(0u, frame.scene.MainWord("first")) << "the scene ran to its end";
    }
}

// The frame's screen S, shown, and its partner P (253 before the run). Page 0 shows FIELD, a
// block exchanges S's background with P's (255 mode 1), and page 0 then shows OTHER: the frame
// deletes FIELD, which P's canvas now shows. That canvas lets go of it first, and the cross of
// the pages (96), drawn to its end, draws no freed picture.
TEST(ProgramFramePictures, TheFramesPageChangeTakesItsPictureOffACanvasABlockMoved) {
    SavedStartupGlobals saved;
    testsupport::TobWriter tob;
    tob.Label("start");
    tob.Instruction(35, TobCondition::Always(), {TobOperand::String("BG/FIELD.ELG"), TobOperand::Number(0)});
    tob.Inline(Block("cmd cmd:255, var:2, var:4\n"));
    tob.Instruction(35, TobCondition::Always(), {TobOperand::String("BG/OTHER.ELG"), TobOperand::Number(0)});
    tob.Instruction(96, TobCondition::Always(), {TobOperand::Number(300)});
    // The cross is drawn frame by frame, from both pages' canvases.
    tob.Instruction(94, TobCondition::Always(), {TobOperand::Number(0)});
    FrameScene frame("FrameMovedCanvas",
                     "cmd cmd:238, screenArgs, var:0\n"
                     "cmd cmd:238, screenArgs, var:1\n"
                     "cmd cmd:253, var:0, result\n"
                     "cmd cmd:242, var:0, result\n"
                     "copy var:0, var:2\n"
                     "mov 1, var:3\n",
                     tob);
    frame.Play();
    EXPECT_EQ(0u, frame.scene.MainWord("made"));
    EXPECT_EQ(1, frame.Var(4)) << "255 in the block";
    EXPECT_EQ(0u, frame.scene.MainWord("first")) << "the scene ran to its end";
}

// bg_panime in snapshot mode (the frame's own op 48) freezes page 0 and keeps the canvas's
// background to put back at its end: a second screen's picture, given by a block (418). A block
// releases that screen while the effect runs: the effect ends before the picture goes, and
// nothing that ends it later puts the freed picture back.
TEST(ProgramFramePictures, AFrozenPageEndsBeforeThePictureItKeepsGoes) {
    SavedStartupGlobals saved;
    testsupport::TobWriter tob;
    tob.Label("start");
    tob.Instruction(35, TobCondition::Always(), {TobOperand::String("BG/FIELD.ELG"), TobOperand::Number(0)});
    tob.Inline(Block("cmd cmd:418, var:0, var:11\n"));
    tob.Instruction(48, TobCondition::Always(),
                    {TobOperand::String("P0,0"), TobOperand::Number(kLongMove), TobOperand::Number(0),
                     TobOperand::Number(1), TobOperand::Number(0), TobOperand::Number(0), TobOperand::Number(-1)});
    tob.Inline(Block("cmd cmd:243, var:5, var:7\n"));
    tob.Instruction(12, TobCondition::Always(), {TobOperand::Number(1)});
    FrameScene frame("FrameFrozenPage",
                     "cmd cmd:238, screenArgs, var:0\ncmd cmd:238, pictureArgs, var:1\nmov var:1, var:5\n", tob);
    frame.Play();
    EXPECT_EQ(0u, frame.scene.MainWord("made"));
    EXPECT_EQ(1, frame.Var(11)) << "418 in the block";
    EXPECT_EQ(0, frame.Var(7)) << "243 of the picture's screen";
    EXPECT_EQ(0u, frame.scene.MainWord("first")) << "the scene ran to its end";
}

// Page 0 shows FIELD and op 93 shares it with page 1 (T, the partner of the frame's screen S).
// A block starts bg_panime in snapshot mode on T, which freezes page 1 and keeps FIELD to put
// back. Op 38 on page 0 gives page 1 a copy of its own, which the effect then keeps instead; op
// 36 on page 1 frees that copy. The effect ends before the copy goes, so neither a later 212 nor
// the run's end puts the freed copy back on T's canvas.
TEST(ProgramFramePictures, ACopyTheFrameHandsAFrozenPageEndsItsEffectWhenItGoes) {
    const struct {
        const char* what;
        bool cancel;
    } rows[] = {{"212 after op 36", true}, {"the run's end", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SavedStartupGlobals saved;
        testsupport::TobWriter tob;
        tob.Label("start");
        tob.Instruction(35, TobCondition::Always(), {TobOperand::String("BG/FIELD.ELG"), TobOperand::Number(0)});
        tob.Instruction(93, TobCondition::Always(), {});
        // A long move, no cache, snapshot, lists shown, not looped, not counted as busy.
        tob.Inline(Block("copy var:1, effectArgs\n"
                         "cmd cmd:218, effectArgs, var:6\n"
                         "copy var:6, var:8\n",
                         "effectArgs: .word 0, effectName, motion, " + std::to_string(kLongMove) +
                             ", 0, 1, 0, 0, 0\n"
                             "effectName: .text \"bg_panime\"\n"
                             "motion: .text \"P0,0\"\n"));
        // Flipped left to right: page 0 needs a picture of its own.
        tob.Instruction(38, TobCondition::Always(),
                        {TobOperand::Number(0), TobOperand::Number(1), TobOperand::Number(0), TobOperand::Number(0),
                         TobOperand::Number(0)});
        tob.Instruction(36, TobCondition::Always(), {TobOperand::Number(0), TobOperand::Number(1)});
        if (row.cancel) tob.Inline(Block("cmd cmd:212, effectVar, var:7\n", "effectVar: .word var:6\n"));
        tob.Instruction(12, TobCondition::Always(), {TobOperand::Number(1)});
        // Declared before the program: what its end frees is poisoned too.
        testsupport::PoisonFreedMemory poison;
        FrameScene frame(std::string("FrameFrozenCopy") + std::to_string(&row - rows),
                         "cmd cmd:238, screenArgs, var:0\n"
                         "cmd cmd:238, screenArgs, var:1\n"
                         "cmd cmd:253, var:0, result\n"
                         "mov 0x5A5A5A5A, var:7\n",
                         tob);
        ASSERT_EQ(0, frame.scene.program.start);
        ASSERT_EQ(0, frame.scene.program.scripts);
        ASSERT_EQ(kStepYielded, frame.scene.Play());
        EXPECT_EQ(0u, frame.scene.MainWord("made"));
        // 212 clears var:6; the block kept the handle in var:8 too.
        EXPECT_NE(0, frame.Var(8)) << "218 in the block";
        if (row.cancel) EXPECT_EQ(0, frame.Var(7)) << "212: the effect ended as the copy went";
        EXPECT_EQ(0u, frame.scene.MainWord("first")) << "the scene ran to its end";
    }
}

// A block keeps the address of a text it wrote on the TGS machine's stack (lea); read there, it
// is a text. Once MAIN has destroyed the frame (792), its machine and stack have gone: the
// address is freed memory and the string length (63) has no text at it.
TEST(ProgramFramePictures, AStackWordOfTheFramesMachineIsRefusedOnceTheFrameGoes) {
    SavedStartupGlobals saved;
    testsupport::TobWriter tob;
    tob.Label("start");
    tob.Inline(Block("addsp 8\n"
                     "lea 8, var:8\n"
                     "stptr 0x4141, var:8\n"
                     "cmd cmd:63, var:8, var:9\n"
                     "subsp 8\n"));
    tob.Instruction(12, TobCondition::Always(), {TobOperand::Number(1)});
    FrameScene frame("FrameMachineStack", "cmd cmd:238, screenArgs, var:0\n", tob,
                     "cmd cmd:792, result, result\n"
                     "cmd cmd:63, var:8, var:10\n");
    frame.Play();
    EXPECT_EQ(0u, frame.scene.MainWord("made"));
    EXPECT_EQ(0u, frame.scene.MainWord("first")) << "the scene ran to its end";
    ASSERT_NE(0, frame.Var(8)) << "the stack address";
    EXPECT_EQ(2, frame.Var(9)) << "63 in the block: the text on the live stack";
    EXPECT_EQ(0, frame.Var(10)) << "63 after the frame went: no text";
}

}  // namespace
}  // namespace gameapptest
