/*
 * Passes message settings on to a UI part or a font, checking the object's own type code or kind
 * before casting it to the class that has the setter. The part's methods go through TypeCode and
 * the font's through the virtual Target, so an absent object makes setters do nothing and getters
 * answer zero, false or null. SetDecoration has to come before SetShadow, which reads the stored
 * mode to choose what its setting changes.
 */
#include "game/script/message_settings_targets.h"

#include "framework/util/kind_taken.h"
#include "graphics/text/antialias_font.h"
#include "graphics/text/default_font.h"
#include "graphics/text/font.h"
#include "scenario/interfaces/ui_part.h"
#include "scenario/text/text_window_part.h"
#include "scenario/ui/list_part.h"

namespace {

// Both types are cast unchecked to TextWindowPart, so a type belongs here only if its class
// derives from that.
bool IsWindow(std::int32_t type) { return type == kUiTextWindow || type == kUiSobMessageWindow; }

}  // namespace

// The 0 for no part matches neither a window nor a list, which spares the callers a null check
// before their casts.
std::int32_t UiPartSettingsTarget::TypeCode() { return m_part ? m_part->TypeCode() : 0; }

void UiPartSettingsTarget::SetTextColours(std::uint8_t first, std::uint32_t colour, std::uint8_t second) {
    const std::int32_t type = TypeCode();
    const std::uint8_t mode = first != 0 ? 1 : 0;
    if (IsWindow(type)) static_cast<TextWindowPart*>(m_part)->SetBackground(mode, colour, second, false);
    else if (type == kUiList) static_cast<ListPart*>(m_part)->SetStyle(mode, colour, second);
}

void UiPartSettingsTarget::SetListOption(std::uint8_t option) {
    if (TypeCode() == kUiList) static_cast<ListPartBase*>(m_part)->SetMarkRead(option != 0);
}

bool FontSettingsTarget::IsAntialiased() {
    Font* const font = Target();
    return font && lookup_report::KindTaken(font, font->Kind()) == kFontAntialias;
}

void FontSettingsTarget::SetDecoration(std::uint8_t mode, std::int32_t dx, std::int32_t dy) {
    if (Font* const font = Target()) {
        font->effect = mode;
        font->effectOffsetX = dx;
        font->effectOffsetY = dy;
    }
}

void FontSettingsTarget::SetShadow(std::uint8_t setting) {
    // Also returns when there is no font, so the cast below needs no null test.
    if (!IsAntialiased()) return;
    // The setting sizes the decoration the font has: the mode (the decoration setting applied
    // before it) and the colours stay, so both settings reach the font.
    auto* const font = static_cast<AntialiasFont*>(Target());
    // With mode 1 a setting of 3 replaces stored offsets of (1, 2) by (3, 3).
    if (font->effect == 1) {
        font->effectOffsetX = setting;
        font->effectOffsetY = setting;
    } else if (font->effect == 2) {
        // A width beyond what the outline can draw changes nothing.
        font->SetOutline(font->outlineStrength, setting);
    }
}

void FontSettingsTarget::SetLevel(std::uint32_t level) {
    // Only the low byte counts: a level of 300 arrives as 44.
    if (Font* const font = Target()) font->SetLevel(static_cast<std::uint8_t>(level));
}

const char* FontSettingsTarget::Face() {
    Font* const font = Target();
    // Points into the font's own logFont, so it is good only while that font lives.
    return font ? font->logFont.lfFaceName : nullptr;
}

std::int32_t FontSettingsTarget::Weight() {
    Font* const font = Target();
    return font ? font->logFont.lfWeight : 0;
}

std::int32_t FontSettingsTarget::Size() {
    Font* const font = Target();
    return font ? font->logFont.lfHeight : 0;
}

void FontSettingsTarget::SetFont(std::int32_t size, bool bold, const char* face) {
    if (Font* const font = Target()) font->SetFont(size, bold, font->logFont.lfItalic, face);
}

// The base's m_font stays null here; this override alone decides which font the inherited methods
// reach.
Font* DefaultFontSettingsTarget::Target() { return DefaultFont; }
