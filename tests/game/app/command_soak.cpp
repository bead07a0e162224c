#include "tests/game/app/command_soak.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "framework/dialogs/common_dialog_platform.h"
#include "framework/files/file_services.h"
#include "framework/files/path_utilities.h"
#include "framework/util/lookup_report.h"
#include "game/commands/command_services.h"
#include "game/commands/desktop_commands.h"
#include "framework/sound/sound_manager.h"
#include "game/script/script_engine.h"
#include "graphics/interfaces/graphics_object_lookup.h"
#include "scenario/tgs/tgs_frame.h"
#include "scenario/tgs/tgs_screen_parts.h"
#include "scenario/ui/ui_part_group.h"
#include "tests/game/app/command_soak_maker.h"
#include "tests/framework/plugin_test_files.h"
#include "tests/game/app/scene_program.h"
#include "tests/game/app/soak_oracle.h"
#include "tests/game/app/soak_ran.h"
#include "tests/game/app/soak_step.h"
#include "tests/game/app/started_program.h"
#include "tests/graphics/lost_surfaces.h"
#include "tests/graphics/poisoning_delete.h"
#include "tests/graphics/poisoning_frees.h"
#include "tests/support/animation_file_writer.h"
#include "tests/support/dialog_hand.h"
#include "tests/support/label_loop_animation.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_direct_sound.h"
#include "tests/support/tmov_writer.h"
#include "tests/support/tsnd_writer.h"
#include "tests/support/emulation.h"
#include "tools/content/content_files.h"
#include "tools/content/elg_writer.h"
#include "tools/content/qgm_writer.h"
#include "tools/content/qpk_writer.h"
#include "tools/content/sob_assembler.h"
#include "tools/content/tob_writer.h"
#include "tools/content/voice_table_writer.h"

