// The words the engine's handle tables answer for live objects, across every family: a script may
// hand such a word (or one a few bytes into the object) where a text or a block is due, and
// since the object is heap memory its bytes read like any other. The script-memory check asks
// here so that an object's bytes are refused as memory, whatever they happen to hold. Counted,
// since one object may stand in several tables. Safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace live_handle_words {

// The object at `word` takes at least `size` bytes (its family's side of it).
void Enter(std::uint32_t word, std::size_t size);
void Leave(std::uint32_t word);
// Whether `address` lies in an object some handle table holds now.
bool Holds(std::uint32_t address);

}  // namespace live_handle_words
