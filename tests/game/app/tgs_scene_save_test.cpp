// Saves made inside a TGS scene of a started game: the script engine's own save services take the
// scene's screen, its shown background's name and its title from the frame, with no thumbnail
// source set by command 41 (which used to fail with 1, "no screen"), and an authored "SYS_"
// picture of the background is the thumbnail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/app/application.h"
#include "game/save/save_file_format.h"
#include "game/script/script_engine.h"
#include "scenario/tgs/tgs_frame.h"
#include "tests/game/app/game_app_fixture.h"
#include "tests/support/tgs_screen_archive.h"
#include "tools/content/content_files.h"
#include "tools/content/elg_writer.h"
#include "tools/content/tob_writer.h"

namespace gameapptest {
namespace {

constexpr std::uint32_t kField = 0x00336699;

// A picture of one colour, fully opaque.
std::vector<std::uint8_t> PlainPicture(std::uint16_t width, std::uint16_t height, std::uint32_t colour) {
    return testsupport::EncodeElgPicture(32, width, height,
                                         std::vector<std::uint32_t>(std::size_t{width} * height, 0xFF000000u | colour));
}

// A game whose MAIN makes the frame over its own screens and stops; the scene is then placed
// through the frame's own operations (a started module, the title of op 18, the field as the
// background of op 35), and MAIN goes on to a quick save through command 43 with no thumbnail
// source of command 41.
struct SceneGame {
    explicit SceneGame(const std::string& name) : game(name) {
        game.WriteFiles();
        testsupport::TgsScreenArchive().ForEachFile(
            [this](const std::string& file, const std::vector<std::uint8_t>& bytes) {
                testsupport::WriteFile(game.Game() + file, bytes);
            });
        testsupport::WriteFile(game.Game() + "SCRIPT\\TGS_INIT.DAT", testsupport::TgsInitFile({{"SCENE", 4, 4}}));
        testsupport::WriteFile(game.Game() + "BG\\FIELD.ELG", PlainPicture(1024, 576, kField));
        testsupport::TobWriter scene;
        scene.Line().Text("line");
        testsupport::WriteFile(game.Game() + "SCRIPT\\SCENE.TOB", scene.Bytes());
        game.WriteModule("MAIN",
                         "cmd cmd:791, create, r1\nstop\ncmd cmd:43, save, r2\nstop\nret\n.data\n"
                         "r1: .word 0\nr2: .word 0\ncreate: .word 0, 0, 0\nsave: .word 10, 0xFFFFFFFF\n");
    }
    // Starts the game, makes the frame, places the scene and saves.
    void Run() {
        app = std::make_unique<GameApp>(game);
        ASSERT_EQ(0, app->app->Startup());
        ASSERT_EQ(0, app->app->StartScripts());
        ASSERT_EQ(kStepYielded, Engine().Step());
        TgsFrame* const frame = TgsFrame::Current();
        ASSERT_NE(nullptr, frame);
        ASSERT_NE(nullptr, frame->Screen());
        ASSERT_EQ(0, frame->StartScript("SCENE"));
        frame->SetSceneTitle("野原の場面");
        ASSERT_EQ(0, frame->SetBackgroundImage("BG\\FIELD.ELG", 0));
        ASSERT_EQ(kStepYielded, Engine().Step());
    }
    ScriptEngine& Engine() { return *app->app->Engine(); }
    std::vector<std::uint8_t> QuickSave() { return testsupport::ReadFile(Engine().Saves().FilePath(10, 0)); }

    GameFolder game;
    std::unique_ptr<GameApp> app;
};

// The thumbnail's pixel (x, y) of a save file, 0xRRGGBB.
std::uint32_t ThumbnailPixel(const std::vector<std::uint8_t>& file, int x, int y) {
    const std::size_t at = SaveFileLayout::kThumbnailAt + 3 * (static_cast<std::size_t>(y) * 120 + x);
    return std::uint32_t{file[at]} | std::uint32_t{file[at + 1]} << 8 | std::uint32_t{file[at + 2]} << 16;
}

TEST(TgsSceneSave, AQuickSaveInsideASceneTakesTheScenesScreenAndTitle) {
    SceneGame scene("TgsSceneSave");
    scene.Run();
    const std::vector<std::uint8_t> file = scene.QuickSave();
    ASSERT_GT(file.size(), SaveFileLayout::kTitleAt + 16) << "no quick save was written";
    EXPECT_EQ(std::string("野原の場面"), std::string(reinterpret_cast<const char*>(&file[SaveFileLayout::kTitleAt])));
    // The field covers the whole screen: every corner of the thumbnail is its colour.
    for (const auto& point : {std::pair<int, int>{0, 0}, {119, 0}, {0, 67}, {119, 67}, {60, 34}}) {
        EXPECT_EQ(kField, ThumbnailPixel(file, point.first, point.second)) << point.first << "," << point.second;
    }
}

TEST(TgsSceneSave, AnAuthoredSysPictureOfTheBackgroundIsTheThumbnail) {
    SceneGame scene("TgsSceneSysThumb");
    testsupport::WriteFile(scene.game.Game() + "SYS_FIELD.ELG", PlainPicture(120, 68, 0x00C08040));
    scene.Run();
    const std::vector<std::uint8_t> file = scene.QuickSave();
    ASSERT_GT(file.size(), SaveFileLayout::kTitleAt) << "no quick save was written";
    EXPECT_EQ(0x00C08040u, ThumbnailPixel(file, 0, 0));
    EXPECT_EQ(0x00C08040u, ThumbnailPixel(file, 119, 67));
}

}  // namespace
}  // namespace gameapptest
