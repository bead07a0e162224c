// Image-set files into canvases of sprites and panels of parts: every field of both entry
// forms, where the sprites go, the part factory table, group leaders and numbering, and what a
// failure leaves: nothing of the set, the canvas and the panel as they were, also for every cut
// length and for damaged copies. Pictures are ELG files in a game folder read through the
// virtual file system and the image-loader host; parts are made on a recording panel.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/files/path_utilities.h"
#include "framework/images/elg_image_loader.h"
#include "framework/images/image_loader_host.h"
#include "graphics/compose/math_tables.h"
#include "graphics/data/qgm_image_set.h"
#include "graphics/device/screen_device.h"
#include "graphics/image/image.h"
#include "graphics/sprites/canvas.h"
#include "graphics/sprites/sprite.h"
#include "tests/framework/vfs_test_fixture.h"
#include "tests/graphics/pixel_configs.h"
#include "tools/content/elg_writer.h"
#include "tests/support/image_buffer.h"
#include "tools/content/qgm_writer.h"
#include "tests/support/recording_ui_panel.h"

namespace SORAHANE_TEST_FILE {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testsupport::QgmFile;
using testsupport::QgmPartEntry;
using testsupport::QgmSpriteEntry;
using testsupport::RecordedPart;
using testsupport::RecordingUiPanel;

// A marker address rather than an object. The tests only compare it with the group recorded for
// each part, so nothing reached from here may dereference it.
UiPartGroup* const kGroup = reinterpret_cast<UiPartGroup*>(0x5150);

// Each test gets a fresh device, canvas, recording panel and pair of set loaders. Every load goes
// through the one file SYS\SET.GMP, which the helpers rewrite, and the helpers that count objects
// let a test compare the device, canvas and panel before and after a load.
class QgmImageSetTest : public VfsTestBase {
protected:
    // The order matters: the base class has to set up the game folder before Game() can place SYS
    // in it, SYS has to exist before a picture is written there, and the loader is registered
    // before the host is published through the global pointer.
    void SetUp() override {
        m_scope = std::make_unique<testsupport::PixelConfigScope>(testsupport::PixelConfig::LibraryPortable);
        ASSERT_TRUE(m_scope->Ready());
        // The global points at a member of this fixture, so TearDown sets it back to null before
        // the fixture is destroyed.
        g_mathTables = &m_tables;
        VfsTestBase::SetUp();
        ASSERT_TRUE(CreateDirectoryA(Game("SYS").c_str(), nullptr));
        ASSERT_EQ(0, m_host.RegisterBuiltin(new ElgImageLoader, ElgImageLoader::kExtensions,
                                            ElgImageLoader::kTypeString, 1, nullptr, nullptr, nullptr));
        g_imageLoaderHost = &m_host;
        // An entry's name is appended to the set's own path without its extension: "_A.ELG" in
        // SYS/SET.GMP means SYS\SET_A.ELG, which is why the files start with SET. All five
        // pictures differ in size, so a width and height are enough to tell which one was loaded.
        Picture("SYS\\SET_BG.ELG", 8, 6, 24);
        Picture("SYS\\SET_I8.ELG", 3, 2, 8);
        Picture("SYS\\SET_A.ELG", 4, 3, 24);
        Picture("SYS\\SET_B.ELG", 5, 5, 32);
        Picture("SYS\\SET_C.ELG", 2, 7, 24);
    }
    // Undoes SetUp in roughly reverse order. The global host pointer is cleared before the host
    // unloads its loaders, and the pixel configuration goes last.
    void TearDown() override {
        g_imageLoaderHost = nullptr;
        m_host.UnloadAll();
        VfsTestBase::TearDown();
        g_mathTables = nullptr;
        m_scope.reset();
    }

    // CREATE_ALWAYS replaces an earlier file of the same name, so successive loads in one test do
    // not see bytes of the previous set. The assertions here return from this helper alone; the
    // calling test carries on after a failure.
    void Write(const std::string& relative, const Bytes& bytes) {
        HANDLE file = CreateFileA(Game(relative).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        DWORD written = 0;
        // An empty vector may have no data pointer, so the write is skipped. The file is then left
        // at length zero and the check below still holds, with 0 equal to 0.
        if (!bytes.empty()) WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(file);
        // Checked after the handle is closed, so a short write does not leave the file open for
        // the rest of the test.
        ASSERT_EQ(bytes.size(), written);
    }
    // Writes a picture of one flat colour. The tests look at size and depth, not at pixel values.
    void Picture(const std::string& relative, std::uint16_t w, std::uint16_t h, std::uint8_t depth) {
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h, 0x00336699);
        std::vector<std::uint32_t> palette;
        std::vector<std::uint8_t> indices;
        // Only the 8-bit form carries a palette and indices; at 24 and 32 bits both vectors go to
        // the encoder empty. All indices are 1, which lies within the 256 palette entries.
        if (depth == 8) {
            palette.assign(256, 0x00112233);
            indices.assign(pixels.size(), 1);
        }
        Write(relative, testsupport::EncodeElgPicture(depth, w, h, pixels, palette, indices));
    }
    // Writes the set and loads it.
    std::int32_t LoadSprites(const Bytes& file, std::int32_t priority = 40, bool toOverlay = false,
                             bool indexed = false) {
        Write("SYS\\SET.GMP", file);
        return m_sprites.Load(&m_device, &m_canvas, "SYS/SET.GMP", priority, toOverlay, indexed);
    }
    // Passing withDevice as false hands the loader a null screen device, which is accepted as long
    // as the set names no background.
    std::int32_t LoadParts(const Bytes& file, std::int32_t firstId = 0, bool passThrough = false,
                           bool indexed = false, bool withDevice = true) {
        Write("SYS\\SET.GMP", file);
        return m_parts.Load(&m_panel, kGroup, "SYS/SET.GMP", firstId, passThrough, indexed,
                            withDevice ? &m_device : nullptr);
    }

