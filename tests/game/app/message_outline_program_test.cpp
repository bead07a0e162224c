// The message text's decoration at the player's default settings (APP_CFG.DAT bytes 68-72 as a
// new game writes them): in a started game the characters that a SOB message window and the TGS
// frame's message window draw stand inside an outline of their font's decoration colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/image/image.h"
#include "graphics/text/font.h"
#include "scenario/interfaces/ui_part.h"
#include "scenario/text/text_window_part.h"
#include "scenario/tgs/tgs_frame.h"
#include "tests/game/app/scene_program.h"
#include "tests/game/app/started_program.h"

namespace gameapptest {
namespace SORAHANE_TEST_FILE {
namespace {

// How far from a character's own pixels its outline may lie.
constexpr std::int32_t kOutlineReach = 3;

std::uint32_t Rgb(const std::uint8_t rgb[3]) {
    return static_cast<std::uint32_t>(rgb[0]) << 16 | static_cast<std::uint32_t>(rgb[1]) << 8 | rgb[2];
}

bool Near(std::uint32_t a, std::uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8) {
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 0x20) {
            return false;
        }
    }
    return true;
}

// What a 32-bit image shows of a font's text in a box: the pixels of the text colour, and the
// pixels of the decoration colour that lie close to one of them (the outline around the text).
struct TextPixels {
    int text = 0;
    int outline = 0;
};

TextPixels CountTextPixels(Image& image, const RECT& box, std::uint32_t text, std::uint32_t decoration) {
    TextPixels counted;
    if (!image.Bits() || image.Depth() != 32) return counted;
    auto at = [&](std::int32_t x, std::int32_t y) {
        return reinterpret_cast<const std::uint32_t*>(image.Row(y))[x] & 0xFFFFFF;
    };
    const RECT inside = {std::max<LONG>(box.left, 0), std::max<LONG>(box.top, 0),
                         std::min<LONG>(box.right, image.Width()), std::min<LONG>(box.bottom, image.Height())};
    for (std::int32_t y = inside.top; y < inside.bottom; ++y) {
        for (std::int32_t x = inside.left; x < inside.right; ++x) {
            const std::uint32_t pixel = at(x, y);
            if (Near(pixel, text)) {
                ++counted.text;
                continue;
            }
            if (!Near(pixel, decoration)) continue;
            bool besideText = false;
            for (std::int32_t dy = -kOutlineReach; dy <= kOutlineReach && !besideText; ++dy) {
                for (std::int32_t dx = -kOutlineReach; dx <= kOutlineReach && !besideText; ++dx) {
                    const std::int32_t nx = x + dx;
                    const std::int32_t ny = y + dy;
                    besideText = nx >= inside.left && nx < inside.right && ny >= inside.top && ny < inside.bottom &&
                                 Near(at(nx, ny), text);
                }
            }
            counted.outline += besideText ? 1 : 0;
        }
    }
    return counted;
}

TextPixels CountTextPixels(Image& image, const RECT& box, const Font& font) {
    return CountTextPixels(image, box, Rgb(font.colour), Rgb(font.effectColour));
}

// Where a text colour and its edge colour lie in a box: the pixels of each, those of each on the
// rim of the ink, beside a pixel far from both colours (what the text stands on), and those of the
// edge's colour further than kOutlineReach from any of the text's. Text edged in its pair keeps
// its own colour inside, every rim pixel of the edge's colour, its edge close; a pair the other
// way round, or a drop shadow whose text still meets what it stands on, puts pixels of the text's
// colour on the rim; text on a band or box of the edge's colour leaves that colour far from it.
struct PairShape {
    int text = 0;
    int edge = 0;
    int textOnRim = 0;
    int edgeOnRim = 0;
    int edgeAway = 0;
};

PairShape MeasurePairShape(Image& image, const RECT& box, std::uint32_t text, std::uint32_t edge) {
    PairShape shape;
    if (!image.Bits() || image.Depth() != 32) return shape;
    const RECT inside = {std::max<LONG>(box.left, 0), std::max<LONG>(box.top, 0),
                         std::min<LONG>(box.right, image.Width()), std::min<LONG>(box.bottom, image.Height())};
    auto at = [&](std::int32_t x, std::int32_t y) {
        return reinterpret_cast<const std::uint32_t*>(image.Row(y))[x] & 0xFFFFFF;
    };
    // The ground: no blend of the two colours in which either still carries half its weight.
    auto ground = [&](std::uint32_t pixel) {
        auto apart = [&](std::uint32_t colour) {
            for (int shift = 0; shift < 24; shift += 8) {
                const int d = static_cast<int>((pixel >> shift) & 0xFF) - static_cast<int>((colour >> shift) & 0xFF);
                if (std::abs(d) > 0x80) return true;
            }
            return false;
        };
        return apart(text) && apart(edge);
    };
    for (std::int32_t y = inside.top; y < inside.bottom; ++y) {
        for (std::int32_t x = inside.left; x < inside.right; ++x) {
            const std::uint32_t pixel = at(x, y);
            const bool isText = Near(pixel, text);
            if (!isText && !Near(pixel, edge)) continue;
            bool onRim = false;
            constexpr std::int32_t kSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (const auto& step : kSteps) {
                const std::int32_t nx = x + step[0];
                const std::int32_t ny = y + step[1];
                onRim = onRim || (nx >= inside.left && nx < inside.right && ny >= inside.top && ny < inside.bottom &&
                                  ground(at(nx, ny)));
            }
            (isText ? shape.text : shape.edge) += 1;
            (isText ? shape.textOnRim : shape.edgeOnRim) += onRim ? 1 : 0;
            if (isText) continue;
            bool nearText = false;
            for (std::int32_t dy = -kOutlineReach; dy <= kOutlineReach && !nearText; ++dy) {
                for (std::int32_t dx = -kOutlineReach; dx <= kOutlineReach && !nearText; ++dx) {
                    const std::int32_t nx = x + dx;
                    const std::int32_t ny = y + dy;
                    nearText = dx * dx + dy * dy <= kOutlineReach * kOutlineReach && nx >= inside.left &&
                               nx < inside.right && ny >= inside.top && ny < inside.bottom && Near(at(nx, ny), text);
                }
            }
            shape.edgeAway += nearText ? 0 : 1;
        }
    }
    return shape;
}

// Legible text of the pair: enough of both colours, hardly any of the text's colour on the rim
// (an anti-aliased corner may put a pixel there), and the edge's colour along it and hardly
// anywhere else.
::testing::AssertionResult EdgedInPair(const PairShape& shape) {
    if (shape.text <= 20 || shape.edge <= 20)
        return ::testing::AssertionFailure() << shape.text << " text and " << shape.edge << " edge pixels";
    if (shape.textOnRim * 20 > shape.text)
        return ::testing::AssertionFailure() << shape.textOnRim << " of " << shape.text << " text pixels on the rim";
    if (shape.edgeOnRim <= 20)
        return ::testing::AssertionFailure() << "only " << shape.edgeOnRim << " edge pixels on the rim";
    if (shape.edgeAway * 20 > shape.edge)
        return ::testing::AssertionFailure() << shape.edgeAway << " of " << shape.edge << " edge pixels away from the text";
    return ::testing::AssertionSuccess();
}

void ExpectDefaultFontBytes(Application& app) {
    const std::uint8_t* const bytes = app.AppCfg().bytes;
    EXPECT_EQ(1, bytes[68]);
    EXPECT_EQ(0, bytes[69]);
    EXPECT_EQ(2, bytes[70]);
    EXPECT_EQ(0, bytes[71]);
    EXPECT_EQ(0, bytes[72]);
}

// A SOB script makes an anti-aliased font and a SOB message window with it, gives the font the
// player's message settings (command 12) and shows a message in the window.
TEST(MessageOutlineProgram, ASobMessageWindowDrawsItsTextOutlinedAtTheDefaultSettings) {
    SavedStartupGlobals saved;
    StartedProgram program("SobOutline", 1, [](GameFolder& game) {
        game.WriteModule("MAIN",
                         "cmd cmd:239, screenArgs, bindArgs\n"
                         "cmd cmd:702, bindArgs, result\n"
                         "cmd cmd:168, fontArgs, sobArgs+16\n"
                         "copy sobArgs+16, apply+16\n"
                         "cmd cmd:697, sobArgs, window\n"
                         "copy window, back\n"
                         "cmd cmd:753, back, result\n"
                         "cmd cmd:12, apply, result\n"
                         "cmd cmd:468, text, result\n"
                         "copy window, run\n"
                         "cmd cmd:773, run, result\n"
                         "stop\n"
                         "ret\n"
                         ".data\n"
                         "result: .word 0\n"
                         "screenArgs: .word 640, 480, 32, 1\n"
                         "bindArgs: .word 0\n"
                         "fontArgs: .word arial, 32\n"
                         // x, y, width, height, font, no ruby font or skins (-1)
                         "sobArgs: .word 10, 10, 300, 100, 0, -1, 0, 0, 0, 0\n"
                         "window: .word 0\n"
                         // filled with a dark red, opaque
                         "back: .word 0, 1, 0x602030, 255\n"
                         // always: no window or list, the font, applied to the font only
                         "apply: .word 0, 0, 0, 0, 0, 1, 0\n"
                         "text: .word block\n"
                         "run: .word 0\n"
                         "block: .msgtext 0, 0, \"HHH$\"\n"
                         "arial: .text \"Arial\"\n");
    });
    ASSERT_EQ(0, program.start);
    ASSERT_EQ(0, program.scripts);
    ExpectDefaultFontBytes(program.App());
    ASSERT_EQ(kStepYielded, program.App().Engine()->Step());
    TextWindowPart* window = nullptr;
    for (UiPart* part : program.App().Panel().Parts()) {
        if (part->TypeCode() == kUiSobMessageWindow) window = static_cast<TextWindowPart*>(part);
    }
    ASSERT_NE(nullptr, window);
    Font* const font = window->GetFont();
    ASSERT_NE(nullptr, font);
    EXPECT_EQ(2, font->effect) << "byte 70: an outline";
    Image& image = window->WindowImage();
    const TextPixels seen = CountTextPixels(image, RECT{0, 0, image.Width(), image.Height()}, *font);
    EXPECT_GT(seen.text, 20) << "the message's characters";
    EXPECT_GT(seen.outline, 20) << "their outline";
}

// The TGS frame's message window shows a line of a scene.
TEST(MessageOutlineProgram, TheTgsFramesMessageWindowDrawsItsTextOutlinedAtTheDefaultSettings) {
    SavedStartupGlobals saved;
    SceneProgram scene("TgsOutline", "*start\n.line\n[35 \"BG/FIELD.ELG\", 0]\n[25 \"ソラ\"]「野原に着いた。」[16]\n");
    ASSERT_EQ(0, scene.program.start);
    ASSERT_EQ(0, scene.program.scripts);
    ExpectDefaultFontBytes(scene.App());
    // Text not read yet shows whole at once.
    scene.App().AppCfg().bytes[24] = 1;
    // The frames a shown line may take to show its outline.
    constexpr int kFramesWithText = 120;
    TextPixels seen;
    int framesWithText = 0;
    bool fontOutlined = false;
    scene.program.AddFrameHand([&] {
        TgsFrame* const frame = TgsFrame::Current();
        if (!frame || !frame->Screen() || !frame->Screen()->GetImage()) return false;
        const Font* const font = frame->ScreenFont(0);
        if (!font) return false;
        // The window stands at the screen's bottom.
        seen = CountTextPixels(*frame->Screen()->GetImage(), RECT{0, 380, 1024, 576}, *font);
        if (seen.text == 0) return false;
        fontOutlined = font->effect == 2;
        if (seen.outline == 0 && ++framesWithText < kFramesWithText) return false;
        scene.HoldKey(kFastForwardKey);
        return true;
    });
    ASSERT_EQ(kStepYielded, scene.Play());
    EXPECT_TRUE(fontOutlined);
    EXPECT_GT(seen.text, 20) << "the line's characters";
    EXPECT_GT(seen.outline, 20) << "their outline";
    EXPECT_EQ(0u, scene.MainWord("first")) << "the text ended";
}

constexpr std::uint32_t kPairText = 0xFFEB00;
constexpr std::uint32_t kPairEdge = 0xFF4646;

// Pictures made by hand on the message window's inside colour: a row of glyphs of bars, once
// edged in the pair, once with its colours the other way round (red text edged in yellow), once
// as yellow text over a red drop shadow three pixels down and to the right, once on an opaque red
// band across the picture and once in an opaque red box around the glyphs.
TEST(MessagePairShape, TellsTextEdgedInThePairFromSwappedColoursADropShadowAndARedGround) {
    enum class Drawn { Edged, Swapped, DropShadow, OnBand, InBox };
    const struct {
        const char* name;
        Drawn drawn;
        bool edged;
    } cases[] = {{"edged", Drawn::Edged, true},
                 {"red edged in yellow", Drawn::Swapped, false},
                 {"yellow over a red drop shadow", Drawn::DropShadow, false},
                 {"yellow on a red band", Drawn::OnBand, false},
                 {"yellow in a red box", Drawn::InBox, false}};
    for (const auto& c : cases) {
        Image picture;
        ASSERT_EQ(0, picture.Create(200, 40, 32, 0));
        auto fill = [&](std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                        std::uint32_t colour) {
            for (std::int32_t y = top; y < bottom; ++y) {
                std::uint32_t* const row = reinterpret_cast<std::uint32_t*>(picture.Row(y));
                for (std::int32_t x = left; x < right; ++x) row[x] = colour;
            }
        };
        fill(0, 0, 200, 40, 0x1C2C48);
        if (c.drawn == Drawn::OnBand) fill(0, 2, 200, 34, kPairEdge);
        if (c.drawn == Drawn::InBox) fill(4, 2, 190, 34, kPairEdge);
        const std::uint32_t inner = c.drawn == Drawn::Swapped ? kPairEdge : kPairText;
        const std::uint32_t outer = c.drawn == Drawn::Swapped ? kPairText : kPairEdge;
        std::vector<RECT> bars;
        for (std::int32_t x = 8; x + 24 < 200; x += 30) {
            bars.push_back(RECT{x + 8, 6, x + 11, 30});
            bars.push_back(RECT{x, 15, x + 20, 18});
            bars.push_back(RECT{x + 2, 25, x + 16, 28});
        }
        for (const RECT& bar : bars) {
            if (c.drawn == Drawn::DropShadow) {
                fill(bar.left + 3, bar.top + 3, bar.right + 3, bar.bottom + 3, outer);
            } else {
                fill(bar.left - 2, bar.top - 2, bar.right + 2, bar.bottom + 2, outer);
            }
        }
        for (const RECT& bar : bars) fill(bar.left, bar.top, bar.right, bar.bottom, inner);
        const PairShape shape = MeasurePairShape(picture, RECT{0, 0, 200, 40}, kPairText, kPairEdge);
        EXPECT_EQ(c.edged, static_cast<bool>(EdgedInPair(shape))) << c.name;
    }
}

// The frame's message text at the player's default settings shows the message fonts' pair as
// text and edge: characters of 0xFFEB00 inside an outline of 0xFF4646, as the choice list's
// normal rows show the same pair.
TEST(MessageOutlineProgram, TheTgsFramesMessageTextIsTheYellowOfThePairEdgedInItsRed) {
    SavedStartupGlobals saved;
    SceneProgram scene("TgsTextColours", "*start\n.line\n[35 \"BG/FIELD.ELG\", 0]\n[25 \"ソラ\"]「野原に着いた。」[16]\n");
    ASSERT_EQ(0, scene.program.start);
    ASSERT_EQ(0, scene.program.scripts);
    ExpectDefaultFontBytes(scene.App());
    // Text not read yet shows whole at once.
    scene.App().AppCfg().bytes[24] = 1;
    // The frames the line is given to show its edge once its characters show.
    constexpr int kFramesToShow = 120;
    const RECT window = {0, 380, 1024, 576};
    PairShape seen;
    int frames = 0;
    scene.program.AddFrameHand([&] {
        TgsFrame* const frame = TgsFrame::Current();
        if (!frame || !frame->Screen() || !frame->Screen()->GetImage()) return false;
        seen = MeasurePairShape(*frame->Screen()->GetImage(), window, kPairText, kPairEdge);
        if (seen.text == 0) return false;
        if (seen.edge == 0 && ++frames < kFramesToShow) return false;
        scene.HoldKey(kFastForwardKey);
        return true;
    });
    ASSERT_EQ(kStepYielded, scene.Play());
    EXPECT_TRUE(EdgedInPair(seen)) << "the line's characters in 0xFFEB00 edged in 0xFF4646";
    EXPECT_EQ(0u, scene.MainWord("first")) << "the text ended";
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
}  // namespace gameapptest
