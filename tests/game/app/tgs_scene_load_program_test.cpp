// A loaded game in the started program resumes where it was saved, once: the resumed run reads
// its line again only to reach the saved wait, so the line after the load is shown alone, in the
// window and in the history, and a line that changes windows before its wait hands none of its
// parts over again; a game saved at a choice waits at that choice again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/image/image.h"
#include "graphics/interfaces/screen_buffer.h"
#include "graphics/sprites/canvas.h"
#include "scenario/text/tgs_message_window.h"
#include "scenario/tgs/text_history_store.h"
#include "tests/game/app/scene_program.h"
#include "tests/support/label_loop_animation.h"
#include "tools/content/content_files.h"

namespace gameapptest {
namespace SORAHANE_TEST_FILE {
namespace {

// Frames a shown line is left to settle before the next key, and frames after a load (its
// notice and the rebuilt screen's cross-fade).
constexpr int kSettleFrames = 30;
constexpr int kSettleFramesAfterLoad = 120;

std::string WindowText(TgsFrame& frame, std::int32_t index = 0) {
    TgsMessageWindow* const window = frame.MessageWindow(index);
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
            if (!quick.Step()) return false;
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
            return ReadToTheEnd(scene, stage);
        }
        }
        ++stage;
        return false;
    });
    ASSERT_EQ(kStepYielded, scene.Play());
    EXPECT_EQ(5, stage) << "the hand stopped at this stage";
    ExpectLoadedOnceAndEnded(scene);
    EXPECT_EQ("AAA", firstLine);
    EXPECT_EQ("AAA", resumedWindow) << "the rebuilt window shows the saved line";
    EXPECT_EQ(0u, bufferAfterResume) << "nothing of the line read again waits for the next message";
    EXPECT_EQ("BBB", nextLine);
    EXPECT_EQ("BBB", nextHistory);
    EXPECT_FALSE(nextHistoryNamed) << "the saved line's speaker does not name the next line";
}

// What page 0 shows at (1, 1), where the page's animation draws: the page's canvas rendered.
std::uint32_t PagePixel(TgsFrame& frame) {
    ScreenBuffer* const page = frame.PageScreen(0);
    Canvas* const canvas = page ? page->GetCanvas() : nullptr;
    Image out;
    if (!canvas || out.Create(TgsFrame::kScreenWidth, TgsFrame::kScreenHeight, 32, 0) != 0 ||
        canvas->Render(&out, 0, 0, true) != 0) {
        return 0xFFFFFFFFu;
    }
    return reinterpret_cast<const std::uint32_t*>(out.Row(1))[1] & 0xFFFFFF;
}

// Whether a pixel of the page is one of the animation's pictures, red and blue drawn by turns.
bool AnimationShows(std::uint32_t pixel) { return pixel == 0xFF0000u || pixel == 0x0000FFu; }

// A page whose animation runs (68, then 70, in the line before the one saved: the load resumes at
// the saved line, named by its read flag, and does not run them again) is saved at the next
// line's wait and loaded: the loaded page shows the animation again, not the black its start
// cleared the page to. The animation's pictures come from its loader thread, so each look waits
// for them (up to the scene's frame limit), not for a count of frames.
TEST(TgsSceneLoadProgram, ARunningBackgroundAnimationShowsAgainAfterALoad) {
    SavedStartupGlobals saved;
    SceneProgram scene("TgsSceneLoadAnime",
                       "*start\n.line\n[68 \"LABEL.QAD\", 0, 0]\n[70 0]\n.line\n[12 1][25 \"SORA\"]AAA[16]\n",
                       [](GameFolder& game) { testsupport::WriteLabelLoopAnimation(game.Game()); });
    ASSERT_EQ(0, scene.program.start);
    ASSERT_EQ(0, scene.program.scripts);
    scene.App().AppCfg().bytes[24] = 1;
    QuickSaveAndLoad quick(scene);
    std::uint32_t before = 0;
    std::uint32_t after = 0;
    int stage = 0;
    int settled = 0;
    scene.program.AddFrameHand([&] {
        TgsFrame* const frame = TgsFrame::Current();
        if (!frame || !frame->Screen()) return false;
        switch (stage) {
        case 0:  // the line waits over the running animation: saved and loaded
            if (WindowText(*frame).empty() || ++settled < kSettleFrames) return false;
            before = PagePixel(*frame);
            if (!AnimationShows(before)) return false;
            break;
        case 1:
            if (!quick.Step()) return false;
            settled = 0;
            break;
        case 2:
            if (frame->Modes().resuming || ++settled < kSettleFramesAfterLoad) return false;
            after = PagePixel(*frame);
            if (!AnimationShows(after)) return false;
            return ReadToTheEnd(scene, stage);
        }
        ++stage;
        return false;
    });
    ASSERT_EQ(kStepYielded, scene.Play());
    EXPECT_EQ(3, stage) << "the hand stopped at this stage";
    ExpectLoadedOnceAndEnded(scene);
    EXPECT_TRUE(AnimationShows(before)) << std::hex << before << " before the load";
    EXPECT_TRUE(AnimationShows(after)) << std::hex << after << " after the load";
}

