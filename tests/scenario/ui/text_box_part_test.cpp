// Text boxes on the UI bench, typed into through the window's messages: capacity and whole
// characters, Backspace over runs of lead-range bytes, one-byte refusal, line feeds in blocks,
// Return, single-line scrolling, caret placement and blinking on the fake clock, focus by hover
// and by click, the IME and the composition through the IMM seam, the drawn pixels, and the
// caret task that the scheduler owns.
#include "scenario/ui/text_box_part.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "framework/interfaces/task_scheduling.h"
#include "game/interfaces/script_text_lending.h"
#include "graphics/sprites/sprite_list.h"
#include "scenario/ui/ime_mode_indicator.h"
#include "tests/graphics/poisoning_delete.h"
#include "tests/scenario/text/box_font.h"
#include "tests/support/ui_bench.h"

namespace SORAHANE_TEST_FILE {
namespace {

// Shift-JIS: あ, い, う.
const char kA[] = "\x82\xA0";
const char kI[] = "\x82\xA2";
const char kU[] = "\x82\xA4";

// Without lines the box is made by Create, otherwise by CreateMultiLine. The spacing reaches
// CreateMultiLine alone, so a one-line shape may leave it at 0. Length is measured in pixels along
// the writing direction.
struct BoxShape {
    std::int32_t lines = 0;  // 0: one line
    std::int32_t length = 100;
    std::int32_t margin = 0;
    std::int32_t spacing = 0;
    bool bordered = false;
};

// The scheduler runs on the bench's own clock, so a test moves time by setting that clock and then
// running the due tasks.
class TextBoxTest : public testsupport::UiBench {
protected:
    // A box of the 16-pixel box font (one-byte characters 8 wide) in the group.
    std::unique_ptr<TextBoxPart> MakeBox(std::int32_t x, std::int32_t y, const BoxShape& shape = {},
                                         texttest::BoxFont* boxFont = nullptr, bool withIme = false) {
        // The caller owns the box while the group receives a plain pointer to it. The checks below
        // are EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
        auto box = std::make_unique<TextBoxPart>();
        texttest::BoxFont* const f = boxFont ? boxFont : &font;
        const std::int32_t code =
            shape.lines == 0
                ? box->Create(&canvas.Sprites(), 10, &scheduler, withIme ? &app.Ime() : nullptr, f, shape.length,
                              CallerText(), x, y, shape.margin, shape.bordered, 0)
                : box->CreateMultiLine(&canvas.Sprites(), 10, &scheduler, withIme ? &app.Ime() : nullptr, f,
                                       shape.lines, shape.length, CallerText(), x, y, shape.margin, shape.spacing,
                                       shape.bordered, 0);
        EXPECT_EQ(0, code);
        EXPECT_EQ(0, group.InsertPart(box.get(), -1));
        return box;
    }
    // One turn with the pointer out of the way.
    void Idle() { Turn(kWidth - 1, kHeight - 1); }
    // The extra turn follows the typed text before the test looks at the box, and it keeps the
    // pointer in the far corner. A test that needs the pointer to stay on the box calls TypeText
    // and Turn itself.
    void Type(const std::string& text) {
        TypeText(text);
        Idle();
    }
    // Editing keys go in as key codes here, while Backspace, Return and line feeds go in as
    // characters through Type.
    void Key(WPARAM key) {
        TypeKey(key);
        Idle();
    }
    // A failed ASSERT leaves this helper alone; the calling test goes on, with the failure
    // recorded.
    void Focus(TextBoxPart& box) {
        ASSERT_EQ(0, group.FocusPart(&box));
        Idle();
    }

