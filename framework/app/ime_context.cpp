/*
 * Gives access to the Windows input method of one window, with the system calls made through an
 * ImmApi object. Attach fetches the window's input context and Release gives it back; the queries
 * in between work on that context and return neutral values when there is none. The last
 * composition text is kept so that only changes are reported.
 */
#include "framework/app/ime_context.h"

namespace {

using AssociateEx = BOOL(WINAPI*)(HWND, HIMC, DWORD);

// ImmAssociateContextEx of the imm32.dll already loaded, or null (older systems lack it).
AssociateEx FindAssociateContextEx() {
    // Finds the library only if it is already loaded and adds no reference, so nothing has to be
    // freed.
    HMODULE imm = GetModuleHandleA("imm32.dll");
    if (imm == nullptr) return nullptr;
    return reinterpret_cast<AssociateEx>(
        reinterpret_cast<void*>(GetProcAddress(imm, "ImmAssociateContextEx")));
}

}  // namespace

bool ImmApi::HasAssociateContextEx() { return FindAssociateContextEx() != nullptr; }

int ImmApi::AssociateContextEx(HWND window, HIMC context, DWORD flags) {
    const AssociateEx associate = FindAssociateContextEx();
    // -1 tells a missing function apart from the call's own TRUE or FALSE.
    if (associate == nullptr) return -1;
    return associate(window, context, flags);
}

ImmApi& SystemImmApi() {
    static ImmApi api;
    return api;
}

// Releasing first keeps a second Attach from losing the old context. A null window just detaches.
void ImeContext::Attach(HWND window) {
    Release();
    if (window == nullptr) return;
    m_window = window;
    m_context = m_imm->GetContext(window);
}

// Can be called repeatedly. Forgetting the text makes the next composition count as new.
void ImeContext::Release() {
    m_scratch.clear();
    m_scratch.shrink_to_fit();
    m_text.clear();
    m_hasText = false;
    if (m_context != nullptr) {
        m_imm->ReleaseContext(m_window, m_context);
        m_context = nullptr;
        m_window = nullptr;
    }
}

// Returns 0 on success, 1 without a context and 2 when the call fails.
std::int32_t ImeContext::SetOpen(bool open) {
    if (m_context == nullptr) return 1;
    return m_imm->SetOpenStatus(m_context, open ? TRUE : FALSE) ? 0 : 2;
}

bool ImeContext::IsOpen() { return m_context != nullptr && m_imm->GetOpenStatus(m_context) != 0; }

void ImeContext::GetConversionStatus(DWORD& conversion, DWORD& sentence) {
    conversion = 0;
    sentence = 0;
    if (m_context != nullptr) m_imm->GetConversionStatus(m_context, &conversion, &sentence);
}

// Null means either no composition or an unchanged one. Reading "ka" twice gives the text, then
// null; an empty read in between makes "ka" count as new again. The pointer refers to m_text, so a
// later call or Release can invalidate it.
const char* ImeContext::GetCompositionString() {
    // The buffer is sized from what IMM reports, so a composition of any length fits with its
    // terminator.
    LONG needed = m_context ? m_imm->GetCompositionString(m_context, GCS_COMPSTR, nullptr, 0) : 0;
    LONG got = 0;
    if (needed > 0) {
        m_scratch.assign(static_cast<size_t>(needed) + 1, 0);
        got = m_imm->GetCompositionString(m_context, GCS_COMPSTR, m_scratch.data(),
                                          static_cast<DWORD>(needed));
    }
    if (got <= 0 || got > needed) {
        m_text.clear();
        m_hasText = false;
        return nullptr;
    }
    std::string text(m_scratch.data(), static_cast<size_t>(got));
    if (m_hasText && text == m_text) return nullptr;
    m_text = text;
    m_hasText = true;
    return m_text.c_str();
}

std::int32_t ImeContext::GetFirstClauseEnd() {
    if (m_context == nullptr) return 0;
    LONG needed = m_imm->GetCompositionString(m_context, GCS_COMPCLAUSE, nullptr, 0);
    // The data is a list of clause offsets, and the second one ends the first clause. Offsets 0,
    // 4, 10 take 12 bytes and give 4; fewer than two entries give 0.
    if (needed < static_cast<LONG>(2 * sizeof(DWORD))) return 0;
    std::vector<DWORD> clauses((static_cast<size_t>(needed) + sizeof(DWORD) - 1) / sizeof(DWORD), 0);
    LONG got = m_imm->GetCompositionString(m_context, GCS_COMPCLAUSE, clauses.data(),
                                           static_cast<DWORD>(clauses.size() * sizeof(DWORD)));
    if (got < static_cast<LONG>(2 * sizeof(DWORD))) return 0;
    return static_cast<std::int32_t>(clauses[1]);
}

// For this query the position is the return value itself, so no buffer is passed.
std::int32_t ImeContext::GetCursorPos() {
    return m_context ? m_imm->GetCompositionString(m_context, GCS_CURSORPOS, nullptr, 0) : 0;
}

std::int32_t ImeContext::GetDeltaStart() {
    return m_context ? m_imm->GetCompositionString(m_context, GCS_DELTASTART, nullptr, 0) : 0;
}
