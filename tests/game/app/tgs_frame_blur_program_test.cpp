// A scene copies its front page to the back page (op 93), so that both pages share one picture,
// and draws a blur into the back page's picture (op 52): the front page keeps showing the picture
// as it was loaded, also when a snapshot motion froze it meanwhile and gives it back afterwards.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/image/image.h"
#include "graphics/interfaces/screen_buffer.h"
#include "graphics/sprites/canvas.h"
#include "scenario/tgs/tgs_frame.h"
#include "tests/game/app/scene_program.h"
#include "tools/content/elg_writer.h"

namespace gameapptest {
namespace {

// The loaded picture: stripes 32 pixels wide, red and blue, which a zoom about the middle widens.
std::uint32_t StripeAt(std::int32_t x) { return (x / 32) % 2 == 0 ? 0xFF0000u : 0x0000FFu; }

// How many pixels of a picture's row 288 are as loaded.
int AsLoaded(Image* image) {
    int same = 0;
    for (std::int32_t x = 0; image && x < image->Width(); ++x)
        same += (image->GetPixel(x, 288) & 0xFFFFFFu) == StripeAt(x) ? 1 : 0;
    return same;
}

Surface* ShownSource(TgsFrame& frame, std::int32_t page) {
    ScreenBuffer* const screen = frame.PageScreen(page);
    Canvas* const canvas = screen ? screen->GetCanvas() : nullptr;
    Surface* source = nullptr;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint8_t rgb[3];
    if (canvas) canvas->GetBackground(&source, &x, &y, &rgb[0], &rgb[1], &rgb[2]);
    return source;
}

TEST(TgsFrameBlurProgram, ABlurDrawnIntoTheBackPagesPictureLeavesTheFrontPageAlone) {
    const struct {
        const char* what;
        const char* before;  // what the scene does to the front page before the blur
    } rows[] = {
        {"op 52 on the back page", ""},
        {"op 52 on the back page while a snapshot motion freezes the front page",
         "[48 \"P0,0\", 300, 0, 1, 0, 0, -1]\n"},
    };
    int serial = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SavedStartupGlobals saved;
        // Zoomed to 2 at the start, so that the first step already draws; drawn with full
        // alpha, waited for.
        const std::string scene = std::string("*start\n.line\n[35 \"BG/A.ELG\", 0]\n[93]\n") + row.before +
                                  "[52 512, 288, \"2\", _, \"1\", _, 600, 255, _, 0, 0, 0, 0, 1, 1, 0]\n"
                                  "[94 0]\n"
                                  "「終わり」[16]\n";
        SceneProgram program("DrawnBlur" + std::to_string(serial++), scene, [](GameFolder& game) {
            std::vector<std::uint32_t> stripes(1024 * 576);
            for (std::size_t i = 0; i < stripes.size(); ++i) stripes[i] = 0xFF000000u | StripeAt(static_cast<std::int32_t>(i % 1024));
            testsupport::WriteFile(game.Game() + "BG\\A.ELG", testsupport::EncodeElgPicture(32, 1024, 576, stripes));
        });
        ASSERT_EQ(0, program.program.start);
        ASSERT_EQ(0, program.program.scripts);
        // The back page while the blur draws into it (a frame after it began), then both pages
        // once both pages' effects have ended (the motion, when there is one, ends during the
        // blur).
        int stage = 0;
        int back = 0;
        Image* frontPicture = nullptr;
        Image* backPicture = nullptr;
        Surface* frontShows = nullptr;
        int front = 0;
        program.program.AddFrameHand([&] {
            TgsFrame* const frame = TgsFrame::Current();
            if (!frame) return false;
            if (stage == 0) {
                if (frame->Background(1).effect != nullptr) stage = 1;
                return false;
            }
            if (stage == 1) {
                back = AsLoaded(frame->Background(1).image);
                stage = 2;
                return false;
            }
            if (frame->Background(0).effect != nullptr || frame->Background(1).effect != nullptr) return false;
            frontPicture = frame->Background(0).image;
            backPicture = frame->Background(1).image;
            frontShows = ShownSource(*frame, 0);
            front = AsLoaded(frontPicture);
            return ReadToTheEnd(program, stage);
        });
        ASSERT_EQ(kStepYielded, program.Play());
        ASSERT_EQ(3, stage) << "the blur ran and ended";
        EXPECT_EQ(0u, program.MainWord("first")) << "the scene ended";
        ASSERT_NE(nullptr, frontPicture);
        EXPECT_NE(frontPicture, backPicture) << "each page its own picture";
        EXPECT_EQ(static_cast<Surface*>(frontPicture), frontShows) << "the front page shows its own picture";
        EXPECT_EQ(1024, front) << "the front page's picture as loaded";
        EXPECT_LT(back, 1024) << "the blur drawn into the back page's picture";
    }
}

}  // namespace
}  // namespace gameapptest
