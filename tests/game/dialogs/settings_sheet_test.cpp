// The settings sheet under Wine, driven on the test's thread: captions and the pages' texts
// from the resources, OK writing the block, Cancel restoring the movie volume, restore-defaults
// on its own page only, the page shown last, and key and button capture with scripted devices.
#include <gtest/gtest.h>
#include <windows.h>

#include <deque>
#include <memory>
#include <vector>

#include <commctrl.h>
#include <prsht.h>

#include "game/app/settings_records.h"
#include "game/dialogs/settings_applies.h"
#include "game/dialogs/settings_sheet.h"
#include "tests/support/dialog_driver.h"

namespace O = SettingsOffsets;
using testsupport::CurrentPage;
using testsupport::DialogDriver;
using testsupport::ItemText;

namespace {

// Codes handed out one per poll, then nothing.
class ScriptedDevice : public SettingsPageDevice {
public:
    // The queue is borrowed and must outlive the device. Since it is shared, a test can add codes
    // after the sheet has already made its device.
    explicit ScriptedDevice(std::deque<std::int32_t>* codes) : m_codes(codes) {}
    std::int32_t PollFirstPressed() override {
        // -1 means that nothing is pressed; 0 and above are codes.
        if (m_codes->empty()) return -1;
        const std::int32_t code = m_codes->front();
        m_codes->pop_front();
        return code;
    }

private:
    std::deque<std::int32_t>* m_codes;
};

// Connects a settings sheet to a block and to callbacks that only record what they are told. The
// context points at this object's host and block and its lambdas capture this, so a fixture must
// stay where it was built and not be copied.
struct SheetFixture {
    DialogHost host;
    AppCfgBlock block;
    SettingsSheetContext context;
    std::deque<std::int32_t> keys;
    std::deque<std::int32_t> buttons;
    bool withJoystick = true;
    bool deleteDown = false;
    std::vector<std::int32_t> movieVolumes;
    int keyboardApplies = 0;
    int padApplies = 0;
    std::vector<int> enlargedMethods;
    std::vector<bool> topmost;

    SheetFixture() {
        host.title = "空羽";
        context.host = &host;
        context.block = block.bytes;
        context.makeKeyboard = [this] { return std::unique_ptr<SettingsPageDevice>(new ScriptedDevice(&keys)); };
        // A null device stands for a machine without a joystick. The flag is read when the sheet
        // asks, so a test can clear it after construction.
        context.makeJoystick = [this] {
            return withJoystick ? std::unique_ptr<SettingsPageDevice>(new ScriptedDevice(&buttons)) : nullptr;
        };
        context.deleteDown = [this] { return deleteDown; };
        context.applyKeyboardBindings = [this] { ++keyboardApplies; };
        context.applyPadAndMouseBindings = [this] { ++padApplies; };
        context.setMovieVolume = [this](std::int32_t volume) { movieVolumes.push_back(volume); };
        context.monitors = {"Monitor A", "Monitor B"};
        context.applyEnlargedDrawing = [this](std::uint8_t method, const std::uint8_t*) {
            enlargedMethods.push_back(method);
        };
        context.setFullScreenTopmost = [this](bool on) { topmost.push_back(on); };
    }

