// ScriptCore: bulk operations on the variable tables and their serialised form.
#include <cstring>

#include "game/script/script_core.h"

namespace {

// Serialised blocks hold the variables of kinds 0 and 1 of the classes their selector names.
bool IsSerialized(const VariableEntry& entry, std::uint8_t selector) {
    // Sizing, writing, checking and restoring all pick variables through this test, so they agree
    // on which variables a block holds and in what order.
    if (entry.kind != kVariableInArea && entry.kind != kVariableTextPointer) {
        return false;
    }
    // This selector is numbered differently from the class selector of the bulk operations: class
    // 1 is 0 here but 2 in IsSelected.
    switch (selector) {
    case 0: return entry.attribute == 1;
    case 1: return entry.attribute == 2;
    default: return true;
    }
}

// Selectors are one above the value they pick: class selector 2 with type selector 1 picks
// attribute 1 and kind 0. A selector outside 1 to 3, such as 0 or 4, does not restrict its side at
// all.
bool IsSelected(const VariableEntry& entry, std::uint32_t classSelector, std::uint32_t typeSelector) {
    if (classSelector >= 1 && classSelector <= 3 && entry.attribute != classSelector - 1) {
        return false;
    }
    return typeSelector < 1 || typeSelector > 3 || entry.kind == typeSelector - 1;
}

// The tables are built from one variable module, so entry i is the same variable in both.
void CopyVariable(const VariableTable& from, VariableTable& to, std::uint32_t index) {
    const std::uint8_t* source = from.Data(index);
    std::uint8_t* target = to.Data(index);
    // A variable without data in either table is skipped, and so is one whose data is the same
    // storage in both.
    if (source && target && source != target) {
        std::memmove(target, source, from.Entries()[index].size);
    }
}

// 0, or 1 when a table is missing.
int CopyVariables(const VariableTable* from, VariableTable* to, std::uint32_t classSelector,
                  std::uint32_t typeSelector) {
    // Callers hand over the copies' pointers unchecked; a copy that was not kept arrives here as
    // null, and nothing is changed.
    if (!from || !to) {
        return 1;
    }
    const std::vector<VariableEntry>& entries = from->Entries();
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
        if (IsSelected(entries[i], classSelector, typeSelector)) {
            CopyVariable(*from, *to, i);
        }
    }
    return 0;
}

}  // namespace

// Zeroes the live values only; the save and auto-save copies keep theirs.
int ScriptCore::ClearVariables(std::uint32_t classSelector, std::uint32_t typeSelector) {
    const std::vector<VariableEntry>& entries = m_live.Entries();
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
        std::uint8_t* data = m_live.Data(i);
        if (data && IsSelected(entries[i], classSelector, typeSelector)) {
            std::memset(data, 0, entries[i].size);
        }
    }
    return 0;
}

int ScriptCore::RestoreFromSaveCopy(std::uint32_t classSelector, std::uint32_t typeSelector) {
    return CopyVariables(m_save.get(), &m_live, classSelector, typeSelector);
}

int ScriptCore::StoreToAutoSaveCopy(std::uint32_t classSelector, std::uint32_t typeSelector) {
    return CopyVariables(&m_live, m_autoSave.get(), classSelector, typeSelector);
}

int ScriptCore::RestoreFromAutoSaveCopy(std::uint32_t classSelector, std::uint32_t typeSelector) {
    return CopyVariables(m_autoSave.get(), &m_live, classSelector, typeSelector);
}

