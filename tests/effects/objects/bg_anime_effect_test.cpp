/*
 * Plays small hand-built animations through a background effect and checks which picture lies in
 * its composite after steps at chosen millisecond times. Pic and Ctl build frame lists, Load turns
 * a list into an animation in memory, and Start sets an effect up on screen 0, with a preloader
 * that by default loads on the calling thread so that the results do not depend on timing. Each
 * picture has its own colour, so Shown can read the current frame back as a letter and Play can
 * collect letters over several steps. The first step after a start sets the frame's clock, which
 * is why tests run a step at 1000 before they count periods from there. The animation, the
 * catch-up setting and the scheduler are shared by the cases of a test, so loops clear the
 * scheduler before they load or start again.
 */
#include "effects/objects/bg_anime_effect.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/files/preload_thread.h"
#include "graphics/data/qad_animation.h"
#include "graphics/device/screen_device.h"
#include "tests/effects/screen_effect_fixture.h"
#include "tests/support/animation_file_writer.h"
#include "tests/support/script_words.h"
#include "tools/content/qpk_writer.h"

namespace {

using namespace effecttest;
using testsupport::QadFrameSpec;
using testsupport::SignedWordOf;

// The composite is 8 x 6; every picture is a 2 x 2 square of one colour.
constexpr std::uint16_t kAnimeWidth = 8;
constexpr std::uint16_t kAnimeHeight = 6;
// The names lie one after another, each ended by its NUL, so a name takes 6 bytes and the picture
// k starts at offset 6k. Pic relies on that stride: a name of another length would shift the
// offsets behind it.
const char kNames[] = "A.ELG\0B.ELG\0C.ELG\0D.ELG\0E.ELG\0F.ELG";
constexpr int kPictures = 6;

// The shift binds tighter than the ors, so the letter's number times 0x21 lands in the green byte:
// 'A' gives 0xFF002140 and 'F' gives 0xFF00C640. No letter gives 0, which keeps an undrawn pixel
// of the composite apart from every picture.
std::uint32_t PictureColour(char name) { return 0xFF000000u | (0x21u * static_cast<std::uint32_t>(name - 'A' + 1)) << 8 | 0x40; }

// A picture frame: its index, how long it stays in milliseconds, its place in the composite and
// the offset of its name in kNames. 'C' gives index 2 and offset 12.
QadFrameSpec Pic(char name, std::int32_t time, std::int16_t x = 0, std::int16_t y = 0) {
    return QadFrameSpec{name - 'A', time, x, y, static_cast<std::uint32_t>((name - 'A') * 6)};
}
// A control frame has picture index -1, and its code takes the field that holds the time of a
// picture frame.
QadFrameSpec Ctl(std::int32_t code) { return QadFrameSpec{-1, code, 0, 0, 0}; }
// Separates one range from the next. The last range of a list may go without it, as the lists
// below show.
const QadFrameSpec kEnd = Ctl(0);
const QadFrameSpec kLabel = Ctl(1);
// Sends playback back to the label before it, until a change with code 5 releases the loop.
const QadFrameSpec kLoopBack = Ctl(2);

// Loads the batches it is given on the caller's thread, noting the slots it loads.
class InlinePreload : public PreloadThread {
public:
    // Loading is complete when this returns, so a test can look at the loaded slots and step at
    // once without waiting for a thread.
    std::int32_t Start() override {
        Run();
        return kStarted;
    }
    bool KeepRunning() override { return true; }
    // Slot numbers in the order in which they were loaded, across all batches since the effect was
    // made.
    std::vector<std::uint16_t> loaded;

protected:
    void BeforeLoad(std::uint16_t slot) override { loaded.push_back(slot); }
};

// Holds the animation, the effect under test and the picture files on disk. The effect is made by
// Start and belongs to the scheduler once its setup succeeded; the fixture keeps just a pointer
// that empties when the task is deleted.
class BgAnimeTest : public ScreenEffectTest {
protected:
    void SetUp() override {
        ScreenEffectTest::SetUp();
        // The temporary vector lives until the end of this statement, long enough for the call to
        // read its one word. Catch-up is a setting outside the fixture, so it is put to 0 here and
        // again in TearDown; a test that turns it on would otherwise change the ones after it.
        SetAnimeCatchUp(std::vector<std::int32_t>{0}.data());
        ASSERT_TRUE(CreateDirectoryA(Game("ANIME").c_str(), nullptr));
        for (int k = 0; k < kPictures; ++k) {
            const char name = static_cast<char>('A' + k);
            ASSERT_TRUE(testsupport::WriteFile(Game("ANIME\\") + name + ".ELG", PictureFile(name)));
        }
    }
    void TearDown() override {
        // The pointer lets go before the base class takes the scheduler and screens down.
        m_effect.Reset();
        SetAnimeCatchUp(std::vector<std::int32_t>{0}.data());
        ScreenEffectTest::TearDown();
    }

