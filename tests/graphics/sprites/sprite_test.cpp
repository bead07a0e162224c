// Sprites: their display states, setters, drawing routes, hit tests and shared caches.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "graphics/sprites/canvas.h"
#include "graphics/sprites/sprite.h"
#include "tests/graphics/image_pixels.h"
#include "tests/graphics/rect_helpers.h"
#include "tests/graphics/sprites/sprite_fixture.h"
#include "tests/support/test_pictures.h"

namespace {

using graphicstest::PixelsOf;
using graphicstest::RectText;
using graphicstest::SameRect;
using spritetest::LibraryTest;
using testsupport::MakePicture;

// The derived fixture adds nothing; these tests lean on the base for a loaded library and call
// UnloadLibrary() themselves where they want the failure answers.
class SpriteTest : public LibraryTest {};

// One sprite goes through all the steps in turn, so each step starts from the state the one before
// left behind. Moving, removing or inserting a step changes what the later ones must expect.
TEST_F(SpriteTest, StatesPlainStretchedRotatedAndBackToPlain) {
    Image image;
    ASSERT_TRUE(MakePicture(image, 40, 30, 32, 1));
    Sprite s;
    ASSERT_EQ(0, s.SetImage(&image, nullptr, 10, 20));
    // The bounds are the position plus the picture size: 10 + 40 = 50 and 20 + 30 = 50. The pivot
    // below is half the size, (20, 15), counted from the picture's corner and not from the
    // position.
    EXPECT_TRUE(SameRect(RECT{10, 20, 50, 50}, s.BoundsRef()));
    EXPECT_EQ(20, s.Pivot().x);
    EXPECT_EQ(15, s.Pivot().y);
    struct Step {
        const char* name;
        std::function<int(Sprite&)> change;
        // What the setter must return: 1 for a change, 0 for none. It also decides whether the
        // sprite has to be dirty afterwards, so a step cannot expect a change without a redraw.
        int answer;
        RECT bounds;
        bool stretched;
        bool rotated;
        SIZE cacheSize;  // {0, 0}: the cache is not checked
    };
    // Stretch and rotation exclude each other: turning one on switches the other off, and the
    // bounds follow at once. A stretch side of 0 means the source's own length, so (0, 5) gives 40
    // x 5 and (0, 0) ends the stretch. Repeating a setting must answer 0 and leave the sprite not
    // dirty.
    const Step steps[] = {
        {"stretch to 80 x 15", [](Sprite& t) { return int{t.SetStretch(80, 15)}; }, 1,
         RECT{10, 20, 90, 35}, true, false, SIZE{80, 15}},
        {"the same stretch again", [](Sprite& t) { return int{t.SetStretch(80, 15)}; }, 0,
         RECT{10, 20, 90, 35}, true, false, SIZE{80, 15}},
        // Zoom 2 about the centre (20, 15): 80 x 60 with its corner at (-19, -14) from (x, y)
        // (-19.5 and -14.5 truncated toward zero).
        {"zoom 2 turns the stretch off", [](Sprite& t) { return t.SetRotationZoom(0, 2.0); }, 1,
         RECT{-9, 6, 71, 66}, false, true, SIZE{80, 60}},
        {"the same zoom again", [](Sprite& t) { return t.SetRotationZoom(0, 2.0); }, 0,
         RECT{-9, 6, 71, 66}, false, true, SIZE{80, 60}},
        {"a whole turn at zoom 1 is plain",
         [](Sprite& t) { return t.SetRotationZoom(512, 1.0); }, 1, RECT{10, 20, 50, 50}, false,
         false, SIZE{0, 0}},
        {"stretch (0, 5) keeps the width", [](Sprite& t) { return int{t.SetStretch(0, 5)}; }, 1,
         RECT{10, 20, 50, 25}, true, false, SIZE{40, 5}},
        {"stretch (0, 0) is plain", [](Sprite& t) { return int{t.SetStretch(0, 0)}; }, 1,
         RECT{10, 20, 50, 50}, false, false, SIZE{0, 0}},
        {"MoveBy(0, 0)", [](Sprite& t) { return int{t.MoveBy(0, 0)}; }, 0, RECT{10, 20, 50, 50},
         false, false, SIZE{0, 0}},
        {"MoveBy(3, -4)", [](Sprite& t) { return int{t.MoveBy(3, -4)}; }, 1,
         RECT{13, 16, 53, 46}, false, false, SIZE{0, 0}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Cleared before each step, so that the flag read below comes from this change and not
        // from an earlier one.
        s.SetDirty(0);
        EXPECT_EQ(step.answer, step.change(s));
        EXPECT_EQ(step.answer != 0, s.IsDirty());
        EXPECT_TRUE(SameRect(step.bounds, s.BoundsRef())) << RectText(s.BoundsRef());
        EXPECT_EQ(step.stretched, s.Stretched());
        EXPECT_EQ(step.rotated, s.Rotated());
        if (step.cacheSize.cx != 0) {
            ASSERT_NE(nullptr, s.Cache());
            // Cache() returns a const pointer; the cast is there to ask for the size, and nothing
            // is written through it.
            EXPECT_EQ(step.cacheSize.cx, const_cast<Image*>(s.Cache())->Width());
            EXPECT_EQ(step.cacheSize.cy, const_cast<Image*>(s.Cache())->Height());
        }
    }
}

// SetImage answers 0 on success, 1 for a null or empty image, 2 without the library and 3 for a
// source rectangle wholly outside the image. After the refusals the sprite still has no image.
TEST_F(SpriteTest, SetImageCasesAndSetterAnswers) {
    Image image;
    ASSERT_TRUE(MakePicture(image, 16, 8, 32, 2));
    Image empty;
    Sprite s;
    EXPECT_EQ(1, s.SetImage(nullptr, nullptr, 0, 0));
    EXPECT_EQ(1, s.SetImage(&empty, nullptr, 0, 0));
    const RECT outside = {20, 0, 30, 8};
    EXPECT_EQ(3, s.SetImage(&image, &outside, 0, 0));
    EXPECT_EQ(nullptr, s.GetImage());
    // A source rectangle partly outside is cut to the 16 x 8 image instead of being refused: left
    // -4 becomes 0 and bottom 20 becomes 8, while 2 and 10 stay.
    const RECT part = {-4, 2, 10, 20};
    ASSERT_EQ(0, s.SetImage(&image, &part, 5, 6));
    EXPECT_TRUE(SameRect(RECT{0, 2, 10, 8}, s.SourceRect()));
    EXPECT_EQ(0, s.BlendMode());
    // The image is set again after its alpha flag is raised, and the blend mode then reads 2 where
    // it read 0 before. A caller who wants another mode has to choose it after SetImage.
    image.SetHasAlpha(true);
    ASSERT_EQ(0, s.SetImage(&image, nullptr, 0, 0));
    EXPECT_EQ(2, s.BlendMode()) << "an image with alpha blends by it";

    s.SetDirty(0);
    // Here 1 means refused: 32 is just past the accepted range, so mode 2 stays and nothing
    // becomes dirty. 31 is still accepted, although acceptance does not mean that Render can draw
    // the mode.
    EXPECT_EQ(1, s.SetBlendMode(32));
    EXPECT_EQ(2, s.BlendMode());
    EXPECT_FALSE(s.IsDirty());
    EXPECT_EQ(0, s.SetBlendMode(31));
    EXPECT_EQ(31, s.BlendMode());
    EXPECT_TRUE(s.IsDirty());

    // False stands both for an unchanged filter and for a refused one, so the answer alone does
    // not tell them apart. Reading Filter() at the end shows that neither 0x04 nor 0x23 replaced
    // 0x13.
    EXPECT_TRUE(s.SetFilter(0x13));
    EXPECT_FALSE(s.SetFilter(0x13)) << "unchanged";
    EXPECT_FALSE(s.SetFilter(0x04));
    EXPECT_FALSE(s.SetFilter(0x23));
    EXPECT_EQ(0x13, s.Filter());

    Image indexed;
    ASSERT_TRUE(MakePicture(indexed, 8, 8, 8, 3));
    Sprite s8;
    ASSERT_EQ(0, s8.SetImage(&indexed, nullptr, 0, 0));
    EXPECT_EQ(0, s8.SetRotationZoom(64, 1.0)) << "only 32-bit pictures turn";
    EXPECT_FALSE(s8.Rotated());

    // This has to come last, because the SetImage calls above need the library. The image itself
    // is still usable, so the answer 2 below is due to the missing library.
    UnloadLibrary();
    Sprite late;
    EXPECT_EQ(2, late.SetImage(&image, nullptr, 0, 0));
}

TEST_F(SpriteTest, ZoomTwoRendersAPictureOfTwiceTheSize) {
    Image image;
    ASSERT_TRUE(MakePicture(image, 10, 6, 32, 4));
    Sprite s;
    ASSERT_EQ(0, s.SetImage(&image, nullptr, 0, 0));
    ASSERT_EQ(1, s.SetRotationZoom(0, 2.0));
    EXPECT_EQ(20, s.RotatedSize().cx);
    EXPECT_EQ(12, s.RotatedSize().cy);
    // Nearest sampling at zoom 2: each source pixel covers a 2 x 2 block.
    Image* cache = const_cast<Image*>(s.Cache());
    // Cache pixel (5, 3), for example, must equal source pixel (2, 1), since the integer division
    // maps both pixels of a pair to the same source pixel. The assertion stops at the first
    // mismatch instead of reporting up to 240 of them.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(image.GetPixel(x / 2, y / 2), cache->GetPixel(x, y)) << x << "," << y;
}

// A sprite of a keyed picture draws with the image operation its blend mode and alpha name.
TEST_F(SpriteTest, KeyedPicturesAreRoutedByBlendModeAndAlpha) {
    // Each case draws the picture twice, once by calling the image operation directly and once
    // through a sprite, and the two targets must match pixel for pixel. That pins the choice of
    // operation without writing out any blended colours.
    Image picture;
    ASSERT_TRUE(MakePicture(picture, 12, 10, 32, 5));
    // The key is set before the cases run, so the direct operation and the sprite both work with
    // the same keyed picture. Without a key Render would take the library's route instead.
    picture.SetColourKeyFromPixel(3, 3);
    using Op = std::function<std::int32_t(Image&, Image&)>;
    struct Case {
        const char* name;
        std::uint8_t mode;
        std::uint8_t alpha;
        int result;
        Op op;  // null: nothing drawn
    };
    // The whole 12 x 10 picture. The operations draw it at (4, 3), which must stay the same as the
    // position given to SetImage below, or the two targets would differ by an offset.
    const RECT src = {0, 0, 12, 10};
    const Case cases[] = {
        {"copy", 0, 255, 0, [&](Image& t, Image& p) { return t.Blit(&p, 4, 3, &src, false); }},
        {"copy at 100", 0, 100, 0,
         [&](Image& t, Image& p) { return t.BlendWeighted(&p, 100, 4, 3, &src); }},
        {"alpha", 2, 255, 0,
         [&](Image& t, Image& p) { return t.AlphaBlend(&p, 4, 3, &src, false); }},
        {"alpha at 100", 2, 100, 0,
         [&](Image& t, Image& p) { return t.BlendTable(0, &p, 100, 4, 3, &src); }},
        {"add", 4, 255, 0, [&](Image& t, Image& p) { return t.BlendMode(1, &p, 4, 3, &src); }},
        {"add at 100", 4, 100, 0,
         [&](Image& t, Image& p) { return t.BlitOpacityA(&p, 100, 4, 3, &src); }},
        {"subtract", 5, 255, 0,
         [&](Image& t, Image& p) { return t.BlendMode(2, &p, 4, 3, &src); }},
        {"subtract at 100", 5, 100, 0,
         [&](Image& t, Image& p) { return t.BlitOpacityB(&p, 100, 4, 3, &src); }},
        {"mode 1 draws nothing", 1, 255, 2, nullptr},
        {"mode 3 draws nothing", 3, 255, 2, nullptr},
        {"mode 6 draws nothing", 6, 100, 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image target, expected;
        // Both targets are made with the same arguments, so they start out equal and a later
        // difference can come only from the drawing.
        ASSERT_TRUE(MakePicture(target, 24, 20, 32, 6));
        ASSERT_TRUE(MakePicture(expected, 24, 20, 32, 6));
        // An empty std::function throws when called, hence the test. For such a case expected
        // keeps its starting pixels, which makes the comparison below prove that Render drew
        // nothing.
        if (c.op) ASSERT_EQ(0, c.op(expected, picture));
        Sprite s;
        ASSERT_EQ(0, s.SetImage(&picture, nullptr, 4, 3));
        // Mode and alpha are set after SetImage, because SetImage picks a blend mode of its own.
        // An alpha below 255 selects a different operation for the same mode, as the paired cases
        // show.
        s.SetBlendMode(c.mode);
        s.SetAlpha(c.alpha);
        EXPECT_EQ(c.result, s.Render(&target, nullptr));
        EXPECT_EQ(PixelsOf(expected), PixelsOf(target));
    }
}

TEST_F(SpriteTest, IndexedPicturesAreAlwaysCopied) {
    Image picture;
    ASSERT_TRUE(MakePicture(picture, 8, 8, 8, 7));
    Image target, expected;
    ASSERT_TRUE(MakePicture(target, 16, 16, 32, 8));
    ASSERT_TRUE(MakePicture(expected, 16, 16, 32, 8));
    // The reference is a plain copy, while the sprite below asks for mode 2 at alpha 90. Equal
    // targets therefore show that neither setting has an effect on an 8-bit picture.
    ASSERT_EQ(0, expected.Blit(&picture, 2, 2, nullptr, false));
    Sprite s;
    ASSERT_EQ(0, s.SetImage(&picture, nullptr, 2, 2));
    s.SetBlendMode(2);
    s.SetAlpha(90);
    RECT drawn;
    EXPECT_EQ(0, s.Render(&target, &drawn));
    // The reported rectangle is the position plus the picture size, 2 + 8 = 10 on both axes, as
    // nothing is cut off by the 16 x 16 target.
    EXPECT_TRUE(SameRect(RECT{2, 2, 10, 10}, drawn));
    EXPECT_EQ(PixelsOf(expected), PixelsOf(target));
}

TEST_F(SpriteTest, HiddenOrTransparentSpritesDrawAndReportNothing) {
    Image picture, target;
    ASSERT_TRUE(MakePicture(picture, 8, 8, 32, 9));
    ASSERT_TRUE(MakePicture(target, 16, 16, 32, 10));
    const auto before = PixelsOf(target);
    Sprite s;
    ASSERT_EQ(0, s.SetImage(&picture, nullptr, 0, 0));
    // The sevens are a marker: Render must leave the rectangle alone when it skips the sprite, so
    // a left edge that still reads 7 proves that nothing was reported.
    RECT out = {7, 7, 7, 7};
    s.SetAlpha(0);
    EXPECT_EQ(0, s.Render(&target, &out));
    // Alpha goes back to opaque first, so that the next call is skipped for the visibility alone.
    // Both skips answer 0, just like a successful draw, and a caller cannot tell them apart by the
    // result.
    s.SetAlpha(255);
    s.SetVisible(0);
    EXPECT_EQ(0, s.Render(&target, &out));
    EXPECT_EQ(7, out.left);
    EXPECT_EQ(before, PixelsOf(target));
    s.SetVisible(1);
    s.SetPosition(20, 20);
    // Wholly off the target: the library refuses the unkeyed picture (3, nothing reported);
    // a keyed one is drawn by the own blit, which finds nothing to do.
    EXPECT_EQ(3, s.Render(&target, &out));
    EXPECT_EQ(7, out.left);
    // The key is put on the picture while the sprite is already showing it, and the very next
    // Render takes the other route. The sprite follows the picture's current key and needs no new
    // SetImage.
    ASSERT_EQ(0, picture.SetColourKeyFromPixel(0, 0));
    EXPECT_EQ(0, s.Render(&target, &out));
    // This route does write the rectangle even with nothing drawn: the left edge becomes -1,
    // unlike the refusal above, which leaves the 7.
    EXPECT_EQ(-1, out.left);
    EXPECT_EQ(before, PixelsOf(target));
}

// The library draws an unkeyed picture where the sprite stands, whatever the target's clip
// rectangle; keyed pictures go through the own blits, which keep to it.
TEST_F(SpriteTest, UnkeyedPicturesAreDrawnPastTheTargetsClipRectangle) {
    Image picture, target, expected;
    ASSERT_TRUE(MakePicture(picture, 8, 8, 32, 11));
    ASSERT_TRUE(MakePicture(target, 16, 16, 32, 12));
    ASSERT_TRUE(MakePicture(expected, 16, 16, 32, 12));
    // The reference is drawn on a target without a clip rectangle, so it shows the full 8 x 8
    // picture at (4, 4).
    ASSERT_EQ(0, expected.Blit(&picture, 4, 4, nullptr, false));
    const RECT clip = {0, 0, 6, 6};
    target.SetClipRect(&clip);
    Sprite s;
    ASSERT_EQ(0, s.SetImage(&picture, nullptr, 4, 4));
    RECT out;
    EXPECT_EQ(0, s.Render(&target, &out));
    EXPECT_EQ(PixelsOf(expected), PixelsOf(target));
    // The sprite covers 4 to 12 and the clip ends at 6, so 4 to 6 is reported although pixels
    // beyond it were drawn. Code that uses the answer as the changed area gets the clipped part.
    EXPECT_TRUE(SameRect(RECT{4, 4, 6, 6}, out)) << "the reported rectangle keeps to the clip";

    // RenderClipped keeps to the rectangle it is given, not to the target's clip rectangle.
    Image fresh;
    // The target is built anew to remove the first drawing, and its clip rectangle is set again so
    // that RenderClipped still has one to disregard.
    ASSERT_TRUE(MakePicture(target, 16, 16, 32, 12));
    ASSERT_TRUE(MakePicture(fresh, 16, 16, 32, 12));
    target.SetClipRect(&clip);
    s.RenderClipped(&target, RECT{8, 8, 16, 16});
    for (std::int32_t y = 0; y < 16; ++y) {
        for (std::int32_t x = 0; x < 16; ++x) {
            // The sprite's 4 to 12 meets the given 8 to 16 in 8 to 12. Pixels there must match the
            // full drawing, and all others the untouched picture.
            const bool drawn = x >= 8 && x < 12 && y >= 8 && y < 12;
            EXPECT_EQ((drawn ? expected : fresh).GetPixel(x, y), target.GetPixel(x, y)) << x << ", " << y;
        }
    }
}

// The pixel tested is the one shown at the point, wherever the source rectangle starts.
TEST_F(SpriteTest, HitTestReadsThePixelShown) {
    Image picture;
    ASSERT_EQ(0, picture.Create(6, 6, 32, 0));
    picture.FillValue(0xFF102030, nullptr);
    picture.SetPixel(3, 2, 0x00FFFFFF);  // transparent
    picture.SetPixel(4, 4, 0xFF00FF00);  // later the key
    Sprite s;
    // The source starts at (2, 2), so a point maps to the picture as point - 10 + 2: (11, 10)
    // reads pixel (3, 2). Forgetting the offset would read (1, 0), which is opaque, and the first
    // case would fail.
    const RECT source = {2, 2, 6, 6};
    ASSERT_EQ(0, s.SetImage(&picture, &source, 10, 10));
    struct Case {
        const char* name;
        int x, y;
        bool opaqueOnly;
        bool hit;
    };
    // The sprite is 4 x 4 and its right edge is exclusive, so x = 13 is the last column inside and
    // 14 misses. Without opaqueOnly the pixel does not matter, just the bounds.
    const Case unkeyed[] = {
        {"picture (3, 2) has alpha 0", 11, 10, true, false},
        {"picture (2, 2) is opaque", 10, 10, true, true},
        {"any point inside without opaqueOnly", 11, 10, false, true},
        {"right edge is outside", 14, 10, false, false},
        {"left of the sprite", 9, 10, false, false},
    };
    for (const Case& c : unkeyed) EXPECT_EQ(c.hit, s.HitTest(c.x, c.y, c.opaqueOnly)) << c.name;
    // Point (12, 12) maps to picture pixel (4, 4), whose colour is now the key. Its alpha is 255,
    // so the miss comes from the key and not from the alpha.
    picture.SetColourKeyFromPixel(4, 4);
    EXPECT_FALSE(s.HitTest(12, 12, true)) << "the key colour is a hole";
    EXPECT_TRUE(s.HitTest(11, 10, true)) << "with a key, alpha plays no part";

    // Stretched: the cache is read.
    picture.ClearColourKey();
    // The key was removed first so that alpha counts again. Doubling 4 x 4 to 8 x 8 spreads the
    // transparent pixel, one column into the source, over cache columns 2 and 3 and rows 0 and 1.
    // Hence both (12, 10) and (13, 11) miss, while (10, 10) still shows an opaque pixel.
    ASSERT_TRUE(s.SetStretch(8, 8));
    EXPECT_FALSE(s.HitTest(12, 10, true));
    EXPECT_FALSE(s.HitTest(13, 11, true));
    EXPECT_TRUE(s.HitTest(10, 10, true));

    Image indexed;
    ASSERT_TRUE(MakePicture(indexed, 4, 4, 8, 11));
    Sprite s8;
    ASSERT_EQ(0, s8.SetImage(&indexed, nullptr, 0, 0));
    EXPECT_TRUE(s8.HitTest(1, 1, true)) << "8-bit without key";
    // The same point that was hit before becomes a hole once its own colour is the key, so 8-bit
    // pictures are tested by key.
    indexed.SetColourKeyFromPixel(1, 1);
    EXPECT_FALSE(s8.HitTest(1, 1, true));
}

// A sprite showing another's cache keeps drawing the same picture whatever the owner does
// with its cache afterwards.
TEST_F(SpriteTest, ABorrowedCacheOutlivesWhatTheOwnerDoes) {
    Image picture;
    ASSERT_TRUE(MakePicture(picture, 20, 16, 32, 12));
    struct Case {
        const char* name;
        // The pointer is passed by reference so that a case can destroy the owner and not merely
        // change it.
        std::function<void(std::unique_ptr<Sprite>&)> act;
    };
    const Case cases[] = {
        {"owner drops its cache", [](std::unique_ptr<Sprite>& o) { o->DropCache(); }},
        {"owner stretches again", [](std::unique_ptr<Sprite>& o) { o->SetStretch(50, 9); }},
        {"owner renders again", [](std::unique_ptr<Sprite>& o) { o->SetFilter(1); }},
        {"owner turns", [](std::unique_ptr<Sprite>& o) { o->SetRotationZoom(64, 1.0); }},
        {"owner resets", [](std::unique_ptr<Sprite>& o) { o->Reset(); }},
        {"owner deleted", [](std::unique_ptr<Sprite>& o) { o.reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto owner = std::make_unique<Sprite>();
        ASSERT_EQ(0, owner->SetImage(&picture, nullptr, 0, 0));
        // The stretch gives the owner a rendered cache, which is what the borrower takes over.
        // Each case builds a new owner because the action alters or deletes it.
        ASSERT_TRUE(owner->SetStretch(30, 24));
        Sprite borrower;
        ASSERT_EQ(0, borrower.ShareFrom(owner.get()));
        EXPECT_TRUE(borrower.CacheBorrowed());
        Image before, after;
        ASSERT_TRUE(MakePicture(before, 32, 32, 32, 13));
        ASSERT_TRUE(MakePicture(after, 32, 32, 32, 13));
        // The first drawing has to be made before the owner acts; it is the reference for the
        // second. Both go onto equal backgrounds, so a cache that was freed, resized or redrawn in
        // place would show up as a difference.
        ASSERT_EQ(0, borrower.Render(&before, nullptr));
        c.act(owner);
        ASSERT_EQ(0, borrower.Render(&after, nullptr));
        EXPECT_EQ(PixelsOf(before), PixelsOf(after));
        EXPECT_FALSE(borrower.SetStretch(10, 10)) << "a borrower does not render";
    }
}

TEST_F(SpriteTest, CopyingOrSharingItselfChangesNothing) {
    Image picture;
    ASSERT_TRUE(MakePicture(picture, 20, 16, 32, 14));
    Sprite s;
    ASSERT_EQ(0, s.SetImage(&picture, nullptr, 3, 4));
    ASSERT_TRUE(s.SetStretch(40, 8));
    // The pointer is kept to compare identity: copying a sprite onto itself must not even rebuild
    // an equal cache, and must not turn the sprite into a borrower of its own.
    const Image* cache = s.Cache();
    s.SetDirty(0);
    EXPECT_EQ(0, s.CopyFrom(&s));
    EXPECT_EQ(0, s.ShareFrom(&s));
    EXPECT_EQ(cache, s.Cache());
    EXPECT_FALSE(s.CacheBorrowed());
    EXPECT_FALSE(s.IsDirty());
    EXPECT_TRUE(SameRect(RECT{3, 4, 43, 12}, s.BoundsRef()));

    Sprite copy;
    // Unlike ShareFrom, CopyFrom leaves the new sprite with a separate cache, so the two can be
    // changed independently.
    ASSERT_EQ(0, copy.CopyFrom(&s));
    ASSERT_NE(nullptr, copy.Cache());
    EXPECT_NE(cache, copy.Cache()) << "a copy owns its own cache";
    EXPECT_FALSE(copy.CacheBorrowed());
    EXPECT_FALSE(copy.IsDirty());
}

// The library's BlendRect cuts the rectangle it is given to the target; a sprite partly off the
// target must not lose that part of its source for later draws.
TEST_F(SpriteTest, DrawingPartlyOffTheTargetKeepsTheSource) {
    Image picture;
    ASSERT_TRUE(MakePicture(picture, 20, 20, 32, 15));
    Image target, later, expected;
    ASSERT_TRUE(MakePicture(target, 32, 32, 32, 16));
    ASSERT_TRUE(MakePicture(later, 32, 32, 32, 16));
    ASSERT_TRUE(MakePicture(expected, 32, 32, 32, 16));
    Sprite s;
    // At (-10, -5) only picture part (10, 5)-(20, 20) falls on the target. If the draw stored that
    // cut rectangle in the sprite, the next draw would show 10 x 15 pixels instead of 20 x 20.
    ASSERT_EQ(0, s.SetImage(&picture, nullptr, -10, -5));
    ASSERT_EQ(0, s.Render(&target, nullptr));
    EXPECT_TRUE(SameRect(RECT{0, 0, 20, 20}, s.SourceRect()));
    s.SetPosition(4, 4);
    ASSERT_EQ(0, s.Render(&later, nullptr));
    // A sprite that was never drawn off the edge gives the reference, so any trace of the first
    // draw left in the moved sprite makes the targets differ.
    Sprite fresh;
    ASSERT_EQ(0, fresh.SetImage(&picture, nullptr, 4, 4));
    ASSERT_EQ(0, fresh.Render(&expected, nullptr));
    EXPECT_EQ(PixelsOf(expected), PixelsOf(later));
}

// Without the library a sprite takes the failure path instead of calling a stale table.
TEST_F(SpriteTest, AfterTheLibraryIsUnloadedDrawingFailsCleanly) {
    Image picture, target;
    ASSERT_TRUE(MakePicture(picture, 10, 10, 32, 17));
    ASSERT_TRUE(MakePicture(target, 16, 16, 32, 18));
    // One sprite draws its picture directly and the other from a stretched cache, so both ways are
    // tried. They must be set up before the unload, since SetImage and SetStretch fail without the
    // library.
    Sprite plain, stretched;
    ASSERT_EQ(0, plain.SetImage(&picture, nullptr, 2, 2));
    ASSERT_EQ(0, stretched.SetImage(&picture, nullptr, 0, 0));
    ASSERT_TRUE(stretched.SetStretch(12, 12));
    UnloadLibrary();
    const auto before = PixelsOf(target);
    EXPECT_EQ(3, plain.Render(&target, nullptr));
    EXPECT_EQ(3, stretched.Render(&target, nullptr));
    plain.RenderClipped(&target, RECT{0, 0, 16, 16});
    EXPECT_EQ(before, PixelsOf(target));
    // A stretch that cannot be rendered must leave the old one in force: the size stays at 12 and
    // does not move to 14.
    EXPECT_FALSE(stretched.SetStretch(14, 14));
    EXPECT_EQ(12, stretched.Stretch().cx);
}

TEST_F(SpriteTest, ZoomsThatCannotBeDrawnAreRefusedAndChangeNothing) {
    Image picture;
    ASSERT_TRUE(MakePicture(picture, 16, 16, 32, 19));
    Sprite s;
    ASSERT_EQ(0, s.SetImage(&picture, nullptr, 5, 5));
    // A valid rotation comes first so that there is an angle, a zoom, bounds and a cache to lose.
    // The refused calls ask for angle 100, which would betray a setter that stores the angle
    // before it checks the zoom.
    ASSERT_EQ(1, s.SetRotationZoom(64, 1.5));
    const RECT bounds = s.BoundsRef();
    const Image* cache = s.Cache();
    const double inf = std::numeric_limits<double>::infinity();
    // For the 16-pixel picture 1e9 gives a side of 16,000,000,000, past a 32-bit integer. 3e7
    // gives 480,000,000, which fits as a side but not as an area, so checking the sides alone is
    // not enough.
    for (double zoom : {inf, -inf, std::numeric_limits<double>::quiet_NaN(), 1e9, 3e7}) {
        SCOPED_TRACE(zoom);
        s.SetDirty(0);
        EXPECT_EQ(0, s.SetRotationZoom(100, zoom));
        EXPECT_EQ(64, s.Angle());
        EXPECT_EQ(1.5, s.Zoom());
        EXPECT_TRUE(SameRect(bounds, s.BoundsRef()));
        EXPECT_EQ(cache, s.Cache());
        EXPECT_FALSE(s.IsDirty());
        // The answers run opposite ways: here a refusal is nonzero, while SetRotationZoom reports
        // it as 0.
        EXPECT_NE(0, s.ReserveRotationCache(zoom));
    }
}

TEST_F(SpriteTest, PositionsSaturateInsteadOfWrapping) {
    Image picture;
    ASSERT_TRUE(MakePicture(picture, 16, 16, 32, 20));
    Sprite s;
    // INT_MAX - 5 plus the width of 16 would pass INT_MAX by 11, and signed overflow is undefined
    // in C++. The right edge therefore stops at INT_MAX.
    ASSERT_EQ(0, s.SetImage(&picture, nullptr, INT_MAX - 5, INT_MIN + 3));
    EXPECT_EQ(INT_MAX, s.BoundsRef().right);
    ASSERT_TRUE(s.MoveBy(100, -100));
    EXPECT_EQ(INT_MAX, s.X());
    EXPECT_EQ(INT_MIN, s.Y());
    // With x at INT_MAX both edges meet, so the rectangle is empty but never inverted. Wrapped
    // sums would put the right edge far to the left of the left one.
    EXPECT_LE(s.BoundsRef().left, s.BoundsRef().right);
    EXPECT_LE(s.BoundsRef().top, s.BoundsRef().bottom);
    Image target;
    ASSERT_TRUE(MakePicture(target, 8, 8, 32, 21));
    const auto before = PixelsOf(target);
    // Far off the target: the library is handed the saturated place and refuses it.
    RECT out = {7, 7, 7, 7};
    EXPECT_EQ(3, s.Render(&target, &out));
    EXPECT_EQ(7, out.left);
    EXPECT_EQ(before, PixelsOf(target));
}

}  // namespace

namespace {

using graphicstest::PixelsOf;
using graphicstest::RegionRects;
using graphicstest::SameRect;
using testsupport::MakePicture;

// The same base fixture under a second suite name, for the tests about the part of the picture a
// sprite shows.
class SpriteSourceTest : public spritetest::LibraryTest {};

TEST_F(SpriteSourceTest, SourceRectanglesAndScrolls) {
    Image picture;
    ASSERT_TRUE(MakePicture(picture, 32, 24, 32, 30));
    Sprite s;
    ASSERT_EQ(0, s.SetImage(&picture, nullptr, 10, 10));
    // The zoom is set before the source changes, so that SetSourceRect has a rotated picture to
    // bring up to date. The new 16 x 8 source must then give 32 x 16.
    ASSERT_EQ(1, s.SetRotationZoom(0, 2.0));
    const RECT part = {4, 4, 20, 12};
    EXPECT_EQ(0, s.SetSourceRect(&part));
    EXPECT_TRUE(SameRect(part, s.SourceRect()));
    EXPECT_EQ(8, s.Pivot().x) << "the centre of the new source";
    EXPECT_EQ(32, s.RotatedSize().cx) << "the rotated picture follows the new source";
    EXPECT_EQ(16, s.RotatedSize().cy);
    EXPECT_EQ(0, s.SetSourceRect(&part)) << "unchanged";
    // The area starts at x = 40, past the 32-pixel picture. SetSourceRect answers 2 here, where
    // SetImage answers 3 for the same mistake, and the previous source stays.
    const RECT outside = {40, 0, 50, 10};
    EXPECT_EQ(2, s.SetSourceRect(&outside));
    EXPECT_TRUE(SameRect(part, s.SourceRect()));

    Sprite plain;
    ASSERT_EQ(0, plain.SetImage(&picture, &part, 0, 0));
    plain.SetDirty(0);
    EXPECT_EQ(0, plain.ScrollSource(3, 2));
    EXPECT_TRUE(SameRect(RECT{7, 6, 23, 14}, plain.SourceRect()));
    EXPECT_TRUE(SameRect(RECT{0, 0, 16, 8}, plain.BoundsRef())) << "the bounds stay";
    EXPECT_TRUE(plain.IsDirty());
    // The arguments are the total scroll, not a further step. Going from (3, 2) to (1, 0) moves
    // the source by (-2, -2), so {7, 6, 23, 14} becomes {5, 4, 21, 12}; adding (1, 0) would have
    // given 8 on the left.
    EXPECT_EQ(0, plain.ScrollSource(1, 0));
    EXPECT_TRUE(SameRect(RECT{5, 4, 21, 12}, plain.SourceRect())) << "by the change of scroll";

    Sprite borrower;
    // A borrower shows a cache it does not own, so the calls that would need a new rendering are
    // refused: two answer 1 and SetPivot answers false.
    ASSERT_EQ(0, borrower.ShareFrom(&s));
    EXPECT_EQ(1, borrower.SetSourceRect(nullptr));
    EXPECT_EQ(1, borrower.ScrollSource(1, 1));
    EXPECT_FALSE(borrower.SetPivot(0, 0, 0));
}

TEST_F(SpriteSourceTest, InvalidatedAreasReachTheCanvas) {
    Image picture, target;
    ASSERT_TRUE(MakePicture(picture, 32, 24, 32, 31));
    ASSERT_TRUE(MakePicture(target, 64, 48, 32, 32));
    Canvas canvas;
    ASSERT_EQ(0, canvas.SetTarget(&target, false));
    Sprite s;
    const RECT part = {4, 4, 20, 12};
    ASSERT_EQ(0, s.SetImage(&picture, &part, 30, 30));
    EXPECT_FALSE(s.InvalidateArea(RECT{0, 0, 8, 8})) << "not in a list";
    ASSERT_EQ(0, canvas.Sprites().Add(&s, 0, 0));
    // Drawn once first, so that the single dirty rectangle found below comes from InvalidateArea
    // and not from adding the sprite.
    ASSERT_EQ(0, canvas.Redraw(nullptr, nullptr, 0, 0));
    // Image (6, 5)-(10, 8) shows at the sprite's corner plus its offset into the source.
    EXPECT_TRUE(s.InvalidateArea(RECT{6, 5, 10, 8}));
    auto rects = RegionRects(&canvas.Dirty());
    ASSERT_EQ(1u, rects.size());
    // Each edge is the image coordinate minus the source corner 4 plus the position 30: left 6 - 4
    // + 30 = 32, top 5 - 4 + 30 = 31, right 36, bottom 34.
    EXPECT_TRUE(SameRect(RECT{32, 31, 36, 34}, rects[0]));
    // The source ends at x = 20, exclusive, so an area starting there touches it without
    // overlapping and nothing is marked.
    EXPECT_FALSE(s.InvalidateArea(RECT{20, 0, 30, 10})) << "right of the source";
    EXPECT_FALSE(s.InvalidateArea(RECT{-5, -5, 0, 0}));
}

}  // namespace
