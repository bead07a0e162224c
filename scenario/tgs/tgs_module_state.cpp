/*
 * Saves and restores the loaded modules, the return stack and the script position through a byte
 * cursor. The state holds module names and text offsets, not code or addresses, so loading reads
 * the module files again. LoadState works in two steps: ParseState builds and checks everything in
 * a TgsPendingModules, and CommitState then swaps it in for the running set. A state that is
 * refused therefore leaves the running script as it was. The stream order is call-loaded names,
 * resident names, depth, return entries, current index, pc offset, and writer, reader and
 * StateSize must agree on it.
 */
#include "game/interfaces/tgs_host.h"
#include "scenario/tgs/tgs_script.h"

namespace {

// Writes a 32-bit count, then for each name a 16-bit length, low byte first, and the bytes with
// their closing 0, which the length includes. The name A01 gives length 4, so its entry takes 6
// bytes.
bool WriteNames(ByteCursor& cursor, const std::vector<std::unique_ptr<TgsModule>>& modules) {
    if (!cursor.WriteU32(static_cast<std::uint32_t>(modules.size()))) return false;
    for (const auto& module : modules) {
        const std::uint32_t length = static_cast<std::uint32_t>(module->name.size() + 1);
        const std::uint8_t half[2] = {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8)};
        if (!cursor.WriteBytes(half, 2) || !cursor.WriteBytes(module->name.c_str(), length)) return false;
    }
    return true;
}

bool ReadNames(ByteCursor& cursor, std::vector<std::string>& names) {
    std::uint32_t count = 0;
    // An entry takes at least 3 bytes, two of length and one closing 0, so a count above a third
    // of what remains cannot be true. With 10 bytes left, at most 3 names are accepted.
    if (!cursor.ReadU32(count) || count > cursor.Remaining() / 3) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t half[2];
        if (!cursor.ReadBytes(half, 2)) return false;
        const std::uint32_t length = half[0] | (static_cast<std::uint32_t>(half[1]) << 8);
        // Length 0 is refused before length - 1 is used as an index. The last byte must be 0 so
        // that building the string below stops inside this entry.
        if (length == 0 || length > cursor.Remaining() || cursor.Position()[length - 1] != 0) return false;
        names.emplace_back(reinterpret_cast<const char*>(cursor.Position()));
        cursor.Skip(length);
    }
    return true;
}

}  // namespace

std::uint32_t TgsScript::StateSize() {
    // The fixed fields are the two name counts, the depth, the current index and the pc offset,
    // with 8 bytes per return entry. One call-loaded module A01 and a depth of 1 give 28 + 6 = 34
    // bytes.
    std::uint32_t size = 4 + 4 + 4 + 8 * m_modules.returnDepth + 4 + 4;
    for (const auto& module : m_modules.callLoaded) size += 2 + static_cast<std::uint32_t>(module->name.size() + 1);
    for (const auto& module : m_modules.resident) size += 2 + static_cast<std::uint32_t>(module->name.size() + 1);
    return size;
}

// Returns 1 when there is no cursor or no running script, and 4 when the state does not fit. Room
// for the whole state is checked before the first write, so a cursor that is too small is left
// unmoved.
int TgsScript::SaveState(ByteCursor* cursor) {
    if (!cursor || !m_modules.current || !m_modules.pc) return 1;
    if (cursor->Remaining() < StateSize()) return 4;
    WriteNames(*cursor, m_modules.callLoaded);
    WriteNames(*cursor, m_modules.resident);
    cursor->WriteU32(m_modules.returnDepth);
    for (std::uint32_t i = 0; i < m_modules.returnDepth; ++i) {
        cursor->WriteI32(m_modules.returns[i].module);
        cursor->WriteU32(m_modules.returns[i].offset);
    }
    cursor->WriteI32(m_modules.currentIndex);
    // Stored relative to the text, because the image may lie at another address after the next
    // load.
    cursor->WriteU32(static_cast<std::uint32_t>(m_modules.pc - m_modules.current->Text()));
    return 0;
}

// Drops modules that were built but not committed, unregistering each image first as Forget does.
// Null slots are skipped: ParseState leaves one at the end of a list when a load fails.
void TgsPendingModules::Release() {
    for (auto* set : {&m_callLoaded, &m_resident}) {
        for (auto& module : *set) {
            if (module && m_host) m_host->UnregisterMemory(module->image);
            module.reset();
        }
        set->clear();
    }
    m_current = nullptr;
    m_currentIndex = -1;
    m_depth = 0;
    m_pcOffset = 0;
}

// Swapping the vectors moves ownership but not the module objects, so the raw m_current copied
// below still points at the right one. Modules held here before end up in other, which keeps its
// host and can still unregister them.
void TgsPendingModules::Take(TgsPendingModules& other) {
    m_host = other.m_host;
    m_callLoaded.swap(other.m_callLoaded);
    m_resident.swap(other.m_resident);
    for (std::uint32_t i = 0; i < other.m_depth; ++i) m_returns[i] = other.m_returns[i];
    m_depth = other.m_depth;
    m_current = other.m_current;
    m_currentIndex = other.m_currentIndex;
    m_pcOffset = other.m_pcOffset;
    other.m_current = nullptr;
    other.m_currentIndex = -1;
    other.m_depth = 0;
    other.m_pcOffset = 0;
}

