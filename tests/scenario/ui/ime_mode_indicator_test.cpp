// The IME mode indicator on the UI bench, with the IME's modes through the IMM seam: the label
// table, the labels as the same font draws them, redrawing on a colour change, right alignment,
// showing with a text box's focus, and the panel's one indicator shared by its text boxes.
#include "scenario/ui/ime_mode_indicator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "framework/interfaces/task_scheduling.h"
#include "graphics/sprites/sprite_list.h"
#include "graphics/text/antialias_font.h"
#include "scenario/ui/text_box_part.h"
#include "scenario/ui/ui_panel.h"
#include "tests/scenario/text/box_font.h"
#include "tests/support/ui_bench.h"

namespace SORAHANE_TEST_FILE {
namespace {

// Face name for the one test that draws with a real font; the others use box fonts, whose widths
// are easy to work out.
const char kGothic[] = "ＭＳ ゴシック";

class ImeIndicatorTest : public testsupport::UiBench {
protected:
    // The IME's state as the IMM seam reports it.
    void SetIme(bool open, DWORD conversion, DWORD sentence) {
        // The open state is changed by adding to the recorded open calls, and only when it differs
        // from what the seam reports, so repeated calls leave the record alone.
        if (open != (m_sources.imm.GetOpenStatus(nullptr) != FALSE)) m_sources.imm.openCalls.push_back(open);
        m_sources.imm.conversionMode = conversion;
        m_sources.imm.sentenceMode = sentence;
    }