namespace gameapptest {
namespace soak {
namespace {

// What the losses of surfaces in this process reached: surfaces lost, and restored by the program.
std::size_t g_surfacesLost = 0;
std::size_t g_surfacesRestored = 0;
// What the sequences played in this process ran.
Ran g_ran;
Ran g_lastRan;
// The dialogs the last sequence opened, which the hand answered.
std::vector<testsupport::DialogHand::Answered> g_lastDialogs;
// The command whose handler the mutant form's copy of the program refuses its words in.
int g_refusingOp = -1;

// Under qemu's i386 emulation Wine's shell stops for good inside the system's file dialogs and
// folder browser now and then (the program waiting on the server, using no processor time), and
// every later dialog of that Wine session with it. There the three calls behind them answer as
// the player's hand does, with Cancel, without a window, and the hand lists each call in its
// place among the dialogs it answered, so that a word that should have asked nothing still shows
// as a dialog that opened. Natively the system's dialogs show and the hand answers them.
BOOL WINAPI SoakCancelledOpen(LPOPENFILENAMEA dialog) {
    testsupport::DialogHand::Note({dialog && dialog->lpstrTitle ? dialog->lpstrTitle : "", IDCANCEL});
    return FALSE;
}
BOOL WINAPI SoakCancelledSave(LPOPENFILENAMEA dialog) {
    testsupport::DialogHand::Note({dialog && dialog->lpstrTitle ? dialog->lpstrTitle : "", IDCANCEL});
    return FALSE;
}
PIDLIST_ABSOLUTE WINAPI SoakCancelledBrowse(LPBROWSEINFOA info) {
    testsupport::DialogHand::Note({info && info->lpszTitle ? info->lpszTitle : "", IDCANCEL});
    return nullptr;
}

// Looks each surface word of its call up through the program's own look-up, as the handlers of
// surfaces do, and refuses whatever it found through the kind look-up.
std::uint32_t XM_CDECL FindsThenRefuses(std::uint32_t* w) {
    GraphicsObjectLookup* const lookup = Services().graphics;
    for (const ObjectWord& object : ObjectWords(g_refusingOp)) {
        if (object.family != 'x' || object.byAddress || !lookup) continue;
        if (lookup->FindSurface(w[object.at])) lookup_report::Kind(w[object.at], false);
    }
    return 0;
}

std::uint32_t XM_CDECL LooksNothingUp(std::uint32_t*) { return 0; }

// The folder the stand-in disc drive shows.
std::string g_discFolder;

DWORD WINAPI DiscDriveOnly() { return 1u << ('Q' - 'A'); }
UINT WINAPI DiscDriveType(LPCSTR root) { return root && root[0] == 'Q' ? DRIVE_CDROM : DRIVE_NO_ROOT_DIR; }
DWORD WINAPI DiscAttributes(LPCSTR path) {
    if (path && path[0] == 'Q' && path[1] == ':') return GetFileAttributesA((g_discFolder + (path + 3)).c_str());
    return GetFileAttributesA(path);
}

std::string VariableOf(const std::string& reference) {
    const bool last = reference.back() == '\'';
    const int number = SlotNumber(last ? reference.substr(0, reference.size() - 1) : reference);
    return "var:" + std::to_string(2 * number + (last ? 1 : 0));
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
            // A slot's word, or (slot+N) an address N bytes into what it names.
            word = "0";
            const std::size_t plus = argument.find('+');
            const std::string at = "a" + n + "+" + std::to_string(4 * k);
            const std::string sum = "s" + n + "_" + std::to_string(k);
            source.code += plus == std::string::npos
                               ? "copy " + VariableOf(argument) + ", " + at + "\n"
                               : "copy " + VariableOf(argument.substr(0, plus)) + ", " + sum + "+4\n" + sum +
                                     ": add 0, " + argument.substr(plus + 1) + ", " + at + "\n";
        } else {
            word = argument;
        }
        words += (k ? ", " : "") + word;
    }
    source.data += "a" + n + ": .word " + (words.empty() ? "0" : words) + "\n";
    std::string command;
    if (!step.blockIn.empty()) {
        // The one word goes into the data's memory and the command is given that address; data
        // that is gone already (the word 0) leaves the block the step's own.
        const std::string data = VariableOf(step.blockIn);
        source.code += "copy " + data + ", bz" + n + "+4\nbz" + n + ": jz 0, bc" + n + "\ncopy " + data + ", bc" + n +
                       "+8\ncopy a" + n + ", bs" + n + "+4\nbs" + n + ": stptr 0, " + data + "\n";
        command = "bc" + n + ": ";
    }
    // The watch over the command calls takes the command from here (soak_ran.h).
    source.code = "mov " + step.command + ", " + std::to_string(NotesAddress(notes::kCommand)) + "\n" + source.code;
    command += "cmd cmd:" + step.command + ", a" + n;
    if (step.slot.empty()) {
        source.code += command + ", r\n";
        // MAIN plays on after a scene whose frame its own block let go.
        if (step.command == "792") source.code += "mov 1, " + std::to_string(NotesAddress(notes::kLetGo)) + "\n";
        return source;
    }
    // The slot's last word follows every word it is given, and outlives its release.
    const std::string live = VariableOf(step.slot);
    source.code += command + ", " + live + "\n" + "copy " + live + ", z" + n +
                   "+4\nz" + n + ": jz 0, k" + n + "\ncopy " + live + ", " + VariableOf(step.slot + "'") + "\nk" +
                   n + ":\n";
    return source;
}

// "lost()": every DirectDraw surface of the program is lost, as the system loses them, at the next
// frame; the program hears of it when it next draws with one. The step sets a script variable after
// the oracle's, which a hand in the program's frames watches, so that MAIN and a scene's blocks
// alike ask for it.
constexpr const char kLossStep[] = "lost";

std::string LossCode() { return "mov 1, " + std::to_string(NotesAddress(notes::kLoss)) + "\n"; }
// Where a command step's answer lands.
std::string AnswerWord(const ParsedStep& step) { return step.slot.empty() ? "r" : VariableOf(step.slot); }

// Where the scene's steps end: after the first step of the scene that lets its frame go (792),
// whose block ends the scene's text; MAIN plays the steps after it. Without a scene, 0.
std::size_t SceneEnd(const Sequence& sequence) {
    const auto mark = std::find(sequence.begin(), sequence.end(), kSceneMark);
    if (mark == sequence.end()) return 0;
    for (auto step = mark + 1; step != sequence.end(); ++step) {
        if ((*step)[0] == '[') continue;
        StatedAnswer stated;
        if (Parse(SplitStatedAnswer(*step, &stated)).command == "792")
            return static_cast<std::size_t>(step - sequence.begin()) + 1;
    }
    return sequence.size();
}

// MAIN plays the steps before the scene mark in order; a frames step stops with the count in
// `frames`, and the end stops with -1 there. With a scene, MAIN then makes the frame on slot x0's
// screen (791), runs the scene (793) and goes on with the steps after the scene's end.
std::string MainSource(const Sequence& sequence) {
    std::string code;
    std::string data = ".data\nframes: .word 0\nr: .word 0\n";
    const std::size_t sceneEnd = SceneEnd(sequence);
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        if (sequence[i] == kSceneMark) {
            code += SceneMarkCode(VariableOf("x0"));
            data += SceneMarkData();
            i = sceneEnd - 1;
            continue;
        }
        StatedAnswer stated;
        const ParsedStep step = Parse(SplitStatedAnswer(sequence[i], &stated));
        if (step.command == "frames") {
            code += "mov " + step.arguments.at(0) + ", frames\nstop\n";
            continue;
        }
        if (step.command == kLossStep) {
            code += LossCode();
            continue;
        }
        const StepSource source = CommandSource(step, std::to_string(i));
        code += source.code + AnswerCode(stated, AnswerWord(step), std::to_string(i), static_cast<int>(i) + 1, &data);
        data += source.data;
    }
    return code + MainEndCode() + data;
}

}  // namespace

std::vector<testsupport::TobOperand> FrameOperands(const std::string& line, std::uint32_t* op) {
    const std::size_t space = line.find(' ');
    *op = static_cast<std::uint32_t>(std::atoi(line.substr(1, (space == std::string::npos ? line.size() - 1 : space) - 1).c_str()));
    std::vector<testsupport::TobOperand> operands;
    if (space == std::string::npos) return operands;
    for (const std::string& operand : Parse("op(" + line.substr(space + 1, line.size() - space - 2) + ")").arguments) {
        if (operand[0] == '"') operands.push_back(testsupport::TobOperand::String(operand.substr(1, operand.size() - 2)));
        else operands.push_back(testsupport::TobOperand::Number(std::atoi(operand.c_str())));
    }
    return operands;
}

