// TgsFrame: its state inside save files. Saving writes the parts in the order of the layout in
// tgs_frame_state.h; loading reads all of them into a TgsFrameStatePending, checking every field
// against its room and range, and only a state that read whole is committed. A damaged save thus
// changes nothing, and the commit itself only moves what was read into place.
#include <cstring>
#include <new>

#include "scenario/text/tgs_message_window.h"
#include "framework/files/path_utilities.h"
#include "framework/files/shift_jis.h"
#include "scenario/tgs/tgs_frame.h"

namespace {

using Layout = TgsFrameStateLayout;

// A slot is its kind word, six parameter words and then the name from byte 28, so the name has 76
// - 28 = 48 bytes before the next slot. The first slot follows the word at 52, and the three end
// at 56 + 3 * 76 = 284 inside the scenario block.
constexpr std::uint32_t kEffectSlotBytes = 76;
constexpr std::uint32_t kEffectSlotsAt = 56;

// The slot groups in the order the state keeps them: base 10000, 20000, 30000.
struct GroupOrder {
    // The index into m_slotGroups.
    std::int32_t group;
    // The slots on one page of the group; a group whose own count differs is treated as having no
    // slots.
    std::int32_t count;
};
// Each group keeps both of its pages together, page 0 first, which makes 2 * (3 + 5 + 3) = 22
// records. WriteRecords and ApplyRecords walk this table while RecordsRead counts by
// Layout::kSlotRecords, so the two must agree, and reordering the rows would change what existing
// saves mean.
constexpr GroupOrder kGroupOrder[3] = {{1, 3}, {0, 5}, {2, 3}};

// Low byte first whatever the machine's own order, and with no demand on alignment: 0x12345678 is
// stored as 78 56 34 12.
void Put32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
// Each byte is widened to unsigned before its shift; left to the usual promotion to int, a top
// byte of 0x80 or more would be shifted into the sign bit.
std::uint32_t Get32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
           (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}
std::int32_t GetI32(const std::uint8_t* at) { return static_cast<std::int32_t>(Get32(at)); }
// The float travels as its bit pattern, copied with memcpy because reading it through an integer
// pointer would break the aliasing rules. Nothing is rounded, and the record checks do not look at
// the value.
void PutReal(std::uint8_t* at, float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    Put32(at, bits);
}
float GetReal(const std::uint8_t* at) {
    const std::uint32_t bits = Get32(at);
    float value = 0.0f;
    std::memcpy(&value, &bits, 4);
    return value;
}

// A name field: the name up to its zero and zeros after it, so that the field always holds its
// zero (a name that fills it is cut at a whole character).
void PutName(std::uint8_t* at, std::size_t size, const char* name) {
    CopyCutToField(reinterpret_cast<char*>(at), size, name);
}
// Looks for a zero inside the field itself. The readers copy name fields whole with memcpy, so
// this check is what makes the copy a terminated string.
bool NameEnds(const std::uint8_t* at, std::size_t size) { return std::memchr(at, 0, size) != nullptr; }

// Both ends belong to the range.
bool InRange(std::int32_t value, std::int32_t low, std::int32_t high) { return value >= low && value <= high; }

// ---- the records ----

void WriteBackground(std::uint8_t* at, const BackgroundLayer& layer) {
    // Clearing first gives the gaps between fields, such as bytes 74 and 75, a fixed value, so
    // equal layers give equal records.
    std::memset(at, 0, Layout::kBackgroundBytes);
    PutName(at, BackgroundLayer::kNameSize, layer.name);
    PutName(at + 32, BackgroundLayer::kNameSize, layer.animeName);
    Put32(at + 64, static_cast<std::uint32_t>(layer.tintClass));
    Put32(at + 68, layer.colour);
    at[72] = layer.frozen;
    at[73] = layer.filter;
    at[76] = layer.flipH;
    at[77] = layer.flipV;
    at[78] = layer.letterbox;
    at[79] = layer.blur;
    Put32(at + 80, static_cast<std::uint32_t>(layer.x));
    Put32(at + 84, static_cast<std::uint32_t>(layer.y));
    for (int i = 0; i < 4; ++i) Put32(at + 88 + 4 * i, static_cast<std::uint32_t>(layer.rect[i]));
    PutReal(at + 104, layer.zoom);
    Put32(at + 108, static_cast<std::uint32_t>(layer.angle));
    Put32(at + 112, static_cast<std::uint32_t>(layer.animePlaying));
    Put32(at + 116, static_cast<std::uint32_t>(layer.animeRange));
    Put32(at + 120, static_cast<std::uint32_t>(layer.animeFrame));
}

// Refuses a name without its zero and a tint class outside 0-2. The other fields are accepted with
// any value, so code that uses them cannot rely on a range.
bool BackgroundReads(const std::uint8_t* at) {
    return NameEnds(at, BackgroundLayer::kNameSize) && NameEnds(at + 32, BackgroundLayer::kNameSize) &&
           InRange(GetI32(at + 64), 0, 2);
}

// The saved fields only: the images, snapshot and effect handles stay the frame's.
void ReadBackground(const std::uint8_t* at, BackgroundLayer& layer) {
    // The whole field is copied, zero included, so the record must have passed BackgroundReads
    // first.
    std::memcpy(layer.name, at, BackgroundLayer::kNameSize);
    std::memcpy(layer.animeName, at + 32, BackgroundLayer::kNameSize);
    layer.tintClass = GetI32(at + 64);
    layer.colour = Get32(at + 68);
    layer.frozen = at[72];
    layer.filter = at[73];
    layer.flipH = at[76];
    layer.flipV = at[77];
    layer.letterbox = at[78];
    layer.blur = at[79];
    layer.x = GetI32(at + 80);
    layer.y = GetI32(at + 84);
    for (int i = 0; i < 4; ++i) layer.rect[i] = GetI32(at + 88 + 4 * i);
    layer.zoom = GetReal(at + 104);
    layer.angle = GetI32(at + 108);
    layer.animePlaying = GetI32(at + 112);
    layer.animeRange = GetI32(at + 116);
    layer.animeFrame = GetI32(at + 120);
}

// The offsets here, in SlotReads and in ReadSlot describe one record and must change together.
// Bytes 57-59, 63 and 65-67 are gaps that the memset leaves at zero.
void WriteSlot(std::uint8_t* at, const SpriteSlot& slot) {
    std::memset(at, 0, Layout::kSlotBytes);
    PutName(at, SpriteSlot::kNameSize, slot.name);
    Put32(at + 32, static_cast<std::uint32_t>(slot.character));
    Put32(at + 36, static_cast<std::uint32_t>(slot.x));
    Put32(at + 40, static_cast<std::uint32_t>(slot.y));
    Put32(at + 44, static_cast<std::uint32_t>(slot.anchorX));
    Put32(at + 48, static_cast<std::uint32_t>(slot.anchorY));
    Put32(at + 52, slot.z);
    at[56] = slot.filter;
    at[60] = slot.flipH;
    at[61] = slot.flipV;
    at[62] = slot.blur;
    at[64] = slot.alpha;
    PutReal(at + 68, slot.effectZoom);
    Put32(at + 72, static_cast<std::uint32_t>(slot.effectAngle));
    Put32(at + 76, static_cast<std::uint32_t>(slot.effectPivotX));
    Put32(at + 80, static_cast<std::uint32_t>(slot.effectPivotY));
    Put32(at + 84, static_cast<std::uint32_t>(slot.animation));
    Put32(at + 88, static_cast<std::uint32_t>(slot.animationArg));
    PutName(at + 92, SpriteSlot::kAnimationNameSize, slot.animationName);
}

// Besides the two names, the character must be -1 to 7 and the animation 0 to 2; positions, zoom,
// angle and flags pass unchecked.
bool SlotReads(const std::uint8_t* at) {
    return NameEnds(at, SpriteSlot::kNameSize) && NameEnds(at + 92, SpriteSlot::kAnimationNameSize) &&
           InRange(GetI32(at + 32), -1, 7) && InRange(GetI32(at + 84), 0, 2);
}

// Overwrites the saved fields of an existing slot and leaves whatever else the slot holds as it
// was. SlotReads must have accepted the record.
void ReadSlot(const std::uint8_t* at, SpriteSlot& slot) {
    std::memcpy(slot.name, at, SpriteSlot::kNameSize);
    slot.character = GetI32(at + 32);
    slot.x = GetI32(at + 36);
    slot.y = GetI32(at + 40);
    slot.anchorX = GetI32(at + 44);
    slot.anchorY = GetI32(at + 48);
    slot.z = Get32(at + 52);
    slot.filter = at[56];
    slot.flipH = at[60];
    slot.flipV = at[61];
    slot.blur = at[62];
    slot.alpha = at[64];
    slot.effectZoom = GetReal(at + 68);
    slot.effectAngle = GetI32(at + 72);
    slot.effectPivotX = GetI32(at + 76);
    slot.effectPivotY = GetI32(at + 80);
    slot.animation = GetI32(at + 84);
    slot.animationArg = GetI32(at + 88);
    std::memcpy(slot.animationName, at + 92, SpriteSlot::kAnimationNameSize);
}

// Bytes 10 and 11 are a gap kept at zero; the offsets are shared with WindowReads and ReadWindow.
void WriteWindow(std::uint8_t* at, const WindowPlacement& window) {
    std::memset(at, 0, Layout::kWindowBytes);
    Put32(at, static_cast<std::uint32_t>(window.x));
    Put32(at + 4, static_cast<std::uint32_t>(window.y));
    at[8] = window.shown;
    at[9] = window.anchorMode;
    Put32(at + 12, static_cast<std::uint32_t>(window.anchorX));
    Put32(at + 16, static_cast<std::uint32_t>(window.anchorY));
    Put32(at + 20, static_cast<std::uint32_t>(window.frameImage));
    Put32(at + 24, static_cast<std::uint32_t>(window.opacity));
    Put32(at + 28, static_cast<std::uint32_t>(window.frameImageShown));
    PutReal(at + 32, window.zoom);
    Put32(at + 36, static_cast<std::uint32_t>(window.angle));
    Put32(at + 40, static_cast<std::uint32_t>(window.pivotX));
    Put32(at + 44, static_cast<std::uint32_t>(window.pivotY));
}

// The two image numbers differ in range: frameImage may be -1, frameImageShown may not. Opacity
// also allows -1 beside 0-255. The anchor mode is an unsigned byte, so its upper bound is enough.
bool WindowReads(const std::uint8_t* at) {
    return at[9] <= 2 && InRange(GetI32(at + 20), -1, 7) && InRange(GetI32(at + 24), -1, 255) &&
           InRange(GetI32(at + 28), 0, 7);
}

// The saved fields only: the window's running effects stay the frame's.
void ReadWindow(const std::uint8_t* at, WindowPlacement& window) {
    window.x = GetI32(at);
    window.y = GetI32(at + 4);
    window.shown = at[8];
    window.anchorMode = at[9];
    window.anchorX = GetI32(at + 12);
    window.anchorY = GetI32(at + 16);
    window.frameImage = GetI32(at + 20);
    window.opacity = GetI32(at + 24);
    window.frameImageShown = GetI32(at + 28);
    window.zoom = GetReal(at + 32);
    window.angle = GetI32(at + 36);
    window.pivotX = GetI32(at + 40);
    window.pivotY = GetI32(at + 44);
}

// The scenario block's fields that must hold a value in range (the others take any value).
bool ScenarioReads(const std::uint8_t* at) {
    // In turn: the line number, where -1 stands for no line reached yet; the endless quake flag,
    // compared unsigned so that a negative word fails too; the current window, 0-4; and the window
    // with a pending voice, where -1 is allowed as well.
    if (GetI32(at) < -1 || Get32(at + 8) > 1 || !InRange(GetI32(at + 32), 0, 4) || !InRange(GetI32(at + 52), -1, 4)) {
        return false;
    }
    for (std::uint32_t n = 0; n < 3; ++n) {
        // The three names start at 56 + 28 = 84, 160 and 236 of the block.
        if (!NameEnds(at + kEffectSlotsAt + n * kEffectSlotBytes + 28, TgsScreenEffectSlot::kNameSize)) return false;
    }
    return true;
}

// Walks the records in the order WriteRecords lays them down: scenario, two backgrounds, slots,
// windows. ApplyRecords checks nothing itself, so every range a later step depends on has to be
// enforced here.
bool RecordsRead(const std::uint8_t* records) {
    const std::uint8_t* at = records;
    if (!ScenarioReads(at)) return false;
    at += Layout::kScenarioBytes;
    for (int page = 0; page < 2; ++page, at += Layout::kBackgroundBytes) {
        if (!BackgroundReads(at)) return false;
    }
    for (std::uint32_t n = 0; n < Layout::kSlotRecords; ++n, at += Layout::kSlotBytes) {
        if (!SlotReads(at)) return false;
    }
    for (std::uint32_t n = 0; n < Layout::kWindowRecords; ++n, at += Layout::kWindowBytes) {
        if (!WindowReads(at)) return false;
    }
    return true;
}

// ---- the variable parts ----

// A name as byte (length + 1) and the bytes with their zero, or byte 0.
std::uint32_t NameSize(std::size_t length, bool present) { return present ? static_cast<std::uint32_t>(length) + 2 : 1; }
// The size goes into one byte, so a present name may have at most 254 bytes; callers keep to that
// through the layout's limits. "abc" becomes 4, 'a', 'b', 'c', 0: five bytes, the length + 2 that
// NameSize counts. A present but empty name is 1, 0, which differs from the single 0 of an absent
// one.
bool WriteName(ByteCursor& out, const char* text, std::size_t length, bool present) {
    if (!present) return out.WriteU8(0);
    const char zero = 0;
    return out.WriteU8(static_cast<std::uint8_t>(length + 1)) && out.WriteBytes(text, length) &&
           out.WriteBytes(&zero, 1);
}
// A name of at most `limit` bytes: false when cut short, too long, or its zero is not its last
// byte; *present is false for byte 0.
bool ReadName(ByteCursor& in, std::size_t limit, std::string* out, bool* present) {
    std::uint8_t size = 0;
    if (!in.ReadU8(size)) return false;
    *present = size != 0;
    // Cleared before the size is looked at, so an absent name leaves an empty string and not the
    // previous text.
    out->clear();
    if (size == 0) return true;
    // Size is at least 1 here, so the subtraction cannot wrap. Both bounds are tested before a
    // single byte of the name is touched.
    if (size - 1u > limit || size > in.Remaining()) return false;
    const std::uint8_t* bytes = in.Position();
    // The first zero must be the last byte, which refuses a missing zero and one in the middle
    // alike: size 4 with 'a', 0, 'c', 0 fails.
    if (std::memchr(bytes, 0, size) != bytes + size - 1) return false;
    out->assign(reinterpret_cast<const char*>(bytes), size - 1u);
    in.Skip(size);
    return true;
}

// What a window's record in the screen block holds.
struct WindowText {
    // The pointers are borrowed from the window, not copied, so the struct is to be used at once,
    // before the window's text changes. Without a message all of it stays null and zero.
    const char* message = nullptr;
    std::size_t length = 0;
    const char* speaker = nullptr;
    std::size_t speakerLength = 0;
    const char* voice = nullptr;
    std::size_t voiceLength = 0;
};

// A window's message without the two zeros that close the window's copy; no window, no text
// or an empty one: none.
WindowText TextOf(const TgsMessageWindow* window) {
    WindowText text;
    // TextSize counts the two closing zeros, so 2 or less means there is no text. The speaker and
    // voice are then left out as well, even if the window has them.
    if (!window || !window->Text() || window->TextSize() <= 2) return text;
    text.message = window->Text();
    text.length = static_cast<std::size_t>(window->TextSize() - 2);
    text.speaker = window->SpeakerName();
    // A longer name is cut at a whole character to the same limit ReadName applies on loading;
    // written in full it would make the whole save unreadable.
    text.speakerLength = ShiftJisWholeWithin(text.speaker, Layout::kSpeakerBytes);
    text.voice = window->SpeakerName2();
    text.voiceLength = ShiftJisWholeWithin(text.voice, Layout::kVoiceBytes);
    return text;
}

// Must count exactly what WriteWindowText writes. A 10-byte message with a 4-byte speaker and no
// voice takes 4 + 10 + 6 + 1 = 21 bytes.
std::uint32_t WindowTextSize(const WindowText& text) {
    if (text.length == 0) return 4;
    return 4 + static_cast<std::uint32_t>(text.length) + NameSize(text.speakerLength, text.speakerLength != 0) +
           NameSize(text.voiceLength, text.voiceLength != 0);
}

// The length word doubles as the mark for a message: 0 ends the record at once, with no name bytes
// after it, and ParseScreenBlock skips to the next window on the same rule.
bool WriteWindowText(ByteCursor& out, const WindowText& text) {
    if (!out.WriteU32(static_cast<std::uint32_t>(text.length))) return false;
    if (text.length == 0) return true;
    return out.WriteBytes(text.message, text.length) &&
           WriteName(out, text.speaker, text.speakerLength, text.speakerLength != 0) &&
           WriteName(out, text.voice, text.voiceLength, text.voiceLength != 0);
}

// The screen block's bytes (without its length word) into choices and windows: false unless
// they read exactly.
bool ParseScreenBlock(const std::vector<std::uint8_t>& bytes, TgsChoiceRecord& choices, TgsScreenBlock& block) {
    ByteCursor in(static_cast<const void*>(bytes.data()), bytes.size());
    std::uint8_t count = 0;
    // The count is checked before the list is sized from it. The base word exists in the block
    // just when there is at least one choice.
    if (!in.ReadU8(count) || count > TgsChoiceRecord::kMaxChoices) return false;
    if (count > 0 && !in.ReadI32(choices.base)) return false;
    choices.choices.resize(count);
    for (TgsSavedChoice& choice : choices.choices) {
        bool present = false;
        // A choice must have its text: even an empty one is saved as the bytes 1, 0, so an absent
        // name here means damage.
        if (!in.ReadI32(choice.value) || !in.ReadU8(choice.flag) ||
            !ReadName(in, TgsChoiceRecord::kMaxTextBytes, &choice.text, &present) || !present) {
            return false;
        }
    }
    for (TgsSavedWindow& window : block.windows) {
        std::uint32_t length = 0;
        // The length comes from the save, so it is held against the bytes left before the message
        // is copied. The message itself has no closing zero in the block, and its bytes are taken
        // as they stand.
        if (!in.ReadU32(length) || length > in.Remaining()) return false;
        window.hasMessage = length != 0;
        if (length == 0) continue;
        window.message.assign(reinterpret_cast<const char*>(in.Position()), length);
        in.Skip(length);
        bool present = false;
        if (!ReadName(in, Layout::kSpeakerBytes, &window.speaker, &present) ||
            !ReadName(in, Layout::kVoiceBytes, &window.voice, &present)) {
            return false;
        }
    }
    // Bytes left over are refused too, since they mean the fields were not read where they were
    // written.
    return in.Remaining() == 0;
}

}  // namespace

