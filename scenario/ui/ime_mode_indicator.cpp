/*
 * Draws the current IME labels into a private image and shows the used part of it through a
 * sprite. Create sizes the image from the font, puts the hidden sprite into the list and runs the
 * first Update. Later Update calls compare the IME's state with the one last drawn and return
 * early when nothing changed, so anything else that alters the picture has to set m_redrawNeeded.
 */
#include "scenario/ui/ime_mode_indicator.h"

#include <algorithm>

#include "framework/app/ime_context.h"
#include "framework/util/kind_taken.h"
#include "graphics/sprites/sprite_list.h"
#include "graphics/text/antialias_font.h"
#include "scenario/ui/scoped_font_look.h"

namespace {

std::int32_t FontSize(const Font& font) {
    // A LOGFONT height is negative when it gives the character height and positive when it gives
    // the cell height; only the magnitude matters here.
    const std::int32_t height = font.logFont.lfHeight;
    return height < 0 ? -height : height;
}

}  // namespace

ImeModeIndicator::ImeModeIndicator() = default;

ImeModeIndicator::~ImeModeIndicator() {
    Release();
    m_sprite.Detach();
}

void ImeModeIndicator::Release() {
    // The sprite leaves its list before the pixels are freed, so the list cannot draw from a freed
    // image.
    m_sprite.Detach();
    m_sprite.Reset();
    m_image.Free();
    m_imeContext = nullptr;
    m_font = nullptr;
}

void ImeModeIndicator::DropList(const SpriteList* list) {
    if (!list || list != m_spriteList) return;
    m_sprite.Detach();
    m_spriteList = nullptr;
}

std::int32_t ImeModeIndicator::Edge() const {
    if (!m_font || m_font->Kind() != kFontAntialias) return 0;
    return std::max(0, static_cast<AntialiasFont*>(m_font)->outlineWidth);
}

std::int32_t ImeModeIndicator::Create(SpriteList* list, ImeContext* context, Font* font, std::int32_t x,
                                      std::int32_t y, bool rightAligned, std::int32_t tag) {
    if (!list || !context || !font) return 1;
    Release();
    // Edge() reads m_font, which Release has just cleared, so the font is stored before the size
    // is worked out.
    m_font = font;
    const std::int32_t e = Edge();
    const std::int32_t size = FontSize(*font);
    // A row has at most four labels. A size of 24 with an outline of 2 gives 4 * 24 + 10 * 2 = 116
    // by 2 * 2 + 24 = 28 pixels.
    if (m_image.Create(4 * size + 10 * e, 2 * e + size, 32, 0) != 0) {
        Release();
        return 2;
    }
    const RECT source = {0, 0, m_image.Width(), m_image.Height()};
    if (m_sprite.SetImage(&m_image, &source, x, y) != 0) {
        Release();
        return 2;
    }
    m_sprite.SetBlendMode(2);
    m_sprite.SetVisible(0);
    m_spriteList = list;
    m_tag = tag;
    list->Add(&m_sprite, 0, static_cast<std::uint32_t>(tag));
    m_imeContext = context;
    m_x = x;
    m_y = y;
    m_rightAligned = rightAligned ? 1 : 0;
    // Without this, an IME state equal to the remembered one would make Update return and leave
    // the new image undrawn.
    m_redrawNeeded = 1;
    Update();
    return 0;
}

std::int32_t ImeModeIndicator::SetPosition(std::int32_t x, std::int32_t y) {
    m_x = x;
    m_y = y;
    m_sprite.SetPosition(m_rightAligned ? x - m_sprite.Width() : x, y);
    return 0;
}

void ImeModeIndicator::Update() {
    if (!m_imeContext || !m_font || !m_image.Bits()) return;
    DWORD conversion = 0;
    DWORD sentence = 0;
    m_imeContext->GetConversionStatus(conversion, sentence);
    const std::uint8_t open = m_imeContext->IsOpen() ? 1 : 0;
    if (!m_redrawNeeded && conversion == m_lastConversionMode && sentence == m_lastSentenceMode &&
        open == m_lastOpen) {
        return;
    }
    m_lastConversionMode = conversion;
    m_lastSentenceMode = sentence;
    m_lastOpen = open;

    Font& font = *m_font;
    std::uint8_t colour[3];
    std::uint8_t effectColour[3];
    for (int i = 0; i < 3; ++i) {
        // The bytes come out from the high one down: 0x102030 gives 0x10, 0x20, 0x30.
        colour[i] = static_cast<std::uint8_t>(m_textColour >> (16 - 8 * i));
        effectColour[i] = static_cast<std::uint8_t>(m_effectColour >> (16 - 8 * i));
    }
    // The old row may have been wider than the new one.
    m_sprite.InvalidateArea(RECT{0, 0, m_image.Width(), m_image.Height()});
    m_image.FillValue(0, nullptr);
    const std::int32_t e = Edge();
    const std::string labels = Labels(open != 0, conversion, sentence);
    std::int32_t pen[2] = {e, e};
    {
        const ScopedFontLook look(font, colour, effectColour, 2, 2);
        if (lookup_report::KindTaken(&font, font.Kind()) == kFontAntialias) {
            static_cast<AntialiasFont&>(font).DrawText(&m_image, e, e, labels.c_str(), nullptr, pen);
        } else {
            font.BlendString(&m_image, e, e, labels.c_str(), nullptr, pen);
        }
    }

    // Both limits keep the source rectangle inside the image, whatever pen position the drawing
    // returns.
    const std::int32_t width = std::min(m_image.Width(), std::max(0, e + pen[0]));
    const RECT source = {0, 0, width, m_image.Height()};
    m_sprite.SetSourceRect(&source);
    // The width follows the labels, so the left edge has to move to keep the right one in place:
    // with m_x 300 and a width of 80 the sprite goes to 220.
    if (m_rightAligned) m_sprite.SetPosition(m_x - width, m_y);
    m_sprite.InvalidateArea(source);
    m_redrawNeeded = 0;
}
