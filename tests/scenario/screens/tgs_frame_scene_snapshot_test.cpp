// The picture of a history scene snapshot: the background with or without a placement, frozen
// or not, its blur, colour filter, mirrors and letterbox bands; the sprites opaque, by opacity,
// filtered, mirrored, blurred, zoomed and turned; and damaged entries, which draw what they can.
// Expected pictures are made by the graphics core's own operations on copies of the same files,
// a sprite drawn as a slot's sprite is on the page; the live tests compare the snapshot with the
// page's own picture of the same slots (translucent, at an opacity, turned, filtered, mirrored
// and blurred).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "graphics/compose/math_tables.h"
#include "graphics/image/image.h"
#include "scenario/tgs/text_history_store.h"
#include "tests/scenario/screens/tgs_layer_fixture.h"
#include "tests/scenario/tgs/tgs_screen_fixture.h"
#include "tools/content/elg_writer.h"
#include "tools/content/qpk_writer.h"

namespace SORAHANE_TEST_FILE {
namespace {

constexpr std::int32_t kWidth = 1024;
constexpr std::int32_t kHeight = 576;
constexpr std::uint32_t kJunk = 0x5A17C0DEu;

// Quadrant colours of BG/QUAD.ELG and SP/QUAD.ELG: top-left, top-right, bottom-left,
// bottom-right, in the order RotateQuad lists corners.
constexpr std::uint32_t kQuadrants[4] = {0xFFE02010u, 0xFF10C040u, 0xFF3050F0u, 0xFFF0E060u};

std::vector<std::uint8_t> Picture(std::uint16_t width, std::uint16_t height,
                                  const std::function<std::uint32_t(std::uint32_t, std::uint32_t)>& pixel) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) pixels[y * width + x] = pixel(x, y);
    return testsupport::EncodeElgPicture(32, width, height, pixels);
}

std::function<std::uint32_t(std::uint32_t, std::uint32_t)> Solid(std::uint32_t colour) {
    return [colour](std::uint32_t, std::uint32_t) { return colour; };
}

std::function<std::uint32_t(std::uint32_t, std::uint32_t)> Quadrants(std::uint32_t width, std::uint32_t height) {
    return [width, height](std::uint32_t x, std::uint32_t y) {
        return kQuadrants[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)];
    };
}

