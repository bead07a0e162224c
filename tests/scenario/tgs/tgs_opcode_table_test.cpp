// The opcode table: each handler's operands and defaults as its frame operation receives them,
// the skip chain, the deferred ops, the message and choice sequences and their resuming paths.
// Programs run through the real executor on a frame whose operations a recording double takes.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "scenario/tgs/tgs_frame.h"
#include "tests/support/fake_tgs_host.h"
#include "tests/support/recording_frame_ops.h"
#include "tests/support/tgs_wait_doubles.h"
#include "tools/content/tob_writer.h"

namespace {

using testsupport::FakeTgsHost;
using testsupport::RecordingFrameOps;
using testsupport::TobCondition;
using testsupport::TobOperand;
using testsupport::TobWriter;
using Operands = std::vector<TobOperand>;

// These three build operands that differ in kind, not just value: a number, a text of the module,
// and an operand left out. V(0) and Omit() may reach an operation as the same 0, but op 13's list
// of choices ends at an omitted operand, so the tests keep them apart.
TobOperand V(std::int32_t value) { return TobOperand::Value(value); }
TobOperand S(const std::string& text) { return TobOperand::String(text); }
TobOperand Omit() { return TobOperand::Omitted(); }
// Returned as a std::string so that the bytes can be spliced into an expected call text and
// compared with what the recorder joined.
std::string Sjis(const std::string& utf8) {
    const std::vector<std::uint8_t> bytes = testsupport::ShiftJis(utf8);
    return std::string(bytes.begin(), bytes.end());
}

// One instruction of a test program. The operands stand in the order the script gives them, which
// is often not the order in which the operation receives them.
struct Op {
    std::uint32_t opcode;
    Operands operands;
};

// Couples a real frame to a fake host, which serves the script files from memory, and to a
// recorder, which notes the operations the handlers call. A test sets the recorder's answers, runs
// a small program and compares the joined calls with a text. Tests of the frame's own operations
// take the recorder away with SetOpTarget(nullptr).
class TgsOpcodeTableTest : public ::testing::Test {
protected:
    // The host must be declared ahead of the frame, since members are built in declaration order
    // and the frame's constructor takes it. The recorder is handed over in the body, when it has
    // been built as well.
    TgsOpcodeTableTest() : frame(host) {
        frame.SetFileSource(host.Files());
        frame.SetOpTarget(&ops);
    }

    // Runs the ops in module M, each after an instruction that leaves 17 given operands (numbers
    // and strings) in the operand area, so a handler reading past its own count would see them.
    std::int32_t Run(const std::vector<Op>& program, const std::string& textFirst = "") {
        // The program is written as a module's bytes and loaded through the frame, so decoding
        // operands is part of what is tested. Run clears neither the recorded calls nor the
        // recorder's answers; a test with several cases does that itself.
        TobWriter tob;
        // The text goes ahead of the program's instructions, so it is already in the output when
        // the first op runs.
        if (!textFirst.empty()) tob.Text(textFirst);
        for (const Op& op : program) {
            Operands stale;
            // Even places hold the number 77 and odd places a string, nine numbers and eight
            // strings. Seventeen is as many operands as the longest case here gives, that of op
            // 53.
            for (int i = 0; i < 17; ++i) stale.push_back(i % 2 ? S("stale") : V(77));
            // This filler instruction calls no operation, so it leaves no trace in the expected
            // texts. It does not end a skip chain either: the chain tests count straight through
            // the fillers between their ops.
            tob.Instruction(4, TobCondition::Always(), stale);
            tob.Instruction(op.opcode, TobCondition::Always(), op.operands);
        }
        // StartScript("M") finds its module under this path. Each run replaces the file.
        host.files["SCRIPT\\M.TOB"] = tob.Bytes();
        // Tests call Run several times on one frame, so the starting state is set here: an empty
        // output and no skip chain, whatever the run before left. Modes, choice marks, the choice
        // count and read flags are left alone, and several tests rely on setting them before the
        // run or on their lasting from one run to the next.
        frame.Executor().outputLength = 0;
        frame.Executor().skipChain = 0;
        // The module name is the same in every run while its bytes change, so the modules loaded
        // earlier are dropped before M is started again.
        frame.ReleaseModules();
        // EXPECT rather than ASSERT, because an ASSERT macro returns without a value and cannot
        // stand in a function that returns one.
        EXPECT_EQ(0, frame.StartScript("M"));
        // The result is 0 when the program ran to its end, kTgsDamagedScript when an operand was
        // refused, and otherwise the result of the wait that ended the run, such as -1 for a quit.
        return frame.Run();
    }

