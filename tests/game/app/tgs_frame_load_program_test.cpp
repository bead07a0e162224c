// A game loaded by SOB code that the scenario frame runs, in the middle of the frame's run: the
// modules that the run and its SOB blocks read stay until the run has returned; the loaded state
// goes in then, and the game's loop reads and resumes it as after a load the player chose.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/interfaces/settings_files.h"
#include "game/script/script_engine.h"
#include "scenario/tgs/tgs_frame.h"
#include "tests/game/app/game_app_fixture.h"
#include "tests/game/app/scene_program.h"
#include "tools/content/content_files.h"
#include "tools/content/tob_writer.h"

namespace gameapptest {
namespace {

// Command 44 (a save the scene wrote first, by 43) or 51 (the choice snapshot the scene took
// first, by 50) from a "[s" block or from an expression block. The run ends there as for a chosen
// load (793 answers 2): the code after the command still runs on the frame's machine, the text
// after it does not, and nothing reads the modules the load replaces. MAIN then reads the pending
// load file, which names the save just read (none after 51: the snapshot's state is in effect
// already), and runs the loaded state on, which loads again at the same place. Played with the
// scripts interpreted and compiled.
TEST(TgsFrameLoadProgram, ALoadFromSobCodeTheFrameRunsGoesInWhenTheRunReturns) {
    const struct {
        const char* what;
        bool expression;  // else a block
        bool snapshot;  // 51, else 44
        std::uint32_t loaded;  // MAIN's read of the pending load file
    } rows[] = {
        {"44 from a block", false, false, 0},
        {"51 from a block", false, true, 1},
        {"44 from an expression", true, false, 0},
        {"51 from an expression", true, true, 1},
    };
    const std::string data = ".data\nslot: .word 0, 0\nnone: .word 0\n";
    for (const auto& row : rows) {
        for (const std::uint8_t compiled : {0, 1}) {
            SCOPED_TRACE(std::string(row.what) + (compiled ? ", compiled" : ", interpreted"));
            SavedStartupGlobals saved;
            const std::string keep = row.snapshot ? "cmd cmd:50, none, var:3\nret\n" : "cmd cmd:43, slot, var:3\nret\n";
            const std::string load = std::string(row.snapshot ? "cmd cmd:51, none, var:0\n" : "cmd cmd:44, slot, var:0\n") +
                                     "mov 1, var:1\nmov 1, sym:0\nret\n" + data;
            const auto code = [](const std::string& source) {
                return testsupport::TobCode::FromSob(testsupport::AssembleSob(source));
            };
            testsupport::TobWriter tob;
            tob.Label("start");
            tob.Inline(code(keep + data));
            if (row.expression) {
                tob.Instruction(15, testsupport::TobCondition::Expression(code(load)), {});
            } else {
                tob.Inline(code(load));
            }
            tob.Inline(code("mov 2, var:1\nret\n"));
            tob.Text("続き");
            SceneProgram scene(
                std::string("TgsFrameLoad") + std::to_string(&row - rows) + std::to_string(compiled), "*start\n",
                [&](GameFolder& game) {
                    game.user.blocks[2][SettingsFiles::Block3::kCompiledScripts] = compiled;
                    testsupport::SobUserVar vars;
                    for (int i = 0; i < 4; ++i) vars.AddNumber(0);
                    testsupport::WriteFile(game.Game() + "SCRIPT\\USER_VAR.SOB", vars.Bytes());
                    testsupport::WriteFile(game.Game() + "SCRIPT\\SCENE.TOB", tob.Bytes());
                });
            ASSERT_EQ(0, scene.program.start);
            ASSERT_EQ(0, scene.program.scripts);
            EXPECT_EQ(compiled != 0, scene.Engine().Context().UsesCompiled());
            const std::string file = scene.Engine().Saves().FilePath(0, 0);
            DeleteFileA(file.c_str());
            ASSERT_EQ(kStepYielded, scene.Play());
            auto number = [&](std::uint32_t entry) {
                std::int32_t value = 0;
                std::memcpy(&value, scene.Engine().LiveVariables().Data(entry), sizeof value);
                return value;
            };
            EXPECT_EQ(0, number(3)) << "the state to load was kept";
            EXPECT_EQ(2u, scene.MainWord("first")) << "retTgsExp: the run ended for the load";
            EXPECT_EQ(0, number(0)) << "the load's result";
            EXPECT_EQ(1, number(1)) << "the code after the load ran, the text after it did not";
            EXPECT_EQ(row.loaded, scene.MainWord("loaded")) << "MAIN's read of the pending load file";
            EXPECT_EQ(2u, scene.MainWord("second")) << "the loaded state ran, up to the same load";
            ASSERT_NE(nullptr, TgsFrame::Current());
            EXPECT_FALSE(TgsFrame::Current()->LoadLanded()) << "nothing waits once the runs returned";
            DeleteFileA(file.c_str());
        }
    }
}

// While a load made inside the frame's run waits for the run to return, the variables are the
// loaded game's and the frame is still the scene's before the load: a save (43) or a choice
// snapshot (50) in the same block answers its failure and writes nothing. The scene goes
// through the states (11, "saved") (slot 0 is written here), (22, "saved"), (22, "later"), then
// loads slot 0: variable 2 is 11 and the title "later" only in a state the game never was in.
TEST(TgsFrameLoadProgram, ASaveWhileTheLoadIsHeldWritesNothing) {
    const struct {
        const char* what;
        const char* save;
        std::int32_t refused;  // the save's failure result
    } rows[] = {
        {"43 into slot 1", "cmd cmd:43, slot1, var:4\n", 6},
        {"50, the choice snapshot", "cmd cmd:50, none, var:4\n", 1},
    };
    const std::string data = ".data\nslot0: .word 0, 0\nslot1: .word 0, 1\nnone: .word 0\n";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SavedStartupGlobals saved;
        const auto code = [&](const std::string& source) {
            return testsupport::TobCode::FromSob(testsupport::AssembleSob(source + data));
        };
        const auto title = [](const char* text) {
            return std::vector<testsupport::TobOperand>{testsupport::TobOperand::String(text)};
        };
        testsupport::TobWriter tob;
        tob.Label("start");
        tob.Instruction(18, testsupport::TobCondition::Always(), title("saved"));
        tob.Inline(code("mov 11, var:2\ncmd cmd:43, slot0, var:3\nret\n"));
        tob.Inline(code("mov 22, var:2\nret\n"));
        tob.Instruction(18, testsupport::TobCondition::Always(), title("later"));
        tob.Inline(code(std::string("cmd cmd:44, slot0, var:0\n") + row.save + "mov 1, var:1\nret\n"));
        tob.Text("続き");
        SceneProgram scene(std::string("TgsHeldLoadSave") + std::to_string(&row - rows), "*start\n",
                           [&](GameFolder& game) {
                               testsupport::SobUserVar vars;
                               for (int i = 0; i < 5; ++i) vars.AddNumber(0);
                               testsupport::WriteFile(game.Game() + "SCRIPT\\USER_VAR.SOB", vars.Bytes());
                               testsupport::WriteFile(game.Game() + "SCRIPT\\SCENE.TOB", tob.Bytes());
                           });
        ASSERT_EQ(0, scene.program.start);
        ASSERT_EQ(0, scene.program.scripts);
        const std::string slot0 = scene.Engine().Saves().FilePath(0, 0);
        const std::string slot1 = scene.Engine().Saves().FilePath(0, 1);
        DeleteFileA(slot0.c_str());
        DeleteFileA(slot1.c_str());
        ASSERT_EQ(kStepYielded, scene.Play());
        const auto number = [&](std::uint32_t entry) {
            std::int32_t value = 0;
            std::memcpy(&value, scene.Engine().LiveVariables().Data(entry), sizeof value);
            return value;
        };
        // The game as it stands: variable 2 and the frame's title.
        const auto game = [&] {
            return std::to_string(number(2)) + " \"" + TgsFrame::Current()->SceneTitle() + "\"";
        };
        ASSERT_NE(nullptr, TgsFrame::Current());
        EXPECT_EQ(0, number(3)) << "slot 0 was written";
        EXPECT_EQ(0, number(0)) << "the load's result";
        EXPECT_EQ(row.refused, number(4)) << "the save's result while the load is held";
        EXPECT_EQ(1, number(1)) << "the code after the save ran";
        EXPECT_EQ(2u, scene.MainWord("first"));
        EXPECT_EQ(0u, scene.MainWord("loaded"));
        EXPECT_EQ(2u, scene.MainWord("second"));
        // What a save written anyway holds, read back: slot 0's variables beside the frame's
        // title from before the load.
        EXPECT_FALSE(testsupport::FileExists(slot1))
            << "slot 1 reads back as " << (scene.Engine().LoadSaveSlot(0, 1) == 0 ? game() : "nothing");
        EXPECT_FALSE(scene.Engine().HasChoiceSnapshot())
            << "the choice snapshot restores " << (scene.Engine().ReturnToChoice() == 0 ? game() : "nothing");
        DeleteFileA(slot0.c_str());
        DeleteFileA(slot1.c_str());
    }
}

}  // namespace
}  // namespace gameapptest
