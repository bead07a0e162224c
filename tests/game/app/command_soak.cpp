#include "tests/game/app/command_soak.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "game/script/script_engine.h"
#include "tests/game/app/command_soak_maker.h"
#include "tests/framework/plugin_test_files.h"
#include "tests/game/app/scene_program.h"
#include "tests/game/app/started_program.h"
#include "tests/graphics/poisoning_delete.h"
#include "tests/support/animation_file_writer.h"
#include "tests/support/fake_clock.h"
#include "tests/support/tsnd_writer.h"
#include "tools/content/content_files.h"
#include "tools/content/elg_writer.h"
#include "tools/content/sob_assembler.h"
#include "tools/content/tob_writer.h"

namespace gameapptest {
namespace soak {
namespace {

std::string VariableOf(const std::string& reference) {
    const bool last = reference.back() == '\'';
    const int number = SlotNumber(last ? reference.substr(0, reference.size() - 1) : reference);
    return "var:" + std::to_string(2 * number + (last ? 1 : 0));
}

std::string Trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

struct ParsedStep {
    std::string slot;  // where the result goes, or empty
    std::string command;
    std::vector<std::string> arguments;
};

ParsedStep Parse(const std::string& line) {
    ParsedStep step;
    const std::size_t open = line.find('(');
    const std::size_t close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        throw std::invalid_argument("not a step: " + line);
    std::string head = line.substr(0, open);
    const std::size_t equals = head.find('=');
    if (equals != std::string::npos) {
        step.slot = Trim(head.substr(0, equals));
        head = head.substr(equals + 1);
    }
    step.command = Trim(head);
    std::string argument;
    bool quoted = false;
    for (std::size_t i = open + 1; i < close; ++i) {
        const char c = line[i];
        if (c == '"') quoted = !quoted;
        if (c == ',' && !quoted) {
            step.arguments.push_back(Trim(argument));
            argument.clear();
        } else {
            argument += c;
        }
    }
    if (!Trim(argument).empty()) step.arguments.push_back(Trim(argument));
    return step;
}

struct StepSource {
    std::string code;
    std::string data;
};

// The data behind the argument words that name scratch memory: "out" where a command writes,
// "block" a zeroed block it reads, "msgtext" and "choices" a compiled message and choice block.
const char* ScratchBlock(const std::string& argument) {
    if (argument == "out" || argument == "block") return ".space 256";
    if (argument == "msgtext") return ".msgtext 0, 1, \"SOAK\"";
    if (argument == "choices") return ".choices 0, 2, \"A\", \"B\"";
    return nullptr;
}

// The SOB lines of one command step `n`: its argument block in the data, the slots' words copied
// into it, the command, and the slot's last word kept when the command gave one.
StepSource CommandSource(const ParsedStep& step, const std::string& n) {
    StepSource source;
    std::string words;
    for (std::size_t k = 0; k < step.arguments.size(); ++k) {
        const std::string& argument = step.arguments[k];
        std::string word;
        const std::string label = "t" + n + "_" + std::to_string(k);
        if (argument[0] == '"') {
            word = label;
            source.data += word + ": .text " + argument + "\n";
        } else if (const char* const block = ScratchBlock(argument)) {
            word = label;
            source.data += word + ": " + block + "\n";
        } else if (argument[0] == '&') {
            word = VariableOf(argument.substr(1));
        } else if (std::isalpha(static_cast<unsigned char>(argument[0]))) {
            word = "0";
            source.code += "copy " + VariableOf(argument) + ", a" + n + "+" + std::to_string(4 * k) + "\n";
        } else {
            word = argument;
        }
        words += (k ? ", " : "") + word;
    }
    source.data += "a" + n + ": .word " + (words.empty() ? "0" : words) + "\n";
    if (step.slot.empty()) {
        source.code += "cmd cmd:" + step.command + ", a" + n + ", r\n";
        return source;
    }
    // The slot's last word follows every word it is given, and outlives its release.
    const std::string live = VariableOf(step.slot);
    source.code += "cmd cmd:" + step.command + ", a" + n + ", " + live + "\n" + "copy " + live + ", z" + n +
                   "+4\nz" + n + ": jz 0, k" + n + "\ncopy " + live + ", " + VariableOf(step.slot + "'") + "\nk" +
                   n + ":\n";
    return source;
}

constexpr const char kSceneMark[] = "scene()";

// MAIN plays the steps before the scene mark in order; a frames step stops with the count in
// `frames`, and the end stops with -1 there. With a scene, MAIN then makes the frame on slot x0's
// screen (791) and runs the scene (793).
std::string MainSource(const Sequence& sequence) {
    std::string code;
    std::string data = ".data\nframes: .word 0\nr: .word 0\nmake: .word 0, 0, 0\nrun: .word 0, scene\n"
                       "scene: .text \"SCENE\"\n";
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        if (sequence[i] == kSceneMark) {
            code += "copy " + VariableOf("x0") + ", make+8\ncmd cmd:791, make, r\ncmd cmd:793, run, r\n";
            break;
        }
        const ParsedStep step = Parse(sequence[i]);
        if (step.command == "frames") {
            code += "mov " + step.arguments.at(0) + ", frames\nstop\n";
            continue;
        }
        const StepSource source = CommandSource(step, std::to_string(i));
        code += source.code;
        data += source.data;
    }
    return code + "mov -1, frames\nstop\nret\n" + data;
}

// A frame instruction in the scene source's form, `[op operand, ...]`.
void AddInstruction(const std::string& line, testsupport::TobWriter& tob) {
    const std::size_t space = line.find(' ');
    const std::string op = line.substr(1, (space == std::string::npos ? line.size() - 1 : space) - 1);
    std::vector<testsupport::TobOperand> operands;
    if (space != std::string::npos) {
        for (const std::string& operand : Parse("op(" + line.substr(space + 1, line.size() - space - 2) + ")").arguments) {
            if (operand[0] == '"') operands.push_back(testsupport::TobOperand::String(operand.substr(1, operand.size() - 2)));
            else operands.push_back(testsupport::TobOperand::Number(std::atoi(operand.c_str())));
        }
    }
    tob.Instruction(static_cast<std::uint32_t>(std::atoi(op.c_str())), testsupport::TobCondition::Always(), operands);
}

// The scene plays the steps after the scene mark: a command step is a "[s" block, a frames step
// a timed wait of the frame, and a frame instruction itself.
std::vector<std::uint8_t> SceneFile(const Sequence& sequence) {
    testsupport::TobWriter tob;
    tob.Label("start");
    bool inScene = false;
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        if (sequence[i] == kSceneMark) {
            inScene = true;
            continue;
        }
        if (!inScene) continue;
        if (sequence[i][0] == '[') {
            AddInstruction(sequence[i], tob);
            continue;
        }
        const ParsedStep step = Parse(sequence[i]);
        if (step.command == "frames") {
            tob.Instruction(20, testsupport::TobCondition::Always(),
                            {testsupport::TobOperand::Number(50 * std::atoi(step.arguments.at(0).c_str()))});
            continue;
        }
        const StepSource source = CommandSource(step, std::to_string(i));
        tob.Inline(testsupport::TobCode::FromSob(
            testsupport::AssembleSob(source.code + "ret\n.data\nr: .word 0\n" + source.data)));
    }
    return tob.Bytes();
}

bool HasScene(const Sequence& sequence) {
    return std::find(sequence.begin(), sequence.end(), kSceneMark) != sequence.end();
}

void WriteGameFiles(GameFolder& game, const testsupport::SobModule& main) {
    testsupport::SobUserVar variables;
    for (int i = 0; i < 2 * SlotTotal(); ++i) variables.AddNumber(0);
    testsupport::WriteFile(game.Game() + "SCRIPT\\USER_VAR.SOB", variables.Bytes());
    testsupport::WriteFile(game.Game() + "SCRIPT\\MAIN.SOB", main.Sob0());
    // Sounds decoded by the test decoder: a one-second voice. Lip sync's strip of four cells.
    CreateDirectoryA((game.Game() + "plugin").c_str(), nullptr);
    plugintest::CopyPlugin("test_sound.SLL", game.Game() + "plugin\\test_sound.SLL");
    testsupport::WriteFile(game.Game() + "VOICE.TSN", testsupport::MakeTsnd(testsupport::TsndSound{}));
    std::vector<std::uint32_t> strip(20 * 4);
    for (std::size_t i = 0; i < strip.size(); ++i)
        strip[i] = 0xFF000000u | static_cast<std::uint32_t>(((i % 20) / 5 + 1) * 0x303030);
    testsupport::WriteFile(game.Game() + "STRIP.ELG", testsupport::EncodeElgPicture(32, 20, 4, strip));
    // The button's three states one above the other.
    std::vector<std::uint32_t> button(24 * 36);
    for (std::size_t i = 0; i < button.size(); ++i) button[i] = 0xFF000000u | static_cast<std::uint32_t>(i / 288 + 1) * 0x404040u;
    testsupport::WriteFile(game.Game() + "BUTTON.ELG", testsupport::EncodeElgPicture(32, 24, 36, button));
    // Files whose data names another file: a short text, padded with zeros when loaded, and a
    // name followed by a block large enough that its free gives the memory back to the system.
    const std::string named = "BIG.BIN";
    testsupport::WriteFile(game.Game() + "NAME.TXT", std::vector<std::uint8_t>(named.begin(), named.end()));
    std::vector<std::uint8_t> big(700000, 0x5A);
    const std::string inside = "SOAK.DAT";
    std::copy(inside.begin(), inside.end(), big.begin());
    big[inside.size()] = 0;
    testsupport::WriteFile(game.Game() + "BIG.BIN", big);
    const std::string data = "SOAK DATA\n";
    testsupport::WriteFile(game.Game() + "SOAK.DAT", std::vector<std::uint8_t>(data.begin(), data.end()));
    const std::vector<testsupport::QagItemSpec> items = {{0, 100, 1, 2}, {1, 100, 3, 4}, {-1, 0, 0, 0}};
    const std::vector<std::uint32_t> red(4 * 3, 0xFFFF0000u);
    const std::vector<std::uint32_t> blue(4 * 3, 0xFF0000FFu);
    testsupport::WriteFile(game.Game() + "CEL.QAG",
                           testsupport::WriteQag(0, 0, 1, 0, items,
                                                 {{testsupport::EncodeElgPicture(32, 4, 3, red), -1, 0},
                                                  {testsupport::EncodeElgPicture(32, 4, 3, blue), -1, 0}})
                               .bytes);
}

constexpr UINT kCrashExit = 86;

// What a crashing child last played, for the crash report.
char g_playing[64] = "start-up";

LONG WINAPI ReportCrash(EXCEPTION_POINTERS* pointers) {
    std::fprintf(stderr, "SOAK CRASH while playing %s: exception 0x%08lX at %p\n", g_playing,
                 pointers->ExceptionRecord->ExceptionCode, pointers->ExceptionRecord->ExceptionAddress);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), kCrashExit);
    return EXCEPTION_EXECUTE_HANDLER;
}

