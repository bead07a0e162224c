// Screen transitions on GdiScreen with a recording transition: strips, the record handed to
// Draw in each mode, the begin codes, the end by Update or Status, hooks, swaps, retries, the
// sprites kept on top, and frames into a fake 5-6-5 surface.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/compose/pixel_format.h"
#include "graphics/sprites/canvas.h"
#include "graphics/surfaces/gdi_screen.h"
#include "tests/graphics/sprites/sprite_fixture.h"
#include "tests/graphics/surfaces/screen_test_support.h"
#include "tests/support/fake_dd_surface.h"
#include "tests/support/recording_transition.h"

namespace {

using spritetest::ProbeDrawable;
using testsupport::FakeDdSurface;
using testsupport::RecordingTransition;

// Runs transitions between two screens of equal size and checks what the screen hands to the
// transition, what reaches the destination and when the run ends. A test links the screens, passes
// a RecordingTransition to BeginTransition and then drives it with presents or steps, while the
// transition logs its blits and plays back scripted Update and Status answers. Once
// BeginTransition returns 0 the screen holds the transition, so a test that reads it past the end
// must take an extra hold first. The strip switch and the two hooks are globals shared by every
// test, so the fixture puts them back around each one.
class TransitionTest : public spritetest::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        g_stripRedraw = true;
    }
    // Clearing the hooks matters beyond tidiness: one test installs a hook that writes through a
    // pointer to its own local, which is gone once that test returns.
    void TearDown() override {
        g_stripRedraw = true;
        g_effectBeginHook = nullptr;
        g_effectEndHook = nullptr;
        LibraryTest::TearDown();
    }
    // This screen and its alternate, both with canvases, of the given size.
    void MakeScreens(std::int32_t width, std::int32_t height, std::int32_t depth = 32) {
        ASSERT_EQ(0, m_screen.Create(width, height, depth, 2));
        ASSERT_EQ(0, m_other.Create(width, height, depth, 2));
        // SetAlternate returns 1 for a partner of another width, so both screens are created at
        // the same size before they are linked.
        ASSERT_EQ(0, m_screen.SetAlternate(&m_other));
        ASSERT_TRUE(screentest::SentinelPicture(m_window, width, height));
    }
    // Presents into the memory picture through its device context, with neither a window nor a
    // surface. The final true asks for changed areas only, and the result is Present's own code, 0
    // for a frame that went out.
    std::int32_t Frame() { return m_screen.Present(nullptr, m_window.MemoryDc(), nullptr, 0, true); }

    GdiScreen m_screen;
    GdiScreen m_other;
    Image m_window;
};

// count strips of height, then the rest.
std::vector<std::int32_t> Strips(std::int32_t height, int count, std::int32_t rest) {
    // The parentheses matter: they give count elements of value height, where braces would give
    // just the two numbers. Strips(16, 12, 8) yields twelve 16s and an 8, which add up to 200.
    std::vector<std::int32_t> out(count, height);
    out.push_back(rest);
    return out;
}

TEST_F(TransitionTest, StripHeightsByScreenWidthWithAShortLastStrip) {
    struct Case {
        std::int32_t width;
        std::uint8_t kind;
        bool strips;
        std::vector<std::int32_t> heights;
    };
    // The widths sit on both sides of 40, 80, 160 and 320, where the strip height halves from 128
    // down to 8. Every list adds up to the 200 rows of the screen, for example 3 * 64 + 8. Kinds 1
    // and 3, and kind 0 with the switch off, get one draw of the full height.
    const Case cases[] = {
        {39, 0, true, {128, 72}}, {40, 0, true, {64, 64, 64, 8}}, {79, 0, true, {64, 64, 64, 8}},
        {80, 0, true, {32, 32, 32, 32, 32, 32, 8}}, {159, 2, true, {32, 32, 32, 32, 32, 32, 8}},
        {160, 0, true, Strips(16, 12, 8)}, {319, 0, true, Strips(16, 12, 8)},
        {320, 0, true, std::vector<std::int32_t>(25, 8)},
        {320, 1, true, {200}}, {320, 3, true, {200}}, {320, 0, false, {200}},
    };
    for (const Case& c : cases) {
        GdiScreen screen, other;
        ASSERT_EQ(0, screen.Create(c.width, 200, 32, 1));
        ASSERT_EQ(0, other.Create(c.width, 200, 32, 1));
        ASSERT_EQ(0, screen.SetAlternate(&other));
        Image window;
        ASSERT_TRUE(screentest::SentinelPicture(window, c.width, 200));
        // The screen takes this object over, so the test does not delete it. It can still be read
        // after the present because nothing here ends the transition.
        auto* t = new RecordingTransition(c.kind);
        ASSERT_EQ(0, screen.BeginTransition(t, kTransitionPictures, false, false));
        // The switch changes after the transition has begun, so the expected heights hold only if
        // the present itself reads it.
        g_stripRedraw = c.strips;
        ASSERT_EQ(0, screen.Present(nullptr, window.MemoryDc(), nullptr, 0, true));
        // Restored before the next case begins. If the assertion above fails, the test returns
        // early and TearDown restores it instead.
        g_stripRedraw = true;
        std::vector<std::int32_t> heights;
        // Holds the sum of the heights so far. Each strip must start exactly there, so a gap or an
        // overlap fails even when the heights are right: at width 39 the starts are 0 and 128.
        std::int32_t y = 0;
        for (const TransitionBlit& b : t->blits) {
            heights.push_back(b.height);
            EXPECT_EQ(y, b.areaY) << c.width;
            EXPECT_EQ(c.width, b.width);
            y += b.height;
        }
        EXPECT_EQ(c.heights, heights) << "width " << c.width << " kind " << int(c.kind);
    }
}

