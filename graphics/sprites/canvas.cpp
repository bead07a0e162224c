/*
 * Turns changes of drawables into a list of rectangles and repaints those in the target image.
 * CollectDirty moves each list's dirty flags and last drawn places into m_dirty, TakeRegion
 * empties that region into a vector, and PaintRect cuts every rectangle into strips that
 * PaintBackground and DrawLists fill in turn. Render uses the same two painters for a whole image
 * but neither reads nor changes the region. A call into a drawable can take it out of its list, so
 * the walks look at node.drawable again after such calls.
 */
#include "graphics/sprites/canvas.h"

#include <atomic>

#include "graphics/sprites/drawable.h"

namespace {

// Screens, and with them canvases, are made on the game thread and on the drawing thread.
std::uint32_t NextCanvasSerial() {
    static std::atomic<std::uint32_t> last{0};
    std::uint32_t serial = ++last;
    // The counter wraps to 0 after 4,294,967,295 canvases; 0 is skipped because it stands for no
    // canvas.
    if (serial == 0) serial = ++last;
    return serial;
}

}  // namespace

bool g_stripRedraw = true;
bool g_coalesceDirty = true;

// Keeps a strip's pixel count roughly level: a 39-pixel width gives 39 * 128 = 4,992 pixels and a
// 319-pixel width 319 * 16 = 5,104. From 320 up the height stays at 8, so the count grows with the
// width.
std::int32_t StripHeightForWidth(std::int32_t width) {
    if (width < 40) return 128;
    if (width < 80) return 64;
    if (width < 160) return 32;
    if (width < 320) return 16;
    return 8;
}

Canvas::Canvas() : m_serial(NextCanvasSerial()) { m_sprites.m_canvas = this; }

// The overlay belongs to someone else and outlives this call, so its back-pointer is cleared
// first. The own list is emptied while it still points here, and loses the pointer only
// afterwards.
Canvas::~Canvas() {
    AttachOverlay(nullptr);
    m_sprites.Clear();
    m_sprites.m_canvas = nullptr;
}

std::int32_t Canvas::SetTarget(Image* image, bool redraw) {
    // On failure the previous target and the dirty region stay untouched.
    if (!image || !image->Bits()) return 1;
    m_target = image;
    if (redraw) InvalidateAll();
    return 0;
}

void Canvas::AttachOverlay(SpriteList* overlay) {
    if (m_overlay == overlay) return;
    // A list is the overlay of one canvas at a time.
    if (overlay && overlay->m_canvas && overlay->m_canvas->m_overlay == overlay)
        overlay->m_canvas->AttachOverlay(nullptr);
    // The old overlay must lose its back-pointer before m_overlay is overwritten, or it would go
    // on pointing at a canvas that no longer knows it.
    if (m_overlay) m_overlay->m_canvas = nullptr;
    m_overlay = overlay;
    if (overlay) overlay->m_canvas = this;
}

std::int32_t Canvas::InvalidateAll() {
    if (!m_target) return 1;
    for (SpriteList* list : {&m_sprites, m_overlay}) {
        if (!list) continue;
        list->WalkFromHead([](SpriteListNode& node) {
            if (!node.drawable->IsVisible() || !node.drawable) return;
            if (node.drawable->Alpha() == 0 || !node.drawable) return;
            // The flag makes the next CollectDirty record where the drawable now stands. The old
            // place can be forgotten (left = -1) because the whole target is about to be marked
            // anyway. Invisible and fully transparent drawables keep their state.
            node.drawable->SetDirty(1);
            node.lastRect.left = -1;
        });
    }
    m_dirty.Clear();
    m_dirty.Add(RECT{0, 0, m_target->Width(), m_target->Height()});
    return 0;
}

bool Canvas::InvalidateRect(const RECT* rect) {
    if (!m_target) return false;
    RECT r = rect ? *rect : RECT{0, 0, m_target->Width(), m_target->Height()};
    // Clipping works on the copy r, so the caller's rectangle is unchanged, unlike in
    // ClipInvalidate.
    if (rect && !m_target->ClipToClipRect(&r)) return false;
    m_dirty.Add(r);
    return true;
}

bool Canvas::ClipInvalidate(RECT* rect) {
    if (!m_target) return false;
    if (m_target->ClipToClipRect(rect)) m_dirty.Add(*rect);
    return true;
}

// Declares everything up to date without painting. Each node's lastRect is kept, so a later change
// still repaints the place where the drawable was last recorded.
void Canvas::ResetDirty() {
    for (SpriteList* list : {&m_sprites, m_overlay}) {
        if (list) list->WalkFromHead([](SpriteListNode& node) { node.drawable->SetDirty(0); });
    }
    m_dirty.Clear();
}

