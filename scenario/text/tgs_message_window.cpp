/*
 * Lays out a message in two passes over the same text and can then reveal it gradually. Show
 * measures first, filling m_lines with pens, extents and break positions, fits and places the
 * window, then runs the text again to draw it from those records. RunText walks the characters and
 * command blocks for both passes, and m_layoutMode decides what NewLine and PutLayoutChar do.
 * Timed text is drawn into a layer, which Update blends into the window along the lines laid end
 * to end. The state goes from idle to prepared in Show, to revealing at the first Update, and back
 * to idle. The wait cursor paints over the window image, so it is hidden before a new message is
 * laid out.
 */
#include "scenario/text/tgs_message_window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

#include "framework/files/path_utilities.h"
#include "framework/files/shift_jis.h"
#include "graphics/data/cell_image.h"
#include "graphics/text/antialias_font.h"
#include "graphics/text/font.h"
#include "scenario/text/tgs_message_frame.h"

namespace {

// 0x00 '[', then the length (counted from itself to the block's end), the operation number and
// the argument count.
constexpr std::uint32_t kBlockHeader = 14;
// The header's 14 bytes less the two marker bytes, which the length field does not count.
constexpr std::uint32_t kBlockLengthMinimum = 12;

// Copied byte by byte because a block can start at any offset in the text, so the field need not
// be aligned.
std::uint32_t ReadU32(const char* at) {
    std::uint32_t value = 0;
    std::memcpy(&value, at, 4);
    return value;
}

}  // namespace

TgsMessageWindow::TgsMessageWindow() = default;

// The cursor has to stop here, while the base part still has its image and sprite: StopWaitCursor
// paints the saved background back into the window.
TgsMessageWindow::~TgsMessageWindow() {
    LeaveGroup();
    StopWaitCursor();
}

// --- Overridden operations ---

void TgsMessageWindow::SetVisible(bool visible) {
    // A window that fits itself to its text has no useful size before there is any, so a request
    // to show it without text hides it instead. The name box follows the result, not the request.
    const bool show = visible && !(HasNineSlice() && !m_text);
    TextWindowPart::SetVisible(show);
    if (m_nameBox != nullptr) {
        m_nameBox->SetVisible(show);
    }
}

// The cursor is stopped first, since that writes into the window image which the base class
// releases at the end.
void TgsMessageWindow::Release() {
    StopWaitCursor();
    ClearText();
    m_layer.Free();
    m_fadeScratch.Free();
    m_fadePieceCount = 0;
    if (m_nameBox != nullptr) {
        m_nameBox->Release();
    }
    TextWindowPart::Release();
}

// The name box receives the same values, but the result is the window's own. When the redraw homes
// the window, the speaker names are emptied as well.
std::int32_t TgsMessageWindow::SetBackground(std::uint8_t frameMode, std::uint32_t colour,
                                             std::uint8_t alpha, bool redraw) {
    if (m_nameBox != nullptr) {
        m_nameBox->SetBackground(frameMode, colour, alpha, redraw);
    }
    const std::int32_t result = TextWindowPart::SetBackground(frameMode, colour, alpha, redraw);
    // The new composite is what the wait cursor must put back when it hides.
    if (result == 0 && redraw && m_waitCursorShown && m_waitCursorSource != nullptr) {
        SaveStripBackground(*m_waitCursorSource, &WindowImage());
    }
    return result;
}

// Forgets the speaker names along with the pen position. Callers that must keep them either call
// the base version directly, as Show does, or save and restore them, as FitWindowToLines does.
std::int32_t TgsMessageWindow::Home(bool clear) {
    if (m_nameBox != nullptr) {
        m_nameBox->Home(clear);
    }
    m_speakerName[0] = 0;
    m_speakerName2[0] = 0;
    return TextWindowPart::Home(clear);
}

// Does one of three things by layout mode: measuring moves the pen and opens a new line record,
// drawing takes the pen from the next record, and otherwise the base class breaks the line.
bool TgsMessageWindow::NewLine() {
    if (m_layoutMode == kMeasuring) {
        const Line& current = m_lines[m_measureLine];
        if (m_vertical) {
            const bool empty = current.right == current.left;
            // Vertical lines run from right to left, so a new line lowers the pen's x.
            m_penX -= lineGap + (empty || rubyBand ? m_linePitch
                                                   : m_linePitch - m_lineHeight +
                                                         (current.right - current.left));
            m_penY = m_marginTop + m_indent;
        } else {
            const bool empty = current.right == current.left;
            // An empty line, or any line when rubyBand is on, advances by the full pitch.
            // Otherwise the line's measured extent replaces the line height: with gap 4, pitch 30,
            // line height 24 and text 20 high, the step is 4 + 30 - 24 + 20 = 30 instead of 34.
            m_penY += lineGap + (empty || rubyBand ? m_linePitch
                                                   : m_linePitch - m_lineHeight +
                                                         (current.bottom - current.top));
            m_penX = m_marginLeft + m_indent;
        }
        // The record is made after the pen has moved and the index has grown, because it takes its
        // start from the pen and is stored at that index.
        ++m_measureLine;
        NewLineRecord();
        // A ruby span cut by a line break starts again at the new line, so DrawRuby measures just
        // the part on the line where the span ends.
        if (m_rubySpanOpen) {
            m_rubySpanStart = m_vertical ? m_penY : m_penX;
        }
        return false;
    }
    if (m_layoutMode == kDrawingLayer || m_layoutMode == kDrawingInPlace) {
        ++m_drawLine;
        if (m_drawLine < static_cast<std::int32_t>(m_lines.size())) {
            // The records keep the pen in window coordinates, so the layer's origin is taken off
            // when drawing into the layer.
            const Line& line = m_lines[m_drawLine];
            const bool layer = m_layoutMode == kDrawingLayer;
            m_penX = line.penX - (layer ? m_layerOriginX : 0);
            m_penY = line.penY - (layer ? m_layerOriginY : 0);
        }
        if (m_rubySpanOpen) {
            m_rubySpanStart = m_vertical ? m_penY : m_penX;
        }
        return false;
    }
    return TextWindowPart::NewLine();
}

// --- Text and names ---

