// The TGS module host: .TOB, TGS_INIT.DAT and TEXT_LOG.DAT readers, modules, calls and returns,
// flags and the module state.
#include <gtest/gtest.h>

#include <set>

#include "scenario/tgs/tgs_script.h"
#include "tests/support/fake_tgs_host.h"
#include "tests/support/image_buffer.h"
#include "tests/support/text_mutator.h"
#include "tools/content/tob_writer.h"

using testsupport::FakeTgsHost;
using testsupport::TgsInitEntry;
using testsupport::TobCondition;
using testsupport::TobOperand;
using testsupport::TobWriter;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The smallest useful module: two labels, two lines, one text. The label "end" lands right behind
// the text, so its offset is the text's length in bytes: with "sub text" it is 8, which the call
// test counts on.
Bytes SimpleTob(const std::string& text = "abc") {
    TobWriter tob;
    tob.Label("top").Line().Text(text).Label("end").Line();
    return tob.Bytes();
}

class TgsScriptTest : public ::testing::Test {
protected:
    // The source reads host.files at the moment of a load, so tests may add files after the script
    // has been given its source.
    TgsScriptTest() : script(host) { script.SetFileSource(host.Files()); }

    void Init(const std::vector<TgsInitEntry>& entries) {
        host.files["SCRIPT\\TGS_INIT.DAT"] = testsupport::TgsInitFile(entries);
        ASSERT_EQ(0, script.LoadInitFile("TGS_INIT.DAT"));
    }
    void AddTob(const std::string& name, const Bytes& bytes) { host.files["SCRIPT\\" + name + ".TOB"] = bytes; }

    // Declared before the script, so the host is built first and still exists while the script is
    // destroyed.
    FakeTgsHost host;
    TgsScript script;
};

