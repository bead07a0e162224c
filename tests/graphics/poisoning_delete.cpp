#include "tests/graphics/poisoning_delete.h"

#include <windows.h>
#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "tests/support/program_imports.h"

namespace {

// Plain C storage: the graveyard must not allocate through the operators it replaces.
bool g_poisoning = false;
std::size_t g_refusedSize = 0;
std::size_t g_refusedCount = 0;
void (*g_observer)(const void*, void*) = nullptr;
void* g_observerContext = nullptr;
// ReuseFreedBlock's block, its size, and whether it is freed and waits for its next allocation.
const void* g_reuseBlock = nullptr;
std::size_t g_reuseSize = 0;
bool g_reuseWaiting = false;
bool g_reused = false;
void** g_graveyard = nullptr;
std::size_t g_count = 0;
std::size_t g_capacity = 0;

// GlobalFree itself, and the program's import slots of it with what they held, while a
// PoisonFreedMemory turns them to PoisoningGlobalFree.
typedef HGLOBAL(WINAPI* GlobalFreeFunction)(HGLOBAL);
GlobalFreeFunction g_globalFree = nullptr;
void** g_globalFreeSlots[4] = {};
void* g_globalFreeHeld[4] = {};
std::size_t g_globalFreeSlotCount = 0;
DWORD g_poisoningThread = 0;
// Blocks kept from GlobalFree carry this mark in the graveyard: their storage is the heap's.
constexpr std::uintptr_t kGlobalMark = 1;

void* Unmarked(void* p) { return reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(p) & ~kGlobalMark); }

// Keeps p, `size` bytes, poisoned; false when there is no room to keep it.
bool Keep(void* p, std::size_t size, std::uintptr_t mark) {
    if (g_count == g_capacity) {
        const std::size_t capacity = g_capacity ? g_capacity * 2 : 1024;
        void** grown = static_cast<void**>(std::realloc(g_graveyard, capacity * sizeof(void*)));
        if (!grown) return false;
        g_graveyard = grown;
        g_capacity = capacity;
    }
    std::memset(p, 0xDD, size);
    g_graveyard[g_count++] = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(p) | mark);
    return true;
}

void Bury(void* p) {
    if (!Keep(p, _msize(p), 0)) std::free(p);
}

HGLOBAL WINAPI PoisoningGlobalFree(HGLOBAL block) {
    // A movable handle is no address: it is freed as it is, as are other threads' blocks.
    if (!block || !g_poisoning || GetCurrentThreadId() != g_poisoningThread || GlobalHandle(block) != block) {
        return g_globalFree(block);
    }
    if (g_observer) g_observer(block, g_observerContext);
    if (!Keep(block, GlobalSize(block), kGlobalMark)) return g_globalFree(block);
    return nullptr;
}

// The block ReuseFreedBlock keeps, when this allocation is the one that gets it.
void* ReusedBlock(std::size_t size) {
    if (!g_reuseWaiting || size != g_reuseSize) return nullptr;
    g_reuseWaiting = false;
    g_reused = true;
    return const_cast<void*>(g_reuseBlock);
}

void* Allocate(std::size_t size) {
    if (void* reused = ReusedBlock(size)) return reused;
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    return p;
}

// The no-throw forms, which the program checks, are the ones a test makes run out of memory.
void* AllocateOrNull(std::size_t size) {
    if (void* reused = ReusedBlock(size)) return reused;
    if (g_refusedSize != 0 && size == g_refusedSize) {
        ++g_refusedCount;
        return nullptr;
    }
    return std::malloc(size ? size : 1);
}

void Free(void* p) {
    if (!p) return;
    if (p == g_reuseBlock && !g_reused && !g_reuseWaiting) {
        std::memset(p, 0xDD, g_reuseSize);
        g_reuseWaiting = true;
        return;
    }
    if (g_poisoning) {
        if (g_observer) g_observer(p, g_observerContext);
        Bury(p);
    } else {
        std::free(p);
    }
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return AllocateOrNull(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return AllocateOrNull(size);
}
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, std::size_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t) noexcept { Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Free(p); }

namespace testsupport {

PoisonFreedMemory::PoisonFreedMemory() {
    g_count = 0;
    g_poisoning = true;
}

PoisonFreedMemory::~PoisonFreedMemory() {
    g_poisoning = false;
    g_observer = nullptr;
    g_observerContext = nullptr;
    while (g_globalFreeSlotCount > 0) {
        --g_globalFreeSlotCount;
        testsupport::SetImportSlot(g_globalFreeSlots[g_globalFreeSlotCount], g_globalFreeHeld[g_globalFreeSlotCount]);
    }
    for (std::size_t i = 0; i < g_count; ++i) {
        void* const p = Unmarked(g_graveyard[i]);
        if (p != g_graveyard[i]) {
            g_globalFree(p);
        } else {
            std::free(p);
        }
    }
    g_count = 0;
}

void PoisonFreedMemory::AlsoGlobalFree() {
    if (g_globalFreeSlotCount > 0) return;
    g_globalFree = reinterpret_cast<GlobalFreeFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GlobalFree")));
    const std::size_t slots = ProgramImportSlots("GlobalFree", g_globalFreeSlots, 4);
    if (slots == 0 || slots > 4) std::abort();
    g_poisoningThread = GetCurrentThreadId();
    for (; g_globalFreeSlotCount < slots; ++g_globalFreeSlotCount)
        g_globalFreeHeld[g_globalFreeSlotCount] =
            SetImportSlot(g_globalFreeSlots[g_globalFreeSlotCount], reinterpret_cast<void*>(&PoisoningGlobalFree));
}

std::size_t PoisonFreedMemory::FreedCount() const { return g_count; }

int PoisonFreedMemory::FreedAt(const void* p) const {
    for (std::size_t i = 0; i < g_count; ++i)
        if (Unmarked(g_graveyard[i]) == p) return static_cast<int>(i);
    return -1;
}

void PoisonFreedMemory::ObserveFrees(void (*observer)(const void* block, void* context), void* context) {
    g_observer = observer;
    g_observerContext = context;
}

RefuseNothrowAllocations::RefuseNothrowAllocations(std::size_t size) {
    g_refusedSize = size;
    g_refusedCount = 0;
}

RefuseNothrowAllocations::~RefuseNothrowAllocations() {
    g_refusedSize = 0;
    g_refusedCount = 0;
}

std::size_t RefuseNothrowAllocations::Refused() const { return g_refusedCount; }

ReuseFreedBlock::ReuseFreedBlock(const void* block, std::size_t size) {
    g_reuseBlock = block;
    g_reuseSize = size;
    g_reuseWaiting = false;
    g_reused = false;
}

ReuseFreedBlock::~ReuseFreedBlock() {
    // Freed and never handed out again: the heap takes it back now.
    if (g_reuseWaiting) std::free(const_cast<void*>(g_reuseBlock));
    g_reuseBlock = nullptr;
    g_reuseSize = 0;
    g_reuseWaiting = false;
    g_reused = false;
}

bool ReuseFreedBlock::Reused() const { return g_reused; }

}  // namespace testsupport
