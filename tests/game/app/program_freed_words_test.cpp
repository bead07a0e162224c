// Words a started game's scripts hand back to the engine, read by each command before anything
// it does can free or rewrite the memory they lie in, and names and blocks the engine handed
// out and has since freed refused as bad words wherever they lay.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/script/script_engine.h"
#include "scenario/interfaces/ui_part.h"
#include "scenario/ui/text_box_part.h"
#include "tests/game/app/started_program.h"
#include "tests/game/commands/script_call_program.h"
#include "tests/graphics/poisoning_delete.h"
#include "tests/support/script_words.h"
#include "tools/content/sob_assembler.h"

namespace gameapptest {
namespace SORAHANE_TEST_FILE {
namespace {

using commandtest::CallProgram;

using testsupport::Var;

// A started game whose MAIN is made by `main` once `prepare` has filled the game folder;
// `variables` defines the variable module.
struct ScriptedGame {
    ScriptedGame(const std::string& title, const std::function<void(testsupport::SobUserVar&)>& variables,
                 const std::function<void(GameFolder&)>& prepare, const std::function<CallProgram(GameFolder&)>& main)
        : started(title, 1, [&](GameFolder& game) {
              testsupport::SobUserVar vars;
              variables(vars);
              testsupport::WriteFile(game.Game() + "SCRIPT\\USER_VAR.SOB", vars.Bytes());
              prepare(game);
              module = testsupport::AssembleSob(main(game).Source());
              testsupport::WriteFile(game.Game() + "SCRIPT\\MAIN.SOB", module.Sob0());
          }) {}

    int Script() { return started.App().Engine()->Step(); }
    VariableTable& Live() { return started.App().Engine()->LiveVariables(); }
    std::int32_t Number(std::uint32_t entry) {
        std::int32_t value = 0;
        std::memcpy(&value, Live().Data(entry), sizeof(value));
        return value;
    }
    std::string TextIn(std::uint32_t entry) { return reinterpret_cast<const char*>(Live().Data(entry)); }
    std::string TextAt(std::uint32_t entry) {
        return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(Number(entry)));
    }

