// A scene module's image in a started game: a "[s" block keeps the address of one of its
// module's texts (its data fixups make that an address inside the image), and once the module
// has gone, whichever way it went, a command that reads the word as text refuses it as it
// refuses any freed memory the engine handed out. Played under the delete that poisons freed
// memory.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/game/app/frame_scene.h"
#include "tools/content/tob_writer.h"

namespace gameapptest {
namespace {

using testsupport::TobCondition;
using testsupport::TobOperand;
using testsupport::TobWriter;

// var:6 a file object (124); var:7 the kept text, which names a file of 6 bytes. 63 answers the
// text's length, 127 loads the file the text names into the object (5: a bad name).
const char* const kMakeFileObject = "cmd cmd:124, result, var:6\n";
const char* const kReadKept = "cmd cmd:63, var:7, var:10\ncmd cmd:127, var:6, var:11\n";
constexpr std::int32_t kNameLength = 6;
constexpr std::int32_t kBadName = 5;
// Where the block saves the game and reads it back (43, 44).
constexpr std::int32_t kBank = 11;

// Keeps its module's text in var:7 and reads it while the module lives: var:8 and var:9.
testsupport::TobCode KeepText() {
    return Block("mov kept, var:7\n"
                 "cmd cmd:63, var:7, var:8\n"
                 "cmd cmd:127, var:6, var:9\n",
                 "kept: .text \"d6.bin\"\n");
}

testsupport::TobCode ReadKept() { return Block(kReadKept); }

void End(TobWriter& tob) { tob.Instruction(12, TobCondition::Always(), {TobOperand::Number(1)}); }

// A move op (7 call, 8 jump) to label "m" of module M.
void MoveToM(TobWriter& tob, std::uint32_t op) {
    tob.Instruction(op, TobCondition::Always(), {TobOperand::String("m"), TobOperand::String("M")});
}

TEST(ProgramSceneModuleMemory, AKeptTextOfASceneModuleIsRefusedOnceTheModuleGoes) {
    const struct {
        const char* what;
        std::function<void(TobWriter& scene, TobWriter& m)> write;
        bool readAfterRun;  // MAIN reads the kept text once the run has ended
        bool refused;
        std::uint32_t runResult;  // the run's retTgsExp
    } rows[] = {
        {"the module still runs (control)",
         [](TobWriter& scene, TobWriter&) {
             scene.Inline(KeepText());
             scene.Inline(ReadKept());
             End(scene);
         },
         false, false, 0},
        {"op 9: the module a call loaded returned",
         [](TobWriter& scene, TobWriter& m) {
             MoveToM(scene, 7);
             scene.Inline(ReadKept());
             End(scene);
             m.Inline(KeepText());
             m.Instruction(9, TobCondition::Always(), {});
         },
         false, true, 0},
        {"op 8: the start scene jumped away",
         [](TobWriter& scene, TobWriter& m) {
             scene.Inline(KeepText());
             MoveToM(scene, 8);
             m.Inline(ReadKept());
             End(m);
         },
         false, true, 0},
        {"op 11: the resident module was unloaded",
         [](TobWriter& scene, TobWriter& m) {
             scene.Instruction(10, TobCondition::Always(), {TobOperand::String("M")});
             MoveToM(scene, 7);
             scene.Instruction(11, TobCondition::Always(), {TobOperand::String("M")});
             scene.Inline(ReadKept());
             End(scene);
             m.Inline(KeepText());
             m.Instruction(9, TobCondition::Always(), {});
         },
         false, true, 0},
        {"the run's end",
         [](TobWriter& scene, TobWriter&) {
             scene.Inline(KeepText());
             End(scene);
         },
         true, true, 0},
        {"a load: the block saves the game and reads it back, which ends the run",
         [](TobWriter& scene, TobWriter&) {
             scene.Inline(KeepText());
             scene.Inline(Block("cmd cmd:43, slot, var:12\n"
                                "cmd cmd:44, slot, var:13\n",
                                "slot: .word " + std::to_string(kBank) + ", 0\n"));
             End(scene);
         },
         true, true, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SavedStartupGlobals saved;
        TobWriter scene;
        TobWriter m;
        scene.Label("start");
        m.Label("m");
        row.write(scene, m);
        const bool hasM = m.TextOffset() != 0;
        FrameScene frame("SceneModuleText" + std::to_string(&row - rows), LoadingPrepare(kMakeFileObject), scene,
                         row.readAfterRun ? kReadKept : "", nullptr, [&](GameFolder& game) {
                             testsupport::WriteFile(game.Game() + "d6.bin", std::vector<std::uint8_t>(6, 's'));
                             if (!hasM) return;
                             testsupport::WriteFile(game.Game() + "SCRIPT\\M.TOB", m.Bytes());
                             testsupport::WriteFile(game.Game() + "SCRIPT\\TGS_INIT.DAT",
                                                    testsupport::TgsInitFile({{"SCENE", 8, 8}, {"M", 8, 8}}));
                         });
        const std::string save = frame.scene.Engine().Saves().FilePath(kBank, 0);
        DeleteFileA(save.c_str());
        frame.Play();
        DeleteFileA(save.c_str());
        EXPECT_EQ(0u, frame.scene.MainWord("made"));
        EXPECT_EQ(row.runResult, frame.scene.MainWord("first")) << "how the run ended";
        EXPECT_EQ(0, frame.Var(12)) << "43 in the block";
        EXPECT_EQ(0, frame.Var(13)) << "44 in the block";
        ASSERT_NE(0, frame.Var(7)) << "the block kept its text";
        EXPECT_EQ(kNameLength, frame.Var(8)) << "63 while the module lives";
        EXPECT_EQ(0, frame.Var(9)) << "127 while the module lives";
        EXPECT_EQ(row.refused ? 0 : kNameLength, frame.Var(10)) << "63 afterwards";
        EXPECT_EQ(row.refused ? kBadName : 0, frame.Var(11)) << "127 afterwards";
    }
}

}  // namespace
}  // namespace gameapptest
