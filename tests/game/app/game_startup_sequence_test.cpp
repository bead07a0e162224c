// The game's start-up in the order of its steps: the formats and plug-ins it registers (read
// back from the hosts' lists), the base folder of the command line, the archives it mounts, the
// display bytes it fills and hands over; then the window-mode decision before the window, the
// devices after it, and what the exit reports. The test plug-ins are copied from beside the test
// program into the game's plugin folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "effects/objects/bg_anime_effect.h"
#include "framework/movie/movie_open.h"
#include "framework/sound/direct_sound_device.h"
#include "game/app/settings_records.h"
#include "game/script/script_files.h"
#include "graphics/sprites/canvas.h"
#include "graphics/sprites/sprite_list.h"
#include "graphics/surfaces/screen_core.h"
#include "scenario/interfaces/sob_message_player.h"
#include "scenario/ui/ui_panel.h"
#include "graphics/text/antialias_font.h"
#include "graphics/text/glyph_cache.h"
#include "tests/game/app/game_app_fixture.h"
#include "tests/graphics/pixel_configs.h"
#include "tests/support/fake_direct_sound.h"
#include "tools/content/qpk_writer.h"

namespace gameapptest {
namespace SORAHANE_TEST_FILE {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace AC = SettingsFiles::AppCfg;
namespace B3 = SettingsFiles::Block3;

// The folder of the test program, where the build puts the plug-ins.
std::string BuiltFolder() {
    // A null module handle asks Windows for the path of the running executable, so the result does
    // not depend on the current directory or on the base directory that GameFolder moves.
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder = path;
    // The + 1 keeps the trailing backslash, so callers append a file name directly:
    // "C:\out\tests.exe" gives "C:\out\". Without a backslash, npos + 1 wraps to 0 and the result
    // is an empty string.
    return folder.substr(0, folder.find_last_of('\\') + 1);
}

// Copies one built file to a full target path, under a new name if the target says so. The ASSERT
// leaves just this helper: the calling test is marked failed but goes on, so a missing file can
// bring further failures after this one.
void CopyBuilt(const std::string& built, const std::string& target) {
    // FALSE lets the copy overwrite a file that is already at the target.
    ASSERT_TRUE(CopyFileA((BuiltFolder() + built).c_str(), target.c_str(), FALSE)) << built;
}

// Every family's test plug-in, and one refused variant of the image, archive and sound families.
void FillPluginFolder(const std::string& program) {
    // CreateDirectoryA makes one level per call, so the program folder comes before its plugin
    // folder. The results are not looked at, because the folder usually exists already from
    // WriteFiles; a folder that could not be made shows up as a failed copy below.
    CreateDirectoryA(program.c_str(), nullptr);
    CreateDirectoryA((program + "plugin").c_str(), nullptr);
    // The null_loader, null_decoder and null_object files are the refused variants. The tests
    // count on their absence from the hosts' lists, so adding a plug-in here that is accepted
    // changes the record counts expected by the tests that call this helper.
    for (const char* name :
         {"test_image.GLL", "test_image_null_loader.GLL", "test_archive.ADL", "test_archive_null_decoder.ADL",
          "test_sound.SLL", "test_sound_null_object.SLL", "test_spi_image.SPI", "test_spi_archive.SPI",
          "test_effect.DCP", "test_transition.TCP"})
        CopyBuilt(name, program + "plugin\\" + name);
}

// Writes APP_CFG.DAT from the default block after `change` has edited it, so a test names just the
// bytes it cares about. It has to run before the start-up that reads the file;
// GameFolder::WriteFiles does not write this file, so the order of those two does not matter.
void WriteAppCfg(const GameFolder& game, const std::function<void(Bytes&)>& change) {
    Bytes block = testsupport::DefaultAppCfgBlock();
    change(block);
    testsupport::WriteFile(game.Game() + "SAVEDATA\\APP_CFG.DAT", testsupport::BuildAppCfgFile(block));
}

// Runs one start-up per row with the same plug-ins and a different kqvorbis.dll situation, so the
// image and archive lists must come out the same while the sound list varies.
TEST(GameStartupSequence, RegistersFormatsPluginsAndEffectsInOrder) {
    const struct {
        const char* name;
        const char* kqvorbis;  // copied beside the program as kqvorbis.dll; empty: none
        bool ogg;
    } cases[] = {
        {"no kqvorbis.dll: silent", "", false},
        {"kqvorbis.dll: OGG first", "kqvorbis.dll", true},
        {"a kqvorbis.dll lacking an export: silent", "kqvorbis_no_read.dll", false},
    };
    int serial = 0;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The serial number gives each row its own title, and so its own save folders; settings
        // saved by one row cannot leak into the next.
        GameFolder game("Order" + std::to_string(serial++));
        game.WriteFiles();
        FillPluginFolder(game.Game());
        // An empty string means no copy. The variant lacking an export is copied under the plain
        // name too, so the start-up finds a DLL to load and has to turn it down for its contents.
        if (*row.kqvorbis) CopyBuilt(row.kqvorbis, game.Game() + "kqvorbis.dll");
        GameApp app(game);
        Application& a = *app.app;
        ASSERT_EQ(0, a.Startup());
        EXPECT_TRUE(app.Boxes().empty());

        const auto& images = a.ImageLoaders().Records();
        // An ASSERT rather than an EXPECT, because the lines below index the records. The count is
        // two built-in formats plus two accepted plug-ins, and it also shows that
        // test_image_null_loader.GLL was left out.
        ASSERT_EQ(4u, images.size()) << "ELG, BMP, the GLL, the SPI image adapter";
        EXPECT_EQ(2, images[0].type);
        EXPECT_EQ("ELG format", images[0].typeString);
        EXPECT_EQ(std::vector<std::string>{"ELG"}, images[0].extensions);
        EXPECT_EQ(1, images[1].type);
        EXPECT_EQ("Bitmap format", images[1].typeString);
        // A null library marks a format built into the program; a record that came from a plug-in
        // file holds its module.
        EXPECT_EQ(nullptr, images[0].library);
        EXPECT_NE(nullptr, images[2].library);
        EXPECT_EQ(5, images[3].type);

        const auto formats = a.FileSystem().Formats();
        // The same pattern as the images: the built-in QPK comes first, then the plug-ins, with
        // the null_decoder variant missing from the count.
        ASSERT_EQ(3u, formats.size()) << "QPK, the ADL, the SPI archive adapter";
        EXPECT_EQ(1, formats[0].type);
        EXPECT_STREQ("QPK format", formats[0].typeString);
        EXPECT_EQ(nullptr, formats[0].library);
        EXPECT_NE(nullptr, formats[1].library);

        const auto& sounds = a.SoundDecoders().Records();
        // With a usable kqvorbis.dll the list is OGG then the SLL, otherwise the SLL alone. Either
        // way the last record is the plug-in's, which is why the module check below uses back().
        ASSERT_EQ(row.ogg ? 2u : 1u, sounds.size());
        if (row.ogg) {
            EXPECT_EQ(2, sounds[0].type);
            EXPECT_STREQ("Ogg Vorbis format", sounds[0].typeString);
            EXPECT_EQ(std::vector<std::string>{"OGG"}, sounds[0].extensions);
        }
        EXPECT_NE(nullptr, sounds.back().module) << "the SLL comes after the built-in";

        // The effects' and transitions' plug-ins stay unloaded.
        EXPECT_TRUE(a.Transitions().Modules().empty());
        EXPECT_TRUE(a.Effects().Modules().empty());
        // The busy counter reaches the effects.
        ASSERT_NE(nullptr, g_effectBeginHook);
        ASSERT_NE(nullptr, g_effectEndHook);
        // The hooks are plain global function pointers, called here as an effect would call them.
        // The count goes from 0 to 1 and back to 0, so the pair must stay balanced for whatever
        // reads the busy count afterwards.
        g_effectBeginHook();
        EXPECT_EQ(1, BusyCount());
        g_effectEndHook();
        EXPECT_EQ(0, BusyCount());
    }
}

TEST(GameStartupSequence, BuiltinTransitionsMakeTheirObjectsAndBuiltEffectsTheirs) {
    GameFolder game("Builtins");
    game.WriteFiles();
    GameApp app(game);
    Application& a = *app.app;
    ASSERT_EQ(0, a.Startup());
    // Expected names with their categories, in registration order. The loop compares by index, so
    // inserting a transition in the middle of the program's list means inserting it at the same
    // place here.
    const std::vector<std::pair<std::string, int>> transitions = {
        {"cross", 0}, {"rule", 0}, {"scroll", 0}, {"wave", 0}, {"mosaic", 1}, {"rotaxis", 1}, {"trans", 1}, {"tone", 2},
        {"quake", 2}, {"zoomflip", 1}, {"rotcenter", 1}, {"addsub", 0}, {"hblur", 1}, {"ripple", 0}};
    const struct {
        const char* name;
        int category;
        bool assist;
    } effects[] = {
        {"bg_zoom", 0, true},  {"bg_rot", 0, false},  {"bg_blur", 0, true},    {"bg_rast", 0, false},
        {"bg_haze", 0, false}, {"bg_loop", 0, false}, {"bg_cross", 0, false},  {"bg_panime", 0, true},
        {"sp_panime", 1, true}, {"bg_anime", 0, true},
    };
    const auto& t = a.Transitions().Entries();
    ASSERT_EQ(transitions.size(), t.size());
    for (std::size_t i = 0; i < t.size(); ++i) {
        EXPECT_EQ(transitions[i].first, t[i].name);
        EXPECT_EQ(transitions[i].second, t[i].category) << t[i].name;
        // CreateByName hands over an object that the test has to release. Its Kind() must repeat
        // the category of the list entry, so the two places that state it cannot drift apart.
        TransCallback* made = a.Transitions().CreateByName(t[i].name);
        ASSERT_NE(nullptr, made) << t[i].name;
        EXPECT_STREQ(t[i].name, made->Name());
        EXPECT_EQ(transitions[i].second, made->Kind()) << t[i].name;
        ReleaseObject(made);
    }
    // The effects built so far, with their kinds.
    const std::map<std::string, std::int32_t> builtKinds = {
        {"sp_panime", 14001}, {"bg_zoom", 14000}, {"bg_rot", 14000},  {"bg_blur", 14000},
        {"bg_rast", 14000},   {"bg_haze", 14000}, {"bg_loop", 14000}, {"bg_cross", 14000},
        {"bg_panime", 14000}, {"bg_anime", 15000},
    };
    const auto& e = a.Effects().Entries();
    ASSERT_EQ(std::size(effects), e.size());
    for (std::size_t i = 0; i < e.size(); ++i) {
        SCOPED_TRACE(effects[i].name);
        EXPECT_STREQ(effects[i].name, e[i].name);
        EXPECT_EQ(effects[i].category, e[i].category);
        // An effect has either both assist functions or neither. When it has them they must be two
        // different functions, which catches one pointer registered twice.
        EXPECT_EQ(effects[i].assist, e[i].assist != nullptr);
        EXPECT_EQ(effects[i].assist, e[i].assist2 != nullptr);
        if (effects[i].assist) {
            EXPECT_NE(e[i].assist, e[i].assist2);
        }
        EffectObject* made = a.Effects().CreateByName(e[i].name);
        // The kind is looked up by name in a separate table because it is not the category:
        // sp_panime has category 1 and kind 14001, while bg_anime has category 0 and kind 15000.
        const auto built = builtKinds.find(e[i].name);
        if (built != builtKinds.end()) {
            ASSERT_NE(nullptr, made);
            EXPECT_STREQ(e[i].name, made->Name());
            EXPECT_EQ(built->second, made->Kind());
            EXPECT_EQ(effects[i].category, made->Category());
            ReleaseObject(made);
        } else {
            EXPECT_EQ(nullptr, made) << "not built yet";
        }
    }
    // An adapter takes any arguments and passes them on: a null screen has no buffer.
    using ThreeArguments = std::int32_t(XM_CDECL*)(std::int32_t, std::int32_t, std::int32_t);
    // The lookup yields an untyped function, so the test casts it to a form taking plain integers.
    // The first 0 arrives as the null screen, and the -1 shows that the call reached the effect's
    // own check.
    EXPECT_EQ(-1, reinterpret_cast<ThreeArguments>(a.Effects().FindAssistFunc("bg_zoom"))(0, 2, 3));
    // bg_anime's forwarder hands its words to the pointer form.
    using OneArgument = std::int32_t(XM_CDECL*)(std::int32_t);
    // A non-zero word turns the catch-up flag on and 0 turns it off again. The second call also
    // leaves this global flag off for the tests that follow.
    EXPECT_EQ(0, reinterpret_cast<OneArgument>(a.Effects().FindAssistFunc("bg_anime"))(7));
    EXPECT_TRUE(AnimeCatchUp());
    EXPECT_EQ(0, reinterpret_cast<OneArgument>(a.Effects().FindAssistFunc("bg_anime"))(0));
    EXPECT_FALSE(AnimeCatchUp());
}

// Settings files naming the game `title` in `folder` (with a trailing backslash).
void WriteGameFiles(const std::string& folder, const std::string& title) {
    // Writes the same three files as GameFolder::WriteFiles, but into a folder of the caller's
    // choice. It touches neither the base directory nor a GameFolder's members, which lets a
    // second game exist beside the first.
    testsupport::WriteFile(folder + "SCRIPT\\QL_APP.SYS", testsupport::BuildAppSysFile(testsupport::DefaultAppSysRecord()));
    testsupport::WriteFile(folder + "SCRIPT\\QL_APP.INF", testsupport::BuildAppInfFile(1, 0, 0, {title, "Product"}));
    testsupport::UserCfgBlocks user = testsupport::DefaultUserCfg();
    // The same input choice as in GameFolder's constructor: window messages, so the start does not
    // depend on the machine's devices.
    user.blocks[0][16] = 2;
    testsupport::WriteFile(folder + "USER.CFG", testsupport::BuildUserCfgFile(user));
}

TEST(GameStartupSequence, BaseFolderOfTheCommandLine) {
    const struct {
        const char* name;
        const char* line;  // %O the other folder, %M a missing one (no trailing backslash)
        bool other;
    } cases[] = {
        {"no argument", "", false},
        {"quoted folder with a blank", "/L \"%O\"", true},
        {"blanks before an unquoted folder", "/L   %O", true},
        {"lower case, no blank", "/l%O", true},
        {"blanks after the folder", "/L %O  ", true},
        {"an unclosed quote", "/L \"%O", true},
        {"a missing folder keeps the program folder", "/L \"%M\"", false},
        {"nothing after /L", "/L", false},
        {"another switch", "/X %O", false},
    };
    int serial = 0;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        GameFolder game("ProgramGame" + std::to_string(serial++));
        game.WriteFiles();
        FillPluginFolder(game.Game());
        // The blank in the folder name matters to the unquoted rows as well: "/L %O" becomes a
        // path ending in "\My Game", so a parser that stopped at the first blank would miss the
        // folder.
        const std::string other = game.folder.File("My Game");
        // The other folder gets settings files but no plug-ins. A plug-in scan run after the move
        // would therefore find just the two built-in image formats, not the four expected below.
        WriteGameFiles(other + "\\", "OtherGame");
        std::string line = row.line;
        for (const auto& [mark, folder] : {std::pair<std::string, std::string>{"%O", other},
                                           {"%M", game.folder.File("missing")}}) {
            // Each mark is replaced once, and a row without it is left alone. For the first quoted
            // row, /L "%O" turns into /L "<other folder>" with the quotes kept.
            const std::size_t at = line.find(mark);
            if (at != std::string::npos) line.replace(at, 2, folder);
        }
        GameApp app(game);
        // The argument is the string's own writable buffer. `line` is declared ahead of `app`, so
        // it outlives the application; it must not be changed or reallocated until the pointer is
        // cleared at the end of the row.
        app.app->SetCommandLine(line.data());
        ASSERT_EQ(0, app.app->Startup());
        // The expected base ends in a backslash although no row's folder does, so the start-up has
        // to add it. It must also drop the trailing blanks and the quotes. GameFolder's destructor
        // puts the earlier base directory back.
        EXPECT_EQ(row.other ? other + "\\" : game.Game(), GetBaseDirectory());
        // The two games have different titles, so the title tells which folder's description was
        // read: the settings must be loaded after the base folder has moved.
        EXPECT_EQ(row.other ? "OtherGame" : game.title, app.app->Title());
        // The plug-in scans ran in the program folder before the base folder moved.
        EXPECT_EQ(4u, app.app->ImageLoaders().Records().size());
        app.app->SetCommandLine(nullptr);
    }
}

