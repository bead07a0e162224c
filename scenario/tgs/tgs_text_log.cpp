/*
 * Builds the table of read and choice flags from the init file, writes the flags to the text log,
 * reads them back and answers questions about them. The table comes first: a log only fills
 * entries the table already has, matched by name, and without a table nothing is saved or loaded.
 * Both loaders read everything aside before they touch the table's flags. The log is a 16-byte
 * header followed by the records, packed when that succeeds.
 */
#include <cstdlib>
#include <memory>
#include <new>

#include "framework/archive/lzss_codec.h"
#include "game/interfaces/tgs_host.h"
#include "scenario/tgs/tgs_script.h"

namespace {

// The low byte goes first: 0x12345678 is stored as 78 56 34 12.
void AppendWord(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// An array is its bit count, its byte count and then its bytes; one without bytes is just the two
// words.
void AppendArray(std::vector<std::uint8_t>& out, const BitArray& bits) {
    AppendWord(out, bits.BitCount());
    AppendWord(out, bits.ByteCount());
    if (bits.ByteCount() != 0) out.insert(out.end(), bits.Bytes(), bits.Bytes() + bits.ByteCount());
}

}  // namespace

int TgsScript::LoadInitFile(const char* name) {
    // The old table goes before anything is read, so each failure below leaves no table, and
    // present is set only at the very end.
    m_flags.present = false;
    m_flags.entries.clear();
    m_flags.current = nullptr;
    // The table's bounds keep what it takes small; memory may still run out, which leaves no
    // table, as damage does.
    try {
        TgsFileImage image;
        if (!m_fileSource(m_flags.scriptFolder + (name ? name : ""), image)) return 1;
        std::vector<TgsInitRecord> records;
        if (!ParseTgsInit(image.data, image.size, records)) return 2;
        std::vector<std::unique_ptr<TgsModuleFlags>> entries;
        entries.reserve(records.size());
        for (const TgsInitRecord& record : records) {
            std::unique_ptr<TgsModuleFlags> entry(new TgsModuleFlags);
            entry->name = record.name;
            // The stored length counts the terminating zero: a name of 5 bytes gives 6.
            entry->nameLength = static_cast<std::uint8_t>(record.name.size() + 1);
            // A count of 0 leaves an empty array; only a lack of memory is a failure.
            if (entry->readFlags.Create(record.readFlags) == 2 || entry->choiceFlags.Create(record.choiceFlags) == 2) {
                return 2;
            }
            entries.push_back(std::move(entry));
        }
        m_flags.entries.swap(entries);
    } catch (const std::bad_alloc&) {
        return 2;
    }
    m_flags.present = true;
    return 0;
}

int TgsScript::SaveTextLog(const char* name) noexcept {
    // The frame's destructor and the program's end write the log: a failure here keeps the old
    // file and must never leave as an exception.
    try {
        const std::string file = name ? name : m_flags.textLogName;
        if (file.empty()) return 1;
        if (!m_flags.present) return 2;
        std::vector<std::uint8_t> data;
        // A record is the name's length byte, the name with its zero, the read flags and the
        // choice flags.
        for (const auto& entry : m_flags.entries) {
            data.push_back(entry->nameLength);
            data.insert(data.end(), entry->name.begin(), entry->name.end());
            data.push_back(0);
            AppendArray(data, entry->readFlags);
            AppendArray(data, entry->choiceFlags);
        }
        std::unique_ptr<std::uint8_t, decltype(&std::free)> packed(nullptr, &std::free);
        std::uint32_t packedSize = 0;
        if (!data.empty()) {
            // Without the memory to pack, the log is stored as it is.
            std::unique_ptr<LzssCodec> codec(new (std::nothrow) LzssCodec);
            std::uint8_t* block = nullptr;
            if (codec && codec->Encode(data.data(), &block, static_cast<std::uint32_t>(data.size()), &packedSize,
                                       true) == LzssCodec::kDone) {
                packed.reset(block);
            }
        }
        // The header is the tag and three words: stored size, unpacked size and entry count. An
        // unpacked size of 0 marks a log stored plain: 1000 bytes packed to 300 give 300 and 1000,
        // while the same bytes unpacked give 1000 and 0.
        const std::uint32_t storedSize = packed ? packedSize : static_cast<std::uint32_t>(data.size());
        std::vector<std::uint8_t> out = {'T', 'S', 'L', 'G'};
        out.reserve(16 + storedSize);
        AppendWord(out, storedSize);
        AppendWord(out, packed ? static_cast<std::uint32_t>(data.size()) : 0);
        AppendWord(out, static_cast<std::uint32_t>(m_flags.entries.size()));
        if (packed) {
            out.insert(out.end(), packed.get(), packed.get() + packedSize);
        } else {
            out.insert(out.end(), data.begin(), data.end());
        }
        // Both buffers are let go before the write, as out holds the whole file by now. The swap
        // with an empty vector gives the memory back, which clear() need not do.
        packed.reset();
        std::vector<std::uint8_t>().swap(data);
        return m_host.WriteWholeFile(m_flags.saveFolder + file, out) ? 0 : 1;
    } catch (const std::bad_alloc&) {
        return 3;
    } catch (...) {
        return -1;
    }
}

int TgsScript::LoadTextLog(const char* name) {
    if (!m_flags.present) return 0;
    const std::string file = name ? name : m_flags.textLogName;
    TgsFileImage image;
    if (file.empty() || !m_fileSource(m_flags.saveFolder + file, image)) return 1;
    std::vector<TgsTextLogRecord> records;
    try {
        if (ParseTextLog(image.data, image.size, records) != 0) return 2;
    } catch (const std::bad_alloc&) {
        return 2;
    }
    // The mark lets each entry take one record only. Where two entries share a name, the first
    // record goes to the first entry and the second record to the next one.
    for (auto& entry : m_flags.entries) entry->matched = false;
    for (const TgsTextLogRecord& record : records) {
        for (auto& entry : m_flags.entries) {
            if (entry->matched || entry->name != record.name) continue;
            // Flags are taken only when the counts agree: a log with 120 bits for a module that
            // now has 130 leaves its flags as they are. Read and choice flags are judged apart,
            // and the entry counts as matched either way.
            if (record.readBits == entry->readFlags.BitCount() && !record.readBytes.empty()) {
                entry->readFlags.LoadBytes(record.readBytes.data(), static_cast<std::uint32_t>(record.readBytes.size()));
            }
            if (record.choiceBits == entry->choiceFlags.BitCount() && !record.choiceBytes.empty()) {
                entry->choiceFlags.LoadBytes(record.choiceBytes.data(),
                                             static_cast<std::uint32_t>(record.choiceBytes.size()));
            }
            entry->matched = true;
            break;
        }
    }
    return 0;
}

bool TgsScript::TestReadFlag(std::uint32_t n) { return m_flags.current && m_flags.current->readFlags.Test(n); }

int TgsScript::SetReadFlag(std::uint32_t n) {
    if (!m_flags.current) return -1;
    return m_flags.current->readFlags.Set(n, true);
}

// A null name sums the read flags of all entries; a given name stops at its first match and yields
// 0 when it is not found. Choice flags are not counted.
std::uint32_t TgsScript::FlagTotal(const char* name) const {
    std::uint32_t total = 0;
    for (const auto& entry : m_flags.entries) {
        if (!name || EqualNoCaseSjis(entry->name, name)) total += entry->readFlags.BitCount();
        if (name && EqualNoCaseSjis(entry->name, name)) break;
    }
    return total;
}

std::uint32_t TgsScript::FlagSetCount(const char* name) const {
    std::uint32_t total = 0;
    for (const auto& entry : m_flags.entries) {
        if (!name || EqualNoCaseSjis(entry->name, name)) total += entry->readFlags.CountSet();
        if (name && EqualNoCaseSjis(entry->name, name)) break;
    }
    return total;
}

// Without a table the answer is false, and so it is for a name the table lacks. For a null name
// one entry with an unset read flag is enough to make it false.
bool TgsScript::AllFlagsSet(const char* name) const {
    if (!m_flags.present) return false;
    for (const auto& entry : m_flags.entries) {
        if (name && !EqualNoCaseSjis(entry->name, name)) continue;
        if (!entry->readFlags.AllSet()) return false;
        if (name) return true;
    }
    return name == nullptr;
}
