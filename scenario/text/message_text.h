// MessageText: the message SOB scripts show. It takes a compiled text block, expands its inline
// variables, separates the speaker's name from the body and hands the body out token by token
// (characters, waits, page ends, quoted strings, number tags, data blocks) to whoever draws it.
// It keeps the current choice list (from a compiled choice block or added one by one), the
// message's read state, and a ring of past messages with the choices that followed each, which
// it can show again and save into, or restore from, a saved game.
//
// Ownership: the current message, its choices and every history entry are copies owned here.
// Script blocks are only read (never written) and only up to the end of the script-memory
// region the caller names, so a module may be unloaded while its message is still shown.
// Inline values are read through ReadInlineValue, which the owner fills with its script-memory
// lookup; read and choice flags live where the owner's hooks put them (the base keeps none).
//
// One markup scanner (ScanMarkup) serves the stepping (NextToken, SkipToStop, SkipCommands),
// StripControls and the drawers of the subclasses: "<<" and "[[" are literal characters
// everywhere, tags and data blocks are never drawn, and no walk passes its range or the text's
// terminating zero.
//
// The table keeps the order deleting destructor, TestReadFlag, SetReadFlag, HistorySaveSize,
// SaveHistory, LoadHistory, OnRewind; then the owner's hooks ReadInlineValue, TestChoiceFlag and
// SetChoiceFlag. Used on the script thread only; no operation throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/interfaces/cross_module.h"

class ByteCursor;

// One unit of message markup, as ScanMarkup finds it at a position.
struct MarkupItem {
    enum Kind : std::uint8_t {
        kEnd,        // the terminating zero (or the end of the range): nothing is consumed
        kCharacter,  // something drawn: one or two bytes, "<<", "[" + a character, "@@", "@" + digits
        kWait,       // "$"
        kPage,       // "&"
        kLineBreak,  // "\"
        kQuoted,     // '<"' text '">' (a "\" right after belongs to it)
        kNumberTag,  // "<" integer ">" (blanks, tabs, commas, parentheses before the ">")
        kTag,        // any other "<...>": malformed for the stepping, left out by the drawers
        kDataBlock,  // "[", 0, 4 bytes, uint16 length L, L bytes (and a "\" right after)
    };
    Kind kind = kEnd;
    const char* start = nullptr;  // first byte of the unit
    const char* next = nullptr;   // first byte after it
    // kCharacter: the bytes to draw ("<" for "<<", "@" for "@@", "@12" for picture 12).
    const char* glyph = nullptr;
    std::uint32_t glyphLength = 0;
    bool picture = false;  // "@" followed by up to 6 digits (a numbered picture of the font)
    bool loneAt = false;   // "@" followed by neither "@" nor a digit: drawn as "@", stripped
    // kQuoted: the text between the quotes (empty quotes make the unit malformed).
    const char* quoted = nullptr;
    std::uint32_t quotedLength = 0;
    // kNumberTag.
    std::int32_t tagValue = 0;
    // kDataBlock: the data after "[" and its zero (4 bytes, the length, the L bytes).
    const char* blockData = nullptr;
    std::uint16_t blockLength = 0;  // L
    // kQuoted, kNumberTag, kTag, kDataBlock: the unit does not read (unclosed quotes, empty
    // quotes, no ">", a data block running past the end). `next` then skips to the next ">"
    // (or the end) so that drawers can pass over it; the stepping stops there with -1.
    bool malformed = false;
};

