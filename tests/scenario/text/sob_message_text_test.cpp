// SobMessageText over a fake host: its flags in the host's arrays, inline values from script
// memory only, and the message, name and choices drawn into an image with the fixed-metric font
// (pen positions and the rectangles reported, never glyph pixels).
#include "scenario/text/sob_message_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/image/image.h"
#include "graphics/sprites/drawable.h"
#include "tests/scenario/text/box_font.h"
#include "tests/support/fake_tgs_host.h"
#include "tools/content/sob_assembler.h"

namespace {

// A drawable that records the rectangles it is told have changed.
class ChangedAreas : public Drawable {
public:
    std::int32_t Width() const override { return 0; }
    std::int32_t Height() const override { return 0; }
    std::int32_t Kind() const override { return 2; }
    std::int32_t SetBlendMode(std::uint8_t) override { return 0; }
    bool SetSize(std::int32_t, std::int32_t) override { return false; }
    // This is the override with an effect. The rectangles are kept in the order of the calls, so
    // the tests can read the order of drawing from them.
    bool InvalidateArea(const RECT& rect) override {
        rects.push_back(rect);
        return true;
    }
    bool HitTest(std::int32_t, std::int32_t, bool) override { return false; }
    std::int32_t Render(Image*, RECT*) override { return 0; }
    void RenderClipped(Image*, const RECT&) override {}
    void Reset() override {}

    // Left edges, from the oldest on; the rectangles are checked one size for all.
    std::vector<std::int32_t> Lefts() const {
        std::vector<std::int32_t> lefts;
        for (const RECT& rect : rects) lefts.push_back(rect.left);
        return lefts;
    }
    std::vector<RECT> rects;

protected:
    void UpdateBounds() override {}
    bool ShowsSomething() const override { return false; }
};

constexpr std::int32_t kStartX = 10;
constexpr std::int32_t kStartY = 20;
constexpr std::int32_t kSpacing = 2;
// A one-byte character of the 16-pixel box font is 8 wide; with the spacing the pen moves 10.
constexpr std::int32_t kStep = 8 + kSpacing;

class SobMessageTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, m_image.Create(400, 120, 32, kImageDirtyRegion));
        // The gap adds to the font's size, so lines lie 16 + 3 = 19 pixels apart in the tests
        // below.
        m_font.lineSpacing = 3;
        ASSERT_EQ(0, m_text.SetTargets(&m_image, &m_changed, kStartX, kStartY, &m_font, false, false, kSpacing));
    }

    // The default kind and index make repeated calls give different texts under the same message
    // number, which the position test relies on.
    std::int32_t Set(const std::string& markup, std::uint8_t kind = 1, std::uint16_t index = 5) {
        // The blocks stay alive until the fixture ends. When the outer vector grows it moves the
        // inner ones, and their bytes stay at the same address.
        m_blocks.push_back(testsupport::SobTextBlock(kind, index, markup));
        return m_text.SetTextBlock(m_blocks.back().data(), static_cast<std::uint32_t>(m_blocks.back().size()));
    }
    std::size_t CursorOffset() const { return static_cast<std::size_t>(m_text.Cursor() - m_text.Text()); }

    // The order matters: members are destroyed from the last to the first, so m_text goes before
    // the host, font, image and drawable it was given.
    testsupport::FakeTgsHost m_host;
    texttest::BoxFont m_font{16};
    Image m_image;
    ChangedAreas m_changed;
    SobMessageText m_text{m_host};
    std::vector<std::vector<std::uint8_t>> m_blocks;
};

TEST_F(SobMessageTextTest, ItIsTheCurrentOneWhileItLives) {
    EXPECT_EQ(&m_text, SobMessageText::Current());
}

