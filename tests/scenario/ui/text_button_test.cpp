// Text and image buttons on the UI bench: the drawn faces against their layout, captions, the
// face each state shows, picture-file and image-object strips with their colour keys, rebuilding
// in place, and the button behaviour by pointer and keys.
#include "scenario/ui/text_button.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/sprites/sprite_list.h"
#include "graphics/text/antialias_font.h"
#include "tests/support/ui_bench.h"
#include "tests/support/ui_test_group.h"

namespace SORAHANE_TEST_FILE {
namespace {

const char kGothic[] = "ＭＳ ゴシック";
// The colours have a top byte of 0, as the pixels of a drawn strip do. Only kWash uses its top
// byte: 0x40 is an opacity of 64 out of 255.
constexpr std::uint32_t kFace = 0xd4d0c8;
constexpr std::uint32_t kLight = 0xF0EFEC;
constexpr std::uint32_t kDark = 0x6A6864;
constexpr std::uint32_t kDarkest = 0x353432;
constexpr std::uint32_t kWash = 0x400080ff;

// The hover and pressed wash: each channel (wash x opacity + pixel x (255 - opacity)) >> 8.
std::uint32_t Washed(std::uint32_t pixel) {
    // The two weights add up to 255 while the shift divides by 256, so a wash comes out slightly
    // dark. kFace 0xD4D0C8 becomes 0x9EBBD4: its lowest channel is (255 x 64 + 200 x 191) >> 8 =
    // 212, which is 0xD4.
    const std::uint32_t op = kWash >> 24;
    // The top byte passes through unwashed. It has to stay 0 for kFace, because the layout test
    // compares whole pixels, top byte included.
    std::uint32_t out = pixel & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t s = (kWash >> shift) & 0xFF;
        const std::uint32_t d = (pixel >> shift) & 0xFF;
        out |= ((s * op + d * (255 - op)) >> 8) << shift;
    }
    return out;
}

// Pixel (x, y) of face k of a drawn button without caption, W x H: a raised bevel (outer top
// and left light, outer bottom and right darkest, inner bottom and right dark) on the normal,
// hover and disabled faces, the hover interior washed inside a one-pixel margin; the pressed
// face with a black outer edge, a dark inner top and left, its content one pixel right and
// down and washed inside that.
std::uint32_t DrawnFacePixel(std::int32_t k, std::int32_t x, std::int32_t y, std::int32_t W, std::int32_t H) {
    const std::uint32_t first = k == 2 ? 0 : kLight;
    const std::uint32_t second = k == 2 ? 0 : kDarkest;
    // Bottom and right are tested before top and left, so they own the two shared corners: at 20 x
    // 12 the pixels (19, 0) and (0, 11) are kDarkest, while (0, 0) is kLight. On the pressed face
    // both values are 0, so the whole edge is black.
    if (y == H - 1 || x == W - 1) return second;
    if (y == 0 || x == 0) return first;
    // This comes before the tests for single faces, so the pressed face has the dark inner bottom
    // and right lines too.
    if (y == H - 2 || x == W - 2) return kDark;
    // At 20 x 12 the wash covers x 2 to 16 and y 2 to 8. Columns 1 and 17 and rows 1 and 9 stay
    // plain between the bevel and the wash.
    if (k == 1 && x >= 2 && x <= W - 4 && y >= 2 && y <= H - 4) return Washed(kFace);
    if (k == 2) {
        if (y == 1 || x == 1) return kDark;
        // Only the left and top limits move by one against the hover face, to x 3 to 16 and y 3 to
        // 8 at 20 x 12, because the dark inner line already takes column 1 and row 1.
        if (x >= 3 && x <= W - 4 && y >= 3 && y <= H - 4) return Washed(kFace);
    }
    // The normal and disabled faces get here for their whole interior, so without a caption faces
    // 0 and 3 are the same picture.
    return kFace;
}

class TextButtonTest : public testsupport::UiBench {
protected:
    // A strip of `faces` faces of 10 x 6 in colours 0x100000 x (i + 1), a 24-bit BMP; pixel
    // (0, 0) is magenta.
    void WriteStrip(const std::string& name, std::int32_t faces) {
        testsupport::DibLayout layout;
        layout.bitCount = 24;
        layout.width = faces * 10;
        for (std::int32_t y = 0; y < 6; ++y) {
            std::vector<std::uint32_t> row;
            // Whole-number division turns a column into its face: columns 0 to 9 give face 0 in
            // 0x100040, columns 10 to 19 give face 1 in 0x200040.
            for (std::int32_t x = 0; x < faces * 10; ++x) row.push_back(FaceColour(x / 10));
            layout.rows.push_back(row);
        }
        // Written last, over the face colour, so that a key taken from this corner matches none of
        // the face colours.
        layout.rows[0][0] = 0xFF00FF;
        WriteBmp(name, layout);
    }
    static std::uint32_t FaceColour(std::int32_t face) { return 0x100000u * static_cast<std::uint32_t>(face + 1) + 0x40; }

