// The frame's sound ops on the real sound manager over the in-memory DirectSound, with TSND
// sounds and the fades on a scheduler the turns run on the fake clock: the script channel
// numbers (refusals included), the rotation, the loop memory a saved state keeps, the waits
// under every cut, the instant forms of the skip chain and voices by name. Music by track
// number, the voice table and the player's switches are the wait doubles'.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "framework/sound/sound_manager.h"
#include "scenario/tgs/tgs_frame.h"
#include "tests/framework/sound/fake_sound_fixture.h"
#include "tests/scenario/tgs/tgs_screen_fixture.h"
#include "tests/support/tgs_wait_doubles.h"

namespace {

using testsupport::FakeSoundBuffer;
using testsupport::TurnHost;
using testsupport::TurnInput;

// An operand of an op run through the handler vector: a number, or a text.
struct Arg {
    std::int32_t value;
    const char* text;
};
Arg N(std::int32_t value) { return {value, nullptr}; }
Arg T(const char* text) { return {0, text}; }

class TgsFrameSound : public FakeSoundTest {
protected:
    void SetUp() override {
        FakeSoundTest::SetUp();
        testsupport::TsndSound sound;
        sound.frames = 11025;
        for (int i = 0; i < 4; ++i) {
            sound.tag = static_cast<std::uint16_t>(10 + i);
            WriteTsnd("se" + std::to_string(i) + ".tsn", sound);
        }
        sound.tag = 4;
        WriteTsnd("voice.tsn", sound);
        m_manager.reset(new SoundManager);
        m_manager->SetFadeScheduler(&m_scheduler);
        ASSERT_EQ(0, m_manager->SetChannelCount(TgsFrame::kSoundChannels));
        m_frame.reset(new TgsFrame(host));
        m_frame->SetSoundManager(m_manager.get());
        m_frame->Modes().inputActive = 1;
        Settings()[84] = 1;
        Settings()[86] = 1;
        // Each turn runs the due fades, then what the test does on that turn (1 first).
        host.onTurn = [this](int before) {
            m_scheduler.RunDue(host.clock.Milliseconds());
            if (m_onTurn) m_onTurn(before + 1);
        };
    }
    void TearDown() override {
        m_frame.reset();
        m_manager.reset();
        FakeSoundTest::TearDown();
    }

    std::vector<std::uint8_t>& Settings() { return host.services.settings; }
    TgsFrame& F() { return *m_frame; }
    SoundManager& M() { return *m_manager; }
    SoundChannel& Channel(int c) { return *M().GetChannel(c); }
    bool Loaded(int c) { return Channel(c).active != nullptr; }
    bool Playing(int c) { return M().IsChannelPlaying(c); }
    bool Looping(int c) { return Playing(c) && Channel(c).state == kChannelPlayingLooped; }
    FakeSoundBuffer* Fake(int c) { return static_cast<FakeSoundBuffer*>(Channel(c).active->GetBuffer()); }
    // The sound ends as DirectSound ends a one-shot sound.
    void EndSound(int c) { Fake(c)->Stop(); }

    // Runs an op through the handler vector with these operands.
    std::int32_t Op(std::uint32_t opcode, std::vector<Arg> args) {
        std::vector<std::uint32_t> words;
        for (const Arg& arg : args) {
            words.push_back(arg.text ? 2u : 1u);
            words.push_back(arg.text ? static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(arg.text))
                                     : static_cast<std::uint32_t>(arg.value));
        }
        words.resize(words.size() + 2);
        F().Executor().operandCount = static_cast<std::uint32_t>(args.size());
        return F().RunOpInText(opcode, words.data());
    }

