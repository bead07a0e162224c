/*
 * Keeps one script memory registration for each preload slot, in an array whose length m_count
 * guards the slot numbers that come in.
 */
#include "game/services/preload_script_memory.h"

#include <new>

#include "game/script/handed_memory.h"

bool PreloadScriptMemory::Allocated(std::uint16_t count) {
    // The old registrations go first and m_count drops to 0, so after a failed allocation Loaded
    // and Released ignore every slot.
    Freed();
    m_regions.reset(new (std::nothrow) ScriptMemoryRegistration[count]);
    if (!m_regions) return false;
    m_count = count;
    return true;
}

void PreloadScriptMemory::Loaded(std::uint16_t slot, const void* data, std::uint32_t size) {
    if (slot < m_count) m_regions[slot].Reset(data, size, true);
}

void PreloadScriptMemory::Released(std::uint16_t slot) {
    if (slot < m_count) m_regions[slot].Reset();
}

void PreloadScriptMemory::Freed() {
    m_regions.reset();
    m_count = 0;
}

const LoadedBlockMemory* PreloadScriptMemory::DataMemory() const { return &handed_memory::ForLoadedFiles(); }
