/*
 * Turns compiled text and choice blocks into owned strings, steps through the text's markup, and
 * keeps shown messages in a history ring that can be browsed and saved. SetTextBlock expands
 * inline variables and copies the result into the ring. NextToken, SkipCommands and StripControls
 * read that body through the one scanner, ScanMarkup. Choices set after a message stay pending
 * until the next message or a history view joins them to the newest entry, so recording must come
 * before either replaces the state. Loading is split into a checking parse and a commit that
 * cannot fail halfway.
 */
#include "scenario/text/message_text.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>

#include "framework/files/shift_jis.h"
#include "framework/util/arg_tokenizer.h"
#include "framework/util/byte_cursor.h"

// The current message: owned copies of the name and the body. An empty body means no text;
// otherwise its last byte is the terminating zero (data blocks may hold zeros before it).
struct MessageText::Message {
    // Held without a terminating zero, so the size functions add 1 for it.
    std::string name;
    std::string body;
};

// One choice kept as its compiled entry: size byte, hasVariables byte, the text and its zero
// (a block entry is kept unchanged, padding included), so that showing and recording agree.
struct MessageText::Choice {
    std::string entry;
    // Skips the size byte and the hasVariables byte. The pointer lasts as long as the entry string
    // is unchanged.
    const char* Text() const { return entry.data() + 2; }
};

// One slot of the ring, with its own copies, so it does not depend on the current message.
// AddToHistory fills the name, body and read flag; the choice fields stay at their defaults until
// RecordChoicesInHistory fills them.
struct MessageText::HistoryEntry {
    bool hasName = false;
    std::string name;  // without its zero
    std::string body;  // with its zero; empty: no text
    std::uint8_t readFlagKind = 0;
    std::uint16_t readFlagIndex = 0;
    // Entries joined end to end. Each starts with its own size byte, which is what lets
    // ShowHistory split them again.
    std::string choices;  // the choice entries; empty: none
    // Saved beside the entries; ParseHistory refuses a record where it differs from the number of
    // entries actually walked.
    std::uint32_t choiceCount = 0;
    std::uint8_t selectedChoice = kNoChoice;
    std::uint8_t choiceFlagKind = kNoChoiceFlags;
    std::uint16_t choiceFlagBase = 0;
};

// What ParseHistory hands to CommitHistory. With apply false the list stays empty and the commit
// just clears the ring.
struct MessageText::ParsedHistory::Entries {
    bool apply = false;
    std::vector<std::unique_ptr<HistoryEntry>> list;
};

// Defaulted here, where Entries and HistoryEntry are complete, because destroying the held pointer
// needs the full types.
MessageText::ParsedHistory::ParsedHistory() = default;
MessageText::ParsedHistory::~ParsedHistory() = default;
MessageText::ParsedHistory::ParsedHistory(ParsedHistory&&) noexcept = default;
MessageText::ParsedHistory& MessageText::ParsedHistory::operator=(ParsedHistory&&) noexcept = default;

namespace {

using Byte = unsigned char;

// Builds the value byte by byte, so p needs no alignment: 78 56 34 12 gives 0x12345678.
std::uint32_t ReadLe32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Length of the character at p when the text goes on to `end`: a lead byte takes its trail
// unless that is the end or a zero.
std::size_t CharLength(const char* p, const char* end) {
    // The trail of a pair can have the value of a backslash, "[" or "@", so walks must step by
    // this length and not by single bytes. A lead byte with no usable trail counts as one byte,
    // which keeps the step inside the text.
    if (IsShiftJisLeadByte(static_cast<Byte>(*p)) && p + 1 < end && p[1] != 0) return 2;
    return 1;
}

// The first ">" from p on before `end` (or a zero), Shift-JIS aware; null when there is none.
const char* FindClosingAngle(const char* p, const char* end) {
    while (p < end && *p != 0) {
        if (*p == '>') return p;
        p += CharLength(p, end);
    }
    return nullptr;
}

// Swallows a single backslash straight after a tag, so that a tag written at the end of a source
// line adds no line break. A second backslash is left and does break the line.
const char* SkipTrailingBackslash(const char* p, const char* end) {
    // name bytes: the markup's line break after a closing '>', a character's start.
    return (p < end && *p == '\\') ? p + 1 : p;
}

// Cuts a text to at most `limit` bytes at a whole character.
void CutAtCharacter(std::string& text, std::size_t limit) {
    if (text.size() <= limit) return;
    const char* begin = text.data();
    const char* end = begin + text.size();
    const char* p = begin;
    while (p < end) {
        // With a limit of 3 and two two-byte characters, the first step reaches 2 and the second
        // would reach 4, so the text is cut to 2 bytes and no half character is left.
        const std::size_t step = CharLength(p, end);
        if (static_cast<std::size_t>(p - begin) + step > limit) break;
        p += step;
    }
    text.resize(static_cast<std::size_t>(p - begin));
}

// Checks a list of choice entries: every entry at least 3 bytes, inside the list, its text
// ending with a zero inside the entry. The number of entries, or -1.
std::int32_t CountChoiceEntries(const std::string& entries) {
    std::size_t at = 0;
    std::int32_t count = 0;
    while (at < entries.size()) {
        const std::size_t size = static_cast<Byte>(entries[at]);
        // The minimum of 3 is the size byte, the flag byte and the text's zero. It also makes the
        // walk advance, since a size of 0 would never leave the loop. Comparing with what is left
        // avoids a sum that could pass the end.
        if (size < 3 || size > entries.size() - at) return -1;
        // The text starts at offset 2, so this zero is what keeps Choice::Text() inside its entry.
        if (std::memchr(entries.data() + at + 2, 0, size - 2) == nullptr) return -1;
        at += size;
        ++count;
    }
    return count;
}

// "AB" becomes 05 00 41 42 00. The size must fit one byte, so the text may have at most 252 bytes;
// callers limit it to kMaxChoiceBytes first. The flag byte is 0 because any variables are already
// expanded.
std::string EntryForText(const std::string& text) {
    std::string entry;
    entry.reserve(text.size() + 3);
    entry += static_cast<char>(text.size() + 3);
    entry += '\0';
    entry += text;
    entry += '\0';
    return entry;
}

}  // namespace

// Constructor and destructor are defined here because the owned message, choices and history
// entries are complete types only in this file.
MessageText::MessageText() = default;
MessageText::~MessageText() = default;

// Ends the object's life in every case and frees the memory only when the kDeleteMemory bit is
// set. The returned address is then just a value and must not be used as an object.
void* XM_METHOD MessageText::DeletingDestructor(std::uint32_t flags) {
    this->~MessageText();
    if (flags & xm::kDeleteMemory) ::operator delete(this);
    return this;
}

// With these bodies no message counts as read and marking one stores nothing.
bool XM_METHOD MessageText::TestReadFlag(std::uint8_t, std::uint16_t) { return false; }
void XM_METHOD MessageText::SetReadFlag(std::uint8_t, std::uint16_t) {}
void XM_METHOD MessageText::OnRewind() {}
// Answering false makes a block that holds an inline variable fail with kInlineValueUnreadable.
bool XM_METHOD MessageText::ReadInlineValue(std::uint8_t, std::uint32_t, const char**, std::uint32_t*) {
    return false;
}
// With this body IsChoiceTaken answers false for every choice.
bool XM_METHOD MessageText::TestChoiceFlag(std::uint8_t, std::uint16_t) { return false; }
void XM_METHOD MessageText::SetChoiceFlag(std::uint8_t, std::uint16_t) {}

