// Scripts that name memory they were never given: every operand address, jump target, command
// handler and argument block outside script memory ends the run as an invalid script, by the
// interpreter and by compiled code alike, and nothing outside script memory changes.
#include "tests/game/script/sob_snippet.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "game/script/script_memory.h"
#include "game/script/variable_table.h"
#include "tests/game/commands/command_program.h"

namespace {

using sobtest::kOut;
using sobtest::Snippet;

constexpr std::uint32_t kSentinel = 0x5A5A5A5Au;

// Program data a script must not reach: a heap block that is no script memory.
class ProgramData {
public:
    ProgramData() : m_words(8, kSentinel) {}
    std::string Address() const { return std::to_string(AddressOf(m_words.data() + 2)); }
    bool Intact() const {
        for (std::uint32_t word : m_words) {
            if (word != kSentinel) return false;
        }
        return true;
    }

private:
    std::vector<std::uint32_t> m_words;
};

std::string Replace(std::string text, const std::string& mark, const std::string& value) {
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size())) {
        text.replace(at, mark.size(), value);
    }
    return text;
}

struct HostileCase {
    const char* name;
    const char* source;  // {data}: the program data's address; {handler+3}: inside a real handler
    std::vector<std::string> stack;
};

// The program's code lies at 0x00401000; 4 and 0xFFFFFFF0 are never mapped for the program.
const HostileCase kHostileCases[] = {
    {"sta into program data", "sta {data}\nret", {"0"}},
    {"mov to address 4", "mov 1, 4\nret", {"0"}},
    {"mov into the program's code", "mov 1, 0x00401000\nret", {"0"}},
    {"mov to the top of the address space", "mov 1, 0xFFFFFFF0\nret", {"0"}},
    {"copy from program data", "copy {data}, out\nret", {"0"}},
    {"copy into program data", "copy val, {data}\nret", {"0"}},
    {"pushm of the program's code", "pushm 0x00401000\nret", {"0"}},
    {"pop into program data", "push 7\npop {data}\nret", {"0"}},
    {"inc of program data", "inc {data}\nret", {"0"}},
    {"add into program data", "add 1, 2, {data}\nret", {"0"}},
    {"div into program data", "div 6, 2, {data}\nret", {"0"}},
    {"shl into program data", "shl 1, 2, {data}\nret", {"0"}},
    {"lt into program data", "lt 1, 2, {data}\nret", {"0"}},
    {"not into program data", "not 1, {data}\nret", {"0"}},
    {"stptr through a pointer to program data", "stptr 7, ptr\nret\n.data\nptr: .word {data}", {"0"}},
    {"copyptr through a pointer to program data", "copyptr ptr, out\nret\n.data\nptr: .word {data}", {"0"}},
    {"getsptr through a stack word naming program data", "getsptr 4, out\nret", {"0", "{data}"}},
    {"copys from program data", "copys {data}, 4\nret", {"0", "1"}},
    {"gets into program data", "gets 4, {data}\nret", {"0", "1"}},
    {"lea into program data", "lea 4, {data}\nret", {"0", "1"}},
    {"a store through an address lea made far below the stack", "lea 0x100000, st+8\nst: mov 1, 0\nret", {"0"}},
    {"a command result into program data", "cmd cmd:0, args, {data}\nret\n.data\nargs: .word 1, 2", {"0"}},
    {"a command handler that is no handler", "cmd 0x41414141, args, out\nret\n.data\nargs: .word 1, 2", {"0"}},
    {"a command handler in the program's code", "cmd 0x00401000, args, out\nret\n.data\nargs: .word 1, 2", {"0"}},
    {"a command handler inside a real one", "cmd {handler+3}, args, out\nret\n.data\nargs: .word 1, 2", {"0"}},
    {"a command handler a script wrote at run time",
     "mov 0x41414141, c+4\nc: cmd cmd:0, args, out\nret\n.data\nargs: .word 1, 2", {"0"}},
    {"an argument block at 0", "cmd cmd:0, 0, out\nret", {"0"}},
    {"an argument block at 4", "cmd cmd:0, 4, out\nret", {"0"}},
    {"an argument block in program data", "cmd cmd:0, {data}, out\nret", {"0"}},
    {"a jump into the program's code", "jmp 0x00401000", {"0"}},
    {"a jump to address 4", "jmp 4", {"0"}},
    {"a call to the top of the address space", "call 0xFFFFFFF0", {"0"}},
    {"a jump into the module's data", "jmp dat\nret\n.data\ndat: .word 0", {"0"}},
    {"a conditional jump into program data", "jz 0, {data}\nret", {"0"}},
    {"a return into the program's code", "push 0x00401000\nret", {"0"}},
    {"a return with value into program data", "retv 1", {"0", "{data}"}},
    {"a table jump into the program's code", "jtab 1, 0x00401000", {"0"}},
};

