// The scenario screen's set-up: binding, opening, closing and the player's settings, on the part
// doubles with real screens, fonts and (with the archive mounted) pictures.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/sprites/canvas.h"
#include "graphics/surfaces/gdi_screen.h"
#include "graphics/text/font_list.h"
#include "tests/scenario/tgs/tgs_screen_fixture.h"

namespace tgsscreen {
namespace {

using testsupport::RecordingWindow;

// Ownership rule under test: the frame makes both screens itself, so ending it must also detach
// the front one from the device. The second screen is the front's alternate, and both are of the
// GDI kind. The front's address is compared with the attached and the bound screen, so a copy
// would not pass.
TEST_F(TgsScreenTest, BindingMakesTwoLinkedScreensAndShowsTheFirst) {
    Bind();
    ScreenBuffer* const front = frame->Screen();
    ASSERT_NE(nullptr, front);
    EXPECT_EQ(kSurfaceGdiScreen, front->Kind());
    ASSERT_NE(nullptr, frame->PageScreen(1));
    EXPECT_EQ(frame->PageScreen(1), front->GetAlternate());
    EXPECT_EQ(kSurfaceGdiScreen, frame->PageScreen(1)->Kind());
    EXPECT_EQ(1024, front->GetImage()->Width());
    EXPECT_EQ(576, front->GetImage()->Height());
    EXPECT_EQ(32, front->Depth());
    EXPECT_NE(nullptr, front->GetCanvas());
    EXPECT_EQ(front, static_cast<ScreenBuffer*>(services.attached));
    EXPECT_EQ(front, services.boundScreen);
    EXPECT_TRUE(frame->IsScreenBound());
    frame.reset();
    EXPECT_EQ(nullptr, services.attached) << "the device lets go of the screen before it goes";
}

// The frame's end lets the device go of the frame's own screens only: a screen a script showed
// meanwhile (a block's 242) stays shown.
TEST_F(TgsScreenTest, TheFramesEndLeavesAScreenAScriptShowedShown) {
    // Attaching the other screen after the binding means the attached pointer no longer names a
    // screen of the frame. The reset must therefore look at what is attached before detaching;
    // clearing it unconditionally would leave null here.
    Bind();
    GdiScreen shownByScript;
    ASSERT_EQ(0, shownByScript.Create(640, 360, 32, 2));
    services.AttachScreen(&shownByScript);
    frame.reset();
    EXPECT_EQ(&shownByScript, services.attached);
}

// The missing group has to be set before Bind, because that is where it is looked for. A frame
// that failed to bind still exists, and opening it must answer -2 instead of building windows.
TEST_F(TgsScreenTest, BindingWithoutPartGroupGivesOne) {
    services.hasGroup = false;
    Bind(1);
    EXPECT_FALSE(frame->IsScreenBound());
    EXPECT_EQ(-2, frame->OpenScreen(false));
}

// Both ways to have no usable screen share the answer 2: word 77 names a GdiScreen on which Create
// was never called, and word 78 names none. The attach count of 0 shows that the refusal comes
// before anything is shown.
TEST_F(TgsScreenTest, AScriptScreenWithoutPixelsGivesTwo) {
    GdiScreen empty;
    services.scriptScreen = &empty;
    services.scriptScreenWord = 77;
    frame = std::make_unique<TgsFrame>(host);
    EXPECT_EQ(2, frame->BindScreen(77));
    EXPECT_EQ(2, frame->BindScreen(78)) << "a word that names no screen";
    EXPECT_EQ(0, services.attaches);
}

// The given screen is 640 by 360, not the 1024 by 576 of the frame's own, and it is still
// accepted, so binding must not demand a size. Unlike the frame's own screens it is still attached
// after the reset.
TEST_F(TgsScreenTest, AScriptScreenIsShownAsItIs) {
    GdiScreen given;
    ASSERT_EQ(0, given.Create(640, 360, 32, 2));
    services.scriptScreen = &given;
    services.scriptScreenWord = 5;
    frame = std::make_unique<TgsFrame>(host);
    ASSERT_EQ(0, frame->BindScreen(5));
    EXPECT_EQ(static_cast<ScreenBuffer*>(&given), frame->Screen());
    frame.reset();
    EXPECT_EQ(&given, services.attached) << "a script's screen stays shown";
}

// The frame draws into its script's screen and that screen's transition partner: the screen
// services hold both from the binding, the partner as it is at each opening, until the frame
// goes, so that a script's release cannot take them from under it.
TEST_F(TgsScreenTest, AScriptScreenAndItsPartnerAreHeldWhileTheFrameDrawsIntoThem) {
    using Held = std::vector<ScreenBuffer*>;
    // The three screens give each opening a different answer: the partner at binding, another
    // partner at the first opening, and none at the second. Comparing whole vectors also checks
    // the order, the script's screen first and its partner second, and that the former partner is
    // dropped.
    GdiScreen given, partner, next;
    for (GdiScreen* screen : {&given, &partner, &next}) ASSERT_EQ(0, screen->Create(1024, 576, 32, 2));
    ASSERT_EQ(0, given.SetAlternate(&partner));
    services.scriptScreen = &given;
    services.scriptScreenWord = 5;
    frame = std::make_unique<TgsFrame>(host);
    ASSERT_EQ(0, frame->BindScreen(5));
    EXPECT_EQ((Held{&given, &partner}), services.held);
    // Changing the alternate after the binding makes the held list out of date on purpose. The
    // opening has to read the partner again: had it kept the one from the binding, the list would
    // still hold the first partner.
    ASSERT_EQ(0, given.SetAlternate(&next));
    ASSERT_EQ(0, frame->OpenScreen(false));
    EXPECT_EQ((Held{&given, &next}), services.held) << "the partner of this opening";
    frame->CloseScreen();
    ASSERT_EQ(0, given.SetAlternate(nullptr));
    ASSERT_EQ(0, frame->OpenScreen(false));
    EXPECT_EQ((Held{&given}), services.held) << "no partner";
    frame.reset();
    EXPECT_TRUE(services.held.empty()) << "the frame let go of what it held";
}

// Fonts 0 and 1 are the message pair and 2 and 3 the history pair, each large then small. Other
// tests here rely on this numbering when they take font 0 for the message text and font 2 for the
// history window.
TEST_F(TgsScreenTest, FontsAreTheMessageAndHistoryPairs) {
    Bind();
    const std::int32_t sizes[4] = {24, 13, 24, 13};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        Font* const font = frame->ScreenFont(i);
        ASSERT_NE(nullptr, font);
        // In a LOGFONT a negative height asks for a character height and a positive one for a cell
        // height. The check takes either sign and compares the size alone, so -24 and 24 both pass
        // for font 0.
        EXPECT_EQ(sizes[i], font->logFont.lfHeight < 0 ? -font->logFont.lfHeight : font->logFont.lfHeight);
        // The message pair's text takes the first colour of its shadow pair; the history's is white.
        EXPECT_EQ(255, font->colour[0]);
        // Index 0 is the red byte. The message pair reads FF, EB, 00, which is 0xFFEB00, the first
        // edge colour of the choice list, and its effect byte 0x46 agrees with the list's second
        // edge colour, 0xFF4646.
        EXPECT_EQ(i < 2 ? 0xEB : 0xFF, font->colour[1]);
        EXPECT_EQ(i < 2 ? 0x00 : 0xFF, font->colour[2]);
        EXPECT_EQ(i < 2 ? 0x46 : 0x3E, font->effectColour[1]);
    }
}

// The recording doubles keep the arguments they were given, so this test fixes the exact set-up
// calls. A changed number in the frame's layout shows up as a log line that is not found.
TEST_F(TgsScreenTest, OpeningBuildsTheWindowsAsTheScreenWantsThem) {
    Bind();
    ASSERT_EQ(0, frame->OpenScreen(false));
    for (int i = 0; i < TgsFrame::kWindowCount; ++i) {
        SCOPED_TRACE(i);
        RecordingWindow* const window = Window(i);
        ASSERT_NE(nullptr, window);
        EXPECT_EQ("SYS/MS_FRM0.ELG", window->skin);
        // "No mask": no mask image is read, and the decoration stays a picture of its own.
        EXPECT_TRUE(window->maskANoMask);
        EXPECT_TRUE(window->maskBNoMask);
        EXPECT_EQ(frame->ScreenFont(0), window->fonts[0]);
        EXPECT_EQ(frame->ScreenFont(1), window->fonts[1]);
        EXPECT_EQ(static_cast<TgsMessageFrame*>(frame.get()), window->frame);
        EXPECT_FALSE(window->visible);
        // Window 0 is current after an opening without restore, so it alone has the cursor at its
        // end. The others must not, or several windows would claim to be the current one.
        EXPECT_EQ(i == 0, window->cursorAtEnd) << "the remembered window is current";
        EXPECT_TRUE(Builder().group.IsMember(window));
    }
    // The log names each window by the order in which it was made. The exact texts are checked on
    // window 0 alone; the loop above covers what the message windows have in common.
    const std::string w = "window0 ";
    for (const char* call : {"SetNineSlice 9 9 1 1", "SetBackground 1 0 255 0", "Create 9900 1 1 0 0",
                             "SetMargins 11 11 12 11 1", "SetFadeWidth 72", "SetAutoPlacement 0 512 534 0 0 1024 534",
                             "Home 1"}) {
        EXPECT_TRUE(Builder().log.Has(w + call)) << call;
    }
    // The history window is made after the message windows, which is why its log entries begin
    // with window5. It differs from them on purpose: it uses the history font, has an indent, and
    // stays out of the part group.
    RecordingWindow* const history = static_cast<RecordingWindow*>(frame->HistoryWindowView());
    ASSERT_NE(nullptr, history);
    EXPECT_TRUE(Builder().log.Has("window5 Create 0 690 446 160 75"));
    EXPECT_TRUE(Builder().log.Has("window5 SetMargins 29 2 2 2 0"));
    EXPECT_TRUE(Builder().log.Has("window5 SetBackground 0 0 0 0"));
    EXPECT_EQ("「", history->indent);
    EXPECT_EQ(frame->ScreenFont(2), history->fonts[0]);
    EXPECT_FALSE(history->visible);
    EXPECT_FALSE(Builder().group.IsMember(history));
}

// The list is built together with the windows but starts hidden, since no choice has been offered
// yet. It holds four text colours and eight edge colours, so two edge colours go with each text
// colour.
TEST_F(TgsScreenTest, OpeningBuildsTheChoiceListHiddenWithItsColours) {
    Bind();
    ASSERT_EQ(0, frame->OpenScreen(false));
    auto* const list = static_cast<testsupport::RecordingChoiceList*>(frame->ChoiceList());
    ASSERT_NE(nullptr, list);
    EXPECT_TRUE(Builder().log.Has("list Create 9900 161 250 9"));
    EXPECT_TRUE(Builder().log.Has("list SetFacesFromFiles 3 1 SYS/MS_SEL.ELG"));
    EXPECT_EQ(frame->ScreenFont(0), list->font);
    EXPECT_EQ((std::vector<std::uint32_t>{0xFFFFFF, 0x8FDFDF, 0xFFF000, 0x909090}), list->textColours);
    EXPECT_EQ((std::vector<std::uint32_t>{0xFFEB00, 0xFF4646, 0x00FFEB, 0x26DD26, 0xFFFF46, 0xFF9292, 0xB0B0B0,
                                          0x595959}),
              list->edgeColours);
    EXPECT_EQ((std::vector<std::int32_t>{0, 0, 0, 0}), list->margins);
    EXPECT_EQ((std::vector<std::int32_t>{11, 7}), list->offset);
    EXPECT_EQ(20, list->id);
    EXPECT_FALSE(list->visible);
    EXPECT_TRUE(Builder().group.IsMember(list));
}

TEST_F(TgsScreenTest, OpeningMakesTheClickCatcherAndTheButtonsWithTheirTooltips) {
    Bind();
    ASSERT_EQ(0, frame->OpenScreen(false));
    // The 1000 passed here is the number the close later hands to RemoveParts. The two must agree,
    // or the buttons would outlive the screen.
    EXPECT_TRUE(Builder().log.Has("LoadButtons SYS/SYS_FRAM.GMP 1000"));
    EXPECT_TRUE(Builder().log.Has("NewClickCatcher 0 0 1024 576"));
    ASSERT_NE(nullptr, frame->ClickCatcher());
    EXPECT_TRUE(frame->ClickCatcher()->IsEnabled());
    EXPECT_TRUE(Builder().group.IsMember(frame->ClickCatcher()));
    // The position in this array is the button's number, and the other tests use the same numbers:
    // button 0 is the quick save, 5 the skip to the next choice and 7 the text history. Reordering
    // the buttons means changing those tests as well.
    const char* const tooltips[10] = {"クイックセーブ", "クイックロード", "前の選択肢に戻る", "セーブ", "ロード",
                                      "次の選択肢までスキップ", "オートプレイ", "テキスト履歴", "環境設定",
                                      "ウィンドウを消去"};
    for (int n = 0; n < 10; ++n) {
        SCOPED_TRACE(n);
        ASSERT_NE(nullptr, ButtonView(n));
        EXPECT_EQ(tooltips[n], ButtonView(n)->tooltip);
        EXPECT_FALSE(ButtonView(n)->visible);
    }
    EXPECT_FALSE(frame->BarShown());
}

// One row of the permission table below: the conditions before the opening and the expected state
// of the ten buttons, indexed by button number.
struct ButtonCase {
    const char* what;
    bool saveAllowed;
    bool loadAllowed;
    int historyLines;
    bool enabled[10];
};

// Read the table by columns. Buttons 0 and 3 follow the saving permission, and 1 and 4 the loading
// permission. Button 7 needs two history lines, as one line leaves it off. Button 2 is off in
// every row, and 5, 6, 8 and 9 are on in every row.
TEST_F(TgsScreenTest, ButtonsFollowTheSaveAndLoadPermissionsAndTheHistory) {
    const ButtonCase cases[] = {
        {"everything allowed, no history", true, true, 0, {1, 1, 0, 1, 1, 1, 1, 0, 1, 1}},
        {"one history line", true, true, 1, {1, 1, 0, 1, 1, 1, 1, 0, 1, 1}},
        {"two history lines", true, true, 2, {1, 1, 0, 1, 1, 1, 1, 1, 1, 1}},
        {"no saving", false, true, 2, {0, 1, 0, 0, 1, 1, 1, 1, 1, 1}},
        {"no loading", true, false, 0, {1, 0, 0, 1, 0, 1, 1, 0, 1, 1}},
        {"neither", false, false, 0, {0, 0, 0, 0, 0, 1, 1, 0, 1, 1}},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.what);
        services.saveAllowed = c.saveAllowed;
        services.loadAllowed = c.loadAllowed;
        // Byte 29 at 9 gives the history room for 10 lines once the settings are applied, so the
        // one or two lines added next fit. The count is asserted before the opening, so that a
        // wrong button cannot be blamed on a lost line.
        services.settings[29] = 9;
        Bind();
        frame->ApplyUserSettings(false, false, true, false, false);
        for (int i = 0; i < c.historyLines; ++i) frame->History().AddTextLine("line", 4, 20, nullptr, nullptr, 1);
        ASSERT_EQ(c.historyLines, frame->History().Count());
        ASSERT_EQ(0, frame->OpenScreen(true)) << "restoring keeps the history";
        for (int n = 0; n < 10; ++n) EXPECT_EQ(c.enabled[n], ButtonView(n)->enabled) << "button " << n;
        frame.reset();
    }
}

