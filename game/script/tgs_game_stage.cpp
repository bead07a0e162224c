#include "game/script/tgs_game_stage.h"

#include <windows.h>

#include "game/app/application.h"
#include "game/commands/device_command_services.h"
#include "game/commands/sound_routines.h"
#include "game/script/voice_table.h"
#include "graphics/text/font_list.h"

namespace {

constexpr std::uint8_t kFaceFilter = kFontListTrueTypeOnly | kFontListNoVertical | kFontListCharSetOnly;
constexpr std::uint8_t kJapaneseCharSet = SHIFTJIS_CHARSET;
// The voice look-up's channel: the name is only looked up, nothing is loaded.
constexpr std::int32_t kLookUpOnly = -2;

}  // namespace

std::int32_t TgsGameStage::VoiceCharacter(const char* voice) {
    if (!voice || voice[0] == 0) return -1;
    // A table without names calls voices by their file names: nothing names a speaker then (and
    // the look-up would try to load the file).
    const VoiceTable* const table = CommandVoiceTable();
    if (!table || table->names.empty()) return -1;
    const std::int32_t index = PlayVoice(kLookUpOnly, voice, 0, nullptr, 0);
    return index >= 0 ? index : -1;
}

bool TgsGameStage::FrameSkipping() {
    Application* const app = Application::Current();
    return app && app->FrameRate().SkipEnabled();
}

void TgsGameStage::SetFrameSkipping(bool on) {
    if (Application* const app = Application::Current()) app->FrameRate().SetSkipEnabled(on);
}

void TgsGameStage::FillFontList(FontList& list) {
    const HWND window = CommandDeviceSettings()->MainWindow();
    const HDC dc = GetDC(window);
    if (!dc) return;
    list.Enumerate(dc, kFaceFilter, kJapaneseCharSet);
    ReleaseDC(window, dc);
}