    // Every channel 0-11 holds a sound and plays it once.
    void PlayAllChannels() {
        for (int c = 0; c < TgsFrame::kSoundChannels; ++c) {
            ASSERT_EQ(0, M().LoadChannel(c, "se0.tsn", StaticSoundBuffer::kNoLevelData, false));
            ASSERT_EQ(0, M().PlayChannel(c, false));
        }
    }
    void UnloadAllChannels() {
        for (int c = 0; c < TgsFrame::kSoundChannels; ++c) M().UnloadChannel(c);
    }
    std::vector<int> LoadedChannels() {
        std::vector<int> found;
        for (int c = 0; c < TgsFrame::kSoundChannels; ++c)
            if (Loaded(c)) found.push_back(c);
        return found;
    }
    std::vector<int> SilentChannels() {
        std::vector<int> found;
        for (int c = 0; c < TgsFrame::kSoundChannels; ++c)
            if (!Playing(c)) found.push_back(c);
        return found;
    }
    static std::vector<int> Only(int channel) { return channel < 0 ? std::vector<int>() : std::vector<int>{channel}; }

    TurnHost host;
    TaskScheduler m_scheduler{host.clock};
    std::unique_ptr<SoundManager> m_manager;
    std::unique_ptr<TgsFrame> m_frame;
    std::function<void(int)> m_onTurn;
};

// Script channel n for the loads (122, 123: n < 0 the rotation, here at its start) and for the
// ops on a sound already there (124, 125, 127, 128: n < 0 is -n). Numbers that would map past
// channel 11, or overflow on the way, are refused.
struct ChannelCase {
    std::int32_t n;
    int loadChannel;   // -1 refused
    int namedChannel;  // -1 refused
};
const ChannelCase kChannelCases[] = {
    {-12, 8, -1}, {-6, 8, 6},           {-1, 8, 1},        {0, 8, 8},          {3, 11, 11},
    {4, -1, -1},  {100, -1, -1},        {INT_MIN, 8, -1},  {INT_MAX, -1, -1},
};

TEST_F(TgsFrameSound, LoadsTakeChannelNPlus8OrTheRotationAndRefuseTheRest) {
    for (const ChannelCase& c : kChannelCases) {
        SCOPED_TRACE(c.n);
        F().Scenario().channelRotation = 0;
        EXPECT_EQ(c.loadChannel < 0 ? 1 : 0, F().PlaySound("se0.tsn", c.n, 0, 0));
        EXPECT_EQ(Only(c.loadChannel), LoadedChannels()) << "op 122";
        if (c.loadChannel >= 0) EXPECT_TRUE(Playing(c.loadChannel));
        UnloadAllChannels();

        F().Scenario().channelRotation = 0;
        EXPECT_EQ(c.loadChannel < 0 ? 1 : 0, F().PlaySoundFadeIn("se0.tsn", 0, c.n, 0));
        EXPECT_EQ(Only(c.loadChannel), LoadedChannels()) << "op 123";
        F().UnloadSoundChannels();
        UnloadAllChannels();
    }
}

