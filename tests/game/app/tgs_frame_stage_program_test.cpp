// What the scenario frame asks of the started program itself: the voice table names a voiced
// line's speaker, whose frame image the message window then shows; the program's frame
// skipping is off while the frame runs a screen transition; the program lists the faces an
// in-text font change may name; and a character picture made by make-game from an author's
// picture with transparency shows the background through its clear parts.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/app/application.h"
#include "scenario/text/tgs_message_window.h"
#include "scenario/tgs/text_history_store.h"
#include "scenario/tgs/tgs_frame.h"
#include "tests/game/app/scene_program.h"
#include "tests/support/author_pictures.h"
#include "tests/support/tgs_screen_archive.h"
#include "tools/content/content_files.h"
#include "tools/content/source_pictures.h"
#include "tools/content/voice_table_writer.h"

namespace gameapptest {
namespace SORAHANE_TEST_FILE {
namespace {

constexpr int kSettleFrames = 30;

// Pixels of the message window's column at x = 512 in the frame image's colour.
int FramePixels(TgsFrame& frame, int image) {
    const std::uint32_t colour = testsupport::TgsScreenArchive::kFrameColours[image] & 0xFFFFFF;
    int count = 0;
    for (std::int32_t y = 400; y < 576; ++y) count += ScreenPixel(frame, 512, y) == colour;
    return count;
}

// Reads a scene line by line in the frame hands: once `ready(frame, line)` holds and the line
// has settled, `look(frame, line)` sees it; Enter reads on, and after the last line the
// fast-forward key runs the scene to its end.
void ReadLineByLine(SceneProgram& scene, int lines, std::function<bool(TgsFrame&, int)> ready,
                    std::function<void(TgsFrame&, int)> look) {
    struct Reader {
        int line = 0;
        int settled = 0;
        bool seen = false;
    };
    auto reader = std::make_shared<Reader>();
    auto enter = std::make_shared<KeyPress>(KeyPress{scene.program, VK_RETURN});
    scene.program.AddFrameHand([&scene, lines, ready, look, reader, enter] {
        TgsFrame* const frame = TgsFrame::Current();
        if (!frame || !frame->Screen()) return false;
        if (reader->line >= lines) return true;
        if (!reader->seen) {
            if (!ready(*frame, reader->line) || ++reader->settled < kSettleFrames) return false;
            look(*frame, reader->line);
            reader->seen = true;
            if (reader->line == lines - 1) {
                scene.HoldKey(kFastForwardKey);
                ++reader->line;
                return true;
            }
        }
        if (!enter->Step()) return false;
        reader->settled = 0;
        reader->seen = false;
        ++reader->line;
        return false;
    });
}

TEST(TgsFrameStageProgram, AVoicedSpeakersWindowShowsTheSpeakersFrameImage) {
    SavedStartupGlobals saved;
    // The third voice of the table speaks the first line: frame image 3. The second line has no
    // voice: frame image 0 again.
    SceneProgram scene("TgsStageVoiceFrame",
                       "*start\n.line\n[35 \"BG/FIELD.ELG\", 0]\n[25 \"SORA\", \"V_C01\"]AAA[16]\n"
                       ".line\n[25 \"SORA\"]BBB[16]\n",
                       [](GameFolder& game) {
                           testsupport::WriteFile(
                               game.Game() + "SCRIPT\\VOICEINF.DAT",
                               testsupport::VoiceTableOf("OGG", {{"A", "V_A01"}, {"B", "V_B01"}, {"C", "V_C01"}}).Bytes());
                       });
    ASSERT_EQ(0, scene.program.start);
    ASSERT_EQ(0, scene.program.scripts);
    scene.App().AppCfg().bytes[24] = 1;
    int shown[2] = {-1, -1};
    int pixels[2] = {0, 0};
    ReadLineByLine(
        scene, 2,
        [](TgsFrame& frame, int line) {
            TgsMessageWindow* const window = frame.MessageWindow(0);
            const char* text = window ? window->Text() : nullptr;
            return text && std::strcmp(text, line == 0 ? "AAA" : "BBB") == 0;
        },
        [&](TgsFrame& frame, int line) {
            shown[line] = frame.Placement(0).frameImageShown;
            pixels[line] = FramePixels(frame, line == 0 ? 3 : 0);
        });
    ASSERT_EQ(kStepYielded, scene.Play());
    EXPECT_EQ(0u, scene.MainWord("first")) << "the scene ran to its end";
    EXPECT_EQ(3, shown[0]) << "the voiced line: the third voice's frame image";
    EXPECT_GT(pixels[0], 0) << "its colour in the window";
    EXPECT_EQ(0, shown[1]) << "the line without a voice";
    EXPECT_GT(pixels[1], 0);
}

TEST(TgsFrameStageProgram, FrameSkippingIsOffWhileAFlashRunsAndOnAgainAfter) {
    SavedStartupGlobals saved;
    SceneProgram scene("TgsStageFrameSkip", "*start\n.line\n[35 \"BG/FIELD.ELG\", 0]\n[115 600, 0xFFFFFF]\nAAA[16]\n");
    ASSERT_EQ(0, scene.program.start);
    ASSERT_EQ(0, scene.program.scripts);
    scene.App().FrameRate().SetSkipEnabled(true);
    int transitionFrames = 0;
    int skippingInTransition = 0;
    bool skippingAtText = false;
    scene.program.AddFrameHand([&] {
        TgsFrame* const frame = TgsFrame::Current();
        if (!frame || !frame->Screen()) return false;
        if (frame->Screen()->InTransition()) {
            ++transitionFrames;
            skippingInTransition += scene.App().FrameRate().SkipEnabled();
            return false;
        }
        TgsMessageWindow* const window = frame->MessageWindow(0);
        if (!window || !window->Text() || std::strcmp(window->Text(), "AAA") != 0) return false;
        skippingAtText = scene.App().FrameRate().SkipEnabled();
        scene.HoldKey(kFastForwardKey);
        return true;
    });
    ASSERT_EQ(kStepYielded, scene.Play());
    scene.App().FrameRate().SetSkipEnabled(false);
    EXPECT_EQ(0u, scene.MainWord("first")) << "the scene ran to its end";
    EXPECT_GT(transitionFrames, 0) << "the flash's cross-fades ran";
    EXPECT_EQ(0, skippingInTransition) << "frames of the flash with frame skipping on";
    EXPECT_TRUE(skippingAtText) << "frame skipping is on again after the flash";
}

// A hash of the message window's first columns, where the line's first characters stand (the
// wait cursor stands after the line's end, further right).
std::uint32_t FirstCharacters(TgsFrame& frame) {
    TgsMessageWindow* const window = frame.MessageWindow(0);
    if (!window || !window->WindowImage().Bits()) return 0;
    Image& image = window->WindowImage();
    std::uint32_t hash = 2166136261u;
    for (std::int32_t y = 0; y < image.Height(); ++y)
        for (std::int32_t x = 0; x < 120 && x < image.Width(); ++x)
            hash = (hash ^ image.GetPixel(x, y)) * 16777619u;
    return hash;
}

// Op 28 names a face from the faces the program lists once (Japanese TrueType faces without the
// vertical ones): a named face draws the line in that face; "user" draws it in the player's face,
// read from the settings when the op runs.
TEST(TgsFrameStageProgram, Op28WithAFaceAndWithUserChangesTheFaceDrawn) {
    SavedStartupGlobals saved;
    // The lines differ only after the columns compared; the first names no listed face and keeps
    // the message face. The scene's source is UTF-8.
    SceneProgram scene("TgsStageFontFace",
                       std::string(u8"*start\n.line\n[35 \"BG/FIELD.ELG\", 0]\n") +
                           u8"[28 _, _, _, \"NoSuchFace\"]永永永永永永永永一[16]\n" + u8".line\n[28 _, _, _, \"NoSuchFace, ＭＳ 明朝\"]永永永永永永永永二[16]\n" +
                           u8".line\n[28 _, _, _, \"user\"]永永永永永永永永三[16]\n");
    ASSERT_EQ(0, scene.program.start);
    ASSERT_EQ(0, scene.program.scripts);
    scene.App().AppCfg().bytes[24] = 1;
    char* const playerFace = reinterpret_cast<char*>(scene.App().AppCfg().bytes + 36);
    std::uint32_t drawn[3] = {};
    ReadLineByLine(
        scene, 3,
        // Each line shown enters the history (the window's copy of a line that begins with the
        // op's block reads as empty).
        [](TgsFrame& frame, int line) { return frame.History().Count() >= line + 1; },
        [&](TgsFrame& frame, int line) {
            drawn[line] = FirstCharacters(frame);
            // The player's face is Mincho from now on: the third line's "user" finds it.
            if (line == 1) std::strcpy(playerFace, "ＭＳ 明朝");
        });
    ASSERT_EQ(kStepYielded, scene.Play());
    EXPECT_EQ(0u, scene.MainWord("first")) << "the scene ran to its end";
    ASSERT_NE(0u, drawn[0]);
    EXPECT_NE(drawn[0], drawn[1]) << "the listed face draws the line differently";
    EXPECT_EQ(drawn[1], drawn[2]) << "\"user\": the player's face, now the same Mincho";
}

// A character picture in three bands of 64 x 64: clear (its colour red, which shows only where
// the alpha is dropped), white half covering, opaque green; with preset 0 a picture whose origin
// is (0, 0) stands at the screen's top-left corner, clear of the message window.
constexpr std::int32_t kBand = 64;
constexpr std::uint32_t kClear = 0x00FF0000u, kHalfWhite = 0x80FFFFFFu, kGreen = 0xFF40C040u;

std::vector<std::uint32_t> Bands(std::uint32_t first, std::uint32_t second, std::uint32_t third) {
    std::vector<std::uint32_t> pixels;
    for (std::int32_t y = 0; y < kBand; ++y)
        for (std::uint32_t colour : {first, second, third}) pixels.insert(pixels.end(), kBand, colour);
    return pixels;
}

// A channel of `over` laid by `alpha` over the same channel of `under`.
std::uint32_t Over(std::uint32_t over, std::uint32_t under, std::uint32_t alpha) {
    std::uint32_t mixed = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t a = over >> shift & 0xFF, b = under >> shift & 0xFF;
        mixed |= (a * alpha + b * (255 - alpha) + 127) / 255 << shift;
    }
    return mixed;
}

bool Near(std::uint32_t colour, std::uint32_t expected) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = colour >> shift & 0xFF, b = expected >> shift & 0xFF;
        if (a - b > 2 || b - a > 2) return false;
    }
    return true;
}

