/*
 * Holds the editing side of the text box: a terminated Shift-JIS buffer of fixed capacity, a caret
 * kept as a byte position, and the input handlers that change them. After an edit or a move, a
 * block is laid out again and a single line is scrolled; then the derived class shows the result.
 * m_caretColumn has two meanings: the first shown byte of a single line, but the caret's byte
 * offset within its line in a block. Byte positions have to stay on character boundaries, which
 * the stepping functions look after. CallerText carries the text to and from its owner.
 */
#include "scenario/ui/text_box_part_base.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "framework/app/ime_context.h"
#include "framework/input/action_map.h"
#include "framework/input/mouse_device.h"
#include "game/interfaces/script_memory.h"
#include "game/interfaces/script_text_lending.h"
#include "graphics/text/font.h"
#include "scenario/ui/ime_mode_indicator_base.h"
#include "scenario/ui/ui_part_group.h"

namespace {

enum : std::uint8_t {
    kBackspace = 8,
    kTab = 9,
    kLineFeed = 10,
    kReturn = 13,
    kEscape = 27,
};

// Windows virtual-key codes, as OnKeyCode receives them. The control codes above are looked for in
// the bytes given to OnText.
enum : std::uint8_t {
    kVkEnd = 0x23,
    kVkHome = 0x24,
    kVkLeft = 0x25,
    kVkUp = 0x26,
    kVkRight = 0x27,
    kVkDown = 0x28,
    kVkDelete = 0x2E,
};

// The text's cursor kinds: across and downwards.
constexpr std::int32_t kCursorText = 4;
constexpr std::int32_t kCursorVerticalText = 5;

// Scroll steps in characters.
constexpr std::int32_t kStepMove = 3;
constexpr std::int32_t kStepBackspace = 5;
constexpr std::int32_t kStepTyping = 1;

// The bytes of a text buffer for `capacity` characters: the terminator after the last, then on
// to a whole word, since scripts read the lent buffer a word at a time.
std::size_t TextBufferSize(std::int32_t capacity) {
    // Capacity 10 needs 11 bytes with its terminator and is rounded up to 12; capacity 11 needs
    // exactly 12.
    return (static_cast<std::size_t>(capacity) + 1 + 3) & ~static_cast<std::size_t>(3);
}

}  // namespace

// --- Shift-JIS stepping ---

std::int32_t NextCharacter(const char* text, std::int32_t pos) {
    // Returns pos itself at the terminator, which EditAtCaret uses to notice the end. A lead byte
    // right before the terminator counts as one byte, so a step cannot pass the end.
    const auto byte = static_cast<std::uint8_t>(text[pos]);
    if (byte == 0) return pos;
    if (IsShiftJisLeadByte(byte) && text[pos + 1] != 0) return pos + 2;
    return pos + 1;
}

std::int32_t PreviousCharacter(const char* text, std::int32_t pos) {
    if (pos <= 1) return 0;
    // A trail byte can have a lead byte's value, so one look back is not enough. The run of
    // lead-valued bytes ending at pos - 2 starts on a character boundary and pairs up from there;
    // an odd run leaves its last byte leading the one at pos - 1. For 0x83 0x83 0x41 and pos 3 the
    // run is 2, so 0x41 stands alone and the result is 2. For 0x41 0x83 0x41 the run is 1 and the
    // result is 1.
    if (!IsShiftJisLeadByte(static_cast<std::uint8_t>(text[pos - 2]))) return pos - 1;
    std::int32_t run = 0;
    for (std::int32_t i = pos - 2; i >= 0 && IsShiftJisLeadByte(static_cast<std::uint8_t>(text[i])); --i) ++run;
    return (run & 1) ? pos - 2 : pos - 1;
}

