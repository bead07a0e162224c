/*
 * Serialises scenario modules, the module list and the flag log into byte vectors in memory. The
 * factory functions only fill plain structs; encoding happens when TobWriter's calls append to one
 * growing text buffer, so the order of calls is the order in the text. Labels, places and lines
 * are kept as offsets into that buffer, and an operand that names a label leaves a zero word and a
 * patch record. The const Bytes() writes the header tables, then fills the patches in a copy of
 * the text, so a label may be defined after the instruction that names it.
 */
#include "tools/content/tob_writer.h"

#include <windows.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "framework/archive/lzss_codec.h"
#include "tools/content/byte_words.h"

namespace testsupport {

// Takes the module's whole image as the code. The mark stays 0 and both length fields stay -1, so
// the lengths are computed when the code is written.
TobCode TobCode::FromSob(const SobModule& module) {
    TobCode code;
    code.code = module.image;
    for (int list = 0; list < 5; ++list) code.fixups[list] = module.fixups[list];
    return code;
}

TobCondition TobCondition::Immediate(std::int32_t value) {
    TobCondition c;
    c.kind = 0;
    c.value = value;
    return c;
}

// The kind byte tells Instruction which payload follows it: one word for 0, two words for 2, a
// code block for 3 and nothing for 1.
TobCondition TobCondition::Element(std::uint32_t array, std::uint32_t element) {
    TobCondition c;
    c.kind = 2;
    c.array = array;
    c.element = element;
    return c;
}

TobCondition TobCondition::Expression(const TobCode& code) {
    TobCondition c;
    c.kind = 3;
    c.code = code;
    return c;
}

TobOperand TobOperand::Number(std::int32_t value) {
    TobOperand o;
    o.form = kNumber;
    o.type = 2;
    o.value = value;
    return o;
}

// Unlike Number, this form has a source byte 0 between the type and the word, so it takes 6 bytes
// where Number takes 5.
TobOperand TobOperand::Value(std::int32_t value, std::uint8_t type) {
    TobOperand o;
    o.form = kValue;
    o.type = type;
    o.value = value;
    return o;
}

TobOperand TobOperand::String(const std::string& utf8, std::uint8_t type) {
    return RawString(ShiftJis(utf8), type);
}

TobOperand TobOperand::RawString(const std::vector<std::uint8_t>& bytes, std::uint8_t type) {
    TobOperand o;
    o.form = kString;
    o.type = type;
    o.text = bytes;
    return o;
}

// Written as length 0 with no bytes after it, whereas a String of empty text is written as length
// 1 and its NUL.
TobOperand TobOperand::NullString(std::uint8_t type) {
    TobOperand o;
    o.form = kString;
    o.type = type;
    o.nullString = true;
    return o;
}

TobOperand TobOperand::Element(std::uint32_t array, std::uint32_t element, std::uint8_t type) {
    TobOperand o;
    o.form = kElement;
    o.type = type;
    o.array = array;
    o.element = element;
    return o;
}

TobOperand TobOperand::Expression(const TobCode& code, std::uint8_t type) {
    TobOperand o;
    o.form = kExpression;
    o.type = type;
    o.code = code;
    return o;
}

TobOperand TobOperand::LabelRef(const std::string& label) {
    TobOperand o;
    o.form = kLabel;
    o.type = 0xFF;
    o.label = label;
    return o;
}

// Gives the same layout as a resolved LabelRef, but the number is written as it stands and needs
// no label, so it may lie outside the text.
TobOperand TobOperand::Offset(std::int32_t offset) {
    TobOperand o;
    o.form = kValue;
    o.type = 0xFF;
    o.value = offset;
    return o;
}

std::vector<std::uint8_t> ShiftJis(const std::string& utf8) {
    if (utf8.empty()) return {};
    // Literals of our own sources are compiled to Shift-JIS already, and those bytes are not
    // UTF-8: they pass through unchanged.
    const int wide = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                                         nullptr, 0);
    // The check covers the whole string: one invalid sequence makes the conversion return 0, and
    // then all bytes are kept, the valid UTF-8 among them too.
    if (wide <= 0) return std::vector<std::uint8_t>(utf8.begin(), utf8.end());
    std::wstring text(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &text[0], wide);
    // The first call only measures, the second fills the buffer. A character that code page 932
    // lacks is replaced during the conversion and the caller is not told, so a caller that must
    // refuse such text has to check it beforehand.
    const int bytes = WideCharToMultiByte(932, 0, text.data(), wide, nullptr, 0, nullptr, nullptr);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(bytes));
    WideCharToMultiByte(932, 0, text.data(), wide, reinterpret_cast<char*>(out.data()), bytes, nullptr, nullptr);
    return out;
}

