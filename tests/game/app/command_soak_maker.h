// The soak's step maker: the slots that hold a sequence's objects, the seeded draw of steps from
// the table of command words (command_soak_words.h) and the orders a uniform draw rarely meets,
// and the coverage of what a run's sequences issued.
#pragma once

#include <cstddef>
#include <set>
#include <string>

#include "tests/game/app/command_soak.h"

namespace gameapptest {
namespace soak {

// The pool: a few slots a kind, so that commands meet the same objects often.
struct SlotKind {
    char letter;
    int count;
};
// Slot `letter``index` is slot number SlotNumber; its script variables are 2n (its word) and
// 2n + 1 (its last word ever).
int SlotNumber(const std::string& slot);
int SlotTotal();

// What a run's sequences issued: commands by opcode, frame ops by number.
class Coverage {
public:
    void Add(const Sequence& sequence);
    // The first line gives the counts:
    //   commands: N of M issued (K left out with a reason); frame ops: N of M played
    // where M counts the table's commands less those left out; then the sequences, their steps and
    // how many times every surface was lost, what was never issued and what is left out, with
    // the reasons.
    std::string Report() const;
    // The commands of the table, not left out, that take or answer an object word and were never
    // issued.
    std::set<int> ObjectCommandsMissed() const;

private:
    std::set<int> m_commands;
    std::set<int> m_frameOps;
    int m_sequences = 0;
    int m_steps = 0;
    int m_losses = 0;
};

}  // namespace soak
}  // namespace gameapptest
