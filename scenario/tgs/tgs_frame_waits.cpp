// The frame's waits: the timed waits, the skip and auto modes, the click wait after a message
// with its voice, and the choice wait. Every wait calls the host's frame function once per turn
// and reads the pointer, keys and clock the services report for that frame.
#include <cstring>

#include "framework/runtime/time_span.h"
#include "scenario/tgs/tgs_frame.h"

#include <algorithm>

#include "effects/interfaces/sprite_motions.h"
#include "framework/interfaces/task_scheduling.h"
#include "framework/sound/sound_manager.h"
#include "graphics/interfaces/screen_buffer.h"
#include "graphics/sprites/sprite.h"
#include "scenario/tgs/tgs_screen_parts.h"
#include "scenario/tgs/tgs_wait_services.h"

namespace {

// How long GlideCursorTo lets the pointer travel; its wait ends when the glide task does, not by
// this span.
constexpr TimeSpan kGlide = TimeSpan::Of<140>();
// The channel the message voice is panned, played, watched and stopped on.
constexpr std::int32_t kVoiceChannel = 6;
// The history shows text only once it holds more than this many entries.
constexpr std::int32_t kHistoryButtonEntries = 1;
// The scheduler kind of the choice motion tasks.
constexpr std::uint32_t kChoiceMotionKind = 12004;
// The other choices take this long to move onto the one taken.
constexpr TimeSpan kChoiceMove = TimeSpan::Of<400>();
// The first part id of the choice list's rows.
// Op 13 shows at most this many choices.
constexpr std::int32_t kMaxChoices = 8;
// Settings word 32: the pause after the voice in the voice mode, and after the characters' time
// in the auto mode; the settings' default stands in for a word the span refuses.
constexpr std::uint32_t kMessagePauseWord = 32;
constexpr TimeSpan kDefaultMessagePause = TimeSpan::Of<1000>();

}  // namespace

// Without wait services each setting reads as 0, so the code behind a setting takes its "off"
// branch.
std::uint8_t TgsFrame::SettingByte(std::uint32_t index) { return m_waits ? m_waits->SettingByte(index) : 0; }

// False means the host's frame function returned 0. The waits here then give up at once, with -1
// as their result, instead of going round again.
bool TgsFrame::Turn() {
    // Before the frame, whose part group draws the tooltips.
    if (m_screenServices && m_screen) m_screenServices->FollowScreen(m_screen);
    return m_host.RunFrame() != 0;
}

// Unless the parts were given from outside, they are looked up anew on each call, so a part made
// or removed since the last call is seen. The result refers to a member that the next call
// overwrites: keep a pointer taken from it, not the reference, across calls.
const TgsFrame::WaitParts& TgsFrame::Parts() {
    if (m_partsGiven) return m_parts;
    m_parts = WaitParts();
    for (std::int32_t i = 0; i < kWindowCount; ++i) m_parts.windows[i] = WindowView(i);
    for (std::int32_t n = 0; n < kButtonCount; ++n) m_parts.buttons[n] = Button(n);
    m_parts.choices = ChoiceList();
    m_parts.clickCatcher = ClickCatcher();
    m_parts.group = m_builder ? &m_builder->Group() : nullptr;
    return m_parts;
}

// ---- timed waits ----

std::int32_t TgsFrame::WaitMs(TimeSpan ms, bool cuttable) {
    // Skipping counts as a wait cut short (1) and runs no frame at all. Otherwise the result is 0
    // when the time ran out and -1 when the frame function stopped.
    if (m_modes.skipMode || m_modes.settingSkip) return 1;
    if (!m_waits) return 0;
    // WaitMs and WaitMsUncut share stopwatch 0 and set it on entry; stopwatch 1 belongs to the
    // auto and voice modes, so a timed wait does not disturb them.
    m_stopwatch[0] = m_waits->Now();
    while (!m_waits->Now().Since(m_stopwatch[0]).Reached(ms)) {
        if (!Turn()) return -1;
        // The fast-forward key cuts the wait whatever the settings say; a press does so only with
        // setting 191, and without it the press is not even asked for.
        if (cuttable && (m_waits->FastForwardKeyDown() ||
                         (SettingByte(191) && (m_waits->TakePointerPress(0) || m_waits->TakeActionPress(4))))) {
            return 1;
        }
    }
    return 0;
}

// Neither the skip modes nor input shorten this wait: it ends by the clock, or with -1 when a
// frame fails.
std::int32_t TgsFrame::WaitMsUncut(TimeSpan ms) {
    if (!m_waits) return 0;
    m_stopwatch[0] = m_waits->Now();
    while (!m_waits->Now().Since(m_stopwatch[0]).Reached(ms)) {
        if (!Turn()) return -1;
    }
    return 0;
}

