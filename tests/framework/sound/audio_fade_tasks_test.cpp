/*
 * Checks the music, channel and ducking fades by stepping a scheduler to chosen milliseconds and
 * reading the volumes there. A test either makes a task and calls its Start or asks the manager
 * for a duck, then moves time with RunAt. A fade's time counts from its first step, not from
 * Start, so one RunAt comes before those that measure. When Start returns 0 the scheduler has the
 * task; after any other result the test still owns it and deletes it.
 */
#include <gtest/gtest.h>

#include <limits>

#include "framework/runtime/time_span.h"
#include "framework/sound/audio_fade_tasks.h"
#include "tests/framework/sound/sound_manager_fixture.h"

namespace {

using testsupport::FakeSoundBuffer;

class AudioFadeTest : public SoundManagerTest {
protected:
    // Music playing and a one-shot voice in channel 0.
    void PlayMusicAndVoice() {
        // The channels must exist before one is loaded. The second stays empty, so a test can load
        // another voice there or use it as a channel that does not play.
        ASSERT_EQ(0, M().SetChannelCount(2));
        ASSERT_EQ(0, M().PlayBgm("track.tsn", nullptr, true));
        ASSERT_EQ(0, M().LoadChannel(0, "voice.tsn", 0, false));
        ASSERT_EQ(0, M().PlayChannel(0, false));
    }
};

TEST_F(AudioFadeTest, MusicVolumeFadeIsLinearAndEndsExactly) {
    ASSERT_EQ(0, M().PlayBgm("track.tsn", nullptr, true));
    BgmVolumeFadeTask* fade = new BgmVolumeFadeTask(40, TimeSpan::Of<600>());
    ASSERT_EQ(0, fade->Start(&m_scheduler, &M(), &M().CurrentPlayer()));
    EXPECT_EQ(kBgmVolumeFade, M().BgmFadeState());
    RunAt(0);
    EXPECT_EQ(100, M().CurrentPlayer().trackVolume);
    RunAt(300);
    EXPECT_EQ(70, M().CurrentPlayer().trackVolume);
    // The amount fallen is cut to a whole number: 60 x 599 / 600 = 59.9 becomes 59, so the volume
    // is 41 and the target is not reached early.
    RunAt(599);
    EXPECT_EQ(41, M().CurrentPlayer().trackVolume);
    RunAt(600);
    EXPECT_EQ(40, M().CurrentPlayer().trackVolume);
    EXPECT_EQ(kBgmNoFade, M().BgmFadeState());
    EXPECT_EQ(0, m_scheduler.TaskCount());
}

TEST_F(AudioFadeTest, MusicFadeOutStopsAndKeepsTheVolumeForTheNextTrack) {
    ASSERT_EQ(0, M().PlayBgm("track.tsn", nullptr, true));
    M().SetBgmVolume(80, -1, true);
    BgmFadeOutTask* fade = new BgmFadeOutTask(TimeSpan::Of<400>());
    ASSERT_EQ(0, fade->Start(&m_scheduler, &M(), &M().CurrentPlayer()));
    RunAt(0);
    RunAt(100);
    EXPECT_EQ(60, M().CurrentPlayer().trackVolume);
    RunAt(400);
    EXPECT_FALSE(M().IsBgmPlaying());
    EXPECT_FALSE(M().CurrentPlayer().HasTrack());
    // The fade's falling value must not stay in the player, or the next track would start at 0;
    // the 80 from before the fade comes back once the track is released.
    EXPECT_EQ(80, M().CurrentPlayer().trackVolume);

    BgmFadeOutTask* again = new BgmFadeOutTask(TimeSpan::Of<400>());
    // The track is gone from the player, so there is nothing to fade and Start refuses.
    EXPECT_EQ(-1, again->Start(&m_scheduler, &M(), &M().CurrentPlayer()));
    again->DeletingDestructor(xm::kDeleteMemory);
}

TEST_F(AudioFadeTest, MusicFadeInStartsSilentAndRisesToTheTrackVolume) {
    M().SetBgmVolume(60, -1, true);
    BgmFadeInTask* fade = new BgmFadeInTask(TimeSpan::Of<300>());
    ASSERT_EQ(0, fade->Start(&m_scheduler, &M(), &M().CurrentPlayer(), "track.tsn", nullptr, true));
    EXPECT_TRUE(M().IsBgmPlaying());
    // Start itself silences the track before any step; otherwise it would be heard at 60 until the
    // scheduler first ran.
    EXPECT_EQ(0, M().CurrentPlayer().trackVolume);
    EXPECT_EQ(0, M().CurrentPlayer().buffer.GetVolume());
    RunAt(0);
    RunAt(150);
    EXPECT_EQ(30, M().CurrentPlayer().trackVolume);
    RunAt(300);
    EXPECT_EQ(60, M().CurrentPlayer().trackVolume);

    BgmFadeInTask* same = new BgmFadeInTask(TimeSpan::Of<300>());
    // This track already plays, so a second fade-in is refused, and the refusal must leave the
    // volume at 60 instead of silencing the music.
    EXPECT_EQ(-1, same->Start(&m_scheduler, &M(), &M().CurrentPlayer(), "track.tsn", nullptr, true));
    same->DeletingDestructor(xm::kDeleteMemory);
    EXPECT_EQ(60, M().CurrentPlayer().trackVolume);
}

TEST_F(AudioFadeTest, TrackChangeCrossFadesToTheOtherPlayer) {
    ASSERT_EQ(0, M().PlayBgm("track.tsn", nullptr, true));
    M().SetBgmVolume(80, -1, true);
    BgmPlayer& old = M().CurrentPlayer();
    // The overlap is as long as the fade, so the new track has no delay and both fades run from 0
    // to 1000 ms.
    BgmChangeTask* change = new BgmChangeTask(*BgmChangeTask::Lengths(TimeSpan::Of<1000>(), TimeSpan::Of<1000>()));
    ASSERT_EQ(0, change->Start(&m_scheduler, &M(), "other.tsn", nullptr, true, 50));
    EXPECT_EQ(kBgmChanging, M().BgmFadeState());
    RunAt(0);
    // The new track plays in the other player while the old one stays current. The two swap roles
    // when the change ends, so both references are taken before that.
    BgmPlayer& fresh = M().OtherPlayer();
    EXPECT_TRUE(fresh.buffer.IsPlaying());
    RunAt(500);
    // Half way the old track has 80 - 80 x 500 / 1000 = 40 left and the new one has risen to 50 x
    // 500 / 1000 = 25.
    EXPECT_EQ(40, old.trackVolume);
    EXPECT_EQ(25, fresh.trackVolume);
    EXPECT_TRUE(old.buffer.IsPlaying());
    RunAt(1000);
    EXPECT_EQ(&fresh, &M().CurrentPlayer());
    EXPECT_EQ(50, fresh.trackVolume);
    EXPECT_EQ("other.tsn", fresh.track);
    EXPECT_TRUE(fresh.buffer.IsPlaying());
    EXPECT_FALSE(old.buffer.IsPlaying());
    EXPECT_EQ(80, old.trackVolume);
    EXPECT_EQ(kBgmNoFade, M().BgmFadeState());
    EXPECT_EQ(0, m_scheduler.TaskCount());
}

TEST_F(AudioFadeTest, AnOverlapShorterThanTheFadeStartsTheNewTrackLateAndReleasesTheOldInside) {
    ASSERT_EQ(0, M().PlayBgm("track.tsn", nullptr, true));
    M().SetBgmVolume(80, -1, true);
    BgmPlayer& old = M().CurrentPlayer();
    BgmPlayer& fresh = M().OtherPlayer();
    // The new track starts after 600 ms and rises until 1600 ms; the old one falls until 1000.
    BgmChangeTask* change = new BgmChangeTask(*BgmChangeTask::Lengths(TimeSpan::Of<1000>(), TimeSpan::Of<400>()));
    ASSERT_EQ(0, change->Start(&m_scheduler, &M(), "other.tsn", nullptr, true, 50));
    RunAt(0);
    RunAt(300);
    // The fall does not wait for the new track: 80 - 80 x 300 / 1000 = 56.
    EXPECT_EQ(56, old.trackVolume);
    EXPECT_FALSE(fresh.buffer.IsPlaying());
    RunAt(600);
    EXPECT_TRUE(fresh.buffer.IsPlaying());
    EXPECT_EQ(0, fresh.trackVolume);
    EXPECT_EQ(32, old.trackVolume);
    RunAt(800);
    // The rise counts from the new track's own start at 600: 50 x (800 - 600) / 1000 = 10.
    EXPECT_EQ(10, fresh.trackVolume);
    EXPECT_EQ(16, old.trackVolume);
    RunAt(1000);
    // The old track is released from inside the change, which runs on.
    EXPECT_FALSE(old.buffer.IsPlaying());
    EXPECT_FALSE(old.HasTrack());
    EXPECT_EQ(80, old.trackVolume);
    EXPECT_EQ(20, fresh.trackVolume);
    // The old player stays current until the whole change ends at 1600, so between 1000 and 1600
    // the current player has no track.
    EXPECT_EQ(&old, &M().CurrentPlayer());
    EXPECT_EQ(kBgmChanging, M().BgmFadeState());
    EXPECT_EQ(1, m_scheduler.TaskCount());
    RunAt(1300);
    EXPECT_EQ(35, fresh.trackVolume);
    EXPECT_TRUE(fresh.buffer.IsPlaying());
    RunAt(1600);
    EXPECT_EQ(&fresh, &M().CurrentPlayer());
    EXPECT_EQ(50, fresh.trackVolume);
    EXPECT_TRUE(fresh.buffer.IsPlaying());
    EXPECT_EQ(kBgmNoFade, M().BgmFadeState());
    EXPECT_EQ(0, m_scheduler.TaskCount());
}

TEST_F(AudioFadeTest, AnOldTrackEndingBeforeTheDelayStartsTheNewOneAtOnce) {
    ASSERT_EQ(0, M().PlayBgm("track.tsn", nullptr, false));
    BgmPlayer& old = M().CurrentPlayer();
    BgmPlayer& fresh = M().OtherPlayer();
    BgmChangeTask* change = new BgmChangeTask(*BgmChangeTask::Lengths(TimeSpan::Of<1000>(), TimeSpan::Of<400>()));
    ASSERT_EQ(0, change->Start(&m_scheduler, &M(), "other.tsn", nullptr, true, 50));
    RunAt(0);
    EndSound(old.buffer);
    RunAt(100);
    // The step at 100 ms finds no old track left to fade, so it drops the rest of the delay and
    // the rise: the new track is current at its full 50.
    EXPECT_EQ(&fresh, &M().CurrentPlayer());
    EXPECT_TRUE(fresh.buffer.IsPlaying());
    EXPECT_EQ(50, fresh.trackVolume);
    EXPECT_EQ(0, m_scheduler.TaskCount());
}

TEST_F(AudioFadeTest, AChangeCancelledBeforeItsDelayNeverStartsTheNewTrack) {
    enum Canceller { kByKind, kByStopBgm, kByFadeOut, kByAnotherChange, kByTheManagerGoing };
    const struct {
        const char* what;
        Canceller how;
    } cases[] = {
        {"cancelled by kind", kByKind},
        {"StopBgm", kByStopBgm},
        {"a fade-out", kByFadeOut},
        {"another change", kByAnotherChange},
        {"the manager going", kByTheManagerGoing},
    };
    // The scheduler is shared by all cases, so its time goes on from one to the next and each case
    // gets 10,000 ms of its own.
    std::uint32_t at = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new manager, which has to be given the scheduler again; the last case
        // leaves no manager at all.
        m_manager.reset(new SoundManager);
        M().SetFadeScheduler(&m_scheduler);
        ASSERT_EQ(0, M().PlayBgm("track.tsn", nullptr, true));
        M().SetBgmVolume(80, -1, true);
        BgmPlayer& old = M().CurrentPlayer();
        BgmPlayer& fresh = M().OtherPlayer();
        BgmChangeTask* change = new BgmChangeTask(*BgmChangeTask::Lengths(TimeSpan::Of<1000>(), TimeSpan::Of<400>()));
        ASSERT_EQ(0, change->Start(&m_scheduler, &M(), "other.tsn", nullptr, true, 50));
        // Kept apart from the player, which goes away with the manager in the last case, because
        // the play count is read after that.
        FakeSoundBuffer* freshRing = Fake(fresh.buffer);
        ASSERT_NE(nullptr, freshRing);
        RunAt(at);
        // Half of the 600 ms delay has passed: the old track is falling and the new one is
        // prepared but silent.
        RunAt(at + 300);
        switch (c.how) {
        case kByKind:
            m_scheduler.CancelKind(kBgmChangeKind);
            // Prepared as the current track, silent, at its volume; the old one is back at its.
            EXPECT_EQ(&fresh, &M().CurrentPlayer());
            EXPECT_EQ("other.tsn", fresh.track);
            EXPECT_EQ(50, fresh.trackVolume);
            EXPECT_EQ(80, old.trackVolume);
            EXPECT_FALSE(M().IsBgmPlaying());
            break;
        case kByStopBgm:
            M().StopBgm();
            EXPECT_FALSE(M().IsBgmPlaying());
            break;
        case kByFadeOut: {
            BgmFadeOutTask* fadeOut = new BgmFadeOutTask(TimeSpan::Of<400>());
            // The change still runs when the argument is evaluated, so the fade-out is given the
            // old player. Start ends the change before it refuses, which leaves the prepared,
            // silent track current and nothing to fade.
            EXPECT_EQ(-1, fadeOut->Start(&m_scheduler, &M(), &M().CurrentPlayer()));
            fadeOut->DeletingDestructor(xm::kDeleteMemory);
            EXPECT_FALSE(M().IsBgmPlaying());
            break;
        }
        case kByAnotherChange: {
            BgmChangeTask* next = new BgmChangeTask(*BgmChangeTask::Lengths(TimeSpan::Of<1000>(), TimeSpan::Of<400>()));
            // Ending the first change makes its prepared player current, so the third track goes
            // into the player that held the old one, and fresh must stay silent.
            ASSERT_EQ(0, next->Start(&m_scheduler, &M(), "loop.tsn", nullptr, true, 70));
            // Nothing plays to fade: the third track starts at its first step.
            RunAt(at + 400);
            EXPECT_EQ("loop.tsn", M().CurrentPlayer().track);
            EXPECT_TRUE(M().CurrentPlayer().buffer.IsPlaying());
            EXPECT_EQ(70, M().CurrentPlayer().trackVolume);
            EXPECT_FALSE(fresh.buffer.IsPlaying());
            break;
        }
        case kByTheManagerGoing:
            // The change has to end with its manager, or the step at 500 would work on a manager
            // that no longer exists.
            m_manager.reset();
            break;
        }
        // The next pass removes the ended tasks; nothing starts the new track there either.
        RunAt(at + 500);
        // A count of starts also catches a new track that was started and stopped again, which a
        // look at the play state would miss.
        EXPECT_EQ(0, freshRing->Plays());
        EXPECT_EQ(0, m_scheduler.TaskCount());
        if (m_manager) {
            EXPECT_EQ(kBgmNoFade, M().BgmFadeState());
        }
        at += 10000;
    }
}

