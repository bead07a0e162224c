// The scenario frame's screen and picture operations in a started game: the frame made by
// command 791 presents its screen again through the application's frame, op 90's preload puts a
// picture into the program's image cache, and the choice motions run on the program's layer
// scheduler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/images/image_loader_host.h"
#include "game/app/application.h"
#include "game/interfaces/settings_files.h"
#include "game/script/script_engine.h"
#include "graphics/text/antialias_font.h"
#include "graphics/text/font.h"
#include "scenario/tgs/tgs_frame.h"
#include "tests/game/app/game_app_fixture.h"
#include "tests/game/app/scene_program.h"
#include "tests/support/tgs_screen_archive.h"
#include "tools/content/content_files.h"
#include "tools/content/tob_writer.h"
#include "tests/support/win_test_env.h"

namespace gameapptest {
namespace {

// A started game whose MAIN has made the frame over its own screens. Its screen does not open
// here: the message windows' sprites need the pixel operations, which only the whole start-up
// binds (SceneProgram below).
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

// The frame's message fonts read the player's bytes 68 and 69 as the script machine's font does:
// 68 is the anti-alias level (doubled) and 69 the size of the decoration (0: its own 2 pixels);
// they are outlined whatever byte 70 says, and the colours stay the frame's own.
TEST(TgsFrameProgram, TheMessageFontsTakeTheLevelAndDecorationOfBytes68To70) {
    FrameGame g("TgsFrameFontBytes");
    g.MakeFrame();
    TgsFrame* const frame = TgsFrame::Current();
    ASSERT_NE(nullptr, frame);
    const struct {
        std::uint8_t level;
        std::uint8_t shadow;
        std::uint8_t decoration;
        std::int32_t width;  // of the outline
    } rows[] = {{0, 3, 1, 3}, {1, 0, 2, 2}, {0, 1, 0, 1}, {1, 0, 1, 2}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.level) + " " + std::to_string(row.shadow) + " " +
                     std::to_string(row.decoration));
        std::uint8_t* const bytes = g.app->app->AppCfg().bytes;
        bytes[68] = row.level;
        bytes[69] = row.shadow;
        bytes[70] = row.decoration;
        frame->ApplyUserSettings(false, true, false, false, false);
        for (std::int32_t i = 0; i < 2; ++i) {
            Font* const font = frame->ScreenFont(i);
            ASSERT_NE(nullptr, font);
            EXPECT_EQ(row.level * 2, font->level);
            EXPECT_EQ(2, font->effect) << "an outline, whatever byte 70 says";
            EXPECT_EQ(row.width, static_cast<AntialiasFont*>(font)->outlineWidth);
            EXPECT_EQ(0xEB, font->colour[1]) << "the frame's own text colour";
            EXPECT_EQ(0xFF, font->effectColour[0]) << "the frame's own edge colour";
            EXPECT_EQ(0x46, font->effectColour[1]);
        }
    }
}

// The started program opens the frame's screen for a run of command 793: the background and the
// message window show while the line waits, and the fast-forward key ends the wait.
TEST(TgsFrameProgram, AScenePlaysOnTheScreenTheStartedProgramOpens) {
    SavedStartupGlobals saved;
    SceneProgram scene("TgsFrameScene", "*start\n.line\n[35 \"BG/FIELD.ELG\", 0]\n[25 \"ソラ\"]「野原に着いた。」[16]\n");
    ASSERT_EQ(0, scene.program.start);
    ASSERT_EQ(0, scene.program.scripts);
    std::uint32_t sky = 0;
    int framePixels = 0;
    int turns = 0;
    scene.program.AddFrameHand([&] {
        TgsFrame* const frame = TgsFrame::Current();
        if (!frame || !frame->Screen()) return false;
        ++turns;
        sky = ScreenPixel(*frame, 512, 100);
        framePixels = 0;
        for (std::int32_t y = 400; y < 576; ++y)
            framePixels += ScreenPixel(*frame, 512, y) == (testsupport::TgsScreenArchive::kFrameColours[0] & 0xFFFFFF);
        if (sky != kSceneField || framePixels == 0) return false;
        scene.HoldKey(kFastForwardKey);
        return true;
    });
    ASSERT_EQ(kStepYielded, scene.Play());
    EXPECT_EQ(kSceneField, sky) << "after " << turns << " frames";
    EXPECT_GT(framePixels, 0) << "the message window's frame";
    EXPECT_EQ(0u, scene.MainWord("first")) << "the text ended";
}

