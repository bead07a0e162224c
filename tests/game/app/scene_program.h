// A started program that plays a TGS scene: the scenario screen's own pictures (the message
// window frames, the bar, the buttons), a field background of one colour, the scene compiled
// from its readable source and a MAIN that allows saving and loading, makes the frame and runs
// the scene through command 793. When the run ends because a load was chosen (retTgsExp 2), MAIN
// reads the chosen save (command 44) and runs the scene on from it, as a game's loop does.
// MAIN's words `first`, `loaded` and `second` hold the first run's retTgsExp, the read's result
// and the second run's retTgsExp (0x5A5A5A5A while not set).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/script/script_engine.h"
#include "scenario/tgs/tgs_frame.h"
#include "tests/game/app/started_program.h"
#include "tests/support/fake_clock.h"
#include "tests/support/tgs_screen_archive.h"
#include "tools/content/content_files.h"
#include "tools/content/elg_writer.h"
#include "tools/content/sob_assembler.h"
#include "tools/content/tgs_scene_source.h"

namespace gameapptest {

constexpr std::uint32_t kSceneField = 0x00336699;
// With settings byte 130 set, Ctrl is the fast-forward key and Shift picks the quick-save slot.
constexpr WPARAM kFastForwardKey = VK_CONTROL;
constexpr WPARAM kSaveSlotKey = VK_SHIFT;
// Frames a scene may take before the guard ends the game's frames (about a minute).
constexpr int kSceneFrameLimit = 3600;

inline const char* SceneMain() {
    return "cmd cmd:4, saveon, result\n"
           "cmd cmd:4, loadon, result\n"
           "cmd cmd:791, create, result\n"
           "cmd cmd:793, run, result\n"
           "copy sym:0, first\n"
           "copy sym:0, test+4\n"
           "test: eq 0, 2, again\n"
           "copy again, jump+4\n"
           "jump: jz 0, done\n"
           "cmd cmd:44, pending, loaded\n"
           "cmd cmd:793, resume, result\n"
           "copy sym:0, second\n"
           "done: stop\n"
           "ret\n"
           ".data\n"
           "result: .word 0\n"
           "again: .word 0\n"
           "first: .word 0x5A5A5A5A\n"
           "loaded: .word 0x5A5A5A5A\n"
           "second: .word 0x5A5A5A5A\n"
           "saveon: .word 8, 1\n"
           "loadon: .word 9, 1\n"
           "create: .word 0, 0, 0\n"
           "run: .word 0, scene\n"
           "resume: .word -1, scene\n"
           "pending: .word -1, 0\n"
           "scene: .text \"SCENE\"\n";
}

// Keys posted to the game go in only while its window is active: another program that takes
// the foreground (each game another test starts) deactivates the window, and its input manager
// lets go of the keys it holds, so a Shift posted before and read after reads as no Shift. Posts
// wait for the window in front with its input manager active; a post whose keys focus left
// before the frame that read them is made again until a generous deadline, then the test fails
// naming why: a program test beside it may start many games one after another, each taking the
// foreground, so a count of tries says nothing about whether the keys could ever be read.
constexpr DWORD kFocusWaitMs = 20000;
constexpr DWORD kKeyResendMs = 45000;

// True while a press or hold that focus keeps taking away may still be made again; `since` keeps
// when the first one was lost.
inline bool MayResend(DWORD& since) {
    if (!since) since = GetTickCount();
    return GetTickCount() - since < kKeyResendMs;
}

inline void FailKeys(StartedProgram& program, const std::string& why) {
    ADD_FAILURE() << why;
    // The frames end as for a return to the title: the test fails now, not at the frame limit.
    program.App().restartRequest = 3;
}

// 1 when keys may be posted now, 0 while the window is still on its way to the front, -1 when it
// never came there (the test has failed). `waitStart` keeps when the wait began.
inline int ReadyForKeysOrFail(StartedProgram& program, DWORD& waitStart, const std::string& keys) {
    if (program.ReadyForKeys()) {
        waitStart = 0;
        return 1;
    }
    if (!waitStart) waitStart = GetTickCount();
    if (GetTickCount() - waitStart < kFocusWaitMs) return 0;
    FailKeys(program, "the game window never came to the front with its input active, so " + keys +
                          " was never posted");
    return -1;
}

inline std::string KeyName(WPARAM key, WPARAM with) {
    char name[64] = {};
    auto nameOf = [&](WPARAM k) {
        GetKeyNameTextA(static_cast<LONG>(MapVirtualKeyA(static_cast<UINT>(k), 0)) << 16, name, sizeof name);
        return name[0] ? std::string(name) : "key " + std::to_string(k);
    };
    return with ? nameOf(with) + "+" + nameOf(key) : nameOf(key);
}

// A press of a key (with `with` held around it, 0 none) in one frame and its release in the next.
struct KeyPress {
    StartedProgram& program;
    WPARAM key;
    WPARAM with = 0;
    // True once the keys went down and up again, read while the window stayed active.
    bool Step() {
        if (!down) {
            const int ready = ReadyForKeysOrFail(program, waitStart, KeyName(key, with));
            if (ready <= 0) return ready < 0;
            if (with) program.KeyDown(with);
            program.KeyDown(key);
            mark = program.Deactivations();
            down = true;
            return false;
        }
        program.KeyUp(key);
        if (with) program.KeyUp(with);
        down = false;
        if (program.Deactivations() != mark || !program.App().Input().IsActive()) {
            ++resends;
            if (MayResend(resendSince)) return false;
            FailKeys(program, "focus went to another window between posting " + KeyName(key, with) +
                                  " and the frame reading it, " + std::to_string(resends) +
                                  " times in " + std::to_string(kKeyResendMs / 1000) + " s");
            return true;
        }
        resends = 0;
        resendSince = 0;
        return true;
    }