    // Counts everything the device holds, the pictures from before the load included, so tests
    // compare it with an earlier count or add the known earlier objects.
    std::int32_t SurfaceCount() {
        std::int32_t n = 0;
        m_device.ForEachSurface([&](Surface*) { ++n; });
        return n;
    }
    std::int32_t SpriteCount() {
        std::int32_t n = 0;
        m_device.ForEachSprite([&](Drawable*) { ++n; });
        return n;
    }
    // GetBackground also reports a position and a colour; they are fetched only because the call
    // takes them. The result is null when the canvas has no background.
    Surface* CanvasBackground() {
        Surface* image = nullptr;
        std::int32_t x = 0, y = 0;
        std::uint8_t r = 0, g = 0, b = 0;
        m_canvas.GetBackground(&image, &x, &y, &r, &g, &b);
        return image;
    }
    // Collects the drawables from head to tail, so comparing two of these vectors checks the order
    // of the list as well as its contents.
    static std::vector<Drawable*> Listed(SpriteList& list) {
        std::vector<Drawable*> out;
        list.WalkFromHead([&](SpriteListNode& node) { out.push_back(node.drawable); });
        return out;
    }
    std::string Path(const std::string& relative) { return Game(relative); }

    // What a failed load must leave as it was.
    struct State {
        // Surfaces and sprites are counted over the whole device, listed counts the canvas's own
        // list without any overlay, and live counts the parts now on the panel.
        std::int32_t surfaces, sprites, listed, live;
        // Compared by address: another image of the same size would count as a change.
        Surface* background;
        bool operator==(const State& o) const {
            return surfaces == o.surfaces && sprites == o.sprites && listed == o.listed && live == o.live &&
                   background == o.background;
        }
    };
    State Now() {
        // The values follow the order in which State declares its fields. The first four share one
        // type, so swapping two of them would still compile and would make the comparisons
        // misleading.
        return {SurfaceCount(), SpriteCount(), m_canvas.Sprites().Count(), m_panel.LiveCount(), CanvasBackground()};
    }
    // What a refused load leaves: everything as it was, except that a set whose own background
    // had loaded before the failure leaves the canvas without one.
    bool LeftAsBeforeButTheBackground(const State& before) {
        const State now = Now();
        // A background that is still there has to be the old one, with all the counts unchanged.
        // If it is gone, the same comparison is made against a copy of the earlier state with its
        // background removed, so a change in the counts is caught either way.
        if (now.background != nullptr) return before == now;
        State cleared = before;
        cleared.background = nullptr;
        return cleared == now;
    }
    // A background and a sprite that were there before the set.
    Image* Existing() {
        // The checks are EXPECT because an ASSERT returns without a value and cannot be used in a
        // function that returns one.
        Image* image = nullptr;
        EXPECT_EQ(0, m_device.CreateImage(&image, 4, 4, 32, 0));
        m_canvas.SetSource(image, 0, 0, false);
        Sprite* sprite = nullptr;
        EXPECT_EQ(0, m_device.CreateSprite(&sprite, image, nullptr, 0, 0));
        // Priority 40 is also the default of LoadSprites, so a set loaded with the default has to
        // line up behind this sprite.
        EXPECT_EQ(0, m_canvas.Sprites().Add(sprite, 40, 0));
        return image;
    }