    // Boxes take plain pointers to the font and the scheduler. As fixture members both outlive the
    // boxes that a test holds in its locals.
    texttest::BoxFont font{16};
    TaskScheduler scheduler{m_sources.clock};
};

TEST_F(TextBoxTest, CreationRefusesSizesThatCannotHoldALine) {
    texttest::BoxFont noSize{0};
    // The frame takes one pixel a side on top of the margin. Length 20 with margin 2 leaves 20 - 6
    // = 14 pixels, less than one 16-pixel character, so it is refused; length 22 leaves 16, which
    // is one wide character or two columns. In the last refusal a length of 1 << 30 gives
    // 134217726 columns, and 100 lines of them need over 13 thousand million bytes.
    const struct {
        const char* name;
        bool font;
        bool sizeless;
        std::int32_t lines;
        std::int32_t length;
        std::int32_t margin;
        std::int32_t result;
    } cases[] = {
        {"no font", false, false, 0, 100, 0, 1},
        {"length 0", true, false, 0, 0, 0, 1},
        {"font size 0", true, true, 0, 100, 0, 1},
        {"font size 0 in a block", true, true, 3, 100, 0, 1},
        {"a block of one line", true, false, 1, 100, 0, 1},
        {"fewer than two columns", true, false, 3, 20, 2, 1},
        {"a negative margin", true, false, 0, 100, -1, 1},
        {"lines past 32 bits", true, false, 1 << 30, 100, 0, 1},
        {"a capacity past 32 bits", true, false, 100, 1 << 30, 0, 1},
        {"two columns", true, false, 2, 22, 2, 0},
    };
    for (const auto& c : cases) {
        TextBoxPart box;
        Font* const f = !c.font ? nullptr : (c.sizeless ? static_cast<Font*>(&noSize) : &font);
        const std::int32_t code =
            c.lines == 0 ? box.Create(&canvas.Sprites(), 0, &scheduler, nullptr, f, c.length, CallerText(), 0, 0,
                                      c.margin, true, 0)
                         : box.CreateMultiLine(&canvas.Sprites(), 0, &scheduler, nullptr, f, c.lines, c.length,
                                               CallerText(), 0, 0, c.margin, 0, true, 0);
        EXPECT_EQ(c.result, code) << c.name;
        // A refusal has to leave nothing behind: no sprite in the list and, in the next check, no
        // task in the scheduler. The box dies at the end of the round, so counts do not add up
        // from one case to the next.
        EXPECT_EQ(c.result == 0 ? 2 : 0, canvas.Sprites().Count()) << c.name;
        EXPECT_EQ(c.result == 0, scheduler.TaskCount() == 1) << c.name;
    }
    // Three lines of (100 - 2 x 3) / 16 x 2 = 10 columns hold (10 + 1) x 3 bytes.
    TextBoxPart block;
    ASSERT_EQ(0, block.CreateMultiLine(&canvas.Sprites(), 0, nullptr, nullptr, &font, 3, 100, CallerText(), 0, 0, 2,
                                       4, true, 0));
    EXPECT_EQ(10, block.Columns());
    EXPECT_EQ(33, block.Capacity());
    EXPECT_EQ(100, block.GetWidth());
    EXPECT_EQ(16 + 6 + 2 * 20, block.GetHeight());
    // Capacity can be chosen only before creation, since the buffer is sized from it then.
    EXPECT_EQ(1, block.SetCapacity(5)) << "the buffer exists";
    TextBoxPart unmade;
    EXPECT_EQ(1, unmade.SetCapacity(-1));
    // The refused -1 leaves the default capacity of 255 in place.
    EXPECT_EQ(255, unmade.Capacity());
    EXPECT_EQ(0, unmade.SetCapacity(0));
    EXPECT_EQ(1, unmade.SetText("a")) << "before creation";
}

TEST_F(TextBoxTest, AFullBoxNeverTakesHalfAPair) {
    auto box = std::make_unique<TextBoxPart>();
    ASSERT_EQ(0, box->SetCapacity(5));
    ASSERT_EQ(0, box->Create(&canvas.Sprites(), 0, &scheduler, nullptr, &font, 200, CallerText(), 10, 10, 0, false, 0));
    ASSERT_EQ(0, group.InsertPart(box.get(), -1));
    Focus(*box);
    // Four bytes are in, and the pair would make six in a box of five, so it is refused whole and
    // one byte stays free.
    Type(std::string("abcd") + kA);
    EXPECT_STREQ("abcd", box->Text());
    // The e takes the last free byte; the pair and the f after it find no room.
    Type(std::string("e") + kA + "f");
    EXPECT_STREQ("abcde", box->Text());
    // A text set by script is cut at a whole character too.
    ASSERT_EQ(0, box->SetText((std::string("ab") + kA + kI).c_str()));
    // The six bytes have to fit in five. A cut at five would keep the lead byte of the last pair,
    // so the text ends at four.
    EXPECT_EQ(std::string("ab") + kA, box->Text());
    // SetText puts the caret at the start, which is why other tests press End before they edit at
    // the tail.
    EXPECT_EQ(0, box->Caret());
}

TEST_F(TextBoxTest, TheOutputIsReadWholeAndWrittenOnCommit) {
    // The caller's text is longer than the box holds: cut before the pair that would split.
    char output[16] = "ab\x82\xA0" "cd";
    TextBoxPart box;
    // Three bytes would end on the first half of the pair in the caller's text, so just the two
    // letters are read in.
    ASSERT_EQ(0, box.SetCapacity(3));
    ASSERT_EQ(0, box.Create(&canvas.Sprites(), 0, nullptr, nullptr, &font, 100, CallerText::Program(output), 0, 0, 0,
                            false, 0));
    EXPECT_STREQ("ab", box.Text());
    ASSERT_EQ(0, box.SetText("xyz"));
    ASSERT_EQ(0, group.InsertPart(&box, -1));
    ASSERT_EQ(0, group.FocusPart(&box));
    // Commit copies the text to the caller's buffer and locks the box. It returns 0 here, and 1
    // for the box below that was given no output.
    EXPECT_EQ(0, box.Commit());
    EXPECT_STREQ("xyz", output);
    EXPECT_TRUE(box.Locked());
    EXPECT_EQ(nullptr, group.FocusedPart()) << "locking clears the focus";
    TextBoxPart noOutput;
    ASSERT_EQ(0, noOutput.Create(&canvas.Sprites(), 0, nullptr, nullptr, &font, 100, CallerText(), 0, 0, 0, false, 0));
    EXPECT_EQ(1, noOutput.Commit());
    // The box is a local and the group outlives it, so the group is emptied while the box is still
    // there.
    group.Clear();
}

// Where a box lends its text buffer to the scripts: the loans and their ends, in order.
// Records the loans and, under the poisoning delete, whether a withdrawn buffer was already freed.
class RecordedLending final : public ScriptTextLending {
public:
    // The poison is kept by reference, so it must be declared before the recorder in a test and
    // outlive it.
    explicit RecordedLending(const testsupport::PoisonFreedMemory& poison) : m_poison(poison) {}
    bool Lend(const void* start, std::size_t size) override {
        loans.push_back({start, size});
        return true;
    }
    void Withdraw(const void* start) override {
        withdrawn.push_back(start);
        // FreedAt gives -1 for an address that has not been freed. The question has to be asked at
        // the moment of withdrawal, because after the test the buffer is gone either way.
        if (m_poison.FreedAt(start) != -1) ++withdrawnAfterFree;
    }
    // The base class still does the allocation and the release; the overrides add the record. The
    // stored pointers are compared as addresses and not read through.
    char* MakeBuffer(std::size_t size) override {
        char* const buffer = ScriptTextLending::MakeBuffer(size);
        made.push_back(buffer);
        return buffer;
    }
    void FreeBuffer(char* buffer) override {
        freed.push_back(buffer);
        ScriptTextLending::FreeBuffer(buffer);
    }