TEST_F(SobMessageTextTest, ReadFlagsAreTheHostsByKindAndIndex) {
    for (const std::uint8_t kind : {0, 1}) {
        SCOPED_TRACE(static_cast<int>(kind));
        ASSERT_EQ(0, Set("ab$&cd", kind, 7));
        EXPECT_FALSE(m_text.AlreadyRead());
        EXPECT_EQ(MessageText::kTokenChar, m_text.NextToken());
        EXPECT_EQ(MessageText::kTokenChar, m_text.NextToken());
        EXPECT_EQ(MessageText::kTokenWaitPage, m_text.NextToken());
        // FlagKey takes the index first and then the kind, the reverse of the order used when
        // setting a block.
        EXPECT_EQ(1u, m_host.readFlags.count(testsupport::FakeTgsHost::FlagKey(7, kind)));
        ASSERT_EQ(0, Set("again", kind, 7));
        EXPECT_TRUE(m_text.AlreadyRead());
        // Cleared so that the second kind starts without a flag left over from the first.
        m_host.readFlags.clear();
    }
}

TEST_F(SobMessageTextTest, ChoiceFlagsAreTheHostsAndOnlyABlocksChoicesSetThem) {
    const std::vector<std::uint8_t> block = testsupport::SobChoiceBlock(1, 10, {"a", "b", "c"});
    ASSERT_EQ(0, m_text.SetChoiceBlock(block.data(), static_cast<std::uint32_t>(block.size())));
    m_text.SelectChoice(1);
    // The block's choices are numbered from 10, so choice 1 sets flag 11.
    EXPECT_EQ((std::set<std::pair<std::uint32_t, bool>>{{11, false}}), m_host.choiceFlags);
    EXPECT_TRUE(m_text.IsChoiceTaken(1));
    EXPECT_FALSE(m_text.IsChoiceTaken(0));
    EXPECT_EQ(1, m_text.GetSelectedChoice());
    // The block has choices 0 to 2, so 3 is the first one past it and must add no flag.
    m_text.SelectChoice(3);
    EXPECT_EQ(1u, m_host.choiceFlags.size()) << "past the block's count";
}

TEST_F(SobMessageTextTest, InlineValuesComeFromScriptMemoryWithTheirMarkup) {
    char value[] = "X<5>Y";
    m_host.RegisterMemory(value, sizeof value, false);
    // Script addresses are 32 bits wide. This cast compiles only where a pointer fits in 32 bits,
    // so the test needs such a build.
    const std::uint32_t address = reinterpret_cast<std::uint32_t>(value);
    std::uint32_t pointer = address;
    m_host.RegisterMemory(&pointer, sizeof pointer, false);
    const std::uint32_t pointerAddress = reinterpret_cast<std::uint32_t>(&pointer);
    // The first markup names the value's own address; the second names a variable that holds that
    // address, so the lookup takes one more step.
    for (const std::string& markup :
         {"a%{0:" + std::to_string(address) + "}", "a%{1:" + std::to_string(pointerAddress) + "}"}) {
        SCOPED_TRACE(markup);
        ASSERT_EQ(0, Set(markup));
        EXPECT_STREQ("aX<5>Y", m_text.Text());
        EXPECT_EQ(MessageText::kTokenChar, m_text.NextToken());
        EXPECT_EQ(MessageText::kTokenChar, m_text.NextToken());
        // The value's "<5>" becomes part of the text and is read as a real tag, not as three
        // characters.
        EXPECT_EQ(MessageText::kTokenNumber, m_text.NextToken());
        EXPECT_EQ(5, m_text.TagValue());
    }
    // This array is ordinary readable memory, but it was not registered with the host, and that
    // alone must make the lookup refuse it.
    char outside[] = "nope";
    ASSERT_EQ(0, Set("kept"));
    EXPECT_EQ(MessageText::kInlineValueUnreadable,
              Set("a%{0:" + std::to_string(reinterpret_cast<std::uint32_t>(outside)) + "}"));
    // Now the pointer variable is registered and what it points to is not, so the check has to
    // cover the second step too.
    pointer = reinterpret_cast<std::uint32_t>(outside);
    EXPECT_EQ(MessageText::kInlineValueUnreadable, Set("a%{1:" + std::to_string(pointerAddress) + "}"));
    EXPECT_STREQ("kept", m_text.Text());
    // The host belongs to the fixture and outlives these local variables, so their addresses have
    // to be taken out before the test returns.
    m_host.UnregisterMemory(value);
    m_host.UnregisterMemory(&pointer);
}

