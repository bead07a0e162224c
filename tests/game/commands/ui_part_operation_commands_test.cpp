// The UI-part operation commands (723-790) on the real panel and parts: every row against every
// part type and against words that name no live part, then the behaviours the rows leave to the
// parts' operations, the kept references and the current choice list.
#include "game/commands/ui_part_operation_commands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "framework/util/bit_array.h"
#include "game/commands/ui_part_pins.h"
#include "game/commands/ui_part_routines.h"
#include "graphics/sprites/sprite.h"
#include "graphics/text/font.h"
#include "scenario/text/message_text.h"
#include "scenario/text/sob_message_window.h"
#include "scenario/text/text_window_part.h"
#include "scenario/ui/check_part.h"
#include "scenario/ui/hit_map_part.h"
#include "scenario/ui/list_part.h"
#include "scenario/ui/select_list_part.h"
#include "scenario/ui/slider_part_base.h"
#include "scenario/ui/text_button_part_base.h"
#include "scenario/ui/ui_panel.h"
#include "tests/game/commands/script_call_program.h"
#include "tests/game/commands/ui_part_operation_fixture.h"
#include "tests/support/command_doubles.h"
#include "tests/support/message_block_writer.h"
#include "tests/graphics/poisoning_delete.h"

namespace SORAHANE_TEST_FILE {
namespace {

using testsupport::WordOf;
using uiopstest::kTypes;
using uiopstest::UiPartOperationTest;

// One line of expectations for a command whose first word names a part.
struct Row {
    int opcode;
    std::set<std::int32_t> served;  // empty: every type
    // Used for two cases: a live part of a type that is not served, and a word that names no live
    // part. For a command that serves all types only the second case can occur.
    std::int32_t otherwise;
};

// 726 is left out because it has two answers for live parts, 0 and 1, besides -1 for a word of no
// part. 742 and 745 to 748 are left out because they take no part. These commands have tests of
// their own.
const Row kRows[] = {
    {723, {}, 0}, {724, {}, 0}, {725, {}, 0}, {727, {}, 0}, {728, {}, 0}, {729, {}, 0}, {730, {}, 0},
    {731, {}, 0}, {732, {}, 0}, {733, {}, 0}, {734, {}, 0}, {735, {}, 0},
    {736, {0, 1, 2, 3, 5, 6, 9, 111}, 0}, {737, {0, 1, 3, 5, 6, 9, 10, 111}, 0},
    {738, {1, 3, 4, 5, 9, 10, 111}, -1}, {739, {1, 3, 4, 6, 9, 10}, -1}, {740, {0, 1, 4}, -1},
    {741, {1, 3, 5, 6, 10, 111}, -1}, {743, {1}, -1}, {744, {1}, -1}, {749, {4}, 0}, {750, {7}, 0},
    {751, {5, 6, 111}, 0}, {752, {5, 6, 111}, -1}, {753, {5, 6, 111}, -1}, {754, {5, 6, 111}, 0},
    {755, {5, 6, 111}, 0}, {756, {5, 6, 111}, 0}, {757, {9}, -1}, {758, {9}, 0}, {759, {9}, -1},
    {760, {9}, 0}, {761, {9}, 0}, {762, {10}, 1}, {763, {5, 111}, 0}, {764, {5, 111}, 0}, {765, {5, 111}, 4},
    {766, {5, 111}, 9}, {767, {5, 111}, 9}, {768, {5, 111}, 2}, {769, {5, 111}, 5}, {770, {111}, 0},
    {771, {111}, 1}, {772, {111}, -1}, {773, {111}, -1}, {774, {111}, -1}, {775, {111}, 0}, {776, {111}, 1},
    {777, {111}, 1}, {778, {111}, 0}, {779, {111}, 0}, {780, {111}, 0}, {781, {6}, 4}, {782, {6}, 4},
    {783, {6}, 0}, {784, {6}, 0}, {785, {6}, 0}, {786, {6}, 0}, {787, {6}, 4}, {788, {6}, -1},
    {789, {6}, 1}, {790, {6}, -1},
};

// What a served row answers with every word after w0 at 0, where that is fixed.
const std::map<int, std::int32_t> kServedWithZeros = {
    {723, 1}, {724, 1}, {725, 1}, {729, 1}, {749, 1}, {750, 1}, {751, 1}, {754, 1}, {755, 1}, {758, 1},
    {763, 1}, {764, 1}, {770, 1}, {771, 0}, {775, 1}, {776, 2}, {777, 2}, {783, 1}, {784, 1}, {785, 1},
    {786, 1}, {789, 0}, {790, 1},
};

// Crosses each part type with each row. What is checked is the answer: the last column for an
// unserved type, the fixed answer where the map has one, and otherwise just that the command gets
// through on zeros.
TEST_F(UiPartOperationTest, EveryRowServesItsTypesAndAnswersItsLastColumnForTheOthers) {
    for (const std::int32_t type : kTypes) {
        SCOPED_TRACE("type " + std::to_string(type));
        for (const Row& row : kRows) {
            SCOPED_TRACE(row.opcode);
            // A new part is made for each row, so a setting made by one command cannot change what
            // the next one answers.
            UiPart* const part = Make(type);
            ASSERT_NE(nullptr, part);
            ASSERT_EQ(type, part->TypeCode());
            // Twelve zeros follow the part's word, so a command with many arguments finds a
            // defined value in each of them. As addresses they are null, which means that nothing
            // may be written.
            const std::int32_t result = Op(row.opcode, part, std::vector<std::uint32_t>(12, 0));
            const bool served = row.served.empty() || row.served.count(type) != 0;
            if (!served) {
                EXPECT_EQ(row.otherwise, result);
            } else if (kServedWithZeros.count(row.opcode)) {
                EXPECT_EQ(kServedWithZeros.at(row.opcode), result);
            }
            // 789 makes a list the current choice list. Without this the state could carry over to
            // the next row, 790, whose answer 1 depends on there being no current list.
            SetCurrentChoiceList(nullptr);
            ASSERT_EQ(0, m_panel2.RemovePart(part));
        }
    }
    // Many of these commands write through addresses they are given, so the guards around the
    // script's memory are checked once all rows have run.
    EXPECT_TRUE(m_region.GuardsIntact());
}

// Each command has to recognise a bad word without reading through it. Zero, an unreadable address
// and the word of a deleted part must all give the same answer.
TEST_F(UiPartOperationTest, WordsOfNoLivePartAnswerTheLastColumn) {
    testsupport::NoAccessPage forged;
    // After this a read of the page faults, so a command that looked into the supposed part would
    // crash the test instead of passing by luck.
    forged.Revoke();
    const std::uint32_t stale = StaleWord();
    const std::pair<const char*, std::uint32_t> words[] = {{"0", 0}, {"forged", forged.Word(64)}, {"stale", stale}};
    for (const auto& word : words) {
        SCOPED_TRACE(word.first);
        for (const Row& row : kRows) {
            SCOPED_TRACE(row.opcode);
            EXPECT_EQ(row.otherwise, OpWord(row.opcode, word.second, std::vector<std::uint32_t>(12, 0)));
        }
        // 726 is not in the table, so its answer for these words is checked separately.
        EXPECT_EQ(-1, OpWord(726, word.second, {1, 2, 3}));
    }
}

// The answer tells which types take sounds at all: types 0, 1, 2, 4, 6, 7 and 10 answer 0, and
// types 3, 5, 9 and 111 answer 1.
TEST_F(UiPartOperationTest, SoundsTakeTheLongFormOnButtonsAndTheShortFormOnSlidersListsAndMaps) {
    UiPart* const button = Make(0);
    // The button is given a text and the value 7 first. Only then can the test see that 726 writes
    // a whole new record and does not just fill in three sounds.
    ButtonActionSetup setup;
    setup.text1 = "earlier";
    setup.value = 7;
    ASSERT_TRUE(static_cast<TextButtonPartBase*>(button)->SetAction(setup));
    // The three words are the sounds for activating, entering and leaving, in that order. The
    // middle one is negative to show that it is kept as a signed number.
    EXPECT_EQ(0, Op(726, button, {5, static_cast<std::uint32_t>(-3), 9}));
    // The long form replaces the whole record.
    const ButtonAction* const action = static_cast<TextButtonPartBase*>(button)->Action();
    ASSERT_NE(nullptr, action);
    EXPECT_TRUE(action->text1.empty());
    EXPECT_EQ(0, action->value);
    EXPECT_EQ(5, action->activateSoundId);
    EXPECT_EQ(-3, action->enterSoundId);
    EXPECT_EQ(9, action->leaveSoundId);

    UiPart* const check = Make(1);
    EXPECT_EQ(0, Op(726, check, {1, 2, 3}));
    EXPECT_EQ(2, static_cast<CheckPartBase*>(check)->Action()->enterSoundId);
    for (const std::int32_t type : {2, 4, 6, 7, 10}) EXPECT_EQ(0, Op(726, Make(type), {1, 2, 3})) << type;
    for (const std::int32_t type : {3, 5, 9, 111}) EXPECT_EQ(1, Op(726, Make(type), {1, 2, 3})) << type;
}

// The parts of a radio group are numbered from the leader, so here the leader is 0, first is 1 and
// second is 2. 743 and 744 may be called with any of the three and work on the one selection of
// the group.
TEST_F(UiPartOperationTest, RadioSelectionGoesThroughTheLeaderFromAJoinedPart) {
    UiPart* const leader = RadioLeader();
    UiPart* const first = Make(1, leader);
    UiPart* const second = Make(1, leader);
    // Nothing has been selected yet, and the answer 0 is the leader's own number.
    EXPECT_EQ(0, Op(744, first));
    EXPECT_EQ(0, Op(743, second, {2}));
    EXPECT_EQ(2, Op(744, leader));
    EXPECT_EQ(2, Op(744, first));
    EXPECT_TRUE(static_cast<CheckPartBase*>(second)->IsChecked());
    EXPECT_FALSE(static_cast<CheckPartBase*>(leader)->IsChecked());
    EXPECT_EQ(0, Op(743, first, {2}));  // already selected
    // With three parts the valid numbers are 0 to 2, so both 3 and -1 are refused with 2.
    EXPECT_EQ(2, Op(743, leader, {3}));
    EXPECT_EQ(2, Op(743, leader, {static_cast<std::uint32_t>(-1)}));
    EXPECT_EQ(1, Op(743, Make(1), {0}));  // a check box leads no group
    // The selection is read once more after the refused calls, and it is still the one set by the
    // first 743.
    EXPECT_EQ(2, Op(744, second));
}

// 749 writes the words of the slider's two arrow buttons to two addresses. Either address may be
// 0, and then that word is simply not written.
TEST_F(UiPartOperationTest, SliderArrowsAreLivePartsAndNullAddressesAreSkipped) {
    UiPart* const slider = Make(4);
    const std::uint32_t outs = Out(8);
    // Both answers are taken in one call first, so that the calls with a missing address can be
    // compared with them.
    EXPECT_EQ(1, Op(749, slider, {outs, outs + 4}));
    const std::uint32_t first = static_cast<std::uint32_t>(At(outs));
    const std::uint32_t second = static_cast<std::uint32_t>(At(outs + 4));
    EXPECT_EQ(WordOf(static_cast<SliderPartBase*>(slider)->DecArrow()), first);
    EXPECT_EQ(WordOf(static_cast<SliderPartBase*>(slider)->IncArrow()), second);
    ASSERT_NE(0u, first);
    // The arrows are text buttons the part commands reach.
    EXPECT_EQ(1, OpWord(723, first, {4}));

    const std::uint32_t only = Out(4);
    // Only the second address is given. The word written there must still be that of the second
    // arrow and not move up to the first place.
    EXPECT_EQ(1, Op(749, slider, {0, only}));
    EXPECT_EQ(second, static_cast<std::uint32_t>(At(only)));

    const std::uint32_t cleared = Out(8);
    // For a part that is no slider the answer is 0 and the given address is cleared, so a script
    // does not go on with an old word. The four bytes behind it keep the 0xEE filling, because the
    // second address is 0.
    EXPECT_EQ(0, Op(749, Make(5), {cleared, 0}));
    EXPECT_EQ(0, At(cleared));
    EXPECT_EQ(static_cast<std::int32_t>(0xEEEEEEEEu), At(cleared + 4));
    EXPECT_TRUE(m_region.GuardsIntact());
}

// 756 has two meanings. For a text window the words after the addresses are the size of a
// character, for a list the first of them is a row number.
TEST_F(UiPartOperationTest, InsertPointOfWindowsAndListRows) {
    TextWindowPart* const window = static_cast<TextWindowPart*>(Make(5));
    const std::uint32_t outs = Out(8);
    EXPECT_EQ(1, Op(756, window, {outs, outs + 4, 6, 10}));
    std::int32_t x = 0, y = 0;
    window->GetCharOrigin(&x, &y, 6, 10);
    EXPECT_EQ(x, At(outs));
    EXPECT_EQ(y, At(outs + 4));
    // The character is set on the bottom of the line: its top is the pen's y plus the line height,
    // less its own height of 10.
    EXPECT_EQ(window->PenY() + window->LineHeight() - 10, At(outs + 4));

    ListPart* const list = static_cast<ListPart*>(Make(6));
    // The -1 asks for a plain row, so no further words are needed.
    EXPECT_EQ(0, Op(787, list, {Text("row"), 0, static_cast<std::uint32_t>(-1)}));
    const std::uint32_t point = Out(8);
    EXPECT_EQ(1, Op(756, list, {point, 0, 0}));
    ASSERT_TRUE(list->GetRowPointerPosition(0, &x, &y));
    EXPECT_EQ(x, At(point));
    // The y address was 0, so the four bytes after x must still hold their filling.
    EXPECT_EQ(static_cast<std::int32_t>(0xEEEEEEEEu), At(point + 4));
    // A row that does not exist: 0, and nothing written.
    const std::uint32_t missing = Out(8);
    EXPECT_EQ(0, Op(756, list, {missing, missing + 4, 1}));
    EXPECT_EQ(static_cast<std::int32_t>(0xEEEEEEEEu), At(missing));
    EXPECT_EQ(static_cast<std::int32_t>(0xEEEEEEEEu), At(missing + 4));
}

// 762 can do two things to a region, switch it and give it a tooltip, and each has its own answer
// for a region that does not exist: 2 for switching and 3 for the tooltip.
TEST_F(UiPartOperationTest, HitMapRegionEnablingAndTooltip) {
    struct Case {
        const char* name;
        // Only the low byte counts, so 0x104 means region 4. The map has regions 0 to 3, and the
        // number is only checked when something is asked of the region.
        std::uint32_t region;
        // -1 leaves the region as it is, 0 and 1 switch it.
        std::int32_t enable;
        bool tooltip;
        std::int32_t result;
    };
    const Case cases[] = {
        {"nothing asked", 1, -1, false, 0},
        {"region byte -1 beyond the count", 0xFFFFFFFFu, -1, false, 0},
        {"enable", 1, 1, false, 0},
        {"enable beyond", 0x104, 1, false, 2},  // the byte is 4, past regions 0-3
        {"tooltip", 2, -1, true, 0},
        {"tooltip beyond", 9, -1, true, 3},
        {"both beyond: 3 wins", 9, 0, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HitMapPart* const map = static_cast<HitMapPart*>(Make(10));
        // A false tooltip becomes the word 0, which asks for no tooltip. With both requests out of
        // range, as in the last case, the tooltip's 3 is the answer that remains.
        EXPECT_EQ(c.result, Op(762, map, {c.region, static_cast<std::uint32_t>(c.enable), c.tooltip ? Text("tip") : 0}));
    }
}

TEST_F(UiPartOperationTest, VerticalTextPutsOneAtOnTheFace) {
    TextWindowPart* const window = static_cast<TextWindowPart*>(Make(5));
    // The face name is copied before the first call, because 769 changes the font object itself.
    const std::string face = m_font->logFont.lfFaceName;
    EXPECT_EQ(0, Op(769, window, {1}));
    EXPECT_EQ("@" + face, m_font->logFont.lfFaceName);
    // The escapement counts tenths of a degree, so 2700 turns the line by 270 degrees.
    EXPECT_EQ(2700, m_font->logFont.lfEscapement);
    // The same call again must leave a single @ in front. Were a second one added, switching back
    // below would not restore the original name.
    EXPECT_EQ(0, Op(769, window, {1}));
    EXPECT_EQ("@" + face, m_font->logFont.lfFaceName);
    EXPECT_EQ(0, Op(769, window, {0}));
    EXPECT_EQ(face, m_font->logFont.lfFaceName);
    EXPECT_EQ(0, m_font->logFont.lfEscapement);
}

TEST_F(UiPartOperationTest, EmptySpeakerTagLeavesFourZeroBytesAlsoAtTheRegionsEnd) {
    UiPart* const window = Make(111);
    // Out fills the bytes with 0xEE, so the test can tell a written zero from an untouched byte.
    // Only the first four may change.
    const std::uint32_t buffer = Out(16);
    EXPECT_EQ(0, Op(780, window, {buffer}));
    EXPECT_EQ(0, At(buffer));
    EXPECT_EQ(static_cast<std::int32_t>(0xEEEEEEEEu), At(buffer + 4));
    // The last 16 bytes of the script's region.
    const std::uint32_t end = WordOf(m_region.Bytes() + commandtest::GuardedRegion::kSize - 16);
    std::memset(m_region.Bytes() + commandtest::GuardedRegion::kSize - 16, 0xEE, 16);
    EXPECT_EQ(0, Op(780, window, {end}));
    EXPECT_EQ(0, At(end));
    // An address of 0 is accepted with the same answer and nothing is written.
    EXPECT_EQ(0, Op(780, window, {0}));
    EXPECT_TRUE(m_region.GuardsIntact());
}

// Several answers here have more than one meaning. -1 from 752 can be the wrong part type or a bad
// font, and -1 from 753 the wrong type or a style that is already set.
TEST_F(UiPartOperationTest, FontAndBackgroundCollisionsAreKept) {
    UiPart* const button = Make(0);
    ListPart* const list = static_cast<ListPart*>(Make(6));
    // The font is good here, so the -1 comes from the part being a button.
    EXPECT_EQ(-1, Op(752, button, {m_fontWord, 0}));
    EXPECT_EQ(0, Op(752, list, {m_fontWord, 0}));
    EXPECT_EQ(m_font, list->RowFont());
    EXPECT_EQ(0, Op(752, list, {0, 0}));  // no font is a font word too
    EXPECT_EQ(nullptr, list->RowFont());
    testsupport::NoAccessPage forged;
    forged.Revoke();
    // The list does take a font and the forged word is the trouble, yet the answer is the same -1
    // as for the button above.
    EXPECT_EQ(-1, Op(752, list, {forged.Word(), 0}));

    // The operation's own -1: nothing changed.
    EXPECT_EQ(-1, Op(753, button, {1, 0x123456, 80}));
    const std::uint32_t colour = list->StyleColour();
    // Hands the list exactly the mode, colour and alpha it already has, which counts as no change
    // and answers -1.
    EXPECT_EQ(-1, Op(753, list, {list->OverlayMode() ? 1u : 0u, colour, list->StyleAlpha()}));
    // Flipping one bit of the current colour makes sure that the new style differs whatever the
    // old colour was.
    EXPECT_EQ(0, Op(753, list, {1, colour ^ 0x10, 80}));

    TextWindowPart* const window = static_cast<TextWindowPart*>(Make(5));
    // A text window cannot do without its main font, so 0 is refused with 1 here, while the list
    // above accepts it as having no font.
    EXPECT_EQ(1, Op(752, window, {0, 0}));
    EXPECT_EQ(1, Op(752, window, {forged.Word(), 0}));
    EXPECT_EQ(1, Op(752, window, {m_fontWord, forged.Word()}));
    EXPECT_EQ(0, Op(752, window, {m_fontWord, m_fontWord}));
    EXPECT_EQ(m_font, window->GetRubyFont());

    // 781 and 787: 4 for a part that is not a list.
    EXPECT_EQ(4, Op(781, window, {10, 10, 0, 0}));
    // 781 answers 1 for a width of 0 on a real list, so 4 and 1 tell the wrong part from the wrong
    // size.
    EXPECT_EQ(1, Op(781, list, {0, 10, 0, 0}));
    EXPECT_EQ(0, Op(781, list, {40, 12, 0, 0}));
    EXPECT_EQ(4, Op(787, window, {Text("row")}));
    // A row needs a text. The null word is refused with 1, again apart from the 4 for a part that
    // is no list.
    EXPECT_EQ(1, Op(787, list, {0}));
}

TEST_F(UiPartOperationTest, ListRowsTakeTheirWordsOrThePlainForm) {
    ListPart* const list = static_cast<ListPart*>(Make(6));
    // In the full form the words after the text are the tooltip, the disabled flag, the first
    // text, the action value and the second text.
    EXPECT_EQ(0, Op(787, list, {Text("one"), Text("tip"), 1, Text("a"), 5, Text("b")}));
    // -1 in the place of the disabled flag chooses the plain form. The words behind it, x, 6 and
    // y, are ignored, so the row has empty texts and the action value -1.
    EXPECT_EQ(0, Op(787, list, {Text("two"), 0, static_cast<std::uint32_t>(-1), Text("x"), 6, Text("y")}));
    ASSERT_EQ(2, list->RowCount());
    const ListRow* const first = list->Row(0);
    EXPECT_EQ("one", first->text);
    EXPECT_EQ("tip", first->tooltip);
    EXPECT_TRUE(first->disabled);
    EXPECT_EQ(-1, first->value);
    EXPECT_EQ("a", first->text1);
    EXPECT_EQ(5, first->actionValue);
    EXPECT_EQ("b", first->text2);
    const ListRow* const second = list->Row(1);
    EXPECT_FALSE(second->disabled);
    EXPECT_TRUE(second->text1.empty());
    EXPECT_EQ(-1, second->actionValue);
    EXPECT_TRUE(second->text2.empty());
    EXPECT_EQ(0, Op(788, list, {1, 0x103}));  // the state is a byte: 3
    // There are two rows, 0 and 1, so 2 is the first number out of range.
    EXPECT_EQ(1, Op(788, list, {2, 0}));
    EXPECT_EQ(1, Op(755, list));
    EXPECT_EQ(0, list->RowCount());
}

TEST_F(UiPartOperationTest, ChoiceListMarksMoveWithTheCurrentList) {
    ListPart* const first = static_cast<ListPart*>(Make(6));
    ListPart* const other = static_cast<ListPart*>(Make(6));
    BitArray flags;
    EXPECT_EQ(1, Op(790, other));  // no current list
    EXPECT_EQ(0, Op(789, first));
    // Gives the current list a flag array and the base 12 directly, so that 790 has marks to hand
    // on.
    first->SetFlagTarget(&flags, 12, CallerWord());
    // 790 copies the marks of the current list to the list it is called with, so other ends up
    // with the same array and the same base.
    EXPECT_EQ(0, Op(790, other));
    EXPECT_EQ(&flags, other->FlagArray());
    EXPECT_EQ(12, other->FlagBase());

    // Another part: the marks of the list that was current go, and there is no current list.
    EXPECT_EQ(1, Op(789, Make(5)));
    EXPECT_EQ(nullptr, first->FlagArray());
    EXPECT_EQ(nullptr, CurrentChoiceList());
    EXPECT_EQ(1, Op(790, other));
}

// The part is removed straight through the panel and not by a command, so it has to be the
// deletion itself that clears the current list.
TEST_F(UiPartOperationTest, ADeletedChoiceListIsNoLongerCurrent) {
    ListPart* const list = static_cast<ListPart*>(Make(6));
    ListPart* const other = static_cast<ListPart*>(Make(6));
    EXPECT_EQ(0, Op(789, list));
    ASSERT_EQ(0, m_panel2.RemovePart(list));
    EXPECT_EQ(nullptr, CurrentChoiceList());
    EXPECT_EQ(1, Op(790, other));
    EXPECT_EQ(0, Op(789, other));
    EXPECT_EQ(other, CurrentChoiceList());
}

TEST_F(UiPartOperationTest, AChoiceListDeletedByTheScriptIsNoLongerCurrent) {
    ListPart* const list = static_cast<ListPart*>(Make(6));
    ListPart* const other = static_cast<ListPart*>(Make(6));
    EXPECT_EQ(0, Op(789, list));
    const std::uint32_t variable = Out(4);
    const std::uint32_t word = WordOf(list);
    // Puts the list's word into a script variable, because 715 reads the part from an address and
    // clears it there.
    std::memcpy(reinterpret_cast<void*>(static_cast<std::uintptr_t>(variable)), &word, 4);
    // Freed memory is overwritten while this object lives, so a command that still read the
    // deleted list would find garbage instead of its old and still plausible contents.
    testsupport::PoisonFreedMemory poison;
    ASSERT_EQ(0, Call(715, {variable}));
    EXPECT_EQ(0, At(variable));
    EXPECT_EQ(nullptr, CurrentChoiceList());
    EXPECT_EQ(1, Op(790, other));
    // The deleted list's own word answers -1, while a live list without a current one answers 1
    // above.
    EXPECT_EQ(-1, OpWord(790, word));
    // A new current list replaces none: nothing reaches the deleted one.
    EXPECT_EQ(0, Op(789, other));
}

// Follows the three ways a part lets go of something it keeps: another font is set, another skin
// is set, or the part is deleted. Before each of them the release answers 3, afterwards 0.
TEST_F(UiPartOperationTest, FontsAndSkinImagesAPartKeepsArePinnedUntilItLetsGo) {
    TextWindowPart* const window = static_cast<TextWindowPart*>(Make(5));
    const std::uint32_t ruby = NewFont(true, 10);
    EXPECT_EQ(0, Op(752, window, {m_fontWord, ruby}));
    Font* rubyFont = m_device.FindFont(ruby);
    EXPECT_EQ(3, m_device.ReleaseFont(&rubyFont));
    // A new ruby font unpins the old one.
    EXPECT_EQ(0, Op(752, window, {m_fontWord, 0}));
    // The font is looked up again for the second attempt, so the test does not depend on what the
    // refused release left in the pointer.
    rubyFont = m_device.FindFont(ruby);
    EXPECT_EQ(0, m_device.ReleaseFont(&rubyFont));

    Image* const skin = NewImage(64, 32);
    skin->FillValueXywh(0, 0, 64, 32, 0xFF203040u);
    // The word is taken from the Surface base of the image, because an object's word is its
    // address and a base may lie at another address than the whole object.
    const std::uint32_t skinWord = WordOf(static_cast<Surface*>(skin));
    EXPECT_EQ(0, Op(767, window, {skinWord, 0, 0, 0}));
    EXPECT_EQ(3, m_device.ReleaseImage(static_cast<Surface*>(skin)));
    // A skin by name lets go of the images given before.
    EXPECT_EQ(1, Op(766, window, {0, 0, 0, 0}));
    EXPECT_EQ(0, m_device.ReleaseImage(static_cast<Surface*>(skin)));

    // The part's pins go with the part.
    EXPECT_EQ(0, Op(752, window, {m_fontWord, 0}));
    // ReleaseFont takes the address of a pointer, so a copy is handed over and m_font stays as it
    // is for the second attempt.
    Font* main = m_font;
    EXPECT_EQ(3, m_device.ReleaseFont(&main));
    ASSERT_EQ(0, m_panel2.RemovePart(window));
    main = m_font;
    EXPECT_EQ(0, m_device.ReleaseFont(&main));
}

TEST_F(UiPartOperationTest, NeighboursAreLivePartsOrNone) {
    UiPart* const part = Make(0);
    UiPart* const right = Make(0);
    testsupport::NoAccessPage forged;
    forged.Revoke();
    // The words are the left, right, upper and lower neighbour. A bad one does not make the
    // command fail: it counts as no neighbour, and the good one among them is still set.
    EXPECT_EQ(1, Op(725, part, {forged.Word(), WordOf(right), StaleWord(), 0}));
    EXPECT_EQ(nullptr, part->Neighbour(UiPart::kLeft));
    EXPECT_EQ(right, part->Neighbour(UiPart::kRight));
    EXPECT_EQ(nullptr, part->Neighbour(UiPart::kUp));
    EXPECT_EQ(nullptr, part->Neighbour(UiPart::kDown));
}

// Covers the window's life in order: the message is run, then a name box and a mode part are
// linked, then these are deleted while the window goes on.
TEST_F(UiPartOperationTest, SobWindowRunsItsMessageAndLinksItsParts) {
    SobMessageWindow* const window = static_cast<SobMessageWindow*>(Make(111));
    const auto block = msgblock::TextBlock(0, 1, "abc");
    // The text block must be in place before the window is asked to run a message, since the
    // window reads it from this shared text.
    ASSERT_EQ(0, m_text.SetTextBlock(block.data(), static_cast<std::uint32_t>(block.size())));
    EXPECT_EQ(0, Op(778, window));  // no stepper yet
    EXPECT_EQ(1, Op(774, window, {0}));
    EXPECT_EQ(0, Op(773, window));
    EXPECT_EQ(SobTextStepper::kFinished, Op(778, window));
    EXPECT_EQ(2, Op(774, window, {0x109}));
    EXPECT_EQ(0, Op(779, window));

    UiPart* const name = Make(5);
    // The name box has to be a text window. A list is refused with 2, as is a text window given as
    // the mode part below, where a check part is expected.
    EXPECT_EQ(2, Op(776, window, {WordOf(Make(6)), 1}));
    EXPECT_EQ(0, Op(776, window, {WordOf(name), 1}));
    EXPECT_EQ(name, window->NameBox());
    UiPart* const skip = Make(1);
    EXPECT_EQ(2, Op(777, window, {WordOf(name)}));
    EXPECT_EQ(0, Op(777, window, {WordOf(skip)}));
    EXPECT_EQ(skip, window->ModePart());
    // Deleted, the linked parts are forgotten.
    ASSERT_EQ(0, m_panel2.RemovePart(name));
    ASSERT_EQ(0, m_panel2.RemovePart(skip));
    EXPECT_EQ(nullptr, window->NameBox());
    EXPECT_EQ(nullptr, window->ModePart());
    // The window is used once more after its linked parts have gone, and it answers as before.
    EXPECT_EQ(0, Op(773, window));

    EXPECT_EQ(1, Op(770, window, {0}));
    EXPECT_FALSE(window->ClickCompletesPage());
    EXPECT_EQ(1, Op(771, Make(5)));
}

// 775 answers 1 for a live cell image and also for 0, which means no animation. Only a word that
// names no cell image answers 0.
TEST_F(UiPartOperationTest, WaitAnimationIsALiveCellImage) {
    SobMessageWindow* const window = static_cast<SobMessageWindow*>(Make(111));
    const std::uint32_t cells = Cells(Target());
    ASSERT_NE(0u, cells);
    EXPECT_EQ(1, Op(775, window, {cells}));
    testsupport::NoAccessPage forged;
    forged.Revoke();
    EXPECT_EQ(0, Op(775, window, {forged.Word()}));
    EXPECT_EQ(1, Op(775, window, {0}));
}

TEST_F(UiPartOperationTest, AReleasedWaitAnimationIsForgottenByTheWindow) {
    // The first round releases the one cell image through its variable with 535, the second
    // releases all of them with 536. The window must forget the cells in both cases.
    for (const bool all : {false, true}) {
        SCOPED_TRACE(all ? "536" : "535");
        SobMessageWindow* const window = static_cast<SobMessageWindow*>(Make(111));
        const auto block = msgblock::TextBlock(0, 1, "abc");
        ASSERT_EQ(0, m_text.SetTextBlock(block.data(), static_cast<std::uint32_t>(block.size())));
        const std::uint32_t variable = Out(4);
        const std::uint32_t cells = Cells(Target());
        std::memcpy(reinterpret_cast<void*>(static_cast<std::uintptr_t>(variable)), &cells, 4);
        ASSERT_EQ(1, Op(775, window, {cells}));
        // The poison has to be in force before the release, otherwise the freed cells would keep
        // their old contents and a later read could go unnoticed.
        testsupport::PoisonFreedMemory poison;
        EXPECT_EQ(0, all ? Call(536, {}) : Call(535, {variable}));
        // Beginning shows and stops the wait animation: it must not reach the freed cells.
        EXPECT_EQ(0, Op(772, window, {1}));
        // Lets time pass, so that an animation step which still used the freed cells would be
        // carried out here.
        Run(500);
        // A window with no wait animation at all passes too. What is ruled out is an animation
        // that still has cells.
        EXPECT_EQ(nullptr, window->WaitAnimation() ? window->WaitAnimation()->Cells() : nullptr);
    }
}

TEST_F(UiPartOperationTest, TypesettingStoresItsWordsAndRecomputesTheWrapLimit) {
    TextWindowPart* const window = static_cast<TextWindowPart*>(Make(5));
    // The first word is a flag, so 2 is stored as 1. The other words are stored as they are.
    EXPECT_EQ(1, Op(763, window, {2, 3, 4, 0, 1, 5}));
    EXPECT_EQ(1, window->centreDoubleByte);
    EXPECT_EQ(3, window->letterSpacing);
    EXPECT_EQ(4, window->lineGap);
    EXPECT_EQ(0, window->autoWrap);
    EXPECT_EQ(1, window->wrapReserve);
    EXPECT_EQ(5, window->rubyGap);
    const std::int32_t oneReserve = window->WrapLimit();
    EXPECT_EQ(1, Op(763, window, {0, 0, 0, 1, 2, 0}));
    // The reserve rises from one character to two, and the wrap limit falls by 16, the width of
    // one full character in this font.
    EXPECT_EQ(oneReserve - 16, window->WrapLimit());
    EXPECT_EQ(1, Op(764, window, {30}));
    EXPECT_EQ(30, window->minLineHeight);
    EXPECT_EQ(1, Op(754, window, {200}));
    EXPECT_EQ(200, window->dragAlphaThreshold);
}

// These commands take no part and only store their words, so the stored settings are the one thing
// to compare.
TEST_F(UiPartOperationTest, UnusedSettingsAreKeptAndAnswerZero) {
    EXPECT_EQ(0, Call(742, {1, 2}));
    EXPECT_EQ(0, Call(745, {3, 4, 5}));
    EXPECT_EQ(0, Call(746, {6, 7, 8}));
    // Stored as a byte, 0x1FF keeps only 0xFF.
    EXPECT_EQ(0, Call(747, {0x1FF, 9}));
    // The last word is a flag taken from the whole word. 0x100 has a low byte of 0 and still
    // counts as true, unlike the byte in 747.
    EXPECT_EQ(0, Call(748, {10, 11, 12, 0x100}));
    const UnusedPartSettings& s = UnusedSettings();
    EXPECT_EQ(2u, s.pair[1]);
    EXPECT_EQ(5u, s.tripleA[2]);
    EXPECT_EQ(6u, s.tripleB[0]);
    EXPECT_EQ(0xFF, s.byteValue);
    EXPECT_EQ(9u, s.byteValueWord);
    EXPECT_EQ(12u, s.quad[2]);
    EXPECT_TRUE(s.quadFlag);
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE

namespace SORAHANE_TEST_FILE {
namespace {

TEST_F(UiPartOperationTest, ContentTextsAreReadOnlyWhereTheScriptMayRead) {
    testsupport::NoAccessPage forged;
    forged.Revoke();
    UiPart* const box = Make(3);
    // Gives the box a text first, so that the refused call has something it could have spoiled.
    EXPECT_EQ(0, Op(738, box, {Text("typed")}));
    EXPECT_STREQ("typed", reinterpret_cast<const char*>(static_cast<std::uintptr_t>(Op(737, box, {0}))));
    // A word into memory nobody may read is no text: nothing is read, it is refused (1) and the
    // box keeps its text.
    EXPECT_EQ(1, Op(738, box, {forged.Word(16)}));
    EXPECT_STREQ("typed", reinterpret_cast<const char*>(static_cast<std::uintptr_t>(Op(737, box, {0}))));
    // Text windows and SOB windows type their text instead of storing it, so the refusal is
    // checked for them as well.
    EXPECT_EQ(1, Op(738, Make(5), {forged.Word(16)}));
    EXPECT_EQ(1, Op(738, Make(111), {forged.Word(16)}));
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE

namespace SORAHANE_TEST_FILE {
namespace {

// The rows as a script calls them: a SOB program of command calls on parts the panel made.
TEST_F(UiPartOperationTest, RowsRunAsAScriptProgram) {
    SobMessageWindow* const window = static_cast<SobMessageWindow*>(Make(111));
    const auto block = msgblock::TextBlock(0, 1, "abc");
    ASSERT_EQ(0, m_text.SetTextBlock(block.data(), static_cast<std::uint32_t>(block.size())));
    UiPart* const button = Make(0);
    UiPart* const list = Make(6);
    // The parts are made by the fixture before the program is written, so their words go into it
    // as plain decimal numbers.
    const std::string sob = std::to_string(WordOf(window));
    const std::string btn = std::to_string(WordOf(button));
    const std::string lst = std::to_string(WordOf(list));
    const std::string stale = std::to_string(StaleWord());

    // Each answer goes into a variable of its own, var:0 to var:13, and the order of the calls
    // matters. 790 answers 0 while the list is current and 1 after 789 has been called on the
    // button.
    commandtest::CallProgram program;
    const std::string name = program.Text("tip");
    program.Call(723, {btn, "42"}, "var:0")
        .Call(724, {btn, name}, "var:1")
        .Call(727, {btn, "0"}, "var:2")
        .Call(728, {btn}, "var:3")
        .Call(734, {btn}, "var:4")
        .Call(771, {sob}, "var:5")
        .Call(771, {btn}, "var:6")
        .Call(773, {sob}, "var:7")
        .Call(778, {sob}, "var:8")
        .Call(773, {stale}, "var:9")
        .Call(789, {lst}, "var:10")
        .Call(790, {lst}, "var:11")
        .Call(789, {btn}, "var:12")
        .Call(790, {lst}, "var:13");
    commandtest::ProgramRun run;
    ASSERT_EQ(kStepEnded, run.Run(program));
    // Entry i is the expected value of var:i. The -1 at index 9, for instance, is 773 on the
    // deleted part.
    const std::int32_t expected[] = {1, 1, 1, 0, 40, 0, 1, 0, SobTextStepper::kFinished, -1, 0, 0, 1, 1};
    for (std::uint32_t i = 0; i < sizeof expected / sizeof expected[0]; ++i) EXPECT_EQ(expected[i], run.Var(i)) << i;
    EXPECT_EQ(42, button->GetId());
    EXPECT_STREQ("tip", button->GetTooltip());
    EXPECT_FALSE(button->IsEnabled());
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE

namespace SORAHANE_TEST_FILE {
namespace {

// Turns an answered word back into the text it points to. The step through the unsigned type
// matters where pointers have 64 bits: 0x80001000 held as a negative number would otherwise be
// extended to 0xFFFFFFFF80001000.
const char* AnsweredText(std::int32_t word) {
    return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(static_cast<std::uint32_t>(word)));
}

// 739 reads the check part's own state 0-7, so a checked part answers 1 and an unchecked one 0.
TEST_F(UiPartOperationTest, PartStateAnswersTheCheckPartsState) {
    UiPart* const check = Make(1);
    EXPECT_EQ(0, Op(739, check));
    EXPECT_EQ(1, Op(738, check, {1}));
    EXPECT_EQ(1, Op(739, check));
    // The part's own state is 3 when checked and 7 when checked and disabled, and 739 answers 1
    // for both. Unchecked and disabled is 6 and answers 0, so the answer is not simply whether the
    // state is nonzero.
    EXPECT_EQ(3, static_cast<CheckPartBase*>(check)->State());
    // Disabled directly on the part, so that only the state changes and the check mark stays as
    // 738 set it.
    static_cast<CheckPartBase*>(check)->SetEnabled(false);
    EXPECT_EQ(7, static_cast<CheckPartBase*>(check)->State());
    EXPECT_EQ(1, Op(739, check)) << "checked while disabled";
    EXPECT_EQ(1, Op(738, check, {0}));
    EXPECT_EQ(0, Op(739, check)) << "state 6: unchecked while disabled";
}

// The text box answers its text buffer, the list its current row; 737 reads the box's text and a
// list's rows.
TEST_F(UiPartOperationTest, PartStateAnswersTextBoxesAndLists) {
    UiPart* const box = Make(3);
    EXPECT_EQ(0, Op(738, box, {Text("typed")}));
    const std::int32_t state = Op(739, box);
    EXPECT_STREQ("typed", AnsweredText(state));
    EXPECT_STREQ("typed", AnsweredText(Op(737, box, {0})));

    ListPart* const list = static_cast<ListPart*>(Make(6));
    for (const char* row : {"one", "two"})
        ASSERT_EQ(0, list->AddItem(row, nullptr, false, 0, nullptr, 0, nullptr, {}, {}, {}));
    // Having rows does not select one, so 739 is compared with the list's own current row instead
    // of a fixed number.
    EXPECT_EQ(list->HoverRow(), Op(739, list)) << "the current row (none yet)";
    // For a list the second word of 737 is a row number, so 1 answers the second row.
    EXPECT_STREQ("two", AnsweredText(Op(737, list, {1})));
}

// 738 types into text windows and SOB message windows through their own character drawing:
// the pen moves by whole characters, a line break starts the next line, and 741 locks them.
TEST_F(UiPartOperationTest, ContentTypesIntoTextWindowsAndTheLockReachesThem) {
    // A SOB message window is handled through the same text window type, so one set of steps
    // serves both. Only the creation differs, as it needs the shared text and the scheduler.
    for (const std::int32_t type : {5, 111}) {
        SCOPED_TRACE(type);
        UiPart* part = nullptr;
        if (type == 5) {
            ASSERT_EQ(0, m_panel2.NewTextWindowPart(&part, 0, 0, 120, 80, m_font, nullptr, nullptr, nullptr, nullptr, 1));
        } else {
            ASSERT_EQ(0, m_panel2.NewSobMessageWindow(&part, &m_text, &m_scheduler, 0, 0, 120, 80, m_font, nullptr,
                                                      nullptr, nullptr, nullptr, 1));
        }
        TextWindowPart* const window = static_cast<TextWindowPart*>(part);
        // The starting position is read from the window and not assumed, so the checks below
        // compare only how far the pen moved.
        const std::int32_t startX = window->PenX();
        const std::int32_t startY = window->PenY();
        EXPECT_EQ(0, Op(738, window, {Text("ab")}));
        const std::int32_t afterTwo = window->PenX();
        EXPECT_GT(afterTwo, startX);
        EXPECT_EQ(startY, window->PenY());
        // A two-byte character ("あ" in Shift-JIS) is one character, as wide as the font size.
        EXPECT_EQ(0, Op(738, window, {Text("\x82\xA0")}));
        EXPECT_EQ(afterTwo + 16, window->PenX());
        EXPECT_EQ(0, Op(738, window, {Text("\r\nc")}));
        EXPECT_GT(window->PenY(), startY);
        // After the break there is a single c on the new line, so the pen stands left of where it
        // stood after the two letters.
        EXPECT_LT(window->PenX(), afterTwo);
        // Once the window is full the rest of the text is dropped.
        const std::int32_t lastLine = window->PenY();
        EXPECT_EQ(0, Op(738, window, {Text("\r\n\r\n\r\n\r\n\r\nxyz")}));
        const std::int32_t fullX = window->PenX();
        EXPECT_GT(window->PenY(), lastLine);
        EXPECT_EQ(0, Op(738, window, {Text("\r\nmore")}));
        // Had the text been drawn in spite of the full window, the break and the letters would
        // have moved the pen.
        EXPECT_EQ(fullX, window->PenX());

        EXPECT_FALSE(window->Locked());
        EXPECT_EQ(0, Op(741, window, {1}));
        EXPECT_TRUE(window->Locked());
        EXPECT_EQ(0, Op(741, window, {0}));
        EXPECT_FALSE(window->Locked());
    }
}

// 737 serves every part that holds a text: the button's caption, the select list's selected
// row, the SOB message window's message; parts without one answer 0.
TEST_F(UiPartOperationTest, PartTextServesEveryPartWithText) {
    EXPECT_STREQ("OK", AnsweredText(Op(737, Make(0), {0})));

    SelectListPart* const select = static_cast<SelectListPart*>(Make(9));
    ASSERT_EQ(0, select->AddItem("first", nullptr, false));
    ASSERT_EQ(0, select->AddItem("second", nullptr, true));
    // For a select list 738 takes a row number and selects that row.
    EXPECT_EQ(0, Op(738, select, {1}));
    // The word 0 is not used as a row number here. The answer is the selected row, "second", and
    // not "first".
    EXPECT_STREQ("second", AnsweredText(Op(737, select, {0})));

    UiPart* const window = Make(111);
    // The window's text comes from the shared message text, so it answers 0 until a block has been
    // set there.
    EXPECT_EQ(0, Op(737, window, {0})) << "no message yet";
    const auto block = msgblock::TextBlock(0, 1, "abc");
    ASSERT_EQ(0, m_text.SetTextBlock(block.data(), static_cast<std::uint32_t>(block.size())));
    EXPECT_STREQ("abc", AnsweredText(Op(737, window, {0})));

    for (const std::int32_t type : {1, 5}) EXPECT_EQ(0, Op(737, Make(type), {0})) << type;

    // The words 737 hands out are texts the text commands take: a caption typed into a text box.
    UiPart* const box = Make(3);
    // Passes the word answered by 737 straight on to 738. This only works if 738 accepts an
    // address of a part's own text and not just one in script memory.
    EXPECT_EQ(0, Op(738, box, {static_cast<std::uint32_t>(Op(737, select, {0}))}));
    EXPECT_STREQ("second", AnsweredText(Op(737, box, {0})));
}

// The words 540 and 736 hand out: a cell image's own strip serves the surface and sprite
// commands and a part's sprite the sprite commands while their owners keep them, and no release
// deletes them. Once the owners delete them the words are refused and what showed them lets go;
// a surface the part's sprite was given and that is released leaves it too. Freed blocks are
// poisoned, so a read of a freed strip or sprite would not give these answers.
TEST_F(UiPartOperationTest, StripAndPartSpriteWordsServeTheirFamiliesUntilTheirOwnersGo) {
    // Stays in force to the end of the test, so it covers both the cell image freed by the program
    // and the button removed later.
    testsupport::PoisonFreedMemory poison;
    const std::uint32_t cells = Cells(WordOf(static_cast<Surface*>(NewImage(40, 12))));
    ASSERT_NE(0u, cells);
    UiPart* const button = Make(0);
    // The sprite is fetched directly as well, so that the word answered by 736 can be compared
    // with the real object.
    Drawable* const partSprite = GetPartSprite(WordOf(button), 0);
    ASSERT_NE(nullptr, partSprite);
    // The position is noted beforehand because 441 moves the sprite by an offset: 5 and 6 are
    // added to it.
    const std::int32_t x = partSprite->X();
    const std::int32_t y = partSprite->Y();
    const std::string picture = std::to_string(WordOf(static_cast<Surface*>(NewImage(6, 6))));

    commandtest::CallProgram p;
    // 535 and 243 take the address of a word that holds the object, so both words are stored in
    // script memory. In the calls below var:0 hands over the variable itself and @var:0 its value.
    const std::string cellsHeld = p.Word(std::to_string(cells));
    const std::string pictureHeld = p.Word(picture);
    p.Call(540, {std::to_string(cells)}, "var:0")
        .Call(244, {"@var:0"}, "var:1")
        .Call(251, {"@var:0", "0x12", "0x34", "0x56"}, "var:2")
        .Call(402, {"@var:0", "0xFFFF", "0", "0", "0", "0", "0"}, "var:3")
        .Call(243, {"var:0"}, "var:4")
        .Call(736, {std::to_string(WordOf(button)), "0"}, "var:5")
        .Call(441, {"@var:5", "5", "6"}, "var:6")
        .Call(461, {"@var:5", picture, "0xFFFFFFFF"}, "var:7")
        .Call(408, {"var:5"}, "var:8")
        .Call(243, {pictureHeld}, "var:9")
        .Call(535, {cellsHeld}, "var:10")
        .Call(244, {"@var:0"}, "var:11")
        .Call(402, {"@var:0", "0xFFFF", "0", "0", "0", "0", "0"}, "var:12");
    commandtest::ProgramRun run;
    ASSERT_EQ(kStepEnded, run.Run(p));
    EXPECT_NE(0, run.Var(0));
    EXPECT_EQ(20, run.Var(1)) << "the strip's width";
    EXPECT_EQ(0, run.Var(2));
    ASSERT_NE(0, run.Var(3)) << "a sprite of the strip";
    // 243 answers 2 and the strip stays, because it belongs to the cell image. It goes only when
    // 535 releases that.
    EXPECT_EQ(2, run.Var(4)) << "no release deletes the cell image's strip";
    EXPECT_EQ(static_cast<std::int32_t>(WordOf(partSprite)), run.Var(5));
    EXPECT_EQ(1, run.Var(6));
    EXPECT_EQ(x + 5, partSprite->X());
    EXPECT_EQ(y + 6, partSprite->Y());
    EXPECT_EQ(0, run.Var(7));
    EXPECT_EQ(2, run.Var(8)) << "no release deletes the part's sprite";
    EXPECT_EQ(0, run.Var(9));
    // 461 gave the sprite the picture and 243 released it. The sprite is the part's own and lives
    // on, so it has to lose its image pointer.
    EXPECT_EQ(nullptr, static_cast<Sprite*>(partSprite)->GetImage()) << "the released picture left the part's sprite";
    EXPECT_EQ(0, run.Var(10));
    EXPECT_EQ(0, run.Var(11)) << "the strip went with its cell image";
    EXPECT_EQ(0, run.Var(12));
    // The sprite made from the strip belongs to the device and outlives it. It can still be found
    // by its word, but it has no image any more.
    Sprite* const stripSprite = m_device.FindSprite(static_cast<std::uint32_t>(run.Var(3)));
    ASSERT_NE(nullptr, stripSprite);
    EXPECT_EQ(nullptr, stripSprite->GetImage()) << "the sprite let go of the strip";

    // The sprite's word is kept as text before the button is removed, so the second program can
    // try a word that was good until then.
    const std::string sprite = std::to_string(run.Var(5));
    ASSERT_EQ(0, m_panel2.RemovePart(button));
    commandtest::CallProgram q;
    // All three commands get words of deleted objects, and each has its own answer for that: 0
    // from 441, -2 from 438 and 0 from 736. The button's word is only its old address; nothing is
    // read through it.
    q.Call(441, {sprite, "1", "1"}, "var:0").Call(438, {sprite, "9"}, "var:1").Call(736, {std::to_string(WordOf(button)), "0"}, "var:2");
    commandtest::ProgramRun after;
    ASSERT_EQ(kStepEnded, after.Run(q));
    EXPECT_EQ(0, after.Var(0));
    EXPECT_EQ(-2, after.Var(1));
    EXPECT_EQ(0, after.Var(2));
    // With the cell image and the button gone, no word lent out for a strip or a part's sprite may
    // still be on the device's list.
    EXPECT_EQ(0, m_device.LentCount());
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
