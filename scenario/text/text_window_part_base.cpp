/*
 * Lays out text lines and runs the selectable items of a text window, leaving drawing, the item
 * map and highlights to virtual calls such as PutChar, MarkItemArea and ShowItemHighlight. The pen
 * and the line metrics are shared state: NewLine moves the pen by the current pitch, and the item
 * areas are measured from it. An item is built in order by AddItem, BeginItemArea, drawing,
 * EndItemArea and CloseItem, which makes it selectable. Pointer, key and focus events then meet in
 * m_hoveredItem, which HighlightItem and DropHover keep in step with flags, sounds and tooltip.
 * Activating an item locks the window against further choices.
 */
#include "scenario/text/text_window_part_base.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <new>

#include "graphics/text/font.h"
#include "graphics/text/text_syntax.h"
#include "scenario/text/line_break_tables.h"
#include "framework/input/action_map.h"
#include "framework/input/mouse_device.h"
#include "scenario/ui/ui_part_group.h"

TextWindowPartBase::TextWindowPartBase() = default;

// Leaves the group first, while the items still exist, because m_tooltip can point into the text
// of one of them.
TextWindowPartBase::~TextWindowPartBase() {
    LeaveGroup();
    for (TextWindowItem* item : m_items) {
        delete item;
    }
}

// The pointer stays owned by the window and dies with ClearItems, so callers must not keep it
// across a clear.
const TextWindowItem* TextWindowPartBase::Item(std::int32_t index) const {
    if (index < 0 || index >= static_cast<std::int32_t>(m_items.size())) {
        return nullptr;
    }
    return m_items[index];
}

// lfHeight is negative when a font is asked for by character height rather than cell height, hence
// the absolute value. Without a font the size is 0.
std::int32_t TextWindowPartBase::CharSize() const {
    return m_font != nullptr ? std::abs(m_font->logFont.lfHeight) : 0;
}

std::int32_t TextWindowPartBase::RubySize() const {
    return m_rubyFont != nullptr ? std::abs(m_rubyFont->logFont.lfHeight) : 0;
}

bool TextWindowPartBase::FontItalic() const {
    return m_font != nullptr && m_font->logFont.lfItalic != 0;
}

// Without a font this returns 0 and leaves the old metrics in place. The ruby band is added in
// horizontal text only: a 24 pixel font with 10 pixel ruby and a gap of 2 gives a height of 36,
// and spacing of 1 before and 3 after makes the pitch 40. minLineHeight raises the height before
// the spacing is added.
std::int32_t TextWindowPartBase::UpdateLineMetrics() {
    if (m_font == nullptr) {
        return 0;
    }
    std::int32_t height = CharSize();
    if (rubyBand && !m_vertical && m_rubyFont != nullptr) {
        height += RubySize() + rubyGap;
    }
    m_lineHeight = std::max(height, minLineHeight);
    m_linePitch = m_lineHeight + (m_vertical ? m_itemSpaceAfterX + m_itemSpaceBeforeX
                                             : m_itemSpaceAfterY + m_itemSpaceBeforeY);
    return m_linePitch;
}

// Measured from the start of the line including its leading spacing: the middle of the column in
// vertical text, the bottom of the line in horizontal text.
std::int32_t TextWindowPartBase::GetLineBaseOffset() {
    return m_vertical ? m_itemSpaceBeforeX + m_lineHeight / 2 : m_itemSpaceBeforeY + m_lineHeight;
}

// The pitch already contains both spacings, so the vertical result comes down to minus (line
// height + spacing before): the column lies to the left of the pen.
std::int32_t TextWindowPartBase::GetItemStartOffsetX() {
    return m_vertical ? m_itemSpaceAfterX - m_linePitch : -m_itemSpaceBeforeX;
}

std::int32_t TextWindowPartBase::GetItemStartOffsetY() {
    return -m_itemSpaceBeforeY;
}

