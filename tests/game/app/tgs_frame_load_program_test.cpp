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

}  // namespace
}  // namespace gameapptest
