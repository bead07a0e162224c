// Commands 505-509 as SOB programs: the choices of the engine's message text, set from a compiled
// choice block in the program's own module or added one by one, and their flags in the script
// core's arrays.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "tests/game/commands/command_program.h"

namespace {

using cmdtest::Num;
using cmdtest::Var;

// Not zero, so that a flag index computed without the base is caught: choice 1 must set bit 5, not
// bit 1.
constexpr std::uint32_t kFlagBase = 4;

// A program over a game whose SOB_INIT.DAT gives MAIN and the global arrays 32 flags each.
class ChoiceRun {
public:
    // The source is assembled here as well as written as the game's module, because the labels
    // needed by SetChoiceBlock come from this copy. The game files must exist before the engine
    // loads them.
    explicit ChoiceRun(const cmdtest::CommandProgram& program) : m_module(testsupport::AssembleSob(program.Source())) {
        m_game.Write("SOB_INIT.DAT", testsupport::SobInitFile({{"MAIN", 32, 32}, {"GLOBAL", 32, 32}}));
        m_game.Write("USER_VAR.SOB", program.Variables().Bytes());
        m_game.WriteModule("MAIN", program.Source());
        m_engine = std::make_unique<ScriptEngine>();
        m_loaded = m_engine->LoadInitFiles("SCRIPT\\SOB_INIT.DAT", "SCRIPT\\USER_VAR.SOB", nullptr, false, false) == 0 &&
                   m_engine->LoadModule("MAIN", nullptr) == 0;
    }

    bool Loaded() const { return m_loaded; }
    // Gives the message text the choice block at `label` of the loaded module.
    std::int32_t SetChoiceBlock(const std::string& label) {
        ModuleRecord& module = m_engine->Module(m_engine->ModuleCount() - 1);
        const std::uint32_t offset = m_module.Label(label);
        // The size passed is what remains of the image from the label on, which bounds the parser
        // by the module's end rather than by the block's.
        return m_engine->SobText().SetChoiceBlock(module.ImageBytes() + offset, module.imageSize - offset);
    }
    int Run() { return m_engine->Step(); }
    std::int32_t Number(std::uint32_t entry) { return gametest::NumberOf(*m_engine, entry); }
    std::string Text(std::uint32_t entry) {
        return reinterpret_cast<const char*>(m_engine->LiveVariables().Data(entry));
    }
    ScriptEngine& Engine() { return *m_engine; }

private:
    testsupport::SobModule m_module;
    gametest::ScriptGame m_game;
    // Declared after the game, so it is destroyed first and the engine ends while the game's files
    // still exist.
    std::unique_ptr<ScriptEngine> m_engine;
    bool m_loaded = false;
};

// The calls every test makes, each into its own result variable.
struct ChoiceCalls {
    // Creates the variables first and then appends the calls, which run in this order: 507 must
    // select before 508 and 509 ask about the selection. The -7 and "untouched" start values tell
    // a written result from one left alone.
    explicit ChoiceCalls(cmdtest::CommandProgram& p)
        : buffer(p.Buffer(16, "untouched")),
          small(p.Buffer(16, "untouched")),
          copied(p.Number(-7)),
          tooSmall(p.Number(-7)),
          outOfRange(p.Number(-7)),
          notScriptMemory(p.Number(-7)),
          text(p.Number(-7)),
          noText(p.Number(-7)),
          selected(p.Number(-7)),
          chosen(p.Number(-7)),
          taken(p.Number(-7)),
          notTaken(p.Number(-7)) {
        p.Call(505, {Num(0), Var(buffer), Num(16)}, copied);
        // Room for 4 bytes is too little for "secondXY", which needs 9 with its zero. The refused
        // copies share one buffer, so a single check shows that none of them wrote.
        p.Call(505, {Num(1), Var(small), Num(4)}, tooSmall);
        p.Call(505, {Num(9), Var(small), Num(16)}, outOfRange);
        p.Call(505, {Num(0), Num(16), Num(16)}, notScriptMemory);
        p.Call(506, {Num(1)}, text);
        p.Call(506, {Num(2)}, noText);
        // Only the low byte names the choice.
        p.Call(507, {Num(0x101)}, selected);
        p.Call(508, {}, chosen);
        // The low byte of 0x301 is 1, the choice selected above, while the next call asks about
        // choice 0, which was not selected.
        p.Call(509, {Num(0x301)}, taken);
        p.Call(509, {Num(0)}, notTaken);
    }