TEST_F(SobMessageTextTest, AFastStepDrawsToTheStopAndTheEndReturnsThePen) {
    ASSERT_EQ(0, Set("ab$cd"));
    // A fast step draws "a" at 10 and "b" at 20 and stops at the "$" with the pen at 30. The next
    // one goes on from there with 30 and 40, and the end puts the pen back to 10, 20.
    EXPECT_EQ(MessageText::kTokenWait, m_text.Step(true));
    EXPECT_EQ((std::vector<std::int32_t>{kStartX, kStartX + kStep}), m_changed.Lefts());
    EXPECT_EQ(kStartX + 2 * kStep, m_text.GetPenX());
    EXPECT_EQ(MessageText::kTokenEnd, m_text.Step(true));
    EXPECT_EQ((std::vector<std::int32_t>{kStartX, kStartX + kStep, kStartX + 2 * kStep, kStartX + 3 * kStep}),
              m_changed.Lefts());
    EXPECT_EQ(kStartX, m_text.GetPenX());
    EXPECT_EQ(kStartY, m_text.GetPenY());
    for (const RECT& rect : m_changed.rects) {
        EXPECT_EQ(kStartY, rect.top);
        // A reported rectangle covers the character's cell, 8 by 16, without the spacing of 2 that
        // the pen adds.
        EXPECT_EQ(8, rect.right - rect.left);
        EXPECT_EQ(16, rect.bottom - rect.top);
    }
    EXPECT_TRUE(m_image.Modified());
}

TEST_F(SobMessageTextTest, StepsOneCharacterAtATimeAndAPageStartsAgainAtTheStart) {
    ASSERT_EQ(0, Set("a&b"));
    const std::int32_t expected[] = {MessageText::kTokenChar, MessageText::kTokenPage, MessageText::kTokenChar,
                                     MessageText::kTokenEnd};
    // A slow step handles one token, so the page end is a step of its own, and "b" then begins at
    // the start again.
    for (const std::int32_t token : expected) EXPECT_EQ(token, m_text.Step(false));
    EXPECT_EQ((std::vector<std::int32_t>{kStartX, kStartX}), m_changed.Lefts());
}

// A fast run takes the "&" with it: the next page starts at the start all the same, as it does
// when the page ends one character at a time.
TEST_F(SobMessageTextTest, AFastRunToThePageEndStartsTheNextPageAtTheStart) {
    for (const bool fast : {true, false}) {
        SCOPED_TRACE(fast ? "fast" : "slow");
        m_changed.rects.clear();
        ASSERT_EQ(0, Set("ab&cd"));
        // The loop runs over the stop at the page end, so both speeds draw the same four
        // characters, however many steps they take.
        while (m_text.Step(fast) != MessageText::kTokenEnd) {
        }
        EXPECT_EQ((std::vector<std::int32_t>{kStartX, kStartX + kStep, kStartX, kStartX + kStep}), m_changed.Lefts());
    }
}

TEST_F(SobMessageTextTest, ALineBreakGoesDownByTheSizeAndTheGapAndNothingWraps) {
    // "a", "b" and fifty "c" give 52 rectangles. The last one starts at 10 + 50 * 10 = 510, beyond
    // the image's width of 400, and is still reported on the second line, at 20 + 19 = 39.
    ASSERT_EQ(0, Set("a\\b" + std::string(50, 'c')));
    EXPECT_EQ(MessageText::kTokenEnd, m_text.Step(true));
    ASSERT_EQ(52u, m_changed.rects.size());
    EXPECT_EQ(kStartY, m_changed.rects[0].top);
    EXPECT_EQ(kStartX, m_changed.rects[1].left);
    EXPECT_EQ(kStartY + 16 + 3, m_changed.rects[1].top);
    EXPECT_EQ(kStartY + 16 + 3, m_changed.rects[51].top);
    EXPECT_EQ(kStartX + 50 * kStep, m_changed.rects[51].left);
}

