// Addresses the engine hands to the scripts of a started game name script memory: the scripts
// read (and where they may, write) through them with the machine's own instructions, in the
// interpreted and in the compiled machine, and the run ends without the invalid-script message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/archive/qpk_archive_format.h"
#include "framework/files/path_utilities.h"
#include "game/interfaces/settings_files.h"
#include "game/script/script_engine.h"
#include "game/script/script_memory.h"
#include "scenario/interfaces/ui_part.h"
#include "scenario/ui/text_box_part.h"
#include "tests/game/app/game_app_fixture.h"
#include "tests/game/app/started_program.h"
#include "tools/content/qpk_writer.h"
#include "tools/content/voice_table_writer.h"

namespace gameapptest {
namespace {

std::int32_t NumberIn(VariableTable* table, std::uint32_t entry) {
    std::int32_t value = 0;
    if (table != nullptr && table->Data(entry) != nullptr) std::memcpy(&value, table->Data(entry), sizeof(value));
    return value;
}

// A game whose MAIN has run to its end (in the compiled machine when asked); `prepare` adds
// files to the game folder first.
struct RanGame {
    GameFolder game;
    std::unique_ptr<GameApp> app;

    RanGame(const std::string& title, bool compiled, const std::string& main,
            const std::function<void(GameFolder&)>& prepare)
        : game(title) {
        game.user.blocks[2][SettingsFiles::Block3::kCompiledScripts] = compiled ? 1 : 0;
        game.WriteFiles();
        game.WriteModule("MAIN", main);
        prepare(game);
        app = std::make_unique<GameApp>(game);
        EXPECT_EQ(0, app->app->Startup());
        app->app->RunOnce();  // starts the scripts and runs MAIN to its end
    }
    ScriptEngine* Engine() { return app->app->Engine(); }
};

// Variable 0 is a saved number (class 1) starting at 5, variable 1 an ordinary word the variable
// module relocates to point at variable 0, variable 2 where MAIN puts what it read through it.
// MAIN ends by storing 11 through variable 1, into the copy it points at.
TEST(ProgramScriptMemory, AWordRestoredFromAVariableCopyIsReadAndWrittenThrough) {
    const std::string tail =
        "copyptr var:1, var:2\n"
        "stptr 11, var:1\n"
        "ret\n"
        ".data\n"
        "classOne: .word 2, 0\n"
        "classZero: .word 1, 0\n"
        "one: .word var:1\n"
        "r: .word 0\n";
    const struct {
        const char* name;
        std::string main;
        bool saveCopy;  // else the choice copy
        std::int32_t read;
    } rows[] = {
        {"command 26: the save copy's ordinary variables", "mov 9, var:0\ncmd cmd:26, classZero, r\n" + tail, true, 5},
        {"command 29: the choice copy's ordinary variables",
         "mov 7, var:0\ncmd cmd:28, classOne, r\nmov 9, var:0\ncmd cmd:29, classZero, r\n" + tail, false, 7},
        {"command 30: one variable from the choice copy",
         "mov 7, var:0\ncmd cmd:28, classOne, r\nmov 9, var:0\ncmd cmd:30, one, r\n" + tail, false, 7},
    };
    int serial = 0;
    for (const bool compiled : {false, true}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (compiled ? ", compiled" : ", interpreted"));
            RanGame ran("VariableCopies" + std::to_string(serial++), compiled, row.main, [](GameFolder& game) {
                testsupport::SobUserVar vars;
                vars.AddNumber(1, 5);
                vars.AddNumber(0);
                vars.AddNumber(0);
                vars.relocations.push_back({4, 0});
                testsupport::WriteFile(game.Game() + "SCRIPT\\USER_VAR.SOB", vars.Bytes());
            });
            EXPECT_TRUE(ran.app->Boxes().empty()) << ran.app->Boxes().front().text;
            ScriptEngine* const engine = ran.Engine();
            ASSERT_NE(nullptr, engine);
            EXPECT_EQ(compiled, engine->Context().UsesCompiled());
            EXPECT_EQ(row.read, NumberIn(&engine->LiveVariables(), 2));
            EXPECT_EQ(9, NumberIn(&engine->LiveVariables(), 0));
            EXPECT_EQ(11, NumberIn(row.saveCopy ? engine->SaveCopy() : engine->AutoSaveCopy(), 0));
        }
    }
}

