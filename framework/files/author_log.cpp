/*
 * Records the faults of a game's author in a log, each with its source line where a line map gives
 * one. The free functions do nothing while g_log is null; otherwise they call Fault, which takes
 * the lock, turns the offset into a line through MapOf and passes the finished text to Add for
 * counting and Put for writing. Where code is running is kept per thread in t_place, set and
 * restored by nested AuthorPlace objects. g_log has no lock of its own, so the log must be started
 * and ended while no other thread reports.
 */
#include "framework/files/author_log.h"

#include <algorithm>

#include "framework/files/virtual_file_system.h"

namespace {

std::unique_ptr<AuthorLog> g_log;
thread_local AuthorPlace::Place t_place;
// A count and not a switch, so that OptionalFiles scopes can nest.
thread_local int t_optionalFiles = 0;

// True for 1, 10, 100 and so on; 20 comes down to 2 and fails, and 0 fails as well. It thins out
// the repeat lines in Add.
bool PowerOfTen(std::uint64_t count) {
    while (count % 10 == 0 && count > 1) count /= 10;
    return count == 1;
}

// The module and offset of the code running on this thread; false when none is known.
bool PlaceNow(std::string& module, std::uint32_t& offset) {
    // A source is asked at this moment, so it gives the place of the fault and not the place where
    // Follow was called.
    if (t_place.source) return t_place.source->RunningPlace(module, offset);
    if (!t_place.set) return false;
    module = t_place.module;
    offset = t_place.offset;
    return true;
}

// A decimal number that fits 32 bits from `at`, which ends after it.
bool ReadNumber(const char*& at, const char* end, std::uint32_t& value) {
    const char* const start = at;
    std::uint64_t read = 0;
    while (at < end && *at >= '0' && *at <= '9') {
        read = read * 10 + static_cast<std::uint32_t>(*at++ - '0');
        // Checked after each digit, so the 64-bit value cannot overflow however long the number
        // is. 4294967295 passes and 4294967296 is refused.
        if (read > 0xFFFFFFFFull) return false;
    }
    value = static_cast<std::uint32_t>(read);
    // False when there was no digit at all.
    return at != start;
}

// The end of the line from `at` (its LF, a CR before it left out of the line); false when no
// LF ends it.
bool LineEnd(const char* at, const char* end, const char*& lineEnd, const char*& next) {
    const char* const lf = std::find(at, end, '\n');
    // A last line without its LF makes ParseSourceLineMap refuse the whole map.
    if (lf == end) return false;
    next = lf + 1;
    // The test lf > at keeps an empty line from looking at the byte before it.
    lineEnd = lf > at && lf[-1] == '\r' ? lf - 1 : lf;
    return true;
}

}  // namespace

std::uint32_t SourceLineMap::LineAt(std::uint32_t offset) const {
    auto after = std::upper_bound(lines.begin(), lines.end(), offset,
                                  [](std::uint32_t value, const std::pair<std::uint32_t, std::uint32_t>& entry) {
                                      return value < entry.first;
                                  });
    return after == lines.begin() ? 0 : std::prev(after)->second;
}

bool ParseSourceLineMap(const char* bytes, std::size_t size, SourceLineMap& map) {
    if (!bytes) return false;
    const char* at = bytes;
    const char* const end = bytes + size;
    const char* lineEnd = nullptr;
    const char* next = nullptr;
    static const char kSource[] = "source ";
    // sizeof counts the closing NUL, hence the minus one. The size is tested first so that a short
    // file is not read past its end.
    if (size < sizeof kSource - 1 || !std::equal(kSource, kSource + sizeof kSource - 1, at)) return false;
    at += sizeof kSource - 1;
    if (!LineEnd(at, end, lineEnd, next) || lineEnd == at || std::find(at, lineEnd, '\0') != lineEnd) return false;
    // Filled apart and moved into `map` at the very end, so a bad line halfway leaves the caller's
    // map as it was.
    SourceLineMap read;
    read.source.assign(at, lineEnd);
    for (at = next; at < end; at = next) {
        if (!LineEnd(at, end, lineEnd, next)) return false;
        std::uint32_t offset = 0;
        std::uint32_t line = 0;
        // Exactly one space between the numbers and nothing after the second: "12 4" passes, "12
        // 4" and "12 4 " do not. ReadNumber moves `at`, so the order of these tests matters.
        if (!ReadNumber(at, lineEnd, offset) || at == lineEnd || *at++ != ' ' || !ReadNumber(at, lineEnd, line) ||
            at != lineEnd)
            return false;
        if (line == 0 || line > kMaxSourceLine) return false;
        if (!read.lines.empty() && offset <= read.lines.back().first) return false;
        read.lines.emplace_back(offset, line);
    }
    map = std::move(read);
    return true;
}

