// Fixed-seed blocks of hostile words for every UI-part operation command (723-790): part words of
// every type, of deleted parts and into memory nobody may read, addresses at the edges of the
// script's region and plain numbers, in any position. Each call gives a value, never a crash, and
// the guard bytes around the region stay intact.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "game/script/script_fault.h"
#include "tests/game/commands/ui_part_operation_fixture.h"
#include "tests/support/command_doubles.h"

namespace {

using testsupport::WordOf;
using uiopstest::kTypes;
using uiopstest::UiPartOperationTest;

TEST_F(UiPartOperationTest, HostileWordsNeverCrashAndKeepTheGuards) {
    testsupport::NoAccessPage forged;
    forged.Revoke();
    std::vector<std::uint32_t> pool = {0,          1,          3,           0xFF,       0xFFFF,    0xFFFFFFFFu,
                                       0x80000000u, 1000,      forged.Word(), forged.Word(4090), StaleWord(),
                                       m_fontWord, Cells(Target())};
    // Addresses in the script's region: its start, its last bytes, and one past its end.
    const std::uint32_t region = WordOf(m_region.Bytes());
    for (const std::uint32_t offset : {256u, 300u, 508u, 511u, 512u}) pool.push_back(region + offset);
    std::vector<std::uint32_t> parts;
    for (const std::int32_t type : kTypes) {
        UiPart* const part = Make(type);
        ASSERT_NE(nullptr, part);
        parts.push_back(WordOf(part));
        pool.push_back(WordOf(part));
    }
    std::mt19937 random(0x0723);
    for (int opcode = 723; opcode <= 790; ++opcode) {
        SCOPED_TRACE(opcode);
        for (int round = 0; round < 24; ++round) {
            std::vector<std::uint32_t> block(13);
            // Mostly a live part in w0, so that the rows' operations see the hostile words.
            block[0] = round % 4 == 3 ? pool[random() % pool.size()] : parts[random() % parts.size()];
            for (std::size_t i = 1; i < block.size(); ++i) block[i] = pool[random() % pool.size()];
            Call(opcode, block);
            TakeScriptFault();
            ASSERT_TRUE(m_region.GuardsIntact()) << "round " << round;
        }
    }
}

}  // namespace
