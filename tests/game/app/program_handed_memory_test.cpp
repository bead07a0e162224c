// Memory a script takes (75) and frees (77) in a started game goes back to the process: after a
// MAIN has taken a 64 MB block and freed it 2,000 times, or taken blocks of 64 MB until none came
// and freed them all, a 1024x1024 screen (238), a save (43) with its thumbnail from that screen
// and its load (44), the TGS frame (791) and a 256 MB screen are made as in a game that took
// none, and after the 2,000 a 448 MB block (taken and freed) too. The blocks are never written,
// so the process takes the address space but few pages.
// A block a script took, wrote and freed keeps its address out of reach, whatever its size: a
// block taken after it gets another address, and the freed word stays refused. Its range goes
// back when an allocation of the program's finds no other room.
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

// A block taken and freed, 2,000 times.
const char kTakeAndFreeAgain[] =
    "cycle: cmd cmd:75, blockSize, got\n"
    "copy got, cycleTest+4\n"
    "cycleTest: jz 0, freed\n"
    "inc takenCount\n"
    "cmd cmd:77, got, result\n"
    "copy result, cycleFreeTest+4\n"
    "cycleFreeTest: jz 0, freed\n"
    "inc freedCount\n"
    "dec cyclesLeft\n"
    "copy cyclesLeft, leftTest+4\n"
    "leftTest: jz 0, freed\n"
    "jmp cycle\n"
    "freed:\n";

enum class Taking { kNone, kUntilNoneCame, kOneAtATime };

