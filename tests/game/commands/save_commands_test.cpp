// The save-file and choice-snapshot commands as SOB programs: the save folder lies in the test
// game's temporary folder, the thumbnail comes from a software image behind the graphics-object
// double, and the history and message text from the save tests' services.
#include "game/commands/save_commands.h"

#include <windows.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/app/settings_records.h"
#include "game/commands/app_routines.h"
#include "game/script/command_table.h"
#include "game/script/script_memory.h"
#include "graphics/image/image.h"
#include "graphics/sprites/canvas.h"
#include "tests/game/commands/command_program.h"
#include "tests/game/save/save_test_services.h"
#include "tests/support/command_doubles.h"
#include "tools/content/content_files.h"
#include "tools/content/save_file_builder.h"

#include <gtest/gtest.h>

namespace SORAHANE_TEST_FILE {
namespace {

using cmdtest::CommandProgram;
using cmdtest::Num;
using cmdtest::ProgramRun;
using cmdtest::Var;
namespace S = testsupport::SaveLayout;

// Reads a fixed-size text field of a save: the text stops at the first zero byte, or after size
// bytes when the field has no terminator. A file too short to hold the field gives "<short>", so a
// comparison fails with a readable value and nothing past the vector is read.
std::string FieldText(const std::vector<std::uint8_t>& file, std::uint32_t at, std::uint32_t size) {
    if (file.size() < at + size) return "<short>";
    const char* text = reinterpret_cast<const char*>(file.data() + at);
    return std::string(text, strnlen(text, size));
}

// Pixel (x, y) of the test pictures.
std::uint32_t PatternPixel(std::int32_t x, std::int32_t y, std::uint32_t seed) {
    // The position is packed into the colour: y in red, x in green, the seed in blue, alpha always
    // FF. Pixel (6, 10) with seed 0x5A is 0xFF0A065A. Below 256 x 256 no two pixels of a picture
    // are equal, so swapped axes or a shifted row show up, and the seed tells which picture a
    // pixel came from.
    return 0xFF000000u | (static_cast<std::uint32_t>(y & 0xFF) << 16) | (static_cast<std::uint32_t>(x & 0xFF) << 8) | seed;
}

void FillPattern(Image& image, std::uint32_t seed) {
    for (std::int32_t y = 0; y < image.Height(); ++y) {
        for (std::int32_t x = 0; x < image.Width(); ++x) image.SetPixel(x, y, PatternPixel(x, y, seed));
    }
}

// Sets a file's last-write time (UTC; the tests run in UTC).
void SetWriteTime(const std::string& path, WORD year, WORD month, WORD day, WORD hour, WORD minute) {
    // The fields are year, month, day of week, day, hour, minute, second, millisecond. The day of
    // week may stay 0 because SystemTimeToFileTime ignores it.
    SYSTEMTIME when = {year, month, 0, day, hour, minute, 0, 0};
    FILETIME time;
    ASSERT_TRUE(SystemTimeToFileTime(&when, &time));
    // OPEN_EXISTING makes the file a precondition: it must have been written before its time is
    // set. A failed ASSERT here leaves only this helper, not the test that called it.
    HANDLE handle = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, handle);
    // The two null pointers leave the creation and last-access times as they are.
    ASSERT_TRUE(SetFileTime(handle, nullptr, nullptr, &time));
    CloseHandle(handle);
}

// The names of the files matching a pattern in a folder.
std::vector<std::string> FilesIn(const std::string& folder, const char* pattern) {
    // The pattern is appended to the folder as it stands, so the folder has to end in a backslash.
    // No match gives an empty list, which is what the "nothing left behind" checks compare with.
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + pattern).c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        names.push_back(found.cFileName);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return names;
}

// A test first builds its program, with addresses of live images as literal words, then calls
// Start, which makes the game folder and the engine. Files a test plants itself go in between
// Start and Run, since their paths come from the run. Results are read from the program's
// variables after Run, while m_run still holds the engine; handlers called directly at that point
// work on the same engine.
class SaveCommandPrograms : public ::testing::Test {
protected:
    void SetUp() override {
        // The screen is exactly twice the 120 x 68 thumbnail in both directions, so each thumbnail
        // pixel has one known source pixel and no rounding enters the checks.
        ASSERT_EQ(0, m_screen.Create(240, 136, 32, 0));
        FillPattern(m_screen, 0x5A);
        m_graphics.AddImage(m_screen);
        // The pending load file is not part of the fixture, so it would carry over from one test
        // to the next. It is cleared before and after each test.
        SetPendingLoadFile(nullptr);
    }
    void TearDown() override { SetPendingLoadFile(nullptr); }

    // The program's run with the save folder, the services and the APP_CFG block of the test.
    ProgramRun& Start(const CommandProgram& program) {
        // The run has to exist before anything else here, because SaveFolder() asks it for the
        // path. Start does not execute the program; the caller does that through the returned
        // reference, which stays good until m_run is replaced or reset.
        m_run = std::make_unique<ProgramRun>(program);
        CreateDirectoryA(m_run->Game().Folder().File("SAVE").c_str(), nullptr);
        m_run->Engine().SetSaveFolder(SaveFolder().c_str());
        m_run->Engine().SetSaveServices(&m_services);
        m_run->Engine().SetAppCfg(m_appCfg.bytes);
        return *m_run;
    }
    std::string SaveFolder() const { return m_run->Game().Folder().File("SAVE\\"); }
    std::string SavePath(int bank, int slot) const {
        char name[48];
        // The width of 2 is a minimum, not a limit: bank 1, slot 2 gives DATA0102.SAV, and bank
        // 100, slot 100 gives DATA100100.SAV. Even two eleven-character negative numbers fit the
        // 48 bytes.
        wsprintfA(name, "DATA%02d%02d.SAV", bank, slot);
        return SaveFolder() + name;
    }
    // The word is the address of the fixture's own image, which therefore must not move while a
    // program that contains it can still run.
    std::string ScreenWord() const { return Num(testsupport::WordOf(&m_screen)); }