    static std::vector<std::uint8_t> PictureFile(char name) {
        // A 32-bit picture, 2 x 2, with the same colour in its four pixels, so a test may sample
        // whichever of them suits it.
        return testsupport::EncodeElgPicture(32, 2, 2, std::vector<std::uint32_t>(4, PictureColour(name)));
    }
    // An animation of `ranges` ranges; the header's slot and range-length words say `h4`, `h5`.
    void Load(const std::vector<QadFrameSpec>& frames, std::uint16_t ranges = 1, std::uint16_t h4 = 8,
              std::uint16_t h5 = 16) {
        // The range count must agree with the kEnd marks in the frames. The last two words can be
        // given too small on purpose, to see that the effect does not size its tables by them.
        const std::uint16_t header[6] = {kAnimeWidth, kAnimeHeight, 0, ranges, h4, h5};
        // sizeof counts the literal's closing NUL as well, which ends the last name: 6 names of 6
        // bytes make 36.
        const testsupport::AnimationFile file =
            testsupport::WriteQad(header, std::vector<char>(kNames, kNames + sizeof(kNames)), frames, {});
        ASSERT_EQ(0, m_qad.LoadFromMemory(file.bytes.data(), static_cast<std::uint32_t>(file.bytes.size())));
    }
    // Sets an effect up on screen 0: 0 or Setup's code (the effect is then deleted).
    std::int32_t Start(std::int32_t range, std::int32_t frame, bool loop, bool now,
                       std::unique_ptr<PreloadThread> preload = nullptr, const char* folder = "ANIME") {
        if (!preload) {
            auto inlinePreload = std::make_unique<InlinePreload>();
            // The plain pointer is taken before ownership moves to the effect. It is good for as
            // long as that effect lives, and it is not updated when a test passes its own
            // preloader.
            m_preload = inlinePreload.get();
            preload = std::move(inlinePreload);
        }
        auto* effect = new BgAnimeEffect(std::move(preload));
        // The six words as Setup reads them: animation, folder, range, start frame, loop flag and
        // play-now flag. The animation goes in by address, so m_qad has to stay loaded while the
        // effect plays.
        const std::int32_t words[6] = {SignedWordOf(&m_qad), TextWord(folder), range, frame, loop ? 1 : 0, now ? 1 : 0};
        const std::int32_t code = effect->Setup(&m_scheduler, &m_screen[0], words);
        if (code != 0) {
            // After a refused setup the scheduler does not hold the effect, so it is deleted here;
            // m_effect keeps what it had before.
            effect->DeletingDestructor(1);
            return code;
        }
        m_effect.Reset(effect);
        return 0;
    }
    // For code 0 the two extra words are the range to load and the start frame counted within that
    // range; the other codes are sent with zeros there.
    std::int32_t Change(std::int32_t code, std::int32_t a = 0, std::int32_t b = 0) {
        const std::int32_t words[3] = {code, a, b};
        return m_effect->ChangeParams(words);
    }
    // Selectors used here: 0 the state, 1 looping at a label, 2 the current range, 3 the current
    // frame counted over the whole file, 4 the next label in the range, 5 the next range that has
    // a label.
    std::int32_t Query(std::int32_t which) { return m_effect->Control(&which); }
    std::uint32_t CompositeAt(std::int32_t x, std::int32_t y) {
        // The row is read as 32-bit pixels and the coordinates are not checked, so they must lie
        // inside 8 x 6.
        return reinterpret_cast<const std::uint32_t*>(m_effect->Composite().Row(y))[x];
    }
    bool CanvasShowsComposite() {
        Surface* source = nullptr;
        CanvasOf(0)->GetBackground(&source, nullptr, nullptr, nullptr, nullptr, nullptr);
        // The effect is tested first because Composite cannot be asked for once the scheduler has
        // deleted it. The comparison is by address: a canvas with an equal picture of its own
        // would not count.
        return m_effect && source == &m_effect->Composite();
    }
    // The picture at (0, 0) of the composite, as its letter ('?' for none).
    char Shown() {
        for (int k = 0; k < kPictures; ++k)
            if (CompositeAt(0, 0) == PictureColour(static_cast<char>('A' + k))) return static_cast<char>('A' + k);
        return '?';
    }
    // The letters shown at the steps at t0 + period, t0 + 2 period, ...
    std::string Play(std::uint32_t t0, std::uint32_t period, int steps) {
        std::string shown;
        for (int i = 1; i <= steps; ++i) {
            // The first step is one period after t0, so a caller must already have run a step at
            // t0. Play(1000, 100, 4) steps at 1100, 1200, 1300 and 1400. A '-' marks a step after
            // which the effect no longer exists.
            m_scheduler.RunDue(t0 + i * period);
            shown += m_effect ? Shown() : '-';
        }
        return shown;
    }

