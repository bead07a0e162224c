/*
 * Opens a movie through the sprite DLL's factory and composites its frames onto images. The DLL
 * fills two memory buffers through the views handed to it, and a draw reads the buffer the control
 * object names as current while holding that buffer's frame lock. Position, source rectangle and
 * display size feed UpdateBounds, which must run after a change to one of them because drawing,
 * hit tests and invalidation work from the bounds it stores. Repainting is driven by the movie's
 * own dirty mark together with a count of unlocked frames.
 */
#include "graphics/movie/sprite_movie.h"

#include <algorithm>

#include "framework/files/virtual_file_system.h"
#include "framework/movie/movie_dll.h"
#include "framework/movie/movie_open.h"
#include "graphics/compose/blit_clip.h"
#include "graphics/compose/pixel_op_library_loader.h"
#include "graphics/image/image.h"

SpriteMovie::SpriteMovie() { SpriteMovie::Reset(); }

SpriteMovie::~SpriteMovie() {
    TellLender();
    // The control object goes first: its threads write into the buffers.
    m_control.Release();
}

// The control is released before the sizes are cleared, so no DLL thread still writes frames
// meanwhile. With source and display size at zero, UpdateBounds leaves an empty rectangle at the
// current position.
void SpriteMovie::Reset() {
    m_control.Release();
    m_alpha = 255;
    m_blendMode = 0;
    m_videoWidth = 0;
    m_videoHeight = 0;
    m_source = RECT{0, 0, 0, 0};
    m_displaySize = SIZE{0, 0};
    UpdateBounds();
}

std::int32_t SpriteMovie::Open(const char* name, std::int32_t x, std::int32_t y, VirtualFileSystem* fileSystem) {
    MoviePlugins& plugins = PublishedMoviePlugins();
    MovieDll* dll = plugins.sprite;
    if (!dll) return kMovieNoDll;
    VirtualFileSystem* files = fileSystem ? fileSystem : plugins.fileSystem;
    if (!name || !files || !CurrentPixelOpLibrary()) return kMovieMissingArgument;
    MovieSource source;
    // Located before Reset, so a missing or unusable file returns its code and leaves a movie that
    // is already open untouched.
    const std::int32_t located = LocateMovie(*files, name, &source);
    if (located != 0) return located;
    std::int32_t code = kMovieRefused;
    MovieControl* control = nullptr;
    try {
        Reset();
        if (g_movieOpenStepProbe) g_movieOpenStepProbe();
        MovieGetSpriteCtrlFunc factory = dll->SpriteFactory();
        // Opening counts only when the factory returns 0 and also hands back a control; either one
        // alone leaves the code at kMovieRefused.
        if (dll->Module() && factory &&
            factory(&control, &m_views[0], &m_views[1], this, source.stream, source.kind, source.PathOrNull(), 0, 0,
                    1) == 0 &&  // held: parent (the control the DLL gives it to is the movie's, released first)
            control)
            code = kMovieOpened;
    } catch (...) {
        code = kMovieFailed;
    }
    if (code != kMovieOpened) {
        // Refusals and exceptions meet here, so the located source is released in one place.
        ReleaseMovieSource(source);
        Reset();
        return code;
    }
    m_control.Adopt(control, *dll);
    m_videoWidth = control->Width();
    m_videoHeight = control->Height();
    // A DLL that reports more than its buffers hold shows what they hold.
    m_source = RECT{0, 0, std::max(0, m_videoWidth), std::max(0, m_videoHeight)};
    // The source is cut to the smaller of both buffers, since either may be drawn. A reported
    // 640x480 with buffers of 640x360 gives 640x360; a buffer without bits makes the source empty.
    for (MemoryPixelSurface& buffer : m_buffers) {
        ScopedLock hold(buffer.FrameLock());
        m_source.right = std::min<LONG>(m_source.right, buffer.Bits() ? buffer.Width() : 0);
        m_source.bottom = std::min<LONG>(m_source.bottom, buffer.Bits() ? buffer.Height() : 0);
    }
    m_x = x;
    m_y = y;
    m_blendMode = 0;
    UpdateBounds();
    return kMovieOpened;
}

bool SpriteMovie::IsDirty() const { return m_dirty != 0 || m_unlocks != m_unlocksSeen; }

void SpriteMovie::SetDirty(std::uint8_t dirty) {
    // The canvas clears the mark as it collects the movie's area: frames unlocked before then
    // are in the area it is about to paint.
    if (dirty == 0) m_unlocksSeen = m_unlocks;
    Drawable::SetDirty(dirty);
}

std::int32_t SpriteMovie::SetBlendMode(std::uint8_t mode) { return StoreBlendMode(mode, 31); }

SIZE SpriteMovie::Displayed() const {
    if (!Stretched()) return SIZE{m_source.right - m_source.left, m_source.bottom - m_source.top};
    return m_displaySize;
}

