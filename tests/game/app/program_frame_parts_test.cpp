// What the TGS frame keeps of a canvas it drew on when "[s" blocks move that canvas to another
// screen (255 modes 0 and 2 swap the canvases) and release the screen it went to, in a started
// game under the delete that poisons freed memory: the sprite list its windows, choice list and
// bar went into, and the frozen page's snapshot the moved canvas shows. Nothing reads the freed
// canvas or the freed snapshot, and the game runs on to MAIN's end.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/commands/device_command_services.h"
#include "graphics/device/screen_device.h"
#include "graphics/interfaces/screen_buffer.h"
#include "graphics/sprites/canvas.h"
#include "graphics/sprites/sprite.h"
#include "scenario/text/tgs_message_window.h"
#include "scenario/tgs/tgs_frame.h"
#include "scenario/ui/ui_part.h"
#include "tests/game/app/frame_scene.h"
#include "tools/content/tob_writer.h"

namespace gameapptest {
namespace {

using testsupport::TobCondition;
using testsupport::TobOperand;

// Frames a shown line is left to settle, and frames the hand waits for it at most.
constexpr int kSettleFrames = 30;
constexpr int kPatience = 600;

// The priority the frame gives its own parts.
constexpr std::int32_t kOwnPartsPriority = 9900;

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

// MAIN's screens: S (var:0, the frame's) with partner P (var:1), and Q (var:5). The blocks' words:
// 255 (S, mode) from var:2, 253 (S, Q) from var:4, 243 of P through var:6 (P's address).
std::string ThreeScreens(const char* args, std::int32_t swapMode) {
    return std::string("cmd cmd:238, ") + args + ", var:0\n" + "cmd cmd:238, " + args + ", var:1\n" +
           "cmd cmd:238, " + args + ", var:5\n" +
           "cmd cmd:253, var:0, result\n"
           "copy var:0, var:2\n"
           "mov " + std::to_string(swapMode) + ", var:3\n"
           "copy var:0, var:4\n"
           "mov var:1, var:6\n";
}

// The frame's screen S has a canvas without an overlay list, so the frame's windows, choice list
// and bar go into the canvas's own list. A block swaps S's canvas with P's, a block gives S
// another partner (the frame lets go of P) and a block releases P, and with P the canvas that
// holds the frame's parts, which leave it first: at the line after the blocks none of them stands
// in a list or goes back into the freed one. The end of the scene takes the parts down.
TEST(ProgramFrameParts, TheFramesPartsLeaveACanvasThatGoesWithAScreenABlockReleases) {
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
        frame.scene.program.AddFrameHand([&] {
            TgsFrame* const current = TgsFrame::Current();
            TgsMessageWindow* const window = current ? current->MessageWindow(0) : nullptr;
            const bool shown = window && window->Text() && window->Text()[0] != 0;
            if (!current || (!shown && ++waited < kPatience) || ++waited < kSettleFrames) return false;
            inLists = FramePartsWithAList(*current);
            return ReadToTheEnd(frame.scene, stage);
        });
        frame.Play();
        EXPECT_EQ(0, inLists) << "the frame's sprites in a list at the line after the blocks";
        EXPECT_EQ(0u, frame.scene.MainWord("made"));
        EXPECT_EQ(1, frame.Var(8)) << "255 in the block";
        EXPECT_EQ(0, frame.Var(9)) << "253 in the block";
        EXPECT_EQ(0, frame.Var(7)) << "243 of P, which the frame no longer holds";
        EXPECT_EQ(0u, frame.scene.MainWord("first")) << "the scene ran to its end";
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
}  // namespace gameapptest
