// Every command of the soak's table that reads a text word, played in the started program with a
// word that is no text where a text is due: a number, the address of a block the script freed,
// a block filled to its end with no terminator, a live or released object's word, and readable
// memory the engine never handed to scripts. Each is refused with the command's own
// failure answer (a maker answers no object), or ends the run as an invalid script where the
// command's family faults on a bad word. The commands come from the table, and the places each
// reads as a text are learnt from its handler (what the text rule read, with probes of the places
// the table deals 0), so that a command added to it, or a text a handler starts to read, is
// checked or stops this test until its refusal is stated here. Their font words
// are refused the same way when they name no listed font. The look-up watch shows each bad word
// read by the command's text reader and refused, and each live text read and taken. The TGS
// frame's ops are played the same way, their text places learnt from the operand watch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/app/application.h"
#include "game/script/script_engine.h"
#include "graphics/sprites/sprite.h"
#include "scenario/tgs/tgs_frame.h"
#include "tests/framework/plugin_test_files.h"
#include "tests/game/app/command_soak.h"
#include "tests/game/app/command_soak_maker.h"
#include "tests/game/app/command_soak_words.h"
#include "tests/game/app/soak_oracle.h"
#include "tests/game/app/soak_step.h"
#include "tests/game/app/started_program.h"
#include "tests/game/commands/script_call_program.h"
#include "tests/support/tgs_screen_archive.h"
#include "tools/content/content_files.h"
#include "tools/content/sob_assembler.h"