// The limit is a coordinate along the writing direction, with room for wrapReserve characters held
// back before the margin. A width of 400, a reserve of 1, a 24 pixel font and a right margin of 16
// give 360. It depends on font, size and margins, so it has to be computed again when one of them
// changes.
bool TextWindowPartBase::UpdateWrapLimit() {
    if (m_font == nullptr) {
        return false;
    }
    const std::int32_t s = CharSize();
    m_wrapLimit = m_vertical ? m_height - wrapReserve * s - m_marginBottom
                             : m_width - wrapReserve * s - m_marginRight;
    return true;
}

void TextWindowPartBase::UpdateWrapLimitIfFont() {
    if (m_font != nullptr) {
        UpdateWrapLimit();
    }
}

// Returns true when the page is full, in which case pen and metrics are as before the call. The
// metrics must be refreshed before the test because the new line may have another height than the
// one it follows.
bool TextWindowPartBase::NewLine() {
    const std::int32_t oldPitch = m_linePitch;
    const std::int32_t oldHeight = m_lineHeight;
    UpdateLineMetrics();
    // The old pitch carries the pen past the current line and the new height is what must still
    // fit. In horizontal text an exact fit is accepted, while a column that just touches the left
    // margin counts as full.
    const bool full =
        m_vertical ? m_marginLeft >= m_penX - lineGap - m_lineHeight - oldPitch
                   : m_height - m_marginBottom < m_penY + lineGap + oldPitch + m_lineHeight;
    if (full) {
        m_linePitch = oldPitch;
        m_lineHeight = oldHeight;
        return true;
    }
    // The area has to end before the pen moves, since its length is read from the pen. The item
    // itself stays open, so one item can own an area on each of several lines.
    if (m_itemOpen) {
        EndItemArea();
    }
    const std::int32_t oldPenX = m_penX;
    const std::int32_t oldPenY = m_penY;
    if (m_vertical) {
        m_penX -= m_linePitch + lineGap;
        m_penY = m_marginTop + m_indent;
        if (m_marginLeft >= oldPenX - 2 * m_linePitch - 2 * lineGap - m_lineHeight) {
            m_lastLine = 1;
        }
    } else {
        m_penY += m_linePitch + lineGap;
        m_penX = m_marginLeft + m_indent;
        // Looks one line further ahead: with a usable bottom of 90, height 20, pitch 24 and no
        // gap, moving from 34 to 58 sets the mark because 34 + 20 + 48 = 102 exceeds 90.
        if (m_height - m_marginBottom < oldPenY + m_lineHeight + 2 * lineGap + 2 * m_linePitch) {
            m_lastLine = 1;
        }
    }
    return false;
}

// A full page yields the value of autoWrap, so with autoWrap at 0 it reads the same as a line that
// was broken.
std::int32_t TextWindowPartBase::NewLineIfWrapping() {
    return NewLine() ? autoWrap : 0;
}

// Kept relative to the margin, because NewLine adds it to the margin again for each following
// line.
void TextWindowPartBase::SetIndentHere() {
    m_indent = m_vertical ? m_penY - m_marginTop : m_penX - m_marginLeft;
}

bool TextWindowPartBase::SetRuby(const char* text) {
    if (m_rubyFont == nullptr) {
        return false;
    }
    m_pendingRuby = text;
    return true;
}

// True forbids a break between the previous character and c: either the previous one is an opening
// mark that may not end a line, or c may not start one.
bool TextWindowPartBase::IsNoBreakOneByte(std::uint8_t c) {
    return InOneByteTable(kNoLineEndOpeningOneByte, m_previousChar[0]) ||
           InOneByteTable(kNoLineStartClosingOneByte, c) ||
           InOneByteTable(kNoLineStartSmallOneByte, c);
}

bool TextWindowPartBase::IsNoBreakTwoByte(std::uint16_t c) {
    // The first byte goes into the low half, so bytes 81 75 become 0x7581. The argument c must be
    // packed in the same order to match the tables.
    const std::uint16_t previous =
        static_cast<std::uint16_t>(m_previousChar[0] | (m_previousChar[1] << 8));
    return InTwoByteTable(kNoLineEndOpeningTwoByte, previous) ||
           InTwoByteTable(kNoLineStartClosingTwoByte, c) ||
           InTwoByteTable(kNoLineStartSmallTwoByte, c);
}