// Checks which archive wins for one file name and how many get mounted. The numbered patches are
// tried in sequence and the first missing or damaged one ends the sequence: with PATCH and PATCH3
// but no PATCH2, just PATCH and SCRIPT are mounted, giving 2.
TEST(GameStartupSequence, MountsLetPatchesWin) {
    // One bit per file to put in the game folder, so a row states its set with |. A row with
    // kDamagedPatch2 leaves out kPatch2, as both write PATCH2.QPK.
    enum : unsigned { kPatch = 1, kPatch2 = 2, kPatch3 = 4, kScript = 8, kDamagedPatch2 = 16, kPlain = 32 };
    const struct {
        const char* name;
        unsigned files;
        const char* read;
        std::int32_t mounts;
    } cases[] = {
        {"every archive: PATCH3 over PATCH2 over PATCH over SCRIPT", kPatch | kPatch2 | kPatch3 | kScript, "patch3", 4},
        {"PATCH2 missing: PATCH3 never mounted", kPatch | kPatch3 | kScript, "patch", 2},
        {"PATCH missing: no PATCH%d tried", kPatch2 | kPatch3 | kScript, "script", 1},
        {"a damaged PATCH2 stops like a gap", kPatch | kDamagedPatch2 | kPatch3 | kScript, "patch", 2},
        {"a plain file beats every archive", kPatch | kPatch2 | kPatch3 | kScript | kPlain, "plain", 4},
        {"SCRIPT.QPK alone, its entries under SCRIPT\\", kScript, "script", 1},
        {"no archive", 0, nullptr, 0},
    };
    int serial = 0;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        GameFolder game("Mounts" + std::to_string(serial++));
        game.WriteFiles();
        // The patches address their entries from the game folder, SCRIPT.QPK from SCRIPT\.
        const struct {
            unsigned bit;
            const char* file;
            const char* entry;
            const char* content;
        } archives[] = {
            {kPatch, "PATCH.QPK", "SCRIPT\\A.TXT", "patch"},
            {kPatch2, "PATCH2.QPK", "SCRIPT\\A.TXT", "patch2"},
            {kPatch3, "PATCH3.QPK", "SCRIPT\\A.TXT", "patch3"},
            {kScript, "SCRIPT.QPK", "A.TXT", "script"},
        };
        for (const auto& archive : archives) {
            if ((row.files & archive.bit) == 0) continue;
            testsupport::QpkWriter qpk;
            // The content names the archive it came from, so the text read back says directly
            // which mount answered.
            qpk.Add(archive.entry, archive.content);
            ASSERT_TRUE(qpk.Write(game.Game() + archive.file));
        }
        // The damaged file exists under the right name but is no QPK, so it gets past a test for
        // existence and fails when it is opened as an archive.
        if (row.files & kDamagedPatch2) testsupport::WriteFile(game.Game() + "PATCH2.QPK", std::string("not an archive"));
        if (row.files & kPlain) testsupport::WriteFile(game.Game() + "SCRIPT\\A.TXT", std::string("plain"));
        GameApp app(game);
        ASSERT_EQ(0, app.app->Startup());
        EXPECT_TRUE(app.Boxes().empty());
        VirtualFileSystem& vfs = app.app->FileSystem();
        EXPECT_EQ(row.mounts, vfs.MountCount());
        // Asks for the archive behind each counted mount, so that a mount counted without an
        // archive would be noticed.
        for (std::int32_t i = 0; i < row.mounts; ++i) EXPECT_NE(nullptr, vfs.GetMountArchive(-2, i));
        std::vector<std::uint8_t> read;
        // No row file holds A.TXT here, so the read must fail rather than return an empty buffer;
        // the content checks below do not apply to this row.
        if (row.read == nullptr) {
            EXPECT_FALSE(ReadWholeFile("SCRIPT\\A.TXT", read));
            continue;
        }
        ASSERT_TRUE(ReadWholeFile("SCRIPT\\A.TXT", read));
        EXPECT_EQ(row.read, std::string(read.begin(), read.end()));
        EXPECT_FALSE(ReadWholeFile("A.TXT", read)) << "SCRIPT.QPK's entries are not in the game folder";
    }
}

