/*
 * Turns three untrusted byte layouts, a scenario module, the init list and the packed text log,
 * into records, and compares Shift_JIS names without regard to case. The parsers share ReadName
 * and walk the bytes with a bounds-checked cursor, testing counts and lengths before relying on
 * them. Results are gathered in local vectors and swapped into the caller's object at the end, so
 * a refused input leaves that object as it was.
 */
#include "scenario/tgs/tgs_module.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "framework/archive/lzss_codec.h"
#include "framework/files/path_utilities.h"
#include "framework/util/byte_cursor.h"

namespace {

// The length byte counts the closing NUL, so an empty name has length 1 and length 0 is refused.
// Checking that the last byte is NUL keeps strlen inside the field; a NUL earlier in the field
// ends the name there, yet the cursor still skips the full length.
bool ReadName(ByteCursor& cursor, std::string& name) {
    std::uint8_t length = 0;
    if (!cursor.ReadU8(length) || length == 0 || cursor.Remaining() < length) return false;
    const char* text = reinterpret_cast<const char*>(cursor.Position());
    if (text[length - 1] != '\0') return false;
    name.assign(text, std::strlen(text));
    return cursor.Skip(length);
}

// Rounds up without adding 7 first, which could wrap for a huge count: 16 bits give 2 bytes, 17
// give 3.
std::uint32_t FlagBytes(std::uint32_t bits) { return bits / 8 + (bits % 8 != 0 ? 1u : 0u); }

// The stored byte count must agree exactly with the bit count, so 9 bits need a count of 2.
// Checking it against the remaining bytes comes before the copy, which reads straight from the
// cursor's position.
bool ReadFlagArray(ByteCursor& cursor, std::uint32_t& bits, std::vector<std::uint8_t>& bytes) {
    std::uint32_t count = 0;
    if (!cursor.ReadU32(bits) || !cursor.ReadU32(count)) return false;
    if (count != FlagBytes(bits) || count > cursor.Remaining()) return false;
    bytes.assign(cursor.Position(), cursor.Position() + count);
    return cursor.Skip(count);
}

}  // namespace

// Both table lengths include their own two header words. A labelLength of 8 means no label bytes
// and puts the line table at 12; a lineLength of 16 then leaves room for two offsets and starts
// the text at 28.
bool ParseTob(const std::uint8_t* data, std::uint32_t size, TgsModule& module) {
    ByteCursor cursor(data, size);
    std::uint32_t labelLength = 0;
    std::uint32_t labelCount = 0;
    if (!cursor.Skip(4) || !cursor.ReadU32(labelLength) || !cursor.ReadU32(labelCount)) return false;
    if (labelLength < 8 || labelLength > size - 4) return false;
    // Held in 64 bits so that adding lineLength below cannot wrap and pass the size check.
    const std::uint64_t lineAt = 4 + static_cast<std::uint64_t>(labelLength);
    if (lineAt + 8 > size) return false;
    ByteCursor lineCursor(data + lineAt, size - static_cast<std::uint32_t>(lineAt));
    std::uint32_t lineLength = 0;
    std::uint32_t lineCount = 0;
    // These two reads need no check because eight bytes were just shown to exist at lineAt.
    lineCursor.ReadU32(lineLength);
    lineCursor.ReadU32(lineCount);
    if (lineLength < 8 || lineAt + lineLength >= size) return false;
    // Dividing the room, instead of multiplying the count by 4, keeps a huge lineCount from
    // overflowing.
    if ((lineLength - 8) / 4 < lineCount) return false;
    const std::uint32_t textOffset = static_cast<std::uint32_t>(lineAt + lineLength);
    const std::uint32_t textSize = size - textOffset;
    // The run loop looks at the byte after a '[' without a bounds check, which holds only while
    // the text ends in 0.
    if (textSize == 0 || data[size - 1] != 0) return false;

    // Limited to the label table, so a bad label fails here instead of reading on into the line
    // table.
    ByteCursor labels(data + 12, labelLength - 8);
    std::vector<std::pair<std::string, std::uint32_t>> labelList;
    for (std::uint32_t i = 0; i < labelCount; ++i) {
        std::string name;
        std::uint32_t offset = 0;
        // Label offsets count from the start of the text, not of the data, and must fall inside
        // it.
        if (!ReadName(labels, name) || !labels.ReadU32(offset) || offset >= textSize) return false;
        labelList.emplace_back(name, offset);
    }
    std::vector<std::uint32_t> lines;
    for (std::uint32_t i = 0; i < lineCount; ++i) {
        std::uint32_t offset = 0;
        if (!lineCursor.ReadU32(offset) || offset >= textSize) return false;
        lines.push_back(offset);
    }
    module.labels.swap(labelList);
    module.lines.swap(lines);
    module.textOffset = textOffset;
    module.textSize = textSize;
    return true;
}

