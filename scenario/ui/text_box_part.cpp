/*
 * Builds the text box out of three sprites (text, caret and composition) and paints the images
 * behind two of them. Build checks its arguments, releases what an earlier build made, then makes
 * image, buffer, caret task and composition in that order, undoing it all through Release when a
 * step fails. From then on the editing code in the base class changes the text and the caret's
 * byte position and calls the virtual methods here to redraw, to place the caret and to follow the
 * IME. Font colours are borrowed for the length of one drawing through FontColours.
 */
#include "scenario/ui/text_box_part.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "framework/app/ime_context.h"
#include "graphics/sprites/sprite_list.h"
#include "graphics/text/antialias_font.h"
#include "scenario/ui/ui_part_group.h"

namespace {

// The sunken frame's raw pixels.
constexpr std::uint32_t kFrameDark = 0x80000000;
constexpr std::uint32_t kFrameLight = 0x80ffffff;
constexpr std::int32_t kCaretThickness = 2;
// LOGFONT counts escapement in tenths of a degree, so this is 270 degrees: text that runs
// downwards.
constexpr std::int32_t kVerticalEscapement = 2700;

// Skips empty and inverted rectangles, which callers do pass: with a margin of 0 the strip that
// Redraw clears beyond a single line has no width.
void Fill(Image& image, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
          std::uint32_t value) {
    if (right <= left || bottom <= top) return;
    const RECT rect = {left, top, right, bottom};
    image.FillValue(value, &rect);
}

// Sets a font's colours for a drawing and puts them back afterwards.
class FontColours {
public:
    // The box only borrows its font, so the state is saved here and must be back in place before
    // anyone else draws with it.
    explicit FontColours(Font& font) : m_font(font) {
        std::memcpy(m_colour, font.colour, 3);
        m_effect = font.effect;
        m_offsetX = font.effectOffsetX;
        m_offsetY = font.effectOffsetY;
    }
    ~FontColours() {
        std::memcpy(m_font.colour, m_colour, 3);
        m_font.effect = m_effect;
        m_font.effectOffsetX = m_offsetX;
        m_font.effectOffsetY = m_offsetY;
    }
    FontColours(const FontColours&) = delete;
    FontColours& operator=(const FontColours&) = delete;

    // Bits 16 to 23 go first and the top byte is dropped: 0x00102030 gives 0x10, 0x20, 0x30.
    void Colour(std::uint32_t rgb) {
        m_font.colour[0] = static_cast<std::uint8_t>(rgb >> 16);
        m_font.colour[1] = static_cast<std::uint8_t>(rgb >> 8);
        m_font.colour[2] = static_cast<std::uint8_t>(rgb);
    }

private:
    Font& m_font;  // held: call
    std::uint8_t m_colour[3];
    std::uint8_t m_effect;
    std::int32_t m_offsetX;
    std::int32_t m_offsetY;
};

}  // namespace

std::int32_t XM_METHOD CaretBlinkTask::Step(std::uint32_t) {
    // Each step flips the visible flag, so a full on-and-off cycle takes two periods. With
    // blinking off the caret is left as it is. Returning 0 keeps the task queued.
    if (m_blinking) m_caret->SetVisible(m_caret->IsVisible() ? 0 : 1);
    return 0;
}

TextBoxPart::TextBoxPart() = default;

TextBoxPart::~TextBoxPart() {
    // Leaves while whole: the group's last calls (blur, leave) reach this type's handlers.
    LeaveGroup();
    Release();
}

// --- Placement ---

std::int32_t TextBoxPart::SetPosition(std::int32_t x, std::int32_t y) {
    if (!m_sprite.GetImage()) return 1;
    // Moves the text sprite only. The caret and composition take their places from GetX and GetY
    // when PlaceCaret or UpdateComposition next runs.
    m_sprite.SetPosition(x, y);
    return 0;
}

