// The scenario screen on the real parts: message windows, the choice list, the click catcher and
// the bar's buttons loaded through the panel from the screen archive, in a real part group, on
// the frame's own screens; opening and closing twice comes back to where it started.
#include <cstring>

#include "framework/interfaces/task_scheduling.h"
#include "graphics/sprites/canvas.h"
#include "scenario/text/tgs_message_window.h"
#include "scenario/tgs/tgs_screen_adapters.h"
#include "scenario/ui/ui_panel.h"
#include "tests/scenario/tgs/tgs_screen_fixture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/ui_test_group.h"
#include "tests/support/real_screen_services.h"

namespace tgsscreen {
namespace {

class TgsScreenRealPartsTest : public TgsScreenTest {
protected:
    void SetUp() override {
        TgsScreenTest::SetUp();
        host.screenServices = &realServices;
        MountScreenArchive();
    }
    void TearDown() override {
        frame.reset();
        panel.DeleteParts();
        TgsScreenTest::TearDown();
    }
    std::int32_t SpritesOf(SpriteList& list) { return list.Count(); }

    testsupport::FakeClock clock;
    TaskScheduler scheduler{clock};
    testsupport::Journal journal;
    testsupport::UiTestGroup group{journal};
    UiPanel panel;
    testsupport::RealPartServices realServices{panel, group, scheduler};
};

TEST_F(TgsScreenRealPartsTest, OpenAndCloseTwiceComeBackToTheBaseline) {
    frame = std::make_unique<TgsFrame>(host);
    ASSERT_EQ(0, frame->BindScreen(0));
    Canvas* const canvas = frame->Screen()->GetCanvas();
    ASSERT_NE(nullptr, canvas);
    ASSERT_NE(nullptr, canvas->Overlay());
    const std::int32_t ownBefore = canvas->Sprites().Count();
    const std::int32_t overlayBefore = canvas->Overlay()->Count();
    const std::int32_t tasksBefore = scheduler.TaskCount();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(0, frame->OpenScreen(false));
        // Five windows, the list, the catcher and ten buttons in the group.
        EXPECT_EQ(17u, group.Members().size());
        EXPECT_EQ(10u, panel.Parts().size());
        for (UiPart* part : panel.Parts()) EXPECT_EQ(TgsFrame::kButtonTag, part->GetTag());
        EXPECT_GT(canvas->Overlay()->Count(), overlayBefore + 10)
            << "the buttons, windows and bar sit in the overlay list";
        EXPECT_EQ(ownBefore, canvas->Sprites().Count()) << "the pages' own list keeps none of the frame's parts";
        for (int i = 0; i < TgsFrame::kWindowCount; ++i) {
            TgsMessageWindow* const window = frame->WindowView(i)->Window();
            ASSERT_NE(nullptr, window);
            EXPECT_FALSE(window->IsVisible());
            EXPECT_NE(nullptr, window->Composite()) << "the decoration is the skin";
            EXPECT_NE(nullptr, window->WaitCursorTask());
        }
        EXPECT_EQ(std::string("クイックセーブ"), panel.Parts()[0]->GetTooltip());
        EXPECT_FALSE(frame->Button(2)->IsEnabled());
        EXPECT_TRUE(frame->ClickCatcher()->IsEnabled());
        frame->CloseScreen();
        EXPECT_TRUE(group.Members().empty());
        EXPECT_TRUE(panel.Parts().empty());
        EXPECT_EQ(ownBefore, canvas->Sprites().Count());
        EXPECT_EQ(overlayBefore, canvas->Overlay()->Count());
        scheduler.RunDue(clock.Milliseconds());
        EXPECT_EQ(tasksBefore, scheduler.TaskCount()) << "the cursor animations stopped";
    }
}

// A page change swaps the two pages' canvases: the windows and the bar stay on the shown screen.
TEST_F(TgsScreenRealPartsTest, TheFramesPartsStayOnTheShownScreenWhenAPageChangeSwapsTheCanvases) {
    frame = std::make_unique<TgsFrame>(host);
    ASSERT_EQ(0, frame->BindScreen(0));
    ASSERT_EQ(0, frame->OpenScreen(false));
    Canvas* const frontCanvas = frame->Screen()->GetCanvas();
    SpriteList* const overlay = frame->Screen()->GetOverlayList();
    ASSERT_NE(nullptr, overlay);
    const std::int32_t overlayCount = overlay->Count();
    frame->Modes().skipMode = 1;  // the change is applied at once
    EXPECT_EQ(0, frame->CrossTransition(300));
    frame->Modes().skipMode = 0;
    ASSERT_NE(frontCanvas, frame->Screen()->GetCanvas()) << "the back page's canvas is shown";
    EXPECT_EQ(overlay, frame->Screen()->GetCanvas()->Overlay());
    EXPECT_EQ(overlayCount, overlay->Count());
    for (int i = 0; i < TgsFrame::kWindowCount; ++i)
        EXPECT_NE(nullptr, overlay->Find(&frame->WindowView(i)->Window()->WindowSprite())) << i;
    const Sprite* const bar = frame->BarSprite();
    ASSERT_NE(nullptr, bar);
    EXPECT_NE(nullptr, overlay->Find(bar));
    frame->CloseScreen();
    EXPECT_EQ(nullptr, overlay->Find(bar)) << "the bar leaves the list it was added to";
    EXPECT_EQ(0, frontCanvas->Sprites().Count() + frame->Screen()->GetCanvas()->Sprites().Count());
}

TEST_F(TgsScreenRealPartsTest, TheFrameTextOutputReachesTheRealWindows) {
    frame = std::make_unique<TgsFrame>(host);
    ASSERT_EQ(0, frame->BindScreen(0));
    ASSERT_EQ(0, frame->OpenScreen(false));
    frame->Executor().outputLength = 0;
    const char text[] = "ABC";
    std::memcpy(frame->Executor().output, text, 3);
    frame->Executor().outputLength = 3;
    EXPECT_EQ(0, frame->FlushText());
    TgsMessageWindow* const window = frame->WindowView(0)->Window();
    ASSERT_NE(nullptr, window->Text());
    EXPECT_STREQ("ABC", window->Text());
}

// The windows keep their decoration as a picture of its own, so op 23's fixed frame image and a
// speaker's frame image are drawn into it and show in the composed frame.
TEST_F(TgsScreenRealPartsTest, FrameImagesReachTheRealWindowsDecoration) {
    frame = std::make_unique<TgsFrame>(host);
    ASSERT_EQ(0, frame->BindScreen(0));
    ASSERT_EQ(0, frame->OpenScreen(false));
    TgsMessageWindow* const window = frame->WindowView(1)->Window();
    ASSERT_NE(nullptr, window->Decoration());
    EXPECT_EQ(testsupport::TgsScreenArchive::kFrameColours[0], window->Decoration()->GetPixel(16, 16));
    EXPECT_EQ(0, frame->SetWindowPlacement(-1, -1, -1, 3, -2, 1));
    EXPECT_EQ(testsupport::TgsScreenArchive::kFrameColours[3], window->Decoration()->GetPixel(16, 16));
}

}  // namespace
}  // namespace tgsscreen
