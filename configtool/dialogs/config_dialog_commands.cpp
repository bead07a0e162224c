// The main dialog's commands and the notifications of its tree and up-down control.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "configtool/app/config_tool_app.h"
#include "configtool/dialogs/config_main_dialog.h"
#include "configtool/dialogs/config_tree.h"
#include "configtool/resources/tunewell_resources.h"

namespace {

// COLORREF holds blue, green, red from the high byte down, so this is cyan, and the three state
// colours below are green, yellow and magenta.
constexpr COLORREF kGroupText = 0xFFFF00;
constexpr COLORREF kStateText[3] = {0x00FF00, 0x00FFFF, 0xFF00FF};

// TPM_RETURNCMD makes the call return the command id instead of posting WM_COMMAND. Ids start at 1
// because 0 means the menu was dismissed: picking the third choice returns 3, which is index 2.
std::int32_t TrackChoiceMenu(HWND owner, const std::vector<std::string>& choices, POINT at) {
    HMENU menu = CreatePopupMenu();
    if (!menu) return 0;
    for (std::size_t i = 0; i < choices.size(); ++i)
        AppendMenuA(menu, MF_STRING, static_cast<UINT_PTR>(i + 1), choices[i].c_str());
    const std::int32_t picked = static_cast<std::int32_t>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, at.x, at.y, 0, owner, nullptr));
    DestroyMenu(menu);
    return picked;
}

POINT SystemCursorPosition() {
    POINT at = {};
    GetCursorPos(&at);
    return at;
}

ChoiceMenuFunc g_choiceMenu = TrackChoiceMenu;
CursorPositionFunc g_cursorPosition = SystemCursorPosition;

// The buffer has one character more than the length for the terminator. The text is then cut to
// the count really copied, since the reported length may be larger than the text.
std::string WindowText(HWND control) {
    const int length = GetWindowTextLengthA(control);
    std::string text(static_cast<std::size_t>(std::max(length, 0)) + 1, '\0');
    const int copied = GetWindowTextA(control, &text[0], length + 1);
    text.resize(static_cast<std::size_t>(std::max(copied, 0)));
    return text;
}

// A dialog procedure's return value only says whether the message was handled; the answer to a
// notification has to be stored in DWLP_MSGRESULT.
void SetResult(HWND dialog, LRESULT result) { SetWindowLongPtrA(dialog, DWLP_MSGRESULT, result); }

}  // namespace

// Null puts the real menu back. The previous function is returned so that a caller can restore it.
ChoiceMenuFunc SetChoiceMenuFunc(ChoiceMenuFunc menu) {
    ChoiceMenuFunc previous = g_choiceMenu;
    g_choiceMenu = menu ? menu : TrackChoiceMenu;
    return previous;
}

CursorPositionFunc SetCursorPositionFunc(CursorPositionFunc cursor) {
    CursorPositionFunc previous = g_cursorPosition;
    g_cursorPosition = cursor ? cursor : SystemCursorPosition;
    return previous;
}

// For example, 12 with delta -1 is clamped to 9 and stays 9, while 12 with delta 1 gives 8.
std::int32_t ConfigMainDialog::StepDigit(std::int32_t value, std::int32_t delta) {
    std::int32_t digit = std::min(std::max(value, 0), 9);
    if (delta < 0) digit = std::min(digit + 1, 9);
    if (delta > 0) digit = std::max(digit - 1, 0);
    return digit;
}

ConfigItem* ConfigMainDialog::SelectedItem(std::size_t* index) {
    return m_app.ItemOf(TreeView_GetSelection(m_app.Tree()), index);
}

// Brings label and editor in line with a value already stored in the item. A changed adapter also
// needs the device choices refilled, as they depend on it; the editor shows the adapter at that
// moment, so for the device only the label has to follow.
void ConfigMainDialog::AfterChoiceStep(ConfigItem& item, std::size_t index) {
    m_app.RelabelItem(index);
    ShowItemValue(&item);
    if (item.type == ConfigAdapter) m_app.RefreshDeviceChoices(item, item.value);
}

