// ScriptEngineBase: the persistent variable file and the script-named variable files.
#include <cstring>

#include "framework/util/little_endian.h"
#include "game/script/script_address.h"
#include "game/script/script_engine_base.h"
#include "game/script/script_files.h"

namespace {

// Serialisation selector of the persistent file: the class-2 variables.
constexpr std::uint8_t kPersistentSelector = 1;
// Bytes of one voice in the persistent file: volume word, enabled byte, marker byte.
constexpr std::uint32_t kStoredVoiceSize = 6;

// The header of a variable file, its fields pointing into the file.
struct VariableFileHeader {
    // Length of the packed block that ends the file; the unpacked length after it is what
    // UnpackBlock is given along with the block.
    std::uint32_t storedLength;
    std::uint32_t unpackedLength;
    // 0 when the file was written without a number variable; `textSize` works the same way for the
    // text. A text's size includes its closing zero unless the text filled its buffer.
    std::uint32_t numberSize;
    const std::uint8_t* number;
    std::uint32_t textSize;
    const std::uint8_t* text;
    // Chooses which variables the block holds. It is kept here in the header, so the block itself
    // starts directly with the variables.
    std::uint8_t selector;
    std::uint8_t checksum;
    const std::uint8_t* stored;
};

// Walks the file in the order WriteVariableFile builds it and copies nothing, so `file` must
// outlive `header`. With a 4-byte number and the text "AB" (3 bytes with its zero), the number
// starts at 12, the text size at 16, the text at 20, the selector at 23, the checksum at 24 and
// the packed block at 25. False leaves `header` partly filled.
bool ParseVariableFile(const std::vector<std::uint8_t>& file, VariableFileHeader& header) {
    const std::uint8_t* in = file.data();
    const std::uint8_t* const end = file.data() + file.size();
    // Each stored size is compared with the bytes still left before `in` moves by it, so the
    // cursor cannot pass `end` whatever the file claims.
    if (!LittleEndian::Read32(in, end, header.storedLength) || !LittleEndian::Read32(in, end, header.unpackedLength) ||
        !LittleEndian::Read32(in, end, header.numberSize) || static_cast<std::uint32_t>(end - in) < header.numberSize) {
        return false;
    }
    header.number = in;
    in += header.numberSize;
    if (!LittleEndian::Read32(in, end, header.textSize) || static_cast<std::uint32_t>(end - in) < header.textSize) {
        return false;
    }
    header.text = in;
    in += header.textSize;
    if (end - in < 2) {
        return false;
    }
    header.selector = in[0];
    header.checksum = in[1];
    in += 2;
    // Bytes beyond the packed block are ignored; only a block cut short is refused.
    if (static_cast<std::uint32_t>(end - in) < header.storedLength) {
        return false;
    }
    header.stored = in;
    return true;
}

// The byte sum modulo 256: 200 and 100 give 44. It is taken over the packed bytes, so a reader can
// test them before unpacking.
std::uint8_t Checksum(const std::uint8_t* bytes, std::size_t length) {
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < length; ++i) {
        sum = static_cast<std::uint8_t>(sum + bytes[i]);
    }
    return sum;
}

}  // namespace

// Saves the voice states and class-2 variables one last time. The voice table is a member and
// still exists while this body runs; the write's result is dropped, as nobody is left to receive
// it.
ScriptEngineBase::~ScriptEngineBase() {
    if (!m_persistentFileName.empty()) {
        WritePersistentFile(nullptr);
    }
}

