// Scenes that branch: the `[if]` lines and blocks, `[set]` and `var:N` operands of a scene
// source, compiled by the content tool and run by the real script engine's frame; and each
// mistake in those forms refused at its line.
#include <gtest/gtest.h>

#include "game/script/script_engine.h"
#include "scenario/tgs/tgs_frame.h"
#include "tests/game/commands/script_call_program.h"
#include "tests/game/script/script_game.h"
#include "tools/content/source_error.h"
#include "tools/content/tgs_scene_source.h"

namespace SORAHANE_TEST_FILE {
namespace {

using testsupport::TobCode;
using testsupport::TobCondition;
using testsupport::TobOperand;
using testsupport::TobWriter;

// The conditions a line may carry, with var:1 = 2 and var:2 = -3 (var:9 is 0). Each row's line
// shows its letter when the condition holds.
const struct {
    const char* condition;
    bool holds;
} kConditions[] = {
    {"var:1", true},
    {"var:9", false},
    {"var:1 == 2", true},
    {"var:1 == 3", false},
    {"var:1 != 2", false},
    {"var:2 < 0", true},  // signed
    {"var:2 <= -3", true},
    {"var:2 > -3", false},
    {"var:1>=0x2", true},
    {"var:1 > var:2", true},
    {"var:2 == var:1", false},
    {"var:2 != var:1", true},
};

// The scene runs as module SUB, called from START, which then asks the game to quit: the frame,
// and what the scene printed into its text output, stay for the test to read.
TEST(SceneBranches, ASceneRunsItsLinesByItsVariablesAndSetsThem) {
    std::string scene = "*entry\n";
    std::string expected;
    for (std::size_t i = 0; i < sizeof kConditions / sizeof kConditions[0]; ++i) {
        // The twelve rows give the letters a to l, in lower case, so they cannot be confused with
        // the capitals of the blocks below. The rows that hold make `expected` start with
        // "acfgijl".
        const char letter = static_cast<char>('a' + i);
        scene += std::string("[if ") + kConditions[i].condition + "]" + letter + "\n";
        if (kConditions[i].holds) expected += letter;
    }
    // With var:1 = 2 and var:2 = -3 the outer block is entered and its inner condition fails, so
    // of N, O and P only O is printed. var:9 is 0, which skips Q together with its [set]. var:3
    // becomes 2 and then 7, var:4 is 0 - (-3) = 3, and the last condition, 7 == 7, lets both
    // numbers print.
    scene +=
        "; blocks, nested, with and without [else]\n"
        "[if var:1 == 2]\n"
        "  [if var:2 >= 0]\n"
        "N\n"
        "  [else]\n"
        "O\n"
        "  [end]\n"
        "[else]\n"
        "P\n"
        "[end]\n"
        "[if var:9]\n"
        "Q[set var:6 = 1]\n"
        "[end]\n"
        "[set var:3 = var:1]\n"
        "[set var:3 += 5]\n"
        "[set var:4 -= var:2]\n"
        "[set var:5 = -7]\n"
        "[if var:9][set var:6 = 1]skipped\n"
        "[if var:3 == 7][PrintNumber var:2] [PrintNumber var:3]\n"
        "[Return _]\n";
    // The two PrintNumber commands add "-3" and "7" with the space between them; line ends and the
    // blocks' indentation add nothing. The whole text is "acfgijlO-3 7".
    expected += "O-3 7";

    gametest::ScriptGame game(true);
    testsupport::SobUserVar vars;
    // A variable's number is its place in this order, from 0. Ten are added because var:9 is the
    // highest one the scene names.
    for (int i = 0; i < 10; ++i) vars.AddNumber(0, i == 1 ? 2 : i == 2 ? -3 : 0);
    game.Write("USER_VAR.SOB", vars.Bytes());
    game.Write("SOB_INIT.DAT", testsupport::SobInitFile({{"MAIN", 8, 8}}));
    game.Write("TGS_INIT.DAT", testsupport::TgsInitFile({{"START", 8, 2}, {"SUB", 4, 0}}));
    game.Write("SUB.TOB", testsupport::CompileTgsScene(scene));
    TobWriter start;
    // Goes to the label `entry` of module `sub`. These must match the `*entry` at the scene's head
    // and the SUB listed in TGS_INIT.DAT; the difference in case does not matter.
    start.Instruction(7, TobCondition::Always(), {TobOperand::String("entry"), TobOperand::String("sub")});
    // This inline code runs once the scene's [Return _] has come back to START.
    start.Inline(TobCode::FromSob(testsupport::AssembleSob("cmd cmd:2, blk, res\nstop\nret\n.data\nblk: .word 0\nres: .word 0\n")));
    game.Write("START.TOB", start.Bytes());
    commandtest::CallProgram program;
    program.Call(791, {"0", "0", "0"});
    program.Call(793, {"0", program.Text("start")});
    program.Line("stop");
    game.Write("MAIN.SOB", testsupport::AssembleSob(program.Source()).Sob0());

    // The engine reads the files as it loads, so it is made only after they are all written.
    std::unique_ptr<ScriptEngine> engine(new ScriptEngine);
    ASSERT_EQ(0, engine->LoadInitFiles("SCRIPT\\SOB_INIT.DAT", "SCRIPT\\USER_VAR.SOB", "SCRIPT\\FUNC_LIB.SOB", true,
                                       true));
    ASSERT_EQ(0, engine->LoadModule("MAIN", nullptr));
    // One step carries the whole chain, from MAIN through START and the scene and back, so the
    // checks below read final values.
    ASSERT_EQ(kStepYielded, engine->Step());
    ASSERT_NE(nullptr, TgsFrame::Current());
    const TgsExecutorState& executor = TgsFrame::Current()->Executor();
    EXPECT_EQ(expected, std::string(executor.output, executor.outputLength));
    EXPECT_EQ(7, gametest::NumberOf(*engine, 3)) << "= var:1, then += 5";
    EXPECT_EQ(3, gametest::NumberOf(*engine, 4)) << "-= var:2";
    EXPECT_EQ(-7, gametest::NumberOf(*engine, 5));
    // Two lines of the scene would set var:6, the one in the skipped var:9 block and the one
    // behind a failed condition; either would leave 1 here.
    EXPECT_EQ(0, gametest::NumberOf(*engine, 6)) << "a [set] on a line whose condition failed";
    EXPECT_EQ(2, gametest::NumberOf(*engine, 1)) << "a condition changes nothing";
}

TEST(SceneBranches, EachMistakeIsRefusedAtItsLine) {
    const struct {
        const char* name;
        const char* source;
        int line;
        // Only a part of the message has to match, so a row can give just the words that matter to
        // it.
        const char* message;
    } rows[] = {
        {"= for ==", "text\n[if var:1 = 2]a\n", 2, "[if] compares with ==, not ="},
        {"no condition", "[if]a\n", 1, "[if] without a condition"},
        {"no value", "[if var:1 <]a\n", 1, "[if] without a value after <"},
        {"a number first", "[if 2 == var:1]a\n", 1, "[if] names a variable first (var:N), not '2'"},
        {"a variable without its number", "[if var:x]a\n", 1, "a variable is var: and its number (var:0 the first), not var:x"},
        {"a variable past 32 bits", "[set var:4294967296 = 1]\n", 1, "not var:4294967296"},
        {"a variable number with a leading 0", "[Wait var:01]\n", 1, "not var:01"},
        {"a value that is no number", "[if var:1 == two]a\n", 1, "not a number: two"},
        {"a value like an octal number", "[set var:1 = 010]\n", 1, "not a number: 010"},
        {"a value past 32 bits", "[if var:1 == 4294967296]a\n", 1, "a number past 32 bits: 4294967296"},
        {"an [if] left open", "*start\n[if var:1]\n[if var:2]a\nb\n", 2, "[if] without its [end]"},
        {"a nested [if] left open", "[if var:1]\n[if var:2]\n[end]\n", 1, "[if] without its [end]"},
        {"an [else] without [if]", "a\n[else]\n", 2, "[else] without its [if]"},
        {"a second [else]", "[if var:1]\n[else]\n[else]\n[end]\n", 3, "[else] without its [if]"},
        {"an [end] without [if]", "\n[end]\n", 2, "[end] without its [if]"},
        {"an [if] inside a line", "a[if var:1]b\n", 1, "[if] starts its line"},
        {"something after [end]", "[if var:1]\n[end]x\n", 2, "[end] stands alone on its line"},
        {"an [else] inside a line", "[if var:1]\nx[else]\n[end]\n", 2, "[else] stands alone on its line"},
        {"an [if] without ']'", "[if var:1 == 2\n", 1, "closing ']'"},
        {"a [set] without '='", "[set var:1]\n", 1, "[set var:N = value] expected"},
        {"a [set] of a number", "[set 3 = 1]\n", 1, "[set] names a variable first (var:N), not '3'"},
        {"a [set] without value", "[set var:1 += ]\n", 1, "[set] without a value after +="},
        {"a variable where a text is due", "[Speaker var:1]\n", 1, "Speaker (25) operand 1 (text name) is a variable"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            testsupport::CompileTgsScene(row.source);
            // Reached only when the source compiled without an error. It marks the test as failed
            // without leaving it, so the other rows still run.
            ADD_FAILURE() << "compiled";
        } catch (const testsupport::SourceError& error) {
            EXPECT_EQ(row.line, error.line) << error.what();
            EXPECT_NE(std::string::npos, error.message.find(row.message)) << error.message;
        }
    }
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
