/*
 * Tests how a virtual file system hosts archive plug-ins, DLLs that add archive formats to it. The
 * tests load plug-ins into the fixture's m_vfs, write archives into the game folder, mount them
 * and read entries by name; a format has to be registered before an archive that needs it can be
 * mounted. A loaded plug-in is shared by the whole process, so its exported counters and the
 * question whether its module is still loaded show if everything taken from it was given back.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/framework/plugin_test_files.h"
#include "tests/support/test_archive_writer.h"
#include "tests/framework/vfs_test_fixture.h"

namespace SORAHANE_TEST_FILE {
namespace {

const char kPlugin[] = "test_archive.ADL";

// GetModuleHandleA takes no reference, so asking for a count never keeps the plug-in loaded. A
// module that is not loaded and an export that is missing both give -1, which a check for 0 cannot
// mistake for a count.
int CallPluginCounter(const char* module, const char* name) {
    HMODULE handle = GetModuleHandleA(module);
    // GCC's cast warning takes void (*)() as a match for any function type, so going through it
    // keeps the cast quiet.
    auto counter = handle ? reinterpret_cast<int (*)()>(reinterpret_cast<void (*)()>(
                                GetProcAddress(handle, name)))
                          : nullptr;
    return counter ? counter() : -1;
}

class AdlHostTest : public VfsTestBase {
protected:
    // The module is looked for after the base teardown, because a test may end with its plug-in
    // still loaded, as the thread test does. What still holds the DLL at this point is a leftover.
    void TearDown() override {
        VfsTestBase::TearDown();
        EXPECT_FALSE(plugintest::IsModuleLoaded(kPlugin));
    }

    bool WriteArchive(const std::string& path, const std::vector<testsupport::TestArchiveEntry>& entries) {
        return testsupport::WriteFile(path, testsupport::BuildTestArchive(entries));
    }
};

TEST_F(AdlHostTest, ScanLoadsTheGoodPluginsAndCountsTheOthers) {
    testsupport::TempFolder plugins;
    for (const char* name : {"test_archive.ADL", "test_archive_no_assist2.ADL"}) {
        ASSERT_TRUE(plugintest::CopyPlugin(name, plugins.File(name)));
    }
    // The same DLL under a second file name counts as a module of its own, so two formats with the
    // same type 77 get registered.
    ASSERT_TRUE(plugintest::CopyPlugin(kPlugin, plugins.File("second.ADL")));
    // Of the three plug-ins the one without AdlAssistFunc2 fails; the scan goes on past it and
    // returns the number of failures, here 1.
    EXPECT_EQ(1, m_vfs.ScanAdlFolder(plugins.Path().c_str()));
    const std::vector<ArchiveFormatRecord> formats = m_vfs.Formats();
    ASSERT_EQ(3u, formats.size());  // QPK, then the two good plug-ins
    EXPECT_EQ(77, formats[1].type);
    EXPECT_STREQ("Test archive", formats[1].typeString);
    EXPECT_NE(nullptr, formats[1].library);
    EXPECT_EQ(nullptr, formats[1].configDlg);
    AdlAssistFunc2 assist2 = m_vfs.FindAdlAssistFunc2(77);
    ASSERT_NE(nullptr, assist2);
    EXPECT_EQ(42, assist2(nullptr));
    EXPECT_EQ(nullptr, m_vfs.FindAdlAssistFunc2(78));
    // One call has to drop both formats of type 77, not just the first it finds; QPK alone stays.
    m_vfs.UnloadAdlByType(77);
    ASSERT_EQ(1u, m_vfs.Formats().size());
    EXPECT_FALSE(plugintest::IsModuleLoaded("second.ADL"));
    // A folder path of 300 characters is past MAX_PATH (260). It gives -1, which no count of
    // failed plug-ins can be.
    EXPECT_EQ(-1, m_vfs.ScanAdlFolder(std::string(300, 'p').c_str()));
}

struct PluginFailure {
    const char* name;
    std::string path;
    std::int32_t code;
};

TEST_F(AdlHostTest, LoadFailuresLeaveNoFormat) {
    const PluginFailure failures[] = {
        {"path too long", std::string(300, 'a') + ".ADL", 1},
        {"no such file", plugintest::BinaryFile("missing.ADL"), 2},
        {"AdlAssistFunc2 missing", plugintest::BinaryFile("test_archive_no_assist2.ADL"), 3},
        {"null decode object", plugintest::BinaryFile("test_archive_null_decoder.ADL"), 4},
    };
    // The rows share one m_vfs, so a format left behind by one failure would also raise the count
    // in the rows after it. The 1 is the built-in QPK format.
    for (const PluginFailure& failure : failures) {
        SCOPED_TRACE(failure.name);
        EXPECT_EQ(failure.code, m_vfs.LoadAdlPlugin(failure.path.c_str()));
        EXPECT_EQ(1u, m_vfs.Formats().size());
    }
    // These two failures show only once the DLL is in the process, so the failing load has to free
    // it again.
    EXPECT_FALSE(plugintest::IsModuleLoaded("test_archive_no_assist2.ADL"));
    EXPECT_FALSE(plugintest::IsModuleLoaded("test_archive_null_decoder.ADL"));
}

TEST_F(AdlHostTest, PluginArchivesMountByExtensionOrByTryingEveryFormat) {
    ASSERT_EQ(0, m_vfs.LoadAdlPlugin(plugintest::BinaryFile(kPlugin).c_str()));
    ASSERT_TRUE(WriteArchive(Game("MAIN.TAD"), {{"script\\main.txt", "main script"},
                                                 {"packed.txt", "packed text", true}}));
    // No extension the formats know: QPK reads the header first and refuses, and the plug-in
    // must still see the archive from its start.
    ASSERT_TRUE(WriteArchive(Game("EXTRA.DAT"), {{"extra.txt", "extra text"}}));
    ASSERT_EQ(0, m_vfs.MountArchive("main.tad", 1, false, true, nullptr));
    ASSERT_EQ(0, m_vfs.MountArchive("EXTRA.DAT", 2, false, true, nullptr));

    EXPECT_EQ("main script", Stream("SCRIPT/MAIN.TXT"));
    // A packed entry opens as a stream only when the caller allows it with true; with false the
    // open gives code 3.
    EXPECT_EQ("<code 3>", Stream("packed.txt", false));
    EXPECT_EQ("packed text", Stream("packed.txt", true));
    EXPECT_EQ("packed text", Load("packed.txt"));
    EXPECT_EQ("extra text", Load("extra.txt"));
    // Two archives are mounted and two plug-in objects are alive, so the reads above have left
    // nothing open.
    EXPECT_EQ(2, CallPluginCounter(kPlugin, "TestLiveObjects"));

    // Unloading the format takes its archives out first.
    m_vfs.UnloadAdlByType(77);
    EXPECT_EQ(0, m_vfs.MountCount());
    EXPECT_EQ("<code 3>", Load("extra.txt"));
}

// A streaming buffer's refill or a file object may still read a stream of a plug-in archive
// when a script unloads the format; the plug-in's stream writes to its decode object as it reads.
TEST_F(AdlHostTest, StreamsOfAPluginArchiveOutliveItsFormat) {
    ASSERT_EQ(0, m_vfs.LoadAdlPlugin(plugintest::BinaryFile(kPlugin).c_str()));
    ASSERT_TRUE(WriteArchive(Game("MAIN.TAD"), {{"voice.ogg", "voice data"}, {"bgm.ogg", "music"}}));
    ASSERT_EQ(0, m_vfs.MountArchive("MAIN.TAD", 1, false, true, nullptr));
    std::int32_t code = -1;
    ByteStream* voice = m_vfs.OpenFile("voice.ogg", nullptr, &code, false);
    ASSERT_NE(nullptr, voice);
    ByteStream* music = m_vfs.OpenFile("bgm.ogg", nullptr, &code, false);
    ASSERT_NE(nullptr, music);

    m_vfs.UnloadAllAdl();
    EXPECT_EQ(0, m_vfs.MountCount());
    EXPECT_EQ(0u, m_vfs.Formats().size());
    ASSERT_TRUE(plugintest::IsModuleLoaded(kPlugin));
    // Both streams come from one archive and share its decode object, so the count is 1 with two
    // streams open and still 1 after the first is released.
    EXPECT_EQ(1, CallPluginCounter(kPlugin, "TestLiveDecoders"));
    char text[16] = "";
    // The read asks for 16 bytes and gets the 10 the entry holds.
    EXPECT_EQ(10u, voice->Read(text, sizeof text));
    EXPECT_EQ("voice data", std::string(text, 10));
    ReleaseObject(voice);
    // The other stream still holds the format.
    ASSERT_TRUE(plugintest::IsModuleLoaded(kPlugin));
    EXPECT_EQ(1, CallPluginCounter(kPlugin, "TestLiveDecoders"));
    EXPECT_EQ(5u, music->Read(text, sizeof text));
    EXPECT_EQ("music", std::string(text, 5));
    ReleaseObject(music);
    // The last stream's release has to let go of the decode object and then of the DLL, before it
    // returns.
    EXPECT_FALSE(plugintest::IsModuleLoaded(kPlugin));
}

// The preload thread and the game thread load at once while scripts mount and unmount: the
// plug-in's archives read through one shared file handle and are not safe for that themselves.
TEST_F(AdlHostTest, TwoThreadsLoadWhileAThirdMountsAndUnmounts) {
    ASSERT_EQ(0, m_vfs.LoadAdlPlugin(plugintest::BinaryFile(kPlugin).c_str()));
    std::vector<testsupport::TestArchiveEntry> entries;
    for (int i = 0; i < 8; ++i) {
        // Entry i is 200 + i copies of one letter, f3 for example 203 times 'd', so bytes taken
        // from another entry show in both letter and length. The odd entries are packed.
        entries.push_back({"f" + std::to_string(i), std::string(200 + i, static_cast<char>('a' + i)),
                           i % 2 == 1});
    }
    ASSERT_TRUE(WriteArchive(Game("DATA.TAD"), entries));
    ASSERT_TRUE(WriteArchive(Game("sub\\OTHER.TAD"), {{"o", "other"}}));
    ASSERT_EQ(0, m_vfs.MountArchive("DATA.TAD", 1, false, true, nullptr));

    // The threads only count what goes wrong; the total is checked on the test's own thread after
    // the joins.
    std::atomic<int> wrong{0};
    std::atomic<bool> stop{false};
    auto loader = [&](int first) {
        for (int round = 0; round < 20; ++round) {
            for (int k = 0; k < 8; ++k) {
                // Starts 0 and 3 keep the loaders on different entries: at k = 6 one reads f6 and
                // the other f1. Odd k streams, so the first loader streams the packed entries and
                // the second the stored ones.
                const testsupport::TestArchiveEntry& entry = entries[(first + k) % 8];
                const std::string loaded = (k % 2 == 0) ? Load(entry.name.c_str())
                                                        : Stream(entry.name.c_str(), true);
                if (loaded != entry.content) ++wrong;
            }
        }
    };
    std::thread mounter([&] {
        while (!stop) {
            // Id 9 keeps this mount apart from DATA.TAD with id 1, which must stay mounted for the
            // loaders.
            if (m_vfs.MountArchive("sub\\OTHER.TAD", 9, false, false, nullptr) != 0) ++wrong;
            if (Load("sub\\o") != "other") ++wrong;
            m_vfs.RemoveMount(nullptr, 9, 0);
        }
    });
    std::thread first(loader, 0);
    std::thread second(loader, 3);
    first.join();
    second.join();
    // Set only after both loaders are done, so that mounting goes on during all of their reads.
    stop = true;
    mounter.join();
    EXPECT_EQ(0, wrong.load());
    // Right contents alone would not prove that calls into the plug-in were kept apart, so its own
    // counter must read 0 too.
    EXPECT_EQ(0, CallPluginCounter(kPlugin, "TestOverlaps"));
    EXPECT_EQ(1, m_vfs.MountCount());
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
