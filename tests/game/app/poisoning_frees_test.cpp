// The soak's poisoning of the stores freed past operator delete (poisoning_frees.h): a pixel
// store of either kind and a loaded file's GlobalAlloc block, freed by the engine's own code,
// read as the poison or fault, and a new store of the same size does not take the freed one's
// place while it is kept.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "framework/archive/memory_stream.h"
#include "graphics/image/pixel_buffer.h"
#include "tests/graphics/poisoning_frees.h"

namespace gameapptest {
namespace {

// True when every byte of the span either reads 0xDD or lies on a page that cannot be read.
bool ReadsAsPoisonOrFaults(const std::uint8_t* bytes, std::size_t size) {
    for (std::size_t at = 0; at < size;) {
        MEMORY_BASIC_INFORMATION page = {};
        if (VirtualQuery(bytes + at, &page, sizeof page) == 0) return false;
        const std::size_t left = static_cast<const std::uint8_t*>(page.BaseAddress) + page.RegionSize - (bytes + at);
        const std::size_t span = left < size - at ? left : size - at;
        const bool unreadable = page.State != MEM_COMMIT || (page.Protect & (PAGE_NOACCESS | PAGE_GUARD)) != 0;
        if (!unreadable) {
            for (std::size_t i = 0; i < span; ++i)
                if (bytes[at + i] != 0xDD) return false;
        }
        at += span;
    }
    return true;
}

struct Store {
    const std::uint8_t* bytes;
    std::size_t size;
};

// Makes a store the engine's way, fills it with 0x11, frees it as the engine does; then makes
// one more of the same size, filled with 0x11 too, and keeps it until the check is done.
struct FreedStoreCase {
    const char* name;
    std::function<Store(std::shared_ptr<void>& next)> make;
    std::size_t (testsupport::PoisonFreedStores::*counted)() const;
};

Store FreedPixelBuffer(bool dibSection, std::shared_ptr<void>& next) {
    PixelBuffer freed;
    EXPECT_EQ(0, freed.Create(300, 200, 32, dibSection));
    const Store store{freed.Bits(), 300u * 200u * 4u};
    std::memset(freed.Bits(), 0x11, store.size);
    freed.Free();
    auto again = std::make_shared<PixelBuffer>();
    EXPECT_EQ(0, again->Create(300, 200, 32, dibSection));
    std::memset(again->Bits(), 0x11, store.size);
    next = again;
    return store;
}

Store FreedFileBlock(std::shared_ptr<void>& next, std::size_t size) {
    const auto load = [size] {
        auto stream = std::make_shared<MemoryStream>();
        void* const block = GlobalAlloc(GMEM_FIXED, size);
        std::memset(block, 0x11, size);
        EXPECT_EQ(0, stream->Attach(block, static_cast<std::uint32_t>(size)));
        return stream;
    };
    std::shared_ptr<MemoryStream> stream = load();
    const Store store{static_cast<const std::uint8_t*>(stream->Detach(0)), size};
    stream.reset();
    next = load();
    return store;
}

// A block grown by the runtime's realloc, as the dirty-rectangle pool grows its list of free
// nodes: the block it leaves behind is freed inside the runtime.
Store MovedBlock(std::shared_ptr<void>& next) {
    void* const block = std::malloc(64);
    std::memset(block, 0x11, 64);
    void* const grown = std::realloc(block, 256 * 1024);
    EXPECT_NE(nullptr, grown);
    next.reset(grown, std::free);
    return Store{static_cast<const std::uint8_t*>(block), 64};
}

TEST(PoisonFreedStores, FreedStoresReadAsPoisonOrFault) {
    const FreedStoreCase cases[] = {
        {"a pixel store in a heap block", [](std::shared_ptr<void>& next) { return FreedPixelBuffer(false, next); },
         &testsupport::PoisonFreedStores::FreedBlocks},
        {"a pixel store in a DIB section", [](std::shared_ptr<void>& next) { return FreedPixelBuffer(true, next); },
         &testsupport::PoisonFreedStores::FreedDibSections},
        {"a small loaded file's GlobalAlloc block",
         [](std::shared_ptr<void>& next) { return FreedFileBlock(next, 100); },
         &testsupport::PoisonFreedStores::FreedGlobalBlocks},
        {"a large loaded file's GlobalAlloc block",
         [](std::shared_ptr<void>& next) { return FreedFileBlock(next, 300000); },
         &testsupport::PoisonFreedStores::FreedGlobalBlocks},
        {"a block that realloc moved", MovedBlock, &testsupport::PoisonFreedStores::FreedBlocks},
    };
    for (const FreedStoreCase& c : cases) {
        testsupport::PoisonFreedStores poison;
        std::shared_ptr<void> next;
        const Store store = c.make(next);
        EXPECT_TRUE(ReadsAsPoisonOrFaults(store.bytes, store.size)) << c.name;
        EXPECT_EQ(1u, (poison.*c.counted)()) << c.name;
    }
}

// Past the budget the oldest kept store goes back for real, so that a long run stays within the
// address space; the newest stay poisoned.
TEST(PoisonFreedStores, TheOldestStoresGoBackPastTheBudget) {
    testsupport::PoisonFreedStores poison(2 * 300 * 200 * 4 + 1024);
    std::shared_ptr<void> next[3];
    Store stores[3];
    for (int i = 0; i < 3; ++i) stores[i] = FreedPixelBuffer(false, next[i]);
    EXPECT_TRUE(ReadsAsPoisonOrFaults(stores[2].bytes, stores[2].size));
    EXPECT_TRUE(ReadsAsPoisonOrFaults(stores[1].bytes, stores[1].size));
    MEMORY_BASIC_INFORMATION page = {};
    ASSERT_NE(0u, VirtualQuery(stores[0].bytes + 8192, &page, sizeof page));
    EXPECT_FALSE(page.State == MEM_COMMIT && (page.Protect & PAGE_NOACCESS) != 0) << "the oldest store is still shut";
}

}  // namespace
}  // namespace gameapptest