std::int32_t TgsFrame::WaitTaskDone(void** taskVariable, bool secondScheduler, bool cuttable) {
    if (!taskVariable || !*taskVariable || !m_waits) return 0;
    for (;;) {
        // Asked before a frame is run, so a task that is already gone costs no turn. It also comes
        // before the input test: a task that finished by itself gives 0 even if a press arrived in
        // the same turn.
        if (!m_waits->TaskAlive(secondScheduler, *taskVariable)) {
            *taskVariable = nullptr;
            return 0;
        }
        // The caller's variable is cleared on both ways out that end the task, so it does not keep
        // a dead handle. On -1 it is left as it was.
        if (cuttable && WaitCutShort()) {
            m_waits->CancelTask(secondScheduler, *taskVariable);
            *taskVariable = nullptr;
            return 1;
        }
        if (!Turn()) return -1;
    }
}

std::int32_t TgsFrame::GlideCursorTo(std::int32_t x, std::int32_t y) {
    if (!m_waits) return 0;
    ShowHiddenCursor();
    void* glide = m_waits->StartCursorGlide(x, y, kGlide);
    // The glide can't be cut, so the result is 0 or -1. A glide that did not start leaves null
    // here, which WaitTaskDone takes as done.
    return WaitTaskDone(&glide, false, false);
}

bool TgsFrame::IsSkipRequested(std::uint32_t flags) {
    // With input inactive the answer is no before any press is taken. Bit 1 of the flags asks for
    // presses, bit 2 for setting 3 or the fast-forward key; 3 asks for both.
    if (!m_modes.inputActive || !m_waits) return false;
    if ((flags & 1) && SettingByte(191) && (m_waits->TakePointerPress(0) || m_waits->TakeActionPress(4))) return true;
    if ((flags & 2) && (SettingByte(3) || m_waits->FastForwardKeyDown())) return true;
    return false;
}

// ---- modes ----

std::int32_t TgsFrame::StopSkip() {
    // Noted before the flags are cleared, because the button and the result depend on it. A skip
    // that came from the settings alone is ended too, but leaves button 5 alone and reports 0.
    const bool wasOn = m_modes.skipMode != 0;
    m_modes.settingSkip = 0;
    m_modes.skipMode = 0;
    // Only a button the skip switched on goes back: a button op 12 disabled stays disabled.
    if (wasOn) SetButtonState(5, 1);
    return wasOn ? 1 : 0;
}

void TgsFrame::SetAutoMode(bool on) {
    m_modes.autoMode = on ? 1 : 0;
    // A cursor image that failed to load leaves the windows' cursors as they are.
    if (Image* cursor = CursorImage(on ? 1 : 0)) {
        for (TgsWindowView* window : Parts().windows) {
            if (window) window->SetWaitCursorImage(cursor);
        }
    }
    // State 2 is an enabled button that is switched on, 1 an enabled one that is off, 0 a disabled
    // one.
    SetButtonState(6, on ? 2 : 1);
    // MessageTimeUp measures from this stopwatch; restarting it keeps the time before the switch
    // from counting towards the line.
    if (m_waits) m_stopwatch[1] = m_waits->Now();
}

// Read text goes by settings 26 to 28, unread text by 24 and 25, and only read text can switch the
// skip on here. A speed of 0 is returned as 1, because 0 is the answer for the other cases: with
// 28, 26 and 27 all 0, read text gives 1.
std::int32_t TgsFrame::CheckSettingSkip() {
    m_modes.settingSkip = 0;
    if (m_modes.textRead) {
        if (SettingByte(28)) {
            m_modes.settingSkip = 1;
            return 0;
        }
        if (SettingByte(26)) return 0;
        const std::uint8_t speed = SettingByte(27);
        return speed ? speed : 1;
    }
    if (SettingByte(24)) return 0;
    const std::uint8_t speed = SettingByte(25);
    return speed ? speed : 1;
}

void TgsFrame::SetButtonState(std::int32_t n, std::int32_t state) {
    if (n < 0 || n >= 10) return;
    // Kept even when the button's part is absent, so that ButtonState still has an answer then.
    m_buttonStates[n] = state;
    if (TgsPartView* button = Parts().buttons[n]) button->SetEnabled(state != 0);
}

std::int32_t TgsFrame::ButtonState(std::int32_t n) {
    if (n < 0 || n >= 10) return 0;
    // The screen set-up enables and disables the buttons itself: the part has the last word.
    if (TgsPartView* button = Parts().buttons[n]) {
        if (!button->IsEnabled()) return 0;
        // For an enabled part the recorded state only tells "on" from "off": a recorded 0 reads as
        // 1 here.
        return m_buttonStates[n] == 2 ? 2 : 1;
    }
    return m_buttonStates[n];
}

// ---- pointer, bar and window timers ----

