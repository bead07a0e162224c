// The button bar's ten buttons are parts of the application's panel, so SOB code the frame runs can
// delete them while the frame still holds them: 714 with the bar's tag, 711, 715 with a button's
// word, from a "[s" block. The frame's views of the deleted buttons then stand for no part: op 12,
// ops 118 and the click wait go on without them, and the scene runs to its end.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/app/application.h"
#include "graphics/sprites/sprite.h"
#include "scenario/text/tgs_message_window.h"
#include "scenario/tgs/tgs_frame.h"
#include "scenario/tgs/tgs_screen_parts.h"
#include "scenario/ui/ui_panel.h"
#include "scenario/ui/ui_part.h"
#include "tests/game/app/scene_program.h"
#include "tests/graphics/poisoning_delete.h"
#include "tests/support/fake_clock.h"
#include "tools/content/content_files.h"
#include "tools/content/tob_writer.h"

namespace gameapptest {
namespace SORAHANE_TEST_FILE {
namespace {

constexpr std::int32_t kBarTag = 1000;
constexpr std::int32_t kButtons = TgsFrame::kButtonCount;
constexpr std::int32_t kSkipButton = 5;
// Frames a shown line is left to settle before the first key, and frames a scene's wait is left
// before the hand gives up on what it waits for.
constexpr int kSettleFrames = 30;
constexpr int kPatience = 600;
// The settings byte that makes the bar hide itself until the pointer comes down to it, and a
// pointer above and one in the bar's zone.
constexpr std::size_t kBarHidesItselfByte = 11;
constexpr POINT kAboveTheBar = {400, 100};
constexpr POINT kInTheBarsZone = {400, 560};

// The first line waits in window 0 and has settled there (the keys reach the wait, not its start).
bool FirstLineWaits(TgsFrame& frame, int& settled) {
    TgsMessageWindow* const window = frame.MessageWindow(0);
    return window && window->Text() && window->Text()[0] != 0 && ++settled >= kSettleFrames;
}

// The buttons whose views still stand for a part.
int ButtonsWithParts(TgsFrame& frame) {
    int count = 0;
    for (std::int32_t n = 0; n < kButtons; ++n) count += frame.Button(n) && frame.Button(n)->Part();
    return count;
}

std::int32_t Number(ScriptEngine& engine, std::uint32_t entry) {
    std::int32_t value = 0;
    std::memcpy(&value, engine.LiveVariables().Data(entry), sizeof value);
    return value;
}

void SetNumber(ScriptEngine& engine, std::uint32_t entry, std::uint32_t value) {
    std::memcpy(engine.LiveVariables().Data(entry), &value, sizeof value);
}

// The panel's parts that carry the bar's tag.
int PartsWithBarTag(Application& app) {
    int count = 0;
    for (UiPart* part : app.Panel().Parts()) count += part->GetTag() == kBarTag;
    return count;
}

// Four number variables: var:0 a part's word, var:1 the command's result, var:2 the block's mark,
// var:3 the argument word of 715 (the address of var:0).
void WriteUserVariables(GameFolder& game) {
    testsupport::SobUserVar vars;
    for (int i = 0; i < 4; ++i) vars.AddNumber(0);
    testsupport::WriteFile(game.Game() + "SCRIPT\\USER_VAR.SOB", vars.Bytes());
}

// A block deletes buttons of the bar between two waits; what comes after it reaches the buttons.
// At the first wait the hand puts the skip button's word into var:0, as a script that kept it
// would hold it.
TEST(TgsSceneBarProgram, TheSceneRunsOnWithoutTheButtonsABlockDeletes) {
    const struct {
        const char* what;
        const char* code;  // SOB code of the block, its result into var:1
        bool wholeBar;     // every button goes (else the skip button alone)
        int reach;         // 0 op 12, 1 ops 118 hiding and showing the windows with the bar
    } rows[] = {
        {"714 with the bar's tag, then op 12", "cmd cmd:714, bar, var:1\n", true, 0},
        {"714 with the bar's tag, then ops 118", "cmd cmd:714, bar, var:1\n", true, 1},
        {"714 of every other tag, then op 12", "cmd cmd:714, others, var:1\n", true, 0},
        {"711, then op 12", "cmd cmd:711, none, var:1\n", true, 0},
        {"711, then ops 118", "cmd cmd:711, none, var:1\n", true, 1},
        {"715 of the skip button, then op 12", "mov var:0, var:3\ncmd cmd:715, var:3, var:1\n", false, 0},
        {"715 of the skip button, then ops 118", "mov var:0, var:3\ncmd cmd:715, var:3, var:1\n", false, 1},
    };
    const std::string data =
        ".data\nnone: .word 0\nbar: .word 1000, 0\nothers: .word 0, 1\n";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SavedStartupGlobals saved;
        testsupport::TobWriter tob;
        tob.Label("start");
        tob.Text("AAA");
        tob.Instruction(16, testsupport::TobCondition::Always(), {});
        tob.Inline(testsupport::TobCode::FromSob(
            testsupport::AssembleSob(std::string(row.code) + "mov 1, var:2\nret\n" + data)));
        if (row.reach == 0) {
            tob.Instruction(12, testsupport::TobCondition::Always(), {testsupport::TobOperand::Number(1)});
        } else {
            for (std::int32_t show : {0, 1})
                tob.Instruction(118, testsupport::TobCondition::Always(), {testsupport::TobOperand::Number(show)});
        }
        tob.Text("BBB");
        tob.Instruction(16, testsupport::TobCondition::Always(), {});
        SceneProgram scene(std::string("TgsSceneBar") + std::to_string(&row - rows), "*start\n", [&](GameFolder& game) {
            WriteUserVariables(game);
            testsupport::WriteFile(game.Game() + "SCRIPT\\SCENE.TOB", tob.Bytes());
        });
        ASSERT_EQ(0, scene.program.start);
        ASSERT_EQ(0, scene.program.scripts);
        // Text not read yet shows whole at once: one press of Enter (action 4) ends a line's wait.
        scene.App().AppCfg().bytes[24] = 1;
        KeyPress enter{scene.program, VK_RETURN};
        int stage = 0;
        int settled = 0;
        int waited = 0;
        int barBefore = 0;
        int present = -1;
        bool skipHasPart = true;
        int barAfter = -1;
        scene.program.AddFrameHand([&] {
            TgsFrame* const frame = TgsFrame::Current();
            if (!frame || !frame->Screen()) return false;
            switch (stage) {
            case 0: {  // the first wait: the bar stands; var:0 takes the skip button's word
                TgsPartView* const skip = frame->Button(kSkipButton);
                if (!skip || !skip->Part() || !FirstLineWaits(*frame, settled)) return false;
                barBefore = PartsWithBarTag(scene.App());
                SetNumber(scene.Engine(), 0,
                          static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(skip->Part())));
                break;
            }
            case 1:  // one press of Enter ends the first wait
                if (!enter.Step()) return false;
                break;
            case 2:  // the second wait, after the block
                if (Number(scene.Engine(), 2) != 1 && ++waited < kPatience) return false;
                present = ButtonsWithParts(*frame);
                skipHasPart = frame->Button(kSkipButton) && frame->Button(kSkipButton)->Part();
                barAfter = PartsWithBarTag(scene.App());
                return ReadToTheEnd(scene, stage);
            }
            ++stage;
            return false;
        });
        ASSERT_EQ(kStepYielded, scene.Play());
        EXPECT_EQ(3, stage) << "the hand stopped at this stage";
        ASSERT_NE(nullptr, scene.App().Engine()) << "the game went on";
        EXPECT_EQ(kButtons, barBefore) << "the bar's buttons in the panel";
        EXPECT_EQ(1, Number(scene.Engine(), 2)) << "the block ran";
        EXPECT_EQ(0, Number(scene.Engine(), 1)) << "the command's result";
        if (!row.wholeBar) {
            EXPECT_EQ(0, Number(scene.Engine(), 0)) << "715 emptied the variable";
        }
        EXPECT_FALSE(skipHasPart) << "the view of the deleted skip button";
        EXPECT_EQ(row.wholeBar ? 0 : kButtons - 1, present) << "the buttons the frame still has";
        EXPECT_EQ(row.wholeBar ? 0 : kButtons - 1, barAfter) << "the bar's buttons left in the panel";
        EXPECT_EQ(0u, scene.MainWord("first")) << "retTgsExp: the scene ran to its end";
    }
}

// The bar hides itself, and the first line waits with the pointer above it. Then the pointer comes
// down into the bar's zone and Enter goes down in the same turn: the click wait starts the bar's
// fade on the buttons' own sprites, and Enter ends the wait while the fade runs. The block after
// the line deletes buttons of the bar. The fade lets go of their sprites before they go: no later
// step of it reaches a freed sprite, and the scene runs to its end.
TEST(TgsSceneBarProgram, TheBarsFadeLetsGoOfTheButtonsABlockDeletes) {
    const struct {
        const char* what;
        const char* code;  // SOB code of the block, its result into var:1
        int left;          // buttons the frame still has after it
    } rows[] = {
        {"714 with the bar's tag", "cmd cmd:714, bar, var:1\n", 0},
        {"711", "cmd cmd:711, none, var:1\n", 0},
        {"715 of the skip button", "mov var:0, var:3\ncmd cmd:715, var:3, var:1\n", kButtons - 1},
    };
    const std::string data = ".data\nnone: .word 0\nbar: .word 1000, 0\n";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SavedStartupGlobals saved;
        testsupport::TobWriter tob;
        tob.Label("start");
        tob.Text("AAA");
        tob.Instruction(16, testsupport::TobCondition::Always(), {});
        tob.Inline(testsupport::TobCode::FromSob(
            testsupport::AssembleSob(std::string(row.code) + "mov 1, var:2\nret\n" + data)));
        tob.Text("BBB");
        tob.Instruction(16, testsupport::TobCondition::Always(), {});
        SceneProgram scene(std::string("TgsSceneBarFade") + std::to_string(&row - rows), "*start\n",
                           [&](GameFolder& game) {
                               WriteUserVariables(game);
                               testsupport::WriteFile(game.Game() + "SCRIPT\\SCENE.TOB", tob.Bytes());
                           });
        ASSERT_EQ(0, scene.program.start);
        ASSERT_EQ(0, scene.program.scripts);
        scene.App().AppCfg().bytes[24] = 1;
        scene.App().AppCfg().bytes[kBarHidesItselfByte] = 1;
        KeyPress enter{scene.program, VK_RETURN};
        int stage = 0;
        int settled = 0;
        int waited = 0;
        int afterBlock = 0;
        bool hiddenAtFirst = false;
        bool shownAtBlock = false;
        int present = -1;
        scene.program.AddFrameHand([&] {
            TgsFrame* const frame = TgsFrame::Current();
            if (!frame || !frame->Screen()) return false;
            switch (stage) {
            case 0: {  // the first wait, the pointer above the bar; then down into its zone with Enter
                scene.App().gameCursor = kAboveTheBar;
                TgsPartView* const skip = frame->Button(kSkipButton);
                if (!skip || !skip->Part() || !FirstLineWaits(*frame, settled)) return false;
                hiddenAtFirst = !frame->BarShown();
                SetNumber(scene.Engine(), 0,
                          static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(skip->Part())));
                scene.App().gameCursor = kInTheBarsZone;
                enter.Step();
                break;
            }
            case 1:  // Enter comes up
                scene.App().gameCursor = kInTheBarsZone;
                enter.Step();
                break;
            case 2:  // after the block, the fade's later steps
                scene.App().gameCursor = kInTheBarsZone;
                if (Number(scene.Engine(), 2) != 1 && ++waited < kPatience) return false;
                if (++afterBlock == 1) shownAtBlock = frame->BarShown();
                if (afterBlock < kSettleFrames) return false;
                present = ButtonsWithParts(*frame);
                return ReadToTheEnd(scene, stage);
            }
            ++stage;
            return false;
        });
        {
            testsupport::PoisonFreedMemory poison;
            ASSERT_EQ(kStepYielded, scene.Play());
        }
        EXPECT_EQ(3, stage) << "the hand stopped at this stage";
        EXPECT_TRUE(hiddenAtFirst) << "the bar at the first wait, the pointer above it";
        EXPECT_TRUE(shownAtBlock) << "the bar after the pointer came into its zone";
        EXPECT_EQ(1, Number(scene.Engine(), 2)) << "the block ran";
        EXPECT_EQ(0, Number(scene.Engine(), 1)) << "the command's result";
        EXPECT_EQ(row.left, present) << "the buttons the frame still has";
        EXPECT_EQ(0u, scene.MainWord("first")) << "retTgsExp: the scene ran to its end";
    }
}