void TextBoxPart::SetVisible(bool visible) {
    // Focus and hover are given up while the box is still shown, so the handlers for losing them
    // run before the sprites are hidden. Group is asked again for each test, so nothing is assumed
    // about it after FocusPart.
    if (!visible && Group() && Group()->IsFocused(this)) Group()->FocusPart(nullptr);
    if (!visible && Group() && Group()->IsHovered(this)) Group()->EndHover();
    m_sprite.SetVisible(visible ? 1 : 0);
    // The caret and composition are sprites of their own and would stay on the screen without the
    // box. Showing the box again does not bring them back; ShowCaret and UpdateComposition do.
    if (!visible) {
        m_caretSprite.SetVisible(0);
        HideComposition();
    }
}

std::int32_t TextBoxPart::SetPriority(std::int32_t priority, std::int32_t tag, bool) {
    if (!m_spriteList) return 1;
    m_priority = priority;
    // While the sprite is in no list, the call adds text and caret and uses the tag; later calls
    // change the priority alone and ignore the tag. The composition sprite is not touched here and
    // keeps the priority 0 that Build gave it.
    if (!m_sprite.List()) {
        if (!m_sprite.GetImage()) return 1;
        SetTag(tag);
        m_spriteList->Add(&m_sprite, static_cast<std::uint32_t>(priority), static_cast<std::uint32_t>(tag));
        m_spriteList->Add(&m_caretSprite, static_cast<std::uint32_t>(priority), static_cast<std::uint32_t>(tag));
    } else {
        m_spriteList->SetPriority(&m_sprite, static_cast<std::uint32_t>(priority), false);
        if (m_caretSprite.List()) m_spriteList->SetPriority(&m_caretSprite, static_cast<std::uint32_t>(priority), false);
    }
    return 0;
}

void TextBoxPart::DropReferencesTo(const void* object) {
    TextBoxPartBase::DropReferencesTo(object);
    // The sprites leave the list before the pointer to it is cleared. After that SetPriority
    // returns 1 until a new Build supplies a list.
    if (object && object == m_spriteList) {
        m_sprite.Detach();
        m_caretSprite.Detach();
        m_compositionSprite.Detach();
        m_spriteList = nullptr;
    }
}

// --- Life ---

void TextBoxPart::Release() {
    // A non-null task pointer means the scheduler still holds the task, so m_scheduler is used
    // only in that case. The pointer is reset before Cancel because the task may be deleted during
    // that call; the local copy is just passed on.
    if (CaretBlinkTask* const task = m_caretTask.Get()) {
        m_caretTask.Reset();
        m_scheduler->Cancel(task);
    }
    // The sprites are detached and reset before the images are freed, so that none is left showing
    // freed pixels. m_capacity stays, because Build reads it for a single line.
    m_sprite.Detach();
    m_caretSprite.Detach();
    m_compositionSprite.Detach();
    m_sprite.Reset();
    m_caretSprite.SetVisible(0);
    m_compositionSprite.Reset();
    m_image.Free();
    m_compositionImage.Free();
    FreeText();
    m_lineStarts.reset();
    m_caret = 0;
    m_caretLine = 0;
    m_caretColumn = 0;
    m_width = 0;
    m_height = 0;
}

std::int32_t TextBoxPart::Create(SpriteList* list, std::int32_t priority, TaskScheduler* scheduler,
                                 ImeContext* imeContext, Font* font, std::int32_t length, const CallerText& output,
                                 std::int32_t x, std::int32_t y, std::int32_t margin, bool bordered, std::int32_t tag) {
    // A line count of 0 selects single-line mode throughout: no line table, widths measured by the
    // font, and scrolling instead of wrapping.
    return Build(list, priority, scheduler, imeContext, font, 0, length, output, x, y, margin, 0, bordered, tag);
}

std::int32_t TextBoxPart::CreateMultiLine(SpriteList* list, std::int32_t priority, TaskScheduler* scheduler,
                                          ImeContext* imeContext, Font* font, std::int32_t lineCount,
                                          std::int32_t length, const CallerText& output, std::int32_t x,
                                          std::int32_t y, std::int32_t margin, std::int32_t lineSpacing,
                                          bool bordered, std::int32_t tag) {
    // Refused here because a count of 0 would silently select single-line mode in Build.
    if (lineCount < 2) return 1;
    return Build(list, priority, scheduler, imeContext, font, lineCount, length, output, x, y, margin, lineSpacing,
                 bordered, tag);
}

