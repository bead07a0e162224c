/*
 * Runs the two sprite placement calls, one with a file load and one without, against doubles that
 * record what was asked, then once against a real screen device. The fixture puts a sprite, an
 * image and a screen in the fake object table, and the services scope makes that table and the
 * recorder the ones the calls work with. Objects travel as words, so the tests pass WordOf values.
 * The recorder then shows the loads, placements and listings, while the sprite and image show what
 * changed.
 */
#include "game/commands/sprite_placement.h"

#include <gtest/gtest.h>

#include "game/commands/command_services.h"
#include "graphics/screen/game_screen_device.h"
#include "graphics/sprites/canvas.h"
#include "graphics/sprites/sprite_list.h"
#include "graphics/surfaces/gdi_screen.h"
#include "tests/graphics/pixel_configs.h"
#include "tests/support/coded_picture.h"
#include "tests/support/command_doubles.h"

namespace {

using namespace testsupport;

class SpritePlacementTest : public ::testing::Test {
protected:
    // The two screens have different canvases, and only m_screen has an overlay list, so the list
    // that receives a sprite tells which screen and which of its lists was chosen.
    SpritePlacementTest()
        : m_screen(kSurfaceDirectDrawScreen, &m_screenImage, &m_canvas, &m_overlay),
          m_gameScreen(kSurfaceGdiScreen, &m_screenImage, &m_gameCanvas, nullptr),
          m_scope(&m_objects, nullptr, &m_operations, nullptr) {
        m_image.Create(4, 4, 32, 0);
        m_image.SetPixel(1, 2, 0x00112233u);
        m_objects.AddImage(m_image);
        m_objects.sprites.Add(&m_sprite);
        m_objects.AddScreen(m_screen);
        // This screen is set as the game screen but not added with AddScreen: a placement reaches
        // it by leaving its back buffer 0.
        m_objects.gameScreen = static_cast<FakeBackBuffer*>(&m_gameScreen);
        m_objects.ownerKey = 0x77;
    }

    // The cast comes before the address is taken, because the base parts of one object can lie at
    // different addresses and the word has to be that of the surface part.
    std::uint32_t ScreenWord() { return WordOf(static_cast<FakeSurface*>(&m_screen)); }