TEST_F(TgsFrameSound, OpsOnASoundThereNameNPlus8OrMinusNAndRefuseTheRest) {
    for (const ChannelCase& c : kChannelCases) {
        SCOPED_TRACE(c.n);
        const int ch = c.namedChannel;

        PlayAllChannels();
        EXPECT_EQ(ch < 0 ? 1 : 0, F().FadeOutChannel(100, c.n));
        for (int k = 0; k < TgsFrame::kSoundChannels; ++k)
            EXPECT_EQ(k == ch ? kChannelFadingOut : kChannelNoFade, M().GetChannelTag(k)) << "op 124, channel " << k;
        UnloadAllChannels();

        PlayAllChannels();
        EXPECT_EQ(0, Op(125, {N(c.n)}));
        EXPECT_EQ(Only(ch), SilentChannels()) << "op 125";
        UnloadAllChannels();

        // The waits: every channel busy, the turn k frees channel k - 1, so a wait on channel c
        // takes c + 1 turns; a refused one takes none.
        for (int k = 0; k < TgsFrame::kSoundChannels; ++k) M().SetChannelTag(k, kChannelFadingIn);
        m_onTurn = [this](int turn) {
            if (turn <= TgsFrame::kSoundChannels) M().SetChannelTag(turn - 1, kChannelNoFade);
        };
        host.frames = 0;
        EXPECT_EQ(0, Op(127, {N(c.n), N(0), N(0), N(0)}));
        EXPECT_EQ(ch + 1, host.frames) << "op 127";
        for (int k = 0; k < TgsFrame::kSoundChannels; ++k) M().SetChannelTag(k, kChannelNoFade);

        PlayAllChannels();
        m_onTurn = [this](int turn) {
            if (turn <= TgsFrame::kSoundChannels) EndSound(turn - 1);
        };
        host.frames = 0;
        EXPECT_EQ(0, Op(128, {N(c.n), N(0), N(0)}));
        EXPECT_EQ(ch + 1, host.frames) << "op 128";
        m_onTurn = nullptr;
        UnloadAllChannels();

        // The instant forms of 127 (stop when cut) and 128 in a running chain.
        for (std::uint32_t op : {127u, 128u}) {
            PlayAllChannels();
            F().Executor().skipChain = 1;
            const std::int32_t result =
                op == 127 ? Op(127, {N(c.n), N(1), N(0), N(1)}) : Op(128, {N(c.n), N(0), N(1)});
            EXPECT_EQ(0, result);
            EXPECT_EQ(2u, F().Executor().skipChain);
            EXPECT_EQ(Only(ch), SilentChannels()) << "instant op " << op;
            UnloadAllChannels();
        }
    }
}

TEST_F(TgsFrameSound, TheRotationRunsEightToElevenAndAroundWithEffectsOnAndOff) {
    const char* files[5] = {"se0.tsn", "se1.tsn", "se2.tsn", "se3.tsn", "se0.tsn"};
    const int channels[5] = {8, 9, 10, 11, 8};
    // On: each load lands on the next channel.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(0, Op(122, {T(files[i]), N(-1), N(0), N(0)}));
        EXPECT_EQ(files[i], Channel(channels[i]).name);
    }
    // Off: nothing loads, but the rotation moves on all the same (here from 9), as the looping
    // sounds it remembers show.
    UnloadAllChannels();
    Settings()[84] = 0;
    const char* more[4] = {"se1.tsn", "se2.tsn", "se3.tsn", "se0.tsn"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(0, Op(122, {T(more[i]), N(-3), N(0), N(1)}));
    EXPECT_TRUE(LoadedChannels().empty());
    const int remembered[4] = {9, 10, 11, 8};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(more[i], F().LoopingSoundOf(remembered[i]).file) << i;
    EXPECT_EQ(1, F().Scenario().channelRotation);
}

TEST_F(TgsFrameSound, WithEffectsOffALoopIsRememberedAndAOneShotLeavesTheMemoryAlone) {
    Settings()[84] = 0;
    EXPECT_EQ(0, Op(122, {T("se1.tsn"), N(1), N(1), N(1)}));
    EXPECT_FALSE(F().LoopingSoundOf(9).file.empty());
    EXPECT_EQ("se1.tsn", F().LoopingSoundOf(9).file);
    EXPECT_EQ(1, F().LoopingSoundOf(9).streaming);
    EXPECT_FALSE(Loaded(9)) << "nothing is played while sound effects are off";
    EXPECT_EQ(0, Op(122, {T("se2.tsn"), N(1), N(0), N(0)}));
    EXPECT_FALSE(F().LoopingSoundOf(9).file.empty());
    EXPECT_EQ("se1.tsn", F().LoopingSoundOf(9).file);
    EXPECT_EQ(1, F().LoopingSoundOf(9).streaming);
}

