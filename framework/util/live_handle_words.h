// The words the engine's handle tables answer for live objects, across every family: a script may
// hand such a word where a text or a block is due, and since the object is heap memory its bytes
// read like any other. The script-memory check asks here so that a handle is refused as memory,
// whatever its object's bytes happen to hold. Counted, since one object may stand in several
// tables. Safe from any thread.
#pragma once

#include <cstdint>

namespace live_handle_words {

void Enter(std::uint32_t word);
void Leave(std::uint32_t word);
// Whether some handle table holds the word now.
bool Holds(std::uint32_t word);

}  // namespace live_handle_words