class MessageText {
public:
    // SetTextBlock results.
    enum : std::int32_t {
        kTextDisabled = -1,
        kTextOk = 0,
        kNameNoMemory = 1,
        kBodyNoMemory = 2,
        // The block does not read inside its region: shorter than its 3-byte header, no
        // terminating zero before the region's end, an inline variable or a data block cut by
        // it. Nothing changes.
        kBlockMalformed = 4,
        // An inline variable whose value ReadInlineValue cannot give. Nothing changes.
        kInlineValueUnreadable = 5,
    };
    // SetChoiceBlock results (kBlockMalformed and kInlineValueUnreadable as above: an entry
    // below 3 bytes or past the region, a text without its zero inside its entry).
    enum : std::int32_t {
        kChoicesDisabled = -1,
        kChoicesRecorded = -2,  // the newest history entry already holds choices
        kChoicesOk = 0,
        kChoicesNoMemory = 1,
    };
    // NextToken, SkipToStop tokens.
    enum : std::int32_t {
        kTokenBad = -1,
        kTokenChar = 0,
        kTokenWait = 1,     // "$" before more text
        kTokenWaitPage = 2, // "$&" (cursor on the "&")
        kTokenWaitEnd = 3,  // "$" at the end (cursor on the zero)
        kTokenPage = 4,     // "&"
        kTokenEnd = 5,
        kTokenQuoted = 6,
        kTokenNumber = 7,
        kTokenData = 8,
    };
    // The longest choice text in bytes without its zero (an entry's size byte holds it + 3).
    static constexpr std::uint32_t kMaxChoiceBytes = 252;
    static constexpr std::uint8_t kNoChoice = 0xFF;
    static constexpr std::uint8_t kNoChoiceFlags = 2;

    // A saved history read and checked but not in effect yet (LoadHistory in two halves).
    class ParsedHistory {
    public:
        ParsedHistory();
        ~ParsedHistory();
        ParsedHistory(ParsedHistory&&) noexcept;
        ParsedHistory& operator=(ParsedHistory&&) noexcept;

    private:
        friend class MessageText;
        struct Entries;
        std::unique_ptr<Entries> m_entries;
    };

    MessageText();
    MessageText(const MessageText&) = delete;
    MessageText& operator=(const MessageText&) = delete;

    // Slot 0: runs the destructor, frees the memory when bit 0 of flags is set.
    virtual void* XM_METHOD DeletingDestructor(std::uint32_t flags);
    // Slots 1 and 2: the message's read flag (kind: which array, index: its bit). The base keeps
    // none: false, nothing.
    virtual bool XM_METHOD TestReadFlag(std::uint8_t kind, std::uint16_t index);
    virtual void XM_METHOD SetReadFlag(std::uint8_t kind, std::uint16_t index);
    // Slot 3: exactly the bytes SaveHistory writes.
    virtual std::uint32_t XM_METHOD HistorySaveSize();
    // Slot 4: the history record at the cursor, oldest entry first (uint32 0 alone for an empty
    // or disabled ring). 0; 1 no cursor; 2 the record does not fit (nothing written, the cursor
    // stays).
    virtual std::int32_t XM_METHOD SaveHistory(ByteCursor* cursor);
    // Slot 5: ParseHistory then CommitHistory. 0; 1 no cursor; 2 the record does not read (the
    // ring and the cursor unchanged).
    virtual std::int32_t XM_METHOD LoadHistory(ByteCursor* cursor, std::int32_t apply);
    // Slot 6: called whenever the message starts again from its first token (nothing here).
    virtual void XM_METHOD OnRewind();
    // Slot 7: an inline variable's value. kind 0: `address` names the characters; other kinds:
    // it names a 32-bit word holding their address. On true, *text holds the value's bytes and
    // *length their count without the zero (the value ends at its zero inside its memory). The
    // base reads no script memory: false.
    virtual bool XM_METHOD ReadInlineValue(std::uint8_t kind, std::uint32_t address,
                                           const char** text, std::uint32_t* length);
    // Slots 8 and 9: the choices' flags (kind: which array, index: the bit). Base: false, nothing.
    virtual bool XM_METHOD TestChoiceFlag(std::uint8_t kind, std::uint16_t index);
    virtual void XM_METHOD SetChoiceFlag(std::uint8_t kind, std::uint16_t index);

    // --- The message -------------------------------------------------------------------------
    // block: a compiled text block (uint8 readFlagKind, uint16 readFlagIndex, the message);
    // bytesToRegionEnd: how many bytes from `block` on belong to its script-memory region.
    // kTextDisabled while text is disabled; kBlockMalformed / kInlineValueUnreadable (nothing
    // changed); kNameNoMemory / kBodyNoMemory; kTextOk. On success the choices made before are
    // recorded in the newest history entry, the message enters the ring (when enabled), the
    // cursor is on the body's start and OnRewind runs.
    std::int32_t SetTextBlock(const std::uint8_t* block, std::uint32_t bytesToRegionEnd);
    // Frees the message, the quoted text, every history entry and the choices; no cursor after.
    void ReleaseBuffers();
    void SetTextEnabled(bool enabled) { m_textEnabled = enabled; }
    bool TextEnabled() const { return m_textEnabled; }

