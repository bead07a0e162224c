/*
 * Draws message text straight into a borrowed image and keeps a pen between calls, so characters
 * can come one at a time. SetTargets comes first; Step and Restart then move the base class's
 * cursor and hand the text it passed to DrawRange, which lends the message's pen to DrawMarkup and
 * DrawGlyph and takes it back afterwards. DrawBuffer and DrawMessage use the same path with a pen
 * of their own, while DrawName and DrawChoice give the font one whole string. Flags and inline
 * values are passed on to the host.
 */
#include "scenario/text/sob_message_text.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "game/interfaces/tgs_host.h"
#include "graphics/image/image.h"
#include "graphics/sprites/drawable.h"
#include "graphics/text/antialias_font.h"
#include "graphics/text/font.h"
#include "graphics/text/text_syntax.h"

namespace {

// The longest inline value read from script memory.
constexpr std::size_t kInlineValueLimit = 0x7FFFFFFF;

// Windows allows a negative lfHeight (character height) as well as a positive one (cell height),
// so the sign is dropped: -24 and 24 both give 24.
std::int32_t FontSize(const Font& font) { return std::abs(static_cast<std::int32_t>(font.logFont.lfHeight)); }

}  // namespace

SobMessageText* SobMessageText::s_current = nullptr;

SobMessageText::SobMessageText(TgsHost& host) : m_host(host) { s_current = this; }

SobMessageText::~SobMessageText() {
    // A newer object may have taken s_current over; destroying the older one must not clear it.
    if (s_current == this) s_current = nullptr;
}

void* XM_METHOD SobMessageText::DeletingDestructor(std::uint32_t flags) {
    this->~SobMessageText();
    // Without the flag the object is destroyed but its memory stays with the caller. With it the
    // returned address is only a value and must not be read through.
    if (flags & xm::kDeleteMemory) ::operator delete(this);
    return this;
}

bool XM_METHOD SobMessageText::TestReadFlag(std::uint8_t kind, std::uint16_t index) {
    // The host takes the index first and the kind second, the reverse of this interface; the other
    // flag calls swap them the same way.
    return m_host.TestReadFlag(index, kind);
}

void XM_METHOD SobMessageText::SetReadFlag(std::uint8_t kind, std::uint16_t index) { m_host.SetReadFlag(index, kind); }

void XM_METHOD SobMessageText::OnRewind() {
    m_penX = m_startX;
    m_penY = m_startY;
}

bool XM_METHOD SobMessageText::ReadInlineValue(std::uint8_t kind, std::uint32_t address, const char** text,
                                                std::uint32_t* length) {
    // Kind 0 passes the address of the text itself; any other kind passes the address of a 4-byte
    // variable that holds the text's address.
    std::uint32_t characters = address;
    if (kind != 0) {
        if (!m_host.IsReadable(address, 4)) return false;
        std::memcpy(&characters, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(address)), 4);
    }
    std::size_t found = 0;
    // The outputs are written only after the length is known, so a failed read leaves the caller's
    // values alone.
    if (!m_host.TextLength(characters, &found, kInlineValueLimit)) return false;
    *text = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(characters));
    *length = static_cast<std::uint32_t>(found);
    return true;
}

bool XM_METHOD SobMessageText::TestChoiceFlag(std::uint8_t kind, std::uint16_t index) {
    return m_host.TestChoiceFlag(index, kind);
}

void XM_METHOD SobMessageText::SetChoiceFlag(std::uint8_t kind, std::uint16_t index) {
    m_host.SetChoiceFlag(index, kind);
}

std::int32_t XM_METHOD SobMessageText::GetPenX() { return m_penX; }

std::int32_t XM_METHOD SobMessageText::GetPenY() { return m_penY; }

std::int32_t SobMessageText::SetTargets(Image* target, Drawable* dirtyTarget, std::int32_t x, std::int32_t y,
                                        Font* font, bool useDrawText, bool centreDoubleByte,
                                        std::int32_t letterSpacing) {
    // A refused call changes nothing: the former targets and pen stay in use. A null dirtyTarget
    // is accepted.
    if (!target || !font) return 1;
    m_target = target;
    m_dirtyTarget = dirtyTarget;
    m_font = font;
    m_useDrawText = useDrawText;
    m_centreDoubleByte = centreDoubleByte;
    m_letterSpacing = letterSpacing;
    m_startX = m_penX = x;
    m_startY = m_penY = y;
    return 0;
}

void SobMessageText::DropTargets() {
    m_target = nullptr;
    m_dirtyTarget = nullptr;
    m_font = nullptr;
}

