/*
 * Runs input for a linked list of parts, turn by turn. ProcessPointer compares the pointer with
 * its last position, settles which part is hovered, lets that part and its tooltip react, then
 * offers text, keys and navigation to the focused part, stopping at the first step that consumes
 * the input. Hover and focus are pointers to list nodes, and calls into parts can change either,
 * so serial counters and fresh FindNode lookups decide whether a step may go on. PushState sets
 * the whole list aside without freeing its nodes, and PopState brings it back.
 */
#include "scenario/ui/ui_part_group.h"

#include <algorithm>
#include <new>
#include <optional>

#include "framework/input/action_map.h"
#include "framework/input/keyboard_device.h"
#include "framework/runtime/time_point.h"
#include "framework/util/kind_taken.h"
#include "scenario/ui/ui_part.h"

namespace {

// DirectInput key codes.
constexpr std::uint8_t kKeyTab = 0x0F;
constexpr std::uint8_t kKeyLeftShift = 0x2A;
constexpr std::uint8_t kKeyRightShift = 0x36;

}  // namespace

// A last position of -1, -1 stands for an unknown pointer, so the first turn with the pointer
// anywhere else counts as a move and hit-tests the parts.
UiPartGroup::UiPartGroup()
    : m_first(nullptr),
      m_last(nullptr),
      m_lastPointerX(-1),
      m_lastPointerY(-1),
      m_pointerCaptured(false),
      m_pointerEnabled(true),
      m_lastResult(0),
      m_hoverTime(0),
      m_turnTime(0),
      m_tooltipEnabled(false),
      m_tooltipShown(false),
      m_tooltipDelay(TimeSpan::Zero()),
      m_tooltipDuration(TimeSpan::UntilStopped()),
      m_hovered(nullptr),
      m_focused(nullptr),
      m_hoverSerial(0),
      m_focusSerial(0),
      m_listSerial(0),
      m_focusDepth(0) {}

UiPartGroup::~UiPartGroup() { Close(); }

// The qualified calls run this class's own versions even where a derived group overrides them.
// Popping first brings the saved lists back one at a time, so their parts also get their group
// pointer cleared.
void UiPartGroup::Close() {
    while (!m_savedStates.empty()) UiPartGroup::PopState();
    UiPartGroup::Clear();
}

UiPartGroup::Node* UiPartGroup::NewNode() { return new (std::nothrow) Node{}; }

void UiPartGroup::DeleteNode(Node* node) { delete node; }

UiPart* UiPartGroup::HoveredPart() const { return m_hovered ? m_hovered->part : nullptr; }

UiPart* UiPartGroup::FocusedPart() const { return m_focused ? m_focused->part : nullptr; }

bool UiPartGroup::IsHovered(const UiPart* part) const {
    // Without the null test a null part would count as hovered whenever nothing is.
    return part != nullptr && HoveredPart() == part;
}

bool UiPartGroup::IsFocused(const UiPart* part) const {
    return part != nullptr && FocusedPart() == part;
}

// Returns a copy, so a caller can go on looping while parts change the list. An entry may have
// left by the time it is reached, which is why ProcessPointer looks it up again before calling it.
std::vector<UiPart*> UiPartGroup::Members() const {
    std::vector<UiPart*> members;
    for (Node* node = m_first; node; node = node->next) members.push_back(node->part);
    return members;
}

bool UiPartGroup::IsButtonUnderPointer(std::int32_t x, std::int32_t y) const {
    for (UiPart* const part : Members()) {
        const std::int32_t type = lookup_report::KindTaken(part, part->TypeCode());
        if (type != kUiTextButton && type != kUiCheck) continue;
        if (part->IsVisible() && part->HitTest(x, y)) return true;
    }
    return false;
}

// Compares addresses and never reads the part, so it can be asked about a part that may already be
// deleted. Saved lists are not searched.
UiPartGroup::Node* UiPartGroup::FindNode(const UiPart* part) const {
    for (Node* node = m_first; node; node = node->next) {
        if (node->part == part) return node;
    }
    return nullptr;
}