// The history's text lines, oldest first.
std::vector<std::string> HistoryLines(TgsFrame& frame) {
    std::vector<const HistoryEntry*> lines;
    for (std::int32_t i = 0; i < frame.History().Count(); ++i) {
        const HistoryEntry* entry = frame.History().Entry(i);
        if (entry && entry->kind == TextHistoryStore::kTextLine) lines.push_back(entry);
    }
    std::sort(lines.begin(), lines.end(),
              [](const HistoryEntry* a, const HistoryEntry* b) { return a->sequence < b->sequence; });
    std::vector<std::string> texts;
    for (const HistoryEntry* entry : lines) texts.push_back(entry->message.c_str());
    return texts;
}

// A line that hands its first part to window 0 and its second to window 1 is saved at its wait:
// read again after the load, its first part reaches neither a window nor the history once more.
TEST(TgsSceneLoadProgram, ALineThatChangesWindowsBeforeItsWaitIsNotHandedOverAgainAfterALoad) {
    SavedStartupGlobals saved;
    SceneProgram scene("TgsSceneLoadWindows",
                       "*start\n.line\n[35 \"BG/FIELD.ELG\", 0]\nAAA[22 1]BBB[16]\n.line\nCCC[16]\n");
    ASSERT_EQ(0, scene.program.start);
    ASSERT_EQ(0, scene.program.scripts);
    scene.App().AppCfg().bytes[24] = 1;
    QuickSaveAndLoad quick(scene);
    std::vector<std::string> savedWindows;
    std::vector<std::string> savedHistory;
    std::vector<std::string> resumedWindows;
    std::vector<std::string> resumedHistory;
    int stage = 0;
    int settled = 0;
    scene.program.AddFrameHand([&] {
        TgsFrame* const frame = TgsFrame::Current();
        if (!frame || !frame->Screen()) return false;
        switch (stage) {
        case 0:  // the line waits with its two parts shown: it is saved and loaded
            if (WindowText(*frame, 1).empty() || ++settled < kSettleFrames) return false;
            savedWindows = {WindowText(*frame, 0), WindowText(*frame, 1)};
            savedHistory = HistoryLines(*frame);
            break;
        case 1:
            if (!quick.Step()) return false;
            settled = 0;
            break;
        case 2:  // the resumed line waits again: look, then read on to the end
            if (frame->Modes().resuming || ++settled < kSettleFramesAfterLoad) return false;
            resumedWindows = {WindowText(*frame, 0), WindowText(*frame, 1)};
            resumedHistory = HistoryLines(*frame);
            return ReadToTheEnd(scene, stage);
        }
        ++stage;
        return false;
    });
    ASSERT_EQ(kStepYielded, scene.Play());
    EXPECT_EQ(3, stage) << "the hand stopped at this stage";
    ExpectLoadedOnceAndEnded(scene);
    const std::vector<std::string> parts = {"AAA", "BBB"};
    EXPECT_EQ(parts, savedWindows);
    EXPECT_EQ(parts, savedHistory);
    EXPECT_EQ(parts, resumedWindows) << "each window shows its own part again";
    EXPECT_EQ(parts, resumedHistory) << "the first part is not in the history twice";
}