    testsupport::SobModule module;
    StartedProgram started;
};

void Numbers(testsupport::SobUserVar& vars, int count) {
    for (int i = 0; i < count; ++i) vars.AddNumber(0);
}

void MakeFolder(const std::string& path, const std::vector<std::string>& files, const std::string& content) {
    CreateDirectoryA(path.c_str(), nullptr);
    for (const std::string& file : files) {
        testsupport::WriteFile(path + "\\" + file, std::vector<std::uint8_t>(content.begin(), content.end()));
    }
}

// Where FindFirstFileA puts the folder `name` among the folders of `path`, as the listing
// orders them; -1 when it is not there.
int FolderRow(const std::string& path, const std::string& name) {
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((path + "*.*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return -1;
    int row = 0;
    int at = -1;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        if (std::strcmp(found.cFileName, ".") == 0 || std::strcmp(found.cFileName, "..") == 0) continue;
        if (_stricmp(found.cFileName, name.c_str()) == 0) at = row;
        ++row;
    } while (at < 0 && FindNextFileA(find, &found));
    FindClose(find);
    return at;
}

// The natural way into a listed folder: list the folders, take a folder's row name (150) and
// list that (149), which frees the names the first listing handed out, the folder's among them.
TEST(ProgramFreedWords, ListingTheFolderTheListingNamedListsItsFiles) {
    SavedStartupGlobals saved;
    ScriptedGame game(
        "ListNamedFolder", [](testsupport::SobUserVar& vars) { Numbers(vars, 4); },
        [](GameFolder& folder) { MakeFolder(folder.Game() + "inner", {"a.txt", "b.txt", "c.txt"}, "abc"); },
        [](GameFolder& folder) {
            CallProgram p;
            p.Call(149, {"0", p.Text("*.*"), "2", "0"}, Var(0));
            p.Call(150, {std::to_string(FolderRow(folder.Game(), "inner"))}, Var(1));
            p.Line("stop");
            p.Call(149, {"@var:1", p.Text("*.*"), "0", "0"}, Var(2));
            p.Line("stop");
            return p;
        });
    ASSERT_EQ(0, game.started.start);
    ASSERT_EQ(0, game.started.scripts);
    ASSERT_EQ(kStepYielded, game.Script());
    ASSERT_NE(0, game.Number(1));
    ASSERT_EQ("inner\\", game.TextAt(1));
    {
        testsupport::PoisonFreedMemory poison;
        ASSERT_EQ(kStepYielded, game.Script());
    }
    EXPECT_EQ(3, game.Number(2));
}

// A name or data the engine handed out and then freed (a listing's row name, a file object's
// name or loaded data, a preload slot's data) is no text, however the freed memory reads: the string length (63) has none, 127 refuses it as a
// bad name and keeps the object's loaded file, 149 lists nothing and keeps the listing it had.
// The freed word ends up in variable 9, a listing of "long" in place.
TEST(ProgramFreedWords, ANameTheEngineFreedIsRefused) {
    SavedStartupGlobals saved;
    const std::string longName(120, 'n');
    const struct {
        const char* what;
        std::vector<std::pair<int, std::vector<std::string>>> frees;  // -1: the listing of "long"
    } rows[] = {
        {"150's name after 149 lists anew", {{149, {"0", "*", "0", "0"}}, {150, {"0"}}, {-1, {}}}},
        {"150's name after 154", {{149, {"0", "*", "0", "0"}}, {150, {"0"}}, {154, {}}, {-1, {}}}},
        {"135's name after 125",
         {{124, {}}, {127, {"@var:8", "d6.bin"}}, {135, {"@var:8"}}, {125, {"var:8"}}, {-1, {}}}},
        {"133's data after 132",
         {{124, {}}, {127, {"@var:8", "d6.bin"}}, {133, {"@var:8"}}, {132, {"@var:8"}}, {-1, {}}}},
        {"133's data after 125",
         {{124, {}}, {127, {"@var:8", "d6.bin"}}, {133, {"@var:8"}}, {125, {"var:8"}}, {-1, {}}}},
        {"147's data after 144 queues the slot again",
         {{143, {"1"}},
          {144, {"0", "1", "d6.bin"}},
          {145, {}},
          {147, {"0"}},
          {144, {"0", "1", "d6.bin"}},
          {145, {}},
          {-1, {}}}},
    };
    int serial = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ScriptedGame game(
            "FreedName" + std::to_string(serial++), [](testsupport::SobUserVar& vars) { Numbers(vars, 16); },
            [&](GameFolder& folder) {
                testsupport::WriteFile(folder.Game() + "d6.bin", std::vector<std::uint8_t>(6, 's'));
                MakeFolder(folder.Game() + "long", {longName + "1", longName + "2"}, "seven!!");
            },
            [&](GameFolder&) {
                CallProgram p;
                p.Call(124, {}, Var(0));
                p.Call(127, {"@var:0", p.Text("d6.bin")}, Var(1));
                for (const auto& [opcode, words] : row.frees) {
                    if (opcode < 0) {
                        p.Call(149, {p.Text("long"), p.Text("*.*"), "0", "0"}, Var(2));
                        continue;
                    }
                    std::vector<std::string> block;
                    for (const std::string& word : words) {
                        block.push_back(word == "*" ? p.Text("*.*") : word == "d6.bin" ? p.Text(word) : word);
                    }
                    const std::string result = opcode == 124                                          ? Var(8)
                                               : opcode == 150 || opcode == 135 || opcode == 133 || opcode == 147 ? Var(9)
                                                                                                                  : "";
                    p.Call(opcode, block, result);
                }
                p.Call(63, {"@var:9"}, Var(10));
                p.Call(127, {"@var:0", "@var:9"}, Var(11));
                p.Call(134, {"@var:0"}, Var(12));
                p.Call(149, {"@var:9", p.Text("*.*"), "0", "0"}, Var(13));
                p.Call(151, {"1"}, Var(14));
                p.Line("stop");
                p.Call(126, {}, "0");
                return p;
            });
        ASSERT_EQ(0, game.started.start);
        ASSERT_EQ(0, game.started.scripts);
        {
            testsupport::PoisonFreedMemory poison;
            poison.AlsoGlobalFree();
            ASSERT_EQ(kStepYielded, game.Script());
        }
        ASSERT_EQ(0, game.Number(1)) << "d6.bin loaded";
        ASSERT_EQ(2, game.Number(2)) << "the listing of long";
        ASSERT_NE(0, game.Number(9)) << "the name was handed out";
        EXPECT_EQ(0, game.Number(10)) << "63: no text";
        EXPECT_EQ(5, game.Number(11)) << "127: a bad name";
        EXPECT_EQ(6, game.Number(12)) << "the object's file stays loaded";
        EXPECT_EQ(0, game.Number(13)) << "149 lists nothing";
        EXPECT_EQ(7, game.Number(14)) << "the listing stays";
    }
}

// A text spells an address only when none of its four bytes is 0, which ends the text: where the
// heap or the variables lie below 16 MB, the tests that need one cannot run.
bool SpellableAsText(std::uint32_t address) {
    for (int shift = 0; shift < 32; shift += 8)
        if (((address >> shift) & 0xFF) == 0) return false;
    return true;
}

// 715 removes a text box whose lent text is its block: the box's text spells the address of the
// variable that holds the box (the zero word after the address ending it), and the variable is
// cleared when the box has gone.
TEST(ProgramFreedWords, APartsTextHoldingTheBlockIsReadBeforeThePartGoes) {
    SavedStartupGlobals saved;
    ScriptedGame game(
        "PartTextBlock", [](testsupport::SobUserVar& vars) { Numbers(vars, 8); }, [](GameFolder&) {},
        [](GameFolder&) {
            CallProgram p;
            p.Line("cmd cmd:239, screenArgs, bindArgs");
            p.Line("cmd cmd:702, bindArgs, r");
            p.Line("cmd cmd:168, fontArgs, boxArgs+8");
            p.Line("cmd cmd:691, boxArgs, var:1");
            p.Line("copy var:1, content");
            p.Line("cmd cmd:738, content, r");
            p.Line("cmd cmd:739, var:1, var:2");
            p.Line("stop");
            p.Line("copy var:2, removeAt+8");
            p.Line("removeAt: cmd cmd:715, 0, var:3");
            p.Line("stop");
            p.Last(
                "r: .word 0\n"
                "screenArgs: .word 640, 480, 32, 1\n"
                "bindArgs: .word 0\n"
                "fontArgs: .word arial, 20\n"
                "boxArgs: .word 10, 10, 0, 300, 0xFFFF, 0, 0\n"
                "content: .word 0, handleAddress\n"
                "handleAddress: .word var:1, 0\n"
                "arial: .text \"Arial\"\n");
            return p;
        });
    ASSERT_EQ(0, game.started.start);
    ASSERT_EQ(0, game.started.scripts);
    ASSERT_EQ(kStepYielded, game.Script());
    EXPECT_TRUE(game.started.app->Boxes().empty()) << game.started.app->Boxes().front().text;
    const std::uint32_t handleVariable =
        static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(game.Live().Data(1)));
    if (!SpellableAsText(handleVariable)) GTEST_SKIP() << "the variable's address holds a zero byte here: no text spells it";
    ASSERT_NE(0, game.Number(1));
    ASSERT_NE(0, game.Number(2));
    std::uint32_t spelt = 0;
    std::memcpy(&spelt, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(game.Number(2))), 4);
    ASSERT_EQ(handleVariable, spelt) << "the lent text spells the variable's address";
    {
        testsupport::PoisonFreedMemory poison;
        ASSERT_EQ(kStepYielded, game.Script());
    }
    EXPECT_EQ(0, game.Number(3)) << "removed";
    EXPECT_EQ(0, game.Number(1)) << "the variable cleared";
    for (UiPart* part : game.started.App().Panel().Parts()) EXPECT_NE(kUiTextBox, part->TypeCode());
}