TobWriter& TobWriter::Magic(const std::string& magic) {
    m_magic = magic;
    return *this;
}

// The offset is fixed at the moment of the call, so this has to come before the text or
// instruction the label is to point at.
TobWriter& TobWriter::Label(const std::string& name) { return LabelAt(name, TextOffset()); }

TobWriter& TobWriter::LabelAt(const std::string& name, std::uint32_t offset) {
    m_labels.emplace_back(name, offset);
    return *this;
}

TobWriter& TobWriter::Place(const std::string& name) {
    m_places.emplace_back(name, TextOffset());
    return *this;
}

TobWriter& TobWriter::Line() { return LineAt(TextOffset()); }

// An entry's index is its place in the order of calls; the list is not sorted by offset.
TobWriter& TobWriter::LineAt(std::uint32_t offset) {
    m_lines.push_back(offset);
    return *this;
}

TobWriter& TobWriter::Text(const std::string& utf8) { return Bytes(ShiftJis(utf8)); }

TobWriter& TobWriter::Bytes(const std::vector<std::uint8_t>& bytes) {
    m_text.insert(m_text.end(), bytes.begin(), bytes.end());
    return *this;
}

// Writes the part's length, then for each of the five lists its count and its pairs of words. The
// wide form, used by Inline, has 4-byte length and counts; the narrow one, used by expressions,
// has a 2-byte length and 1-byte counts, so a list there must stay within 255 entries.
static void AppendFixups(std::vector<std::uint8_t>& out, const TobCode& code, bool wide) {
    std::size_t entries = 0;
    for (const auto& list : code.fixups) entries += list.size();
    const std::size_t lengthWord = wide ? 4 : 2;
    const std::size_t countWord = wide ? 4 : 1;
    // The length includes its own word. With two fixups in all, the narrow form gives 2 + 5 + 16 =
    // 23 and the wide one 4 + 20 + 16 = 40.
    const std::size_t length = lengthWord + 5 * countWord + 8 * entries;
    const std::uint32_t field =
        static_cast<std::uint32_t>(code.fixupLengthField >= 0 ? code.fixupLengthField : static_cast<std::int64_t>(length));
    if (wide) {
        AppendWord(out, field);
    } else {
        AppendHalf(out, field);
    }
    for (const auto& list : code.fixups) {
        if (wide) {
            AppendWord(out, static_cast<std::uint32_t>(list.size()));
        } else {
            out.push_back(static_cast<std::uint8_t>(list.size()));
        }
        for (const SobFixup& fixup : list) {
            AppendWord(out, fixup.at);
            AppendWord(out, fixup.value);
        }
    }
}

// Shared by conditions and operands of the expression kind, which differ only in the bytes before
// this block. The code length is 16 bits here, while Inline writes 32.
void TobWriter::AppendExpression(const TobCode& code) {
    AppendHalf(m_text, static_cast<std::uint32_t>(code.codeLengthField >= 0 ? code.codeLengthField
                                                                           : static_cast<std::int64_t>(code.code.size())));
    m_text.insert(m_text.end(), code.code.begin(), code.code.end());
    m_text.push_back(code.mark);
    AppendFixups(m_text, code, false);
}

// All forms start with the type byte. An omitted operand ends there and a number follows it
// directly; the other forms put a source byte first: 0 for a word, 1 for a string, 2 for an array
// element, 3 for an expression.
void TobWriter::AppendOperand(const TobOperand& operand) {
    m_text.push_back(operand.type);
    switch (operand.form) {
    case TobOperand::kOmitted: break;
    case TobOperand::kNumber: AppendWord(m_text, static_cast<std::uint32_t>(operand.value)); break;
    case TobOperand::kValue:
        m_text.push_back(0);
        AppendWord(m_text, static_cast<std::uint32_t>(operand.value));
        break;
    case TobOperand::kLabel:
        m_text.push_back(0);
        // The position is recorded after the type and source bytes, so it is that of the word
        // itself. The placeholder has the final size, which keeps later offsets and the
        // instruction's skip right before the label is known.
        m_patches.push_back({TextOffset(), operand.label});
        AppendWord(m_text, 0);
        break;
    case TobOperand::kString:
        m_text.push_back(1);
        if (operand.nullString) {
            AppendHalf(m_text, 0);
        } else {
            // The length is 16 bits and counts the NUL: a longer text would wrap into another.
            if (operand.text.size() + 1 > 0xFFFF)
                throw std::invalid_argument("TobWriter: a text operand over 65534 bytes");
            AppendHalf(m_text, static_cast<std::uint32_t>(operand.text.size() + 1));
            m_text.insert(m_text.end(), operand.text.begin(), operand.text.end());
            m_text.push_back(0);
        }
        break;
    case TobOperand::kElement:
        m_text.push_back(2);
        AppendWord(m_text, operand.array);
        AppendWord(m_text, operand.element);
        break;
    case TobOperand::kExpression:
        m_text.push_back(3);
        AppendExpression(operand.code);
        break;
    }
}