namespace gameapptest {
namespace SORAHANE_TEST_FILE {
namespace {

// The run ends as an invalid script in place of an answer.
constexpr std::int64_t kFaults = 1LL << 40;
constexpr std::int64_t kSameAnswer = 1LL << 43;
// The command answers 0 whether it takes its text or refuses it (its refusal leaves what it would
// change as it was), so its answers cannot show that the step reached its text: checked for
// that answer, without the control of a live step.
constexpr std::int64_t kZeroEitherWay = 1LL << 44;

// What each command answers for a text word that is no text. A command whose failure answer
// depends on which of its texts is bad lists its words by place in `byWord`; one that reads its
// text only for some of its other words is given those (`live`, the steps before it and its own
// step with live words, separated by ';').
struct Refusal {
    std::int64_t answer;
    std::map<std::size_t, std::int64_t> byWord;
    const char* live = nullptr;
    // For a font word that names no font, where the command answers otherwise than for the text.
    std::int64_t font = kSameAnswer;
    // The kinds of its object words in their order, where the family's plain one is not taken.
    std::vector<soak::Kind> kinds = {};
    // A command that keeps its text word for a later one (39's title, 41's frame name): the step
    // after it that reads the kept word and answers the refusal.
    const char* after = nullptr;
    // It answers the refusal for its live texts too (what it would show needs more than the test
    // gives it): the watch alone shows that it refused the bad words and took the live text.
    bool liveAlike = false;
};

const std::map<int, Refusal>& Refusals() {
    static const std::map<int, Refusal> refusals = {
        // The commands the soak never deals: a module name that is no text ends the run, as the
        // base folder's does.
        {0, {kFaults, {}}},
        {1, {kFaults, {}}},
        {8, {kFaults, {}, "8(2, 0, \"SOAK\")"}},
        {31, {1, {}}},
        // A variable file written just before, for them to read.
        {32, {1, {}, "31(\"SOAK9.DAT\", 0, 0, 0); 32(\"SOAK9.DAT\", 0, 0)"}},
        {33, {1, {}, "31(\"SOAK9.DAT\", 0, 0, 0); 33(\"SOAK9.DAT\")"}},
        {34, {kFaults, {}}},
        // The title and the frame name are kept, and read when a save is made: 43 refuses a save
        // whose kept word is no text then.
        {39, {-1, {}, "x0 = 238(640, 480, 32, 1); 41(x0, 0); 39(1, \"TITLE\", 0)", kSameAnswer, {}, "43(0, 3)"}},
        {41, {-1, {}, "x0 = 238(640, 480, 32, 1); 41(x0, \"FRAME.ELG\")", kSameAnswer, {}, "43(0, 4)"}},
        {47, {1, {}, "x0 = 238(640, 480, 32, 1); 41(x0, 0); 43(0, 3); 41(0, 0); 47(0, 3, \"NOTE\")"}},
        {54, {0, {}}},
        {59, {kFaults, {}}},
        // The text is read at its word plus the offset: at offset 0 the watch sees its word read.
        {60, {kFaults, {}, "60(out, 0, \"ABCD\", 4)"}},
        {61, {kFaults, {}}},
        {62, {kFaults, {}}},
        {63, {0, {}}},
        {64, {kFaults, {}}},
        {65, {kFaults, {}}},
        {66, {kFaults, {}}},
        {67, {-1, {}}},
        {68, {kFaults, {}}},
        {69, {kFaults, {}}},
        {70, {kZeroEitherWay, {}}},
        {71, {kZeroEitherWay, {}}},
        {72, {1, {}}},
        {73, {2, {}}},
        // Its own test below shows the request left as it was.
        {74, {kZeroEitherWay, {}}},
        {94, {kFaults, {}}},
        // 0 asks for any drive; a word that is no text is refused before a drive is searched.
        {101, {1, {}}},
        {96, {1, {}}},
        // A folder that is not searched, which changes nothing.
        {97, {1, {}, "97(\"NOSUCH\", 0)"}},
        {100, {1, {}}},
        {102, {0, {}}},
        {103, {1, {}}},
        {104, {-1, {}}},
        {107, {5, {}}},
        {115, {1, {}}},
        {116, {1, {}}},
        {117, {-1, {}}},
        // A path with a parent to cut to.
        {118, {0, {}, "118(\"A/B.DAT\")"}},
        {119, {kZeroEitherWay, {}}},
        {120, {kZeroEitherWay, {}}},
        {121, {kZeroEitherWay, {}}},
        {122, {kZeroEitherWay, {}}},
        {123, {0, {}}},
        {127, {5, {}}},
        {128, {5, {}}},
        {129, {5, {}}},
        {130, {5, {}}},
        {131, {5, {}}},
        // A format whose conversions the given words fit, a number and a text, into a file open
        // for writing.
        {142, {0, {}, "h1 = 124(); 130(h1, \"SOAK5.DAT\", 0); 142(h1, \"%d %s\", 59, \"WORD\")"}},
        {149, {0, {}}},
        // The preload's slots are allocated first; three names, each read.
        {144, {1, {}, "143(4); 144(0, 3, \"NAME.TXT\", \"NAME2.TXT\", \"NAME3.TXT\")"}},
        // A dialog the player cancels answers 0 too: ProgramDialogs shows that these words open none.
        {158, {kZeroEitherWay, {}}},
        {159, {kZeroEitherWay, {}}},
        {160, {kZeroEitherWay, {}}},
        {161, {1, {}}},
        {162, {1, {}}},
        {163, {1, {{1, 2}}}},
        {164, {2, {}}},
        {165, {1, {}}},
        {167, {0, {}}},
        {168, {0, {}}},
        {171, {-1, {}}},
        // An 8-bit picture of 16 by 16 pixels, cut into four cells of 4 by 4.
        {184, {1, {}, "f0 = 168(\"MS Gothic\", 16); 184(f0, \"MAP.ELG\", 4, 4, 4, 0)", -1}},
        {187, {-1, {}}},
        {188, {-1, {}}},
        {189, {-1, {}}},
        {190, {-1, {}}},
        {191, {-1, {}}},
        {192, {-1, {}}},
        {204, {2, {}}},
        {205, {1, {}}},
        {206, {-1, {}}},
        // A blur over a screen's background reads the most of an effect's own texts: its zooms
        // and turns, its easing and its picture.
        {218, {0, {}, "x0 = 238(640, 480, 32, 1); x2 = 231(640, 480, 32, 0); 418(x0, x2, 0, 0, 0); "
                      "e0 = 218(x0, \"bg_blur\", 0, 320, 240, \"1.0\", \"0\", \"2.0\", \"0\", 100, 255, \"1.0\", "
                      "\"BUTTON.ELG\", 0, 0, 0, 0, 0, 0)"}},
        {221, {-1, {}}},
        {223, {0, {}}},
        {225, {0, {}}},
        {227, {kZeroEitherWay, {}}},
        {229, {kZeroEitherWay, {}}},
        {232, {0, {}}},
        {233, {0, {}}},
        {236, {0, {}}},
        // A scroll reads its easing from its own words.
        {256, {-2, {}, "x0 = 238(640, 480, 32, 1); x1 = 238(640, 480, 32, 1); x2 = 231(640, 480, 32, 0); "
                       "i0 = 231(640, 480, 32, 0); 418(x0, x2, 0, 0, 0); 418(x1, i0, 0, 0, 0); 253(x0, x1); "
                       "256(x0, \"scroll\", 2, 1, 100, 0, 0, \"2.0\")"}},
        // The motions are given paths of two points, each in parentheses, and a power group.
        {315, {0, {}, "d0 = 263(8, 8, -1, 0, 0); 315(d0, 100, \"(10,10,255)(20,20,255)\", 50, 0, 0, 0, \"2.0\", 0, 1)"}},
        {316, {0, {}}},
        // A picture it can write.
        {318, {1, {}, "x2 = 231(64, 64, 32, 0); 318(x2, \"SOAK8.BMP\", 0, 0)"}},
        {320, {2, {}}},
        {446, {0, {}, "x0 = 238(640, 480, 32, 1); p0 = 402(x0, 65535, 0, 0, 0, 0, 0); 446(p0, 100, \"(10,10,255)(20,20,255)\", 0, 0, 2, 0, \"2.0\", 0, 1)"}},
        {447, {0, {}, "x0 = 238(640, 480, 32, 1); p0 = 402(x0, 65535, 0, 0, 0, 0, 0); 447(p0, 100, 2, block, 0, 1, 0, 1, \"0.5\", 1, 1)"}},
        {448, {0, {}, "x0 = 238(640, 480, 32, 1); p0 = 402(x0, 65535, 0, 0, 0, 0, 0); 448(p0, 100, \"(10,10,255)(20,20,255)\", 0, 0, 1, 1, 0, 1, \"0.5\", 0, 1)"}},
        {449, {0, {}}},
        {450, {0, {}, "x0 = 238(640, 480, 32, 1); p0 = 402(x0, 65535, 0, 0, 0, 0, 0); 450(p0, 100, \"(10,1.5,255)(20,2.5,255)\", 0, 0, 1, 1, \"0.5\", 0, 1)"}},
        {458, {0, {}}},
        {459, {2, {}}},
        // Drawn into a picture with an anti-aliased font; a text that is no text is drawn as no text
        // is, and a font word that names no such font is refused before the text is read.
        {472, {2, {}, "x2 = 231(64, 64, 32, 0); f0 = 168(\"MS Gothic\", 16); 472(\"TEXT\", 0, 0, x2, 0, f0)", -2}},
        {495, {kZeroEitherWay, {}}},
        {501, {1, {}}},
        {510, {0, {}}},
        {513, {1, {}}},
        {517, {0, {}}},
        {520, {1, {}}},
        {522, {1, {}}},
        {527, {1, {}}},
        // Four cells of the lip-sync strip onto a sprite, drawn into a picture.
        {532, {0, {}, "x0 = 238(640, 480, 32, 1); p0 = 402(x0, 65535, 0, 0, 0, 0, 0); x2 = 231(64, 64, 32, 0); "
                      "l0 = 532(\"STRIP.ELG\", 4, 50, p0, x2, 0, 0, 0, 0, 65535, 0, 0)"}},
        {537, {1, {}}},
        {598, {1, {}}},
        {599, {-1, {}}},
        {603, {0, {}}},
        {605, {0, {}}},
        {606, {0, {}}},
        {631, {1, {}}},
        {632, {2, {}}},
        {657, {1, {}, "657(\"VOICE.TSN\", 1, \"VOICE.TSN\")"}},
        {662, {2, {{3, 1}}, "662(100, \"VOICE.TSN\", 1, \"VOICE.TSN\")"}},
        {664, {2, {{3, 1}}, "664(100, \"VOICE.TSN\", 1, \"VOICE.TSN\", 65535, 0)"}},
        // A channel of the four made just before.
        {672, {1, {}, "668(4); 672(3, \"VOICE.TSN\")"}},
        {673, {1, {}, "668(4); 673(3, \"VOICE.TSN\")"}},
        {678, {1, {}}},
        // The test game's voice table names one voice.
        {683, {-3, {}, "668(4); 683(3, \"SOAKVOICE\", 0)"}},
        // A level below 1, which the duck takes while a channel and the music play.
        {684, {0, {}, "668(4); 672(1, \"VOICE.TSN\"); 675(1, 0); 657(\"VOICE.TSN\", 1, \"VOICE.TSN\"); 684(1, \"0.5\")"}},
        {685, {0, {}, "x0 = 238(640, 480, 32, 1); 702(x0); f0 = 167(\"MS Gothic\", 16); u0 = 685(10, 10, 64, 32, 1, \"OK\", f0, 0)"}},
        {686, {0, {}, "x0 = 238(640, 480, 32, 1); 702(x0); u0 = 686(10, 10, \"BUTTON.ELG\", 65535)"}},
        {688, {0, {}, "x0 = 238(640, 480, 32, 1); 702(x0); u0 = 688(10, 10, \"BUTTON.ELG\", 0, 65535)"}},
        {694, {0, {}, "x0 = 238(640, 480, 32, 1); 702(x0); u0 = 694(31, 18, 7, 8, \"BUTTON.ELG\", 0, 0, \"BUTTON.ELG\", 2, 0, \"BUTTON.ELG\", \"BUTTON.ELG\", 0, 1, 3, 0, 0, 0)"}},
        {696, {0, {}, "x0 = 238(640, 480, 32, 1); 702(x0); f0 = 167(\"MS Gothic\", 16); u0 = 696(10, 10, 256, 128, f0, 0, \"BUTTON.ELG\", 0, 0, 0)"}},
        {697, {0, {}, "x0 = 238(640, 480, 32, 1); 702(x0); f0 = 167(\"MS Gothic\", 16); u0 = 697(10, 10, 256, 128, f0, 0, \"BUTTON.ELG\", 0, 0, 0)"}},
        {700, {0, {}, "x0 = 238(640, 480, 32, 1); 702(x0); f0 = 167(\"MS Gothic\", 16); u0 = 700(10, 10, f0, 16, 256, \"BUTTON.ELG\", 1, 1, 32, 0, 0, 0, \"BUTTON.ELG\", 3, 0)"}},
        {701, {0, {}, "x0 = 238(640, 480, 32, 1); 702(x0); u0 = 701(\"MAP.ELG\", 3, 10, 10, 1)"}},
        {724, {0, {}}},
        {757, {-1, {}, nullptr, kSameAnswer, {soak::Kind::kSelectList}}},
        {762, {3, {}, nullptr, kSameAnswer, {soak::Kind::kHitMap}}},
        {766, {1, {}, nullptr, kSameAnswer, {soak::Kind::kTextWindow}}},
        // One cell, which every face can be cut into, and a header's first name, so that the header's
        // and the footer's names are read.
        {782, {1, {}, "x0 = 238(640, 480, 32, 1); 702(x0); f0 = 167(\"Arial\", 16); u0 = 698(10, 10, 256, 128, 8, f0, 0); 782(u0, 1, 0, 0, \"BUTTON.ELG\", \"BUTTON.ELG\", \"BUTTON.ELG\", \"BUTTON.ELG\", 0, 0, 0, 0, 0)", kSameAnswer, {soak::Kind::kList}}},
        {787, {1, {}, nullptr, kSameAnswer, {soak::Kind::kList}}},
        // A message box the player cancels answers 0 too (799 with its cancel button): ProgramDialogs
        // shows that these words open none.
        // Without a frame, a name it cannot read loads nothing.
        {793, {1, {}}},
        {796, {kZeroEitherWay, {}}},
        {797, {0, {}}},
        {798, {kZeroEitherWay, {}}},
        {799, {kZeroEitherWay, {}}},
        // It answers 0 whether it opens the document or not.
        {802, {kZeroEitherWay, {}}},
        {804, {1, {}}},
        {805, {1, {{1, 2}}}},
        {806, {0, {}}},
        {807, {kZeroEitherWay, {}}},
    };
    return refusals;
}

// The sub-operations of a command that its words in the table never reach (drawing them there would
// change what the soak's seeds play), each played here with a live step of its own: 58's notice
// (5), message box (7: without a UI screen it shows none, which keeps the modal box that would
// wait for the player out of the test) and query of the frame's scripts (9, which answers 0
// without a frame), and 738's text on a text box and on a text window (the table deals it numbers,
// which the parts it makes take).
struct SubOperation {
    int op;
    Refusal refusal;
};

const std::vector<SubOperation>& SubOperations() {
    static const std::vector<SubOperation> subOperations = {
        {58, {1, {}, "58(5, \"NOTE\", 0)"}},
        {58, {-2, {}, "58(7, 0, \"NOTE\", 0, 0, 0, 0)", kSameAnswer, {}, nullptr, true}},
        {58, {kZeroEitherWay, {}, "58(9, 0, \"SCENE\")"}},
        {738, {1, {}, "x0 = 238(640, 480, 32, 1); 702(x0); f0 = 167(\"MS Gothic\", 16); u0 = 691(10, 10, f0, 8, 65535, 0, 0); 738(u0, \"TEXT\")"}},
        {738, {1, {}, "x0 = 238(640, 480, 32, 1); 702(x0); f0 = 167(\"MS Gothic\", 16); u0 = 696(10, 10, 256, 128, f0, 0, \"BUTTON.ELG\", 0, 0, 0); 738(u0, \"TEXT\")"}},
    };
    return subOperations;
}

// The words that are no text, and the steps that make them: m0 a block freed after a text was
// written into it, m1 a block whose every byte is a letter, d1 a live drawable's handle (heap
// memory of the engine's, whose bytes would read as a short text), an address inside a live sprite
// past its drawable part (the bytes a handle's word names), d0' a drawable released just before,
// readable memory the engine never handed to scripts: the program's image (its headers at
// 0x400000, its code at 0x401000) and the system's shared page (0x7FFE0000), and last a
// surface effect task's word, live unless a step before ended it (BadWords).
const char* const kBadWordSteps[] = {"m0 = 76(32)",
                                     "79(m0, 65, 8)",
                                     "77(m0)",
                                     "m1 = 75(16)",
                                     "79(m1, 66, 16)",
                                     "d1 = 263(8, 8, -1, 0, 0)",
                                     "d0 = 263(8, 8, -1, 0, 0)",
                                     "270(d0)",
                                     "x2 = 238(640, 480, 32, 1)",
                                     "p2 = 402(x2, 65535, 0, 0, 0, 0, 0)"};

// The steps of a surface effect's task that 386 starts, as the words table makes one: stated to
// be made.
const soak::Sequence& TaskSteps() {
    static const soak::Sequence steps = [] {
        soak::Sequence made = soak::WithLiveWords(386, 386, {});
        soak::StatedAnswer stated;
        made.back() = soak::SplitStatedAnswer(made.back(), &stated) + " != 0";
        return made;
    }();
    return steps;
}

static_assert(sizeof(Sprite) > sizeof(Drawable), "a sprite's own fields follow its drawable part");

std::vector<std::string> BadWords() {
    std::vector<std::string> words = {"12345", "m0", "m1", "d1", "p2+" + std::to_string(sizeof(Drawable)),
                                      "d0'", "4194304", "4198400", "2147352576"};
    soak::StatedAnswer stated;
    // The last word the slot held: a step that ends the task clears the slot itself.
    words.push_back(soak::Parse(soak::SplitStatedAnswer(TaskSteps().back(), &stated)).slot + "'");
    return words;
}

soak::Sequence BadWordSteps() {
    soak::Sequence steps(std::begin(kBadWordSteps), std::end(kBadWordSteps));
    steps.insert(steps.end(), TaskSteps().begin(), TaskSteps().end());
    return steps;
}

// The step with the word at `place` replaced (none past its words).
std::string StepWith(const soak::ParsedStep& step, std::size_t place, const std::string& word) {
    std::string line = step.slot.empty() ? "" : step.slot + " = ";
    line += step.command + "(";
    for (std::size_t k = 0; k < step.arguments.size(); ++k)
        line += (k ? ", " : "") + (k == place ? word : step.arguments[k]);
    return line + ")";
}

std::string Expected(std::int64_t answer) {
    return answer == kFaults ? "main: MAIN stopped with " + std::to_string(kStepInvalidScript) : "";
}

// The program starts once for a batch of commands that answer: their refusals change nothing,
// so that each next command meets the game as its own steps left it.
constexpr std::size_t kBatch = 24;

// The control of a command's refusals: the same step with its live text answers otherwise, so
// that a set-up that never lets the command reach its text fails here rather than passing. A
// command that answers 0 either way must answer 0 for its live texts too.
std::string Control(const soak::ParsedStep& step, std::int64_t refusal) {
    return StepWith(step, SIZE_MAX, "") + (refusal == kZeroEitherWay ? " == 0" : " != " + std::to_string(refusal));
}

// What the text readers must have told the look-up watch of a step's text words: each bad word
// read and refused, or (the control) each live text read and taken.
struct TextsRead {
    std::size_t step;  // in the batch
    std::vector<std::size_t> places;
    bool live;
};

// The expected reads are matched to the calls of their steps (soak::TracedCallsOfSteps), so the
// answers alone never decide whether a command reached its text: a command that answers alike for
// a text it took and one it refused is seen reading both.
void CheckTextsRead(const soak::Sequence& batch, const std::vector<TextsRead>& expected) {
    const std::vector<const soak::TracedCall*> calls = soak::TracedCallsOfSteps(batch);
    for (const TextsRead& want : expected) {
        const soak::TracedCall* const traced = calls[want.step];
        if (!traced) {
            ADD_FAILURE() << "no call for step " << want.step + 1 << " (" << batch[want.step] << ")";
            return;
        }
        for (const std::size_t place : want.places) {
            const soak::TracedCall::Looked looked =
                place < traced->places.size() ? traced->places[place] : soak::TracedCall::kUnread;
            const bool taken = looked == soak::TracedCall::kTaken;
            const bool refused = looked == soak::TracedCall::kRefusedFound || looked == soak::TracedCall::kRefusedMissing;
            if (want.live ? !taken : !refused)
                ADD_FAILURE() << batch[want.step] << ": the " << (want.live ? "live text" : "bad word") << " at " << place
                              << " was " << soak::LookedName(looked);
        }
    }
}

// A command as the test plays it: the steps before it and its own step with its live words
// (the stated answer split off the steps before it).
struct LiveCommand {
    const soak::CommandWords* command;
    const Refusal* refusal;  // null when none is stated
    soak::Sequence live;
    soak::ParsedStep step;
};

// The places of its step whose words are live texts.
std::vector<std::size_t> TextLiterals(const soak::ParsedStep& step) {
    std::vector<std::size_t> texts;
    for (std::size_t k = 0; k < step.arguments.size(); ++k)
        if (step.arguments[k][0] == '"') texts.push_back(k);
    return texts;
}

// `refusal`: a sub-operation's, in place of the command's own.
LiveCommand LiveOf(const soak::CommandWords& command, const Refusal* refusal = nullptr) {
    const auto found = Refusals().find(command.op);
    LiveCommand made{&command, refusal ? refusal : found == Refusals().end() ? nullptr : &found->second, {}, {}};
    // A word that may be a text or a file object's data is a text in one of a few draws.
    for (std::uint32_t seed = static_cast<std::uint32_t>(command.op); seed < 8000; seed += 1000) {
        made.live = soak::WithLiveWords(command.op, seed, made.refusal ? made.refusal->kinds : std::vector<soak::Kind>{});
        soak::StatedAnswer stated;
        made.step = soak::Parse(soak::SplitStatedAnswer(made.live.back(), &stated));
        if (!TextLiterals(made.step).empty()) break;
    }
    if (made.refusal && made.refusal->live) {
        made.live.clear();
        std::istringstream steps(made.refusal->live);
        for (std::string line; std::getline(steps, line, ';');) made.live.push_back(soak::Trim(line));
        made.step = soak::Parse(made.live.back());
    }
    return made;
}

// The word a probe puts where the table deals 0 (which many handlers take as "no text" and read
// no further): no text, and no other word of the step. Each probe has a number of its own (the
// `serial`-th from 12345, in the first 64 KB, which no memory ever holds): the watch learns a
// place from a word that stands at that place alone among the words it traces, which run on past
// the step's block into the blocks after it, where a shared word would stand again. The string
// family ends the run at a word that is no text, so that its places are probed with a live text.
std::string ProbeWord(const LiveCommand& command, std::size_t serial) {
    return command.refusal && command.refusal->answer == kFaults ? "\"PROBE\"" : std::to_string(12345 + serial);
}

// The commands played with their live words in a few started games, learning their text places
// from their handlers: the places of each call whose word the text rule read (soak::TracedCall),
// and of each place the table deals 0, a probe of the same step with a word other than 0 there.
// A command that keeps its word for a later step (`after`) is learnt at that step: the places
// whose words the later call read as texts. Nothing is stated here: the answers the table states
// for a command played on its own do not hold in the company of the others. A probe may end the
// run, as the string family does at a word that is no text: what it read is learnt all the same,
// and the entries after it play on in a game started again.
constexpr std::size_t kLearningBatch = 300;

// The commands whose places the probes leave alone: 596's word 0 opens the sound device for any
// word but 0, and Wine's DirectSound mixing thread ends the process under the emulation (where
// the program runs without it); its handler reads its words as numbers only.
constexpr int kUnprobed[] = {596};

struct LearningEntry {
    std::size_t command;  // in the commands learnt
    soak::Sequence steps;   // its own step at `call`, the later read after it when there is one
    std::size_t call;
    bool later;
    bool probe;
};

void Learn(const soak::Sequence& played, const std::vector<std::size_t>& starts, const std::vector<LearningEntry>& entries,
           std::size_t first, std::size_t count, std::map<std::size_t, std::set<std::size_t>>* learnt) {
    const std::vector<const soak::TracedCall*> traced = soak::TracedCallsOfSteps(played);
    for (std::size_t i = 0; i < count; ++i) {
        const LearningEntry& entry = entries[first + i];
        const soak::TracedCall* const call = traced[starts[i] + entry.call];
        if (!call) {
            ADD_FAILURE() << "no call for " << played[starts[i] + entry.call];
            continue;
        }
        std::set<std::size_t>& places = (*learnt)[entry.command];
        for (std::size_t k = 0; k < call->texts.size(); ++k)
            if (call->texts[k]) places.insert(k);
        const soak::TracedCall* const later = entry.later ? traced[starts[i] + entry.call + 1] : nullptr;
        if (!later) continue;
        for (std::size_t k = 0; k < call->values.size(); ++k)
            if (call->values[k] != 0 &&
                std::find(later->textWords.begin(), later->textWords.end(), call->values[k]) != later->textWords.end())
                places.insert(k);
    }
}

// The places are answered by the command's place in `commands`.
std::map<std::size_t, std::set<std::size_t>> LearnTextPlaces(const std::vector<LiveCommand>& commands) {
    std::vector<LearningEntry> entries;
    const auto add = [&](const LiveCommand& command, const soak::Sequence& live, bool probe) {
        LearningEntry entry{static_cast<std::size_t>(&command - commands.data()), {}, live.size() - 1, false, probe};
        for (const std::string& line : live) {
            soak::StatedAnswer stated;
            entry.steps.push_back(soak::SplitStatedAnswer(line, &stated));
        }
        if (command.refusal && command.refusal->after) {
            entry.steps.push_back(command.refusal->after);
            entry.later = true;
        }
        entry.steps.push_back("frames(1)");
        entries.push_back(entry);
    };
    std::size_t probes = 0;
    for (const LiveCommand& command : commands) {
        add(command, command.live, false);
        if (std::find(std::begin(kUnprobed), std::end(kUnprobed), command.command->op) != std::end(kUnprobed)) continue;
        for (const std::size_t k : soak::ZeroPlaces(command.command->op)) {
            if (k >= command.step.arguments.size() || command.step.arguments[k] != "0") continue;
            soak::Sequence probe = command.live;
            probe.back() = StepWith(command.step, k, ProbeWord(command, probes++));
            add(command, probe, true);
        }
    }
    std::map<std::size_t, std::set<std::size_t>> learnt;
    for (std::size_t first = 0, plays = 0; first < entries.size(); ++plays) {
        const std::size_t count = std::min(kLearningBatch, entries.size() - first);
        soak::Sequence played;
        std::vector<std::size_t> starts;
        for (std::size_t i = first; i < first + count; ++i) {
            starts.push_back(played.size());
            played.insert(played.end(), entries[i].steps.begin(), entries[i].steps.end());
        }
        const std::string result = soak::Play("TextPlaces" + std::to_string(plays), played);
        if (result.empty()) {
            Learn(played, starts, entries, first, count, &learnt);
            first += count;
            continue;
        }
        // The entry whose call ended the run is the last with a call.
        const std::vector<const soak::TracedCall*> traced = soak::TracedCallsOfSteps(played);
        std::size_t ended = 0;
        while (ended + 1 < count && traced[starts[ended + 1]]) ++ended;
        const LearningEntry& entry = entries[first + ended];
        if (!entry.probe || result != Expected(kFaults))
            ADD_FAILURE() << result << " at " << entry.steps[entry.call] << "\n" << soak::Describe(played);
        Learn(played, starts, entries, first, ended + 1, &learnt);
        first += ended + 1;
    }
    return learnt;
}

TEST(ProgramTextWords, EveryCommandRefusesATextWordThatIsNoText) {
    int checked = 0;
    std::set<int> stated;
    int faulting = 0;
    const std::vector<std::string> badWords = BadWords();
    soak::Sequence batch = BadWordSteps();
    std::size_t batched = 0;
    std::string commands;
    std::vector<TextsRead> reads;
    // The families that end the run at a bad word: their live steps, which must not end it.
    soak::Sequence faultingLive = BadWordSteps();
    const auto play = [&] {
        batch.push_back("frames(1)");
        const std::string played = soak::Play("TextWords" + std::to_string(checked), batch);
        EXPECT_EQ("", played) << commands << soak::Describe(batch);
        if (played.empty()) CheckTextsRead(batch, reads);
        batch = BadWordSteps();
        batched = 0;
        commands.clear();
        reads.clear();
    };
    // The commands the soak deals are learnt first; those it never deals (they reach outside the
    // game, or its frame steps issue them) run last, and only with the words their handlers refuse
    // before doing anything: no live step, their texts where the table deals them, the watch alone
    // showing that they read their text.
    // The sub-operations the table never reaches are learnt and played with them.
    std::vector<LiveCommand> dealtCommands;
    std::vector<LiveCommand> otherCommands;
    for (const soak::CommandWords& command : soak::kCommandWords)
        (soak::Dealt(command) ? dealtCommands : otherCommands).push_back(LiveOf(command));
    for (const SubOperation& sub : SubOperations())
        dealtCommands.push_back(LiveOf(soak::kCommandWords[sub.op], &sub.refusal));
    const std::map<std::size_t, std::set<std::size_t>> learnt = LearnTextPlaces(dealtCommands);
    for (const bool dealt : {true, false}) {
        const std::vector<LiveCommand>& group = dealt ? dealtCommands : otherCommands;
        for (std::size_t index = 0; index < group.size(); ++index) {
            const LiveCommand& made = group[index];
            const soak::CommandWords& command = *made.command;
            const soak::Sequence& live = made.live;
            const soak::ParsedStep& step = made.step;
            std::vector<std::size_t> texts = TextLiterals(step);
            if (dealt) {
                const auto places = learnt.find(index);
                texts.clear();
                if (places != learnt.end()) texts.assign(places->second.begin(), places->second.end());
            }
            if (texts.empty()) continue;
            const Refusal* const refusal = made.refusal;
            if (!refusal) {
                ADD_FAILURE() << command.op << " reads a text word at " << texts.front()
                              << ", and no refusal is stated for it here: " << live.back();
                continue;
            }
            ++checked;
            stated.insert(command.op);
            if (refusal->answer == kFaults) {
                // The run ends at the bad word: a program for each text word, the bad words taken in
                // turn over the family.
                for (const std::size_t place : texts) {
                    const std::string& bad = badWords[faulting++ % badWords.size()];
                    soak::Sequence one = BadWordSteps();
                    one.insert(one.end(), live.begin(), live.end() - 1);
                    one.push_back(StepWith(step, place, bad));
                    one.push_back("frames(1)");
                    const std::string title = "TextFault" + std::to_string(command.op) + "_" + std::to_string(place);
                    EXPECT_EQ(Expected(kFaults), soak::Play(title, one)) << command.op << "\n" << soak::Describe(one);
                }
                if (dealt) faultingLive.insert(faultingLive.end(), live.begin(), live.end());
                continue;
            }
            commands += std::to_string(command.op) + " " + command.name + "\n";
            batch.insert(batch.end(), live.begin(), live.end() - 1);
            const char* const after = refusal->after;
            const bool alike = refusal->answer == kZeroEitherWay;
            std::vector<std::int64_t> answers;
            for (const std::size_t place : texts) {
                const auto byWord = refusal->byWord.find(place);
                const std::int64_t answer = alike                             ? 0
                                            : byWord == refusal->byWord.end() ? refusal->answer
                                                                              : byWord->second;
                for (const std::string& bad : badWords) {
                    if (after) {
                        batch.push_back(StepWith(step, place, bad));
                        batch.push_back(std::string(after) + " == " + std::to_string(answer));
                        continue;
                    }
                    reads.push_back({batch.size(), {place}, false});
                    batch.push_back(StepWith(step, place, bad) + " == " + std::to_string(answer));
                }
                answers.push_back(alike ? kZeroEitherWay : answer);
            }
            // Its font words: one that names no listed font (a number, a font released) is refused
            // as the bad text is, never drawn or made with the default font.
            for (std::size_t place = 0; place < step.arguments.size(); ++place) {
                const std::string& word = step.arguments[place];
                if (word.size() != 2 || word[0] != 'f') continue;
                const std::string released = word == "f0" ? "f1" : "f0";
                batch.push_back(released + " = 167(\"Arial\", 16)");
                batch.push_back("169(&" + released + ")");
                const std::int64_t answer = alike                           ? 0
                                            : refusal->font == kSameAnswer ? refusal->answer
                                                                           : refusal->font;
                for (const std::string& bad : {std::string("12345"), released + "'"})
                    batch.push_back(StepWith(step, place, bad) + " == " + std::to_string(answer));
                answers.push_back(alike ? kZeroEitherWay : answer);
            }
            std::sort(answers.begin(), answers.end());
            answers.erase(std::unique(answers.begin(), answers.end()), answers.end());
            // A kept word is left live for the commands after it, which may make saves.
            if (!dealt && !after) answers.clear();
            // The control reads the live texts of its step (the places dealt 0 read none).
            const std::vector<std::size_t> liveTexts = TextLiterals(step);
            for (const std::int64_t answer : answers) {
                if (after) {
                    batch.push_back(StepWith(step, SIZE_MAX, ""));
                    batch.push_back(std::string(after) + " != " + std::to_string(answer));
                    continue;
                }
                reads.push_back({batch.size(), liveTexts, true});
                batch.push_back(refusal->liveAlike ? StepWith(step, SIZE_MAX, "") + " == " + std::to_string(answer)
                                                   : Control(step, answer));
            }
            if (++batched == kBatch) play();
        }
        if (batched > 0) play();
    }
    faultingLive.push_back("frames(1)");
    EXPECT_EQ("", soak::Play("TextWordsFaultingLive", faultingLive)) << soak::Describe(faultingLive);
    for (const auto& refusal : Refusals())
        EXPECT_TRUE(stated.count(refusal.first)) << refusal.first << ": a stated refusal for a command that reads no text";
}

// The TGS frame's ops: every opcode of the frame's table, each in a short script of its own that
// MAIN's own runs of the frame (793) play one after another in one started game, since an operand
// the frame refuses ends its run. The first game plays each op with operands of their kinds and
// learns from the operand watch which places it reads as texts (also past the operands the table
// gives), and that it takes the live texts there; the second plays each such place with a number
// where a text is due, which the op refuses as a damaged module's, and each op with a text
// operand whose word (read from MAIN's variables as the run reads it) is no text by the scripts'
// rule, which the frame refuses as it reads the operand. A text operand on a live text in handed
// memory is taken, and the op runs.
struct FrameRun {
    int op;
    std::size_t place;   // of the op's last instruction, where `bad` stands
    std::string bad;     // a number, or a slot whose word a text operand gives; empty: as dealt
    bool live;           // `bad` is a slot that holds a live text
};

// The number of MAIN's variable that holds the slot's word ("d0'": the last word slot d0 held).
std::uint32_t SlotVariable(const std::string& slot) {
    const bool last = slot.back() == '\'';
    return static_cast<std::uint32_t>(2 * soak::SlotNumber(last ? slot.substr(0, slot.size() - 1) : slot) + (last ? 1 : 0));
}

// The op's instructions as a TGS script: the last with `run.bad` at `run.place`, the places before
// it given 0 when the op's instructions give fewer.
std::vector<std::uint8_t> FrameScript(const soak::Sequence& instructions, const FrameRun& run) {
    testsupport::TobWriter tob;
    tob.Label("start");
    for (std::size_t i = 0; i < instructions.size(); ++i) {
        std::uint32_t op = 0;
        std::vector<testsupport::TobOperand> operands = soak::FrameOperands(instructions[i], &op);
        if (!run.bad.empty() && i + 1 == instructions.size()) {
            while (operands.size() <= run.place) operands.push_back(testsupport::TobOperand::Number(0));
            operands[run.place] = std::isdigit(static_cast<unsigned char>(run.bad[0]))
                                      ? testsupport::TobOperand::Number(static_cast<std::int32_t>(std::stoul(run.bad)))
                                      : testsupport::TobOperand::Element(SlotVariable(run.bad), 0, 3);
        }
        tob.Instruction(op, testsupport::TobCondition::Always(), operands);
    }
    return tob.Bytes();
}

// The runs played in one started game, after the steps that make the bad words: the soak's scene
// lets its frame go at once, and MAIN makes one of its own for the runs, each a script; `between`
// runs before the run `at`. Answers each run's traced call (null where none was traced).
std::vector<const soak::TracedCall*> PlayFrameRuns(const std::string& title, const std::vector<FrameRun>& runs,
                                                   const std::map<int, soak::Sequence>& instructions,
                                                   std::size_t at = SIZE_MAX, const soak::Sequence& between = {}) {
    soak::Sequence steps = BadWordSteps();
    steps.push_back("scene()");
    steps.push_back("792()");
    // The calls after the scene, matched in order: the scene's own frame made and run first.
    soak::Sequence traced = {"791()", "793()"};
    std::map<std::string, std::vector<std::uint8_t>> scripts;
    const auto add = [&](const std::string& step) {
        steps.push_back(step);
        traced.push_back(step);
    };
    add("791(0, 0, 0)");
    std::vector<std::size_t> runSteps;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (i == at)
            for (const std::string& step : between) add(step);
        const std::string name = "W" + std::to_string(i);
        scripts[name] = FrameScript(instructions.at(runs[i].op), runs[i]);
        runSteps.push_back(traced.size());
        add("793(0, \"" + name + "\") == 0");
    }
    add("792()");
    steps.push_back("frames(1)");
    const std::string played = soak::Play(title, steps, 0, {}, scripts);
    EXPECT_EQ("", played) << soak::Describe(steps);
    const std::vector<const soak::TracedCall*> calls = soak::TracedCallsOfSteps(traced);
    std::vector<const soak::TracedCall*> answered;
    for (const std::size_t step : runSteps) answered.push_back(calls[step]);
    return answered;
}

// The op's run in a run's traced call: its last start (ops before it give it what it waits for).
const soak::TracedCall::FrameOpRan* OpRun(const soak::TracedCall* call, int op) {
    if (!call) return nullptr;
    const soak::TracedCall::FrameOpRan* found = nullptr;
    for (const soak::TracedCall::FrameOpRan& ran : call->frameOps)
        if (ran.op == op) found = &ran;
    return found;
}

TEST(ProgramTextWords, EveryFrameOpRefusesAWordThatIsNoTextWhereItReadsAText) {
    std::map<int, soak::Sequence> instructions;
    std::vector<FrameRun> dealt;
    for (int op = 12; op < static_cast<int>(TgsFrame::kOpcodeCount); ++op) {
        soak::Sequence live = soak::FrameOpWithOperands(op, static_cast<std::uint32_t>(op));
        instructions[op] = live.empty() ? soak::Sequence{"[" + std::to_string(op) + "]"} : live;
        dealt.push_back({op, 0, "", false});
    }
    const std::vector<const soak::TracedCall*> learnt = PlayFrameRuns("FrameTextPlaces", dealt, instructions);
    std::map<int, std::set<std::size_t>> places;
    for (std::size_t i = 0; i < dealt.size(); ++i) {
        const int op = dealt[i].op;
        const soak::TracedCall::FrameOpRan* const ran = OpRun(learnt[i], op);
        if (!ran) {
            ADD_FAILURE() << "op " << op << " never ran: " << instructions[op].back();
            continue;
        }
        std::uint32_t given = 0;
        const std::vector<testsupport::TobOperand> operands = soak::FrameOperands(instructions[op].back(), &given);
        for (const soak::TracedCall::OperandText& read : ran->texts) {
            places[op].insert(read.place);
            // The control: where the table deals a text, it is taken; a number there is the table's mistake.
            const bool textDealt = read.place < operands.size() &&
                                   operands[read.place].form == testsupport::TobOperand::kString;
            if (textDealt && !read.text) ADD_FAILURE() << "op " << op << " refused its live text at " << read.place;
            if (!textDealt && read.word != 0)
                ADD_FAILURE() << "op " << op << " reads a text at " << read.place << ", where the table deals " << read.word;
        }
    }
    // Each place a number, the bad numbers taken in turn. The frame reads a text operand's word
    // before the op runs, whatever the op and place: each op a text operand at its first place
    // whose word is no text, the other bad words taken in turn, and one on a live text.
    std::vector<std::string> numbers;
    std::vector<std::string> slots;
    for (const std::string& word : BadWords()) {
        if (std::isdigit(static_cast<unsigned char>(word[0]))) numbers.push_back(word);
        else if (word.find('+') == std::string::npos) slots.push_back(word);
    }
    std::vector<FrameRun> runs;
    std::vector<FrameRun> controls;
    for (const auto& op : places) {
        for (const std::size_t place : op.second)
            runs.push_back({op.first, place, numbers[runs.size() % numbers.size()], false});
        runs.push_back({op.first, *op.second.begin(), slots[controls.size() % slots.size()], false});
        controls.push_back({op.first, *op.second.begin(), "m0", true});
    }
    // The live text: a block handed again into slot m0, its first letters written.
    const std::size_t refused = runs.size();
    runs.insert(runs.end(), controls.begin(), controls.end());
    const std::vector<const soak::TracedCall*> calls =
        PlayFrameRuns("FrameTextWords", runs, instructions, refused, {"m0 = 76(32)", "79(m0, 65, 8)"});
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const FrameRun& run = runs[i];
        const soak::TracedCall::FrameOpRan* const ran = OpRun(calls[i], run.op);
        const std::string row = "op " + std::to_string(run.op) + " at " + std::to_string(run.place) + " given " + run.bad;
        if (!calls[i]) {
            ADD_FAILURE() << row << ": no run";
            continue;
        }
        if (!ran && (run.live || std::isdigit(static_cast<unsigned char>(run.bad[0])))) {
            ADD_FAILURE() << row << ": the op never ran";
            continue;
        }
        const auto read = [&](bool text) {
            return std::any_of(ran->texts.begin(), ran->texts.end(), [&](const soak::TracedCall::OperandText& operand) {
                return operand.place == run.place && operand.text == text;
            });
        };
        if (run.live) {
            EXPECT_TRUE(read(true)) << row << ": the live text was not taken";
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(run.bad[0]))) {
            // A number is stored as an immediate, whose type word marks no operand: an op that reads
            // its texts only while they are given (13's choices) takes it as the end of them and
            // never reads it as a text. One that reads it as a text refuses it and ends the run.
            EXPECT_FALSE(read(true)) << row;
            if (read(false)) EXPECT_FALSE(ran->returned) << row << ": the op went on";
            continue;
        }
        // The frame read the word as a text when it read the operands, and the op never ran.
        EXPECT_FALSE(calls[i]->textWords.empty()) << row << ": no text read";
        EXPECT_FALSE(ran) << row << ": the op ran";
    }
}