TEST_F(AudioFadeTest, TrackChangeWithMusicOffOnlyPreparesTheNewTrack) {
    ASSERT_EQ(0, M().PlayBgm("track.tsn", nullptr, true));
    M().SetBgmEnable(false, false);
    BgmPlayer& old = M().CurrentPlayer();
    BgmChangeTask* change = new BgmChangeTask(*BgmChangeTask::Lengths(TimeSpan::Of<1000>(), TimeSpan::Of<1000>()));
    // Here -2 means that no fade runs, yet the outcome is in place at once: the new track is
    // current at volume 70 and waits for the music to be turned on.
    ASSERT_EQ(-2, change->Start(&m_scheduler, &M(), "other.tsn", nullptr, true, 70));
    change->DeletingDestructor(xm::kDeleteMemory);
    EXPECT_NE(&old, &M().CurrentPlayer());
    EXPECT_EQ("other.tsn", M().CurrentPlayer().track);
    EXPECT_EQ(70, M().CurrentPlayer().trackVolume);
    EXPECT_EQ(0, m_scheduler.TaskCount());
    M().SetBgmEnable(true, false);
    EXPECT_TRUE(M().CurrentPlayer().buffer.IsPlaying());

    BgmChangeTask* tooLong = new BgmChangeTask(*BgmChangeTask::Lengths(TimeSpan::Of<10>(), TimeSpan::Of<10>()));
    // A name of 255 characters is refused with a result of its own, although music is on and
    // playing by now.
    EXPECT_EQ(2, tooLong->Start(&m_scheduler, &M(), std::string(255, 'c').c_str(), nullptr, true, 70));
    tooLong->DeletingDestructor(xm::kDeleteMemory);
}