std::int32_t TgsMessageWindow::SetText(const char* bytes, std::int32_t length) {
    // Returns 1 for null, a negative length or no memory, and the old text then stays. ClearText
    // also empties the speaker names, so SetSpeakerNames has to come after this call. The old
    // buffer is freed before the bytes are copied, so the argument must not point into it.
    if (bytes == nullptr || length < 0) {
        return 1;
    }
    std::unique_ptr<char[]> copy(new (std::nothrow) char[static_cast<std::size_t>(length) + 2]);
    if (!copy) {
        return 1;
    }
    ClearText();
    std::memcpy(copy.get(), bytes, static_cast<std::size_t>(length));
    // Two closing zeros let a two-byte character cut off at the end be read without leaving the
    // buffer. They count in m_textSize, so 10 bytes give 12, and RunText takes them off again.
    copy[length] = 0;
    copy[length + 1] = 0;
    m_text = std::move(copy);
    m_textSize = length + 2;
    return 0;
}

// Setting the state to idle abandons a running reveal and lets Show accept the next message.
// Dropping the fade pieces keeps their saved background from being painted back later. Apart from
// hiding the cursor, the window's pixels stay as they are.
void TgsMessageWindow::ClearText() {
    ShowWaitCursor(false);
    m_text.reset();
    m_textSize = 0;
    m_revealState = kIdle;
    m_fadePieceCount = 0;
    m_speakerName[0] = 0;
    m_speakerName2[0] = 0;
}

// Stores the names, cut to their fields; nothing is drawn until DrawName runs during Show.
void TgsMessageWindow::SetSpeakerNames(const char* name, const char* name2) {
    CopyCutToField(m_speakerName, kSpeakerNameSize, name);
    CopyCutToField(m_speakerName2, kSpeakerName2Size, name2);
}

// A list of one- or two-byte characters; null means none. When a message starts with one of them,
// its wrapped lines are indented to just after it.
void TgsMessageWindow::SetIndentChars(const char* chars) {
    m_indentChars = chars != nullptr ? chars : "";
}

void TgsMessageWindow::SetAutoPlacement(std::uint8_t anchorMode, std::int32_t anchorX,
                                        std::int32_t anchorY, std::int32_t left,
                                        std::int32_t top, std::int32_t right,
                                        std::int32_t bottom) {
    m_anchorMode = anchorMode;
    m_anchorX = anchorX;
    m_anchorY = anchorY;
    // A left of 0 or more sets a new clamp rectangle and -1 switches clamping off. Any other
    // negative value keeps the present one.
    if (left >= 0) {
        m_clampRect = RECT{left, top, right, bottom};
    } else if (left == -1) {
        m_clampRect.left = -1;
    }
}

// A negative width switches the fade off and returns 0. Otherwise 1 means the window's sprite is
// in no list, 2 a width below one character, 3 that the ramp and 4 that the scratch image could
// not be made.
std::int32_t TgsMessageWindow::SetFadeWidth(std::int32_t width) {
    if (WindowSprite().List() == nullptr) {
        return 1;
    }
    if (width < 0) {
        m_fadeRamp.Free();
        m_fadeScratch.Free();
        m_fadeWidth = 0;
        return 0;
    }
    const std::int32_t size = CharSize();
    if (width < size) {
        return 2;
    }
    if (m_fadeRamp.Count() != width && m_fadeRamp.Build(width, 255, 0, 8) != 0) {
        m_fadeWidth = 0;
        return 3;
    }
    m_fadeWidth = width;
    const std::int32_t w = m_vertical ? size : width;
    const std::int32_t h = m_vertical ? width : size;
    // One character high is just a start: PrepareReveal makes the scratch image again when the
    // measured lines need another size.
    if (m_fadeScratch.Create(w, h, 32, 0) != 0) {
        return 4;
    }
    return 0;
}

// --- Layout ---

TgsMessageWindow::Line& TgsMessageWindow::NewLineRecord() {
    // A fresh record has no extent, left equal to right and top equal to bottom, and that is how
    // empty lines are recognised later. The text offset lets the draw pass find the character at
    // which an automatic break fell.
    Line line;
    line.penX = line.left = line.right = m_penX;
    line.penY = line.top = line.bottom = m_penY;
    line.textOffset = m_textOffset;
    if (static_cast<std::int32_t>(m_lines.size()) <= m_measureLine) {
        m_lines.push_back(line);
    } else {
        m_lines[m_measureLine] = line;
    }
    return m_lines[m_measureLine];
}

void TgsMessageWindow::ExtendLine(std::int32_t left, std::int32_t top, std::int32_t right,
                                  std::int32_t bottom) {
    Line& line = m_lines[m_measureLine];
    line.left = std::min(line.left, left);
    line.top = std::min(line.top, top);
    line.right = std::max(line.right, right);
    line.bottom = std::max(line.bottom, bottom);
}

// The pen must already stand where the text begins: it becomes the first line's start and is kept
// so that a stopped layout can go back to it.
void TgsMessageWindow::BeginMeasure() {
    m_layoutMode = kMeasuring;
    m_lines.clear();
    m_measureLine = 0;
    m_textOffset = 0;
    NewLineRecord();
    m_startPenX = m_penX;
    m_startPenY = m_penY;
}

// Does for a character what drawing would, but just moves the pen and widens the line record.
// Returns -1 when it had to break the line first, else 0.
std::int32_t TgsMessageWindow::MeasureChar(const char** text) {
    const GlyphRead read = ReadGlyph(*text);
    if (read.end) {
        *text = read.next;
        return 0;
    }
    std::int32_t result = 0;
    // Breaks found here are marked so that PutLayoutChar can repeat them. A break made by a
    // command needs no mark, as the command itself runs again in the draw pass.
    if (BreaksBefore(read)) {
        NewLine();
        m_lines[m_measureLine].autoBreak = 1;
        result = -1;
    }
    *text = read.next;
    m_previousChar[0] = read.character[0];
    m_previousChar[1] = read.character[1];
    std::int32_t x;
    std::int32_t y;
    std::int32_t extent[2];
    std::int32_t advance;
    PlaceGlyph(read, &x, &y, extent, &advance);
    std::int32_t& pen = m_vertical ? m_penY : m_penX;
    // In vertical text x is the glyph's right edge and the glyph reaches left from it. Along the
    // line the larger of advance and drawn extent counts, so a glyph 15 wide with an advance of 12
    // still gets 15.
    if (m_vertical) {
        ExtendLine(x - extent[1], y, x, y + std::max(advance, extent[0]));
    } else {
        ExtendLine(x, y, x + std::max(advance, extent[0]), y + extent[1]);
    }
    // Measuring notes the room the ruby needs and drops the text. With ruby 10, gap 2 and
    // character 24, the line must reach 36 from its far edge. Horizontal lines with rubyBand on
    // need no extra, since they already advance by the full pitch.
    if (m_pendingRuby != nullptr && m_rubyFont != nullptr) {
        m_pendingRuby = nullptr;
        const std::int32_t reach = RubySize() + rubyGap + CharSize();
        Line& line = m_lines[m_measureLine];
        line.hasRuby = 1;
        if (m_vertical) {
            line.left = std::min(line.left, line.right - reach);
        } else if (!rubyBand) {
            line.top = std::min(line.top, line.bottom - reach);
        }
    }
    // The character's start is stored before the pen moves on, because DrawRuby measures from it
    // when no span is open.
    SetLastCharPos(pen);
    pen += letterSpacing + advance;
    return result;
}

