/*
 * Runs the modal information dialog, which shows the version and a system report and can copy or
 * save that report or open a web page. RunInformationDialog keeps an InformationState on its
 * stack; WM_INITDIALOG stores its address in the dialog and on the picture control, where both
 * window procedures find it. Copying and saving read the text back from the report control, so
 * they take what is on display. Callbacks in the context supply the report and messages and can
 * replace the file chooser and the browser launch. WM_DESTROY undoes what Init set up.
 */
#include "game/dialogs/information_dialog.h"

#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "framework/dialogs/file_dialog.h"
#include "framework/files/path_utilities.h"

namespace {

// Used both for the brush and for the text background, so that the letters do not stand in boxes
// of another colour.
constexpr COLORREF kBackground = RGB(5, 53, 53);
constexpr COLORREF kReportText = RGB(221, 221, 221);
constexpr char kWebQuestion[] = "「PALEHERON」のWebページを表示します。\nよろしいですか？";
constexpr char kCopied[] = "クリップボードにシステム情報をコピーしました。";
constexpr char kNoMemory[] = "メモリの確保に失敗しました。";
constexpr char kSaveFailed[] = "システム情報ファイルの作成に失敗しました。";
constexpr char kSaved[] = "システム情報をファイルに保存しました。";
constexpr char kSaveTitle[] = "ログを保存";
// The filter is a list of label and pattern pairs that ends with an empty string. The second \0
// ends the pattern and the literal's own terminator ends the list, so it must not be treated as an
// ordinary string.
constexpr char kSaveFilter[] = "システム情報ファイル(*.TXT)\0*.txt\0";
// The report file's name offered first: the game's title between these.
constexpr char kSaveNameHead[] = "「";
constexpr char kSaveNameTail[] = "」システム情報.txt";
// SetPropA, GetPropA and RemovePropA must all use this same name, or PictureProc cannot find its
// state.
constexpr char kContextProp[] = "SorahaneInfoPicture";

// Lives for one run of the dialog. The context is borrowed from the caller; the brush and fonts
// belong to this state and are deleted in Destroy.
struct InformationState {
    InformationDialogContext* context;
    HBRUSH brush = nullptr;
    HFONT versionFont = nullptr;
    HFONT reportFont = nullptr;
    // The picture's procedure before subclassing. Null means that it was not replaced, and Destroy
    // then restores nothing.
    WNDPROC pictureProc = nullptr;
};

// The extra byte holds the terminator. The string is built up to the first null, so a reported
// length larger than the real text does no harm, and a missing control gives an empty string.
std::string EditText(HWND dialog, int id) {
    HWND edit = GetDlgItem(dialog, id);
    const int length = GetWindowTextLengthA(edit);
    std::vector<char> text(static_cast<std::size_t>(length) + 1, '\0');
    GetWindowTextA(edit, text.data(), length + 1);
    return std::string(text.data());
}

void ShowReport(HWND dialog, InformationState& state, bool detailed) {
    const std::string report = state.context->report ? state.context->report(detailed) : std::string();
    SetDlgItemTextA(dialog, kInfoReport, report.c_str());
}

void Tell(HWND dialog, InformationState& state, const char* text) {
    if (state.context->message) state.context->message(dialog, 0, text, nullptr);
}

// Stands in front of the picture's own procedure to show the link cursor. Returning TRUE for
// WM_SETCURSOR stops further handling, which could set another cursor. Everything else, and a
// cursor that fails to load, goes to the original procedure.
LRESULT CALLBACK PictureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = static_cast<InformationState*>(GetPropA(window, kContextProp));
    if (state == nullptr) return DefWindowProcA(window, message, wParam, lParam);
    if (message == WM_SETCURSOR) {
        HCURSOR cursor = LoadCursorA(state->context->host->Instance(), MAKEINTRESOURCEA(kCursorLink));
        if (cursor != nullptr) {
            SetCursor(cursor);
            return TRUE;
        }
    }
    return CallWindowProcA(state->pictureProc, window, message, wParam, lParam);
}