// 26, 27 and 29 over scope 3 (ordinary and saved variables) with their block in the ordinary
// variables, handed to the command where it lies (a persistent block after them): v0 the scope,
// v1 the kind (1: numbers). The first pass, over the ordinary ones,
// rewrites v1 (to 0, every kind); the saved class must still be served numbers only, its text
// left as it was. 26 restores from the save copy (the first values), 29 from the choice copy 28
// stored; both texts were changed after.
TEST(ProgramFreedWords, ScopeThreeServesTheKindItWasGivenToBothClasses) {
    SavedStartupGlobals saved;
    const struct {
        int opcode;
        const char* textAfter;  // both texts, which the command must leave alone
    } rows[] = {{27, "keep"}, {26, "gone"}, {29, "gone"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.opcode);
        ScriptedGame game(
            "ScopeThree" + std::to_string(row.opcode),
            [](testsupport::SobUserVar& vars) {
                vars.AddNumber(0);
                vars.AddNumber(0);
                vars.AddText(2, 0, 8, "keep");
                vars.AddText(2, 1, 8, "keep");
                vars.AddNumber(1, 7);
                vars.AddNumber(0);
                vars.Add(0, 2, 128);
            },
            [](GameFolder&) {},
            [&](GameFolder&) {
                CallProgram p;
                if (row.opcode == 29) p.Call(28, {"0", "0"});
                if (row.opcode != 27) {
                    p.Line("mov 0x656E6F67, var:2");
                    p.Line("mov 0x656E6F67, var:3");
                    p.Line("mov 9, var:4");
                }
                p.Line("mov 3, var:0");
                p.Line("mov 1, var:1");
                p.Line("cmd cmd:" + std::to_string(row.opcode) + ", var:0, var:5");
                p.Line("stop");
                return p;
            });
        ASSERT_EQ(0, game.started.start);
        ASSERT_EQ(0, game.started.scripts);
        ASSERT_EQ(kStepYielded, game.Script());
        EXPECT_EQ(row.textAfter, game.TextIn(2)) << "the ordinary text";
        EXPECT_EQ(row.textAfter, game.TextIn(3)) << "the saved text";
        EXPECT_EQ(row.opcode == 27 ? 0 : 7, game.Number(4)) << "the saved number";
        EXPECT_EQ(0, game.Number(1)) << "the ordinary kind word, a number";
    }
}