// The call program as the test game's MAIN, with `variables` number variables for its results.
void WriteMain(GameFolder& game, const commandtest::CallProgram& program, int variables, testsupport::SobModule* module) {
    testsupport::SobUserVar vars;
    for (int i = 0; i < variables; ++i) vars.AddNumber(0);
    testsupport::WriteFile(game.Game() + "SCRIPT\\USER_VAR.SOB", vars.Bytes());
    *module = testsupport::AssembleSob(program.Source());
    testsupport::WriteFile(game.Game() + "SCRIPT\\MAIN.SOB", module->Sob0());
}

// Number variable `entry` of the started program's script.
std::int32_t Number(StartedProgram& started, std::uint32_t entry) {
    std::int32_t value = 0;
    std::memcpy(&value, started.App().Engine()->LiveVariables().Data(entry), sizeof value);
    return value;
}

// 782 cuts the list's row face into its cells as it cuts the header and the footer: a face 3
// pixels wide makes a row of 3 cells, and is refused for 4, where a row would be no pixel wide.
// The list is then left with plain faces, and 787 adds a row to it.
TEST(ProgramTextWords, ListFacesRefuseARowFaceNarrowerThanItsCells) {
    const struct {
        int cells;
        std::int32_t faces;  // 782's answer
    } rows[] = {{3, 0}, {4, -1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.cells);
        SavedStartupGlobals saved;
        testsupport::SobModule module;
        StartedProgram started("NarrowRowFace" + std::to_string(row.cells), 1, [&](GameFolder& game) {
            testsupport::WriteFile(game.Game() + "NARROW.ELG", testsupport::TgsScreenArchive::Solid(3, 16, 0xFFFF0000u));
            commandtest::CallProgram p;
            p.Call(238, {"640", "480", "32", "1"}, "var:0");
            p.Call(702, {"@var:0"});
            p.Call(167, {p.Text("Arial"), "16"}, "var:1");
            p.Call(698, {"10", "10", "256", "128", "8", "@var:1", "0"}, "var:2");
            p.Call(782, {"@var:2", std::to_string(row.cells), "0", "0", p.Text("NARROW.ELG"), "0", "0", "-1", "0", "0",
                         "0", "0", "0"},
                   "var:3");
            p.Call(787, {"@var:2", p.Text("row"), "0", "-1", "0", "0", "0"}, "var:4");
            p.Line("stop");
            WriteMain(game, p, 8, &module);
        });
        ASSERT_EQ(0, started.start);
        ASSERT_EQ(0, started.scripts);
        ASSERT_EQ(kStepYielded, started.App().Engine()->Step());
        ASSERT_NE(0, Number(started, 2)) << "the list";
        EXPECT_EQ(row.faces, Number(started, 3)) << "782";
        EXPECT_EQ(0, Number(started, 4)) << "787 adds a row";
    }
}

