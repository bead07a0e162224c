// The scenario frame's game services answer what the application allows: saving, loading and the
// return to the title follow the menu features the script switches.
#include <gtest/gtest.h>

#include "game/app/application.h"
#include "game/script/script_engine.h"
#include "game/script/tgs_game_screen_services.h"
#include "game/script/tgs_wait_services_impl.h"
#include "tests/game/app/game_app_fixture.h"

namespace gameapptest {
namespace {

TEST(TgsGameServices, SaveLoadAndTitleFollowTheApplicationsMenuFeatures) {
    StartedGame started("TgsFeatures", "stop\nret\n");
    Application& a = started.App();
    ASSERT_EQ(0, a.StartScripts());
    TgsGameWaitServices waits(*a.Engine());
    TgsGameScreenServices screens(*a.Engine());
    // The application starts with saving, loading and the return to the title switched off.
    EXPECT_FALSE(waits.SaveAllowed());
    EXPECT_FALSE(waits.LoadAllowed());
    EXPECT_FALSE(waits.TitleAllowed());
    EXPECT_FALSE(screens.SaveAllowed());
    EXPECT_FALSE(screens.LoadAllowed());
    const struct {
        std::uint32_t feature;
        bool save, load, title;
    } rows[] = {
        {kFeatureSave, true, false, false},
        {kFeatureLoad, false, true, false},
        {kFeatureReturnToTitle, false, false, true},
        {kFeatureSettings, false, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.feature);
        const std::uint8_t before = a.Feature(row.feature);
        ASSERT_EQ(0, a.EnableMenuItem(row.feature, true));
        EXPECT_EQ(row.save, waits.SaveAllowed());
        EXPECT_EQ(row.load, waits.LoadAllowed());
        EXPECT_EQ(row.title, waits.TitleAllowed());
        EXPECT_EQ(row.save, screens.SaveAllowed());
        EXPECT_EQ(row.load, screens.LoadAllowed());
        ASSERT_EQ(0, a.EnableMenuItem(row.feature, before != 0));
    }
}

}  // namespace
}  // namespace gameapptest