// A stored 0 means that no choice was made yet and is filled in at the start; 1 and 2 are the
// player's choices and must survive on each Windows version.
TEST(GameStartupSequence, DisplayBytesFilledByWindowsVersion) {
    for (const DWORD major : {5u, 6u, 10u}) {
        for (const std::uint8_t value : {0, 1, 2}) {
            SCOPED_TRACE("Windows " + std::to_string(major) + ", bytes " + std::to_string(value));
            GameFolder game("DisplayBytes" + std::to_string(major) + "_" + std::to_string(value));
            game.WriteFiles();
            WriteAppCfg(game, [value](Bytes& b) {
                b[AC::kDirectDrawResolution] = value;
                b[AC::kEnlargedMethod] = value;
                // The values 1, 0, 7, 0 show that a flag counts as set for a non-zero byte, not
                // just for 1.
                b[AC::kEnlargedFlags] = 1;
                b[AC::kEnlargedFlags + 1] = 0;
                b[AC::kEnlargedFlags + 2] = 7;
                b[AC::kEnlargedFlags + 3] = 0;
            });
            GameApp app(game);
            // The version is read when the Application is constructed, and GameApp has already
            // built one. Without the Remake the start-up would still see the version from before
            // this line.
            app.parts.system.SetVersion(VER_PLATFORM_WIN32_NT, major, 1, 7600, "");
            app.Remake();
            Application& a = *app.app;
            ASSERT_EQ(0, a.Startup());
            // The expected value traced: a stored 0 becomes 1 on Windows 6 and 2 on Windows 5 and
            // 10, while a stored 1 or 2 stays as it is.
            const std::uint8_t filled = value != 0 ? value : (major == 6 ? 1 : 2);
            EXPECT_EQ(filled, a.AppCfg().bytes[AC::kDirectDrawResolution]);
            EXPECT_EQ(filled, a.AppCfg().bytes[AC::kEnlargedMethod]);
            // The resolution byte becomes a yes or no: 2 lists the modes through DirectDraw, 1
            // does not.
            EXPECT_EQ(filled == 2, a.Choices().enumerateThroughDirectDraw);
            EXPECT_EQ(filled, a.Choices().enlargedMethod);
            EXPECT_EQ(filled, a.MethodAtLoad());
            const bool flags[4] = {true, false, true, false};
            for (int i = 0; i < 4; ++i) EXPECT_EQ(flags[i], a.Choices().enlargedFlags[i]) << i;
        }
    }
}