// ---------------------------------------------------------------------------------------------
// Reading compiled blocks. Every walk stays inside [p, limit); a unit cut by the limit makes the
// block malformed. "%" kind pointer is an inline variable wherever the walk meets it.

namespace {

struct BlockWalk {
    const std::uint8_t* p;
    const std::uint8_t* limit;
};

}  // namespace

// Appends the value of the inline variable at p (6 bytes, checked by the caller).
static std::int32_t AppendInlineValue(MessageText& owner, const std::uint8_t* p, std::string& out) {
    // Byte 0 is the "%", byte 1 the kind and bytes 2 to 5 the low-byte-first pointer value.
    // Running out of memory is left to the caller's catch, which knows whether the name or the
    // body was being built.
    const char* value = nullptr;
    std::uint32_t length = 0;
    if (!owner.ReadInlineValue(p[1], ReadLe32(p + 2), &value, &length)) return MessageText::kInlineValueUnreadable;
    // A null value is accepted with length 0, which adds nothing; null with a length counts as
    // unreadable.
    if (length != 0 && value == nullptr) return MessageText::kInlineValueUnreadable;
    out.append(value, length);
    return 0;
}

// The block is a kind byte, a two-byte flag index, an optional "#" name, then the body up to its
// zero. Everything is built in a local Message, so a failing return leaves the old message,
// history and cursor as they were.
std::int32_t MessageText::SetTextBlock(const std::uint8_t* block, std::uint32_t bytesToRegionEnd) {
    if (!m_textEnabled) return kTextDisabled;
    // Three header bytes plus at least one byte of text; this is what makes the read of the first
    // text byte below valid.
    if (block == nullptr || bytesToRegionEnd < 4) return kBlockMalformed;
    const std::uint8_t* limit = block + bytesToRegionEnd;
    const std::uint8_t kind = block[0];
    const std::uint16_t index = static_cast<std::uint16_t>(block[1] | (block[2] << 8));

    std::unique_ptr<Message> message(new (std::nothrow) Message);
    if (!message) return kNameNoMemory;
    const std::uint8_t* p = block + 3;
    bool hasName = false;
    try {
        if (*p == '#') {
            hasName = true;
            ++p;
            // The name runs to the first "$" or the end.
            for (;;) {
                // Tested before each read, so a name that runs into the limit is refused and never
                // read past it.
                if (p >= limit) return kBlockMalformed;
                const std::uint8_t c = *p;
                // At a zero the message has a name and an empty body. At a "$" the run of "$" and
                // "&" that follows is passed over as well, so the body does not open with a wait
                // or a page change.
                if (c == 0 || c == '$') break;
                if (c == '%') {
                    if (limit - p < 6) return kBlockMalformed;
                    // Any nonzero code goes straight back to the caller, and the half-built
                    // message is freed with its pointer.
                    if (std::int32_t r = AppendInlineValue(*this, p, message->name)) return r;
                    p += 6;
                } else if (IsShiftJisLeadByte(c) && p + 1 < limit && p[1] != 0) {
                    message->name.append(reinterpret_cast<const char*>(p), 2);
                    p += 2;
                } else {
                    message->name += static_cast<char>(c);
                    ++p;
                }
            }
            while (p < limit && (*p == '$' || *p == '&')) ++p;
        }
    } catch (const std::bad_alloc&) {
        return kNameNoMemory;
    }
    try {
        std::string& body = message->body;
        for (;;) {
            // The body ends at a zero that stands where a unit begins. Zeros inside a data block
            // are stepped over by its length and do not end it.
            if (p >= limit) return kBlockMalformed;
            const std::uint8_t c = *p;
            if (c == 0) break;
            const std::size_t room = static_cast<std::size_t>(limit - p);
            if (c == '%') {
                if (room < 6) return kBlockMalformed;
                // The value's bytes become part of the body, so ScanMarkup later reads them like
                // the text around them.
                if (std::int32_t r = AppendInlineValue(*this, p, body)) return r;
                p += 6;
                continue;
            }
            std::size_t unit = 1;
            if (IsShiftJisLeadByte(c) && room > 1 && p[1] != 0) {
                unit = 2;
            } else if (c == '<' && room > 1 && p[1] == '<') {
                // Both bytes are kept, because the scanner needs the pair to show one "<".
                unit = 2;
            } else if (c == '<' && room > 1 && p[1] == '"') {
                // A quoted string is copied unchanged up to its closing '">' (or the end).
                const std::uint8_t* q = p + 2;
                while (q < limit && *q != 0 && !(q[0] == '"' && q + 1 < limit && q[1] == '>')) {
                    q += (IsShiftJisLeadByte(*q) && q + 1 < limit && q[1] != 0) ? 2 : 1;
                }
                // Running into the limit is malformed, while stopping at a zero is accepted and
                // leaves an unclosed quote for the scanner to report.
                if (q >= limit) return kBlockMalformed;
                // For <"ab"> the closing quote is at offset 4, so the unit is 4 + 2 = 6 bytes.
                // When the walk stopped at a zero nothing is added, and the outer loop then ends
                // on that zero.
                unit = static_cast<std::size_t>(q - p) + (*q == '"' ? 2 : 0);
            } else if (c == '[' && room > 1 && p[1] == 0) {
                // A data block has an 8-byte head: "[", a zero, four bytes, and a 16-bit length,
                // low byte first.
                if (room < 8) return kBlockMalformed;
                const std::size_t length = static_cast<std::size_t>(p[6] | (p[7] << 8));
                // Subtracting from the room, already known to be at least 8, keeps the check free
                // of overflow. A length of 3 gives a unit of 11 bytes.
                if (room - 8 < length) return kBlockMalformed;
                unit = 8 + length;
            } else if (c == '[' && room > 1 && p[1] != '%') {
                // "[" takes the character after it, as the scanner reads it; before an inline
                // variable it stands alone and escapes the value's first byte.
                unit = 1 + ((IsShiftJisLeadByte(p[1]) && room > 2 && p[2] != 0) ? 2 : 1);
            }
            body.append(reinterpret_cast<const char*>(p), unit);
            p += unit;
        }
        // After this the body is never empty, so even a message without characters has a non-null
        // Text().
        body += '\0';
    } catch (const std::bad_alloc&) {
        return kBodyNoMemory;
    }

    // Nothing below can make the call fail, so the members are replaced together from here on.
    m_readFlagKind = kind;
    m_readFlagIndex = index;
    // Asked once per shown message; MarkRead relies on this stored answer.
    m_alreadyRead = TestReadFlag(kind, index);
    m_readState = m_defaultReadState;
    m_message = std::move(message);
    m_hasName = hasName;
    m_hasBlockData = false;
    // The pending choices belong to the previous message, which is still the newest entry here.
    // After AddToHistory they would be attached to the new message instead.
    RecordChoicesInHistory();
    // Copies from m_message, so it must follow the move above. Its result is not used: the message
    // is shown even when it could not be recorded.
    AddToHistory();
    m_cursor = 0;
    m_hasCursor = true;
    // Marks the present choice list as older than this message: it is not recorded again, and the
    // next AddChoice starts a new list.
    m_messageSinceChoices = true;
    OnRewind();
    return kTextOk;
}

