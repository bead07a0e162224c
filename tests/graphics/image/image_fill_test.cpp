// Fills and colour operations: one table of operation x depth, run in the four configurations,
// each pixel against the operation's formula.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "graphics/compose/gradient_table.h"
#include "graphics/image/image.h"
#include "tests/graphics/pixel_configs.h"

namespace SORAHANE_TEST_FILE {
namespace {

using testsupport::PixelConfig;
using testsupport::PixelConfigScope;

constexpr std::int32_t kW = 6, kH = 4;
// Covers columns 1 to 4 and rows 1 to 2, leaving a one-pixel border on all sides where an
// operation that overruns its rectangle is noticed.
constexpr RECT kRect = {1, 1, 5, 3};
// Values at both ends and around the middle of a byte, where clamping and rounding errors show
// first.
constexpr std::uint8_t kCorner[] = {0, 1, 127, 128, 254, 255};

// The red byte depends on the column and the green byte on column and row together, so all 24
// pixels differ. Pixel (2, 1) has i = 8 and becomes 0x807F8000; being unique, it can serve as a
// colour key that protects exactly one pixel.
std::uint32_t Start32(std::int32_t x, std::int32_t y) {
    const std::int32_t i = y * kW + x;
    return (std::uint32_t{kCorner[(i + 1) % 6]} << 24) | (std::uint32_t{kCorner[i % 6]} << 16) |
           (std::uint32_t{kCorner[(i / 6 + i) % 6]} << 8) | kCorner[(i * 5 + 2) % 6];
}
// Runs from 3 to 168 over the 6x4 picture, so the indices fit a byte, and no two pixels share one.
std::uint32_t Start8(std::int32_t x, std::int32_t y) { return static_cast<std::uint32_t>(y * 40 + x * 9 + 3); }
// The picture colours repeat after 24 entries; the XOR with a multiple of i separates entries such
// as 0 and 24 that start from the same colour.
std::uint32_t StartEntry(std::uint32_t i) { return Start32(static_cast<std::int32_t>(i % kW), static_cast<std::int32_t>(i / kW % kH)) ^ (i * 0x00010203u); }

std::uint32_t Byte(std::uint32_t p, int k) { return (p >> (8 * k)) & 0xFF; }
// Product of two bytes scaled back by 255 and rounded to nearest. M(255, v) is v, and M(128, 200)
// is 25727 / 255 = 100.
std::uint32_t M(std::uint32_t i, std::uint32_t j) { return (i * j + 127) / 255; }
// Takes a signed value because subtractions and negative offsets go below 0 before they are cut.
std::uint32_t Clamp(std::int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : static_cast<std::uint32_t>(v); }

// Applies f(channel index 0 blue .. 2 red, value) to the colour bytes; alpha kept.
std::uint32_t MapColour(std::uint32_t p, const std::function<std::uint32_t(int, std::uint32_t)>& f) {
    // The results of f are shifted into place without a mask, so f must stay within 0 to 255 or it
    // spills into the next channel.
    return (p & 0xFF000000u) | (f(2, Byte(p, 2)) << 16) | (f(1, Byte(p, 1)) << 8) | f(0, Byte(p, 0));
}
// Below base the value is scaled towards 0; from base on it is pushed towards 255. With base 255,
// level 300 and v = 100 this gives M(210, 100) + 45 = 82 + 45 = 127. At level == base the value is
// unchanged.
std::uint32_t Level(std::uint32_t level, std::uint32_t base, std::uint32_t v) {
    return level < base ? M(level, v) : M(255 - (level - base), v) + (level - base);
}

// What a formula may take into account beside the old pixel value.
struct Where {
    std::int32_t x, y;
    bool inRect;  // inside the operation's rectangle
    bool keyed;   // the pixel equals the image's colour key
};

// One row of the table: how to set up the image, the call to make, and what return value, marking,
// pixels and palette must follow. Operations that return bool are wrapped in run as 0 for true and
// 9 for false, so they share the integer comparison with operations that return a code.
struct Case {
    std::string what;
    std::uint8_t depth;
    // Sets the colour key from pixel (2, 1) before the call. Whether the operation spares that
    // pixel is decided in the formula through Where::keyed.
    bool withKey;
    bool withRect;
    std::function<std::int32_t(Image&, const RECT*)> run;
    std::int32_t result;
    // The same flag is compared with Image::Modified(), so marking a rectangle and setting the
    // modified state must go together.
    bool marks;  // one dirty rectangle: the operation's rectangle (the whole clip for palettes)
    // The new pixel (or index) from the old, where the operation reached; by the library's
    // formula where `library` is set.
    std::function<std::uint32_t(std::uint32_t, const Where&, bool library)> pixel;
    // 8-bit palette operations: the new entry from the old.
    std::function<std::uint32_t(std::uint32_t)> entry = {};
};

std::vector<Case> Cases() {
    std::vector<Case> c;
    // Formula for calls that refuse or have nothing to do, and for palette operations, where the
    // indices stay and the entries change.
    auto keep = [](std::uint32_t p, const Where&, bool) { return p; };
    // Components are cut to their low byte, so red 0x1A2 arrives as 0xA2, and the top byte becomes
    // 0.
    c.push_back({"FillRect 32", 32, false, true,
                 [](Image& i, const RECT* r) { return i.FillRect(0x1A2, 0x3B, 0x4C, r) ? 0 : 9; }, 0, true,
                 [](std::uint32_t, const Where&, bool) { return 0x00A23B4Cu; }});
    // At depth 8 the first component is the index, again cut to a byte: 0x177 becomes 0x77.
    c.push_back({"FillRect 8", 8, false, true,
                 [](Image& i, const RECT* r) { return i.FillRect(0x177, 0, 0, r) ? 0 : 9; }, 0, true,
                 [](std::uint32_t, const Where&, bool) { return 0x77u; }});
    // The x, y, w, h form of kRect.
    c.push_back({"FillRectXywh", 32, false, true,
                 [](Image& i, const RECT*) { return i.FillRectXywh(1, 1, 4, 2, 1, 2, 3) ? 0 : 9; }, 0, true,
                 [](std::uint32_t, const Where&, bool) { return 0x00010203u; }});
    // A colour key is set but the formula ignores it: plain fills overwrite the keyed pixel too.
    // FillColourKeepAlpha below does the same.
    c.push_back({"FillValue", 32, true, true,
                 [](Image& i, const RECT* r) { return i.FillValue(0x89ABCDEFu, r) ? 0 : 9; }, 0, true,
                 [](std::uint32_t, const Where&, bool) { return 0x89ABCDEFu; }});
    c.push_back({"FillValue 8 refused", 8, false, true,
                 [](Image& i, const RECT* r) { return i.FillValue(1, r) ? 0 : 9; }, 9, false, keep});
    c.push_back({"FillColourKeepAlpha", 32, true, true,
                 [](Image& i, const RECT* r) { return i.FillColourKeepAlpha(0x12, 0x34, 0x56, r) ? 0 : 9; }, 0, true,
                 [](std::uint32_t p, const Where&, bool) { return (p & 0xFF000000u) | 0x123456u; }});
    for (std::uint8_t opacity : {1, 128, 255}) {
        c.push_back({"FillAlpha " + std::to_string(opacity), 32, true, true,
                     [opacity](Image& i, const RECT* r) { return i.FillAlpha(0x10, 0x80, 0xF0, opacity, r); }, 0, true,
                     [opacity](std::uint32_t p, const Where& w, bool library) {
                         // Indexed by channel with blue first, so the order is the reverse of the
                         // call's red, green, blue arguments. The add, sub, f and o arrays further
                         // down are laid out the same way.
                         const std::uint32_t colour[3] = {0xF0, 0x80, 0x10};
                         if (library)  // the library ignores the key
                             return MapColour(p, [&](int k, std::uint32_t v) {
                                 // Opacity 255 replaces the colour.
                                 return opacity == 255 ? colour[k]
                                                       : (v * (255 - opacity) + colour[k] * opacity) / 256;
                             });
                         if (w.keyed) return p;
                         // Here the two shares are rounded separately, while the library divides
                         // their sum by 256 and truncates. For v = 255, opacity 1 and colour 16
                         // this gives 254 + 0 = 254, the library formula 64786 / 256 = 253.
                         return MapColour(p, [&](int k, std::uint32_t v) {
                             return M(255 - opacity, v) + M(opacity, colour[k]);
                         });
                     }});
    }
    // Opacity 0 counts as success with nothing to do, so neither a dirty rectangle nor the
    // modified state may appear.
    c.push_back({"FillAlpha opacity 0", 32, false, true,
                 [](Image& i, const RECT* r) { return i.FillAlpha(1, 2, 3, 0, r); }, 0, false, keep});
    c.push_back({"FillAlpha 8", 8, false, true,
                 [](Image& i, const RECT* r) { return i.FillAlpha(1, 2, 3, 9, r); }, 1, false, keep});
    c.push_back({"FillAdd", 32, true, true,
                 [](Image& i, const RECT* r) { return i.FillAdd(200, 1, 128, r); }, 0, true,
                 [](std::uint32_t p, const Where& w, bool) {
                     // Sums saturate at 255 instead of wrapping: red 128 + 200 stays at 255.
                     const std::uint32_t add[3] = {128, 1, 200};
                     return w.keyed ? p : MapColour(p, [&](int k, std::uint32_t v) { return std::min(255u, v + add[k]); });
                 }});
    c.push_back({"FillAdd black", 32, false, true,
                 [](Image& i, const RECT* r) { return i.FillAdd(0, 0, 0, r); }, 0, false, keep});
    c.push_back({"FillSubtract", 32, true, true,
                 [](Image& i, const RECT* r) { return i.FillSubtract(0, 50, 255, r); }, 0, true,
                 [](std::uint32_t p, const Where& w, bool) {
                     const std::int32_t sub[3] = {255, 50, 0};
                     // The cast to signed comes before the subtraction; in unsigned arithmetic 0 -
                     // 255 would wrap to a huge value instead of being clamped to 0.
                     return w.keyed ? p : MapColour(p, [&](int k, std::uint32_t v) { return Clamp(static_cast<std::int32_t>(v) - sub[k]); });
                 }});
    for (std::uint16_t level : {0, 128, 300, 510}) {
        // ApplyBrightness answers 1 on success and 0 on refusal, unlike its neighbours, which
        // answer 0 on success. Levels 0 and 510 are the ends of the scale: all black and all
        // white.
        c.push_back({"ApplyBrightness " + std::to_string(level), 32, false, true,
                     [level](Image& i, const RECT* r) { return i.ApplyBrightness(level, r); }, 1, true,
                     [level](std::uint32_t p, const Where&, bool) {
                         return MapColour(p, [&](int, std::uint32_t v) { return Level(level, 255, v); });
                     }});
    }
    // Level 255 is neutral: still a success, but nothing is marked. Level 511 in the next case is
    // past the end and is refused.
    c.push_back({"ApplyBrightness 255", 32, false, true,
                 [](Image& i, const RECT* r) { return i.ApplyBrightness(255, r); }, 1, false, keep});
    c.push_back({"ApplyBrightness 511", 32, false, true,
                 [](Image& i, const RECT* r) { return i.ApplyBrightness(511, r); }, 0, false, keep});
    // An 8-bit picture is darkened through its palette, so the indices stay while the whole
    // picture counts as changed.
    c.push_back({"ApplyBrightness 8", 8, false, false,
                 [](Image& i, const RECT*) { return i.ApplyBrightness(100, nullptr); }, 1, true, keep,
                 [](std::uint32_t e) { return MapColour(e, [](int, std::uint32_t v) { return M(100, v); }); }});
    c.push_back({"Greyscale", 32, true, true, [](Image& i, const RECT* r) { return i.Greyscale(r); }, 0, true,
                 [](std::uint32_t p, const Where& w, bool) {
                     const std::uint32_t g = (77 * Byte(p, 2) + 150 * Byte(p, 1) + 29 * Byte(p, 0)) >> 8;
                     return w.keyed ? p : (p & 0xFF000000u) | g * 0x010101u;
                 }});
    c.push_back({"Greyscale 8 with a rectangle", 8, false, true,
                 [](Image& i, const RECT* r) { return i.Greyscale(r); }, 3, false, keep});
    // A factor of 128 means 1, because the product is shifted right by 7; the offset is added
    // afterwards. Red 127 becomes 254 - 20 = 234, green is unchanged, and blue's offset of 255
    // drives it to 255 whatever the factor gives.
    c.push_back({"ColourBalance", 32, true, true,
                 [](Image& i, const RECT* r) { return i.ColourBalance(256, 128, 10, -20, 0, 255, r); }, 0, true,
                 [](std::uint32_t p, const Where& w, bool) {
                     const std::int32_t f[3] = {10, 128, 256}, o[3] = {255, 0, -20};
                     return w.keyed ? p : MapColour(p, [&](int k, std::uint32_t v) {
                         return Clamp(((f[k] * static_cast<std::int32_t>(v)) >> 7) + o[k]);
                     });
                 }});
    // Factors end at 256, so 257 is the first value refused.
    c.push_back({"ColourBalance out of range", 32, false, true,
                 [](Image& i, const RECT* r) { return i.ColourBalance(257, 0, 0, 0, 0, 0, r); }, 3, false, keep});
    c.push_back({"ColourBalance 8", 8, false, false,
                 [](Image& i, const RECT*) { return i.ColourBalance(64, 128, 200, 3, -3, 0, nullptr); }, 0, true, keep,
                 [](std::uint32_t e) {
                     const std::int32_t f[3] = {200, 128, 64}, o[3] = {0, -3, 3};
                     return MapColour(e, [&](int k, std::uint32_t v) { return Clamp(((f[k] * static_cast<std::int32_t>(v)) >> 7) + o[k]); });
                 }});
    for (std::uint8_t mode : {0, 1, 2}) {
        c.push_back({"Invert " + std::to_string(mode), 32, true, true,
                     [mode](Image& i, const RECT* r) { return i.Invert(mode, r); }, 0, true,
                     [mode](std::uint32_t p, const Where& w, bool) {
                         // Mode 0 flips the colour bytes, mode 1 all four bytes, mode 2 the top
                         // byte alone.
                         const std::uint32_t mask[3] = {0x00FFFFFFu, 0xFFFFFFFFu, 0xFF000000u};
                         return w.keyed ? p : p ^ mask[mode];
                     }});
    }
    // With a rectangle, mode 1 flips the 8-bit indices themselves; the next case shows mode 0
    // flipping the colours of the palette instead.
    c.push_back({"Invert 8 indices", 8, false, true, [](Image& i, const RECT* r) { return i.Invert(1, r); }, 0, true,
                 [](std::uint32_t p, const Where&, bool) { return 255 - p; }});
    c.push_back({"Invert 8 palette", 8, false, false, [](Image& i, const RECT*) { return i.Invert(0, nullptr); }, 0, true,
                 keep, [](std::uint32_t e) { return e ^ 0x00FFFFFFu; }});
    // The levels sit on both sides of the switch from scaling to raising. The base is 256 here,
    // not 255 as for brightness, so levels 255 and 256 both leave the value as it was, and 511
    // gives 255.
    for (std::uint16_t level : {0, 100, 255, 256, 300, 511}) {
        for (std::uint8_t depth : {32, 8}) {
            // The alpha operations leave marking to their callers: no dirty rectangle, not modified.
            c.push_back({"AlphaLevel " + std::to_string(level) + " " + std::to_string(depth), depth, false, true,
                         [level](Image& i, const RECT* r) { return i.AlphaLevel(level, r) ? 0 : 9; }, 0, false,
                         [level, depth](std::uint32_t p, const Where&, bool) {
                             if (depth == 8) return Level(level, 256, p);
                             return (p & 0x00FFFFFFu) | (Level(level, 256, p >> 24) << 24);
                         }});
        }
    }
    c.push_back({"AlphaLevel 512", 32, false, true,
                 [](Image& i, const RECT* r) { return i.AlphaLevel(512, r) ? 0 : 9; }, 9, false, keep});
    c.push_back({"AlphaBalance", 32, false, true,
                 [](Image& i, const RECT* r) { return i.AlphaBalance(200, -40, r) ? 0 : 9; }, 0, false,
                 [](std::uint32_t p, const Where&, bool) {
                     // Scaled by 200/128, then lowered by 40 and clamped: 128 gives 200 - 40 =
                     // 160, 254 gives 356 and ends at 255, and 0 ends at 0.
                     return (p & 0x00FFFFFFu) | (Clamp(((200 * static_cast<std::int32_t>(p >> 24)) >> 7) - 40) << 24);
                 }});
    // The cell size is above INT32_MAX and would turn negative in a signed 32-bit variable. A cell
    // larger than the picture makes it a single cell, filled with the colour of pixel (0, 0).
    c.push_back({"Mosaic with a huge cell", 32, false, false,
                 [](Image& i, const RECT*) { return i.Mosaic(0x80000001u, 1, nullptr); }, 0, true,
                 [](std::uint32_t, const Where&, bool) { return Start32(0, 0); }});
    c.push_back({"Mosaic cell 1", 32, false, true,
                 [](Image& i, const RECT* r) { return i.Mosaic(1, 1, r); }, 0, false, keep});
    c.push_back({"FillGradient 5", 32, false, true,
                 [](Image& i, const RECT* r) { return i.FillGradient(5, 0, 0xFFFFFF, r); }, 3, false, keep});
    return c;
}

// True if exactly one rectangle is recorded and its edges match. The region pointer is used
// without a test, so the image must have been created with kImageDirtyRegion.
bool DirtyIs(const Image& image, const RECT& r) {
    const DirtyRegion* region = image.GetDirtyRegion();
    if (region->Count() != 1) return false;
    const RectNode* n = region->Head();
    return n->left == r.left && n->top == r.top && n->right == r.right && n->bottom == r.bottom;
}

class FillTable : public ::testing::TestWithParam<PixelConfig> {};

TEST_P(FillTable, EveryOperationFollowsItsFormula) {
    // The scope object has to stay alive for the whole body, as images are created and operations
    // run under the configuration it selects.
    PixelConfigScope scope(GetParam());
    ASSERT_TRUE(scope.Ready());
    const bool library = testsupport::UsesLibrary(GetParam());
    for (const Case& c : Cases()) {
        // A new image for each case keeps one operation's pixels, palette or key from reaching the
        // next.
        Image image;
        ASSERT_EQ(0, image.Create(kW, kH, c.depth, kImageDirtyRegion | kImageDibSection));
        std::vector<std::uint32_t> palette(256);
        if (c.depth == 8) {
            for (std::uint32_t i = 0; i < 256; ++i) palette[i] = StartEntry(i);
            image.SetPalette(palette.data(), 256, 0);
        }
        for (std::int32_t y = 0; y < kH; ++y)
            for (std::int32_t x = 0; x < kW; ++x) image.SetPixel(x, y, c.depth == 8 ? Start8(x, y) : Start32(x, y));
        const std::uint32_t key = Start32(2, 1);
        // Takes the key from the picture, so it must follow the painting loop. Pixel (2, 1) lies
        // inside kRect, where a fill would otherwise change it.
        if (c.withKey) image.SetColourKeyFromPixel(2, 1);
        // Dirty region and modified state are reset after the setup, so what is found later comes
        // from the operation alone.
        image.GetDirtyRegion()->Clear();
        image.SetModified(false);

        EXPECT_EQ(c.result, c.run(image, c.withRect ? &kRect : nullptr)) << c.what;
        const RECT marked = c.withRect ? kRect : RECT{0, 0, kW, kH};
        if (c.marks) {
            EXPECT_TRUE(DirtyIs(image, marked)) << c.what;
        } else {
            EXPECT_EQ(0, image.GetDirtyRegion()->Count()) << c.what;
        }
        EXPECT_EQ(c.marks, image.Modified()) << c.what;
        for (std::int32_t y = 0; y < kH; ++y) {
            for (std::int32_t x = 0; x < kW; ++x) {
                const std::uint32_t before = c.depth == 8 ? Start8(x, y) : Start32(x, y);
                // Keys are considered at depth 32 only. The old value is computed again from the
                // start formula, since the image has already been changed.
                const Where w = {x, y, x >= marked.left && x < marked.right && y >= marked.top && y < marked.bottom,
                                 c.withKey && c.depth == 32 && before == key};
                // A prefix test on the case name picks the library's rounding. Renaming the
                // FillAlpha cases, or giving another case that prefix, changes which formula
                // applies.
                const bool libraryFormula = library && c.what.rfind("FillAlpha", 0) == 0;
                const std::uint32_t expected = w.inRect ? c.pixel(before, w, libraryFormula) : before;
                ASSERT_EQ(expected, image.GetPixel(x, y)) << c.what << " at " << x << ", " << y;
            }
        }
        // Cases without an entry formula leave this empty and skip the palette check. The
        // comparison starts from the local copy, not from the image's altered palette.
        if (c.entry) {
            for (std::uint32_t i = 0; i < 256; ++i)
                ASSERT_EQ(c.entry(palette[i]), image.Palette()[i]) << c.what << " entry " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Configurations, FillTable, ::testing::ValuesIn(testsupport::kPixelConfigs));

// A fill that draws nothing (outside the picture, or an empty rectangle) answers false and
// records nothing, although the library was left with the rectangle of an earlier fill of
// another image.
class FillOfNothing : public ::testing::TestWithParam<PixelConfig> {};

TEST_P(FillOfNothing, AnswersFalseAndRecordsNoStaleRectangle) {
    PixelConfigScope scope(GetParam());
    ASSERT_TRUE(scope.Ready());
    // In order: past the lower right corner, of width 0 inside the picture, and ending left of
    // column 0.
    const RECT nowhere[] = {{20, 20, 30, 30}, {2, 1, 2, 3}, {-9, 0, -1, 4}};
    using Fill = bool (*)(Image& image, const RECT* rect);
    // The lambdas capture nothing, so they convert to the plain function pointer type. Their order
    // matters: the loop below skips positions 0 and 2 at depth 8.
    const Fill fills[] = {
        [](Image& i, const RECT* r) { return i.FillValue(0x12345678u, r); },
        [](Image& i, const RECT* r) { return i.FillRect(10, 20, 30, r); },
        [](Image& i, const RECT* r) { return i.FillColourKeepAlpha(10, 20, 30, r); },
        [](Image& i, const RECT* r) {
            return i.FillRectXywh(r->left, r->top, r->right - r->left, r->bottom - r->top, 1, 2, 3);
        },
    };
    for (std::uint8_t depth : {32, 8}) {
        for (std::size_t f = 0; f < sizeof fills / sizeof fills[0]; ++f) {
            // FillValue and FillColourKeepAlpha are 32-bit only.
            if (depth == 8 && (f == 0 || f == 2)) continue;
            for (const RECT& rect : nowhere) {
                Image other, image;
                ASSERT_EQ(0, other.Create(kW, kH, depth, kImageDirtyRegion));
                ASSERT_EQ(0, image.Create(kW, kH, depth, kImageDirtyRegion));
                ASSERT_TRUE(other.FillRect(1, 2, 3, nullptr));
                ASSERT_TRUE(image.FillRect(4, 5, 6, nullptr));
                image.GetDirtyRegion()->Clear();
                image.SetModified(false);
                // This must stay the last successful fill before the call under test, so that any
                // rectangle left behind belongs to the other image and covers all of it.
                ASSERT_TRUE(other.FillRect(7, 8, 9, nullptr));
                // The image was filled with one colour, so a single pixel tells what all of them
                // must still be.
                const std::uint32_t before = image.GetPixel(0, 0);
                const std::string where = "depth " + std::to_string(depth) + ", fill " +
                                          std::to_string(f) + ", rectangle " +
                                          std::to_string(&rect - nowhere);
                EXPECT_FALSE(fills[f](image, &rect)) << where;
                EXPECT_EQ(0, image.GetDirtyRegion()->Count()) << where;
                EXPECT_FALSE(image.Modified()) << where;
                for (std::int32_t y = 0; y < kH; ++y)
                    for (std::int32_t x = 0; x < kW; ++x)
                        ASSERT_EQ(before, image.GetPixel(x, y)) << where;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Configurations, FillOfNothing,
                         ::testing::ValuesIn(testsupport::kPixelConfigs),
                         testsupport::PixelConfigTestName);

// A rectangle with nothing inside the clip rectangle is nothing to do (0), tested before the
// direction of a gradient and before an 8-bit image refuses a rectangle.
TEST(ImageFill, ClippedAwayRectanglesComeBeforeTheOtherRefusals) {
    const RECT nowhere = {20, 20, 30, 30};
    Image image, plane;
    ASSERT_EQ(0, image.Create(kW, kH, 32, kImageDirtyRegion));
    ASSERT_EQ(0, plane.Create(kW, kH, 8, kImageDirtyRegion));
    ASSERT_EQ(0, plane.SetPalette(nullptr, 256, 0));
    plane.GetDirtyRegion()->Clear();
    plane.SetModified(false);
    // The calls come in pairs that differ only in the rectangle: with nowhere the answer is 0,
    // with kRect the same arguments reach the refusal. Here that is direction 5, below it a
    // rectangle on an 8-bit palette operation.
    EXPECT_EQ(0, image.FillGradient(5, 0, 0xFFFFFF, &nowhere));
    EXPECT_EQ(3, image.FillGradient(5, 0, 0xFFFFFF, &kRect));
    EXPECT_EQ(0, plane.Greyscale(&nowhere));
    EXPECT_EQ(3, plane.Greyscale(&kRect));
    EXPECT_EQ(0, plane.ColourBalance(64, 64, 64, 0, 0, 0, &nowhere));
    EXPECT_EQ(2, plane.ColourBalance(64, 64, 64, 0, 0, 0, &kRect));
    EXPECT_EQ(0, plane.Invert(0, &nowhere));
    EXPECT_EQ(2, plane.Invert(0, &kRect));
    EXPECT_EQ(0, image.GetDirtyRegion()->Count());
    EXPECT_EQ(0, plane.GetDirtyRegion()->Count());
    EXPECT_FALSE(plane.Modified());
}

TEST(ImageFill, GradientsFillRowsOrColumnsFromTheTable) {
    for (std::uint8_t depth : {32, 8}) {
        for (std::uint8_t direction : {0, 1}) {
            Image image;
            ASSERT_EQ(0, image.Create(kW, kH, depth, kImageDirtyRegion));
            // Sets a key so that the check for -1 further down proves that the gradient removed
            // it.
            image.SetColourKeyFromPixel(0, 0);
            ASSERT_EQ(0, image.FillGradient(direction, 0x80102030u, 0x80F0E0D0u, &kRect));
            GradientTable table;
            // Direction 1 runs down the rows and needs 2 entries for kRect; direction 0 runs
            // across the columns and needs 4.
            const std::int32_t count = direction ? kRect.bottom - kRect.top : kRect.right - kRect.left;
            ASSERT_EQ(0, table.Build(count, static_cast<std::int32_t>(0x80102030u),
                                     static_cast<std::int32_t>(0x80F0E0D0u), depth));
            for (std::int32_t y = kRect.top; y < kRect.bottom; ++y) {
                for (std::int32_t x = kRect.left; x < kRect.right; ++x) {
                    // The position counts from the rectangle's edge, not from the image's, so the
                    // first filled row or column takes entry 0.
                    const std::int32_t i = direction ? y - kRect.top : x - kRect.left;
                    // Entries are as wide as the depth the table was built for: bytes at 8, 32-bit
                    // words at 32.
                    const std::uint32_t e = depth == 8 ? static_cast<const std::uint8_t*>(table.Entries())[i]
                                                       : static_cast<const std::uint32_t*>(table.Entries())[i];
                    EXPECT_EQ(e, image.GetPixel(x, y));
                }
            }
            EXPECT_EQ(-1, image.ColourKey());
            EXPECT_TRUE(DirtyIs(image, kRect));
        }
    }
}

TEST(ImageFill, BrightnessOnPalettesStartsFromTheSavedColoursEachTime) {
    Image image;
    ASSERT_EQ(0, image.Create(2, 2, 8, 0));
    std::vector<std::uint32_t> palette(256);
    for (std::uint32_t i = 0; i < 256; ++i) palette[i] = 0x7F000000u | i * 0x010101u;
    image.SetPalette(palette.data(), 256, 0);
    ASSERT_EQ(1, image.ApplyBrightness(128, nullptr));
    // The second call must give the same result as the first. Entry 200 goes to M(128, 200) = 100;
    // starting from the already darkened palette it would fall to 50.
    ASSERT_EQ(1, image.ApplyBrightness(128, nullptr));
    EXPECT_EQ(0x7F000000u | M(128, 200) * 0x010101u, image.Palette()[200]);
    ASSERT_NE(nullptr, image.SavedPalette());
    // The neutral level brings back the original colours exactly, which would not be possible from
    // the rounded, darkened entries.
    ASSERT_EQ(1, image.ApplyBrightness(255, nullptr));
    EXPECT_EQ(palette[200], image.Palette()[200]);
    // Greyscale drops the saved colours: the next change starts from the grey palette.
    ASSERT_EQ(0, image.Greyscale(nullptr));
    EXPECT_EQ(nullptr, image.SavedPalette());
    EXPECT_EQ(0, image.ApplyBrightness(100, &kRect)) << "8-bit pictures take no rectangle";
}

TEST(ImageFill, ScriptRectanglesNearTheEndsOfTheRangeStayWhereTheyPoint) {
    Image image;
    ASSERT_EQ(0, image.Create(kW, kH, 32, kImageDirtyRegion));
    // Blackens the picture, so that any pixel reached by the fills below stands out against 0.
    image.FillValue(0, nullptr);
    image.GetDirtyRegion()->Clear();
    // x + w beyond INT_MAX must not wrap into a rectangle that covers the picture.
    EXPECT_FALSE(image.FillValueXywh(INT32_MAX - 1, 0, 10, 2, 0xFFu));
    EXPECT_FALSE(image.FillRectXywh(2, INT32_MAX, 3, INT32_MAX, 1, 1, 1));
    EXPECT_FALSE(image.FillValueXywh(INT32_MIN, 1, INT32_MAX, 1, 0xFFu));
    EXPECT_EQ(0u, image.GetPixel(5, 1)) << "INT_MIN + INT_MAX is -1: nothing reaches the picture";
    // A start left of the picture is cut, not refused: x = -2 with width 4 ends before column 2,
    // so columns 0 and 1 of row 1 are filled and column 2 stays 0.
    EXPECT_TRUE(image.FillValueXywh(-2, 1, 4, 1, 0xAAu));
    EXPECT_EQ(0xAAu, image.GetPixel(1, 1));
    EXPECT_EQ(0u, image.GetPixel(2, 1));
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
