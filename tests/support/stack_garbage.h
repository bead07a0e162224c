// Leaves the stack below the caller full of one non-zero byte, so that a local the code under
// test reads before writing shows that byte instead of the zeros a fresh stack tends to hold.
// Call it right before the call under test:
//
//     testsupport::FillStackBelow(0xA5);
//     loader.DecodeWithCallbacks(...);  // its unwritten locals read 0xA5 bytes
#pragma once

#include <cstdint>

namespace testsupport {

void FillStackBelow(std::uint8_t value);

}  // namespace testsupport
