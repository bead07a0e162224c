// Surface sprites and the transition sprite on Wine's DirectDraw surfaces (read back pixel by
// pixel), a target that reports a blit still in progress, and a recording stand-in for the
// transition routines.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/device/primitive_sprites.h"
#include "graphics/device/screen_device.h"
#include "graphics/device/surface_sprites.h"
#include "graphics/device/transition_effect_port.h"
#include "graphics/image/image.h"
#include "graphics/surfaces/direct_draw_image.h"
#include "graphics/surfaces/direct_draw_screen.h"
#include "tests/graphics/poisoning_delete.h"
#include "tests/graphics/surfaces/direct_draw_image_fixture.h"

namespace SORAHANE_TEST_FILE {
namespace {

// Colour of picture pixel (x, y): never 0, so a drawn pixel shows on a black target.
std::uint32_t P(std::int32_t x, std::int32_t y) {
    // The column goes in the low byte and the row in the next one, so P(10, 2) is 0x0080020A and a
    // wrong pixel tells where it came from. Columns must stay below 256, or they spill into the
    // row's byte.
    return 0x00800000u | (static_cast<std::uint32_t>(y) << 8) | static_cast<std::uint32_t>(x);
}

// One call the transition routines received.
struct TransitionCall {
    std::int32_t index;
    Surface* destination;
    Surface* source;
    std::int32_t progress, x, y, mode;
    ScreenDevice* device;
    // It is -1 when the destination is null or not a DirectDraw image.
    std::int32_t workPixel;  // pixel (0, 0) of the work picture when the call came
};
std::vector<TransitionCall> g_calls;
// What the next transition calls return: 0 is success, and the tests set a positive or negative
// value to make a step fail.
std::int32_t g_answer = 0;

// Records the call after reading the work picture's corner and then dirtying it. The order
// matters: read after the poke, the corner would show the recorder's own mark instead of what the
// sprite had prepared.
std::int32_t RecordTransition(std::int32_t index, Surface* destination, Surface* source, std::int32_t progress,
                              std::int32_t x, std::int32_t y, std::int32_t mode, ScreenDevice* device) {
    std::int32_t work = -1;
    if (destination && destination->Kind() == kSurfaceDirectDrawImage) {
        auto* image = static_cast<DirectDrawImage*>(destination);
        work = image->GetPixel(0, 0);
        // This mark stays in the picture until somebody fills it again. A later call that reads
        // the fill colour here therefore proves that the sprite laid it anew; without the mark an
        // old fill would pass the same check.
        ddimage::PokePixel(image->GetSurface(), 0, 0, 0x00123456);
    }
    g_calls.push_back({index, destination, source, progress, x, y, mode, device, work});
    return g_answer;
}

// A back surface whose blits report the display still busy unless the caller waits.
class BusyTarget {
    // A COM caller takes the first word of the object for its method table, so this must stay the
    // first data member, and the class must have no virtual functions, which would put another
    // pointer in front of it.
    void* const* m_table;

public:
    BusyTarget() {
        // One table serves all instances, since the functions in it get their object as an
        // argument. The indices are the places of these methods in IDirectDrawSurface7; slots left
        // null cannot be called, so a sprite that starts to use another surface method needs its
        // slot filled here.
        static void* table[40] = {};
        table[1] = reinterpret_cast<void*>(&AddRef);
        table[2] = reinterpret_cast<void*>(&Release);
        table[5] = reinterpret_cast<void*>(&Blt);
        table[7] = reinterpret_cast<void*>(&BltFast);
        m_table = table;
    }
    IDirectDrawSurface7* Interface() { return reinterpret_cast<IDirectDrawSurface7*>(this); }
    std::vector<DWORD> bltFlags;
    std::vector<DWORD> bltFastFlags;
    bool busy = true;

private:
    // The target lives on the test's stack, so the count is a constant and Release destroys
    // nothing.
    static ULONG __stdcall AddRef(BusyTarget*) { return 1; }
    static ULONG __stdcall Release(BusyTarget*) { return 1; }
    // COM methods use stdcall with the object as first argument, which is why static functions
    // with an explicit self fit the slots. The flags are recorded before the answer is chosen, so
    // refused blits are counted too.
    static HRESULT __stdcall Blt(BusyTarget* self, RECT*, IDirectDrawSurface7*, RECT*, DWORD flags, DDBLTFX*) {
        self->bltFlags.push_back(flags);
        return self->busy && !(flags & DDBLT_WAIT) ? DDERR_WASSTILLDRAWING : DD_OK;
    }
    static HRESULT __stdcall BltFast(BusyTarget* self, DWORD, DWORD, IDirectDrawSurface7*, RECT*, DWORD flags) {
        self->bltFastFlags.push_back(flags);
        return self->busy && !(flags & DDBLTFAST_WAIT) ? DDERR_WASSTILLDRAWING : DD_OK;
    }
};

// Puts the recorder in place of the transition routines for the length of a test and makes
// pictures with known content. The port is process-wide, so TearDown clears it to keep the
// recorder from outliving the fixture's tests.
class SurfaceSprites : public ddimage::DirectDrawImageFixture {
protected:
    void SetUp() override {
        DirectDrawImageFixture::SetUp();
        g_calls.clear();
        g_answer = 0;
        RunTransitionEffectPort = RecordTransition;
    }
    void TearDown() override {
        RunTransitionEffectPort = nullptr;
        DirectDrawImageFixture::TearDown();
    }