// Returns 0 when the state was taken over, 1 for a null argument, 2 when a module does not load, 3
// for a module index that fits nothing, and 4 for malformed data or an offset out of range.
int TgsScript::LoadState(ByteCursor* cursor) {
    TgsPendingModules pending;
    const int code = ParseState(cursor, &pending);
    if (code == 0) CommitState(std::move(pending));
    return code;
}

int TgsScript::ParseState(ByteCursor* cursor, TgsPendingModules* out) {
    if (!cursor || !out) return 1;
    // Emptied at once, so that after any later failure out holds no modules from an earlier parse.
    out->Release();
    // Reading goes through a copy; the caller's cursor moves on only when the whole state has been
    // accepted.
    ByteCursor in = *cursor;
    std::vector<std::string> callNames;
    std::vector<std::string> residentNames;
    std::uint32_t depth = 0;
    TgsReturnEntry returns[TgsModuleSet::kReturnDepth];
    std::int32_t currentIndex = 0;
    std::uint32_t pcOffset = 0;
    // The depth is held to the size of the fixed returns array before the loop below fills it.
    if (!ReadNames(in, callNames) || !ReadNames(in, residentNames) || !in.ReadU32(depth) ||
        depth > TgsModuleSet::kReturnDepth) {
        return 4;
    }
    for (std::uint32_t i = 0; i < depth; ++i) {
        if (!in.ReadI32(returns[i].module) || !in.ReadU32(returns[i].offset)) return 4;
    }
    if (!in.ReadI32(currentIndex) || !in.ReadU32(pcOffset)) return 4;

    // The modules are built aside; the pending value frees them unless they are committed.
    TgsPendingModules pending;
    pending.m_host = &m_host;
    // Modules are loaded in their saved order, because currentIndex and the return entries refer
    // to them by position. The running modules stay loaded meanwhile, so both sets are registered
    // with the host until the commit.
    for (const std::string& name : callNames) {
        int code = 0;
        pending.m_callLoaded.push_back(ReadModule(name, code));
        if (!pending.m_callLoaded.back()) return 2;
    }
    for (const std::string& name : residentNames) {
        int code = 0;
        pending.m_resident.push_back(ReadModule(name, code));
        if (!pending.m_resident.back()) return 2;
    }
    const auto& callLoaded = pending.m_callLoaded;
    const auto& resident = pending.m_resident;
    TgsModule* current = nullptr;
    // An index below -1, past the residents, or -1 with nothing call-loaded leaves current null
    // and is refused.
    if (currentIndex == -1 && !callLoaded.empty()) current = callLoaded.back().get();
    if (currentIndex >= 0 && static_cast<std::size_t>(currentIndex) < resident.size()) {
        current = resident[static_cast<std::size_t>(currentIndex)].get();
    }
    if (!current) return 3;
    if (pcOffset >= current->textSize) return 4;
    // An entry marked -2 does not say which module it belongs to, so return offsets are only held
    // below the largest text. With texts of 100 and 300 bytes, 250 passes here; Target checks it
    // against the actual module when the return happens.
    std::uint32_t largest = 0;
    for (const auto& module : callLoaded) largest = module->textSize > largest ? module->textSize : largest;
    for (const auto& module : resident) largest = module->textSize > largest ? module->textSize : largest;
    for (std::uint32_t i = 0; i < depth; ++i) {
        const std::int32_t index = returns[i].module;
        if (index < -2 || (index == -1 && callLoaded.empty()) ||
            (index >= 0 && static_cast<std::size_t>(index) >= resident.size())) {
            return 3;
        }
        if (returns[i].offset >= largest) return 4;
    }
    // Reached only after every check, so pending never carries a partly checked position.
    for (std::uint32_t i = 0; i < depth; ++i) pending.m_returns[i] = returns[i];
    pending.m_depth = depth;
    pending.m_current = current;
    pending.m_currentIndex = currentIndex;
    pending.m_pcOffset = pcOffset;
    *cursor = in;
    *out = std::move(pending);
    return 0;
}

void TgsScript::CommitState(TgsPendingModules&& pending) {
    if (!pending.Valid()) return;
    // Must come before the swaps: it would otherwise free the new modules. It also leaves both
    // lists empty, so pending receives nothing to release.
    ReleaseModules();
    m_modules.callLoaded.swap(pending.m_callLoaded);
    m_modules.resident.swap(pending.m_resident);
    for (std::uint32_t i = 0; i < pending.m_depth; ++i) m_modules.returns[i] = pending.m_returns[i];
    m_modules.returnDepth = pending.m_depth;
    // Needs the modules in place, and looks up the flag entry anew from the module's table
    // position.
    SelectCurrent(pending.m_current, pending.m_currentIndex);
    // The resume offset lies inside the module's text: ParseState checked it, and so does
    // whoever moved it since (ResumeAt takes line offsets of that module).
    m_modules.pc = pending.m_current->Text() + pending.m_pcOffset;
    m_operands.top = 0;
    // The modules now belong to m_modules, so pending gives up its pointer into them along with
    // its position.
    pending.m_current = nullptr;
    pending.m_currentIndex = -1;
    pending.m_depth = 0;
    pending.m_pcOffset = 0;
}
