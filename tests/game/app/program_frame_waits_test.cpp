// The frame's waits and its menu and tooltips when "[s" blocks take its screen away, in a started
// game under the delete that poisons freed memory. A block's 242 shows another screen: the frame's
// screen is presented no more, and only a presented screen's present stepped its transitions, so
// a page transition, the quake filter, the flashes and the fade after a load waited for good; a
// block's pause (215) held the effect an uncut wait waited on. They end with no input now. A page
// flip or a block's swap moves the canvas the part group and the panel were bound to, and a
// block's release of the partner unbinds them: the system menu opens by its key all the same, and
// a bar button's tooltip shows on the shown page, also when the screen's new canvas stands where
// the old one was. A screen a block showed stays shown when the frame goes.
#include <gtest/gtest.h>
#include <ddraw.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "game/commands/device_command_services.h"
#include "game/interfaces/settings_files.h"
#include "graphics/device/screen_device.h"
#include "graphics/interfaces/screen_buffer.h"
#include "graphics/sprites/canvas.h"
#include "graphics/sprites/sprite.h"
#include "graphics/surfaces/gdi_screen.h"
#include "scenario/text/game_part_group.h"
#include "scenario/text/tgs_message_window.h"
#include "scenario/tgs/tgs_frame.h"
#include "scenario/ui/ui_panel.h"
#include "tests/game/app/frame_scene.h"
#include "tests/graphics/poisoning_delete.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qgm_writer.h"
#include "tests/support/tgs_screen_archive.h"
#include "tools/content/content_files.h"
#include "tools/content/tob_writer.h"