    // A picture whose pixel (x, y) is P(x, y).
    std::unique_ptr<DirectDrawImage> Picture(std::int32_t w, std::int32_t h) {
        // A gtest ASSERT can only leave a function that returns void, so failures here are
        // reported with EXPECT and the helper goes on.
        auto image = std::make_unique<DirectDrawImage>(&m_device);
        EXPECT_EQ(0, image->Create(w, h, true, false, nullptr));
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 0; x < w; ++x) ddimage::PokePixel(image->GetSurface(), x, y, P(x, y));
        return image;
    }
    std::unique_ptr<DirectDrawImage> Black(std::int32_t w, std::int32_t h) {
        auto image = std::make_unique<DirectDrawImage>(&m_device);
        EXPECT_EQ(0, image->Create(w, h, true, false, nullptr));
        // Filled explicitly, because the tests read 0 as a pixel no blit has touched.
        EXPECT_EQ(0, image->FillColour(0, 0, 0));
        return image;
    }
    // GetPixel gives a signed value; the cast lets it be compared with P and other unsigned
    // colours.
    static std::uint32_t At(DirectDrawImage& image, std::int32_t x, std::int32_t y) {
        return static_cast<std::uint32_t>(image.GetPixel(x, y));
    }
};

TEST_F(SurfaceSprites, NaturalSizeIsClippedToTheArea) {
    auto picture = Picture(32, 8);
    auto target = Black(64, 16);
    SurfaceSprite sprite;
    // At x = -10 the first ten picture columns fall left of the area. Column 10 lands on target
    // column 0, and the last column, 31, on 31 - 10 = 21; rows 0 to 7 land on rows 2 to 9.
    ASSERT_EQ(0, sprite.SetUp(picture.get(), nullptr, -10, 2));
    const RECT area = {0, 0, 64, 16};
    ASSERT_EQ(0, sprite.Draw(target->GetSurface(), &area, nullptr));
    EXPECT_EQ(P(10, 0), At(*target, 0, 2)) << "the source is cut by what lies left of the area";
    EXPECT_EQ(P(31, 7), At(*target, 21, 9));
    EXPECT_EQ(0u, At(*target, 22, 2));
    EXPECT_EQ(0u, At(*target, 0, 1));
}

TEST_F(SurfaceSprites, OffsetScrollsTheWindowOverThePicture) {
    auto picture = Picture(64, 4);
    auto target = Black(64, 8);
    SurfaceSprite sprite;
    const RECT window = {0, 0, 32, 4};
    ASSERT_EQ(0, sprite.SetUp(picture.get(), &window, 0, 0));
    // A null rectangle keeps the 32 x 4 window from SetUp, and the offset moves it to picture
    // columns 8 to 39. The sprite's place on the target does not move, so target column 31 shows
    // column 8 + 31 = 39.
    ASSERT_TRUE(sprite.SetSourceRect(8, 0, nullptr));
    const RECT area = {0, 0, 64, 8};
    ASSERT_EQ(0, sprite.Draw(target->GetSurface(), &area, nullptr));
    EXPECT_EQ(P(8, 0), At(*target, 0, 0));
    EXPECT_EQ(P(39, 3), At(*target, 31, 3));
    EXPECT_EQ(0u, At(*target, 32, 0));
}

TEST_F(SurfaceSprites, StretchedToTheGivenWidth) {
    auto picture = Picture(16, 4);
    auto target = Black(64, 8);
    SurfaceSprite sprite;
    ASSERT_EQ(0, sprite.SetUp(picture.get(), nullptr, 0, 0));
    // A height of 0 means the picture's own height, here 4, while the width doubles from 16 to 32.
    // Target column 31 then comes from source column 15.
    sprite.SetSize(32, 0);
    RECT bounds;
    ASSERT_TRUE(sprite.GetBounds(&bounds));
    EXPECT_EQ(32, bounds.right);
    EXPECT_EQ(4, bounds.bottom);
    const RECT area = {0, 0, 64, 8};
    ASSERT_EQ(0, sprite.Draw(target->GetSurface(), &area, nullptr));
    EXPECT_EQ(P(0, 0), At(*target, 0, 0));
    EXPECT_EQ(P(15, 3), At(*target, 31, 3));
    EXPECT_EQ(0u, At(*target, 32, 0));
    EXPECT_EQ(0u, At(*target, 0, 4));
}

TEST_F(SurfaceSprites, KeyedPictureLeavesKeyPixelsAlone) {
    auto picture = Picture(8, 2);
    // The key colour has 0xFF in red where P gives 0x80, so this is the one keyed pixel in the
    // picture.
    ASSERT_TRUE(ddimage::PokePixel(picture->GetSurface(), 3, 0, 0x00FF00FF));
    ASSERT_EQ(0, picture->SetColourKeyRgb(0xFF, 0x00, 0xFF));
    auto target = Black(8, 2);
    SurfaceSprite sprite;
    ASSERT_EQ(0, sprite.SetUp(picture.get(), nullptr, 0, 0));
    const RECT area = {0, 0, 8, 2};
    ASSERT_EQ(0, sprite.Draw(target->GetSurface(), &area, nullptr));
    EXPECT_EQ(0u, At(*target, 3, 0));
    EXPECT_EQ(P(4, 0), At(*target, 4, 0));

    // With the last argument true a hit needs a pixel that is not the key; with false the sprite's
    // rectangle alone decides.
    EXPECT_TRUE(sprite.HitTest(4, 0, true));
    EXPECT_FALSE(sprite.HitTest(3, 0, true)) << "the key is not opaque";
    EXPECT_TRUE(sprite.HitTest(3, 0, false));
    EXPECT_FALSE(sprite.HitTest(8, 0, false)) << "right edge exclusive";
}

// The opaque test reads the pixel Draw shows: with the source rectangle at (16, 8), point (0, 0)
// is picture pixel (16, 8).
TEST_F(SurfaceSprites, OpaqueHitTestCountsTheSourceRectangleOrigin) {
    auto picture = Picture(32, 16);
    ASSERT_TRUE(ddimage::PokePixel(picture->GetSurface(), 16, 8, 0x00FF00FF));
    ASSERT_EQ(0, picture->SetColourKeyRgb(0xFF, 0x00, 0xFF));
    SurfaceSprite sprite;
    const RECT window = {16, 8, 32, 16};
    ASSERT_EQ(0, sprite.SetUp(picture.get(), &window, 0, 0));
    // Picture pixel (0, 0) is an ordinary colour, so a test that forgot the source origin would
    // report a hit here.
    EXPECT_FALSE(sprite.HitTest(0, 0, true));
    EXPECT_TRUE(sprite.HitTest(1, 0, true));

    sprite.SetSize(32, 16);  // twice the source: local (2, 0) is source column 1
    // Halving local column 1 gives source column 0, which is still the key pixel.
    EXPECT_FALSE(sprite.HitTest(1, 0, true));
    EXPECT_TRUE(sprite.HitTest(2, 0, true));
}

// Frame blits never wait: a display still busy refuses the blit, and the refusal is the
// drawable's failure (3 BltFast, 2 Blt), which ends the frame's drawing.
TEST_F(SurfaceSprites, ABusyDisplaySkipsTheFrameWithoutWaiting) {
    auto picture = Picture(8, 8);
    BusyTarget target;
    SurfaceSprite sprite;
    ASSERT_EQ(0, sprite.SetUp(picture.get(), nullptr, 0, 0));
    const RECT area = {0, 0, 64, 64};
    // At natural size the sprite goes through BltFast. The single recorded entry shows that the
    // refused blit is not tried again.
    EXPECT_EQ(3, sprite.Draw(target.Interface(), &area, nullptr));
    EXPECT_EQ((std::vector<DWORD>{DDBLTFAST_NOCOLORKEY}), target.bltFastFlags);

    // A size other than the picture's sends the sprite through Blt, which has its own failure
    // code. The flags must be 0: neither a wait nor a colour key, as the picture has none.
    sprite.SetSize(16, 16);
    EXPECT_EQ(2, sprite.Draw(target.Interface(), &area, nullptr));
    EXPECT_EQ((std::vector<DWORD>{0}), target.bltFlags);

    BusyTarget idle;
    idle.busy = false;
    // The sprite is still stretched to 16 x 16, so the accepted blit is counted in bltFlags.
    EXPECT_EQ(0, sprite.Draw(idle.Interface(), &area, nullptr));
    EXPECT_EQ(1u, idle.bltFlags.size());
}

TEST_F(SurfaceSprites, UnusablePicturesAndDisabledSprites) {
    auto picture = Picture(8, 8);
    auto target = Black(8, 8);
    const RECT area = {0, 0, 8, 8};
    SurfaceSprite sprite;
    EXPECT_EQ(1, sprite.SetUp(nullptr, nullptr, 0, 0));
    Image software;
    ASSERT_EQ(0, software.Create(8, 8, 32, 0));
    EXPECT_EQ(1, sprite.SetUp(&software, nullptr, 0, 0)) << "not DirectDraw-backed";
    // After the refused SetUp the sprite has no picture, so drawing fails and there are no bounds
    // to give.
    EXPECT_EQ(1, sprite.Draw(target->GetSurface(), &area, nullptr));
    RECT bounds;
    EXPECT_FALSE(sprite.GetBounds(&bounds));
    ASSERT_EQ(0, sprite.SetUp(picture.get(), nullptr, 0, 0));
    EXPECT_EQ(1, sprite.Draw(nullptr, &area, nullptr));
    EXPECT_EQ(1, sprite.Draw(target->GetSurface(), nullptr, nullptr));
    // A disabled sprite answers 0, not a failure, so it does not stop a frame. The target's corner
    // would hold P(0, 0), which is not 0, if anything had been drawn.
    sprite.SetEnabled(false);
    EXPECT_EQ(0, sprite.Draw(target->GetSurface(), &area, nullptr));
    EXPECT_EQ(0u, At(*target, 0, 0));

    SurfaceSpriteEx ex;
    // This is the same picture that the plain SurfaceSprite accepted above.
    EXPECT_EQ(1, ex.SetUp(picture.get(), nullptr, 0, 0)) << "DirectDraw screens only";
    EXPECT_EQ(1, ex.SetImage(picture.get()));
}

TEST_F(SurfaceSprites, ExBringsTheScreenUpToDateBeforeDrawing) {
    DirectDrawScreen screen;
    ASSERT_EQ(0, screen.Create(8, 4, 32, 0));
    // The test changes the screen's image and marks it invalid, but makes no update call itself.
    // The colour can reach the target's last pixel only if Draw brings the surface up to date
    // first.
    screen.GetImage()->FillValue(0x0000AA00, nullptr);
    screen.Invalidate(nullptr);
    auto target = Black(8, 4);
    SurfaceSpriteEx ex;
    ASSERT_EQ(0, ex.SetUp(&screen, nullptr, 0, 0));
    EXPECT_EQ(kDrawableSurfaceSpriteEx, ex.Kind());
    const RECT area = {0, 0, 8, 4};
    ASSERT_EQ(0, ex.Draw(target->GetSurface(), &area, nullptr));
    EXPECT_EQ(0x0000AA00u, At(*target, 7, 3));
}

TEST_F(SurfaceSprites, TransitionWithAWorkPictureStepsInSetProgress) {
    auto work = Black(8, 8);
    ASSERT_EQ(0, work->FillColour(0x11, 0x22, 0x33));
    auto shown = Picture(8, 8);
    TransitionSprite sprite;
    // With a work picture, SetUp runs the first step at once. The pair (5, 6) is where the sprite
    // stands on the target and 40 is the progress; the last pair, (7, 9), goes to the routine as
    // its own x and y.
    ASSERT_EQ(0, sprite.SetUp(work.get(), shown.get(), 12, 5, 6, 40, 7, 9));
    ASSERT_EQ(1u, g_calls.size());
    EXPECT_EQ(12, g_calls[0].index);
    EXPECT_EQ(work.get(), static_cast<DirectDrawImage*>(g_calls[0].destination));
    EXPECT_EQ(shown.get(), static_cast<DirectDrawImage*>(g_calls[0].source));
    EXPECT_EQ(40, g_calls[0].progress);
    EXPECT_EQ(7, g_calls[0].x);
    EXPECT_EQ(9, g_calls[0].y);
    EXPECT_EQ(0, g_calls[0].mode);
    EXPECT_EQ(nullptr, g_calls[0].device);

    ASSERT_EQ(0, sprite.SetProgress(60));
    EXPECT_EQ(0x112233, g_calls[1].workPixel) << "the fill colour is laid again before each step";
    EXPECT_EQ(60, sprite.Progress());
    // Restoring runs the step again at the stored progress, after laying the fill colour.
    ASSERT_EQ(0, sprite.RestoreContent());
    EXPECT_EQ(60, g_calls[2].progress);
    EXPECT_EQ(0x112233, g_calls[2].workPixel);

    g_answer = 5;
    // A positive answer comes back raised by one, so 5 becomes 6, while RestoreContent reports the
    // same failure as plain 1.
    EXPECT_EQ(6, sprite.SetProgress(70));
    EXPECT_EQ(60, sprite.Progress()) << "a failed step keeps the progress";
    EXPECT_EQ(1, sprite.RestoreContent());
    g_answer = -1;
    EXPECT_EQ(TransitionSprite::kBadRoutine, sprite.SetProgress(70)) << "no such routine is a failure";
    EXPECT_EQ(60, sprite.Progress());

    g_answer = 0;
    auto target = Black(16, 16);
    const RECT area = {0, 0, 16, 16};
    ASSERT_EQ(0, sprite.Draw(target->GetSurface(), &area, nullptr));
    // Target pixel (6, 7) is work pixel (1, 1), which keeps the fill; the recorder has overwritten
    // only work pixel (0, 0).
    EXPECT_EQ(0x112233u, At(*target, 6, 7)) << "the work picture blitted at (5, 6)";
}

TEST_F(SurfaceSprites, TransitionWithoutAWorkPictureDrawsInDraw) {
    auto shown = Picture(8, 8);
    auto target = Black(8, 8);
    ScreenDevice device;
    TransitionSprite sprite(&device);
    // Without a work picture there is nothing to step into yet, so SetUp only stores its
    // arguments. The bounds then come from the picture shown: 10 + 8 = 18 on the right.
    ASSERT_EQ(0, sprite.SetUp(nullptr, shown.get(), 3, 10, 20, 50, 0, 0));
    EXPECT_TRUE(g_calls.empty());
    RECT bounds;
    ASSERT_TRUE(sprite.GetBounds(&bounds));
    EXPECT_EQ(18, bounds.right);
    const RECT area = {0, 0, 8, 8};
    // Here the routine gets the sprite's position (10, 20) as its x and y, not the last two SetUp
    // arguments, and gets the device in place of a destination. It is called although that
    // position lies outside the 8 x 8 area.
    ASSERT_EQ(0, sprite.Draw(target->GetSurface(), &area, &device));
    ASSERT_EQ(1u, g_calls.size());
    EXPECT_EQ(nullptr, g_calls[0].destination);
    EXPECT_EQ(shown.get(), static_cast<DirectDrawImage*>(g_calls[0].source));
    EXPECT_EQ(50, g_calls[0].progress);
    EXPECT_EQ(10, g_calls[0].x);
    EXPECT_EQ(20, g_calls[0].y);
    EXPECT_EQ(0, g_calls[0].mode);
    EXPECT_EQ(&device, g_calls[0].device);
    g_answer = 2;
    EXPECT_EQ(3, sprite.Draw(target->GetSurface(), &area, &device));
    g_answer = -1;
    EXPECT_EQ(TransitionSprite::kBadRoutine, sprite.Draw(target->GetSurface(), &area, &device));
}

TEST_F(SurfaceSprites, TransitionSetUpFailuresLeaveTheSpriteCleared) {
    auto work = Black(8, 8);
    auto shown = Picture(8, 8);
    Image software;
    ASSERT_EQ(0, software.Create(8, 8, 32, 0));
    // The source field is passed as SetUp's work picture and the target field as the picture
    // shown; code is the expected return value.
    struct Case {
        const char* name;
        Surface* source;
        Surface* target;
        std::int32_t routine;
        std::int32_t answer;
        std::int32_t code;
    };
    // The recorder would answer 0 for routines 87 and -1, so code 4 comes from SetUp's own check
    // of the index. That check also holds without a work picture, when no step would be run.
    const Case cases[] = {
        {"no target", work.get(), nullptr, 0, 0, 1},
        {"software target", work.get(), &software, 0, 0, 1},
        {"software source", &software, shown.get(), 0, 0, 2},
        {"first step fails", work.get(), shown.get(), 0, 1, 3},
        {"routine 87", work.get(), shown.get(), 87, 0, 4},
        {"routine -1", nullptr, shown.get(), -1, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TransitionSprite sprite;
        // A good set-up first gives the sprite pictures and a position, so the checks below can
        // see that the failed one cleared them rather than left them.
        ASSERT_EQ(0, sprite.SetUp(work.get(), shown.get(), 1, 2, 3, 4, 0, 0));
        g_answer = c.answer;
        EXPECT_EQ(c.code, sprite.SetUp(c.source, c.target, c.routine, 5, 6, 7, 0, 0));
        // Back to success, so that the failing SetProgress below can only be due to the missing
        // picture, and so that the next case's first SetUp works.
        g_answer = 0;
        EXPECT_EQ(nullptr, sprite.Source());
        EXPECT_EQ(nullptr, sprite.Target());
        EXPECT_EQ(0, sprite.GetX());
        EXPECT_EQ(1, sprite.SetProgress(1));
    }
}

// A released picture shown by a surface sprite and by transition sprites (as work picture and
// as the picture shown): each forgets it and draws nothing, under the poisoning delete.
TEST_F(SurfaceSprites, ReleasedPictureIsForgottenByTheDrawables) {
    // Declared before the device, so it is destroyed after it and still covers what the device
    // frees.
    testsupport::PoisonFreedMemory poison;
    ScreenDevice device;
    device.AdoptDirectDraw(m_device.DirectDraw(), false);
    // No ChangeMode runs in this test, so the depth is set by hand before pictures are created.
    device.m_displayDepth = 32;
    DirectDrawImage* image = nullptr;
    ASSERT_EQ(0, device.CreateDirectDrawImage(&image, 8, 8, 1));
    DirectDrawImage* other = nullptr;
    ASSERT_EQ(0, device.CreateDirectDrawImage(&other, 8, 8, 1));
    SurfaceSprite* sprite = nullptr;
    ASSERT_EQ(0, device.CreateSurfaceSprite(&sprite, image, nullptr, 0, 0));
    TransitionSprite* asWork = nullptr;
    ASSERT_EQ(0, device.CreateTransitionSprite(&asWork, image, other, 1, 0, 0, 0));
    TransitionSprite* asShown = nullptr;
    ASSERT_EQ(0, device.CreateTransitionSprite(&asShown, nullptr, image, 1, 0, 0, 0));
    TransitionSprite* unrelated = nullptr;
    ASSERT_EQ(0, device.CreateTransitionSprite(&unrelated, nullptr, other, 1, 0, 0, 0));
    DeviceDrawable* drawables[] = {sprite, asWork, asShown, unrelated};
    for (std::uint32_t i = 0; i < 4; ++i) ASSERT_EQ(0, device.DrawingList().InsertAfterEquals(drawables[i], i, 0));

    ASSERT_EQ(0, device.ReleaseImage(image));
    // Checks that the picture's memory was really freed, since otherwise a drawable still using it
    // would go unnoticed.
    ASSERT_NE(-1, poison.FreedAt(image));
    auto target = Black(8, 8);
    const RECT area = {0, 0, 8, 8};
    // Creating the sprite with a work picture has already recorded a step, which must not count
    // below.
    g_calls.clear();
    for (DeviceDrawable* d : {static_cast<DeviceDrawable*>(sprite), static_cast<DeviceDrawable*>(asWork),
                              static_cast<DeviceDrawable*>(asShown)}) {
        // Losing either picture is enough: asWork is disabled although the picture it shows still
        // exists.
        EXPECT_FALSE(d->IsEnabled());
        EXPECT_EQ(0, d->Draw(target->GetSurface(), &area, &device));
        RECT bounds;
        EXPECT_FALSE(d->GetBounds(&bounds));
        EXPECT_EQ(0, d->RestoreContent());
    }
    EXPECT_TRUE(g_calls.empty());
    EXPECT_TRUE(unrelated->IsEnabled());
    EXPECT_EQ(0, device.RestoreObjects(false));
    EXPECT_EQ(0, device.ReleaseImage(other));
    EXPECT_FALSE(unrelated->IsEnabled());
    // The objects go before the DirectDraw object that their surfaces belong to.
    device.DestroyAllObjects();
    device.ReleaseDirectDraw();
}

// Without a Direct3D device a colour rectangle draws nothing and lets the frame go on: the
// surface sprite after it in the list still draws.
TEST_F(SurfaceSprites, PrimitiveWithoutDirect3DLetsTheNextDrawableDraw) {
    ScreenDevice device;
    device.AdoptDirectDraw(m_device.DirectDraw(), false);
    device.m_displayDepth = 32;
    auto picture = Picture(8, 8);
    ColourRectSprite* rect = nullptr;
    // Creation succeeds without Direct3D; only the drawing has nothing to work with.
    ASSERT_EQ(0, device.CreateColourRect(&rect, 8, 8, 0xFFFFFFFF, 0, 0));
    SurfaceSprite* sprite = nullptr;
    ASSERT_EQ(0, device.CreateSurfaceSprite(&sprite, picture.get(), nullptr, 0, 0));
    ASSERT_EQ(0, device.DrawingList().InsertAfterEquals(rect, 2, 0));
    ASSERT_EQ(0, device.DrawingList().InsertAfterEquals(sprite, 1, 0));
    auto target = Black(8, 8);
    const RECT area = {0, 0, 8, 8};
    // A failure code from the rectangle would end the frame, so both the 0 and the sprite's last
    // pixel on the target are needed to show that the list went on.
    EXPECT_EQ(0, device.DrawingList().Draw(target->GetSurface(), &area, &device));
    EXPECT_EQ(P(7, 7), At(*target, 7, 7));
    device.DestroyAllObjects();
    device.ReleaseDirectDraw();
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
