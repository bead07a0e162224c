/*
 * Runs the state machine of check boxes and radio members. Pointer, key and focus handlers move
 * the state through SetState, which writes the output word and shows the face; a finished press
 * goes through Toggle, which settles the selection and then fires the action. A radio group's
 * selection is kept on its leader as an index, 0 for the leader and 1 upwards for the followers,
 * and followers forward to it. Update has to supply the time, because OnKeys measures its key
 * press against the stored clock.
 */
#include "scenario/ui/check_part_base.h"

#include <algorithm>
#include <new>

#include "framework/input/action_map.h"
#include "framework/input/mouse_device.h"
#include "scenario/ui/ui_part_group.h"

namespace {

constexpr std::int32_t kReturnAction = 4;

// Face index by kind and state, and the strip's face count without disabled faces.
constexpr std::uint8_t kFaces[CheckPartBase::kKinds][8] = {
    {0, 1, 2, 3, 4, 5, 6, 7},
    {0, 1, 1, 2, 3, 3, 4, 5},
    {0, 1, 2, 3, 3, 3, 4, 5},
    {0, 1, 1, 2, 2, 2, 3, 4},
};
// Equal to each kind's entry for state 6 in kFaces, because the two disabled faces come right
// after the ordinary ones.
constexpr std::int32_t kFaceCounts[CheckPartBase::kKinds] = {6, 4, 4, 3};

bool IsHoverOrPressed(std::uint8_t state) { return state == 1 || state == 2 || state == 4 || state == 5; }

}  // namespace

CheckPartBase::CheckPartBase() = default;

CheckPartBase::~CheckPartBase() {
    LeaveGroup();
    // Finds nothing to undo when a derived destructor has already run Release.
    LeaveRadioGroup();
}

std::int32_t CheckPartBase::FaceIndex(std::uint8_t kind, std::uint8_t state, bool withDisabledFaces) {
    if (kind >= kKinds || state > kDisabledChecked) return 0;
    // A strip without disabled faces shows the resting face instead: kind 0 in state 7 becomes
    // state 3 and shows face 3. With them, kind 1 in state 7 shows face 5, the last of its 6.
    if (!withDisabledFaces && state == kDisabledUnchecked) state = kUnchecked;
    if (!withDisabledFaces && state == kDisabledChecked) state = kChecked;
    return kFaces[kind][state];
}

std::int32_t CheckPartBase::FaceCount(std::uint8_t kind, bool withDisabledFaces) {
    if (kind >= kKinds) return 0;
    return kFaceCounts[kind] + (withDisabledFaces ? 2 : 0);
}

std::int32_t CheckPartBase::FollowerCount() const {
    return m_followers ? static_cast<std::int32_t>(m_followers->size()) : 0;
}

CheckPartBase* CheckPartBase::Follower(std::int32_t index) const {
    if (!m_followers || index < 0 || index >= FollowerCount()) return nullptr;
    return (*m_followers)[static_cast<std::size_t>(index)];
}

// An index outside the group gives null, because Follower checks the range.
CheckPartBase* CheckPartBase::MemberAt(std::int32_t index) { return index == 0 ? this : Follower(index - 1); }

// Returns a copy, so a caller can walk the members while handlers change the follower list.
std::vector<CheckPartBase*> CheckPartBase::Members() {
    std::vector<CheckPartBase*> members;
    members.push_back(this);
    if (m_followers) members.insert(members.end(), m_followers->begin(), m_followers->end());
    return members;
}

// --- State and faces ---

void CheckPartBase::SetState(std::uint8_t state) {
    if (state == m_state) return;
    m_state = state;
    // Disabled is tested first, since state 7 also counts as checked and has to write 2, not 1.
    m_output.Write(state >= kDisabledUnchecked ? 2 : (IsCheckedState(state) ? 1 : 0));
    ShowFace();
}

bool CheckPartBase::SetEnabled(bool enabled) {
    if (m_locked) return false;
    if (m_followers) {
        // Followers are told before the leader's own change is tested, so they follow even when
        // the leader already has the value.
        for (CheckPartBase* const follower : *m_followers) follower->SetEnabled(enabled);
    }
    if (!UiPart::SetEnabled(enabled)) return false;
    if (enabled) {
        if (m_state == kDisabledChecked) SetState(kChecked);
        if (m_state == kDisabledUnchecked) SetState(kUnchecked);
    } else {
        // Hover and press are lost but the check is kept: state 4 becomes 7 and state 2 becomes 6.
        SetState(IsChecked() ? kDisabledChecked : kDisabledUnchecked);
    }
    return true;
}