std::int32_t SobMessageText::Step(bool fast) {
    if (!m_target || !m_font || !Cursor()) return 1;
    // Taken before NextToken moves the cursor, so that [from, Cursor()) holds exactly the bytes to
    // draw.
    const char* const from = Cursor();
    std::int32_t token = NextToken();
    if (token != kTokenChar) {
        if (token == kTokenPage || token == kTokenEnd) OnRewind();
        return token;
    }
    // The run's stop replaces the character token as the result, and one DrawRange then covers the
    // first character together with the run.
    if (fast) token = SkipToStop();
    DrawRange(from, Cursor());
    // A fast run that ended the page or the text leaves the pen where a slow one would: the run
    // has taken the "&" itself, so without this the next page would start where this one ended,
    // and the same text would be laid out differently at the two speeds.
    if (token == kTokenPage || token == kTokenEnd) OnRewind();
    return token;
}

std::int32_t SobMessageText::Restart(std::int32_t n, bool draw) {
    if (!Text() || (draw && (!m_target || !m_font))) return -1;
    Rewind();
    const std::int32_t result = SkipCommands(n);
    // DrawRange starts wherever the pen stands, so this relies on the rewind above. A negative
    // result draws nothing.
    if (result >= 0 && draw) DrawRange(Text(), Cursor());
    return result;
}

std::int32_t SobMessageText::Redraw() {
    if (!m_target || !m_font || !Text() || !Cursor()) return 0;
    // Only the pen goes back; the cursor stays and marks the end of what is drawn again.
    OnRewind();
    DrawRange(Text(), Cursor());
    return 1;
}

std::int32_t SobMessageText::DrawName(std::int32_t x, std::int32_t y, std::int32_t part, Image* image, Font* font,
                                      std::uint8_t mode) {
    if (!image) image = m_target;
    if (!font) font = m_font;
    if (!image || !font) return kNoImageOrFont;
    char name[kNamePartBytes];
    // The call without a buffer only asks for the size, zero included. A 255-byte name needs 256
    // and fits; one byte more gives kNoSuchText.
    const std::uint32_t size = CopyName(nullptr, 0, part);
    if (size == 0 || size > kNamePartBytes) return kNoSuchText;
    CopyName(name, kNamePartBytes, part);
    return DrawString(image, font, ModeDrawsText(mode), x, y, name) ? kDrawn : kDrawFailed;
}

std::int32_t SobMessageText::DrawChoice(std::int32_t n, std::int32_t x, std::int32_t y, Image* image, Font* font,
                                        std::uint8_t mode) {
    if (!image) image = m_target;
    if (!font) font = m_font;
    if (!image || !font) return kNoImageOrFont;
    const char* const choice = GetChoice(n);
    if (!choice) return kNoSuchText;
    return DrawString(image, font, ModeDrawsText(mode), x, y, choice) ? kDrawn : kDrawFailed;
}

bool SobMessageText::MarkPosition() {
    if (!Text() || !Cursor()) return false;
    try {
        m_markedBody.assign(Text(), TextEnd());
    } catch (const std::bad_alloc&) {
        // A failed copy also gives up an earlier mark, since its saved body can no longer be
        // relied on.
        m_marked = false;
        return false;
    }
    m_markedText = Text();
    m_markedOffset = static_cast<std::size_t>(Cursor() - Text());
    m_marked = true;
    return true;
}

bool SobMessageText::RestorePosition() {
    // The address alone could name a later message that took the freed memory over.
    if (!m_marked || !Text() || Text() != m_markedText ||
        static_cast<std::size_t>(TextEnd() - Text()) != m_markedBody.size() ||
        std::memcmp(Text(), m_markedBody.data(), m_markedBody.size()) != 0) {
        return false;
    }
    // The bytes were just found equal to the marked ones, so the offset still falls inside the
    // text.
    return SetCursor(Text() + m_markedOffset);
}

std::int32_t SobMessageText::DrawBuffer(const char* text, std::int32_t x, std::int32_t y, Image* image, Font* font,
                                        std::uint8_t mode) {
    if (!image) image = m_target;
    if (!font) font = m_font;
    if (!image || !font) return kNoImageOrFont;
    if (!text) return kNoSuchText;
    Pen pen{image, font, ModeDrawsText(mode), image == m_target ? m_dirtyTarget : nullptr, x, x, y};
    const char* const end = text + std::strlen(text);
    return DrawMarkup(pen, text, end, end, true) ? kDrawn : kDrawFailed;
}

std::int32_t SobMessageText::DrawMessage(std::int32_t n, std::int32_t x, std::int32_t y, Image* image, Font* font,
                                         std::uint8_t mode) {
    // Tested before the history lookup so that a missing image or font is reported first, whatever
    // n is. The nulls are passed on as they are and DrawBuffer fills them in.
    if (!(image ? image : m_target) || !(font ? font : m_font)) return kNoImageOrFont;
    const char* const text = HistoryText(n);
    if (!text) return kNoSuchText;
    return DrawBuffer(text, x, y, image, font, mode);
}

