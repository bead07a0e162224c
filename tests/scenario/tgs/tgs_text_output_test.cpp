// The frame's text output on real message windows: hand-over with frame image, speaker, voice
// and history line; pages; the in-text font change; font faces; the screen flashes.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "framework/plugins/transition_registry.h"
#include "framework/runtime/time_span.h"
#include "scenario/tgs/tgs_frame.h"
#include "tests/scenario/text/tgs_message_window_fixture.h"
#include "tests/support/command_doubles.h"
#include "tests/support/fake_tgs_host.h"
#include "tests/support/stub_plugin_objects.h"

namespace texttest {
namespace {

// One list for the transitions the factory makes, kept for the whole run of the program, so SetUp
// and the loops clear it before they count.
std::vector<std::int32_t>& CrossFades() {
    static std::vector<std::int32_t> fades;
    return fades;
}

// "cross": records the duration it is set up with.
class CrossDouble : public testsupport::StubTransition<CrossDouble> {
public:
    std::uint8_t XM_METHOD Kind() override { return 0; }
    const char* XM_METHOD Name() override { return "cross"; }
    std::int32_t XM_METHOD Setup(ScreenBuffer*, const std::int32_t* params) override {
        CrossFades().push_back(params[0]);
        return 0;
    }
};
// The new object belongs to whoever runs it; TransitionScreen releases it when the transition is
// over.
TransCallback* XM_CDECL MakeCross(std::int32_t) { return new CrossDouble; }

// A screen on which a transition runs for `frames` looks, recording whether the application's
// frame skipping was on at each.
class TransitionScreen : public testsupport::FakeBackBuffer {
public:
    TransitionScreen() : FakeBackBuffer(kSurfacePixelBuffer, nullptr, nullptr, nullptr) {}
    std::int32_t XM_METHOD BeginTransition(TransCallback* t, TransitionMode, bool, bool) override {
        if (refuse) return 1;
        running = t;
        left = frames;
        return 0;
    }
    // Answers true as often as `frames` says and then false once, so 3 means three frames but four
    // looks, and skippingSeen gets four entries. The transition is released on the last look.
    bool XM_METHOD InTransition() override {
        if (!running) return false;
        if (skipping) skippingSeen.push_back(*skipping);
        if (left-- > 0) return true;
        ReleaseObject(running);
        running = nullptr;
        return false;
    }
    void XM_METHOD EndTransition(bool) override {
        ++ended;
        ReleaseObject(running);
        running = nullptr;
    }
    TransCallback* running = nullptr;
    int frames = 3;
    int left = 0;
    int ended = 0;
    bool refuse = false;
    bool* skipping = nullptr;
    std::vector<bool> skippingSeen;
};

// The later parts of the frame, as a test sets them.
class StageDouble : public TgsFrameStage {
public:
    std::int32_t CheckSettingSkip() override { return msPerChar; }
    bool IsSkipRequested(std::uint32_t) override { return skip; }
    void StopWindowEffect(std::int32_t window) override { log.push_back("stop effect " + std::to_string(window)); }
    std::int32_t VoiceCharacter(const char* voice) override {
        const auto it = voices.find(voice);
        return it != voices.end() ? it->second : -1;
    }
    ScreenBuffer* FrontScreen() override { return &screen; }
    TransitionRegistry* Transitions() override { return &registry; }
    // Colours are logged in decimal, so 0xFF0000 appears as 16711680 and 0x123 as 291 in the
    // expectations.
    void ClearPage(bool back, std::uint32_t colour) override {
        log.push_back(std::string(back ? "clear back " : "clear front ") + std::to_string(colour));
    }
    void ClearSlots() override { log.push_back("clear slots"); }
    bool SetBackPageBackground(const char* name) override {
        log.push_back(std::string("background ") + (name ? name : "-"));
        return name && images.count(name) != 0;
    }
    void FinishPageChange() override { log.push_back("finish page"); }
    void ExchangePages() override { log.push_back("exchange"); }
    bool FrameSkipping() override { return frameSkipping; }
    void SetFrameSkipping(bool on) override { frameSkipping = on; }
    // Counts its calls, since the list is meant to be filled only once. lfFaceName has room for 32
    // bytes with the closing 0, so a face given here may have 31 at most.
    void FillFontList(FontList& list) override {
        ++fills;
        for (const char* face : faces) {
            LOGFONTA font{};
            lstrcpyA(font.lfFaceName, face);
            list.Add(font, TRUETYPE_FONTTYPE);
        }
    }
    std::string PlayerFace() override { return playerFace; }

