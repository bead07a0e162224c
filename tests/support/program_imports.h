// The import slots of this test program (the engine is linked into it), for test hooks that turn
// a system function aside for the program's own calls: frees poisoned, losses simulated. Calls
// from other modules (the pixel library, plug-ins, Wine) do not go through these slots.
#pragma once

#include <cstddef>

namespace testsupport {

// The addresses of the program's import slots, of any library, that import a function of that
// name: up to `capacity` written to `slots`; answers how many there are.
std::size_t ProgramImportSlots(const char* name, void** slots[], std::size_t capacity);
// Writes `function` into the slot; answers what it held.
void* SetImportSlot(void** slot, void* function);

}  // namespace testsupport
