/*
 * Runs the script file commands, numbers 96 to 165, as a script would and checks both what they
 * answer and what they leave behind. Most tests write files through m_run, queue commands on a
 * CallProgram with results aimed at script variables, run it once, then read the variables,
 * buffers and files. Since checks come after the whole program, anything a later command destroys
 * is copied to a buffer earlier in the program. File objects, data regions, archive options and
 * command services are process-wide, so fixtures and tests put them back. The date packing
 * functions are called directly.
 */
#include "game/commands/file_commands.h"

#include <windows.h>

#include <cstdlib>
#include <functional>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "framework/archive/qpk_archive_format.h"
#include "framework/dialogs/common_dialog_platform.h"
#include "framework/dialogs/file_dialog.h"
#include "framework/files/file_stream.h"
#include "framework/files/path_utilities.h"
#include "framework/window/dropped_file_list.h"
#include "game/app/application.h"
#include "game/commands/command_services.h"
#include "game/commands/dos_date_time.h"
#include "game/commands/script_object_lists.h"
#include "game/script/handed_memory.h"
#include "game/script/script_memory.h"
#include "game/services/file_list.h"
#include "game/services/preload_script_memory.h"
#include "tests/framework/files/gated_preload.h"
#include "tests/framework/plugin_test_files.h"
#include "tests/graphics/poisoning_delete.h"
#include "tests/game/commands/script_call_program.h"
#include "tests/support/hdrop_builder.h"
#include "tests/support/script_words.h"
#include "tests/support/test_archive_writer.h"
#include "tests/support/win_test_env.h"
#include "tools/content/qpk_writer.h"

#include <gtest/gtest.h>

namespace SORAHANE_TEST_FILE {
namespace {

using commandtest::CallProgram;
using commandtest::ProgramRun;

using testsupport::Var;

std::vector<std::uint8_t> Bytes(const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); }

// A missing file answers "<missing>" instead of an empty text, so an expectation on the content
// can tell a file that was not created from one created empty.
std::string ReadFileText(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (!testsupport::FileExists(path)) return "<missing>";
    HANDLE file = testsupport::OpenForReading(path);
    char buffer[4096];
    DWORD read = 0;
    std::string text;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) text.append(buffer, read);
    CloseHandle(file);
    return text;
}

// Entry times are local times: the tests run in UTC.
class UtcZone {
public:
    // The C library reads TZ into its own state, so changing the variable has no sure effect on
    // local times until _tzset runs. Declare the object before the program is run: entry times are
    // converted during the run.
    UtcZone() {
        const char* old = std::getenv("TZ");
        m_old = old ? old : "";
        _putenv("TZ=UTC0");
        _tzset();
    }
    // A zone that was not set before was saved as an empty text, and "TZ=" with nothing after it
    // removes the variable from the C runtime's environment. Both cases are thus restored by the
    // same line.
    ~UtcZone() {
        _putenv(("TZ=" + m_old).c_str());
        _tzset();
    }

private:
    // A copy, because the pointer getenv returns need not survive the _putenv that follows it.
    std::string m_old;
};

// ---- DOS date-time packing ----

std::tm Broken(int year, int month, int day, int hour, int minute, int second) {
    std::tm time = {};
    // tm counts years from 1900 and months from 0, so 1980-01-01 is stored as year 80, month 0,
    // day 1. The weekday and the daylight-saving flag stay 0.
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    return time;
}