std::int32_t TgsMessageWindow::PutLayoutChar(const char** text) {
    if (m_layoutMode == kMeasuring) {
        return MeasureChar(text);
    }
    // The draw pass breaks where the measure pass did.
    const std::int32_t next = m_drawLine + 1;
    // Both the mark and the text offset must match: a record marked at offset 20 breaks the line
    // exactly when RunText reaches offset 20. Callers set autoWrap to 0 for this pass so that the
    // line is not broken a second time.
    if (next < static_cast<std::int32_t>(m_lines.size()) && m_lines[next].autoBreak &&
        m_lines[next].textOffset == m_textOffset) {
        NewLine();
    }
    const char* before = *text;
    const std::int32_t result =
        DrawCharAt(text, m_layoutMode == kDrawingLayer ? &m_layer : nullptr);
    // Counts the characters that were consumed and drawn. Show multiplies the count by msPerChar
    // to get the length of the reveal.
    if (*text != before && result <= 0) {
        ++m_charsShown;
    }
    return result;
}

std::int32_t TgsMessageWindow::RunText(const char* text, std::int32_t size, bool runCommands,
                                       bool skipWideSpaces, bool indent) {
    // The size includes the two closing zeros, so anything below 2 is no text. Returns 0 at the
    // end of the text, 1 when a character could not be put, and -2 when a command stopped the
    // measuring pass.
    if (text == nullptr || size < 2) {
        return 0;
    }
    const char* const begin = text;
    // The two closing zeros are not part of the message.
    const char* const end = text + size - 2;
    bool first = true;
    for (;;) {
        if (text >= end) {
            return 0;
        }
        // Set before the command or character runs, so that a line record opened by either carries
        // the right offset.
        m_textOffset = static_cast<std::uint32_t>(text - begin);
        // A zero byte either opens a command block or ends the text, depending on the byte after
        // it.
        if (*text == 0) {
            const auto left = static_cast<std::uint32_t>(end - text);
            if (left < 2 || text[1] != '[') {
                return 0;
            }
            // A block shorter than its header or reaching past the text ends the text: history
            // text comes from save files.
            if (left < kBlockHeader) {
                return 0;
            }
            const std::uint32_t length = ReadU32(text + 2);
            // The length is compared with what is left rather than added to first, since adding 2
            // to a huge value would wrap round. A length of 20 means a block of 22 bytes.
            if (length < kBlockLengthMinimum || length > left - 2) {
                return 0;
            }
            const std::uint32_t size = length + 2;
            // Commands run in both passes, so that font changes and breaks happen at the same
            // places. A request to stop counts while measuring, before anything of this text has
            // been drawn.
            if (runCommands && m_frame != nullptr) {
                const std::int32_t result =
                    m_frame->RunTextCommand(reinterpret_cast<const std::uint8_t*>(text), size);
                if (result > 0 && m_layoutMode == kMeasuring) {
                    return -2;
                }
            }
            // The block is stepped over even when commands are not run, so its bytes are not read
            // as characters.
            text += size;
            continue;
        }
        // 0x81 0x40 is the full-width space in Shift-JIS. If the first byte is the last of the
        // text, the second read meets a closing zero.
        if (skipWideSpaces && static_cast<std::uint8_t>(text[0]) == 0x81 &&
            static_cast<std::uint8_t>(text[1]) == 0x40) {
            text += 2;
            continue;
        }
        const char* const at = text;
        const std::int32_t result = PutLayoutChar(&text);
        if (result > 0) {
            return 1;
        }
        // Tested after the character has been measured, so the pen, and with it the indent,
        // already lies behind an opening character such as a bracket. Command blocks and skipped
        // spaces do not use up the first place. The draw pass needs no indent, as the recorded
        // pens contain it.
        if (first && indent && m_layoutMode == kMeasuring && !m_indentChars.empty()) {
            const std::string character(at, static_cast<std::size_t>(text - at));
            for (std::size_t i = 0; i < m_indentChars.size();) {
                // Steps by whole characters, so the second byte of a pair is not mistaken for a
                // character of its own.
                const bool pair = IsShiftJisLeadByte(static_cast<std::uint8_t>(m_indentChars[i])) &&
                                  i + 1 < m_indentChars.size();
                const std::size_t step = pair ? 2 : 1;
                if (m_indentChars.compare(i, step, character) == 0) {
                    SetIndentHere();
                    break;
                }
                i += step;
            }
        }
        first = false;
    }
}

// The font decoration's room: a shadow reaches its offset away, an outline its width all
// round. Sets the layer's offsets to match.
void TgsMessageWindow::TakeDecorationRoom(std::int32_t& extraWidth, std::int32_t& extraHeight) {
    extraWidth = 0;
    extraHeight = 0;
    m_layerOffsetX = 0;
    m_layerOffsetY = 0;
    if (m_font != nullptr && m_font->effect == 1) {
        extraWidth = std::abs(m_font->effectOffsetX);
        extraHeight = std::abs(m_font->effectOffsetY);
        // The width grows for a shadow to either side, but the text moves just for one to the left
        // or upwards: an offset of -3 gives 3 extra and shifts the text by 3, while +3 gives 3
        // extra and no shift.
        m_layerOffsetX = std::max(-m_font->effectOffsetX, 0);
        m_layerOffsetY = std::max(-m_font->effectOffsetY, 0);
    } else if (m_font != nullptr && m_font->effect == 2) {
        const std::int32_t w = m_font->Kind() == kFontAntialias
                                   ? static_cast<AntialiasFont*>(m_font)->outlineWidth
                                   : 1;
        // An outline lies on both sides, so width 2 adds 4 in each direction and moves the text by
        // 2.
        extraWidth = extraHeight = 2 * w;
        m_layerOffsetX = m_layerOffsetY = w;
    }
}