bool TgsFrame::UpdateBarByPointer() {
    bool moved = false;
    // Starting from the last known position means that without a part group nothing counts as a
    // move.
    std::int32_t x = m_pointerX;
    std::int32_t y = m_pointerY;
    if (Parts().group) Parts().group->GetCursorPos(&x, &y);
    if (x != m_pointerX || y != m_pointerY) {
        ShowHiddenCursor();
        m_pointerX = x;
        m_pointerY = y;
        moved = true;
    }
    // With setting 11 the bar follows the pointer: y = 549 hides it, y = 550 shows it. Without the
    // setting a hidden bar is brought back on the next call.
    if (SettingByte(11)) {
        if (y < 550 && BarShown()) SetBarVisible(false, true);
        else if (y >= 550 && !BarShown()) SetBarVisible(true, true);
    } else if (!BarShown()) {
        SetBarVisible(true, false);
    }
    return moved;
}

void TgsFrame::ResetPointerTracking() {
    if (Parts().group) Parts().group->ResetPointer();
    // No real position is expected to equal this pair, so the next reading counts as a move and
    // shows a hidden cursor again.
    m_pointerX = -1;
    m_pointerY = -1;
}

void TgsFrame::PauseWindowTimers() {
    ShowHiddenCursor();
    // The start of the pause; ResumeWindowTimers turns it into a length. The separate flag tells
    // whether a note exists, since a time of 0 can be a valid one.
    m_windowTimerNote = m_waits ? m_waits->Now() : TimePoint::FromClock(0);
    m_windowTimersNoted = true;
}

void TgsFrame::ResumeWindowTimers() {
    if (m_windowTimersNoted && m_waits) {
        // Each window's reveal is put off by the length of the pause, so no text comes out in a
        // rush afterwards: noted at 10000 and resumed at 12500, it is delayed by 2500.
        const TimeSpan paused = m_waits->Now().Since(m_windowTimerNote).AsSpan();
        for (TgsWindowView* window : Parts().windows) {
            if (window) window->DelayReveal(paused);
        }
    }
    // Dropped even when nothing was delayed, so a second resume without a new pause does not shift
    // the windows again.
    m_windowTimersNoted = false;
    ResetPointerTracking();
    StopSkip();
}

// ---- the voice of a message ----

std::int32_t TgsFrame::VoicePan(std::int32_t x) {
    // Maps x from 0 to 1024 onto -5000 to 5000 and clamps beyond. With x = 256 the result is 2500
    // - 5000 = -2500, with 512 it is 0, and with 768 it is (3840000 - 2560000) / 512 = 2500.
    if (x <= 0) return -5000;
    if (x < 512) return x * 5000 / 512 - 5000;
    if (x < 1024) return (x * 5000 - 2560000) / 512;
    return 5000;
}

void TgsFrame::VoiceSlots(std::int32_t characters[5]) {
    for (std::int32_t i = 0; i < 5; ++i) {
        const SpriteSlot* slot = GetSlot(i, 0, 0);
        // An absent slot is marked -1, so each index still matches its slot and the index
        // LoadVoice returns can be handed to VoiceSlotX.
        characters[i] = slot ? slot->character : -1;
    }
}

std::int32_t TgsFrame::VoiceSlotX(std::int32_t slot) {
    const SpriteSlot* front = GetSlot(slot, 0, 0);
    return front ? front->x : 0;
}

void TgsFrame::PlayMessageVoice() {
    if (m_waitVoice.empty() || !SettingByte(86) || !m_waits) return;
    std::int32_t characters[5];
    VoiceSlots(characters);
    const std::int32_t slot = m_waits->LoadVoice(m_waitVoice.c_str(), characters);
    // Below -1 nothing is played, and since m_voiceStarted stays false, StopVoice has nothing to
    // do later. A result of -1 still plays, in the centre.
    if (slot < -1) return;
    // The voice comes from where the slot stands only if a slot was found and setting 110 is on;
    // otherwise the pan is 0.
    const std::int32_t pan = slot >= 0 && SettingByte(110) ? VoicePan(VoiceSlotX(slot)) : 0;
    m_waits->SetChannelPan(kVoiceChannel, pan);
    m_waits->PlayChannel(kVoiceChannel);
    m_voiceStarted = true;
    if (SettingByte(109) && m_waits->BgmPlaying()) m_waits->StartBgmDuck();
    // The voice mode hides the windows while the voice runs, and state 1 makes MessageTimeUp wait
    // for its end. The hidden text must be finished as well: ClickWait does not get to
    // MessageTimeUp while a window is still revealing.
    if (SettingByte(112)) {
        m_voiceModeState = 1;
        for (TgsWindowView* window : Parts().windows) {
            if (window) window->SetVisible(false);
        }
        FinishViewReveals();
    }
}

void TgsFrame::StopVoice(bool ifSetting) {
    if (!m_voiceStarted) return;
    if (ifSetting && SettingByte(108) && m_waits) m_waits->StopChannel(kVoiceChannel);
    // Cleared even if the channel was left playing, so the voice is let go once and a second call
    // does nothing.
    m_voiceStarted = false;
}

