// The assembler's compare-and-branch statements on the machine, interpreted and compiled: each
// goes to its label exactly when the variable's word compares as it names, whatever the machine's
// run before left in the statement's own words.
#include <gtest/gtest.h>

#include <string>

#include "tests/game/script/sob_snippet.h"

namespace SORAHANE_TEST_FILE {
namespace {

using sobtest::Snippet;
using Mode = Snippet::Mode;

struct BranchCase {
    const char* branch;
    int value;     // the variable's word
    bool less;     // taken when the word is below 5
    bool equal;    // ... equals 5
    bool greater;  // ... is above 5
};

const BranchCase kBranches[] = {
    {"jeq", 0, false, true, false}, {"jne", 0, true, false, true}, {"jlt", 0, true, false, false},
    {"jle", 0, true, true, false},  {"jgt", 0, false, false, true}, {"jge", 0, false, true, true},
};

// "taken" when the branch went to its label, "on" when it went on.
std::string Outcome(Snippet& snippet, Mode mode) {
    const std::optional<Snippet::RunState> state = snippet.Run({"0"}, 0, mode);
    if (!state) return "not compiled";
    const std::uint32_t out = snippet.WordAtLabel("out");
    return out == 1 ? "taken" : out == 2 ? "on" : "neither";
}

TEST(SobCompareBranch, EachBranchFollowsTheVariableInterpretedAndCompiled) {
    for (const BranchCase& row : kBranches) {
        for (const int word : {-7, 4, 5, 6}) {
            const bool taken = word < 5 ? row.less : word == 5 ? row.equal : row.greater;
            for (const bool fromWord : {false, true}) {
                // The second operand as a number, or as [w] (the word at w) when `fromWord`.
                const std::string source = std::string(row.branch) + " v, " + (fromWord ? "[w]" : "5") +
                                            ", yes\n"
                                            "mov 2, out\nret\nyes: mov 1, out\nret\n.data\nv: .word " +
                                            std::to_string(word) + "\nw: .word 5\nout: .word 0\n";
                Snippet snippet(source);
                ASSERT_TRUE(snippet.Linked()) << source;
                for (const Mode mode : {Mode::kInterpreted, Mode::kCompiled}) {
                    SCOPED_TRACE(source + (mode == Mode::kCompiled ? " compiled" : " interpreted"));
                    EXPECT_EQ(taken ? "taken" : "on", Outcome(snippet, mode));
                }
            }
        }
    }
}

TEST(SobCompareBranch, TheSameStatementFollowsTheVariableFromOneRunToTheNext) {
    // A loop over the statement: the variable counts 0, 1, 2; jeq takes its label at 2 only.
    Snippet snippet(
        "again: jeq v, 2, done\n"
        "inc v\ninc out\njmp again\n"
        "done: ret\n.data\nv: .word 0\nout: .word 0\n");
    ASSERT_TRUE(snippet.Linked());
    for (const Mode mode : {Mode::kInterpreted, Mode::kCompiled}) {
        ASSERT_TRUE(snippet.Run({"0"}, 0, mode).has_value());
        EXPECT_EQ(2u, snippet.WordAtLabel("out"));
        EXPECT_EQ(2u, snippet.WordAtLabel("v"));
    }
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