// Drops the message, history entries and choices, but the ring keeps its number of slots and the
// enabled settings stay.
void MessageText::ReleaseBuffers() {
    m_message.reset();
    m_hasName = false;
    m_hasCursor = false;
    m_cursor = 0;
    m_quotedText.clear();
    m_quotedText.shrink_to_fit();
    m_hasQuotedText = false;
    m_hasBlockData = false;
    ClearHistory();
    ClearChoices();
}

// Gives -1 without a text, otherwise the bytes copied, not counting the zero. A long text is cut
// at a whole character: with size 4 and two two-byte characters, 2 bytes are copied. Zeros inside
// data blocks are copied too, so the result may hold more than a C string shows.
std::int32_t MessageText::CopyText(char* buffer, std::uint32_t size) const {
    const char* const text = Text();
    if (!text) return -1;
    if (!buffer || size == 0) return 0;
    const char* const end = TextEnd();
    const std::size_t limit = size - 1;
    std::size_t length = 0;
    while (text + length < end) {
        const std::size_t unit = CharLength(text + length, end);
        if (length + unit > limit) break;
        length += unit;
    }
    std::memmove(buffer, text, length);
    buffer[length] = 0;
    return static_cast<std::int32_t>(length);
}

// Null both without a message and for a history entry saved with a text size of 0.
const char* MessageText::Text() const {
    return (m_message && !m_message->body.empty()) ? m_message->body.data() : nullptr;
}

// Points at the terminating zero, not past it. The scanner depends on this: the byte at `end` can
// be read and is zero.
const char* MessageText::TextEnd() const {
    const char* text = Text();
    return text ? text + m_message->body.size() - 1 : nullptr;
}

// Counts the terminating zero, so an empty text has size 1 and 0 means there is none.
std::int32_t MessageText::TextSize() const {
    return Text() ? static_cast<std::int32_t>(m_message->body.size()) : 0;
}

// The cursor is stored as an offset and turned into a pointer on each call, so it depends on no
// earlier address of the body.
const char* MessageText::Cursor() const {
    const char* text = Text();
    return (text && m_hasCursor) ? text + m_cursor : nullptr;
}

// Accepts the range from the first byte to the terminating zero. Whether `at` begins a unit is not
// checked; the caller must pass such a position, for example a MarkupItem's next.
bool MessageText::SetCursor(const char* at) {
    const char* text = Text();
    if (!text || at < text || at > TextEnd()) return false;
    m_cursor = static_cast<std::size_t>(at - text);
    m_hasCursor = true;
    return true;
}

// Moves the cursor and tells OnRewind, but does not ask the read flag again.
bool MessageText::Rewind() {
    if (!Text()) return false;
    m_cursor = 0;
    m_hasCursor = true;
    OnRewind();
    return true;
}

// A "#" with nothing after it gives an empty string, while a message without a name gives null.
const char* MessageText::SpeakerName() const {
    return (m_message && m_hasName) ? m_message->name.c_str() : nullptr;
}

std::int32_t MessageText::NameSize() const {
    return (m_message && m_hasName) ? static_cast<std::int32_t>(m_message->name.size() + 1) : 0;
}

// Part 0 is the whole name, part 1 and up the pieces between backslashes. For AB\CD, part 2 is
// "CD" and the answer is 3; part 3 does not exist and gives 0. The answer is the size needed with
// the zero, and the buffer is written only when it is large enough, so a first call with null can
// ask for the size.
std::uint32_t MessageText::CopyName(char* buffer, std::uint32_t size, std::int32_t part) const {
    if (!m_message || !m_hasName || part < 0) return 0;
    const std::string& name = m_message->name;
    const char* begin = name.data();
    const char* end = begin + name.size();
    const char* from = begin;
    const char* to = end;
    if (part > 0) {
        std::int32_t n = 1;
        const char* p = begin;
        from = nullptr;
        if (n == part) from = begin;
        while (p < end) {
            // name bytes: the speaker's part mark, met only at a character's start.
            if (*p == '\\') {
                // The wanted part has begun, so this backslash ends it and p stays on it as the
                // end.
                if (from) break;
                if (++n == part) from = p + 1;
                ++p;
            } else {
                p += CharLength(p, end);
            }
        }
        // The name has fewer parts than asked for.
        if (!from) return 0;
        to = p;
    }
    const std::uint32_t needed = static_cast<std::uint32_t>(to - from) + 1;
    if (buffer != nullptr && size >= needed) {
        std::memcpy(buffer, from, needed - 1);
        buffer[needed - 1] = 0;
    }
    return needed;
}

// ---------------------------------------------------------------------------------------------
// The markup scanner.

