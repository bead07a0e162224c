/*
 * Runs small assembled scripts through ScriptEngine and checks module loading and linking, calls,
 * jumps and returns, init files, engine start and the command table. Tests first write files into
 * a ScriptGame, which publishes its file system, then load them into an engine and advance it with
 * Step. Scripts report their path by appending digits to variable 0, so one number shows which
 * code ran and in what order. Pending module requests and call depth live in the state
 * ModuleControl() returns, outside the engine object, so several tests check it beside the
 * engine's own module count, stack and current flag record.
 */
#include "game/script/command_table.h"
#include "game/script/script_engine.h"
#include "game/script/script_address.h"
#include "game/script/script_memory.h"
#include "game/script/script_start.h"
#include "tests/game/script/script_game.h"
#include "tests/game/script/sob_snippet.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using gametest::ModuleCommand;
using gametest::NumberOf;
using gametest::ScriptGame;
using gametest::Trace;
using testsupport::AssembleSob;
using testsupport::SobInitFile;
using testsupport::SobModule;
using testsupport::SobUserVar;

// Reads a word of the loaded image, so the result shows what linking put there. memcpy allows an
// offset that is not a multiple of 4. The offset is not checked and has to leave four bytes inside
// the image.
std::uint32_t ImageWord(ModuleRecord& module, std::uint32_t offset) {
    std::uint32_t word;
    std::memcpy(&word, module.ImageBytes() + offset, sizeof(word));
    return word;
}

// A module file that parses but does not link: its terminator is not 0.
std::vector<std::uint8_t> UnlinkableModule() {
    // Changing the terminator after assembly leaves the magic and layout intact. The loader
    // therefore gets past its file check and fails at the link, which gives kModuleLinkFailed
    // instead of kModuleBadFile.
    SobModule module = AssembleSob("ret\n");
    module.terminator = 1;
    return module.Sob0();
}

// Variable 0 is the trace number of the tests.
SobUserVar TraceVariables() {
    // The number must start at 0, because Trace multiplies the old value by 10 before it adds its
    // digit: 0, then 1, then 12.
    SobUserVar vars;
    vars.AddNumber(0);
    return vars;
}

// Every module test runs on plain files and on a QPK archive.
class ScriptModules : public ::testing::TestWithParam<bool> {
protected:
    // A test that needs more variables writes USER_VAR.SOB again before it loads. The later write
    // replaces this one, in the archive too, since ScriptGame keeps its entries by name.
    void SetUp() override { m_game.Write("USER_VAR.SOB", TraceVariables().Bytes()); }

    // Returns 0 when both stages succeed. An init failure comes back negated and a failure to load
    // MAIN with its own sign, so a failed assertion tells the two apart. SOB_INIT.DAT and
    // FUNC_LIB.SOB may be absent; the engine then has no flag records or no library module.
    int Load(ScriptEngine& engine) {
        const int init = engine.LoadInitFiles("SCRIPT\\SOB_INIT.DAT", "SCRIPT\\USER_VAR.SOB", "SCRIPT\\FUNC_LIB.SOB", true, true);
        return init != 0 ? -init : engine.LoadModule("MAIN", nullptr);
    }

    // As a fixture member the game is built before the test body and destroyed after it, so the
    // published file system outlives the engines that the tests create.
    ScriptGame m_game{GetParam()};
};