// Every channel its own ramp, so that blurs, filters and mirrors all show.
std::uint32_t Pattern(std::uint32_t x, std::uint32_t y) {
    const std::uint32_t r = (x * 7 + y) & 0xFF;
    const std::uint32_t g = (y * 5 + 40) & 0xFF;
    const std::uint32_t b = (x * 3 + y * 2 + 90) & 0xFF;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

// The pattern under an opacity that changes from pixel to pixel, as a character's edges do.
std::uint32_t Veil(std::uint32_t x, std::uint32_t y) {
    const std::uint32_t alpha = (x * 23 + y * 11) & 0xFF;
    return alpha << 24 | (Pattern(x, y) & 0xFFFFFFu);
}

std::uint32_t Bits(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

HistoryEntry Snapshot(const char* background, std::uint32_t colour) {
    HistoryEntry entry;
    entry.kind = TextHistoryStore::kSceneSnapshot;
    entry.hasName = background != nullptr;
    entry.name = background ? background : "";
    entry.layer.colour = colour;
    return entry;
}

HistorySnapshotSlot Sprite(const char* name, std::int32_t x, std::int32_t y, std::uint8_t alpha = 255) {
    HistorySnapshotSlot slot;
    slot.name = name;
    slot.x = x;
    slot.y = y;
    slot.fields.alpha = alpha;
    return slot;
}

// A picture as a slot's sprite shows it on the page: one with alpha laid over what is behind by
// its alpha times the opacity; one without, at full opacity a copy whose alpha bytes are 255,
// below it blended with the opacity. The live tests below compare the snapshot with the page's
// own picture.
void DrawAsSlot(Image& want, Image* picture, std::int32_t x, std::int32_t y, std::uint8_t alpha = 255) {
    if (picture->HasAlpha()) {
        want.BlendRect(picture, 2, alpha, 0, x, y, nullptr);
        return;
    }
    if (alpha != 255) {
        want.BlendRect(picture, 1, alpha, 0, x, y, nullptr);
        return;
    }
    Image opaque;
    ASSERT_EQ(0, opaque.CopyFrom(picture, kImageLikeSource));
    ASSERT_EQ(0, opaque.SetAlpha(255, nullptr));
    want.Blit(&opaque, x, y, nullptr, false);
}

testsupport::QpkWriter SnapshotPictures() {
    testsupport::QpkWriter qpk;
    qpk.Add("BG\\FULL.ELG", Picture(kWidth, kHeight, Solid(0xFF3060A0u)));
    qpk.Add("BG\\PATTERN.ELG", Picture(kWidth, kHeight, Pattern));
    qpk.Add("BG\\QUAD.ELG", Picture(64, 32, Quadrants(64, 32)));
    qpk.Add("BG\\EMPTY.ELG", testsupport::ElgFile(32, 0, 0).Bytes());
    qpk.Add("SP\\BLUE.ELG", Picture(8, 4, Solid(0xFF2040E0u)));
    qpk.Add("SP\\GLASS.ELG", Picture(8, 4, Solid(0x80E0C040u)));
    qpk.Add("SP\\QUAD.ELG", Picture(16, 8, Quadrants(16, 8)));
    qpk.Add("SP\\PATTERN.ELG", Picture(24, 20, Pattern));
    qpk.Add("SP\\VEIL.ELG", Picture(24, 20, Veil));
    return qpk;
}

// Every pixel of a picture against the expected one; the first difference is named.
::testing::AssertionResult SamePicture(Image& got, Image& want) {
    if (got.Width() != want.Width() || got.Height() != want.Height())
        return ::testing::AssertionFailure() << "size " << got.Width() << "x" << got.Height();
    std::int32_t differences = 0;
    std::int32_t firstX = 0, firstY = 0;
    for (std::int32_t y = 0; y < want.Height(); ++y) {
        for (std::int32_t x = 0; x < want.Width(); ++x) {
            if (got.GetPixel(x, y) == want.GetPixel(x, y)) continue;
            if (differences++ == 0) {
                firstX = x;
                firstY = y;
            }
        }
    }
    if (differences == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differences << " pixels differ, first at (" << firstX << ", " << firstY
                                         << "): " << std::hex << got.GetPixel(firstX, firstY) << " for "
                                         << want.GetPixel(firstX, firstY);
}

class SceneSnapshotTest : public tgsscreen::TgsScreenTest {
protected:
    void SetUp() override {
        TgsScreenTest::SetUp();
        ASSERT_TRUE(SnapshotPictures().Write(Game("SNAP.QPK")));
        ASSERT_EQ(0, m_vfs.MountArchive("SNAP.QPK", 0, false, true, nullptr));
        frame = std::make_unique<TgsFrame>(host);
        ASSERT_EQ(0, target.Create(kWidth, kHeight, 32, 0));
        target.FillValue(kJunk, nullptr);
    }

    // The file as the test's own copy; an empty image when it does not load.
    static std::unique_ptr<Image> Loaded(const char* name) {
        auto image = std::make_unique<Image>();
        image->Load(name, nullptr, 0, 0);
        return image;
    }
    static std::unique_ptr<Image> Filled(std::uint32_t colour) {
        auto image = std::make_unique<Image>();
        EXPECT_EQ(0, image->Create(kWidth, kHeight, 32, 0));
        image->FillValue(colour, nullptr);
        return image;
    }

    std::uint32_t At(std::int32_t x, std::int32_t y) { return static_cast<std::uint32_t>(target.GetPixel(x, y)); }

    ::testing::AssertionResult TargetIs(Image& want) { return SamePicture(target, want); }

    Image target;
};

// ---- the background ----

TEST_F(SceneSnapshotTest, ABackgroundWithoutPlacementStandsAtTheCornerOverItsColour) {
    const std::uint32_t colour = 0x00123456u;
    const struct {
        const char* what;
        const char* name;
    } cases[] = {
        {"a screen-sized picture", "BG/FULL.ELG"},
        {"a smaller picture leaves the colour around it", "BG/QUAD.ELG"},
        {"a missing file leaves the colour", "BG/NONE.ELG"},
        {"a picture without pixels leaves the colour", "BG/EMPTY.ELG"},
        {"no name leaves the colour", nullptr},
        {"an empty name leaves the colour", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        target.FillValue(kJunk, nullptr);
        HistoryEntry entry = Snapshot(c.name, colour);
        entry.slots.push_back(Sprite("SP/BLUE.ELG", 40, 20));
        frame->RenderSceneSnapshot(entry, &target);
        auto want = Filled(colour);
        if (c.name && *c.name) want->Blit(Loaded(c.name).get(), 0, 0, nullptr, false);
        DrawAsSlot(*want, Loaded("SP/BLUE.ELG").get(), 40, 20);
        EXPECT_TRUE(TargetIs(*want));
    }
}

// The picture's own changes come in one order: blur, colour filter, mirrors, then the bands,
// which stay black because nothing is blurred or filtered after them.
TEST_F(SceneSnapshotTest, TheBackgroundIsBlurredFilteredMirroredAndLetterboxedInThatOrder) {
    HistoryEntry entry = Snapshot("BG/PATTERN.ELG", 0);
    entry.layer.blur = 3;
    entry.layer.filter = 3;
    entry.layer.flipH = 1;
    entry.layer.flipV = 1;
    entry.layer.letterbox = 1;
    frame->RenderSceneSnapshot(entry, &target);

    auto want = Loaded("BG/PATTERN.ELG");
    ASSERT_EQ(0, want->BoxBlur(3, 3, nullptr, 0));
    ASSERT_EQ(0, want->Invert(0, nullptr));
    ASSERT_EQ(0, want->FlipHorizontal(nullptr));
    ASSERT_EQ(0, want->FlipVertical(nullptr));
    const RECT top = {0, 0, kWidth, 72};
    const RECT bottom = {0, 504, kWidth, kHeight};
    want->FillValue(0, &top);
    want->FillValue(0, &bottom);
    EXPECT_TRUE(TargetIs(*want));
    // The other order would show: inverting after the bands would whiten them, and the blur
    // reverses the inversion's rounding.
    EXPECT_EQ(0u, At(500, 71));
    EXPECT_EQ(0u, At(500, 504));
    EXPECT_NE(0u, At(500, 72) & 0xFFFFFF);
    EXPECT_NE(0u, At(500, 503) & 0xFFFFFF);
}

// The filter tables of the layers: the background takes 1-4, a sprite 1-6, and every other
// value changes nothing.
TEST_F(SceneSnapshotTest, ColourFiltersFollowTheColumnsOfTheLayerTables) {
    using Op = std::function<void(Image&)>;
    const Op none = [](Image&) {};
    const Op grey = [](Image& i) { i.Greyscale(nullptr); };
    const Op sepia = [](Image& i) {
        i.Greyscale(nullptr);
        i.ColourBalance(152, 128, 107, 24, 0, -4, nullptr);
    };
    const Op invert = [](Image& i) { i.Invert(0, nullptr); };
    const Op darker = [](Image& i) { i.ApplyBrightness(150, nullptr); };
    const Op warm = [](Image& i) { i.ColourBalance(132, 132, 126, 8, 8, -9, nullptr); };
    const Op cool = [](Image& i) { i.ColourBalance(125, 120, 131, -13, 2, 0, nullptr); };
    const struct {
        bool sprite;
        std::uint8_t filter;
        Op op;
    } cases[] = {
        {false, 0, none}, {false, 1, grey}, {false, 2, sepia}, {false, 3, invert}, {false, 4, darker},
        {false, 5, none}, {false, 6, none}, {false, 7, none},  {false, 255, none},
        {true, 0, none},  {true, 1, grey},  {true, 2, sepia},  {true, 3, invert},  {true, 4, darker},
        {true, 5, warm},  {true, 6, cool},  {true, 7, none},   {true, 200, none},
    };
    const std::uint32_t colour = 0x00204060u;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sprite ? "sprite" : "background") + " filter " + std::to_string(c.filter));
        HistoryEntry entry = Snapshot(c.sprite ? nullptr : "BG/QUAD.ELG", colour);
        auto want = Filled(colour);
        if (c.sprite) {
            entry.slots.push_back(Sprite("SP/PATTERN.ELG", 30, 40));
            entry.slots.back().fields.filter = c.filter;
            auto sprite = Loaded("SP/PATTERN.ELG");
            c.op(*sprite);
            DrawAsSlot(*want, sprite.get(), 30, 40);
        } else {
            entry.layer.filter = c.filter;
            auto picture = Loaded("BG/QUAD.ELG");
            c.op(*picture);
            want->Blit(picture.get(), 0, 0, nullptr, false);
        }
        target.FillValue(kJunk, nullptr);
        frame->RenderSceneSnapshot(entry, &target);
        EXPECT_TRUE(TargetIs(*want));
    }
}

// ---- the background's placement ----

TEST_F(SceneSnapshotTest, APlacementShowsTheBackgroundAsThePageDid) {
    const std::uint32_t colour = 0x00805030u;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* what;
        std::int32_t x, y;
        std::int32_t rect[4];
        float zoom;
        std::function<void(Image& want, Image* picture)> place;
    } cases[] = {
        {"an offset copies the picture to its negative", 100, 50, {-1, 0, 0, 0}, 0.0f,
         [](Image& w, Image* p) { w.Blit(p, -100, -50, nullptr, false); }},
        {"a negative offset uncovers the colour at the top-left", -30, -20, {-1, 0, 0, 0}, 0.0f,
         [](Image& w, Image* p) { w.Blit(p, 30, 20, nullptr, false); }},
        {"a rectangle is scaled to the screen", 0, 0, {256, 144, 768, 432}, 0.0f,
         [](Image& w, Image* p) {
             const SIZE size = {kWidth, kHeight};
             const RECT r = {256, 144, 768, 432};
             w.StretchBlit(p, &size, 0, 0, &r, false);
         }},
        {"a rectangle reaching past the picture keeps its scale", 0, 0, {900, 500, 1100, 600}, 0.0f,
         [](Image& w, Image* p) {
             const SIZE size = {kWidth, kHeight};
             const RECT r = {900, 500, 1100, 600};
             w.StretchBlit(p, &size, 0, 0, &r, false);
         }},
        {"a rectangle wins over offset and zoom", 7, 9, {0, 0, 512, 288}, 2.0f,
         [](Image& w, Image* p) {
             const SIZE size = {kWidth, kHeight};
             const RECT r = {0, 0, 512, 288};
             w.StretchBlit(p, &size, 0, 0, &r, false);
         }},
        {"an empty rectangle shows the colour", 0, 0, {300, 100, 300, 400}, 0.0f, [](Image&, Image*) {}},
        {"a rectangle of wrapping size shows the colour", 0, INT_MIN, {5, INT_MIN, 400, INT_MAX}, 0.0f,
         [](Image&, Image*) {}},
        {"a zoom that is not a number falls back to the offset", 10, 20, {-1, 0, 0, 0}, nan,
         [](Image& w, Image* p) { w.Blit(p, -10, -20, nullptr, false); }},
        {"an infinite zoom falls back to the offset", 10, 20, {-1, 0, 0, 0}, inf,
         [](Image& w, Image* p) { w.Blit(p, -10, -20, nullptr, false); }},
        {"a zoom too large to compute falls back to the offset", 0, 3, {-1, 0, 0, 0}, 1e30f,
         [](Image& w, Image* p) { w.Blit(p, 0, -3, nullptr, false); }},
        {"the identity zoom is a copy at the corner", 0, 0, {-1, 0, 0, 0}, 1.0f,
         [](Image& w, Image* p) { w.Blit(p, 0, 0, nullptr, false); }},
        {"offsets at the ends of the range show the colour", INT_MIN, INT_MAX, {-1, 0, 0, 0}, 0.0f,
         [](Image&, Image*) {}},
    };
    auto picture = Loaded("BG/PATTERN.ELG");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HistoryEntry entry = Snapshot("BG/PATTERN.ELG", colour);
        entry.layer.x = c.x;
        entry.layer.y = c.y;
        std::memcpy(entry.layer.rect, c.rect, sizeof c.rect);
        entry.layer.zoom = c.zoom;
        target.FillValue(kJunk, nullptr);
        frame->RenderSceneSnapshot(entry, &target);
        auto want = Filled(colour);
        c.place(*want, picture.get());
        EXPECT_TRUE(TargetIs(*want));
    }
}

