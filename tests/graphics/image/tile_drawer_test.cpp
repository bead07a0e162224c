// TileDrawer against the blits it stands for: the same pieces drawn through the drawer and
// through Image::Blit / Image::AlphaBlend on a twin give the same pixels, the same dirty
// region and the same modified flag, in every kernel configuration, for pieces inside, across
// every edge, wholly outside, cut by either clip rectangle, at extreme positions, from a keyed
// source, from the image itself, and from the sources the drawer hands back to the blits.
#include <gtest/gtest.h>

#include <climits>
#include <iterator>
#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/compose/rect_node_pool.h"
#include "graphics/image/image.h"
#include "graphics/image/tile_drawer.h"
#include "tests/graphics/image_pixels.h"
#include "tests/graphics/pixel_configs.h"

namespace SORAHANE_TEST_FILE {
namespace {

using graphicstest::PixelsOf;
using testsupport::PixelConfig;
using testsupport::PixelConfigScope;

constexpr std::int32_t kDestWidth = 23, kDestHeight = 17;
constexpr std::int32_t kSourceWidth = 11, kSourceHeight = 9;

// Pixels with every alpha from transparent to opaque, so a blend shows each weight.
void Make(Image& image, std::int32_t w, std::int32_t h, std::uint32_t seed,
          std::uint8_t depth = 32) {
    ASSERT_EQ(0, image.Create(w, h, depth, kImageDirtyRegion));
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            std::uint32_t v = (x * 2654435761u) ^ (y * 40503u) ^ seed;
            v ^= v >> 13;
            v *= 0x5bd1e995u;
            v ^= v >> 15;
            if ((x + y) % 5 == 0) v |= 0xFF000000u;
            if ((x + 2 * y) % 7 == 0) v &= 0x00FFFFFFu;
            image.SetPixel(x, y, depth == 8 ? (v >> 24) : v);
        }
    image.GetDirtyRegion()->Clear();
    image.SetModified(false);
}

std::vector<RECT> Region(Image& image) {
    std::vector<RECT> out;
    const DirtyRegion* region = image.GetDirtyRegion();
    if (!region || region->Count() == 0) return out;
    const RectNode* node = region->Head();
    do {
        out.push_back(RECT{node->left, node->top, node->right, node->bottom});
        node = node->next;
    } while (node != region->Head());
    return out;
}

bool SameRegion(Image& a, Image& b) {
    const std::vector<RECT> ra = Region(a), rb = Region(b);
    if (ra.size() != rb.size()) return false;
    for (std::size_t i = 0; i < ra.size(); ++i)
        if (ra[i].left != rb[i].left || ra[i].top != rb[i].top || ra[i].right != rb[i].right ||
            ra[i].bottom != rb[i].bottom)
            return false;
    return true;
}

struct Piece {
    RECT rect;
    std::int32_t x, y;
};

struct Case {
    const char* name;
    std::vector<Piece> pieces;
    RECT destClip;    // left > right: none
    RECT sourceClip;  // left > right: none
};

constexpr RECT kNone = {1, 0, 0, 0};

const Case kCases[] = {
    {"2 x 2 cells inside", {{{0, 0, 2, 2}, 3, 4}, {{2, 0, 4, 2}, 5, 4}, {{9, 7, 11, 9}, 0, 0}},
     kNone, kNone},
    {"the whole source and overlapping pieces",
     {{{0, 0, kSourceWidth, kSourceHeight}, 6, 5}, {{3, 2, 8, 6}, 7, 6}}, kNone, kNone},
    {"across every edge of the image",
     {{{0, 0, 4, 4}, -2, 5}, {{0, 0, 4, 4}, 21, 5}, {{0, 0, 4, 4}, 8, -3}, {{0, 0, 4, 4}, 8, 15},
      {{0, 0, 6, 6}, -3, -3}, {{0, 0, 6, 6}, 20, 14}},
     kNone, kNone},
    {"wholly outside the image",
     {{{0, 0, 4, 4}, -4, 0}, {{0, 0, 4, 4}, 23, 0}, {{0, 0, 4, 4}, 0, -4}, {{0, 0, 4, 4}, 0, 17}},
     kNone, kNone},
    {"source rectangles beyond the source",
     {{{-3, -2, 3, 2}, 4, 4}, {{8, 6, 14, 12}, 10, 3}, {{-5, 0, -1, 4}, 1, 1},
      {{11, 0, 15, 4}, 1, 1}, {{4, 4, 4, 6}, 1, 1}, {{5, 5, 3, 7}, 1, 1}},
     kNone, kNone},
    {"the image's clip rectangle",
     {{{0, 0, 6, 6}, 2, 2}, {{0, 0, 6, 6}, 15, 10}, {{0, 0, 2, 2}, 9, 8}, {{0, 0, 2, 2}, 0, 0}},
     {4, 3, 18, 13}, kNone},
    {"the source's clip rectangle",
     {{{0, 0, 11, 9}, 1, 1}, {{0, 0, 2, 2}, 12, 3}, {{6, 5, 10, 9}, 14, 6}}, kNone, {2, 1, 7, 6}},
    {"both clip rectangles", {{{0, 0, 11, 9}, 3, 2}, {{1, 1, 9, 8}, 10, 6}}, {5, 4, 16, 12},
     {2, 1, 9, 7}},
    {"extreme positions",
     {{{0, 0, 2, 2}, INT_MAX, 3}, {{0, 0, 2, 2}, INT_MIN, 3}, {{0, 0, 2, 2}, 3, INT_MAX},
      {{0, 0, 2, 2}, 3, INT_MIN}, {{INT_MIN, 0, INT_MAX, 2}, 0, 0},
      {{0, INT_MIN, 2, INT_MAX}, INT_MIN, INT_MIN}, {{INT_MAX - 1, 0, INT_MAX, 2}, 0, 0}},
     kNone, kNone},
};

class TileDrawerInEveryConfig : public ::testing::TestWithParam<PixelConfig> {
protected:
    void SetUp() override {
        m_scope = std::make_unique<PixelConfigScope>(GetParam());
        ASSERT_TRUE(m_scope->Ready());
    }
    void TearDown() override { m_scope.reset(); }

