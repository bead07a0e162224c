// The stock pictures make-game packs for the scenario screen carry captions: every face of each
// of the bar's ten buttons and of the system menu's twelve items shows its caption, centred, as
// wide as its text, light where the button can be used and grey where it is disabled, one pixel
// lower and to the right when pressed; no two buttons or items read alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/content/elg_pixels.h"
#include "tools/content/demo_pictures.h"
#include "tools/content/stock_captions.h"

namespace SORAHANE_TEST_FILE {
namespace {

using testsupport::kDemoCaptionColour;
using testsupport::kDemoDisabledCaptionColour;

// The pixels of one colour inside a face: their bounding box and their places relative to it.
struct Mark {
    std::int32_t left = 0, top = 0, right = -1, bottom = -1;  // inclusive; right < left: none
    std::vector<std::pair<std::int32_t, std::int32_t>> shape;
};

Mark MarkOf(const contenttest::ElgPicture& picture, std::int32_t faceLeft, std::int32_t faceWidth,
            std::uint32_t colour) {
    Mark mark;
    std::vector<std::pair<std::int32_t, std::int32_t>> at;
    for (std::int32_t y = 0; y < static_cast<std::int32_t>(picture.height); ++y)
        for (std::int32_t x = 0; x < faceWidth; ++x)
            if (picture.pixels[y * picture.width + faceLeft + x] == colour) at.emplace_back(x, y);
    if (at.empty()) return mark;
    mark.left = mark.right = at[0].first;
    mark.top = mark.bottom = at[0].second;
    for (const auto& p : at) {
        mark.left = std::min(mark.left, p.first);
        mark.right = std::max(mark.right, p.first);
        mark.top = std::min(mark.top, p.second);
        mark.bottom = std::max(mark.bottom, p.second);
    }
    for (const auto& p : at) mark.shape.emplace_back(p.first - mark.left, p.second - mark.top);
    return mark;
}

std::vector<std::uint8_t> StockFile(const std::string& name) {
    for (const testsupport::DemoFile& file : testsupport::DemoScenarioFiles())
        if (file.name == name) return file.bytes;
    return {};
}

struct Face {
    std::int32_t index;
    bool disabled;
    bool pressed;
};

void ExpectCaptioned(const std::string& file, std::int32_t faceWidth, const std::vector<Face>& faces,
                     const std::string& caption, std::vector<std::vector<std::pair<std::int32_t, std::int32_t>>>& seen) {
    SCOPED_TRACE(file + " (" + caption + ")");
    const contenttest::ElgPicture picture = contenttest::DecodeElg(StockFile(file));
    ASSERT_NE(0u, picture.depth);
    ASSERT_EQ(static_cast<std::uint32_t>(faceWidth) * faces.size(), picture.width);
    Mark normal;
    for (const Face& face : faces) {
        SCOPED_TRACE("face " + std::to_string(face.index));
        const Mark mark = MarkOf(picture, face.index * faceWidth, faceWidth,
                                 face.disabled ? kDemoDisabledCaptionColour : kDemoCaptionColour);
        ASSERT_FALSE(mark.shape.empty()) << "no caption";
        EXPECT_EQ(testsupport::CaptionWidth(caption), mark.right - mark.left + 1);
        EXPECT_EQ(testsupport::kCaptionHeight, mark.bottom - mark.top + 1);
        const std::int32_t shift = face.pressed ? 1 : 0;
        const std::int32_t spare = faceWidth - (mark.right - mark.left + 1);
        EXPECT_EQ(spare / 2 + shift, mark.left) << "centred across the face";
        EXPECT_EQ((static_cast<std::int32_t>(picture.height) - testsupport::kCaptionHeight) / 2 + shift, mark.top);
        if (normal.shape.empty()) normal = mark;
        else EXPECT_EQ(normal.shape, mark.shape) << "the same caption on every face";
    }
    for (const auto& other : seen) EXPECT_NE(other, normal.shape) << "reads like another one";
    seen.push_back(normal.shape);
}

TEST(StockCaptions, EachBarButtonShowsItsOwnCaptionOnEveryFace) {
    std::vector<std::vector<std::pair<std::int32_t, std::int32_t>>> seen;
    for (int n = 0; n < testsupport::kStockBarButtons; ++n)
        ExpectCaptioned("SYS\\SYS_FRAM_B" + std::to_string(n) + ".ELG", testsupport::kDemoButtonWidth,
                        {{0, false, false}, {1, false, false}, {2, false, true}, {3, true, false}},
                        testsupport::StockBarCaption(n), seen);
}

TEST(StockCaptions, EachMenuItemShowsItsOwnCaptionOnEveryFace) {
    std::vector<std::vector<std::pair<std::int32_t, std::int32_t>>> seen;
    // Item 0 is the auto-mode check part: three faces unchecked, three checked, two disabled.
    ExpectCaptioned("SYS\\SM_BG_I0.ELG", 117,
                    {{0, false, false}, {1, false, false}, {2, false, true}, {3, false, false}, {4, false, false},
                     {5, false, true}, {6, true, false}, {7, true, false}},
                    testsupport::StockMenuCaption(0), seen);
    for (int n = 1; n < testsupport::kStockMenuItems; ++n)
        ExpectCaptioned("SYS\\SM_BG_I" + std::to_string(n) + ".ELG", 117,
                        {{0, false, false}, {1, false, false}, {2, false, true}, {3, true, false}},
                        testsupport::StockMenuCaption(n), seen);
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
