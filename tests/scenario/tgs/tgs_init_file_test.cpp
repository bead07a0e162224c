// TGS_INIT.DAT spelled byte by byte: a count, then per module a name (length byte with the NUL
// counted) and the read-flag and choice-flag counts.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "scenario/tgs/tgs_module.h"

namespace SORAHANE_TEST_FILE {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(TgsInitFile, ShortestRecordsAreCountedByWhatTheyTake) {
    struct Case {
        const char* what;
        Bytes bytes;
        bool accepted;
        std::size_t records;
    };
    const Case cases[] = {
        {"one module with an empty name", {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true, 1},
        {"the same with a byte after it", {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xAA}, true, 1},
        {"two empty names",
         {2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true, 2},
        {"two counted, one there", {2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false, 0},
        {"the second count cut", {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}, false, 0},
        {"no modules", {0, 0, 0, 0}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TgsInitRecord> records(3);
        ASSERT_EQ(c.accepted, ParseTgsInit(c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size()), records));
        if (!c.accepted) {
            EXPECT_EQ(3u, records.size()) << "a refused file changes nothing";
            continue;
        }
        ASSERT_EQ(c.records, records.size());
        for (const TgsInitRecord& record : records) {
            EXPECT_EQ("", record.name);
            EXPECT_EQ(0u, record.readFlags);
            EXPECT_EQ(0u, record.choiceFlags);
        }
    }
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