// At x 100 a width of 320 gives a right edge of 420. The saturating sum keeps a movie placed near
// the integer limit from wrapping to a negative edge.
void SpriteMovie::UpdateBounds() {
    const SIZE shown = Displayed();
    m_bounds = RECT{m_x, m_y, SaturatingAdd(m_x, shown.cx), SaturatingAdd(m_y, shown.cy)};
    SetDirty(1);
}

bool SpriteMovie::SetSize(std::int32_t width, std::int32_t height) {
    if (!IsOpen()) return false;
    SIZE wanted = {0, 0};
    // (0, 0) stays zero, which Stretched reads as natural size. With a 640x480 source, (320, 0)
    // becomes 320x480, while an explicit 640x480 counts as stretched although the size is the
    // same.
    if (width != 0 || height != 0) {
        wanted.cx = width > 0 ? width : m_source.right - m_source.left;
        wanted.cy = height > 0 ? height : m_source.bottom - m_source.top;
    }
    if (wanted.cx == m_displaySize.cx && wanted.cy == m_displaySize.cy) return false;
    m_displaySize = wanted;
    UpdateBounds();
    return true;
}

bool SpriteMovie::InvalidateArea(const RECT& rect) {
    if (!List()) return false;
    const SIZE shown = Displayed();
    RECT part;
    if (!IntersectRects(&part, rect, RECT{0, 0, shown.cx, shown.cy})) return false;
    InvalidateOnCanvas(part, m_bounds.left, m_bounds.top);
    return true;
}

// The right and bottom edges are outside. The opaque-only argument is ignored, so the whole
// rectangle hits.
bool SpriteMovie::HitTest(std::int32_t x, std::int32_t y, bool) {
    return IsOpen() && x >= m_bounds.left && y >= m_bounds.top && x < m_bounds.right && y < m_bounds.bottom;
}

bool SpriteMovie::Overlaps(Drawable* other) { return IsOpen() && Drawable::Overlaps(other); }

// The caller must have checked IsOpen, as the control is used untested. The lock lasts through the
// blend, so the frame is not rewritten while it is read.
std::int32_t SpriteMovie::DrawFrame(Image* target, const RECT& area) {
    MemoryPixelSurface& frame = m_buffers[m_control.Control()->CurrentBuffer() & 1];
    ScopedLock hold(frame.FrameLock());
    if (Stretched()) {
        RECT source = m_source;
        return target->StretchBlendRect(&frame, 0, 0, 255, 0, &m_displaySize, m_bounds.left, m_bounds.top,
                                        &source);
    }
    // The library would cut the rectangle it is given in place and clips to the bitmaps' sizes
    // only: it gets a copy, cut here to area and the target's clip rectangle, the source alike.
    RECT drawn;
    if (!IntersectRects(&drawn, m_bounds, area) || !target->ClipToClipRect(&drawn)) return 0;
    RECT source = m_source;
    // Each source edge moves by as much as the drawn edge was cut. With bounds 100 to 420, drawn
    // 150 to 400 and source 0 to 320, the source becomes 50 to 300.
    source.left = SaturatingAdd(source.left, drawn.left - m_bounds.left);
    source.top = SaturatingAdd(source.top, drawn.top - m_bounds.top);
    source.right = SaturatingAdd(source.right, drawn.right - m_bounds.right);
    source.bottom = SaturatingAdd(source.bottom, drawn.bottom - m_bounds.bottom);
    if (source.left >= source.right || source.top >= source.bottom) return 0;
    return target->BlendRect(&frame, m_blendMode, m_alpha, 0, drawn.left, drawn.top, &source);
}

std::int32_t SpriteMovie::Render(Image* target, RECT* outRect) {
    if (!IsVisible() || m_alpha == 0) return 0;
    if (!target || !IsOpen()) return 1;
    if (DrawFrame(target, *target->ClipRectPtr()) != 0) return 3;
    ReportDrawn(target, outRect);
    return 0;
}

void SpriteMovie::RenderClipped(Image* target, const RECT& clip) {
    if (!target || !IsOpen()) return;
    if (Stretched()) {
        RECT shown = m_bounds;
        RECT inside;
        if (!target->ClipToClipRect(&shown) || !IntersectRects(&inside, shown, clip)) return;
        if (!EqualRect(&inside, &shown)) {
            // Drawn whole later; a stretched part would not match its neighbours.
            SetDirty(1);
            return;
        }
        DrawFrame(target, clip);
    } else {
        RECT drawn;
        // Only a test: a clip that misses the movie returns before the frame lock is taken, and
        // DrawFrame cuts the rectangle again itself.
        if (!IntersectRects(&drawn, m_bounds, clip)) return;
        DrawFrame(target, clip);
    }
    // Reached only after a draw attempt, when DrawFrame has already let go of the frame lock.
    m_control.HandleEnd();
}