// How MAIN reads each text it is handed (the address in `p`): word by word, with the machine's
// own instructions, up to and including the word that holds the terminator, as a script that
// walks a text does. Per text it keeps three variables from `slot` on: the words it read, the
// address and the last word. The loop patches its own operands, the machine's only indirection.
const char kReadTextThrough[] =
    "readall: copy p, q\n"
    "mov 0, count\n"
    "loop: copyptr q, w\n"
    "inc count\n"
    "copy w, b0+4\n"
    "b0: and 0, 0xFF, t\n"
    "copy t, j0+4\n"
    "j0: jz 0, done\n"
    "copy w, b1+4\n"
    "b1: and 0, 0xFF00, t\n"
    "copy t, j1+4\n"
    "j1: jz 0, done\n"
    "copy w, b2+4\n"
    "b2: and 0, 0xFF0000, t\n"
    "copy t, j2+4\n"
    "j2: jz 0, done\n"
    "copy w, b3+4\n"
    "b3: and 0, 0xFF000000, t\n"
    "copy t, j3+4\n"
    "j3: jz 0, done\n"
    "copy q, next+4\n"
    "next: add 0, 4, q\n"
    "jmp loop\n"
    "done: copy count, s0+4\n"
    "s0: stptr 0, slot\n"
    "copy slot, a0+4\n"
    "a0: add 0, 4, slot\n"
    "copy p, s1+4\n"
    "s1: stptr 0, slot\n"
    "copy slot, a1+4\n"
    "a1: add 0, 4, slot\n"
    "copy w, s2+4\n"
    "s2: stptr 0, slot\n"
    "copy slot, a2+4\n"
    "a2: add 0, 4, slot\n"
    "ret\n";

const char kReadTextData[] =
    "p: .word 0\n"
    "q: .word 0\n"
    "w: .word 0\n"
    "t: .word 0\n"
    "count: .word 0\n"
    "slot: .word var:0\n";

// What MAIN read of text `k` through the address it was handed, checked against the text there:
// every word up to the terminator's, in order, and nothing refused.
void ExpectReadThrough(ScriptEngine& engine, std::uint32_t k, const std::string& ending) {
    SCOPED_TRACE("text " + std::to_string(k));
    const std::uint32_t words = static_cast<std::uint32_t>(NumberIn(&engine.LiveVariables(), 3 * k));
    const std::uint32_t address = static_cast<std::uint32_t>(NumberIn(&engine.LiveVariables(), 3 * k + 1));
    const std::uint32_t last = static_cast<std::uint32_t>(NumberIn(&engine.LiveVariables(), 3 * k + 2));
    ASSERT_NE(0u, address);
    const char* const at = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(address));
    const std::string text = at;
    ASSERT_GE(text.size(), ending.size());
    EXPECT_EQ(ending, text.substr(text.size() - ending.size()));
    EXPECT_EQ(text.size() / 4 + 1, words) << "the words up to the one holding the terminator";
    std::uint32_t terminatorWord = 0;
    std::memcpy(&terminatorWord, at + (text.size() / 4) * 4, 4);
    EXPECT_EQ(terminatorWord, last);
}

