// The TGS frame's state in save files: its size, its bytes against the layout's own writer,
// loading into a fresh frame, the resume point, the history flag, and damaged states, which are
// refused with nothing of the frame changed.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "scenario/text/tgs_message_window.h"
#include "scenario/tgs/tgs_frame.h"
#include "tests/support/fake_tgs_host.h"
#include "tests/support/image_buffer.h"
#include "tests/support/text_history_writer.h"
#include "tests/support/tgs_state_builder.h"
#include "tools/content/tob_writer.h"

namespace SORAHANE_TEST_FILE {
namespace {

using testsupport::FakeTgsHost;
using testsupport::TgsStateBuilder;
using testsupport::TobWriter;
using Bytes = std::vector<std::uint8_t>;

// A module of `lines` numbered lines "<tag>0", "<tag>1", ...
Bytes Module(const std::string& tag, int lines) {
    // LineOffset makes these same calls in the same order. A change to the label or to the line
    // texts here has to be made there too, or its offsets stop matching the modules the host
    // serves.
    TobWriter tob;
    tob.Label("top");
    for (int i = 0; i < lines; ++i) tob.Line().Text(tag + std::to_string(i) + "\n");
    return tob.Bytes();
}

// Writes the same module again and notes the text offset just before line n is begun, which is
// where that line starts. The tag has to be the one Module was given, since its length moves each
// later line. An n outside 0 to lines - 1 is not met in the loop and gives 0.
std::uint32_t LineOffset(const std::string& tag, int lines, int n) {
    TobWriter tob;
    tob.Label("top");
    std::uint32_t offset = 0;
    for (int i = 0; i < lines; ++i) {
        if (i == n) offset = tob.TextOffset();
        tob.Line().Text(tag + std::to_string(i) + "\n");
    }
    return offset;
}

// Holds one fake host that serves every frame of a test, so host.regions covers the frames of
// FreshFrame as well as the member frame. Snapshots of it are comparable only while no other frame
// is made, loaded or destroyed in between.
class TgsFrameStateTest : public ::testing::Test {
protected:
    // The files go into the host before FreshFrame, which reads the init file at once. The modules
    // differ in tag and in line count (4, 3 and 2), so an output such as "s2" or a text offset
    // tells which module it came from.
    TgsFrameStateTest() {
        host.files["SCRIPT\\TGS_INIT.DAT"] = testsupport::TgsInitFile({{"M", 8, 8}, {"SUB", 8, 8}, {"RES", 8, 8}});
        host.files["SCRIPT\\M.TOB"] = Module("m", 4);
        host.files["SCRIPT\\SUB.TOB"] = Module("s", 3);
        host.files["SCRIPT\\RES.TOB"] = Module("r", 2);
        frame = FreshFrame();
    }

    // Gives a frame with its files, layers and a history of ten entries but no script started.
    // StartScript or a load must follow before it can be saved. The init result is checked with
    // EXPECT because gtest's ASSERT macros return without a value and do not compile in a function
    // that returns one.
    std::unique_ptr<TgsFrame> FreshFrame() {
        std::unique_ptr<TgsFrame> made(new TgsFrame(host));
        made->SetFileSource(host.Files());
        EXPECT_EQ(0, made->LoadInitFile("TGS_INIT.DAT"));
        made->ResetLayers();
        made->History().Resize(10);
        return made;
    }

    // The frame's state, checked to be exactly FrameStateSize long.
    static Bytes Save(TgsFrame& f, bool withHistory) {
        // The buffer gets exactly the announced size, so both errors show: a size too small makes
        // the save fail for lack of room, and one too large leaves bytes remaining in the cursor.
        Bytes out(f.FrameStateSize(withHistory));
        ByteCursor cursor(out.data(), out.size());
        EXPECT_EQ(0, f.SaveFrameState(&cursor, withHistory));
        EXPECT_EQ(0u, cursor.Remaining()) << "FrameStateSize is what SaveFrameState writes";
        return out;
    }

    // Returns the frame's own answer instead of expecting 0, so that callers can use it for
    // refused states too. withHistory has to match what the test wants kept: without it, entries
    // in the state are read over and not taken.
    static std::int32_t Load(TgsFrame& f, const Bytes& state, bool withHistory) {
        ByteCursor cursor(static_cast<const void*>(state.data()), state.size());
        return f.LoadFrameState(&cursor, withHistory);
    }

    // Message windows 0-4 of the frame, without a screen: they keep texts and names.
    void AttachWindows() {
        // The frame is handed plain pointers to the fixture's windows, so these must live as long
        // as it uses them.
        for (int i = 0; i < TgsFrame::kWindowCount; ++i) frame->SetMessageWindow(i, &windows[i]);
    }

