// Tunewell on the sample game: the game folder is made from tools/demo_game/ as
// scripts/make_demo_game makes it (the settings description packed into SCRIPT.QPK beside the
// application files, USER.CFG in the game folder), and the player's tool shows and saves it.
#include <stdexcept>

#include "tests/configtool/config_tool_fixture.h"
#include "tools/content/content_files.h"
#include "tools/content/content_tool.h"
#include "tools/content/qpk_writer.h"

namespace {

using namespace configtest;

// The repository's sources, seen from Wine through its drive for the Unix root.
std::string SampleSource(const std::string& name) {
    const std::vector<std::uint8_t> bytes = testsupport::ReadFile("Z:" SORAHANE_SOURCE_DIR "/tools/demo_game/" + name);
    if (bytes.empty()) throw std::runtime_error("cannot read the sample game's " + name);
    return std::string(bytes.begin(), bytes.end());
}

class SampleGameSettingsTest : public ConfigToolTest {
protected:
    void WriteSampleGame() {
        testsupport::QpkWriter script;
        script.Add("QL_APP.SYS", testsupport::BuildSettingsFromLines("sys", SampleSource("QL_APP.SYS.txt")));
        script.Add("QL_APP.INF", testsupport::BuildSettingsFromLines("inf", SampleSource("QL_APP.INF.txt")));
        script.Add("CONFIG.DAT", testsupport::BuildSettingsFromLines("config", SampleSource("CONFIG.txt")));
        ASSERT_TRUE(script.Write(game.File("SCRIPT.QPK")));
        ASSERT_TRUE(testsupport::WriteFile(game.File("USER.CFG"),
                                           testsupport::BuildSettingsFromLines("user", SampleSource("USER.CFG.txt"))));
    }
};

TEST_F(SampleGameSettingsTest, TheToolShowsTheSampleGamesItemsWithTheirValues) {
    WriteSampleGame();
    ASSERT_EQ(0, StartPlayer());
    EXPECT_TRUE(ShownMessages().empty());
    ASSERT_EQ(8u, app->Items().size());
    // Labels carry the values of the sample's USER.CFG: a window, and the start-up log written.
    const struct {
        std::size_t item;
        const char* label;
    } kLabels[] = {
        {0, "画面モード : ウィンドウ"},
        {1, "垂直同期 : オフ"},
        {3, "スレッド動作 : オフ"},
        {5, "入力方式 : ウィンドウメッセージ"},
        {7, "起動ログ (SYS_LOG.TXT) : 書く"},
    };
    for (const auto& row : kLabels) EXPECT_EQ(row.label, Label(row.item)) << "item " << row.item;
    const std::string title = ConfigTree::Text(app->Tree(), TreeView_GetRoot(app->Tree()));
    EXPECT_EQ("画面", title);
}

TEST_F(SampleGameSettingsTest, SaveWritesThePlayersChoiceIntoUserCfg) {
    WriteSampleGame();
    ASSERT_EQ(0, StartPlayer());
    Select(TreeItem(0));
    PickChoice(1);  // full screen
    EXPECT_EQ("画面モード : フルスクリーン", Label(0));
    Press(IDC_SAVE);
    EXPECT_TRUE(ShownMessages().empty());
    app.reset();

    // Block 2 byte 0 of the rewritten USER.CFG; the tool shows it again on the next start.
    const std::vector<std::uint8_t> userCfg = testsupport::ReadFile(game.File("USER.CFG"));
    const std::size_t block2 = 2 + 72 + 2;
    ASSERT_GT(userCfg.size(), block2);
    EXPECT_EQ(1, userCfg[block2]);
    ASSERT_EQ(0, StartPlayer());
    EXPECT_EQ("画面モード : フルスクリーン", Label(0));
}

}  // namespace