    FakeTgsHost host;
    TgsFrame frame;
    RecordingFrameOps ops;
};

// Every handler with all its operands omitted: the defaults its operation receives.
TEST_F(TgsOpcodeTableTest, OmittedOperandsReachTheOperationsAsDefaults) {
    // The twenty values of a blur request in order. The two texts differ in the fifteenth value
    // alone, which is 0 for op 50 and 1 for ops 52 and 53. That 1 comes from the op and not from
    // an operand: in the op 53 case below, the seventeen given operands fill other places around
    // it.
    const std::string blurDefaults = "{512 288 null null null null null 0 1000 0 null null 0 0 0 0 0 0 0 0}";
    const std::string drawnBlurDefaults = "{512 288 null null null null null 0 1000 0 null null 0 0 1 0 0 0 0 0}";
    // Maps an opcode to the joined calls of one run. An empty text means that the op calls no
    // operation and the run still succeeds, while "damaged" is a marker and not a call: the run
    // must then end with kTgsDamagedScript and record nothing.
    const std::map<std::uint32_t, std::string> expected = {
        {12, "NameCurrentText(0) SettingByte(5)"},
        {13, "ShowChoices(0, 0)"},
        {14, ""},  // deferred: appended to the text output
        {16, "FlushText() ClickWait(2, 1) NewPage()"},
        {17, ""},  // no choices were set up
        {18, "SetSceneTitle(null)"},
        {19, "MarkChoiceDisabled(0)"},
        {20, "WaitMs(0, 1)"},
        {21, "StopSkip() WaitMsUncut(0)"},
        {22, "SelectWindow(0)"},
        {23, "SetWindowPlacement(0, 0, 0, 0, 0, 0)"},
        {24, "PlaceWindowAtSlot(0, 0, 0, 0)"},
        {26, ""},
        {27, ""},
        {29, "ShowWindows(0, 0)"},
        {30, "ClearWindows(0)"},
        {31, "AnimateMessageWindow(null, 500, 0)"},
        {32, "ApplyWindowPanime(null, 0)"},
        {33, "WaitWindowEffect(0, 0)"},
        {34, "StopWindowEffect(0)"},
        {35, "SetBackgroundImage(null, 0)"},
        {36, "ClearBackground(0, 0)"},
        {37, "SetBackgroundColour(0, 0)"},
        {38, "FilterBackground(0, 0, 0, 0, 0)"},
        {39, "BlurBackground(0, 0)"},
        {40, "ScrollBackground(0, 0, 0)"},
        {41, "FreezeBackground(1, 0, 0)"},
        {42, "FreezeBackground(0, 0, 0)"},
        {43, "SetBackgroundRect(0, 0, 0, 0, 0)"},
        {44, "ZoomBackground(null, 512, 288, 0)"},
        {45, "RotateBackground(0, null, 0, 0, 0)"},
        {46, "StartBgZoom(null, 512, 288, 1000, null, 0)"},
        {47, "StartBgRot(0, null, 0, 0, 1000, null, 0)"},
        {48, "StartBgPanime(0, null, 1000, 0, 0, 0, 0)"},
        {49, "ApplyBgPanime(null, 0)"},
        {50, "StartBgBlur(" + blurDefaults + ")"},
        {51, "damaged"},  // the path form needs its path
        {52, "StartBgBlur(" + drawnBlurDefaults + ")"},
        {53, "StartBgBlur(" + drawnBlurDefaults + ")"},
        {54, "damaged"},  // the path form needs its path
        {55, "damaged"},  // the path form needs its path
        {56, "ApplyBgBlurText(512, 288, null, null, 0)"},
        {57, "WaitPageEffect(0, 0)"},
        {58, "StopPageEffect(0)"},
        {59, "StartNoise(0, 0, 0, 0)"},
        {60, "StartBgRastHaze(0, 0, 0, 0, 0, 0, 0, 0, 0)"},
        {61, "StartBgLoop(0, 0, 0, 0)"},
        {62, "StartScreenParts(null, 0, 0, 0, 0, 0, 0)"},
        {63, "StartBgCross(2000, 0, 0, 0)"},
        {64, "StartWeather(0, 0, 0, 0, null, 0, 0)"},
        {65, "ChangeScreenEffect(0, 0, 0)"},
        {66, "StopScreenEffect(0, 0)"},
        {67, "WaitScreenEffect(0, 0)"},
        {68, "SetBackgroundAnime(null, 0, 0, 0)"},
        {69, "SetBackgroundAnime(null, 0, 0, 0)"},
        {70, "ControlBackgroundAnime(0, 1, 0, 0)"},
        {71, "WaitBackgroundAnimeLabel(0)"},
        {72, "ControlBackgroundAnime(0, 5, 0, 0)"},
        {73, "WaitBackgroundAnime(0, 0)"},
        {74, "SetCharacterTint(0)"},
        {75, "SetSlotImage(0, null, 0, 0, 0)"},
        {76, "FilterSlot(0, 0, 0, 0, 0, 0)"},
        {77, "BlurSlot(0, 0, 0, 0)"},
        {78, "PlaceSlot(0, 0, 0, 0, 0)"},
        {79, "MoveSlot(0, 0, 0, 0, 0)"},
        {80, "BringSlotToFront(0, 0, 0, 1)"},
        {81, "SendSlotToBack(0, 0, 0, 1)"},
        {82, "ClearSlots(0, 0)"},
        {83, "CrossFadeSlot(0, null, 0, 300, 0, 0, 0)"},
        {84, "StartSlotPanime(0, null, 500, 0, 0, 0)"},
        {85, "ApplySlotPanime(0, null, 0, 0)"},
        {86, "ChangeSlotImage(0, null, null, 0, 500, 0, 0, 0, 0)"},
        {87, "StartSlotParts(0, 0, 0, 0, 0)"},
        {88, "WaitSlotEffect(0, 0, 0, 0)"},
        {89, "StopSlotEffect(0, 0, 0, 0)"},
        {90, "PreloadImage(null)"},
        {91, "SetRuleMirror(0, 0)"},
        {92, "SetRuleMirror(1, 0)"},
        {93, "CopyFrontToBack()"},
        {94, "WaitTransition(0)"},
        {95, "FinishTransition()"},
        {96, "CrossTransition(0)"},
        {97, "RuleTransition(0, 0, 0)"},
        {98, "TransTransition(0, 0, 0)"},
        {99, "FilterTransition(0, 0, 0, 0, 0)"},
        {100, "ScrollTransition(0, 0, 0, null)"},
        {101, "RippleTransition(0, null, 0, 0, 0, 0, null)"},
        {102, "ClearBackground(0, 1) ClearSlots(1, -1) CrossTransition(0)"},
        {103, "ClearBackground(16777215, 1) ClearSlots(1, -1) CrossTransition(0)"},
        {104, "SetBackgroundImage(null, 1) FilterBackground(0, 0, 0, 0, 1) ClearSlots(1, -1) CrossTransition(0)"},
        {105, "SetBackgroundImage(null, 1) FilterBackground(0, 0, 0, 0, 1) ClearSlots(1, -1) RuleTransition(0, 0, 0)"},
        {106, "SetBackgroundImage(null, 1) FilterBackground(0, 0, 0, 0, 1) ClearSlots(1, -1) TransTransition(0, 0, 0)"},
        {107, "CopyFrontToBack() SetSlotImage(0, null, 1, 0, 0) CrossTransition(300)"},
        {108, "CopyFrontToBack() ClearSlots(1, 0) RuleTransition(0, 300, 0)"},
        {109, "StartQuakeFilter(0, 0, 0, 0, 0, 0, 0, 0)"},
        {110, "StartQuakeFilter(0, 0, 0, 0, 0, 0, 0, 0)"},
        {111, "StartQuakeEffect(0, 0, 0, 0, null, 0, 0, 0, 0, 0)"},
        {112, "StartQuakeEffect(0, 0, 0, 0, null, 0, 0, 0, 0, 0)"},
        {113, "WaitQuakeEffect(0, 0)"},
        {114, "StopQuakeEffect(0)"},
        {117, "FadeWindows(0, 300, 0)"},
        {118, "SetWindowsVisible(0, 1)"},
        {119, "PlayBgmTrack(0, 0, 0)"},
        {120, "WaitBgmFade(0)"},
        {121, "WaitBgmEnd(0)"},
        {122, "PlaySound(null, 0, 0, 0)"},
        {123, "PlaySoundFadeIn(null, 0, 0, 0)"},
        {124, "FadeOutChannel(0, 0)"},
        {125, "StopSoundChannel(0)"},
        {126, "UnloadSoundChannels()"},
        {127, "WaitChannelTag(0, 0, 0, 0)"},
        {128, "WaitChannelEnd(0, 0, 0)"},
        {129, "StopVoice(1) PlayVoiceByName(null, 0)"},
    };
    // Ops 25, 28, 115 and 116 are the text output's and have their own tests.
    for (std::uint32_t opcode = 12; opcode < TgsFrame::kOpcodeCount; ++opcode) {
        // Op 15 has no row because it is unused; it is run with the executor's ops in a later
        // test. Any other opcode below kOpcodeCount needs a row, so raising that count makes this
        // test fail until the new op's defaults are written down.
        if (opcode == 15 || opcode == 25 || opcode == 28 || opcode == 115 || opcode == 116) continue;
        SCOPED_TRACE("op " + std::to_string(opcode));
        const auto row = expected.find(opcode);
        // Must be an ASSERT, since the next lines read through the iterator and the end of a map
        // cannot be read.
        ASSERT_NE(row, expected.end());
        ops.calls.clear();
        const bool damaged = row->second == "damaged";
        // The instruction carries no operands at all, while the filler before it has just left
        // seventeen. A handler that trusted the operand area instead of its own count would pass
        // 77 or "stale" where the row expects 0 or null.
        EXPECT_EQ(damaged ? kTgsDamagedScript : 0, Run({{opcode, {}}}));
        EXPECT_EQ(damaged ? "" : row->second, ops.Joined());
    }
}

// Given operands land in the operation's arguments in the order the table gives.
TEST_F(TgsOpcodeTableTest, GivenOperandsReachTheirArguments) {
    // The expected text is the full sequence of calls, so an additional call or a changed order
    // fails as surely as a wrong argument.
    struct Case {
        const char* name;
        Op op;
        std::string expected;
    };
    // Most operands differ within a row so that a swapped pair shows. Op 61 gives 1, 2, 3, 4 and
    // its operation gets 4, 1, 2, 3: the last operand moves to the front. Op 60 moves its fifth
    // operand there, and ops 110 and 112 their third. The rows of ops 22 and 67 with an index out
    // of range expect no call and a run that still succeeds.
    const Case cases[] = {
        {"zoom centre given", {44, {S("1.5"), V(100), V(50), V(1)}}, "ZoomBackground(\"1.5\", 100, 50, 1)"},
        {"panime page and slot come last",
         {48, {S("p.txt"), V(2), V(3), V(4), V(5), V(6), V(7)}},
         "StartBgPanime(6, \"p.txt\", 2, 3, 4, 5, 7)"},
        {"blur with an image file",
         {53,
          {S("img"), V(10), V(20), S("z0"), S("a0"), S("z1"), S("a1"), V(700), V(128), S("ease"), V(1), V(0), V(2),
           V(30), V(1), V(1), V(1)}},
         "StartBgBlur({10 20 \"z0\" \"a0\" \"z1\" \"a1\" null 0 700 128 \"ease\" \"img\" 1 0 1 2 30 1 1 1})"},
        {"path blur drawn into the image",
         {54, {S("path"), V(1), V(900), V(64), S("e"), V(1), V(1), V(3), V(40), V(1), V(1), V(0)}},
         "StartBgBlurPath({512 288 null null null null \"path\" 1 900 64 \"e\" null 1 1 1 3 40 1 1 0})"},
        {"rast and haze reorder the page",
         {60, {V(1), V(2), V(3), V(4), V(5), V(6), V(7), V(8), V(9)}},
         "StartBgRastHaze(5, 1, 2, 3, 4, 6, 7, 8, 9)"},
        {"loop page first", {61, {V(1), V(2), V(3), V(4)}}, "StartBgLoop(4, 1, 2, 3)"},
        {"quake with a wave value",
         {112, {V(1), V(2), V(3), V(4), S("0.5"), V(6), V(7), V(8), V(9)}},
         "StartQuakeEffect(3, 1, 2, 4, \"0.5\", 6, 7, 8, 9, 0)"},
        {"quake filter word a third", {110, {V(1), V(2), V(3), V(4), V(0), V(6), V(7)}},
         "StartQuakeFilter(3, 1, 2, 4, 0, 6, 7, 0)"},
        {"ripple texts",
         {101, {V(500), S("2.0"), V(3), V(4), V(5), V(6), S("0.8")}},
         "RippleTransition(500, \"2.0\", 3, 4, 5, 6, \"0.8\")"},
        {"new background then a rule",
         {105, {S("bg"), V(2), V(3), V(4), V(5), V(6), V(7), V(8)}},
         "SetBackgroundImage(\"bg\", 1) FilterBackground(5, 6, 7, 8, 1) ClearSlots(1, -1) RuleTransition(2, 3, 4)"},
        {"slot group cleared then a cross", {108, {V(700), V(-1), V(0), V(2)}},
         "CopyFrontToBack() ClearSlots(1, 2) CrossTransition(700)"},
        {"slot image on the back page placed",
         {107, {V(2), S("CH.ELG"), V(1), V(400), V(1), V(1)}},
         "CopyFrontToBack() SetSlotImage(2, \"CH.ELG\", 1, 1, 1) PlaceSlot(2, 1, 0, 1, 1) CrossTransition(400)"},
        {"fade given", {117, {V(1), V(50), V(1)}}, "FadeWindows(1, 50, 1)"},
        {"window 5 is no window", {22, {V(5)}}, ""},
        {"window -1 is no window for op 22", {22, {V(-1)}}, ""},
        {"screen-effect slot 3 does nothing", {67, {V(3), V(1)}}, ""},
        {"channel wait with its flags", {127, {V(-6), V(1), V(1)}}, "WaitChannelTag(-6, 0, 1, 1)"},
        {"voice", {129, {S("V001"), V(1)}}, "StopVoice(1) PlayVoiceByName(\"V001\", 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder keeps adding to its list, so without this a case would be compared with the
        // calls of the cases before it too.
        ops.calls.clear();
        EXPECT_EQ(0, Run({c.op}));
        EXPECT_EQ(c.expected, ops.Joined());
    }
}

// Operands an op reads as text that are no text of the module: the run ends as for a damaged
// module before the op acts. A number given where a text is due (every op that reads a text
// refuses it alike: the paths of the path blurs, the dampings, zooms, easings, names); and any
// op's string operand given as a value (an immediate with the string bit) that names no text.
TEST_F(TgsOpcodeTableTest, OperandsReadAsTextMustBeTexts) {
    // Both values come with 3 as their kind, the same kind word that the hand-made operands of the
    // choices test carry beside real text pointers. The kind alone must not make a handler follow
    // the value: it has to name a text of the module.
    const TobOperand forged = TobOperand::Value(0x41414141, 3);
    const TobOperand code = TobOperand::Value(0x00401000, 3);
    struct Case {
        const char* name;
        Op op;
    };
    // The wrong operand sits in a different place from op to op, with good operands before it. Op
    // 55 takes its image first and its path second, so that row gives a good image. Op 109 has its
    // damping fourth and op 110 fifth, because op 110 takes one more operand ahead of it.
    const Case cases[] = {
        {"blur path a number", {51, {V(1), V(0), V(900), V(255), S("e"), V(0), V(0)}}},
        {"drawn blur path a number", {54, {V(1), V(0), V(900), V(255), S("e"), V(1), V(1), V(3), V(40), V(1), V(1)}}},
        {"blur with image, path a number", {55, {S("img"), V(7), V(0), V(900), V(255)}}},
        {"quake filter damping a number", {109, {V(1), V(2), V(300), V(5), V(6), V(0)}}},
        {"quake filter (110) damping a number", {110, {V(1), V(2), V(3), V(300), V(5), V(6), V(0)}}},
        {"blur path forged", {51, {forged, V(0), V(900), V(255)}}},
        {"quake damping forged", {109, {V(1), V(2), V(300), forged}}},
        {"image name in program code", {90, {code}}},
        {"voice name forged", {129, {forged, V(1)}}},
        {"zoom text a number", {46, {V(7), V(512), V(288), V(1000), S("e"), V(0)}}},
        {"easing text a number", {46, {S("1.5"), V(512), V(288), V(1000), V(3), V(0)}}},
        {"rotation zoom a number", {47, {V(90), V(7), V(0), V(0), V(1000), S("e"), V(0)}}},
        {"preloaded image a number", {90, {V(12345)}}},
        {"voice name a number", {129, {V(12345), V(1)}}},
        {"speaker a number", {25, {V(12345), S("V01")}}},
        {"voice of the speaker a number", {25, {S("NAME"), V(12345)}}},
        {"flash image a number", {116, {V(12345), V(100), V(0)}}},
        {"scene title a number", {18, {V(12345)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ops.calls.clear();
        EXPECT_EQ(kTgsDamagedScript, Run({c.op}));
        // Nothing at all may be recorded, not even a harmless first step. Op 129 normally starts
        // with StopVoice(1), so a refused voice name must be noticed before the voice that is
        // playing is stopped.
        EXPECT_EQ("", ops.Joined());
    }
    // A text where one is read goes through.
    ops.calls.clear();
    // The same op with a proper text, so the refusals above cannot come from op 109 being refused
    // whatever it is given.
    EXPECT_EQ(0, Run({{109, {V(1), V(2), V(300), S("0.5"), V(6), V(0)}}}));
    // The call is checked in two parts because the number recorded for the damping text is not
    // fixed by the test. The part before it must be 0, 1, 2, 300.
    EXPECT_EQ(0u, ops.Joined().rfind("StartQuakeFilter(0, 1, 2, 300, ", 0)) << ops.Joined();
    // With the damping lost, the call would end in 0, 6, 0, 0. Not finding that ending shows that
    // the fifth argument carries something other than 0 for the text "0.5".
    EXPECT_EQ(std::string::npos, ops.Joined().find(", 0, 6, 0, 0)")) << "the damping is the text's word";
}

// A null string, a label and a number are no string.
// Where a text is due, an omitted operand, a null string and 0 are none; any other number or a
// label is refused as a damaged module's operand, before the op acts.
TEST_F(TgsOpcodeTableTest, OnlyNonNullStringOperandsAreStrings) {
    // The result and the recorded calls go together: an accepted operand gives 0 and one call, a
    // refused one gives kTgsDamagedScript and none.
    struct Case {
        const char* name;
        TobOperand operand;
        std::int32_t result;
        std::string expected;
    };
    // A null string and the number 0 both arrive as null, just as an omitted operand does. The
    // label is refused by its kind and 12345 by its value, so 0 is the one number that passes as
    // "no text".
    const Case cases[] = {
        {"string", S("CG01"), 0, "PreloadImage(\"CG01\")"},
        {"null string", TobOperand::NullString(), 0, "PreloadImage(null)"},
        {"0", V(0), 0, "PreloadImage(null)"},
        {"label offset", TobOperand::Offset(4), kTgsDamagedScript, ""},
        {"number", V(12345), kTgsDamagedScript, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ops.calls.clear();
        EXPECT_EQ(c.result, Run({{90, {c.operand}}}));
        EXPECT_EQ(c.expected, ops.Joined());
    }
}

// A wait that returns 1 was cut short and starts the chain at 1. Each following chain op with its
// cut flag set then takes its instant form, usually a stop in place of a wait, and adds 1. Another
// op, or a wait that runs to its end, sets the count back to 0.
TEST_F(TgsOpcodeTableTest, SkipChain) {
    struct Case {
        const char* name;
        std::vector<Op> program;
        std::map<std::string, std::vector<std::int32_t>> results;
        std::string expected;
        std::uint32_t chainAfter;
    };
    // In the first case one cut wait and ten instant forms make 11. In the second, WaitMs is
    // called once for three ops: the first is cut, the next two add to the count without a call,
    // and the page effect's stop brings it to 4. In the last, op 127 still counts, giving 2,
    // although its second operand of 0 asks for no stop.
    const Case cases[] = {
        {"after a cut wait each chain op with its cut flag takes its instant form",
         {{57, {V(0), V(1)}},
          {113, {V(1), V(1)}},
          {94, {V(1)}},
          {88, {V(2), V(1), V(1), V(1)}},
          {120, {V(1)}},
          {121, {V(1)}},
          {127, {V(3), V(1), V(0), V(1)}},
          {128, {V(4), V(0), V(1)}},
          {33, {V(2), V(1)}},
          {67, {V(1), V(1)}},
          {73, {V(1), V(1)}}},
         {{"WaitPageEffect", {1}}},
         "WaitPageEffect(0, 1) StopQuakeEffect(1) FinishTransition() StopSlotEffect(2, 1, 1, 1) StopBgm() "
         "EndBgmTrack() HaltSoundChannel(3) HaltSoundChannel(4) StopWindowEffect(2) StopScreenEffect(1, 1) "
         "ControlBackgroundAnime(1, 4, 0, 0)",
         11},
        {"op 20 cut short (skip mode) counts on without waiting again",
         {{20, {V(100)}}, {20, {V(100)}}, {20, {V(100)}}, {57, {V(0), V(1)}}},
         {{"WaitMs", {1}}},
         "WaitMs(100, 1) StopPageEffect(0)",
         4},
        {"another op ends the chain",
         {{57, {V(0), V(1)}}, {95, {}}, {57, {V(0), V(1)}}},
         {{"WaitPageEffect", {1, 0}}},
         "WaitPageEffect(0, 1) FinishTransition() WaitPageEffect(0, 1)",
         0},
        {"without its cut flag a chain op waits, and a wait run to its end ends the chain",
         {{57, {V(0), V(1)}}, {57, {V(0)}}, {57, {V(0), V(1)}}},
         {{"WaitPageEffect", {1, 0, 0}}},
         "WaitPageEffect(0, 1) WaitPageEffect(0, 0) WaitPageEffect(0, 1)",
         0},
        {"a channel tag wait's instant form stops only when asked",
         {{57, {V(0), V(1)}}, {127, {V(3), V(0), V(0), V(1)}}},
         {{"WaitPageEffect", {1}}},
         "WaitPageEffect(0, 1)",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ops.calls.clear();
        // A queue and not a single answer, because one program calls the same wait more than once
        // and needs different results: {1, 0} has the first WaitPageEffect cut short and the
        // second run to its end.
        ops.resultQueues = c.results;
        EXPECT_EQ(0, Run(c.program));
        EXPECT_EQ(c.expected, ops.Joined());
        // Read after the run, which is possible because Run clears the chain at its start and not
        // at its end.
        EXPECT_EQ(c.chainAfter, frame.Executor().skipChain);
    }
}

// Waiting handlers end the run with -1 when their wait saw the quit; plain ones drop results.
TEST_F(TgsOpcodeTableTest, WaitsEndTheRunOnQuit) {
    // The result is what the recorder answers for the operation, and run is what the whole program
    // must then return.
    struct Case {
        Op op;
        const char* operation;
        std::int32_t result;
        std::int32_t run;
    };
    // WaitBgmEnd stands here twice: its -1 ends the run with -1, while its 2 is dropped and the
    // run ends with 0. RuleTransition answers -1 as well, yet the run gives 0, because starting a
    // transition is no wait and its result is not looked at.
    const Case cases[] = {
        {{20, {V(5)}}, "WaitMs", -1, -1},
        {{21, {V(5)}}, "WaitMsUncut", -1, -1},
        {{33, {V(0), V(1)}}, "WaitWindowEffect", -1, -1},
        {{52, {V(0), V(0), Omit(), Omit(), Omit(), Omit(), V(9), V(0), Omit(), V(0), V(0), V(0), V(0), V(0), V(1)}},
         "StartBgBlur", -1, -1},
        {{57, {V(0), V(1)}}, "WaitPageEffect", -1, -1},
        {{67, {V(0), V(0)}}, "WaitScreenEffect", -1, -1},
        {{71, {V(0)}}, "WaitBackgroundAnimeLabel", -1, -1},
        {{73, {V(0), V(1)}}, "WaitBackgroundAnime", -1, -1},
        {{88, {V(0), V(0), V(0), V(1)}}, "WaitSlotEffect", -1, -1},
        {{94, {V(1)}}, "WaitTransition", -1, -1},
        {{113, {V(0), V(1)}}, "WaitQuakeEffect", -1, -1},
        {{117, {V(1), V(10), V(1)}}, "FadeWindows", -1, -1},
        {{120, {V(1)}}, "WaitBgmFade", -1, -1},
        {{121, {V(1)}}, "WaitBgmEnd", -1, -1},
        {{127, {V(8), V(0), V(0), V(1)}}, "WaitChannelTag", -1, -1},
        {{128, {V(8), V(0), V(1)}}, "WaitChannelEnd", -1, -1},
        {{121, {V(1)}}, "WaitBgmEnd", 2, 0},
        {{71, {V(0)}}, "WaitBackgroundAnimeLabel", 3, 0},
        {{97, {V(1), V(500), V(8)}}, "RuleTransition", -1, 0},
        {{122, {S("SE01"), V(-1)}}, "PlaySound", 1, 0},
        {{129, {S("V"), V(0)}}, "PlayVoiceByName", 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        ops.results = {{c.operation, c.result}};
        // Op 12 follows so that the program has something left to do after the tested op. A run
        // that is not ended early goes on through it and returns 0.
        EXPECT_EQ(c.run, Run({c.op, {12, {}}}));
    }
}

// Deferred ops from the script only join the text output; the window's run of the embedded
// command acts.
TEST_F(TgsOpcodeTableTest, DeferredOpsActWhenTheWindowRunsThem) {
    // The script gives the ruby text before the span begins, and the output must keep that order.
    // The plain "ab" in front shows that commands are added behind text already there.
    Run({{14, {}}, {27, {S("るび")}}, {26, {}}}, "ab");
    // The run itself must have called nothing: the three ops have so far been written to the
    // output and no more.
    EXPECT_EQ("", ops.Joined());
    const std::string output(frame.Executor().output, frame.Executor().outputLength);
    ASSERT_EQ("ab", output.substr(0, 2));
    std::vector<std::uint32_t> opcodes;
    // Walks the commands one after another. Each starts with a zero byte and '[', then a four-byte
    // length and a four-byte opcode, with the operands behind them.
    for (std::size_t at = 2; at < output.size();) {
        ASSERT_EQ('\0', output[at]);
        ASSERT_EQ('[', output[at + 1]);
        std::uint32_t length = 0;
        std::uint32_t opcode = 0;
        // The fields lie at whatever offset the text before them leaves, so they are copied out
        // instead of read through a cast pointer.
        std::memcpy(&length, output.data() + at + 2, 4);
        std::memcpy(&opcode, output.data() + at + 6, 4);
        opcodes.push_back(opcode);
        // The length counts its own four bytes but not the two marker bytes. A length of 8, for
        // example, would cover just the length and the opcode, and the whole command would take 10
        // bytes. A wrong size here would put the next round's marker checks off their place.
        const std::uint32_t size = 2 + length;
        // The window hands over the whole command, marker bytes included, and runs it now. This is
        // the point where the operations are finally called.
        EXPECT_EQ(0, frame.RunTextCommand(reinterpret_cast<const std::uint8_t*>(output.data() + at), size));
        at += size;
    }
    EXPECT_EQ((std::vector<std::uint32_t>{14, 27, 26}), opcodes);
    // The ruby text has to come through in Shift-JIS, unchanged by its way through the output.
    EXPECT_EQ("NewLineInWindow() DrawRuby(\"" + Sjis("るび") + "\") BeginRubySpan()",
              ops.Joined());
    // Running embedded commands must not leave the executor marked as being inside text, or what
    // runs next would start in the wrong state.
    EXPECT_FALSE(frame.Executor().inText);
}

// A deferred op given a number where a text is due is refused as the script gives it: the run
// ends as for a damaged module, and nothing joins the text output for a window to meet later.
TEST_F(TgsOpcodeTableTest, DeferredOpsRefuseANumberWhereATextIsDueAtTheOp) {
    // Op 28 has its text in the fourth place, after three numbers that are valid, so the check has
    // to reach past the first operand.
    const Op cases[] = {
        {27, {V(12345)}},
        {28, {V(16), V(1), V(2), V(12345)}},
    };
    for (const Op& op : cases) {
        SCOPED_TRACE(op.opcode);
        EXPECT_EQ(kTgsDamagedScript, Run({op}, "ab"));
        // The output must still be exactly "ab". A command written halfway before the refusal
        // would show up here as additional bytes.
        EXPECT_EQ("ab", std::string(frame.Executor().output, frame.Executor().outputLength));
        EXPECT_EQ("", ops.Joined());
    }
}

// Choices start at the second operand, and the omitted fifth one ends them after "a", "b" and "c",
// which gives the count 3. "e" to "h" are dropped and not moved up, while the tenth operand, 4, is
// still read from its own place and passed on last.
TEST_F(TgsOpcodeTableTest, ChoicesEndAtTheFirstOmittedOne) {
    Run({{13, {Omit(), S("a"), S("b"), S("c"), Omit(), S("e"), S("f"), S("g"), S("h"), V(4)}}});
    EXPECT_EQ("ShowChoices(\"a\", \"b\", \"c\", 3, 4)", ops.Joined());
}

// Op 13's click wait before the list may run the system scripts (the player's save or settings
// screen), which may write over the memory the choices were given in: the list shows them as
// they were given.
TEST_F(TgsOpcodeTableTest, ChoicesAreListedAsGivenThoughTheirMemoryChangesDuringTheWait) {
    // The choices lie in the test's own memory so that the hook below can change them during the
    // op. Texts of a loaded module would be out of its reach.
    char given[2][8] = {"first", "second"};
    // The operand area as a handler sees it, in pairs of kind and value: an omitted first operand,
    // then two strings of kind 3. Storing the pointers in 32-bit words needs a build with 32-bit
    // pointers.
    std::uint32_t words[6] = {0, 0, 3, reinterpret_cast<std::uint32_t>(given[0]), 3,
                              reinterpret_cast<std::uint32_t>(given[1])};
    // No instruction is decoded here, so the count is set by hand. It counts operands and not
    // words: six words make three operands.
    frame.Executor().operandCount = 3;
    // Overwrites both texts before the list is recorded. The last byte is put back to zero so that
    // a handler still reading this memory would find an end: the first text would show as fifteen
    // X and the second as seven, a clear mismatch instead of a read past the array.
    ops.beforeChoices = [&] {
        std::memset(given, 'X', sizeof given);
        given[1][7] = 0;
    };
    // Called directly because Run would load a module and fill the operand area from it.
    EXPECT_EQ(0, frame.RunOpInText(13, words));
    EXPECT_EQ("ShowChoices(\"first\", \"second\", 2, 0)", ops.Joined());
}

// Op 13's frame sequence on the screen's choice list and the history.
TEST_F(TgsOpcodeTableTest, ShowChoicesFillsTheListAndTheHistory) {
    // Op 13 is taken apart here: first the recorder shows what the script's ops pass on, then the
    // frame's own ShowChoices runs against a list double and a real history.
    testsupport::ChoiceListDouble list;
    TgsFrame::WaitParts parts;
    parts.choices = &list;
    frame.SetWaitParts(parts);
    // Gives the history room for entries before one is added.
    frame.History().Resize(8);
    // A row left from earlier, which must be gone once the new choices are in.
    list.AddItem("old", false, -1);
    Run({{19, {V(1)}}, {19, {V(3)}}, {13, {Omit(), S("a"), S("b"), S("c"), S("d"), S("e"), S("f")}}}, "text");
    EXPECT_EQ("MarkChoiceDisabled(1) MarkChoiceDisabled(3) ShowChoices(\"a\", \"b\", \"c\", \"d\", \"e\", \"f\", 6, 0)",
              ops.Joined());

    // The recorder took the marks; the frame's own op 19 and op 13 run the sequence.
    ops.calls.clear();
    // The recorder swallowed the marks above, so op 19 is run again with the frame itself as
    // target. The recorder is then put back to answer FlushText and ClickWait, while the marks
    // stay in the frame.
    frame.SetOpTarget(nullptr);
    Run({{19, {V(1)}}, {19, {V(3)}}});
    frame.SetOpTarget(&ops);
    const char* choices[] = {"a", "b", "c", "d", "e", "f"};
    // Called on the frame directly, which runs its own sequence. Through op 13 the recorder would
    // take the call again.
    ASSERT_EQ(0, frame.ShowChoices(choices, 6, 0));
    // Nothing was waiting in the output (the recorder says handed over): the click wait ran.
    EXPECT_EQ("FlushText() ClickWait(0, 1)", ops.Joined());
    // Marks count from zero, so 1 and 3 disable the second and fourth choices, "b" and "d".
    const std::vector<std::pair<std::string, bool>> rows = {{"a", false}, {"b", true}, {"c", false},
                                                            {"d", true},  {"e", false}, {"f", false}};
    EXPECT_EQ(rows, list.items);
    EXPECT_EQ(6, frame.ChoiceCount());
    EXPECT_EQ(0, frame.choicesShown);
    // The marks are used up by the list they were set for; left standing, they would disable rows
    // of the next one. Five are checked because choices 0 to 4 are the ones that can be marked.
    for (std::int32_t n = 0; n < 5; ++n) EXPECT_FALSE(frame.ChoiceDisabled(n)) << n;
    ASSERT_EQ(1, frame.History().Count());
    const HistoryEntry* entry = frame.History().Entry(0);
    ASSERT_EQ(TextHistoryStore::kChoiceList, entry->kind);
    ASSERT_EQ(6u, entry->choices.size());
    // The history's flag runs the other way from the list's: 0 for the disabled "b" and 1 for "c",
    // which could be chosen.
    EXPECT_EQ(0, entry->choices[1].flag);
    EXPECT_EQ(1, entry->choices[2].flag);
}

// FlushText answers 0 when it handed text over, which is also the recorder's answer when a case
// sets none, and 1 when there was nothing. The wait depends on that, except when resuming, where
// the text was handed over before and the wait alone is taken up again.
TEST_F(TgsOpcodeTableTest, ShowChoicesWaitsOnlyForTextOrWhenResuming) {
    struct Case {
        const char* name;
        bool resuming;
        std::map<std::string, std::int32_t> results;
        std::int32_t result;
        std::string expected;
        std::size_t rows;
    };
    // The row count tells whether the list was touched. It starts with one old row, so 2 means
    // that it was replaced by "x" and "y", and 1 that the wait's result of 2 came back before the
    // list was emptied.
    const Case cases[] = {
        {"text handed over", false, {}, 0, "FlushText() ClickWait(0, 1)", 2},
        {"no text: no wait", false, {{"FlushText", 1}}, 0, "FlushText()", 2},
        {"resuming waits without handing over", true, {}, 0, "ClickWait(0, 1)", 2},
        {"the wait's result comes back before the list changes", false, {{"ClickWait", 2}}, 2,
         "FlushText() ClickWait(0, 1)", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ChoiceListDouble list;
        list.AddItem("old", false, -1);
        TgsFrame::WaitParts parts;
        parts.choices = &list;
        frame.SetWaitParts(parts);
        ops.calls.clear();
        ops.results = c.results;
        frame.Modes().resuming = c.resuming ? 1 : 0;
        const char* choices[] = {"x", "y"};
        EXPECT_EQ(c.result, frame.ShowChoices(choices, 2, 0));
        EXPECT_EQ(c.expected, ops.Joined());
        EXPECT_EQ(c.rows, list.items.size());
    }
}

// Op 19 drops numbers outside 0 to 4 without ending the run or calling the operation.
TEST_F(TgsOpcodeTableTest, ChoiceMarksCoverChoicesZeroToFour) {
    struct Case {
        std::int32_t n;
        std::string expected;
    };
    const Case cases[] = {{0, "MarkChoiceDisabled(0)"}, {4, "MarkChoiceDisabled(4)"}, {5, ""}, {-1, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        ops.calls.clear();
        Run({{19, {V(c.n)}}});
        EXPECT_EQ(c.expected, ops.Joined());
    }
    // The same limit seen from the frame's own marks: 5 leaves nothing behind and 2 sets its own
    // mark alone. Asking about 5 to 7 as well shows that a number past the last mark reads as not
    // disabled.
    frame.SetOpTarget(nullptr);
    Run({{19, {V(5)}}, {19, {V(2)}}});
    for (std::int32_t n = 0; n < 8; ++n) EXPECT_EQ(n == 2, frame.ChoiceDisabled(n)) << n;
}

// Op 12 names the current text and then settles the skip button. The setting is asked for only
// when the text is unread.
TEST_F(TgsOpcodeTableTest, ReadFlagNumberAndTheSkipButton) {
    struct Case {
        const char* name;
        bool read;
        std::uint8_t skipReadOnly;
        std::int32_t button5;
        std::string expected;
    };
    // For unread text, a setting of 1 stops skipping and disables the button, even one at 2, which
    // is pressed. Otherwise a button at 0 is raised to 1 and one at 2 is left alone, so that
    // reading on does not release a skip the player has switched on.
    const Case cases[] = {
        {"unread text with skip-read-only stops skip", false, 1, 2,
         "NameCurrentText(7) SettingByte(5) StopSkip() SetButtonState(5, 0)"},
        {"unread text without the setting enables a disabled button", false, 0, 0,
         "NameCurrentText(7) SettingByte(5) SetButtonState(5, 1)"},
        {"read text enables a disabled button", true, 1, 0, "NameCurrentText(7) SetButtonState(5, 1)"},
        {"read text leaves a pressed button", true, 1, 2, "NameCurrentText(7)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ops.calls.clear();
        ops.textRead = c.read;
        ops.settings[5] = c.skipReadOnly;
        ops.buttons[5] = c.button5;
        Run({{12, {V(7)}}});
        EXPECT_EQ(c.expected, ops.Joined());
    }
}

TEST_F(TgsOpcodeTableTest, ReadFlagNumberIsTheFramesCurrentText) {
    // Gives module M sixteen read flags and four choice flags, so the texts 7 and 8 below lie
    // within its table.
    host.files["SCRIPT\\TGS_INIT.DAT"] = testsupport::TgsInitFile({{"M", 16, 4}});
    ASSERT_EQ(0, frame.LoadInitFile("TGS_INIT.DAT"));
    frame.SetOpTarget(nullptr);
    // An empty program is enough to make M the current module, whose flags SetReadFlag then
    // changes.
    Run({});
    frame.SetReadFlag(7);
    // This run releases and reloads M, and flag 7 must still be set: read flags do not live in the
    // loaded module. Text 8 was never marked and has to answer 0, so the mode follows the number
    // and is not left at 1.
    Run({{12, {V(7)}}});
    EXPECT_EQ(7, frame.Scenario().readFlagNumber);
    EXPECT_EQ(1, frame.Modes().textRead);
    Run({{12, {V(8)}}});
    EXPECT_EQ(8, frame.Scenario().readFlagNumber);
    EXPECT_EQ(0, frame.Modes().textRead);
}

// Op 16 hands the text over, waits for a click and turns the page. The second argument of
// ClickWait tells whether there was text to wait for, and NewPage follows only if the wait
// returned 0.
TEST_F(TgsOpcodeTableTest, EndOfMessage) {
    struct Case {
        const char* name;
        bool resuming;
        bool clickWaitFlag;
        bool pageNumbering;
        std::map<std::string, std::int32_t> results;
        std::int32_t run;
        std::string expected;
    };
    // With page numbering on, the reveal setting is asked first: 0 finishes the reveals before the
    // text is handed over, 30 leaves them running. When resuming nothing is handed over, so
    // ClickWait gets the saved click-wait flag in place of what FlushText would have said.
    const Case cases[] = {
        {"text handed over", false, false, false, {}, 0, "FlushText() ClickWait(2, 1) NewPage()"},
        {"no text to hand over", false, false, false, {{"FlushText", 1}}, 0, "FlushText() ClickWait(2, 0) NewPage()"},
        {"numbered page shown at once finishes the reveals", false, false, true, {},
         0, "CheckSettingSkip() FinishAllReveals() FlushText() ClickWait(2, 1) NewPage()"},
        {"numbered page revealed slowly", false, false, true, {{"CheckSettingSkip", 30}}, 0,
         "CheckSettingSkip() FlushText() ClickWait(2, 1) NewPage()"},
        {"resuming takes the restored click-wait flag", true, true, false, {}, 0, "ClickWait(2, 1) NewPage()"},
        {"resuming without it", true, false, false, {}, 0, "ClickWait(2, 0) NewPage()"},
        {"the wait's result ends the run", false, false, false, {{"ClickWait", 2}}, 2, "FlushText() ClickWait(2, 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ops.calls.clear();
        ops.results = c.results;
        // Set before the run and still in force during it, since starting the script does not
        // clear these modes.
        frame.Modes().resuming = c.resuming ? 1 : 0;
        frame.Modes().clickWait = c.clickWaitFlag ? 1 : 0;
        frame.SetPageNumbering(c.pageNumbering);
        EXPECT_EQ(c.run, Run({{16, {}}}));
        EXPECT_EQ(c.expected, ops.Joined());
    }
}

// Op 17 does nothing while text is still in the output or no choices are set up, and the run goes
// on. Resuming passes over both conditions, because the wait had already begun when the game was
// saved.
TEST_F(TgsOpcodeTableTest, ChoiceWaitOnlyWithChoicesAndNoPendingText) {
    struct Case {
        const char* name;
        bool resuming;
        std::int32_t choices;
        const char* text;
        std::int32_t choiceWait;
        std::int32_t run;
        std::string expected;
    };
    const Case cases[] = {
        {"text still in the output buffer", false, 2, "abc", 0, 0, ""},
        {"no choices set up", false, 0, "", 0, 0, ""},
        {"choices and an empty buffer", false, 2, "", 0, 0, "ChoiceWait() NewPage()"},
        {"resuming waits whatever the buffer", true, 0, "abc", 0, 0, "ChoiceWait() NewPage()"},
        {"the wait's result ends the run", false, 2, "", 3, 3, "ChoiceWait()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ops.calls.clear();
        ops.results = {{"ChoiceWait", c.choiceWait}};
        frame.Modes().resuming = c.resuming ? 1 : 0;
        frame.SetChoiceCount(c.choices);
        // Starts at 1 so that the two outcomes can be told apart: cleared by an op that waits,
        // untouched by one that does nothing.
        frame.choicesShown = 1;
        EXPECT_EQ(c.run, Run({{17, {}}}, c.text));
        EXPECT_EQ(c.expected, ops.Joined());
        // The mark is cleared even when the wait's result of 3 ends the run before NewPage, so the
        // clearing does not depend on the page being turned.
        EXPECT_EQ(c.expected.empty() ? 1 : 0, frame.choicesShown);
    }
}

// The fourth operand of op 31 decides whether the text is handed over and waited for. Even with it
// set, the click wait and the new page are left out if FlushText had nothing to hand over.
TEST_F(TgsOpcodeTableTest, AnimatedMessage) {
    struct Case {
        const char* name;
        bool resuming;
        Operands operands;
        std::map<std::string, std::int32_t> results;
        std::int32_t run;
        std::string expected;
    };
    // Resuming skips the animation too, and goes straight to the wait. In the last case the
    // animation answers 3 and the wait 1, and the run returns 1: only the wait can end it.
    const Case cases[] = {
        {"resuming only waits", true, {S("m.txt"), V(300), V(1), V(1)}, {}, 0, "ClickWait(2, 1) NewPage()"},
        {"with its flag the text is handed over and waited for", false, {S("m.txt"), V(300), V(1), V(1)}, {}, 0,
         "FlushText() AnimateMessageWindow(\"m.txt\", 300, 1) ClickWait(2, 1) NewPage()"},
        {"nothing handed over, no wait", false, {S("m.txt"), Omit(), V(-1), V(1)}, {{"FlushText", 1}}, 0,
         "FlushText() AnimateMessageWindow(\"m.txt\", 500, -1)"},
        {"without its flag no wait", false, {S("m.txt")}, {}, 0, "AnimateMessageWindow(\"m.txt\", 500, 0)"},
        {"the animation's result is dropped, the wait's is not", false, {S("m.txt"), V(1), V(0), V(1)},
         {{"AnimateMessageWindow", 3}, {"ClickWait", 1}}, 1,
         "FlushText() AnimateMessageWindow(\"m.txt\", 1, 0) ClickWait(2, 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ops.calls.clear();
        ops.results = c.results;
        frame.Modes().resuming = c.resuming ? 1 : 0;
        EXPECT_EQ(c.run, Run({{31, c.operands}}));
        EXPECT_EQ(c.expected, ops.Joined());
    }
}

// With no click wait to mark the text afterwards, op 31 does so itself. Op 12 named text 5, so
// flag 5 must be set while its neighbour 4 stays clear, which would catch a number that is off by
// one.
TEST_F(TgsOpcodeTableTest, AnimatedMessageWithoutItsFlagMarksTheTextRead) {
    host.files["SCRIPT\\TGS_INIT.DAT"] = testsupport::TgsInitFile({{"M", 16, 4}});
    ASSERT_EQ(0, frame.LoadInitFile("TGS_INIT.DAT"));
    frame.SetOpTarget(nullptr);
    Run({{12, {V(5)}}, {31, {S("m.txt")}}});
    EXPECT_TRUE(frame.TestReadFlag(5));
    EXPECT_FALSE(frame.TestReadFlag(4));
}

// Op 75 with a position of -1 looks the slot up first. A filled slot just gets the new image, an
// empty one is also placed at preset 0, and a slot that does not exist ends the op. Given a
// position of 0 or more, it sets the image and places the slot without a look-up.
TEST_F(TgsOpcodeTableTest, SlotImageKeepsOrTakesAPosition) {
    struct Case {
        const char* name;
        bool exists;
        bool empty;
        Operands operands;
        std::string expected;
    };
    const Case cases[] = {
        {"a filled slot keeps its position", true, false, {V(2), S("A"), V(-1), V(1)},
         "LookUpSlot(2, 1, 0) SetSlotImage(2, \"A\", 1, 0, 0)"},
        {"an empty slot takes preset 0", true, true, {V(2), S("A"), V(-1), V(1)},
         "LookUpSlot(2, 1, 0) SetSlotImage(2, \"A\", 1, 0, 0) PlaceSlot(2, 0, 0, 1, 0)"},
        {"a bad index ends the op", false, true, {V(9), S("A"), V(-1)}, "LookUpSlot(9, 0, 0)"},
        {"a preset places", true, false, {V(1), S("A"), V(2), V(0), V(1), V(2)},
         "SetSlotImage(1, \"A\", 0, 2, 1) PlaceSlot(1, 2, 0, 0, 2)"},
        {"no name clears without placing", true, false, {V(1), Omit(), V(2)}, "SetSlotImage(1, null, 0, 0, 0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ops.calls.clear();
        // These two are the recorder's answer to LookUpSlot. The cases with a given position set
        // them too, but make no look-up that would use them.
        ops.slotExists = c.exists;
        ops.slotEmpty = c.empty;
        Run({{75, c.operands}});
        EXPECT_EQ(c.expected, ops.Joined());
    }
}

// A result other than 0 from the picture ends the op at once. For op 104 that leaves out the
// filter, the clearing of the slots and the transition. For op 107 the front page has already been
// copied to the back, but without the transition the unfinished back page is not brought to the
// front.
TEST_F(TgsOpcodeTableTest, BackPageOpsStopWhenTheirPictureFails) {
    ops.results = {{"SetBackgroundImage", 1}, {"SetSlotImage", 2}};
    Run({{104, {S("BG01"), V(500)}}});
    EXPECT_EQ("SetBackgroundImage(\"BG01\", 1)", ops.Joined());
    ops.calls.clear();
    Run({{107, {V(0), S("CH")}}});
    EXPECT_EQ("CopyFrontToBack() SetSlotImage(0, \"CH\", 1, 0, 0)", ops.Joined());
}

// Ops 0-11 are the executor's own and 15 is unused: through the vector they do nothing.
TEST_F(TgsOpcodeTableTest, ExecutorOpsAndOp15DoNothingThroughTheVector) {
    // Leaves "xy" in the output, so the length compared below is not simply 0 both times.
    Run({}, "xy");
    const std::uint32_t outputBefore = frame.Executor().outputLength;
    // A number and a string in pairs of kind and value, so that a handler which did act would find
    // plausible operands to act on.
    std::uint32_t operands[4] = {1, 0, 3, reinterpret_cast<std::uint32_t>("NAME")};
    frame.Executor().operandCount = 2;
    for (std::uint32_t opcode : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 15u}) {
        SCOPED_TRACE(opcode);
        EXPECT_EQ(0, frame.RunOpInText(opcode, operands));
    }
    EXPECT_EQ("", ops.Joined());
    // An op could also act by adding a deferred command to the output, which the recorder would
    // not see. The unchanged length rules that out.
    EXPECT_EQ(outputBefore, frame.Executor().outputLength);
}

// Until their parts are built the later operations answer "nothing done"; windows and bar
// switch their visibility at once.
TEST_F(TgsOpcodeTableTest, LaterPartsAnswerNothingDone) {
    // The methods are called on the frame itself, so these are its own answers and not the
    // recorder's. Callers depend on the exact values: several answer 0, while the menu and the
    // sound channel answer -1.
    EXPECT_EQ(0, frame.ShowHistoryScreen());
    EXPECT_EQ(-1, frame.ShowSystemMenu());
    EXPECT_EQ(0, frame.RebuildAfterLoad());
    EXPECT_EQ(0, frame.MoveChoicesOnto(2));
    EXPECT_EQ(-1, frame.LoadSoundChannel("SE", -1, 0));
    // Starts as false so that the check below proves LookUpSlot wrote it, even though the look-up
    // itself fails.
    bool empty = false;
    EXPECT_FALSE(frame.LookUpSlot(0, 0, 0, &empty));
    EXPECT_TRUE(empty);
    EXPECT_EQ(1, frame.ShowWindows(true, 5));
    // The second argument brings the bar along with the windows. Further down, the same call with
    // false shows the windows again and the bar stays hidden.
    frame.SetWindowsVisible(true, true);
    EXPECT_TRUE(frame.BarShown());
    EXPECT_EQ(1, frame.Placement(3).shown);
    // The fade is given 300 as its time and asked to wait, yet the windows and the bar are hidden
    // as soon as the call returns.
    EXPECT_EQ(0, frame.FadeWindows(false, TimeSpan::Of<300>(), true));
    EXPECT_FALSE(frame.BarShown());
    EXPECT_EQ(0, frame.Placement(0).shown);
    frame.SetWindowsVisible(true, false);
    EXPECT_FALSE(frame.BarShown());
}

// The limit counts characters and not bytes, and a title that is too long is cut and not refused.
TEST_F(TgsOpcodeTableTest, SceneTitleKeepsFortyCharacters) {
    frame.SetOpTarget(nullptr);
    const std::string ascii(45, 'x');
    Run({{18, {S(ascii)}}});
    EXPECT_EQ(std::string(40, 'x'), frame.SceneTitle());
    // A two-byte character counts as one: 39 single bytes and a pair fit, a second pair not.
    Run({{18, {S(std::string(39, 'y') + "あい")}}});
    EXPECT_EQ(std::string(39, 'y') + "あ", frame.SceneTitle());
    std::string wide;
    for (int i = 0; i < 42; ++i) wide += "場";
    Run({{18, {S(wide)}}});
    // Forty characters of two bytes each make 80 bytes, twice what the single-byte title above was
    // cut to. The last two of the 42 are dropped whole.
    EXPECT_EQ(80u, std::strlen(frame.SceneTitle()));
    EXPECT_EQ(wide.substr(0, 80), frame.SceneTitle());
    // An omitted title clears the old one; it does not leave it standing.
    Run({{18, {}}});
    EXPECT_STREQ("", frame.SceneTitle());
}

}  // namespace