// ---- the click wait ----

bool TgsFrame::AnyWindowRevealing() {
    for (TgsWindowView* window : Parts().windows) {
        if (window && window->RevealState() != 0) return true;
    }
    return false;
}

// Goes through all windows, not just the current one, and tells whether there was anything to
// finish; ClickEndsWait uses that to decide whether a click has been spent.
bool TgsFrame::FinishViewReveals() {
    bool finished = false;
    for (TgsWindowView* window : Parts().windows) {
        if (window && window->RevealState() != 0) {
            window->FinishReveal();
            finished = true;
        }
    }
    return finished;
}

TgsWindowView* TgsFrame::CurrentWindowView() {
    return m_currentWindow >= 0 && m_currentWindow < kWindowCount ? Parts().windows[m_currentWindow] : nullptr;
}

void TgsFrame::AfterReading(std::int32_t mode) {
    // Mode 0 is the wait ShowChoices uses to bring out text before a choice list; its window keeps
    // its look.
    if (mode == 0) return;
    if (TgsWindowView* window = CurrentWindowView()) window->ShowWaitCursor(false);
    ApplyUserSettings(false, false, true, true, true);
}

void TgsFrame::RecordSceneSnapshot() {
    const BackgroundLayer& layer = Background(0);
    HistoryBackground background;
    // A background without a name is handed on as null rather than as an empty string.
    background.name = layer.name[0] ? layer.name : nullptr;
    HistoryLayerFields& fields = background.fields;
    fields.colour = layer.colour;
    fields.frozen = layer.frozen;
    fields.filter = layer.filter;
    fields.flipH = layer.flipH;
    fields.flipV = layer.flipV;
    fields.letterbox = layer.letterbox;
    fields.blur = layer.blur;
    fields.x = layer.x;
    fields.y = layer.y;
    for (int i = 0; i < 4; ++i) fields.rect[i] = layer.rect[i];
    fields.zoom = layer.zoom;
    fields.angle = layer.angle;
    // The front page's slots of each group; a slot shows when it has a sprite.
    HistorySlot groups[3][SlotGroup::kMaxSlots];
    for (std::int32_t g = 0; g < 3; ++g) {
        const SlotGroup& group = m_slotGroups[g];
        for (std::int32_t i = 0; i < group.count && i < SlotGroup::kMaxSlots; ++i) {
            const SpriteSlot* slot = group.pages[i];
            if (!slot) continue;
            HistorySlot& out = groups[g][i];
            out.name = slot->name;
            // The fields are copied even for a slot without a sprite; this flag is what tells
            // whether the slot showed.
            out.positionValid = slot->sprite != nullptr;
            out.x = slot->x;
            out.y = slot->y;
            out.anchorX = slot->anchorX;
            out.anchorY = slot->anchorY;
            out.priority = slot->z;
            out.fields.filter = slot->filter;
            out.fields.flipH = slot->flipH;
            out.fields.flipV = slot->flipV;
            out.fields.blur = slot->blur;
            out.fields.alpha = slot->alpha;
            // The zoom's bit pattern is copied unchanged into the word, while the three values
            // after it are converted as integers.
            std::memcpy(&out.fields.effectState[0], &slot->effectZoom, sizeof(std::uint32_t));
            out.fields.effectState[1] = static_cast<std::uint32_t>(slot->effectAngle);
            out.fields.effectState[2] = static_cast<std::uint32_t>(slot->effectPivotX);
            out.fields.effectState[3] = static_cast<std::uint32_t>(slot->effectPivotY);
        }
    }
    m_history.AddSceneSnapshot(&background, groups[0], groups[1], groups[2]);
}

bool TgsFrame::BeginClickWait(bool freshText, TgsWindowView* window) {
    bool voiceTaken = false;
    if (freshText) {
        // The voice moves from pending to this wait, so it belongs to one message only and the
        // next one does not play it again.
        m_waitVoice = m_pendingVoice;
        voiceTaken = !m_waitVoice.empty();
        m_pendingVoice.clear();
        m_modes.clickWait = 1;
        if (window) window->SetVisible(true);
    }
    // A resumed wait closes the resume and records no scene. Otherwise a scene is recorded only
    // for a message with a voice, and only when the history has room for entries at all.
    if (m_modes.resuming) {
        EndResume();
    } else if (voiceTaken && m_history.Capacity() > 0) {
        RecordSceneSnapshot();
    }
    // With one entry the button is disabled, with two it is enabled.
    SetButtonState(7, m_history.Count() > kHistoryButtonEntries ? 1 : 0);
    if (!BarShown() && !SettingByte(11)) SetBarVisible(true, false);
    return voiceTaken;
}

