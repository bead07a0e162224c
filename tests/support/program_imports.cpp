/*
 * Walks the running executable's import table in memory to find slots by function name, and swaps
 * the pointer a slot holds. The search changes nothing; SetImportSlot does the writing, on one
 * slot at a time. Passing its returned pointer back to it later restores the slot.
 */
#include "tests/support/program_imports.h"

#include <windows.h>

#include <cstdint>
#include <cstring>

namespace testsupport {

std::size_t ProgramImportSlots(const char* name, void** slots[], std::size_t capacity) {
    auto* const base = reinterpret_cast<std::uint8_t*>(GetModuleHandleA(nullptr));
    const auto* const dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* const nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) return 0;
    std::size_t found = 0;
    for (auto* library = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         library->Name != 0; ++library) {
        // Names are read from this lookup table, because the loader has overwritten the FirstThunk
        // entries with function addresses.
        if (library->OriginalFirstThunk == 0) continue;
        auto* entry = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->OriginalFirstThunk);
        auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk);
        for (; entry->u1.AddressOfData != 0; ++entry, ++slot) {
            if (IMAGE_SNAP_BY_ORDINAL(entry->u1.Ordinal)) continue;
            const auto* const byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + entry->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), name) != 0) continue;
            // Matches past the capacity are still counted: three matches with capacity 1 fill
            // slots[0] and return 3.
            if (found < capacity) slots[found] = reinterpret_cast<void**>(&slot->u1.Function);
            ++found;
        }
    }
    return found;
}

void* SetImportSlot(void** slot, void* function) {
    DWORD old = 0;
    // The slot's page may be read-only, so it is made writable just for the swap.
    VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &old);
    void* const held = *slot;
    *slot = function;
    VirtualProtect(slot, sizeof(void*), old, &old);
    return held;
}

}  // namespace testsupport
