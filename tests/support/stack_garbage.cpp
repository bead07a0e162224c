#include "tests/support/stack_garbage.h"

#include <cstddef>

namespace testsupport {

// Out of line and through a volatile block, so that neither inlining nor dead-store removal
// takes the writes away.
[[gnu::noinline]] void FillStackBelow(std::uint8_t value) {
    volatile std::uint8_t block[64 * 1024];
    for (std::size_t i = 0; i < sizeof(block); ++i) block[i] = value;
}

}  // namespace testsupport
