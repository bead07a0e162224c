// Memory a script takes (75) and frees (77) in a started game goes back to the process: after a
// MAIN has taken blocks of 64 MB until none came and freed them all, a 1024x1024 screen (238),
// a save (43) with its thumbnail from that screen and its load (44), the TGS frame (791) and a
// 256 MB screen are made as in a game that took none.
// The blocks are never written, so the process takes the address space but few pages.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>

#include "tests/game/app/scene_program.h"

namespace gameapptest {
namespace {

constexpr std::int32_t kBank = 11;

// Each block's first word keeps the block taken before it, so the frees walk the chain back.
const char kTakeAndFree[] =
    "take: cmd cmd:75, blockSize, got\n"
    "copy got, gotTest+4\n"
    "gotTest: jz 0, taken\n"
    "copy head, link+4\n"
    "link: stptr 0, got\n"
    "copy got, head\n"
    "inc takenCount\n"
    "jmp take\n"
    "taken: copy head, headTest+4\n"
    "headTest: jz 0, freed\n"
    "copyptr head, next\n"
    "cmd cmd:77, head, result\n"
    "copy result, freeTest+4\n"
    "freeTest: jz 0, freed\n"
    "inc freedCount\n"
    "copy next, head\n"
    "jmp taken\n"
    "freed:\n";

std::string Main(bool takeBlocks) {
    return std::string("cmd cmd:4, saveon, result\n"
                       "cmd cmd:4, loadon, result\n") +
           (takeBlocks ? kTakeAndFree : "") +
           "cmd cmd:238, smallArgs, small\n"
           "copy small, thumbnailArgs\n"
           "cmd cmd:41, thumbnailArgs, result\n"
           "cmd cmd:43, slot, saved\n"
           "cmd cmd:44, slot, loaded\n"
           "cmd cmd:791, create, made\n"
           "cmd cmd:238, largeArgs, large\n"
           "stop\n"
           "ret\n"
           ".data\n"
           "result: .word 0\n"
           "got: .word 0\n"
           "head: .word 0\n"
           "next: .word 0\n"
           "takenCount: .word 0\n"
           "freedCount: .word 0\n"
           "made: .word 0x5A5A5A5A\n"
           "small: .word 0\n"
           "large: .word 0\n"
           "saved: .word 0x5A5A5A5A\n"
           "loaded: .word 0x5A5A5A5A\n"
           "blockSize: .word 0x4000000\n"
           "saveon: .word 8, 1\n"
           "loadon: .word 9, 1\n"
           "create: .word 0, 0, 0\n"
           "thumbnailArgs: .word 0, 0\n"
           "smallArgs: .word 1024, 1024, 32, 0\n"
           "largeArgs: .word 8192, 8192, 32, 0\n"
           "slot: .word " +
           std::to_string(kBank) + ", 0\n";
}

TEST(ProgramHandedMemory, FreedScriptBlocksGoBackForScreensFramesAndSaves) {
    for (const bool takeBlocks : {false, true}) {
        SCOPED_TRACE(takeBlocks ? "blocks taken until none came, then freed" : "no blocks (control)");
        SavedStartupGlobals saved;
        SceneProgram scene(takeBlocks ? "HandedMemoryFreed" : "HandedMemoryControl", "*start\n", nullptr,
                           Main(takeBlocks));
        ASSERT_EQ(0, scene.program.start);
        ASSERT_EQ(0, scene.program.scripts);
        const std::string save = scene.Engine().Saves().FilePath(kBank, 0);
        DeleteFileA(save.c_str());
        ASSERT_EQ(kStepYielded, scene.Play());
        DeleteFileA(save.c_str());
        if (takeBlocks) {
            EXPECT_GT(scene.MainWord("takenCount"), 0u) << "blocks of 64 MB";
            EXPECT_EQ(scene.MainWord("takenCount"), scene.MainWord("freedCount")) << "every block freed";
        }
        EXPECT_EQ(0u, scene.MainWord("made")) << "791";
        EXPECT_NE(0u, scene.MainWord("small")) << "a 1024x1024 screen";
        EXPECT_NE(0u, scene.MainWord("large")) << "an 8192x8192 screen";
        EXPECT_EQ(0u, scene.MainWord("saved")) << "43";
        EXPECT_EQ(0u, scene.MainWord("loaded")) << "44";
    }
}

}  // namespace
}  // namespace gameapptest