    // Draws the pieces through a drawer into `drawn` and through the blits into `expected`
    // (two images with the same pixels) and compares everything the blits leave behind.
    void Compare(const char* name, Image& drawn, Image& expected, Surface* drawnSource,
                 Surface* expectedSource, const std::vector<Piece>& pieces, bool blend) {
        {
            TileDrawer drawer(&drawn, drawnSource, blend);
            for (const Piece& p : pieces) drawer.Draw(p.rect, p.x, p.y);
        }
        for (const Piece& p : pieces) {
            RECT r = p.rect;
            if (blend) {
                expected.AlphaBlend(expectedSource, p.x, p.y, &r, false);
            } else {
                expected.Blit(expectedSource, p.x, p.y, &r, false);
            }
        }
        const char* how = blend ? "alpha blend" : "copy";
        EXPECT_EQ(PixelsOf(drawn), PixelsOf(expected)) << name << ", " << how;
        EXPECT_TRUE(SameRegion(drawn, expected)) << name << ", " << how;
        EXPECT_EQ(drawn.Modified(), expected.Modified()) << name << ", " << how;
    }

private:
    std::unique_ptr<PixelConfigScope> m_scope;
};

TEST_P(TileDrawerInEveryConfig, PiecesDrawAsTheBlitsDraw) {
    for (const Case& c : kCases)
        for (bool blend : {false, true})
            for (bool keyed : {false, true}) {
                Image drawn, expected, source;
                Make(drawn, kDestWidth, kDestHeight, 1);
                Make(expected, kDestWidth, kDestHeight, 1);
                Make(source, kSourceWidth, kSourceHeight, 2);
                // The key is a colour the source shows, so a keyed copy leaves holes.
                if (keyed) ASSERT_EQ(0, source.SetColourKeyFromPixel(3, 2));
                if (c.destClip.left <= c.destClip.right) {
                    drawn.SetClipRect(&c.destClip);
                    expected.SetClipRect(&c.destClip);
                }
                if (c.sourceClip.left <= c.sourceClip.right) source.SetClipRect(&c.sourceClip);
                Compare(c.name, drawn, expected, &source, &source, c.pieces, blend);
            }
}

// An image drawn into itself: each piece reads what the image showed before it was drawn, as the
// blits read their copy, overlapping pieces and pieces over their own source among them, with the
// image's clip rectangle (which is the source's too).
TEST_P(TileDrawerInEveryConfig, AnImageDrawnIntoItselfDrawsAsTheBlitsDraw) {
    std::vector<Case> cases(std::begin(kCases), std::end(kCases));
    cases.push_back({"pieces over their own source and each other",
                     {{{0, 0, 6, 5}, 2, 1}, {{3, 3, 9, 8}, 0, 0}, {{0, 0, 4, 4}, 20, 15}, {{2, 2, 12, 10}, 3, 3},
                      {{4, 4, 8, 8}, 2, 2}},
                     kNone, kNone});
    for (const Case& c : cases)
        for (bool blend : {false, true})
            for (bool keyed : {false, true}) {
                Image drawn, expected;
                Make(drawn, kDestWidth, kDestHeight, 3);
                Make(expected, kDestWidth, kDestHeight, 3);
                if (keyed) {
                    ASSERT_EQ(0, drawn.SetColourKeyFromPixel(3, 2));
                    ASSERT_EQ(0, expected.SetColourKeyFromPixel(3, 2));
                }
                const RECT& clip = c.destClip.left <= c.destClip.right ? c.destClip : c.sourceClip;
                if (clip.left <= clip.right) {
                    drawn.SetClipRect(&clip);
                    expected.SetClipRect(&clip);
                }
                Compare(c.name, drawn, expected, &drawn, &expected, c.pieces, blend);
            }
}

// An 8-bit source goes through the blits, which handle it.
TEST_P(TileDrawerInEveryConfig, SourcesTheBlitsHandleThemselvesGoThroughThem) {
    const std::vector<Piece> pieces = {{{0, 0, 6, 5}, 2, 1}, {{3, 3, 9, 8}, 0, 0},
                                       {{0, 0, 4, 4}, 20, 15}};
    for (bool blend : {false, true}) {
        Image grey, drawnOnto, expectedOnto;
        Make(grey, kSourceWidth, kSourceHeight, 4, 8);
        Make(drawnOnto, kDestWidth, kDestHeight, 5);
        Make(expectedOnto, kDestWidth, kDestHeight, 5);
        Compare("8-bit source", drawnOnto, expectedOnto, &grey, &grey, pieces, blend);
    }
}

INSTANTIATE_TEST_SUITE_P(Configs, TileDrawerInEveryConfig,
                         ::testing::ValuesIn(testsupport::kPixelConfigs),
                         testsupport::PixelConfigTestName);

}  // namespace
}  // namespace SORAHANE_TEST_FILE
