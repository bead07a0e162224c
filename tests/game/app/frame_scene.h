// A started game whose MAIN makes screens of its own and a TGS frame on one of them, and runs a
// scene compiled from a TOB the test writes; "[s" blocks of that scene reach the same screens
// through sixteen number variables. Played under the delete that poisons freed memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "game/script/script_engine.h"
#include "scenario/text/tgs_message_window.h"
#include "scenario/tgs/tgs_frame.h"
#include "tests/game/app/scene_program.h"
#include "tests/graphics/poisoning_delete.h"
#include "tools/content/content_files.h"
#include "tools/content/tob_writer.h"

namespace gameapptest {

// Number variables var:0 to var:16: consecutive words of the variable area, so that a run of
// them is the argument block of a command a block calls.
constexpr int kFrameSceneVariables = 17;
constexpr std::uint32_t kOtherField = 0x00996633;

// SOB code of a "[s" block; `data` goes after its end.
inline testsupport::TobCode Block(const std::string& source, const std::string& data = "") {
    return testsupport::TobCode::FromSob(testsupport::AssembleSob(source + "ret\n" + data));
}

// MAIN: `prepare` makes the screens and fills the variables (var:0 is the frame's screen), then
// the frame is made on var:0 and runs the scene; `first` holds the run's retTgsExp, and `after`
// runs once the scene has ended. Screens are made with screenArgs (a canvas and an overlay list)
// or canvasOnlyArgs (a canvas alone), pictures with pictureArgs. LoadingMain's `after` lets the
// game save and load (`prepare` first) and, when the run ended for a load, reads the chosen save
// into `loaded` and runs the scene on from it into `second`, as a game's loop does.
inline std::string FrameMain(const std::string& prepare, const std::string& after = "") {
    return prepare +
           "copy var:0, create+8\n"
           "cmd cmd:791, create, made\n"
           "cmd cmd:793, run, result\n"
           "copy sym:0, first\n" +
           after +
           "stop\n"
           "ret\n"
           ".data\n"
           "result: .word 0\n"
           "made: .word 0x5A5A5A5A\n"
           "first: .word 0x5A5A5A5A\n"
           "loaded: .word 0x5A5A5A5A\n"
           "second: .word 0x5A5A5A5A\n"
           "again: .word 0\n"
           "saveon: .word 8, 1\n"
           "loadon: .word 9, 1\n"
           "pending: .word -1, 0\n"
           "resume: .word -1, scene\n"
           "pair: .word 0, 0\n"
           "screenArgs: .word 1024, 576, 32, 2\n"
           "canvasOnlyArgs: .word 1024, 576, 32, 1\n"
           "pictureArgs: .word 64, 64, 32, 0\n"
           "create: .word 0, 0, 0\n"
           "run: .word 0, scene\n"
           "scene: .text \"SCENE\"\n";
}

inline std::string LoadingPrepare(const std::string& prepare) {
    return "cmd cmd:4, saveon, result\n"
           "cmd cmd:4, loadon, result\n" + prepare;
}

inline std::string LoadingAfter() {
    return "copy sym:0, test+4\n"
           "test: eq 0, 2, again\n"
           "copy again, jump+4\n"
           "jump: jz 0, done\n"
           "cmd cmd:44, pending, loaded\n"
           "cmd cmd:793, resume, result\n"
           "copy sym:0, second\n"
           "done:\n";
}

// MAIN's screens: S (var:0, the frame's) with partner P (var:1), and Q (var:5). The blocks' words:
// 255 (S, mode) from var:2, 253 (S, Q) from var:4, 243 of P through var:6 (P's address).
inline std::string ThreeScreens(const char* args, std::int32_t swapMode) {
    return std::string("cmd cmd:238, ") + args + ", var:0\n" + "cmd cmd:238, " + args + ", var:1\n" +
           "cmd cmd:238, " + args + ", var:5\n" +
           "cmd cmd:253, var:0, result\n"
           "copy var:0, var:2\n"
           "mov " + std::to_string(swapMode) + ", var:3\n"
           "copy var:0, var:4\n"
           "mov var:1, var:6\n";
}

// The text the frame's first message window shows ("" without one).
inline std::string FirstWindowText(TgsFrame& frame) {
    TgsMessageWindow* const window = frame.MessageWindow(0);
    return window && window->Text() ? std::string(window->Text()) : std::string();
}

struct FrameScene {
    // The settings byte that lets the frame animate its page effects.
    static constexpr std::size_t kScreenEffectsByte = 9;

    // `clock`: the frames' clock (the system's when null); `prepareGame` may change the game folder
    // further (its description too) before the game starts.
    FrameScene(const std::string& title, const std::string& prepare, const testsupport::TobWriter& tob,
               const std::string& after = "", Clock* clock = nullptr,
               const std::function<void(GameFolder&)>& prepareGame = nullptr)
        : scene(title, "*start\n",
                [&](GameFolder& game) {
                    testsupport::SobUserVar vars;
                    for (int i = 0; i < kFrameSceneVariables; ++i) vars.AddNumber(0);
                    testsupport::WriteFile(game.Game() + "SCRIPT\\USER_VAR.SOB", vars.Bytes());
                    testsupport::WriteFile(game.Game() + "SCRIPT\\SCENE.TOB", tob.Bytes());
                    testsupport::WriteFile(game.Game() + "BG\\OTHER.ELG",
                                           testsupport::TgsScreenArchive::Solid(1024, 576, 0xFF000000u | kOtherField));
                    if (prepareGame) prepareGame(game);
                },
                FrameMain(prepare, after), clock) {
        scene.App().AppCfg().bytes[kScreenEffectsByte] = 1;
    }
    // Plays MAIN to its stop under the poisoning delete.
    void Play() {
        ASSERT_EQ(0, scene.program.start);
        ASSERT_EQ(0, scene.program.scripts);
        testsupport::PoisonFreedMemory poison;
        ASSERT_EQ(kStepYielded, scene.Play());
    }
    std::int32_t Var(std::uint32_t entry) {
        std::int32_t value = 0;
        std::memcpy(&value, scene.Engine().LiveVariables().Data(entry), sizeof value);
        return value;
    }

    SceneProgram scene;
};

}  // namespace gameapptest
