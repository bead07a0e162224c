// Handed memory: where the engine keeps the texts and blocks it hands to scripts by address
// (the copies commands answer, the blocks scripts allocate). It is address space of its own,
// reserved from the system and never shared with the heap, the plug-ins or anything else: its
// owners register what they hand out as script memory while it lives, so an address in it that
// lies in no region is one the engine handed out and has since freed, and the script-memory
// check refuses it.
//
// A freed block of any size gives its pages back to the system at once (on a page it shares with
// a live block its bytes are overwritten instead), while its address range stays reserved, so
// that a word a script kept names no one's data: a block taken after it gets fresh address
// space. Freed ranges serve again, the oldest first, only when the game needs address space it
// has not got: when the handed memory cannot reserve more, when an allocation of the program's
// finds no room (GiveBackKept, which the start-up connects through
// framework/runtime/kept_address_space.*), or when the freed ranges kept pass 32 MB, the most
// kept from the allocations that cannot ask (Wine's, the display drivers', DLL loads): a freed
// block larger than that goes back at once. A reservation whose room is then all free goes back
// to the system; its address stays known as given back, so a plug-in's image is loaded
// elsewhere, and one that found no other room is not read for a word there (HeldOnce). Any
// thread may allocate and free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "framework/files/loaded_block_memory.h"

namespace handed_memory {

// `size` bytes (at least one), aligned to 16 and zeroed; null without memory.
void* Allocate(std::size_t size);
// Gives back a block Allocate answered; null does nothing.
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

// Gives back kept ranges, the oldest first, until a reservation went back to the system: false
// when none could (nothing kept, or asked from inside the handed memory's own work on this
// thread, whose allocation then fails).
bool GiveBackKept();

// Whether `address` lies in the handed memory's own address space, live or freed (while its
// reservation is kept).
bool Holds(std::uintptr_t address);
// Whether `address` lies, or once lay, in the handed memory's address space: what another owner
// mapped there since (a plug-in's image) is never read for a word the engine handed out.
bool HeldOnce(std::uintptr_t address);
// The first address above `address` that lies in the handed memory (0 for none): a read that
// starts outside it stops there.
std::uintptr_t NextAbove(std::uintptr_t address);

}  // namespace handed_memory