TEST_F(AudioFadeTest, DuckingLowersHoldsWaitsAndRises) {
    PlayMusicAndVoice();
    // The full user volume is 256, so 0.5 aims at 128. The fall takes 500 ms: at 250 the level is
    // 256 - 128 x 250 / 500 = 192.
    ASSERT_NE(nullptr, M().StartBgmDuck(&m_scheduler, 0, 0.5f));
    RunAt(0);
    RunAt(250);
    EXPECT_EQ(192, M().BgmUserVolume());
    RunAt(500);
    EXPECT_EQ(128, M().BgmUserVolume());
    RunAt(3000);
    EXPECT_EQ(128, M().BgmUserVolume());
    EndSound(Channel(0).staticBuffer);
    // This step is the first to find the voice ended, so the wait of 1000 ms counts from 3100 and
    // the level is still down at 4100.
    RunAt(3100);
    RunAt(4100);
    EXPECT_EQ(128, M().BgmUserVolume());
    RunAt(4101);
    RunAt(4601);
    // The rise takes 1000 ms, twice as long as the fall, so half way up the level is 128 + 64 =
    // 192.
    EXPECT_EQ(192, M().BgmUserVolume());
    RunAt(5101);
    EXPECT_EQ(256, M().BgmUserVolume());
    EXPECT_EQ(0, m_scheduler.TaskCount());
}

