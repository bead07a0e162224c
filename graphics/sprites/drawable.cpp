/*
 * Holds what all drawables share: flags, position, blend mode, alpha and the ties to a list and a
 * lender. Setters compare first and mark the drawable dirty only on a real change; changes of
 * place go through UpdateBounds, which each kind supplies.
 */
#include "graphics/sprites/drawable.h"

#include "graphics/compose/blit_clip.h"
#include "graphics/image/image.h"
#include "graphics/sprites/sprite_list.h"

// The sum is formed in 64 bits, where it cannot overflow, and then narrowed: 2147483647 + 1 stays
// 2147483647.
std::int32_t SaturatingAdd(std::int32_t a, std::int32_t b) {
    return NarrowToLong(std::int64_t{a} + b);
}

Drawable::~Drawable() {
    TellLender();
    Detach();
}

void Drawable::TellLender() {
    if (ObjectLender* const lender = m_lender) {
        // Cleared before the call, so that the second TellLender, from the base destructor, finds
        // no lender and does nothing.
        m_lender = nullptr;
        lender->LentObjectGone(this);
    }
}

void Drawable::Detach() {
    if (m_list) m_list->Remove(this);
    m_list = nullptr;
}

void Drawable::SetVisible(std::uint8_t visible) {
    if (visible == m_visible) return;
    m_visible = visible;
    SetDirty(1);
}

std::int32_t Drawable::StoreBlendMode(std::uint8_t mode, std::uint8_t highest) {
    if (mode > highest) return 1;
    if (mode != m_blendMode) {
        m_blendMode = mode;
        SetDirty(1);
    }
    return 0;
}

void Drawable::InvalidateOnCanvas(const RECT& rect, std::int32_t dx, std::int32_t dy) {
    if (!m_list) return;
    const RECT shown = {SaturatingAdd(rect.left, dx), SaturatingAdd(rect.top, dy),
                        SaturatingAdd(rect.right, dx), SaturatingAdd(rect.bottom, dy)};
    m_list->InvalidateRect(&shown);
}

std::int32_t Drawable::SetAlpha(std::uint8_t alpha) {
    if (alpha != m_alpha) {
        m_alpha = alpha;
        SetDirty(1);
    }
    return 0;
}

bool Drawable::SetPosition(std::int32_t x, std::int32_t y) {
    if (x == m_x && y == m_y) return false;
    m_x = x;
    m_y = y;
    UpdateBounds();
    return true;
}

bool Drawable::MoveBy(std::int32_t dx, std::int32_t dy) {
    if (dx == 0 && dy == 0) return false;
    m_x = SaturatingAdd(m_x, dx);
    m_y = SaturatingAdd(m_y, dy);
    UpdateBounds();
    return true;
}

bool Drawable::SetSizeAndPosition(std::int32_t width, std::int32_t height, std::int32_t x,
                                  std::int32_t y) {
    // Two separate statements, because a short-circuiting || would skip the move whenever the size
    // had changed.
    const bool sized = SetSize(width, height);
    const bool moved = SetPosition(x, y);
    return sized || moved;
}

// Only this drawable is asked whether it shows something; the other one counts by its bounds
// alone.
bool Drawable::Overlaps(Drawable* other) {
    if (!other || !ShowsSomething()) return false;
    RECT b;
    other->GetBounds(&b);
    return b.left < m_bounds.right && m_bounds.left < b.right && b.top < m_bounds.bottom &&
           m_bounds.top < b.bottom;
}

std::int32_t Drawable::DrawKeepDirty(Image* target) {
    const std::uint8_t dirty = m_dirty;
    const std::int32_t result = Render(target, nullptr);
    // Put back after a failed Render too.
    SetDirty(dirty);
    return result;
}

void Drawable::ReportDrawn(Image* target, RECT* outRect) const {
    if (!outRect) return;
    *outRect = m_bounds;
    if (!target->ClipToClipRect(outRect)) outRect->left = -1;
}