// Every field is first given a value other than its expected one, so a field the opening forgets
// to reset fails under its own name. The exceptions are resuming, input active and the choice
// count, which are checked without being set here.
TEST_F(TgsScreenTest, OpeningWithoutRestoreResetsEveryScenarioField) {
    Bind();
    // No archive is mounted in this test, so this read finds no list. That is why the tint set to
    // 1 below must come back as 0; with a list present the opening sets it to 1, as the archive
    // test shows.
    frame->ReadBackgroundList();
    TgsScenarioState& state = frame->Scenario();
    state.readFlagNumber = 12;
    state.ruleMirrorH = 1;
    state.ruleMirrorV = 1;
    state.characterTint = 1;
    state.endlessQuake = 1;
    state.quakeWords[2] = 9;
    state.bgmTrack = 4;
    state.channelRotation = 3;
    state.choiceMarks[4] = 1;
    frame->Modes().clickWait = 1;
    frame->choicesShown = 1;
    frame->SetPendingVoice("V001", 3);
    frame->ScreenEffect(1).kind = 3;
    std::strcpy(frame->sceneTitle, "Title");
    frame->Placement(2).x = 100;
    frame->Placement(4).opacity = 40;
    frame->SelectCurrentWindow(3);
    frame->pendingRunResult = 2;
    frame->SetPageCounter(7);
    frame->SetPageNumbering(true);
    frame->SetSpeaker("Name", "Voice");
    frame->Modes().skipMode = 1;
    frame->Modes().autoMode = 1;
    frame->Modes().cursorHidden = 1;
    frame->Executor().skipChain = 4;

    ASSERT_EQ(0, frame->OpenScreen(false));
    struct Field {
        const char* name;
        std::int64_t value;
        std::int64_t expected;
    };
    // The values are copied into the table when it is initialised, so it has to stand after the
    // opening. Not every default is zero: the read-flag number, the pending voice window and the
    // opacity go to -1, the page counter and input active to 1, and the window's x to 512, half
    // the screen's width.
    const Field fields[] = {
        {"read-flag number", state.readFlagNumber, -1},
        {"rule mirror left-right", state.ruleMirrorH, 0},
        {"rule mirror top-bottom", state.ruleMirrorV, 0},
        {"character tint (no BG.TXT)", state.characterTint, 0},
        {"endless quake", state.endlessQuake, 0},
        {"quake word", state.quakeWords[2], 0},
        {"BGM track", state.bgmTrack, 0},
        {"channel rotation", state.channelRotation, 0},
        {"choice mark 4", state.choiceMarks[4], 0},
        {"click-wait flag", frame->Modes().clickWait, 0},
        {"choices shown", frame->choicesShown, 0},
        {"pending voice window", frame->PendingVoiceWindow(), -1},
        {"pending voice", static_cast<std::int64_t>(frame->PendingVoice().size()), 0},
        {"screen effect kind", frame->ScreenEffect(1).kind, 0},
        {"scene title", frame->sceneTitle[0], 0},
        {"window 2 x", frame->Placement(2).x, 512},
        {"window 4 opacity", frame->Placement(4).opacity, -1},
        {"current window", frame->CurrentWindowIndex(), 0},
        {"pending run result", frame->pendingRunResult, 0},
        {"page counter", frame->PageCounter(), 1},
        {"page numbering", frame->PageNumbering(), 0},
        {"speaker name", frame->SpeakerName()[0], 0},
        {"voice name", frame->VoiceName()[0], 0},
        {"skip mode", frame->Modes().skipMode, 0},
        {"auto mode", frame->Modes().autoMode, 0},
        {"cursor hidden", frame->Modes().cursorHidden, 0},
        {"input active", frame->Modes().inputActive, 1},
        {"resuming", frame->Modes().resuming, 0},
        {"skip chain", frame->Executor().skipChain, 0},
        {"choice count", frame->choiceCount, 0},
    };
    for (const Field& f : fields) EXPECT_EQ(f.expected, f.value) << f.name;
}

