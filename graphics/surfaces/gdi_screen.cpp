/*
 * Puts a screen's picture on a window, a given device context or a DirectDraw surface, by BitBlt
 * where a device context is used and by conversion into locked surface memory otherwise. Present
 * and UpdateDeviceSurface choose in the same order: a running transition, then the canvas, then
 * the back buffer itself. TransitionFrame serves both. The back buffer's dirty region and Modified
 * flag say what is still to be copied: the dirty copies empty them, and a refused device context
 * or lock leaves them set for the next attempt.
 */
#include "graphics/surfaces/gdi_screen.h"

#include <memory>
#include <vector>

#include "graphics/compose/gdi_blit.h"
#include "graphics/compose/surface_transfer.h"
#include "graphics/sprites/canvas.h"
#include "graphics/surfaces/present_helpers.h"

using namespace present_helpers;

std::int32_t GdiScreen::Present(HWND window, HDC dc, IDirectDrawSurface7* surface,
                                std::int32_t formatCode, bool dirtyOnly) {
    if (m_fullRedraw) dirtyOnly = false;
    if (m_transition) return TransitionFrame(window, dc, nullptr, surface, formatCode);
    if (m_useCanvas && m_canvas) {
        if (!dirtyOnly) m_canvas->InvalidateAll();
        return surface ? m_canvas->PresentToSurface(surface, formatCode, 0, 0)
                       : m_canvas->PresentToDc(window, dc, nullptr, 0, 0);
    }
    return dirtyOnly ? PresentDirty(window, dc, surface, formatCode)
                     : PresentWhole(window, dc, surface, formatCode);
}

std::int32_t GdiScreen::PresentDirty(HWND window, HDC dc, IDirectDrawSurface7* surface,
                                     std::int32_t formatCode) {
    DirtyRegion* region = m_image.GetDirtyRegion();
    // After this test region is not null, which the rest of the method relies on.
    if (!m_image.Modified() || !region) return -1;
    if (g_coalesceDirty) region->Coalesce();
    const RECT clip = {0, 0, m_image.Width(), m_image.Height()};
    if (surface) {
        if (SurfaceBytesPerPixel(formatCode) == 0) return 3;
        // One lock serves all the rectangles, its descriptor being handed to each copy; the
        // destructor unlocks on the early return too.
        LockedSurface locked(surface);
        if (!locked.Locked()) return 2;
        for (const RECT& r : RegionRects(*region)) {
            if (CopyImageToSurface(surface, formatCode, &clip, &m_image, r.left, r.top, &r,
                                   &locked.Desc()) == 2)
                return 2;
        }
    } else {
        PresentDc target(window, dc);
        if (!target.Get()) return 1;
        for (const RECT& r : RegionRects(*region))
            g_gdiBitBlt(target.Get(), r.left, r.top, r.right - r.left, r.bottom - r.top,
                        m_image.MemoryDc(), r.left, r.top, SRCCOPY);
    }
    // The earlier returns skip this, so after a failure the next dirty present finds the same
    // rectangles again.
    region->Clear();
    m_image.SetModified(false);
    return 0;
}

// Leaves the dirty region and Modified as they were, so the next dirty present copies those
// rectangles once more.
std::int32_t GdiScreen::PresentWhole(HWND window, HDC dc, IDirectDrawSurface7* surface,
                                     std::int32_t formatCode) {
    if (surface) {
        const RECT clip = {0, 0, m_image.Width(), m_image.Height()};
        return CopyImageToSurface(surface, formatCode, &clip, &m_image, 0, 0, nullptr, nullptr);
    }
    PresentDc target(window, dc);
    if (!target.Get()) return 1;
    g_gdiBitBlt(target.Get(), 0, 0, m_image.Width(), m_image.Height(), m_image.MemoryDc(), 0, 0,
                SRCCOPY);
    return 0;
}

