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
// animations. The same form is what a failure prints and what the found cases keep.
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

// The environment variable that makes this test program a soak child, and its request forms:
//   "seeds FIRST COUNT STEPS PROGRESS"  plays Generate(seed, STEPS) for COUNT seeds from FIRST,
//                                       writing each seed to the file PROGRESS before it plays
//   "file PATH"                         plays the sequence in the file PATH (a step a line)
constexpr const char kChildVariable[] = "SORAHANE_SOAK_CHILD";
// Serves a request in this process: 0 when every sequence played cleanly. A crash ends the
// process with kCrashExit after printing the fault's code and address.
int ServeChild(const std::string& request);
constexpr int kCrashExit = 86;
// Exit code reported for a child that did not end within its deadline.
constexpr int kHungExit = 87;

// Runs this test program again as a soak child for `request` and answers its exit code.
int RunChild(const std::string& request);
// Plays `sequence` in a child and answers its exit code.
int PlayInChild(const Sequence& sequence);
// Drops steps while the sequence still fails with the same exit code (a crash stays a crash, a
// sequence that no longer makes sense does not count), at most `tries` child runs.
Sequence Shrink(Sequence sequence, int exitCode, int tries);
// A fresh name for a child's progress file.
std::string ProgressFile();

}  // namespace soak
}  // namespace gameapptest