    // Null without a message; the body is zero-terminated (data blocks may hold zeros before it).
    const char* Text() const;
    // The body's terminating zero (null without a message).
    const char* TextEnd() const;
    // Size of the body with its zero; 0 without a message.
    std::int32_t TextSize() const;
    // Null or a position in [Text(), TextEnd()].
    const char* Cursor() const;
    // Puts the cursor at `at` when it lies in [Text(), TextEnd()]; false otherwise (unchanged).
    bool SetCursor(const char* at);
    // Back to the body's start and OnRewind; false without a message.
    bool Rewind();
    bool HasName() const { return m_hasName; }
    // The whole name (null without one).
    const char* SpeakerName() const;
    // Size of the name with its zero; 0 without one.
    std::int32_t NameSize() const;
    bool AlreadyRead() const { return m_alreadyRead; }
    std::uint8_t ReadFlagKind() const { return m_readFlagKind; }
    std::uint16_t ReadFlagIndex() const { return m_readFlagIndex; }

    // The read state the script gives the current message: each text block that sets a message
    // copies the default read state into it. It is the script's own mark and leaves the read
    // flags (AlreadyRead) alone.
    std::uint8_t ReadState() const { return m_readState; }
    std::uint8_t DefaultReadState() const { return m_defaultReadState; }
    void SetDefaultReadState(std::uint8_t state) { m_defaultReadState = state; }

    // The body as it stands (markup included) into buffer: the longest start of it that ends
    // at a whole character and leaves room for a zero within `size` bytes, then the zero.
    // Returns the bytes copied without the zero: 0 with nothing written for a null buffer or a
    // size of 0; -1 with nothing written without a message.
    std::int32_t CopyText(char* buffer, std::uint32_t size) const;

    // part 0: the whole name; part n >= 1: its n-th "\"-separated part (Shift-JIS aware).
    // Returns the size with the zero, 0 without a name or that part. The part and its zero are
    // written only when buffer is not null and size is at least that (never a partial copy).
    std::uint32_t CopyName(char* buffer, std::uint32_t size, std::int32_t part) const;

    // --- Stepping from the cursor ------------------------------------------------------------
    // The kToken* values above. kTokenBad (cursor kept) without a message or at a malformed
    // quoted string or tag; for a character the caller draws [old cursor, new cursor); for the
    // tokens 2-5 the read flag is set (SetReadFlag) unless the message had been read.
    std::int32_t NextToken();
    // Passes over characters and escapes to the first token that is not a character.
    std::int32_t SkipToStop();
    // Passes over characters and "$"; each tag and data block counts one command while n is
    // not 0 (n < 0 never reaches 0: runs to the first "&" or the end). With n = 0 at a quoted
    // string, number tag or data block: 3, 4 or 8, cursor after it and its value set as by
    // NextToken. "&": 1 (cursor after it); the end: 2 (both set the read flag as NextToken
    // does); -1 at a malformed unit with n = 0 or without a message (cursor on it).
    std::int32_t SkipCommands(std::int32_t n);
    // The last quoted string token (empty when none), number tag and data block.
    const std::string& QuotedText() const { return m_quotedText; }
    bool HasQuotedText() const { return m_hasQuotedText; }
    std::int32_t TagValue() const { return m_tagValue; }
    const char* BlockData() const;

    // The first page of the body (up to the first "$", "&" or the end) without markup: tags,
    // data blocks, "@" escapes other than "@@" and pictures left out; "@@" gives "@", "["
    // before a character gives the character, "<<" gives "<", "\" gives CR LF with
    // withLineBreaks and nothing otherwise. Returns the size with the zero (0 without a
    // message); writes only when buffer is not null and size is at least that.
    std::uint32_t StripControls(char* buffer, std::uint32_t size, bool withLineBreaks) const;

