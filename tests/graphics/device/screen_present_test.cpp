// The screen device's presentation: the back-buffer present on fake surfaces one answer at a
// time, the window mode on Wine's DirectDraw with fake surfaces (switch failures, lost
// surfaces), and GDI presentation of the display canvas into a real window read back.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "graphics/compose/math_tables.h"
#include "graphics/device/primitive_sprites.h"
#include "graphics/device/screen_device.h"
#include "graphics/image/image.h"
#include "graphics/sprites/canvas.h"
#include "graphics/sprites/sprite.h"
#include "graphics/surfaces/gdi_screen.h"
#include "tests/graphics/pixel_configs.h"
#include "tests/graphics/surfaces/direct_draw_image_fixture.h"
#include "tests/support/fake_dd_surface.h"
#include "tests/support/present_window.h"

namespace SORAHANE_TEST_FILE {
namespace {

using testsupport::FakeDdSurface;

DDPIXELFORMAT Xrgb() { return testsupport::RgbFormat(32, 0xFF0000, 0xFF00, 0xFF, 0); }

// A row sets the device's fields directly. displayState 1 is full screen and 2 is the window.
// answers are served one after another to the calls made on the primary, so a spare second answer
// in a row would be used up by a retry, and calls would then no longer match.
struct PresentCase {
    const char* name;
    std::uint8_t displayState, presentWait, flipChain, gdiOverlay;
    std::vector<HRESULT> answers;
    std::int32_t result;
    // Per call: flip or blit and its flags.
    std::vector<std::pair<bool, DWORD>> calls;
};

// A flip needs all four conditions: full screen, presentWait 2, a flip chain and no GDI overlay.
// The rows from "wait 1 blits" on break one condition each, and every one of them gets the
// asynchronous blit instead.
TEST(ScreenPresentBackBuffer, EachAnswerOfTheFlipOrBlit) {
    const PresentCase cases[] = {
        {"window blit", 2, 0, 0, 0, {DD_OK}, 0, {{false, DDBLT_ASYNC}}},
        {"window lost", 2, 0, 0, 0, {DDERR_SURFACELOST}, 2, {{false, DDBLT_ASYNC}}},
        // A busy display is not waited for: the frame is skipped. Only a lost surface needs the
        // caller; every other answer is 0.
        {"window busy", 2, 1, 0, 0, {DDERR_WASSTILLDRAWING, DD_OK}, 0, {{false, DDBLT_ASYNC}}},
        {"window other failure", 2, 0, 0, 0, {DDERR_GENERIC}, 0, {{false, DDBLT_ASYNC}}},
        {"full screen flip", 1, 2, 1, 0, {DD_OK}, 0, {{true, 0}}},
        {"full screen flip busy", 1, 2, 1, 0, {DDERR_WASSTILLDRAWING, DD_OK}, 0, {{true, 0}}},
        {"full screen blit busy", 1, 0, 0, 0, {DDERR_WASSTILLDRAWING, DD_OK}, 0, {{false, DDBLT_ASYNC}}},
        {"full screen flip failure", 1, 2, 1, 0, {DDERR_INVALIDOBJECT}, 0, {{true, 0}}},
        {"wait 1 blits", 1, 1, 1, 0, {DD_OK}, 0, {{false, DDBLT_ASYNC}}},
        {"overlay blits", 1, 2, 1, 1, {DD_OK}, 0, {{false, DDBLT_ASYNC}}},
        {"no chain blits", 1, 2, 0, 0, {DD_OK}, 0, {{false, DDBLT_ASYNC}}},
        {"no wait blits", 1, 0, 1, 0, {DDERR_SURFACELOST}, 2, {{false, DDBLT_ASYNC}}},
    };
    for (const PresentCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDdSurface primary(8, 8, Xrgb());
        FakeDdSurface back(8, 8, Xrgb());
        primary.presentAnswers = c.answers;
        // The device is declared after the two surfaces, so it is destroyed first and does not
        // outlive the pointers it holds.
        ScreenDevice device;
        ASSERT_EQ(0, device.SetGameSize(8, 6));
        device.primarySurface = primary.Interface();
        device.backSurface = back.Interface();
        // The pointers were stored in the device without AddRef. With a count of 2 a single
        // Release does not bring a surface to zero.
        primary.references = back.references = 2;
        device.displayState = c.displayState;
        device.presentWait = c.presentWait;
        device.flipChain = c.flipChain;
        device.gdiOverlay = c.gdiOverlay;
        EXPECT_EQ(c.result, device.PresentBackBuffer());
        // Comparing the number of calls is what proves that a busy answer is not followed by a
        // second try.
        ASSERT_EQ(c.calls.size(), primary.presents.size());
        for (std::size_t i = 0; i < c.calls.size(); ++i) {
            EXPECT_EQ(c.calls[i].first, primary.presents[i].flip) << i;
            EXPECT_EQ(c.calls[i].second, primary.presents[i].flags) << i;
        }
    }
}

// The stored destination is {0, 32, 1280, 960} with width and height in its last two fields. The
// blit needs edges, so its bottom is 32 + 960 = 992.
TEST(ScreenPresentBackBuffer, LetterboxBlitGoesToTheDestination) {
    FakeDdSurface primary(8, 8, Xrgb());
    FakeDdSurface back(8, 8, Xrgb());
    primary.presentAnswers = {DD_OK};
    ScreenDevice device;
    ASSERT_EQ(0, device.SetGameSize(640, 480));
    ASSERT_EQ(0, device.SetLetterbox(1280, 1024, false));
    // ChangeMode normally decides whether the letterbox is used. This test skips it, so the flag
    // and the display state are set by hand.
    device.letterboxInUse = 1;
    device.displayState = 1;
    device.primarySurface = primary.Interface();
    device.backSurface = back.Interface();
    primary.references = back.references = 2;
    ASSERT_EQ(0, device.PresentBackBuffer());
    ASSERT_EQ(1u, primary.presents.size());
    const RECT& d = primary.presents[0].dest;
    EXPECT_EQ(0, d.left);
    EXPECT_EQ(32, d.top);
    EXPECT_EQ(1280, d.right);
    EXPECT_EQ(992, d.bottom);
    ScreenDevice none;
    EXPECT_EQ(1, none.PresentBackBuffer()) << "no back surface";
}

// Runs the device on the fixture's DirectDraw object with created surfaces replaced by fakes. The
// window is 64x48, larger than the 32x24 game most tests use, so pixels outside the game can be
// checked too.
class ScreenWindowMode : public ddimage::DirectDrawImageFixture {
protected:
    // A device in the window whose canvas goes through the back surface (the display's fake 0)
    // to the primary (fake 1).
    void StartWindowedCanvas(ddimage::ShimmedDisplay& display, ScreenDevice& device, GdiScreen** canvas,
                             std::int32_t width, std::int32_t height, std::int32_t canvasMode) {
        // Both canvas settings below are needed for this path: with mode 2 but without the
        // windowed flag the canvas would be presented by GDI. A failed ASSERT only leaves this
        // helper, so callers must check HasFatalFailure before they touch the fakes, which may not
        // exist.
        display.ServeFakes();
        device.AdoptDirectDraw(&display.shim, false);
        ASSERT_EQ(0, device.CreateGdiScreen(canvas, width, height, 32, canvasMode));
        ASSERT_EQ(0, device.AttachGameImage(*canvas));
        device.hardwareCanvasMode = 2;
        device.windowedHardwareCanvas = 1;
        ASSERT_EQ(0, device.ChangeMode(m_window.Handle(), true, false, false));
        ASSERT_EQ(1, device.GetPresentMode());
    }

