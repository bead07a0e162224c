// What a script's release of a screen (command 243) leaves in a started game, played as a game's
// MAIN would play it and under the delete that poisons freed memory, so that whatever still
// reads the released screen shows: the TGS frame made on the screen keeps it while the frame
// lives, and sprites, their clones and canvas backgrounds that show the screen's picture let go
// of it, also at the end of an effect that froze such a canvas.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/commands/device_command_services.h"
#include "graphics/device/screen_device.h"
#include "graphics/image/image.h"
#include "graphics/interfaces/screen_buffer.h"
#include "scenario/tgs/tgs_frame.h"
#include "tests/game/app/scene_program.h"
#include "tests/graphics/poisoning_delete.h"

namespace gameapptest {
namespace {

// A frame made on a script's screen (791) draws into it for as long as the frame lives, whatever
// the game shows meanwhile: after another screen was shown (242), a release of the frame's screen
// answers 3 (held) and leaves the variable as it was, the scene runs on that screen again, and
// once the frame is gone (792) the same release goes through.
TEST(ProgramScreenRelease, TheScreenAFrameDrawsIntoIsHeldWhileTheFrameLives) {
    SavedStartupGlobals saved;
    const std::string main =
        "cmd cmd:238, screenArgs, screen\n"
        "copy screen, create+8\n"
        "cmd cmd:791, create, made\n"
        "cmd cmd:793, run, result\n"
        "copy sym:0, first\n"
        "cmd cmd:238, screenArgs, other\n"
        "cmd cmd:242, other, shown\n"
        "cmd cmd:243, release, held\n"
        "copy screen, kept\n"
        "cmd cmd:793, run, result\n"
        "copy sym:0, second\n"
        "cmd cmd:792, none, result\n"
        "cmd cmd:243, release, released\n"
        "stop\n"
        "ret\n"
        ".data\n"
        "result: .word 0\n"
        "screen: .word 0\n"
        "other: .word 0\n"
        "kept: .word 0\n"
        "made: .word 0x5A5A5A5A\n"
        "shown: .word 0x5A5A5A5A\n"
        "held: .word 0x5A5A5A5A\n"
        "released: .word 0x5A5A5A5A\n"
        "first: .word 0x5A5A5A5A\n"
        "second: .word 0x5A5A5A5A\n"
        "screenArgs: .word 1024, 576, 32, 2\n"
        "create: .word 0, 0, 0\n"
        "release: .word screen\n"
        "none: .word 0\n"
        "run: .word 0, scene\n"
        "scene: .text \"SCENE\"\n";
    SceneProgram scene("ScreenReleaseFrame", "*start\n[35 \"BG/FIELD.ELG\", 0]\n", nullptr, main);
    ASSERT_EQ(0, scene.program.start);
    ASSERT_EQ(0, scene.program.scripts);
    {
        testsupport::PoisonFreedMemory poison;
        ASSERT_EQ(kStepYielded, scene.Play());
    }
    EXPECT_EQ(0u, scene.MainWord("made"));
    EXPECT_EQ(0u, scene.MainWord("first")) << "the first run";
    EXPECT_EQ(0u, scene.MainWord("shown")) << "242";
    EXPECT_EQ(3u, scene.MainWord("held")) << "243 while the frame draws into the screen";
    EXPECT_NE(0u, scene.MainWord("kept")) << "the refused release left the variable";
    EXPECT_EQ(0u, scene.MainWord("second")) << "the second run, on the same screen";
    EXPECT_EQ(0u, scene.MainWord("released")) << "243 after the frame went";
    EXPECT_EQ(0u, scene.MainWord("screen"));
    EXPECT_EQ(nullptr, TgsFrame::Current());
}

// A screen's picture shown elsewhere: a sprite made on the screen's word (402), a clone of such
// a sprite (403) whose original is gone, or the background of another screen's canvas (418). The
// screen is released (243) and the canvas that showed its picture is drawn again: the picture is
// gone from it and the canvas shows its own background colour there.
TEST(ProgramScreenRelease, ASpriteCloneOrBackgroundOnAReleasedScreensPictureLetsGoOfIt) {
    const struct {
        const char* what;
        const char* show;  // puts the picture of `second` on `shown`; its result into `put`
        std::uint32_t put;
    } rows[] = {
        {"402, a sprite", "copy sprite, addArgs+4\ncmd cmd:409, addArgs, put\n", 0},
        {"403, a clone", "cmd cmd:403, sprite, clone\ncopy clone, addArgs+4\ncmd cmd:409, addArgs, put\n"
                         "cmd cmd:408, spriteVar, result\n", 0},
        {"418, a background", "copy shown, backArgs\ncopy second, backArgs+4\ncmd cmd:418, backArgs, put\n", 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SavedStartupGlobals saved;
        const std::string main =
            std::string("cmd cmd:238, shownArgs, shown\n"
                        "cmd cmd:242, shown, result\n"
                        "copy shown, colourArgs\n"
                        "cmd cmd:419, colourArgs, result\n"
                        "cmd cmd:238, pictureArgs, second\n"
                        "copy second, fillArgs\n"
                        "cmd cmd:251, fillArgs, result\n"
                        "copy second, spriteArgs\n"
                        "cmd cmd:402, spriteArgs, sprite\n"
                        "copy shown, addArgs\n") +
            row.show +
            "cmd cmd:425, shown, result\n"
            "cmd cmd:428, shown, before\n"
            "stop\n"
            "cmd cmd:243, release, released\n"
            "cmd cmd:425, shown, result\n"
            "cmd cmd:428, shown, after\n"
            "stop\n"
            "ret\n"
            ".data\n"
            "result: .word 0\n"
            "shown: .word 0\n"
            "second: .word 0\n"
            "sprite: .word 0\n"
            "clone: .word 0\n"
            "put: .word 0x5A5A5A5A\n"
            "before: .word 0x5A5A5A5A\n"
            "released: .word 0x5A5A5A5A\n"
            "after: .word 0x5A5A5A5A\n"
            "shownArgs: .word 640, 480, 32, 1\n"
            "colourArgs: .word 0, 0x336699, 0\n"
            "pictureArgs: .word 64, 64, 32, 0\n"
            "fillArgs: .word 0, 255, 0, 0\n"
            "spriteArgs: .word 0, 65535, 0, 0, 0, 0, 0\n"
            "addArgs: .word 0, 0, 1, 0, 0\n"
            "backArgs: .word 0, 0, 0, 0, 0\n"
            "spriteVar: .word sprite\n"
            "release: .word second\n";
        SceneProgram scene(std::string("ScreenReleasePicture") + std::to_string(&row - rows), "*start\n", nullptr,
                           main);
        ASSERT_EQ(0, scene.program.start);
        ASSERT_EQ(0, scene.program.scripts);
        auto pixel = [&] {
            ScreenDevice* const device = CommandScreenDevice();
            ScreenBuffer* const screen = device ? device->FindScreenBuffer(scene.MainWord("shown")) : nullptr;
            Image* const image = screen ? screen->GetImage() : nullptr;
            return image ? image->GetPixel(10, 10) & 0xFFFFFFu : 0xFFFFFFFFu;
        };
        ASSERT_EQ(kStepYielded, scene.Play());
        EXPECT_EQ(row.put, scene.MainWord("put"));
        EXPECT_EQ(0u, scene.MainWord("before"));
        EXPECT_EQ(0xFF0000u, pixel()) << "the picture shows";
        {
            testsupport::PoisonFreedMemory poison;
            ASSERT_EQ(kStepYielded, scene.Play());
        }
        EXPECT_EQ(0u, scene.MainWord("released"));
        EXPECT_EQ(0u, scene.MainWord("after")) << "the redraw";
        EXPECT_EQ(0x336699u, pixel()) << "the canvas's own colour where the picture was";
    }
}

// A layer effect that freezes a canvas (bg_panime in snapshot mode) keeps the canvas's background
// to give it back at its end. That background is a second screen's picture (418), and the second
// screen is released (243) while the effect runs: the effect ends before the picture goes, so
// whatever ends it later puts nothing back, and the canvas drawn again shows its own colour. The
// ended effect answers as gone at once, before the scheduler's next run drops it: to 211 as to
// 212.
TEST(ProgramScreenRelease, AFrozenCanvasWhoseBackgroundIsReleasedGetsNothingBackAtTheEffectsEnd) {
    SavedStartupGlobals saved;
    const std::string main =
        "cmd cmd:238, shownArgs, shown\n"
        "cmd cmd:242, shown, result\n"
        "copy shown, colourArgs\n"
        "cmd cmd:419, colourArgs, result\n"
        "cmd cmd:238, pictureArgs, second\n"
        "copy second, fillArgs\n"
        "cmd cmd:251, fillArgs, result\n"
        "copy shown, backArgs\n"
        "copy second, backArgs+4\n"
        "cmd cmd:418, backArgs, put\n"
        "copy shown, effectArgs\n"
        "cmd cmd:218, effectArgs, effect\n"
        "cmd cmd:425, shown, result\n"
        "cmd cmd:428, shown, before\n"
        "cmd cmd:211, effect, runsBefore\n"
        "stop\n"
        "cmd cmd:243, release, released\n"
        "cmd cmd:211, effect, runsAfter\n"
        "cmd cmd:212, effectVar, cancelled\n"
        "cmd cmd:425, shown, result\n"
        "cmd cmd:428, shown, after\n"
        "stop\n"
        "ret\n"
        ".data\n"
        "result: .word 0\n"
        "shown: .word 0\n"
        "second: .word 0\n"
        "effect: .word 0\n"
        "put: .word 0x5A5A5A5A\n"
        "before: .word 0x5A5A5A5A\n"
        "released: .word 0x5A5A5A5A\n"
        "cancelled: .word 0x5A5A5A5A\n"
        "after: .word 0x5A5A5A5A\n"
        "runsBefore: .word 0x5A5A5A5A\n"
        "runsAfter: .word 0x5A5A5A5A\n"
        "shownArgs: .word 640, 480, 32, 1\n"
        "colourArgs: .word 0, 0x336699, 0\n"
        "pictureArgs: .word 64, 64, 32, 0\n"
        "fillArgs: .word 0, 255, 0, 0\n"
        "backArgs: .word 0, 0, 0, 0, 0\n"
        // Snapshot mode without the cache, a long move, not looped, not counted as busy.
        "effectArgs: .word 0, effectName, motion, 100000, 0, 1, 0, 0, 0\n"
        "effectVar: .word effect\n"
        "release: .word second\n"
        "effectName: .text \"bg_panime\"\n"
        "motion: .text \"P0,0\"\n";
    SceneProgram scene("ScreenReleaseFrozenCanvas", "*start\n", nullptr, main);
    ASSERT_EQ(0, scene.program.start);
    ASSERT_EQ(0, scene.program.scripts);
    auto pixel = [&] {
        ScreenDevice* const device = CommandScreenDevice();
        ScreenBuffer* const screen = device ? device->FindScreenBuffer(scene.MainWord("shown")) : nullptr;
        Image* const image = screen ? screen->GetImage() : nullptr;
        return image ? image->GetPixel(10, 10) & 0xFFFFFFu : 0xFFFFFFFFu;
    };
    ASSERT_EQ(kStepYielded, scene.Play());
    EXPECT_EQ(1u, scene.MainWord("put"));
    EXPECT_NE(0u, scene.MainWord("effect")) << "218 started the effect";
    EXPECT_EQ(1u, scene.MainWord("runsBefore")) << "211 of the running effect";
    EXPECT_EQ(0u, scene.MainWord("before"));
    EXPECT_EQ(0xFF0000u, pixel()) << "the frozen page shows the picture";
    {
        testsupport::PoisonFreedMemory poison;
        ASSERT_EQ(kStepYielded, scene.Play());
    }
    EXPECT_EQ(0u, scene.MainWord("released"));
    EXPECT_EQ(0u, scene.MainWord("runsAfter")) << "211 of the effect the release ended";
    EXPECT_EQ(0u, scene.MainWord("cancelled")) << "the release already ended the effect";
    EXPECT_EQ(0u, scene.MainWord("after")) << "the redraw";
    EXPECT_EQ(0x336699u, pixel()) << "the canvas's own colour where the picture was";
}

}  // namespace
}  // namespace gameapptest