    QadAnimation m_qad;
    InlinePreload* m_preload = nullptr;
    TaskPointer<BgAnimeEffect> m_effect;
};

// The three squares touch nothing of each other: (0,0), (3,2) and (6,4), the last filling the
// bottom right corner of the 8 x 6 composite. What is drawn stays, so at the end all three are
// visible together.
TEST_F(BgAnimeTest, FramesAreDrawnIntoTheCompositeAtTheirPositionsAndTheCanvasShowsIt) {
    Load({Pic('A', 100, 0, 0), Pic('B', 100, 3, 2), Pic('C', 100, 6, 4)});
    ASSERT_EQ(0, Start(0, 0, false, true));
    EXPECT_EQ(BgAnimeEffect::kPlaying, Query(0));
    EXPECT_TRUE(CanvasShowsComposite());
    EXPECT_EQ(PictureColour('A'), CompositeAt(1, 1));
    EXPECT_EQ(0u, CompositeAt(3, 2)) << "B is not drawn yet";
    m_scheduler.RunDue(1000);  // the first step starts the frame's clock
    m_scheduler.RunDue(1099);
    EXPECT_EQ(0, Query(3));
    m_scheduler.RunDue(1100);
    EXPECT_EQ(1, Query(3));
    EXPECT_EQ(PictureColour('B'), CompositeAt(3, 2));
    EXPECT_EQ(PictureColour('B'), CompositeAt(4, 3));
    EXPECT_EQ(PictureColour('A'), CompositeAt(0, 0)) << "earlier frames stay under later ones";
    m_scheduler.RunDue(1200);
    EXPECT_EQ(PictureColour('C'), CompositeAt(7, 5));
    // The view is stored row by row with kWidth pixels to a row, so index 2 * kWidth + 3 is the
    // point (3, 2), where B was drawn.
    const std::vector<std::uint32_t> view = Rendered(0);
    EXPECT_EQ(PictureColour('A'), view[0]);
    EXPECT_EQ(PictureColour('B'), view[2 * kWidth + 3]);
    EXPECT_EQ(PictureColour('C'), view[5 * kWidth + 7]);
}

// With three frames of 100 ms the steps at 1100 and 1200 show B and C. At 1300 the frames run out:
// without the flag C stays and the state is stopped, with it A comes again and B follows at 1400.
TEST_F(BgAnimeTest, TheLoopFlagStartsAgainAtTheFirstFrame) {
    const struct {
        bool loop;
        const char* shown;
        std::uint8_t state;
    } cases[] = {{false, "BCCC", BgAnimeEffect::kStopped}, {true, "BCAB", BgAnimeEffect::kPlaying}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loop);
        m_scheduler.Clear();
        Load({Pic('A', 100), Pic('B', 100), Pic('C', 100)});
        ASSERT_EQ(0, Start(0, 0, c.loop, true));
        m_scheduler.RunDue(1000);
        EXPECT_EQ(c.shown, Play(1000, 100, 4));
        EXPECT_EQ(c.state, Query(0));
        EXPECT_TRUE(CanvasShowsComposite()) << "the end of the frames keeps the last one shown";
    }
}

