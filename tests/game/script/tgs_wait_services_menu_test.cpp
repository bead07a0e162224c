// The game's side of what the scenario frame's system menu asks: the application's menu
// features, and its OK/Cancel questions, which fall back to the framework's yes/no box when the
// game's message box has nothing to show on.
#include <gtest/gtest.h>

#include <string>

#include "game/app/application.h"
#include "game/script/script_engine.h"
#include "game/script/tgs_wait_services_impl.h"
#include "tests/game/app/game_app_fixture.h"

namespace {

// Checks what TgsGameWaitServices answers with a running application and with none. Each test
// builds the services on a bare ScriptEngine; where an application is needed, a GameFolder is
// written to disk first and GameApp is started on it before the services are asked. The services
// hold no handle to that application here, so the answers depend on whether one is current.
TEST(TgsGameWaitServicesMenu, MenuFeaturesFollowTheApplicationsFlags) {
    gameapptest::GameFolder game("MenuFeatures");
    game.WriteFiles();
    gameapptest::GameApp app(game);
    ScriptEngine engine;
    TgsGameWaitServices services(engine);
    for (std::int32_t feature = 0; feature < 4; ++feature) {
        SCOPED_TRACE(feature);
        app.app->EnableMenuItem(static_cast<std::uint32_t>(feature), true);
        EXPECT_TRUE(services.MenuFeatureEnabled(feature));
        app.app->EnableMenuItem(static_cast<std::uint32_t>(feature), false);
        EXPECT_FALSE(services.MenuFeatureEnabled(feature));
    }
    // Features are numbered 0 to 3 here; a number outside that range answers false instead of
    // failing.
    EXPECT_FALSE(services.MenuFeatureEnabled(-1));
    EXPECT_FALSE(services.MenuFeatureEnabled(99));
}

TEST(TgsGameWaitServicesMenu, WithoutTheApplicationNoFeatureIsEnabled) {
    ScriptEngine engine;
    TgsGameWaitServices services(engine);
    // An application still current at this point would make the false answers below prove nothing.
    ASSERT_EQ(nullptr, Application::Current());
    for (std::int32_t feature = 0; feature < 4; ++feature) EXPECT_FALSE(services.MenuFeatureEnabled(feature));
    EXPECT_EQ(0, services.AskOkCancel("question", -2, -1)) << "nobody to ask: Cancel";
}

TEST(TgsGameWaitServicesMenu, AnOkCancelQuestionWithoutADisplayAsksThroughTheFrameworksBox) {
    gameapptest::GameFolder game("MenuQuestion");
    game.WriteFiles();
    gameapptest::GameApp app(game);
    ScriptEngine engine;
    TgsGameWaitServices services(engine);
    const struct {
        int answer;
        std::int32_t result;
    } cases[] = {{IDYES, 1}, {IDNO, 0}};
    for (const auto& c : cases) {
        // The answer has to be queued before the question, because AskOkCancel returns only once
        // it has one. IDYES becomes 1 and IDNO becomes 0.
        app.Answers().push_back(c.answer);
        EXPECT_EQ(c.result, services.AskOkCancel("ゲームを終了します。", -2, -1));
        ASSERT_FALSE(app.Boxes().empty());
        EXPECT_EQ("ゲームを終了します。", app.Boxes().back().text);
    }
}

}  // namespace