// Only the exact start address of a variable matches, so an address inside a larger variable gives
// -1. The index found is valid for the copies as well as for the live table.
std::int32_t ScriptCore::FindVariableIndex(std::uint32_t address) const {
    const std::vector<VariableEntry>& entries = m_live.Entries();
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
        if (entries[i].address == address) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

// The missing copy is tested before the address, so 1 is answered even when the address is unknown
// too.
int ScriptCore::StoreOneToAutoSaveCopy(std::uint32_t address) {
    if (!m_autoSave) {
        return 1;
    }
    const std::int32_t index = FindVariableIndex(address);
    if (index < 0) {
        return 2;
    }
    CopyVariable(m_live, *m_autoSave, static_cast<std::uint32_t>(index));
    return 0;
}

int ScriptCore::RestoreOneFromAutoSaveCopy(std::uint32_t address) {
    if (!m_autoSave) {
        return 1;
    }
    const std::int32_t index = FindVariableIndex(address);
    if (index < 0) {
        return 2;
    }
    CopyVariable(*m_autoSave, m_live, static_cast<std::uint32_t>(index));
    return 0;
}

// Records the variable's index, not its address, and copies no value. Marking the same variable
// twice puts it in the list twice.
int ScriptCore::MarkVariable(std::uint32_t address) {
    if (!m_autoSave) {
        return 1;
    }
    const std::int32_t index = FindVariableIndex(address);
    if (index < 0) {
        return 2;
    }
    m_marked.push_back(static_cast<std::uint32_t>(index));
    return 0;
}

// Must count exactly what SerializeVariables writes, since callers can size their buffer by it.
// Two selected variables of 4 and 16 bytes give 1 + 5 + 17 = 23. Without the auto-save copy it is
// 0, not even the selector byte.
std::uint32_t ScriptCore::SerializedVariablesSize(std::uint8_t selector, bool fromAutoSave) const {
    if (fromAutoSave && !m_autoSave) {
        return 0;
    }
    std::uint32_t size = 1;
    for (const VariableEntry& entry : m_live.Entries()) {
        if (IsSerialized(entry, selector)) {
            size += 1 + entry.size;
        }
    }
    return size;
}

// No end of the buffer is passed, so the caller must provide at least SerializedVariablesSize
// bytes for the same selector and source.
int ScriptCore::SerializeVariables(std::uint8_t** cursor, std::uint8_t selector, bool fromAutoSave) const {
    if (!cursor || !*cursor) {
        return 1;
    }
    if (fromAutoSave && !m_autoSave) {
        return 2;
    }
    std::vector<std::uint8_t> block(1, selector);
    AppendSelectedVariables(selector, fromAutoSave, block);
    std::memcpy(*cursor, block.data(), block.size());
    *cursor += block.size();
    return 0;
}

int ScriptCore::DeserializeVariables(const std::uint8_t** cursor, const std::uint8_t* end) {
    if (!cursor || !*cursor || *cursor >= end) {
        return 1;
    }
    // The selector is taken from the block's first byte, not from the caller. Reading goes through
    // a local pointer so that the caller's cursor stays put on failure.
    const std::uint8_t* in = *cursor + 1;
    if (RestoreSelectedVariables(**cursor, in, end) != 0) {
        return 1;
    }
    *cursor = in;
    return 0;
}

std::uint32_t ScriptCore::DeserializeMatchingVariables(const std::uint8_t** cursor, const std::uint8_t* end) {
    if (!cursor || !*cursor || *cursor >= end) {
        return 0;
    }
    // Once there is a selector byte the cursor moves past it, even when no variable matches and 0
    // is answered.
    const std::uint8_t* in = *cursor + 1;
    const std::uint32_t restored = RestoreMatchingVariables(**cursor, in, end);
    *cursor = in;
    return restored;
}

bool ScriptCore::CheckSerializedVariables(const std::uint8_t** cursor, const std::uint8_t* end) const {
    if (!cursor || !*cursor || *cursor >= end) {
        return false;
    }
    const std::uint8_t* after = MatchSelectedVariables(**cursor, *cursor + 1, end);
    if (!after) {
        return false;
    }
    *cursor = after;
    return true;
}

// Walks the live table in step with the block. Bytes left over after the last selected variable
// are no error, as the pointer returned shows where they begin. With no variable selected the
// cursor itself comes back, which counts as a match.
const std::uint8_t* ScriptCore::MatchSelectedVariables(std::uint8_t selector, const std::uint8_t* cursor,
                                                       const std::uint8_t* end) const {
    const std::vector<VariableEntry>& entries = m_live.Entries();
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
        if (!IsSerialized(entries[i], selector)) {
            continue;
        }
        // At least one byte must be left before the kind is read and before 1 is subtracted;
        // otherwise the difference would turn into a huge unsigned number. A variable of 4 bytes
        // needs 5 here.
        if (end - cursor < 1 || *cursor != entries[i].kind ||
            static_cast<std::uint32_t>(end - cursor - 1) < entries[i].size) {
            return nullptr;
        }
        cursor += 1 + entries[i].size;
    }
    return cursor;
}

int ScriptCore::RestoreSelectedVariables(std::uint8_t selector, const std::uint8_t*& cursor, const std::uint8_t* end) {
    // The whole block is checked before any variable changes, so a damaged block changes nothing.
    if (!MatchSelectedVariables(selector, cursor, end)) {
        return 1;
    }
    // The same tests have just passed for the same variables, so this does not stop early and the
    // count it answers is not needed.
    RestoreMatchingVariables(selector, cursor, end);
    return 0;
}

// If a block holds three variables and the table has since gained a fourth at its end, three are
// restored and the loop stops at the fourth for want of bytes. A variable inserted earlier in the
// table is noticed only if its kind or size does not fit the bytes found there.
std::uint32_t ScriptCore::RestoreMatchingVariables(std::uint8_t selector, const std::uint8_t*& cursor,
                                                   const std::uint8_t* end) {
    const std::vector<VariableEntry>& entries = m_live.Entries();
    std::uint32_t restored = 0;
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
        if (!IsSerialized(entries[i], selector)) {
            continue;
        }
        if (end - cursor < 1 || *cursor != entries[i].kind ||
            static_cast<std::uint32_t>(end - cursor - 1) < entries[i].size) {
            break;
        }
        // A variable without data still has its bytes skipped and is counted, so the ones after it
        // are read from the right place.
        if (std::uint8_t* data = m_live.Data(i)) {
            std::memcpy(data, cursor + 1, entries[i].size);
        }
        cursor += 1 + entries[i].size;
        ++restored;
    }
    return restored;
}

void ScriptCore::AppendSelectedVariables(std::uint8_t selector, bool fromAutoSave, std::vector<std::uint8_t>& out) const {
    // Falls back to the live values when there is no auto-save copy; SerializeVariables refuses
    // that case before it gets here.
    const VariableTable& source = fromAutoSave && m_autoSave ? *m_autoSave : m_live;
    const std::vector<VariableEntry>& entries = m_live.Entries();
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
        if (!IsSerialized(entries[i], selector)) {
            continue;
        }
        out.push_back(entries[i].kind);
        const std::uint8_t* data = source.Data(i);
        if (data) {
            out.insert(out.end(), data, data + entries[i].size);
        } else {
            // Zeros stand in for missing data, so the block keeps the length that
            // SerializedVariablesSize counts and the readers expect.
            out.resize(out.size() + entries[i].size, 0);
        }
    }
}
