// The soak: seeded random command sequences over a small pool of script objects, played by the
// started program's real command table under the delete that poisons freed memory, so that an
// object freed while something still holds it shows as a crash. A sequence is a list of steps
// in readable command form, one a line:
//   x1 = 238(640, 480, 32, 1)     a command; its result goes into slot x1
//   253(x0, x1')                  x1' is the last word slot x1 ever held (it may be released)
//   243(&x1)                      &x1 is the address of slot x1's variable
//   218(x0, "bg_zoom", 320, 240, "2.0", 0, 5000)
//   frames(3)                     MAIN stops and the layer scheduler runs three frames
// Slots are script variables: x surfaces, p sprites, u UI parts, q QAGs, e effects, c cel
// animations, b sound buffers, i pictures, l cel strips for lip sync, f fonts. The same form is
// what a failure prints and what the found cases keep.
//
// Sequences run in a child process (this test program started again), since a freed read
// usually ends the process: a batch of seeds per child, and on a failure the parent finds the
// seed and shrinks its sequence, one child run a try.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gameapptest {
namespace soak {

using Sequence = std::vector<std::string>;

// The same seed gives the same sequence on every machine.
Sequence Generate(std::uint32_t seed, int steps);
// The sequence as the lines of a report.
std::string Describe(const Sequence& sequence);

// Plays the sequence in a started game (in this process). Answers an empty text, or what went
// wrong apart from a crash (a step the assembler refused, a start-up that failed).
std::string Play(const std::string& title, const Sequence& sequence);

// The environment variable that makes this test program a soak child: a request
// "FORM OUTCOME ARGUMENTS", where OUTCOME is a file in which the child keeps what it plays and,
// at its end, "clean" or "failed" and why. The forms:
//   seeds OUTCOME FIRST COUNT STEPS  plays Generate(seed, STEPS) for COUNT seeds from FIRST
//   file OUTCOME PATH                plays the sequence in the file PATH (a step a line)
constexpr const char kChildVariable[] = "SORAHANE_SOAK_CHILD";
// Serves a request in this process: 0 when every sequence played cleanly. A crash caught in
// the process prints the fault's code and address first.
int ServeChild(const std::string& request);

struct ChildOutcome {
    enum Kind { kClean, kFailed, kCrashed, kHung } kind = kCrashed;
    // The outcome file's line: with a crash, what was being played ("seed N").
    std::string last;
};
// Runs this test program again as a soak child for FORM and its ARGUMENTS.
ChildOutcome RunChild(const std::string& form, const std::string& arguments);
// Plays `sequence` in a child.
ChildOutcome::Kind PlayInChild(const Sequence& sequence);
// Cuts the sequence to its shortest beginning that still ends the same way, then drops steps
// while it still does (a crash stays a crash; a sequence that no longer makes sense does not
// count), at most `tries` child runs in all.
Sequence Shrink(Sequence sequence, ChildOutcome::Kind kind, int tries);

}  // namespace soak
}  // namespace gameapptest