// The word holds, from the top, the year since 1980 (shift 25), month (21), day (16), hour (11),
// minute (5) and half the second. The first row is month 1 and day 1 alone: 0x200000 + 0x10000 =
// 0x00210000. Seven bits are left for the year, 0 to 127, which ends the range at 2107. Second 41
// is stored as 20.
TEST(DosDateTime, PacksTheFieldsAndRefusesYearsTheLayoutCannotHold) {
    struct Row {
        const char* what;
        std::tm time;
        std::uint32_t word;
    };
    const Row rows[] = {
        {"the first day of the layout", Broken(1980, 1, 1, 0, 0, 0), 0x00210000u},
        {"odd seconds lose their last bit", Broken(2001, 9, 9, 1, 46, 41), (21u << 25) | (9u << 21) | (9u << 16) | (1u << 11) | (46u << 5) | 20u},
        {"the last day of the layout", Broken(2107, 12, 31, 23, 59, 58), (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u},
        {"a year before 1980", Broken(1979, 12, 31, 23, 59, 59), 0},
        {"a year after 2107", Broken(2108, 1, 1, 0, 0, 0), 0},
    };
    for (const Row& row : rows) EXPECT_EQ(row.word, PackDosDateTime(&row.time)) << row.what;
    EXPECT_EQ(0u, PackDosDateTime(nullptr)) << "no local time";
}

TEST(DosDateTime, EntryTimesGoThroughLocalTime) {
    UtcZone utc;
    // 315532800 seconds are 3652 days, which is 1980-01-01 00:00:00 in UTC. In a zone west of it
    // the local time would still be in 1979 and the answer 0, which is why the zone is fixed
    // first.
    EXPECT_EQ(0x00210000u, DosDateTimeOfEntry(315532800));
    EXPECT_EQ(0u, DosDateTimeOfEntry(0)) << "no time";
    EXPECT_EQ(0u, DosDateTimeOfEntry(86400)) << "1970 does not fit";
    EXPECT_EQ(0u, DosDateTimeOfEntry(-86400)) << "the C library has no local time for it";
}

// ---- Archives ----

class FileCommandPrograms : public ::testing::Test {
protected:
    void TearDown() override {
        // The load-names option of QPK archives is process-wide.
        std::uint32_t option[2] = {0, 0};
        // The words are an option number and its value, as they follow the type in a block of
        // command 106. QpkMountsRoundTrip turns option 0 on with 1; without this reset later tests
        // would load archives under that setting.
        QpkSetOption(option);
        // The objects' script-memory regions go with them, as the program drops them: a stale one
        // would later drop the region of whatever reuses the memory.
        DropFileDataRegions();
        // The regions are dropped just before this call because they cover memory the objects own.
        // The order must stay: regions first, objects after.
        FileStreamList().Clear();
    }
    // Destroyed after TearDown has returned, so the objects and regions are cleared while the run
    // that made them still stands.
    ProgramRun m_run;
};

// Follows one archive of two entries through mounting, counting, lookup and removal. Entry 1 is
// "dir\b.txt" with the 4 bytes "beta", so its index, folder part and size can each be told from
// those of entry 0.
TEST_F(FileCommandPrograms, QpkMountsRoundTrip) {
    testsupport::QpkWriter writer;
    writer.Add("a.txt", std::string("alpha"));
    writer.Add("dir\\b.txt", std::string("beta"));
    ASSERT_TRUE(writer.Write(m_run.File("PACK.QPK")));
    CallProgram p;
    const std::string name = p.Text("PACK.QPK");
    p.Call(106, {"0", "0", "1"}, Var(0));                           // QPK names are loaded from now on
    p.Call(107, {name, "5", "0", "1"}, Var(1));
    p.Call(109, {}, Var(2));
    p.Call(111, {"5"}, Var(3));
    p.Call(112, {"5", "2"}, Var(4));                                // index = count
    // Valid indices are 0 and 1 here. The answer for 2 is 0, the same word a null name would be,
    // so a script can walk the entries until it gets 0.
    p.Call(112, {"5", "1"}, Var(5));
    const std::string entryName = p.Buffer(32);
    p.Call(59, {entryName, "@var:5"}, "0");                          // read while the tag is mounted
    // The words after the tag and index are variables to write. The checks below read the unpacked
    // size from the second, the time from the third and the kind from the fourth.
    p.Call(113, {"5", "1", Var(6), Var(7), Var(8), Var(9), Var(10)}, Var(11));
    // A 0 in place of a variable means that value is not wanted. The return code alone tells a
    // missing tag (1) from a missing entry (2).
    p.Call(113, {"6", "0", "0", "0", "0", "0", "0"}, Var(12));     // no such tag
    p.Call(113, {"5", "7", "0", "0", "0", "0", "0"}, Var(13));     // no such entry
    p.Call(114, {"5", "1", "2"}, Var(14));
    p.Call(114, {"6", "1", "2"}, Var(15));
    p.Call(111, {"6"}, Var(16));
    // The same archive is mounted a second time under tag 8, so that the -2 below has two mounts
    // to choose from. Afterwards tag 5 counts 0 entries and tag 8 still counts 2, which shows
    // which one went.
    p.Call(107, {name, "8", "0", "1"}, "0");
    p.Call(108, {"-2", "0"}, "0");                                  // removes the first mount (tag 5)
    p.Call(111, {"5"}, Var(17));
    p.Call(111, {"8"}, Var(18));
    p.Call(108, {"8", "0"}, "0");
    p.Call(109, {}, Var(19));
    p.Call(106, {"0", "9", "0"}, Var(20));                          // unknown option
    ASSERT_EQ(kStepEnded, m_run.Run(p));
    EXPECT_EQ(0, m_run.Var(0));
    EXPECT_EQ(0, m_run.Var(1));
    EXPECT_EQ(1, m_run.Var(2));
    EXPECT_EQ(2, m_run.Var(3));
    EXPECT_EQ(0, m_run.Var(4));
    // The entry's name was handed out while tag 5 was mounted; its copy went with the mount.
    ASSERT_NE(0, m_run.Var(5));
    EXPECT_EQ("dir\\b.txt", m_run.TextAt(entryName)) << "the name whole, its folder part too";
    // Variable 5 still holds the old address, but removing the mount took the region away. A
    // script that kept the address can no longer read through it.
    EXPECT_FALSE(script_memory::IsReadable(static_cast<std::uint32_t>(m_run.Var(5)), 0));
    EXPECT_EQ(4, m_run.Var(7)) << "unpacked size";
    EXPECT_EQ(0, m_run.Var(8)) << "QPK entries have no time";
    EXPECT_EQ(8, m_run.Var(9)) << "QPK kind";
    EXPECT_EQ(0, m_run.Var(11));
    EXPECT_EQ(1, m_run.Var(12));
    EXPECT_EQ(2, m_run.Var(13));
    EXPECT_EQ(-2, m_run.Var(14)) << "QPK archives have no extra operation";
    EXPECT_EQ(-3, m_run.Var(15));
    EXPECT_EQ(0, m_run.Var(16));
    EXPECT_EQ(0, m_run.Var(17));
    EXPECT_EQ(2, m_run.Var(18));
    EXPECT_EQ(0, m_run.Var(19));
    EXPECT_EQ(5, m_run.Var(20));
}

TEST_F(FileCommandPrograms, AdlPlugInsGetTheRestOfTheBlockAndReportEntryTimes) {
    // The plug-in's entry times are turned into local times while the program runs. In another
    // zone the packed day and hour of e1 would shift and e0 could fall into 1979.
    UtcZone utc;
    ASSERT_TRUE(plugintest::CopyPlugin("test_archive.ADL", m_run.File("TEST.ADL")));
    testsupport::WriteFile(m_run.File("T.TAD"), testsupport::BuildTestArchive({{"e0", "zero"},
                                                                               {"e1", "one", true},
                                                                               {"e2", "two"},
                                                                               {"e3", "three"}}));
    CallProgram p;
    // The plug-in has to be loaded before the mount, since T.TAD is in its format. It answers to
    // type 77 in the calls below, and type 78 has no format behind it.
    p.Call(103, {p.Text("TEST.ADL")}, Var(0));
    p.Call(107, {p.Text("T.TAD"), "9", "0", "1"}, Var(1));
    p.Call(106, {"77", "7", "5"}, Var(2));
    p.Call(106, {"78", "7", "5"}, Var(3));                          // no plug-in of that type
    p.Call(114, {"9", "3", "4"}, Var(4));
    // The fifth word receives the entry's time, so entry i leaves it in variable 5 + i. The four
    // entries cover the first moment of the layout, an odd second, a year before 1980 and a time
    // the C library cannot convert.
    for (int i = 0; i < 4; ++i) p.Call(113, {"9", std::to_string(i), "0", "0", Var(5 + i), "0", "0"}, "0");
    // Entry 1 is "one", stored unpacked as 3 bytes, so both sizes read 3. It is the entry built
    // with the extra true, which comes back as flag 1 in the last word.
    p.Call(113, {"9", "1", Var(9), Var(10), "0", Var(11), Var(12)}, "0");
    p.Call(105, {"77"}, Var(13));
    p.Call(109, {}, Var(14));
    // The same call answered 75 while the plug-in was loaded. After 105 it answers -2, just as the
    // type that was not there at all.
    p.Call(106, {"77", "7", "5"}, Var(15));
    ASSERT_EQ(kStepEnded, m_run.Run(p));
    EXPECT_EQ(0, m_run.Var(0));
    EXPECT_EQ(0, m_run.Var(1));
    EXPECT_EQ(75, m_run.Var(2)) << "the words after the type reached the plug-in";
    EXPECT_EQ(-2, m_run.Var(3));
    EXPECT_EQ(11, m_run.Var(4)) << "3 + 2 * 4";
    EXPECT_EQ(0x00210000, m_run.Var(5)) << "1980-01-01 00:00:00";
    EXPECT_EQ(static_cast<std::int32_t>((21u << 25) | (9u << 21) | (9u << 16) | (1u << 11) | (46u << 5) | 20u),
              m_run.Var(6));
    EXPECT_EQ(0, m_run.Var(7)) << "1970 does not fit the layout";
    EXPECT_EQ(0, m_run.Var(8)) << "no local time";
    EXPECT_EQ(3, m_run.Var(9));
    EXPECT_EQ(3, m_run.Var(10));
    EXPECT_EQ(3, m_run.Var(11)) << "kind";
    EXPECT_EQ(1, m_run.Var(12)) << "entry flags";
    EXPECT_EQ(0, m_run.Var(13));
    EXPECT_EQ(0, m_run.Var(14)) << "the plug-in's mounts went with it";
    EXPECT_EQ(-2, m_run.Var(15));
}

// A script that mounts with a new tag each round and unloads the plug-in (105, by its type or
// all) leaves no entry-name copies behind: they went with the plug-in's mounts.
TEST_F(FileCommandPrograms, UnloadingAPlugInDropsItsMountsEntryNames) {
    // Every round loads the plug-in again, because the round before unloaded it, and mounts under
    // a new tag: 20, 21, then 22. With new tags no later mount can replace the names of an earlier
    // one, so a name left behind would still be readable at the end.
    ASSERT_TRUE(plugintest::CopyPlugin("test_archive.ADL", m_run.File("TEST.ADL")));
    testsupport::WriteFile(m_run.File("T.TAD"), testsupport::BuildTestArchive({{"e0", "zero"}}));
    CallProgram p;
    const std::string plugIn = p.Text("TEST.ADL");
    const std::string archive = p.Text("T.TAD");
    // Two rounds unload by the plug-in's type 77 and the middle one unloads with -1, which takes
    // all plug-ins. Both ways have to drop the mounts.
    const char* const unloads[] = {"77", "-1", "77"};
    for (int round = 0; round < 3; ++round) {
        const std::string tag = std::to_string(20 + round);
        p.Call(103, {plugIn}, "0");
        p.Call(107, {archive, tag, "0", "1"}, Var(3 + round));
        p.Call(112, {tag, "0"}, Var(round));
        p.Call(105, {unloads[round]}, "0");
    }
    ASSERT_EQ(kStepEnded, m_run.Run(p));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(0, m_run.Var(3 + round)) << "mounted";
        // Checked before the region, because address 0 is unreadable in any case and would let the
        // next expectation pass without showing anything.
        ASSERT_NE(0, m_run.Var(round)) << "the name was handed out";
        EXPECT_FALSE(script_memory::IsReadable(static_cast<std::uint32_t>(m_run.Var(round)), 0));
    }
}

TEST_F(FileCommandPrograms, AssistOfATypeWithoutOneAnswersMinusTwo) {
    // A format of type 5 registered without a second assist function.
    ASSERT_EQ(0, m_run.Game().FileSystem().RegisterBuiltinDecoder(new QpkArchiveFormat, "QPX\0", "no assist", 5, nullptr,
                                                                  nullptr, nullptr));
    CallProgram p;
    // The first word selects a format by its type. Type 5 is registered just above, so the -2
    // comes from the missing function, although an unknown type gives the same answer.
    p.Call(106, {"5", "0", "1"}, Var(0));
    ASSERT_EQ(kStepEnded, m_run.Run(p));
    EXPECT_EQ(-2, m_run.Var(0));
}

// ---- Search folders and plain files ----

