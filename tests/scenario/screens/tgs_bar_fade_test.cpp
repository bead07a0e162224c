// The button bar's fade on the real parts: the screen makes an "sp_fade" effect from the game's
// effect registry on the layer scheduler, SetBarVisible with a fade moves the ten buttons' sprites
// and the bar sprite through it over 200 ms, without a fade it ends the running fades at once,
// and closing the screen takes the effect away.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/sprites/sprite.h"
#include "tests/scenario/screens/tgs_system_menu_fixture.h"

namespace {

using tgsscreen::TgsSystemMenuTest;

class TgsBarFadeTest : public TgsSystemMenuTest {
protected:
    // The eleven sprites of the bar in fade-entry order.
    std::vector<Sprite*> BarSprites() {
        std::vector<Sprite*> sprites;
        for (std::int32_t n = 0; n < TgsFrame::kButtonCount; ++n) sprites.push_back(frame->Button(n)->PartSprite());
        sprites.push_back(frame->BarSprite());
        return sprites;
    }
    // One frame of the layer scheduler, 16 ms later.
    void Step() {
        menuHost.clock.AdvanceMs(16);
        services.layers.scheduler.RunDue(menuHost.clock.Milliseconds());
    }
};

TEST_F(TgsBarFadeTest, TheBarFadesInAndOutOver200Milliseconds) {
    Open();
    ASSERT_NE(nullptr, frame->BarFade()) << "the screen made the bar's fade";
    EXPECT_TRUE(services.layers.scheduler.Contains(frame->BarFade()));
    const std::vector<Sprite*> sprites = BarSprites();
    for (Sprite* sprite : sprites) {
        ASSERT_NE(nullptr, sprite);
        ASSERT_FALSE(sprite->IsVisible()) << "the screen opens with the bar hidden";
    }

    for (bool show : {true, false}) {
        SCOPED_TRACE(show ? "fade in" : "fade out");
        ASSERT_EQ(0, frame->SetBarVisible(show, true));
        // 96 ms into the fade every sprite shows, part way.
        for (int turn = 0; turn < 7; ++turn) Step();
        for (std::size_t n = 0; n < sprites.size(); ++n) {
            SCOPED_TRACE(n);
            EXPECT_TRUE(sprites[n]->IsVisible());
            EXPECT_GT(sprites[n]->Alpha(), 40);
            EXPECT_LT(sprites[n]->Alpha(), 215);
        }
        // Past 200 ms the fade has reached its end.
        for (int turn = 0; turn < 8; ++turn) Step();
        for (std::size_t n = 0; n < sprites.size(); ++n) {
            SCOPED_TRACE(n);
            EXPECT_EQ(show, sprites[n]->IsVisible());
            EXPECT_EQ(255, sprites[n]->Alpha());
        }
    }
    EXPECT_TRUE(services.layers.scheduler.Contains(frame->BarFade())) << "it lives with the screen";
}

TEST_F(TgsBarFadeTest, WithoutAFadeTheRunningFadeEndsAndTheBarSwitchesAtOnce) {
    Open();
    ASSERT_EQ(0, frame->SetBarVisible(true, true));
    for (int turn = 0; turn < 4; ++turn) Step();
    ASSERT_LT(frame->BarSprite()->Alpha(), 255) << "part way in";
    ASSERT_EQ(0, frame->SetBarVisible(false, false));
    for (Sprite* sprite : BarSprites()) EXPECT_FALSE(sprite->IsVisible());
    // The ended fade no longer touches the sprites.
    for (int turn = 0; turn < 15; ++turn) Step();
    for (Sprite* sprite : BarSprites()) EXPECT_FALSE(sprite->IsVisible());

    ASSERT_EQ(0, frame->SetBarVisible(true, false));
    for (Sprite* sprite : BarSprites()) {
        EXPECT_TRUE(sprite->IsVisible());
        EXPECT_EQ(255, sprite->Alpha());
    }
}

TEST_F(TgsBarFadeTest, ClosingTheScreenMidFadeTakesTheFadeAway) {
    Open();
    const std::int32_t tasks = services.layers.scheduler.TaskCount();
    void* const fade = frame->BarFade();
    ASSERT_NE(nullptr, fade);
    ASSERT_EQ(0, frame->SetBarVisible(true, true));
    Step();
    frame->CloseScreen();
    EXPECT_EQ(nullptr, frame->BarFade());
    services.layers.scheduler.RunDue(menuHost.clock.Milliseconds());
    EXPECT_FALSE(services.layers.scheduler.Contains(fade));
    EXPECT_EQ(tasks - 1, services.layers.scheduler.TaskCount());
    // A screen opened again makes a fresh one.
    ASSERT_EQ(0, frame->OpenScreen(false));
    EXPECT_NE(nullptr, frame->BarFade());
    EXPECT_EQ(tasks, services.layers.scheduler.TaskCount());
}

TEST_F(TgsBarFadeTest, WithoutTheEffectTheBarSwitchesAtOnce) {
    services.layers.registry = nullptr;
    Open();
    EXPECT_EQ(nullptr, frame->BarFade());
    ASSERT_EQ(0, frame->SetBarVisible(true, true));
    for (Sprite* sprite : BarSprites()) {
        EXPECT_TRUE(sprite->IsVisible());
        EXPECT_EQ(255, sprite->Alpha());
    }
}

}  // namespace
