// The message settings' view of the program's parts and fonts: real parts of the panel made by
// the part commands and real fonts of the screen device, each changed only as its kind allows.
#include "game/script/message_settings_targets.h"

#include <gtest/gtest.h>

#include "graphics/text/font.h"
#include "graphics/text/antialias_font.h"
#include "graphics/text/default_font.h"
#include "scenario/text/text_window_part.h"
#include "scenario/ui/list_part.h"
#include "tests/game/commands/ui_part_command_fixture.h"

namespace {

// Adds nothing of its own: the screen device `m_device` and the helpers that make and find parts
// and fonts come from the base fixture.
class MessageSettingsTargets : public uicmdtest::UiPartCommandTest {};

TEST_F(MessageSettingsTargets, WindowsAndListsTakeTheirBackgroundAndOnlyListsTheOption) {
    const std::uint32_t font = NewFont();
    auto* const window = static_cast<TextWindowPart*>(Part(Call(696, {1, 2, 300, 100, font, 0xFFFFFFFFu})));
    auto* const list = static_cast<ListPart*>(Part(NewList(font)));
    UiPart* const button = Part(NewFrameButton());
    ASSERT_NE(nullptr, window);
    ASSERT_NE(nullptr, list);
    ASSERT_NE(nullptr, button);

    // The colour's top byte is dropped: 0xAB123456 arrives as 0x123456. The last argument, 0x60,
    // becomes the background's alpha.
    UiPartSettingsTarget(window).SetTextColours(7, 0xAB123456, 0x60);
    EXPECT_EQ(0x123456u, window->BackgroundColour());
    EXPECT_EQ(0x60, window->BackgroundAlpha());

    UiPartSettingsTarget target(list);
    EXPECT_EQ(6, target.TypeCode());
    target.SetTextColours(0, 0x654321, 0x30);
    EXPECT_EQ(0x654321u, list->StyleColour());
    EXPECT_EQ(0x30, list->StyleAlpha());
    EXPECT_FALSE(list->OverlayMode());
    // The mark must be on beforehand, or the next call would prove nothing. Option 0 turns it off
    // and 2 turns it on again, so a value other than 1 counts as on too.
    ASSERT_TRUE(list->MarkRead());
    target.SetListOption(0);
    EXPECT_FALSE(list->MarkRead());
    target.SetListOption(2);
    EXPECT_TRUE(list->MarkRead());

    // Another kind of part takes nothing and is not mistaken for a window or a list.
    UiPartSettingsTarget other(button);
    EXPECT_EQ(button->TypeCode(), other.TypeCode());
    other.SetTextColours(1, 0x112233, 0x10);
    other.SetListOption(0);
    EXPECT_EQ(nullptr, UiPartSettingsTarget(nullptr).OrNull());
}

TEST_F(MessageSettingsTargets, FontsTakeTheSettingsAsTheirKindAllows) {
    Font* const antialias = FontOf(NewFont(20));
    Font* gdi = nullptr;
    ASSERT_EQ(0, m_device.CreateGdiFont(&gdi, "Arial", 18));
    ASSERT_NE(nullptr, antialias);
    // Written straight to the font, before a target exists, so that the last check can tell that
    // SetFont replaces face and weight but keeps the italic flag.
    antialias->logFont.lfItalic = 1;
    antialias->effectOffsetX = 3;
    antialias->effectOffsetY = 4;

    auto* const outlined = static_cast<AntialiasFont*>(antialias);
    const std::int32_t width = outlined->outlineWidth;

    FontSettingsTarget target(antialias);
    EXPECT_TRUE(target.IsAntialiased());
    target.SetShadow(3);
    EXPECT_EQ(0, antialias->effect) << "no decoration: nothing to size";
    EXPECT_EQ(3, antialias->effectOffsetX);
    EXPECT_EQ(width, outlined->outlineWidth);
    // The shadow setting sizes the decoration the decoration setting chose; both stay.
    target.SetDecoration(1, 2, 2);
    // With decoration 1 the size goes to both offsets, from 2 to 5, and the outline width keeps
    // its first value.
    target.SetShadow(5);
    EXPECT_EQ(1, antialias->effect);
    EXPECT_EQ(5, antialias->effectOffsetX);
    EXPECT_EQ(5, antialias->effectOffsetY);
    EXPECT_EQ(width, outlined->outlineWidth);
    target.SetDecoration(2, 2, 2);
    // With decoration 2 the same call sets the outline width to 4, and the offsets stay at the 2
    // and 2 just given to SetDecoration.
    target.SetShadow(4);
    EXPECT_EQ(2, antialias->effect);
    EXPECT_EQ(4, outlined->outlineWidth);
    EXPECT_EQ(2, antialias->effectOffsetX) << "an outline keeps the offsets";
    EXPECT_EQ(2, antialias->effectOffsetY);
    target.SetShadow(200);
    EXPECT_EQ(4, outlined->outlineWidth) << "wider than an outline can be: nothing changes";
    target.SetLevel(0);
    EXPECT_EQ(0, antialias->level);
    // The size is passed back as it was read, -20 for a font made with 20: a negative height is
    // the LOGFONT way of giving a character height.
    target.SetFont(target.Size(), true, "Courier New");
    EXPECT_STREQ("Courier New", target.Face());
    EXPECT_EQ(FW_BOLD, target.Weight());
    EXPECT_EQ(-20, target.Size());
    EXPECT_EQ(1, antialias->logFont.lfItalic) << "the italic choice stays";

    FontSettingsTarget plain(gdi);
    EXPECT_FALSE(plain.IsAntialiased());
    plain.SetShadow(1);
    EXPECT_EQ(0, gdi->effect);
    EXPECT_EQ(nullptr, FontSettingsTarget(nullptr).OrNull());
}

// The default-font target follows the global text font as it changes, and is none without one.
TEST_F(MessageSettingsTargets, TheDefaultFontTargetFollowsTheGlobalTextFont) {
    // The global outlives this test, so it is put back at the end. The checks in between are
    // EXPECTs, which do not leave the test early when they fail.
    Font* const saved = DefaultFont;
    DefaultFontSettingsTarget target;
    DefaultFont = nullptr;
    EXPECT_EQ(nullptr, target.OrNull());
    EXPECT_FALSE(target.IsAntialiased());
    EXPECT_EQ(nullptr, target.Face());
    target.SetLevel(0);
    target.SetFont(12, true, "Arial");

    Font* const first = FontOf(NewFont(16));
    Font* const second = FontOf(NewFont(24));
    DefaultFont = first;
    // The same target object now reaches `first`, because it looks the global up at the call
    // instead of keeping a font it saw earlier.
    target.SetFont(target.Size(), true, "Courier New");
    EXPECT_STREQ("Courier New", first->logFont.lfFaceName);
    DefaultFont = second;
    EXPECT_EQ(-24, target.Size());
    target.SetLevel(0);
    EXPECT_EQ(0, second->level);
    // `first` still has level 2, so the 0 went to the font that is global now.
    EXPECT_EQ(2, first->level);
    DefaultFont = saved;
}

}  // namespace
