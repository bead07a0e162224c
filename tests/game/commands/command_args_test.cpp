/*
 * Checks how raw 32-bit argument words become typed values, how the test harness lays out and
 * dispatches such words, and how a handler's exception is kept from escaping. The guard turns an
 * exception into either a fixed result or a script fault, which is held as a flag until it is
 * taken.
 */
#include "game/commands/command_args.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "game/commands/command_guard.h"
#include "game/script/command_table.h"
#include "game/script/script_fault.h"
#include "tests/support/command_harness.h"

namespace {

using testsupport::ArgBlock;

TEST(CommandArgs, BooleanAndByteWords) {
    EXPECT_FALSE(command_args::Bool(0));
    EXPECT_TRUE(command_args::Bool(0x100));  // not just its low byte
    EXPECT_EQ(0x34, command_args::Byte(0x12345634u));
    EXPECT_EQ(0xFF, command_args::Byte(0xFFFFFFFFu));
}

TEST(CommandArgs, AGroupIsAbsentOnlyWhenItsFirstWordIs65535) {
    struct Case {
        const char* name;
        std::uint32_t words[4];
        bool present;
    };
    const Case cases[] = {
        {"65535 with valid others", {0xFFFF, 1, 10, 10}, false},
        {"-1 is a real coordinate", {0xFFFFFFFFu, 1, 10, 10}, true},
        {"0", {0, 0, 0, 0}, true},
        {"65534", {0xFFFE, 0, 1, 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 111 occurs in none of the cases, so it shows that an absent group leaves the rectangle
        // alone.
        RECT rect{111, 111, 111, 111};
        EXPECT_EQ(c.present, command_args::Rect(c.words, &rect));
        if (c.present) {
            EXPECT_EQ(static_cast<LONG>(c.words[0]), rect.left);
            EXPECT_EQ(static_cast<LONG>(c.words[3]), rect.bottom);
        } else {
            EXPECT_EQ(111, rect.left);  // untouched
        }
    }
}

// The harness reaches handlers by opcode through the program's table.
TEST(CommandHarness, CallsHandlersByOpcodeThroughTheTable) {
    ArgBlock block;
    // The number and the text take one word each and the absent group four, which makes six; the
    // group starts at word 2.
    block.Int(1).Text("abc").AbsentGroup(4);
    ASSERT_EQ(6u, block.Size());
    EXPECT_EQ(0xFFFFu, block.Words()[2]);
    EXPECT_STREQ("abc", reinterpret_cast<const char*>(static_cast<std::uintptr_t>(block.Words()[1])));
    EXPECT_EQ(0u, testsupport::CallCommand(37, block));  // a no-operation opcode
    EXPECT_EQ(0u, testsupport::CallCommand(57, block));  // no message box for a first word of 1
}

std::uint32_t Throws(std::uint32_t* /*arguments*/) { throw std::runtime_error("escaping"); }
std::uint32_t Answers(std::uint32_t* arguments) { return arguments[0] + 1; }

TEST(GuardedCommand, AnEscapingExceptionBecomesTheFailureValueOrTheFault) {
    std::uint32_t words[1] = {4};
    // Takes any fault left by an earlier test, so the checks below speak only of these calls.
    TakeScriptFault();
    // Without an exception the handler's own result passes through: 4 + 1.
    EXPECT_EQ(5u, (GuardedCommand<Answers, -1>(words)));
    EXPECT_EQ(0xFFFFFFFFu, (GuardedCommand<Throws, -1>(words)));
    EXPECT_EQ(2u, (GuardedCommand<Throws, 2>(words)));
    // A fixed failure value must not raise the script fault as well.
    EXPECT_FALSE(TakeScriptFault());

    GuardedCommand<Throws, kFailWithScriptFault>(words);
    EXPECT_TRUE(TakeScriptFault());
    EXPECT_FALSE(TakeScriptFault());  // taken once
}

}  // namespace