// 737 handed out a button's caption as a copy; the button goes, and 737 is called with that copy
// as its block: the caption spells the handle of a text box, then a row the box does not use,
// long enough for the block to be handed to the command where it lies. The copy is dropped as
// the call starts, its words read before.
TEST(ProgramFreedWords, PartTextReadsItsWordsBeforeItDropsTheCopies) {
    SavedStartupGlobals saved;
    ScriptedGame game(
        "PartTextCopyBlock", [](testsupport::SobUserVar& vars) { Numbers(vars, 8); }, [](GameFolder&) {},
        [](GameFolder&) {
            CallProgram p;
            p.Line("cmd cmd:239, screenArgs, bindArgs");
            p.Line("cmd cmd:702, bindArgs, r");
            p.Line("cmd cmd:168, fontArgs, boxArgs+8");
            p.Line("copy boxArgs+8, buttonArgs+24");
            p.Line("cmd cmd:691, boxArgs, var:1");
            p.Line("copy var:1, content");
            p.Line("cmd cmd:738, content, r");
            p.Line("copy var:1, caption");
            p.Line("cmd cmd:685, buttonArgs, var:2");
            p.Line("copy var:2, partArgs");
            p.Line("cmd cmd:737, partArgs, var:3");
            p.Line("stop");
            p.Line("cmd cmd:715, removeArgs, r");
            p.Line("copy var:3, readAt+8");
            p.Line("readAt: cmd cmd:737, 0, var:4");
            p.Line("stop");
            p.Last(
                "r: .word 0\n"
                "screenArgs: .word 640, 480, 32, 1\n"
                "bindArgs: .word 0\n"
                "fontArgs: .word arial, 20\n"
                "boxArgs: .word 10, 10, 0, 300, 0xFFFF, 0, 0\n"
                "buttonArgs: .word 10, 60, 80, 20, 0, caption, 0, 1\n"
                "content: .word 0, boxed\n"
                "partArgs: .word 0, 0\n"
                "removeArgs: .word var:2\n"
                "caption: .word 0\n"
                ".text \"" + std::string(124, 'x') + "\"\n"
                "boxed: .text \"boxed\"\n"
                "arial: .text \"Arial\"\n");
            return p;
        });
    ASSERT_EQ(0, game.started.start);
    ASSERT_EQ(0, game.started.scripts);
    ASSERT_EQ(kStepYielded, game.Script());
    EXPECT_TRUE(game.started.app->Boxes().empty()) << game.started.app->Boxes().front().text;
    const auto box = static_cast<std::uint32_t>(game.Number(1));
    ASSERT_NE(0u, box);
    // The caption is the handle's bytes before the row: a handle with a zero byte cuts it short
    // (to nothing where its first byte is zero, which 737 answers with 0).
    if (!SpellableAsText(box)) GTEST_SKIP() << "the box's handle holds a zero byte here: no text spells it";
    ASSERT_NE(0, game.Number(2)) << "the button";
    ASSERT_NE(0, game.Number(3)) << "its caption";
    std::uint32_t spelt = 0;
    std::memcpy(&spelt, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(game.Number(3))), 4);
    ASSERT_EQ(box, spelt) << "the caption spells the box's handle";
    {
        testsupport::PoisonFreedMemory poison;
        ASSERT_EQ(kStepYielded, game.Script());
    }
    EXPECT_EQ(0, game.Number(2)) << "the button removed";
    ASSERT_NE(0, game.Number(4));
    EXPECT_EQ("boxed", game.TextAt(4));
}

