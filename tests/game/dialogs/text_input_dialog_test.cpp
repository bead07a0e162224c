// The text-input dialog: the answer's check and cut, the four placements, and a run driven on
// the test's thread.
#include <gtest/gtest.h>

#include "game/dialogs/text_input_dialog.h"
#include "tests/support/dialog_driver.h"

using testsupport::DialogDriver;

namespace SORAHANE_TEST_FILE {
namespace {

// "あ" and "い" in Shift-JIS.
const std::string kA = "\x82\xA0";
const std::string kI = "\x82\xA2";

// maxLength counts bytes, with 0 for no limit, and a cut that would split a character drops that
// character whole. In "x" + kA + kI with limit 2, x takes byte 1 and kA would end at byte 3, so
// only "x" stays. A text that breaks the double-byte rule gives an empty result, not its valid
// start: kA + "x" yields "", not kA.
TEST(TextInputFilter, CheckAndCut) {
    const struct {
        const char* name;
        std::string input;
        bool doubleByteOnly;
        std::uint8_t maxLength;
        std::string result;
    } rows[] = {
        {"kept as typed", "hello", false, 0, "hello"},
        {"empty allowed", "", false, 0, ""},
        {"cut to three letters", "hello", false, 3, "hel"},
        {"limit above the length", "hello", false, 9, "hello"},
        {"limit equal to the length", "hello", false, 5, "hello"},
        {"double-byte text", kA + kI, true, 0, kA + kI},
        {"a letter after a double-byte character", kA + "x", true, 0, ""},
        {"a letter first", "x" + kA, true, 0, ""},
        {"a lone last lead byte", kA + "\x82", true, 0, ""},
        {"a half-width katakana", kA + "\xB1", true, 0, ""},
        {"cut between characters", kA + kI, false, 2, kA},
        {"cut inside a character leaves it out", "x" + kA + kI, false, 2, "x"},
        {"cut inside the first character", kA, false, 1, ""},
        {"double-byte and cut inside a character", kA + kI, true, 3, kA},
        {"mixed text cut after a letter", "ab" + kA, false, 3, "ab"},
        {"a lone lead byte counts as one byte", "ab\x82", false, 0, "ab\x82"},
    };
    // The trace puts the row's name into a failure message, as the strings alone are hard to tell
    // apart when they hold Shift-JIS bytes.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.result, FilterTextInput(row.input, row.doubleByteOnly, row.maxLength));
    }
}

// The parent is 600 by 500 at (100, 50), so a 200 by 80 dialog is centred at 100 + (600 - 200) / 2
// = 300 and 50 + (500 - 80) / 2 = 260. At width 300 the x becomes 250. Without a parent the sum
// starts from 0: (1024 - 200) / 2 = 412 and (740 - 80) / 2 = 330.
TEST(TextInputPlacement, FourPlacements) {
    const SIZE window = {200, 80};
    const RECT parent = {100, 50, 700, 550};
    // The screen position of the parent's client area, kept different from its window corner (100,
    // 50) so that mixing the two up shows: the point (30, 40) must land at (138, 120), not at
    // (130, 90).
    const POINT client = {108, 80};
    const SIZE fullScreen = {1024, 740};
    const struct {
        const char* name;
        std::int32_t x, y, width;
        bool hasParent;
        POINT position;
        LONG cx;
        bool topmost;
    } rows[] = {
        {"centred on the parent", -1, -1, 0, true, {300, 260}, 200, false},
        {"one coordinate missing: centred", 30, -1, 0, true, {300, 260}, 200, false},
        {"centred on the screen", -1, -1, 0, false, {412, 330}, 200, true},
        {"at the parent's client point", 30, 40, 0, true, {138, 120}, 200, false},
        {"at a screen point", 30, 40, 0, false, {30, 40}, 200, true},
        {"wider, centred on the parent", -1, -1, 300, true, {250, 260}, 300, false},
        {"origin counts as given", 0, 0, 0, false, {0, 0}, 200, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TextInputRequest request;
        request.x = row.x;
        request.y = row.y;
        request.width = row.width;
        // The parent's rectangle and client point are passed in the rows without a parent too, and
        // must then have no effect on the result.
        const TextInputPlacement place = PlaceTextInput(request, window, row.hasParent, parent, client, fullScreen);
        EXPECT_EQ(row.position.x, place.position.x);
        EXPECT_EQ(row.position.y, place.position.y);
        EXPECT_EQ(row.cx, place.size.cx);
        EXPECT_EQ(80, place.size.cy) << "the height is kept";
        EXPECT_EQ(row.topmost, place.topmost);
    }
}

// A null text leaves the earlier one in place, while an empty string replaces it. The numbers are
// taken over from each call, so the second call lowers the limit from 8 to 4 though it keeps both
// texts.
TEST(TextInputRequests, SetupKeepsNullTexts) {
    TextInputRequest request;
    EXPECT_EQ(-1, request.x);
    EXPECT_EQ(-1, request.y);
    request.Setup("題", "問い", 1, 8, 1, 320, 5, 6);
    request.Setup(nullptr, nullptr, 0, 4, 0, 0, -1, -1);
    EXPECT_EQ("題", request.title);
    EXPECT_EQ("問い", request.prompt);
    EXPECT_EQ(4, request.maxLength);
    EXPECT_EQ(0, request.doubleByteOnly);
    request.Setup("", "", 0, 0, 0, 0, -1, -1);
    EXPECT_EQ("", request.title);
    EXPECT_EQ("", request.prompt);
}

TEST(TextInputDialogs, ShowsTheRequestAndKeepsTheCheckedAnswer) {
    DialogHost host;
    host.title = "空羽テスト";
    TextInputRequest request;
    request.Setup("名前の入力", "名前を入れてください", 0, 3, 0, 0, -1, -1);
    std::string prompt, initial, caption;
    bool openAfterEsc = false;
    int tick = 0;
    DialogDriver driver;
    driver.Then([&](HWND dialog) {
        // Returning false asks for another tick with the same step, true ends it. The first tick
        // reads the texts and tries to close the dialog, the second answers it.
        if (tick++ == 0) {
            caption = testsupport::WindowText(dialog);
            prompt = testsupport::ItemText(dialog, kTextInputPrompt);
            initial = testsupport::ItemText(dialog, kTextInputField);
            // No cancel: Esc and the close box leave it open, to be seen on the next tick.
            SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
            SendMessageA(dialog, WM_CLOSE, 0, 0);
            return false;
        }
        // Reached only when a second tick finds the dialog, so the flag stays false if Esc or the
        // close box ended it.
        openAfterEsc = true;
        testsupport::SetItemText(dialog, kTextInputField, "hello");
        testsupport::Click(dialog, IDOK);
        return true;
    });
    EXPECT_TRUE(RunTextInputDialog(host, nullptr, request, "初期値"));
    EXPECT_EQ("名前の入力", caption);
    EXPECT_EQ("名前を入れてください", prompt);
    EXPECT_EQ("初期値", initial);
    EXPECT_TRUE(openAfterEsc);
    EXPECT_EQ("hel", request.result);
    EXPECT_EQ(0, driver.ForcedClosed());
}

// The measurements are taken inside the tick, because the windows are gone once RunTextInputDialog
// returns; only the copies in the locals are compared afterwards.
TEST(TextInputDialogs, TemplateTextsAndWidth) {
    DialogHost host;
    TextInputRequest request;
    request.Setup("", "", 1, 0, 0, 320, 20, 30);
    std::string caption;
    RECT window = {}, field = {}, button = {};
    bool topmost = false;
    DialogDriver driver;
    driver.Then([&](HWND dialog) {
        caption = testsupport::WindowText(dialog);
        GetWindowRect(dialog, &window);
        GetWindowRect(GetDlgItem(dialog, kTextInputField), &field);
        GetWindowRect(GetDlgItem(dialog, IDOK), &button);
        // GetWindowRect gives screen coordinates. The rectangle is mapped as two points into the
        // dialog's client coordinates, so that button.left can be compared with a centred offset.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&button), 2);
        topmost = (GetWindowLongA(dialog, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
        testsupport::SetItemText(dialog, kTextInputField, (kA + "x").c_str());
        testsupport::Click(dialog, IDOK);
        return true;
    });
    // A leftover answer, so that the empty result at the end shows the refused text overwrote it.
    request.result = "old";
    EXPECT_TRUE(RunTextInputDialog(host, nullptr, request, nullptr));
    EXPECT_EQ("データ入力", caption) << "an empty title keeps the template's";
    EXPECT_EQ(20, window.left);
    EXPECT_EQ(30, window.top);
    EXPECT_EQ(320, window.right - window.left);
    // The field follows the requested width and stays 16 pixels narrower than the window: 320 - 16
    // = 304.
    EXPECT_EQ(304, field.right - field.left);
    EXPECT_EQ((320 - (button.right - button.left)) / 2, button.left);
    EXPECT_TRUE(topmost) << "no parent";
    EXPECT_EQ("", request.result) << "double-byte only";
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
