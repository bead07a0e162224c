// The scenario screen rebuilt after a state load, over recording effects and transitions: a
// scene made by the ops is closed, its records are put back as a committed load leaves them, and
// the screen reopened to resume must show the same pictures, run the same effects with the same
// words, restart the quake filter and the looping sounds, and fade music and screen in only
// when nothing moves.
#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/plugins/transition_registry.h"
#include "framework/util/byte_cursor.h"
#include "graphics/surfaces/gdi_screen.h"
#include "tests/scenario/screens/tgs_layer_effects_fixture.h"
#include "tests/support/presenting_tgs_host.h"
#include "tests/support/recording_transitions.h"
#include "tools/content/tob_writer.h"

namespace tgsscreen {
namespace {

using testsupport::TransitionLog;

class TgsRebuildTest : public TgsLayerEffectsTest {
protected:
    void SetUp() override {
        TgsLayerEffectsTest::SetUp();
        TransitionLog::Get().Reset();
        TransitionLog::Get().framesBeforeEnd = 2;
        ASSERT_EQ(0, testsupport::RegisterRecordingTransitions(transitions));
        layered.layers.transitions = &transitions;
        // The sprite effects read the screen-effect switch from the screen's settings block.
        layered.settings[9] = 1;
        // The bar hides itself, so the pictures compared hold the layers alone.
        waits.settings[11] = 1;
        frame.reset();
        presenting.screenServices = &layered;
        presenting.stepped = &layered.layers.scheduler;
        frame = std::make_unique<TgsFrame>(presenting);
        // A state is saved with the module that runs: a module of one line.
        presenting.files["SCRIPT\\TGS_INIT.DAT"] = testsupport::TgsInitFile({{"M", 8, 8}});
        testsupport::TobWriter tob;
        tob.Label("top");
        tob.Line().Text("m0\n");
        presenting.files["SCRIPT\\M.TOB"] = tob.Bytes();
        frame->SetFileSource(presenting.Files());
        ASSERT_EQ(0, frame->LoadInitFile("TGS_INIT.DAT"));
        ASSERT_EQ(0, frame->BindScreen(0));
        Reopen();
        frame->SetWaitServices(&waits);
        presenting.screen = static_cast<GdiScreen*>(frame->Screen());
    }
    void TearDown() override {
        frame.reset();
        TgsLayerEffectsTest::TearDown();
        EXPECT_EQ(0, TransitionLog::Get().live) << "every transition was released";
    }

    template <typename F>
    void EachSlot(F f) {
        for (std::int32_t group = 0; group < 3; ++group) {
            std::int32_t count = 0;
            frame->GetSlotGroup(group, &count, nullptr);
            for (std::int32_t page = 0; page < 2; ++page)
                for (std::int32_t i = 0; i < count; ++i) f(*frame->GetSlot(i, page, group));
        }
    }
    // A fresh screen, and the module running again (closing the screen lets the modules go).
    void Reopen() {
        if (frame->IsScreenOpen()) frame->CloseScreen();
        ASSERT_EQ(0, frame->OpenScreen(false));
        ASSERT_EQ(0, frame->StartScript("M"));
    }
    // The frame's state as a save keeps it.
    std::vector<std::uint8_t> Keep() {
        std::vector<std::uint8_t> state(frame->FrameStateSize(false));
        ByteCursor cursor(state.data(), state.size());
        EXPECT_EQ(0, frame->SaveFrameState(&cursor, false));
        return state;
    }
    // The screen closes after the run that saved; a load then puts the records back.
    void CloseAndLoad(const std::vector<std::uint8_t>& state) {
        frame->CloseScreen();
        ByteCursor cursor(static_cast<const void*>(state.data()), state.size());
        ASSERT_EQ(0, frame->LoadFrameState(&cursor, false));
        recording.Clear();
        TransitionLog::Get().made.clear();
        waits.bgmTracks.clear();
    }
    // Every record field as text.
    std::string Describe() {
        std::string out;
        for (std::int32_t page = 0; page < 2; ++page) {
            const BackgroundLayer& l = frame->Background(page);
            out += "bg " + std::string(l.name) + "/" + l.animeName + " " + std::to_string(l.tintClass) + " " +
                   std::to_string(l.colour) + " f" + std::to_string(l.filter) + std::to_string(l.flipH) +
                   std::to_string(l.flipV) + std::to_string(l.letterbox) + " b" + std::to_string(l.blur) + " " +
                   std::to_string(l.x) + "," + std::to_string(l.y) + " r" + std::to_string(l.rect[0]) + "," +
                   std::to_string(l.rect[1]) + "," + std::to_string(l.rect[2]) + "," + std::to_string(l.rect[3]) +
                   " z" + std::to_string(l.zoom) + " a" + std::to_string(l.angle) + "\n";
        }
        EachSlot([&](SpriteSlot& s) {
            if (s.name[0] == 0) return;
            out += std::string("slot ") + s.name + " c" + std::to_string(s.character) + " " + std::to_string(s.x) +
                   "," + std::to_string(s.y) + " a" + std::to_string(s.anchorX) + "," + std::to_string(s.anchorY) +
                   " z" + std::to_string(s.z) + " f" + std::to_string(s.filter) + std::to_string(s.flipH) +
                   std::to_string(s.flipV) + " b" + std::to_string(s.blur) + " al" + std::to_string(s.alpha) +
                   " e" + std::to_string(s.effectZoom) + "," + std::to_string(s.effectAngle) + " an" +
                   std::to_string(s.animation) + "," + std::to_string(s.animationArg) + "," + s.animationName +
                   (s.sprite ? " shown" : " no sprite") + "\n";
        });
        return out;
    }
    std::unique_ptr<Image> Picture(std::int32_t page) {
        auto picture = std::make_unique<Image>();
        EXPECT_EQ(0, picture->Create(TgsFrame::kScreenWidth, TgsFrame::kScreenHeight, 32, kImageDibSection));
        EXPECT_EQ(0, CanvasOf(page)->Render(picture.get(), 0, -1, false));
        return picture;
    }
    // The words of two set-ups agree: numbers by value, texts by content.
    static void ExpectSameWords(const testsupport::RecordedWords& a, const testsupport::RecordedWords& b) {
        ASSERT_EQ(a.words.size(), b.words.size());
        EXPECT_EQ(a.texts, b.texts);
        EXPECT_EQ(a.nullTexts, b.nullTexts);
        for (std::size_t k = 0; k < a.words.size(); ++k) {
            if (a.texts.count(k) || a.IsNull(k)) continue;
            EXPECT_EQ(a.words[k], b.words[k]) << "word " << k;
        }
    }
    bool CrossFadeMade() {
        for (const auto& made : TransitionLog::Get().made)
            if (made.name == "cross") return true;
        return false;
    }