// ---- saving ----

bool TgsFrame::WantsHistory(bool withHistory) const { return withHistory && m_history.Count() > 0; }

// Fills the fixed-size part of the state: scenario block, backgrounds, slots, windows.
// ApplyRecords is its mirror and RecordsRead its check, so a field added here needs a place in
// those as well.
void TgsFrame::WriteRecords(std::uint8_t* out) {
    std::memset(out, 0, Layout::kRecordBytes);
    std::uint8_t* at = out;
    Put32(at, static_cast<std::uint32_t>(m_scenario.readFlagNumber));
    at[4] = m_scenario.ruleMirrorH;
    at[5] = m_scenario.ruleMirrorV;
    at[6] = m_scenario.characterTint;
    // Reduced to 0 or 1, because ScenarioReads refuses a larger word and with it the whole save.
    Put32(at + 8, m_scenario.endlessQuake != 0 ? 1 : 0);
    for (int i = 0; i < 5; ++i) Put32(at + 12 + 4 * i, static_cast<std::uint32_t>(m_scenario.quakeWords[i]));
    Put32(at + 32, static_cast<std::uint32_t>(m_currentWindow));
    Put32(at + 36, static_cast<std::uint32_t>(m_scenario.bgmTrack));
    Put32(at + 40, static_cast<std::uint32_t>(m_scenario.channelRotation));
    std::memcpy(at + 44, m_scenario.choiceMarks, 5);
    at[49] = choicesShown;
    at[50] = m_modes.clickWait;
    Put32(at + 52, static_cast<std::uint32_t>(m_pendingVoiceWindow));
    for (std::uint32_t n = 0; n < 3; ++n) {
        std::uint8_t* slot = at + kEffectSlotsAt + n * kEffectSlotBytes;
        const TgsScreenEffectSlot& effect = m_screenEffects[n];
        Put32(slot, static_cast<std::uint32_t>(effect.kind));
        for (int i = 0; i < 6; ++i) Put32(slot + 4 + 4 * i, static_cast<std::uint32_t>(effect.p[i]));
        PutName(slot + 28, TgsScreenEffectSlot::kNameSize, effect.name);
    }
    at += Layout::kScenarioBytes;
    for (std::int32_t page = 0; page < 2; ++page, at += Layout::kBackgroundBytes) WriteBackground(at, Background(page));
    // A frame whose layers were never set up has no slot records: empty ones stand for them.
    const SpriteSlot empty;
    for (const GroupOrder& order : kGroupOrder) {
        const SlotGroup& group = m_slotGroups[order.group];
        for (std::int32_t page = 0; page < 2; ++page) {
            for (std::int32_t i = 0; i < order.count; ++i, at += Layout::kSlotBytes) {
                // The pages lie one after the other in a flat array: in group 0, with five slots a
                // page, slot 2 of page 1 is entry 1 * 5 + 2 = 7. A missing slot still gets a
                // record, which keeps all later offsets fixed.
                const SpriteSlot* slot = group.count == order.count ? group.pages[page * order.count + i] : nullptr;
                WriteSlot(at, slot ? *slot : empty);
            }
        }
    }
    for (const WindowPlacement& placement : m_placements) {
        WriteWindow(at, placement);
        at += Layout::kWindowBytes;
    }
}