    testsupport::PresentWindow m_window{64, 48};
};

// A switch to the window makes the back surface first and the primary second. A failure of the
// first answers 5, of the second 4. In the second case the back surface already exists and must be
// given up again, so that the device is not left with half a set.
TEST_F(ScreenWindowMode, SurfacesOnTheWindowAndEachFailingStep) {
    ddimage::ShimmedDisplay display(m_device.DirectDraw(), Xrgb(), 32);
    display.ServeFakes();
    int calls = 0;
    int failAt = 0;
    display.shim.makeSurface = [inner = display.shim.makeSurface, &calls, &failAt](DDSURFACEDESC2* d,
                                                                                   IDirectDrawSurface7** out) {
        if (++calls == failAt) return static_cast<HRESULT>(DDERR_OUTOFMEMORY);
        return inner(d, out);
    };
    ScreenDevice device;
    device.AdoptDirectDraw(&display.shim, false);
    EXPECT_EQ(1, device.ChangeMode(m_window.Handle(), true, false, false)) << "no game size";
    ASSERT_EQ(0, device.SetGameSize(32, 24));
    for (int step : {1, 2}) {
        // The count starts again for each switch, so step means the first or second surface of
        // that switch.
        calls = 0;
        failAt = step;
        EXPECT_EQ(step == 1 ? 5 : 4, device.ChangeMode(m_window.Handle(), true, false, false)) << step;
        EXPECT_EQ(nullptr, device.backSurface);
        EXPECT_EQ(nullptr, device.primarySurface);
        EXPECT_EQ(1, device.RestoreLostSurfaces()) << "after a failed switch";
    }
    calls = 0;
    failAt = 0;
    ASSERT_EQ(0, device.ChangeMode(m_window.Handle(), true, false, false));
    EXPECT_EQ(2, device.displayState);
    EXPECT_EQ(1, device.GetPresentMode());
    EXPECT_EQ(kPixelFormatXrgb32, device.backFormat);
    EXPECT_EQ(32, device.displayDepth);
    EXPECT_NE(nullptr, device.clipper.Clipper());
    EXPECT_EQ(device.DirectDraw(), &display.shim) << "a handed-in object stays";
}

// Recovery has three stages: restore a lost surface in place, make back and primary anew if
// restoring is refused, and give up with 2 if that fails as well. After giving up the answer is 1,
// the same as before a mode was ever set.
TEST_F(ScreenWindowMode, LostSurfacesAreRestoredOrMadeAnew) {
    ddimage::ShimmedDisplay display(m_device.DirectDraw(), Xrgb(), 32);
    display.ServeFakes();
    ScreenDevice device;
    device.AdoptDirectDraw(&display.shim, false);
    EXPECT_EQ(1, device.RestoreLostSurfaces()) << "no mode set";
    ASSERT_EQ(0, device.SetGameSize(32, 24));
    ASSERT_EQ(0, device.ChangeMode(m_window.Handle(), true, false, false));
    // The fake is held through a pointer in the list and stays there after the device lets go of
    // it, so this raw pointer can still be compared once new surfaces have been added.
    FakeDdSurface* back = display.fakes[0].get();
    EXPECT_EQ(0, device.RestoreLostSurfaces()) << "nothing lost";
    EXPECT_EQ(0, back->restores);

    back->lost = true;
    EXPECT_EQ(0, device.RestoreLostSurfaces());
    EXPECT_EQ(1, back->restores);
    EXPECT_EQ(back->Interface(), device.backSurface);

    // One surface that refuses to be restored is enough to have both replaced.
    back->lost = true;
    back->restoreAnswer = DDERR_GENERIC;
    const std::size_t before = display.fakes.size();
    EXPECT_EQ(0, device.RestoreLostSurfaces());
    EXPECT_EQ(before + 2, display.fakes.size()) << "back and primary made anew";
    EXPECT_NE(back->Interface(), device.backSurface);

    // The primary is made after the back surface, so the newest fake is the primary. Its restore
    // is refused and surface creation now fails, which closes both ways back.
    display.fakes.back()->lost = true;  // the new primary
    display.fakes.back()->restoreAnswer = DDERR_GENERIC;
    display.shim.failing = testsupport::DisplayShim::Call::kCreateSurface;
    display.shim.makeSurface = nullptr;
    EXPECT_EQ(2, device.RestoreLostSurfaces());
    EXPECT_EQ(nullptr, device.backSurface);
    EXPECT_EQ(1, device.RestoreLostSurfaces()) << "until the next switch";
}

// In the window, hardware mode 2 without the windowed flag leaves the canvas to GDI, and no
// DirectDraw object is made.
TEST_F(ScreenWindowMode, CanvasInAWindowIsPresentedByGdi) {
    ScreenDevice device;
    GdiScreen* canvas = nullptr;
    ASSERT_EQ(0, device.CreateGdiScreen(&canvas, 32, 24, 32, 0));
    ASSERT_EQ(0, device.AttachGameImage(canvas));
    device.hardwareCanvasMode = 2;  // DirectDraw only with the windowed flag
    ASSERT_EQ(0, device.ChangeMode(m_window.Handle(), true, false, false));
    EXPECT_EQ(0, device.GetPresentMode());
    EXPECT_EQ(nullptr, device.DirectDraw());
    EXPECT_EQ(0, device.RestoreLostSurfaces()) << "GDI presentation has nothing to lose";

    HDC dc = canvas->PresentSourceDC();
    ASSERT_NE(nullptr, dc);
    RECT all{0, 0, 32, 24};
    HBRUSH red = CreateSolidBrush(RGB(200, 10, 20));
    FillRect(dc, &all, red);
    DeleteObject(red);
    // GDI may batch drawing calls, so they are flushed before the canvas's pixels are relied on.
    GdiFlush();
    // The window gets a colour the canvas does not contain, so a pixel the present did not touch
    // can be told from one it wrote.
    ASSERT_TRUE(m_window.Fill(0x00FF00));
    ASSERT_EQ(0, device.Present());
    std::vector<std::uint32_t> pixels = m_window.ReadBack();
    ASSERT_EQ(64u * 48u, pixels.size());
    // RGB(200, 10, 20) reads back as 0xC80A14, with red in the high byte; the mask drops the
    // fourth byte. An index is row * 64 + column, so 23 * 64 + 31 is the game's last pixel, and 24
    // * 64 + 31 and 32 are the first ones below it and to its right.
    EXPECT_EQ(0xC80A14u, pixels[0] & 0xFFFFFF);
    EXPECT_EQ(0xC80A14u, pixels[23 * 64 + 31] & 0xFFFFFF);
    EXPECT_EQ(0x00FF00u, pixels[24 * 64 + 31] & 0xFFFFFF) << "below the game";
    EXPECT_EQ(0x00FF00u, pixels[32] & 0xFFFFFF) << "right of the game";

    // A repaint larger than the game touches only the game area.
    ASSERT_TRUE(m_window.Fill(0x0000FF));
    PAINTSTRUCT paint = {};
    // The rectangle starts at negative coordinates and covers the whole window. It has to be cut
    // to 0,0 to 32,24, or the blue outside the game would be overwritten.
    paint.rcPaint = RECT{-5, -5, 64, 48};
    HDC windowDc = GetDC(m_window.Handle());
    EXPECT_EQ(S_OK, device.PresentRect(windowDc, paint));
    ReleaseDC(m_window.Handle(), windowDc);
    pixels = m_window.ReadBack();
    ASSERT_EQ(64u * 48u, pixels.size());
    EXPECT_EQ(0xC80A14u, pixels[0] & 0xFFFFFF);
    EXPECT_EQ(0x0000FFu, pixels[24 * 64] & 0xFFFFFF);
    EXPECT_EQ(0x0000FFu, pixels[63] & 0xFFFFFF);
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE

#include "framework/system/report_values.h"
#include "graphics/screen/game_screen_device.h"

namespace SORAHANE_TEST_FILE {
namespace {

TEST(GameScreenDeviceSettings, ChoicesReachTheDeviceAndTheMonitorListing) {
    GameScreenDevice screen;
    ScreenDisplaySettings settings;
    settings.changeResolution = true;  // no mode of the game's width on this display
    settings.monitorChoice = 9;        // beyond the list: the first monitor
    settings.depth = 16;
    settings.enlargedMethod = 3;
    settings.methodAlsoInWindow = true;
    settings.powerOfTwoTextures = true;
    settings.smoothScaling = false;
    settings.transferThroughDc = true;
    // The settings go in before the enumeration, which then settles the monitor, the mode change
    // and the depth in one call.
    screen.TakeDisplaySettings(settings);
    const ScreenDevice& d = screen.Device();
    EXPECT_EQ(3, d.hardwareCanvasMode);
    EXPECT_EQ(1, d.windowedHardwareCanvas);
    EXPECT_EQ(1, d.powerOfTwoTextures);
    EXPECT_EQ(0, d.smoothScaling);
    EXPECT_EQ(1, d.transferThroughDc);
    // A game 40 pixels wide matches no mode, so the mode change asked for in the settings is
    // dropped and full screen uses the desktop's own depth and size.
    ASSERT_EQ(0, screen.EnumerateDisplayModes(40, 30)) << "the desktop serves full screen without a mode change";
    ASSERT_FALSE(d.Monitors().empty());
    EXPECT_EQ(&d.Monitors()[0], d.CurrentMonitor());
    EXPECT_EQ(0, d.changeModeForFullScreen);
    HDC desktop = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(desktop, BITSPIXEL), d.fullScreenDepth) << "the desktop's depth, not the asked one";
    ReleaseDC(nullptr, desktop);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), d.displaySize.cx);
}

TEST_F(ScreenWindowMode, GameDeviceInAWindowWithACanvas) {
    GameScreenDevice screen;
    ASSERT_EQ(0, screen.CreateCanvas(32, 24, false));
    // The second argument has the opposite sense to the one of ScreenDevice::ChangeMode: here
    // false asks for the window, there true does.
    ASSERT_EQ(0, screen.ChangeMode(m_window.Handle(), false, 0, 0));
    EXPECT_FALSE(screen.IsFullScreen());
    EXPECT_EQ(2, screen.ScreenMode());
    ASSERT_TRUE(m_window.Fill(0x00FF00));
    EXPECT_EQ(0, screen.PresentGdi());
    std::vector<std::uint32_t> pixels = m_window.ReadBack();
    ASSERT_EQ(64u * 48u, pixels.size());
    // Row 5, column 5 lies inside the 32x24 game, while row 30, column 40 lies outside it and
    // keeps the fill colour.
    EXPECT_EQ(0u, pixels[5 * 64 + 5] & 0xFFFFFF) << "the new canvas is black";
    EXPECT_EQ(0x00FF00u, pixels[30 * 64 + 40] & 0xFFFFFF);
    ReportScreenValues values;
    screen.FillReportValues(values);
    EXPECT_FALSE(values.hasDirectDraw);
    EXPECT_EQ(0, values.presentMode);
    EXPECT_EQ(2, values.screenMode);
    EXPECT_EQ(0, screen.RestoreLostSurfaces());
    // Script-wide releases leave the display canvas alone.
    screen.Device().DestroyAllObjects();
    EXPECT_EQ(1, screen.Device().SurfaceCount());
    // Presenting once more shows that the canvas is still usable after the release, not merely
    // still counted.
    EXPECT_EQ(0, screen.PresentGdi());
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE

namespace SORAHANE_TEST_FILE {
namespace {

// A 32x24 game on a 64x64 display is scaled by 2 to 64x48. The 16 spare rows are split evenly, so
// the picture fills rows 8 to 56.
TEST_F(ScreenWindowMode, FullScreenLetterboxAndBack) {
    ddimage::ShimmedDisplay display(m_device.DirectDraw(), Xrgb(), 32);
    display.ServeFakes();
    ScreenDevice device;
    device.AdoptDirectDraw(&display.shim, false);
    ASSERT_EQ(0, device.SetGameSize(32, 24));
    ASSERT_EQ(0, device.SetLetterbox(64, 64, false));
    // The second argument is false for full screen, and here the letterbox set above comes into
    // use.
    ASSERT_EQ(0, device.ChangeMode(m_window.Handle(), false, false, false));
    EXPECT_EQ(1, device.displayState);
    EXPECT_EQ(1, device.letterboxInUse);
    EXPECT_EQ(1, device.GetPresentMode());
    ASSERT_EQ(2u, display.fakes.size());
    FakeDdSurface* primary = display.fakes[1].get();
    // The blits that clear the primary are counted in blts. The list of presents is still empty at
    // this point, as its size of 1 after the first present shows.
    EXPECT_EQ(3, primary->blts) << "both bars and the whole primary filled black";
    EXPECT_EQ(0u, primary->fillColour);
    primary->presentAnswers = {DD_OK};
    ASSERT_EQ(0, device.PresentBackBuffer());
    ASSERT_EQ(1u, primary->presents.size());
    EXPECT_EQ(8, primary->presents[0].dest.top);
    EXPECT_EQ(56, primary->presents[0].dest.bottom);
    EXPECT_EQ(64, primary->presents[0].dest.right);

    // Back in the window the game is shown unscaled, so the letterbox must no longer be in use.
    ASSERT_EQ(0, device.ChangeMode(m_window.Handle(), true, false, false));
    EXPECT_EQ(2, device.displayState);
    EXPECT_EQ(0, device.letterboxInUse);
}

TEST_F(ScreenWindowMode, FullScreenCanvasWithoutLetterboxUsesGdi) {
    ddimage::ShimmedDisplay display(m_device.DirectDraw(), Xrgb(), 32);
    display.ServeFakes();
    ScreenDevice device;
    device.AdoptDirectDraw(&display.shim, false);
    GdiScreen* canvas = nullptr;
    ASSERT_EQ(0, device.CreateGdiScreen(&canvas, 32, 24, 32, 0));
    ASSERT_EQ(0, device.AttachGameImage(canvas));
    // Without a letterbox the full-screen canvas has nothing to be scaled for. It goes out by GDI,
    // present mode 0, and no surfaces are made.
    device.ClearLetterbox();
    ASSERT_EQ(0, device.ChangeMode(m_window.Handle(), false, false, false));
    EXPECT_EQ(1, device.displayState);
    EXPECT_EQ(0, device.GetPresentMode());
    EXPECT_TRUE(display.fakes.empty()) << "no surfaces";
    // The DirectDraw object stays for the display mode, but there is no back surface to restore.
    ASSERT_NE(nullptr, device.DirectDraw());
    // The canvas in a window without a DirectDraw object answers 0 to the same call. Here the
    // object exists, so the missing back surface is reported with 1.
    EXPECT_EQ(1, device.RestoreLostSurfaces());
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE

namespace SORAHANE_TEST_FILE {
namespace {

TEST_F(ScreenWindowMode, CanvasThroughTheBackSurface) {
    // The display is declared before the device, so it is destroyed after it and the device can
    // still release its surfaces.
    ddimage::ShimmedDisplay display(m_device.DirectDraw(), Xrgb(), 32);
    ScreenDevice device;
    GdiScreen* canvas = nullptr;
    StartWindowedCanvas(display, device, &canvas, 32, 24, 0);
    if (HasFatalFailure()) return;
    FakeDdSurface* back = display.fakes[0].get();
    FakeDdSurface* primary = display.fakes[1].get();

    primary->presentAnswers = {DD_OK, DD_OK};
    ASSERT_EQ(0, device.Present());
    ASSERT_EQ(1u, primary->presents.size()) << "the whole canvas, then the blit";
    EXPECT_EQ(DWORD{DDBLT_ASYNC}, primary->presents[0].flags);
    EXPECT_GT(back->locks, 0);
    // The new canvas's own dirty area may still go out once; after that nothing changes.
    ASSERT_EQ(0, device.Present());
    // The count is taken after the second present, because whether that one blits is left open;
    // from here on it must stand still.
    const std::size_t settled = primary->presents.size();
    ASSERT_EQ(0, device.Present());
    EXPECT_EQ(settled, primary->presents.size()) << "nothing changed: nothing blitted";

    device.AttachGameImage(canvas);  // marks the canvas whole again
    // The primary is lost during the blit. Present restores both surfaces and answers 0, although
    // this frame did not reach the screen.
    primary->presentAnswers = {DDERR_SURFACELOST};
    EXPECT_EQ(0, device.Present());
    EXPECT_EQ(1, primary->restores);
    EXPECT_EQ(1, back->restores);
    // Nothing was drawn since the lost frame, so the fact that a blit is tried at all shows that
    // the canvas is still pending. Present reports the failed blit with 4, whereas
    // PresentBackBuffer answers 0 to the same failure. The lost blit and this one make the two
    // added to settled.
    primary->presentAnswers = {DDERR_GENERIC};
    EXPECT_EQ(4, device.Present()) << "the lost frame's whole canvas is transferred again";
    EXPECT_EQ(settled + 2, primary->presents.size());
}

// A sprite moving over the canvas: the primary gets only the rectangles that changed, the
// sprite's old and new places, as the GDI screen presents them; a frame with nothing changed
// sends nothing, and device drawables on the back surface bring back the whole blit.
TEST_F(ScreenWindowMode, OnlyTheChangedRectanglesReachThePrimary) {
    ddimage::ShimmedDisplay display(m_device.DirectDraw(), Xrgb(), 32);
    ScreenDevice device;
    GdiScreen* canvas = nullptr;
    StartWindowedCanvas(display, device, &canvas, 64, 48, 1);
    if (HasFatalFailure()) return;
    FakeDdSurface* primary = display.fakes[1].get();
    // One present may take several blits, so there is a generous stock of successful answers for
    // the whole test.
    primary->presentAnswers.assign(64, DD_OK);

    MathTables tables;
    // The global points at a local object. The Restore guard below clears it on each way out of
    // the test, including an ASSERT that returns early, and runs before the tables are destroyed.
    g_mathTables = &tables;
    testsupport::PixelConfigScope library(testsupport::PixelConfig::LibraryPortable);
    ASSERT_TRUE(library.Ready()) << "qmxgl.dll did not load";
    struct Restore {
        ~Restore() { g_mathTables = nullptr; }
    } restore;
    Image picture;
    ASSERT_EQ(0, picture.Create(8, 8, 32, 0));
    Sprite sprite;
    ASSERT_EQ(0, sprite.SetImage(&picture, nullptr, 10, 10));
    canvas->GetCanvas()->Sprites().Add(&sprite, 1, 0);
    ASSERT_EQ(0, device.Present());
    ASSERT_EQ(1u, primary->presents.size()) << "the first present sends the whole canvas";
    // The first blit covers the whole game in the primary's coordinates. Its left and top serve
    // further down as the offset from canvas to primary.
    const RECT whole = primary->presents[0].dest;
    EXPECT_EQ(64, whole.right - whole.left);
    EXPECT_EQ(48, whole.bottom - whole.top);
    ASSERT_EQ(0, device.Present());
    const std::size_t settled = primary->presents.size();
    ASSERT_EQ(0, device.Present());
    EXPECT_EQ(settled, primary->presents.size()) << "a frame with nothing changed sends nothing";
    // So a window shown again (restored, moved back, uncovered) gets its game from the paint:
    // the whole game area, from the back surface, which holds the last frame whole.
    PAINTSTRUCT paint = {};
    paint.rcPaint = RECT{0, 0, 64, 48};
    // No device context is needed here: with surfaces in use the repaint goes from the back
    // surface to the primary.
    ASSERT_EQ(S_OK, device.PresentRect(nullptr, paint));
    ASSERT_EQ(settled + 1, primary->presents.size());
    EXPECT_TRUE(EqualRect(&whole, &primary->presents.back().dest));

    // A blit the busy display refuses is not waited for: the frame is skipped, and as its
    // changes never reached the primary, the next frame sends the whole canvas.
    sprite.SetPosition(sprite.X() + 1, sprite.Y());
    // Answers are taken from the front, so the busy one is put before the remaining stock and
    // meets the very next blit.
    primary->presentAnswers.insert(primary->presentAnswers.begin(), DDERR_WASSTILLDRAWING);
    std::size_t sent = primary->presents.size();
    EXPECT_EQ(4, device.Present());
    ASSERT_EQ(sent + 1, primary->presents.size()) << "tried once";
    EXPECT_EQ(DWORD{DDBLT_ASYNC}, primary->presents.back().flags);
    sent = primary->presents.size();
    // The sprite has not moved since the refused frame. A present that looked only at new changes
    // would send nothing and leave the primary out of date.
    ASSERT_EQ(0, device.Present());
    ASSERT_EQ(sent + 1, primary->presents.size());
    EXPECT_TRUE(EqualRect(&whole, &primary->presents.back().dest));

    // Each step moves the 8x8 sprite by 3 and 2, so its old and new places together span 11x10
    // pixels. Every blit must lie inside that span. Their areas must add up to at least 64, the
    // new place, and at most 256, which leaves room for overlapping rectangles but not for the
    // 3072 pixels of the whole canvas.
    for (int step = 0; step < 5; ++step) {
        const RECT before = {sprite.X(), sprite.Y(), sprite.X() + 8, sprite.Y() + 8};
        sprite.SetPosition(sprite.X() + 3, sprite.Y() + 2);
        const RECT after = {sprite.X(), sprite.Y(), sprite.X() + 8, sprite.Y() + 8};
        RECT both;
        UnionRect(&both, &before, &after);
        OffsetRect(&both, whole.left, whole.top);
        const std::size_t first = primary->presents.size();
        // The device adds up the pixels it blits to the primary. Starting from 0 lets the total be
        // compared with the areas of this step's blits.
        device.primaryBlitPixels = 0;
        ASSERT_EQ(0, device.Present());
        ASSERT_GT(primary->presents.size(), first) << "step " << step;
        std::uint64_t pixels = 0;
        for (std::size_t i = first; i < primary->presents.size(); ++i) {
            const RECT& d = primary->presents[i].dest;
            RECT inside;
            IntersectRect(&inside, &d, &both);
            EXPECT_TRUE(EqualRect(&inside, &d)) << "step " << step << ": a blit outside the sprite's places";
            pixels += static_cast<std::uint64_t>(d.right - d.left) * (d.bottom - d.top);
        }
        EXPECT_EQ(pixels, device.primaryBlitPixels);
        EXPECT_LE(pixels, 2u * (64 + 64)) << "step " << step;
        EXPECT_GE(pixels, 64u) << "step " << step << ": the sprite's new place at least";
    }

    // A drawable of the device's own list draws on the back surface: the whole blit again.
    ColourRectSprite mark;
    ASSERT_EQ(0, device.DrawingList().InsertAfterEquals(&mark, 1, 0));
    // The sprite's move alone would give small rectangles, so the single whole blit expected below
    // comes from the drawable in the device's list.
    sprite.SetPosition(0, 0);
    const std::size_t first = primary->presents.size();
    ASSERT_EQ(0, device.Present());
    ASSERT_EQ(first + 1, primary->presents.size());
    EXPECT_TRUE(EqualRect(&whole, &primary->presents[first].dest));
    // The mark and the sprite are locals declared after the device and are destroyed before it, so
    // they are taken off its lists while they still exist.
    device.DrawingList().Remove(&mark);
    canvas->GetCanvas()->Sprites().Remove(&sprite);
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE

namespace SORAHANE_TEST_FILE {
namespace {

// In full screen a window menu takes up the top of the screen, so a repaint moves down by its
// height. The test repaints with the menu and again without it. Columns -4 to 100 are cut to the
// game's 0 to 32 in the first case, and rows 2 to 10 become 2 and 10 plus the menu height.
TEST_F(ScreenWindowMode, FullScreenRepaintMovesBelowTheWindowMenu) {
    FakeDdSurface primary(8, 8, Xrgb());
    FakeDdSurface back(8, 8, Xrgb());
    primary.presentAnswers = {DD_OK, DD_OK};
    HMENU menu = CreateMenu();
    AppendMenuA(menu, MF_STRING, 1, "Game");
    ASSERT_TRUE(SetMenu(m_window.Handle(), menu));
    {
        ScreenDevice device;
        ASSERT_EQ(0, device.SetGameSize(32, 24));
        device.window = m_window.Handle();
        device.displayState = 1;
        device.primarySurface = primary.Interface();
        device.backSurface = back.Interface();
        primary.references = back.references = 2;
        PAINTSTRUCT paint = {};
        paint.rcPaint = RECT{-4, 2, 100, 10};
        ASSERT_EQ(S_OK, device.PresentRect(nullptr, paint));
        // Taking the menu off the window also means the window no longer destroys it, hence the
        // DestroyMenu below.
        SetMenu(m_window.Handle(), nullptr);
        ASSERT_EQ(S_OK, device.PresentRect(nullptr, paint));
    }
    DestroyMenu(menu);
    ASSERT_EQ(2u, primary.presents.size());
    const int menuHeight = GetSystemMetrics(SM_CYMENU);
    const RECT& moved = primary.presents[0].dest;
    EXPECT_EQ(0, moved.left);
    EXPECT_EQ(32, moved.right) << "clipped to the game";
    EXPECT_EQ(2 + menuHeight, moved.top);
    EXPECT_EQ(10 + menuHeight, moved.bottom);
    // A repaint waits for a busy display, unlike a frame, which is sent with DDBLT_ASYNC and
    // skipped when refused.
    EXPECT_EQ(DWORD{DDBLT_WAIT}, primary.presents[0].flags);
    EXPECT_EQ(2, primary.presents[1].dest.top) << "no menu: not moved";
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE

namespace SORAHANE_TEST_FILE {
namespace {

// A display canvas presented through the back surface's device context, on fake surfaces.
struct CanvasByDc {
    // The display stands before the device because members are destroyed in reverse order: the
    // device lets go of its surfaces while the display still exists.
    ddimage::ShimmedDisplay display;
    ScreenDevice device;
    FakeDdSurface* back = nullptr;
    FakeDdSurface* primary = nullptr;

    // The checks are EXPECT and not ASSERT, since ASSERT returns a value from the function it
    // stands in and a constructor cannot do that. fakes[0] is the back surface and fakes[1] the
    // primary, in the order ChangeMode makes them.
    CanvasByDc(IDirectDraw7* real, HWND window) : display(real, Xrgb(), 32) {
        display.ServeFakes();
        device.AdoptDirectDraw(&display.shim, false);
        GdiScreen* canvas = nullptr;
        EXPECT_EQ(0, device.CreateGdiScreen(&canvas, 32, 24, 32, 0));
        EXPECT_EQ(0, device.AttachGameImage(canvas));
        device.hardwareCanvasMode = 2;
        device.windowedHardwareCanvas = 1;
        device.transferThroughDc = 1;
        EXPECT_EQ(0, device.ChangeMode(window, true, false, false));
        back = display.fakes[0].get();
        primary = display.fakes[1].get();
    }
};

TEST_F(ScreenWindowMode, CanvasThroughTheBackSurfacesDeviceContext) {
    // dcAnswers are what the back surface gives when asked for its device context, one answer per
    // request. blitted says whether the frame gets as far as the primary at all.
    struct Row {
        const char* name;
        std::vector<HRESULT> dcAnswers;
        std::int32_t result;
        int restores;
        bool blitted;
    };
    // A lost surface or a wrong mode earns one restore and one more request; a second loss ends
    // with 2. Any other failure ends with 2 at once, without a restore.
    const Row rows[] = {
        {"device context at once", {DD_OK}, 0, 0, true},
        {"lost, restored, whole canvas", {DDERR_SURFACELOST, DD_OK}, 0, 1, true},
        {"wrong mode, restored", {DDERR_WRONGMODE, DD_OK}, 0, 1, true},
        {"lost twice", {DDERR_SURFACELOST, DDERR_SURFACELOST}, 2, 1, false},
        {"other failure", {DDERR_GENERIC}, 2, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CanvasByDc c(m_device.DirectDraw(), m_window.Handle());
        // The first frames go out whole (the new canvas's own dirty area may follow once); then
        // nothing changes.
        c.back->dcAnswers = {DD_OK, DD_OK, DD_OK};
        c.primary->presentAnswers = {DD_OK, DD_OK};
        for (int i = 0; i < 3; ++i) ASSERT_EQ(0, c.device.Present()) << i;
        const std::size_t settled = c.primary->presents.size();
        c.back->dcAnswers = row.dcAnswers;
        c.primary->presentAnswers = {DD_OK};
        // The canvas is unchanged by now, yet the device context is still asked for; otherwise the
        // failing rows could not answer 2.
        EXPECT_EQ(row.result, c.device.Present());
        EXPECT_EQ(row.restores, c.back->restores);
        // Rows with two answers begin with a loss. After a successful restore the back surface's
        // content is gone, so the whole canvas is sent and the count rises by one. The first row
        // succeeds too but has nothing new to send, so its count stays at settled.
        const bool lostFirst = row.dcAnswers.size() > 1;
        // Only a restored surface sends the unchanged canvas again.
        EXPECT_EQ(row.blitted && lostFirst ? settled + 1 : settled, c.primary->presents.size());
    }
}

// With presentWait 1 the device first asks whether the display is in the vertical blank. Outside
// it, it waits once for the blank; inside it, it blits at once, since waiting would cost most of
// another frame.
TEST_F(ScreenWindowMode, VerticalBlankWaitOnlyOutsideTheBlank) {
    for (const int inBlank : {0, 1}) {
        SCOPED_TRACE(inBlank ? "in the blank" : "outside the blank");
        ddimage::ShimmedDisplay display(m_device.DirectDraw(), Xrgb(), 32);
        display.ServeFakes();
        display.shim.blankStatus = inBlank;
        ScreenDevice device;
        device.AdoptDirectDraw(&display.shim, false);
        ASSERT_EQ(0, device.SetGameSize(32, 24));
        ASSERT_EQ(0, device.ChangeMode(m_window.Handle(), true, false, false));
        FakeDdSurface* primary = display.fakes[1].get();
        primary->presentAnswers = {DD_OK, DD_OK};
        ASSERT_EQ(0, device.PresentBackBuffer());
        EXPECT_EQ(0, display.shim.blankWaits) << "presentWait 0 never waits";
        device.presentWait = 1;
        ASSERT_EQ(0, device.PresentBackBuffer());
        EXPECT_EQ(inBlank ? 0 : 1, display.shim.blankWaits);
    }
}

// The test makes its two surfaces even at 8 bits a pixel but draws nothing on them, and reports
// that filtering is not available. Both surfaces are released again, which their reference counts
// of 0 show.
TEST_F(ScreenWindowMode, StretchTestOnlyOnceAndNotBelowSixteenBits) {
    ddimage::ShimmedDisplay display(m_device.DirectDraw(), testsupport::RgbFormat(8, 0, 0, 0, 0), 8);
    display.ServeFakes();
    ScreenDevice device;
    device.AdoptDirectDraw(&display.shim, false);
    EXPECT_FALSE(device.TestStretchFiltering());
    // The outcome is remembered here, so the second call below answers from it and makes no
    // further surfaces.
    EXPECT_EQ(1, device.stretchFilterResult);
    EXPECT_EQ(2u, display.fakes.size());
    EXPECT_EQ(0, display.fakes[0]->blts) << "8 bits a pixel: no stripes";
    EXPECT_EQ(0, display.fakes[0]->references);
    EXPECT_EQ(0, display.fakes[1]->references);
    EXPECT_FALSE(device.TestStretchFiltering());
    EXPECT_EQ(2u, display.fakes.size()) << "tested once";
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE

#include <atomic>
#include <thread>

namespace SORAHANE_TEST_FILE {
namespace {

// The presenter thread draws and presents frames while the window's own thread repaints from the
// same canvas. Neither call may fail, and the last frame must be what remains in the window.
TEST_F(ScreenWindowMode, WindowThreadRepaintsWhileAnotherThreadPresents) {
    ScreenDevice device;
    GdiScreen* canvas = nullptr;
    ASSERT_EQ(0, device.CreateGdiScreen(&canvas, 32, 24, 32, 0));
    ASSERT_EQ(0, device.AttachGameImage(canvas));
    ASSERT_EQ(0, device.ChangeMode(m_window.Handle(), true, false, false));
    HDC canvasDc = canvas->PresentSourceDC();
    ASSERT_NE(nullptr, canvasDc);
    const int frames = 3000;
    // Gives each frame a colour of its own, so an old frame left in the window is noticed. The
    // multiplication is unsigned and wraps, which is well defined: frame 0 gives 0 and frame 1
    // gives 0x3779B1.
    auto colourOf = [](int frame) { return static_cast<std::uint32_t>((frame * 2654435761u) & 0xFFFFFF); };
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    // From here to the join no ASSERT may be used: it would return while the thread is still
    // joinable, and destroying such a std::thread ends the program. Failures are therefore counted
    // in an atomic and checked afterwards.
    std::thread presenter([&] {
        for (int frame = 0; frame < frames; ++frame) {
            const std::uint32_t c = colourOf(frame);
            HBRUSH brush = CreateSolidBrush(RGB(c >> 16, (c >> 8) & 0xFF, c & 0xFF));
            RECT all{0, 0, 32, 24};
            FillRect(canvasDc, &all, brush);
            DeleteObject(brush);
            // GDI batches belong to the thread that drew, so the flush has to happen on this
            // thread before the canvas is presented.
            GdiFlush();
            device.AttachGameImage(canvas);  // the whole canvas goes out
            if (device.Present() != 0) ++failures;
        }
        // Set after the last present, so the repaint loop keeps running for as long as frames are
        // still being sent.
        done = true;
    });
    int repaints = 0;
    while (!done) {
        HDC windowDc = GetDC(m_window.Handle());
        PAINTSTRUCT paint = {};
        paint.rcPaint = RECT{0, 0, 64, 48};
        if (device.PresentRect(windowDc, paint) != S_OK) ++failures;
        ReleaseDC(m_window.Handle(), windowDc);
        ++repaints;
        // The window was made by this thread, so only this thread can take its messages from the
        // queue. They are dispatched between repaints so that the window stays responsive to the
        // presenter.
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    }
    presenter.join();
    EXPECT_EQ(0, failures.load());
    EXPECT_GT(repaints, 0);
    const std::vector<std::uint32_t> pixels = m_window.ReadBack();
    ASSERT_EQ(64u * 48u, pixels.size());
    // A repaint may follow the final present, but it shows the same canvas, so the colour is
    // settled whichever came last. The three places are the game's first pixel, one inside and its
    // last, row 23 and column 31.
    const std::uint32_t last = colourOf(frames - 1);
    for (const int at : {0, 5 * 64 + 5, 23 * 64 + 31}) EXPECT_EQ(last, pixels[at] & 0xFFFFFF) << at;
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE

namespace SORAHANE_TEST_FILE {
namespace {

// Hardware canvas mode 3 first asks for a surface with Direct3D caps. If that is refused, the mode
// falls back to 0 and the surfaces are asked for once more without those caps.
TEST_F(ScreenWindowMode, FullScreenScalerSurfacesRetriedOnceWithoutDirect3DCaps) {
    for (const bool secondFails : {false, true}) {
        SCOPED_TRACE(secondFails ? "the retry fails too" : "the retry succeeds");
        ddimage::ShimmedDisplay display(m_device.DirectDraw(), Xrgb(), 32);
        display.ServeFakes();
        std::vector<DWORD> askedCaps;
        display.shim.makeSurface = [inner = display.shim.makeSurface, &askedCaps, secondFails](
                                       DDSURFACEDESC2* d, IDirectDrawSurface7** out) {
            askedCaps.push_back(d->ddsCaps.dwCaps);
            // The first request is refused in both runs, the second only when the retry is to fail
            // as well. The size already counts the present request, as its caps were pushed just
            // before.
            if (askedCaps.size() == 1 || (secondFails && askedCaps.size() == 2))
                return static_cast<HRESULT>(DDERR_OUTOFMEMORY);
            return inner(d, out);
        };
        ScreenDevice device;
        device.AdoptDirectDraw(&display.shim, false);
        GdiScreen* canvas = nullptr;
        ASSERT_EQ(0, device.CreateGdiScreen(&canvas, 32, 24, 32, 0));
        ASSERT_EQ(0, device.AttachGameImage(canvas));
        ASSERT_EQ(0, device.SetLetterbox(64, 64, false));
        device.hardwareCanvasMode = 3;
        // 5 is the same answer a refused back surface gives when switching to the window.
        EXPECT_EQ(secondFails ? 5 : 0, device.ChangeMode(m_window.Handle(), false, false, false));
        ASSERT_GE(askedCaps.size(), 2u);
        EXPECT_NE(0u, askedCaps[0] & DDSCAPS_3DDEVICE) << "first with Direct3D caps";
        EXPECT_EQ(0u, askedCaps[1] & DDSCAPS_3DDEVICE) << "then without";
        // The successful run makes three requests: the refused one, the back surface without
        // Direct3D caps, and the primary. The failing run stops after the second.
        EXPECT_EQ(secondFails ? 2u : 3u, askedCaps.size()) << "one retry only";
        EXPECT_EQ(0, device.hardwareCanvasMode);
        // Even with the mode back at 0, the letterboxed canvas still goes through the surfaces, so
        // a successful retry leaves present mode 1.
        EXPECT_EQ(secondFails ? 0 : 1, device.GetPresentMode());
    }
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
