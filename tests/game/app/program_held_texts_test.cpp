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

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/images/image_loader_host.h"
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

// Plays the scene and answers the save its block made (none left before or after).
std::vector<std::uint8_t> PlayAndReadTheBlocksSave(FrameScene& frame) {
    const std::string blockSave = frame.scene.Engine().Saves().FilePath(kBlockBank, 0);
    DeleteFileA(blockSave.c_str());
    frame.Play();
    const std::vector<std::uint8_t> blockFile = testsupport::ReadFile(blockSave);
    DeleteFileA(blockSave.c_str());
    return blockFile;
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
        const std::vector<std::uint8_t> blockFile = PlayAndReadTheBlocksSave(frame);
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

// The SOB code of an expression operand that writes one byte, 'X', over the 0 of the inline text
// operand just before it: the text's 0 lies 5 bytes before the code (the expression's type and
// source bytes and its code length come between).
const char kOverTheZero[] =
    "here: sub here, 5, var:14\n"
    "mov 88, var:15\n"
    "mov 1, var:16\n"
    "cmd cmd:79, var:14, var:13\n";

// An inline title (op 18's text stored in the instruction) lies in the module's image, which the
// SOB code of a later operand may write: the op takes the title as it was when read. The save made
// after it is titled with it, and the control, whose code leaves it alone, too.
TEST(ProgramHeldTexts, AnInlineTitleIsTheOneReadThoughALaterOperandWritesOverItsZero) {
    const char kGoodTitle[] = "GOODTITLE";
    const struct {
        const char* what;
        const char* next;
    } rows[] = {
        {"the next operand writes over the title's 0", kOverTheZero},
        {"the next operand leaves it alone", kLeaveAlone},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SavedStartupGlobals saved;
        TobWriter scene;
        scene.Label("start");
        scene.Instruction(18, TobCondition::Always(),
                          {TobOperand::String(kGoodTitle), TobOperand::Expression(Block(row.next))});
        scene.Inline(Block(SaveInto(kBlockBank, "var:12")));
        FrameScene frame("InlineTitle" + std::to_string(&row - rows),
                         LoadingPrepare("mov " + std::to_string(kUnanswered) + ", var:12\n"), scene, "", nullptr,
                         [&](GameFolder& game) {
                             testsupport::WriteFile(game.Game() + "SCRIPT\\TGS_INIT.DAT",
                                                    testsupport::TgsInitFile({{"SCENE", 8, 8}}));
                         });
        const std::vector<std::uint8_t> blockFile = PlayAndReadTheBlocksSave(frame);
        EXPECT_EQ(0u, frame.scene.MainWord("made"));
        EXPECT_EQ(0u, frame.scene.MainWord("first")) << "the run's end";
        EXPECT_EQ(0, frame.Var(12)) << "the block's save";
        EXPECT_EQ(kGoodTitle, Title(blockFile));
        TgsFrame* const made = TgsFrame::Current();
        ASSERT_NE(nullptr, made);
        EXPECT_EQ(kGoodTitle, std::string(made->SceneTitle()));
    }
}

// The bytes of a TOB from `from` on: where `pattern` starts (the last place), or npos.
std::size_t FindLast(const std::vector<std::uint8_t>& bytes, const std::vector<std::uint8_t>& pattern) {
    const auto at = std::find_end(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
    return at == bytes.end() ? std::string::npos : static_cast<std::size_t>(at - bytes.begin());
}

// MAIN's part of the fill below: its address in var:9; it fills var:16 bytes from var:14 with
// var:15, answers 0 and returns for the expression that jumped to it.
const char kFillerInMain[] =
    "mov filler, var:9\n"
    "jmp overFiller\n"
    "filler: cmd cmd:79, var:14, var:13\n"
    "mov 0, sym:0\n"
    "ret\n"
    "overFiller:\n";

// An expression whose code writes 'X' over every byte from the 0 of the inline text before it
// (`back` bytes before its code) to the end of the module. Its code lies in what it writes, so it
// jumps to MAIN's filler, which returns for it.
testsupport::TobCode FillToTheEnd(std::uint32_t back, std::uint32_t bytes) {
    return Block("here: sub here, " + std::to_string(back) +
                 ", var:14\n"
                 "mov 88, var:15\n"
                 "mov " + std::to_string(bytes) +
                 ", var:16\n"
                 "copy var:9, jump+4\n"
                 "jump: jmp 0\n");
}

// A scene module of exactly `size` bytes whose last instruction is op `opcode` with the inline
// name `name` at `place` and, at `codePlace`, an expression: FillToTheEnd, or code that leaves the
// module alone. Padding that a jump passes over comes first.
std::vector<std::uint8_t> SceneEndingInAName(std::uint32_t opcode, const std::string& name, std::uint32_t place,
                                             std::uint32_t codePlace, bool fill, std::uint32_t size) {
    auto build = [&](std::uint32_t padding, std::uint32_t back, std::uint32_t bytes) {
        TobWriter scene;
        scene.Label("start");
        scene.Instruction(8, TobCondition::Always(), {TobOperand::LabelRef("go")});
        scene.Bytes(std::vector<std::uint8_t>(padding, 'P'));
        scene.Label("go");
        std::vector<TobOperand> operands(codePlace + 1, TobOperand::Omitted());
        operands[place] = TobOperand::String(name);
        operands[codePlace] = TobOperand::Expression(fill ? FillToTheEnd(back, bytes) : Block(kLeaveAlone));
        scene.Instruction(opcode, TobCondition::Always(), operands);
        return scene.Bytes();
    };
    const std::uint32_t padding = size - static_cast<std::uint32_t>(build(0, 0x11111111, 0x22222222).size());
    std::vector<std::uint8_t> bytes = build(padding, 0x11111111, 0x22222222);
    if (!fill) return bytes;
    // The name's 0 and the code's start, found in the file as the placeholders left them.
    std::vector<std::uint8_t> stored = {1, 1, static_cast<std::uint8_t>(name.size() + 1), 0};
    stored.insert(stored.end(), name.begin(), name.end());
    stored.push_back(0);
    const std::size_t zero = FindLast(bytes, stored) + stored.size() - 1;
    const std::vector<std::uint8_t> code = FillToTheEnd(0x11111111, 0x22222222).code;
    const std::size_t codeAt = FindLast(bytes, code);
    bytes = build(padding, static_cast<std::uint32_t>(codeAt - zero), static_cast<std::uint32_t>(size - zero));
    EXPECT_EQ(codeAt, FindLast(bytes, FillToTheEnd(static_cast<std::uint32_t>(codeAt - zero),
                                                    static_cast<std::uint32_t>(size - zero))
                                          .code));
    return bytes;
}

// What the frame held as an op returned, taken by the op watch.
struct SeenAtTheOp {
    std::uint32_t opcode = 0;
    bool returned = false;
    std::vector<std::string> resident;
    std::string choice = "(none)";
    std::string title;
    std::uint32_t cached = 0;
};
SeenAtTheOp g_seen;

void SeeTheOp(std::uint32_t opcode, bool returned) {
    TgsFrame* const frame = TgsFrame::Current();
    if (!returned || opcode != g_seen.opcode || !frame) return;
    g_seen.returned = true;
    for (const auto& module : frame->Modules().resident) g_seen.resident.push_back(module->name);
    if (const TgsFrame::ShownChoice* const row = frame->ChoiceRow(0)) g_seen.choice = row->text;
    g_seen.title = frame->SceneTitle();
    g_seen.cached = g_imageLoaderHost ? g_imageLoaderHost->Cache().Count() : 0;
}

// An inline name at the end of a module whose image fills its own reserved block (1 MB and 64 KB,
// handed memory's grain): a later operand writes over its 0 and every byte after it to the
// module's end. Each op takes the name as it was read: op 90 preloads the picture, op 10 loads
// the module, op 13 lists the choice, op 18 takes the title, and none reads on past the module
// (where the next page may be no one's). The run then reads the text that was written and ends as
// a damaged module's; the control, whose code leaves the module alone, ends.
TEST(ProgramHeldTexts, AnInlineNameAtTheModulesEndIsTheOneReadThoughALaterOperandFillsToTheEnd) {
    constexpr std::uint32_t kModuleSize = (1u << 20) + (1u << 16);
    const struct {
        const char* what;
        std::uint32_t opcode;
        const char* name;
        std::uint32_t place;
        std::uint32_t codePlace;
    } ops[] = {
        {"op 90: the picture preloaded", 90, "BG\\OTHER.ELG", 0, 1},
        {"op 10: the module loaded", 10, "M", 0, 1},
        {"op 13: the choice listed", 13, "CHOICE", 1, 9},
        {"op 18: the title", 18, "GOODTITLE", 0, 1},
    };
    struct Unwatch {
        ~Unwatch() { TgsFrame::SetOpWatch(nullptr); }
    } unwatch;
    TgsFrame::SetOpWatch(SeeTheOp);
    for (const auto& op : ops) {
        for (const bool fill : {true, false}) {
            SCOPED_TRACE(std::string(op.what) + (fill ? ", filled to the end" : ", the control"));
            SavedStartupGlobals saved;
            const std::vector<std::uint8_t> module =
                SceneEndingInAName(op.opcode, op.name, op.place, op.codePlace, fill, kModuleSize);
            ASSERT_EQ(kModuleSize, module.size());
            TobWriter m;
            m.Label("m");
            m.Text("m");
            FrameScene frame("NameAtTheEnd" + std::to_string(op.opcode) + (fill ? "F" : "C"), kFillerInMain,
                             TobWriter(), "", nullptr, [&](GameFolder& game) {
                                 testsupport::WriteFile(game.Game() + "SCRIPT\\SCENE.TOB", module);
                                 testsupport::WriteFile(game.Game() + "SCRIPT\\M.TOB", m.Bytes());
                                 testsupport::WriteFile(game.Game() + "SCRIPT\\TGS_INIT.DAT",
                                                        testsupport::TgsInitFile({{"SCENE", 8, 8}, {"M", 8, 8}}));
                             });
            ASSERT_NE(nullptr, g_imageLoaderHost);
            if (!g_imageLoaderHost->Cache().Enabled()) g_imageLoaderHost->SetCacheLimit(16);
            const std::uint32_t cached = g_imageLoaderHost->Cache().Count();
            g_seen = SeenAtTheOp();
            g_seen.opcode = op.opcode;
            frame.Play();
            EXPECT_EQ(0u, frame.scene.MainWord("made"));
            EXPECT_EQ(fill ? static_cast<std::uint32_t>(kTgsDamagedScript) : 0u, frame.scene.MainWord("first"))
                << "the run's end";
            EXPECT_TRUE(g_seen.returned) << "the op returned";
            switch (op.opcode) {
            case 90: EXPECT_EQ(cached + 1, g_seen.cached) << "the picture in the cache"; break;
            case 10: EXPECT_EQ(std::vector<std::string>{"M"}, g_seen.resident) << "the module loaded"; break;
            case 13: EXPECT_EQ(op.name, g_seen.choice); break;
            default: EXPECT_EQ(op.name, g_seen.title); break;
            }
        }
    }
}

// Frames the held choice's question stays shown before the player acts on it.
constexpr int kQuestionSettles = 5;

// Op 13 waits for a click on the question before it lists its choices; at that wait the player
// opens the load screen, whose system script ("SaveLoad") writes 'B' over the script block the
// choice was given in, and leaves the screen with nothing chosen. The choice is listed as it was
// given; the control's script leaves the block alone.
TEST(ProgramHeldTexts, AChoiceIsListedAsGivenThoughTheLoadScreensScriptWritesOverItDuringTheClickWait) {
    const struct {
        const char* what;
        bool writes;
    } rows[] = {
        {"the load screen's script writes over the choice's block", true},
        {"the load screen's script leaves it alone", false},
    };
    struct Unwatch {
        ~Unwatch() { TgsFrame::SetOpWatch(nullptr); }
    } unwatch;
    TgsFrame::SetOpWatch(SeeTheOp);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SavedStartupGlobals saved;
        TobWriter scene;
        scene.Label("start");
        scene.Line();
        scene.Text("Which?");
        scene.Instruction(13, TobCondition::Always(), {TobOperand::Omitted(), TobOperand::Element(7, 0, 3)});
        // var:11: 1 once the load screen's script ran.
        const std::string loadScreen = std::string(row.writes ? "copy var:7, var:14\n"
                                                                "mov 66, var:15\n"
                                                                "mov 8, var:16\n"
                                                                "cmd cmd:79, var:14, var:13\n"
                                                              : "") +
                                       "mov 1, var:11\n"
                                       "stop\n"
                                       "ret\n";
        FrameScene frame("HeldChoice" + std::to_string(&row - rows), LoadingPrepare(kMakeBlock), scene, "",
                         nullptr, [&](GameFolder& game) {
                             testsupport::WriteFile(game.Game() + "SCRIPT\\TGS_INIT.DAT",
                                                    testsupport::TgsInitFile({{"SCENE", 8, 8}}));
                             testsupport::WriteFile(game.Game() + "SCRIPT\\SaveLoad.SOB",
                                                    testsupport::AssembleSob(loadScreen).Sob0());
                         });
        KeyPress click{frame.scene.program, VK_RETURN};
        std::int32_t loadScreenResult = 99;
        int stage = 0;
        int settled = 0;
        frame.scene.program.AddFrameHand([&] {
            TgsFrame* const current = TgsFrame::Current();
            if (!current || !current->Screen()) return false;
            switch (stage) {
            case 0:  // the question waits for its click: the player opens the load screen
                if (FirstWindowText(*current) != "Which?" || ++settled < kQuestionSettles) return false;
                loadScreenResult = current->RunButtonAction(4);
                break;
            case 1:  // and then clicks
                if (!click.Step()) return false;
                break;
            default: return true;
            }
            ++stage;
            return false;
        });
        g_seen = SeenAtTheOp();
        g_seen.opcode = 13;
        frame.Play();
        EXPECT_EQ(2, stage) << "the hand stopped at this stage";
        EXPECT_EQ(-1, loadScreenResult) << "the load screen left with nothing chosen";
        EXPECT_EQ(1, frame.Var(11)) << "the load screen's script ran";
        EXPECT_EQ(0u, frame.scene.MainWord("made"));
        EXPECT_EQ(0u, frame.scene.MainWord("first")) << "the run's end";
        EXPECT_TRUE(g_seen.returned) << "op 13 returned";
        EXPECT_EQ(kBlockText, g_seen.choice) << "the choice listed";
    }
}

}  // namespace
}  // namespace gameapptest
