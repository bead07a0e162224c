// Script memory: the memory a script may name by address. Commands that take raw addresses
// (destinations, byte-copy sources, texts, argument lists) look the address up here and stay
// inside the region they find: a word naming memory the program does not hand to scripts is a
// bad word, not a crash.
//
// A region is registered by its owner and dropped before the memory goes: module images and the
// function library (the linker), the TGS scene modules' images (the frame), the machine's stacks (`lea` yields stack addresses), the live
// variable area and its save and choice copies, the blocks the scripts allocate, a few fields the
// program hands out for writing, loaded file data, and the texts commands hand out for reading. Regions do not overlap; registering a start again replaces the old
// region. The set is shared by every thread that runs scripts.
//
// The script machine checks every word an instruction reads or writes and every instruction it
// runs, so the regions are also kept as a page map that answers most checks with one look-up
// and no lock: per 4 KB page, the byte ranges of the first four regions on it. A page with more
// regions, and a word that crosses into the next page, are answered from the regions under the
// lock. The script machine keeps the windows of the regions it last used (ScriptWindow) and asks
// the regions only on a miss.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/interfaces/script_memory.h"
#include "game/interfaces/script_text_lending.h"

struct ScriptMemoryRegion {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;  // after the last byte
    bool writable = false;
    bool code = false;  // module instructions: where the machine may run
    bool padded = false;  // followed by kScriptRegionPadding readable bytes of its owner
};

// What an owner that registers a padded region keeps readable after it (zeros, say): a command
// handler handed an argument block there may read its fixed words past the region's end.
constexpr std::size_t kScriptRegionPadding = 128;

// What a checked access needs of its region: any region may be read.
enum ScriptAccess : std::uint16_t {
    kScriptRead = 0,
    kScriptWrite = 1,
    kScriptCode = 2,
};

// One region's part of a page: the words may start at page offsets [first, limit). Empty: 0, 0.
struct ScriptPageSlot {
    std::uint16_t first;
    std::uint16_t limit;
    std::uint16_t access;  // ScriptAccess bits the region grants
    std::uint16_t crowded;  // slot 0 only: 1 when more regions lie on the page than the slots hold
};

constexpr std::size_t kScriptPageSlots = 4;

struct ScriptPage {
    ScriptPageSlot slots[kScriptPageSlots];
};

constexpr std::uint32_t kScriptPageShift = 12;
constexpr std::uint32_t kScriptPageSize = 1u << kScriptPageShift;
constexpr std::uint32_t kScriptLeafShift = 22;  // a leaf maps 1024 pages: 4 MB
constexpr std::uint32_t kScriptLeafPages = 1u << (kScriptLeafShift - kScriptPageShift);
constexpr std::uint32_t kScriptLeafCount = 1u << (32 - kScriptLeafShift);