namespace gameapptest {
namespace SORAHANE_TEST_FILE {
namespace {

using testsupport::TobCondition;
using testsupport::TobOperand;

// The frames' clock moves this much at every reading, so that frames come at once and the timed
// waits and the transitions step by the same amounts on every run.
constexpr std::uint32_t kMsPerRead = 6;
// A wait that outlives what it waits for meets the guard long before a minute of frames.
constexpr int kWaitFrameLimit = 900;
// Turns of the frame loop, which come at least once a frame, that the paused effect's wait is
// given before its guard ends it.
constexpr int kPausedTurnLimit = 4 * kWaitFrameLimit;
// Frames a shown line is left to settle, and frames a hand waits for something at most.
constexpr int kSettleFrames = 30;
constexpr int kPatience = 300;
// The twelve items the system menu loads through the panel.
constexpr std::size_t kMenuItems = 12;
// The key the player assigned to the system menu (action 12, settings byte 114 + 8): M, whose
// scan code is its DirectInput code.
constexpr std::size_t kMenuKeyByte = 122;
constexpr std::uint8_t kKeyM = 0x32;

// The player's hints (tooltips) switch and their delay in ms (a 32-bit word) in the settings.
constexpr std::size_t kShowHintsByte = 16;
constexpr std::size_t kHintDelayByte = 20;
constexpr std::uint32_t kHintDelayMs = 100;
// A point on the bar's auto-play button (24 x 24 at 840, 548; enabled whether saving is or not),
// which lies outside a 640 x 480 game: the game has the TGS screen's size.
constexpr std::int32_t kAutoButtonX = 852;
constexpr std::int32_t kAutoButtonY = 560;
// The tooltip box's border, opaque.
constexpr std::uint32_t kTooltipBorder = 0x445F97;

// 242 (Q) from var:5; its result into var:10.
const char kShowQ[] = "cmd cmd:242, var:5, var:10\n";

struct FakeFrames {
    FakeFrames() { clock.StepEachRead(kMsPerRead); }
    testsupport::FakeClock clock{1000, 0};
};

// The system menu's pictures in the game folder: SYS/SM_BG.GMP of twelve items, item 0 a check
// part, and the base SYS/SM_BASE.ELG.
void WriteSystemMenu(GameFolder& game) {
    testsupport::QgmFile set;
    for (std::size_t i = 0; i < kMenuItems; ++i) {
        testsupport::QgmPartEntry entry;
        entry.name = "_" + std::to_string(i) + ".ELG";
        entry.kind = i == 0 ? 4 : 3;
        entry.x = 10;
        entry.y = static_cast<std::int16_t>(23 + 21 * i);
        entry.b5 = 255;
        set.Part(entry);
        testsupport::WriteFile(game.Game() + "SYS\\SM_BG_" + std::to_string(i) + ".ELG",
                               testsupport::TgsScreenArchive::Cells(i == 0 ? 6 : 2, 110, 20));
    }
    testsupport::WriteFile(game.Game() + "SYS\\SM_BG.GMP", set.Bytes());
    testsupport::WriteFile(game.Game() + "SYS\\SM_BASE.ELG",
                           testsupport::TgsScreenArchive::Solid(133, 280, 0xFF305070));
}

// The game's window has the TGS screen's size, so that the pointer reaches the bar.
void TgsGameSize(GameFolder& game) {
    const std::uint16_t size[2] = {TgsFrame::kScreenWidth, TgsFrame::kScreenHeight};
    std::memcpy(&game.appSys[SettingsFiles::AppSys::kGameWidth], &size[0], sizeof size[0]);
    std::memcpy(&game.appSys[SettingsFiles::AppSys::kGameHeight], &size[1], sizeof size[1]);
}

// S (1024 x 576, a canvas with an overlay list) is the frame's screen and P its partner; page 0
// shows FIELD. A block shows Q (242), and the scene waits on a transition of S: a page transition
// and op 94, the quake filter and op 94, or a flash. Nobody presses anything: each wait ends and
// the scene runs to its end, and 242 answered 0.
TEST(ProgramFrameWaits, AWaitOnTheFramesScreenEndsWhileABlockShowsAnotherScreen) {
    const struct {
        const char* what;
        std::function<void(testsupport::TobWriter&)> wait;
    } rows[] = {
        {"[96 300] and [94 0]",
         [](testsupport::TobWriter& tob) {
             tob.Instruction(96, TobCondition::Always(), {TobOperand::Number(300)});
             tob.Instruction(94, TobCondition::Always(), {TobOperand::Number(0)});
         }},
        {"the quake filter [109 8, 8, 400] and [94 0]",
         [](testsupport::TobWriter& tob) {
             tob.Instruction(109, TobCondition::Always(),
                             {TobOperand::Number(8), TobOperand::Number(8), TobOperand::Number(400)});
             tob.Instruction(94, TobCondition::Always(), {TobOperand::Number(0)});
         }},
        {"a flash to white [115 300, 0xFFFFFF]",
         [](testsupport::TobWriter& tob) {
             tob.Instruction(115, TobCondition::Always(), {TobOperand::Number(300), TobOperand::Number(0xFFFFFF)});
         }},
        {"a flash to a picture [116 \"BG/FIELD.ELG\", 271, 0]",
         [](testsupport::TobWriter& tob) {
             tob.Instruction(116, TobCondition::Always(),
                             {TobOperand::String("BG/FIELD.ELG"), TobOperand::Number(271), TobOperand::Number(0)});
         }},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SavedStartupGlobals saved;
        FakeFrames frames;
        testsupport::TobWriter tob;
        tob.Label("start");
        tob.Instruction(35, TobCondition::Always(), {TobOperand::String("BG/FIELD.ELG"), TobOperand::Number(0)});
        tob.Inline(Block(kShowQ));
        row.wait(tob);
        FrameScene frame("FrameHiddenWait" + std::to_string(n++), ThreeScreens("screenArgs", 0), tob, "",
                         &frames.clock);
        frame.scene.frameLimit = kWaitFrameLimit;
        frame.Play();
        EXPECT_EQ(0u, frame.scene.MainWord("made"));
        EXPECT_EQ(0, frame.Var(10)) << "242 in the block";
        EXPECT_EQ(0u, frame.scene.MainWord("first")) << "the scene ran to its end";
        EXPECT_LT(frame.scene.frames, kWaitFrameLimit);
    }
}

// A block shows Q, and the game saved at the line's click wait is loaded: the loaded scene's
// screen is rebuilt and faded in on S, which is not shown. The fade ends with no input, the
// resumed line waits for its click again, and the scene read to its end ends the second run.
TEST(ProgramFrameWaits, TheFadeOfALoadEndsWhileABlockShowsAnotherScreen) {
    SavedStartupGlobals saved;
    FakeFrames frames;
    testsupport::TobWriter tob;
    tob.Label("start");
    tob.Inline(Block(kShowQ));
    tob.Line();
    tob.Text("AAA");
    tob.Instruction(16, TobCondition::Always(), {});
    tob.Line();
    tob.Text("BBB");
    tob.Instruction(16, TobCondition::Always(), {});
    FrameScene frame("FrameHiddenLoad", LoadingPrepare(ThreeScreens("screenArgs", 0)), tob, LoadingAfter(),
                     &frames.clock);
    SceneProgram& scene = frame.scene;
    scene.frameLimit = kWaitFrameLimit;
    QuickSaveAndLoad load(scene);
    int stage = 0;
    int settled = 0;
    bool resumed = false;
    scene.program.AddFrameHand([&] {
        TgsFrame* const current = TgsFrame::Current();
        if (!current || !current->Screen()) return false;
        switch (stage) {
        case 0:  // the line waits for its click
            if (FirstWindowText(*current) != "AAA" || ++settled < kSettleFrames) return false;
            break;
        case 1:  // saved and loaded
            if (!load.Step()) return false;
            settled = 0;
            break;
        case 2:  // the fade ended, and the resumed line waits again
            if (current->Modes().resuming || current->Screen()->InTransition()) {
                if (++settled < kPatience) return false;
                return true;
            }
            resumed = true;
            return ReadToTheEnd(scene, stage);
        }
        ++stage;
        return false;
    });
    frame.Play();
    EXPECT_TRUE(resumed) << "the loaded scene's fade ended";
    EXPECT_EQ(0, frame.Var(10)) << "242 in the block";
    ExpectLoadedOnceAndEnded(scene);
}

// Page 1 shows FIELD and zooms (op 46, 400 ms; a page with no picture has nothing to zoom and
// starts no effect), a block pauses every effect task (215 of kind -1), and op 57 waits for page
// 1's effect without a cut. The pause holds the zoom, and no block runs while the scene waits: the
// wait ends at once, and the scene runs to its end.
TEST(ProgramFrameWaits, AnUncutWaitOnAnEffectABlockPausedEnds) {
    SavedStartupGlobals saved;
    FakeFrames frames;
    testsupport::TobWriter tob;
    tob.Label("start");
    tob.Instruction(35, TobCondition::Always(), {TobOperand::String("BG/FIELD.ELG"), TobOperand::Number(1)});
    tob.Instruction(46, TobCondition::Always(),
                    {TobOperand::String("2.0"), TobOperand::Number(512), TobOperand::Number(288),
                     TobOperand::Number(400), TobOperand::Omitted(), TobOperand::Number(1)});
    tob.Inline(Block("cmd cmd:215, var:11, var:12\n"));
    tob.Instruction(57, TobCondition::Always(), {TobOperand::Number(1)});
    FrameScene frame("FramePausedEffect", ThreeScreens("screenArgs", 0) + "mov -1, var:11\n", tob, "",
                     &frames.clock);
    frame.scene.frameLimit = kWaitFrameLimit;
    // The pause holds every layer task, the frame limit's guard among them: a guard on the loop's
    // own scheduler ends a wait that would never end.
    int turns = 0;
    frame.scene.program.AddLoopHand([&] {
        if (++turns < kPausedTurnLimit) return false;
        frame.scene.App().restartRequest = 3;
        return true;
    });
    frame.Play();
    EXPECT_EQ(0u, frame.scene.MainWord("made"));
    EXPECT_EQ(0u, frame.scene.MainWord("first")) << "the scene ran to its end";
    EXPECT_LT(frame.scene.frames, kWaitFrameLimit);
    EXPECT_LT(turns, kPausedTurnLimit) << "the wait on the paused zoom never ended";
}

// The two ways a scene moves S's canvas to P before its line: a block's 255(S, 0) (its result
// into var:8), or a page change by op 96 that op 94 waits for.
struct CanvasMove {
    const char* what;
    bool flip;
};
constexpr CanvasMove kCanvasMoves[] = {
    {"255(S, 0) in a block", false},
    {"a page change by [96 300] and [94 0]", true},
};

void MoveTheCanvas(testsupport::TobWriter& tob, bool flip) {
    if (flip) {
        tob.Instruction(96, TobCondition::Always(), {TobOperand::Number(300)});
        tob.Instruction(94, TobCondition::Always(), {TobOperand::Number(0)});
    } else {
        tob.Inline(Block("cmd cmd:255, var:2, var:8\n"));
    }
}

// S has a canvas without an overlay list, P is its partner. Before the line, S's canvas goes to P
// (a block's 255(S, 0), or a page change by op 96 that op 94 waits for), a block gives S the
// partner Q and a block releases P, and with P the canvas the part group and the panel were bound
// to. At the line's wait the player's menu key opens the system menu: its twelve items load
// through the panel, and the tooltips of the group go to the canvas S shows.
TEST(ProgramFrameWaits, TheMenuOpensByItsKeyAfterTheCanvasMovedAndThePartnerWent) {
    for (const CanvasMove& row : kCanvasMoves) {
        SCOPED_TRACE(row.what);
        SavedStartupGlobals saved;
        FakeFrames frames;
        testsupport::TobWriter tob;
        tob.Label("start");
        MoveTheCanvas(tob, row.flip);
        tob.Inline(Block("cmd cmd:253, var:4, var:9\n"));
        tob.Inline(Block("cmd cmd:243, var:6, var:7\n"));
        tob.Line();
        tob.Text("AAA");
        tob.Instruction(16, TobCondition::Always(), {});
        FrameScene frame(std::string("FrameMenuAfterMove") + (row.flip ? "1" : "0"), ThreeScreens("canvasOnlyArgs", 0),
                         tob, "", &frames.clock);
        SceneProgram& scene = frame.scene;
        WriteSystemMenu(scene.program.game);
        scene.App().AppCfg().bytes[kMenuKeyByte] = kKeyM;
        scene.App().ApplyKeyboardBindings();
        KeyPress menuKey{scene.program, 'M'};
        int stage = 0;
        int settled = 0;
        std::size_t before = 0;
        bool opened = false;
        bool tooltipsOnTheShownCanvas = false;
        scene.program.AddFrameHand([&] {
            TgsFrame* const current = TgsFrame::Current();
            if (!current || !current->Screen()) return false;
            switch (stage) {
            case 0:  // the line waits for its click
                if (FirstWindowText(*current) != "AAA" || ++settled < kSettleFrames) return false;
                before = scene.App().Panel().Parts().size();
                tooltipsOnTheShownCanvas = scene.App().PartGroup().Display() == current->Screen()->GetCanvas();
                settled = 0;
                break;
            case 1:
                if (menuKey.Step()) break;
                return false;
            case 2:  // the menu's items
                if (scene.App().Panel().Parts().size() < before + kMenuItems) return ++settled >= kPatience;
                opened = true;
                // The menu answers no more than this test needs: the game ends as for a return
                // to the title.
                scene.App().restartRequest = 3;
                return true;
            }
            ++stage;
            return false;
        });
        frame.Play();
        EXPECT_TRUE(opened) << "the system menu by its key";
        EXPECT_TRUE(tooltipsOnTheShownCanvas) << "the part group on the canvas S shows";
        EXPECT_EQ(0u, frame.scene.MainWord("made"));
        EXPECT_EQ(0, frame.Var(9)) << "253 in the block";
        EXPECT_EQ(0, frame.Var(7)) << "243 of P, which the frame no longer holds";
        if (!row.flip) EXPECT_EQ(1, frame.Var(8)) << "255 in the block";
    }
}

// S has a canvas without an overlay list, P is its partner. Before the line, S's canvas goes to P
// (a block's 255(S, 0), or a page change by op 96 that op 94 waits for). At the line's wait the
// player, who asked for hints after 100 ms, rests the pointer on the bar's auto-play button: its
// tooltip is drawn on the canvas S shows, and the next frames of S show its border, not the
// canvas S had at the opening, which P holds unseen.
TEST(ProgramFrameWaits, ABarButtonsTooltipAfterTheCanvasMovedShowsOnTheShownPage) {
    for (const CanvasMove& row : kCanvasMoves) {
        SCOPED_TRACE(row.what);
        SavedStartupGlobals saved;
        FakeFrames frames;
        testsupport::TobWriter tob;
        tob.Label("start");
        MoveTheCanvas(tob, row.flip);
        tob.Line();
        tob.Text("AAA");
        tob.Instruction(16, TobCondition::Always(), {});
        FrameScene frame(std::string("FrameTooltipAfterMove") + (row.flip ? "1" : "0"),
                         ThreeScreens("canvasOnlyArgs", 0), tob, "", &frames.clock, TgsGameSize);
        SceneProgram& scene = frame.scene;
        std::uint8_t* const settings = scene.App().AppCfg().bytes;
        settings[kShowHintsByte] = 1;
        std::memcpy(settings + kHintDelayByte, &kHintDelayMs, sizeof kHintDelayMs);
        scene.Engine().ApplyHintSettings();
        Sprite& tooltip = scene.App().PartGroup().TooltipSprite();
        int stage = 0;
        int settled = 0;
        bool shown = false;
        bool onTheShownCanvas = false;
        std::uint32_t border = 0;
        scene.program.AddFrameHand([&] {
            TgsFrame* const current = TgsFrame::Current();
            if (!current || !current->Screen()) return false;
            switch (stage) {
            case 0:  // the line waits for its click; the pointer goes down to the bar, which shows
                if (FirstWindowText(*current) != "AAA" || ++settled < kSettleFrames) return false;
                scene.App().SetGameCursorPos(kAutoButtonX - 1, kAutoButtonY);
                settled = 0;
                break;
            case 1:  // and comes to rest on the button the bar showed under it
                if (++settled < kSettleFrames) return false;
                scene.App().SetGameCursorPos(kAutoButtonX, kAutoButtonY);
                settled = 0;
                break;
            case 2:
                if (!tooltip.List() || !tooltip.GetImage()) return ++settled >= kPatience;
                shown = true;
                // In front of the canvas S shows: its overlay, where the bar lies, or its sprites
                // where it has none.
                if (Canvas* const canvas = current->Screen()->GetCanvas()) {
                    onTheShownCanvas = tooltip.List() == (canvas->Overlay() ? canvas->Overlay() : &canvas->Sprites());
                }
                settled = 0;
                break;
            case 3:  // S presented with the tooltip on it
                if (++settled < 2) return false;
                border = ScreenPixel(*current, tooltip.X() + 2, tooltip.Y());
                return ReadToTheEnd(scene, stage);
            }
            ++stage;
            return false;
        });
        frame.Play();
        EXPECT_TRUE(shown) << "the auto-play button's tooltip";
        EXPECT_TRUE(onTheShownCanvas) << "in the list of the canvas S shows";
        EXPECT_EQ(kTooltipBorder, border) << "the tooltip's border on S";
        if (!row.flip) EXPECT_EQ(1, frame.Var(8)) << "255 in the block";
        EXPECT_EQ(0u, scene.MainWord("first")) << "the scene ran to its end";
    }
}

// The colour of Q's canvas (419): no other screen of these games shows it.
constexpr std::uint32_t kQColour = 0x336699;

// 0xRRGGBB at (x, y) of a DirectDraw surface of 32 bits a pixel (0xDEADBEEF for another).
std::uint32_t SurfacePixel(IDirectDrawSurface7* surface, std::int32_t x, std::int32_t y) {
    DDSURFACEDESC2 desc = {};
    desc.dwSize = sizeof(desc);
    if (!surface || FAILED(surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr)))
        return 0xDEADBEEFu;
    std::uint32_t value = 0xDEADBEEFu;
    if (desc.ddpfPixelFormat.dwRGBBitCount == 32) {
        std::memcpy(&value, static_cast<const std::uint8_t*>(desc.lpSurface) + y * desc.lPitch + x * 4, 4);
        value &= 0xFFFFFF;
    }
    surface->Unlock(nullptr);
    return value;
}

// The frame makes screens of its own (791 naming none), and a block shows Q (242), whose canvas
// has a colour of its own. However the frame goes after that, the game shows Q, as after the
// run's end alone: the frame's end lets the device go of the frame's own screens, not of a
// screen a script showed, and the next frames present Q's picture.
TEST(ProgramFrameWaits, TheScreenABlockShowedStaysShownWhenTheFrameGoes) {
    const struct {
        const char* what;
        const char* block;  // after the block's 242
        const char* after;  // MAIN's, after the run
    } rows[] = {
        {"the run's end alone", "", ""},
        {"792 from MAIN after the run", "", "cmd cmd:792, result, result\n"},
        {"792 from the block (the frame goes when the run returns)", "cmd cmd:792, var:11, var:12\n", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SavedStartupGlobals saved;
        FakeFrames frames;
        testsupport::TobWriter tob;
        tob.Label("start");
        tob.Inline(Block(std::string(kShowQ) + row.block));
        // Q from var:5; 419 (Q, colour, redraw) from var:13.
        const std::string prepare = "cmd cmd:238, screenArgs, var:5\n"
                                    "copy var:5, var:13\n"
                                    "mov " + std::to_string(kQColour) + ", var:14\n"
                                    "mov 1, var:15\n"
                                    "cmd cmd:419, var:13, result\n";
        FrameScene frame("FrameShownAtEnd" + std::to_string(&row - rows), prepare, tob, row.after, &frames.clock);
        frame.scene.frameLimit = kWaitFrameLimit;
        frame.Play();
        EXPECT_EQ(0u, frame.scene.MainWord("made"));
        EXPECT_EQ(0, frame.Var(10)) << "242 in the block";
        EXPECT_EQ(0u, frame.scene.MainWord("first")) << "the scene ran to its end";
        ScreenDevice& device = frame.scene.program.screen.Device();
        ScreenBuffer* const q = device.FindScreenBuffer(static_cast<std::uint32_t>(frame.Var(5)));
        ASSERT_NE(nullptr, q);
        EXPECT_EQ(q, static_cast<ScreenBuffer*>(device.GameImage())) << "the game shows Q";
        // Q changes as a whole, so that the frames transfer all of it into the emptied back
        // buffer: one frame draws it, the next presents what was drawn.
        ASSERT_EQ(0, device.ClearBackSurface());
        q->Invalidate(nullptr);
        if (Canvas* const canvas = q->GetCanvas()) canvas->InvalidateAll();
        for (int i = 0; i < 2; ++i) frame.scene.App().RunFrame();
        EXPECT_EQ(kQColour, SurfacePixel(device.backSurface, 10, 10)) << "Q's picture presented";
    }
}

// S (a canvas without an overlay list) and its partner P. Before the line a block moves S's
// canvas to P (255), gives S the partner Q (253) and releases P (243), and the canvas with it;
// it makes a new screen R, whose canvas the allocator puts where the one that went was, and
// gives S that canvas (253 and 255). At the line's wait the part group and the panel are on the
// canvas S shows: a new canvas at the address of the one they were bound to is not that one.
TEST(ProgramFrameWaits, ThePartsFollowANewCanvasAtTheAddressOfOneThatWent) {
    SavedStartupGlobals saved;
    FakeFrames frames;
    testsupport::TobWriter tob;
    tob.Label("start");
    tob.Inline(Block("cmd cmd:255, var:2, var:8\n"
                     "cmd cmd:253, var:4, var:9\n"
                     "cmd cmd:243, var:6, var:7\n"
                     "cmd cmd:238, newScreen, var:11\n"
                     "copy var:0, var:12\n"
                     "copy var:11, var:13\n"
                     "cmd cmd:253, var:12, var:14\n"
                     "cmd cmd:255, var:2, var:15\n",
                     "newScreen: .word 1024, 576, 32, 1\n"));
    tob.Line();
    tob.Text("AAA");
    tob.Instruction(16, TobCondition::Always(), {});
    // MAIN stops once its screens are made, before the frame binds S's canvas.
    FrameScene frame("FrameCanvasAtOldAddress", ThreeScreens("canvasOnlyArgs", 0) + "stop\n", tob, "",
                     &frames.clock);
    SceneProgram& scene = frame.scene;
    ASSERT_EQ(0, scene.program.start);
    ASSERT_EQ(0, scene.program.scripts);
    ASSERT_EQ(kStepYielded, scene.Play());
    ScreenDevice* const device = CommandScreenDevice();
    ASSERT_NE(nullptr, device);
    ScreenBuffer* const s = device->FindScreenBuffer(static_cast<std::uint32_t>(frame.Var(0)));
    ASSERT_NE(nullptr, s);
    const Canvas* const bound = s->GetCanvas();
    ASSERT_NE(nullptr, bound);
    testsupport::ReuseFreedBlock reuse(bound, sizeof(Canvas));
    int settled = 0;
    bool checked = false;
    bool atTheOldAddress = false;
    bool panelOnTheShownCanvas = false;
    bool groupOnTheShownCanvas = false;
    scene.program.AddFrameHand([&] {
        TgsFrame* const current = TgsFrame::Current();
        if (!current || !current->Screen()) return false;
        if (FirstWindowText(*current) != "AAA" || ++settled < kSettleFrames) return false;
        Canvas* const shown = current->Screen()->GetCanvas();
        checked = true;
        atTheOldAddress = shown == bound;
        panelOnTheShownCanvas = shown && scene.App().Panel().BoundCanvas() == shown;
        groupOnTheShownCanvas = shown && scene.App().PartGroup().Display() == shown;
        // Nothing more is asked of the scene: the game ends as for a return to the title.
        scene.App().restartRequest = 3;
        return true;
    });
    frame.Play();
    EXPECT_EQ(0u, scene.MainWord("made"));
    EXPECT_EQ(1, frame.Var(8)) << "255 in the block";
    EXPECT_EQ(0, frame.Var(9)) << "253 (S, Q) in the block";
    EXPECT_EQ(0, frame.Var(7)) << "243 of P";
    EXPECT_EQ(0, frame.Var(14)) << "253 (S, R) in the block";
    EXPECT_EQ(1, frame.Var(15)) << "the second 255 in the block";
    ASSERT_TRUE(checked) << "the line's wait";
    ASSERT_TRUE(reuse.Reused() && atTheOldAddress) << "S shows R's canvas where its first canvas was";
    EXPECT_TRUE(panelOnTheShownCanvas) << "the panel";
    EXPECT_TRUE(groupOnTheShownCanvas) << "the part group";
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
}  // namespace gameapptest