    // Each label takes 16 pixels in this font, so two labels make a row of 32 and four a row of
    // 64.
    texttest::BoxFont font{16};
};

TEST_F(ImeIndicatorTest, TheLabelsFollowTheModes) {
    // Several rows set more than one bit to fix which one wins: 0xB has both the native bit 1 and
    // the katakana bit 2 and reads as katakana, and sentence 0x9 has both 8 and 1 and reads as
    // prediction. 0x109 differs from 0x9 only by 0x100, which is enough to show the same labels as
    // a closed IME.
    const struct {
        const char* name;
        bool open;
        std::uint32_t conversion;
        std::uint32_t sentence;
        const char* labels;
    } cases[] = {
        {"closed", false, 0x19, 0x8, "英数"},
        {"no conversion", true, 0x109, 0x8, "英数"},
        {"full-width hiragana, phrase prediction", true, 0x9, 0x8, "全ひ連"},
        {"Roman input first", true, 0x19, 0x8, "Ｒ全ひ連"},
        {"half-width alphanumeric", true, 0x0, 0x0, "半英"},
        {"katakana before native", true, 0xB, 0x1, "全カ複"},
        {"single conversion", true, 0x1, 0x2, "半ひ単"},
        {"automatic", true, 0x1, 0x4, "半ひ自"},
        {"prediction before plural clauses", true, 0x1, 0x9, "半ひ連"},
    };
    for (const auto& c : cases) {
        // The table is a static function of the three values, so no indicator, font or IME is
        // involved.
        EXPECT_EQ(std::string(c.labels), ImeModeIndicatorBase::Labels(c.open, c.conversion, c.sentence)) << c.name;
    }
}

TEST_F(ImeIndicatorTest, TheLabelsAreWhatTheSameFontDraws) {
    AntialiasFont face;
    ASSERT_EQ(0, face.SetFont(16, false, 0, kGothic));
    // Set before creation, because Create already draws the labels for the current state.
    SetIme(false, 0, 0);
    ImeModeIndicator indicator;
    ASSERT_EQ(0, indicator.Create(&canvas.Sprites(), &app.Ime(), &face, 40, 40, false, 0));
    const std::int32_t e = face.outlineWidth;
    Image& drawn = indicator.IndicatorImage();
    // The image has room for four labels, the longest row there is in the table, plus a margin
    // that grows with the outline width e. Its size is fixed, and the sprite shows only the part
    // in use.
    ASSERT_EQ(4 * 16 + 10 * e, drawn.Width());
    ASSERT_EQ(2 * e + 16, drawn.Height());
    // Create borrows the caller's font to draw and must put its colours and effect back, since the
    // same font may draw other text.
    EXPECT_EQ(255, face.colour[0]) << "the font's own colours come back";
    EXPECT_EQ(0, face.effect);

    const struct {
        bool open;
        DWORD conversion;
        DWORD sentence;
        const char* labels;
    } cases[] = {
        {false, 0, 0, "英数"},
        {true, 0x9, 0x8, "全ひ連"},
        {true, 0x19, 0x8, "Ｒ全ひ連"},
        {true, 0x0, 0x0, "半英"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.labels);
        SetIme(c.open, c.conversion, c.sentence);
        // The new modes are picked up here; setting them on the seam draws nothing.
        indicator.Update();
        // The same font, in the indicator's colours and effect, draws the expected labels.
        Image expected;
        // Same size and cleared to 0, so the two images can be compared pixel by pixel, including
        // the part right of the labels.
        ASSERT_EQ(0, expected.Create(drawn.Width(), drawn.Height(), 32, 0));
        expected.FillValue(0, nullptr);
        face.effect = 2;
        face.effectOffsetX = 2;
        face.effectOffsetY = 2;
        std::int32_t pen[2] = {0, 0};
        // Drawn e pixels in from the left and top to leave room for the outline; pen[0] comes back
        // with the width of the text.
        face.DrawText(&expected, e, e, c.labels, nullptr, pen);
        // Put back so that the next round's Update is handed the font in its plain state.
        face.effect = 0;
        face.effectOffsetX = 0;
        face.effectOffsetY = 0;
        std::int32_t differing = 0;
        std::int32_t inked = 0;
        for (std::int32_t y = 0; y < drawn.Height(); ++y) {
            for (std::int32_t x = 0; x < drawn.Width(); ++x) {
                differing += drawn.GetPixel(x, y) != expected.GetPixel(x, y);
                // Counts the ink in the expected image: without it, two blank images would agree
                // and the test would pass.
                inked += expected.GetPixel(x, y) != 0;
            }
        }
        EXPECT_EQ(0, differing);
        EXPECT_LT(50, inked) << "the font drew the labels";
        // The sprite is as wide as the margin plus the text, capped at the image, so a shorter row
        // shows no leftover space.
        EXPECT_EQ(std::min(drawn.Width(), e + pen[0]), indicator.IndicatorSprite().Width());
    }
}

TEST_F(ImeIndicatorTest, AColourChangeRedrawsAtTheNextUpdate) {
    SetIme(false, 0, 0);
    ImeModeIndicator indicator;
    ASSERT_EQ(0, indicator.Create(&canvas.Sprites(), &app.Ime(), &font, 40, 40, false, 0));
    Image& image = indicator.IndicatorImage();
    EXPECT_EQ(0xFFFFFFFFu, image.GetPixel(4, 4)) << "white by default";
    // The colour is given without alpha and drawn opaque, so 0xFF0000 appears as 0xFFFF0000. -1
    // keeps the effect colour.
    EXPECT_EQ(0, indicator.SetColours(0xFF0000, -1));
    EXPECT_EQ(0xFFFFFFFFu, image.GetPixel(4, 4)) << "not before the update";
    indicator.Update();
    EXPECT_EQ(0xFFFF0000u, image.GetPixel(4, 4));
    EXPECT_EQ(0xFF0000u, indicator.TextColour());
    EXPECT_EQ(0u, indicator.EffectColour()) << "-1 kept it";
    // The same state and no request: nothing is drawn.
    image.FillValue(0, nullptr);
    // The image was just wiped, so a pixel that stays 0 proves that this update drew nothing.
    indicator.Update();
    EXPECT_EQ(0u, image.GetPixel(4, 4));
    SetIme(true, 0x9, 0x8);
    indicator.Update();
    // A change of modes redraws without any colour request, and in the colour set earlier.
    EXPECT_EQ(0xFFFF0000u, image.GetPixel(4, 4));
}

TEST_F(ImeIndicatorTest, RightAlignedTheRowGrowsToTheLeft) {
    SetIme(false, 0, 0);
    ImeModeIndicator indicator;
    ASSERT_EQ(0, indicator.Create(&canvas.Sprites(), &app.Ime(), &font, 500, 30, true, 0));
    EXPECT_FALSE(indicator.IsVisible()) << "hidden until a box shows it";
    // With right alignment the given x is the right edge: two labels of 16 put the left edge at
    // 500 - 32 = 468.
    EXPECT_EQ(500 - 32, indicator.GetX());
    SetIme(true, 0x19, 0x8);
    indicator.Update();
    // Four labels now, so the left edge moves to 500 - 64 = 436 while the right edge stays.
    EXPECT_EQ(500 - 64, indicator.GetX());
    EXPECT_EQ(64, indicator.IndicatorSprite().Width());
    ASSERT_EQ(0, indicator.SetPosition(600, 50));
    // A new position is again taken as the right edge, using the width of the current row.
    EXPECT_EQ(600 - 64, indicator.GetX());
    EXPECT_EQ(50, indicator.GetY());
    indicator.SetRightAligned(false);
    indicator.Update();
    ASSERT_EQ(0, indicator.SetPosition(600, 50));
    // Once left-aligned, the same x of 600 is the left edge itself.
    EXPECT_EQ(600, indicator.GetX());
    // The sprite list, the IME and the font are left out in turn; each one missing is enough for
    // code 1.
    ImeModeIndicator refused;
    EXPECT_EQ(1, refused.Create(nullptr, &app.Ime(), &font, 0, 0, true, 0));
    EXPECT_EQ(1, refused.Create(&canvas.Sprites(), nullptr, &font, 0, 0, true, 0));
    EXPECT_EQ(1, refused.Create(&canvas.Sprites(), &app.Ime(), nullptr, 0, 0, true, 0));
}

TEST_F(ImeIndicatorTest, AFocusedBoxShowsItAndBlurHidesIt) {
    ImeModeIndicator indicator;
    ASSERT_EQ(0, indicator.Create(&canvas.Sprites(), &app.Ime(), &font, 500, 30, true, 0));
    TextBoxPart box;
    ASSERT_EQ(0, box.Create(&canvas.Sprites(), 0, nullptr, &app.Ime(), &font, 100, CallerText(), 10, 10, 0, false, 0));
    // The box only refers to the indicator, which is declared first and so outlives it.
    box.SetImeIndicator(&indicator);
    ASSERT_EQ(0, group.InsertPart(&box, -1));
    ASSERT_EQ(0, group.FocusPart(&box));
    EXPECT_TRUE(indicator.IsVisible());
    // Every turn refreshes it.
    SetIme(true, 0x9, 0x8);
    Turn(kWidth - 1, kHeight - 1);
    // Three labels, 500 - 48 = 452: the group's turn updates the focused box, and through it the
    // indicator, with no direct call to Update.
    EXPECT_EQ(500 - 48, indicator.GetX());
    ASSERT_EQ(0, group.FocusPart(nullptr));
    EXPECT_FALSE(indicator.IsVisible());
    // The box is a local, so the group must drop it before it goes out of scope.
    group.Clear();
}

// Adds a panel that creates the text boxes and shares one indicator among them.
class PanelImeIndicatorTest : public ImeIndicatorTest {
protected:
    void SetUp() override {
        // The base has to be set up first, as the panel is then bound to the bench's canvas and
        // IME.
        ImeIndicatorTest::SetUp();
        panel.BindCanvas(&canvas);
        panel.SetTextInput(&app.Ime());
        panel.SetTaskScheduler(&scheduler);
    }
    void TearDown() override {
        // Boxes first, then the indicator they refer to, and the bench last, since both use its
        // canvas.
        panel.DeleteParts();
        panel.DropImeIndicator();
        ImeIndicatorTest::TearDown();
    }
    // The panel keeps the box and deletes it with its other parts, so tests hold a plain pointer
    // and must not delete it.
    TextBoxPart* NewBox(std::int32_t y) {
        UiPart* part = nullptr;
        EXPECT_EQ(0, panel.NewTextBoxPart(&part, 10, y, &font, 100, 0, false, 0));
        return static_cast<TextBoxPart*>(part);
    }