namespace {

// A frame instruction in the scene source's form, `[op operand, ...]`.
void AddInstruction(const std::string& line, testsupport::TobWriter& tob) {
    std::uint32_t op = 0;
    const std::vector<testsupport::TobOperand> operands = FrameOperands(line, &op);
    tob.Instruction(op, testsupport::TobCondition::Always(), operands);
}

// The scene plays the steps after the scene mark to its end: a command step is a "[s" block, a
// frames step a timed wait of the frame, and a frame instruction itself; a last block notes that
// the scene reached its end.
std::vector<std::uint8_t> SceneFile(const Sequence& sequence) {
    testsupport::TobWriter tob;
    tob.Label("start");
    const std::size_t mark = static_cast<std::size_t>(std::find(sequence.begin(), sequence.end(), kSceneMark) - sequence.begin());
    const std::size_t end = SceneEnd(sequence);
    for (std::size_t i = mark + 1; i < end; ++i) {
        if (sequence[i][0] == '[') {
            AddInstruction(sequence[i], tob);
            continue;
        }
        StatedAnswer stated;
        const ParsedStep step = Parse(SplitStatedAnswer(sequence[i], &stated));
        if (step.command == kLossStep) {
            tob.Inline(testsupport::TobCode::FromSob(testsupport::AssembleSob(LossCode() + "ret\n")));
            continue;
        }
        if (step.command == "frames") {
            tob.Instruction(20, testsupport::TobCondition::Always(),
                            {testsupport::TobOperand::Number(50 * std::atoi(step.arguments.at(0).c_str()))});
            continue;
        }
        const StepSource source = CommandSource(step, std::to_string(i));
        std::string data = source.data;
        const std::string check =
            AnswerCode(stated, AnswerWord(step), std::to_string(i), static_cast<int>(i) + 1, &data);
        const bool load = step.command == "44";
        const std::string guard = load || IsFrameScreenCheck(sequence[i])
                                      ? OnceGuardCode(std::to_string(i), static_cast<int>(i), load)
                                      : "";
        tob.Inline(testsupport::TobCode::FromSob(
            testsupport::AssembleSob(guard + source.code + check + "ret\n.data\nr: .word 0\n" + data)));
    }
    tob.Inline(testsupport::TobCode::FromSob(testsupport::AssembleSob(SceneEndCode() + "ret\n")));
    return tob.Bytes();
}

bool HasScene(const Sequence& sequence) {
    return std::find(sequence.begin(), sequence.end(), kSceneMark) != sequence.end();
}

void WriteGameFiles(GameFolder& game, const testsupport::SobModule& main) {
    testsupport::SobUserVar variables;
    for (int i = 0; i < 2 * SlotTotal(); ++i) variables.AddNumber(0);
    // One variable of the class that variable files hold, so that 31 writes one for 32 and 33.
    variables.AddNumber(1);
    testsupport::WriteFile(game.Game() + "SCRIPT\\USER_VAR.SOB", variables.Bytes());
    testsupport::WriteFile(game.Game() + "SCRIPT\\MAIN.SOB", main.Sob0());
    // Sounds decoded by the test decoder: a one-second voice. Lip sync's strip of four cells.
    CreateDirectoryA((game.Game() + "plugin").c_str(), nullptr);
    plugintest::CopyPlugin("test_sound.SLL", game.Game() + "plugin\\test_sound.SLL");
    testsupport::WriteFile(game.Game() + "VOICE.TSN", testsupport::MakeTsnd(testsupport::TsndSound{}));
    // A voice table of one voice, "SOAKVOICE", which 683 plays from the voice folder.
    CreateDirectoryA((game.Game() + "VOICE").c_str(), nullptr);
    testsupport::WriteFile(game.Game() + "VOICE\\SOAKVOICE.TSN", testsupport::MakeTsnd(testsupport::TsndSound{}));
    testsupport::WriteFile(game.Game() + "SCRIPT\\VOICEINF.DAT",
                           testsupport::VoiceTableOf("TSN", {{"SOAKVOICE", "SOAKVOICE"}}).Bytes());
    std::vector<std::uint32_t> strip(20 * 4);
    for (std::size_t i = 0; i < strip.size(); ++i)
        strip[i] = 0xFF000000u | static_cast<std::uint32_t>(((i % 20) / 5 + 1) * 0x303030);
    testsupport::WriteFile(game.Game() + "STRIP.ELG", testsupport::EncodeElgPicture(32, 20, 4, strip));
    // The button's three states one above the other.
    std::vector<std::uint32_t> button(24 * 36);
    for (std::size_t i = 0; i < button.size(); ++i) button[i] = 0xFF000000u | static_cast<std::uint32_t>(i / 288 + 1) * 0x404040u;
    testsupport::WriteFile(game.Game() + "BUTTON.ELG", testsupport::EncodeElgPicture(32, 24, 36, button));
    // The game's own archive, which the mount commands mount.
    testsupport::QpkWriter archive;
    archive.Add("INSIDE.DAT", std::string("SOAK ARCHIVE\n"));
    archive.Write(game.Game() + "SOAK.QPK");
    // A hit map's regions: an 8-bit picture whose pixels are region numbers 0 to 2.
    std::vector<std::uint32_t> palette(256);
    for (std::uint32_t i = 0; i < 256; ++i) palette[i] = 0xFF000000u | i * 0x010101u;
    std::vector<std::uint8_t> regions(16 * 16);
    for (std::size_t i = 0; i < regions.size(); ++i) regions[i] = static_cast<std::uint8_t>(i % 16 / 6);
    testsupport::WriteFile(game.Game() + "MAP.ELG", testsupport::EncodeElgPicture(8, 16, 16, std::vector<std::uint32_t>(16 * 16, 0), palette, regions));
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
    // Animation data of two frames and a range end; an image set of two sprites and one of a
    // part, their pictures beside them; a movie for the stand-in movie DLLs beside the program.
    const std::uint16_t header[6] = {0x1234, 0x8765, 3, 2, 4, 5};
    testsupport::WriteFile(game.Game() + "SOAK.QAD",
                           testsupport::WriteQad(header, {'a', 0, 'b', 'c'},
                                                 {{0, 40, 1, 2, 0}, {0, 40, 3, 4, 2}, {-1, 0, 0, 0, 0}},
                                                 {{testsupport::EncodeElgPicture(32, 4, 3, red), 1, 2}})
                               .bytes);
    for (const char* name : {"SOAK_A.ELG", "SOAK_B.ELG"})
        testsupport::WriteFile(game.Game() + name, testsupport::EncodeElgPicture(32, 4, 3, blue));
    for (const char* name : {"PARTS_A.ELG", "PARTS_B.ELG"})
        testsupport::WriteFile(game.Game() + name, testsupport::EncodeElgPicture(32, 24, 36, button));
    testsupport::WriteFile(game.Game() + "SOAK.QGM", testsupport::QgmFile()
                                                         .Sprite({"_A.ELG", 1, 0, 0, 255, 1, 4, 3, 200})
                                                         .Sprite({"_B.ELG", 0, 8, 8, 128, 1})
                                                         .Bytes());
    testsupport::WriteFile(game.Game() + "PARTS.QGM", testsupport::QgmFile()
                                                          .Part({"_A.ELG", 1, 1, 2, 3, 1, 24, 12, 4})
                                                          .Part({"_B.ELG", 4, 30, 2, 3, 1, 24, 12, 8})
                                                          .Bytes());
    testsupport::WriteFile(game.Game() + "SOAK.MPG", testsupport::MakeTmov({16, 8, 4, 40, 0, 0}));
    // What the frame's waits wait for: a page's animation data with a label and a loop back to
    // it, and a quarter of a second of music, which the frame plays as track 4 and which ends by
    // itself.
    testsupport::WriteLabelLoopAnimation(game.Game());
    CreateDirectoryA((game.Game() + "BGM").c_str(), nullptr);
    testsupport::TsndSound music;
    music.frames = music.rate / 4;
    testsupport::WriteFile(game.Game() + "BGM\\BGM04.OGG", testsupport::MakeTsnd(music));
}

constexpr UINT kCrashExit = 86;

// What a crashing child last played, and the file it tells its outcome in, for the crash report.
char g_playing[64] = "start-up";
char g_outcomeFile[MAX_PATH] = "";

// The crash's line goes into the outcome file too, written without the heap, which the fault may
// have broken: a child that ends without any line died some other way (the emulator ending the
// process, or a fault past this report), which must not stand in for a crash.
LONG WINAPI ReportCrash(EXCEPTION_POINTERS* pointers) {
    const unsigned long code = pointers->ExceptionRecord->ExceptionCode;
    std::fprintf(stderr, "SOAK CRASH while playing %s: exception 0x%08lX at %p\n", g_playing, code,
                 pointers->ExceptionRecord->ExceptionAddress);
    std::fflush(stderr);
    char line[128];
    const int length = std::snprintf(line, sizeof line, "crashed 0x%08lX %s\n", code, g_playing);
    const HANDLE file =
        CreateFileA(g_outcomeFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, line, static_cast<DWORD>(length), &written, nullptr);
        CloseHandle(file);
    }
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

// A seed that plays longer than this is stopped and named as one that did not end: well below
// the test's time limit (1,200 s under the emulation, 300 s natively), far above the 5 to 10 s a
// seed takes under the emulation. The first seed's time takes in the child's start.
constexpr DWORD kSeedDeadlineMs = 180 * 1000;
// The variable that hands a child the event it sets as each seed or sequence begins.
constexpr char kProgressVariable[] = "SORAHANE_SOAK_PROGRESS";

// Frames a soak scene may take before it counts as one that never ends: far more than a scene
// of the soak takes. Its waits and transitions read the frames' clock, which the scene's fake
// clock moves, so a scene takes as many frames on any machine.
constexpr int kSoakSceneFrameLimit = 30000;

// The deadline given, else SORAHANE_SOAK_SEED_SECONDS, else the usual one.
DWORD SeedDeadlineMs(unsigned seedSeconds) {
    const char* const setting = std::getenv("SORAHANE_SOAK_SEED_SECONDS");
    if (seedSeconds == 0 && setting && *setting) seedSeconds = static_cast<unsigned>(std::strtoul(setting, nullptr, 10));
    return seedSeconds ? seedSeconds * 1000 : kSeedDeadlineMs;
}

// Tells the parent that a seed or sequence begins.
void Progress() {
    const char* const handle = std::getenv(kProgressVariable);
    if (handle && *handle) SetEvent(reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::strtoul(handle, nullptr, 10))));
}