void UiPartGroup::SetHovered(Node* node) {
    m_hovered = node;
    // Counts even when the same node is set again, so a step notices a hover that ended and came
    // back to the same part during a call.
    ++m_hoverSerial;
}

void UiPartGroup::SetFocused(Node* node) {
    m_focused = node;
    ++m_focusSerial;
}

bool UiPartGroup::Qualifies(UiPart* part) {
    // IsEnabled may remove or delete the part, so membership is checked before IsVisible is called
    // on it, and once more after that call.
    if (!part->IsEnabled() || !FindNode(part)) return false;
    return part->IsVisible() && FindNode(part) != nullptr;
}

std::int32_t UiPartGroup::Result(std::int32_t result) {
    m_lastResult = result;
    return result;
}

// --- Hover and tooltip ---

bool UiPartGroup::EndHover() {
    UiPart* const part = HoveredPart();
    if (!part) return false;
    // Cleared before the part is told, so an EndHover made from OnPointerLeave finds no hover and
    // returns instead of calling the part again.
    SetHovered(nullptr);
    part->OnPointerLeave();
    CloseTooltip();
    return true;
}

void UiPartGroup::CloseTooltip() {
    // With nothing shown the hover time is kept, so a delay already running carries on.
    if (!m_tooltipShown) return;
    HideTooltip();
    m_tooltipShown = false;
    // Zero keeps the tooltip from reopening on this part: PointerStep needs a nonzero time, and a
    // pointer move renews the time only when it is nonzero.
    m_hoverTime = 0;
}

void UiPartGroup::RestartTooltip() {
    if (m_tooltipShown) {
        HideTooltip();
        m_tooltipShown = false;
    }
    // Hover time 0 means the timing is stopped; a turn at time 0 starts it at 1.
    m_hoverTime = m_turnTime != 0 ? m_turnTime : 1;
    RestartTooltipTimer();
}

// PointerStep reads these values on each turn it times a tooltip, so a new delay or duration also
// applies to a hover already in progress.
void UiPartGroup::SetTooltipTiming(bool enabled, TimeSpan delay, TimeSpan duration) {
    m_tooltipEnabled = enabled;
    m_tooltipDelay = delay;
    m_tooltipDuration = duration;
    if (!enabled) CloseTooltip();
}

void UiPartGroup::Reset() {
    SetFocusNode(nullptr, true);
    // Needed besides the line above, which returns early and leaves the hover alone when nothing
    // has the focus.
    EndHover();
    // EndHover zeroes the time only if a tooltip was showing; this also stops a delay still
    // running.
    m_hoverTime = 0;
    m_lastPointerX = -1;
    m_lastPointerY = -1;
}

void UiPartGroup::SetPointerEnabled(bool enabled) {
    if (!enabled) Reset();
    // Switching off stops key handling too, because ProcessPointer returns on this flag before it
    // does anything else.
    m_pointerEnabled = enabled;
}

// --- Focus ---

void UiPartGroup::SetFocusNode(Node* node, bool forward) {
    if (node == m_focused) return;
    UiPart* const oldPart = FocusedPart();
    UiPart* const newPart = node ? node->part : nullptr;
    // Set before any part is called, so parts that ask during the hover's end or the blur already
    // see the new focus.
    SetFocused(node);
    const std::uint32_t serial = m_focusSerial;
    EndHover();
    // A move made from the hover's end told the parts it touched; the old part still hears
    // that it lost the focus, unless that move gave it back.
    if (oldPart && FindNode(oldPart) && FocusedPart() != oldPart) {
        oldPart->OnBlur(m_focusSerial == serial ? newPart : FocusedPart());
    }
    // An unchanged serial also shows that the new node is still in the list, since removing the
    // focused part bumps it.
    if (m_focusSerial != serial || !newPart) return;
    // Looked up again because OnBlur may have removed or deleted the old part.
    UiPart* const previous = oldPart && FindNode(oldPart) ? oldPart : nullptr;
    ++m_focusDepth;
    // Recorded before OnFocus, so that a part which passes the focus on from there is skipped by
    // the nested FocusStep. Only the outermost call empties the list.
    m_offered.push_back(newPart);
    newPart->OnFocus(previous, forward);
    if (--m_focusDepth == 0) m_offered.clear();
}