TEST_F(TransitionTest, TheRecordWordsInEachMode) {
    MakeScreens(64, 40);
    Image background, otherBackground;
    ASSERT_EQ(0, background.Create(64, 40, 32, 0));
    // Larger than the screen on purpose. A background only has to cover the screen, and the record
    // must still say 64 wide rather than 80.
    ASSERT_EQ(0, otherBackground.Create(80, 50, 32, 0));
    m_screen.GetCanvas()->SetSource(&background, 0, 0, true);
    m_other.GetCanvas()->SetSource(&otherBackground, 0, 0, true);
    struct Case {
        TransitionMode mode;
        std::uint8_t kind;
        Image* first;
        Image* second;
    };
    // Kinds 0 and 1 receive two pictures, kinds 2 and 3 only the first, with null for the second.
    // Pictures and scenes hand over the screens' own images; backgrounds hand over the canvas
    // sources instead.
    const Case cases[] = {
        {kTransitionPictures, 0, m_screen.GetImage(), m_other.GetImage()},
        {kTransitionPictures, 2, m_screen.GetImage(), nullptr},
        {kTransitionScenes, 1, m_screen.GetImage(), m_other.GetImage()},
        {kTransitionBackgrounds, 0, &background, &otherBackground},
        {kTransitionBackgrounds, 3, &background, nullptr},
    };
    for (const Case& c : cases) {
        auto* t = new RecordingTransition(c.kind);
        ASSERT_EQ(0, m_screen.BeginTransition(t, c.mode, false, false)) << int(c.mode);
        ASSERT_EQ(0, Frame());
        ASSERT_FALSE(t->blits.empty());
        const TransitionBlit& b = t->blits.back();
        // Taken from the record itself, so the check is that target and both sources use the same
        // row as the area. At 64 wide a strip may be 64 rows high, so these 40 rows come as one
        // strip and y is 0.
        const std::int32_t y = b.areaY;
        EXPECT_EQ(m_screen.GetTransitionImage(), b.target);
        EXPECT_EQ(c.first, b.from) << int(c.mode) << " kind " << int(c.kind);
        EXPECT_EQ(c.second, b.to) << int(c.mode) << " kind " << int(c.kind);
        const std::int32_t words[] = {b.areaX, b.width, b.targetX, b.targetY, b.fromX, b.fromY,
                                      b.toX, b.toY};
        // Both backgrounds were set at offset 0, 0, so source and target coordinates are equal.
        const std::int32_t expected[] = {0, 64, 0, y, 0, y, 0, y};
        for (int i = 0; i < 8; ++i) EXPECT_EQ(expected[i], words[i]) << i;
        // This lets go of t and the blits it holds, so b must not be read after it. It also frees
        // the screen for the next case.
        m_screen.EndTransition(false);
    }
}