// Where a child keeps what its sequences ran, beside its outcome file.
std::string RanFile(const std::string& outcome) { return outcome + ".ran"; }

// A failure's text without what changes as its sequence shrinks: of an answer ("answer: step N
// (STEP) answered A (seed S)"), the step's text; else the words, without numbers.
std::string FailedWithoutNumbers(const std::string& failure) {
    const std::string answer = "answer: step ";
    if (failure.rfind(answer, 0) == 0) {
        const std::size_t open = failure.find(" (", answer.size());
        const std::size_t close = failure.rfind(") answered ");
        if (open != std::string::npos && close != std::string::npos && close > open) return failure.substr(open + 2, close - open - 2);
    }
    std::string words;
    for (const char c : failure.substr(0, failure.find(" (seed ")))
        if (!std::isdigit(static_cast<unsigned char>(c))) words += c;
    return words;
}

// The outcome file's last line taken apart.
ChildOutcome ReadOutcome(const std::string& last, bool ended, DWORD code) {
    ChildOutcome result;
    result.last = last;
    result.code = code;
    if (!ended) {
        result.kind = ChildOutcome::kHung;
    } else if (last == "clean") {
        // Every sequence played cleanly; a child that then did not end cleanly died at its exit.
        result.kind = code == 0 ? ChildOutcome::kClean : ChildOutcome::kDiedAtExit;
    } else if (last.rfind("failed ", 0) == 0) {
        result.kind = ChildOutcome::kFailed;
        result.what = last.substr(7, last.find(':') == std::string::npos ? std::string::npos : last.find(':') - 7);
        result.failed = FailedWithoutNumbers(last.substr(7));
    } else if (last.rfind("crashed ", 0) == 0) {
        result.kind = ChildOutcome::kCrashed;
        result.what = last.substr(8, last.find(' ', 8) - 8);
    } else {
        result.kind = ChildOutcome::kDied;
    }
    return result;
}

