/*
 * Draws a scrolling list of text rows, with an optional column of marks, into one image shown by a
 * sprite. Setup has to succeed first; AddItem then fills the rows, and UpdateScrollRange fits the
 * slider to them. Pointer and key handlers change one cursor number: with n rows, 0 to n-1 is a
 * row, n to 2n-1 is the mark of row cursor-n, and -1 is none. Activate turns that number into a
 * selection or a flipped flag and tells the group. The slider's value is the scroll offset in
 * pixels, and its listener calls Redraw, which paints the visible rows afresh.
 */
#include "scenario/ui/select_list_part.h"

#include <algorithm>
#include <limits>
#include <new>

#include "framework/input/action_map.h"
#include "framework/input/keyboard_device.h"
#include "framework/input/mouse_device.h"
#include "graphics/sprites/sprite_list.h"
#include "graphics/text/font.h"
#include "scenario/ui/ui_part_group.h"

namespace {

// The mark image holds four cells side by side: flag clear, clear under the cursor, flag set, set
// under the cursor. An image 64 wide gives cells of 16.
constexpr std::int32_t kMarkCells = 4;
constexpr std::int32_t kTextIndent = 2;

// Empty sizes are skipped because the cursor frame can ask for them: a row one pixel high gives
// its right side a height of -1.
void Fill(Image& image, std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
          std::uint32_t value) {
    if (width <= 0 || height <= 0) return;
    const RECT rect = {left, top, left + width, top + height};
    image.FillValue(value, &rect);
}

}  // namespace

// The bar hands focus on in the direction it came from. If the group can't move it and the bar
// still has it, focus is cleared. Group() is read again because the focus call may have changed
// it.
void SelectListPart::ScrollBarPart::OnFocus(UiPart*, bool forward) {
    UiPartGroup* const group = Group();
    if (!group) return;
    if ((forward ? group->FocusNext() : group->FocusPrevious()) != 0 && Group() && Group()->IsFocused(this)) {
        Group()->FocusPart(nullptr);
    }
}

// Row positions come from the slider's value, so a moved thumb shows in the list only after a
// redraw.
void SelectListPart::Listener::ValueChanged(UiPart*, std::int32_t) { m_list.Redraw(); }

SelectListPart::SelectListPart() = default;

// The list and its slider leave the group before Release frees what they draw with.
SelectListPart::~SelectListPart() {
    LeaveGroup();
    UiPart::LeaveGroup();
    Release();
}

// Texts decide the count when there are any; a list made of faces alone counts those.
std::int32_t SelectListPart::RowCount() const {
    if (m_texts) return m_texts->Count();
    return m_faces ? m_faces->Count() : 0;
}

const char* SelectListPart::SelectedText() const {
    return m_texts ? m_texts->Get(m_selected) : nullptr;
}

// The offset is in pixels, not rows, and a negative slider value counts as 0.
std::int32_t SelectListPart::ScrollOffset() const {
    const std::int32_t value = const_cast<ScrollBarPart&>(m_slider).Value();
    return value < 0 ? 0 : value;
}

// --- Set-up ---

void SelectListPart::Release() {
    // The sprite lets go of m_image before the image is freed. Detach is skipped when m_spriteList
    // is null, which Setup uses to keep the sprite in the same list.
    if (m_spriteList) m_sprite.Detach();
    m_sprite.Reset();
    m_image.Free();
    m_slider.Release();
    m_texts.reset();
    m_faces.reset();
    m_markImage.Free();
    m_flags.reset();
    m_markWidth = 0;
}