std::string TempFile(const char* what) {
    static int serial = 0;
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    return std::string(folder) + "sorahane_soak_" + std::to_string(GetCurrentProcessId()) + "_" + what +
           std::to_string(serial++) + ".txt";
}

// A child that neither ends nor crashes is stopped after this long.
constexpr DWORD kChildDeadlineMs = 30 * 60 * 1000;

// How far the scene's clock moves at each reading: a frame reads it a few times, so a frame
// comes at every turn of the loop, about as often as sixty a second would.
constexpr std::uint32_t kSceneMsPerRead = 6;

// Runs MAIN to its end, with the frames its frames steps ask for between its stops; on the
// frames' own clock when it has one.
std::string PlayMain(StartedProgram& program, const testsupport::SobModule& main, testsupport::FakeClock* clock) {
    if (program.start != 0 || program.scripts != 0) return "the game did not start";
    Application& app = program.App();
    // The game window takes part in the frames as the player's active window does.
    app.active = 1;
    for (;;) {
        const int step = app.Engine()->Step();
        if (step != kStepYielded) return "MAIN stopped with " + std::to_string(step);
        std::int32_t frames = 0;
        std::memcpy(&frames, app.Engine()->CurrentCode() + main.Label("frames"), sizeof frames);
        if (frames < 0) return "";
        // Whole frames of the program's own frame function: the layer tasks step and the screen
        // is drawn.
        for (std::int32_t i = 0; i < frames; ++i) {
            if (clock) {
                clock->AdvanceMs(100);
                clock->AdvanceCounter(100000);
            }
            app.RunFrame();
        }
    }
}

}  // namespace