// The texts that commands 11 (the voice table's), 95 (the base directory), 135 (a file object's
// name), 150 (a listed name), 98 (a search folder), 112 (an archive entry's name) and 506 (a
// choice) answer: MAIN reads each through the answered address to its end. Where a command
// answers texts of the game's choosing, they end at each of the four bytes of a word.
TEST(ProgramScriptMemory, TextsTheEngineAnswersAreReadThrough) {
    auto eachOf = [](const std::string& calls, int count) {
        std::string main;
        for (int i = 0; i < count; ++i) {
            std::string call = calls;
            for (std::size_t at = call.find('#'); at != std::string::npos; at = call.find('#', at + 1)) {
                call[at] = static_cast<char>('0' + i);
            }
            main += call + "call readall\n";
        }
        return main;
    };
    const std::vector<std::string> lengths4To7 = {"1234", "12345", "123456", "1234567"};
    // The base directory, whatever it is in the test's game.
    const std::string kBaseDirectory = "<base>";
    const struct {
        const char* name;
        std::string calls;
        std::vector<std::string> endings;  // how each text ends, in the order MAIN reads them
    } rows[] = {
        {"a voice's file name", eachOf("cmd cmd:11, voice#, p\n", 4), {"V1234", "V12345", "V123456", "V1234567"}},
        {"a voice's second text", eachOf("cmd cmd:11, voice#+8, p\n", 4), lengths4To7},
        {"a voice's first name", eachOf("cmd cmd:11, voice#+16, p\n", 4), {"n1234", "n12345", "n123456", "n1234567"}},
        {"the text of a marked voice without a second text", "cmd cmd:11, voice4+8, p\ncall readall\n",
         {"\x81\x48\x81\x48\x81\x48"}},
        {"the base directory", "cmd cmd:95, zero, p\ncall readall\n", {kBaseDirectory}},
        {"a file object's name",
         eachOf("cmd cmd:124, zero, file#\ncmd cmd:127, file#, r\ncmd cmd:135, file#, p\n", 4) +
             "cmd cmd:124, zero, file4\ncmd cmd:135, file4, p\ncall readall\n",
         {"\\F.TXT", "\\FF.TXT", "\\FFF.TXT", "\\FFFF.TXT", ""}},
        {"a listed name", "cmd cmd:149, listArgs, r\n" + eachOf("cmd cmd:150, index#, p\n", 4), {"T", "T", "T", "T"}},
        {"a search folder", "cmd cmd:96, folderArgs, r\ncmd cmd:98, last, p\ncall readall\n", {"\\script\\"}},
        {"an archive entry's name",
         "cmd cmd:106, namesOption, r\ncmd cmd:107, mountArgs, r\n" + eachOf("cmd cmd:112, entry#, p\n", 4),
         lengths4To7},
        {"a choice", "cmd cmd:501, choice0, r\ncmd cmd:501, choice3, r\ncmd cmd:506, index1, p\ncall readall\n",
         {"1234567"}},
    };
    int serial = 0;
    for (const bool compiled : {false, true}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (compiled ? ", compiled" : ", interpreted"));
            std::string main = row.calls + "ret\n" + kReadTextThrough + ".data\n" + kReadTextData +
                               "zero: .word 0\n"
                               "last: .word -1\n"
                               "r: .word 0\n"
                               "listArgs: .word scriptFolder, textPattern, 0, 0\n"
                               "folderArgs: .word scriptFolder, 1\n"
                               "namesOption: .word 1, 0, 1\n"  // QPK archives are type 1 in the program
                               "mountArgs: .word packFile, 5, 0, 1\n"
                               "scriptFolder: .text \"SCRIPT\"\n"
                               "textPattern: .text \"*.TXT\"\n"
                               "packFile: .text \"SCRIPT\\\\PACK.QPK\"\n"
                               "file4: .word 0\n";
            for (int i = 0; i < 4; ++i) {
                const std::string n = std::to_string(i);
                const std::string tail = lengths4To7[static_cast<std::size_t>(i)];
                // Per voice: the arguments of command 11 for fields 3, 4 and 6.
                main += "voice" + n + ": .word " + n + ", 3, " + n + ", 4, " + n + ", 6\n";
                main += "index" + n + ": .word " + n + "\n";
                main += "entry" + n + ": .word 5, " + n + "\n";
                main += "file" + n + ": .word 0, fileName" + n + "\n";
                main += "fileName" + n + ": .text \"SCRIPT\\\\" + std::string(static_cast<std::size_t>(i + 1), 'F') +
                        ".TXT\"\n";
                main += "choice" + n + ": .word choiceText" + n + "\n";
                main += "choiceText" + n + ": .text \"" + tail + "\"\n";
            }
            main += "voice4: .word 4, 3, 4, 5\n";
            RanGame ran("HandedTexts" + std::to_string(serial++), compiled, main, [&](GameFolder& game) {
                testsupport::SobUserVar vars;
                for (int i = 0; i < 15; ++i) vars.AddNumber(0);
                testsupport::WriteFile(game.Game() + "SCRIPT\\USER_VAR.SOB", vars.Bytes());
                testsupport::VoiceInf voices;
                voices.folder = "VOICE";
                for (const std::string& tail : lengths4To7) {
                    voices.voices.push_back({"V" + tail, -1, tail, {"n" + tail}});
                }
                voices.voices.push_back({"VOICE_E", 1, "", {"eve"}});
                testsupport::WriteFile(game.Game() + "SCRIPT\\VOICEINF.DAT", voices.Bytes());
                testsupport::QpkWriter pack;
                for (const std::string& tail : lengths4To7) pack.Add(tail, std::string("entry"));
                ASSERT_TRUE(pack.Write(game.Game() + "SCRIPT\\PACK.QPK"));
                for (int i = 1; i <= 4; ++i) {
                    testsupport::WriteFile(game.Game() + "SCRIPT\\" + std::string(static_cast<std::size_t>(i), 'F') +
                                               ".TXT",
                                           std::string("text"));
                }
            });
            // The load-names option of QPK archives, which MAIN sets, is process-wide.
            const std::uint32_t noNames[2] = {0, 0};
            QpkSetOption(noNames);
            ASSERT_TRUE(ran.app->Boxes().empty()) << ran.app->Boxes().front().text;
            ScriptEngine* const engine = ran.Engine();
            ASSERT_NE(nullptr, engine);
            EXPECT_EQ(compiled, engine->Context().UsesCompiled());
            std::set<std::size_t> wordEnds;
            for (std::uint32_t k = 0; k < row.endings.size(); ++k) {
                const std::string& ending = row.endings[k];
                ExpectReadThrough(*engine, k, ending == kBaseDirectory ? std::string(GetBaseDirectory()) : ending);
                const std::uint32_t address = static_cast<std::uint32_t>(NumberIn(&engine->LiveVariables(), 3 * k + 1));
                if (address != 0) {
                    wordEnds.insert(std::strlen(reinterpret_cast<const char*>(static_cast<std::uintptr_t>(address))) % 4);
                }
            }
            if (row.endings.size() >= 4) {
                EXPECT_EQ(4u, wordEnds.size()) << "terminators at each byte of a word";
            }
        }
    }
}