// Returns 0 when ready, 1 for bad arguments (the old list is left as it was), 2 if the mark image
// fails to load, 3 if the list image can't be made, and -1 if the flags or the sprite fail.
// Failures after the argument checks leave the list empty and without a font. The mark column is
// added to width, not taken from it.
std::int32_t SelectListPart::Setup(SpriteList* list, std::int32_t priority, Font* font, std::int32_t height,
                                   std::int32_t width, std::int32_t x, std::int32_t y, const char* thumbFile,
                                   std::int32_t thumbStartCap, std::int32_t thumbEndCap, std::int32_t sliderLength,
                                   std::int32_t sliderX, std::int32_t sliderY, std::uint8_t blendMode,
                                   const char* markFile, std::int32_t spacing, std::int32_t tag) {
    // The slider needs at least one pixel beyond its two caps: caps of 8 and 8 need a length of
    // 17. The sum is 64-bit so that large caps can't overflow.
    if (!list || !font || width <= 0 || !thumbFile ||
        static_cast<std::int64_t>(sliderLength) < static_cast<std::int64_t>(thumbStartCap) + thumbEndCap + 1) {
        return 1;
    }
    // The pitch divides the pointer's row and the page step.
    const std::int32_t rowHeight = font->logFont.lfHeight < 0 ? -font->logFont.lfHeight : font->logFont.lfHeight;
    // Spacing may be negative as long as rows still advance by at least one pixel: height 16 and
    // spacing 4 give a pitch of 20, spacing -16 is refused.
    const std::int64_t pitch = static_cast<std::int64_t>(rowHeight) + spacing;
    if (pitch < 1 || pitch > std::numeric_limits<std::int32_t>::max()) return 1;
    if (list == m_spriteList) m_spriteList = nullptr;
    Release();
    m_spriteList = list;
    // A null font marks the list as not ready: AddItem, Select and Redraw stop on it. It is set
    // again as the last step, once nothing can fail.
    m_font = nullptr;
    std::int64_t imageWidth = width;
    if (markFile) {
        if (m_markImage.Load(markFile, nullptr, 0, 0) != 0) {
            Release();
            return 2;
        }
        m_flags.reset(new (std::nothrow) std::deque<std::uint8_t>);
        if (!m_flags) {
            Release();
            return -1;
        }
        m_markWidth = m_markImage.Width() / kMarkCells;
        imageWidth += m_markWidth;
    }
    m_rowHeight = rowHeight;
    m_spacing = spacing;
    // A negative height is a number of rows, with no spacing after the last: -5 with pitch 20 and
    // spacing 4 gives 5 * 20 - 4 = 96 pixels.
    const std::int64_t imageHeight = height < 0 ? -static_cast<std::int64_t>(height) * pitch - spacing : height;
    // Create comes last in the condition, so both sizes are known to fit 32 bits before they are
    // cast.
    if (imageWidth > std::numeric_limits<std::int32_t>::max() || imageHeight <= 0 ||
        imageHeight > std::numeric_limits<std::int32_t>::max() ||
        m_image.Create(static_cast<std::int32_t>(imageWidth), static_cast<std::int32_t>(imageHeight), 32, 0) != 0) {
        Release();
        return 3;
    }
    m_image.FillValue(m_backColour, nullptr);
    if (m_sprite.SetImage(&m_image, nullptr, x, y) != 0) {
        Release();
        return -1;
    }
    m_sprite.SetBlendMode(2);
    m_slider.CreateFromImages(list, priority, sliderX, sliderY, 0, 0, thumbFile, thumbStartCap, thumbEndCap, nullptr,
                              0, 0, nullptr, nullptr, true, true, blendMode, 255, -1, -1, tag);
    m_slider.SetListener(&m_listener);
    m_slider.SetStep(static_cast<std::int32_t>(pitch));
    m_sliderLength = sliderLength;
    m_selected = -1;
    m_cursor = -1;
    m_savedCursor = -1;
    SetPriority(priority, tag, true);
    m_font = font;
    return 0;
}