TEST(GameStartupSequence, DisplaySettingsReachTheScreenDevice) {
    struct Row {
        const char* name;
        std::uint8_t resolution, throughDirectDraw, monitor, method, flags[4], depth;
        bool change, direct;
        std::uint8_t expectedDepth;
    };
    const Row rows[] = {
        {"defaults", 0, 1, 0, 1, {0, 1, 1, 0}, 32, false, false, 32},
        {"mode change through DirectDraw on monitor 2", 1, 2, 2, 3, {1, 0, 0, 1}, 16, true, true, 16},
        {"a depth that is no bit count", 0, 1, 0, 2, {0, 0, 0, 0}, 3, false, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The title is built from the row name's first letter and its method, giving d1, m3 and a2
        // at the end. A new row needs a combination not used yet, or it shares save folders with
        // another.
        GameFolder game(std::string("DisplaySettings") + row.name[0] + std::to_string(row.method));
        // The depth belongs to USER.CFG, so it has to be set before WriteFiles; the other bytes of
        // the row go into APP_CFG.DAT through WriteAppCfg.
        game.user.blocks[1][1] = row.depth;
        game.WriteFiles();
        WriteAppCfg(game, [&row](Bytes& b) {
            b[AC::kFullScreenResolution] = row.resolution;
            b[AC::kDirectDrawResolution] = row.throughDirectDraw;
            b[AC::kMonitor] = row.monitor;
            b[AC::kEnlargedMethod] = row.method;
            for (int i = 0; i < 4; ++i) b[AC::kEnlargedFlags + i] = row.flags[i];
        });
        GameApp app(game);
        ASSERT_EQ(0, app.app->Startup());
        // The fake screen records what the start-up handed to it. The counter in the next check
        // makes sure that this happened once, so a later call cannot have replaced the values seen
        // here.
        const ScreenDisplaySettings& s = app.parts.screen.displaySettings;
        EXPECT_EQ(1, app.parts.screen.displaySettingsTaken);
        EXPECT_EQ(row.change, s.changeResolution);
        // The byte is 1 or 2 rather than 0 or 1, and just 2 means DirectDraw. No row uses 0,
        // because the start-up would fill it by Windows version and blur the result.
        EXPECT_EQ(row.direct, s.throughDirectDraw);
        EXPECT_EQ(row.monitor, s.monitorChoice);
        EXPECT_EQ(row.method, s.enlargedMethod);
        EXPECT_EQ(row.flags[0] != 0, s.methodAlsoInWindow);
        EXPECT_EQ(row.flags[1] != 0, s.powerOfTwoTextures);
        EXPECT_EQ(row.flags[2] != 0, s.smoothScaling);
        EXPECT_EQ(row.flags[3] != 0, s.transferThroughDc);
        // A depth of 16 or 32 passes through unchanged; the row's 3 is no bit count and arrives as
        // 0.
        EXPECT_EQ(row.expectedDepth, s.depth);
        EXPECT_EQ(app.app->Settings().windowX, s.windowRect.left);
        // The rectangle's width is compared, not its right edge, so the check holds wherever the
        // stored settings place the window.
        EXPECT_EQ(app.app->Description().gameWidth, s.windowRect.right - s.windowRect.left);
    }
}

TEST(GameStartupSequence, OnExitResetsTheDisplayChoicesAndReportsFatalErrors) {
    const struct {
        const char* name;
        std::int32_t code;
        std::uint8_t fatal;
        bool reset;
        const char* message;
    } cases[] = {
        {"code 12 resets the display choices", kStartScreenModeFailed, 0, true, nullptr},
        {"another code keeps them", kStartDevicesFailed, 0, false, nullptr},
        {"fatal byte 1", 0, 1, false, "描画オブジェクトのリストアに失敗"},
        {"fatal byte 2", 0, 2, false, "画面モード切替に失敗"},
    };
    int serial = 0;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        GameFolder game("OnExit" + std::to_string(serial++));
        game.WriteFiles();
        GameApp app(game);
        Application& a = *app.app;
        ASSERT_EQ(0, a.Startup());
        // Besides the four bytes that a failed screen mode resets (43, 46, 63 and 66), their
        // neighbours are filled with 9 too, so a reset that writes one byte too far is seen.
        for (int at : {42, 43, 46, 47, 62, 63, 66, 67}) a.UserCfg().block1[at] = 9;
        a.fatalError = row.fatal;
        // BeforeExit is called directly with the row's code, so no failing start has to be staged.
        // The code and the fatal byte are varied apart: the code decides the reset, the fatal byte
        // the message box.
        a.BeforeExit(row.code);
        for (int at : {43, 46, 63, 66}) {
            EXPECT_EQ(row.reset ? 0 : 9, a.UserCfg().block1[at]) << at;
        }
        for (int at : {42, 47, 62, 67}) EXPECT_EQ(9, a.UserCfg().block1[at]) << at;
        if (row.message == nullptr) {
            EXPECT_TRUE(app.Boxes().empty());
        } else {
            ASSERT_EQ(1u, app.Boxes().size());
            EXPECT_EQ(row.message, app.Boxes()[0].text);
        }
    }
}

