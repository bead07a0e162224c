// Whether the test program runs where 32-bit code goes through qemu's i386 emulation (the set-up
// exports SORAHANE_EMULATED_I386=1 there, see scripts/env.sh). There a Wine process that runs
// several threads at once dies inside the emulator, and some of Wine's own hosts stop for good;
// the tests that meet those read this.
#pragma once

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace testsupport {

inline bool RunsEmulated() {
    const char* emulated = std::getenv("SORAHANE_EMULATED_I386");
    return emulated != nullptr && std::strcmp(emulated, "1") == 0;
}

// Under the emulation Wine's desktop process sometimes dies as the session starts, saying nothing,
// and then no window of the session can be made. A test program whose game's start-up answered
// `start`, its answer for a window it could not make (`windowNotMade`), says so in its output,
// where its runner takes it as the emulator's death, and ends at once with that answer: the
// runner plays the tests left in a new session. Tests that went on without a window drove frames
// that only a window ends, until the entry's limit. A fault of the program's own answers so on
// every try, and fails.
inline void EndWhenEmulatedWindowNotMade(bool windowNotMade, int start) {
    if (!windowNotMade || !RunsEmulated()) return;
    std::fprintf(stderr, "== under the emulation the game's window was not made (start-up %d)\n", start);
    std::fflush(stderr);
    ExitProcess(static_cast<UINT>(start));
}

}  // namespace testsupport
