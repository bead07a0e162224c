// The images of the plug-in DLLs the program loaded. A plug-in answers scripts through its
// assist functions, and a text it answers (a name, a message) lies in its own image: such a text
// is read as the plug-in's while the DLL is loaded as a plug-in, from the moment its load
// succeeded until its host lets it go. A load that fails leaves no record, whatever it mapped.
// Every other address outside the engine's own script memory (the program's image, the system's
// DLLs and pages, the heap) is no plug-in's, even when a script named such a module as a plug-in.
// Safe from any thread.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace plugin_images {

// A host took a DLL it loaded as a plug-in (its load succeeded): one more hold on its image,
// under the file it was loaded from. The program's image and modules of the system's folder are
// never recorded.
void Loaded(HMODULE module);
// A host let one of its holds go (before it frees the library): the image stops counting with
// the last.
void Unloaded(HMODULE module);

// Readable bytes from `address` to the end of the plug-in image it lies in, at most `limit`; 0
// when it lies in none (a DLL since unloaded, or another one loaded at its place, included).
std::size_t ReadableBytes(std::uintptr_t address, std::size_t limit);

}  // namespace plugin_images