// --- Radio groups ---

std::int32_t CheckPartBase::JoinAtCreation(CheckPartBase* leader) {
    if (!IsRadio()) {
        // Written by hand, because the part is already unchecked and SetState would return without
        // writing.
        m_output.Write(0);
        return 0;
    }
    // Tested again although creation checked it: a part naming itself as leader has lost its
    // follower list in TakeList by now.
    if (leader) {
        // Only a radio leader keeps a follower list; a check box or a follower leads nothing.
        if (!leader->IsLeader() || leader->AddFollower(this) != 0) return 1;
        // Set only once the leader has listed this part, so a failed join leaves no link in one
        // direction.
        m_leader = leader;
        m_output.Write(0);
        return 0;
    }
    m_followers.reset(new (std::nothrow) std::vector<CheckPartBase*>);
    if (!m_followers) return 2;
    m_selected = 0;
    // A group always has a selected member, so a leader starts out checked, which also writes 1 to
    // its output.
    SetState(kChecked);
    return 0;
}

bool CheckPartBase::SetChecked(bool check) {
    if (IsChecked() == check) return false;
    // A disabled part changes its check but stays disabled.
    const bool disabled = m_state >= kDisabledUnchecked;
    if (!m_followers && !m_leader) {
        SetState(check ? (disabled ? kDisabledChecked : kChecked) : (disabled ? kDisabledUnchecked : kUnchecked));
        return true;
    }
    CheckPartBase* const head = Head();
    if (!head->m_followers) return false;
    std::int32_t own = 0;
    if (m_leader) {
        const auto& list = *head->m_followers;
        // Position in the list plus one, as the leader is member 0.
        own = static_cast<std::int32_t>(std::find(list.begin(), list.end(), this) - list.begin()) + 1;
    }
    const std::int32_t members = head->FollowerCount() + 1;
    // A radio member cannot simply be unchecked, so the selection moves to the next one, wrapping
    // round. In a group of three, unchecking member 2 gives (2 + 1) % 3 = 0, the leader. A leader
    // without followers gets 0 again and stays checked.
    head->SelectIndex(check ? own : (own + 1) % members);
    return true;
}

std::int32_t CheckPartBase::SelectIndex(std::int32_t index) {
    if (m_leader) return m_leader->SelectIndex(index);
    if (!m_followers) return 1;
    if (index == m_selected) return 0;
    // A script word: neither past the followers nor below the leader.
    if (index < 0 || index > FollowerCount()) return 2;
    // By the leader's face, not its enabled byte: a committed (locked) group has the byte clear
    // but keeps its enabled faces, and giving the two members it changes disabled faces would
    // leave the group in mixed faces, and those two members disabled once it is unlocked.
    const bool enabled = m_state < kDisabledUnchecked;
    // The old member gives up its check before the new one takes it, and any hover or press it had
    // goes too.
    if (CheckPartBase* const old = MemberAt(m_selected)) old->SetState(enabled ? kUnchecked : kDisabledUnchecked);
    m_selected = index;
    if (CheckPartBase* const now = MemberAt(index)) now->SetState(enabled ? kChecked : kDisabledChecked);
    return 0;
}

// Records a selection whose new member has already set its own state, as Toggle does; only the old
// member's state is changed here. SelectIndex, in contrast, sets both.
std::int32_t CheckPartBase::Select(CheckPartBase* part) {
    if (!m_followers || !part) return 1;
    if (CheckPartBase* const old = MemberAt(m_selected)) {
        if (old != part) old->SetState(kUnchecked);
    }
    const auto found = std::find(m_followers->begin(), m_followers->end(), part);
    // A part missing from the follower list is taken to be the leader, index 0.
    m_selected = found == m_followers->end() ? 0 : static_cast<std::int32_t>(found - m_followers->begin()) + 1;
    return 0;
}

bool CheckPartBase::IsSelected(CheckPartBase* part) {
    if (!m_followers) return false;
    return MemberAt(m_selected) == part;
}

std::int32_t CheckPartBase::AddFollower(CheckPartBase* part) {
    if (!part) return 1;
    if (!m_followers) return 2;
    // A part listed twice would have two indices, and removing it would leave a pointer behind.
    if (std::find(m_followers->begin(), m_followers->end(), part) != m_followers->end()) return 2;
    try {
        m_followers->push_back(part);
    } catch (const std::bad_alloc&) {
        return 2;
    }
    return 0;
}