// How far the scene's clock moves at each reading: a frame reads it a few times, so a frame
// comes at every turn of the loop, about as often as sixty a second would.
constexpr std::uint32_t kSceneMsPerRead = 6;

// Runs MAIN to its end, with the frames its frames steps ask for between its stops; on the
// frames' own clock when it has one.
// A hand in the program's frames that loses every surface when a step asked for it.
void WatchForLoss(StartedProgram& program, testsupport::LostSurfaces& lost) {
    program.AddFrameHand([&program, &lost] {
        if (Note(notes::kLoss) != 0) {
            SetNote(notes::kLoss, 0);
            g_surfacesLost += lost.LoseAll(program.screen.DirectDrawObject());
        }
        return false;
    });
}

// The sound card under the music: at each turn of the frame loop the music players' buffers
// play as much as the frames' clock moved since the last turn, so that a track that does not
// loop ends by itself (the players' refill threads see the cursor move and stop the buffer at
// the track's end), as it does for a player. The turn is told to the watch too (soak_ran.h).
// A refill thread paces itself by the real clock, the frames come by the fake one as fast as the
// machine makes them: a card that only moved its cursor could play a ring's worth and more before
// a thread slowed by a busy machine looked (it then sees the cursor moved by what is left over a
// whole ring, and the track's end comes late or never within the scene's frame limit). So the
// card lets the thread fall at most an eighth of its ring behind, what a thread without
// notifications waits for itself: past that it wakes the thread, as a notification does, and
// waits until the thread has read the cursor (or the buffer stopped), with one generous deadline.
class MusicCard {
public:
    MusicCard(StartedProgram& program, testsupport::FakeClock& clock)
        : m_program(program), m_clock(clock), m_last(clock.Peek()) {}

    bool Step() {
        NoteLoopTurn();
        const std::uint32_t now = m_clock.Peek();
        const std::uint32_t elapsed = now - m_last;
        m_last = now;
        ScriptEngine* const engine = m_program.App().Engine();
        if (!engine) return false;
        SoundManager& sound = engine->Sound();
        BgmPlayer* const players[] = {&sound.CurrentPlayer(), &sound.OtherPlayer()};
        for (std::size_t i = 0; i < 2; ++i) {
            StreamingSoundBuffer& streaming = players[i]->buffer;
            auto* const buffer = static_cast<testsupport::FakeSoundBuffer*>(streaming.GetBuffer());
            if (!buffer) continue;
            const WAVEFORMATEX& format = buffer->Format();
            const std::uint32_t block = format.nBlockAlign ? format.nBlockAlign : 1;
            const std::uint32_t bytes =
                static_cast<std::uint32_t>(static_cast<std::uint64_t>(elapsed) * format.nAvgBytesPerSec / 1000 / block * block);
            Behind& behind = m_behind[i];
            if (behind.buffer != buffer || behind.plays != buffer->Plays()) behind = {buffer, buffer->Plays(), 0, 0};
            // Read since the last turn: the thread has seen all but this turn's move.
            if (buffer->OtherThreadsPositionReads() != behind.reads) behind.bytes = 0;
            buffer->Skip(bytes);
            behind.bytes += bytes;
            behind.reads = buffer->OtherThreadsPositionReads();
            if (behind.bytes < streaming.RingSize() / 8 || !streaming.IsRefillThreadRunning()) continue;
            SetEvent(streaming.Event());
            buffer->WaitForOtherThreadsPositionReadOrStop(behind.reads, kRefillDeadlineMs);
            behind.reads = buffer->OtherThreadsPositionReads();
            behind.bytes = 0;
        }
        return false;
    }

private:
    // Far past any turn of a refill thread, on the busiest machine.
    static constexpr DWORD kRefillDeadlineMs = 60 * 1000;
    // How far a player's buffer played since its refill thread last read the cursor.
    struct Behind {
        testsupport::FakeSoundBuffer* buffer = nullptr;
        int plays = 0;
        std::uint32_t reads = 0;
        std::uint32_t bytes = 0;
    };
    StartedProgram& m_program;
    testsupport::FakeClock& m_clock;
    std::uint32_t m_last;
    Behind m_behind[2];
};

// The player at the scene's waits, from the keyboard: Enter while the frame waits for a click
// (after a message, 16 and 31, and before choices, 13), and at the choice wait (17) Enter on the
// list's first row that may be taken, the list given the focus first as Down gives it. It runs at
// each turn of the frame loop, so that a scene whose block paused or cancelled every layer task
// (215, 213) is still answered, and presses again a few turns after each press for as long as
// the wait lasts (a click on text still coming out only finishes showing it).
class WaitAnswers {
public:
    explicit WaitAnswers(StartedProgram& program) : m_enter{program, VK_RETURN} {}