    testsupport::PresentingTgsHost presenting;
    TransitionRegistry transitions;
};

// Every kind of screen-effect slot, made by its op with the words the record can give back
// (no damping text, no fade-in, a random start), comes back on its slot with the same words.
TEST_F(TgsRebuildTest, ScreenEffectsOfEveryKindComeBackWithTheirWords) {
    const Operand absent = Operand::Absent();
    struct Case {
        const char* effect;
        std::uint32_t opcode;
        std::vector<Operand> operands;
        std::int32_t slot;
    };
    const std::vector<Case> cases = {
        {"noise", 59, {1, 128, 1, 0}, 1},
        {"bg_panime", 48, {"(0,0)(10,10)", 700, 1, 0, 0, 1, 2}, 2},
        {"quake", 112, {8, 6, 3, 0, absent, 1, 1, 0, 0}, 0},
        {"bg_rast", 60, {0, 5, 40, 900, 1, -2, 0, 300, 1}, 2},
        {"bg_haze", 60, {1, 0, 30, 800, 0, -1, 0, 200, 0}, 1},
        {"bg_haze", 60, {2, 0, 30, 800, 1, 0, 0, 200, 1}, 0},
        {"bg_loop", 61, {2, 1500, -1, 1}, 1},
        {"sp_parts", 62, {"SYS/CA001.TXT", 500, 2, 0, 1, 1, 0}, 0},
        {"bg_cross", 63, {2500, -2, 1, 1}, 2},
        {"paper", 64, {0, 0, 40, 1, "3", 1, 0}, 0},
        {"light", 64, {1, 1, 30, 1, absent, 0, 1}, 1},
        {"snow", 64, {2, 2, 20, 1, "2.5", 1, 1}, 2},
        {"rain", 64, {0, 3, 10, 1, "1", 1, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect + std::string(" op ") + std::to_string(c.opcode));
        recording.Clear();
        RunOp(c.opcode, c.operands);
        ASSERT_NE(nullptr, Setup(c.effect));
        const testsupport::RecordingEffects::SetupCall first = *Setup(c.effect);
        TgsScreenEffectSlot before = frame->ScreenEffect(c.slot);
        before.effect = nullptr;
        ASSERT_NE(0, before.kind);

        CloseAndLoad(Keep());
        ASSERT_EQ(0, frame->OpenScreen(true));
        const testsupport::RecordingEffects::SetupCall* again = Setup(c.effect);
        ASSERT_NE(nullptr, again) << "made again";
        EXPECT_EQ(first.target, again->target);
        ExpectSameWords(first.words, again->words);
        const TgsScreenEffectSlot& slot = frame->ScreenEffect(c.slot);
        EXPECT_EQ(before.kind, slot.kind);
        EXPECT_EQ(0, std::memcmp(before.p, slot.p, sizeof slot.p));
        EXPECT_STREQ(before.name, slot.name);
        EXPECT_NE(nullptr, slot.effect) << "running in its slot";
        EXPECT_FALSE(CrossFadeMade()) << "a moving screen is shown at once";

        Reopen();
    }
}

// A scene of filtered, blurred, moved and reordered slots on both pages, a filtered, flipped and
// scrolled background, a rectangle on the back page and a persistent motion script: the rebuilt
// pages show the same pictures and the records come back equal.
TEST_F(TgsRebuildTest, SlotsAndBackgroundsComeBackAsTheyWere) {
    ASSERT_EQ(0, frame->SetBackgroundImage("BG/BG03C.ELG", 0));
    ASSERT_EQ(0, frame->FilterBackground(1, 1, 0, 0, 0));
    ASSERT_EQ(0, frame->ScrollBackground(3, 5, 0));
    ASSERT_EQ(0, frame->SetBackgroundImage("BG/BG03C.ELG", 1));
    ASSERT_EQ(0, frame->BlurBackground(2, 1));
    ASSERT_EQ(0, frame->SetBackgroundRect(10, 20, 512, 288, 1));
    ASSERT_EQ(0, frame->SetSlotImage(0, "CHR/AKA01.ELG", 0, 0, 0));
    ASSERT_EQ(0, frame->FilterSlot(0, 3, 0, 1, 0, 0));
    ASSERT_EQ(0, frame->SetSlotImage(2, "CHR/AOI01.ELG", 0, 0, 1));
    ASSERT_EQ(0, frame->BlurSlot(2, 1, 0, 0));
    ASSERT_EQ(0, frame->MoveSlot(2, 40, 30, 0, 0));
    ASSERT_EQ(0, frame->SetSlotImage(1, "CHR/MOB01.ELG", 1, 1, 0));
    ASSERT_EQ(0, frame->SetSlotImage(0, "CHR/AKA01.ELG", 1, 2, 0));
    ASSERT_EQ(0, frame->StartSlotPanime(0, "(0,0)(4,4)", 300, 1, 2, 1));
    const testsupport::RecordingEffects::SetupCall panime = *Setup("sp_panime");
    const std::string before = Describe();
    const std::unique_ptr<Image> front = Picture(0);
    const std::unique_ptr<Image> back = Picture(1);

    CloseAndLoad(Keep());
    EXPECT_EQ(nullptr, Slot(0)->sprite);
    ASSERT_EQ(0, frame->OpenScreen(true));
    EXPECT_EQ(before, Describe());
    EXPECT_TRUE(SamePixels(front.get(), Picture(0).get())) << "front page";
    EXPECT_TRUE(SamePixels(back.get(), Picture(1).get())) << "back page";
    const testsupport::RecordingEffects::SetupCall* again = Setup("sp_panime");
    ASSERT_NE(nullptr, again) << "the persistent motion runs again";
    // Word 0 is the new sprite; script, speed and the persistence words agree.
    EXPECT_EQ(panime.words.texts, again->words.texts);
    ASSERT_EQ(panime.words.words.size(), again->words.words.size());
    for (std::size_t k = 2; k < panime.words.words.size(); ++k) EXPECT_EQ(panime.words.words[k], again->words.words[k]);
    EXPECT_NE(nullptr, frame->GetSlot(0, 1, 2)->effect);
}

// The recorded filter is the whole look of a slot: a character loaded before the tint switch
// came on stays untinted when it is rebuilt on a tinted background.
TEST_F(TgsRebuildTest, ASlotTakesItsRecordedFilterAndNoTintOnTop) {
    frame->Scenario().characterTint = 0;
    ASSERT_EQ(0, frame->SetSlotImage(0, "CHR/AKA01.ELG", 0, 0, 0));
    ASSERT_EQ(0, Slot(0)->filter);
    frame->Scenario().characterTint = 1;
    frame->Background(0).tintClass = 1;
    const std::string before = Describe();
    const std::unique_ptr<Image> front = Picture(0);
    CloseAndLoad(Keep());
    ASSERT_EQ(0, frame->OpenScreen(true));
    EXPECT_EQ(before, Describe());
    EXPECT_TRUE(SamePixels(front.get(), Picture(0).get()));
    EXPECT_EQ(1, frame->Scenario().characterTint) << "the switch itself stays on";
}

// The end state a sprite effect left in the record (alpha, zoom and turn about a pivot) goes back
// on the rebuilt sprite.
TEST_F(TgsRebuildTest, ASlotsRecordedAlphaZoomAndTurnGoBackOnItsSprite) {
    ASSERT_EQ(0, frame->SetSlotImage(1, "CHR/AOI01.ELG", 0, 0, 0));
    SpriteSlot& record = *Slot(1);
    record.alpha = 128;
    record.effectZoom = 1.5f;
    record.effectAngle = 64;
    record.effectPivotX = 12;
    record.effectPivotY = 34;
    CloseAndLoad(Keep());
    ASSERT_EQ(0, frame->OpenScreen(true));
    Sprite* sprite = Slot(1)->sprite;
    ASSERT_NE(nullptr, sprite);
    EXPECT_EQ(128, sprite->Alpha());
    EXPECT_DOUBLE_EQ(1.5, sprite->Zoom());
    EXPECT_EQ(64, sprite->Angle());
    EXPECT_EQ(12, sprite->Pivot().x);
    EXPECT_EQ(34, sprite->Pivot().y);
    EXPECT_EQ(128, Slot(1)->alpha);
    EXPECT_EQ(1.5f, Slot(1)->effectZoom);
}

TEST_F(TgsRebuildTest, AnEndlessQuakeFilterStartsAgainWithItsWords) {
    // Op 110: b, c, a, endless, e, f, g.
    ASSERT_EQ(0, RunOp(110, {6, 4, 40, 0, 0, 1, 1}));
    ASSERT_FALSE(TransitionLog::Get().made.empty());
    const testsupport::RecordedTransition first = TransitionLog::Get().made.back();
    ASSERT_EQ("quake", first.name);
    ASSERT_EQ(1u, frame->Scenario().endlessQuake);
    std::int32_t quakeWords[5];
    std::memcpy(quakeWords, frame->Scenario().quakeWords, sizeof quakeWords);

    CloseAndLoad(Keep());
    ASSERT_EQ(0, frame->OpenScreen(true));
    ASSERT_FALSE(TransitionLog::Get().made.empty());
    const testsupport::RecordedTransition& again = TransitionLog::Get().made.back();
    EXPECT_EQ("quake", again.name);
    EXPECT_EQ(first.words, again.words);
    EXPECT_EQ(1u, frame->Scenario().endlessQuake);
    EXPECT_EQ(0, std::memcmp(quakeWords, frame->Scenario().quakeWords, sizeof quakeWords));
    EXPECT_TRUE(frame->Screen()->InTransition());
    EXPECT_FALSE(CrossFadeMade());
}

// Music comes back at the saved track, faded in over 1000 ms, and the screen cross-fades in over
// 500 ms, only while nothing moves; the looping sounds are marked and button 2 follows the
// engine's choice snapshot.
TEST_F(TgsRebuildTest, MusicAndScreenFadeInOnlyWhenNothingMoves) {
    struct Case {
        const char* label;
        bool moving;
        bool snapshot;
    } cases[] = {{"still", false, true}, {"noise running", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        frame->Scenario().bgmTrack = 7;
        if (c.moving) {
            ASSERT_EQ(0, RunOp(59, {0, 100, 1, 1}));
        }
        CloseAndLoad(Keep());
        frame->SetLoopingSound(9, "SE/RAIN.OGG", 1);
        waits.holdsSnapshot = c.snapshot;
        waits.settings[11] = c.moving ? 1 : 0;
        ASSERT_EQ(0, frame->OpenScreen(true));
        EXPECT_EQ(!c.moving, frame->BarShown()) << "the bar shows unless it hides itself";
        ASSERT_FALSE(waits.bgmTracks.empty());
        EXPECT_EQ(7, waits.bgmTracks.back().track);
        EXPECT_EQ(c.moving ? 0 : 1000, waits.bgmTracks.back().fadeMs);
        EXPECT_TRUE(waits.bgmTracks.back().loop);
        EXPECT_EQ(!c.moving, CrossFadeMade());
        if (!c.moving) {
            EXPECT_EQ(std::vector<std::int32_t>{500}, TransitionLog::Get().made.back().words);
            EXPECT_FALSE(frame->Screen()->InTransition()) << "the fade ran to its end";
        }
        EXPECT_FALSE(frame->LoopingSoundOf(9).file.empty()) << "the looping sound was started again";
        EXPECT_EQ(c.snapshot ? 1 : 0, frame->ButtonState(2));
        Reopen();
    }
}

TEST_F(TgsRebuildTest, AQuitDuringTheFadeAnswersMinusOneAndTheScreenStillCloses) {
    CloseAndLoad(Keep());
    presenting.framesBeforeQuit = presenting.frames;
    EXPECT_EQ(-1, frame->OpenScreen(true));
    EXPECT_TRUE(frame->IsScreenOpen());
    presenting.framesBeforeQuit = 1 << 30;
    Reopen();
}

}  // namespace
}  // namespace tgsscreen
