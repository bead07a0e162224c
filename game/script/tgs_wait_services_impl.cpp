/*
 * Answers what a TGS frame asks while it waits: the time, key and mouse presses, menu features,
 * settings, sounds, save slots, questions to the player and running tasks. The object keeps
 * nothing but the engine reference. Input, settings and schedulers are fetched from the current
 * application on every call, and without one the answer is false, 0 or nothing done; sound
 * channels, save files and snapshots go through the engine. A task from StartCursorGlide is a bare
 * handle that goes back to TaskAlive or CancelTask with the flag of its scheduler.
 */
#include "game/script/tgs_wait_services_impl.h"

#include <cstring>

#include "framework/input/action_map.h"
#include "framework/input/input_manager.h"
#include "framework/input/keyboard_device.h"
#include "framework/input/mouse_device.h"
#include "framework/interfaces/task_scheduling.h"
#include "framework/runtime/clock.h"
#include "framework/runtime/time_span.h"
#include "game/app/application.h"
#include "game/commands/app_routines.h"
#include "game/commands/command_services.h"
#include "game/commands/input_commands.h"
#include "game/commands/sound_routines.h"
#include "game/save/save_slots.h"
#include "game/script/script_engine.h"
#include "scenario/text/game_message_box.h"

namespace {

// Button sets of the game's box: 1 OK and Cancel, 2 Yes and No.
constexpr std::uint32_t kOkCancelBox = 1;
constexpr std::uint32_t kYesNoBox = 2;

Application* App() { return Application::Current(); }

KeyboardDevice* Keyboard() {
    Application* const app = App();
    return app ? app->Input().Keyboard() : nullptr;
}

bool FeatureOn(std::uint32_t feature) {
    Application* const app = App();
    // Without an application each feature counts as off.
    return app && app->Feature(feature) != 0;
}

InputDevice* Mouse() {
    Application* const app = App();
    return app ? app->Input().Mouse() : nullptr;
}

TaskScheduler* Scheduler(bool second) {
    Application* const app = App();
    if (!app) return nullptr;
    // A task is known only to the scheduler it was put on, so the flag must match: true for the
    // layer scheduler, false for the sound scheduler.
    return second ? &app->LayerScheduler() : &app->SoundScheduler();
}

}  // namespace

TimePoint TgsGameWaitServices::Now() {
    Application* const app = Application::Current();
    return (app ? app->FrameClock() : SystemClock()).Now();
}

bool TgsGameWaitServices::TakePointerPress(std::int32_t button) {
    InputDevice* const mouse = Mouse();
    // A press is taken, not just read, and only buttons 0 and 1 can be. The range test comes
    // before the cast to a byte, which would turn 256 into button 0.
    return mouse && (button == 0 || button == 1) && mouse->TakePress(static_cast<std::uint8_t>(button));
}

bool TgsGameWaitServices::TakeActionPress(std::int32_t action) {
    Application* const app = App();
    return app && app->Actions() && app->Actions()->TakePress(action);
}

bool TgsGameWaitServices::TakeKeyPress(std::int32_t key) {
    KeyboardDevice* const keyboard = Keyboard();
    // Keys run from 0 to 255; unchecked, -1 would be cut to key 255.
    return keyboard && key >= 0 && key < 256 && keyboard->TakePress(static_cast<std::uint8_t>(key));
}

// The wheel reports a turn for every poll it turned in: a roll scrolls on while it lasts.
bool TgsGameWaitServices::WheelTurned(std::int32_t direction) {
    InputDevice* const mouse = Mouse();
    // The directions are themselves button numbers of the mouse device; other values answer false.
    return mouse && (direction == 3 || direction == 4) && mouse->IsDown(static_cast<std::uint8_t>(direction));
}

bool TgsGameWaitServices::KeyDown(std::int32_t key) {
    KeyboardDevice* const keyboard = Keyboard();
    return keyboard && keyboard->IsDown(static_cast<std::uint8_t>(key));
}

bool TgsGameWaitServices::FastForwardKeyDown() { return CmdIsFastForwardKeyDown(nullptr) != 0; }

