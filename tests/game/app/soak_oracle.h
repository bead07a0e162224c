// What the soak counts as a find beside a crash: a step's answer that differs from the one it
// must give, a scene that does not reach its end, a frame that is not made or a run that fails.
//
// A step may state its answer after the command, in the same readable form:
//   243(&x0) == 3          the release must answer 3
//   243(&x0) != 0          the release must not answer 0 (it must refuse)
//   169(&f0) == 3 if 0     the same, only when the command step before answered 0 (a step that
//                          states an answer is not such a step: several checks may follow one)
//   243(&x1) != 0 if made  only when the command step before answered other than 0
// The played script compares the answer itself and notes the last step that differed (its number
// and its answer) in the oracle's notes (soak_ran.h), which no step reaches; a third note holds
// the answer of the last command step that states none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>


namespace gameapptest {
namespace soak {

using Sequence = std::vector<std::string>;

struct StatedAnswer {
    enum Kind { kNone, kEquals, kDiffers } kind = kNone;
    std::int32_t value = 0;
    // Always, or only when the command step before answered 0, or other than 0.
    enum After { kAlways, kAfterZero, kAfterMade } after = kAlways;
};

// The step without its stated answer; throws std::invalid_argument on a statement it cannot read.
std::string SplitStatedAnswer(const std::string& line, StatedAnswer* stated);

// SOB lines that follow the command of step `number` (1-based, the label stem `n`), whose answer
// is in the word `answer` (`r` or a slot's variable): the comparison of a stated answer, or the
// keeping of the answer for the "if 0" of the checks after it. Data lines go to `data`.
std::string AnswerCode(const StatedAnswer& stated, const std::string& answer, const std::string& n, int number,
                       std::string* data);

// MAIN's lines at the scene mark: the frame made on `screen` (a slot's variable) and the scene
// run, their answers noted; a run that a load inside it ended before the scene's end is followed
// by another that plays the loaded state on. The data they use is SceneMarkData.
std::string SceneMarkCode(const std::string& screen);
std::string SceneMarkData();
// The scene's last block: the scene reached its end.
std::string SceneEndCode();
// The first lines of a scene block that runs only once: a load that lands inside the frame
// plays the scene on from the position its save kept, which may come before the block, while the
// slots keep the words they hold when it lands (a load puts back none of them). A load's block
// (`load`) counts the loads that ran, which MAIN then plays on; the check of the frame's screen
// after the scene mark names x0, which a later step may have given another object by then.
std::string OnceGuardCode(const std::string& n, int number, bool load);
// Whether the step is the check that the frame holds its screen (HeldReleaseChecks of the mark).
bool IsFrameScreenCheck(const std::string& step);
// MAIN's last lines: the end (-1 in `frames`) and the stop.
std::string MainEndCode();
// The notes' answers not yet given, before a sequence plays.
void ClearNotes();

// How the run ended, read from the notes once MAIN stopped at its end: empty when clean, else a
// failure "answer: ..." or "scene: ...". `sceneFrames`: the frames the scene took, of at most
// `frameLimit` (the scene was cut there). `letGo`: a 792 reached its handler, so the frame's run
// may have ended as the script asked.
std::string EndVerdict(const Sequence& sequence, int sceneFrames, int frameLimit, bool letGo);

// The checked releases that must follow a step that makes an object held, for the generator to
// put right after it (none for other steps): the frame's screen after the scene mark, a shown
// screen after 242, a message target and its font after 470, the IME indicator's font after
// 720, a part's picture or font after the part makers that keep one (each only when the holding
// step succeeded, and for plain slot words only).
Sequence HeldReleaseChecks(const std::string& step);

}  // namespace soak
}  // namespace gameapptest