// A null name means the name set with SetPersistentFileName; an empty name that is passed in does
// not fall back to it and gives 1. The block is the voice count, 6 bytes per voice, the selector
// byte and then the variables: with 2 voices the selector is at offset 16 and the variables start
// at 17.
int ScriptEngineBase::WritePersistentFile(const char* name) {
    const std::string fileName = name ? name : m_persistentFileName;
    if (fileName.empty()) {
        return 1;
    }
    std::vector<std::uint8_t> block;
    LittleEndian::Append32(block, static_cast<std::uint32_t>(m_voices.voices.size()));
    for (const VoiceEntry& voice : m_voices.voices) {
        LittleEndian::Append32(block, static_cast<std::uint32_t>(voice.volume));
        block.push_back(voice.enabled);
        block.push_back(voice.marker);
    }
    // AppendSelectedVariables adds the variables without their selector, so it is put in by hand;
    // ReadPersistentFile hands the block on from this byte.
    block.push_back(kPersistentSelector);
    AppendSelectedVariables(kPersistentSelector, false, block);
    PackedBlock packed;
    if (!PackBlock(block, packed)) {
        return 2;
    }
    std::vector<std::uint8_t> file;
    LittleEndian::Append32(file, static_cast<std::uint32_t>(packed.stored.size()));
    LittleEndian::Append32(file, packed.unpackedLength);
    file.insert(file.end(), packed.stored.begin(), packed.stored.end());
    return WriteWholeFile(SaveFolder() + fileName, file) ? 0 : 3;
}

// Needs the voice table loaded beforehand: the stored voice fields are taken only when the counts
// agree, and a later LoadVoiceTable rebuilds the voices and loses them.
int ScriptEngineBase::ReadPersistentFile(const char* name) {
    const std::string fileName = name ? name : m_persistentFileName;
    std::vector<std::uint8_t> file;
    if (fileName.empty() || !ReadWholeFile(SaveFolder() + fileName, file)) {
        return 1;
    }
    const std::uint8_t* in = file.data();
    const std::uint8_t* const fileEnd = file.data() + file.size();
    std::uint32_t storedLength = 0;
    std::uint32_t unpackedLength = 0;
    std::vector<std::uint8_t> block;
    if (!LittleEndian::Read32(in, fileEnd, storedLength) || !LittleEndian::Read32(in, fileEnd, unpackedLength) ||
        static_cast<std::uint32_t>(fileEnd - in) < storedLength || !UnpackBlock(in, storedLength, unpackedLength, block)) {
        return 2;
    }
    const std::uint8_t* cursor = block.data();
    const std::uint8_t* const end = block.data() + block.size();
    std::uint32_t voiceCount = 0;
    // Dividing the bytes left avoids a product that could wrap: a count of 0x30000000 times 6 is
    // 0x20000000 in 32 bits and might pass a test made by multiplying.
    if (!LittleEndian::Read32(cursor, end, voiceCount) || static_cast<std::uint32_t>(end - cursor) / kStoredVoiceSize < voiceCount) {
        return 2;
    }
    const std::uint8_t* const storedVoices = cursor;
    // The cursor moves past the stored voices whether or not they are used, so that it stands on
    // the selector byte for the variables below.
    cursor += voiceCount * kStoredVoiceSize;
    // Voices of a table of another size are skipped.
    if (voiceCount == m_voices.voices.size()) {
        for (VoiceEntry& voice : m_voices.voices) {
            // The voice's position in the table gives its record: the third voice reads offsets 12
            // to 17, with its volume at 12, enabled byte at 16 and marker at 17.
            const std::uint8_t* stored = storedVoices + (&voice - m_voices.voices.data()) * kStoredVoiceSize;
            voice.volume = static_cast<std::int32_t>(LittleEndian::Load32(stored));
            voice.enabled = stored[4];
            voice.marker = stored[5];
        }
    }
    // A file written before the game gained or changed a persistent variable still gives back
    // the variables it holds up to the first that no longer matches: the file is rewritten at
    // the end of the run, so refusing it would lose the player's data for good.
    DeserializeMatchingVariables(&cursor, end);
    // Also 0 when the voices were skipped or the variables stopped matching part way; the caller
    // is not told of either.
    return 0;
}

