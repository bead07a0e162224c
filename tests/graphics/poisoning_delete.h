// The test program's own allocation operators, which a test can turn to two ends. While a
// PoisonFreedMemory lives, every block this test program frees through operator delete is
// overwritten with 0xDD and kept (not handed back), so that a read of freed memory finds the
// poison instead of a look-alike object at a reused address. The order of the freed blocks is
// kept as well (FreedAt). One at a time, on the test's thread.
#pragma once

#include <cstddef>

namespace testsupport {

class PoisonFreedMemory {
public:
    PoisonFreedMemory();
    ~PoisonFreedMemory();
    PoisonFreedMemory(const PoisonFreedMemory&) = delete;
    PoisonFreedMemory& operator=(const PoisonFreedMemory&) = delete;

    // How many blocks were freed so far.
    std::size_t FreedCount() const;
    // Where p was freed in that order, or -1.
    int FreedAt(const void* p) const;

    // Calls `observer(block, context)` as each block is freed, before it is poisoned, until it is
    // called again (null: no observer) or this ends; the observer must not free.
    void ObserveFrees(void (*observer)(const void* block, void* context), void* context);

    // From now on until this ends, fixed blocks this test program frees with GlobalFree on this
    // thread (loaded file data, archive blocks) are poisoned, kept and observed the same way: the
    // program's import of GlobalFree is turned to the poisoning one meanwhile.
    void AlsoGlobalFree();
};

// While a RefuseNothrowAllocations lives, every no-throw allocation of exactly `size` bytes
// (the size of one kind of object) answers null, as when memory runs out, so that a test can
// make that kind of object impossible to create. One at a time, on the test's thread.
class RefuseNothrowAllocations {
public:
    explicit RefuseNothrowAllocations(std::size_t size);
    ~RefuseNothrowAllocations();
    RefuseNothrowAllocations(const RefuseNothrowAllocations&) = delete;
    RefuseNothrowAllocations& operator=(const RefuseNothrowAllocations&) = delete;

    // How many allocations were refused so far.
    std::size_t Refused() const;
};

// While a ReuseFreedBlock lives, the block at `block` (`size` bytes asked for), once this test
// program frees it through operator delete, is kept (poisoned) and handed to the next allocation
// of exactly `size` bytes, as an allocator that reuses the address would: a holder that compares
// addresses then meets a new object where the old one was. One at a time, on the test's thread.
class ReuseFreedBlock {
public:
    ReuseFreedBlock(const void* block, std::size_t size);
    ~ReuseFreedBlock();
    ReuseFreedBlock(const ReuseFreedBlock&) = delete;
    ReuseFreedBlock& operator=(const ReuseFreedBlock&) = delete;

    // Whether the block was freed and handed out again.
    bool Reused() const;
};

}  // namespace testsupport
