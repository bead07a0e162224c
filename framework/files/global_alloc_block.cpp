#include "framework/files/global_alloc_block.h"

#include <windows.h>

#include <cstring>

#include "framework/runtime/kept_address_space.h"

void* XM_CDECL GlobalAllocBlock(std::uint32_t size, void* argument, void* block) {
    if (size == 0 || !argument) return nullptr;
    const std::uint32_t bytes = WholeWordBytes(size);
    if (bytes < size) return nullptr;
    // A block handed over whole words long is taken as it is. A ragged one is taken too, since
    // the archive trusts a nonzero answer to mean so: its bytes move into a block of whole words,
    // as its tail cannot be zeroed in place, and it is freed.
    void* destination =
        block && bytes == size ? block : kept_address_space::Retrying([bytes] { return GlobalAlloc(GMEM_FIXED, bytes); });
    if (!destination) return nullptr;
    if (block && destination != block) {
        std::memcpy(destination, block, size);
        GlobalFree(block);
    }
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
