// A game started over a save folder where a write cut short left its temporary file (the game
// killed while it saved): the start removes the engine's own temporary files there and touches
// no file of another name, nor a temporary file a write under way holds (another instance's
// save, between the file's making and its rename).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/files/temporary_files.h"
#include "tests/game/app/clocked_game.h"
#include "tests/support/win_test_env.h"
#include "tools/content/content_files.h"

namespace gameapptest {
namespace SORAHANE_TEST_FILE {
namespace {

TEST(ProgramTemporaryFiles, AStartRemovesTheEnginesLeftTemporaryFilesAndNoOther) {
    const struct {
        const char* name;
        bool removed;
    } files[] = {
        {"~wr3F2A.tmp", true},
        {"~WR7.TMP", true},
        {"~wr12345.tmp", false},    // more digits than the engine's names have
        {"~wrNOTE.tmp", false},     // not a number
        {"~wr3F2A.tmp.bak", false},
        {"~wr3F2A.txt", false},
        {"x~wr3F2A.tmp", false},
        {"DATA0000.SAV", false},
    };
    const std::vector<std::uint8_t> bytes(4096, 0x5A);
    std::string saveFolder;
    // Let go before the game folder goes, which then goes whole.
    auto writing = std::make_unique<TemporaryFile>();
    ClockedGame game("LeftTemporaryFiles", "stop\nret\n", [&](GameFolder& folder) {
        saveFolder = folder.Game() + "SAVEDATA\\";
        CreateDirectoryA(saveFolder.c_str(), nullptr);
        for (const auto& file : files) ASSERT_TRUE(testsupport::WriteFile(saveFolder + file.name, bytes));
        ASSERT_TRUE(writing->Make(saveFolder.c_str()));
    });
    ASSERT_EQ(0, game.program.start);
    ASSERT_EQ(std::string(game.App().SaveFolder()), saveFolder);
    for (const auto& file : files) {
        EXPECT_EQ(!file.removed, testsupport::FileExists(saveFolder + file.name)) << file.name;
        if (!file.removed) EXPECT_EQ(bytes, testsupport::ReadFile(saveFolder + file.name)) << file.name;
    }
    const std::string held = writing->Path();
    EXPECT_TRUE(IsTemporaryFileName(held.substr(held.find_last_of('\\') + 1).c_str())) << held;
    EXPECT_TRUE(testsupport::FileExists(held)) << "a write under way keeps its file";
    writing.reset();
    EXPECT_FALSE(testsupport::FileExists(held)) << "a temporary file let go unplaced is deleted";
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
}  // namespace gameapptest