std::int32_t CheckPartBase::RemoveFollower(CheckPartBase* part) {
    if (!part) return 1;
    if (!m_followers) return 2;
    const auto found = std::find(m_followers->begin(), m_followers->end(), part);
    if (found == m_followers->end()) return 2;
    const std::int32_t position = static_cast<std::int32_t>(found - m_followers->begin()) + 1;
    m_followers->erase(found);
    // The group needs a selected member, so the leader takes over, keeping its disabled look if it
    // has one.
    if (position == m_selected) {
        m_selected = 0;
        SetState(m_state >= kDisabledUnchecked ? kDisabledChecked : kChecked);
    } else if (position < m_selected) {
        // Later followers move down by one. With member 3 selected, removing member 1 makes the
        // same part member 2.
        --m_selected;
    }
    return 0;
}

void CheckPartBase::LeaveRadioGroup() {
    if (m_followers) {
        // The list is moved out first, so this part no longer counts as a leader while its
        // followers are being unlinked.
        std::unique_ptr<std::vector<CheckPartBase*>> followers = std::move(m_followers);
        for (CheckPartBase* const follower : *followers) follower->ClearLeader();
    }
    if (m_leader) {
        CheckPartBase* const leader = m_leader;
        // Cleared before the leader is called, so this part already stands alone if the leader's
        // change of selection has side effects.
        m_leader = nullptr;
        leader->RemoveFollower(this);
    }
    m_selected = 0;
}

void CheckPartBase::ClearLeader() { m_leader = nullptr; }

std::int32_t CheckPartBase::Commit() {
    if (m_leader) return m_leader->Commit();
    SetLocked(true);
    if (IsRadio()) {
        // Must follow SetLocked: giving up focus or hover can change a state, and SetState would
        // write over the index. With the second follower of a group selected, every member's word
        // gets 2.
        for (CheckPartBase* const member : Members()) member->m_output.Write(m_selected);
    }
    return 0;
}

void CheckPartBase::SetLocked(bool lock) {
    if (m_leader) {
        m_leader->SetLocked(lock);
        return;
    }
    if ((m_locked != 0) == lock) return;
    std::vector<CheckPartBase*> members = Members();
    // Followers first, the leader last.
    std::rotate(members.begin(), members.begin() + 1, members.end());
    for (CheckPartBase* const member : members) {
        // Taken when unlocking, or when locking a part that leads no group. UiPart's SetEnabled is
        // called directly because the override refuses while locked and would change the face. A
        // member whose state is disabled stays disabled after unlocking.
        if (!lock || !m_followers) {
            member->m_locked = lock ? 1 : 0;
            member->UiPart::SetEnabled(!lock && member->m_state < kDisabledUnchecked);
            continue;
        }
        // Focus and hover are given up before the lock is set, so the member returns to a resting
        // face and keeps that enabled look while locked.
        if (UiPartGroup* const group = member->Group()) {
            if (group->IsFocused(member)) group->FocusPart(nullptr);
            if (member->Group() && member->Group()->IsHovered(member)) member->Group()->EndHover();
        }
        member->m_locked = 1;
        member->UiPart::SetEnabled(false);
    }
}

// --- Pointer and keys ---

bool CheckPartBase::HitTest(std::int32_t x, std::int32_t y) {
    if (m_locked) return false;
    // The selected member of a group has nothing to gain from a click, so the pointer passes it
    // by. A member whose group is gone is tested as usual.
    if (IsRadio() && (m_leader || m_followers) && Head()->IsSelected(this)) return false;
    if (!m_rectHit) return HitTestShape(x, y);
    // Unsigned, so one comparison covers both edges: a point 5 left of the part wraps to
    // 4294967291, which is beyond any width.
    const auto dx = static_cast<std::uint32_t>(x - GetX());
    const auto dy = static_cast<std::uint32_t>(y - GetY());
    return dx < static_cast<std::uint32_t>(m_width) && dy < static_cast<std::uint32_t>(m_height);
}

void CheckPartBase::Hovered() { ButtonHovered(*this, m_action.get()); }

void CheckPartBase::Left(bool sound) { ButtonLeft(*this, m_action.get(), sound); }

void CheckPartBase::OnPointerMove(std::int32_t, std::int32_t) {
    // Pressed and disabled states ignore movement, so a press under way is not turned back into
    // hover.
    if (m_state != kUnchecked && m_state != kChecked) return;
    SetState(m_state == kChecked ? kCheckedHover : kUncheckedHover);
    Hovered();
}