    // The face the sprite shows, by its source rectangle.
    static std::int32_t ShownFace(TextButton& button) {
        // The faces lie side by side, so a source rectangle starting at 40 with faces 20 wide
        // means face 2. The button must have been made: a width of 0 would divide by zero.
        return button.ButtonSprite().SourceRect().left / button.GetWidth();
    }

    SpriteList& List() { return canvas.Sprites(); }
    testsupport::Journal journal;
};

TEST_F(TextButtonTest, DrawnFacesMatchTheirLayout) {
    TextButton button;
    ASSERT_EQ(0, button.Create(&List(), 10, nullptr, nullptr, 100, 100, 20, 12, true, 3));
    Image* strip = button.FaceImage();
    ASSERT_NE(nullptr, strip);
    // Four faces of 20 pixels stand in one strip, in the order normal, hover, pressed, disabled.
    ASSERT_EQ(80, strip->Width());
    ASSERT_EQ(12, strip->Height());
    std::int32_t wrong = 0;
    for (std::int32_t k = 0; k < 4; ++k) {
        for (std::int32_t y = 0; y < 12; ++y) {
            for (std::int32_t x = 0; x < 20; ++x) {
                const std::uint32_t expected = DrawnFacePixel(k, x, y, 20, 12);
                const std::uint32_t got = strip->GetPixel(k * 20 + x, y);
                // Because of the &&, the count goes up for mismatches only. All of them are
                // counted, but just the first five are printed, so a bevel that is off by one does
                // not flood the log.
                if (got != expected && ++wrong <= 5) {
                    ADD_FAILURE() << "face " << k << " pixel " << x << "," << y << std::hex << " got " << got
                                  << " expected " << expected;
                }
            }
        }
    }
    EXPECT_EQ(0, wrong);
    EXPECT_EQ(20, button.GetWidth());
    EXPECT_EQ(12, button.GetHeight());
    EXPECT_TRUE(button.RectHit());
    // On the canvas: the normal face, then the disabled one.
    Redraw();
    EXPECT_EQ(kLight, Pixel(100, 100));
    EXPECT_EQ(kFace, Pixel(105, 105));
    EXPECT_TRUE(button.SetEnabled(false));
    EXPECT_EQ(3, ShownFace(button));
    Redraw();
    // Without a caption the disabled interior equals the normal one, so this pixel shows only that
    // the button is still drawn. The source rectangle checked above is what proves the change of
    // face.
    EXPECT_EQ(kFace, Pixel(105, 105));
}

TEST_F(TextButtonTest, DrawnButtonsWithoutFontNeedEightPixels) {
    const struct {
        const char* name;
        bool list;
        std::int32_t width;
        std::int32_t height;
        std::int32_t result;
    } cases[] = {
        {"no list", false, 20, 12, 1}, {"7 wide", true, 7, 12, 1}, {"7 high", true, 20, 7, 1},
        {"width 0", true, 0, 12, 1},   {"8 x 8", true, 8, 8, 0},
    };
    // Eight pixels is the least for either side: 7 fails as a width and as a height, and 8 x 8
    // passes. A width of 0 is refused too, since there is no caption to take a size from.
    for (const auto& c : cases) {
        TextButton button;
        EXPECT_EQ(c.result, button.Create(c.list ? &List() : nullptr, 0, nullptr, nullptr, 0, 0, c.width, c.height,
                                          false, 0))
            << c.name;
        // Checks both directions at once: a made button is on the list, and a refused one has not
        // been left on it.
        EXPECT_EQ(c.result == 0, button.ButtonSprite().List() == &List()) << c.name;
    }
}

TEST_F(TextButtonTest, ACaptionSizesAndCentresTheButton) {
    AntialiasFont font;
    ASSERT_EQ(0, font.SetFont(16, false, 0, kGothic));
    std::int32_t size[2] = {0, 0};
    // The expected box is measured with the font itself and not written as fixed numbers, so the
    // test does not depend on the glyph widths of the installed font.
    font.TextExtent("OK", size, nullptr, nullptr, true, nullptr);
    RECT bounds;
    font.GetRotatedTextBounds(&bounds, 0, 0, size[0], size[1]);
    const std::int32_t tw = bounds.right - bounds.left;
    const std::int32_t th = bounds.bottom - bounds.top;
    TextButton button;
    // A width and height of 0 ask for the caption's own size: its box plus 4 pixels on each side,
    // which is the 8 in the next two checks.
    ASSERT_EQ(0, button.Create(&List(), 0, "OK", &font, 50, 60, 0, 0, false, 0));
    EXPECT_EQ(tw + 8, button.GetWidth());
    EXPECT_EQ(th + 8, button.GetHeight());
    EXPECT_STREQ("OK", button.Caption());
    // The interior of the normal face is the face colour everywhere but in the centred box.
    // The caption is blended into the face by its coverage: its edges lie between the face
    // colour and the white text, never darker than the face (the face's alpha byte is 0, and the
    // drawn button shows without alpha).
    Image* strip = button.FaceImage();
    bool textDrawn = false;
    bool edgeBlended = false;
    std::int32_t strayPixels = 0;
    std::int32_t darkerPixels = 0;
    // Starts past the light edge and stops before the dark and darkest lines at H - 2 and H - 1,
    // so each pixel visited is either caption or plain face.
    for (std::int32_t y = 1; y < button.GetHeight() - 2; ++y) {
        for (std::int32_t x = 1; x < button.GetWidth() - 2; ++x) {
            const bool inBox = x >= 4 && x < 4 + tw && y >= 4 && y < 4 + th;
            const std::uint32_t rgb = strip->GetPixel(x, y) & 0xFFFFFF;
            const bool face = rgb == kFace;
            if (inBox && !face) textDrawn = true;
            // A colour that is neither the face nor white is a partly covered pixel. Text drawn
            // without smoothing would leave this flag false.
            if (inBox && !face && rgb != 0xFFFFFF) edgeBlended = true;
            if (!inBox && !face) ++strayPixels;
            // The channels are compared one by one, since comparing whole values would let a
            // brighter red hide a darker blue.
            for (int shift = 0; shift < 24; shift += 8) {
                if (((rgb >> shift) & 0xFF) < ((kFace >> shift) & 0xFF)) ++darkerPixels;
            }
        }
    }
    EXPECT_TRUE(textDrawn);
    EXPECT_TRUE(edgeBlended);
    EXPECT_EQ(0, strayPixels);
    EXPECT_EQ(0, darkerPixels);
    // The font's colours are as they were after the disabled face.
    TextButton disabled;
    ASSERT_EQ(0, disabled.Create(&List(), 0, "OK", &font, 50, 100, 0, 0, true, 0));
    EXPECT_EQ(255, font.colour[0]);
    EXPECT_EQ(0, font.effect);
}

TEST_F(TextButtonTest, AFaceColourWithHalfAlphaMakesTheButtonHalfTransparent) {
    TextButton button;
    // The top byte of the face colour becomes the button's alpha, here 0x80 = 128. It is set
    // before Create, so that the button is made with it.
    button.SetFaceColour(0x80000000u | kFace);
    ASSERT_EQ(0, button.Create(&List(), 0, nullptr, nullptr, 200, 200, 20, 12, false, 0));
    EXPECT_EQ(128, button.GetAlpha());
    Redraw();
    // Half the face over half the background.
    std::uint32_t mixed = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        mixed |= ((((kFace >> shift) & 0xFF) + ((kBackground >> shift) & 0xFF)) / 2) << shift;
    }
    // An alpha of 128 out of 255 is a little more than half, and blending rounds, so each channel
    // may be two steps off the plain average.
    EXPECT_TRUE(testsupport::Near(mixed, Pixel(205, 205), 2)) << std::hex << Pixel(205, 205);
}

