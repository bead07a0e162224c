// The images of the plug-in DLLs the program loaded. A plug-in answers scripts through its
// assist functions, and a text it answers (a name, a message) lies in its own image: such a text
// is read as the plug-in's while the same DLL stays loaded. Every other address outside the
// engine's own script memory (the program's image, system DLLs and pages, the heap) is no
// plug-in's. Safe from any thread.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace plugin_images {

// Records a DLL the program loaded as a plug-in, under the file it was loaded from.
void Loaded(HMODULE module);

// Readable bytes from `address` to the end of the plug-in image it lies in, at most `limit`; 0
// when it lies in none (a DLL since unloaded, or another one loaded at its place, included).
std::size_t ReadableBytes(std::uintptr_t address, std::size_t limit);

}  // namespace plugin_images
