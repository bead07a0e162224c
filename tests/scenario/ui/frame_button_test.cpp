// Frame buttons on the UI bench: colours by state, creation, sizes, disabling, Return, and a
// dropped sprite list.
#include "scenario/ui/frame_button_part.h"

#include <gtest/gtest.h>

#include "graphics/sprites/sprite_list.h"
#include "tests/support/ui_bench.h"

namespace {

// Colour argument that makes Create leave a state's colour as it was: a new part shows its
// defaults, a part created again keeps the colours it was given before.
constexpr std::uint32_t kKeep = 0xFFFFFFFFu;

// The button belongs to the derived fixture, so it is destroyed before the canvas and group it
// inherits from the bench. Each test starts with an uncreated button.
class FrameButtonTest : public testsupport::UiBench {
protected:
    // The rectangle's colour and alpha as one 0xAARRGGBB word.
    std::uint32_t Shown() {
        // Alpha is widened to unsigned before the shift, so values of 0x80 and up do not run into
        // a sign bit. Alpha 0x40 over colour 0x0080ff reads as 0x400080ff.
        return (static_cast<std::uint32_t>(frame.Rectangle().Alpha()) << 24) | frame.Rectangle().Colour();
    }

    FrameButtonPart frame;
};

TEST_F(FrameButtonTest, CreationChecksItsArguments) {
    const struct {
        const char* name;
        bool list;
        std::int32_t width;
        std::int32_t height;
        std::int32_t result;
    } cases[] = {
        {"no list", false, 10, 10, 1}, {"width 0", true, 0, 10, 1}, {"negative height", true, 10, -1, 1},
        {"1 x 1", true, 1, 1, 0},
    };
    for (const auto& c : cases) {
        // A fresh part per case, so a null list after a refusal cannot be left over from an
        // earlier success.
        FrameButtonPart part;
        EXPECT_EQ(c.result, part.Create(c.list ? &canvas.Sprites() : nullptr, 0, 5, 5, c.width, c.height, kKeep,
                                        kKeep, kKeep, 0))
            << c.name;
        // A refused creation must leave the rectangle in no list; 1 x 1 is the smallest size
        // accepted.
        EXPECT_EQ(c.result == 0, part.Rectangle().List() != nullptr) << c.name;
    }
}

TEST_F(FrameButtonTest, DefaultColoursShowByStateOnTheCanvas) {
    // The button covers x 100 to 139 and y 100 to 119, so (110, 110) lies on it and (500, 500)
    // well off it.
    ASSERT_EQ(0, frame.Create(&canvas.Sprites(), 0, 100, 100, 40, 20, kKeep, kKeep, kKeep, 0));
    ASSERT_EQ(0, group.InsertPart(&frame, -1));
    Turn(500, 500);
    EXPECT_EQ(0u, Shown()) << "fully transparent";
    EXPECT_EQ(kBackground, Pixel(110, 110));
    Turn(110, 110);
    EXPECT_EQ(0x400080ffu, Shown());
    // The hover colour is blended at alpha 0x40, so the pixel is only required to differ from the
    // background.
    EXPECT_NE(kBackground, Pixel(110, 110));
    Turn(110, 110, {"press"});
    EXPECT_EQ(0x40ff8000u, Shown());
    Turn(110, 110, {"release"});
    EXPECT_EQ(0x400080ffu, Shown());

    // Given colours stay for a later creation that keeps them.
    ASSERT_EQ(0, frame.Create(&canvas.Sprites(), 0, 100, 100, 40, 20, 0x80102030u, 0x11223344u, kKeep, 0));
    // States 0 and 1 are kept here and only state 2 is given, so the colours checked below come
    // from two different creations.
    ASSERT_EQ(0, frame.Create(&canvas.Sprites(), 0, 100, 100, 40, 20, kKeep, kKeep, 0x55667788u, 0));
    EXPECT_EQ(0x80102030u, frame.StateColour(0));
    EXPECT_EQ(0x11223344u, frame.StateColour(1));
    EXPECT_EQ(0x55667788u, frame.StateColour(2));
    // Three creations of one part leave one sprite: creating again must not add a second rectangle
    // to the list.
    EXPECT_EQ(1, canvas.Sprites().Count());
}

TEST_F(FrameButtonTest, DisablingAHoveredButtonShowsTheNormalColourAndEndsTheHover) {
    // A normal colour with alpha 0x20 differs from the default 0, so the checks below can tell it
    // from an untouched button.
    ASSERT_EQ(0, frame.Create(&canvas.Sprites(), 0, 100, 100, 40, 20, 0x20000000u, kKeep, kKeep, 0));
    ASSERT_EQ(0, group.InsertPart(&frame, -1));
    Turn(110, 110);
    ASSERT_EQ(&frame, group.HoveredPart());
    EXPECT_TRUE(frame.SetEnabled(false));
    EXPECT_EQ(0x20000000u, Shown());
    // The hover ends inside SetEnabled itself, before another turn runs.
    EXPECT_EQ(nullptr, group.HoveredPart());
    Turn(111, 111);
    EXPECT_EQ(0x20000000u, Shown());
    EXPECT_TRUE(frame.SetEnabled(true));
    // The pointer is still over the button, but enabling it does not bring the hover back by
    // itself; the state stays 0.
    EXPECT_EQ(0, frame.State());
}

TEST_F(FrameButtonTest, SetSizeKeepsWhatIsNotPositive) {
    EXPECT_EQ(1, frame.SetSize(10, 10)) << "before creation";
    ASSERT_EQ(0, frame.Create(&canvas.Sprites(), 0, 100, 100, 40, 20, kKeep, kKeep, kKeep, 0));
    // A width of 0 is not an error: the call succeeds, keeps 40 and still applies the height of
    // 30.
    ASSERT_EQ(0, frame.SetSize(0, 30));
    EXPECT_EQ(40, frame.GetWidth());
    EXPECT_EQ(30, frame.GetHeight());
    ASSERT_EQ(0, frame.SetSize(50, -2));
    EXPECT_EQ(50, frame.GetWidth());
    EXPECT_EQ(30, frame.GetHeight());
    EXPECT_EQ(50, frame.Rectangle().Width());
    EXPECT_EQ(30, frame.Rectangle().Height());
    // With the corner at (100, 100) and a size of 50 x 30, the last pixel inside is (149, 129); x
    // 150 is already outside.
    EXPECT_TRUE(frame.HitTest(149, 129));
    EXPECT_FALSE(frame.HitTest(150, 129));
    EXPECT_FALSE(frame.HitTest(99, 110));
}

TEST_F(FrameButtonTest, ReturnShowsThePressedColourFor100Ms) {
    ASSERT_EQ(0, frame.Create(&canvas.Sprites(), 0, 100, 100, 40, 20, kKeep, kKeep, kKeep, 0));
    frame.SetId(4);
    ASSERT_EQ(0, group.InsertPart(&frame, -1));
    // Focus alone shows the hover colour, with no pointer over the button.
    ASSERT_EQ(0, group.FocusPart(&frame));
    EXPECT_EQ(0x400080ffu, Shown());
    // The pointer is parked in the far corner so that the colours come from the focus and the key.
    // The last argument is the turn's time in milliseconds.
    EXPECT_EQ(2, Turn(kWidth - 1, kHeight - 1, {"enter"}, 8000));
    EXPECT_EQ(0x40ff8000u, Shown());
    Turn(kWidth - 1, kHeight - 1, {}, 8100);
    // Exactly 100 ms after the key the pressed colour still holds and no result is posted; at 8101
    // the colour falls back and the id 4 arrives in the result word.
    EXPECT_EQ(0x40ff8000u, Shown());
    EXPECT_EQ(-1, group.ResultWord());
    Turn(kWidth - 1, kHeight - 1, {}, 8101);
    EXPECT_EQ(0x400080ffu, Shown());
    EXPECT_EQ(4, group.ResultWord());
}

TEST_F(FrameButtonTest, ADroppedListTakesTheRectangleOutUntilItMoves) {
    SpriteList own;
    ASSERT_EQ(0, frame.Create(&own, 6, 100, 100, 40, 20, kKeep, kKeep, kKeep, 2));
    ASSERT_EQ(0, group.InsertPart(&frame, -1));
    // Stands for the list going away: the button has to let go of it, since it is a local that is
    // destroyed before the fixture's button.
    frame.DropReferencesTo(&own);
    EXPECT_EQ(nullptr, frame.Rectangle().List());
    // Refused without a list, and the refused values are not remembered: the priority found after
    // the move is still 6.
    EXPECT_EQ(1, frame.SetPriority(1, 2, true));
    // Hover and click still reach the part while its rectangle is in no list, so drawing a state
    // must cope with that.
    Turn(110, 110);
    Turn(110, 110, {"click"});
    ASSERT_EQ(0, frame.MoveToSpriteList(&canvas.Sprites()));
    // The move enters the rectangle with the priority 6 and tag 2 given at creation, though that
    // was for another list.
    EXPECT_EQ(6u, canvas.Sprites().Find(&frame.Rectangle())->priority);
    EXPECT_EQ(2u, canvas.Sprites().Find(&frame.Rectangle())->tag);
}

}  // namespace

