/*
 * Keeps two things for the process: the one function that can give reserved address space back,
 * and a record of the ranges already given back. A failed allocation reaches that function through
 * GiveBackOldest or OnNewFailure. NoteGivenBack fills the record, GivenBack queries it, and
 * GivenBackHeld reserves whatever part of it is free at the moment. The record is guarded by its
 * own lock; the function pointer is atomic instead.
 */
#include "framework/runtime/kept_address_space.h"

#include <windows.h>

#include <atomic>
#include <iterator>
#include <map>
#include <new>

#include "framework/runtime/recursive_lock.h"

namespace {

std::atomic<kept_address_space::Releaser> g_releaser{nullptr};

struct GivenBackRanges {
    RecursiveLock lock;
    // start -> end, joined where they touch.
    std::map<std::uintptr_t, std::uintptr_t> ranges;
};

// Built on first use and never destroyed: the owner gives ranges back until the process ends.
GivenBackRanges& Ranges() {
    static GivenBackRanges* ranges = new GivenBackRanges;
    return *ranges;
}

}  // namespace

namespace kept_address_space {

Releaser SetReleaser(Releaser releaser) { return g_releaser.exchange(releaser, std::memory_order_acq_rel); }

Releaser CurrentReleaser() { return g_releaser.load(std::memory_order_acquire); }

bool GiveBackOldest() {
    const Releaser releaser = g_releaser.load(std::memory_order_acquire);
    return releaser != nullptr && releaser();
}

void OnNewFailure() {
    // operator new calls its handler again after each failed try, so returning with nothing given
    // back would make it loop forever.
    if (!GiveBackOldest()) throw std::bad_alloc();
}

void NoteGivenBack(std::uintptr_t start, std::uintptr_t end) {
    GivenBackRanges& given = Ranges();
    ScopedLock hold(given.lock);
    try {
        // With 1000-2000 and 3000-4000 noted, adding 2000-3000 first absorbs the later range (end
        // becomes 4000), then stretches the earlier one, leaving the single entry 1000-4000.
        auto after = given.ranges.lower_bound(start);
        if (after != given.ranges.end() && after->first == end) {
            end = after->second;
            after = given.ranges.erase(after);
        }
        if (after != given.ranges.begin() && std::prev(after)->second == start) {
            std::prev(after)->second = end;
            return;
        }
        given.ranges[start] = end;
    } catch (const std::bad_alloc&) {
        // Unnoted, the range is taken for one that never held a kept range: a plug-in may load
        // there, and a word pointing there reads its image.
    }
}

bool GivenBack(std::uintptr_t start, std::uintptr_t end) {
    GivenBackRanges& given = Ranges();
    ScopedLock hold(given.lock);
    // Ranges are half-open and do not overlap, so two neighbours decide: the last one starting at
    // or before start, and the first one starting after it.
    auto at = given.ranges.upper_bound(start);
    if (at != given.ranges.begin() && std::prev(at)->second > start) return true;
    return at != given.ranges.end() && at->first < end;
}

GivenBackHeld::GivenBackHeld() { HoldFreeRanges(); }

GivenBackHeld::~GivenBackHeld() {
    for (void* range : m_held) VirtualFree(range, 0, MEM_RELEASE);
}

void GivenBackHeld::HoldFreeRanges() {
    GivenBackRanges& given = Ranges();
    ScopedLock hold(given.lock);
    for (const auto& [start, end] : given.ranges) {
        MEMORY_BASIC_INFORMATION region{};
        for (std::uintptr_t at = start; at < end; at = reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize) {
            if (!VirtualQuery(reinterpret_cast<const void*>(at), &region, sizeof region)) return;
            // Stretches reserved by an earlier call are no longer MEM_FREE, so calling again adds
            // only what came free since.
            if (region.State != MEM_FREE) continue;
            const std::uintptr_t regionEnd = reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize;
            const std::size_t size = (regionEnd < end ? regionEnd : end) - at;
            try {
                // Room in the vector comes before the reservation: a push_back that threw
                // afterwards would leave a reserved range no one releases.
                m_held.reserve(m_held.size() + 1);
            } catch (const std::bad_alloc&) {
                return;
            }
            if (void* range = VirtualAlloc(reinterpret_cast<void*>(at), size, MEM_RESERVE, PAGE_NOACCESS)) {
                m_held.push_back(range);
            }
        }
    }
}

}  // namespace kept_address_space
