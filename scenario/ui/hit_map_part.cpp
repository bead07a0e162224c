/*
 * Finds the region of an index image that the pointer or the keys choose and runs its hover, leave
 * and activation effects. HitTest stores the region under the point in m_hitRegion and
 * OnPointerMove compares it with m_currentRegion, so a hit test has to come before each move. Keys
 * and focus go through HoverRegion instead. Both ways meet in EnterRegion, which readies
 * m_pressState so that a press or Return can reach FireRegion. That locks the part, after which
 * moves and keys leave the regions alone until SetLocked(false).
 */
#include "scenario/ui/hit_map_part.h"

#include <new>

#include "framework/input/action_map.h"
#include "framework/input/mouse_device.h"
#include "scenario/ui/ui_part_group.h"

namespace {

// The Return action of the game's action map.
constexpr std::int32_t kActionReturn = 4;

std::string Copy(const char* text) { return text ? std::string(text) : std::string(); }

}  // namespace

HitMapPart::HitMapPart() = default;

HitMapPart::~HitMapPart() {
    LeaveGroup();
    ClearRegions();
}

void HitMapPart::ClearRegions() {
    UiPartGroup* const group = Group();
    // The tooltip text belongs to a region's action, so the tooltip closes while that action still
    // exists. The indexes then go back to -1, so none of them refers to a region of the next
    // image.
    if (group && m_tooltipRegion >= 0 && group->IsHovered(this)) group->CloseTooltip();
    m_tooltipRegion = -1;
    m_currentRegion = -1;
    m_hitRegion = -1;
    m_pressState = 0;
    m_regions.reset();
    m_regionCount = 0;
}

std::int32_t HitMapPart::SetPosition(std::int32_t x, std::int32_t y) {
    m_x = x;
    m_y = y;
    return 0;
}

bool HitMapPart::ValidRegion(std::int32_t index) const {
    return m_regions && index >= 0 && index < m_regionCount;
}

bool HitMapPart::RegionEnabled(std::int32_t index) const {
    return ValidRegion(index) && m_regions[index].enabled;
}

// Gives null for -1 and for a region without an action, so callers can pass m_tooltipRegion or
// m_currentRegion unchecked.
HitMapRegionAction* HitMapPart::Action(std::int32_t index) const {
    return ValidRegion(index) ? m_regions[index].action.get() : nullptr;
}

const char* HitMapPart::GetTooltip() {
    const HitMapRegionAction* const action = Action(m_tooltipRegion);
    // The pointer leads into the action's own string and is good only until that action is
    // replaced or freed.
    return action && !action->tooltip.empty() ? action->tooltip.c_str() : nullptr;
}

const char* HitMapPart::CurrentRegionText() const {
    const HitMapRegionAction* const action = Action(m_currentRegion);
    return action && !action->text1.empty() ? action->text1.c_str() : nullptr;
}

std::int32_t HitMapPart::Create(const char* fileName, std::uint8_t regionCount, std::int32_t x,
                                std::int32_t y, bool activatable, std::int32_t tag) {
    if (regionCount == 0) return 1;
    // The image is loaded into a local and the regions are allocated before anything is cleared,
    // so a bad file or a failed allocation leaves the existing map working. Only 8-bit images
    // pass, because each pixel value is used as a region index.
    Image loaded;
    if (!fileName || loaded.LoadIndexed(fileName, nullptr, 0, 0) != 0 || loaded.Depth() != 8) return 2;
    std::unique_ptr<Region[]> regions(new (std::nothrow) Region[regionCount]);
    if (!regions) return 3;
    ClearRegions();
    m_image.Free();
    // The old regions are gone by now, so a failed copy leaves the part without regions and
    // HitTest then answers false.
    if (m_image.CopyFrom(&loaded, kImageLikeSource) != 0) return 3;
    m_regions = std::move(regions);
    m_regionCount = regionCount;
    m_x = x;
    m_y = y;
    m_activatable = activatable;
    SetTag(tag);
    return 0;
}

std::int32_t HitMapPart::SetRegionEnabled(std::int32_t index, bool enabled) {
    if (!m_regions) return 1;
    if (!ValidRegion(index)) return 2;
    m_regions[index].enabled = enabled;
    return 0;
}

void HitMapPart::ReleaseRegions() { ClearRegions(); }

std::int32_t HitMapPart::SetRegionAction(std::int32_t index, const char* text1, std::int32_t value,
                                         const char* text2, const char* tooltip,
                                         CallerWord activatedFlag, CallerWord hoverFlag,
                                         CallerWord leaveFlag) {
    if (!m_regions) return 1;
    if (!ValidRegion(index)) return 2;
    // Allocated first, so that code 3 leaves the region's old action in place.
    std::unique_ptr<HitMapRegionAction> action(new (std::nothrow) HitMapRegionAction);
    if (!action) return 3;
    action->text1 = Copy(text1);
    action->value = value;
    action->text2 = Copy(text2);
    action->tooltip = Copy(tooltip);
    action->activatedFlag = activatedFlag;
    action->hoverFlag = hoverFlag;
    action->leaveFlag = leaveFlag;
    // A shown tooltip of this region names the old text: it goes first.
    UiPartGroup* const group = Group();
    if (group && index == m_tooltipRegion && group->IsHovered(this)) group->CloseTooltip();
    m_regions[index].action = std::move(action);
    return 0;
}