// 74 answers 0 whatever it is given, so the table's answers cannot tell its refusal: a title
// or prompt word that is no text leaves the text input's request as it was, where live texts
// set it up.
TEST(ProgramTextWords, TextInputSetUpIsLeftAsItWasForAWordThatIsNoText) {
    SavedStartupGlobals saved;
    testsupport::SobModule module;
    StartedProgram started("TextInputWords", 1, [&](GameFolder& game) {
        commandtest::CallProgram p;
        const std::string title = p.Text("Name");
        const std::string prompt = p.Text("Your name");
        p.Call(74, {"12345", prompt, "0", "20", "0", "100", "5", "6"});
        p.Call(74, {title, "12345", "0", "21", "0", "101", "7", "8"});
        p.Line("stop");
        p.Call(74, {title, prompt, "0", "22", "0", "102", "9", "10"});
        p.Line("stop");
        WriteMain(game, p, 8, &module);
    });
    ASSERT_EQ(0, started.start);
    ASSERT_EQ(0, started.scripts);
    const TextInputRequest before = started.App().TextInput();
    ASSERT_EQ(kStepYielded, started.App().Engine()->Step());
    EXPECT_EQ(before.title, started.App().TextInput().title);
    EXPECT_EQ(before.prompt, started.App().TextInput().prompt);
    EXPECT_EQ(before.width, started.App().TextInput().width);
    EXPECT_EQ(before.maxLength, started.App().TextInput().maxLength);
    ASSERT_EQ(kStepYielded, started.App().Engine()->Step());
    EXPECT_EQ("Name", started.App().TextInput().title);
    EXPECT_EQ("Your name", started.App().TextInput().prompt);
    EXPECT_EQ(102, started.App().TextInput().width);
}