TEST_F(TgsFrameSound, WithEffectsOnALoopPlaysLoopedAndAOneShotForgetsTheChannelsLoop) {
    EXPECT_EQ(0, Op(122, {T("se1.tsn"), N(2), N(0), N(1)}));
    EXPECT_TRUE(Looping(10));
    EXPECT_FALSE(F().LoopingSoundOf(10).file.empty());
    EXPECT_EQ("se1.tsn", F().LoopingSoundOf(10).file);
    EXPECT_EQ(0, Op(122, {T("se2.tsn"), N(2), N(0), N(0)}));
    EXPECT_TRUE(Playing(10));
    EXPECT_FALSE(Looping(10));
    EXPECT_TRUE(F().LoopingSoundOf(10).file.empty());
    EXPECT_EQ("", F().LoopingSoundOf(10).file) << "a saved state must not start it again";
    EXPECT_EQ(1, F().PlaySound("missing.tsn", 3, 0, 1)) << "a load that fails";
    EXPECT_TRUE(F().LoopingSoundOf(11).file.empty());
}

// The rebuild after a load hands each kept file back to PlaySound by its own storage.
TEST_F(TgsFrameSound, TheRebuildRestartsTheKeptLoopsAndKeepsTheirFiles) {
    for (std::uint8_t effects : {0, 1}) {
        SCOPED_TRACE(int(effects));
        Settings()[84] = effects;
        F().SetLoopingSound(8, "se2.tsn", 0);
        F().SetLoopingSound(11, "se3.tsn", 0);
        F().SetLoopingSound(12, "se0.tsn", 0);
        F().RestartLoopingSounds();
        for (int c : {8, 11}) {
            EXPECT_FALSE(F().LoopingSoundOf(c).file.empty()) << c;
            EXPECT_EQ(effects != 0, Looping(c)) << c;
        }
        EXPECT_TRUE(F().LoopingSoundOf(9).file.empty());
        EXPECT_EQ("se2.tsn", F().LoopingSoundOf(8).file);
        EXPECT_EQ("se3.tsn", F().LoopingSoundOf(11).file);
        if (effects) EXPECT_EQ("se3.tsn", Channel(11).name);
        F().UnloadSoundChannels();
    }
}

// Op 123 always loops: its fourth operand is the streaming flag it loads with and that the
// memory keeps. Duration 0 fades over 1000 ms.
TEST_F(TgsFrameSound, FadeInMarksTheLoopWithEffectsOnOrOffAndTakes1000MsForZero) {
    struct Case {
        std::uint8_t effects;
        std::int32_t fourth;
    } cases[] = {{0, 0}, {0, 1}, {1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.effects) + "/" + std::to_string(c.fourth));
        Settings()[84] = c.effects;
        EXPECT_EQ(0, Op(123, {T("se1.tsn"), N(0), N(2), N(c.fourth)}));
        EXPECT_FALSE(F().LoopingSoundOf(10).file.empty());
        EXPECT_EQ("se1.tsn", F().LoopingSoundOf(10).file);
        EXPECT_EQ(c.fourth, F().LoopingSoundOf(10).streaming);
        EXPECT_EQ(c.effects != 0, Looping(10));
        if (c.effects) {
            EXPECT_EQ(kChannelFadingIn, M().GetChannelTag(10));
            const std::uint32_t start = host.clock.Milliseconds();
            EXPECT_EQ(0, F().WaitChannelTag(2, false, false, false));
            const std::uint32_t took = host.clock.Milliseconds() - start;
            EXPECT_GE(took, 1000u);
            EXPECT_LE(took, 1040u);
            EXPECT_TRUE(Looping(10));
        }
        F().UnloadSoundChannels();
    }
}

TEST_F(TgsFrameSound, AFadeInThatFailsToStartIsDeletedAndAnswers1) {
    EXPECT_EQ(1, F().PlaySoundFadeIn("missing.tsn", 500, 0, 0));
    EXPECT_EQ(0, m_scheduler.TaskCount());
    EXPECT_TRUE(F().LoopingSoundOf(8).file.empty());
    EXPECT_EQ("", F().LoopingSoundOf(8).file);
}

