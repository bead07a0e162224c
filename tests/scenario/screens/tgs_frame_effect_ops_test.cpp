// The background and screen-effect ops (46-67, 111-114) against recording effects: which effect
// each op makes, on which page, in which handle and with which words; what the screen-effect
// slots record, and how they change, stop and are waited for; the animated and immediate paths
// leaving the same layer record.
#include <climits>
#include <cstring>
#include <functional>
#include <map>

#include "tests/scenario/screens/tgs_layer_effects_fixture.h"

namespace tgsscreen {
namespace SORAHANE_TEST_FILE {
namespace {

using testsupport::RecordingEffect;
using Event = testsupport::RecordingEffects::Event;

// A 64-bit real travels as two 32-bit words, low half first, so 1.0 is the pair 0, 0x3FF00000 in
// the sp_parts cases.
constexpr std::int32_t kOneLow = 0;
constexpr std::int32_t kOneHigh = 0x3FF00000;  // 1.0 as a 64-bit real
constexpr std::int32_t kText = INT32_MIN + 7;  // a word compared as a text, not as a number

// The slot values stay last and in slot order: the check subtracts kSlot0 to get a slot number, so
// kSlot2 gives 6 - 4 = 2.
enum class Held { kPage0, kPage1, kQuake0, kQuake1, kSlot0, kSlot1, kSlot2 };

// One op call and what it must leave behind. The words are the numbers handed to the effect's
// set-up, with kText marking a position that is checked through texts or nullTexts instead.
struct OpCase {
    const char* label;
    std::uint32_t opcode;
    std::vector<Operand> operands;
    std::string effect;
    std::int32_t targetPage;
    std::vector<std::int32_t> words;
    std::map<std::size_t, std::string> texts;  // "" with the position in nullTexts: null
    std::vector<std::size_t> nullTexts;
    Held held;
    // The slot record of a slot form: kind, p1-p6, and the name.
    std::vector<std::int32_t> record;
    std::string name;
};

// Stands for an operand the script left out, for which the op puts in its default: the rotation
// case omits its time and expects 1000 as word 5.
const Operand kAbsent = Operand::Absent();

class TgsEffectOpsTest : public TgsLayerEffectsTest {
protected:
    void* HandleOf(Held held) {
        switch (held) {
        case Held::kPage0: return frame->Background(0).effect;
        case Held::kPage1: return frame->Background(1).effect;
        case Held::kQuake0: return frame->Background(0).quakeEffect;
        case Held::kQuake1: return frame->Background(1).quakeEffect;
        case Held::kSlot0: return frame->ScreenEffect(0).effect;
        case Held::kSlot1: return frame->ScreenEffect(1).effect;
        case Held::kSlot2: return frame->ScreenEffect(2).effect;
        }
        return nullptr;
    }
    // The kind comes first, then p[0] to p[5], the same order in which the expected records are
    // written.
    std::vector<std::int32_t> Record(std::int32_t slot) {
        const TgsScreenEffectSlot& s = frame->ScreenEffect(slot);
        return {s.kind, s.p[0], s.p[1], s.p[2], s.p[3], s.p[4], s.p[5]};
    }
    // Every slot record and every live effect: what "changes nothing" compares.
    std::string Snapshot() {
        // Built as text so that one comparison covers everything and a mismatch can be read. For a
        // handle it notes just filled or empty; the set-up count at the end reveals an effect that
        // was swapped for another.
        std::string out;
        for (std::int32_t n = 0; n < 3; ++n) {
            for (std::int32_t w : Record(n)) out += std::to_string(w) + ",";
            out += std::string(frame->ScreenEffect(n).name) + ";";
            out += frame->ScreenEffect(n).effect ? "E;" : "-;";
        }
        return out + std::to_string(recording.setups.size()) + "/" + std::to_string(recording.LiveCount());
    }
};

TEST_F(TgsEffectOpsTest, EachOpMakesItsEffectWithItsWords) {
    // Ops 60, 61, 63 and 111 take a duration that doubles as a slot. Above 0 the effect is timed
    // and a page holds it; at 0 or below, the negated value names the slot, so the cross with -2
    // goes to slot 2 and its set-up gets a duration of 0. Ops 48 and 62 carry a slot number of
    // their own instead, with -1 for none.
    const std::vector<OpCase> cases = {
        {"zoom, defaults", 46, {"2.0"}, "bg_zoom", 0, {512, 288, kText, kText, 1000}, {{2, "2.0"}}, {3},
         Held::kPage0, {}, ""},
        {"zoom, back page", 46, {"1.5", 100, 50, 300, "-2", 1}, "bg_zoom", 1, {100, 50, kText, kText, 300},
         {{2, "1.5"}, {3, "-2"}}, {}, Held::kPage1, {}, ""},
        {"rotation", 47, {64, "2", 10, 20, kAbsent, "1", 1}, "bg_rot", 1, {10, 20, 64, kText, kText, 1000},
         {{3, "2"}, {4, "1"}}, {}, Held::kPage1, {}, ""},
        {"motion, timed", 48, {"(0,0)(10,10)", kAbsent, 1, 0, 1, 0, -1}, "bg_panime", 0,
         {kText, 1000, 1, 0, 1, 0, 1}, {{0, "(0,0)(10,10)"}}, {}, Held::kPage0, {}, ""},
        {"motion, slot 2", 48, {"(0,0)(5,5)", 400, 0, 1, 0, 1, 2}, "bg_panime", 1, {kText, 400, 0, 1, 0, 1, 0},
         {{0, "(0,0)(5,5)"}}, {}, Held::kSlot2, {2, 1, 400, 0, 1, 0, 0}, "(0,0)(5,5)"},
        {"blur, centre defaults", 50, {kAbsent, kAbsent, "1", "0", "2", "0.25"}, "bg_blur", 0,
         {0, 512, 288, kText, kText, kText, kText, 1000, 0, kText, kText, 0, 0, 0, 0, 0, 1},
         {{3, "1"}, {4, "0"}, {5, "2"}, {6, "0.25"}}, {9, 10}, Held::kPage0, {}, ""},
        {"blur, centre", 50, {100, 80, "1", "0", "2", "0", 700, 128, "0.5", 3, 1}, "bg_blur", 1,
         {0, 100, 80, kText, kText, kText, kText, 700, 128, kText, kText, 0, 0, 0, 3, 0, 1},
         {{3, "1"}, {4, "0"}, {5, "2"}, {6, "0"}, {9, "0.5"}}, {10}, Held::kPage1, {}, ""},
        {"blur, path", 51, {"(0,0)(100,50,2)", 1, kAbsent, 200, "1", 2, 0}, "bg_blur", 0,
         {kText, 1, 1000, 200, kText, kText, 0, 0, 0, 2, 0, 1}, {{0, "(0,0)(100,50,2)"}, {4, "1"}}, {5},
         Held::kPage0, {}, ""},
        {"blur, centre into the picture", 52,
         {10, 20, "1", "0", "1.5", "0", 600, 255, kAbsent, 1, 0, 5, 40, 1, 0, 0}, "bg_blur", 1,
         {0, 10, 20, kText, kText, kText, kText, 600, 255, kText, kText, 1, 0, 1, 5, 40, 0},
         {{3, "1"}, {4, "0"}, {5, "1.5"}, {6, "0"}}, {9, 10}, Held::kPage1, {}, ""},
        {"blur, centre from a file", 53,
         {"BG/BG03C.ELG", 10, 20, "1", "0", "1.5", "0", 600, 255, kAbsent, 0, 1, 2, 0, 0, 0, 0}, "bg_blur", 0,
         {0, 10, 20, kText, kText, kText, kText, 600, 255, kText, kText, 0, 1, 1, 2, 0, 0},
         {{3, "1"}, {4, "0"}, {5, "1.5"}, {6, "0"}, {10, "BG/BG03C.ELG"}}, {9}, Held::kPage0, {}, ""},
        {"blur, path into the picture", 54, {"(0,0)(9,9)", 0, 300, 99, kAbsent, 1, 1, 4, 25, 0, 0, 0}, "bg_blur",
         0, {kText, 0, 300, 99, kText, kText, 1, 1, 1, 4, 25, 0}, {{0, "(0,0)(9,9)"}}, {4, 5}, Held::kPage0, {}, ""},
        {"blur, path from a file", 55, {"PIC.ELG", "(1,1)(2,2)", 1, 300, 99, kAbsent, 0, 0, 0, 0, 1, 0, 0},
         "bg_blur", 1, {kText, 1, 300, 99, kText, kText, 0, 0, 1, 0, 0, 0}, {{0, "(1,1)(2,2)"}, {5, "PIC.ELG"}}, {4},
         Held::kPage1, {}, ""},
        {"noise", 59, {1, 128, 1, 0}, "noise", 0, {128, 19900, 1, 0}, {}, {}, Held::kSlot1, {1, 128, 1, 0, 0, 0, 0},
         ""},
        {"rast, timed", 60, {0, 10, 576, 1000, 1, 2000, 100, 200, 1}, "bg_rast", 1,
         {10, 576, 1000, 2000, 100, 200, 1, 1}, {}, {}, Held::kPage1, {}, ""},
        {"haze, slot 0", 60, {1, 99, 64, 500, 0, 0, 100, 200, 0}, "bg_haze", 0, {kText, 64, 500, 0, 100, 200, 0, 0},
         {{0, "(1,0,10)"}}, {}, Held::kSlot0, {5, 0, 99, 64, 500, 200, 0}, ""},
        {"haze, slot 2", 60, {2, 0, 32, 700, 1, -2, 0, 50, 1}, "bg_haze", 1, {kText, 32, 700, 0, 0, 50, 1, 0},
         {{0, "(1,0,20)"}}, {}, Held::kSlot2, {6, 1, 0, 32, 700, 50, 1}, ""},
        {"loop, timed on the back page", 61, {1, 2000, 3, 1}, "bg_loop", 1, {1, 2000, 3, 1}, {}, {}, Held::kPage0,
         {}, ""},
        {"loop, slot 1", 61, {2, 1500, -1, 0}, "bg_loop", 0, {2, 1500, 0, 0}, {}, {}, Held::kSlot1,
         {7, 0, 2, 1500, 0, 0, 0}, ""},
        {"parts, timed", 62, {"SYS/CA040.TXT", 500, 1, -1, 1, 0, 1}, "sp_parts", 1,
         {kText, 0, 0, 500, 0, kOneLow, kOneHigh, 1, 1, 0, 1, 0}, {{0, "SYS/CA040.TXT"}}, {}, Held::kPage1, {}, ""},
        {"parts, both pages in slot 0", 62, {"SYS/CA041.TXT", 300, 2, 0, 1, 1, 0}, "sp_parts", 0,
         {kText, 0, 0, 300, 1, kOneLow, kOneHigh, 0, 0, 1, 1, 1}, {{0, "SYS/CA041.TXT"}}, {}, Held::kSlot0,
         {9, 300, 1, 1, 2, 0, 0}, "SYS/CA041.TXT"},
        {"cross, timed", 63, {kAbsent, 2, 1, 1}, "bg_cross", 0, {2000, 2, 1, 1, 1}, {}, {}, Held::kPage0, {}, ""},
        {"cross, slot 2", 63, {500, -2, 2, 0}, "bg_cross", 0, {500, 0, 2, 0, 0}, {}, {}, Held::kSlot2,
         {10, 500, 2, 0, 0, 0, 0}, ""},
        {"paper", 64, {0, 0, 30, 1, "1.5", 1, 0}, "paper", 0, {30, 19950, 600, 1, kText, 1, 0}, {{4, "1.5"}}, {},
         Held::kSlot0, {11, 30, 1, 0, 0, 0, 0}, "1.5"},
        {"rain", 64, {2, 3, 80, 0, kAbsent, 0, 1}, "rain", 0, {80, 19950, 600, 0, kText, 0, 1}, {}, {4},
         Held::kSlot2, {14, 80, 0, 1, 0, 0, 0}, ""},
        {"quake, timed", 111, {4, 6, 800, "0.5", 1, 1, 0, 1}, "quake", 0, {0, 4, 6, 800, kText, 1, 1, 0, 0},
         {{4, "0.5"}}, {}, Held::kQuake1, {}, ""},
        {"quake, slot 0", 111, {4, 6, 0, kAbsent, 0, 1, 1, 0}, "quake", 0, {0, 4, 6, 0, kText, 0, 1, 1, 0}, {}, {4},
         Held::kSlot0, {3, 0, 4, 6, 0, 1, 1}, ""},
        {"quake with a wave, slot 1", 112, {3, 5, 2, -1, "0", 0, 1, 1, 0}, "quake", 0,
         {2, 3, 5, 0, kText, 0, 1, 1, 0}, {{4, "0"}}, {}, Held::kSlot1, {3, 2, 3, 5, 0, 1, 1}, ""},
    };
    for (const OpCase& c : cases) {
        SCOPED_TRACE(c.label);
        recording.Clear();
        ASSERT_EQ(0, RunOp(c.opcode, c.operands));
        const auto* setup = Setup(c.effect);
        ASSERT_NE(nullptr, setup);
        EXPECT_EQ(1u, recording.setups.size());
        // The target screen and the holding handle are checked apart because they can differ: the
        // timed loop is made on page 1 yet held by page 0, and the timed quake targets page 0 yet
        // sits in page 1's quake handle.
        EXPECT_EQ(frame->PageScreen(c.targetPage), setup->target);
        // A wrong length must end the test here, because the loop indexes the recorded words by
        // the expected count.
        ASSERT_EQ(c.words.size(), setup->words.words.size());
        for (std::size_t k = 0; k < c.words.size(); ++k) {
            if (c.words[k] == kText) continue;
            EXPECT_EQ(c.words[k], setup->words.words[k]) << "word " << k;
        }
        for (const auto& text : c.texts) EXPECT_EQ(text.second, setup->words.Text(text.first)) << text.first;
        // Null has to be told apart from a text: a zoom without its optional last text must pass
        // null as word 3, not an empty string.
        for (std::size_t k : c.nullTexts) EXPECT_TRUE(setup->words.IsNull(k)) << "word " << k << " null";
        ASSERT_NE(nullptr, setup->effect);
        EXPECT_EQ(static_cast<void*>(setup->effect), HandleOf(c.held));
        if (!c.record.empty()) {
            const std::int32_t slot = static_cast<std::int32_t>(c.held) - static_cast<std::int32_t>(Held::kSlot0);
            EXPECT_EQ(c.record, Record(slot));
            EXPECT_EQ(c.name, frame->ScreenEffect(slot).name);
        }
    }
}

// Ops 50/51 keep the end view and record it at once; 52-55 draw into the picture and leave the
// view alone.
TEST_F(TgsEffectOpsTest, OnlyTheBlursOverThePictureRecordAView) {
    ASSERT_EQ(0, frame->SetBackgroundImage("BG/BG03C.ELG", 0));
    ASSERT_EQ(0, RunOp(50, {512, 288, "1", "0", "2", "0"}));
    const BackgroundLayer& layer = frame->Background(0);
    // The end zoom of 2 shows an area of 512 by 288. Half of it lies on each side of the centre
    // 512, 288, so the view runs from 512 - 256 = 256 to 768 across and from 288 - 144 = 144 to
    // 432 down.
    EXPECT_EQ(256, layer.rect[0]);
    EXPECT_EQ(144, layer.rect[1]);
    EXPECT_EQ(256 + 512, layer.rect[2]);
    EXPECT_EQ(144 + 288, layer.rect[3]);
    // The picture is set afresh so that the view left by op 50 cannot be taken for one recorded by
    // op 52; rect[0] must read -1 afterwards.
    ASSERT_EQ(0, frame->SetBackgroundImage("BG/BG03C.ELG", 0));
    ASSERT_EQ(0, RunOp(52, {512, 288, "1", "0", "2", "0", 600, 255, kAbsent, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(-1, frame->Background(0).rect[0]);
    // Skipping, a blur into the picture does nothing at all.
    frame->Modes().skipMode = 1;
    recording.Clear();
    // Just the path and intoImage are set by hand. With both the set-up and the assist list empty,
    // neither the animated nor the immediate route has been taken, yet the call returns 0.
    EXPECT_EQ(0, frame->StartBgBlurPath([] {
        TgsBgBlurArgs args;
        args.path = "(0,0)(10,10)";
        args.intoImage = true;
        return args;
    }()));
    EXPECT_TRUE(recording.setups.empty());
    EXPECT_TRUE(recording.assists.empty());
    // A path of no usable point cannot be shown at once.
    TgsBgBlurArgs bad;
    // Skip mode is still on, but intoImage is not set this time, so the call does take the
    // immediate route and fails on the text with 2.
    bad.path = "no point";
    EXPECT_EQ(2, frame->StartBgBlurPath(bad));
}

// Ops 46, 47, 48 and 50 leave the same layer record whether they run animated, while skipping or
// with screen effects off; each test effect's end state is what its assist shows.
TEST_F(TgsEffectOpsTest, AnimatedAndImmediatePathsRecordTheSameFields) {
    recording.SetEndState("bg_zoom", {testsupport::kZoomShown[0], testsupport::kZoomShown[1],
                                      testsupport::kZoomShown[2], testsupport::kZoomShown[3]});
    // The end state serves the animated route and the assist answer the immediate one. Both say
    // 37, 21, the end point of the motion's path, so records that differ would point at the frame
    // and not at the test effects.
    recording.SetEndState("bg_panime", {37, 21});
    recording.SetAssistOut("bg_panime", {37, 21});
    struct PathCase {
        const char* label;
        std::uint32_t opcode;
        std::vector<Operand> operands;
        const char* effect;
    };
    const PathCase cases[] = {
        {"zoom", 46, {"2.0", 300, 200, 500, kAbsent, 1}, "bg_zoom"},
        {"rotation", 47, {96, "1.5", 40, 30, 500, kAbsent, 1}, "bg_rot"},
        {"motion", 48, {"(0,0)(37,21)", 500, 0, 0, 0, 1, -1}, "bg_panime"},
        {"blur, zoom", 50, {300, 200, "1", "0", "2", "0", 500, 255, kAbsent, 0, 1}, "bg_blur"},
        {"blur, turn", 50, {300, 200, "1", "0", "1.5", "0.25", 500, 255, kAbsent, 0, 1}, "bg_blur"},
    };
    enum Mode { kAnimated, kSkipping, kOff };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::vector<float>> records;
        for (Mode mode : {kAnimated, kSkipping, kOff}) {
            SCOPED_TRACE(mode);
            frame->Modes().skipMode = mode == kSkipping ? 1 : 0;
            // A 0 in settings[9] switches screen effects off. In the skipping run it stays 1, so
            // the two causes of the immediate route are tried apart.
            waits.settings[9] = mode == kOff ? 0 : 1;
            // Without the clear, the second and third runs would find the first run's values in
            // the layer and could match them without recording anything.
            frame->ClearBackground(0, 1);
            ASSERT_EQ(0, frame->SetBackgroundImage("BG/BG03C.ELG", 1));
            recording.Clear();
            ASSERT_EQ(0, RunOp(c.opcode, c.operands));
            EXPECT_EQ(mode == kAnimated, recording.LastSetup(c.effect) != nullptr);
            const BackgroundLayer& layer = frame->Background(1);
            // Read straight after the op with no step between, so the animated run must record its
            // end when it starts. The angle is compared just when a zoom is set; with a zoom of 0
            // it enters as 0, whatever the layer holds.
            records.push_back({static_cast<float>(layer.x), static_cast<float>(layer.y),
                               static_cast<float>(layer.rect[0]), static_cast<float>(layer.rect[1]),
                               static_cast<float>(layer.rect[2]), static_cast<float>(layer.rect[3]), layer.zoom,
                               static_cast<float>(layer.zoom != 0.0f ? layer.angle : 0)});
            // Ends the animated run's effect so that the next mode does not start with it still in
            // the handle.
            frame->StopPageEffect(1);
        }
        EXPECT_EQ(records[0], records[1]);
        EXPECT_EQ(records[0], records[2]);
        // Three untouched layers would also be equal, so the view, the zoom or x must have left
        // its reset value: rect[0] is entry 2, the zoom entry 6 and x entry 0.
        EXPECT_TRUE(records[0][2] != -1 || records[0][6] != 0.0f || records[0][0] != 0) << "something recorded";
    }
}

// A zoom, turn or motion given no time would show its end and refuse to run, leaving the layer
// record behind what is shown: it is applied at once instead, and recorded.
TEST_F(TgsEffectOpsTest, NoTimeAppliesTheEndAtOnce) {
    recording.SetAssistOut("bg_panime", {15, 9});
    ASSERT_EQ(0, frame->SetBackgroundImage("BG/BG03C.ELG", 0));
    // The time, the fourth argument, is 0. That alone leads to the immediate route, although
    // neither skip mode nor the setting asks for it here.
    EXPECT_EQ(0, frame->StartBgZoom("2.0", 300, 200, 0, nullptr, 0));
    EXPECT_EQ(testsupport::kZoomShown[0], frame->Background(0).rect[0]);
    EXPECT_EQ(0, frame->StartBgRot(64, "2", 5, 6, 0, nullptr, 0));
    EXPECT_EQ(2.0f, frame->Background(0).zoom);
    EXPECT_EQ(64, frame->Background(0).angle);
    EXPECT_EQ(0, frame->StartBgPanime(0, "(15,9)", 0, 0, 0, 0, 2));
    EXPECT_EQ(15, frame->Background(0).x);
    EXPECT_EQ(9, frame->Background(0).y);
    EXPECT_EQ(2, frame->ScreenEffect(2).kind) << "the slot is filled all the same";
    EXPECT_TRUE(recording.setups.empty());
    EXPECT_EQ(0u, recording.LiveCount());
}

// A running motion op prepares its page as every background command does: the screen effects
// that draw on that page stop, those on the other page run on.
TEST_F(TgsEffectOpsTest, AMotionStopsTheScreenEffectsOfItsPage) {
    // -1 puts the new motion in the page's own handle and 2 puts it in a slot; page 1's older
    // motion in slot 1 must go in both cases.
    for (const std::int32_t slot : {-1, 2}) {
        SCOPED_TRACE(slot);
        recording.Clear();
        ASSERT_EQ(0, frame->StartBgPanime(0, "(0,0)(1,1)", 100, 0, 0, 0, 0));
        ASSERT_EQ(0, frame->StartBgPanime(1, "(0,0)(1,1)", 100, 0, 0, 0, 1));
        RecordingEffect* const samePage = recording.LastLive("bg_panime");
        ASSERT_EQ(samePage, frame->ScreenEffect(1).effect);
        ASSERT_EQ(0, frame->StartBgPanime(1, "(0,0)(5,5)", 100, 0, 0, 0, slot));
        EXPECT_EQ(0, frame->ScreenEffect(1).kind);
        EXPECT_TRUE(recording.Finished(samePage));
        EXPECT_EQ(2, frame->ScreenEffect(0).kind) << "page 0's motion runs on";
        // The motion on page 0 was meant to survive, so it is stopped by hand to free its slot for
        // the next round.
        ASSERT_EQ(0, frame->StopScreenEffect(0, true));
        if (slot >= 0) ASSERT_EQ(0, frame->StopScreenEffect(slot, true));
    }
}

TEST_F(TgsEffectOpsTest, SlotsFillWithTheSettingOffAndWithoutAnEffect) {
    waits.settings[9] = 0;
    ASSERT_EQ(0, frame->StartNoise(0, 64, 1, 1));
    ASSERT_EQ(0, frame->StartWeather(1, 1, 20, 0, "2", 0, 1));
    ASSERT_EQ(0, frame->StartBgLoop(1, 3, 900, -2));
    EXPECT_TRUE(recording.setups.empty());
    EXPECT_EQ((std::vector<std::int32_t>{1, 64, 1, 1, 0, 0, 0}), Record(0));
    // Kind 12 is 11 plus the weather index 1; the paper and rain cases above follow the same sum,
    // with index 0 giving 11 and index 3 giving 14.
    EXPECT_EQ((std::vector<std::int32_t>{12, 20, 0, 1, 0, 0, 0}), Record(1));
    EXPECT_STREQ("2", frame->ScreenEffect(1).name);
    EXPECT_EQ((std::vector<std::int32_t>{7, 1, 3, 900, 0, 0, 0}), Record(2));
    EXPECT_EQ(1, frame->ChangeScreenEffect(0, 0, 1)) << "no live effect";
    EXPECT_EQ(1, frame->StopScreenEffect(2, false)) << "a dead effect cannot wind down";
    // The wind-down was refused with 1, yet the record is emptied all the same.
    EXPECT_EQ(0, frame->ScreenEffect(2).kind);
    // A refused set-up fills nothing.
    waits.settings[9] = 1;
    recording.RefuseSetup("snow", 3);
    // Index 2 makes snow, whose set-up is told to fail with 3; the caller sees 2, not that number.
    // The record slot 1 held from the earlier start is gone too, so a failed start does not bring
    // the old one back.
    EXPECT_EQ(2, frame->StartWeather(1, 2, 20, 0, nullptr, 1, 1));
    EXPECT_EQ(0, frame->ScreenEffect(1).kind);
    EXPECT_EQ(nullptr, frame->ScreenEffect(1).effect);
    EXPECT_EQ(0u, recording.LiveCount());
}

TEST_F(TgsEffectOpsTest, ChangeByKind) {
    ASSERT_EQ(0, frame->StartNoise(0, 64, 1, 1));
    ASSERT_EQ(0, frame->StartScreenParts("SYS/CA040.TXT", 100, 0, 1, 1, 0, 0));
    ASSERT_EQ(0, frame->StartQuakeEffect(0, 3, 3, -2, nullptr, 0, 1, 1, 0, 0));
    recording.SetChangeResult("noise", 5);
    // The effect's own answer, 5, comes back to the caller, and the new values still replace p[1]
    // and p[2] although that answer is not 0.
    EXPECT_EQ(5, frame->ChangeScreenEffect(0, 0, 1));
    ASSERT_EQ(1u, recording.changes.size());
    EXPECT_TRUE(recording.changes[0].variadic);
    // Noise gets the two bare values, while parts and weather below get a 1 ahead of them. In a
    // wind-down message that first word is 0.
    EXPECT_TRUE(recording.changes[0].Starts({0, 1}));
    EXPECT_EQ((std::vector<std::int32_t>{1, 64, 0, 1, 0, 0, 0}), Record(0));
    EXPECT_EQ(0, frame->ChangeScreenEffect(1, 0, 0));
    EXPECT_TRUE(recording.changes.back().Starts({1, 0, 0}));
    EXPECT_EQ((std::vector<std::int32_t>{9, 100, 0, 0, 0, 0, 0}), Record(1));
    const std::size_t before = recording.changes.size();
    // Refused before the effect is reached: the number of change calls stays the same and the
    // record keeps its values.
    EXPECT_EQ(2, frame->ChangeScreenEffect(2, 1, 1)) << "a quake takes no change";
    EXPECT_EQ(before, recording.changes.size());
    EXPECT_EQ((std::vector<std::int32_t>{3, 0, 3, 3, 0, 1, 1}), Record(2));
    for (std::int32_t index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        ASSERT_EQ(0, frame->StartWeather(2, index, 10, 0, nullptr, 1, 1));
        EXPECT_EQ(0, frame->ChangeScreenEffect(2, 1, 0));
        EXPECT_TRUE(recording.changes.back().Starts({1, 1, 0}));
    }
}

// "With atOnce, for a kind below 3, and for kind 3 with wave value 0" are three alternatives:
// each stops at once; every other kind is asked to wind down and stays in its handle.
TEST_F(TgsEffectOpsTest, StopAtOnceOrWindDown) {
    struct StopCase {
        const char* label;
        // Run inside the loop after Clear, so each case starts its effect just before stopping it.
        // Each one fills slot 1, either by slot number or by a duration of -1.
        std::function<void()> fill;
        const char* effect;
        bool atOnce;
        bool stopsAtOnce;
    };
    const StopCase cases[] = {
        {"noise", [&] { frame->StartNoise(1, 64, 1, 1); }, "noise", false, true},
        {"motion", [&] { frame->StartBgPanime(0, "(0,0)(1,1)", 100, 0, 0, 0, 1); }, "bg_panime", false, true},
        {"jittering quake", [&] { frame->StartQuakeEffect(0, 3, 3, -1, nullptr, 0, 1, 1, 0, 0); }, "quake", false,
         true},
        {"waving quake", [&] { frame->StartQuakeEffect(1000, 3, 3, -1, nullptr, 0, 1, 1, 0, 0); }, "quake", false,
         false},
        {"waving quake at once", [&] { frame->StartQuakeEffect(1000, 3, 3, -1, nullptr, 0, 1, 1, 0, 0); }, "quake",
         true, true},
        {"rast", [&] { frame->StartBgRastHaze(0, 0, 4, 100, 500, -1, 0, 0, 0); }, "bg_rast", false, false},
        {"loop", [&] { frame->StartBgLoop(0, 0, 500, -1); }, "bg_loop", false, false},
        {"parts", [&] { frame->StartScreenParts("P.TXT", 1, 0, 1, 1, 1, 0); }, "sp_parts", false, false},
        {"snow", [&] { frame->StartWeather(1, 2, 5, 0, nullptr, 1, 1); }, "snow", false, false},
        {"snow at once", [&] { frame->StartWeather(1, 2, 5, 0, nullptr, 1, 1); }, "snow", true, true},
    };
    // Set once, so Clear in the loop has to leave it in place. The 6 shows that the effect's
    // answer to a wind-down is passed on; the other effects give 0.
    recording.SetChangeResult("quake", 6);
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.label);
        recording.Clear();
        c.fill();
        RecordingEffect* effect = recording.LastLive(c.effect);
        ASSERT_NE(nullptr, effect);
        ASSERT_EQ(effect, frame->ScreenEffect(1).effect);
        const std::int32_t result = frame->StopScreenEffect(1, c.atOnce);
        // The record empties in both outcomes, so a slot that is winding down has kind 0 with its
        // handle still filled. Op 67 is tested on just this state further down.
        EXPECT_EQ(0, frame->ScreenEffect(1).kind);
        if (c.stopsAtOnce) {
            EXPECT_EQ(0, result);
            EXPECT_EQ(nullptr, frame->ScreenEffect(1).effect);
            EXPECT_TRUE(recording.Finished(effect));
            EXPECT_TRUE(recording.changes.empty());
        } else {
            EXPECT_EQ(std::string(c.effect) == "quake" ? 6 : 0, result);
            EXPECT_EQ(effect, frame->ScreenEffect(1).effect) << "winding down";
            ASSERT_EQ(1u, recording.changes.size());
            EXPECT_TRUE(recording.changes[0].variadic);
            EXPECT_EQ(0, recording.changes[0].words[0]);
            // A stop at once must still work on a slot whose kind is already 0 and clear its
            // handle, so that the next case starts empty.
            frame->StopScreenEffect(1, true);
            Step();  // a cancelled task is deleted by the scheduler's next run
            EXPECT_EQ(0u, recording.LiveCount());
        }
    }
}

// A waving quake asked to stop runs on to the end of its wave: op 67 waits for it. A slot that
// still holds its persistent effect is stopped at once instead.
TEST_F(TgsEffectOpsTest, WaitForASlot) {
    ASSERT_EQ(0, RunOp(112, {3, 3, 500, 0, kAbsent, 0, 1, 1, 0}));  // a duration of 0 names slot 0
    ASSERT_EQ(0, RunOp(112, {3, 3, 500, -1, kAbsent, 0, 1, 1, 0}));
    RecordingEffect* quake = recording.LastLive("quake");
    ASSERT_EQ(quake, frame->ScreenEffect(1).effect);
    // The wave operand was 500, not 0, so the quake winds down and stays in the handle for op 67
    // to wait on.
    ASSERT_EQ(0, RunOp(66, {1, 0}));
    ASSERT_EQ(quake, frame->ScreenEffect(1).effect);
    // The limit counts from the effect's first step, so the steps already taken are added to get
    // four more.
    quake->EndAfterSteps(quake->steps + 4);
    const int framesBefore = stepping.frames;
    EXPECT_EQ(0, RunOp(67, {1, 0}));
    EXPECT_EQ(nullptr, frame->ScreenEffect(1).effect);
    EXPECT_GE(stepping.frames - framesBefore, 4) << "it waited for the wave's end";
    EXPECT_FALSE(recording.Finished(quake)) << "it ended by itself";

    ASSERT_EQ(0, RunOp(60, {0, 4, 100, 500, 0, -2, 0, 0, 0}));
    RecordingEffect* rast = recording.LastLive("bg_rast");
    const int framesAtStop = stepping.frames;
    // Slot 2 was not asked to stop first, so its kind is still set and there is no end to wait
    // for.
    EXPECT_EQ(0, RunOp(67, {2, 0}));
    EXPECT_EQ(framesAtStop, stepping.frames) << "no wait for a persistent effect";
    EXPECT_EQ(nullptr, frame->ScreenEffect(2).effect);
    EXPECT_EQ(0, frame->ScreenEffect(2).kind);
    EXPECT_TRUE(recording.Finished(rast));

    // Slot 0 still runs its quake: a slot of 3 or any other number changes nothing.
    const std::string before = Snapshot();
    // Unlike the other slot calls, the wait answers 0 for a bad slot, so the snapshot is what
    // shows that nothing happened.
    for (std::int32_t slot : {3, -1, INT_MIN, INT_MAX}) {
        EXPECT_EQ(0, RunOp(67, {slot, 1}));
        EXPECT_EQ(0, frame->WaitScreenEffect(slot, true));
    }
    EXPECT_EQ(before, Snapshot());
}

// A slot outside 0-2 is refused by every slot op (1) with nothing changed, and "-slot" operands
// are negated without overflow: the smallest word names no slot.
TEST_F(TgsEffectOpsTest, SlotsOutsideTheTableChangeNothing) {
    // Slots 0, 1 and 2 are filled first, so that a stray write to one of them alters the snapshot.
    // The loop reaches slot 1 through its duration of -1.
    ASSERT_EQ(0, frame->StartNoise(0, 64, 1, 1));
    ASSERT_EQ(0, frame->StartBgLoop(0, 0, 500, -1));
    ASSERT_EQ(0, frame->StartWeather(2, 1, 5, 0, "1", 1, 1));
    const std::string before = Snapshot();
    for (std::int32_t slot : {-1, 3, INT_MIN}) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(1, frame->StartNoise(slot, 64, 1, 1));
        EXPECT_EQ(1, frame->StartWeather(slot, 1, 5, 0, nullptr, 1, 1));
        EXPECT_EQ(1, frame->ChangeScreenEffect(slot, 0, 0));
        EXPECT_EQ(1, frame->StopScreenEffect(slot, true));
        EXPECT_EQ(1, frame->StopScreenEffect(slot, false));
        // The methods above report 1, but the op itself returns 0, so a bad slot does not surface
        // as a failed op.
        EXPECT_EQ(0, RunOp(59, {slot, 64, 1, 1}));
        EXPECT_EQ(0, RunOp(64, {slot, 1, 5, 0, kAbsent, 1, 1}));
        EXPECT_EQ(0, RunOp(65, {slot, 0, 0}));
        EXPECT_EQ(0, RunOp(66, {slot, 1}));
        EXPECT_EQ(before, Snapshot());
    }
    // -3 names slot 3, the first past the table. INT_MIN has no positive counterpart in 32 bits,
    // so negating it plainly would overflow.
    for (std::int32_t duration : {INT_MIN, -3}) {
        SCOPED_TRACE(duration);
        EXPECT_EQ(1, frame->StartBgRastHaze(0, 0, 4, 100, 500, duration, 0, 0, 0));
        EXPECT_EQ(1, frame->StartBgLoop(0, 0, 500, duration));
        EXPECT_EQ(1, frame->StartBgCross(500, duration, 0, 0));
        EXPECT_EQ(1, frame->StartQuakeEffect(0, 3, 3, duration, nullptr, 0, 1, 1, 0, 0));
        EXPECT_EQ(0, RunOp(60, {0, 4, 100, 500, 0, duration, 0, 0, 0}));
        EXPECT_EQ(0, RunOp(61, {0, 500, duration, 0}));
        EXPECT_EQ(0, RunOp(63, {500, duration, 0, 0}));
        EXPECT_EQ(0, RunOp(111, {3, 3, duration, kAbsent, 0, 1, 1, 0}));
        EXPECT_EQ(0, RunOp(112, {3, 3, 500, duration, kAbsent, 0, 1, 1, 0}));
        EXPECT_EQ(before, Snapshot());
    }
    // Other refusals of the Part: a bad index, a long name, parts on canvas 1 when timed.
    const std::string longName(48, 'A');
    // Op 60 is used with index 0 to 2 and weather with 0 to 3, so 3 here and 4 on the next line
    // are the first values past each range.
    EXPECT_EQ(1, frame->StartBgRastHaze(0, 3, 4, 100, 500, -1, 0, 0, 0));
    EXPECT_EQ(1, frame->StartWeather(1, 4, 5, 0, nullptr, 1, 1));
    // A text of 48 characters is too long, and each method has its own code for it: 1 for weather,
    // 3 for parts and 2 for a motion.
    EXPECT_EQ(1, frame->StartWeather(1, 0, 5, 0, longName.c_str(), 1, 1));
    EXPECT_EQ(3, frame->StartScreenParts(longName.c_str(), 1, 0, 1, 1, 1, 0));
    EXPECT_EQ(2, frame->StartScreenParts("P.TXT", 1, 0, -1, 1, 1, 0));
    EXPECT_EQ(1, frame->StartScreenParts(nullptr, 1, 0, 1, 1, 1, 0));
    EXPECT_EQ(2, frame->StartBgPanime(0, longName.c_str(), 100, 0, 0, 0, 1));
    EXPECT_EQ(1, frame->StartBgPanime(0, "(0,0)", 100, 0, 0, 0, 3));
    // Several of these calls aimed at slot 1 while its loop was live. The loop must survive, so
    // the arguments have to be checked before the old effect is let go.
    EXPECT_EQ(before, Snapshot());
}

// Op 57 and 58 wait for and stop the page's effect; op 113 and 114 the page's quake.
TEST_F(TgsEffectOpsTest, PageEffectWaitAndStopOps) {
    // A duration of 2 makes this a timed loop, so page 0 holds it and op 57 can wait for it.
    ASSERT_EQ(0, RunOp(61, {0, 500, 2, 0}));
    RecordingEffect* loop = recording.LastLive("bg_loop");
    loop->EndAfterSteps(3);
    EXPECT_EQ(0, RunOp(57, {0, 0}));
    EXPECT_EQ(nullptr, frame->Background(0).effect);
    ASSERT_EQ(0, RunOp(47, {0, kAbsent, 0, 0, 1000, kAbsent, 1}));
    RecordingEffect* rot = recording.LastLive("bg_rot");
    EXPECT_EQ(0, RunOp(58, {1}));
    Step();
    EXPECT_TRUE(recording.Before(rot, Event::kFinished, Event::kDeleted));
    ASSERT_EQ(0, RunOp(111, {2, 2, 400, kAbsent, 0, 1, 1, 1}));
    RecordingEffect* quake = recording.LastLive("quake");
    EXPECT_EQ(0, RunOp(114, {1}));
    EXPECT_EQ(nullptr, frame->Background(1).quakeEffect);
    // Finishing happens inside the stop itself, so no step is needed to see it; just the deletion
    // waits for the scheduler.
    EXPECT_TRUE(recording.Finished(quake));
    // A quake refused at set-up (2) or unknown (1): the handle stays empty.
    recording.RefuseSetup("quake", 5);
    EXPECT_EQ(2, frame->StartQuakeEffect(0, 3, 3, 400, nullptr, 0, 1, 1, 0, 0));
    EXPECT_EQ(nullptr, frame->Background(0).quakeEffect);
    // This takes away the effects and their assists, so nothing that needs them can follow in this
    // test. From here a start gives 1 and applying an end state at once gives -2.
    registry.UnloadAll();
    EXPECT_EQ(1, frame->StartBgRot(0, nullptr, 0, 0, 100, nullptr, 0));
    EXPECT_EQ(-2, frame->ApplyBgPanime("(0,0)", 0)) << "no assist";
    EXPECT_EQ(-2, frame->ApplyBgBlurText(0, 0, "2", nullptr, 0));
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
}  // namespace tgsscreen
