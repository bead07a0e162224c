// The DirectDraw screen on Wine's DirectDraw and on 16- and 24-bit displays of the display shim:
// updates of changed rectangles and whole frames through the device context (DIB back buffer) and
// through a lock (plain back buffer), canvas results, transition frames, colour keys and Restore.
// Fake surfaces stand in where a lock must fail.
#include "graphics/surfaces/direct_draw_screen.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "graphics/compose/pixel_format.h"
#include "graphics/sprites/canvas.h"
#include "graphics/surfaces/gdi_screen.h"
#include "tests/graphics/surfaces/direct_draw_image_fixture.h"
#include "tests/support/recording_transition.h"

namespace SORAHANE_TEST_FILE {
namespace {

using namespace ddimage;
using testsupport::RecordingTransition;

// Sets DibBackBufferSwitch for the life of the object.
class BackBufferSwitch {
public:
    // The old value is saved in the initializer list, before the body overwrites it, so the
    // destructor can put it back even when a failed ASSERT leaves the test early. The tests set
    // the switch before the screen's Create, where the kind of back buffer is chosen.
    explicit BackBufferSwitch(bool dib) : m_saved(DibBackBufferSwitch) { DibBackBufferSwitch = dib ? 1 : 0; }
    ~BackBufferSwitch() { DibBackBufferSwitch = m_saved; }

private:
    std::uint8_t m_saved;
};

// One pixel of a surface as Lock shows it, its bits outside the colour masks cleared (Wine's fills
// set the unused bit of 5-5-5); 0xFFFFFFFF when the lock fails.
std::uint32_t SurfacePixel(IDirectDrawSurface7* surface, int x, int y) {
    DDSURFACEDESC2 locked = {};
    // DirectDraw checks dwSize before it fills the descriptor, so it has to be set before Lock.
    locked.dwSize = sizeof(locked);
    if (surface->Lock(nullptr, &locked, DDLOCK_WAIT | DDLOCK_READONLY, nullptr) != DD_OK) return 0xFFFFFFFFu;
    // Rounded up to whole bytes: 16 bits give 2, 24 bits give 3.
    const DWORD bytes = (locked.ddpfPixelFormat.dwRGBBitCount + 7) / 8;
    // Rows are lPitch bytes apart, which can be more than width times bytes, so the row offset
    // must not be worked out from the width.
    const auto* p = static_cast<const std::uint8_t*>(locked.lpSurface) + y * locked.lPitch + x * bytes;
    std::uint32_t value = 0;
    // Low byte first, one byte at a time, so a 24-bit pixel is read without touching the byte
    // after it. The bytes 40 80 FF give 0xFF8040.
    for (DWORD i = 0; i < bytes; ++i) value |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    surface->Unlock(nullptr);
    // The descriptor is a local copy, so the format can still be read after Unlock; lpSurface can
    // not.
    const DDPIXELFORMAT& f = locked.ddpfPixelFormat;
    // A one-byte pixel is a palette index, for which the colour masks mean nothing, so it is
    // returned whole.
    return bytes == 1 ? value : value & (f.dwRBitMask | f.dwGBitMask | f.dwBBitMask);
}

// One display to imitate and the values expected on it. The format and depth go to ShimmedDisplay;
// the other numbers are written out by hand, so the tests do not check the packing code against
// itself.
struct Display {
    const char* name;
    DDPIXELFORMAT format;
    std::uint8_t depth;
    std::int32_t formatCode;
    // At 5-6-5: 0xFF >> 3 = 31, 0x80 >> 2 = 32, 0x40 >> 3 = 8, and 31 << 11 | 32 << 5 | 8 =
    // 0xFC08. At 5-5-5 green keeps five bits, 16, and red moves to bit 10, which gives 0x7E08.
    std::uint32_t orange;  // 0x00FF8040 in the display's pixels
    // Blue 0x08 becomes 1 at five bits, hence 0xFC01 and 0x7E01.
    std::uint32_t key;     // the key (0xFF, 0x80, 0x08) packed
};

// 5-6-5 and 5-5-5 share the depth 16, so a screen that chose its format by depth alone would fail
// on one of them.
const Display kDisplays[] = {
    {"xRGB", Xrgb32(), 32, kPixelFormatXrgb32, 0xFF8040, 0xFF8008},
    {"5-6-5", Rgb565(), 16, kPixelFormatRgb565, 0xFC08, 0xFC01},
    {"5-5-5", Rgb555(), 16, kPixelFormatRgb555, 0x7E08, 0x7E01},
    {"24-bit", Rgb24(), 24, kPixelFormatRgb24, 0xFF8040, 0xFF8008},
};

using DirectDrawScreenOnWine = DirectDrawImageFixture;

// Every pixel of the screen's surface equals want(x, y).
template <class F>
void ExpectSurface(DirectDrawScreen& screen, F want) {
    // ASSERT_EQ leaves this helper at the first wrong pixel, which avoids a flood of messages, but
    // the calling test goes on. Each pixel takes a lock of its own, so this must not run between
    // two readings of a fake's lock count.
    for (int y = 0; y < screen.Height(); ++y)
        for (int x = 0; x < screen.Width(); ++x)
            ASSERT_EQ(want(x, y), SurfacePixel(screen.GetSurface(), x, y)) << "at " << x << "," << y;
}

// Eight runs, four displays by two back buffers. Each goes from the black of Create through an
// update of two rectangles to a whole frame, and the order matters because every step relies on
// what the one before left on the surface.
TEST_F(DirectDrawScreenOnWine, ChangedRectanglesThenWholeFramesReachTheSurfaceInItsFormat) {
    for (const Display& d : kDisplays) {
        for (bool dib : {true, false}) {
            SCOPED_TRACE(testing::Message() << d.name << (dib ? " DIB back buffer" : " plain back buffer"));
            BackBufferSwitch useDib(dib);
            // Locals are destroyed in reverse order: the screen goes first, while the shimmed
            // display it was created on still stands, and the switch is put back last.
            ShimmedDisplay display(m_device.DirectDraw(), d.format, d.depth);
            DirectDrawScreen screen;
            ASSERT_EQ(0, screen.Create(16, 8, 32, 0));
            EXPECT_EQ(d.formatCode, screen.FormatCode());
            EXPECT_EQ(dib, screen.GetImage()->MemoryDc() != nullptr);
            EXPECT_EQ(kSurfaceDirectDrawScreen, screen.Kind());
            EXPECT_EQ(16, screen.Width());
            // No update has run yet, so this black was put on the surface by Create itself.
            ExpectSurface(screen, [](int, int) { return 0u; });
            // The black of Create is still to be presented once.
            EXPECT_EQ(0, screen.UpdateSurface(true));
            // -1 means that no change was waiting; the update before it used up the one that
            // Create left.
            EXPECT_EQ(-1, screen.UpdateSurface(true));

            // Painted straight onto the surface, past the back buffer, so the screen records no
            // change. Pixels that keep this colour were not written by the next update.
            ASSERT_EQ(0, FillSurfaceRect(screen.GetSurface(), nullptr, 0x12, 0x34, 0x56, nullptr, 0));
            // Read back instead of computed, since the colour packs differently on each display.
            const std::uint32_t sentinel = SurfacePixel(screen.GetSurface(), 0, 0);
            // Right and bottom are exclusive: this covers x 2 to 5 and y 1 to 3. PtInRect uses the
            // same rule, so inside() matches what FillRect draws.
            const RECT first = {2, 1, 6, 4};
            const RECT second = {10, 5, 13, 8};
            ASSERT_TRUE(screen.GetImage()->FillRect(0xFF, 0x80, 0x40, &first));
            ASSERT_TRUE(screen.GetImage()->FillRect(0xFF, 0x80, 0x40, &second));
            auto inside = [&](int x, int y) {
                const POINT p = {x, y};
                return PtInRect(&first, p) || PtInRect(&second, p);
            };
            EXPECT_EQ(0, screen.UpdateSurface(true));
            // The pixels between the rectangles, such as (7, 1), must keep the sentinel. Copying
            // one box around both, (2, 1) to (13, 8), would overwrite them with black.
            ExpectSurface(screen, [&](int x, int y) { return inside(x, y) ? d.orange : sentinel; });
            EXPECT_EQ(-1, screen.UpdateSurface(true)) << "nothing drawn since";

            // With false the whole back buffer is copied though no change is waiting, so its black
            // replaces the sentinel.
            EXPECT_EQ(0, screen.UpdateSurface(false));
            ExpectSurface(screen, [&](int x, int y) { return inside(x, y) ? d.orange : 0u; });
        }
    }
}

TEST_F(DirectDrawScreenOnWine, CreateAnswersItsCodesAndTheDisplaysAlphaIsDropped) {
    {
        ShimmedDisplay display(m_device.DirectDraw(), Argb1555(), 16);
        DirectDrawScreen screen;
        ASSERT_EQ(0, screen.Create(8, 4, 32, 2));
        // The display has an alpha bit, but the screen reports the format without alpha.
        EXPECT_EQ(kPixelFormatRgb555, screen.FormatCode());
        // The whole caps value is compared, so a flag asking for video or system memory would fail
        // here.
        EXPECT_EQ(static_cast<DWORD>(DDSCAPS_OFFSCREENPLAIN), display.shim.lastCreate.ddsCaps.dwCaps);
        EXPECT_NE(nullptr, screen.GetCanvas());
        EXPECT_NE(nullptr, screen.GetOverlayList());
        // Set after the first Create succeeded, so the second one fails on a screen that already
        // has a surface and a back buffer. Both must be gone afterwards, not left from the first.
        display.shim.failing = testsupport::DisplayShim::Call::kCreateSurface;
        EXPECT_EQ(2, screen.Create(8, 4, 32, 0));
        EXPECT_EQ(nullptr, screen.GetSurface());
        EXPECT_EQ(nullptr, screen.GetImage()->Bits());
    }
    DirectDrawScreen screen;
    EXPECT_EQ(3, screen.Create(8, 4, 24, 0)) << "a back buffer of 24 bits";
    EXPECT_EQ(nullptr, screen.GetSurface());
    // With no current device Create answers 1, though the same object answered 3 above. The calls
    // that follow run on a screen without a surface: clearing a key and Restore have nothing to do
    // and answer 0, the others answer 1.
    CurrentDirectDrawDevice = nullptr;
    EXPECT_EQ(1, screen.Create(8, 4, 32, 0));
    EXPECT_EQ(1, screen.UpdateSurface(false));
    EXPECT_EQ(0, screen.ClearColourKey()) << "no key, no surface";
    EXPECT_EQ(1, screen.SetColourKeyRgb(1, 2, 3));
    EXPECT_EQ(1, screen.ChangeDepth(8));
    EXPECT_EQ(0, screen.Restore(false));
}

TEST_F(DirectDrawScreenOnWine, KeysArePackedInTheSurfacesFormat) {
    for (const Display& d : kDisplays) {
        SCOPED_TRACE(d.name);
        ShimmedDisplay display(m_device.DirectDraw(), d.format, d.depth);
        DirectDrawScreen screen;
        ASSERT_EQ(0, screen.Create(8, 4, 32, 0));
        EXPECT_EQ(0, screen.ClearColourKey()) << "without a key";
        ASSERT_EQ(0, screen.SetColourKeyRgb(0xFF, 0x80, 0x08));
        // ColourKey gives the packed value, not the colour that was passed in: 0xFC01 at 5-6-5.
        EXPECT_EQ(static_cast<std::int32_t>(d.key), screen.ColourKey());
        EXPECT_EQ(d.key, SurfaceKey(screen.GetSurface()));
        ASSERT_EQ(0, screen.ClearColourKey());
        EXPECT_EQ(-1, screen.ColourKey());
        EXPECT_EQ(-1, SurfaceKey(screen.GetSurface()));

        // The back buffer has 32 bits on every display here, so the pixel is given as a plain
        // colour. No update follows, so the key has to come from the back buffer and be packed for
        // the display.
        ASSERT_TRUE(screen.GetImage()->SetPixel(3, 2, 0x00FF8008));
        ASSERT_EQ(0, screen.SetColourKeyFromPixel(3, 2));
        EXPECT_EQ(d.key, SurfaceKey(screen.GetSurface()));
        // The width is 8, so column 8 is the first one outside.
        EXPECT_EQ(1, screen.SetColourKeyFromPixel(8, 2));
    }
    // An 8-bit back buffer's pixel gives its palette colour.
    DirectDrawScreen screen;
    ASSERT_EQ(0, screen.Create(8, 4, 8, 0));
    Image* image = screen.GetImage();
    ASSERT_EQ(0, image->SetPalette(nullptr, 256, 0));
    ASSERT_TRUE(image->SetPaletteEntry(5, 0x00FF8008, true));
    // The pixel holds the index 5. The key must be the colour of entry 5, 0xFF8008, and not the
    // number 5.
    ASSERT_TRUE(image->SetPixel(3, 2, 5));
    ASSERT_EQ(0, screen.SetColourKeyFromPixel(3, 2));
    EXPECT_EQ(0xFF8008, screen.ColourKey());
}

TEST_F(DirectDrawScreenOnWine, CanvasResultsComeBackOneHigherAndNothingToPresentAsZero) {
    for (bool dib : {true, false}) {
        SCOPED_TRACE(dib ? "DIB" : "plain");
        BackBufferSwitch useDib(dib);
        DirectDrawScreen screen;
        ASSERT_EQ(0, screen.Create(16, 8, 32, 1));
        ASSERT_TRUE(screen.UsesCanvas());
        EXPECT_EQ(0, screen.UpdateSurface(true));
        // Without a canvas a second update with no change answers -1. With one, a caller sees 0
        // and can not tell it from a frame that was presented.
        EXPECT_EQ(0, screen.UpdateSurface(true)) << "the canvas's -1";
        EXPECT_EQ(0, screen.UpdateSurface(false));
    }
    // A canvas that cannot reach a fake surface (no device context, or a lock refused) answers 1.
    for (bool dib : {true, false}) {
        SCOPED_TRACE(dib ? "DIB on a fake" : "plain on a fake");
        BackBufferSwitch useDib(dib);
        ShimmedDisplay display(m_device.DirectDraw(), Xrgb32(), 32);
        display.ServeFakes();
        DirectDrawScreen screen;
        ASSERT_EQ(0, screen.Create(16, 8, 32, 1));
        // Create makes the surface, so the fake exists from then on, and refusing locks from here
        // leaves Create unaffected. The canvas's 1 comes back as 2.
        display.LastFake()->failLock = true;
        EXPECT_EQ(2, screen.UpdateSurface(false));
    }
}

// One lock a frame; a lock that fails (a busy or lost surface) reports 2 and keeps the changes
// for the next update. The fault this guards: the whole-frame update answered 0 whatever the
// copy gave, so a lost surface reported success.
TEST_F(DirectDrawScreenOnWine, LockFailuresAreReportedAndKeepTheChanges) {
    // A plain back buffer sends every update through Lock, which the fake can refuse and count.
    BackBufferSwitch plain(false);
    ShimmedDisplay display(m_device.DirectDraw(), Rgb565(), 16);
    display.ServeFakes();
    DirectDrawScreen screen;
    ASSERT_EQ(0, screen.Create(16, 8, 32, 0));
    testsupport::FakeDdSurface* fake = display.LastFake();
    // Presents the black left by Create, so that the two rectangles below are the only changes
    // waiting.
    ASSERT_EQ(0, screen.UpdateSurface(false));
    const RECT first = {2, 1, 6, 4};
    const RECT second = {10, 5, 13, 8};
    ASSERT_TRUE(screen.GetImage()->FillRect(0xFF, 0x80, 0x40, &first));
    ASSERT_TRUE(screen.GetImage()->FillRect(0xFF, 0x80, 0x40, &second));

    fake->failLock = true;
    // Both kinds of update are tried, because neither may drop the recorded rectangles when it
    // fails. The update after the failures shows that they are still there.
    EXPECT_EQ(2, screen.UpdateSurface(true));
    EXPECT_EQ(2, screen.UpdateSurface(false));
    fake->failLock = false;
    fake->lost = true;
    EXPECT_EQ(2, screen.UpdateSurface(false));
    EXPECT_EQ(2, screen.UpdateSurface(true));
    fake->lost = false;

    // Taken after the failed attempts, so that those do not enter the count.
    const int locksBefore = fake->lockCalls;
    EXPECT_EQ(0, screen.UpdateSurface(true));
    EXPECT_EQ(locksBefore + 1, fake->lockCalls) << "one lock for both rectangles";
    // (2, 1) is the first pixel of the first rectangle, (12, 7) the last of the second, and (7, 1)
    // lies between them and stays black.
    EXPECT_EQ(0xFC08u, fake->Pixel32(2, 1));
    EXPECT_EQ(0xFC08u, fake->Pixel32(12, 7));
    EXPECT_EQ(0u, fake->Pixel32(7, 1));
    EXPECT_EQ(-1, screen.UpdateSurface(true));
    EXPECT_TRUE(fake->OnlyPixelsWritten());

    // Restore cannot copy the back buffer into a new surface that cannot be locked.
    display.shim.makeSurface = [&display](DDSURFACEDESC2* desc, IDirectDrawSurface7** out) -> HRESULT {
        // The display owns the new fake and the screen holds its interface, so the fake must
        // outlive the screen; it does, as the display is declared first. Growing the vector moves
        // the pointers and not the fakes, so the earlier one stays where it is.
        display.fakes.push_back(std::make_unique<testsupport::FakeDdSurface>(
            static_cast<int>(desc->dwWidth), static_cast<int>(desc->dwHeight), desc->ddpfPixelFormat));
        // Set before the surface is handed out, so that its very first lock fails.
        display.fakes.back()->failLock = true;
        *out = display.fakes.back()->Interface();
        return DD_OK;
    };
    EXPECT_EQ(2, screen.Restore(false));
}

TEST_F(DirectDrawScreenOnWine, TransitionFramesReachTheSurfaceBothWays) {
    for (bool dib : {true, false}) {
        for (std::uint8_t depth : {std::uint8_t{32}, std::uint8_t{8}}) {
            SCOPED_TRACE(testing::Message() << (dib ? "DIB " : "plain ") << int(depth));
            BackBufferSwitch useDib(dib);
            DirectDrawScreen screen;
            ASSERT_EQ(0, screen.Create(16, 8, depth, 1));
            // The second picture of the transition, made with the same size and depth as the
            // screen.
            MemoryScreen other;
            ASSERT_EQ(0, other.CreateSimple(16, 8, depth, false));
            ASSERT_EQ(0, screen.SetAlternate(&other));
            auto* transition = new RecordingTransition(2);
            transition->fill = true;
            // An index on 8 bits: the back buffer's default palette is the grey ramp.
            transition->fillValue = depth == 8 ? 200 : 0x00FF8040;
            ASSERT_EQ(0, screen.BeginTransition(transition, kTransitionPictures, false, false));
            // Nothing has been drawn on the screen since Create, so the colour checked below can
            // come only from the transition's frame.
            EXPECT_EQ(0, screen.UpdateSurface(true));
            EXPECT_FALSE(transition->blits.empty());
            // Index 200 is 0xC8, and the grey ramp gives that value to red, green and blue.
            const std::uint32_t want = depth == 8 ? 0xC8C8C8u : 0xFF8040u;
            ExpectSurface(screen, [&](int, int) { return want; });
            // Ended while the other screen still exists; it is declared after this one and so is
            // destroyed before it.
            screen.EndTransition(false);
        }
    }
}

TEST_F(DirectDrawScreenOnWine, RestoreLeavesAnIntactSurfaceAndRebuildsWithTheKeysColour) {
    // A 16-bit display, because there the packed key differs from its colour. At 32 bits both are
    // 0xFF8008 and a mix-up would not show.
    ShimmedDisplay display(m_device.DirectDraw(), Rgb565(), 16);
    DirectDrawScreen screen;
    ASSERT_EQ(0, screen.Create(8, 4, 32, 0));
    const RECT area = {1, 1, 3, 3};
    // Drawn but not presented, so the pixels checked at the end reach the surface through Restore
    // alone.
    ASSERT_TRUE(screen.GetImage()->FillRect(0xFF, 0x80, 0x40, &area));
    ASSERT_EQ(0, screen.SetColourKeyRgb(0xFF, 0x80, 0x08));
    IDirectDrawSurface7* before = screen.GetSurface();
    EXPECT_EQ(0, screen.Restore(true));
    EXPECT_EQ(before, screen.GetSurface()) << "intact: left alone";
    // Rebuilt: the key is packed again from its colour (reading the packed 0xFC01 as a colour
    // would give 0x0000 at 5-6-5), and the whole back buffer is copied in.
    EXPECT_EQ(0, screen.Restore(false));
    // The new surface is not compared with the old pointer, because a released address can be used
    // again.
    EXPECT_EQ(0xFC01, screen.ColourKey());
    EXPECT_EQ(0xFC01, SurfaceKey(screen.GetSurface()));
    EXPECT_EQ(0xFC08u, SurfacePixel(screen.GetSurface(), 2, 2));
    EXPECT_EQ(0u, SurfacePixel(screen.GetSurface(), 0, 0));
}

TEST_F(DirectDrawScreenOnWine, ChangeDepthKeepsTheSurface) {
    BackBufferSwitch plain(false);
    DirectDrawScreen screen;
    ASSERT_EQ(0, screen.Create(8, 4, 32, 1));
    IDirectDrawSurface7* surface = screen.GetSurface();
    ASSERT_EQ(0, screen.ChangeDepth(8));
    EXPECT_EQ(8, screen.Depth());
    EXPECT_EQ(nullptr, screen.GetImage()->MemoryDc());
    // Only the back buffer is replaced; the surface keeps the display's format and can stay.
    EXPECT_EQ(surface, screen.GetSurface());
    // A depth that is refused does not bring the old state back: the surface and the back buffer
    // are both released, and the screen needs a new Create. Create answers 3 for the same depth,
    // ChangeDepth 2.
    EXPECT_EQ(2, screen.ChangeDepth(24));
    EXPECT_EQ(nullptr, screen.GetSurface()) << "everything released";
    EXPECT_EQ(nullptr, screen.GetImage()->Bits());
}

// The fault this guards: a transition frame that could not reach the surface answered 0.
TEST_F(DirectDrawScreenOnWine, AFailedTransitionFrameIsReportedAndDrawnAgainNextTime) {
    for (bool dib : {true, false}) {
        SCOPED_TRACE(dib ? "DIB: the fake has no device context" : "plain: the lock fails");
        BackBufferSwitch useDib(dib);
        ShimmedDisplay display(m_device.DirectDraw(), Xrgb32(), 32);
        display.ServeFakes();
        DirectDrawScreen screen;
        ASSERT_EQ(0, screen.Create(16, 8, 32, 1));
        testsupport::FakeDdSurface* fake = display.LastFake();
        MemoryScreen other;
        ASSERT_EQ(0, other.CreateSimple(16, 8, 32, false));
        ASSERT_EQ(0, screen.SetAlternate(&other));
        auto* transition = new RecordingTransition(2);
        transition->fill = true;
        transition->fillValue = 0x00FF8040;
        ASSERT_EQ(0, screen.BeginTransition(transition, kTransitionPictures, false, false));
        // Set after BeginTransition, so the transition is running when its frame fails. The DIB
        // case fails without this, for want of a device context.
        fake->failLock = true;
        EXPECT_EQ(2, screen.UpdateSurface(true));
        // A frame that failed must not end the transition, or it could not be drawn again.
        EXPECT_TRUE(screen.InTransition());
        // The DIB case can not recover, since the fake never gets a device context, so the second
        // try is checked on the plain back buffer alone.
        if (!dib) {
            fake->failLock = false;
            EXPECT_EQ(0, screen.UpdateSurface(true));
            // The top byte of a 32-bit pixel carries no colour and is masked off. (15, 7) is the
            // last pixel of the frame.
            EXPECT_EQ(0xFF8040u, fake->Pixel32(15, 7) & 0x00FFFFFF);
        }
        screen.EndTransition(false);
    }
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
