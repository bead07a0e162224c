// The scenario frame's screen and picture operations in a started game: the frame made by
// command 791 presents its screen again through the application's frame, op 90's preload puts a
// picture into the program's image cache, and the choice motions run on the program's layer
// scheduler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/images/image_loader_host.h"
#include "game/app/application.h"
#include "game/script/script_engine.h"
#include "scenario/tgs/tgs_frame.h"
#include "tests/game/app/game_app_fixture.h"
#include "tests/support/tgs_screen_archive.h"
#include "tools/content/content_files.h"
#include "tools/content/tob_writer.h"

namespace gameapptest {
namespace {

// A started game whose MAIN has made the frame over its own screens.
struct FrameGame {
    explicit FrameGame(const std::string& name) : game(name) {
        game.WriteFiles();
        testsupport::TgsScreenArchive().ForEachFile(
            [this](const std::string& file, const std::vector<std::uint8_t>& bytes) {
                testsupport::WriteFile(game.Game() + file, bytes);
            });
        testsupport::WriteFile(game.Game() + "SCRIPT\\TGS_INIT.DAT", testsupport::TgsInitFile({{"SCENE", 4, 4}}));
        game.WriteModule("MAIN", "cmd cmd:791, create, r1\nstop\nret\n.data\nr1: .word 0\ncreate: .word 0, 0, 0\n");
        app = std::make_unique<GameApp>(game);
        EXPECT_EQ(0, app->app->Startup());
        EXPECT_EQ(0, app->app->StartScripts());
    }
    // Runs MAIN up to its stop: the frame is made.
    void MakeFrame() { EXPECT_EQ(kStepYielded, app->app->Engine()->Step()); }

    GameFolder game;
    std::unique_ptr<GameApp> app;
};

TEST(TgsFrameProgram, RefreshScreenPresentsTheFramesScreenThroughTheApplication) {
    FrameGame g("TgsFrameRefresh");
    g.MakeFrame();
    TgsFrame* const frame = TgsFrame::Current();
    ASSERT_NE(nullptr, frame);
    ASSERT_NE(nullptr, frame->Screen());
    const int before = g.app->frame.presents;
    EXPECT_EQ(0, frame->RefreshScreen());
    EXPECT_GT(g.app->frame.presents, before);
}

TEST(TgsFrameProgram, ThePreloadOpDecodesThePictureIntoTheImageCache) {
    FrameGame g("TgsFramePreload");
    g.MakeFrame();
    TgsFrame* const frame = TgsFrame::Current();
    ASSERT_NE(nullptr, frame);
    ASSERT_NE(nullptr, g_imageLoaderHost);
    g_imageLoaderHost->SetCacheLimit(16);
    ASSERT_TRUE(g_imageLoaderHost->Cache().Enabled());
    const std::uint32_t before = g_imageLoaderHost->Cache().Count();
    EXPECT_EQ(0, frame->PreloadImage("BG\\BG01A.ELG"));
    EXPECT_EQ(before + 1, g_imageLoaderHost->Cache().Count());
    EXPECT_EQ(2, frame->PreloadImage("BG\\NONE.ELG"));
    EXPECT_EQ(before + 1, g_imageLoaderHost->Cache().Count());
}

TEST(TgsFrameProgram, TheHistoryHasItsSizeWhenTheFrameIsMade) {
    const struct {
        std::uint8_t setting;  // the player's history length, settings byte 29
        std::int32_t capacity;
    } rows[] = {{0, 0}, {1, 2}, {60, 61}};
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.setting));
        FrameGame g("TgsFrameHistory" + std::to_string(row.setting));
        g.app->app->AppCfg().bytes[29] = row.setting;
        g.MakeFrame();
        TgsFrame* const frame = TgsFrame::Current();
        ASSERT_NE(nullptr, frame);
        EXPECT_EQ(row.capacity, frame->History().Capacity()) << "before any run";
    }
}

// The choice wait glides the other choices on the frame's layer scheduler and cancels what is
// left of them on the wait services' second one: both are the application's layer scheduler, which
// the program's frame function runs.
TEST(TgsFrameProgram, TheChoiceMotionsRunOnTheApplicationsLayerScheduler) {
    FrameGame g("TgsFrameChoiceMotion");
    g.MakeFrame();
    TgsFrame* const frame = TgsFrame::Current();
    ASSERT_NE(nullptr, frame);
    EXPECT_EQ(&g.app->app->LayerScheduler(), frame->LayerScheduler());
}

// The frame's list option is byte 4 of the player's settings the program holds (APP_CFG.DAT).
TEST(TgsFrameProgram, TheListOptionIsThePlayersSettingsByte4) {
    FrameGame g("TgsFrameListOption");
    g.MakeFrame();
    TgsFrame* const frame = TgsFrame::Current();
    ASSERT_NE(nullptr, frame);
    for (std::uint8_t option : {0, 1, 0}) {
        g.app->app->AppCfg().bytes[4] = option;
        frame->ApplyUserSettings(true, false, false, false, false);
        EXPECT_EQ(option, frame->ChoiceListOption());
    }
}

}  // namespace
}  // namespace gameapptest
