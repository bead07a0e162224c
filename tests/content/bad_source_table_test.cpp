// Hostile sources fed to game_content.exe as make-game feeds them: each is refused at its file and
// line with a message that says what is wrong (no text of the C++ library), or builds exactly
// what it says. The sources are made here, the long ones generated.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/content/tool_run.h"
#include "tests/support/win_test_env.h"
#include "tools/content/content_files.h"
#include "tools/content/settings_file_writer.h"
#include "tools/content/sob_assembler.h"
#include "tools/content/tgs_scene_source.h"
#include "tools/content/tob_writer.h"
#include "tools/content/voice_table_writer.h"

namespace {

using testsupport::ReadFile;
using testsupport::RunTool;
using testsupport::TempFolder;
using testsupport::ToolRun;
using testsupport::WriteFile;
using Bytes = std::vector<std::uint8_t>;

// UTF-8 of the names the rows use (this file is compiled to Shift-JIS, so its own literals of
// them are the Shift-JIS the game keeps).
const std::string kSoraUtf8 = "\xE3\x82\xBD\xE3\x83\xA9";  // ソラ, whose first character's second byte is 0x5C
const std::string kBiUtf8 = "\xE3\x83\x93";                 // ビ, whose second byte is 'r'
// In Shift-JIS this is 8A 4A 8E 6E, the bytes a row below expects in the built file.
const std::string kStartUtf8 = "\xE9\x96\x8B\xE5\xA7\x8B";  // 開始

// One run of the tool. An empty told marks a row that must build, and then only built is compared;
// otherwise told and cause are looked for in the error text.
struct Row {
    std::string name;
    std::vector<std::pair<std::string, std::string>> files;  // name (as the tests' code page has it), content
    std::string arguments;                                   // the tool's, writing out.bin
    std::string told;   // a refusal: how its message starts (FILE:LINE: ); empty for a build
    std::string cause;  // a refusal: part of its message
    Bytes built;        // a build: out.bin
};

// Makes a row with a single source file; file serves both as the name written to disk and as the
// tool's argument. Rows that need neighbouring files are spelled out in full instead.
Row Refused(std::string name, std::string file, std::string source, std::string tool, std::string told,
            std::string cause) {
    return {std::move(name), {{file, std::move(source)}}, tool + " " + file + " out.bin", std::move(told),
            std::move(cause), {}};
}

Row Built(std::string name, std::string file, std::string source, std::string tool, Bytes built) {
    return {std::move(name), {{file, std::move(source)}}, tool + " " + file + " out.bin", "", "", std::move(built)};
}

// The expected bytes come from compiling an equivalent source inside the test, mostly one with
// plain op numbers, so a row compares two spellings of the same scene.
Bytes Scene(const std::string& source) { return testsupport::CompileTgsScene(source); }
Bytes Module(const std::string& source) { return testsupport::AssembleSob(source).Sob0(); }

std::vector<Row> Rows() {
    std::vector<Row> rows;
    // Lengths past their fields.
    rows.push_back(Refused("a text operand past its 16-bit length", "long.tgs.txt",
                           "*start\n[Speaker _, _][PrintText \"" + std::string(65535, 'a') + "\"]\n", "tob",
                           "long.tgs.txt:2: ", "a text operand of 65535 bytes"));
    // The message must give the true size; kept in 16 bits, 100000 would be told as 34464.
    rows.push_back(Refused("a longer text operand", "longer.tgs.txt", "[PrintText \"" + std::string(100000, 'a') + "\"]\n",
                           "tob", "longer.tgs.txt:1: ", "a text operand of 100000 bytes"));
    rows.push_back(Refused("a label past its length byte", "label.tgs.txt", "; the label\n*" + std::string(255, 'L') + "\n",
                           "tob", "label.tgs.txt:2: ", "a label of 254 bytes at most"));
    rows.push_back(Refused("a 17-byte speaker", "speaker.tgs.txt", "[Speaker \"ABCDEFGHIJKLMNOPQ\"]\n", "tob",
                           "speaker.tgs.txt:1: ", "17 bytes in Shift-JIS; the game keeps 16"));
    // The first line holds a name of exactly 15 bytes and must pass; only the second, one byte
    // longer, is refused.
    rows.push_back(Refused("a 16-byte voice name", "voice.tgs.txt", "[Speaker \"A\", \"VOICE0123456789\"]\n[Speaker \"A\", \"VOICE01234567890\"]\n",
                           "tob", "voice.tgs.txt:2: ", "16 bytes in Shift-JIS; the game keeps 15"));
    // A title is limited in characters, not in bytes like the names around it; Bounds() has the
    // matching case of forty two-byte characters.
    rows.push_back(Refused("a 41-character scene title", "title.tgs.txt", "[SceneTitle \"" + std::string(41, 'T') + "\"]\n",
                           "tob", "title.tgs.txt:1: ", "41 characters; the game keeps 40"));
    // 3 + 25 + 4 = 32 bytes, folder and extension included.
    rows.push_back(Refused("a 32-byte background name", "bg.tgs.txt",
                           "*start\n[Background \"BG/ABCDEFGHIJKLMNOPQRSTUVWXY.ELG\"]\n", "tob", "bg.tgs.txt:2: ",
                           "32 bytes in Shift-JIS; the game keeps 31"));
    rows.push_back(Refused("a 39-byte picture of a transition", "cross.tgs.txt",
                           "[CrossTo \"BG/ABCDEFGHIJKLMNOPQRSTUVWXYZ012345.ELG\", 800]\n", "tob", "cross.tgs.txt:1: ",
                           "39 bytes in Shift-JIS"));
    // Bytes that are not the text they seem.
    rows.push_back(Refused("a NUL in a scene's text", "zero.tgs.txt", std::string("*start\nab\0c[EndMessage]\n", 24), "tob",
                           "zero.tgs.txt:2: ", "a NUL byte"));
    // The explicit size of 18 keeps the NUL and what follows it; a string made from the literal
    // alone would end at the NUL.
    rows.push_back(Refused("a NUL in an operand", "nuloperand.tgs.txt", std::string("\n\n[Speaker \"a\0b\"]\n", 18), "tob",
                           "nuloperand.tgs.txt:3: ", "a NUL byte"));
    rows.push_back(Refused("a NUL in a module", "zero.sob.txt", std::string("ret\n.text \"a\0b\"\n", 16), "sob0",
                           "zero.sob.txt:2: ", "a NUL byte"));
    // '[' is 0x5B, a valid second byte in Shift-JIS, so a reader of that encoding would take 0x83
    // and '[' as one character and lose the command. In UTF-8 no character can start with 0x83.
    rows.push_back(Refused("a lead byte that would swallow the next '['", "sjis.tgs.txt", "*start\nabc\x83[EndMessage]\n",
                           "tob", "sjis.tgs.txt:2: ", "the byte 0x83 is not UTF-8"));
    // The second byte, 0x5C, is a backslash in ASCII and could be taken for an escape if the bytes
    // got as far as the operand parser.
    rows.push_back(Refused("a Shift-JIS source's name with 0x5C", "shift.tgs.txt", "[Speaker \"\x83\x5C\x83\x89\"]\n", "tob",
                           "shift.tgs.txt:1: ", "the byte 0x83 is not UTF-8"));
    rows.push_back(Refused("a Shift-JIS settings text", "inf.txt", "major = 1\ntitle = \x83\x5C\x83\x89\n", "settings inf",
                           "inf.txt:2: ", "not UTF-8"));
    // The mark must be dropped before parsing, or the first line would not start with the star of
    // its label.
    rows.push_back(Built("a byte-order mark", "bom.tgs.txt", "\xEF\xBB\xBF*start\nabc[EndMessage]\n", "tob",
                         Scene("*start\nabc[16]\n")));
    rows.push_back(Built("lines ended by CR alone", "cr.tgs.txt", "*start\rabc[EndMessage]\r[Jump @start]\r", "tob",
                         Scene("*start\nabc[16]\n[8 @start]\n")));
    rows.push_back(Refused("a line counted across CR ends", "cr.sob.txt", "ret\r\nret\rbogus 1\r", "sob0", "cr.sob.txt:3: ",
                           "unknown mnemonic bogus"));
    // An empty source is not an error: it gives the same bytes as a writer to which nothing was
    // added.
    rows.push_back(Built("an empty scene", "empty.tgs.txt", "", "tob", testsupport::TobWriter().Bytes()));
    rows.push_back(Built("an empty module list", "TGS_INIT.txt", "", "tgsinit", testsupport::TgsInitFile({})));
    // Numbers.
    rows.push_back(Built("leading zeros are decimal", "zero.sob.txt", "ret\n.word 010, 0800, -007, 0x10\n", "sob0",
                         Module("ret\n.word 10, 800, -7, 16\n")));
    // Read as octal, 010 would be 8 and 0800 no number at all.
    rows.push_back(Built("leading zeros in a scene", "zero.tgs.txt", "[Wait 0800][Wait 010]\n", "tob",
                         Scene("[20 800][20 10]\n")));
    // 4294967296 is 2 to the 32nd; cut to 32 bits it would silently become command 0.
    rows.push_back(Refused("a command number past 32 bits", "wide.sob.txt", "cmd cmd:4294967296, a, a\nret\na: .word 0\n",
                           "sob0", "wide.sob.txt:1: ", "unknown command 4294967296"));
    rows.push_back(Refused("a word past 32 bits", "word.sob.txt", "ret\n.word 1, 4294967296\n", "sob0", "word.sob.txt:2: ",
                           "4294967296 does not fit a 32-bit word"));
    // This number is beyond 64 bits too, so the overflow must be caught while the digits are read
    // and not only by comparing the result.
    rows.push_back(Refused("a scene number past 32 bits", "wide.tgs.txt", "[Wait 99999999999999999999]\n", "tob",
                           "wide.tgs.txt:1: ", "does not fit a 32-bit word"));
    // Taken as unsigned, -8 would ask for 4294967288 bytes.
    rows.push_back(Refused("a negative space", "space.sob.txt", "ret\n.space -8\n.word 1\n", "sob0", "space.sob.txt:2: ",
                           "-8 does not fit a size"));
    // The number fits a 32-bit word, so a size needs a tighter limit than a word does.
    rows.push_back(Refused("a space of gigabytes", "huge.sob.txt", "ret\n.space 0xFFFFFFF0\n", "sob0", "huge.sob.txt:2: ",
                           "does not fit a size"));
    // Cut to two bytes, 70000 would be stored as 4464. The valid first line shows that the refusal
    // points at the faulty line.
    rows.push_back(Refused("a settings value past its field", "sys.txt", "width = 1024\nheight = 70000\n", "settings sys",
                           "sys.txt:2: ", "70000 does not fit a field of 2 bytes"));
    rows.push_back(Refused("a settings byte past its field", "inf.txt", "major = 256\n", "settings inf", "inf.txt:1: ",
                           "256 does not fit a field of 1 byte"));
    // A field without a name is written as its offset in the file and its width: here 2 bytes at
    // offset 20, which hold 65535 at most.
    rows.push_back(Refused("a raw settings field past its width", "cfg.txt", "@20:2 = 65536\n", "settings appcfg",
                           "cfg.txt:1: ", "65536 does not fit a field of 2 bytes"));
    // What a line says and what it would have built.
    rows.push_back(Refused("a label that reads as a number", "five.sob.txt", "jmp 5\nret\n5: ret\n", "sob0", "five.sob.txt:3: ",
                           "a label cannot start with a digit"));
    rows.push_back(Refused("two texts on one line", "texts.sob.txt", "ret\n.text \"a\" \"b\"\n", "sob0", "texts.sob.txt:2: ",
                           "one text a line"));
    // The message names the first definition as well, while the position in front is that of the
    // second.
    rows.push_back(Refused("a scene label defined twice", "twice.tgs.txt", "*start\nabc\n*start\n", "tob",
                           "twice.tgs.txt:3: ", "defined twice (first at line 1)"));
    rows.push_back(Refused("a line entry with a number", "line.tgs.txt", "*start\n.line 3\n", "tob", "line.tgs.txt:2: ",
                           "`.line` takes nothing"));
    rows.push_back(Refused("an unknown directive", "dot.tgs.txt", ".lable start\n", "tob", "dot.tgs.txt:1: ",
                           "unknown directive .lable"));
    rows.push_back(Refused("a plain number as a command", "cmd.sob.txt", "\ncmd 5000, b, r\nret\nb: .word 0\nr: .word 0\n",
                           "sob0", "cmd.sob.txt:2: ", "cmd calls a command, cmd:N or a command's name, not 5000"));
    // The first fade on the line, 1, is accepted; the 0 after it is what gets refused. Bounds()
    // has the accepted way to leave a fade out, an operand of _.
    rows.push_back(Refused("an explicit fade of 0 in", "fade.tgs.txt", "[SoundFadeIn \"SE/A.OGG\", 1][SoundFadeIn \"SE/A.OGG\", 0]\n",
                           "tob", "fade.tgs.txt:1: ", "the game takes a fade of 0 as 1000 ms"));
    rows.push_back(Refused("an explicit fade of 0 out", "fadeout.tgs.txt", "\n[FadeOutSound 0, 8]\n", "tob",
                           "fadeout.tgs.txt:2: ", "the game takes a fade of 0 as 1000 ms"));
    // The lines of the tool's own words.
    rows.push_back(Refused("the tool's scratch word defined by the source", "result.sob.txt",
                           "AddSearchDir \"SCRIPT\\\\\", 1\nret\n__result: .word 0\n", "sob0", "result.sob.txt:3: ",
                           "the label __result is a name the tool gives its own words"));
    rows.push_back(Refused("the tool's argument block defined by the source", "args.sob.txt",
                           "ret\nAddSearchDir \"SCRIPT\\\\\", 1\n__args1: .word 0\nret\n", "sob0", "args.sob.txt:3: ",
                           "the label __args1 is a name the tool gives its own words"));
    // The refusal points at the line that opens the tail and not at the end of the file, where the
    // lack is first certain.
    rows.push_back(Refused("a tail left open", "tail.sob.txt", "AddSearchDir \"SCRIPT\\\\\", 1\nret\n.tail\nx: .word 0\n\n",
                           "sob0", "tail.sob.txt:3: ", ".tail without .endtail"));
    // Names: in Shift-JIS, folded as the game folds them, and of scenes the game has.
    rows.push_back({"module names in Shift-JIS and folded", {{"ビ.tgs.txt", "abc\n"}, {"ソラa.tgs.txt", "abc\n"},
                                                              {"TGS_INIT.txt", kBiUtf8 + " = 8, 0\n" + kSoraUtf8 + "a = 4, 2\n"}},
                    "tgsinit TGS_INIT.txt out.bin", "", "", testsupport::TgsInitFile({{"ビ", 8, 0}, {"ソラA", 4, 2}})});
    // Names are compared without regard to case, so start repeats START. The blank line between
    // them still counts.
    rows.push_back({"a module listed twice", {{"START.tgs.txt", "abc\n"}, {"TGS_INIT.txt", "START = 8, 0\n\nstart = 8, 0\n"}},
                    "tgsinit TGS_INIT.txt out.bin", "TGS_INIT.txt:3: ", "start is listed twice (first at line 1)", {}});
    // Each name in the list needs a NAME.tgs.txt beside it; START has one and WALK does not.
    rows.push_back({"a module with no scene", {{"START.tgs.txt", "abc\n"}, {"TGS_INIT.txt", "START = 8, 0\nWALK = 8, 0\n"}},
                    "tgsinit TGS_INIT.txt out.bin", "TGS_INIT.txt:2: ", "no scene WALK", {}});
    rows.push_back({"voice names in Shift-JIS", {{"VOICEINF.txt", ".extension OGG\nSORA01 = " + kSoraUtf8 + "01\n"}},
                    "voicetable VOICEINF.txt out.bin", "", "", testsupport::VoiceTableOf("OGG", {{"SORA01", "ソラ01"}}).Bytes()});
    // The expected bytes are put together by hand here: the jump's operand is given as raw
    // Shift-JIS, so the row does not lean on the tool's own conversion from UTF-8.
    testsupport::TobWriter labelled;
    labelled.Label("開始").Instruction(8, testsupport::TobCondition::Always(), {testsupport::TobOperand::RawString(
                                                                                {0x8A, 0x4A, 0x8E, 0x6E})});
    rows.push_back(Built("a label in Shift-JIS, as a jump names it", "label.tgs.txt",
                         "*" + kStartUtf8 + "\n[Jump \"" + kStartUtf8 + "\"]\n", "tob", labelled.Bytes()));
    rows.push_back({"a table's scene that is not there", {{"HILL.tgs.txt", "abc\n"},
                                                          {"MAIN.sob.txt", "ret\n.data\n.scene \"hill\"\n.scene \"WALK\"\n"}},
                    "sob0 MAIN.sob.txt out.bin", "MAIN.sob.txt:4: ", "no scene \"WALK\"", {}});
    // The check leaves no mark in the result: .scene builds the same bytes as .text, with the name
    // in the case the source gave it.
    rows.push_back({"a table's scenes that are there", {{"HILL.tgs.txt", "abc\n"}, {"MAIN.sob.txt", "ret\n.scene \"hill\"\n"}},
                    "sob0 MAIN.sob.txt out.bin", "", "", Module("ret\n.text \"hill\"\n")});
    // "HIL" is the start of an existing name; only a match of the whole name counts.
    rows.push_back({"a run of a scene that is not there", {{"HILL.tgs.txt", "abc\n"},
                                                           {"MAIN.sob.txt", "TgsRunScript 0, \"HILL\"\n\nTgsRunScript 0, \"HIL\"\nret\n"}},
                    "sob0 MAIN.sob.txt out.bin", "MAIN.sob.txt:3: ", "no scene \"HIL\"", {}});
    // The script variables: those USER_VAR.txt defines beside the source, and none without it.
    const std::string twoVariables = "number saved 0\nnumber ordinary 0\n";
    rows.push_back({"a scene's condition on a variable the game lacks",
                    {{"USER_VAR.txt", twoVariables}, {"if.tgs.txt", "[set var:1 = 2]\n\n[if var:2 == 1]a\n"}},
                    "tob if.tgs.txt out.bin", "if.tgs.txt:3: ",
                    "var:2 is not one of the game's variables: USER_VAR.txt defines var:0 to var:1", {}});
    rows.push_back({"a scene's operand from a variable the game lacks",
                    {{"USER_VAR.txt", twoVariables}, {"wait.tgs.txt", "[Wait var:1]\n[Wait var:7]\n"}},
                    "tob wait.tgs.txt out.bin", "wait.tgs.txt:2: ", "var:7 is not one of the game's variables", {}});
    // The variable that is read is checked as well as the one that is set: var:0 exists here and
    // var:5 does not.
    rows.push_back({"a scene's [set] of a variable the game lacks",
                    {{"USER_VAR.txt", twoVariables}, {"set.tgs.txt", "[set var:0 = var:5]\n"}},
                    "tob set.tgs.txt out.bin", "set.tgs.txt:1: ", "var:5 is not one of the game's variables", {}});
    // Without the file the game has no variables, so even var:0 is refused.
    rows.push_back({"a variable in a game without USER_VAR.txt", {{"none.tgs.txt", "*start\n[if var:0]a\n"}},
                    "tob none.tgs.txt out.bin", "none.tgs.txt:2: ", "USER_VAR.txt defines none", {}});
    rows.push_back({"a script's variable the game lacks",
                    {{"USER_VAR.txt", twoVariables}, {"MAIN.sob.txt", "mov 1, var:1\nTgsSetStartParam 0, var:2\nret\n"}},
                    "sob0 MAIN.sob.txt out.bin", "MAIN.sob.txt:2: ", "var:2 is not one of the game's variables", {}});
    rows.push_back({"a script's branch on a variable the game lacks",
                    {{"USER_VAR.txt", twoVariables}, {"MAIN.sob.txt", "end:\njgt var:9, 7, end\nret\n"}},
                    "sob0 MAIN.sob.txt out.bin", "MAIN.sob.txt:2: ", "var:9 is not one of the game's variables", {}});
    // Scenes, labels and scripts that one source names in another.
    rows.push_back({"a jump into a scene that is not there", {{"HILL.tgs.txt", "*top\n"}, {"go.tgs.txt", "a\n[Jump _, \"WALK\"]\n"}},
                    "tob go.tgs.txt out.bin", "go.tgs.txt:2: ", "no scene \"WALK\"", {}});
    // The first call finds both its scene, in another case, and its label. Only the label of the
    // second is missing, so the other scene's source has to be read for its labels.
    rows.push_back({"a call of a label the other scene lacks",
                    {{"HILL.tgs.txt", "*top\n"}, {"go.tgs.txt", "[Call \"top\", \"hill\"]\n[Call \"bottom\", \"HILL\"]\n"}},
                    "tob go.tgs.txt out.bin", "go.tgs.txt:2: ", "the scene \"HILL\" has no label \"bottom\"", {}});
    rows.push_back({"a return into a scene that is not there", {{"go.tgs.txt", "[Return _, \"TOP\"]\n"}},
                    "tob go.tgs.txt out.bin", "go.tgs.txt:1: ", "no scene \"TOP\"", {}});
    rows.push_back({"a scene loaded that is not there", {{"go.tgs.txt", "[LoadModule \"SIDE\"]\n"}},
                    "tob go.tgs.txt out.bin", "go.tgs.txt:1: ", "no scene \"SIDE\"", {}});
    // The scene's source exists, yet once there is a TGS_INIT.txt the scene must be listed there
    // too. In the rows without that file, having the source is enough.
    rows.push_back({"a jump into a scene TGS_INIT.txt does not list",
                    {{"TGS_INIT.txt", "GO = 8, 0\n"}, {"HILL.tgs.txt", "*top\n"}, {"GO.tgs.txt", "[Jump \"top\", \"HILL\"]\n"}},
                    "tob GO.tgs.txt out.bin", "GO.tgs.txt:1: ", "the scene \"HILL\" is not listed in TGS_INIT.txt", {}});
    rows.push_back({"a table's scene TGS_INIT.txt does not list",
                    {{"TGS_INIT.txt", "START = 8, 0\n"}, {"START.tgs.txt", "a\n"}, {"HILL.tgs.txt", "a\n"},
                     {"MAIN.sob.txt", "ret\n.scene \"START\"\n.scene \"HILL\"\n"}},
                    "sob0 MAIN.sob.txt out.bin", "MAIN.sob.txt:3: ", "the scene \"HILL\" is not listed in TGS_INIT.txt", {}});
    // Both scenes have a label top, but @top is a position in the scene being compiled and means
    // nothing in another.
    rows.push_back({"a label of this scene where another is named",
                    {{"HILL.tgs.txt", "*top\n"}, {"go.tgs.txt", "*top\n[Jump @top, \"HILL\"]\n"}}, "tob go.tgs.txt out.bin",
                    "go.tgs.txt:2: ", "an @label is a place in this scene", {}});
    // Goto takes only a position in its own scene, so a text is refused even though the label it
    // names exists.
    rows.push_back(Refused("a text where a jump in the scene takes @label", "goto.tgs.txt", "*top\n[Goto \"top\"]\n", "tob",
                           "goto.tgs.txt:2: ", "Goto (1) operand 1 is a place in this scene: write @label"));
    // Jump and Call accept a label as text. With no scene named it is looked up in this scene,
    // where "top" is found and "bottom" is not.
    rows.push_back(Refused("a label of this scene named by a text that is not there", "jump.tgs.txt",
                           "*top\n[Jump \"top\"]\n[Call \"bottom\"]\n", "tob", "jump.tgs.txt:3: ", "unknown label \"bottom\""));
    // "sub" finds SUB.sob.txt in another case, and the longer "SUBS" must not be taken for it.
    rows.push_back({"a script called that is not there", {{"SUB.sob.txt", "ret\n"},
                                                          {"MAIN.sob.txt", "CallModule \"sub\"\nstop\nJumpModule \"SUBS\"\nret\n"}},
                    "sob0 MAIN.sob.txt out.bin", "MAIN.sob.txt:3: ", "no script \"SUBS\"", {}});
    // A script may name itself: "MAIN" is found because the source being assembled is a file in
    // the folder too.
    rows.push_back({"a table's script that is not there", {{"MAIN.sob.txt", "ret\n.script \"MAIN\"\n.script \"SUB\"\n"}},
                    "sob0 MAIN.sob.txt out.bin", "MAIN.sob.txt:3: ", "no script \"SUB\"", {}});
    return rows;
}

// The edges of the limits above, which build.
std::vector<Row> Bounds() {
    std::vector<Row> rows;
    rows.push_back(Built("a 16-byte speaker", "speaker.tgs.txt", "[Speaker \"ABCDEFGHIJKLMNOP\"]\n", "tob",
                         Scene("[25 \"ABCDEFGHIJKLMNOP\"]\n")));
    // Forty characters are 120 bytes of UTF-8 and 80 of Shift-JIS, so counting bytes in either
    // encoding would refuse a title that is allowed.
    std::string forty;  // forty characters of two bytes each
    for (int i = 0; i < 40; ++i) forty += kSoraUtf8.substr(0, 3);
    rows.push_back(Built("a title of forty two-byte characters", "title.tgs.txt", "[SceneTitle \"" + forty + "\"]\n",
                         "tob", Scene("[18 \"" + forty + "\"]\n")));
    // An omitted fade builds, while a written 0 is refused in Rows().
    rows.push_back(Built("an omitted fade", "fade.tgs.txt", "[FadeOutSound _, 8]\n", "tob", Scene("[124 _, 8]\n")));
    // A raw field's offset counts from the start of the file, which begins with two length bytes,
    // so @2 is byte 0 of the record. -128 is stored there as 0x80, the least value a byte takes.
    Bytes sys = testsupport::DefaultAppSysRecord();
    testsupport::SetField(sys, 2, 2, 0xFFFF);  // height
    testsupport::SetField(sys, 0, 1, 0x80);    // the file's offset 2
    rows.push_back(Built("a settings field's greatest and least values", "sys.txt", "height = 65535\n@2:1 = -128\n",
                         "settings sys", testsupport::BuildAppSysFile(sys)));
    // With two variables var:1 is the last, used here in a condition, as the target of a set and
    // beside var:0 as its source.
    rows.push_back({"the game's last variable", {{"USER_VAR.txt", "number saved 0\nnumber saved 0\n"},
                                                 {"last.tgs.txt", "[if var:1 == 1][set var:1 = var:0]\n"}},
                    "tob last.tgs.txt out.bin", "", "", Scene("[if var:1 == 1][set var:1 = var:0]\n")});
    const std::string jumps = "*top\n[Jump \"top\"][Call \"end\", \"hill\"][Jump _, \"HILL\"][LoadModule \"HILL\"]\n";
    // Every reference resolves, through TGS_INIT.txt and in either case. The expected bytes come
    // from the same text compiled without the other files, so resolving must not change what is
    // built.
    rows.push_back({"jumps and calls to labels and scenes that are there",
                    {{"TGS_INIT.txt", "GO = 8, 0\nHILL = 8, 0\n"}, {"HILL.tgs.txt", "*end\n"}, {"GO.tgs.txt", jumps}},
                    "tob GO.tgs.txt out.bin", "", "", Scene(jumps)});
    rows.push_back({"a script called that is there", {{"SUB.sob.txt", "ret\n"}, {"MAIN.sob.txt", "CallModule \"sub\"\nstop\nret\n"}},
                    "sob0 MAIN.sob.txt out.bin", "", "", Module("CallModule \"sub\"\nstop\nret\n")});
    return rows;
}

// Writes the files of a row into a folder of its own, runs the tool there and judges the outcome.
// A failed ASSERT leaves only this function, so the remaining rows still run.
void Check(const Row& row) {
    SCOPED_TRACE(row.name);
    TempFolder folder;
    for (const auto& [name, content] : row.files) ASSERT_TRUE(WriteFile(folder.File(name), content));
    const ToolRun run = RunTool(folder, row.arguments);
    // Without this, the exit code and the error text of a run that did not finish would be judged
    // as if they were its result.
    ASSERT_TRUE(run.ended);
    if (row.told.empty()) {
        EXPECT_EQ(0u, run.exitCode) << run.errors;
        EXPECT_EQ(row.built, ReadFile(folder.File("out.bin")));
        return;
    }
    EXPECT_EQ(1u, run.exitCode);
    // Found at position 0, so the file and line must open the error text with nothing printed
    // before them.
    EXPECT_EQ(0u, run.errors.find(row.told)) << run.errors;
    EXPECT_NE(std::string::npos, run.errors.find(row.cause)) << run.errors;
    // Text such as this comes from a C++ library exception that got through in place of the tool's
    // own message.
    EXPECT_EQ(std::string::npos, run.errors.find("vector::")) << run.errors;
    // A refusal must not leave an output file, not even a partial one, which a later build step
    // could take for a result.
    EXPECT_FALSE(testsupport::FileExists(folder.File("out.bin")));
}

TEST(BadSourceTable, EachSourceIsRefusedAtItsLineOrBuildsWhatItSays) {
    for (const Row& row : Rows()) Check(row);
}

// Kept apart from the refusals, so that a limit set one too low fails here and one set too high
// fails in the other table.
TEST(BadSourceTable, TheLimitsEdgesBuild) {
    for (const Row& row : Bounds()) Check(row);
}

// Two archive entries whose names differ only in case would be one entry to the game.
TEST(BadSourceTable, RefusesArchiveEntriesAlikeButForCaseNamingBoth) {
    TempFolder folder;
    ASSERT_TRUE(WriteFile(folder.File("a.bin"), std::string("a")));
    ASSERT_TRUE(WriteFile(folder.File("b.bin"), std::string("b")));
    // Each entry is given as NAME=file. The two files exist and differ, which leaves the names as
    // the only ground for refusal.
    const ToolRun run = RunTool(folder, "qpk GAME.QPK START.TOB=a.bin start.TOB=b.bin");
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(1u, run.exitCode);
    // Both arguments must be quoted as they were typed, so that the user can see which two entries
    // collide.
    EXPECT_NE(std::string::npos, run.errors.find("START.TOB=a.bin and start.TOB=b.bin")) << run.errors;
    EXPECT_FALSE(testsupport::FileExists(folder.File("GAME.QPK")));
}

}  // namespace
