// Commands 685-722 on the real panel, group and parts: the exact calls each creation makes on the
// panel with its options given or switched off, words that name no object, the dispatch by part
// type, the panel's canvas and deletions, the group's state words, and the pins and the notice
// that keep what parts hold safe from script releases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "framework/app/framework_app.h"
#include "framework/app/text_receiver.h"
#include "framework/runtime/time_span.h"
#include "game/commands/surface_resolution.h"
#include "scenario/text/game_part_group.h"
#include "scenario/ui/select_list_part.h"
#include "scenario/ui/slider_part_base.h"
#include "game/script/script_engine.h"
#include "tests/game/commands/script_call_program.h"
#include "tests/game/commands/ui_part_command_fixture.h"
#include "tests/support/refused_span_words.h"

namespace uicmdtest {
namespace SORAHANE_TEST_FILE {
namespace {

// Stand-ins in the tables, replaced by live words before the call.
constexpr std::uint32_t kF = 0xFEED0001;  // a listed font, "F"
constexpr std::uint32_t kR = 0xFEED0002;  // a second listed font, "R"
constexpr std::uint32_t kS = 0xFEED0003;  // a surface with an image, "I"
constexpr std::uint32_t kL = 0xFEED0004;  // a live part of the panel, "L"
// The values of kA, kB and kC must stay consecutive, because Live subtracts kA from a word to get
// its index in m_texts.
constexpr std::uint32_t kA = 0xFEED0011;  // the text "a.bmp"
constexpr std::uint32_t kB = 0xFEED0012;  // the text "b.bmp"
constexpr std::uint32_t kC = 0xFEED0013;  // the text "c.bmp"
// As the first word of an option group this switches the group off for 685 to 689, 691 to 694 and
// 700. For 696, 697 and 699 the switch is kMinus instead, and 0xFFFF is an ordinary word there.
constexpr std::uint32_t kOff = 0xFFFF;
// The word form of -1. Besides being a switch, it is the index the tests hand to 716 when the
// place in the group does not matter.
constexpr std::uint32_t kMinus = 0xFFFFFFFF;

class UiPartCommands : public UiPartCommandTest {
protected:
    // The base is set up first because everything made here goes through its device and panel. The
    // names handed to the port are what the expected call strings contain: a call that receives
    // m_font's object is recorded with F, not with an address.
    void SetUp() override {
        UiPartCommandTest::SetUp();
        m_font = NewFont();
        m_ruby = NewFont(8);
        m_surface = NewImage(32, 16);
        m_leader = NewFrameButton();
        // A creation answers 0 when it is refused, so a zero word here would make kL mean "no
        // leader" and the rows that pass a leader would test the wrong thing.
        ASSERT_NE(0u, m_leader);
        port.Name(FontOf(m_font), "F");
        port.Name(FontOf(m_ruby), "R");
        port.Name(m_device.FindImage(m_surface), "I");
        port.Name(Part(m_leader), "L");
        m_texts = {Text("a.bmp"), Text("b.bmp"), Text("c.bmp")};
        // TakeCalls returns the recorded calls and empties the record. Doing it last means the
        // first TakeCalls in a test holds that test's calls alone.
        port.TakeCalls();
    }
    std::vector<std::uint32_t> Live(std::vector<std::uint32_t> words) {
        for (std::uint32_t& w : words) {
            if (w == kF) w = m_font;
            if (w == kR) w = m_ruby;
            if (w == kS) w = m_surface;
            if (w == kL) w = m_leader;
            // For example kC is 0xFEED0013 and kA is 0xFEED0011, so kC becomes m_texts[2], the
            // word of "c.bmp".
            if (w >= kA && w <= kC) w = m_texts[w - kA];
        }
        return words;
    }