TEST_F(SobMessageTextTest, TagsQuotedStringsAndDataBlocksAreNeverDrawn) {
    // The literal is split because "\0" followed directly by "12" would be read as one octal
    // escape. The length 10 is given because the zeros inside would otherwise end the string.
    const std::string dataBlock("[\0" "1234" "\x02\0" "zz", 10);
    ASSERT_EQ(0, Set("a<3>b<\"q\">c<<d[[e" + dataBlock + "g"));
    EXPECT_EQ(2, m_text.Restart(-1, true));
    // a, b, c, "<", d, "[", e, g
    EXPECT_EQ(8u, m_changed.rects.size());
}

TEST_F(SobMessageTextTest, RestartDrawsTheFirstPageAndStopsAfterItsEnd) {
    ASSERT_EQ(0, Set("w1&w2"));
    EXPECT_EQ(1, m_text.Restart(-1, true));
    // The cursor stands behind the "&", at 3, while the pen stays behind the last character at 10
    // + 2 * 10 = 30. Here the page end does not return the pen, unlike the end of the text in a
    // step.
    EXPECT_EQ(3u, CursorOffset());
    EXPECT_EQ((std::vector<std::int32_t>{kStartX, kStartX + kStep}), m_changed.Lefts());
    EXPECT_EQ(kStartX + 2 * kStep, m_text.GetPenX());
    m_changed.rects.clear();
    // The redraw draws the same page from its start again, although the cursor already stands at
    // the second one.
    EXPECT_EQ(1, m_text.Redraw());
    EXPECT_EQ((std::vector<std::int32_t>{kStartX, kStartX + kStep}), m_changed.Lefts());

    // This object comes from new because DeletingDestructor frees it at the end. It has neither a
    // text nor targets, so the calls below must return their failure values without drawing.
    SobMessageText& bare = *new SobMessageText(m_host);
    EXPECT_EQ(-1, bare.Restart(-1, false)) << "no text";
    EXPECT_EQ(0, bare.Redraw());
    EXPECT_EQ(1, bare.Step(false)) << "no target";
    // Deleted through its table, as owners across modules do.
    bare.DeletingDestructor(xm::kDeleteMemory);
}

TEST_F(SobMessageTextTest, DrawNameDrawsAPartUpToTheLimitAndRefusesALongerOne) {
    ASSERT_EQ(0, Set("#A\\B$x"));
    const struct {
        std::int32_t part;
        std::int32_t result;
    } rows[] = {{0, SobMessageText::kDrawn}, {1, SobMessageText::kDrawn}, {2, SobMessageText::kDrawn},
                {3, SobMessageText::kNoSuchText}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.part);
        // The flag is cleared for each row; otherwise one earlier drawing would make the refused
        // part look drawn.
        m_image.SetModified(false);
        // A null image and a null font stand for the message's own targets, and kModeOfTargets
        // does the same for the mode.
        EXPECT_EQ(row.result, m_text.DrawName(50, 60, row.part, nullptr, nullptr, SobMessageText::kModeOfTargets));
        EXPECT_EQ(row.result == SobMessageText::kDrawn, m_image.Modified());
    }
    // 255 bytes and the zero fit the copy; one more does not, and nothing is drawn.
    for (const std::size_t length : {255u, 256u}) {
        SCOPED_TRACE(length);
        ASSERT_EQ(0, Set("#" + std::string(length, 'n') + "$x"));
        m_image.SetModified(false);
        EXPECT_EQ(length == 255 ? SobMessageText::kDrawn : SobMessageText::kNoSuchText,
                  m_text.DrawName(0, 0, 1, nullptr, nullptr, 0));
        EXPECT_EQ(length == 255, m_image.Modified());
    }
    ASSERT_EQ(0, Set("#A\\B$x"));
    texttest::BoxFont other{8};
    Image small;
    ASSERT_EQ(0, small.Create(40, 40, 32, 0));
    EXPECT_EQ(SobMessageText::kDrawn, m_text.DrawName(0, 0, 0, &small, &other, 1));
    EXPECT_TRUE(small.Modified());
    // This covers the whole test, so the names drawn into the target image above were not reported
    // either.
    EXPECT_TRUE(m_changed.rects.empty()) << "names are not reported to the drawable";
}

