// A started game whose MAIN is `source` (beside what `prepare` adds to its folder), its frames on
// a fake clock: a test runs MAIN to its next stop and the layer scheduler's passes one by one, as
// the frame function would, and reads MAIN's words and the tasks it started.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "framework/interfaces/task_scheduling.h"
#include "game/script/script_engine.h"
#include "tests/game/app/started_program.h"
#include "tests/support/fake_clock.h"
#include "tools/content/content_files.h"
#include "tools/content/sob_assembler.h"

namespace gameapptest {

struct ClockedGame {
    ClockedGame(const std::string& title, const std::string& source,
                const std::function<void(GameFolder&)>& prepare = nullptr)
        : main(testsupport::AssembleSob(source)),
          program(title, 1, [this, &prepare](GameFolder& game) {
              if (prepare) prepare(game);
              testsupport::WriteFile(game.Game() + "SCRIPT\\MAIN.SOB", main.Sob0());
          }, &clock) {}

    Application& App() { return program.App(); }
    // Runs MAIN up to its next stop.
    int Script() { return App().Engine()->Step(); }
    // The layer scheduler's passes of `count` frames of 100 ms, as the frame function runs them.
    void Frames(int count = 1) {
        for (int i = 0; i < count; ++i) {
            clock.AdvanceMs(100);
            App().LayerScheduler().RunDue(clock.Milliseconds());
        }
    }
    std::uint32_t MainWord(const std::string& label) {
        std::uint32_t word = 0;
        std::memcpy(&word, App().Engine()->CurrentCode() + main.Label(label), sizeof word);
        return word;
    }
    // True while the layer scheduler holds the task and it has not ended (compared as a key
    // first: an ended task may be gone).
    bool Runs(std::uint32_t task) {
        return Held(task) && !static_cast<const ScheduledTask*>(Key(task))->IsFinished();
    }
    bool Held(std::uint32_t task) { return App().LayerScheduler().Contains(Key(task)); }

    testsupport::FakeClock clock{1000};
    testsupport::SobModule main;
    StartedProgram program;

private:
    static const void* Key(std::uint32_t task) { return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(task)); }
};

}  // namespace gameapptest