TEST_F(FileCommandPrograms, SearchFoldersFindAndLocate) {
    CreateDirectoryA(m_run.File("extra").c_str(), nullptr);
    testsupport::WriteFile(m_run.File("extra\\found.txt"), Bytes("12345"));
    testsupport::QpkWriter writer;
    writer.Add("inside.txt", std::string("x"));
    ASSERT_TRUE(writer.Write(m_run.File("PACK.QPK")));
    CallProgram p;
    const std::string found = p.Text("found.txt");
    // The search folder is added first because the lookups of found.txt depend on it: the file
    // lies in "extra", not in the folder the program runs in.
    p.Call(96, {p.Text("extra"), "1"}, Var(0));
    // With -2 command 98 answers how many search folders there are, with -1 the address of a
    // folder's text. The count is 1 here and 0 after command 97 has emptied the list.
    p.Call(98, {"-2"}, Var(1));
    p.Call(98, {"-1"}, Var(2));
    const std::string lastPart = p.Buffer(64);
    // Must run before 97 and 99 below, which take the folder away: the text belongs to the search
    // list, and the checks after the run read this copy.
    p.Call(119, {"@var:2", lastPart}, "0");                 // the program's string, read by a script
    const std::string path = p.Buffer(300);
    p.Call(100, {path, found}, Var(3));
    p.Call(102, {found, Var(4)}, Var(5));
    p.Call(100, {"Lend", found}, Var(12));                   // the path does not fit: bad path
    p.Last("Lend: .space 8\n");
    // Variable 6 starts at 0 and must still be 0 afterwards. A caller that ignores the answer
    // therefore sees no size made up for a file that was not found.
    p.Call(102, {p.Text("none.txt"), Var(6)}, Var(7));
    // Mounted only now, after the folder lookups, so that those are answered from the folders
    // alone. From here on 115 can tell a name found in an archive (-1) from one found nowhere (2).
    p.Call(107, {p.Text("PACK.QPK"), "1", "0", "1"}, "0");
    p.Call(115, {p.Buffer(300), p.Text("inside.txt")}, Var(8));
    p.Call(115, {p.Buffer(300), p.Text("none.txt")}, Var(9));
    p.Call(97, {"0", "-1"}, Var(10));
    p.Call(98, {"-2"}, Var(11));
    p.Call(99, {}, "0");
    ASSERT_EQ(kStepEnded, m_run.Run(p));
    EXPECT_EQ(0, m_run.Var(0));
    EXPECT_EQ(1, m_run.Var(1));
    EXPECT_NE(0, m_run.Var(2));
    EXPECT_EQ("extra", LowerCopy(m_run.TextAt(lastPart).c_str()));
    EXPECT_EQ(0, m_run.Var(3));
    // Both sides are lowered because Windows file names ignore case and the two paths may be
    // spelled differently.
    EXPECT_EQ(LowerCopy(m_run.File("extra\\found.txt").c_str()), LowerCopy(m_run.TextAt(path).c_str()));
    EXPECT_EQ(5, m_run.Var(4));
    EXPECT_EQ(1, m_run.Var(5));
    EXPECT_EQ(0, m_run.Var(6)) << "nothing written for a missing file";
    EXPECT_EQ(0, m_run.Var(7));
    EXPECT_EQ(-1, m_run.Var(8)) << "only in a mounted archive";
    EXPECT_EQ(2, m_run.Var(9));
    EXPECT_EQ(0, m_run.Var(10));
    EXPECT_EQ(0, m_run.Var(11));
    EXPECT_EQ(1, m_run.Var(12));
    EXPECT_EQ("", m_run.TextAt("Lend")) << "no cut path";
}

// ---- Paths ----

TEST_F(FileCommandPrograms, PathCommandsKeepTrailBytesThatLookLikeSeparators) {
    // 0x83 0x5C is one character whose second byte is '\'.
    const std::string so = "\x83\x5C";
    CallProgram p;
    // Cut in place to "C:\", the character and "\". A search for the last '\' byte would stop at
    // the second byte of the character before "file.txt" and leave that character in the path. The
    // paths have to be walked by character, not by byte.
    const std::string cut = p.Text("C:\\" + so + "\\" + so + "file.txt");
    p.Call(118, {cut}, Var(0));
    const std::string top = p.Text("C:");
    p.Call(118, {top}, Var(1));
    const std::string last = p.Buffer(64);
    // The path ends in '\', so the last folder is the part between the last two real separators.
    // Taking the trail byte for a separator would give an empty name or half a character.
    p.Call(119, {p.Text("C:\\a\\" + so + "\\"), last}, Var(2));
    const std::string split = p.Text("C:\\" + so + "\\name" + so + ".txt");
    const std::string splitName = p.Buffer(64);
    // 120 changes both sides: the path keeps its folder with the closing '\', and the name goes to
    // the buffer. Searching by bytes would split inside "name" plus the character and hand out
    // only ".txt".
    p.Call(120, {split, splitName}, Var(3));
    const std::string extension = p.Buffer(64);
    // Two traps in one path: the folder has a dot of its own, and the extension ends in a byte
    // that looks like '\'. A byte search from the end would take that byte for a separator and
    // find no extension behind it.
    p.Call(121, {p.Text("C:\\dir.d\\" + so + ".e" + so), extension}, Var(4));
    const std::string strip = p.Text("C:\\a.b\\" + so + ".txt");
    const std::string stripped = p.Buffer(64);
    // Works in place like 120: the path loses the dot and all after it, and the buffer receives
    // "txt" without the dot. The dot in "a.b" is left alone.
    p.Call(122, {strip, stripped}, Var(5));
    const std::string noExtension = p.Buffer(64);
    p.Call(121, {p.Text("C:\\a.b\\" + so), noExtension}, "0");
    ASSERT_EQ(kStepEnded, m_run.Run(p));
    EXPECT_EQ(1, m_run.Var(0));
    EXPECT_EQ("C:\\" + so + "\\", m_run.TextAt(cut));
    EXPECT_EQ(0, m_run.Var(1)) << "nothing to cut";
    EXPECT_EQ("C:", m_run.TextAt(top));
    EXPECT_EQ(so, m_run.TextAt(last)) << "the last folder, its trail byte kept";
    EXPECT_EQ("C:\\" + so + "\\", m_run.TextAt(split));
    EXPECT_EQ("name" + so + ".txt", m_run.TextAt(splitName));
    EXPECT_EQ("e" + so, m_run.TextAt(extension));
    EXPECT_EQ("C:\\a.b\\" + so, m_run.TextAt(strip));
    EXPECT_EQ("txt", m_run.TextAt(stripped));
    EXPECT_EQ("", m_run.TextAt(noExtension)) << "the dot of a folder is not the file's";
    for (int i = 2; i <= 5; ++i) EXPECT_EQ(0, m_run.Var(i));
}

// A path word that is no text answers 0, as every call of these does, and leaves the answer's
// buffer as it was: no empty name or extension is written for it.
TEST_F(FileCommandPrograms, APathWordThatIsNoTextLeavesTheAnswerAsItWas) {
    // The word 12345 lies in the first 64 KiB of the address space, which is not mapped. Both
    // buffers start as "kept", so even an empty text written to them would show.
    CallProgram p;
    const std::string last = p.Text("kept");
    const std::string extension = p.Text("kept");
    p.Call(119, {"12345", last}, Var(0));
    p.Call(121, {"12345", extension}, Var(1));
    ASSERT_EQ(kStepEnded, m_run.Run(p));
    EXPECT_EQ("kept", m_run.TextAt(last));
    EXPECT_EQ("kept", m_run.TextAt(extension));
    EXPECT_EQ(0, m_run.Var(0));
    EXPECT_EQ(0, m_run.Var(1));
}

TEST_F(FileCommandPrograms, StringResultsStopAtTheirRegionsEnd) {
    // The destinations are the last 8 bytes of the image: 7 text bytes and the terminator. The
    // extension is cut there at a whole character; a path that does not fit is not written.
    const std::pair<std::string, std::string> rows[] = {
        {"abcde\x83\x41\x83\x42", "abcde\x83\x41"},  // the second character stays out whole
        {"abcdef\x83\x41", "abcdef"},                // a lead byte never stays without its trail
    };
    // In the first row 5 letters and one character make 7 bytes, and the second character would
    // need 9. In the second row 6 letters leave one byte free, which a plain byte cut would fill
    // with the lone lead byte 0x83.
    for (const auto& [extension, written] : rows) {
        ProgramRun run;
        CallProgram p;
        p.Call(121, {p.Text("a." + extension), "Lend"}, "0");
        // Last puts the label at the very end of the image, so the region ends 8 bytes after Lend.
        // The command has no size word; the region's end is its limit.
        p.Last("Lend: .space 8\n");
        ASSERT_EQ(kStepEnded, run.Run(p));
        EXPECT_EQ(written, run.TextAt("Lend"));
    }
}

// ---- File objects ----