    gametest::TestSaveServices m_services;
    AppCfgBlock m_appCfg;
    Image m_screen;
    testsupport::FakeGraphicsObjects m_graphics;
    testsupport::ServicesScope m_scope{&m_graphics, nullptr, nullptr, nullptr};
    // Declared last and so destroyed first: the run ends while the services, the APP_CFG block,
    // the screen and the graphics double still exist.
    std::unique_ptr<ProgramRun> m_run;
};

// ---- 39, 41, 43 ----

TEST_F(SaveCommandPrograms, ParametersAndThumbnailSourceReachTheWrittenFile) {
    m_appCfg.bytes[180] = 1;
    m_services.hasMessageText = true;
    m_services.messageText = "the last line";
    CommandProgram p;
    const std::uint32_t commentOn = p.Number(1);
    // 9 is no answer expected from these commands, so a result variable that was never stored to
    // cannot pass for a real answer.
    const std::uint32_t r[6] = {p.Number(9), p.Number(9), p.Number(9), p.Number(9), p.Number(9), p.Number(9)};
    // Only the low 16 bits of the first word count. 0x10000 has 0 there, so the call answers 0 and
    // its title is dropped; 0x30002 in the next call has 2, which becomes the boot number, and its
    // title is the one found in the file.
    p.Call(39, {Num(0x10000), p.Text("not stored"), Var(commentOn)}, r[0]);
    p.Call(39, {Num(0x30002), p.Text("Chapter \x88\x9F"), Var(commentOn)}, r[1]);
    p.Call(41, {ScreenWord(), p.Text("frames\\FRAME01")}, r[2]);
    p.Call(43, {"1", "2"}, r[3]);
    // Slot -1 in bank 10 lets the command choose the slot. The same call twice has to fill slot 0
    // and then slot 1, which the last two checks of this test look for.
    p.Call(43, {"10", "-1"}, r[4]);
    p.Call(43, {"10", "-1"}, r[5]);
    ProgramRun& run = Start(p);
    ASSERT_EQ(kStepEnded, run.Run());
    EXPECT_EQ(0, run.Number(r[0])) << "the stored boot number (w0's low 16 bits) would be 0";
    EXPECT_EQ(1, run.Number(r[1]));
    EXPECT_EQ(2, run.Engine().BootNumber());
    EXPECT_EQ(1, run.Number(r[2]));
    EXPECT_EQ(0, run.Number(r[3]));
    EXPECT_EQ(0, run.Number(r[4]));
    EXPECT_EQ(0, run.Number(r[5]));

    const std::vector<std::uint8_t> file = testsupport::ReadFile(SavePath(1, 2));
    ASSERT_GT(file.size(), S::kData);
    EXPECT_EQ("HNQ0", std::string(file.begin(), file.begin() + 4));
    EXPECT_EQ("Chapter \x88\x9F", FieldText(file, S::kTitle, 44));
    EXPECT_EQ("the last line", FieldText(file, S::kComment, 144));
    // The 240 x 136 screen point-sampled: thumbnail pixel (x, y) is screen pixel (2x, 2y).
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {3, 5}, {119, 67}}) {
        // Thumbnail rows are 120 pixels of 3 bytes without padding, top row first. Pixel (3, 5)
        // starts (5 * 120 + 3) * 3 = 1809 bytes into the field and comes from screen pixel (6,
        // 10), so its bytes are 5A 06 0A: blue, green, red.
        const std::uint8_t* pixel = file.data() + S::kThumbnail + (y * 120 + x) * 3;
        const std::uint32_t expected = PatternPixel(2 * x, 2 * y, 0x5A);
        EXPECT_EQ(expected & 0xFFFFFFu, pixel[0] | pixel[1] << 8 | pixel[2] << 16) << x << "," << y;
    }
    // The folder part of the frame name is gone and SYS_ stands before the rest. The program saves
    // three times, so only the first request is compared.
    EXPECT_EQ(std::vector<std::string>{"SYS_FRAME01"}, std::vector<std::string>(m_services.sysImagesAsked.begin(),
                                                                                 m_services.sysImagesAsked.begin() + 1));
    EXPECT_TRUE(testsupport::FileExists(SavePath(10, 0)));
    EXPECT_TRUE(testsupport::FileExists(SavePath(10, 1))) << "the quick-save bank rotates";
}