// Gives the longest length up to limit that splits no pair: for two two-byte characters a limit of
// 3 gives 2.
std::int32_t WholeCharacterPrefix(const char* text, std::int32_t limit) {
    std::int32_t pos = 0;
    while (text[pos] != 0) {
        const bool lead = IsShiftJisLeadByte(static_cast<std::uint8_t>(text[pos]));
        // A lead byte without its trail is half a pair, kept no more than one cut by the limit.
        if (lead && text[pos + 1] == 0) break;
        const std::int32_t next = pos + (lead ? 2 : 1);
        if (next > limit) break;
        pos = next;
    }
    return pos;
}

// --- CallerText ---

CallerText CallerText::Program(char* buffer) {
    // Each factory sets one source. With neither set, Read gives an empty string, and both Read
    // and Write return false.
    CallerText text;
    text.m_buffer = buffer;
    return text;
}

CallerText CallerText::Script(ScriptMemory* memory, std::uint32_t address) {
    CallerText text;
    text.m_memory = memory;
    text.m_address = address;
    return text;
}

// The capacity leaves out the terminator, so into must hold capacity + 1 bytes.
bool CallerText::Read(char* into, std::int32_t capacity) const {
    into[0] = 0;
    if (m_buffer) {
        std::int32_t n = 0;
        // name bytes: a text box's own text, read to the capacity its caller gives.
        while (n < capacity && m_buffer[n] != 0) ++n;
        std::memcpy(into, m_buffer, static_cast<std::size_t>(n));
        into[n] = 0;
    } else if (m_memory) {
        // Byte by byte: the script's text may end anywhere in its memory.
        std::int32_t n = 0;
        for (; n < capacity; ++n) {
            const void* const byte = m_memory->WritableBytes(m_address + static_cast<std::uint32_t>(n), 1);
            if (!byte) return false;
            into[n] = *static_cast<const char*>(byte);
            if (into[n] == 0) break;
        }
        into[n] = 0;
    } else {
        return false;
    }
    // Stopping at a byte count can split a two-byte character; this drops the half left at the
    // end.
    into[WholeCharacterPrefix(into, capacity)] = 0;
    return true;
}

bool CallerText::Write(const char* text, std::int32_t length) const {
    char* target = m_buffer;
    if (!target && m_memory) {
        // Asks for text and terminator as one range, so script memory gets all of it or nothing. A
        // program buffer carries no size to test and must hold length + 1 bytes.
        target = static_cast<char*>(m_memory->WritableBytes(m_address, static_cast<std::uint32_t>(length) + 1));
    }
    if (!target) return false;
    std::memcpy(target, text, static_cast<std::size_t>(length));
    target[length] = 0;
    return true;
}

// --- The box ---

TextBoxPartBase::TextBoxPartBase() = default;

TextBoxPartBase::~TextBoxPartBase() {
    LeaveGroup();
    FreeText();
}

void TextBoxPartBase::SetTextLending(ScriptTextLending* lending) {
    // The old lender withdraws the buffer before a new one gets it. m_lentTo records who really
    // holds the loan, which may be nobody even with m_lending set. Who frees the buffer does not
    // change: its TextFreer still names its maker.
    if (m_lentTo) {
        m_lentTo->Withdraw(m_text.get());
        m_lentTo = nullptr;
    }
    m_lending = lending;
    if (m_text && m_lending && m_lending->Lend(m_text.get(), TextBufferSize(m_capacity))) m_lentTo = m_lending;
}

bool TextBoxPartBase::MakeText() {
    FreeText();
    const std::size_t size = TextBufferSize(m_capacity);
    // The deleter remembers the maker, so a buffer goes back to where it came from even if
    // SetTextLending changes m_lending in between.
    m_text = std::unique_ptr<char[], TextFreer>(
        m_lending ? m_lending->MakeBuffer(size) : new (std::nothrow) char[size](), TextFreer{m_lending});
    if (!m_text) return false;
    // A box whose text cannot be lent still edits; scripts then cannot read it through its address.
    if (m_lending && m_lending->Lend(m_text.get(), size)) m_lentTo = m_lending;
    return true;
}