    MathTables m_tables;
    std::unique_ptr<testsupport::PixelConfigScope> m_scope;
    ImageLoaderHost m_host;
    ScreenDevice m_device;
    Canvas m_canvas;
    // Declared after m_canvas because it is constructed with that canvas's address; members are
    // built in the order of their declaration.
    RecordingUiPanel m_panel{&m_canvas};
    QgmSpriteGroup m_sprites;
    QgmPartGroup m_parts;
};

// Both entry forms with every field; the sprites go into the canvas's own list after the one
// already at their priority, in file order; the background becomes the canvas's.
TEST_F(QgmImageSetTest, SpriteSetEntriesOfBothFormsWithEveryField) {
    Existing();
    // Existing() added the one sprite in the list so far, so index 0 is that sprite.
    Drawable* before = Listed(m_canvas.Sprites())[0];
    const Bytes file = QgmFile()
                           .Background("_BG.ELG")
                           .Sprite({"_A.ELG", 0, 5, -3, 200, 1})
                           .Sprite({"_B.ELG", 1, -7, 9, 17, 0, 2, 1, 7})
                           .Sprite({"_C.ELG", 0, 300, -300, 0, 1})
                           .Bytes();
    // Pins the layout: four bytes of magic and a length byte, the seven characters of the
    // background name, a two-byte count, then the entries. Each entry has a length byte, its name
    // and 7 bytes of fields, or 12 when it also gives a width, height and flag. The sum is 14 + 14
    // + 19 + 14 = 61 bytes.
    ASSERT_EQ(5u + 7 + 2 + (1 + 6 + 7) + (1 + 6 + 12) + (1 + 6 + 7), file.size());
    ASSERT_EQ(0, LoadSprites(file));

    ASSERT_EQ(3, m_sprites.Count());
    EXPECT_EQ(m_sprites.Background(), CanvasBackground());
    EXPECT_EQ(8, m_sprites.Background()->Width());
    // The first and third entries have the plain form: they show the whole picture and report flag
    // 1, although the file holds no flag for them. The second gives its own size and flag, so just
    // 2 by 1 of its 5 by 5 picture is shown.
    const struct {
        std::int32_t imageW, imageH, x, y;
        std::uint8_t alpha;
        bool visible;
        RECT shown;
        std::uint8_t flag;
    } want[] = {{4, 3, 5, -3, 200, true, {0, 0, 4, 3}, 1},
                {5, 5, -7, 9, 17, false, {0, 0, 2, 1}, 7},
                {2, 7, 300, -300, 0, true, {0, 0, 2, 7}, 1}};
    for (std::int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto& w = want[i];
        EXPECT_EQ(w.imageW, m_sprites.ImageAt(i)->Width());
        EXPECT_EQ(w.imageH, m_sprites.ImageAt(i)->Height());
        Sprite* s = m_sprites.SpriteAt(i);
        EXPECT_EQ(w.x, s->X());
        EXPECT_EQ(w.y, s->Y());
        EXPECT_EQ(w.alpha, s->Alpha());
        EXPECT_EQ(w.visible, s->IsVisible());
        EXPECT_TRUE(EqualRect(&w.shown, &s->SourceRect()));
        // The shown rectangle starts at 0, 0, so its right and bottom edges equal the width and
        // height that Info reports.
        EXPECT_EQ(w.shown.right, m_sprites.Info(i).width);
        EXPECT_EQ(w.shown.bottom, m_sprites.Info(i).height);
        EXPECT_EQ(w.flag, m_sprites.Info(i).flag);
        EXPECT_EQ(40u, m_canvas.Sprites().Find(s)->priority);
        EXPECT_EQ(0u, m_canvas.Sprites().Find(s)->tag);
    }
    const std::vector<Drawable*> order = {before, m_sprites.SpriteAt(0), m_sprites.SpriteAt(1), m_sprites.SpriteAt(2)};
    EXPECT_EQ(order, Listed(m_canvas.Sprites()));
    // One image and one sprite come from Existing(). The set adds four surfaces, its background
    // and three pictures, but three sprites, since the background gets none.
    EXPECT_EQ(1 + 4, SurfaceCount());
    EXPECT_EQ(1 + 3, SpriteCount());

    // Release forgets the set; the device keeps its objects.
    m_sprites.Release();
    EXPECT_EQ(0, m_sprites.Count());
    EXPECT_EQ(nullptr, m_sprites.Background());
    EXPECT_EQ(1 + 4, SurfaceCount());
}

TEST_F(QgmImageSetTest, SpritesGoToTheOverlayOnlyWhenTheCanvasHasOne) {
    const Bytes file = QgmFile().Sprite({"_A.ELG"}).Sprite({"_C.ELG"}).Bytes();
    // Without an overlay the load still succeeds and makes both sprites, but they enter neither
    // list; they do not fall back to the canvas's own.
    ASSERT_EQ(0, LoadSprites(file, 7, true));
    EXPECT_EQ(2, m_sprites.Count());
    EXPECT_EQ(0, m_canvas.Sprites().Count());

    SpriteList overlay;
    m_canvas.AttachOverlay(&overlay);
    ASSERT_EQ(0, LoadSprites(file, 7, true));
    EXPECT_EQ((std::vector<Drawable*>{m_sprites.SpriteAt(0), m_sprites.SpriteAt(1)}), Listed(overlay));
    EXPECT_EQ(0, m_canvas.Sprites().Count());
    // The overlay is a local that dies before the canvas does, so it is detached here to keep the
    // canvas from holding a dangling pointer.
    m_canvas.AttachOverlay(nullptr);
}

// One 8-bit picture serves as both background and sprite, so the difference in depth comes from
// its role. With indexed set the background stays at 8 bits while the sprite becomes 32; without
// it the background becomes 32 as well.
TEST_F(QgmImageSetTest, IndexedTakesOnlyTheBackgroundAsAPaletteImage) {
    const Bytes file = QgmFile().Background("_I8.ELG").Sprite({"_I8.ELG"}).Bytes();
    ASSERT_EQ(0, LoadSprites(file, 0, false, true));
    EXPECT_EQ(8, m_sprites.Background()->Depth());
    EXPECT_EQ(32, m_sprites.ImageAt(0)->Depth());
    ASSERT_EQ(0, LoadSprites(file, 0, false, false));
    EXPECT_EQ(32, m_sprites.Background()->Depth());
}

// A set that names no background reports null for it and leaves the canvas's own in place. An
// entry count of zero is a success, not an error, for sprites and for parts.
TEST_F(QgmImageSetTest, NoBackgroundLeavesTheCanvasAloneAndNoEntriesGiveAnEmptySet) {
    Image* old = Existing();
    ASSERT_EQ(0, LoadSprites(QgmFile().Bytes()));
    EXPECT_EQ(0, m_sprites.Count());
    EXPECT_EQ(nullptr, m_sprites.Background());
    EXPECT_EQ(old, CanvasBackground());
    ASSERT_EQ(0, LoadParts(QgmFile().Bytes()));
    EXPECT_EQ(0, m_parts.Count());
    EXPECT_EQ(old, CanvasBackground());
}

// Each failure answers its code and leaves nothing of the set behind: the lists and the device
// are as they were, and a background the set had already given the canvas is taken off again,
// leaving the canvas without one (the previous set is forgotten: Load releases it first).
TEST_F(QgmImageSetTest, SpriteSetFailuresAnswerTheirCodeAndLeaveNothingOfTheSet) {
    Existing();
    ASSERT_EQ(0, LoadSprites(QgmFile().Sprite({"_A.ELG"}).Bytes()));
    // Code 3 stands for the magic, 4 for the background, 5 for an entry's picture and 6 for a read
    // past the end. The row that answers 0 is a success: its 8-byte name "_A.ELG\0X" is taken as
    // "_A.ELG" up to the zero.
    const struct {
        const char* what;
        Bytes file;
        std::int32_t code;
        bool clearsBackground;
    } cases[] = {
        {"bad magic", QgmFile().Magic(std::string("QGM\1", 4)).Bytes(), 3, false},
        {"lower-case magic", QgmFile().Magic(std::string("qgm\0", 4)).Bytes(), 3, false},
        {"missing background", QgmFile().Background("_NONE.ELG").Sprite({"_A.ELG"}).Bytes(), 4, false},
        {"missing picture at entry 3 of 5",
         QgmFile().Background("_BG.ELG").Sprite({"_A.ELG"}).Sprite({"_B.ELG", 1, 0, 0, 9, 1, 2, 2, 0})
             .Sprite({"_NONE.ELG"}).Sprite({"_C.ELG"}).Sprite({"_A.ELG"}).Bytes(), 5, true},
        {"a name ending early at a zero byte", QgmFile().Sprite({std::string("_A.ELG\0X", 8)}).Bytes(), 0, false},
        {"an empty file", Bytes{}, 6, false},
        {"a count beyond the entries", QgmFile().Count(3).Sprite({"_A.ELG"}).Sprite({"_C.ELG"}).Bytes(), 6, false},
        {"a name running past the end", QgmFile().Count(1).Raw({200, '_', 'A'}).Bytes(), 6, false},
        {"a background name running past the end", QgmFile().Magic(std::string("QGM\0\x09_BG", 8)).Bytes(), 6, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A good set is loaded and forgotten first, so each case follows a successful load. Its
        // sprite stays on the device and in the list, so the state to compare with is taken after
        // this, anew for each case.
        ASSERT_EQ(0, LoadSprites(QgmFile().Sprite({"_A.ELG"}).Bytes()));
        m_sprites.Release();
        const State before = Now();
        EXPECT_EQ(c.code, LoadSprites(c.file));
        if (c.code == 0) {
            EXPECT_EQ(1, m_sprites.Count());
            continue;
        }
        EXPECT_EQ(0, m_sprites.Count());
        EXPECT_EQ(nullptr, m_sprites.Background());
        // A set whose background had loaded leaves the canvas without one.
        State expected = before;
        // In the case with the missing third picture the background had already reached the canvas
        // and two pictures had been made. The two are removed again and the background is cleared,
        // not put back to the earlier one.
        if (c.clearsBackground) expected.background = nullptr;
        EXPECT_TRUE(expected == Now());
    }
    // SET.GMP still exists from the last case, so code 1 comes from the null argument and not from
    // the file. A set that cannot be found answers 2.
    EXPECT_EQ(1, m_sprites.Load(nullptr, &m_canvas, "SYS/SET.GMP", 0, false, false));
    EXPECT_EQ(1, m_sprites.Load(&m_device, nullptr, "SYS/SET.GMP", 0, false, false));
    EXPECT_EQ(1, m_sprites.Load(&m_device, &m_canvas, nullptr, 0, false, false));
    EXPECT_EQ(2, m_sprites.Load(&m_device, &m_canvas, "SYS/NONE.GMP", 0, false, false));
}

// A file cut anywhere is refused with the overrun code before anything is made.
TEST_F(QgmImageSetTest, EveryCutLengthIsRefusedAsAnOverrun) {
    Existing();
    const Bytes sprites = QgmFile()
                              .Background("_BG.ELG")
                              .Sprite({"_A.ELG", 0, 1, 2, 3, 1})
                              .Sprite({"_B.ELG", 1, 4, 5, 6, 1, 2, 2, 9})
                              .Bytes();
    const Bytes parts = QgmFile()
                            .Background("_BG.ELG")
                            .Part({"_A.ELG", 4, 1, 2, 3, 1, 10, 11, 8})
                            .Part({"_B.ELG", 6, 4, 5, 6, 1, 12, 13, 6})
                            .Bytes();
    const State before = Now();
    // The bound leaves out the full length. Lengths below 4 cut into the magic itself and still
    // have to answer the overrun code rather than the one for a bad magic.
    for (std::size_t length = 0; length < sprites.size(); ++length) {
        SCOPED_TRACE(length);
        EXPECT_EQ(QgmSpriteGroup::kTruncated, LoadSprites(Bytes(sprites.begin(), sprites.begin() + length)));
        // The canvas keeps its old background even when the cut comes after a complete background
        // name, so the loader has to check the whole layout before it makes its first object.
        ASSERT_TRUE(before == Now());
    }
    for (std::size_t length = 0; length < parts.size(); ++length) {
        SCOPED_TRACE(length);
        EXPECT_EQ(QgmPartGroup::kTruncated, LoadParts(Bytes(parts.begin(), parts.begin() + length)));
        ASSERT_TRUE(before == Now());
        // No part may be requested from the panel at any cut length, which is stricter than making
        // parts and removing them later.
        ASSERT_EQ(0, m_panel.Asked());
    }
    // The uncut files load, so the refusals above come from the cuts and not from the entries.
    EXPECT_EQ(0, LoadSprites(sprites));
    EXPECT_EQ(0, LoadParts(parts));
}

// A name that makes the picture's path longer than a path can be fails as that picture.
TEST_F(QgmImageSetTest, APicturePathLongerThanAPathFailsAsThatPicture) {
    const std::size_t stem = Path("SYS\\SET").size();
    // Keeps the unsigned subtraction below from wrapping round to a huge length. With a stem of 60
    // characters, for example, the name becomes 200.
    ASSERT_LT(stem, 250u);
    const std::string tooLong(kPathCapacity - stem, 'x');  // stem + name = 260 characters
    const State before = Now();
    EXPECT_EQ(4, LoadSprites(QgmFile().Background(tooLong).Bytes()));
    // The good first entry shows that the code belongs to the second picture, and that what was
    // made for the first is removed again.
    EXPECT_EQ(5, LoadSprites(QgmFile().Sprite({"_A.ELG"}).Sprite({tooLong}).Bytes()));
    EXPECT_EQ(4, LoadParts(QgmFile().Background(tooLong).Bytes()));
    // For parts the code depends on the kind of the entry: kind 3 answers 7.
    EXPECT_EQ(7, LoadParts(QgmFile().Part({"_A.ELG", 3}).Part({tooLong, 3}).Bytes()));
    // The one request is for the first part of the last load. The entry with the long name fails
    // before the panel is asked for it.
    EXPECT_EQ(1, m_panel.Asked());
    EXPECT_TRUE(before == Now());
}

// Damaged copies of both forms, the same on every run: each load succeeds or answers a code,
// and a refused one leaves everything as it was but the background, which may have gone.
TEST_F(QgmImageSetTest, RandomlyDamagedSetsLoadOrChangeNothing) {
    const Bytes sprites = QgmFile()
                              .Background("_BG.ELG")
                              .Sprite({"_A.ELG", 0, 1, 2, 3, 1})
                              .Sprite({"_B.ELG", 1, 4, 5, 6, 1, 2, 2, 9})
                              .Sprite({"_C.ELG", 0, -1, -2, 255, 0})
                              .Bytes();
    const Bytes parts = QgmFile()
                            .Background("_BG.ELG")
                            .Part({"_A.ELG", 4, 1, 2, 3, 1, 10, 11, 8})
                            .Part({"_B.ELG", 6, 4, 5, 6, 1, 12, 13, 6})
                            .Part({"_C.ELG", 6, 7, 8, 9, 0, 14, 15, 1})
                            .Bytes();
    for (const Bytes& damaged : testsupport::MutatedCopies(sprites, 0x961, 150)) {
        SCOPED_TRACE(testing::Message() << "sprite set of " << damaged.size() << " bytes");
        // Taken anew for every copy, because a copy that still loads adds sprites and may replace
        // the background.
        const State before = Now();
        const std::int32_t code = LoadSprites(damaged);
        // Code 1 is left out of the accepted range below, since no argument is null here.
        if (code != 0) {
            // -1: a sized rectangle outside the picture.
            EXPECT_TRUE(code == -1 || (code >= 2 && code <= 6)) << code;
            EXPECT_TRUE(LeftAsBeforeButTheBackground(before));
            EXPECT_EQ(0, m_sprites.Count());
        } else {
            // The sprites of earlier successful loads stay on the device, so the total has to grow
            // by exactly the number this set reports.
            EXPECT_EQ(before.sprites + m_sprites.Count(), SpriteCount());
        }
    }
    for (const Bytes& damaged : testsupport::MutatedCopies(parts, 0x962, 150)) {
        SCOPED_TRACE(testing::Message() << "part set of " << damaged.size() << " bytes");
        const State before = Now();
        const std::int32_t code = LoadParts(damaged);
        if (code != 0) {
            // Codes 1 and 5 cannot be right here: no argument is null, and a screen device is
            // passed, so a background is not refused for want of one.
            EXPECT_TRUE(code >= 2 && code <= 13 && code != 5) << code;
            EXPECT_TRUE(LeftAsBeforeButTheBackground(before));
            EXPECT_EQ(0, m_parts.Count());
        } else {
            EXPECT_EQ(before.live + m_parts.Count(), m_panel.LiveCount());
        }
    }
}

// --- Part sets ---

TEST_F(QgmImageSetTest, FactoryTableByKindAndOptionByte) {
    // Rows for invalid kinds stop after valid, and the defaults fill the rest, which is not read
    // for them.
    struct Row {
        std::uint8_t kind = 0, b11 = 0;
        bool valid = false, checkPart = false, option = false;
        std::int32_t variant = 0, type = 0;
        bool grouped = false;
        std::int32_t error = 0;
    };
    // The option is on for one value of the byte by kind: 4 for kinds 1 and 2, 3 for kind 3, 8 for
    // kinds 4 and 5, 6 for kinds 6 and 8, and 5 for kinds 7 and 9. The second row of each valid
    // kind gives another value, for which the option is off and the kind still valid.
    const Row rows[] = {
        {0, 4, false},
        {1, 4, true, false, true, 1, 0, false, 6},   {1, 3, true, false, false, 1, 0, false, 6},
        {2, 4, true, false, true, 1, 0, false, 6},   {2, 0, true, false, false, 1, 0, false, 6},
        {3, 3, true, false, true, 0, 0, false, 7},   {3, 4, true, false, false, 0, 0, false, 7},
        {4, 8, true, true, true, 0, 0, false, 8},    {4, 6, true, true, false, 0, 0, false, 8},
        {5, 8, true, true, true, 0, 1, false, 9},    {5, 5, true, true, false, 0, 1, false, 9},
        {6, 6, true, true, true, 0, 2, true, 10},    {6, 8, true, true, false, 0, 2, true, 10},
        {8, 6, true, true, true, 0, 2, true, 10},    {8, 5, true, true, false, 0, 2, true, 10},
        {7, 5, true, true, true, 0, 3, true, 11},    {7, 6, true, true, false, 0, 3, true, 11},
        {9, 5, true, true, true, 0, 3, true, 11},    {9, 255, true, true, false, 0, 3, true, 11},
        {10, 5, false},
        {255, 5, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "kind " << int(r.kind) << ", b11 " << int(r.b11));
        QgmPartGroup::PartFactory f{};
        ASSERT_EQ(r.valid, QgmPartGroup::PartFactoryOf(r.kind, r.b11, &f));
        const std::int32_t before = m_panel.LiveCount();
        // A valid part of kind 3 comes first, so a bad kind in the second entry also shows that
        // the part already made is removed.
        const std::int32_t code = LoadParts(QgmFile().Part({"_A.ELG", 3}).Part({"_C.ELG", r.kind, 0, 0, 0, 1, 0, 0, r.b11}).Bytes());
        if (!r.valid) {
            EXPECT_EQ(QgmPartGroup::kBadKind, code);
            EXPECT_EQ(before, m_panel.LiveCount());
            continue;
        }
        EXPECT_EQ(r.checkPart, f.checkPart);
        EXPECT_EQ(r.option, f.option);
        EXPECT_EQ(r.grouped, f.grouped);
        EXPECT_EQ(r.error, f.error);
        ASSERT_EQ(0, code);
        // The part for the row's kind is the second of the set and so the last one recorded.
        const RecordedPart& made = *m_panel.Parts().back();
        EXPECT_EQ(r.checkPart, made.checkPart);
        EXPECT_EQ(r.option, made.option);
        if (r.checkPart)
            EXPECT_EQ(r.type, made.type);
        else
            EXPECT_EQ(r.variant, made.variant);
        // The panel refusing this entry's part gives the kind's code and removes the first.
        const std::int32_t live = m_panel.LiveCount();
        // Requests are counted over the panel's whole life, so the number is relative to those
        // already made: after 10 requests, the 12th is this load's second part. The panel's own -2
        // must not come through; the code for the kind replaces it.
        m_panel.RefuseAt(m_panel.Asked() + 2, -2);
        EXPECT_EQ(r.error, LoadParts(QgmFile().Part({"_A.ELG", 3}).Part({"_C.ELG", r.kind, 0, 0, 0, 1, 0, 0, r.b11}).Bytes()));
        EXPECT_EQ(live, m_panel.LiveCount());
        EXPECT_EQ(0, m_parts.Count());
        // Lifts the refusal so that the loads of the next row go through.
        m_panel.RefuseAt(0, 0);
    }
}

TEST_F(QgmImageSetTest, PartSetEntriesWithEveryFieldNumberedFromTheFirstId) {
    const Bytes file = QgmFile()
                           .Background("_BG.ELG")
                           .Part({"_A.ELG", 1, -5, 6, 77, 1, 30, 20, 4})
                           .Part({"_B.ELG", 5, 300, -2, 250, 0, -1, 9, 8})
                           .Bytes();
    // One loop variable drives both the pass-through and the indexed argument, and the expected
    // depth, style and colour change with it.
    for (bool indexed : {false, true}) {
        for (std::int32_t firstId : {7, 0, -1}) {
            SCOPED_TRACE(testing::Message() << "indexed " << indexed << ", first id " << firstId);
            // The panel keeps the parts of earlier rounds, so this round's two are found from the
            // count taken before the load.
            const std::size_t first = m_panel.Parts().size();
            ASSERT_EQ(0, LoadParts(file, firstId, indexed, indexed));
            ASSERT_EQ(2, m_parts.Count());
            EXPECT_EQ(m_parts.Background(), CanvasBackground());
            EXPECT_EQ(indexed ? 8 : 32, m_parts.Background()->Depth());
            const RecordedPart& a = *m_panel.Parts()[first];
            const RecordedPart& b = *m_panel.Parts()[first + 1];
            // The recording panel hands out the address of its own record as the part, hence the
            // casts.
            EXPECT_EQ(reinterpret_cast<UiPart*>(const_cast<RecordedPart*>(&a)), m_parts.PartAt(0));
            EXPECT_EQ(Path("SYS\\SET_A.ELG"), a.path);
            EXPECT_EQ(Path("SYS\\SET_B.ELG"), b.path);
            EXPECT_FALSE(a.checkPart);
            EXPECT_TRUE(b.checkPart);
            EXPECT_EQ(-5, a.x);
            EXPECT_EQ(6, a.y);
            EXPECT_EQ(300, b.x);
            EXPECT_EQ(-2, b.y);
            EXPECT_EQ(77, a.b5);
            EXPECT_EQ(250, b.b5);
            EXPECT_EQ(-1, b.leader);
            for (const RecordedPart* p : {&a, &b}) {
                EXPECT_EQ(indexed ? 0 : 2, p->style);
                EXPECT_EQ(indexed ? 0xFF00u : 0xFFFFFFFFu, p->colour);
                EXPECT_EQ(-1, p->minusOne);
                EXPECT_EQ(indexed, p->passThrough);
                EXPECT_EQ(kGroup, p->group);
                EXPECT_LT(p->insertIndex, 0);
            }
            EXPECT_EQ(1, a.visible);
            EXPECT_EQ(0, b.visible);
            // A first id of 7 numbers the parts 7 and 8, and 0 is a real number that gives 0 and
            // 1. A negative first id turns numbering off, and both parts get -1000.
            EXPECT_EQ(firstId < 0 ? -1000 : firstId, a.id);
            EXPECT_EQ(firstId < 0 ? -1000 : firstId + 1, b.id);
            // Info repeats the numbers of the file, not the size of the picture: 30 by 20 here for
            // a picture of 4 by 3, and the -1 below comes back with its sign.
            EXPECT_EQ(30, m_parts.Info(0).width);
            EXPECT_EQ(20, m_parts.Info(0).height);
            EXPECT_EQ(4, m_parts.Info(0).flag);
            EXPECT_EQ(-1, m_parts.Info(1).width);
            EXPECT_EQ(9, m_parts.Info(1).height);
            EXPECT_EQ(8, m_parts.Info(1).flag);
        }
    }
}

// A run of entries of one grouped kind is one group led by its first part.
TEST_F(QgmImageSetTest, RunsOfOneGroupedKindFormOneGroup) {
    // A group ends as soon as the kind changes. In 6, 6, 7, 6 the last part does not rejoin the
    // first group, and a 9 after a 7 starts its own although both have type 3. Later members point
    // at the first part of the run, not at the one before them.
    const struct {
        std::vector<std::uint8_t> kinds;
        std::vector<std::int32_t> leaders;  // index of each part's leader within the set, -1 none
    } cases[] = {
        {{6, 6, 7, 6}, {-1, 0, -1, -1}},
        {{7, 7, 7, 9, 9}, {-1, 0, 0, -1, 3}},
        {{6, 1, 6, 8, 8}, {-1, -1, -1, -1, 3}},
        {{4, 4, 5}, {-1, -1, -1}},
    };
    for (const auto& c : cases) {
        QgmFile file;
        for (std::uint8_t kind : c.kinds) file.Part({"_A.ELG", kind});
        const std::int32_t first = static_cast<std::int32_t>(m_panel.Parts().size());
        ASSERT_EQ(0, LoadParts(file.Bytes()));
        for (std::size_t i = 0; i < c.kinds.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "kind " << int(c.kinds[i]) << " at " << i);
            const RecordedPart& p = *m_panel.Parts()[first + i];
            // Leaders are recorded as positions in the panel's whole list. The second case starts
            // after the four parts of the first, so first is 4 and its leaders 0 and 3 are
            // expected as 4 and 7.
            EXPECT_EQ(c.leaders[i] < 0 ? -1 : first + c.leaders[i], p.leader);
        }
    }
}

// Each failure removes the parts it made and leaves nothing of the set behind; a background the set
// had already given the panel's canvas is taken off again, leaving the canvas without one.
TEST_F(QgmImageSetTest, PartSetFailuresRemoveThePartsMadeAndLeaveNothingOfTheSet) {
    Existing();
    const struct {
        const char* what;
        Bytes file;
        // Which request of this load the panel refuses, counted from 1; 0 means that it refuses
        // none.
        std::int32_t refuseAt;
        bool insertFails;
        bool withDevice;
        std::int32_t code;
        bool clearsBackground = false;
    } cases[] = {
        {"kind 0 after two parts", QgmFile().Part({"_A.ELG", 1}).Part({"_A.ELG", 4}).Part({"_A.ELG", 0}).Bytes(), 0, false, true, 12},
        {"kind 10 after two parts", QgmFile().Part({"_A.ELG", 6}).Part({"_A.ELG", 6}).Part({"_A.ELG", 10}).Bytes(), 0, false, true, 12},
        {"the panel refuses entry 3 of 5",
         QgmFile().Background("_BG.ELG").Part({"_A.ELG", 1}).Part({"_A.ELG", 2}).Part({"_A.ELG", 7})
             .Part({"_A.ELG", 3}).Part({"_A.ELG", 4}).Bytes(), 3, false, true, 11, true},
        {"a background without a screen device", QgmFile().Background("_BG.ELG").Part({"_A.ELG", 1}).Bytes(), 0, false, false, 5},
        {"a missing background", QgmFile().Background("_NONE.ELG").Part({"_A.ELG", 1}).Bytes(), 0, false, true, 4},
        {"bad magic", QgmFile().Magic("QGMX").Bytes(), 0, false, true, 3},
        {"the group refuses a part", QgmFile().Background("_BG.ELG").Part({"_A.ELG", 1}).Part({"_A.ELG", 1}).Bytes(), 0, true, true, -1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const State before = Now();
        const std::int32_t asked = m_panel.Asked();
        // The third part in that case is of kind 7, so the answer is 11, not the 1 that the panel
        // is told to give.
        if (c.refuseAt) m_panel.RefuseAt(asked + c.refuseAt, 1);
        // A refusal when the part is inserted answers -1 whatever its kind, and the 3 set here
        // does not come through.
        if (c.insertFails) m_panel.RefuseInsert(3);
        EXPECT_EQ(c.code, LoadParts(c.file, 0, false, false, c.withDevice));
        // A set whose background had loaded leaves the panel's canvas without one.
        State expected = before;
        if (c.clearsBackground) expected.background = nullptr;
        EXPECT_TRUE(expected == Now());
        // Puts the earlier background back, so that the next case again starts with one that could
        // be lost.
        if (c.clearsBackground) m_canvas.SetSource(before.background, 0, 0, false);
        EXPECT_EQ(0, m_parts.Count());
        EXPECT_EQ(nullptr, m_parts.Background());
        // Both refusals are switched off, or they could carry over into the next case and the
        // loads after the loop.
        m_panel.RefuseAt(0, 0);
        m_panel.RefuseInsert(0);
    }
    // Without a background the set needs no screen device, so a null one is accepted.
    EXPECT_EQ(0, LoadParts(QgmFile().Part({"_A.ELG", 1}).Bytes(), 0, false, false, false));
    // A null panel, group or file name answers 1 even though SET.GMP exists, and a set file that
    // is not there answers 2, the same codes as for sprite sets.
    EXPECT_EQ(1, m_parts.Load(nullptr, kGroup, "SYS/SET.GMP", 0, false, false, &m_device));
    EXPECT_EQ(1, m_parts.Load(&m_panel, nullptr, "SYS/SET.GMP", 0, false, false, &m_device));
    EXPECT_EQ(1, m_parts.Load(&m_panel, kGroup, nullptr, 0, false, false, &m_device));
    EXPECT_EQ(2, m_parts.Load(&m_panel, kGroup, "SYS/NONE.GMP", 0, false, false, &m_device));
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
