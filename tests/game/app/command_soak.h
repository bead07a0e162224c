// The soak: seeded random command sequences over a small pool of script objects, played by the
// started program's real command table under the delete that poisons freed memory, so that an
// object freed while something still holds it shows as a crash. A sequence is a list of steps
// in readable command form, one a line:
//   x1 = 238(640, 480, 32, 1)     a command; its result goes into slot x1
//   253(x0, x1')                  x1' is the last word slot x1 ever held (it may be released)
//   243(&x1)                      &x1 is the address of slot x1's variable
//   63(d1+8)                      d1+8 is the address 8 bytes into what slot d1 names
//   218(x0, "bg_zoom", 320, 240, "2.0", 0, 5000)
//   frames(3)                     MAIN stops and the layer scheduler runs three frames
//   lost()                        every DirectDraw surface is lost at the next frame
//   125(&h0) in y1                the argument block lies in the memory of data word y1
//   243(&x0) == 3                 a stated answer: another is a find (soak_oracle.h)
// Slots are script variables: x surfaces, p sprites, u UI parts, q QAGs, e effects, c cel
// animations, b sound buffers, i pictures, l cel strips for lip sync, f fonts. The same form is
// what a failure prints and what the found cases keep.
//
// Sequences run in a child process (this test program started again), since a freed read
// usually ends the process: a batch of seeds per child, and on a failure the parent finds the
// seed and shrinks its sequence, one child run a try.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/game/app/soak_ran.h"
#include "tests/support/dialog_hand.h"
#include "tools/content/tob_writer.h"

class Application;

namespace gameapptest {
namespace soak {

using Sequence = std::vector<std::string>;

// The same seed gives the same sequence on every machine.
Sequence Generate(std::uint32_t seed, int steps);
// The first pass of a run (soak_kinds.h): every command of the table that takes an object word of
// a family the makers make several kinds of, once for each kind, its words of that family all of
// the kind and made just before it; in parts of about thirty commands, each a sequence.
constexpr int kLearningParts = 24;
Sequence LearningSequence(int part);
// The sequence as the lines of a report.
std::string Describe(const Sequence& sequence);

// Plays the sequence in a started game (in this process), under the poisoning delete and the
// poisoning of freed stores. Answers an empty text, or what went wrong apart from a crash as
// "KIND: what": `answer` a step answered other than it states (soak_oracle.h), `scene` the frame
// was not made, its run failed or it did not reach its end, `main` MAIN stopped, `start` the game
// did not start, `refused` the assembler refused a step. A scene is cut after `sceneFrameLimit`
// frames (0: far more than a soak scene takes). `beforeMain`, when given, is called with the
// started program before MAIN's first step. `scripts`: more TGS scripts, by name, for MAIN's own
// runs of the frame (793).
std::string Play(const std::string& title, const Sequence& sequence, int sceneFrameLimit = 0,
                 const std::function<void(Application&)>& beforeMain = {},
                 const std::map<std::string, std::vector<std::uint8_t>>& scripts = {});
// The operands of a frame instruction in the scene's form, `[op operand, ...]`: numbers, and
// texts in quotes; `op` gets its op.
std::vector<testsupport::TobOperand> FrameOperands(const std::string& line, std::uint32_t* op);

// What the sequences played in this process that lose the surfaces ("lost()") reached: the
// surfaces lost, and those the program then called Restore on.
struct SurfaceLosses {
    std::size_t lost;
    std::size_t restored;
};
SurfaceLosses SurfaceLossesSoFar();
// What the sequences played in this process ran (soak_ran.h), and what the last one ran.
Ran RanSoFar();
Ran RanOfLastPlay();
// The dialogs and message boxes the last sequence opened: a player's hand (dialog_hand.h) answers
// each for the whole run, as the program shows them to a player (the game's own dialogs, the
// system's boxes, file dialogs and folder browser).
std::vector<testsupport::DialogHand::Answered> DialogsOfLastPlay();

// The environment variable that makes this test program a soak child: a request
// "FORM OUTCOME ARGUMENTS", where OUTCOME is a file in which the child keeps what it plays
// ("seed N", "part N") and, at its end, "clean", "failed KIND: what (seed N)" or, from the crash report,
// "crashed CODE seed N". The forms:
//   seeds OUTCOME FIRST COUNT STEPS  plays Generate(seed, STEPS) for COUNT seeds from FIRST
//   file OUTCOME PATH                plays the sequence in the file PATH (a step a line)
//   learn OUTCOME FIRST COUNT        plays LearningSequence(part) for COUNT parts from FIRST
//   mutant OUTCOME SEED STEPS R N    plays Generate(SEED, STEPS) as seeds does, on a copy of the
//                                    program whose handler of command R looks its surface words up
//                                    and refuses them through the kind look-up, and whose handler
//                                    of command N looks nothing up (MAIN is linked again against
//                                    the changed table)
constexpr const char kChildVariable[] = "SORAHANE_SOAK_CHILD";
// Serves a request in this process: 0 when every sequence played cleanly. A crash caught in
// the process prints the fault's code and address first.
int ServeChild(const std::string& request);

struct ChildOutcome {
    // kCrashed: the child's crash report told of a fault; kHung: a seed or sequence did not end
    // within its deadline; kDied: the child ended without a word (the emulator ended it, or a
    // fault got past the report); kDiedAtExit: it wrote "clean" after its last sequence, and
    // then did not end cleanly (the program's end or the test program's own).
    enum Kind { kClean, kFailed, kCrashed, kHung, kDied, kDiedAtExit } kind = kDied;
    // With a failure its KIND, with a crash the exception's code.
    std::string what;
    // With a failure, what failed without its numbers: the text of the step whose answer differed
    // (its place and answer change as a sequence shrinks), or the failure's words.
    std::string failed;
    // The outcome file's line: what was being played ("seed N") when it has no end.
    std::string last;
    // The child's exit code.
    unsigned long code = 0;
    // What the child's sequences ran, up to the last one that ended.
    Ran ran;
    bool SameFind(const ChildOutcome& other) const {
        return kind == other.kind && what == other.what && failed == other.failed;
    }
};
// Runs this test program again as a soak child for FORM and its ARGUMENTS. Each seed (or the
// sequence) has `seedSeconds` to play (0: SORAHANE_SOAK_SEED_SECONDS, else three minutes), and
// the child is stopped as hung past it.
ChildOutcome RunChild(const std::string& form, const std::string& arguments, unsigned seedSeconds = 0);
// A file of the kinds (soak_kinds.h) for the children of a run to read (kKindsVariable).
std::string KindsFile(const TakenKinds& kinds);
// Plays `sequence` in a child.
ChildOutcome PlayInChild(const Sequence& sequence, unsigned seedSeconds = 0);
// What a find shrinks to: its shortest sequence, or, when a child given no step at all ends as
// the find did, no step to blame (the children no longer play anything: a Wine session the
// emulator broke, or a program that no longer starts), and no sequence.
struct Shrunk {
    Sequence sequence;
    bool stepsToBlame = true;
};
// Plays a sequence as a child does (PlayInChild).
using Player = std::function<ChildOutcome(const Sequence&)>;
// First plays no step at all (above); then cuts the sequence to its shortest beginning that
// still ends as `found` did, then drops steps while it still does, at most `tries` child runs in
// all. Only the same find counts: a crash with the same exception code, a failure of the same
// kind, a death without a word; a sequence that no longer makes sense (refused) or ends another
// way does not; a failed answer only by the same step's text.
Shrunk Shrink(Sequence sequence, const ChildOutcome& found, int tries, const Player& play);

}  // namespace soak
}  // namespace gameapptest
