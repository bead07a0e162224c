#include "game/script/handed_memory.h"

#include <windows.h>

#include <cstring>
#include <deque>
#include <iterator>
#include <map>
#include <new>

#include "framework/runtime/kept_address_space.h"
#include "framework/runtime/recursive_lock.h"

namespace {

constexpr std::size_t kAlignment = 16;
constexpr std::uintptr_t kPage = 4096;
// Room is reserved an arena at a time; a larger block gets an arena of its own size.
constexpr std::size_t kArenaBytes = 1u << 20;
constexpr std::size_t kReservationGrain = 1u << 16;
// The freed ranges kept out of use together: beyond it the oldest serve again, and a freed block
// larger than it goes back at once. The program's own allocations ask for kept ranges when they
// find no room, but Wine's, the display drivers', thread stacks and DLL loads cannot: this much
// at most stays out of their reach, so that a game that takes and frees large blocks leaves them
// address space: 64 MB kept split the emulated Wine's room so that a 448 MB block no longer fitted
// after a game took and freed 64 MB blocks.
constexpr std::size_t kKeptFreedBytes = 32u << 20;
constexpr int kFreedByte = 0xDD;

std::size_t RoundUp(std::size_t size, std::size_t grain) { return (size + grain - 1) / grain * grain; }
std::uintptr_t PageOf(std::uintptr_t address) { return address & ~(kPage - 1); }

struct Arenas {
    RecursiveLock lock;
    // start -> end of each reservation.
    std::map<std::uintptr_t, std::uintptr_t> reserved;
    // Free ranges: start -> size, and size -> start for the best fit.
    std::map<std::uintptr_t, std::size_t> freeByStart;
    std::multimap<std::size_t, std::uintptr_t> freeBySize;
    // Live blocks: start -> size.
    std::map<std::uintptr_t, std::size_t> live;
    // Freed blocks kept out of use, oldest first, and their bytes.
    std::deque<std::pair<std::uintptr_t, std::size_t>> kept;
    std::size_t keptBytes = 0;

    void AddFree(std::uintptr_t start, std::size_t size) {
        freeByStart[start] = size;
        freeBySize.emplace(size, start);
    }
    void RemoveFree(std::map<std::uintptr_t, std::size_t>::iterator at) {
        auto [first, last] = freeBySize.equal_range(at->second);
        for (; first != last; ++first) {
            if (first->second == at->first) {
                freeBySize.erase(first);
                break;
            }
        }
        freeByStart.erase(at);
    }
    bool SameReservation(std::uintptr_t a, std::uintptr_t b) const {
        auto at = reserved.upper_bound(a);
        return at != reserved.begin() && b < std::prev(at)->second;
    }
    // Whether a live block has bytes on the page starting at `page`.
    bool LiveOnPage(std::uintptr_t page) const {
        auto at = live.lower_bound(page);
        if (at != live.end() && at->first < page + kPage) return true;
        return at != live.begin() && std::prev(at)->first + std::prev(at)->second > page;
    }
};

// Built on first use and never destroyed: copies are freed by owners that go at exit.
Arenas& TheArenas() {
    static Arenas* arenas = new Arenas;
    return *arenas;
}

// Address space only: a block's pages are committed when it is handed out.
bool Reserve(Arenas& arenas, std::size_t need) {
    const std::size_t size = RoundUp(need > kArenaBytes ? need : kArenaBytes, kReservationGrain);
    void* const base = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_READWRITE);
    if (!base) return false;
    const auto start = reinterpret_cast<std::uintptr_t>(base);
    try {
        arenas.reserved[start] = start + size;
        arenas.AddFree(start, size);
    } catch (const std::bad_alloc&) {
        arenas.reserved.erase(start);
        VirtualFree(base, 0, MEM_RELEASE);
        return false;
    }
    return true;
}

// Makes a range free, joined with its free neighbours in the same reservation so that large
// blocks find room. A reservation whose room is then all free goes back to the system: true then.
bool MakeFree(Arenas& arenas, std::uintptr_t start, std::size_t size) {
    auto after = arenas.freeByStart.lower_bound(start);
    if (after != arenas.freeByStart.end() && after->first == start + size && arenas.SameReservation(start, after->first)) {
        size += after->second;
        arenas.RemoveFree(after);
    }
    auto before = arenas.freeByStart.lower_bound(start);
    if (before != arenas.freeByStart.begin()) {
        --before;
        if (before->first + before->second == start && arenas.SameReservation(before->first, start)) {
            start = before->first;
            size += before->second;
            arenas.RemoveFree(before);
        }
    }
    const auto reservation = arenas.reserved.find(start);
    if (reservation != arenas.reserved.end() && reservation->second == start + size) {
        arenas.reserved.erase(reservation);
        VirtualFree(reinterpret_cast<void*>(start), 0, MEM_RELEASE);
        kept_address_space::NoteGivenBack(start, start + size);
        return true;
    }
    try {
        arenas.AddFree(start, size);
    } catch (const std::bad_alloc&) {
        // The range stays out of use: still handed memory, still refused.
    }
    return false;
}

// The oldest freed range kept out of use serves again: false when none is kept. `returned` tells
// whether its reservation went back to the system.
bool ServeOldestKept(Arenas& arenas, bool* returned = nullptr) {
    if (arenas.kept.empty()) return false;
    const auto [start, size] = arenas.kept.front();
    arenas.kept.pop_front();
    arenas.keptBytes -= size;
    const bool whole = MakeFree(arenas, start, size);
    if (returned) *returned = whole;
    return true;
}