// Resizes the window round the measured lines (u by v, their left edge at left): 0, or 3 when
// the resize fails.
std::int32_t TgsMessageWindow::FitWindowToLines(std::int32_t u, std::int32_t v, std::int32_t& left) {
    const Line& last = m_lines.back();
    // The cursor follows the last line, so its room is added unless another line already reaches
    // at least that far past it. With the last line ending at 200 and a reserve of 24, a line
    // ending at 230 leaves enough room, while one ending at 210 does not.
    bool reserve = true;
    for (std::size_t i = 0; i + 1 < m_lines.size(); ++i) {
        const Line& line = m_lines[i];
        const std::int32_t past =
            m_vertical ? line.bottom - last.bottom : line.right - last.right;
        if (past >= m_waitCursorReserve) {
            reserve = false;
        }
    }
    const std::int32_t room = reserve ? m_waitCursorReserve : 0;
    const std::int32_t oldWidth = m_width;
    // The resize homes the window, which forgets the speaker's names: the message being
    // laid out keeps them, and its name box shows the name again.
    char speaker[kSpeakerNameSize];
    char voice[kSpeakerName2Size];
    std::memcpy(speaker, m_speakerName, sizeof speaker);
    std::memcpy(voice, m_speakerName2, sizeof voice);
    const std::int32_t resized = Resize(m_marginLeft + m_marginRight + u + (m_vertical ? 0 : room),
                                        m_marginTop + m_marginBottom + v + (m_vertical ? room : 0), false);
    std::memcpy(m_speakerName, speaker, sizeof speaker);
    std::memcpy(m_speakerName2, voice, sizeof voice);
    if (resized != 0) {
        return 3;
    }
    // The name is drawn after the saved names are back in place, since DrawName does nothing when
    // the field is empty.
    DrawName();
    Clear();
    // Vertical lines hang from the right edge, which moved with the width.
    if (m_vertical && m_width != oldWidth) {
        // The difference is taken from the width Resize really chose, which can be rounded up to
        // whole tiles. Lines, starting pen and the caller's left edge all move together, so the
        // layer made next still lines up with them.
        const std::int32_t dx = m_width - oldWidth;
        for (Line& line : m_lines) {
            line.penX += dx;
            line.left += dx;
            line.right += dx;
        }
        left += dx;
        m_startPenX += dx;
    }
    return 0;
}

// Turns the measured lines into a ready draw pass: finds their bounds, fits the window or makes
// the layer if asked, and sets the pen to the first line. Returns 0, 2 when the layer cannot be
// made, or 3 when the window cannot be resized; with both options off it cannot fail.
std::int32_t TgsMessageWindow::EndMeasure(bool fitWindow, bool toLayer) {
    // A text ending in a line break has an empty last line, which is given one pitch so that the
    // bounds include it. A lone empty line stays without extent.
    if (m_lines.size() > 1) {
        Line& last = m_lines.back();
        if (last.right == last.left && last.bottom == last.top) {
            if (m_vertical) {
                last.left = last.right - m_linePitch;
            } else {
                last.bottom = last.top + m_linePitch;
            }
        }
    }
    std::int32_t left = m_lines.front().left;
    std::int32_t top = m_lines.front().top;
    std::int32_t right = m_lines.front().right;
    std::int32_t bottom = m_lines.front().bottom;
    for (const Line& line : m_lines) {
        left = std::min(left, line.left);
        top = std::min(top, line.top);
        right = std::max(right, line.right);
        bottom = std::max(bottom, line.bottom);
    }
    const std::int32_t u = right - left + (m_vertical ? 1 : 0);
    const std::int32_t v = bottom - top;
    std::int32_t extraWidth = 0;
    std::int32_t extraHeight = 0;
    TakeDecorationRoom(extraWidth, extraHeight);
    if (fitWindow) {
        const std::int32_t fitted = FitWindowToLines(u, v, left);
        if (fitted != 0) {
            return fitted;
        }
    } else {
        m_penX = m_startPenX;
        m_penY = m_startPenY;
    }
    for (Line& line : m_lines) {
        // Widths and heights include the decoration's room while the edges do not. The reveal
        // works with the widths and heights, so shadows and outlines are uncovered with their
        // line.
        line.width = line.right - line.left + extraWidth;
        line.height = line.bottom - line.top + extraHeight;
    }
    if (toLayer) {
        if (m_layer.Create(u + extraWidth, v + extraHeight, 32, 0) != 0) {
            return 2;
        }
        m_layer.FillValue(0, nullptr);
        // The origin is the window position of the layer's first pixel. With text starting at 8
        // and an outline of 2 it is 6, so the first glyph lands at 2 in the layer and its outline
        // at 0.
        m_layerOriginX = left - m_layerOffsetX;
        m_layerOriginY = top - m_layerOffsetY;
        for (Line& line : m_lines) {
            // From here on the lines' edges are layer coordinates, which PiecesOf relies on. Their
            // pens stay in window coordinates, and NewLine takes off the origin.
            line.left -= left;
            line.top -= top;
            line.right -= left;
            line.bottom -= top;
        }
    } else {
        m_layerOriginX = m_layerOriginY = 0;
    }
    m_layoutMode = toLayer ? kDrawingLayer : kDrawingInPlace;
    m_drawLine = 0;
    m_penX = m_lines.front().penX - m_layerOriginX;
    m_penY = m_lines.front().penY - m_layerOriginY;
    return 0;
}

// The pen is brought back to window coordinates before the mode ends, so that the text and the
// wait cursor continue from the right place.
void TgsMessageWindow::EndDraw() {
    if (m_layoutMode == kDrawingLayer) {
        m_penX += m_layerOriginX;
        m_penY += m_layerOriginY;
    }
    m_layoutMode = kNormal;
}

void TgsMessageWindow::PlaceSelf() {
    // Mode 1 puts the window's left edge at the anchor, mode 2 its right edge, and any other mode
    // its centre. The anchor's y is the top in each case.
    std::int32_t x = m_anchorMode == 1   ? m_anchorX
                     : m_anchorMode == 2 ? m_anchorX - m_width
                                         : m_anchorX - m_width / 2;
    std::int32_t y = m_anchorY;
    if (m_clampRect.left >= 0) {
        if (x < m_clampRect.left) {
            x = m_clampRect.left;
        }
        // The right and bottom limits are tested last and win when the window is larger than the
        // rectangle: 120 wide within 0 to 100 ends up at -20.
        if (x + m_width > m_clampRect.right) {
            x = m_clampRect.right - m_width;
        }
        if (y < m_clampRect.top) {
            y = m_clampRect.top;
        }
        if (y + m_height > m_clampRect.bottom) {
            y = m_clampRect.bottom - m_height;
        }
    }
    SetPosition(x, y);
}