// The clock starts at 1000. A step at 1250 without catch-up moves to frame 1 and counts its 100 ms
// from then, so the next is due at 1350. With catch-up the frames due at 1100 and 1200 are both
// passed and the old rhythm holds, giving 1300. At 3000 ms late the catch-up is given up and the
// step itself becomes the new start, giving 4100.
TEST_F(BgAnimeTest, CatchUpPassesEveryFrameDueButAtMostOneAfterALongDelay) {
    const struct {
        bool catchUp;
        std::uint32_t late;
        std::int32_t frame;      // the frame shown after the late step
        std::uint32_t nextDue;   // when the frame after it comes
    } cases[] = {
        {false, 250, 1, 1350}, {true, 250, 2, 1300},    // 250 ms late: one frame, or two caught up
        {false, 3000, 1, 4100}, {true, 3000, 1, 4100},  // far behind: one frame either way
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.catchUp << " " << c.late);
        m_scheduler.Clear();
        SetAnimeCatchUp(std::vector<std::int32_t>{c.catchUp ? 1 : 0}.data());
        Load({Pic('A', 100), Pic('B', 100), Pic('C', 100), Pic('D', 100), Pic('E', 100)});
        ASSERT_EQ(0, Start(0, 0, true, true));
        m_scheduler.RunDue(1000);
        m_scheduler.RunDue(1000 + c.late);
        EXPECT_EQ(c.frame, Query(3));
        // One millisecond before the due time the frame must still be the old one, which fixes the
        // due time exactly.
        m_scheduler.RunDue(c.nextDue - 1);
        EXPECT_EQ(c.frame, Query(3));
        m_scheduler.RunDue(c.nextDue);
        EXPECT_EQ(c.frame + 1, Query(3));
    }
}

// The frames are numbered with the controls: label 0, A 1, B 2, loop back 3, C 4, D 5. Controls
// take no time, so A is shown at the start and B is followed by A after its own 100 ms.
TEST_F(BgAnimeTest, ALabelLoopRepeatsUntilCode5ReleasesIt) {
    Load({kLabel, Pic('A', 100), Pic('B', 100), kLoopBack, Pic('C', 100), Pic('D', 100)});
    ASSERT_EQ(0, Start(0, 0, false, true));
    EXPECT_EQ('A', Shown());
    m_scheduler.RunDue(1000);
    EXPECT_EQ("BABAB", Play(1000, 100, 5));
    EXPECT_EQ(1, Query(1)) << "looping at the label";
    EXPECT_EQ(0, Change(5));
    EXPECT_EQ(0, Query(1));
    // Play goes on from the last step at 1500. The loop back is now passed over, C comes at 1600
    // and D at 1700, and the end of the range leaves D in the composite.
    EXPECT_EQ("CDDD", Play(1500, 100, 4));
    EXPECT_EQ(BgAnimeEffect::kStopped, Query(0));
}