// A text box lends its text to the scripts, and 737 and 739 hand out its address; once 715 has
// removed the box, that address is freed text however the freed memory reads: the string length
// (63) has none and 127 refuses it as a bad name, though the text named a file that loads.
TEST(ProgramFreedWords, ARemovedTextBoxsTextIsRefused) {
    SavedStartupGlobals saved;
    ScriptedGame game(
        "FreedBoxText", [](testsupport::SobUserVar& vars) { Numbers(vars, 12); },
        [](GameFolder& folder) {
            testsupport::WriteFile(folder.Game() + "d6.bin", std::vector<std::uint8_t>(6, 's'));
        },
        [](GameFolder&) {
            CallProgram p;
            p.Call(124, {}, Var(0));
            p.Line("cmd cmd:239, screenArgs, bindArgs");
            p.Line("cmd cmd:702, bindArgs, r");
            p.Line("cmd cmd:168, fontArgs, boxArgs+8");
            p.Line("cmd cmd:691, boxArgs, var:1");
            p.Line("copy var:1, content");
            p.Line("cmd cmd:738, content, r");
            p.Line("copy var:1, partArgs");
            p.Line("cmd cmd:737, partArgs, var:2");
            p.Line("cmd cmd:739, var:1, var:3");
            p.Line("stop");
            p.Line("cmd cmd:715, removeArgs, var:4");
            for (int word = 2; word <= 3; ++word) {
                p.Call(63, {"@" + Var(word)}, Var(3 + 2 * word));
                p.Call(127, {"@var:0", "@" + Var(word)}, Var(4 + 2 * word));
            }
            p.Line("stop");
            p.Call(126, {}, "0");
            p.Last(
                "r: .word 0\n"
                "screenArgs: .word 640, 480, 32, 1\n"
                "bindArgs: .word 0\n"
                "fontArgs: .word arial, 20\n"
                "boxArgs: .word 10, 10, 0, 300, 0xFFFF, 0, 0\n"
                "content: .word 0, name\n"
                "partArgs: .word 0, 0\n"
                "removeArgs: .word var:1\n"
                "name: .text \"d6.bin\"\n"
                "arial: .text \"Arial\"\n");
            return p;
        });
    ASSERT_EQ(0, game.started.start);
    ASSERT_EQ(0, game.started.scripts);
    ASSERT_EQ(kStepYielded, game.Script());
    EXPECT_TRUE(game.started.app->Boxes().empty()) << game.started.app->Boxes().front().text;
    ASSERT_NE(0, game.Number(1)) << "the box";
    ASSERT_NE(0, game.Number(2)) << "737's address";
    ASSERT_EQ(game.Number(2), game.Number(3)) << "739 hands out the same text";
    ASSERT_EQ("d6.bin", game.TextAt(2));
    {
        testsupport::PoisonFreedMemory poison;
        ASSERT_EQ(kStepYielded, game.Script());
    }
    EXPECT_EQ(0, game.Number(4)) << "removed";
    EXPECT_EQ(0, game.Number(1)) << "the variable cleared";
    for (const auto& [word, handedBy] : {std::pair{2, "737"}, std::pair{3, "739"}}) {
        SCOPED_TRACE(handedBy);
        EXPECT_EQ(0, game.Number(3 + 2 * word)) << "63: no text";
        EXPECT_EQ(5, game.Number(4 + 2 * word)) << "127: a bad name";
    }
}

