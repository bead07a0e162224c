// Doubles for the TGS frame's waits: a host whose frame function advances a FakeClock and plays
// the input scripted for that turn, services that record sounds, saves, questions and notices,
// and message windows, buttons and a part group whose reveals and clicks the test drives.
#pragma once

#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "framework/runtime/time_span.h"
#include "graphics/sprites/sprite.h"
#include "scenario/tgs/tgs_frame.h"
#include "scenario/tgs/tgs_screen_parts.h"
#include "scenario/tgs/tgs_wait_services.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_tgs_host.h"

namespace testsupport {

// What the player does during one turn (one frame).
struct TurnInput {
    // New presses of pointer buttons 0 and 1 this turn.
    bool pointer0 = false;
    bool pointer1 = false;
    std::int32_t x = 100;
    std::int32_t y = 100;
    std::int32_t edgeZone = 0;
    bool fastForward = false;
    bool menuShown = false;
    std::set<std::int32_t> triggered;  // action-map actions triggered this turn
    std::set<std::int32_t> keysPressed;  // key codes newly pressed
    std::set<std::int32_t> keysDown;
    // The mouse wheel this turn: 3 forward, 4 backward (the mouse's codes), 0 none.
    std::int32_t wheel = 0;
    std::int32_t partClicked = -1;  // the id the part group reports this turn
    // A part of the group (a bar button, a choice row) takes the turn's press of pointer button 0,
    // as the game's parts do with a press over them.
    bool pressOnPart = false;
};

class WaitServicesDouble : public TgsWaitServices {
public:
    explicit WaitServicesDouble(FakeClock& clock) : m_clock(clock) { settings.assign(256, 0); }

    TimePoint Now() override { return m_clock.Now(); }
    // The turn's presses: each goes to the first that takes it, as the game's devices do.
    bool TakePointerPress(std::int32_t button) override {
        bool* const press = button == 0 ? &input.pointer0 : button == 1 ? &input.pointer1 : nullptr;
        if (!press || !*press) return false;
        *press = false;
        ++pressesTaken;
        return true;
    }
    bool TakeActionPress(std::int32_t action) override {
        if (input.triggered.erase(action) == 0) return false;
        ++pressesTaken;
        return true;
    }
    bool TakeKeyPress(std::int32_t key) override {
        if (input.keysPressed.erase(key) == 0) return false;
        ++pressesTaken;
        return true;
    }
    bool WheelTurned(std::int32_t direction) override { return direction == input.wheel && input.wheel != 0; }
    bool KeyDown(std::int32_t key) override { return input.keysDown.count(key) != 0; }
    bool FastForwardKeyDown() override { return input.fastForward; }
    std::int32_t PointerEdgeZone() override { return input.edgeZone; }
    bool MenuShown() override { return input.menuShown; }
    void ShowCursor(bool show) override { cursorCalls.push_back(show); }
    void EnableMenuFeature(std::int32_t feature, bool enable) override {
        featureCalls.push_back({feature, enable});
        if (feature >= 0 && feature < 4) menuFeatures[feature] = enable;
    }

    std::uint8_t SettingByte(std::uint32_t index) override { return index < settings.size() ? settings[index] : 0; }
    std::uint32_t SettingWord(std::uint32_t index) override {
        std::uint32_t value = 0;
        if (index + 4 <= settings.size()) std::memcpy(&value, &settings[index], 4);
        return value;
    }
    void SetSettingWord(std::uint32_t index, std::uint32_t value) { std::memcpy(&settings[index], &value, 4); }
    bool SaveAllowed() override { return true; }
    bool LoadAllowed() override { return true; }
    bool TitleAllowed() override { return titleAllowed; }
    bool MenuFeatureEnabled(std::int32_t feature) override {
        return feature >= 0 && feature < 4 && menuFeatures[feature];
    }

    std::int32_t LoadVoice(const char* voice, const std::int32_t*) override {
        voicesLoaded.push_back(voice);
        return voiceSlot;
    }
    void SetChannelPan(std::int32_t channel, std::int32_t pan) override { pans[channel] = pan; }
    void PlayChannel(std::int32_t channel) override {
        played.push_back(channel);
        playing.insert(channel);
    }
    void StopChannel(std::int32_t channel) override {
        stopped.push_back(channel);
        playing.erase(channel);
    }
    bool ChannelPlaying(std::int32_t channel) override { return playing.count(channel) != 0; }
    bool BgmPlaying() override { return bgmPlaying; }
    void StartBgmDuck() override { ++ducks; }
    void PlayBgmTrack(std::int32_t track, TimeSpan fade, bool loop) override {
        bgmTracks.push_back({track, static_cast<std::int32_t>(fade.Ms()), loop});
    }
    bool KeepBgmOnCut() override { return keepBgm; }
    void PlaySystemSound(std::int32_t n) override { systemSounds.push_back(n); }
    void UnloadChannel(std::int32_t channel) override { unloaded.push_back(channel); }