std::string Main(Taking taking) {
    return std::string("cmd cmd:4, saveon, result\n"
                       "cmd cmd:4, loadon, result\n") +
           (taking == Taking::kUntilNoneCame ? kTakeAndFree : taking == Taking::kOneAtATime ? kTakeAndFreeAgain : "") +
           "cmd cmd:238, smallArgs, small\n"
           "copy small, thumbnailArgs\n"
           "cmd cmd:41, thumbnailArgs, result\n"
           "cmd cmd:43, slot, saved\n"
           "cmd cmd:44, slot, loaded\n"
           "cmd cmd:791, create, made\n"
           "cmd cmd:75, hugeSize, huge\n"
           "cmd cmd:77, huge, hugeFreed\n"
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
           "cyclesLeft: .word 2000\n"
           "huge: .word 0\n"
           "hugeFreed: .word 0\n"
           "hugeSize: .word 0x1C000000\n"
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
    const struct {
        Taking taking;
        const char* what;
        const char* title;
    } rows[] = {{Taking::kOneAtATime, "a block taken and freed, 2,000 times", "HandedMemoryAgain"},
                {Taking::kNone, "no blocks (control)", "HandedMemoryControl"},
                {Taking::kUntilNoneCame, "blocks taken until none came, then freed", "HandedMemoryFreed"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SavedStartupGlobals saved;
        SceneProgram scene(row.title, "*start\n", nullptr, Main(row.taking));
        ASSERT_EQ(0, scene.program.start);
        ASSERT_EQ(0, scene.program.scripts);
        const std::string save = scene.Engine().Saves().FilePath(kBank, 0);
        DeleteFileA(save.c_str());
        ASSERT_EQ(kStepYielded, scene.Play());
        DeleteFileA(save.c_str());
        if (row.taking == Taking::kUntilNoneCame) EXPECT_GT(scene.MainWord("takenCount"), 0u) << "blocks of 64 MB";
        if (row.taking == Taking::kOneAtATime) EXPECT_EQ(2000u, scene.MainWord("takenCount")) << "blocks of 64 MB";
        EXPECT_EQ(scene.MainWord("takenCount"), scene.MainWord("freedCount")) << "every block freed";
        EXPECT_EQ(0u, scene.MainWord("made")) << "791";
        EXPECT_NE(0u, scene.MainWord("small")) << "a 1024x1024 screen";
        EXPECT_NE(0u, scene.MainWord("large")) << "an 8192x8192 screen";
        EXPECT_EQ(0u, scene.MainWord("saved")) << "43";
        EXPECT_EQ(0u, scene.MainWord("loaded")) << "44";
        // A game run before in the process leaves the emulated Wine no 448 MB in one stretch:
        // the block is asked for in the first row only.
        if (&row == rows) {
            EXPECT_NE(0u, scene.MainWord("huge")) << "a block of 448 MB";
            EXPECT_EQ(1u, scene.MainWord("hugeFreed"));
        }
    }
}

// A text "abc" written into a block, the block freed, a block of the same size taken and "xy"
// written into it: the string length (63) of the freed word stays 0 rather than the new text's,
// and a file's print (142) takes no format from it, where the live block's prints its 2 bytes.
std::string StaleWordMain(std::uint32_t size) {
    return "cmd cmd:75, blockSize, first\n"
           "stptr 0x00636261, first\n"
           "cmd cmd:63, first, liveLength\n"
           "cmd cmd:77, first, freed\n"
           "cmd cmd:63, first, freedLength\n"
           "cmd cmd:75, blockSize, second\n"
           "stptr 0x00007978, second\n"
           "cmd cmd:63, first, staleLength\n"
           "cmd cmd:63, second, secondLength\n"
           "cmd cmd:124, zero, file\n"
           "copy file, createArgs\n"
           "cmd cmd:130, createArgs, created\n"
           "copy file, printArgs\n"
           "copy first, printArgs+4\n"
           "cmd cmd:142, printArgs, stalePrinted\n"
           "copy second, printArgs+4\n"
           "cmd cmd:142, printArgs, livePrinted\n"
           "copy file, closeArgs\n"
           "cmd cmd:132, closeArgs, closed\n"
           "stop\n"
           "ret\n"
           ".data\n"
           "first: .word 0\n"
           "second: .word 0\n"
           "freed: .word 0\n"
           "zero: .word 0\n"
           "file: .word 0\n"
           "created: .word 0x5A5A5A5A\n"
           "closed: .word 0x5A5A5A5A\n"
           "liveLength: .word 0x5A5A5A5A\n"
           "freedLength: .word 0x5A5A5A5A\n"
           "staleLength: .word 0x5A5A5A5A\n"
           "secondLength: .word 0x5A5A5A5A\n"
           "stalePrinted: .word 0x5A5A5A5A\n"
           "livePrinted: .word 0x5A5A5A5A\n"
           "createArgs: .word 0, fileName, 1\n"
           "printArgs: .word 0, 0\n"
           "closeArgs: .word 0\n"
           "blockSize: .word " +
           std::to_string(size) +
           "\n"
           "fileName: .text \"stale.txt\"\n";
}

TEST(ProgramHandedMemory, AFreedBlocksWordStaysRefusedAfterATakeOfItsSize) {
    for (const std::uint32_t size : {16u, 0x10000u, 0x200000u, 0x1000000u}) {
        SCOPED_TRACE(testing::Message() << "blocks of " << size << " bytes");
        SavedStartupGlobals saved;
        SceneProgram scene("HandedMemoryStale" + std::to_string(size), "*start\n", nullptr, StaleWordMain(size));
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
        EXPECT_EQ(0u, scene.MainWord("created"));
        EXPECT_EQ(0u, scene.MainWord("stalePrinted")) << "the freed word is no format";
        EXPECT_EQ(2u, scene.MainWord("livePrinted"));
        EXPECT_EQ(0u, scene.MainWord("closed"));
    }
}

// Address space taken until only holes under 16 MB are left (blocks of 64 MB, then of 16 MB),
// and the last 16 MB block freed, which keeps its range: a 2048x2040 screen (238, 64 KB under
// 16 MB of pixels, with the heap's own bytes more than any hole) finds room only in that range,
// which the program gives back for it.
const char kPressedMain[] =
    "big: cmd cmd:75, bigSize, got\n"
    "copy got, bigTest+4\n"
    "bigTest: jz 0, small\n"
    "copy head, link+4\n"
    "link: stptr 0, got\n"
    "copy got, head\n"
    "jmp big\n"
    "small: cmd cmd:75, smallSize, got\n"
    "copy got, smallTest+4\n"
    "smallTest: jz 0, pressed\n"
    "copy lastSmall, lastTest+4\n"
    "lastTest: jz 0, firstSmall\n"
    "copy head, smallLink+4\n"
    "smallLink: stptr 0, lastSmall\n"
    "copy lastSmall, head\n"
    "firstSmall: copy got, lastSmall\n"
    "inc smallCount\n"
    "jmp small\n"
    "pressed: cmd cmd:77, lastSmall, lastFreed\n"
    "cmd cmd:238, screenArgs, screen\n"
    "taken: copy head, headTest+4\n"
    "headTest: jz 0, freed\n"
    "copyptr head, next\n"
    "cmd cmd:77, head, result\n"
    "copy next, head\n"
    "jmp taken\n"
    "freed: stop\n"
    "ret\n"
    ".data\n"
    "result: .word 0\n"
    "got: .word 0\n"
    "head: .word 0\n"
    "next: .word 0\n"
    "lastSmall: .word 0\n"
    "lastFreed: .word 0\n"
    "smallCount: .word 0\n"
    "screen: .word 0\n"
    "bigSize: .word 0x4000000\n"
    "smallSize: .word 0x1000000\n"
    "screenArgs: .word 2048, 2040, 32, 0\n";

TEST(ProgramHandedMemory, AKeptRangeGoesBackForAScreenThatFindsNoOtherRoom) {
    SavedStartupGlobals saved;
    SceneProgram scene("HandedMemoryPressed", "*start\n", nullptr, kPressedMain);
    ASSERT_EQ(0, scene.program.start);
    ASSERT_EQ(0, scene.program.scripts);
    ASSERT_EQ(kStepYielded, scene.Play());
    EXPECT_GT(scene.MainWord("smallCount"), 0u) << "blocks of 16 MB filled the holes the 64 MB blocks left";
    EXPECT_EQ(1u, scene.MainWord("lastFreed"));
    EXPECT_NE(0u, scene.MainWord("screen")) << "a 2048x2040 screen in the kept range";
}

}  // namespace
}  // namespace gameapptest
