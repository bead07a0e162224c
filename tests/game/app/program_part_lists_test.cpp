// A part keeps the sprite list of the canvas it was made on, whatever canvas the panel binds
// later (702): when the screen holding that canvas goes, the part lets go of the list, and the
// part commands after the release find no list instead of the freed one. The steps after the
// release run under the delete that poisons freed memory, so a read of the freed list cannot
// pass unseen.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/game/app/scene_program.h"
#include "tests/graphics/poisoning_delete.h"
#include "tests/support/tgs_screen_archive.h"
#include "tools/content/content_files.h"

namespace gameapptest {
namespace {

TEST(ProgramPartLists, APartLetsGoOfTheListOfAScreenThatGoesAfterThePanelWasBoundElsewhere) {
    const struct {
        const char* what;
        const char* make;  // makes the part into `part` on the bound canvas
    } parts[] = {
        {"686, an image button", "cmd cmd:686, buttonArgs, part\n"},
        {"688, a check part", "cmd cmd:688, checkArgs, part\n"},
        {"690, a frame button", "cmd cmd:690, frameArgs, part\n"},
    };
    const struct {
        const char* what;
        const char* release;
    } releases[] = {
        {"243", "cmd cmd:243, sVar, released\n"},
        {"200", "cmd cmd:200, none, released\n"},
    };
    for (const auto& part : parts) {
        for (const auto& release : releases) {
            SCOPED_TRACE(std::string(part.what) + ", released by " + release.what);
            SavedStartupGlobals saved;
            const std::string main =
                std::string("cmd cmd:238, screenArgs, s\n"
                            "cmd cmd:238, screenArgs, t\n"
                            "cmd cmd:702, s, result\n") +
                part.make +
                "cmd cmd:702, t, result\n"
                "stop\n" +
                release.release +
                "copy part, priorityArgs\n"
                "cmd cmd:732, priorityArgs, prioritised\n"
                "copy part, visibleArgs\n"
                "cmd cmd:729, visibleArgs, shown\n"
                "copy part, positionArgs\n"
                "cmd cmd:731, positionArgs, result\n"
                "cmd cmd:715, partVar, removed\n"
                "stop\n"
                "ret\n"
                ".data\n"
                "result: .word 0\n"
                "none: .word 0\n"
                "s: .word 0\n"
                "t: .word 0\n"
                "part: .word 0\n"
                "released: .word 0x5A5A5A5A\n"
                "prioritised: .word 0x5A5A5A5A\n"
                "shown: .word 0x5A5A5A5A\n"
                "removed: .word 0x5A5A5A5A\n"
                "screenArgs: .word 640, 480, 32, 1\n"
                "buttonArgs: .word 10, 10, partName, 0xFFFF\n"
                "checkArgs: .word 10, 10, partName, 3, 0xFFFF\n"
                "frameArgs: .word 10, 10, 40, 20, 0xFF0000, 0x00FF00, 0x0000FF, 5\n"
                "priorityArgs: .word 0, 5\n"
                "visibleArgs: .word 0, 1\n"
                "positionArgs: .word 0, 20, 20\n"
                "sVar: .word s\n"
                "partVar: .word part\n"
                "partName: .text \"PART.ELG\"\n";
            // Declared before the program: what its end frees is poisoned too.
            testsupport::PoisonFreedMemory poison;
            SceneProgram scene(std::string("PartListOfReleasedScreen") + std::to_string(&part - parts) +
                                   std::to_string(&release - releases),
                               "*start\n",
                               [](GameFolder& game) {
                                   testsupport::WriteFile(game.Game() + "PART.ELG",
                                                          testsupport::TgsScreenArchive::Solid(48, 16, 0xFFFF0000u));
                               },
                               main);
            ASSERT_EQ(0, scene.program.start);
            ASSERT_EQ(0, scene.program.scripts);
            ASSERT_EQ(kStepYielded, scene.Play());
            ASSERT_NE(0u, scene.MainWord("part"));
            ASSERT_EQ(kStepYielded, scene.Play());
            EXPECT_EQ(0u, scene.MainWord("released"));
            EXPECT_EQ(1u, scene.MainWord("prioritised")) << "the part has no list to put its sprite in";
            EXPECT_EQ(1u, scene.MainWord("shown"));
            EXPECT_EQ(0u, scene.MainWord("removed"));
        }
    }
}

}  // namespace
}  // namespace gameapptest