void TextBoxPartBase::TextFreer::operator()(char* text) const {
    if (madeBy) {
        madeBy->FreeBuffer(text);
    } else {
        delete[] text;
    }
}

void TextBoxPartBase::FreeText() {
    // The loan ends before the memory is freed, while the address is still valid.
    if (m_lentTo) {
        m_lentTo->Withdraw(m_text.get());
        m_lentTo = nullptr;
    }
    m_text.reset();
}

std::int32_t TextBoxPartBase::Length() const {
    return m_text ? static_cast<std::int32_t>(std::strlen(m_text.get())) : 0;
}

std::int32_t TextBoxPartBase::CharSize() const {
    if (!m_font) return 0;
    const std::int32_t height = m_font->logFont.lfHeight;
    return height < 0 ? -height : height;
}

bool TextBoxPartBase::Focused() const { return Group() && Group()->IsFocused(this); }

std::int32_t TextBoxPartBase::SetCapacity(std::int32_t bytes) {
    // The buffer gets its size once, in MakeText, so the capacity is fixed while there is text.
    // Only a single line uses this value; Build works out a block's own.
    if (m_text || bytes < 0) return 1;
    m_capacity = bytes;
    return 0;
}

std::int32_t TextBoxPartBase::SetCompositionStyle(std::int32_t length, std::int32_t textColour,
                                                  std::int32_t backColour) {
    // A length of 0 or less, or a colour of -1, keeps the present value. A new length counts from
    // the next Build, which sizes the image; new colours count from the next composition drawn.
    if (length > 0) m_compositionLength = length;
    if (textColour != -1) m_compositionTextColour = static_cast<std::uint32_t>(textColour) & 0xFFFFFF;
    if (backColour != -1) m_compositionBackColour = static_cast<std::uint32_t>(backColour) & 0xFFFFFF;
    return 0;
}

void TextBoxPartBase::SetImeIndicator(ImeModeIndicatorBase* indicator) { m_imeIndicator = indicator; }

std::int32_t TextBoxPartBase::Commit() {
    // The box is locked, and so loses the focus, even when there is nowhere to write and 1 is
    // returned.
    SetLocked(true);
    if (!m_output.IsSet() || !m_text) return 1;
    return m_output.Write(m_text.get(), Length()) ? 0 : 1;
}

void TextBoxPartBase::SetLocked(bool lock) {
    if ((m_locked != 0) == lock) return;
    // Set before the focus goes, so that handlers run by FocusPart already find the box locked.
    m_locked = lock ? 1 : 0;
    if (lock && Focused()) Group()->FocusPart(nullptr);
}

std::int32_t TextBoxPartBase::Clear() {
    if (!m_text) return 1;
    m_text[0] = 0;
    m_caret = 0;
    m_caretLine = 0;
    m_caretColumn = 0;
    Redraw();
    // The caret shows (and blinks) only in a focused box.
    if (Focused()) ShowCaret();
    return 0;
}

std::int32_t TextBoxPartBase::SetText(const char* text) {
    if (!m_text || !text) return 1;
    const std::int32_t length = WholeCharacterPrefix(text, m_capacity);
    // memmove, because text may point into this very buffer. A block can still lose its tail in
    // Redraw, where LayOut cuts what its lines cannot hold.
    std::memmove(m_text.get(), text, static_cast<std::size_t>(length));
    m_text[length] = 0;
    m_caret = 0;
    m_caretLine = 0;
    m_caretColumn = 0;
    Redraw();
    if (Focused()) ShowCaret();
    return 0;
}

void TextBoxPartBase::DropReferencesTo(const void* object) {
    UiPart::DropReferencesTo(object);
    if (!object) return;
    if (object == m_font) {
        HideComposition();
        // Cleared before Redraw, which then paints only the background and does not touch the
        // departing font.
        m_font = nullptr;
        Redraw();
    }
    if (object == m_imeIndicator) m_imeIndicator = nullptr;
}

// --- Layout and caret geometry ---

