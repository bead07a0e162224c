/*
 * Lets a transition routine draw pieces of the source the same way in each drawing mode. Begin
 * picks the target and settles the frames that need no pieces; for the rest the routine calls
 * Piece and Stretched. Hold delays tall pieces and joins neighbours into one wider blit, so a
 * piece may reach the target only at a later Flush. Begin can also pause the image's change
 * recording, in which case Cover gathers one box and MarkDrawn reports it and resumes recording.
 */
#include "effects/transitions/routine_skeleton.h"

#include <algorithm>

#include "effects/transitions/transition_routines.h"
#include "effects/transitions/transition_surface_port.h"
#include "graphics/image/image.h"

namespace {

TransitionSurfacePort* g_port = nullptr;

}  // namespace

// With a null port Begin fails with result 1 in DirectDraw mode, so the later calls through the
// port are not reached.
void SetTransitionSurfacePort(TransitionSurfacePort* port) { g_port = port; }
TransitionSurfacePort* CurrentTransitionSurfacePort() { return g_port; }

// True means the routine has to draw its pieces. False means there is nothing left to do: progress
// 0 or less draws nothing, 256 or more draws the whole source here, and a missing target sets the
// result to 1.
bool RoutineCanvas::Begin(Surface* destination, Surface* source, std::int32_t progress,
                          std::int32_t x, std::int32_t y, std::int32_t mode,
                          ScreenDevice* device, std::int32_t* result) {
    *result = 0;
    if (progress <= 0) return false;
    m_mode = mode;
    m_source = source;
    if (mode == kDrawDirectDraw) {
        m_target = g_port ? g_port->TargetSurface(destination, device, &m_clip) : nullptr;
        if (!m_target) {
            *result = 1;
            return false;
        }
        m_sourceSurface = g_port->SourceSurface(source);
        m_key = source->ColourKey();
        // With a device the extent ends at the clip the port filled in, otherwise at the
        // destination's own size.
        if (device) {
            m_extentRight = m_clip.right;
            m_extentBottom = m_clip.bottom;
        }
    } else {
        // The driver lets only Images through in modes 0 and 1.
        m_image = static_cast<Image*>(destination);
    }
    if (mode != kDrawDirectDraw || !device) {
        m_extentRight = destination->Width();
        m_extentBottom = destination->Height();
    }
    m_width = source->Width();
    m_height = source->Height();
    if (progress < 256) {
        // Otherwise every piece would be recorded on its own; m_dirtyPaused remembers that
        // recording has to be resumed.
        if (m_image && m_image->GetDirtyRegion()) {
            m_image->SetRecordingDirty(false);
            m_dirtyPaused = true;
        }
        if (mode == kDrawCopy || mode == kDrawAlphaBlend) {
            m_pieces.emplace(m_image, source, mode == kDrawAlphaBlend);
            // No joining when source and target share their pixels: there a piece may read what an
            // earlier one wrote, so the order and width of the copies show.
            m_joinPieces = source != destination &&
                           !(source->Bits() && source->Bits() == m_image->Bits());
        }
        return true;
    }
    switch (mode) {
        case kDrawCopy:
            *result = m_image->Blit(source, x, y, nullptr, false);
            break;
        case kDrawAlphaBlend:
            *result = m_image->AlphaBlend(source, x, y, nullptr, false);
            break;
        case kDrawDirectDraw:
            *result = g_port->BltFastClipped(m_target, m_sourceSurface, x, y,
                                             source->ClipRectPtr(), &m_clip, m_key);
            break;
        default:
            break;
    }
    return false;
}

void RoutineCanvas::Cover(std::int32_t left, std::int32_t top, std::int32_t right,
                          std::int32_t bottom) {
    if (left >= right || top >= bottom) return;
    // The first rectangle replaces the empty box. Merged with 0, 0, 0, 0, a piece at columns 100
    // to 110 would mark 0 to 110.
    if (m_drawn.left >= m_drawn.right || m_drawn.top >= m_drawn.bottom) {
        m_drawn = RECT{left, top, right, bottom};
        return;
    }
    m_drawn.left = std::min<LONG>(m_drawn.left, left);
    m_drawn.top = std::min<LONG>(m_drawn.top, top);
    m_drawn.right = std::max<LONG>(m_drawn.right, right);
    m_drawn.bottom = std::max<LONG>(m_drawn.bottom, bottom);
}

void RoutineCanvas::MarkDrawn() {
    // Makes a second call harmless and leaves an image alone whose recording was not paused.
    if (!m_dirtyPaused) return;
    m_dirtyPaused = false;
    m_image->SetRecordingDirty(true);
    // A piece draws nowhere outside its rectangle at (dx, dy), nor outside the image's clip.
    RECT box = m_drawn;
    const RECT* clip = m_image->ClipRectPtr();
    box.left = std::max<LONG>(box.left, std::max<LONG>(clip->left, 0));
    box.top = std::max<LONG>(box.top, std::max<LONG>(clip->top, 0));
    box.right = std::min<LONG>(box.right, std::min<LONG>(clip->right, m_image->Width()));
    box.bottom = std::min<LONG>(box.bottom, std::min<LONG>(clip->bottom, m_image->Height()));
    if (box.left < box.right && box.top < box.bottom) m_image->MarkChanged(box);
    m_drawn = RECT{0, 0, 0, 0};
}