std::int32_t TgsGameWaitServices::PointerEdgeZone() {
    Application* const app = App();
    return app ? app->edgeZone : 0;
}

bool TgsGameWaitServices::MenuShown() {
    Application* const app = App();
    return app && app->menuShown != 0;
}

// The cursor that a click wait hides.
void TgsGameWaitServices::ShowCursor(bool show) {
    if (Application* const app = App()) app->ShowCursor(show);
}

std::uint8_t TgsGameWaitServices::SettingByte(std::uint32_t index) {
    Application* const app = App();
    return app && index < SettingsFiles::kAppCfgBlockSize ? app->AppCfg().bytes[index] : 0;
}

std::uint32_t TgsGameWaitServices::SettingWord(std::uint32_t index) {
    Application* const app = App();
    std::uint32_t value = 0;
    // Four bytes are read from index on, so the last valid index is the block size less 4. They
    // are copied because index need not be a multiple of 4. The low byte comes first: bytes 2C 01
    // 00 00 give 300.
    if (app && index <= SettingsFiles::kAppCfgBlockSize - 4) std::memcpy(&value, app->AppCfg().bytes + index, 4);
    return value;
}

// Saving, loading and the return to the title follow the application's menu features, which the
// script switches (all three off until it does).
bool TgsGameWaitServices::SaveAllowed() { return FeatureOn(kFeatureSave); }
bool TgsGameWaitServices::LoadAllowed() { return FeatureOn(kFeatureLoad); }
bool TgsGameWaitServices::TitleAllowed() { return FeatureOn(kFeatureReturnToTitle); }

bool TgsGameWaitServices::MenuFeatureEnabled(std::int32_t feature) {
    // Negative values are refused while still signed; as an unsigned number -1 would be
    // 4294967295. kFeatureCount itself is already out of range.
    return feature >= 0 && feature < static_cast<std::int32_t>(kFeatureCount) &&
           FeatureOn(static_cast<std::uint32_t>(feature));
}

std::int32_t TgsGameWaitServices::LoadVoice(const char* voice, const std::int32_t characters[5]) {
    std::uint32_t list[5];
    // The conversion keeps the bits, so a -1 among the five reaches PlayVoice as 4294967295.
    for (int i = 0; i < 5; ++i) list[i] = static_cast<std::uint32_t>(characters[i]);
    return PlayVoice(6, voice, 5, list, 5);
}

void TgsGameWaitServices::SetChannelPan(std::int32_t channel, std::int32_t pan) {
    m_engine.Sound().SetChannelPan(channel, pan);
}

void TgsGameWaitServices::PlayChannel(std::int32_t channel) { m_engine.Sound().PlayChannel(channel, false); }

void TgsGameWaitServices::StopChannel(std::int32_t channel) { m_engine.Sound().StopChannel(channel); }

void TgsGameWaitServices::UnloadChannel(std::int32_t channel) { m_engine.Sound().UnloadChannel(channel); }

void TgsGameWaitServices::EnableMenuFeature(std::int32_t feature, bool enable) {
    Application* const app = App();
    if (app && feature >= 0) app->EnableMenuItem(static_cast<std::uint32_t>(feature), enable);
}

bool TgsGameWaitServices::ChannelPlaying(std::int32_t channel) { return m_engine.Sound().IsChannelPlaying(channel); }

bool TgsGameWaitServices::BgmPlaying() { return m_engine.Sound().IsBgmPlaying(); }

void TgsGameWaitServices::StartBgmDuck() { ::StartBgmDuck(6, nullptr); }

// Without the :: the method would call itself without end, as the bare name finds the member
// first.
void TgsGameWaitServices::PlayBgmTrack(std::int32_t track, TimeSpan fade, bool loop) {
    ::PlayBgmTrack(track, fade, loop);
}

// The application has no switch that keeps the music through a cut-short fade wait.
bool TgsGameWaitServices::KeepBgmOnCut() { return false; }

// The system sounds are channels 0-3 of the sound manager, played once.
void TgsGameWaitServices::PlaySystemSound(std::int32_t n) {
    // Other numbers are ignored, so this cannot start a channel outside the four, such as the
    // voice's 6.
    if (n >= 0 && n <= 3) m_engine.Sound().PlayChannel(n, false);
}