bool TgsFrame::FastForwarding() {
    // With setting 131 on, the key works only on text already read.
    return m_waits && m_waits->FastForwardKeyDown() && (!SettingByte(131) || m_modes.textRead);
}

// True means the wait is over and result holds its value. False means the skip was broken off
// during this turn, and ClickWait carries on with its normal loop.
bool TgsFrame::SkipClickWait(std::int32_t mode, TgsWindowView* window, std::int32_t& result) {
    FinishViewReveals();
    // Set beforehand for the two early exits, a failed frame and an action below -1.
    result = -1;
    if (!Turn()) return true;
    bool skipping = true;
    if (mode != 0) {
        UpdateBarByPointer();
        const std::int32_t id = Parts().group && m_waits ? Parts().group->Poll(m_waits->Now().ClockWord()) : -1;
        const std::int32_t action = id >= 0 && id < 10 ? RunButtonAction(id) : 0;
        if (action < -1) return true;
        result = pendingRunResult;
        if ((action == 1 && pendingRunResult) || action > 4) return true;
        // A press that hit no button stops the skip instead of ending the line, so the reader gets
        // to see the line he stopped at.
        if (action == 0 && m_waits &&
            (m_waits->TakePointerPress(0) || m_waits->TakeActionPress(4) || m_waits->TakeActionPress(19))) {
            StopSkip();
            skipping = false;
        }
    }
    // An open menu breaks off the skip as well, also in mode 0, where no buttons or presses are
    // looked at.
    if (skipping && m_waits && m_waits->MenuShown()) {
        StopSkip();
        skipping = false;
    }
    if (skipping) {
        AfterReading(mode);
        m_waitVoice.clear();
        m_modes.clickWait = 0;
        MarkCurrentTextRead();
        result = 0;
        return true;
    }
    // The text was finished at the top of this method, so the window can show its wait cursor at
    // once.
    if (window) window->ShowWaitCursor(true);
    return false;
}

// One click does one thing: it finishes text still coming out, or stops running window effects, or
// ends the wait, and false means it was spent on one of the first two. Mode 1 looks at the current
// window only, the other modes at all windows and, with setting 191, at the effects.
bool TgsFrame::ClickEndsWait(std::int32_t mode, bool freshText, TgsWindowView* window) {
    if (!freshText) return true;
    if (mode == 1) {
        if (window && window->RevealState() != 0) {
            window->FinishReveal();
            return false;
        }
        return true;
    }
    if (FinishViewReveals()) return false;
    if (SettingByte(191) && FinishWindowEffects()) return false;
    return true;
}

// Needs m_waits; ClickWait leaves its loop before it gets here without them.
TimeSpan TgsFrame::MessagePause() {
    // A negative word taken unsigned, from a damaged or hand-edited settings file, would hold
    // every line of the auto and voice modes for weeks.
    const std::optional<TimeSpan> pause =
        TimeSpan::FromWord(static_cast<std::int32_t>(m_waits->SettingWord(kMessagePauseWord)));
    return pause ? *pause : kDefaultMessagePause;
}

bool TgsFrame::MessageTimeUp(TimePoint now, TgsWindowView* window, bool& autoArmed) {
    // The voice mode comes before the auto mode. State 1 lasts while the voice holds on; state 2
    // is the pause, counted from the turn that found the voice ended, so the line goes on in a
    // later turn at the earliest.
    if (m_voiceModeState == 1) {
        if (!VoiceHoldsOn()) {
            m_voiceModeState = 2;
            m_stopwatch[1] = now;
        }
    } else if (m_voiceModeState == 2) {
        if (now.Since(m_stopwatch[1]).Reached(MessagePause())) return true;
    } else if (m_modes.autoMode) {
        // While the menu is shown the stopwatch restarts each turn, so the full reading time
        // begins once the menu has closed.
        if (!autoArmed || m_waits->MenuShown()) {
            m_stopwatch[1] = now;
            autoArmed = true;
        }
        // Characters times the per-character delay: a message too long for a day waits a day.
        const std::uint32_t characters = window ? static_cast<std::uint32_t>(window->CharacterCount()) : 0;
        // With a delay of 50 per character, 20 characters and a pause of 1000, the line stays for
        // 50 * 20 + 1000 = 2000. Without a window there are no characters to count and the pause
        // alone remains.
        const std::optional<TimeSpan> reading = TimeSpan::FromWord(SettingByte(31))->Times(characters);
        const std::optional<TimeSpan> delay = reading ? reading->Plus(MessagePause()) : std::nullopt;
        if (now.Since(m_stopwatch[1]).Reached(delay.value_or(TimeSpan::Of<TimeSpan::kLongestMs>())) && !VoiceHoldsOn())
            return true;
    }
    return false;
}

bool TgsFrame::VoiceHoldsOn() {
    if (!m_waits->ChannelPlaying(kVoiceChannel)) return false;
    // A voice op 129 made loop never ends: the line goes on as after a voice that did.
    return !(m_sounds && m_sounds->IsChannelLooping(kVoiceChannel));
}

