// The message text's target (470) may be a picture another owner keeps and frees when it likes:
// a cell image's own strip (540), a screen's transition work image (259), an effect's snapshot
// that a canvas shows (424), also on the partner screen that a scenes transition's swap of
// canvases took it to. No pin holds such a picture; the message text lets go of it when
// its owner frees it, and a later drawing (472) finds no target instead of the freed picture.
// The steps after the release run under the delete that poisons freed memory, so a write into
// the freed picture cannot pass unseen.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/game/app/scene_program.h"
#include "tests/graphics/poisoning_delete.h"
#include "tools/content/content_files.h"
#include "tools/content/elg_writer.h"

namespace gameapptest {
namespace {

TEST(ProgramMessageTarget, TheMessageTextLetsGoOfALentTargetItsOwnerFrees) {
    const struct {
        const char* what;
        const char* make;     // the target's word into `target`
        const char* release;  // its owner frees it; its answer into `released`
        std::uint32_t releasedAnswer;
    } rows[] = {
        {"540's strip, the cell image released (535)",
         "cmd cmd:231, imageArgs, image\n"
         "copy image, cellArgs+16\n"
         "cmd cmd:532, cellArgs, cells\n"
         "cmd cmd:540, cells, target\n",
         "cmd cmd:535, cellsVar, released\n", 0},
        {"259's work image, its screen released (243)",
         "cmd cmd:238, screenArgs, a\n"
         "cmd cmd:238, screenArgs, c\n"
         "copy a, linkArgs\n"
         "copy c, linkArgs+4\n"
         "cmd cmd:253, linkArgs, result\n"
         "copy a, transition\n"
         "cmd cmd:256, transition, result\n"
         "cmd cmd:259, a, target\n",
         "cmd cmd:243, aVar, released\n", 0},
        {"an effect's snapshot a canvas shows (424), the effect ended (212)",
         "cmd cmd:238, screenArgs, a\n"
         "cmd cmd:238, screenArgs, c\n"
         "cmd cmd:231, pictureArgs, image\n"
         "copy a, backArgs\n"
         "copy image, backArgs+4\n"
         "cmd cmd:418, backArgs, result\n"
         "copy a, effectArgs\n"
         "cmd cmd:218, effectArgs, effect\n"
         "copy a, linkArgs\n"
         "copy c, linkArgs+4\n"
         "cmd cmd:253, linkArgs, result\n"
         "copy a, swapArgs\n"
         "cmd cmd:255, swapArgs, result\n"
         "copy c, backgroundArgs\n"
         "cmd cmd:424, backgroundArgs, result\n",
         "cmd cmd:212, effectVar, released\n", 1},
        {"an effect's snapshot a scenes transition's swap moved (424), the transition ended (257)",
         "cmd cmd:238, screenArgs, a\n"
         "cmd cmd:238, screenArgs, c\n"
         "cmd cmd:231, pictureArgs, image\n"
         "copy a, backArgs\n"
         "copy image, backArgs+4\n"
         "cmd cmd:418, backArgs, result\n"
         "copy a, effectArgs\n"
         "cmd cmd:218, effectArgs, effect\n"
         "copy a, linkArgs\n"
         "copy c, linkArgs+4\n"
         "cmd cmd:253, linkArgs, result\n"
         "copy a, scenes\n"
         "cmd cmd:256, scenes, result\n"
         "cmd cmd:257, a, result\n"
         "copy c, backgroundArgs\n"
         "cmd cmd:424, backgroundArgs, result\n",
         "cmd cmd:212, effectVar, released\n", 1},
        {"the same, the transition ended by the next one (256)",
         "cmd cmd:238, screenArgs, a\n"
         "cmd cmd:238, screenArgs, c\n"
         "cmd cmd:231, pictureArgs, image\n"
         "copy a, backArgs\n"
         "copy image, backArgs+4\n"
         "cmd cmd:418, backArgs, result\n"
         "copy a, effectArgs\n"
         "cmd cmd:218, effectArgs, effect\n"
         "copy a, linkArgs\n"
         "copy c, linkArgs+4\n"
         "cmd cmd:253, linkArgs, result\n"
         "copy a, scenes\n"
         "cmd cmd:256, scenes, result\n"
         "copy a, transition\n"
         "cmd cmd:256, transition, result\n"
         "copy c, backgroundArgs\n"
         "cmd cmd:424, backgroundArgs, result\n",
         "cmd cmd:212, effectVar, released\n", 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SavedStartupGlobals saved;
        const std::string main =
            std::string(row.make) +
            "cmd cmd:168, fontArgs, font\n"
            "copy target, targetArgs\n"
            "copy font, targetArgs+16\n"
            "cmd cmd:470, targetArgs, set\n"
            "cmd cmd:472, drawArgs, before\n"
            "stop\n" +
            row.release +
            "cmd cmd:472, drawArgs, after\n"
            "stop\n"
            "ret\n"
            ".data\n"
            "result: .word 0\n"
            "image: .word 0\n"
            "cells: .word 0\n"
            "a: .word 0\n"
            "c: .word 0\n"
            "effect: .word 0\n"
            "font: .word 0\n"
            "target: .word 0\n"
            "set: .word 0x5A5A5A5A\n"
            "before: .word 0x5A5A5A5A\n"
            "released: .word 0x5A5A5A5A\n"
            "after: .word 0x5A5A5A5A\n"
            "scratch: .word 0, 0, 0, 0, 0\n"
            "cellsVar: .word cells\n"
            "aVar: .word a\n"
            "effectVar: .word effect\n"
            "imageArgs: .word 40, 12, 32, 0\n"
            "cellArgs: .word stripName, 4, 100, 0, 0, 2, 3, 0, 0, 0xFFFF, 0, 0\n"
            "screenArgs: .word 640, 480, 32, 1\n"
            "pictureArgs: .word 640, 480, 32, 0\n"
            "backArgs: .word 0, 0, 0, 0, 0\n"
            "linkArgs: .word 0, 0\n"
            "swapArgs: .word 0, 1\n"
            "backgroundArgs: .word 0, target, scratch, scratch+4, scratch+8, scratch+12, scratch+16\n"
            // Pictures mode, a second long.
            "transition: .word 0, transitionName, 0, 0, 1000, 0, 0\n"
            // Scenes mode, the canvases swapped at the end.
            "scenes: .word 0, transitionName, 1, 1, 1000, 0, 0\n"
            "transitionName: .text \"trans\"\n"
            // A long move, no cache, snapshot, lists shown, not looped, not counted as busy.
            "effectArgs: .word 0, effectName, motion, 100000, 0, 1, 0, 0, 0\n"
            "effectName: .text \"bg_panime\"\n"
            "motion: .text \"P0,0\"\n"
            "fontArgs: .word arial, 16\n"
            // At (0, 0), no dirty target, drawn with the font's own drawing, no centring, no spacing.
            "targetArgs: .word 0, 0, 0, 0, 0, 0, 0, 0\n"
            "drawArgs: .word letter, 0, 0, 0, 255, 0\n"
            "letter: .text \"A\"\n"
            "arial: .text \"Arial\"\n"
            "stripName: .text \"STRIP.ELG\"\n";
        // Declared before the program: what its end frees is poisoned too.
        testsupport::PoisonFreedMemory poison;
        SceneProgram scene(std::string("MessageTargetLent") + std::to_string(&row - rows), "*start\n",
                           [](GameFolder& game) {
                               const std::vector<std::uint32_t> strip(20 * 4, 0xFF808080u);
                               testsupport::WriteFile(game.Game() + "STRIP.ELG",
                                                      testsupport::EncodeElgPicture(32, 20, 4, strip));
                           },
                           main);
        ASSERT_EQ(0, scene.program.start);
        ASSERT_EQ(0, scene.program.scripts);
        ASSERT_EQ(kStepYielded, scene.Play());
        ASSERT_NE(0u, scene.MainWord("target"));
        ASSERT_NE(0u, scene.MainWord("font"));
        ASSERT_EQ(0u, scene.MainWord("set"));
        EXPECT_EQ(0u, scene.MainWord("before"));
        ASSERT_EQ(kStepYielded, scene.Play());
        EXPECT_EQ(row.releasedAnswer, scene.MainWord("released"));
        EXPECT_EQ(1u, scene.MainWord("after")) << "no target left to draw into";
    }
}

}  // namespace
}  // namespace gameapptest