TEST_F(TransitionTest, BeginCodes) {
    // Refused transitions stay with the caller.
    RecordingTransition kept(0);
    GdiScreen plain;
    // Created with a last argument of 0 and given no alternate, this screen answers 1, not the 2
    // that a missing alternate gives below.
    ASSERT_EQ(0, plain.Create(32, 16, 32, 0));
    EXPECT_EQ(1, plain.BeginTransition(&kept, kTransitionPictures, false, false));
    MakeScreens(32, 16);
    GdiScreen lonely;
    ASSERT_EQ(0, lonely.Create(32, 16, 32, 1));
    EXPECT_EQ(2, lonely.BeginTransition(&kept, kTransitionPictures, false, false));
    GdiScreen noCanvas;
    ASSERT_EQ(0, noCanvas.Create(32, 16, 32, 0));
    ASSERT_EQ(0, lonely.SetAlternate(&noCanvas));
    // A scenes transition needs a canvas on the partner too, and this partner has none.
    EXPECT_EQ(3, lonely.BeginTransition(&kept, kTransitionScenes, false, false));
    // The same call with a null transition returns 0, so null is answered before the partner's
    // missing canvas is looked at.
    EXPECT_EQ(0, lonely.BeginTransition(nullptr, kTransitionScenes, false, false));
    // Backgrounds: none, too small, of another depth, or on the other side missing.
    EXPECT_EQ(4, m_screen.BeginTransition(&kept, kTransitionBackgrounds, false, false));
    Image small, grey, fits;
    // One column short of the 32 the screen needs, the smallest shortfall in width that must be
    // refused.
    ASSERT_EQ(0, small.Create(31, 16, 32, 0));
    ASSERT_EQ(0, grey.Create(32, 16, 8, 0));
    ASSERT_EQ(0, fits.Create(32, 16, 32, 0));
    for (Image* wrong : {&small, &grey}) {
        m_screen.GetCanvas()->SetSource(wrong, 0, 0, false);
        EXPECT_EQ(4, m_screen.BeginTransition(&kept, kTransitionBackgrounds, false, false));
    }
    m_screen.GetCanvas()->SetSource(&fits, 0, 0, false);
    // The own background now fits, but kind 0 also reads the partner's, and m_other has no source
    // set.
    EXPECT_EQ(4, m_screen.BeginTransition(&kept, kTransitionBackgrounds, false, false));
    // Kind 2 reads only the first picture, so the partner's missing background does not stop it.
    RecordingTransition single(2);
    EXPECT_EQ(0, m_screen.BeginTransition(&single, kTransitionBackgrounds, false, false));
    EXPECT_TRUE(m_screen.InTransition());
    single.AddHolder();  // the screen's release lowers the count instead of deleting
    // Has to happen before the test returns: single is a local, while m_screen belongs to the
    // fixture and outlives it.
    m_screen.EndTransition(false);
    MemoryScreen memory;
    ASSERT_EQ(0, memory.CreateSimple(32, 16, 32, true));
    EXPECT_EQ(-1, memory.BeginTransition(&kept, kTransitionPictures, false, false));
}

TEST_F(TransitionTest, ANonzeroUpdateEndsWithoutDrawingAndStatusEndsAfterDrawing) {
    MakeScreens(200, 32);  // two strips of 16 rows a frame
    bool deleted = false;
    auto* t = new RecordingTransition(0, &deleted);
    // One answer per frame: 0 lets the first frame draw its two strips, 5 ends the transition at
    // the second before anything is drawn, so the blit count stays at 2.
    t->updates = {0, 5};
    t->AddHolder();  // kept alive past the end, to be read
    ASSERT_EQ(0, m_screen.BeginTransition(t, kTransitionPictures, false, false));
    ASSERT_EQ(0, Frame());
    EXPECT_EQ(2u, t->blits.size());
    // A present that ends the transition still returns 0.
    EXPECT_EQ(0, Frame());
    EXPECT_FALSE(m_screen.InTransition());
    EXPECT_EQ(2u, t->blits.size());
    EXPECT_EQ(0, t->ExtraHolders());  // the screen released its hold
    EXPECT_FALSE(deleted);
    // The test's own hold is the last one left, so this call deletes the object and sets the flag.
    ReleaseObject(t);
    EXPECT_TRUE(deleted);

    t = new RecordingTransition(0);
    // Status is asked after a frame is drawn. The first frame adds two strips and gets 0, the
    // second adds two more and gets 7, which makes four strips before the end.
    t->statuses = {0, 7};
    t->AddHolder();
    ASSERT_EQ(0, m_screen.BeginTransition(t, kTransitionPictures, false, false));
    ASSERT_EQ(0, Frame());
    EXPECT_TRUE(m_screen.InTransition());
    ASSERT_EQ(0, Frame());
    EXPECT_EQ(4u, t->blits.size());  // the last frame is drawn, then it ends
    EXPECT_FALSE(m_screen.InTransition());
    ReleaseObject(t);
}

// Kept at namespace scope so the hook lambdas can count without capturing anything.
int g_begins = 0;
int g_ends = 0;

