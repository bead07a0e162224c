// The SOB message window's name box and name tag: the speaker's name split at "\", its
// alignment, the tag's limit, and the box following the window.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "tests/scenario/text/sob_message_window_fixture.h"

namespace sobwindowtest {
namespace {

class SobMessageNameTest : public SobMessageWindowTest {
protected:
    // A 120 x 32 name box at (100, 360) with the box font, bound with the alignment.
    void MakeNameBox(std::uint8_t align) {
        UiPart* part = nullptr;
        ASSERT_EQ(0, panel.NewTextWindowPart(&part, 100, 360, 120, 32, &box, nullptr, nullptr, nullptr, nullptr, 10));
        nameBox = static_cast<TextWindowPart*>(part);
        ASSERT_EQ(0, window->SetNameBox(nameBox, align));
    }

    TextWindowPart* nameBox = nullptr;
};

TEST_F(SobMessageNameTest, TheFirstPartGoesToTheBoxByAlignmentAndTheSecondBecomesTheTag) {
    struct Case {
        std::uint8_t align;
        std::int32_t penX;
        std::int32_t penY;
    };
    // One 8-pixel character in a text area of 104 x 16 (item spacing 2 on each side).
    const Case cases[] = {{0, 66, 10}, {1, 66, 8}, {2, 16, 8}, {3, 116, 8}};
    for (const Case& c : cases) {
        MakeWindow();
        MakeNameBox(c.align);
        ASSERT_EQ(0, Begin("#A\\B$Hello"));
        EXPECT_EQ(c.penX, nameBox->PenX()) << int(c.align);
        EXPECT_EQ(c.penY, nameBox->PenY()) << int(c.align);
        EXPECT_TRUE(nameBox->IsVisible());
        EXPECT_TRUE(window->NameShown());
        EXPECT_STREQ("B", window->NameTag());
        panel.DeleteParts();
    }
}

TEST_F(SobMessageNameTest, AnAlignmentAboveThreeSpreadsTheNameOverTheBox) {
    MakeWindow();
    MakeNameBox(4);
    nameBox->autoWrap = 0;
    ASSERT_EQ(0, Begin("#AB$Hello"));
    // Two characters of 8 over the box's 120 (+4 spacing): gaps of 36 before, between and after.
    EXPECT_EQ(8 + 36 + 8 + 36 + 8 + 36, nameBox->PenX());
    EXPECT_STREQ("", window->NameTag());
}

TEST_F(SobMessageNameTest, WithoutANameTheBoxHidesAndTheTagEmpties) {
    MakeWindow();
    MakeNameBox(2);
    ASSERT_EQ(0, Begin("#A\\B$one"));
    ASSERT_STREQ("B", window->NameTag());
    ASSERT_EQ(0, Begin("two"));
    EXPECT_FALSE(nameBox->IsVisible());
    EXPECT_FALSE(window->NameShown());
    EXPECT_STREQ("", window->NameTag());
    EXPECT_EQ(8, nameBox->PenX());
}

TEST_F(SobMessageNameTest, ATagOfMoreThanFifteenBytesIsRefusedAndTheOldTagStays) {
    MakeWindow();
    ASSERT_EQ(0, Begin("#A\\Old$x"));
    const std::string fifteen = "0123456789abcde";
    ASSERT_EQ(0, Begin("#A\\" + fifteen + "$x"));
    EXPECT_STREQ(fifteen.c_str(), window->NameTag());
    EXPECT_EQ(2, Begin("#A\\" + fifteen + "f$x"));
    EXPECT_STREQ(fifteen.c_str(), window->NameTag());
    // Two-byte characters count by their bytes: eight of them are 16.
    EXPECT_EQ(2, Begin("#A\\\x82\xA0\x82\xA0\x82\xA0\x82\xA0\x82\xA0\x82\xA0\x82\xA0\x82\xA0$x"));
    ASSERT_EQ(0, Begin("#A\\\x82\xA0\x82\xA0\x82\xA0\x82\xA0\x82\xA0\x82\xA0\x82\xA0$x"));
    EXPECT_EQ(14u, std::strlen(window->NameTag()));
}

TEST_F(SobMessageNameTest, ANameOfTwoByteCharactersSplitsOnlyAtARealBackslash) {
    MakeWindow();
    MakeNameBox(2);
    // 0x83 0x5C is one character whose second byte is the backslash's code.
    ASSERT_EQ(0, Begin("#\x83\x5C\\T$x"));
    EXPECT_STREQ("T", window->NameTag());
    EXPECT_EQ(8 + 16, nameBox->PenX());
}

TEST_F(SobMessageNameTest, TheBoxFollowsTheWindow) {
    MakeWindow();
    MakeNameBox(2);
    ASSERT_EQ(0, Begin("#A$x"));
    ASSERT_TRUE(nameBox->IsVisible());

    ASSERT_EQ(0, window->SetPosition(130, 380));
    EXPECT_EQ(130, nameBox->GetX());
    EXPECT_EQ(340, nameBox->GetY());

    window->SetVisible(false);
    EXPECT_FALSE(nameBox->IsVisible());
    window->SetVisible(true);
    EXPECT_TRUE(nameBox->IsVisible());

    EXPECT_EQ(0, window->SetBackground(1, 0x123456, 200, true));
    EXPECT_EQ(0x123456u, nameBox->BackgroundColour());
    EXPECT_EQ(200, nameBox->BackgroundAlpha());

    // A new page hides the box; showing the window then leaves it hidden.
    window->NewPage();
    EXPECT_FALSE(nameBox->IsVisible());
    window->SetVisible(false);
    window->SetVisible(true);
    EXPECT_FALSE(nameBox->IsVisible());
}

TEST_F(SobMessageNameTest, APageTurnInTheMessageHidesTheName) {
    MakeWindow();
    MakeNameBox(2);
    ASSERT_EQ(0, Begin("#A$one&two"));
    Step(1000);
    Step(1001);
    Step(1002);
    ASSERT_TRUE(nameBox->IsVisible());
    Step(1003);
    EXPECT_FALSE(nameBox->IsVisible());
    EXPECT_FALSE(window->NameShown());
}

TEST_F(SobMessageNameTest, ADeletedNameBoxIsForgotten) {
    MakeWindow();
    MakeNameBox(2);
    ASSERT_EQ(0, Begin("#A$x"));
    ASSERT_EQ(0, panel.RemovePart(nameBox));
    EXPECT_EQ(nullptr, window->NameBox());
    EXPECT_FALSE(window->NameShown());
    ASSERT_EQ(0, window->SetPosition(0, 0));
    ASSERT_EQ(0, Begin("#B\\T$y"));
    EXPECT_STREQ("T", window->NameTag());
}

}  // namespace
}  // namespace sobwindowtest