// The old text copies and the table are emptied before the file is read, so a failed read cannot
// leave texts of the previous table behind. Addresses taken from the old copies must not be used
// after this call.
int ScriptEngineBase::LoadVoiceTable(const char* path) {
    m_voiceFileNames.clear();
    m_voiceSecondTexts.clear();
    m_voiceNames.clear();
    m_voices.Clear();
    std::vector<std::uint8_t> file;
    if (!path || !ReadWholeFile(path, file)) {
        return kVoiceTableMissing;
    }
    const int result = ParseVoiceTable(file.data(), file.size(), m_voices);
    auto copy = [](std::vector<ScriptTextCopy>& texts, const std::string* text) {
        texts.emplace_back(text ? text->c_str() : nullptr, text ? text->size() : 0);
    };
    // Room for every copy is reserved first, so that adding one does not move those already made.
    m_voiceFileNames.reserve(m_voices.voices.size());
    m_voiceSecondTexts.reserve(m_voices.voices.size());
    m_voiceNames.reserve(m_voices.names.size());
    for (const VoiceEntry& voice : m_voices.voices) {
        copy(m_voiceFileNames, &voice.fileName);
        // A voice without a second text still gets an entry, which keeps the index in this list
        // equal to the voice's index.
        copy(m_voiceSecondTexts, voice.hasSecondText ? &voice.secondText : nullptr);
    }
    for (const VoiceName& name : m_voices.names) {
        copy(m_voiceNames, &name.name);
    }
    return result;
}

// The persistent file goes first, and if it fails the variable-group file is not attempted.
int ScriptEngineBase::WritePersistentData() {
    bool written = false;
    if (!m_persistentFileName.empty()) {
        const int result = WritePersistentFile(nullptr);
        if (result != 0) {
            return result;
        }
        written = true;
    }
    if (!VariableGroupFileName().empty()) {
        return WriteVariableGroups(nullptr);
    }
    return written ? 0 : 2;
}

// A result of -1 is no error, so callers test for a value above 0. The number is checked before
// the text, and when the text fails `numberSize` may already be set.
int ScriptEngineBase::FindVariableSizes(std::uint32_t numberVariable, std::uint32_t textVariable,
                                        std::uint32_t& numberSize, std::uint32_t& textSize) {
    numberSize = 0;
    textSize = 0;
    if (numberVariable == 0 && textVariable == 0) {
        return -1;
    }
    const std::vector<VariableEntry>& entries = LiveVariables().Entries();
    if (numberVariable != 0) {
        const std::int32_t index = FindVariableIndex(numberVariable);
        if (index < 0) {
            return 3;
        }
        if (entries[index].kind != kVariableInArea) {
            return 1;
        }
        numberSize = entries[index].size;
    }
    if (textVariable != 0) {
        const std::int32_t index = FindVariableIndex(textVariable);
        if (index < 0) {
            return 3;
        }
        if (entries[index].kind != kVariableTextPointer) {
            return 2;
        }
        const char* text = reinterpret_cast<const char*>(LiveVariables().Data(index));
        if (!text) {
            return 2;
        }
        const std::uint32_t size = entries[index].size;
        // A text that fills its buffer without a zero is stored as the whole buffer.
        textSize = static_cast<std::uint32_t>(strnlen(text, size));
        // "Save" in a 32-byte buffer gives 5, its zero included; in a 4-byte buffer no zero is
        // found and the size is 4.
        textSize = textSize < size ? textSize + 1 : size;
    }
    return 0;
}

// The file is written only after every check and the packing have succeeded, so results 2, 3 and 4
// leave an existing file as it was.
int ScriptEngineBase::WriteVariableFile(const char* name, std::uint8_t selector, std::uint32_t numberVariable,
                                        std::uint32_t textVariable, bool fromAutoSave) {
    if (!name) {
        return 1;
    }
    std::uint32_t numberSize = 0;
    std::uint32_t textSize = 0;
    const int sizes = FindVariableSizes(numberVariable, textVariable, numberSize, textSize);
    if (sizes > 0) {
        return 4;
    }
    // A size of 1 is the selector byte alone: no variable is selected.
    if (SerializedVariablesSize(selector, fromAutoSave) <= 1) {
        return 2;
    }
    std::vector<std::uint8_t> block;
    AppendSelectedVariables(selector, fromAutoSave, block);
    PackedBlock packed;
    if (!PackBlock(block, packed)) {
        return 3;
    }
    std::vector<std::uint8_t> file;
    LittleEndian::Append32(file, static_cast<std::uint32_t>(packed.stored.size()));
    LittleEndian::Append32(file, packed.unpackedLength);
    LittleEndian::Append32(file, numberSize);
    if (numberSize != 0) {
        // The number's bytes lie at the script address itself, while a text variable is a pointer
        // and its bytes are fetched through the variable table.
        const std::uint8_t* number = PointerAt<std::uint8_t>(numberVariable);
        file.insert(file.end(), number, number + numberSize);
    }
    LittleEndian::Append32(file, textSize);
    if (textSize != 0) {
        const std::uint8_t* text = LiveVariables().Data(static_cast<std::uint32_t>(FindVariableIndex(textVariable)));
        file.insert(file.end(), text, text + textSize);
    }
    file.push_back(selector);
    file.push_back(Checksum(packed.stored.data(), packed.stored.size()));
    file.insert(file.end(), packed.stored.begin(), packed.stored.end());
    return WriteWholeFile(SaveFolder() + name, file) ? 0 : 1;
}