// Files of 1 to 6 bytes, loaded by a file object (127, its data answered by 133) and by the
// preloader (its slots' data answered by 147): MAIN reads the word that holds each file's last
// byte through the answered address. That word runs past the file on a zero tail; 134 and 148
// still answer the file's own size.
TEST(ProgramScriptMemory, AFilesLastWordIsReadThrough) {
    const std::string content = "abcdef";
    std::string main =
        "cmd cmd:143, slotCount, r\n"
        "cmd cmd:144, queueArgs, r\n"
        "cmd cmd:145, zero, r\n";
    std::string data =
        "r: .word 0\n"
        "p: .word 0\n"
        "q: .word 0\n"
        "zero: .word 0\n"
        "slotCount: .word 6\n"
        "queueArgs: .word 0, 6, name1, name2, name3, name4, name5, name6\n"
        "freeArgs: .word 0, 0\n";
    for (int k = 1; k <= 6; ++k) {
        const std::string n = std::to_string(k);
        const std::string lastWord = std::to_string((k - 1) / 4 * 4);
        auto varAt = [&](int i) { return "var:" + std::to_string(4 * (k - 1) + i); };
        main += "cmd cmd:124, zero, file" + n + "\n"
                "copy file" + n + ", load" + n + "\n"
                "cmd cmd:127, load" + n + ", r\n"
                "copy file" + n + ", fileArg" + n + "\n"
                "cmd cmd:133, fileArg" + n + ", p\n"
                "cmd cmd:134, fileArg" + n + ", " + varAt(2) + "\n"
                "copy p, a" + n + "+4\n"
                "a" + n + ": add 0, " + lastWord + ", q\n"
                "copyptr q, " + varAt(0) + "\n"
                "cmd cmd:147, slot" + n + ", p\n"
                "cmd cmd:148, slot" + n + ", " + varAt(3) + "\n"
                "copy p, b" + n + "+4\n"
                "b" + n + ": add 0, " + lastWord + ", q\n"
                "copyptr q, " + varAt(1) + "\n";
        data += "file" + n + ": .word 0\n"
                "fileArg" + n + ": .word 0\n"
                "load" + n + ": .word 0, name" + n + "\n"
                "slot" + n + ": .word " + std::to_string(k - 1) + "\n"
                "name" + n + ": .text \"SCRIPT\\\\B" + n + ".BIN\"\n";
    }
    main += "cmd cmd:146, freeArgs, r\n"
            "cmd cmd:126, zero, r\n"
            "ret\n"
            ".data\n" + data;
    int serial = 0;
    for (const bool compiled : {false, true}) {
        SCOPED_TRACE(compiled ? "compiled" : "interpreted");
        RanGame ran("LastWords" + std::to_string(serial++), compiled, main, [&](GameFolder& game) {
            testsupport::SobUserVar vars;
            for (int i = 0; i < 24; ++i) vars.AddNumber(0);
            testsupport::WriteFile(game.Game() + "SCRIPT\\USER_VAR.SOB", vars.Bytes());
            for (int k = 1; k <= 6; ++k) {
                testsupport::WriteFile(game.Game() + "SCRIPT\\B" + std::to_string(k) + ".BIN",
                                       content.substr(0, static_cast<std::size_t>(k)));
            }
        });
        EXPECT_TRUE(ran.app->Boxes().empty()) << ran.app->Boxes().front().text;
        ScriptEngine* const engine = ran.Engine();
        ASSERT_NE(nullptr, engine);
        EXPECT_EQ(compiled, engine->Context().UsesCompiled());
        for (int k = 1; k <= 6; ++k) {
            SCOPED_TRACE(std::to_string(k) + " bytes");
            const std::size_t from = static_cast<std::size_t>((k - 1) / 4 * 4);
            std::uint8_t bytes[4] = {};
            std::memcpy(bytes, content.data() + from, static_cast<std::size_t>(k) - from);
            std::int32_t word = 0;
            std::memcpy(&word, bytes, sizeof word);
            const std::uint32_t base = 4 * static_cast<std::uint32_t>(k - 1);
            EXPECT_EQ(word, NumberIn(&engine->LiveVariables(), base)) << "133";
            EXPECT_EQ(word, NumberIn(&engine->LiveVariables(), base + 1)) << "147";
            EXPECT_EQ(k, NumberIn(&engine->LiveVariables(), base + 2)) << "134";
            EXPECT_EQ(k, NumberIn(&engine->LiveVariables(), base + 3)) << "148";
        }
    }
}