// The pictures as make-game puts them into the game: a PNG with transparency as its ELG, a
// 32-bit BMP with an alpha mask written again with the header the game reads, and an opaque PNG
// (a 24-bit ELG), which shows whole. The character stands over the field background; the bands'
// middles are read off the frame's screen once the line shows.
TEST(TgsFrameStageProgram, ACharacterWithTransparencyShowsTheBackgroundThroughItsClearParts) {
    const std::uint32_t width = 3 * kBand;
    const std::uint32_t halfOverField = Over(kHalfWhite & 0xFFFFFF, kSceneField, kHalfWhite >> 24);
    const struct {
        const char* what;
        const char* file;
        std::vector<std::uint8_t> bytes;
        std::uint32_t shown[3];
    } rows[] = {
        {"a PNG with transparency, made into an ELG", "CHARA\\SORA.ELG",
         testsupport::ElgFromPng(testsupport::AuthorPng(width, kBand, Bands(kClear, kHalfWhite, kGreen))),
         {kSceneField, halfOverField, kGreen & 0xFFFFFF}},
        {"a 32-bit BMP with an alpha mask", "CHARA\\SORA.BMP",
         testsupport::BmpTheGameShows(testsupport::AuthorBmpV5(width, kBand, Bands(kClear, kHalfWhite, kGreen))),
         {kSceneField, halfOverField, kGreen & 0xFFFFFF}},
        {"an opaque PNG, made into an ELG", "CHARA\\SORA.ELG",
         testsupport::ElgFromPng(testsupport::AuthorPng(width, kBand, Bands(0xFFFF0000u, 0xFFFFFFFFu, kGreen))),
         {0xFF0000, 0xFFFFFF, kGreen & 0xFFFFFF}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SavedStartupGlobals saved;
        const std::string name = std::string(row.file).replace(5, 1, "/");
        SceneProgram scene("TgsStageClearCharacter" + std::to_string(&row - rows),
                           "*start\n.line\n[Background \"BG/FIELD.ELG\", 0]\n[Character 0, \"" + name +
                               "\", 0, 0, 0, 0]\nAAA[EndMessage]\n",
                           [&](GameFolder& game) { testsupport::WriteFile(game.Game() + row.file, row.bytes); });
        ASSERT_EQ(0, scene.program.start);
        ASSERT_EQ(0, scene.program.scripts);
        scene.App().AppCfg().bytes[24] = 1;
        std::uint32_t shown[3] = {};
        ReadLineByLine(
            scene, 1,
            [](TgsFrame& frame, int) {
                TgsMessageWindow* const window = frame.MessageWindow(0);
                return window && window->Text() && std::strcmp(window->Text(), "AAA") == 0;
            },
            [&](TgsFrame& frame, int) {
                for (int band = 0; band < 3; ++band) shown[band] = ScreenPixel(frame, band * kBand + kBand / 2, kBand / 2);
            });
        ASSERT_EQ(kStepYielded, scene.Play());
        EXPECT_EQ(0u, scene.MainWord("first")) << "the scene ran to its end";
        EXPECT_EQ(row.shown[0], shown[0]) << std::hex << "the clear band";
        EXPECT_TRUE(Near(shown[1], row.shown[1])) << std::hex << "the half-covering band: " << shown[1]
                                                  << ", expected about " << row.shown[1];
        EXPECT_EQ(row.shown[2], shown[2]) << std::hex << "the opaque band";
    }
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
}  // namespace gameapptest
