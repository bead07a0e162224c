// What the program under the soak ran, counted where it runs: the command call tells a watch of
// each handler it is about to call with the block the handler reads, and of its return, and the
// frame of each op it plays and of its return. Meanwhile the look-ups the handler makes report
// what they found (framework/util/lookup_report.h): a call counts as run when the handler went
// past its refusals: its own look-ups took every object word of its block (command_soak_words.h),
// found in its table and accepted by every kind check after, or let go by the handler; no kind
// check refused any word and no look-up refused a text, a buffer or an address of the block; and
// it raised no script fault. So a step that never runs, whose words the handler refuses (0,
// released, or an object of another family or kind), whose handler looks nothing up, or that
// ends the run as an invalid script, counts for nothing.
#pragma once

#include <cstdint>
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/game/app/soak_kinds.h"

namespace gameapptest {
namespace soak {

struct Ran {
    struct Calls {
        // The handler went past its refusals: its look-ups took every object word and refused
        // no word of the block, and it raised no script fault.
        std::uint32_t live = 0;
        std::uint32_t refused = 0;  // any other call
        // What the calls answered: those that went past their refusals, and the others, each up
        // to kAnswersKept values (a command whose live calls answered more counts as one that
        // answered success).
        static constexpr std::size_t kAnswersKept = 16;
        std::set<std::uint32_t> liveAnswers;
        std::set<std::uint32_t> refusedAnswers;
        bool manyLiveAnswers = false;
    };
    std::map<int, Calls> commands;
    std::map<int, std::uint32_t> frameOps;
    // Of those returns, the ones that came after the frame loop turned while the op ran: the op
    // waited (a wait that ends at once, on the path that has nothing to wait for, counts only
    // above).
    std::map<int, std::uint32_t> waitedOps;
    // The object words handed to the commands: taken by the handler's look-ups, found by them
    // and refused by a kind check (or by a narrower table), found by none while not 0 (released
    // since, or restored by a load that the object did not outlive), looked up by none, and 0.
    std::uint32_t liveWords = 0;
    std::uint32_t wrongKindWords = 0;
    std::uint32_t staleWords = 0;
    std::uint32_t unreadWords = 0;
    std::uint32_t emptyWords = 0;
    // The kinds of the objects the handlers took, by command and object word (soak_kinds.h):
    // in any call, and in the calls that went past their refusals. A word found in a call that
    // another word's refusal ended before the handler checked its kind counts in the first only.
    TakenKinds taken;
    TakenKinds takenWhenRan;
    // The commands that ran (live above) in each seed played, for a check that takes one seed
    // again on a changed program.
    std::map<std::uint32_t, std::set<int>> liveInSeed;