// The counterpart of the reset test: with true the same two kinds of field, scenario and
// placement, survive. The resuming mark becomes 1, where an opening with false leaves it at 0.
TEST_F(TgsScreenTest, OpeningWithRestoreKeepsTheScenarioState) {
    Bind();
    frame->Scenario().bgmTrack = 4;
    frame->Placement(2).x = 100;
    ASSERT_EQ(0, frame->OpenScreen(true));
    EXPECT_EQ(4, frame->Scenario().bgmTrack);
    EXPECT_EQ(100, frame->Placement(2).x);
    EXPECT_EQ(1, frame->Modes().resuming);
}

// The read-flag number is set between the binding and the opening, and the opening must be a
// restore, because one with false would put the number back to -1. Byte 5 at 0 leaves the skip
// button on; at 1 it turns it off.
TEST_F(TgsScreenTest, RestoringEnablesSkipByTheReadOnlySettingAndTheReadFlag) {
    struct Case {
        std::uint8_t readOnly;
        bool enabled;
    };
    for (const Case& c : {Case{0, true}, Case{1, false}}) {
        services.settings[5] = c.readOnly;
        Bind();
        frame->Scenario().readFlagNumber = 3;
        ASSERT_EQ(0, frame->OpenScreen(true));
        EXPECT_EQ(c.enabled, ButtonView(5)->enabled) << int(c.readOnly);
        frame.reset();
    }
}

