#include "tests/graphics/poisoning_delete.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Plain C storage: the graveyard must not allocate through the operators it replaces.
bool g_poisoning = false;
std::size_t g_refusedSize = 0;
std::size_t g_refusedCount = 0;
void (*g_observer)(const void*, void*) = nullptr;
void* g_observerContext = nullptr;
void** g_graveyard = nullptr;
std::size_t g_count = 0;
std::size_t g_capacity = 0;

void Bury(void* p) {
    if (g_count == g_capacity) {
        const std::size_t capacity = g_capacity ? g_capacity * 2 : 1024;
        void** grown = static_cast<void**>(std::realloc(g_graveyard, capacity * sizeof(void*)));
        if (!grown) {
            std::free(p);
            return;
        }
        g_graveyard = grown;
        g_capacity = capacity;
    }
    std::memset(p, 0xDD, _msize(p));
    g_graveyard[g_count++] = p;
}

void* Allocate(std::size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    return p;
}

// The no-throw forms, which the program checks, are the ones a test makes run out of memory.
void* AllocateOrNull(std::size_t size) {
    if (g_refusedSize != 0 && size == g_refusedSize) {
        ++g_refusedCount;
        return nullptr;
    }
    return std::malloc(size ? size : 1);
}

void Free(void* p) {
    if (!p) return;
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
    for (std::size_t i = 0; i < g_count; ++i) std::free(g_graveyard[i]);
    g_count = 0;
}

std::size_t PoisonFreedMemory::FreedCount() const { return g_count; }

int PoisonFreedMemory::FreedAt(const void* p) const {
    for (std::size_t i = 0; i < g_count; ++i)
        if (g_graveyard[i] == p) return static_cast<int>(i);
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

}  // namespace testsupport