// While a loaded block is held, its own size is the answer, since it will be written back byte for
// byte. Otherwise it is one count byte, the base and choices if some are pending, and each
// window's text; with no choices and silent windows that is 1 plus 4 per window.
std::uint32_t TgsFrame::ScreenBlockSize() {
    if (m_hasLoadedScreen) return static_cast<std::uint32_t>(m_loadedScreenBytes.size());
    std::uint32_t size = 1;
    if (choiceCount > 0 && !m_shownChoices.choices.empty()) {
        size += 4;
        for (const TgsSavedChoice& choice : m_shownChoices.choices) {
            // Five bytes for the value and the flag, then the text: a 6-byte choice takes 5 + 8 =
            // 13.
            size += 5 + NameSize(choice.text.size(), true);
        }
    }
    for (const TgsMessageWindow* window : m_windows) size += WindowTextSize(TextOf(window));
    return size;
}

// The length word goes out before the content and is taken from ScreenBlockSize, so both methods
// must count the same fields under the same conditions. If they drift apart, the load reads the
// following bytes wrongly or ParseScreenBlock refuses the block.
bool TgsFrame::WriteScreenBlock(ByteCursor& cursor) {
    if (!cursor.WriteU32(ScreenBlockSize())) return false;
    if (m_hasLoadedScreen) return cursor.WriteBytes(m_loadedScreenBytes.data(), m_loadedScreenBytes.size());
    const bool pending = choiceCount > 0 && !m_shownChoices.choices.empty();
    if (!cursor.WriteU8(pending ? static_cast<std::uint8_t>(m_shownChoices.choices.size()) : 0)) return false;
    if (pending) {
        if (!cursor.WriteI32(m_shownChoices.base)) return false;
        for (const TgsSavedChoice& choice : m_shownChoices.choices) {
            if (!cursor.WriteI32(choice.value) || !cursor.WriteU8(choice.flag) ||
                !WriteName(cursor, choice.text.c_str(), choice.text.size(), true)) {
                return false;
            }
        }
    }
    for (const TgsMessageWindow* window : m_windows) {
        if (!WriteWindowText(cursor, TextOf(window))) return false;
    }
    return true;
}