// 39's and 41's words are read when 43 makes the save: a title, frame name or comment switch
// that is no text (or no readable word) then refuses the save, nothing written, rather than a save
// with a title it could not read. 0 leaves each out.
TEST_F(SaveCommandPrograms, KeptWordsThatAreNoTextRefuseTheSave) {
    m_appCfg.bytes[180] = 1;
    m_services.hasMessageText = true;
    m_services.messageText = "comment";
    // These two, like the small numbers 0x10 and 12345 in the rows, are words that point to no
    // text of the script. Used as a title or a frame name they must make 43 answer -1.
    const std::string programImage = "0x400000";
    const std::string systemPage = "0x7FFE0000";
    CommandProgram p;
    const std::uint32_t off = p.Number(0);
    const std::uint32_t on = p.Number(1);
    const std::string title = p.Text("Title");
    const struct {
        std::string title;
        std::string commentSwitch;
        std::string frameName;
        std::int32_t result;
        const char* savedTitle;  // null: no file
        const char* comment;
    } rows[] = {
        {"0", "0", "0", 0, "", ""},
        {title, "0", "0", 0, "Title", ""},
        {title, Var(on), "0", 0, "Title", "comment"},
        {title, Var(off), "0", 0, "Title", ""},
        {"0x10", Var(off), "0", -1, nullptr, nullptr},
        {programImage, "0", "0", -1, nullptr, nullptr},
        {systemPage, "0", "0", -1, nullptr, nullptr},
        {title, "0x10", "0", -1, nullptr, nullptr},
        {title, "0", "12345", -1, nullptr, nullptr},
        {title, "0", programImage, -1, nullptr, nullptr},
    };
    std::vector<std::uint32_t> results;
    int slot = 3;
    for (const auto& row : rows) {
        results.push_back(p.Number(9));
        // Each row sets the source and the parameters again, because 43 works from the words kept
        // last. Otherwise a bad word of one row would still be in force for the next.
        p.Call(41, {ScreenWord(), row.frameName});
        p.Call(39, {"1", row.title, row.commentSwitch});
        p.Call(43, {"1", std::to_string(slot++)}, results.back());
    }
    ProgramRun& run = Start(p);
    ASSERT_EQ(kStepEnded, run.Run());
    // The second walk has to count the slots just as the building loop did: the first row is slot
    // 3, the tenth slot 12.
    slot = 3;
    for (std::size_t i = 0; i < std::size(rows); ++i, ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(rows[i].result, run.Number(results[i]));
        // A refused save must leave no file at all, not even an empty or partial one.
        if (!rows[i].savedTitle) {
            EXPECT_FALSE(testsupport::FileExists(SavePath(1, slot)));
            continue;
        }
        const std::vector<std::uint8_t> file = testsupport::ReadFile(SavePath(1, slot));
        EXPECT_EQ(rows[i].savedTitle, FieldText(file, S::kTitle, 44));
        EXPECT_EQ(rows[i].comment, FieldText(file, S::kComment, 144));
    }
}

// 41 keeps the word without complaint; the dead surface shows only when 43 needs the picture. The
// answer is then 1, distinct from the -1 for a title or frame name that cannot be read.
TEST_F(SaveCommandPrograms, AScreenThatNamesNoLiveSurfaceIsNoScreen) {
    CommandProgram p;
    const std::uint32_t result = p.Number(9);
    p.Call(41, {"0x1234", "0"});
    p.Call(43, {"1", "6"}, result);
    ProgramRun& run = Start(p);
    ASSERT_EQ(kStepEnded, run.Run());
    EXPECT_EQ(1, run.Number(result));
    EXPECT_FALSE(testsupport::FileExists(SavePath(1, 6)));
}

// A screen that composites through a canvas: the thumbnail shows the canvas rendered (here its
// background), not the back buffer's image as it was last drawn.
TEST_F(SaveCommandPrograms, AScreenWithACanvasGivesItsRenderedPicture) {
    Image target;
    Image background;
    ASSERT_EQ(0, target.Create(240, 136, 32, 0));
    // New pixels are not cleared: without this the check below reads whatever the heap held.
    target.FillValue(0, nullptr);
    ASSERT_EQ(0, background.Create(240, 136, 32, 0));
    // The background carries seed 0x77 and the target is all zero, so the blue byte alone tells
    // which of the two the thumbnail was taken from.
    FillPattern(background, 0x77);
    Canvas canvas;
    ASSERT_EQ(0, canvas.SetTarget(&target, false));
    ASSERT_TRUE(canvas.SetSource(&background, 0, 0, false));
    testsupport::FakeScreen screen(kSurfaceGdiScreen, &target, &canvas, nullptr);
    m_graphics.AddScreen(screen);
    CommandProgram p;
    const std::uint32_t r = p.Number(9);
    // The base part of an object can lie at another address than the whole object, so the cast
    // fixes which address becomes the script's word.
    p.Call(41, {Num(testsupport::WordOf(static_cast<testsupport::FakeSurface*>(&screen))), "0"});
    p.Call(43, {"1", "2"}, r);
    ProgramRun& run = Start(p);
    ASSERT_EQ(kStepEnded, run.Run());
    ASSERT_EQ(0, run.Number(r));
    const std::vector<std::uint8_t> file = testsupport::ReadFile(SavePath(1, 2));
    ASSERT_GT(file.size(), S::kData);
    // Thumbnail pixel (3, 5) again, sampled from (6, 10). The expected bytes are 77 06 0A; a
    // picture taken from the untouched target would give 0 0 0.
    const std::uint8_t* pixel = file.data() + S::kThumbnail + (5 * 120 + 3) * 3;
    EXPECT_EQ(PatternPixel(6, 10, 0x77) & 0xFFFFFFu, pixel[0] | pixel[1] << 8 | pixel[2] << 16);
    EXPECT_EQ(0u, target.GetPixel(6, 10)) << "the back buffer is not drawn into";
}