    bool Step() {
        // A press, once begun, is let go at the next turn, whether or not the wait ended on it.
        if (m_enter.down) {
            m_enter.Step();
            m_settled = 0;
            return false;
        }
        TgsFrame* const frame = TgsFrame::Current();
        if (!frame) return false;
        const bool choosing =
            frame->ChoiceCount() > 0 && frame->clickCatcherEnabled == 0 && !frame->Modes().resuming;
        const std::int32_t op = LastFrameOp();
        if (!choosing && op != 13 && op != 16 && op != 31) {
            m_settled = 0;
            return false;
        }
        if (++m_settled < kTurnsBetweenPresses) return false;
        if (choosing) {
            // Given again only when it went (a press on the row takes a few turns to end).
            const TgsFrame::WaitParts& parts = frame->Parts();
            UiPartGroup* const group = parts.group ? parts.group->RealGroup() : nullptr;
            if (group && parts.choices && !group->IsFocused(parts.choices->Part()))
                parts.group->FocusPart(parts.choices);
        }
        m_enter.Step();
        return false;
    }

private:
    static constexpr int kTurnsBetweenPresses = 4;
    KeyPress m_enter;
    int m_settled = 0;
};

std::string PlayMain(StartedProgram& program, const testsupport::SobModule& main, testsupport::FakeClock* clock,
                     const std::function<void(Application&)>& beforeMain) {
    if (program.start != 0 || program.scripts != 0) return "start: the game did not start";
    Application& app = program.App();
    if (beforeMain) beforeMain(app);
    // The game window takes part in the frames as the player's active window does.
    app.active = 1;
    for (;;) {
        const int step = app.Engine()->Step();
        if (step != kStepYielded) return "main: MAIN stopped with " + std::to_string(step);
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

// The program shows its dialogs and boxes as it shows them to a player: the game's own dialogs,
// the system's message boxes and folder browser (the common file dialogs are the system's
// already), where the application tests' stand-ins would answer without a window.
void UsePlayersDialogs(GameApp& app) {
    Application::UseGameDialogs(app.sources);
    app.sources.browseForFolder = nullptr;
    app.parts.platform.systemBoxes = true;
}

// A file dialog moves the process's current folder into the folders it shows (the game folder,
// which goes with the program), whether or not a file is chosen: it is put back as the run ends,
// before the game folder goes.
std::function<void()> KeepCurrentFolder() {
    char folder[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, folder);
    const std::string kept = folder;
    return [kept] { SetCurrentDirectoryA(kept.c_str()); };
}

}  // namespace

SurfaceLosses SurfaceLossesSoFar() { return {g_surfacesLost, g_surfacesRestored}; }
Ran RanSoFar() { return g_ran; }
Ran RanOfLastPlay() { return g_lastRan; }
std::vector<testsupport::DialogHand::Answered> DialogsOfLastPlay() { return g_lastDialogs; }

std::string Describe(const Sequence& sequence) {
    std::string text;
    for (const std::string& step : sequence) text += "  " + step + "\n";
    return text;
}

std::string Play(const std::string& title, const Sequence& sequence, int sceneFrameLimit,
                 const std::function<void(Application&)>& beforeMain,
                 const std::map<std::string, std::vector<std::uint8_t>>& scripts) {
    if (sceneFrameLimit <= 0) sceneFrameLimit = kSoakSceneFrameLimit;
    SavedStartupGlobals saved;
    std::string mainSource;
    testsupport::SobModule main;
    std::vector<std::uint8_t> scene;
    try {
        mainSource = MainSource(sequence);
        main = testsupport::AssembleSob(mainSource);
        if (HasScene(sequence)) scene = SceneFile(sequence);
    } catch (const std::exception& mistake) {
        return std::string("refused: ") + mistake.what();
    }
    const auto prepare = [&](GameFolder& game) {
        g_discFolder = game.Game();
        WriteGameFiles(game, main);
        if (!scene.empty()) testsupport::WriteFile(game.Game() + "SCRIPT\\SCENE.TOB", scene);
        // The frame runs the scripts its table names.
        if (scripts.empty()) return;
        std::vector<testsupport::TgsInitEntry> table = {{"SCENE", 8, 8}};
        for (const auto& script : scripts) {
            testsupport::WriteFile(game.Game() + "SCRIPT\\" + script.first + ".TOB", script.second);
            table.push_back({script.first, 8, 8});
        }
        testsupport::WriteFile(game.Game() + "SCRIPT\\TGS_INIT.DAT", testsupport::TgsInitFile(table));
    };
    // Declared before the program so that its end, which frees everything, is poisoned too; the
    // stores after the delete's, so that the delete's own end frees its blocks for real.
    testsupport::PoisonFreedMemory poison;
    testsupport::PoisonFreedStores poisonStores;
    // What this sequence runs, counted from before the program starts to after its end; the notes
    // the played script writes live as long.
    Ran ran;
    struct Counted {
        Ran& ran;
        ~Counted() {
            g_ran.Merge(ran);
            g_lastRan = ran;
        }
    } counted{ran};
    RanWatch watch(ran);
    ClearNotes();
    // The desktop's commands reach a stand-in that opens and starts nothing; the screen saver is
    // active, so that 808 goes as far as its post.
    struct StandInDesktop {
        DesktopPort saved = DesktopOfCommands();
        StandInDesktop() {
            DesktopOfCommands().openDocument = [](const char*) {};
            DesktopOfCommands().openFolder = [](const char*) { return 0; };
            DesktopOfCommands().postToDesktop = [](UINT, WPARAM, LPARAM) {};
            DesktopOfCommands().systemParameters = [](UINT action, UINT, void* value, UINT) {
                if (action != SPI_GETSCREENSAVEACTIVE || !value) return FALSE;
                *static_cast<BOOL*>(value) = TRUE;
                return TRUE;
            };
        }
        ~StandInDesktop() { DesktopOfCommands() = saved; }
    } desktop;
    // 101 looks for a disc: the drives it probes are one stand-in disc drive, Q:, that shows the
    // game folder, read only.
    struct StandInDisc {
        FileServicePlatform saved = DefaultFileServicePlatform();
        StandInDisc() {
            FileServicePlatform disc = DefaultFileServicePlatform();
            disc.getLogicalDrives = DiscDriveOnly;
            disc.getDriveType = DiscDriveType;
            disc.getFileAttributes = DiscAttributes;
            saved = SetFileServicePlatform(disc);
        }
        ~StandInDisc() {
            SetFileServicePlatform(saved);
            g_discFolder.clear();
        }
    } disc;
    // 72 writes the system's clipboard and 94 moves the base folder: both are put back as the
    // sequence ends.
    struct KeptClipboard {
        bool had = false;
        std::string text;
        KeptClipboard() {
            if (!OpenClipboard(nullptr)) return;
            if (HANDLE data = GetClipboardData(CF_TEXT)) {
                if (const char* const held = static_cast<const char*>(GlobalLock(data))) {
                    text = held;
                    had = true;
                    GlobalUnlock(data);
                }
            }
            CloseClipboard();
        }
        ~KeptClipboard() {
            if (!OpenClipboard(nullptr)) return;
            EmptyClipboard();
            if (had) {
                if (HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1)) {
                    std::memcpy(GlobalLock(copy), text.c_str(), text.size() + 1);
                    GlobalUnlock(copy);
                    if (!SetClipboardData(CF_TEXT, copy)) GlobalFree(copy);
                }
            }
            CloseClipboard();
        }
    } clipboard;
    struct KeptBaseFolder {
        const std::string folder = GetBaseDirectory();
        ~KeptBaseFolder() { SetBaseDirectory(folder.c_str()); }
    } baseFolder;
    // Whatever dialog or box a step opens is answered for the whole run, the program's end too.
    testsupport::DialogHand hand;
    struct Dialogs {
        testsupport::DialogHand& hand;
        const bool standIn = testsupport::RunsEmulated();
        const CommonDialogPlatform kept = standIn ? SetCommonDialogPlatform({&SoakCancelledOpen, &SoakCancelledSave,
                                                                             &SoakCancelledBrowse})
                                                  : CurrentCommonDialogPlatform();
        ~Dialogs() {
            g_lastDialogs = hand.Dialogs();
            if (standIn) SetCommonDialogPlatform(kept);
        }
    } dialogs{hand};
    // Put back after the program's end, which releases its surfaces.
    testsupport::LostSurfaces lost;
    struct Restores {
        testsupport::LostSurfaces& lost;
        ~Restores() { g_surfacesRestored += lost.Restored(); }
    } restores{lost};
    if (!scene.empty()) {
        // The scene's frames come from the frame loop, which asks the clock until a frame is due
        // and sleeps between asks: a clock that moves at every reading (and no counter, so that
        // the loop paces by it alone) lets them come at once, and the layer tasks, the scene's
        // timed waits and the transitions step by the same amounts on every run.
        testsupport::FakeClock clock{1000, 0};
        clock.StepEachRead(kSceneMsPerRead);
        SceneProgram program(title, "*start\n", prepare, mainSource, &clock, sceneFrameLimit, UsePlayersDialogs);
        program.program.afterRun = KeepCurrentFolder();
        WatchForLoss(program.program, lost);
        // The hand owns the answers: the loop may turn again as the program ends.
        const auto answers = std::make_shared<WaitAnswers>(program.program);
        program.program.AddLoopHand([answers] { return answers->Step(); });
        const auto card = std::make_shared<MusicCard>(program.program, clock);
        program.program.AddLoopHand([card] { return card->Step(); });
        const std::string failure = PlayMain(program.program, main, &clock, beforeMain);
        if (!failure.empty()) return failure;
        return EndVerdict(sequence, program.frames, sceneFrameLimit, ran.CallsOf(792) > 0);
    }
    testsupport::FakeClock clock{1000};
    StartedProgram program(title, 1, prepare, &clock, UsePlayersDialogs);
    program.afterRun = KeepCurrentFolder();
    WatchForLoss(program, lost);
    const std::string failure = PlayMain(program, main, &clock, beforeMain);
    return failure.empty() ? EndVerdict(sequence, 0, 1, ran.CallsOf(792) > 0) : failure;
}