TEST_F(TgsFrameSound, FadeOutAndStopClearTheLoopAndItsFile) {
    for (std::uint32_t op : {124u, 125u}) {
        SCOPED_TRACE(op);
        ASSERT_EQ(0, Op(122, {T("se0.tsn"), N(0), N(0), N(1)}));
        ASSERT_FALSE(F().LoopingSoundOf(8).file.empty());
        EXPECT_EQ(0, op == 124 ? Op(124, {N(0), N(0)}) : Op(125, {N(0)}));
        EXPECT_TRUE(F().LoopingSoundOf(8).file.empty());
        EXPECT_EQ("", F().LoopingSoundOf(8).file);
        if (op == 125) {
            EXPECT_FALSE(Playing(8));
        } else {
            // Duration 0 fades over 1000 ms, then the sound stops.
            EXPECT_EQ(kChannelFadingOut, M().GetChannelTag(8));
            const std::uint32_t start = host.clock.Milliseconds();
            EXPECT_EQ(0, F().WaitChannelTag(0, false, false, false));
            const std::uint32_t took = host.clock.Milliseconds() - start;
            EXPECT_GE(took, 1000u);
            EXPECT_LE(took, 1040u);
            EXPECT_FALSE(Playing(8));
        }
        F().UnloadSoundChannels();
    }
}

TEST_F(TgsFrameSound, AFadeOutThatFailsToStartIsDeletedAndAnswers1) {
    EXPECT_EQ(1, F().FadeOutChannel(300, 1)) << "nothing loaded on channel 9";
    ASSERT_EQ(0, M().LoadChannel(9, "se0.tsn", StaticSoundBuffer::kNoLevelData, false));
    EXPECT_EQ(1, F().FadeOutChannel(300, 1)) << "loaded but silent: stopped at once";
    EXPECT_EQ(0, m_scheduler.TaskCount());
}

TEST_F(TgsFrameSound, UnloadingTakesChannels8To11TheirMarksAndTheRotation) {
    for (int i = 0; i < 4; ++i) ASSERT_EQ(0, Op(122, {T("se0.tsn"), N(-1), N(0), N(1)}));
    ASSERT_EQ(0, Op(122, {T("se1.tsn"), N(-1), N(0), N(1)}));
    ASSERT_EQ(0, M().LoadChannel(6, "voice.tsn", StaticSoundBuffer::kNoLevelData, false));
    EXPECT_EQ(1, F().Scenario().channelRotation);
    EXPECT_EQ(0, Op(126, {}));
    for (int c = 8; c < 12; ++c) {
        EXPECT_FALSE(Loaded(c)) << c;
        EXPECT_TRUE(F().LoopingSoundOf(c).file.empty()) << c;
        EXPECT_EQ("", F().LoopingSoundOf(c).file) << c;
    }
    EXPECT_TRUE(Loaded(6)) << "the voice channel is not the script's sound effects";
    EXPECT_EQ(0, F().Scenario().channelRotation);
}

// Whether the channel repeats is asked of its buffer alone: a sound the frame's op looped that a
// block then plays once (675) is waited for to its end, not stopped at once.
TEST_F(TgsFrameSound, WaitingForALoopedChannelPlayedAgainOnceWaitsForItsEnd) {
    ASSERT_EQ(0, Op(122, {T("se0.tsn"), N(1), N(0), N(1)}));
    ASSERT_EQ(0, M().PlayChannel(9, false));
    ASSERT_FALSE(Looping(9));
    m_onTurn = [this](int turn) {
        if (turn == 3) EndSound(9);
    };
    host.frames = 0;
    EXPECT_EQ(0, F().WaitChannelEnd(1, false, false));
    EXPECT_EQ(3, host.frames);
    m_onTurn = nullptr;
}

TEST_F(TgsFrameSound, WaitingForALoopingChannelStopsItAtOnce) {
    ASSERT_EQ(0, Op(122, {T("se0.tsn"), N(1), N(0), N(1)}));
    host.frames = 0;
    EXPECT_EQ(2, F().WaitChannelEnd(1, false, false));
    EXPECT_EQ(0, host.frames);
    EXPECT_FALSE(Playing(9));
    EXPECT_EQ("", F().LoopingSoundOf(9).file);
    // Through the chain a result of 2 does not count as cut short.
    ASSERT_EQ(0, Op(122, {T("se0.tsn"), N(1), N(0), N(1)}));
    F().Executor().skipChain = 0;
    EXPECT_EQ(0, Op(128, {N(1), N(0), N(1)}));
    EXPECT_EQ(0u, F().Executor().skipChain);
}