std::int32_t TextBoxPart::Build(SpriteList* list, std::int32_t priority, TaskScheduler* scheduler,
                                ImeContext* imeContext, Font* font, std::int32_t lineCount, std::int32_t length,
                                const CallerText& output, std::int32_t x, std::int32_t y, std::int32_t margin,
                                std::int32_t lineSpacing, bool bordered, std::int32_t tag) {
    // Every argument is checked before Release, so a call refused with 1 leaves the existing box
    // as it was.
    if (!list || !font || length < 1 || margin < 0) return 1;
    // LOGFONT heights may be negative and only their size matters here. 64 bits are needed because
    // negating the smallest 32-bit value would overflow.
    const std::int64_t s = font->logFont.lfHeight < 0 ? -static_cast<std::int64_t>(font->logFont.lfHeight)
                                                      : font->logFont.lfHeight;
    const std::int64_t inset = static_cast<std::int64_t>(margin) + (bordered ? 1 : 0);
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    // Script words: a size of 0 would divide by zero, and large ones must not wrap.
    if (s == 0) return 1;
    std::int64_t across = s + 2 * inset;
    std::int64_t columns = 0;
    std::int64_t capacity = m_capacity;
    if (lineCount > 0) {
        across += static_cast<std::int64_t>(lineCount - 1) * (lineSpacing + s);
        // A column is one byte, half a character size wide. Dividing first keeps whole two-byte
        // cells: length 200, margin 4 and a border give an inset of 5, so at size 24 it is 190 /
        // 24 = 7 cells, or 14 columns.
        columns = (length - 2 * inset) / s * 2;
        if (columns < 2) return 1;
        // One extra byte a line leaves room for its line feed: 14 columns on 3 lines give 15 * 3 =
        // 45.
        capacity = (columns + 1) * lineCount;
    }
    // Staying below kMax leaves room to count the terminator. It also covers the cast of columns,
    // which is smaller than a block's capacity.
    if (across < 1 || across > kMax || capacity < 0 || capacity >= kMax) return 1;

    if (list == m_spriteList) m_spriteList = nullptr;
    Release();
    m_spriteList = list;
    m_font = font;
    m_verticalWriting = font->logFont.lfEscapement == kVerticalEscapement ? 1 : 0;
    m_bordered = bordered ? 1 : 0;
    m_margin = margin;
    m_lineCount = lineCount;
    m_lineSpacing = lineSpacing;
    m_columns = static_cast<std::int32_t>(columns);
    m_capacity = static_cast<std::int32_t>(capacity);
    m_width = m_verticalWriting ? static_cast<std::int32_t>(across) : length;
    m_height = m_verticalWriting ? length : static_cast<std::int32_t>(across);
    const std::int32_t size = static_cast<std::int32_t>(s);
    // Vertical glyphs are drawn to the left of the pen, so the pen starts one character size
    // further right. UpdateComposition passes s as x for the same reason.
    m_textX = static_cast<std::int32_t>(inset) + (m_verticalWriting ? size : 0);
    m_textY = static_cast<std::int32_t>(inset);

    if (m_image.Create(m_width, m_height, 32, 0) != 0) {
        Release();
        return 2;
    }
    m_image.FillValue(0, nullptr);
    if (m_bordered) DrawFrame(false);
    const bool made = MakeText();
    if (lineCount > 0) m_lineStarts.reset(new (std::nothrow) std::int32_t[static_cast<std::size_t>(lineCount)]);
    if (!made || (lineCount > 0 && !m_lineStarts)) {
        Release();
        return 2;
    }
    if (lineCount > 0) m_lineStarts[0] = 0;
    // The same output is read now for the starting text and written later by Commit. An unset one
    // leaves the text empty.
    output.Read(m_text.get(), m_capacity);
    m_output = output;

    m_sprite.SetImage(&m_image, nullptr, x, y);
    m_sprite.SetBlendMode(2);
    // The caret lies across the writing direction: at size 24 it is 2 by 24 for horizontal text
    // and 24 by 2 for vertical text.
    m_caretSprite.Setup(m_verticalWriting ? size : kCaretThickness, m_verticalWriting ? kCaretThickness : size,
                  0xFF000000u | m_textColour, x, y);
    m_caretSprite.SetVisible(0);

    if (scheduler) {
        auto* const task = new (std::nothrow) CaretBlinkTask(&m_caretSprite);
        // Until Add returns 0 the task belongs to this function, which must delete it. Afterwards
        // the scheduler owns it and the box may reach it only through m_caretTask.
        if (!task || scheduler->Add(task, CaretBlinkTask::kPeriod, CaretBlinkTask::kPeriod) != 0) {
            delete task;
            Release();
            return 3;
        }
        m_scheduler = scheduler;
        m_caretTask.Reset(task);
    }
    // Has to follow SetImage, since SetPriority refuses a sprite without an image. Release has
    // detached the sprites, so this call adds them to the list.
    SetPriority(priority, tag, true);

    m_imeContext = imeContext;
    if (imeContext) {
        // m_compositionLength counts full-width characters: 10 of them at size 24 take 240 pixels,
        // which also holds 20 one-byte characters.
        const std::int64_t along = static_cast<std::int64_t>(m_compositionLength) * s;
        if (along > kMax) {
            Release();
            return 4;
        }
        const std::int32_t w = m_verticalWriting ? size : static_cast<std::int32_t>(along);
        const std::int32_t h = m_verticalWriting ? static_cast<std::int32_t>(along) : size;
        if (m_compositionImage.Create(w, h, 32, 0) != 0 ||
            m_compositionSprite.SetImage(&m_compositionImage, nullptr, x, y) != 0) {
            Release();
            return 4;
        }
        m_compositionSprite.SetBlendMode(2);
        m_compositionSprite.SetVisible(0);
        list->Add(&m_compositionSprite, 0, static_cast<std::uint32_t>(tag));
    }
    if (lineCount > 0) LocateCaret(0);
    Redraw();
    return 0;
}