    // A second font at another address, which is what makes the panel replace its indicator
    // instead of moving it.
    texttest::BoxFont other{20};
    // Declared before the panel, so it is still there when the panel is destroyed.
    TaskScheduler scheduler{m_sources.clock};
    UiPanel panel;
};

TEST_F(PanelImeIndicatorTest, TheSameFontMovesItAndAnotherReplacesIt) {
    // One box is made before the indicator and one after it, as the panel has to hand it to
    // existing boxes and to later ones.
    TextBoxPart* const before = NewBox(10);
    ASSERT_EQ(0, panel.SetImeIndicator(&font, 500, 30));
    ImeModeIndicator* const first = panel.ImeIndicator();
    ASSERT_NE(nullptr, first);
    EXPECT_TRUE(first->RightAligned());
    TextBoxPart* const after = NewBox(50);
    EXPECT_EQ(first, before->Indicator());
    EXPECT_EQ(first, after->Indicator());

    ASSERT_EQ(0, panel.SetImeIndicator(&font, 600, 40));
    EXPECT_EQ(first, panel.ImeIndicator()) << "the same object, moved";
    EXPECT_EQ(40, first->GetY());

    ASSERT_EQ(0, panel.SetImeIndicator(&other, 600, 40));
    ASSERT_NE(nullptr, panel.ImeIndicator());
    // The font shows that the indicator was replaced; comparing addresses would not, since a new
    // object may land where the old one was.
    EXPECT_EQ(&other, panel.ImeIndicator()->IndicatorFont());
    EXPECT_EQ(panel.ImeIndicator(), before->Indicator());
    EXPECT_EQ(panel.ImeIndicator(), after->Indicator());

    panel.DropImeIndicator();
    EXPECT_EQ(nullptr, panel.ImeIndicator());
    // Dropping it must also clear the pointer in each box, or the next focus would reach a deleted
    // indicator.
    EXPECT_EQ(nullptr, before->Indicator());
    EXPECT_EQ(nullptr, after->Indicator());
}

TEST_F(PanelImeIndicatorTest, AFailedReplacementLeavesTheBoxesWithoutAnIndicator) {
    TextBoxPart* const box = NewBox(10);
    ASSERT_EQ(0, panel.SetImeIndicator(&font, 500, 30));
    ASSERT_EQ(panel.ImeIndicator(), box->Indicator());
    // The second indicator cannot be made: the panel has no input context any more.
    panel.SetTextInput(nullptr);
    // The old indicator is given up before the new one is known to work, so a failure leaves the
    // panel and its boxes with none.
    EXPECT_EQ(1, panel.SetImeIndicator(&other, 500, 30));
    EXPECT_EQ(nullptr, panel.ImeIndicator());
    EXPECT_EQ(nullptr, box->Indicator());
    // Focus and blur reach no indicator.
    ASSERT_EQ(0, group.InsertPart(box, -1));
    ASSERT_EQ(0, group.FocusPart(box));
    ASSERT_EQ(0, group.FocusPart(nullptr));
    // The panel deletes the box in TearDown, so the group has to let go of it here.
    group.Clear();
    panel.SetTextInput(&app.Ime());
    // A panel with neither canvas nor IME gives the same code 1.
    UiPanel unbound;
    EXPECT_EQ(1, unbound.SetImeIndicator(&font, 0, 0));
}

TEST_F(PanelImeIndicatorTest, ADyingFontTakesItsIndicatorAndLeavesBoxesWithoutText) {
    TextBoxPart* const box = NewBox(10);
    ASSERT_EQ(0, panel.SetImeIndicator(&other, 500, 30));
    // Tells the panel that a font is about to die. The indicator drawn with it goes, while the box
    // keeps its own, different font.
    panel.OnObjectDeleting(ListedObjectFamily::kFont, &other, nullptr);
    EXPECT_EQ(nullptr, panel.ImeIndicator());
    EXPECT_EQ(nullptr, box->Indicator());
    EXPECT_EQ(&font, box->BoxFont());
    // Now the box's font: the box itself survives, with a null font, and must still take focus,
    // typing and turns.
    panel.OnObjectDeleting(ListedObjectFamily::kFont, &font, nullptr);
    EXPECT_EQ(nullptr, box->BoxFont());
    ASSERT_EQ(0, group.InsertPart(box, -1));
    ASSERT_EQ(0, group.FocusPart(box));
    TypeText("abc");
    Turn(kWidth - 1, kHeight - 1);
    EXPECT_STREQ("", box->Text()) << "typing is ignored";
    EXPECT_EQ(0xc0c0dcc0u, box->TextImage().GetPixel(5, 5)) << "the background is still drawn";
    group.Clear();
}

TEST_F(PanelImeIndicatorTest, TextBoxesTakeThePanelsSettings) {
    // These settings are read when a box is created, so they have to come before NewBox.
    panel.SetTextBoxStyle(7, 0xFF102030, 0x405060);
    panel.SetCompositionStyle(4, 0x00FF00, -1);
    panel.SetTextBoxImeFlag(true);
    TextBoxPart* const box = NewBox(10);
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(7, box->Capacity());
    EXPECT_EQ(0xFF102030u, box->TextImage().GetPixel(5, 5));
    // Room for four characters of the 16-pixel font, following the composition length set above.
    EXPECT_EQ(4 * 16, box->CompositionImage().Width());
    EXPECT_NE(nullptr, box->CaretTask());
    UiPart* part = nullptr;
    ASSERT_EQ(0, panel.NewTextBoxPartEx(&part, 10, 100, &font, 3, 100, 2, 4, true, 0));
    // The panel's capacity of 7 does not apply to a box made this way.
    EXPECT_EQ(33, static_cast<TextBoxPart*>(part)->Capacity()) << "a block's own capacity";
    EXPECT_EQ(1, panel.NewTextBoxPartEx(&part, 10, 100, &font, 1, 100, 2, 4, true, 0));
    // A failed creation sets the result to null, so the pointer from the earlier success does not
    // remain in it.
    EXPECT_EQ(nullptr, part);
    // The script's content operations.
    UiPartContent* const content = panel.FindPart(HandleTable<UiPartContent>::WordOf(box));
    ASSERT_NE(nullptr, content);
    content->SetText("abcdefghij");
    // Ten letters are cut to the capacity of 7.
    EXPECT_STREQ("abcdefg", content->TextBuffer());
    EXPECT_EQ(&box->TextSprite(), content->PartSprite());
    content->SetInputLock(true);
    EXPECT_TRUE(box->Locked());
    // The IME flag: focus opens the IME.
    content->SetInputLock(false);
    // Forgets the calls recorded so far, so the list below holds what the focus alone caused: a
    // single opening.
    m_sources.imm.openCalls.clear();
    ASSERT_EQ(0, group.InsertPart(box, -1));
    ASSERT_EQ(0, group.FocusPart(box));
    EXPECT_EQ(std::vector<BOOL>{TRUE}, m_sources.imm.openCalls);
    group.Clear();
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