TEST(HostileScript, AddressesOutsideScriptMemoryEndTheRunAsAnInvalidScript) {
    const std::string handlerInside = std::to_string(AddressOf(reinterpret_cast<void*>(&sobtest::AddArguments)) + 3);
    for (const HostileCase& row : kHostileCases) {
        for (const Snippet::Mode mode : {Snippet::Mode::kInterpreted, Snippet::Mode::kCompiled}) {
            SCOPED_TRACE(std::string(row.name) + (mode == Snippet::Mode::kCompiled ? ", compiled" : ""));
            ProgramData data;
            std::string source = Replace(row.source + kOut, "{data}", data.Address());
            source = Replace(source, "{handler+3}", handlerInside);
            std::vector<std::string> stack;
            for (const std::string& word : row.stack) stack.push_back(Replace(word, "{data}", data.Address()));
            Snippet snippet(source);
            ASSERT_TRUE(snippet.Linked());
            const auto state = snippet.Run(stack, 0, mode);
            ASSERT_TRUE(state.has_value());
            EXPECT_EQ(kSobInvalidScript, state->result);
            EXPECT_FALSE(state->threw);
            EXPECT_TRUE(data.Intact());
            EXPECT_EQ(0u, snippet.WordAtLabel("out"));
        }
    }
}

// The checks keep the regions they last used at hand; a region that goes while a script runs
// (freed by a command) or between runs is no longer script memory to the next instruction.
TEST(HostileScript, ARegionThatGoesIsNoLongerReachedThroughWhatTheChecksKept) {
    struct Row {
        const char* name;
        const char* source;  // {block}: the block's address
        bool dropBetweenRuns;
    };
    const Row rows[] = {
        {"written, freed by a command, written", "mov 1, {block}\ncmd cmd:4, args, out\nmov 2, {block}\nret", false},
        {"read, freed by a command, read", "copy {block}, out2\ncmd cmd:4, args, out\ncopy {block}, out\nret", false},
        {"written, freed between runs, written", "mov 1, {block}\nstop\nmov 2, {block}\nret", true},
        {"read, freed between runs, read", "copy {block}, out2\nstop\ncopy {block}, out\nret", true},
    };
    for (const Row& row : rows) {
        for (const Snippet::Mode mode : {Snippet::Mode::kInterpreted, Snippet::Mode::kCompiled}) {
            SCOPED_TRACE(std::string(row.name) + (mode == Snippet::Mode::kCompiled ? ", compiled" : ""));
            std::vector<std::uint32_t> block(4, 7);
            ScriptMemoryRegistration region(block.data(), 16, true);
            const std::string address = std::to_string(AddressOf(block.data()));
            Snippet snippet(Replace(row.source + kOut + "args: .word " + address + "\n", "{block}", address));
            ASSERT_TRUE(snippet.Linked());
            snippet.Context().SetUseCompiled(mode == Snippet::Mode::kCompiled ? 1 : 0);
            snippet.Start({"0"}, 0);
            std::unique_ptr<CompiledCode> code;
            if (mode == Snippet::Mode::kCompiled) {
                code = snippet.Compile();
                ASSERT_NE(nullptr, code);
            }
            if (row.dropBetweenRuns) {
                ASSERT_EQ(kSobYielded, snippet.Context().Interpret());
                region.Reset();
            }
            EXPECT_EQ(kSobInvalidScript, snippet.Context().Interpret());
            code.reset();
            snippet.Context().SetUseCompiled(0);
            EXPECT_NE(2u, block[0]);
            EXPECT_EQ(0u, snippet.WordAtLabel("out"));
        }
    }
}