// The live count is taken after the binding, so it holds whatever exists before any window is
// built. The second round proves that a close leaves the frame in a state from which it can open
// again.
TEST_F(TgsScreenTest, OpenAndCloseTwiceComeBackToTheBaseline) {
    Bind();
    const std::int32_t liveBefore = Builder().log.liveViews;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(0, frame->OpenScreen(false));
        EXPECT_EQ(liveBefore + 8 + 10, Builder().log.liveViews) << "six windows, list, catcher, ten buttons";
        // Seven members are the five message windows, the choice list and the click catcher. The
        // history window and the ten buttons are live views too, but they are not in the group,
        // hence 18 views against 7 members.
        EXPECT_EQ(7u, Builder().group.members.size());
        frame->CloseScreen();
        EXPECT_EQ(liveBefore, Builder().log.liveViews);
        EXPECT_TRUE(Builder().group.members.empty());
        EXPECT_TRUE(Builder().log.Has("RemoveParts 1000"));
        EXPECT_EQ(nullptr, frame->WindowView(0));
        EXPECT_EQ(nullptr, frame->ChoiceList());
        EXPECT_EQ(nullptr, frame->Button(0));
        EXPECT_EQ(0, frame->Screen()->GetCanvas()->Sprites().Count());
    }
}

// The second opening has no close before it, so it must take down the first set itself. Otherwise
// 36 views would be live instead of 18, and the group would have 14 members instead of 7.
TEST_F(TgsScreenTest, OpeningTwiceInARowLeavesNoOldParts) {
    Bind();
    const std::int32_t liveBefore = Builder().log.liveViews;
    ASSERT_EQ(0, frame->OpenScreen(false));
    ASSERT_EQ(0, frame->OpenScreen(false));
    EXPECT_EQ(liveBefore + 8 + 10, Builder().log.liveViews);
    EXPECT_EQ(7u, Builder().group.members.size());
    frame->CloseScreen();
    EXPECT_EQ(liveBefore, Builder().log.liveViews);
}