bool SobMessageText::DrawRange(const char* from, const char* to) {
    const char* const end = TextEnd();
    if (!from || !to || !end || to > end) return false;
    Pen pen{m_target, m_font, m_useDrawText, m_dirtyTarget, m_startX, m_penX, m_penY};
    const bool drawn = DrawMarkup(pen, from, to, end, false);
    // The pen is taken back after a failure too, and then stands at the character that did not
    // draw.
    m_penX = pen.x;
    m_penY = pen.y;
    return drawn;
}

bool SobMessageText::DrawMarkup(Pen& pen, const char* from, const char* to, const char* end, bool stopAtPage) const {
    // Line breaks move by the font's size plus its line spacing: 24 and 4 give 28.
    const std::int32_t lineStep = FontSize(*pen.font) + pen.font->lineSpacing;
    for (const char* at = from; at < to;) {
        MarkupItem item;
        ScanMarkup(at, end, &item);
        // An item that does not move forward would repeat for ever, so it ends the drawing like
        // the end of the text.
        if (item.kind == MarkupItem::kEnd || item.next <= at) break;
        if (item.kind == MarkupItem::kPage && stopAtPage) break;
        if (item.kind == MarkupItem::kLineBreak) {
            pen.x = pen.startX;
            pen.y += lineStep;
        } else if (item.kind == MarkupItem::kCharacter) {
            // The font's own syntax: a lone "@" would read as picture 0 there.
            char glyph[16];
            const bool plainAt = !item.picture && item.glyphLength == 1 && item.glyph[0] == '@';
            const std::uint32_t length = plainAt ? 2 : item.glyphLength;
            // At most 15 bytes fit, leaving one for the zero.
            if (length >= sizeof(glyph)) return false;
            std::memcpy(glyph, plainAt ? "@@" : item.glyph, length);
            glyph[length] = 0;
            if (!DrawGlyph(pen, glyph)) return false;
        }
        at = item.next;
    }
    return true;
}

bool SobMessageText::DrawGlyph(Pen& pen, const char* glyph) const {
    const std::int32_t size = FontSize(*pen.font);
    std::int32_t extent[2] = {0, 0};
    pen.font->TextExtent(glyph, extent, nullptr, nullptr, false, nullptr);
    std::int32_t x = pen.x;
    std::int32_t advance = extent[0];
    // Centres a two-byte character in a square cell of the font's size: at size 24 a glyph 20 wide
    // is drawn 2 to the right and the pen advances 24. Other characters advance by their own
    // width.
    if (m_centreDoubleByte && IsShiftJisLeadByte(static_cast<std::uint8_t>(glyph[0])) && glyph[1] != 0) {
        x += (size - extent[0]) / 2;
        advance = size;
    }
    RECT drawn{0, 0, 0, 0};
    const std::int32_t result =
        pen.useDrawText && pen.font->Kind() == kFontAntialias
            ? static_cast<AntialiasFont*>(pen.font)->DrawText(pen.image, x, pen.y, glyph, &drawn, nullptr)
            : pen.font->BlendString(pen.image, x, pen.y, glyph, &drawn, nullptr);
    // Returning here leaves the pen unmoved, because it advances only after a successful draw.
    if (result != 0) return false;
    MarkDrawn(pen.image, drawn);
    // A character that left an empty rectangle is not reported.
    if (pen.dirtyTarget && drawn.right > drawn.left && drawn.bottom > drawn.top) pen.dirtyTarget->InvalidateArea(drawn);
    pen.x += advance + m_letterSpacing;
    return true;
}

// Uses no pen, so centring and letter spacing do not apply, and the dirty target is not told.
bool SobMessageText::DrawString(Image* image, Font* font, bool useDrawText, std::int32_t x, std::int32_t y,
                                const char* text) {
    RECT drawn{0, 0, 0, 0};
    const std::int32_t result = useDrawText && font->Kind() == kFontAntialias
                                    ? static_cast<AntialiasFont*>(font)->DrawText(image, x, y, text, &drawn, nullptr)
                                    : font->BlendString(image, x, y, text, &drawn, nullptr);
    if (result != 0) return false;
    MarkDrawn(image, drawn);
    return true;
}

void SobMessageText::MarkDrawn(Image* image, const RECT& drawn) {
    const RECT bounds{0, 0, image->Width(), image->Height()};
    RECT inside;
    // IntersectRect gives zero when nothing overlaps, so a drawing wholly outside marks nothing.
    // In an image 100 wide, a rectangle from 90 to 114 is marked from 90 to 100.
    if (IntersectRect(&inside, &drawn, &bounds)) image->MarkChanged(inside);
}