TEST_F(SobMessageTextTest, DrawChoiceDrawsAnExistingChoice) {
    ASSERT_EQ(0, m_text.AddChoice("yes"));
    m_image.SetModified(false);
    // The refused choice comes first, while the image is still unmodified, so the check after it
    // can show that nothing was drawn.
    EXPECT_EQ(SobMessageText::kNoSuchText, m_text.DrawChoice(1, 0, 0, nullptr, nullptr, 0));
    EXPECT_FALSE(m_image.Modified());
    EXPECT_EQ(SobMessageText::kDrawn, m_text.DrawChoice(0, 0, 0, nullptr, nullptr, 0));
    EXPECT_TRUE(m_image.Modified());
}

TEST_F(SobMessageTextTest, ThePositionComesBackOnlyWhileTheSameMessageIsShown) {
    ASSERT_EQ(0, Set("ab$cd$ef"));
    EXPECT_EQ(MessageText::kTokenWait, m_text.Step(true));
    ASSERT_TRUE(m_text.MarkPosition());
    // This step moves the cursor on to 6, behind the second "$", so the 3 found below can come
    // only from the restore.
    EXPECT_EQ(MessageText::kTokenWait, m_text.Step(true));
    ASSERT_TRUE(m_text.RestorePosition());
    EXPECT_EQ(3u, CursorOffset());
    // The new text has the same kind, index and length and differs in its last letter. It still
    // counts as another message, and the refused restore leaves the cursor at its start.
    ASSERT_EQ(0, Set("ab$cd$eg"));
    EXPECT_FALSE(m_text.RestorePosition());
    EXPECT_EQ(0u, CursorOffset());
}

TEST_F(SobMessageTextTest, DrawBufferReadsItsControlsUpToThePageEndAndLeavesThePen) {
    ASSERT_EQ(0, Set("xy"));
    // One step moves the pen and the cursor off the start, so the checks at the end would notice a
    // reset as well as an advance.
    ASSERT_EQ(MessageText::kTokenChar, m_text.Step(false));
    const std::int32_t penX = m_text.GetPenX();
    m_changed.rects.clear();
    // "\" starts a line at x; "$", a tag and a quoted string draw nothing; "&" ends the drawing.
    const std::string buffer = "ab\\c$d<5>e<\"q\">f&g";
    // "a" and "b" go to 30 and 40. The line break returns to 30 for "c", and "d", "e" and "f"
    // follow at 40, 50 and 60, because the controls between them take no width. "g" lies behind
    // the "&" and is not drawn.
    EXPECT_EQ(SobMessageText::kDrawn, m_text.DrawBuffer(buffer.c_str(), 30, 40, nullptr, nullptr, 255));
    EXPECT_EQ((std::vector<std::int32_t>{30, 30 + kStep, 30, 30 + kStep, 30 + 2 * kStep, 30 + 3 * kStep}),
              m_changed.Lefts());
    const std::int32_t secondLine = 40 + 16 + 3;
    const std::int32_t tops[] = {40, 40, secondLine, secondLine, secondLine, secondLine};
    ASSERT_EQ(6u, m_changed.rects.size());
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(tops[i], m_changed.rects[i].top) << i;
    EXPECT_EQ(penX, m_text.GetPenX()) << "the message's pen stays";
    EXPECT_EQ(1u, CursorOffset());
}