// 39 and 41 keep words that 43 reads later: after the module that held the title and the frame
// name is gone they are no texts, and 43 refuses the save; the surface released is no screen.
TEST_F(SaveCommandPrograms, WordsOfAnUnloadedModuleOrAReleasedSurfaceAreNotRead) {
    CommandProgram p;
    const std::uint32_t titled = p.Number(9);
    p.Text(std::string(3000, 'p'));  // the title lies far into MAIN's image, past SUB's
    const std::string title = p.Text("Title of MAIN");
    const std::string frame = p.Text("FRAME02");
    p.Call(39, {"1", title, "0"});
    p.Call(41, {ScreenWord(), frame});
    // This save succeeds with the same kept words, so the -1 after the unload can only come from
    // the module being gone and not from a bad title or frame name.
    p.Call(43, {"1", "1"}, titled);
    const std::uint32_t afterUnload = p.Number(9);
    p.Code(gametest::ModuleCommand(1, "SUB"));
    // SUB runs over MAIN's variables.
    CommandProgram sub;
    // The index belongs to a variable declared in MAIN's program. It works here because SUB runs
    // over MAIN's variables, and the test reads the answer from there afterwards.
    sub.Call(43, {"1", "2"}, afterUnload);
    ProgramRun& run = Start(p);
    // The module file needs the game folder that Start made and must be there before Run reaches
    // the command that loads it.
    run.Game().WriteModule("SUB", sub.Source());
    ASSERT_EQ(kStepEnded, run.Run());
    EXPECT_EQ(0, run.Number(titled));
    EXPECT_EQ(-1, run.Number(afterUnload));
    EXPECT_EQ("Title of MAIN", FieldText(testsupport::ReadFile(SavePath(1, 1)), S::kTitle, 44));
    EXPECT_FALSE(testsupport::FileExists(SavePath(1, 2)));
    EXPECT_EQ((std::vector<std::string>{"SYS_FRAME02"}), m_services.sysImagesAsked) << "nothing made after the unload";

    // The surface released between 41 and 43: no screen.
    std::uint32_t parameters[3] = {1, 0, 0};
    // New parameters without a title come first, and 41 is given no frame name. With the words of
    // the unloaded module still kept, 43 would answer -1 for them and the released surface would
    // not be what is tested.
    EXPECT_EQ(1u, CmdSetSaveParameters(parameters));
    std::uint32_t source[2] = {testsupport::WordOf(&m_screen), 0};
    EXPECT_EQ(1u, CmdSetSaveThumbnailSource(source));
    m_graphics.Remove(testsupport::WordOf(&m_screen));
    std::uint32_t slot[2] = {1, 7};
    EXPECT_EQ(1u, CmdWriteSave(slot));
    EXPECT_FALSE(testsupport::FileExists(SavePath(1, 7)));
}

// ---- 42, 44 and the name failures ----

TEST_F(SaveCommandPrograms, LoadsRestoreTheVariablesFromTheSlotOrThePendingFile) {
    CommandProgram p;
    // The loads bring back this variable but not the result variables: r[0] gets its 0 only after
    // the save is made, and still reads 0 after the loads that follow.
    const std::uint32_t value = p.Variable(0, 1, std::string(4, '\0'), 4);
    std::vector<std::uint32_t> r;
    for (int i = 0; i < 9; ++i) r.push_back(p.Number(99));
    p.Call(41, {ScreenWord(), "0"});
    // The value is 5 when saved and then becomes 7. 42 only names the file as pending; 44 with
    // bank -1 loads it and the value is 5 again. It is copied to r[3] at once, because the program
    // sets it to 8 before loading the slot directly, which must give 5 once more in r[5].
    p.Code("mov 5, " + Var(value) + "\n");
    p.Call(43, {"1", "2"}, r[0]);
    p.Code("mov 7, " + Var(value) + "\n");
    p.Call(42, {"1", "2"}, r[1]);
    p.Call(44, {"-1", "0"}, r[2]);
    p.Code("copy " + Var(value) + ", " + Var(r[3]) + "\n");
    p.Code("mov 8, " + Var(value) + "\n");
    p.Call(44, {"1", "2"}, r[4]);
    p.Code("copy " + Var(value) + ", " + Var(r[5]) + "\n");
    p.Call(42, {"1", "9"}, r[6]);  // no such file
    p.Call(44, {"1", "9"}, r[7]);
    p.Call(44, {"-1", "0"}, r[8]);  // the pending file is still the one 42 set last with success
    ProgramRun& run = Start(p);
    ASSERT_EQ(kStepEnded, run.Run());
    EXPECT_EQ(0, run.Number(r[0]));
    EXPECT_EQ(0, run.Number(r[1]));
    EXPECT_EQ(0, run.Number(r[2]));
    EXPECT_EQ(5, run.Number(r[3]));
    EXPECT_EQ(0, run.Number(r[4]));
    EXPECT_EQ(5, run.Number(r[5]));
    EXPECT_EQ(1, run.Number(r[6]));
    // A slot without a file is -1 for 44. A load through the pending name that finds no file
    // answers 1 instead, as the next test shows.
    EXPECT_EQ(-1, run.Number(r[7]));
    EXPECT_EQ(0, run.Number(r[8]));
}