TEST_F(FileCommandPrograms, FileObjectsLoadSeekReadAndReadLines) {
    // The text is 21 bytes: "first" and its line end take 0 to 6, "second line" starts at 7, and
    // the last line has no line end. The positions checked below are counted from this.
    testsupport::WriteFile(m_run.File("lines.txt"), Bytes("first\r\nsecond line\r\nz"));
    testsupport::QpkWriter writer;
    writer.Add("packed.txt", std::string("in the archive"));
    ASSERT_TRUE(writer.Write(m_run.File("PACK.QPK")));
    CallProgram p;
    // With the @ a command gets the value in variable 20, which is the handle. Var(20) without it
    // passes the variable itself, for commands that write to it.
    const std::string f = "@var:20";
    p.Call(107, {p.Text("PACK.QPK"), "1", "0", "1"}, "0");
    p.Call(124, {}, Var(20));
    p.Call(127, {f, p.Text("lines.txt")}, Var(0));
    p.Call(134, {f}, Var(1));
    const std::string line = p.Buffer(260);
    p.Call(140, {f, line, "0"}, Var(2));                  // size 0 means 256
    p.Call(136, {f}, Var(3));
    // 137 sets the position from the start and 138 moves it from where it is. The four bytes read
    // at 7 lead to 11, and -2 leads back to 9, which is the 'c' of "second line".
    p.Call(137, {f, "7"}, Var(4));
    const std::string four = p.Buffer(8);
    p.Call(139, {f, four, "4"}, Var(5));
    p.Call(138, {f, "-2"}, Var(6));
    p.Call(136, {f}, Var(7));
    // Without a buffer the command reports a size instead of reading. From position 9 the rest of
    // the line is "cond line", 9 bytes, so it asks for 10.
    p.Call(140, {f, "0", "0"}, Var(8));                   // the size the next line needs
    // A failed open does not leave the object with its former file: it ends up closed. The name
    // address asked for next is still valid, but the text there is empty.
    p.Call(129, {f, p.Text("missing.txt")}, Var(14));
    p.Call(135, {f}, Var(15));
    const std::string closedName = p.Buffer(64);
    p.Call(119, {"@var:15", closedName}, "0");
    p.Call(128, {f, "1", "0", "0"}, Var(13));            // by index
    // Index -1 says to look the entry up by the name in the fourth word. The call before took
    // entry 0 by its index, where the name may be 0.
    p.Call(128, {f, "1", "-1", p.Text("packed.txt")}, Var(9));
    p.Call(134, {f}, Var(10));
    p.Call(133, {f}, Var(11));
    p.Call(135, {f}, Var(12));
    ASSERT_EQ(kStepEnded, m_run.Run(p));
    EXPECT_EQ(0, m_run.Var(0));
    EXPECT_EQ(21, m_run.Var(1));
    EXPECT_EQ(7, m_run.Var(2)) << "the bytes passed over, CR LF included";
    EXPECT_EQ("first", m_run.TextAt(line));
    EXPECT_EQ(7, m_run.Var(3));
    EXPECT_EQ(0, m_run.Var(4));
    EXPECT_EQ(4, m_run.Var(5));
    EXPECT_EQ("seco", m_run.TextAt(four));
    EXPECT_EQ(0, m_run.Var(6));
    EXPECT_EQ(9, m_run.Var(7));
    EXPECT_EQ(10, m_run.Var(8)) << "\"cond line\" and its terminator";
    EXPECT_EQ(0, m_run.Var(9));
    EXPECT_EQ(14, m_run.Var(10));
    ASSERT_NE(0, m_run.Var(11));
    // The address can be read from here after the run because the object is still open. It stays
    // valid until TearDown clears the list.
    EXPECT_EQ("in the archive",
              std::string(reinterpret_cast<const char*>(static_cast<std::uintptr_t>(m_run.Var(11))), 14));
    // The 14 bytes are rounded up to 16, four whole words, so a script can read the last word
    // without a fault. The region ends there, and a 17th byte is refused.
    EXPECT_TRUE(script_memory::IsWritable(m_run.Var(11), 16)) << "loaded data is script memory, to whole words";
    EXPECT_FALSE(script_memory::IsReadable(m_run.Var(11), 17));
    EXPECT_EQ(0, reinterpret_cast<const char*>(static_cast<std::uintptr_t>(m_run.Var(11)))[14]) << "a zero tail";
    ASSERT_NE(0, m_run.Var(12));
    EXPECT_NE(std::string::npos, LowerCopy(reinterpret_cast<const char*>(static_cast<std::uintptr_t>(m_run.Var(12))))
                                     .find("packed.txt"));
    EXPECT_EQ(0, m_run.Var(13));
    EXPECT_EQ(3, m_run.Var(14));
    EXPECT_NE(0, m_run.Var(15));
    EXPECT_EQ("", m_run.TextAt(closedName)) << "closed, no name";
}

TEST_F(FileCommandPrograms, CreatePrintfWriteAndClose) {
    CallProgram p;
    const std::string f = "@var:20";
    p.Call(124, {}, Var(20));
    p.Call(130, {f, p.Text("out.txt"), "1"}, Var(0));
    // The parts are "-12", "-", "ab", "|", "00AB", "|", "A" with two spaces, "|", "%" and the line
    // end: 18 bytes, which is the answer. The line end counts as one byte, and the file shows that
    // no CR was added.
    p.Call(142, {f, p.Text("%d-%s|%04X|%-3c|%%\n"), "-12", p.Text("ab"), "171", "65"}, Var(1));
    p.Call(141, {f, p.Text("tail"), "4"}, Var(2));
    p.Call(142, {f, p.Text("%f")}, Var(3));             // an unknown type: its letter
    // A block at the very end of the image: the format asks for words past its region.
    p.Line("copy var:20, Lz");
    // The format needs two values but the block has only one word left before the image ends. The
    // command refuses the whole call and does not print the part it could; the file's text below
    // has no trace of it.
    p.Line("cmd cmd:142, Lz, var:4");
    p.Last("Lfmt: .text \"%d %d\"\nLz: .word 0, Lfmt, 1\n");
    // The object is closed first, so that the next create is refused because the file exists and
    // not because it is open. That the old text survives shows the refused create did not empty
    // the file.
    p.Call(132, {f}, Var(5));
    p.Call(130, {f, p.Text("out.txt"), "0"}, Var(6));   // exists, not replaced
    p.Call(132, {f}, "0");
    ASSERT_EQ(kStepEnded, m_run.Run(p));
    EXPECT_EQ(0, m_run.Var(0));
    EXPECT_EQ(18, m_run.Var(1));
    EXPECT_EQ(4, m_run.Var(2));
    EXPECT_EQ(1, m_run.Var(3));
    EXPECT_EQ(0, m_run.Var(4)) << "refused, nothing written";
    EXPECT_EQ(0, m_run.Var(5));
    EXPECT_EQ(3, m_run.Var(6));
    EXPECT_EQ("-12-ab|00AB|A  |%\ntailf", ReadFileText(m_run.File("out.txt")));
}

TEST_F(FileCommandPrograms, PrintfCutsAt511BytesAtAWholeCharacter) {
    struct Row {
        const char* what;
        std::string text;
        std::string written;
    };
    // One character of two bytes. After 510 letters its first byte would be byte 511 and its
    // second byte 512, so a cut by bytes would split it. The row expects 510 bytes, with the whole
    // character left out.
    const std::string kanji = "\x82\xA0";
    const Row rows[] = {
        {"511 bytes fit", std::string(511, 'a'), std::string(511, 'a')},
        {"512 bytes lose the last", std::string(512, 'b'), std::string(511, 'b')},
        {"1000 bytes", std::string(1000, 'c'), std::string(511, 'c')},
        {"a character across byte 511 stays out", std::string(510, 'd') + kanji, std::string(510, 'd')},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ProgramRun run;
        CallProgram p;
        p.Call(124, {}, Var(20));
        p.Call(130, {"@var:20", p.Text("long.txt"), "1"}, "0");
        p.Call(142, {"@var:20", p.Text("%s"), p.Text(row.text)}, Var(0));
        p.Call(132, {"@var:20"}, "0");
        ASSERT_EQ(kStepEnded, run.Run(p));
        // The answer is the number of bytes after the cut, not the length the format would have
        // needed. A script that compares it with its own length can notice that text was lost.
        EXPECT_EQ(static_cast<std::int32_t>(row.written.size()), run.Var(0));
        EXPECT_EQ(row.written, ReadFileText(run.File("long.txt")));
        // The objects' script-memory regions go with them, as the program drops them: a stale one
        // would later drop the region of whatever reuses the memory.
        DropFileDataRegions();
        // Cleared in each row while that row's run still stands. TearDown comes only once, after
        // the loop, when these runs are gone.
        FileStreamList().Clear();
    }
}

TEST_F(FileCommandPrograms, LoadedDataStopsBeingScriptMemoryWhenItGoes) {
    testsupport::WriteFile(m_run.File("data.bin"), Bytes("0123456789"));
    CallProgram p;
    const std::string name = p.Text("data.bin");
    // Variables 10 to 12 hold the handles and 0 to 2 the data addresses of three objects with the
    // same file. Each object then loses its data in a different way, and a fourth one is left for
    // 126.
    for (int k = 0; k < 3; ++k) {
        p.Call(124, {}, Var(10 + k));
        p.Call(127, {"@var:" + std::to_string(10 + k), name}, "0");
        p.Call(133, {"@var:" + std::to_string(10 + k)}, Var(k));
    }
    p.Call(132, {"@var:10"}, "0");                      // closed
    p.Call(125, {Var(11)}, "0");                        // deleted
    p.Call(127, {"@var:12", p.Text("missing.bin")}, "0");  // a failed load closes it too
    p.Call(124, {}, Var(13));
    p.Call(127, {"@var:13", name}, "0");
    p.Call(133, {"@var:13"}, Var(3));
    p.Call(126, {}, "0");                               // all deleted
    ASSERT_EQ(kStepEnded, m_run.Run(p));
    for (int k = 0; k < 4; ++k) {
        // A load that failed would leave address 0, which is unreadable too. The check keeps the
        // next line from passing for that reason.
        ASSERT_NE(0, m_run.Var(k)) << k;
        EXPECT_FALSE(script_memory::IsReadable(m_run.Var(k), 1)) << k;
    }
}