// Adds up the parts SaveFrameState writes, under the same conditions, without writing anything.
// The state must not change between the two calls, or the size no longer fits.
std::uint32_t TgsFrame::FrameStateSize(bool withHistory) {
    std::uint32_t size = StateSize() + Layout::kFixedBytes;
    if (WantsHistory(withHistory)) {
        // Asks for the span from the first entry to the last; WantsHistory has made sure there is
        // at least one, so Entry(0) and Entry(Count() - 1) exist.
        size += m_history.SaveSize(m_history.Entry(0)->sequence, m_history.Entry(m_history.Count() - 1)->sequence);
    }
    for (const LoopingSound& sound : m_loopingSounds) {
        const std::size_t length = sound.file.size();
        // The 3 is the size byte, the closing zero and the streaming byte, so an 8-byte file name
        // takes 11. An empty or overlong name costs the single byte 0.
        size += length != 0 && length <= Layout::kSoundNameBytes ? static_cast<std::uint32_t>(length) + 3 : 1;
    }
    const std::size_t title = ShiftJisWholeWithin(sceneTitle, Layout::kTitleBytes);
    size += NameSize(title, title != 0);
    return size + 4 + ScreenBlockSize();
}

// Answers 0 when all is written, 2 for no cursor or a failed SaveState, 3 when the history fails
// and 4 when a write is refused. It writes straight to the caller's cursor, so after a failure the
// parts already written remain there and must be discarded.
std::int32_t TgsFrame::SaveFrameState(ByteCursor* cursor, bool withHistory) {
    if (!cursor || SaveState(cursor) != 0) return 2;
    std::uint8_t records[Layout::kRecordBytes];
    WriteRecords(records);
    const bool history = WantsHistory(withHistory);
    if (!cursor->WriteBytes(records, sizeof records) || !cursor->WriteU8(history ? 1 : 0)) return 4;
    if (history &&
        m_history.Save(cursor, m_history.Entry(0)->sequence, m_history.Entry(m_history.Count() - 1)->sequence) != 0) {
        return 3;
    }
    for (const LoopingSound& sound : m_loopingSounds) {
        const std::size_t length = sound.file.size();
        // An overlong file name is saved as no sound at all; cut short it would name a different
        // file. No streaming byte follows in that case, as ParseFrameState expects.
        if (length == 0 || length > Layout::kSoundNameBytes) {
            if (!cursor->WriteU8(0)) return 4;
        } else if (!WriteName(*cursor, sound.file.c_str(), length, true) || !cursor->WriteU8(sound.streaming)) {
            return 4;
        }
    }
    const std::size_t title = ShiftJisWholeWithin(sceneTitle, Layout::kTitleBytes);
    if (!WriteName(*cursor, sceneTitle, title, title != 0) || !WriteScreenBlock(*cursor)) return 4;
    return 0;
}

