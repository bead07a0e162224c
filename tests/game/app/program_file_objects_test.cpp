// File objects and mounted archives of a started game, as its scripts use them: a command reads
// every word and name it is handed before it frees the memory they may lie in (the object's own
// data, where a script may put them), an archive's own block comes in whole, and the archive
// calls of the entry list run under the file system's lock, as every other call into a mounted
// archive does.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "framework/files/path_utilities.h"
#include "framework/files/virtual_file_system.h"
#include "game/script/script_engine.h"
#include "tests/framework/plugin_test_files.h"
#include "tests/game/app/started_program.h"
#include "tests/game/commands/script_call_program.h"
#include "tests/graphics/poisoning_delete.h"
#include "tests/support/script_words.h"
#include "tests/support/test_archive_writer.h"
#include "tools/content/qpk_writer.h"
#include "tools/content/sob_assembler.h"

namespace gameapptest {
namespace SORAHANE_TEST_FILE {
namespace {

using commandtest::CallProgram;

using testsupport::Var;

// A started game whose MAIN is `program`, over number variables 0 to 23; `prepare` adds files.
struct FileObjectsGame {
    FileObjectsGame(const std::string& title, const CallProgram& program,
                    const std::function<void(GameFolder&)>& prepare)
        : main(testsupport::AssembleSob(program.Source())),
          started(title, 1, [&](GameFolder& game) {
              testsupport::SobUserVar vars;
              for (int i = 0; i < 24; ++i) vars.AddNumber(0);
              testsupport::WriteFile(game.Game() + "SCRIPT\\USER_VAR.SOB", vars.Bytes());
              testsupport::WriteFile(game.Game() + "SCRIPT\\MAIN.SOB", main.Sob0());
              prepare(game);
          }) {}

    // Runs MAIN up to its next stop.
    int Script() { return started.App().Engine()->Step(); }
    std::int32_t Var(std::uint32_t entry) { return gametest::NumberOf(*started.App().Engine(), entry); }
    // `size` bytes at the address a variable holds.
    std::string BytesAt(std::uint32_t entry, std::size_t size) {
        const auto* const at = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(Var(entry)));
        return at ? std::string(at, size) : std::string();
    }

    testsupport::SobModule main;
    StartedProgram started;
};

std::vector<std::uint8_t> Bytes(const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); }

// The name of the next file is the start of the object's own data (133): a load, stream, create
// or open closes the object first, which frees that data, so the name must be read before. The
// data is a name, its terminator and 700,000 bytes more.
TEST(ProgramFileObjects, ANameInTheObjectsOwnDataIsReadBeforeTheObjectCloses) {
    SavedStartupGlobals saved;
    const struct {
        const char* what;
        int opcode;
        std::vector<std::string> words;  // after the handle; "name" is the address in the data
        const char* file;                // the name the data starts with
        std::int32_t size;               // 134 afterwards
        const char* data;                // what 133 then answers, or null for none
    } rows[] = {
        {"127 loads", 127, {"name"}, "d6.bin", 6, "sixsix"},
        {"128 loads from a mount", 128, {"1", "-1", "name"}, "d6.bin", 6, "sixsix"},
        {"129 opens a stream", 129, {"name"}, "d6.bin", 6, nullptr},
        {"130 creates a file", 130, {"name", "1"}, "made.bin", 0, nullptr},
        {"131 opens to read and write", 131, {"name"}, "d6.bin", 6, nullptr},
    };
    int serial = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        CallProgram p;
        p.Call(107, {p.Text("PACK.QPK"), "1", "0", "1"}, Var(7));
        p.Call(124, {}, Var(0));
        p.Call(127, {"@var:0", p.Text("big.bin")}, Var(1));
        p.Call(133, {"@var:0"}, Var(2));
        p.Line("stop");
        std::vector<std::string> words = {"@var:0"};
        for (const std::string& word : row.words) words.push_back(word == "name" ? "@var:2" : word);
        p.Call(row.opcode, words, Var(3));
        p.Call(134, {"@var:0"}, Var(4));
        p.Call(133, {"@var:0"}, Var(5));
        p.Call(135, {"@var:0"}, Var(6));
        p.Line("stop");
        p.Call(126, {}, "0");
        p.Call(110, {}, "0");
        FileObjectsGame game("NameInOwnData" + std::to_string(serial++), p, [&](GameFolder& folder) {
            std::string big = std::string(row.file) + '\0' + std::string(700000, 'x');
            testsupport::WriteFile(folder.Game() + "big.bin", Bytes(big));
            testsupport::WriteFile(folder.Game() + "d6.bin", Bytes("sixsix"));
            testsupport::QpkWriter pack;
            pack.Add("d6.bin", std::string("sixsix"));
            ASSERT_TRUE(pack.Write(folder.Game() + "PACK.QPK"));
        });
        ASSERT_EQ(0, game.started.start);
        ASSERT_EQ(0, game.started.scripts);
        ASSERT_EQ(kStepYielded, game.Script());
        ASSERT_EQ(0, game.Var(7)) << "mounted";
        ASSERT_EQ(0, game.Var(1)) << "big.bin loaded";
        ASSERT_EQ(std::string(row.file), game.BytesAt(2, std::strlen(row.file)));
        {
            testsupport::PoisonFreedMemory poison;
            poison.AlsoGlobalFree();
            ASSERT_EQ(kStepYielded, game.Script());
        }
        EXPECT_EQ(0, game.Var(3)) << "the call's result";
        EXPECT_EQ(row.size, game.Var(4));
        if (row.data) {
            EXPECT_EQ(row.data, game.BytesAt(5, std::strlen(row.data)));
        }
        ASSERT_NE(0, game.Var(6));
        const std::string name = LowerCopy(reinterpret_cast<const char*>(static_cast<std::uintptr_t>(game.Var(6))));
        EXPECT_EQ(row.file, name.substr(name.size() - std::min(name.size(), std::strlen(row.file))));
    }
}