// What the frees during one command found of a file object's script-memory regions.
struct RegionsAtFrees {
    std::uint32_t data = 0;  // the data region as it was registered: its start and end
    std::uint32_t dataEnd = 0;
    std::uint32_t name = 0;  // the name's address, or 0 when the name stays
    int frees = 0;
    int dataFrees = 0;  // frees of the data block itself
    int withData = 0;   // frees that found the data region still there
    int withName = 0;

    // Only frees of the object's own memory count: the data block, or the object that holds the
    // name. Dropping one registration may free the script memory's own bookkeeping while the
    // other still stands, which frees nothing a script reads.
    static void Note(const void* freed, void* context) {
        RegionsAtFrees& seen = *static_cast<RegionsAtFrees*>(context);
        ++seen.frees;
        const auto at = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(freed));
        // The name is stored inside the FileStream, so the freed block is the object itself when
        // the name's address falls within sizeof(FileStream) bytes of its start. A name of 0
        // switches this test off.
        const bool holdsName = seen.name != 0 && at <= seen.name && seen.name < at + sizeof(FileStream);
        if (at != seen.data && !holdsName) return;
        seen.dataFrees += at == seen.data ? 1 : 0;
        ScriptMemoryRegion region;
        // The start alone is not enough: a new block may be registered at the same address. The
        // old region is recognised by its end as well, and for that the test files differ in size:
        // 6 bytes give a region of 8, 13 give one of 16.
        if (script_memory::Lookup(seen.data, &region) && region.start == seen.data && region.end == seen.dataEnd) {
            ++seen.withData;
        }
        if (seen.name != 0 && script_memory::IsReadable(seen.name, 0)) ++seen.withName;
    }
};

// A command that frees an object's data (and 125 the object with its name) drops the regions
// first: the preload thread registers its slots meanwhile, and a block freed under a standing
// region may be loaded into and registered at the same start, which the late drop would undo.
// The stream that holds the data goes right after its block, so no free of the command may find
// the old regions still there.
TEST_F(FileCommandPrograms, AnObjectsRegionsGoBeforeItsMemory) {
    struct Row {
        const char* what;
        int opcode;
        // A function and not a list, because the texts have to be placed in the program of the row
        // that runs, and that program is created inside the loop.
        std::function<std::vector<std::string>(CallProgram&)> words;  // after the handle
        // True for 125 alone. That command takes the variable with the handle, not the handle, and
        // it is the one after which the name's memory is gone as well; the others keep the object.
        bool objectGoes;
    };
    const auto text = [](const char* name) {
        return [name](CallProgram& p) { return std::vector<std::string>{p.Text(name)}; };
    };
    const auto none = [](CallProgram&) { return std::vector<std::string>{}; };
    const Row rows[] = {
        {"127 loads another file", 127, text("thirteen.txt"), false},
        {"128 loads from a mount (none: closed)", 128,
         [](CallProgram& p) { return std::vector<std::string>{"9", "-1", p.Text("thirteen.txt")}; }, false},
        {"129 opens a stream", 129, text("thirteen.txt"), false},
        {"130 creates a file", 130, [](CallProgram& p) { return std::vector<std::string>{p.Text("made.txt"), "1"}; },
         false},
        {"131 opens a file to read and write", 131, text("thirteen.txt"), false},
        {"132 closes", 132, none, false},
        {"125 deletes the object", 125, none, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ProgramRun run;
        testsupport::WriteFile(run.File("six.txt"), Bytes("sixsix"));
        testsupport::WriteFile(run.File("thirteen.txt"), Bytes("thirteen byte"));  // another whole-word size
        CallProgram p;
        p.Call(124, {}, Var(0));
        p.Call(127, {"@var:0", p.Text("six.txt")}, "0");
        p.Call(133, {"@var:0"}, Var(1));
        p.Call(135, {"@var:0"}, Var(2));
        // Each stop makes the engine yield. The first one lets the test read the addresses before
        // the command under test, the second keeps that command alone within one Step.
        p.Line("stop");
        std::vector<std::string> words = {row.objectGoes ? Var(0) : "@var:0"};
        for (const std::string& word : row.words(p)) words.push_back(word);
        p.Call(row.opcode, words, "0");
        p.Line("stop");
        ASSERT_TRUE(run.Load(p));
        ASSERT_EQ(kStepYielded, run.Engine().Step());
        RegionsAtFrees seen;
        seen.data = static_cast<std::uint32_t>(run.Var(1));
        ScriptMemoryRegion region;
        ASSERT_TRUE(script_memory::Lookup(seen.data, &region));
        // Recorded before the command runs, as Note has to compare against the region as it was
        // then.
        seen.dataEnd = static_cast<std::uint32_t>(region.end);
        if (row.objectGoes) seen.name = static_cast<std::uint32_t>(run.Var(2));
        {
            testsupport::PoisonFreedMemory poison;
            poison.AlsoGlobalFree();
            poison.ObserveFrees(&RegionsAtFrees::Note, &seen);
            // The observer sees this one Step and nothing else: the block ends right after it,
            // before the checks and the clearing below free memory of their own.
            ASSERT_EQ(kStepYielded, run.Engine().Step());
        }
        // The data lives in handed memory, whose frees the poisoning does not see: it went when
        // its page went back to the system or its bytes are overwritten, and no region stands
        // over it.
        EXPECT_TRUE(handed_memory::Holds(seen.data));
        // If the page has gone back to the system, reading the address would crash the test. Only
        // a page that is still committed is checked for the fill byte 0xDD in its first word.
        MEMORY_BASIC_INFORMATION page{};
        ASSERT_NE(0u, VirtualQuery(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(seen.data)), &page, sizeof page));
        if (page.State == MEM_COMMIT) {
            EXPECT_EQ(0xDDDDDDDDu, *reinterpret_cast<const std::uint32_t*>(static_cast<std::uintptr_t>(seen.data)))
                << "the data's block went";
        }
        EXPECT_FALSE(script_memory::Lookup(seen.data, &region));
        // The data lies in handed memory, whose frees Note does not see, so this count stays 0.
        // The two counts below can then rise only from a free of the object itself, in the row for
        // 125. For the other rows the region lookup above is what counts.
        EXPECT_EQ(0, seen.dataFrees);
        EXPECT_EQ(0, seen.withData);
        EXPECT_EQ(0, seen.withName);
        ASSERT_EQ(kStepEnded, run.Engine().Step());
        DropFileDataRegions();
        FileStreamList().Clear();
    }
}

TEST_F(FileCommandPrograms, StaleHandlesAndDeletion) {
    CallProgram p;
    p.Call(124, {}, Var(20));
    // Command 125 sets the variable it is given to 0. The copy in variable 21 is what keeps the
    // old handle, now stale, for the calls that follow.
    p.Line("copy var:20, var:21");
    p.Call(125, {Var(20)}, Var(0));                        // a member: deleted, variable 0
    p.Call(127, {"@var:21", p.Text("x.txt")}, Var(1));     // stale handle
    // Each command has its own answer for a handle that is not in the list: 0 for the size and for
    // bytes read, -1 for the position, 5 for load and seek. Scripts tell failure by these, so they
    // must stay apart as they are.
    p.Call(134, {"@var:21"}, Var(2));
    p.Call(136, {"@var:21"}, Var(3));
    p.Call(137, {"@var:21", "0"}, Var(4));
    p.Call(139, {"@var:21", p.Buffer(8), "4"}, Var(5));
    // The stale handle is refused with 2 and variable 21 keeps its value, while a 0 for the
    // variable gives 1. Only a deletion that took place clears the variable.
    p.Call(125, {Var(21)}, Var(6));                        // no longer a member: 2, kept
    p.Call(125, {"0"}, Var(7));
    p.Call(124, {}, Var(22));
    p.Call(126, {}, "0");
    p.Call(134, {"@var:22"}, Var(8));
    ASSERT_EQ(kStepEnded, m_run.Run(p));
    EXPECT_EQ(0, m_run.Var(0));
    EXPECT_EQ(0, m_run.Var(20));
    EXPECT_EQ(5, m_run.Var(1));
    EXPECT_EQ(0, m_run.Var(2));
    EXPECT_EQ(-1, m_run.Var(3));
    EXPECT_EQ(5, m_run.Var(4));
    EXPECT_EQ(0, m_run.Var(5));
    EXPECT_EQ(2, m_run.Var(6));
    EXPECT_NE(0, m_run.Var(21)) << "the variable is kept";
    EXPECT_EQ(1, m_run.Var(7));
    EXPECT_EQ(0, m_run.Var(8));
    EXPECT_EQ(0, FileStreamList().Count());
}

// ---- Preloader ----