std::int32_t ScreenCore::TransitionFrame(HWND window, HDC dc, IDirectDrawSurface7* dcSurface,
                                         IDirectDrawSurface7* surface, std::int32_t formatCode) {
    // The pictures are checked first, so a transition whose picture is gone or no longer fits ends
    // without Update being called. No frame is drawn on this path, yet the answer is 0.
    if (!TransitionPicturesHeld() || m_transition->Update(m_clock->Milliseconds()) != 0) {
        EndTransition(m_swapAtEnd);
        return 0;
    }
    // StepUnshownTransitions reads and clears this flag to skip a screen already stepped here. It
    // is set before the returns below because Update has run by now, even if the frame is then
    // refused.
    m_transitionPresented = true;
    Image* first = nullptr;
    Image* second = nullptr;
    TransitionSources(&first, &second);
    Image* into = m_transitionImage.get();
    const std::int32_t width = m_image.Width();
    const std::int32_t height = m_image.Height();
    {
        // Opened after the sources are redrawn; closed before the transition may end.
        std::unique_ptr<LockedSurface> locked;
        std::unique_ptr<PresentDc> target;
        if (surface) {
            if (SurfaceBytesPerPixel(formatCode) == 0) return 3;
            locked.reset(new LockedSurface(surface));
            if (!locked->Locked()) return 2;
            // The transition image has a palette of its own, so an 8-bit frame takes the back
            // buffer's before it is converted; a missing one is made first.
            if (m_image.Depth() == 8) {
                if (!m_image.Palette() && m_image.SetPalette(nullptr, 256, 0) != 0) return 2;
                if (!into->CopyPalette(&m_image)) return 2;
            }
        } else {
            target.reset(new PresentDc(window, dc, dcSurface));
            // PresentDc ignores dcSurface when a window is given, so 2 means the surface refused
            // its device context and 1 that there was none for the window or caller.
            if (!target->Get()) return dcSurface && !window ? 2 : 1;
        }
        // Odd kinds are drawn in one piece. Otherwise the last strip is cut to fit: height 480
        // with step 100 gives four strips of 100 rows and one of 80.
        const std::int32_t step = (m_transition->Kind() & 1) || !g_stripRedraw
                                      ? height
                                      : StripHeightForWidth(width);
        for (std::int32_t y = 0; y < height; y += step) {
            const std::int32_t rows = height - y < step ? height - y : step;
            const TransitionBlit blit = {0, y, width, rows, into, 0, y,
                                         first, 0, y, second, 0, y};
            m_transition->Draw(&blit);
            const RECT strip = {0, y, width, y + rows};
            // Sprites go over the blended strip before it is copied out; any later and they would
            // miss the frame.
            DrawTransitionSprites(strip);
            if (locked) {
                if (!WriteImageToLockedSurface(locked->Desc(), formatCode, into, strip, 0, 0))
                    return 2;
            } else {
                g_gdiBitBlt(target->Get(), 0, y, width, rows, into->MemoryDc(), 0, y, SRCCOPY);
            }
        }
    }
    // Drawing itself can finish a transition. The failure returns above never get here, so the
    // transition stays and is drawn again next time.
    if (m_transition->Status() != 0) EndTransition(m_swapAtEnd);
    return 0;
}

std::int32_t ScreenCore::UpdateDeviceSurface(IDirectDrawSurface7* surface,
                                             std::int32_t formatCode, bool dirtyOnly) {
    // Windows refuses a lost surface's device context and lock alike; Wine hands out the device
    // context all the same, and a frame drawn into it would vanish while the update answered 0.
    if (surface->IsLost() == DDERR_SURFACELOST) return 2;
    if (m_fullRedraw) dirtyOnly = false;
    const bool viaDc = m_image.MemoryDc() != nullptr;
    // A transition frame that could not reach the surface (no device context, a refused lock)
    // is reported like any other update's failure, not as a drawn frame: Restore relies on the
    // answer to know whether the new surface holds the picture.
    if (m_transition)
        return viaDc ? TransitionFrame(nullptr, nullptr, surface, nullptr, 0)
                     : TransitionFrame(nullptr, nullptr, nullptr, surface, formatCode);
    if (m_useCanvas && m_canvas) {
        if (!dirtyOnly) m_canvas->InvalidateAll();
        const std::int32_t r = viaDc ? m_canvas->PresentToDc(nullptr, nullptr, surface, 0, 0)
                                     : m_canvas->PresentToSurface(surface, formatCode, 0, 0);
        // -1, nothing to present, counts as success here; other codes move up by one, so 1 becomes
        // 2 and 2 becomes 3.
        return r == -1 ? 0 : r == 0 ? 0 : r + 1;
    }
    DirtyRegion* region = m_image.GetDirtyRegion();
    if (dirtyOnly && (!m_image.Modified() || !region)) return -1;
    const RECT whole = {0, 0, m_image.Width(), m_image.Height()};
    if (viaDc) {
        HDC dc = nullptr;
        if (FAILED(surface->GetDC(&dc)) || !dc) return 2;
        if (dirtyOnly) {
            if (g_coalesceDirty) region->Coalesce();
            for (const RECT& r : RegionRects(*region))
                g_gdiBitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top,
                            m_image.MemoryDc(), r.left, r.top, SRCCOPY);
            region->Clear();
            m_image.SetModified(false);
        } else {
            g_gdiBitBlt(dc, 0, 0, whole.right, whole.bottom, m_image.MemoryDc(), 0, 0, SRCCOPY);
        }
        // On this path 3 means that ReleaseDC failed, not that the format has no converter.
        return FAILED(surface->ReleaseDC(dc)) ? 3 : 0;
    }
    if (!dirtyOnly) {
        // The copy's own codes: 2 lock or palette, 3 no converter.
        return CopyImageToSurface(surface, formatCode, &whole, &m_image, 0, 0, nullptr, nullptr);
    }
    if (SurfaceBytesPerPixel(formatCode) == 0) return 3;
    // DDLOCK_WAIT makes Lock retry while a blit keeps the surface busy.
    LockedSurface locked(surface, DDLOCK_WAIT);
    if (!locked.Locked()) return 2;
    if (g_coalesceDirty) region->Coalesce();
    for (const RECT& r : RegionRects(*region)) {
        const std::int32_t code = CopyImageToSurface(surface, formatCode, &whole, &m_image, r.left,
                                                     r.top, &r, &locked.Desc());
        // Leaves the region whole, so the next dirty update also repeats the rectangles already
        // copied.
        if (code != 0) return code;
    }
    region->Clear();
    m_image.SetModified(false);
    return 0;
}
