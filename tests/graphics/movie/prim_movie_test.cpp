// The primitive movie over the stand-in DS_PRIM.DLL, drawing onto Wine's DirectDraw surfaces
// (read back pixel by pixel): open codes, the blits at natural and display size, the source
// offset, the bounds, a busy display, the ends, and the frame surfaces pinned in the device's
// lists while the movie holds them.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

#include "graphics/device/screen_device.h"
#include "graphics/movie/prim_movie.h"
#include "graphics/surfaces/direct_draw_image.h"
#include "graphics/surfaces/frame_surfaces.h"
#include "tests/graphics/movie/movie_test_fixture.h"
#include "tests/support/table_slots.h"

namespace SORAHANE_TEST_FILE {
namespace {

using testsupport::MovieStandIn;
using testsupport::TmovMovie;

// A back surface whose blits report the display still busy unless the caller waits.
class BusyTarget {
    // This must stay the first member, and the class must gain no virtual functions or bases:
    // Interface() passes the object off as a COM interface, and a COM caller reads the table
    // pointer from the object's first word.
    void* const* m_table;

public:
    // The indexes are the positions of AddRef, Release, Blt and BltFast in IDirectDrawSurface7.
    // The other slots stay null, so a draw that called a further method would crash. The table is
    // static because each instance fills it with the same addresses.
    BusyTarget() {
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

private:
    // The count is a constant because the test owns the object on its stack: a Release must not
    // destroy it.
    static ULONG __stdcall AddRef(BusyTarget*) { return 1; }
    static ULONG __stdcall Release(BusyTarget*) { return 1; }
    // A static function with self as its first parameter matches how a COM caller passes the
    // interface pointer. The flags are recorded before the answer is chosen, so refused blits are
    // logged as well.
    static HRESULT __stdcall Blt(BusyTarget* self, RECT*, IDirectDrawSurface7*, RECT*, DWORD flags, DDBLTFX*) {
        self->bltFlags.push_back(flags);
        return flags & DDBLT_WAIT ? DD_OK : DDERR_WASSTILLDRAWING;
    }
    static HRESULT __stdcall BltFast(BusyTarget* self, DWORD, DWORD, IDirectDrawSurface7*, RECT*, DWORD flags) {
        self->bltFastFlags.push_back(flags);
        return flags & DDBLTFAST_WAIT ? DD_OK : DDERR_WASSTILLDRAWING;
    }
};

// The cast to Surface* comes first because a base part may lie at another address than the whole
// object, and the device is asked about the Surface address. The 32-bit word holds a full address
// only in a 32-bit build.
std::uint32_t WordOf(VideoFrameSurface* frame) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(static_cast<Surface*>(frame)));
}

class PrimMovieTest : public movietest::MovieTestBase {
protected:
    void SetUp() override {
        MovieTestBase::SetUp();
        m_device = std::make_unique<ScreenDevice>();
        // A failed ASSERT in SetUp makes googletest skip the test body, while TearDown still runs,
        // so TearDown has to cope with a fixture that is only partly built.
        ASSERT_EQ(0, m_device->CreateDirectDraw(false, false, nullptr, nullptr, 0, false, 0, 0, false, true, false));
        ASSERT_EQ(0, m_device->SetWindowedMode(false));
        // Set before the target and the frame surfaces are made. The pixel checks take the frame
        // number from bits 16 to 23 of a pixel value.
        m_device->m_displayDepth = 32;
        CurrentDirectDrawDevice = m_device.get();
        m_target = std::make_unique<DirectDrawImage>(m_device.get());
        ASSERT_EQ(0, m_target->Create(48, 32, true, false, nullptr));
        Clear();
    }
    // The gate is cleared first, since a test that ends early could leave it set and it would then
    // affect later tests. The target was made on the device, so it goes before the device.
    void TearDown() override {
        ScreenObjectAllocationGate = nullptr;
        m_target.reset();
        m_device.reset();
        CurrentDirectDrawDevice = nullptr;
        MovieTestBase::TearDown();
    }

    // The ASSERT needs a void function, and a failure leaves only Clear(), not the test that
    // called it.
    void Clear() { ASSERT_EQ(0, m_target->FillColour(0, 0, 0)); }
    std::int32_t Draw(PrimMovie& movie) { return movie.Draw(m_target->GetSurface(), &m_area, nullptr); }