// ---- loading ----

std::int32_t TgsFrame::ParseFrameState(ByteCursor* cursor, bool withHistory, TgsFrameStatePending* out) {
    // Reads and checks everything without changing the frame. Answers 0 for a state ready to
    // commit, 1 for missing arguments or a state ParseState refuses, 2 for a bad history, 3 for a
    // line the module lacks, and 4 for damaged data or no memory.
    if (!cursor || !out) return 1;
    out->Release();
    // All reading is done on a copy of the cursor; the caller's moves on once the whole state has
    // been accepted, so after a failure it still stands at the start.
    ByteCursor in = *cursor;
    TgsFrameStatePending pending;
    try {
        switch (ParseState(&in, &pending.m_modules)) {
            case 0: break;
            case 4: return 4;
            default: return 1;
        }
        std::uint8_t historyFlag = 0;
        if (!in.ReadBytes(pending.m_records, sizeof pending.m_records) || !RecordsRead(pending.m_records) ||
            !in.ReadU8(historyFlag) || historyFlag > 1) {
            return 4;
        }
        pending.m_hasHistory = historyFlag == 1;
        // Called whenever the save holds a history, whatever withHistory says, because the sounds
        // and everything after them are read from where it leaves the cursor.
        if (pending.m_hasHistory && m_history.ParseSaved(&in, withHistory, &pending.m_history) != 0) return 2;
        for (int i = 0; i < kEffectChannels; ++i) {
            bool present = false;
            if (!ReadName(in, Layout::kSoundNameBytes, &pending.m_sounds[i], &present)) return 4;
            // The streaming byte was written just for a present name; reading it after an absent
            // one would shift every later field.
            if (present && !in.ReadU8(pending.m_streaming[i])) return 4;
        }
        std::string title;
        bool present = false;
        if (!ReadName(in, Layout::kTitleBytes, &title, &present)) return 4;
        // ReadName has limited the title to kTitleBytes and excluded inner zeros, so the copy with
        // its closing zero takes at most kTitleBytes + 1 bytes.
        std::memcpy(pending.m_title, title.c_str(), title.size() + 1);
        std::uint32_t screenSize = 0;
        if (!in.ReadU32(screenSize) || screenSize > in.Remaining()) return 4;
        // The raw bytes are kept beside the parsed form, so that a save made before the screen is
        // rebuilt can repeat them unchanged.
        pending.m_screenBytes.assign(in.Position(), in.Position() + screenSize);
        in.Skip(screenSize);
        if (!ParseScreenBlock(pending.m_screenBytes, pending.m_choices, pending.m_screen)) return 4;
    } catch (const std::bad_alloc&) {
        // The strings and vectors are sized from the save, so running out of memory is answered
        // like damage; what had been read is dropped with the local pending state.
        return 4;
    }

    // The run resumes at the start of the current text line: its offset in the module's line
    // table, or the module's text start when no line was reached yet.
    const std::int32_t line = GetI32(pending.m_records);
    if (line >= 0) {
        const std::int64_t offset = FindNumberedLabel(*pending.m_modules.Current(), static_cast<std::uint32_t>(line));
        // A negative offset means the module's table has no such line. The load fails here, before
        // the caller's cursor moves, since there would be nowhere to resume.
        if (offset < 0) return 3;
        pending.m_modules.ResumeAt(static_cast<std::uint32_t>(offset));
    } else {
        pending.m_modules.ResumeAt(0);
    }
    // Ties the state to this frame: CommitFrameState ignores one that another frame parsed.
    pending.m_owner = this;
    *cursor = in;
    *out = std::move(pending);
    return 0;
}