namespace {

// The glyph points into the scanned text, so the item is valid only while that text is.
void ScanCharacter(MarkupItem* out, const char* glyph, std::uint32_t length, const char* next) {
    out->kind = MarkupItem::kCharacter;
    out->glyph = glyph;
    out->glyphLength = length;
    out->next = next;
}

// A unit that does not read: drawers pass over it to its ">" or the end.
void ScanMalformed(MarkupItem* out, MarkupItem::Kind kind, const char* at, const char* end) {
    // Always sets a next position beyond the unit, so a loop over items goes on past bad markup.
    // Without a closing ">" the rest of the text is given up.
    out->kind = kind;
    out->malformed = true;
    const char* close = FindClosingAngle(at + 1, end);
    out->next = close ? SkipTrailingBackslash(close + 1, end) : end;
}

// "<<", a quoted text <"...">, a number tag <n> or another tag.
void ScanAngle(const char* at, const char* end, MarkupItem* out) {
    // Reading at[1] is valid because `at` lies before `end` and the byte at `end` is the text's
    // zero.
    if (at[1] == '<') {
        ScanCharacter(out, at + 1, 1, at + 2);
        return;
    }
    if (at[1] == '"') {
        const char* q = at + 2;
        while (q < end && *q != 0 && !(q[0] == '"' && q + 1 < end && q[1] == '>')) q += CharLength(q, end);
        // The quote never closes, so it ends at a plain ">" if there is one and otherwise at the
        // end of the text.
        if (q >= end || *q == 0) {
            ScanMalformed(out, MarkupItem::kQuoted, at, end);
            return;
        }
        out->kind = MarkupItem::kQuoted;
        out->quoted = at + 2;
        out->quotedLength = static_cast<std::uint32_t>(q - (at + 2));
        // An empty quote <""> has a proper end but counts as malformed, so NextToken answers
        // kTokenBad for it.
        out->malformed = out->quotedLength == 0;
        out->next = SkipTrailingBackslash(q + 2, end);
        return;
    }
    // The byte at `end` is the text's zero, so the tokenizer cannot read past it.
    ArgTokenizer tokenizer(at + 1);
    std::int32_t value = 0;
    // A number tag needs an integer and then, past any separators, the ">" before `end`. Anything
    // else, such as a number with more text behind it, falls through to the general tag.
    if (tokenizer.ReadInteger(&value) == 0 && tokenizer.SkipSeparators() == '>' && tokenizer.Cursor() < end) {
        out->kind = MarkupItem::kNumberTag;
        out->tagValue = value;
        out->next = SkipTrailingBackslash(tokenizer.Cursor() + 1, end);
        return;
    }
    const char* close = FindClosingAngle(at + 1, end);
    out->kind = MarkupItem::kTag;
    // A closed tag that is no number is not malformed; drawers can pass over it, though NextToken
    // still answers kTokenBad.
    out->malformed = close == nullptr;
    out->next = close ? SkipTrailingBackslash(close + 1, end) : end;
}

// "[" followed by a character shows that character; "[" with a 0 opens a data block whose
// 16-bit length sits at bytes 6 and 7.
void ScanBracket(const char* at, const char* end, MarkupItem* out) {
    // A "[" as the very last byte sees the text's own zero here. It then goes down the data-block
    // path, where a room of 1 makes it malformed.
    if (at[1] != 0) {
        const std::size_t length = CharLength(at + 1, end);
        ScanCharacter(out, at + 1, static_cast<std::uint32_t>(length), at + 1 + length);
        return;
    }
    const std::size_t room = static_cast<std::size_t>(end - at);
    out->kind = MarkupItem::kDataBlock;
    if (room < 8) {
        out->malformed = true;
        out->next = end;
        return;
    }
    const std::size_t length = static_cast<Byte>(at[6]) | (static_cast<Byte>(at[7]) << 8);
    // The length comes from the data, so it is compared with the room left before a next position
    // is made from it.
    if (room - 8 < length) {
        out->malformed = true;
        out->next = end;
        return;
    }
    // Points at byte 2, so a reader finds four bytes, then the 16-bit length, then blockLength
    // bytes starting at blockData + 6.
    out->blockData = at + 2;
    out->blockLength = static_cast<std::uint16_t>(length);
    out->next = SkipTrailingBackslash(at + 8 + length, end);
}

// "@@", a picture "@" with up to six digits, or a lone "@".
void ScanAt(const char* at, const char* end, MarkupItem* out) {
    // The glyph is one "@", while next passes over both.
    if (at[1] == '@') {
        ScanCharacter(out, at, 1, at + 2);
        return;
    }
    // The loop accepts digits at offsets 1 to 6. "@1234567" gives the picture "@123456" and leaves
    // the "7" as an ordinary character.
    const char* p = at + 1;
    while (p < end && p - at <= 6 && *p >= '0' && *p <= '9') ++p;
    if (p > at + 1) {
        ScanCharacter(out, at, static_cast<std::uint32_t>(p - at), p);
        out->picture = true;
        return;
    }
    ScanCharacter(out, at, 1, at + 1);
    out->loneAt = true;
}

}  // namespace

// Reads the one unit at `at` and changes no member, so it can look ahead freely. `at` must begin a
// unit and `end` must be the text's zero, as TextEnd gives it.
void MessageText::ScanMarkup(const char* at, const char* end, MarkupItem* out) {
    *out = MarkupItem();
    out->start = at;
    out->next = at;
    // Next stays at `at`, so scanning again at the end gives the end again.
    if (at == nullptr || at >= end || *at == 0) return;  // kEnd
    const char c = *at;
    // Done before the switch so that a trail byte is never taken for markup: the katakana 83 5C
    // ends in the value of a backslash.
    if (IsShiftJisLeadByte(static_cast<Byte>(c))) {
        const std::size_t length = CharLength(at, end);
        ScanCharacter(out, at, static_cast<std::uint32_t>(length), at + length);
        return;
    }
    switch (c) {
    case '$':
        out->kind = MarkupItem::kWait;
        out->next = at + 1;
        return;
    case '&':
        out->kind = MarkupItem::kPage;
        out->next = at + 1;
        return;
    // name bytes: the markup's line break; a pair was taken whole above.
    case '\\':
        out->kind = MarkupItem::kLineBreak;
        out->next = at + 1;
        return;
    case '<': ScanAngle(at, end, out); return;
    case '[': ScanBracket(at, end, out); return;
    case '@': ScanAt(at, end, out); return;
    default: ScanCharacter(out, at, 1, at + 1); return;
    }
}

// ---------------------------------------------------------------------------------------------
// Stepping.

void MessageText::MarkRead() {
    // m_alreadyRead is not changed here. It keeps telling how the message stood when it was shown,
    // and the flag may be set more than once.
    if (!m_alreadyRead) SetReadFlag(m_readFlagKind, m_readFlagIndex);
}

// Moves the cursor past one unit and keeps what the unit carries. At the end, and for kTokenBad,
// the cursor stays, so calling again gives the same answer until SetCursor or SkipCommands moves
// on.
std::int32_t MessageText::NextToken() {
    const char* at = Cursor();
    if (!at) return kTokenBad;
    const char* text = Text();
    const char* end = TextEnd();
    MarkupItem item;
    ScanMarkup(at, end, &item);
    auto moveTo = [&](const char* p) { m_cursor = static_cast<std::size_t>(p - text); };
    switch (item.kind) {
    case MarkupItem::kEnd:
        // Reaching the end, a page change, or a wait in front of either is what counts as having
        // read the message.
        MarkRead();
        return kTokenEnd;
    case MarkupItem::kCharacter:
    case MarkupItem::kLineBreak:
        moveTo(item.next);
        return kTokenChar;
    case MarkupItem::kWait: {
        const char* after = item.next;
        // A wait as the last thing in the text is told apart, so the caller knows that nothing
        // follows. The next call gives kTokenEnd.
        if (after >= end || *after == 0) {
            moveTo(after);
            MarkRead();
            return kTokenWaitEnd;
        }
        moveTo(after);
        // The cursor is left on the "&". After kTokenWaitPage the next call therefore gives
        // kTokenPage for the same page change.
        if (*after == '&') {
            MarkRead();
            return kTokenWaitPage;
        }
        return kTokenWait;
    }
    case MarkupItem::kPage:
        moveTo(item.next);
        MarkRead();
        return kTokenPage;
    case MarkupItem::kQuoted:
        if (item.malformed) return kTokenBad;
        // Copied out of the body, so the quoted text stays after the cursor moves on.
        m_quotedText.assign(item.quoted, item.quotedLength);
        m_hasQuotedText = true;
        moveTo(item.next);
        return kTokenQuoted;
    case MarkupItem::kNumberTag:
        m_tagValue = item.tagValue;
        moveTo(item.next);
        return kTokenNumber;
    case MarkupItem::kDataBlock:
        if (item.malformed) return kTokenBad;
        // Kept as an offset, like the cursor; BlockData adds it to the text's present address.
        m_blockData = static_cast<std::size_t>(item.blockData - text);
        m_hasBlockData = true;
        moveTo(item.next);
        return kTokenData;
    case MarkupItem::kTag:
        break;
    }
    return kTokenBad;
}

// Passes characters and line breaks and answers the first other token, whose effects have already
// taken place. It always ends, since the end and bad markup both give something other than
// kTokenChar.
std::int32_t MessageText::SkipToStop() {
    std::int32_t token;
    while ((token = NextToken()) == kTokenChar) {
    }
    return token;
}

