/*
 * Runs small script programs against the sound commands and compares the result word of each call,
 * with sound played into an in-memory DirectSound and time moved by hand. Calls() turns a list of
 * opcodes and words into a CallProgram, runs it and reads back one variable per call; tests then
 * look at the device, the manager and the buffers behind those words. SetUp connects device,
 * manager, scheduler, voices and settings through the global SoundServices(), and TearDown
 * disconnects them before it takes them apart. Fades and ducking advance when a test calls RunAt.
 * The last test calls the command handlers directly with fixed-seed blocks.
 */
#include "game/commands/sound_commands.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "framework/runtime/com_init.h"
#include "framework/sound/audio_fade_tasks.h"
#include "framework/sound/ogg_vorbis_dll.h"
#include "framework/sound/sound_decoder_host.h"
#include "framework/sound/sound_device.h"
#include "framework/sound/sound_manager.h"
#include "game/commands/sound_routines.h"
#include "game/script/command_table.h"
#include "game/script/script_fault.h"
#include "game/script/script_memory.h"
#include "game/script/voice_table.h"
#include "tests/game/commands/guarded_script_region.h"
#include "tests/framework/plugin_test_files.h"
#include "tests/game/commands/script_call_program.h"
#include "tests/support/command_doubles.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_direct_sound.h"
#include "tests/support/script_words.h"
#include "tests/support/tsnd_writer.h"
#include "tools/content/qpk_writer.h"

#include <gtest/gtest.h>

namespace SORAHANE_TEST_FILE {
namespace {

using commandtest::CallProgram;
using commandtest::ProgramRun;

using testsupport::Num;
using testsupport::Var;
using testsupport::WordOf;

// The player's settings and the window thread as the sound commands see them.
class RecordingSettings final : public SoundCommandPort {
public:
    std::int32_t BgmDuckSetting() override { return duck; }
    bool VoiceReplayOn() override { return replay; }
    bool WholeFileSetting() override { return false; }
    bool DeviceWarningOn() override { return warning; }
    void ClearDeviceWarning() override { warning = false; }
    void ShowDeviceWarning(const char* text) override { shown.push_back(text); }
    void OpenDevice(std::int32_t* block) override {
        opened.assign(block, block + 3);
        block[0] = deviceCode;
    }

    std::int32_t duck = 50;
    bool replay = false;
    bool warning = true;
    std::int32_t deviceCode = 0;
    std::vector<std::string> shown;
    std::vector<std::int32_t> opened;
};

// Script programs on the sound commands over the in-memory DirectSound, with the TSND stand-in
// decoding every sound (also under .OGG names), a sound manager of the test's on a hand-moved
// clock, and a voice table of the test's.
class SoundCommands : public ::testing::Test {
protected:
    void SetUp() override {
        // A function-local static runs its initialiser once, so COM is initialised for the first
        // test on this thread and left alone by the later ones.
        static const bool com = ComInitForThread() == 0;
        (void)com;
        g_soundDecoderHost = &m_host;
        ASSERT_EQ(0, m_host.LoadPlugin(plugintest::BinaryFile("test_sound.SLL").c_str()));
        // The fake must be in place before the device is created, or the device would open the
        // real DirectSound.
        m_fake.Install();
        ASSERT_EQ(0, m_device.Create(nullptr, false, false, nullptr));
        g_currentSoundDevice = &m_device;
        m_manager.reset(new SoundManager);
        m_manager->SetFadeScheduler(&m_scheduler);
        SoundCommandServices& services = SoundServices();
        // Starts from default services, so that no pointer of an earlier test is left in a field
        // that is not set below.
        services = SoundCommandServices();
        services.device = &m_device;
        services.manager = m_manager.get();
        services.scheduler = &m_scheduler;
        services.schedulerLock = &m_lock;
        services.voices = &m_voices;
        services.settings = &m_settings;
        testsupport::TsndSound effect;
        effect.frames = 11025;
        Sound("SE.TSN", effect);
    }
    void TearDown() override {
        // The services hold plain pointers into this fixture, so they are emptied before anything
        // they name goes. The manager follows while the device still exists, since its channels
        // and players hold sound buffers; the fake is uninstalled only after the device has let go
        // of it.
        SoundServices() = SoundCommandServices();
        m_manager.reset();
        m_device.DestroyAllBuffers();
        m_device.ReleasePrimary();
        m_device.Release();
        g_currentSoundDevice = nullptr;
        testsupport::FakeDirectSound::Uninstall();
        g_soundDecoderHost = nullptr;
        m_host.UnloadAll();
    }

    void Sound(const std::string& name, const testsupport::TsndSound& sound) {
        ASSERT_TRUE(testsupport::WriteFile(m_run.File(name), testsupport::MakeTsnd(sound)));
    }

    // Runs the program; var:i then holds the result of call i (each call given as opcode and
    // words; "@var:k" passes the result of call k).
    using CallList = std::vector<std::pair<int, std::vector<std::string>>>;
    std::vector<std::int32_t> Calls(const CallList& calls) {
        CallProgram program;
        return Calls(calls, program);
    }
    // With texts and buffers the caller put into `program` first.
    std::vector<std::int32_t> Calls(const CallList& calls, CallProgram& program) {
        // The position in the list is the variable's number, so "@var:0" in a later call names the
        // first call's result, and a call added at the front renumbers the others. Calls the
        // caller put into the program itself should not store into these variables.
        for (std::size_t i = 0; i < calls.size(); ++i) program.Call(calls[i].first, calls[i].second, Var(int(i)));
        // EXPECT lets the function go on: after a program that did not end, the variables are
        // still read, so one failure here can bring several more in the caller.
        EXPECT_EQ(kStepEnded, m_run.Run(program));
        std::vector<std::int32_t> results;
        for (std::size_t i = 0; i < calls.size(); ++i) results.push_back(m_run.Var(std::uint32_t(i)));
        return results;
    }
    std::int32_t One(int opcode, const std::vector<std::string>& words) { return Calls({{opcode, words}})[0]; }

    // `ms` is a point in time, not a step: RunAt(600) after RunAt(0) means that 600 ms have
    // passed.
    void RunAt(std::uint32_t ms) { m_scheduler.RunDue(ms); }

    static testsupport::FakeSoundBuffer* Fake(SoundBuffer* buffer) {
        // An unchecked cast, good only for buffers made while the fake is installed. Tests on the
        // real DirectSound must not call it.
        return static_cast<testsupport::FakeSoundBuffer*>(buffer->GetBuffer());
    }
    static SoundBuffer* BufferOf(std::int32_t word) { return SoundBuffers().Find(static_cast<std::uint32_t>(word)); }

    ProgramRun m_run;
    SoundDecoderHost m_host;
    testsupport::FakeDirectSound m_fake;
    SoundDevice m_device;
    testsupport::FakeClock m_clock{0};
    // Takes the clock in its constructor, so m_clock has to stay declared before it.
    TaskScheduler m_scheduler{m_clock};
    RecursiveLock m_lock;
    std::unique_ptr<SoundManager> m_manager;
    VoiceTable m_voices;
    RecordingSettings m_settings;