// A called module B keeps the address of one of its own texts (a name that loads) in a variable
// and returns; B's image goes with it. Read in B, the text is a text; after the return the
// address is freed module memory, however the memory is used again: the string length (63) has
// none and 127 refuses it as a bad name, also after another module C was called and returned.
TEST(ProgramFreedWords, AReturnedModulesTextIsRefused) {
    SavedStartupGlobals saved;
    ScriptedGame game(
        "FreedModuleText", [](testsupport::SobUserVar& vars) { Numbers(vars, 12); },
        [](GameFolder& folder) {
            testsupport::WriteFile(folder.Game() + "d6.bin", std::vector<std::uint8_t>(6, 's'));
            CallProgram b;
            b.Line("mov bText, var:1");
            b.Call(63, {"@var:1"}, Var(2));
            b.Last("bText: .text \"d6.bin\"\n");
            folder.WriteModule("B", b.Source());
            CallProgram c;
            c.Line("mov cText, var:3");
            c.Last("cText: .text \"CC\"\n");
            folder.WriteModule("C", c.Source());
        },
        [](GameFolder&) {
            CallProgram p;
            p.Call(124, {}, Var(0));
            p.Call(0, {p.Text("B")});
            p.Line("stop");
            p.Call(63, {"@var:1"}, Var(4));
            p.Call(127, {"@var:0", "@var:1"}, Var(5));
            p.Call(0, {p.Text("C")});
            p.Line("stop");
            p.Call(63, {"@var:1"}, Var(6));
            p.Call(63, {"@var:3"}, Var(7));
            p.Line("stop");
            p.Call(126, {}, "0");
            return p;
        });
    ASSERT_EQ(0, game.started.start);
    ASSERT_EQ(0, game.started.scripts);
    {
        testsupport::PoisonFreedMemory poison;
        ASSERT_EQ(kStepYielded, game.Script());
    }
    ASSERT_NE(0, game.Number(1)) << "B handed out its text";
    EXPECT_EQ(6, game.Number(2)) << "63 in B: a live text";
    EXPECT_EQ(0, game.Number(4)) << "63 after B returned: no text";
    EXPECT_EQ(5, game.Number(5)) << "127: a bad name";
    ASSERT_NE(0, game.Number(3)) << "C handed out its text";
    EXPECT_EQ(0, game.Number(6)) << "B's text stays refused after C";
    EXPECT_EQ(0, game.Number(7)) << "and so is C's after it returned";
}