TEST_F(TransitionTest, HooksRunOnceEachWayAndOnlyWhenAsked) {
    MakeScreens(32, 16);
    g_begins = g_ends = 0;
    g_effectBeginHook = [] { ++g_begins; };
    g_effectEndHook = [] { ++g_ends; };
    // The last argument asks for the hooks, and the screen remembers it until this transition
    // ends.
    ASSERT_EQ(0, m_screen.BeginTransition(new RecordingTransition(0), kTransitionPictures, false,
                                          true));
    EXPECT_EQ(1, g_begins);
    EXPECT_EQ(0, g_ends);
    // A new transition ends the running one first.
    ASSERT_EQ(0, m_screen.BeginTransition(new RecordingTransition(0), kTransitionPictures, false,
                                          false));
    // The second transition did not ask for hooks, so the begin count stays at 1. The end count
    // rises because the first one did ask, and it is the one being ended here.
    EXPECT_EQ(1, g_begins);
    EXPECT_EQ(1, g_ends);
    m_screen.EndTransition(false);
    // Ending the second transition, begun without hooks, leaves the count alone even though the
    // end hook is still set.
    EXPECT_EQ(1, g_ends);
    g_effectBeginHook = nullptr;  // null hooks are skipped
    ASSERT_EQ(0, m_screen.BeginTransition(new RecordingTransition(0), kTransitionPictures, false,
                                          true));
    m_screen.EndTransition(false);
    EXPECT_EQ(2, g_ends);
}

TEST_F(TransitionTest, SwapAtEndKeepsEachScreensOverlayList) {
    MakeScreens(32, 16);
    Canvas* mine = m_screen.GetCanvas();
    Canvas* theirs = m_other.GetCanvas();
    auto* t = new RecordingTransition(0);
    // A nonzero first answer ends the transition right after its first frame, so a single present
    // reaches the swap.
    t->statuses = {1};
    ASSERT_EQ(0, m_screen.BeginTransition(t, kTransitionScenes, true, false));
    ASSERT_EQ(0, Frame());
    EXPECT_FALSE(m_screen.InTransition());
    EXPECT_EQ(theirs, m_screen.GetCanvas());
    EXPECT_EQ(mine, m_other.GetCanvas());
    // The canvases change places, but overlay lists and images belong to the screens. Each canvas
    // must therefore be pointed at the list and image of the screen that now holds it.
    EXPECT_EQ(m_screen.GetOverlayList(), m_screen.GetCanvas()->Overlay());
    EXPECT_EQ(m_other.GetOverlayList(), m_other.GetCanvas()->Overlay());
    EXPECT_EQ(m_screen.GetImage(), m_screen.GetCanvas()->Target());
    EXPECT_EQ(m_other.GetImage(), m_other.GetCanvas()->Target());
}

TEST_F(TransitionTest, AFailedLockOrDeviceContextIsRetriedAtTheNextPresent) {
    MakeScreens(64, 32);
    FakeDdSurface surface(64, 32, testsupport::RgbFormat(16, 0xF800, 0x07E0, 0x001F, 0));
    auto* t = new RecordingTransition(0);
    ASSERT_EQ(0, m_screen.BeginTransition(t, kTransitionPictures, false, false));
    // A failed lock gives 2 and a present with no destination at all gives 1. In both cases the
    // transition keeps running and draws nothing, so a later present can pick it up.
    surface.failLock = true;
    EXPECT_EQ(2, m_screen.Present(nullptr, nullptr, surface.Interface(), kPixelFormatRgb565, true));
    EXPECT_TRUE(m_screen.InTransition());
    EXPECT_EQ(1, m_screen.Present(nullptr, nullptr, nullptr, 0, true));
    EXPECT_TRUE(m_screen.InTransition());
    EXPECT_TRUE(t->blits.empty());
    surface.failLock = false;
    t->fill = true;
    t->fillValue = 0x00FFFFFF;
    // Forgets the failed attempt, so the next check counts the locks of one good frame: a single
    // lock for the whole frame, matched by one unlock.
    surface.lockCalls = 0;
    EXPECT_EQ(0, m_screen.Present(nullptr, nullptr, surface.Interface(), kPixelFormatRgb565, true));
    EXPECT_EQ(1, surface.lockCalls);
    EXPECT_EQ(surface.locks, surface.unlocks);
    EXPECT_EQ(1u, t->blits.size());  // 64 wide: one strip of 64 rows
    EXPECT_EQ(0xFFFFu, surface.Pixel32(0, 0));
    EXPECT_EQ(0xFFFFu, surface.Pixel32(63, 31));
    EXPECT_TRUE(surface.OnlyAreaWritten(RECT{0, 0, 64, 32}));
}

