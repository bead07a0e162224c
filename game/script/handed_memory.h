// Handed memory: where the engine keeps the texts and blocks it hands to scripts by address
// (the copies commands answer, the blocks scripts allocate). It is address space of its own,
// reserved from the system and never shared with the heap, the plug-ins or anything else: its
// owners register what they hand out as script memory while it lives, so an address in it that
// lies in no region is one the engine handed out and has since freed, and the script-memory
// check refuses it. A freed range serves only later handed-out memory, and only once a megabyte
// more has been freed after it; a reservation whose room is then all free goes back to the
// system (a freed address there is refused as uncommitted memory until something else takes the
// room). Any thread may allocate and free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "framework/files/loaded_block_memory.h"

namespace handed_memory {

// `size` bytes (at least one), aligned to 16 and zeroed; null without memory.
void* Allocate(std::size_t size);
// Gives back a block Allocate answered, its bytes overwritten; null does nothing.
void Free(void* block);

// Frees through Free: a block held by a std::unique_ptr.
struct FreeHanded {
    void operator()(void* block) const { Free(block); }
};
template <class T>
using HandedArray = std::unique_ptr<T[], FreeHanded>;

// Allocate and Free for the files whose loaded data scripts read in place: the file objects' and
// preload slots' data and the TGS scene modules' images.
const LoadedBlockMemory& ForLoadedFiles();

// Whether `address` lies in the handed memory's own address space, live or freed (while its
// reservation is kept).
bool Holds(std::uintptr_t address);
// The first address above `address` that lies in the handed memory (0 for none): a read that
// starts outside it stops there.
std::uintptr_t NextAbove(std::uintptr_t address);

}  // namespace handed_memory
