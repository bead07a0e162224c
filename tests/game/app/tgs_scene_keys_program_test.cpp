// The keys a program test posts reach the scene as one chord even when focus leaves the game
// window between their post and the frame that reads them: the deactivation lets go of every key
// the input manager holds, so Shift+F1 posted before and read after reads as F1 alone, a quick
// load of an empty slot. Beside other tests' games this happens by chance; here a window of this
// thread takes the foreground at that moment on purpose.
#include <gtest/gtest.h>

#include <string>

#include "scenario/tgs/tgs_frame.h"
#include "scenario/text/tgs_message_window.h"
#include "tests/game/app/scene_program.h"

namespace gameapptest {
namespace SORAHANE_TEST_FILE {
namespace {

constexpr int kSettleFrames = 30;

struct ThiefWindow {
    ThiefWindow()
        : handle(CreateWindowExA(WS_EX_TOPMOST, "STATIC", "thief", WS_POPUP | WS_VISIBLE, 0, 0, 32, 32, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr)) {}
    ~ThiefWindow() {
        if (handle) DestroyWindow(handle);
    }
    ThiefWindow(const ThiefWindow&) = delete;
    ThiefWindow& operator=(const ThiefWindow&) = delete;
    HWND handle;
};

TEST(TgsSceneKeysProgram, AChordWhoseWindowLostFocusBeforeItWasReadIsPostedAgain) {
    SavedStartupGlobals saved;
    SceneProgram scene("TgsSceneKeys", "*start\n.line\n[35 \"BG/FIELD.ELG\", 0]\nAAA[16]\n");
    ASSERT_EQ(0, scene.program.start);
    ASSERT_EQ(0, scene.program.scripts);
    scene.App().AppCfg().bytes[24] = 1;
    ThiefWindow thief;
    ASSERT_NE(nullptr, thief.handle);
    QuickSaveAndLoad quick(scene);
    std::uint32_t deactivationsBefore = 0;
    std::uint32_t deactivationsAfter = 0;
    bool stolen = false;
    int stage = 0;
    int settled = 0;
    scene.program.AddFrameHand([&] {
        TgsFrame* const frame = TgsFrame::Current();
        if (!frame || !frame->Screen()) return false;
        switch (stage) {
        case 0: {  // the line waits
            TgsMessageWindow* const window = frame->MessageWindow(0);
            if (!window || !window->Text() || !*window->Text() || ++settled < kSettleFrames) return false;
            break;
        }
        case 1: {  // Shift+F1 saves and F1 loads; focus goes once right after Shift+F1 went in
            const bool done = quick.Step();
            if (!stolen && quick.save.down) {
                deactivationsBefore = scene.program.Deactivations();
                SetForegroundWindow(thief.handle);
                deactivationsAfter = scene.program.Deactivations();
                stolen = true;
            }
            if (!done) return false;
            break;
        }
        default: return ReadToTheEnd(scene, stage);
        }
        ++stage;
        return false;
    });
    ASSERT_EQ(kStepYielded, scene.Play());
    ASSERT_TRUE(stolen) << "the chord was never posted";
    EXPECT_LT(deactivationsBefore, deactivationsAfter)
        << "the thief window took the foreground without deactivating the game window";
    ExpectLoadedOnceAndEnded(scene);
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
}  // namespace gameapptest
