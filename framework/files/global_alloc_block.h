// The file layer's own allocator pair for archive extraction and whole-file loading: the data
// lands in a GlobalAlloc block, recorded with its size in a GlobalBlock that the caller owns.
// The block runs on to whole words with a zero tail: scripts read loaded data a word at a time,
// and the word that holds a file's last byte must lie in the block.
#pragma once

#include <cstdint>

#include "framework/interfaces/archive_interfaces.h"

struct GlobalBlock {
    void* block = nullptr;
    std::uint32_t size = 0;  // the data's own size, without the tail
};

// The bytes of a block that holds `size` bytes of data: `size` up to a multiple of four (less
// than `size` when that does not fit in 32 bits).
constexpr std::uint32_t WholeWordBytes(std::uint32_t size) { return (size + 3u) & ~3u; }

// ArchiveAllocator over a GlobalBlock (`argument`): null for size 0; otherwise takes a new
// GlobalAlloc(GMEM_FIXED) block of WholeWordBytes(size), zeroes the tail past `size` and records
// block and size. A `block` given (a filled GlobalAlloc block the archive hands over) is adopted
// whenever the answer is not null: as it is when `size` is whole words, else copied into the new
// block and freed; a null answer leaves it with the archive.
void* XM_CDECL GlobalAllocBlock(std::uint32_t size, void* argument, void* block);
// ArchiveReleaser over a GlobalBlock: frees the block with GlobalFree and clears the record.
void XM_CDECL GlobalFreeBlock(void* argument);