// 221's bg_zoom assist reads its zoom as a text before it moves the screen's view or writes the
// view's rectangle out: a zoom word that is no text is refused with nothing written, where a
// zoom of 2 shows half the picture's width.
TEST(ProgramTextWords, TheZoomAssistRefusesAZoomThatIsNoTextBeforeItMovesTheView) {
    SavedStartupGlobals saved;
    testsupport::SobModule module;
    StartedProgram started("ZoomAssistWords", 1, [&](GameFolder& game) {
        commandtest::CallProgram p;
        p.Call(238, {"640", "480", "32", "1"}, "var:0");
        p.Call(231, {"640", "480", "32", "0"}, "var:1");
        p.Call(418, {"@var:0", "@var:1", "0", "0", "0"});
        const std::string name = p.Text("bg_zoom");
        const std::string refused = p.Buffer(16);
        p.Call(221, {name, "@var:0", "320", "240", "12345", refused, refused + "+4", refused + "+8", refused + "+12"},
               "var:2");
        p.Line("copy " + refused + "+8, var:3");
        const std::string shown = p.Buffer(16);
        p.Call(221, {name, "@var:0", "320", "240", p.Text("2.0"), shown, shown + "+4", shown + "+8", shown + "+12"},
               "var:4");
        p.Line("copy " + shown + "+8, var:5");
        p.Line("stop");
        WriteMain(game, p, 8, &module);
    });
    ASSERT_EQ(0, started.start);
    ASSERT_EQ(0, started.scripts);
    ASSERT_EQ(kStepYielded, started.App().Engine()->Step());
    ASSERT_NE(0, Number(started, 0)) << "the screen";
    EXPECT_EQ(-1, Number(started, 2)) << "a zoom word that is no text";
    EXPECT_EQ(0, Number(started, 3)) << "the view's width written for the refused zoom";
    EXPECT_EQ(0, Number(started, 4)) << "a zoom of 2";
    EXPECT_EQ(320, Number(started, 5)) << "half the picture's width";
}