// A transition that brings a page to the front exchanges the canvases of the frame's screen and
// its partner. The next run's message windows go on the canvas the screen shows then, so that
// they show.
TEST(TgsFrameProgram, TheNextRunsWindowsShowAfterATransitionExchangedTheCanvases) {
    SavedStartupGlobals saved;
    const std::string main =
        "cmd cmd:791, create, result\ncmd cmd:793, run, result\ncopy sym:0, first\n"
        "cmd cmd:793, run, result\ncopy sym:0, second\nstop\nret\n.data\nresult: .word 0\n"
        "first: .word 0x5A5A5A5A\nsecond: .word 0x5A5A5A5A\ncreate: .word 0, 0, 0\n"
        "run: .word 0, scene\nscene: .text \"SCENE\"\n";
    SceneProgram scene("TgsFrameSecondRun",
                       "*start\n[104 \"BG/FIELD.ELG\", 800]\n[94 1]\n.line\n[25 \"ソラ\"]「野原に着いた。」[16]\n",
                       nullptr, main);
    ASSERT_EQ(0, scene.program.start);
    ASSERT_EQ(0, scene.program.scripts);
    // Text not read yet shows whole at once: one press of Enter (action 4) ends a line's wait.
    scene.App().AppCfg().bytes[24] = 1;
    const std::uint32_t frameColour = testsupport::TgsScreenArchive::kFrameColours[0] & 0xFFFFFF;
    auto windowShows = [&](TgsFrame& frame) {
        if (ScreenPixel(frame, 512, 100) != kSceneField) return false;
        for (std::int32_t y = 400; y < 576; ++y)
            if (ScreenPixel(frame, 512, y) == frameColour) return true;
        return false;
    };
    bool shown[2] = {false, false};
    int stage = 0;
    int waited = 0;
    KeyPress enter{scene.program, VK_RETURN};
    scene.program.AddFrameHand([&] {
        TgsFrame* const frame = TgsFrame::Current();
        if (!frame || !frame->Screen()) return false;
        switch (stage) {
        case 0:
        case 2: {  // each run's line: the window shows (or a few seconds pass), then Enter reads on
            if (stage == 2 && scene.MainWord("first") != 0) return false;
            const bool shows = windowShows(*frame);
            if (!shows && ++waited < 300) return false;
            shown[stage / 2] = shows;
            waited = 0;
            break;
        }
        case 1:
        case 3:
            if (!enter.Step()) return false;
            break;
        default: return true;
        }
        ++stage;
        return false;
    });
    ASSERT_EQ(kStepYielded, scene.Play());
    EXPECT_EQ(0u, scene.MainWord("first"));
    EXPECT_EQ(0u, scene.MainWord("second"));
    EXPECT_TRUE(shown[0]) << "the first run's window";
    EXPECT_TRUE(shown[1]) << "the second run's window, after the exchange";
}