// The first row decides whether the list has texts, faces or both. Later rows put "" where a value
// is missing, which keeps the two lists the same length, and a value of a kind the first row
// lacked is dropped. With update false the caller has to call UpdateScrollRange after the last
// row.
std::int32_t SelectListPart::AddItem(const char* text, const char* face, bool update) {
    if (!m_font) return 1;
    if (!m_texts && !m_faces) {
        if (text) m_texts.reset(new (std::nothrow) StringList);
        if (face) m_faces.reset(new (std::nothrow) StringList);
        if ((text && !m_texts) || (face && !m_faces)) return 2;
    }
    if (m_texts) {
        if (m_texts->Add(text ? text : "") != 0) return 2;
        if (m_flags) {
            try {
                m_flags->push_back(m_newRowFlag);
            } catch (const std::bad_alloc&) {
                return 2;
            }
        }
    }
    if (m_faces && m_faces->Add(face ? face : "") != 0) return 2;
    if (update) UpdateScrollRange();
    return 0;
}

void SelectListPart::UpdateScrollRange() {
    const std::int32_t count = RowCount();
    // The last row has no spacing below it: 10 rows of pitch 20 with spacing 4 make 196 pixels. An
    // empty list takes the image height, which leaves nothing to scroll.
    const std::int64_t range = count > 0 ? static_cast<std::int64_t>(count) * Pitch() - m_spacing : m_image.Height();
    m_slider.Setup(m_sliderLength,
                   static_cast<std::int32_t>(std::min<std::int64_t>(range, std::numeric_limits<std::int32_t>::max())),
                   m_image.Height(), 0, 0, 1);
    // A mark's cursor depends on the row count, so old numbers can't be kept: 6 is the mark of row
    // 1 among 5 rows, but of row 0 among 6.
    m_cursor = -1;
    m_savedCursor = -1;
    Redraw();
}

// --- Drawing ---

void SelectListPart::Redraw() {
    if (!m_font || !m_image.Bits()) return;
    m_image.FillValue(m_backColour, nullptr);
    const bool marks = HasMarks();
    const std::int32_t x0 = marks ? m_markWidth : 0;
    const std::int32_t textWidth = m_image.Width() - x0;
    const std::int32_t count = RowCount();
    const std::int64_t scroll = ScrollOffset();
    for (std::int32_t n = 0; n < count; ++n) {
        const std::int64_t top = static_cast<std::int64_t>(n) * Pitch() - scroll;
        // Tops only grow with n because the pitch is at least 1, so the first row below the image
        // ends the loop. Rows wholly above it are skipped; partly visible ones are drawn.
        if (top >= m_image.Height()) break;
        if (top <= -m_rowHeight) continue;
        const auto y = static_cast<std::int32_t>(top);
        // The selection colour goes down first, so that the frame and text stay visible on it.
        if (n == m_selected) Fill(m_image, x0, y, textWidth, m_rowHeight, m_selectColour);
        if (marks && static_cast<std::size_t>(n) < m_flags->size()) {
            std::int32_t cell = (*m_flags)[static_cast<std::size_t>(n)] != 0 ? 2 : 0;
            if (m_cursor == n + count) ++cell;
            const RECT source = {cell * m_markWidth, 0, (cell + 1) * m_markWidth, m_markImage.Height()};
            m_image.Blit(&m_markImage, 0, y + ((m_rowHeight - m_markImage.Height()) >> 1), &source, false);
        }
        if (n == m_cursor) {
            Fill(m_image, x0, y, textWidth, 1, m_frameColour);
            Fill(m_image, x0, y + 1, 1, m_rowHeight - 1, m_frameColour);
            Fill(m_image, x0 + 1, y + m_rowHeight - 1, textWidth - 1, 1, m_frameColour);
            Fill(m_image, x0 + textWidth - 1, y + 1, 1, m_rowHeight - 2, m_frameColour);
        }
        if (m_faces) m_font->SetFace(m_faces->Get(n));
        // Without texts the face name itself is the row's text, drawn in that face.
        const char* const text = m_texts ? m_texts->Get(n) : m_faces->Get(n);
        if (text && text[0] != '\0') m_image.DrawTextAntialias(x0 + kTextIndent, y, text, m_font);
    }
    m_sprite.InvalidateArea(RECT{0, 0, m_image.Width(), m_image.Height()});
}