TEST_F(FileCommandPrograms, PreloadCommandsWithoutABatch) {
    CallProgram p;
    const std::string name = p.Text("a.txt");
    p.Call(144, {"0", "1", name}, Var(0));                // no slots yet
    // 0x10004 & 0xFFFF is 4, so the slots are 0 to 3.
    p.Call(143, {"0x10004"}, Var(1));                     // 4 slots (low 16 bits)
    // Two names from slot 3 on would need slots 3 and 4, and 4 does not exist. The batch is
    // refused as a whole with 1, the same answer as for a count of 0.
    p.Call(144, {"3", "2", name, name}, Var(2));          // beyond the slots
    p.Call(144, {"0", "0"}, Var(3));                      // count 0
    p.Call(147, {"0"}, Var(4));
    p.Call(148, {"9"}, Var(5));
    p.Call(146, {"0", "4"}, Var(6));                      // none busy
    p.Call(145, {}, Var(7));                              // no batch ran
    p.Call(146, {"0", "0"}, Var(8));                      // count 0: stop and free
    p.Call(146, {"0", "4"}, Var(9));                      // no slots
    // The names run past the block's memory: the block is the image's last words.
    p.Call(143, {"4"}, "0");
    // The block claims three names but ends after the first, where the image ends too. The command
    // has to check the name words against the block's memory before it reads them, and answers 1.
    p.Line("cmd cmd:144, Lq, var:10");
    p.Last("Lq: .word 0, 3, " + name + "\n");
    p.Call(146, {"0", "0"}, "0");
    ASSERT_EQ(kStepEnded, m_run.Run(p));
    EXPECT_EQ(1, m_run.Var(0));
    EXPECT_EQ(0, m_run.Var(1));
    EXPECT_EQ(1, m_run.Var(2));
    EXPECT_EQ(1, m_run.Var(3));
    EXPECT_EQ(0, m_run.Var(4));
    EXPECT_EQ(0, m_run.Var(5));
    EXPECT_EQ(0, m_run.Var(6));
    EXPECT_EQ(0, m_run.Var(7));
    EXPECT_EQ(0, m_run.Var(8));
    EXPECT_EQ(-1, m_run.Var(9));
    EXPECT_EQ(1, m_run.Var(10));
}

// Runs the preloader's thread beside the test's: left out under emulation. The loader is held
// before the batch's last slot until the script waits for the batch, so that 145 is sure to find
// it running however fast the loader is.
TEST_F(FileCommandPrograms, PreloadCommandsLoadABatch) {
    testsupport::WriteFile(m_run.File("p0.txt"), Bytes("zero"));
    testsupport::WriteFile(m_run.File("p1.txt"), Bytes("one!!"));
    PreloadScriptMemory memory;
    // The preloader is held before slot 2, the batch's last. The memory object is declared first
    // so that it outlives the preloader that uses it.
    GatedPreload preload(2, false, &memory);
    preload.OpenOnWait();
    // The commands find their preloader through this process-wide record, which now points to a
    // local object. The old record is put back below.
    const FileCommandServices saved = FileServicesOfCommands();
    FileServicesOfCommands().preload = &preload;
    CallProgram p;
    p.Call(143, {"3"}, "0");
    // Slots 1 and 2 of three are used, so a command that counted from 0 instead of the given first
    // slot would show up in the sizes, 4 and 5, and in the order reached.
    p.Call(144, {"1", "2", p.Text("p0.txt"), p.Text("p1.txt")}, Var(0));
    // The first call finds the batch running, waits for it and answers 1; the second finds none
    // and answers 0. The sizes and addresses below are read only after this wait, when the loader
    // has finished both files.
    p.Call(145, {}, Var(1));                              // waits for the held batch
    p.Call(145, {}, Var(7));                              // it has ended
    p.Call(148, {"1"}, Var(2));
    p.Call(148, {"2"}, Var(3));
    p.Call(147, {"2"}, Var(4));
    p.Call(146, {"1", "2"}, Var(5));
    p.Call(147, {"2"}, Var(6));
    // Stops the preloader and frees the slots while the local preloader and its memory still
    // exist.
    p.Call(146, {"0", "0"}, "0");
    const int ended = m_run.Run(p);
    // Comes before the assertion on purpose: a failed ASSERT returns at once, and the services
    // would keep pointing to a preloader that is gone.
    FileServicesOfCommands() = saved;
    ASSERT_EQ(kStepEnded, ended);
    EXPECT_EQ(0, m_run.Var(0));
    EXPECT_EQ(1, m_run.Var(1)) << "the batch ran";
    EXPECT_EQ(0, m_run.Var(7)) << "no batch runs";
    EXPECT_EQ((std::vector<std::uint16_t>{1, 2}), preload.Reached());
    EXPECT_EQ(4, m_run.Var(2));
    EXPECT_EQ(5, m_run.Var(3));
    ASSERT_NE(0, m_run.Var(4));
    EXPECT_EQ(0, m_run.Var(5)) << "none still busy";
    EXPECT_EQ(0, m_run.Var(6)) << "counted slots are closed";
}

// ---- Folder listing ----