// Lays out the marker, opcode, condition, skip word, operand count and operands. The count is one
// byte, so at most 255 operands can be represented.
TobWriter& TobWriter::Instruction(std::uint32_t opcode, const TobCondition& condition,
                                  const std::vector<TobOperand>& operands, std::int64_t skip) {
    m_text.push_back('[');
    m_text.push_back(' ');
    AppendWord(m_text, opcode);
    m_text.push_back(condition.kind);
    switch (condition.kind) {
    case 0: AppendWord(m_text, static_cast<std::uint32_t>(condition.value)); break;
    case 2:
        AppendWord(m_text, condition.array);
        AppendWord(m_text, condition.element);
        break;
    case 3: AppendExpression(condition.code); break;
    // Kind 1 ends up here: an unconditional instruction has its kind byte and no payload.
    default: break;
    }
    const std::uint32_t skipAt = TextOffset();
    AppendWord(m_text, 0);
    m_text.push_back(static_cast<std::uint8_t>(operands.size()));
    for (const TobOperand& operand : operands) AppendOperand(operand);
    // The skip is known only after the operands are written, and it counts from the skip word
    // itself, not from the marker. With no condition payload and one label operand the word is at
    // 7 from the marker and the instruction ends at 18, so the skip is 11.
    PutWord(m_text, skipAt, static_cast<std::uint32_t>(skip >= 0 ? skip : static_cast<std::int64_t>(TextOffset() - skipAt)));
    return *this;
}

// Has neither condition nor skip word: a reader gets past the block by its code length and fixup
// length.
TobWriter& TobWriter::Inline(const TobCode& code) {
    m_text.push_back('[');
    m_text.push_back('s');
    AppendWord(m_text, static_cast<std::uint32_t>(code.codeLengthField >= 0 ? code.codeLengthField
                                                                           : static_cast<std::int64_t>(code.code.size())));
    m_text.insert(m_text.end(), code.code.begin(), code.code.end());
    m_text.push_back(code.mark);
    AppendFixups(m_text, code, true);
    return *this;
}

// The first match wins, so a name given twice resolves to its earlier entry, and a label hides a
// place of the same name. The result counts from the start of the text; add TextStart() for a
// position in the file.
std::uint32_t TobWriter::LabelOffset(const std::string& name) const {
    for (const auto& label : m_labels) {
        if (label.first == name) return label.second;
    }
    for (const auto& place : m_places) {
        if (place.first == name) return place.second;
    }
    throw std::invalid_argument("unknown TOB label: " + name);
}

// Must mirror the layout in Bytes(), counting a magic of four characters. One label "start" and no
// lines give 4 + (8 + 1 + 5 + 1 + 4) + 8 = 31. The replacement fields change values, not sizes, so
// they do not matter here.
std::uint32_t TobWriter::TextStart() const {
    std::uint32_t labels = 8;
    for (const auto& label : m_labels) labels += 1 + static_cast<std::uint32_t>(label.first.size()) + 1 + 4;
    return 4 + labels + 8 + 4 * static_cast<std::uint32_t>(m_lines.size());
}