    // The unit at `at`, never reading at or past `end` (a unit cut by `end` is malformed, or
    // kEnd at `end` itself). `at` must lie in [text, end] of a text whose byte at `end` is 0.
    // A drawer of [from, to) scans with end = TextEnd() and stops at the first unit that starts
    // at or after `to`, so a tag or block is taken whole however the range cuts it.
    static void ScanMarkup(const char* at, const char* end, MarkupItem* out);

    // --- Choices -----------------------------------------------------------------------------
    // block: a compiled choice block (uint8 choiceFlagKind, uint16 choiceFlagBase, uint8 count,
    // uint8 anyVariables, the entries); bytesToRegionEnd as for SetTextBlock. The results above;
    // the count is limited to the capacity; expanded texts are cut to kMaxChoiceBytes at a whole
    // character.
    std::int32_t SetChoiceBlock(const std::uint8_t* block, std::uint32_t bytesToRegionEnd);
    // -1 disabled; 1 no text; -2 the newest history entry already holds choices; (a list made
    // before the last message is cleared first); 2 full; 3 longer than kMaxChoiceBytes; 4 out
    // of memory; 0 appended.
    std::int32_t AddChoice(const char* text);
    void ClearChoices();
    // 0 (choices cleared, room for n); 1 n outside 0..255 (nothing changed): choice numbers
    // are bytes, 0xFF meaning none.
    std::int32_t SetChoiceCapacity(std::int32_t n);
    void SetChoicesEnabled(bool enabled) { m_choicesEnabled = enabled; }
    bool ChoicesEnabled() const { return m_choicesEnabled; }
    // choiceFlagBase = 0 and choiceBlockCount = 0.
    void ResetChoiceFlags();
    std::int32_t ChoiceCapacity() const { return m_choiceCapacity; }
    std::int32_t ChoiceCount() const;
    // The text of choice n; null when n is outside the list.
    const char* GetChoice(std::int32_t n) const;
    // 0 copied; 1 n out of range; 2 no text; 3 size below the text with its zero.
    std::int32_t CopyChoice(std::int32_t n, char* buffer, std::uint32_t size) const;
    // Into the newest history entry when the ring is enabled and that entry holds choices,
    // else into selectedChoice.
    void SetSelectedChoice(std::uint8_t n);
    // SetSelectedChoice, and for choices from a block whose flag kind is not 2 and
    // n < choiceBlockCount the choice's flag (SetChoiceFlag(base + n)).
    void SelectChoice(std::uint8_t n);
    // selectedChoice; kNoChoice when the choices did not come from a block (or history entry).
    std::uint8_t GetSelectedChoice() const;
    // The flag SelectChoice sets for choice n; false in the other cases.
    bool IsChoiceTaken(std::uint8_t n);
    std::uint8_t ChoiceFlagKind() const { return m_choiceFlagKind; }
    std::uint16_t ChoiceFlagBase() const { return m_choiceFlagBase; }
    std::uint8_t ChoiceBlockCount() const { return m_choiceBlockCount; }
    bool ChoicesFromBlock() const { return m_choicesFromBlock; }
    // Copies the current choices into the newest history entry: 0 done, or nothing to record
    // (a message came since the list was made, no choices, the entry holds choices already);
    // -1 no enabled, non-empty ring; 1 no ring array; 3 the newest slot is empty; 4 out of
    // memory (the entry stays without choices).
    std::int32_t RecordChoicesInHistory();

