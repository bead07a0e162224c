#include "framework/util/live_handle_words.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <new>

#include "framework/runtime/recursive_lock.h"

namespace {

struct Entry {
    std::uint32_t count;
    std::size_t size;
};

struct Words {
    RecursiveLock lock;
    std::map<std::uint32_t, Entry> entries;
    // The largest object ever entered: no object that starts further below an address holds it.
    std::size_t widest = 1;
};

// Built on first use and never destroyed: static handle tables leave their words at exit.
Words& All() {
    static Words* words = new Words;
    return *words;
}

}  // namespace

namespace live_handle_words {

void Enter(std::uint32_t word, std::size_t size) {
    Words& words = All();
    ScopedLock hold(words.lock);
    size = std::max<std::size_t>(size, 1);
    try {
        Entry& entry = words.entries[word];
        ++entry.count;
        entry.size = std::max(entry.size, size);
        words.widest = std::max(words.widest, size);
    } catch (const std::bad_alloc&) {
        // Unrecorded, the object reads as the committed memory it is.
    }
}

void Leave(std::uint32_t word) {
    Words& words = All();
    ScopedLock hold(words.lock);
    const auto found = words.entries.find(word);
    if (found == words.entries.end()) return;
    if (--found->second.count == 0) words.entries.erase(found);
}

bool Holds(std::uint32_t address) {
    Words& words = All();
    ScopedLock hold(words.lock);
    for (auto at = words.entries.upper_bound(address); at != words.entries.begin();) {
        --at;
        const std::uint64_t distance = address - at->first;
        if (distance >= words.widest) break;
        if (distance < at->second.size) return true;
    }
    return false;
}

}  // namespace live_handle_words