// SOB code the frame runs lets the frame go in the middle of the frame's run: command 792, or
// 791 (which lets the current frame go before it makes a new one), from a "[s" block, from an
// expression block, or from a module a block calls. The frame goes when its run returns: the
// code after the command still runs on the frame's machine, the text after it does not run, 793
// answers 0, and the frame has written its text log (as it does when it is deleted) before MAIN
// goes on. A new frame is not made while the old one runs (791 answers -1). Played with the
// scripts interpreted and compiled.
TEST(TgsFrameProgram, SobCodeTheFrameRunsLetsTheFrameGoWhenTheRunReturns) {
    enum Where { kBlock, kExpression, kModule };
    const struct {
        const char* what;
        Where where;
        const char* command;  // its result into var:0
        std::int32_t result;
    } rows[] = {
        {"792 from a block", kBlock, "cmd cmd:792, none, var:0\n", 0},
        {"792 from an expression", kExpression, "cmd cmd:792, none, var:0\n", 0},
        {"792 from a module the block calls", kModule, "cmd cmd:792, none, var:0\n", 0},
        {"791 naming no screen from a module", kModule, "cmd cmd:791, noscreen, var:0\n", 1},
        {"791 of a new frame from a module", kModule, "cmd cmd:791, ownscreens, var:0\n", -1},
    };
    const std::string main =
        "cmd cmd:791, create, made\ncmd cmd:793, run, ran\ncopy sym:0, first\nstop\nret\n.data\n"
        "made: .word 0x5A5A5A5A\nran: .word 0x5A5A5A5A\nfirst: .word 0x5A5A5A5A\ncreate: .word 0, 0, 0\n"
        "run: .word 0, scene\nscene: .text \"SCENE\"\n";
    const std::string data =
        ".data\nnone: .word 0\nnoscreen: .word 0, 0, 0x41414140\nownscreens: .word 0, 0, 0\n";
    for (const auto& row : rows) {
        for (const std::uint8_t compiled : {0, 1}) {
            SCOPED_TRACE(std::string(row.what) + (compiled ? ", compiled" : ", interpreted"));
            SavedStartupGlobals saved;
            // The code after the command marks var:1 with 1; the text after it would mark 2.
            const std::string code = std::string(row.command) + "mov 1, var:1\nmov 1, sym:0\nret\n" + data;
            testsupport::TobWriter tob;
            tob.Label("start");
            switch (row.where) {
            case kBlock: tob.Inline(testsupport::TobCode::FromSob(testsupport::AssembleSob(code))); break;
            case kExpression:
                tob.Instruction(15, testsupport::TobCondition::Expression(
                                        testsupport::TobCode::FromSob(testsupport::AssembleSob(code))),
                                {});
                break;
            case kModule:
                // The block goes on after the module returned: var:2 says so.
                tob.Inline(testsupport::TobCode::FromSob(testsupport::AssembleSob(
                    "cmd cmd:0, call, var:2\nstop\nmov 3, var:2\nret\n.data\ncall: .word sub\nsub: .text \"SUB\"\n")));
                break;
            }
            tob.Inline(testsupport::TobCode::FromSob(testsupport::AssembleSob("mov 2, var:1\nret\n")));
            tob.Text("続き");
            SceneProgram scene(
                std::string("TgsFrameLetGo") + std::to_string(&row - rows) + std::to_string(compiled), "*start\n",
                [&](GameFolder& game) {
                    game.user.blocks[2][SettingsFiles::Block3::kCompiledScripts] = compiled;
                    testsupport::SobUserVar vars;
                    for (int i = 0; i < 3; ++i) vars.AddNumber(0);
                    testsupport::WriteFile(game.Game() + "SCRIPT\\USER_VAR.SOB", vars.Bytes());
                    testsupport::WriteFile(game.Game() + "SCRIPT\\SCENE.TOB", tob.Bytes());
                    game.WriteModule("SUB", code);
                },
                main);
            ASSERT_EQ(0, scene.program.start);
            ASSERT_EQ(0, scene.program.scripts);
            EXPECT_EQ(compiled != 0, scene.Engine().Context().UsesCompiled());
            const std::string textLog = scene.Engine().SaveFolder() + "TEXT_LOG.DAT";
            DeleteFileA(textLog.c_str());
            ASSERT_EQ(kStepYielded, scene.Play());
            auto number = [&](std::uint32_t entry) {
                std::int32_t value = 0;
                std::memcpy(&value, scene.Engine().LiveVariables().Data(entry), sizeof value);
                return value;
            };
            EXPECT_EQ(0u, scene.MainWord("made"));
            EXPECT_EQ(row.result, number(0)) << "the command's result";
            EXPECT_EQ(1, number(1)) << "the code after the command ran, the text after it did not";
            if (row.where == kModule) EXPECT_EQ(3, number(2)) << "the block went on after the module";
            EXPECT_EQ(0u, scene.MainWord("ran")) << "793";
            EXPECT_EQ(0u, scene.MainWord("first")) << "retTgsExp: the text ended there";
            EXPECT_EQ(nullptr, TgsFrame::Current());
            EXPECT_TRUE(testsupport::FileExists(textLog)) << "the frame was deleted when its run returned";
        }
    }
}

}  // namespace
}  // namespace gameapptest
