// The soft-edged reveal of a started game ("sp_gfade" with an edge width) scales the alpha of a
// strip of the sprite's picture and puts it back as the edge moves on. The script gives the
// sprite another picture while it runs (461 keeping the placement), frees the picture it started
// on, or had scrolled the sprite's source past the picture's edge before the start. A write past
// the end of a picture's row lands in the next row's pixels, so every alpha byte that the strip
// may not reach is watched at every frame: the reveal writes only inside the picture it started
// on, puts that picture's strip back, and ends when the sprite shows another picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "framework/interfaces/task_scheduling.h"
#include "game/commands/device_command_services.h"
#include "game/script/script_engine.h"
#include "graphics/device/screen_device.h"
#include "graphics/image/image.h"
#include "tests/game/app/clocked_game.h"
#include "tests/support/fake_clock.h"
#include "tools/content/content_files.h"
#include "tools/content/sob_assembler.h"

namespace gameapptest {
namespace {

// A started game on a fake clock, with the pictures of its script at hand.
struct RevealGame : ClockedGame {
    using ClockedGame::ClockedGame;
    // The script's picture in that variable; null once it was freed.
    Image* Picture(const std::string& label) {
        const std::uint32_t word = MainWord(label);
        return word ? CommandScreenDevice()->FindImage(word) : nullptr;
    }
};

constexpr RECT kWhole = {0, 0, 0x7FFFFFFF, 0x7FFFFFFF};

// Pixels of the picture inside `area` whose alpha is not 255.
int Faded(Image* picture, const RECT& area = kWhole) {
    int count = 0;
    for (std::int32_t y = area.top; y < picture->Height() && y < area.bottom; ++y) {
        const std::uint8_t* row = picture->Row(y);
        for (std::int32_t x = area.left; x < picture->Width() && x < area.right; ++x)
            count += row[4 * x + 3] != 255;
    }
    return count;
}

// PA (100 x 20) shows whole in sprite SA at (200, 200) on a screen; PB is `other` (width,
// height); both opaque. `prepare` runs, then the reveal of SA from the left over two seconds
// with an edge 20 pixels wide. After a stop `during` runs; after another, MAIN reads whether SA
// shows.
std::string RevealMain(const std::string& other, const std::string& prepare,
                       const std::string& during) {
    return "cmd cmd:238, screenArgs, screen\n"
           "cmd cmd:231, imageArgs, pa\n"
           "cmd cmd:231, otherArgs, pb\n"
           "copy pa, alphaArgs\n"
           "cmd cmd:326, alphaArgs, r\n"
           "copy pb, alphaArgs\n"
           "cmd cmd:326, alphaArgs, r\n"
           "copy pa, spriteArgs\n"
           "cmd cmd:402, spriteArgs, sa\n"
           "copy screen, addArgs\n"
           "copy sa, addArgs+4\n"
           "cmd cmd:409, addArgs, r\n" +
           prepare +
           "copy screen, effectArgs\n"
           "copy sa, effectArgs+8\n"
           "cmd cmd:218, effectArgs, effect\n"
           "stop\n" +
           during +
           "stop\n"
           "cmd cmd:434, sa, shown\n"
           "stop\n"
           "ret\n"
           ".data\n"
           "r: .word 0\n"
           "screen: .word 0\n"
           "pa: .word 0\n"
           "pb: .word 0\n"
           "sa: .word 0\n"
           "effect: .word 0\n"
           "answer: .word 0x5A5A5A5A\n"
           "shown: .word 0x5A5A5A5A\n"
           "paVar: .word pa\n"
           "screenArgs: .word 640, 480, 32, 1\n"
           "imageArgs: .word 100, 20, 32, 0\n"
           "otherArgs: .word " + other + ", 32, 0\n"
           "alphaArgs: .word 0, 255\n"
           "spriteArgs: .word 0, 0, 0, 100, 20, 200, 200\n"
           "addArgs: .word 0, 0, 10, 0, 0\n"
           // The sprite keeps its source rectangle and position.
           "replaceArgs: .word 0, 0, -1, 0, 0, 0, 0, 0\n"
           "scrollArgs: .word 0, 30, 0\n"
           "downArgs: .word 0, 0, 10\n"
           // Sprite, two seconds, from the left, an edge of 20 pixels, no exponent.
           "effectArgs: .word 0, gfadeName, 0, 2000, 0, 20, 0\n"
           "gfadeName: .text \"sp_gfade\"\n";
}

const char kReplace[] =
    "copy sa, replaceArgs\ncopy pb, replaceArgs+4\ncmd cmd:461, replaceArgs, answer\n";

TEST(ProgramSpriteReveal, TheSoftEdgeWritesOnlyInsideThePictureItStartedOn) {
    const struct {
        const char* what;
        const char* other;
        const char* prepare;
        std::string during;
        std::uint32_t answer;  // of the last command of `during`
        bool endsAtOnce;       // before the next frame
        bool endsEarly;        // at the next frame
        RECT outsideSource;  // a part of PA outside SA's source rectangle at the start
    } rows[] = {
        {"nothing happens under the reveal", "40, 60", "", "", 0x5A5A5A5Au, false, false, {}},
        {"461 keeps the placement with a narrower picture", "40, 60", "", kReplace, 0, false, true,
         {}},
        {"461 keeps the placement, then 243 frees the first picture", "40, 60", "",
         std::string(kReplace) + "cmd cmd:243, paVar, answer\n", 0, true, true, {}},
        {"455 scrolled the source past the picture's right edge before the start", "40, 60",
         "copy sa, scrollArgs\ncmd cmd:455, scrollArgs, r\n", "", 0x5A5A5A5Au, false, false,
         {0, 0, 30, 20}},
        {"455 scrolled the source past the picture's bottom edge before the start", "40, 60",
         "copy sa, downArgs\ncmd cmd:455, downArgs, r\n", "", 0x5A5A5A5Au, false, false,
         {0, 0, 100, 10}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SavedStartupGlobals saved;
        RevealGame game("SpriteReveal" + std::to_string(&row - rows),
                        RevealMain(row.other, row.prepare, row.during));
        ASSERT_EQ(0, game.program.start);
        ASSERT_EQ(0, game.program.scripts);
        ASSERT_EQ(kStepYielded, game.Script());
        const std::uint32_t effect = game.MainWord("effect");
        ASSERT_NE(0u, effect) << "the reveal started";
        Image* const other = game.Picture("pb");
        ASSERT_NE(nullptr, other);
        for (int frame = 0; frame < 5; ++frame) game.Frames();
        ASSERT_TRUE(game.Runs(effect)) << "half a second into two";
        EXPECT_LT(0, Faded(game.Picture("pa"))) << "the strip fades part of the picture";

        ASSERT_EQ(kStepYielded, game.Script());
        EXPECT_EQ(row.answer, game.MainWord("answer"));
        EXPECT_EQ(!row.endsAtOnce, game.Runs(effect));
        game.Frames();
        EXPECT_EQ(!row.endsEarly, game.Runs(effect));
        for (int frame = 1; frame < 20; ++frame) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            EXPECT_EQ(0, Faded(other)) << "the other picture is never written";
            if (Image* const first = game.Picture("pa"))
                EXPECT_EQ(0, Faded(first, row.outsideSource))
                    << "pixels outside the source are never written";
            game.Frames();
        }
        EXPECT_FALSE(game.Runs(effect)) << "past its end";
        if (Image* const first = game.Picture("pa"))
            EXPECT_EQ(0, Faded(first)) << "the strip was put back";
        ASSERT_EQ(kStepYielded, game.Script());
        EXPECT_EQ(2u, game.MainWord("shown")) << "the sprite shows in its list at the end";
    }
}

}  // namespace
}  // namespace gameapptest
