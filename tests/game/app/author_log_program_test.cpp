// Author mode through the game's whole start-up: with SORAHANE_AUTHOR_LOG set, the faults a
// scene makes are written to AUTHOR.LOG in the game folder, each naming the source file and line
// that the scene's line map (written by the scene compiler, as game_content writes it) gives;
// without it no log is made, and the player sees the same either way.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "framework/sound/direct_sound_device.h"
#include "tests/game/app/game_app_fixture.h"
#include "tests/game/app/scene_program.h"
#include "tools/content/content_files.h"
#include "tools/content/qpk_writer.h"
#include "tools/content/source_lines.h"
#include "tools/content/tgs_scene_source.h"

namespace gameapptest {
namespace {

// The variable as the test wants it, and as it was after.
class AuthorModeVariable {
public:
    explicit AuthorModeVariable(const char* value) {
        char before[16] = {};
        m_had = GetEnvironmentVariableA(kName, before, sizeof before) != 0;
        m_before = before;
        SetEnvironmentVariableA(kName, value);
    }
    ~AuthorModeVariable() { SetEnvironmentVariableA(kName, m_had ? m_before.c_str() : nullptr); }

private:
    static constexpr const char* kName = "SORAHANE_AUTHOR_LOG";
    bool m_had = false;
    std::string m_before;
};

constexpr const char* kSourceName = "Z:\\work\\mine\\scene.tgs.txt";

// The scene's file with its line map beside it, as game_content writes them.
std::function<void(GameFolder&)> MappedScene(
    const std::string& scene,
    std::function<std::vector<std::uint8_t>(std::vector<std::uint8_t>)> forge = [](std::vector<std::uint8_t> bytes) {
        return bytes;
    }) {
    return [scene, forge](GameFolder& game) {
        std::vector<testsupport::SourceLine> lines;
        testsupport::WriteFile(game.Game() + "SCRIPT\\SCENE.TOB", forge(testsupport::CompileTgsScene(scene, &lines)));
        const std::string map = testsupport::SourceLinesFile(kSourceName, lines);
        testsupport::WriteFile(game.Game() + "SCRIPT\\SCENE.TOB.LINES",
                               std::vector<std::uint8_t>(map.begin(), map.end()));
    };
}

std::string AuthorLog() {
    const std::vector<std::uint8_t> bytes = testsupport::ReadFile(GetBaseDirectory() + std::string("AUTHOR.LOG"));
    return std::string(bytes.begin(), bytes.end());
}

bool AuthorLogExists() {
    return GetFileAttributesA((GetBaseDirectory() + std::string("AUTHOR.LOG")).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The player's setting that lets a scene's sound effects play (APP_CFG.DAT byte 84).
constexpr int kSoundEffectsOn = 84;

// The scenes' MAIN with the twelve sound channels a game's MAIN sets up (command 668).
std::string MainWithChannels() {
    return "cmd cmd:668, channelCount, result\n" + std::string(SceneMain()) + "channelCount: .word 12\n";
}

const std::string kFaultyScene =
    "*start\n"
    "; the background and the sound the author misspelled\n"
    "[35 \"BG/FIELDX.ELG\", 0]\n"
    "text\n"
    "[122 \"SE/NOPE.WAV\", 0, 0, 0]\n"
    "[40 1, 2]\n";

// The compiler refuses an op the frame does not know, so the scene's last op is forged in the
// compiled file: op 40, the scene's last instruction, becomes op 999.
std::vector<std::uint8_t> WithUnknownLastOp(std::vector<std::uint8_t> bytes) {
    const std::uint8_t op40[] = {'[', ' ', 40, 0, 0, 0};
    const auto at = std::find_end(bytes.begin(), bytes.end(), std::begin(op40), std::end(op40));
    EXPECT_NE(bytes.end(), at);
    if (at != bytes.end()) {
        at[2] = 999 & 0xFF;
        at[3] = 999 >> 8;
    }
    return bytes;
}

// A misspelled picture and sound and an unknown op: each named with its line, and the run ends
// as it did.
TEST(AuthorLogProgram, NamesAMissingPictureAndSoundAndAnUnknownOpByTheirLines) {
    std::uint32_t seen = 0;
    {
        AuthorModeVariable on("1");
        SceneProgram scene("AuthorLogFaults", "", MappedScene(kFaultyScene, WithUnknownLastOp), MainWithChannels());
        scene.App().AppCfg().bytes[kSoundEffectsOn] = 1;
        scene.Play();
        seen = scene.MainWord("first");
        const std::string place = "SCRIPT\\SCENE.TOB: " + std::string(kSourceName);
        EXPECT_EQ(place + ":3: picture not found: BG/FIELDX.ELG\r\n" +
                      place + ":5: sound not found: SE/NOPE.WAV\r\n" +
                      place + ":6: unknown op 999\r\n",
                  AuthorLog());
    }
    AuthorModeVariable off(nullptr);
    SceneProgram scene("AuthorLogQuiet", "", MappedScene(kFaultyScene, WithUnknownLastOp), MainWithChannels());
    scene.App().AppCfg().bytes[kSoundEffectsOn] = 1;
    scene.Play();
    EXPECT_EQ(seen, scene.MainWord("first"));
    EXPECT_FALSE(AuthorLogExists());
}

// The player's setting that lets a scene's voices play (APP_CFG.DAT byte 86).
constexpr int kVoicesOn = 86;

// Without a sound device the game reads no sound file, yet a misspelled sound or voice is still
// named; so is a voice the voice table does not list.
TEST(AuthorLogProgram, NamesAMissingSoundOrVoiceWithTheSoundDeviceOff) {
    struct NoDevice {
        NoDevice() {
            SetDirectSoundFactory([](IDirectSound** out) {
                *out = nullptr;
                return E_FAIL;
            });
        }
        ~NoDevice() { SetDirectSoundFactory(nullptr); }
    } noDevice;
    const struct {
        const char* game;
        const char* op;
        const char* cause;
    } rows[] = {
        {"AuthorLogNoDeviceSound", "[122 \"SE/NOPE.WAV\", 0, 0, 0]", "sound not found: SE/NOPE.WAV"},
        {"AuthorLogNoDeviceVoice", "[129 \"A01\", 0]", "sound not found: VOICE\\A01.OGG"},
        {"AuthorLogUnlistedVoice", "[129 \"ZZ01\", 0]", "voice not listed in VOICEINF.DAT: ZZ01"},
    };
    for (const auto& row : rows) {
        AuthorModeVariable on("1");
        SceneProgram scene(row.game, "", [&row](GameFolder& game) {
            MappedScene("*start\n\n" + std::string(row.op) + "\n")(game);
            testsupport::WriteFile(game.Game() + "SCRIPT\\VOICEINF.DAT",
                                   testsupport::CompileVoiceTable(".extension OGG\nA01 = A\n"));
        }, MainWithChannels());
        scene.App().AppCfg().bytes[kSoundEffectsOn] = 1;
        scene.App().AppCfg().bytes[kVoicesOn] = 1;
        scene.Play();
        EXPECT_EQ("SCRIPT\\SCENE.TOB: " + std::string(kSourceName) + ":3: " + row.cause + "\r\n", AuthorLog()) << row.game;
    }
}

// Any value of the variable turns author mode on but "0".
TEST(AuthorLogProgram, AnyValueButZeroTurnsItOn) {
    const struct {
        const char* value;
        const char* game;
        bool on;
    } rows[] = {{"yes-please", "AuthorLogValueLong", true}, {"0", "AuthorLogValueZero", false}};
    for (const auto& row : rows) {
        AuthorModeVariable variable(row.value);
        SceneProgram scene(row.game, "", MappedScene("*start\n[35 \"BG/FIELDX.ELG\", 0]\n"));
        scene.Play();
        EXPECT_EQ(row.on, AuthorLogExists()) << row.value;
        if (row.on) EXPECT_NE(std::string::npos, AuthorLog().find(":2: picture not found: BG/FIELDX.ELG")) << AuthorLog();
    }
}

// Two misspelled backgrounds shown in turn by a loop that waits a moment each time and runs until
// the frames end: each is written once, then counted, and the log stays small.
TEST(AuthorLogProgram, AFaultRepeatedInALoopIsCountedNotWrittenAgain) {
    AuthorModeVariable on("1");
    const std::string loop =
        "*start\n"
        "*again\n"
        "[35 \"BG/ONE.ELG\", 0]\n"
        "[35 \"BG/TWO.ELG\", 0]\n"
        "[20 30]\n"
        "[1 @again]\n";
    SceneProgram scene("AuthorLogLoop", "", MappedScene(loop), SceneMain(), nullptr, 300);
    scene.Play();
    ASSERT_GE(scene.frames, 300) << "the loop ran until the frames ended";
    const std::string place = "SCRIPT\\SCENE.TOB: " + std::string(kSourceName);
    const std::string one = place + ":3: picture not found: BG/ONE.ELG";
    const std::string two = place + ":4: picture not found: BG/TWO.ELG";
    const std::string log = AuthorLog();
    EXPECT_EQ(0u, log.find(one + "\r\n" + two + "\r\n" + "repeated 10 times: " + one + "\r\n")) << log;
    EXPECT_NE(std::string::npos, log.find("repeated 10 times: " + two + "\r\n")) << log;
    EXPECT_LT(log.size(), 1000u) << log;
}

// A quick save looks for the background's own thumbnail picture (SYS_ and the background's
// name), which a game need not have: its absence is no fault of the author's.
TEST(AuthorLogProgram, AQuickSaveWithoutAThumbnailPictureLogsNothing) {
    SavedStartupGlobals saved;
    AuthorModeVariable on("1");
    SceneProgram scene("AuthorLogQuickSave", "", MappedScene("*start\n[35 \"BG/FIELD.ELG\", 0]\nAAA\n[16]\n"));
    QuickSaveAndLoad quick(scene);
    int stage = 0;
    int settled = 0;
    scene.program.AddFrameHand([&] {
        TgsFrame* const frame = TgsFrame::Current();
        if (!frame || !frame->Screen()) return false;
        switch (stage) {
        case 0:  // the line waits for its click
            if (++settled < 10) return false;
            break;
        case 1:
            if (!quick.Step()) return false;
            return ReadToTheEnd(scene, stage);
        }
        ++stage;
        return false;
    });
    scene.Play();
    ExpectLoadedOnceAndEnded(scene);
    EXPECT_TRUE(AuthorLogExists());
    EXPECT_EQ("", AuthorLog());
}

// MAIN running a scene that is not there: the load fails with the command's answer 2, which MAIN
// sees, and the log names the scene at MAIN's line of the command.
TEST(AuthorLogProgram, NamesASceneMainRunsThatIsNotThereAtMainsLine) {
    AuthorModeVariable on("1");
    const std::string main =
        "cmd cmd:791, create, result\n"
        "; the scene the author misspelled\n"
        "cmd cmd:793, run, result\n"
        "stop\n"
        "ret\n"
        ".data\n"
        "result: .word 0x5A5A5A5A\n"
        "create: .word 0, 0, 0\n"
        "run: .word 0, scene\n"
        "scene: .text \"NOSUCH\"\n";
    SceneProgram scene(
        "AuthorLogMainScene", "[16]\n",
        [&main](GameFolder& game) {
            const std::string map = testsupport::SourceLinesFile("main.sob.txt", testsupport::AssembleSob(main).lines);
            testsupport::WriteFile(game.Game() + "SCRIPT\\MAIN.SOB.LINES",
                                   std::vector<std::uint8_t>(map.begin(), map.end()));
        },
        main);
    scene.Play();
    EXPECT_EQ(2u, scene.MainWord("result"));
    EXPECT_EQ("SCRIPT\\MAIN.SOB: main.sob.txt:3: scene not found: SCRIPT\\NOSUCH.TOB\r\n", AuthorLog());
}

// A jump to a scene that is not there names the scene's file and the jump's line; the scene and
// its map come from the game's archive, as make_demo_game packs them.
TEST(AuthorLogProgram, NamesAMissingSceneByTheJumpsLine) {
    AuthorModeVariable on("1");
    const std::string source = "*start\n[35 \"BG/FIELD.ELG\", 0]\n\n[8 _, \"NOWHERE\"]\n";
    SceneProgram scene("AuthorLogNoScene", "", [&source](GameFolder& game) {
        std::vector<testsupport::SourceLine> lines;
        testsupport::QpkWriter archive;
        archive.Add("SCENE.TOB", testsupport::CompileTgsScene(source, &lines), testsupport::QpkEntryOptions{true});
        const std::string map = testsupport::SourceLinesFile(kSourceName, lines);
        archive.Add("SCENE.TOB.LINES", std::vector<std::uint8_t>(map.begin(), map.end()),
                    testsupport::QpkEntryOptions{true});
        ASSERT_TRUE(archive.Write(game.Game() + "SCRIPT.QPK"));
        ASSERT_TRUE(DeleteFileA((game.Game() + "SCRIPT\\SCENE.TOB").c_str()));
    });
    scene.Play();
    EXPECT_EQ("SCRIPT\\SCENE.TOB: " + std::string(kSourceName) + ":4: scene not found: SCRIPT\\NOWHERE.TOB\r\n",
              AuthorLog());
}

// A command that refuses its arguments ends MAIN's run as an invalid script, as it did: the log
// names the command and MAIN's line.
TEST(AuthorLogProgram, NamesACommandRefusedInMainByItsLine) {
    AuthorModeVariable on("1");
    const std::string main =
        "; a point on a circle, written to a word that is no script memory\n"
        "cmd cmd:83, circle, result\n"
        "stop\n"
        "ret\n"
        ".data\n"
        "result: .word 0\n"
        "circle: .word 0, 0, 0, 0, 12345, 0\n";
    SceneProgram scene(
        "AuthorLogCommand", "[16]\n",
        [&main](GameFolder& game) {
            const std::string map = testsupport::SourceLinesFile("main.sob.txt", testsupport::AssembleSob(main).lines);
            testsupport::WriteFile(game.Game() + "SCRIPT\\MAIN.SOB.LINES",
                                   std::vector<std::uint8_t>(map.begin(), map.end()));
        },
        main);
    EXPECT_EQ(kStepInvalidScript, scene.Play());
    EXPECT_EQ("SCRIPT\\MAIN.SOB: main.sob.txt:2: command 83 refused its arguments\r\n", AuthorLog());
}

// A module MAIN calls that names a command the game does not have fails to link, as it did: the
// log names the command and the module's line where its map is beside it, else the offset of the
// word that names the command.
TEST(AuthorLogProgram, NamesAnUnknownCommandOfACalledModule) {
    const std::string main =
        "cmd cmd:0, call, result\n"
        "stop\n"
        "ret\n"
        ".data\n"
        "result: .word 0\n"
        "call: .word name\n"
        "name: .text \"SUB\"\n";
    // The assembler refuses a command the table does not have: the module's command fixup is
    // forged to name command 5000.
    const std::string sub = "; the author's slip\ncmd cmd:0, 0, 0\nret\n";
    const struct {
        bool mapped;
        const char* log;
    } rows[] = {
        {true, "SCRIPT\\SUB.SOB: sub.sob.txt:2: unknown command 5000\r\n"},
        {false, "SCRIPT\\SUB.SOB: offset 4: unknown command 5000\r\n"},
    };
    for (const auto& row : rows) {
        AuthorModeVariable on("1");
        SceneProgram scene(
            row.mapped ? "AuthorLogSubMapped" : "AuthorLogSub", "[16]\n",
            [&](GameFolder& game) {
                testsupport::SobModule module = testsupport::AssembleSob(sub);
                module.fixups[testsupport::kSobFixCommand].at(0).value = 5000;
                testsupport::WriteFile(game.Game() + "SCRIPT\\SUB.SOB", module.Sob0());
                if (!row.mapped) return;
                const std::string map = testsupport::SourceLinesFile("sub.sob.txt", module.lines);
                testsupport::WriteFile(game.Game() + "SCRIPT\\SUB.SOB.LINES",
                                       std::vector<std::uint8_t>(map.begin(), map.end()));
            },
            main);
        EXPECT_EQ(kStepCallFailed, scene.Play()) << row.log;
        EXPECT_EQ(row.log, AuthorLog());
    }
}

}  // namespace
}  // namespace gameapptest
