// The TGS frame in the real engine: a SOB module creates the frame and runs TOB modules from a
// QPK archive through commands 791-794; read flags persist in TEXT_LOG.DAT.
#include <gtest/gtest.h>

#include "game/script/script_engine.h"
#include "scenario/tgs/tgs_frame.h"
#include "tests/game/commands/script_call_program.h"
#include "tests/game/script/script_game.h"
#include "tools/content/tob_writer.h"

namespace SORAHANE_TEST_FILE {
namespace {

using testsupport::TobCode;
using testsupport::TobCondition;
using testsupport::TobOperand;
using testsupport::TobWriter;
using Bytes = std::vector<std::uint8_t>;

// A file that can't be opened gives an empty vector, the same as an empty file, so callers learn
// of a missing file only from what they check next.
Bytes ReadAll(const std::string& path) {
    Bytes bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return bytes;
    // An int keeps EOF apart from the byte 0xFF; a char could confuse the two and end the read
    // early.
    int c;
    while ((c = std::fgetc(file)) != EOF) bytes.push_back(static_cast<std::uint8_t>(c));
    std::fclose(file);
    return bytes;
}

TobCode Sob(const std::string& source) { return TobCode::FromSob(testsupport::AssembleSob(source)); }

// Runs in two steps split by MAIN's stop: the first creates the frame, runs START and SUB and
// queries the flags, the second deletes the frame and queries again. Results go to separate
// variables so that they can all be checked after the step, and the text log is seeded before the
// first step and read back after the second.
TEST(TgsFrameGame, ASobModuleRunsTobModulesFromAnArchive) {
    gametest::ScriptGame game(true);
    testsupport::SobUserVar vars;
    for (int i = 0; i < 16; ++i) vars.AddNumber(0);
    game.Write("USER_VAR.SOB", vars.Bytes());
    game.Write("SOB_INIT.DAT", testsupport::SobInitFile({{"MAIN", 8, 8}}));
    // The numbers are each module's read flags and choice flags. The read flags add up to 8 + 4 =
    // 12, the total that query 0 gives for all modules.
    game.Write("TGS_INIT.DAT", testsupport::TgsInitFile({{"START", 8, 2}, {"SUB", 4, 0}}));

    TobWriter sub;
    // START calls this module at "entry", so execution begins after the text "sub", at the inline
    // code that leaves 9 in var:5 as proof that it ran.
    sub.Text("sub").Label("entry");
    sub.Inline(Sob("mov 9, var:5\nret\n"));  // odd addresses are fine for SOB code in the text
    // Returns to START, just after the instruction that called this module.
    sub.Instruction(9, TobCondition::Always(), {TobOperand::Omitted()});
    game.Write("SUB.TOB", sub.Bytes());
    TobWriter start;
    start.Text("hello").Line();
    // The condition is itself SOB code: it leaves 1 in sym:0, which makes the call go ahead. MAIN
    // later reads -1 from sym:0, so this 1 does not outlast the script run.
    start.Instruction(7, TobCondition::Expression(Sob("mov 1, sym:0\nret\n")),
                      {TobOperand::String("entry"), TobOperand::String("sub")});
    // This one has to be passed over: "never" lies beyond the inline quit code below, and it is
    // that quit which gives 793 its answer of 1.
    start.Instruction(7, TobCondition::Element(6, 0), {TobOperand::LabelRef("never")});
    start.Inline(Sob("cmd cmd:2, blk, res\nstop\nret\n.data\nblk: .word 0\nres: .word 0\n"));  // quit
    start.Label("never").Text("not reached");
    game.Write("START.TOB", start.Bytes());

    commandtest::CallProgram program;
    program.Call(794, {"0", "var:1"});
    program.Call(791, {"0", "0", "0"}, "var:2");
    program.Call(793, {"0", program.Text("start")}, "var:3");
    program.Line("copy sym:0, var:4");
    // Command 58's frame queries: flag totals and set flags of all modules or of one named
    // case-blind, whether all are set, and a name word that is no text.
    program.Call(58, {"9", "0", "0"}, "var:8");
    program.Call(58, {"9", "1", "0"}, "var:9");
    program.Call(58, {"9", "1", program.Text("sub")}, "var:10");
    program.Call(58, {"9", "0", program.Text("Start")}, "var:11");
    program.Call(58, {"9", "2", program.Text("SUB")}, "var:12");
    // The name argument is the bare number 16 instead of a text's address; the query has to answer
    // 0 and let MAIN carry on.
    program.Call(58, {"9", "1", "16"}, "var:13");
    program.Call(58, {"9", "7", "0"}, "var:14");
    program.Call(58, {"8"}, "var:15");
    // Hands control back to the test while the frame still exists, so its state can be examined
    // before 792 removes it.
    program.Line("stop");
    program.Call(792, {});
    // Reuses var:9 on purpose: it holds 2 from the first step, so finding 0 afterwards shows that
    // this query ran and answered without a frame.
    program.Call(58, {"9", "1", "0"}, "var:9");
    game.Write("MAIN.SOB", testsupport::AssembleSob(program.Source()).Sob0());

    // The trailing backslash matters, as the file name is appended directly to this string.
    const std::string saveFolder = game.Folder().File("save\\");
    CreateDirectoryA(game.Folder().File("save").c_str(), nullptr);
    const std::string textLog = saveFolder + "TEXT_LOG.DAT";
    {
        // Bits count from the low end: 0x08 is START's read flag 3, 0x02 its choice flag 1, and
        // 0x01 SUB's read flag 0. Query 1 counts read flags only, so it finds 1 + 1 = 2 over all
        // modules.
        const Bytes log = testsupport::TextLogFile({{"START", 8, {0x08}, 2, {0x02}}, {"SUB", 4, {0x01}, 0, {}}}, false);
        FILE* file = std::fopen(textLog.c_str(), "wb");
        ASSERT_NE(nullptr, file);
        std::fwrite(log.data(), 1, log.size(), file);
        std::fclose(file);
    }

    std::unique_ptr<ScriptEngine> engine(new ScriptEngine);
    engine->SetSaveFolder(saveFolder.c_str());
    ASSERT_EQ(0, engine->LoadInitFiles("SCRIPT\\SOB_INIT.DAT", "SCRIPT\\USER_VAR.SOB", "SCRIPT\\FUNC_LIB.SOB", true,
                                       true));
    ASSERT_EQ(0, engine->LoadModule("MAIN", nullptr));
    // A single step carries MAIN through the frame's creation, the whole run of START and SUB, and
    // the queries, as far as its stop.
    ASSERT_EQ(kStepYielded, engine->Step());
    EXPECT_EQ(0, gametest::NumberOf(*engine, 2)) << "791";
    EXPECT_EQ(1, gametest::NumberOf(*engine, 3)) << "793: the quit leaves the screen up";
    EXPECT_EQ(-1, gametest::NumberOf(*engine, 4)) << "retTgsExp";
    EXPECT_EQ(9, gametest::NumberOf(*engine, 5)) << "the SUB module's SOB code ran";
    EXPECT_EQ(12, gametest::NumberOf(*engine, 8)) << "58/9 query 0, all modules";
    EXPECT_EQ(2, gametest::NumberOf(*engine, 9)) << "58/9 query 1, all modules";
    EXPECT_EQ(1, gametest::NumberOf(*engine, 10)) << "58/9 query 1, \"sub\"";
    EXPECT_EQ(8, gametest::NumberOf(*engine, 11)) << "58/9 query 0, \"Start\"";
    // Only one of SUB's four read flags is set, so "all set" is false.
    EXPECT_EQ(0, gametest::NumberOf(*engine, 12)) << "58/9 query 2, \"SUB\"";
    EXPECT_EQ(0, gametest::NumberOf(*engine, 13)) << "58/9 with a name word that is no text";
    EXPECT_EQ(0, gametest::NumberOf(*engine, 14)) << "58/9 other queries";
    EXPECT_EQ(0, gametest::NumberOf(*engine, 15)) << "58/8";
    ASSERT_NE(nullptr, TgsFrame::Current());
    EXPECT_EQ(2u, TgsFrame::Current()->FlagSetCount(nullptr)) << "flags read from TEXT_LOG.DAT";
    EXPECT_EQ(1u, TgsFrame::Current()->ModuleSet().callLoaded.size()) << "SUB's return freed it";
    // With the seeded file gone, whatever is read back after the next step must have been written
    // by the engine.
    DeleteFileA(textLog.c_str());

    EXPECT_EQ(kStepEnded, engine->Step());
    EXPECT_EQ(nullptr, TgsFrame::Current()) << "792";
    EXPECT_EQ(0, gametest::NumberOf(*engine, 9)) << "58/9 without a frame";
    std::vector<TgsTextLogRecord> records;
    const Bytes written = ReadAll(textLog);
    ASSERT_EQ(0, ParseTextLog(written.data(), static_cast<std::uint32_t>(written.size()), records));
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ("START", records[0].name);
    // The bits match the seeded ones, so the flags survive the round trip and this run added none.
    EXPECT_EQ(Bytes{0x08}, records[0].readBytes);
    EXPECT_EQ(Bytes{0x02}, records[0].choiceBytes);
    EXPECT_EQ(Bytes{0x01}, records[1].readBytes);
}

// A game with four number variables and one listed TGS script, START, whose MAIN is the program.
std::unique_ptr<ScriptEngine> StartSmallGame(gametest::ScriptGame& game, const commandtest::CallProgram& program) {
    // The program is assembled here, so callers must have added all their calls to it first. No
    // START.TOB is written: START is only listed, which is enough for tests that never get as far
    // as running it. A failed load gives null, which callers check before stepping.
    testsupport::SobUserVar vars;
    for (int i = 0; i < 4; ++i) vars.AddNumber(0);
    game.Write("USER_VAR.SOB", vars.Bytes());
    game.Write("SOB_INIT.DAT", testsupport::SobInitFile({{"MAIN", 8, 8}}));
    game.Write("TGS_INIT.DAT", testsupport::TgsInitFile({{"START", 1, 1}}));
    game.Write("MAIN.SOB", testsupport::AssembleSob(program.Source()).Sob0());
    std::unique_ptr<ScriptEngine> engine(new ScriptEngine);
    if (engine->LoadInitFiles("SCRIPT\\SOB_INIT.DAT", "SCRIPT\\USER_VAR.SOB", "SCRIPT\\FUNC_LIB.SOB", true, true) != 0 ||
        engine->LoadModule("MAIN", nullptr) != 0)
        return nullptr;
    return engine;
}

TEST(TgsFrameGame, RunScriptWithoutAFrameOrWithAnUnlistedScript) {
    gametest::ScriptGame game(true);
    commandtest::CallProgram program;
    // Comes before 791, so there is no frame yet and the answer is 1. The later 793 has a frame
    // but names a script absent from TGS_INIT.DAT, and answers 2.
    program.Call(793, {"0", program.Text("start")}, "var:0");
    program.Call(791, {"0", "0", "0"});
    program.Call(793, {"0", program.Text("other")}, "var:1");
    // Start parameters are numbered 0 to 5, so 6 is one past the end; the call answers 0 and the
    // six parameters still read 0.
    program.Call(794, {"6", "var:2"}, "var:2");
    std::unique_ptr<ScriptEngine> engine = StartSmallGame(game, program);
    ASSERT_NE(nullptr, engine);
    EXPECT_EQ(kStepEnded, engine->Step());
    EXPECT_EQ(1, gametest::NumberOf(*engine, 0));
    EXPECT_EQ(2, gametest::NumberOf(*engine, 1));
    EXPECT_EQ(0, gametest::NumberOf(*engine, 2));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(0u, engine->TgsStartParameter(i));
    ASSERT_NE(nullptr, TgsFrame::Current());
    // MAIN ended without calling 792, so the frame is still there and only the engine's
    // destruction can remove it.
    engine.reset();
    EXPECT_EQ(nullptr, TgsFrame::Current()) << "the engine's destructor deletes the frame";
}

// A second 791 whose screen word names no screen answers 1 and leaves no frame: the running frame
// goes before the new one is made, whether or not the new one can be made.
TEST(TgsFrameGame, ASecondFrameWithAWordThatNamesNoScreenEndsTheFirst) {
    gametest::ScriptGame game(true);
    commandtest::CallProgram program;
    program.Call(791, {"0", "0", "0"}, "var:0");
    // The pause lets the test see the first frame alive; without it, a null frame at the end could
    // also mean that none was ever made.
    program.Line("stop");
    program.Call(791, {"0", "0", "0x41414140"}, "var:1");
    std::unique_ptr<ScriptEngine> engine = StartSmallGame(game, program);
    ASSERT_NE(nullptr, engine);
    EXPECT_EQ(kStepYielded, engine->Step());
    EXPECT_EQ(0, gametest::NumberOf(*engine, 0));
    ASSERT_NE(nullptr, TgsFrame::Current());
    EXPECT_EQ(kStepEnded, engine->Step());
    EXPECT_EQ(1, gametest::NumberOf(*engine, 1));
    EXPECT_EQ(nullptr, TgsFrame::Current());
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
