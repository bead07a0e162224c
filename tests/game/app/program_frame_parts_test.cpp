// Where the TGS frame's own parts stay when its page changes and "[s" blocks move its screen's
// canvas to another screen (255 modes 0 and 2 swap the canvases) and release the screen it went
// to, in a started game under the delete that poisons freed memory: its windows, choice list and
// bar stay on its screen and show there, a choice whose rows cannot be made ends the run, and the
// moved canvas lets go of the frozen page's snapshot it shows. Nothing reads a freed canvas or
// snapshot, and the game runs on to MAIN's end.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/commands/device_command_services.h"
#include "graphics/device/screen_device.h"
#include "graphics/interfaces/screen_buffer.h"
#include "graphics/sprites/canvas.h"
#include "graphics/sprites/sprite.h"
#include "scenario/text/tgs_message_window.h"
#include "scenario/tgs/text_history_store.h"
#include "scenario/tgs/tgs_frame.h"
#include "scenario/ui/ui_part.h"
#include "tests/game/app/frame_scene.h"
#include "tests/support/tgs_screen_archive.h"
#include "tools/content/tob_writer.h"

namespace gameapptest {
namespace SORAHANE_TEST_FILE {
namespace {

using testsupport::TobCondition;
using testsupport::TobOperand;

// Frames a shown line is left to settle, and frames the hand waits for it at most.
constexpr int kSettleFrames = 30;
constexpr int kPatience = 600;

constexpr int kSettleFramesAfterLoad = 120;

// The priority the frame gives its own parts.
constexpr std::int32_t kOwnPartsPriority = 9900;
// The five windows, the history window, the choice list and the bar sprite.
constexpr int kFramePartsWithAList = 8;

// The frame's parts that stand in a sprite list or would go back into one: the windows (the five
// and the history window) and the choice list that take a priority, which only a part with a list
// does, and the bar sprite.
int FramePartsWithAList(TgsFrame& frame) {
    int count = 0;
    auto window = [&count](TgsWindowView* view) {
        TgsMessageWindow* const part = view ? view->Window() : nullptr;
        count += part && part->SetPriority(kOwnPartsPriority, 0, false) == 0;
    };
    for (std::int32_t i = 0; i < TgsFrame::kWindowCount; ++i) window(frame.WindowView(i));
    window(frame.HistoryWindowView());
    UiPart* const choices = frame.ChoiceList() ? frame.ChoiceList()->Part() : nullptr;
    count += choices && choices->SetPriority(kOwnPartsPriority, 0, false) == 0;
    count += frame.BarSprite() && frame.BarSprite()->List() != nullptr;
    return count;
}

// The frame's screen S has a canvas without an overlay list. A block swaps S's canvas with P's, a
// block gives S another partner (the frame lets go of P) and a block releases P, and with P the
// canvas S showed at the opening. The frame's windows, choice list and bar stay in S's list
// through all of it: at the line after the blocks every one of them stands in the list of the
// canvas S shows. The end of the scene takes the parts down.
TEST(ProgramFrameParts, TheFramesPartsStayOnItsScreenThroughASwapAndTheReleaseOfThePartner) {
    const struct {
        const char* what;
        std::int32_t swapMode;
    } rows[] = {
        {"255 mode 0: the canvases alone", 0},
        {"255 mode 2: the canvases, then the backgrounds back", 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SavedStartupGlobals saved;
        testsupport::TobWriter tob;
        tob.Label("start");
        tob.Inline(Block("cmd cmd:255, var:2, var:8\n"));
        tob.Inline(Block("cmd cmd:253, var:4, var:9\n"));
        tob.Inline(Block("cmd cmd:243, var:6, var:7\n"));
        tob.Text("AAA");
        tob.Instruction(16, TobCondition::Always(), {});
        FrameScene frame(std::string("FramePartsList") + std::to_string(row.swapMode),
                         ThreeScreens("canvasOnlyArgs", row.swapMode), tob);
        int stage = 0;
        int waited = 0;
        int inLists = -1;
        bool inShownList = false;
        frame.scene.program.AddFrameHand([&] {
            TgsFrame* const current = TgsFrame::Current();
            TgsMessageWindow* const window = current ? current->MessageWindow(0) : nullptr;
            const bool shown = window && window->Text() && window->Text()[0] != 0;
            if (!current || (!shown && ++waited < kPatience) || ++waited < kSettleFrames) return false;
            inLists = FramePartsWithAList(*current);
            Canvas* const canvas = current->Screen() ? current->Screen()->GetCanvas() : nullptr;
            inShownList = canvas && current->BarSprite() && current->BarSprite()->List() == canvas->Overlay();
            return ReadToTheEnd(frame.scene, stage);
        });
        frame.Play();
        EXPECT_EQ(kFramePartsWithAList, inLists) << "the frame's sprites in a list at the line after the blocks";
        EXPECT_TRUE(inShownList) << "the bar in the list S's canvas draws over the page";
        EXPECT_EQ(0u, frame.scene.MainWord("made"));
        EXPECT_EQ(1, frame.Var(8)) << "255 in the block";
        EXPECT_EQ(0, frame.Var(9)) << "253 in the block";
        EXPECT_EQ(0, frame.Var(7)) << "243 of P, which the frame no longer holds";
        EXPECT_EQ(0u, frame.scene.MainWord("first")) << "the scene ran to its end";
    }
}

// What S's picture shows at the choice: the message window's frame and a face of row 0.
struct ShownParts {
    bool window = false;
    bool row = false;
};

ShownParts ShownOnTheScreen(TgsFrame& frame) {
    ShownParts shown;
    TgsWindowView* const view = frame.WindowView(0);
    if (Sprite* const sprite = view ? view->PartSprite() : nullptr) {
        shown.window = ScreenPixel(frame, sprite->X() + 2, sprite->Y() + 2) ==
                       (testsupport::TgsScreenArchive::kFrameColours[0] & 0xFFFFFF);
    }
    if (Sprite* const row = frame.ChoiceList() ? frame.ChoiceList()->RowSprite(0) : nullptr) {
        // The face's three cells are greys 0x30, 0x50 and 0x70 (normal, hover, pressed).
        const std::uint32_t pixel = ScreenPixel(frame, row->X() + 2, row->Y() + 2);
        shown.row = pixel == 0x303030 || pixel == 0x505050 || pixel == 0x707070;
    }
    return shown;
}

bool InChoiceWait(TgsFrame& frame) {
    return frame.ChoiceCount() > 0 && frame.clickCatcherEnabled == 0 && !frame.Modes().resuming;
}

// The choice taken in the newest choice entry of the history (-1 none).
std::int32_t TakenChoice(TgsFrame& frame) {
    for (std::int32_t i = frame.History().Count(); i-- > 0;) {
        const HistoryEntry* const entry = frame.History().Entry(i);
        if (entry && entry->kind == TextHistoryStore::kChoiceList) return entry->taken;
    }
    return -1;
}

// Row 0 taken as the player takes it from the keyboard: the list is no part the keys reach until
// one is focused, so Down focuses its first row and Enter takes it. (The program's mouse reads the
// system's buttons, which a test cannot press.) One step a frame; true once Enter is up again.
struct TakeRowZero {
    bool Step() {
        if (++settled < kSettleFrames) return false;
        if (!focused) {
            focused = down.Step();
            return false;
        }
        if (!enter.Step()) return false;
        focused = false;
        settled = 0;
        return true;
    }
    KeyPress down;
    KeyPress enter;
    bool focused = false;
    int settled = 0;
};

// S, P and Q have canvases without overlay lists, and P is S's partner. Before its question the
// scene moves S's canvas away: the frame's own page change (a cross by op 96 that op 94 waits for,
// or one of no time), or blocks that swap S's canvas with P's (255 mode 0), give S the partner Q
// and release P. At the choice S's picture shows the message window and the choice rows, and
// taking row 0 ends op 17 with that row. The game saved at the choice and loaded again shows both on
// S as well and takes row 0 again.
TEST(ProgramFrameParts, TheWindowAndTheChoiceShowOnTheFramesScreenAfterItsCanvasMoved) {
    const struct {
        const char* what;
        int move;  // 0 a cross of 300 ms, 1 a cross of no time, 2 the blocks
    } rows[] = {
        {"a page change by op 96 (300 ms) and op 94", 0},
        {"a page change of no time by op 96", 1},
        {"blocks: 255(S, 0), 253(S, Q), 243 of P", 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SavedStartupGlobals saved;
        testsupport::TobWriter tob;
        tob.Label("start");
        if (row.move == 2) {
            tob.Inline(Block("cmd cmd:255, var:2, var:8\n"));
            tob.Inline(Block("cmd cmd:253, var:4, var:9\n"));
            tob.Inline(Block("cmd cmd:243, var:6, var:7\n"));
        } else {
            tob.Instruction(96, TobCondition::Always(), {TobOperand::Number(row.move == 0 ? 300 : 0)});
            tob.Instruction(94, TobCondition::Always(), {TobOperand::Number(0)});
        }
        tob.Line();
        tob.Text("Which?");
        tob.Instruction(13, TobCondition::Always(),
                        {TobOperand::Omitted(), TobOperand::String("A"), TobOperand::String("B")});
        tob.Instruction(17, TobCondition::Always(), {});
        tob.Line();
        tob.Text("BBB");
        tob.Instruction(16, TobCondition::Always(), {});
        FrameScene frame(std::string("FrameChoiceShown") + std::to_string(row.move),
                         LoadingPrepare(ThreeScreens("canvasOnlyArgs", 0)), tob, LoadingAfter());
        SceneProgram& scene = frame.scene;
        scene.App().AppCfg().bytes[24] = 1;
        const std::string quickSave = scene.Engine().Saves().FilePath(11, 0);
        DeleteFileA(quickSave.c_str());
        KeyPress enter{scene.program, VK_RETURN};
        KeyPress load{scene.program, VK_F1};
        TakeRowZero take{{scene.program, VK_DOWN}, {scene.program, VK_RETURN}};
        ShownParts shown[2];
        // var:7 to var:9 at the first choice: the blocks' results.
        std::int32_t blockResults[3] = {-1, -1, -1};
        std::int32_t taken[2] = {-1, -1};
        int stage = 0;
        int settled = 0;
        scene.program.AddFrameHand([&] {
            TgsFrame* const current = TgsFrame::Current();
            if (!current || !current->Screen()) return false;
            switch (stage) {
            case 0:  // the question waits for its click
                if (FirstWindowText(*current).empty() || ++settled < kSettleFrames) return false;
                if (enter.Step()) break;
                return false;
            case 1:  // the choice waits: what S shows; the game is saved at it
                if (!InChoiceWait(*current) || ++settled < 2 * kSettleFrames) return false;
                shown[0] = ShownOnTheScreen(*current);
                for (int i = 0; i < 3; ++i) blockResults[i] = frame.Var(static_cast<std::uint32_t>(7 + i));
                if (scene.Engine().WriteSaveFile(11, 0) != 0) return true;
                break;
            case 2:  // row 0 is taken
            case 6:
                if (take.Step()) break;
                return false;
            case 3:  // the line after the choice: F1 loads the game saved at the choice
                if (FirstWindowText(*current) != "BBB" || !testsupport::FileExists(quickSave)) return false;
                taken[0] = TakenChoice(*current);
                break;
            case 4:
                if (!load.Step()) return false;
                settled = 0;
                break;
            case 5:  // the loaded game waits at its choice again
                if (frame.scene.MainWord("loaded") != 0 || !InChoiceWait(*current)) return false;
                if (++settled < kSettleFramesAfterLoad) return false;
                shown[1] = ShownOnTheScreen(*current);
                break;
            case 7:
                if (FirstWindowText(*current) != "BBB") return false;
                taken[1] = TakenChoice(*current);
                return ReadToTheEnd(scene, stage);
            }
            ++stage;
            return false;
        });
        frame.Play();
        EXPECT_EQ(8, stage) << "the hand stopped at this stage";
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i == 0 ? "the first run" : "after the load");
            EXPECT_TRUE(shown[i].window) << "the message window on S's picture";
            EXPECT_TRUE(shown[i].row) << "row 0 on S's picture";
            EXPECT_EQ(0, taken[i]) << "the choice taken";
        }
        EXPECT_EQ(0u, scene.MainWord("made"));
        EXPECT_EQ(2u, scene.MainWord("first")) << "the first run ended for the load";
        EXPECT_EQ(0u, scene.MainWord("loaded"));
        EXPECT_EQ(0u, scene.MainWord("second")) << "the loaded scene ran to its end";
        if (row.move == 2) {
            EXPECT_EQ(1, blockResults[1]) << "255 in the block";
            EXPECT_EQ(0, blockResults[2]) << "253 in the block";
            EXPECT_EQ(0, blockResults[0]) << "243 of P";
        }
    }
}

// A choice whose rows cannot be made ends the run with kRunChoiceWithoutRows, which the script
// reads in retTgsExp, in place of a wait on rows the player cannot see or click: a game without
// the row picture SYS/MS_SEL.ELG at op 13, and a game saved at a choice and loaded after the
// picture went, whose resumed op 17 finds no rows.
TEST(ProgramFrameParts, AChoiceWhoseRowsCannotBeMadeEndsTheRun) {
    const struct {
        const char* what;
        bool savedFirst;
    } rows[] = {
        {"no row picture at op 13", false},
        {"saved at the choice, loaded without the row picture", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SavedStartupGlobals saved;
        testsupport::TobWriter tob;
        tob.Label("start");
        tob.Line();
        tob.Text("Which?");
        tob.Instruction(13, TobCondition::Always(),
                        {TobOperand::Omitted(), TobOperand::String("A"), TobOperand::String("B")});
        tob.Instruction(17, TobCondition::Always(), {});
        tob.Line();
        tob.Text("BBB");
        tob.Instruction(16, TobCondition::Always(), {});
        FrameScene frame(std::string("FrameChoiceWithoutRows") + (row.savedFirst ? "1" : "0"),
                         LoadingPrepare(ThreeScreens("canvasOnlyArgs", 0)), tob, LoadingAfter());
        SceneProgram& scene = frame.scene;
        const std::string face = scene.program.game.Game() + "SYS\\MS_SEL.ELG";
        if (!row.savedFirst) ASSERT_TRUE(DeleteFileA(face.c_str()));
        scene.App().AppCfg().bytes[24] = 1;
        const std::string quickSave = scene.Engine().Saves().FilePath(11, 0);
        DeleteFileA(quickSave.c_str());
        KeyPress enter{scene.program, VK_RETURN};
        KeyPress load{scene.program, VK_F1};
        TakeRowZero take{{scene.program, VK_DOWN}, {scene.program, VK_RETURN}};
        int stage = 0;
        int settled = 0;
        scene.program.AddFrameHand([&] {
            TgsFrame* const current = TgsFrame::Current();
            if (!current || !current->Screen()) return false;
            switch (stage) {
            case 0:  // the question waits for its click
                if (FirstWindowText(*current).empty() || ++settled < kSettleFrames) return false;
                if (enter.Step()) break;
                return false;
            case 1:  // a choice that waits is saved, and row 0 taken
                if (!row.savedFirst) return true;
                if (!InChoiceWait(*current) || ++settled < 2 * kSettleFrames) return false;
                if (scene.Engine().WriteSaveFile(11, 0) != 0) return true;
                break;
            case 2:
                if (take.Step()) break;
                return false;
            case 3:  // the line after the choice: the row picture goes, and F1 loads the save
                if (FirstWindowText(*current) != "BBB" || !testsupport::FileExists(quickSave)) return false;
                if (!DeleteFileA(face.c_str())) return true;
                break;
            case 4:
                return load.Step();
            }
            ++stage;
            return false;
        });
        frame.Play();
        EXPECT_EQ(0u, scene.MainWord("made"));
        if (row.savedFirst) {
            EXPECT_EQ(2u, scene.MainWord("first")) << "the first run ended for the load";
            EXPECT_EQ(0u, scene.MainWord("loaded"));
            EXPECT_EQ(static_cast<std::uint32_t>(TgsFrame::kRunChoiceWithoutRows), scene.MainWord("second"))
                << "the loaded run at its choice";
        } else {
            EXPECT_EQ(static_cast<std::uint32_t>(TgsFrame::kRunChoiceWithoutRows), scene.MainWord("first"))
                << "the run at its choice";
        }
    }
}

// Page 0 shows FIELD frozen (op 41): S's canvas shows the frame's snapshot. A block swaps S's
// canvas with P's (255 mode 0), a block gives S another partner, and the scene ends, which thaws
// the page and frees the snapshot's pixels; MAIN then ends the frame (792), the snapshot with it,
// and redraws P's canvas (425, 428). P's canvas let go of the snapshot: it draws no freed picture
// and shows no background.
TEST(ProgramFrameParts, ACanvasABlockMovedLetsGoOfTheFrozenPagesSnapshot) {
    SavedStartupGlobals saved;
    testsupport::TobWriter tob;
    tob.Label("start");
    tob.Instruction(35, TobCondition::Always(), {TobOperand::String("BG/FIELD.ELG"), TobOperand::Number(0)});
    tob.Instruction(41, TobCondition::Always(), {TobOperand::Number(0), TobOperand::Number(0)});
    tob.Inline(Block("cmd cmd:255, var:2, var:8\n"));
    tob.Inline(Block("cmd cmd:253, var:4, var:9\n"));
    FrameScene frame("FrameSnapshot", ThreeScreens("screenArgs", 0), tob,
                     "cmd cmd:792, create, var:10\n"
                     "cmd cmd:425, var:1, var:11\n"
                     "cmd cmd:428, var:1, var:12\n");
    frame.Play();
    EXPECT_EQ(0u, frame.scene.MainWord("made"));
    EXPECT_EQ(1, frame.Var(8)) << "255 in the block";
    EXPECT_EQ(0, frame.Var(9)) << "253 in the block";
    EXPECT_EQ(0u, frame.scene.MainWord("first")) << "the scene ran to its end";
    EXPECT_EQ(0, frame.Var(11)) << "425 of P";
    EXPECT_EQ(0, frame.Var(12)) << "428 of P: repainted";
    ScreenDevice* const device = CommandScreenDevice();
    ASSERT_NE(nullptr, device);
    ScreenBuffer* const p = device->FindScreenBuffer(static_cast<std::uint32_t>(frame.Var(1)));
    ASSERT_TRUE(p && p->GetCanvas());
    Surface* background = nullptr;
    p->GetCanvas()->GetBackground(&background, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(nullptr, background) << "P's canvas, which showed the snapshot";
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
}  // namespace gameapptest
