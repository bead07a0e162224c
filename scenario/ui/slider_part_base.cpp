/*
 * Keeps a value and a thumb offset in step and turns pointer, wheel, key and focus events into
 * moves of either. The input handlers work out a target and pass it to SetValue, SetThumbPos or
 * StepBy, which clamp it, place the thumb, tell the listener if the value changed and then set the
 * arrows again. OnPointer works as a state machine over m_state: hover accepts a press, pressed
 * drags or pages. Its repeats are timed against the moment Update last stored, so paging stands
 * still unless Update runs every turn.
 */
#include "scenario/ui/slider_part_base.h"

#include <algorithm>
#include <limits>

#include "framework/input/action_map.h"
#include "framework/input/keyboard_device.h"
#include "framework/input/mouse_device.h"
#include "scenario/ui/slider_arrow_button.h"
#include "scenario/ui/ui_part_group.h"

namespace {

// These index m_sounds, m_soundIds and kDefaultSounds alike, and SetSounds fills its arrays in the
// same order, so all four must change together.
enum Sound : std::int32_t { kPress = 0, kEnter = 1, kLeave = 2 };
constexpr std::int32_t kDefaultSounds[3] = {UiPart::kSoundActivate, UiPart::kSoundEnter, UiPart::kSoundLeave};

// Saturates instead of wrapping: 2147483647 plus a step of 1 stays 2147483647. The narrower limit
// of 0 to the maximum is applied later by the Move functions.
std::int32_t Clamp32(std::int64_t value) {
    return static_cast<std::int32_t>(std::min<std::int64_t>(
        std::max<std::int64_t>(value, std::numeric_limits<std::int32_t>::min()),
        std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

SliderPartBase::SliderPartBase() = default;

SliderPartBase::~SliderPartBase() {
    // The derived slider has left its group while whole; what is left of one leaves in the base.
    ReleaseCapture();
    // Calls the registry when one is set, so the registry must outlive the slider.
    DeleteArrows();
}

// --- Arrows ---

std::int32_t SliderPartBase::ArrowLength(const SliderArrowButton* arrow) const {
    if (!arrow) return 0;
    // The size getters of UiPart are not const, hence the cast.
    auto* const button = const_cast<SliderArrowButton*>(arrow);
    return m_vertical ? button->GetHeight() : button->GetWidth();
}

// Overwrites the slot without deleting what it held, so DeleteArrows comes first when an arrow is
// there. Set the registry beforehand too: SetArrowRegistry does not enter arrows adopted earlier.
void SliderPartBase::AdoptArrow(SliderArrowButton* arrow, bool increment) {
    (increment ? m_incArrow : m_decArrow) = arrow;
    if (arrow && m_registry) m_registry->EnterArrow(arrow);
}

void SliderPartBase::DeleteArrows() {
    for (SliderArrowButton** slot : {&m_decArrow, &m_incArrow}) {
        // The slot is emptied before the registry call and the delete, so nothing can reach a
        // dying arrow through the slider.
        SliderArrowButton* const arrow = *slot;
        if (!arrow) continue;
        *slot = nullptr;
        if (m_registry) m_registry->ForgetArrow(arrow);
        delete arrow;
    }
}

void SliderPartBase::UpdateArrows() {
    // A disabled slider keeps its arrows disabled.
    if (!IsEnabled()) return;
    bool dec = true;
    bool inc = true;
    // Both must be at 0. With 200 pixels of travel for 10 values, a thumb at 5 still gives value
    // 0, and the decrement arrow stays on to bring it back those 5 pixels.
    if (m_thumbPos <= 0 && m_value <= 0) {
        dec = false;
    } else if (m_value >= m_maxValue) {
        inc = false;
    }
    if (m_decArrow) m_decArrow->SetEnabled(dec);
    if (m_incArrow) m_incArrow->SetEnabled(inc);
}

// --- Value and thumb ---

void SliderPartBase::Changed() {
    if (m_listener) m_listener->ValueChanged(this, m_value);
}

std::int32_t SliderPartBase::MoveValueTo(std::int64_t value) {
    if (m_value < 0) return 1;
    const std::int32_t v = static_cast<std::int32_t>(std::min<std::int64_t>(std::max<std::int64_t>(value, 0), m_maxValue));
    // The division below relies on this test: a v that differs from m_value within 0..m_maxValue
    // means m_maxValue is at least 1.
    if (v == m_value) return -1;
    m_thumbPos = static_cast<std::int32_t>(static_cast<std::int64_t>(v) * m_maxThumbPos / m_maxValue);
    PlaceThumb();
    m_value = v;
    Changed();
    // Runs after the listener and reads the fields afresh, so it also fits a value the listener
    // set during the call.
    UpdateArrows();
    return 0;
}

std::int32_t SliderPartBase::MoveThumbTo(std::int64_t pos) {
    if (m_value < 0) return 1;
    const std::int32_t p = static_cast<std::int32_t>(std::min<std::int64_t>(std::max<std::int64_t>(pos, 0), m_maxThumbPos));
    if (p == m_thumbPos) return -1;
    m_thumbPos = p;
    PlaceThumb();
    // Truncation makes the two mappings inexact inverses. With 150 pixels for 40 values, value 10
    // puts the thumb at 37, yet 37 maps back to 9. So each Move function stores what it was given
    // and derives only the other.
    const std::int32_t v = static_cast<std::int32_t>(static_cast<std::int64_t>(p) * m_maxValue / m_maxThumbPos);
    // Several pixels can share one value; the listener hears only of a new value, while the thumb
    // still follows each pixel.
    if (v != m_value) {
        m_value = v;
        Changed();
    }
    UpdateArrows();
    return 0;
}

std::int32_t SliderPartBase::SetValue(std::int32_t value) { return MoveValueTo(value); }

std::int32_t SliderPartBase::SetThumbPos(std::int32_t pos) { return MoveThumbTo(pos); }

std::int32_t SliderPartBase::StepBy(bool forward) {
    // A slider that cannot scroll still reports a forward step as going past the end.
    if (m_thumbPos < 0) {
        if (forward && m_listener) m_listener->StepPastEnd(this);
        return -1;
    }
    std::int32_t value = m_value;
    if (forward) {
        if (m_value >= m_maxValue) {
            if (m_listener) m_listener->StepPastEnd(this);
        } else {
            value = m_value + 1;
        }
    } else if (m_value > 0) {
        value = m_value - 1;
    }
    // Recomputed even when the value stays, which pulls a thumb resting between two values back to
    // the exact place of its value.
    const std::int32_t thumbPos = static_cast<std::int32_t>(static_cast<std::int64_t>(value) * m_maxThumbPos / m_maxValue);
    if (thumbPos != m_thumbPos) {
        m_thumbPos = thumbPos;
        PlaceThumb();
    }
    if (value != m_value) {
        m_value = value;
        Changed();
    }
    UpdateArrows();
    return 0;
}

// The sign of m_step picks the unit: 3 moves three values, -16 moves the thumb 16 pixels, 0 goes
// through StepBy. Only StepBy reports a step past the end.
void SliderPartBase::StepOnce(bool forward) {
    if (m_step > 0) {
        SetValue(Clamp32(static_cast<std::int64_t>(m_value) + (forward ? m_step : -static_cast<std::int64_t>(m_step))));
    } else if (m_step < 0) {
        // Widened before negating, as the lowest 32-bit number has no positive counterpart.
        const std::int64_t size = -static_cast<std::int64_t>(m_step);
        SetThumbPos(Clamp32(static_cast<std::int64_t>(m_thumbPos) + (forward ? size : -size)));
    } else {
        StepBy(forward);
    }
}

// --- Sounds and capture ---

void SliderPartBase::SetSounds(const char* pressSound, const char* enterSound, const char* leaveSound,
                               std::int32_t pressSoundId, std::int32_t enterSoundId, std::int32_t leaveSoundId) {
    const char* const names[3] = {pressSound, enterSound, leaveSound};
    const std::int32_t ids[3] = {pressSoundId, enterSoundId, leaveSoundId};
    for (int i = 0; i < 3; ++i) {
        const bool named = names[i] && names[i][0] != '\0';
        m_sounds[i] = named ? names[i] : "";
        m_soundIds[i] = named ? 0 : ids[i];
    }
}

void SliderPartBase::PlayTrackSound(std::int32_t which) {
    UiPartGroup* const group = Group();
    if (!group) return;
    if (m_soundIds[which] >= 0) {
        group->PlaySound(m_sounds[which].empty() ? nullptr : m_sounds[which].c_str(), m_soundIds[which], 0, 0);
    } else {
        group->PlaySound(nullptr, kDefaultSounds[which], 0, 0);
    }
}

void SliderPartBase::TakeCapture() {
    UiPartGroup* const group = Group();
    if (!group) return;
    group->SetPointerCaptured(true);
    m_capturedPointer = 1;
}

void SliderPartBase::ReleaseCapture() {
    if (!m_capturedPointer) return;
    // Cleared before the group is called, so a nested call finds nothing left to release.
    m_capturedPointer = 0;
    if (UiPartGroup* const group = Group()) group->ReleasePointerCapture();
}

// --- Input ---

bool SliderPartBase::SetEnabled(bool enabled) {
    // Done before the base call, so the arrows follow even when UiPart::SetEnabled answers false
    // and the track's face is left alone.
    if (m_decArrow) m_decArrow->SetEnabled(enabled);
    if (m_incArrow) m_incArrow->SetEnabled(enabled);
    if (!UiPart::SetEnabled(enabled)) return false;
    SetPartState(kTrack, enabled ? kNormal : kDisabled);
    // Both arrows take the caller's choice as it is; the end's arrow is disabled again at the
    // next layout or change of value (Setup updates the arrows right after enabling).
    return true;
}

void SliderPartBase::OnPointerMove(std::int32_t, std::int32_t) {
    // Keeps the pressed and disabled faces, and plays the enter sound once per entry instead of on
    // each move.
    if (m_state != kNormal) return;
    SetPartState(kTrack, kHover);
    PlayTrackSound(kEnter);
}

void SliderPartBase::OnPointerLeave() {
    ReleaseCapture();
    if (m_state != kHover && m_state != kPressed) return;
    SetPartState(kTrack, kNormal);
    PlayTrackSound(kLeave);
}

bool SliderPartBase::OnPointer(std::int32_t x, std::int32_t y, MouseDevice* mouse) {
    if (!mouse) return false;
    const std::int32_t pos = m_vertical ? y : x;
    const std::int32_t thumbStart = m_thumbPos + TrackOffset();
    // A press counts only in the hover state, so OnPointerMove or OnFocus must have set that
    // first.
    if (m_state == kHover && mouse->TakePress(0)) {
        m_dragAnchor = pos;
        // With the track at 100, the thumb at 30 and 20 long, the thumb covers 130 to 149: a press
        // at 129 pages back, one at 150 pages forward.
        if (pos < thumbStart) {
            m_pageDirection = -1;
        } else if (pos >= thumbStart + m_thumbLength) {
            m_pageDirection = 1;
        } else {
            m_pageDirection = 0;
            if (m_clickMode == 0) TakeCapture();
        }
        PlayTrackSound(kPress);
        if (m_clickMode == 1 || m_clickMode == 2) {
            // Centres the thumb on the pointer: a press at 160 with the track at 100 and a thumb
            // of 20 gives offset 50.
            SetThumbPos(Clamp32(static_cast<std::int64_t>(pos) - TrackOffset() - m_thumbLength / 2));
            // Mode 1 only jumps when the press was off the thumb; mode 2, or a press on the thumb,
            // goes on as a drag.
            if (m_clickMode == 1 && m_pageDirection != 0) return true;
            m_pageDirection = 0;
            TakeCapture();
            SetPartState(kTrack, kPressed);
            return true;
        }
        if (m_pageDirection == 0) {
            SetPartState(kTrack, kPressed);
            return true;
        }
        if (SetThumbPos(Clamp32(static_cast<std::int64_t>(m_thumbPos) + m_pageDirection * static_cast<std::int64_t>(m_thumbLength))) == 0) {
            m_repeatDeadline = m_now.After(kFirstRepeat);
            SetPartState(kTrack, kPressed);
            return true;
        }
        // The thumb stands at the end already: the turn goes on to the wheel.
    } else if (m_state == kPressed) {
        std::int32_t pointerX = -1;
        std::int32_t pointerY = -1;
        if (Group()) Group()->GetCursorPos(&pointerX, &pointerY);
        if (mouse->IsDown(0)) {
            if (m_pageDirection != 0) {
                // The turn is used up while waiting, so the wheel is not read during a hold.
                if (m_now.IsBefore(m_repeatDeadline)) return true;
                const bool moved =
                    SetThumbPos(Clamp32(static_cast<std::int64_t>(m_thumbPos) + m_pageDirection * static_cast<std::int64_t>(m_thumbLength))) == 0;
                const std::int32_t start = m_thumbPos + TrackOffset();
                // Tested against the moved thumb, so paging stops once it reaches the pointer.
                // With the track at 0, a thumb of 20 at offset 20 and a press at 75, it goes to
                // 40, then 60, and ends there because 75 lies within 60 to 79.
                const bool beyond = m_pageDirection < 0 ? pos < start : pos >= start + m_thumbLength;
                if (moved && beyond) {
                    PlayTrackSound(kPress);
                    m_repeatDeadline = m_now.After(kRepeat);
                } else {
                    // Leaving the pressed state ends the repeat even with the button still down;
                    // paging again takes a new press.
                    SetPartState(kTrack, HitTestTrack(pointerX, pointerY) ? kHover : kNormal);
                }
                return true;
            }
            // Moves by the pointer's travel since the anchor, so gripping the thumb off its centre
            // causes no jump. The anchor advances only when the thumb moved; at an end it stays
            // until the pointer comes back past it.
            if (SetThumbPos(Clamp32(static_cast<std::int64_t>(m_thumbPos) - m_dragAnchor + pos)) == 0) m_dragAnchor = pos;
            return true;
        }
        SetPartState(kTrack, HitTestTrack(pointerX, pointerY) ? kHover : kNormal);
        ReleaseCapture();
        return true;
    }
    if (mouse->IsDown(3)) {
        StepOnce(false);
        return true;
    }
    if (mouse->IsDown(4)) {
        StepOnce(true);
        return true;
    }
    return false;
}

bool SliderPartBase::OnKeys(ActionMap* actions) {
    if (!actions) return false;
    // Only the pair of actions along the bar is read; the other pair is left unhandled. A matched
    // key counts as handled even when nothing could move.
    if (actions->IsTriggered(m_vertical ? 0 : 2)) {
        StepOnce(false);
        return true;
    }
    if (actions->IsTriggered(m_vertical ? 1 : 3)) {
        StepOnce(true);
        return true;
    }
    // Action 0 means that no page key is set.
    if (m_pageUpAction != 0 && actions->IsTriggered(m_pageUpAction)) {
        SetThumbPos(Clamp32(static_cast<std::int64_t>(m_thumbPos) - m_thumbLength));
        return true;
    }
    if (m_pageDownAction != 0 && actions->IsTriggered(m_pageDownAction)) {
        SetThumbPos(Clamp32(static_cast<std::int64_t>(m_thumbPos) + m_thumbLength));
        return true;
    }
    KeyboardDevice* const keyboard = Group() ? Group()->GetKeyboard() : nullptr;
    if (!keyboard) return false;
    if (keyboard->IsTriggered(kKeyHome)) {
        SetThumbPos(0);
        return true;
    }
    if (keyboard->IsTriggered(kKeyEnd)) {
        // The full offset maps to exactly m_maxValue, so no truncation is lost here.
        SetThumbPos(m_maxThumbPos);
        return true;
    }
    return false;
}

void SliderPartBase::OnFocus(UiPart*, bool) {
    UiPartGroup* const group = Group();
    if (!group) return;
    const std::int32_t mode = group->GetFocusPointerMode();
    if (mode == 1) {
        const std::int32_t dec = ArrowLength(m_decArrow);
        // The track starts behind the decrement arrow: x 10, an arrow of 16 and a width of 200
        // give 126. This mode returns without setting the hover face, which OnPointerMove does.
        group->SetCursorPos(m_x + (m_vertical ? 0 : dec) + m_width / 2, m_y + (m_vertical ? dec : 0) + m_height / 2);
        return;
    }
    if (m_state == kNormal) {
        SetPartState(kTrack, kHover);
        PlayTrackSound(kEnter);
    }
    if (mode == 2 && Group()) Group()->ParkCursor();
}

void SliderPartBase::OnBlur(UiPart*) {
    // Silent, unlike OnPointerLeave; a disabled face is kept.
    if (m_state == kHover || m_state == kPressed) SetPartState(kTrack, kNormal);
}

std::int32_t SliderPartBase::Update(std::uint32_t now) {
    m_now = TimePoint::FromClock(now);
    return 0;
}

void SliderPartBase::DropReferencesTo(const void* object) {
    UiPart::DropReferencesTo(object);
    if (m_decArrow) m_decArrow->DropReferencesTo(object);
    if (m_incArrow) m_incArrow->DropReferencesTo(object);
}

// --- Groups ---

std::int32_t SliderPartBase::JoinGroup(UiPartGroup* group, std::int32_t index) {
    if (!group) return 1;
    if (Group()) return -1;
    // Index 5 puts the arrow at 5, the slider at 6 and the other arrow at 7. A negative index is
    // never advanced, so each part is appended in turn.
    std::int32_t at = index;
    const bool decJoined = m_decArrow && group->InsertPart(m_decArrow, at) == 0;
    if (decJoined && at >= 0) ++at;
    const std::int32_t result = group->InsertPart(this, at);
    if (result != 0) {
        // Takes the arrow back out, so a refused slider leaves nothing of itself in the group.
        if (decJoined) group->RemovePart(m_decArrow);
        return result;
    }
    if (at >= 0) ++at;
    if (m_incArrow) group->InsertPart(m_incArrow, at);
    return 0;
}

bool SliderPartBase::LeaveGroup() {
    // Held in a local because removing the slider resets its own group pointer, and the increment
    // arrow still has to go after that.
    UiPartGroup* const group = Group();
    if (!group) return false;
    // Each arrow's own group is checked, as it may not have joined or may have been taken out
    // already.
    if (m_decArrow && m_decArrow->Group() == group) group->RemovePart(m_decArrow);
    group->RemovePart(this);
    if (m_incArrow && m_incArrow->Group() == group) group->RemovePart(m_incArrow);
    return true;
}
