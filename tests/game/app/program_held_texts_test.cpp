// A scene op's text operand, and the SOB code of the operand after it, in a started game: the
// frame reads every operand of an op before the op runs, and an expression operand's code may
// free or unload what the text before it lies in (77 frees a script block, 600 unloads the sound
// plug-in whose image holds it). The op's text is checked again once its last operand is read, so
// the scene title (op 18) is never taken from memory that went: the run ends as a damaged
// module's before the "[s" block after the op saves, and the frame keeps the title the scene gave
// before. With an expression that leaves the text alone the title is taken, and the block saves
// it. Played under the delete that poisons freed memory.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/save/save_file_format.h"
#include "scenario/tgs/tgs_frame.h"
#include "tests/framework/plugin_test_files.h"
#include "tests/game/app/frame_scene.h"
#include "tools/content/tob_writer.h"

namespace gameapptest {
namespace {

using testsupport::TobCondition;
using testsupport::TobOperand;
using testsupport::TobWriter;

// The bank of the block's save after the op.
constexpr std::int32_t kBlockBank = 11;
constexpr std::int32_t kUnanswered = 99;
const char kFirstTitle[] = "FIRST";
const char kBlockText[] = "AAAAAAAA";
const char kPlugInText[] = "from the plug-in";

// var:7 the title's word; var:14-16 the argument words of the calls; var:12 the block's save,
// var:10 63 of the title's word after the run.
const char kMakeBlock[] =
    "mov 32, var:14\n"
    "cmd cmd:76, var:14, var:7\n"
    "copy var:7, var:14\n"
    "mov 65, var:15\n"
    "mov 8, var:16\n"
    "cmd cmd:79, var:14, var:13\n";
const char kAskPlugIn[] =
    "mov 100, var:14\n"
    "mov -1, var:15\n"
    "cmd cmd:601, var:14, var:7\n";
const char kFreeBlock[] =
    "copy var:7, var:14\n"
    "cmd cmd:77, var:14, var:13\n";
const char kUnloadPlugIn[] =
    "mov 100, var:14\n"
    "cmd cmd:600, var:14, var:13\n";
const char kLeaveAlone[] = "mov 0, var:13\n";

std::string SaveInto(std::int32_t bank, const char* answer) {
    return "mov " + std::to_string(bank) + ", var:14\nmov 0, var:15\ncmd cmd:43, var:14, " + answer + "\n";
}

std::string Title(const std::vector<std::uint8_t>& save) {
    if (save.size() <= SaveFileLayout::kTitleAt) return "(no save)";
    return std::string(reinterpret_cast<const char*>(&save[SaveFileLayout::kTitleAt]));
}

TEST(ProgramHeldTexts, ASceneTitleWhoseTextGoesInTheNextOperandIsRefused) {
    const struct {
        const char* what;
        const char* make;
        const char* next;
        bool plugIn;
        bool refused;
        const char* text;
    } rows[] = {
        {"a script block, freed (77)", kMakeBlock, kFreeBlock, false, true, kBlockText},
        {"a script block, left alone", kMakeBlock, kLeaveAlone, false, false, kBlockText},
        {"the sound plug-in's text, unloaded (600)", kAskPlugIn, kUnloadPlugIn, true, true, kPlugInText},
        {"the sound plug-in's text, left alone", kAskPlugIn, kLeaveAlone, true, false, kPlugInText},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SavedStartupGlobals saved;
        TobWriter scene;
        scene.Label("start");
        scene.Instruction(18, TobCondition::Always(), {TobOperand::String(kFirstTitle)});
        scene.Instruction(18, TobCondition::Always(),
                          {TobOperand::Element(7, 0, 3), TobOperand::Expression(Block(row.next))});
        scene.Inline(Block(SaveInto(kBlockBank, "var:12")));
        const std::string prepare = std::string(row.make) + "mov " + std::to_string(kUnanswered) + ", var:12\n";
        const std::string after = "cmd cmd:63, var:7, var:10\n";
        FrameScene frame("HeldTitle" + std::to_string(&row - rows), LoadingPrepare(prepare), scene, after, nullptr,
                         [&](GameFolder& game) {
                             testsupport::WriteFile(game.Game() + "SCRIPT\\TGS_INIT.DAT",
                                                    testsupport::TgsInitFile({{"SCENE", 8, 8}}));
                             if (!row.plugIn) return;
                             CreateDirectoryA((game.Game() + "plugin").c_str(), nullptr);
                             ASSERT_TRUE(plugintest::CopyPlugin("test_sound.SLL", game.Game() + "plugin\\test_sound.SLL"));
                         });
        const std::string blockSave = frame.scene.Engine().Saves().FilePath(kBlockBank, 0);
        DeleteFileA(blockSave.c_str());
        frame.Play();
        const std::vector<std::uint8_t> blockFile = testsupport::ReadFile(blockSave);
        DeleteFileA(blockSave.c_str());
        EXPECT_EQ(0u, frame.scene.MainWord("made"));
        ASSERT_NE(0, frame.Var(7)) << "the title's word";
        TgsFrame* const made = TgsFrame::Current();
        ASSERT_NE(nullptr, made);
        if (row.refused) {
            EXPECT_EQ(static_cast<std::uint32_t>(kTgsDamagedScript), frame.scene.MainWord("first")) << "the run's end";
            EXPECT_EQ(kUnanswered, frame.Var(12)) << "the block after the op never ran";
            EXPECT_EQ(0, frame.Var(10)) << "the title's word is no text once its memory went";
            EXPECT_EQ(kFirstTitle, std::string(made->SceneTitle())) << "the title the scene gave before";
            continue;
        }
        EXPECT_EQ(0u, frame.scene.MainWord("first")) << "the run's end";
        EXPECT_EQ(0, frame.Var(12)) << "the block's save";
        EXPECT_EQ(row.text, Title(blockFile));
        EXPECT_EQ(row.text, std::string(made->SceneTitle()));
    }
}

}  // namespace
}  // namespace gameapptest