std::int32_t UiPartGroup::FocusPart(UiPart* part) {
    if (!m_first) return 1;
    if (!part) {
        SetFocusNode(nullptr, true);
        return 0;
    }
    if (!FindNode(part)) return 2;
    const bool qualifies = Qualifies(part);
    // Looked up after Qualifies, whose calls into the part may have removed it or put it back
    // under another node. A part that has left answers 2 rather than 3.
    Node* const node = FindNode(part);
    if (!node) return 2;
    if (!qualifies) return 3;
    SetFocusNode(node, true);
    return 0;
}

// With members A B C D and the focus on B, forward tries C, D, A and backward tries A, D, C. With
// no focus it tries the whole list from the first or the last member.
std::int32_t UiPartGroup::FocusStep(bool forward) {
    if (!m_first) return 1;
    // The candidates in the order they are tried, taken before any part is asked.
    std::vector<UiPart*> order;
    Node* const focused = m_focused;
    if (forward) {
        for (Node* n = focused ? focused->next : m_first; n; n = n->next) order.push_back(n->part);
        for (Node* n = focused ? m_first : nullptr; n && n != focused; n = n->next) order.push_back(n->part);
    } else {
        for (Node* n = focused ? focused->previous : m_last; n; n = n->previous) order.push_back(n->part);
        for (Node* n = focused ? m_last : nullptr; n && n != focused; n = n->previous) order.push_back(n->part);
    }
    const bool hadFocus = focused != nullptr;
    bool passedOver = false;
    for (UiPart* const part : order) {
        if (!FindNode(part)) continue;
        // Stops endless passing. If A passes the focus to B, B to C, and C calls FocusNext, both A
        // and B are already on the list, so the answer is -1 instead of another round.
        if (m_focusDepth > 0 && std::find(m_offered.begin(), m_offered.end(), part) != m_offered.end()) {
            passedOver = true;
            continue;
        }
        if (!Qualifies(part)) continue;
        // The answer is 0 even if the chosen part hands the focus on from its OnFocus.
        SetFocusNode(FindNode(part), forward);
        return 0;
    }
    // The -1 makes OnNavigate offer the focus again to the part that had it, while 2 makes it
    // report that nothing moved. A lone focused member gives -1, because its order is empty.
    return hadFocus || passedOver ? -1 : 2;
}

std::int32_t UiPartGroup::FocusNext() { return FocusStep(true); }

std::int32_t UiPartGroup::FocusPrevious() { return FocusStep(false); }

std::int32_t UiPartGroup::ReadNavigation(ActionMap* actions) {
    KeyboardDevice* const keyboard = GetKeyboard();
    if (!keyboard || !actions) return kNavigateNone;
    const bool tab = keyboard->IsTriggered(kKeyTab);
    // Shift is read as held and Tab as newly pressed, so Shift may go down well before Tab.
    const bool shift = keyboard->IsDown(kKeyLeftShift) || keyboard->IsDown(kKeyRightShift);
    // Tested first, so the backward direction wins when both directions are triggered in one turn.
    if (actions->IsTriggered(0) || actions->IsTriggered(2) || (tab && shift)) return kNavigatePrevious;
    if (actions->IsTriggered(1) || actions->IsTriggered(3) || tab) return kNavigateNext;
    return kNavigateNone;
}

bool UiPartGroup::OnNavigate(UiPart* focused, std::int32_t direction) {
    if (direction != kNavigatePrevious && direction != kNavigateNext) return false;
    const bool forward = direction == kNavigateNext;
    const std::int32_t result = forward ? FocusNext() : FocusPrevious();
    if (result == 0) return true;
    if (result > 0) return false;
    // No other part could take the focus: it is offered again to the one that had it.
    if (focused && FindNode(focused)) {
        ++m_focusDepth;
        // Counted as offered, as in SetFocusNode, so a focus passed on from this call cannot come
        // round to the same part. The part gets itself as the previous one and no OnBlur.
        m_offered.push_back(focused);
        focused->OnFocus(focused, forward);
        if (--m_focusDepth == 0) m_offered.clear();
    }
    return true;
}

// --- Membership ---