void HitMapPart::SetSounds(const char* pressSound, const char* enterSound, const char* leaveSound,
                           std::int32_t pressSoundId, std::int32_t enterSoundId,
                           std::int32_t leaveSoundId) {
    m_pressSound = Copy(pressSound);
    m_enterSound = Copy(enterSound);
    m_leaveSound = Copy(leaveSound);
    m_pressSoundId = pressSoundId;
    m_enterSoundId = enterSoundId;
    m_leaveSoundId = leaveSoundId;
}

// Changes the flag alone: the current region and m_pressState stay as they are. Create and
// ReleaseRegions do not clear the lock.
void HitMapPart::SetLocked(bool locked) { m_locked = locked; }

void HitMapPart::Play(const std::string& name, std::int32_t id, std::int32_t fallback) {
    UiPartGroup* const group = Group();
    if (!group) return;
    if (!name.empty()) {
        group->PlaySound(name.c_str(), id, 0, 0);
    } else {
        // An id of 0 counts as set. Only a negative one, such as the initial -1, gives way to the
        // fallback.
        group->PlaySound(nullptr, id >= 0 ? id : fallback, 0, 0);
    }
}

bool HitMapPart::HitTest(std::int32_t x, std::int32_t y) {
    // Reset first, so that after a miss OnPointerMove cannot read the region of an earlier point.
    m_hitRegion = -1;
    if (!m_regions) return false;
    const std::uint32_t value = m_image.GetPixel(x - m_x, y - m_y);
    // With 3 regions, pixel values 0 to 2 name a region and 3 to 255 belong to none. A disabled
    // region misses as well.
    if (value >= m_regionCount || !m_regions[value].enabled) return false;
    m_hitRegion = static_cast<std::int32_t>(value);
    return true;
}

bool HitMapPart::EnterRegion(std::int32_t index) {
    if (!ValidRegion(index)) return false;
    // m_pressState is 0 outside the regions, 1 inside one and ready for a press, and 2 while the
    // pointer button is held. m_currentRegion is left to the callers, which set it once this
    // method has returned true.
    m_pressState = 1;
    Play(m_enterSound, m_enterSoundId, kSoundEnter);
    if (const HitMapRegionAction* const action = Action(index)) {
        action->hoverFlag.Write(1);
        action->leaveFlag.Write(0);
    }
    m_tooltipRegion = index;
    return true;
}

bool HitMapPart::LeaveRegion(std::int32_t index) {
    m_pressState = 0;
    Play(m_leaveSound, m_leaveSoundId, kSoundLeave);
    if (const HitMapRegionAction* const action = Action(index)) {
        action->hoverFlag.Write(0);
        action->leaveFlag.Write(1);
    }
    m_tooltipRegion = -1;
    return true;
}

void HitMapPart::LeaveCurrent() {
    if (m_currentRegion < 0) return;
    UiPartGroup* const group = Group();
    // Has to come before LeaveRegion, which clears the m_tooltipRegion that GetTooltip reads.
    if (group && GetTooltip()) group->RestartTooltip();
    const std::int32_t current = m_currentRegion;
    m_currentRegion = -1;
    LeaveRegion(current);
}

void HitMapPart::OnPointerMove(std::int32_t, std::int32_t) {
    // Moves within one region stop here, so its sound and caller words run once per entry and not
    // on each move.
    if (m_locked || m_hitRegion == m_currentRegion) return;
    LeaveCurrent();
    if (m_hitRegion >= 0) {
        const std::int32_t region = m_hitRegion;
        m_currentRegion = EnterRegion(region) ? region : -1;
        // The new region's tooltip counts its delay from here.
        if (UiPartGroup* const group = Group()) {
            if (m_currentRegion >= 0 && GetTooltip() && group->IsHovered(this)) group->RestartTooltip();
        }
    }
}

void HitMapPart::OnPointerLeave() {
    if (m_locked) return;
    LeaveCurrent();
}

void HitMapPart::OnBlur(UiPart*) {
    if (m_locked) return;
    LeaveCurrent();
}

bool HitMapPart::OnPointer(std::int32_t, std::int32_t, MouseDevice* mouse) {
    if (!mouse) return false;
    if (m_pressState == 1) {
        if (m_locked || m_currentRegion < 0 || !mouse->TakePress(0)) return false;
        m_pressState = 2;
        return true;
    }
    // Fires on release, and only in the region that was pressed. Pressing in region 2 and dragging
    // to region 3 goes through LeaveRegion and EnterRegion, which put the state back to 1, so that
    // release fires nothing.
    if (m_pressState == 2 && !mouse->IsDown(0)) {
        m_pressState = 1;
        FireRegion(m_currentRegion);
        return true;
    }
    return false;
}