// The question is asked only when confirmWeb is given and non-zero; otherwise the page opens at
// once. Only an answer of 1 counts as consent, so a question that is due without a message
// callback does not open the page.
void OpenWeb(HWND dialog, InformationState& state) {
    InformationDialogContext& context = *state.context;
    bool open = true;
    if (context.confirmWeb != nullptr && *context.confirmWeb != 0) {
        open = context.message && context.message(dialog, 3, kWebQuestion, context.confirmWeb) == 1;
        // A ticked "do not show again" with "はい" turns the question off.
        *context.confirmWeb = *context.confirmWeb != 0 ? 0 : 1;
    }
    if (!open) return;
    if (context.openWeb) context.openWeb(dialog, context.webAddress.c_str());
    else ShellExecuteA(dialog, "open", context.webAddress.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    if (context.fullScreen) EndDialog(dialog, 1);
}

void CopyReport(HWND dialog, InformationState& state) {
    const std::string text = EditText(dialog, kInfoReport);
    // The clipboard requires a movable block, and CF_TEXT needs the terminator, hence the extra
    // byte.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, text.size() + 1);
    if (block == nullptr) {
        Tell(dialog, state, kNoMemory);
        return;
    }
    void* bytes = GlobalLock(block);
    if (bytes != nullptr) {
        std::memcpy(bytes, text.c_str(), text.size() + 1);
        GlobalUnlock(block);
    }
    if (!OpenClipboard(dialog)) {
        // Until SetClipboardData succeeds, the block belongs to this function and must be freed
        // here.
        GlobalFree(block);
        return;
    }
    // Emptying also makes the dialog the clipboard's owner, so it has to come between opening the
    // clipboard and setting the data.
    EmptyClipboard();
    // On success the system owns the block; freeing it then would destroy the clipboard's
    // contents.
    if (SetClipboardData(CF_TEXT, block) == nullptr) GlobalFree(block);
    CloseClipboard();
    Tell(dialog, state, kCopied);
}

// Returns the chosen path, or an empty string when no file was chosen, which SaveReport takes as a
// reason to stop quietly.
std::string ChooseFile(HWND dialog, const InformationDialogContext& context, const std::string& folder,
                       const std::string& name) {
    if (context.chooseSaveFile) return context.chooseSaveFile(dialog, folder.c_str(), name.c_str());
    // The buffer works both ways: it carries the offered name in and the chosen path out.
    char file[FileDialog::kFileCapacity] = {};
    char fileTitle[FileDialog::kFileTitleCapacity] = {};
    CopyCutToField(file, sizeof(file), name.c_str());
    FileDialog chooser;
    if (!chooser.ShowSave(dialog, kSaveTitle, file, fileTitle, folder.c_str(), kSaveFilter, "txt")) return std::string();
    return file;
}

void SaveReport(HWND dialog, InformationState& state) {
    const InformationDialogContext& context = *state.context;
    const std::string folder = context.documentsFolder ? context.documentsFolder() : std::string();
    const std::string name = kSaveNameHead + context.host->title + kSaveNameTail;
    const std::string path = ChooseFile(dialog, context, folder, name);
    if (path.empty()) return;
    const std::string bytes = ReportFileText(EditText(dialog, kInfoReport));
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        Tell(dialog, state, kSaveFailed);
        return;
    }
    DWORD written = 0;
    const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    // A short write counts as a failure too. The file was opened without sharing, so the handle
    // must be closed before DeleteFileA can remove the incomplete file.
    if (!ok || written != bytes.size()) {
        DeleteFileA(path.c_str());
        Tell(dialog, state, kSaveFailed);
        return;
    }
    Tell(dialog, state, kSaved);
}

void Init(HWND dialog, InformationState& state) {
    InformationDialogContext& context = *state.context;
    if (context.icon != nullptr) SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(context.icon));
    // Made once and kept, because WM_CTLCOLORSTATIC hands it out on each repaint and the system
    // does not free it.
    state.brush = CreateSolidBrush(kBackground);
    state.versionFont = CreateFontA(16, 0, 0, 0, FW_NORMAL, TRUE, TRUE, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "ＭＳ Ｐ明朝");
    // The control does not take ownership of the font, so it must outlive its use there. If
    // creation fails, the control keeps its default font.
    if (state.versionFont != nullptr)
        SendDlgItemMessageA(dialog, kInfoVersion, WM_SETFONT, reinterpret_cast<WPARAM>(state.versionFont), FALSE);
    SetDlgItemTextA(dialog, kInfoVersion, VersionText(context.major, context.minor, context.build).c_str());
    state.reportFont = CreateFontA(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                                   CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "ＭＳ ゴシック");
    if (state.reportFont != nullptr)
        SendDlgItemMessageA(dialog, kInfoReport, WM_SETFONT, reinterpret_cast<WPARAM>(state.reportFont), FALSE);
    const bool detailed = context.detailed != nullptr && *context.detailed != 0;
    CheckDlgButton(dialog, kInfoDetails, detailed ? BST_CHECKED : BST_UNCHECKED);
    ShowReport(dialog, state, detailed);
    HWND picture = GetDlgItem(dialog, kInfoPicture);
    if (picture != nullptr) {
        // The property is set before the procedure is replaced, so PictureProc finds its state
        // from the first message on.
        SetPropA(picture, kContextProp, &state);
        state.pictureProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(picture, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PictureProc)));
    }
    context.host->Center(dialog);
    if (context.host->placeCursor) {
        RECT button = {};
        GetWindowRect(GetDlgItem(dialog, IDOK), &button);
        // Both calls use screen coordinates. A button with its corner at (400, 300) puts the
        // cursor at (452, 308).
        SetCursorPos(button.left + 52, button.top + 8);
    }
}