TEST_F(AudioFadeTest, SecondVoiceWhileDownContinuesWithoutRising) {
    PlayMusicAndVoice();
    ASSERT_EQ(0, M().LoadChannel(1, "voice.tsn", 0, false));
    ASSERT_NE(nullptr, M().StartBgmDuck(&m_scheduler, 0, 0.5f));
    RunAt(0);
    RunAt(500);
    EndSound(Channel(0).staticBuffer);
    RunAt(600);
    // The voice must play before its duck is asked for, since StartBgmDuck refuses a silent
    // channel.
    ASSERT_EQ(0, M().PlayChannel(1, false));
    BgmDuckTask* second = M().StartBgmDuck(&m_scheduler, 1, 0.5f);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(BgmDuckTask::kHolding, second->Phase());
    // The new duck inherits the first one's 256 as the level to return to. Taking the present 128
    // instead would leave the music at half its level for good.
    EXPECT_EQ(256, second->RestoreLevel());
    EXPECT_EQ(128, M().BgmUserVolume());
    // The first duck saw its voice end at 600 and would rise soon after 1600; a level that stays
    // flat until 3000 shows that it no longer has a say.
    for (std::uint32_t t = 700; t <= 3000; t += 100) {
        RunAt(t);
        ASSERT_EQ(128, M().BgmUserVolume()) << t;
    }
    EXPECT_EQ(1, m_scheduler.TaskCount());
}