// --- Items ---

void TextWindowPartBase::ClearItems() {
    // The tooltip is closed and m_tooltip reset before the deletes, as the text belongs to an
    // item. The hover is forgotten without writing the hover flags or playing a leave sound.
    if (Group() != nullptr && Group()->IsHovered(this)) {
        Group()->CloseTooltip();
    }
    m_tooltip = nullptr;
    for (TextWindowItem* item : m_items) {
        delete item;
    }
    m_items.clear();
    m_itemCount = 0;
    m_itemOpen = 0;
    m_areaOpen = 0;
    m_hoveredItem = -1;
}

// Returns 1 when refused, including while an earlier item is still open. Success opens the item
// but no area yet; BeginItemArea does that once the pen is where the item's text starts.
std::int32_t TextWindowPartBase::AddItem(const TextWindowItemSetup& setup) {
    // The item map keeps item + 1 in a byte: item 255 would read as none.
    if (!m_itemsEnabled || m_itemOpen || m_itemCount >= kMaxItems) {
        return 1;
    }
    auto copy = [](const char* text) {
        return text != nullptr ? std::string(text) : std::string();
    };
    auto* item = new (std::nothrow) TextWindowItem;
    if (item == nullptr) {
        return 1;
    }
    item->name = copy(setup.name);
    item->value = setup.value;
    item->text = copy(setup.text);
    item->tooltip = copy(setup.tooltip);
    item->chosenFlag = setup.chosenFlag;
    item->hoverOnFlag = setup.hoverOnFlag;
    item->hoverOffFlag = setup.hoverOffFlag;
    item->highlightColour = setup.highlightColour;
    item->activateSoundName = copy(setup.activateSoundName);
    item->hoverSoundName = copy(setup.hoverSoundName);
    item->leaveSoundName = copy(setup.leaveSoundName);
    // A sound name wins over a number: the number is stored as 0 when there is a name, and
    // PlayItemSound chooses by the name being empty.
    item->activateSound = item->activateSoundName.empty() ? setup.activateSound : 0;
    item->hoverSound = item->hoverSoundName.empty() ? setup.hoverSound : 0;
    item->leaveSound = item->leaveSoundName.empty() ? setup.leaveSound : 0;
    m_items.push_back(item);
    ++m_itemCount;
    m_itemOpen = 1;
    m_areaOpen = 0;
    return 0;
}

// Appends to the newest item without checking that it is still open, so callers test m_itemOpen
// first. A second call while an area is open changes nothing.
void TextWindowPartBase::BeginItemArea() {
    if (!m_itemsEnabled || m_areaOpen || m_items.empty()) {
        return;
    }
    TextWindowItemArea area;
    area.x = m_penX - m_itemSpaceBeforeX;
    // In vertical text the pen marks the right side of the column, so the rectangle starts a line
    // height further left.
    if (m_vertical) {
        area.x -= 1 + m_lineHeight;
    }
    area.y = m_penY - m_itemSpaceBeforeY;
    m_items.back()->areas.push_back(area);
    m_areaOpen = 1;
}

void TextWindowPartBase::EndItemArea() {
    if (!m_areaOpen || m_items.empty() || m_items.back()->areas.empty()) {
        m_areaOpen = 0;
        return;
    }
    // With spacing 2 before and 3 after, a pen starting at 50 gives x = 48; once it reaches 90, 40
    // pixels were drawn and the width becomes 45. Italic text adds a quarter of the character size
    // for its overhang.
    TextWindowItemArea& area = m_items.back()->areas.back();
    // The drawn stretch is measured from where the pen stood, so an area with nothing drawn
    // stays empty whatever the spacing.
    const std::int32_t slant = FontItalic() ? CharSize() / 4 : 0;
    if (m_vertical) {
        const std::int32_t drawn = m_penY - (area.y + m_itemSpaceBeforeY) + slant;
        area.width = m_linePitch;
        area.height = drawn < 1 ? 0 : drawn + m_itemSpaceBeforeY + m_itemSpaceAfterY;
    } else {
        const std::int32_t drawn = m_penX - (area.x + m_itemSpaceBeforeX) + slant;
        area.width = drawn < 1 ? 0 : drawn + m_itemSpaceBeforeX + m_itemSpaceAfterX;
        area.height = m_linePitch;
    }
    MarkItemArea(area.x, area.y, area.width, area.height);
    m_areaOpen = 0;
}