// The parameter goes to ScriptGame as its archive switch: false writes plain files, true rebuilds
// DATA.QPK on each write.
INSTANTIATE_TEST_SUITE_P(PlainFilesAndArchive, ScriptModules, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Archive" : "PlainFiles"; });

// A command only requests a module change; the instruction after it carries the change out. A call
// is completed by stop, a jump by ret and an end by stop. The flag record numbers expected here
// are positions in SOB_INIT.DAT: MAIN 0, SUB 1, NEXT 2.
TEST_P(ScriptModules, CallsYieldReturnJumpAndEnd) {
    m_game.Write("SOB_INIT.DAT", SobInitFile({{"MAIN", 8, 8}, {"SUB", 8, 8}, {"NEXT", 8, 8}, {"GLOBAL", 8, 8}}));
    m_game.WriteModule("MAIN", Trace(1) + ModuleCommand(0, "SUB") + "stop\n" + Trace(3) + ModuleCommand(1, "NEXT") + "ret\n");
    m_game.WriteModule("SUB", Trace(2) + "stop\nret\n");
    m_game.WriteModule("NEXT", Trace(4) + ModuleCommand(2, "") + "stop\n");
    ScriptEngine engine;
    ASSERT_EQ(0, Load(engine));
    // Kept to tell MAIN's image from the one that is current after the call.
    std::uint8_t* const main = engine.CurrentCode();

    // One Step runs across the call: MAIN appends 1, its stop enters SUB, SUB appends 2, and SUB's
    // own stop gives control back to the host. The trace is 12 with MAIN still waiting below SUB.
    EXPECT_EQ(kStepYielded, engine.Step());
    EXPECT_EQ(12, NumberOf(engine, 0));
    EXPECT_EQ(1u, ModuleControl().callDepth);
    EXPECT_EQ(2u, engine.ModuleCount());
    EXPECT_EQ(1, engine.CurrentFlagRecord());
    EXPECT_NE(main, engine.CurrentCode());

    // SUB's ret resumes MAIN after its stop, which appends 3 and jumps. NEXT appends 4 and ends
    // the script, so the trace goes 12, 123, 1234 within this one Step.
    EXPECT_EQ(kStepEnded, engine.Step());
    EXPECT_EQ(1234, NumberOf(engine, 0));
    EXPECT_EQ(0u, ModuleControl().callDepth);
    // The jump replaced MAIN instead of stacking NEXT on top of it, so NEXT is the one module left
    // and sits at index 0.
    EXPECT_EQ(1u, engine.ModuleCount());
    EXPECT_EQ(2, engine.CurrentFlagRecord());
    EXPECT_EQ(engine.Module(0).ImageBytes(), engine.CurrentCode());
}

TEST_P(ScriptModules, ReturnFromACallRestoresTheCallersImageAndFlags) {
    m_game.Write("SOB_INIT.DAT", SobInitFile({{"MAIN", 8, 8}, {"SUB", 8, 8}, {"GLOBAL", 8, 8}}));
    // The two stops have different work: the first carries out the call, the second yields after
    // SUB has returned. Without the second, MAIN would run on to its ret and the Step would end
    // the script.
    m_game.WriteModule("MAIN", ModuleCommand(0, "SUB") + "stop\nstop\nret\n");
    m_game.WriteModule("SUB", "ret\n");
    ScriptEngine engine;
    ASSERT_EQ(0, Load(engine));
    std::uint8_t* const main = engine.CurrentCode();
    EXPECT_EQ(kStepYielded, engine.Step());
    // The call and the return both happened inside that Step, so MAIN's image pointer and record 0
    // must be back by the time the host sees the yield.
    EXPECT_EQ(main, engine.CurrentCode());
    EXPECT_EQ(0, engine.CurrentFlagRecord());
}

// There is no SOB_INIT.DAT here, so A and B load without flag records. The first Step goes down
// two calls and yields in B with trace 123. In the second, B's ret lets A append 4 and A's ret
// lets MAIN append 5.
TEST_P(ScriptModules, NestedCallsUnwindOneDepthPerReturn) {
    m_game.WriteModule("MAIN", Trace(1) + ModuleCommand(0, "A") + "stop\n" + Trace(5) + "ret\n");
    m_game.WriteModule("A", Trace(2) + ModuleCommand(0, "B") + "stop\n" + Trace(4) + "ret\n");
    m_game.WriteModule("B", Trace(3) + "stop\nret\n");
    ScriptEngine engine;
    ASSERT_EQ(0, Load(engine));
    EXPECT_EQ(kStepYielded, engine.Step());
    // Call depth counts the waiting callers, MAIN and A, while the module count includes the
    // running B as well.
    EXPECT_EQ(2u, ModuleControl().callDepth);
    EXPECT_EQ(3u, engine.ModuleCount());
    EXPECT_EQ(kStepEnded, engine.Step());
    EXPECT_EQ(12345, NumberOf(engine, 0));
    EXPECT_EQ(0u, ModuleControl().callDepth);
}

// One faulty MAIN and what Step makes of it. A failed call leaves the caller able to go on, so
// such rows also give a trace; the other faults leave trace at -1.
struct ControlFaultCase {
    const char* name;
    std::string main;
    int firstStep;
    int trace;  // after a second step, -1 when none follows
};

TEST_P(ScriptModules, ModuleControlFailures) {
    // kNameSize letters leave no room for the ending zero, so this name is one byte too long for a
    // buffer of that size.
    const std::string longName(ModuleControlState::kNameSize, 'A');
    // The recoverable rows append 1 before the bad call and 2 after it, so a trace of 12 proves
    // that MAIN went on behind its stop and did not start again. The rows that pair a jump with
    // stop, or a call with ret, check that the wrong completing instruction is refused even though
    // the named module exists.
    const ControlFaultCase cases[] = {
        {"a call to a missing module keeps the caller", Trace(1) + ModuleCommand(0, "NOPE") + "stop\n" + Trace(2) + "ret\n",
         kStepCallFailed, 12},
        {"a call to a module that does not link keeps the caller",
         Trace(1) + ModuleCommand(0, "BROKEN") + "stop\n" + Trace(2) + "ret\n", kStepCallFailed, 12},
        {"a call with a name longer than its buffer fails",
         Trace(1) + ModuleCommand(0, longName) + "stop\n" + Trace(2) + "ret\n", kStepCallFailed, 12},
        {"a call with a name too long for the path fails",
         Trace(1) + ModuleCommand(0, std::string(53, 'A')) + "stop\n" + Trace(2) + "ret\n", kStepCallFailed, 12},
        {"a jump to a missing module", ModuleCommand(1, "NOPE") + "ret\n", kStepJumpFailed, -1},
        {"a jump followed by a stop", ModuleCommand(1, "MAIN") + "stop\n", kStepInvalidScript, -1},
        {"a call followed by a return", ModuleCommand(0, "MAIN") + "ret\n", kStepInvalidScript, -1},
        {"a faulting instruction", "div 1, 0, 0\n", kStepInvalidScript, -1},
    };
    // Written once, since the game folder is shared by the rows. MAIN.SOB is replaced in each row,
    // and a new engine reads it.
    m_game.Write("BROKEN.SOB", UnlinkableModule());
    for (const ControlFaultCase& row : cases) {
        SCOPED_TRACE(row.name);
        m_game.WriteModule("MAIN", row.main);
        ScriptEngine engine;
        ASSERT_EQ(0, Load(engine));
        // A failed call must leave this very image current, not a reloaded copy of MAIN.
        std::uint8_t* const main = engine.CurrentCode();
        EXPECT_EQ(row.firstStep, engine.Step());
        if (row.firstStep == kStepJumpFailed) {
            // The jumping module is gone: nothing is left to run.
            EXPECT_EQ(0u, engine.ModuleCount());
            EXPECT_EQ(0u, engine.Context().Pc());
            // Stepping an engine without modules is allowed and answers with an error code.
            EXPECT_EQ(kStepInvalidScript, engine.Step());
        }
        // The failed call must have taken back whatever it began: no second module, no call depth,
        // and the caller's image current. The next Step then resumes MAIN and runs it to its end.
        if (row.trace >= 0) {
            EXPECT_EQ(main, engine.CurrentCode());
            EXPECT_EQ(1u, engine.ModuleCount());
            EXPECT_EQ(0u, ModuleControl().callDepth);
            EXPECT_EQ(kStepEnded, engine.Step());
            EXPECT_EQ(row.trace, NumberOf(engine, 0));
        }
    }
}

// BROKEN has flag record 1, so the name lookup succeeds and the failure comes at the link. The
// engine must then return to record 0 as well as to MAIN's image.
TEST_P(ScriptModules, AFailedLinkLeavesThePreviousModuleAndFlagRecordCurrent) {
    m_game.Write("SOB_INIT.DAT", SobInitFile({{"MAIN", 8, 8}, {"BROKEN", 8, 8}, {"GLOBAL", 8, 8}}));
    m_game.WriteModule("MAIN", ModuleCommand(0, "BROKEN") + "stop\n" + Trace(7) + "ret\n");
    m_game.Write("BROKEN.SOB", UnlinkableModule());
    ScriptEngine engine;
    ASSERT_EQ(0, Load(engine));
    std::uint8_t* const main = engine.CurrentCode();
    EXPECT_EQ(kStepCallFailed, engine.Step());
    EXPECT_EQ(main, engine.CurrentCode());
    EXPECT_EQ(0, engine.CurrentFlagRecord());
    // MAIN goes on after its stop and appends 7 to the untouched 0.
    EXPECT_EQ(kStepEnded, engine.Step());
    EXPECT_EQ(7, NumberOf(engine, 0));
}

// When flag records exist, a module must have one to load. The name is matched without regard to
// case: "sub" finds the record SUB at position 1.
TEST_P(ScriptModules, ModuleNamesAgainstTheFlagRecords) {
    m_game.Write("SOB_INIT.DAT", SobInitFile({{"MAIN", 8, 8}, {"SUB", 8, 8}, {"GLOBAL", 8, 8}}));
    m_game.WriteModule("MAIN", "ret\n");
    m_game.WriteModule("sub", "ret\n");
    m_game.WriteModule("OTHER", "ret\n");
    ScriptEngine engine;
    ASSERT_EQ(0, Load(engine));
    EXPECT_EQ(kModuleLoaded, engine.LoadModule("sub", nullptr));
    EXPECT_EQ(1, engine.CurrentFlagRecord());
    // OTHER.SOB is there and well formed, but no record names it. That is reported as a bad file,
    // not a missing one, and the record found for "sub" stays current.
    EXPECT_EQ(kModuleBadFile, engine.LoadModule("OTHER", nullptr));
    EXPECT_EQ(1, engine.CurrentFlagRecord());
    EXPECT_EQ(kModuleFileMissing, engine.LoadModule(std::string(53, 'A').c_str(), nullptr));
    EXPECT_EQ(kModuleFileMissing, engine.LoadModule("", nullptr));
}

// Loading a module pushes a mark that the module's last ret takes off again. If the mark does not
// fit, the load must fail without leaving the new module, its image or its start address behind.
TEST_P(ScriptModules, AModuleIsRefusedWhenTheStackCannotTakeItsMark) {
    m_game.WriteModule("MAIN", "ret\n");
    m_game.WriteModule("SUB", "ret\n");
    ScriptEngine engine;
    ASSERT_EQ(0, Load(engine));
    // Push returns 0 while there is room, so the loop ends with the stack full and no slot left
    // for a mark.
    while (engine.Context().Push(1) == 0) {
    }
    const std::uint32_t pc = engine.Context().Pc();
    EXPECT_EQ(kModuleLinkFailed, engine.LoadModule("SUB", nullptr));
    EXPECT_EQ(1u, engine.ModuleCount());
    EXPECT_EQ(pc, engine.Context().Pc());
    EXPECT_EQ(engine.Module(0).ImageBytes(), engine.CurrentCode());
}

TEST_P(ScriptModules, WithoutFlagRecordsAnyModuleLoads) {
    m_game.WriteModule("MAIN", "ret\n");
    m_game.WriteModule("ANY", "ret\n");
    ScriptEngine engine;
    ASSERT_EQ(0, Load(engine));
    // A module that starts with a return ends at once on the mark its loading pushed.
    EXPECT_EQ(1u, engine.Context().StackDepth());
    // The ret finds the mark on top of the stack and takes it off, so the Step ends the script
    // with the stack empty.
    EXPECT_EQ(kStepEnded, engine.Step());
    EXPECT_EQ(0u, engine.Context().StackDepth());
    EXPECT_EQ(kModuleLoaded, engine.LoadModule("ANY", nullptr));
    // -1 means that no flag record belongs to the module. It is a normal state when SOB_INIT.DAT
    // is absent, and the load still succeeds.
    EXPECT_EQ(-1, engine.CurrentFlagRecord());
}

// MAIN copies symbol 1, the boot flag, into variable 0, where the test can read what the script
// saw. A first start gives 0; RestartMain gives -1 for the argument 0 and 1 for the other
// arguments tried, so 7 arrives as 1.
TEST_P(ScriptModules, RestartMainGivesTheBootFlagAndKeepsTheLibrary) {
    m_game.Write("FUNC_LIB.SOB", AssembleSob("ret\n").Sob2());
    m_game.WriteModule("MAIN", "copy sym:1, var:0\nret\n");
    ScriptEngine engine;
    ASSERT_EQ(0, Load(engine));
    EXPECT_EQ(kStepEnded, engine.Step());
    EXPECT_EQ(0, NumberOf(engine, 0));
    EXPECT_EQ(1, engine.BootNumber());
    // The first entry spells out its pair type because the type of the list is deduced from it;
    // the later braces are converted to that type.
    for (const auto& [argument, flag] : {std::pair<std::uint32_t, int>{0, -1}, {1, 1}, {7, 1}}) {
        EXPECT_EQ(0, engine.RestartMain(argument));
        // The library and the new MAIN. If a restart did not remove the old MAIN, this count would
        // grow with each turn of the loop.
        EXPECT_EQ(2u, engine.ModuleCount());
        EXPECT_EQ(kStepEnded, engine.Step());
        EXPECT_EQ(flag, NumberOf(engine, 0));
    }
}

// SUB ends the script while MAIN still waits for its return, so the engine stops with one call
// open. The restart has to clear that call, or the new MAIN would begin with a caller below it
// that no longer exists.
TEST_P(ScriptModules, RestartMainForgetsCallsAndPendingActions) {
    m_game.WriteModule("MAIN", ModuleCommand(0, "SUB") + "stop\n" + Trace(1) + "ret\n");
    m_game.WriteModule("SUB", ModuleCommand(2, "") + "stop\n");
    ScriptEngine engine;
    ASSERT_EQ(0, Load(engine));
    // MAIN never reaches its Trace(1), so variable 0 is still 0 and the 5 at the end comes from
    // the replaced MAIN alone.
    EXPECT_EQ(kStepEnded, engine.Step());
    EXPECT_EQ(1u, ModuleControl().callDepth);
    EXPECT_EQ(0, engine.RestartMain(1));
    EXPECT_EQ(1u, engine.ModuleCount());
    EXPECT_EQ(0u, ModuleControl().callDepth);
    // One entry is the mark of the newly loaded MAIN; the marks of the old MAIN and SUB are gone.
    EXPECT_EQ(1u, engine.Context().StackDepth());
    m_game.WriteModule("MAIN", Trace(5) + "ret\n");
    // A restart reads MAIN.SOB again instead of reusing the loaded image, so the file just written
    // is the one that runs. It also works on a MAIN that was loaded but never stepped.
    EXPECT_EQ(0, engine.RestartMain(1));
    EXPECT_EQ(kStepEnded, engine.Step());
    EXPECT_EQ(5, NumberOf(engine, 0));
}

// RestartMain removes the old modules even when the new MAIN cannot be linked, so there is no
// going back to the old script after a failure.
TEST_P(ScriptModules, ARestartWhoseMainDoesNotLoadLeavesNothingToRun) {
    m_game.WriteModule("MAIN", ModuleCommand(0, "SUB") + "stop\nret\n");
    m_game.WriteModule("SUB", "stop\nret\n");
    ScriptEngine engine;
    ASSERT_EQ(0, Load(engine));
    EXPECT_EQ(kStepYielded, engine.Step());
    m_game.Write("MAIN.SOB", UnlinkableModule());
    // The result 1 reports the failure. The boot flag already holds the -1 for argument 0, so it
    // is set even though no MAIN is there to read it.
    EXPECT_EQ(1, engine.RestartMain(0));
    EXPECT_EQ(0u, engine.ModuleCount());
    EXPECT_EQ(-1, engine.ScriptBootFlg());
    EXPECT_EQ(0u, engine.Context().Pc());
    EXPECT_EQ(kStepInvalidScript, engine.Step());
}

// Loads a module with one data word for each kind of reference and compares the linked words with
// the engine's own addresses. Label gives offsets inside the image, so a word is found without
// knowing the size of the code before it.
TEST_P(ScriptModules, EachFixupKindPatchesItsAbsoluteAddress) {
    SobUserVar vars = TraceVariables();
    vars.AddText(1, 0, 16, "pointer");
    m_game.Write("USER_VAR.SOB", vars.Bytes());
    // The three data words make the library long enough for lib:8 to lie inside it.
    m_game.Write("FUNC_LIB.SOB", AssembleSob("ret\n.data\n.word 0, 0, 0\n").Sob2());
    const SobModule main = AssembleSob(
        "ret\n.data\nv0: .word var:0\nv1: .word var:1\nc2: .word cmd:2\nc808: .word cmd:808\n"
        "s0: .word sym:0\ns1: .word sym:1\nl8: .word lib:8\ni: .word v1+2\n");
    m_game.Write("MAIN.SOB", main.Sob0());
    ScriptEngine engine;
    ASSERT_EQ(0, Load(engine));
    // The library was loaded first and is module 0, so MAIN is module 1.
    ModuleRecord& module = engine.Module(1);
    const VariableTable& live = engine.LiveVariables();
    // For a text variable the table entry holds the address of a pointer slot, not that of the
    // text itself.
    const std::uint32_t slot = live.Entries()[1].address;
    // A number variable links straight to its data (v0), a text variable to its slot (v1). Command
    // 808 is the last in the table. The word i must keep its addend: image start, plus the offset
    // of v1, plus 2.
    const struct {
        const char* label;
        std::uint32_t expected;
    } cases[] = {
        {"v0", AddressOf(live.Data(0))},
        {"v1", slot},
        {"c2", AddressOf(reinterpret_cast<void*>(CmdEndScript))},
        {"c808", AddressOf(reinterpret_cast<void*>(engine.Commands()[808]))},
        {"l8", AddressOf(engine.LibraryCode() + 8)},
        {"i", AddressOf(module.ImageBytes() + main.Label("v1") + 2)},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(row.expected, ImageWord(module, main.Label(row.label)));
    }
    // A text held through a pointer: the slot holds the text buffer's address.
    EXPECT_STREQ("pointer", PointerAt<const char>(*PointerAt<const std::uint32_t>(slot)));
    // Named symbols: 0 is a core word and 1 "ScriptBootFlg"; a store through 1 is what MAIN sees.
    EXPECT_NE(ImageWord(module, main.Label("s0")), ImageWord(module, main.Label("s1")));
    *PointerAt<std::int32_t>(ImageWord(module, main.Label("s1"))) = 42;
    // The store above went through the address linked into MAIN, so reading 42 here shows that the
    // symbol names the engine's live flag and not a copy.
    EXPECT_EQ(42, engine.ScriptBootFlg());
}

// The mov in front gives entry an offset other than 0, so the offset itself must be linked
// correctly. The trace goes 1 in MAIN, 19 in the library and 192 after the return, which shows
// that library code shares the module's variables.
TEST_P(ScriptModules, LibraryCodeRunsFromAModule) {
    const SobModule library = AssembleSob("mov 0, 0\nentry: " + Trace(9) + "ret\n");
    m_game.Write("FUNC_LIB.SOB", library.Sob2());
    const std::uint32_t entry = library.Label("entry");
    m_game.WriteModule("MAIN", Trace(1) + "call lib:" + std::to_string(entry) + "\n" + Trace(2) + "ret\n");
    ScriptEngine engine;
    ASSERT_EQ(0, Load(engine));
    EXPECT_EQ(kStepEnded, engine.Step());
    EXPECT_EQ(192, NumberOf(engine, 0));
}

// Breaks a module body in one way; the load must fail with `expected` and change nothing.
struct ModuleDamage {
    const char* name;
    // Gets a freshly assembled module that it may change, and returns the file bytes to write.
    // Some rows change a field before the bytes are built, others change the finished bytes.
    std::function<std::vector<std::uint8_t>(SobModule&)> make;
    int expected;
};

TEST_P(ScriptModules, DamagedModulesAreRefusedAndChangeNothing) {
    m_game.Write("SOB_INIT.DAT", SobInitFile({{"MAIN", 8, 8}, {"BAD", 8, 8}, {"GLOBAL", 8, 8}}));
    m_game.Write("FUNC_LIB.SOB", AssembleSob("ret\n.data\n.word 0\n").Sob2());
    m_game.WriteModule("MAIN", "ret\n");
    // Holds at least one reference of each kind, so the rows below can change entry 0 of the fixup
    // lists they name.
    const std::string source = "push var:0\nret\n.data\n.word x, cmd:2, sym:1, lib:4\nx: .word 0\n";
    auto sob0 = [](SobModule& m) { return m.Sob0(); };
    const std::uint32_t imageSize = static_cast<std::uint32_t>(AssembleSob(source).image.size());
    // The intact row shows that the source itself loads, so the other rows fail through their
    // damage alone. Bad numbers sit right at their limits: with one variable the first wrong
    // number is 1, and with commands 0 to 808 it is 809. A word at image size - 2 has two bytes
    // outside. An offset of 0xFFFFFFFE plus 4 wraps to 2, so a plain 32-bit sum would look as if
    // it were inside.
    const ModuleDamage cases[] = {
        {"intact", sob0, kModuleLoaded},
        {"wrong magic", [](SobModule& m) { return m.Sob2(); }, kModuleBadFile},
        {"shorter than its magic", [](SobModule&) { return std::vector<std::uint8_t>{'S', 'O'}; }, kModuleBadFile},
        {"terminator 1", [&](SobModule& m) { m.terminator = 1; return sob0(m); }, kModuleLinkFailed},
        {"fixup section larger than the file", [&](SobModule& m) { m.fixupSectionSizeField = 0x7FFFFFF0; return sob0(m); }, kModuleLinkFailed},
        {"fixup section too small for its lists", [&](SobModule& m) { m.fixupSectionSizeField = 12; return sob0(m); }, kModuleLinkFailed},
        {"image larger than the file", [&](SobModule& m) { m.imageSizeField = imageSize + 4; return sob0(m); }, kModuleLinkFailed},
        {"image size near 4 GB", [&](SobModule& m) { m.imageSizeField = 0xFFFFFFFC; return sob0(m); }, kModuleLinkFailed},
        {"instructions larger than the image", [&](SobModule& m) { m.instructionSize = imageSize + 4; return sob0(m); }, kModuleLinkFailed},
        {"file cut short", [&](SobModule& m) { auto f = sob0(m); f.resize(f.size() - 1); return f; }, kModuleLinkFailed},
        {"fixup word past the image", [&](SobModule& m) { m.fixups[testsupport::kSobFixInternal][0].at = imageSize - 2; return sob0(m); }, kModuleLinkFailed},
        {"fixup offset wrapping past 4 GB", [&](SobModule& m) { m.fixups[testsupport::kSobFixCommand][0].at = 0xFFFFFFFE; return sob0(m); }, kModuleLinkFailed},
        {"variable number past the table", [&](SobModule& m) { m.fixups[testsupport::kSobFixVariable][0].value = 1; return sob0(m); }, kModuleLinkFailed},
        {"command number past the table", [&](SobModule& m) { m.fixups[testsupport::kSobFixCommand][0].value = 809; return sob0(m); }, kModuleLinkFailed},
        {"symbol number past the table", [&](SobModule& m) { m.fixups[testsupport::kSobFixSymbol][0].value = 3; return sob0(m); }, kModuleLinkFailed},
        {"library offset past the library", [&](SobModule& m) { m.fixups[testsupport::kSobFixLibrary][0].value = 12; return sob0(m); }, kModuleLinkFailed},
        {"internal offset past the image", [&](SobModule& m) { m.fixups[testsupport::kSobFixInternal][0].value = imageSize + 1; return sob0(m); }, kModuleLinkFailed},
        {"a list count larger than the section", [&](SobModule& m) {
             auto f = sob0(m);
             // The source has one variable reference, so filling the two low bytes raises that
             // count from 1 to 65535 while the section keeps its real size.
             f[8] = 0xFF;  // count of the variable list, right after the magic and H
             f[9] = 0xFF;
             return f;
         }, kModuleLinkFailed},
    };
    for (const ModuleDamage& row : cases) {
        SCOPED_TRACE(row.name);
        // Each row gets its own engine and its own assembled module, so neither a changed field
        // nor a half-done load can reach the next row.
        ScriptEngine engine;
        ASSERT_EQ(0, Load(engine));
        SobModule module = AssembleSob(source);
        m_game.Write("BAD.SOB", row.make(module));
        std::uint8_t* const main = engine.CurrentCode();
        const std::uint32_t pc = engine.Context().Pc();
        EXPECT_EQ(row.expected, engine.LoadModule("BAD", nullptr));
        if (row.expected != kModuleLoaded) {
            // The library and MAIN. The remaining stack entry is MAIN's mark, so a refused module
            // must not leave a mark of its own.
            EXPECT_EQ(2u, engine.ModuleCount());
            EXPECT_EQ(main, engine.CurrentCode());
            EXPECT_EQ(0, engine.CurrentFlagRecord());
            EXPECT_EQ(pc, engine.Context().Pc());
            EXPECT_EQ(1u, engine.Context().StackDepth());
        }
    }
}

// One set of init files and the result LoadInitFiles gives for it. The function writes into an
// empty game, so a file it does not write is missing for that row.
struct InitFilesCase {
    const char* name;
    std::function<void(ScriptGame&)> write;
    int expected;
};

TEST(ScriptInitFiles, ResultsOfLoadInitFiles) {
    // Builds a valid variable file and lets the row damage it before it becomes bytes. The number
    // takes bytes 0 to 3 and the text the next 8, so the area ends at 12; the relocation puts the
    // address of offset 4 into the word at 0.
    auto userVar = [](const std::function<void(SobUserVar&)>& change) {
        SobUserVar vars;
        vars.AddNumber(0);
        vars.AddText(1, 1, 8);
        vars.relocations.push_back({0, 4});
        change(vars);
        return vars.Bytes();
    };
    // Missing files are accepted, while a file that is present must be intact. Measured against
    // the area of 12 bytes, a text of size 9 ends at 13, a relocated word at 10 ends at 14, and a
    // target of 13 lies outside.
    const InitFilesCase cases[] = {
        {"no files at all", [](ScriptGame&) {}, kInitLoaded},
        {"all three intact", [&](ScriptGame& g) {
             g.Write("SOB_INIT.DAT", SobInitFile({{"MAIN", 1, 1}}));
             g.Write("USER_VAR.SOB", userVar([](SobUserVar&) {}));
             g.Write("FUNC_LIB.SOB", AssembleSob("ret\n").Sob2());
         }, kInitLoaded},
        {"variable module with a wrong magic", [&](ScriptGame& g) {
             auto f = userVar([](SobUserVar&) {});
             // Changes the fourth byte of the magic and leaves the rest of the file valid, so the
             // magic check alone decides this row.
             f[3] = '0';
             g.Write("USER_VAR.SOB", f);
         }, kInitUserVarBadMagic},
        {"variable module with terminator 1", [&](ScriptGame& g) {
             g.Write("USER_VAR.SOB", userVar([](SobUserVar& v) { v.terminator = 1; }));
         }, kInitUserVarBadTerminator},
        {"library with a wrong magic", [](ScriptGame& g) { g.Write("FUNC_LIB.SOB", AssembleSob("ret\n").Sob0()); }, kInitLibraryBadMagic},
        {"library that does not link", [](ScriptGame& g) {
             SobModule lib = AssembleSob("ret\n");
             lib.terminator = 1;
             g.Write("FUNC_LIB.SOB", lib.Sob2());
         }, kInitLibraryLinkFailed},
        {"init file cut inside a record", [](ScriptGame& g) {
             auto f = SobInitFile({{"MAIN", 1, 1}});
             f.pop_back();
             g.Write("SOB_INIT.DAT", f);
         }, kInitSobInitDamaged},
        {"init file counting more records than it holds", [](ScriptGame& g) {
             // The second argument sets the count in the file to 2 while one record follows it.
             g.Write("SOB_INIT.DAT", SobInitFile({{"MAIN", 1, 1}}, 2));
         }, kInitSobInitDamaged},
        {"init name without its zero", [](ScriptGame& g) {
             g.Write("SOB_INIT.DAT", SobInitFile({{"MAIN", 1, 1, false}}));
         }, kInitSobInitDamaged},
        // Each record's counts fit their 16 bits; the table is bounded as a whole.
        {"the most flags a table may have", [](ScriptGame& g) {
             // Two counts of 65535 in 1024 records add up to 134,215,680. One more record of the
             // same size is refused in the next row, so the limit on the whole table lies between
             // the two.
             g.Write("SOB_INIT.DAT", SobInitFile(std::vector<testsupport::SobInitRecord>(1024, {"M", 65535, 65535})));
         }, kInitLoaded},
        {"a module of flags more", [](ScriptGame& g) {
             g.Write("SOB_INIT.DAT", SobInitFile(std::vector<testsupport::SobInitRecord>(1025, {"M", 65535, 65535})));
         }, kInitSobInitDamaged},
        {"65535 modules of 65535 lines: a gigabyte of flags", [](ScriptGame& g) {
             g.Write("SOB_INIT.DAT", SobInitFile(std::vector<testsupport::SobInitRecord>(65535, {"M", 65535, 65535})));
         }, kInitSobInitDamaged},
        {"area size larger than the file", [&](ScriptGame& g) {
             g.Write("USER_VAR.SOB", userVar([](SobUserVar& v) { v.areaSizeField = 0x10000; }));
         }, kInitUserVarDamaged},
        {"definition count larger than the file", [&](ScriptGame& g) {
             g.Write("USER_VAR.SOB", userVar([](SobUserVar& v) { v.definitionCountField = 0x0FFFFFFF; }));
         }, kInitUserVarDamaged},
        {"variable past the area", [&](ScriptGame& g) {
             g.Write("USER_VAR.SOB", userVar([](SobUserVar& v) { v.definitions[1].size = 9; }));
         }, kInitUserVarDamaged},
        {"variable offset wrapping past 4 GB", [&](ScriptGame& g) {
             // 0xFFFFFFFE plus the four bytes of a number wraps to 2 in 32 bits, which would pass
             // a simple comparison with the area's end.
             g.Write("USER_VAR.SOB", userVar([](SobUserVar& v) { v.definitions[0].offset = 0xFFFFFFFE; }));
         }, kInitUserVarDamaged},
        {"unknown variable kind", [&](ScriptGame& g) {
             g.Write("USER_VAR.SOB", userVar([](SobUserVar& v) { v.definitions[0].kind = 3; }));
         }, kInitUserVarDamaged},
        {"relocated word past the area", [&](ScriptGame& g) {
             g.Write("USER_VAR.SOB", userVar([](SobUserVar& v) { v.relocations[0].at = 10; }));
         }, kInitUserVarDamaged},
        {"relocation target past the area", [&](ScriptGame& g) {
             g.Write("USER_VAR.SOB", userVar([](SobUserVar& v) { v.relocations[0].value = 13; }));
         }, kInitUserVarDamaged},
        {"relocation count larger than the file", [&](ScriptGame& g) {
             g.Write("USER_VAR.SOB", userVar([](SobUserVar& v) { v.relocationCountField = 1000; }));
         }, kInitUserVarDamaged},
    };
    for (const InitFilesCase& row : cases) {
        SCOPED_TRACE(row.name);
        // Declared before the engine so that the file system is still published while the engine
        // lives, and made anew so that no file of an earlier row remains.
        ScriptGame game;
        row.write(game);
        ScriptEngine engine;
        EXPECT_EQ(row.expected, engine.LoadInitFiles("SCRIPT\\SOB_INIT.DAT", "SCRIPT\\USER_VAR.SOB", "SCRIPT\\FUNC_LIB.SOB", true, true));
        // An engine takes its init files once. The second call is refused even when the first one
        // failed or found no files, so another try needs a new engine.
        EXPECT_EQ(kInitAlreadyLoaded, engine.LoadInitFiles("SCRIPT\\SOB_INIT.DAT", nullptr, nullptr, true, true));
    }
}

// The relocation {0, 4} asks for the address of byte 4, where the second number lies, in the word
// at 0. Each table has its own area, so the same relocation must give a different address in each;
// copying the live area's bytes unchanged would leave the copies pointing into the live one.
TEST(ScriptInitFiles, RelocationsPointIntoEachCopyOfTheArea) {
    ScriptGame game;
    SobUserVar vars;
    vars.AddNumber(0);
    vars.AddNumber(0);
    vars.relocations.push_back({0, 4});
    game.Write("USER_VAR.SOB", vars.Bytes());
    ScriptEngine engine;
    // A null path leaves that file out and is not an error.
    ASSERT_EQ(0, engine.LoadInitFiles(nullptr, "SCRIPT\\USER_VAR.SOB", nullptr, true, true));
    for (VariableTable* table : {&engine.LiveVariables(), engine.SaveCopy(), engine.AutoSaveCopy()}) {
        ASSERT_NE(nullptr, table);
        std::uint32_t word;
        std::memcpy(&word, table->Data(0), 4);
        EXPECT_EQ(AddressOf(table->Data(1)), word);
    }
}

// Each table's area is writable script memory and its text slots readable while the engine lives;
// once it is gone, a word still pointing there names no script memory.
TEST(ScriptInitFiles, EachCopyIsScriptMemoryForItsLifeOnly) {
    ScriptGame game;
    SobUserVar vars;
    vars.AddNumber(0);
    vars.AddText(1, 0, 16, "text");
    game.Write("USER_VAR.SOB", vars.Bytes());
    // Keeps plain numbers instead of table pointers, because they are used after the engine and
    // its tables are gone.
    struct Table {
        std::uint32_t area;
        std::size_t size;
        std::uint32_t slot;
    };
    std::vector<Table> tables;
    {
        // The inner block ends the engine's life before the last checks, while the addresses
        // collected in tables remain.
        ScriptEngine engine;
        ASSERT_EQ(0, engine.LoadInitFiles(nullptr, "SCRIPT\\USER_VAR.SOB", nullptr, true, true));
        for (VariableTable* table : {&engine.LiveVariables(), engine.SaveCopy(), engine.AutoSaveCopy()}) {
            ASSERT_NE(nullptr, table);
            tables.push_back({AddressOf(table->Area()), table->AreaSize(), AddressOf(table->PointerSlots())});
        }
        for (const Table& table : tables) {
            EXPECT_TRUE(script_memory::IsWritable(table.area, table.size));
            EXPECT_TRUE(script_memory::IsReadable(table.slot, 4));
            // Scripts may read the pointer in a slot but not replace it, so a script cannot
            // redirect a text variable by storing there.
            EXPECT_FALSE(script_memory::IsWritable(table.slot, 4));
        }
    }
    for (const Table& table : tables) {
        // A length of 0 asks about the address alone, so the answer must be false even when no
        // byte would be read.
        EXPECT_FALSE(script_memory::IsReadable(table.area, 0));
        EXPECT_FALSE(script_memory::IsReadable(table.slot, 0));
    }
}

// Answers the questions StartScriptEngine asks its host and keeps the stop messages in order. The
// texts are copied into strings, so the tests do not depend on how long the pointer passed in
// stays valid.
class RecordingHost : public ScriptStartHost {
public:
    const char* SaveFolder() override { return "C:\\SAVE\\"; }
    void ShowStopMessage(const char* text) override { messages.push_back(text); }
    bool UseCompiledScripts() override { return compiled; }
    std::vector<std::string> messages;
    bool compiled = false;
};

// Checks the result code together with the message shown. A wrong magic and a missing flag record
// share code 4, as LoadModule reports both as a bad file, while a module that fails to link gets
// code 5 and its own text.
TEST(ScriptStart, ResultsAndMessages) {
    const struct {
        const char* name;
        std::vector<std::uint8_t> main;
        std::vector<std::uint8_t> init;
        int expected;
        const char* message;
    } cases[] = {
        {"MAIN loads", AssembleSob("ret\n").Sob0(), {}, 0, nullptr},
        {"MAIN missing", {}, {}, 3, "メインスクリプトを開けません"},
        {"MAIN not a module", AssembleSob("ret\n").Sob2(), {}, 4, "メインスクリプトが不正です"},
        {"MAIN without a flag record", AssembleSob("ret\n").Sob0(), SobInitFile({{"TITLE", 1, 1}}), 4, "メインスクリプトが不正です"},
        {"MAIN does not link", UnlinkableModule(), {}, 5, "デバッグモード用のスクリプトです"},
        {"damaged init file", AssembleSob("ret\n").Sob0(), {1, 0}, 2, "スクリプト初期化ファイルのロードに失敗"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ScriptGame game;
        // An empty list means that the file is not written at all, so the row tests a missing file
        // and not one of zero length.
        if (!row.main.empty()) {
            game.Write("MAIN.SOB", row.main);
        }
        if (!row.init.empty()) {
            game.Write("SOB_INIT.DAT", row.init);
        }
        RecordingHost host;
        std::unique_ptr<ScriptEngine> engine;
        EXPECT_EQ(row.expected, StartScriptEngine(host, engine));
        // The engine is handed over even when the start fails, with its save folder already set.
        // The assertion stops the test here because the next line uses the pointer.
        ASSERT_NE(nullptr, engine);
        EXPECT_EQ("C:\\SAVE\\", engine->SaveFolder());
        // Comparing whole lists also catches a second message, or a message shown after a
        // successful start.
        EXPECT_EQ(row.message ? std::vector<std::string>{row.message} : std::vector<std::string>{}, host.messages);
    }
}

// The same game interpreted and, with the setting on, compiled.
class ScriptStartGame : public ::testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(InterpretedAndCompiled, ScriptStartGame, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Compiled" : "Interpreted"; });

// Runs a library call, a module call, a text variable and a jump in one game, and expects the same
// numbers whether the scripts are interpreted or compiled.
TEST_P(ScriptStartGame, RunsAGameFromAnArchive) {
    ScriptGame game(true);
    game.Write("SOB_INIT.DAT", SobInitFile({{"MAIN", 8, 8}, {"CHAPTER", 8, 8}, {"END", 8, 8}, {"GLOBAL", 8, 8}}));
    SobUserVar vars = TraceVariables();
    vars.AddText(1, 0, 16, "start");
    game.Write("USER_VAR.SOB", vars.Bytes());
    const SobModule library = AssembleSob("add2: " + Trace(2) + "ret\n");
    game.Write("FUNC_LIB.SOB", library.Sob2());
    game.WriteModule("MAIN", Trace(1) + "call lib:" + std::to_string(library.Label("add2")) + "\n" +
                                 ModuleCommand(0, "CHAPTER") + "stop\n" + Trace(4) + ModuleCommand(1, "END") + "ret\n");
    // copyptr overwrites variable 0 with the first four bytes of the text, so the digits 1, 2 and
    // 3 gathered before it do not appear in the result.
    game.WriteModule("CHAPTER", Trace(3) + "copyptr var:1, var:0\nstop\nret\n");
    game.WriteModule("END", Trace(5) + ModuleCommand(2, "") + "stop\n");
    RecordingHost host;
    // Must be set before StartScriptEngine, because the modules loaded there are already checked
    // for compiled code below.
    host.compiled = GetParam();
    std::unique_ptr<ScriptEngine> engine;
    ASSERT_EQ(0, StartScriptEngine(host, engine));
    EXPECT_EQ(GetParam(), engine->Context().UsesCompiled());
    for (std::size_t i = 0; i < engine->ModuleCount(); ++i) {
        EXPECT_EQ(GetParam(), engine->Module(i).compiled != nullptr) << i;
    }
    EXPECT_EQ(kStepYielded, engine->Step());
    // CHAPTER read the first word of the text through its pointer slot.
    std::int32_t start;
    std::memcpy(&start, "star", 4);
    EXPECT_EQ(start, NumberOf(*engine, 0));
    EXPECT_EQ(1, engine->CurrentFlagRecord());
    EXPECT_EQ(kStepEnded, engine->Step());
    // MAIN appends 4 and END appends 5, which is start * 100 + 45. With start 1918989427 this
    // passes 32 bits and wraps to -1374585575. The sum is done unsigned because signed overflow is
    // undefined in C++.
    EXPECT_EQ(static_cast<std::int32_t>(static_cast<std::uint32_t>(start) * 100u + 45u), NumberOf(*engine, 0));
    EXPECT_EQ(2, engine->CurrentFlagRecord());
    EXPECT_TRUE(host.messages.empty());
    // Having compiled code does not show that it was used. The entry count must be above 0 in the
    // compiled run and 0 in the interpreted one.
    EXPECT_EQ(GetParam(), engine->Context().NativeEntries() > 0);
}

// The host asks for compiled scripts but no executable memory can be had. The start must still
// succeed, without a message, and the interpreter does the work.
TEST(ScriptStart, WithoutExecutableMemoryTheScriptsRunInterpreted) {
    ScriptGame game;
    game.WriteModule("MAIN", Trace(1) + "ret\n");
    game.Write("USER_VAR.SOB", TraceVariables().Bytes());
    sobtest::NoExecutableMemory none;
    ExecutableMemory* const previous = ReplaceDefaultExecutableMemory(&none);
    RecordingHost host;
    host.compiled = true;
    std::unique_ptr<ScriptEngine> engine;
    const int result = StartScriptEngine(host, engine);
    // Put back before the first assertion, since a failing ASSERT leaves the test at once and
    // would leave the default pointing at the local object none.
    ReplaceDefaultExecutableMemory(previous);
    ASSERT_EQ(0, result);
    EXPECT_FALSE(engine->Context().UsesCompiled());
    EXPECT_EQ(nullptr, engine->Module(0).compiled);
    EXPECT_EQ(kStepEnded, engine->Step());
    EXPECT_EQ(1, NumberOf(*engine, 0));
    EXPECT_TRUE(host.messages.empty());
}

// Opcode numbers and command names as the command groups list them: both ends of every group
// and the handlers that several opcodes share. Compiled modules are linked by these numbers.
const struct {
    // Index into kCommandTable and into the engine's handler list, which must keep the same order.
    std::size_t opcode;
    const char* name;
} kOpcodeAnchors[] = {
    {0, "CmdCallModule"}, {1, "CmdJumpModule"}, {2, "CmdEndScript"}, {3, "CmdSetWindowFeature"},
    {36, "CmdLoadVariableGroups"}, {37, "CmdNoOperation"}, {38, "CmdTakeScreenModeChanged"},
    {39, "CmdSetSaveParameters"}, {54, "CmdStartSizeMotion"}, {55, "CmdNoOperation"}, {56, "CmdNoOperation"},
    {57, "CmdGetGameMessageBox"}, {58, "CmdGameMessageBoxControl"}, {59, "CmdCopyString"},
    {95, "CmdGetBaseDirectory"}, {96, "CmdAddSearchDir"}, {165, "CmdGetFileTime"}, {166, "CmdReleaseAllFonts"},
    {221, "CmdCallEffectAssist"}, {222, "CmdCreateDirectDrawImage"}, {314, "CmdGetDrawableBounds"},
    {315, "CmdStartDrawablePathText"}, {316, "CmdStartDrawablePathPoints"}, {317, "CmdConvertImageDepth"},
    {356, "CmdBlitFromIndexed"}, {401, "CmdRuleTransition"}, {402, "CmdCreateSprite"}, {438, "CmdSetSpriteAlpha"},
    {439, "CmdIsSoundBufferPlaying"}, {440, "CmdSetSpriteOwner"}, {445, "CmdRenderSprite"},
    {446, "CmdStartSpritePathText"}, {450, "CmdStartValueMotionText"}, {451, "CmdSetSpriteStretch"},
    {465, "CmdSetFillSpriteRect"}, {466, "CmdSetHistorySize"}, {504, "CmdDrawMessage"},
    {505, "CmdCopyChoiceText"}, {509, "CmdIsChoiceTaken"}, {510, "CmdLoadQag"}, {540, "CmdCellImageImage"},
    {541, "CmdGetTime"}, {595, "CmdIsJoystickDown"}, {596, "CmdOpenSoundDevice"}, {622, "CmdIsSoundBufferPlaying"},
    {631, "CmdExportSoundAsWave"}, {632, "CmdOpenMovie"}, {651, "CmdGetSpriteMovie"}, {652, "CmdSetSoundSetting"},
    {684, "CmdStartBgmDuck"}, {685, "CmdNewTextButton"}, {722, "CmdPopPartGroupState"}, {723, "CmdSetPartId"},
    {742, "CmdSetUnusedPair"}, {790, "CmdCopyChoiceMarkSource"}, {791, "CmdTgsCreateFrame"},
    {794, "CmdTgsSetStartParam"}, {795, "CmdNoOperation"}, {796, "CmdMessageBox"}, {799, "CmdMessageDialog"},
    {800, "CmdNoOperation"}, {801, "CmdNoOperation"}, {802, "CmdOpenDocument"}, {808, "CmdStartScreenSaver"},
};

// Checks selected names against their numbers, then walks the whole table to see that the engine
// binds it in order and that equal names have equal handlers.
TEST(CommandTable, OpcodesKeepTheirNumbersNamesAndSharedHandlers) {
    ScriptEngine engine;
    ASSERT_EQ(kCommandCount, engine.Commands().size());
    for (const auto& anchor : kOpcodeAnchors) {
        EXPECT_STREQ(anchor.name, kCommandTable[anchor.opcode].name) << anchor.opcode;
    }
    // The engine binds the list in order, and a name shared by opcodes is one handler.
    std::map<std::string, CommandHandler> handlers;
    for (std::size_t opcode = 0; opcode < kCommandCount; ++opcode) {
        EXPECT_EQ(kCommandTable[opcode].handler, engine.Commands()[opcode]) << opcode;
        // emplace keeps an entry that is already there, so named is the first handler seen under
        // this name and each later opcode with the name is compared with it.
        const auto named = handlers.emplace(kCommandTable[opcode].name, kCommandTable[opcode].handler).first;
        EXPECT_EQ(named->second, kCommandTable[opcode].handler) << opcode;
    }
    // 809 opcodes give 803 names: the six do-nothing opcodes share one name, which saves five, and
    // 439 shares its name with 622, which saves one more.
    EXPECT_EQ(803u, handlers.size());
    // One do-nothing handler answers 0 for all six of its opcodes; 439 is the handler of 622.
    std::uint32_t arguments[4] = {};
    for (std::size_t opcode : {37, 55, 56, 795, 800, 801}) {
        EXPECT_EQ(engine.Commands()[37], engine.Commands()[opcode]) << opcode;
        EXPECT_EQ(0u, engine.Commands()[opcode](arguments)) << opcode;
    }
    EXPECT_EQ(engine.Commands()[622], engine.Commands()[439]);
    EXPECT_NE(0u, engine.Commands()[57](arguments)) << "the address of message box 0";
}

}  // namespace