// Copies with no checks of its own, so it may be given only records that RecordsRead accepted.
void TgsFrame::ApplyRecords(const std::uint8_t* in) {
    const std::uint8_t* at = in;
    m_scenario.readFlagNumber = GetI32(at);
    m_scenario.ruleMirrorH = at[4];
    m_scenario.ruleMirrorV = at[5];
    m_scenario.characterTint = at[6];
    m_scenario.endlessQuake = Get32(at + 8);
    for (int i = 0; i < 5; ++i) m_scenario.quakeWords[i] = GetI32(at + 12 + 4 * i);
    SelectCurrentWindow(GetI32(at + 32));
    // Taken from m_currentWindow and not from the record, so it has to follow SelectCurrentWindow.
    m_rememberedWindow = m_currentWindow;
    m_scenario.bgmTrack = GetI32(at + 36);
    // Not range-checked on loading; LoadingChannel masks it when it takes a turn, so a word of 7
    // acts as 7 & 3 = 3 and names channel 11.
    m_scenario.channelRotation = GetI32(at + 40);
    std::memcpy(m_scenario.choiceMarks, at + 44, 5);
    choicesShown = at[49];
    m_modes.clickWait = at[50];
    m_pendingVoiceWindow = GetI32(at + 52);
    for (std::uint32_t n = 0; n < 3; ++n) {
        const std::uint8_t* slot = at + kEffectSlotsAt + n * kEffectSlotBytes;
        TgsScreenEffectSlot& effect = m_screenEffects[n];
        effect.kind = GetI32(slot);
        for (int i = 0; i < 6; ++i) effect.p[i] = GetI32(slot + 4 + 4 * i);
        std::memcpy(effect.name, slot + 28, TgsScreenEffectSlot::kNameSize);
    }
    at += Layout::kScenarioBytes;
    for (std::int32_t page = 0; page < 2; ++page, at += Layout::kBackgroundBytes) ReadBackground(at, Background(page));
    for (const GroupOrder& order : kGroupOrder) {
        SlotGroup& group = m_slotGroups[order.group];
        for (std::int32_t page = 0; page < 2; ++page) {
            for (std::int32_t i = 0; i < order.count; ++i, at += Layout::kSlotBytes) {
                // When the frame lacks the slot, its record is passed over, yet the position still
                // advances, so the following slots and the windows are read from their own places.
                SpriteSlot* slot = group.count == order.count ? group.pages[page * order.count + i] : nullptr;
                if (slot) ReadSlot(at, *slot);
            }
        }
    }
    for (WindowPlacement& placement : m_placements) {
        ReadWindow(at, placement);
        at += Layout::kWindowBytes;
    }
}