TEST_F(AudioFadeTest, DuckLevelsAndRefusals) {
    PlayMusicAndVoice();
    EXPECT_EQ(nullptr, M().StartBgmDuck(&m_scheduler, 0, 1.0f));
    EXPECT_EQ(nullptr, M().StartBgmDuck(&m_scheduler, 0, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(nullptr, M().StartBgmDuck(&m_scheduler, 1, 0.5f));  // the voice does not play
    // Unlike the values above, -1 is accepted and lowers the music to one half.
    ASSERT_NE(nullptr, M().StartBgmDuck(&m_scheduler, 0, -1.0f));
    RunAt(0);
    RunAt(500);
    EXPECT_EQ(128, M().BgmUserVolume());
    // Music that stops ends the duck with the level back.
    M().StopBgm();
    // The voice still plays, but without music there is nothing to hold down, so the level returns
    // in one step with no wait and no rise.
    RunAt(600);
    EXPECT_EQ(256, M().BgmUserVolume());
    EXPECT_EQ(0, m_scheduler.TaskCount());
    EXPECT_EQ(nullptr, M().StartBgmDuck(&m_scheduler, 0, 0.5f));  // no music
}

TEST_F(AudioFadeTest, TakeOverBelowTheNewLevelRisesToItOverTheRamp) {
    PlayMusicAndVoice();
    ASSERT_EQ(0, M().LoadChannel(1, "voice.tsn", 0, false));
    ASSERT_EQ(0, M().PlayChannel(1, false));
    // Aims at 256 x 0.25 = 64, so that the take-over at 400 ms meets a level below the second
    // duck's 192.
    ASSERT_NE(nullptr, M().StartBgmDuck(&m_scheduler, 0, 0.25f));
    RunAt(0);
    RunAt(400);
    // The 153.6 is cut to 153 before it is subtracted, hence 103 and not 102.
    ASSERT_EQ(103, M().BgmUserVolume());  // 256 - 192 x 400 / 500
    ASSERT_NE(nullptr, M().StartBgmDuck(&m_scheduler, 1, 0.75f));
    RunAt(410);
    RunAt(660);
    EXPECT_EQ(147, M().BgmUserVolume());  // 103 + 89 x 250 / 500
    RunAt(910);
    EXPECT_EQ(192, M().BgmUserVolume());
}

TEST_F(AudioFadeTest, ChannelFadeInOnAMutedChannelRegistersNothing) {
    ASSERT_EQ(0, M().SetChannelCount(1));
    M().SetGroupEnable(false, 1, false, false);
    ChannelFadeInTask* fade = new ChannelFadeInTask(TimeSpan::Of<500>());
    EXPECT_EQ(-1, fade->Start(&m_scheduler, &M(), "voice.tsn", 0, false, false));
    fade->DeletingDestructor(xm::kDeleteMemory);
    EXPECT_EQ(0, m_scheduler.TaskCount());
    // The refusal must leave the channel untouched: with no task registered, nothing would later
    // raise a lowered volume or clear a fade state.
    EXPECT_EQ(100, Channel(0).volume);
    EXPECT_EQ(kChannelNoFade, Channel(0).fadeState);
}

TEST_F(AudioFadeTest, ChannelFadesStepAndFadeOutRestoresTheVolume) {
    ASSERT_EQ(0, M().SetChannelCount(1));
    ChannelFadeInTask* in = new ChannelFadeInTask(TimeSpan::Of<400>());
    ASSERT_EQ(0, in->Start(&m_scheduler, &M(), "voice.tsn", 0, true, true));
    EXPECT_EQ(kChannelFadingIn, M().GetChannelTag(0));
    RunAt(0);
    RunAt(100);
    EXPECT_EQ(25, Channel(0).volume);
    RunAt(400);
    EXPECT_EQ(100, Channel(0).volume);
    EXPECT_EQ(kChannelNoFade, M().GetChannelTag(0));

    ChannelVolumeFadeTask* down = new ChannelVolumeFadeTask(20, TimeSpan::Of<800>());
    ASSERT_EQ(0, down->Start(&m_scheduler, &M(), 0));
    // The fade was started after the step at 400 but runs from this one, so 1400 is half way: 100
    // - 80 x 400 / 800 = 60.
    RunAt(1000);
    RunAt(1400);
    EXPECT_EQ(60, Channel(0).volume);
    RunAt(1800);
    EXPECT_EQ(20, Channel(0).volume);

    ChannelFadeOutTask* out = new ChannelFadeOutTask(TimeSpan::Of<200>());
    ASSERT_EQ(0, out->Start(&m_scheduler, &M(), 0));
    RunAt(2000);
    RunAt(2100);
    EXPECT_EQ(10, Channel(0).volume);
    RunAt(2200);
    EXPECT_FALSE(M().IsChannelPlaying(0));
    // What comes back is the 20 that the fade-out began with, not the channel's earlier 100.
    EXPECT_EQ(20, Channel(0).volume);
    EXPECT_EQ(kChannelStopped, Channel(0).state);
    EXPECT_EQ(0, m_scheduler.TaskCount());
}

// The volumes were elapsed x volume in 32 bits, which passes them after about 10 hours: every fade
// of up to a day is half way at half its length and ends at its length with its target.
TEST_F(AudioFadeTest, FadesOfADayAreHalfWayAtHalfTheirLengthAndEndAtIt) {
    // Half a day is 43,200,000 ms, and times 100 that is 4,320,000,000. In 32 bits it would wrap
    // to 25,032,704, and dividing by the day's 86,400,000 would give 0 instead of 50.
    constexpr std::uint32_t kDay = TimeSpan::kLongestMs;
    constexpr TimeSpan day = TimeSpan::Of<kDay>();
    ASSERT_EQ(0, M().SetChannelCount(1));
    M().SetBgmVolume(100, -1, true);

    BgmFadeInTask* musicIn = new BgmFadeInTask(day);
    ASSERT_EQ(0, musicIn->Start(&m_scheduler, &M(), &M().CurrentPlayer(), "track.tsn", nullptr, true));
    ChannelFadeInTask* channelIn = new ChannelFadeInTask(day);
    ASSERT_EQ(0, channelIn->Start(&m_scheduler, &M(), "voice.tsn", 0, true, true));
    RunAt(0);
    RunAt(kDay / 2);
    EXPECT_EQ(50, M().CurrentPlayer().trackVolume);
    EXPECT_EQ(50, Channel(0).volume);
    RunAt(kDay);
    EXPECT_EQ(100, M().CurrentPlayer().trackVolume);
    EXPECT_EQ(100, Channel(0).volume);
    EXPECT_EQ(0, m_scheduler.TaskCount());

    BgmVolumeFadeTask* musicDown = new BgmVolumeFadeTask(0, day);
    ASSERT_EQ(0, musicDown->Start(&m_scheduler, &M(), &M().CurrentPlayer()));
    ChannelVolumeFadeTask* channelDown = new ChannelVolumeFadeTask(0, day);
    ASSERT_EQ(0, channelDown->Start(&m_scheduler, &M(), 0));
    RunAt(kDay + 1);
    RunAt(kDay + 1 + kDay / 2);
    EXPECT_EQ(50, M().CurrentPlayer().trackVolume);
    EXPECT_EQ(50, Channel(0).volume);
    RunAt(2 * kDay + 1);
    EXPECT_EQ(0, M().CurrentPlayer().trackVolume);
    EXPECT_EQ(0, Channel(0).volume);
    EXPECT_EQ(0, m_scheduler.TaskCount());

    // Both volumes are at 0 after the fades down, and a fade-out from 0 would have nothing to
    // lower.
    M().SetBgmVolume(100, -1, true);
    M().SetChannelVolume(0, 100, -1);
    BgmFadeOutTask* musicOut = new BgmFadeOutTask(day);
    ASSERT_EQ(0, musicOut->Start(&m_scheduler, &M(), &M().CurrentPlayer()));
    ChannelFadeOutTask* channelOut = new ChannelFadeOutTask(day);
    ASSERT_EQ(0, channelOut->Start(&m_scheduler, &M(), 0));
    // The times themselves still fit in 32 bits: four days are 345,600,000 ms.
    RunAt(3 * kDay);
    RunAt(3 * kDay + kDay / 2);
    EXPECT_EQ(50, M().CurrentPlayer().trackVolume);
    EXPECT_EQ(50, Channel(0).volume);
    RunAt(4 * kDay);
    EXPECT_FALSE(M().IsBgmPlaying());
    EXPECT_FALSE(M().IsChannelPlaying(0));
    EXPECT_EQ(0, m_scheduler.TaskCount());
}

TEST_F(AudioFadeTest, EveryCancelOfAChannelFadeFinishesItOnce) {
    struct Case {
        const char* what;
        void (*cancel)(SoundManager&, TaskScheduler&);
        // A new fade goes on moving the volume itself.
        bool replaced;
    };
    const Case cases[] = {
        {"stop", [](SoundManager& m, TaskScheduler&) { m.StopChannel(0); }, false},
        {"play", [](SoundManager& m, TaskScheduler&) { m.PlayChannel(0, true); }, false},
        {"unload", [](SoundManager& m, TaskScheduler&) { m.UnloadChannel(0); }, false},
        {"new fade",
         [](SoundManager& m, TaskScheduler& s) {
             // Starts from the 0 that the ended fade reached, and is so long that the volume is
             // still 0 when it is checked right after.
             ChannelVolumeFadeTask* other = new ChannelVolumeFadeTask(100, TimeSpan::Of<10000>());
             ASSERT_EQ(0, other->Start(&s, &m, 0));
         },
         true},
        {"cancel kind", [](SoundManager&, TaskScheduler& s) { s.CancelKind(kChannelFadeKind); }, false},
    };
    std::uint32_t base = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        base += 10000;
        ASSERT_EQ(0, M().SetChannelCount(1));
        ASSERT_EQ(0, M().LoadChannel(0, "effect.tsn", 0, false));
        ASSERT_EQ(0, M().PlayChannel(0, true));
        ChannelVolumeFadeTask* fade = new ChannelVolumeFadeTask(0, TimeSpan::Of<1000>());
        ASSERT_EQ(0, fade->Start(&m_scheduler, &M(), 0));
        RunAt(base);
        RunAt(base + 500);
        // Half way down, so that a fade which was merely dropped would leave 50 and fail the check
        // after the cancel.
        ASSERT_EQ(50, Channel(0).volume);
        c.cancel(M(), m_scheduler);
        EXPECT_EQ(0, Channel(0).volume);  // the finish reached the target
        if (!c.replaced) {
            // Ran once: a later change is not overwritten by a second finish.
            M().SetChannelVolume(0, 77, -1);
            RunAt(base + 600);
            EXPECT_EQ(77, Channel(0).volume);
        }
        // Ends the replacing fade, which would otherwise run on into the next case.
        m_scheduler.CancelKind(kChannelFadeKind);
        // Cancelled tasks leave the scheduler in its next pass, so the count is read after one
        // more step.
        RunAt(base + 700);
        EXPECT_EQ(0, m_scheduler.TaskCount());
        M().UnloadChannel(0);
        // The next case expects to fall from 100 to 50, and the volume set here is kept when its
        // channel is loaded again.
        M().SetChannelVolume(0, 100, -1);
    }
}

}  // namespace