// DefaultFont is a global pointer to a font the frame owns, so it must never outlast that font.
// Both ways out are tried: an ordinary close, and a reset while the screen is still open.
TEST_F(TgsScreenTest, DefaultFontIsTheMessageFontWhileTheScreenIsOpen) {
    Bind();
    EXPECT_EQ(nullptr, DefaultFont);
    ASSERT_EQ(0, frame->OpenScreen(false));
    EXPECT_EQ(frame->ScreenFont(0), DefaultFont);
    frame->CloseScreen();
    EXPECT_EQ(nullptr, DefaultFont);
    ASSERT_EQ(0, frame->OpenScreen(false));
    frame.reset();
    EXPECT_EQ(nullptr, DefaultFont) << "cleared before the fonts die";
}

// This goes through the static current frame instead of the fixture's own, and destroys it with
// the screen open. The clearing must therefore not depend on CloseScreen having been called first.
TEST_F(TgsScreenTest, DefaultFontIsClearedWhenCommand792DestroysTheFrame) {
    ASSERT_EQ(0, TgsFrame::CreateFrame(host, 0));
    ASSERT_NE(nullptr, TgsFrame::Current());
    ASSERT_EQ(0, TgsFrame::Current()->OpenScreen(false));
    EXPECT_NE(nullptr, DefaultFont);
    EXPECT_EQ(0, TgsFrame::DestroyFrame());
    EXPECT_EQ(nullptr, DefaultFont);
}

