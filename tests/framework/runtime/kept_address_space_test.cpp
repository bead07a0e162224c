// The release of kept address space: an allocation that found no room asks the owner and tries
// again, as often as the owner gives something back; operator new asks through the handler.
#include "framework/runtime/kept_address_space.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <new>

namespace SORAHANE_TEST_FILE {
namespace {

// An owner that gives something back `left` more times, counting the asks.
int g_left = 0;
int g_asked = 0;
bool CountedRelease() {
    ++g_asked;
    if (g_left == 0) return false;
    --g_left;
    return true;
}

// Sets the counting owner and the handler, and puts back what was set before.
class KeptAddressSpace : public testing::Test {
protected:
    void SetUp() override {
        g_left = 0;
        g_asked = 0;
        m_releaser = kept_address_space::SetReleaser(&CountedRelease);
        m_handler = std::set_new_handler(&kept_address_space::OnNewFailure);
    }
    void TearDown() override {
        kept_address_space::SetReleaser(m_releaser);
        std::set_new_handler(m_handler);
    }

private:
    kept_address_space::Releaser m_releaser = nullptr;
    std::new_handler m_handler = nullptr;
};

TEST_F(KeptAddressSpace, AnAllocationTriesAgainAfterEachGiveBack) {
    const struct {
        const char* what;
        int failures;
        int givesBack;
        bool got;
        int asked;
        int calls;
    } rows[] = {
        {"room at once: no ask", 0, 5, true, 0, 1},
        {"room after two give-backs", 2, 5, true, 2, 3},
        {"nothing left to give back", 3, 2, false, 3, 3},
        {"no kept space at all", 1, 0, false, 1, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        g_left = row.givesBack;
        g_asked = 0;
        int calls = 0;
        int block = 0;
        int* const got = kept_address_space::Retrying([&]() -> int* { return ++calls > row.failures ? &block : nullptr; });
        EXPECT_EQ(row.got, got != nullptr);
        EXPECT_EQ(row.asked, g_asked);
        EXPECT_EQ(row.calls, calls) << "once more after each give-back";
    }
}

TEST_F(KeptAddressSpace, OperatorNewAsksTheOwnerBeforeItFails) {
    // More than the process's address space: no give-back makes room, so the handler asks until
    // the owner has nothing left, and the failure then reaches the caller.
    g_left = 2;
    volatile std::size_t size = 0x7FFFFF00u;
    char* const block = new (std::nothrow) char[size];
    EXPECT_EQ(nullptr, block);
    delete[] block;
    EXPECT_EQ(3, g_asked) << "twice given back, then none left";
    EXPECT_THROW(kept_address_space::OnNewFailure(), std::bad_alloc);
    g_left = 1;
    EXPECT_NO_THROW(kept_address_space::OnNewFailure()) << "something given back: operator new tries again";
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