namespace {

// A press over a button is the button's: after the group's turn nothing else reads it (a wait
// asking for a new press), and the button acts on the release, which nothing else reads as a
// press either.
TEST_F(FrameButtonTest, APressOnTheButtonIsTheButtonsAlone) {
    ASSERT_EQ(0, frame.Create(&canvas.Sprites(), 0, 100, 100, 40, 20, kKeep, kKeep, kKeep, 0));
    ASSERT_EQ(0, group.InsertPart(&frame, -1));
    // Brings the pointer onto the button first, so the next turn differs by the press alone.
    Turn(110, 110);
    Turn(110, 110, {"press"});
    EXPECT_FALSE(group.GetMouse()->IsTriggered(0)) << "taken by the button";
    // Taking the press clears the trigger but not the held state, which the button still needs to
    // recognise the release.
    EXPECT_TRUE(group.GetMouse()->IsDown(0));
    EXPECT_EQ(1, Turn(110, 110, {"release"})) << "the button acts on its release";
    EXPECT_FALSE(group.GetMouse()->IsTriggered(0));
    // Beside the button the same press is left to whoever reads it after the group.
    Turn(300, 300);
    Turn(300, 300, {"press"});
    EXPECT_TRUE(group.GetMouse()->IsTriggered(0));
    Turn(300, 300, {"release"});
}

}  // namespace