TEST_F(BgAnimeTest, CodesThatDoNotFitTheStateAreRefusedAndChangeNothing) {
    Load({Pic('A', 100), Pic('B', 100)});
    // Range -1 sets the effect up without loading a range. It is then stopped and the canvas is
    // left as it was until a range is loaded and started.
    ASSERT_EQ(0, Start(-1, 0, false, false));
    EXPECT_EQ(BgAnimeEffect::kStopped, Query(0));
    EXPECT_EQ(3, Change(1)) << "start without a loaded range";
    EXPECT_EQ(3, Change(2)) << "pause while stopped";
    EXPECT_EQ(3, Change(3)) << "resume while stopped";
    EXPECT_EQ(3, Change(5)) << "no label";
    // The known codes run from 0 to 5, so 6 and -1 are the nearest values outside them. They give
    // 2, while a known code in the wrong state gives 3.
    EXPECT_EQ(2, Change(6));
    EXPECT_EQ(2, Change(-1));
    EXPECT_EQ(BgAnimeEffect::kStopped, Query(0));
    EXPECT_FALSE(CanvasShowsComposite());
    EXPECT_EQ(0, Change(0, 0, 1));
    EXPECT_EQ(BgAnimeEffect::kReady, Query(0));
    EXPECT_EQ(1, Query(3)) << "the start frame given";
    EXPECT_EQ(0, Change(1));
    EXPECT_EQ('B', Shown());
    EXPECT_EQ(3, Change(3)) << "resume while playing";
    EXPECT_EQ(0, Change(2));
    EXPECT_EQ(BgAnimeEffect::kPaused, Query(0));
    m_scheduler.RunDue(5000);
    EXPECT_EQ(1, Query(3)) << "paused";
    EXPECT_EQ(0, Change(3));
    // Stopping by code takes the composite off the canvas, unlike an animation that reaches its
    // last frame, which stays on view.
    EXPECT_EQ(0, Change(4));
    EXPECT_EQ(BgAnimeEffect::kStopped, Query(0));
    EXPECT_FALSE(CanvasShowsComposite()) << "stopping hides the animation";
}