bool ParseTgsInit(const std::uint8_t* data, std::uint32_t size, std::vector<TgsInitRecord>& records) {
    ByteCursor cursor(data, size);
    std::uint32_t count = 0;
    if (!cursor.ReadU32(count)) return false;
    // Each record takes at least 10 bytes: the length byte and NUL of an empty name, two counts.
    if (count > cursor.Remaining() / 10 || count > kTgsMaxModules) return false;
    std::vector<TgsInitRecord> read;
    std::uint32_t flagBytes = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        TgsInitRecord record;
        if (!ReadName(cursor, record.name) || !cursor.ReadU32(record.readFlags) ||
            !cursor.ReadU32(record.choiceFlags)) {
            return false;
        }
        // Checked before the sum below, which relies on both counts being bounded.
        if (record.readFlags > kTgsMaxFlagCount || record.choiceFlags > kTgsMaxFlagCount) return false;
        // Each count is bounded above, so the sum cannot wrap before it is checked.
        flagBytes += FlagBytes(record.readFlags) + FlagBytes(record.choiceFlags);
        if (flagBytes > kTgsMaxFlagBytes) return false;
        read.push_back(record);
    }
    records.swap(read);
    return true;
}

// Returns 0 on success and 2 for every refusal. An unpacked size of 0 marks a block stored as it
// is; otherwise that size is what the block must hold after decoding.
int ParseTextLog(const std::uint8_t* data, std::uint32_t size, std::vector<TgsTextLogRecord>& records) {
    ByteCursor cursor(data, size);
    std::uint8_t magic[4];
    std::uint32_t stored = 0;
    std::uint32_t unpacked = 0;
    std::uint32_t count = 0;
    if (!cursor.ReadBytes(magic, 4) || std::memcmp(magic, "TSLG", 4) != 0) return 2;
    if (!cursor.ReadU32(stored) || !cursor.ReadU32(unpacked) || !cursor.ReadU32(count)) return 2;
    if (stored > cursor.Remaining() || unpacked > kTgsMaxTextLogSize) return 2;
    // A log stored unpacked is bounded as a packed one is: the writer never makes a larger one.
    if (unpacked == 0 && stored > kTgsMaxTextLogSize) return 2;
    std::vector<std::uint8_t> block;
    if (unpacked == 0) {
        block.assign(cursor.Position(), cursor.Position() + stored);
    } else {
        std::unique_ptr<LzssCodec> codec(new LzssCodec);
        block.resize(unpacked);
        std::uint8_t* out = block.data();
        if (codec->Decode(cursor.Position(), stored, &out, unpacked, false) != LzssCodec::kDone) return 2;
    }
    ByteCursor records_(block.data(), block.size());
    // Each record takes at least 18 bytes.
    if (count > block.size() / 18 + 1) return 2;
    std::vector<TgsTextLogRecord> read;
    // The count test above admits one record more than 18-byte records could fill, for instance 3
    // for 36 bytes; the third read then fails and refuses the log.
    for (std::uint32_t i = 0; i < count; ++i) {
        TgsTextLogRecord record;
        if (!ReadName(records_, record.name) || !ReadFlagArray(records_, record.readBits, record.readBytes) ||
            !ReadFlagArray(records_, record.choiceBits, record.choiceBytes)) {
            return 2;
        }
        read.push_back(std::move(record));
    }
    records.swap(read);
    return 0;
}

// UpperCaseName changes the characters in place, so it works on a copy and the caller's string
// stays unchanged.
std::string UpperCaseSjis(const std::string& text) {
    std::string out = text;
    if (!out.empty()) UpperCaseName(&out[0]);
    return out;
}

bool EqualNoCaseSjis(const std::string& a, const std::string& b) {
    // Strings of different byte lengths are unequal without their text being compared.
    return a.size() == b.size() && SameNameIgnoringCase(a.c_str(), b.c_str());
}