// --- Drawing ---

void TextBoxPart::DrawFrame(bool farEdgesOnly) {
    const std::int32_t w = m_width;
    const std::int32_t h = m_height;
    // Redraw fills inside the top and left edges, so drawing them once in Build is enough. Text
    // can run over the far edges, which are therefore drawn again each time.
    if (!farEdgesOnly) {
        Fill(m_image, 0, 0, w, 1, kFrameDark);
        Fill(m_image, 0, 0, 1, h, kFrameDark);
    }
    // Drawn last, so the light colour wins at the two corners shared with the dark edges.
    Fill(m_image, 0, h - 1, w, h, kFrameLight);
    Fill(m_image, w - 1, 0, w, h, kFrameLight);
}

void TextBoxPart::DrawString(Image* image, std::int32_t x, std::int32_t y, const char* text, std::int32_t pen[2]) {
    // Starting the pen at (x, y) makes the advance that Redraw works out from it 0 if the font
    // leaves it alone.
    pen[0] = x;
    pen[1] = y;
    if (m_font->Kind() == kFontAntialias) {
        static_cast<AntialiasFont*>(m_font)->DrawText(image, x, y, text, nullptr, pen);
    } else {
        m_font->BlendString(image, x, y, text, nullptr, pen);
    }
}

void TextBoxPart::Redraw() {
    if (!m_image.Bits()) return;
    const std::int32_t b = m_bordered;
    const std::int32_t w = m_width;
    const std::int32_t h = m_height;
    const bool single = m_lineCount == 0;
    // A single line stops `margin` short of its far end; the text is cut there.
    const std::int32_t farX = single && !m_verticalWriting ? w - b - m_margin : w - b;
    const std::int32_t farY = single && m_verticalWriting ? h - b - m_margin : h - b;
    Fill(m_image, b, b, farX, farY, m_backColour);

    if (m_font && m_text) {
        FontColours colours(*m_font);
        colours.Colour(m_textColour);
        const char* const text = m_text.get();
        // Room for one character, two bytes at most, and its terminator.
        char one[3] = {0, 0, 0};
        std::int32_t pen[2];
        if (single) {
            const std::int32_t end = m_verticalWriting ? farY - m_textY : farX - m_textX;
            std::int32_t along = 0;
            // For a single line m_caretColumn is the first shown byte. The width is tested before
            // drawing, so the last character may overhang: with end at 190 and 24-pixel
            // characters, the eighth starts at 168 and runs to 192. The fills at the end of this
            // method clear the excess.
            for (std::int32_t pos = m_caretColumn; text[pos] != 0 && along < end;) {
                const std::int32_t next = NextCharacter(text, pos);
                std::memcpy(one, text + pos, static_cast<std::size_t>(next - pos));
                one[next - pos] = 0;
                const std::int32_t x = m_textX + (m_verticalWriting ? 0 : along);
                const std::int32_t y = m_textY + (m_verticalWriting ? along : 0);
                DrawString(&m_image, x, y, one, pen);
                along += m_verticalWriting ? pen[1] - y : pen[0] - x;
                pos = next;
            }
        } else {
            // Shortens the stored text itself, not only the picture, when it needs more lines than
            // the block has.
            LayOut(true);
            // Typing can push text past the last line, which the cut drops: the caret stays in
            // the text.
            if (m_caret > Length()) m_caret = LocateCaret(Length());
            const std::int32_t s = CharSize();
            for (std::int32_t line = 0; line < m_usedLines; ++line) {
                const std::int32_t start = m_lineStarts[line];
                const std::int32_t stop = line + 1 < m_usedLines ? m_lineStarts[line + 1] : Length();
                const std::int32_t across = m_verticalWriting ? (m_lineCount - 1 - line) * (s + m_lineSpacing)
                                                              : line * (s + m_lineSpacing);
                std::int32_t along = 0;
                for (std::int32_t pos = start; pos < stop && text[pos] != 0 && text[pos] != '\n';) {
                    const std::int32_t next = NextCharacter(text, pos);
                    std::memcpy(one, text + pos, static_cast<std::size_t>(next - pos));
                    one[next - pos] = 0;
                    const std::int32_t x = m_textX + (m_verticalWriting ? across : along);
                    const std::int32_t y = m_textY + (m_verticalWriting ? along : across);
                    DrawString(&m_image, x, y, one, pen);
                    // A block steps by fixed cells, to agree with the columns LayOut counts and
                    // the place CaretGeometry gives the caret. The single line above follows the
                    // advance the font reports.
                    along += next - pos == 2 ? s : s / 2;
                    pos = next;
                }
            }
        }
    }

    // What the text drew past the visible end goes under the background again, inside a frame
    // too (whose far edges are then drawn again): the first fill leaves a single line's far
    // margin out, so with a frame and only its edge drawn again the last character's overflow
    // would stay there, and pile up as the line scrolls.
    if (single && !m_verticalWriting) {
        Fill(m_image, farX, b, w - b, h - b, m_backColour);
    } else if (single) {
        Fill(m_image, b, farY, w - b, h - b, m_backColour);
    } else {
        Fill(m_image, w - b - m_margin, b, w - b, h - b, m_backColour);
        Fill(m_image, b, h - b - m_margin, w - b, h - b, m_backColour);
    }
    if (m_bordered) DrawFrame(true);
    m_sprite.InvalidateArea(RECT{0, 0, w, h});
}