// The state is reset only once the file exists. Until then m_path is empty and Put writes nothing.
bool AuthorLog::Open(const char* path) {
    FileStream file;
    if (file.Create(path, true) != 0) return false;
    m_path = path;
    m_written = 0;
    m_full = false;
    m_seen.clear();
    return true;
}

AuthorLog::~AuthorLog() {
    ScopedLock hold(m_lock);
    for (const auto& seen : m_seen) {
        // Lines that came once are already complete in the log. Once the log is full these totals
        // are not written either.
        if (seen.second > 1) Put("in all " + std::to_string(seen.second) + " times: " + seen.first);
    }
}

const SourceLineMap* AuthorLog::MapOf(const std::string& module) {
    // Lower case, so that two spellings of one module's file name share an entry.
    const std::string key = LowerCopy(module.c_str());
    auto found = m_maps.find(key);
    if (found != m_maps.end()) return found->second.get();
    std::unique_ptr<SourceLineMap> map;
    FileStream file;
    if (file.LoadFile((module + ".LINES").c_str()) == 0 && file.Data()) {
        map.reset(new SourceLineMap);
        if (!ParseSourceLineMap(static_cast<const char*>(file.Data()), file.Size(), *map)) map.reset();
    }
    // A missing or malformed map is stored as null, so its file is not tried again at every fault.
    // Entries are never removed, which keeps the returned pointer valid.
    return (m_maps[key] = std::move(map)).get();
}

// The whole line is the key, so the same cause at another place counts as a new fault.
void AuthorLog::Add(const std::string& line) {
    auto seen = m_seen.find(line);
    if (seen == m_seen.end()) {
        // Once the log is full a new line is neither written nor kept.
        if (m_full) return;
        m_seen.emplace(line, 1);
        Put(line);
        return;
    }
    // The second to ninth time are only counted; the tenth, hundredth and thousandth each write a
    // line.
    if (PowerOfTen(++seen->second)) Put("repeated " + std::to_string(seen->second) + " times: " + line);
}

// Each line is added to the file and the file closed again, so that the author can read the log
// while the game runs and keeps every line written before the game ended, however it ended. The
// line that would take the file past its cap is replaced by one that says the log stops there.
void AuthorLog::Put(const std::string& line) {
    if (m_full || m_path.empty()) return;
    std::string text = line + "\r\n";
    // Text that reaches the cap exactly still fits: with a cap of 100 and 90 written, 10 bytes go
    // in and 11 do not.
    if (m_written + text.size() > m_cap) {
        m_full = true;
        text = "AUTHOR.LOG stops here: it has reached its limit of " + std::to_string(m_cap) +
               " bytes; later faults are not written\r\n";
    }
    FileStream file;
    if (file.OpenReadWrite(m_path.c_str()) != 0 || file.SeekEnd(0) != 0) return;
    m_written += file.Write(text.data(), static_cast<std::uint32_t>(text.size()));
}