class ListingPrograms : public FileCommandPrograms {
protected:
    void SetUp() override {
        CreateDirectoryA(m_run.File("tree").c_str(), nullptr);
        CreateDirectoryA(m_run.File("tree\\sub").c_str(), nullptr);
        testsupport::WriteFile(m_run.File("tree\\a.txt"), Bytes("abc"));
        testsupport::WriteFile(m_run.File("tree\\b.dat"), Bytes("12345"));
        testsupport::WriteFile(m_run.File("tree\\sub\\c.txt"), Bytes("c"));
        // a.txt: 2010-06-15 12:34:56 UTC, read-only.
        SYSTEMTIME utc = {2010, 6, 2, 15, 12, 34, 56, 0};
        SystemTimeToFileTime(&utc, &m_written);
        // The right to write attributes is enough to set the time. Only the last-write time is
        // given; the two null arguments leave creation and access times as they are.
        HANDLE file = CreateFileA(m_run.File("tree\\a.txt").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0,
                                  nullptr);
        SetFileTime(file, nullptr, nullptr, &m_written);
        CloseHandle(file);
        SetFileAttributesA(m_run.File("tree\\a.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    }
    void TearDown() override {
        // Windows does not delete a file marked read-only, so the mark is taken off before the
        // test's folder can be cleared away.
        SetFileAttributesA(m_run.File("tree\\a.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
        FileCommandPrograms::TearDown();
    }
    // Kept in UTC as written, so that the listing test can work out the local time it expects.
    FILETIME m_written{};
};

// The third word chooses files (0), both (1) or folders (2), the fourth whether folders below are
// entered. In "tree" that gives 1 for "*.txt", 3 for everything ("sub", "a.txt", "b.dat") and 1
// for folders alone.
TEST_F(ListingPrograms, FolderModesAndRecursionAsTheListingTakesThem) {
    CallProgram p;
    const std::string tree = p.Text("tree");
    const std::string txt = p.Text("*.txt");
    p.Call(149, {tree, txt, "0", "0"}, Var(0));           // files only
    p.Call(149, {tree, "0", "1", "0"}, Var(1));           // folders and files
    p.Call(149, {tree, "0", "2", "0"}, Var(2));           // folders only
    p.Call(149, {tree, txt, "0", "1"}, Var(3));           // files, the folders below too
    // Only the low byte counts, so 0x101 acts as 1. The result is "sub\", "sub\c.txt" and "a.txt":
    // the pattern holds back b.dat but not the folder. Indices 0 to 2 below refer to this order.
    p.Call(149, {tree, txt, "0x101", "1"}, Var(4));       // folders and files (low byte), recursing
    p.Call(150, {"3"}, Var(8));                           // out of range
    p.Call(151, {"1"}, Var(9));
    p.Call(151, {"0"}, Var(10));                          // a folder
    p.Call(152, {"0"}, Var(11));
    p.Call(152, {"2"}, Var(12));
    p.Call(153, {"2", Var(13), Var(14), Var(15), Var(16), Var(17), "0", Var(18)}, Var(19));
    // Index 3 is one past the end. The command answers 0 and must leave variable 20 alone, so a
    // script sees no date for an entry that does not exist.
    p.Call(153, {"3", Var(20), "0", "0", "0", "0", "0", "0"}, Var(21));
    p.Call(154, {}, "0");
    p.Call(150, {"0"}, Var(22));
    p.Call(149, {p.Text(std::string(300, 'n')), "0", "1", "1"}, Var(23));
    // The names live as long as their listing: read from the last one, made again.
    p.Call(149, {tree, txt, "0x101", "1"}, "0");
    p.Call(150, {"0"}, Var(5));
    p.Call(150, {"1"}, Var(6));
    p.Call(150, {"2"}, Var(7));
    ASSERT_EQ(kStepEnded, m_run.Run(p));
    EXPECT_EQ(1, m_run.Var(0));
    EXPECT_EQ(3, m_run.Var(1));
    EXPECT_EQ(1, m_run.Var(2));
    EXPECT_EQ(2, m_run.Var(3));
    EXPECT_EQ(3, m_run.Var(4));
    auto text = [](std::int32_t word) { return std::string(reinterpret_cast<const char*>(static_cast<std::uintptr_t>(word))); };
    ASSERT_NE(0, m_run.Var(5));
    EXPECT_EQ("sub\\", text(m_run.Var(5)));
    EXPECT_EQ("sub\\c.txt", text(m_run.Var(6)));
    EXPECT_EQ("a.txt", text(m_run.Var(7)));
    EXPECT_EQ(0, m_run.Var(8));
    EXPECT_EQ(1, m_run.Var(9));
    EXPECT_EQ(0, m_run.Var(10));
    EXPECT_EQ(16, m_run.Var(11) & 16);
    EXPECT_EQ(1, m_run.Var(12) & 1) << "read-only";
    EXPECT_EQ(0, m_run.Var(12) & 16);
    FILETIME local;
    SYSTEMTIME expected;
    // The expected fields are computed here and not written out, because FileTimeToLocalFileTime
    // applies the daylight-saving setting in force now, not the one of June 2010. A fixed hour
    // would fail in many zones.
    FileTimeToLocalFileTime(&m_written, &local);
    FileTimeToSystemTime(&local, &expected);
    EXPECT_EQ(1, m_run.Var(19));
    EXPECT_EQ(expected.wYear, m_run.Var(13));
    EXPECT_EQ(expected.wMonth, m_run.Var(14));
    EXPECT_EQ(expected.wDay, m_run.Var(15));
    EXPECT_EQ(expected.wHour, m_run.Var(16));
    EXPECT_EQ(expected.wMinute, m_run.Var(17));
    EXPECT_EQ(expected.wDayOfWeek, m_run.Var(18));
    EXPECT_EQ(0, m_run.Var(20)) << "nothing written out of range";
    EXPECT_EQ(0, m_run.Var(21));
    EXPECT_EQ(0, m_run.Var(22));
    EXPECT_EQ(0, m_run.Var(23)) << "a folder that does not resolve";
}

// Thirty-three folders, each inside the one before: listed from the first, the deepest lies
// past the depth bound, and the listing fails as an unresolved folder does; from the second,
// every folder is within it.
TEST_F(ListingPrograms, AListingPastTheDepthBoundFails) {
    // Folder names of one letter keep the chain short: each level adds 2 characters, so even this
    // depth stays far from the path length limit of Windows.
    std::string chain = "tree\\deep";
    ASSERT_TRUE(CreateDirectoryA(m_run.File(chain).c_str(), nullptr));
    for (std::uint32_t i = 0; i < FileList::kMaxDepth + 1; ++i) {
        chain += "\\d";
        ASSERT_TRUE(CreateDirectoryA(m_run.File(chain).c_str(), nullptr)) << chain;
    }
    CallProgram p;
    p.Call(149, {p.Text("tree\\deep"), "0", "2", "1"}, Var(0));
    // The failed listing must not keep the folders it had found before it reached the bound, so
    // entry 0 answers 0.
    p.Call(150, {"0"}, Var(1));
    // Starting one folder lower leaves exactly kMaxDepth folders below, all of which are listed.
    // Together with the first call this pins the bound to the single step between them.
    p.Call(149, {p.Text("tree\\deep\\d"), "0", "2", "1"}, Var(2));
    p.Call(149, {p.Text("tree\\deep"), "0", "2", "0"}, Var(3));
    ASSERT_EQ(kStepEnded, m_run.Run(p));
    EXPECT_EQ(0, m_run.Var(0));
    EXPECT_EQ(0, m_run.Var(1)) << "no entries are left";
    EXPECT_EQ(static_cast<std::int32_t>(FileList::kMaxDepth), m_run.Var(2));
    EXPECT_EQ(1, m_run.Var(3)) << "without recursion only the first folder";
}

// ---- Dropped files ----

TEST_F(FileCommandPrograms, DroppedFilesAfterADrop) {
    DroppedFileList dropped;
    ASSERT_EQ(0, dropped.OnDropFiles(testsupport::BuildDropHandle({"C:\\x\\one.txt", "C:\\y\\two.txt"})));
    FileCommandServices saved = FileServicesOfCommands();
    FileServicesOfCommands().dropped = &dropped;
    CallProgram p;
    p.Call(155, {"1"}, Var(0));
    // An index of -1 asks for the number of files. Names count from 0, so 1 is the second file and
    // 2 is already past the end and answers 0.
    p.Call(156, {"-1"}, Var(1));
    p.Call(156, {"1"}, Var(2));
    p.Line("copyptr var:2, var:6");  // the script reads the name through the answered address
    p.Call(156, {"2"}, Var(3));
    p.Call(157, {}, Var(4));
    p.Call(156, {"-1"}, Var(5));
    const int step = m_run.Run(p);
    // Restored before any assertion can leave the function, since the record points to the local
    // list.
    FileServicesOfCommands() = saved;
    ASSERT_EQ(kStepEnded, step);
    EXPECT_EQ(1, dropped.AcceptFlag());
    EXPECT_EQ(2, m_run.Var(1));
    ASSERT_NE(0, m_run.Var(2));
    EXPECT_STREQ("C:\\y\\two.txt", reinterpret_cast<const char*>(static_cast<std::uintptr_t>(m_run.Var(2))))
        << "still there after the list was cleared";
    // The first four bytes of the name as one word, which is what copyptr fetched into variable 6.
    // It shows that the address is script memory for a running script and not only readable from
    // C++.
    std::int32_t firstWord = 0;
    std::memcpy(&firstWord, "C:\\y", 4);
    EXPECT_EQ(firstWord, m_run.Var(6));
    EXPECT_EQ(0, m_run.Var(3));
    EXPECT_EQ(0, m_run.Var(5));
}

// ---- Dialogs ----

// The main window's side of 40027-40029: the file dialogs run through FileDialog over the
// test's common-dialog calls; the folder browser answers as the application does (a folder
// ending in '\', or none).
class DialogWindow : public AppWindowPort {
public:
    bool MenuEntryEnabled(std::uint32_t) override { return true; }
    bool ModeChangeAllowed() override { return true; }
    void SendToMainWindow(UINT message, WPARAM wParam, LPARAM lParam) override {
        // Counted before the message is looked at, so a command that returns without asking the
        // window leaves the number unchanged. A test uses this to show that no dialog was opened.
        ++sent;
        if (message != WM_COMMAND) return;
        if (wParam == kCmdOpenFile || wParam == kCmdSaveFile) {
            auto* request = reinterpret_cast<FileDialogRequest*>(static_cast<std::uintptr_t>(lParam));
            const bool save = wParam == kCmdSaveFile;
            // Set first, so that a cancelled dialog, or one whose answer does not fit, leaves 0 as
            // the result.
            request->result = 0;
            if (save) {
                if (dialog.ShowSave(nullptr, request->title, request->file, request->fileTitle, request->initialFolder,
                                    request->filter, request->defaultExtension))
                    request->result = 1 + dialog.GetFilterIndex();
            } else {
                request->result = dialog.ShowOpen(nullptr, request->title, request->file, request->fileTitle,
                                                  request->initialFolder, request->filter, request->clearFile != 0);
            }
        } else if (wParam == kCmdBrowseFolder) {
            auto* request = reinterpret_cast<FolderRequest*>(static_cast<std::uintptr_t>(lParam));
            request->result = 0;
            // The size is compared with the terminator included: 260 characters need a capacity of
            // 261. An answer that does not fit is dropped whole, with the result still 0.
            if (folderAnswer.empty() || folderAnswer.size() + 1 > request->capacity) return;
            std::memcpy(request->folder, folderAnswer.c_str(), folderAnswer.size() + 1);
            request->result = 1;
        }
    }
    void PostToMainWindow(UINT, WPARAM, LPARAM) override {}
    HWND MainWindow() override { return nullptr; }

    FileDialog dialog;
    std::string folderAnswer;
    int sent = 0;
};

// What the stand-in dialog answers.
struct DialogAnswer {
    bool chosen = true;
    std::string file;
    std::string title;
    DWORD filterIndex = 1;
};
// Global because the common-dialog hook is a plain function without a context argument. Tests that
// open file dialogs set it before they run their program.
DialogAnswer g_answer;

BOOL WINAPI AnswerDialog(LPOPENFILENAMEA dialog) {
    if (!g_answer.chosen) return FALSE;
    lstrcpynA(dialog->lpstrFile, g_answer.file.c_str(), dialog->nMaxFile);
    lstrcpynA(dialog->lpstrFileTitle, g_answer.title.c_str(), dialog->nMaxFileTitle);
    dialog->nFilterIndex = g_answer.filterIndex;
    return TRUE;
}

class DialogPrograms : public FileCommandPrograms {
protected:
    void SetUp() override {
        m_savedServices = Services();
        Services().window = &m_window;
        CommonDialogPlatform platform = DefaultCommonDialogPlatform();
        platform.getOpenFileName = AnswerDialog;
        platform.getSaveFileName = AnswerDialog;
        m_savedPlatform = SetCommonDialogPlatform(platform);
    }
    void TearDown() override {
        SetCommonDialogPlatform(m_savedPlatform);
        // The services point to m_window, a member of this fixture, so they must be restored
        // before the fixture is destroyed.
        Services() = m_savedServices;
        FileCommandPrograms::TearDown();
    }
    DialogWindow m_window;
    CommandServices m_savedServices;
    CommonDialogPlatform m_savedPlatform{};
};

TEST_F(DialogPrograms, FileDialogsAnswerThroughProgramBuffers) {
    g_answer = DialogAnswer{true, "C:\\pick\\chosen.txt", "chosen.txt", 2};
    CallProgram p;
    // The pairs of name and pattern are divided by tabs, as a script text ends at its first zero
    // byte and could not hold the zero separators the Windows structure uses.
    const std::string filter = p.Text("Text\t*.txt\tAll\t*.*\t");
    const std::string file = p.Buffer(64);
    const std::string title = p.Buffer(32);
    p.Call(158, {p.Text("Open"), file, title, "0", filter}, Var(0));
    const std::string saveFile = p.Buffer(64);
    const std::string saveTitle = p.Buffer(32);
    // A save answers 1 plus the filter's index, here 1 + 2 = 3, so that 0 is left to mean
    // cancelled. An open answers just 1, whichever filter was chosen.
    p.Call(159, {p.Text("Save"), saveFile, saveTitle, "0", filter, p.Text("txt")}, Var(1));
    p.Call(158, {"0", "0", title, "0", filter}, Var(2));
    // A title buffer too small for the answer: nothing is written.
    p.Call(158, {"0", p.Buffer(64), "Lsmall", "0", filter}, Var(3));
    // "chosen.txt" needs 11 bytes and the region has 4 left. The dialog is shown, since its sizes
    // are only known to be too small once it answers, but the script gets 0 and an untouched
    // buffer.
    p.Last("Lsmall: .space 4\n");
    ASSERT_EQ(kStepEnded, m_run.Run(p));
    EXPECT_EQ(1, m_run.Var(0));
    EXPECT_EQ("C:\\pick\\chosen.txt", m_run.TextAt(file));
    EXPECT_EQ("chosen.txt", m_run.TextAt(title));
    EXPECT_EQ(3, m_run.Var(1)) << "the second filter";
    EXPECT_EQ("C:\\pick\\chosen.txt", m_run.TextAt(saveFile));
    EXPECT_EQ(0, m_run.Var(2));
    EXPECT_EQ(0, m_run.Var(3));
    EXPECT_EQ("", m_run.TextAt("Lsmall"));
    EXPECT_EQ(3, m_window.sent) << "no dialog without a file buffer";
}

TEST_F(DialogPrograms, CancelledDialogsAnswerZero) {
    g_answer = DialogAnswer{false, "", "", 1};
    CallProgram p;
    const std::string file = p.Buffer(64);
    p.Call(158, {"0", file, p.Buffer(32), "0", "0"}, Var(0));
    p.Call(159, {"0", file, p.Buffer(32), "0", "0", "0"}, Var(1));
    // The window's folder answer is empty here, which stands for a folder browser that was
    // cancelled.
    p.Call(160, {"0", "0", p.Buffer(64)}, Var(2));
    ASSERT_EQ(kStepEnded, m_run.Run(p));
    EXPECT_EQ(0, m_run.Var(0));
    EXPECT_EQ(0, m_run.Var(1));
    EXPECT_EQ(0, m_run.Var(2));
    EXPECT_EQ("", m_run.TextAt(file));
}

TEST_F(DialogPrograms, ChosenFolderFitsTheScriptsBufferOrIsNotTaken) {
    CallProgram p;
    const std::string out = p.Buffer(32);
    p.Call(160, {p.Text("Pick"), "0", out}, Var(0));
    p.Call(160, {"0", "0", "0"}, Var(1));
    m_window.folderAnswer = "C:\\games\\saves\\";
    ASSERT_EQ(kStepEnded, m_run.Run(p));
    EXPECT_EQ(1, m_run.Var(0));
    EXPECT_EQ("C:\\games\\saves\\", m_run.TextAt(out));
    EXPECT_EQ(0, m_run.Var(1));
}

TEST_F(DialogPrograms, AFolderTooLongForTheScriptsBufferIsNotTaken) {
    // 259 characters and the '\': 261 bytes with the terminator, one more than the buffer,
    // which ends with the image.
    CallProgram p;
    // The block is written as data instead of through Call, so that the buffer can be the last
    // thing in the image and its region's end sets the capacity to 260.
    p.Line("cmd cmd:160, Lfolder, var:0");
    p.Last("Lfolder: .word 0, 0, Lbig\nLbig: .space 260\n");
    m_window.folderAnswer = "C:\\" + std::string(256, 'f') + "\\";
    ASSERT_EQ(261u, m_window.folderAnswer.size() + 1);
    ASSERT_EQ(kStepEnded, m_run.Run(p));
    EXPECT_EQ(0, m_run.Var(0));
    EXPECT_EQ("", m_run.TextAt("Lbig"));
}

// ---- Plain files ----

TEST_F(FileCommandPrograms, PlainFileServices) {
    testsupport::WriteFile(m_run.File("m1.txt"), Bytes("moved"));
    testsupport::WriteFile(m_run.File("source.dat"), Bytes("new content"));
    CreateDirectoryA(m_run.File("saves").c_str(), nullptr);
    testsupport::WriteFile(m_run.File("saves\\target.dat"), Bytes("old"));
    // 300 characters are more than MAX_PATH (260) allows, which gives each path word a text the
    // commands must refuse.
    const std::string tooLong(300, 'x');
    CallProgram p;
    const std::string newdir = p.Text("newdir");
    p.Call(162, {newdir}, Var(0));
    p.Call(162, {newdir}, Var(1));
    p.Call(162, {p.Text(tooLong)}, Var(2));
    p.Call(163, {p.Text("m1.txt"), p.Text("m2.txt")}, Var(3));
    // The file was moved away by the call before, so its old name is missing and the move fails
    // with 3. The two calls after this one tell a bad source (1) from a bad target (2).
    p.Call(163, {p.Text("m1.txt"), p.Text("m3.txt")}, Var(4));
    p.Call(163, {p.Text(tooLong), p.Text("m3.txt")}, Var(5));
    p.Call(163, {p.Text("m2.txt"), p.Text(tooLong)}, Var(6));
    // The first word is the target and the second the source. The missing source comes first in
    // the program, while the target exists, and the call after it still finds a target to replace.
    p.Call(164, {p.Text("saves\\target.dat"), p.Text("missing.dat"), "1"}, Var(7));
    p.Call(164, {p.Text("saves\\target.dat"), p.Text("source.dat"), "1"}, Var(8));
    p.Call(165, {p.Text("m2.txt"), Var(9), Var(10), Var(11), "0", "0", "0", "0"}, Var(12));
    p.Call(165, {p.Text("none.txt"), Var(13), "0", "0", "0", "0", "0", "0"}, Var(14));
    ASSERT_EQ(kStepEnded, m_run.Run(p));
    EXPECT_EQ(0, m_run.Var(0));
    EXPECT_EQ(2, m_run.Var(1));
    EXPECT_EQ(1, m_run.Var(2));
    EXPECT_EQ(0, m_run.Var(3));
    EXPECT_EQ("moved", ReadFileText(m_run.File("m2.txt")));
    EXPECT_EQ(3, m_run.Var(4));
    EXPECT_EQ(1, m_run.Var(5));
    EXPECT_EQ(2, m_run.Var(6));
    EXPECT_EQ(-1, m_run.Var(7));
    EXPECT_EQ(0, m_run.Var(8));
    EXPECT_EQ("new content", ReadFileText(m_run.File("saves\\target.dat")));
    WIN32_FIND_DATAA found;
    int files = 0;
    HANDLE find = FindFirstFileA(m_run.File("saves\\*").c_str(), &found);
    do {
        // The pattern also returns "." and "..", which carry the directory attribute and are left
        // out. They are also why the search finds something in any existing folder below the root.
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++files;
    } while (FindNextFileA(find, &found));
    FindClose(find);
    EXPECT_EQ(1, files) << "no temporary copy is left beside the target";
    EXPECT_EQ(0, m_run.Var(12));
    SYSTEMTIME now;
    GetLocalTime(&now);
    EXPECT_EQ(now.wYear, m_run.Var(9));
    EXPECT_NE(0, m_run.Var(14));
    EXPECT_EQ(0, m_run.Var(13));
}

TEST_F(FileCommandPrograms, RunProgramStartsAndWaits) {
    const std::string marker = m_run.File("marker.txt");
    CallProgram p;
    // Both paths are quoted because they may contain spaces, which would otherwise split the
    // command line. The 1 makes the command wait for the helper to end; without the wait
    // marker.txt might not be written yet when it is read below.
    p.Call(161, {p.Text("\"" + plugintest::BinaryFile("run_program_helper.exe") + "\" \"" + marker + "\""), "1"},
           Var(0));
    // A program that cannot be started answers 1 at once, even though waiting was asked for.
    p.Call(161, {p.Text("\"" + m_run.File("no_such_program.exe") + "\""), "1"}, Var(1));
    ASSERT_EQ(kStepEnded, m_run.Run(p));
    EXPECT_EQ(0, m_run.Var(0));
    EXPECT_EQ("ran", ReadFileText(marker));
    EXPECT_EQ(1, m_run.Var(1));
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
