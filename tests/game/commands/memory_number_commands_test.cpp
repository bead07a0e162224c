// The memory (75-80) and number (81-93) commands as SOB programs, and their bad words.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "effects/objects/subtractive_random.h"
#include "game/commands/number_commands.h"
#include "game/script/script_address.h"
#include "game/script/script_memory.h"
#include "tests/game/commands/command_program.h"
#include "tests/support/command_harness.h"
#include "tests/support/random_models.h"

namespace SORAHANE_TEST_FILE {
namespace {

using cmdtest::CommandProgram;
using cmdtest::Num;
using cmdtest::ProgramRun;
using cmdtest::Var;

// Stores variable `from` into word `index` of the argument block at `label`, as compiled
// scripts pass values to later instructions.
std::string Pass(std::uint32_t from, const std::string& label, int index) {
    // Words are four bytes wide, so index 1 lands at label+4. The copy happens when the program
    // reaches this instruction, so it must stand ahead of the command that reads the block.
    return "copy " + Var(from) + ", " + label + "+" + std::to_string(4 * index) + "\n";
}

TEST(MemoryCommands, BlocksAreScriptMemoryUntilFreed) {
    CommandProgram program;
    const std::uint32_t block = program.Number();
    const std::uint32_t fill = program.Number();
    const std::uint32_t copy = program.Number();
    const std::uint32_t firstFree = program.Number();
    const std::uint32_t secondFree = program.Number();
    const std::uint32_t afterFree = program.Number();
    const std::uint32_t foreign = program.Number();
    const std::uint32_t words = program.Number();
    const std::uint32_t zeroed = program.Number();
    const std::uint32_t buffer = program.Buffer(12, "............");
    const std::uint32_t wordTarget = program.Buffer(4, "....");

    program.Call(75, {Num(16)}, block);
    // The block's address goes into the fill, copy and free calls below.
    program.Code(Pass(block, "fillargs", 0) + Pass(block, "copyargs", 1) + Pass(block, "free1", 0) +
                 Pass(block, "free2", 0) + Pass(block, "after", 0));
    // The order of these calls carries the test: the fill must precede the copy that makes its
    // bytes visible, both must precede the first free, and the second free and the last fill only
    // mean something after it.
    program.Code("cmd cmd:79, fillargs, " + Var(fill) + "\n");
    program.Code("cmd cmd:80, copyargs, " + Var(copy) + "\n");
    program.Code("cmd cmd:77, free1, " + Var(firstFree) + "\n");
    program.Code("cmd cmd:77, free2, " + Var(secondFree) + "\n");
    program.Code("cmd cmd:79, after, " + Var(afterFree) + "\n");
    // The buffer is a program variable and came from neither 75 nor 76, so 77 has to answer 0 for
    // it although scripts may write to it.
    program.Code("cmd cmd:77, foreignargs, " + Var(foreign) + "\n");
    program.Code("cmd cmd:78, wordargs, " + Var(words) + "\n");
    program.Call(76, {Num(8)}, zeroed);
    // Pass overwrites some of the zero words at run time. The fill value 0x1AB shows that only the
    // low byte counts, giving 0xAB. The word 0x44434241 is stored low byte first, so a count of 1
    // writes "ABCD".
    program.Code(".tail\nfillargs: .word 0, 0x1AB, 12\ncopyargs: .word " + Var(buffer) +
                 ", 0, 12\nfree1: .word 0\nfree2: .word 0\nafter: .word 0, 1, 1\nforeignargs: .word " + Var(buffer) +
                 "\nwordargs: .word " + Var(wordTarget) + ", 0x44434241, 1\n.endtail\n");
    ProgramRun run(program);
    ASSERT_EQ(kStepEnded, run.Run());
    EXPECT_NE(run.Number(block), 0);
    EXPECT_EQ(run.Number(fill), 1);
    EXPECT_EQ(run.Number(copy), 1);
    EXPECT_EQ(run.Number(firstFree), 1);
    EXPECT_EQ(run.Number(secondFree), 0);
    EXPECT_EQ(run.Number(afterFree), 0) << "a freed block is no longer script memory";
    EXPECT_EQ(run.Number(foreign), 0);
    EXPECT_EQ(run.Bytes(buffer, 12), std::string(12, '\xAB'));
    EXPECT_EQ(run.Bytes(wordTarget, 4), "ABCD");
    ASSERT_NE(run.Number(zeroed), 0);
    const char* const zeroedBytes = PointerAt<const char>(static_cast<std::uint32_t>(run.Number(zeroed)));
    EXPECT_EQ(std::string(zeroedBytes, 8), std::string(8, '\0'));
    EXPECT_TRUE(script_memory::IsWritable(static_cast<std::uint32_t>(run.Number(zeroed)), 8));
    testsupport::ArgBlock freeZeroed;
    freeZeroed.Word(static_cast<std::uint32_t>(run.Number(zeroed)));
    EXPECT_EQ(testsupport::CallCommand(77, freeZeroed), 1u);
}

// 78-80 at and past the end of a block: the whole count must lie in it.
TEST(MemoryCommands, CountsAtAndPastTheRegionsEnd) {
    testsupport::ArgBlock allocate;
    allocate.Int(16);
    // The source first: blocks may lie side by side, and the room after the block must be no
    // block's.
    const std::uint32_t source = testsupport::CallCommand(76, allocate);
    const std::uint32_t block = testsupport::CallCommand(75, allocate);
    ASSERT_NE(block, 0u);
    // Each result follows from the last byte touched in a block of 16: one word at offset 12 ends
    // at 16 and fits, at offset 13 it ends at 17 and does not. 0x40000001 words are 0x100000004
    // bytes, which cut to 32 bits would be 4 and seem to fit. An address at the end is refused
    // even with a count of 0, because the address itself must lie in a region.
    struct Row {
        const char* name;
        int opcode;
        std::vector<std::uint32_t> words;
        std::uint32_t result;
    } rows[] = {
        {"78 four words fill the block", 78, {block, 7, 4}, 1},
        {"78 five pass its end", 78, {block, 7, 5}, 0},
        {"78 one word at end - 4", 78, {block + 12, 7, 1}, 1},
        {"78 one word at end - 3", 78, {block + 13, 7, 1}, 0},
        {"78 a negative count", 78, {block, 7, 0xFFFFFFFFu}, 0},
        {"78 a count whose byte size wraps", 78, {block, 7, 0x40000001u}, 0},
        {"79 to the end", 79, {block + 15, 1, 1}, 1},
        {"79 past the end", 79, {block + 15, 1, 2}, 0},
        {"79 at the end", 79, {block + 16, 1, 0}, 0},
        {"79 null", 79, {0, 1, 0}, 0},
        {"80 the whole block", 80, {block, source, 16}, 1},
        {"80 overlapping", 80, {block + 1, block, 15}, 1},
        {"80 a source past its region", 80, {block, source + 8, 9}, 0},
        {"80 a source in no region", 80, {block, AddressOf(&allocate), 4}, 0},
        {"80 null source", 80, {block, 0, 0}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testsupport::ArgBlock call;
        for (std::uint32_t word : row.words) call.Word(word);
        EXPECT_EQ(testsupport::CallCommand(row.opcode, call), row.result);
    }
    // Both blocks must still be allocated here, so an answer of 1 also shows that none of the rows
    // freed them.
    for (std::uint32_t address : {block, source}) {
        testsupport::ArgBlock release;
        release.Word(address);
        EXPECT_EQ(testsupport::CallCommand(77, release), 1u);
    }
}

struct NumberCase {
    const char* name;
    int opcode;
    // Operands as assembler text, in call order. For 92 and 93 the first is the count n and the
    // values follow: "3", "3", "5", "5" asks for the largest of 3, 5, 5 and gets index 1, the
    // first of the equal ones.
    std::vector<std::string> words;
    // Held in 64 bits so that -1 can stand for "some NaN" without clashing with a 32-bit pattern
    // such as 0xFF800000u, which stays positive here.
    std::int64_t result;
};

// Passes the bit pattern, not the numeric value: 1.5f becomes 0x3FC00000. Copying the bytes also
// keeps the sign of -0.0f, which the zero cases depend on.
std::string FloatWord(float value) {
    std::uint32_t word;
    std::memcpy(&word, &value, sizeof(word));
    return Num(word);
}

const float kInf = std::numeric_limits<float>::infinity();

// A turn is 512 units and 65536 stands for 1.0, so 128 is a quarter turn with sine 65536. 640 is
// 512 + 128 and gives the same. Float results are compared as bit patterns: 1.5 + 2.25 is 3.75,
// which is 0x40700000.
const NumberCase kNumberCases[] = {
    {"81 sine of 128", 81, {"128"}, 65536},
    {"81 sine of 384", 81, {"384"}, -65536},
    {"81 sine of -128 is that of 384", 81, {"-128"}, -65536},
    {"81 sine of 0", 81, {"0"}, 0},
    {"81 sine of 640", 81, {"640"}, 65536},
    {"82 cosine of 256", 82, {"256"}, -65536},
    {"82 cosine of 512", 82, {"512"}, 65536},
    {"82 cosine of -256", 82, {"-256"}, -65536},
    {"82 cosine of INT_MIN", 82, {"0x80000000"}, 65536},
    {"82 cosine of -512", 82, {"-512"}, 65536},
    {"88 adds", 88, {FloatWord(1.5f), FloatWord(2.25f)}, 0x40700000},
    {"88 +0 + -0", 88, {FloatWord(0.0f), FloatWord(-0.0f)}, 0},
    {"88 -0 + -0", 88, {FloatWord(-0.0f), FloatWord(-0.0f)}, 0x80000000u},
    {"89 subtracts", 89, {FloatWord(1.0f), FloatWord(3.0f)}, 0xC0000000u},
    {"89 inf - inf is NaN", 89, {FloatWord(kInf), FloatWord(kInf)}, -1},
    {"90 multiplies", 90, {FloatWord(-1.5f), FloatWord(2.0f)}, 0xC0400000u},
    {"90 inf x 0 is NaN", 90, {FloatWord(kInf), FloatWord(0.0f)}, -1},
    {"91 divides", 91, {FloatWord(1.0f), FloatWord(4.0f)}, 0x3E800000},
    {"91 1/0 is +inf", 91, {FloatWord(1.0f), FloatWord(0.0f)}, 0x7F800000},
    {"91 -1/0 is -inf", 91, {FloatWord(-1.0f), FloatWord(0.0f)}, 0xFF800000u},
    {"91 1/-0 is -inf", 91, {FloatWord(1.0f), FloatWord(-0.0f)}, 0xFF800000u},
    {"92 (3, 5, 5)", 92, {"3", "3", "5", "5"}, 1},
    {"92 signed", 92, {"3", "-1", "2", "1"}, 1},
    {"92 n 1", 92, {"1", "9"}, 0},
    {"92 n 0", 92, {"0"}, 0},
    {"92 n -4", 92, {"-4"}, 0},
    {"93 (5, 3, 3)", 93, {"3", "5", "3", "3"}, 1},
    {"93 signed", 93, {"3", "1", "-2", "0x80000000"}, 2},
};

// An infinity has the same full exponent but a zero mantissa, so 0x7F800000 is rejected. Sign and
// payload are ignored, since the tests fix neither for a NaN.
bool IsNan(std::uint32_t word) { return (word & 0x7F800000u) == 0x7F800000u && (word & 0x7FFFFF) != 0; }

TEST(NumberCommands, ProgramsOfOneCall) {
    for (const NumberCase& c : kNumberCases) {
        SCOPED_TRACE(c.name);
        CommandProgram program;
        // No result variable is named, so the answer is read back from variable 0 below.
        program.Call(c.opcode, c.words);
        ProgramRun run(program);
        ASSERT_EQ(kStepEnded, run.Run());
        const std::uint32_t result = static_cast<std::uint32_t>(run.Number(0));
        if (c.result == -1) {
            EXPECT_TRUE(IsNan(result)) << result;
        } else {
            EXPECT_EQ(result, static_cast<std::uint32_t>(c.result));
        }
    }
}

// The angle counts by its low 9 bits: a negative angle reads the same entry as the angle plus
// a whole number of turns, never before the table.
TEST(NumberCommands, AnglesByTheirLowNineBits) {
    // Worked values: -1 and INT_MAX both mask to 511, -129 to 383, and 512 and INT_MIN to 0. The
    // entries 511 and 383 are already in range and mask to themselves.
    const std::int32_t angles[] = {-1, 511, 512, -129, INT_MIN, INT_MAX, 383};
    for (std::int32_t angle : angles) {
        SCOPED_TRACE(angle);
        for (int opcode : {81, 82}) {
            testsupport::ArgBlock plain, turned;
            plain.Int(angle);
            turned.Word(static_cast<std::uint32_t>(angle) & 511u);
            EXPECT_EQ(testsupport::CallCommand(opcode, plain), testsupport::CallCommand(opcode, turned));
        }
    }
}

// The expected point is x = 10 + radius * cosine and y = 20 - radius * sine, so y grows downwards:
// angle 128 gives 20 - 100000 = -99980. With 65536 as 1.0 the product 100000 * 65536 is
// 6553600000, too large for 32 bits, which is why the radius is this big.
TEST(NumberCommands, PointOnCircleWithoutOverflow) {
    struct Row {
        std::int32_t angle;
        std::int32_t radius;
        std::int32_t x;
        std::int32_t y;
    } rows[] = {
        {0, 100000, 100010, 20},
        {512, 100000, 100010, 20},
        {128, 100000, 10, -99980},
        {-128, 100000, 10, 100020},
        {384, 100000, 10, 100020},
        {256, -100000, 100010, 20},
        {INT_MIN, 100000, 100010, 20},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.angle);
        CommandProgram program;
        const std::uint32_t x = program.Number(-7);
        const std::uint32_t y = program.Number(-7);
        program.Call(83, {Num(row.angle), Num(row.radius), "10", "20", Var(x), Var(y)});
        ProgramRun run(program);
        ASSERT_EQ(kStepEnded, run.Run());
        EXPECT_EQ(run.Number(0), 0);
        EXPECT_EQ(run.Number(x), row.x);
        EXPECT_EQ(run.Number(y), row.y);
    }
    // An out word that is no writable script memory is the script fault, nothing written.
    CommandProgram program;
    const std::uint32_t x = program.Number(-7);
    // The x word is valid and only the y word, 16, is bad. That x keeps its -7 shows both outs are
    // checked before either is written.
    program.Call(83, {"0", "1", "0", "0", Var(x), "16"});
    ProgramRun run(program);
    EXPECT_EQ(kStepInvalidScript, run.Run());
    EXPECT_EQ(run.Number(x), -7);
}

TEST(NumberCommands, TheSubtractiveGeneratorAgainstItsModel) {
    struct Row {
        std::uint32_t seed;
        std::uint32_t n;
    } rows[] = {{12345, 100}, {1000000005u, 7}, {0xFFFFFFFFu, 1000}, {42, 0x80000005u}};
    // Command 85 reseeds in each program, so rows do not depend on each other. The seed counts
    // modulo 1000000000: 1000000005 acts as 5. The bound 0x80000005 is above INT_MAX and would
    // give other remainders if the division were signed.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.seed);
        CommandProgram program;
        const std::uint32_t zero = program.Number(-1);
        const std::uint32_t one = program.Number(-1);
        const std::uint32_t first = program.Number();
        const std::uint32_t second = program.Number();
        program.Call(85, {Num(row.seed)});
        program.Call(84, {"0"}, zero);
        program.Call(84, {"1"}, one);
        program.Call(84, {Num(row.n)}, first);
        program.Call(84, {Num(row.n)}, second);
        ProgramRun run(program);
        ASSERT_EQ(kStepEnded, run.Run());
        testsupport::SubtractiveModel model(row.seed % 1000000000u);
        EXPECT_EQ(run.Number(zero), 0);
        EXPECT_EQ(run.Number(one), 0);
        model.Next();  // n = 1 draws; n = 0 did not
        EXPECT_EQ(static_cast<std::uint32_t>(run.Number(first)), static_cast<std::uint32_t>(model.Next()) % row.n);
        EXPECT_EQ(static_cast<std::uint32_t>(run.Number(second)), static_cast<std::uint32_t>(model.Next()) % row.n);
    }
}

std::uint32_t FixedTicks() { return 777; }

TEST(NumberCommands, TheMersenneTwisterAgainstItsModel) {
    SetRandomMtTickSource(FixedTicks);
    // A generator left by an earlier test would keep its old state, so it is dropped to make the
    // first 86 create one from the fixed 777 ticks.
    DropRandomMt();
    {
        // 86 first creates the generator seeded from the tick count.
        CommandProgram program;
        const std::uint32_t first = program.Number();
        const std::uint32_t zero = program.Number(-1);
        const std::uint32_t second = program.Number();
        program.Call(86, {"1000"}, first);
        program.Call(86, {"0"}, zero);
        program.Call(86, {"0x80000001"}, second);
        ProgramRun run(program);
        ASSERT_EQ(kStepEnded, run.Run());
        std::mt19937 model = testsupport::StandardGeneratorIn1998State(777);
        EXPECT_EQ(static_cast<std::uint32_t>(run.Number(first)), model() % 1000u);
        EXPECT_EQ(run.Number(zero), 0);
        // This is the model's second output, so the call with n = 0 in between must not have
        // drawn. The bound 0x80000001 again needs an unsigned remainder.
        EXPECT_EQ(static_cast<std::uint32_t>(run.Number(second)), model() % 0x80000001u);
    }
    DropRandomMt();
    {
        // 87 creates it too and seeds it with its word.
        CommandProgram program;
        const std::uint32_t seeded = program.Number();
        const std::uint32_t drawn = program.Number();
        program.Call(87, {"0xDEADBEEF"}, seeded);
        program.Call(86, {"0xFFFFFFFF"}, drawn);
        ProgramRun run(program);
        ASSERT_EQ(kStepEnded, run.Run());
        std::mt19937 model = testsupport::StandardGeneratorIn1998State(0xDEADBEEFu);
        EXPECT_EQ(run.Number(seeded), 1);
        EXPECT_EQ(static_cast<std::uint32_t>(run.Number(drawn)), model() % 0xFFFFFFFFu);
    }
    // The tick source and the generator outlive the test, so both are cleared to keep the fixed
    // ticks and the 0xDEADBEEF state from reaching later tests.
    SetRandomMtTickSource(nullptr);
    DropRandomMt();
}

// 92/93 take their n words from the block: a count past the module's end is the script fault.
TEST(NumberCommands, ACountPastTheBlocksRegionIsTheScriptFault) {
    CommandProgram program;
    // The count asks for 1 + 100 words, 404 bytes, while the call supplies three words, 12 bytes.
    program.Call(92, {"100", "1", "2"});
    ProgramRun run(program);
    EXPECT_EQ(kStepInvalidScript, run.Run());
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