std::int32_t TgsGameWaitServices::WriteSaveFile(std::int32_t bank, std::int32_t slot) {
    return m_engine.WriteSaveFile(bank, slot);
}

std::int32_t TgsGameWaitServices::NextSlot(std::int32_t bank) { return m_engine.Saves().NextQuickSlot(bank); }

// The caption heads the quick-load question: the title on one line, the date on the next.
std::int32_t TgsGameWaitServices::FormatSaveSlotCaption(std::string* out, std::int32_t bank, std::int32_t slot) {
    constexpr std::int32_t kLineBreak = 1;
    return m_engine.Saves().FormatSaveSlotCaption(out, bank, slot, kLineBreak);
}

std::int32_t TgsGameWaitServices::FormatSaveFileName(std::string* out, std::int32_t bank, std::int32_t slot) {
    return m_engine.Saves().FormatSaveFileName(out, bank, slot);
}

// The :: matters here as in PlayBgmTrack: the bare name would be this method again.
void TgsGameWaitServices::SetPendingLoadFile(const char* path) { ::SetPendingLoadFile(path); }

std::int32_t TgsGameWaitServices::TakeChoiceSnapshot() { return m_engine.TakeChoiceSnapshot(); }

bool TgsGameWaitServices::HasChoiceSnapshot() { return m_engine.HasChoiceSnapshot(); }

// A Yes/No box of the game centred on the screen with the pointer on Yes; without a display to
// show it on, the framework's yes/no box, which cannot report a quit.
std::int32_t TgsGameWaitServices::Ask(const char* text) {
    const std::int32_t answer = GameMessageBox::Box(0)->Show(kYesNoBox, text, -1, -1, 0, nullptr);
    // The box answers -2 when it has no display; each other answer, a quit included, goes back
    // unchanged.
    if (answer != -2) return answer;
    Application* const app = App();
    if (!app) return 0;
    return app->AskYesNo(text, 3, nullptr, nullptr) ? 1 : 0;
}

std::int32_t TgsGameWaitServices::AskOkCancel(const char* text, std::int32_t x, std::int32_t y) {
    const std::int32_t answer = GameMessageBox::Box(0)->Show(kOkCancelBox, text, x, y, 0, nullptr);
    // The fallback below ignores x and y and offers Yes and No: Yes comes back as 1, No as 0.
    if (answer != -2) return answer;
    Application* const app = App();
    if (!app) return 0;
    return app->AskYesNo(text, 3, nullptr, nullptr) ? 1 : 0;
}

void TgsGameWaitServices::ShowNotice(const char* text, TimeSpan delay) {
    GameMessageBox::Box(0)->ShowNotice(text, delay);
}

void* TgsGameWaitServices::StartCursorGlide(std::int32_t x, std::int32_t y, TimeSpan ms) {
    CursorGlidePort* const glide = Services().glide;
    // Null covers three cases: no glide port, the setting switched off, or a start that did not
    // return 0. The caller then has no task to wait for.
    if (!glide || !glide->GlideSettingOn()) return nullptr;
    ScheduledTask* task = nullptr;
    return glide->StartGlide(x, y, ms, 0, &task) == 0 ? task : nullptr;
}

bool TgsGameWaitServices::TaskAlive(bool secondScheduler, void* task) {
    TaskScheduler* const scheduler = Scheduler(secondScheduler);
    // Without a scheduler the task counts as gone, so a wait that polls for its end does not hang.
    return scheduler && scheduler->Contains(task);
}

void TgsGameWaitServices::CancelTask(bool secondScheduler, void* task) {
    if (TaskScheduler* const scheduler = Scheduler(secondScheduler)) scheduler->Cancel(task);
}

void TgsGameWaitServices::CancelTasksOfKind(std::uint32_t kind) {
    // Only the layer scheduler is swept; tasks of the same kind on the sound scheduler run on.
    if (TaskScheduler* const scheduler = Scheduler(true)) scheduler->CancelKind(static_cast<std::int32_t>(kind));
}