int ServeChild(const std::string& request) {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(ReportCrash);
    std::istringstream in(request);
    std::string form;
    std::string outcome;
    in >> form >> outcome;
    std::snprintf(g_outcomeFile, sizeof g_outcomeFile, "%s", outcome.c_str());
    // The outcome file says what is being played, and at the end how it went: under the emulation
    // a crash can end the process with a clean exit code, so the parent trusts only this file.
    const auto tell = [&](const std::string& line) { std::ofstream(outcome, std::ios::trunc) << line << "\n"; };
    // What ran, kept after each sequence so that a crash loses only what its own sequence ran.
    const auto keepRan = [&] { std::ofstream(RanFile(outcome), std::ios::trunc) << RanSoFar().Text(); };
    std::string failure;
    if (form == "seeds") {
        std::uint32_t first = 0, count = 0;
        int steps = 0;
        in >> first >> count >> steps;
        for (std::uint32_t seed = first; seed < first + count && failure.empty(); ++seed) {
            tell("seed " + std::to_string(seed));
            std::snprintf(g_playing, sizeof g_playing, "seed %u", seed);
            Progress();
            failure = Play("Soak" + std::to_string(seed), Generate(seed, steps));
            g_ran.liveInSeed[seed] = g_lastRan.LiveCommands();
            keepRan();
            if (!failure.empty()) failure += " (seed " + std::to_string(seed) + ")";
        }
    } else if (form == "learn") {
        int first = 0, count = 0;
        in >> first >> count;
        for (int part = first; part < first + count && failure.empty(); ++part) {
            tell("part " + std::to_string(part));
            std::snprintf(g_playing, sizeof g_playing, "part %d of the first pass", part);
            Progress();
            failure = Play("SoakLearn" + std::to_string(part), LearningSequence(part));
            keepRan();
            if (!failure.empty()) failure += " (part " + std::to_string(part) + ")";
        }
    } else if (form == "mutant") {
        std::uint32_t seed = 0;
        int steps = 0, nothing = -1;
        in >> seed >> steps >> g_refusingOp >> nothing;
        tell("seed " + std::to_string(seed));
        std::snprintf(g_playing, sizeof g_playing, "seed %u on a mutant", seed);
        Progress();
        // A mutant's answers differ from those the steps state: what it ran is all that counts.
        Play("SoakMutant" + std::to_string(seed), Generate(seed, steps), 0, [nothing](Application& app) {
            app.Engine()->ReplaceCommand(static_cast<std::size_t>(g_refusingOp), FindsThenRefuses);
            app.Engine()->ReplaceCommand(static_cast<std::size_t>(nothing), LooksNothingUp);
            app.Engine()->RestartMain(1);
        });
        g_ran.liveInSeed[seed] = g_lastRan.LiveCommands();
        keepRan();
    } else if (form == "file") {
        std::string path;
        in >> path;
        std::ifstream file(path);
        Sequence sequence;
        for (std::string line; std::getline(file, line);)
            if (!Trim(line).empty()) sequence.push_back(Trim(line));
        tell("sequence");
        std::snprintf(g_playing, sizeof g_playing, "a given sequence");
        Progress();
        failure = Play("SoakSequence", sequence);
        keepRan();
    } else {
        failure = "refused: no such request: " + request;
    }
    // What the losses reached, for the run's output: the coverage counts only the steps.
    const SurfaceLosses losses = SurfaceLossesSoFar();
    std::fprintf(stderr, "SOAK surfaces lost %u, restored by the program %u\n", static_cast<unsigned>(losses.lost),
                 static_cast<unsigned>(losses.restored));
    if (!failure.empty()) {
        std::fprintf(stderr, "SOAK %s\n", failure.c_str());
        tell("failed " + failure);
        return 1;
    }
    tell("clean");
    return 0;
}

