// A loaded game in the started program resumes where it was saved, once: the resumed run reads
// its line again only to reach the saved wait, so the line after the load is shown alone, in the
// window and in the history.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "scenario/text/tgs_message_window.h"
#include "scenario/tgs/text_history_store.h"
#include "tests/game/app/scene_program.h"
#include "tools/content/content_files.h"

namespace gameapptest {
namespace {

// Frames a shown line is left to settle before the next key, and frames after a load (its
// notice and the rebuilt screen's cross-fade).
constexpr int kSettleFrames = 30;
constexpr int kSettleFramesAfterLoad = 120;

std::string WindowText(TgsFrame& frame) {
    TgsMessageWindow* const window = frame.MessageWindow(0);
    return window && window->Text() ? std::string(window->Text()) : std::string();
}

// The newest text line of the history.
const HistoryEntry* NewestTextLine(TgsFrame& frame) {
    const HistoryEntry* newest = nullptr;
    for (std::int32_t i = 0; i < frame.History().Count(); ++i) {
        const HistoryEntry* entry = frame.History().Entry(i);
        if (entry && entry->kind == TextHistoryStore::kTextLine && (!newest || entry->sequence > newest->sequence))
            newest = entry;
    }
    return newest;
}

TEST(TgsSceneLoadProgram, TheLineAfterALoadIsTheNextLineAloneInTheWindowAndTheHistory) {
    SavedStartupGlobals saved;
    SceneProgram scene("TgsSceneLoadLine",
                       "*start\n.line\n[35 \"BG/FIELD.ELG\", 0]\n[25 \"SORA\"]AAA[16]\n.line\nBBB[16]\n");
    ASSERT_EQ(0, scene.program.start);
    ASSERT_EQ(0, scene.program.scripts);
    // Text not read yet shows whole at once: one press of Enter (action 4) ends a line's wait.
    scene.App().AppCfg().bytes[24] = 1;
    QuickSaveAndLoad quick(scene);
    KeyPress enter{scene.program, VK_RETURN};
    std::string firstLine;
    std::string resumedWindow;
    std::uint32_t bufferAfterResume = 0xFFFFFFFFu;
    std::string nextLine;
    std::string nextHistory;
    bool nextHistoryNamed = true;
    int stage = 0;
    int settled = 0;
    scene.program.AddFrameHand([&] {
        TgsFrame* const frame = TgsFrame::Current();
        if (!frame || !frame->Screen()) return false;
        switch (stage) {
        case 0:  // the first line waits: it is saved and loaded
            if (WindowText(*frame).empty() || ++settled < kSettleFrames) return false;
            firstLine = WindowText(*frame);
            break;
        case 1:  // MAIN read the save and the first line waits again
            if (!quick.Step(*frame)) return false;
            settled = 0;
            break;
        case 2:
            if (frame->Modes().resuming || ++settled < kSettleFramesAfterLoad) return false;
            resumedWindow = WindowText(*frame);
            bufferAfterResume = frame->Executor().outputLength;
            enter.Step();
            break;
        case 3:
            enter.Step();
            break;
        case 4: {  // the next line waits: look, then read on to the end
            const std::string text = WindowText(*frame);
            if (text == firstLine) return false;
            nextLine = text;
            if (const HistoryEntry* entry = NewestTextLine(*frame)) {
                nextHistory = entry->message.c_str();
                nextHistoryNamed = entry->hasName;
            }
            scene.program.KeyDown(kFastForwardKey);
            ++stage;
            return true;
        }
        }
        ++stage;
        return false;
    });
    ASSERT_EQ(kStepYielded, scene.Play());
    EXPECT_EQ(5, stage) << "the hand stopped at this stage";
    EXPECT_EQ(2u, scene.MainWord("first")) << "the first run ended for the load";
    EXPECT_EQ(0u, scene.MainWord("loaded"));
    EXPECT_EQ(0u, scene.MainWord("second")) << "the scene ran to its end after the load";
    EXPECT_EQ("AAA", firstLine);
    EXPECT_EQ("AAA", resumedWindow) << "the rebuilt window shows the saved line";
    EXPECT_EQ(0u, bufferAfterResume) << "nothing of the line read again waits for the next message";
    EXPECT_EQ("BBB", nextLine);
    EXPECT_EQ("BBB", nextHistory);
    EXPECT_FALSE(nextHistoryNamed) << "the saved line's speaker does not name the next line";
}

}  // namespace
}  // namespace gameapptest
