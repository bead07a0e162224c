// Memory a script takes (75) and frees (77) in a started game goes back to the process: after a
// MAIN has taken blocks of 64 MB until none came and freed them all, a 1024x1024 screen (238),
// a save (43) with its thumbnail from that screen and its load (44), the TGS frame (791) and a
// 256 MB screen are made as in a game that took none.
// The blocks are never written, so the process takes the address space but few pages.
// A block a script took, wrote and freed keeps its address out of reach, whatever its size: a
// block taken after it gets another address, and the freed word stays refused.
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

// A text "abc" written into a block, the block freed, a block of the same size taken and "xy"
// written into it: the string length (63) of the freed word stays 0 rather than the new text's.
std::string StaleWordMain(std::uint32_t size) {
    return "cmd cmd:75, blockSize, first\n"
           "copy first, putOld+4\n"
           "putOld: stptr 0, oldText\n"
           "cmd cmd:63, first, liveLength\n"
           "cmd cmd:77, first, freed\n"
           "cmd cmd:63, first, freedLength\n"
           "cmd cmd:75, blockSize, second\n"
           "copy second, putNew+4\n"
           "putNew: stptr 0, newText\n"
           "cmd cmd:63, first, staleLength\n"
           "cmd cmd:63, second, secondLength\n"
           "stop\n"
           "ret\n"
           ".data\n"
           "first: .word 0\n"
           "second: .word 0\n"
           "freed: .word 0\n"
           "liveLength: .word 0x5A5A5A5A\n"
           "freedLength: .word 0x5A5A5A5A\n"
           "staleLength: .word 0x5A5A5A5A\n"
           "secondLength: .word 0x5A5A5A5A\n"
           "oldText: .word 0x00636261\n"
           "newText: .word 0x00007978\n"
           "blockSize: .word " +
           std::to_string(size) + "\n";
}

TEST(ProgramHandedMemory, AFreedBlocksWordStaysRefusedAfterATakeOfItsSize) {
    for (const std::uint32_t size : {16u, 0x10000u, 0x200000u, 0x4000000u}) {
        SCOPED_TRACE(testing::Message() << "blocks of " << size << " bytes");
        SavedStartupGlobals saved;
        SceneProgram scene("HandedMemoryStale", "*start\n", nullptr, StaleWordMain(size));
        ASSERT_EQ(0, scene.program.start);
        ASSERT_EQ(0, scene.program.scripts);
        ASSERT_EQ(kStepYielded, scene.Play());
        ASSERT_NE(0u, scene.MainWord("first"));
        ASSERT_NE(0u, scene.MainWord("second"));
        EXPECT_EQ(3u, scene.MainWord("liveLength"));
        EXPECT_EQ(1u, scene.MainWord("freed"));
        EXPECT_EQ(0u, scene.MainWord("freedLength"));
        EXPECT_NE(scene.MainWord("first"), scene.MainWord("second")) << "the freed address is not handed out again";
        EXPECT_EQ(0u, scene.MainWord("staleLength")) << "the freed word reads no one's text";
        EXPECT_EQ(2u, scene.MainWord("secondLength"));
    }
}

}  // namespace
}  // namespace gameapptest
