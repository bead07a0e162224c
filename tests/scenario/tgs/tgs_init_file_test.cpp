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

// A record's counts alone bound no whole: the table is bounded by its module count and by its
// flag arrays' bytes all together, which sixty-four modules at the per-module bound just reach.
TEST(TgsInitFile, TheWholeTableIsBounded) {
    auto table = [](std::uint32_t modules, std::uint32_t flags) {
        Bytes bytes;
        auto word = [&bytes](std::uint32_t value) {
            for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        };
        word(modules);
        for (std::uint32_t i = 0; i < modules; ++i) {
            bytes.insert(bytes.end(), {1, 0});  // an empty name
            word(flags);
            word(flags);
        }
        return bytes;
    };
    const struct {
        const char* what;
        std::uint32_t modules;
        std::uint32_t flags;  // read and choice flags of each
        bool accepted;
    } rows[] = {
        {"64 modules at the per-module bound", 64, kTgsMaxFlagCount, true},
        {"65 of them", 65, kTgsMaxFlagCount, false},
        {"2,400 of them: 600 MB of flags", 2400, kTgsMaxFlagCount, false},
        {"128 modules at half the bound", 128, kTgsMaxFlagCount / 2, true},
        {"129 of them, with counts that take as many bytes", 129, kTgsMaxFlagCount / 2 - 7, false},
        {"the most modules, without flags", kTgsMaxModules, 0, true},
        {"one module more", kTgsMaxModules + 1, 0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const Bytes bytes = table(row.modules, row.flags);
        std::vector<TgsInitRecord> records;
        EXPECT_EQ(row.accepted, ParseTgsInit(bytes.data(), static_cast<std::uint32_t>(bytes.size()), records));
        EXPECT_EQ(row.accepted ? row.modules : 0u, records.size());
    }
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