std::string Describe(const Sequence& sequence) {
    std::string text;
    for (const std::string& step : sequence) text += "  " + step + "\n";
    return text;
}

std::string Play(const std::string& title, const Sequence& sequence) {
    SavedStartupGlobals saved;
    std::string mainSource;
    testsupport::SobModule main;
    std::vector<std::uint8_t> scene;
    try {
        mainSource = MainSource(sequence);
        main = testsupport::AssembleSob(mainSource);
        if (HasScene(sequence)) scene = SceneFile(sequence);
    } catch (const std::exception& mistake) {
        return mistake.what();
    }
    const auto prepare = [&](GameFolder& game) {
        WriteGameFiles(game, main);
        if (!scene.empty()) testsupport::WriteFile(game.Game() + "SCRIPT\\SCENE.TOB", scene);
    };
    // Declared before the program so that its end, which frees everything, is poisoned too.
    testsupport::PoisonFreedMemory poison;
    if (!scene.empty()) {
        // The scene's frames come from the frame loop, which asks the clock until a frame is due
        // and sleeps between asks: a clock that moves at every reading (and no counter, so that
        // the loop paces by it alone) lets them come at once, and the layer tasks step by the
        // same amounts on every run. The scene's timed waits and the transitions still read the
        // system's clock, so how many frames they last follows the machine's speed.
        testsupport::FakeClock clock{1000, 0};
        clock.StepEachRead(kSceneMsPerRead);
        SceneProgram program(title, "*start\n", prepare, mainSource, &clock);
        return PlayMain(program.program, main, &clock);
    }
    testsupport::FakeClock clock{1000};
    StartedProgram program(title, 1, prepare, &clock);
    return PlayMain(program, main, &clock);
}