void TgsMessageWindow::DrawName() {
    if (m_nameBox == nullptr || m_speakerName[0] == 0) {
        return;
    }
    // Alignments above 3 spread the name across the whole box; lower values are handed on as they
    // are.
    if (nameAlign > 3) {
        m_nameBox->DrawSpreadString(
            m_speakerName, TextWindowItemArea{0, 0, m_nameBox->Width(), m_nameBox->Height()});
    } else {
        m_nameBox->DrawAlignedString(m_speakerName, nameAlign);
    }
}

// Returns 0 when the message is laid out, 1 without text, frame or font, 2 while an earlier reveal
// has not finished, 3 when a command stopped the text, and -1 when the window or layer could not
// be made. With a usable msPerChar, this leaves the text in the layer for Update to uncover.
std::int32_t TgsMessageWindow::Show(bool startNew) {
    if (!m_text || m_frame == nullptr || m_font == nullptr) {
        return 1;
    }
    if (m_revealState != kIdle) {
        return 2;
    }
    ShowWaitCursor(false);
    if (startNew) {
        // The base version is called by name because this class's own Home would empty the speaker
        // names just before DrawName needs them.
        TextWindowPart::Home(true);
        if (m_nameBox != nullptr) {
            m_nameBox->Home(true);
            DrawName();
        }
    }
    // A window that fits itself around its text is measured at the widest its placement lets it
    // grow (the clamp rectangle, else without a limit), not at its current size: a window made
    // 1 x 1 would otherwise break after every character.
    const bool fit = HasNineSlice();
    const std::int32_t ownWidth = m_width;
    const std::int32_t ownHeight = m_height;
    if (fit) {
        const bool clamped = m_clampRect.left >= 0;
        if (m_vertical) {
            m_height = clamped ? m_clampRect.bottom - m_clampRect.top : kUnboundedMeasure;
        } else {
            m_width = clamped ? m_clampRect.right - m_clampRect.left : kUnboundedMeasure;
        }
        // The limit depends on the window's size, so it is worked out again for the borrowed size,
        // and once more when the real size returns.
        UpdateWrapLimitIfFont();
    }
    BeginMeasure();
    const std::int32_t measured = RunText(m_text.get(), m_textSize, true, false, true);
    // Put back before EndMeasure, which compares the real old width with the new one, and before
    // the early return for a stopped text.
    if (fit) {
        m_width = ownWidth;
        m_height = ownHeight;
        UpdateWrapLimitIfFont();
    }
    ClearIndent();
    // The commands change the font again in the draw pass, so that pass must start with the same
    // font as the measuring pass, or glyphs would not match their records.
    m_frame->RestoreMessageFont();
    if (measured == -2) {
        m_layoutMode = kNormal;
        m_penX = m_startPenX;
        m_penY = m_startPenY;
        return 3;
    }
    // Text with a time per character goes into a layer; with msPerChar at 0 it is drawn directly
    // into the window.
    if (EndMeasure(HasNineSlice(), msPerChar != 0) != 0) {
        m_layoutMode = kNormal;
        return -1;
    }
    if (HasNineSlice()) {
        PlaceSelf();
    }
    // Breaks come from the measured lines; the pen of the layer pass is not the window's.
    const std::uint8_t wrap = autoWrap;
    autoWrap = 0;
    m_charsShown = 0;
    RunText(m_text.get(), m_textSize, true, false, false);
    autoWrap = wrap;
    EndDraw();
    m_frame->RestoreMessageFont();
    if (msPerChar != 0) {
        // The characters times the time of one, through the checked product: a reveal past a
        // day (or a time the span refuses) shows the text whole at once.
        const std::optional<TimeSpan> perChar = TimeSpan::FromWord(msPerChar);
        const std::optional<TimeSpan> whole =
            perChar && m_charsShown >= 0 ? perChar->Times(static_cast<std::uint32_t>(m_charsShown)) : std::nullopt;
        if (whole) {
            // The clock is not read here. The reveal starts at the first Update, so time spent on
            // layout does not count. 40 characters at 50 each make a duration of 2000.
            m_revealState = kPrepared;
            m_revealDuration = *whole;
            return 0;
        }
    }
    ShowWaitCursorAtEnd();
    return 0;
}

void TgsMessageWindow::ShowWaitCursorAtEnd() {
    // Asked when the text is complete rather than when Show was called, so a change of reading
    // mode during the reveal is respected.
    if (waitCursorAtEnd && m_frame != nullptr && m_frame->RevealMode() <= 1) {
        ShowWaitCursor(true);
    }
}

// --- The wait cursor ---

std::int32_t TgsMessageWindow::SetWaitCursor(TaskScheduler* scheduler, CellImage* cells,
                                             std::int32_t reserve, bool followsText) {
    // Returns 1 for a null argument and 2 when the animation cannot be made or started. The old
    // cursor is stopped before the new one is tried, so after a 2 there is none. Scheduler and
    // cells are borrowed and must live until StopWaitCursor, which uses both.
    if (scheduler == nullptr || cells == nullptr) {
        return 1;
    }
    StopWaitCursor();
    auto* task = new (std::nothrow) RandomStripAnimationTask;
    if (task == nullptr) {
        return 2;
    }
    if (task->Start(scheduler, cells, &WindowSprite(), 0, TimeSpan::Zero(), TimeSpan::Zero(), false, nullptr) != 0) {
        delete task;
        return 2;
    }
    // Hidden until a message has been shown whole.
    task->RequestPause();
    m_waitCursorTask.Reset(task);
    m_waitCursorScheduler = scheduler;
    m_waitCursorSource = cells;
    m_waitCursorReserve = reserve;
    m_waitCursorFollowsText = followsText ? 1 : 0;
    m_waitCursorShown = 0;
    return 0;
}

// The handle is emptied before the task is cancelled, so a call to ShowWaitCursor in between finds
// no cursor and returns. The base part must still be usable, as the saved background is copied
// into its image.
void TgsMessageWindow::StopWaitCursor() {
    if (m_waitCursorTask) {
        ShowWaitCursor(false);
        RandomStripAnimationTask* const task = m_waitCursorTask.Get();
        m_waitCursorTask.Reset();
        // The end state may draw a cell: the background goes back over it.
        m_waitCursorScheduler->Cancel(task);
        if (m_waitCursorSource != nullptr && m_waitCursorSource->Scratch() != nullptr &&
            WindowImage().Bits() != nullptr) {
            WindowImage().Blit(m_waitCursorSource->Scratch(), m_waitCursorSource->X(),
                               m_waitCursorSource->Y(), nullptr, false);
        }
    }
    m_waitCursorShown = 0;
}

