/*
 * Plays sounds through a StreamingSoundBuffer on a fake sound device and checks the bytes that its
 * ring gives out while a refill thread keeps it filled. The fixture writes the source files. A
 * test then opens the buffer, starts it and moves playback on itself: Step advances the ring, sets
 * the thread's event and waits for the answer, so the pace comes from the test and not from a real
 * clock. Played() keeps growing over stops and restarts, so tests that play more than once note
 * its size first and compare only what came after. The suite runs once with position notifications
 * and once without.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "framework/runtime/time_span.h"
#include "framework/sound/streaming_sound_buffer.h"
#include "tests/framework/sound/fake_sound_fixture.h"
#include "tests/support/fake_clock.h"

namespace {

using testsupport::FakeSoundBuffer;
using testsupport::TsndSound;

// Only a guard against a hang: a step returns as soon as the refill thread has answered, which
// takes long on a loaded machine under an emulator.
constexpr DWORD kWaitMs = 30000;

std::vector<std::uint8_t> Concat(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The first `count` bytes of `head` followed by `loop` repeated.
std::vector<std::uint8_t> HeadThenRepeat(const std::vector<std::uint8_t>& head,
                                         const std::vector<std::uint8_t>& loop, std::size_t count) {
    // The smaller of the two lengths keeps the end iterator inside `head` when fewer bytes are
    // wanted than it has.
    std::vector<std::uint8_t> all(head.begin(), head.begin() + std::min(count, head.size()));
    // `loop` must not be empty, or `take` stays 0 and this never ends. With a head of 66150 bytes,
    // a loop of 110250 and a count of 200000, the first turn adds 110250 bytes and the second the
    // last 23600.
    while (all.size() < count) {
        const std::size_t take = std::min(count - all.size(), loop.size());
        all.insert(all.end(), loop.begin(), loop.begin() + take);
    }
    return all;
}

// The parameter says whether the buffer asks for position notifications. Expectations that differ
// between the two modes test GetParam(); the others must hold in both.
class StreamingSoundBufferTest : public FakeSoundTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        FakeSoundTest::SetUp();
        // The switch is static and outlives a buffer, so it is set anew for each test and before
        // any Open.
        StreamingSoundBuffer::SetUseNotifications(GetParam());
        m_intro.tag = 1;
        m_intro.frames = 33075;  // 1.5 s
        m_loop.tag = 2;
        // Both sounds keep the default format of 44100 bytes a second, so they can be streamed one
        // after the other. Their data is 66150 and 110250 bytes, 176400 together.
        m_loop.frames = 55125;   // 2.5 s
        WriteTsnd("intro.tsn", m_intro);
        WriteTsnd("loop.tsn", m_loop);
    }
    void TearDown() override {
        // The decoders live in the plug-in, which goes with the host.
        m_buffer.Release();
        FakeSoundTest::TearDown();
    }

    // Opens the buffer and finds its ring among the fake's buffers.
    FakeSoundBuffer* Open(const char* first, const char* second) {
        // This helper returns a value, so it can't use the ASSERT macros, which need a void
        // function. A failed Open is recorded and the test goes on.
        EXPECT_EQ(0, m_buffer.Open(first, second));
        FakeSoundBuffer* ring = m_fake.LastBuffer();
        EXPECT_EQ(m_buffer.GetBuffer(), static_cast<IDirectSoundBuffer*>(ring));
        return ring;
    }

    // Plays `bytes` of the ring, wakes the refill thread and waits (bounded) until it has
    // answered with an Unlock or stopped the buffer; false when it did not.
    bool Step(FakeSoundBuffer* ring, std::uint32_t bytes) {
        // The count is read before the thread is woken. Read later, it could already include the
        // answer, and the wait would be for one that never comes.
        const std::uint32_t unlocks = ring->Unlocks();
        ring->Advance(bytes);
        // The event is set by hand in both modes, so the thread wakes even when the step reaches
        // no notification offset. A step of 22050 bytes from the start ends halfway to the first
        // one at 44100.
        SetEvent(m_buffer.Event());
        return ring->WaitForUnlocksOrStop(unlocks + 1, kWaitMs);
    }

    // Steps until the refill thread stops the buffer itself (a step may find it stopping, so
    // the count is not exact); false when it still plays after `most` steps.
    bool StepUntilStopped(FakeSoundBuffer* ring, std::uint32_t bytes, int most) {
        for (int i = 0; i < most && ring->IsPlaying(); ++i) {
            if (!Step(ring, bytes)) return false;
        }
        // The loop also ends when the steps run out, so the result comes from this wait: a ring
        // that still plays then gives false after the time limit.
        return ring->WaitForStop(kWaitMs);
    }

    // Members are destroyed in reverse order, so the buffer goes before the two sound
    // descriptions.
    TsndSound m_intro;
    TsndSound m_loop;
    StreamingSoundBuffer m_buffer;
};

TEST_P(StreamingSoundBufferTest, OpensARingOfFourSecondsWithItsNotifications) {
    FakeSoundBuffer* ring = Open("intro.tsn", "loop.tsn");
    // Four seconds at 22050 frames of 2 bytes are 176400 bytes.
    EXPECT_EQ(176400u, ring->Size());
    EXPECT_EQ(GetParam(), m_buffer.NotifyActive());
    EXPECT_EQ(GetParam(), (ring->Flags() & DSBCAPS_CTRLPOSITIONNOTIFY) != 0);
    const std::vector<DSBPOSITIONNOTIFY> positions = ring->NotifyPositions();
    if (GetParam()) {
        ASSERT_EQ(5u, positions.size());
        // One offset for each quarter of the ring, 44100 bytes apart. The last is one byte short
        // of 176400 because an offset must lie inside the buffer. The stop entry makes the event
        // fire when the ring stops, too.
        const DWORD offsets[] = {44100, 88200, 132300, 176399, static_cast<DWORD>(DSBPN_OFFSETSTOP)};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(offsets[i], positions[i].dwOffset);
            EXPECT_EQ(m_buffer.Event(), positions[i].hEventNotify);
        }
    } else {
        EXPECT_TRUE(positions.empty());
    }
    // The length covers both files: 66150 + 110250 bytes, or 1500 + 2500 ms. That it equals the
    // ring's size here comes from the chosen sounds.
    EXPECT_EQ(m_intro.DataSize() + m_loop.DataSize(), m_buffer.Length());
    EXPECT_EQ(4000u, m_buffer.LengthMs());
    EXPECT_TRUE(m_buffer.IsStreaming());
}

TEST_P(StreamingSoundBufferTest, IntroThenTheSecondFileOnceThenStopAndRewind) {
    FakeSoundBuffer* ring = Open("intro.tsn", "loop.tsn");
    ASSERT_EQ(0, m_buffer.Play());
    // The two files last 4 s, which is eight steps of half a second. The limit of twelve leaves
    // room for the steps in which the thread notices the end.
    ASSERT_TRUE(StepUntilStopped(ring, 22050, 12));
    const std::vector<std::uint8_t> played = ring->Played();
    const std::vector<std::uint8_t> expected =
        Concat({testsupport::TsndPcm(m_intro), testsupport::TsndPcm(m_loop)});
    // The ring may run past the end of the sound before the thread stops it, so more bytes than
    // expected are allowed, but the surplus must be zeros and not old ring contents.
    ASSERT_GE(played.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), played.begin()));
    EXPECT_TRUE(std::all_of(played.begin() + expected.size(), played.end(),
                            [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(0, m_buffer.PositionMs());

    // Rewound: it plays from the start again.
    ASSERT_EQ(0, m_buffer.Play());
    ASSERT_TRUE(Step(ring, 22050));
    const std::vector<std::uint8_t> again = ring->Played();
    // Played() still holds the first run, so the restart is looked for in its last 22050 bytes.
    EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + 22050, again.end() - 22050));
    EXPECT_EQ(0, m_buffer.StopAndRewind());
    EXPECT_FALSE(m_buffer.IsRefillThreadRunning());
}

TEST_P(StreamingSoundBufferTest, LoopingRepeatsTheSecondFileOverManyRingTurnsWithoutAGap) {
    FakeSoundBuffer* ring = Open("intro.tsn", "loop.tsn");
    ring->SetWriteLead(882);
    ASSERT_EQ(0, m_buffer.PlayLoop());
    // 48 steps of 22050 bytes are 1058400 bytes, six full turns of the ring, so each part of it is
    // refilled several times.
    for (int i = 0; i < 48; ++i) ASSERT_TRUE(Step(ring, 22050)) << i;
    EXPECT_TRUE(ring->IsPlaying());
    const std::vector<std::uint8_t> played = ring->Played();
    ASSERT_EQ(48u * 22050, played.size());
    EXPECT_EQ(HeadThenRepeat(testsupport::TsndPcm(m_intro), testsupport::TsndPcm(m_loop),
                             played.size()),
              played);
    // 24 s played: 1.5 s of intro, then the 2.5 s part nine times: back at its start.
    EXPECT_EQ(1500, m_buffer.PositionMs());
    EXPECT_EQ(0, m_buffer.StopAndRewind());
}

TEST_P(StreamingSoundBufferTest, ASingleFileLoopsWithoutAGapAndStopsAtItsEndOtherwise) {
    FakeSoundBuffer* ring = Open("loop.tsn", nullptr);
    ASSERT_EQ(0, m_buffer.PlayLoop());
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(Step(ring, 22050)) << i;
    const std::vector<std::uint8_t> pcm = testsupport::TsndPcm(m_loop);
    // 20 steps are 441000 bytes, exactly four passes over the 110250 bytes of the file. The file's
    // end falls at a different place in the ring on each pass, so the joins are tried at several
    // offsets.
    EXPECT_EQ(HeadThenRepeat(pcm, pcm, 20 * 22050), ring->Played());

    // Play is called while the loop is still running. It must start the file again from its first
    // byte and drop the looping, or the ring would not stop within eight steps; the sound itself
    // takes five.
    ASSERT_EQ(0, m_buffer.Play());
    const std::size_t before = ring->Played().size();
    ASSERT_TRUE(StepUntilStopped(ring, 22050, 8));
    const std::vector<std::uint8_t> played = ring->Played();
    ASSERT_LE(before + pcm.size(), played.size());
    EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), played.begin() + before));
    // What plays after the sound, until the thread stops the ring, is silence.
    EXPECT_TRUE(std::all_of(played.begin() + before + pcm.size(), played.end(),
                            [](std::uint8_t b) { return b == 0; }));
}

TEST_P(StreamingSoundBufferTest, AStereoOggLoopsOverSeveralRingTurnsAsItsDecoderReadsIt) {
    RegisterOgg();
    const std::string music = Sample("stereo44100.ogg");
    const std::vector<std::uint8_t> pcm = DecodeAll(music);
    ASSERT_EQ(176400u, pcm.size());
    FakeSoundBuffer* ring = Open(music.c_str(), nullptr);
    // Stereo at 44100 frames a second and 4 bytes a frame is 176400 bytes a second, and four
    // seconds of it fill the ring. A step of 88200 bytes is again half a second.
    ASSERT_EQ(705600u, ring->Size());
    ring->SetWriteLead(7056);
    ASSERT_EQ(0, m_buffer.PlayLoop());
    // Fourteen seconds of a one-second sound: three and a half turns of the ring.
    for (int i = 0; i < 28; ++i) ASSERT_TRUE(Step(ring, 88200)) << i;
    EXPECT_TRUE(ring->IsPlaying());
    const std::vector<std::uint8_t> played = ring->Played();
    ASSERT_EQ(28u * 88200, played.size());
    const std::vector<std::uint8_t> expected = HeadThenRepeat(pcm, pcm, played.size());
    // The sizes were asserted equal above, so mismatch can't run past `played`. It gives the
    // offset of the first wrong byte, where a plain comparison would print over two million of
    // them.
    const auto differ = std::mismatch(expected.begin(), expected.end(), played.begin());
    EXPECT_TRUE(differ.first == expected.end())
        << "first lost or doubled byte at " << (differ.first - expected.begin());
    EXPECT_EQ(0, m_buffer.StopAndRewind());
}

TEST_P(StreamingSoundBufferTest, SetPositionMsReachesIntoBothFiles) {
    FakeSoundBuffer* ring = Open("intro.tsn", "loop.tsn");
    ASSERT_EQ(0, m_buffer.PlayLoop());
    ASSERT_TRUE(Step(ring, 22050));
    const struct {
        std::uint32_t ms;
        const TsndSound* sound;
        // The offset is in bytes within the named file, after the intro's 1500 ms are taken off.
        // 2000 ms is 500 ms into the loop, 22050 bytes; 3900 ms is 2400 ms into it, 105840 bytes.
        std::uint32_t offset;
    } cases[] = {{1000, &m_intro, 44100}, {2000, &m_loop, 22050}, {1500, &m_loop, 0},
                 {3900, &m_loop, 105840}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms);
        ASSERT_EQ(0, m_buffer.SetPositionMs(c.ms));
        EXPECT_EQ(static_cast<std::int32_t>(c.ms), m_buffer.PositionMs());
        // Taken after the jump, so that what the ring played before it is left out of the
        // comparison.
        const std::size_t before = ring->Played().size();
        ASSERT_TRUE(Step(ring, 22050));
        ASSERT_TRUE(Step(ring, 22050));
        const std::vector<std::uint8_t> played = ring->Played();
        // Two steps play 44100 bytes, which takes some cases across a join. From 1000 ms, 22050
        // bytes of intro are left and the loop's start follows; from 3900 ms, only 4410 bytes
        // remain before the loop wraps.
        EXPECT_EQ(HeadThenRepeat(testsupport::TsndPcm(*c.sound, c.offset),
                                 testsupport::TsndPcm(m_loop), 44100),
                  std::vector<std::uint8_t>(played.begin() + before, played.end()));
    }
    // The length itself is already out of range: 3999 ms is the last position inside the 4000 ms.
    EXPECT_EQ(3, m_buffer.SetPositionMs(4000));
}

TEST_P(StreamingSoundBufferTest, ALostRingIsRestoredOnceAndPlaysOn) {
    FakeSoundBuffer* ring = Open("loop.tsn", nullptr);
    ASSERT_EQ(0, m_buffer.PlayLoop());
    ASSERT_TRUE(Step(ring, 22050));
    // The next lock finds the ring lost, in the middle of a running stream. The thread has to
    // restore it and still write that piece, since the comparison below covers all seven steps
    // without a gap.
    ring->LoseOnLock(1);
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(Step(ring, 22050)) << i;
    EXPECT_EQ(1, ring->Restores());
    EXPECT_TRUE(ring->IsPlaying());
    const std::vector<std::uint8_t> pcm = testsupport::TsndPcm(m_loop);
    EXPECT_EQ(HeadThenRepeat(pcm, pcm, 7 * 22050), ring->Played());
}

TEST_P(StreamingSoundBufferTest, RestartingRightAfterTheThreadStoppedTheBufferNeverHangs) {
    TsndSound shortSound;
    // 4410 frames are 8820 bytes, a fifth of a second. The first step of 22050 bytes already
    // passes the end, so the thread is stopping the ring while the test goes on to the next Play.
    shortSound.frames = 4410;
    shortSound.tag = 9;
    WriteTsnd("short.tsn", shortSound);
    FakeSoundBuffer* ring = Open("short.tsn", nullptr);
    const std::vector<std::uint8_t> pcm = testsupport::TsndPcm(shortSound);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(0, m_buffer.Play());
        // The ring moves only when stepped, so reading this after Play still marks the first byte
        // of the round.
        const std::size_t before = ring->Played().size();
        ASSERT_TRUE(StepUntilStopped(ring, 22050, 3));
        const std::vector<std::uint8_t> played = ring->Played();
        ASSERT_LE(before + pcm.size(), played.size());
        ASSERT_TRUE(std::equal(pcm.begin(), pcm.end(), played.begin() + before));
    }
}

TEST_P(StreamingSoundBufferTest, PausedRingsStayPutAndResumeWhereTheyWere) {
    FakeSoundBuffer* ring = Open("loop.tsn", nullptr);
    // Nothing plays yet, so there is nothing to pause, and the refusal must not count as a pause:
    // two later calls are undone by exactly two Resume calls.
    EXPECT_EQ(3, m_buffer.Pause());
    ASSERT_EQ(0, m_buffer.PlayLoop());
    ASSERT_TRUE(Step(ring, 22050));
    EXPECT_EQ(0, m_buffer.Pause());
    EXPECT_EQ(0, m_buffer.Pause());
    EXPECT_FALSE(ring->IsPlaying());
    EXPECT_EQ(0, m_buffer.Resume());
    // Pauses nest. After two of them, the first Resume only lowers the count and the second starts
    // the ring; a third has no pause to undo and returns 2.
    EXPECT_FALSE(ring->IsPlaying());
    EXPECT_EQ(0, m_buffer.Resume());
    EXPECT_TRUE(ring->IsPlaying());
    EXPECT_EQ(2, m_buffer.Resume());
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Step(ring, 22050)) << i;
    const std::vector<std::uint8_t> pcm = testsupport::TsndPcm(m_loop);
    EXPECT_EQ(HeadThenRepeat(pcm, pcm, 4 * 22050), ring->Played());
}

TEST_P(StreamingSoundBufferTest, AStreamThatEndsDuringAFadeLeavesTheTaskToItsScheduler) {
    testsupport::FakeClock clock(1000);
    TaskScheduler scheduler(clock);
    FakeSoundBuffer* ring = Open("intro.tsn", nullptr);
    ASSERT_EQ(0, m_buffer.Play());
    ASSERT_EQ(0, m_buffer.FadeOut(&scheduler, TimeSpan::Of<60000>()));
    scheduler.RunDue(0);
    clock.AdvanceMs(30000);
    scheduler.RunDue(0);
    // Half of the 60 s fade has passed, so the volume is half of 256.
    EXPECT_EQ(128, m_buffer.GetVolume());
    // The intro ends after three steps while the fade is still under way. The clock stands still
    // meanwhile, so the scheduler has no part in the stop.
    ASSERT_TRUE(StepUntilStopped(ring, 22050, 10));
    // The refill thread stopped the buffer without reaching for the scheduler.
    EXPECT_EQ(1, scheduler.TaskCount());
    EXPECT_EQ(kFadingOut, m_buffer.FadeState());
    clock.AdvanceMs(1000);
    // The next scheduler run finds the stream ended, removes the task well before the 60 s are
    // over and puts the volume back to full. For DirectSound, full volume is 0.
    scheduler.RunDue(0);
    EXPECT_EQ(0, scheduler.TaskCount());
    EXPECT_EQ(kFadeNone, m_buffer.FadeState());
    EXPECT_EQ(256, m_buffer.GetVolume());
    EXPECT_EQ(0, ring->Volume());
}

TEST_P(StreamingSoundBufferTest, SlowFormatsOf500BytesASecondStreamWithoutAGap) {
    TsndSound slow;
    slow.bits = 8;
    slow.rate = 500;
    // At 500 bytes a second this is 3.4 s in a ring of 2000 bytes. 1700 does not divide 2000, so
    // the joins move through the ring; 30 steps of 250 bytes give four whole passes and 700 bytes
    // more.
    slow.frames = 1700;
    slow.tag = 6;
    WriteTsnd("slow.tsn", slow);
    FakeSoundBuffer* ring = Open("slow.tsn", nullptr);
    EXPECT_EQ(2000u, ring->Size());
    ASSERT_EQ(0, m_buffer.PlayLoop());
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(Step(ring, 250)) << i;
    const std::vector<std::uint8_t> pcm = testsupport::TsndPcm(slow);
    EXPECT_EQ(HeadThenRepeat(pcm, pcm, 30 * 250), ring->Played());
}

TEST_P(StreamingSoundBufferTest, OpenReportsEachFailure) {
    TsndSound other;
    other.rate = 44100;
    WriteTsnd("other.tsn", other);
    const struct {
        const char* first;
        const char* second;
        std::int32_t code;
    } cases[] = {
        {nullptr, nullptr, 1},
        {"missing.tsn", nullptr, 2},
        {"intro.tsn", "missing.tsn", 3},
        {"intro.tsn", "other.tsn", 4},
    };
    // One buffer object goes through all the cases, so each failure must leave it closed, with no
    // ring and Play refused, yet fit for another Open.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.code, m_buffer.Open(c.first, c.second));
        EXPECT_EQ(nullptr, m_buffer.GetBuffer());
        EXPECT_EQ(1, m_buffer.Play());
    }
    // The test does not reset this count. The Open below uses up both refusals, as the later ones
    // get past creation.
    m_fake.failCreates = 2;
    EXPECT_EQ(5, m_buffer.Open("intro.tsn", nullptr));
    m_fake.volumeControlOnly = true;
    m_fake.noNotifyInterface = true;
    EXPECT_EQ(GetParam() ? -3 : -1, m_buffer.Open("intro.tsn", nullptr));
    m_fake.volumeControlOnly = false;
    m_fake.noNotifyInterface = false;
    m_fake.refuseNotifications = true;
    // Without notifications there is nothing to refuse, so that mode reports 0. With them the code
    // is -4, but the buffer is still there and only NotifyActive() is false.
    EXPECT_EQ(GetParam() ? -4 : 0, m_buffer.Open("intro.tsn", nullptr));
    EXPECT_FALSE(m_buffer.NotifyActive());
    EXPECT_NE(nullptr, m_buffer.GetBuffer());
}

INSTANTIATE_TEST_SUITE_P(Notifications, StreamingSoundBufferTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // The names become part of the test names, where GoogleTest accepts
                             // only letters, digits and underscores.
                             return info.param ? std::string("Notified") : std::string("Waiting");
                         });

}  // namespace
