// Page transitions of the frame over recording transitions under the built-in names: the words
// each transition is set up with, the page state that animated and skipped changes leave, the
// failures that show the back page at once, the rule picture cache, the copy of the front page,
// the wait, and the quake filter.
#include <windows.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/interfaces/deleting_destructor.h"
#include "framework/plugins/transition_registry.h"
#include "framework/runtime/time_span.h"
#include "graphics/surfaces/gdi_screen.h"
#include "graphics/surfaces/screen_core.h"
#include "tests/scenario/screens/tgs_layer_fixture.h"
#include "tests/support/counting_file_system.h"
#include "tests/support/presenting_tgs_host.h"
#include "tests/support/recording_transitions.h"
#include "tools/content/elg_writer.h"
#include "tools/content/qpk_writer.h"

namespace tgsscreen {
namespace {

using testsupport::TransitionLog;

// SetUp zeroes this count, and the quake test zeroes it again before each of its cases, because it
// is one global for the whole test program.
int g_hooksBegun = 0;
void CountBegin() { ++g_hooksBegun; }

// An 8-bit rule picture whose every pixel is its own index (x + 4y), so mirrors show.
std::vector<std::uint8_t> RulePicture() {
    // The palette is an opaque grey ramp: multiplying by 0x010101 puts the index into the three
    // colour bytes, so entry 5 is 0xFF050505.
    std::vector<std::uint32_t> palette(256);
    for (std::uint32_t i = 0; i < 256; ++i) palette[i] = 0xFF000000u | i * 0x010101u;
    // Sixteen pixels make a 4 by 4 picture. Pixel (1, 0) holds 1; mirrored left-right it shows the
    // pixel from (2, 0), which is 2, and mirrored both ways the one from (2, 3), which is 2 + 4 *
    // 3 = 14.
    std::vector<std::uint8_t> indices(16);
    for (std::uint8_t i = 0; i < 16; ++i) indices[i] = i;
    return testsupport::EncodeElgPicture(8, 4, 4, {}, palette, indices);
}

// Replaces the base fixture's frame with one on a host that counts and steps frames, and replaces
// the real transitions with recording ones. A test can then read which transition was set up, with
// which words, and how many frames a wait took.
class TgsTransitionTest : public TgsLayerTest {
protected:
    void SetUp() override {
        // The base set-up comes first because the steps below hook into its layer services and
        // replace its frame.
        TgsLayerTest::SetUp();
        // The log is a single shared object, so anything an earlier test left in it would
        // otherwise count here.
        TransitionLog::Get().Reset();
        ASSERT_EQ(0, testsupport::RegisterRecordingTransitions(transitions));
        layered.layers.transitions = &transitions;
        // The frame again, on the presenting host.
        frame.reset();
        // The host gets its screen services and its scheduler before the frame is built on it, so
        // the frame never sees a half-filled host.
        presenting.screenServices = &layered;
        presenting.stepped = &layered.layers.scheduler;
        frame = std::make_unique<TgsFrame>(presenting);
        ASSERT_EQ(0, frame->BindScreen(0));
        ASSERT_EQ(0, frame->OpenScreen(false));
        // The host can learn its screen only after OpenScreen has run. The cast is unchecked and
        // relies on the frame's screen being a GdiScreen.
        presenting.screen = static_cast<GdiScreen*>(frame->Screen());
        g_hooksBegun = 0;
        // The hook is a process-wide pointer, so the previous value is kept and put back in
        // TearDown.
        m_savedBegin = g_effectBeginHook;
        g_effectBeginHook = &CountBegin;
    }
    void TearDown() override {
        // The frame is a base class member, while the host and the registry belong to this class
        // and are destroyed earlier. Dropping the frame here keeps it from outliving what it was
        // built on.
        frame.reset();
        g_effectBeginHook = m_savedBegin;
        TgsLayerTest::TearDown();
        // Checked after the frame is gone, so a transition that the frame still held at the end of
        // the test has had its chance to be released.
        EXPECT_EQ(0, TransitionLog::Get().live) << "every transition was released";
    }