// The same bad file goes through each command that reads a save. 42 accepts it with 0, since it
// only looks for the file; 44, 45 and 46 judge the content and answer 3, while 47 has its own
// answer, 2.
TEST_F(SaveCommandPrograms, FilesThatAreNoSaveAndMissingPendingFiles) {
    CommandProgram p;
    const std::uint32_t buffer = p.Buffer(64);
    std::vector<std::uint32_t> r;
    for (int i = 0; i < 7; ++i) r.push_back(p.Number(99));
    p.Call(44, {"-1", "0"}, r[0]);  // no pending file: an empty name, the reader's "missing"
    p.Call(42, {"1", "6"}, r[1]);
    p.Call(44, {"-1", "0"}, r[2]);
    p.Call(44, {"1", "6"}, r[3]);
    p.Call(45, {Var(buffer), "1", "6", "0"}, r[4]);
    p.Call(46, {"1", "6", "0", "0", "0", "0", "0"}, r[5]);
    p.Call(47, {"1", "6", p.Text("x")}, r[6]);
    ProgramRun& run = Start(p);
    // Planted after Start, because SavePath needs the run, and before Run. Only the magic differs
    // from a good save, so the refusals come from the magic alone.
    testsupport::SaveFileContent notSave;
    notSave.magic = "HNQ1";
    const std::vector<std::uint8_t> bytes = notSave.Bytes();
    ASSERT_TRUE(testsupport::WriteFile(SavePath(1, 6), bytes));
    ASSERT_EQ(kStepEnded, run.Run());
    const std::int32_t expected[] = {1, 0, 3, 3, 3, 3, 2};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(expected[i], run.Number(r[i])) << i;
    EXPECT_EQ(bytes, testsupport::ReadFile(SavePath(1, 6))) << "47 changed nothing";
}

// Banks and slots at the edges name files in the save folder, or fail as names.
TEST_F(SaveCommandPrograms, EdgeBanksAndSlotsStayInTheSaveFolder) {
    CommandProgram p;
    const struct {
        std::int64_t bank;
        std::int64_t slot;
        std::int32_t written;
    } rows[] = {{INT_MIN, 0, 0}, {-2, 3, 0}, {100, 100, 0}, {INT_MAX, INT_MAX, 0}, {1, -2, -1}, {1, INT_MIN, -1},
                {9, -1, -1}};
    std::vector<std::uint32_t> r;
    p.Call(41, {ScreenWord(), "0"});
    for (const auto& row : rows) {
        const std::string bank = Num(row.bank), slot = Num(row.slot);
        // The order matters: 43 makes the file, 42, 44, 46 and 47 work on it, and 49 deletes it,
        // so each row leaves the folder empty. Where 43 cannot form a name the others must fail
        // too: 1 from 42 and 49, -1 from 44, 46 and 47.
        for (int opcode : {43, 42, 44, 46, 47, 49}) {
            r.push_back(p.Number(99));
            if (opcode == 46) {
                p.Call(opcode, {bank, slot, "0", "0", "0", "0", "0"}, r.back());
            } else if (opcode == 47) {
                // 47 gets a real text, since with a null one it would answer 0 without changing
                // the comment.
                p.Call(opcode, {bank, slot, p.Text("c")}, r.back());
            } else {
                p.Call(opcode, {bank, slot}, r.back());
            }
        }
        r.push_back(p.Number(99));
        // The source, bank 1 slot 1, is written by no row, so the copy answers 1 whether or not
        // the target can be named.
        p.Call(48, {"1", "1", bank, slot}, r.back());
    }
    ProgramRun& run = Start(p);
    ASSERT_EQ(kStepEnded, run.Run());
    // The results lie in one flat list, seven to a row, and the checks must take them in the order
    // the building loop added them.
    std::size_t i = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.bank) + "/" + std::to_string(row.slot));
        const bool made = row.written == 0;
        EXPECT_EQ(row.written, run.Number(r[i++])) << "43";
        EXPECT_EQ(made ? 0 : 1, run.Number(r[i++])) << "42";
        EXPECT_EQ(made ? 0 : -1, run.Number(r[i++])) << "44";
        EXPECT_EQ(made ? 0 : -1, run.Number(r[i++])) << "46";
        EXPECT_EQ(made ? 0 : -1, run.Number(r[i++])) << "47";
        EXPECT_EQ(made ? 0 : 1, run.Number(r[i++])) << "49";
        EXPECT_EQ(1, run.Number(r[i++])) << "48 from a slot that does not exist";
    }
    EXPECT_EQ(std::vector<std::string>{}, FilesIn(SaveFolder(), "*.SAV")) << "49 deleted each";
    EXPECT_EQ(std::vector<std::string>{}, FilesIn(run.Game().Folder().Path(), "*.SAV")) << "nothing beside it";
    EXPECT_EQ(std::vector<std::string>{}, FilesIn(run.Game().Folder().File("game\\"), "*.SAV"));
}

// ---- 45, 46 ----

