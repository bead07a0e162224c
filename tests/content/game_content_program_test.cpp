// game_content.exe on an author's sources (scenes, modules, settings), started as the make-game
// script starts it: a source it refuses ends it with 1 and a message "FILE:LINE: ..." naming the
// file as given and the line of the mistake; the names of ops and commands compile to the bytes
// of their numbers.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/content/tool_run.h"
#include "tests/support/win_test_env.h"
#include "tools/content/content_files.h"
#include "tools/content/sob_assembler.h"

namespace {

using testsupport::ReadFile;
using testsupport::RunTool;
using testsupport::ToolRun;
using testsupport::TempFolder;
using testsupport::WriteFile;

// One refused source and the message it must bring. The test writes `source` to `file` in a fresh
// folder, runs `tool` on it and looks for `told` and `cause` in the error text.
struct BadSource {
    const char* name;
    // Pasted in front of the file name on the command line, so a row may hold two words, as
    // "settings inf" does; "uservar" is used here as well.
    const char* tool;  // "tob", "sob0" or "settings KIND"
    // Relative to the test's folder. `told` has to repeat it exactly, because the message names
    // the file as the command line gave it.
    const char* file;
    const char* source;
    // Must stand at position 0 of the error text, so nothing may be printed before it. Lines count
    // from 1.
    const char* told;  // the start of the message: FILE:LINE:
    // May stand anywhere in the error text, so a row gives only the part that tells its mistake
    // from others.
    const char* cause;
};

const BadSource kBadSources[] = {
    {"an unknown op", "tob", "unknown.tgs.txt", "*start\n[999 1, 2]\n", "unknown.tgs.txt:2: ", "unknown op 999"},
    {"an unknown op name", "tob", "unknownname.tgs.txt", "*start\n\n[Fade 800]\n", "unknownname.tgs.txt:3: ",
     "unknown op Fade"},
    {"operands in the wrong order", "tob", "order.tgs.txt", "*start\n[104 1000, \"BG/HILL.BMP\"]\n",
     "order.tgs.txt:2: ", "operand 1 (text picture) is a number"},
    {"a named op's operand of the wrong kind", "tob", "kind.tgs.txt", "[Speaker 25]\n", "kind.tgs.txt:1: ",
     "Speaker (25) operand 1 (text name) is a number"},
    {"too many operands", "tob", "many.tgs.txt", "[16 1]\n", "many.tgs.txt:1: ", "EndMessage (16) takes 0"},
    {"an op the frame leaves unused", "tob", "unused.tgs.txt", "[15]\n", "unused.tgs.txt:1: ", "unknown op 15"},
    {"text Shift-JIS cannot hold", "tob", "text.tgs.txt", "*start\nabc\ncaf\xC3\xA9 \xE2\x98\x83 \xF0\x9F\x98\x80\n",
     "text.tgs.txt:3: ", "no character for '\xC3\xA9'"},
    {"an operand Shift-JIS cannot hold", "tob", "operand.tgs.txt", "[25 \"\xF0\x9F\x98\x80\"]\n",
     "operand.tgs.txt:1: ", "no character for '\xF0\x9F\x98\x80'"},
    {"an unclosed instruction", "tob", "open.tgs.txt", "*a\n[16\n", "open.tgs.txt:2: ", "closing ']'"},
    {"an unknown scene label", "tob", "label.tgs.txt", "*start\n[Jump @start]\n[8 @nowhere]\n",
     "label.tgs.txt:3: ", "unknown label @nowhere"},
    {"an unknown command number", "sob0", "number.sob.txt", "cmd cmd:5000, a, a\nret\na: .word 0\n",
     "number.sob.txt:1: ", "unknown command 5000"},
    {"an unknown command name", "sob0", "name.sob.txt", "ret\nAddSerchDir \"SCRIPT\\\\\", 1\n", "name.sob.txt:2: ",
     "unknown command AddSerchDir"},
    {"an unknown command name in a cmd", "sob0", "cmdname.sob.txt", "cmd cmd:Nothing, a, a\nret\na: .word 0\n",
     "cmdname.sob.txt:1: ", "unknown command Nothing"},
    {"arguments in the wrong order", "sob0", "args.sob.txt", "AddSearchDir 1, \"SCRIPT\\\\\"\nret\n",
     "args.sob.txt:1: ", "AddSearchDir (96) argument 1 (text folder) is a number"},
    {"a numbered command's argument of the wrong kind", "sob0", "numbered.sob.txt",
     "\ncmd:793 \"SCENE\", 0 -> r\nret\nr: .word 0\n", "numbered.sob.txt:2: ",
     "TgsRunScript (793) argument 1 (number start) is a text"},
    {"too few arguments", "sob0", "few.sob.txt", "TgsSetStartParam 0\nret\n", "few.sob.txt:1: ",
     "TgsSetStartParam (794) takes 2 arguments"},
    {"a command text Shift-JIS cannot hold", "sob0", "sjis.sob.txt", "TgsRunScript 0, \"\xE2\x98\x83\"\nret\n",
     "sjis.sob.txt:1: ", "no character for '\xE2\x98\x83'"},
    {"an unknown label", "sob0", "jump.sob.txt", "jeq v, 1, nowhere\nret\nv: .word 0\n", "jump.sob.txt:1: ",
     "unknown label nowhere"},
    {"an unknown class of variable", "uservar", "USER_VAR.txt", "; the row\nnumber saved 0\nnumber kept 0\n",
     "USER_VAR.txt:3: ", "unknown class kept"},
    {"a variable's initial value that is no number", "uservar", "initial.txt", "number saved zero\n",
     "initial.txt:1: ", "`number CLASS INITIAL` expected"},
    {"a settings line without '='", "settings inf", "app.inf.txt", "major = 1\n# a comment\ntitle\n",
     "app.inf.txt:3: ", "no '='"},
    {"a settings text Shift-JIS cannot hold", "settings inf", "title.inf.txt", "title = caf\xC3\xA9\n",
     "title.inf.txt:1: ", "no character for '\xC3\xA9'"},
};

// Runs each row by itself and checks four things: the exit code, the place told, the cause told,
// and that no output was left behind.
TEST(GameContentProgram, RefusesEachBadSourceWithItsFileAndLine) {
    for (const BadSource& bad : kBadSources) {
        SCOPED_TRACE(bad.name);
        // Made anew for each row, so an out.bin found at the end can only come from this row's
        // run.
        TempFolder folder;
        // A failed ASSERT leaves the whole test, not just this row; the EXPECT checks below let
        // the remaining rows run.
        ASSERT_TRUE(WriteFile(folder.File(bad.file), std::string(bad.source)));
        const ToolRun run = RunTool(folder, std::string(bad.tool) + " " + bad.file + " out.bin");
        // Checked before the exit code, which means something only for a run that came to its end.
        ASSERT_TRUE(run.ended);
        EXPECT_EQ(1u, run.exitCode);
        // `find` gives 0 only when the message starts with `told`; a match further in, or none,
        // fails.
        EXPECT_EQ(0u, run.errors.find(bad.told)) << run.errors;
        EXPECT_NE(std::string::npos, run.errors.find(bad.cause)) << run.errors;
        EXPECT_FALSE(testsupport::FileExists(folder.File("out.bin")));
    }
}

// Each entry is given as NAME=FILE, the name inside the archive and then the file it is filled
// from. The refused run and the good one share a folder, so their order matters.
TEST(GameContentProgram, RefusesAnArchiveEntryWhoseFileIsNotThere) {
    TempFolder folder;
    ASSERT_TRUE(WriteFile(folder.File("HILL.ELG"), std::string("picture")));
    ASSERT_TRUE(WriteFile(folder.File("EMPTY.TXT"), std::string()));
    // The missing file, HIL.ELG, comes last, after two entries that can be read, so the run has to
    // fail without leaving an archive of those two.
    const ToolRun run = RunTool(folder, "qpk GAME.QPK BG\\HILL.ELG=HILL.ELG DATA\\EMPTY.TXT=EMPTY.TXT BG\\HIL.ELG=HIL.ELG");
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(1u, run.exitCode);
    EXPECT_NE(std::string::npos, run.errors.find("cannot read HIL.ELG")) << run.errors;
    // Also lays the ground for the last check: with no archive here, the one found after the
    // second run must be that run's own.
    EXPECT_FALSE(testsupport::FileExists(folder.File("GAME.QPK")));
    // An empty file is an entry like any other.
    const ToolRun good = RunTool(folder, "qpk GAME.QPK BG\\HILL.ELG=HILL.ELG DATA\\EMPTY.TXT=EMPTY.TXT");
    EXPECT_EQ(0u, good.exitCode) << good.errors;
    EXPECT_TRUE(testsupport::FileExists(folder.File("GAME.QPK")));
}

// One program written twice, with names and with numbers; both texts go through the same `tool`
// and must give equal bytes.
struct SameBytes {
    const char* name;
    const char* tool;
    const char* named;
    const char* numbered;
};

// The script rows spell out what a named command turns into. Its arguments become a block of
// 4-byte words in a `.tail`, with texts held apart and pointed to. A value in brackets is copied
// in just before the command runs: `SetAppOption 9, [choice]` has the block `.word 9, 0` and `copy
// choice, __args4+4`, the second word. `FilePrintf` fills words one and three, at +0 and +8.
// Commands without `->` share one `__result`, and a `cmd` line that gives its own block gets no
// `__args`.
const SameBytes kSameBytes[] = {
    {"scene ops", "tob",
     "*start\n[ReadFlag 0][CrossTo \"BG/BG01A.ELG\", 800][Music 1, 500]\n[Speaker \"\xE3\x82\xBD\xE3\x83\xA9\", "
     "\"SORA01\"]\xE3\x80\x8C\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF\xE3\x80\x8D[EndMessage]\n"
     "[Choices _, \"A\", \"B\"][ChoiceWait][Jump @start][Jump \"start\", \"OTHER\"]\n",
     "*start\n[12 0][104 \"BG/BG01A.ELG\", 800][119 1, 500]\n[25 \"\xE3\x82\xBD\xE3\x83\xA9\", "
     "\"SORA01\"]\xE3\x80\x8C\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF\xE3\x80\x8D[16]\n"
     "[13 _, \"A\", \"B\"][17][8 @start][8 \"start\", \"OTHER\"]\n"},
    {"script commands", "sob0",
     "AddSearchDir \"SCRIPT\\\\\", 1\nTgsSetStartParam 0, choice\nTgsRunScript 0, \"SCENE\" -> ran\n"
     "SetAppOption 9, [choice]\ncmd TgsDestroyFrame, none, ran\nret\n.data\nchoice: .word 0\nran: .word 0\n"
     "none: .word 0\n",
     "cmd cmd:96, __args1, __result\ncmd cmd:794, __args2, __result\ncmd cmd:793, __args3, ran\n"
     "copy choice, __args4+4\ncmd cmd:4, __args4, __result\ncmd cmd:792, none, ran\nret\n.data\n"
     "choice: .word 0\nran: .word 0\nnone: .word 0\n.tail\n__args1_0: .text \"SCRIPT\\\\\"\n"
     "__args1: .word __args1_0, 1\n__args2: .word 0, choice\n__args3_1: .text \"SCENE\"\n"
     "__args3: .word 0, __args3_1\n__args4: .word 9, 0\n__result: .word 0\n.endtail\n"},
    {"a list's further arguments, and the source's tail last", "sob0",
     "FilePrintf [file], \"%d\", [n]\nret\n.data\nfile: .word 0\nn: .word 0\n.tail\nlast: .word 0\n.endtail\n",
     "copy file, __args1\ncopy n, __args1+8\ncmd cmd:142, __args1, __result\nret\n.data\nfile: .word 0\n"
     "n: .word 0\n.tail\n__args1_1: .text \"%d\"\n__args1: .word 0, __args1_1, 0\n__result: .word 0\n.endtail\n"
     ".tail\nlast: .word 0\n.endtail\n"},
    {"a command by its number", "sob0", "TgsRunScript -1, name -> ran\nret\nname: .text \"SCENE\"\nran: .word 0\n",
     "cmd:793 -1, name -> ran\nret\nname: .text \"SCENE\"\nran: .word 0\n"},
};

// The variables a source lists are those of the module the engine reads, in their order.
TEST(GameContentProgram, WritesTheVariablesOfItsSource) {
    TempFolder folder;
    // The comment line, the blank line and the comment after a value must add no variable: five
    // lines give three.
    ASSERT_TRUE(WriteFile(folder.File("USER_VAR.txt"),
                          std::string("; var:0\nnumber saved 0\n\nnumber ordinary 7 ; var:1\nnumber persistent -2\n")));
    const ToolRun run = RunTool(folder, "uservar USER_VAR.txt USER_VAR.SOB");
    ASSERT_EQ(0u, run.exitCode) << run.errors;
    // The expected module is built by the test's own helper. Its first argument is the class: 1
    // for saved, 0 for ordinary, 2 for persistent.
    testsupport::SobUserVar expected;
    expected.AddNumber(1, 0);
    expected.AddNumber(0, 7);
    expected.AddNumber(2, -2);
    // Compares the whole file, so the order of the variables counts as well as their classes and
    // values.
    EXPECT_EQ(expected.Bytes(), ReadFile(folder.File("USER_VAR.SOB")));
}

// A compiled module's line map ships inside the game: it names the source by its name in the
// game's source folder, not by the builder's path to it.
TEST(GameContentProgram, LineMapsNameTheSourceWithoutTheBuildersFolder) {
    TempFolder folder;
    ASSERT_TRUE(WriteFile(folder.File("source/SCENE.tgs.txt"), std::string("*start\ntext\n")));
    ASSERT_TRUE(WriteFile(folder.File("source/MAIN.sob.txt"), std::string("stop\nret\n")));
    // One path is written with a slash and one with a backslash, since the folder has to be
    // dropped after either. The map's name is the output's name with ".LINES" added.
    const struct {
        const char* arguments;
        const char* map;
    } rows[] = {
        {"tob source/SCENE.tgs.txt SCENE.TOB", "SCENE.TOB.LINES"},
        {"sob0 source\\MAIN.sob.txt MAIN.SOB", "MAIN.SOB.LINES"},
    };
    for (const auto& row : rows) {
        const ToolRun run = RunTool(folder, row.arguments);
        ASSERT_EQ(0u, run.exitCode) << run.errors;
        const std::vector<std::uint8_t> map = ReadFile(folder.File(row.map));
        const std::string text(map.begin(), map.end());
        // The expected name is chosen by the map's first letter, S or M, so a further row needs
        // its own case here. The "\n" makes the match cover the whole first line.
        EXPECT_EQ(0u, text.find(std::string("source ") + (row.map[0] == 'S' ? "SCENE.tgs.txt\n" : "MAIN.sob.txt\n")))
            << text;
    }
    // The path as given, absolute, in the tool's messages, as before.
    ASSERT_TRUE(WriteFile(folder.File("source/BAD.tgs.txt"), std::string("*start\n[999]\n")));
    // The same kind of source folder as above, but here the full path must come back, since
    // messages are for the builder and maps go out with the game.
    const ToolRun bad = RunTool(folder, "tob " + folder.File("source/BAD.tgs.txt") + " BAD.TOB");
    EXPECT_EQ(0u, bad.errors.find(folder.File("source/BAD.tgs.txt") + ":2: ")) << bad.errors;
}

// The numbered text serves as the expected value, so no bytes are written down here; a mistake
// that changed both outputs alike would not show.
TEST(GameContentProgram, NamesCompileToTheBytesOfTheNumbers) {
    for (const SameBytes& pair : kSameBytes) {
        SCOPED_TRACE(pair.name);
        TempFolder folder;
        ASSERT_TRUE(WriteFile(folder.File("named.txt"), std::string(pair.named)));
        ASSERT_TRUE(WriteFile(folder.File("numbered.txt"), std::string(pair.numbered)));
        // The scene the commands run, and the one the ops jump into.
        ASSERT_TRUE(WriteFile(folder.File("SCENE.tgs.txt"), std::string("abc\n")));
        // Needs its `*start`, the label that `[Jump "start", "OTHER"]` names.
        ASSERT_TRUE(WriteFile(folder.File("OTHER.tgs.txt"), std::string("*start\n")));
        const ToolRun named = RunTool(folder, std::string(pair.tool) + " named.txt named.bin");
        const ToolRun numbered = RunTool(folder, std::string(pair.tool) + " numbered.txt numbered.bin");
        // Both runs must succeed before their outputs are compared; each failure prints its own
        // run's messages.
        ASSERT_EQ(0u, named.exitCode) << named.errors;
        ASSERT_EQ(0u, numbered.exitCode) << numbered.errors;
        const std::vector<std::uint8_t> bytes = ReadFile(folder.File("named.bin"));
        // Two empty outputs would be equal too, so the comparison below proves something only with
        // this check.
        EXPECT_FALSE(bytes.empty());
        EXPECT_EQ(ReadFile(folder.File("numbered.bin")), bytes);
    }
}

}  // namespace
