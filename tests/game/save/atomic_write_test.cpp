/*
 * Makes whole-file writes fail at a chosen step and checks that the previous file stays byte for
 * byte, with no temporary file beside it. FailingSteps installs itself as the active step object
 * for as long as it lives and passes calls on to WholeFileSteps until its fault point.
 * ExpectOldFileSurvives runs the cycle of a good write, a change to the game, one failing write
 * per fault and a last good write. Each test hands it the write as a closure, so engine files,
 * settings files and saves share that cycle. The last test watches the rename to learn the
 * temporary file's name.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "game/app/settings_records.h"
#include "game/script/script_files.h"
#include "tests/game/save/save_test_game.h"

namespace SORAHANE_TEST_FILE {
namespace {

using gametest::SaveGame;
using testsupport::ReadFile;

// Steps that fail at one point: after `k` bytes of the write (the bytes before it reach the
// file), at the flush or at the rename.
class FailingSteps : public WholeFileSteps {
public:
    enum Point { kWrite, kFlush, kRename };
    // The object registers itself and its destructor clears the registration, so only one may live
    // at a time: the end of an inner one would switch off the outer one too.
    FailingSteps(Point point, std::uint32_t k = 0) : m_point(point), m_k(k) { SetWholeFileSteps(this); }
    ~FailingSteps() override { SetWholeFileSteps(nullptr); }

    bool Write(void* file, const std::uint8_t* bytes, std::uint32_t size) override {
        // A write of no more than k bytes goes through whole. With k = 8, an 8-byte write
        // succeeds, while a 9-byte one stores 8 bytes and then fails. A cut must therefore lie
        // below the size written, or no fault happens.
        if (m_point != kWrite || size <= m_k) {
            return WholeFileSteps::Write(file, bytes, size);
        }
        // The partial write really reaches the file, so the caller has to clean up a half-filled
        // temporary and not just an empty one.
        WholeFileSteps::Write(file, bytes, m_k);
        return false;
    }
    bool Flush(void* file) override { return m_point != kFlush && WholeFileSteps::Flush(file); }
    bool Replace(const char* temporary, const char* target) override {
        return m_point != kRename && WholeFileSteps::Replace(temporary, target);
    }

private:
    Point m_point;
    std::uint32_t m_k;
};

// The pattern is joined directly to the folder, which must end in a backslash. The names come back
// as a set, so two listings compare equal whatever order the system finds the files in.
std::set<std::string> FilesIn(const std::string& folder, const char* pattern = "*") {
    std::set<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + pattern).c_str(), &data);
    // Also the result when nothing matches, which gives an empty set.
    if (find == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            names.insert(data.cFileName);
        }
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return names;
}

class AtomicWrites : public SaveGame {
protected:
    void SetUp() override {
        SaveGame::SetUp();
        m_game.Write("SOB_INIT.DAT", testsupport::SobInitFile({{"MAIN", 16, 8}, {"GLOBAL", 16, 8}}));
        m_engine = Start();
    }

    // Writes a first file with `write`, changes the game, then fails the second write at every
    // point given: the first file stays byte for byte, the folder holds no other file, and the
    // failure is reported. Without a fault the second write replaces the file whole.
    void ExpectOldFileSurvives(const char* name, const std::function<bool()>& write,
                               const std::vector<std::uint32_t>& cuts) {
        SCOPED_TRACE(name);
        const std::string path = SaveFolder() + name;
        ASSERT_TRUE(write());
        const std::vector<std::uint8_t> old = ReadFile(path);
        // Listed after the first good write, so the set includes the target itself and any further
        // name later on is a leftover.
        const std::set<std::string> files = FilesIn(SaveFolder());
        // Each call changes the game anew, so that every file's new bytes differ from its old.
        ++m_round;
        Fill(0, static_cast<std::uint8_t>(0x60 + m_round));
        Fill(4, static_cast<std::uint8_t>(0x60 + m_round));
        // The round number picks the flag, so each call sets one that the earlier rounds left
        // alone.
        m_engine->FlagRecord(1).readFlags.Set(m_round, true);
        std::vector<std::pair<FailingSteps::Point, std::uint32_t>> faults;
        for (std::uint32_t k : cuts) {
            faults.push_back({FailingSteps::kWrite, k});
        }
        faults.push_back({FailingSteps::kFlush, 0});
        faults.push_back({FailingSteps::kRename, 0});
        bool allKept = true;
        for (const auto& [point, k] : faults) {
            // Lives for one pass of the loop, so the steps are back to normal before the next
            // fault and before the final write.
            FailingSteps steps(point, k);
            const bool written = write();
            // Three things count as a failure: a write that reports success, a changed target, and
            // a folder with a file more or less. The loop stops at the first, since later faults
            // would start from a state already spoiled.
            if (written || ReadFile(path) != old || FilesIn(SaveFolder()) != files) {
                allKept = false;
                ADD_FAILURE() << "fault at point " << point << " after " << k << " bytes";
                break;
            }
        }
        EXPECT_TRUE(allKept);
        ASSERT_TRUE(write());
        const std::vector<std::uint8_t> now = ReadFile(path);
        // Shows that the game's change does alter the file. If old and new bytes were equal, the
        // comparisons under the faults would prove nothing.
        EXPECT_NE(old, now);
        EXPECT_EQ(files, FilesIn(SaveFolder()));
    }

    // Gives 0 to size - 1, so a 3-byte file is cut after 0, 1 and 2 bytes. The size itself is left
    // out because that write would be complete.
    static std::vector<std::uint32_t> EveryByte(std::size_t size) {
        std::vector<std::uint32_t> cuts;
        for (std::uint32_t k = 0; k < size; ++k) {
            cuts.push_back(k);
        }
        return cuts;
    }
    std::size_t SizeOf(const char* name) { return ReadFile(SaveFolder() + name).size(); }

    std::uint32_t m_round = 0;
};

TEST_F(AtomicWrites, SmallFilesSurviveAFaultAtEveryByte) {
    // Written once up front because SizeOf needs the file on disk to count the cuts before the
    // helper runs.
    ASSERT_EQ(0, m_engine->WritePersistentFile("PERSIST.DAT"));
    ExpectOldFileSurvives("PERSIST.DAT", [&] { return m_engine->WritePersistentFile("PERSIST.DAT") == 0; },
                          EveryByte(SizeOf("PERSIST.DAT")));
    ASSERT_EQ(0, m_engine->WriteVariableGroups("TLOG.DAT"));
    ExpectOldFileSurvives("TLOG.DAT", [&] { return m_engine->WriteVariableGroups("TLOG.DAT") == 0; },
                          EveryByte(SizeOf("TLOG.DAT")));
    ASSERT_EQ(0, m_engine->WriteVariableFile("VARS.DAT", 2, 0, 0, false));
    ExpectOldFileSurvives("VARS.DAT", [&] { return m_engine->WriteVariableFile("VARS.DAT", 2, 0, 0, false) == 0; },
                          EveryByte(SizeOf("VARS.DAT")));
}

TEST_F(AtomicWrites, SettingsFilesSurviveAFaultAtEveryByte) {
    AppCfgBlock block;
    ExpectOldFileSurvives("APP_CFG.DAT", [&] {
        // Raises a byte at each attempt, so even the first failing write carries bytes that differ
        // from the file on disk.
        ++block.bytes[0];
        return WriteWholeFile(SaveFolder() + "APP_CFG.DAT", BuildAppCfgFile(block));
    }, EveryByte(BuildAppCfgFile(block).size()));
    UserCfgRecords records;
    ExpectOldFileSurvives("USER.CFG", [&] {
        ++records.block1[0];
        return WriteWholeFile(SaveFolder() + "USER.CFG", BuildUserCfgFile(records));
    }, EveryByte(BuildUserCfgFile(records).size()));
}

TEST_F(AtomicWrites, SaveFilesSurviveFaults) {
    // A few cuts instead of every byte. Each has to be smaller than the save file, or the write
    // succeeds and the helper reports it.
    const std::vector<std::uint32_t> cuts = {0, 1, 4, 8, 24486, 24690};
    ExpectOldFileSurvives("DATA0102.SAV", [&] { return m_engine->WriteSaveFile(1, 2) == 0; }, cuts);
    int comment = 0;
    ExpectOldFileSurvives("DATA0102.SAV", [&] {
        // The counter gives each attempt another comment, "1", "2" and so on, so the rewritten
        // file differs from the one before.
        return m_engine->Saves().RewriteSaveComment(1, 2, std::to_string(++comment).c_str()) == 0;
    }, cuts);
    ASSERT_EQ(0, m_engine->WriteSaveFile(3, 3));
    ExpectOldFileSurvives("DATA0404.SAV", [&] {
        std::swap(m_appCfg.bytes[30], m_appCfg.bytes[31]);
        return m_engine->WriteSaveFile(3, 3) == 0 && m_engine->Saves().CopySaveFile(3, 3, 4, 4) == 0;
    }, cuts);
    // A failing quick save moves no rotation.
    m_appCfg.bytes[177] = 6;
    {
        FailingSteps steps(FailingSteps::kRename);
        // The slot -1 leaves the choice to the rotation in byte 177. The failed write returns 5
        // and must leave the 6 there, with no file in slot 6.
        EXPECT_EQ(5, m_engine->WriteSaveFile(10, -1));
    }
    EXPECT_EQ(6, m_appCfg.bytes[177]);
    EXPECT_FALSE(testsupport::FileExists(SavePath(10, 6)));
    EXPECT_EQ((std::set<std::string>{"DATA0102.SAV", "DATA0303.SAV", "DATA0404.SAV"}), FilesIn(SaveFolder(), "*.SAV"));
}

TEST(WholeFileTemporaryNames, NoReaderLooksForThem) {
    testsupport::TempFolder folder;
    // The temporary file exists only while the write runs: seen from the rename step.
    class Watching : public WholeFileSteps {
    public:
        bool Replace(const char* temporary, const char* target) override {
            // Notes the name and then does the real rename, so the write still completes and its
            // content can be checked.
            seen = temporary;
            return WholeFileSteps::Replace(temporary, target);
        }
        std::string seen;
    } steps;
    SetWholeFileSteps(&steps);
    const bool written = WriteWholeFile(folder.File("DATA0000.SAV"), std::vector<std::uint8_t>(10, 1));
    // Removed before the assertion, because a failing ASSERT_TRUE returns at once and would leave
    // the local object registered after its end.
    SetWholeFileSteps(nullptr);
    ASSERT_TRUE(written);
    // The part after the last backslash is the name and the rest must equal the folder, so the
    // temporary file lies beside its target. The ending .tmp keeps it out of a search for *.SAV.
    const std::string name = steps.seen.substr(steps.seen.find_last_of('\\') + 1);
    EXPECT_EQ(folder.Path(), steps.seen.substr(0, steps.seen.size() - name.size()));
    EXPECT_EQ(0, lstrcmpiA(name.substr(name.size() - 4).c_str(), ".tmp")) << name;
    EXPECT_EQ("~wr", name.substr(0, 3));
    EXPECT_EQ(std::vector<std::uint8_t>(10, 1), ReadFile(folder.File("DATA0000.SAV")));
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