class SaveHeaderPrograms : public SaveCommandPrograms {
protected:
    // A save with a title, a comment and a thumbnail of pattern pixels, written at 2024-01-07
    // (a Sunday) 12:34.
    void WriteSave(int bank, int slot, const std::string& comment) {
        testsupport::SaveFileContent save;
        save.title = "A title";
        save.comment = comment;
        for (int y = 0; y < 68; ++y) {
            for (int x = 0; x < 120; ++x) {
                const std::uint32_t pixel = PatternPixel(x, y, 0x33);
                // The file wants blue, green, red, which is the pixel's low byte first. The alpha
                // byte is not stored.
                save.thumbnail.insert(save.thumbnail.end(), {static_cast<std::uint8_t>(pixel),
                                                             static_cast<std::uint8_t>(pixel >> 8),
                                                             static_cast<std::uint8_t>(pixel >> 16)});
            }
        }
        ASSERT_TRUE(testsupport::WriteFile(SavePath(bank, slot), save.Bytes()));
        // The time is set after the file is written, since writing would move it to the present.
        // The captions and date texts checked below are made from this time.
        SetWriteTime(SavePath(bank, slot), 2024, 1, 7, 12, 34);
    }
};

TEST_F(SaveHeaderPrograms, CaptionsWithEachSeparator) {
    CommandProgram p;
    std::vector<std::uint32_t> out, r;
    // 0x102 has 2 in its low byte and must give the same CR LF as 2.
    for (int separator : {0, 1, 2, 0x102}) {
        out.push_back(p.Buffer(128));
        r.push_back(p.Number(99));
        p.Call(45, {Var(out.back()), "2", "3", Num(separator)}, r.back());
    }
    for (int i = 0; i < 3; ++i) r.push_back(p.Number(99));
    // The caption has no stated size: it is cut to the room its region leaves.
    const std::uint32_t last = p.Buffer(8);
    p.Call(45, {Var(last), "2", "3", "0"}, r[4]);
    p.Call(45, {"0", "2", "3", "0"}, r[5]);
    // A failing call into a buffer that already holds a caption: the check on out[0] below still
    // expects the text of the first call, so a failure must not touch its output.
    p.Call(45, {Var(out[0]), "2", "4", "0"}, r[6]);
    ProgramRun& run = Start(p);
    WriteSave(2, 3, "");
    ASSERT_EQ(kStepEnded, run.Run());
    const char* separators[] = {" ", "\n", "\r\n", "\r\n"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(0, run.Number(r[i]));
        EXPECT_EQ("『A title』" + std::string(separators[i]) + "【記録日時 2024/01/07(日) 12:34】", run.Text(out[i])) << i;
    }
    ScriptMemoryRegion region;
    ASSERT_TRUE(script_memory::Lookup(testsupport::WordOf(run.Data(last)), &region));
    // The cut can only be tested if nothing follows the buffer. It is declared last for that
    // reason, and this stops the test if the layout of the variable area ever changes.
    ASSERT_EQ(testsupport::WordOf(run.Data(last)) + 8, region.end) << "the buffer ends the variable area";
    // A caption cut to 8 bytes still counts as success.
    EXPECT_EQ(0, run.Number(r[4]));
    EXPECT_NE(nullptr, std::memchr(run.Data(last), 0, 8)) << "terminated inside its room";
    EXPECT_EQ(1, run.Number(r[5])) << "null out";
    EXPECT_EQ(-1, run.Number(r[6])) << "no such slot";
}

TEST_F(SaveHeaderPrograms, HeaderFieldsRawAndLaidOut) {
    // Wider and taller than the thumbnail: rows go by the image's pitch, and the pixels beyond
    // 120 x 68 keep theirs.
    Image thumb;
    ASSERT_EQ(0, thumb.Create(131, 70, 32, 0));
    FillPattern(thumb, 0x01);
    m_graphics.AddImage(thumb);
    CommandProgram p;
    const std::uint32_t title = p.Buffer(44);
    const std::uint32_t raw = p.Buffer(144);
    const std::uint32_t date = p.Buffer(32);
    const std::uint32_t laidOut = p.Buffer(144);
    const std::uint32_t r[2] = {p.Number(9), p.Number(9)};
    const std::string thumbWord = Num(testsupport::WordOf(&thumb));
    // The words are bank, slot, image, title, comment, date and layout switch. A 0 for an output
    // leaves that one out, as in the next call, which asks for the comment alone.
    p.Call(46, {"2", "3", thumbWord, Var(title), Var(raw), Var(date), "0"}, r[0]);
    p.Call(46, {"2", "3", "0", "0", Var(laidOut), "0", "1"}, r[1]);
    ProgramRun& run = Start(p);
    WriteSave(2, 3, std::string(40, 'w'));
    ASSERT_EQ(kStepEnded, run.Run());
    EXPECT_EQ(0, run.Number(r[0]));
    EXPECT_EQ(0, run.Number(r[1]));
    EXPECT_EQ("A title", run.Text(title));
    EXPECT_EQ(std::string(40, 'w'), run.Text(raw));
    // Laid out, the comment breaks after 34 bytes: 40 letters become 34, a CR LF and the remaining
    // 6. With the switch at 0 the same comment comes back in one piece.
    EXPECT_EQ(std::string(34, 'w') + "\r\n" + std::string(6, 'w'), run.Text(laidOut));
    EXPECT_EQ("2024/01/07(日) 12:34", run.Text(date));
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {7, 9}, {119, 67}}) {
        // The comparison covers all 32 bits. The file holds no alpha, so FF must be there after
        // the copy, as it was in the pattern underneath.
        EXPECT_EQ(PatternPixel(x, y, 0x33), thumb.GetPixel(x, y)) << x << "," << y;
    }
    // Two points to the right of the thumbnail's 120 columns and two below its 68 rows, including
    // the image's last pixel. They must still carry seed 0x01, not 0x33.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{120, 0}, {130, 67}, {0, 68}, {130, 69}}) {
        EXPECT_EQ(PatternPixel(x, y, 0x01), thumb.GetPixel(x, y)) << x << "," << y;
    }
}