// What counts is whether a step begins on the zero-length frame B. Without catch-up the step at
// 1100 ends on B and later steps begin there, so it holds; starting on B does the same with
// catch-up on. In the last case the step at 1100 leaves A, passes B at once and ends on C, and
// 1200 gives A again.
TEST_F(BgAnimeTest, AFrameOfDurationZeroHoldsTheAnimationWhenAStepStartsOnIt) {
    const struct {
        bool catchUp;
        std::int32_t startFrame;
        const char* shown;
    } cases[] = {
        {false, 0, "BBBB"},
        {true, 1, "BBBB"},
        // Catching up, a step passes every frame whose time has come, one of no time included.
        {true, 0, "CACA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.catchUp << " " << c.startFrame);
        m_scheduler.Clear();
        SetAnimeCatchUp(std::vector<std::int32_t>{c.catchUp ? 1 : 0}.data());
        Load({Pic('A', 100), Pic('B', 0), Pic('C', 100)});
        ASSERT_EQ(0, Start(0, c.startFrame, true, true));
        m_scheduler.RunDue(1000);
        EXPECT_EQ(c.shown, Play(1000, 100, 4));
    }
}

TEST_F(BgAnimeTest, QueriesFindTheNextLabelInTheRangeAndTheNextRangeWithOne) {
    // Numbered over the file, A is 0, C is 3, D is 5 and the label is 6. The start frame given to
    // code 0 is counted within its range, which is why range 2 with frame 0 answers 5.
    Load({Pic('A', 100), Pic('B', 100), kEnd, Pic('C', 100), kEnd, Pic('D', 100), kLabel, Pic('E', 100), kLoopBack}, 3);
    ASSERT_EQ(0, Start(0, 0, false, true));
    EXPECT_EQ(0, Query(2));
    EXPECT_EQ(-1, Query(4)) << "no label left in range 0";
    EXPECT_EQ(2, Query(5)) << "range 1 has none, range 2 has one";
    EXPECT_EQ(-2, Query(6));
    ASSERT_EQ(0, Change(0, 2, 0));
    EXPECT_EQ(5, Query(3));
    EXPECT_EQ(6, Query(4));
    EXPECT_EQ(-1, Query(5)) << "no later range";
}

TEST_F(BgAnimeTest, RangesPlayFromBothRowsOfPreloadSlots) {
    // Three ranges of two pictures each: row 0 is slots 0-1, row 1 slots 2-3.
    Load({Pic('A', 100), Pic('B', 100), Pic('A', 100), kEnd, Pic('C', 100), Pic('D', 100), kEnd, Pic('E', 100),
          Pic('F', 100)},
         3);
    ASSERT_EQ(0, Start(0, 0, true, true));
    EXPECT_EQ(2, m_effect->ImagesPerRow());
    EXPECT_EQ(0, m_effect->RowRange(0));
    EXPECT_EQ(1, m_effect->RowRange(1));
    // Setup loads the starting range and the one after it, two slots to a row. Range 0 shows A
    // twice yet needs a single slot for it, so slots follow distinct pictures and not frames.
    EXPECT_EQ((std::vector<std::uint16_t>{0, 1, 2, 3}), m_preload->loaded);
    m_scheduler.RunDue(1000);
    // One pass is A B A C D E F, seven frames. With three ranges and two rows, a range changes its
    // row on each pass: range 2 is in row 0 first, and in row 1 when E comes the second time.
    EXPECT_EQ("BACDEFABACDE", Play(1000, 100, 12));
    EXPECT_EQ(2, Query(2)) << "E is range 2's";
    EXPECT_EQ(1, m_effect->CurrentRow()) << "the rows alternate: range 2 is in row 1 on the second pass";
}

TEST_F(BgAnimeTest, AnUnknownControlCodeEndsTheEffectWith3) {
    Load({Pic('A', 100), Ctl(7), Pic('B', 100)});
    for (bool catchUp : {false, true}) {
        SCOPED_TRACE(catchUp);
        m_scheduler.Clear();
        SetAnimeCatchUp(std::vector<std::int32_t>{catchUp ? 1 : 0}.data());
        ASSERT_EQ(0, Start(0, 0, false, true));
        // Step is called directly so that its result can be read; through the scheduler a result
        // other than 0 would delete the effect before the checks.
        EXPECT_EQ(0, m_effect->Step(1000));
        EXPECT_EQ(3, m_effect->Step(1100));
        EXPECT_FALSE(CanvasShowsComposite());
    }
    m_scheduler.Clear();
    ASSERT_EQ(0, Start(0, 0, false, true));
    m_scheduler.RunDue(1000);
    m_scheduler.RunDue(1100);
    EXPECT_FALSE(m_effect) << "the scheduler deleted it";
    Surface* source = nullptr;
    CanvasOf(0)->GetBackground(&source, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(nullptr, source);
}

// A step may pass at most frame-count + 1 frames that take no time in a row.
TEST_F(BgAnimeTest, FramesThatTakeNoTimeCannotHoldAStep) {
    // Each list starts with A for 100 ms, so the step at 1000 just sets the clock and the one at
    // 1100 runs into the frames without time. The result -1 ends the effect and takes the
    // composite off the canvas.
    const struct {
        const char* what;
        std::vector<QadFrameSpec> frames;
        bool catchUp;
        std::int32_t result;
    } cases[] = {
        {"a label looping back at once", {Pic('A', 100), kLabel, kLoopBack}, false, -1},
        {"a label looping back at once", {Pic('A', 100), kLabel, kLoopBack}, true, -1},
        {"pictures of no time in a label loop", {Pic('A', 100), kLabel, Pic('B', 0), Pic('C', 0), kLoopBack}, true, -1},
        // Without catch-up a step stops at the next picture, which then holds.
        {"pictures of no time in a label loop", {Pic('A', 100), kLabel, Pic('B', 0), Pic('C', 0), kLoopBack}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << ", catch-up " << c.catchUp);
        m_scheduler.Clear();
        SetAnimeCatchUp(std::vector<std::int32_t>{c.catchUp ? 1 : 0}.data());
        Load(c.frames);
        ASSERT_EQ(0, Start(0, 0, true, true));
        EXPECT_EQ(0, m_effect->Step(1000));
        EXPECT_EQ(c.result, m_effect->Step(1100));
        EXPECT_EQ(c.result == 0, CanvasShowsComposite());
    }
}

TEST_F(BgAnimeTest, FramesThatTakeTimeAreNotLimited) {
    // 40 frames of 10 ms in a label loop, caught up over 990 ms: 99 frames in one step.
    std::vector<QadFrameSpec> frames = {kLabel};
    for (int i = 0; i < 20; ++i) {
        frames.push_back(Pic('A', 10));
        frames.push_back(Pic('B', 10));
    }
    frames.push_back(kLoopBack);
    Load(frames);
    SetAnimeCatchUp(std::vector<std::int32_t>{1}.data());
    ASSERT_EQ(0, Start(0, 0, true, true));
    EXPECT_EQ(1, Query(3));
    EXPECT_EQ(0, m_effect->Step(1000));
    // 990 ms behind is still caught up in full, while the earlier test shows that 3000 ms behind
    // is not.
    EXPECT_EQ(0, m_effect->Step(1990));
    // 99 frames on from frame 1 through the 40-frame loop: 19 on, frame 20.
    EXPECT_EQ(20, Query(3));
    EXPECT_EQ('B', Shown());
}

TEST_F(BgAnimeTest, TablesAreSizedFromTheRangesNotFromAnUnderstatingHeader) {
    // The header claims one picture slot per range and ranges of one frame.
    Load({Pic('A', 100), Pic('B', 100), Pic('C', 100), Pic('D', 100), Pic('B', 100), Pic('E', 100)}, 1, 1, 1);
    ASSERT_EQ(0, Start(0, 0, false, true));
    // Six frames use five distinct pictures, B being there twice, so a row needs five slots and
    // the map six places although the header says 1 for both.
    EXPECT_EQ(5, m_effect->ImagesPerRow());
    EXPECT_EQ(6, m_effect->MapLength());
    m_scheduler.RunDue(1000);
    EXPECT_EQ("BCDBE", Play(1000, 100, 5));
}

TEST_F(BgAnimeTest, PicturesComeFromAFolderOrAnArchive) {
    for (bool archive : {false, true}) {
        SCOPED_TRACE(archive);
        m_scheduler.Clear();
        if (archive) {
            // Other colours under the same names, in a folder only the archive has.
            testsupport::QpkWriter qpk;
            // The archive's A.ELG has the colour of C and its B.ELG that of D. Shown goes by
            // colour, so "CD" proves that the pictures came from the archive.
            qpk.Add("PACKED\\A.ELG", PictureFile('C'));
            qpk.Add("PACKED\\B.ELG", PictureFile('D'));
            ASSERT_TRUE(qpk.Write(Game("DATA.QPK")));
            ASSERT_EQ(0, m_vfs.MountArchive("DATA.QPK", 0, false, true, nullptr));
        }
        Load({Pic('A', 100), Pic('B', 100)});
        ASSERT_EQ(0, Start(0, 0, false, true, nullptr, archive ? "PACKED" : "ANIME"));
        std::string shown(1, Shown());
        m_scheduler.RunDue(1000);
        shown += Play(1000, 100, 1);
        EXPECT_EQ(archive ? "CD" : "AB", shown);
    }
}

// Runs the loader on its own thread (left out under the emulation).
TEST_F(BgAnimeTest, TheLoaderThreadFillsBothRows) {
    Load({Pic('A', 100), Pic('B', 100), kEnd, Pic('C', 100), Pic('D', 100)}, 2);
    ASSERT_EQ(0, Start(0, 0, true, true, std::make_unique<PreloadThread>()));
    // Start asks for play at once, so the first picture must be there when Setup returns, even
    // with the loading done by another thread.
    EXPECT_EQ('A', Shown());
    m_scheduler.RunDue(1000);
    EXPECT_EQ("BCDABC", Play(1000, 100, 6));
}

TEST_F(BgAnimeTest, SetupCodes) {
    Load({Pic('A', 100), kEnd, kLabel, kEnd}, 2);
    // One effect serves the refused calls in turn, which shows that a refusal for a bad argument
    // leaves it fit for another try.
    auto* effect = new BgAnimeEffect;
    std::int32_t words[6] = {SignedWordOf(&m_qad), TextWord("ANIME"), -1, 0, 0, 0};
    EXPECT_EQ(1, effect->Setup(nullptr, &m_screen[0], words));
    words[0] = 0;
    EXPECT_EQ(1, effect->Setup(&m_scheduler, &m_screen[0], words)) << "no animation";
    words[0] = SignedWordOf(&m_qad);
    words[1] = 0;
    EXPECT_EQ(1, effect->Setup(&m_scheduler, &m_screen[0], words)) << "no folder";
    words[1] = TextWord("ANIME");
    // Queued by hand first, so the Add inside Setup is refused. From here the scheduler holds the
    // effect, and the Clear below disposes of it; it is not deleted here.
    ASSERT_EQ(0, m_scheduler.Add(effect, 0, 0, 0));
    EXPECT_EQ(4, effect->Setup(&m_scheduler, &m_screen[0], words)) << "the scheduler refuses it";
    m_scheduler.Clear();
    EXPECT_EQ(3, Start(1, 0, false, true)) << "range 1 has no picture";
    EXPECT_FALSE(CanvasShowsComposite());
    ASSERT_EQ(0, Start(0, 0, false, true));
    EXPECT_EQ(2, m_effect->Setup(&m_scheduler, &m_screen[0], words)) << "set up already";
    m_effect->Finish();
    EXPECT_EQ(BgAnimeEffect::kStopped, Query(0));
    Surface* source = nullptr;
    CanvasOf(0)->GetBackground(&source, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(nullptr, source) << "Finish hides the animation";
}

// The composite shows on the canvas of a screen the device lists; an exchange of backgrounds with
// the partner (255, the end of a transition that exchanges them) moves it to the partner's
// canvas, where the effect does not look for it. When the effect goes and frees it, the partner's
// canvas lets go of it.
TEST_F(BgAnimeTest, ACompositeAnExchangeMovedLeavesThePartnersCanvasWhenTheEffectGoes) {
    ScreenDevice device;
    MemoryScreen* shown = nullptr;
    MemoryScreen* partner = nullptr;
    ASSERT_EQ(0, device.CreateGdiScreenSimple(&shown, kWidth, kHeight, 32, 1));
    ASSERT_EQ(0, device.CreateGdiScreenSimple(&partner, kWidth, kHeight, 32, 1));
    Load({Pic('A', 100), Pic('B', 100), kEnd});
    // Made by hand instead of through Start, because it has to sit on a screen the device lists
    // and not on the fixture's own.
    auto* const effect = new BgAnimeEffect(std::make_unique<InlinePreload>());
    const std::int32_t words[6] = {SignedWordOf(&m_qad), TextWord("ANIME"), 0, 0, 1, 1};
    ASSERT_EQ(0, effect->Setup(&m_scheduler, shown, words));
    shown->ExchangeBackgrounds(partner);
    Surface* background = nullptr;
    partner->GetCanvas()->GetBackground(&background, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(&effect->Composite(), background);
    // This deletes the effect, so from here just the partner's canvas is looked at. It also comes
    // before the device and its screens go out of scope at the end of the test.
    m_scheduler.Clear();
    partner->GetCanvas()->GetBackground(&background, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(nullptr, background) << "the partner let go of the freed composite";
}

}  // namespace
