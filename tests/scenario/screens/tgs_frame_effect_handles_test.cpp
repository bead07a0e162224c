// The frame's effect handles over recording effects: an effect that ends empties its handle, a
// stop finishes before it deletes, a cut-short wait cancels, and closing the screen leaves no
// effect alive to write into the frame that held it.
#include "tests/graphics/poisoning_delete.h"
#include "tests/scenario/screens/tgs_layer_effects_fixture.h"

namespace tgsscreen {
namespace SORAHANE_TEST_FILE {
namespace {

using testsupport::RecordingEffect;
using Event = testsupport::RecordingEffects::Event;

class TgsEffectHandlesTest : public TgsLayerEffectsTest {};

TEST_F(TgsEffectHandlesTest, AnEffectThatEndsEmptiesItsHandleWithoutFinishing) {
    ASSERT_EQ(0, frame->StartBgRot(64, "1.5", 10, 20, 1000, nullptr, 1));
    RecordingEffect* effect = recording.LastLive("bg_rot");
    ASSERT_NE(nullptr, effect);
    EXPECT_EQ(effect, frame->Background(1).effect);
    Step();
    EXPECT_EQ(effect, frame->Background(1).effect) << "still running";
    effect->End();
    Step();
    EXPECT_EQ(nullptr, frame->Background(1).effect);
    EXPECT_EQ(0u, recording.LiveCount());
    EXPECT_FALSE(recording.Finished(effect)) << "an effect that ends by itself is not finished";
}

TEST_F(TgsEffectHandlesTest, StopFinishesThenDeletesAndEmpties) {
    ASSERT_EQ(0, frame->StartQuakeEffect(0, 4, 4, 500, nullptr, 0, 1, 1, 0, 0));
    RecordingEffect* quake = recording.LastLive("quake");
    ASSERT_EQ(quake, frame->Background(0).quakeEffect);
    frame->StopQuakeEffect(0);
    EXPECT_EQ(nullptr, frame->Background(0).quakeEffect);
    Step();  // a cancelled task is deleted by the scheduler's next run
    EXPECT_TRUE(recording.Before(quake, Event::kFinished, Event::kDeleted));
    EXPECT_EQ(0u, recording.LiveCount());
    frame->StopQuakeEffect(0);  // an empty handle: nothing
    EXPECT_EQ(0, frame->WaitQuakeEffect(0, true)) << "an empty handle waits for nothing";
}

TEST_F(TgsEffectHandlesTest, WaitsRunToTheEndOrAreCutShort) {
    // Runs to its end: 0, the handle empty.
    ASSERT_EQ(0, frame->StartBgRot(0, nullptr, 0, 0, 1000, nullptr, 0));
    recording.LastLive("bg_rot")->EndAfterSteps(3);
    EXPECT_EQ(0, frame->WaitPageEffect(0, true));
    EXPECT_EQ(nullptr, frame->Background(0).effect);

    // Cut short while skipping: cancelled (finished, deleted) and 1; under the poisoning delete a
    // write through the handle's back-pointer after the delete would show.
    ASSERT_EQ(0, frame->StartBgRot(0, nullptr, 0, 0, 1000, nullptr, 0));
    RecordingEffect* effect = recording.LastLive("bg_rot");
    {
        testsupport::PoisonFreedMemory poison;
        frame->Modes().skipMode = 1;
        EXPECT_EQ(1, frame->WaitPageEffect(0, true));
        Step();
        EXPECT_GE(poison.FreedAt(effect), 0);
    }
    EXPECT_EQ(nullptr, frame->Background(0).effect);
    EXPECT_TRUE(recording.Before(effect, Event::kFinished, Event::kDeleted));

    // Not to be cut short: it waits out the skip; the game quitting gives -1.
    frame->Modes().skipMode = 0;
    waits.settings[9] = 1;
    ASSERT_EQ(0, frame->StartBgRot(0, nullptr, 0, 0, 1000, nullptr, 0));
    stepping.framesBeforeQuit = stepping.frames + 2;
    EXPECT_EQ(-1, frame->WaitPageEffect(0, false));
    EXPECT_NE(nullptr, frame->Background(0).effect) << "a quit leaves the effect running";
}

// Every kind of handle holds an effect when the screen closes: none may live on to write into
// the frame's records once they are gone.
TEST_F(TgsEffectHandlesTest, ClosingTheScreenLeavesNoEffectAlive) {
    ASSERT_EQ(0, frame->SetSlotImage(0, "CHR/AKA01.ELG", 0, 0, 0));
    ASSERT_EQ(0, frame->SetSlotImage(1, "CHR/AOI01.ELG", 1, 1, 0));
    for (std::int32_t page = 0; page < 2; ++page) {
        ASSERT_EQ(0, frame->StartBgRot(0, nullptr, 0, 0, 1000, nullptr, page));
        ASSERT_EQ(0, frame->StartQuakeEffect(0, 4, 4, 500, nullptr, 0, 1, 1, page, 0));
    }
    ASSERT_EQ(0, frame->StartNoise(0, 128, 1, 1));
    ASSERT_EQ(0, frame->StartQuakeEffect(1000, 4, 4, -1, nullptr, 0, 1, 1, 0, 0));
    ASSERT_EQ(0, frame->StartWeather(2, 2, 50, 1, nullptr, 1, 0));
    const std::int32_t words[12] = {};
    ASSERT_EQ(0, frame->CreateLayerEffect(&frame->GetSlot(0, 0, 0)->effect, "sp_parts", frame->PageScreen(0), words));
    ASSERT_EQ(0, frame->CreateLayerEffect(&frame->GetSlot(1, 1, 1)->effect, "sp_parts", frame->PageScreen(1), words));
    for (void*& handle : frame->Placement(3).effects)
        ASSERT_EQ(0, frame->CreateLayerEffect(&handle, "sp_panime", frame->PageScreen(0), words));
    // A slot effect asked to wind down is still in its handle.
    ASSERT_EQ(0, frame->StopScreenEffect(1, false));
    ASSERT_NE(nullptr, frame->ScreenEffect(1).effect);
    ASSERT_EQ(11u, recording.LiveCount());

    {
        testsupport::PoisonFreedMemory poison;
        frame->CloseScreen();
        Step();
        EXPECT_EQ(0u, recording.LiveCount());
    }
    for (const auto& call : recording.setups) EXPECT_EQ(nullptr, call.effect) << call.name;
    Step();
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
}  // namespace tgsscreen