// An archive entry's name that command 112 handed out stops being script memory when its tag is
// unmounted (command 108): the copies of a tag go with it.
TEST(ProgramScriptMemory, AnArchiveEntrysNameGoesWithItsMount) {
    const std::string main =
        "cmd cmd:106, namesOption, r\n"
        "cmd cmd:107, mountArgs, r\n"
        "cmd cmd:112, entryArgs, var:0\n"
        "cmd cmd:108, removeArgs, r\n"
        "ret\n"
        ".data\n"
        "r: .word 0\n"
        "namesOption: .word 1, 0, 1\n"
        "mountArgs: .word packFile, 5, 0, 1\n"
        "entryArgs: .word 5, 0\n"
        "removeArgs: .word 5, 0\n"
        "packFile: .text \"SCRIPT\\\\PACK.QPK\"\n";
    RanGame ran("EntryNameUnmounted", false, main, [](GameFolder& game) {
        testsupport::SobUserVar vars;
        vars.AddNumber(0);
        testsupport::WriteFile(game.Game() + "SCRIPT\\USER_VAR.SOB", vars.Bytes());
        testsupport::QpkWriter pack;
        pack.Add("entry.txt", std::string("entry"));
        ASSERT_TRUE(pack.Write(game.Game() + "SCRIPT\\PACK.QPK"));
    });
    const std::uint32_t noNames[2] = {0, 0};
    QpkSetOption(noNames);
    EXPECT_TRUE(ran.app->Boxes().empty()) << ran.app->Boxes().front().text;
    ASSERT_NE(nullptr, ran.Engine());
    const std::uint32_t address = static_cast<std::uint32_t>(NumberIn(&ran.Engine()->LiveVariables(), 0));
    ASSERT_NE(0u, address) << "the name was handed out while mounted";
    EXPECT_FALSE(script_memory::IsReadable(address, 0));
}