void TgsFrame::CommitFrameState(TgsFrameStatePending&& pending) {
    // An empty state or one from another frame is dropped without a word to the caller.
    if (pending.m_owner != this || !pending.m_modules.Valid()) return;
    // During a run the state is only set aside, as replacing the modules would pull them from
    // under the script being executed. CommitLandedState puts it into effect later.
    if (m_runDepth > 0) {
        // A later load in the same run replaces an earlier one, as it would once in effect.
        m_landedState = std::move(pending);
        pending.Release();
        return;
    }
    CommitState(std::move(pending.m_modules));
    m_executor.outputLength = 0;
    ApplyRecords(pending.m_records);
    // A save without a history leaves the frame's present one as it is.
    if (pending.m_hasHistory) m_history.CommitParsed(std::move(pending.m_history));
    // The choice wait wrote the taken choice into an entry of the old history.
    m_choiceEntryHeld = false;
    for (int i = 0; i < kEffectChannels; ++i) {
        // Restores just the memory of the loops; no sound starts here. RestartLoopingSounds plays
        // whatever these entries name.
        m_loopingSounds[i].file.swap(pending.m_sounds[i]);
        m_loopingSounds[i].streaming = pending.m_streaming[i] != 0 ? 1 : 0;
    }
    std::memset(sceneTitle, 0, sizeof sceneTitle);
    // Copies the full size of m_title, so sceneTitle must be at least that large.
    std::memcpy(sceneTitle, pending.m_title, sizeof pending.m_title);
    TakeScreenBlock(pending.m_screenBytes, pending.m_choices, pending.m_screen);
    pending.Release();
}

