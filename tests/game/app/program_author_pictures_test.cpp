// A character an author drew with transparency, as make-game hands it to the game: a PNG made an
// ELG and a BMP with the 124-byte header written again show over the scene's background through
// the started program, clear where the picture is clear, blended where it half covers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/game/app/frame_scene.h"
#include "tests/support/author_pictures.h"
#include "tools/content/source_pictures.h"

namespace gameapptest {
namespace SORAHANE_TEST_FILE {
namespace {

constexpr std::int32_t kWidth = 64, kHeight = 32;
constexpr std::uint32_t kRed = 0xFFFF0000u, kHalfBlue = 0x800000FFu;

// Opaque red on the left, a band of half-covering blue, clear on the right.
std::vector<std::uint32_t> Character() {
    std::vector<std::uint32_t> pixels(kWidth * kHeight);
    for (std::int32_t y = 0; y < kHeight; ++y)
        for (std::int32_t x = 0; x < kWidth; ++x) pixels[y * kWidth + x] = x < 16 ? kRed : x < 32 ? kHalfBlue : 0;
    return pixels;
}

// The screen's colour where `argb` covers the field.
std::uint32_t Over(std::uint32_t argb) {
    const std::uint32_t a = argb >> 24;
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t src = (argb >> shift) & 0xFF, dst = (kSceneField >> shift) & 0xFF;
        out |= ((src * a + dst * (255 - a)) / 255) << shift;
    }
    return out;
}

bool Near(std::uint32_t expected, std::uint32_t actual) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(static_cast<int>((expected >> shift) & 0xFF) - static_cast<int>((actual >> shift) & 0xFF)) > 3)
            return false;
    return true;
}

std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", value);
    return text;
}

TEST(ProgramAuthorPictures, APngAndAV5BmpWithAlphaShowOverTheBackgroundWithTheirTransparency) {
    SavedStartupGlobals saved;
    testsupport::TempFolder source;
    std::vector<std::string> refused = {"not made"};
    // Slot 0 at preset 0 stands at the picture's own place, (0, 0); slot 1 at preset 2 stands 256
    // pixels to the right.
    SceneProgram scene("AuthorPictures",
                       "*start\n.line\n"
                       "[35 \"BG/FIELD.ELG\", 0]\n"
                       "[75 0, \"CHARA/SORA.ELG\", 0, 0, 0, 0]\n"
                       "[75 1, \"CHARA/KAI.BMP\", 2, 0, 0, 0]\n"
                       "[25 \"ソラ\"]「野原に着いた。」[16]\n",
                       [&](GameFolder& game) {
                           const std::vector<std::uint8_t> png = testsupport::AuthorPng(kWidth, kHeight, Character());
                           const std::vector<std::uint8_t> bmp = testsupport::AuthorBmpV5(kWidth, kHeight, Character());
                           for (const std::string& folder : {source.Path(), game.Game()}) {
                               testsupport::WriteFile(folder + "CHARA\\SORA.png", png);
                               testsupport::WriteFile(folder + "CHARA\\KAI.BMP", bmp);
                           }
                           refused = testsupport::MakeSourcePictures(source.Path(), game.Game(), "src");
                       });
    ASSERT_EQ(0, scene.program.start);
    ASSERT_EQ(0, scene.program.scripts);
    ASSERT_EQ(std::vector<std::string>(), refused);
    const struct {
        const char* what;
        std::int32_t x;
        std::uint32_t shown;
    } places[] = {
        {"the PNG's opaque red", 8, Over(kRed)},       {"the PNG's half blue", 24, Over(kHalfBlue)},
        {"the PNG's clear part", 48, kSceneField},     {"the BMP's opaque red", 256 + 8, Over(kRed)},
        {"the BMP's half blue", 256 + 24, Over(kHalfBlue)}, {"the BMP's clear part", 256 + 48, kSceneField},
    };
    std::uint32_t seen[6] = {};
    int turns = 0;
    scene.program.AddFrameHand([&] {
        TgsFrame* const frame = TgsFrame::Current();
        if (!frame || !frame->Screen() || FirstWindowText(*frame).empty()) return false;
        bool all = true;
        for (std::size_t i = 0; i < 6; ++i) {
            seen[i] = ScreenPixel(*frame, places[i].x, 16);
            all = all && Near(places[i].shown, seen[i]);
        }
        if (!all && ++turns < 120) return false;
        scene.HoldKey(kFastForwardKey);
        return true;
    });
    ASSERT_EQ(kStepYielded, scene.Play());
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_TRUE(Near(places[i].shown, seen[i]))
            << places[i].what << ": " << Hex(seen[i]) << ", not " << Hex(places[i].shown);
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
}  // namespace gameapptest