// Common end of a wait that was not left with a result of its own. In mode 0 StopVoice gets false,
// so the voice goes on into the choice list that follows.
void TgsFrame::EndClickWait(std::int32_t mode, bool freshText, bool endedBySkip) {
    if (freshText) {
        StopVoice(mode != 0);
        m_voiceModeState = 0;
    }
    m_waitVoice.clear();
    // A wait ended by skipping neither hides the pointer nor runs AfterReading. Otherwise the
    // pointer is hidden only with setting 7, no menu shown and the pointer in edge zone 0.
    if (!endedBySkip && mode != 0) {
        if (SettingByte(7) && m_waits && !m_waits->MenuShown() && m_waits->PointerEdgeZone() == 0) {
            m_waits->ShowCursor(false);
            m_modes.cursorHidden = 1;
        }
        AfterReading(mode);
    }
    m_modes.clickWait = 0;
    // Done at the end only, so a line whose wait was left early, for example by a failed frame, is
    // not marked as read by it.
    MarkCurrentTextRead();
}

std::int32_t TgsFrame::ClickWait(std::int32_t mode, bool freshText) {
    TgsWindowView* const window = CurrentWindowView();
    const bool voiceTaken = BeginClickWait(freshText, window);
    // Skipping is tried before the voice is started, so a skipped line makes no sound. If
    // SkipClickWait returns false, the line is treated as a normal one from here on.
    if (FastForwarding() || m_modes.skipMode || m_modes.settingSkip) {
        std::int32_t result = 0;
        if (SkipClickWait(mode, window, result)) return result;
    }

    if (voiceTaken) PlayMessageVoice();

    bool autoArmed = false;
    bool endedBySkip = false;
    for (;;) {
        if (!Turn()) return -1;
        if (!m_waits) break;
        UpdateBarByPointer();
        const TimePoint now = m_waits->Now();
        const std::int32_t id = Parts().group ? Parts().group->Poll(now.ClockWord()) : -1;
        // RunButtonAction runs every turn, with -1 when no button was hit; SkipClickWait calls it
        // only for a hit.
        const std::int32_t result = RunButtonAction(id >= 0 && id < 10 ? id : -1);
        if (result != 0) {
            if (result < -1) return -1;
            if ((result == 1 && pendingRunResult) || result > 4) return pendingRunResult;
            // Makes MessageTimeUp start the auto mode's time afresh instead of counting what
            // passed before the action.
            if (result == 2) autoArmed = false;
            if (result == 3) {
                endedBySkip = true;
                break;
            }
        } else if (m_waits->TakePointerPress(0) || m_waits->TakeActionPress(19) || m_waits->TakeActionPress(4) ||
                   FastForwarding()) {
            // A click on text still coming out first finishes showing it.
            if (FastForwarding()) endedBySkip = true;
            if (ClickEndsWait(mode, freshText, window)) break;
            // The input only finished the text, so the wait goes on and a later end must not pass
            // for a skipped one.
            endedBySkip = false;
            continue;
        }
        // The timed modes are not looked at until the text of all windows is out, so the reading
        // time starts with the complete message.
        if (AnyWindowRevealing()) continue;
        if (MessageTimeUp(now, window, autoArmed)) break;
        // Mode 0 needs no click: it ends in the first turn that finds all text out.
        if (mode == 0) break;
    }
    EndClickWait(mode, freshText, endedBySkip);
    return 0;
}

void TgsFrame::MarkCurrentTextRead() {
    // A negative number means the current text has no read flag.
    if (m_scenario.readFlagNumber >= 0) SetReadFlag(static_cast<std::uint32_t>(m_scenario.readFlagNumber));
}

bool TgsFrame::FinishWindowEffects() {
    bool any = false;
    for (std::int32_t i = 0; i < kWindowCount; ++i) {
        if (m_placements[i].effects[0] || m_placements[i].effects[1]) {
            StopWindowEffect(i);
            any = true;
        }
    }
    return any;
}

// ---- op 13 ----