std::int32_t UiPartGroup::InsertPart(UiPart* part, std::int32_t index) {
    if (!part) return 1;
    if (part->m_group) return 2;
    Node* const node = NewNode();
    if (!node) return 3;
    node->part = part;
    part->m_group = this;
    Node* before = nullptr;
    if (index >= 0) {
        // Index 1 in A B C stops at B, giving A X B C. Index 5 runs off the end and leaves null,
        // which appends.
        before = m_first;
        for (std::int32_t i = 0; before && i < index; ++i) before = before->next;
    }
    node->next = before;
    // A missing neighbour on either side means the new node becomes that end of the list, so the
    // group's first or last pointer is set instead.
    node->previous = before ? before->previous : m_last;
    (node->previous ? node->previous->next : m_first) = node;
    (before ? before->previous : m_last) = node;
    ++m_listSerial;
    return 0;
}

// Takes the list's ends by address so that RemovePart can use it on a saved list as well as on the
// current one. The node itself is neither freed nor reset.
void UiPartGroup::Unlink(Node* node, Node** first, Node** last) {
    (node->previous ? node->previous->next : *first) = node->next;
    (node->next ? node->next->previous : *last) = node->previous;
    ++m_listSerial;
}

void UiPartGroup::RemovePart(UiPart* part) {
    if (!part) return;
    if (IsHovered(part)) EndHover();
    if (IsFocused(part)) {
        // Clears the focus directly instead of through SetFocusNode, so a hover on another part is
        // left in place. The blur that follows names the part itself as the next one.
        SetFocused(nullptr);
        part->OnBlur(part);
    }
    // Found again after the calls above, which may have moved the part or removed it already.
    Node* node = FindNode(part);
    Node** first = &m_first;
    Node** last = &m_last;
    // Runs only when the current list does not hold the part. The ends of the saved list are kept
    // along with the node, because unlinking may have to change them.
    for (auto state = m_savedStates.begin(); !node && state != m_savedStates.end(); ++state) {
        for (Node* n = state->first; n; n = n->next) {
            if (n->part == part) {
                node = n;
                first = &state->first;
                last = &state->last;
                break;
            }
        }
    }
    if (!node) return;
    // Neither may point at a freed node, even when a call above gave the part either again.
    if (m_hovered == node) SetHovered(nullptr);
    if (m_focused == node) SetFocused(nullptr);
    Unlink(node, first, last);
    DeleteNode(node);
    // Cleared last, so the part can still reach its group during the calls above. From here on
    // InsertPart accepts it again.
    part->m_group = nullptr;
}

void UiPartGroup::FreeList() {
    Node* node = m_first;
    // The list is emptied and the hover and focus dropped before the first node is freed, so no
    // group pointer is left on a freed node. Each part must still be alive, because its group
    // pointer is written.
    m_first = nullptr;
    m_last = nullptr;
    if (m_hovered) SetHovered(nullptr);
    if (m_focused) SetFocused(nullptr);
    ++m_listSerial;
    while (node) {
        Node* const next = node->next;
        node->part->m_group = nullptr;
        DeleteNode(node);
        node = next;
    }
}

void UiPartGroup::Clear() {
    if (!m_first) return;
    SetFocusNode(nullptr, true);
    // Covers a hover with no focus, where the call above returns without ending it.
    EndHover();
    m_lastPointerX = -1;
    m_lastPointerY = -1;
    FreeList();
}