// Gives back the pages only the freed block [start, end) held; its bytes on a page a live block
// shares are overwritten, so that a read past the free (the engine's own) finds no old text or
// number that passes for the one it had. False when the pages could not be given back.
bool GiveBackPages(const Arenas& arenas, std::uintptr_t start, std::uintptr_t end) {
    const std::uintptr_t firstPage = PageOf(start);
    const std::uintptr_t lastPage = PageOf(end - 1);
    const bool keepFirst = arenas.LiveOnPage(firstPage);
    const bool keepLast = arenas.LiveOnPage(lastPage);
    const std::uintptr_t from = keepFirst ? firstPage + kPage : firstPage;
    const std::uintptr_t to = keepLast ? lastPage : lastPage + kPage;
    if (from < to && !VirtualFree(reinterpret_cast<void*>(from), to - from, MEM_DECOMMIT)) return false;
    if (keepFirst) {
        const std::uintptr_t stop = end < firstPage + kPage ? end : firstPage + kPage;
        std::memset(reinterpret_cast<void*>(start), kFreedByte, stop - start);
    }
    if (keepLast) {
        const std::uintptr_t from = start > lastPage ? start : lastPage;
        std::memset(reinterpret_cast<void*>(from), kFreedByte, end - from);
    }
    return true;
}

}  // namespace

namespace handed_memory {

void* Allocate(std::size_t size) {
    if (size > SIZE_MAX - kReservationGrain) return nullptr;
    const std::size_t need = RoundUp(size ? size : 1, kAlignment);
    Arenas& arenas = TheArenas();
    ScopedLock hold(arenas.lock);
    try {
        // Fresh address space first; freed ranges serve again only when no more can be had.
        auto fit = arenas.freeBySize.lower_bound(need);
        while (fit == arenas.freeBySize.end()) {
            if (!Reserve(arenas, need) && !ServeOldestKept(arenas)) return nullptr;
            fit = arenas.freeBySize.lower_bound(need);
        }
        const std::uintptr_t start = fit->second;
        const std::size_t room = fit->first;
        arenas.RemoveFree(arenas.freeByStart.find(start));
        if (room > need) arenas.AddFree(start + need, room - need);
        const std::uintptr_t end = start + need;
        const std::uintptr_t firstPage = PageOf(start);
        const std::uintptr_t pagesEnd = PageOf(end - 1) + kPage;
        if (!VirtualAlloc(reinterpret_cast<void*>(firstPage), pagesEnd - firstPage, MEM_COMMIT, PAGE_READWRITE)) {
            MakeFree(arenas, start, need);
            return nullptr;
        }
        arenas.live[start] = need;
        // A page the block wholly covers held no live block, so it was given back and comes
        // zeroed; its first and last pages may hold a freed neighbour's overwritten bytes.
        const std::uintptr_t headEnd = end < firstPage + kPage ? end : firstPage + kPage;
        std::memset(reinterpret_cast<void*>(start), 0, headEnd - start);
        const std::uintptr_t tail = PageOf(end - 1) > start ? PageOf(end - 1) : start;
        std::memset(reinterpret_cast<void*>(tail), 0, end - tail);
        return reinterpret_cast<void*>(start);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void Free(void* block) {
    if (!block) return;
    Arenas& arenas = TheArenas();
    ScopedLock hold(arenas.lock);
    const auto found = arenas.live.find(reinterpret_cast<std::uintptr_t>(block));
    if (found == arenas.live.end()) return;
    const std::pair<std::uintptr_t, std::size_t> freed(found->first, found->second);
    arenas.live.erase(found);
    // A range whose pages could not be given back, or that cannot be queued, stays out of use
    // for good: still handed memory, still refused.
    if (!GiveBackPages(arenas, freed.first, freed.first + freed.second)) {
        std::memset(block, kFreedByte, freed.second);
        return;
    }
    try {
        arenas.kept.push_back(freed);
    } catch (const std::bad_alloc&) {
        return;
    }
    arenas.keptBytes += freed.second;
    while (arenas.keptBytes > kKeptFreedBytes) ServeOldestKept(arenas);
}

const LoadedBlockMemory& ForLoadedFiles() {
    static const LoadedBlockMemory memory{&Allocate, &Free};
    return memory;
}

bool GiveBackKept() {
    Arenas& arenas = TheArenas();
    // Asked from inside the handed memory's own work on this thread (its books found no room),
    // the ranges it is in the middle of changing stay as they are.
    if (arenas.lock.IsOwnedByCaller()) return false;
    ScopedLock hold(arenas.lock);
    bool returned = false;
    while (!returned && ServeOldestKept(arenas, &returned)) {
    }
    return returned;
}

bool Holds(std::uintptr_t address) {
    Arenas& arenas = TheArenas();
    ScopedLock hold(arenas.lock);
    return arenas.SameReservation(address, address);
}

bool HeldOnce(std::uintptr_t address) {
    Arenas& arenas = TheArenas();
    ScopedLock hold(arenas.lock);
    return arenas.SameReservation(address, address) || kept_address_space::GivenBack(address, address + 1);
}

std::uintptr_t NextAbove(std::uintptr_t address) {
    Arenas& arenas = TheArenas();
    ScopedLock hold(arenas.lock);
    const auto above = arenas.reserved.upper_bound(address);
    return above == arenas.reserved.end() ? 0 : above->first;
}

}  // namespace handed_memory