// The waits of ops 120, 121, 127 and 128 under each cut. Each thing waited for ends by itself
// on turn 5 (the channel fade of op 127 after its 1000 ms, and no music plays for op 121); a cut
// ends the wait before any turn.
TEST_F(TgsFrameSound, WaitsEndByThemselvesOrCutShortByTheRules) {
    struct Case {
        const char* what;
        std::uint8_t skipMode, settingSkip, fastMode;
        bool skipSettingCuts, fastForward, click191, cuttable;
        std::int32_t results[4];  // ops 120, 121, 127, 128
    } cases[] = {
        {"skip mode", 1, 0, 0, false, false, false, true, {1, 0, 1, 1}},
        {"setting skip", 0, 1, 0, false, false, false, true, {1, 0, 1, 1}},
        {"fast mode with the skip setting", 0, 0, 1, true, false, false, true, {1, 0, 1, 1}},
        {"fast mode alone", 0, 0, 1, false, false, false, true, {1, 0, 0, 0}},
        {"fast-forward key", 0, 0, 0, false, true, false, true, {1, 0, 1, 1}},
        {"click with byte 191", 0, 0, 0, false, false, true, true, {1, 0, 1, 1}},
        {"nothing", 0, 0, 0, true, false, false, true, {0, 0, 0, 0}},
        {"not cuttable", 1, 1, 1, true, true, true, false, {0, 0, 0, 0}},
    };
    const std::uint32_t ops[4] = {120, 121, 127, 128};
    for (const Case& c : cases) {
        for (int i = 0; i < 4; ++i) {
            const std::uint32_t op = ops[i];
            SCOPED_TRACE(std::string(c.what) + ", op " + std::to_string(op));
            F().Modes().skipMode = c.skipMode;
            F().Modes().settingSkip = c.settingSkip;
            Settings()[3] = c.fastMode;
            Settings()[191] = c.click191 ? 1 : 0;
            TurnInput input;
            input.fastForward = c.fastForward;
            input.pointer0 = c.click191;
            host.services.input = input;
            host.turns.assign(100, input);
            host.services.bgmTracks.clear();
            F().Scenario().bgmTrack = 7;

            std::int32_t result = 0;
            if (op == 120) {
                M().CurrentPlayer().track = "BGM01";
                M().SetBgmFadeState(kBgmFadingOut);
                m_onTurn = [this](int turn) {
                    if (turn == 5) M().SetBgmFadeState(kBgmNoFade);
                };
                host.frames = 0;
                result = F().WaitBgmFade(c.cuttable);
                EXPECT_EQ(result == 1, M().CurrentPlayer().track.empty()) << "a cut stops the music";
                EXPECT_EQ(7, F().Scenario().bgmTrack);
            } else if (op == 121) {
                // No music plays (a playing track would start its refill thread): the wait ends
                // at once, and the music is stopped in every case.
                host.frames = 0;
                result = F().WaitBgmEnd(c.cuttable);
                ASSERT_EQ(1u, host.services.bgmTracks.size());
                EXPECT_EQ(0, host.services.bgmTracks[0].track);
                EXPECT_EQ(0, host.services.bgmTracks[0].fadeMs);
                EXPECT_TRUE(host.services.bgmTracks[0].loop);
                EXPECT_EQ(0, F().Scenario().bgmTrack);
            } else if (op == 127) {
                ASSERT_EQ(0, F().PlaySoundFadeIn("se0.tsn", 0, 0, 0));
                m_onTurn = nullptr;
                host.frames = 0;
                result = F().WaitChannelTag(0, c.cuttable, true, c.skipSettingCuts);
                EXPECT_EQ(result != 1, Playing(8)) << "a cut stops the channel";
            } else {
                ASSERT_EQ(0, F().PlaySound("se0.tsn", 0, 0, 0));
                m_onTurn = [this](int turn) {
                    if (turn == 5) EndSound(8);
                };
                host.frames = 0;
                result = F().WaitChannelEnd(0, c.cuttable, c.skipSettingCuts);
                EXPECT_FALSE(Playing(8)) << "stopped by the cut, before any turn, or ended by itself";
            }
            EXPECT_EQ(c.results[i], result);
            if (result == 1) EXPECT_EQ(0, host.frames);
            if (result == 0 && op != 127) EXPECT_EQ(op == 121 ? 0 : 5, host.frames);
            if (result == 0 && op == 127) EXPECT_GT(host.frames, 60);
            m_onTurn = nullptr;
            F().UnloadSoundChannels();
        }
    }
}