// The buttons' parts and sprites the bar's fade works on, watched as the program frees them: at
// the first of them to go, whether the frame's text log was on disk.
struct ButtonFrees {
    std::vector<const void*> blocks;
    std::string textLog;
    int logAtFirstFree = -1;  // -1 none went yet; 0 not written then; 1 written
    static void Observe(const void* block, void* context) {
        ButtonFrees& frees = *static_cast<ButtonFrees*>(context);
        if (frees.logAtFirstFree >= 0) return;
        for (const void* watched : frees.blocks) {
            if (watched != block) continue;
            frees.logAtFirstFree = GetFileAttributesA(frees.textLog.c_str()) != INVALID_FILE_ATTRIBUTES ? 1 : 0;
            return;
        }
    }
};

bool ReadsAsPoison(const void* object, std::size_t size) {
    const std::uint8_t* const bytes = static_cast<const std::uint8_t*>(object);
    for (std::size_t i = 0; i < size; ++i)
        if (bytes[i] != 0xDD) return false;
    return true;
}

// The bar hides itself; at the first line's click wait the pointer comes down into the bar's zone,
// which starts the bar's fade on the buttons' own sprites, and while it runs the player closes the
// window. The wait answers the quit (retTgsExp -1) and the run leaves the screen up; MAIN goes on
// to its stop (deleting the bar's buttons itself in one row), and the program ends. Under the
// delete that poisons freed memory: nothing writes into a button after it went, and the frame's
// text log is written, before the program's end frees the buttons where it is that which frees
// them.
TEST(TgsSceneBarProgram, AQuitWhileTheBarFadesEndsTheFrameBeforeTheButtonsGo) {
    const struct {
        const char* what;
        const char* after;  // MAIN's code after the run
        bool endFreesButtons;
    } rows[] = {
        {"the program's end frees the buttons", "", true},
        {"MAIN deletes the bar's buttons after the run (714)", "cmd cmd:714, bar, deleted\n", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SavedStartupGlobals saved;
        ButtonFrees frees;
        std::vector<const Sprite*> sprites;
        bool started = false;
        int played = 0;
        int stage = 0;
        bool hiddenAtFirst = false;
        bool fadingAtQuit = false;
        bool windowClosed = false;
        bool frameStays = false;
        std::uint32_t first = 0;
        std::uint32_t deleted = 0;
        int barParts = -1;
        std::vector<bool> freed;
        std::vector<bool> untouched;
        std::vector<std::uint8_t> log;
        {
            // Over the whole program, its end too. What it shows is checked once it has ended:
            // the test's own failure records are not made under it.
            testsupport::PoisonFreedMemory poison;
            {
                testsupport::TobWriter tob;
                tob.Label("start");
                tob.Text("AAA");
                tob.Instruction(16, testsupport::TobCondition::Always(), {});
                tob.Text("BBB");
                tob.Instruction(16, testsupport::TobCondition::Always(), {});
                const std::string main = std::string(
                                             "cmd cmd:791, create, result\n"
                                             "cmd cmd:793, run, result\n"
                                             "copy sym:0, first\n") +
                                         row.after +
                                         "stop\n"
                                         "ret\n"
                                         ".data\n"
                                         "result: .word 0\n"
                                         "first: .word 0x5A5A5A5A\n"
                                         "deleted: .word 0x5A5A5A5A\n"
                                         "create: .word 0, 0, 0\n"
                                         "run: .word 0, scene\n"
                                         "bar: .word 1000, 0\n"
                                         "scene: .text \"SCENE\"\n";
                // The frames come as fast as the loop turns, on a clock that moves at each reading:
                // the 200 ms of the fade outlast the few frames the close takes on any machine.
                testsupport::FakeClock clock{1000, 0};
                clock.StepEachRead(6);
                SceneProgram scene(
                    std::string("TgsSceneBarQuit") + std::to_string(&row - rows), "*start\n",
                    [&](GameFolder& game) { testsupport::WriteFile(game.Game() + "SCRIPT\\SCENE.TOB", tob.Bytes()); },
                    main, &clock);
                started = scene.program.start == 0 && scene.program.scripts == 0;
                if (started) {
                    scene.App().AppCfg().bytes[24] = 1;
                    scene.App().AppCfg().bytes[kBarHidesItselfByte] = 1;
                    // "Yes" to the close question.
                    scene.program.app->Answers() = {IDYES};
                    frees.textLog = scene.Engine().SaveFolder() + "TEXT_LOG.DAT";
                    DeleteFileA(frees.textLog.c_str());
                    scene.program.afterRun = [&] { log = testsupport::ReadFile(frees.textLog); };
                    int settled = 0;
                    int waited = 0;
                    scene.program.AddFrameHand([&] {
                        TgsFrame* const frame = TgsFrame::Current();
                        if (!frame || !frame->Screen()) return false;
                        switch (stage) {
                        case 0: {  // the first wait, the pointer above the bar; then down into its zone
                            scene.App().gameCursor = kAboveTheBar;
                            TgsPartView* const skip = frame->Button(kSkipButton);
                            if (!skip || !skip->Part() || !FirstLineWaits(*frame, settled)) return false;
                            hiddenAtFirst = !frame->BarShown();
                            scene.App().gameCursor = kInTheBarsZone;
                            ++stage;
                            return false;
                        }
                        case 1:  // the fade runs: the window is closed
                            scene.App().gameCursor = kInTheBarsZone;
                            if (!frame->BarShown() && ++waited < kPatience) return false;
                            fadingAtQuit = true;
                            for (std::int32_t n = 0; n < kButtons; ++n) {
                                TgsPartView* const button = frame->Button(n);
                                Sprite* const sprite = button ? button->PartSprite() : nullptr;
                                if (!sprite || !button->Part()) {
                                    fadingAtQuit = false;
                                    continue;
                                }
                                fadingAtQuit = fadingAtQuit && sprite->Alpha() < 255;
                                sprites.push_back(sprite);
                                frees.blocks.push_back(sprite);
                                frees.blocks.push_back(button->Part());
                            }
                            PostMessageA(scene.App().MainWindow().Handle(), WM_CLOSE, 0, 0);
                            ++stage;
                            return true;
                        }
                        return false;
                    });
                    played = scene.Play();
                    windowClosed = !scene.App().MainWindow().Exists();
                    first = scene.MainWord("first");
                    deleted = scene.MainWord("deleted");
                    frameStays = TgsFrame::Current() != nullptr;
                    barParts = PartsWithBarTag(scene.App());
                    poison.ObserveFrees(&ButtonFrees::Observe, &frees);
                }
            }  // the program ends
            poison.ObserveFrees(nullptr, nullptr);
            for (std::size_t i = 0; i < sprites.size(); ++i) {
                freed.push_back(poison.FreedAt(frees.blocks[2 * i]) >= 0 || poison.FreedAt(frees.blocks[2 * i + 1]) >= 0);
                untouched.push_back(ReadsAsPoison(sprites[i], sizeof(Sprite)));
            }
        }
        ASSERT_TRUE(started);
        ASSERT_EQ(kStepYielded, played);
        EXPECT_EQ(2, stage) << "the hand stopped at this stage";
        EXPECT_TRUE(hiddenAtFirst) << "the bar at the first wait, the pointer above it";
        EXPECT_TRUE(fadingAtQuit) << "every button's sprite on its way in when the window closed";
        EXPECT_TRUE(windowClosed);
        EXPECT_EQ(0xFFFFFFFFu, first) << "retTgsExp: the quit";
        EXPECT_TRUE(frameStays) << "the frame and its screen stay up for the quit";
        if (!row.endFreesButtons) {
            EXPECT_EQ(0u, deleted) << "714's result";
            EXPECT_EQ(0, barParts) << "the bar's buttons left in the panel";
        }
        EXPECT_EQ(static_cast<std::size_t>(kButtons), sprites.size()) << "the buttons with a sprite";
        for (std::size_t i = 0; i < sprites.size(); ++i) {
            EXPECT_TRUE(freed[i]) << "button " << i << " went";
            EXPECT_TRUE(untouched[i]) << "button " << i << "'s sprite after it went";
        }
        if (row.endFreesButtons) {
            EXPECT_EQ(1, frees.logAtFirstFree) << "the text log was on disk before the first button went";
        }
        ASSERT_GE(log.size(), 4u) << "the text log was written";
        EXPECT_EQ(0, std::memcmp(log.data(), "TSLG", 4));
    }
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
}  // namespace gameapptest
