// What the scenario frame asks of the started program itself: the voice table names a voiced
// line's speaker, whose frame image the message window then shows; and the program's frame
// skipping is off while the frame runs a screen transition.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/app/application.h"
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