// An unusable image makes 46 answer 1 before any output is written, so the title buffer must still
// hold its first text after all four calls.
TEST_F(SaveHeaderPrograms, ThumbnailOnlyIntoA32BitImageThatHoldsIt) {
    Image grey;
    Image narrow;
    ASSERT_EQ(0, grey.Create(120, 68, 8, 0));
    // One column short of the 120 needed, the closest size that must still be refused.
    ASSERT_EQ(0, narrow.Create(119, 68, 32, 0));
    FillPattern(narrow, 0x02);
    m_graphics.AddImage(grey);
    m_graphics.AddImage(narrow);
    const struct {
        const char* what;
        std::uint32_t word;
    } rows[] = {{"8-bit", testsupport::WordOf(&grey)}, {"119 pixels wide", testsupport::WordOf(&narrow)},
                {"no live image", 0x1234}, {"a surface that is no software image", 0}};
    testsupport::FakeSurface screenSurface(kSurfaceGdiScreen);
    m_graphics.AddSurface(screenSurface);
    CommandProgram p;
    const std::uint32_t title = p.Buffer(44, "untouched");
    std::vector<std::uint32_t> r;
    for (const auto& row : rows) {
        r.push_back(p.Number(9));
        // The 0 in the last row stands for the surface made just above. Passed on as it is, 0
        // would mean that no image is wanted and the call would succeed.
        const std::uint32_t word = row.word ? row.word : testsupport::WordOf(&screenSurface);
        p.Call(46, {"2", "3", Num(word), Var(title), "0", "0", "0"}, r.back());
    }
    ProgramRun& run = Start(p);
    WriteSave(2, 3, "");
    ASSERT_EQ(kStepEnded, run.Run());
    for (std::size_t i = 0; i < r.size(); ++i) EXPECT_EQ(1, run.Number(r[i])) << rows[i].what;
    EXPECT_EQ("untouched", run.Text(title));
    // This pixel lies well inside the narrow image, so a copy of just the columns that fit would
    // show here.
    EXPECT_EQ(PatternPixel(5, 5, 0x02), narrow.GetPixel(5, 5));
}

// The longest laid-out comment ends inside its 144 bytes, also at the end of script memory, and
// so does a damaged field without a terminator.
TEST_F(SaveHeaderPrograms, CommentsEndInsideTheirBufferAtARegionEnd) {
    CommandProgram p;
    const std::uint32_t r[2] = {p.Number(9), p.Number(9)};
    // Declared after the result numbers so that it ends the variable area, which the assertion on
    // region.end confirms.
    const std::uint32_t last = p.Buffer(144);
    p.Call(46, {"2", "3", "0", "0", Var(last), "0", "1"}, r[0]);
    ProgramRun& run = Start(p);
    WriteSave(2, 3, std::string(139, 'y'));
    ASSERT_EQ(kStepEnded, run.Run());
    ScriptMemoryRegion region;
    const std::uint32_t at = testsupport::WordOf(run.Data(last));
    ASSERT_TRUE(script_memory::Lookup(at, &region));
    ASSERT_EQ(at + 144, region.end) << "the buffer ends the variable area";
    EXPECT_EQ(0, run.Number(r[0]));
    const std::string line(34, 'y');
    // Of the 139 letters four lines of 34 remain, 136 letters, joined by three CR LF pairs. That
    // makes 142 bytes, 143 with the terminator; the last 3 letters are dropped, since another
    // break would not fit.
    EXPECT_EQ(line + "\r\n" + line + "\r\n" + line + "\r\n" + line, run.Text(last));
    EXPECT_EQ(143u, run.Text(last).size() + 1) << "143 of the 144 bytes";

    // A damaged comment: 144 bytes of lead bytes and CRs, no terminator.
    std::vector<std::uint8_t> file = testsupport::ReadFile(SavePath(2, 3));
    // The pattern repeats 88 88 0D, and 144 is a multiple of 3, so the field ends in a CR with no
    // zero byte anywhere. A reader that trusts the terminator or pairs bytes across the end would
    // run past the field.
    for (std::uint32_t i = 0; i < 144; ++i) file[S::kComment + i] = i % 3 == 2 ? '\r' : 0x88;
    ASSERT_TRUE(testsupport::WriteFile(SavePath(2, 3), file));
    for (std::uint32_t layout : {0u, 1u}) {
        SCOPED_TRACE(layout);
        // Filled anew for each layout, so that the zero found below comes from this call and not
        // from the text before it.
        std::memset(run.Data(last), 'z', 144);
        std::uint32_t words[7] = {2, 3, 0, 0, at, 0, layout};
        EXPECT_EQ(0u, CmdReadSaveHeader(words));
        EXPECT_NE(nullptr, std::memchr(run.Data(last), 0, 144)) << "terminated inside";
    }
}

// ---- 47, 48, 49 ----

