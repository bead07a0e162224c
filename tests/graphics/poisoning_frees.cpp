#include "tests/graphics/poisoning_frees.h"

#include <windows.h>

#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tests/support/program_imports.h"

namespace SORAHANE_TEST_FILE {
namespace {

enum KeptKind { kBlock, kGlobal, kDib, kKinds };

struct Kept {
    KeptKind kind;
    void* handle;  // what goes back: the block, the HGLOBAL or the HBITMAP
    std::size_t size;
    void* shut;  // the pages made unreadable, or null
    std::size_t shutSize;
};

using FreeFunction = void(__cdecl*)(void*);
using ReallocFunction = void*(__cdecl*)(void*, std::size_t);
using GlobalFreeFunction = HGLOBAL(WINAPI*)(HGLOBAL);
using DeleteObjectFunction = BOOL(WINAPI*)(HGDIOBJ);

// Plain storage of the program's heap: the keeper must not allocate through what it turns aside.
CRITICAL_SECTION g_lock;
bool g_lockMade = false;
bool g_on = false;
std::size_t g_budget = 0;
std::size_t g_keptBytes = 0;
Kept* g_kept = nullptr;
std::size_t g_first = 0;
std::size_t g_end = 0;
std::size_t g_capacity = 0;
std::size_t g_counts[kKinds] = {};

FreeFunction g_free = nullptr;
ReallocFunction g_realloc = nullptr;
GlobalFreeFunction g_globalFree = nullptr;
DeleteObjectFunction g_deleteObject = nullptr;

// Import slots turned aside, with what they held.
struct Patched {
    void** slot;
    void* original;
};
Patched g_patched[16];
std::size_t g_patchedCount = 0;

constexpr std::uintptr_t kPage = 4096;
// More blocks than this are not kept, whatever their bytes.
constexpr std::size_t kMostBlocks = 1u << 20;

void GiveBack(const Kept& kept) {
    if (kept.shut) {
        DWORD old = 0;
        VirtualProtect(kept.shut, kept.shutSize, PAGE_READWRITE, &old);
    }
    switch (kept.kind) {
    case kBlock: g_free(kept.handle); break;
    case kGlobal: g_globalFree(static_cast<HGLOBAL>(kept.handle)); break;
    default: g_deleteObject(static_cast<HGDIOBJ>(kept.handle)); break;
    }
}

void GiveBackOldest() {
    GiveBack(g_kept[g_first]);
    g_keptBytes -= g_kept[g_first].size;
    ++g_first;
}

bool Room() {
    if (g_first > 0 && g_end == g_capacity) {
        std::memmove(g_kept, g_kept + g_first, (g_end - g_first) * sizeof(Kept));
        g_end -= g_first;
        g_first = 0;
    }
    if (g_end < g_capacity) return true;
    const std::size_t capacity = g_capacity ? g_capacity * 2 : 4096;
    void* const grown = g_kept ? HeapReAlloc(GetProcessHeap(), 0, g_kept, capacity * sizeof(Kept))
                               : HeapAlloc(GetProcessHeap(), 0, capacity * sizeof(Kept));
    if (!grown) return false;
    g_kept = static_cast<Kept*>(grown);
    g_capacity = capacity;
    return true;
}

// Poisons and keeps `size` bytes at `bytes`, which `handle` gives back; false when it is not
// kept (nothing is turned aside now, or there is no room), and the caller frees it for real.
bool Keep(KeptKind kind, void* handle, void* bytes, std::size_t size) {
    if (!g_lockMade) return false;
    EnterCriticalSection(&g_lock);
    bool kept = false;
    if (g_on && Room()) {
        std::memset(bytes, 0xDD, size);
        Kept entry = {kind, handle, size, nullptr, 0};
        const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(bytes) + kPage - 1) & ~(kPage - 1);
        const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(bytes) + size) & ~(kPage - 1);
        DWORD old = 0;
        if (to > from && VirtualProtect(reinterpret_cast<void*>(from), to - from, PAGE_NOACCESS, &old)) {
            entry.shut = reinterpret_cast<void*>(from);
            entry.shutSize = to - from;
        }
        g_kept[g_end++] = entry;
        g_keptBytes += size;
        ++g_counts[kind];
        while (g_end - g_first > 1 && (g_keptBytes > g_budget || g_end - g_first > kMostBlocks)) GiveBackOldest();
        kept = true;
    }
    LeaveCriticalSection(&g_lock);
    return kept;
}

void __cdecl PoisoningFree(void* block) {
    if (block && Keep(kBlock, block, block, _msize(block))) return;
    g_free(block);
}

