// Every wait a script can start ends with no input, whoever waits, in a started game under the
// delete that poisons freed memory. A transition of a screen nobody presents moved only inside the
// scenario frame's own waits, so a block's yields and plain SOB code polling 258 waited for good;
// a wait on a sound stopped a loop only when the frame's own op had marked it, so a channel a
// block made loop, or a voice op 129 made loop, held its wait for good; a window movie a block
// left paused or at its end kept the frames from presenting, so the shown screen's transition
// never moved. Each row's scene ends at its last line, which a block marks. A wait on a thing a
// script made never to end answers at once by asking the thing itself (a sound buffer looped by
// a command on the buffer, a block's endless quake, an animation looping at its label), a
// negative length is refused where it is read, a window movie that never stops drawing no longer
// holds the screens' time, and a quake whose background a block removed ends instead of drawing
// without it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "framework/runtime/time_span.h"
#include "scenario/tgs/tgs_frame.h"
#include "tests/framework/plugin_test_files.h"
#include "tests/game/app/frame_scene.h"
#include "tests/graphics/poisoning_delete.h"
#include "tests/support/animation_file_writer.h"
#include "tests/support/fake_clock.h"
#include "tests/support/label_loop_animation.h"
#include "tests/support/movie_stand_ins.h"
#include "tests/support/tmov_writer.h"
#include "tests/support/tsnd_writer.h"
#include "tools/content/content_files.h"
#include "tools/content/tob_writer.h"
#include "tools/content/voice_table_writer.h"