// Passes n commands (quotes, tags, data blocks) and reads the one after them: 3 quoted, 4 number,
// 8 data, -1 for one that does not read. A page change gives 1 and the end 2, whatever is left of
// n. Waits are passed like characters. A negative n never counts down, so it runs to the next page
// or the end.
std::int32_t MessageText::SkipCommands(std::int32_t n) {
    if (!Cursor()) return -1;
    const char* text = Text();
    const char* end = TextEnd();
    for (;;) {
        const char* at = text + m_cursor;
        MarkupItem item;
        ScanMarkup(at, end, &item);
        switch (item.kind) {
        case MarkupItem::kEnd:
            MarkRead();
            return 2;
        case MarkupItem::kPage:
            m_cursor = static_cast<std::size_t>(item.next - text);
            MarkRead();
            return 1;
        case MarkupItem::kCharacter:
        case MarkupItem::kLineBreak:
        case MarkupItem::kWait:
            m_cursor = static_cast<std::size_t>(item.next - text);
            continue;
        default:
            break;
        }
        // A malformed command counts as one too, since its next position lies beyond it.
        if (n != 0) {
            m_cursor = static_cast<std::size_t>(item.next - text);
            if (n > 0) --n;
            continue;
        }
        // The cursor still stands on the command, so NextToken scans it again, stores its value
        // and moves on. For bad markup the cursor stays there.
        switch (NextToken()) {
        case kTokenQuoted:
            return 3;
        case kTokenNumber:
            return 4;
        case kTokenData:
            return 8;
        default:
            return -1;
        }
    }
}

const char* MessageText::BlockData() const {
    const char* text = Text();
    return (text && m_hasBlockData) ? text + m_blockData : nullptr;
}