// Serves as the DirectSound factory on a machine without a sound driver: it clears the out pointer
// and returns a failing HRESULT, so callers get both signs of failure.
HRESULT NoDirectSound(IDirectSound** out) {
    *out = nullptr;
    return DSERR_NODRIVER;
}

// A game started through the framework's whole start-up with the fake screen and, unless asked
// otherwise, an in-memory DirectSound.
struct StartedGameWindow {
    // The member order carries the lifetimes: GameApp keeps a reference to `game` in its
    // special-folder callback, so `game` is declared first and destroyed last.
    GameFolder game;
    testsupport::FakeDirectSound sound;
    // Held by pointer because the application must be made after the DirectSound factory is chosen
    // in the constructor body, and must be gone before the fake is uninstalled in the destructor.
    std::unique_ptr<GameApp> app;
    std::int32_t start = -1;
    StartedGameWindow(const std::string& title, const std::function<void(GameFolder&, GameApp&)>& prepare,
                      bool directSound = true)
        : game(title) {
        game.appSys[18] = 0;
        if (directSound) sound.Install();
        else SetDirectSoundFactory(NoDirectSound);
        app = std::make_unique<GameApp>(game);
        // `prepare` runs after the application is made and before the files are written. Changes
        // to the GameFolder therefore reach the files by themselves, but a change to app.sources
        // takes effect just when `prepare` calls Remake.
        if (prepare) prepare(game, *app);
        game.WriteFiles();
        start = app->Initialize();
    }
    // The order matters: the exit gets the start's own result code, the application is destroyed
    // with its sound objects, and then the fake factory is removed. It runs after failed starts
    // too, so Exit has to cope with a start that ended early.
    ~StartedGameWindow() {
        App().Exit(start);
        app.reset();
        testsupport::FakeDirectSound::Uninstall();
    }
    Application& App() { return *app->app; }
    std::vector<apptest::ShownBox>& Boxes() { return app->Boxes(); }
};

TEST(GameStartDevices, FailuresEndTheStartWithCode13) {
    const struct {
        const char* name;
        std::function<void(GameFolder&, GameApp&)> prepare;
        const char* message;
    } cases[] = {
        {"no keyboard or mouse", [](GameFolder& g, GameApp&) { g.user.blocks[0][16] = 9; }, "入力デバイスの初期化に失敗"},
        {"no action map", [](GameFolder&, GameApp& a) { a.sources.startup.failActionMap = true; a.Remake(); },
         "仮想入力デバイスの作成に失敗"},
    };
    int serial = 0;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The whole start-up runs, window included, and the failure comes from the devices after
        // it. The row's `prepare` breaks one device step, so one message box is expected and no
        // action map may be left behind.
        StartedGameWindow w("DeviceFailure" + std::to_string(serial++), row.prepare);
        EXPECT_EQ(kStartDevicesFailed, w.start);
        ASSERT_EQ(1u, w.Boxes().size());
        EXPECT_EQ(row.message, w.Boxes()[0].text);
        EXPECT_EQ(nullptr, w.App().Actions());
    }
}

TEST(GameStartDevices, DefaultBindingsAndTheSettingsBindings) {
    // Declared before the game window, so it outlives the callbacks in the application's sources
    // that write to it.
    std::vector<std::string> applied;
    StartedGameWindow w("Bindings", [&applied](GameFolder&, GameApp& a) {
        a.sources.startup.applyKeyboardBindings = [&applied](ActionMap& map) {
            // The number of keys bound to action 0 is noted at the moment of the call. "keys 1"
            // therefore proves that the default bindings were already in place when the settings'
            // bindings were applied.
            applied.push_back("keys " + std::to_string(map.BindingCount(0, 0)));
        };
        a.sources.startup.applyPadAndMouseBindings = [&applied](ActionMap&) { applied.push_back("pad and mouse"); };
        a.Remake();
    });
    ASSERT_EQ(0, w.start);
    ActionMap* map = w.App().Actions();
    ASSERT_NE(nullptr, map);
    EXPECT_EQ(20u, map->ActionCount());
    // Expected key codes for actions 0 to 5, in binding order. Action 4 has two keys, 28 and 156,
    // and the loop checks that 28 is the first of them.
    const std::vector<std::vector<std::uint8_t>> keys = {{200}, {208}, {203}, {205}, {28, 156}, {1}};
    for (std::size_t action = 0; action < keys.size(); ++action) {
        SCOPED_TRACE(action);
        ASSERT_EQ(static_cast<std::int32_t>(keys[action].size()), map->BindingCount(action, 0));
        for (std::size_t i = 0; i < keys[action].size(); ++i) {
            std::uint8_t code = 0;
            ASSERT_EQ(0, map->GetBinding(action, 0, i, &code, nullptr));
            EXPECT_EQ(keys[action][i], code);
        }
        // No joystick was opened: the direction bindings were refused.
        EXPECT_EQ(static_cast<std::int32_t>(keys[action].size()), map->BindingCount(action, -1));
    }
    // The remaining actions, 6 to 19, exist in the map but start without a binding on any device.
    for (std::int32_t action = 6; action < 20; ++action) EXPECT_EQ(0, map->BindingCount(action, -1)) << action;
    EXPECT_EQ((std::vector<std::string>{"keys 1", "pad and mouse"}), applied) << "after the defaults, in order";
    EXPECT_TRUE(w.Boxes().empty());
}