void Destroy(HWND dialog, InformationState& state) {
    HWND picture = GetDlgItem(dialog, kInfoPicture);
    if (picture != nullptr && state.pictureProc != nullptr) {
        // The old procedure goes back before the property is removed; in the other order
        // PictureProc could run without its state and fall back to DefWindowProcA. The child
        // controls still exist when the dialog gets WM_DESTROY.
        SetWindowLongPtrA(picture, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(state.pictureProc));
        RemovePropA(picture, kContextProp);
    }
    if (state.brush != nullptr) DeleteObject(state.brush);
    if (state.versionFont != nullptr) DeleteObject(state.versionFont);
    if (state.reportFont != nullptr) DeleteObject(state.reportFont);
    state.brush = nullptr;
    state.versionFont = state.reportFont = nullptr;
}

INT_PTR CALLBACK InformationProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null until WM_INITDIALOG has stored the pointer. Some messages arrive before that, which is
    // why the other cases test it.
    auto* state = reinterpret_cast<InformationState*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        state = reinterpret_cast<InformationState*>(lParam);
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        Init(dialog, *state);
        return TRUE;
    case WM_COMMAND:
        if (state == nullptr) return FALSE;
        switch (LOWORD(wParam)) {
        case kInfoPicture:
            if (HIWORD(wParam) == STN_CLICKED) OpenWeb(dialog, *state);
            return TRUE;
        case kInfoDetails: {
            const bool detailed = IsDlgButtonChecked(dialog, kInfoDetails) == BST_CHECKED;
            ShowReport(dialog, *state, detailed);
            // Written back to the caller's setting, from which Init takes the box's state at the
            // next opening.
            if (state->context->detailed != nullptr) *state->context->detailed = detailed ? 1 : 0;
            return TRUE;
        }
        case kInfoCopy: CopyReport(dialog, *state); return TRUE;
        case kInfoSave: SaveReport(dialog, *state); return TRUE;
        case IDOK:
        case IDCANCEL: EndDialog(dialog, 1); return TRUE;
        default: return FALSE;
        }
    case WM_CTLCOLORSTATIC:
        // A read-only edit control asks for its colours with this message, not with
        // WM_CTLCOLOREDIT. The other static controls keep their defaults, and the brush is
        // returned directly, as this message requires.
        if (state == nullptr || reinterpret_cast<HWND>(lParam) != GetDlgItem(dialog, kInfoReport)) return FALSE;
        SetTextColor(reinterpret_cast<HDC>(wParam), kReportText);
        SetBkColor(reinterpret_cast<HDC>(wParam), kBackground);
        return reinterpret_cast<INT_PTR>(state->brush);
    case WM_CLOSE: EndDialog(dialog, 1); return TRUE;
    case WM_DESTROY:
        if (state != nullptr) Destroy(dialog, *state);
        return FALSE;
    default: return FALSE;
    }
}

}  // namespace

// The build follows the minor number in hexadecimal without a separator: 1, 5, 31 gives "Version
// 1.051f " and 1, 5, 0 gives "Version 1.05 ", each with a trailing space. Byte-sized parts cannot
// fill the 64 characters, so length stays within the buffer.
std::string VersionText(std::uint8_t major, std::uint8_t minor, std::uint8_t build) {
    char text[64];
    int length = std::snprintf(text, sizeof(text), "Version %d.%02d", major, minor);
    if (build != 0) std::snprintf(text + length, sizeof(text) - length, "%x ", build);
    else std::snprintf(text + length, sizeof(text) - length, " ");
    return text;
}

// Ends every line with CR LF, whether it came with LF, CR LF or, for the last one, nothing:
// "a\nb\r\nc" becomes "a\r\nb\r\nc\r\n". Empty text stays empty.
std::string ReportFileText(const std::string& shown) {
    std::string bytes;
    bytes.reserve(shown.size() + 2);
    std::size_t start = 0;
    while (start < shown.size()) {
        std::size_t end = shown.find('\n', start);
        std::size_t next = end == std::string::npos ? shown.size() : end + 1;
        if (end == std::string::npos) end = shown.size();
        std::size_t lineEnd = end;
        // The first test protects an empty line: without it the check would look at the character
        // before the line, or before the text itself.
        if (lineEnd > start && shown[lineEnd - 1] == '\r') --lineEnd;
        bytes.append(shown, start, lineEnd - start);
        bytes += "\r\n";
        start = next;
    }
    return bytes;
}

// The call returns only after the dialog has closed, so the state on the stack outlives every
// message that uses it. The dialog ends itself with 1; -1 means that it could not be created.
bool RunInformationDialog(InformationDialogContext& context, HWND owner) {
    InformationState state;
    state.context = &context;
    return DialogBoxParamA(context.host->Instance(), MAKEINTRESOURCEA(kDlgVersion), owner, InformationProc,
                           reinterpret_cast<LPARAM>(&state)) != -1;
}