// The same for the code the interpreter runs: once a command has dropped the module's code
// region, its next instruction is not run.
TEST(HostileScript, TheInterpreterRunsNoCodeOfARegionThatWent) {
    Snippet snippet("start: cmd cmd:4, args, out\nmov 5, out2\nret" + kOut + "args: .word start\n");
    ASSERT_TRUE(snippet.Linked());
    snippet.Start({"0"}, 0);
    EXPECT_EQ(kSobInvalidScript, snippet.Context().Interpret());
    EXPECT_EQ(0u, snippet.WordAtLabel("out2"));
}

// A command's handler reads its fixed words without checks. A block near the end of its region
// (here the last word before a page that may not be read) is handed over so that the words past
// the region read as 0, and what the handler changes in the block reaches the script.
TEST(HostileScript, AHandlerNeverReadsPastItsBlocksRegion) {
    struct Row {
        const char* name;
        const char* command;
        std::uint32_t result;
        std::uint32_t blockAfter;
    };
    const Row rows[] = {
        {"a handler reading two words", "cmd:0", 20, 20},
        {"a handler changing its block", "cmd:5", 21, 21},
    };
    std::uint8_t* const pages =
        static_cast<std::uint8_t*>(VirtualAlloc(nullptr, 2 * 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(nullptr, pages);
    DWORD old = 0;
    ASSERT_TRUE(VirtualProtect(pages + 4096, 4096, PAGE_NOACCESS, &old));
    std::uint32_t* const block = reinterpret_cast<std::uint32_t*>(pages + 4096 - 4);
    for (const Row& row : rows) {
        for (const Snippet::Mode mode : {Snippet::Mode::kInterpreted, Snippet::Mode::kCompiled}) {
            SCOPED_TRACE(std::string(row.name) + (mode == Snippet::Mode::kCompiled ? ", compiled" : ""));
            *block = 20;
            ScriptMemoryRegistration region(pages + 4096 - 16, 16, true);
            Snippet snippet("cmd " + std::string(row.command) + ", " + std::to_string(AddressOf(block)) +
                            ", out\nret" + kOut);
            ASSERT_TRUE(snippet.Linked());
            const auto state = snippet.Run({"0"}, 0, mode);
            ASSERT_TRUE(state.has_value());
            EXPECT_EQ(kSobReturned, state->result);
            EXPECT_FALSE(state->threw);
            EXPECT_EQ(row.result, snippet.WordAtLabel("out"));
            EXPECT_EQ(row.blockAfter, *block);
        }
    }
    VirtualFree(pages, 0, MEM_RELEASE);
}

// Script memory the page map cannot answer alone: a word that crosses a page boundary inside
// one region, and a page shared by more regions than the map keeps per page.
class PageEdges : public ::testing::Test {
protected:
    PageEdges() {
        m_pages = static_cast<std::uint8_t*>(VirtualAlloc(nullptr, 3 * 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        // Pages 0 and 1 are one region; page 2 holds six regions of 16 bytes with gaps.
        m_spanning.Reset(m_pages, 2 * 4096, true);
        for (int i = 0; i < 6; ++i) {
            m_small[i].Reset(m_pages + 2 * 4096 + 64 * i, 16, true);
        }
    }
    ~PageEdges() override {
        m_spanning.Reset();
        for (ScriptMemoryRegistration& small : m_small) small.Reset();
        VirtualFree(m_pages, 0, MEM_RELEASE);
    }
    std::string At(std::uint32_t offset) const { return std::to_string(AddressOf(m_pages + offset)); }
    std::uint32_t WordAt(std::uint32_t offset) const {
        std::uint32_t word;
        std::memcpy(&word, m_pages + offset, sizeof(word));
        return word;
    }

    std::uint8_t* m_pages = nullptr;
    ScriptMemoryRegistration m_spanning;
    ScriptMemoryRegistration m_small[6];
};

TEST_F(PageEdges, WordsAcrossPagesAndOnCrowdedPagesAreCheckedExactly) {
    struct Row {
        const char* name;
        std::uint32_t offset;
        bool allowed;
    };
    const Row rows[] = {
        {"a word across the boundary inside one region", 4094, true},
        {"the last word of the region", 2 * 4096 - 4, true},
        {"a word crossing out of the region", 2 * 4096 - 2, false},
        {"the sixth region of a crowded page", 2 * 4096 + 64 * 5 + 12, true},
        {"the gap after it", 2 * 4096 + 64 * 5 + 16, false},
        {"a word crossing out of a small region", 2 * 4096 + 64 * 4 + 14, false},
    };
    for (const Row& row : rows) {
        for (const Snippet::Mode mode : {Snippet::Mode::kInterpreted, Snippet::Mode::kCompiled}) {
            SCOPED_TRACE(std::string(row.name) + (mode == Snippet::Mode::kCompiled ? ", compiled" : ""));
            std::memset(m_pages, 0, 3 * 4096);
            Snippet snippet("mov 0x01020304, " + At(row.offset) + "\ncopy " + At(row.offset) + ", out\nret" + kOut);
            ASSERT_TRUE(snippet.Linked());
            const auto state = snippet.Run({"0"}, 0, mode);
            ASSERT_TRUE(state.has_value());
            EXPECT_EQ(row.allowed ? kSobReturned : kSobInvalidScript, state->result);
            EXPECT_EQ(row.allowed ? 0x01020304u : 0u, WordAt(row.offset));
            EXPECT_EQ(row.allowed ? 0x01020304u : 0u, snippet.WordAtLabel("out"));
        }
    }
}

// A text variable held through a pointer: its slot is script memory that scripts may read but
// not write, so the bulk variable commands never write or read through a pointer a script chose.
TEST(HostileScript, AScriptCannotRedirectATextVariablesPointer) {
    struct Row {
        const char* name;
        int opcode;
    };
    const Row rows[] = {
        {"clear", 27},
        {"restore from the save copy", 26},
        {"store in the choice copy", 28},
        {"restore from the choice copy", 29},
    };
    for (const Row& row : rows) {
        for (const bool intoProgramData : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (intoProgramData ? ", slot at program data" : ", slot 0x41414141"));
            ProgramData data;
            cmdtest::CommandProgram program;
            const std::uint32_t text = program.Variable(1, 0, "secret", 16);
            program.Code("mov " + (intoProgramData ? data.Address() : std::string("0x41414141")) + ", " +
                         cmdtest::Var(text) + "\n");
            program.Call(row.opcode, {"0", "0"});
            cmdtest::ProgramRun run(program);
            EXPECT_EQ(kStepInvalidScript, run.Run());
            EXPECT_TRUE(data.Intact());
            EXPECT_EQ("secret", run.Text(text));
        }
    }
}

// Behind the slot's protection: a table never follows a slot that has come to point anywhere but
// at its own text buffer, so no bulk operation reaches through it.
TEST(VariableTableSlots, ASlotPointingOutsideTheAreaGivesNoData) {
    const std::uint8_t area[24] = {'a', 'b', 'c'};
    VariableTable table;
    table.Build(area, sizeof(area), {{kVariableTextPointer, 0, 0, 16}, {kVariableInArea, 0, 16, 8}}, {});
    ASSERT_NE(nullptr, table.Data(0));
    std::uint32_t* const slot = PointerAt<std::uint32_t>(table.Entries()[0].address);
    const std::uint32_t original = *slot;
    ProgramData data;
    for (const std::uint32_t target : {static_cast<std::uint32_t>(std::stoul(data.Address())), 0x41414141u,
                                       original + 16, original - 1, 0u}) {
        SCOPED_TRACE(target);
        *slot = target;
        EXPECT_EQ(nullptr, table.Data(0));
    }
    *slot = original;
    EXPECT_EQ(table.Area(), table.Data(0));
}

}  // namespace