    // Runs the sheet with one step (given the sheet window) and returns PropertySheet's result.
    // A sheet that closed before its step ran (a window of another process cancelled it) fails
    // here: the step's readings would otherwise keep their starting values.
    INT_PTR Run(std::function<void(HWND sheet)> step) {
        DialogDriver driver;
        bool ran = false;
        // The step has to close the sheet itself, by a button or CloseDialog, since a forced close
        // fails the check below.
        driver.Then([&](HWND sheet) {
            ran = true;
            step(sheet);
            return true;
        });
        const INT_PTR result = RunSettingsSheet(context, nullptr);
        EXPECT_EQ(0, driver.ForcedClosed());
        EXPECT_TRUE(ran) << "the sheet closed before the test's step ran";
        return result;
    }
};

// Asks the property sheet for the zero-based index of the visible page, the same numbering as
// kLastPage.
int PageIndex(HWND sheet) {
    return static_cast<int>(SendMessageA(sheet, PSM_HWNDTOINDEX, reinterpret_cast<WPARAM>(CurrentPage(sheet)), 0));
}

// Sends the page's timer message directly, so one poll is finished when this returns and the next
// line can read the fields without waiting.
void Tick(HWND page) { SendMessageA(page, WM_TIMER, 1, 0); }

TEST(SettingsSheet, CaptionButtonsAndPageTexts) {
    SheetFixture f;
    f.block.bytes[O::kLastPage] = 1;
    std::string caption, restore, tab, joystickText, wheelChoice;
    LONG exStyle = 0;
    int start = -1;
    f.Run([&](HWND sheet) {
        caption = testsupport::WindowText(sheet);
        restore = ItemText(sheet, kSheetRestoreDefaults);
        exStyle = GetWindowLongA(sheet, GWL_EXSTYLE);
        start = PageIndex(sheet);
        HWND page = CurrentPage(sheet);
        joystickText = ItemText(page, kPageCheck1068);
        // On this page combo 1074 holds the right button's choice, the one
        // RestoreDefaultsTouchesOnlyItsPage saves. Item 6 is the last choice with an action, 8 in
        // MouseChoiceAction.
        wheelChoice = testsupport::ComboItem(page, kPageCombo1074, 6);
        testsupport::CloseDialog(sheet);
    });
    EXPECT_EQ("入力・その他設定", caption);
    EXPECT_EQ("デフォルト設定に戻す", restore);
    // Property sheets can carry the question-mark button in the title bar; this one must not.
    EXPECT_EQ(0, exStyle & WS_EX_CONTEXTHELP);
    EXPECT_EQ(1, start) << "opens on the page shown last";
    EXPECT_EQ("ジョイスティックを使用する", joystickText);
    EXPECT_EQ("ロード", wheelChoice);
    // Closing the sheet without OK must not mark the settings as applied.
    EXPECT_FALSE(f.context.applied);
}

TEST(SettingsSheet, OkWritesTheBlock) {
    SheetFixture f;
    f.block.bytes[O::kLastPage] = 3;
    // Both values start at 1, the unticked box and the first entry, so the 2 and the 3 expected
    // below can only come from the edits.
    f.block.bytes[O::kResolutionThroughDirectDraw] = 1;
    f.block.bytes[O::kEnlargedMethod] = 1;
    std::string monitor;
    f.Run([&](HWND sheet) {
        HWND window = CurrentPage(sheet);
        // Item 2 is "Monitor B", the second name of the context's list, so one entry stands before
        // the names. The saved value is the plain selection: choosing item 1 stores 1.
        monitor = testsupport::ComboItem(window, kPageCombo1074, 2);
        testsupport::SetChecked(window, kPageChangeResolution + 2, true);
        testsupport::SelectCombo(window, kPageCombo1075, 2);
        testsupport::SelectCombo(window, kPageCombo1074, 1);
        // Leaving the page must not lose its edits: they are made on page 3 while OK is pressed on
        // page 2. That also makes 2 the page shown last.
        testsupport::SelectSheetPage(sheet, 2);
        HWND other = CurrentPage(sheet);
        testsupport::SetItemText(other, 1055, "1234");
        testsupport::PressSheetButton(sheet, PSBTN_OK);
    });
    EXPECT_EQ("Monitor B", monitor);
    EXPECT_EQ(2, f.block.bytes[O::kResolutionThroughDirectDraw]) << "check + 1";
    EXPECT_EQ(3, f.block.bytes[O::kEnlargedMethod]) << "selection + 1";
    EXPECT_EQ(1, f.block.bytes[O::kMonitor]);
    EXPECT_EQ(1230, ReadInt32(f.block.bytes, O::kHintDelay)) << "multiples of 10 only";
    EXPECT_EQ(2, f.block.bytes[O::kLastPage]);
    EXPECT_TRUE(f.context.applied);
    EXPECT_TRUE(f.context.hintsChanged);
    EXPECT_EQ((std::vector<int>{3}), f.enlargedMethods);
    EXPECT_EQ((std::vector<bool>{true}), f.topmost);
    // Pages are created when first shown. Page 0 never was, so OK has no keys to write and must
    // not apply any.
    EXPECT_EQ(0, f.keyboardApplies) << "the keyboard page was never made";
}

TEST(SettingsSheet, DelayFieldClamps) {
    SheetFixture f;
    f.block.bytes[O::kLastPage] = 2;
    f.Run([&](HWND sheet) {
        testsupport::SetItemText(CurrentPage(sheet), 1055, "3005");
        testsupport::PressSheetButton(sheet, PSBTN_OK);
    });
    EXPECT_EQ(3000, ReadInt32(f.block.bytes, O::kHintDelay));
}

TEST(SettingsSheet, CancelRestoresTheMovieVolume) {
    SheetFixture f;
    f.block.bytes[O::kLastPage] = 2;
    WriteInt32(f.block.bytes, O::kMovieVolume, 200);
    f.Run([&](HWND sheet) {
        // Each change of the field is tried out at once through setMovieVolume, with 999 limited
        // to 256. The block keeps 200 the whole time, which gives Cancel the value to put back.
        testsupport::SetItemText(CurrentPage(sheet), 1054, "100");
        testsupport::SetItemText(CurrentPage(sheet), 1054, "999");
        testsupport::PressSheetButton(sheet, PSBTN_CANCEL);
    });
    EXPECT_EQ((std::vector<std::int32_t>{100, 256, 200}), f.movieVolumes) << "tried at once, clamped, put back";
    EXPECT_EQ(200, ReadInt32(f.block.bytes, O::kMovieVolume));
    EXPECT_FALSE(f.context.applied);
}

TEST(SettingsSheet, RestoreDefaultsTouchesOnlyItsPage) {
    SheetFixture f;
    f.block.bytes[O::kLastPage] = 0;
    // Code 16 is Q and differs from the default Z, and the fast-forward key differs from its
    // default too, so restoring has something visible to change.
    f.block.bytes[O::kKeys] = 16;
    f.block.bytes[O::kFastForwardKey] = 0;
    std::string before, after, modifier;
    int mouseChoice = -1;
    f.Run([&](HWND sheet) {
        HWND keyboard = CurrentPage(sheet);
        before = ItemText(keyboard, kPageFirstField);
        testsupport::SelectSheetPage(sheet, 1);
        // A change on the mouse page, made before the defaults are restored on the keyboard page.
        // The button acts on the visible page, so the test has to go back to page 0 first.
        testsupport::SelectCombo(CurrentPage(sheet), kPageCombo1074, 5);
        testsupport::SelectSheetPage(sheet, 0);
        testsupport::Click(sheet, kSheetRestoreDefaults);
        // The page window from before is still valid, because the sheet keeps pages it has made
        // when another one is shown.
        after = ItemText(keyboard, kPageFirstField);
        modifier = ItemText(keyboard, kPageModifierLabel);
        testsupport::SelectSheetPage(sheet, 1);
        mouseChoice = testsupport::ComboSelection(CurrentPage(sheet), kPageCombo1074);
        testsupport::PressSheetButton(sheet, PSBTN_OK);
    });
    EXPECT_EQ("Q", before);
    EXPECT_EQ("Z", after);
    EXPECT_EQ("Shift", modifier) << "Ctrl fast-forwards by default";
    EXPECT_EQ(5, mouseChoice) << "the mouse page keeps its change";
    EXPECT_EQ(44, f.block.bytes[O::kKeys]);
    EXPECT_EQ(1, f.block.bytes[O::kFastForwardKey]);
    EXPECT_EQ(5, f.block.bytes[O::kRightButton]);
    // Both pages were shown, so OK applies each of them, and exactly once.
    EXPECT_EQ(1, f.keyboardApplies);
    EXPECT_EQ(1, f.padApplies);
}

TEST(SettingsSheet, ReopensOnThePageShownLast) {
    SheetFixture f;
    f.block.bytes[O::kLastPage] = 0;
    f.Run([&](HWND sheet) {
        testsupport::SelectSheetPage(sheet, 3);
        testsupport::PressSheetButton(sheet, PSBTN_CANCEL);
    });
    // The page number is written even on Cancel, unlike the settings themselves. The second run
    // uses the same block and so opens there.
    EXPECT_EQ(3, f.block.bytes[O::kLastPage]);
    int start = -1;
    f.Run([&](HWND sheet) {
        start = PageIndex(sheet);
        testsupport::PressSheetButton(sheet, PSBTN_CANCEL);
    });
    EXPECT_EQ(3, start);
}

TEST(SettingsSheet, KeyboardPageCapturesKeys) {
    SheetFixture f;
    f.block.bytes[O::kLastPage] = 0;
    // What one key press left behind: both fields' texts and whether the focus went on to another
    // field.
    struct Seen {
        std::string field0, field1;
        bool focusMoved;
    };
    std::vector<Seen> seen;
    f.Run([&](HWND sheet) {
        HWND page = CurrentPage(sheet);
        HWND field0 = GetDlgItem(page, kPageFirstField);
        // Q; X (held by the next field); X again (the field's own); Delete; Ctrl (no name).
        for (std::int32_t code : {16, 45, 45, 211, 29}) {
            // An accepted key moves the focus on, so it is put back before every press; the page
            // gives a key to the field that has the focus.
            SetFocus(field0);
            f.keys.push_back(code);
            Tick(page);
            // Read straight after the tick, before the next round changes anything. The second
            // field starts with X, its default 45, and must lose it when the first field takes
            // that code.
            seen.push_back({ItemText(page, kPageFirstField), ItemText(page, kPageFirstField + 1), GetFocus() != field0});
        }
        // Focus elsewhere: a key does nothing.
        SetFocus(GetDlgItem(page, kPageCheck1068));
        f.keys.push_back(17);
        Tick(page);
        testsupport::PressSheetButton(sheet, PSBTN_OK);
    });
    ASSERT_EQ(5u, seen.size());
    EXPECT_EQ("Q", seen[0].field0);
    EXPECT_TRUE(seen[0].focusMoved);
    EXPECT_EQ("X", seen[1].field0);
    EXPECT_EQ("", seen[1].field1) << "taken from the other field";
    EXPECT_EQ("X", seen[2].field0);
    EXPECT_FALSE(seen[2].focusMoved) << "the same key is ignored";
    EXPECT_EQ("Delete", seen[3].field0) << "Delete is a key on the keyboard page";
    // Ctrl has no name in the key table and is refused, so the field keeps Delete and the focus
    // stays.
    EXPECT_EQ("Delete", seen[4].field0);
    EXPECT_FALSE(seen[4].focusMoved);
    EXPECT_EQ(211, f.block.bytes[O::kKeys]);
    // The second field stays empty after the first one has moved on from X to Delete: a key that
    // was taken is not given back. It is saved as 0, which unbinds the player's key.
    EXPECT_EQ(0, f.block.bytes[O::kKeys + 1]);
    EXPECT_EQ(30, f.block.bytes[O::kKeys + 2]) << "untouched";
    EXPECT_EQ(1, f.keyboardApplies);
}

TEST(SettingsSheet, MousePageCapturesButtonsAndDeleteEmpties) {
    SheetFixture f;
    f.block.bytes[O::kLastPage] = 1;
    f.block.bytes[O::kUseJoystick] = 1;
    // The second field already holds code 6, so giving 6 to the first field has to empty the
    // second.
    f.block.bytes[O::kJoystickCodes + 1] = 6;
    std::vector<std::string> field0, field1;
    f.Run([&](HWND sheet) {
        HWND page = CurrentPage(sheet);
        HWND first = GetDlgItem(page, kPageFirstField);
        // Read once before any press, so field1 begins with the starting state, while field0 has
        // one entry for each press and a last one for Delete.
        field1.push_back(ItemText(page, kPageFirstField + 1));
        for (std::int32_t code : {2, 6, 7}) {
            SetFocus(first);
            f.buttons.push_back(code);
            Tick(page);
            field0.push_back(ItemText(page, kPageFirstField));
            field1.push_back(ItemText(page, kPageFirstField + 1));
        }
        SetFocus(first);
        // On this page Delete comes through its own callback and not from the button queue. The
        // queue is empty at this tick, so only Delete can change the field.
        f.deleteDown = true;
        Tick(page);
        field0.push_back(ItemText(page, kPageFirstField));
        testsupport::PressSheetButton(sheet, PSBTN_OK);
    });
    // The shown number is the code minus 3 here: 6 reads as button 3 and 7 as button 4. Code 2 is
    // not accepted and the field stays empty.
    EXPECT_EQ((std::vector<std::string>{"", "ボタン3", "ボタン4", ""}), field0) << "2 ignored, 6, 7, Delete";
    EXPECT_EQ((std::vector<std::string>{"ボタン3", "ボタン3", "", ""}), field1) << "6 moved away";
    EXPECT_EQ(0, f.block.bytes[O::kJoystickCodes]);
    EXPECT_EQ(0, f.block.bytes[O::kJoystickCodes + 1]);
    EXPECT_EQ(1, f.padApplies);
}

// Without a device the joystick controls are disabled, and OK must leave the stored codes alone
// instead of writing empty fields over them.
TEST(SettingsSheet, MousePageWithoutJoystick) {
    SheetFixture f;
    f.withJoystick = false;
    f.block.bytes[O::kLastPage] = 1;
    f.block.bytes[O::kJoystickCodes] = 9;
    bool checkEnabled = true, fieldEnabled = true;
    f.Run([&](HWND sheet) {
        HWND page = CurrentPage(sheet);
        checkEnabled = testsupport::IsItemEnabled(page, kPageCheck1068);
        fieldEnabled = testsupport::IsItemEnabled(page, kPageFirstField);
        testsupport::PressSheetButton(sheet, PSBTN_OK);
    });
    EXPECT_FALSE(checkEnabled);
    EXPECT_FALSE(fieldEnabled);
    EXPECT_EQ(9, f.block.bytes[O::kJoystickCodes]) << "codes are kept without a device";
}

TEST(SettingsSheet, WindowPageDefaultsFollowTheWindowsVersion) {
    for (bool major6 : {false, true}) {
        SCOPED_TRACE(major6);
        SheetFixture f;
        f.context.windowsMajor6 = major6;
        f.block.bytes[O::kLastPage] = 3;
        f.Run([&](HWND sheet) {
            testsupport::Click(sheet, kSheetRestoreDefaults);
            testsupport::PressSheetButton(sheet, PSBTN_OK);
        });
        // Both settings are stored as the control's value plus 1. With windowsMajor6 the defaults
        // are an unticked box and the first method, 0 + 1 = 1; otherwise a ticked box and the
        // second, 1 + 1 = 2.
        EXPECT_EQ(major6 ? 1 : 2, f.block.bytes[O::kResolutionThroughDirectDraw]);
        EXPECT_EQ(major6 ? 1 : 2, f.block.bytes[O::kEnlargedMethod]);
        EXPECT_EQ(1, f.block.bytes[O::kTopmost]);
        EXPECT_EQ(0, f.block.bytes[O::kChangeResolution]);
    }
}

TEST(SettingsSheet, OtherPageWithoutDirectShow) {
    SheetFixture f;
    f.context.directShowPlugins = false;
    f.block.bytes[O::kLastPage] = 2;
    f.block.bytes[O::kPlayMovies] = 1;
    // Each variable starts at the opposite of what is expected, so a reading that never happened
    // fails the test.
    bool movies = true, volume = true, shown = false;
    f.Run([&](HWND sheet) {
        HWND page = CurrentPage(sheet);
        movies = testsupport::IsItemEnabled(page, kPagePlayMovies);
        volume = testsupport::IsItemEnabled(page, kPageTrackVolume);
        shown = testsupport::IsChecked(page, kPagePlayMovies);
        testsupport::PressSheetButton(sheet, PSBTN_CANCEL);
    });
    EXPECT_FALSE(movies);
    EXPECT_FALSE(volume);
    // The box is disabled but still shows the saved 1, so the player's choice stays visible where
    // movies can't be played.
    EXPECT_TRUE(shown);
}

// The rows sit mostly at the edges of the named runs: 25 is P and 53 the slash, while 13 and 54
// have no name. Different keys may share a name, as 27 and 41 do. The table also decides what can
// be chosen, since the keyboard page refuses a code without a name.
TEST(SettingsKeyNames, Table) {
    const struct {
        std::int32_t code;
        const char* name;
    } rows[] = {
        {0, ""},    {1, "Esc"},   {11, "0"},         {12, "-"},         {13, ""},         {14, "BackSpace"},
        {15, ""},   {16, "Q"},    {25, "P"},         {26, "["},         {27, "]"},        {28, ""},
        {30, "A"},  {38, "L"},    {39, ";"},         {40, ":"},         {41, "]"},        {42, ""},
        {43, "\\"}, {44, "Z"},    {53, "/"},         {54, ""},          {55, "ﾃﾝｷｰ[*]"},  {56, ""},
        {57, "Space"}, {58, ""},  {63, ""},          {64, "F6"},        {68, "F10"},      {69, ""},
        {71, "ﾃﾝｷｰ[7]"}, {74, "ﾃﾝｷｰ[-]"}, {78, "ﾃﾝｷｰ[+]"}, {83, "ﾃﾝｷｰ[.]"}, {84, ""}, {87, "F11"},
        {88, "F12"}, {89, ""},    {156, ""},         {181, "ﾃﾝｷｰ[/]"},  {199, "Home"},    {200, ""},
        {201, "PageUp"}, {207, "End"}, {208, ""},    {209, "PageDown"}, {210, "Insert"},  {211, "Delete"},
        {212, ""},  {-1, ""},
    };
    // A code without a name gives an empty string and not null, also for -1 and for 212, which lie
    // outside the table.
    for (const auto& row : rows) EXPECT_STREQ(row.name, KeyName(row.code)) << row.code;
    int named = 0;
    // Counting the names over 0 to 211 catches one added or lost at a code the rows leave out.
    for (int code = 0; code < 212; ++code) named += KeyName(code)[0] != '\0' ? 1 : 0;
    EXPECT_EQ(77, named);
}

}  // namespace
