// The background operations after the picture: filters against the graphics core's own
// operations, sharing with the other page, letterbox and blur, the frozen snapshot (and a motion
// over it), source rectangle, zoom and rotation, and the background animation over the stand-in
// "bg_anime".
#include <malloc.h>
#include <windows.h>

#include "effects/objects/bg_blur_effect.h"
#include "effects/objects/bg_panime_effect.h"
#include "framework/runtime/clock.h"
#include "graphics/sprites/fill_rect_sprite.h"
#include "tests/graphics/poisoning_delete.h"
#include "tests/scenario/screens/tgs_layer_fixture.h"
#include "tests/support/animation_file_writer.h"
#include "tests/support/fake_clock.h"
#include "tests/support/tgs_wait_doubles.h"
#include "tools/content/tob_writer.h"

namespace tgsscreen {
namespace {

using testsupport::FakeBgAnime;

// The fixture looks at a page from two sides: the picture its layer record names, and the surface
// its canvas really shows. The two are stored apart, so a test of sharing or freezing has to check
// both.
class TgsLayerBackgroundTest : public TgsLayerTest {
protected:
    // Asks the canvas, not the layer record, so it shows whether a change reached what is painted.
    // The offsets and colour are needed for the call alone and are dropped.
    Surface* SourceOf(std::int32_t page) {
        Surface* source = nullptr;
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::uint8_t rgb[3];
        CanvasOf(page)->GetBackground(&source, &x, &y, &rgb[0], &rgb[1], &rgb[2]);
        return source;
    }
    // The pointer is borrowed: clearing or reloading the page may end the picture, so tests that
    // compare pixels later take a CopyOf first.
    Image* Picture(std::int32_t page) { return frame->Background(page).image; }
};

TEST_F(TgsLayerBackgroundTest, FiltersMatchTheCoreOperations) {
    // Pairs a filter number with the graphics core operations that must give the same pixels.
    struct Case {
        std::int32_t filter;
        std::function<void(Image&)> apply;
    };
    // Filter 2 is filter 1 followed by a colour balance, in that order. Filters 5 and 6 leave the
    // pixels as they are, yet the loop still expects their number to be recorded on the page.
    const Case cases[] = {
        {1, [](Image& i) { i.Greyscale(nullptr); }},
        {2, [](Image& i) { i.Greyscale(nullptr); i.ColourBalance(152, 128, 107, 24, 0, -4, nullptr); }},
        {3, [](Image& i) { i.Invert(0, nullptr); }},
        {4, [](Image& i) { i.ApplyBrightness(150, nullptr); }},
        {5, [](Image&) {}},
        {6, [](Image&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        ASSERT_EQ(0, frame->SetBackgroundImage("BG/BG03C.ELG", 0));
        // Taken before the filter runs, because FilterBackground changes the page's picture itself
        // and the loaded pixels would be gone.
        std::unique_ptr<Image> expected = CopyOf(Picture(0));
        c.apply(*expected);
        EXPECT_EQ(0, frame->FilterBackground(c.filter, 0, 0, 0, 0));
        EXPECT_TRUE(SamePixels(expected.get(), Picture(0)));
        EXPECT_EQ(c.filter, frame->Background(0).filter);
        frame->ClearBackground(0, 0);
    }
    ASSERT_EQ(0, frame->SetBackgroundImage("BG/BG03C.ELG", 0));
    std::unique_ptr<Image> expected = CopyOf(Picture(0));
    // The blur number serves as both the horizontal and the vertical size, so BlurBackground(4, 0)
    // must equal a 4 by 4 box blur.
    expected->BoxBlur(4, 4, nullptr, 0);
    EXPECT_EQ(0, frame->BlurBackground(4, 0));
    EXPECT_TRUE(SamePixels(expected.get(), Picture(0)));
    EXPECT_EQ(4, frame->Background(0).blur);
    EXPECT_EQ(2, frame->BlurBackground(4, 0)) << "one blur only";
}

TEST_F(TgsLayerBackgroundTest, FilterRules) {
    ASSERT_EQ(0, frame->SetBackgroundImage("BG/BG03C.ELG", 0));
    std::unique_ptr<Image> original = CopyOf(Picture(0));
    EXPECT_EQ(0, frame->FilterBackground(1, 0, 0, 0, 0));
    std::unique_ptr<Image> grey = CopyOf(Picture(0));
    // The arguments are filter, horizontal flip, vertical flip, letterbox and page. This call also
    // asks for a flip and a letterbox, and the refusal must drop the whole request: the pixels
    // stay grey and the letterbox mark stays 0.
    EXPECT_EQ(2, frame->FilterBackground(2, 1, 0, 1, 0)) << "filter 2 on filter 1";
    EXPECT_TRUE(SamePixels(grey.get(), Picture(0)));
    EXPECT_EQ(0, frame->Background(0).letterbox);
    // The same name again must not be taken as nothing to do: the page gets fresh pixels and a
    // cleared filter mark, which is what allows the next filter.
    EXPECT_EQ(0, frame->SetBackgroundImage("BG/BG03C.ELG", 0));
    EXPECT_EQ(0, frame->Background(0).filter) << "loaded again, the filter dropped";
    EXPECT_TRUE(SamePixels(original.get(), Picture(0)));
    EXPECT_EQ(0, frame->FilterBackground(3, 0, 0, 0, 0));
    // Filter 3 is the exception to one filter at a time: asked for twice it undoes itself, and the
    // mark goes from 3 back to 0 so that another change is accepted.
    EXPECT_EQ(0, frame->FilterBackground(3, 0, 0, 0, 0));
    EXPECT_TRUE(SamePixels(original.get(), Picture(0))) << "inverted back";
    EXPECT_EQ(0, frame->Background(0).filter);
    EXPECT_EQ(0, frame->FilterBackground(0, 1, 1, 0, 0));
    EXPECT_EQ(1, frame->Background(0).flipH);
    EXPECT_EQ(1, frame->Background(0).flipV);
    std::unique_ptr<Image> flipped = CopyOf(original.get());
    flipped->FlipHorizontal(nullptr);
    flipped->FlipVertical(nullptr);
    EXPECT_TRUE(SamePixels(flipped.get(), Picture(0)));
    // Flips toggle rather than set: asking for both again turns the picture upright and brings the
    // marks back to 0, which is why the pixels below are compared with the unflipped original. The
    // letterbox is applied in the same call.
    EXPECT_EQ(0, frame->FilterBackground(0, 1, 1, 1, 0));
    EXPECT_EQ(0, frame->Background(0).flipH);
    EXPECT_EQ(1, frame->Background(0).letterbox);
    // Row 71 is still inside the upper black band and row 72 is the first row of picture; row 504
    // already belongs to the lower band.
    EXPECT_EQ(0u, Picture(0)->GetPixel(5, 71));
    EXPECT_EQ(0u, Picture(0)->GetPixel(1000, 504));
    EXPECT_EQ(original->GetPixel(5, 72), Picture(0)->GetPixel(5, 72));
    EXPECT_EQ(2, frame->BlurBackground(2, 0)) << "letterbox then blur";
    frame->ClearBackground(0, 0);
    // The page is empty now, and that has its own answer: 1 for no picture, against 2 for a change
    // the picture's state does not allow.
    EXPECT_EQ(1, frame->FilterBackground(1, 0, 0, 0, 0));
    EXPECT_EQ(1, frame->BlurBackground(1, 0));
}

TEST_F(TgsLayerBackgroundTest, FilteringTheBackPageLeavesTheFrontsPicture) {
    ASSERT_EQ(0, frame->SetBackgroundImage("BG/BG03C.ELG", 0));
    std::unique_ptr<Image> original = CopyOf(Picture(0));
    // Kept as a plain address, so the test can tell afterwards which page still has the original
    // object and which was given the copy.
    Image* const shared = Picture(0);
    // Sharing is set up by hand here. The record and the canvas must both be pointed at the
    // picture, or the back page would name one surface and paint another.
    frame->Background(1).image = shared;
    CanvasOf(1)->SetSource(shared, 0, 0, false);
    // The page being filtered keeps the object and the other page gets the copy. The copy has to
    // be made before the pixels change, and the front's canvas has to be moved to it, or the front
    // would show the filtered picture.
    EXPECT_EQ(0, frame->FilterBackground(1, 0, 0, 0, 1));
    EXPECT_EQ(shared, Picture(1)) << "the filtered page keeps its object";
    ASSERT_NE(shared, Picture(0));
    EXPECT_TRUE(SamePixels(original.get(), Picture(0)));
    EXPECT_EQ(static_cast<Surface*>(Picture(0)), SourceOf(0)) << "the front shows its copy";
    // Shared once more and cleared from both sides: deleted once (freed memory is poisoned).
    frame->ClearBackground(0, 0);
    frame->Background(0).image = shared;
    CanvasOf(0)->SetSource(shared, 0, 0, false);
    frame->ClearBackground(0, 0);
    // The front was cleared while the back still used the picture. Had that clear deleted it, this
    // read would go through freed, poisoned memory and not give 1024.
    EXPECT_EQ(1024, Picture(1)->Width());
    frame->ClearBackground(0, 1);
    EXPECT_EQ(nullptr, Picture(1));
}

// While the copy of a picture both pages show cannot be made, a filter or a blur on the back page
// is refused and changes neither page: each goes on painting what it painted.
TEST_F(TgsLayerBackgroundTest, AChangeIsRefusedWhileTheSharedPictureCannotBeCopied) {
    ASSERT_EQ(0, frame->SetBackgroundImage("BG/BG03C.ELG", 0));
    ASSERT_EQ(0, frame->CopyFrontToBack());
    // The copy to the back page shares one object instead of duplicating pixels, and this is the
    // state the rows below depend on.
    ASSERT_EQ(Picture(0), Picture(1));
    const std::unique_ptr<Image> front = Painted(0);
    const std::unique_ptr<Image> back = Painted(1);
    // Each row is a change to page 1 that has to split the shared picture first. The filter row
    // also asks for a flip and a letterbox, so a request carried out in part would show.
    const struct {
        const char* what;
        std::function<std::int32_t(TgsFrame&)> change;
    } rows[] = {
        {"filter", [](TgsFrame& f) { return f.FilterBackground(3, 1, 0, 1, 1); }},
        {"blur", [](TgsFrame& f) { return f.BlurBackground(4, 1); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        {
            // Refuses allocations of an Image's size for this inner block alone. Painted makes
            // images of its own, so the comparisons have to come after the block ends.
            testsupport::RefuseNothrowAllocations noPictures(sizeof(Image));
            EXPECT_EQ(2, row.change(*frame));
            // Shows that the answer 2 came from the failed copy: without a refused allocation some
            // other rule would have turned the change down.
            EXPECT_LT(0u, noPictures.Refused());
        }
        // Still one shared object, so the failed attempt did not leave one page with a half-made
        // or missing picture.
        EXPECT_EQ(Picture(0), Picture(1));
        EXPECT_TRUE(SamePixels(front.get(), Painted(0).get())) << "the front page";
        EXPECT_TRUE(SamePixels(back.get(), Painted(1).get())) << "the back page";
    }
    // With memory for the copy, the blur reaches the back page only.
    EXPECT_EQ(0, frame->BlurBackground(4, 1));
    EXPECT_NE(Picture(0), Picture(1));
    EXPECT_TRUE(SamePixels(front.get(), Painted(0).get()));
    EXPECT_FALSE(SamePixels(back.get(), Painted(1).get()));
}

TEST_F(TgsLayerBackgroundTest, FreezingShowsTheRenderedPageWithoutDrawingSpritesTwice) {
    ASSERT_EQ(0, frame->SetBackgroundImage("BG/BG03C.ELG", 0));
    ASSERT_EQ(0, frame->SetSlotImage(0, "CHR/GLASS.ELG", 0, 0, 0));
    ASSERT_EQ(0, frame->PlaceSlot(0, 0, 0, 0, 0));
    Canvas* canvas = CanvasOf(0);
    Image* target = canvas->Target();
    // Invalidates everything first, so that the whole target is painted again and no old pixels
    // can hide a difference. The result is copied because the next redraw writes over the same
    // target.
    auto redraw = [&] {
        canvas->InvalidateAll();
        canvas->Redraw(nullptr, nullptr, 0, 0);
        return CopyOf(target);
    };
    std::unique_ptr<Image> live = redraw();
    Image expected;
    ASSERT_EQ(0, expected.Create(target->Width(), target->Height(), 32, 0));
    // Rendered before the freeze, with the sprite still live, as the picture the snapshot must
    // equal.
    ASSERT_EQ(0, canvas->Render(&expected, 2, -1, false));
    EXPECT_EQ(0, frame->FreezeBackground(true, 0, 0));
    EXPECT_EQ(1, frame->Background(0).frozen);
    EXPECT_TRUE(SamePixels(&expected, &frame->Background(0).snapshot));
    // The canvas borrows the snapshot held in the layer record, so the canvas must be pointed
    // elsewhere before that snapshot is released.
    EXPECT_EQ(static_cast<Surface*>(&frame->Background(0).snapshot), SourceOf(0));
    std::unique_ptr<Image> frozen = redraw();
    // The sprite is already part of the snapshot. If it were also drawn live, it would be blended
    // a second time and come out denser than in the live picture.
    EXPECT_TRUE(SamePixels(live.get(), frozen.get())) << "the half-transparent sprite is not drawn over itself";
    EXPECT_EQ(0, frame->FreezeBackground(false, 0, 0));
    EXPECT_EQ(0, frame->Background(0).frozen);
    // Thawing releases the snapshot's pixels and does not just clear the mark, and the canvas is
    // back on the page's own picture, as the next check shows.
    EXPECT_EQ(nullptr, frame->Background(0).snapshot.Bits());
    EXPECT_EQ(static_cast<Surface*>(Picture(0)), SourceOf(0));
    std::unique_ptr<Image> thawed = redraw();
    EXPECT_TRUE(SamePixels(live.get(), thawed.get()));
}

// A second freeze renders the page as it shows: the first snapshot, not the live page under it.
TEST_F(TgsLayerBackgroundTest, FreezingAFrozenPageKeepsItsSnapshot) {
    ASSERT_EQ(0, frame->SetBackgroundImage("BG/BG03C.ELG", 0));
    ASSERT_EQ(0, frame->SetSlotImage(0, "CHR/GLASS.ELG", 0, 0, 0));
    ASSERT_EQ(0, frame->PlaceSlot(0, 0, 0, 0, 0));
    ASSERT_EQ(0, frame->FreezeBackground(true, 0, 0));
    std::unique_ptr<Image> first = CopyOf(&frame->Background(0).snapshot);
    // Moves the sprite while its old position is baked into the snapshot. A second freeze that
    // rendered the live page would pick up the new position and fail the comparison below.
    ASSERT_EQ(0, frame->PlaceSlot(0, 2, 0, 0, 0));
    ASSERT_EQ(1, frame->Background(0).frozen);
    EXPECT_EQ(0, frame->FreezeBackground(true, 0, 0));
    EXPECT_EQ(1, frame->Background(0).frozen);
    EXPECT_TRUE(SamePixels(first.get(), &frame->Background(0).snapshot));
    EXPECT_EQ(static_cast<Surface*>(&frame->Background(0).snapshot), SourceOf(0));
    Canvas* canvas = CanvasOf(0);
    canvas->InvalidateAll();
    canvas->Redraw(nullptr, nullptr, 0, 0);
    EXPECT_TRUE(SamePixels(first.get(), canvas->Target())) << "the moved sprite stays hidden";
}

// However two freezes ask about the second list, the frozen page shows each of its sprites once:
// a list the first freeze baked in stays hidden, and one it left live is baked by the second.
TEST_F(TgsLayerBackgroundTest, TwoFreezesShowTheSecondListOnce) {
    ASSERT_EQ(0, frame->SetBackgroundImage("BG/BG03C.ELG", 0));
    Canvas* canvas = CanvasOf(0);
    ASSERT_NE(nullptr, canvas->Overlay());
    FillRectSprite glass;
    ASSERT_EQ(0, glass.Setup(200, 100, 0x80FFFFFFu, 300, 200));
    // Overlay is the second sprite list, and the last argument of FreezeBackground says whether
    // that list is baked into the snapshot.
    ASSERT_EQ(0, canvas->Overlay()->Add(&glass, 0, 0));
    auto redraw = [&] {
        canvas->InvalidateAll();
        canvas->Redraw(nullptr, nullptr, 0, 0);
        return CopyOf(canvas->Target());
    };
    std::unique_ptr<Image> live = redraw();
    // All four combinations of the two flags. For 1 then 0 the second freeze must not bring the
    // baked list back to life; for 0 then 1 it must bake the list and hide it; for 0 then 0 the
    // list stays live throughout.
    const struct {
        std::int32_t first;
        std::int32_t second;
    } cases[] = {{1, 0}, {1, 1}, {0, 1}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
        ASSERT_EQ(0, frame->FreezeBackground(true, 0, c.first));
        ASSERT_EQ(0, frame->FreezeBackground(true, 0, c.second));
        // White at alpha 0x80 over black gives about 128 when drawn once and about 191 when drawn
        // twice, so a doubled sprite cannot pass as equal.
        EXPECT_TRUE(SamePixels(live.get(), redraw().get())) << "the half-transparent sprite is drawn once";
        // The move is tried when at least one freeze baked the list. After 0 then 0 the sprite is
        // still live and would rightly show at its new place.
        if (c.first || c.second) {
            glass.SetPosition(600, 400);
            EXPECT_TRUE(SamePixels(live.get(), redraw().get())) << "a baked sprite moved leaves no ghost";
            // Put back before the thaw, since the live picture used for comparison has the sprite
            // at 300, 200.
            glass.SetPosition(300, 200);
        }
        ASSERT_EQ(0, frame->FreezeBackground(false, 0, 0));
        EXPECT_TRUE(SamePixels(live.get(), redraw().get())) << "thawed";
    }
    canvas->Overlay()->Remove(&glass);
}

// Factory for the registry. With nothrow a failed allocation comes back as null to the caller
// instead of as an exception.
EffectObject* XM_CDECL CreateBgPanime(std::int32_t) { return new (std::nothrow) BgPanimeEffect; }

// The page with the program's own motion effect, and screen effects turned on.
class TgsFrozenPageMotionTest : public TgsLayerBackgroundTest {
protected:
    void SetUp() override {
        TgsLayerBackgroundTest::SetUp();
        // The registry and the frame belong to the base fixture, so its SetUp has to run before
        // the effect can be registered and the services handed over.
        ASSERT_EQ(0, registry.RegisterBuiltin(&CreateBgPanime, "bg_panime", 0, nullptr, nullptr, 0));
        waits.settings[9] = 1;
        frame->SetWaitServices(&waits);
    }
    void TearDown() override {
        // The frame was given the address of waits. It is a member of a base class and would
        // outlive waits, which is destroyed with this derived part, so it is dropped here first.
        frame.reset();
        TgsLayerBackgroundTest::TearDown();
    }

    testsupport::FakeClock clock;
    // Must stay below clock: members are constructed in order of declaration, and this one takes a
    // reference to the clock.
    testsupport::WaitServicesDouble waits{clock};
};

// A motion that shows its own snapshot of a frozen page gives the page back its lists as the
// freeze left them: those the frozen picture holds stay hidden, so a half-transparent sprite is
// not drawn over its copy and a moved one leaves no ghost, whether the freeze baked the second
// list in or left it live.
TEST_F(TgsFrozenPageMotionTest, AMotionOnAFrozenPageDrawsEachSpriteOnce) {
    ASSERT_EQ(0, frame->SetBackgroundImage("BG/BG03C.ELG", 0));
    ASSERT_EQ(0, frame->SetSlotImage(0, "CHR/GLASS.ELG", 0, 0, 0));
    ASSERT_EQ(0, frame->PlaceSlot(0, 0, 0, 0, 0));
    Canvas* canvas = CanvasOf(0);
    ASSERT_NE(nullptr, canvas->Overlay());
    FillRectSprite glass;
    ASSERT_EQ(0, glass.Setup(200, 100, 0x80FFFFFFu, 300, 200));
    ASSERT_EQ(0, canvas->Overlay()->Add(&glass, 0, 0));
    // The sprite leaves the list before it goes, however the test ends.
    struct RemoveOnExit {
        SpriteList* list;
        FillRectSprite* sprite;
        // Locals are destroyed in reverse order, and this object is declared after glass, so the
        // removal runs while the sprite still exists, also when an ASSERT leaves the test early.
        ~RemoveOnExit() { list->Remove(sprite); }
    } removeOnExit{canvas->Overlay(), &glass};
    TaskScheduler& scheduler = layered.layers.scheduler;
    const std::unique_ptr<Image> live = Painted(0);
    for (std::int32_t baked = 0; baked < 2; ++baked) {
        SCOPED_TRACE(baked ? "second list baked in" : "second list live");
        ASSERT_EQ(0, frame->FreezeBackground(true, 0, baked));
        // Snapshot and hidden second list, timed on the page.
        ASSERT_EQ(0, frame->StartBgPanime(0, "P0,0", 100, 0, 1, 1, -1));
        // Kept as an untyped address to ask the scheduler about. It is not to be followed once the
        // motion has ended, as the effect may be deleted by then.
        void* const motion = frame->Background(0).effect;
        ASSERT_TRUE(motion && scheduler.Contains(motion));
        // The scheduler's clock is the system's: the steps come at times counted from its reading.
        const std::uint32_t start = SystemClock().Milliseconds();
        // Runs the scheduler in steps of 500 ms from 1000 to 10000, at most 19 times, and stops as
        // soon as the motion has left it. The upper bound turns a motion that does not end into a
        // failed assertion rather than a hang.
        for (std::uint32_t t = 1000; scheduler.Contains(motion) && t <= 10000; t += 500) scheduler.RunDue(start + t);
        ASSERT_FALSE(scheduler.Contains(motion)) << "the motion ended";
        // The motion has to give back the lists as the freeze left them. Making them all visible
        // would blend the slot sprite over its own copy in the snapshot.
        EXPECT_TRUE(SamePixels(live.get(), Painted(0).get())) << "each sprite drawn once";
        // The baked sprites moved: the frozen picture stays as it was.
        ASSERT_EQ(0, frame->PlaceSlot(0, 2, 0, 0, 0));
        // With baked at 0 the second list is still live, so moving its sprite would change the
        // page and prove nothing about ghosts.
        if (baked) glass.SetPosition(600, 400);
        EXPECT_TRUE(SamePixels(live.get(), Painted(0).get())) << "the moved sprites leave no ghost";
        // Both sprites go back to their places before the thaw, so that the live page can again
        // equal the first picture.
        ASSERT_EQ(0, frame->PlaceSlot(0, 0, 0, 0, 0));
        glass.SetPosition(300, 200);
        ASSERT_EQ(0, frame->FreezeBackground(false, 0, 0));
        EXPECT_TRUE(SamePixels(live.get(), Painted(0).get())) << "thawed";
    }
}

// Factory for the real blur effect; like the one above, it answers null when memory runs out.
EffectObject* XM_CDECL CreateBgBlur(std::int32_t) { return new (std::nothrow) BgBlurEffect; }

// The page with the program's own blur effect, and screen effects turned on.
class TgsDrawnBlurTest : public TgsLayerBackgroundTest {
protected:
    void SetUp() override {
        TgsLayerBackgroundTest::SetUp();
        ASSERT_EQ(0, registry.RegisterBuiltin(&CreateBgBlur, "bg_blur", 0, nullptr, nullptr, 0));
        waits.settings[9] = 1;
        frame->SetWaitServices(&waits);
    }
    void TearDown() override {
        frame.reset();
        TgsLayerBackgroundTest::TearDown();
    }

    testsupport::FakeClock clock;
    testsupport::WaitServicesDouble waits{clock};
};

// After the front page was copied to the back page (op 93), a blur drawn into the back page's
// picture (ops 52-55, both forms) draws into that page's own copy: the front page goes on
// showing the picture as it was, however much of it is drawn again.
TEST_F(TgsDrawnBlurTest, ABlurDrawnIntoTheBackPagesPictureLeavesTheFrontPageAlone) {
    // One set of arguments is used for both forms, so any difference between the rows comes from
    // the form alone.
    const struct {
        const char* what;
        bool pathForm;
    } rows[] = {{"centre form", false}, {"path form", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_EQ(0, frame->SetBackgroundImage("BG/BG03C.ELG", 0));
        ASSERT_EQ(0, frame->CopyFrontToBack());
        ASSERT_EQ(Picture(0), Picture(1));
        const std::unique_ptr<Image> front = Painted(0);
        const std::unique_ptr<Image> back = Painted(1);
        TgsBgBlurArgs args;
        // Zoomed to 2 at the start, so that the first step already draws.
        args.startZoom = "2";
        args.endZoom = "1";
        // Describes the same course as the two zoom texts: zoom 2 down to zoom 1 around the point
        // 512, 288.
        args.path = "(512,288,2)(512,288,1)";
        args.alpha = 255;
        args.duration = 600;
        args.intoImage = true;
        args.page = 1;
        ASSERT_EQ(0, row.pathForm ? frame->StartBgBlurPath(args) : frame->StartBgBlur(args));
        ASSERT_NE(nullptr, frame->Background(1).effect);
        // The split has to happen at the start, before the first step draws, because that step
        // already writes into the back page's picture.
        EXPECT_NE(Picture(0), Picture(1));
        EXPECT_TRUE(SamePixels(front.get(), Painted(0).get())) << "the front page";
        EXPECT_FALSE(SamePixels(back.get(), Painted(1).get())) << "the blur on the back page";
        // The effect goes before the picture it draws into. Both pages are then cleared so that
        // the next row starts with a newly loaded, shared picture.
        frame->StopPageEffect(1);
        frame->ClearBackground(0, 1);
        frame->ClearBackground(0, 0);
    }
}

TEST_F(TgsLayerBackgroundTest, ScrollRectZoomAndRotation) {
    ASSERT_EQ(0, frame->SetBackgroundImage("BG/BG03C.ELG", 0));
    BackgroundLayer& layer = frame->Background(0);
    EXPECT_EQ(0, frame->ScrollBackground(30, 40, 0));
    EXPECT_EQ(30, layer.x);
    EXPECT_EQ(0, frame->SetBackgroundRect(100, 50, 512, 288, 0));
    // The call takes a position and a size, while the layer stores edges: 100 + 512 = 612 and 50 +
    // 288 = 338.
    const std::int32_t rect[4] = {100, 50, 612, 338};
    EXPECT_TRUE(std::equal(rect, rect + 4, layer.rect));
    EXPECT_EQ(0, layer.x) << "a rectangle drops the offset";
    EXPECT_EQ(100, CanvasOf(0)->ShownSourceRect().left);
    EXPECT_EQ(0, frame->ZoomBackground("2.0", 512, 288, 0));
    // The zoom replaces the rectangle set before: what was 512 by 288 is now 768 by 432.
    const std::int32_t zoomed[4] = {128, 72, 896, 504};
    EXPECT_TRUE(std::equal(zoomed, zoomed + 4, layer.rect));
    EXPECT_EQ(1, frame->ZoomBackground("0", 512, 288, 0)) << "the assist's refusal";
    EXPECT_EQ(0, frame->RotateBackground(64, nullptr, 512, 288, 0));
    // A first entry of -1 marks that no rectangle is set. Rotation and source rectangle exclude
    // each other, so rotating drops the one the zoom left.
    EXPECT_EQ(-1, layer.rect[0]);
    EXPECT_EQ(1.0f, layer.zoom) << "no zoom text is 1.0";
    EXPECT_EQ(64, layer.angle);
    EXPECT_EQ(64, CanvasOf(0)->ZoomAngle());
    EXPECT_EQ(0, frame->RotateBackground(0, "1.5", 500, 300, 0));
    EXPECT_EQ(1.5f, layer.zoom);
    frame->ClearBackground(0, 0);
    // Refused because the page has no picture, and the refusal must not leave a rectangle behind
    // for the next picture to pick up.
    EXPECT_EQ(1, frame->SetBackgroundRect(0, 0, 10, 10, 0));
    EXPECT_EQ(-1, layer.rect[0]);
    EXPECT_EQ(1, frame->RotateBackground(64, "2", 0, 0, 0));
    // After a clear the stored zoom is 0, and the refused rotation must not write its 2 over it.
    EXPECT_EQ(0.0f, layer.zoom);
    EffectRegistry empty;
    layered.layers.registry = &empty;
    EXPECT_EQ(-2, frame->ZoomBackground("2.0", 512, 288, 0)) << "no bg_zoom assist";
}

class TgsBackgroundAnimeTest : public TgsLayerTest {
protected:
    void SetUp() override {
        TgsLayerTest::SetUp();
        const std::uint16_t header[6] = {64, 64, 3, 1, 0, 0};
        const std::vector<testsupport::QadFrameSpec> frames = {{0, 40, 0, 0, 0}, {-1, 0, 0, 0, 0}};
        const std::vector<std::uint8_t> picture = testsupport::PatternedPicture({"P", 64, 64, 0, 0});
        WriteFile("ANIME/A.QAD", testsupport::WriteQad(header, {'P', 0}, frames, {{picture, 0, 0}}).bytes);
    }
    void WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        testsupport::QpkWriter qpk;
        std::string stored = name;
        // The archive stores names with backslashes while the tests ask with forward slashes:
        // ANIME/A.QAD goes in as ANIME\A.QAD.
        for (char& c : stored)
            if (c == '/') c = '\\';
        qpk.Add(stored, bytes);
        ASSERT_TRUE(qpk.Write(Game("ANIME.QPK")));
        ASSERT_EQ(0, m_vfs.MountArchive("ANIME.QPK", 0, false, true, nullptr));
    }
    // Starts the animation and hands back the effect made for it. A failed load is reported with
    // EXPECT, since ASSERT cannot be used in a function that returns a value; callers therefore
    // test the pointer for null themselves.
    FakeBgAnime* Started(std::int32_t page = 0, std::int32_t range = 2) {
        EXPECT_EQ(0, frame->SetBackgroundAnime("ANIME/A.QAD", range, 0, page));
        return FakeBgAnime::Last();
    }
};

TEST_F(TgsBackgroundAnimeTest, TheEffectPlaysTheLoadedAnimationFromTheAnimeFolder) {
    FakeBgAnime* effect = Started(1, -4);
    ASSERT_NE(nullptr, effect);
    BackgroundLayer& layer = frame->Background(1);
    EXPECT_EQ(static_cast<void*>(effect), layer.animeEffect);
    ASSERT_NE(nullptr, layer.anime);
    // The effect receives the animation's address as a 32-bit set-up word, so the expected value
    // is narrowed in the same way before the comparison.
    const std::vector<std::int32_t> words = {static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(layer.anime)), 0, 0, 0, 0, 0};
    EXPECT_EQ(words[0], effect->setupWords[0]);
    EXPECT_EQ("ANIME", effect->folder);
    EXPECT_EQ(0, effect->setupWords[2]) << "a negative range becomes 0";
    EXPECT_EQ(frame->PageScreen(1), effect->target);
    EXPECT_STREQ("ANIME/A.QAD", layer.animeName);
    EXPECT_EQ(0, frame->SetBackgroundAnime(nullptr, 0, 0, 1));
    EXPECT_EQ(nullptr, layer.animeEffect);
    EXPECT_EQ(nullptr, layer.anime);
    // Stopping marks the effect as finished and leaves the deletion to the scheduler. This read
    // must come before the next RunFrame, after which the pointer is no longer valid.
    EXPECT_TRUE(effect->finished) << "stopped";
    stepping.RunFrame();
    EXPECT_EQ(nullptr, FakeBgAnime::Last()) << "its scheduler deleted it at its next run";
    // A file that cannot be found answers 1 and an effect that cannot be started answers 2. In
    // both cases the page must be left with neither animation nor effect.
    EXPECT_EQ(1, frame->SetBackgroundAnime("ANIME/NONE.QAD", 0, 0, 0));
    EXPECT_EQ(nullptr, frame->Background(0).anime);
    FakeBgAnime::RefuseSetup() = 1;
    EXPECT_EQ(2, frame->SetBackgroundAnime("ANIME/A.QAD", 0, 0, 0));
    EXPECT_EQ(nullptr, frame->Background(0).anime) << "the animation goes with the refused effect";
    EXPECT_EQ(nullptr, frame->Background(0).animeEffect);
    // The switch is static and outlives this test's objects, so it has to be turned off again or
    // later animations would be refused too.
    FakeBgAnime::RefuseSetup() = 0;
    EffectRegistry empty;
    layered.layers.registry = &empty;
    EXPECT_EQ(2, frame->SetBackgroundAnime("ANIME/A.QAD", 0, 0, 0));
}

// The bytes the C runtime's heap holds in use.
std::size_t HeapBytesInUse() {
    HANDLE heap = reinterpret_cast<HANDLE>(_get_heap_handle());
    std::size_t total = 0;
    // Zeroed because HeapWalk takes a null data pointer as the request to start at the first
    // entry.
    PROCESS_HEAP_ENTRY entry = {};
    // Held for the whole walk, so that another thread cannot change the heap between two entries.
    HeapLock(heap);
    while (HeapWalk(heap, &entry)) {
        // Free blocks and region descriptions are also listed by the walk and must not count as
        // memory in use.
        if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) total += entry.cbData;
    }
    HeapUnlock(heap);
    return total;
}

// An effect whose set-up throws answers 4 and takes the loaded animation with it: a large
// animation refused again and again leaves the heap as it was.
TEST_F(TgsBackgroundAnimeTest, ASetUpThatThrowsLeavesNoAnimationBehind) {
    // Large on purpose: one animation left behind outweighs the small changes a heap shows between
    // two readings.
    constexpr std::size_t kTextBytes = 256 * 1024;
    std::vector<char> text(kTextBytes, 'P');
    text.back() = 0;
    const std::uint16_t header[6] = {64, 64, 3, 1, 0, 0};
    const std::vector<testsupport::QadFrameSpec> frames = {{0, 40, 0, 0, 0}, {-1, 0, 0, 0, 0}};
    const std::vector<std::uint8_t> picture = testsupport::PatternedPicture({"P", 8, 8, 0, 0});
    testsupport::QpkWriter qpk;
    qpk.Add("ANIME\\BIG.QAD", testsupport::WriteQad(header, text, frames, {{picture, 0, 0}}).bytes);
    ASSERT_TRUE(qpk.Write(Game("BIG.QPK")));
    ASSERT_EQ(0, m_vfs.MountArchive("BIG.QPK", 0, false, true, nullptr));
    // Assigning an empty vector gives the 256 KiB buffer back, which clear() need not do.
    text = std::vector<char>();

    FakeBgAnime::ThrowOnSetup() = true;
    // One refused start runs before the first reading, so that memory set up once on first use is
    // already counted in it.
    EXPECT_EQ(4, frame->SetBackgroundAnime("ANIME/BIG.QAD", 0, 0, 0));
    const std::size_t before = HeapBytesInUse();
    // Eight starts that each left the text behind would add 2 MiB, far over the 256 KiB allowed at
    // the end; even one would reach that limit.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(4, frame->SetBackgroundAnime("ANIME/BIG.QAD", 0, 0, 0));
    const std::size_t after = HeapBytesInUse();
    // Reset before the checks, since the switch is static and would reach into later tests.
    FakeBgAnime::ThrowOnSetup() = false;
    EXPECT_EQ(nullptr, frame->Background(0).anime);
    EXPECT_EQ(nullptr, frame->Background(0).animeEffect);
    EXPECT_LT(after, before + kTextBytes) << "before " << before << ", after " << after;
}

TEST_F(TgsBackgroundAnimeTest, ControlCodesAgainstThePlayingMarkRangeAndFrame) {
    // Range, code and a go in; playing, sentA and rangeAfter are what the page's mark, the
    // effect's second word and the page's range must be afterwards.
    struct Case {
        std::int32_t range;
        std::int32_t code;
        std::int32_t a;
        std::int32_t playing;
        std::int32_t sentA;
        std::int32_t rangeAfter;
    };
    // With a range of 0 or more, codes 0, 2 and 4 raise a negative value to 0: code 0 with -5
    // sends 0 and sets range 0. Code 6 passes -2 on as it is. With range -1 the value goes through
    // unchanged, the range stays -1, and codes 2 and 4 leave the playing mark alone.
    const Case cases[] = {
        {2, 0, -5, 0, 0, 0},  {2, 0, 3, 0, 3, 3},   {2, 1, 0, 1, 0, 2},   {2, 2, -1, 0, 0, 2},
        {2, 3, 0, 1, 0, 2},   {2, 4, -3, 0, 0, 2},  {2, 5, 0, 7, 0, 2},   {2, 6, -2, 7, -2, 2},
        {-1, 0, -5, 0, -5, -1}, {-1, 2, -5, 7, -5, -1}, {-1, 4, -5, 7, -5, -1}, {-1, 3, 0, 1, 0, -1},
    };
    FakeBgAnime* effect = Started();
    ASSERT_NE(nullptr, effect);
    BackgroundLayer& layer = frame->Background(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "range " << c.range << " code " << c.code);
        layer.animeRange = c.range;
        // 7 is a mark none of the codes sets, so a row that expects 7 shows that the mark was left
        // untouched.
        layer.animePlaying = 7;
        effect->changes.clear();
        EXPECT_EQ(0, frame->ControlBackgroundAnime(0, c.code, c.a, 9));
        EXPECT_EQ(c.playing, layer.animePlaying);
        ASSERT_EQ(1u, effect->changes.size());
        EXPECT_EQ(std::vector<std::int32_t>({c.code, c.sentA, 9}), effect->changes[0]);
        EXPECT_EQ(c.rangeAfter, layer.animeRange);
        // The frame, here 9, is remembered when code 0 loads a range on a page whose range is not
        // negative, so the check is limited to those rows.
        if (c.code == 0 && c.range >= 0) EXPECT_EQ(9, layer.animeFrame);
    }
    effect->changes.clear();
    // Codes run from 0 to 6. Anything outside is refused before the effect hears of it, which the
    // empty list of changes confirms.
    EXPECT_EQ(1, frame->ControlBackgroundAnime(0, 7, 0, 0));
    EXPECT_EQ(1, frame->ControlBackgroundAnime(0, -1, 0, 0));
    EXPECT_TRUE(effect->changes.empty());
    EXPECT_EQ(2, frame->ControlBackgroundAnime(1, 1, 0, 0)) << "no effect on the back page";
    ASSERT_EQ(0, frame->SetBackgroundImage("BG/BG01A.ELG", 0));
    EXPECT_EQ(0, frame->ControlBackgroundAnime(0, 1, 0, 0));
    EXPECT_EQ(nullptr, frame->Background(0).image) << "starting clears the background";
    effect->changeResult = 3;
    layer.animeRange = 2;
    // The effect's own answer is passed back to the caller, and the new range is stored after the
    // effect has accepted it, so the page still says 2 and not 5.
    EXPECT_EQ(3, frame->ControlBackgroundAnime(0, 0, 5, 5));
    EXPECT_EQ(2, layer.animeRange) << "a refused load keeps the range";
}

TEST_F(TgsBackgroundAnimeTest, TheLabelWaitAsksForTheNextLabelAndWaitsUntilItLoops) {
    FakeBgAnime* effect = Started();
    ASSERT_NE(nullptr, effect);
    BackgroundLayer& layer = frame->Background(0);
    effect->state = 1;
    effect->nextLabel = 17;
    // The effect starts to loop at its third step, so the wait has to take exactly three turns.
    effect->onStep = [](FakeBgAnime& e) {
        if (e.steps == 3) e.loopsAtLabel = 1;
    };
    EXPECT_EQ(0, frame->WaitBackgroundAnimeLabel(0));
    EXPECT_EQ(17, layer.animeFrame);
    EXPECT_EQ(3, effect->steps);

    effect->loopsAtLabel = 0;
    // There is no further label in this range but there is a following range, 3. The page moves to
    // that range at frame 0, and the wait ends here because the effect stops playing.
    effect->nextLabel = -1;
    effect->nextLabelRange = 3;
    effect->onStep = [](FakeBgAnime& e) { e.state = 0; };
    EXPECT_EQ(0, frame->WaitBackgroundAnimeLabel(0));
    EXPECT_EQ(3, layer.animeRange);
    EXPECT_EQ(0, layer.animeFrame);

    struct Case {
        const char* what;
        std::int32_t range;
        std::int32_t loops;
        std::int32_t label;
        std::int32_t labelRange;
    };
    // Three reasons not to wait at all: neither a label nor a range follows, the effect loops at
    // its label already, or the page's range is negative.
    const Case atOnce[] = {{"no label left", 0, 0, -1, -1}, {"already looping", 0, 1, 5, 1}, {"negative range", -1, 0, 5, 1}};
    for (const Case& c : atOnce) {
        SCOPED_TRACE(c.what);
        effect->state = 1;
        layer.animeRange = c.range;
        effect->loopsAtLabel = c.loops;
        effect->nextLabel = c.label;
        effect->nextLabelRange = c.labelRange;
        // The counter runs on through the whole test, so each row compares it with its own
        // starting value.
        const int frames = stepping.frames;
        EXPECT_EQ(0, frame->WaitBackgroundAnimeLabel(0));
        EXPECT_EQ(frames, stepping.frames) << "no turn";
    }
    layer.animeRange = 0;
    effect->state = 1;
    effect->loopsAtLabel = 0;
    effect->nextLabel = 4;
    // Nothing ends the wait from the effect's side any more. The quit two frames later has to do
    // it, and the answer is then -1.
    effect->onStep = nullptr;
    stepping.framesBeforeQuit = stepping.frames + 2;
    EXPECT_EQ(-1, frame->WaitBackgroundAnimeLabel(0));
}

TEST_F(TgsBackgroundAnimeTest, TheEndWaitRunsOutOrIsCutShort) {
    FakeBgAnime* effect = Started();
    ASSERT_NE(nullptr, effect);
    effect->state = 1;
    // The effect stops by itself at its fourth step, so the first wait runs to its natural end and
    // answers 0.
    effect->onStep = [](FakeBgAnime& e) {
        if (e.steps == 4) e.state = 0;
    };
    frame->Background(0).animePlaying = 1;
    EXPECT_EQ(0, frame->WaitBackgroundAnime(0, true));
    EXPECT_EQ(0, frame->Background(0).animePlaying);
    EXPECT_EQ(4, effect->steps);
    effect->state = 1;
    effect->onStep = nullptr;
    frame->Modes().skipMode = 1;
    // Skip mode cuts this wait short: the answer is 1, and the effect has been sent code 4 to stop
    // it, although it would have played on.
    EXPECT_EQ(0 + 1, frame->WaitBackgroundAnime(0, true));
    ASSERT_FALSE(effect->changes.empty());
    EXPECT_EQ(4, effect->changes.back()[0]) << "stopped";
    effect->state = 1;
    effect->ended = true;
    // Skip mode is still on, but the last argument is false now and the answer is 0 again. The
    // effect ends during the wait, so the page must also let go of its pointer.
    EXPECT_EQ(0, frame->WaitBackgroundAnime(0, false)) << "an effect that ends ends the wait";
    EXPECT_EQ(nullptr, frame->Background(0).animeEffect);
}

TEST_F(TgsBackgroundAnimeTest, OpSeventyThreeInTheSkipChainStopsWithoutWaiting) {
    FakeBgAnime* effect = Started();
    ASSERT_NE(nullptr, effect);
    // Left playing with nothing to stop it, so any wait would use up frames and show in the
    // counter.
    effect->state = 1;
    testsupport::TobWriter tob;
    tob.Instruction(73, testsupport::TobCondition::Always(),
                    {testsupport::TobOperand::Value(0), testsupport::TobOperand::Value(1)});
    stepping.files["SCRIPT\\M.TOB"] = tob.Bytes();
    frame->SetFileSource(stepping.Files());
    ASSERT_EQ(0, frame->StartScript("M"));
    // Set after StartScript and before Run, so that the instruction is carried out as part of a
    // skip chain.
    frame->Executor().skipChain = 1;
    const int frames = stepping.frames;
    frame->Run();
    ASSERT_FALSE(effect->changes.empty());
    EXPECT_EQ(4, effect->changes.back()[0]);
    EXPECT_EQ(frames, stepping.frames) << "no wait";
}

TEST_F(TgsBackgroundAnimeTest, ClosingStopsTheAnimationAndThawsThePage) {
    // The animation is on page 0 and the frozen picture on page 1, so closing has to clean up both
    // pages.
    Started();
    ASSERT_EQ(0, frame->SetBackgroundImage("BG/BG01A.ELG", 1));
    ASSERT_EQ(0, frame->FreezeBackground(true, 1, 1));
    // The count is static and carries over from earlier effects, so the test looks at the
    // difference.
    const int deleted = FakeBgAnime::Deleted();
    frame->CloseScreen();
    // Closing stops the effect, but the scheduler deletes it on its next run, so one frame has to
    // pass before the count goes up.
    stepping.RunFrame();
    EXPECT_EQ(deleted + 1, FakeBgAnime::Deleted());
    EXPECT_EQ(nullptr, frame->Background(0).anime);
    EXPECT_EQ(0, frame->Background(1).frozen);
    EXPECT_EQ(nullptr, frame->Background(1).snapshot.Bits());
}

}  // namespace
}  // namespace tgsscreen