    // Front: the patterned background and AKA01 in slot 0; back: a colour, AOI01 in slot 1 and
    // MOB01 in slot 0 of group 1.
    void ComposeScene() {
        // The ASSERT lines leave this helper only, not the test that called it. The two pages
        // differ in background, slot and group, so a change that missed one of them shows up in
        // PageState.
        ASSERT_EQ(0, frame->SetBackgroundImage("BG/BG03C.ELG", 0));
        ASSERT_EQ(0, frame->SetSlotImage(0, "CHR/AKA01.ELG", 0, 0, 0));
        ASSERT_EQ(0, frame->ClearBackground(0x123456, 1));
        ASSERT_EQ(0, frame->SetSlotImage(1, "CHR/AOI01.ELG", 1, 0, 0));
        ASSERT_EQ(0, frame->SetSlotImage(0, "CHR/MOB01.ELG", 1, 1, 0));
    }
    // Asks the canvas itself, not the frame's record, which picture it draws as background. The
    // offsets and colour bytes are needed for the call and thrown away.
    Surface* SourceOf(std::int32_t page) {
        Surface* source = nullptr;
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::uint8_t rgb[3];
        CanvasOf(page)->GetBackground(&source, &x, &y, &rgb[0], &rgb[1], &rgb[2]);
        return source;
    }
    // What the pages hold, and whether every record agrees with the canvas its page shows.
    std::string PageState() {
        // Builds one line of text to compare with kChanged. For each page the brackets run group 0
        // slot 0, group 0 slot 1, group 1 slot 0, group 1 slot 1, and an empty bracket is a slot
        // without a name.
        std::string state;
        for (std::int32_t page = 0; page < 2; ++page) {
            const BackgroundLayer& layer = frame->Background(page);
            state += "page " + std::to_string(page) + ": bg '" + layer.name + "' colour " +
                     std::to_string(layer.colour);
            // The note is added only on a mismatch, so comparing with a text that lacks it also
            // proves that record and canvas agree. The image is cast because the canvas hands out
            // a Surface pointer.
            if (SourceOf(page) != static_cast<Surface*>(layer.image)) state += " (canvas shows another picture)";
            for (std::int32_t group = 0; group < 2; ++group) {
                for (std::int32_t i = 0; i < 2; ++i) {
                    const SpriteSlot* slot = Slot(i, page, group);
                    state += std::string(" [") + slot->name;
                    // A sprite must sit in the sprite list of the canvas its page shows now. Slots
                    // without a sprite are passed over.
                    if (slot->sprite && slot->sprite->List() != &CanvasOf(page)->Sprites()) state += " elsewhere";
                    state += "]";
                }
            }
            state += "; ";
        }
        return state;
    }
    // At least one transition must have been made since the log was cleared, since back() on an
    // empty vector is undefined. The reference does not survive a clear of the log or another
    // recorded transition.
    const testsupport::RecordedTransition& Last() { return TransitionLog::Get().made.back(); }