TEST_F(TextButtonTest, EachStateShowsItsFace) {
    WriteStrip("two.bmp", 2);
    WriteStrip("three.bmp", 3);
    WriteStrip("four.bmp", 4);
    // A state without a face of its own borrows one: pressed falls back to hover (1) and disabled
    // to normal (0). With a single extra face the flags decide what face 2 means, which is why
    // three.bmp appears twice.
    const struct {
        const char* file;
        bool disabledFace;
        bool pressedFace;
        std::int32_t faces[4];  // by state 0, 1, 2, 3
    } cases[] = {
        {"two.bmp", false, false, {0, 1, 1, 0}},
        {"three.bmp", false, true, {0, 1, 2, 0}},
        {"three.bmp", true, false, {0, 1, 1, 2}},
        {"four.bmp", true, true, {0, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        TextButton button;
        // The strip is cut into two faces plus one for each flag set, so the 30 pixels of
        // three.bmp with one flag give faces 10 wide. The flag for the disabled face comes before
        // the one for the pressed face.
        ASSERT_EQ(0, button.CreateFromFile(&List(), 0, c.file, c.disabledFace, c.pressedFace, 300, 300, 0, 255, -1,
                                           -1, 0))
            << c.file;
        EXPECT_EQ(10, button.GetWidth()) << c.file;
        EXPECT_EQ(6, button.GetHeight()) << c.file;
        for (std::uint8_t state = 0; state < 4; ++state) {
            button.SetState(state);
            // The state is cast to int for the message, because a std::uint8_t would print as a
            // character.
            EXPECT_EQ(c.faces[state], ShownFace(button)) << c.file << " state " << int(state);
            Redraw();
            // This is pixel (5, 3) of the face, away from the magenta corner, which stays visible
            // here because no key is set.
            EXPECT_EQ(FaceColour(c.faces[state]), Pixel(305, 303)) << c.file << " state " << int(state);
        }
    }
}

TEST_F(TextButtonTest, PictureButtonsTakeTheirColourKey) {
    WriteStrip("keyed.bmp", 2);
    // keyX and keyY choose the key together: two values from 0 up name a pixel of the strip, a
    // keyY of -1 makes keyX the colour itself, and -1 for both means no key. The strip is 20 x 6,
    // so (0, 6) and (20, 0) are the first positions outside it, and they give no key.
    const struct {
        const char* name;
        std::int32_t keyX;
        std::int32_t keyY;
        std::uint8_t blendMode;
        std::int32_t key;
        bool rectHit;
    } cases[] = {
        {"the pixel (0, 0)", 0, 0, 0, 0xFF00FF, false},
        {"a key value", 0x00FF00, -1, 0, 0x00FF00, false},
        {"no key, copied", -1, -1, 0, -1, true},
        {"no key, blended", -1, -1, 2, -1, false},
        {"a key pixel below the strip", 0, 6, 0, -1, true},
        {"a key pixel right of the strip", 20, 0, 0, -1, true},
    };
    for (const auto& c : cases) {
        TextButton button;
        ASSERT_EQ(0, button.CreateFromFile(&List(), 0, "keyed.bmp", false, false, 0, 0, c.blendMode, 255, c.keyX,
                                           c.keyY, 0))
            << c.name;
        // ColourKey answers -1 for no key, which must be kept apart before masking: -1 & 0xFFFFFF
        // would look like a white key.
        EXPECT_EQ(c.key, button.FaceImage()->ColourKey() == -1 ? -1 : button.FaceImage()->ColourKey() & 0xFFFFFF)
            << c.name;
        // The rectangle test comes on where the blend mode is 0 and no key was found, key pixels
        // outside the strip included.
        EXPECT_EQ(c.rectHit, button.RectHit()) << c.name;
    }
    TextButton missing;
    // A missing name or list answers 1, a file that cannot be loaded 2. The same button takes all
    // three failures and must still be on no list afterwards.
    EXPECT_EQ(1, missing.CreateFromFile(&List(), 0, nullptr, false, false, 0, 0, 0, 255, -1, -1, 0));
    EXPECT_EQ(1, missing.CreateFromFile(nullptr, 0, "keyed.bmp", false, false, 0, 0, 0, 255, -1, -1, 0));
    EXPECT_EQ(2, missing.CreateFromFile(&List(), 0, "absent.bmp", false, false, 0, 0, 0, 255, -1, -1, 0));
    EXPECT_EQ(nullptr, missing.ButtonSprite().List());
}

// A picture without a key, copied, turns the rectangle hit test on; any other picture leaves the
// choice as it was, so a new picture file keeps the test the script chose.
TEST_F(TextButtonTest, ANewPictureKeepsTheRectangleHitTest) {
    WriteStrip("keyed.bmp", 2);
    const struct {
        const char* name;
        std::int32_t keyX;
        std::uint8_t blendMode;
    } cases[] = {{"keyed", 0, 0}, {"blended", -1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextButton button;
        ASSERT_EQ(0, button.CreateFromFile(&List(), 0, "keyed.bmp", false, false, 0, 0, c.blendMode, 255, c.keyX,
                                           c.keyX < 0 ? -1 : 0, 0));
        EXPECT_FALSE(button.RectHit());
        // This is the opposite of what the picture gives by itself, so a reset by either rebuild
        // below would show.
        button.SetRectHit(true);
        ASSERT_EQ(0, button.SetImageFile("keyed.bmp"));
        EXPECT_TRUE(button.RectHit());
        Image strip;
        ASSERT_EQ(0, strip.Create(20, 6, 32, 0));
        // Without this key the strip would be a copied picture with no key in the first case. That
        // turns the rectangle test on by itself, and the last check would prove nothing.
        strip.SetColourKeyRgb(0xFF, 0, 0xFF);
        ASSERT_EQ(0, button.CreateFromImage(&List(), 0, &strip, false, false, 0, 0, c.blendMode, 255, 0));
        EXPECT_TRUE(button.RectHit());
    }
}

TEST_F(TextButtonTest, ImageObjectButtonsBorrowTheirStrip) {
    // Declared before the button that borrows it, so it is destroyed after the button.
    Image strip;
    ASSERT_EQ(0, strip.Create(30, 6, 32, 0));
    strip.FillValue(0x00123456, nullptr);
    TextButton button;
    EXPECT_EQ(1, button.CreateFromImage(&List(), 0, nullptr, false, true, 0, 0, 0, 255, 0));
    // An image that was never created has nothing to cut into faces and is refused in the same way
    // as null.
    Image empty;
    EXPECT_EQ(1, button.CreateFromImage(&List(), 0, &empty, false, true, 0, 0, 0, 255, 0));
    // The flags ask for a pressed face and no disabled one, so the strip has three faces of 30 / 3
    // = 10 pixels.
    ASSERT_EQ(0, button.CreateFromImage(&List(), 0, &strip, false, true, 400, 10, 0, 255, 4));
    // The button holds the caller's image itself, not a copy, so the caller has to keep it alive
    // while the button shows it.
    EXPECT_EQ(&strip, button.FaceImage());
    EXPECT_EQ(10, button.GetWidth());
    EXPECT_TRUE(button.RectHit());
    EXPECT_EQ(4, List().Find(&button.ButtonSprite())->tag);
    Redraw();
    EXPECT_EQ(0x123456u, Pixel(405, 12));
}

TEST_F(TextButtonTest, CaptionsAndPictureFilesRebuildInPlace) {
    TextButton drawn;
    // A caption without a font is accepted as long as the size is given, and such a button also
    // takes a new caption later.
    ASSERT_EQ(0, drawn.Create(&List(), 7, "A", nullptr, 30, 40, 20, 12, false, 2));
    // Moved away from the position given to Create, so the checks below can tell a rebuild that
    // keeps the current place from one that goes back to 30, 40.
    ASSERT_EQ(0, drawn.SetPosition(35, 45));
    EXPECT_EQ(1, drawn.SetCaption(nullptr));
    ASSERT_EQ(0, drawn.SetCaption("B"));
    EXPECT_STREQ("B", drawn.Caption());
    EXPECT_EQ(35, drawn.GetX());
    EXPECT_EQ(45, drawn.GetY());
    EXPECT_EQ(20, drawn.GetWidth());
    // The rebuilt button must take over its old entry in the list, with priority and tag, and not
    // add a second one.
    EXPECT_EQ(1, List().Count());
    EXPECT_EQ(2, List().Find(&drawn.ButtonSprite())->tag);
    EXPECT_EQ(7u, List().Find(&drawn.ButtonSprite())->priority);

    WriteStrip("first.bmp", 2);
    WriteStrip("second.bmp", 3);
    TextButton picture;
    ASSERT_EQ(0, picture.CreateFromFile(&List(), 5, "first.bmp", true, false, 60, 70, 0, 255, 0, 0, 1));
    EXPECT_EQ(1, picture.SetImageFile(nullptr));
    EXPECT_EQ(2, picture.SetImageFile("absent.bmp"));
    // Made again, so that the change below starts from a complete button and not from whatever the
    // failed load left behind.
    ASSERT_EQ(0, picture.CreateFromFile(&List(), 5, "first.bmp", true, false, 60, 70, 0, 255, 0, 0, 1));
    // Only the name is given. The position, the face flags and the key pixel come from the button:
    // 30 pixels in three faces make 10, and pixel (0, 0) is read again from the new file.
    ASSERT_EQ(0, picture.SetImageFile("second.bmp"));
    EXPECT_STREQ("second.bmp", picture.FileName());
    EXPECT_EQ(60, picture.GetX());
    EXPECT_EQ(10, picture.GetWidth()) << "three faces: normal, hover, disabled";
    EXPECT_EQ(0xFF00FF, picture.FaceImage()->ColourKey() & 0xFFFFFF) << "the key pixel kept";
}

TEST_F(TextButtonTest, MoveToSpriteListKeepsPriorityAndTag) {
    SpriteList other;
    TextButton button;
    EXPECT_EQ(1, button.MoveToSpriteList(&other)) << "not made";
    ASSERT_EQ(0, button.Create(&List(), 9, nullptr, nullptr, 0, 0, 10, 10, false, 6));
    EXPECT_EQ(1, button.MoveToSpriteList(nullptr));
    // The sprite leaves the old list as it joins the new one, and takes priority 9 and tag 6
    // along.
    ASSERT_EQ(0, button.MoveToSpriteList(&other));
    EXPECT_EQ(&other, button.ButtonSprite().List());
    EXPECT_EQ(0, List().Count());
    EXPECT_EQ(9u, other.Find(&button.ButtonSprite())->priority);
    EXPECT_EQ(6u, other.Find(&button.ButtonSprite())->tag);
    button.Release();
}

// --- Behaviour ---

class ButtonInteractionTest : public TextButtonTest {
protected:
    void SetUp() override {
        TextButtonTest::SetUp();
        EnableSound();
        ASSERT_EQ(0, button.Create(&List(), 0, nullptr, nullptr, 100, 100, 20, 12, true, 0));
        button.SetId(7);
        ButtonActionSetup setup;
        // The three words live in the fixture, where the tests read them. Entering sets the hover
        // word to 1, and leaving puts it back to 0 and sets the leave word.
        setup.activatedFlag = CallerWord::Program(&activated);
        setup.hoverFlag = CallerWord::Program(&hovered);
        setup.leaveFlag = CallerWord::Program(&left);
        ASSERT_TRUE(button.SetAction(setup));
        ASSERT_EQ(0, group.InsertPart(&button, -1));
        // Places the pointer well away from the button and then empties the record of sounds, so
        // each test starts unhovered and sees only the sounds it causes.
        Turn(500, 500, {}, 1000);
        TakePlaying();
    }

    // As a member of the derived fixture, the button is destroyed before the group and canvas of
    // the base, while both can still be reached.
    TextButton button;
    std::int32_t activated = 0;
    std::int32_t hovered = 0;
    std::int32_t left = 0;
};

TEST_F(ButtonInteractionTest, PointerPressAndReleaseOverTheButtonActivatesIt) {
    // The button covers x 100 to 119 and y 100 to 111. A turn with the pointer inside is enough
    // for the hover; it needs no input.
    Turn(105, 105);
    EXPECT_EQ(1, ShownFace(button));
    EXPECT_EQ(1, hovered);
    EXPECT_EQ(0, left);
    EXPECT_EQ((std::vector<std::int32_t>{6}), TakePlaying()) << "the enter sound";
    Redraw();
    EXPECT_EQ(kLight, Pixel(100, 100));
    EXPECT_EQ(1, Turn(105, 105, {"press"}));
    EXPECT_EQ(2, ShownFace(button));
    Redraw();
    EXPECT_EQ(0u, Pixel(100, 100)) << "the pressed face's black edge";
    EXPECT_EQ(1, Turn(105, 105, {"release"}));
    EXPECT_EQ(1, ShownFace(button));
    EXPECT_EQ(7, group.ResultWord());
    EXPECT_EQ(1, activated);
    EXPECT_EQ((std::vector<std::int32_t>{5}), TakePlaying()) << "the activate sound";
}

TEST_F(ButtonInteractionTest, APressThatLeavesTheButtonDoesNotActivateIt) {
    Turn(105, 105);
    Turn(105, 105, {"press"});
    // Takes the enter sound out of the record, so that the leave sound stands alone below.
    TakePlaying();
    // Leaving with the pointer held drops the press. Coming back does not take it up again, so the
    // later release over the button activates nothing and the result stays -1.
    Turn(300, 300);
    EXPECT_EQ(0, ShownFace(button));
    EXPECT_EQ(0, hovered);
    EXPECT_EQ(1, left);
    EXPECT_EQ((std::vector<std::int32_t>{7}), TakePlaying()) << "the leave sound";
    Turn(106, 106);
    EXPECT_EQ(1, ShownFace(button)) << "back while held: the hover face only";
    Turn(106, 106, {"release"});
    EXPECT_EQ(1, ShownFace(button));
    EXPECT_EQ(-1, group.ResultWord());
    EXPECT_EQ(0, activated);
}

TEST_F(ButtonInteractionTest, ReturnShowsThePressedFaceForMoreThan100Ms) {
    ASSERT_EQ(0, group.FocusPart(&button));
    EXPECT_EQ(1, ShownFace(button));
    std::int32_t x = 0;
    std::int32_t y = 0;
    group.GetCursorPos(&x, &y);
    EXPECT_EQ(kWidth - 1, x) << "focus parks the pointer";
    // The parked position is passed back, so the pointer does not appear to move. The press starts
    // at 5000: at 5100 exactly 100 ms have gone, which is not yet more than 100, and at 5101 the
    // hover face returns and the button activates.
    EXPECT_EQ(2, Turn(x, y, {"enter"}, 5000));
    EXPECT_EQ(2, ShownFace(button));
    EXPECT_EQ(2, Turn(x, y, {}, 5100));
    EXPECT_EQ(2, ShownFace(button));
    EXPECT_EQ(-1, group.ResultWord());
    EXPECT_EQ(2, Turn(x, y, {}, 5101));
    EXPECT_EQ(1, ShownFace(button));
    EXPECT_EQ(7, group.ResultWord());
}

TEST_F(ButtonInteractionTest, ReturnWithoutAPressedFaceActivatesAtOnce) {
    WriteStrip("two.bmp", 2);
    TextButton flat;
    // With both flags false there is no pressed face to keep on show, so the activation has
    // nothing to wait for and comes in the same turn as the key.
    ASSERT_EQ(0, flat.CreateFromFile(&List(), 0, "two.bmp", false, false, 200, 200, 0, 255, -1, -1, 0));
    flat.SetId(9);
    ASSERT_EQ(0, group.InsertPart(&flat, -1));
    ASSERT_EQ(0, group.FocusPart(&flat));
    EXPECT_EQ(2, Turn(kWidth - 1, kHeight - 1, {"enter"}, 6000));
    EXPECT_EQ(9, group.ResultWord());
    EXPECT_EQ(1, ShownFace(flat));
}

TEST_F(ButtonInteractionTest, ADisabledButtonShowsItsDisabledFaceAndIsNeverHovered) {
    button.SetEnabled(false);
    EXPECT_EQ(3, ShownFace(button));
    Turn(105, 105);
    Turn(105, 105, {"click"});
    EXPECT_EQ(3, ShownFace(button));
    EXPECT_EQ(nullptr, group.HoveredPart());
    EXPECT_EQ(0, hovered);
    EXPECT_TRUE(TakePlaying().empty());
    button.SetEnabled(true);
    // The pointer is still at 105, 105, but no turn has run since the button was enabled, so it
    // shows the normal face and not the hover.
    EXPECT_EQ(0, ShownFace(button));
    EXPECT_TRUE(group.IsButtonUnderPointer(105, 105));
    // The button's last column is 119, so 125 lies to the right of it.
    EXPECT_FALSE(group.IsButtonUnderPointer(125, 105));
}

// RunAction goes to the group only when the record has a text or a value.
TEST(ButtonFire, RunsTheActionOnlyWithATextOrAValue) {
    testsupport::Journal journal;
    testsupport::UiTestGroup group(journal);
    TextButton button;
    button.SetId(3);
    ASSERT_EQ(0, group.InsertPart(&button, -1));
    // The expected lines are in call order: activation with the id, then the sound, then the
    // action. A "-" stands for no name, and -4 is the group's default for activating. The action
    // line gives the second text before the first.
    const struct {
        const char* name;
        bool action;
        const char* text1;
        const char* text2;
        std::int32_t value;
        std::vector<std::string> journal;
    } cases[] = {
        {"no record", false, nullptr, nullptr, 0, {"group.activated 3", "group.sound - -4"}},
        {"no text or value", true, nullptr, nullptr, 0, {"group.activated 3", "group.sound - -4"}},
        {"a value", true, nullptr, nullptr, 5, {"group.activated 3", "group.sound - -4", "group.action - - 5"}},
        {"two texts", true, "one", "two", 0,
         {"group.activated 3", "group.sound - -4", "group.action two one 0"}},
    };
    for (const auto& c : cases) {
        // Drops the record of the case before, so texts or values cannot carry over into the next
        // one.
        button.ReleaseAction();
        if (c.action) {
            ButtonActionSetup setup;
            setup.text1 = c.text1;
            setup.text2 = c.text2;
            setup.value = c.value;
            ASSERT_TRUE(button.SetAction(setup));
        }
        journal.clear();
        EXPECT_TRUE(button.Fire()) << c.name;
        EXPECT_EQ(c.journal, journal) << c.name;
    }
    // The button reports through its group, so once it is taken out Fire has nowhere to go and
    // answers false.
    group.RemovePart(&button);
    EXPECT_FALSE(button.Fire()) << "without a group";
}

// Named sounds are played by name with id 0; the others by number, or the group's default.
TEST(ButtonSounds, NamedSoundsTakeIdZeroAndTheOthersTheirNumberOrTheDefault) {
    testsupport::Journal journal;
    testsupport::UiTestGroup group(journal);
    TextButton button;
    ASSERT_EQ(0, group.InsertPart(&button, -1));
    ButtonActionSetup setup;
    // Name and number are both set here: the name wins, and the number goes out as 0 instead of
    // 12.
    setup.enterSound = "hover.tsn";
    setup.enterSoundId = 12;
    setup.leaveSoundId = 4;
    setup.activateSound = "";
    ASSERT_TRUE(button.SetAction(setup));
    button.OnPointerMove(0, 0);
    button.OnPointerLeave();
    // Setting the state directly plays nothing, so the journal holds one line each for entering,
    // leaving and firing.
    button.SetState(TextButtonPartBase::kHover);
    button.Fire();
    EXPECT_EQ((std::vector<std::string>{"group.sound hover.tsn 0", "group.sound - 4", "group.sound - -4"}), journal);
}

// Focus by keys: in pointer mode 1 the pointer goes to the centre and nothing else happens; in
// the other modes the button shows its hover, mode 2 parks the pointer, and a blur is silent.
TEST(ButtonFocus, FocusPointerModes) {
    testsupport::PixelConfigScope pixels(testsupport::PixelConfig::LibraryPortable);
    ASSERT_TRUE(pixels.Ready());
    // The button is 20 x 10 at the origin, so its centre is 10,5. The -3 is the group's default
    // enter sound. In mode 2 the sound comes before the pointer is moved.
    const struct {
        std::int32_t mode;
        std::uint8_t state;
        std::vector<std::string> journal;
    } cases[] = {
        {0, TextButtonPartBase::kHover, {"group.sound - -3"}},
        {1, TextButtonPartBase::kNormal, {"group.setcursor 10,5"}},
        {2, TextButtonPartBase::kHover, {"group.sound - -3", "group.setcursor 641,480"}},
    };
    for (const auto& c : cases) {
        testsupport::Journal journal;
        testsupport::UiTestGroup group(journal);
        SpriteList list;
        TextButton button;
        ASSERT_EQ(0, button.Create(&list, 0, nullptr, nullptr, 0, 0, 20, 10, false, 0));
        ASSERT_EQ(0, group.InsertPart(&button, -1));
        // The mode has to be set before the focus call, which acts on it at once.
        group.focusPointerMode = c.mode;
        ASSERT_EQ(0, group.FocusPart(&button));
        EXPECT_EQ(c.state, button.State()) << c.mode;
        EXPECT_EQ(c.journal, journal) << c.mode;
        // Emptied here, so that the check after the blur sees only what the blur itself wrote.
        journal.clear();
        group.FocusPart(nullptr);
        EXPECT_EQ(TextButtonPartBase::kNormal, button.State()) << c.mode;
        EXPECT_TRUE(journal.empty()) << c.mode;
        button.Release();
    }
}

// --- Objects scripts release ---

TEST_F(TextButtonTest, DroppedFontsImagesAndListsAreForgotten) {
    AntialiasFont font;
    ASSERT_EQ(0, font.SetFont(16, false, 0, kGothic));
    TextButton captioned;
    ASSERT_EQ(0, captioned.Create(&List(), 0, "A", &font, 10, 10, 0, 0, false, 0));
    // The caption is already drawn into the strip, so the button goes on showing "A". Only a new
    // caption needs the font, and SetCaption then answers 2 and keeps the old text.
    captioned.DropReferencesTo(&font);
    EXPECT_EQ(nullptr, captioned.CaptionFont());
    EXPECT_EQ(2, captioned.SetCaption("B"));
    EXPECT_STREQ("A", captioned.Caption()) << "the faces stay";

    Image strip;
    ASSERT_EQ(0, strip.Create(20, 6, 32, 0));
    TextButton borrowed;
    ASSERT_EQ(0, borrowed.CreateFromImage(&List(), 0, &strip, false, false, 200, 10, 0, 255, 0));
    ASSERT_EQ(0, group.InsertPart(&borrowed, -1));
    // Forgetting the strip also clears the sprite's image, so the hover, click and redraw below
    // find nothing to read, and SetPosition answers 1.
    borrowed.DropReferencesTo(&strip);
    EXPECT_EQ(nullptr, borrowed.ExternalImage());
    EXPECT_EQ(nullptr, borrowed.ButtonSprite().GetImage());
    Turn(205, 12);
    Turn(205, 12, {"click"});
    EXPECT_EQ(1, borrowed.SetPosition(0, 0));
    Redraw();

    captioned.DropReferencesTo(&List());
    EXPECT_EQ(nullptr, captioned.ButtonSprite().List());
    EXPECT_EQ(1, captioned.SetPriority(3, 0, true));
    SpriteList other;
    // The button joins a list again from having none, and placing it works once more: SetPriority
    // answers 0 where it gave 1 before.
    ASSERT_EQ(0, captioned.MoveToSpriteList(&other));
    EXPECT_EQ(&other, captioned.ButtonSprite().List());
    EXPECT_EQ(0, captioned.SetPriority(3, 0, true));
    // The second list is declared after the button and so destroyed first. The button has to leave
    // it here, while the list still exists.
    captioned.Release();
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
