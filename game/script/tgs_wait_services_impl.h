// The game program's side of the TGS frame's wait services: the application's clock, input and
// action map, APP_CFG's block, the script engine's sound manager, voice table and save slots,
// the cursor glide and the two schedulers. The script engine's TGS host owns one.
//
// Notices and questions go to the game's message box 0. The mouse cursor is the application's,
// and saving, loading and the return to the title are allowed while the application's menu
// features for them are on.
#pragma once

#include "framework/runtime/time_span.h"
#include "scenario/tgs/tgs_wait_services.h"

class ScriptEngine;

class TgsGameWaitServices : public TgsWaitServices {
public:
    explicit TgsGameWaitServices(ScriptEngine& engine) : m_engine(engine) {}

    TimePoint Now() override;
    bool TakePointerPress(std::int32_t button) override;
    bool TakeActionPress(std::int32_t action) override;
    bool TakeKeyPress(std::int32_t key) override;
    bool WheelTurned(std::int32_t direction) override;
    bool KeyDown(std::int32_t key) override;
    bool FastForwardKeyDown() override;
    std::int32_t PointerEdgeZone() override;
    bool MenuShown() override;
    void ShowCursor(bool show) override;
    void EnableMenuFeature(std::int32_t feature, bool enable) override;
    std::uint8_t SettingByte(std::uint32_t index) override;
    std::uint32_t SettingWord(std::uint32_t index) override;
    bool SaveAllowed() override;
    bool LoadAllowed() override;
    bool TitleAllowed() override;
    bool MenuFeatureEnabled(std::int32_t feature) override;
    std::int32_t LoadVoice(const char* voice, const std::int32_t characters[5]) override;
    void SetChannelPan(std::int32_t channel, std::int32_t pan) override;
    void PlayChannel(std::int32_t channel) override;
    void StopChannel(std::int32_t channel) override;
    bool ChannelPlaying(std::int32_t channel) override;
    bool BgmPlaying() override;
    void StartBgmDuck() override;
    void PlayBgmTrack(std::int32_t track, TimeSpan fade, bool loop) override;
    bool KeepBgmOnCut() override;
    void PlaySystemSound(std::int32_t n) override;
    void UnloadChannel(std::int32_t channel) override;
    std::int32_t WriteSaveFile(std::int32_t bank, std::int32_t slot) override;
    std::int32_t NextSlot(std::int32_t bank) override;
    std::int32_t FormatSaveSlotCaption(std::string* out, std::int32_t bank, std::int32_t slot) override;
    std::int32_t FormatSaveFileName(std::string* out, std::int32_t bank, std::int32_t slot) override;
    void SetPendingLoadFile(const char* path) override;
    std::int32_t TakeChoiceSnapshot() override;
    bool HasChoiceSnapshot() override;
    std::int32_t Ask(const char* text) override;
    std::int32_t AskOkCancel(const char* text, std::int32_t x, std::int32_t y) override;
    void ShowNotice(const char* text, TimeSpan delay) override;
    void* StartCursorGlide(std::int32_t x, std::int32_t y, TimeSpan ms) override;
    bool TaskAlive(bool secondScheduler, void* task) override;
    void CancelTask(bool secondScheduler, void* task) override;
    void CancelTasksOfKind(std::uint32_t kind) override;

private:
    ScriptEngine& m_engine;
};