    std::int32_t WriteSaveFile(std::int32_t bank, std::int32_t slot) override {
        saves.push_back({bank, slot});
        return saveResult;
    }
    std::int32_t NextSlot(std::int32_t bank) override { return bank == 10 ? 7 : 3; }
    std::int32_t FormatSaveSlotCaption(std::string* out, std::int32_t bank, std::int32_t slot) override {
        if (!saveExists) return 1;
        if (captionFails) return 3;
        *out = "CAPTION" + std::to_string(bank) + "/" + std::to_string(slot);
        return 0;
    }
    std::int32_t FormatSaveFileName(std::string* out, std::int32_t bank, std::int32_t slot) override {
        if (!saveExists) return 1;
        *out = "DATA" + std::to_string(bank) + std::to_string(slot) + ".SAV";
        return 0;
    }
    void SetPendingLoadFile(const char* path) override { pendingLoad = path; }
    std::int32_t TakeChoiceSnapshot() override { return snapshotResult; }
    bool HasChoiceSnapshot() override { return holdsSnapshot; }

    std::int32_t Ask(const char* text) override {
        questions.push_back(text);
        return answer;
    }
    std::int32_t AskOkCancel(const char* text, std::int32_t x, std::int32_t y) override {
        questions.push_back(text);
        questionPlaces.push_back({x, y});
        return answer;
    }
    void ShowNotice(const char* text, TimeSpan delay) override {
        notices.push_back(text ? text : "");
        noticeMs.push_back(delay.Ms());
    }

    void* StartCursorGlide(std::int32_t x, std::int32_t y, TimeSpan ms) override {
        glides.push_back({x, y});
        glideMs = ms.Ms();
        glideEnds = m_clock.Milliseconds() + ms.Ms();
        return &glideTask;
    }
    bool TaskAlive(bool second, void* task) override {
        return (task == &glideTask && m_clock.Milliseconds() < glideEnds) || (second && liveEffects.count(task) != 0);
    }
    void CancelTask(bool, void* task) override {
        cancelled.push_back(task);
        liveEffects.erase(task);
    }
    void CancelTasksOfKind(std::uint32_t kind) override { kindsCancelled.push_back(kind); }

    TurnInput input;
    // Presses the frame took.
    int pressesTaken = 0;
    std::vector<std::uint8_t> settings;
    bool titleAllowed = true;
    bool menuFeatures[4] = {true, true, true, true};
    std::int32_t voiceSlot = -1;
    std::map<std::int32_t, std::int32_t> pans;
    std::vector<std::int32_t> played;
    std::vector<std::int32_t> stopped;
    std::set<std::int32_t> playing;
    std::vector<std::string> voicesLoaded;
    bool bgmPlaying = false;
    int ducks = 0;
    struct BgmTrackCall {
        std::int32_t track;
        std::int32_t fadeMs;
        bool loop;
    };
    std::vector<BgmTrackCall> bgmTracks;
    bool keepBgm = false;
    std::vector<std::int32_t> systemSounds;
    std::vector<std::pair<std::int32_t, std::int32_t>> saves;
    std::int32_t saveResult = 0;
    bool saveExists = true;
    // The save is there but its caption cannot be read (a damaged file).
    bool captionFails = false;
    std::string pendingLoad;
    std::int32_t snapshotResult = 1;
    bool holdsSnapshot = false;
    std::vector<std::string> questions;
    std::int32_t answer = 1;
    // Where each OK/Cancel question was placed.
    std::vector<std::pair<std::int32_t, std::int32_t>> questionPlaces;
    std::vector<std::string> notices;
    std::vector<std::uint32_t> noticeMs;
    std::vector<bool> cursorCalls;
    // EnableMenuFeature's calls, and the channels unloaded.
    std::vector<std::pair<std::int32_t, bool>> featureCalls;
    std::vector<std::int32_t> unloaded;
    std::vector<std::pair<std::int32_t, std::int32_t>> glides;
    std::uint32_t glideMs = 0;
    std::uint32_t glideEnds = 0;
    int glideTask = 0;
    std::vector<void*> cancelled;
    // Tasks the second scheduler runs, as far as TaskAlive and CancelTask tell.
    std::set<void*> liveEffects;
    std::vector<std::uint32_t> kindsCancelled;

private:
    FakeClock& m_clock;
};

// A part (button, click catcher) that records its state.
class PartDouble : public TgsPartView {
public:
    // As the real buttons, the part shows itself through its sprite.
    void SetVisible(bool v) override {
        visible = v;
        sprite.SetVisible(v ? 1 : 0);
    }
    bool IsVisible() override { return visible; }
    void SetEnabled(bool e) override { enabled = e; }
    bool IsEnabled() override { return enabled; }
    void SetTooltip(const char* text) override { tooltip = text ? text : ""; }
    UiPart* Part() override { return nullptr; }
    void SetOpacity(std::uint8_t alpha) override { opacity = alpha; }
    // A sprite of its own, so that the bar's fade has something to work on.
    Sprite* PartSprite() override { return &sprite; }