    void Merge(const Ran& other);
    // The kinds the generator deals from after a first pass: for a command that ran there, those
    // its calls that ran took; for one that never did, each word's taken kinds, the best there is.
    TakenKinds Learned() const;
    // The commands that ran, as liveInSeed keeps them.
    std::set<int> LiveCommands() const;
    // Records a call's answer.
    static void NoteAnswer(Calls& calls, bool live, std::uint32_t answer);
    // A command that ran (RanLive) whose every live call answered a failure: an answer the
    // command also gave where its handler refused a word or faulted; 0 from a command that
    // answers an object (answersObject); and any code but 0 from a command whose every refusal
    // answered a code other than 0 (a status, whose success is 0). It went past its refusals and
    // still did nothing. (A query whose refusals answer a code other than 0 reads as a status.)
    bool NeverSucceeded(int op, bool answersObject) const;
    bool RanLive(int op) const {
        const auto found = commands.find(op);
        return found != commands.end() && found->second.live > 0;
    }
    std::uint32_t CallsOf(int op) const {
        const auto found = commands.find(op);
        return found == commands.end() ? 0 : found->second.live + found->second.refused;
    }
    // A line a count, as a child hands them to the parent; Read takes them back (ignoring what it
    // cannot read).
    std::string Text() const;
    static Ran Read(const std::string& text);
};

// The soak's notes: a block of the test program registered as script memory while a sequence
// plays, which the played script writes by address. No command is given its address, and the
// commands that clear or load the script's variables (27, 44) do not reach it.
namespace notes {
constexpr int kCommand = 0;      // the command the step is about to call
constexpr int kWrong = 1;        // the last step whose answer differed from the one it states
constexpr int kAnswer = 2;       // that answer
constexpr int kPrevious = 3;     // the answer of the last command step that states none
constexpr int kMade = 4;         // what 791 answered at the scene mark
constexpr int kRan = 5;          // what 793 answered last
constexpr int kSceneEnd = 6;     // set by the scene's last block
constexpr int kLetGo = 7;        // a 792 of the scene reached its handler
constexpr int kLoads = 8;        // the scene's load steps that ran
constexpr int kLoadsPlayed = 9;  // of those, the ones MAIN has played on after
constexpr int kLoss = 10;        // a step asked for the loss of every surface
constexpr int kOnce = 16;        // from here a word a step: its once-only block ran
constexpr int kWords = 1024;
}  // namespace notes

// The notes' address for the played script; their words for the test.
std::uint32_t NotesAddress(int word);
std::int32_t Note(int word);
void SetNote(int word, std::int32_t value);

// The frame op the scene began last, -1 before any: the frames that come while its handler waits
// come with it.
std::int32_t LastFrameOp();
// Tells the watch that the frame loop turned (the soak's loop hand calls it at each turn).
void NoteLoopTurn();
// The object words of a command's block by the table of words: their place, family, whether
// the block holds the address of a variable that holds the word, and for one in an option group
// the place of the group's mark (kNoGroup outside one): where the mark says the group is absent
// (65535), the handler reads none of its words, and the word is no word of the call.
struct ObjectWord {
    static constexpr std::size_t kNoGroup = static_cast<std::size_t>(-1);
    std::size_t at;
    char family;
    bool byAddress;
    std::size_t groupMark = kNoGroup;
};
const std::vector<ObjectWord>& ObjectWords(int op);

// The number of words of a command's block that the table of words places (its words before
// the first whose count varies).
std::size_t PlacedWords(int op);
// The places of a command's block where the table deals a text, a buffer or an address.
const std::vector<std::size_t>& AddressPlaces(int op);
// The places where it deals the number 0 alone (a range that holds only 0 is a choice of the
// table's, such as a kind of movie it leaves out, and is not among them).
const std::vector<std::size_t>& ZeroPlaces(int op);

// One call that returned while the watch lived, in the order they returned: what the handler's
// look-ups made of each of its object words (ObjectWords(op), in that order), and of each word
// of its block by place (PlacedWords(op) of them), its texts among them: a text reader tells the
// watch whether it found a text's terminator in memory the script may read.
struct TracedCall {
    enum Looked { kTaken, kRefusedFound, kRefusedMissing, kUnread };
    int op;
    std::vector<Looked> words;
    std::vector<Looked> places;
    // By place: the handler read the word there as a text (learnt only of a word that stands at
    // no other place and is not 0).
    std::vector<bool> texts;
    // The words of the block by place, and every word other than 0 the text rule read during
    // the call, wherever it stood (a word kept by an earlier call and read now).
    std::vector<std::uint32_t> values;
    std::vector<std::uint32_t> textWords;
    // The TGS frame ops the call ran (a run of the frame, 793), in order: whether each returned,
    // and each text operand its handler read (its place, its word, whether it was a text).
    struct OperandText {
        std::uint32_t place;
        std::uint32_t word;
        bool text;
    };
    struct FrameOpRan {
        int op;
        bool returned;
        std::vector<OperandText> texts;
    };
    std::vector<FrameOpRan> frameOps;
};
// How a look-up went, for a report: "taken", "found and refused", "found nothing" or "looked up
// by none".
const char* LookedName(TracedCall::Looked looked);
// The calls of the last watch, or of the one that lives.
const std::vector<TracedCall>& TracedCalls();
// The traced call of each command step of `steps` (null for a frames step, and from a step with
// no call on): each command step made one call, matched in order, since the program's start may
// make others before them and a step's handler may call others inside it.
std::vector<const TracedCall*> TracedCallsOfSteps(const std::vector<std::string>& steps);

// While it lives, the notes are registered and zeroed, and what the program runs is added to
// `into`. Not nested.
class RanWatch {
public:
    explicit RanWatch(Ran& into);
    ~RanWatch();
    RanWatch(const RanWatch&) = delete;
    RanWatch& operator=(const RanWatch&) = delete;
};

}  // namespace soak
}  // namespace gameapptest
