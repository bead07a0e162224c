// The scenario screen's set-up: binding, opening and closing, and the player's settings.
#include "graphics/data/cell_image.h"
#include "graphics/sprites/sprite.h"
#include "graphics/text/font.h"
#include "scenario/tgs/tgs_frame.h"

std::int32_t TgsFrame::BindScreen(std::uint32_t) { return 0; }

std::int32_t TgsFrame::OpenScreen(bool) { return 0; }

void TgsFrame::CloseScreen() { ReleaseModules(); }

bool TgsFrame::ApplyUserSettings(bool, bool, bool, bool, bool) { return false; }

void TgsFrame::ResetLayers() {}

ScreenBuffer* TgsFrame::PageScreen(std::int32_t) const { return nullptr; }

TgsWindowView* TgsFrame::WindowView(std::int32_t index) const {
    return index >= 0 && index < kWindowCount ? m_windowViews[index].get() : nullptr;
}

TgsPartView* TgsFrame::Button(std::int32_t n) const {
    return n >= 0 && n < static_cast<std::int32_t>(m_buttons.size()) ? m_buttons[n] : nullptr;
}

Font* TgsFrame::ScreenFont(std::int32_t index) const { return index >= 0 && index < 4 ? m_fonts[index].get() : nullptr; }

Image* TgsFrame::FrameImage(std::int32_t index) const {
    return index >= 0 && index < 8 ? m_frameImageStore[index].get() : nullptr;
}

Image* TgsFrame::CursorImage(std::int32_t index) const {
    return index >= 0 && index < 2 ? m_cursorImages[index].get() : nullptr;
}