std::int32_t TgsFrame::ShowChoices(const char* const* choices, std::int32_t count, std::int32_t flagBase) {
    bool handed = false;
    if (!m_modes.resuming) {
        choicesShown = 1;
        // Text still held back must be shown before the choices. If the flush hands some over, or
        // a resume is under way, a mode 0 wait brings it out; otherwise the current text is marked
        // as read right here.
        handed = OpTarget().FlushText() == 0;
    }
    if (m_modes.resuming || handed) {
        const std::int32_t result = OpTarget().ClickWait(0, true);
        if (result != 0) return result;
    } else {
        MarkCurrentTextRead();
    }
    choicesShown = 0;
    if (count < 0 || !choices) count = 0;
    if (count > kMaxChoices) count = kMaxChoices;
    TgsChoiceListView* const list = Parts().choices;
    m_choiceFlagBase = flagBase;
    ClearChoiceList(flagBase);
    const bool recorded = m_history.Capacity() > 0 && count > 0 && m_history.BeginChoiceList(count) == 0;
    // Without a list the choice stays recorded (a save keeps it); the choice wait ends it.
    bool made = true;
    for (std::int32_t j = 0; j < count; ++j) {
        const char* const text = choices[j] ? choices[j] : "";
        // Op 19 marks only the first five choices.
        const bool disabled = ChoiceDisabled(j);
        // After the first row that can't be made no further ones are tried, but the loop goes on
        // so that the history gets the whole list.
        if (made && list && list->AddItem(text, disabled, -1) != 0) made = false;
        // The history's flag has the opposite sense: 1 is a choice that could be taken.
        if (recorded) m_history.AddChoice(text, disabled ? 0 : 1);
    }
    // Only an entry that was closed properly is kept for ChoiceWait, which later writes the taken
    // choice into it by this sequence number.
    m_choiceEntryHeld = recorded && m_history.EndChoiceList(&m_choiceEntrySequence) == 0;
    RecordShownChoices(choices, count, flagBase);
    choiceCount = static_cast<std::uint8_t>(count);
    // Cleared after the rows and the record are made, so the marks of this list do not reach the
    // next one.
    for (std::uint8_t& mark : m_scenario.choiceMarks) mark = 0;
    return made ? 0 : DropUnmadeChoice();
}

// Lets ChoiceWait leave when rows are lacking, instead of waiting for a click that no row could
// receive.
bool TgsFrame::ChoiceRowsMade() {
    TgsChoiceListView* const list = Parts().choices;
    return list && list->RowCount() >= choiceCount;
}

// Undoes what ShowChoices set up: the list, the count, the record and the hold on the history
// entry. The flag target is set to null so that the list keeps no pointer into a module's flags.
std::int32_t TgsFrame::DropUnmadeChoice() {
    if (TgsChoiceListView* const list = Parts().choices) {
        list->SetVisible(false);
        list->ClearItems();
        list->SetFlagTarget(nullptr, 0);
    }
    choiceCount = 0;
    m_shownChoices.choices.clear();
    m_choiceEntryHeld = false;
    return kRunChoiceWithoutRows;
}

void TgsFrame::ClearChoiceList(std::int32_t flagBase) {
    TgsChoiceListView* const list = Parts().choices;
    if (!list) return;
    list->ClearItems();
    TgsModuleFlags* const flags = CurrentFlags();
    list->SetFlagTarget(flags ? &flags->choiceFlags : nullptr, flagBase);
}

// Builds the rows again from the recorded choices. Unlike ShowChoices it passes on each choice's
// own value and adds nothing to the history.
void TgsFrame::FillChoiceList() {
    ClearChoiceList(m_shownChoices.base);
    TgsChoiceListView* const list = Parts().choices;
    if (!list) return;
    const std::size_t count = std::min<std::size_t>(m_shownChoices.choices.size(), kMaxChoiceRows);
    for (std::size_t j = 0; j < count; ++j) {
        const TgsSavedChoice& shown = m_shownChoices.choices[j];
        list->AddItem(shown.text.c_str(), shown.flag != 0, shown.value);
    }
}

// ---- the choice wait ----

std::int32_t TgsFrame::MoveChoicesOnto(std::int32_t chosen) {
    TgsChoiceListView* const list = Parts().choices;
    TaskScheduler* const scheduler = LayerScheduler();
    Sprite* const onto = list ? list->RowSprite(chosen) : nullptr;
    // Without a scheduler or a sprite for the taken row the choice simply goes through without
    // motion.
    if (!scheduler || !onto) return 0;
    // Each pointer turns null when its move has run and the scheduler deleted it.
    TaskPointer<ScheduledTask> moves[kMaxChoiceRows];
    const std::int32_t rows = std::min(list->RowCount(), kMaxChoiceRows);
    for (std::int32_t row = 0; row < rows; ++row) {
        Sprite* const sprite = row == chosen ? nullptr : list->RowSprite(row);
        // The taken row and rows without a sprite keep an empty pointer, which counts as finished
        // below.
        if (!sprite) continue;
        // The path starts where the sprite is.
        const std::int32_t end[3] = {onto->X(), onto->Y(), sprite->Alpha()};
        // The end point is the taken row's place with the moving sprite's own alpha, so only the
        // position changes.
        moves[row].Reset(StartSpritePath(scheduler, sprite, kChoiceMove, TimeSpan::Zero(), 1, end, nullptr));
    }
    const auto running = [&]() {
        for (const TaskPointer<ScheduledTask>& move : moves) {
            if (move) return true;
        }
        return false;
    };
    while (running()) {
        if (Turn()) continue;
        // The rows' sprites go with the screen: no move may outlive them.
        for (TaskPointer<ScheduledTask>& move : moves) {
            if (move) scheduler->Cancel(move.Get());
        }
        return -1;
    }
    return 0;
}

