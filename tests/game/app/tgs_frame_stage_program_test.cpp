// What the scenario frame asks of the started program itself: the voice table names a voiced
// line's speaker, whose frame image the message window then shows; the installed faces serve
// the in-text face change (op 28), "user" naming the player's face; and the program's frame
// skipping is off while the frame runs a screen transition.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/app/application.h"
#include "graphics/text/font_list.h"
#include "scenario/text/tgs_message_window.h"
#include "scenario/tgs/tgs_frame.h"
#include "tests/game/app/scene_program.h"
#include "tests/support/tgs_screen_archive.h"
#include "tools/content/content_files.h"
#include "tools/content/voice_table_writer.h"

namespace gameapptest {
namespace {

constexpr int kSettleFrames = 30;

// Pixels of the message window's column at x = 512 in the frame image's colour.
int FramePixels(TgsFrame& frame, int image) {
    const std::uint32_t colour = testsupport::TgsScreenArchive::kFrameColours[image] & 0xFFFFFF;
    int count = 0;
    for (std::int32_t y = 400; y < 576; ++y) count += ScreenPixel(frame, 512, y) == colour;
    return count;
}

TEST(TgsFrameStageProgram, AVoicedSpeakersWindowShowsTheSpeakersFrameImage) {
    SavedStartupGlobals saved;
    // The third voice of the table speaks the first line: frame image 3. The second line has no
    // voice: frame image 0 again.
    SceneProgram scene("TgsStageVoiceFrame",
                       "*start\n.line\n[35 \"BG/FIELD.ELG\", 0]\n[25 \"SORA\", \"V_C01\"]AAA[16]\n"
                       ".line\n[25 \"SORA\"]BBB[16]\n",
                       [](GameFolder& game) {
                           testsupport::VoiceInf table;
                           table.folder = "OGG";
                           for (const char* name : {"A", "B", "C"}) {
                               testsupport::VoiceInfVoice voice;
                               voice.fileName = name;
                               voice.names = {std::string("V_") + name + "01"};
                               table.voices.push_back(voice);
                           }
                           testsupport::WriteFile(game.Game() + "SCRIPT\\VOICEINF.DAT", table.Bytes());
                       });
    ASSERT_EQ(0, scene.program.start);
    ASSERT_EQ(0, scene.program.scripts);
    scene.App().AppCfg().bytes[24] = 1;
    int shown[2] = {-1, -1};
    int pixels[2] = {0, 0};
    int stage = 0;
    int settled = 0;
    KeyPress enter{scene.program, VK_RETURN};
    scene.program.AddFrameHand([&] {
        TgsFrame* const frame = TgsFrame::Current();
        if (!frame || !frame->Screen()) return false;
        TgsMessageWindow* const window = frame->MessageWindow(0);
        const char* text = window ? window->Text() : nullptr;
        const int line = stage;
        if (line > 1) return true;
        if (!text || std::strcmp(text, line == 0 ? "AAA" : "BBB") != 0 || ++settled < kSettleFrames) return false;
        const int image = line == 0 ? 3 : 0;
        shown[line] = frame->Placement(0).frameImageShown;
        pixels[line] = FramePixels(*frame, image);
        if (line == 1) {
            scene.program.KeyDown(kFastForwardKey);
            ++stage;
            return true;
        }
        if (!enter.Step()) return false;
        settled = 0;
        ++stage;
        return false;
    });
    ASSERT_EQ(kStepYielded, scene.Play());
    EXPECT_EQ(0u, scene.MainWord("first")) << "the scene ran to its end";
    EXPECT_EQ(3, shown[0]) << "the voiced line: the third voice's frame image";
    EXPECT_GT(pixels[0], 0) << "its colour in the window";
    EXPECT_EQ(0, shown[1]) << "the line without a voice";
    EXPECT_GT(pixels[1], 0);
}

// The lower third of the screen.
std::vector<std::uint32_t> WindowArea(TgsFrame& frame) {
    std::vector<std::uint32_t> pixels;
    for (std::int32_t y = 400; y < 576; ++y)
        for (std::int32_t x = 0; x < 1024; ++x) pixels.push_back(ScreenPixel(frame, x, y));
    return pixels;
}

int Differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    if (a.size() != b.size() || a.empty()) return -1;
    int count = 0;
    for (std::size_t i = 0; i < a.size(); ++i) count += a[i] != b[i];
    return count;
}

// An installed Japanese TrueType face whose name holds the word, as the game lists them.
std::string InstalledFace(const char* word) {
    FontList list;
    const HDC dc = GetDC(nullptr);
    list.Enumerate(dc, kFontListTrueTypeOnly | kFontListNoVertical | kFontListCharSetOnly, SHIFTJIS_CHARSET);
    ReleaseDC(nullptr, dc);
    for (std::int32_t i = 0; i < list.Count(); ++i) {
        const std::string name = list.At(i).lfFaceName;
        if (name.find(word) != std::string::npos) return name;
    }
    return "";
}

TEST(TgsFrameStageProgram, TheInTextFaceChangeDrawsTheFaceAndUserThePlayersFace) {
    SavedStartupGlobals saved;
    const std::string gothic = InstalledFace("Gothic");
    const std::string mincho = InstalledFace("Mincho");
    ASSERT_FALSE(gothic.empty());
    ASSERT_FALSE(mincho.empty());
    ASSERT_LT(mincho.size(), 32u);
    // The same characters three times: in the player's face (Mincho here), in Gothic by op 28
    // (the list's first face is not installed), and after op 28 went to Gothic, back in the
    // player's face by "user".
    const std::string text = "永永永永永永永永";
    SceneProgram scene("TgsStageFace",
                       "*start\n.line\n[35 \"BG/FIELD.ELG\", 0]\n" + text + "[16]\n" +
                           ".line\n[28 _, _, _, \"NoSuchFace, " + gothic + "\"]" + text + "[16]\n" +
                           ".line\n[28 _, _, _, \"" + gothic + "\"][28 _, _, _, \"user\"]" + text + "[16]\n");
    ASSERT_EQ(0, scene.program.start);
    ASSERT_EQ(0, scene.program.scripts);
    scene.App().AppCfg().bytes[24] = 1;
    std::memcpy(&scene.App().AppCfg().bytes[36], mincho.c_str(), mincho.size() + 1);
    std::vector<std::uint32_t> lines[3];
    int stage = 0;
    int settled = 0;
    KeyPress enter{scene.program, VK_RETURN};
    scene.program.AddFrameHand([&] {
        TgsFrame* const frame = TgsFrame::Current();
        if (!frame || !frame->Screen() || stage > 2) return stage > 2;
        // Each line runs on to its wait within one frame: its number is the line shown.
        TgsMessageWindow* const window = frame->MessageWindow(0);
        if (!window || !window->Text() || frame->Scenario().readFlagNumber != stage) return false;
        if (++settled < kSettleFrames) return false;
        if (lines[stage].empty()) lines[stage] = WindowArea(*frame);
        if (stage == 2) {
            scene.program.KeyDown(kFastForwardKey);
            ++stage;
            return true;
        }
        if (!enter.Step()) return false;
        settled = 0;
        ++stage;
        return false;
    });
    ASSERT_EQ(kStepYielded, scene.Play());
    EXPECT_EQ(0u, scene.MainWord("first")) << "the scene ran to its end";
    // The wait cursor's animation (16 x 16) may stand at another cell.
    constexpr int kCursor = 16 * 16;
    const int changed = Differing(lines[0], lines[1]);
    const int user = Differing(lines[0], lines[2]);
    EXPECT_GT(changed, kCursor) << "op 28's face draws the text in Gothic";
    EXPECT_GE(user, 0);
    EXPECT_LE(user, kCursor) << "\"user\" draws it in the player's face again";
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
        scene.program.KeyDown(kFastForwardKey);
        return true;
    });
    ASSERT_EQ(kStepYielded, scene.Play());
    scene.App().FrameRate().SetSkipEnabled(false);
    EXPECT_EQ(0u, scene.MainWord("first")) << "the scene ran to its end";
    EXPECT_GT(transitionFrames, 0) << "the flash's cross-fades ran";
    EXPECT_EQ(0, skippingInTransition) << "frames of the flash with frame skipping on";
    EXPECT_TRUE(skippingAtText) << "frame skipping is on again after the flash";
}

}  // namespace
}  // namespace gameapptest