// --- Caret ---

void TextBoxPart::PlaceCaret() {
    if (!m_text) return;
    std::int32_t cx = 0;
    std::int32_t cy = 0;
    CaretGeometry(&cx, &cy);
    // Not m_textX: for vertical writing that is the right side of the character cell, while the
    // caret rectangle starts at its left side.
    const std::int32_t inset = m_bordered + m_margin;
    m_caretSprite.SetPosition(GetX() + inset + cx, GetY() + inset + cy);
}

void TextBoxPart::ShowCaret() {
    if (!m_text) return;
    PlaceCaret();
    m_caretSprite.SetVisible(1);
    // Moving the next step a period away keeps the caret solid while keys arrive faster than it
    // blinks. Without a task the caret is simply shown.
    if (CaretBlinkTask* const task = m_caretTask.Get()) {
        task->SetBlinking(true);
        m_scheduler->SetNextTime(task, CaretBlinkTask::kPeriod);
    }
}

void TextBoxPart::HideCaret() {
    // Blinking has to stop too, or the next step would show the caret again.
    if (CaretBlinkTask* const task = m_caretTask.Get()) task->SetBlinking(false);
    m_caretSprite.SetVisible(0);
}

// --- Composition ---

void TextBoxPart::HideComposition() { m_compositionSprite.SetVisible(0); }

