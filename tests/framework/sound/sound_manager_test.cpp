/*
 * Drives one sound manager through its music player and numbered channels, then reads the result
 * from the fake sound buffers beneath them. Results are checked on two levels: what the manager
 * records (state, volume, group, track) and what the buffer does (playing, looping, cursor,
 * volume), because the two may differ on purpose. Fades, ducking and track changes are tasks on
 * the fixture's scheduler that move only when RunAt runs it, so these tests run it at 0 first and
 * then at the time to be checked. Channels must be counted out with SetChannelCount before they
 * can be loaded or played.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/runtime/time_span.h"
#include "framework/sound/audio_fade_tasks.h"
#include "tests/framework/sound/sound_manager_fixture.h"

namespace {

// The track volume is a percentage, while user and master volumes have 256 as full scale: 256 *
// 50/100 * 256/256 * 128/256 gives 64.
TEST_F(SoundManagerTest, MusicVolumeIsTrackTimesUserTimesMaster) {
    ASSERT_EQ(0, M().PlayBgm("track.tsn", nullptr, true));
    M().SetMasterVolume(128, false);
    M().SetBgmVolume(50, 256, true);
    EXPECT_EQ(64, M().CurrentPlayer().buffer.GetVolume());
}

TEST_F(SoundManagerTest, GroupFourWeightAppliesOnlyToGroupByteFour) {
    ASSERT_EQ(0, M().SetChannelCount(2));
    ASSERT_EQ(0, M().SetChannelGroup(0, 4));
    ASSERT_EQ(0, M().SetChannelGroup(1, 5));
    ASSERT_EQ(0, M().LoadChannel(0, "voice.tsn", 0, false));
    ASSERT_EQ(0, M().LoadChannel(1, "voice.tsn", 0, false));
    M().SetGroup4Volume(128);
    EXPECT_EQ(128, Channel(0).staticBuffer.GetVolume());
    EXPECT_EQ(256, Channel(1).staticBuffer.GetVolume());
    // The two refusals have their own codes: 2 for a group that is not accepted (8) and 1 for a
    // channel index at or past the count (2 of 2).
    EXPECT_EQ(2, M().SetChannelGroup(0, 8));
    EXPECT_EQ(1, M().SetChannelGroup(2, 1));
}

TEST_F(SoundManagerTest, SwitchingGroupOffAndOnRestartsLoopsAndStopsOneShots) {
    ASSERT_EQ(0, M().SetChannelCount(3));
    // Channels 0 and 1 are static and channel 2 is streaming. None has its group set, so all three
    // are in the default group 1.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(0, M().LoadChannel(i, "voice.tsn", 0, i == 2));
    ASSERT_EQ(0, M().PlayChannel(0, true));
    ASSERT_EQ(0, M().PlayChannel(1, false));
    ASSERT_EQ(0, M().PlayChannel(2, false));
    // Moves the cursor off the start, so that the zero read after switching on proves a restart
    // and not a resume.
    Fake(Channel(0).staticBuffer)->Advance(1000);

    M().SetGroupEnable(false, 1, true, false);
    EXPECT_FALSE(M().IsChannelPlaying(0));
    // The silenced loop keeps its looped state. That record is what switching the group on again
    // uses to know which channels to restart.
    EXPECT_EQ(kChannelPlayingLooped, Channel(0).state);
    EXPECT_TRUE(M().IsChannelPlaying(1));  // kept: keep playing was asked for

    M().SetGroupEnable(true, 1, false, false);
    EXPECT_TRUE(M().IsChannelPlaying(0));
    EXPECT_EQ(0u, Fake(Channel(0).staticBuffer)->PlayCursor());

    // This time one-shots are not kept. Their state becomes stopped, so switching on again brings
    // back channel 0 alone.
    M().SetMasterEnable(false, false);
    EXPECT_FALSE(M().IsChannelPlaying(0));
    EXPECT_FALSE(M().IsChannelPlaying(1));
    EXPECT_EQ(kChannelStopped, Channel(1).state);
    EXPECT_EQ(kChannelStopped, Channel(2).state);
    EXPECT_EQ(kChannelPlayingLooped, Channel(0).state);
    M().SetMasterEnable(true, false);
    EXPECT_TRUE(M().IsChannelPlaying(0));
    EXPECT_FALSE(M().IsChannelPlaying(1));
}

// A sound repeats whoever made it repeat: the channel's play with the loop flag, or a start on
// the buffer itself (609, 613 on the word 682 or 667 answered); the buffer is asked, not the
// channel's record of its last play.
TEST_F(SoundManagerTest, TheBufferSaysWhetherItRepeatsWhoeverLoopedIt) {
    ASSERT_EQ(0, M().SetChannelCount(2));
    // The same steps run on both kinds of buffer; `active` points to whichever one the load
    // filled.
    for (const bool streaming : {false, true}) {
        SCOPED_TRACE(streaming ? "streaming" : "static");
        ASSERT_EQ(0, M().LoadChannel(0, "voice.tsn", 0, streaming));
        ASSERT_EQ(0, M().PlayChannel(0, false));
        EXPECT_FALSE(M().IsChannelLooping(0));
        // Starting the buffer directly bypasses PlayChannel, so the channel's own record still
        // says it was played once.
        ASSERT_EQ(0, Channel(0).active->PlayLoop());
        EXPECT_TRUE(M().IsChannelLooping(0));
        ASSERT_EQ(0, Channel(0).active->StopAndRewind());
        EXPECT_FALSE(M().IsChannelLooping(0)) << "a stopped sound ends nothing";
        ASSERT_EQ(0, M().PlayChannel(0, true));
        EXPECT_TRUE(M().IsChannelLooping(0));
        // The opposite mismatch: the channel's last play was looped, but the buffer now plays
        // once.
        ASSERT_EQ(0, Channel(0).active->Play());
        EXPECT_FALSE(M().IsChannelLooping(0)) << "played once after its looped play";
        M().StopChannel(0);
    }
    ASSERT_EQ(0, M().PlayBgm("track.tsn", nullptr, false));
    EXPECT_FALSE(M().IsBgmLooping());
    ASSERT_EQ(0, M().CurrentPlayer().buffer.PlayLoop());
    EXPECT_TRUE(M().IsBgmLooping());
    M().StopBgm();
    EXPECT_FALSE(M().IsBgmLooping());
    ASSERT_EQ(0, M().PlayBgm("track.tsn", nullptr, true));
    EXPECT_TRUE(M().IsBgmLooping());
}

TEST_F(SoundManagerTest, PlayBgmAnswersForSameNamesAndSwitchedOffMusic) {
    ASSERT_EQ(0, M().PlayBgm("loop.tsn", "intro.tsn", true));
    const int plays = Fake(M().CurrentPlayer().buffer)->Plays();
    // Names are compared without regard to case, and the same track without its intro also counts
    // as the one already playing. The answer is -1 and the play count shows that the buffer was
    // not started again.
    EXPECT_EQ(-1, M().PlayBgm("LOOP.TSN", "Intro.tsn", true));
    EXPECT_EQ(-1, M().PlayBgm("loop.tsn", nullptr, true));
    EXPECT_EQ(plays, Fake(M().CurrentPlayer().buffer)->Plays());

    M().StopBgm();
    EXPECT_FALSE(M().IsBgmPlaying());
    M().SetBgmEnable(false, false);
    // With music switched off the request is refused with -2 but remembered, so SetBgmEnable below
    // starts track.tsn without another PlayBgm.
    EXPECT_EQ(-2, M().PlayBgm("track.tsn", nullptr, true));
    EXPECT_FALSE(M().IsBgmPlaying());
    EXPECT_EQ(0, M().SetBgmEnable(true, false));
    EXPECT_TRUE(M().IsBgmPlaying());
    EXPECT_EQ("track.tsn", M().CurrentPlayer().track);

    EXPECT_EQ(1, M().PlayBgm(nullptr, nullptr, true));
    // A name of 255 characters gets the same 1 as a null name, whereas a file that cannot be
    // opened gets 2 and leaves the player without a track.
    EXPECT_EQ(1, M().PlayBgm(std::string(255, 'a').c_str(), nullptr, true));
    EXPECT_EQ(2, M().PlayBgm("missing.tsn", nullptr, true));
    EXPECT_FALSE(M().CurrentPlayer().HasTrack());
}

// "\x83\x41" and "\x83\x61" are two katakana whose second bytes are the codes of 'A' and 'a': two
// tracks so named are two tracks, to the player and to a track change alike.
TEST_F(SoundManagerTest, TwoByteTrackNamesThatDifferOnlyInASecondBytesCaseAreTwoTracks) {
    const char* const first = "\x83\x41.tsn";
    const char* const second = "\x83\x61.tsn";
    testsupport::TsndSound music;
    music.frames = 44100;
    WriteTsnd(first, music);
    music.tag = 7;
    WriteTsnd(second, music);
    ASSERT_EQ(0, M().PlayBgm(first, nullptr, true));
    // Folding case byte by byte would turn 0x61 into 0x41 and answer -1 here, as for a track
    // already playing.
    EXPECT_EQ(0, M().PlayBgm(second, nullptr, true));
    EXPECT_EQ(second, M().CurrentPlayer().track);

    BgmChangeTask* change = new BgmChangeTask(*BgmChangeTask::Lengths(TimeSpan::Of<1000>(), TimeSpan::Of<1000>()));
    ASSERT_EQ(0, change->Start(&m_scheduler, &M(), first, nullptr, true, 50)) << "a change, not the same track";
    RunAt(0);
    // The run at 0 begins the change; at 1000, the end of the first of its two lengths, the new
    // track has taken over.
    RunAt(1000);
    EXPECT_EQ(first, M().CurrentPlayer().track);
}

TEST_F(SoundManagerTest, PausedMusicIsNotReopenedAndResumesWhereItStopped) {
    ASSERT_EQ(0, M().PlayBgm("track.tsn", nullptr, true));
    BgmPlayer& player = M().CurrentPlayer();
    Fake(player.buffer)->Advance(8820);
    ASSERT_EQ(0, M().PauseBgm());
    const DWORD cursor = Fake(player.buffer)->PlayCursor();
    // The buffer's address is the evidence: if enabling had reopened the music, the player could
    // hold another one.
    IDirectSoundBuffer* ring = player.buffer.GetBuffer();
    // Enabling music that is already enabled must leave the pause alone, since only ResumeBgm may
    // end it.
    EXPECT_EQ(0, M().SetBgmEnable(true, true));
    EXPECT_EQ(ring, player.buffer.GetBuffer());
    EXPECT_FALSE(M().IsBgmPlaying());
    ASSERT_EQ(0, M().ResumeBgm());
    EXPECT_TRUE(M().IsBgmPlaying());
    EXPECT_EQ(cursor, Fake(player.buffer)->PlayCursor());
    EXPECT_EQ(0, player.pauseCount);
}

TEST_F(SoundManagerTest, ChannelGroupThreeOnlyLoopsAndMutedPlayKeepsItsState) {
    ASSERT_EQ(0, M().SetChannelCount(1));
    ASSERT_EQ(0, M().SetChannelGroup(0, 3));
    ASSERT_EQ(0, M().LoadChannel(0, "effect.tsn", 0, false));
    // Group 3 refuses a play without the loop flag with -1. The channel is still marked as playing
    // once although nothing sounds.
    EXPECT_EQ(-1, M().PlayChannel(0, false));
    EXPECT_FALSE(M().IsChannelPlaying(0));
    EXPECT_EQ(kChannelPlayingOnce, Channel(0).state);
    EXPECT_EQ(0, M().PlayChannel(0, true));
    EXPECT_TRUE(M().IsChannelPlaying(0));
    EXPECT_EQ(1, M().PlayChannel(1, true));
    EXPECT_EQ(2, M().LoadChannel(0, "missing.tsn", 0, false));
    // An overlong name answers 2 here, unlike PlayBgm, which answers 1 for it.
    EXPECT_EQ(2, M().LoadChannel(0, std::string(255, 'b').c_str(), 0, true));
    EXPECT_EQ(1, M().LoadChannel(0, nullptr, 0, true));
    // A failed load does not keep the previous sound: effect.tsn was playing and is gone.
    EXPECT_EQ(nullptr, Channel(0).active);
}

TEST_F(SoundManagerTest, ChannelCountKeepsRecordsAndCancelsRemovedFades) {
    ASSERT_EQ(0, M().SetChannelCount(3));
    ASSERT_EQ(0, M().SetChannelPan(0, -300));
    ASSERT_EQ(0, M().LoadChannel(2, "voice.tsn", 0, false));
    ASSERT_EQ(0, M().PlayChannel(2, true));
    ChannelFadeOutTask* fade = new ChannelFadeOutTask(TimeSpan::Of<1000>());
    ASSERT_EQ(0, fade->Start(&m_scheduler, &M(), 2));
    RunAt(0);
    RunAt(500);
    // Channel volume is a percentage, so half of a 1000 ms fade-out from 100 leaves 50.
    EXPECT_EQ(50, Channel(2).volume);

    // A count of zero is refused and the three channels stay as they were.
    EXPECT_EQ(1, M().SetChannelCount(0));
    EXPECT_EQ(3, M().ChannelCount());
    // Fetched before the shrink, because channel 2 can no longer be reached through the manager
    // afterwards.
    testsupport::FakeSoundBuffer* removedFake = Fake(Channel(2).staticBuffer);
    EXPECT_EQ(0, M().SetChannelCount(2));
    // The fade ended as a cancel ends it: the sound stopped.
    EXPECT_FALSE(removedFake->IsPlaying());
    EXPECT_EQ(nullptr, m_scheduler.FindByKind(kChannelFadeKind));
    EXPECT_EQ(-300, Channel(0).pan);
    // One more run after the cancel shows that no task is left to step a channel that no longer
    // exists.
    RunAt(600);
    EXPECT_EQ(0, m_scheduler.TaskCount());
    EXPECT_EQ(0, M().SetChannelCount(4));
    EXPECT_EQ(100, Channel(3).volume);
    EXPECT_EQ(1, Channel(3).group);
}

TEST_F(SoundManagerTest, MasterVolumeDuringDuckingKeepsTheUsersMusicLevel) {
    ASSERT_EQ(0, M().SetChannelCount(1));
    ASSERT_EQ(0, M().PlayBgm("track.tsn", nullptr, true));
    ASSERT_EQ(0, M().LoadChannel(0, "voice.tsn", 0, false));
    ASSERT_EQ(0, M().PlayChannel(0, false));
    ASSERT_NE(nullptr, M().StartBgmDuck(&m_scheduler, 0, 0.5f));
    RunAt(0);
    RunAt(500);
    // Ducking works on the user volume: 256 * 0.5 gives 128.
    ASSERT_EQ(128, M().BgmUserVolume());

    M().SetMasterVolume(128, false);
    EXPECT_EQ(256, M().BgmUserVolume());
    // Full user volume times the new master, 256 * 128/256, gives 128. Had the ducked 128 been
    // kept as the user's level, this would be 64.
    EXPECT_EQ(128, M().CurrentPlayer().buffer.GetVolume());
    EXPECT_EQ(nullptr, m_scheduler.FindByKind(kBgmDuckKind));
    // Well past the duck's start, to show that no late step changes the level again.
    RunAt(5000);
    EXPECT_EQ(256, M().BgmUserVolume());
}

TEST_F(SoundManagerTest, DestroyingAPlayingManagerEndsItsFades) {
    ASSERT_EQ(0, M().SetChannelCount(2));
    ASSERT_EQ(0, M().LoadChannel(0, "voice.tsn", 0, true));
    ASSERT_EQ(0, M().PlayChannel(0, true));
    ASSERT_EQ(0, M().PlayBgm("loop.tsn", "intro.tsn", true));
    ChannelFadeInTask* fade = new ChannelFadeInTask(TimeSpan::Of<1000>());
    ASSERT_EQ(0, fade->Start(&m_scheduler, &M(), nullptr, 0, true, true));
    // The scheduler outlives the manager here, and the fade was started with a pointer to that
    // manager, so destruction has to end the fade before the next run.
    m_manager.reset();
    RunAt(100);
    EXPECT_EQ(0, m_scheduler.TaskCount());
}

}  // namespace