void TgsMessageWindow::ShowWaitCursor(bool on) {
    RandomStripAnimationTask* const task = m_waitCursorTask.Get();
    // Asking for the present state does nothing. Showing twice would otherwise save the cursor's
    // own pixels as the background to put back.
    if (task == nullptr || m_waitCursorSource == nullptr || on == (m_waitCursorShown != 0)) {
        return;
    }
    CellImage& cells = *m_waitCursorSource;
    if (on) {
        // The place is taken from the pen after the text, given the size of one cell, and set
        // before the strip is shown, since the background has to be saved at the new position.
        if (m_waitCursorFollowsText && cells.Strip() != nullptr) {
            std::int32_t x = 0;
            std::int32_t y = 0;
            GetCharOrigin(&x, &y, cells.CellWidth(), cells.Strip()->Height());
            task->Move(x, y, false);
        }
        ShowStripOver(*task, cells, WindowImage());
        m_waitCursorShown = 1;
        return;
    }
    HideStripOver(*task, cells, WindowImage(), WindowSprite());
    m_waitCursorShown = 0;
}

// Shows the rest of the text at once and returns 1, or returns 0 when no reveal is waiting or
// running.
std::int32_t TgsMessageWindow::FinishReveal() {
    if (m_revealState != kPrepared && m_revealState != kRevealing) {
        return 0;
    }
    // A reveal that has not started has no lengths or counters yet, so they are set up first. In
    // the finishing state Update does not look at the time, so the clock value passed here does
    // not affect the outcome.
    if (m_revealState == kPrepared) {
        PrepareReveal(m_revealStart.ClockWord());
    }
    m_revealState = kFinishing;
    Update(m_revealStart.ClockWord());
    return 1;
}

// Returns the number of lines that hold something, -1 for unusable input or -2 when a command
// stopped the text. Pen and layout mode are put back, but m_lines is the same storage Show uses
// and afterwards describes this text. The rectangle is in window coordinates, and all zero when no
// line holds anything.
std::int32_t TgsMessageWindow::MeasureText(const char* text, std::int32_t size, RECT* outRect,
                                           bool runCommands, bool skipWideSpaces) {
    if (text == nullptr || size < 2 || m_font == nullptr) {
        return -1;
    }
    const std::int32_t penX = m_penX;
    const std::int32_t penY = m_penY;
    const std::uint8_t mode = m_layoutMode;
    BeginMeasure();
    const std::int32_t result = RunText(text, size, runCommands, skipWideSpaces, false);
    m_layoutMode = mode;
    m_penX = penX;
    m_penY = penY;
    if (result == -2) {
        return -2;
    }
    std::int32_t lines = 0;
    RECT box{0, 0, 0, 0};
    bool any = false;
    for (const Line& line : m_lines) {
        if (line.right == line.left && line.bottom == line.top) {
            continue;
        }
        ++lines;
        if (!any) {
            box = RECT{line.left, line.top, line.right, line.bottom};
            any = true;
        } else {
            box.left = std::min<LONG>(box.left, line.left);
            box.top = std::min<LONG>(box.top, line.top);
            box.right = std::max<LONG>(box.right, line.right);
            box.bottom = std::max<LONG>(box.bottom, line.bottom);
        }
    }
    if (outRect != nullptr) {
        *outRect = box;
    }
    return lines;
}

// Draws text at a position counted from the margins, without fitting the window or starting a
// reveal. Returns 1 for unusable input and 2 when a command stopped it. With commands it makes the
// same two passes as Show; without them a single pass draws and wraps as it goes.
std::int32_t TgsMessageWindow::DrawTextAt(const char* text, std::int32_t size, std::int32_t x,
                                          std::int32_t y, bool runCommands, bool skipWideSpaces) {
    if (text == nullptr || size < 2 || m_font == nullptr) {
        return 1;
    }
    m_penX = m_marginLeft + x;
    m_penY = m_marginTop + y;
    if (runCommands) {
        BeginMeasure();
        const std::int32_t measured = RunText(text, size, true, skipWideSpaces, false);
        if (measured == -2) {
            m_layoutMode = kNormal;
            m_penX = m_startPenX;
            m_penY = m_startPenY;
            return 2;
        }
        // Neither fitting nor a layer is asked for, so there is no failure to check.
        EndMeasure(false, false);
        const std::uint8_t wrap = autoWrap;
        autoWrap = 0;
        RunText(text, size, true, skipWideSpaces, false);
        autoWrap = wrap;
        EndDraw();
        return 0;
    }
    RunText(text, size, false, skipWideSpaces, false);
    return 0;
}

// Marks where the base text of a ruby begins; DrawRuby closes the span. Outside a layout pass it
// does nothing, just as DrawRuby refuses to run there.
void TgsMessageWindow::BeginRubySpan() {
    if (m_layoutMode == kNormal) {
        return;
    }
    m_rubySpanOpen = 1;
    m_rubySpanStart = m_vertical ? m_penY : m_penX;
}