    std::int32_t msPerChar = 0;
    bool skip = false;
    std::map<std::string, std::int32_t> voices;
    std::map<std::string, int> images;
    std::vector<std::string> log;
    // On from the start, so a test can see it go off during a transition and come back.
    bool frameSkipping = true;
    std::vector<const char*> faces;
    int fills = 0;
    const char* playerFace = "Player";
    TransitionScreen screen;
    TransitionRegistry registry;
};

class TgsTextOutputTest : public TgsMessageWindowTest {
protected:
    void SetUp() override {
        TgsMessageWindowTest::SetUp();
        CrossFades().clear();
        ASSERT_EQ(0, stage.registry.RegisterBuiltin(MakeCross, "cross", 0, 0, nullptr, nullptr));
        // The screen looks at the stage's own flag, so whatever SetFrameSkipping sets shows up in
        // skippingSeen.
        stage.screen.skipping = &stage.frameSkipping;
        tgs.SetStage(&stage);
        // Eight images of one plain value each, from 0xFF000010 to 0xFF000080, so a single pixel
        // of the decoration tells which of them was copied there.
        for (int i = 0; i < 8; ++i) {
            ASSERT_EQ(0, frameImages[i].Create(8, 8, 32, 0));
            frameImages[i].FillValue(0xFF000000u | static_cast<std::uint32_t>(0x10 * (i + 1)), nullptr);
            tgs.SetFrameImage(i, &frameImages[i]);
        }
    }
    void TearDown() override {
        // The history window was created on the base fixture's list, so it goes before the base
        // takes that down.
        history.Release();
        TgsMessageWindowTest::TearDown();
    }
    // Window 0 with a decoration skin of 300 x 60, current; a history window of 400 x 200.
    void MakeWindows(bool decoration = true) {
        // The window made by the other branch has no decoration for a speaker's frame image to go
        // into, which is what the test of the refused hand-over needs.
        if (decoration) {
            ASSERT_EQ(0, deco.Create(300, 60, 32, 0));
            deco.FillValue(0xFF777777u, nullptr);
            deco.SetHasAlpha(true);
            ASSERT_EQ(0, message.SetSkinImagesFrom(&deco, nullptr, nullptr, false));
            ASSERT_EQ(0, message.Create(&list, 10, 0, 0, 0, 0, &box, nullptr, 0));
        } else {
            MakeMessage(300, 60);
        }
        tgs.SetMessageWindow(0, &message);
        tgs.SelectCurrentWindow(0);
        tgs.SetMessageFonts(&box, &small);
        ASSERT_EQ(0, history.Create(&list, 10, 400, 200, 0, 0, &box, nullptr, 0));
        tgs.SetHistoryWindow(&history, &box, &small);
    }
    void SetColour(std::uint32_t text, std::uint32_t shadow) {
        // Sets both fonts, splitting the colour from the top byte down: 0x123456 becomes 0x12,
        // 0x34 and 0x56 by shifts of 16, 8 and 0. Rgb puts it together again.
        for (Font* font : {static_cast<Font*>(&box), static_cast<Font*>(&small)}) {
            for (int i = 0; i < 3; ++i) {
                font->colour[i] = static_cast<std::uint8_t>(text >> (16 - 8 * i));
                font->effectColour[i] = static_cast<std::uint8_t>(shadow >> (16 - 8 * i));
            }
        }
    }
    static std::uint32_t Rgb(const std::uint8_t c[3]) {
        return (static_cast<std::uint32_t>(c[0]) << 16) | (c[1] << 8) | c[2];
    }
    void Output(const std::string& text) {
        // Fills the executor's buffer as if text had run into it. No closing 0 is written:
        // outputLength alone says where the text ends, and the text must fit into the buffer.
        std::memcpy(tgs.Executor().output, text.data(), text.size());
        tgs.Executor().outputLength = static_cast<std::uint32_t>(text.size());
    }