// The runtime's realloc frees a block it moves inside itself, past the turned free: the move is
// made here instead, so that the old block is poisoned and kept as any freed one.
void* __cdecl PoisoningRealloc(void* block, std::size_t size) {
    if (!block) return g_realloc(block, size);
    if (size == 0) {
        PoisoningFree(block);
        return nullptr;
    }
    const std::size_t old = _msize(block);
    void* const moved = std::malloc(size);
    if (!moved) return nullptr;
    std::memcpy(moved, block, old < size ? old : size);
    PoisoningFree(block);
    return moved;
}

HGLOBAL WINAPI PoisoningGlobalFree(HGLOBAL block) {
    const SIZE_T size = block ? GlobalSize(block) : 0;
    void* const bytes = size ? GlobalLock(block) : nullptr;
    if (bytes) {
        GlobalUnlock(block);
        if (Keep(kGlobal, block, bytes, size)) return nullptr;
    }
    return g_globalFree(block);
}

BOOL WINAPI PoisoningDeleteObject(HGDIOBJ object) {
    DIBSECTION dib = {};
    if (object && GetObjectType(object) == OBJ_BITMAP && GetObjectA(object, sizeof dib, &dib) == sizeof dib &&
        dib.dsBm.bmBits) {
        const std::size_t size = static_cast<std::size_t>(dib.dsBm.bmWidthBytes) *
                                 static_cast<std::size_t>(std::abs(dib.dsBm.bmHeight));
        if (Keep(kDib, object, dib.dsBm.bmBits, size)) return TRUE;
    }
    return g_deleteObject(object);
}

// Points this program's import slots of the three functions at the poisoning forms.
void TurnImports() {
    const struct {
        const char* name;
        void* replacement;
        void** original;
    } turned[] = {{"free", reinterpret_cast<void*>(&PoisoningFree), reinterpret_cast<void**>(&g_free)},
                  {"realloc", reinterpret_cast<void*>(&PoisoningRealloc), reinterpret_cast<void**>(&g_realloc)},
                  {"GlobalFree", reinterpret_cast<void*>(&PoisoningGlobalFree), reinterpret_cast<void**>(&g_globalFree)},
                  {"DeleteObject", reinterpret_cast<void*>(&PoisoningDeleteObject),
                   reinterpret_cast<void**>(&g_deleteObject)}};
    for (const auto& t : turned) {
        void** slots[4];
        const std::size_t found = testsupport::ProgramImportSlots(t.name, slots, 4);
        for (std::size_t i = 0; i < found && i < 4 && g_patchedCount < sizeof g_patched / sizeof g_patched[0]; ++i) {
            void* const held = testsupport::SetImportSlot(slots[i], t.replacement);
            if (!*t.original) *t.original = held;
            g_patched[g_patchedCount++] = Patched{slots[i], held};
        }
    }
}

void RestoreImports() {
    while (g_patchedCount > 0) {
        const Patched& patched = g_patched[--g_patchedCount];
        testsupport::SetImportSlot(patched.slot, patched.original);
    }
}

void Start(std::size_t budget) {
    if (!g_lockMade) {
        InitializeCriticalSection(&g_lock);
        g_lockMade = true;
    }
    EnterCriticalSection(&g_lock);
    g_budget = budget;
    for (std::size_t& count : g_counts) count = 0;
    TurnImports();
    g_on = true;
    LeaveCriticalSection(&g_lock);
}

void Stop() {
    EnterCriticalSection(&g_lock);
    g_on = false;
    RestoreImports();
    while (g_first < g_end) GiveBackOldest();
    g_first = g_end = 0;
    LeaveCriticalSection(&g_lock);
}

std::size_t Freed(KeptKind kind) { return g_counts[kind]; }

}  // namespace
}  // namespace SORAHANE_TEST_FILE

namespace testsupport {

// The keeper's own helpers are this source's alone: reached through its namespace, which is an
// anonymous one when the source is compiled by itself.
PoisonFreedStores::PoisonFreedStores(std::size_t budget) { SORAHANE_TEST_FILE::Start(budget); }
PoisonFreedStores::~PoisonFreedStores() { SORAHANE_TEST_FILE::Stop(); }

std::size_t PoisonFreedStores::FreedBlocks() const { return SORAHANE_TEST_FILE::Freed(SORAHANE_TEST_FILE::kBlock); }
std::size_t PoisonFreedStores::FreedGlobalBlocks() const { return SORAHANE_TEST_FILE::Freed(SORAHANE_TEST_FILE::kGlobal); }
std::size_t PoisonFreedStores::FreedDibSections() const { return SORAHANE_TEST_FILE::Freed(SORAHANE_TEST_FILE::kDib); }

}  // namespace testsupport