bool HitMapPart::FireRegion(std::int32_t index) {
    if (!m_activatable) return false;
    UiPartGroup* const group = Group();
    const std::int32_t id = GetId();
    // A part with id 100 reports 103 for region 3, and plain 100 for a negative index.
    if (group && id >= 0) group->NotifyActivated(index >= 0 ? id + index : id);
    SetLocked(true);
    Play(m_pressSound, m_pressSoundId, kSoundActivate);
    // Looked up only after the notification and the sound, so an action replaced during those
    // calls is not used here. The group is compared again below for the same reason.
    const HitMapRegionAction* const action = Action(index);
    if (action) {
        action->activatedFlag.Write(1);
        if (group && Group() == group) {
            group->RunAction(action->text2.empty() ? nullptr : action->text2.c_str(),
                             action->text1.empty() ? nullptr : action->text1.c_str(), action->value);
        }
    }
    return true;
}

bool HitMapPart::HoverRegion(std::int32_t index) {
    UiPartGroup* const group = Group();
    const std::int32_t mode = group ? group->GetFocusPointerMode() : 0;
    // The keys take over from the pointer.
    if (group && group->IsHovered(this)) group->EndHover();
    // In mode 2 the old region gets its leave sound and words here; in the other modes this method
    // only resets the index.
    if (mode == 2) LeaveCurrent();
    m_currentRegion = -1;
    if (!EnterRegion(index)) return false;
    m_currentRegion = index;
    if (mode == 2 && Group()) Group()->ParkCursor();
    return true;
}

std::int32_t HitMapPart::SelectRegion(std::int32_t index) {
    UiPartGroup* const group = Group();
    if (!group || !m_regions || m_locked || !ValidRegion(index)) return 1;
    if (!m_regions[index].enabled) return 2;
    if (!group->IsFocused(this)) {
        if (group->FocusPart(this) != 0 || !group->IsFocused(this)) return 1;
    }
    // Comes after the focus is taken: if that runs OnFocus, it hovers the first or last enabled
    // region, and this call then moves on to the wanted one.
    HoverRegion(index);
    return 0;
}

std::int32_t HitMapPart::NextEnabled(std::int32_t from, bool forward, bool inclusive) const {
    const std::int32_t step = forward ? 1 : -1;
    // Does not wrap. With 5 regions of which 1 and 3 are enabled, going forward from 1 without
    // inclusive gives 3, and from 3 gives -1.
    for (std::int32_t i = inclusive ? from : from + step; i >= 0 && i < m_regionCount; i += step) {
        if (RegionEnabled(i)) return i;
    }
    return -1;
}

void HitMapPart::OnFocus(UiPart*, bool forward) {
    if (!m_locked) {
        // Focus arriving forward starts at the lowest enabled region, backward at the highest, so
        // the keys run through the map in order.
        const std::int32_t region = NextEnabled(forward ? 0 : m_regionCount - 1, forward, true);
        if (region >= 0) {
            HoverRegion(region);
            return;
        }
    }
    UiPartGroup* const group = Group();
    if (!group) return;
    // The group answers -1 once every member of this chain was offered the focus.
    if ((forward ? group->FocusNext() : group->FocusPrevious()) == -1 && Group() == group &&
        group->IsFocused(this)) {
        // Nobody took the focus and it is still here, so it is given up instead of staying on a
        // map with nothing to hover.
        group->FocusPart(nullptr);
    }
}

bool HitMapPart::OnKeys(ActionMap* actions) {
    UiPartGroup* const group = Group();
    if (m_locked || !group || !m_regions) return false;
    const std::int32_t navigation = group->ReadNavigation(actions);
    if (navigation == UiPartGroup::kNavigatePrevious || navigation == UiPartGroup::kNavigateNext) {
        const bool forward = navigation == UiPartGroup::kNavigateNext;
        // Without a current region the search starts just outside the range: -1 steps to region 0,
        // and with 5 regions 5 steps back to region 4.
        const std::int32_t from = m_currentRegion >= 0 ? m_currentRegion : (forward ? -1 : m_regionCount);
        const std::int32_t region = NextEnabled(from, forward, false);
        if (region >= 0) {
            HoverRegion(region);
            return true;
        }
        if ((forward ? group->FocusNext() : group->FocusPrevious()) == 0) return true;
        // Nobody else takes the focus: the map wraps round to its first or last region.
        if (Group() == group && group->IsFocused(this)) OnFocus(this, forward);
        return true;
    }
    // Return fires at once, without the held state that a pointer press goes through.
    if (actions && m_pressState != 0 && m_currentRegion >= 0 && actions->TakePress(kActionReturn)) {
        return FireRegion(m_currentRegion);
    }
    return false;
}