// Returns 1 for a command dealt with and 0 for one left alone. Edits write into the selected item
// at once, except the digit edit, which waits until it loses the focus.
std::int32_t ConfigMainDialog::OnConfigDialogCommand(MessageRecord& record) {
    const int id = LOWORD(record.wParam);
    const int code = HIWORD(record.wParam);
    std::size_t index = 0;
    switch (id) {
        case IDC_CHOICE_COMBO: {
            if (code != CBN_SELENDOK) return 0;
            ConfigItem* item = SelectedItem(&index);
            const std::int32_t sel =
                static_cast<std::int32_t>(SendMessageA(Control(IDC_CHOICE_COMBO), CB_GETCURSEL, 0, 0));
            if (!item || sel == item->value) return 1;
            item->value = sel;
            if (item->type == ConfigAdapter) m_app.RefreshDeviceChoices(*item, sel);
            m_app.RelabelItem(index);
            return 1;
        }
        case IDC_NUMBER_EDIT: {
            if (code != EN_CHANGE) return 0;
            ConfigItem* item = SelectedItem(&index);
            if (!item) return 1;
            const std::int32_t number = std::atoi(WindowText(Control(IDC_NUMBER_EDIT)).c_str());
            // Filling the edit from ShowItemValue raises EN_CHANGE as well. The number then equals
            // the item's value and nothing is relabelled. An emptied edit reads as 0.
            if (number != item->value) {
                item->value = number;
                m_app.RelabelItem(index);
            }
            return 1;
        }
        case IDC_TEXT_EDIT: {
            if (code != EN_CHANGE) return 0;
            ConfigItem* item = SelectedItem(&index);
            if (!item || item->type != ConfigText) return 1;
            // The edit is limited to what the item holds, so the whole text is taken.
            item->text = CutOnWholeCharacter(WindowText(Control(IDC_TEXT_EDIT)), kConfigTextMaxLength);
            m_app.RelabelItem(index);
            return 1;
        }
        case IDC_DIGIT_EDIT: {
            // The tree item is remembered on entry because the selection may already have moved on
            // when the focus leaves; the typed number must still go to the item it was typed for.
            if (code == EN_SETFOCUS) {
                m_app.m_digitFocusItem = TreeView_GetSelection(m_app.Tree());
                return 1;
            }
            if (code != EN_KILLFOCUS) return 0;
            HTREEITEM focused = m_app.m_digitFocusItem;
            ConfigItem* item = m_app.ItemOf(focused, &index);
            if (!item) return 1;
            item->value = std::atoi(WindowText(Control(IDC_DIGIT_EDIT)).c_str());
            m_app.RelabelItem(index);
            // The edit is rewritten only while it still shows this item, otherwise it would
            // overwrite another item's value. The rewrite normalises the text, for example 07 to
            // 7.
            if (focused == TreeView_GetSelection(m_app.Tree())) {
                char number[16];
                std::snprintf(number, sizeof number, "%d", static_cast<int>(item->value));
                SetWindowTextA(Control(IDC_DIGIT_EDIT), number);
            }
            return 1;
        }
        case IDC_RESET_ITEM: {
            ConfigItem* item = SelectedItem(&index);
            if (!item || !ResetItemToDefault(*item)) return 1;
            AfterChoiceStep(*item, index);
            return 1;
        }
        case IDC_RESET_ALL:
            ResetAll();
            return 1;
        case IDC_SAVE:
            // A failed save leaves the window open with the values as they are, so the user can
            // try again.
            if (m_app.SaveSettings() == 0) DestroyWindow(Window());
            return 1;
        case IDC_CANCEL:
            DestroyWindow(Window());
            return 1;
        default:
            return 0;
    }
}

// Passes over items without a tree item, such as device items taken out of the tree. The editor is
// refreshed once at the end, for the selected item only.
void ConfigMainDialog::ResetAll() {
    for (std::size_t g = 0; g < m_app.Groups().size(); ++g) {
        for (std::size_t index : m_app.Groups()[g].items) {
            if (!m_app.ItemTreeItem(index)) continue;
            if (ResetItemToDefault(*m_app.Items()[index])) m_app.RelabelItem(index);
        }
    }
    ShowItemValue(SelectedItem(nullptr));
}

std::int32_t ConfigMainDialog::OnConfigTreeNotify(MessageRecord& record) {
    const NMHDR* header = reinterpret_cast<const NMHDR*>(record.lParam);
    if (!header) return 0;
    // The up-down control has its own id, so it must be served before the filter that lets only
    // the tree's notifications through.
    if (header->idFrom == IDC_DIGIT_SPIN && header->code == UDN_DELTAPOS)
        return OnDigitDelta(reinterpret_cast<const NMUPDOWN*>(header));
    if (header->idFrom != IDC_ITEM_TREE) return 0;
    switch (header->code) {
        case TVN_SELCHANGEDA:
        case TVN_SELCHANGEDW: {
            // The A structure serves both codes: only the item handle is read, and it lies at the
            // same place in the W structure.
            const NMTREEVIEWA* change = reinterpret_cast<const NMTREEVIEWA*>(header);
            ConfigItem* item = m_app.ItemOf(change->itemNew.hItem);
            if (item) {
                ShowItemEditor(item->type, item);
            } else {
                ShowItemEditor(-1, nullptr);
            }
            return 1;
        }
        case NM_RCLICK: {
            HWND tree = m_app.Tree();
            TVHITTESTINFO hit = {};
            // NM_RCLICK carries no position, so the cursor is asked for and turned from screen
            // into client coordinates for the hit test.
            hit.pt = g_cursorPosition();
            ScreenToClient(tree, &hit.pt);
            HTREEITEM target = TreeView_HitTest(tree, &hit);
            // Anywhere on an item's row counts, also beside its label.
            if (!target) return 1;
            // A right click does not select by itself, and OnChoiceClick works on the selection.
            // Selecting first also switches the editor, through TVN_SELCHANGED, before the menu
            // opens.
            TreeView_SelectItem(tree, target);
            OnChoiceClick(true);
            return 1;
        }
        case NM_DBLCLK:
            OnChoiceClick(false);
            return 1;
        case NM_CUSTOMDRAW:
            if (!m_app.DeveloperMode()) return 0;
            return OnCustomDraw(reinterpret_cast<NMTVCUSTOMDRAW*>(record.lParam));
        default:
            return 0;
    }
}

