/*
 * Turns pointer, key and focus events into moves between the normal, hover and pressed states,
 * which the derived type carries out in SetState. A press first shows the pressed state and fires
 * later: the pointer on release, Return once Update has moved m_now past m_keyDeadline. A set
 * deadline marks a press as coming from the key, so neither input finishes a press begun by the
 * other.
 */
#include "scenario/ui/frame_button_part_base.h"

#include "framework/input/action_map.h"
#include "framework/input/mouse_device.h"
#include "scenario/ui/ui_part_group.h"

namespace {

constexpr std::int32_t kReturnAction = 4;

}  // namespace

FrameButtonPartBase::FrameButtonPartBase() = default;

FrameButtonPartBase::~FrameButtonPartBase() { LeaveGroup(); }

std::uint32_t FrameButtonPartBase::StateColour(std::uint8_t state) const {
    switch (state) {
    case kHover: return m_hoverColour;
    case kPressed: return m_pressedColour;
    default: return m_colour;
    }
}

bool FrameButtonPartBase::SetEnabled(bool enabled) {
    if (!UiPart::SetEnabled(enabled)) return false;
    SetState(kNormal);
    return true;
}

bool FrameButtonPartBase::HitTest(std::int32_t x, std::int32_t y) {
    // As unsigned numbers, points left of or above the button become huge, so one comparison
    // covers both edges. At x 50 with width 100, 49 wraps and misses, 149 gives 99 and hits, 150
    // misses.
    const auto dx = static_cast<std::uint32_t>(x - GetX());
    const auto dy = static_cast<std::uint32_t>(y - GetY());
    return dx < static_cast<std::uint32_t>(m_width) && dy < static_cast<std::uint32_t>(m_height);
}

void FrameButtonPartBase::OnPointerMove(std::int32_t, std::int32_t) {
    if (m_state != kNormal) return;
    SetState(kHover);
    ButtonHovered(*this, m_action.get());
}

void FrameButtonPartBase::OnPointerLeave() {
    if (m_state != kHover && m_state != kPressed) return;
    SetState(kNormal);
    ButtonLeft(*this, m_action.get(), true);
}

bool FrameButtonPartBase::OnPointer(std::int32_t, std::int32_t, MouseDevice* mouse) {
    if (!mouse) return false;
    if (m_state == kHover && mouse->TakePress(0)) {
        SetState(kPressed);
        m_keyDeadline.reset();
        return true;
    }
    if (m_state == kPressed && !m_keyDeadline && !mouse->IsDown(0)) {
        SetState(kHover);
        Fire();
        return true;
    }
    return false;
}

bool FrameButtonPartBase::OnKeys(ActionMap* actions) {
    if (m_state == kHover) {
        m_keyDeadline.reset();
        if (actions && actions->TakePress(kReturnAction)) {
            SetState(kPressed);
            m_keyDeadline = m_now.After(kKeyPress);
        }
        return true;
    }
    if (m_state == kPressed) {
        // Return taken at 1000 ms sets the deadline to 1100, and the first call with a later m_now
        // fires. A pointer press has no deadline and just waits here for its release.
        if (m_keyDeadline && m_keyDeadline->IsBefore(m_now)) {
            SetState(kHover);
            m_keyDeadline.reset();
            Fire();
        }
        return true;
    }
    m_keyDeadline.reset();
    return false;
}

void FrameButtonPartBase::OnFocus(UiPart*, bool) {
    UiPartGroup* const group = Group();
    if (!group) return;
    const std::int32_t mode = group->GetFocusPointerMode();
    if (mode == 1) {
        // Mode 1 moves only the cursor and leaves the state alone.
        group->SetCursorPos(GetX() + m_width / 2, GetY() + m_height / 2);
        return;
    }
    if (m_state == kNormal) {
        SetState(kHover);
        ButtonHovered(*this, m_action.get());
    }
    // The group is asked for again because ButtonHovered ran in between.
    if (mode == 2 && Group()) Group()->ParkCursor();
}

void FrameButtonPartBase::OnBlur(UiPart*) {
    if (m_state != kHover && m_state != kPressed) return;
    SetState(kNormal);
    ButtonLeft(*this, m_action.get(), false);
}

std::int32_t FrameButtonPartBase::Update(std::uint32_t now) {
    m_now = TimePoint::FromClock(now);
    return 0;
}

void FrameButtonPartBase::ReleaseAction() { m_action.reset(); }

bool FrameButtonPartBase::SetAction(const ButtonActionSetup& setup) {
    m_action.reset(NewButtonAction(setup));
    return m_action != nullptr;
}

bool FrameButtonPartBase::Fire() { return FireButton(*this, m_action.get()); }