// Swaps instead of copying, so the arguments come back holding the frame's previous texts and are
// of no further use. The bytes and the parsed windows must describe the same block, as saving uses
// the first and the m_loadedScreen copy holds the second.
void TgsFrame::TakeScreenBlock(std::vector<std::uint8_t>& bytes, TgsChoiceRecord& choices, TgsScreenBlock& screen) {
    m_shownChoices.choices.swap(choices.choices);
    m_shownChoices.base = choices.base;
    // With no choices in the block its base was not read, so the current flag base is left alone.
    if (!m_shownChoices.choices.empty()) m_choiceFlagBase = m_shownChoices.base;
    for (std::int32_t i = 0; i < TgsScreenBlock::kWindows; ++i) {
        TgsSavedWindow& kept = m_loadedScreen.windows[i];
        TgsSavedWindow& read = screen.windows[i];
        kept.hasMessage = read.hasMessage;
        kept.message.swap(read.message);
        kept.speaker.swap(read.speaker);
        kept.voice.swap(read.voice);
    }
    m_loadedScreenBytes.swap(bytes);
    // From here on, saves repeat the loaded bytes in place of the live windows and choices, until
    // DropLoadedScreenBlock.
    m_hasLoadedScreen = true;
}

// Parses into locals first, so a block that does not read exactly answers false and leaves the
// frame's texts and choices untouched.
bool TgsFrame::KeepScreenBlock(std::vector<std::uint8_t> bytes) {
    TgsChoiceRecord choices;
    TgsScreenBlock screen;
    if (!ParseScreenBlock(bytes, choices, screen)) return false;
    TakeScreenBlock(bytes, choices, screen);
    return true;
}

// To be called once the run depth is back at 0; during a run CommitFrameState would merely set the
// state aside again. It is moved out of the member first, so that the commit works on its own copy
// and m_landedState is already empty.
void TgsFrame::CommitLandedState() {
    if (!m_landedState.Valid()) return;
    TgsFrameStatePending landed = std::move(m_landedState);
    m_landedState.Release();
    CommitFrameState(std::move(landed));
}

// An answer of 0 means the state was read and handed over; inside a run it takes effect only with
// CommitLandedState.
std::int32_t TgsFrame::LoadFrameState(ByteCursor* cursor, bool withHistory) {
    TgsFrameStatePending pending;
    const std::int32_t code = ParseFrameState(cursor, withHistory, &pending);
    if (code == 0) CommitFrameState(std::move(pending));
    return code;
}

// Replaces the previous record with the choices now shown, for WriteScreenBlock to save. Choices
// beyond kMaxChoices are left out, because ParseScreenBlock refuses a larger count.
void TgsFrame::RecordShownChoices(const char* const* choices, std::int32_t count, std::int32_t base) {
    m_shownChoices.choices.clear();
    m_shownChoices.base = base;
    for (std::int32_t j = 0; j < count && j < static_cast<std::int32_t>(TgsChoiceRecord::kMaxChoices); ++j) {
        // A null text becomes an empty one instead of being skipped, so each entry keeps the index
        // that ChoiceDisabled is asked about.
        const char* const text = choices && choices[j] ? choices[j] : "";
        TgsSavedChoice choice;
        choice.flag = ChoiceDisabled(j) ? 1 : 0;
        // Cut at a whole character to the limit ReadName applies, so that the saved choice can be
        // read back.
        choice.text.assign(text, ShiftJisWholeWithin(text, TgsChoiceRecord::kMaxTextBytes));
        m_shownChoices.choices.push_back(std::move(choice));
    }
}

// Lets saves describe the live windows again. The recorded choices in m_shownChoices are not
// touched.
void TgsFrame::DropLoadedScreenBlock() {
    m_hasLoadedScreen = false;
    m_loadedScreenBytes.clear();
    for (TgsSavedWindow& window : m_loadedScreen.windows) window = TgsSavedWindow();
}