// Only here does the item become selectable. The pointer position is recorded and hovering marked
// as suppressed, so a click cannot choose an item that was just drawn under a resting pointer
// until the pointer moves.
void TextWindowPartBase::CloseItem() {
    if (!m_itemOpen) {
        return;
    }
    m_itemOpen = 0;
    EndItemArea();
    m_items.back()->enabled = 1;
    if (Group() != nullptr) {
        Group()->GetCursorPos(&m_pointerX, &m_pointerY);
    }
    m_hoverSuppressed = 1;
    m_locked = 0;
}

// Includes the range check, so callers may pass the -1 used for "no item" directly.
bool TextWindowPartBase::ItemSelectable(std::int32_t index) const {
    return index >= 0 && index < static_cast<std::int32_t>(m_items.size()) &&
           m_items[index]->enabled;
}

// The fallback applies only when there is no name and the number is negative; 0 is passed on as a
// number of its own.
void TextWindowPartBase::PlayItemSound(const std::string& name, std::int32_t number,
                                       std::int32_t fallback) {
    if (Group() == nullptr) {
        return;
    }
    if (!name.empty()) {
        Group()->PlaySound(name.c_str(), number, 0, 0);
    } else {
        Group()->PlaySound(nullptr, number >= 0 ? number : fallback, 0, 0);
    }
}

// Returns false for an item that cannot be selected, and callers then store -1 as the hovered
// item. It does not undo an earlier highlight, so DropHover comes first.
bool TextWindowPartBase::HighlightItem(std::int32_t index) {
    if (!ItemSelectable(index)) {
        return false;
    }
    TextWindowItem* item = m_items[index];
    item->hoverOnFlag.Write(1);
    item->hoverOffFlag.Write(0);
    PlayItemSound(item->hoverSoundName, item->hoverSound, -3);
    if (!item->tooltip.empty()) {
        m_tooltip = item->tooltip.c_str();
    }
    ShowItemHighlight(index, true);
    return true;
}

void TextWindowPartBase::UnhighlightItem(std::int32_t index) {
    if (index < 0 || index >= static_cast<std::int32_t>(m_items.size())) {
        return;
    }
    TextWindowItem* item = m_items[index];
    item->hoverOnFlag.Write(0);
    item->hoverOffFlag.Write(1);
    PlayItemSound(item->leaveSoundName, item->leaveSound, -2);
    m_tooltip = nullptr;
    // Hides the highlight through m_hoveredItem, so that member must still hold the item during
    // this call; DropHover resets it afterwards.
    ShowItemHighlight(m_hoveredItem, false);
}

void TextWindowPartBase::DropHover() {
    if (m_hoveredItem < 0) {
        return;
    }
    if (Group() != nullptr && Group()->IsHovered(this)) {
        Group()->CloseTooltip();
    }
    UnhighlightItem(m_hoveredItem);
    m_hoveredItem = -1;
}