std::int32_t TextBoxPartBase::Measure(std::int32_t n) {
    // Pixels taken by the first n bytes, where n must be a character boundary. The extent's first
    // value is used for vertical text as well.
    if (!m_font || n <= 0) return 0;
    const std::string part(m_text.get(), static_cast<std::size_t>(n));
    std::int32_t size[2] = {0, 0};
    m_font->TextExtent(part.c_str(), size, nullptr, nullptr, false, nullptr);
    return size[0];
}

// For a single line: the caret's distance from the first shown byte. It is negative when the caret
// lies before that byte, which tells ScrollToCaret to go back.
std::int32_t TextBoxPartBase::CaretOffset() { return Measure(m_caret) - Measure(m_caretColumn); }

void TextBoxPartBase::LayOut(bool cut) {
    if (!m_text || m_lineCount < 1 || !m_lineStarts) return;
    const char* const text = m_text.get();
    std::int32_t line = 0;
    std::int32_t column = 0;
    m_lineStarts[0] = 0;
    std::int32_t pos = 0;
    while (text[pos] != 0) {
        const std::int32_t next = NextCharacter(text, pos);
        // A line ends at a line feed or before the character that would pass m_columns. With 4
        // columns "abcdef" starts lines at 0 and 4. In "abcd\nef" the line feed at 4 ends the full
        // line and the next one starts at 5, so no empty line appears between them.
        if (text[pos] == kLineFeed || column + (next - pos) > m_columns) {
            const std::int32_t start = text[pos] == kLineFeed ? next : pos;
            // Out of lines: either the text is ended here, or the rest stays counted with the last
            // line. Callers that only need positions pass false and leave the text alone.
            if (line + 1 >= m_lineCount) {
                if (cut) m_text[pos] = 0;
                break;
            }
            m_lineStarts[++line] = start;
            column = 0;
            if (text[pos] == kLineFeed) {
                pos = next;
                continue;
            }
        }
        column += next - pos;
        pos = next;
    }
    m_usedLines = line + 1;
}

std::int32_t TextBoxPartBase::LocateCaret(std::int32_t pos) {
    LayOut(false);
    // A position equal to a line's start belongs to that line, so at a wrap the caret stands at
    // the start of the lower line. This does not set m_caret; it returns pos so that Redraw can
    // assign it.
    std::int32_t line = 0;
    while (line + 1 < m_usedLines && m_lineStarts[line + 1] <= pos) ++line;
    m_caretLine = line;
    m_caretColumn = pos - m_lineStarts[line];
    return pos;
}

void TextBoxPartBase::CaretGeometry(std::int32_t* cx, std::int32_t* cy) {
    // The result is relative to the inner corner; PlaceCaret adds the box position and inset. For
    // a block the line table and caret line are read as they stand, so LocateCaret must have run
    // since the text last changed.
    const std::int32_t s = CharSize();
    std::int32_t along = 0;
    std::int32_t across = 0;
    if (m_lineCount == 0) {
        along = CaretOffset();
    } else {
        const char* const text = m_text.get();
        const std::int32_t start = m_lineStarts[m_caretLine];
        for (std::int32_t pos = start; pos < start + m_caretColumn && text[pos] != 0;) {
            const std::int32_t next = NextCharacter(text, pos);
            along += next - pos == 2 ? s : s / 2;
            pos = next;
        }
        across = m_caretLine * (s + m_lineSpacing);
    }
    if (!m_verticalWriting) {
        *cx = along;
        *cy = across;
    } else if (m_lineCount == 0) {
        *cx = 0;
        *cy = along;
    } else {
        *cx = (m_lineCount - m_caretLine - 1) * (s + m_lineSpacing);
        *cy = along;
    }
}

