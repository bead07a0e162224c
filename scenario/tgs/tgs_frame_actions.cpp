// The button-bar actions of the frame and the keys that select them. An action answers 0 when it
// did nothing (its button is disabled, or no key chose one), -1 when it was done and the wait goes
// on, -2 when the game is quitting, and otherwise a code the wait acts on (2 the history was
// shown, 3 and 4 skip mode on and off, 5 back to the previous choice, 6 a game is loaded, 7 back
// to the title; the last three with the pending run result set).
#include <cstring>
#include <string>

#include "game/interfaces/script_memory.h"
#include "scenario/tgs/tgs_frame.h"
#include "scenario/tgs/tgs_screen_parts.h"
#include "scenario/tgs/tgs_wait_services.h"

namespace {

// Key codes (DirectInput's, as the keyboard reports them) of the keys the bar listens to; F1-F5
// are consecutive.
constexpr std::int32_t kKeyF1 = 0x3B;
constexpr std::int32_t kKeyLeftShift = 0x2A;
constexpr std::int32_t kKeyRightShift = 0x36;
constexpr std::int32_t kKeyLeftControl = 0x1D;
constexpr std::int32_t kKeyRightControl = 0x9D;
constexpr std::int32_t kKeyLeftAlt = 0x38;
constexpr std::int32_t kKeyRightAlt = 0xB8;

// Actions 6-19 of the action map and the button action each selects (-1 none).
constexpr std::int32_t kFirstBarAction = 6;
constexpr std::int32_t kKeyTable[14] = {6, 3, 4, 0, 1, 9, 10, 8, 7, 5, 2, 11, -1, -1};

constexpr std::int32_t kQuickBank = 11;
constexpr std::int32_t kNewestQuickSave = -1;
const char* const kSlotNames[5] = {"１", "２", "３", "４", "５"};

constexpr TimeSpan kSettingsFade = TimeSpan::Of<100>();
constexpr std::int32_t kBarTop = 550;

}  // namespace

std::int32_t TgsFrame::KeyboardAction(bool* edge) {
    *edge = false;
    if (!m_waits) return -1;
    if (m_waits->PointerEdgeZone() == 2 && SettingByte(10)) {
        *edge = true;
        return 9;
    }
    if (m_modes.autoMode && SettingByte(151) && SettingByte(149) != 3 && m_waits->TakePointerPress(1)) {
        SetAutoMode(false);
    }
    for (std::int32_t action = kFirstBarAction; action < kFirstBarAction + 14; ++action) {
        if (m_waits->TakeActionPress(action)) return kKeyTable[action - kFirstBarAction];
    }
    if (m_waits->KeyDown(kKeyLeftAlt) || m_waits->KeyDown(kKeyRightAlt)) return -1;
    for (std::int32_t slot = 0; slot < 5; ++slot) {
        if (!m_waits->TakeKeyPress(kKeyF1 + slot)) continue;
        m_keySlot = slot;
        const bool modifier = SettingByte(130) ? m_waits->KeyDown(kKeyLeftShift) || m_waits->KeyDown(kKeyRightShift)
                                               : m_waits->KeyDown(kKeyLeftControl) || m_waits->KeyDown(kKeyRightControl);
        return modifier ? 0 : 1;
    }
    return -1;
}

std::int32_t TgsFrame::RunButtonAction(std::int32_t n) {
    const std::int32_t result = ButtonAction(n);
    // The loaded state goes in when the run returns; the wait must not go on showing the text it
    // replaces.
    if (result == -2 || !LoadLanded()) return result;
    ClearNotice();
    pendingRunResult = kRunLoad;
    return 6;
}