TEST_F(TgsFrameSound, WaitsAnswerMinus1WhenTheGameQuits) {
    host.framesBeforeQuit = 2;
    M().SetBgmFadeState(kBgmFadingOut);
    EXPECT_EQ(-1, F().WaitBgmFade(false));
    M().SetBgmFadeState(kBgmNoFade);
    host.frames = 0;
    ASSERT_EQ(0, F().PlaySoundFadeIn("se0.tsn", 2000, 0, 0));
    EXPECT_EQ(-1, F().WaitChannelTag(0, false, false, false));
    host.frames = 0;
    ASSERT_EQ(0, F().PlaySound("se1.tsn", 1, 0, 0));
    EXPECT_EQ(-1, F().WaitChannelEnd(1, false, false));
}

TEST_F(TgsFrameSound, LoopingMusicEndsItsWaitAt2ThenTrack0AndTheStop) {
    // Looped by the music's own play, or played once and then looped by a command on the
    // player's buffer: the buffer knows either way.
    for (const bool byTheBuffer : {false, true}) {
        SCOPED_TRACE(byTheBuffer ? "looped on the buffer" : "looped by the play");
        ASSERT_EQ(0, M().PlayBgm("se0.tsn", nullptr, !byTheBuffer));
        if (byTheBuffer) ASSERT_EQ(0, M().CurrentPlayer().buffer.PlayLoop());
        ASSERT_TRUE(M().IsBgmPlaying());
        F().Scenario().bgmTrack = 3;
        host.services.bgmTracks.clear();
        host.frames = 0;
        EXPECT_EQ(2, F().WaitBgmEnd(true));
        EXPECT_EQ(0, host.frames);
        EXPECT_EQ(0, F().Scenario().bgmTrack);
        ASSERT_EQ(1u, host.services.bgmTracks.size());
        EXPECT_EQ(0, host.services.bgmTracks[0].track);
        M().StopBgm();
    }
}

TEST_F(TgsFrameSound, TheApplicationsKeepSwitchKeepsTheMusicThroughACutFadeWait) {
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        host.services.keepBgm = keep;
        F().Modes().skipMode = 1;
        M().CurrentPlayer().track = "BGM01";
        M().SetBgmFadeState(kBgmFadingOut);
        EXPECT_EQ(1, F().WaitBgmFade(true));
        EXPECT_EQ(keep, !M().CurrentPlayer().track.empty());
        // The instant form in a running chain.
        M().CurrentPlayer().track = "BGM01";
        F().Executor().skipChain = 1;
        EXPECT_EQ(0, Op(120, {N(1)}));
        EXPECT_EQ(keep, !M().CurrentPlayer().track.empty());
        M().SetBgmFadeState(kBgmNoFade);
    }
}

