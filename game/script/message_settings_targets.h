// What the message settings operation (ScriptEngine::ApplyMessageSettings) sets on the program's
// own objects: a UI part of the scripts' panel and a font of the screen device, each seen through
// the small interfaces of game/interfaces/script_settings_targets.h. A target lives for one
// operation on the game thread and borrows what it names; the default-font target asks for the
// global text font at each call, since scripts and the TGS frame change it at any time.
#pragma once

#include <cstdint>

#include "game/interfaces/script_settings_targets.h"

class Font;
class UiPart;

// A message window (types 5 and 111) or list (type 6); other parts take nothing.
class UiPartSettingsTarget final : public SettingsTextPart {
public:
    explicit UiPartSettingsTarget(UiPart* part) : m_part(part) {}
    // Null for no part, so that an absent target stays absent.
    SettingsTextPart* OrNull() { return m_part ? this : nullptr; }

    std::int32_t TypeCode() override;
    // Windows and lists show the two bytes and the colour as their background: frame mode (or the
    // list's overlay style), colour and opacity, as the scripts' background command sets them.
    void SetTextColours(std::uint8_t first, std::uint32_t colour, std::uint8_t second) override;
    // A list's option is whether rows already chosen show the read mark and colours; it takes
    // effect on the rows drawn from then on.
    void SetListOption(std::uint8_t option) override;

private:
    UiPart* m_part;  // held: call
};

class FontSettingsTarget : public SettingsFont {
public:
    explicit FontSettingsTarget(Font* font = nullptr) : m_font(font) {}
    SettingsFont* OrNull() { return Target() ? this : nullptr; }

    bool IsAntialiased() override;
    // Stored as the scripts' decoration command stores it.
    void SetDecoration(std::uint8_t mode, std::int32_t dx, std::int32_t dy) override;
    // Anti-aliased fonts only: a shadow's offsets or an outline's width (one beyond the outline's
    // limit changes nothing); nothing without a decoration.
    void SetShadow(std::uint8_t setting) override;
    void SetLevel(std::uint32_t level) override;
    const char* Face() override;
    std::int32_t Weight() override;
    std::int32_t Size() override;
    // Keeps the font's italic choice.
    void SetFont(std::int32_t size, bool bold, const char* face) override;

protected:
    virtual Font* Target() { return m_font; }

private:
    Font* m_font;  // held: call
};

// The global text font (DefaultFont) of the moment; nothing while there is none.
class DefaultFontSettingsTarget final : public FontSettingsTarget {
protected:
    Font* Target() override;
};