// Needs a target; Redraw and PendingRegion check for one first. A changed drawable adds both its
// old and its new place: one moved from {10, 10, 42, 42} to {20, 10, 52, 42} adds the first so
// that it is wiped and the second so that it is drawn, and lastRect becomes the second.
void Canvas::CollectDirty(SpriteListNode** ownLast, SpriteListNode** overlayLast) {
    SpriteList* lists[2] = {&m_sprites, m_overlay};
    SpriteListNode** lasts[2] = {ownLast, overlayLast};
    for (int i = 0; i < 2; ++i) {
        SpriteList* list = lists[i];
        if (list) {
            // Each call into a drawable may remove it: the node then holds no drawable.
            list->WalkFromHead([this](SpriteListNode& node) {
                if (!node.drawable->IsDirty() || !node.drawable) return;
                if (node.lastRect.left != -1) m_dirty.Add(node.lastRect);
                RECT bounds;
                node.drawable->GetBounds(&bounds);
                if (!node.drawable) return;
                node.drawable->SetDirty(0);
                if (!node.drawable) return;
                if (m_target->ClipToClipRect(&bounds)) {
                    m_dirty.Add(bounds);
                    node.lastRect = bounds;
                } else {
                    // Nothing of it lies inside the clip, so there will be no old place to wipe
                    // next time.
                    node.lastRect.left = -1;
                }
            });
        }
        if (lasts[i]) *lasts[i] = list ? list->LastLive() : nullptr;
    }
    if (g_coalesceDirty) m_dirty.Coalesce();
}

std::vector<RECT> Canvas::RegionCopy() const {
    std::vector<RECT> rects;
    rects.reserve(static_cast<std::size_t>(m_dirty.Count()));
    // The nodes form a ring, so the loop ends on coming back to the head; an empty region has to
    // be ruled out before it starts.
    if (m_dirty.Count() != 0) {
        const RectNode* node = m_dirty.Head();
        do {
            rects.push_back(RECT{node->left, node->top, node->right, node->bottom});
            node = node->next;
        } while (node != m_dirty.Head());
    }
    return rects;
}

std::vector<RECT> Canvas::TakeRegion() {
    std::vector<RECT> rects = RegionCopy();
    m_dirty.Clear();
    return rects;
}

std::vector<RECT> Canvas::PendingRegion() {
    if (!m_target) return {};
    // This clears the drawables' dirty flags, but their rectangles remain in m_dirty, so the next
    // Redraw still paints them.
    CollectDirty(nullptr, nullptr);
    return RegionCopy();
}

bool Canvas::AnyDrawables() const {
    return m_sprites.HasDrawables() || (m_overlay && m_overlay->HasDrawables());
}

std::uint8_t Canvas::BackgroundDepth() const {
    if (!m_background) return 0;
    return m_background->Kind() == kSurfacePixelBuffer
               ? static_cast<PixelBuffer*>(m_background)->Depth()
               : 32;
}

// An 8-bit image is filled with bits 16 to 23 of the colour word alone: 0x00050000 fills with 5.
void Canvas::FillBackground(Image* into, const RECT* rect) {
    if (into->Depth() == 8)
        into->FillRect(static_cast<std::int32_t>((m_colour >> 16) & 0xFF), 0, 0, rect);
    else
        into->FillValue(m_colour, rect);
}

POINT Canvas::BackgroundOffset() const {
    return POINT{m_zeroOffsetX ? 0 : m_backgroundOffset.x, m_zeroOffsetY ? 0 : m_backgroundOffset.y};
}

bool Canvas::SetOrigin(std::int32_t x, std::int32_t y) {
    if (m_origin.x == x && m_origin.y == y) return false;
    m_origin = POINT{x, y};
    return true;
}

bool Canvas::SetFullRedraw(bool on) {
    const bool previous = m_fullRedraw;
    m_fullRedraw = on;
    return previous;
}

void Canvas::PaintBackground(Image* into, const RECT& strip) {
    if (m_noBackground) return;
    Surface* source = m_scaled ? m_scaled.get() : m_background;
    if (!source) {
        FillBackground(into, &strip);
        return;
    }
    // The scaled copy takes precedence over the background and is read at target coordinates,
    // without the offset. For the plain background, an offset of (100, 0) makes strip {0, 8, 320,
    // 16} read from {100, 8, 420, 16}.
    const POINT offset = m_scaled ? POINT{0, 0} : BackgroundOffset();
    const RECT from = {SaturatingAdd(strip.left, offset.x), SaturatingAdd(strip.top, offset.y),
                       SaturatingAdd(strip.right, offset.x),
                       SaturatingAdd(strip.bottom, offset.y)};
    into->Blit(source, strip.left, strip.top, &from, false);
}

void Canvas::DrawOnTop(Image* into, const RECT& clip, bool withOwn) {
    DrawLists(into, &clip, 0, 0, true, withOwn);
}