TEST(GameStartDevices, CacheSizesAndDeviceOptions) {
    const struct {
        std::uint8_t cacheByte;
        std::int32_t megabytes;
        std::uint16_t glyphs;
        std::uint8_t canvas;
    } cases[] = {{0, -1, 512, 1}, {1, 0, 300, 0}, {2, 4, 1, 1}, {3, 8, 65535, 0}};
    // The starts below overwrite these two globals, so their values are kept here and put back
    // after the loop for the tests that follow.
    const std::uint16_t savedGlyphs = GlyphCacheDefaultCapacity;
    const bool savedStrips = g_stripRedraw;
    int serial = 0;
    for (const auto& row : cases) {
        SCOPED_TRACE("cache byte " + std::to_string(row.cacheByte));
        StartedGameWindow w("CacheSizes" + std::to_string(serial++), [&row](GameFolder& g, GameApp&) {
            g.user.blocks[2][B3::kImageCache] = row.cacheByte;
            // The glyph count is stored low byte first: 300 is 0x012C, so the first byte gets 44
            // and the second 1. The rows 1 and 65535 try both ends of the non-zero range.
            g.user.blocks[2][B3::kGlyphCache] = row.glyphs & 0xFF;
            g.user.blocks[2][B3::kGlyphCache + 1] = row.glyphs >> 8;
            g.user.blocks[2][B3::kScriptOption] = 1 - row.canvas;
            g.user.blocks[2][B3::kCanvasOption] = row.canvas;
        });
        ASSERT_EQ(0, w.start);
        MEMORYSTATUS memory = {};
        memory.dwLength = sizeof(memory);
        GlobalMemoryStatus(&memory);
        // The limit depends on the machine's physical memory, so it is worked out here with the
        // program's own function from the row's megabytes. What is tested is the step from the
        // stored byte to the megabytes: 2 gives 4 and 3 gives 8.
        EXPECT_EQ(ImageLoaderHost::ChooseCacheLimit(row.megabytes, memory.dwTotalPhys),
                  w.App().ImageLoaders().Cache().Limit());
        EXPECT_EQ(row.glyphs, GlyphCacheDefaultCapacity);
        // Byte 16 decides; byte 14 (set the other way) does not reach the canvas.
        EXPECT_EQ(row.canvas != 0, g_stripRedraw);
        EXPECT_EQ(&w.App().ImageLoaders(), g_imageLoaderHost);
    }
    GlyphCacheDefaultCapacity = savedGlyphs;
    g_stripRedraw = savedStrips;
}

TEST(GameStartDevices, QmxglAndTheMovieDllsFromTheProgramFolder) {
    // This makes 253 characters, and the nine of "qmxgl.dll" already bring it past MAX_PATH, which
    // is 260. No such folder is created, and the start must carry on as if the DLLs were absent.
    const std::string longFolder = "C:\\" + std::string(250, 'q');
    const std::vector<std::pair<std::string, std::string>> allMovieDlls = {
        {"DS_PRIM.DLL", "DS_PRIM.DLL"}, {"DS_SPRITE.DLL", "DS_SPRITE.DLL"}, {"DS_MOVIE.DLL", "DS_MOVIE.DLL"}};
    const struct {
        const char* name;
        const char* qmxgl;  // copied as qmxgl.dll; empty: none
        bool longFolder;
        std::uint8_t directShow;
        std::uint8_t sprites;  // block 1 byte 5
        std::uint8_t option;   // block 3 byte 8
        std::vector<std::pair<std::string, std::string>> movieDlls;  // built file, copied as
        bool bound;
        bool prim, sprite, window;  // holders kept
    } cases[] = {
        {"no qmxgl, no DirectShow", "", false, 0, 0, 0, allMovieDlls, false, false, false, false},
        {"qmxgl, DS_PRIM", "fake_qmxgl.dll", false, 1, 0, 1, allMovieDlls, true, true, false, true},
        {"a refusing qmxgl, DS_SPRITE", "fake_qmxgl_null.dll", false, 1, 1, 0, allMovieDlls, false, false, true, true},
        {"DS_PRIM of version 0x10000, DS_MOVIE missing", "", false, 1, 0, 1,
         {{"movie_variants\\prim_old_version\\DS_PRIM.DLL", "DS_PRIM.DLL"}}, false, false, false, false},
        {"DS_MOVIE without GetDllVersion", "", false, 1, 1, 1,
         {{"DS_SPRITE.DLL", "DS_SPRITE.DLL"}, {"movie_variants\\movie_no_version\\DS_MOVIE.DLL", "DS_MOVIE.DLL"}},
         false, false, true, false},
        {"names too long for a path count as absent", "", true, 1, 0, 1, {}, false, false, false, false},
    };
    const std::uint8_t savedOption = g_movieObjectOption;
    int serial = 0;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The temporary folder is declared outside the inner scope so that it outlives the
        // application: Windows does not delete a DLL file while it is loaded.
        testsupport::TempFolder program;
        if (*row.qmxgl) CopyBuilt(row.qmxgl, program.File("qmxgl.dll"));
        // The second name of the pair is the one the program looks for. Variants from
        // movie_variants are copied under the regular names, so the start-up loads them and then
        // judges their version.
        for (const auto& dll : row.movieDlls) CopyBuilt(dll.first, program.File(dll.second));
        const std::string folder = row.longFolder ? longFolder : program.Path();
        {
            // The inner scope destroys the application before the checks after it, which look at
            // what remains once the application has gone.
            StartedGameWindow w("ProgramDlls" + std::to_string(serial++), [&](GameFolder& g, GameApp& a) {
                g.user.blocks[2][B3::kDirectShow] = row.directShow;
                g.user.blocks[2][B3::kMovieOption] = row.option;
                // Picks which movie DLL is wanted: 0 leads to DS_PRIM and 1 to DS_SPRITE. The rows
                // that ship all three DLLs show that the other one is not kept.
                g.user.blocks[0][5] = row.sprites;
                a.sources.startup.programFolder = folder;
                a.Remake();
            });
            ASSERT_EQ(0, w.start);
            EXPECT_TRUE(w.Boxes().empty());
            EXPECT_EQ(row.bound, w.App().PixelOps() != nullptr);
            // The application's pointer and the global one must agree in the unbound rows too,
            // where both are null; a refusing qmxgl must not stay published.
            EXPECT_EQ(w.App().PixelOps(), CurrentPixelOpLibrary());
            EXPECT_EQ(row.prim, w.App().PrimMovieDll() != nullptr);
            EXPECT_EQ(row.sprite, w.App().SpriteMovieDll() != nullptr);
            EXPECT_EQ(row.window, w.App().WindowMovieDll() != nullptr);
            const MoviePlugins& published = PublishedMoviePlugins();
            EXPECT_EQ(w.App().PrimMovieDll(), published.prim);
            EXPECT_EQ(w.App().SpriteMovieDll(), published.sprite);
            EXPECT_EQ(w.App().WindowMovieDll(), published.window);
            // The screen is published together with the window movie DLL, so it stays null when
            // DS_MOVIE was missing or turned down, even if the sprite DLL was kept.
            EXPECT_EQ(row.window, published.screen != nullptr);
            if (row.directShow) EXPECT_EQ(&w.App().FileSystem(), published.fileSystem);
            EXPECT_EQ(row.option, g_movieObjectOption);
        }
        // The holders go with the application, and with them the DLLs.
        EXPECT_EQ(nullptr, PublishedMoviePlugins().window);
        // GetModuleHandleA finds a DLL by name among those loaded in the process and takes no
        // reference, so a null result means that the last holder has really let go of it.
        for (const char* name : {"DS_PRIM.DLL", "DS_SPRITE.DLL", "DS_MOVIE.DLL"})
            EXPECT_EQ(nullptr, GetModuleHandleA(name)) << name;
    }
    g_movieObjectOption = savedOption;
    EXPECT_EQ(nullptr, CurrentPixelOpLibrary()) << "the library goes with the application";
}