TEST_F(SobMessageTextTest, DrawBufferIntoAnotherImageWithAnotherFont) {
    Image other;
    ASSERT_EQ(0, other.Create(80, 80, 32, 0));
    texttest::BoxFont big{24};
    // The "b" starts one font size down, at row 6 + 24 = 30. In the 32-bit image, pixel column 4
    // begins at byte 4 * 4 of that row, and the check masks out the colour and compares the top
    // byte.
    EXPECT_EQ(SobMessageText::kDrawn, m_text.DrawBuffer("a\\b", 4, 6, &other, &big, 1));
    EXPECT_TRUE(other.Modified());
    EXPECT_TRUE(m_changed.rects.empty()) << "only the target's drawable hears of its characters";
    EXPECT_FALSE(m_image.Modified());
    // Where the second line's character went: the box font fills its cell.
    EXPECT_EQ(0xFF000000u, *reinterpret_cast<const std::uint32_t*>(other.Row(6 + 24) + 4 * 4) & 0xFF000000u);
    EXPECT_EQ(SobMessageText::kNoSuchText, m_text.DrawBuffer(nullptr, 0, 0, &other, &big, 1));

    SobMessageText& bare = *new SobMessageText(m_host);
    // Without targets, both an image and a font must come with the call. Giving just the image is
    // not enough, while giving both draws although SetTargets was not called.
    EXPECT_EQ(SobMessageText::kNoImageOrFont, bare.DrawBuffer("a", 0, 0, nullptr, nullptr, 0));
    EXPECT_EQ(SobMessageText::kNoImageOrFont, bare.DrawBuffer("a", 0, 0, &other, nullptr, 0));
    EXPECT_EQ(SobMessageText::kDrawn, bare.DrawBuffer("a", 0, 0, &other, &big, 0));
    bare.DeletingDestructor(xm::kDeleteMemory);
}

TEST_F(SobMessageTextTest, DrawMessageDrawsAHistoryEntryWithoutShowingIt) {
    ASSERT_EQ(0, m_text.SetHistorySize(4));
    m_text.SetHistoryEnabled(true);
    ASSERT_EQ(0, Set("#N$ab\\c&d"));
    ASSERT_EQ(0, Set("now"));
    m_changed.rects.clear();
    // Entry 0 is drawn without its name and up to its page end: "a" at 50, "b" at 60, then "c" at
    // 50 one line down. The "d" belongs to the next page.
    EXPECT_EQ(SobMessageText::kDrawn, m_text.DrawMessage(0, 50, 60, nullptr, nullptr, 255));
    EXPECT_EQ((std::vector<std::int32_t>{50, 50 + kStep, 50}), m_changed.Lefts());
    EXPECT_EQ(60 + 16 + 3, m_changed.rects[2].top);
    EXPECT_STREQ("now", m_text.Text());
    EXPECT_EQ(1, m_text.CurrentEntry());
    // The history holds entries 0 and 1, so 2 is the first number past it.
    for (const std::int32_t n : {-1, 2, 9}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(SobMessageText::kNoSuchText, m_text.DrawMessage(n, 0, 0, nullptr, nullptr, 0));
    }
}

TEST(SobMessageTextTargets, NeedAnImageAndAFont) {
    testsupport::FakeTgsHost host;
    texttest::BoxFont font;
    Image image;
    SobMessageText& text = *new SobMessageText(host);
    EXPECT_EQ(1, text.SetTargets(nullptr, nullptr, 0, 0, &font, false, false, 0));
    EXPECT_EQ(1, text.SetTargets(&image, nullptr, 0, 0, nullptr, false, false, 0));
    // The refused calls must not keep the half that was valid, so no target is set after either of
    // them.
    EXPECT_EQ(nullptr, text.Target());
    EXPECT_EQ(SobMessageText::kNoImageOrFont, text.DrawName(0, 0, 0, nullptr, nullptr, 0));
    text.DeletingDestructor(xm::kDeleteMemory);
}

}  // namespace