void Canvas::DrawLists(Image* into, const RECT* clip, std::int32_t filterType, std::int32_t key,
                       bool withOverlay, bool withOwn) {
    // The own list comes first so that the overlay is painted over it. A hidden or unwanted list
    // becomes null and is skipped.
    SpriteList* lists[2] = {m_hideSprites || !withOwn ? nullptr : &m_sprites,
                            withOverlay && !m_hideOverlay ? m_overlay : nullptr};
    for (SpriteList* list : lists) {
        if (!list) continue;
        list->WalkFromTail([&](SpriteListNode& node) {
            Drawable* d = node.drawable;
            if (filterType == 1 && d->OwnerKey() != key) return;
            if (filterType == 2 && d->OwnerKey() == key) return;
            if (filterType < 0 || filterType > 2) return;
            // d is a copy taken before the call; only node.drawable tells whether the drawable is
            // still in the list and d may still be used.
            if (!d->IsVisible() || !node.drawable) return;
            if (d->Alpha() == 0 || !node.drawable) return;
            if (clip)
                d->RenderClipped(into, *clip);
            else
                d->Render(into, nullptr);
        });
    }
}

// With drawables, a rectangle 100 wide and 70 high has a step of 32 and is painted as strips of
// 32, 32 and 6 rows, each finished, background and drawables, before the next begins. Without
// drawables, or with g_stripRedraw off, it is one strip.
void Canvas::PaintRect(Image* into, const RECT& r, bool anyDrawables,
                       const std::function<void(const RECT&)>& painted) {
    const std::int32_t height = r.bottom - r.top;
    const std::int32_t step = !g_stripRedraw || !anyDrawables
                                  ? height
                                  : StripHeightForWidth(r.right - r.left);
    for (std::int32_t top = r.top; top < r.bottom;) {
        const std::int32_t bottom =
            r.bottom - top > step ? top + step : r.bottom;
        const RECT strip = {r.left, top, r.right, bottom};
        PaintBackground(into, strip);
        DrawLists(into, &strip, 0, 0, true);
        if (painted) painted(strip);
        top = bottom;
    }
}

std::int32_t Canvas::Redraw(DirtyRegion* outRegion, const RECT* clip, std::int32_t dx,
                            std::int32_t dy) {
    // A frozen canvas returns before collecting, so flags and region wait for the first Redraw
    // after it is released.
    if (m_frozen) return 0;
    if (!m_target) return 1;
    CollectDirty(nullptr, nullptr);
    // Must follow CollectDirty, which would otherwise clear the flags InvalidateAll sets and add
    // the drawables' bounds to a region that already covers the target.
    if (m_fullRedraw) InvalidateAll();
    const RECT outClip = clip ? *clip : RECT{0, 0, m_target->Width(), m_target->Height()};
    if (m_dirty.Count() == 0) return -1;
    const bool anyDrawables = AnyDrawables();
    for (const RECT& r : TakeRegion()) {
        PaintRect(m_target, r, anyDrawables, nullptr);
        if (!outRegion) continue;
        // Painting uses target coordinates; only the reported rectangle is moved. With dx = 5,
        // {10, 10, 20, 20} is reported as {15, 10, 25, 20}, then cut to outClip.
        const RECT moved = {SaturatingAdd(r.left, dx), SaturatingAdd(r.top, dy),
                            SaturatingAdd(r.right, dx), SaturatingAdd(r.bottom, dy)};
        RECT shown;
        if (IntersectRects(&shown, moved, outClip)) outRegion->Add(shown);
    }
    return 0;
}

std::int32_t Canvas::Render(Image* destination, std::int32_t filterType, std::int32_t key,
                            bool withOverlay) {
    if (!destination || !destination->Bits()) return 1;
    if (!m_target || destination->Width() != m_target->Width() ||
        destination->Height() != m_target->Height())
        return 2;
    const bool listsDrawn = (!m_hideSprites && m_sprites.HasDrawables()) ||
                            (withOverlay && !m_hideOverlay && m_overlay &&
                             m_overlay->HasDrawables());
    const RECT whole = {0, 0, destination->Width(), destination->Height()};
    if (g_stripRedraw) {
        // Only lists that will really be drawn call for strips. At 640 x 100 with drawables the
        // step is 8, giving twelve full strips and a last one of 4 rows.
        const std::int32_t step = listsDrawn ? StripHeightForWidth(whole.right) : whole.bottom;
        for (std::int32_t top = 0; top < whole.bottom; top += step) {
            const RECT strip = {0, top, whole.right,
                                whole.bottom - top > step ? top + step : whole.bottom};
            PaintBackground(destination, strip);
            DrawLists(destination, &strip, filterType, key, withOverlay);
        }
        return 0;
    }
    if (!m_noBackground) {
        Surface* source = m_scaled ? m_scaled.get() : m_background;
        const POINT offset = m_scaled ? POINT{0, 0} : BackgroundOffset();
        // The offset is negated because it now places the source instead of choosing where to
        // read: with an offset of 100, source column 100 lands on column 0, as in PaintBackground.
        if (source)
            destination->Blit(source, -offset.x, -offset.y, nullptr, false);
        else
            FillBackground(destination, nullptr);
    }
    DrawLists(destination, nullptr, filterType, key, withOverlay);
    return 0;
}