    // A table whose prefixes match the mutation's names.
    void FillVoicesForMutation() {
        // "AK" leads to voice 0, and "", a leading part of any name, to voice 1. The four bytes
        // copied are "TSN" and its terminator, which makes the voice AK the file VOICE\AK.TSN.
        m_voices.voices.resize(2);
        m_voices.names = {{"AK", 0}, {"", 1}};
        std::memcpy(m_voices.folder, "TSN", 4);
    }
};

TEST_F(SoundCommands, BufferMadeByScriptPlaysAndReportsItsCursors) {
    CallProgram program;
    const std::string play = program.Buffer(4);
    const std::string write = program.Buffer(4);
    const auto r = Calls({{603, {program.Text("SE.TSN"), "0"}},
                          {608, {"@var:0"}},
                          {622, {"@var:0", play, write}},
                          {439, {"@var:0", "0", "0"}},
                          {620, {"@var:0"}},
                          {628, {"@var:0"}}},
                         program);
    ASSERT_NE(0, r[0]);
    SoundBuffer* const buffer = BufferOf(r[0]);
    ASSERT_NE(nullptr, buffer);
    EXPECT_EQ(0, r[1]);
    EXPECT_EQ(1, r[2]);
    EXPECT_EQ(1, r[3]);
    EXPECT_EQ(500, r[4]);           // 11025 frames at 22050 per second
    EXPECT_EQ(11025 * 2, r[5]);    // 16-bit mono
    EXPECT_TRUE(Fake(buffer)->IsPlaying());
}

// The fade's volume was (now - start) x 256 in 32 bits, which wraps past 4.66 hours: a fade-in of
// 5 hours never reached its volume, and every later 613 on the buffer answered 2 (already fading).
TEST_F(SoundCommands, AFadeInOfFiveHoursEndsAtItsLengthWithItsVolume) {
    // Five hours are 18,000,000 ms, and times 256 that is 4,608,000,000, past the 4,294,967,295 a
    // 32-bit word holds. A fade shorter than 16,777,216 ms would not reach the wrap.
    constexpr std::uint32_t kFiveHours = 5u * 60u * 60u * 1000u;
    CallProgram program;
    const auto r = Calls({{603, {program.Text("SE.TSN"), "0"}}, {613, {"@var:0", Num(kFiveHours), "1"}}}, program);
    ASSERT_NE(0, r[0]);
    ASSERT_EQ(0, r[1]);
    SoundBuffer* const buffer = BufferOf(r[0]);
    ASSERT_NE(nullptr, buffer);
    // A step every minute: the volume only rises, and stays under 256 until the end.
    std::int32_t last = 0;
    for (std::uint32_t t = 0; t < kFiveHours; t += 60000) {
        RunAt(t);
        ASSERT_EQ(kFadingIn, buffer->FadeState()) << t;
        ASSERT_GE(buffer->GetVolume(), last) << t;
        ASSERT_LT(buffer->GetVolume(), 256) << t;
        last = buffer->GetVolume();
    }
    // The last step lies one minute before the end, where a straight rise stands at 256 x 299 /
    // 300, about 255.
    EXPECT_GT(last, 250) << "close to the end";
    RunAt(kFiveHours);
    EXPECT_EQ(kFadeNone, buffer->FadeState());
    EXPECT_EQ(256, buffer->GetVolume());
    EXPECT_EQ(0, m_scheduler.TaskCount());
    EXPECT_EQ(0, One(613, {Num(r[0]), "100", "1"})) << "the next fade is taken";
}

// Words that name no live buffer get each command's null column, and nothing is touched.
TEST_F(SoundCommands, WordsOfNoLiveBufferGetTheNullColumn) {
    SoundBuffer* made = nullptr;
    ASSERT_EQ(0, m_device.CreateBufferFromFile(&made, "SE.TSN", 0));
    const std::uint32_t live = SoundBuffers().WordOf(made);
    struct Row {
        int opcode;
        std::int32_t null;
    };
    const Row rows[] = {{608, -1}, {609, -1}, {610, -1}, {611, -1}, {612, -1}, {613, -2}, {614, -2},
                        {618, -1}, {619, -1}, {620, 0},  {621, 0},  {622, 0},  {623, -2}, {624, -1},
                        {625, -1}, {626, -1}, {627, -1}, {628, 0},  {629, 0},  {630, 0},  {439, 0}};
    // The three words are null, an address four bytes past a live buffer's word, and a number near
    // the top of the address space. Only an exact match names a buffer, so the second must fail
    // although it is close to a real one.
    for (const std::string& word : {std::string("0"), Num(live + 4), Num(0xFFFFFFF0u)}) {
        std::vector<std::pair<int, std::vector<std::string>>> calls;
        for (const Row& row : rows) calls.push_back({row.opcode, {word, "0", "0", "0"}});
        const auto results = Calls(calls);
        for (std::size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(rows[i].null, results[i]) << "opcode " << rows[i].opcode << " word " << word;
        }
    }
    EXPECT_FALSE(Fake(made)->IsPlaying());
}

TEST_F(SoundCommands, VolumePanAndFrequencyAreHeldInDirectSoundsRanges) {
    SoundBuffer* made = nullptr;
    ASSERT_EQ(0, m_device.CreateBufferFromFile(&made, "SE.TSN", 0));
    const std::string b = Num(SoundBuffers().WordOf(made));
    // 1 lies outside DirectSound's volume range of -10000 to 0, so a GetVolume that stored nothing
    // would show.
    LONG volume = 1;
    EXPECT_EQ(0, One(623, {b, Num(INT_MIN)}));
    made->GetBuffer()->GetVolume(&volume);
    EXPECT_EQ(-10000, volume);
    EXPECT_EQ(0, One(623, {b, Num(INT_MAX)}));
    made->GetBuffer()->GetVolume(&volume);
    EXPECT_EQ(0, volume);
    // 624 refuses a value outside its range with 2, where 623 above and the deltas of 626 below
    // are held at the nearest end.
    EXPECT_EQ(2, One(624, {b, "20000"}));
    // Deltas at the ends of the word: the sums are taken wide and held in range.
    EXPECT_EQ(0, One(626, {b, Num(INT_MIN), "30000", "-1000000"}));
    LONG pan = 0;
    DWORD frequency = 0;
    made->GetBuffer()->GetPan(&pan);
    made->GetBuffer()->GetFrequency(&frequency);
    // The pan goes to 0 + 30000, held at 10000, and the frequency to 22050 - 1000000, held at 100.
    EXPECT_EQ(10000, pan);
    EXPECT_EQ(100u, frequency);
    // From those ends the next sums leave 32 bits: 100 + INT_MAX would overflow, which is why they
    // are taken wide. The pan, 10000 + INT_MIN, ends at -10000 and the frequency at 100000.
    EXPECT_EQ(0, One(626, {b, Num(INT_MAX), Num(INT_MIN), Num(INT_MAX)}));
    made->GetBuffer()->GetPan(&pan);
    made->GetBuffer()->GetFrequency(&frequency);
    EXPECT_EQ(-10000, pan);
    EXPECT_EQ(100000u, frequency);
    EXPECT_EQ(256, made->GetVolume());
}

TEST_F(SoundCommands, SamplesAndLevelsStayInsideTheLevelData) {
    testsupport::TsndSound sound;
    // 100 frames of 16-bit mono are 200 bytes, offsets 0 to 199. A sample needs two bytes, so 198
    // is the last offset that gives one.
    sound.frames = 100;
    Sound("LEVEL.TSN", sound);
    const std::vector<std::uint8_t> pcm = testsupport::TsndPcm(sound);
    CallProgram program;
    const auto made = Calls({{603, {program.Text("LEVEL.TSN"), "1"}}}, program);
    const std::string b = Num(made[0]);
    // In 32 bits 0xFFFFFFFF + 1 wraps to 0, so a check on the sample's last byte alone would let
    // that offset through; it has to answer 0 like the others past the end.
    const auto r = Calls({{629, {b, "0"}},
                          {629, {b, "198"}},
                          {629, {b, "199"}},
                          {629, {b, "200"}},
                          {629, {b, Num(0xFFFFFFFFu)}},
                          {630, {b, "199", "10"}},
                          {630, {b, Num(0xFFFFFFFFu), "10"}}});
    EXPECT_EQ(static_cast<std::int16_t>(pcm[0] | pcm[1] << 8), r[0]);
    EXPECT_EQ(static_cast<std::int16_t>(pcm[198] | pcm[199] << 8), r[1]);
    EXPECT_EQ(0, r[2]);  // its second byte lies past the data
    EXPECT_EQ(0, r[3]);
    EXPECT_EQ(0, r[4]);
    EXPECT_EQ(0, r[5]);
    EXPECT_EQ(0, r[6]);
}

TEST_F(SoundCommands, OnlyTheDevicesBuffersAreDestroyedAndDuplicatesOutliveTheirSource) {
    CallProgram program;
    const auto r = Calls({{603, {program.Text("SE.TSN"), "0"}}, {604, {"@var:0"}}}, program);
    ASSERT_NE(0, r[1]);
    // The destroy goes through a variable holding the handle; a copy of the old word is kept.
    CallProgram second;
    // 607 takes the address of a variable and stores 0 in it after the destroy. Two variables hold
    // the same word: the first is cleared, the second keeps the old word and shows what a repeated
    // destroy answers.
    const std::string held = second.Word(Num(r[0]));
    const std::string kept = second.Word(Num(r[0]));
    const std::string copy = second.Word("0");
    second.Call(607, {held}, Var(0));
    second.Call(607, {kept}, Var(1));
    second.Call(608, {Num(r[1])}, Var(2));
    second.Call(667, {}, Var(3));
    second.Line("copy var:3, " + copy);
    second.Call(607, {copy}, Var(4));
    second.Call(618, {"@var:3", "0"}, Var(5));
    second.Call(607, {"0"}, Var(6));
    ASSERT_EQ(kStepEnded, m_run.Run(second));
    EXPECT_EQ(0, m_run.Var(0));
    EXPECT_EQ(0u, m_run.WordAt(held));
    EXPECT_EQ(2, m_run.Var(1));         // the copy of the old word names nothing now
    EXPECT_EQ(0, m_run.Var(2));         // the duplicate plays after its source went
    EXPECT_EQ(2, m_run.Var(4));         // the music player is not the device's
    EXPECT_EQ(1, m_run.Var(5));         // and still answers as a buffer (no sound in it)
    EXPECT_EQ(1, m_run.Var(6));
    // The duplicate is what is left: its source went, and the music player's own buffer is not in
    // the device's list.
    EXPECT_EQ(1u, m_device.Buffers().size());
    // After 602 the device's buffers are gone and their words name nothing.
    EXPECT_EQ(-1, Calls({{602, {}}, {608, {Num(r[1])}}})[1]);
}

TEST_F(SoundCommands, StreamingBuffersAreNotDuplicated) {
    CallProgram program;
    const auto r = Calls({{605, {program.Text("SE.TSN")}}, {604, {"@var:0"}}, {604, {"0"}}}, program);
    ASSERT_NE(0, r[0]);
    EXPECT_TRUE(BufferOf(r[0])->IsStreaming());
    // 604 answers a buffer's word on success, so 2 is a code here: a streaming source is refused.
    // A null source gives 0 instead.
    EXPECT_EQ(2, r[1]);
    EXPECT_EQ(0, r[2]);
}

TEST_F(SoundCommands, SettingsRoundTripByTypeAndIndex) {
    struct Row {
        int type, index, value, readBack;
    };
    // The last column differs from the third where a value is not stored as given: for type 4,
    // index 1, -5 comes back as 0 and 300 as 256. The row {1, 0, 1, 0} reads 0 because type 1
    // takes its switch from the index.
    const Row rows[] = {{0, 0, 0, 0},      {0, 0, 1, 1},     {1, 1, 1, 1},     {1, 0, 1, 0},
                        {2, 0, 1, 1},      {2, 1, 1, 1},     {2, 2, 0, 0},     {2, 2, 1, 1},
                        {3, 0, 200, 200},  {3, 1, 100, 100}, {3, 2, 50, 50},   {4, 0, 0, 0},
                        {4, 0, 1, 1},      {4, 1, -5, 0},    {4, 1, 300, 256}, {4, 1, 128, 128},
                        {4, 2, 64, 64}};
    for (const Row& row : rows) {
        const std::string v = Num(row.value);
        // Type 1 takes its switch in the index word and the group bits in the value word.
        const std::vector<std::string> set =
            row.type == 1 ? std::vector<std::string>{"1", Num(row.index), "1", "0", "0"}
                          : std::vector<std::string>{Num(row.type), Num(row.index), v, "0", "0"};
        const auto r = Calls({{652, set}, {653, {Num(row.type), Num(row.index)}}});
        EXPECT_EQ(0, r[0]);
        EXPECT_EQ(row.readBack, r[1]) << "type " << row.type << " index " << row.index << " value " << row.value;
    }
    const auto others = Calls({{653, {"2", "3"}}, {653, {"3", "3"}}, {653, {"4", "3"}}, {653, {"5", "0"}},
                               {653, {Num(INT_MIN), Num(INT_MIN)}}});
    for (std::int32_t value : others) EXPECT_EQ(0, value);
}

TEST_F(SoundCommands, ChannelCountAboveTheCapChangesNothing) {
    // The first call sets four channels and the rest are judged against that: channel 3 exists, 4
    // and -1 do not. 671 tells a bad channel (1) from a bad second word (2), and 668 tells a count
    // of zero (1) from one above the cap (2).
    const auto r = Calls({{668, {"4"}},
                          {668, {"0"}},
                          {668, {Num(SoundManager::kMaxChannels + 1)}},
                          {668, {Num(INT_MAX)}},
                          {671, {"3", "2"}},
                          {671, {"3", "0"}},
                          {671, {"3", "8"}},
                          {671, {"4", "2"}},
                          {671, {"-1", "2"}},
                          {671, {Num(INT_MIN), "2"}},
                          {680, {"-1"}},
                          {669, {"0", "40", "-1"}}});
    EXPECT_EQ(0, r[0]);
    EXPECT_EQ(1, r[1]);
    EXPECT_EQ(2, r[2]);
    EXPECT_EQ(2, r[3]);
    EXPECT_EQ(4, m_manager->ChannelCount());
    EXPECT_EQ(0, r[4]);
    EXPECT_EQ(2, r[5]);
    EXPECT_EQ(2, r[6]);
    EXPECT_EQ(1, r[7]);
    EXPECT_EQ(1, r[8]);
    EXPECT_EQ(1, r[9]);
    EXPECT_EQ(0, r[10]);
    EXPECT_EQ(0, r[11]);
    EXPECT_EQ(40, m_manager->GetChannel(0)->volume);
    EXPECT_EQ(256, m_manager->GetChannel(0)->userVolume);  // a negative user volume keeps it
}

TEST_F(SoundCommands, ChannelAndPlayerBuffersResolveAsBuffers) {
    CallProgram program;
    // 672 fills a channel's static buffer and 673 its streaming one, and 682 answers the word of
    // the one in use. Channel 2 is past the two that were asked for and gets 0.
    const auto r = Calls({{668, {"2"}},
                          {672, {"0", program.Text("SE.TSN")}},
                          {682, {"0"}},
                          {673, {"1", program.Text("SE.TSN")}},
                          {682, {"1"}},
                          {682, {"2"}},
                          {667, {}}},
                         program);
    EXPECT_EQ(0, r[1]);
    EXPECT_EQ(SoundBuffers().WordOf(&m_manager->GetChannel(0)->staticBuffer), std::uint32_t(r[2]));
    EXPECT_EQ(SoundBuffers().WordOf(&m_manager->GetChannel(1)->streaming), std::uint32_t(r[4]));
    EXPECT_EQ(0, r[5]);
    EXPECT_EQ(SoundBuffers().WordOf(&m_manager->CurrentPlayer().buffer), std::uint32_t(r[6]));
    EXPECT_NE(nullptr, BufferOf(r[2]));
    EXPECT_NE(nullptr, BufferOf(r[6]));
}

TEST_F(SoundCommands, DecoderPluginsByScript) {
    CallProgram program;
    // 601 hands 7 to what the test plug-in registered under 100 and gets 107; an unknown number
    // gets -2, and so does 100 once 600 has removed it. 598 tells a file it cannot load (2) from a
    // null name (1).
    const auto r = Calls({{601, {"100", "7"}},
                          {601, {"55", "7"}},
                          {598, {program.Text("NOWHERE.SLL")}},
                          {598, {"0"}},
                          {600, {"100"}},
                          {601, {"100", "7"}}},
                         program);
    EXPECT_EQ(107, r[0]);
    EXPECT_EQ(-2, r[1]);
    EXPECT_EQ(2, r[2]);
    EXPECT_EQ(1, r[3]);
    EXPECT_EQ(0, r[4]);
    EXPECT_EQ(-2, r[5]);
}

TEST_F(SoundCommands, OpeningTheDeviceWarnsOnceWhenItFails) {
    m_settings.deviceCode = 3;
    const auto r = Calls({{596, {"1", "22", "8"}}, {596, {"0", "0", "0"}}});
    EXPECT_EQ(3, r[0]);
    EXPECT_EQ(3, r[1]);
    // The first failure shows the text and clears the warning setting, so the second stays silent.
    // `opened` holds the second call's words, since each call replaces them.
    ASSERT_EQ(1u, m_settings.shown.size());
    EXPECT_FALSE(m_settings.warning);
    EXPECT_EQ((std::vector<std::int32_t>{0, 0, 0}), m_settings.opened);
    m_settings.warning = true;
    m_settings.shown.clear();
    // With the warning on again, -1, -2 and 0 show nothing and leave it on, so these codes are not
    // reported to the player as a failed device.
    for (std::int32_t code : {-1, -2, 0}) {
        m_settings.deviceCode = code;
        EXPECT_EQ(code, One(596, {"2", "44", "16"}));
    }
    EXPECT_TRUE(m_settings.shown.empty());
    EXPECT_TRUE(m_settings.warning);
}

TEST(SoundDeviceFormat, BytesPerSecondPastTheFieldAreRefused) {
    static const bool com = ComInitForThread() == 0;
    (void)com;
    testsupport::FakeDirectSound fake;
    fake.Install();
    SoundDevice device;
    HWND window = CreateWindowA("STATIC", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // A format that is taken comes first, which ties the two refusals below to their numbers and
    // not to the window or the device.
    EXPECT_EQ(0, device.SetPrimaryFormat(window, false, false, nullptr, 2, 22, 16));
    EXPECT_EQ(-2, device.SetPrimaryFormat(window, false, false, nullptr, 2, 22, 0));
    EXPECT_EQ(-2, device.SetPrimaryFormat(window, false, false, nullptr, 255, -1, 64));
    // The device lets go of the fake before that is uninstalled. This test has no fixture to do
    // it, and a failed ASSERT above would skip these lines, so the checks are EXPECTs.
    device.ReleasePrimary();
    device.Release();
    DestroyWindow(window);
    testsupport::FakeDirectSound::Uninstall();
}

// Music by track: BGM01.OGG a plain file, BGM02 only as an A/B pair in an archive, BGM03 not
// there at first. The sounds are TSND data under .OGG names, which the stand-in decodes.
class BgmTrackCommands : public SoundCommands {
protected:
    void SetUp() override {
        // GoogleTest calls only the overriding SetUp, so the base one has to be called here,
        // before its device and manager are used.
        SoundCommands::SetUp();
        CreateDirectoryA(m_run.File("BGM").c_str(), nullptr);
        testsupport::TsndSound music;
        music.frames = 44100;
        Sound("BGM\\BGM01.OGG", music);
        testsupport::QpkWriter writer;
        music.tag = 2;
        // Stored in lower case, while the tests get the track back as BGM\BGM02B.OGG: the archive
        // lookup must ignore case.
        writer.Add("bgm\\bgm02a.ogg", testsupport::MakeTsnd(music));
        music.tag = 3;
        writer.Add("bgm\\bgm02b.ogg", testsupport::MakeTsnd(music));
        writer.Write(m_run.File("MUSIC.QPK"));
        ASSERT_EQ(0, g_virtualFileSystem->MountArchive("MUSIC.QPK", 1, false, true, nullptr));
    }

    std::string Track() { return m_manager->CurrentPlayer().track; }
    std::string Intro() { return m_manager->CurrentPlayer().intro; }
};

TEST_F(BgmTrackCommands, TracksStartStopAndStayCurrent) {
    // 58 with 0 starts a track and with 1 answers the current track's number; 665 answers whether
    // music plays.
    auto r = Calls({{58, {"0", "1", "0", "1"}}, {58, {"1"}}, {665, {}}});
    EXPECT_EQ((std::vector<std::int32_t>{0, 1, 1}), r);
    EXPECT_EQ("BGM\\BGM01.OGG", Track());
    const std::int32_t player = m_manager->CurrentPlayerIndex();
    // Remembered together with the player's index: a restart on another player or into another
    // DirectSound buffer would fail one of the two comparisons below.
    testsupport::FakeSoundBuffer* const playing = Fake(&m_manager->CurrentPlayer().buffer);
    // The same track again: nothing is restarted or changed.
    r = Calls({{58, {"0", "1", "0", "1"}}, {58, {"1"}}});
    EXPECT_EQ((std::vector<std::int32_t>{0, 1}), r);
    EXPECT_EQ(player, m_manager->CurrentPlayerIndex());
    EXPECT_EQ(playing, Fake(&m_manager->CurrentPlayer().buffer));
    // Only an archive holds the pair; it is taken without looking for it.
    r = Calls({{58, {"0", "2", "0", "1"}}, {58, {"1"}}});
    EXPECT_EQ((std::vector<std::int32_t>{0, 2}), r);
    EXPECT_EQ("BGM\\BGM02B.OGG", Track());
    EXPECT_EQ("BGM\\BGM02A.OGG", Intro());
    r = Calls({{58, {"0", "0", "0", "0"}}, {58, {"1"}}, {665, {}}, {58, {"0", "0", "0", "0"}}});
    EXPECT_EQ((std::vector<std::int32_t>{0, 0, 0, 0}), r);
}

// The music's pause (659) is counted, and a resume (660) without a pause changes nothing, as
// for the sound buffers: paused music stays paused while the music is turned off and on (652).
TEST_F(BgmTrackCommands, ALoneResumeLeavesTheNextPauseWhole) {
    const std::vector<std::string> off = {"0", "0", "0", "0", "0"};
    const std::vector<std::string> on = {"0", "0", "1", "0", "0"};
    const struct {
        const char* name;
        CallList beforeOffAndOn;
        std::int32_t playing;
    } rows[] = {
        {"a pause (control)", {{659, {}}}, 0},
        {"a lone resume, then a pause", {{660, {}}, {659, {}}}, 0},
        {"two lone resumes, then a pause", {{660, {}}, {660, {}}, {659, {}}}, 0},
        {"a lone resume, then a pause and its resume", {{660, {}}, {659, {}}, {660, {}}}, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CallList calls = {{58, {"0", "1", "0", "1"}}};
        calls.insert(calls.end(), row.beforeOffAndOn.begin(), row.beforeOffAndOn.end());
        // The switch off and on comes after the pauses: turning the music on starts it again
        // unless a pause is still counted. If a lone resume took the count to -1, the next pause
        // would only bring it to 0 and the music would play.
        calls.insert(calls.end(), {{652, off}, {652, on}, {665, {}}});
        EXPECT_EQ(row.playing, Calls(calls).back());
        EXPECT_EQ(0, Calls({{58, {"0", "0", "0", "0"}}, {665, {}}}).back()) << "stopped for the next row";
    }
}

// A start that fails leaves the previous track current, so the same call plays once the file
// is there.
TEST_F(BgmTrackCommands, AFailedStartIsTriedAgain) {
    EXPECT_EQ((std::vector<std::int32_t>{0, 1}), Calls({{58, {"0", "1", "0", "1"}}, {58, {"1"}}}));
    // 1 reports the failed start, and the second call still answers track 1. Had 3 become current,
    // the same request later would count as already playing and do nothing.
    EXPECT_EQ((std::vector<std::int32_t>{1, 1}), Calls({{58, {"0", "3", "0", "1"}}, {58, {"1"}}}));
    testsupport::TsndSound music;
    Sound("BGM\\BGM03.OGG", music);
    EXPECT_EQ((std::vector<std::int32_t>{0, 3}), Calls({{58, {"0", "3", "0", "1"}}, {58, {"1"}}}));
    EXPECT_EQ("BGM\\BGM03.OGG", Track());
    // Music switched off is no failure: the track is current and waits.
    EXPECT_EQ((std::vector<std::int32_t>{0, 0, 1}), Calls({{652, {"0", "0", "0", "0", "0"}},
                                                          {58, {"0", "1", "0", "1"}},
                                                          {58, {"1"}}}));
}

TEST_F(BgmTrackCommands, FadesPickInOutOrChange) {
    auto r = Calls({{58, {"0", "1", "500", "1"}}, {666, {}}});
    EXPECT_EQ(0, r[0]);
    EXPECT_EQ(kBgmFadingIn, r[1]);
    RunAt(0);
    RunAt(600);
    EXPECT_EQ(kBgmNoFade, m_manager->BgmFadeState());
    r = Calls({{58, {"0", "2", "500", "1"}}, {666, {}}, {58, {"1"}}});
    // The current track is 2 as soon as the change is asked for, while the change itself is still
    // under way.
    EXPECT_EQ((std::vector<std::int32_t>{0, kBgmChanging, 2}), r);
    // Passes 600 ms apart step over each 500 ms part of the change, the old track's fall and the
    // new one's rise, so that the fade-out below starts from steady music.
    RunAt(700);
    RunAt(1300);
    RunAt(1900);
    r = Calls({{58, {"0", "0", "500", "1"}}, {666, {}}});
    EXPECT_EQ((std::vector<std::int32_t>{0, kBgmFadingOut}), r);
    RunAt(2000);
    RunAt(2600);
    EXPECT_FALSE(m_manager->IsBgmPlaying());
}

class DuckAndVoiceCommands : public SoundCommands {
protected:
    void SetUp() override {
        SoundCommands::SetUp();
        CreateDirectoryA(m_run.File("VOICE").c_str(), nullptr);
        testsupport::TsndSound sound;
        sound.frames = 44100;
        Sound("MUSIC.TSN", sound);
        // Both extensions are written because the voice table's folder "VOX" also picks the
        // extension, while a table without names uses .OGG. ZZ.VOX exists so that the -2 for "ZZ"
        // comes from its disabled voice and not from an absent file.
        for (const char* name : {"AKI001.OGG", "AK002.OGG", "X.OGG", "AKI001.VOX", "AK002.VOX", "ZZ.VOX"}) {
            Sound(std::string("VOICE\\") + name, sound);
        }
        ASSERT_EQ(0, m_manager->SetChannelCount(4));
    }
    // Voices 0..2; names "AK" (voice 1), "AKI" (voice 0), "" (voice 2), in that order.
    void FillVoices() {
        m_voices.voices.resize(3);
        m_voices.voices[0].volume = 100;
        m_voices.voices[1].volume = 200;
        m_voices.voices[2].enabled = 0;
        for (VoiceEntry& entry : m_voices.voices) entry.marker = 1;
        m_voices.names = {{"AK", 1}, {"AKI", 0}, {"", 2}};
        std::memcpy(m_voices.folder, "VOX", 4);
    }
};

TEST_F(DuckAndVoiceCommands, DuckingLowersTheMusicUntilCancelled) {
    ASSERT_EQ(0, m_manager->PlayBgm("MUSIC.TSN", nullptr, true));
    ASSERT_EQ(0, m_manager->LoadChannel(0, "MUSIC.TSN", 0, false));
    ASSERT_EQ(0, m_manager->PlayChannel(0, false));
    CallProgram program;
    const std::string task = program.Word("0");
    program.Call(684, {"0", program.Text("0.5")}, Var(0));
    program.Line("copy var:0, " + task);
    program.Call(58, {"2", "@var:0"}, Var(1));
    // An empty list adds no calls: this runs the program as built above, and the results are read
    // from its variables.
    Calls({}, program);
    ASSERT_NE(0, m_run.Var(0));
    EXPECT_EQ(1, m_run.Var(1));
    // The script's word is the task's address, which fits a 32-bit word in this 32-bit program.
    // Its level is 0.5 x 256 = 128.
    auto* const duck = reinterpret_cast<BgmDuckTask*>(static_cast<std::uintptr_t>(m_run.Var(0)));
    EXPECT_EQ(128, duck->DuckedLevel());
    RunAt(0);
    RunAt(600);
    EXPECT_EQ(128, m_manager->BgmUserVolume());
    // 58/3 clears the variable and cancels: the level goes back and the task is unknown.
    CallProgram cancel;
    const std::string variable = cancel.Word(Num(m_run.Var(0)));
    cancel.Call(58, {"3", variable}, Var(0));
    // The word is put into the program while it is built, before the run stores a new value into
    // var:0, so it still names the cancelled task.
    cancel.Call(58, {"2", Num(m_run.Var(0))}, Var(1));
    cancel.Call(58, {"3", "0"}, Var(2));
    ASSERT_EQ(kStepEnded, m_run.Run(cancel));
    EXPECT_EQ(1, m_run.Var(0));
    EXPECT_EQ(0u, m_run.WordAt(variable));
    EXPECT_EQ(0, m_run.Var(1));
    EXPECT_EQ(0, m_run.Var(2));
    EXPECT_EQ(256, m_manager->BgmUserVolume());
}

TEST_F(DuckAndVoiceCommands, DuckLevelsFromTextOrSetting) {
    ASSERT_EQ(0, m_manager->PlayBgm("MUSIC.TSN", nullptr, true));
    ASSERT_EQ(0, m_manager->LoadChannel(0, "MUSIC.TSN", 0, false));
    ASSERT_EQ(0, m_manager->PlayChannel(0, false));
    CallProgram program;
    // A level of 1 lowers nothing, "nan" is no number, channel 1 has nothing loaded and -1 is no
    // channel: each gets 0, no task.
    const auto refused = Calls({{684, {"0", program.Text("1")}},
                                {684, {"0", program.Text("nan")}},
                                {684, {"1", program.Text("0.5")}},
                                {684, {"-1", "0"}}},
                               program);
    EXPECT_EQ((std::vector<std::int32_t>{0, 0, 0, 0}), refused);
    struct Row {
        std::int32_t setting, ducked;
    };
    // The level is the setting's percentage of 256 with the fraction dropped: 30 gives 76.8 and so
    // 76. A second word of 0 makes 684 use the setting instead of a text.
    for (const Row row : {Row{50, 128}, Row{30, 76}}) {
        m_settings.duck = row.setting;
        const std::int32_t task = One(684, {"0", "0"});
        ASSERT_NE(0, task);
        EXPECT_EQ(row.ducked, reinterpret_cast<BgmDuckTask*>(static_cast<std::uintptr_t>(task))->DuckedLevel());
        m_scheduler.CancelKind(kBgmDuckKind);
        RunAt(0);
    }
}

TEST_F(DuckAndVoiceCommands, VoicesByNameThroughThePrefixes) {
    // -5 is the answer while the voice table has no voices, so this has to come before FillVoices.
    EXPECT_EQ(-5, One(683, {"0", "0", "0"}));
    FillVoices();
    CallProgram program;
    const std::string aki = program.Text("AKI001");
    const std::string ak = program.Text("AK002");
    const std::string zz = program.Text("ZZ");
    // With -1 as the first word 683 answers the place in the name table, with -2 the voice found
    // there: "AK" is entry 0 and leads to voice 1. From 0 up the first word is a channel. The
    // third word counts a list of entries that follows it, {5, 0} in the fourth call.
    const auto r = Calls({{683, {"-1", aki, "0"}},
                          {683, {"-2", aki, "0"}},
                          {683, {"0", "0", "0"}},
                          {683, {"0", aki, "2", "5", "0"}},
                          {683, {"1", aki, "1", "7"}},
                          {683, {"2", aki, "0"}},
                          {683, {"3", zz, "0"}},
                          {683, {"3", program.Text("MISSING"), "0"}}},
                         program);
    EXPECT_EQ(0, r[0]);  // "AK" comes first in the table and is a leading part of "AKI001"
    EXPECT_EQ(1, r[1]);
    EXPECT_EQ(-3, r[2]);
    EXPECT_EQ(1, r[3]);   // entry 0 at position 1 of the list
    EXPECT_EQ(-1, r[4]);  // not in the list
    EXPECT_EQ(0, r[5]);   // no list: the entry index
    EXPECT_EQ(-2, r[6]);  // "" matches; voice 2 is disabled
    EXPECT_EQ(-2, r[7]);
    EXPECT_EQ("AKI001", m_manager->GetChannel(0)->name.substr(6, 6));
    EXPECT_EQ("VOICE\\AKI001.VOX", m_manager->GetChannel(2)->name);
    // Voice 1's volume of 200 arrives as the channel's user volume; the channel's own volume stays
    // separate at 100.
    EXPECT_EQ(200, m_manager->GetChannel(2)->userVolume);
    EXPECT_EQ(100, m_manager->GetChannel(2)->volume);
    EXPECT_FALSE(m_manager->IsChannelPlaying(2));  // loaded, not played
    // Voice 1 was matched by "AK" and voice 2 by "", and both lost their marker, although voice 2
    // is disabled. Voice 0 was matched by no call, since "AK" comes before "AKI".
    EXPECT_EQ(0, m_voices.voices[1].marker);
    EXPECT_EQ(0, m_voices.voices[2].marker);
    EXPECT_EQ(1, m_voices.voices[0].marker);
}

TEST_F(DuckAndVoiceCommands, VoicesOffOrMissingAndTablesWithoutPrefixes) {
    FillVoices();
    m_settings.replay = true;
    CallProgram program;
    const std::string ak = program.Text("AK002");
    // Each switch that silences the voices is turned on again after one try, so the second -2
    // comes from its own switch alone. "AKX" matches the prefix "AK" but has no file, which gives
    // -4.
    const auto r = Calls({{683, {"0", ak, "1", "0"}},
                          {652, {"2", "2", "0", "0", "0"}},
                          {683, {"1", ak, "0"}},
                          {652, {"2", "2", "1", "0", "0"}},
                          {652, {"4", "0", "0", "0", "0"}},
                          {683, {"1", ak, "0"}},
                          {652, {"4", "0", "1", "0", "0"}},
                          {683, {"1", program.Text("AKX"), "0"}},
                          {683, {"9", ak, "0"}}},
                         program);
    EXPECT_EQ(0, r[0]);
    EXPECT_EQ(StaticSoundBuffer::kLevelEnvelope, m_manager->GetChannel(0)->levelMode);
    EXPECT_EQ(-2, r[2]);
    EXPECT_EQ(-2, r[5]);
    EXPECT_EQ(-4, r[7]);
    EXPECT_EQ(-4, r[8]);  // no such channel
    // With no names a voice goes without an entry: -1 then accompanies a loaded X.OGG, while Y,
    // which has no file, gives -4.
    m_voices.names.clear();
    CallProgram plain;
    const auto p = Calls({{683, {"1", plain.Text("X"), "0"}}, {683, {"2", plain.Text("Y"), "0"}}}, plain);
    EXPECT_EQ((std::vector<std::int32_t>{-1, -4}), p);
    EXPECT_EQ("VOICE\\X.OGG", m_manager->GetChannel(1)->name);
}

TEST_F(SoundCommands, MessageBoxControlAnswersItsOtherSubCommands) {
    CallProgram program;
    // 58/10 is handed var:3 itself, not its value, and answers 3, the variable's number. An
    // address in program memory is no variable and gives -1.
    program.Call(58, {"10", "var:3"}, Var(0));
    program.Call(58, {"10", program.Word("0")}, Var(1));
    program.Call(58, {"11"}, Var(2));
    program.Call(58, {Num(-1)}, Var(3));
    for (int sub = 5; sub <= 9; ++sub) program.Call(58, {std::to_string(sub), "0", "0", "0", "0", "0", "0"}, Var(sub));
    ASSERT_EQ(kStepEnded, m_run.Run(program));
    EXPECT_EQ(3, m_run.Var(0));
    EXPECT_EQ(-1, m_run.Var(1));
    EXPECT_EQ(1, m_run.Var(2));
    EXPECT_EQ(1, m_run.Var(3));
    EXPECT_EQ(0, m_run.Var(5)) << "a null notice only removes one";
    EXPECT_EQ(-2, m_run.Var(6)) << "no part";
    EXPECT_EQ(-2, m_run.Var(7)) << "no part group or display for the box";
    EXPECT_EQ(0, m_run.Var(8)) << "no TGS frame: nothing to show";
    EXPECT_EQ(0, m_run.Var(9)) << "no TGS frame: no flags";
}

// 664's new track starts after the fade less the overlap and rises over the fade: one length.
// Each part within a day, a fade past half a day without overlap held the change (and a wait on the
// music) for more than a day, so it is refused with the playing track left as it was.
TEST_F(SoundCommands, AMusicChangePastADayIsRefused) {
    testsupport::TsndSound sound;
    sound.frames = 44100;
    Sound("LOOP.TSN", sound);
    Sound("NEXT.TSN", sound);
    constexpr std::int32_t kHalfDay = 43200000;
    struct Row {
        std::int32_t fade, overlap;
        std::int32_t answer;
    };
    // The length is fade - overlap + fade, held against a day of 86,400,000 ms. Half a day plus 1
    // gives 86,400,002 and is refused; an overlap of 2 brings it to exactly a day, which is taken.
    // A fade and an overlap of a whole day also make one day, while an overlap of 43,199,999
    // leaves 129,600,001.
    for (const Row row : {Row{kHalfDay + 1, 0, 1}, Row{kHalfDay + 1, 2, 0}, Row{kHalfDay, 0, 0},
                          Row{2 * kHalfDay, 2 * kHalfDay, 0}, Row{2 * kHalfDay, kHalfDay - 1, 1}}) {
        SCOPED_TRACE(testing::Message() << "a fade of " << row.fade << " with an overlap of " << row.overlap);
        // The previous row's music has to stop, since 657 answers -1 for a track that already
        // plays and each row expects 0.
        m_manager->StopBgm();
        CallProgram program;
        const std::string loop = program.Text("LOOP.TSN");
        const std::string next = program.Text("NEXT.TSN");
        const auto r = Calls({{657, {loop, "65535"}}, {664, {Num(row.fade), next, "1", "0", Num(row.overlap), "-1"}}},
                             program);
        EXPECT_EQ(0, r[0]);
        EXPECT_EQ(row.answer, r[1]);
        EXPECT_EQ(row.answer == 0 ? kBgmChanging : kBgmNoFade, m_manager->BgmFadeState());
        EXPECT_EQ(row.answer == 0 ? 1 : 0, m_scheduler.TaskCount());
        m_scheduler.Clear();
    }
}

TEST_F(SoundCommands, MusicCommandsTakeTheirIntroGroupOrLeaveItUnread) {
    testsupport::TsndSound sound;
    sound.frames = 44100;
    Sound("LOOP.TSN", sound);
    sound.tag = 2;
    Sound("INTRO.TSN", sound);
    CallProgram program;
    const std::string loop = program.Text("LOOP.TSN");
    const std::string intro = program.Text("INTRO.TSN");
    // 65535 in the second word loops the music and leaves the third word unread, so the intro
    // stays empty although one is given; 0 takes the intro and plays without a loop.
    auto r = Calls({{657, {loop, "65535", intro}}}, program);
    EXPECT_EQ(0, r[0]);
    EXPECT_TRUE(m_manager->CurrentPlayer().intro.empty());
    EXPECT_TRUE(m_manager->CurrentPlayer().loop);
    CallProgram second;
    const std::string loop2 = second.Text("LOOP.TSN");
    const std::string intro2 = second.Text("INTRO.TSN");
    r = Calls({{657, {loop2, "0", intro2}}, {657, {loop2, "0", intro2}}}, second);
    EXPECT_EQ(0, r[0]);
    EXPECT_EQ(-1, r[1]);  // that pair already plays
    EXPECT_EQ("INTRO.TSN", m_manager->CurrentPlayer().intro);
    EXPECT_FALSE(m_manager->CurrentPlayer().loop);
    // Volume fades: targets outside 0..100 end at its edges; a duration of 0 ends at the first pass.
    for (const auto& [target, end] : {std::pair<std::int32_t, std::int32_t>{-5, 0}, {150, 100}, {INT_MIN, 0}}) {
        EXPECT_EQ(0, One(661, {Num(target), "0"}));
        RunAt(0);
        EXPECT_EQ(end, m_manager->CurrentPlayer().trackVolume) << target;
    }

    // The last words of a block may be the last bytes the script can read: with the group absent
    // the words after it are not read.
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const std::uint32_t page = system.dwPageSize;
    auto* const pages = static_cast<std::uint8_t*>(VirtualAlloc(nullptr, 2 * page, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(nullptr, pages);
    DWORD old = 0;
    ASSERT_TRUE(VirtualProtect(pages + page, page, PAGE_NOACCESS, &old));
    std::strcpy(reinterpret_cast<char*>(pages), "LOOP.TSN");
    // "INTRO.TSN" from offset 16 ends with its terminator before offset 26, inside the 32 bytes
    // registered below; "LOOP.TSN" takes the first 9.
    std::strcpy(reinterpret_cast<char*>(pages + 16), "INTRO.TSN");
    // The names are script memory; the blocks after them lie in none.
    const ScriptMemoryRegistration names(pages, 32, false);
    // Places a block so that its last word ends at the no-access page: two words begin 8 bytes
    // before it, and reading a third would fault.
    auto tail = [&](std::initializer_list<std::uint32_t> words) {
        std::uint32_t* const block = reinterpret_cast<std::uint32_t*>(pages + page) - words.size();
        std::copy(words.begin(), words.end(), block);
        return block;
    };
    const std::uint32_t name = WordOf(pages);
    m_manager->StopBgm();
    EXPECT_EQ(0u, kCommandTable[657].handler(tail({name, 65535})));
    m_manager->StopBgm();
    EXPECT_EQ(0u, kCommandTable[662].handler(tail({500, name, 65535})));
    EXPECT_EQ(kBgmFadingIn, m_manager->BgmFadeState());
    RunAt(0);
    RunAt(600);
    EXPECT_EQ(0u, kCommandTable[664].handler(tail({500, name + 16, 65535})));
    EXPECT_EQ(kBgmChanging, m_manager->BgmFadeState());
    // One look covers the handler calls above, since nothing took a fault in between.
    EXPECT_FALSE(TakeScriptFault());
    m_scheduler.Clear();
    VirtualFree(pages, 0, MEM_RELEASE);
}

// The same commands on Wine's real DirectSound (ALSA null output), with real Ogg Vorbis music
// through kqvorbis.dll: a smoke pass per family. Wine's DirectSound runs a mixer thread, so
// these are left out under the i386 emulation.
class SoundCommandsOnWineDirectSound : public SoundCommands {
protected:
    void SetUp() override {
        SoundCommands::SetUp();
        // The base SetUp created everything on the fake. The device drops its buffers and the fake
        // before the uninstall, and only then does Create open the real DirectSound.
        m_device.DestroyAllBuffers();
        m_device.Release();
        testsupport::FakeDirectSound::Uninstall();
        ASSERT_EQ(0, m_device.Create(m_window.Handle(), false, false, nullptr));
        ASSERT_EQ(0, m_host.RegisterBuiltin(new OggVorbisDll(plugintest::BinaryFile("kqvorbis.dll").c_str()),
                                            OggVorbisDll::kExtensions, OggVorbisDll::kTypeString, OggVorbisDll::kType,
                                            nullptr, nullptr, nullptr));
        CreateDirectoryA(m_run.File("BGM").c_str(), nullptr);
        ASSERT_TRUE(CopyFileA((plugintest::BinaryFolder() + "sound_samples\\mono22050.ogg").c_str(),
                              m_run.File("BGM\\BGM05.OGG").c_str(), FALSE));
        CreateDirectoryA(m_run.File("VOICE").c_str(), nullptr);
        testsupport::TsndSound voice;
        Sound("VOICE\\AK.TSN", voice);
    }

    testsupport::MessageWindow m_window;
};

TEST_F(SoundCommandsOnWineDirectSound, BuffersMusicChannelsAndVoicesPlay) {
    FillVoicesForMutation();
    CallProgram program;
    const auto r = Calls({{603, {program.Text("SE.TSN"), "0"}},
                          {608, {"@var:0"}},
                          {622, {"@var:0", "0", "0"}},
                          {626, {"@var:0", "-10", "500", "1000"}},
                          {58, {"0", "5", "0", "1"}},
                          {665, {}},
                          {668, {"2"}},
                          {683, {"0", program.Text("AK"), "0"}},
                          {675, {"0", "0"}},
                          {684, {"0", "0"}},
                          {612, {"@var:0"}},
                          {58, {"0", "0", "0", "0"}}},
                         program);
    EXPECT_NE(0, r[0]);
    EXPECT_EQ(0, r[1]);
    EXPECT_EQ(1, r[2]);
    EXPECT_EQ(0, r[3]);
    EXPECT_EQ(0, r[4]);
    EXPECT_EQ(1, r[5]);
    EXPECT_EQ(0, r[7]);
    EXPECT_EQ(0, r[8]);
    EXPECT_NE(0, r[9]);
    EXPECT_EQ(0, r[10]);
    EXPECT_EQ(0, r[11]);
    // The ducking task of 684 may still be in the scheduler, and it works on the manager that
    // TearDown destroys.
    m_scheduler.Clear();
}

// ---- Hostile words ----

constexpr std::size_t kRegion = commandtest::GuardedRegion::kSize;

using commandtest::GuardedRegion;

// The results of the commands with a short list (the others pass on a callee's codes).
const std::map<int, std::set<std::int32_t>> kListedResults = {
    {602, {0}}, {615, {0}}, {616, {0}},    {617, {0}},    {652, {0}}, {654, {0}},    {655, {0}}, {656, {0}},
    {658, {0}}, {665, {0, 1}}, {674, {0}}, {677, {0}},    {680, {0, 1}}, {668, {0, 1, 2}},
    {622, {0, 1}}, {439, {0, 1}}, {607, {0, 1, 2}}, {671, {0, 1, 2}}, {600, {0}}};

// Each sound command called directly with fixed-seed blocks of words: live, stale and forged
// buffer words, the channels' and players' buffers, edge numbers, names inside the test's
// folder, an unterminated text at the region's end, pointers outside script memory and into a
// page that faults. A command answers a listed value or raises the script fault, never crashes,
// and writes nothing outside script memory; the scheduler's passes run the tasks it started.
TEST_F(SoundCommands, HostileWordsNeverCrashOrWriteOutsideScriptMemory) {
    ASSERT_EQ(0, m_manager->SetChannelCount(3));
    ASSERT_EQ(0, m_manager->LoadChannel(0, "SE.TSN", 0, false));
    ASSERT_EQ(0, m_manager->LoadChannel(1, "SE.TSN", 0, true));
    SoundBuffer* live = nullptr;
    SoundBuffer* stale = nullptr;
    ASSERT_EQ(0, m_device.CreateBufferFromFile(&live, "SE.TSN", 1));
    ASSERT_EQ(0, m_device.CreateBufferFromFile(&stale, "SE.TSN", 0));
    const std::uint32_t staleWord = WordOf(stale);
    ASSERT_EQ(0, m_device.DestroyBuffer(stale));
    GuardedRegion region;
    testsupport::NoAccessPage noAccess;
    noAccess.Revoke();
    std::uint8_t* const base = region.Bytes();
    const std::uint32_t blockWords = 12;
    const char* const kNames[] = {"SE.TSN", "out.wav", "0.5", "nan", "AK", "", "missing.tsn"};
    // Lays the names after the block's 12 words, from offset 48. Called with a list it also
    // records where each begins; later calls pass null and only restore the bytes at the same
    // addresses, because a command may have written over them. The last 16 bytes become "u" with
    // no terminator, so end - 16 names a text that does not end inside the region.
    auto writeNames = [&](std::vector<std::uint32_t>* words) {
        std::uint8_t* text = base + blockWords * 4;
        for (const char* name : kNames) {
            std::strcpy(reinterpret_cast<char*>(text), name);
            if (words) words->push_back(WordOf(text));
            text += std::strlen(name) + 1;
        }
        std::memset(base + kRegion - 16, 'u', 16);
    };
    std::vector<std::uint32_t> names;
    writeNames(&names);
    const std::uint32_t start = WordOf(base);
    const std::uint32_t end = start + kRegion;
    const std::vector<std::uint32_t> edges = {
        0u, 0xFFFFFFFFu, 65535u, 0x80000000u, 0x7FFFFFFFu, start, end, end - 1, end - 4, end - 16,
        noAccess.Word(), noAccess.Word(100), WordOf(live), WordOf(live) + 4, staleWord,
        WordOf(&m_manager->GetChannel(0)->staticBuffer), WordOf(&m_manager->GetChannel(1)->streaming),
        WordOf(&m_manager->CurrentPlayer().buffer), 1, 2, 3, 4, 100, 500, 4097};
    FillVoicesForMutation();
    // The fixed seed gives the same numbers on each run. One draw more or fewer shifts those after
    // it, so a failing round is found again only while the order of draws is unchanged.
    std::mt19937 random(20261211);
    auto pick = [&]() -> std::uint32_t {
        // A quarter of the words are names, a quarter small numbers from 0x10 to 0xFFFF, a range
        // Windows keeps unmapped, and half are edges.
        switch (random() % 4) {
            case 0: return names[random() % names.size()];
            case 1: return 0x10u + static_cast<std::uint32_t>(random() % 0xFFF0u);
            default: return edges[random() % edges.size()];
        }
    };
    std::vector<int> opcodes = {58, 439};
    for (int opcode = 597; opcode <= 631; ++opcode) opcodes.push_back(opcode);
    for (int opcode = 652; opcode <= 684; ++opcode) opcodes.push_back(opcode);
    std::uint32_t now = 0;
    for (int opcode : opcodes) {
        // Not here: plug-in files are the system's (598, 599); the test's own buffers and
        // stand-in stay (600, 602, 607 run at the end).
        if (opcode == 598 || opcode == 599 || opcode == 600 || opcode == 602 || opcode == 607) continue;
        // 65 opcodes remain after the skips, with 40 rounds each: 2600 calls on one growing state,
        // where sounds, volumes and tasks of earlier rounds carry over.
        for (int round = 0; round < 40; ++round) {
            std::uint32_t* const block = reinterpret_cast<std::uint32_t*>(base);
            for (std::uint32_t i = 0; i < blockWords; ++i) block[i] = pick();
            // 58's glide and not-built sub-commands are not the sound family's.
            if (opcode == 58) block[0] = random() % 4;
            // Channel counts stay small: each channel holds two buffers.
            if (opcode == 668) block[0] = block[0] % 8 == 0 ? 0xFFFFFFFFu : block[0];
            const std::uint32_t result = kCommandTable[opcode].handler(block);
            // Taken after each call, so that a fault counts for the command that raised it and not
            // for the next.
            const bool faulted = TakeScriptFault();
            const auto listed = kListedResults.find(opcode);
            if (!faulted && listed != kListedResults.end()) {
                ASSERT_TRUE(listed->second.count(static_cast<std::int32_t>(result)))
                    << "opcode " << opcode << " answered " << static_cast<std::int32_t>(result);
            }
            ASSERT_TRUE(region.GuardsIntact()) << "opcode " << opcode << " round " << round;
            writeNames(nullptr);
            // Steps of 0 to 699 ms: time stands still or moves on but does not go back, and tasks
            // started in one round run during later ones.
            now += random() % 700;
            RunAt(now);
        }
    }
    // `live` still exists because 602 and 607, which destroy buffers, were skipped above. The
    // variable is registered as writable because 607 stores 0 in it.
    std::uint32_t variable[1] = {WordOf(live)};
    ScriptMemoryRegistration held(variable, sizeof variable, true);
    std::uint32_t destroy[1] = {WordOf(variable)};
    std::uint32_t all[1] = {0xFFFFFFFFu};
    // The order matters: 607 needs a live buffer, 602 then destroys those that are left, and 600
    // removes the test plug-in last.
    EXPECT_EQ(0u, kCommandTable[607].handler(destroy));
    EXPECT_EQ(0u, kCommandTable[602].handler(all));
    EXPECT_EQ(0u, kCommandTable[600].handler(all));
    EXPECT_FALSE(TakeScriptFault());
    EXPECT_EQ(0u, variable[0]);
    EXPECT_TRUE(m_device.Buffers().empty());
    EXPECT_EQ(nullptr, m_host.FindAssistFunc2(100));
    m_scheduler.Clear();
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
