// Whether the test program runs where 32-bit code goes through qemu's i386 emulation (the set-up
// exports SORAHANE_EMULATED_I386=1 there, see scripts/env.sh). There a Wine process that runs
// several threads at once dies inside the emulator, and some of Wine's own hosts stop for good;
// the tests that meet those read this.
#pragma once

#include <cstdlib>
#include <cstring>

namespace testsupport {

inline bool RunsEmulated() {
    const char* emulated = std::getenv("SORAHANE_EMULATED_I386");
    return emulated != nullptr && std::strcmp(emulated, "1") == 0;
}

}  // namespace testsupport