// A text a plug-in answers lies in its own image: the test sound plug-in's second assist (601)
// answers the address of one, and the scripts read it as a text while the plug-in stays loaded,
// where the program's own image is no text to them.
TEST(ProgramTextWords, ATextAPlugInAnsweredIsReadAsAText) {
    SavedStartupGlobals saved;
    testsupport::SobModule module;
    StartedProgram started("PlugInText", 1, [&](GameFolder& game) {
        CreateDirectoryA((game.Game() + "plugin").c_str(), nullptr);
        ASSERT_TRUE(plugintest::CopyPlugin("test_sound.SLL", game.Game() + "plugin\\test_sound.SLL"));
        commandtest::CallProgram p;
        p.Call(601, {"100", "-1"}, "var:0");
        p.Call(63, {"@var:0"}, "var:1");
        p.Call(63, {"4198400"}, "var:2");
        p.Line("stop");
        WriteMain(game, p, 4, &module);
    });
    ASSERT_EQ(0, started.start);
    ASSERT_EQ(0, started.scripts);
    ASSERT_EQ(kStepYielded, started.App().Engine()->Step());
    ASSERT_NE(-2, Number(started, 0)) << "the plug-in is loaded";
    EXPECT_EQ(static_cast<std::int32_t>(std::strlen("from the plug-in")), Number(started, 1));
    EXPECT_EQ(0, Number(started, 2)) << "the program's code";
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
}  // namespace gameapptest