TEST_F(TgsFrameSound, InstantFormsInTheChain) {
    // 121: track 0 and the stop.
    F().Scenario().bgmTrack = 4;
    F().Executor().skipChain = 1;
    EXPECT_EQ(0, Op(121, {N(1)}));
    EXPECT_EQ(0, F().Scenario().bgmTrack);
    ASSERT_EQ(1u, host.services.bgmTracks.size());
    EXPECT_EQ(0, host.services.bgmTracks[0].track);
    EXPECT_EQ(2u, F().Executor().skipChain);
    // 127 stops the channel only when asked to.
    ASSERT_EQ(0, F().PlaySound("se0.tsn", 0, 0, 0));
    EXPECT_EQ(0, Op(127, {N(0), N(0), N(0), N(1)}));
    EXPECT_TRUE(Playing(8));
    EXPECT_EQ(0, Op(127, {N(0), N(1), N(0), N(1)}));
    EXPECT_FALSE(Playing(8));
    // 128 stops a looping channel and leaves its kept file.
    ASSERT_EQ(0, F().PlaySound("se0.tsn", 0, 0, 1));
    EXPECT_EQ(0, Op(128, {N(0), N(0), N(1)}));
    EXPECT_FALSE(Playing(8));
    EXPECT_FALSE(F().LoopingSoundOf(8).file.empty());
    EXPECT_EQ(5u, F().Executor().skipChain);
}

TEST_F(TgsFrameSound, Op119RemembersAndPlaysTheTrack) {
    EXPECT_EQ(0, Op(119, {N(5), N(300), N(1)}));
    EXPECT_EQ(5, F().Scenario().bgmTrack);
    ASSERT_EQ(1u, host.services.bgmTracks.size());
    EXPECT_EQ(5, host.services.bgmTracks[0].track);
    EXPECT_EQ(300, host.services.bgmTracks[0].fadeMs);
    EXPECT_TRUE(host.services.bgmTracks[0].loop);
}

// Voices by name: the load's code decides, channel 6 plays with the loop flag.
TEST_F(TgsFrameSound, VoicesByName) {
    struct Case {
        const char* what;
        std::uint8_t voicesOn;
        std::int32_t loadCode;
        std::int32_t loop;
        std::int32_t result;
    } cases[] = {
        {"voices off", 0, 0, 0, 1},
        {"refused by the sound settings", 1, -2, 0, 2},
        {"unknown name", 1, -3, 0, 3},
        {"load failed", 1, -4, 0, 3},
        {"no table", 1, -5, 0, 3},
        {"once", 1, -1, 0, 0},
        {"looping", 1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(0, M().LoadChannel(6, "voice.tsn", StaticSoundBuffer::kNoLevelData, false));
        Settings()[86] = c.voicesOn;
        host.services.voiceSlot = c.loadCode;
        host.services.voicesLoaded.clear();
        EXPECT_EQ(c.result, F().PlayVoiceByName("V0001", c.loop));
        EXPECT_EQ(c.voicesOn ? 1u : 0u, host.services.voicesLoaded.size());
        EXPECT_EQ(c.result == 0, Playing(6));
        EXPECT_EQ(c.result == 0 && c.loop, Looping(6));
        // The handler answers 0 whatever the voice did.
        M().StopChannel(6);
        EXPECT_EQ(0, Op(129, {T("V0001"), N(c.loop)}));
        M().UnloadChannel(6);
    }
}

// A resumed state keeps its files for the rebuild, which starts them again; the screen closes
// with no files.
class TgsFrameSoundScreen : public tgsscreen::TgsScreenTest {};

TEST_F(TgsFrameSoundScreen, TheRebuildKeepsTheFilesAndTheCloseForgetsThem) {
    Bind();
    ASSERT_EQ(0, frame->OpenScreen(false));
    // No services: sound effects count as off, so only the memory moves.
    ASSERT_EQ(0, frame->PlaySound("SE01", 0, 1, 1));
    ASSERT_EQ(0, frame->OpenScreen(true));
    EXPECT_EQ("SE01", frame->LoopingSoundOf(8).file) << "the rebuild started the kept sound again";
    frame->CloseScreen();
    EXPECT_EQ("", frame->LoopingSoundOf(8).file);
}

}  // namespace