void AuthorLog::Fault(const std::string& module, std::uint32_t offset, const std::string& cause) {
    // Held over the map lookup and the counting, since both change shared maps.
    ScopedLock hold(m_lock);
    const SourceLineMap* const map = MapOf(module);
    // Zero covers both a module without a map and an offset before the map's first entry; the raw
    // offset is then logged.
    const std::uint32_t line = map ? map->LineAt(offset) : 0;
    if (line != 0) {
        Add(module + ": " + map->source + ":" + std::to_string(line) + ": " + cause);
    } else {
        Add(module + ": offset " + std::to_string(offset) + ": " + cause);
    }
}

void AuthorLog::Fault(const std::string& cause) {
    ScopedLock hold(m_lock);
    Add(cause);
}

void StartAuthorLog(const char* folder) {
    // Ends an earlier log first, which writes its totals.
    g_log.reset();
    // The value's length first: any value turns author mode on, however long, but "0".
    const DWORD size = GetEnvironmentVariableA("SORAHANE_AUTHOR_LOG", nullptr, 0);
    // The size includes the closing NUL: 0 when the variable is unset, 1 when it is empty, and
    // both leave the mode off.
    if (size <= 1) return;
    std::string asked(size, '\0');
    const DWORD length = GetEnvironmentVariableA("SORAHANE_AUTHOR_LOG", &asked[0], size);
    // On success the length leaves out the NUL and is below size; a larger one means the value
    // grew between the two calls.
    if (length == 0 || length >= size) return;
    asked.resize(length);
    if (asked == "0") return;
    char path[kPathCapacity] = {};
    if (!MakeFullPath(path, "AUTHOR.LOG", folder)) return;
    std::unique_ptr<AuthorLog> log(new AuthorLog);
    if (log->Open(path)) g_log = std::move(log);
}

void EndAuthorLog() { g_log.reset(); }

bool AuthorLogOn() { return g_log != nullptr; }

void ReportAuthorFault(const std::string& module, std::uint32_t offset, const std::string& cause) {
    if (g_log) g_log->Fault(module, offset, cause);
}

void ReportAuthorFault(const std::string& cause) {
    if (!g_log) return;
    std::string module;
    std::uint32_t offset = 0;
    if (PlaceNow(module, offset)) {
        g_log->Fault(module, offset, cause);
    } else {
        g_log->Fault(cause);
    }
}

void ReportMissingFile(const char* kind, const char* name) {
    if (!g_log || t_optionalFiles > 0) return;
    std::string module;
    std::uint32_t offset = 0;
    // With no place set, the engine is looking for a file on its own account, so nothing is
    // logged.
    if (!PlaceNow(module, offset)) return;
    g_log->Fault(module, offset, std::string(kind) + " not found: " + (name ? name : ""));
}

void ReportFileIfMissing(const char* kind, const char* name) {
    if (!g_log || t_optionalFiles > 0 || !name || !g_virtualFileSystem) return;
    char path[kPathCapacity] = "";
    // Only a positive answer from LocateFile is taken as missing; zero and negative ones report
    // nothing.
    if (g_virtualFileSystem->LocateFile(path, name, nullptr) > 0) ReportMissingFile(kind, name);
}

OptionalFiles::OptionalFiles() { ++t_optionalFiles; }

OptionalFiles::~OptionalFiles() { --t_optionalFiles; }

void AuthorPlace::Keep() {
    // Saved on the first call only, so calling Set or Follow again on one object still restores
    // the place from before it.
    if (!m_on) m_before = t_place;
    m_on = true;
}

void AuthorPlace::Set(const std::string& module, std::uint32_t offset) {
    if (!g_log) return;
    Keep();
    t_place = Place{};
    t_place.set = true;
    t_place.module = module;
    t_place.offset = offset;
}

void AuthorPlace::Follow(const AuthorPlaceSource& source) {
    if (!g_log) return;
    Keep();
    t_place = Place{};
    // Only the address is kept, so the source must outlive this object.
    t_place.source = &source;
}

AuthorPlace::~AuthorPlace() {
    // Nested objects have to end in reverse order on the thread that set them, or an outdated
    // place comes back. If the log was off throughout, m_on is false and nothing is touched.
    if (m_on) t_place = m_before;
}