TEST_F(TransitionTest, FramesIntoASurfaceSmallerThanTheScreenStayInside) {
    MakeScreens(64, 32);
    FakeDdSurface surface(40, 20, testsupport::RgbFormat(16, 0xF800, 0x07E0, 0x001F, 0));
    auto* t = new RecordingTransition(0);
    t->fill = true;
    t->fillValue = 0x00808080;
    ASSERT_EQ(0, m_screen.BeginTransition(t, kTransitionPictures, false, false));
    EXPECT_EQ(0, m_screen.Present(nullptr, nullptr, surface.Interface(), kPixelFormatRgb565, true));
    EXPECT_TRUE(surface.OnlyAreaWritten(RECT{0, 0, 40, 20}));
    // The last pixel inside the surface. 0x80 keeps its top 5, 6 and 5 bits as 16, 32 and 16, and
    // 16 << 11 | 32 << 5 | 16 is 0x8410.
    EXPECT_EQ(0x8410u, surface.Pixel32(39, 19));
}

TEST_F(TransitionTest, EightBitFramesReachTheSurfaceThroughTheBackBuffersPalette) {
    MakeScreens(64, 32, 8);
    std::uint32_t palette[256];
    // A grey ramp running backwards: entry i has 255 - i in each channel. An index mistaken for a
    // grey level then shows up, since 0x7F read as grey would give 0x7BEF in 5-6-5 and not 0x8410.
    for (std::uint32_t i = 0; i < 256; ++i) palette[i] = 0x00FFFFFF - i * 0x010101;
    ASSERT_EQ(0, m_screen.GetImage()->SetPalette(palette, 256, 0));
    FakeDdSurface surface(64, 32, testsupport::RgbFormat(16, 0xF800, 0x07E0, 0x001F, 0));
    auto* t = new RecordingTransition(0);
    t->fill = true;
    t->fillValue = 0x7F;  // entry 0x7F: 0x808080
    ASSERT_EQ(0, m_screen.BeginTransition(t, kTransitionPictures, false, false));
    ASSERT_EQ(0, m_screen.Present(nullptr, nullptr, surface.Interface(), kPixelFormatRgb565, true));
    EXPECT_EQ(0x8410u, surface.Pixel32(0, 0));
    EXPECT_EQ(0x8410u, surface.Pixel32(63, 31));
}

TEST_F(TransitionTest, OverlaySpritesStayOnTopDrawnTailToHead) {
    MakeScreens(64, 48);
    // The two overlap from 10 to 30 in both directions. Pixel 20, 20 tells which one is on top, 5,
    // 5 belongs to the blue one alone and 50, 45 to neither.
    ProbeDrawable back(RECT{0, 0, 30, 30}, 0xFF0000FF);
    ProbeDrawable front(RECT{10, 10, 40, 40}, 0xFFFF0000);
    // The smallest priority is drawn last, on top.
    ASSERT_EQ(0, m_screen.GetOverlayList()->Add(&front, 1, 0));
    ASSERT_EQ(0, m_screen.GetOverlayList()->Add(&back, 2, 0));
    auto* t = new RecordingTransition(0);
    t->fill = true;
    t->fillValue = 0x00123456;
    ASSERT_EQ(0, m_screen.BeginTransition(t, kTransitionPictures, false, false));
    ASSERT_EQ(0, Frame());
    EXPECT_EQ(0xFF0000u, m_window.GetPixel(20, 20) & 0xFFFFFF);
    EXPECT_EQ(0x0000FFu, m_window.GetPixel(5, 5) & 0xFFFFFF);
    EXPECT_EQ(0x123456u, m_window.GetPixel(50, 45) & 0xFFFFFF);
    EXPECT_FALSE(front.clips.empty());
    m_screen.GetCanvas()->SetHideOverlay(true);
    // The probe still holds the clips of the first frame; emptied, it shows whether the hidden
    // overlay was drawn again.
    front.clips.clear();
    ASSERT_EQ(0, Frame());
    EXPECT_TRUE(front.clips.empty());
    EXPECT_EQ(0x123456u, m_window.GetPixel(20, 20) & 0xFFFFFF);
    m_screen.EndTransition(false);
    // The sprites are locals and the list belongs to a fixture screen that outlives them, so they
    // must come off it before the test returns.
    m_screen.GetOverlayList()->Remove(&front);
    m_screen.GetOverlayList()->Remove(&back);
}

