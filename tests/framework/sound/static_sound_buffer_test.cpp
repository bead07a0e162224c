/*
 * Loads sounds into a static buffer on a fake sound device and checks the buffer's answers against
 * the fake's memory, flags, volume and cursor. The first group of tests covers loading, level
 * data, volume, pausing, positions and recovery of a lost buffer. The second adds a fake clock and
 * a task scheduler, because a fade is a task that changes the volume only when the scheduler runs
 * it. A fade test therefore runs the scheduler once to begin, advances the clock and runs it
 * again. Result codes are checked exactly, since negative ones can accompany work that was done.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/runtime/time_span.h"
#include "framework/sound/static_sound_buffer.h"
#include "tests/framework/sound/fake_sound_fixture.h"
#include "tests/support/fake_clock.h"

namespace {

using testsupport::FakeSoundBuffer;
using testsupport::TsndSound;

// Gives each test a fresh a.tsn in the game folder: one second of 16-bit mono at 22050 Hz, which
// is 44100 bytes. The tag 5 selects the sample values, so expected samples must be computed with
// the same tag.
class StaticSoundBufferTest : public FakeSoundTest {
protected:
    void SetUp() override {
        FakeSoundTest::SetUp();
        m_sound.tag = 5;
        WriteTsnd("a.tsn", m_sound);
    }

    TsndSound m_sound;
    StaticSoundBuffer m_buffer;
};

TEST_F(StaticSoundBufferTest, LoadDecodesTheWholeFileIntoOneBuffer) {
    ASSERT_EQ(0, m_buffer.Load("a.tsn", 0));
    FakeSoundBuffer* fake = m_fake.LastBuffer();
    EXPECT_EQ(testsupport::TsndPcm(m_sound), fake->Memory());
    EXPECT_EQ(static_cast<DWORD>(DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME),
              fake->Flags());
    EXPECT_EQ(44100u, m_buffer.Length());
    EXPECT_EQ(1000u, m_buffer.LengthMs());
    EXPECT_FALSE(m_buffer.IsStreaming());
    std::int32_t channels = 0, rate = 0, bits = 0;
    EXPECT_EQ(0, m_buffer.GetFormat(&channels, &rate, &bits));
    EXPECT_EQ(1, channels);
    EXPECT_EQ(22050, rate);
    EXPECT_EQ(16, bits);
}

TEST_F(StaticSoundBufferTest, OggFilesLoadAsTheirDecoderReadsThem) {
    RegisterOgg();
    const struct {
        const char* sample;
        DWORD channels;
        DWORD rate;
    } cases[] = {{"mono22050.ogg", 1, 22050}, {"stereo44100.ogg", 2, 44100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sample);
        // The expected bytes come from the decoder itself, so the test checks that loading adds or
        // loses nothing, not how Ogg Vorbis is decoded.
        const std::vector<std::uint8_t> decoded = DecodeAll(Sample(c.sample));
        // Without this, a failed decode would give an empty expectation and hide the real cause.
        ASSERT_FALSE(decoded.empty());
        ASSERT_EQ(0, m_buffer.Load(Sample(c.sample).c_str(), 0));
        FakeSoundBuffer* fake = m_fake.LastBuffer();
        EXPECT_EQ(c.channels, fake->Format().nChannels);
        EXPECT_EQ(c.rate, fake->Format().nSamplesPerSec);
        EXPECT_EQ(decoded.size(), m_buffer.Length());
        EXPECT_EQ(decoded, fake->Memory());
    }
}

TEST_F(StaticSoundBufferTest, TheSameFileInTheSameModeIsKeptAnotherModeReloads) {
    ASSERT_EQ(0, m_buffer.Load("a.tsn", 0));
    // The number of buffers made so far shows whether a later load reused the sound or built a new
    // buffer.
    const std::size_t made = m_fake.Buffers().size();
    EXPECT_EQ(0, m_buffer.Load("a.tsn", 0));
    EXPECT_EQ(made, m_fake.Buffers().size());
    EXPECT_EQ(0, m_buffer.LevelWidth());
    EXPECT_EQ(0, m_buffer.Load("a.tsn", StaticSoundBuffer::kLevelCopy));
    EXPECT_EQ(made + 1, m_fake.Buffers().size());
    EXPECT_EQ(2, m_buffer.LevelWidth());
    // The offset is in bytes and a sample has two, so offset 200 is sample 100.
    EXPECT_EQ(static_cast<std::int16_t>(tsnd::Sample16(5, 100)), m_buffer.GetSampleAt(200));
}

TEST_F(StaticSoundBufferTest, EnvelopeLevelsAreBlockMeans) {
    ASSERT_EQ(0, m_buffer.Load("a.tsn", StaticSoundBuffer::kLevelEnvelope));
    // Block means of |sample| over whole blocks of 32 samples, and their peak.
    std::vector<std::uint32_t> means;
    // 22050 / 32 gives 689 whole blocks, 0 to 688; the last two samples belong to none.
    for (std::uint32_t block = 0; block < m_sound.frames / 32; ++block) {
        std::uint32_t sum = 0;
        for (std::uint32_t i = 0; i < 32; ++i) {
            // The cast to a signed 16-bit value comes first, so that negative samples are seen as
            // negative before their size is taken.
            sum += std::abs(static_cast<std::int16_t>(tsnd::Sample16(5, block * 32 + i)));
        }
        means.push_back(sum / 32);
    }
    // The peak is a quarter of the loudest block mean, so scaled levels reach their top well below
    // the loudest block.
    const std::uint32_t peak = *std::max_element(means.begin(), means.end()) / 4;
    EXPECT_EQ(peak, m_buffer.LevelPeak());
    for (std::uint32_t block : {0u, 3u, 100u, 400u, 688u}) {
        SCOPED_TRACE(block);
        // A block is 64 bytes. The extra 10 shows that an offset inside a block answers with that
        // block's level.
        const std::uint32_t offset = block * 64 + 10;
        // With 0 steps the level is the mean / 128, limited to 255; a mean of 12800 gives 100.
        EXPECT_EQ(std::min<std::uint32_t>(means[block] / 128, 255), m_buffer.GetLevelAt(offset, 0));
        // With 16 steps the level is relative to the peak and limited to 15. A block at half the
        // peak gives 8, and one at or above the peak gives 15.
        EXPECT_EQ(std::min<std::uint32_t>(16 * means[block] / peak, 15), m_buffer.GetLevelAt(offset, 16));
    }
    // 44100 is the first offset past the sound, and it answers 0.
    EXPECT_EQ(0u, m_buffer.GetLevelAt(44100, 0));
    // The sound in the buffer stays as decoded.
    EXPECT_EQ(testsupport::TsndPcm(m_sound), m_fake.LastBuffer()->Memory());
}

TEST_F(StaticSoundBufferTest, LoadFailuresLeaveTheBufferReleased) {
    ASSERT_TRUE(testsupport::WriteFile(Game("junk.tsn"), std::string("junk")));
    EXPECT_EQ(2, m_buffer.Load("missing.tsn", 0));
    EXPECT_EQ(2, m_buffer.Load("junk.tsn", 0));
    // Both attempts have to fail: a load that cannot get all controls tries again with volume
    // control alone, as the end of this test shows.
    m_fake.failCreates = 2;
    EXPECT_EQ(3, m_buffer.Load("a.tsn", 0));
    EXPECT_EQ(nullptr, m_buffer.GetBuffer());
    EXPECT_EQ(1, m_buffer.Play());
    EXPECT_EQ(1, m_buffer.Load(nullptr, 0));
    m_fake.volumeControlOnly = true;
    // The load succeeds with fewer controls: -1 reports that, the sound is there, and setting the
    // pan is then refused with 2.
    EXPECT_EQ(-1, m_buffer.Load("a.tsn", 0));
    EXPECT_EQ(static_cast<DWORD>(DSBCAPS_CTRLVOLUME), m_fake.LastBuffer()->Flags());
    EXPECT_EQ(2, m_buffer.SetPan(100));
}

TEST_F(StaticSoundBufferTest, VolumeIsStoredOnItsScaleAndSetInHundredthsOfADecibel) {
    // Without a sound the volume cannot be applied, hence -1, but it is stored and the load below
    // applies it.
    EXPECT_EQ(-1, m_buffer.SetVolume(128));
    EXPECT_EQ(128, m_buffer.GetVolume());
    ASSERT_EQ(0, m_buffer.Load("a.tsn", 0));
    EXPECT_EQ(-602, m_fake.LastBuffer()->Volume());
    // The attenuation is 2000 * log10(volume / 256) with the fraction dropped: 128 gives -602.06,
    // so -602, and 1 gives -4816.5, so -4816. Zero has no logarithm and maps to -10000,
    // DirectSound's silence. Values outside 0 to 256 are clamped before they are stored.
    const struct {
        std::int32_t volume;
        std::int32_t stored;
        LONG hundredths;
    } cases[] = {{300, 256, 0}, {256, 256, 0}, {128, 128, -602}, {64, 64, -1204},
                 {1, 1, -4816}, {0, 0, -10000}, {-5, 0, -10000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.volume);
        EXPECT_EQ(0, m_buffer.SetVolume(c.volume));
        EXPECT_EQ(c.stored, m_buffer.GetVolume());
        EXPECT_EQ(c.hundredths, m_fake.LastBuffer()->Volume());
    }
    // The arguments are added to the current values and each sum is clamped. The last case left
    // the volume at 0, so 20 gives 20; the pan stops at 10000 and the frequency at 100.
    EXPECT_EQ(0, m_buffer.AdjustVolumePanFrequency(20, 20000, -1000000));
    std::int32_t volume = 0, pan = 0, frequency = 0;
    EXPECT_EQ(0, m_buffer.GetVolumePanFrequency(&volume, &pan, &frequency));
    EXPECT_EQ(20, volume);
    EXPECT_EQ(10000, pan);
    EXPECT_EQ(100, frequency);
    // From 10000 the pan would reach -20000 and stops at -10000. The null pointer in the next call
    // skips a value the caller does not want.
    EXPECT_EQ(0, m_buffer.AdjustVolumePanFrequency(0, -30000, 1000000));
    EXPECT_EQ(0, m_buffer.GetVolumePanFrequency(nullptr, &pan, &frequency));
    EXPECT_EQ(-10000, pan);
    EXPECT_EQ(100000, frequency);
}

TEST_F(StaticSoundBufferTest, PausesCountAndResumeInTheModeTheBufferHad) {
    ASSERT_EQ(0, m_buffer.Load("a.tsn", 0));
    FakeSoundBuffer* fake = m_fake.LastBuffer();
    // Nothing is playing, so there is nothing to pause; a resume without a pause is refused with 2
    // as well.
    EXPECT_EQ(2, m_buffer.Pause());
    EXPECT_EQ(2, m_buffer.Resume());
    ASSERT_EQ(0, m_buffer.PlayLoop());
    EXPECT_TRUE(fake->IsLooping());
    EXPECT_EQ(0, m_buffer.Pause());
    EXPECT_EQ(0, m_buffer.Pause());
    EXPECT_FALSE(fake->IsPlaying());
    // Two pauses need two resumes. The first only lowers the count, and the second restarts the
    // buffer, still looping.
    EXPECT_EQ(0, m_buffer.Resume());
    EXPECT_FALSE(fake->IsPlaying());
    EXPECT_EQ(0, m_buffer.Resume());
    EXPECT_TRUE(fake->IsPlaying());
    EXPECT_TRUE(fake->IsLooping());
    EXPECT_EQ(0, m_buffer.StopAndRewind());
    EXPECT_EQ(2, m_buffer.Pause());
}

TEST_F(StaticSoundBufferTest, PositionsWithinTheSoundAndRefusesBeyondIt) {
    ASSERT_EQ(0, m_buffer.Load("a.tsn", 0));
    FakeSoundBuffer* fake = m_fake.LastBuffer();
    // Valid positions lie below the length: 1000 ms is already the end of this sound and is
    // refused.
    EXPECT_EQ(3, m_buffer.SetPositionMs(1000));
    EXPECT_EQ(3, m_buffer.SetPositionMs(5000));
    EXPECT_EQ(0, m_buffer.SetPositionMs(500));
    ASSERT_EQ(0, m_buffer.Play());
    // The preset position is kept by the next play.
    EXPECT_EQ(22050u, fake->PlayCursor());
    EXPECT_EQ(500, m_buffer.PositionMs());
    // The preset position serves one play only; this one starts from the beginning.
    ASSERT_EQ(0, m_buffer.Play());
    EXPECT_EQ(0u, fake->PlayCursor());
    fake->Advance(44100);
    EXPECT_FALSE(fake->IsPlaying());
    EXPECT_EQ(testsupport::TsndPcm(m_sound), fake->Played());
}

TEST_F(StaticSoundBufferTest, ALostBufferIsDecodedAgainFromItsFile) {
    ASSERT_EQ(0, m_buffer.Load("a.tsn", StaticSoundBuffer::kLevelCopy));
    const std::size_t made = m_fake.Buffers().size();
    // Makes the next play report the buffer as lost, which forces Play to decode the file into a
    // new buffer.
    m_fake.LastBuffer()->LoseOnPlay(1);
    EXPECT_EQ(0, m_buffer.Play());
    ASSERT_EQ(made + 1, m_fake.Buffers().size());
    EXPECT_TRUE(m_fake.LastBuffer()->IsPlaying());
    EXPECT_EQ(testsupport::TsndPcm(m_sound), m_fake.LastBuffer()->Memory());
    // The level copy asked for at the load is not rebuilt, so level data is gone after a recovery.
    EXPECT_EQ(0, m_buffer.LevelWidth());
}

// Adds the time that fades need. The clock must be declared before the scheduler, which is built
// on it.
class StaticFadeTest : public StaticSoundBufferTest {
protected:
    testsupport::FakeClock m_clock{1000};
    TaskScheduler m_scheduler{m_clock};
};

TEST_F(StaticFadeTest, FadeStepsAreOnePerVolumeUnitButNoFasterThan20Ms) {
    ASSERT_EQ(0, m_buffer.Load("a.tsn", 0));
    // The period is the duration / 256, at least 20 ms: 10000 / 256 gives 39, while 1000 / 256
    // gives 3 and is raised to 20.
    const struct {
        std::uint32_t duration;
        std::uint32_t period;
    } cases[] = {{1000, 20}, {10000, 39}, {0, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.duration);
        ASSERT_EQ(0, m_buffer.FadeIn(&m_scheduler, *TimeSpan::FromWord(static_cast<std::int32_t>(c.duration)), false));
        ASSERT_NE(nullptr, m_scheduler.FindByKind(0));
        EXPECT_EQ(c.period, m_scheduler.FindByKind(0)->Period());
        // Stopping ends the fade and its task; otherwise the next FadeIn would be refused because
        // a fade is still running.
        m_buffer.StopAndRewind();
        EXPECT_EQ(nullptr, m_scheduler.FindByKind(0));
    }
}

TEST_F(StaticFadeTest, FadeInRisesToTheVolumeAndFadeOutPausesAndKeepsIt) {
    ASSERT_EQ(0, m_buffer.Load("a.tsn", 0));
    FakeSoundBuffer* fake = m_fake.LastBuffer();
    ASSERT_EQ(0, m_buffer.FadeIn(&m_scheduler, TimeSpan::Of<1000>(), true));
    // The sound starts silent, before the scheduler has run, so no loud moment precedes the first
    // step.
    EXPECT_EQ(-10000, fake->Volume());
    EXPECT_TRUE(fake->IsLooping());
    EXPECT_EQ(2, m_buffer.FadeIn(&m_scheduler, TimeSpan::Of<1000>(), true));
    m_scheduler.RunDue(0);
    m_clock.AdvanceMs(500);
    m_scheduler.RunDue(0);
    // During a fade GetVolume gives the momentary value: 256 * 500/1000 is 128.
    EXPECT_EQ(128, m_buffer.GetVolume());
    EXPECT_EQ(-602, fake->Volume());
    m_clock.AdvanceMs(500);
    m_scheduler.RunDue(0);
    EXPECT_EQ(256, m_buffer.GetVolume());
    EXPECT_EQ(kFadeNone, m_buffer.FadeState());
    EXPECT_EQ(0, m_scheduler.TaskCount());

    ASSERT_EQ(0, m_buffer.FadeOut(&m_scheduler, TimeSpan::Of<400>()));
    EXPECT_EQ(3, m_buffer.FadeOut(&m_scheduler, TimeSpan::Of<400>()));
    m_scheduler.RunDue(0);
    m_clock.AdvanceMs(100);
    m_scheduler.RunDue(0);
    // A quarter of the 400 ms has passed, so three quarters of 256 remain, 192.
    EXPECT_EQ(192, m_buffer.GetVolume());
    m_clock.AdvanceMs(300);
    m_scheduler.RunDue(0);
    EXPECT_FALSE(fake->IsPlaying());
    EXPECT_EQ(1, m_buffer.PauseCount());
    // The fade-out ends in a pause and puts the volume back, so that the Resume below is heard at
    // full level and not at zero.
    EXPECT_EQ(256, m_buffer.GetVolume());
    EXPECT_EQ(kFadeNone, m_buffer.FadeState());
    EXPECT_EQ(0, m_buffer.Resume());
    EXPECT_TRUE(fake->IsPlaying());
}

TEST_F(StaticFadeTest, ZeroMillisecondFadesCompleteAtTheirFirstStep) {
    ASSERT_EQ(0, m_buffer.Load("a.tsn", 0));
    FakeSoundBuffer* fake = m_fake.LastBuffer();
    ASSERT_EQ(0, m_buffer.FadeIn(&m_scheduler, TimeSpan::Of<0>(), false));
    // The clock is not advanced: one run completes the fade, though a task is still needed for
    // that.
    m_scheduler.RunDue(0);
    EXPECT_EQ(kFadeNone, m_buffer.FadeState());
    EXPECT_EQ(0, fake->Volume());
    EXPECT_TRUE(fake->IsPlaying());
    EXPECT_EQ(0, m_scheduler.TaskCount());

    ASSERT_EQ(0, m_buffer.FadeOut(&m_scheduler, TimeSpan::Of<0>()));
    m_scheduler.RunDue(0);
    EXPECT_EQ(kFadeNone, m_buffer.FadeState());
    EXPECT_FALSE(fake->IsPlaying());
    EXPECT_EQ(256, m_buffer.GetVolume());
    EXPECT_EQ(0, m_scheduler.TaskCount());
}

TEST_F(StaticFadeTest, SilentBuffersFadeWithoutATask) {
    ASSERT_EQ(0, m_buffer.Load("a.tsn", 0));
    m_buffer.SetVolume(0);
    // With a volume of 0 there is nothing to fade, so the buffer plays at once and -1 says that no
    // task was made. FadeOut likewise pauses at once.
    EXPECT_EQ(-1, m_buffer.FadeIn(&m_scheduler, TimeSpan::Of<1000>(), false));
    EXPECT_TRUE(m_fake.LastBuffer()->IsPlaying());
    EXPECT_EQ(-1, m_buffer.FadeOut(&m_scheduler, TimeSpan::Of<1000>()));
    EXPECT_EQ(1, m_buffer.PauseCount());
    EXPECT_EQ(0, m_scheduler.TaskCount());
    // The volume is still 0, yet the answer is 1 and not -1: a missing scheduler is refused before
    // the silent case is considered.
    EXPECT_EQ(1, m_buffer.FadeIn(nullptr, TimeSpan::Of<1000>(), false));
}

}  // namespace