// A text box made by a script (command 691) with a text set by command 738: command 739 answers
// the box's own text buffer and 737 the same, whatever row it is asked for. MAIN reads the text
// through it to its end; the player types, and MAIN reads the new text through the address it
// kept; the box is removed (715) and the buffer is no longer script memory.
TEST(ProgramScriptMemory, ATextBoxsLiveTextIsReadThroughTheAddressItAnswers) {
    SavedStartupGlobals saved;
    const std::string main = std::string(
                                 "cmd cmd:239, screenArgs, bindArgs\n"
                                 "cmd cmd:702, bindArgs, r\n"
                                 "cmd cmd:168, fontArgs, boxArgs+8\n"
                                 "cmd cmd:691, boxArgs, box\n"
                                 "copy box, content\n"
                                 "cmd cmd:738, content, r\n"
                                 "cmd cmd:739, box, p\n"
                                 "copy p, held\n"
                                 "call readall\n"
                                 "copy box, textArgs\n"
                                 "cmd cmd:737, textArgs, var:6\n"
                                 "stop\n"
                                 "copy held, p\n"
                                 "call readall\n"
                                 "stop\n"
                                 "cmd cmd:715, removeArgs, r\n"
                                 "stop\n"
                                 "ret\n") +
                             kReadTextThrough +
                             ".data\n" + kReadTextData +
                             "r: .word 0\n"
                             "held: .word 0\n"
                             "screenArgs: .word 640, 480, 32, 1\n"
                             "bindArgs: .word 0\n"
                             "fontArgs: .word arial, 20\n"
                             // x, y, font, width, the default margin, border and priority
                             "boxArgs: .word 10, 10, 0, 300, 0xFFFF, 0, 0\n"
                             "box: .word 0\n"
                             "content: .word 0, name\n"
                             "textArgs: .word 0, 7\n"
                             "removeArgs: .word box\n"
                             "name: .text \"Sora\"\n"
                             "arial: .text \"Arial\"\n";
    StartedProgram program("TextBoxLiveText", 1, [&](GameFolder& game) {
        game.WriteModule("MAIN", main);
        testsupport::SobUserVar vars;
        for (int i = 0; i < 7; ++i) vars.AddNumber(0);
        testsupport::WriteFile(game.Game() + "SCRIPT\\USER_VAR.SOB", vars.Bytes());
    });
    ASSERT_EQ(0, program.start);
    ASSERT_EQ(0, program.scripts);
    ScriptEngine& engine = *program.App().Engine();
    ASSERT_EQ(kStepYielded, engine.Step());
    EXPECT_TRUE(program.app->Boxes().empty()) << program.app->Boxes().front().text;
    TextBoxPart* box = nullptr;
    for (UiPart* part : program.App().Panel().Parts()) {
        if (part->TypeCode() == kUiTextBox) box = static_cast<TextBoxPart*>(part);
    }
    ASSERT_NE(nullptr, box);
    const std::uint32_t buffer = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(box->TextBuffer()));
    EXPECT_EQ(buffer, static_cast<std::uint32_t>(NumberIn(&engine.LiveVariables(), 1))) << "739: the buffer itself";
    EXPECT_EQ(buffer, static_cast<std::uint32_t>(NumberIn(&engine.LiveVariables(), 6))) << "737: the buffer itself";
    ExpectReadThrough(engine, 0, "Sora");

    // The player types at the caret, which the set text left at the start.
    box->OnText("Hane", 4);
    ASSERT_STREQ("HaneSora", box->Text());
    ASSERT_EQ(kStepYielded, engine.Step());
    EXPECT_TRUE(program.app->Boxes().empty()) << program.app->Boxes().front().text;
    ExpectReadThrough(engine, 1, "HaneSora");
    EXPECT_EQ(buffer, static_cast<std::uint32_t>(NumberIn(&engine.LiveVariables(), 4)));

    ASSERT_EQ(kStepYielded, engine.Step());
    for (UiPart* part : program.App().Panel().Parts()) EXPECT_NE(kUiTextBox, part->TypeCode()) << "715 removed the box";
    EXPECT_FALSE(script_memory::IsReadable(buffer, 0)) << "the freed buffer is no script memory";
}