ChildOutcome RunChild(const std::string& form, const std::string& arguments, unsigned seedSeconds) {
    const std::string outcome = TempFile("outcome");
    DeleteFileA(outcome.c_str());
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string command = std::string("\"") + path + "\" --gtest_color=no --gtest_also_run_disabled_tests --gtest_filter=DISABLED_CommandSoakChild.*";
    // The child inherits the variables and the event; this program goes on without them.
    SetEnvironmentVariableA(kChildVariable, (form + " " + outcome + " " + arguments).c_str());
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    const HANDLE progress = CreateEventA(&inherited, FALSE, FALSE, nullptr);
    SetEnvironmentVariableA(kProgressVariable,
                            std::to_string(static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(progress))).c_str());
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
    SetEnvironmentVariableA(kProgressVariable, nullptr);
    if (!made) {
        CloseHandle(progress);
        return ReadOutcome("failed refused: the child did not start", true, 1);
    }
    const DWORD deadline = SeedDeadlineMs(seedSeconds);
    // Each seed begun gives the child the whole deadline again.
    const HANDLE waits[] = {process.hProcess, progress};
    DWORD waited = WAIT_OBJECT_0 + 1;
    while (waited == WAIT_OBJECT_0 + 1) waited = WaitForMultipleObjects(2, waits, FALSE, deadline);
    CloseHandle(progress);
    const bool ended = waited == WAIT_OBJECT_0;
    if (!ended) {
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    std::string last;
    std::ifstream file(outcome);
    std::getline(file, last);
    file.close();
    DeleteFileA(outcome.c_str());
    ChildOutcome result = ReadOutcome(last, ended, code);
    std::ifstream ranFile(RanFile(outcome));
    std::stringstream ran;
    ran << ranFile.rdbuf();
    ranFile.close();
    DeleteFileA(RanFile(outcome).c_str());
    result.ran = Ran::Read(ran.str());
    return result;
}

std::string KindsFile(const TakenKinds& kinds) {
    const std::string path = TempFile("kinds");
    std::ofstream(path, std::ios::trunc) << KindsText(kinds);
    return path;
}

ChildOutcome PlayInChild(const Sequence& sequence, unsigned seedSeconds) {
    const std::string path = TempFile("sequence");
    {
        std::ofstream file(path, std::ios::trunc);
        for (const std::string& step : sequence) file << step << "\n";
    }
    const ChildOutcome outcome = RunChild("file", path, seedSeconds);
    DeleteFileA(path.c_str());
    return outcome;
}

Shrunk Shrink(Sequence sequence, const ChildOutcome& found, int tries, const Player& play) {
    // A child that plays nothing and ends so all the same blames no step, and every shorter
    // sequence would seem to keep the find: each of its tries would cost a child's start for
    // nothing.
    if (play(Sequence{}).SameFind(found)) return {Sequence{}, false};
    --tries;
    // First the shortest beginning that still ends so: what the sequence met first, which later
    // steps might otherwise stand in for once earlier ones are dropped.
    std::size_t shortest = sequence.size();
    for (std::size_t least = 1; least < shortest && tries > 0; --tries) {
        const std::size_t middle = (least + shortest) / 2;
        if (play(Sequence(sequence.begin(), sequence.begin() + static_cast<std::ptrdiff_t>(middle))).SameFind(found))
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
            if (play(shorter).SameFind(found)) sequence = shorter;
            else at += chunk;
        }
    }
    return {sequence, true};
}

}  // namespace soak
}  // namespace gameapptest
