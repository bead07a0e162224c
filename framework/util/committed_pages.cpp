/*
 * Walks the address space region by region with VirtualQuery, adding up bytes until the limit is
 * reached or a region is not committed and readable.
 */
#include "framework/util/committed_pages.h"

#include <windows.h>

namespace {

bool ReadableProtection(DWORD protect) {
    if (protect & (PAGE_GUARD | PAGE_NOACCESS)) return false;
    return (protect & (PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                       PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY)) != 0;
}

}  // namespace

std::size_t CommittedReadableBytes(std::uintptr_t address, std::size_t limit) {
    std::size_t total = 0;
    std::uintptr_t at = address;
    while (total < limit) {
        MEMORY_BASIC_INFORMATION info;
        if (VirtualQuery(reinterpret_cast<const void*>(at), &info, sizeof(info)) == 0) break;
        if (info.State != MEM_COMMIT || !ReadableProtection(info.Protect)) break;
        // The region may start before `at`, so only the rest counts: from 0x1010 in 0x1000 to
        // 0x3000 that is 0x1FF0 bytes.
        const std::uintptr_t regionEnd = reinterpret_cast<std::uintptr_t>(info.BaseAddress) + info.RegionSize;
        // An end that wrapped around would move the walk backwards.
        if (regionEnd <= at) break;
        total += regionEnd - at;
        at = regionEnd;
    }
    return total < limit ? total : limit;
}