// Gives the plain text up to the first wait, page change or end. With line breaks, A\B$C becomes
// A, CR, LF, B: the answer is 5 with the zero. The buffer is written only when it is large enough;
// 0 means no text or no memory.
std::uint32_t MessageText::StripControls(char* buffer, std::uint32_t size, bool withLineBreaks) const {
    const char* text = Text();
    if (!text) return 0;
    const char* end = TextEnd();
    std::string plain;
    try {
        for (const char* at = text;;) {
            MarkupItem item;
            ScanMarkup(at, end, &item);
            if (item.kind == MarkupItem::kEnd || item.kind == MarkupItem::kWait || item.kind == MarkupItem::kPage) break;
            // Pictures and a lone "@" are scanned as characters but are not text, so they are left
            // out, as are commands.
            if (item.kind == MarkupItem::kCharacter && !item.picture && !item.loneAt) {
                plain.append(item.glyph, item.glyphLength);
            } else if (item.kind == MarkupItem::kLineBreak && withLineBreaks) {
                plain += "\r\n";
            }
            at = item.next;
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    const std::uint32_t needed = static_cast<std::uint32_t>(plain.size() + 1);
    if (buffer != nullptr && size >= needed) std::memcpy(buffer, plain.c_str(), needed);
    return needed;
}

// ---------------------------------------------------------------------------------------------
// Choices.

MessageText::HistoryEntry* MessageText::NewestEntry() const {
    // SlotOf divides by the capacity, so an empty ring must be ruled out before it is called.
    if (m_history.empty() || m_entryCount == 0) return nullptr;
    return m_history[SlotOf(m_entryCount - 1)].get();
}

// The block is a kind byte, a two-byte flag base, a count at byte 3, and entries from byte 5 on. A
// malformed block or an unreadable variable returns before the old list is touched.
std::int32_t MessageText::SetChoiceBlock(const std::uint8_t* block, std::uint32_t bytesToRegionEnd) {
    if (!m_choicesEnabled) return kChoicesDisabled;
    // A newer list may not replace the one recorded in the newest entry.
    const HistoryEntry* newest = NewestEntry();
    if (m_historyEnabled && newest && !newest->choices.empty()) return kChoicesRecorded;
    // Five bytes are the head alone, which is enough for a count of 0.
    if (block == nullptr || bytesToRegionEnd < 5) return kBlockMalformed;
    const std::uint8_t* limit = block + bytesToRegionEnd;
    const std::uint8_t kind = block[0];
    const std::uint16_t base = static_cast<std::uint16_t>(block[1] | (block[2] << 8));
    const std::uint8_t count = block[3];

    // Every entry is checked before anything changes; those past the capacity are not kept.
    std::vector<std::unique_ptr<Choice>> choices;
    bool noMemory = false;
    const std::uint8_t* p = block + 5;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (limit - p < 3) return kBlockMalformed;
        const std::size_t size = p[0];
        if (size < 3 || size > static_cast<std::size_t>(limit - p)) return kBlockMalformed;
        const std::uint8_t* entryEnd = p + size;
        // Entries that are not kept are still walked. After memory runs out the rest is checked
        // too, so a malformed block is reported as such and not as a lack of memory.
        const bool keep = static_cast<std::int32_t>(i) < m_choiceCapacity && !noMemory;
        std::string text;
        try {
            // Variables are expanded now and the entry is rebuilt with its flag at 0, so history
            // and saved data never need the variable's value again.
            if (p[1] != 0) {
                const std::uint8_t* q = p + 2;
                for (;;) {
                    // The bound is the entry's own end, so a text without a zero cannot run into
                    // the next entry.
                    if (q >= entryEnd) return kBlockMalformed;
                    if (*q == 0) break;
                    if (*q == '%') {
                        if (entryEnd - q < 6) return kBlockMalformed;
                        if (std::int32_t r = AppendInlineValue(*this, q, text)) return r;
                        q += 6;
                    } else if (IsShiftJisLeadByte(*q) && q + 1 < entryEnd && q[1] != 0) {
                        text.append(reinterpret_cast<const char*>(q), 2);
                        q += 2;
                    } else {
                        text += static_cast<char>(*q++);
                    }
                }
                // Expanded values can make the text longer than the entry was; the cut lets the
                // new size fit its single byte.
                CutAtCharacter(text, kMaxChoiceBytes);
                if (keep) {
                    std::unique_ptr<Choice> choice(new Choice);
                    choice->entry = EntryForText(text);
                    choices.push_back(std::move(choice));
                }
            } else {
                // Without variables the entry is copied whole, so one zero inside it is all that
                // has to be checked.
                if (std::memchr(p + 2, 0, size - 2) == nullptr) return kBlockMalformed;
                if (keep) {
                    std::unique_ptr<Choice> choice(new Choice);
                    choice->entry.assign(reinterpret_cast<const char*>(p), size);
                    choices.push_back(std::move(choice));
                }
            }
        } catch (const std::bad_alloc&) {
            noMemory = true;
        }
        // Steps by the stored size and not by the text's length, so padding after the zero is
        // skipped.
        p = entryEnd;
    }

    // The old list goes once the block has passed its checks, even when memory ran out. The reset
    // also clears m_messageSinceChoices, which ties the new list to the current message.
    ResetChoiceList();
    if (noMemory) return kChoicesNoMemory;
    m_choices = std::move(choices);
    m_choiceFlagKind = kind;
    m_choiceFlagBase = base;
    // The block's own count, not the number kept: with 5 entries and a capacity of 3, 3 choices
    // are shown while flag numbers stay valid for 0 to 4.
    m_choiceBlockCount = count;
    m_choicesFromBlock = true;
    return kChoicesOk;
}

// Leaves the flag base and block count alone; without m_choicesFromBlock they are not used.
void MessageText::ResetChoiceList() {
    m_choices.clear();
    m_messageSinceChoices = false;
    m_choiceFlagKind = kNoChoiceFlags;
    m_choicesFromBlock = false;
    m_selectedChoice = kNoChoice;
}

// Answers 0 when added, -1 when choices are off, 1 for a null text, -2 when the newest entry
// already has its choices, 2 when the list is full, 3 for a text too long and 4 without memory.
std::int32_t MessageText::AddChoice(const char* text) {
    if (!m_choicesEnabled) return -1;
    if (text == nullptr) return 1;
    const HistoryEntry* newest = NewestEntry();
    if (m_historyEnabled && newest && !newest->choices.empty()) return -2;
    // The first choice after a new message drops the old list. Clearing also resets the mark, so
    // the following calls append.
    if (m_messageSinceChoices) ClearChoices();
    if (static_cast<std::int32_t>(m_choices.size()) >= m_choiceCapacity) return 2;
    // Looks one byte past the limit, which is enough to tell a text that just fits from a longer
    // one. A long text is refused here, while one expanded from a block is cut.
    const std::size_t length = strnlen(text, kMaxChoiceBytes + 1);
    if (length > kMaxChoiceBytes) return 3;
    try {
        std::unique_ptr<Choice> choice(new Choice);
        choice->entry = EntryForText(std::string(text, length));
        m_choices.push_back(std::move(choice));
    } catch (const std::bad_alloc&) {
        return 4;
    }
    return 0;
}

void MessageText::ClearChoices() { ResetChoiceList(); }

// A value outside 0 to 255 changes nothing. An accepted one empties the list, even when it equals
// the old capacity.
std::int32_t MessageText::SetChoiceCapacity(std::int32_t n) {
    if (n < 0 || n > 255) return 1;
    ClearChoices();
    m_choiceCapacity = n;
    return 0;
}

void MessageText::ResetChoiceFlags() {
    m_choiceFlagBase = 0;
    m_choiceBlockCount = 0;
}

std::int32_t MessageText::ChoiceCount() const { return static_cast<std::int32_t>(m_choices.size()); }

// Null for a number outside the list. The pointer is valid until the list changes.
const char* MessageText::GetChoice(std::int32_t n) const {
    if (n < 0 || n >= ChoiceCount()) return nullptr;
    return m_choices[n]->Text();
}

// Answers 1 for a bad number, 2 without a buffer and 3 when the text and its zero do not fit.
// Nothing is written unless the answer is 0.
std::int32_t MessageText::CopyChoice(std::int32_t n, char* buffer, std::uint32_t size) const {
    if (n < 0 || n >= ChoiceCount()) return 1;
    const char* text = GetChoice(n);
    if (!text || buffer == nullptr) return 2;
    const std::size_t needed = std::strlen(text) + 1;
    if (size < needed) return 3;
    std::memcpy(buffer, text, needed);
    return 0;
}

// Once the choices are recorded the selection goes to the history entry. Before that it waits in
// m_selectedChoice, which RecordChoicesInHistory copies.
void MessageText::SetSelectedChoice(std::uint8_t n) {
    HistoryEntry* newest = NewestEntry();
    if (m_historyEnabled && newest && !newest->choices.empty()) {
        newest->selectedChoice = n;
    } else {
        m_selectedChoice = n;
    }
}

// Besides storing the selection it sets the choice's flag: with base 100, choice 2 sets flag 102.
// Lists without block flags, and numbers past the block's count, set none.
void MessageText::SelectChoice(std::uint8_t n) {
    SetSelectedChoice(n);
    if (m_choicesFromBlock && m_choiceFlagKind != kNoChoiceFlags && n < m_choiceBlockCount) {
        SetChoiceFlag(m_choiceFlagKind, static_cast<std::uint16_t>(m_choiceFlagBase + n));
    }
}

std::uint8_t MessageText::GetSelectedChoice() const { return m_choicesFromBlock ? m_selectedChoice : kNoChoice; }

// Uses the same conditions and flag number as SelectChoice, so it asks about exactly the flag that
// was set there.
bool MessageText::IsChoiceTaken(std::uint8_t n) {
    if (m_choicesFromBlock && m_choiceFlagKind != kNoChoiceFlags && n < m_choiceBlockCount) {
        return TestChoiceFlag(m_choiceFlagKind, static_cast<std::uint16_t>(m_choiceFlagBase + n));
    }
    return false;
}

// Joins the pending list to the newest entry. Answers 0 when recorded or when there is nothing to
// do, -1 when history is off or empty, and a positive code otherwise. The mark test comes first
// because a list older than the newest message belongs to an earlier entry.
std::int32_t MessageText::RecordChoicesInHistory() {
    if (m_messageSinceChoices || m_choices.empty()) return 0;
    if (!m_historyEnabled || m_entryCount == 0) return -1;
    if (m_history.empty()) return 1;
    HistoryEntry* newest = NewestEntry();
    if (!newest) return 3;
    // Choices already recorded are kept, so calling this again does no harm.
    if (!newest->choices.empty()) return 0;
    std::string entries;
    try {
        for (const auto& choice : m_choices) entries += choice->entry;
    } catch (const std::bad_alloc&) {
        return 4;
    }
    if (entries.empty()) return 2;
    // The joined text was built apart, so running out of memory leaves the entry without choices
    // and not with half of them.
    newest->choices = std::move(entries);
    newest->choiceCount = static_cast<std::uint32_t>(m_choices.size());
    newest->selectedChoice = m_selectedChoice;
    newest->choiceFlagKind = m_choiceFlagKind;
    newest->choiceFlagBase = m_choiceFlagBase;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// History ring.

std::int32_t MessageText::HistoryCapacity() const { return static_cast<std::int32_t>(m_history.size()); }

// Slot of entry i (0 = oldest). The sum may be negative, so the modulo is taken towards minus
// infinity.
std::int32_t MessageText::SlotOf(std::int32_t i) const {
    // Must not be called with an empty ring, since the capacity is the divisor.
    const std::int32_t capacity = HistoryCapacity();
    // With capacity 5, write position 2 and 5 entries, entry 0 gives 2 - 5 = -3 and then slot 2.
    // In a full ring the oldest entry is thus the slot written next.
    std::int32_t slot = (m_writePos - m_entryCount + i) % capacity;
    if (slot < 0) slot += capacity;
    return slot;
}

// Answers -1 when history is off, 1 without slots and 3 without memory. The ring changes only
// after the copies have succeeded.
std::int32_t MessageText::AddToHistory() {
    if (!m_historyEnabled) return -1;
    if (m_history.empty()) return 1;
    std::unique_ptr<HistoryEntry> entry(new (std::nothrow) HistoryEntry);
    if (!entry) return 3;
    try {
        entry->hasName = m_hasName;
        entry->name = m_message->name;
        entry->body = m_message->body;
    } catch (const std::bad_alloc&) {
        return 3;
    }
    entry->readFlagKind = m_readFlagKind;
    entry->readFlagIndex = m_readFlagIndex;
    // In a full ring this slot holds the oldest entry, which the assignment frees.
    m_history[m_writePos] = std::move(entry);
    m_writePos = (m_writePos + 1) % HistoryCapacity();
    if (m_entryCount < HistoryCapacity()) ++m_entryCount;
    // A new message makes the newest entry the starting point for ShowPreviousHistory.
    m_currentEntry = m_entryCount - 1;
    return 0;
}

// Any call drops the present entries, even with the same size. A size of 0 or less leaves no ring
// and still answers 0.
std::int32_t MessageText::SetHistorySize(std::int32_t n) {
    ClearHistory();
    // Swapping with an empty vector gives back the slots' memory, which clear() would keep.
    std::vector<std::unique_ptr<HistoryEntry>>().swap(m_history);
    if (n <= 0) return 0;
    try {
        // A huge size can raise length_error as well as bad_alloc, hence the broad catch.
        m_history.resize(static_cast<std::size_t>(n));
    } catch (const std::exception&) {
        std::vector<std::unique_ptr<HistoryEntry>>().swap(m_history);
        return 1;
    }
    return 0;
}

// Frees the entries but keeps the slots, so HistoryCapacity() does not change.
void MessageText::ClearHistory() {
    for (auto& entry : m_history) entry.reset();
    m_writePos = 0;
    m_entryCount = 0;
    m_currentEntry = 0;
}

// Makes entry i the current message without adding to the ring. Answers -1 when there is no such
// entry, 1 for an empty slot and 2 without memory; in these cases the shown message stays.
std::int32_t MessageText::ShowHistory(std::int32_t i) {
    if (m_entryCount == 0 || m_history.empty() || i < 0 || i >= m_entryCount) return -1;
    // The choice list is about to be replaced, so pending choices are saved first. If i is the
    // newest entry, the copy below already includes them.
    RecordChoicesInHistory();
    // The restored list is already in its entry, so it must not count as pending.
    m_messageSinceChoices = true;
    const HistoryEntry* entry = m_history[SlotOf(i)].get();
    if (!entry) return 1;
    std::unique_ptr<Message> message(new (std::nothrow) Message);
    std::vector<std::unique_ptr<Choice>> choices;
    if (!message) return 2;
    try {
        message->name = entry->name;
        message->body = entry->body;
        // Steps by each entry's size byte without checking it. That relies on recorded entries
        // being well formed and on ParseHistory having checked loaded ones.
        for (std::size_t at = 0; at < entry->choices.size();) {
            const std::size_t size = static_cast<Byte>(entry->choices[at]);
            std::unique_ptr<Choice> choice(new Choice);
            choice->entry = entry->choices.substr(at, size);
            choices.push_back(std::move(choice));
            at += size;
        }
    } catch (const std::bad_alloc&) {
        return 2;
    }
    // The copies are complete, so from here the members change together.
    m_message = std::move(message);
    m_hasName = entry->hasName;
    m_hasBlockData = false;
    m_choices = std::move(choices);
    m_choicesFromBlock = !entry->choices.empty();
    m_selectedChoice = entry->selectedChoice;
    m_choiceFlagKind = entry->choices.empty() ? kNoChoiceFlags : entry->choiceFlagKind;
    m_choiceFlagBase = entry->choiceFlagBase;
    m_readFlagKind = entry->readFlagKind;
    m_readFlagIndex = entry->readFlagIndex;
    m_alreadyRead = TestReadFlag(m_readFlagKind, m_readFlagIndex);
    // ShowPreviousHistory, ShowNextHistory and MoveHistory count from this entry.
    m_currentEntry = i;
    m_cursor = 0;
    m_hasCursor = true;
    OnRewind();
    return 0;
}

std::int32_t MessageText::ShowOldestHistory() { return ShowHistory(0); }

// With no entries this passes -1, which ShowHistory refuses.
std::int32_t MessageText::ShowNewestHistory() { return ShowHistory(m_entryCount - 1); }

// Stops at the oldest entry with -1 and does not wrap round.
std::int32_t MessageText::ShowPreviousHistory() {
    if (m_currentEntry <= 0) return -1;
    return ShowHistory(m_currentEntry - 1);
}

std::int32_t MessageText::ShowNextHistory() {
    if (m_currentEntry >= m_entryCount - 1) return -1;
    return ShowHistory(m_currentEntry + 1);
}

// Takes the nearest entry for a number out of range: with 10 entries, 50 shows entry 9 and -3
// shows entry 0.
std::int32_t MessageText::ShowHistoryAt(std::int32_t n) {
    if (m_entryCount == 0 || m_history.empty()) return -1;
    return ShowHistory(std::clamp(n, 0, m_entryCount - 1));
}

std::int32_t MessageText::MoveHistory(std::int32_t step) {
    if (m_entryCount == 0 || m_history.empty()) return -1;
    // Added in 64 bits so that a very large step cannot overflow. From entry 4 a step of -7 gives
    // -3, which is brought up to 0.
    const std::int64_t target = static_cast<std::int64_t>(m_currentEntry) + step;
    return ShowHistory(static_cast<std::int32_t>(std::clamp<std::int64_t>(target, 0, m_entryCount - 1)));
}

// ---------------------------------------------------------------------------------------------
// The saved history.

// Per entry: nameSize 4, textSize 4, readFlagKind 1, readFlagIndex 2, choicesSize 4; with
// choices also choiceCount 4, selectedChoice 1, choiceFlagKind 1, choiceFlagBase 2.
static constexpr std::uint32_t kEntryFixedBytes = 15;
// 4 + 1 + 1 + 2. The entries themselves are counted apart, through choicesSize.
static constexpr std::uint32_t kChoiceTailBytes = 8;

// Must agree byte for byte with WriteHistory, which checks the room once against this size. One
// entry with the name "AB", a 3-byte body and no choices takes 4 + 15 + 3 + 3 = 25 bytes.
std::uint32_t XM_METHOD MessageText::HistorySaveSize() {
    std::uint64_t size = 4;
    if (!m_historyEnabled || m_history.empty()) return 4;
    for (std::int32_t i = 0; i < m_entryCount; ++i) {
        const HistoryEntry* entry = m_history[SlotOf(i)].get();
        if (!entry) continue;
        size += kEntryFixedBytes + entry->body.size() + entry->choices.size();
        if (entry->hasName) size += entry->name.size() + 1;
        if (!entry->choices.empty()) size += kChoiceTailBytes;
    }
    // The sum is kept in 64 bits and held at the largest 32-bit value, so it cannot wrap to a
    // small size.
    return size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(size);
}

const char* MessageText::HistoryText(std::int32_t i) const {
    if (m_history.empty() || i < 0 || i >= m_entryCount) return nullptr;
    const HistoryEntry* const entry = m_history[SlotOf(i)].get();
    return entry && !entry->body.empty() ? entry->body.data() : nullptr;
}

// Keeps the result in m_status as well, as LoadHistory does.
std::int32_t XM_METHOD MessageText::SaveHistory(ByteCursor* cursor) {
    m_status = WriteHistory(cursor);
    return m_status;
}

// Answers 1 without a cursor and 2 when the room is too small, both before the first byte is
// written.
std::int32_t MessageText::WriteHistory(ByteCursor* cursor) {
    if (cursor == nullptr) return 1;
    const std::uint32_t size = HistorySaveSize();
    if (cursor->Remaining() < size) return 2;
    if (!m_historyEnabled || m_history.empty()) {
        // With history off or without slots the record is just a count of 0, which ParseHistory
        // accepts.
        cursor->WriteU32(0);
        m_snapshotEntries = 0;
        m_snapshotBytes = size;
        return 0;
    }
    // The count stands before the entries, so filled slots are counted in a pass of their own with
    // the same test as below.
    std::uint32_t count = 0;
    for (std::int32_t i = 0; i < m_entryCount; ++i) {
        if (m_history[SlotOf(i)]) ++count;
    }
    cursor->WriteU32(count);
    for (std::int32_t i = 0; i < m_entryCount; ++i) {
        const HistoryEntry* entry = m_history[SlotOf(i)].get();
        if (!entry) continue;
        if (entry->hasName) {
            // The size includes the zero, so 0 can mean no name while an empty name has size 1.
            cursor->WriteU32(static_cast<std::uint32_t>(entry->name.size() + 1));
            cursor->WriteBytes(entry->name.c_str(), entry->name.size() + 1);
        } else {
            cursor->WriteU32(0);
        }
        cursor->WriteU32(static_cast<std::uint32_t>(entry->body.size()));
        cursor->WriteBytes(entry->body.data(), entry->body.size());
        cursor->WriteU8(entry->readFlagKind);
        // Low byte first, as ReadU16 puts it together again.
        cursor->WriteU8(static_cast<std::uint8_t>(entry->readFlagIndex));
        cursor->WriteU8(static_cast<std::uint8_t>(entry->readFlagIndex >> 8));
        cursor->WriteU32(static_cast<std::uint32_t>(entry->choices.size()));
        if (!entry->choices.empty()) {
            cursor->WriteBytes(entry->choices.data(), entry->choices.size());
            cursor->WriteU32(entry->choiceCount);
            cursor->WriteU8(entry->selectedChoice);
            cursor->WriteU8(entry->choiceFlagKind);
            cursor->WriteU8(static_cast<std::uint8_t>(entry->choiceFlagBase));
            cursor->WriteU8(static_cast<std::uint8_t>(entry->choiceFlagBase >> 8));
        }
    }
    m_snapshotEntries = count;
    m_snapshotBytes = size;
    return 0;
}

namespace {

bool ReadU16(ByteCursor& cursor, std::uint16_t& value) {
    std::uint8_t bytes[2];
    if (!cursor.ReadBytes(bytes, 2)) return false;
    value = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
    return true;
}

// A sized string of the record: `size` bytes that must fit before the end.
bool ReadSized(ByteCursor& cursor, std::uint32_t size, std::string& out) {
    // Checked before the copy, so a wrong size in the data leads to no large allocation.
    if (size > cursor.Remaining()) return false;
    out.assign(reinterpret_cast<const char*>(cursor.Position()), size);
    return cursor.Skip(size);
}

}  // namespace

// Checks a whole record without touching this object. Answers 1 without a cursor and 2 for any
// other failure, lack of memory included. With apply false the entries are checked all the same
// but not kept.
std::int32_t MessageText::ParseHistory(ByteCursor* cursor, bool apply, ParsedHistory* out) const {
    if (cursor == nullptr) return 1;
    // Works on a copy, so after a failure the caller's cursor still stands at the start of the
    // record.
    ByteCursor at = *cursor;
    std::uint32_t count = 0;
    if (!at.ReadU32(count)) return 2;
    // Each entry takes at least 15 bytes, so a count of 10 needs 150. Dividing avoids a product
    // that could overflow, and a wild count is refused before the loop.
    if (count > at.Remaining() / kEntryFixedBytes) return 2;
    std::unique_ptr<ParsedHistory::Entries> parsed(new (std::nothrow) ParsedHistory::Entries);
    if (!parsed) return 2;
    parsed->apply = apply;
    try {
        for (std::uint32_t i = 0; i < count; ++i) {
            std::unique_ptr<HistoryEntry> entry(new HistoryEntry);
            std::uint32_t nameSize = 0;
            if (!at.ReadU32(nameSize)) return 2;
            if (nameSize != 0) {
                if (!ReadSized(at, nameSize, entry->name)) return 2;
                // The name is one zero-terminated text.
                if (entry->name.find('\0') != nameSize - 1) return 2;
                // The zero was needed for the check; in memory the name is held without it.
                entry->name.pop_back();
                entry->hasName = true;
            }
            std::uint32_t textSize = 0;
            if (!at.ReadU32(textSize)) return 2;
            if (textSize != 0) {
                if (!ReadSized(at, textSize, entry->body)) return 2;
                // TextEnd takes the last byte to be the zero that stops the scanner. Zeros before
                // it are allowed, since data blocks may hold them.
                if (entry->body.back() != 0) return 2;
            }
            std::uint32_t choicesSize = 0;
            if (!at.ReadU8(entry->readFlagKind) || !ReadU16(at, entry->readFlagIndex) || !at.ReadU32(choicesSize)) {
                return 2;
            }
            if (choicesSize != 0) {
                if (!ReadSized(at, choicesSize, entry->choices)) return 2;
                if (!at.ReadU32(entry->choiceCount) || !at.ReadU8(entry->selectedChoice) ||
                    !at.ReadU8(entry->choiceFlagKind) || !ReadU16(at, entry->choiceFlagBase)) {
                    return 2;
                }
                // ShowHistory later walks these entries by their sizes unchecked, so bad sizes
                // must be stopped here.
                const std::int32_t entries = CountChoiceEntries(entry->choices);
                if (entries < 0 || static_cast<std::uint32_t>(entries) != entry->choiceCount) return 2;
            }
            if (apply) parsed->list.push_back(std::move(entry));
        }
    } catch (const std::bad_alloc&) {
        return 2;
    }
    // Handed over, and the cursor moved, only after the last entry has passed. A null `out` just
    // checks the record and moves past it.
    if (out) out->m_entries = std::move(parsed);
    *cursor = at;
    return 0;
}

// Moves pointers and allocates nothing, so a parsed record goes in whole. An empty ParsedHistory
// changes nothing; one parsed without apply clears the ring. The shown message stays as it is.
void MessageText::CommitHistory(ParsedHistory&& parsed) {
    std::unique_ptr<ParsedHistory::Entries> entries = std::move(parsed.m_entries);
    if (!entries) return;
    m_status = 0;
    ClearHistory();
    if (!entries->apply || m_history.empty()) return;
    auto& list = entries->list;
    const std::int32_t count = static_cast<std::int32_t>(std::min<std::size_t>(list.size(), m_history.size()));
    // When more was saved than the ring holds, the newest entries win: 12 saved and 8 slots give
    // first = 4, so entries 4 to 11 are kept.
    const std::size_t first = list.size() - static_cast<std::size_t>(count);
    for (std::int32_t i = 0; i < count; ++i) m_history[i] = std::move(list[first + i]);
    m_entryCount = count;
    // The entries lie from slot 0 on. In a full ring the next write goes to slot 0, the oldest;
    // otherwise to the first free slot.
    m_writePos = count == HistoryCapacity() ? 0 : count;
    m_currentEntry = count > 0 ? count - 1 : 0;
}

// Parses completely before committing, so a bad record leaves the ring as it was and just sets
// m_status.
std::int32_t XM_METHOD MessageText::LoadHistory(ByteCursor* cursor, std::int32_t apply) {
    ParsedHistory parsed;
    if (std::int32_t r = ParseHistory(cursor, apply != 0, &parsed)) {
        m_status = r;
        return r;
    }
    CommitHistory(std::move(parsed));
    return 0;
}
