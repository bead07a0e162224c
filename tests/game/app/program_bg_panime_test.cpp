// The background motion effect made by a script's command 218 in a started game: a move of no
// time puts the canvas's own picture at the script's end position at once; the snapshot a frozen
// canvas shows goes with the effect, wherever a script moved it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "game/commands/device_command_services.h"
#include "graphics/device/screen_device.h"
#include "graphics/image/image.h"
#include "graphics/interfaces/screen_buffer.h"
#include "graphics/sprites/canvas.h"
#include "graphics/surfaces/gdi_screen.h"
#include "tests/game/app/scene_program.h"
#include "tests/graphics/poisoning_delete.h"
#include "tests/support/fake_clock.h"

namespace gameapptest {
namespace {

// Snapshot mode, lists hidden and all, ends before it froze anything: the shown screen keeps its
// background (a second screen's red picture, 418), moved to (10, 10), its edges with it.
TEST(ProgramBgPanime, AMoveOfNoTimeInSnapshotModeMovesTheCanvasesOwnPicture) {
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
        "cmd cmd:218, effectArgs, result\n"
        "cmd cmd:425, shown, result\n"
        "cmd cmd:428, shown, drawn\n"
        "stop\n"
        "ret\n"
        ".data\n"
        "result: .word 0\n"
        "shown: .word 0\n"
        "second: .word 0\n"
        "put: .word 0x5A5A5A5A\n"
        "drawn: .word 0x5A5A5A5A\n"
        "shownArgs: .word 640, 480, 32, 1\n"
        "colourArgs: .word 0, 0x336699, 0\n"
        "pictureArgs: .word 64, 64, 32, 0\n"
        "fillArgs: .word 0, 255, 0, 0\n"
        "backArgs: .word 0, 0, 0, 0, 0\n"
        // No time, no cache, snapshot, overlay hidden too, not looped, not counted as busy.
        "effectArgs: .word 0, effectName, motion, 0, 0, 1, 1, 0, 0\n"
        "effectName: .text \"bg_panime\"\n"
        "motion: .text \"P10,10\"\n";
    SceneProgram scene("BgPanimeOfNoTime", "*start\n", nullptr, main);
    ASSERT_EQ(0, scene.program.start);
    ASSERT_EQ(0, scene.program.scripts);
    ASSERT_EQ(kStepYielded, scene.Play());
    EXPECT_EQ(1u, scene.MainWord("put"));
    EXPECT_EQ(0u, scene.MainWord("drawn"));
    ScreenDevice* const device = CommandScreenDevice();
    ScreenBuffer* const screen = device ? device->FindScreenBuffer(scene.MainWord("shown")) : nullptr;
    Image* const image = screen ? screen->GetImage() : nullptr;
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(0xFF0000u, image->GetPixel(10, 10) & 0xFFFFFFu) << "the picture, from its (20, 20)";
    EXPECT_EQ(0xFF0000u, image->GetPixel(53, 53) & 0xFFFFFFu) << "its last pixel";
    // The start position would show the picture's last rows and columns here: the end shows none.
    EXPECT_NE(0xFF0000u, image->GetPixel(54, 54) & 0xFFFFFFu) << "past its last pixel";
    EXPECT_NE(0xFF0000u, image->GetPixel(63, 20) & 0xFFFFFFu) << "past its right edge";
}

// A frozen canvas shows the effect's snapshot; a swap with the partner (255 mode 1 or 2) or a
// transition that exchanges the backgrounds at its end moves that snapshot to the shown screen's
// canvas. When the effect ends (212) and frees its snapshot, the shown screen lets go of it and
// draws its own fill, never the freed picture.
TEST(ProgramBgPanime, ASnapshotMovedToAnotherCanvasLeavesItWhenTheEffectEnds) {
    // What each screen shows at (10, 10) afterwards: a background carries its fill along; the
    // effect puts the red picture back on its own canvas, wherever that canvas is by then.
    constexpr std::uint32_t kShownFill = 0x336699, kFrozenFill = 0x00FF00, kRed = 0xFF0000;
    const struct {
        const char* name;
        const char* move;
        std::uint32_t shown;
        std::uint32_t frozen;
    } rows[] = {
        {"255, backgrounds exchanged", "cmd cmd:255, swapBackgrounds, result\n", kFrozenFill, kRed},
        {"255, canvases swapped and backgrounds exchanged", "cmd cmd:255, swapBoth, result\n", kRed, kFrozenFill},
        {"a transition exchanging the backgrounds, ended by 257",
         "cmd cmd:256, transition, started\ncmd cmd:257, shown, result\n", kFrozenFill, kRed},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SavedStartupGlobals saved;
        const std::string main =
            std::string("cmd cmd:238, shownArgs, shown\n"
                        "cmd cmd:242, shown, result\n"
                        "copy shown, colourArgs\n"
                        "cmd cmd:419, colourArgs, result\n"
                        "cmd cmd:238, wholeArgs, blue\n"
                        "copy blue, blueArgs\n"
                        "cmd cmd:251, blueArgs, result\n"
                        "copy shown, shownBackArgs\n"
                        "copy blue, shownBackArgs+4\n"
                        "cmd cmd:418, shownBackArgs, result\n"
                        "cmd cmd:238, shownArgs, frozen\n"
                        "copy frozen, frozenColourArgs\n"
                        "cmd cmd:419, frozenColourArgs, result\n"
                        "cmd cmd:238, pictureArgs, red\n"
                        "copy red, fillArgs\n"
                        "cmd cmd:251, fillArgs, result\n"
                        "copy frozen, backArgs\n"
                        "copy red, backArgs+4\n"
                        "cmd cmd:418, backArgs, result\n"
                        "copy frozen, effectArgs\n"
                        "cmd cmd:218, effectArgs, effect\n"
                        "copy shown, linkArgs\n"
                        "copy frozen, linkArgs+4\n"
                        "cmd cmd:253, linkArgs, linked\n"
                        "copy shown, swapBackgrounds\n"
                        "copy shown, swapBoth\n"
                        "copy shown, transition\n") +
            row.move +
            "cmd cmd:212, effectVar, ended\n"
            "cmd cmd:425, shown, result\n"
            "cmd cmd:428, shown, drawn\n"
            "cmd cmd:425, frozen, result\n"
            "cmd cmd:428, frozen, result\n"
            "stop\n"
            "ret\n"
            ".data\n"
            "result: .word 0\n"
            "shown: .word 0\n"
            "frozen: .word 0\n"
            "red: .word 0\n"
            "blue: .word 0\n"
            "started: .word 0\n"
            "effect: .word 0\n"
            "effectVar: .word effect\n"
            "linked: .word 0x5A5A5A5A\n"
            "ended: .word 0x5A5A5A5A\n"
            "drawn: .word 0x5A5A5A5A\n"
            "shownArgs: .word 640, 480, 32, 1\n"
            "colourArgs: .word 0, 0x336699, 0\n"
            "frozenColourArgs: .word 0, 0x00FF00, 0\n"
            "pictureArgs: .word 64, 64, 32, 0\n"
            "wholeArgs: .word 640, 480, 32, 0\n"
            "blueArgs: .word 0, 0, 0, 255\n"
            "shownBackArgs: .word 0, 0, 0, 0, 0\n"
            "fillArgs: .word 0, 255, 0, 0\n"
            "backArgs: .word 0, 0, 0, 0, 0\n"
            "linkArgs: .word 0, 0\n"
            "swapBackgrounds: .word 0, 1\n"
            "swapBoth: .word 0, 2\n"
            // Backgrounds mode, exchanged at the end; the routine of a plain cross-fade over a second.
            "transition: .word 0, transitionName, 2, 1, 1000, 0, 0\n"
            "transitionName: .text \"trans\"\n"
            // A long move, no cache, snapshot, lists shown, not looped, not counted as busy.
            "effectArgs: .word 0, effectName, motion, 100000, 0, 1, 0, 0, 0\n"
            "effectName: .text \"bg_panime\"\n"
            "motion: .text \"P0,0\"\n";
        // Declared before the program: what its end frees is poisoned too.
        testsupport::PoisonFreedMemory poison;
        SceneProgram scene(std::string("BgPanimeSnapshotMoved") + std::to_string(&row - rows), "*start\n", nullptr, main);
        ASSERT_EQ(0, scene.program.start);
        ASSERT_EQ(0, scene.program.scripts);
        ASSERT_EQ(kStepYielded, scene.Play());
        EXPECT_EQ(0u, scene.MainWord("linked"));
        EXPECT_EQ(0u, scene.MainWord("started")) << "the transition started, or none was asked for";
        EXPECT_EQ(1u, scene.MainWord("ended")) << "the effect was running";
        EXPECT_EQ(0u, scene.MainWord("drawn"));
        ScreenDevice* const device = CommandScreenDevice();
        ASSERT_NE(nullptr, device);
        for (const auto& [word, expected] : {std::pair{"shown", row.shown}, std::pair{"frozen", row.frozen}}) {
            ScreenBuffer* const screen = device->FindScreenBuffer(scene.MainWord(word));
            Image* const image = screen ? screen->GetImage() : nullptr;
            ASSERT_NE(nullptr, image) << word;
            EXPECT_EQ(expected, image->GetPixel(10, 10) & 0xFFFFFFu) << word;
        }
    }
}

// A transition that exchanges the backgrounds at its end starts first; only then the effect
// freezes screen A's canvas and shows its snapshot there. Whatever ends the transition (the next
// 256, 257, or its own last frame) moves that snapshot to the partner C's canvas. When the effect
// ends (212) and frees its snapshot, C lets go of it: C's redraw draws no freed picture.
TEST(ProgramBgPanime, ASnapshotShownAfterTheTransitionStartedLeavesThePartnerWhenTheEffectEnds) {
    const struct {
        const char* name;
        const char* end;  // the script's part that ends the transition
        bool presentsToTheEnd;  // the transition's own last frame ends it, between the two parts
    } rows[] = {
        {"the next 256", "copy a, nextTransition\ncmd cmd:256, nextTransition, restarted\n", false},
        {"257", "cmd cmd:257, a, restarted\n", false},
        {"its own last frame", "", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SavedStartupGlobals saved;
        const std::string main =
            std::string("cmd cmd:238, screenArgs, a\n"
                        "cmd cmd:238, screenArgs, c\n"
                        "cmd cmd:231, pictureArgs, pa\n"
                        "cmd cmd:231, pictureArgs, pc\n"
                        "copy a, backArgs\n"
                        "copy pa, backArgs+4\n"
                        "cmd cmd:418, backArgs, result\n"
                        "copy c, backArgs\n"
                        "copy pc, backArgs+4\n"
                        "cmd cmd:418, backArgs, result\n"
                        "copy a, linkArgs\n"
                        "copy c, linkArgs+4\n"
                        "cmd cmd:253, linkArgs, linked\n"
                        "copy a, transition\n"
                        "cmd cmd:256, transition, started\n"
                        "copy a, effectArgs\n"
                        "cmd cmd:218, effectArgs, effect\n"
                        "stop\n") +
            row.end +
            "stop\n"
            "cmd cmd:212, effectVar, ended\n"
            "cmd cmd:425, c, result\n"
            "cmd cmd:428, c, drawn\n"
            "stop\n"
            "ret\n"
            ".data\n"
            "result: .word 0\n"
            "a: .word 0\n"
            "c: .word 0\n"
            "pa: .word 0\n"
            "pc: .word 0\n"
            "effect: .word 0\n"
            "effectVar: .word effect\n"
            "linked: .word 0x5A5A5A5A\n"
            "started: .word 0x5A5A5A5A\n"
            "restarted: .word 0x5A5A5A5A\n"
            "ended: .word 0x5A5A5A5A\n"
            "drawn: .word 0x5A5A5A5A\n"
            "screenArgs: .word 640, 480, 32, 1\n"
            "pictureArgs: .word 640, 480, 32, 0\n"
            "backArgs: .word 0, 0, 0, 0, 0\n"
            "linkArgs: .word 0, 0\n"
            // Backgrounds mode, exchanged at the end, a minute long; then pictures mode.
            "transition: .word 0, transitionName, 2, 1, 60000, 0, 0\n"
            "nextTransition: .word 0, transitionName, 0, 0, 1000, 0, 0\n"
            "transitionName: .text \"trans\"\n"
            // A long move, no cache, snapshot, lists shown, not looped, not counted as busy.
            "effectArgs: .word 0, effectName, motion, 100000, 0, 1, 0, 0, 0\n"
            "effectName: .text \"bg_panime\"\n"
            "motion: .text \"P0,0\"\n";
        // Screen A's transition frames read it; it outlives the program.
        testsupport::FakeClock clock;
        testsupport::PoisonFreedMemory poison;
        SceneProgram scene(std::string("BgPanimeAfterTransition") + std::to_string(&row - rows), "*start\n", nullptr,
                           main);
        ASSERT_EQ(0, scene.program.start);
        ASSERT_EQ(0, scene.program.scripts);
        ASSERT_EQ(kStepYielded, scene.Play());
        EXPECT_EQ(0u, scene.MainWord("linked"));
        ASSERT_EQ(0u, scene.MainWord("started"));
        ASSERT_NE(0u, scene.MainWord("effect"));
        ScreenDevice* const device = CommandScreenDevice();
        ASSERT_NE(nullptr, device);
        auto* const a = dynamic_cast<GdiScreen*>(device->FindScreenBuffer(scene.MainWord("a")));
        ScreenBuffer* const c = device->FindScreenBuffer(scene.MainWord("c"));
        ASSERT_NE(nullptr, a);
        ASSERT_NE(nullptr, c);
        a->SetClock(clock);
        if (row.presentsToTheEnd) {
            // The first frame starts the transition's time; the next, past its minute, is its last.
            HDC dc = CreateCompatibleDC(nullptr);
            ASSERT_NE(nullptr, dc);
            EXPECT_EQ(0, a->Present(nullptr, dc, nullptr, 0, false));
            clock.AdvanceMs(60001);
            EXPECT_EQ(0, a->Present(nullptr, dc, nullptr, 0, false));
            DeleteDC(dc);
        }
        ASSERT_EQ(kStepYielded, scene.Play());
        EXPECT_EQ(row.end == rows[0].end, a->InTransition()) << "only the next 256 runs a transition of its own";
        Surface* moved = nullptr;
        c->GetCanvas()->GetBackground(&moved, nullptr, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, moved);
        EXPECT_NE(static_cast<Surface*>(device->FindImage(scene.MainWord("pc"))), moved)
            << "the exchange moved A's snapshot to C";
        ASSERT_EQ(kStepYielded, scene.Play());
        EXPECT_EQ(1u, scene.MainWord("ended")) << "the effect was running";
        EXPECT_EQ(0u, scene.MainWord("drawn"));
        Surface* shown = moved;
        c->GetCanvas()->GetBackground(&shown, nullptr, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(nullptr, shown) << "C let go of the freed snapshot";
    }
}

}  // namespace
}  // namespace gameapptest