    FakeGraphicsObjects m_objects;
    RecordingSpriteOperations m_operations;
    Image m_image;
    Image m_screenImage;
    Canvas m_canvas;
    Canvas m_gameCanvas;
    SpriteList m_overlay;
    Sprite m_sprite;
    FakeScreen m_screen;
    FakeScreen m_gameScreen;
    // Declared last so that it is destroyed first, while the objects and operations it points to
    // still exist.
    ServicesScope m_scope;
};

TEST_F(SpritePlacementTest, FileFormLoadsPlacesKeysListsAndShows) {
    // keyX selects the meaning of the pair. From 0 up it is a pixel position, so (1, 2) yields the
    // key 0x00112233 set in the fixture; -1 ignores keyY, so the 9 in the second row does not
    // become the alpha; -2 with 80 gives blend mode 2 and alpha 80.
    struct Case {
        const char* name;
        std::int32_t keyX, keyY, priority;
        bool useExtra, onScreen;
        std::int32_t colourKey;  // expected; -1 none
        std::uint8_t blendMode, alpha;
        SpriteList* list;  // expected list, null: not listed
    };
    SpriteList* const own = &m_canvas.Sprites();
    const Case cases[] = {
        {"key from a pixel, own list", 1, 2, 5, false, true, 0x00112233, 0, 255, own},
        {"-1 leaves key and alpha, extra list", -1, 9, 0, true, true, -1, 0, 255, &m_overlay},
        {"below -1 draws with alpha", -2, 80, 3, false, true, -1, 2, 80, own},
        {"no back buffer: the game screen", -1, 0, 1, false, false, -1, 0, 255, &m_gameCanvas.Sprites()},
        {"negative priority: not listed", -1, 0, -1, false, true, -1, 0, 255, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new sprite each round keeps blend state from carrying over: the third row leaves mode
        // 2 and alpha 80, while the fourth expects 0 and 255.
        Sprite sprite;
        m_objects.sprites.Add(&sprite);
        // The image is shared by all rounds, so the key found by the first row would otherwise
        // still be there when the second expects -1.
        m_image.ClearColourKey();
        m_operations.listed.clear();
        SpritePlacement placement;
        placement.x = 10;
        placement.y = 20;
        placement.priority = c.priority;
        placement.useExtraList = c.useExtra;
        placement.backBuffer = c.onScreen ? ScreenWord() : 0;
        placement.visible = true;
        EXPECT_EQ(0, SetSpriteImageFromFile(WordOf(&sprite), WordOf(&m_image), "a.bmp", c.keyX, c.keyY,
                                            placement));
        // Loads and placements pile up over the rounds, so the last entry is the current one;
        // listings are cleared each round because their number is checked.
        ASSERT_EQ(&m_image, m_operations.loads.back().first);
        EXPECT_EQ("a.bmp", m_operations.loads.back().second);
        EXPECT_FALSE(m_operations.placed.back().hasSource);
        EXPECT_EQ(10, m_operations.placed.back().x);
        EXPECT_EQ(20, m_operations.placed.back().y);
        EXPECT_EQ(c.colourKey, m_image.ColourKey());
        EXPECT_EQ(c.blendMode, sprite.BlendMode());
        EXPECT_EQ(c.alpha, sprite.Alpha());
        EXPECT_TRUE(sprite.IsVisible());
        if (c.list) {
            ASSERT_EQ(1u, m_operations.listed.size());
            EXPECT_EQ(c.list, m_operations.listed[0].list);
            // The recorder holds the priority unsigned. The row with -1 expects no list and does
            // not get here; priority 0 does, so 0 still lists.
            EXPECT_EQ(static_cast<std::uint32_t>(c.priority), m_operations.listed[0].priority);
            EXPECT_EQ(0x77u, m_operations.listed[0].tag);
        } else {
            EXPECT_TRUE(m_operations.listed.empty());
        }
        // The sprite is local to the round and must leave the table before it is destroyed.
        m_objects.sprites.Remove(&sprite);
    }
}

TEST_F(SpritePlacementTest, ASourceRectangleIsUsedWhenItsLeftIsZeroOrMore) {
    SpritePlacement placement;
    // Zero is the lowest left edge that still counts as a given rectangle.
    placement.srcLeft = 0;
    placement.srcTop = 1;
    placement.srcRight = 3;
    placement.srcBottom = 4;
    placement.visible = false;
    EXPECT_EQ(0, SetSpriteImage(WordOf(&m_sprite), WordOf(&m_image), 0, 0, placement));
    ASSERT_TRUE(m_operations.placed.back().hasSource);
    EXPECT_EQ(1, m_operations.placed.back().source.top);
    EXPECT_EQ(4, m_operations.placed.back().source.bottom);
    EXPECT_FALSE(m_sprite.IsVisible());
}

TEST_F(SpritePlacementTest, ImageFormSetsBlendFromTheLowByte) {
    SpritePlacement placement;
    // Only the low bytes count: 0x104 gives mode 4 and 0x150 gives alpha 0x50.
    EXPECT_EQ(0, SetSpriteImage(WordOf(&m_sprite), WordOf(&m_image), 0x104, 0x150, placement));
    EXPECT_EQ(4, m_sprite.BlendMode());
    EXPECT_EQ(0x50, m_sprite.Alpha());
    Sprite other;
    m_objects.sprites.Add(&other);
    const std::uint8_t blend = other.BlendMode();
    // The low byte of 0x100 is 0, so the alpha word 9 is passed over as well and the sprite stays
    // at 255.
    EXPECT_EQ(0, SetSpriteImage(WordOf(&other), WordOf(&m_image), 0x100, 9, placement));
    EXPECT_EQ(blend, other.BlendMode());  // low byte 0: unchanged
    EXPECT_EQ(255, other.Alpha());
}

TEST_F(SpritePlacementTest, LoadFailureAndRefusalStopBeforeTheSpriteChanges) {
    SpritePlacement placement;
    placement.priority = 1;
    // Asks for the opposite of the present state, so that a visibility change made before the
    // failure would show.
    placement.visible = !m_sprite.IsVisible();
    const bool visible = m_sprite.IsVisible();
    m_operations.loadResult = 4;
    // The loader's own code 4 is not passed on: a failed load answers 2, and a refused image
    // answers 3 below.
    EXPECT_EQ(2, SetSpriteImageFromFile(WordOf(&m_sprite), WordOf(&m_image), "missing", -2, 9, placement));
    EXPECT_TRUE(m_operations.placed.empty());

    m_operations.loadResult = 0;
    m_operations.setImageResult = 1;
    EXPECT_EQ(3, SetSpriteImageFromFile(WordOf(&m_sprite), WordOf(&m_image), "a", -2, 9, placement));
    EXPECT_EQ(3, SetSpriteImage(WordOf(&m_sprite), WordOf(&m_image), 2, 9, placement));
    EXPECT_TRUE(m_operations.listed.empty());
    // Mode 2 is what both forms asked for, through keyX -2 and through the blend word 2, so its
    // absence covers both calls.
    EXPECT_NE(2, m_sprite.BlendMode());
    EXPECT_EQ(visible, m_sprite.IsVisible());
}

// The program's screen device answers the display canvas it made as the game screen, so a sprite
// placed without a back buffer is listed on it and drawn (the second kind of canvas composites
// sprites; the first is a plain image with no list).
TEST(SpritePlacementOnTheDevice, NoBackBufferListsOnTheGameScreenTheDeviceHolds) {
    PixelConfigScope pixels(PixelConfig::LibraryPortable);
    GameScreenDevice screen;
    ScreenDevice& device = screen.Device();
    EXPECT_EQ(nullptr, device.GameScreen()) << "no canvas yet";
    ASSERT_EQ(0, screen.CreateCanvas(64, 48, true));
    GdiScreen* const canvas = device.GameImage();
    ASSERT_NE(nullptr, canvas);
    EXPECT_EQ(static_cast<ScreenBuffer*>(canvas), device.GameScreen());

    Image* image = nullptr;
    ASSERT_EQ(0, device.CreateImage(&image, 4, 4, 32, 0));
    Sprite* sprite = nullptr;
    ASSERT_EQ(0, device.CreateSprite(&sprite, image, nullptr, 0, 0));
    // The device itself serves as the object table and the real operations replace the recorder,
    // so the listing has to be read from the canvas's own sprite list.
    ServicesScope scope(&device, nullptr, &CoreSpriteOperations(), nullptr);
    SpritePlacement placement;
    placement.priority = 5;
    EXPECT_EQ(0, SetSpriteImage(WordOf(sprite), WordOf(static_cast<Surface*>(image)), 0, 255, placement));
    ASSERT_NE(nullptr, canvas->GetCanvas());
    EXPECT_NE(nullptr, canvas->GetCanvas()->Sprites().Find(sprite));
    // Drawn: the canvas composites the sprite's white square onto the game screen.
    image->FillValue(0xFFFFFFFFu, nullptr);
    canvas->GetCanvas()->Redraw(nullptr, nullptr, 0, 0);
    // The mask drops the top byte, leaving the three colour bytes to compare.
    EXPECT_EQ(0xFFFFFFu, PixelAt(*canvas->GetCanvas()->Target(), 1, 1) & 0xFFFFFFu);
}

}  // namespace