namespace script_memory {

// The page map: per 4 MB of the address space a leaf of pages, null where no region ever was.
// Leaves are never freed, so a reader holds no lock. Pages change under the regions' lock, slot
// by slot: a reader racing a change on the same page sees each slot either before or after it.
extern std::atomic<const ScriptPage*> g_pageLeaves[kScriptLeafCount];

// The answer of the regions themselves, for the cases the page map leaves open.
bool CheckSlowly(std::uint32_t address, std::uint32_t size, std::uint32_t access);

// Whether [address, address + size) lies in one region granting `access`; size 4 to 4096.
inline bool Check(std::uint32_t address, std::uint32_t size, std::uint32_t access) {
    const ScriptPage* const leaf = g_pageLeaves[address >> kScriptLeafShift].load(std::memory_order_acquire);
    if (!leaf) return false;
    const ScriptPage& page = leaf[(address >> kScriptPageShift) & (kScriptLeafPages - 1)];
    const std::uint32_t offset = address & (kScriptPageSize - 1);
    const std::uint32_t lastWord = offset + size - 4;
    for (const ScriptPageSlot& slot : page.slots) {
        if (offset >= slot.first && lastWord < slot.limit) return (slot.access & access) == access;
    }
    if (page.slots[0].crowded != 0 || offset + size > kScriptPageSize) return CheckSlowly(address, size, access);
    return false;
}

// The word at `address` when it lies in a region granting `access`, else null.
inline std::uint32_t* CheckedWord(std::uint32_t address, std::uint32_t access) {
    return Check(address, 4, access) ? reinterpret_cast<std::uint32_t*>(static_cast<std::uintptr_t>(address))
                                     : nullptr;
}

// Counts every change of the regions, so that what a reader keeps of them can be checked.
extern std::atomic<std::uint32_t> g_generation;

// A region as a checker keeps it at hand: the offsets from `start` at which `bytes` bytes lie
// wholly in it are [0, starts). The script machine keeps the few it uses (SobChecks), so that a
// check that hits costs a subtraction and a compare; empty: starts 0.
struct ScriptWindow {
    std::uint32_t start = 0;
    std::uint32_t starts = 0;
    bool Holds(std::uint32_t address) const { return address - start < starts; }
};

// The window of the region holding `address` for accesses of `bytes` bytes (4 to 4096); empty
// when there is none, it grants less than `access` or it is too small for one access.
ScriptWindow WindowAt(std::uint32_t address, std::uint32_t access, std::uint32_t bytes);

// False without memory for the entry (nothing registered); an empty region is not registered.
// `code`: module instructions, which the machine may run.
// `padded`: the owner keeps kScriptRegionPadding readable bytes after it.
bool Register(const void* start, std::size_t size, bool writable, bool code = false, bool padded = false);
void Unregister(const void* start);

// The region holding `address`; false when it lies in none.
bool Lookup(std::uint32_t address, ScriptMemoryRegion* region);

// Writable bytes from `address` to the end of its region; 0 when it lies in no writable region.
std::size_t WritableRoom(std::uint32_t address);
// Whether [address, address + size) lies in one writable region (size 0: address in one).
bool IsWritable(std::uint32_t address, std::size_t size);
// Whether [address, address + size) lies in one region (size 0: address in one).
bool IsReadable(std::uint32_t address, std::size_t size);
// The words of an argument block from word `first` on that lie in the memory the block starts
// in (its region, or the committed readable pages when it lies in none), at most `limit`.
std::size_t ArgumentWords(const std::uint32_t* block, std::size_t first, std::size_t limit);

// The length of the text at `address`: read to its terminator inside its region, or inside the
// image of the loaded plug-in that answered it (framework/plugins/plugin_images.h). This is the
// one rule for a word read as a text, the commands' and the scene frame's: any other address is
// no text, however readable its memory. False for 0, for a text without a terminator there, or
// one longer than `limit` bytes.
bool TextLength(std::uint32_t address, std::size_t* length, std::size_t limit = 0x7FFFFFFF);
// The same for a text of 16-bit characters; the length counts characters.
bool WideTextLength(std::uint32_t address, std::size_t* length, std::size_t limit = 0x3FFFFFFF);

// A checked 32-bit out word: false, nothing written, when the 4 bytes are not writable script
// memory.
bool WriteWord(std::uint32_t address, std::uint32_t value);

}  // namespace script_memory

// The check the scenario's objects ask before writing a word back for a script, answered from
// the regions above.
ScriptMemory& ProgramScriptMemory();

// Where the scenario's parts lend their live texts, as regions above.
ScriptTextLending& ProgramTextLending();

// A registration held for the life of its memory: registers on construction (or Reset), drops
// on destruction.
class ScriptMemoryRegistration {
public:
    ScriptMemoryRegistration() = default;
    ScriptMemoryRegistration(const void* start, std::size_t size, bool writable) { Reset(start, size, writable); }
    ~ScriptMemoryRegistration() { Reset(); }
    ScriptMemoryRegistration(const ScriptMemoryRegistration&) = delete;
    ScriptMemoryRegistration& operator=(const ScriptMemoryRegistration&) = delete;
    ScriptMemoryRegistration(ScriptMemoryRegistration&& other) noexcept : m_start(other.m_start) {
        other.m_start = nullptr;
    }
    ScriptMemoryRegistration& operator=(ScriptMemoryRegistration&& other) noexcept {
        if (this != &other) {
            Reset();
            m_start = other.m_start;
            other.m_start = nullptr;
        }
        return *this;
    }

    // Drops the old region; registers the new one unless size is 0. False when that failed.
    bool Reset(const void* start = nullptr, std::size_t size = 0, bool writable = false, bool code = false,
               bool padded = false);
    bool Registered() const { return m_start != nullptr; }

private:
    const void* m_start = nullptr;  // held: key
};