// Call it after the base characters, when the pen stands behind them. Returns 1 outside a layout
// pass, 2 without a ruby font or text, and 3 (vertical) or 4 (horizontal) when there is no base
// text to cover.
std::int32_t TgsMessageWindow::DrawRuby(const char* text, Image* target) {
    if (m_layoutMode == kNormal) {
        return 1;
    }
    if (m_rubyFont == nullptr || text == nullptr) {
        return 2;
    }
    const std::int32_t pen = m_vertical ? m_penY : m_penX;
    // The pen already includes the spacing after the last character, which is no part of the base:
    // start 100, pen 152 and spacing 2 give a span of 50. Without an open span the base is the
    // last character alone.
    const std::int32_t span =
        pen - letterSpacing - (m_rubySpanOpen ? m_rubySpanStart : LastCharPos());
    if (span <= 0) {
        m_rubySpanOpen = 0;
        return m_vertical ? 3 : 4;
    }
    const std::int32_t r = RubySize();
    const std::int32_t s = CharSize();
    // Measuring just reserves the room, by the same rule as MeasureChar, and closes the span. The
    // draw pass opens it again.
    if (m_layoutMode == kMeasuring) {
        Line& line = m_lines[m_measureLine];
        line.hasRuby = 1;
        const std::int32_t reach = r + rubyGap + s;
        if (m_vertical) {
            line.left = std::min(line.left, line.right - reach);
        } else if (!rubyBand) {
            line.top = std::min(line.top, line.bottom - reach);
        }
        m_rubySpanOpen = 0;
        return 0;
    }
    Image* into = target != nullptr ? target
                  : m_layoutMode == kDrawingLayer ? &m_layer
                                                  : &WindowImage();
    auto draw = [&](const char* glyphs, std::int32_t x, std::int32_t y) {
        RECT drawn{0, 0, 0, 0};
        if (m_rubyFont->Kind() == kFontAntialias) {
            static_cast<AntialiasFont*>(m_rubyFont)->DrawText(into, x, y, glyphs, &drawn, nullptr);
        } else {
            m_rubyFont->BlendString(into, x, y, glyphs, &drawn, nullptr);
        }
        // Just the window's own pixels need reporting to the sprite here. Ruby in the layer
        // appears when the reveal blends its piece.
        if (into == &WindowImage() && drawn.right > drawn.left && drawn.bottom > drawn.top) {
            WindowSprite().InvalidateArea(drawn);
        }
    };
    std::int32_t extent[2] = {0, 0};
    m_rubyFont->TextExtent(text, extent, nullptr, nullptr, false, nullptr);
    const std::int32_t rubyLength = extent[0];
    if (!m_rubySpanOpen) {
        const std::int32_t start = LastCharPos();
        if (m_vertical) {
            // Centred on the last character; ruby longer than its base sticks out evenly, so 30
            // over 24 starts 3 earlier.
            draw(text, m_penX + rubyGap + r + s - m_lineHeight, start + (span - rubyLength) / 2);
        } else {
            // Measured up from the bottom of the line: with line height 40, gap 2, ruby 10 and
            // character 24, the ruby's top is 4 below the pen.
            draw(text, start + (span - rubyLength) / 2, m_penY + m_lineHeight - rubyGap - r - s);
        }
        return 0;
    }
    m_rubySpanOpen = 0;
    std::int32_t n = CountTextChars(text);
    // The count is divided by below, so it must not be 0.
    const std::int32_t count = n == 0 ? 5 : n;
    const std::int32_t free = span - rubyLength;
    // Spreads the ruby with equal gaps before, between and after its characters. A span of 103
    // with 4 characters 40 long leaves 63: the gap is 63 / 5 = 12, half of the remaining 3 adds 1,
    // so drawing starts at 13 and steps by 12 + 10 = 22.
    const std::int32_t gap = free / (count + 1);
    std::int32_t at = m_rubySpanStart + (free % (count + 1)) / 2 + gap;
    const std::int32_t step = gap + rubyLength / count;
    for (const char* cursor = text; *cursor != 0;) {
        const char* start = cursor;
        NextTextToken(&cursor);
        char glyph[2 + kPictureDigits + 1];
        const auto length = static_cast<std::size_t>(cursor - start);
        // A token of no length would keep the loop from ending, and a longer one would not fit the
        // buffer with its closing zero; both end the drawing.
        if (length == 0 || length >= sizeof glyph) {
            break;
        }
        std::memcpy(glyph, start, length);
        glyph[length] = 0;
        if (m_vertical) {
            draw(glyph, m_penX + rubyGap + r + s - m_lineHeight, at);
        } else {
            draw(glyph, at, m_penY + m_lineHeight - rubyGap - r - s);
        }
        at += step;
    }
    return 0;
}

// --- The typewriter reveal ---

std::int32_t TgsMessageWindow::LineLength(const Line& line) const {
    return m_vertical ? line.height : line.width;
}

// Treats all lines as one long strip. The reveal length is the text plus the fade width, so that
// the fade can run out past the end: lines of 200 and 120 with a fade of 40 give 360.
void TgsMessageWindow::PrepareReveal(std::uint32_t now) {
    std::int32_t total = 0;
    std::int32_t tallest = 0;
    for (const Line& line : m_lines) {
        total += LineLength(line);
        tallest = std::max(tallest, m_vertical ? line.width : line.height);
    }
    m_revealLength = total + m_fadeWidth;
    if (m_fadeWidth > 0) {
        const std::int32_t w = m_vertical ? tallest : m_fadeWidth;
        const std::int32_t h = m_vertical ? m_fadeWidth : tallest;
        // The scratch image holds the background under the fade, so it must be as high as the
        // tallest line, or as wide in vertical text.
        if (w > 0 && h > 0 && (m_fadeScratch.Width() != w || m_fadeScratch.Height() != h)) {
            m_fadeScratch.Create(w, h, 32, 0);
        }
    }
    m_fadePieceCount = 0;
    m_revealedTotal = 0;
    m_revealLine = 0;
    m_revealInLine = 0;
    // -1 makes position 0 count as new, so the first Update draws.
    m_revealedLast = -1;
    m_revealStart = TimePoint::FromClock(now);
    m_revealState = kRevealing;
}

std::int32_t TgsMessageWindow::PiecesOf(std::int32_t from, std::int32_t to, Piece* out,
                                        std::int32_t limit) const {
    // Cuts a stretch of the strip into one rectangle per line, in layer coordinates. With lines of
    // 200 and 120, the stretch 180 to 230 becomes 20 at x 180 of the first line and 30 at x 0 of
    // the second. At most limit pieces are written, and empty lines give none.
    std::int32_t count = 0;
    std::int32_t at = 0;
    for (const Line& line : m_lines) {
        const std::int32_t length = LineLength(line);
        const std::int32_t a = std::max(from, at);
        const std::int32_t b = std::min(to, at + length);
        if (a < b) {
            if (count == limit) {
                break;
            }
            Piece& piece = out[count++];
            if (m_vertical) {
                piece = Piece{line.left, line.top + (a - at), line.width, b - a};
            } else {
                piece = Piece{line.left + (a - at), line.top, b - a, line.height};
            }
        }
        at += length;
        if (at >= to) {
            break;
        }
    }
    return count;
}

void TgsMessageWindow::DirtyLayerPiece(const Piece& piece) {
    const RECT rect{m_layerOriginX + piece.x, m_layerOriginY + piece.y,
                    m_layerOriginX + piece.x + piece.width, m_layerOriginY + piece.y + piece.height};
    WindowSprite().InvalidateArea(rect);
}