    bool visible = false;
    bool enabled = true;
    std::string tooltip;
    std::uint8_t opacity = 255;
    Sprite sprite;
};

// A message window whose reveal runs until the test (or the frame) finishes it.
class WindowDouble : public TgsWindowView {
public:
    void SetVisible(bool v) override { visible = v; }
    bool IsVisible() override { return visible; }
    void SetEnabled(bool) override {}
    bool IsEnabled() override { return true; }
    void SetTooltip(const char*) override {}
    UiPart* Part() override { return nullptr; }
    void SetOpacity(std::uint8_t alpha) override { opacity = alpha; }
    Sprite* PartSprite() override { return nullptr; }
    bool SetNineSlice(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override { return true; }
    std::int32_t SetBackground(std::uint8_t mode, std::uint32_t colour, std::uint8_t alpha, bool redraw) override {
        backgrounds.push_back({mode, colour, alpha, redraw ? 1u : 0u});
        backgroundAlpha = alpha;
        return 0;
    }
    std::int32_t SetSkinImages(const char*, const char*, const char*, bool) override { return 0; }
    std::int32_t Create(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, Font*, Font*) override {
        return 0;
    }
    std::int32_t SetMargins(std::int32_t, std::int32_t, std::int32_t, std::int32_t, bool) override { return 0; }
    void SetFrame(TgsMessageFrame*) override {}
    std::int32_t SetFadeWidth(std::int32_t) override { return 0; }
    void SetAutoPlacement(std::uint8_t mode, std::int32_t x, std::int32_t y, std::int32_t left, std::int32_t,
                          std::int32_t, std::int32_t) override {
        placements.push_back({mode, x, y, left});
    }
    std::int32_t SetWaitCursor(CellImage*) override { return 0; }
    std::int32_t SetWaitCursorImage(Image* strip) override {
        cursorImage = strip;
        return 0;
    }
    void SetIndentChars(const char*) override {}
    std::int32_t Home(bool clear) override {
        homes += clear ? 1 : 0;
        return 0;
    }
    void SetWaitCursorAtEnd(bool on) override { cursorAtEnd = on; }
    // Windows that no test set up keep the cursor at the end, as the waits expect.
    bool WaitCursorAtEnd() override { return cursorAtEnd; }
    void Release() override {}
    std::int32_t RevealState() override { return revealing ? 2 : 0; }
    std::int32_t FinishReveal() override {
        const bool was = revealing;
        revealing = false;
        ++finishes;
        return was ? 1 : 0;
    }
    void ShowWaitCursor(bool on) override { waitCursor = on; }
    void DelayReveal(TimeSpan paused) override { delayed += paused.Ms(); }
    std::int32_t CharacterCount() override { return characters; }
    bool SelfSizing() override { return selfSizing; }
    bool HasText() override { return hasText; }
    void ClearText() override {
        hasText = false;
        ++textClears;
    }
    Image* Decoration() override { return decoration; }
    std::uint8_t BackgroundAlpha() override { return backgroundAlpha; }
    void ComposeFrame(bool, bool, bool) override { ++composes; }
    TgsMessageWindow* Window() override { return nullptr; }

    bool visible = false;
    bool revealing = false;
    int finishes = 0;
    bool waitCursor = false;
    std::uint32_t delayed = 0;
    std::int32_t characters = 0;
    Image* cursorImage = nullptr;
    std::uint8_t opacity = 255;
    bool cursorAtEnd = true;
    int homes = 0;
    // Placement and look: {mode, x, y, clamp left} and {mode, colour, alpha, redraw} per call.
    std::vector<std::vector<std::int64_t>> placements;
    std::vector<std::vector<std::uint32_t>> backgrounds;
    bool selfSizing = false;
    bool hasText = false;
    int textClears = 0;
    Image* decoration = nullptr;
    std::uint8_t backgroundAlpha = 255;
    int composes = 0;
};

class ChoiceListDouble : public TgsChoiceListView {
public:
    void SetVisible(bool v) override { visible = v; }
    bool IsVisible() override { return visible; }
    void SetEnabled(bool) override {}
    bool IsEnabled() override { return true; }
    void SetTooltip(const char*) override {}
    UiPart* Part() override { return nullptr; }
    void SetOpacity(std::uint8_t alpha) override { opacity = alpha; }
    Sprite* PartSprite() override { return nullptr; }
    std::int32_t Create(std::int32_t, std::int32_t, std::int32_t, std::int32_t, Font*) override { return 0; }
    std::int32_t SetFacesFromFiles(std::int32_t, bool, const char*) override { return 0; }
    void SetTextColours(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override {}
    void SetEdgeColours(const std::uint32_t[4][2]) override {}
    void SetMargins(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    void SetTextOffset(std::int32_t, std::int32_t) override {}
    void SetId(std::int32_t) override {}
    void ClearItems() override {
        items.clear();
        values.clear();
    }
    void SetFlagTarget(BitArray* flags, std::int32_t base) override {
        flagArray = flags;
        flagBase = base;
    }
    void SetMarkRead(bool on) override { markRead = on; }
    std::int32_t AddItem(const char* text, bool disabled, std::int32_t value) override {
        items.push_back({text ? text : "", disabled});
        values.push_back(value);
        return 0;
    }
    std::int32_t RowCount() override { return static_cast<std::int32_t>(items.size()); }
    Sprite* RowSprite(std::int32_t) override { return nullptr; }
    std::int32_t SetRowState(std::int32_t row, std::int32_t state) override {
        rowStates[row] = state;
        return 0;
    }
    bool GetRowPointerPosition(std::int32_t row, std::int32_t* x, std::int32_t* y) override {
        if (row < 0 || row >= static_cast<std::int32_t>(items.size())) return false;
        *x = 300;
        *y = 200 + 40 * row;
        return true;
    }
    void Release() override {}

    bool visible = false;
    std::uint8_t opacity = 255;
    std::vector<std::pair<std::string, bool>> items;
    std::vector<std::int32_t> values;
    std::map<std::int32_t, std::int32_t> rowStates;
    BitArray* flagArray = nullptr;
    std::int32_t flagBase = 0;
    bool markRead = true;
};

// The part group: reports the turn's scripted click and the turn's pointer position.
class PartGroupDouble : public TgsPartGroupView {
public:
    explicit PartGroupDouble(WaitServicesDouble& services) : m_services(services) {}
    std::int32_t InsertPart(TgsPartView*, std::int32_t) override { return 0; }
    void Clear() override {}
    std::int32_t Poll(std::uint32_t) override {
        ++polls;
        if (m_services.input.pressOnPart) m_services.input.pointer0 = false;
        return m_services.input.partClicked;
    }
    void ResetPointer() override { ++resets; }
    void GetCursorPos(std::int32_t* x, std::int32_t* y) override {
        *x = m_services.input.x;
        *y = m_services.input.y;
    }
    std::int32_t PushState() override {
        ++pushes;
        return 0;
    }
    std::int32_t PopState() override {
        if (pushes == pops) return 1;
        ++pops;
        return 0;
    }
    std::int32_t FocusPart(TgsPartView*) override { return 0; }

    int polls = 0;
    int resets = 0;
    int pushes = 0;
    int pops = 0;

private:
    WaitServicesDouble& m_services;
};

// A fake host whose frame function advances the clock by 16 ms and puts turn k's input in place
// (turns past the script have no input); `onTurn` runs after that, for tests that act mid-wait.
class TurnHost : public FakeTgsHost {
public:
    TurnHost() : services(clock) {}
    int RunFrame() override {
        clock.AdvanceMs(16);
        const std::size_t turn = static_cast<std::size_t>(frames);
        services.input = turn < turns.size() ? turns[turn] : TurnInput{};
        // A press on a part is taken while the frame runs its parts, before any wait looks.
        if (services.input.pressOnPart) services.input.pointer0 = false;
        if (onTurn) onTurn(frames);
        return FakeTgsHost::RunFrame();
    }
    TgsWaitServices* WaitServices() override { return &services; }
    // A variable table of {address, bytes} in place of the arrays' (when not empty).
    std::uint32_t VariableCount() override {
        return variableTable.empty() ? FakeTgsHost::VariableCount() : static_cast<std::uint32_t>(variableTable.size());
    }
    bool Variable(std::uint32_t index, std::uint32_t* address, std::uint32_t* bytes) override {
        if (variableTable.empty()) return FakeTgsHost::Variable(index, address, bytes);
        if (index >= variableTable.size()) return false;
        *address = variableTable[index].first;
        *bytes = variableTable[index].second;
        return true;
    }

    FakeClock clock{1000};
    WaitServicesDouble services;
    std::vector<TurnInput> turns;
    std::function<void(int)> onTurn;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> variableTable;
};

}  // namespace testsupport