// --- Rows ---

bool SelectListPart::ScrollToRow(std::int32_t cursor) {
    const std::int32_t count = RowCount();
    // A mark's cursor scrolls to its row.
    const std::int32_t row = cursor >= count ? cursor - count : cursor;
    const std::int64_t top = static_cast<std::int64_t>(row) * Pitch();
    const std::int64_t scroll = ScrollOffset();
    const std::int32_t height = m_image.Height();
    // The row is already fully visible, so the offset stays and only the new cursor or selection
    // is drawn.
    if (top - scroll >= 0 && top + m_rowHeight - scroll <= height) {
        Redraw();
        return true;
    }
    // Scrolls no further than needed: a row above lands on the top edge, one below on the bottom
    // edge. With pitch 20, row height 16, image height 96 and offset 0, row 7 has its top at 140
    // and the target is 140 + 16 - 96 = 60.
    const std::int64_t target = top - scroll < 0 ? top : top + m_rowHeight - height;
    const std::int64_t clamped = std::min<std::int64_t>(std::max<std::int64_t>(target, 0), std::numeric_limits<std::int32_t>::max());
    if (m_slider.SetValue(static_cast<std::int32_t>(clamped)) == 0) return false;
    Redraw();
    return true;
}

// A row outside the list clears the selection. Unlike Activate, this doesn't notify the group.
std::int32_t SelectListPart::Select(std::int32_t row) {
    if (!m_font) return 1;
    if (row >= RowCount()) row = -1;
    m_selected = row;
    // ScrollToRow draws when it succeeds; Redraw here covers a cleared selection and a slider that
    // refused the value.
    if (row < 0 || !ScrollToRow(row)) Redraw();
    return 0;
}

// Returns 1 without texts or marks and 2 for a row out of range. Pass redraw as false while
// changing many flags, then draw once.
std::int32_t SelectListPart::SetItemFlag(std::int32_t row, std::uint8_t flag, bool redraw) {
    if (!m_font || !m_texts || !m_flags) return 1;
    if (row < 0 || row >= m_texts->Count() || static_cast<std::size_t>(row) >= m_flags->size()) return 2;
    (*m_flags)[static_cast<std::size_t>(row)] = flag;
    if (redraw) Redraw();
    return 0;
}

std::uint8_t SelectListPart::GetItemFlag(std::int32_t row) const {
    if (!m_flags || row < 0 || static_cast<std::size_t>(row) >= m_flags->size()) return 0;
    return (*m_flags)[static_cast<std::size_t>(row)];
}

void SelectListPart::Notify() {
    if (Group() && GetId() >= 0) Group()->NotifyActivated(GetId());
}

// With 5 rows, cursor 2 selects row 2 and cursor 7 flips the flag of row 2; -1 does nothing.
// Choosing the row already selected neither notifies nor redraws.
void SelectListPart::Activate(std::int32_t cursor) {
    const std::int32_t count = RowCount();
    if (m_texts && m_flags && cursor >= count) {
        const std::int32_t row = cursor - count;
        if (row < count && static_cast<std::size_t>(row) < m_flags->size()) {
            std::uint8_t& flag = (*m_flags)[static_cast<std::size_t>(row)];
            flag = flag == 0 ? 1 : 0;
            // The flag is stored before the group is told, so GetItemFlag already gives the new
            // value during the notification.
            Notify();
            Redraw();
        }
        return;
    }
    if (cursor >= 0 && cursor < count && cursor != m_selected) {
        m_selected = cursor;
        Notify();
        Redraw();
    }
}

void SelectListPart::SetCursor(std::int32_t cursor) {
    if (cursor == m_cursor) return;
    m_cursor = cursor;
    Redraw();
}

// --- Pointer and keys ---