TEST_F(TransitionTest, TheAlternateCannotBeDroppedOrChangedWhileATransitionRuns) {
    MakeScreens(32, 16);
    GdiScreen wider;
    ASSERT_EQ(0, wider.Create(33, 16, 32, 1));
    // No transition runs yet, so this refusal is about size alone: 33 columns against 32. A
    // refused call keeps the former alternate.
    EXPECT_EQ(1, m_screen.SetAlternate(&wider));
    EXPECT_EQ(&m_other, m_screen.GetAlternate());
    ASSERT_EQ(0, m_screen.BeginTransition(new RecordingTransition(0), kTransitionPictures, false,
                                          false));
    // Null is refused while a transition runs and accepted once it has ended. A fitting
    // replacement is another matter: a later test swaps one in during a run and gets 0.
    EXPECT_EQ(1, m_screen.SetAlternate(nullptr));
    EXPECT_EQ(0, Frame());
    m_screen.EndTransition(false);
    EXPECT_EQ(0, m_screen.SetAlternate(nullptr));
    EXPECT_EQ(nullptr, m_screen.GetAlternate());
}

TEST_F(TransitionTest, WhatTheEndMarksChanged) {
    MakeScreens(32, 16);
    // Uses up the changes left from creating the screens, so that the counts below come from the
    // end of each transition.
    m_screen.Present(nullptr, m_window.MemoryDc(), nullptr, 0, true);
    ASSERT_EQ(0, m_screen.BeginTransition(new RecordingTransition(0), kTransitionPictures, false,
                                          false));
    m_screen.EndTransition(false);
    EXPECT_EQ(0, m_screen.GetCanvas()->Dirty().Count());
    ASSERT_EQ(0, m_screen.BeginTransition(new RecordingTransition(0), kTransitionScenes, false,
                                          false));
    m_screen.EndTransition(false);
    // A scenes transition leaves one dirty rectangle on the canvas when it ends; a pictures
    // transition leaves none.
    EXPECT_EQ(1, m_screen.GetCanvas()->Dirty().Count());
}

TEST_F(TransitionTest, AfterScenesWithoutSwapTheAlternateShowsItsOverlayAgain) {
    MakeScreens(32, 16);
    ProbeDrawable sprite(RECT{4, 4, 12, 12}, 0xFF00FF00);
    ASSERT_EQ(0, m_other.GetOverlayList()->Add(&sprite, 1, 0));
    Image otherWindow;
    ASSERT_TRUE(screentest::SentinelPicture(otherWindow, 32, 16));
    m_other.Present(nullptr, otherWindow.MemoryDc(), nullptr, 0, true);
    ASSERT_EQ(0x00FF00u, otherWindow.GetPixel(6, 6) & 0xFFFFFF);
    auto* t = new RecordingTransition(0);
    // Two frames are drawn and the second ends the run, with no swap asked for, so m_other keeps
    // its own canvas.
    t->statuses = {0, 1};
    ASSERT_EQ(0, m_screen.BeginTransition(t, kTransitionScenes, false, false));
    ASSERT_EQ(0, Frame());
    ASSERT_EQ(0, Frame());
    ASSERT_FALSE(m_screen.InTransition());
    // A fresh window: only what the alternate's next present copies shows.
    ASSERT_TRUE(screentest::SentinelPicture(otherWindow, 32, 16));
    m_other.Present(nullptr, otherWindow.MemoryDc(), nullptr, 0, true);
    EXPECT_EQ(0x00FF00u, otherWindow.GetPixel(6, 6) & 0xFFFFFF);
    // This pixel lies outside the sprite. It must be copied as well, so the present has to cover
    // more than the sprite's rectangle, or the sentinel colour would remain here.
    EXPECT_EQ(otherWindow.GetPixel(20, 2), m_other.GetImage()->GetPixel(20, 2));
    m_other.GetOverlayList()->Remove(&sprite);
}

TEST_F(TransitionTest, ADepthChangeEndsARunningTransitionFirst) {
    MakeScreens(32, 16);
    int ends = 0;
    // Static, so the lambda can reach the local counter without a capture. It is set anew on each
    // run of the test.
    static int* s_ends;
    s_ends = &ends;
    g_effectEndHook = [] { ++*s_ends; };
    ASSERT_EQ(0, m_screen.BeginTransition(new RecordingTransition(0), kTransitionPictures, false,
                                          true));
    ASSERT_EQ(0, Frame());
    // The depth asked for is the one the screen already has, and the running transition ends all
    // the same.
    ASSERT_EQ(0, m_screen.ChangeDepth(32));
    EXPECT_FALSE(m_screen.InTransition());
    EXPECT_EQ(1, ends);
    // The next present draws no frame through the dropped transition image.
    Frame();
    // A new transition must be able to start after the depth change and draw a frame again.
    ASSERT_EQ(0, m_screen.BeginTransition(new RecordingTransition(0), kTransitionPictures, false,
                                          false));
    EXPECT_EQ(0, Frame());
    m_screen.EndTransition(false);
}