// True means the piece is taken over, joined or waiting; false leaves it to the caller to draw. A
// height of 0 in size marks an unstretched piece.
bool RoutineCanvas::Hold(const RECT& rect, const SIZE& size, std::int32_t dx, std::int32_t dy) {
    if (!m_joinPieces) return false;
    // Columns only: the cells of the moving-cell routines land apart and would only pay for
    // the look.
    if (rect.bottom - rect.top <= rect.right - rect.left) return false;
    // Whole pieces of the source only: a stretched blit refuses a source rectangle that leaves
    // the source, so one such column would take its neighbours with it.
    if (rect.left < 0 || rect.top < 0 || rect.right > m_width || rect.bottom > m_height)
        return false;
    if (m_pending) {
        Pending& p = *m_pending;
        // Joins only a piece that continues the waiting one in both source and target: after
        // columns 10 to 12 at dx 50, columns 12 to 14 join at dx 52 and make 10 to 14 at dx 50.
        // Comparing size.cy also keeps plain and stretched pieces apart. The sum is taken in 64
        // bits so that it cannot overflow.
        if (rect.top == p.rect.top && rect.bottom == p.rect.bottom && rect.left == p.rect.right &&
            size.cy == p.size.cy && dy == p.dy &&
            static_cast<std::int64_t>(dx) == std::int64_t{p.dx} + (p.rect.right - p.rect.left)) {
            p.rect.right = rect.right;
            if (size.cy) p.size.cx += size.cx;
            return true;
        }
        // Drawn before its place is taken, which keeps the pieces in the order they were given.
        Flush();
    }
    m_pending = Pending{rect, size, dx, dy};
    return true;
}

void RoutineCanvas::Flush() {
    if (!m_pending) return;
    const Pending p = *m_pending;
    // Emptied before drawing, so the piece is drawn once.
    m_pending.reset();
    if (p.size.cy)
        DrawStretched(p.rect, p.size, p.dx, p.dy);
    else
        DrawPiece(p.rect, p.dx, p.dy);
}

void RoutineCanvas::Piece(const RECT& rect, std::int32_t dx, std::int32_t dy) {
    // Counted when given, not when drawn, so the box includes pieces still waiting.
    if (m_dirtyPaused)
        Cover(dx, dy, dx + (rect.right - rect.left), dy + (rect.bottom - rect.top));
    if (rect.left < rect.right && rect.top < rect.bottom && Hold(rect, SIZE{0, 0}, dx, dy))
        return;
    // The waiting piece came first and has to be drawn first, as this one may overlap it.
    Flush();
    DrawPiece(rect, dx, dy);
}

void RoutineCanvas::DrawPiece(const RECT& rect, std::int32_t dx, std::int32_t dy) {
    if (m_pieces) {
        m_pieces->Draw(rect, dx, dy);
    } else if (m_mode == kDrawDirectDraw) {
        RECT r = rect;
        g_port->BltFastClipped(m_target, m_sourceSurface, dx, dy, &r, &m_clip, m_key);
    }
}

void RoutineCanvas::Stretched(const RECT& rect, const SIZE& size, std::int32_t dx,
                              std::int32_t dy) {
    // Also keeps height 0 free as the mark of an unstretched piece.
    if (size.cx <= 0 || size.cy <= 0) return;
    if (m_dirtyPaused) Cover(dx, dy, dx + size.cx, dy + size.cy);
    // Unstretched across: its columns are the source's own, as those of a wider piece are.
    if (size.cx == static_cast<std::int64_t>(rect.right) - rect.left && rect.top < rect.bottom &&
        Hold(rect, size, dx, dy))
        return;
    // Reached by pieces scaled across or refused by Hold; what waits goes first, as in Piece.
    Flush();
    DrawStretched(rect, size, dx, dy);
}

void RoutineCanvas::DrawStretched(const RECT& rect, const SIZE& size, std::int32_t dx,
                                  std::int32_t dy) {
    // The calls below take pointers, so they get copies and the caller's values stay untouched.
    RECT r = rect;
    SIZE s = size;
    switch (m_mode) {
        case kDrawCopy:
            m_image->StretchBlit(m_source, &s, dx, dy, &r, false);
            break;
        case kDrawAlphaBlend:
            m_image->StretchAlphaBlend(m_source, &s, dx, dy, &r, false);
            break;
        case kDrawDirectDraw:
            g_port->BltClipped(m_target, m_sourceSurface, &s, dx, dy, &r, &m_clip, m_key);
            break;
        default:
            break;
    }
}