// The warning byte and the check box work together: a checked box clears the byte, so the next
// start stays silent. The rows where nothing is asked have the box answer "checked" too, which
// shows that an unused answer changes nothing.
TEST(GameStartDevices, DirectSoundFailureWarnsOnceByTheCheckBox) {
    const struct {
        const char* name;
        bool directSound;
        std::uint8_t warn;
        bool checked;
        bool asked;
        std::uint8_t after;
    } cases[] = {
        {"DirectSound works", true, 1, true, false, 1},
        {"failure, warning off", false, 0, true, false, 0},
        {"failure, box left clear", false, 1, false, true, 1},
        {"failure, box checked", false, 1, true, true, 0},
    };
    int serial = 0;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> shown;
        StartedGameWindow w("NoSound" + std::to_string(serial++), [&](GameFolder& g, GameApp& a) {
            g.user.blocks[2][B3::kWarnNoSound] = row.warn;
            a.sources.startup.messageWithCheckBox = [&](const char* text, bool checked) {
                // The dialog must open with its box clear, so that turning the warning off takes
                // an action by the player.
                EXPECT_FALSE(checked);
                shown.push_back(text);
                return row.checked;
            };
            a.Remake();
        }, row.directSound);
        ASSERT_EQ(0, w.start) << "a failed DirectSound only warns";
        ASSERT_EQ(row.asked ? 1u : 0u, shown.size());
        if (row.asked) {
            // A position of 0 means that the text starts with this line; the rest of the message
            // is left open.
            EXPECT_EQ(0u, shown[0].find("サウンドカードが正常に接続されていないか\n"));
        }
        EXPECT_EQ(row.after, w.App().UserCfg().block3[B3::kWarnNoSound]);
    }
}

TEST(GameStartDevices, WindowPlacedWhenNoMonitorHoldsIt) {
    const struct {
        const char* name;
        std::uint8_t remember;
        POINT expected;  // -1: centred in the 1024 x 768 work area
    } cases[] = {
        {"centred in the work area", 0, {-1, -1}},
        {"at the stored position", 1, {37, 41}},
    };
    int serial = 0;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        StartedGameWindow w("Placed" + std::to_string(serial++), [&row](GameFolder& g, GameApp& a) {
            g.appSys[SettingsFiles::AppSys::kScreenModePolicy] = 2;
            g.user.blocks[1][0] = 2;
            const std::int32_t x = 37, y = 41;
            // The position is stored as two 32-bit integers at bytes 2 and 6. The copy by memcpy
            // avoids writing an int through an unaligned byte pointer.
            std::memcpy(&g.user.blocks[1][2], &x, 4);
            std::memcpy(&g.user.blocks[1][6], &y, 4);
            WriteAppCfg(g, [&row](Bytes& b) { b[AC::kRememberPosition] = row.remember; });
            // The only monitor is smaller than the window.
            a.parts.display.monitors.clear();
            a.parts.display.devices.clear();
            a.parts.display.AddMonitor({0, 0, 200, 150});
            // 0 reports a successful probe, so the mode change expected below comes from the
            // window not fitting the monitor and not from a failed probe.
            a.sources.startup.probeScreenMode = [] { return 0; };
            a.Remake();
        });
        ASSERT_EQ(0, w.start);
        Application& a = w.App();
        EXPECT_EQ(0, a.monitorFits);
        // The mode is 3 as loaded and 2 in the settings after the start, so this pair shows that
        // the start itself settled on a window.
        EXPECT_EQ(3, a.ScreenModeAtLoad());
        EXPECT_EQ(2, a.Settings().screenMode) << "the work area is wide enough for a window";
        RECT outer = {};
        GetWindowRect(a.MainWindow().Handle(), &outer);
        POINT expected = row.expected;
        if (expected.x < 0) {
            // Centring uses the outer size measured from the real window, because frame and
            // caption sizes depend on the system. An outer width of 824, for example, would put
            // the left edge at (1024 - 824) / 2 = 100.
            expected.x = (1024 - (outer.right - outer.left)) / 2;
            expected.y = (768 - (outer.bottom - outer.top)) / 2;
        }
        EXPECT_EQ(expected.x, outer.left);
        EXPECT_EQ(expected.y, outer.top);
    }
}

TEST(GameStartDevices, FailedProbeLeavesAWindowOnly) {
    StartedGameWindow w("ProbeFails", [](GameFolder& g, GameApp& a) {
        g.appSys[SettingsFiles::AppSys::kScreenModePolicy] = 2;
        g.user.blocks[1][0] = 1;  // the player chose full screen
        // A non-zero result reports that the probe failed. The player's stored choice of full
        // screen must then give way to a window.
        a.sources.startup.probeScreenMode = [] { return 1; };
        a.Remake();
    });
    ASSERT_EQ(0, w.start);
    Application& a = w.App();
    EXPECT_EQ(0, a.Description().screenMode);
    EXPECT_EQ(2, a.Settings().screenMode);
    EXPECT_EQ(0, a.windowFlags & 4) << "full screen is no longer allowed";
    // The fake screen logs the calls it gets, so this shows that full screen was not even tried,
    // beyond the settings being corrected.
    EXPECT_FALSE(w.app->parts.screen.Called("ChangeMode full"));
}