bool SelectListPart::HitTest(std::int32_t x, std::int32_t y) {
    // As unsigned numbers, positions left of or above the part become huge, so one comparison
    // checks both ends.
    const auto dx = static_cast<std::uint32_t>(x - GetX());
    const auto dy = static_cast<std::uint32_t>(y - GetY());
    return dx < static_cast<std::uint32_t>(GetWidth()) && dy < static_cast<std::uint32_t>(GetHeight());
}

void SelectListPart::OnPointerMove(std::int32_t x, std::int32_t y) {
    const std::int32_t count = RowCount();
    if (count == 0) {
        SetCursor(-1);
        return;
    }
    // The position is relative to the part. The pitch includes the spacing, so the gap under a row
    // belongs to that row. With y 30, offset 50 and pitch 20 the result is row 4; over the marks
    // of a 10-row list the cursor becomes 14.
    const std::int64_t row = (static_cast<std::int64_t>(y) + ScrollOffset()) / Pitch();
    std::int32_t cursor = -1;
    if (row >= 0 && row < count) {
        cursor = static_cast<std::int32_t>(row);
        if (x < m_markWidth) cursor += count;
    }
    SetCursor(cursor);
}

void SelectListPart::OnPointerEnter() {
    if (Group() && !Group()->IsFocused(this)) Group()->FocusPart(this);
}

bool SelectListPart::OnPointer(std::int32_t x, std::int32_t y, MouseDevice* mouse) {
    if (!mouse) return false;
    // A press acts on the cursor left by the last pointer move, not on x and y.
    if (mouse->TakePress(0)) {
        Activate(m_cursor);
        return true;
    }
    if (mouse->IsDown(3) || mouse->IsDown(4)) return m_slider.OnPointer(x, y, mouse);
    return false;
}

void SelectListPart::OnFocus(UiPart*, bool) {
    if (m_savedCursor >= 0) SetCursor(m_savedCursor);
}

void SelectListPart::OnBlur(UiPart*) {
    // Saved before it is cleared, so that OnFocus can bring the same cursor back.
    // UpdateScrollRange drops the saved one as well, since its meaning depends on the row count.
    m_savedCursor = m_cursor;
    if (m_savedCursor >= 0) SetCursor(-1);
}

bool SelectListPart::OnKeys(ActionMap* actions) {
    if (!m_texts && !m_faces) return false;
    const std::int32_t count = RowCount();
    const std::int32_t last = count - 1;
    // Action 0 stands for no page key; as an action it already moves the cursor up.
    auto newly = [actions](std::uint8_t action) { return actions && action != 0 && actions->IsTriggered(action); };
    auto moveTo = [this](std::int64_t cursor) {
        // Set directly rather than through SetCursor, because ScrollToRow does the drawing.
        m_cursor = static_cast<std::int32_t>(cursor);
        ScrollToRow(m_cursor);
        return true;
    };
    // A page is what fits between the spacings; never negative, so the cursor stays in range.
    const std::int32_t page = std::max((m_image.Height() - m_spacing) / Pitch(), 0);
    if (actions && actions->IsTriggered(0)) {
        if (count == 0) return true;
        // A cursor on a mark first becomes its row: with 5 rows, 7 means row 2, so this moves to
        // row 1. With no cursor, up and down both start at row 0.
        const std::int32_t row = m_cursor >= count ? m_cursor - count : m_cursor;
        return moveTo(std::max(row - 1, 0));
    }
    if (actions && actions->IsTriggered(1)) {
        if (count == 0) return true;
        const std::int32_t row = m_cursor >= count ? m_cursor - count : m_cursor;
        return moveTo(row < last ? row + 1 : row);
    }
    if (actions && actions->TakePress(4)) {
        Activate(m_cursor);
        return true;
    }
    // Page keys move a cursor on a mark as a number, not as its row.
    if (newly(m_pageUpAction)) {
        if (count == 0) return true;
        return moveTo(std::max<std::int64_t>(static_cast<std::int64_t>(m_cursor) - page, 0));
    }
    if (newly(m_pageDownAction)) {
        if (count == 0) return true;
        // Limited to the last row, so a cursor on a mark ends on a row's text: 5 rows, cursor 7
        // and page 4 give min(11, 4) = 4.
        return moveTo(std::min<std::int64_t>(static_cast<std::int64_t>(m_cursor) + page, last));
    }
    KeyboardDevice* const keyboard = Group() ? Group()->GetKeyboard() : nullptr;
    if (!keyboard) return false;
    const bool home = keyboard->IsTriggered(kKeyHome);
    if (home || keyboard->IsTriggered(kKeyEnd)) {
        if (count == 0) return true;
        m_cursor = home ? 0 : last;
        // The listener redraws when the thumb moves; else the new cursor is drawn here.
        if (m_slider.SetThumbPos(home ? 0 : m_slider.MaxThumbPos()) != 0) Redraw();
        return true;
    }
    // Space is the list's only with marks and a cursor; otherwise the key is left to the group.
    if (keyboard->IsTriggered(kKeySpace) && m_texts && m_flags && m_cursor >= 0) {
        // Space flips the mark even when the cursor is on the row's text: among 5 rows, cursor 2
        // is passed on as 7.
        Activate(m_cursor < count ? m_cursor + count : m_cursor);
        return true;
    }
    return false;
}