// An index of -1 reports the window's own id and neither locks nor runs anything. An item is
// reported as id + index, so with id 100 item 3 arrives as 103, and the window takes up a run of
// ids as long as its item list.
bool TextWindowPartBase::ActivateItem(std::int32_t index) {
    const std::int32_t id = GetId();
    if (index == -1) {
        if (Group() != nullptr && id >= 0) {
            Group()->NotifyActivated(id);
        }
        return false;
    }
    if (!ItemSelectable(index)) {
        return false;
    }
    TextWindowItem* item = m_items[index];
    if (Group() != nullptr && id >= 0) {
        Group()->NotifyActivated(id + index);
    }
    // The lock is set before the action runs, so input arriving meanwhile cannot choose again;
    // CloseItem lifts it. The chosen flag is written before RunAction too, so the action can
    // already read it.
    SetLocked(true);
    PlayItemSound(item->activateSoundName, item->activateSound, -4);
    item->chosenFlag.Write(1);
    if (Group() != nullptr && (!item->text.empty() || !item->name.empty() || item->value != 0)) {
        Group()->RunAction(item->text.empty() ? nullptr : item->text.c_str(),
                             item->name.empty() ? nullptr : item->name.c_str(), item->value);
    }
    return true;
}

// In pointer mode 1 only the cursor is moved, to the middle of the item's first area, and the
// highlight is left to the pointer events: window x 100, area x 20 and width 60 give 150. In other
// modes the item is highlighted at once, and mode 2 also parks the cursor.
bool TextWindowPartBase::SelectItem(std::int32_t index) {
    if (!ItemSelectable(index)) {
        return false;
    }
    UiPartGroup* const group = Group();
    const std::int32_t mode = group != nullptr ? group->GetFocusPointerMode() : 0;
    if (mode == 1) {
        const TextWindowItemArea* first =
            m_items[index]->areas.empty() ? nullptr : &m_items[index]->areas.front();
        if (first != nullptr) {
            group->SetCursorPos(GetX() + first->x + first->width / 2,
                                GetY() + first->y + first->height / 2);
        }
        return true;
    }
    if (group != nullptr) {
        group->EndHover();
    }
    DropHover();
    m_hoveredItem = HighlightItem(index) ? index : -1;
    if (mode == 2 && Group() != nullptr) {
        Group()->ParkCursor();
    }
    return true;
}

// --- Strings placed as a whole ---

std::int32_t TextWindowPartBase::DrawAlignedString(const char* text, std::int32_t alignment) {
    if (m_font == nullptr || text == nullptr) {
        return 1;
    }
    std::int32_t size[2] = {0, 0};
    m_font->TextExtent(text, size, nullptr, nullptr, true, nullptr);
    RECT bounds;
    m_font->GetRotatedTextBounds(&bounds, 0, 0, size[0], size[1]);
    const std::int32_t textWidth = bounds.right - bounds.left;
    const std::int32_t textHeight = bounds.bottom - bounds.top;
    // Space left over inside the margins: a width of 400, margins of 20, no item spacing and 160
    // pixels of text leave 200, so centring gives 100 and alignment 3 gives 200. An axis the
    // alignment does not cover stays at -1.
    const std::int32_t free = m_width - m_marginLeft - m_marginRight + m_itemSpaceBeforeX +
                              m_itemSpaceAfterX - textWidth;
    const std::int32_t freeY = m_height - m_marginTop - m_marginBottom + m_itemSpaceBeforeY +
                               m_itemSpaceAfterY - textHeight;
    std::int32_t x = -1;
    std::int32_t y = -1;
    if (!m_vertical) {
        switch (alignment) {
        case 0: x = free / 2; y = freeY / 2; break;
        case 1: x = free / 2; break;
        case 2: x = 0; break;
        case 3: x = free; break;
        default: return 1;
        }
    } else {
        switch (alignment) {
        // Subtracting bounds.left places the edge of the rotated text's box, rather than its
        // origin, at the centred position.
        case 0: x = free / 2 - m_itemSpaceAfterX - bounds.left + 1; y = freeY / 2; break;
        case 1: y = freeY / 2; break;
        case 2: y = 0; break;
        case 3: y = freeY; break;
        default: return 1;
        }
    }
    return DrawString(text, x, y, true);
}