// A picture a transition reads that goes, or changes into one it cannot read, ends the
// transition before it draws again, on the present and on the step of a screen nobody shows,
// for every kind; a picture replaced by a readable one, or a change to a picture it does not
// read, leaves it running.
TEST_F(TransitionTest, APictureThatGoesEndsTheTransitionBeforeItDrawsAgain) {
    enum class Change { OwnBackgroundRemoved, OwnBackgroundReplaced, OwnBackgroundMadeSmaller,
                        PartnersBackgroundRemoved, PartnerReleased, PartnerMadeSmaller,
                        PartnerChanged };
    struct Row {
        const char* name;
        TransitionMode mode;
        Change change;
        bool endsTwoPictureKinds;  // kinds 0 and 1
        bool endsOnePictureKinds;  // kinds 2 and 3
    };
    // Kinds 2 and 3 read only the screen's own side, so no change to the partner ends them.
    // Backgrounds mode depends on the canvas sources and the other two modes on the partner's
    // image, which is why removing the partner's background ends a backgrounds run of kind 0 or 1
    // but not a scenes run.
    const Row rows[] = {
        {"backgrounds, own background removed", kTransitionBackgrounds,
         Change::OwnBackgroundRemoved, true, true},
        {"backgrounds, own background replaced", kTransitionBackgrounds,
         Change::OwnBackgroundReplaced, false, false},
        {"backgrounds, own background replaced by a smaller one", kTransitionBackgrounds,
         Change::OwnBackgroundMadeSmaller, true, true},
        {"backgrounds, partner's background removed", kTransitionBackgrounds,
         Change::PartnersBackgroundRemoved, true, false},
        {"backgrounds, partner released", kTransitionBackgrounds, Change::PartnerReleased, true,
         false},
        {"backgrounds, partner changed", kTransitionBackgrounds, Change::PartnerChanged, false,
         false},
        {"pictures, own background removed", kTransitionPictures, Change::OwnBackgroundRemoved,
         false, false},
        {"pictures, partner released", kTransitionPictures, Change::PartnerReleased, true, false},
        {"pictures, partner made smaller", kTransitionPictures, Change::PartnerMadeSmaller, true,
         false},
        {"pictures, partner changed", kTransitionPictures, Change::PartnerChanged, false, false},
        {"scenes, partner's background removed", kTransitionScenes,
         Change::PartnersBackgroundRemoved, false, false},
        {"scenes, partner released", kTransitionScenes, Change::PartnerReleased, true, false},
        {"scenes, partner made smaller", kTransitionScenes, Change::PartnerMadeSmaller, true,
         false},
        {"scenes, partner changed", kTransitionScenes, Change::PartnerChanged, false, false},
    };
    Image background, otherBackground, replacement, small;
    ASSERT_EQ(0, small.Create(31, 16, 32, 0));
    ASSERT_EQ(0, background.Create(32, 16, 32, 0));
    ASSERT_EQ(0, otherBackground.Create(32, 16, 32, 0));
    ASSERT_EQ(0, replacement.Create(32, 16, 32, 0));
    // Each of the 14 rows runs for four kinds, both presented and stepped, which makes 112 passes.
    for (const Row& row : rows)
        for (std::uint8_t kind = 0; kind < 4; ++kind)
            for (const bool shown : {true, false}) {
                const std::string name = std::string(row.name) + ", kind " + std::to_string(kind) +
                                         (shown ? ", presented" : ", stepped unshown");
                // Rebuilt on every pass, because the one before may have released m_other, shrunk
                // it to 16 by 8 or put another screen in its place.
                MakeScreens(32, 16);
                GdiScreen third;
                ASSERT_EQ(0, third.Create(32, 16, 32, 2));
                m_screen.GetCanvas()->SetSource(&background, 0, 0, true);
                m_other.GetCanvas()->SetSource(&otherBackground, 0, 0, true);
                // The replacement partner brings a background that fits, so a backgrounds
                // transition can go on reading from it.
                third.GetCanvas()->SetSource(&replacement, 0, 0, true);
                auto* t = new RecordingTransition(kind);
                t->AddHolder();  // read after the screen let go of it
                ASSERT_EQ(0, m_screen.BeginTransition(t, row.mode, false, false)) << name;
                // Moves the transition one frame in either way. The step's own result is dropped
                // and 0 returned, so both ways can share one assertion.
                const auto frame = [&] {
                    if (shown) return Frame();
                    m_screen.StepTransition(0);
                    return 0;
                };
                // A frame before the change proves that the transition was drawing, so silence
                // afterwards can only come from the change.
                ASSERT_EQ(0, frame()) << name;
                ASSERT_FALSE(t->blits.empty()) << name;
                switch (row.change) {
                case Change::OwnBackgroundRemoved:
                    m_screen.GetCanvas()->SetSource(nullptr, 0, 0, true);
                    break;
                case Change::OwnBackgroundReplaced:
                    m_screen.GetCanvas()->SetSource(&replacement, 0, 0, true);
                    break;
                case Change::OwnBackgroundMadeSmaller:
                    m_screen.GetCanvas()->SetSource(&small, 0, 0, true);
                    break;
                case Change::PartnersBackgroundRemoved:
                    m_other.GetCanvas()->SetSource(nullptr, 0, 0, true);
                    break;
                case Change::PartnerReleased:
                    m_other.Release();
                    break;
                case Change::PartnerMadeSmaller:
                    ASSERT_EQ(0, m_other.Create(16, 8, 32, 2)) << name;
                    break;
                case Change::PartnerChanged:
                    ASSERT_EQ(0, m_screen.SetAlternate(&third)) << name;
                    break;
                }
                // Leaves only the blits drawn after the change to be judged.
                t->blits.clear();
                ASSERT_EQ(0, frame()) << name;
                // For a released partner in pictures mode, kind 1 must have ended with no blits,
                // while kind 2 must still run and have drawn.
                const bool ends = kind <= 1 ? row.endsTwoPictureKinds : row.endsOnePictureKinds;
                EXPECT_EQ(!ends, m_screen.InTransition()) << name;
                EXPECT_EQ(ends, t->blits.empty()) << name;
                for (const TransitionBlit& b : t->blits) {
                    EXPECT_NE(nullptr, b.from) << name;
                    if (kind <= 1) EXPECT_NE(nullptr, b.to) << name;
                }
                // Also reached when the transition has already ended, where it has nothing left to
                // end.
                m_screen.EndTransition(false);
                // Must follow the end, since null is refused during a run, and must precede the
                // end of the pass, where third is destroyed while m_screen lives on.
                m_screen.SetAlternate(nullptr);
                ReleaseObject(t);
            }
}