void CheckPartBase::OnPointerLeave() {
    if (!IsHoverOrPressed(m_state)) return;
    // Only states 1, 2, 4 and 5 get here: 4 and 5 return to 3, 1 and 2 to 0.
    SetState(m_state >= kChecked ? kChecked : kUnchecked);
    Left(true);
}

void CheckPartBase::OnBlur(UiPart*) {
    if (!IsHoverOrPressed(m_state)) return;
    SetState(m_state >= kChecked ? kChecked : kUnchecked);
    Left(false);
}

bool CheckPartBase::OnPointer(std::int32_t, std::int32_t, MouseDevice* mouse) {
    if (!mouse) return false;
    // The state is tested first, so a press is taken from the mouse only while the part is in a
    // hover state.
    if ((m_state == kUncheckedHover || m_state == kCheckedHover) && mouse->TakePress(0)) {
        SetState(m_state + 1);
        // No deadline marks the press as the pointer's, which the release test below relies on.
        m_keyDeadline.reset();
        return true;
    }
    // A press made by key has a deadline and is left to OnKeys; otherwise the mouse button being
    // up would end it at once.
    if ((m_state == kUncheckedPressed || m_state == kCheckedPressed) && !m_keyDeadline && !mouse->IsDown(0)) {
        Toggle(true);
        return true;
    }
    return false;
}

bool CheckPartBase::OnKeys(ActionMap* actions) {
    if (m_state == kUncheckedHover || m_state == kCheckedHover) {
        m_keyDeadline.reset();
        if (!actions || !actions->TakePress(kReturnAction)) return false;
        // These kinds have no pressed face to show, so they toggle at once instead of waiting for
        // kKeyPress.
        if (m_kind == 1 || m_kind == 3) {
            Toggle(false);
        } else {
            SetState(m_state + 1);
            m_keyDeadline = m_now.After(kKeyPress);
        }
        return true;
    }
    if (m_state == kUncheckedPressed || m_state == kCheckedPressed) {
        // Without a deadline the pointer holds the press; the key is still reported as handled but
        // nothing toggles.
        if (m_keyDeadline && m_keyDeadline->IsBefore(m_now)) {
            m_keyDeadline.reset();
            Toggle(false);
        }
        return true;
    }
    m_keyDeadline.reset();
    return false;
}

void CheckPartBase::OnFocus(UiPart*, bool forward) {
    UiPartGroup* const group = Group();
    if (!group) return;
    const bool selectedMember = IsRadio() && (m_leader || m_followers) && Head()->IsSelected(this);
    // A part that cannot be operated passes the focus on in the direction it came from, and if
    // that fails the group's focus is cleared.
    if (m_locked || selectedMember) {
        if ((forward ? group->FocusNext() : group->FocusPrevious()) != 0 && Group()) Group()->FocusPart(nullptr);
        return;
    }
    const std::int32_t mode = group->GetFocusPointerMode();
    if (mode == 1) {
        // Puts the cursor on the middle and leaves the hover state to the pointer handlers. A part
        // at x 100 with width 30 gets 115.
        group->SetCursorPos(GetX() + m_width / 2, GetY() + m_height / 2);
        return;
    }
    if (m_state == kUnchecked || m_state == kChecked) {
        // Resting states 0 and 3 are each one below their hover state, giving 1 and 4.
        SetState(m_state + 1);
        Hovered();
    }
    if (mode == 2 && Group()) Group()->ParkCursor();
}

std::int32_t CheckPartBase::Update(std::uint32_t now) {
    m_now = TimePoint::FromClock(now);
    return 0;
}

void CheckPartBase::Toggle(bool endHover) {
    if (!IsRadio()) {
        // A check box ends in hover, not at rest: 2 becomes 4 and 5 becomes 1.
        SetState(m_state == kUncheckedHover || m_state == kUncheckedPressed ? kCheckedHover : kUncheckedHover);
    } else {
        // Checked before EndHover, so a leave call finds a resting state and does nothing.
        SetState(kChecked);
        Head()->Select(this);
        if (endHover && Group()) Group()->EndHover();
    }
    // Last, so the action sees the new state and selection.
    Fire();
}

bool CheckPartBase::Fire() { return FireButton(*this, m_action.get()); }

void CheckPartBase::ReleaseAction() { m_action.reset(); }

bool CheckPartBase::SetAction(const ButtonActionSetup& setup) {
    // The new record is built before the old one is deleted, so a failed allocation still removes
    // the old one.
    m_action.reset(NewButtonAction(setup));
    return m_action != nullptr;
}