// Spreads n characters over the rectangle with n + 1 equal gaps, one before each and one after the
// last. Returns 1 if the page fills up midway, leaving the characters already put. Text longer
// than the rectangle gives negative gaps, which pull the characters together.
std::int32_t TextWindowPartBase::DrawSpreadString(const char* text,
                                                  const TextWindowItemArea& rect) {
    if (m_font == nullptr || text == nullptr) {
        return 1;
    }
    const std::int32_t n = CountTextChars(text);
    std::int32_t size[2] = {0, 0};
    m_font->TextExtent(text, size, nullptr, nullptr, true, nullptr);
    RECT bounds;
    m_font->GetRotatedTextBounds(&bounds, 0, 0, size[0], size[1]);
    const std::int32_t textWidth = bounds.right - bounds.left;
    const std::int32_t textHeight = bounds.bottom - bounds.top;
    std::int32_t length;
    std::int32_t extent;
    if (m_vertical) {
        length = rect.height + m_itemSpaceBeforeY + m_itemSpaceAfterY;
        extent = textHeight;
        MoveTo((rect.width + m_itemSpaceBeforeX + m_itemSpaceAfterX - textWidth) / 2 -
                   m_itemSpaceAfterX - bounds.left + 1,
               rect.y);
    } else {
        length = rect.width + m_itemSpaceBeforeX + m_itemSpaceAfterX;
        extent = textWidth;
        MoveTo(rect.x, (rect.height + m_itemSpaceBeforeY + m_itemSpaceAfterY - textHeight) / 2);
    }
    // Opened after MoveTo but before the first gap, so the item's area covers the leading space as
    // well as the characters.
    if (m_itemOpen) {
        BeginItemArea();
    }
    // With 83 pixels free and 4 characters the gap is 16 and 3 pixels remain, of which 1 goes to
    // each end. The n + 1 also keeps an empty string from dividing by zero.
    const std::int32_t gap = (length - extent) / (n + 1);
    const std::int32_t rest = ((length - extent) % (n + 1)) / 2;
    // A reference, because PutChar advances the same pen between the gaps added here.
    std::int32_t& pen = m_vertical ? m_penY : m_penX;
    pen += rest;
    std::int32_t result = 0;
    while (*text != 0) {
        pen += gap;
        result = PutChar(&text);
        if (result == 1) {
            return 1;
        }
    }
    pen += gap + rest;
    return 0;
}

// --- Pointer, keys and focus ---

bool TextWindowPartBase::HitTest(std::int32_t x, std::int32_t y) {
    UiPartGroup* const group = Group();
    if (m_dragging) {
        MouseDevice* const mouse = group != nullptr ? group->GetMouse() : nullptr;
        if (mouse != nullptr && mouse->IsDown(0)) {
            // The offset is the point where the window was grabbed, so that point stays under the
            // pointer: grabbed at (30, 10) with the pointer now at (230, 110), the window goes to
            // (200, 100).
            SetPosition(x - m_dragOffsetX, y - m_dragOffsetY);
            return true;
        }
        m_dragging = 0;
    }
    const std::int32_t localX = x - GetX();
    const std::int32_t localY = y - GetY();
    // The frame is tested before the lock and the items, so a locked window can still be dragged.
    // A threshold of 0 turns dragging off.
    if (dragAlphaThreshold != 0 && HitTestFrame(localX, localY)) {
        if (!m_locked) {
            DropHover();
        }
        if (group != nullptr) {
            group->SetCursorKind(3);
        }
        return true;
    }
    if (m_locked) {
        return false;
    }
    // Moving 4 pixels or more on either axis from the position CloseItem recorded makes clicks
    // count again.
    if (m_hoverSuppressed &&
        (std::abs(x - m_pointerX) > 3 || std::abs(y - m_pointerY) > 3)) {
        m_hoverSuppressed = 0;
    }
    if (ItemSelectable(ItemAtPoint(localX, localY))) {
        if (group != nullptr) {
            group->SetCursorKind(1);
        }
        return true;
    }
    return false;
}

