// HistoryRowButton: a row of the history screen, a frame button laid over the text of one voiced
// passage. It may carry the passage's voice icon: a sprite showing one of two 24 x 23 cells side
// by side in its image, cell 1 while the row is hovered or pressed, cell 0 otherwise. The icon
// sprite is borrowed and outlives the button; the page drawing may cut its rows (the source
// rectangle's top and bottom), which a state change keeps.
#pragma once

#include <cstdint>

#include "scenario/ui/frame_button_part.h"

class Sprite;

class HistoryRowButton : public FrameButtonPart {
public:
    static constexpr std::int32_t kIconWidth = 24;
    static constexpr std::int32_t kIconHeight = 23;

    // icon: null for a row without one.
    explicit HistoryRowButton(Sprite* icon) : m_icon(icon) {}
    ~HistoryRowButton() override;

    // A new state other than the current one moves the icon to cell 1 (any state but normal) or
    // cell 0, then the button's colour follows.
    void SetState(std::uint8_t state) override;

    Sprite* Icon() const { return m_icon; }

private:
    Sprite* m_icon;  // held: same-owner
};
