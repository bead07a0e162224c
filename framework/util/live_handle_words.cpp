#include "framework/util/live_handle_words.h"

#include <new>
#include <unordered_map>

#include "framework/runtime/recursive_lock.h"

namespace {

struct Words {
    RecursiveLock lock;
    std::unordered_map<std::uint32_t, std::uint32_t> counts;
};

// Built on first use and never destroyed: static handle tables leave their words at exit.
Words& All() {
    static Words* words = new Words;
    return *words;
}

}  // namespace

namespace live_handle_words {

void Enter(std::uint32_t word) {
    Words& words = All();
    ScopedLock hold(words.lock);
    try {
        ++words.counts[word];
    } catch (const std::bad_alloc&) {
        // Unrecorded, the word stays readable as it was before this check existed.
    }
}

void Leave(std::uint32_t word) {
    Words& words = All();
    ScopedLock hold(words.lock);
    const auto found = words.counts.find(word);
    if (found == words.counts.end()) return;
    if (--found->second == 0) words.counts.erase(found);
}

bool Holds(std::uint32_t word) {
    Words& words = All();
    ScopedLock hold(words.lock);
    return words.counts.count(word) != 0;
}

}  // namespace live_handle_words