std::int32_t TgsFrame::ButtonAction(std::int32_t n) {
    bool edge = false;
    if (n < 0) {
        n = KeyboardAction(&edge);
        if (n < 0) return 0;
    }
    // The F-key slot belongs to this action alone.
    const std::int32_t slot = m_keySlot;
    m_keySlot = -1;
    if (!m_waits) return 0;
    if (n <= 9 && ButtonState(n) == 0) return 0;
    switch (n) {
    case 0: return QuickSave(slot);
    case 1: return QuickLoad(slot);
    case 2:
        if (SettingByte(172)) {
            const std::int32_t answer = AskQuestion("前の選択肢に戻ります。\nよろしいですか？");
            if (answer < 0) return -2;
            if (answer == 0) return -1;
        }
        pendingRunResult = kRunPreviousChoice;
        return 5;
    case 3: return RunSaveLoad(true);
    case 4: return RunSaveLoad(false);
    case 5:
        m_waits->PlaySystemSound(3);
        if (m_modes.skipMode) {
            m_modes.skipMode = 0;
            SetButtonState(5, 1);
            return 4;
        }
        m_modes.skipMode = 1;
        SetButtonState(5, 2);
        return 3;
    case 6:
        m_waits->PlaySystemSound(3);
        SetAutoMode(!m_modes.autoMode);
        return -1;
    case 7: {
        PauseWindowTimers();
        if (ShowHistoryScreen() < 0) return -2;
        ResumeWindowTimers();
        return 2;
    }
    case 8: return RunSettings();
    case 9: return HideWindowsUntilClick(edge);
    case 10: return RunSystemMenu();
    case 11: return AskTitle();
    default: return 0;
    }
}

void TgsFrame::ShowNotice(const char* text, TimeSpan delay) { m_waits->ShowNotice(text, delay); }

std::int32_t TgsFrame::AskQuestion(const char* text) {
    m_waits->PlaySystemSound(1);
    ShowHiddenCursor();
    m_waits->ShowCursor(true);
    return m_waits->Ask(text);
}

std::int32_t TgsFrame::QuickSave(std::int32_t slot) {
    const bool named = slot >= 0;
    if (!named) slot = m_waits->NextSlot(kQuickBank);
    if (m_waits->WriteSaveFile(kQuickBank, slot) != 0) {
        ShowNotice("クイックセーブに失敗しました", kNoticeDelay);
        return -1;
    }
    if (named) {
        const std::string notice = std::string("スロット") + kSlotNames[slot] + "にセーブしました";
        ShowNotice(notice.c_str(), kNoticeDelay);
    } else {
        ShowNotice("クイックセーブを実行しました", kNoticeDelay);
    }
    return -1;
}

std::int32_t TgsFrame::QuickLoad(std::int32_t slot) {
    const bool named = slot >= 0;
    // Without an F-key slot: the newest quick save (the next slot is the one the next quick save
    // overwrites, the oldest).
    if (!named) slot = kNewestQuickSave;
    const auto missing = [&] {
        const std::string notice = named ? std::string("スロット") + kSlotNames[slot] + "にデータは存在しません"
                                         : std::string("クイックセーブデータは存在しません");
        ShowNotice(notice.c_str(), kNoticeDelay);
        return -1;
    };
    bool asked = false;
    if (SettingByte(173)) {
        // A save whose caption cannot be read (gone, or damaged) is not there to load.
        std::string caption;
        if (m_waits->FormatSaveSlotCaption(&caption, kQuickBank, slot) != 0) return missing();
        const std::int32_t answer = AskQuestion((caption + "をロードしますか？").c_str());
        if (answer < 0) return -2;
        if (answer == 0) return -1;
        asked = true;
    }
    std::string file;
    if (m_waits->FormatSaveFileName(&file, kQuickBank, slot) != 0) return missing();
    m_waits->SetPendingLoadFile(file.c_str());
    if (asked) {
        ShowNotice(nullptr, TimeSpan::Zero());
        m_waits->PlaySystemSound(0);
    } else {
        const std::string notice = named ? std::string("スロット") + kSlotNames[slot] + "からロードしました"
                                         : std::string("クイックロードを実行しました");
        ShowNotice(notice.c_str(), SettingByte(3) ? kNoticeDelay : kLoadNoticeDelay);
    }
    pendingRunResult = kRunLoad;
    return 6;
}

std::int32_t TgsFrame::RunSaveLoad(bool save) {
    PauseWindowTimers();
    WriteStartParameter(1, save ? 1 : 0);
    // The report is the script's alone: a 2 an earlier load left would read as "loaded" when the
    // player leaves the screen without choosing anything.
    WriteStartParameter(2, 0);
    // A game without the screen has a button that does nothing, not one that ends the game.
    const std::int32_t ran = RunSystemScript("SaveLoad");
    if (ran != 0 && ran != kSystemScriptMissing) return -2;
    if (ran == 0 && ReadStartParameter(2) == 2) {
        ShowNotice(nullptr, TimeSpan::Zero());
        pendingRunResult = kRunLoad;
        return 6;
    }
    ResumeWindowTimers();
    return -1;
}