    // The DLL must be published first, or Open answers kMovieNoDll. EXPECT is used because ASSERT
    // cannot return from a function with a result; after a failed open the caller still gets a
    // movie object, but not an open one.
    std::unique_ptr<PrimMovie> OpenMovie(const TmovMovie& movie, std::int32_t x = 2, std::int32_t y = 3) {
        WriteMovie("m.mpg", movie);
        auto prim = std::make_unique<PrimMovie>();
        EXPECT_EQ(0, prim->Open(m_device.get(), "m.mpg", x, y, nullptr));
        return prim;
    }

    // The frame number over the rectangle when it shows one whole frame placed at (x, y) with
    // the source starting at (sx, sy), else -1.
    int FrameAt(const RECT& area, std::int32_t x, std::int32_t y, std::int32_t sx = 0, std::int32_t sy = 0) {
        // The first pixel names the frame and every pixel, that one included, must then match it.
        // With (x, y) = (2, 3) and (sx, sy) = (4, 2), the target pixel (2, 3) is compared with the
        // source pixel (4, 2). An empty rectangle gives -1.
        int frame = -1;
        for (LONG py = area.top; py < area.bottom; ++py)
            for (LONG px = area.left; px < area.right; ++px) {
                const std::uint32_t value = static_cast<std::uint32_t>(m_target->GetPixel(px, py)) & 0xFFFFFF;
                if (frame == -1) frame = static_cast<int>(value >> 16);
                if (value != (tmov::Pixel(frame, px - x + sx, py - y + sy) & 0xFFFFFF)) return -1;
            }
        return frame;
    }
    // This relies on the target having been cleared to black, and the top byte of each pixel is
    // ignored.
    bool Untouched(const RECT& area) {
        for (LONG py = area.top; py < area.bottom; ++py)
            for (LONG px = area.left; px < area.right; ++px)
                if ((m_target->GetPixel(px, py) & 0xFFFFFF) != 0) return false;
        return true;
    }