std::int32_t TgsFrame::ChoiceWait() {
    // Skipping is suspended so that the list waits for the reader; the note lets it go on after
    // the choice if setting 6 is on.
    const bool wasSkipping = m_modes.skipMode != 0;
    m_modes.skipMode = 0;
    SetButtonState(5, 0);
    SetButtonState(6, 0);
    SetButtonState(7, m_history.Count() > kHistoryButtonEntries ? 1 : 0);
    TgsChoiceListView* const list = Parts().choices;
    if (list) list->SetVisible(true);
    if (!BarShown() && !SettingByte(11)) SetBarVisible(true, false);

    std::int32_t x = 0;
    std::int32_t y = 0;
    // The pointer glides to the first row; only a failed frame during the glide ends the wait
    // here.
    if (list && list->GetRowPointerPosition(0, &x, &y) && GlideCursorTo(x, y) < 0) return -1;

    if (m_modes.resuming) {
        EndResume();
    } else if (ButtonState(3) != 0 && SettingByte(12) && m_waits) {
        // Written while the list is pending, so the save holds the choice. A resumed state takes
        // the other branch and is not saved again just for being loaded.
        m_waits->WriteSaveFile(10, m_waits->NextSlot(10));
    }

    // Switched off while the list is up and on again once a choice has gone through.
    if (Parts().clickCatcher) Parts().clickCatcher->SetEnabled(false);
    clickCatcherEnabled = 0;
    std::int32_t taken = -1;
    while (taken < 0) {
        if (!Turn()) return -1;
        if (!m_waits) return 0;
        if (!ChoiceRowsMade()) return DropUnmadeChoice();
        UpdateBarByPointer();
        const std::int32_t id = Parts().group ? Parts().group->Poll(m_waits->Now().ClockWord()) : -1;
        // Row ids run on from kChoiceIdBase: the base plus 2 takes choice 2. Ids 0 to 9 are the
        // frame's buttons.
        if (id >= kChoiceIdBase && id < kChoiceIdBase + choiceCount) {
            taken = id - kChoiceIdBase;
        } else if (id >= 0 && id < 10) {
            const std::int32_t result = RunButtonAction(id);
            if (result < -1) return -1;
            if ((result == 1 && pendingRunResult) || result > 4) return pendingRunResult;
        }
    }

    if (SettingByte(85)) m_waits->PlaySystemSound(0);
    if (list) list->SetRowState(taken, 2);
    if (MoveChoicesOnto(taken) < 0) return -1;
    m_waits->CancelTasksOfKind(kChoiceMotionKind);
    if (SettingByte(13) && m_waits->TakeChoiceSnapshot() == 0) SetButtonState(2, 1);
    // By number, not by a place the store handed out: the settings action may have resized or
    // cleared the history since op 13 opened the entry.
    if (m_choiceEntryHeld) m_history.SetTakenChoice(m_choiceEntrySequence, taken);
    m_choiceEntryHeld = false;
    // The row's own number, unless a resumed state gave the row a value of its own.
    const ShownChoice* const row = ChoiceRow(taken);
    const std::int32_t value = row ? row->value : -1;
    // The script gets the result as start parameter 0: row 2 with value -1 gives 2, with value 5
    // it gives 5.
    WriteStartParameter(0, static_cast<std::uint32_t>(value >= 0 ? value : taken));
    if (TgsModuleFlags* const flags = CurrentFlags()) {
        // Added in 64 bits so that a large base can't wrap round to another flag. Base 100 and
        // choice 2 set flag 102; a negative base sets none.
        const std::int64_t bit = static_cast<std::int64_t>(value >= 0 ? value : taken) + m_choiceFlagBase;
        if (m_choiceFlagBase >= 0 && bit <= 0xFFFFFFFFll) flags->choiceFlags.Set(static_cast<std::uint32_t>(bit), true);
    }
    if (SettingByte(108)) m_waits->StopChannel(kVoiceChannel);
    if (wasSkipping && SettingByte(6)) {
        m_modes.skipMode = 1;
        SetButtonState(5, 2);
    } else {
        SetButtonState(5, 1);
    }
    SetButtonState(6, m_modes.autoMode ? 2 : 1);
    if (list) {
        list->SetVisible(false);
        list->ClearItems();
        // The list must not keep pointing at the flags of a module once its choice is over.
        list->SetFlagTarget(nullptr, 0);
    }
    choiceCount = 0;
    m_shownChoices.choices.clear();
    if (Parts().clickCatcher) Parts().clickCatcher->SetEnabled(true);
    clickCatcherEnabled = 1;
    ApplyUserSettings(false, false, true, true, true);
    MarkCurrentTextRead();
    return 0;
}