// --- Placement ---

std::int32_t SelectListPart::SetPosition(std::int32_t x, std::int32_t y) {
    // The distance is taken before the base class stores the new position; the slider moves by the
    // same amount and keeps its place beside the list.
    const std::int32_t dx = x - GetX();
    const std::int32_t dy = y - GetY();
    m_slider.SetPosition(m_slider.GetX() + dx, m_slider.GetY() + dy);
    return ImagePart::SetPosition(x, y);
}

// The slider is a part of its own, so visibility, enabling and alpha have to be passed to it as
// well.
void SelectListPart::SetVisible(bool visible) {
    m_slider.SetVisible(visible);
    ImagePart::SetVisible(visible);
}

bool SelectListPart::SetEnabled(bool enabled) {
    m_slider.SetEnabled(enabled);
    return ImagePart::SetEnabled(enabled);
}

void SelectListPart::SetAlpha(std::uint8_t alpha) {
    m_slider.SetAlpha(alpha);
    ImagePart::SetAlpha(alpha);
}

void SelectListPart::DropReferencesTo(const void* object) {
    m_slider.DropReferencesTo(object);
    ImagePart::DropReferencesTo(object);
    // Losing the font puts the list back in the not-ready state: the rows stay, but nothing more
    // is drawn until Setup runs again.
    if (object && object == m_font) m_font = nullptr;
}

// --- Groups ---

std::int32_t SelectListPart::JoinGroup(UiPartGroup* group, std::int32_t index) {
    // Returns 1 for no group and -1 if the list is already in one; otherwise the result of
    // inserting the list. A failed slider insertion isn't reported.
    if (!group) return 1;
    if (Group()) return -1;
    std::int32_t result = 0;
    if (index < 0) {
        result = group->InsertPart(this, -1);
        if (result == 0) group->InsertPart(&m_slider, -1);
    } else {
        group->InsertPart(&m_slider, -1);
        result = group->InsertPart(this, index);
        // Here the slider went in first, so it is taken out again if the list can't follow; the
        // two don't stay half joined.
        if (result != 0 && m_slider.Group() == group) group->RemovePart(&m_slider);
    }
    return result;
}

bool SelectListPart::LeaveGroup() {
    UiPartGroup* const group = Group();
    if (!group) return false;
    // The slider is removed only if it is in the list's own group, since its insertion may have
    // failed.
    if (m_slider.Group() == group) group->RemovePart(&m_slider);
    group->RemovePart(this);
    return true;
}