TEST_F(TgsScriptTest, DamagedModulesAreRefusedWithTheirOwnCode) {
    struct Case {
        const char* name;
        Bytes file;
        int start;  // StartScript's result
    };
    // Takes a good module of one label, one line and the text "x" and makes one edit before the
    // bytes are laid out, so a case differs from a loadable file in that one point.
    auto with = [](void (*edit)(TobWriter&)) {
        TobWriter tob;
        tob.Label("a").Line().Text("x");
        edit(tob);
        return tob.Bytes();
    };
    // 0 is loaded, 3 a foreign magic, 5 damage behind a good magic. The big numbers overflow
    // simple arithmetic: 0x7FFFFFF0 plus 16 leaves the positive range of 32 signed bits, and
    // 0x40000000 times 4 is 0 in 32 bits, so a bounds test that adds or multiplies first could let
    // them through.
    const Case cases[] = {
        {"good", SimpleTob(), 0},
        {"TOB1 reads alike", with([](TobWriter& t) { t.Magic("TOB1"); }), 0},
        {"wrong magic", with([](TobWriter& t) { t.Magic("TOB2"); }), 3},
        {"label block past the file", with([](TobWriter& t) { t.labelBlockLengthField = 0x7FFFFFF0; }), 5},
        {"label block under its header", with([](TobWriter& t) { t.labelBlockLengthField = 4; }), 5},
        {"more labels than the block holds", with([](TobWriter& t) { t.labelCountField = 2; }), 5},
        {"line block past the file", with([](TobWriter& t) { t.lineBlockLengthField = 0x1000; }), 5},
        {"more lines than the block holds", with([](TobWriter& t) { t.lineCountField = 0x40000000; }), 5},
        {"label outside the text", with([](TobWriter& t) { t.LabelAt("far", 100); }), 5},
        {"line outside the text", with([](TobWriter& t) { t.LineAt(100); }), 5},
        {"text without its final 0", with([](TobWriter& t) { t.terminate = false; }), 5},
        {"cut inside the header", Bytes{'T', 'O', 'B', '0', 8, 0}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A host for this case alone, hiding the fixture's, so the region count below starts from
        // 0 and speaks for one load. A refused file must leave neither a current module nor a
        // region.
        FakeTgsHost host;
        TgsScript fresh(host);
        fresh.SetFileSource(host.Files());
        host.files["SCRIPT\\M.TOB"] = c.file;
        EXPECT_EQ(c.start, fresh.StartScript("M"));
        EXPECT_EQ(c.start == 0, fresh.Modules().current != nullptr);
        EXPECT_EQ(c.start == 0 ? 1u : 0u, host.regions.size());
    }
    EXPECT_EQ(2, script.StartScript("MISSING"));
}

TEST_F(TgsScriptTest, MutatedModulesLoadOrAreRefusedWithinTheirBytes) {
    TobWriter tob;
    tob.Label("start").Line().Text("あい").Instruction(8, TobCondition::Always(), {TobOperand::LabelRef("end")});
    tob.Label("end").Line().Text("z");
    for (const Bytes& copy : testsupport::MutatedCopies(tob.Bytes(), 5201, 300)) {
        auto guarded = std::make_shared<testsupport::GuardedBytes>(copy);
        TgsScript fresh(host);
        fresh.SetFileSource([guarded](const std::string&, TgsFileImage& image) {
            // The keeper shares ownership of the bytes, so they live as long as the image does,
            // even once the loop's own pointer is gone. The const is cast away because the image's
            // data pointer is a writable one.
            image.keeper = guarded;
            image.data = const_cast<std::uint8_t*>(guarded->Data());
            image.size = guarded->Size();
            return true;
        });
        const int result = fresh.StartScript("M");
        // 2 cannot come up, since this source always delivers a file, and neither can 4, since no
        // TGS_INIT.DAT was loaded that could leave the name out. What remains is loaded, wrong
        // magic or damaged.
        ASSERT_TRUE(result == 0 || result == 3 || result == 5) << result;
    }
}

TEST_F(TgsScriptTest, WithoutTgsInitAnyModuleLoadsAndNoFlagsAreKept) {
    EXPECT_EQ(1, script.LoadInitFile("TGS_INIT.DAT"));
    AddTob("ANY", SimpleTob());
    ASSERT_EQ(0, script.StartScript("ANY"));
    // With no flags to hold, setting one returns -1 and the counts are 0. Zero out of zero does
    // not pass as complete: AllFlagsSet answers false.
    EXPECT_EQ(-1, script.SetReadFlag(0));
    EXPECT_FALSE(script.TestReadFlag(0));
    EXPECT_EQ(0u, script.FlagTotal(nullptr));
    EXPECT_EQ(0u, script.FlagSetCount("ANY"));
    EXPECT_FALSE(script.AllFlagsSet(nullptr));
}

TEST_F(TgsScriptTest, NamesAreFoundByUpperCaseThatLeavesTrailBytesAlone) {
    // "ビ" is 0x83 0x72 and "コ" 0x83 0x52: their trail bytes differ only as 'r' and 'R' do.
    Init({{"SCENE1", 4, 2}, {"\x83\x52", 3, 0}});
    AddTob("scene1", SimpleTob());
    AddTob("\x83\x72", SimpleTob());
    // The file exists, yet the module is refused with 4 because the table does not list it.
    // Upper-casing byte by byte would turn 0x72 into 0x52, hit the entry for "コ" and let the
    // module load.
    EXPECT_EQ(4, script.StartScript("\x83\x72"));
    EXPECT_EQ(0, script.StartScript("scene1"));
    EXPECT_EQ(0, script.SetReadFlag(3));
    EXPECT_TRUE(script.TestReadFlag(3));
    EXPECT_EQ(4u, script.FlagTotal("Scene1"));
    EXPECT_EQ(0u, script.FlagTotal("\x83\x72"));
    // A null name asks for the whole table: 4 and 3 read flags make 7. An unknown name counts 0.
    EXPECT_EQ(7u, script.FlagTotal(nullptr));
    EXPECT_EQ(1u, script.FlagSetCount(nullptr));
}

TEST_F(TgsScriptTest, DamagedTgsInitLeavesNoTable) {
    const Bytes good = testsupport::TgsInitFile({{"A", 1, 1}});
    const Bytes cases[] = {
        testsupport::TgsInitFile({{"A", 1, 1}}, 2),
        testsupport::TgsInitFile({{"A", 1, 1}}, 0x40000000),
        testsupport::TgsInitFile({{"A", kTgsMaxFlagCount + 1, 0}}),
        Bytes(good.begin(), good.end() - 1),
        [&] { Bytes b = good; b[6] = 'x'; return b; }(),  // the name's 0
    };
    for (const Bytes& bytes : cases) {
        host.files["SCRIPT\\TGS_INIT.DAT"] = bytes;
        EXPECT_EQ(2, script.LoadInitFile("TGS_INIT.DAT"));
        EXPECT_FALSE(script.FlagTable().present);
    }
    host.files["SCRIPT\\TGS_INIT.DAT"] = testsupport::TgsInitFile({{"A", 0, 0}});
    EXPECT_EQ(0, script.LoadInitFile("TGS_INIT.DAT")) << "no flags is an empty array";
}

TEST_F(TgsScriptTest, TextLogRoundTripsPackedOrStored) {
    Init({{"A", 20, 3}, {"B", 9, 9}});
    AddTob("A", SimpleTob());
    ASSERT_EQ(0, script.StartScript("a"));
    // The first and the last of A's 20 flags, so the saved bits reach from the first byte into the
    // third, which is only partly used.
    script.SetReadFlag(0);
    script.SetReadFlag(19);
    script.SetSaveFolder("SAVE\\");
    script.SetTextLogName("TEXT_LOG.DAT");
    ASSERT_EQ(0, script.SaveTextLog(nullptr));
    // A copy, not a reference: the loop below overwrites the same file with logs built by the test
    // helper, and the script's own log is put back afterwards to be read as well.
    const Bytes written = host.files.at("SAVE\\TEXT_LOG.DAT");
    for (bool pack : {true, false}) {
        SCOPED_TRACE(pack);
        // Bits fill a byte from the lowest up: flag 19 is bit 3 of byte 2, hence 0x08, and 20
        // flags take three bytes. B's 0xFF 0x01 are nine set flags, so B is complete. A's choices
        // 0x05 are two flags.
        std::vector<testsupport::TextLogRecord> records = {
            {"A", 20, {0x01, 0x00, 0x08}, 3, {0x05}}, {"B", 9, {0xFF, 0x01}, 9, {0x00, 0x01}}};
        host.files["SAVE\\TEXT_LOG.DAT"] = testsupport::TextLogFile(records, pack);
        TgsScript other(host);
        other.SetFileSource(host.Files());
        other.SetSaveFolder("SAVE\\");
        ASSERT_EQ(0, other.LoadInitFile("TGS_INIT.DAT"));
        ASSERT_EQ(0, other.LoadTextLog("TEXT_LOG.DAT"));
        EXPECT_EQ(2u, other.FlagSetCount("A"));
        EXPECT_EQ(9u, other.FlagSetCount("B"));
        EXPECT_TRUE(other.AllFlagsSet("b"));
        EXPECT_EQ(2u, other.FlagTable().entries[0]->choiceFlags.CountSet());
    }
    host.files["SAVE\\TEXT_LOG.DAT"] = written;
    TgsScript reread(host);
    reread.SetFileSource(host.Files());
    reread.SetSaveFolder("SAVE\\");
    reread.LoadInitFile("TGS_INIT.DAT");
    ASSERT_EQ(0, reread.LoadTextLog("TEXT_LOG.DAT"));
    EXPECT_TRUE(reread.FlagTable().entries[0]->readFlags.Test(19));
    EXPECT_EQ(2u, reread.FlagSetCount(nullptr));
}

// The largest table the game reads (the most modules, their names the longest, and as many flags
// as all modules may have together) writes the largest text log, which the game reads back whole.
TEST_F(TgsScriptTest, TheLargestTextLogTheGameWritesReadsBackWhole) {
    std::vector<TgsInitEntry> entries;
    for (std::uint32_t i = 0; i < kTgsMaxModules; ++i) {
        const std::string number = std::to_string(i);
        const std::uint32_t flags = i < 64 ? kTgsMaxFlagCount : 0;
        // Only the first 64 modules have flags, the full number of both kinds. Names are padded to
        // 254 characters: module 7 is 253 times M and a "7", module 12 is 252 times M and "12", so
        // they are equally long and still differ.
        entries.push_back({std::string(254 - number.size(), 'M') + number, flags, flags});
    }
    Init(entries);
    // Gives the 128 arrays different contents: the first byte is module * 2 + kind and stays below
    // 128. Module 3 begins its reads with 6 and its choices with 7, so an array restored to the
    // wrong module or kind shows.
    auto pattern = [](std::uint32_t module, std::uint32_t kind) {
        Bytes bytes(kTgsMaxFlagCount / 8);
        for (std::size_t j = 0; j < bytes.size(); ++j) bytes[j] = static_cast<std::uint8_t>(j * 7 + module * 2 + kind);
        return bytes;
    };
    for (std::uint32_t i = 0; i < 64; ++i) {
        const Bytes reads = pattern(i, 0);
        const Bytes choices = pattern(i, 1);
        TgsModuleFlags& entry = *script.FlagTable().entries[i];
        ASSERT_EQ(0, entry.readFlags.LoadBytes(reads.data(), static_cast<std::uint32_t>(reads.size())));
        ASSERT_EQ(0, entry.choiceFlags.LoadBytes(choices.data(), static_cast<std::uint32_t>(choices.size())));
    }
    script.SetSaveFolder("SAVE\\");
    script.SetTextLogName("TEXT_LOG.DAT");
    ASSERT_EQ(0, script.SaveTextLog(nullptr));
    const Bytes& log = host.files.at("SAVE\\TEXT_LOG.DAT");
    ASSERT_GE(log.size(), 16u);
    // The size is stored low byte first from offset 8. The top byte is widened to unsigned before
    // the shift, because as an int a value of 0x80 or more would be shifted into the sign bit.
    EXPECT_EQ(kTgsMaxTextLogSize, log[8] | log[9] << 8 | log[10] << 16 | static_cast<std::uint32_t>(log[11]) << 24)
        << "the unpacked size: the largest the reader takes";

    TgsScript reread(host);
    reread.SetFileSource(host.Files());
    reread.SetSaveFolder("SAVE\\");
    ASSERT_EQ(0, reread.LoadInitFile("TGS_INIT.DAT"));
    ASSERT_EQ(0, reread.LoadTextLog("TEXT_LOG.DAT"));
    EXPECT_EQ(script.FlagSetCount(nullptr), reread.FlagSetCount(nullptr));
    for (std::uint32_t i = 0; i < 64; ++i) {
        SCOPED_TRACE(i);
        const TgsModuleFlags& entry = *reread.FlagTable().entries[i];
        ASSERT_EQ(kTgsMaxFlagCount / 8, entry.readFlags.ByteCount());
        EXPECT_EQ(pattern(i, 0), Bytes(entry.readFlags.Bytes(), entry.readFlags.Bytes() + entry.readFlags.ByteCount()));
        EXPECT_EQ(pattern(i, 1),
                  Bytes(entry.choiceFlags.Bytes(), entry.choiceFlags.Bytes() + entry.choiceFlags.ByteCount()));
    }
}

TEST_F(TgsScriptTest, TextLogThatDoesNotMatchLoadsWhatMatches) {
    Init({{"A", 8, 8}, {"B", 8, 8}});
    script.SetSaveFolder("SAVE\\");
    // Records are matched by name and the two kinds of flag are judged separately. Nine read flags
    // against the table's eight are dropped, eight choices against eight are taken, and the result
    // is still 0: a mismatch is not damage.
    std::vector<testsupport::TextLogRecord> records = {
        {"A", 9, {0xFF, 0x01}, 8, {0x0F}},  // read count differs: only the choices load
        {"X", 8, {0xFF}, 8, {0xFF}},        // no such module
    };
    host.files["SAVE\\TEXT_LOG.DAT"] = testsupport::TextLogFile(records, false);
    ASSERT_EQ(0, script.LoadTextLog("TEXT_LOG.DAT"));
    EXPECT_EQ(0u, script.FlagTable().entries[0]->readFlags.CountSet());
    EXPECT_EQ(4u, script.FlagTable().entries[0]->choiceFlags.CountSet());
    EXPECT_EQ(0u, script.FlagTable().entries[1]->choiceFlags.CountSet()) << "B had no record";
}

TEST_F(TgsScriptTest, DamagedTextLogChangesNoFlag) {
    Init({{"A", 8, 8}});
    script.SetSaveFolder("SAVE\\");
    script.SetTextLogName("TEXT_LOG.DAT");
    EXPECT_EQ(1, script.LoadTextLog(nullptr)) << "unreadable";
    const std::vector<testsupport::TextLogRecord> records = {{"A", 8, {0xFF}, 8, {0xFF}}};
    const Bytes good = testsupport::TextLogFile(records, false);
    // The header holds the magic at 0, the stored size at 4, the unpacked size at 8 and the record
    // count at 12; records start at 16. The edits below go through them in that order, on a file
    // with one record.
    std::vector<Bytes> damaged = {testsupport::TextLogFile(records, false, "TSLX")};
    damaged.push_back([&] { Bytes b = good; b[4] = 0x40; return b; }());           // stored size past the end
    damaged.push_back([&] { Bytes b = good; b[8] = 0; b[11] = 0x7F; return b; }());  // unpacked size too big
    damaged.push_back([&] { Bytes b = good; b[12] = 2; return b; }());             // a missing record
    // The record's name field takes 3 bytes and its number of flags 4, so offset 23 holds the
    // number of bytes: 2 is put where eight flags need 1.
    damaged.push_back([&] { Bytes b = good; b[16 + 3 + 4] = 2; return b; }());     // bytes against bits
    for (const Bytes& bytes : damaged) {
        host.files["SAVE\\TEXT_LOG.DAT"] = bytes;
        EXPECT_EQ(2, script.LoadTextLog(nullptr));
        // The damaged logs carry set flags, so a count of 0 shows that nothing was applied before
        // the refusal.
        EXPECT_EQ(0u, script.FlagSetCount(nullptr));
    }
    for (const Bytes& copy : testsupport::MutatedCopies(testsupport::TextLogFile(records, true), 5202, 200)) {
        host.files["SAVE\\TEXT_LOG.DAT"] = copy;
        const int result = script.LoadTextLog(nullptr);
        EXPECT_TRUE(result == 0 || result == 2);
    }
    host.refuseWrites = true;
    EXPECT_EQ(1, script.SaveTextLog(nullptr));
}

TEST_F(TgsScriptTest, CallsJumpsAndReturnsMoveBetweenModules) {
    AddTob("MAIN", SimpleTob("main text"));
    AddTob("SUB", SimpleTob("sub text"));
    for (const char* name : {"A", "B", "C"}) AddTob(name, SimpleTob(name));
    ASSERT_EQ(0, script.StartScript("MAIN"));
    EXPECT_EQ(nullptr, script.ReturnFromCall(nullptr, nullptr, 0)) << "empty return stack";

    std::uint8_t* pc = script.CallLabel("sub", "end", 0);
    ASSERT_NE(nullptr, pc);
    EXPECT_EQ(2u, script.Modules().callLoaded.size()) << "a non-resident module loads onto the stack";
    EXPECT_EQ(script.Modules().current->Text() + 8, pc);
    // MAIN had only been started, so the position the call saved is the start of its text. SUB is
    // freed by the return because it was loaded just for the call.
    pc = script.ReturnFromCall(nullptr, nullptr, 0);
    EXPECT_EQ(script.Modules().current->Text(), pc);
    EXPECT_EQ(1u, script.Modules().callLoaded.size()) << "the return frees it";
    EXPECT_EQ("MAIN", script.Modules().current->name);

    // LoadModule makes modules resident; they are numbered by their place in a list: A is 0, B is
    // 1, C is 2. MAIN is not in that list, it sits on the call-loaded stack.
    for (const char* name : {"A", "B", "C"}) ASSERT_EQ(0, script.LoadModule(name));
    const std::size_t regions = host.regions.size();
    ASSERT_NE(nullptr, script.JumpLabel("b", nullptr, 0));
    EXPECT_EQ(0u, script.Modules().callLoaded.size()) << "jumping out of MAIN freed it";
    EXPECT_EQ(regions - 1, host.regions.size()) << "a resident module is not loaded again";
    ASSERT_NE(nullptr, script.CallLabel("C", nullptr, 1));
    EXPECT_EQ(2, script.Modules().currentIndex);
    // Unloading is refused with 3 while a module is in use: C is running, and B is where the call
    // will return to. A name that is not loaded gives 2.
    EXPECT_EQ(3, script.UnloadModule("C")) << "current";
    EXPECT_EQ(3, script.UnloadModule("B")) << "a return entry names it";
    EXPECT_EQ(2, script.UnloadModule("NONE"));
    // A is unused and goes. Removing index 0 moves B from 1 to 0 and C from 2 to 1, so both the
    // return entry and currentIndex have to follow; a return entry left at 1 would lead into C
    // instead of B.
    EXPECT_EQ(0, script.UnloadModule("a"));
    EXPECT_EQ(0, script.Modules().returns[0].module) << "the stored index moved down";
    EXPECT_EQ(1, script.Modules().currentIndex);
    ASSERT_NE(nullptr, script.ReturnFromCall(nullptr, nullptr, 0));
    EXPECT_EQ("B", script.Modules().current->name);
    // A null module name means the current module; a label it does not have gives null.
    EXPECT_EQ(nullptr, script.JumpLabel(nullptr, "nowhere", 0));
    script.ReleaseModules();
    EXPECT_TRUE(host.regions.empty());
    EXPECT_EQ(1, script.UnloadModule(nullptr));
}

TEST_F(TgsScriptTest, JumpOutOfACallLoadedModuleFreesIt) {
    AddTob("MAIN", SimpleTob());
    AddTob("SUB", SimpleTob());
    ASSERT_EQ(0, script.StartScript("MAIN"));
    // Unlike a call, a jump keeps no way back: SUB takes MAIN's place, leaving one module and one
    // region where a call would have left two.
    ASSERT_NE(nullptr, script.JumpLabel("SUB", nullptr, 0));
    EXPECT_EQ(1u, script.Modules().callLoaded.size());
    EXPECT_EQ("SUB", script.Modules().callLoaded[0]->name);
    EXPECT_EQ(1u, host.regions.size());
}

TEST_F(TgsScriptTest, ModuleStateRoundTripsAndRefusesWhatItCannotRestore) {
    Init({{"MAIN", 2, 2}, {"SUB", 1, 1}, {"RES", 1, 1}});
    AddTob("MAIN", SimpleTob("main"));
    AddTob("SUB", SimpleTob("subtext"));
    AddTob("RES", SimpleTob("resident"));
    ASSERT_EQ(0, script.StartScript("MAIN"));
    ASSERT_EQ(0, script.LoadModule("RES"));
    ASSERT_NE(nullptr, script.CallLabel("SUB", nullptr, 3));
    Bytes state(script.StateSize());
    ByteCursor writer(state.data(), state.size());
    ASSERT_EQ(0, script.SaveState(&writer));
    EXPECT_EQ(0u, writer.Remaining()) << "StateSize is what SaveState writes";

    TgsScript other(host);
    other.SetFileSource(host.Files());
    other.LoadInitFile("TGS_INIT.DAT");
    ByteCursor reader(state.data(), state.size());
    ASSERT_EQ(0, other.LoadState(&reader));
    EXPECT_EQ("SUB", other.Modules().current->name);
    // The other script loaded its own image of SUB at its own address, so the position can only be
    // restored as an offset into the text: the 3 given to CallLabel.
    EXPECT_EQ(other.Modules().current->Text() + 3, other.Pc());
    ASSERT_NE(nullptr, other.ReturnFromCall(nullptr, nullptr, 0));
    EXPECT_EQ("MAIN", other.Modules().current->name);

    // A module that left TGS_INIT.DAT: 2, and the modules loaded before stay.
    host.files["SCRIPT\\TGS_INIT.DAT"] = testsupport::TgsInitFile({{"MAIN", 2, 2}, {"RES", 1, 1}});
    other.LoadInitFile("TGS_INIT.DAT");
    ByteCursor again(state.data(), state.size());
    EXPECT_EQ(2, other.LoadState(&again));
    EXPECT_EQ("MAIN", other.Modules().current->name);

    // Index -1 with no call-loaded module, and a resident index past the list: 3.
    auto patched = [&](std::int32_t index) {
        // Built by hand: no call-loaded module, one resident, its name with a length of 4 that
        // counts the closing 0, and later the index of the current module. With one resident, 0 is
        // the only index that fits; -1 stands for the call-loaded module, and there is none.
        Bytes b(4 + 4 + 2 + 4 + 4 + 4 + 4);
        ByteCursor c(b.data(), b.size());
        c.WriteU32(0);
        c.WriteU32(1);
        const std::uint8_t half[2] = {4, 0};
        c.WriteBytes(half, 2);
        c.WriteBytes("RES", 4);
        c.WriteU32(0);
        c.WriteI32(index);
        c.WriteU32(0);
        return b;
    };
    for (std::int32_t index : {-1, 1, -5}) {
        Bytes b = patched(index);
        ByteCursor c(b.data(), b.size());
        EXPECT_EQ(3, other.LoadState(&c)) << index;
    }
    Bytes ok = patched(0);
    ByteCursor c(ok.data(), ok.size());
    EXPECT_EQ(0, other.LoadState(&c)) << "a resident module may be current with no call-loaded one";
    EXPECT_EQ(1, other.LoadState(nullptr));
    // A copy that still parses replaces the modules of this script, so the next copy meets
    // whatever the last one left; only the range of the result is fixed.
    for (const Bytes& copy : testsupport::MutatedCopies(state, 5203, 200)) {
        ByteCursor m(copy.data(), copy.size());
        const int result = other.LoadState(&m);
        EXPECT_TRUE(result >= 0 && result <= 4);
    }
}

TEST_F(TgsScriptTest, AParsedModuleStateChangesNothingUntilItIsCommitted) {
    Init({{"MAIN", 2, 2}, {"SUB", 1, 1}});
    AddTob("MAIN", SimpleTob("main"));
    AddTob("SUB", SimpleTob("subtext"));
    ASSERT_EQ(0, script.StartScript("MAIN"));
    ASSERT_NE(nullptr, script.CallLabel("SUB", nullptr, 2));
    Bytes state(script.StateSize());
    ByteCursor writer(state.data(), state.size());
    ASSERT_EQ(0, script.SaveState(&writer));
    script.ReleaseModules();

    ASSERT_EQ(0, script.StartScript("MAIN"));
    const TgsModule* const before = script.Modules().current;
    std::uint8_t* const pc = script.Pc();
    const std::size_t regions = host.regions.size();

    // Refused: the cursor stays and nothing is held.
    TgsPendingModules pending;
    // One byte short, which gives 4. The failure shows only at the end of the data, yet the cursor
    // has to stand at the beginning again afterwards.
    ByteCursor cut(static_cast<const void*>(state.data()), state.size() - 1);
    EXPECT_EQ(4, script.ParseState(&cut, &pending));
    EXPECT_EQ(state.data(), cut.Position());
    EXPECT_FALSE(pending.Valid());
    EXPECT_EQ(regions, host.regions.size());

    // Parsed: the modules are loaded aside; dropping them frees them again.
    ByteCursor reader(static_cast<const void*>(state.data()), state.size());
    ASSERT_EQ(0, script.ParseState(&reader, &pending));
    EXPECT_EQ(0u, reader.Remaining());
    EXPECT_EQ(before, script.Modules().current);
    EXPECT_EQ(pc, script.Pc());
    // The running MAIN stays loaded beside the parsed MAIN and SUB, so one region has become
    // three.
    EXPECT_EQ(regions + 2, host.regions.size());
    pending.Release();
    EXPECT_EQ(regions, host.regions.size());

    // Committed: the old module goes, the parsed ones take its place.
    ByteCursor again(static_cast<const void*>(state.data()), state.size());
    ASSERT_EQ(0, script.ParseState(&again, &pending));
    // The move hands the modules over. The emptied object no longer owns them, so its destruction
    // at the end of the test frees nothing. The running MAIN is freed too, which leaves two
    // regions, not three.
    script.CommitState(std::move(pending));
    EXPECT_FALSE(pending.Valid());
    EXPECT_EQ("SUB", script.Modules().current->name);
    EXPECT_EQ(script.Modules().current->Text() + 2, script.Pc());
    EXPECT_EQ(2u, host.regions.size());
    ASSERT_NE(nullptr, script.ReturnFromCall(nullptr, nullptr, 0));
    EXPECT_EQ("MAIN", script.Modules().current->name);
}

// Memory of a host's own for module images: the blocks it gave out and has not had back, and
// whether it has any to give.
struct ImageBlocks {
    // Static, because the host hands out Allocate and Free as plain function pointers that have no
    // object to work on.
    static std::set<void*> live;
    static bool exhausted;
    static void* Allocate(std::size_t bytes) {
        if (exhausted) return nullptr;
        void* const block = ::operator new(bytes);
        live.insert(block);
        return block;
    }
    static void Free(void* block) {
        live.erase(block);
        ::operator delete(block);
    }
    ImageBlocks() { Reset(); }
    ~ImageBlocks() { Reset(); }
    static void Reset() {
        live.clear();
        exhausted = false;
    }
};
std::set<void*> ImageBlocks::live;
bool ImageBlocks::exhausted = false;

class HostWithImageMemory : public FakeTgsHost {
public:
    const LoadedBlockMemory* ModuleImageMemory() override {
        static const LoadedBlockMemory memory{&ImageBlocks::Allocate, &ImageBlocks::Free};
        return &memory;
    }
};

// An image lives in the host's memory, registered, while its module does, and goes back to the
// host when the module goes; without memory there the module is as unreadable as a missing file.
TEST(TgsScriptImageMemory, ModuleImagesLiveInTheHostsMemoryWhileTheirModulesDo) {
    // Declared first and so destroyed last, after the script and the host whose images are given
    // back through it.
    ImageBlocks blocks;
    HostWithImageMemory host;
    host.files["SCRIPT\\A.TOB"] = SimpleTob("aaa");
    host.files["SCRIPT\\B.TOB"] = SimpleTob("bbb");
    {
        TgsScript script(host);
        script.SetFileSource(host.Files());
        ASSERT_EQ(0, script.StartScript("A"));
        ASSERT_EQ(1u, ImageBlocks::live.size());
        EXPECT_EQ(*ImageBlocks::live.begin(), script.Modules().current->image);
        // The host keys its regions by 32-bit address; this cast compiles only where a pointer is
        // no wider than that.
        EXPECT_EQ(1u, host.regions.count(reinterpret_cast<std::uint32_t>(script.Modules().current->image)));
        ASSERT_NE(nullptr, script.JumpLabel("B", nullptr, 0));
        ASSERT_EQ(1u, ImageBlocks::live.size()) << "jumping out of A gave its image back";
        EXPECT_EQ(*ImageBlocks::live.begin(), script.Modules().current->image);
        EXPECT_EQ(1u, host.regions.size());
        script.ReleaseModules();
        EXPECT_TRUE(ImageBlocks::live.empty());
        EXPECT_TRUE(host.regions.empty());
    }
    // The first script ended with the block above. The second asks a host that has nothing to
    // give: the same 2 as for a missing file, no current module and nothing registered.
    ImageBlocks::exhausted = true;
    TgsScript script(host);
    script.SetFileSource(host.Files());
    EXPECT_EQ(2, script.StartScript("A"));
    EXPECT_EQ(nullptr, script.Modules().current);
    EXPECT_TRUE(host.regions.empty());
}

}  // namespace