void TextBoxPartBase::ScrollToCaret(std::int32_t step) {
    if (!m_text) return;
    const char* const text = m_text.get();
    const std::int32_t length = Length();
    const std::int32_t before = m_caretColumn;
    const bool atEnd = m_caret == length;
    auto back = [&] {
        for (std::int32_t i = 0; i < step && m_caretColumn > 0; ++i) m_caretColumn = PreviousCharacter(text, m_caretColumn);
    };
    // Goes back while the caret lies before the shown part. At the end of the text an offset of 0
    // counts too, since nothing would then be visible in front of the caret, as after deleting the
    // last shown character.
    for (;;) {
        const std::int32_t offset = CaretOffset();
        if (m_caretColumn == 0 || !(offset < 0 || (atEnd && offset <= 0))) break;
        back();
    }
    // The room for text, without border and margins: length 200, margin 4 and a border leave 190.
    const std::int32_t visible =
        (m_verticalWriting ? m_height : m_width) - 2 * m_margin - 2 * m_bordered;
    const std::int32_t last = length == 0 ? 0 : PreviousCharacter(text, length);
    // Goes forward until the caret is inside, but keeps at least the last character shown, which
    // also ends the loop when the box is narrower than one character.
    while (CaretOffset() >= visible && m_caretColumn < last) {
        for (std::int32_t i = 0; i < step && m_caretColumn < last; ++i) m_caretColumn = NextCharacter(text, m_caretColumn);
    }
    if (m_caretColumn != before) Redraw();
}

// --- Editing ---

void TextBoxPartBase::EditAtCaret(Edit edit) {
    char* const text = m_text.get();
    const std::int32_t length = Length();
    std::int32_t from = m_caret;
    std::int32_t to = m_caret;
    if (edit == Edit::kBackspace) {
        if (m_caret == 0) return;
        from = PreviousCharacter(text, m_caret);
    } else {
        to = NextCharacter(text, m_caret);
        if (to == from) return;
    }
    // Removes the bytes from `from` up to `to` and moves the terminator along: backspace at 2 in
    // "abcd" moves the 3 bytes of "cd" and its terminator to 1.
    std::memmove(text + from, text + to, static_cast<std::size_t>(length - to + 1));
    m_caret = from;
    if (m_lineCount > 0) {
        LocateCaret(m_caret);
    } else {
        // The larger step after a backspace brings several characters back into view at once, so
        // not every further one has to scroll.
        ScrollToCaret(edit == Edit::kBackspace ? kStepBackspace : kStepTyping);
    }
    // Needed even after ScrollToCaret, which redraws only if the first shown byte changed.
    Redraw();
    ShowCaret();
}

void TextBoxPartBase::MoveCaretChar(bool forward) {
    const char* const text = m_text.get();
    // At either end of the text the step returns the same position, so the caret stays there.
    m_caret = forward ? NextCharacter(text, m_caret) : PreviousCharacter(text, m_caret);
    if (m_lineCount > 0) {
        LocateCaret(m_caret);
    } else {
        ScrollToCaret(kStepMove);
    }
    ShowCaret();
}

void TextBoxPartBase::MoveCaretLine(bool down) {
    if (m_lineCount == 0) return;
    // Brings line and column up to date before they serve as the starting point.
    LocateCaret(m_caret);
    const std::int32_t target = m_caretLine + (down ? 1 : -1);
    if (target >= 0 && target < m_usedLines) {
        const char* const text = m_text.get();
        const std::int32_t start = m_lineStarts[target];
        const std::int32_t end = target + 1 < m_usedLines ? m_lineStarts[target + 1] : Length();
        std::int32_t pos = start;
        while (pos < end && text[pos] != kLineFeed) {
            const std::int32_t next = NextCharacter(text, pos);
            // Stops at the last boundary not beyond the old byte column: from column 5, a line of
            // two-byte characters gives 4. A shorter line stops the caret at its end.
            if (next - start > m_caretColumn || next > end) break;
            pos = next;
        }
        m_caret = pos;
        LocateCaret(m_caret);
    }
    ShowCaret();
}