// 125's argument block lies in the object's own data: deleting the object frees it, so the word
// that names the handle's variable must be read before. The data's first word is made to point
// at variable 1, which holds the handle; MAIN then calls 125 with the data as its block.
TEST(ProgramFileObjects, DeletingAnObjectReadsItsArgumentBlockBeforeTheDataGoes) {
    SavedStartupGlobals saved;
    CallProgram p;
    p.Call(124, {}, Var(1));
    p.Call(127, {"@var:1", p.Text("block.bin")}, Var(0));
    p.Call(133, {"@var:1"}, Var(2));
    const std::string handleVariable = p.Word("var:1");
    p.Line("copy " + handleVariable + ", put+4");
    p.Line("put: stptr 0, var:2");
    p.Line("copy var:2, delete+8");
    p.Line("stop");
    p.Line("delete: cmd cmd:125, 0, var:3");
    p.Line("stop");
    FileObjectsGame game("DeleteFromOwnData", p, [](GameFolder& folder) {
        // Sixty-four words: a block there is handed to the command in place.
        testsupport::WriteFile(folder.Game() + "block.bin", std::vector<std::uint8_t>(256, 0));
    });
    ASSERT_EQ(0, game.started.start);
    ASSERT_EQ(0, game.started.scripts);
    ASSERT_EQ(kStepYielded, game.Script());
    ASSERT_EQ(0, game.Var(0)) << "block.bin loaded";
    ASSERT_NE(0, game.Var(1));
    {
        testsupport::PoisonFreedMemory poison;
        poison.AlsoGlobalFree();
        ASSERT_EQ(kStepYielded, game.Script());
    }
    EXPECT_EQ(0, game.Var(3)) << "deleted";
    EXPECT_EQ(0, game.Var(1)) << "the handle's variable cleared";
}

// An archive plug-in that reads an entry into a block of its own offers it to the allocator and
// trusts a nonzero answer to mean the block was taken. A ragged block (not whole words) comes in
// whole, its bytes followed by a zero tail, as a block of whole words does, through the file
// system's search (127) and from a mount by name (128).
TEST(ProgramFileObjects, AnArchivesOwnBlockComesInWholeWhateverItsSize) {
    SavedStartupGlobals saved;
    const struct {
        const char* what;
        int opcode;
        const char* entry;
        std::string content;
    } rows[] = {
        {"a ragged entry", 127, "six.txt", "sixsix"},
        {"a ragged packed entry", 127, "seven.txt", "packed!"},
        {"an entry of whole words", 127, "four.txt", "four"},
        {"a ragged entry by name from the mount", 128, "six.txt", "sixsix"},
    };
    CallProgram p;
    p.Call(103, {p.Text("TEST.ADL")}, Var(0));
    p.Call(107, {p.Text("T.TAD"), "9", "0", "1"}, Var(1));
    for (int i = 0; i < 4; ++i) {
        const std::string handle = "@var:" + std::to_string(2 + 5 * i);
        p.Call(124, {}, Var(2 + 5 * i));
        const std::string name = p.Text(rows[i].entry);
        if (rows[i].opcode == 127) {
            p.Call(127, {handle, name}, Var(3 + 5 * i));
        } else {
            p.Call(128, {handle, "9", "-1", name}, Var(3 + 5 * i));
        }
        p.Call(133, {handle}, Var(4 + 5 * i));
        p.Call(134, {handle}, Var(5 + 5 * i));
    }
    p.Line("stop");
    p.Call(126, {}, "0");
    p.Call(110, {}, "0");
    FileObjectsGame game("OwnBlocks", p, [](GameFolder& folder) {
        ASSERT_TRUE(plugintest::CopyPlugin("test_archive_own_block.ADL", folder.Game() + "TEST.ADL"));
        testsupport::WriteFile(folder.Game() + "T.TAD", testsupport::BuildTestArchive({{"six.txt", "sixsix"},
                                                                                      {"seven.txt", "packed!", true},
                                                                                      {"four.txt", "four"}}));
    });
    ASSERT_EQ(0, game.started.start);
    ASSERT_EQ(0, game.started.scripts);
    ASSERT_EQ(kStepYielded, game.Script());
    ASSERT_EQ(0, game.Var(0)) << "the plug-in loaded";
    ASSERT_EQ(0, game.Var(1)) << "mounted";
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(rows[i].what);
        const std::string& content = rows[i].content;
        EXPECT_EQ(0, game.Var(3 + 5 * i)) << "loaded";
        EXPECT_EQ(static_cast<std::int32_t>(content.size()), game.Var(5 + 5 * i));
        const std::size_t whole = (content.size() + 3) / 4 * 4;
        EXPECT_EQ(content + std::string(whole - content.size(), '\0'), game.BytesAt(4 + 5 * i, whole));
    }
}

