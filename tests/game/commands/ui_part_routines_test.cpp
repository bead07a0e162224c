/*
 * Checks which part types the shared UI-part routines serve and what they give for the rest, using
 * fake parts in a fake part list. The fixture creates the parts and puts the list in place as a
 * service, and each test passes a part to a routine as a 32-bit word made from its address. What a
 * routine did is then read from its result or from what the fake recorded: the last row asked for,
 * a log of setter calls, or the text fed to a window. Text passed in as a word is registered as
 * script memory before the call and stays registered until the call is over.
 */
#include "game/commands/ui_part_routines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "game/commands/ui_part_operation_commands.h"
#include "game/script/script_memory.h"
#include "tests/support/command_doubles.h"

namespace {

using namespace testsupport;

class UiPartRoutines : public ::testing::Test {
protected:
    UiPartRoutines() : m_scope(nullptr, &m_parts, nullptr, nullptr) {}

    // A registered part of the type.
    FakeUiPart& Part(std::int32_t type) {
        // Each part has its own heap object, so references and words from earlier calls stay good
        // when the vector grows.
        m_owned.push_back(std::make_unique<FakeUiPart>(type));
        m_parts.parts.Add(m_owned.back().get());
        return *m_owned.back();
    }

    FakeUiParts m_parts;
    std::vector<std::unique_ptr<FakeUiPart>> m_owned;
    // Declared last: it takes the address of m_parts, and it is destroyed before the parts and the
    // list it points to.
    ServicesScope m_scope;
};

constexpr std::int32_t kAllTypes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 111};

bool Serves(std::initializer_list<std::int32_t> types, std::int32_t type) {
    for (std::int32_t t : types) {
        if (t == type) return true;
    }
    return false;
}

TEST_F(UiPartRoutines, EachRoutineServesItsTypesAndFailsForTheOthers) {
    Sprite sprite, row;
    char text[] = "text";
    char rowText[] = "row";
    for (std::int32_t type : kAllTypes) {
        SCOPED_TRACE(type);
        FakeUiPart& part = Part(type);
        part.sprite = &sprite;
        part.rowObject = &row;
        part.text = text;
        part.rowText = rowText;
        part.value = 42;
        const std::uint32_t word = WordOf(&part);

        // Null stays the expected answer for types 4, 7 and 10; type 6 must give the row's object,
        // not the part's own sprite.
        Drawable* expectedSprite = nullptr;
        if (type == 6) expectedSprite = &row;
        if (Serves({0, 1, 2, 3, 5, 8, 9, 111}, type)) expectedSprite = &sprite;
        EXPECT_EQ(expectedSprite, GetPartSprite(word, 2));

        // Types 2, 4 and 7 have no text, and type 6 gives the row's text.
        char* expectedText = nullptr;
        if (type == 6) expectedText = rowText;
        if (Serves({0, 1, 3, 5, 8, 9, 10, 111}, type)) expectedText = text;
        EXPECT_EQ(expectedText, GetPartText(word, 2));

        const std::int32_t state = GetPartState(word);
        // Type 1 must give 0 although value is 42, so its state is not simply value.
        if (type == 1) {
            EXPECT_EQ(0, state);
        } else {
            EXPECT_EQ(Serves({3, 4, 6, 9, 10}, type) ? 42 : -1, state);
        }
        EXPECT_EQ(Serves({0, 1, 4}, type) ? 0 : -1, SetPartFlag(word, 0x100));
        EXPECT_EQ(Serves({1, 3, 5, 6, 10, 111}, type) ? 0 : -1, SetPartInputLock(word, 0));
        // Only the refusing types (0, 2, 6, 7, 8) are tried here. For the others the word is a
        // number or a text address depending on the type, which the content tests below cover.
        if (!Serves({1, 3, 4, 5, 9, 10, 111}, type)) {
            EXPECT_EQ(-1, SetPartContent(word, 1));
        }
    }
}

TEST_F(UiPartRoutines, ListRowsAreTheRowHeaderAndFooter) {
    FakeUiPart& list = Part(kUiList);
    for (std::int32_t row : {4, -1, -2}) {
        GetPartSprite(WordOf(&list), row);
        EXPECT_EQ(row, list.lastRow);
        // Asking for row + 1 (5, 0, -1) makes lastRow change, so the check cannot pass on what the
        // sprite call left behind.
        GetPartText(WordOf(&list), row + 1);
        EXPECT_EQ(row + 1, list.lastRow);
    }
}

