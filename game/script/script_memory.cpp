#include "game/script/script_memory.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <new>

#include "framework/runtime/recursive_lock.h"
#include "game/script/handed_memory.h"
#include "framework/util/live_handle_words.h"
#include "framework/util/committed_pages.h"
#include "framework/util/lookup_report.h"
#include "framework/util/text_read_report.h"
#include "framework/plugins/plugin_images.h"

namespace {

// Keyed by start; the value is {end, writable, code}.
struct RegionTail {
    std::uintptr_t end;
    bool writable;
    bool code;
    bool padded;
};

struct RegionSet {
    RecursiveLock lock;
    std::map<std::uintptr_t, RegionTail> regions;
};

// Built on first use and never destroyed, so that owners dropping their regions at exit find it.
RegionSet& Regions() {
    static RegionSet* set = new RegionSet;
    return *set;
}

bool Find(std::uintptr_t address, ScriptMemoryRegion* region) {
    RegionSet& set = Regions();
    ScopedLock hold(set.lock);
    auto after = set.regions.upper_bound(address);
    if (after == set.regions.begin()) return false;
    const auto found = std::prev(after);
    if (address >= found->second.end) return false;
    *region = ScriptMemoryRegion{found->first, found->second.end, found->second.writable, found->second.code,
                                 found->second.padded};
    return true;
}

std::uint16_t AccessOf(const RegionTail& tail) {
    return static_cast<std::uint16_t>((tail.writable ? kScriptWrite : 0) | (tail.code ? kScriptCode : 0));
}

// The leaf of the page map holding `page`, made when it does not exist yet; null without memory.
ScriptPage* LeafFor(std::uintptr_t page) {
    std::atomic<const ScriptPage*>& slot = script_memory::g_pageLeaves[page >> (kScriptLeafShift - kScriptPageShift)];
    const ScriptPage* leaf = slot.load(std::memory_order_acquire);
    if (!leaf) {
        // Zeroed pages: every page of a new leaf holds no region.
        leaf = static_cast<const ScriptPage*>(
            VirtualAlloc(nullptr, kScriptLeafPages * sizeof(ScriptPage), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        if (!leaf) return nullptr;
        slot.store(leaf, std::memory_order_release);
    }
    return const_cast<ScriptPage*>(leaf) + (page & (kScriptLeafPages - 1));
}

// Rebuilds the map's record of one page from the regions on it. With the lock held.
bool MapPage(RegionSet& set, std::uintptr_t page) {
    ScriptPage* const record = LeafFor(page);
    if (!record) return false;
    const std::uintptr_t pageStart = page << kScriptPageShift;
    const std::uintptr_t pageEnd = pageStart + kScriptPageSize;
    ScriptPageSlot slots[kScriptPageSlots] = {};
    std::size_t used = 0;
    bool crowded = false;
    auto at = set.regions.upper_bound(pageStart);
    if (at != set.regions.begin()) --at;
    for (; at != set.regions.end() && at->first < pageEnd; ++at) {
        const std::uintptr_t start = std::max(at->first, pageStart);
        const std::uintptr_t end = std::min(at->second.end, pageEnd);
        // A region with no whole word on this page is left to the look-up, as a crossing word is.
        if (end < start + 4) {
            crowded = crowded || end > start;
            continue;
        }
        if (used == kScriptPageSlots) {
            crowded = true;
            break;
        }
        slots[used++] = ScriptPageSlot{static_cast<std::uint16_t>(start - pageStart),
                                       static_cast<std::uint16_t>(end - pageStart - 3), AccessOf(at->second), 0};
    }
    slots[0].crowded = crowded ? 1 : 0;
    // Widest first, so that a racing reader never sees a slot claim bytes it has not got.
    for (std::size_t i = 0; i < kScriptPageSlots; ++i) {
        volatile ScriptPageSlot& target = record->slots[i];
        target.limit = 0;
        target.first = slots[i].first;
        target.access = slots[i].access;
        target.crowded = slots[i].crowded;
        target.limit = slots[i].limit;
    }
    return true;
}

// Rebuilds the pages [start, end) touches. False when a leaf could not be had.
bool MapPages(RegionSet& set, std::uintptr_t start, std::uintptr_t end) {
    bool mapped = true;
    for (std::uintptr_t page = start >> kScriptPageShift; page <= (end - 1) >> kScriptPageShift; ++page) {
        mapped = MapPage(set, page) && mapped;
    }
    return mapped;
}

// Committed readable bytes of an argument block in no region (one the program builds for a
// handler), at most limit: none in the handed memory, where such an address is one the engine
// handed out and freed, none past its start, and none at a live object's handle, whose heap
// bytes are the engine's.
std::size_t OutsideRegions(std::uintptr_t address, std::size_t limit) {
    if (handed_memory::Holds(address)) return 0;
    if (live_handle_words::Holds(static_cast<std::uint32_t>(address))) return 0;
    const std::uintptr_t next = handed_memory::NextAbove(address);
    if (next != 0 && next - address < limit) limit = next - address;
    return CommittedReadableBytes(address, limit);
}

// Bytes a text at `address` may run over: to the end of the script memory it lies in, or of the
// loaded plug-in's image (a text the plug-in answered); none anywhere else, however readable: the
// heap (objects live or released, tasks), the program's image, system pages, and address space
// the handed memory holds or once held, where a word is one the engine handed out and freed
// even when a plug-in's image was loaded there since.
std::size_t TextExtent(std::uint32_t address, std::size_t limit) {
    if (address == 0) return 0;
    ScriptMemoryRegion region;
    if (Find(address, &region)) {
        const std::size_t rest = region.end - address;
        return rest < limit ? rest : limit;
    }
    if (handed_memory::HeldOnce(address)) return 0;
    return plugin_images::ReadableBytes(address, limit);
}

}  // namespace

namespace script_memory {

std::atomic<const ScriptPage*> g_pageLeaves[kScriptLeafCount];
std::atomic<std::uint32_t> g_generation{1};

ScriptWindow WindowAt(std::uint32_t address, std::uint32_t access, std::uint32_t bytes) {
    ScriptMemoryRegion region;
    if (!Find(address, &region)) return ScriptWindow{};
    const std::uint32_t granted = (region.writable ? kScriptWrite : 0) | (region.code ? kScriptCode : 0);
    const std::uintptr_t size = region.end - region.start;
    if ((granted & access) != access || size < bytes) return ScriptWindow{};
    return ScriptWindow{static_cast<std::uint32_t>(region.start), static_cast<std::uint32_t>(size - (bytes - 1))};
}

bool CheckSlowly(std::uint32_t address, std::uint32_t size, std::uint32_t access) {
    ScriptMemoryRegion region;
    if (!Find(address, &region) || size > region.end - address) return false;
    const std::uint32_t granted = (region.writable ? kScriptWrite : 0) | (region.code ? kScriptCode : 0);
    return (granted & access) == access;
}

bool Register(const void* start, std::size_t size, bool writable, bool code, bool padded) {
    const auto first = reinterpret_cast<std::uintptr_t>(start);
    if (start == nullptr || size == 0 || first + size < first) return false;
    RegionSet& set = Regions();
    ScopedLock hold(set.lock);
    const auto old = set.regions.find(first);
    const std::uintptr_t oldEnd = old != set.regions.end() ? old->second.end : first;
    try {
        set.regions[first] = RegionTail{first + size, writable, code, padded};
    } catch (const std::bad_alloc&) {
        return false;
    }
    g_generation.fetch_add(1, std::memory_order_acq_rel);
    // A region the map cannot hold is not registered: checks would refuse it anyway.
    if (!MapPages(set, first, std::max(first + size, oldEnd))) {
        set.regions.erase(first);
        MapPages(set, first, std::max(first + size, oldEnd));
        return false;
    }
    return true;
}

void Unregister(const void* start) {
    RegionSet& set = Regions();
    ScopedLock hold(set.lock);
    const auto found = set.regions.find(reinterpret_cast<std::uintptr_t>(start));
    if (found == set.regions.end()) return;
    const std::uintptr_t first = found->first;
    const std::uintptr_t end = found->second.end;
    set.regions.erase(found);
    g_generation.fetch_add(1, std::memory_order_acq_rel);
    MapPages(set, first, end);
}

bool Lookup(std::uint32_t address, ScriptMemoryRegion* region) {
    ScriptMemoryRegion found;
    if (!Find(address, &found)) return false;
    if (region) *region = found;
    return true;
}

// Reported as look-ups: a memory block's word is taken where its bytes are read or written.
std::size_t WritableRoom(std::uint32_t address) {
    ScriptMemoryRegion region;
    const bool writable = Find(address, &region) && region.writable;
    lookup_report::Found(address, writable);
    return writable ? region.end - address : 0;
}

bool IsWritable(std::uint32_t address, std::size_t size) {
    ScriptMemoryRegion region;
    const bool writable = Find(address, &region) && region.writable && size <= region.end - address;
    lookup_report::Found(address, writable);
    return writable;
}

bool IsReadable(std::uint32_t address, std::size_t size) {
    ScriptMemoryRegion region;
    const bool readable = Find(address, &region) && size <= region.end - address;
    lookup_report::Found(address, readable);
    return readable;
}

std::size_t ArgumentWords(const std::uint32_t* block, std::size_t first, std::size_t limit) {
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t from = reinterpret_cast<std::uintptr_t>(block + first);
    const std::size_t cap = limit > SIZE_MAX / 4 ? SIZE_MAX : limit * 4;
    std::size_t bytes;
    ScriptMemoryRegion region;
    if (Find(start, &region)) {
        bytes = region.end > from ? region.end - from : 0;
        if (bytes > cap) bytes = cap;
    } else {
        const std::size_t skipped = first * 4;
        const std::size_t extent = OutsideRegions(start, cap > SIZE_MAX - skipped ? SIZE_MAX : cap + skipped);
        bytes = extent > skipped ? extent - skipped : 0;
    }
    return bytes / 4;
}

// Reported as look-ups too: a text's word is taken where its terminator is found.
bool TextLength(std::uint32_t address, std::size_t* length, std::size_t limit) {
    const std::size_t extent = TextExtent(address, limit == SIZE_MAX ? limit : limit + 1);
    const char* text = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(address));
    const void* zero = extent ? std::memchr(text, 0, extent) : nullptr;
    lookup_report::Found(address, zero != nullptr);
    text_read_report::Read(address, zero != nullptr);
    if (!zero) return false;
    *length = static_cast<const char*>(zero) - text;
    return true;
}

bool WideTextLength(std::uint32_t address, std::size_t* length, std::size_t limit) {
    if (address % 2 != 0) {
        lookup_report::Found(address, false);
        text_read_report::Read(address, false);
        return false;
    }
    const std::size_t units = TextExtent(address, limit >= SIZE_MAX / 2 ? SIZE_MAX : (limit + 1) * 2) / 2;
    const wchar_t* text = reinterpret_cast<const wchar_t*>(static_cast<std::uintptr_t>(address));
    for (std::size_t i = 0; i < units; ++i) {
        if (text[i] == 0) {
            *length = i;
            lookup_report::Found(address, true);
            text_read_report::Read(address, true);
            return true;
        }
    }
    lookup_report::Found(address, false);
    text_read_report::Read(address, false);
    return false;
}

bool WriteWord(std::uint32_t address, std::uint32_t value) {
    if (!IsWritable(address, sizeof(value))) return false;
    std::memcpy(reinterpret_cast<void*>(static_cast<std::uintptr_t>(address)), &value, sizeof(value));
    return true;
}

}  // namespace script_memory

namespace {

class RegionScriptMemory final : public ScriptMemory {
public:
    void* WritableBytes(std::uint32_t address, std::uint32_t size) override {
        return script_memory::IsWritable(address, size) ? reinterpret_cast<void*>(static_cast<std::uintptr_t>(address))
                                                        : nullptr;
    }
};

class RegionTextLending final : public ScriptTextLending {
public:
    bool Lend(const void* start, std::size_t size) override { return script_memory::Register(start, size, false); }
    void Withdraw(const void* start) override { script_memory::Unregister(start); }
    // In handed memory, so that an address handed out of a buffer since freed is refused.
    char* MakeBuffer(std::size_t size) override { return static_cast<char*>(handed_memory::Allocate(size)); }
    void FreeBuffer(char* buffer) override { handed_memory::Free(buffer); }
};

}  // namespace

ScriptMemory& ProgramScriptMemory() {
    static RegionScriptMemory memory;
    return memory;
}

ScriptTextLending& ProgramTextLending() {
    static RegionTextLending lending;
    return lending;
}

bool ScriptMemoryRegistration::Reset(const void* start, std::size_t size, bool writable, bool code, bool padded) {
    if (m_start) {
        script_memory::Unregister(m_start);
        m_start = nullptr;
    }
    if (start == nullptr || size == 0) return true;
    if (!script_memory::Register(start, size, writable, code, padded)) return false;
    m_start = start;
    return true;
}
