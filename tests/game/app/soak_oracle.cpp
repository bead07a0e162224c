#include "tests/game/app/soak_oracle.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "tests/game/app/soak_ran.h"
#include "tests/game/app/soak_step.h"

namespace gameapptest {
namespace soak {
namespace {

// The oracle's notes (soak_ran.h), which the played script writes by address.
std::string N(int word) { return std::to_string(NotesAddress(word)); }

// A slot's plain word of one of the kinds (not its last word, not a number or a text).
bool IsSlotWord(const std::string& word, const char* letters) {
    return word.size() >= 2 && std::strchr(letters, word[0]) && word.find_first_not_of("0123456789", 1) == std::string::npos;
}

// Commands that hold an object while they keep it, the argument that names it, and the release
// that must then refuse. A holder that answers 0 when it holds leaves its object live, so the
// release must answer 3; a part maker answers the part's word, and its object may be none, which
// leaves the release 1.
struct Holder {
    const char* command;
    std::size_t word;
    const char* letters;
    const char* release;
    const char* answer;
};
constexpr Holder kHolders[] = {
    {"242", 0, "x", "243", "== 3 if 0"},      // the shown screen
    {"470", 0, "xi", "243", "== 3 if 0"},     // the message target
    {"470", 4, "f", "169", "== 3 if 0"},      // its font
    // The IME indicator's font; 720 without a font drops the indicator and answers 0 as well,
    // and the release of that empty slot answers 1.
    {"720", 0, "f", "169", "!= 0 if 0"},
    {"687", 2, "xi", "243", "!= 0 if made"},  // an image button's picture
    {"689", 2, "xi", "243", "!= 0 if made"},  // a check part's picture
    {"691", 2, "f", "169", "!= 0 if made"},   // text box parts' fonts
    {"692", 2, "f", "169", "!= 0 if made"},
    {"696", 4, "f", "169", "!= 0 if made"},   // a text window's font
    {"697", 4, "f", "169", "!= 0 if made"},   // a message window's font
    {"698", 5, "f", "169", "!= 0 if made"},   // a list part's font
    {"700", 2, "f", "169", "!= 0 if made"},   // a select list's font
};

}  // namespace

std::string SplitStatedAnswer(const std::string& line, StatedAnswer* stated) {
    *stated = StatedAnswer{};
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos || line[0] == '[') return line;
    std::string rest = Trim(line.substr(close + 1));
    // The block's place ("in yK") stays with the step.
    std::string step = line.substr(0, close + 1);
    if (rest.compare(0, 3, "in ") == 0) {
        const std::size_t end = rest.find(' ', 3);
        step += " " + rest.substr(0, end);
        rest = end == std::string::npos ? "" : Trim(rest.substr(end));
    }
    if (rest.empty()) return step;
    if (rest.size() < 4 || (rest.compare(0, 3, "== ") != 0 && rest.compare(0, 3, "!= ") != 0))
        throw std::invalid_argument("not an answer: " + line);
    stated->kind = rest[0] == '=' ? StatedAnswer::kEquals : StatedAnswer::kDiffers;
    char* end = nullptr;
    stated->value = static_cast<std::int32_t>(std::strtol(rest.c_str() + 3, &end, 0));
    const std::string condition = Trim(end);
    if (end == rest.c_str() + 3 || (!condition.empty() && condition != "if 0" && condition != "if made"))
        throw std::invalid_argument("not an answer: " + line);
    stated->after = condition.empty()       ? StatedAnswer::kAlways
                    : condition == "if 0" ? StatedAnswer::kAfterZero
                                          : StatedAnswer::kAfterMade;
    return step;
}

std::string AnswerCode(const StatedAnswer& stated, const std::string& answer, const std::string& n, int number,
                       std::string* data) {
    if (stated.kind == StatedAnswer::kNone) return "copy " + answer + ", " + N(notes::kPrevious) + "\n";
    // The comparisons take their operands as written: the words are copied into them first.
    std::string code = "copy " + answer + ", s" + n + "+4\ns" + n + ": " +
                       (stated.kind == StatedAnswer::kEquals ? "ne" : "eq") + " 0, " + std::to_string(stated.value) +
                       ", bad" + n + "\n";
    if (stated.after != StatedAnswer::kAlways) {
        code += "copy " + N(notes::kPrevious) + ", p" + n + "+4\np" + n + ": " +
                (stated.after == StatedAnswer::kAfterZero ? "eq" : "ne") + " 0, 0, held" + n + "\ncopy bad" + n +
                ", both" + n + "+4\ncopy held" + n + ", both" + n + "+8\nboth" + n + ": and 0, 0, bad" + n + "\n";
        *data += "held" + n + ": .word 0\n";
    }
    code += "copy bad" + n + ", j" + n + "+4\nj" + n + ": jz 0, ok" + n + "\nmov " + std::to_string(number) + ", " +
            N(notes::kWrong) + "\ncopy " + answer + ", " + N(notes::kAnswer) + "\nok" + n + ":\n";
    *data += "bad" + n + ": .word 0\n";
    return code;
}

std::string SceneMarkCode(const std::string& screen) {
    // A load that lands inside the run ends it where the scene has not ended: the loaded state
    // plays on in another run, as often as a load step of the scene ran meanwhile (each runs once).
    return "mov 791, " + N(notes::kCommand) + "\ncopy " + screen + ", make+8\ncmd cmd:791, make, " + N(notes::kMade) +
           "\ncopy " + N(notes::kMade) + ", " + N(notes::kPrevious) + "\nmov 793, " + N(notes::kCommand) +
           "\ncmd cmd:793, run, " + N(notes::kRan) + "\nagain:\ncopy " + N(notes::kSceneEnd) +
           ", ae+4\nae: jz 0, al\njmp played\nal: copy " + N(notes::kLetGo) + ", ag+4\nag: jz 0, an\njmp played\nan: copy " +
           N(notes::kLoads) + ", ac+4\ncopy " + N(notes::kLoadsPlayed) + ", ac+8\nac: eq 0, 0, same\ncopy same, as+4\nas: jz 0, "
           "resume\njmp played\nresume: copy " + N(notes::kLoads) + ", " + N(notes::kLoadsPlayed) + "\nmov 793, " +
           N(notes::kCommand) + "\ncmd cmd:793, resumed, " + N(notes::kRan) + "\njmp again\nplayed:\n";
}

std::string SceneMarkData() {
    return "make: .word 0, 0, 0\nrun: .word 0, scene\nresumed: .word -1, scene\nscene: .text \"SCENE\"\nsame: .word 0\n";
}

std::string SceneEndCode() { return "mov 1, " + N(notes::kSceneEnd) + "\n"; }

std::string OnceGuardCode(const std::string& n, int number, bool load) {
    if (notes::kOnce + number >= notes::kWords) return "";
    return "copy " + N(notes::kOnce + number) + ", lg" + n + "+4\nlg" + n + ": jz 0, lr" + n + "\nret\nlr" + n +
           ": mov 1, " + N(notes::kOnce + number) + "\n" + (load ? "inc " + N(notes::kLoads) + "\n" : "");
}

namespace {
constexpr const char kFrameScreenCheck[] = "243(&x0) == 3";
}  // namespace

bool IsFrameScreenCheck(const std::string& step) { return step == kFrameScreenCheck; }

void ClearNotes() {
    // Not yet answered.
    constexpr std::int32_t kNotSet = 0x5A5A5A5A;
    SetNote(notes::kMade, kNotSet);
    SetNote(notes::kRan, kNotSet);
}

std::string MainEndCode() { return "mov -1, frames\nstop\nret\n"; }

std::string EndVerdict(const Sequence& sequence, int sceneFrames, int frameLimit, bool letGo) {
    const auto has = [&](const char* command) {
        for (const std::string& step : sequence)
            if (step[0] != '[' && step.find('(') != std::string::npos && Parse(step).command == command) return true;
        return false;
    };
    if (has("scene")) {
        const std::int32_t made = Note(notes::kMade);
        if (made != 0) return "scene: the frame was not made (791 answered " + std::to_string(made) + ")";
        if (sceneFrames >= frameLimit)
            return "scene: the scene did not reach its end within " + std::to_string(frameLimit) + " frames";
        // A frame deleted by its own scene (792 reached its handler) ends the run as the script
        // asked.
        const std::int32_t ran = Note(notes::kRan);
        if (ran != 0 && !letGo) return "scene: the run failed (793 answered " + std::to_string(ran) + ")";
    }
    const std::int32_t wrong = Note(notes::kWrong);
    if (wrong > 0 && static_cast<std::size_t>(wrong) <= sequence.size())
        return "answer: step " + std::to_string(wrong) + " (" + sequence[static_cast<std::size_t>(wrong) - 1] +
               ") answered " + std::to_string(Note(notes::kAnswer));
    return "";
}

Sequence HeldReleaseChecks(const std::string& step) {
    // The generator makes the frame on a live screen of its shape, which the frame then holds.
    if (step == "scene()") return {kFrameScreenCheck};
    if (step[0] == '[' || step.find('(') == std::string::npos) return {};
    StatedAnswer stated;
    const ParsedStep parsed = Parse(SplitStatedAnswer(step, &stated));
    Sequence checks;
    if (stated.kind != StatedAnswer::kNone) return checks;
    for (const Holder& holder : kHolders) {
        if (parsed.command != holder.command || parsed.arguments.size() <= holder.word) continue;
        const std::string& word = parsed.arguments[holder.word];
        if (IsSlotWord(word, holder.letters))
            checks.push_back(std::string(holder.release) + "(&" + word + ") " + holder.answer);
    }
    return checks;
}

}  // namespace soak
}  // namespace gameapptest