void TextBoxPartBase::HideCursorForTyping() {
    UiPartGroup* const group = Group();
    if (!group || !group->IsHovered(this)) return;
    // The flag pairs each hiding with one showing, so repeated typing does not hide the cursor
    // again.
    if (!m_cursorHidden) {
        m_cursorHidden = 1;
        group->SetCursorVisible(false);
    }
    group->CloseTooltip();
}

void TextBoxPartBase::ShowHiddenCursor() {
    if (!m_cursorHidden) return;
    m_cursorHidden = 0;
    if (Group()) Group()->SetCursorVisible(true);
}

bool TextBoxPartBase::OnText(const char* bytes, std::int32_t length) {
    if (!m_text || !m_font || m_locked || !bytes) return false;
    char* const text = m_text.get();
    std::int32_t lineFeeds = 0;
    // Counted once for the room calculation below, which gives back the byte reserved for each
    // line feed already present.
    for (std::int32_t i = 0; text[i] != 0; ++i) lineFeeds += text[i] == kLineFeed;
    bool inserted = false;
    bool returned = false;
    for (std::int32_t i = 0; i < length && !returned; ++i) {
        const auto byte = static_cast<std::uint8_t>(bytes[i]);
        const std::int32_t used = Length();
        // A block keeps a byte for each line's end; a line feed in the text has used its own.
        const std::int32_t room = m_lineCount > 0 ? m_capacity - m_lineCount + lineFeeds : m_capacity;
        if (byte == kBackspace) {
            EditAtCaret(Edit::kBackspace);
            continue;
        }
        if (byte == kTab || byte == kEscape || byte == 0) continue;
        // Ends the input: bytes after it are dropped, and the focus moves on only after the
        // inserted text has been drawn.
        if (byte == kReturn) {
            returned = true;
            break;
        }
        std::int32_t size = 1;
        if (byte == kLineFeed) {
            if (m_lineCount == 0) continue;
            // The layout is counted afresh because bytes inserted earlier in this loop may have
            // added a line. A line feed is skipped when no line is left for it.
            LayOut(false);
            if (m_usedLines >= m_lineCount || used + 1 > m_capacity) continue;
        } else if (IsShiftJisLeadByte(byte)) {
            // A lead byte without its trail is not kept for a later call; it is dropped and the
            // input ends.
            if (i + 1 >= length || bytes[i + 1] == 0) break;
            size = 2;
        } else if (m_wideOnly) {
            continue;
        }
        // The first character that does not fit ends the input, so a shorter one behind it cannot
        // slip in.
        if (byte != kLineFeed && used + size > room) break;
        // Opens a gap at the caret by moving the tail and its terminator; the room test above has
        // made sure that they fit.
        std::memmove(text + m_caret + size, text + m_caret, static_cast<std::size_t>(used - m_caret + 1));
        text[m_caret] = static_cast<char>(byte);
        if (size == 2) text[m_caret + 1] = bytes[++i];
        m_caret += size;
        if (byte == kLineFeed) ++lineFeeds;
        inserted = true;
    }
    if (inserted) {
        if (m_lineCount > 0) {
            LocateCaret(m_caret);
        } else {
            ScrollToCaret(kStepTyping);
        }
        // Comes before ShowCaret because it may cut a block's text and pull the caret back to the
        // new end.
        Redraw();
        ShowCaret();
        HideCursorForTyping();
    }
    if (returned && Group()) {
        // A nonzero result from FocusNext drops the focus instead. Group is asked again in case
        // that call changed it.
        if (Group()->FocusNext() != 0 && Group()) Group()->FocusPart(nullptr);
    }
    return true;
}