// With no archive mounted, missing pictures are not an error: binding and opening still succeed,
// and the parts that need a picture, the wait cursor and the bar, are simply left out.
TEST_F(TgsScreenTest, ImagesThatFailToLoadStayNullAndNothingUsesThem) {
    Bind();
    for (int i = 0; i < 8; ++i) EXPECT_EQ(nullptr, frame->FrameImage(i)) << i;
    EXPECT_EQ(nullptr, frame->CursorImage(0));
    EXPECT_EQ(nullptr, frame->CursorImage(1));
    ASSERT_EQ(0, frame->OpenScreen(false));
    EXPECT_EQ(nullptr, Window(0)->cursorStrip) << "no wait cursor without its picture";
    EXPECT_EQ(nullptr, frame->BarSprite());
    frame->CloseScreen();
}

TEST_F(TgsScreenTest, ThePicturesOfTheArchiveAreLoaded) {
    // The archive must be mounted before Bind, since the pictures are already checked before any
    // opening. Frame picture 3 and cursor picture 1 are removed to show that a gap stays null
    // without shifting or stopping the pictures after it.
    MountScreenArchive(testsupport::TgsScreenArchive().Without("SYS/MS_FRM3.ELG").Without("SYS/MS_CUR1.ELG"));
    Bind();
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        if (i == 3) {
            EXPECT_EQ(nullptr, frame->FrameImage(i));
            continue;
        }
        ASSERT_NE(nullptr, frame->FrameImage(i));
        // The mask leaves out the top byte, so the comparison is of the three colour bytes alone.
        EXPECT_EQ(testsupport::TgsScreenArchive::kFrameColours[i] & 0xFFFFFF,
                  frame->FrameImage(i)->GetPixel(5, 5) & 0xFFFFFF);
    }
    ASSERT_NE(nullptr, frame->CursorImage(0));
    EXPECT_EQ(96, frame->CursorImage(0)->Width());
    EXPECT_EQ(nullptr, frame->CursorImage(1));
    EXPECT_EQ((std::vector<std::int32_t>{-1, 1, -2, -2, 0}), frame->BackgroundList());
    ASSERT_EQ(0, frame->OpenScreen(false));
    EXPECT_EQ(frame->CursorImage(0), Window(0)->cursorStrip);
    ASSERT_NE(nullptr, frame->BarSprite());
    EXPECT_EQ(543, frame->BarSprite()->Y());
    SpriteList* const overlay = frame->Screen()->GetOverlayList();
    ASSERT_NE(nullptr, overlay);
    // The pointer is kept because the overlay list is searched for it once more after the close,
    // when the frame may no longer hand it out. The bar has to leave the list with the screen.
    const Sprite* const bar = frame->BarSprite();
    EXPECT_NE(nullptr, overlay->Find(bar)) << "the bar sits in the shown screen's overlay list";
    EXPECT_EQ(1, frame->Scenario().characterTint) << "the list exists";
    frame->CloseScreen();
    EXPECT_EQ(nullptr, overlay->Find(bar));
}