int ServeChild(const std::string& request) {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(ReportCrash);
    std::istringstream in(request);
    std::string form;
    std::string outcome;
    in >> form >> outcome;
    // The outcome file says what is being played, and at the end how it went: under the emulation
    // a crash can end the process with a clean exit code, so the parent trusts only this file.
    const auto tell = [&](const std::string& line) { std::ofstream(outcome, std::ios::trunc) << line << "\n"; };
    std::string failure;
    if (form == "seeds") {
        std::uint32_t first = 0, count = 0;
        int steps = 0;
        in >> first >> count >> steps;
        for (std::uint32_t seed = first; seed < first + count && failure.empty(); ++seed) {
            tell("seed " + std::to_string(seed));
            std::snprintf(g_playing, sizeof g_playing, "seed %u", seed);
            failure = Play("Soak" + std::to_string(seed), Generate(seed, steps));
            if (!failure.empty()) failure = "seed " + std::to_string(seed) + ": " + failure;
        }
    } else if (form == "file") {
        std::string path;
        in >> path;
        std::ifstream file(path);
        Sequence sequence;
        for (std::string line; std::getline(file, line);)
            if (!Trim(line).empty()) sequence.push_back(Trim(line));
        tell("sequence");
        std::snprintf(g_playing, sizeof g_playing, "a given sequence");
        failure = Play("SoakSequence", sequence);
    } else {
        failure = "no such request: " + request;
    }
    if (!failure.empty()) {
        std::fprintf(stderr, "SOAK %s\n", failure.c_str());
        tell("failed " + failure);
        return 1;
    }
    tell("clean");
    return 0;
}