bool TextBoxPartBase::OnKeyCode(std::uint8_t code) {
    if (!m_text || !m_font || m_locked) return false;
    const bool multi = m_lineCount > 0;
    // The arrow keys follow the writing: vertical text moves by character with up and down, and by
    // line with left and right.
    const std::uint8_t back = m_verticalWriting ? kVkUp : kVkLeft;
    const std::uint8_t forth = m_verticalWriting ? kVkDown : kVkRight;
    if (code == back || code == forth) {
        MoveCaretChar(code == forth);
    } else if (multi && (m_verticalWriting ? (code == kVkLeft || code == kVkRight) : (code == kVkUp || code == kVkDown))) {
        // Across: up goes to the line above; downwards: the first column is on the right.
        MoveCaretLine(m_verticalWriting ? code == kVkLeft : code == kVkDown);
    } else if (code == kVkEnd || code == kVkHome) {
        m_caret = code == kVkEnd ? Length() : 0;
        if (multi) {
            LocateCaret(m_caret);
        } else {
            ScrollToCaret(code == kVkEnd ? kStepTyping : kStepMove);
        }
        ShowCaret();
    } else if (code == kVkDelete) {
        EditAtCaret(Edit::kDelete);
    } else {
        return false;
    }
    HideCursorForTyping();
    return true;
}

// --- Pointer and focus ---

bool TextBoxPartBase::HitTest(std::int32_t x, std::int32_t y) {
    // As unsigned values, offsets left of or above the box become huge, so one comparison checks
    // both sides: -1 turns into 4294967295. A released box has size 0 and is not hit.
    const auto dx = static_cast<std::uint32_t>(x - GetX());
    const auto dy = static_cast<std::uint32_t>(y - GetY());
    if (dx >= static_cast<std::uint32_t>(m_width) || dy >= static_cast<std::uint32_t>(m_height)) return false;
    UiPartGroup* const group = Group();
    if (!group) return true;
    group->SetCursorKind(m_verticalWriting ? kCursorVerticalText : kCursorText);
    if (m_focusOnHover && !m_locked && !group->IsFocused(this)) {
        // Set before FocusPart, so that OnFocus knows the pointer gave the focus and leaves the
        // cursor where it is. OnFocus then returns before showing the caret, which is why it is
        // shown here.
        m_focusByPointer = 1;
        group->FocusPart(this);
        if (Focused()) ShowCaret();
    }
    return true;
}

void TextBoxPartBase::OnPointerMove(std::int32_t, std::int32_t) { ShowHiddenCursor(); }

void TextBoxPartBase::OnPointerLeave() {
    // The flag is set only until OnFocus clears it, so a leave arriving during that change of
    // focus is ignored.
    if (m_focusByPointer) return;
    if (Group()) Group()->SetCursorKind(0);
    ShowHiddenCursor();
}

void TextBoxPartBase::PlaceCaretAtPointer(std::int32_t x, std::int32_t y) {
    const char* const text = m_text.get();
    const std::int32_t inset = m_bordered + m_margin;
    const std::int32_t s = CharSize();
    // x and y count from the box's corner. Clamping lets a press on the border or margin act as
    // one at the nearest edge of the text.
    const std::int32_t px = std::max(0, std::min(x - inset, m_width - 2 * inset));
    const std::int32_t py = std::max(0, std::min(y - inset, m_height - 2 * inset));
    const std::int32_t along = m_verticalWriting ? py : px;
    if (m_lineCount == 0) {
        const std::int32_t scrolled = Measure(m_caretColumn);
        std::int32_t pos = m_caretColumn;
        while (text[pos] != 0) {
            const std::int32_t next = NextCharacter(text, pos);
            const std::int32_t left = Measure(pos) - scrolled;
            const std::int32_t right = Measure(next) - scrolled;
            // The caret goes to the nearer side of a character: for one from 24 to 48 the middle
            // is 36, so a press at 30 lands before it and one at 40 after it.
            if ((left + right) / 2 > along) break;
            pos = next;
        }
        m_caret = pos;
        return;
    }
    LayOut(false);
    // At least 1, as negative spacing could otherwise make the divisor 0.
    const std::int32_t pitch = std::max(1, s + m_lineSpacing);
    std::int32_t line = m_verticalWriting ? m_lineCount - 1 - px / pitch : py / pitch;
    line = std::max(0, std::min(line, m_usedLines - 1));
    const std::int32_t start = m_lineStarts[line];
    const std::int32_t end = line + 1 < m_usedLines ? m_lineStarts[line + 1] : Length();
    std::int32_t pos = start;
    std::int32_t pen = 0;
    while (pos < end && text[pos] != 0 && text[pos] != kLineFeed) {
        const std::int32_t next = NextCharacter(text, pos);
        const std::int32_t w = next - pos == 2 ? s : s / 2;
        if (along <= pen + w / 2) break;
        pen += w;
        pos = next;
    }
    m_caret = pos;
    LocateCaret(pos);
}

