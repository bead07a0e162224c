#include "framework/files/global_alloc_block.h"

#include <windows.h>

#include <cstring>

void* XM_CDECL GlobalAllocBlock(std::uint32_t size, void* argument, void* block) {
    if (size == 0 || !argument) return nullptr;
    const std::uint32_t bytes = WholeWordBytes(size);
    if (bytes < size) return nullptr;
    // A block handed over whole words long is taken as it is; a ragged one is answered with a
    // block of our own, which the archive copies into, since its tail cannot be zeroed in place.
    void* destination = block && bytes == size ? block : GlobalAlloc(GMEM_FIXED, bytes);
    if (!destination) return nullptr;
    std::memset(static_cast<std::uint8_t*>(destination) + size, 0, bytes - size);
    GlobalBlock* record = static_cast<GlobalBlock*>(argument);
    record->block = destination;
    record->size = size;
    return destination;
}

void XM_CDECL GlobalFreeBlock(void* argument) {
    GlobalBlock* record = static_cast<GlobalBlock*>(argument);
    if (!record) return;
    if (record->block) GlobalFree(record->block);
    record->block = nullptr;
    record->size = 0;
}