bool TgsFrame::WordAfterStartParameterIsOwn(int index) {
    const std::uint32_t address = m_start.words[index];
    const std::uint32_t count = m_host.VariableCount();
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t start = 0;
        std::uint32_t bytes = 0;
        if (!m_host.Variable(i, &start, &bytes)) continue;
        if (address >= start && address - start < bytes) return bytes - (address - start) >= 8;
    }
    return false;
}

std::int32_t TgsFrame::RunSettings() {
    PauseWindowTimers();
    const bool atOnce = SettingByte(189) != 0;
    const auto showWindows = [this, atOnce](bool show) -> bool {
        if (atOnce) {
            SetWindowsVisible(show, true);
            return true;
        }
        return FadeWindows(show, kSettingsFade, false) >= 0;
    };
    if (!showWindows(false)) return -2;
    // Only "Config1" (0) and "Config2" (1) exist: any other choice refuses the action.
    const std::uint32_t which = ReadStartParameter(3);
    if (which > 1) {
        if (!showWindows(true)) return -2;
        ResumeWindowTimers();
        return -1;
    }
    WriteStartParameter(1, 0);
    // The scripts read a second word after the mode; a scalar variable has none, and the word
    // after it is the next variable's.
    if (WordAfterStartParameterIsOwn(1)) {
        const std::uint32_t one = 1;
        if (void* word = m_host.Memory().WritableBytes(m_start.words[1] + 4, 4)) std::memcpy(word, &one, 4);
    }
    const std::uint8_t skipReadOnly = SettingByte(5);
    const std::int32_t ran = RunSystemScript(which == 0 ? "Config1" : "Config2");
    if (ran == kSystemScriptMissing) {
        // A game without its settings screen: the button does nothing, the game goes on.
        if (!showWindows(true)) return -2;
        ResumeWindowTimers();
        return -1;
    }
    if (ran != 0) return -2;
    if (ReadStartParameter(4) != 0 || ReadStartParameter(5) != 0) LayOutWindowsAgain();
    if (SettingByte(5) != skipReadOnly) {
        StopSkip();
        SetButtonState(5, SettingByte(5) && !m_modes.textRead ? 0 : 1);
    }
    if (!showWindows(true)) return -2;
    ResumeWindowTimers();
    return -1;
}

std::int32_t TgsFrame::HideWindowsUntilClick(bool edge) {
    if (!edge) m_waits->PlaySystemSound(3);
    SetWindowsVisible(false, true);
    for (;;) {
        if (!Turn()) return -2;
        if (edge) {
            if (m_waits->PointerEdgeZone() != 2) break;
        } else if (m_waits->TakePointerPress(0) || m_waits->TakePointerPress(1) || m_waits->TakeActionPress(4) ||
                   m_waits->TakeActionPress(5) || m_waits->TakeActionPress(11)) {
            break;
        }
    }
    m_waits->PlaySystemSound(3);
    StopSkip();
    SetWindowsVisible(true, true);
    std::int32_t x = -1;
    std::int32_t y = -1;
    if (Parts().group) Parts().group->GetCursorPos(&x, &y);
    if (y >= kBarTop) SetBarVisible(true, false);
    ResetPointerTracking();
    return -1;
}

std::int32_t TgsFrame::RunSystemMenu() {
    PauseWindowTimers();
    const std::int32_t pendingBefore = pendingRunResult;
    const std::int32_t result = ShowSystemMenu();
    if (pendingRunResult != 0 && pendingRunResult != pendingBefore) return result;
    ResumeWindowTimers();
    if (result <= 7) return result;
    static const std::int32_t kMenuActions[6] = {5, 6, 7, 9, 3, 4};
    return RunButtonAction(result <= 13 ? kMenuActions[result - 8] : 8);
}

std::int32_t TgsFrame::AskTitle() {
    if (!m_waits->TitleAllowed()) return 0;
    const std::int32_t answer = AskQuestion("タイトルに戻ります。\nよろしいですか？");
    if (answer < 0) return -2;
    if (answer == 1) {
        pendingRunResult = kRunTitle;
        return 7;
    }
    ResetPointerTracking();
    StopSkip();
    return -1;
}