    // Declared before host and frame, so destroyed after both. Members go in reverse order: the
    // frame first, while the host and the windows it points to still exist.
    TgsMessageWindow windows[TgsFrame::kWindowCount];
    FakeTgsHost host;
    std::unique_ptr<TgsFrame> frame;
};

// What a state changes, to see that a refused one changed nothing.
struct Observed {
    // A full copy of the saved bytes, history included, which covers whatever a save writes. The
    // fields below catch what the bytes cannot show, such as a module replaced by an equal one at
    // another address.
    Bytes state;
    const TgsModule* current;
    // Kept for comparison by address only and not read through, as the module it points into may
    // be gone after a load.
    std::uint8_t* pc;
    std::map<std::uint32_t, std::uint32_t> regions;
    std::int32_t historyCount;
    // Compared along with the count, because entries added and then removed again could leave the
    // count as it was and still move the next sequence number.
    std::uint32_t historyNext;
};

// Takes the snapshot through an ordinary save, so the frame needs a current module: without one
// SaveFrameState answers 2 and the bytes mean nothing. Tests therefore call StartScript first.
Observed Observe(TgsFrame& f, FakeTgsHost& host) {
    Bytes state(f.FrameStateSize(true));
    ByteCursor cursor(state.data(), state.size());
    EXPECT_EQ(0, f.SaveFrameState(&cursor, true));
    return {state, f.Modules().current, f.Pc(), host.regions, f.History().Count(), f.History().NextSequence()};
}

// Takes a second snapshot and compares the two field by field. The byte vectors and the region
// maps go through EXPECT_TRUE with ==, so a failure prints its short message and not the whole
// contents.
void ExpectUnchanged(const Observed& before, TgsFrame& f, FakeTgsHost& host) {
    const Observed now = Observe(f, host);
    EXPECT_TRUE(before.state == now.state) << "the saved state changed";
    EXPECT_EQ(before.current, now.current);
    EXPECT_EQ(before.pc, now.pc);
    EXPECT_TRUE(before.regions == now.regions) << "a module was loaded or freed";
    EXPECT_EQ(before.historyCount, now.historyCount);
    EXPECT_EQ(before.historyNext, now.historyNext);
}

// ---- saving ----

TEST_F(TgsFrameStateTest, SizeIsWhatIsWrittenAndLoadsBackByteForByte) {
    // setUp is a plain function pointer, which only lambdas without captures convert to. That is
    // why the frame and its windows come in as parameters.
    struct Case {
        const char* name;
        bool withHistory;
        void (*setUp)(TgsFrame& f, TgsMessageWindow* windows);
    };
    static const char* const kEight[8] = {"一", "二", "three", "four", "five", "six", "seven", "eight"};
    const Case cases[] = {
        {"nothing shown", true, [](TgsFrame&, TgsMessageWindow*) {}},
        {"a history of a line, a choice list and a snapshot", true,
         [](TgsFrame& f, TgsMessageWindow*) {
             // The number after the text is its length in bytes, 5 for "hello"; the caller counts
             // it, so text and number have to be changed together.
             f.History().AddTextLine("hello", 5, 20, "Aki", "v001", 1);
             f.History().BeginChoiceList(2);
             // Both choices announced by BeginChoiceList(2) are added before EndChoiceList closes
             // the entry. One is given 1 and the other 0, so both values of the flag make the
             // round trip.
             f.History().AddChoice("yes", 1);
             f.History().AddChoice("no", 0);
             std::uint32_t sequence = 0;
             f.History().EndChoiceList(&sequence);
             HistoryBackground background;
             background.name = "BG01";
             HistorySlot slot[5];
             slot[0].name = "CH01";
             slot[0].positionValid = true;
             f.History().AddSceneSnapshot(&background, slot, nullptr, nullptr);
         }},
        {"a history not asked for", false,
         [](TgsFrame& f, TgsMessageWindow*) { f.History().AddTextLine("kept", 4, 20, nullptr, nullptr, 0); }},
        {"one choice pending", true,
         [](TgsFrame& f, TgsMessageWindow*) {
             // The last argument is the base that is saved with the choices, here 3 and not 0, so
             // a base lost on the way would change the bytes of the second save.
             const char* one[1] = {"only"};
             f.ShowChoices(one, 1, 3);
         }},
        {"eight choices pending, one disabled", true,
         [](TgsFrame& f, TgsMessageWindow*) {
             // The mark is set before ShowChoices because it applies to the choices shown next:
             // index 2, "three", goes into the state as disabled.
             f.MarkChoiceDisabled(2);
             f.ShowChoices(kEight, 8, 0);
         }},
        {"choices taken are no longer pending", true,
         [](TgsFrame& f, TgsMessageWindow*) {
             // Shows the first two of the eight texts and then sets the count to 0, so the state
             // is saved after choices were up but with none left pending.
             f.ShowChoices(kEight, 2, 0);
             f.SetChoiceCount(0);
         }},
        {"windows with and without a message", true,
         [](TgsFrame& f, TgsMessageWindow* w) {
             // Windows 0 and 3 get a text and the other three stay empty, so the screen block has
             // to keep track of which window a text belongs to. The second text is 10 bytes with
             // its line break: 6 + 1 + 3.
             w[0].SetText("first", 5);
             w[3].SetText("fourth\n[ ]", 10);
             f.SelectCurrentWindow(3);
         }},
        {"a speaker and a voice", true,
         [](TgsFrame&, TgsMessageWindow* w) {
             w[1].SetText("said", 4);
             w[1].SetSpeakerNames("秋子", "aki_0001");
         }},
        {"looping sounds, streaming and not", true,
         [](TgsFrame& f, TgsMessageWindow*) {
             // Looping sounds sit on channels from 8 up, and channel n is sound record n - 8 of
             // the state. Channels 8 and 10 fill records 0 and 2 and leave an empty one between
             // them.
             f.SetLoopingSound(8, "SE\\RAIN.WAV", 1);
             f.SetLoopingSound(10, "SE\\WIND.OGG", 0);
         }},
        {"a title", true, [](TgsFrame& f, TgsMessageWindow*) { f.SetSceneTitle("第一話　はじまり"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the frame, so the windows outlive it even when an ASSERT leaves the loop
        // body early.
        TgsMessageWindow shown[TgsFrame::kWindowCount];
        std::unique_ptr<TgsFrame> f = FreshFrame();
        for (int i = 0; i < TgsFrame::kWindowCount; ++i) f->SetMessageWindow(i, &shown[i]);
        ASSERT_EQ(0, f->StartScript("M"));
        c.setUp(*f, shown);
        const Bytes state = Save(*f, c.withHistory);

        // No windows are attached to this frame. The texts and names it saves again can come only
        // from the screen block it kept from the load.
        std::unique_ptr<TgsFrame> loaded = FreshFrame();
        ASSERT_EQ(0, Load(*loaded, state, c.withHistory));
        EXPECT_TRUE(state == Save(*loaded, c.withHistory)) << "a loaded state saves as it was read";
        for (int i = 0; i < TgsFrame::kWindowCount; ++i) f->SetMessageWindow(i, nullptr);
    }
}

// Describes one state twice, once through the frame's own setters and once through
// TgsStateBuilder, and compares the bytes. A round trip alone would miss a field written and read
// wrongly in the same way. Most values are distinct and not the defaults, so swapped fields show;
// a new field needs a line in both halves.
TEST_F(TgsFrameStateTest, WriterBytesAreTheLayoutsBytes) {
    AttachWindows();
    ASSERT_EQ(0, frame->StartScript("M"));
    ASSERT_EQ(0, frame->LoadModule("RES"));
    ASSERT_NE(nullptr, frame->CallLabel("SUB", nullptr, LineOffset("s", 3, 1)));
    TgsScenarioState& s = frame->Scenario();
    s.readFlagNumber = 1;
    s.ruleMirrorH = 1;
    s.characterTint = 1;
    // The builder calls this field quakeRunning. It is stored as 0 or 1, and a state with 2 is
    // refused on loading.
    s.endlessQuake = 1;
    for (int i = 0; i < 5; ++i) s.quakeWords[i] = 10 * (i + 1);
    s.bgmTrack = 7;
    s.channelRotation = 2;
    s.choiceMarks[4] = 1;
    frame->SelectCurrentWindow(2);
    // The builder below is given only the window number of this pending voice. The name itself
    // appears in the state as the voice of window 2, set with SetSpeakerNames.
    frame->SetPendingVoice("aki_0002", 2);
    TgsScreenEffectSlot& effect = frame->ScreenEffect(1);
    effect.kind = 11;
    // Gives 0, -1, -2 down to -5, so the sign and the order of the parameters are both covered.
    for (int i = 0; i < 6; ++i) effect.p[i] = -i;
    std::strcpy(effect.name, "1.5");
    BackgroundLayer& back = frame->Background(1);
    std::strcpy(back.name, "BG02");
    std::strcpy(back.animeName, "WAVE.QAD");
    back.tintClass = 2;
    back.colour = 0x123456;
    back.flipV = 1;
    back.rect[0] = 5;
    back.rect[3] = 99;
    back.zoom = 1.25f;
    back.animeFrame = 3;
    // The last argument of GetSlot is not in the order of the numbers SlotRecord takes: 0 goes
    // with 20000, 1 with 10000 and 2 with 30000. The slot number also comes first here and last
    // there, so GetSlot(4, 0, 0) is SlotRecord(20000, 0, 4).
    SpriteSlot* front20000 = frame->GetSlot(4, 0, 0);
    std::strcpy(front20000->name, "CH05");
    front20000->character = 3;
    front20000->x = -20;
    front20000->alpha = 128;
    front20000->effectZoom = 0.5f;
    front20000->animation = 2;
    std::strcpy(front20000->animationName, "SYS/CA001.TXT");
    SpriteSlot* back30000 = frame->GetSlot(2, 1, 2);
    std::strcpy(back30000->name, "EV01");
    back30000->character = 7;
    back30000->blur = 4;
    WindowPlacement& placement = frame->Placement(4);
    placement.x = 100;
    placement.shown = 1;
    placement.anchorMode = 2;
    placement.frameImage = 6;
    placement.opacity = 200;
    placement.zoom = 2.0f;
    placement.pivotY = -8;
    frame->History().AddTextLine("line", 4, 28, "Aki", nullptr, 2);
    frame->SetLoopingSound(9, "SE\\FIRE.WAV", 1);
    frame->SetSceneTitle("Title");
    frame->MarkChoiceDisabled(1);
    const char* choices[2] = {"go", "stay"};
    // Besides making the choices pending, this call adds a choice list to the history. The
    // expected history below therefore has two entries, though only the text line is added by
    // hand.
    frame->ShowChoices(choices, 2, 5);
    // Set once more after ShowChoices, so that the mark is there when the state is saved whatever
    // that call does to the marks. The expected state carries mark 4 and not the mark set by
    // MarkChoiceDisabled.
    s.choiceMarks[4] = 1;
    windows[2].SetText("words", 5);
    windows[2].SetSpeakerNames("Aki", "aki_0002");

    TgsStateBuilder b;
    b.callLoaded = {"M", "SUB"};
    b.resident = {"RES"};
    // One return record for the one call. Its index is -1, as is currentIndex below, because
    // neither M nor SUB is in the list of resident modules.
    b.returns = {{-1, 0}};
    b.currentIndex = -1;
    b.pcOffset = LineOffset("s", 3, 1);
    b.readFlagNumber = 1;
    b.ruleMirrorH = 1;
    b.characterTint = 1;
    b.quakeRunning = 1;
    for (int i = 0; i < 5; ++i) b.quakeWords[i] = 10 * (i + 1);
    b.currentWindow = 2;
    b.bgmTrack = 7;
    b.channelRotation = 2;
    b.choiceMarks[4] = 1;
    b.voiceWindow = 2;
    b.effects[1].kind = 11;
    for (int i = 0; i < 6; ++i) b.effects[1].p[i] = -i;
    b.effects[1].name = "1.5";
    b.backgrounds[1].name = "BG02";
    b.backgrounds[1].anime = "WAVE.QAD";
    b.backgrounds[1].tintClass = 2;
    b.backgrounds[1].colour = 0x123456;
    b.backgrounds[1].flipV = 1;
    b.backgrounds[1].rect[0] = 5;
    b.backgrounds[1].rect[3] = 99;
    b.backgrounds[1].zoom = 1.25f;
    b.backgrounds[1].animeFrame = 3;
    // SlotRecord turns layer, side and slot number into the index of the flat record list, so the
    // expected values do not depend on the frame's GetSlot.
    TgsStateBuilder::Slot& slot = b.slots[TgsStateBuilder::SlotRecord(20000, 0, 4)];
    slot.name = "CH05";
    slot.character = 3;
    slot.x = -20;
    slot.alpha = 128;
    slot.zoom = 0.5f;
    slot.animation = 2;
    slot.animationName = "SYS/CA001.TXT";
    TgsStateBuilder::Slot& ev = b.slots[TgsStateBuilder::SlotRecord(30000, 1, 2)];
    ev.name = "EV01";
    ev.character = 7;
    ev.blur = 4;
    b.windows[4].x = 100;
    b.windows[4].shown = 1;
    b.windows[4].anchorMode = 2;
    b.windows[4].frameImage = 6;
    b.windows[4].opacity = 200;
    b.windows[4].zoom = 2.0f;
    b.windows[4].pivotY = -8;
    b.historyFlag = 1;
    // The text line comes before the choice list, in the order the frame was driven. The choice
    // flags are the reverse of the pending choices below: "stay" was disabled, so it has 0 here
    // and 1 there.
    b.history = testsupport::TextHistoryWriter()
                    .TextLine("Aki", nullptr, "line", 28, 2)
                    .ChoiceList(-1, {{1, "go"}, {0, "stay"}})
                    .Bytes();
    // Record 1 is channel 9, since the records begin with channel 8.
    b.sounds[1].name = "SE\\FIRE.WAV";
    b.sounds[1].streaming = 1;
    b.title = "Title";
    b.choices = {{-1, 0, "go"}, {-1, 1, "stay"}};
    b.choiceBase = 5;
    // Message, speaker, voice, and a value for the message's length field. With -1 the builder
    // writes the real length; the damaged states put a false one there.
    b.texts[2] = {"words", "Aki", "aki_0002", -1};

    const Bytes expected = b.Bytes();
    const Bytes written = Save(*frame, true);
    // An ASSERT, because the loop below indexes both vectors up to the expected size.
    ASSERT_EQ(expected.size(), written.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] != written[i]) {
            // Only the first difference is reported, as one field of a wrong width shifts every
            // byte after it. The records offset tells whether it lies in the module state or in
            // the records behind it.
            ADD_FAILURE() << "first difference at byte " << i << " (records start at " << b.RecordsOffset() << ")";
            break;
        }
    }
}

// The answer names the part that failed: 2 for the module state, 3 for the history, 4 for the
// records and the screen block. The parts are written in the order module state, records, history,
// screen block, so the amount of room decides which of them fails.
TEST_F(TgsFrameStateTest, SaveAnswersByWhatCouldNotBeWritten) {
    // Far more room than this state needs, so the 2 below comes from the missing module and not
    // from the buffer.
    Bytes room(8192);
    ByteCursor cursor(room.data(), room.size());
    EXPECT_EQ(2, frame->SaveFrameState(&cursor, true)) << "no module current";
    ASSERT_EQ(0, frame->StartScript("M"));
    EXPECT_EQ(2, frame->SaveFrameState(nullptr, true));
    // The history needs an entry with some length; otherwise there would be no point at which it
    // could run out of room on its own.
    frame->History().AddTextLine("a line of the history", 21, 20, nullptr, nullptr, 0);
    const std::uint32_t size = frame->FrameStateSize(true);
    const std::uint32_t history = frame->History().SaveSize(0, 0);
    const std::uint32_t moduleState = frame->StateSize();
    struct Case {
        const char* name;
        std::uint32_t room;
        std::int32_t result;
    };
    // The edges are sums of the parts. Module state plus fixed bytes plus history, less 1, is one
    // byte short of the history's end and gives 3; the full size less 1 gets past the history and
    // fails in the screen block with 4.
    const Case cases[] = {
        {"no room for the module state", moduleState - 1, 2},
        {"no room for the records", moduleState + 100, 4},
        {"the history runs out of room", moduleState + TgsFrameStateLayout::kFixedBytes + history - 1, 3},
        {"no room for the screen block", size - 1, 4},
        {"room for all of it", size, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out(c.room);
        ByteCursor short_(out.data(), out.size());
        EXPECT_EQ(c.result, frame->SaveFrameState(&short_, true));
    }
}

// A choice text is cut to at most 254 bytes and not in the middle of a two-byte character. The
// choice and the window text behind the long one show that the stored length agrees with the bytes
// written.
TEST_F(TgsFrameStateTest, ChoiceTextsAreCutToWhatTheirLengthByteHolds) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t kept;
    };
    // The single leading byte puts the two-byte characters out of step with the limit. 1 + 126 * 2
    // = 253 bytes fit, and the next character would need bytes 254 and 255, so it is dropped
    // whole.
    std::string wide = "a";
    for (int i = 0; i < 150; ++i) wide += "\x82\xA0";  // a two-byte character
    const Case cases[] = {
        {"300 one-byte characters", std::string(300, 'x'), 254},
        {"a two-byte character across byte 254 goes whole", wide, 253},
        {"254 bytes stay", std::string(254, 'y'), 254},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TgsFrame> f = FreshFrame();
        TgsMessageWindow shown[TgsFrame::kWindowCount];
        for (int i = 0; i < TgsFrame::kWindowCount; ++i) f->SetMessageWindow(i, &shown[i]);
        ASSERT_EQ(0, f->StartScript("M"));
        const char* choices[2] = {c.text.c_str(), "after"};
        f->ShowChoices(choices, 2, 0);
        shown[0].SetText("the window after the choices", 28);
        const Bytes state = Save(*f, false);

        std::unique_ptr<TgsFrame> loaded = FreshFrame();
        ASSERT_EQ(0, Load(*loaded, state, false));
        ASSERT_EQ(2u, loaded->ShownChoices().choices.size());
        EXPECT_EQ(c.text.substr(0, c.kept), loaded->ShownChoices().choices[0].text);
        EXPECT_EQ("after", loaded->ShownChoices().choices[1].text) << "what follows the long choice reads intact";
        ASSERT_NE(nullptr, loaded->LoadedScreenBlock());
        EXPECT_EQ("the window after the choices", loaded->LoadedScreenBlock()->windows[0].message);
        // These windows are declared after the frame and so are destroyed before it. Detaching
        // them keeps the frame from holding pointers to windows that no longer exist.
        for (int i = 0; i < TgsFrame::kWindowCount; ++i) f->SetMessageWindow(i, nullptr);
    }
}

// ---- loading ----

TEST_F(TgsFrameStateTest, LoadedRecordsComeBackEqual) {
    // Goes the other way from the writer test: the bytes come from the builder, and the frame's
    // fields are read one by one after the load.
    TgsStateBuilder b;
    b.callLoaded = {"M"};
    b.resident = {"RES"};
    b.readFlagNumber = 2;
    b.pcOffset = LineOffset("m", 4, 2);  // where line 2 resumes, so that the state saves unchanged
    b.ruleMirrorV = 1;
    b.quakeRunning = 1;
    b.quakeWords[2] = -7;
    b.currentWindow = 3;
    b.bgmTrack = 12;
    b.channelRotation = 3;
    b.choiceMarks[0] = 1;
    b.choicesShown = 1;
    b.clickWait = 1;
    b.voiceWindow = 3;
    // In braces the order is kind, the six parameters, then the name.
    b.effects[2] = {3, {1, 2, 3, 4, 5, 6}, ""};
    b.effects[0] = {2, {0, 500, 0, 0, 0, 0}, "loop(0,0)"};
    b.backgrounds[0].name = "BG03";
    b.backgrounds[0].frozen = 1;
    b.backgrounds[0].x = -4;
    b.backgrounds[0].angle = 256;
    b.backgrounds[0].animePlaying = 1;
    TgsStateBuilder::Slot& slot = b.slots[TgsStateBuilder::SlotRecord(10000, 1, 0)];
    slot.name = "CH02";
    slot.character = 1;
    slot.anchorY = 33;
    slot.z = 10000;
    slot.flipH = 1;
    slot.animationArg = 9;
    b.windows[1].y = 300;
    b.windows[1].anchorX = 40;
    b.windows[1].frameImageShown = 5;
    b.sounds[3] = {"SE\\BELL.WAV", 1, false};
    b.title = "夜";
    b.choices = {{-1, 0, "left"}, {-1, 1, "right"}, {-1, 0, "back"}};
    b.choiceBase = 4;
    b.texts[3] = {"spoken", "秋子", "aki_9", -1};
    // A message with no speaker or voice. It has to read as a window that has a message and an
    // empty speaker, unlike window 4, which has no message at all.
    b.texts[0] = {"plain", "", "", -1};
    const Bytes state = b.Bytes();

    ASSERT_EQ(0, Load(*frame, state, true));
    const TgsScenarioState& s = frame->Scenario();
    EXPECT_EQ(2, s.readFlagNumber);
    EXPECT_EQ(1, s.ruleMirrorV);
    EXPECT_EQ(1u, s.endlessQuake);
    EXPECT_EQ(-7, s.quakeWords[2]);
    EXPECT_EQ(3, frame->CurrentWindowIndex());
    EXPECT_EQ(12, s.bgmTrack);
    EXPECT_EQ(3, s.channelRotation);
    EXPECT_EQ(1, s.choiceMarks[0]);
    EXPECT_EQ(1, frame->choicesShown);
    EXPECT_EQ(1, frame->Modes().clickWait);
    EXPECT_EQ(3, frame->PendingVoiceWindow());
    EXPECT_EQ(3, frame->ScreenEffect(2).kind);
    EXPECT_EQ(6, frame->ScreenEffect(2).p[5]);
    EXPECT_STREQ("loop(0,0)", frame->ScreenEffect(0).name);
    EXPECT_STREQ("BG03", frame->Background(0).name);
    EXPECT_EQ(1, frame->Background(0).frozen);
    EXPECT_EQ(-4, frame->Background(0).x);
    EXPECT_EQ(256, frame->Background(0).angle);
    EXPECT_EQ(1, frame->Background(0).animePlaying);
    // The record SlotRecord(10000, 1, 0) from above: slot 0, side 1, and layer argument 1 for
    // 10000.
    const SpriteSlot* loaded = frame->GetSlot(0, 1, 1);
    ASSERT_NE(nullptr, loaded);
    EXPECT_STREQ("CH02", loaded->name);
    EXPECT_EQ(1, loaded->character);
    EXPECT_EQ(33, loaded->anchorY);
    EXPECT_EQ(1, loaded->flipH);
    EXPECT_EQ(9, loaded->animationArg);
    EXPECT_EQ(300, frame->Placement(1).y);
    EXPECT_EQ(40, frame->Placement(1).anchorX);
    EXPECT_EQ("SE\\BELL.WAV", frame->LoopingSoundOf(11).file);
    EXPECT_EQ(1, frame->LoopingSoundOf(11).streaming);
    EXPECT_STREQ("夜", frame->SceneTitle());
    ASSERT_EQ(3u, frame->ShownChoices().choices.size());
    EXPECT_EQ(4, frame->ShownChoices().base);
    EXPECT_EQ(1, frame->ShownChoices().choices[1].flag);
    EXPECT_EQ("back", frame->ShownChoices().choices[2].text);
    const TgsScreenBlock* block = frame->LoadedScreenBlock();
    ASSERT_NE(nullptr, block);
    EXPECT_TRUE(block->windows[0].hasMessage);
    EXPECT_EQ("", block->windows[0].speaker);
    EXPECT_EQ("spoken", block->windows[3].message);
    EXPECT_EQ("秋子", block->windows[3].speaker);
    EXPECT_EQ("aki_9", block->windows[3].voice);
    EXPECT_FALSE(block->windows[4].hasMessage);
    // No windows are attached in this test, so the texts are saved from the loaded screen block.
    // The block may be dropped only after this save.
    EXPECT_TRUE(state == Save(*frame, true)) << "the loaded state saves as the layout wrote it";

    frame->DropLoadedScreenBlock();
    EXPECT_EQ(nullptr, frame->LoadedScreenBlock());
}

TEST_F(TgsFrameStateTest, TheRunResumesAtTheStartOfTheCurrentLine) {
    struct Case {
        const char* name;
        std::vector<std::string> callLoaded;
        std::vector<std::string> resident;
        std::int32_t currentIndex;
        std::int32_t line;
        std::int32_t result;
        const char* module;
        std::uint32_t offset;
        const char* runs;  // what the run puts out first
    };
    const Case cases[] = {
        {"before any line: the text start", {"M"}, {}, -1, -1, 0, "M", 0, "m0"},
        {"line 0", {"M"}, {}, -1, 0, 0, "M", LineOffset("m", 4, 0), "m0"},
        {"line 3", {"M"}, {}, -1, 3, 0, "M", LineOffset("m", 4, 3), "m3"},
        {"a line the module no longer has", {"M"}, {}, -1, 4, 3, nullptr, 0, nullptr},
        {"in a module called from another", {"M", "SUB"}, {}, -1, 2, 0, "SUB", LineOffset("s", 3, 2), "s2"},
        {"after a jump into a resident module", {}, {"RES"}, 0, 1, 0, "RES", LineOffset("r", 2, 1), "r1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TgsStateBuilder b;
        b.callLoaded = c.callLoaded;
        b.resident = c.resident;
        b.currentIndex = c.currentIndex;
        b.pcOffset = 1;  // where the run stood inside the line: not where it resumes
        b.readFlagNumber = c.line;
        std::unique_ptr<TgsFrame> f = FreshFrame();
        // A script is already running, so the load has to replace it, and Observe has a current
        // module to save.
        ASSERT_EQ(0, f->StartScript("M"));
        const Observed before = Observe(*f, host);
        ASSERT_EQ(c.result, Load(*f, b.Bytes(), true));
        if (c.result != 0) {
            ExpectUnchanged(before, *f, host);
            continue;
        }
        EXPECT_EQ(c.module, f->Modules().current->name);
        EXPECT_EQ(f->Modules().current->Text() + c.offset, f->Pc());
        EXPECT_EQ(0, f->Run());
        // A find result of 0 means the output begins with the expected text; text found later or
        // not at all fails. The string is built with the output's length, so it does not rely on a
        // closing zero.
        EXPECT_EQ(0u, std::string(f->Executor().output, f->Executor().outputLength).find(c.runs));
    }
}

// A state without a history leaves the present one alone. A state with one ends the present one in
// every case, even when its entries are only read over: then the history is empty afterwards.
TEST_F(TgsFrameStateTest, TheHistoryIsReplacedOnlyWhenTheStateCarriesOneAndTheLoadKeepsIt) {
    struct Case {
        const char* name;
        std::uint8_t flag;
        bool withHistory;
        std::int32_t capacity;
        std::vector<std::string> after;  // the messages of the history afterwards
    };
    const Case cases[] = {
        {"flag 0 keeps the current history", 0, true, 10, {"current"}},
        {"flag 1 with the history asked for replaces it", 1, true, 10, {"saved 1", "saved 2"}},
        {"flag 1 without it reads over the entries", 1, false, 10, {}},
        {"flag 1 with no history kept reads over them", 1, true, 0, {}},
        {"a smaller history keeps the newest", 1, true, 1, {"saved 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TgsStateBuilder b;
        b.historyFlag = c.flag;
        b.history = testsupport::TextHistoryWriter()
                        .TextLine(nullptr, nullptr, "saved 1", 20, 0)
                        .TextLine("Aki", "v1", "saved 2", 20, 0)
                        .Bytes();
        // The title lies behind the history in the state. Reading it correctly shows that the
        // entries were stepped over to their exact end, also when none of them is kept.
        b.title = "after the history";
        std::unique_ptr<TgsFrame> f = FreshFrame();
        f->History().Resize(c.capacity);
        // Added after Resize, so a capacity of 0 keeps nothing of it, and the case with no history
        // kept starts empty.
        f->History().AddTextLine("current", 7, 20, nullptr, nullptr, 0);
        ASSERT_EQ(0, Load(*f, b.Bytes(), c.withHistory));
        EXPECT_STREQ("after the history", f->SceneTitle());
        ASSERT_EQ(static_cast<std::int32_t>(c.after.size()), f->History().Count());
        for (std::size_t i = 0; i < c.after.size(); ++i) {
            const std::string& message = f->History().Entry(static_cast<std::int32_t>(i))->message;
            // The history keeps two more bytes at the end of each message than the text given to
            // it, so they are cut off before comparing.
            EXPECT_EQ(c.after[i], message.substr(0, message.size() - 2));
        }
    }
}

TEST_F(TgsFrameStateTest, ResumingKeepsTheLoadedStateAndAFreshStartDropsIt) {
    TgsStateBuilder b;
    b.clickWait = 1;
    b.choices = {{-1, 0, "one"}};
    b.texts[2] = {"held", "", "", -1};
    // The screen is bound before the load, so that OpenScreen has one to rebuild from the loaded
    // block.
    ASSERT_EQ(0, frame->BindScreen(0));
    ASSERT_EQ(0, Load(*frame, b.Bytes(), true));

    // With true the loaded modes and choices stay and the screen block is used up. The call with
    // false comes second, because it clears what the first one is meant to keep.
    ASSERT_EQ(0, frame->OpenScreen(true));
    EXPECT_EQ(1, frame->Modes().clickWait) << "a resumed op 16 takes it as fresh text";
    EXPECT_EQ(nullptr, frame->LoadedScreenBlock()) << "the rebuild showed the block and let it go";
    EXPECT_EQ(1u, frame->ShownChoices().choices.size());

    ASSERT_EQ(0, frame->OpenScreen(false));
    EXPECT_EQ(0, frame->Modes().clickWait);
    EXPECT_EQ(nullptr, frame->LoadedScreenBlock());
    EXPECT_TRUE(frame->ShownChoices().choices.empty());
}

// ---- damaged states ----

TEST_F(TgsFrameStateTest, EachDamagedFieldIsRefusedWithNothingChanged) {
    // Each case spoils one thing in a state that would otherwise load, so the result belongs to
    // that damage. 1 stands for the modules, 2 for the history and 4 for a field out of range or a
    // length that does not fit.
    struct Case {
        const char* name;
        void (*damage)(TgsStateBuilder& b);
        std::int32_t result;
    };
    const Case cases[] = {
        {"a module that does not load", [](TgsStateBuilder& b) { b.callLoaded = {"GONE"}; }, 1},
        {"a resident index past the list", [](TgsStateBuilder& b) { b.currentIndex = 3; }, 1},
        {"a history kind that does not exist",
         [](TgsStateBuilder& b) {
             b.historyFlag = 1;
             // The entry count is raised by one and a single byte 9 follows, so the reader expects
             // one entry and meets a kind it does not know.
             b.history = testsupport::TextHistoryWriter().CountOneMore().Raw({9}).Bytes();
         },
         2},
        {"a read-flag number below -1", [](TgsStateBuilder& b) { b.readFlagNumber = -2; }, 4},
        {"a current window past 4", [](TgsStateBuilder& b) { b.currentWindow = 5; }, 4},
        {"a pending voice window past 4", [](TgsStateBuilder& b) { b.voiceWindow = 5; }, 4},
        {"a quake running flag of 2", [](TgsStateBuilder& b) { b.quakeRunning = 2; }, 4},
        {"an effect name of 48 bytes", [](TgsStateBuilder& b) { b.effects[2].name = std::string(48, 'E'); }, 4},
        {"a background name of 32 bytes", [](TgsStateBuilder& b) { b.backgrounds[1].name = std::string(32, 'B'); },
         4},
        {"an animation name of 32 bytes", [](TgsStateBuilder& b) { b.backgrounds[0].anime = std::string(32, 'A'); },
         4},
        {"a tint class of 3", [](TgsStateBuilder& b) { b.backgrounds[0].tintClass = 3; }, 4},
        {"a slot name of 32 bytes", [](TgsStateBuilder& b) { b.slots[21].name = std::string(32, 'S'); }, 4},
        {"a slot animation name of 48 bytes",
         [](TgsStateBuilder& b) { b.slots[0].animationName = std::string(48, 'P'); }, 4},
        {"a slot character of 8", [](TgsStateBuilder& b) { b.slots[7].character = 8; }, 4},
        {"a slot animation of 3", [](TgsStateBuilder& b) { b.slots[7].animation = 3; }, 4},
        {"a window anchor mode of 3", [](TgsStateBuilder& b) { b.windows[2].anchorMode = 3; }, 4},
        {"a window frame image of 8", [](TgsStateBuilder& b) { b.windows[2].frameImage = 8; }, 4},
        {"a window opacity of 256", [](TgsStateBuilder& b) { b.windows[2].opacity = 256; }, 4},
        {"a history flag of 2", [](TgsStateBuilder& b) { b.historyFlag = 2; }, 4},
        {"a sound name without its zero", [](TgsStateBuilder& b) { b.sounds[0] = {"SE\\A.WAV", 0, true}; }, 4},
        {"a title of 81 bytes", [](TgsStateBuilder& b) { b.title = std::string(81, 'T'); }, 4},
        {"a screen block longer than the state", [](TgsStateBuilder& b) { b.screenLengthField = 1000; }, 4},
        {"a screen block shorter than what it holds", [](TgsStateBuilder& b) { b.screenLengthField = 20; }, 4},
        {"nine choices",
         [](TgsStateBuilder& b) {
             b.choices.assign(9, {-1, 0, "c"});
         },
         4},
        {"a choice count past its choices",
         [](TgsStateBuilder& b) {
             b.choices = {{-1, 0, "c"}};
             // The count field says 2 while one choice is written, so the reader would take the
             // bytes behind it for a second choice.
             b.choiceCountField = 2;
         },
         4},
        {"a message longer than the block", [](TgsStateBuilder& b) { b.texts[4] = {"m", "", "", 5000}; }, 4},
        {"a speaker of 17 bytes", [](TgsStateBuilder& b) { b.texts[0] = {"m", std::string(17, 's'), "", -1}; }, 4},
        {"a voice of 16 bytes", [](TgsStateBuilder& b) { b.texts[0] = {"m", "", std::string(16, 'v'), -1}; }, 4},
    };
    ASSERT_EQ(0, frame->StartScript("M"));
    // The running frame has a history entry and a title of its own, so a refused state that was
    // taken over in part would show in the comparison.
    frame->History().AddTextLine("before", 6, 20, nullptr, nullptr, 0);
    frame->SetSceneTitle("before");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TgsStateBuilder b;
        b.callLoaded = {"M", "SUB"};
        b.resident = {"RES"};
        b.texts[1] = {"kept", "", "", -1};
        // Applied last, so a damage can replace what the lines above set, as the module that does
        // not load replaces both call-loaded names.
        c.damage(b);
        const Observed before = Observe(*frame, host);
        const Bytes state = b.Bytes();
        ByteCursor cursor(static_cast<const void*>(state.data()), state.size());
        // Loading is split in two here: ParseFrameState reads into the pending object and leaves
        // the frame alone, and CommitFrameState takes it over. A state refused halfway thus has
        // nothing to undo.
        TgsFrameStatePending pending;
        EXPECT_EQ(c.result, frame->ParseFrameState(&cursor, true, &pending));
        EXPECT_FALSE(pending.Valid());
        EXPECT_EQ(state.data(), cursor.Position()) << "a refused state leaves the cursor";
        // The refused object is committed on purpose: committing one that is not valid must do
        // nothing.
        frame->CommitFrameState(std::move(pending));
        ExpectUnchanged(before, *frame, host);
    }
    // The limits themselves read.
    TgsStateBuilder b;
    b.title = std::string(40, 'T');
    b.texts[0] = {"m", std::string(16, 's'), std::string(15, 'v'), -1};
    // Eight choices of 254 bytes each, the largest number and the longest text. The nine above are
    // one too many.
    b.choices.assign(8, {-1, 0, std::string(254, 'c')});
    b.backgrounds[0].name = std::string(31, 'B');
    EXPECT_EQ(0, Load(*frame, b.Bytes(), true));
}

TEST_F(TgsFrameStateTest, StatesCutShortOrMutatedLoadWholeOrChangeNothing) {
    AttachWindows();
    TgsStateBuilder b;
    b.callLoaded = {"M", "SUB"};
    b.resident = {"RES"};
    // One return outside the resident modules, index -1, and one into resident module 0, RES, so
    // the cut and changed copies reach both kinds.
    b.returns = {{-1, 4}, {0, 2}};
    b.readFlagNumber = 1;
    b.historyFlag = 1;
    b.history = testsupport::TextHistoryWriter()
                    .TextLine("Aki", "v1", "a line", 20, 1)
                    .ChoiceList(1, {{1, "a"}, {0, "b"}})
                    .Bytes();
    b.sounds[0] = {"SE\\RAIN.WAV", 1, false};
    b.sounds[2] = {"SE\\WIND.WAV", 0, false};
    b.title = "title";
    b.choices = {{-1, 0, "one"}, {-1, 1, "two"}};
    b.choiceBase = 2;
    b.texts[0] = {"message", "Aki", "v1", -1};
    b.texts[4] = {"other", "", "", -1};
    b.backgrounds[0].name = "BG01";
    b.slots[3].name = "CH01";
    const Bytes full = b.Bytes();

    ASSERT_EQ(0, frame->StartScript("M"));
    frame->History().AddTextLine("before", 6, 20, nullptr, nullptr, 0);
    const Observed before = Observe(*frame, host);
    // Goes through every length from 0 to one byte short of the whole. A state has no part at its
    // end that may be missing, so none of these may load.
    for (std::size_t length = 0; length < full.size(); ++length) {
        const Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length));
        testsupport::GuardedBytes guarded(cut);
        ByteCursor cursor(static_cast<const void*>(guarded.Data()), guarded.Size());
        const std::int32_t result = frame->LoadFrameState(&cursor, true);
        EXPECT_NE(0, result) << "cut at " << length;
        // A cut state that loads has changed the frame, so the later cuts and the final comparison
        // would only repeat the same failure.
        if (result == 0) return;
    }
    // One comparison serves for all the cuts, as they ran on the same frame and none of them may
    // have changed it.
    ExpectUnchanged(before, *frame, host);

    for (const Bytes& copy : testsupport::MutatedCopies(full, 5821, 400)) {
        // A new frame for each copy, because a changed copy may still be a valid state and load.
        // The snapshot is taken after StartScript, so the regions of this frame's own module are
        // in it.
        std::unique_ptr<TgsFrame> f = FreshFrame();
        ASSERT_EQ(0, f->StartScript("M"));
        const Observed start = Observe(*f, host);
        testsupport::GuardedBytes guarded(copy);
        ByteCursor cursor(static_cast<const void*>(guarded.Data()), guarded.Size());
        const std::int32_t result = f->LoadFrameState(&cursor, true);
        // Stops at an answer outside 0 to 4, the range of results a load has; within it, either
        // outcome is acceptable for a changed copy.
        ASSERT_TRUE(result >= 0 && result <= 4) << result;
        if (result != 0) {
            ExpectUnchanged(start, *f, host);
            continue;
        }
        // A state that read is a consistent one: it saves again, exactly as large as it says.
        Bytes again(f->FrameStateSize(true));
        ByteCursor writer(again.data(), again.size());
        EXPECT_EQ(0, f->SaveFrameState(&writer, true));
        EXPECT_EQ(0u, writer.Remaining());
        EXPECT_NE(nullptr, f->Modules().current);
    }
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