void TextWindowPartBase::OnPointerMove(std::int32_t x, std::int32_t y) {
    // While locked, the chosen item keeps its highlight and only the item cursor is taken back.
    if (m_locked) {
        if (Group() != nullptr && Group()->GetCursorKind() == 1) {
            Group()->SetCursorKind(0);
        }
        return;
    }
    if (dragAlphaThreshold != 0 && HitTestFrame(x, y)) {
        return;
    }
    const std::int32_t item = ItemAtPoint(x, y);
    // Without this exit each small move inside an item would replay its sounds and rewrite its
    // flags.
    if (item == m_hoveredItem) {
        return;
    }
    DropHover();
    m_hoveredItem = HighlightItem(item) ? item : -1;
}

void TextWindowPartBase::OnPointerLeave() {
    m_dragging = 0;
    if (!m_locked) {
        DropHover();
    }
    if (Group() != nullptr) {
        Group()->SetCursorKind(0);
    }
}

// The result tells whether an item was activated, so starting a drag returns false although it
// takes the press.
bool TextWindowPartBase::OnPointer(std::int32_t x, std::int32_t y, MouseDevice* mouse) {
    if (mouse == nullptr || !mouse->IsTriggered(0)) {
        return false;
    }
    if (!m_locked && !m_hoverSuppressed && m_hoveredItem >= 0) {
        mouse->TakePress(0);
        return ActivateItem(m_hoveredItem);
    }
    if (dragAlphaThreshold != 0 && HitTestFrame(x, y)) {
        mouse->TakePress(0);
        m_dragging = 1;
        m_dragOffsetX = x;
        m_dragOffsetY = y;
    }
    return false;
}

void TextWindowPartBase::PassFocus(bool forward) {
    UiPartGroup* const group = Group();
    if (group == nullptr) {
        return;
    }
    // The group answers -1 once every member of this chain was offered the focus: nobody
    // takes it, so it goes.
    if ((forward ? group->FocusNext() : group->FocusPrevious()) == -1 && Group() == group &&
        group->IsFocused(this)) {
        group->FocusPart(nullptr);
    }
}

// Enters at the first item going forward and at the last going back. If that one item cannot be
// selected, no other is tried and the focus moves on in the same direction.
void TextWindowPartBase::OnFocus(UiPart* previous, bool forward) {
    if (m_itemOpen || m_locked || m_items.empty() ||
        !SelectItem(forward ? 0 : static_cast<std::int32_t>(m_items.size()) - 1)) {
        PassFocus(forward);
    }
}

void TextWindowPartBase::OnBlur(UiPart* next) {
    m_dragging = 0;
    if (!m_locked) {
        DropHover();
    }
    if (Group() != nullptr && Group()->GetCursorKind() != 0) {
        Group()->SetCursorKind(0);
    }
}

bool TextWindowPartBase::OnKeys(ActionMap* actions) {
    if (actions == nullptr || m_itemOpen || m_locked || m_items.empty()) {
        return false;
    }
    // The press is taken only when an item is hovered; otherwise it stays untouched and the next
    // test returns false.
    if (m_hoveredItem >= 0 && actions->TakePress(4)) return ActivateItem(m_hoveredItem);
    if (actions->IsTriggered(4)) {
        return false;
    }
    bool forward;
    if (actions->IsTriggered(0) || actions->IsTriggered(2)) {
        forward = false;
    } else if (actions->IsTriggered(1) || actions->IsTriggered(3)) {
        forward = true;
    } else {
        return false;
    }
    const auto count = static_cast<std::int32_t>(m_items.size());
    std::int32_t next = m_hoveredItem < 0 ? (forward ? 0 : count - 1)
                                          : m_hoveredItem + (forward ? 1 : -1);
    // Stepping past either end offers the focus to the neighbouring part first. Only if that does
    // not answer 0 does the selection wrap: with 3 items, going forward from 2 gives 3, which
    // becomes 0.
    if (next < 0 || next >= count) {
        UiPartGroup* const group = Group();
        if (group != nullptr && (forward ? group->FocusNext() : group->FocusPrevious()) == 0) {
            return true;
        }
        next = forward ? 0 : count - 1;
    }
    return SelectItem(next);
}