    TransitionRegistry transitions;
    testsupport::PresentingTgsHost presenting;

private:
    EffectHook m_savedBegin = nullptr;
};

// The state of ComposeScene after exactly one page change. 1193046 is 0x123456, the colour given
// to the back page. AOI01 stands in the second bracket as slot 1 of group 0, and MOB01 in the
// third as slot 0 of group 1.
constexpr const char* kChanged =
    "page 0: bg '' colour 1193046 [] [CHR/AOI01.ELG] [CHR/MOB01.ELG] []; "
    "page 1: bg 'BG/BG03C.ELG' colour 0 [CHR/AKA01.ELG] [] [] []; ";

// Runs each kind of transition twice and expects the same final pages, so skipping may drop the
// animation but not the change.
TEST_F(TgsTransitionTest, EveryTransitionShowsTheBackPageAnimatedOrSkipped) {
    struct Case {
        const char* what;
        std::function<std::int32_t(TgsFrame&)> run;
    };
    const Case cases[] = {
        {"cross", [](TgsFrame& f) { return f.CrossTransition(300); }},
        {"trans", [](TgsFrame& f) { return f.TransTransition(4, 300, 0); }},
        {"trans reversed", [](TgsFrame& f) { return f.TransTransition(4, 300, 1); }},
        {"filter", [](TgsFrame& f) { return f.FilterTransition(2, 300, 1, 2, 3); }},
        {"scroll", [](TgsFrame& f) { return f.ScrollTransition(300, 1, 2, "2"); }},
        {"ripple", [](TgsFrame& f) { return f.RippleTransition(300, "1", 5, 6, 7, 8, "1"); }},
    };
    for (const Case& c : cases) {
        for (const bool skipping : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (skipping ? " skipped" : " animated"));
            // The run before left the pages exchanged, so the screen is opened afresh and the
            // scene composed again; kChanged describes one change from that start.
            frame->CloseScreen();
            ASSERT_EQ(0, frame->OpenScreen(false));
            ComposeScene();
            TransitionLog::Get().made.clear();
            // The skip mode is set after the scene is composed and cleared before the wait, so it
            // acts on the start of the transition alone.
            frame->Modes().skipMode = skipping ? 1 : 0;
            EXPECT_EQ(0, c.run(*frame));
            EXPECT_EQ(skipping ? 0u : 1u, TransitionLog::Get().made.size());
            EXPECT_EQ(skipping ? 0 : 1, frame->Transition().running);
            // Lets the recorded transition report its end at once. In the skipped run nothing is
            // running, and the wait must still return 0.
            TransitionLog::Get().endNow = true;
            frame->Modes().skipMode = 0;
            EXPECT_EQ(0, frame->WaitTransition(false));
            EXPECT_FALSE(frame->Screen()->InTransition());
            EXPECT_EQ(kChanged, PageState());
            TransitionLog::Get().endNow = false;
        }
    }
}

// Some effect slots name a page in their words, and these have to follow when the pages change
// places. The table gives the six words before and after one change, for both the animated and the
// skipped path.
TEST_F(TgsTransitionTest, ThePageChangeAdjustsEveryKindOfScreenEffectSlot) {
    struct Case {
        std::int32_t kind;
        std::int32_t in[6];
        std::int32_t out[6];
    };
    // The rows show three patterns. A single page word flips between 0 and 1, as p1 does for kind
    // 2. A pair changes places, as p2 and p3 do for kind 1, so the equal pair of kind 13 stays as
    // it is. Kind 9 depends on p4: at 1 it is p4 that changes, at 2 it is the pair p2 and p3. Kind
    // 10 turns 1, 0 into 2, 1 and back, while 0, 1 becomes 0, 0.
    const Case cases[] = {
        {0, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},   {1, {90, 1, 0, 0, 0, 0}, {90, 0, 1, 0, 0, 0}},
        {2, {0, 500, 1, 0, 0, 0}, {1, 500, 1, 0, 0, 0}}, {3, {2, 8, 9, 1, 1, 0}, {2, 8, 9, 1, 0, 1}},
        {4, {1, 3, 4, 5, 6, 1}, {0, 3, 4, 5, 6, 1}},     {5, {0, 3, 4, 5, 6, 1}, {1, 3, 4, 5, 6, 1}},
        {6, {1, 3, 4, 5, 6, 1}, {0, 3, 4, 5, 6, 1}},     {7, {0, 2, 700, 0, 0, 0}, {1, 2, 700, 0, 0, 0}},
        {8, {1, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},     {9, {100, 1, 0, 1, 0, 0}, {100, 1, 0, 0, 0, 0}},
        {9, {100, 1, 0, 2, 1, 0}, {100, 0, 1, 2, 1, 0}}, {10, {2000, 1, 0, 0, 0, 0}, {2000, 2, 1, 0, 0, 0}},
        {10, {2000, 2, 1, 0, 0, 0}, {2000, 1, 0, 0, 0, 0}}, {10, {2000, 0, 1, 0, 0, 0}, {2000, 0, 0, 0, 0, 0}},
        {11, {40, 0, 1, 0, 0, 0}, {40, 1, 0, 0, 0, 0}},  {12, {40, 1, 0, 0, 0, 0}, {40, 0, 1, 0, 0, 0}},
        {13, {40, 1, 1, 0, 0, 0}, {40, 1, 1, 0, 0, 0}},  {14, {40, 0, 1, 0, 0, 0}, {40, 1, 0, 0, 0, 0}},
    };
    for (const bool skipping : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE("kind " + std::to_string(c.kind) + (skipping ? " skipped" : " animated"));
            // The same slot serves every row. Its kind and all six words are written again each
            // time, so nothing carries over from the row before.
            TgsScreenEffectSlot& slot = frame->ScreenEffect(1);
            slot.kind = c.kind;
            std::int32_t* words[6] = {&slot.p[0], &slot.p[1], &slot.p[2], &slot.p[3], &slot.p[4], &slot.p[5]};
            for (int i = 0; i < 6; ++i) *words[i] = c.in[i];
            frame->Modes().skipMode = skipping ? 1 : 0;
            ASSERT_EQ(0, frame->CrossTransition(100));
            // Ends the animated change so that the next row starts with none running; the words
            // are read after that, when both paths are complete.
            frame->FinishTransition();
            for (int i = 0; i < 6; ++i) EXPECT_EQ(c.out[i], *words[i]) << "p" << i + 1;
            EXPECT_EQ(c.kind, slot.kind);
        }
    }
}

// Pins the order and the values in which each call hands its arguments to the transition, as the
// recording saw them.
TEST_F(TgsTransitionTest, WordsOfEveryTransition) {
    struct Case {
        const char* what;
        std::function<std::int32_t(TgsFrame&)> run;
        const char* name;
        std::vector<std::int32_t> words;  // -1000 stands for a text word
        std::vector<std::string> texts;
    };
    // No row expects -1000 as a real number, so the mark cannot be mistaken for one.
    constexpr std::int32_t kText = -1000;
    // A duration of 0 is set up as 1000. The scroll arguments 0x102 and 0x203 arrive as 2 and 3,
    // without their upper byte, and a null easing arrives as the number 0 instead of a text.
    // Ripple reorders its arguments: the last text comes before the first one, and 40 goes to the
    // end.
    const Case cases[] = {
        {"cross, no duration", [](TgsFrame& f) { return f.CrossTransition(0); }, "cross", {1000}, {""}},
        {"cross", [](TgsFrame& f) { return f.CrossTransition(250); }, "cross", {250}, {""}},
        {"trans", [](TgsFrame& f) { return f.TransTransition(17, 0, 0); }, "trans", {1000, 17, 0}, {"", "", ""}},
        {"scroll", [](TgsFrame& f) { return f.ScrollTransition(400, 0x102, 0x203, "2.5"); }, "scroll",
         {400, 2, 3, kText}, {"", "", "", "2.5"}},
        {"scroll without easing", [](TgsFrame& f) { return f.ScrollTransition(400, 3, 4, nullptr); }, "scroll",
         {400, 3, 4, 0}, {"", "", "", ""}},
        {"ripple", [](TgsFrame& f) { return f.RippleTransition(600, "1.5", 100, 200, 3, 40, "0.5"); }, "ripple",
         {600, 100, 200, 3, kText, kText, 40}, {"", "", "", "", "0.5", "1.5", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TransitionLog::Get().made.clear();
        ASSERT_EQ(0, c.run(*frame));
        // The log keeps its record after the transition has ended, so finishing here clears the
        // frame for the next row and the checks below can still read the words.
        frame->FinishTransition();
        ASSERT_EQ(1u, TransitionLog::Get().made.size());
        EXPECT_EQ(c.name, Last().name);
        EXPECT_EQ(frame->Screen(), Last().target);
        // The sizes must match before the loop, which indexes both lists by the expected length.
        ASSERT_EQ(c.words.size(), Last().words.size());
        for (std::size_t i = 0; i < c.words.size(); ++i) {
            // A word is compared either as text or as number. The empty texts that stand beside
            // numbers in the table are therefore fillers and are not checked.
            if (c.words[i] == kText) {
                EXPECT_EQ(c.texts[i], Last().texts[i]) << "word " << i;
            } else {
                EXPECT_EQ(c.words[i], Last().words[i]) << "word " << i;
            }
        }
    }
    // The position in this list is the filter index that FilterTransition takes, so the order
    // matters.
    const char* const filters[7] = {"zoomflip", "wave", "mosaic", "rotaxis", "rotcenter", "addsub", "hblur"};
    for (std::int32_t i = 0; i < 7; ++i) {
        TransitionLog::Get().made.clear();
        // Index 3 is given duration 0 to show that filters also fall back to 1000. The negative
        // argument must come through with its sign, and two zero words follow the three arguments.
        ASSERT_EQ(0, frame->FilterTransition(i, i == 3 ? 0 : 700, 11, -12, 13));
        frame->FinishTransition();
        ASSERT_EQ(1u, TransitionLog::Get().made.size());
        EXPECT_EQ(filters[i], Last().name);
        EXPECT_EQ((std::vector<std::int32_t>{i == 3 ? 1000 : 700, 11, -12, 13, 0, 0}), Last().words);
    }
}

// A transition that cannot start must still leave the pages changed, with nothing running, and
// report why: 2 when the name is not registered, 3 when the set-up refuses, -1 when the filter
// index is outside 0 to 6.
TEST_F(TgsTransitionTest, FailuresShowTheBackPageAtOnce) {
    struct Case {
        const char* what;
        std::function<void(TransitionRegistry&)> arrange;
        std::function<std::int32_t(TgsFrame&)> run;
        std::int32_t expected;
    };
    // The reversed trans is a case of its own because it swaps the canvases before it starts. When
    // its set-up refuses, a second swap would put the old picture back, and kChanged would not
    // match.
    const Case cases[] = {
        {"no such transition", [](TransitionRegistry& r) { r.UnloadAll(); },
         [](TgsFrame& f) { return f.CrossTransition(100); }, 2},
        {"the set-up refuses", [](TransitionRegistry&) { TransitionLog::Get().refuse = {"scroll"}; },
         [](TgsFrame& f) { return f.ScrollTransition(100, 0, 0, nullptr); }, 3},
        {"reversed trans refused", [](TransitionRegistry&) { TransitionLog::Get().refuse = {"trans"}; },
         [](TgsFrame& f) { return f.TransTransition(3, 100, 1); }, 3},
        {"filter index 7", [](TransitionRegistry&) {}, [](TgsFrame& f) { return f.FilterTransition(7, 100, 0, 0, 0); },
         -1},
        {"filter index -1", [](TransitionRegistry&) {}, [](TgsFrame& f) { return f.FilterTransition(-1, 100, 0, 0, 0); },
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frame->CloseScreen();
        ASSERT_EQ(0, frame->OpenScreen(false));
        ComposeScene();
        TransitionLog::Get().made.clear();
        // The failure is arranged last, directly before the call under test, with the scene
        // already composed.
        c.arrange(transitions);
        EXPECT_EQ(c.expected, c.run(*frame));
        EXPECT_FALSE(frame->Screen()->InTransition());
        EXPECT_EQ(0, frame->Transition().running);
        EXPECT_EQ(kChanged, PageState());
        TransitionLog::Get().refuse.clear();
        // The first case empties the registry, and the later ones need the names again to reach
        // their own failure.
        if (transitions.Entries().empty()) ASSERT_EQ(0, testsupport::RegisterRecordingTransitions(transitions));
    }
    // While skipping, a bad filter index changes the pages without complaint.
    frame->Modes().skipMode = 1;
    // Index 9 gives 0 here, where the out-of-range indexes in the table gave -1 without skipping.
    EXPECT_EQ(0, frame->FilterTransition(9, 100, 0, 0, 0));
}

TEST_F(TgsTransitionTest, ReversedTransSwapsTheCanvasesBeforeItStartsAndKeepsThemAtTheEnd) {
    ComposeScene();
    // Kept as a pointer to tell the canvases apart by identity, whatever they show.
    Canvas* const oldFront = CanvasOf(0);
    ASSERT_EQ(0, frame->TransTransition(5, 200, 1));
    EXPECT_EQ((std::vector<std::int32_t>{200, 5, 1}), Last().words);
    // The new picture is the front canvas while the routine runs back from it.
    EXPECT_NE(oldFront, frame->Screen()->GetCanvas());
    // The swap has already happened, so another one at the end would bring the old page back to
    // the front.
    EXPECT_FALSE(frame->Screen()->SwapsAtEnd());
    frame->FinishTransition();
    EXPECT_EQ(kChanged, PageState());
}

// A task that does `act` at its first step and ends.
class ActOnceTask : public WithDeletingDestructor<ActOnceTask, ScheduledTask> {
public:
    // The callable is stored and runs later from the scheduler, so whatever it captures by
    // reference must live until that step.
    explicit ActOnceTask(std::function<void()> act) : m_act(std::move(act)) {}
    std::int32_t XM_METHOD Step(std::uint32_t) override {
        m_act();
        return 1;
    }
    void XM_METHOD Finish() override {}

private:
    std::function<void()> m_act;
};

// The wait asks at every pass whether its transition runs until it is ended: one that a task puts
// in the place of a timed one while the wait runs (a block's endless quake) ends at the next pass.
TEST_F(TgsTransitionTest, WaitEndsAnEndlessTransitionThatStartsWhileItWaits) {
    ComposeScene();
    // Far more frames than the test needs, so the timed cross cannot be what ends the wait.
    TransitionLog::Get().framesBeforeEnd = 1000;
    ASSERT_EQ(0, frame->CrossTransition(500));
    // A value StartQuakeFilter would not give on success, so the 0 checked below proves that the
    // task ran.
    std::int32_t started = -1;
    // The running transition is ended first to free the screen for the quake. The fourth argument
    // of the quake, 0, is its duration and makes it endless.
    layered.layers.scheduler.Add(new ActOnceTask([&] {
        frame->Screen()->EndTransition(false);
        started = frame->StartQuakeFilter(7, 8, 9, 0, 10, 11, 1, 0);
    }));
    presenting.frames = 0;
    EXPECT_EQ(0, frame->WaitTransition(false));
    EXPECT_EQ(0, started);
    // The task steps during the one frame presented. The next pass finds an endless transition and
    // ends it without presenting another.
    EXPECT_EQ(1, presenting.frames);
    EXPECT_FALSE(frame->Screen()->InTransition());
    EXPECT_EQ(0u, frame->Scenario().endlessQuake);
}

// Covers the three results of the wait: 0 when the transition ends, 1 when it is cut short, and -1
// when the host quits.
TEST_F(TgsTransitionTest, WaitEndsWithTheTransitionOrIsCutShortAfterOneMoreFrame) {
    struct Case {
        const char* what;
        bool cut;
        int framesBeforeQuit;
        std::int32_t expected;
        int frames;
    };
    // The transition lasts 3 frames, so an undisturbed wait presents 3. With framesBeforeQuit at 1
    // the second frame reports the quit, giving -1 after 2 frames. A cut gives 1 after 2 frames,
    // the second being the one more frame; if that frame quits, the result is -1 again.
    const Case cases[] = {
        {"runs to its end", false, 1000, 0, 3},
        {"quit while waiting", false, 1, -1, 2},
        {"cut short", true, 1000, 1, 2},
        {"the frame after the cut quits", true, 1, -1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frame->CloseScreen();
        ASSERT_EQ(0, frame->OpenScreen(false));
        ComposeScene();
        TransitionLog::Get().framesBeforeEnd = 3;
        ASSERT_EQ(0, frame->CrossTransition(500));
        // Zeroed after the transition has started, so only frames presented by the wait are
        // counted.
        presenting.frames = 0;
        presenting.framesBeforeQuit = c.framesBeforeQuit;
        // Set once the transition is under way; set earlier, it would have skipped the transition
        // and left nothing to cut.
        frame->Modes().skipMode = c.cut ? 1 : 0;
        EXPECT_EQ(c.expected, frame->WaitTransition(c.cut));
        EXPECT_EQ(c.frames, presenting.frames);
        frame->Modes().skipMode = 0;
        presenting.framesBeforeQuit = 1000;
        // Leaves out the plain quit, for which no claim is made about the transition. After a cut
        // the transition must be over even when the extra frame quits.
        if (c.expected != -1 || c.cut) {
            EXPECT_FALSE(frame->Screen()->InTransition());
            EXPECT_EQ(0, frame->Transition().running);
        }
        // Brings every row to a finished change, including the one that quit, so the pages can be
        // compared in the same way.
        frame->FinishTransition();
        EXPECT_EQ(kChanged, PageState());
    }
}

// Counts file reads to tell a cached rule from a decoded one, and looks at a single pixel to tell
// which mirrors were applied.
TEST_F(TgsTransitionTest, RulePicturesAreDecodedOnceAndMirroredOnDemand) {
    testsupport::QpkWriter rules;
    rules.Add("SYS\\RULE001.ELG", RulePicture());
    rules.Add("SYS\\RULE002.ELG", RulePicture());
    ASSERT_TRUE(rules.Write(Game("RULE.QPK")));
    ASSERT_EQ(0, m_vfs.MountArchive("RULE.QPK", 0, false, true, nullptr));
    // Wraps the mounted file system and counts reads by path. It is installed after the archive is
    // mounted, through the global pointer.
    testsupport::CountingFileSystem counting(m_vfs);
    g_virtualFileSystem = &counting;
    const std::string one = "SYS\\RULE001.ELG";
    // A reference to the frame's own image. The same object is filled for each rule, so it shows
    // the current one without being fetched again.
    Image& rule = frame->Transition().ruleImage;

    ASSERT_EQ(0, frame->RuleTransition(1, 300, 0));
    // The second word is the address of the rule image, cut to 32 bits. The third shows that an
    // argument of 0 is set up as 32, while the 5 passed further down arrives unchanged.
    EXPECT_EQ((std::vector<std::int32_t>{300, static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(&rule)), 32}),
              Last().words);
    ASSERT_EQ(8, rule.Depth());
    EXPECT_EQ(1, rule.Row(0)[1]);
    // One load may take several reads, so the later checks use multiples of this number. It must
    // be above 0, or a path that never matched would let them pass.
    const int perLoad = counting.Reads(one);
    ASSERT_LT(0, perLoad);
    ASSERT_EQ(0, frame->RuleTransition(1, 300, 5));
    EXPECT_EQ(5, Last().words[2]);
    EXPECT_EQ(perLoad, counting.Reads(one)) << "the same rule again decodes nothing";

    // Op 91 then op 92: the next rule is read again and mirrored both ways.
    frame->OpTarget().SetRuleMirror(0, true);
    // The rule number is still 1, so the new mirror setting alone must make the cached picture
    // stale.
    ASSERT_EQ(0, frame->RuleTransition(1, 300, 0));
    EXPECT_EQ(2 * perLoad, counting.Reads(one));
    EXPECT_EQ(2, rule.Row(0)[1]) << "left-right";
    // Adds to the left-right mirror set before. Pixel (1, 0) now comes from (2, 3), which holds 2
    // + 4 * 3 = 14.
    frame->OpTarget().SetRuleMirror(1, true);
    ASSERT_EQ(0, frame->RuleTransition(1, 300, 0));
    EXPECT_EQ(3 * perLoad, counting.Reads(one));
    EXPECT_EQ(14, rule.Row(0)[1]) << "and top-bottom";
    frame->FinishTransition();

    // A rule that does not load caches nothing and shows the change at once.
    frame->CloseScreen();
    ASSERT_EQ(0, frame->OpenScreen(false));
    ComposeScene();
    TransitionLog::Get().made.clear();
    // The archive holds rules 1 and 2 only, so number 7 cannot load. A rule number of -1 then
    // stands for an empty cache.
    EXPECT_EQ(-1, frame->RuleTransition(7, 300, 0));
    EXPECT_EQ(-1, frame->Transition().ruleNumber);
    EXPECT_TRUE(TransitionLog::Get().made.empty());
    EXPECT_EQ(kChanged, PageState());
    const int missingReads = counting.Reads("SYS\\RULE007.ELG");
    // Asking again must go back to the file system, which doubles the count; a remembered failure
    // would leave it unchanged.
    EXPECT_EQ(-1, frame->RuleTransition(7, 300, 0));
    EXPECT_EQ(2 * missingReads, counting.Reads("SYS\\RULE007.ELG")) << "nothing was cached";
    // A failed load must not stop the next good rule from running.
    EXPECT_EQ(0, frame->RuleTransition(2, 300, 0));
    frame->FinishTransition();
    // The counting wrapper is a local object, so the global must point elsewhere before it goes
    // out of scope.
    g_virtualFileSystem = &m_vfs;
}

// Checks first which fields the copy takes over and which it leaves out, then that a filter on one
// page does not reach the picture the other page shares.
TEST_F(TgsTransitionTest, TheBackPageCopiesTheFrontAndAFilterUnsharesIt) {
    ComposeScene();
    ASSERT_EQ(0, frame->ScrollBackground(5, 7, 0));
    BackgroundLayer& front = frame->Background(0);
    // These fields get values unlike the back page's own, so the checks below can tell a copied
    // field from one left alone.
    front.tintClass = 2;
    front.animeRange = 3;
    front.animeFrame = 9;
    front.frozen = 1;
    std::strcpy(front.animeName, "OP.QAD");
    SpriteSlot* frontSlot = Slot(0, 0, 0);
    frontSlot->alpha = 90;
    frontSlot->animationArg = 4;
    // A separate copy of the pixels, since the image itself is about to be shared and then
    // filtered.
    std::unique_ptr<Image> original = CopyOf(front.image);

    ASSERT_EQ(0, frame->CopyFrontToBack());
    // The front was frozen while the copy was made, so the 0 found on the back page shows that
    // this field is not taken over.
    front.frozen = 0;
    const BackgroundLayer& back = frame->Background(1);
    EXPECT_EQ(front.image, back.image) << "one image object";
    EXPECT_EQ(static_cast<Surface*>(front.image), SourceOf(1));
    EXPECT_STREQ(front.name, back.name);
    EXPECT_EQ(2, back.tintClass);
    EXPECT_EQ(5, back.x);
    EXPECT_EQ(7, back.y);
    EXPECT_EQ(3, back.animeRange);
    EXPECT_EQ(9, back.animeFrame);
    EXPECT_EQ(0, back.frozen) << "the back page's own";
    EXPECT_STREQ("", back.animeName) << "the copy does not animate";
    const SpriteSlot* backSlot = Slot(0, 1, 0);
    EXPECT_STREQ("CHR/AKA01.ELG", backSlot->name);
    EXPECT_EQ(frontSlot->image, backSlot->image);
    ASSERT_NE(nullptr, backSlot->sprite);
    // The image is shared, but each page needs its own sprite, because a sprite belongs to the
    // list of one canvas.
    EXPECT_NE(frontSlot->sprite, backSlot->sprite);
    EXPECT_EQ(&CanvasOf(1)->Sprites(), backSlot->sprite->List());
    EXPECT_EQ(frontSlot->z, PriorityOf(*backSlot));
    EXPECT_EQ(90, backSlot->alpha);
    EXPECT_EQ(4, backSlot->animationArg);
    EXPECT_STREQ("", Slot(1, 1, 0)->name) << "the back's own slots went";
    EXPECT_STREQ("", Slot(0, 1, 1)->name);

    // Remembered before the filter runs, to see afterwards which page kept the shared image and
    // which got a new one.
    Image* const shared = back.image;
    ASSERT_EQ(0, frame->FilterBackground(1, 0, 0, 0, 1));
    EXPECT_EQ(shared, frame->Background(1).image);
    ASSERT_NE(shared, frame->Background(0).image) << "the front page took a copy first";
    EXPECT_TRUE(SamePixels(original.get(), frame->Background(0).image));
    // The canvas must be pointed at the new image as well, or it would go on drawing the one now
    // left to the back page.
    EXPECT_EQ(static_cast<Surface*>(frame->Background(0).image), SourceOf(0));
}

TEST_F(TgsTransitionTest, TheQuakeFilter) {
    // Without a background on the canvases only the scenes form can run.
    EXPECT_EQ(3, frame->StartQuakeFilter(1, 2, 3, 500, 5, 6, 0, 0));
    EXPECT_EQ(0, frame->StartQuakeFilter(1, 2, 3, 500, 5, 6, 1, 0));
    EXPECT_EQ((std::vector<std::int32_t>{1, 2, 3, 500, 5, 6}), Last().words);
    EXPECT_EQ("quake", Last().name);
    // A quake plays over the current page, so its end must not change the pages.
    EXPECT_FALSE(frame->Screen()->SwapsAtEnd());
    EXPECT_EQ(1, frame->Transition().running);
    EXPECT_EQ(0u, frame->Scenario().endlessQuake);
    frame->FinishTransition();
    // The cases below pass 0 for the scenes form and therefore need a background.
    ASSERT_EQ(0, frame->SetBackgroundImage("BG/BG03C.ELG", 0));

    struct Case {
        const char* what;
        std::int32_t duration;
        std::int32_t count;
        bool keepPriority;
        int hooks;
    };
    // The begin hook runs once only for a timed quake with a count above 0 and without
    // keepPriority. Each of the other rows breaks one of these three conditions and expects no
    // call.
    const Case cases[] = {
        {"the ops' count 0", 500, 0, false, 0},
        {"counted", 500, 2, false, 1},
        {"keeping the priority", 500, 2, true, 0},
        {"endless: no count", 0, 2, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        layered.layers.keepPriority = c.keepPriority;
        g_hooksBegun = 0;
        EXPECT_EQ(0, frame->StartQuakeFilter(7, 8, 9, c.duration, 10, 11, 0, c.count));
        EXPECT_EQ(c.hooks, g_hooksBegun);
        frame->FinishTransition();
    }
    layered.layers.keepPriority = false;

    // Endless: recorded for the state, and a wait only finishes it.
    ASSERT_EQ(0, frame->StartQuakeFilter(7, 8, 9, 0, 10, 11, 1, 0));
    EXPECT_EQ(1u, frame->Scenario().endlessQuake);
    EXPECT_EQ((std::vector<std::int32_t>{7, 8, 9, 11, 1}),
              std::vector<std::int32_t>(frame->Scenario().quakeWords, frame->Scenario().quakeWords + 5));
    presenting.frames = 0;
    EXPECT_EQ(0, frame->WaitTransition(false));
    // An endless transition would never end by itself, so the wait ends it before presenting a
    // frame and clears the record too.
    EXPECT_EQ(0, presenting.frames);
    EXPECT_FALSE(frame->Screen()->InTransition());
    EXPECT_EQ(0u, frame->Scenario().endlessQuake);

    // Skipping drops a timed filter, not an endless one; an unknown name gives 2.
    frame->Modes().skipMode = 1;
    TransitionLog::Get().made.clear();
    EXPECT_EQ(0, frame->StartQuakeFilter(7, 8, 9, 300, 10, 11, 1, 0));
    EXPECT_TRUE(TransitionLog::Get().made.empty());
    // Runs even while skipping, in contrast to the timed filter above, which returned 0 without
    // making a transition.
    EXPECT_EQ(0, frame->StartQuakeFilter(7, 8, 9, 0, 10, 11, 1, 0));
    EXPECT_EQ(1u, TransitionLog::Get().made.size());
    frame->FinishTransition();
    transitions.UnloadAll();
    // The same code that CrossTransition gives for a name that is not registered.
    EXPECT_EQ(2, frame->StartQuakeFilter(7, 8, 9, 0, 10, 11, 1, 0));
}

// A flash is two page changes in a row, so the front page must come back as it was.
TEST_F(TgsTransitionTest, ScreenFlashesChangeThePagesThroughTheFrame) {
    ComposeScene();
    const std::string before = PageState();
    // Each transition ends after one frame, so the two parts of the flash follow each other
    // without a long wait.
    TransitionLog::Get().framesBeforeEnd = 1;
    EXPECT_EQ(0, frame->FlashColour(TimeSpan::Of<600>(), 0xFFFFFF));
    ASSERT_EQ(2u, TransitionLog::Get().made.size());
    EXPECT_EQ("cross", TransitionLog::Get().made[0].name);
    // The 600 of the flash is split into 400 for the first change and 200 for the second.
    EXPECT_EQ(400, TransitionLog::Get().made[0].words[0]);
    EXPECT_EQ(200, TransitionLog::Get().made[1].words[0]);
    // There and back: the front page is the one it was; the back page is the flash colour.
    const std::string after = PageState();
    // Compares the text before "page 1", which is the front page alone; the back page is meant to
    // differ, since the flash colour replaced what it held.
    EXPECT_EQ(before.substr(0, before.find("page 1")), after.substr(0, after.find("page 1")));
    EXPECT_EQ(0xFFFFFFu, frame->Background(1).colour);
}

}  // namespace
}  // namespace tgsscreen