// Restores just the two header variables, without testing the checksum or unpacking the block.
// With both addresses 0 it only tells whether the file's layout can be read.
int ScriptEngineBase::ReadVariableFileHeader(const char* name, std::uint32_t numberVariable, std::uint32_t textVariable) {
    std::uint32_t numberSize = 0;
    std::uint32_t textSize = 0;
    if (FindVariableSizes(numberVariable, textVariable, numberSize, textSize) > 0) {
        return 3;
    }
    std::vector<std::uint8_t> file;
    if (!name || !ReadWholeFile(SaveFolder() + name, file)) {
        return 1;
    }
    VariableFileHeader header;
    if (!ParseVariableFile(file, header)) {
        return 2;
    }
    // The limit for the text is the whole buffer, not `textSize`, which measures the text now in
    // it: an empty 32-byte variable gives 1 there, yet "Save" with its 5 bytes fits.
    std::uint8_t* textBuffer = nullptr;
    std::uint32_t textBufferSize = 0;
    if (textVariable != 0) {
        const std::uint32_t index = static_cast<std::uint32_t>(FindVariableIndex(textVariable));
        textBuffer = LiveVariables().Data(index);
        textBufferSize = LiveVariables().Entries()[index].size;
    }
    // Both fields are checked before either variable changes.
    if ((numberVariable != 0 && header.numberSize == 0) || (textVariable != 0 && header.textSize == 0)) {
        // A size of 0 means the file was written without the field asked for. Leaving here also
        // keeps `textSize - 1` further down from wrapping below zero.
        return 2;
    }
    if ((numberVariable != 0 && header.numberSize > numberSize) ||
        (textVariable != 0 && (header.textSize > textBufferSize || !textBuffer))) {
        return 3;
    }
    // The writer stores a text with its zero unless the text fills its whole buffer; a shorter
    // one without it would run on into what the buffer held.
    if (textVariable != 0 && header.textSize < textBufferSize && header.text[header.textSize - 1] != 0) {
        return 2;
    }
    if (numberVariable != 0) {
        std::memcpy(PointerAt<std::uint8_t>(numberVariable), header.number, header.numberSize);
    }
    if (textVariable != 0) {
        std::memcpy(textBuffer, header.text, header.textSize);
    }
    return 0;
}

// The selector comes from the file, so the caller does not choose which variables are restored;
// the header's number and text are passed over.
int ScriptEngineBase::ReadVariableFile(const char* name) {
    std::vector<std::uint8_t> file;
    if (!name || !ReadWholeFile(SaveFolder() + name, file)) {
        return 1;
    }
    VariableFileHeader header;
    std::vector<std::uint8_t> block;
    // Parsing must come first, since the checksum and the unpacking use the header fields it
    // fills.
    if (!ParseVariableFile(file, header) || Checksum(header.stored, header.storedLength) != header.checksum ||
        !UnpackBlock(header.stored, header.storedLength, header.unpackedLength, block)) {
        return 2;
    }
    // Variables added or removed since the file was written make the block differ in length.
    if (block.size() != SerializedVariablesSize(header.selector, false) - 1) {
        // SerializedVariablesSize counts the selector byte, which the block lacks: variables of 40
        // bytes give 41, and the block must be 40 bytes long.
        return 2;
    }
    const std::uint8_t* cursor = block.data();
    return RestoreSelectedVariables(header.selector, cursor, block.data() + block.size()) == 0 ? 0 : 2;
}
