// The background motion effect made by a script's command 218 in a started game, with a move of
// no time: it puts the canvas's own picture at the script's end position at once.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/commands/device_command_services.h"
#include "graphics/device/screen_device.h"
#include "graphics/image/image.h"
#include "graphics/interfaces/screen_buffer.h"
#include "tests/game/app/scene_program.h"

namespace gameapptest {
namespace {

// Snapshot mode, lists hidden and all, ends before it froze anything: the shown screen keeps its
// background (a second screen's red picture, 418), moved to (10, 10).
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
}

}  // namespace
}  // namespace gameapptest