std::int32_t UiPartGroup::PushState() {
    if (!m_first) return 1;
    try {
        // Room is made before Reset, so running out of memory here leaves the focus and hover
        // untouched.
        m_savedStates.reserve(m_savedStates.size() + 1);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    Reset();
    // Reset calls parts, which may have removed the last member.
    if (!m_first) return 1;
    try {
        // May still need memory, since parts called by Reset can have pushed a state of their own
        // into the reserved room.
        m_savedStates.push_back({m_first, m_last});
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // The nodes live on in the saved state. Their parts keep their group pointer, so InsertPart
    // refuses them with 2 and RemovePart can still find them.
    m_first = nullptr;
    m_last = nullptr;
    if (m_hovered) SetHovered(nullptr);
    if (m_focused) SetFocused(nullptr);
    ++m_listSerial;
    return 0;
}

std::int32_t UiPartGroup::PopState() {
    if (m_savedStates.empty()) return 1;
    Clear();
    // A part called by Clear may have popped the state already, so the stack is checked again
    // before its back is read.
    if (m_savedStates.empty()) return 0;
    // Clear called parts; whatever they inserted meanwhile leaves as well.
    if (m_first) FreeList();
    const SavedState state = m_savedStates.back();
    m_savedStates.pop_back();
    // The members return without hover or focus; a caller that wants a part focused must ask for
    // it.
    m_first = state.first;
    m_last = state.last;
    ++m_listSerial;
    return 0;
}

// --- The turn ---

std::int32_t UiPartGroup::PointerStep(std::uint32_t now, bool moved, std::int32_t x, std::int32_t y) {
    UiPart* const part = HoveredPart();
    if (!part) return -1;
    // Every call below may change the hover or free the part; the step ends when it did.
    const std::uint32_t serial = m_hoverSerial;
    // Tooltip timing is looked at only while the pointer rests.
    if (!moved) {
        const char* const text = part->GetTooltip();
        if (serial != m_hoverSerial) return -1;
        const Elapsed elapsed = TimePoint::FromClock(now).Since(TimePoint::FromClock(m_hoverTime));
        // The tooltip shows from its delay on and closes once its duration has passed after it (a
        // millisecond past the sum): never for a duration that runs until stopped, nor within a
        // day for a sum past one.
        std::optional<TimeSpan> closing = m_tooltipDelay.Plus(m_tooltipDuration);
        // A delay of 500 ms and a duration of 3000 ms give 3501, so the tooltip is still up at
        // 3500 ms and closes at 3501.
        if (closing && !closing->IsEndless()) closing = closing->Plus(TimeSpan::Of<1>());
        const TimeSpan closesAt = closing.value_or(TimeSpan::UntilStopped());
        if (text && !m_tooltipShown && m_tooltipEnabled && m_hoverTime != 0) {
            if (elapsed.Reached(m_tooltipDelay) && !elapsed.Reached(closesAt)) {
                DrawTooltip(text, x, y);
                m_tooltipShown = true;
                if (serial != m_hoverSerial) return -1;
            }
        } else if (m_tooltipShown && elapsed.Reached(closesAt)) {
            CloseTooltip();
        }
    }
    const std::int32_t partX = part->GetX();
    if (serial != m_hoverSerial) return -1;
    const std::int32_t partY = part->GetY();
    if (serial != m_hoverSerial) return -1;
    if (moved) {
        // Screen coordinates become relative to the part: a pointer at 130, 75 over a part at 100,
        // 50 is passed as 30, 25.
        part->OnPointerMove(x - partX, y - partY);
        if (serial != m_hoverSerial) return -1;
    }
    MouseDevice* const mouse = GetMouse();
    if (serial != m_hoverSerial) return -1;
    if (!part->OnPointer(x - partX, y - partY, mouse)) return -1;
    // No serial check is needed after OnPointer, because from here on only the group's own state
    // is touched and the part is not used again.
    CloseTooltip();
    return 1;
}

std::int32_t UiPartGroup::ProcessPointer(std::uint32_t now) {
    if (!m_pointerEnabled) return Result(-1);
    m_turnTime = now;
    std::int32_t x = 0;
    std::int32_t y = 0;
    GetCursorPos(&x, &y);
    bool moved = x != m_lastPointerX || y != m_lastPointerY;
    // Runs before the move is acted on, so a derived group can set the flag to have the parts
    // hit-tested under a resting pointer.
    if (!UpdateParts(now, &moved, x, y)) return Result(-1);

    if (moved) {
        // Moving restarts the tooltip delay, but a stopped time of 0 stays stopped.
        if (m_hoverTime != 0) m_hoverTime = now;
        // Stored during a capture as well, so without ReleasePointerCapture's reset a pointer at
        // rest would not be hit-tested once the capture ends.
        m_lastPointerX = x;
        m_lastPointerY = y;
        if (!m_pointerCaptured) {
            UiPart* hit = nullptr;
            // The first match wins, so where parts overlap the one earlier in the list gets the
            // hover.
            for (UiPart* const part : Members()) {
                if (!FindNode(part) || !Qualifies(part)) continue;
                if (part->HitTest(x, y) && FindNode(part)) {
                    hit = part;
                    break;
                }
            }
            // Read only after the hit tests, since those calls may have changed the hover.
            UiPart* const old = HoveredPart();
            if (hit != old) {
                if (old) {
                    SetHovered(nullptr);
                    old->OnPointerLeave();
                }
                // The focused part shows its focus as a hover until the pointer goes elsewhere;
                // the part that just heard it is left once only.
                UiPart* const focused = FocusedPart();
                if (focused && focused != hit && focused != old) focused->OnPointerLeave();
                // The calls to OnPointerLeave may have removed the hit part; then nothing is
                // hovered and OnPointerEnter is not sent.
                Node* const node = hit ? FindNode(hit) : nullptr;
                SetHovered(node);
                if (node) hit->OnPointerEnter();
                CloseTooltip();
                // Must follow CloseTooltip, which zeroes the time when it hides a tooltip; in the
                // other order the new part's delay would never start.
                m_hoverTime = now;
            }
        }
    }
    // Only a consumed press or click ends the turn here. A -1 lets text and key handling go on.
    if (PointerStep(now, moved, x, y) == 1) return Result(1);

    if (DeliverCapturedText(FocusedPart())) return Result(3);
    ActionMap* const actions = GetActionMap();
    if (UiPart* const focused = FocusedPart()) {
        if (focused->OnKeys(actions)) return Result(2);
        for (std::int32_t direction = 0; actions && direction < 4; ++direction) {
            // Read afresh for each direction, because a refused FocusPart calls into the neighbour
            // and may have changed the focus.
            UiPart* const current = FocusedPart();
            if (!current) break;
            UiPart* const neighbour = current->Neighbour(direction);
            // Directions are tried in the order up, down, left, right. If a neighbour is missing
            // or refuses, the same key press falls through to ReadNavigation and moves along the
            // list instead.
            if (neighbour && actions->IsTriggered(direction) && FocusPart(neighbour) == 0) {
                return Result(4);
            }
        }
    }
    const std::int32_t direction = ReadNavigation(actions);
    // Also works with nothing focused: a forward key then starts from the first member and a
    // backward key from the last.
    if (OnNavigate(FocusedPart(), direction)) return Result(4);
    return Result(0);
}

// --- Hooks ---

void UiPartGroup::SetCursorPos(std::int32_t, std::int32_t) {}
bool UiPartGroup::SetCursorKind(std::int32_t) { return false; }
std::int32_t UiPartGroup::GetCursorKind() { return 0; }
void UiPartGroup::SetCursorVisible(bool) {}
void UiPartGroup::RestartTooltipTimer() {}
std::int32_t UiPartGroup::ScreenWidth() { return 0; }
std::int32_t UiPartGroup::ScreenHeight() { return 0; }
std::int32_t UiPartGroup::GetFocusPointerMode() { return 0; }
// On an 800 by 600 screen this is 801, 600. It goes through the virtual calls, so a derived group
// that supplies the size and the cursor setter gets parking without overriding it.
void UiPartGroup::ParkCursor() { SetCursorPos(ScreenWidth() + 1, ScreenHeight()); }
std::int32_t UiPartGroup::PlaySound(const char*, std::int32_t, std::int32_t, std::int32_t) { return 0; }
void UiPartGroup::RunAction(const char*, const char*, std::int32_t) {}
void UiPartGroup::NotifyActivated(std::int32_t) {}
void UiPartGroup::SetImeOpen(bool) {}
void UiPartGroup::DrawTooltip(const char*, std::int32_t, std::int32_t) {}
void UiPartGroup::HideTooltip() {}
// True lets the turn go on, just as the false from DeliverCapturedText below lets key handling
// follow.
bool UiPartGroup::UpdateParts(std::uint32_t, bool*, std::int32_t, std::int32_t) { return true; }
bool UiPartGroup::DeliverCapturedText(UiPart*) { return false; }