    bool down = false;
    DWORD waitStart = 0;
    std::uint32_t mark = 0;
    int resends = 0;
    DWORD resendSince = 0;
};

// A key held down from when `key` is set on (0 none), pressed again after each time focus went
// (which lets go of it). Answers true, ending its hand, only when it failed.
struct KeyHold {
    StartedProgram& program;
    WPARAM key = 0;
    bool Step() {
        if (!key) return false;
        if (down) {
            if (program.Deactivations() == mark) return false;
            down = false;
            ++resends;
            if (!MayResend(resendSince)) {
                FailKeys(program, "focus went to another window while " + KeyName(key, 0) + " was held, " +
                                      std::to_string(resends) + " times in " +
                                      std::to_string(kKeyResendMs / 1000) + " s");
                return true;
            }
        }
        const int ready = ReadyForKeysOrFail(program, waitStart, KeyName(key, 0));
        if (ready <= 0) return ready < 0;
        program.KeyDown(key);
        mark = program.Deactivations();
        down = true;
        return false;
    }

    bool down = false;
    DWORD waitStart = 0;
    std::uint32_t mark = 0;
    int resends = 0;
    DWORD resendSince = 0;
};

// A clock without a high-resolution counter that moves 6 ms at each reading.
inline testsupport::FakeClock SteppingClock() {
    testsupport::FakeClock clock{1000, 0};
    clock.StepEachRead(6);
    return clock;
}

struct SceneProgram {
    // `scene`: the scene's readable source; `prepare` may add files; `mainSource`: another MAIN;
    // `clock`: the frames' clock (when null, one that moves at each reading: the frames come as
    // fast as the loop turns, and what lasts a while on the clock takes few of them, on any
    // machine); `limit`: the frames the scene may take;
    // `sources`: as StartedProgram's.
    explicit SceneProgram(const std::string& title, const std::string& scene,
                          const std::function<void(GameFolder&)>& prepare = nullptr,
                          const std::string& mainSource = SceneMain(), Clock* clock = nullptr,
                          int limit = kSceneFrameLimit, const std::function<void(GameApp&)>& sources = nullptr)
        : main(testsupport::AssembleSob(mainSource)),
          program(title, 1, [&](GameFolder& game) {
              testsupport::TgsScreenArchive().ForEachFile(
                  [&](const std::string& file, const std::vector<std::uint8_t>& bytes) {
                      testsupport::WriteFile(game.Game() + file, bytes);
                  });
              testsupport::WriteFile(game.Game() + "SCRIPT\\TGS_INIT.DAT",
                                     testsupport::TgsInitFile({{"SCENE", 8, 8}}));
              testsupport::WriteFile(game.Game() + "BG\\FIELD.ELG",
                                     testsupport::TgsScreenArchive::Solid(1024, 576, 0xFF000000u | kSceneField));
              testsupport::WriteFile(game.Game() + "SCRIPT\\SCENE.TOB", testsupport::CompileTgsScene(scene));
              testsupport::WriteFile(game.Game() + "SCRIPT\\MAIN.SOB", main.Sob0());
              if (prepare) prepare(game);
          }, clock ? clock : &steppingClock, sources),
          frameLimit(limit) {
        // The application counts itself in front (the input manager's own state follows the
        // window's activation: KeyPress waits for it); the history keeps ten lines and goes into
        // saves; a quick load asks nothing.
        App().active = 1;
        App().AppCfg().bytes[29] = 10;
        App().AppCfg().bytes[30] = 1;
        App().AppCfg().bytes[130] = 1;
        App().AppCfg().bytes[173] = 0;
        // A scene that never ends fails its test instead of holding it: past the limit the
        // frames end as for a return to the title.
        program.AddFrameHand([this] {
            if (++frames < frameLimit) return false;
            App().restartRequest = 3;
            return true;
        });
        // The key HoldKey asked for stays held through the rest of the frames.
        program.AddFrameHand([this] { return held.Step(); });
    }
    Application& App() { return program.App(); }
    ScriptEngine& Engine() { return *App().Engine(); }
    // Runs MAIN up to its stop: the whole scene, with what the frame hands do.
    std::int32_t Play() { return Engine().Step(); }
    // A word of MAIN (while MAIN is the running module).
    std::uint32_t MainWord(const std::string& label) {
        std::uint32_t word = 0;
        std::memcpy(&word, Engine().CurrentCode() + main.Label(label), sizeof word);
        return word;
    }