ChildOutcome RunChild(const std::string& form, const std::string& arguments) {
    const std::string outcome = TempFile("outcome");
    DeleteFileA(outcome.c_str());
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string command = std::string("\"") + path + "\" --gtest_color=no --gtest_also_run_disabled_tests --gtest_filter=DISABLED_CommandSoakChild.*";
    // The child inherits the variable; this program goes on without it.
    SetEnvironmentVariableA(kChildVariable, (form + " " + outcome + " " + arguments).c_str());
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process = {};
    const BOOL made =
        CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    SetEnvironmentVariableA(kChildVariable, nullptr);
    ChildOutcome result;
    if (!made) {
        result.kind = ChildOutcome::kFailed;
        result.last = "the child did not start";
        return result;
    }
    const bool ended = WaitForSingleObject(process.hProcess, kChildDeadlineMs) == WAIT_OBJECT_0;
    if (!ended) {
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    std::ifstream file(outcome);
    std::getline(file, result.last);
    file.close();
    DeleteFileA(outcome.c_str());
    if (!ended) result.kind = ChildOutcome::kHung;
    else if (result.last == "clean" && code == 0) result.kind = ChildOutcome::kClean;
    else if (result.last.rfind("failed", 0) == 0) result.kind = ChildOutcome::kFailed;
    else result.kind = ChildOutcome::kCrashed;
    return result;
}

ChildOutcome::Kind PlayInChild(const Sequence& sequence) {
    const std::string path = TempFile("sequence");
    {
        std::ofstream file(path, std::ios::trunc);
        for (const std::string& step : sequence) file << step << "\n";
    }
    const ChildOutcome outcome = RunChild("file", path);
    DeleteFileA(path.c_str());
    return outcome.kind;
}

Sequence Shrink(Sequence sequence, ChildOutcome::Kind kind, int tries) {
    // First the shortest beginning that still ends so: what the sequence met first, which later
    // steps might otherwise stand in for once earlier ones are dropped.
    std::size_t shortest = sequence.size();
    for (std::size_t least = 1; least < shortest && tries > 0; --tries) {
        const std::size_t middle = (least + shortest) / 2;
        if (PlayInChild(Sequence(sequence.begin(), sequence.begin() + static_cast<std::ptrdiff_t>(middle))) == kind)
            shortest = middle;
        else
            least = middle + 1;
    }
    sequence.resize(shortest);
    for (std::size_t chunk = sequence.size() / 2; chunk >= 1 && tries > 0; chunk /= 2) {
        for (std::size_t at = 0; at < sequence.size() && tries > 0;) {
            Sequence shorter(sequence.begin(), sequence.begin() + static_cast<std::ptrdiff_t>(at));
            const std::size_t end = std::min(sequence.size(), at + chunk);
            shorter.insert(shorter.end(), sequence.begin() + static_cast<std::ptrdiff_t>(end), sequence.end());
            // Frame instructions outside a scene are no sequence at all: not worth a child.
            if (!HasScene(shorter) && std::any_of(shorter.begin(), shorter.end(),
                                                  [](const std::string& step) { return step[0] == '['; })) {
                at += chunk;
                continue;
            }
            --tries;
            if (PlayInChild(shorter) == kind) sequence = shorter;
            else at += chunk;
        }
    }
    return sequence;
}

}  // namespace soak
}  // namespace gameapptest