bool TextBoxPartBase::OnPointer(std::int32_t x, std::int32_t y, MouseDevice* mouse) {
    // TakePress comes last, so a press is not taken by a box that is locked or has no text.
    if (m_locked || !mouse || !m_text || !mouse->TakePress(0)) return false;
    if (!Focused() && Group()) {
        m_focusByPointer = 1;
        Group()->FocusPart(this);
    }
    PlaceCaretAtPointer(x, y);
    ShowCaret();
    return true;
}

void TextBoxPartBase::PassFocusOn(bool forward) {
    UiPartGroup* const group = Group();
    if (!group) return;
    // Keeps the direction in which the focus arrived, so that moving backwards over a locked box
    // does not bounce forwards.
    if ((forward ? group->FocusNext() : group->FocusPrevious()) != 0 && Group()) Group()->FocusPart(nullptr);
}

void TextBoxPartBase::OnFocus(UiPart*, bool forward) {
    UiPartGroup* const group = Group();
    if (!group) return;
    if (m_locked) {
        PassFocusOn(forward);
        return;
    }
    if ((m_imeOnFocus || m_wideOnly) && m_imeContext && !m_imeContext->IsOpen()) group->SetImeOpen(true);
    if (m_imeIndicator) {
        m_imeIndicator->Update();
        m_imeIndicator->SetVisible(true);
    }
    // The pointer already stands where the user put it, so it is not moved. HitTest and OnPointer
    // show the caret themselves, the latter after placing it.
    if (m_focusByPointer) {
        m_focusByPointer = 0;
        return;
    }
    const std::int32_t mode = group->GetFocusPointerMode();
    // Mode 1 puts the cursor on the edge where lines begin, halfway across the box; mode 2 parks
    // it. Other modes leave it alone.
    if (mode == 1) {
        if (m_verticalWriting) {
            group->SetCursorPos(GetX() + m_width / 2, GetY() + m_bordered);
        } else {
            group->SetCursorPos(GetX() + m_bordered, GetY() + m_height / 2);
        }
    } else if (mode == 2) {
        group->ParkCursor();
    }
    ShowCaret();
}

void TextBoxPartBase::OnBlur(UiPart*) {
    if (m_imeIndicator) m_imeIndicator->SetVisible(false);
    HideComposition();
    // Closes the IME under the same settings that let OnFocus open it; otherwise its state is left
    // to the user.
    if ((m_imeOnFocus || m_wideOnly) && m_imeContext && m_imeContext->IsOpen() && Group()) Group()->SetImeOpen(false);
    HideCaret();
    ShowHiddenCursor();
}

bool TextBoxPartBase::OnKeys(ActionMap* actions) {
    if (m_imeIndicator) m_imeIndicator->Update();
    // Runs before the actions are looked at, so the composition follows the caret even when
    // actions is null.
    UpdateComposition();
    if (!actions) return false;
    const bool multi = m_lineCount > 0;
    bool consumed = false;
    for (std::int32_t action = 0; action < 4; ++action) {
        // Only reports which directions the box keeps for itself; the caret moves in OnKeyCode.
        // Actions 0 and 1 run along vertical text, 2 and 3 along horizontal text. A single line
        // does not claim the two directions across it.
        const bool alongLine = m_verticalWriting ? action < 2 : action >= 2;
        if ((alongLine || multi) && actions->IsTriggered(action)) consumed = true;
    }
    return consumed;
}