// The two failures have separate codes, 3 for a list that cannot be parsed and 1 for a file that
// is not there. In both cases the frame counts as having no list, so the opening sets the tint to
// 0.
TEST_F(TgsScreenTest, ABrokenBackgroundListIsDropped) {
    MountScreenArchive(testsupport::TgsScreenArchive().BackgroundList("[A] 1\r\n3\r\n0\r\n4\r\n"));
    Bind();
    EXPECT_EQ(3, frame->ReadBackgroundList());
    EXPECT_TRUE(frame->BackgroundList().empty());
    EXPECT_EQ(1, frame->ReadBackgroundList("DATA/NONE.TXT"));
    ASSERT_EQ(0, frame->OpenScreen(false));
    EXPECT_EQ(0, frame->Scenario().characterTint);
}

// ---- the player's settings ----

TEST_F(TgsScreenTest, WithoutTheMarkOnlyWhenChangedDoesNothing) {
    Bind();
    services.settings[29] = 4;
    services.settings[4] = 7;
    const std::int32_t capacity = frame->History().Capacity();
    EXPECT_FALSE(frame->ApplyUserSettings(true, true, true, true, true));
    EXPECT_EQ(capacity, frame->History().Capacity());
    EXPECT_EQ(0, frame->ChoiceListOption());
    services.changed = true;
    EXPECT_TRUE(frame->ApplyUserSettings(true, true, true, true, false));
    EXPECT_EQ(5, frame->History().Capacity());
    EXPECT_EQ(7, frame->ChoiceListOption());
    EXPECT_TRUE(services.changed) << "kept without clearChanged";
    EXPECT_TRUE(frame->ApplyUserSettings(false, false, false, false, true));
    EXPECT_FALSE(services.changed);
}

TEST_F(TgsScreenTest, HistoryCapacityIsByte29PlusOneAndZeroStaysZero) {
    Bind();
    struct Case {
        std::uint8_t byte;
        std::int32_t capacity;
    };
    // 255 must give 256, so the addition has to be done in something wider than the byte, where it
    // would wrap to 0. The last row returns from 256 to 0, which shows that a history already in
    // use can be switched off again.
    for (const Case& c : {Case{0, 0}, Case{1, 2}, Case{99, 100}, Case{255, 256}, Case{0, 0}}) {
        services.settings[29] = c.byte;
        frame->ApplyUserSettings(false, false, true, false, false);
        EXPECT_EQ(c.capacity, frame->History().Capacity()) << int(c.byte);
    }
    services.settings[29] = 9;
    frame->ApplyUserSettings(false, false, true, false, false);
    frame->History().AddTextLine("kept", 4, 20, nullptr, nullptr, 1);
    frame->ApplyUserSettings(false, false, true, false, false);
    EXPECT_EQ(1, frame->History().Count()) << "the same capacity is not resized";
}