// Command 737 on a text button asked for 10,000 different rows answers one copy of its caption:
// the row means nothing to a part that is not a list.
TEST(ProgramScriptMemory, APartsTextIsOneCopyWhateverTheRow) {
    SavedStartupGlobals saved;
    const std::string main =
        "cmd cmd:239, screenArgs, bindArgs\n"
        "cmd cmd:702, bindArgs, r\n"
        "cmd cmd:168, fontArgs, buttonArgs+24\n"
        "cmd cmd:685, buttonArgs, textArgs\n"
        "cmd cmd:737, textArgs, var:1\n"
        "loop: copy var:2, textArgs+4\n"
        "cmd cmd:737, textArgs, answer\n"
        "copy answer, same+4\n"
        "copy var:1, same+8\n"
        "same: eq 0, 0, t\n"
        "copy t, check+4\n"
        "check: jz 0, differs\n"
        "jmp counted\n"
        "differs: inc var:0\n"
        "counted: inc var:2\n"
        "copy var:2, more+4\n"
        "more: lt 0, 10000, t\n"
        "copy t, again+4\n"
        "again: jz 0, done\n"
        "jmp loop\n"
        "done: stop\n"
        "ret\n"
        ".data\n"
        "r: .word 0\n"
        "t: .word 0\n"
        "answer: .word 0\n"
        "screenArgs: .word 640, 480, 32, 1\n"
        "bindArgs: .word 0\n"
        "fontArgs: .word arial, 20\n"
        // x, y, width, height, no rectangle hit, the caption, the font, priority
        "buttonArgs: .word 10, 10, 120, 30, 0, caption, 0, 0\n"
        "textArgs: .word 0, 0\n"
        "caption: .text \"Start\"\n"
        "arial: .text \"Arial\"\n";
    StartedProgram program("PartTextOneCopy", 1, [&](GameFolder& game) {
        game.WriteModule("MAIN", main);
        testsupport::SobUserVar vars;
        for (int i = 0; i < 3; ++i) vars.AddNumber(0);
        testsupport::WriteFile(game.Game() + "SCRIPT\\USER_VAR.SOB", vars.Bytes());
    });
    ASSERT_EQ(0, program.start);
    ASSERT_EQ(0, program.scripts);
    ScriptEngine& engine = *program.App().Engine();
    ASSERT_EQ(kStepYielded, engine.Step());
    EXPECT_TRUE(program.app->Boxes().empty()) << program.app->Boxes().front().text;
    EXPECT_EQ(10000, NumberIn(&engine.LiveVariables(), 2)) << "every row asked";
    const std::uint32_t first = static_cast<std::uint32_t>(NumberIn(&engine.LiveVariables(), 1));
    ASSERT_NE(0u, first);
    EXPECT_STREQ("Start", reinterpret_cast<const char*>(static_cast<std::uintptr_t>(first)));
    EXPECT_EQ(0, NumberIn(&engine.LiveVariables(), 0)) << "rows answered with another copy";
}

}  // namespace
}  // namespace gameapptest