// Scripts read a part's text through the address the text command answers: read-only script
// memory holding the text, which stays as it was while the part's own text changes, until the
// command is asked again.
TEST_F(UiPartRoutines, TheTextCommandAnswersReadOnlyScriptMemory) {
    char text[] = "edited text";
    char rowText[] = "row text";
    const struct {
        std::int32_t type;
        const char* expected;
    } rows[] = {{kUiTextBox, "edited text"}, {kUiList, "row text"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        FakeUiPart& part = Part(row.type);
        part.text = text;
        part.rowText = rowText;
        std::uint32_t words[2] = {WordOf(&part), 2};
        const std::uint32_t answer = CmdGetPartText(words);
        ASSERT_NE(0u, answer);
        const char* const read = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(answer));
        EXPECT_STREQ(row.expected, read);
        // The extra byte is the terminating zero, which a script reading the string also needs.
        EXPECT_TRUE(script_memory::IsReadable(answer, std::strlen(row.expected) + 1));
        EXPECT_FALSE(script_memory::IsWritable(answer, 1));
        // Both source buffers change in place. The first answer must keep the old letter, and only
        // the next call may show the X.
        text[0] = rowText[0] = 'X';
        EXPECT_STREQ(row.expected, read);
        const char* const again = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(CmdGetPartText(words)));
        ASSERT_NE(nullptr, again);
        EXPECT_EQ('X', again[0]);
        EXPECT_STREQ(row.expected + 1, again + 1);
        // Puts the first letters back, since both rows share these buffers.
        text[0] = 'e';
        rowText[0] = 'r';
    }
}

TEST_F(UiPartRoutines, CheckStateCountsFromThreeExceptSix) {
    FakeUiPart& check = Part(kUiCheck);
    // 0 and 2 give 0, 3 to 5 give 1, 6 gives 0 and 7 gives 1 again.
    for (std::int32_t state : {0, 2, 3, 4, 5, 6, 7}) {
        check.checkState = state;
        EXPECT_EQ(state >= 3 && state != 6 ? 1 : 0, GetPartState(WordOf(&check))) << state;
    }
}

TEST_F(UiPartRoutines, ContentGoesToTheTypesSetter) {
    FakeUiPart& check = Part(kUiCheck);
    check.answer = 0xC3;
    // The low byte of 0x200 is zero, so testing one byte only would log check(0). The setter's own
    // result, 0xC3, is passed back.
    EXPECT_EQ(0xC3, SetPartContent(WordOf(&check), 0x200));  // boolean: nonzero
    FakeUiPart& box = Part(kUiTextBox);
    const char text[] = "abc";
    const ScriptMemoryRegistration held(text, sizeof text, false);
    EXPECT_EQ(0, SetPartContent(WordOf(&box), WordOf(text)));
    FakeUiPart& slider = Part(kUiSlider);
    // The word is 0xFFFFFFFB and must reach the setter as a signed -5.
    EXPECT_EQ(0, SetPartContent(WordOf(&slider), static_cast<std::uint32_t>(-5)));
    FakeUiPart& select = Part(kUiSelectList);
    EXPECT_EQ(0, SetPartContent(WordOf(&select), 3));
    FakeUiPart& map = Part(kUiHitMap);
    EXPECT_EQ(0, SetPartContent(WordOf(&map), 7));
    EXPECT_EQ("check(1)", check.log);
    EXPECT_EQ("text(abc)", box.log);
    EXPECT_EQ("slider(-5)", slider.log);
    EXPECT_EQ("select(3)", select.log);
    EXPECT_EQ("select(7)", map.log);
}

TEST_F(UiPartRoutines, TextWindowLineBreaks) {
    struct Case {
        const char* text;
        // The fake writes each new line as a bar, so fed shows both the characters and where lines
        // broke.
        const char* fed;
    };
    const Case cases[] = {
        {"a\r\nb", "a|b"},   // CR LF: one new line
        {"a\n\rb", "a||b"},  // LF CR: two
        {"a\rb\nc", "a|b|c"},
        {"\r\n\r\n", "||"},
        {"ab\r", "ab|"},
    };
    for (std::int32_t type : {kUiTextWindow, kUiSobMessageWindow}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            FakeUiPart& window = Part(type);
            const ScriptMemoryRegistration held(c.text, std::strlen(c.text) + 1, false);
            EXPECT_EQ(0, SetPartContent(WordOf(&window), WordOf(c.text)));
            EXPECT_EQ(c.fed, window.fed);
        }
    }
}

TEST_F(UiPartRoutines, FeedingStopsWhenTheWindowIsFull) {
    FakeUiPart& window = Part(kUiTextWindow);
    // The new line takes room too: a, b and the line break use up the three places, and c to f are
    // dropped. The call still gives 0.
    window.room = 3;
    static const char kText[] = "ab\r\ncdef";
    const ScriptMemoryRegistration held(kText, sizeof kText, false);
    EXPECT_EQ(0, SetPartContent(WordOf(&window), WordOf(kText)));
    EXPECT_EQ("ab|", window.fed);
}

}  // namespace
