/*
 * Keeps the set of script-callable handlers in a fixed hash table of 32-bit addresses, with no
 * allocation per entry. RegisterCommandHandler adds an address under the writer lock, while
 * IsCommandHandler probes the same slots without one. Both start at FirstSlot and step forward to
 * the address or to an empty slot, so they must agree on the hash, the step and the meaning of 0.
 * A handler has to be registered before a script calls it, or the check answers false.
 */
#include "game/script/command_handler_set.h"

#include <atomic>
#include <cstddef>

#include "framework/runtime/recursive_lock.h"
#include "game/script/script_address.h"

namespace {

// Open addressing with linear probing; a slot goes from 0 to a handler once and never back.
constexpr std::size_t kSlotCount = 4096;
// 3072 of the 4096 slots. The 1024 left empty are what ends the probe loops: in a full table, a
// search for an absent address would circle forever.
constexpr std::size_t kMostHandlers = kSlotCount * 3 / 4;

// Static storage starts as zeros, so each slot is empty before the first registration, even one
// made during static initialisation. An entry is one atomic word, so a reader sees either 0 or a
// complete address.
std::atomic<std::uint32_t> g_slots[kSlotCount];
// Slots in use. Read and written only under WriterLock, so it needs no atomic.
std::size_t g_count = 0;

// Made on first use and never deleted, so registration works from another file's static
// initialiser and during exit, whatever order statics are built and destroyed in.
RecursiveLock& WriterLock() {
    static RecursiveLock* lock = new RecursiveLock;
    return *lock;
}

// Multiplicative hash: the product wraps at 32 bits and its top 12 bits become the slot, so
// handlers close together in memory spread out. For example 0x401000 gives 3645 and 0x401010 gives
// 3189. The shift of 20 belongs to 4096 slots (32 - 12 bits), and the mask, here and in the probe
// steps, needs a power of two; change kSlotCount and the shift together.
std::size_t FirstSlot(std::uint32_t address) {
    return ((address * 2654435761u) >> 20) & (kSlotCount - 1);
}

}  // namespace

// True means the handler is in the set afterwards, whether it was added now or earlier, so table
// entries that share a handler can each be registered and take one slot.
bool RegisterCommandHandler(CommandHandler handler) {
    const std::uint32_t address = AddressOf(reinterpret_cast<const void*>(handler));
    // 0 marks an empty slot, so a null handler can't be stored; without this test the probe would
    // take an empty slot for a match and report success.
    if (address == 0) return false;
    // Held from the probe to the store, so two threads can't claim the same empty slot or enter
    // one address twice.
    ScopedLock hold(WriterLock());
    std::size_t slot = FirstSlot(address);
    for (;;) {
        // Relaxed is enough, because slots are written only under the lock held here.
        const std::uint32_t held = g_slots[slot].load(std::memory_order_relaxed);
        if (held == address) return true;
        if (held == 0) break;
        // Wraps from slot 4095 to slot 0.
        slot = (slot + 1) & (kSlotCount - 1);
    }
    // Tested after the search, so a handler already in the set still answers true when the set is
    // full. A refusal changes nothing.
    if (g_count == kMostHandlers) return false;
    // Pairs with the acquire load in IsCommandHandler. The slot is filled at the end of the
    // unbroken run from FirstSlot, where a reader's probe will come to it.
    g_slots[slot].store(address, std::memory_order_release);
    ++g_count;
    return true;
}

// Takes any word a script supplies and only compares it; the address is never read or called here.
// A check running alongside a registration may miss the new handler, but not one whose
// registration happened before it.
bool IsCommandHandler(std::uint32_t address) {
    // Without this, a word of 0 would equal the first empty slot and pass as a handler.
    if (address == 0) return false;
    for (std::size_t slot = FirstSlot(address);; slot = (slot + 1) & (kSlotCount - 1)) {
        const std::uint32_t held = g_slots[slot].load(std::memory_order_acquire);
        if (held == address) return true;
        // An empty slot ends the search: insertion fills the first gap it meets and slots are
        // never cleared, so the address can't lie beyond one. Removing entries by zeroing them
        // would break this and hide handlers stored further along.
        if (held == 0) return false;
    }
}

// A plain pointer with no lock or atomic: setting it while another thread runs a script that reads
// it is a data race, so change it only between runs.
CommandCallWatch g_commandCallWatch = nullptr;
CommandReturnWatch g_commandReturnWatch = nullptr;
