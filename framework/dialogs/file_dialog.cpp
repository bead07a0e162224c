/*
 * Wraps the system's open and save dialogs around one reusable dialog structure. Both Show methods
 * call Prepare to rebuild the structure, add their own settings and then go through the current
 * dialog platform. The filter text and initial folder live in members because the structure only
 * points to them while the dialog runs.
 */
#include "framework/dialogs/file_dialog.h"

#include <cstring>

#include "framework/dialogs/common_dialog_platform.h"
#include "framework/files/shift_jis.h"

// Tabs separate the parts of the filter text, so "Text\t*.txt" becomes "Text", a null, "*.txt" and
// two closing nulls.
std::vector<char> ConvertDialogFilter(const char* filter) {
    std::vector<char> out;
    ForEachShiftJisCharacter(filter, [&out](const char* at, std::size_t bytes) {
        if (bytes == 1 && *at == '\t') {
            out.push_back('\0');
        } else {
            out.insert(out.end(), at, at + bytes);
        }
    });
    // The dialog finds the end of the list by two nulls in a row. Text ending in a tab already has
    // one and gets one more; empty text gets both.
    while (out.size() < 2 || out[out.size() - 1] != '\0' || out[out.size() - 2] != '\0') {
        out.push_back('\0');
    }
    return out;
}

FileDialog::FileDialog() {
    std::memset(&m_dialog, 0, sizeof m_dialog);
    m_initialFolder[0] = '\0';
}

void FileDialog::Prepare(HWND owner, const char* title, char* file, char* fileTitle,
                         const char* initialFolder, const char* filter) {
    // The dialog writes the user's filter choice back into the structure, so saving it across the
    // reset preselects that filter next time. The constructor's zeroing gives the first call a
    // defined value.
    const DWORD filterIndex = m_dialog.nFilterIndex;
    std::memset(&m_dialog, 0, sizeof m_dialog);
    // The size of the structure as the dialogs have always taken it, without the later fields.
    m_dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    m_dialog.hwndOwner = owner;
    m_filter.clear();
    if (filter && *filter) m_filter = ConvertDialogFilter(filter);
    m_dialog.lpstrFilter = m_filter.empty() ? nullptr : m_filter.data();
    m_dialog.nFilterIndex = filterIndex;
    m_dialog.lpstrFile = file;
    // The dialog may write this many characters, so the caller's buffer must be at least
    // kFileCapacity long.
    m_dialog.nMaxFile = kFileCapacity;
    if (fileTitle) fileTitle[0] = '\0';
    m_dialog.lpstrFileTitle = fileTitle;
    m_dialog.nMaxFileTitle = kFileTitleCapacity;
    m_dialog.lpstrInitialDir =
        initialFolder && MakeFullPath(m_initialFolder, initialFolder, nullptr) != 0 ? m_initialFolder
                                                                                   : nullptr;
    m_dialog.lpstrTitle = title;
    m_dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
}

bool FileDialog::ShowOpen(HWND owner, const char* title, char* file, char* fileTitle,
                          const char* initialFolder, const char* filter, bool clearFile) {
    Prepare(owner, title, file, fileTitle, initialFolder, filter);
    // Text left in the buffer would appear as the proposed file name.
    if (clearFile && file) file[0] = '\0';
    return CurrentCommonDialogPlatform().getOpenFileName(&m_dialog) != FALSE;
}

bool FileDialog::ShowSave(HWND owner, const char* title, char* file, char* fileTitle,
                          const char* initialFolder, const char* filter,
                          const char* defaultExtension) {
    Prepare(owner, title, file, fileTitle, initialFolder, filter);
    // Must follow Prepare, which zeroes the whole structure.
    m_dialog.lpstrDefExt = defaultExtension;
    return CurrentCommonDialogPlatform().getSaveFileName(&m_dialog) != FALSE;
}