    testsupport::FakeTgsHost host;
    TgsFrame tgs{host};
    StageDouble stage;
    BoxFont small{13};
    Image deco;
    Image frameImages[8];
    TgsMessageWindow history;
};

// The voice table's records are numbered apart from their characters: the frame image follows
// the character (speaker class), never the record number.
TEST_F(TgsTextOutputTest, FlushTextPicksTheFrameImageOfTheSpeakersCharacter) {
    MakeWindows();
    // The image is the character plus 1, at most 7: character 2 gives 3, character 6 gives 7, and
    // 11 is held at 7. An unknown or empty voice gives 0. V000 and V001 have characters other than
    // their numbers, which tells the two apart.
    stage.voices = {{"V000", 2}, {"V001", 0}, {"V002", 5}, {"V003", 6}, {"V004", 11}};
    const struct {
        const char* name;
        const char* voice;
        std::int32_t image;
    } cases[] = {
        {"character 2, record 0", "V000", 3}, {"character 0, record 1", "V001", 1},
        {"character 5", "V002", 6},           {"character 6", "V003", 7},
        {"character 11", "V004", 7},          {"unknown voice", "V999", 0},
        {"no voice", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tgs.SetSpeaker("name", c.voice);
        Output("text");
        // A value other than 0, so the reset made by the hand-over can be seen.
        tgs.Placement(0).zoom = 1.5f;
        EXPECT_EQ(0, tgs.FlushText());
        EXPECT_EQ(c.image, tgs.Placement(0).frameImageShown);
        EXPECT_EQ(frameImages[c.image].GetPixel(0, 0), deco.GetPixel(3, 3));
        EXPECT_EQ(0.0f, tgs.Placement(0).zoom);
    }
    // A fixed frame image is left alone.
    tgs.Placement(0).frameImage = 4;
    tgs.SetSpeaker("name", "V002");
    Output("text");
    EXPECT_EQ(0, tgs.FlushText());
    // V002 is character 5 and would choose image 6; with a fixed image set, the 0 from the last
    // case of the loop stays.
    EXPECT_EQ(0, tgs.Placement(0).frameImageShown);
    EXPECT_EQ(frameImages[0].GetPixel(0, 0), deco.GetPixel(3, 3));
    EXPECT_EQ("stop effect 0", stage.log.back());
}

TEST_F(TgsTextOutputTest, FlushTextHandsTheMessageWithNameVoiceAndSpeedToTheWindow) {
    MakeWindows();
    stage.msPerChar = 40;
    EXPECT_EQ(1, tgs.FlushText()) << "empty";
    tgs.SetSpeaker("NameOfSpeaker", "voice1");
    Output("ああいい");
    ASSERT_EQ(0, tgs.FlushText());
    EXPECT_EQ(std::string("ああいい"), std::string(message.Text()));
    EXPECT_STREQ("NameOfSpeaker", message.SpeakerName());
    EXPECT_STREQ("voice1", message.SpeakerName2());
    EXPECT_EQ(40, message.msPerChar);
    EXPECT_EQ(TgsMessageWindow::kPrepared, message.GetRevealState());
    // The hand-over uses up the output, the name and the voice, so the next message starts empty.
    // The voice lives on as the pending one, together with the window it belongs to.
    EXPECT_EQ(0u, tgs.Executor().outputLength);
    EXPECT_STREQ("", tgs.SpeakerName());
    EXPECT_STREQ("", tgs.VoiceName());
    EXPECT_EQ("voice1", tgs.PendingVoice());
    EXPECT_EQ(0, tgs.PendingVoiceWindow());
    // A voice is pending already: the next one does not replace it.
    message.FinishReveal();
    tgs.SetSpeaker("B", "voice2");
    Output("う");
    ASSERT_EQ(0, tgs.FlushText());
    EXPECT_EQ("voice1", tgs.PendingVoice());
}

// Without a decoration image the window cannot take the speaker's frame image: nothing is handed
// over, and the text, name and voice are dropped (they were left to run into the next message).
TEST_F(TgsTextOutputTest, FlushTextThatCannotHandOverDropsTheText) {
    MakeWindows(false);
    // Character 1 asks for frame image 2 while 0 is shown, so the window would have to change its
    // image and cannot. The second text has no voice, asks for 0, needs no change and goes
    // through.
    stage.voices = {{"V", 1}};
    tgs.SetSpeaker("A", "V");
    Output("first");
    EXPECT_EQ(2, tgs.FlushText());
    EXPECT_EQ(0u, tgs.Executor().outputLength);
    EXPECT_STREQ("", tgs.SpeakerName());
    EXPECT_STREQ("", tgs.VoiceName());
    EXPECT_EQ(nullptr, message.Text());
    Output("second");
    EXPECT_EQ(0, tgs.FlushText()) << "no voice: frame image 0, as shown";
    EXPECT_EQ(std::string("second"), message.Text());
}

TEST_F(TgsTextOutputTest, FlushTextAddsOneHistoryLinePerMessage) {
    MakeWindows();
    const struct {
        const char* name;
        std::int32_t capacity;
        bool numbering;
        std::int32_t entries;
        std::uint8_t page;
    } cases[] = {
        {"no numbering: page 0", 5, false, 1, 0},
        {"numbering: the page counter", 5, true, 1, 7},
        {"capacity 0: none", 0, true, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives the case an empty store of its own capacity; otherwise lines of the case before
        // would be counted.
        tgs.History().Release();
        tgs.History().Resize(c.capacity);
        tgs.SetPageNumbering(c.numbering);
        tgs.SetPageCounter(7);
        tgs.SetSpeaker("Name", "Voice");
        Output("ああ");
        ASSERT_EQ(0, tgs.FlushText());
        ASSERT_EQ(c.entries, tgs.History().Count());
        if (c.entries == 0) continue;
        const HistoryEntry* entry = tgs.History().Entry(0);
        // The stored message is the text followed by two zero bytes, so it is compared over its
        // full length and not as a C string.
        EXPECT_EQ(std::string("ああ") + std::string(2, '\0'), entry->message);
        EXPECT_EQ(16 + 4, entry->height);
        EXPECT_EQ(c.page, entry->page);
        EXPECT_EQ("Name", entry->name);
        EXPECT_EQ("Voice", entry->voice);
        EXPECT_FALSE(tgs.HistoryDrawing());
    }
}

TEST_F(TgsTextOutputTest, NewPageAdvancesTheCounterOnlyWhileNumbering) {
    const struct {
        const char* name;
        bool numbering;
        // The counter is one byte and goes from 255 to 1, leaving out 0, which is the page of a
        // history line made without numbering.
        std::uint8_t before, after;
    } cases[] = {{"numbering", true, 4, 5}, {"after 255 comes 1", true, 255, 1}, {"off", false, 4, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tgs.SetPageNumbering(c.numbering);
        tgs.SetPageCounter(c.before);
        tgs.SetPendingVoice("v", 2);
        EXPECT_EQ(0, tgs.NewPage());
        EXPECT_EQ(c.after, tgs.PageCounter());
        // A new page also turns numbering off and drops the pending voice, so the loop has to set
        // both again for the next case.
        EXPECT_FALSE(tgs.PageNumbering());
        EXPECT_EQ(-1, tgs.PendingVoiceWindow());
    }
}

// --- Fonts ---

TEST_F(TgsTextOutputTest, OpTwentyEightChangesTheFontAndRestoreUndoesIt) {
    MakeWindows();
    stage.faces = {"Installed"};
    // A string operand is the address itself in 32 bits, so this works only where pointers are no
    // wider than that.
    auto string = [](const char* s) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(s)); };
    const std::uint32_t kS = 3;  // a string operand's type
    // Operands are pairs of type and value in the order size, colour, shadow, face; type 0 leaves
    // an item out, so {0, 0, 1, 0x123456} changes only the colour. The mark is 2 when an installed
    // face was set and 1 otherwise, even for a missing face, and it decides how much a restore
    // undoes.
    const struct {
        const char* name;
        std::vector<std::uint32_t> operands;
        std::int32_t size;
        std::uint32_t colour, shadow;  // from 0x010101 and 0x020202
        const char* face;
        std::uint8_t mark;
        std::int32_t restoredSize, restoredSmall;
        const char* restoredFace;
    } cases[] = {
        {"size", {1, 30}, 30, 0x010101, 0x020202, "Start", 1, 24, 16, "Start"},
        {"size 0 is 24", {1, 0}, 24, 0x010101, 0x020202, "Start", 1, 24, 16, "Start"},
        {"colour -1 is white", {0, 0, 1, 0xFFFFFFFF}, 16, 0xFFFFFF, 0x020202, "Start", 1, 24, 16, "Start"},
        {"colours", {0, 0, 1, 0x123456, 1, 0x654321}, 16, 0x123456, 0x654321, "Start", 1, 24, 16, "Start"},
        {"shadow -1 is black", {0, 0, 0, 0, 1, 0xFFFFFFFF}, 16, 0x010101, 0, "Start", 1, 24, 16, "Start"},
        {"face", {0, 0, 0, 0, 0, 0, kS, string("Missing,Installed")}, 16, 0x010101, 0x020202, "Installed", 2, 24, 13, "Player"},
        {"face and size", {1, 20, 0, 0, 0, 0, kS, string("Installed")}, 20, 0x010101, 0x020202, "Installed", 2, 24, 13, "Player"},
        {"missing face keeps it", {0, 0, 0, 0, 0, 0, kS, string("Missing")}, 16, 0x010101, 0x020202, "Start", 1, 24, 16, "Start"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before has changed and restored both fonts, so size, face and colours are put
        // back to known values first.
        box.SetFont(16, false, 0, "Start");
        small.SetFont(16, false, 0, "Start");
        SetColour(0x010101, 0x020202);
        tgs.ChangeMessageFont(c.operands.data(), static_cast<std::uint32_t>(c.operands.size() / 2));
        EXPECT_EQ(c.size, box.Size());
        EXPECT_EQ(c.colour, Rgb(box.colour));
        EXPECT_EQ(c.colour, Rgb(small.colour));
        EXPECT_EQ(c.shadow, Rgb(box.effectColour));
        EXPECT_STREQ(c.face, box.logFont.lfFaceName);
        EXPECT_EQ(c.mark, tgs.FontChangedMark());
        // The restore does not bring back the values from before: it sets size 24, white text and
        // a black shadow. Only after mark 2 does it also set the player's face, and the small font
        // to 13; after mark 1 these stay as they are.
        tgs.RestoreMessageFont();
        EXPECT_EQ(0, tgs.FontChangedMark());
        EXPECT_EQ(c.restoredSize, box.Size());
        EXPECT_EQ(c.restoredSmall, small.Size());
        EXPECT_STREQ(c.restoredFace, box.logFont.lfFaceName);
        EXPECT_EQ(0xFFFFFFu, Rgb(box.colour));
        EXPECT_EQ(0xFFFFFFu, Rgb(small.colour));
        EXPECT_EQ(0u, Rgb(box.effectColour));
    }
    // In the history window the shadow is brown.
    tgs.SetHistoryDrawing(true);
    // Size and colour are left out. The same -1 that gave black above gives 0x543E28 while the
    // history is drawn.
    const std::uint32_t shadow[] = {0, 0, 0, 0, 1, 0xFFFFFFFF};
    tgs.ChangeMessageFont(shadow, 3);
    EXPECT_EQ(0x543E28u, Rgb(box.effectColour));
    // Black first, so the brown found below was set by the restore and is not left over from the
    // change.
    SetColour(0, 0);
    tgs.RestoreMessageFont();
    EXPECT_EQ(0x543E28u, Rgb(box.effectColour));
    tgs.SetHistoryDrawing(false);
}

TEST_F(TgsTextOutputTest, ResolveFontFaceTakesTheFirstInstalledName) {
    stage.faces = {"Alpha", "ＭＳ ゴシック", "Beta"};
    // A result of 0 says that the list was read, not that a face was found: with none installed
    // the string is empty. 26 letters and 6 digits make 32 bytes, one too many for a face name
    // with its closing 0, and give 2.
    const struct {
        const char* name;
        const char* list;
        bool vertical;
        std::int32_t code;
        std::string face;
    } cases[] = {
        {"first installed wins", "Missing,Beta,Alpha", false, 0, "Beta"},
        {"blanks after a comma", "Missing,  ＭＳ ゴシック", false, 0, "ＭＳ ゴシック"},
        {"a leading @ is dropped, vertical adds it", "@Alpha", true, 0, "@Alpha"},
        {"none installed: empty", "Gamma,Delta", false, 0, ""},
        {"exact match only", "alpha,Alph", false, 0, ""},
        {"a name of 32 bytes", "Missing,ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", false, 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with other text, so the cases that expect an empty face show that the old one was
        // cleared.
        std::string out = "old";
        EXPECT_EQ(c.code, tgs.ResolveFontFace(&out, c.list, c.vertical));
        EXPECT_EQ(c.face, out);
    }
    std::string out;
    EXPECT_EQ(1, tgs.ResolveFontFace(&out, nullptr, false));
    EXPECT_EQ(1, stage.fills) << "the font list is filled once";
}

// --- Flashes ---

TEST_F(TgsTextOutputTest, FlashColourCrossFadesOutAndBack) {
    // The time is split two to one: 12 gives 8 and 4, 6 gives 4 and 2. With 0 and 5 the flash runs
    // as 600 would, with 400 and 200.
    const struct {
        std::uint32_t ms;
        std::vector<std::int32_t> fades;
    } cases[] = {{0, {400, 200}}, {5, {400, 200}}, {6, {4, 2}}, {12, {8, 4}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms);
        CrossFades().clear();
        stage.log.clear();
        std::uint32_t operands[] = {1, c.ms, 1, 0xFF0000};
        // The operation takes its number of operands from the executor, so this is set before
        // RunOpInText.
        tgs.Executor().operandCount = 2;
        EXPECT_EQ(0, tgs.RunOpInText(115, operands));
        EXPECT_EQ(c.fades, CrossFades());
        // Two rounds of finishing and exchanging, one per fade: the colour painted on the back
        // page comes forward, and the second exchange brings the former page back.
        EXPECT_EQ((std::vector<std::string>{"clear back 16711680", "finish page", "exchange", "finish page",
                                            "exchange"}),
                  stage.log);
    }
}

TEST_F(TgsTextOutputTest, FlashToImageCrossFadesToTheColourThenTheImage) {
    stage.images["PIC"] = 1;
    // Here the split is five to three: 8 gives 5 and 3, 800 gives 500 and 300. With 7 the flash
    // runs as 800 would.
    const struct {
        std::uint32_t ms;
        std::vector<std::int32_t> fades;
    } cases[] = {{7, {500, 300}}, {8, {5, 3}}, {800, {500, 300}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms);
        CrossFades().clear();
        EXPECT_EQ(0, tgs.FlashToImage("PIC", *TimeSpan::FromWord(static_cast<std::int32_t>(c.ms)), 0));
        EXPECT_EQ(c.fades, CrossFades());
    }
    CrossFades().clear();
    // The missing image shows only in the result; both fades have run all the same.
    EXPECT_EQ(2, tgs.FlashToImage("NONE", TimeSpan::Of<8>(), 0)) << "the image failed";
    EXPECT_EQ(2u, CrossFades().size());
}

TEST_F(TgsTextOutputTest, SkippingFlashesRunNoTransition) {
    stage.skip = true;
    // A skipped colour flash still clears the back page but leaves out the fades, the finishing
    // and the exchanges.
    EXPECT_EQ(0, tgs.FlashColour(TimeSpan::Of<100>(), 0x123));
    EXPECT_TRUE(CrossFades().empty());
    EXPECT_EQ(std::vector<std::string>{"clear back 291"}, stage.log);
    stage.log.clear();
    // Skipping goes straight to the end state: front page cleared, slots emptied, background set,
    // page finished. The failed background does not cut this short, it only turns the result into
    // 2.
    EXPECT_EQ(2, tgs.FlashToImage("NONE", TimeSpan::Of<100>(), 5));
    EXPECT_EQ((std::vector<std::string>{"clear front 5", "clear slots", "background NONE", "finish page"}),
              stage.log);
    stage.images["PIC"] = 1;
    EXPECT_EQ(0, tgs.FlashToImage("PIC", TimeSpan::Of<100>(), 5));
    EXPECT_TRUE(CrossFades().empty());
    stage.skip = false;
    // The skip setting alone has the same effect; the player's skipping is off again here.
    tgs.Modes().settingSkip = 1;
    EXPECT_EQ(0, tgs.FlashColour(TimeSpan::Of<100>(), 0));
    EXPECT_TRUE(CrossFades().empty());
}

TEST_F(TgsTextOutputTest, TransitionsRunFramesWithFrameSkippingOff) {
    stage.screen.frames = 3;
    EXPECT_EQ(0, tgs.CrossFade(TimeSpan::Of<100>(), 0, 0));
    EXPECT_EQ(3, host.frames);
    // Three frames need four looks, the last of which finds the transition over; frame skipping is
    // off at all four.
    EXPECT_EQ((std::vector<bool>{false, false, false, false}), stage.screen.skippingSeen);
    EXPECT_TRUE(stage.frameSkipping) << "back on afterwards";

    // The frame function says quit: -1, and the flash ends.
    host.frames = 0;
    // The quit comes during the first fade. The -1 must pass through without starting the second
    // one, and frame skipping must be turned on again on this way out too.
    host.framesBeforeQuit = 1;
    CrossFades().clear();
    EXPECT_EQ(-1, tgs.FlashColour(TimeSpan::Of<60>(), 0));
    EXPECT_EQ(1u, CrossFades().size()) << "no second cross-fade";
    EXPECT_TRUE(stage.frameSkipping);
    host.framesBeforeQuit = 1000;

    // Cut short by the player.
    stage.skip = true;
    // The results tell the endings apart: 0 ran through, -1 quit, 1 cut short, 2 no such
    // transition, 3 refused by the screen.
    EXPECT_EQ(1, tgs.CrossFade(TimeSpan::Of<100>(), 0, 3));
    EXPECT_EQ(1, stage.screen.ended);
    stage.skip = false;
    // Refused to start, and no transition at all.
    stage.screen.refuse = true;
    EXPECT_EQ(3, tgs.CrossFade(TimeSpan::Of<100>(), 0, 0));
    stage.screen.refuse = false;
    stage.registry.UnloadAll();
    EXPECT_EQ(2, tgs.CrossFade(TimeSpan::Of<100>(), 0, 0));
}

}  // namespace
}  // namespace texttest

namespace texttest {
namespace {

// The whole way of a line: op 25 names the speaker and voice, text runs into the output, the
// frame hands it to the window on a real canvas, which reveals it on the fake clock and then
// shows its wait cursor; the line is in the history, which saves and loads byte for byte.
TEST_F(TgsTextOutputTest, ANamedVoicedMessageIsRevealedAndEntersTheHistory) {
    MakeWindows();
    ASSERT_EQ(0, message.SetFadeWidth(16));
    MakeCursor();
    ASSERT_EQ(0, message.SetWaitCursor(&scheduler, &cursor, 0, true));
    message.waitCursorAtEnd = 1;
    tgs.History().Resize(8);
    stage.msPerChar = 100;
    stage.voices = {{"KA0001", 1}};

    // Type 3 marks a string, passed as its address: first the name, then the voice.
    std::uint32_t speaker[] = {3, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>("カナ")), 3,
                               static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>("KA0001"))};
    tgs.Executor().operandCount = 2;
    ASSERT_EQ(0, tgs.RunOpInText(25, speaker));
    Output("こんにちは");
    ASSERT_EQ(0, tgs.FlushText());
    EXPECT_STREQ("カナ", message.SpeakerName());
    EXPECT_EQ(2, tgs.Placement(0).frameImageShown);
    // Five characters at 100 ms each. The loop updates at 0 to 400 and must not see the cursor
    // yet; the update at 500 ends the reveal and shows it.
    EXPECT_EQ(500, message.RevealDuration());
    EXPECT_FALSE(message.WaitCursorShown());
    for (std::uint32_t t = 0; t < 500; t += 100) {
        message.Update(clock.Milliseconds());
        EXPECT_FALSE(message.WaitCursorShown());
        clock.AdvanceMs(100);
    }
    message.Update(clock.Milliseconds());
    EXPECT_TRUE(message.WaitCursorShown());
    EXPECT_EQ(TgsMessageWindow::kIdle, message.GetRevealState());

    ASSERT_EQ(1, tgs.History().Count());
    const std::uint32_t first = tgs.History().Entry(0)->sequence;
    // The first and the last sequence number are both included, so giving the same one twice saves
    // exactly this line.
    const std::uint32_t size = tgs.History().SaveSize(first, first);
    std::vector<std::uint8_t> saved(size);
    ByteCursor out(saved.data(), saved.size());
    ASSERT_EQ(0, tgs.History().Save(&out, first, first));
    TextHistoryStore loaded;
    loaded.Resize(8);
    ByteCursor in(static_cast<const void*>(saved.data()), saved.size());
    ASSERT_EQ(0, loaded.Load(&in, 1));
    ASSERT_EQ(1, loaded.Count());
    EXPECT_EQ("カナ", loaded.Entry(0)->name);
    EXPECT_EQ("KA0001", loaded.Entry(0)->voice);
    // The range is taken from the loaded entry itself, so nothing here presumes that loading kept
    // the number.
    std::vector<std::uint8_t> again(loaded.SaveSize(loaded.Entry(0)->sequence, loaded.Entry(0)->sequence));
    ByteCursor out2(again.data(), again.size());
    ASSERT_EQ(0, loaded.Save(&out2, loaded.Entry(0)->sequence, loaded.Entry(0)->sequence));
    EXPECT_EQ(saved, again);
}

}  // namespace
}  // namespace texttest

namespace texttest {
namespace {

// The fields hold 17 and 16 bytes: "16 and 15 characters" are read as bytes, cut at a whole
// Shift-JIS character.
TEST_F(TgsTextOutputTest, OpTwentyFiveCutsNameAndVoiceAtAWholeCharacter) {
    // In Shift-JIS these kana take two bytes. An "a" and eight of them are 17 bytes; byte 16 would
    // be the first half of a pair, so 15 bytes remain. Eight of them in the voice are 16 bytes;
    // the limit of 15 falls inside the last pair, so 14 remain.
    const struct {
        const char* name;
        std::string inName, inVoice, outName, outVoice;
    } cases[] = {
        {"short", "カナ", "V1", "カナ", "V1"},
        {"a pair across the end", "a" + std::string("ああああああああ"), "ああああああああ",
         "a" + std::string("あああああああ"), "あああああああ"},
        {"one-byte names", std::string(30, 'n'), std::string(30, 'v'), std::string(16, 'n'),
         std::string(15, 'v')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint32_t operands[] = {3, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(c.inName.c_str())),
                                    3, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(c.inVoice.c_str()))};
        tgs.Executor().operandCount = 2;
        ASSERT_EQ(0, tgs.RunOpInText(25, operands));
        EXPECT_EQ(c.outName, tgs.SpeakerName());
        EXPECT_EQ(c.outVoice, tgs.VoiceName());
    }
    // An omitted operand empties its field.
    std::uint32_t nameOnly[] = {3, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>("N"))};
    // The voice still holds the 15 bytes of the last case, so an empty string shows that the
    // missing operand cleared it.
    tgs.Executor().operandCount = 1;
    ASSERT_EQ(0, tgs.RunOpInText(25, nameOnly));
    EXPECT_STREQ("N", tgs.SpeakerName());
    EXPECT_STREQ("", tgs.VoiceName());
}

}  // namespace
}  // namespace texttest
