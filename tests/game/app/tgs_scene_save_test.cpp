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
#include "graphics/compose/pixel_op_library_loader.h"
#include "scenario/tgs/tgs_frame.h"
#include "tests/game/app/game_app_fixture.h"
#include "tests/game/app/started_program.h"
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

// Writes the scene's files into the game: the frame's screens, TGS_INIT.DAT, SCENE.TOB, the
// background `picture` as BG\<name>, and a MAIN that makes the frame, stops, quick-saves through
// command 43 with no thumbnail source of command 41, and stops again.
void WriteSceneGame(const GameFolder& game, const std::string& name, const std::vector<std::uint8_t>& picture) {
    testsupport::TgsScreenArchive().ForEachFile([&game](const std::string& file, const std::vector<std::uint8_t>& bytes) {
        testsupport::WriteFile(game.Game() + file, bytes);
    });
    testsupport::WriteFile(game.Game() + "SCRIPT\\TGS_INIT.DAT", testsupport::TgsInitFile({{"SCENE", 4, 4}}));
    testsupport::WriteFile(game.Game() + "BG\\" + name, picture);
    testsupport::TobWriter scene;
    scene.Line().Text("line");
    testsupport::WriteFile(game.Game() + "SCRIPT\\SCENE.TOB", scene.Bytes());
    game.WriteModule("MAIN",
                     "cmd cmd:791, create, r1\nstop\ncmd cmd:43, save, r2\nstop\nret\n.data\n"
                     "r1: .word 0\nr2: .word 0\ncreate: .word 0, 0, 0\nsave: .word 10, 0xFFFFFFFF\n");
}

// A game whose MAIN makes the frame over its own screens and stops; the scene is then placed
// through the frame's own operations (a started module, the title of op 18, the field as the
// background of op 35), and MAIN goes on to a quick save through command 43 with no thumbnail
// source of command 41.
struct SceneGame {
    explicit SceneGame(const std::string& name) : game(name) {
        game.WriteFiles();
        WriteSceneGame(game, "FIELD.ELG", PlainPicture(1024, 576, kField));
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

// A scene of a started game (qmxgl bound as the program binds it) whose background is a
// checkerboard of single black and white pixels: point sampling would give every thumbnail
// pixel black or white, the filtered stretch gives grey throughout.
TEST(TgsSceneSave, TheStartedGamesThumbnailIsSmooth) {
    SavedStartupGlobals saved;
    StartedProgram program("TgsSceneSmooth", 1, [](GameFolder& game) {
        game.WriteFiles();
        std::vector<std::uint32_t> board(std::size_t{1024} * 576);
        for (std::size_t i = 0; i < board.size(); ++i) {
            board[i] = ((i % 1024) + (i / 1024)) % 2 == 0 ? 0xFF000000u : 0xFFFFFFFFu;
        }
        WriteSceneGame(game, "BOARD.ELG", testsupport::EncodeElgPicture(32, 1024, 576, board));
    });
    ASSERT_EQ(0, program.start);
    ASSERT_EQ(0, program.scripts);
    ASSERT_NE(nullptr, CurrentPixelOpLibrary()) << "qmxgl.dll beside the program";
    ScriptEngine& engine = *program.App().Engine();
    ASSERT_EQ(kStepYielded, engine.Step());
    TgsFrame* const frame = TgsFrame::Current();
    ASSERT_NE(nullptr, frame);
    ASSERT_NE(nullptr, frame->Screen());
    ASSERT_EQ(0, frame->StartScript("SCENE"));
    ASSERT_EQ(0, frame->SetBackgroundImage("BG\\BOARD.ELG", 0));
    ASSERT_EQ(kStepYielded, engine.Step());
    const std::vector<std::uint8_t> file = testsupport::ReadFile(engine.Saves().FilePath(10, 0));
    ASSERT_GT(file.size(), SaveFileLayout::kTitleAt) << "no quick save was written";
    int notGrey = 0;
    for (int y = 0; y < 68; ++y) {
        for (int x = 0; x < 120; ++x) {
            const std::uint32_t pixel = ThumbnailPixel(file, x, y);
            const std::uint32_t blue = pixel & 0xFF;
            if (blue < 0x40 || blue > 0xC0 || pixel != blue * 0x010101u) ++notGrey;
        }
    }
    EXPECT_EQ(0, notGrey) << "pixels left black, white or coloured; (0, 0) is " << std::hex << ThumbnailPixel(file, 0, 0);
}

}  // namespace
}  // namespace gameapptest