TEST_F(TgsScreenTest, FontsAreMadeAgainOnlyForAnotherFaceOrBoldness) {
    Bind();
    services.SetFace("ＭＳ ゴシック");
    services.settings[68] = 0x11;
    services.settings[69] = 0x22;
    services.settings[70] = 0x33;
    // The Font objects stay the same throughout, and only the GDI font inside them is replaced.
    // These pointers therefore remain good across the calls, and the handles saved further down
    // tell whether a font was made again.
    Font* const large = frame->ScreenFont(0);
    Font* const small = frame->ScreenFont(1);
    frame->ApplyUserSettings(false, true, false, false, false);
    // Bytes 68-70 are the level, shadow and decoration settings the game applies, not a colour;
    // the message fonts are outlined whatever byte 70 says.
    EXPECT_EQ((std::vector<Font*>{large, small}), services.effectSettingsFonts);
    EXPECT_EQ((std::vector<std::uint8_t>{2, 2}), services.effectSettingsDecorations);
    EXPECT_EQ(0xFF, large->effectColour[0]);
    EXPECT_EQ(0x46, large->effectColour[1]);
    EXPECT_EQ(0x46, small->effectColour[2]);
    const HFONT before[2] = {large->font, small->font};
    frame->ApplyUserSettings(false, true, false, false, false);
    EXPECT_EQ(before[0], large->font) << "same face, same weight: kept";
    EXPECT_EQ(before[1], small->font);

    // Byte 71 concerns the large font alone, so the small one must keep both its normal weight and
    // its handle. The change of face that follows affects both, and the large font must still be
    // 24 high afterwards.
    services.settings[71] = 1;
    frame->ApplyUserSettings(false, true, false, false, false);
    EXPECT_GE(large->logFont.lfWeight, 700);
    EXPECT_LT(small->logFont.lfWeight, 700) << "byte 72 holds the small font's boldness";
    EXPECT_EQ(before[1], small->font);

    services.SetFace("ＭＳ 明朝");
    frame->ApplyUserSettings(false, true, false, false, false);
    EXPECT_STREQ("ＭＳ 明朝", large->logFont.lfFaceName);
    EXPECT_STREQ("ＭＳ 明朝", small->logFont.lfFaceName);
    EXPECT_EQ(24, -large->logFont.lfHeight > 0 ? -large->logFont.lfHeight : large->logFont.lfHeight);
}

// The application's side with the faces installed that op 28 may name.
class InstalledFaces : public TgsFrameStage {
public:
    // Replaces the enumeration of installed fonts with two fixed faces, so the test does not
    // depend on the machine. The structure is zeroed and only the name filled in; lfFaceName holds
    // 32 bytes with its terminator, which these names fit.
    void FillFontList(FontList& list) override {
        for (const char* face : {"ＭＳ 明朝", "ＭＳ ゴシック"}) {
            LOGFONTA font{};
            lstrcpyA(font.lfFaceName, face);
            list.Add(font, TRUETYPE_FONTTYPE);
        }
    }
};

// After a message whose op 28 changed the face, both message fonts go back to the player's face,
// each with its own weight: byte 71 the large font's, byte 72 the small one's.
TEST_F(TgsScreenTest, AfterAFaceChangeEachFontTakesThePlayersFaceAndItsOwnWeight) {
    InstalledFaces faces;
    host.frameStage = &faces;
    Bind();
    services.SetFace("ＭＳ ゴシック");
    Font* const large = frame->ScreenFont(0);
    Font* const small = frame->ScreenFont(1);
    // The string's address is stored in a 32-bit operand word below, so it has to stay valid until
    // ChangeMessageFont has read it. A literal does.
    const char* const given = "ＭＳ 明朝";
    // Op 28 with only its face operand (a string).
    const std::uint32_t operands[] = {0, 0, 0, 0, 0, 0, 3, reinterpret_cast<std::uint32_t>(given)};
    // The four rows are all the combinations of the two weights. The rows where they differ would
    // expose a restore that gives both fonts the same byte or swaps the two.
    const struct {
        std::uint8_t largeBold, smallBold;  // bytes 71 and 72
    } rows[] = {{0, 1}, {1, 0}, {1, 1}, {0, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.largeBold) + " " + std::to_string(row.smallBold));
        services.settings[71] = row.largeBold;
        services.settings[72] = row.smallBold;
        // The 4 counts operands, not words: the array has eight words, a kind and a value for each
        // operand. The face is the last pair, of kind 3. The asserts that follow make sure the
        // face really changed, so that the restore has something to undo.
        frame->ChangeMessageFont(operands, 4);
        ASSERT_EQ(2, frame->FontChangedMark());
        ASSERT_STREQ(given, large->logFont.lfFaceName);
        ASSERT_STREQ(given, small->logFont.lfFaceName);
        frame->RestoreMessageFont();
        EXPECT_STREQ("ＭＳ ゴシック", large->logFont.lfFaceName);
        EXPECT_STREQ("ＭＳ ゴシック", small->logFont.lfFaceName);
        EXPECT_EQ(row.largeBold ? FW_BOLD : FW_NORMAL, large->logFont.lfWeight);
        EXPECT_EQ(row.smallBold ? FW_BOLD : FW_NORMAL, small->logFont.lfWeight);
        EXPECT_EQ(24, std::abs(large->logFont.lfHeight));
        EXPECT_EQ(13, std::abs(small->logFont.lfHeight));
    }
}

}  // namespace
}  // namespace tgsscreen