// The choice list is no part the keys reach until one is focused: Down focuses its first row,
// Enter takes it. One step a frame; true once Enter went down and up again.
struct TakeTheFirstChoice {
    bool Step() {
        if (!focused) {
            focused = down.Step();
            return false;
        }
        if (!enter.Step()) return false;
        focused = false;
        return true;
    }
    KeyPress down;
    KeyPress enter;
    bool focused = false;
};

TEST(TgsSceneLoadProgram, AGameSavedAtAChoiceShowsTheChoiceAgainAndTakesIt) {
    SavedStartupGlobals saved;
    SceneProgram scene("TgsSceneLoadChoice",
                       "*start\n.line\n[35 \"BG/FIELD.ELG\", 0]\n"
                       "Which?[13 _, \"LEFT\", \"RIGHT\", _, _, _, _, _, _, 0]\n[17]\n"
                       ".line\nBBB[16]\n");
    ASSERT_EQ(0, scene.program.start);
    ASSERT_EQ(0, scene.program.scripts);
    scene.App().AppCfg().bytes[24] = 1;
    const std::string quickSave = scene.Engine().Saves().FilePath(11, 0);
    DeleteFileA(quickSave.c_str());

    const auto inChoiceWait = [](TgsFrame& frame) {
        return frame.ChoiceCount() > 0 && frame.clickCatcherEnabled == 0 && !frame.Modes().resuming;
    };
    KeyPress enter{scene.program, VK_RETURN};
    KeyPress load{scene.program, VK_F1};
    TakeTheFirstChoice take{{scene.program, VK_DOWN}, {scene.program, VK_RETURN}};
    int choiceWaits = 0;
    std::int32_t rowsAfterLoad = -1;
    std::string questionAfterLoad;
    std::string afterChoice[2];
    int stage = 0;
    int settled = 0;
    scene.program.AddFrameHand([&] {
        TgsFrame* const frame = TgsFrame::Current();
        if (!frame || !frame->Screen()) return false;
        switch (stage) {
        case 0:  // the question waits for its click
            if (WindowText(*frame).empty() || ++settled < kSettleFrames) return false;
            if (enter.Step()) break;
            return false;
        case 1:  // the choice waits: the game is saved to quick slot 0, as its button does
            if (!inChoiceWait(*frame)) return false;
            ++choiceWaits;
            settled = 0;
            if (scene.Engine().WriteSaveFile(11, 0) != 0) return true;
            break;
        case 2:  // and the first choice is taken
            if (++settled < kSettleFrames) return false;
            if (take.Step()) break;
            return false;
        case 3:  // the next line waits: F1 loads the game saved at the choice
            if (WindowText(*frame) != "BBB" || !testsupport::FileExists(quickSave)) return false;
            afterChoice[0] = WindowText(*frame);
            break;
        case 4:
            if (!load.Step()) return false;
            settled = 0;
            break;
        case 5:  // the loaded game waits at its choice again, under the saved question
            if (scene.MainWord("loaded") != 0 || !inChoiceWait(*frame)) return false;
            if (++settled < kSettleFramesAfterLoad) return false;
            ++choiceWaits;
            questionAfterLoad = WindowText(*frame);
            if (frame->ChoiceList()) rowsAfterLoad = frame->ChoiceList()->RowCount();
            settled = 0;
            break;
        case 6:
            if (take.Step()) break;
            return false;
        case 7:
            if (WindowText(*frame) == "Which?") return false;
            afterChoice[1] = WindowText(*frame);
            return ReadToTheEnd(scene, stage);
        }
        ++stage;
        return false;
    });
    ASSERT_EQ(kStepYielded, scene.Play());
    EXPECT_EQ(8, stage) << "the hand stopped at this stage";
    EXPECT_EQ(2, choiceWaits) << "the choice before the save and again after the load";
    EXPECT_EQ(2, rowsAfterLoad) << "both choices are shown again";
    EXPECT_EQ("Which?", questionAfterLoad) << "the saved question, once";
    ExpectLoadedOnceAndEnded(scene);
    EXPECT_EQ("BBB", afterChoice[0]) << "the line after the choice";
    EXPECT_EQ("BBB", afterChoice[1]) << "the line after the choice taken after the load, alone";
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
}  // namespace gameapptest