TEST_F(SaveCommandPrograms, CommentsCopiesAndDeletions) {
    CommandProgram p;
    std::vector<std::uint32_t> r;
    auto call = [&](int opcode, const std::vector<std::string>& words) {
        r.push_back(p.Number(99));
        p.Call(opcode, words, r.back());
    };
    p.Call(41, {ScreenWord(), "0"});
    call(43, {"1", "2"});
    // 150 letters are more than the comment keeps; 139 of them are expected in the file below. The
    // null text in the next call must leave those 139 in place.
    call(47, {"1", "2", p.Text(std::string(150, 'c'))});
    call(47, {"1", "2", "0"});            // null text: nothing changes
    call(47, {"1", "8", p.Text("c")});    // no such slot
    call(48, {"1", "2", "3", "4"});
    call(48, {"1", "2", "1", "2"});       // onto itself
    call(48, {"1", "8", "3", "4"});
    // The first deletion finds the copy made above and answers 0; the second finds nothing and
    // answers 1.
    call(49, {"3", "4"});
    call(49, {"3", "4"});
    ProgramRun& run = Start(p);
    ASSERT_EQ(kStepEnded, run.Run());
    const std::int32_t expected[] = {0, 0, 0, -1, 0, 0, 1, 0, 1};
    for (std::size_t i = 0; i < r.size(); ++i) EXPECT_EQ(expected[i], run.Number(r[i])) << i;
    const std::vector<std::uint8_t> file = testsupport::ReadFile(SavePath(1, 2));
    EXPECT_EQ(std::string(139, 'c'), FieldText(file, S::kComment, 144));
    EXPECT_FALSE(testsupport::FileExists(SavePath(3, 4)));

    // The copy is byte-identical, also onto itself.
    std::uint32_t copy[4] = {1, 2, 5, 6};
    EXPECT_EQ(0u, CmdCopySave(copy));
    // The comparison takes in the whole file, including the comment that 47 changed, so the copy
    // must carry later edits too.
    EXPECT_EQ(file, testsupport::ReadFile(SavePath(5, 6)));
    std::uint32_t self[4] = {1, 2, 1, 2};
    EXPECT_EQ(0u, CmdCopySave(self));
    EXPECT_EQ(file, testsupport::ReadFile(SavePath(1, 2)));
    EXPECT_EQ(std::vector<std::string>{}, FilesIn(SaveFolder(), "*.tmp")) << "no temporary file left";
}

// ---- 39, 40, 50-53 ----

TEST_F(SaveCommandPrograms, MarkedVariables) {
    CommandProgram p;
    const std::uint32_t a = p.Number(0);
    const std::uint32_t b = p.Number(0);
    const std::uint32_t r[4] = {p.Number(9), p.Number(9), p.Number(9), p.Number(9)};
    p.Call(40, {Var(a)}, r[0]);
    // A text is no variable, yet the answer is 1 as for a real one. Only the list shows the
    // difference: it ends up with a and b alone, in the order they were marked. A null word
    // answers 0.
    p.Call(40, {p.Text("no variable")}, r[1]);
    p.Call(40, {"0"}, r[2]);
    p.Call(40, {Var(b)}, r[3]);
    p.Call(39, {"0", "0", "0"});  // keeps the list
    ProgramRun& run = Start(p);
    ASSERT_EQ(kStepEnded, run.Run());
    EXPECT_EQ(1, run.Number(r[0]));
    EXPECT_EQ(1, run.Number(r[1]));
    EXPECT_EQ(0, run.Number(r[2]));
    EXPECT_EQ(1, run.Number(r[3]));
    EXPECT_EQ((std::vector<std::uint32_t>{a, b}), run.Engine().MarkedVariables());
    // A first word of 1 starts a new set of parameters and empties the list, whereas the program's
    // 39 with 0 left it alone.
    std::uint32_t words[3] = {1, 0, 0};
    EXPECT_EQ(1u, CmdSetSaveParameters(words));
    EXPECT_TRUE(run.Engine().MarkedVariables().empty());
}

// The snapshot can be used once. 52 answers 0 before 50 and 1 after it; 51 puts the value back
// from 6 to 5 and uses the snapshot up, so 52 is 0 again and a second 51 fails with -1. A second
// snapshot dropped by 53 leaves the same state as one that was restored.
TEST_F(SaveCommandPrograms, ChoiceSnapshotTakeRestoreAndDrop) {
    CommandProgram p;
    const std::uint32_t value = p.Variable(0, 1, std::string(4, '\0'), 4);
    std::vector<std::uint32_t> r;
    auto call = [&](int opcode) {
        r.push_back(p.Number(99));
        p.Call(opcode, {}, r.back());
    };
    p.Code("mov 5, " + Var(value) + "\n");
    call(52);
    call(50);
    call(52);
    p.Code("mov 6, " + Var(value) + "\n");
    call(51);
    // The copied value takes a place in the same list as the answers, which is why the fifth
    // expected number is 5.
    r.push_back(p.Number(99));
    p.Code("copy " + Var(value) + ", " + Var(r.back()) + "\n");
    call(52);
    call(51);
    call(50);
    call(53);
    call(52);
    call(51);
    ProgramRun& run = Start(p);
    ASSERT_EQ(kStepEnded, run.Run());
    const std::int32_t expected[] = {0, 0, 1, 0, 5, 0, -1, 0, 0, 0, -1};
    // Stops before the loop if a call is added without its expected number, since the loop indexes
    // both lists by r's length.
    ASSERT_EQ(sizeof expected / sizeof expected[0], r.size());
    for (std::size_t i = 0; i < r.size(); ++i) EXPECT_EQ(expected[i], run.Number(r[i])) << i;
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