    std::uint32_t buffer, small, copied, tooSmall, outOfRange, notScriptMemory, text, noText, selected, chosen, taken,
        notTaken;
};

TEST(MessageChoiceCommands, BlockChoicesAreCopiedSelectedAndTheirFlagsSetInTheirArray) {
    const struct {
        const char* name;
        int kind;
        bool globalFlag;  // the bit base + 1 lands in the global arrays
        bool moduleFlag;  // in MAIN's
    } kinds[] = {{"global flags", 0, true, false}, {"the module's flags", 1, false, true}, {"no flags", 2, false, false}};
    for (const auto& row : kinds) {
        SCOPED_TRACE(row.name);
        cmdtest::CommandProgram program;
        // The second choice's text refers to this variable, so "second" is expected to come back
        // as "secondXY": the text is expanded, not returned raw.
        const std::uint32_t inline_ = program.Variable(2, 0, "XY", 8);
        const ChoiceCalls calls(program);
        program.Code(".tail\nchoices: .choices " + std::to_string(row.kind) + ", " + std::to_string(kFlagBase) +
                     ", \"first\", \"second%{0:" + Var(inline_) + "}\"\n.endtail\n");
        ChoiceRun run(program);
        ASSERT_TRUE(run.Loaded());
        // The block must be set before the program runs, since the calls in it read the choices.
        ASSERT_EQ(0, run.SetChoiceBlock("choices"));
        ASSERT_EQ(kStepEnded, run.Run());

        EXPECT_EQ(0, run.Number(calls.copied));
        EXPECT_EQ("first", run.Text(calls.buffer));
        EXPECT_EQ(3, run.Number(calls.tooSmall));
        EXPECT_EQ(1, run.Number(calls.outOfRange));
        EXPECT_EQ(3, run.Number(calls.notScriptMemory));
        EXPECT_EQ("untouched", run.Text(calls.small));
        ASSERT_NE(0, run.Number(calls.text));
        EXPECT_STREQ("secondXY", reinterpret_cast<const char*>(static_cast<std::uintptr_t>(run.Number(calls.text))));
        EXPECT_EQ(0, run.Number(calls.noText));
        EXPECT_EQ(1, run.Number(calls.selected));
        EXPECT_EQ(1, run.Number(calls.chosen));
        EXPECT_EQ(row.kind != 2 ? 1 : 0, run.Number(calls.taken));
        EXPECT_EQ(0, run.Number(calls.notTaken));
        EXPECT_EQ(row.globalFlag, run.Engine().TestChoiceFlag(kFlagBase + 1, true));
        EXPECT_EQ(row.moduleFlag, run.Engine().TestChoiceFlag(kFlagBase + 1, false));
        // Choice 0 was not selected, so its own bit, the base itself, stays clear in both arrays.
        EXPECT_FALSE(run.Engine().TestChoiceFlag(kFlagBase, true) || run.Engine().TestChoiceFlag(kFlagBase, false));
    }
}

TEST(MessageChoiceCommands, ASelectionPastTheBlocksCountSetsNoFlag) {
    cmdtest::CommandProgram program;
    const std::uint32_t taken = program.Number(-7);
    // With two choices the valid indexes are 0 and 1, so 2 is the first one past the end. Bit 4 +
    // 2 = 6 would be set if the count were not checked; the loop below covers all 32 module flags.
    program.Call(507, {Num(2)});
    program.Call(509, {Num(2)}, taken);
    program.Code(".tail\nchoices: .choices 1, 4, \"a\", \"b\"\n.endtail\n");
    ChoiceRun run(program);
    ASSERT_TRUE(run.Loaded());
    ASSERT_EQ(0, run.SetChoiceBlock("choices"));
    ASSERT_EQ(kStepEnded, run.Run());
    EXPECT_EQ(0, run.Number(taken));
    for (std::uint32_t bit = 0; bit < 32; ++bit) EXPECT_FALSE(run.Engine().TestChoiceFlag(bit, false)) << bit;
}

TEST(MessageChoiceCommands, ChoicesAddedOneByOneHaveNoSelectionAndNoFlags) {
    cmdtest::CommandProgram program;
    const ChoiceCalls calls(program);
    ChoiceRun run(program);
    ASSERT_TRUE(run.Loaded());
    ASSERT_EQ(0, run.Engine().SobText().AddChoice("first"));
    ASSERT_EQ(0, run.Engine().SobText().AddChoice("secondXY"));
    ASSERT_EQ(kStepEnded, run.Run());
    EXPECT_EQ(0, run.Number(calls.copied));
    EXPECT_EQ("first", run.Text(calls.buffer));
    EXPECT_STREQ("secondXY", reinterpret_cast<const char*>(static_cast<std::uintptr_t>(run.Number(calls.text))));
    EXPECT_EQ(1, run.Number(calls.selected));
    // 507 still answers 1 here, but without a block no selection is kept: 508 gives 0xFF and 509
    // gives 0.
    EXPECT_EQ(0xFF, run.Number(calls.chosen));
    EXPECT_EQ(0, run.Number(calls.taken));
}

TEST(MessageChoiceCommands, WithoutChoicesNothingIsCopied) {
    cmdtest::CommandProgram program;
    const ChoiceCalls calls(program);
    ChoiceRun run(program);
    ASSERT_TRUE(run.Loaded());
    ASSERT_EQ(kStepEnded, run.Run());
    // An index that names no choice answers 1, the same as index 9 does when choices exist, and
    // the buffer is left alone.
    EXPECT_EQ(1, run.Number(calls.copied));
    EXPECT_EQ("untouched", run.Text(calls.buffer));
    EXPECT_EQ(0, run.Number(calls.text));
    EXPECT_EQ(0xFF, run.Number(calls.chosen));
    EXPECT_EQ(0, run.Number(calls.taken));
}

}  // namespace