// Where RotateQuad puts each corner of the picture, the quadrant of that corner shows; outside
// the turned picture the colour does.
TEST_F(SceneSnapshotTest, AZoomTurnsTheBackgroundAboutItsCentre) {
    const std::uint32_t colour = 0x00102030u;
    const struct {
        std::int32_t x, y, angle;
        float zoom;
    } cases[] = {
        {0, 0, 0, 2.0f}, {0, 0, 128, 1.0f}, {300, 200, 64, 1.5f}, {500, 100, 300, 3.0f}, {-20, 400, -100, 4.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("angle " + std::to_string(c.angle) + " zoom " + std::to_string(c.zoom));
        HistoryEntry entry = Snapshot("BG/QUAD.ELG", colour);
        entry.layer.x = c.x;
        entry.layer.y = c.y;
        entry.layer.angle = c.angle;
        entry.layer.zoom = c.zoom;
        target.FillValue(kJunk, nullptr);
        frame->RenderSceneSnapshot(entry, &target);

        QuadPoint quad[4];
        ASSERT_TRUE(RotateQuad(quad, c.x, c.y, c.angle, c.zoom, 64, 32, 32, 16, nullptr, nullptr, nullptr, nullptr));
        const double cx = (quad[0].x + quad[3].x) / 2, cy = (quad[0].y + quad[3].y) / 2;
        double minX = quad[0].x, maxX = quad[0].x, minY = quad[0].y, maxY = quad[0].y;
        for (int i = 0; i < 4; ++i) {
            const std::int32_t px = static_cast<std::int32_t>(std::floor(quad[i].x + (cx - quad[i].x) / 4 + 0.5));
            const std::int32_t py = static_cast<std::int32_t>(std::floor(quad[i].y + (cy - quad[i].y) / 4 + 0.5));
            if (px >= 0 && py >= 0 && px < kWidth && py < kHeight) {
                EXPECT_EQ(kQuadrants[i], At(px, py)) << "corner " << i;
            }
            minX = std::min(minX, quad[i].x);
            maxX = std::max(maxX, quad[i].x);
            minY = std::min(minY, quad[i].y);
            maxY = std::max(maxY, quad[i].y);
        }
        ASSERT_LT(maxX + 2, kWidth - 1);
        EXPECT_EQ(colour, At(kWidth - 1, kHeight - 1));
        EXPECT_EQ(colour, At(static_cast<std::int32_t>(maxX) + 2, static_cast<std::int32_t>(cy)));
        if (minY > 2) {
            EXPECT_EQ(colour, At(static_cast<std::int32_t>(cx), static_cast<std::int32_t>(minY) - 2));
        }
    }
}

// A frozen page showed its sprites baked into the picture, so they follow its placement; on a
// live page they kept their places. Without a picture only a frozen placement survives.
TEST_F(SceneSnapshotTest, SpritesFollowAFrozenPlacementOnly) {
    const std::uint32_t colour = 0x00406080u;
    const struct {
        const char* what;
        const char* name;
        std::uint8_t frozen;
        std::int32_t rect[4];
        // The picture the sprites are drawn on, and how it then reaches the target.
        std::function<void(Image& want, Image& picture)> place;
    } cases[] = {
        {"frozen: the offset moves the sprites", "BG/FULL.ELG", 1, {-1, 0, 0, 0},
         [](Image& w, Image& p) { w.Blit(&p, -100, -50, nullptr, false); }},
        {"frozen: the rectangle scales the sprites", "BG/FULL.ELG", 1, {0, 0, 512, 288},
         [](Image& w, Image& p) {
             const SIZE size = {kWidth, kHeight};
             const RECT r = {0, 0, 512, 288};
             w.StretchBlit(&p, &size, 0, 0, &r, false);
         }},
        {"frozen without a picture: the sprites still move", "BG/NONE.ELG", 1, {-1, 0, 0, 0},
         [](Image& w, Image& p) { w.Blit(&p, -100, -50, nullptr, false); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HistoryEntry entry = Snapshot(c.name, colour);
        entry.layer.frozen = c.frozen;
        entry.layer.x = 100;
        entry.layer.y = 50;
        std::memcpy(entry.layer.rect, c.rect, sizeof c.rect);
        entry.slots.push_back(Sprite("SP/BLUE.ELG", 200, 100));
        entry.slots.push_back(Sprite("SP/GLASS.ELG", 204, 102));
        target.FillValue(kJunk, nullptr);
        frame->RenderSceneSnapshot(entry, &target);

        auto picture = Filled(colour);
        auto loaded = Loaded(c.name);
        if (loaded->Bits()) picture->Blit(loaded.get(), 0, 0, nullptr, false);
        DrawAsSlot(*picture, Loaded("SP/BLUE.ELG").get(), 200, 100);
        DrawAsSlot(*picture, Loaded("SP/GLASS.ELG").get(), 204, 102);
        auto want = Filled(colour);
        c.place(*want, *picture);
        EXPECT_TRUE(TargetIs(*want));
    }

    const struct {
        const char* what;
        const char* name;
    } live[] = {
        {"live: the sprites keep their places over the moved picture", "BG/PATTERN.ELG"},
        {"live without a picture: the placement goes", "BG/NONE.ELG"},
    };
    for (const auto& c : live) {
        SCOPED_TRACE(c.what);
        HistoryEntry entry = Snapshot(c.name, colour);
        entry.layer.x = 100;
        entry.layer.y = 50;
        entry.slots.push_back(Sprite("SP/BLUE.ELG", 200, 100));
        target.FillValue(kJunk, nullptr);
        frame->RenderSceneSnapshot(entry, &target);
        auto want = Filled(colour);
        auto loaded = Loaded(c.name);
        if (loaded->Bits()) want->Blit(loaded.get(), -100, -50, nullptr, false);
        DrawAsSlot(*want, Loaded("SP/BLUE.ELG").get(), 200, 100);
        EXPECT_TRUE(TargetIs(*want));
    }
}

// The history screen redraws the same image for every snapshot: what one leaves uncovered
// shows its own colour, never the previous picture.
TEST_F(SceneSnapshotTest, ARedrawKeepsNothingOfThePreviousSnapshot) {
    HistoryEntry first = Snapshot("BG/FULL.ELG", 0);
    first.slots.push_back(Sprite("SP/BLUE.ELG", 1000, 560));
    frame->RenderSceneSnapshot(first, &target);

    HistoryEntry second = Snapshot("BG/QUAD.ELG", 0x00ABCDEFu);
    second.layer.x = -900;
    second.layer.y = -500;
    frame->RenderSceneSnapshot(second, &target);
    auto want = Filled(0x00ABCDEFu);
    want->Blit(Loaded("BG/QUAD.ELG").get(), 900, 500, nullptr, false);
    EXPECT_TRUE(TargetIs(*want));
}

// ---- the sprites ----

TEST_F(SceneSnapshotTest, SpritesAreDrawnInOrderOpaqueOrByTheirOpacity) {
    const std::uint32_t colour = 0x00335577u;
    using Draw = std::function<void(Image& want)>;
    const auto blend = [](const char* name, std::int32_t x, std::int32_t y) {
        return [=](Image& w) { DrawAsSlot(w, Loaded(name).get(), x, y); };
    };
    const auto fade = [](const char* name, std::uint8_t alpha, std::int32_t x, std::int32_t y) {
        return [=](Image& w) { DrawAsSlot(w, Loaded(name).get(), x, y, alpha); };
    };
    const struct {
        const char* what;
        std::vector<HistorySnapshotSlot> slots;
        std::vector<Draw> draws;
    } cases[] = {
        {"opaque", {Sprite("SP/BLUE.ELG", 10, 20)}, {blend("SP/BLUE.ELG", 10, 20)}},
        {"by the picture's own alpha", {Sprite("SP/GLASS.ELG", 10, 20)}, {blend("SP/GLASS.ELG", 10, 20)}},
        {"by opacity", {Sprite("SP/BLUE.ELG", 10, 20, 100)}, {fade("SP/BLUE.ELG", 100, 10, 20)}},
        {"by opacity over the picture's alpha", {Sprite("SP/GLASS.ELG", 10, 20, 7)}, {fade("SP/GLASS.ELG", 7, 10, 20)}},
        {"the later one in front",
         {Sprite("SP/PATTERN.ELG", 100, 100), Sprite("SP/BLUE.ELG", 104, 108), Sprite("SP/GLASS.ELG", 106, 109, 200)},
         {blend("SP/PATTERN.ELG", 100, 100), blend("SP/BLUE.ELG", 104, 108), fade("SP/GLASS.ELG", 200, 106, 109)}},
        {"cut at the screen's edges",
         {Sprite("SP/PATTERN.ELG", -4, -3), Sprite("SP/PATTERN.ELG", 1014, 570)},
         {blend("SP/PATTERN.ELG", -4, -3), blend("SP/PATTERN.ELG", 1014, 570)}},
        {"a missing picture is left out",
         {Sprite("SP/NONE.ELG", 0, 0), Sprite("", 0, 0), Sprite("SP/BLUE.ELG", 3, 4)},
         {blend("SP/BLUE.ELG", 3, 4)}},
        {"positions at the ends of the range draw nothing",
         {Sprite("SP/BLUE.ELG", INT_MAX, INT_MAX), Sprite("SP/BLUE.ELG", INT_MIN, INT_MIN),
          Sprite("SP/BLUE.ELG", INT_MAX - 3, 0), Sprite("SP/BLUE.ELG", 0, INT_MIN + 2)},
         {}},
        {"opacity 0 draws nothing", {Sprite("SP/BLUE.ELG", 10, 20, 0)}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HistoryEntry entry = Snapshot(nullptr, colour);
        entry.slots = c.slots;
        target.FillValue(kJunk, nullptr);
        frame->RenderSceneSnapshot(entry, &target);
        auto want = Filled(colour);
        for (const Draw& d : c.draws) d(*want);
        EXPECT_TRUE(TargetIs(*want));
    }
}

// A bound and opened frame whose layers load the snapshot's pictures, to show a scene live.
class LiveSceneSnapshotTest : public tgsscreen::TgsLayerTest {
protected:
    void SetUp() override {
        TgsLayerTest::SetUp();
        ASSERT_TRUE(SnapshotPictures().Write(Game("SNAP.QPK")));
        ASSERT_EQ(0, m_vfs.MountArchive("SNAP.QPK", 0, false, true, nullptr));
    }

    // The rows of the scene above the button bar; the bar and its buttons are no slots.
    static constexpr RECT kBelowScene = {0, 540, kWidth, kHeight};

    // The front page as its canvas draws it, below the scene blanked.
    std::unique_ptr<Image> PageShown() {
        Canvas* const canvas = CanvasOf(0);
        canvas->InvalidateAll();
        canvas->Redraw(nullptr, nullptr, 0, 0);
        std::unique_ptr<Image> shown = CopyOf(canvas->Target());
        shown->FillValue(kJunk, &kBelowScene);
        return shown;
    }

    // The snapshot of the front page's group-0 slots 0 to count - 1, as the history keeps them.
    std::unique_ptr<Image> SnapshotShown(std::int32_t count) {
        HistoryEntry entry = Snapshot(nullptr, frame->Background(0).colour);
        for (std::int32_t i = 0; i < count; ++i) {
            const SpriteSlot& slot = *Slot(i);
            HistorySnapshotSlot kept = Sprite(slot.name, slot.x - slot.anchorX, slot.y - slot.anchorY, slot.alpha);
            kept.fields.filter = slot.filter;
            kept.fields.flipH = slot.flipH;
            kept.fields.flipV = slot.flipV;
            kept.fields.blur = slot.blur;
            kept.fields.effectState[0] = Bits(slot.effectZoom);
            kept.fields.effectState[1] = static_cast<std::uint32_t>(slot.effectAngle);
            kept.fields.effectState[2] = static_cast<std::uint32_t>(slot.effectPivotX);
            kept.fields.effectState[3] = static_cast<std::uint32_t>(slot.effectPivotY);
            entry.slots.push_back(kept);
        }
        auto shown = std::make_unique<Image>();
        EXPECT_EQ(0, shown->Create(kWidth, kHeight, 32, 0));
        shown->FillValue(kJunk, nullptr);
        frame->RenderSceneSnapshot(entry, shown.get());
        shown->FillValue(kJunk, &kBelowScene);
        return shown;
    }
};

// The snapshot shows each slot as the page showed it: an opaque picture; pictures whose own
// pixels are translucent, which the page shows opaque; pictures at slot opacity 128; and turned
// and zoomed ones, at full opacity and at 128, also far larger than the screen. The page is rebuilt from the slots' records as a
// loaded save's is, which gives the sprites their opacity and their turn.
TEST_F(LiveSceneSnapshotTest, SlotsShowAsThePageShowedThem) {
    const std::uint32_t colour = 0x00204020u;
    struct Shown {
        const char* name;
        std::int32_t left, top;
        std::uint8_t alpha;
        float zoom;
        std::int32_t angle, pivotX, pivotY;
    };
    const struct {
        const char* what;
        std::vector<Shown> slots;
    } cases[] = {
        {"an opaque picture", {{"SP/PATTERN.ELG", 100, 80, 255, 0.0f, 0, 0, 0}}},
        {"translucent pixels",
         {{"SP/VEIL.ELG", 100, 80, 255, 0.0f, 0, 0, 0}, {"SP/GLASS.ELG", 300, 80, 255, 0.0f, 0, 0, 0}}},
        {"slot opacity 128",
         {{"SP/PATTERN.ELG", 100, 80, 128, 0.0f, 0, 0, 0}, {"SP/VEIL.ELG", 300, 80, 128, 0.0f, 0, 0, 0}}},
        {"turned and zoomed",
         {{"SP/QUAD.ELG", 300, 200, 255, 3.0f, 64, 8, 4},
          {"SP/VEIL.ELG", 600, 200, 255, 2.5f, 400, 12, 10},
          {"SP/PATTERN.ELG", 150, 350, 128, 2.0f, -37, 3, 2}}},
        // A box of more than 2^25 pixels, which the page's sprite still turns; the screen shows a
        // small part of it.
        {"a screen-sized picture zoomed eight times",
         {{"BG/PATTERN.ELG", -40, 30, 255, 8.0f, 5, 512, 288}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(0, frame->ClearSlots(0, 0));
        ASSERT_EQ(0, frame->ClearBackground(colour, 0));
        for (std::size_t i = 0; i < c.slots.size(); ++i) {
            const Shown& shown = c.slots[i];
            const std::int32_t index = static_cast<std::int32_t>(i);
            ASSERT_EQ(0, frame->SetSlotImage(index, shown.name, 0, 0, 0));
            ASSERT_EQ(0, frame->MoveSlot(index, shown.left, shown.top, 0, 0));
            SpriteSlot& slot = *Slot(index);
            slot.alpha = shown.alpha;
            slot.effectZoom = shown.zoom;
            slot.effectAngle = shown.angle;
            slot.effectPivotX = shown.pivotX;
            slot.effectPivotY = shown.pivotY;
        }
        ASSERT_EQ(0, frame->RebuildAfterLoad());
        const std::int32_t count = static_cast<std::int32_t>(c.slots.size());
        for (std::int32_t i = 0; i < count; ++i) {
            ASSERT_NE(nullptr, Slot(i)->sprite);
            EXPECT_EQ(c.slots[i].alpha, Slot(i)->sprite->Alpha());
            EXPECT_EQ(c.slots[i].zoom != 0.0f, Slot(i)->sprite->Rotated());
        }
        std::unique_ptr<Image> page = PageShown();
        EXPECT_TRUE(SamePicture(*SnapshotShown(count), *page));
    }
}

// A slot's picture filtered, then mirrored, then blurred on the screen is the picture the
// snapshot of that slot shows, the blur weighing the colours by their opacity there too.
TEST_F(LiveSceneSnapshotTest, SpriteMirrorsAndBlurComeAfterTheFilter) {
    const std::uint32_t colour = 0x00204020u;
    const struct {
        const char* name;
        std::uint8_t filter, flipH, flipV, blur;
    } cases[] = {{"SP/PATTERN.ELG", 0, 1, 0, 0}, {"SP/PATTERN.ELG", 0, 0, 1, 0}, {"SP/PATTERN.ELG", 3, 1, 1, 0},
                 {"SP/PATTERN.ELG", 0, 0, 0, 2}, {"SP/PATTERN.ELG", 1, 1, 0, 4}, {"SP/PATTERN.ELG", 5, 0, 1, 1},
                 {"SP/VEIL.ELG", 0, 0, 0, 3},    {"SP/VEIL.ELG", 0, 1, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " filter " + std::to_string(c.filter) + " flips " +
                     std::to_string(c.flipH) + std::to_string(c.flipV) + " blur " + std::to_string(c.blur));
        ASSERT_EQ(0, frame->ClearSlots(0, 0));
        ASSERT_EQ(0, frame->ClearBackground(colour, 0));
        ASSERT_EQ(0, frame->SetSlotImage(0, c.name, 0, 0, 0));
        ASSERT_EQ(0, frame->MoveSlot(0, 500, 300, 0, 0));
        ASSERT_EQ(0, frame->FilterSlot(0, c.filter, c.flipH, c.flipV, 0, 0));
        if (c.blur) ASSERT_EQ(0, frame->BlurSlot(0, c.blur, 0, 0));
        ASSERT_NE(nullptr, Slot(0)->image);
        EXPECT_TRUE(SamePicture(*SnapshotShown(1), *PageShown()));
    }
}

// A zoom in the effect state turns and zooms the sprite through RotateQuad: each corner's
// quadrant shows where RotateQuad puts that corner, and nothing shows beyond the box it reports.
TEST_F(SceneSnapshotTest, AZoomedSpriteIsTurnedThroughRotateQuad) {
    const std::uint32_t colour = 0x00000000u;
    const struct {
        std::int32_t x, y, angle, pivotX, pivotY;
        float zoom;
        std::uint8_t alpha;
    } cases[] = {
        {300, 200, 0, 0, 0, 2.0f, 255},  {300, 200, 128, 0, 0, 3.0f, 255}, {300, 200, 64, 8, 4, 4.0f, 255},
        {600, 100, 400, 16, 8, 2.5f, 255}, {10, 500, -37, 3, 2, 5.0f, 255}, {300, 200, 256, 8, 4, 3.0f, 160},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("angle " + std::to_string(c.angle) + " zoom " + std::to_string(c.zoom));
        HistoryEntry entry = Snapshot(nullptr, colour);
        HistorySnapshotSlot slot = Sprite("SP/QUAD.ELG", c.x, c.y, c.alpha);
        slot.fields.effectState[0] = Bits(c.zoom);
        slot.fields.effectState[1] = static_cast<std::uint32_t>(c.angle);
        slot.fields.effectState[2] = static_cast<std::uint32_t>(c.pivotX);
        slot.fields.effectState[3] = static_cast<std::uint32_t>(c.pivotY);
        entry.slots.push_back(slot);
        target.FillValue(kJunk, nullptr);
        frame->RenderSceneSnapshot(entry, &target);

        QuadPoint quad[4];
        std::int32_t w = 0, h = 0, left = 0, top = 0;
        ASSERT_TRUE(RotateQuad(quad, c.x, c.y, c.angle, c.zoom, 16, 8, c.pivotX, c.pivotY, &w, &h, &left, &top));
        const double cx = (quad[0].x + quad[3].x) / 2, cy = (quad[0].y + quad[3].y) / 2;
        for (int i = 0; i < 4; ++i) {
            const std::int32_t px = left + static_cast<std::int32_t>(std::floor(quad[i].x + (cx - quad[i].x) / 4 + 0.5));
            const std::int32_t py = top + static_cast<std::int32_t>(std::floor(quad[i].y + (cy - quad[i].y) / 4 + 0.5));
            if (px < 0 || py < 0 || px >= kWidth || py >= kHeight) continue;
            Image pixel;
            ASSERT_EQ(0, pixel.Create(1, 1, 32, 0));
            pixel.FillValue(colour, nullptr);
            Image quadrant;
            ASSERT_EQ(0, quadrant.Create(1, 1, 32, 0));
            quadrant.FillValue(kQuadrants[i], nullptr);
            // As SP/QUAD.ELG, a 32-bit picture, has.
            quadrant.SetHasAlpha(true);
            DrawAsSlot(pixel, &quadrant, 0, 0, c.alpha);
            EXPECT_EQ(static_cast<std::uint32_t>(pixel.GetPixel(0, 0)), At(px, py)) << "corner " << i;
        }
        // Nothing beyond the reported box.
        for (std::int32_t y = 0; y < kHeight; y += 3) {
            for (std::int32_t x = 0; x < kWidth; x += 3) {
                if (x >= left - 1 && x <= left + w && y >= top - 1 && y <= top + h) continue;
                ASSERT_EQ(colour, At(x, y)) << "at " << x << ", " << y;
            }
        }
    }
}

// A zoom RotateQuad cannot use (the identity, or a damaged one) leaves the sprite unturned.
TEST_F(SceneSnapshotTest, AZoomThatCannotTurnLeavesTheSpriteUnturned) {
    const float cases[] = {1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(), 1e30f};
    for (const float zoom : cases) {
        SCOPED_TRACE("zoom " + std::to_string(zoom));
        HistoryEntry entry = Snapshot(nullptr, 0x00102030u);
        // Only at the corner is a zoom of 1 without a turn the identity.
        HistorySnapshotSlot slot = Sprite("SP/QUAD.ELG", zoom == 1.0f ? 0 : 77, zoom == 1.0f ? 0 : 33);
        slot.fields.effectState[0] = Bits(zoom);
        entry.slots.push_back(slot);
        target.FillValue(kJunk, nullptr);
        frame->RenderSceneSnapshot(entry, &target);
        auto want = Filled(0x00102030u);
        DrawAsSlot(*want, Loaded("SP/QUAD.ELG").get(), slot.x, slot.y);
        EXPECT_TRUE(TargetIs(*want));
    }
}

// ---- what is not a snapshot picture ----

TEST_F(SceneSnapshotTest, OtherEntriesAndUnusableTargetsAreLeftAlone) {
    HistoryEntry line = Snapshot("BG/FULL.ELG", 0);
    line.kind = TextHistoryStore::kTextLine;
    frame->RenderSceneSnapshot(line, &target);
    EXPECT_EQ(kJunk, At(0, 0));
    EXPECT_EQ(kJunk, At(kWidth - 1, kHeight - 1));

    frame->RenderSceneSnapshot(Snapshot("BG/FULL.ELG", 0), nullptr);
    Image empty;
    frame->RenderSceneSnapshot(Snapshot("BG/FULL.ELG", 0), &empty);
    EXPECT_EQ(nullptr, empty.Bits());
    Image indexed;
    ASSERT_EQ(0, indexed.Create(16, 16, 8, 0));
    indexed.FillRect(9, 0, 0, nullptr);
    frame->RenderSceneSnapshot(Snapshot("BG/FULL.ELG", 0), &indexed);
    for (std::int32_t y = 0; y < 16; ++y) EXPECT_EQ(9, indexed.Row(y)[y]);
}

// Fixed-seed damaged entries: any field may hold any value. Each draws without fault, keeps the
// target's size, stays inside the target's clip rectangle (whatever it draws is clipped by the
// image operations, so a frame of untouched pixels shows that nothing went around them) and
// draws the same picture again when asked twice.
TEST_F(SceneSnapshotTest, DamagedEntriesDrawWhatTheyCanTheSameEachTime) {
    const char* const names[] = {"BG/QUAD.ELG", "BG/FULL.ELG", "BG/EMPTY.ELG", "BG/NONE.ELG", "",
                                 "SP/QUAD.ELG", "SP/GLASS.ELG", "SP/PATTERN.ELG"};
    const std::int32_t positions[] = {0, 1, -1, 5, -300, 700, 1023, 576, INT_MAX, INT_MIN, INT_MAX - 4, INT_MIN + 4};
    const float zooms[] = {0.0f, 1.0f, 2.0f, 0.25f, -1.5f, 1e-30f, 1e30f, 3e9f,
                           std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::denorm_min()};
    std::mt19937 random(5923);
    const auto pick = [&](std::uint32_t n) { return static_cast<std::uint32_t>(random() % n); };
    const auto position = [&]() {
        return pick(3) == 0 ? static_cast<std::int32_t>(random()) : positions[pick(std::size(positions))];
    };
    const RECT inside = {2, 2, kWidth - 2, kHeight - 2};
    Image again;
    ASSERT_EQ(0, again.Create(kWidth, kHeight, 32, 0));
    again.FillValue(kJunk, nullptr);
    ASSERT_TRUE(again.SetClipRect(&inside));
    ASSERT_TRUE(target.SetClipRect(&inside));
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        HistoryEntry entry = Snapshot(names[pick(std::size(names))], random());
        entry.hasName = pick(6) != 0;
        HistoryLayerFields& layer = entry.layer;
        layer.frozen = static_cast<std::uint8_t>(pick(3) == 0 ? random() : pick(2));
        layer.filter = static_cast<std::uint8_t>(random());
        layer.flipH = static_cast<std::uint8_t>(pick(2) ? random() : 0);
        layer.flipV = static_cast<std::uint8_t>(pick(2) ? random() : 0);
        layer.letterbox = static_cast<std::uint8_t>(pick(2) ? random() : 0);
        layer.blur = static_cast<std::uint8_t>(pick(4) == 0 ? 1 + pick(3) : 0);
        layer.x = position();
        layer.y = position();
        for (std::int32_t& r : layer.rect) r = pick(2) ? position() : -1;
        layer.zoom = pick(2) ? zooms[pick(std::size(zooms))] : 0.0f;
        layer.angle = static_cast<std::int32_t>(random());
        const std::uint32_t slots = pick(5);
        for (std::uint32_t s = 0; s < slots; ++s) {
            HistorySnapshotSlot slot = Sprite(names[pick(std::size(names))], position(), position(),
                                              static_cast<std::uint8_t>(random()));
            slot.fields.filter = static_cast<std::uint8_t>(random());
            slot.fields.flipH = static_cast<std::uint8_t>(pick(2) ? random() : 0);
            slot.fields.flipV = static_cast<std::uint8_t>(pick(2) ? random() : 0);
            slot.fields.blur = static_cast<std::uint8_t>(pick(4) == 0 ? random() : 0);
            slot.fields.effectState[0] = pick(2) ? Bits(zooms[pick(std::size(zooms))]) : random();
            slot.fields.effectState[1] = random();
            slot.fields.effectState[2] = static_cast<std::uint32_t>(position());
            slot.fields.effectState[3] = static_cast<std::uint32_t>(position());
            entry.slots.push_back(slot);
        }
        target.FillValue(kJunk, nullptr);
        frame->RenderSceneSnapshot(entry, &target);
        ASSERT_EQ(kWidth, target.Width());
        ASSERT_EQ(kHeight, target.Height());
        again.FillValue(~kJunk, nullptr);
        frame->RenderSceneSnapshot(entry, &again);
        // The frame outside the clip rectangle is kJunk in both, the inside drawn alike.
        EXPECT_TRUE(TargetIs(again));
        for (std::int32_t x = 0; x < kWidth; x += 7) ASSERT_EQ(kJunk, At(x, 1)) << x;
    }
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