    std::unique_ptr<ScreenDevice> m_device;
    std::unique_ptr<DirectDrawImage> m_target;
    RECT m_area = {0, 0, 48, 32};
};

// One movie object goes through all the failures, so each open also shows that the failure before
// it left nothing behind that changes the next code. The first open has to run before the DLL is
// published.
TEST_F(PrimMovieTest, OpenCodes) {
    PrimMovie movie;
    EXPECT_EQ(kMovieNoDll, movie.Open(m_device.get(), "m.mpg", 0, 0, nullptr));
    PublishPrimDll();
    WriteMovie("m.mpg", TmovMovie());
    WriteMovie("refused.mpg", TmovMovie{16, 8, 4, 40, 0, 9});
    MountMovies({"x.foo"}, TmovMovie());
    EXPECT_EQ(kMovieMissingArgument, movie.Open(nullptr, "m.mpg", 0, 0, nullptr));
    EXPECT_EQ(kMovieMissingArgument, movie.Open(m_device.get(), nullptr, 0, 0, nullptr));
    EXPECT_EQ(kMovieUnknownKind, movie.Open(m_device.get(), "x.foo", 0, 0, nullptr));
    EXPECT_EQ(kMovieNotFound, movie.Open(m_device.get(), "missing.mpg", 0, 0, nullptr));
    // Static so that the lambda can reach it without a capture, and set to 0 separately because a
    // static keeps its value when the test is repeated in one process.
    static int creations;
    creations = 0;
    // Only the second creation is refused. An open movie has two frame surfaces, so this failure
    // comes when the first one already exists and has to be taken back.
    ScreenObjectAllocationGate = [] { return ++creations != 2; };
    EXPECT_EQ(kMovieNoFrameSurfaces, movie.Open(m_device.get(), "m.mpg", 0, 0, nullptr));
    ScreenObjectAllocationGate = nullptr;
    EXPECT_EQ(kMovieRefused, movie.Open(m_device.get(), "refused.mpg", 0, 0, nullptr));
    // An exception thrown in the middle of Open must come back as a code and not escape. An int is
    // thrown, which a handler for std::exception alone would not catch.
    g_movieOpenStepProbe = [] { throw 1; };
    EXPECT_EQ(kMovieFailed, movie.Open(m_device.get(), "m.mpg", 0, 0, nullptr));
    g_movieOpenStepProbe = nullptr;
    // Every failure left the movie reset, with no frame surface in the device's lists.
    EXPECT_EQ(0, m_device->SurfaceCount());
    EXPECT_FALSE(movie.IsOpen());
    EXPECT_EQ(0, MovieStandIn("DS_PRIM.DLL").LiveMovies());
    ASSERT_EQ(kMovieOpened, movie.Open(m_device.get(), "m.mpg", 5, 6, nullptr));
    // The two are the movie's frame surfaces. The target image existed when the count was 0 above,
    // so it is not part of this number.
    EXPECT_EQ(2, m_device->SurfaceCount());
    EXPECT_EQ(16, movie.SourceRect().right);
    EXPECT_EQ(8, movie.SourceRect().bottom);
    EXPECT_EQ(5, movie.GetX());
    EXPECT_EQ(6, movie.GetY());
}

TEST_F(PrimMovieTest, BltFastAtTheNaturalSizeShowsEachFrame) {
    PublishPrimDll();
    auto movie = OpenMovie(TmovMovie{16, 8, 4, 40, 0, 0});
    const MovieStandIn dll("DS_PRIM.DLL");
    ASSERT_EQ(0, Draw(*movie));
    EXPECT_EQ(0, FrameAt(RECT{2, 3, 18, 11}, 2, 3));
    EXPECT_TRUE(Untouched(RECT{18, 0, 48, 32}));
    movie->Play();
    for (int frame = 1; frame < 4; ++frame) {
        dll.StepFrames(1);
        ASSERT_EQ(0, Draw(*movie));
        EXPECT_EQ(frame, FrameAt(RECT{2, 3, 18, 11}, 2, 3));
    }
    // Cut by the area on the left.
    Clear();
    // Four columns lie left of the target, so source columns 4 to 15 land on target columns 0 to
    // 11. No step was taken since the loop, so frame 3 is still the current one.
    movie->SetPosition(-4, 0);
    ASSERT_EQ(0, Draw(*movie));
    EXPECT_EQ(3, FrameAt(RECT{0, 0, 12, 8}, -4, 0));
}

TEST_F(PrimMovieTest, BltAtADisplaySizeCoversItsRectangle) {
    PublishPrimDll();
    auto movie = OpenMovie(TmovMovie{16, 8, 4, 40, 0, 0});
    movie->Play();
    MovieStandIn("DS_PRIM.DLL").StepFrames(1);
    movie->SetSize(32, 16);
    ASSERT_EQ(0, Draw(*movie));
    // Wine blends when it stretches, so only the frame's own channel is the same everywhere.
    for (LONG y = 3; y < 19; ++y)
        for (LONG x = 2; x < 34; ++x) ASSERT_EQ(1u, (m_target->GetPixel(x, y) >> 16) & 0xFF) << x << "," << y;
    EXPECT_TRUE(Untouched(RECT{34, 0, 48, 32}));
    EXPECT_TRUE(Untouched(RECT{0, 19, 48, 32}));
}

TEST_F(PrimMovieTest, TheSourceOffsetIsClippedToTheFrame) {
    PublishPrimDll();
    auto movie = OpenMovie(TmovMovie{16, 8, 4, 40, 0, 0});
    // The offset leaves 16 - 4 = 12 columns and 8 - 2 = 6 rows. They are drawn at the movie's
    // position, so the picture ends at x = 14 and y = 9 and is not stretched to fill the natural
    // size.
    movie->SetSourceOffset(4, 2);
    ASSERT_EQ(0, Draw(*movie));
    EXPECT_EQ(0, FrameAt(RECT{2, 3, 14, 9}, 2, 3, 4, 2));
    EXPECT_TRUE(Untouched(RECT{14, 0, 48, 32}));
    EXPECT_TRUE(Untouched(RECT{0, 9, 48, 32}));
}

TEST_F(PrimMovieTest, Bounds) {
    PublishPrimDll();
    PrimMovie closed;
    RECT bounds;
    EXPECT_FALSE(closed.GetBounds(&bounds));
    EXPECT_FALSE(closed.HitTest(0, 0, false));
    auto movie = OpenMovie(TmovMovie{16, 8, 4, 40, 0, 0});
    // A zero width or height stands for the natural one: {0, 5} gives 16 by 5. In the last row
    // INT_MAX - 4 + 16 would overflow, so the right edge is held at INT_MAX, while INT_MIN + 8
    // fits and stays exact.
    const struct {
        SIZE size;
        POINT at;
        RECT bounds;
    } kCases[] = {
        {{0, 0}, {2, 3}, {2, 3, 18, 11}},
        {{0, 5}, {2, 3}, {2, 3, 18, 8}},
        {{32, 0}, {2, 3}, {2, 3, 34, 11}},
        {{7, 9}, {-5, -6}, {-5, -6, 2, 3}},
        {{0, 0}, {INT_MAX - 4, INT_MIN}, {INT_MAX - 4, INT_MIN, INT_MAX, INT_MIN + 8}},
    };
    for (const auto& c : kCases) {
        movie->SetSizeAndPosition(c.size.cx, c.size.cy, c.at.x, c.at.y);
        ASSERT_TRUE(movie->GetBounds(&bounds));
        EXPECT_TRUE(EqualRect(&c.bounds, &bounds)) << bounds.left << "," << bounds.top << "," << bounds.right << ","
                                                   << bounds.bottom;
    }
    // This starts from the position the last table row left, so both sums pass the range and are
    // held at its ends. A row added after that one would change what is tested here.
    movie->MoveBy(100, -100);
    EXPECT_EQ(INT_MAX, movie->GetX());
    EXPECT_EQ(INT_MIN, movie->GetY());
    movie->SetSizeAndPosition(0, 0, 2, 3);
    // The bounds are 2 to 18 and 3 to 11 with the right and bottom edges outside, so (17, 10) is
    // the last pixel hit.
    EXPECT_TRUE(movie->HitTest(17, 10, false));
    EXPECT_FALSE(movie->HitTest(18, 10, false));
    EXPECT_FALSE(movie->Overlaps(&closed));
    EXPECT_EQ(kDrawablePrimMovie, movie->Kind());
    EXPECT_EQ(0, movie->RestoreContent());
}

// The movie's blits do not wait: a display still busy refuses them and the draw fails.
TEST_F(PrimMovieTest, ABusyDisplayFailsTheDrawWithoutWaiting) {
    PublishPrimDll();
    auto movie = OpenMovie(TmovMovie{16, 8, 4, 40, 0, 0});
    BusyTarget busy;
    // The two blit paths fail with different codes, 3 from BltFast at the natural size and 2 from
    // Blt at a display size. One recorded call for each shows that the movie does not try again.
    EXPECT_EQ(3, movie->Draw(busy.Interface(), &m_area, nullptr));
    EXPECT_EQ((std::vector<DWORD>{DDBLTFAST_NOCOLORKEY}), busy.bltFastFlags);
    movie->SetSize(32, 16);
    EXPECT_EQ(2, movie->Draw(busy.Interface(), &m_area, nullptr));
    EXPECT_EQ((std::vector<DWORD>{0}), busy.bltFlags);
}

TEST_F(PrimMovieTest, EndsPlayAgainOnceWithLoopElseStopOnce) {
    PublishPrimDll();
    const MovieStandIn dll("DS_PRIM.DLL");
    for (bool loop : {true, false}) {
        SCOPED_TRACE(loop);
        auto movie = OpenMovie(TmovMovie{16, 8, 3, 40, 0, 0});
        movie->SetLoop(loop);
        movie->Play();
        // Two steps take a movie of three frames from frame 0 to its last frame, which counts as
        // the end. The log is cleared afterwards so that the test's own Play is not counted.
        dll.StepFrames(2);
        dll.ClearLog();
        // Drawn outside the area as well: the end is handled all the same.
        movie->SetPosition(100, 100);
        for (int i = 0; i < 3; ++i) ASSERT_EQ(0, Draw(*movie));
        EXPECT_EQ(loop ? 1 : 0, dll.Count("Play"));
        EXPECT_EQ(loop ? 0 : 1, dll.Count("Stop"));
    }
}

TEST_F(PrimMovieTest, FrameSurfacesArePinnedWhileHeld) {
    PublishPrimDll();
    auto movie = OpenMovie(TmovMovie{16, 8, 4, 40, 0, 0});
    VideoFrameSurface* frames[2] = {movie->FrameSurface(0), movie->FrameSurface(1)};
    for (VideoFrameSurface* frame : frames) EXPECT_TRUE(m_device->IsPinned(WordOf(frame)));
    Surface* asSurface = frames[0];
    // None of these three calls may remove a pinned surface: the single release is refused with 3,
    // and the count is still 2 after the two bulk ones.
    EXPECT_EQ(3, m_device->ReleaseImageRef(&asSurface));
    m_device->ReleaseDrawablesByOwner(0, 1);
    m_device->DestroyAllObjects();
    EXPECT_EQ(2, m_device->SurfaceCount());
    // Playing on shows that the surfaces are still usable and not merely still counted.
    movie->Play();
    MovieStandIn("DS_PRIM.DLL").StepFrames(1);
    ASSERT_EQ(0, Draw(*movie));
    EXPECT_EQ(1, FrameAt(RECT{2, 3, 18, 11}, 2, 3));
    movie->Reset();
    EXPECT_EQ(0, m_device->SurfaceCount());
}

TEST_F(PrimMovieTest, TheDeviceGoingFirstStopsTheMovie) {
    PublishPrimDll();
    auto movie = OpenMovie(TmovMovie{16, 8, 4, 40, 0, 0});
    movie->Play();
    // The target goes before the device it was made on. The movie object outlives the device, yet
    // its control object in the DLL must already be gone when the device is.
    m_target.reset();
    m_device.reset();
    EXPECT_EQ(0, MovieStandIn("DS_PRIM.DLL").LiveMovies());
    EXPECT_FALSE(movie->IsEnabled());
    // A null target is accepted here because a movie that lost its device answers 0 before it
    // needs one.
    EXPECT_EQ(0, movie->Draw(nullptr, &m_area, nullptr));
    movie.reset();
}

// The views of video-frame surfaces as the DLL reaches them: each Lock reads the memory anew,
// since a restored surface moves.
TEST_F(PrimMovieTest, FrameBufferViewsFollowARestoredSurface) {
    VideoFrameSurface surface(m_device.get());
    VideoFrameBuffer view;
    view.Bind(&surface);
    // The cast to MovieFrameBuffer* selects the base whose table the DLL calls through. In that
    // table slot 1 resizes, slot 2 locks and slot 3 unlocks.
    void* object = static_cast<MovieFrameBuffer*>(&view);
    MovieFrameLock lock = {};
    EXPECT_NE(0, (testsupport::CallSlot<std::int32_t, MovieFrameLock*>(object, 2, &lock))) << "not made yet";
    ASSERT_EQ(0, (testsupport::CallSlot<std::int32_t, std::int32_t, std::int32_t>(object, 1, 6, 4)));
    ASSERT_EQ(0, (testsupport::CallSlot<std::int32_t, MovieFrameLock*>(object, 2, &lock)));
    // The surface's lock stays with the calling thread from a successful Lock until Unlock, so
    // each successful Lock here is paired with slot 3.
    EXPECT_TRUE(surface.FrameLock().IsOwnedByCaller());
    EXPECT_EQ(surface.Memory(), lock.bits);
    EXPECT_EQ(6, lock.width);
    EXPECT_EQ(32, lock.formatCode);
    testsupport::CallSlot<void>(object, 3);
    EXPECT_FALSE(surface.FrameLock().IsOwnedByCaller());
    // Another surface made in between makes it likely that the restored one lies elsewhere.
    VideoFrameSurface other(m_device.get());
    // This surface has to stay alive across the Restore, since its memory could otherwise be
    // reused for the restored one. The check itself holds wherever the memory ends up.
    ASSERT_EQ(0, other.Create(6, 4));
    ASSERT_EQ(0, surface.Restore(false));
    ASSERT_EQ(0, (testsupport::CallSlot<std::int32_t, MovieFrameLock*>(object, 2, &lock)));
    EXPECT_EQ(surface.Memory(), lock.bits);
    testsupport::CallSlot<void>(object, 3);
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