namespace gameapptest {
namespace SORAHANE_TEST_FILE {
namespace {

using testsupport::TobCondition;
using testsupport::TobOperand;

// The frames' clock moves this much at every reading: frames come at once, and the transitions
// step by the same amounts on every run.
constexpr std::uint32_t kMsPerRead = 6;
constexpr int kFrameLimit = 900;
// Turns of the frame loop allowed per frame: they come at least once a frame and go on while a
// movie keeps the frames from running the layer tasks (the frame limit's guard among them).
constexpr int kTurnsPerFrame = 4;

// MAIN's words not yet written.
constexpr std::uint32_t kUnset = 0x5A5A5A5A;
// A row that asks no poll.
constexpr std::int32_t kNoPoll = 0x5A5A;
// What var:9 holds until the poll after the wait answers.
constexpr std::int32_t kPollNotRun = 77;

// The scene's last line: a block writes this into var:15.
constexpr std::int32_t kLastLine = 7;

// APP_CFG's switches for the sound effects and the voices.
constexpr std::size_t kSoundEffectsByte = 84;
constexpr std::size_t kVoicesByte = 86;

// 242 (Q) from var:5; its result into var:10.
const char kShowQ[] = "cmd cmd:242, var:5, var:10\n";

// A block that asks 258 of S (var:0) once a frame until S's transition ended; the answers go to
// var:9.
const char kPollS[] =
    "poll: cmd cmd:258, var:0, var:9\n"
    "copy var:9, test+4\n"
    "test: jz 0, done\n"
    "stop\n"
    "jmp poll\n"
    "done:\n";

// MAIN, before the frame is made: a 300 ms transition on Q (var:5), which is not shown, with P as
// its partner; its result into var:14, then 258 of Q once a frame until it ended.
const char kPollQ[] =
    "copy var:5, qPair\n"
    "copy var:1, qPair+4\n"
    "cmd cmd:253, qPair, result\n"
    "copy var:5, qTransition\n"
    "cmd cmd:256, qTransition, var:14\n"
    "qPoll: cmd cmd:258, var:5, var:9\n"
    "copy var:9, qTest+4\n"
    "qTest: jz 0, qDone\n"
    "stop\n"
    "jmp qPoll\n"
    "qDone:\n"
    ".tail\n"
    "qPair: .word 0, 0\n"
    // Scenes mode, no swap at the end.
    "qTransition: .word 0, qName, 1, 0, 300, 0, 0\n"
    "qName: .text \"trans\"\n"
    ".endtail\n";

// MAIN, before the frame is made: twelve sound channels, as a game's MAIN sets them.
const char kTwelveChannels[] =
    "cmd cmd:668, channelCount, result\n"
    ".tail\n"
    "channelCount: .word 12\n"
    ".endtail\n";

// A block that makes effect channel 0 (channel 8) loop SE.TSN: 672's result into var:11, 675's
// into var:12.
const char kLoopChannel[] =
    "cmd cmd:672, load, var:11\n"
    "cmd cmd:675, play, var:12\n";
const char kLoopChannelData[] =
    ".data\n"
    "load: .word 8, name\n"
    "play: .word 8, 1\n"
    "name: .text \"SE.TSN\"\n";

// A block that opens M.MPG as the window movie (632's result into var:11) and plays it (635 into
// var:12); `more` goes after.
std::string WindowMovieBlock(const std::string& more) {
    return "cmd cmd:632, open, var:11\n"
           "cmd cmd:635, none, var:12\n" +
           more;
}
const char kWindowMovieData[] =
    ".data\n"
    "open: .word name, 1\n"
    "none: .word 0\n"
    "name: .text \"M.MPG\"\n";

// The polls a row asks into var:`n`: 680 and 681 of channel 8 (`channel` in the block's data),
// 665, and 258 of the frame's screen.
std::string Poll680(int n) { return "cmd cmd:680, channel, var:" + std::to_string(n) + "\n"; }
std::string Poll681(int n) { return "cmd cmd:681, channel, var:" + std::to_string(n) + "\n"; }
std::string Poll665(int n) { return "cmd cmd:665, none, var:" + std::to_string(n) + "\n"; }
std::string Poll258(int n) { return "cmd cmd:258, var:0, var:" + std::to_string(n) + "\n"; }

// A block's poll while the thing runs, into var:8; var:9 is marked until the poll after the wait.
std::string PollWhileRuns(const std::string& poll) {
    return poll + "mov " + std::to_string(kPollNotRun) + ", var:9\n";
}

// A block after the wait that asks the same poll again, into var:9.
void PollAfterWait(testsupport::TobWriter& tob, const std::string& poll) {
    tob.Inline(Block(poll, ".data\n"
                           "channel: .word 8\n"
                           "none: .word 0\n"));
}

void PageTransitionAndWait(testsupport::TobWriter& tob) {
    tob.Instruction(96, TobCondition::Always(), {TobOperand::Number(300)});
    tob.Instruction(94, TobCondition::Always(), {TobOperand::Number(0)});
}

void SoundFiles(GameFolder& game) {
    CreateDirectoryA((game.Game() + "plugin").c_str(), nullptr);
    ASSERT_TRUE(plugintest::CopyPlugin("test_sound.SLL", game.Game() + "plugin\\test_sound.SLL"));
    testsupport::WriteFile(game.Game() + "SE.TSN", testsupport::MakeTsnd(testsupport::TsndSound{}));
    CreateDirectoryA((game.Game() + "VOICE").c_str(), nullptr);
    testsupport::WriteFile(game.Game() + "VOICE\\V_A01.TSN", testsupport::MakeTsnd(testsupport::TsndSound{}));
    testsupport::WriteFile(game.Game() + "SCRIPT\\VOICEINF.DAT", testsupport::VoiceTableOf("TSN", {{"A", "V_A01"}}).Bytes());
}

// The movie draws into no child window of its own: one beside the game's DirectDraw window ends
// the process inside Wine's X11 driver where the X server has no XComposite.
void MovieFiles(GameFolder& game) {
    testsupport::WriteFile(game.Game() + "M.MPG", testsupport::MakeTmov({16, 8, 4, 40, tmov::kWindowless, 0}));
}

struct WaitRow {
    const char* what;
    // MAIN's part before the frame is made, after the screens.
    std::string beforeFrame;
    // The scene before its last line.
    std::function<void(testsupport::TobWriter&)> scene;
    std::function<void(GameFolder&)> files;
    // The player chose the auto mode before the scene.
    bool autoMode = false;
    // The window movie plays on by itself: the stand-in's frames move at every turn.
    bool moviePlays = false;
    // A poll's answers, when the row asks one (kNoPoll when not): var:8 while the thing runs
    // before its wait, var:9 once the wait ended.
    std::int32_t pollWhileRuns = kNoPoll;
    std::int32_t pollAfterWait = kNoPoll;
    // A row of several waits played one after another in the one game (SharedGameRow): their
    // names, in order; var:16 counts the waits that ended.
    std::vector<std::string> waits;
    // APP_CFG words the player's settings file gave, by their offset.
    std::vector<std::pair<std::size_t, std::uint32_t>> settingWords;
};

// Plays each row's scene in a started game and checks that it reached its last line with no
// wait left waiting.
template <std::size_t kRows>
void PlayWaitRows(const WaitRow (&rows)[kRows], const std::string& title) {
    int n = 0;
    for (const WaitRow& row : rows) {
        SCOPED_TRACE(row.what);
        SavedStartupGlobals saved;
        testsupport::FakeClock clock{1000, 0};
        clock.StepEachRead(kMsPerRead);
        testsupport::TobWriter tob;
        tob.Label("start");
        tob.Instruction(35, TobCondition::Always(), {TobOperand::String("BG/FIELD.ELG"), TobOperand::Number(0)});
        if (row.scene) row.scene(tob);
        tob.Line();
        tob.Inline(Block("mov " + std::to_string(kLastLine) + ", var:15\n"));
        FrameScene frame(title + std::to_string(n++), ThreeScreens("screenArgs", 0) + row.beforeFrame, tob, "",
                         &clock, [&](GameFolder& game) {
                             if (row.files) row.files(game);
                         });
        SceneProgram& scene = frame.scene;
        const int frameLimit = kFrameLimit * static_cast<int>(row.waits.empty() ? 1 : row.waits.size());
        scene.frameLimit = frameLimit;
        scene.App().AppCfg().bytes[kSoundEffectsByte] = 1;
        scene.App().AppCfg().bytes[kVoicesByte] = 1;
        for (const auto& [offset, word] : row.settingWords) {
            std::memcpy(scene.App().AppCfg().bytes + offset, &word, sizeof word);
        }
        if (row.autoMode) {
            scene.program.AddFrameHand([] {
                TgsFrame* const current = TgsFrame::Current();
                if (!current || !current->Screen()) return false;
                current->SetAutoMode(true);
                return true;
            });
        }
        int turns = 0;
        scene.program.AddLoopHand([&] {
            if (row.moviePlays) {
                const testsupport::MovieStandIn movie("DS_MOVIE.DLL");
                if (movie.Loaded()) movie.StepFrames(1);
            }
            if (++turns < kTurnsPerFrame * frameLimit) return false;
            scene.App().restartRequest = 3;
            return true;
        });
        ASSERT_EQ(0, scene.program.start);
        ASSERT_EQ(0, scene.program.scripts);
        {
            // A stop of MAIN's yields as a frame of the run loop ends: the frames run between its
            // steps, as the run loop runs them, until MAIN has run the scene or the guard ended them.
            testsupport::PoisonFreedMemory poison;
            for (int steps = 0; steps < frameLimit && scene.MainWord("first") == kUnset; ++steps) {
                if (steps > 0 && scene.App().RunFrame() == 0) break;
                ASSERT_EQ(kStepYielded, scene.Play());
            }
        }
        EXPECT_EQ(0u, scene.MainWord("made"));
        EXPECT_EQ(kLastLine, frame.Var(15)) << "the scene's last line ran";
        EXPECT_EQ(0u, scene.MainWord("first")) << "the scene ran to its end";
        EXPECT_LT(turns, kTurnsPerFrame * frameLimit) << "a wait never ended";
        if (!row.waits.empty()) {
            const std::int32_t ended = frame.Var(16);
            EXPECT_EQ(static_cast<std::int32_t>(row.waits.size()), ended)
                << "the first wait that never ended: "
                << (ended >= 0 && ended < static_cast<std::int32_t>(row.waits.size()) ? row.waits[ended] : "none");
        }
        EXPECT_EQ(0, frame.Var(11)) << "the block's first command";
        EXPECT_EQ(0, frame.Var(12)) << "the block's second command";
        EXPECT_EQ(0, frame.Var(13)) << "the block's third command";
        EXPECT_EQ(0, frame.Var(14)) << "MAIN's 256 on Q";
        if (row.pollWhileRuns != kNoPoll) EXPECT_EQ(row.pollWhileRuns, frame.Var(8)) << "the poll while it runs";
        if (row.pollAfterWait != kNoPoll) EXPECT_EQ(row.pollAfterWait, frame.Var(9)) << "the poll after the wait";
    }
}

TEST(ProgramWaitsEnd, EveryWaitAScriptStartsEndsWithNoInput) {
    const WaitRow rows[] = {
        {"a block's 242, [96 300], then a block polls 258 of the frame's screen with one-frame yields", "",
         [](testsupport::TobWriter& tob) {
             tob.Inline(Block(kShowQ));
             tob.Instruction(96, TobCondition::Always(), {TobOperand::Number(300)});
             tob.Inline(Block(kPollS));
         },
         nullptr, false, false},
        {"plain SOB: 256 on a screen not shown, then 258 once a frame", kPollQ, nullptr, nullptr, false, false},
        {"[128 0, 0, 0] on the channel a block made loop (672, 675(8, 1)), 680 before and after", kTwelveChannels,
         [](testsupport::TobWriter& tob) {
             tob.Inline(Block(kLoopChannel + PollWhileRuns(Poll680(8)),
                              std::string(kLoopChannelData) + "channel: .word 8\n"));
             tob.Instruction(128, TobCondition::Always(),
                             {TobOperand::Number(0), TobOperand::Number(0), TobOperand::Number(0)});
             PollAfterWait(tob, Poll680(9));
         },
         SoundFiles, false, false, 1, 0},
        {"op 129's voice with loop 1, then a line in the auto mode", kTwelveChannels,
         [](testsupport::TobWriter& tob) {
             tob.Instruction(129, TobCondition::Always(), {TobOperand::String("V_A01"), TobOperand::Number(1)});
             tob.Line();
             tob.Text("AAA");
             tob.Instruction(16, TobCondition::Always(), {});
         },
         SoundFiles, true, false},
        {"a window movie a block paused (637), then [96 300] and [94 0]", "",
         [](testsupport::TobWriter& tob) {
             tob.Inline(Block(WindowMovieBlock("cmd cmd:637, none, var:13\n"), kWindowMovieData));
             PageTransitionAndWait(tob);
         },
         MovieFiles, false, false},
        {"a window movie a block played to its end, then [96 300] and [94 0]", "",
         [](testsupport::TobWriter& tob) {
             tob.Inline(Block(WindowMovieBlock(""), kWindowMovieData));
             PageTransitionAndWait(tob);
         },
         MovieFiles, false, true},
    };
    PlayWaitRows(rows, "WaitsEnd");
}

// MAIN, before the frame is made: X (var:7), a picture of the screens' size that a canvas can
// take as its background.
const char kPictureX[] = "cmd cmd:238, screenArgs, var:7\n";

// A block that gives screen var:N the background X, starts a 2000 ms quake in the backgrounds
// mode on it, and removes the background while the quake runs; [20 100] lets frames pass.
void QuakeWithoutItsBackground(testsupport::TobWriter& tob, int screenVar) {
    const std::string screen = "var:" + std::to_string(screenVar);
    tob.Inline(Block("copy " + screen + ", bg\n"
                     "copy var:7, bg+4\n"
                     "cmd cmd:418, bg, r\n"
                     "copy " + screen + ", quake\n"
                     "cmd cmd:256, quake, var:11\n"
                     "copy " + screen + ", off\n"
                     "cmd cmd:418, off, r\n",
                     ".data\n"
                     "bg: .word 0, 0, 0, 0, 0\n"
                     "off: .word 0, 0, 0, 0, 0\n"
                     "quake: .word 0, name, 2, 0, 100, 8, 8, 2000, 0, 0\n"
                     "name: .text \"quake\"\n"
                     "r: .word 0\n"));
    tob.Instruction(20, TobCondition::Always(), {TobOperand::Number(100)});
}

// A block that loads SE.TSN into channel 8 and makes the channel's own buffer loop with
// `loop` (a command on the buffer word in `buffer`).
testsupport::TobCode BufferLoopBlock(const std::string& loop) {
    return Block("cmd cmd:672, load, var:11\n"
                 "cmd cmd:682, channel, buffer\n"
                 "copy buffer, fade\n" + loop,
                 ".data\n"
                 "load: .word 8, name\n"
                 "channel: .word 8\n"
                 "buffer: .word 0\n"
                 "fade: .word 0, 500, 1\n"
                 "name: .text \"SE.TSN\"\n"
                 "r: .word 0\n");
}

void WaitChannel8(testsupport::TobWriter& tob) {
    tob.Instruction(128, TobCondition::Always(),
                    {TobOperand::Number(0), TobOperand::Number(0), TobOperand::Number(0)});
}

void Wait94(testsupport::TobWriter& tob) { tob.Instruction(94, TobCondition::Always(), {TobOperand::Number(0)}); }

// A block that plays SE.TSN once as the music (657), then runs `more`.
testsupport::TobCode MusicBlock(const std::string& more) {
    return Block("cmd cmd:657, music, var:11\n" + more,
                 ".data\n"
                 "music: .word name, 0, 0\n"
                 "none: .word 0\n"
                 "player: .word 0\n"
                 "fade: .word 50, -1\n"
                 "name: .text \"SE.TSN\"\n"
                 "r: .word 0\n");
}

// SYS/FIG.TXT: a figure of one part with a single key line, which stays until it is stopped.
void StillFigureFiles(GameFolder& game) {
    const std::string figure = "* FP.ELG\r\n0, 0\r\n";
    testsupport::WriteFile(game.Game() + "SYS\\FIG.TXT", std::vector<std::uint8_t>(figure.begin(), figure.end()));
    testsupport::WriteFile(game.Game() + "SYS\\FP.ELG", testsupport::TgsScreenArchive::Solid(10, 10, 0xFF808080u));
}

// Each wait the frame can start on a thing a script made never to end, or gave a negative length:
// the wait answers at once (a looping sound stops, an endless transition ends) or the length was
// refused where it was read; and a transition whose picture a script removed ends instead of
// drawing without it.
TEST(ProgramWaitsEnd, AWaitOnWhatNeverEndsAnswersAtOnce) {
    const WaitRow rows[] = {
        {"[128 0, 0, 0] after a block looped channel 8's own buffer with 609, 680 before and after",
         kTwelveChannels,
         [](testsupport::TobWriter& tob) {
             tob.Inline(BufferLoopBlock("cmd cmd:609, buffer, var:12\n" + PollWhileRuns(Poll680(8))));
             WaitChannel8(tob);
             PollAfterWait(tob, Poll680(9));
         },
         SoundFiles, false, false, 1, 0},
        {"[128 0, 0, 0] after a block looped channel 8's own buffer with 613(w, 500, 1), 680 before and after",
         kTwelveChannels,
         [](testsupport::TobWriter& tob) {
             tob.Inline(BufferLoopBlock("cmd cmd:613, fade, var:12\n" + PollWhileRuns(Poll680(8))));
             WaitChannel8(tob);
             PollAfterWait(tob, Poll680(9));
         },
         SoundFiles, false, false, 1, 0},
        {"[121 0] after a block looped the music player's buffer (657 once, 667, 609), 665 before and after", kTwelveChannels,
         [](testsupport::TobWriter& tob) {
             tob.Inline(MusicBlock("cmd cmd:667, none, player\n"
                                   "cmd cmd:609, player, var:12\n" +
                                   PollWhileRuns(Poll665(8))));
             tob.Instruction(121, TobCondition::Always(), {TobOperand::Number(0)});
             PollAfterWait(tob, Poll665(9));
         },
         SoundFiles, false, false, 1, 0},
        {"a block's endless quake (256, duration 0) on the frame's screen, then [94 0], 258 before and after", "",
         [](testsupport::TobWriter& tob) {
             tob.Inline(Block("copy var:0, quake\n"
                              "cmd cmd:256, quake, var:11\n" +
                                  PollWhileRuns(Poll258(8)),
                              ".data\n"
                              "quake: .word 0, name, 0, 0, 100, 8, 8, 0, 0, 0\n"
                              "name: .text \"quake\"\n"
                              "r: .word 0\n"));
             Wait94(tob);
             PollAfterWait(tob, Poll258(9));
         },
         nullptr, false, false, 1, 0},
        {"[109 8, 8, -1] then [94 0]", "",
         [](testsupport::TobWriter& tob) {
             tob.Instruction(109, TobCondition::Always(),
                             {TobOperand::Number(8), TobOperand::Number(8), TobOperand::Number(-1),
                              TobOperand::Number(0), TobOperand::Number(0), TobOperand::Number(0)});
             Wait94(tob);
         },
         nullptr, false, false},
        {"[96 -1] then [94 0]", "",
         [](testsupport::TobWriter& tob) {
             tob.Instruction(96, TobCondition::Always(), {TobOperand::Number(-1)});
             Wait94(tob);
         },
         nullptr, false, false},
        {"a block's 677(8, 50, -1) on a playing channel, then [127 0, 0, 0, 0], 681 before and after", kTwelveChannels,
         [](testsupport::TobWriter& tob) {
             tob.Inline(Block("cmd cmd:672, load, var:11\n"
                              "cmd cmd:675, play, var:12\n"
                              "cmd cmd:677, fade, r\n" + PollWhileRuns(Poll681(8)),
                              ".data\n"
                              "load: .word 8, name\n"
                              "play: .word 8, 1\n"
                              "channel: .word 8\n"
                              "fade: .word 8, 50, -1\n"
                              "name: .text \"SE.TSN\"\n"
                              "r: .word 0\n"));
             tob.Instruction(127, TobCondition::Always(),
                             {TobOperand::Number(0), TobOperand::Number(0), TobOperand::Number(0),
                              TobOperand::Number(0)});
             PollAfterWait(tob, Poll681(9));
         },
         SoundFiles, false, false, 0, 0},
        {"a block's 661(50, -1) on the playing music, then [120 0]", kTwelveChannels,
         [](testsupport::TobWriter& tob) {
             tob.Inline(MusicBlock("cmd cmd:661, fade, r\n"));
             tob.Instruction(120, TobCondition::Always(), {TobOperand::Number(0)});
         },
         SoundFiles, false, false},
        {"[20 -1]", "",
         [](testsupport::TobWriter& tob) {
             tob.Instruction(20, TobCondition::Always(), {TobOperand::Number(-1)});
         },
         nullptr, false, false},
        {"[73 0, 0] on the page's animation that loops back to its label", "",
         [](testsupport::TobWriter& tob) {
             tob.Instruction(68, TobCondition::Always(),
                             {TobOperand::String("LABEL.QAD"), TobOperand::Number(0), TobOperand::Number(0)});
             tob.Instruction(70, TobCondition::Always(), {TobOperand::Number(0)});
             tob.Instruction(73, TobCondition::Always(), {TobOperand::Number(0), TobOperand::Number(0)});
         },
         [](GameFolder& game) { testsupport::WriteLabelLoopAnimation(game.Game()); }, false, false},
        {"[62] a figure of one still part timed on the page, which only a stop ends, then [57 0, 0]", "",
         [](testsupport::TobWriter& tob) {
             tob.Instruction(62, TobCondition::Always(),
                             {TobOperand::String("SYS/FIG.TXT"), TobOperand::Number(500), TobOperand::Number(0),
                              TobOperand::Number(-1), TobOperand::Number(1), TobOperand::Number(0),
                              TobOperand::Number(0)});
             tob.Instruction(57, TobCondition::Always(), {TobOperand::Number(0), TobOperand::Number(0)});
         },
         StillFigureFiles, false, false},
        {"a window movie a block made loop (634(1)), which never stops drawing, then [96 300] and [94 0]", "",
         [](testsupport::TobWriter& tob) {
             tob.Inline(Block("cmd cmd:632, open, var:11\n"
                              "cmd cmd:634, one, var:12\n"
                              "cmd cmd:635, none, var:13\n",
                              std::string(kWindowMovieData) + "one: .word 1\n"));
             PageTransitionAndWait(tob);
         },
         MovieFiles, false, true},
        {"a quake in the backgrounds mode on Q, not shown, whose background a block removed", kPictureX,
         [](testsupport::TobWriter& tob) {
             tob.Inline(Block("copy var:5, pair\n"
                              "copy var:1, pair+4\n"
                              "cmd cmd:253, pair, var:12\n",
                              ".data\n"
                              "pair: .word 0, 0\n"
                              "r: .word 0\n"));
             QuakeWithoutItsBackground(tob, 5);
         },
         nullptr, false, false},
        {"a quake in the backgrounds mode on the shown screen whose background a block removed", kPictureX,
         [](testsupport::TobWriter& tob) { QuakeWithoutItsBackground(tob, 0); }, nullptr, false, false},
    };
    PlayWaitRows(rows, "NeverEnds");
}

// The lowest word: read unsigned, the longest of the negative lengths.
constexpr std::int32_t kLowestWord = static_cast<std::int32_t>(0x80000000u);

// SoundFiles, and tracks 1 and 2 of the music by number (BGM\BGM01.OGG, BGM\BGM02.OGG).
void MusicTrackFiles(GameFolder& game) {
    SoundFiles(game);
    CreateDirectoryA((game.Game() + "BGM").c_str(), nullptr);
    for (const char* track : {"BGM\\BGM01.OGG", "BGM\\BGM02.OGG"}) {
        testsupport::WriteFile(game.Game() + track, testsupport::MakeTsnd(testsupport::TsndSound{}));
    }
}

void Op119(testsupport::TobWriter& tob, std::int32_t track, std::int32_t fade, std::int32_t loop) {
    tob.Instruction(119, TobCondition::Always(),
                    {TobOperand::Number(track), TobOperand::Number(fade), TobOperand::Number(loop)});
}

// No music by number, whatever an earlier game left as the current track, then track 1 looping
// without a fade.
void Track1Plays(testsupport::TobWriter& tob) {
    Op119(tob, 0, 0, 1);
    Op119(tob, 1, 0, 1);
}

void Wait120(testsupport::TobWriter& tob) { tob.Instruction(120, TobCondition::Always(), {TobOperand::Number(0)}); }

// [52]: the blur drawn into the page's picture, centred, over 100 ms, starting after `delay`,
// waited for.
void BlurWithDelay(testsupport::TobWriter& tob, std::int32_t delay) {
    tob.Instruction(52, TobCondition::Always(),
                    {TobOperand::Number(512), TobOperand::Number(288), TobOperand::Omitted(), TobOperand::Omitted(),
                     TobOperand::Omitted(), TobOperand::Omitted(), TobOperand::Number(100), TobOperand::Number(255),
                     TobOperand::Omitted(), TobOperand::Number(0), TobOperand::Number(0), TobOperand::Number(0),
                     TobOperand::Number(delay), TobOperand::Number(0), TobOperand::Number(1), TobOperand::Number(0)});
}

// [117 fadeIn, length, 0]: the length as a value, since an immediate number reads as not given.
void Op117(testsupport::TobWriter& tob, std::int32_t fadeIn, std::int32_t length) {
    tob.Instruction(117, TobCondition::Always(),
                    {TobOperand::Number(fadeIn), TobOperand::Value(length), TobOperand::Number(0)});
}

// A block's poll, once a frame, until the command scheduler no longer holds the task word in
// `task` (211): a task the script started and waits for. `start` starts it.
testsupport::TobCode TaskWaitBlock(const std::string& start, const std::string& data) {
    return Block(start + "poll: cmd cmd:211, task, r\n"
                         "copy r, held+4\n"
                         "held: jz 0, done\n"
                         "stop\n"
                         "jmp poll\n"
                         "done:\n",
                 ".data\n"
                 "task: .word 0\n"
                 "r: .word 0\n" +
                     data);
}

// CELS.QAG: one range of two 100 ms entries.
void CelAnimationFiles(GameFolder& game) {
    using testsupport::TgsScreenArchive;
    const std::vector<testsupport::QagItemSpec> items = {{0, 100, 0, 0}, {1, 100, 0, 0}, {-1, 0, 0, 0}};
    testsupport::WriteFile(game.Game() + "CELS.QAG",
                           testsupport::WriteQag(0, 0, 1, 0, items,
                                                 {{TgsScreenArchive::Solid(4, 3, 0xFF101010u), -1, 0},
                                                  {TgsScreenArchive::Solid(4, 3, 0xFF202020u), -1, 0}})
                               .bytes);
}

// 514 on the frame's screen: CELS.QAG's range played `loops` times after a start delay of
// `delay`, waited for.
void CelAnimationWithDelay(testsupport::TobWriter& tob, std::uint32_t delay, std::uint32_t loops = 1) {
    tob.Inline(TaskWaitBlock("cmd cmd:510, qagArgs, qag\n"
                             "copy var:0, celArgs\n"
                             "copy qag, celArgs+4\n"
                             "cmd cmd:514, celArgs, task\n",
                             "qag: .word 0\n"
                             "qagArgs: .word qagName, 0\n"
                             // Range 0 `loops` times; the options: priority 0, at (0, 0), catch-up,
                             // finish when held, the delay.
                             "celArgs: .word 0, 0, 0, " + std::to_string(loops) + ", 0, 0, 0, 1, 1, " +
                                 std::to_string(delay) + "\n"
                             "qagName: .text \"CELS.QAG\"\n"));
}

// STRIP.ELG: a strip of four cells of 5 x 4 pixels.
void StripFiles(GameFolder& game) {
    testsupport::WriteFile(game.Game() + "STRIP.ELG", testsupport::TgsScreenArchive::Solid(20, 4, 0xFF404040u));
}

// 532 on a picture of its own with `cells` cells of `cellTime`, then 538 for `cycles` cycles, each
// after a pause of `basePause` and a part of `pauseRange`, waited for.
void StripCycle(testsupport::TobWriter& tob, std::uint32_t cells, std::uint32_t cellTime, std::uint32_t basePause,
                std::uint32_t pauseRange, std::uint32_t cycles = 1) {
    tob.Inline(TaskWaitBlock("cmd cmd:231, imageArgs, image\n"
                             "copy image, cellArgs+16\n"
                             "cmd cmd:532, cellArgs, cells\n"
                             "copy cells, stripArgs\n"
                             "cmd cmd:538, stripArgs, task\n",
                             "image: .word 0\n"
                             "cells: .word 0\n"
                             "imageArgs: .word 40, 12, 32, 0\n"
                             // Forward, leaving the last cell, the options group absent.
                             "cellArgs: .word stripName, " + std::to_string(cells) + ", " + std::to_string(cellTime) +
                                 ", 0, 0, 2, 3, 0, 1, 0xFFFF, 0, 0\n"
                                 "stripArgs: .word 0, " + std::to_string(cycles) + ", " +
                                 std::to_string(basePause) + ", " +
                                 std::to_string(pauseRange) + ", 1\n"
                                 "stripName: .text \"STRIP.ELG\"\n"));
}

// A length read unsigned waited for weeks: each is refused where the script gives it, so the
// wait on it ends at once (or waits for nothing).
TEST(ProgramWaitsEnd, ALengthTheSpanRefusesHoldsNoWait) {
    const WaitRow rows[] = {
        {"[21 -1]", "",
         [](testsupport::TobWriter& tob) {
             tob.Instruction(21, TobCondition::Always(), {TobOperand::Number(-1)});
         },
         nullptr, false, false},
        {"[21 0x80000000]", "",
         [](testsupport::TobWriter& tob) {
             tob.Instruction(21, TobCondition::Always(), {TobOperand::Number(kLowestWord)});
         },
         nullptr, false, false},
        {"[115 -1, 0]", "",
         [](testsupport::TobWriter& tob) {
             tob.Instruction(115, TobCondition::Always(), {TobOperand::Number(-1), TobOperand::Number(0)});
         },
         nullptr, false, false},
        {"[115 0x80000000, 0]", "",
         [](testsupport::TobWriter& tob) {
             tob.Instruction(115, TobCondition::Always(), {TobOperand::Number(kLowestWord), TobOperand::Number(0)});
         },
         nullptr, false, false},
        {"[116 BG/FIELD.ELG, -1, 0]", "",
         [](testsupport::TobWriter& tob) {
             tob.Instruction(116, TobCondition::Always(),
                             {TobOperand::String("BG/FIELD.ELG"), TobOperand::Number(-1), TobOperand::Number(0)});
         },
         nullptr, false, false},
        {"[119 1, -1, 1] (a fade-in), then [120 0]", kTwelveChannels,
         [](testsupport::TobWriter& tob) {
             Op119(tob, 0, 0, 1);
             Op119(tob, 1, -1, 1);
             Wait120(tob);
         },
         MusicTrackFiles, false, false},
        {"[119 0, -1, 0] on the looping track 1 (a fade-out), then [120 0]", kTwelveChannels,
         [](testsupport::TobWriter& tob) {
             Track1Plays(tob);
             Op119(tob, 0, -1, 0);
             Wait120(tob);
         },
         MusicTrackFiles, false, false},
        {"[119 2, -1, 1] on the looping track 1 (a change of track), then [120 0]", kTwelveChannels,
         [](testsupport::TobWriter& tob) {
             Track1Plays(tob);
             Op119(tob, 2, -1, 1);
             Wait120(tob);
         },
         MusicTrackFiles, false, false},
        {"a block's 58(0, 1, -1, 1), which answers 1, then [120 0]", kTwelveChannels,
         [](testsupport::TobWriter& tob) {
             Op119(tob, 0, 0, 1);
             tob.Inline(Block("cmd cmd:58, track, var:8\n", ".data\n"
                                                           "track: .word 0, 1, -1, 1\n"));
             Wait120(tob);
         },
         MusicTrackFiles, false, false, 1},
        {"[52] with a start delay of -2147483648, waited for", "",
         [](testsupport::TobWriter& tob) { BlurWithDelay(tob, kLowestWord); }, nullptr, false, false},
        {"[52] with a start delay of 2147483647, waited for", "",
         [](testsupport::TobWriter& tob) { BlurWithDelay(tob, 0x7FFFFFFF); }, nullptr, false, false},
        {"[117 1, 0x7FFFFFFF, 0]", "", [](testsupport::TobWriter& tob) { Op117(tob, 1, 0x7FFFFFFF); }, nullptr,
         false, false},
        {"[118 1], [117 0, 0x7FFFFFFF, 0]", "",
         [](testsupport::TobWriter& tob) {
             tob.Instruction(118, TobCondition::Always(), {TobOperand::Number(1)});
             Op117(tob, 0, 0x7FFFFFFF);
         },
         nullptr, false, false},
        {"a block's 514 with a start delay of 100, waited for (the control)", "",
         [](testsupport::TobWriter& tob) { CelAnimationWithDelay(tob, 100); }, CelAnimationFiles, false, false},
        {"a block's 514 with a start delay of 2147483647, waited for", "",
         [](testsupport::TobWriter& tob) { CelAnimationWithDelay(tob, 0x7FFFFFFF); }, CelAnimationFiles, false,
         false},
        {"a block's 532 of four cells of 100 and 538 with a pause of 100 and a range of 50, waited for (the control)",
         "", [](testsupport::TobWriter& tob) { StripCycle(tob, 4, 100, 100, 50); }, StripFiles, false, false},
        {"a block's 538 with a base pause of 0xFFFFFFFF, waited for", "",
         [](testsupport::TobWriter& tob) { StripCycle(tob, 4, 100, 0xFFFFFFFFu, 0); }, StripFiles, false, false},
        {"a block's 538 with a pause range of 0xFFFFFFFF, waited for", "",
         [](testsupport::TobWriter& tob) { StripCycle(tob, 4, 100, 0, 0xFFFFFFFFu); }, StripFiles, false, false},
        {"a block's 532 with a cell time of 2147483647 and its 538, waited for", "",
         [](testsupport::TobWriter& tob) { StripCycle(tob, 1, 0x7FFFFFFF, 0, 0); }, StripFiles, false, false},
        {"a block's 532 with four cells of 0x40000000 and its 538, waited for", "",
         [](testsupport::TobWriter& tob) { StripCycle(tob, 4, 0x40000000, 0, 0); }, StripFiles, false, false},
        {"a block's 532 with four cells of 6 hours and 1 ms (a cycle past a day) and its 538, waited for", "",
         [](testsupport::TobWriter& tob) { StripCycle(tob, 4, 6 * 60 * 60 * 1000 + 1, 0, 0); }, StripFiles, false,
         false},
    };
    PlayWaitRows(rows, "Refused");
}

// A line in the auto mode: its pause after the characters' time is APP_CFG's word 32.
void AutoModeLine(testsupport::TobWriter& tob) {
    tob.Line();
    tob.Text("AAA");
    tob.Instruction(16, TobCondition::Always(), {});
}

constexpr std::size_t kMessagePauseWord = 32;

// A pause word from the settings file read unsigned held every line of the auto mode for weeks:
// a word the span refuses gives the default pause, and the line ends by itself.
TEST(ProgramWaitsEnd, APauseSettingTheSpanRefusesHoldsNoLine) {
    WaitRow rows[] = {
        {"a line in the auto mode with a pause word of -1", "", AutoModeLine, nullptr, true, false},
        {"a line in the auto mode with a pause word of 0x80000000", "", AutoModeLine, nullptr, true, false},
    };
    rows[0].settingWords = {{kMessagePauseWord, 0xFFFFFFFFu}};
    rows[1].settingWords = {{kMessagePauseWord, 0x80000000u}};
    PlayWaitRows(rows, "Pause");
}

// One wait of a row that plays several in one game.
struct SharedWait {
    std::string what;
    std::function<void(testsupport::TobWriter&)> scene;
};

// A row that plays `waits` one after another in one started game: after each, a block counts it
// into var:16, so that the row names the first wait that never ended.
WaitRow SharedGameRow(const char* what, const std::string& beforeFrame, const std::vector<SharedWait>& waits,
                      std::function<void(GameFolder&)> files, bool autoMode, bool moviePlays) {
    WaitRow row{what, beforeFrame, nullptr, std::move(files), autoMode, moviePlays};
    for (const SharedWait& wait : waits) row.waits.push_back(wait.what);
    row.scene = [waits](testsupport::TobWriter& tob) {
        int ended = 0;
        for (const SharedWait& wait : waits) {
            wait.scene(tob);
            tob.Inline(Block("mov " + std::to_string(++ended) + ", var:16\n"));
        }
    };
    return row;
}

void SoundAndMovieFiles(GameFolder& game) {
    SoundFiles(game);
    MovieFiles(game);
}

// A block that plays SE.TSN as the music (657) looping by 657's own flag.
testsupport::TobCode LoopingMusicBlock() {
    return Block("cmd cmd:657, music, var:11\n", ".data\n"
                                                 "music: .word name, 1, 0\n"
                                                 "name: .text \"SE.TSN\"\n");
}

// The waits the frame can start crossed with the endless states a script sets in ways the rows
// above leave out: the frame's own looping sound, a music loop made by 657's flag or by 613 on
// the player's buffer, a voice whose own buffer a block looped, an endless quake under a flash,
// op 109's own endless quake, a looping motion and an endless loop in a screen-effect slot, and
// a window movie that never stops drawing under an effect's and a flash's wait. They share one
// started game: each wait ends before the next begins.
TEST(ProgramWaitsEnd, EachWaitCrossedWithEachEndlessStateInOneGame) {
    const std::vector<SharedWait> waits = {
        {"[122 SE.TSN on channel 0, looping], then [128 0, 0, 0]",
         [](testsupport::TobWriter& tob) {
             tob.Instruction(122, TobCondition::Always(),
                             {TobOperand::String("SE.TSN"), TobOperand::Number(0), TobOperand::Number(0),
                              TobOperand::Number(1)});
             WaitChannel8(tob);
         }},
        {"a block's 657 looping by its flag, then [121 0]",
         [](testsupport::TobWriter& tob) {
             tob.Inline(LoopingMusicBlock());
             tob.Instruction(121, TobCondition::Always(), {TobOperand::Number(0)});
         }},
        {"a block's 657 once, then 613(w, 500, 1) on the music player's buffer (667), then [121 0]",
         [](testsupport::TobWriter& tob) {
             tob.Inline(Block("cmd cmd:657, music, var:11\n"
                              "cmd cmd:667, none, player\n"
                              "copy player, fade\n"
                              "cmd cmd:613, fade, var:12\n",
                              ".data\n"
                              "music: .word name, 0, 0\n"
                              "none: .word 0\n"
                              "player: .word 0\n"
                              "fade: .word 0, 500, 1\n"
                              "name: .text \"SE.TSN\"\n"));
             tob.Instruction(121, TobCondition::Always(), {TobOperand::Number(0)});
         }},
        {"op 129's voice, whose own buffer a block looped (682 on channel 6, 609), then a line in the auto mode",
         [](testsupport::TobWriter& tob) {
             tob.Instruction(129, TobCondition::Always(), {TobOperand::String("V_A01"), TobOperand::Number(0)});
             tob.Inline(Block("cmd cmd:682, channel, buffer\n"
                              "cmd cmd:609, buffer, var:12\n",
                              ".data\n"
                              "channel: .word 6\n"
                              "buffer: .word 0\n"));
             tob.Line();
             tob.Text("AAA");
             tob.Instruction(16, TobCondition::Always(), {});
         }},
        {"a block's endless quake (256, duration 0) on the frame's screen, then [115 100, 0]",
         [](testsupport::TobWriter& tob) {
             tob.Inline(Block("copy var:0, quake\n"
                              "cmd cmd:256, quake, var:11\n",
                              ".data\n"
                              "quake: .word 0, name, 0, 0, 100, 8, 8, 0, 0, 0\n"
                              "name: .text \"quake\"\n"));
             tob.Instruction(115, TobCondition::Always(), {TobOperand::Number(100), TobOperand::Number(0)});
         }},
        {"[109 8, 8, 0] (op 109's own endless quake), then [94 0]",
         [](testsupport::TobWriter& tob) {
             tob.Instruction(109, TobCondition::Always(),
                             {TobOperand::Number(8), TobOperand::Number(8), TobOperand::Number(0),
                              TobOperand::Number(0), TobOperand::Number(0), TobOperand::Number(0)});
             Wait94(tob);
         }},
        {"[48] a looping motion in screen-effect slot 0, then [57 0, 0] and [67 0, 0]",
         [](testsupport::TobWriter& tob) {
             tob.Instruction(48, TobCondition::Always(),
                             {TobOperand::String("P0,0P10,10P0,0"), TobOperand::Number(100), TobOperand::Number(0),
                              TobOperand::Number(0), TobOperand::Number(0), TobOperand::Number(0),
                              TobOperand::Number(0)});
             tob.Instruction(57, TobCondition::Always(), {TobOperand::Number(0), TobOperand::Number(0)});
             tob.Instruction(67, TobCondition::Always(), {TobOperand::Number(0), TobOperand::Number(0)});
         }},
        {"[61] an endless loop in screen-effect slot 1, then [67 1, 0]",
         [](testsupport::TobWriter& tob) {
             tob.Instruction(61, TobCondition::Always(),
                             {TobOperand::Number(0), TobOperand::Number(100), TobOperand::Number(-1),
                              TobOperand::Number(0)});
             tob.Instruction(67, TobCondition::Always(), {TobOperand::Number(1), TobOperand::Number(0)});
         }},
        {"a window movie a block made loop (634(1)), then [46 300] and [57 0, 0] while it draws",
         [](testsupport::TobWriter& tob) {
             tob.Inline(Block("cmd cmd:632, open, var:11\n"
                              "cmd cmd:634, one, var:12\n"
                              "cmd cmd:635, none, var:13\n",
                              std::string(kWindowMovieData) + "one: .word 1\n"));
             tob.Instruction(46, TobCondition::Always(),
                             {TobOperand::String("2.0"), TobOperand::Number(512), TobOperand::Number(288),
                              TobOperand::Number(300), TobOperand::Omitted(), TobOperand::Number(0)});
             tob.Instruction(57, TobCondition::Always(), {TobOperand::Number(0), TobOperand::Number(0)});
         }},
        {"[96 300] and [115 100, 0] while the looping window movie draws",
         [](testsupport::TobWriter& tob) {
             tob.Instruction(96, TobCondition::Always(), {TobOperand::Number(300)});
             tob.Instruction(115, TobCondition::Always(), {TobOperand::Number(100), TobOperand::Number(0)});
         }},
    };
    const WaitRow rows[] = {
        SharedGameRow("the waits one after another in one game", kTwelveChannels, waits, SoundAndMovieFiles, true, true),
    };
    PlayWaitRows(rows, "Crossed");
}

// An op's operands in order: numbers, or an operand the op reads as a value where a number would
// count as "not given".
void Op(testsupport::TobWriter& tob, std::uint32_t op, const std::vector<TobOperand>& operands) {
    tob.Instruction(op, TobCondition::Always(), operands);
}

std::vector<TobOperand> Numbers(std::initializer_list<std::int32_t> words) {
    std::vector<TobOperand> operands;
    for (const std::int32_t word : words) operands.push_back(TobOperand::Number(word));
    return operands;
}

void Wait57(testsupport::TobWriter& tob) { Op(tob, 57, Numbers({0, 0})); }

// The slot form wound down by [66 0, 0] (the effect's own end, not at once), then [67 0, 0].
void WindDownSlot0(testsupport::TobWriter& tob) {
    Op(tob, 66, Numbers({0, 0}));
    Op(tob, 67, Numbers({0, 0}));
}

// [112] a quake of 8 x 8 pixels with the wave `wave` and no duration, in slot 0, shaking canvas 0,
// then wound down by [66 0, 0] and waited for by [67 0, 0].
void WaveQuakeInSlot0(testsupport::TobWriter& tob, std::int32_t wave) {
    Op(tob, 112, {TobOperand::Number(8), TobOperand::Number(8), TobOperand::Number(wave), TobOperand::Number(0),
                  TobOperand::Omitted(), TobOperand::Number(0), TobOperand::Number(1), TobOperand::Number(0),
                  TobOperand::Number(0)});
    WindDownSlot0(tob);
}

// [63] with its period as a value (63 reads the period through IntOr), `cycles`, mode 0, page 0,
// after the back page got the front page's picture (the cross fades between the two).
void CrossOp(testsupport::TobWriter& tob, std::int32_t period, std::int32_t cycles) {
    Op(tob, 35, {TobOperand::String("BG/FIELD.ELG"), TobOperand::Number(1)});
    Op(tob, 63, {TobOperand::Value(period), TobOperand::Number(cycles), TobOperand::Number(0), TobOperand::Number(0)});
}

// A block that makes an effect by name with 218 on the frame's screen (the set-up words after the
// name in `words`), runs `more` on its handle, and asks 211 once a frame until the effect ended.
testsupport::TobCode EffectUntilEnded(const std::string& name, const std::string& words, const std::string& more = "") {
    return Block("copy var:0, create\n"
                 "cmd cmd:218, create, handle\n"
                 "copy handle, change\n" +
                     more +
                     "poll: cmd cmd:211, handle, var:9\n"
                     "copy var:9, test+4\n"
                     "test: jz 0, done\n"
                     "stop\n"
                     "jmp poll\n"
                     "done:\n",
                 ".data\n"
                 "create: .word 0, name" +
                     words +
                     "\n"
                     "handle: .word 0\n"
                     "change: .word 0, 0\n"
                     "r: .word 0\n"
                     "name: .text \"" +
                     name +
                     "\"\n"
                     "file: .text \"SYS/STAFF.TXT\"\n");
}

void TextFile(GameFolder& game, const std::string& path, const std::string& text) {
    testsupport::WriteFile(game.Game() + path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// SYS/STAFF.TXT: a roll of one picture line under `keywords`.
std::function<void(GameFolder&)> StaffFiles(const std::string& keywords) {
    return [keywords](GameFolder& game) {
        TextFile(game, "SYS\\STAFF.TXT", keywords + "gtext 0, 10, \"SYS/FP.ELG\"\r\n");
        testsupport::WriteFile(game.Game() + "SYS\\FP.ELG", testsupport::TgsScreenArchive::Solid(10, 10, 0xFF808080u));
    };
}

// SYS/FIG.TXT: a figure of one part that moves from one key to the next under `command`.
std::function<void(GameFolder&)> MovingFigureFiles(const std::string& command) {
    return [command](GameFolder& game) {
        TextFile(game, "SYS\\FIG.TXT", "* FP.ELG\r\n0, 0\r\n" + command + "\r\n10, 10\r\n");
        testsupport::WriteFile(game.Game() + "SYS\\FP.ELG", testsupport::TgsScreenArchive::Solid(10, 10, 0xFF808080u));
    };
}

// The page's animation ONE.QAD of one picture shown `time` ms, which does not loop.
std::function<void(GameFolder&)> OnePictureAnimationFiles(std::int32_t time) {
    return [time](GameFolder& game) {
        const std::uint16_t header[6] = {32, 24, 0, 1, 4, 8};
        const char names[] = "A.ELG";
        testsupport::WriteFile(game.Game() + "ONE.QAD",
                               testsupport::WriteQad(header, std::vector<char>(names, names + sizeof names),
                                                     {{0, time, 0, 0, 0}, {-1, 0, 0, 0, 0}}, {})
                                   .bytes);
        CreateDirectoryA((game.Game() + "ANIME").c_str(), nullptr);
        testsupport::WriteFile(game.Game() + "ANIME\\A.ELG",
                               testsupport::EncodeElgPicture(32, 4, 3, std::vector<std::uint32_t>(4 * 3, 0xFFFF0000u)));
    };
}

// [68] ONE.QAD on page 0, [70 0] plays it, [73 0, 0] waits for its end.
void PlayedAnimation(testsupport::TobWriter& tob) {
    Op(tob, 68, {TobOperand::String("ONE.QAD"), TobOperand::Number(0), TobOperand::Number(0)});
    Op(tob, 70, Numbers({0}));
    Op(tob, 73, Numbers({0, 0}));
}

// [62] the figure timed on page 0, then [57 0, 0].
void TimedFigure(testsupport::TobWriter& tob) {
    Op(tob, 62, {TobOperand::String("SYS/FIG.TXT"), TobOperand::Number(500), TobOperand::Number(0),
                 TobOperand::Number(-1), TobOperand::Number(1), TobOperand::Number(0), TobOperand::Number(0)});
    Wait57(tob);
}

// The screen effects keep their own clocks: a period, a fade, a sustain or a wave length, a count of
// cycles times a period, a move of a motion or a figure, a staff roll's lengths, the time an
// animation shows a picture. Each was compared with the clock as a raw word, so a word past the
// longest span (or a negative one read as its magnitude) held the wait on the effect for weeks:
// each is refused where it is read, and the wait ends. The controls with short lengths still run and end.
TEST(ProgramWaitsEnd, AnEffectsOwnClockHoldsNoWait) {
    const WaitRow rows[] = {
        {"[61 0, 0x80000000, 1, 0] then [57 0, 0]", "",
         [](testsupport::TobWriter& tob) {
             Op(tob, 61, Numbers({0, kLowestWord, 1, 0}));
             Wait57(tob);
         }},
        {"[61 0, 1000, 0x7FFFFFFF, 0] (2^31 cycles of a second) then [57 0, 0]", "",
         [](testsupport::TobWriter& tob) {
             Op(tob, 61, Numbers({0, 1000, 0x7FFFFFFF, 0}));
             Wait57(tob);
         }},
        {"control: [61 0, 100, 2, 0] then [57 0, 0]", "",
         [](testsupport::TobWriter& tob) {
             Op(tob, 61, Numbers({0, 100, 2, 0}));
             Wait57(tob);
         }},
        {"[63 2147483647, 1, 0, 0] then [57 0, 0]", "",
         [](testsupport::TobWriter& tob) {
             CrossOp(tob, 0x7FFFFFFF, 1);
             Wait57(tob);
         }},
        {"control: [63 100, 2, 0, 0] then [57 0, 0]", "",
         [](testsupport::TobWriter& tob) {
             CrossOp(tob, 100, 2);
             Wait57(tob);
         }},
        {"[60] bg_rast with a sustain of 2147483647, then [57 0, 0]", "",
         [](testsupport::TobWriter& tob) {
             Op(tob, 60, Numbers({0, 10, 576, 1000, 0, 0x7FFFFFFF, 0, 0, 0}));
             Wait57(tob);
         }},
        {"[60] bg_haze with a sustain of 2147483647, then [57 0, 0]", "",
         [](testsupport::TobWriter& tob) {
             Op(tob, 60, Numbers({1, 10, 64, 1000, 0, 0x7FFFFFFF, 0, 0, 0}));
             Wait57(tob);
         }},
        {"[60] bg_rast with a fade-in of 2147483647, then [57 0, 0]", "",
         [](testsupport::TobWriter& tob) {
             Op(tob, 60, Numbers({0, 10, 576, 1000, 0, 100, 0x7FFFFFFF, 0, 0}));
             Wait57(tob);
         }},
        {"control: [60] bg_haze sustained 100 ms with fades of 100 ms, then [57 0, 0]", "",
         [](testsupport::TobWriter& tob) {
             Op(tob, 60, Numbers({1, 10, 64, 1000, 0, 100, 100, 100, 0}));
             Wait57(tob);
         }},
        {"[60] bg_rast in slot 0 with a fade-out of 2147483647, wound down by [66 0, 0], then [67 0, 0]", "",
         [](testsupport::TobWriter& tob) {
             Op(tob, 60, Numbers({0, 10, 576, 1000, 0, 0, 0, 0x7FFFFFFF, 0}));
             WindDownSlot0(tob);
         }},
        {"[61 0, 0x80000000, 0, 0] in slot 0, wound down by [66 0, 0], then [67 0, 0]", "",
         [](testsupport::TobWriter& tob) {
             Op(tob, 61, Numbers({0, kLowestWord, 0, 0}));
             WindDownSlot0(tob);
         }},
        {"[63 2147483647, 0, 0, 0] in slot 0, wound down by [66 0, 0], then [67 0, 0]", "",
         [](testsupport::TobWriter& tob) {
             CrossOp(tob, 0x7FFFFFFF, 0);
             WindDownSlot0(tob);
         }},
        {"[112] a quake in slot 0 with a wave of -2147483648, wound down by [66 0, 0], then [67 0, 0]", "",
         [](testsupport::TobWriter& tob) {
             WaveQuakeInSlot0(tob, kLowestWord);
         }},
        {"[112] a quake in slot 0 with a wave of 0x7FFFFFFF, wound down by [66 0, 0], then [67 0, 0]", "",
         [](testsupport::TobWriter& tob) {
             WaveQuakeInSlot0(tob, 0x7FFFFFFF);
         }},
        {"control: [112] a quake in slot 0 with a wave of 100, wound down by [66 0, 0], then [67 0, 0]", "",
         [](testsupport::TobWriter& tob) {
             WaveQuakeInSlot0(tob, 100);
         }},
        {"a block's 218 quake with a wave of -2147483648 and no duration, wound down by 219(0), 211 until it ended", "",
         [](testsupport::TobWriter& tob) {
             tob.Inline(EffectUntilEnded("quake", ", -2147483648, 8, 8, 0, 0, 0, 1, 0, 0",
                                         "cmd cmd:219, change, r\n"));
         }},
        {"[48] a motion with a move of \"2147483647\", then [57 0, 0]", "",
         [](testsupport::TobWriter& tob) {
             Op(tob, 48, {TobOperand::String("P0,0 2147483647 P10,10"), TobOperand::Number(100), TobOperand::Number(0),
                          TobOperand::Number(0), TobOperand::Number(0), TobOperand::Number(0), TobOperand::Number(-1)});
             Wait57(tob);
         }},
        {"control: [48] a motion with a move of \"100\", then [57 0, 0]", "",
         [](testsupport::TobWriter& tob) {
             Op(tob, 48, {TobOperand::String("P0,0 100 P10,10"), TobOperand::Number(100), TobOperand::Number(0),
                          TobOperand::Number(0), TobOperand::Number(0), TobOperand::Number(0), TobOperand::Number(-1)});
             Wait57(tob);
         }},
        {"a block's 218 staff roll whose layout says \"init -1\", 211 until it ended", "",
         [](testsupport::TobWriter& tob) { tob.Inline(EffectUntilEnded("staff", ", file")); },
         StaffFiles("init -1\r\n")},
        {"a block's 218 staff roll whose layout ends with a hold of 2147483647, 211 until it ended", "",
         [](testsupport::TobWriter& tob) { tob.Inline(EffectUntilEnded("staff", ", file")); },
         StaffFiles("init 100\r\nend 0, 2147483647, 0\r\n")},
        {"control: a block's 218 staff roll of 100 ms with a hold and a fade of 100 ms, 211 until it ended", "",
         [](testsupport::TobWriter& tob) { tob.Inline(EffectUntilEnded("staff", ", file")); },
         StaffFiles("init 100\r\nend 0, 100, 100\r\n")},
        {"[62] a figure whose part moves with \"t 2147483647\", then [57 0, 0]", "", TimedFigure,
         MovingFigureFiles("t 2147483647")},
        {"[62] a figure whose part moves with \"r 0, 2147483647\", then [57 0, 0]", "", TimedFigure,
         MovingFigureFiles("r 0, 2147483647")},
        {"control: [62] a figure whose part moves with \"t 100\", then [57 0, 0]", "", TimedFigure,
         MovingFigureFiles("t 100")},
        {"[73 0, 0] on the page's animation of one picture shown 2147483647 ms", "", PlayedAnimation,
         OnePictureAnimationFiles(0x7FFFFFFF)},
        {"control: [73 0, 0] on the page's animation of one picture shown 40 ms", "", PlayedAnimation,
         OnePictureAnimationFiles(40)},
    };
    PlayWaitRows(rows, "OwnClock");
}

// [75] BG/FIELD.ELG into slot 0 of page 0, [84] moves it by `motion` (moves of 100 ms unless the
// text says otherwise), [88 0, 0, 0, 0] waits for the motion.
void SlotMotionAndWait(testsupport::TobWriter& tob, const char* motion) {
    Op(tob, 75, {TobOperand::Value(0), TobOperand::String("BG/FIELD.ELG"), TobOperand::Value(0), TobOperand::Value(0),
                 TobOperand::Value(0), TobOperand::Value(0)});
    Op(tob, 84, {TobOperand::Value(0), TobOperand::String(motion), TobOperand::Value(100), TobOperand::Value(0),
                 TobOperand::Value(0), TobOperand::Value(0)});
    Op(tob, 88, Numbers({0, 0, 0, 0}));
}

// Parts of one length each within a day, or a count of a short span, held a wait for longer than a
// day together: the whole is refused where the parts meet, and the wait ends. The controls with
// lengths within a day still run and end.
TEST(ProgramWaitsEnd, ALengthInPartsPastADayHoldsNoWait) {
    constexpr std::int32_t kHalfDay = 12 * 60 * 60 * 1000;
    const WaitRow rows[] = {
        {"a block's 514 of a 200 ms range played 0x7FFFFFFF times, waited for", "",
         [](testsupport::TobWriter& tob) { CelAnimationWithDelay(tob, 0, 0x7FFFFFFF); }, CelAnimationFiles},
        {"a block's 514 of a 200 ms range played 432,001 times (a day and 200 ms), waited for", "",
         [](testsupport::TobWriter& tob) { CelAnimationWithDelay(tob, 0, 432001); }, CelAnimationFiles},
        {"a block's 514 of a 200 ms range played 3 times after 100 ms, waited for (the control)", "",
         [](testsupport::TobWriter& tob) { CelAnimationWithDelay(tob, 100, 3); }, CelAnimationFiles},
        {"a block's 532 of four cells of 225 s and 538 for 255 cycles with a pause of 12 hours, waited for", "",
         [](testsupport::TobWriter& tob) { StripCycle(tob, 4, 225000, kHalfDay, 0, 255); }, StripFiles},
        {"a block's 532 of four cells of 100 and 538 for 3 cycles with a pause of 100 and a range of 50, waited for "
         "(the control)",
         "", [](testsupport::TobWriter& tob) { StripCycle(tob, 4, 100, 100, 50, 3); }, StripFiles},
        {"[60] bg_haze sustained 86,000,000 ms with a fade-out of 1,000,000 ms, then [57 0, 0]", "",
         [](testsupport::TobWriter& tob) {
             Op(tob, 60, Numbers({1, 10, 64, 1000, 0, 86000000, 0, 1000000, 0}));
             Wait57(tob);
         }},
        {"[60] bg_rast with a fade-in and a fade-out of half a day and a sustain of 1 ms, then [57 0, 0]", "",
         [](testsupport::TobWriter& tob) {
             Op(tob, 60, Numbers({0, 10, 576, 1000, 0, 1, kHalfDay, kHalfDay, 0}));
             Wait57(tob);
         }},
        {"[52] a blur of 100 ms after a start delay of a day, waited for", "",
         [](testsupport::TobWriter& tob) { BlurWithDelay(tob, static_cast<std::int32_t>(TimeSpan::kLongestMs)); }},
        {"[52] a blur of 100 ms after a start delay of 100 ms, waited for (the control)", "",
         [](testsupport::TobWriter& tob) { BlurWithDelay(tob, 100); }},
        {"a block's 218 staff roll of half a day with a hold of half a day and a fade of a second, 211 until it ended",
         "", [](testsupport::TobWriter& tob) { tob.Inline(EffectUntilEnded("staff", ", file")); },
         StaffFiles("init 43200000\r\nend 0, 43200000, 1000\r\n")},
        {"[84] slot 0's motion of moves drawn with \"t43200001,43200001\", then [88 0, 0, 0, 0]", "",
         [](testsupport::TobWriter& tob) { SlotMotionAndWait(tob, "P0,0 t43200001,43200001 P10,10 P20,20"); }},
        {"control: [84] slot 0's motion of moves drawn with \"t50,100\", then [88 0, 0, 0, 0]", "",
         [](testsupport::TobWriter& tob) { SlotMotionAndWait(tob, "P0,0 t50,100 P10,10 P20,20"); }},
        {"[62] a figure whose part moves twice with \"t 43200001\", then [57 0, 0]", "", TimedFigure,
         MovingFigureFiles("t 43200001\r\n20, 20")},
        {"[62] a figure whose part moves twice with \"r 43200001, 43200001\", then [57 0, 0]", "", TimedFigure,
         MovingFigureFiles("r 43200001, 43200001\r\n20, 20")},
        {"control: [62] a figure whose part moves twice with \"r 50, 100\", then [57 0, 0]", "", TimedFigure,
         MovingFigureFiles("r 50, 100\r\n20, 20")},
    };
    PlayWaitRows(rows, "InParts");
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
}  // namespace gameapptest