    // --- History -----------------------------------------------------------------------------
    // Empties the ring and gives it n slots (n <= 0: no ring). 0; 1 out of memory (no ring).
    std::int32_t SetHistorySize(std::int32_t n);
    void SetHistoryEnabled(bool enabled) { m_historyEnabled = enabled; }
    bool HistoryEnabled() const { return m_historyEnabled; }
    void ClearHistory();
    std::int32_t HistoryCapacity() const;
    std::int32_t HistoryEntryCount() const { return m_entryCount; }
    std::int32_t CurrentEntry() const { return m_currentEntry; }
    bool HasEarlierEntry() const { return m_currentEntry > 0; }
    bool HasLaterEntry() const { return m_currentEntry < m_entryCount - 1; }
    // Make entry i (0 = oldest) the current message with its choices and read state:
    // 0; -1 an empty ring or i outside it; 1 the slot is empty; 2 out of memory (the message
    // unchanged).
    std::int32_t ShowHistory(std::int32_t i);
    std::int32_t ShowOldestHistory();
    std::int32_t ShowNewestHistory();
    // -1 also at the oldest / newest entry.
    std::int32_t ShowPreviousHistory();
    std::int32_t ShowNextHistory();
    // n and currentEntry + step are clamped into the ring.
    std::int32_t ShowHistoryAt(std::int32_t n);
    std::int32_t MoveHistory(std::int32_t step);

    // The body of history entry i (0 = oldest, zero-terminated), without showing it; null for
    // an entry outside the ring or an empty slot.
    const char* HistoryText(std::int32_t i) const;

    // What the last save of the history into a snapshot (SaveHistory) wrote: its entries and
    // its bytes; both 0 until one succeeds.
    std::uint32_t SnapshotEntries() const { return m_snapshotEntries; }
    std::uint32_t SnapshotBytes() const { return m_snapshotBytes; }
    // The status word: the result of the last SaveHistory or LoadHistory (0 until one runs; a
    // CommitHistory counts as a load that read). A restore whose record does not read through
    // ParseHistory alone changes nothing, the status word included.
    std::int32_t Status() const { return m_status; }

    // LoadHistory in two halves, for an all-or-nothing restore of several parts. ParseHistory
    // reads and checks the record (the cursor moves past it only on success; nothing here
    // changes): 0; 1 no cursor; 2 the record does not read (a cut record, a size past the end,
    // a name or text without its zero, choice entries not adding up to their size and count).
    // CommitHistory puts it in effect: with apply and a ring the newest entries that fit fill
    // it, otherwise the ring is emptied.
    std::int32_t ParseHistory(ByteCursor* cursor, bool apply, ParsedHistory* out) const;
    void CommitHistory(ParsedHistory&& parsed);

protected:
    // Deleted through DeletingDestructor.
    ~MessageText();

private:
    struct Message;
    struct Choice;
    struct HistoryEntry;

    std::int32_t FinishToken(std::int32_t token);
    void MarkRead();
    std::int32_t AddToHistory();
    // SaveHistory's work; it records the snapshot values on success.
    std::int32_t WriteHistory(ByteCursor* cursor);
    HistoryEntry* NewestEntry() const;
    std::int32_t SlotOf(std::int32_t i) const;
    void ResetChoiceList();

    std::unique_ptr<Message> m_message;
    bool m_hasName = false;
    bool m_alreadyRead = false;
    std::uint8_t m_readFlagKind = 0;
    std::uint16_t m_readFlagIndex = 0;
    bool m_textEnabled = true;
    std::size_t m_cursor = 0;  // offset into the body
    bool m_hasCursor = false;

    std::int32_t m_choiceCapacity = 8;
    std::vector<std::unique_ptr<Choice>> m_choices;
    bool m_messageSinceChoices = false;
    std::uint8_t m_choiceFlagKind = kNoChoiceFlags;
    std::uint16_t m_choiceFlagBase = 0;
    std::uint8_t m_choiceBlockCount = 0;
    std::uint8_t m_selectedChoice = kNoChoice;
    bool m_choicesEnabled = true;
    bool m_choicesFromBlock = false;

    std::vector<std::unique_ptr<HistoryEntry>> m_history;
    std::int32_t m_writePos = 0;
    std::int32_t m_entryCount = 0;
    bool m_historyEnabled = false;
    std::int32_t m_currentEntry = 0;

    std::uint8_t m_readState = 0;
    std::uint8_t m_defaultReadState = 0;
    std::uint32_t m_snapshotEntries = 0;
    std::uint32_t m_snapshotBytes = 0;
    std::int32_t m_status = 0;

    std::string m_quotedText;
    bool m_hasQuotedText = false;
    std::int32_t m_tagValue = 0;
    std::size_t m_blockData = 0;  // offset into the body
    bool m_hasBlockData = false;
};