// A right click picks from the menu, a double click steps to the next choice. With fewer than two
// choices there is nothing to change.
void ConfigMainDialog::OnChoiceClick(bool rightClick) {
    std::size_t index = 0;
    ConfigItem* item = SelectedItem(&index);
    if (!item || !IsChoiceType(item->type) || item->ChoiceCount() < 2) return;
    if (rightClick) {
        const std::int32_t picked = g_choiceMenu(Window(), item->choices, g_cursorPosition());
        if (picked < 1 || picked > item->ChoiceCount() || picked - 1 == item->value) return;
        item->value = picked - 1;
    } else {
        // Steps round in a circle: with three choices 1 goes to 2 and 2 to 0. A negative value,
        // meaning no choice, also goes to 0.
        item->value = item->value + 1 >= item->ChoiceCount() || item->value < 0 ? 0 : item->value + 1;
    }
    AfterChoiceStep(*item, index);
}

std::int32_t ConfigMainDialog::OnDigitDelta(const NMUPDOWN* change) {
    std::size_t index = 0;
    ConfigItem* item = SelectedItem(&index);
    if (!item) return 1;
    // A number typed into the edit is taken first, as when the edit loses the focus.
    if (GetFocus() == Control(IDC_DIGIT_EDIT)) SetFocus(Control(IDC_DIGIT_SPIN));
    // The focus change has already run the EN_KILLFOCUS branch, so item->value holds the typed
    // number: 7 typed and the up arrow pressed gives 8.
    const std::int32_t digit = StepDigit(item->value, change->iDelta);
    const char text[2] = {static_cast<char>('0' + digit), 0};
    SetWindowTextA(Control(IDC_DIGIT_EDIT), text);
    item->value = digit;
    m_app.RelabelItem(index);
    return 1;
}

// Runs in two stages: the answer at CDDS_PREPAINT asks for a notification per item, without which
// the item stage would not come. The item stage sets the colours and also carries the check boxes
// over into treeState.
std::int32_t ConfigMainDialog::OnCustomDraw(NMTVCUSTOMDRAW* draw) {
    HWND tree = m_app.Tree();
    if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
        SetResult(Window(), CDRF_NOTIFYITEMDRAW);
        return 1;
    }
    if (draw->nmcd.dwDrawStage != CDDS_ITEMPREPAINT) return 0;
    HTREEITEM treeItem = reinterpret_cast<HTREEITEM>(draw->nmcd.dwItemSpec);
    COLORREF text;
    ConfigItem* item = m_app.ItemOf(treeItem);
    if (!item) {
        // TVS_CHECKBOXES gives groups a box too, and it is taken away here. The image is set only
        // when it differs, so that painting does not change the tree again on each pass.
        if (ConfigTree::StateImage(tree, treeItem) != ConfigTree::kNoCheckBox)
            ConfigTree::SetStateImage(tree, treeItem, ConfigTree::kNoCheckBox);
        text = kGroupText;
    } else {
        if (item->treeState != kFixedHidden) {
            const int image = ConfigTree::StateImage(tree, treeItem);
            // State image 1 is an empty box and 2 a ticked one, giving treeState 0 and 1. Other
            // images leave treeState alone.
            if (image == 1 || image == 2) item->treeState = static_cast<std::uint8_t>(image - 1);
        } else if (ConfigTree::StateImage(tree, treeItem) != ConfigTree::kNoCheckBox) {
            ConfigTree::SetStateImage(tree, treeItem, ConfigTree::kNoCheckBox);
        }
        text = kStateText[std::min<std::uint8_t>(item->treeState, 2)];
    }
    COLORREF background = kConfigTreeBackground;
    // The colours set here replace the usual highlight, so a selected row is marked by swapping
    // text and background.
    if (draw->nmcd.uItemState & CDIS_SELECTED) std::swap(text, background);
    draw->clrText = text;
    draw->clrTextBk = background;
    SetResult(Window(), CDRF_DODEFAULT);
    return 1;
}
