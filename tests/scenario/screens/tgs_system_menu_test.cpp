// The system menu inside a frame on the real parts: where it opens and where the pointer goes,
// which items it enables, the results it closes with and what the bar makes of them, the items
// that work inside it with their questions and notices, the ways to cancel it, a quit at every
// wait, and menu files it refuses. After every close nothing of the menu is left.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "graphics/image/image.h"
#include "graphics/sprites/canvas.h"
#include "graphics/sprites/sprite.h"
#include "scenario/ui/check_part.h"
#include "scenario/ui/text_button.h"
#include "tests/scenario/screens/tgs_system_menu_fixture.h"

namespace tgsscreen {
namespace {

using testsupport::TurnInput;

// Holds pointer button 1 at (500, 300), the spot where most tests open the menu, so a scripted
// right click cancels without moving the pointer elsewhere.
TurnInput RightClick() {
    TurnInput in;
    in.x = 500;
    in.y = 300;
    in.pointer1 = true;
    return in;
}

// Where the menu opened and what the first turn of its loop saw.
struct Opened {
    // Set on the first recorded turn. Tests assert it before using the other fields, because a
    // menu that never opened would leave them at their defaults.
    bool seen = false;
    std::int32_t itemX = 0;
    std::int32_t itemY = 0;
    // One entry per item in item order, so index 0 is the check part and index 1 the skip item.
    std::vector<bool> enabled;
    std::string skipTooltip;
    bool autoChecked = false;
    UiPart* focused = nullptr;
    // Tells a focus that was read and found null from one that was not read yet; `focused` alone
    // is null in both cases.
    bool focusRead = false;
    // Addresses taken while the menu was open. After the close they serve only for comparison with
    // `focused` and must not be dereferenced.
    std::vector<UiPart*> items;
};

// Adds two helpers to the fixture. ShowSystemMenu runs its own loop and returns when the menu has
// closed, so whatever must be seen or done while it is open has to happen in menuHost.onTurn,
// which is installed before Show is called.
class TgsSystemMenuTestBody : public TgsSystemMenuTest {
protected:
    // Records the open menu on the first turn it is there, then cancels it with a right click.
    void WatchThenCancel(Opened* opened) {
        // The callback works in three steps over successive turns: record the items, read the
        // focus, then press button 1. It keeps the raw `opened` pointer, so that object has to
        // outlive the Show call.
        menuHost.onTurn = [this, opened](int) {
            const std::vector<UiPart*> items = Items();
            // Turns without the full set of twelve items are skipped, so the indexing below is in
            // range.
            if (items.size() != 12u) return;
            if (opened->seen && !opened->focusRead) {
                // The loop gives the focus after its first turn.
                opened->focusRead = true;
                opened->focused = group.FocusedPart();
                return;
            }
            if (!opened->seen) {
                opened->seen = true;
                opened->items = items;
                opened->itemX = items[0]->GetX();
                opened->itemY = items[0]->GetY();
                for (UiPart* item : items) opened->enabled.push_back(item->IsEnabled());
                // A missing tooltip is stored as an empty string, since a std::string may not be
                // built from a null pointer.
                opened->skipTooltip = items[1]->GetTooltip() ? items[1]->GetTooltip() : "";
                // The cast relies on item 0 being a check part; the last test in the document
                // shows that the menu refuses a set where it is not.
                opened->autoChecked = static_cast<CheckPart*>(items[0])->IsChecked();
                return;
            }
            Waits().input.pointer1 = true;
        };
    }
    // Gives the same position to the part group and to the simulated input, so the two agree when
    // the menu opens. It changes only x and y of the input, and other input fields set beforehand
    // stay in force.
    std::int32_t Show(std::int32_t x, std::int32_t y) {
        group.pointer = {x, y};
        Waits().input.x = x;
        Waits().input.y = y;
        return frame->ShowSystemMenu();
    }
};

// Checks placement, glide and focus together. The expected results depend on the pointer, on the
// edge it left the screen by, and on the item chosen by settings byte 192.
TEST_F(TgsSystemMenuTestBody, OpensAtThePointerKeptOnTheScreenAndBringsThePointerOntoItsItem) {
    Open();
    struct Case {
        const char* name;
        // `g` goes into settings byte 192 and picks the item the menu opens on; `edge` goes into
        // the input's edgeZone and matters when a coordinate is negative.
        std::int32_t x, y, g, edge;
        // Expected top-left corner of the base picture, from which the item positions are
        // measured.
        std::int32_t left, top;
        bool glides;
        bool focuses;
    };
    // Uncorrected, left is x - 66 and top is y - 33 - 21 * item. For (500, 300) and item 2 that
    // gives 434 and 300 - 33 - 42 = 225; value 40 counts as item 0 and gives 267. At (10, 10) both
    // come out negative and become 0, while the parked pointer would give 957 and 542 and is held
    // at 891 and 296.
    const Case cases[] = {
        {"inside: nothing corrected", 500, 300, 2, 0, 434, 225, false, false},
        {"top-left corner", 10, 10, 0, 0, 0, 0, true, false},
        {"parked pointer", 1023, 575, 0, 0, 891, 296, false, true},
        {"beyond the left edge", -2, 300, 0, 4, 0, 267, true, false},
        {"beyond the right edge", -2, 300, 0, 6, 891, 267, true, false},
        {"beyond the top", 500, -2, 0, 8, 434, 0, true, false},
        {"beyond the bottom", 500, -2, 0, 2, 434, 296, true, false},
        {"another negative position", -1, -1, 0, 0, 891, 0, true, false},
        {"a focus byte past the items counts as item 0", 500, 300, 40, 0, 434, 267, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Waits().settings[192] = static_cast<std::uint8_t>(c.g);
        // Glides pile up from case to case, and the check below expects exactly one.
        Waits().glides.clear();
        menuHost.script.clear();
        // Show overwrites only x and y, so the edge zone set here still reaches the menu. Without
        // it, (-2, 300) would not say whether the pointer left on the left or on the right.
        TurnInput edge;
        edge.x = c.x;
        edge.y = c.y;
        edge.edgeZone = c.edge;
        Waits().input = edge;
        Opened opened;
        WatchThenCancel(&opened);
        EXPECT_EQ(-1, Show(c.x, c.y));
        ASSERT_TRUE(opened.seen);
        EXPECT_EQ(c.left + MenuArchive::kItemX, opened.itemX);
        EXPECT_EQ(c.top + MenuArchive::kItemTop, opened.itemY);
        // Mirrors the rule for the settings byte: 0 to 11 name an item, and a larger value such as
        // 40 falls back to item 0.
        const std::int32_t item = c.g < 12 ? c.g : 0;
        if (c.glides) {
            ASSERT_EQ(1u, Waits().glides.size());
            // The glide ends at a point 57 across and 10 down inside the chosen item. Items are 21
            // apart, hence the 21 * item in the vertical check.
            EXPECT_EQ(c.left + MenuArchive::kItemX + 57, Waits().glides[0].first);
            EXPECT_EQ(c.top + MenuArchive::kItemTop + 21 * item + 10, Waits().glides[0].second);
        } else {
            EXPECT_TRUE(Waits().glides.empty());
        }
        // The parked pointer is the one case that focuses: its menu is moved to fit the screen,
        // yet no glide follows, and the item gets the focus instead. In the other cases the focus
        // must be null.
        EXPECT_EQ(c.focuses ? opened.items[item] : nullptr, opened.focused);
        ExpectNothingLeft(c.name);
    }
}

// The items and the base picture sit over the layers, the items in front of the base.
TEST_F(TgsSystemMenuTestBody, TheItemsSitInFrontOfTheBasePictureInTheOverlayList) {
    Open();
    std::vector<std::uint32_t> itemPriorities;
    std::vector<std::uint32_t> otherPriorities;
    menuHost.onTurn = [&](int) {
        const std::vector<UiPart*> items = Items();
        if (items.size() != 12u) return;
        if (itemPriorities.empty()) {
            for (UiPart* item : items) {
                // The sprite is a different member in each kind of part, so the type code decides
                // the cast. A wrong cast here would be undefined behaviour.
                Drawable* sprite = item->TypeCode() == kUiCheck
                                       ? static_cast<Drawable*>(&static_cast<CheckPart*>(item)->PartSprite())
                                       : static_cast<Drawable*>(&static_cast<TextButton*>(item)->ButtonSprite());
                // A sprite that is not in the overlay list is recorded as priority 0, which makes
                // the comparison with twelve times 899 fail.
                SpriteListNode* node = Overlay()->Find(sprite);
                itemPriorities.push_back(node ? node->priority : 0);
            }
            Overlay()->WalkFromHead([&](SpriteListNode& node) {
                // The range takes in the items' own 899 entries too; the check afterwards counts
                // just the 900 entries and expects one. The lower number lies in front.
                if (node.priority >= 899 && node.priority <= 900) otherPriorities.push_back(node.priority);
            });
        }
        Waits().input.pointer1 = true;
    };
    EXPECT_EQ(-1, Show(500, 300));
    EXPECT_EQ(std::vector<std::uint32_t>(12, 899), itemPriorities);
    EXPECT_EQ(1, std::count(otherPriorities.begin(), otherPriorities.end(), 900u)) << "the base picture";
    ExpectNothingLeft("priorities");
}

// Reading the table by columns: items 0 to 3 follow the bar buttons, settings enables item 9, save
// enables 5 and 7, load enables 6 and 8, and title enables 10. Items 4 and 11 stay enabled in
// every case.
TEST_F(TgsSystemMenuTestBody, EnablesItsItemsByTheBarButtonsAndTheApplicationsMenuFeatures) {
    Open();
    struct Case {
        const char* name;
        std::int32_t states[4];  // bar buttons 2, 5, 6, 7
        bool features[4];        // settings, save, load, title
        bool autoOn;
        std::vector<bool> enabled;
    };
    // State 2 counts as enabled just like state 1, as the third case shows; state 0 is the one
    // that disables an item.
    const Case cases[] = {
        {"everything on", {1, 1, 1, 1}, {true, true, true, true}, false,
         {true, true, true, true, true, true, true, true, true, true, true, true}},
        {"skip and auto buttons disabled", {1, 0, 0, 1}, {true, true, true, true}, false,
         {false, false, true, true, true, true, true, true, true, true, true, true}},
        {"skip mode on (state 2), auto on", {1, 2, 2, 1}, {true, true, true, true}, true,
         {true, true, true, true, true, true, true, true, true, true, true, true}},
        {"previous choice and history disabled", {0, 1, 1, 0}, {true, true, true, true}, false,
         {true, true, false, false, true, true, true, true, true, true, true, true}},
        {"no features", {1, 1, 1, 1}, {false, false, false, false}, false,
         {true, true, true, true, true, false, false, false, false, false, false, true}},
        {"only save", {1, 1, 1, 1}, {false, true, false, false}, false,
         {true, true, true, true, true, true, false, true, false, false, false, true}},
        {"only load and title", {1, 1, 1, 1}, {false, false, true, true}, false,
         {true, true, true, true, true, false, true, false, true, false, true, true}},
        {"only settings", {1, 1, 1, 1}, {true, false, false, false}, false,
         {true, true, true, true, true, false, false, false, false, true, false, true}},
    };
    const std::int32_t buttons[4] = {2, 5, 6, 7};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All four buttons and features are written for each case, because the frame and the
        // fixture keep the values of the case before.
        for (int i = 0; i < 4; ++i) {
            frame->SetButtonState(buttons[i], c.states[i]);
            Waits().menuFeatures[i] = c.features[i];
        }
        frame->Modes().autoMode = c.autoOn ? 1 : 0;
        Opened opened;
        WatchThenCancel(&opened);
        EXPECT_EQ(-1, Show(500, 300));
        ASSERT_TRUE(opened.seen);
        EXPECT_EQ(c.enabled, opened.enabled);
        // The tooltip depends on the skip item being enabled: a disabled one must have none.
        EXPECT_EQ(c.enabled[1] ? "次の選択肢までスキップ" : "", opened.skipTooltip);
        EXPECT_EQ(c.autoOn, opened.autoChecked);
        ExpectNothingLeft(c.name);
    }
}

// The items absent from this table, 2, 7, 8, 10 and 11, ask a question or do their work inside the
// menu, and have tests of their own.
TEST_F(TgsSystemMenuTestBody, ItemsThatCloseAtOnceAnswerTheirResults) {
    Open();
    const struct {
        std::int32_t item;
        std::int32_t result;
    } cases[] = {{0, 9}, {1, 8}, {3, 10}, {4, 11}, {5, 12}, {6, 13}, {9, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        menuHost.script.clear();
        ClickItem(c.item);
        const int before = menuHost.frames;
        EXPECT_EQ(c.result, Show(500, 300));
        // The count is exact on purpose: a closing fade would run further frames and break the
        // equality.
        EXPECT_EQ(before + kFadeTurns + 2, menuHost.frames) << "closed on the click's turn, without a fade";
        // These items just hand back a result; the run result stays 0 because acting on the choice
        // is left to the caller.
        EXPECT_EQ(0, frame->PendingRunResult());
        ExpectNothingLeft("item " + std::to_string(c.item));
    }
}

// The bar's menu action turns the results into its own actions: auto and skip here.
TEST_F(TgsSystemMenuTestBody, TheBarsMenuActionRunsTheChosenBarAction) {
    Open();
    frame->Modes().autoMode = 0;
    ClickItem(0);
    // Opens the menu through the bar. The menu's result 9 becomes the auto toggle, which answers
    // -1, so the changed mode is what proves that the action ran.
    EXPECT_EQ(-1, frame->RunButtonAction(10));
    EXPECT_EQ(1, frame->Modes().autoMode) << "auto mode toggled on";
    ExpectNothingLeft("auto");
    // Auto mode is still on from the first half; both modes are cleared so that skip starts from a
    // known state.
    frame->Modes().autoMode = 0;
    frame->Modes().skipMode = 0;
    // This call does not go through Show, so the pointer has to be placed by hand.
    group.pointer = {500, 300};
    ClickItem(1);
    EXPECT_EQ(3, frame->RunButtonAction(10)) << "skip mode on";
    EXPECT_EQ(1, frame->Modes().skipMode);
    ExpectNothingLeft("skip");
}

TEST_F(TgsSystemMenuTestBody, BackToThePreviousChoiceAsksWhenByte172IsSet) {
    Open();
    struct Case {
        const char* name;
        std::uint8_t ask;
        std::int32_t answer;
        std::int32_t result;
        std::int32_t pending;
    };
    // The first case carries answer 0, which would cancel if a question were put. Its result 5
    // therefore also shows that the answer was not consulted. A cancelled question ends with -1
    // and a quit with -2, and both leave the pending result at 0.
    const Case cases[] = {
        {"no question", 0, 0, 5, 3},
        {"asked, OK", 1, 1, 5, 3},
        {"asked, Cancel", 1, 0, -1, 0},
        {"asked, the game quits", 1, -1, -2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A successful case leaves 3 behind, which would hide a failure to keep 0 in the cases
        // that follow.
        frame->SetPendingRunResult(0);
        Waits().settings[172] = c.ask;
        Waits().answer = c.answer;
        Waits().questions.clear();
        Waits().questionPlaces.clear();
        menuHost.script.clear();
        ClickItem(2);
        EXPECT_EQ(c.result, Show(500, 300));
        EXPECT_EQ(c.pending, frame->PendingRunResult());
        if (c.ask) {
            ASSERT_EQ(1u, Waits().questions.size());
            EXPECT_EQ("前の選択肢に戻ります。\nよろしいですか？", Waits().questions[0]);
            EXPECT_EQ(std::make_pair(-2, -1), Waits().questionPlaces[0]) << "OK under the pointer";
        } else {
            EXPECT_TRUE(Waits().questions.empty());
        }
        ExpectNothingLeft(c.name);
    }
}

// Both outcomes close the menu with -1 and set no run result, so the notice text is the difference
// between a written save (0) and a failed one (1).
TEST_F(TgsSystemMenuTestBody, QuickSaveWritesTheNextQuickSlotAndReportsItsOutcome) {
    Open();
    const struct {
        std::int32_t written;
        const char* notice;
    } cases[] = {{0, "クイックセーブを実行しました"}, {1, "クイックセーブに失敗しました"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notice);
        Waits().saveResult = c.written;
        Waits().saves.clear();
        Waits().notices.clear();
        Waits().noticeMs.clear();
        ClickItem(7);
        EXPECT_EQ(-1, Show(500, 300));
        ASSERT_EQ(1u, Waits().saves.size());
        // The slot is passed on as -1, not as a number worked out by the menu.
        EXPECT_EQ(std::make_pair(11, -1), Waits().saves[0]) << "bank 11, the next quick slot";
        ASSERT_EQ(1u, Waits().notices.size());
        EXPECT_EQ(c.notice, Waits().notices[0]);
        EXPECT_EQ(100u, Waits().noticeMs[0]);
        EXPECT_EQ(0, frame->PendingRunResult());
        ExpectNothingLeft(c.notice);
    }
}

// The order being tested is: look for the newest quick save and its caption, then ask if byte 173
// is set, then set the load. A missing save or an unreadable caption ends with the notice before
// any question is put.
TEST_F(TgsSystemMenuTestBody, QuickLoadAsksFindsTheSaveAndSetsTheLoad) {
    Open();
    struct Case {
        const char* name;
        std::uint8_t ask;  // byte 173
        bool present;
        std::int32_t answer;
        std::uint8_t fast;  // byte 3
        std::int32_t result;
        std::int32_t pending;
        std::vector<std::string> notices;
        std::vector<std::uint32_t> noticeMs;
        bool asked;
        bool captionFails = false;  // the newest quick save's caption cannot be read
    };
    // The notice time depends on the path: 850 ms for a load without a question, 100 ms for the
    // same load with byte 3 set, and 100 ms when no save is found. A confirmed load gives an empty
    // notice of 0 ms, and a cancelled question or a quit gives none.
    const Case cases[] = {
        {"no question, present", 0, true, 1, 0, 6, 2, {"クイックロードを実行しました"}, {850}, false},
        {"no question, present, fast mode", 0, true, 1, 1, 6, 2, {"クイックロードを実行しました"}, {100}, false},
        {"no question, missing", 0, false, 1, 0, -1, 0, {"クイックセーブデータは存在しません"}, {100}, false},
        {"asked, OK", 1, true, 1, 0, 6, 2, {""}, {0}, true},
        {"asked, Cancel", 1, true, 0, 0, -1, 0, {}, {}, true},
        {"asked, the game quits", 1, true, -1, 0, -2, 0, {}, {}, true},
        {"asking, but missing", 1, false, 1, 0, -1, 0, {"クイックセーブデータは存在しません"}, {100}, false},
        {"asking, but the caption is unreadable", 1, true, 1, 0, -1, 0, {"クイックセーブデータは存在しません"}, {100},
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Results and records are reset for each case, since the comparisons below take the whole
        // lists and not just their last entries.
        frame->SetPendingRunResult(0);
        Waits().settings[173] = c.ask;
        Waits().settings[3] = c.fast;
        Waits().saveExists = c.present;
        Waits().captionFails = c.captionFails;
        Waits().answer = c.answer;
        Waits().questions.clear();
        Waits().questionPlaces.clear();
        Waits().notices.clear();
        Waits().noticeMs.clear();
        Waits().systemSounds.clear();
        Waits().pendingLoad.clear();
        ClickItem(8);
        EXPECT_EQ(c.result, Show(500, 300));
        EXPECT_EQ(c.pending, frame->PendingRunResult());
        EXPECT_EQ(c.notices, Waits().notices);
        EXPECT_EQ(c.noticeMs, Waits().noticeMs);
        // The file name is built from bank 11 and slot -1, as is the caption in the question. When
        // nothing is loaded the name has to stay empty.
        EXPECT_EQ(c.result == 6 ? "DATA11-1.SAV" : "", Waits().pendingLoad);
        if (c.asked) {
            ASSERT_EQ(1u, Waits().questions.size());
            EXPECT_EQ("CAPTION11/-1をロードしますか？", Waits().questions[0]);
            EXPECT_EQ(std::make_pair(-1, -1), Waits().questionPlaces[0]) << "centred";
        } else {
            EXPECT_TRUE(Waits().questions.empty());
        }
        // Looks for sound 0 anywhere in the record, as other sounds may be played around it.
        const bool soundZero = std::find(Waits().systemSounds.begin(), Waits().systemSounds.end(), 0) !=
                               Waits().systemSounds.end();
        EXPECT_EQ(c.asked && c.result == 6, soundZero) << "system sound 0 after a confirmed load";
        ExpectNothingLeft(c.name);
    }
    // The last case leaves the caption failure switched on, so it is taken back here.
    Waits().captionFails = false;
}

TEST_F(TgsSystemMenuTestBody, ReturnToTheTitleAsks) {
    Open();
    const struct {
        std::int32_t answer;
        std::int32_t result;
        std::int32_t pending;
    } cases[] = {{1, 7, 1}, {0, -1, 0}, {-1, -2, 0}};
    // OK gives result 7 with run result 1; Cancel gives -1 and a quit gives -2, both without a run
    // result. No settings byte is set here, and the question is expected each time.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        frame->SetPendingRunResult(0);
        Waits().answer = c.answer;
        Waits().questions.clear();
        ClickItem(10);
        EXPECT_EQ(c.result, Show(500, 300));
        EXPECT_EQ(c.pending, frame->PendingRunResult());
        ASSERT_EQ(1u, Waits().questions.size());
        EXPECT_EQ("タイトルに戻ります。\nよろしいですか？", Waits().questions[0]);
        ExpectNothingLeft(std::to_string(c.answer));
    }
}

// A part of another id in the group (not one of the items) resets the group and the menu stays.
TEST_F(TgsSystemMenuTestBody, AnIdPastTheItemsResetsTheGroupAndKeepsTheMenuOpen) {
    Open();
    testsupport::TestPart stranger(journal, "stranger", 100, 100, 50, 50);
    // The menu's items use ids 0 to 11, so 12 is the first id that belongs to none of them.
    stranger.SetId(12);
    // Stands in for a part that reports its own activation: while button 0 is down it notifies the
    // group with id 12.
    stranger.On("pointer", [this] {
        if (Waits().input.pointer0) group.NotifyActivated(12);
    }, -1);
    // (120, 120) lies inside the stranger and outside the menu. A plain left click out there would
    // cancel the menu, so staying open shows that the activation took precedence.
    TurnInput over;
    over.x = 120;
    over.y = 120;
    TurnInput press = over;
    press.pointer0 = true;
    int openTurns = 0;
    bool hoveredBeforeThePress = false;
    // Starts as true so that the check fails if the fourth open turn is never reached.
    bool hoveredAfterThePress = true;
    menuHost.onTurn = [&](int) {
        if (Items().size() != 12u) return;
        ++openTurns;
        // The part is inserted once the menu is open, so it joins the group beside the menu's
        // items. ASSERT inside the lambda leaves just this callback, not the test.
        if (openTurns == 1) ASSERT_EQ(0, group.InsertPart(&stranger, -1));
        if (openTurns == 3) hoveredBeforeThePress = group.HoveredPart() == &stranger;
        if (openTurns == 4) hoveredAfterThePress = group.HoveredPart() != nullptr;
    };
    menuHost.script = {over, over, press, over, RightClick()};
    EXPECT_EQ(-1, Show(500, 300));
    EXPECT_GE(openTurns, 5) << "the menu stayed open until the right click";
    EXPECT_TRUE(hoveredBeforeThePress);
    EXPECT_FALSE(hoveredAfterThePress) << "the reset forgot the hover";
    ExpectNothingLeft("stranger");
}

// Byte 85 is read as the menu's own switch for the fade to black (the player settings call that
// byte "choice sound on").
TEST_F(TgsSystemMenuTestBody, QuittingFadesTheGameToBlackOnlyWithByte85) {
    Open();
    for (std::uint8_t fade : {0, 1}) {
        SCOPED_TRACE(static_cast<int>(fade));
        Waits().settings[85] = fade;
        Waits().answer = 1;
        Waits().bgmTracks.clear();
        Waits().questions.clear();
        testsupport::TransitionLog::Get().made.clear();
        // A recognisable colour on the back page: it must survive when there is no fade, and turn
        // to 0 when there is one.
        frame->PageScreen(1)->GetImage()->FillValue(0xFF123456, nullptr);
        Canvas* const front = frame->Screen()->GetCanvas();
        ASSERT_NE(nullptr, front);
        // Both settings are switched on first, so that the fade's clearing of them can be seen.
        front->SetNoBackground(true);
        front->SetOffsetSwitches(true, true);
        std::uint32_t backDuringFade = 0xFFFFFFFF;
        menuHost.onTurn = [&](int) {
            // Takes the pixel on the first turn after a transition was made. 0xFFFFFFFF means not
            // taken yet, and a run without a fade keeps that value.
            if (!testsupport::TransitionLog::Get().made.empty() && backDuringFade == 0xFFFFFFFF)
                backDuringFade = frame->PageScreen(1)->GetImage()->GetPixel(5, 5);
        };
        ClickItem(11);
        EXPECT_EQ(-2, Show(500, 300));
        ASSERT_EQ(1u, Waits().questions.size());
        EXPECT_EQ("ゲームを終了します。\nよろしいですか？", Waits().questions[0]);
        const auto& made = testsupport::TransitionLog::Get().made;
        if (fade) {
            ASSERT_EQ(1u, Waits().bgmTracks.size());
            EXPECT_EQ(0, Waits().bgmTracks[0].track);
            EXPECT_EQ(1000, Waits().bgmTracks[0].fadeMs);
            ASSERT_EQ(1u, made.size());
            EXPECT_EQ("cross", made[0].name);
            EXPECT_EQ(std::vector<std::int32_t>{1000}, made[0].words);
            EXPECT_EQ(0u, backDuringFade) << "the fade goes to a black back page";
            EXPECT_FALSE(front->NoBackground()) << "the front's background mode is cleared";
            EXPECT_FALSE(front->ZeroOffsetX());
            EXPECT_FALSE(front->ZeroOffsetY());
        } else {
            EXPECT_TRUE(Waits().bgmTracks.empty()) << "no music fade";
            EXPECT_TRUE(made.empty()) << "no fade to black";
            EXPECT_EQ(0xFF123456u, frame->PageScreen(1)->GetImage()->GetPixel(5, 5));
            EXPECT_TRUE(front->NoBackground()) << "nothing of the fade is done";
            // Without the fade nothing resets these switches, so the test does it before the next
            // round.
            front->SetNoBackground(false);
            front->SetOffsetSwitches(false, false);
        }
        ExpectNothingLeft(fade ? "fade" : "no fade");
    }
}

TEST_F(TgsSystemMenuTestBody, QuittingStopsTheScreensEffects) {
    Open();
    Waits().settings[85] = 1;
    Waits().answer = 1;
    // The handles are made-up numbers, not addresses of effects. They may be compared and emptied
    // but not dereferenced.
    void* handles[2] = {reinterpret_cast<void*>(1), reinterpret_cast<void*>(2)};
    frame->Background(0).effect = handles[0];
    frame->Background(1).quakeEffect = handles[1];
    frame->ScreenEffect(1).effect = handles[0];
    ClickItem(11);
    EXPECT_EQ(-2, Show(500, 300));
    EXPECT_EQ(nullptr, frame->Background(0).effect) << "handles of effects no scheduler holds are emptied";
    EXPECT_EQ(nullptr, frame->Background(1).quakeEffect);
    EXPECT_EQ(nullptr, frame->ScreenEffect(1).effect);
    ExpectNothingLeft("quit");
}

TEST_F(TgsSystemMenuTestBody, QuittingFreezesARunningTransitionOnItsPictureWithoutItsPageChange) {
    Open();
    Waits().settings[85] = 1;
    Waits().answer = 1;
    // Starts a transition before the menu opens, so that the quit finds one still running.
    ASSERT_EQ(0, frame->CrossTransition(300));
    ScreenBuffer* const front = frame->Screen();
    ASSERT_TRUE(front->InTransition());
    Canvas* const shownCanvas = front->GetCanvas();
    ASSERT_NE(nullptr, front->GetTransitionImage());
    // Paints the transition's own picture green, so its pixels can be recognised on the front page
    // once it is frozen.
    front->GetTransitionImage()->FillValue(0xFF00FF00, nullptr);
    std::uint32_t fadingFrom = 0;
    menuHost.onTurn = [&](int) {
        // The log holds the 300 ms transition as its first entry, so a size of 2 means that the
        // fade to black has been made. The value 0 stands for not read yet.
        if (testsupport::TransitionLog::Get().made.size() == 2u && fadingFrom == 0)
            fadingFrom = front->GetImage()->GetPixel(7, 7);
    };
    ClickItem(11);
    EXPECT_EQ(-2, Show(500, 300));
    EXPECT_EQ(0xFF00FF00u, fadingFrom) << "the fade to black starts from the transition's picture";
    // Had the running transition been completed instead of frozen, its page change would have put
    // another canvas in front.
    EXPECT_EQ(shownCanvas, front->GetCanvas()) << "the transition's page change was not applied";
    ExpectNothingLeft("frozen");
}

// Tries three ways to cancel, each with and without byte 189. With the byte set, the menu has no
// fade object and closes with no time passing.
TEST_F(TgsSystemMenuTestBody, CancellingFadesTheMenuOutOverItsTime) {
    Open();
    struct Case {
        const char* name;
        TurnInput input;
    };
    TurnInput right = RightClick();
    TurnInput cancel;
    cancel.x = 500;
    cancel.y = 300;
    cancel.triggered = {5};
    TurnInput outside;
    outside.x = 200;
    outside.y = 100;
    outside.pointer0 = true;
    const Case cases[] = {{"pointer button 1", right}, {"action 5", cancel}, {"button 0 outside", outside}};
    for (std::uint8_t atOnce : {0, 1}) {
        Waits().settings[189] = atOnce;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (atOnce ? ", byte 189" : ""));
            Waits().systemSounds.clear();
            std::uint32_t cancelledAt = 0;
            std::int32_t tasksWhileOpen = -1;
            int openTurns = 0;
            // The cancel comes once the fade-in is over.
            menuHost.onTurn = [&](int) {
                // The order of the condition matters: turns without twelve items are not counted,
                // and the body runs on one single turn, the one after kFadeTurns.
                if (Items().size() != 12u || ++openTurns != kFadeTurns + 1) return;
                tasksWhileOpen = services.layers.scheduler.TaskCount();
                Waits().input = c.input;
                cancelledAt = menuHost.clock.Milliseconds();
            };
            EXPECT_EQ(-1, Show(500, 300));
            const std::uint32_t took = menuHost.clock.Milliseconds() - cancelledAt;
            if (atOnce) {
                EXPECT_EQ(0u, took) << "no waits";
                EXPECT_EQ(baseline.tasks, tasksWhileOpen) << "no fade object";
            } else {
                // The closing fade lasts at least 150 ms, with room for three turns of 16 ms, so
                // up to 198 ms.
                EXPECT_GE(took, 150u);
                EXPECT_LE(took, 150u + 3 * 16u);
                EXPECT_EQ(baseline.tasks + 1, tasksWhileOpen);
            }
            ASSERT_FALSE(Waits().systemSounds.empty());
            // The last sound is compared, so sounds played earlier while the menu was open do not
            // matter.
            EXPECT_EQ(1, Waits().systemSounds.back()) << "system sound 1";
            ExpectNothingLeft(c.name);
        }
    }
}

TEST_F(TgsSystemMenuTestBody, WithByte189QuickSaveAndQuickLoadCloseWithoutWaiting) {
    Open();
    Waits().settings[189] = 1;
    for (std::int32_t item : {7, 8}) {
        SCOPED_TRACE(item);
        // With no save present, item 8 takes the path of the missing quick save, which puts no
        // question and answers -1 just as item 7 does.
        Waits().saveExists = false;
        ClickItem(item);
        const int before = menuHost.frames;
        EXPECT_EQ(-1, Show(500, 300));
        // The same frame count as for the items that close at once: neither the notice nor a fade
        // adds a turn.
        EXPECT_EQ(before + kFadeTurns + 2, menuHost.frames) << "closed on the click's turn";
        EXPECT_EQ(baseline.tasks, services.layers.scheduler.TaskCount()) << "no fade object";
        ExpectNothingLeft(std::to_string(item));
    }
}

TEST_F(TgsSystemMenuTestBody, AClickOnTheBasePictureKeepsTheMenuOpen) {
    Open();
    TurnInput inside;
    // (559, 495) is on the base picture of a menu placed at (434, 225), but on none of its items.
    inside.x = 434 + 125;
    inside.y = 225 + 270;
    inside.pointer0 = true;
    menuHost.script = {inside, inside, RightClick()};
    const int before = menuHost.frames;
    EXPECT_EQ(-1, Show(500, 300));
    // The script has three entries, so the menu must run past both left clicks to get beyond this
    // count.
    EXPECT_GT(menuHost.frames, before + 3) << "only the right click closed it";
    ExpectNothingLeft("base");
}

// A missing base picture leaves the sprite empty: every left click outside the items is outside.
TEST_F(TgsSystemMenuTestBody, WithoutTheBasePictureAClickBesideTheItemsCancels) {
    // The third argument leaves out the base picture. The click is at the same point as in the
    // test before, with the opposite outcome.
    Open(12, true, false);
    TurnInput inside;
    inside.x = 434 + 125;
    inside.y = 225 + 270;
    inside.pointer0 = true;
    menuHost.script = {inside};
    EXPECT_EQ(-1, Show(500, 300));
    EXPECT_LE(menuHost.frames, 1 + 12) << "closed by that click";
    ExpectNothingLeft("no base");
}

TEST_F(TgsSystemMenuTestBody, TheMenuFadesInOver150Milliseconds) {
    Open();
    std::uint32_t openedAt = 0;
    bool firstShown = true;
    std::int32_t lateAlpha = -1;
    menuHost.onTurn = [&](int) {
        const std::vector<UiPart*> items = Items();
        if (items.size() != 12u) return;
        Sprite& sprite = static_cast<CheckPart*>(items[0])->PartSprite();
        const std::uint32_t now = menuHost.clock.Milliseconds();
        // 0 means not opened yet, so this relies on the clock being past 0 when the menu appears.
        if (openedAt == 0) {
            openedAt = now;
            firstShown = sprite.IsVisible() && sprite.Alpha() > 0;
        } else if (lateAlpha < 0 && now - openedAt >= 170) {
            lateAlpha = sprite.IsVisible() ? sprite.Alpha() : 0;
            Waits().input.pointer1 = true;
        }
    };
    EXPECT_EQ(-1, Show(500, 300));
    EXPECT_FALSE(firstShown) << "the fade starts from nothing";
    EXPECT_EQ(255, lateAlpha);
    ExpectNothingLeft("fade");
}

TEST_F(TgsSystemMenuTestBody, AQuitAtEveryWaitTakesTheMenuDown) {
    Open();
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::int32_t quitAfter;  // frames of the menu before the frame function answers 0
        std::int32_t pending;
    };
    // The frame counts aim the quit at a particular wait. The question is the exception: its 100
    // frames are not meant to run out, and the quit comes from the answer -1.
    const Case cases[] = {
        {"the glide", [this] { group.pointer = {10, 10}; }, 2, 0},
        {"the loop", [] {}, 3, 0},
        {"the closing fade",
         [this] {
             for (int turn = 0; turn < kFadeTurns; ++turn) menuHost.script.push_back(RightClick());
             // RightClick is used for its coordinates here, and the button is released in what is
             // queued so far. The real click has to be added after this loop, or it would be
             // cleared too.
             for (TurnInput& in : menuHost.script) in.pointer1 = false;
             menuHost.script.push_back(RightClick());
         },
         kFadeTurns + 3, 0},
        {"the quick save's fade", [this] { ClickItem(7); }, kFadeTurns + 4, 0},
        {"the quick load's fade", [this] { ClickItem(8); }, kFadeTurns + 4, 0},
        {"a question", [this] {
             Waits().settings[172] = 1;
             Waits().answer = -1;
             ClickItem(2);
         }, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Defaults come first because arrange() overrides some of them; the question case sets
        // byte 172 and the answer, for example.
        Waits().settings[172] = 0;
        Waits().saveExists = true;
        Waits().answer = 1;
        menuHost.script.clear();
        menuHost.onTurn = nullptr;
        frame->SetPendingRunResult(0);
        group.pointer = {500, 300};
        Waits().input.x = 500;
        Waits().input.y = 300;
        c.arrange();
        // The limit is counted from the frames already run, since the counter carries on from case
        // to case.
        menuHost.framesBeforeQuit = menuHost.frames + c.quitAfter;
        const std::int32_t result = frame->ShowSystemMenu();
        // Lifts the limit again, so that frames run after the menu do not quit as well.
        menuHost.framesBeforeQuit = 1000000;
        EXPECT_EQ(-2, result);
        // Even in the quick load's fade the run result must be 0: a quit leaves no load to be
        // carried out.
        EXPECT_EQ(c.pending, frame->PendingRunResult());
        ExpectNothingLeft(c.name);
    }
}

// The menu has twelve places and works item 0 as its check part: other sets do not open it.
TEST_F(TgsSystemMenuTestBody, ASetOfElevenItemsDoesNotOpen) {
    Open(11);
    Waits().systemSounds.clear();
    EXPECT_EQ(-1, Show(500, 300));
    // A refused set answers -1, the same as a cancelled menu, so the silent sound record is what
    // tells the two apart.
    EXPECT_TRUE(Waits().systemSounds.empty()) << "never shown";
    ExpectNothingLeft("11");
}

TEST_F(TgsSystemMenuTestBody, ASetOfThirteenItemsDoesNotOpen) {
    // One item more than the menu has places for; it has to be refused, not cut down to twelve.
    Open(13);
    EXPECT_EQ(-1, Show(500, 300));
    ExpectNothingLeft("13");
}

TEST_F(TgsSystemMenuTestBody, ASetWhoseFirstItemIsNoCheckPartDoesNotOpen) {
    // The second argument makes item 0 something other than a check part, while the count of
    // twelve stays right, so the type alone causes the refusal.
    Open(12, false);
    EXPECT_EQ(-1, Show(500, 300));
    ExpectNothingLeft("no check part");
}

}  // namespace
}  // namespace tgsscreen