// What the archive saw as each call for its entry list began: whether the file system's lock was
// held, as the preload thread may call into the same archive meanwhile.
struct EntryCalls {
    int calls = 0;
    int unlocked = 0;
    static void XM_CDECL Probe(void* context) {
        EntryCalls& seen = *static_cast<EntryCalls*>(context);
        ++seen.calls;
        if (!g_virtualFileSystem || !g_virtualFileSystem->MountLock().IsOwnedByCaller()) ++seen.unlocked;
    }
};

TEST(ProgramFileObjects, TheEntryListOfAMountIsReadUnderTheFileSystemsLock) {
    SavedStartupGlobals saved;
    const char* const rows[] = {"111 counts the entries", "112 names an entry", "113 describes an entry",
                                "114 calls the archive's extra operation"};
    CallProgram p;
    p.Call(103, {p.Text("TEST.ADL")}, Var(0));
    p.Call(107, {p.Text("T.TAD"), "9", "0", "1"}, Var(1));
    p.Line("stop");
    p.Call(111, {"9"}, Var(2));
    p.Line("stop");
    p.Call(112, {"9", "1"}, Var(3));
    p.Line("stop");
    p.Call(113, {"9", "1", "0", Var(8), "0", "0", "0"}, Var(4));
    p.Line("stop");
    p.Call(114, {"9", "3", "4"}, Var(5));
    p.Line("stop");
    p.Call(110, {}, "0");
    FileObjectsGame game("EntryListLock", p, [](GameFolder& folder) {
        ASSERT_TRUE(plugintest::CopyPlugin("test_archive.ADL", folder.Game() + "TEST.ADL"));
        testsupport::WriteFile(folder.Game() + "T.TAD",
                               testsupport::BuildTestArchive({{"e0", "zero"}, {"e1", "one"}}));
    });
    ASSERT_EQ(0, game.started.start);
    ASSERT_EQ(0, game.started.scripts);
    ASSERT_EQ(kStepYielded, game.Script());
    ASSERT_EQ(0, game.Var(0)) << "the plug-in loaded";
    ASSERT_EQ(0, game.Var(1)) << "mounted";
    typedef void(XM_CDECL * SetProbe)(void(XM_CDECL*)(void*), void*);
    const auto setProbe = reinterpret_cast<SetProbe>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("TEST.ADL"), "TestSetEntryProbe")));
    ASSERT_NE(nullptr, setProbe);
    EntryCalls seen;
    setProbe(&EntryCalls::Probe, &seen);
    for (const char* row : rows) {
        SCOPED_TRACE(row);
        seen = EntryCalls();
        EXPECT_EQ(kStepYielded, game.Script());
        EXPECT_GT(seen.calls, 0) << "the archive was called";
        EXPECT_EQ(0, seen.unlocked) << "calls without the lock";
    }
    setProbe(nullptr, nullptr);
    EXPECT_EQ(2, game.Var(2));
    EXPECT_NE(0, game.Var(3));
    EXPECT_EQ(0, game.Var(4));
    EXPECT_EQ(3, game.Var(8)) << "the unpacked size";
    EXPECT_EQ(11, game.Var(5));
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
}  // namespace gameapptest