    std::vector<std::pair<const void*, std::size_t>> loans;
    std::vector<const void*> withdrawn;
    int withdrawnAfterFree = 0;
    std::vector<const void*> made;
    std::vector<const void*> freed;

private:
    const testsupport::PoisonFreedMemory& m_poison;
};

// The buffer is lent once it is made, to a whole word past the last terminator it may hold, and
// the loan ends before the buffer is made anew or freed with the box.
TEST_F(TextBoxTest, TheTextBufferIsLentWhileItLives) {
    testsupport::PoisonFreedMemory poison;
    RecordedLending lending(poison);
    // Kept outside the block so that the address can still be compared after the box and its
    // buffer are gone.
    const void* second = nullptr;
    {
        TextBoxPart box;
        ASSERT_EQ(0, box.SetCapacity(5));
        // The lending is set before creation, so the buffer is made and lent under it from the
        // start.
        box.SetTextLending(&lending);
        EXPECT_TRUE(lending.loans.empty()) << "no buffer yet";
        ASSERT_EQ(0, box.Create(&canvas.Sprites(), 0, nullptr, nullptr, &font, 100, CallerText(), 0, 0, 0, false, 0));
        const void* const first = box.TextBuffer();
        ASSERT_EQ(1u, lending.loans.size());
        EXPECT_EQ(first, lending.loans[0].first);
        // 5 + 1 = 6 bytes, rounded up to the next multiple of 4, gives 8.
        EXPECT_EQ(8u, lending.loans[0].second) << "5 characters and the terminator, to a whole word";
        EXPECT_TRUE(lending.withdrawn.empty());

        // Creating the same box a second time replaces its buffer, which must end the first loan
        // before the second begins.
        ASSERT_EQ(0, box.CreateMultiLine(&canvas.Sprites(), 0, nullptr, nullptr, &font, 3, 100, CallerText(), 0, 0, 0,
                                         0, false, 0));
        second = box.TextBuffer();
        ASSERT_EQ(1u, lending.withdrawn.size());
        EXPECT_EQ(first, lending.withdrawn[0]) << "the old buffer's loan ends before it goes";
        ASSERT_EQ(2u, lending.loans.size());
        EXPECT_EQ(second, lending.loans[1].first);
        EXPECT_EQ(0u, lending.loans[1].second % 4);
        // Three lines of 100 / 16 x 2 = 12 columns hold (12 + 1) x 3 = 39 bytes, so with the
        // terminator the loan covers at least 40.
        EXPECT_GE(lending.loans[1].second, static_cast<std::size_t>(box.Capacity()) + 1);
    }
    ASSERT_EQ(2u, lending.withdrawn.size());
    EXPECT_EQ(second, lending.withdrawn[1]) << "the box's deletion ends the loan";
    EXPECT_EQ(0, lending.withdrawnAfterFree) << "each loan ends while its buffer lives";
    EXPECT_NE(-1, poison.FreedAt(second)) << "the buffer went with the box";
}

// A lender keeps its buffers where it likes, so a buffer goes back to the lender that made it even
// when the box has been given another lending since.
TEST_F(TextBoxTest, TheTextBufferIsFreedByTheLendingThatMadeIt) {
    testsupport::PoisonFreedMemory poison;
    RecordedLending first(poison);
    RecordedLending second(poison);
    const void* buffer = nullptr;
    {
        TextBoxPart box;
        box.SetTextLending(&first);
        ASSERT_EQ(0, box.Create(&canvas.Sprites(), 0, nullptr, nullptr, &font, 100, CallerText(), 0, 0, 0, false, 0));
        buffer = box.TextBuffer();
        ASSERT_EQ(std::vector<const void*>{buffer}, first.made);
        // A change of lending moves the loan and not the memory: the first lender gets its
        // withdrawal, and the second is lent the same address.
        box.SetTextLending(&second);
        EXPECT_EQ(std::vector<const void*>{buffer}, first.withdrawn);
        ASSERT_EQ(1u, second.loans.size()) << "the text lives on, lent anew";
        EXPECT_EQ(buffer, second.loans[0].first);
    }
    EXPECT_EQ(std::vector<const void*>{buffer}, first.freed);
    // The second lender held a loan but did not make the buffer, so it must be told of the
    // withdrawal and must not be asked to free it.
    EXPECT_TRUE(second.made.empty());
    EXPECT_TRUE(second.freed.empty());
    EXPECT_EQ(std::vector<const void*>{buffer}, second.withdrawn);
    EXPECT_EQ(0, second.withdrawnAfterFree);
}

TEST_F(TextBoxTest, BackspaceRemovesTheWholeCharacterBeforeTheCaret) {
    auto box = MakeBox(10, 10, BoxShape{0, 300});
    Focus(*box);
    // In Shift-JIS a lead-range byte can also be a trail byte, so the byte before the caret does
    // not tell how long its character is. What decides is the run of lead-range bytes in front of
    // it. Before A0 in the first case the run is 81 81 82, three bytes, so the last one leads a
    // pair and two bytes go. Before the A in the second it is 82 9F, two bytes that pair up, so
    // one byte goes.
    const struct {
        const char* name;
        std::string text;
        std::string left;
    } cases[] = {
        {"a pair after an odd run of lead-range bytes", "\x81\x81\x82\xA0", "\x81\x81"},
        {"one byte after an even run", "\x82\x9F" "A", "\x82\x9F"},
        {"a pair after a one-byte character", std::string("A") + kA, "A"},
        {"the only one-byte character", "A", ""},
        {"a pair alone", kA, ""},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(0, box->SetText(c.text.c_str()));
        Key(VK_END);
        // The caret counts bytes, not characters, so at the end it equals the size of the string.
        ASSERT_EQ(static_cast<std::int32_t>(c.text.size()), box->Caret()) << c.name;
        Type("\b");
        EXPECT_EQ(c.left, box->Text()) << c.name;
        EXPECT_EQ(static_cast<std::int32_t>(c.left.size()), box->Caret()) << c.name;
    }
    // Delete takes the character at the caret.
    ASSERT_EQ(0, box->SetText((std::string(kA) + "b").c_str()));
    // SetText has put the caret at 0, so Delete has the pair in front of it and takes both bytes.
    Key(VK_DELETE);
    EXPECT_STREQ("b", box->Text());
}

TEST_F(TextBoxTest, AWideOnlyBoxRefusesOneByteCharacters) {
    auto box = MakeBox(10, 10, BoxShape{0, 300});
    box->SetWideOnly(true);
    Focus(*box);
    // The three one-byte characters are dropped one at a time, without losing the pairs typed
    // between them.
    Type(std::string("a") + kA + "b1" + kI);
    EXPECT_EQ(std::string(kA) + kI, box->Text());
}

TEST_F(TextBoxTest, ABlockTakesLineFeedsWhileItHasAFreeLine) {
    auto box = MakeBox(10, 10, BoxShape{3, 100, 2, 4, true});
    Focus(*box);
    // Two line feeds fill the three lines. The third is dropped, and the d that follows it joins
    // the c.
    Type("a\nb\nc\nd");
    EXPECT_STREQ("a\nb\ncd", box->Text());
    EXPECT_EQ(3, box->UsedLines());
    // A one-line box takes none.
    auto line = MakeBox(10, 100);
    Focus(*line);
    Type("x\ny");
    EXPECT_STREQ("xy", line->Text());
    // Typing past the last line: what the layout cuts goes, and the caret stays in the text.
    Focus(*box);
    Key(VK_END);
    // The last line holds two of its ten columns, so 8 of the 20 letters stay. The text is then 6
    // + 8 = 14 bytes, and the caret has to come back to 14 from wherever the cut letters would
    // have put it.
    Type(std::string(20, 'q'));
    EXPECT_EQ("a\nb\ncd" + std::string(8, 'q'), box->Text());
    EXPECT_EQ(14, box->Caret());
    EXPECT_EQ(2, box->CaretLine());
    // Backspace frees one column of the full last line and the x takes it.
    Type("\bx");
    EXPECT_EQ("a\nb\ncd" + std::string(7, 'q') + "x", box->Text());
    // Text past the last line is cut when laid out: three lines of ten columns.
    ASSERT_EQ(0, box->SetText(std::string(33, 'z').c_str()));
    // The buffer has room for (10 + 1) x 3 = 33 bytes, so it is the layout of 3 x 10 columns that
    // takes the last three away.
    EXPECT_EQ(std::string(30, 'z'), box->Text());
}

TEST_F(TextBoxTest, ReturnMovesTheFocusOnOrClearsIt) {
    auto first = MakeBox(10, 10);
    // Put into the group after the first box, this one is next in line for the focus.
    auto second = MakeBox(10, 100);
    Focus(*first);
    Type("a\rb");
    EXPECT_STREQ("a", first->Text()) << "the rest of the text is dropped";
    EXPECT_EQ(second.get(), group.FocusedPart());
    // With the first box gone the second has no other part to hand the focus to, so Return clears
    // it.
    group.RemovePart(first.get());
    Type("\r");
    EXPECT_EQ(nullptr, group.FocusedPart());
}

TEST_F(TextBoxTest, ALongLineScrollsToTheCaret) {
    // 20 one-byte characters (160 pixels) in a 100-pixel line.
    auto box = MakeBox(100, 50);
    Focus(*box);
    ASSERT_EQ(0, box->SetText("abcdefghijklmnopqrst"));
    // In a one-line box CaretColumn is the byte offset of the first character shown. The line
    // shows 100 / 8 = 12 one-byte characters, so at the end of 20 it is 20 - 12 = 8.
    const auto scrolled = [&] { return std::vector<std::int32_t>{box->Caret(), box->CaretColumn()}; };
    Key(VK_END);
    EXPECT_EQ((std::vector<std::int32_t>{20, 8}), scrolled()) << "End shows the tail";
    // The caret stands 20 - 8 = 12 characters of 8 pixels past the start, at 100 + 96 = 196.
    EXPECT_EQ(100 + 160 - 64, box->CaretSprite().X()) << "with the caret last";
    Key(VK_HOME);
    EXPECT_EQ((std::vector<std::int32_t>{0, 0}), scrolled());
    Key(VK_END);
    // Twelve steps bring the caret from 20 to 8, the first shown character, without scrolling. The
    // thirteenth reaches 7, and the view goes back by three, from 8 to 5.
    for (int i = 0; i < 13; ++i) Key(VK_LEFT);
    EXPECT_EQ((std::vector<std::int32_t>{7, 5}), scrolled()) << "moving: steps of 3";
    Key(VK_END);
    for (int i = 0; i < 12; ++i) Key(VK_LEFT);
    ASSERT_EQ((std::vector<std::int32_t>{8, 8}), scrolled());
    // The caret is at the left edge of the view, so deleting the character before it scrolls back
    // by five, from 8 to 3, and leaves some text in sight before the caret.
    Type("\b");
    EXPECT_EQ((std::vector<std::int32_t>{7, 3}), scrolled()) << "Backspace: steps of 5";
    Key(VK_END);
    EXPECT_EQ((std::vector<std::int32_t>{19, 7}), scrolled());
    // The text grows from 19 to 20 bytes and the caret would stand 13 characters past offset 7,
    // one more than fits, so the view moves on by one.
    Type("x");
    EXPECT_EQ((std::vector<std::int32_t>{20, 8}), scrolled()) << "typing: steps of 1";
    // The first shown character is drawn at the text's start.
    Redraw();
    EXPECT_EQ(0u, Pixel(100, 55)) << "the box font's black cell";
}

TEST_F(TextBoxTest, TheCaretSitsAfterTheTextInBothDirections) {
    texttest::BoxFont vertical{16};
    // The escapement is in tenths of a degree, so 2700 turns the writing by 270 degrees and the
    // text runs down.
    vertical.SetEscapement(2700);
    const struct {
        const char* name;
        bool vertical;
        BoxShape shape;
        std::string text;
        // The text starts 3 pixels in, past the frame and the margin of 2. Two letters and a pair
        // measure 8 + 8 + 16 = 32 along the line. In the blocks the second line holds a letter and
        // a pair, 24 pixels, and lies 16 + 4 = 20 across from the first. Writing downwards swaps
        // the two axes and the caret's sides, and the second line is then to the right of the
        // first.
        POINT caret;
        SIZE size;
    } cases[] = {
        {"one line across", false, {0, 100, 2, 0, true}, std::string("ab") + kA, {200 + 3 + 32, 100 + 3}, {2, 16}},
        {"one line down", true, {0, 100, 2, 0, true}, std::string("ab") + kA, {200 + 3, 100 + 3 + 32}, {16, 2}},
        {"a block across", false, {3, 100, 2, 4, true}, std::string("abc\nd") + kA, {200 + 3 + 24, 100 + 3 + 20},
         {2, 16}},
        {"a block down", true, {3, 100, 2, 4, true}, std::string("abc\nd") + kA, {200 + 3 + 20, 100 + 3 + 24},
         {16, 2}},
    };
    for (const auto& c : cases) {
        auto box = MakeBox(200, 100, c.shape, c.vertical ? &vertical : &font);
        EXPECT_EQ(c.vertical, box->VerticalWriting()) << c.name;
        Focus(*box);
        ASSERT_EQ(0, box->SetText(c.text.c_str()));
        Key(VK_END);
        EXPECT_EQ(c.caret.x, box->CaretSprite().X()) << c.name;
        EXPECT_EQ(c.caret.y, box->CaretSprite().Y()) << c.name;
        EXPECT_EQ(c.size.cx, box->CaretSprite().Width()) << c.name;
        EXPECT_EQ(c.size.cy, box->CaretSprite().Height()) << c.name;
        EXPECT_TRUE(box->CaretSprite().IsVisible()) << c.name;
        // The box dies at the end of the round, so the group is emptied first and the next case
        // starts without it.
        group.Clear();
    }
}

TEST_F(TextBoxTest, TheCaretBlinksEvery500MsOnlyWhileFocused) {
    auto box = MakeBox(10, 10);
    // Both steps are needed: the clock gives the time and RunDue lets the caret task act on it.
    const auto visibleAt = [&](std::uint32_t now) {
        clock().SetMs(now);
        scheduler.RunDue(now);
        return box->CaretSprite().IsVisible();
    };
    // Set before the focus, so that the blinking period counts from 2000 and the first change
    // falls at 2500, not at 2499.
    clock().SetMs(2000);
    Focus(*box);
    EXPECT_TRUE(box->CaretSprite().IsVisible());
    EXPECT_TRUE(visibleAt(2499));
    EXPECT_FALSE(visibleAt(2500));
    EXPECT_TRUE(visibleAt(3000));
    EXPECT_FALSE(visibleAt(3500));
    ASSERT_EQ(0, group.FocusPart(nullptr));
    EXPECT_FALSE(box->CaretSprite().IsVisible());
    // These are the moments at which a focused box would have gone on toggling; without the focus
    // the caret stays hidden.
    EXPECT_FALSE(visibleAt(4000));
    EXPECT_FALSE(visibleAt(4500));
}

TEST_F(TextBoxTest, ThePointerFocusesWithTheTextCursorAndAClickPlacesTheCaret) {
    texttest::BoxFont vertical{16};
    vertical.SetEscapement(2700);
    auto downwards = MakeBox(600, 100, BoxShape{}, &vertical);
    auto box = MakeBox(200, 100);
    ASSERT_EQ(0, box->SetText("abcd"));
    // No button is pressed: the pointer coming over the box is enough to give it the focus.
    Turn(205, 105);
    EXPECT_EQ(box.get(), group.FocusedPart());
    EXPECT_EQ(4, group.GetCursorKind());
    EXPECT_TRUE(box->CaretSprite().IsVisible());
    // A character counts once the pointer is past its middle.
    const struct {
        std::int32_t x;
        std::int32_t caret;
    } clicks[] = {{203, 0}, {204, 1}, {211, 1}, {212, 2}, {290, 4}};
    // The text starts at 200 with characters 8 wide, so the caret is (x - 200 + 4) / 8, held to
    // the text's length. 203 gives 7 / 8 = 0 and 204 gives 1; 211 gives 15 / 8 = 1 and 212 gives
    // 2; 290 would give 11 and is held to 4.
    for (const auto& c : clicks) {
        Turn(c.x, 105, {"press"});
        Turn(c.x, 105, {"release"});
        EXPECT_EQ(c.caret, box->Caret()) << c.x;
    }
    Idle();
    Turn(605, 105);
    EXPECT_EQ(downwards.get(), group.FocusedPart());
    EXPECT_EQ(5, group.GetCursorKind());
    Idle();
    EXPECT_EQ(0, group.GetCursorKind()) << "the pointer left";
}

TEST_F(TextBoxTest, FocusOpensTheImeWhenAskedAndBlurClosesIt) {
    const struct {
        const char* name;
        bool imeOnFocus;
        bool wideOnly;
        std::vector<BOOL> calls;
    } cases[] = {
        {"neither", false, false, {}},
        {"IME on focus", true, false, {TRUE, FALSE}},
        {"wide only", false, true, {TRUE, FALSE}},
    };
    for (const auto& c : cases) {
        auto box = MakeBox(10, 10, BoxShape{}, nullptr, true);
        box->SetImeOnFocus(c.imeOnFocus);
        box->SetWideOnly(c.wideOnly);
        // Earlier rounds and the creation may have left calls in the record; cleared here, it
        // shows just the focus and the blur of this case.
        m_sources.imm.openCalls.clear();
        Focus(*box);
        ASSERT_EQ(0, group.FocusPart(nullptr));
        // Either setting opens the IME with the focus and closes it with the blur. With neither,
        // the box leaves the IME's state alone.
        EXPECT_EQ(c.calls, m_sources.imm.openCalls) << c.name;
        group.Clear();
    }
}

TEST_F(TextBoxTest, TheCompositionShowsAtTheCaretWithItsRangeReversed) {
    testsupport::BenchImm& imm = m_sources.imm;
    const std::string composition = std::string(kA) + kI + kU;
    const struct {
        const char* name;
        LONG cursor;
        LONG clauseEnd;
        LONG delta;
        bool highlighted[3];
    } cases[] = {
        {"the character at the cursor", 2, -1, 0, {false, true, false}},
        {"the first clause while converting", 0, 4, 0, {true, true, false}},
        {"else the first character", 0, 4, 4, {true, false, false}},
    };
    // The positions count bytes and the characters here take two each. Cursor 2 therefore points
    // at the second character, and a clause end of 4 covers the first two. In the last case the
    // clause end is the same but the delta start is 4 instead of 0, so the clause is not used and
    // the first character is marked.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto box = MakeBox(200, 100, BoxShape{0, 200, 2, 0, true}, nullptr, true);
        Focus(*box);
        ASSERT_EQ(0, box->SetText("ab"));
        Key(VK_END);
        imm.composition = composition;
        imm.cursorPos = c.cursor;
        imm.firstClauseEnd = c.clauseEnd;
        imm.deltaStart = c.delta;
        // The turn is what makes the box pick up the changed composition.
        Idle();
        Image& image = box->CompositionImage();
        for (int k = 0; k < 3; ++k) {
            // Blue characters on white; the range white on blue (the box font fills its cells).
            const std::uint32_t expected = c.highlighted[k] ? 0xFFFFFFFFu : 0xFF0000FFu;
            EXPECT_EQ(expected, image.GetPixel(16 * k + 8, 8)) << "character " << k;
        }
        EXPECT_TRUE(box->CompositionSprite().IsVisible());
        // The frame and margin take 3, the text "ab" 16 and the caret itself 2, so the composition
        // starts at 221.
        EXPECT_EQ(200 + 3 + 16 + 2, box->CompositionSprite().X()) << "after the caret";
        EXPECT_EQ(103, box->CompositionSprite().Y());
        EXPECT_EQ(48, box->CompositionSprite().Width());
        EXPECT_EQ(box->CompositionSprite().X(), app.Ime().X());
        // Unchanged: only moved with the caret.
        Key(VK_HOME);
        Idle();
        EXPECT_EQ(200 + 3 + 2, box->CompositionSprite().X());
        EXPECT_TRUE(box->CompositionSprite().IsVisible());
        imm.composition.clear();
        Idle();
        EXPECT_FALSE(box->CompositionSprite().IsVisible()) << "empty: hidden";
        group.Clear();
    }
}

TEST_F(TextBoxTest, TheBackgroundFrameAndCaretAreExactPixels) {
    // Inside the frame and margins are 60 - 6 = 54 pixels, room for six one-byte characters. They
    // cover x 3 to 50, so the rest of the ten letters must not show at 57.
    auto box = MakeBox(300, 200, BoxShape{0, 60, 2, 0, true});
    Focus(*box);
    ASSERT_EQ(0, box->SetText("abcdefghij"));
    Image& image = box->TextImage();
    ASSERT_EQ(60, image.Width());
    ASSERT_EQ(22, image.Height());
    // Positions are within the box's own image. The top left corner belongs to the dark edges and
    // the top right corner to the light ones, which fixes the order in which the edges meet.
    const struct {
        const char* name;
        std::int32_t x;
        std::int32_t y;
        std::uint32_t pixel;
    } pixels[] = {
        {"top edge", 30, 0, 0x80000000},       {"left edge", 0, 10, 0x80000000},
        {"top left", 0, 0, 0x80000000},        {"bottom edge", 30, 21, 0x80ffffff},
        {"right edge", 59, 10, 0x80ffffff},    {"top right", 59, 0, 0x80ffffff},
        {"inside the frame", 1, 1, 0xc0c0dcc0}, {"the margin", 2, 10, 0xc0c0dcc0},
        {"a character", 4, 10, 0xFF000000},    {"past the visible end", 57, 10, 0xc0c0dcc0},
        {"the far margin", 58, 10, 0xc0c0dcc0},
    };
    for (const auto& p : pixels) EXPECT_EQ(p.pixel, image.GetPixel(p.x, p.y)) << p.name;
    Key(VK_HOME);
    Redraw();
    EXPECT_EQ(0u, Pixel(303, 210)) << "the caret, in the text colour";
    EXPECT_EQ(303, box->CaretSprite().X());
}

TEST_F(TextBoxTest, DeletingAFocusedHoveredBoxPutsEverythingBack) {
    ImeModeIndicator indicator;
    ASSERT_EQ(0, indicator.Create(&canvas.Sprites(), &app.Ime(), &font, 500, 10, true, 0));
    auto box = MakeBox(200, 100, BoxShape{}, nullptr, true);
    box->SetImeIndicator(&indicator);
    box->SetImeOnFocus(true);
    Turn(205, 105);
    ASSERT_EQ(box.get(), group.FocusedPart());
    ASSERT_EQ(box.get(), group.HoveredPart());
    EXPECT_TRUE(indicator.IsVisible());
    // Emptied once the box has the focus and the pointer, so the record starts with what typing
    // causes.
    cursorMessages.clear();
    // Typed without the helper, whose extra turn would take the pointer off the box; the cursor is
    // hidden while it rests there.
    TypeText("a");
    Turn(205, 105);
    ASSERT_TRUE(box->CursorHidden());
    ASSERT_EQ(std::vector<WPARAM>{0}, cursorMessages);
    {
        // In place before the box is deleted, so that the freed memory is poisoned and a later use
        // of it shows.
        testsupport::PoisonFreedMemory poison;
        // The box is deleted while still in the group, focused and hovered. Its destruction alone
        // has to show the cursor, hide the indicator, close the IME and give up the caret task.
        box.reset();
        EXPECT_EQ((std::vector<WPARAM>{0, 1}), cursorMessages) << "the cursor shows again";
        EXPECT_FALSE(indicator.IsVisible());
        EXPECT_EQ(FALSE, m_sources.imm.openCalls.back()) << "the IME closed";
        clock().AdvanceMs(5000);
        // The time is far past a blink, so a caret task left in the scheduler would now run on the
        // deleted box.
        scheduler.RunDue(0);
        EXPECT_EQ(0, scheduler.TaskCount()) << "the caret task went";
        scheduler.RunDue(0);
    }
}

TEST_F(TextBoxTest, ABoxWhoseCaretTaskWentStopsBlinking) {
    const struct {
        const char* name;
        void (*cancel)(TaskScheduler&);
    } cases[] = {
        {"a script's cancel-all", [](TaskScheduler& s) { s.Clear(); }},
        {"every task of its kind", [](TaskScheduler& s) { s.CancelKind(0); }},
    };
    for (const auto& c : cases) {
        testsupport::PoisonFreedMemory poison;
        auto box = MakeBox(200, 100);
        Focus(*box);
        c.cancel(scheduler);
        // The box must learn that its task is gone, or it would keep a pointer to a deleted one.
        EXPECT_EQ(nullptr, box->CaretTask()) << c.name;
        scheduler.RunDue(0);
        Type("a");
        EXPECT_STREQ("a", box->Text()) << c.name;
        EXPECT_TRUE(box->CaretSprite().IsVisible()) << c.name;
        ASSERT_EQ(0, group.FocusPart(nullptr));
        Focus(*box);
        // 600 ms is past the 500 ms half period, so a running task would have hidden the caret. It
        // stays visible, which also shows that a new focus does not make a new task.
        clock().AdvanceMs(600);
        scheduler.RunDue(0);
        EXPECT_TRUE(box->CaretSprite().IsVisible()) << c.name << ": no longer blinking";
        box.reset();
        scheduler.RunDue(0);
        EXPECT_EQ(0, scheduler.TaskCount()) << c.name;
    }
    // The scheduler going first leaves the box without a task.
    auto box = std::make_unique<TextBoxPart>();
    {
        // The usual order of lifetimes is turned round here: the scheduler ends with this block
        // while its box lives on.
        TaskScheduler shortLived(m_sources.clock);
        ASSERT_EQ(0, box->Create(&canvas.Sprites(), 0, &shortLived, nullptr, &font, 100, CallerText(), 0, 0, 0, false,
                                 0));
        ASSERT_NE(nullptr, box->CaretTask());
    }
    EXPECT_EQ(nullptr, box->CaretTask());
    // Deleting the box now must not reach for the scheduler that is gone.
    box.reset();
}

// Whether pos is where a character starts (or the end), stepping from the start.
bool OnABoundary(const char* text, std::int32_t pos) {
    // A byte in the middle cannot be judged alone, so the walk starts at 0. For a single pair and
    // pos 1 it steps from 0 to 2, passes pos and gives false. A pos beyond the terminator gives
    // false too, as the walk stops at the end.
    std::int32_t at = 0;
    while (at < pos && text[at] != 0) at = NextCharacter(text, at);
    return at == pos;
}

TEST_F(TextBoxTest, RandomTypingKeepsTheTextWholeAndTheCaretInside) {
    // Lead-range bytes, trail bytes, one-byte characters, controls and the editing keys.
    const std::uint8_t bytes[] = {0x81, 0x82, 0x9F, 0xE0, 0xFC, 0x40, 0xA0, 'a', 'z', '\n', '\b', '\t', 0x1B, 0xA1};
    const std::uint8_t keys[] = {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_HOME, VK_END, VK_DELETE};
    texttest::BoxFont vertical{16};
    vertical.SetEscapement(2700);
    const struct {
        const char* name;
        std::int32_t lines;
        std::int32_t capacity;
        texttest::BoxFont* font;
    } boxes[] = {
        {"one line", 0, 9, &font},
        {"one line, downwards", 0, 12, &vertical},
        {"three lines", 3, 0, &font},
        {"three lines, downwards", 3, 0, &vertical},
    };
    // The fixed seed makes a failing step repeat. Values are drawn with the remainder and not with
    // a standard distribution, whose results differ between libraries. The four boxes share one
    // sequence, so adding a box or a step changes what the later ones receive.
    std::mt19937 random(20261211);
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.name);
        TextBoxPart box;
        // The one-line boxes are kept small so that they are often full. A block works out its own
        // capacity on creation: (60 - 4) / 16 x 2 = 6 columns, so (6 + 1) x 3 = 21 bytes.
        ASSERT_EQ(0, box.SetCapacity(b.capacity));
        const std::int32_t made =
            b.lines == 0 ? box.Create(&canvas.Sprites(), 0, nullptr, nullptr, b.font, 60, CallerText(), 0, 0, 1, true, 0)
                         : box.CreateMultiLine(&canvas.Sprites(), 0, nullptr, nullptr, b.font, b.lines, 60, CallerText(),
                                               0, 0, 1, 2, true, 0);
        ASSERT_EQ(0, made);
        for (int step = 0; step < 1500; ++step) {
            if (random() % 4 == 0) {
                // The box is in no group here; keys and text go straight to its handlers, past the
                // window's messages and the focus.
                box.OnKeyCode(keys[random() % sizeof keys]);
            } else {
                char typed[4];
                const std::int32_t n = 1 + static_cast<std::int32_t>(random() % 4);
                for (std::int32_t i = 0; i < n; ++i) typed[i] = static_cast<char>(bytes[random() % sizeof bytes]);
                // The pieces are one to four random bytes without a terminator, so a piece may end
                // on a lead byte or open with what would be a trail byte. The text must stay whole
                // all the same.
                box.OnText(typed, n);
            }
            // Read again after each step, together with the length, so that the checks see the
            // present text.
            const char* const text = box.Text();
            const std::int32_t length = box.Length();
            ASSERT_LE(length, box.Capacity()) << "step " << step;
            ASSERT_TRUE(OnABoundary(text, length)) << "step " << step << ": no half pair at the end";
            ASSERT_LE(box.Caret(), length) << "step " << step;
            ASSERT_TRUE(OnABoundary(text, box.Caret())) << "step " << step;
            if (b.lines > 0) {
                ASSERT_LE(box.UsedLines(), b.lines) << "step " << step;
                // Lines are counted from 0, hence less than here, while the number of used lines
                // may equal the limit.
                ASSERT_LT(box.CaretLine(), b.lines) << "step " << step;
            } else {
                // The scroll offset of a one-line box must also fall where a character starts, or
                // the view would open with half a pair.
                ASSERT_TRUE(OnABoundary(text, box.CaretColumn())) << "step " << step;
            }
        }
    }
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