// 0 and 1 take the module's name through the script-memory check: a number, or a name in a
// block the script freed (77), is no name and ends the run as an invalid script, where a live
// name loads the module.
TEST(ProgramFreedWords, ModuleCallsRefuseANameWordThatIsNoText) {
    const struct {
        const char* what;
        int opcode;
        const char* name;  // how MAIN comes by the name word in var:1
        int step;
    } rows[] = {
        {"0 with a live name", 0, "live", kStepYielded},
        {"0 with the number 12345", 0, "number", kStepInvalidScript},
        {"0 with a name in a freed block", 0, "freed", kStepInvalidScript},
        {"1 with the number 12345", 1, "number", kStepInvalidScript},
        {"1 with a name in a freed block", 1, "freed", kStepInvalidScript},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SavedStartupGlobals saved;
        ScriptedGame game(
            "ModuleNameWord" + std::to_string(&row - rows), [](testsupport::SobUserVar& vars) { Numbers(vars, 8); },
            [](GameFolder& folder) { folder.WriteModule("B", "mov 7, var:5\nret\n"); },
            [&](GameFolder&) {
                CallProgram p;
                const std::string name = row.name;
                if (name == "live") p.Line("mov " + p.Text("B") + ", var:1");
                if (name == "number") p.Line("mov 12345, var:1");
                if (name == "freed") {
                    p.Call(75, {"16"}, Var(1));
                    p.Line("stptr 0x42, var:1");
                    p.Call(77, {"@var:1"}, Var(2));
                }
                p.Call(row.opcode, {"@var:1"});
                p.Line(row.opcode == 0 ? "stop" : "ret");
                p.Line("mov 9, var:6");
                p.Line("stop");
                return p;
            });
        ASSERT_EQ(0, game.started.start);
        ASSERT_EQ(0, game.started.scripts);
        testsupport::PoisonFreedMemory poison;
        poison.AlsoGlobalFree();
        EXPECT_EQ(row.step, game.Script());
        if (row.step == kStepYielded) {
            EXPECT_EQ(7, game.Number(5)) << "B ran";
            EXPECT_EQ(9, game.Number(6)) << "MAIN went on after it";
        } else {
            EXPECT_EQ(0, game.Number(5)) << "no module ran";
        }
    }
}

// 97 removes the search folder it names, or without a name (0) the one at the index: a word
// that is no text (a number, or a name in a block the script freed) is refused as a bad name and
// removes nothing, where the live name removes its folder.
TEST(ProgramFreedWords, RemovingASearchFolderRefusesANameWordThatIsNoText) {
    const struct {
        const char* what;
        const char* name;
        std::int32_t answer;
        std::int32_t left;
    } rows[] = {
        {"the live name", "live", 0, 1},
        {"a name in a freed block", "freed", 1, 2},
        {"the number 12345", "number", 1, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SavedStartupGlobals saved;
        ScriptedGame game(
            "RemoveSearchFolder" + std::to_string(&row - rows), [](testsupport::SobUserVar& vars) { Numbers(vars, 8); },
            [](GameFolder& folder) {
                MakeFolder(folder.Game() + "fa", {"a.txt"}, "a");
                MakeFolder(folder.Game() + "fb", {"b.txt"}, "b");
            },
            [&](GameFolder&) {
                CallProgram p;
                p.Call(99, {});
                p.Call(96, {p.Text("fa"), "1"}, Var(0));
                p.Call(96, {p.Text("fb"), "1"}, Var(0));
                const std::string name = row.name;
                if (name == "live") p.Line("mov " + p.Text("fa") + ", var:1");
                if (name == "number") p.Line("mov 12345, var:1");
                if (name == "freed") {
                    p.Call(75, {"16"}, Var(1));
                    p.Line("stptr 0x6166, var:1");
                    p.Call(77, {"@var:1"}, Var(2));
                }
                p.Call(97, {"@var:1", "0"}, Var(3));
                p.Call(98, {"-2"}, Var(4));
                p.Line("stop");
                return p;
            });
        ASSERT_EQ(0, game.started.start);
        ASSERT_EQ(0, game.started.scripts);
        testsupport::PoisonFreedMemory poison;
        ASSERT_EQ(kStepYielded, game.Script());
        EXPECT_EQ(row.answer, game.Number(3)) << "97";
        EXPECT_EQ(row.left, game.Number(4)) << "search folders left";
    }
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
}  // namespace gameapptest
