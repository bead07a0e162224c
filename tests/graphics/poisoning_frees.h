// The frees that the poisoning delete does not see: pixel stores and the blocks of loaded files
// go back through the C runtime's free, GlobalFree and, for DIB sections, DeleteObject. While a
// PoisonFreedStores lives, those calls made by this test program (the engine is linked into it)
// are turned aside through the program's import table: the block is overwritten with 0xDD and
// kept, and the pages wholly inside it are made unreadable, so that a read of a freed store
// finds the poison or faults instead of reading a new store at a reused address. The blocks are
// kept up to a budget of bytes; past it the oldest go back for real. The end gives every kept
// block back and the import table its entries. Calls from other modules (the pixel library, the
// plug-ins) are not turned aside. One at a time; the frees may come from any thread.
#pragma once

#include <cstddef>

namespace testsupport {

class PoisonFreedStores {
public:
    // `budget`: the bytes kept at most.
    explicit PoisonFreedStores(std::size_t budget = 192u << 20);
    ~PoisonFreedStores();
    PoisonFreedStores(const PoisonFreedStores&) = delete;
    PoisonFreedStores& operator=(const PoisonFreedStores&) = delete;

    // How many frees of each kind were turned aside so far.
    std::size_t FreedBlocks() const;        // free
    std::size_t FreedGlobalBlocks() const;  // GlobalFree
    std::size_t FreedDibSections() const;   // DeleteObject of a DIB section
};

}  // namespace testsupport