// Without a ramp the piece is blended at full strength. With one, its alpha is scaled along the
// reading direction, starting at entry rampStart.
void TgsMessageWindow::BlendLayerPiece(const Piece& piece, const std::uint8_t* ramp,
                                       std::int32_t rampStart) {
    const RECT source{piece.x, piece.y, piece.x + piece.width, piece.y + piece.height};
    const std::int32_t x = m_layerOriginX + piece.x;
    const std::int32_t y = m_layerOriginY + piece.y;
    if (ramp == nullptr) {
        WindowImage().BlendRect(&m_layer, 3, 255, 0, x, y, &source);
    } else {
        // The scaling is done on a copy, because the same layer pixels are blended again at full
        // strength once the fade has passed.
        Image faded;
        if (faded.Create(piece.width, piece.height, 32, 0) != 0) {
            return;
        }
        for (std::int32_t j = 0; j < piece.height; ++j) {
            const auto* from = reinterpret_cast<const std::uint32_t*>(m_layer.Row(piece.y + j)) + piece.x;
            auto* to = reinterpret_cast<std::uint32_t*>(faded.Row(j));
            for (std::int32_t i = 0; i < piece.width; ++i) {
                const std::uint32_t pixel = from[i];
                const std::uint32_t scale = ramp[rampStart + (m_vertical ? j : i)];
                // The ramp counts as parts of 255, so a pixel alpha of 200 at entry 128 becomes
                // 100. The colour is kept.
                const std::uint32_t alpha = (pixel >> 24) * scale / 255;
                to[i] = (pixel & 0xFFFFFFu) | (alpha << 24);
            }
        }
        WindowImage().BlendRect(&faded, 3, 255, 0, x, y, nullptr);
    }
    DirtyLayerPiece(piece);
}

// Blends the strip up to the given position for good. Each stretch is blended once, from
// m_revealedTotal onwards, because blending soft glyph edges twice would make them heavier. While
// the fade is still entering, the position is negative and nothing happens.
void TgsMessageWindow::Uncover(std::int32_t to) {
    const std::int32_t total = m_revealLength - m_fadeWidth;
    to = std::min(to, total);
    if (to <= m_revealedTotal) {
        return;
    }
    std::int32_t at = 0;
    for (const Line& line : m_lines) {
        const std::int32_t length = LineLength(line);
        Piece piece;
        // The range is limited to a single line, so one piece is enough and the number of lines
        // does not matter here.
        if (PiecesOf(std::max(m_revealedTotal, at), std::min(to, at + length), &piece, 1) == 1) {
            BlendLayerPiece(piece, nullptr, 0);
        }
        at += length;
        if (at >= to) {
            break;
        }
    }
    m_revealedTotal = to;
    at = 0;
    m_revealLine = 0;
    for (const Line& line : m_lines) {
        if (to < at + LineLength(line)) {
            break;
        }
        at += LineLength(line);
        ++m_revealLine;
    }
    m_revealInLine = to - at;
}

// Puts back the pixels DrawFade saved, reading the pieces from the scratch image in the same
// end-to-end order. It has to run before Uncover, or the old background would wipe out text that
// was just uncovered.
void TgsMessageWindow::RestoreFadePieces() {
    std::int32_t at = 0;
    for (std::int32_t i = 0; i < m_fadePieceCount; ++i) {
        const Piece& piece = m_fadePieces[i];
        const RECT saved = m_vertical ? RECT{0, at, piece.width, at + piece.height}
                                      : RECT{at, 0, at + piece.width, piece.height};
        WindowImage().Blit(&m_fadeScratch, m_layerOriginX + piece.x, m_layerOriginY + piece.y,
                           &saved, false);
        DirtyLayerPiece(piece);
        at += m_vertical ? piece.height : piece.width;
    }
    m_fadePieceCount = 0;
}

void TgsMessageWindow::DrawFade(std::int32_t position) {
    const std::int32_t total = m_revealLength - m_fadeWidth;
    // The position is the fade's front and this is its tail, which lies before the text at the
    // beginning and is then negative.
    const std::int32_t start = position - m_fadeWidth;
    if (m_fadeWidth <= 0 || !m_fadeScratch.Bits()) {
        return;
    }
    // The front is limited to the text, so the fade shrinks at the end. The limit of 4 pieces
    // matches the pieces kept for RestoreFadePieces.
    m_fadePieceCount = PiecesOf(std::max(start, 0), std::min(position, total), m_fadePieces, 4);
    const auto* ramp = static_cast<const std::uint8_t*>(m_fadeRamp.Entries());
    std::int32_t at = 0;
    // The part of the ramp that lies before the text is skipped: at position 10 with a fade of 40
    // the tail is at -30, so the first visible pixel uses entry 30.
    std::int32_t distance = std::max(start, 0) - start;
    for (std::int32_t i = 0; i < m_fadePieceCount; ++i) {
        const Piece& piece = m_fadePieces[i];
        const RECT under{m_layerOriginX + piece.x, m_layerOriginY + piece.y,
                         m_layerOriginX + piece.x + piece.width,
                         m_layerOriginY + piece.y + piece.height};
        // Saved first: the blend does not undo, the next frame puts these pixels back.
        if (m_vertical) {
            m_fadeScratch.Blit(&WindowImage(), 0, at, &under, false);
        } else {
            m_fadeScratch.Blit(&WindowImage(), at, 0, &under, false);
        }
        if (ramp != nullptr) {
            BlendLayerPiece(piece, ramp, distance);
        }
        const std::int32_t length = m_vertical ? piece.height : piece.width;
        at += length;
        distance += length;
    }
}

// Moves the reveal on to the given clock time and does nothing while idle. The first call after
// Show sets the starting time. It draws from the elapsed time rather than by steps, so late or
// uneven calls still finish on time.
std::int32_t TgsMessageWindow::Update(std::uint32_t now) {
    if (m_revealState == kPrepared) {
        PrepareReveal(now);
    }
    if (m_revealState != kRevealing && m_revealState != kFinishing) {
        return 0;
    }
    const Elapsed elapsed = TimePoint::FromClock(now).Since(m_revealStart);
    // The last step takes the fade away, uncovers everything left and shows the wait cursor last,
    // so that the background saved under it already contains the text.
    if (m_revealState == kFinishing || elapsed.Reached(m_revealDuration)) {
        RestoreFadePieces();
        Uncover(m_revealLength - m_fadeWidth);
        m_revealState = kIdle;
        ShowWaitCursorAtEnd();
        return 0;
    }
    // A quarter of the duration with a reveal length of 360 gives position 90: with a fade of 40,
    // the text is solid up to 50 and fades from there to 90.
    const auto position = static_cast<std::int32_t>(elapsed.Fraction(m_revealDuration, m_revealLength));
    if (position != m_revealedLast) {
        // The order matters: the old fade is removed, the solid part grows onto clean background,
        // and the new fade then saves and covers what lies beyond it.
        RestoreFadePieces();
        Uncover(position - m_fadeWidth);
        DrawFade(position);
        m_revealedLast = position;
    }
    return 0;
}