// A screen a device sprite shows has its transition moved by that sprite's present: the
// application's step of the screens not shown leaves it for that frame, so it moves once a
// frame; with no present the step moves it.
TEST_F(TransitionTest, APresentedTransitionIsNotSteppedAgainInTheSameFrame) {
    MakeScreens(32, 16);
    auto* t = new RecordingTransition(0);
    t->AddHolder();
    ASSERT_EQ(0, m_screen.BeginTransition(t, kTransitionPictures, false, false));
    ASSERT_EQ(0, Frame());
    EXPECT_EQ(1, t->updateCalls);
    // The present marked this frame as moved, and the first step uses that mark up. The second
    // step finds none and calls Update, taking the count from 1 to 2.
    ScreenCore::StepUnshownTransitions(nullptr, 0);
    EXPECT_EQ(1, t->updateCalls) << "stepped again after its present";
    ScreenCore::StepUnshownTransitions(nullptr, 0);
    EXPECT_EQ(2, t->updateCalls) << "a frame with no present steps it";
    m_screen.EndTransition(false);
    ReleaseObject(t);
}

// The step of a screen nobody shows redraws its partner's canvas for a scenes frame; when the
// partner is the shown screen, what changed on it is still there for its own present.
TEST_F(TransitionTest, TheHiddenStepLeavesThePartnersChangesToItsPresent) {
    MakeScreens(32, 16);
    // Clears what creating the screen left pending, so the region read below comes from the
    // rectangle invalidated next.
    ASSERT_EQ(0, m_other.Present(nullptr, m_window.MemoryDc(), nullptr, 0, true));
    const RECT changed = {4, 2, 12, 10};
    m_other.GetCanvas()->InvalidateRect(&changed);
    const std::vector<RECT> before = m_other.GetCanvas()->PendingRegion();
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(0, m_screen.BeginTransition(new RecordingTransition(0), kTransitionScenes, false, false));
    // m_screen is never presented here, so this step alone draws the scenes frame and redraws
    // m_other's canvas for it.
    ASSERT_TRUE(m_screen.StepTransition(0));
    const std::vector<RECT> after = m_other.GetCanvas()->PendingRegion();
    // Sizes are compared first so the loop can index both lists. Had the step used up the changes,
    // m_other's next present would not copy them to its window.
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(EqualRect(&before[i], &after[i])) << i;
    m_screen.EndTransition(false);
}

}  // namespace
