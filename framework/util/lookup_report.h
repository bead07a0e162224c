// Test seam: what the look-ups that turn a script's object word into an object answered. The
// handle tables' finds, the other tables commands find objects in, and the kind checks commands
// make on what they found tell a watch whether the word was taken; a table that lets an object
// go tells which word went. The tests' soak counts a command call as run only when its handler's
// own look-ups took each object word, so no table kept beside the handlers decides it.
//
// The program sets no watch: unset, a report is one test of a null pointer. A watch is called on
// whatever thread looked, with the table's lock held; it must not look anything up itself.
#pragma once

#include <cstdint>

struct LookupWatch {
    // A find of the word answered an object (found) or none.
    void (*found)(std::uint32_t word, bool found);
    // A check of the kind of what the word named accepted it or refused it.
    void (*kind)(std::uint32_t word, bool accepted);
    // The object the word named left its table.
    void (*released)(std::uint32_t word);
};

inline const LookupWatch* g_lookupWatch = nullptr;

namespace lookup_report {

inline void Found(std::uint32_t word, bool found) {
    if (g_lookupWatch) g_lookupWatch->found(word, found);
}

// Returns accepted, so that a check reads `return lookup_report::Kind(word, ...) ? ... : nullptr`.
inline bool Kind(std::uint32_t word, bool accepted) {
    if (g_lookupWatch) g_lookupWatch->kind(word, accepted);
    return accepted;
}

// For the families whose word is the object's own address (fonts, UI parts, sprites).
inline bool KindOf(const void* object, bool accepted) {
    return Kind(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(object)), accepted);
}

inline void Released(std::uint32_t word) {
    if (g_lookupWatch) g_lookupWatch->released(word);
}

}  // namespace lookup_report