TEST(GameStartDevices, DrawingMethodSettledAfterTheStart) {
    const struct {
        const char* name;
        DWORD major;
        bool methodChanged;
        std::uint8_t fatal;
        std::uint8_t method;  // APP_CFG byte 160 after the start
        std::uint8_t flag;    // byte 161
    } cases[] = {
        {"nothing changed", 10, false, 0, 3, 1},
        {"the device gave its method up in window mode", 10, true, 0, 2, 0},
        {"a failed mode switch on Windows 6", 6, false, 2, 1, 0},
        {"a failed mode switch on Windows 10", 10, false, 2, 2, 0},
        {"a failed mode switch on Windows 5", 5, false, 2, 2, 0},
    };
    int serial = 0;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        StartedGameWindow w("Method" + std::to_string(serial++), [&row](GameFolder& g, GameApp& a) {
            // Each row begins with method 3 and its first flag set, values that the expected
            // fallbacks of 1 or 2 with flag 0 cannot be mistaken for.
            WriteAppCfg(g, [](Bytes& b) {
                b[AC::kEnlargedMethod] = 3;
                b[AC::kEnlargedFlags] = 1;
            });
            a.parts.system.SetVersion(VER_PLATFORM_WIN32_NT, row.major, 1, 7600, "");
            // The screen device's answer after the first mode switch, and the framework's fatal
            // error as a failed switch would leave it before StartDevices.
            if (row.methodChanged) a.parts.screen.settledMethod = 0;
            // a.app is looked up when the probe runs, so the fatal byte lands in the application
            // made by the Remake below and not in the one it replaces. The returned 0 keeps the
            // probe itself successful.
            a.sources.startup.probeScreenMode = [&a, &row] {
                a.app->fatalError = row.fatal;
                return 0;
            };
            a.Remake();
        });
        ASSERT_EQ(0, w.start);
        // Traced by row: an undisturbed start keeps 3, while a method given up or a failed switch
        // falls back to 1 on Windows 6 and to 2 on Windows 5 and 10, the same choice as for an
        // unset byte.
        EXPECT_EQ(row.method, w.App().AppCfg().bytes[AC::kEnlargedMethod]);
        EXPECT_EQ(row.flag, w.App().AppCfg().bytes[AC::kEnlargedFlags]);
        // The fatal error is cleared once the method has been replaced, so the game goes on and
        // the exit does not report it.
        EXPECT_EQ(0, w.App().fatalError);
    }
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
}  // namespace gameapptest

namespace gameapptest {
namespace SORAHANE_TEST_FILE {
namespace {

// The devices' start hands the panel the layer scheduler, the window's input context and the
// page actions, so a text box made by a script gets its blinking caret and composition.
TEST(GameStartDevices, ThePanelTakesTheSchedulerTheInputContextAndThePageActions) {
    StartedGameWindow w("PanelWiring", nullptr);
    ASSERT_EQ(0, w.start);
    UiPanel& panel = w.App().Panel();
    EXPECT_EQ(&w.App().LayerScheduler(), panel.CaretScheduler());
    EXPECT_EQ(&w.App().Ime(), panel.TextInput());
    // The page actions are the last two of the action map's 20 actions, which have no default
    // binding.
    EXPECT_EQ(18, panel.SliderPageAction(0));
    EXPECT_EQ(19, panel.SliderPageAction(1));

    // The sample game ships no qmxgl.dll; the sprites need the pixel operations.
    testsupport::PixelConfigScope pixels(testsupport::PixelConfig::LibraryPortable);
    Image target;
    ASSERT_EQ(0, target.Create(64, 64, 32, 0));
    Canvas canvas;
    ASSERT_EQ(0, canvas.SetTarget(&target, false));
    panel.BindCanvas(&canvas);
    AntialiasFont font;
    ASSERT_EQ(0, font.SetFont(12, false, 0, "ＭＳ ゴシック"));
    // The scheduler may already hold tasks from the start-up, so the caret's task is checked as a
    // difference from this count.
    const std::int32_t tasksBefore = w.App().LayerScheduler().TaskCount();
    UiPart* box = nullptr;
    ASSERT_EQ(0, panel.NewTextBoxPart(&box, 0, 0, &font, 8, 2, true, 10));
    EXPECT_EQ(tasksBefore + 1, w.App().LayerScheduler().TaskCount()) << "the caret's blink task";
    // The part goes before the font and the canvas, which are locals of this test, while the panel
    // belongs to the application and lives on after them. Unbinding the canvas next keeps the
    // panel from holding a dangling pointer.
    EXPECT_EQ(0, panel.RemovePart(box));
    panel.BindCanvas(nullptr);
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
}  // namespace gameapptest

namespace gameapptest {
namespace SORAHANE_TEST_FILE {
namespace {

// SOB message windows read the player's message settings from APP_CFG.DAT when a message begins
// and poll the pointer and the fast-forward key through the program's input.
TEST(GameStartDevices, ThePanelTakesThePlayersMessageSettingsAndInput) {
    StartedGameWindow w("SobPlayer", nullptr);
    ASSERT_EQ(0, w.start);
    UiPanel& panel = w.App().Panel();
    SobMessageSettingsSource* const source = panel.SobMessageSettingsOf();
    SobMessageInput* const input = panel.SobMessageInputOf();
    ASSERT_NE(nullptr, source);
    ASSERT_NE(nullptr, input);
    // Points into the application's live settings, not into a copy, so a byte written here is what
    // the next MessageSettings() call reads.
    std::uint8_t* const bytes = w.App().AppCfg().bytes;
    const struct {
        std::uint32_t at;
        std::uint8_t value;
        // A pointer to member lets one loop tie each settings byte to the field it must appear in.
        std::uint8_t SobMessageSettings::*field;
    } bytesRead[] = {
        {28, 1, &SobMessageSettings::skipReadText},
        {131, 1, &SobMessageSettings::fastForwardOnlyRead},
        {5, 1, &SobMessageSettings::stopSkipAtUnread},
    };
    // Bytes 24 and 25 belong to unread text, 26 and 27 to text already read. The four values
    // differ between the pairs, so swapped pairs or swapped bytes would be noticed.
    bytes[24] = 0;
    bytes[25] = 40;
    bytes[26] = 1;
    bytes[27] = 7;
    for (const auto& row : bytesRead) bytes[row.at] = 0;
    SobMessageSettings settings = source->MessageSettings();
    EXPECT_EQ(0, settings.unread.instant);
    EXPECT_EQ(40, settings.unread.intervalMs);
    EXPECT_EQ(1, settings.read.instant);
    EXPECT_EQ(7, settings.read.intervalMs);
    for (const auto& row : bytesRead) {
        SCOPED_TRACE(row.at);
        // `settings` is the snapshot taken while these bytes were 0, and it must stay 0 even
        // though the loop sets bytes as it goes. The check after the write takes a fresh snapshot,
        // which must show the new value.
        EXPECT_EQ(0, settings.*row.field);
        bytes[row.at] = row.value;
        EXPECT_EQ(row.value, source->MessageSettings().*row.field) << "read again at each message";
    }
    // Nothing has been pressed in this window, so both polls must answer without a key or button
    // event having arrived.
    EXPECT_FALSE(input->IsPointerButton0Pressed());
    EXPECT_FALSE(input->IsFastForwardKeyHeld());
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
}  // namespace gameapptest