std::vector<std::uint8_t> TobWriter::Bytes() const {
    std::vector<std::uint8_t> out(m_magic.begin(), m_magic.end());
    std::vector<std::uint8_t> labels;
    for (const auto& label : m_labels) {
        // The length byte counts the NUL.
        if (label.first.size() > 254) throw std::invalid_argument("TobWriter: a label name over 254 bytes: " + label.first);
        labels.push_back(static_cast<std::uint8_t>(label.first.size() + 1));
        labels.insert(labels.end(), label.first.begin(), label.first.end());
        labels.push_back(0);
        AppendWord(labels, label.second);
    }
    // Each block's length includes its own length and count words, hence the 8 even when the table
    // is empty.
    const std::uint32_t labelLength = 8 + static_cast<std::uint32_t>(labels.size());
    AppendWord(out, static_cast<std::uint32_t>(labelBlockLengthField >= 0 ? labelBlockLengthField : labelLength));
    AppendWord(out, static_cast<std::uint32_t>(labelCountField >= 0 ? labelCountField
                                                                    : static_cast<std::int64_t>(m_labels.size())));
    out.insert(out.end(), labels.begin(), labels.end());
    const std::uint32_t lineLength = 8 + 4 * static_cast<std::uint32_t>(m_lines.size());
    AppendWord(out, static_cast<std::uint32_t>(lineBlockLengthField >= 0 ? lineBlockLengthField : lineLength));
    AppendWord(out, static_cast<std::uint32_t>(lineCountField >= 0 ? lineCountField
                                                                   : static_cast<std::int64_t>(m_lines.size())));
    for (std::uint32_t line : m_lines) AppendWord(out, line);
    std::vector<std::uint8_t> text = m_text;
    // Only the copy is patched, so the writer can be extended and Bytes() called again. An unknown
    // name throws from LabelOffset here, not when the operand was added.
    for (const Patch& patch : m_patches) PutWord(text, patch.at, LabelOffset(patch.label));
    out.insert(out.end(), text.begin(), text.end());
    // This byte is not in m_text, so TextOffset() never counts it.
    if (terminate) out.push_back(0);
    return out;
}

// Names are written byte for byte, so they must already be in the encoding the file needs. The
// length byte counts the NUL, which limits a name to 254 bytes.
std::vector<std::uint8_t> TgsInitFile(const std::vector<TgsInitEntry>& entries, std::int64_t countField) {
    std::vector<std::uint8_t> out;
    AppendWord(out, static_cast<std::uint32_t>(countField >= 0 ? countField : static_cast<std::int64_t>(entries.size())));
    for (const TgsInitEntry& entry : entries) {
        out.push_back(static_cast<std::uint8_t>(entry.name.size() + 1));
        out.insert(out.end(), entry.name.begin(), entry.name.end());
        out.push_back(0);
        AppendWord(out, entry.readFlags);
        AppendWord(out, entry.choiceFlags);
    }
    return out;
}

// The records are serialised first and packed as one block; the magic and the three header words
// stay unpacked in front of it.
std::vector<std::uint8_t> TextLogFile(const std::vector<TextLogRecord>& records, bool pack, const std::string& magic) {
    std::vector<std::uint8_t> data;
    for (const TextLogRecord& record : records) {
        data.push_back(static_cast<std::uint8_t>(record.name.size() + 1));
        data.insert(data.end(), record.name.begin(), record.name.end());
        data.push_back(0);
        AppendWord(data, record.readBits);
        // The bit count and the byte count are written independently, without a check that the
        // bytes suffice for the bits.
        AppendWord(data, static_cast<std::uint32_t>(record.readBytes.size()));
        data.insert(data.end(), record.readBytes.begin(), record.readBytes.end());
        AppendWord(data, record.choiceBits);
        AppendWord(data, static_cast<std::uint32_t>(record.choiceBytes.size()));
        data.insert(data.end(), record.choiceBytes.begin(), record.choiceBytes.end());
    }
    std::vector<std::uint8_t> stored = data;
    // Stays 0 when the records are stored unpacked, which is how the header tells the two cases
    // apart.
    std::uint32_t unpacked = 0;
    if (pack && !data.empty()) {
        std::unique_ptr<LzssCodec> codec(new LzssCodec);
        std::uint8_t* packed = nullptr;
        std::uint32_t packedSize = 0;
        // On any result but kDone the plain copy made above is what gets written.
        if (codec->Encode(data.data(), &packed, static_cast<std::uint32_t>(data.size()), &packedSize, true) ==
            LzssCodec::kDone) {
            stored.assign(packed, packed + packedSize);
            unpacked = static_cast<std::uint32_t>(data.size());
            // The encoder's buffer is released with free, after its bytes have been copied into
            // stored.
            std::free(packed);
        }
    }
    std::vector<std::uint8_t> out(magic.begin(), magic.end());
    AppendWord(out, static_cast<std::uint32_t>(stored.size()));
    AppendWord(out, unpacked);
    AppendWord(out, static_cast<std::uint32_t>(records.size()));
    out.insert(out.end(), stored.begin(), stored.end());
    return out;
}

}  // namespace testsupport