    // These are script words, not pointers. A test that has released one of the objects must store
    // a new word here before it translates another row that uses it.
    std::uint32_t m_font = 0, m_ruby = 0, m_surface = 0, m_leader = 0;
    std::vector<std::uint32_t> m_texts;
};

// Words are narrowed on the way to the panel: in the first 687 row the switch word 5 becomes the
// flag 1 and 0x104 becomes its low byte 4. With the switch off, the words behind it are replaced
// by fixed values, so 687 passes 0, 1, 2, 255, 0 although the row holds three nines.
TEST_F(UiPartCommands, EachCreationPassesItsWordsInOrderWithOptionsGivenOrSwitchedOff) {
    // 694 has two switches that work apart. The word at index 5 governs the texts and numbers up
    // to the second 'a.bmp', the word at index 12 the last group. Switching one off leaves the
    // other group's words as given, which is why 694 has three rows.
    const struct {
        int opcode;
        std::vector<std::uint32_t> words;
        // The text must match the port's own number format: 0xFF00 is recorded as 65280, while
        // 0xFF0000 is recorded in hexadecimal.
        const char* call;
    } cases[] = {
        {685, {10, 20, 80, 24, 1, kA, kF, 5}, "NewTextButton(10, 20, 80, 24, 1, 'a.bmp', F, 5)"},
        {685, {10, 20, 80, 24, kOff, kA, kF, 5}, "NewTextButton(10, 20, 80, 24, 0, null, null, 0)"},
        {686, {1, 2, kA, 0, 7, 0x1203, 4, 5, 6}, "NewImageButton(1, 2, 'a.bmp', 0, 1, 3, 255, 4, 5, 6)"},
        {686, {1, 2, kA, kOff, 9, 9, 9, 9, 9}, "NewImageButton(1, 2, 'a.bmp', 0, 1, 2, 255, -1, -1, 0)"},
        {687, {1, 2, kS, 5, 0, 0x104, 7}, "NewImageObjectButton(1, 2, I, 1, 0, 4, 255, 7)"},
        {687, {1, 2, kS, kOff, 9, 9, 9}, "NewImageObjectButton(1, 2, I, 0, 1, 2, 255, 0)"},
        {688, {1, 2, kA, 0x103, 1, kL, 0x105, 4, 5, 6}, "NewCheckPart(1, 2, 'a.bmp', 3, 1, L, 5, 255, 4, 5, 6)"},
        {688, {1, 2, kA, 3, kOff, kL, 9, 9, 9, 9}, "NewCheckPart(1, 2, 'a.bmp', 3, 0, null, 2, 255, -1, -1, 0)"},
        {689, {1, 2, kS, 3, 1, kL, 0x105, 6}, "NewCheckPartFromImage(1, 2, I, 3, 1, L, 5, 255, 6)"},
        {689, {1, 2, kS, 3, kOff, kL, 9, 9}, "NewCheckPartFromImage(1, 2, I, 3, 0, null, 2, 255, 0)"},
        {690, {1, 2, 30, 40, 0xFF0000, 0xFF00, 0xFF, 9}, "NewFrameButtonPart(1, 2, 30, 40, 0xFF0000, 65280, 255, 9)"},
        {691, {1, 2, kF, 20, 3, 0, 7}, "NewTextBoxPart(1, 2, F, 20, 3, 0, 7)"},
        {691, {1, 2, kF, 20, kOff, 0, 7}, "NewTextBoxPart(1, 2, F, 20, 2, 1, 0)"},
        {692, {1, 2, kF, 3, 40, 5, 6, 1, 8}, "NewTextBoxPartEx(1, 2, F, 3, 40, 5, 6, 1, 8)"},
        {692, {1, 2, kF, 3, 40, kOff, 6, 0, 8}, "NewTextBoxPartEx(1, 2, F, 3, 40, 2, 2, 1, 0)"},
        {693, {1, 2, 1, 20, 0x111111, 0x222222, 0x333333, 0x444444, 0x555555, 9},
         "NewSliderPart(1, 2, 1, 20, 0x111111, 0x222222, 0x333333, 0x444444, 0x555555, 9)"},
        {693, {1, 2, 0, kOff, 9, 9, 9, 9, 9, 9},
         "NewSliderPart(1, 2, 0, 16, 0xD4D0C8, 0xE2DFDA, 0x400080FF, 0x4000FF80, 0, 0)"},
        {694, {1, 2, 3, 4, kA, 5, 6, kB, 7, 8, kC, kA, 1, 0, 0x102, 9, 10, 11},
         "NewSliderPartEx(1, 2, 3, 4, 'a.bmp', 5, 6, 'b.bmp', 7, 8, 'c.bmp', 'a.bmp', 1, 0, 2, 255, 9, 10, 11)"},
        {694, {1, 2, 3, 4, kA, kOff, 6, kB, 7, 8, kC, kA, 1, 0, 0x102, 9, 10, 11},
         "NewSliderPartEx(1, 2, 3, 4, 'a.bmp', 0, 0, null, 0, 0, null, null, 1, 0, 2, 255, 9, 10, 11)"},
        {694, {1, 2, 3, 4, kA, 5, 6, kB, 7, 8, kC, kA, kOff, 0, 0x102, 9, 10, 11},
         "NewSliderPartEx(1, 2, 3, 4, 'a.bmp', 5, 6, 'b.bmp', 7, 8, 'c.bmp', 'a.bmp', 0, 1, 2, 255, -1, -1, 0)"},
        {696, {1, 2, 300, 100, kF, kR, kA, kB, kC, 9},
         "NewTextWindowPart(1, 2, 300, 100, F, R, 'a.bmp', 'b.bmp', 'c.bmp', 9)"},
        {696, {1, 2, 300, 100, kF, kMinus, kA, kB, kC, 9},
         "NewTextWindowPart(1, 2, 300, 100, F, null, null, null, null, 0)"},
        {697, {1, 2, 300, 100, kF, kR, kA, kB, kC, 9},
         "NewSobMessageWindow(null, S, 1, 2, 300, 100, F, R, 'a.bmp', 'b.bmp', 'c.bmp', 9)"},
        {697, {1, 2, 300, 100, kF, kMinus, kA, kB, kC, 9},
         "NewSobMessageWindow(null, S, 1, 2, 300, 100, F, null, null, null, null, 0)"},
        {698, {1, 2, 200, 20, 4, kF, 9}, "NewListPart(1, 2, 200, 20, 4, F, 9)"},
        {699, {1, 2, 30, 40, 5, 6, 1, 0}, "NewHitRectPart(1, 2, 30, 40, 5, 6, 1, 0)"},
        {699, {1, 2, 30, 40, kMinus, 6, 1, 1}, "NewHitRectPart(1, 2, 30, 40, -1, -1, 0, 0)"},
        // 0xFFFF is no switch for 699: it is the focus point's x.
        {699, {1, 2, 30, 40, kOff, 6, 1, 1}, "NewHitRectPart(1, 2, 30, 40, 65535, 6, 1, 1)"},
        {700, {1, 2, kF, 20, 200, kA, 3, 4, 100, 5, 6, 0x101, kB, 7, 8},
         "NewSelectListPart(F, 20, 200, 1, 2, 'a.bmp', 3, 4, 100, 5, 6, 1, 'b.bmp', 7, 8)"},
        {700, {1, 2, kF, 20, 200, kA, 3, 4, 100, 5, 6, kOff, kB, 7, 8},
         "NewSelectListPart(F, 20, 200, 1, 2, 'a.bmp', 3, 4, 100, 5, 6, 2, null, 3, 0)"},
        {701, {kA, 0x103, 4, 5, 9}, "NewHitMapPart('a.bmp', 3, 4, 5, 1)"},
    };
    // The expected value is a list of one string, so a command that called the panel twice, or not
    // at all, fails as well as one that passed a wrong argument.
    for (const auto& c : cases) {
        // The answer is not compared. The port records a call even when the panel then refuses the
        // part, as it does for 686, whose picture file does not exist.
        Call(c.opcode, Live(c.words));
        EXPECT_EQ(std::vector<std::string>{c.call}, port.TakeCalls()) << "opcode " << c.opcode;
    }
}

// The answer tells what was wrong: a missing surface in 687 or 689 gives -1, while a bad font or a
// bad leader gives 0, the same as a refused creation. In each case the port must have recorded
// nothing, so the word was refused before the panel was asked.
TEST_F(UiPartCommands, WordsThatNameNoObjectFailBeforeThePanel) {
    // The font, the image and the part below are made and then deleted, so their words once named
    // real objects and are now stale.
    const std::uint32_t font = NewFont();
    ASSERT_EQ(0, ReleaseFont(font));
    const std::uint32_t image = NewImage(8, 8);
    ASSERT_EQ(0, ReleaseSurface(image));
    const std::uint32_t part = NewFrameButton();
    // 715 takes the address of a script variable, not the part's word. It clears that variable,
    // while the local copy in part keeps the old word for the rows below.
    ASSERT_EQ(0, Call(715, {Variable(part)}));
    port.TakeCalls();
    // The address of a text is a readable word in script memory that names no font, surface or
    // part, so it stands for a forged one.
    const std::uint32_t bad = Text("not an object");
    const struct {
        const char* what;
        int opcode;
        std::vector<std::uint32_t> words;
        std::int32_t result;
    } cases[] = {
        {"687 without a surface", 687, {1, 2, 0, kOff}, -1},
        {"687 on a released image", 687, {1, 2, image, kOff}, -1},
        {"687 on a font word", 687, {1, 2, kF, kOff}, -1},
        {"689 without a surface", 689, {1, 2, 0, 3, kOff}, -1},
        {"689 on a forged word", 689, {1, 2, bad, 3, kOff}, -1},
        {"685 with a released font", 685, {1, 2, 80, 24, 0, 0, font, 0}, 0},
        {"691 with a forged font", 691, {1, 2, bad, 20, kOff}, 0},
        {"696 whose ruby font is 0xFFFF (not -1)", 696, {1, 2, 300, 100, kF, kOff, 0, 0, 0, 0}, 0},
        {"698 with a released font", 698, {1, 2, 200, 20, 4, font, 0}, 0},
        {"700 with a forged font", 700, {1, 2, bad, 20, 200, kA, 0, 0, 100, 0, 0, kOff}, 0},
        {"688 led by a deleted part", 688, {1, 2, kA, 0, 0, part, 0, 0, 0, 0}, 0},
        {"689 led by a forged word", 689, {1, 2, kS, 0, 0, bad, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        // Live translates only the good words of a row, such as kF and kS. That way a row fails
        // because of its one bad word and not because of the others.
        EXPECT_EQ(c.result, Call(c.opcode, Live(c.words))) << c.what;
        EXPECT_TRUE(port.TakeCalls().empty()) << c.what;
    }
    // A text word outside script memory is no text, and not the left-out one: refused before
    // the panel, where 0 leaves the name out.
    EXPECT_EQ(0, Call(701, {16, 3, 4, 5, 1}));
    EXPECT_TRUE(port.TakeCalls().empty());
    Call(701, {0, 3, 4, 5, 1});
    EXPECT_EQ(std::vector<std::string>{"NewHitMapPart(null, 3, 4, 5, 1)"}, port.TakeCalls());
}

// Shows that the word a creation answers can be looked up in the panel at once and leads to a part
// of the expected type.
TEST_F(UiPartCommands, CreatedPartsAreLiveWordsOfTheirTypeAndRefusedOnesAnswerZero) {
    const struct {
        int opcode;
        // Rows that switch an option off end at the switch word, because the words behind it do
        // not reach the panel.
        std::vector<std::uint32_t> words;
        std::int32_t type;  // -1: refused
    } cases[] = {
        {685, {10, 20, 80, 24, 0, kA, kF, 5}, kUiTextButton},
        // A drawn button narrower than 8 pixels without a font is refused by the part itself.
        {685, {10, 20, 4, 24, kOff}, -1},
        {687, {1, 2, kS, kOff}, kUiTextButton},
        {689, {1, 2, kS, 0, kOff}, kUiCheck},
        {690, {1, 2, 30, 40, 1, 2, 3, 0}, kUiFrameButton},
        {691, {1, 2, kF, 20, kOff}, kUiTextBox},
        {693, {1, 2, 1, kOff}, kUiSlider},
        {696, {1, 2, 300, 100, kF, kMinus}, kUiTextWindow},
        {697, {1, 2, 300, 100, kF, kMinus}, kUiSobMessageWindow},
        {698, {1, 2, 200, 20, 4, kF, 9}, kUiList},
        {699, {1, 2, 30, 40, kMinus}, kUiHitRect},
        // The picture file does not exist.
        {686, {1, 2, kA, kOff}, -1},
    };
    for (const auto& c : cases) {
        // Call answers a signed number, but a part's word is an unsigned address, so it is
        // converted before the lookup.
        const std::uint32_t word = static_cast<std::uint32_t>(Call(c.opcode, Live(c.words)));
        // A refused row has no part to look up. The loop goes on to the next row before the
        // pointer check, which would stop the test.
        if (c.type < 0) {
            EXPECT_EQ(0u, word) << "opcode " << c.opcode;
            continue;
        }
        UiPart* const part = Part(word);
        // This has to be an ASSERT, since the next line reads through the pointer.
        ASSERT_NE(nullptr, part) << "opcode " << c.opcode;
        EXPECT_EQ(c.type, part->TypeCode()) << "opcode " << c.opcode;
    }
}

// A slider made with its options given gets the same listener as the fixture's slider, namely the
// group's PartOwner and not one of its own.
TEST_F(UiPartCommands, SlidersShareTheGroupsOneListener) {
    const std::uint32_t first = NewSlider();
    const std::uint32_t second = static_cast<std::uint32_t>(Call(693, {400, 10, 0, 12, 1, 2, 3, 4, 5, 0}));
    // The dynamic cast answers null both for a word that names no part and for a part that is no
    // slider, so the two checks below cover both failures.
    auto* a = dynamic_cast<SliderPartBase*>(Part(first));
    auto* b = dynamic_cast<SliderPartBase*>(Part(second));
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(group.PartOwner(), a->Listener());
    EXPECT_EQ(a->Listener(), b->Listener());
}

// 695 is tried on a slider first and then on a live part of another type, a deleted part, 0 and a
// forged word. Those four must all answer -1.
TEST_F(UiPartCommands, SliderSetUpServesSlidersOnly) {
    const std::uint32_t slider = NewSlider();
    const std::uint32_t button = NewFrameButton();
    const std::uint32_t stale = NewFrameButton();
    ASSERT_EQ(0, Call(715, {Variable(stale)}));
    EXPECT_EQ(0, Call(695, {slider, 200, 10, 2, 3, 0, 8}));
    auto* part = dynamic_cast<SliderPartBase*>(Part(slider));
    ASSERT_NE(nullptr, part);
    // The fifth word of the call is the value and the last one the maximum: 200, 10, 2, 3, 0, 8
    // gives value 3 of 8.
    EXPECT_EQ(3, part->Value());
    EXPECT_EQ(8, part->MaxValue());
    for (const std::uint32_t word : {button, stale, 0u, Text("forged")})
        EXPECT_EQ(-1, Call(695, {word, 200, 10, 2, 3, 0, 8})) << word;
}

// 716 takes a part and an index and answers 0 when the part joined, -1 when it did not. Sliders
// and select lists need their own handling, because other parts may belong to them, such as the
// list's scroll bar.
TEST_F(UiPartCommands, GroupJoinAndLeaveDispatchByType) {
    const std::uint32_t font = NewFont();
    const std::uint32_t slider = NewSlider();
    const std::uint32_t list = NewSelectList(font);
    const std::uint32_t button = NewFrameButton();
    ASSERT_NE(nullptr, Part(list));
    auto* select = dynamic_cast<SelectListPart*>(Part(list));
    ASSERT_NE(nullptr, select);

    EXPECT_EQ(0, Call(716, {button, kMinus}));
    EXPECT_EQ(0, Call(716, {slider, kMinus}));
    EXPECT_EQ(0, Call(716, {list, 0}));
    // This is a copy of the member list, so it stays as it was while the part commands below
    // change the group.
    const std::vector<UiPart*> members = group.Members();
    EXPECT_EQ(Part(list), members.front()) << "the list went in at index 0";
    EXPECT_NE(std::find(members.begin(), members.end(), Part(slider)), members.end());
    // The select list's scroll bar joins with it: more members than the three parts.
    EXPECT_GT(members.size(), 3u);
    EXPECT_EQ(-1, Call(716, {slider, kMinus})) << "already a member";

    // A slider that leaves answers 1, and a second 717 on it answers 0 because it is no longer in
    // the group.
    EXPECT_EQ(1, Call(717, {slider}));
    EXPECT_EQ(0, Call(717, {slider})) << "no longer a member";
    EXPECT_EQ(1, Call(717, {list}));
    // The 0 does not mean that the button was no member. It joined above and the empty list below
    // shows that it left; unlike the slider and the select list, a plain part answers 0 when it
    // goes.
    EXPECT_EQ(0, Call(717, {button}));
    // Being empty also proves that the list's scroll bar left together with the list, since no
    // call named the scroll bar.
    EXPECT_TRUE(group.Members().empty());

    // A deleted part, 0 and a forged word are refused by both commands. The group was emptied
    // above, so a wrongly accepted word would show up as a member at the end.
    const std::uint32_t stale = NewFrameButton();
    ASSERT_EQ(0, Call(715, {Variable(stale)}));
    for (const std::uint32_t word : {stale, 0u, Text("forged")}) {
        EXPECT_EQ(-1, Call(716, {word, kMinus}));
        EXPECT_EQ(0, Call(717, {word}));
    }
    EXPECT_TRUE(group.Members().empty());
}

// 702 has to set two places, the panel's canvas and the group's display, and the release of the
// screen has to clear both. A place left set would keep pointing at a canvas that no longer
// exists.
TEST_F(UiPartCommands, BindingAScreenBindsPanelAndGroupUntilTheScreenGoes) {
    MemoryScreen* screen = nullptr;
    const std::uint32_t word = NewScreen(64, 48, &screen);
    Canvas* const screenCanvas = CanvasOfScreen(word);
    ASSERT_NE(nullptr, screenCanvas);
    port.Name(screenCanvas, "C");
    port.TakeCalls();
    // An ordinary image is a live surface but no screen, so it is refused with 1 like the font,
    // the forged word and 0. None of them may reach the panel and disturb a canvas bound earlier.
    for (const std::uint32_t other : {0u, NewImage(8, 8), NewFont(), Text("forged")}) {
        EXPECT_EQ(1, Call(702, {other}));
        EXPECT_TRUE(port.TakeCalls().empty());
    }
    EXPECT_EQ(0, Call(702, {word}));
    EXPECT_EQ(std::vector<std::string>{"BindCanvas(C)"}, port.TakeCalls());
    EXPECT_EQ(screenCanvas, m_panel.BoundCanvas());
    EXPECT_EQ(screenCanvas, group.Display());

    ASSERT_EQ(0, ReleaseSurface(word));
    EXPECT_EQ(nullptr, m_panel.BoundCanvas());
    EXPECT_EQ(nullptr, group.Display());
}

// The first read answers 0 and later reads answer -1, so a script can tell the first read from the
// rest. The order of the calls is what is tested here, so they cannot be swapped.
TEST_F(UiPartCommands, EventWordIsZeroFirstThenMinusOne) {
    EXPECT_EQ(0, Call(707, {}));
    EXPECT_EQ(-1, Call(707, {}));
    ResetUiPartCommandState();
    // 705 comes after the state has been reset and before 707 has been read again. That 707
    // answers -1 at once shows that 705 itself takes the leading 0 away.
    EXPECT_EQ(0, Call(705, {}));
    EXPECT_EQ(-1, Call(707, {}));
    // An activation does not reach it.
    group.NotifyActivated(12);
    EXPECT_EQ(-1, Call(707, {}));
    EXPECT_EQ(0, Call(709, {}));
    EXPECT_EQ(0, Call(710, {}));
}

// Focus and result word are both given a value other than their cleared one first, so that null
// and -1 afterwards must come from 705.
TEST_F(UiPartCommands, ResetClearsTheGroupsFocusAndResultWord) {
    const std::uint32_t button = NewFrameButton();
    // The button has to join the group before 708, which answers 2 for a part that is no member.
    ASSERT_EQ(0, Call(716, {button, kMinus}));
    EXPECT_EQ(0, Call(708, {button}));
    EXPECT_TRUE(group.IsFocused(Part(button)));
    group.SetResultWord(5);
    EXPECT_EQ(0, Call(705, {}));
    EXPECT_EQ(nullptr, group.FocusedPart());
    EXPECT_EQ(-1, group.ResultWord());
}

// 708 answers 0 when the focus was set or dropped and 2 when the word names no member of the
// group. A refused word leaves the focus where it was.
TEST_F(UiPartCommands, FocusTakesLivePartsOnly) {
    const std::uint32_t member = NewFrameButton();
    const std::uint32_t outsider = NewFrameButton();
    const std::uint32_t stale = NewFrameButton();
    ASSERT_EQ(0, Call(716, {member, kMinus}));
    // This part joins the group before it is deleted, so the refusal below shows that a deleted
    // member cannot be focused through its old word.
    ASSERT_EQ(0, Call(716, {stale, kMinus}));
    ASSERT_EQ(0, Call(715, {Variable(stale)}));
    EXPECT_EQ(0, Call(708, {member}));
    EXPECT_EQ(2, Call(708, {outsider}));
    EXPECT_EQ(2, Call(708, {stale}));
    EXPECT_EQ(2, Call(708, {Text("forged")}));
    EXPECT_TRUE(group.IsFocused(Part(member)));
    // The word 0 is no refused part but the request to drop the focus, so it answers 0 and the
    // member loses it.
    EXPECT_EQ(0, Call(708, {0}));
    EXPECT_EQ(nullptr, group.FocusedPart());
}

// 721 puts the current member list away and leaves the group empty; 722 brings it back. Both
// answer 1 when there is nothing to work on, an empty list for 721 and no saved list for 722.
TEST_F(UiPartCommands, SavedGroupStatesAndClear) {
    const std::uint32_t a = NewFrameButton();
    const std::uint32_t b = NewFrameButton();
    ASSERT_EQ(0, Call(716, {a, kMinus}));
    EXPECT_EQ(0, Call(721, {}));
    EXPECT_TRUE(group.Members().empty());
    ASSERT_EQ(0, Call(716, {b, kMinus}));
    EXPECT_EQ(0, Call(722, {}));
    // The saved list replaces the current one instead of being added to it, so b, which joined in
    // between, is no longer a member.
    EXPECT_EQ(std::vector<UiPart*>{Part(a)}, group.Members());
    EXPECT_EQ(1, Call(722, {})) << "nothing saved";
    EXPECT_EQ(0, Call(718, {}));
    EXPECT_TRUE(group.Members().empty());
    EXPECT_EQ(1, Call(721, {})) << "an empty list";
}

// A delay or duration the span refuses (a negative one would hold a tip back, or up, for weeks)
// changes nothing: neither the timing nor the tooltip word.
TEST_F(UiPartCommands, TooltipTimingRefusesALengthTheSpanRefuses) {
    // Sets known good values first. The loop below then checks that a refused call leaves these in
    // place, not just some default.
    ASSERT_EQ(0, Call(703, {1, 300, 2000, 0xABCD}));
    for (const testsupport::RefusedSpanWord& c : testsupport::kRefusedSpanWords) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(0, Call(703, {1, c.word, 0, 0x1234})) << "as the delay";
        // The delay of 100 in this call is valid and only the duration is refused, yet the delay
        // must still read 300 below. Both lengths therefore have to be checked before either is
        // stored.
        EXPECT_EQ(0, Call(703, {1, 100, c.word, 0x1234})) << "as the duration";
        EXPECT_EQ(300u, group.TooltipDelay());
        EXPECT_EQ(0xABCDu, UiTooltipWord());
    }
}

TEST_F(UiPartCommands, TooltipTimingCursorKindAndMenuWords) {
    EXPECT_EQ(0, Call(703, {1, 300, 2000, 0xABCD}));
    EXPECT_EQ(0xABCDu, UiTooltipWord());
    EXPECT_EQ(300u, group.TooltipDelay());
    // 704 answers 1 when it took the kind and 0 when it refused it. The refused 7 leaves the
    // earlier 3 in place.
    EXPECT_EQ(1, Call(704, {3}));
    EXPECT_EQ(3, group.GetCursorKind());
    EXPECT_EQ(0, Call(704, {7})) << "kinds 0-6 only";
    EXPECT_EQ(3, group.GetCursorKind());

    // 712 answers the flag as it was before the call and then stores whether the word is nonzero.
    // So 5, 0, 0 answers 0, 1, 0.
    EXPECT_EQ(0, Call(712, {5}));
    EXPECT_TRUE(UiMenuFlag());
    EXPECT_EQ(1, Call(712, {0}));
    EXPECT_EQ(0, Call(712, {0}));
    EXPECT_EQ(0, Call(713, {0x1234}));
    EXPECT_EQ(0x1234u, UiMenuValue());
}

TEST_F(UiPartCommands, PointerProcessingIsTheGroupsTurn) {
    const std::uint32_t button = NewFrameButton();
    ASSERT_EQ(0, Call(716, {button, kMinus}));
    // The cursor is placed before the poll and the poll comes before 706, so that the group's turn
    // runs on input that already holds this position.
    app.gameCursor = {900, 500};
    app.Input().Poll();
    EXPECT_EQ(0, Call(706, {}));
}

// 715 answers 0 when the part was removed, 2 when the variable holds a word of no live part, and 1
// when it holds 0 or its address cannot be written. The variable is cleared only in the first
// case, so a script can see from it whether the part went.
TEST_F(UiPartCommands, RemovingAPartZeroesTheVariableOnlyWhenItWentAway) {
    const std::uint32_t part = NewFrameButton();
    const std::uint32_t variable = Variable(part);
    port.Name(Part(part), "P");
    port.TakeCalls();
    EXPECT_EQ(0, Call(715, {variable}));
    EXPECT_EQ(0u, At(variable));
    EXPECT_EQ(nullptr, Part(part));
    EXPECT_EQ(std::vector<std::string>{"RemovePart(P)"}, port.TakeCalls());

    // The same word again: no part of the panel, nothing reaches it, the variable keeps it.
    const std::uint32_t stale = Variable(part);
    // The word is checked against the panel's parts before the call is passed on, so a part that
    // was deleted already is not deleted again.
    EXPECT_EQ(2, Call(715, {stale}));
    EXPECT_EQ(part, At(stale));
    EXPECT_TRUE(port.TakeCalls().empty());

    const std::uint32_t none = Variable(0);
    // A zero word, unlike a stale one, does reach the panel as a null part, and the panel's
    // refusal gives the answer 1.
    EXPECT_EQ(1, Call(715, {none}));
    EXPECT_EQ(std::vector<std::string>{"RemovePart(null)"}, port.TakeCalls());
    // No variable the script may write.
    for (const std::uint32_t address : {0u, 16u}) {
        EXPECT_EQ(1, Call(715, {address}));
        EXPECT_TRUE(port.TakeCalls().empty());
    }
    // The guards lie around the script's memory. They would show a write that missed the variable,
    // above all from the calls with the addresses 0 and 16.
    EXPECT_TRUE(m_region.GuardsIntact());
}

TEST_F(UiPartCommands, RemovingByTagAndAll) {
    // The tag is a setting of the panel that parts take on when they are made. It is set to 5 for
    // the first button and back to 0 before the second, so 714 with 5 finds one of the two.
    m_panel.SetTag(5);
    const std::uint32_t tagged = NewFrameButton();
    m_panel.SetTag(0);
    const std::uint32_t other = NewFrameButton();
    port.TakeCalls();
    EXPECT_EQ(0, Call(714, {5, 0}));
    EXPECT_EQ(std::vector<std::string>{"RemovePartsOfKind(5, 0)"}, port.TakeCalls());
    EXPECT_EQ(nullptr, Part(tagged));
    EXPECT_NE(nullptr, Part(other));
    // 711 takes no tag and deletes whatever is left, here the untagged button and the fixture's
    // own frame button.
    EXPECT_EQ(0, Call(711, {}));
    EXPECT_EQ(std::vector<std::string>{"DeleteParts()"}, port.TakeCalls());
    EXPECT_EQ(nullptr, Part(other));
}

TEST_F(UiPartCommands, TextCaptureFollowsTheFlag) {
    // Types one x, hands the captured text to a receiver and returns what arrived. An empty result
    // means that the typing was not captured, so the same steps serve both states of the flag.
    auto typed = [this] {
        TypeText("x");
        std::string got;
        class Receiver : public TextReceiver {
        public:
            explicit Receiver(std::string& text) : m_text(text) {}
            std::uint8_t TakeKey(std::uint8_t) override { return 0; }
            std::uint8_t TakeText(const char* text, std::uint32_t length) override {
                // The text is appended by its given length, not up to a terminating zero.
                m_text.append(text, length);
                return 1;
            }

        private:
            // A reference to the lambda's local string. The receiver lives no longer than that
            // string, because both end with the same call.
            std::string& m_text;
        } receiver(got);
        app.DeliverCapturedText(&receiver);
        return got;
    };
    EXPECT_EQ(0, Call(719, {0}));
    EXPECT_EQ("", typed());
    EXPECT_EQ(0, Call(719, {1}));
    EXPECT_EQ("x", typed());
}

TEST_F(UiPartCommands, ImeIndicatorKeepsItsFontPinned) {
    const std::uint32_t font = NewFont();
    port.Name(FontOf(font), "G");
    EXPECT_EQ(0, Call(720, {font, 900, 4}));
    EXPECT_EQ(std::vector<std::string>{"SetImeIndicator(G, 900, 4)"}, port.TakeCalls());
    EXPECT_NE(nullptr, m_panel.ImeIndicator());
    // 3 is the answer for an object that is still pinned. The release is refused and the font
    // stays usable, so the same word can be released successfully at the end of the test.
    EXPECT_EQ(3, ReleaseFont(font)) << "pinned while the indicator uses it";
    // A forged font is refused before the panel is called, so the indicator set above stays. Only
    // the word 0 takes it down.
    EXPECT_EQ(-1, Call(720, {Text("forged"), 0, 0}));
    EXPECT_TRUE(port.TakeCalls().empty());
    EXPECT_EQ(0, Call(720, {0, 0, 0}));
    EXPECT_EQ(std::vector<std::string>{"DropImeIndicator()"}, port.TakeCalls());
    EXPECT_EQ(nullptr, m_panel.ImeIndicator());
    EXPECT_EQ(0, ReleaseFont(font));
}

// ---------------------------------------------------------------- pins and the notice

TEST_F(UiPartCommands, ImagesAndFontsPartsKeepArePinnedUntilThePartGoes) {
    // Each row makes a part that keeps an image or a font, and names the command that deletes it
    // again. The three deletion commands are spread over the rows, so each of them is shown to
    // drop pins.
    const struct {
        const char* what;
        int opcode;
        std::vector<std::uint32_t> words;
        int removal;  // 715, 714 (tag 0) or 711
    } cases[] = {
        {"image button", 687, {1, 2, kS, kOff}, 715},
        {"check part from an image", 689, {1, 2, kS, 0, kOff}, 714},
        {"text window fonts", 696, {1, 2, 300, 100, kF, kR, 0, 0, 0, 0}, 711},
        {"text box font", 691, {1, 2, kF, 20, kOff}, 715},
        {"list font", 698, {1, 2, 200, 20, 4, kF, 0}, 714},
        {"text button font", 685, {1, 2, 80, 24, 0, 0, kF, 0}, 711},
    };
    for (const auto& c : cases) {
        const std::uint32_t part = static_cast<std::uint32_t>(Call(c.opcode, Live(c.words)));
        ASSERT_NE(nullptr, Part(part)) << c.what;
        const bool image = c.words[2] == kS;
        const bool ruby = c.opcode == 696;
        if (image) {
            EXPECT_EQ(3, ReleaseSurface(m_surface)) << c.what;
        } else {
            EXPECT_EQ(3, ReleaseFont(m_font)) << c.what;
            if (ruby) EXPECT_EQ(3, ReleaseFont(m_ruby)) << c.what;
        }
        if (c.removal == 715) EXPECT_EQ(0, Call(715, {Variable(part)}));
        // The parts of these rows were made while the panel's tag was 0, so 714 with tag 0 finds
        // them.
        if (c.removal == 714) EXPECT_EQ(0, Call(714, {0, 0}));
        if (c.removal == 711) EXPECT_EQ(0, Call(711, {}));
        EXPECT_EQ(nullptr, Part(part)) << c.what;
        // Unpinned: the script's release now deletes it; a new one for the next case.
        if (image) {
            EXPECT_EQ(0, ReleaseSurface(m_surface)) << c.what;
            m_surface = NewImage(32, 16);
        } else {
            EXPECT_EQ(0, ReleaseFont(m_font)) << c.what;
            m_font = NewFont();
            if (ruby) {
                EXPECT_EQ(0, ReleaseFont(m_ruby)) << c.what;
                m_ruby = NewFont(8);
            }
        }
        // 711 deletes the fixture's frame button too, so a new one is made to keep m_leader a live
        // word for the next translation.
        m_leader = NewFrameButton();
    }
}

// Pins are counted per part and not per image. If the first removal dropped the image's pin as a
// whole, the release in between would succeed and leave the check part with a deleted image.
TEST_F(UiPartCommands, TwoPartsOnOneImageEachHoldTheirOwnPin) {
    const std::uint32_t a = static_cast<std::uint32_t>(Call(687, {1, 2, m_surface, kOff}));
    const std::uint32_t b = static_cast<std::uint32_t>(Call(689, {1, 2, m_surface, 0, kOff}));
    ASSERT_EQ(0, Call(715, {Variable(a)}));
    EXPECT_EQ(3, ReleaseSurface(m_surface)) << "the check part still holds it";
    ASSERT_EQ(0, Call(715, {Variable(b)}));
    EXPECT_EQ(0, ReleaseSurface(m_surface));
}

TEST_F(UiPartCommands, RefusedCreationKeepsNoPin) {
    // An allocator that answers null makes the creation fail although all its words are good. That
    // is the case in which pins taken for the new part would have no part to release them.
    m_panel.SetPartAllocator([](std::size_t) -> void* { return nullptr; });
    EXPECT_EQ(0, Call(696, {1, 2, 300, 100, m_font, m_ruby, 0, 0, 0, 0}));
    EXPECT_EQ(0, Call(687, {1, 2, m_surface, kOff}));
    // Gives the panel a working allocator again. The nothrow form answers null when memory runs
    // out, which is the failure the panel expects from an allocator.
    m_panel.SetPartAllocator([](std::size_t size) -> void* { return ::operator new(size, std::nothrow); });
    // A pin left over from a refused creation would make these releases answer 3 instead of 0.
    EXPECT_EQ(0, ReleaseFont(m_font));
    EXPECT_EQ(0, ReleaseFont(m_ruby));
    EXPECT_EQ(0, ReleaseSurface(m_surface));
}

// Records the deletion notices and checks, while each one runs, that the part can still be used.
// It has to be registered with AddUiPartDeletionListener and removed again before it goes out of
// scope.
class NoticeRecorder final : public UiPartDeletionListener {
public:
    explicit NoticeRecorder(UiPanel& panel) : m_panel(panel) {}
    void OnUiPartDeleting(UiPart* part) override {
        heard.push_back(part);
        // The part is whole and still the panel's while the notice runs.
        stillFound.push_back(m_panel.FindUiPart(WordOf(part)) == part && part->TypeCode() >= 0);
    }
    // The pointers are kept for comparison only. The parts are deleted right after their notice
    // and must not be read through this list.
    std::vector<UiPart*> heard;
    // Entry i belongs to the part at heard[i].
    std::vector<bool> stillFound;

private:
    UiPanel& m_panel;
};

TEST_F(UiPartCommands, EveryDeletePathRaisesTheNoticeFirst) {
    NoticeRecorder recorder(m_panel);
    AddUiPartDeletionListener(&recorder);
    m_panel.SetTag(7);
    const std::uint32_t a = NewFrameButton();
    m_panel.SetTag(0);
    const std::uint32_t b = NewFrameButton();
    // The pointers are fetched before the deletions, because Part answers null once a part is
    // gone.
    UiPart* const partA = Part(a);
    UiPart* const partB = Part(b);
    UiPart* const leader = Part(m_leader);
    ASSERT_EQ(0, Call(714, {7, 0}));
    ASSERT_EQ(0, Call(715, {Variable(b)}));
    ASSERT_EQ(0, Call(711, {}));
    // The recorder is a local object, so it must leave the listener list before the test ends.
    // Otherwise a later deletion would call into a recorder that no longer exists.
    RemoveUiPartDeletionListener(&recorder);
    // The order follows the three commands: the tagged part from 714, then b from 715, then the
    // leader, the one part still there when 711 runs.
    EXPECT_EQ((std::vector<UiPart*>{partA, partB, leader}), recorder.heard);
    EXPECT_EQ((std::vector<bool>{true, true, true}), recorder.stillFound);
}

// The deletion notice clears the current choice list, but only when the deleted part is that list.
// Removing the other list first shows that the notice compares the parts.
TEST_F(UiPartCommands, ADeletedChoiceListIsNoLongerCurrent) {
    const std::uint32_t list = NewList(m_font);
    const std::uint32_t other = NewList(m_font);
    SetCurrentChoiceList(Part(list));
    ASSERT_EQ(0, Call(715, {Variable(other)}));
    EXPECT_EQ(Part(list), CurrentChoiceList()) << "another part's deletion leaves it";
    ASSERT_EQ(0, Call(715, {Variable(list)}));
    EXPECT_EQ(nullptr, CurrentChoiceList());
}

TEST_F(UiPartCommands, ThePanelsDestructorRaisesTheNoticeAndDropsThePins) {
    // The panel is held by pointer so that its destructor can be run in the middle of the test,
    // while the current choice list and the font's pin can still be checked.
    auto panel = std::make_unique<UiPanel>();
    panel->BindCanvas(&canvas);
    PanelPort own(*panel);
    // The commands find their panel through the services, so NewList below makes its part in the
    // local panel. The notice has to be connected to this panel too, since its destructor is what
    // should raise it.
    UiPartServices().panel = &own;
    ConnectUiPartNotice(panel.get());
    const std::uint32_t list = NewList(m_font);
    ASSERT_NE(0u, list);
    SetCurrentChoiceList(panel->FindUiPart(list));
    EXPECT_EQ(3, ReleaseFont(m_font));
    // From here on the port named own refers to a panel that is gone, so no command may run until
    // the services have been set back.
    panel.reset();
    EXPECT_EQ(nullptr, CurrentChoiceList());
    EXPECT_EQ(0, ReleaseFont(m_font));
    // Puts the fixture's port and notice back before the local port goes out of scope, so that
    // what runs after the test does not find a dead one.
    UiPartServices().panel = &port;
    ConnectUiPartNotice(&m_panel);
}

// A script makes a button, puts it into the group, focuses it, reads the event word twice, and
// removes the part through its variable, twice.
TEST_F(UiPartCommands, AScriptBuildsAndRemovesAPartThroughTheCommands) {
    commandtest::CallProgram p;
    const std::string variable = p.Word("0");
    p.Call(690, {"10", "10", "40", "20", "1", "2", "3", "0"}, "var:0");
    p.Call(716, {"@var:0", "-1"}, "var:1");
    p.Call(708, {"@var:0"}, "var:2");
    p.Call(707, {}, "var:3");
    p.Call(707, {}, "var:4");
    // 715 needs the address of a word it can clear, so the part's word is copied from var:0 into
    // script memory first. An argument written as @var:0 passes the value of the variable instead.
    p.Line("copy var:0, " + variable);
    p.Call(715, {variable}, "var:5");
    p.Call(715, {variable}, "var:6");
    commandtest::ProgramRun run;
    ASSERT_EQ(kStepEnded, run.Run(p));
    EXPECT_NE(0, run.Var(0));
    EXPECT_EQ(0, run.Var(1));
    EXPECT_EQ(0, run.Var(2));
    EXPECT_EQ(0, run.Var(3));
    EXPECT_EQ(-1, run.Var(4));
    EXPECT_EQ(0, run.Var(5));
    EXPECT_EQ(0u, run.WordAt(variable)) << "the variable is cleared";
    EXPECT_EQ(1, run.Var(6)) << "a null part the second time";
    // var:0 still holds the part's old word, because only the copy in script memory was cleared.
    // The panel no longer knows that word.
    EXPECT_EQ(nullptr, Part(static_cast<std::uint32_t>(run.Var(0))));
    EXPECT_TRUE(group.Members().empty()) << "the part left the group as it went";
}

// The engine's end deletes every part scripts made, each with the notice, and the IME indicator.
TEST_F(UiPartCommands, TheEnginesEndDeletesTheParts) {
    commandtest::CallProgram p;
    p.Call(698, {"10", "200", "200", "20", "2", std::to_string(m_font), "0"}, "var:0");
    p.Call(720, {std::to_string(m_ruby), "900", "4"}, "var:1");
    // The run is held by pointer so that the engine can be ended at a chosen line, with the state
    // checked before and after.
    auto run = std::make_unique<commandtest::ProgramRun>();
    ASSERT_EQ(kStepEnded, run->Run(p));
    // The program has ended but the engine still exists, and the list is still there. So it is the
    // engine's end that deletes the parts, not the end of the program.
    ASSERT_NE(nullptr, Part(static_cast<std::uint32_t>(run->Var(0))));
    ASSERT_EQ(0, run->Var(1));
    SetCurrentChoiceList(Part(static_cast<std::uint32_t>(run->Var(0))));
    run.reset();
    EXPECT_TRUE(m_panel.Parts().empty());
    EXPECT_EQ(nullptr, m_panel.ImeIndicator());
    EXPECT_EQ(nullptr, CurrentChoiceList());
    EXPECT_EQ(0, ReleaseFont(m_font)) << "the list's pin went with it";
    EXPECT_EQ(0, ReleaseFont(m_ruby)) << "the indicator's pin went with it";
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
}  // namespace uicmdtest
