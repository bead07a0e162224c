/*
 * Shifts the icon's source rectangle sideways to match the row's state, x 0 to 24 or 24 to 48,
 * before the base class runs.
 */
#include "scenario/ui/history_row_button.h"

#include "graphics/sprites/sprite.h"

HistoryRowButton::~HistoryRowButton() = default;

void HistoryRowButton::SetState(std::uint8_t state) {
    if (m_icon && state != m_state) {
        RECT source = m_icon->SourceRect();
        source.left = state != kNormal ? kIconWidth : 0;
        source.right = source.left + kIconWidth;
        m_icon->SetSourceRect(&source);
    }
    FrameButtonPart::SetState(state);
}
