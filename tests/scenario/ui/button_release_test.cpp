// The objects buttons and the group borrow, released while they are in use: each holder is told
// first (as the object lists' deletion notice tells it), the object is freed under poisoning, and
// hovering, pressing, drawing, moving, rebuilding and deleting the parts afterwards stay clean.
#include <gtest/gtest.h>

#include <memory>

#include "graphics/sprites/sprite_list.h"
#include "graphics/text/antialias_font.h"
#include "scenario/ui/frame_button_part.h"
#include "scenario/ui/text_button.h"
#include "tests/graphics/poisoning_delete.h"
#include "tests/support/ui_bench.h"

namespace SORAHANE_TEST_FILE {
namespace {

const char kGothic[] = "ＭＳ ゴシック";

class ButtonReleaseTest : public testsupport::UiBench {};

TEST_F(ButtonReleaseTest, PartsAndGroupStayCleanAfterTheirFontsImagesAndListsGo) {
    // Plain owning pointers, because the test itself deletes these objects further down while the
    // parts that borrow them are still alive.
    auto* font = new AntialiasFont;
    ASSERT_EQ(0, font->SetFont(16, false, 0, kGothic));
    auto* strip = new Image;
    ASSERT_EQ(0, strip->Create(20, 8, 32, 0));
    auto* list = new SpriteList;
    auto captioned = std::make_unique<TextButton>();
    auto borrowed = std::make_unique<TextButton>();
    auto frame = std::make_unique<FrameButtonPart>();
    ASSERT_EQ(0, captioned->Create(&canvas.Sprites(), 0, "A", font, 10, 10, 0, 0, true, 0));
    ASSERT_EQ(0, borrowed->CreateFromImage(&canvas.Sprites(), 0, strip, false, false, 100, 10, 0, 255, 0));
    ASSERT_EQ(0, frame->Create(list, 0, 200, 10, 30, 20, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0));
    for (UiPart* part : {static_cast<UiPart*>(captioned.get()), static_cast<UiPart*>(borrowed.get()),
                         static_cast<UiPart*>(frame.get())}) {
        ASSERT_EQ(0, group.InsertPart(part, -1));
    }
    group.SetTooltipFont(font);
    captioned->SetTooltip("tip");
    // A zero delay and no end time keep the tooltip up after the two turns below, so the group is
    // still using the font when it is freed.
    group.SetTooltipTiming(true, TimeSpan::Zero(), TimeSpan::UntilStopped());
    Turn(12, 12, {}, 2000);
    Turn(12, 12, {}, 2100);
    ASSERT_TRUE(group.TooltipShown());

    {
        // Poisoning lasts to the end of this block, so it covers the three deletes, the later use
        // of the parts and their destruction.
        testsupport::PoisonFreedMemory poison;
        for (const void* object : {static_cast<const void*>(font), static_cast<const void*>(strip),
                                   static_cast<const void*>(list)}) {
            // Every holder is told of all three objects, including those it was never given, so
            // the notice has to accept an unrelated address. It must come before the deletes.
            captioned->DropReferencesTo(object);
            borrowed->DropReferencesTo(object);
            frame->DropReferencesTo(object);
            group.DropReferencesTo(object);
        }
        delete font;
        delete strip;
        delete list;

        // Hover and press each, redraw, move, rebuild.
        for (const POINT& at : {POINT{12, 12}, POINT{102, 12}, POINT{205, 15}}) {
            // One point falls inside each part: (12, 12) in the caption button at (10, 10), (102,
            // 12) in the image button, (205, 15) in the frame.
            Turn(at.x, at.y, {}, 3000);
            Turn(at.x, at.y, {"click"}, 3200);
            Turn(at.x + 1, at.y + 1, {}, 3400);
        }
        group.DrawTooltip("tip", 10, 10);
        // What still works depends on what was lost. The caption button cannot redraw text without
        // its font but can move, its sprite being in the canvas list. The frame refuses a new
        // priority without its list, yet accepts a position.
        EXPECT_EQ(2, captioned->SetCaption("B"));
        EXPECT_EQ(0, captioned->SetPosition(20, 20));
        EXPECT_EQ(1, borrowed->SetPosition(20, 20));
        EXPECT_EQ(1, frame->SetPriority(3, 0, true));
        EXPECT_EQ(0, frame->SetPosition(20, 20));
        Redraw();
        // The parts die while still inserted in the group, so their destruction has to take them
        // out. The turn that follows would otherwise reach freed parts.
        captioned.reset();
        borrowed.reset();
        frame.reset();
        Turn(30, 30, {}, 3600);
        EXPECT_TRUE(group.Members().empty());
    }
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