void TextBoxPart::UpdateComposition() {
    if (!m_imeContext || !m_compositionImage.Bits() || !m_font || !m_text) return;
    const char* const changed = m_imeContext->GetCompositionString();
    const char* const text = m_imeContext->CurrentComposition();
    if (!text || text[0] == 0) {
        HideComposition();
        return;
    }
    // Only a non-null result repaints the image. Otherwise the earlier picture is kept and merely
    // follows the caret.
    if (changed) {
        const std::int32_t cursor = m_imeContext->GetCursorPos();
        const std::int32_t clauseEnd = m_imeContext->GetFirstClauseEnd();
        const std::int32_t deltaStart = m_imeContext->GetDeltaStart();
        const std::int32_t length = static_cast<std::int32_t>(std::strlen(text));
        // Picks the bytes to highlight. A cursor inside the string marks the character at it:
        // cursor 4 in 8 bytes of two-byte characters gives 4 to 6. With the cursor at either end,
        // the first clause is marked if its end is above 0 and differs from deltaStart, cut to the
        // string's length. Failing both, the first character is marked.
        std::int32_t start = 0;
        std::int32_t end = NextCharacter(text, 0);
        if (cursor > 0 && cursor < length) {
            start = cursor;
            end = NextCharacter(text, cursor);
        } else if (clauseEnd != deltaStart && clauseEnd > 0) {
            end = std::min(clauseEnd, length);
        }
        m_lastCompositionStart = start;
        m_lastCompositionEnd = end;

        const std::int32_t s = CharSize();
        const std::int32_t room = m_verticalWriting ? m_compositionImage.Height() : m_compositionImage.Width();
        m_compositionImage.FillValue(0, nullptr);
        FontColours colours(*m_font);
        // Changed only after FontColours has saved these fields, so they are put back together
        // with the colours.
        m_font->effect = 0;
        m_font->effectOffsetX = 2;
        m_font->effectOffsetY = 2;
        char one[3] = {0, 0, 0};
        std::int32_t pen[2];
        std::int32_t along = 0;
        for (std::int32_t pos = 0; text[pos] != 0;) {
            const std::int32_t next = NextCharacter(text, pos);
            const std::int32_t w = next - pos == 2 ? s : s / 2;
            // A character is drawn whole or not at all. What does not fit is missing from the
            // picture only; the IME's string is untouched.
            if (along + w > room) break;
            const bool highlighted = pos >= start && pos < end;
            // The highlight is the same two colours swapped.
            const std::uint32_t back = highlighted ? m_compositionTextColour : m_compositionBackColour;
            colours.Colour(highlighted ? m_compositionBackColour : m_compositionTextColour);
            const std::int32_t x = m_verticalWriting ? 0 : along;
            const std::int32_t y = m_verticalWriting ? along : 0;
            Fill(m_compositionImage, x, y, m_verticalWriting ? s : x + w, m_verticalWriting ? y + w : s,
                 0xFF000000u | back);
            std::memcpy(one, text + pos, static_cast<std::size_t>(next - pos));
            one[next - pos] = 0;
            DrawString(&m_compositionImage, m_verticalWriting ? s : x, y, one, pen);
            along += w;
            pos = next;
        }
        // Shows only the part in use. One pixel is the least, so the rectangle is not empty even
        // when no character fitted.
        const RECT shown = m_verticalWriting ? RECT{0, 0, s, std::max(1, along)} : RECT{0, 0, std::max(1, along), s};
        m_compositionSprite.SetSourceRect(&shown);
        m_compositionSprite.InvalidateArea(shown);
    }
    // The caret sprite is the anchor, even while it is blinked off. The composition begins just
    // past its thickness in the writing direction, and the IME is told the same point.
    PlaceCaret();
    const std::int32_t x = m_caretSprite.X() + (m_verticalWriting ? 0 : kCaretThickness);
    const std::int32_t y = m_caretSprite.Y() + (m_verticalWriting ? kCaretThickness : 0);
    m_compositionSprite.SetPosition(x, y);
    m_compositionSprite.SetVisible(1);
    m_imeContext->SetCompositionPos(x, y);
}
