// A font's colours and shadow effect changed for one drawing: the font's own look comes back when
// the scope ends.
#pragma once

#include <cstdint>

#include "graphics/text/font.h"

class ScopedFontLook {
public:
    // The shadow effect `effect` at (offset, offset).
    ScopedFontLook(Font& font, const std::uint8_t colour[3], const std::uint8_t effectColour[3], std::uint8_t effect,
                   std::int32_t offset)
        : m_font(font), m_effect(font.effect), m_offsetX(font.effectOffsetX), m_offsetY(font.effectOffsetY) {
        for (int i = 0; i < 3; ++i) {
            m_colour[i] = font.colour[i];
            m_effectColour[i] = font.effectColour[i];
            font.colour[i] = colour[i];
            font.effectColour[i] = effectColour[i];
        }
        font.effect = effect;
        font.effectOffsetX = offset;
        font.effectOffsetY = offset;
    }
    ~ScopedFontLook() {
        for (int i = 0; i < 3; ++i) {
            m_font.colour[i] = m_colour[i];
            m_font.effectColour[i] = m_effectColour[i];
        }
        m_font.effect = m_effect;
        m_font.effectOffsetX = m_offsetX;
        m_font.effectOffsetY = m_offsetY;
    }
    ScopedFontLook(const ScopedFontLook&) = delete;
    ScopedFontLook& operator=(const ScopedFontLook&) = delete;

private:
    Font& m_font;  // held: call
    std::uint8_t m_colour[3];
    std::uint8_t m_effectColour[3];
    std::uint8_t m_effect;
    std::int32_t m_offsetX;
    std::int32_t m_offsetY;
};