    // Holds `key` down from the next frame on, again after each time focus went.
    void HoldKey(WPARAM key) { held.key = key; }

    testsupport::SobModule main;
    testsupport::FakeClock steppingClock = SteppingClock();
    StartedProgram program;
    int frames = 0;
    int frameLimit;
    KeyHold held{program};
};

// A staged frame hand's last step: the fast-forward key reads the rest of the scene, and the hand
// leaves the frames.
inline bool ReadToTheEnd(SceneProgram& scene, int& stage) {
    scene.HoldKey(kFastForwardKey);
    ++stage;
    return true;
}

// MAIN's words after a scene that was loaded once and then ran to its end.
inline void ExpectLoadedOnceAndEnded(SceneProgram& scene) {
    EXPECT_EQ(2u, scene.MainWord("first")) << "the first run ended for the load";
    EXPECT_EQ(0u, scene.MainWord("loaded"));
    EXPECT_EQ(0u, scene.MainWord("second")) << "the scene ran to its end after the load";
}

// From a wait of the scene: Shift+F1 saves the game to quick slot 0, then F1 alone loads it.
// One step a frame; true once MAIN has read the save and the loaded scene runs again.
struct QuickSaveAndLoad {
    explicit QuickSaveAndLoad(SceneProgram& scene) : scene(scene), file(scene.Engine().Saves().FilePath(11, 0)) {
        DeleteFileA(file.c_str());
    }
    bool Step() {
        switch (step) {
        case 0:
            if (!save.Step()) return false;
            break;
        case 1:
            if (!testsupport::FileExists(file)) return false;
            break;
        case 2:
            if (!load.Step()) return false;
            break;
        case 3:
            // MAIN's word is set once it has read the save, and every frame after it is the
            // resumed run's. Whether the run still resumes at such a frame is no sign: a loaded
            // screen that moves (a running animation) comes back without the fade, and its run
            // reaches the saved wait, which ends the resume, before any frame.
            if (scene.MainWord("loaded") != 0) return false;
            break;
        default: return true;
        }
        ++step;
        return step > 3;
    }

    SceneProgram& scene;
    std::string file;
    KeyPress save{scene.program, VK_F1, kSaveSlotKey};
    KeyPress load{scene.program, VK_F1};
    int step = 0;
};

// The frame's screen as it was last drawn, 0xRRGGBB at (x, y).
inline std::uint32_t ScreenPixel(TgsFrame& frame, std::int32_t x, std::int32_t y) {
    Image* image = frame.Screen() ? frame.Screen()->GetImage() : nullptr;
    if (!image || !image->Bits() || image->Depth() != 32) return 0xFFFFFFFFu;
    return reinterpret_cast<const std::uint32_t*>(image->Row(y))[x] & 0xFFFFFF;
}

}  // namespace gameapptest
