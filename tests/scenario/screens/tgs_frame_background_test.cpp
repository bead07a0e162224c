// The background records of both pages and the operations of ops 35-37, on the frame's own
// screens with the screen archive's pictures.
#include "graphics/sprites/canvas.h"
#include "tests/scenario/tgs/tgs_screen_fixture.h"

namespace tgsscreen {
namespace {

// The screen is opened last, once the archive is mounted and the frame bound, so a test starts
// with both page screens in place. The two helpers read the canvas itself, which lets a test
// compare what is drawn with what the frame's record says.
class TgsBackgroundTest : public TgsScreenTest {
protected:
    void SetUp() override {
        TgsScreenTest::SetUp();
        MountScreenArchive();
        Bind();
        ASSERT_EQ(0, frame->OpenScreen(false));
    }
    Canvas* CanvasOf(std::int32_t page) { return frame->PageScreen(page)->GetCanvas(); }
    // GetBackground hands its answer back through pointers, so the position and colour need
    // somewhere to go although just the picture is returned. Null means that the canvas has no
    // picture and shows its plain colour.
    Surface* SourceOf(std::int32_t page) {
        Surface* source = nullptr;
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::uint8_t rgb[3];
        CanvasOf(page)->GetBackground(&source, &x, &y, &rgb[0], &rgb[1], &rgb[2]);
        return source;
    }
};

TEST_F(TgsBackgroundTest, ThePagesAndSlotTablesStartAtTheirReset) {
    EXPECT_EQ(&frame->Background(0), &frame->Background(0x100)) << "a low byte of 0 is the front page";
    EXPECT_NE(&frame->Background(0), &frame->Background(1));
    // -1 has a low byte of 0xFF, which is not 0, so it selects the back page just as 1 does.
    EXPECT_EQ(&frame->Background(1), &frame->Background(-1));
    struct Shape {
        std::int32_t group;
        std::int32_t count;
        std::uint32_t base;
    };
    // Group 7 is expected to answer with the count and base of group 0, 5 and 20000.
    for (const Shape& s : {Shape{0, 5, 20000}, Shape{1, 3, 10000}, Shape{2, 3, 30000}, Shape{7, 5, 20000}}) {
        SCOPED_TRACE(s.group);
        SlotGroup& group = frame->Slots(s.group);
        EXPECT_EQ(s.count, group.count);
        EXPECT_EQ(s.base, group.zBase);
        for (std::int32_t page = 0; page < 2; ++page) {
            for (std::int32_t i = 0; i < s.count; ++i) {
                // Both pages share one flat array, front page first: in a group of 3, slot 2 of
                // the back page is entry 1 * 3 + 2 = 5.
                SpriteSlot* const slot = group.pages[page * s.count + i];
                ASSERT_NE(nullptr, slot);
                EXPECT_EQ(s.base + 100u * i, slot->z) << "page " << page << " slot " << i;
                EXPECT_EQ(-1, slot->character);
                EXPECT_EQ(255, slot->alpha);
            }
        }
    }
    EXPECT_EQ(-1, frame->Background(0).rect[0]);
}

TEST_F(TgsBackgroundTest, APictureBecomesTheCanvasSourceWithItsTintClass) {
    ASSERT_EQ(0, frame->SetBackgroundImage("BG/BG02B.ELG", 0));
    BackgroundLayer& layer = frame->Background(0);
    EXPECT_STREQ("BG/BG02B.ELG", layer.name);
    ASSERT_NE(nullptr, layer.image);
    EXPECT_EQ(static_cast<Surface*>(layer.image), SourceOf(0));
    EXPECT_EQ(2, layer.tintClass) << "section B with its '*' line";
    EXPECT_EQ(nullptr, SourceOf(1)) << "the back page is untouched";
    ASSERT_EQ(0, frame->SetBackgroundImage("bg/bg01a.elg", 1));
    EXPECT_EQ(1, frame->Background(1).tintClass);
}

// The name is matched without regard to case, and the unchanged pointer shows that nothing was
// loaded. A filter counts as something applied, so it forces the load and comes back as 0.
TEST_F(TgsBackgroundTest, TheSameNameWithNothingAppliedChangesNothing) {
    ASSERT_EQ(0, frame->SetBackgroundImage("BG/BG01A.ELG", 0));
    Image* const first = frame->Background(0).image;
    frame->Background(0).frozen = 1;
    EXPECT_EQ(0, frame->SetBackgroundImage("bg/BG01a.elg", 0));
    EXPECT_EQ(first, frame->Background(0).image) << "the frozen byte is not looked at";
    frame->Background(0).frozen = 0;
    frame->Background(0).filter = 1;
    EXPECT_EQ(0, frame->SetBackgroundImage("BG/BG01A.ELG", 0));
    EXPECT_EQ(0, frame->Background(0).filter) << "with a filter the picture is loaded again";
    // Just non-null is asked for: the reloaded picture may land at the address the old one had, so
    // comparing with first would prove nothing.
    EXPECT_NE(nullptr, frame->Background(0).image);
}

// The failed name is recorded even though the call returns 1, while the old picture is gone from
// both record and canvas. A null name is no failure: it returns 0 and leaves an empty name.
TEST_F(TgsBackgroundTest, APictureThatFailsToLoadLeavesTheColourShowing) {
    ASSERT_EQ(0, frame->SetBackgroundImage("BG/BG01A.ELG", 0));
    EXPECT_EQ(1, frame->SetBackgroundImage("BG/MISSING.ELG", 0));
    EXPECT_EQ(nullptr, frame->Background(0).image);
    EXPECT_EQ(nullptr, SourceOf(0));
    EXPECT_STREQ("BG/MISSING.ELG", frame->Background(0).name);
    EXPECT_EQ(0, frame->SetBackgroundImage(nullptr, 0));
    EXPECT_STREQ("", frame->Background(0).name);
}

TEST_F(TgsBackgroundTest, ClearingLetsTheCanvasGoOfThePictureBeforeItIsDeleted) {
    ASSERT_EQ(0, frame->SetBackgroundImage("BG/BG01A.ELG", 0));
    BackgroundLayer& layer = frame->Background(0);
    // Values other than the reset ones go in first, so the checks below can tell a reset from
    // fields nobody touched.
    layer.filter = 2;
    layer.x = 5;
    layer.rect[0] = 3;
    ASSERT_EQ(0, frame->ClearBackground(0xFFFFFF, 0));
    EXPECT_EQ(nullptr, layer.image);
    EXPECT_EQ(nullptr, SourceOf(0)) << "no canvas keeps a deleted picture";
    EXPECT_STREQ("", layer.name);
    EXPECT_EQ(0xFFFFFFu, layer.colour);
    EXPECT_EQ(0xFFFFFFu, CanvasOf(0)->Colour() & 0xFFFFFF);
    EXPECT_EQ(0, layer.filter);
    EXPECT_EQ(0, layer.x);
    EXPECT_EQ(-1, layer.rect[0]);
}

TEST_F(TgsBackgroundTest, TheColourChangesTheFillAndKeepsThePicture) {
    ASSERT_EQ(0, frame->SetBackgroundImage("BG/BG01A.ELG", 1));
    Image* const image = frame->Background(1).image;
    ASSERT_EQ(0, frame->SetBackgroundColour(0x102030, 1));
    EXPECT_EQ(image, frame->Background(1).image);
    EXPECT_EQ(static_cast<Surface*>(image), SourceOf(1));
    EXPECT_EQ(0x102030u, frame->Background(1).colour);
    EXPECT_EQ(0x102030u, CanvasOf(1)->Colour() & 0xFFFFFF);
}

TEST_F(TgsBackgroundTest, APictureBothPagesShowIsDeletedOnlyWhenTheOtherLetsGo) {
    ASSERT_EQ(0, frame->SetBackgroundImage("BG/BG01A.ELG", 0));
    Image* const shared = frame->Background(0).image;
    // The share is made by hand, as both records must hold one pointer here. Clearing page 0 has
    // to notice the other holder; otherwise the Width call below would read a deleted picture.
    frame->Background(1).image = shared;
    ASSERT_EQ(0, frame->ClearBackground(0, 0));
    EXPECT_EQ(shared, frame->Background(1).image);
    EXPECT_EQ(1024, shared->Width()) << "still alive";
    ASSERT_EQ(0, frame->SetBackgroundImage(nullptr, 1));
    EXPECT_EQ(nullptr, frame->Background(1).image);
}

TEST_F(TgsBackgroundTest, PreparingAPageDropsTheScreenEffectsBoundToIt) {
    struct Case {
        std::int32_t kind;
        std::int32_t page;
        bool dropped;
    };
    // Kinds 2, 4 and 7 go when p[0] names the prepared page, judged by its low byte, so 0x200
    // counts as page 0. Kinds 10 and -1 go although p[0] is 1, and kinds 1, 3 and 8 stay although
    // p[0] is 0.
    const Case cases[] = {{2, 0, true}, {2, 1, false}, {4, 0, true}, {7, 0x200, true}, {8, 0, false},
                          {3, 0, false}, {10, 1, true}, {-1, 1, true}, {1, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        frame->ScreenEffect(0).kind = c.kind;
        frame->ScreenEffect(0).p[0] = c.page;
        frame->PreparePage(0, false);
        EXPECT_EQ(c.dropped ? 0 : c.kind, frame->ScreenEffect(0).kind) << "page " << c.page;
    }
}

TEST_F(TgsBackgroundTest, ClosingDropsBothPagesPictures) {
    ASSERT_EQ(0, frame->SetBackgroundImage("BG/BG01A.ELG", 0));
    ASSERT_EQ(0, frame->SetBackgroundImage("BG/BG02B.ELG", 1));
    frame->CloseScreen();
    EXPECT_EQ(nullptr, frame->Background(0).image);
    EXPECT_EQ(nullptr, frame->Background(1).image);
    // The page screens are still asked for their canvas after the close, so CloseScreen has to
    // leave them usable but without a picture.
    EXPECT_EQ(nullptr, SourceOf(0));
    EXPECT_EQ(nullptr, SourceOf(1));
}

}  // namespace
}  // namespace tgsscreen
