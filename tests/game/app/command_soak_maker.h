// The soak's step maker: the slots that hold a sequence's objects, the seeded draw of steps from
// the table of command words (command_soak_words.h) and the orders a uniform draw rarely meets,
// and the coverage of what a run's sequences issued.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tests/game/app/command_soak.h"
#include "tests/game/app/soak_kinds.h"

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

// The steps that make live objects of the kinds the command's words take (command_soak_words.h),
// then the command with them, its other words drawn from `seed`; with `kinds`, its object words
// are made of those kinds in their order (kAny: plain), as the first pass makes them.
Sequence WithLiveWords(int op, std::uint32_t seed, const std::vector<Kind>& kinds = {});
// The frame instructions of TGS frame op `op` as the soak deals it ("[op operand, ...]"), with
// operands of their kinds drawn from `seed`, after the ops that give it what it waits for; none
// for an op the table of words lacks.
Sequence FrameOpWithOperands(int op, std::uint32_t seed);

// The frame ops whose waits end by themselves and return at once when there is nothing to wait
// for, which the generator gives what they wait for: a page's animation to pass its label (71),
// the music's end (121).
constexpr int kSelfEndingWaits[] = {71, 121};

// What a run's sequences ran, as the program counted it (soak_ran.h): commands by opcode, frame
// ops by number.
class Coverage {
public:
    // The sequences played, for their steps and losses.
    void Add(const Sequence& sequence);
    // What they ran.
    void AddRan(const Ran& ran);
    // The first line gives the counts:
    //   commands: N of M ran (K left out with a reason); frame ops: N of M played
    // where N counts the commands that ran at least once with every object word taken by the
    // handler's look-ups and M the table's commands less those left out (the frame's own
    // commands, which the sequence's frame steps issue, are in it); then the object words by
    // what the look-ups made of them, the sequences, their steps and how many
    // times every surface was lost, what never ran (with its refused calls) and what is left
    // out, with the reasons.
    std::string Report() const;
    struct Counts {
        int commands = 0;
        int ran = 0;
        int leftOut = 0;
        int frameOps = 0;
        int played = 0;
    };
    Counts Count() const;
    // The share of the object words handed to commands that their handlers' look-ups took, in
    // whole percent.
    std::uint32_t LiveWordPercent() const;
    // How often the op returned after it waited (soak_ran.h).
    std::uint32_t Waited(int op) const;
    // The commands of the table, not left out, that take or answer an object word and never ran
    // with every object word taken.
    std::set<int> ObjectCommandsMissed() const;

private:
    // "waits that end by themselves, reached: [71] N of M plays, ..." for kSelfEndingWaits.
    std::string WaitsLine() const;

    Ran m_ran;
    int m_sequences = 0;
    int m_steps = 0;
    int m_losses = 0;
};

}  // namespace soak
}  // namespace gameapptest
