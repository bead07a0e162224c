// Author mode: while a game is being made, the faults its author's sources make (an unknown op
// or command, an op or command refused, a picture, sound or scene file not found, a scene that
// does not load) are written, one a line, to AUTHOR.LOG in the game folder, each with the module
// and the source file and line the module's line map gives. The program's start-up turns it on
// when the environment variable SORAHANE_AUTHOR_LOG is set (and not "0"); otherwise every report
// here does nothing and reads nothing. What the player sees is never changed by it.
//
// A line: `<module>: <source>:<line>: <cause>`, or `<module>: offset <n>: <cause>` where the
// module has no map (or the map no line for the place), or `<cause>` alone where the fault has no
// module. Written in the game's code page (Shift-JIS), as the names it holds are, lines ending
// CR LF.
//
// The line map "<module file>.LINES" (written by game_content beside each compiled module):
// text, `source <the source file>` on its first line, then `<offset> <line>` pairs, decimal,
// offsets strictly ascending, each line ending with LF (a CR before it is allowed). The offset
// is the one the engine holds for the running code: a SOB module's byte offset in its image, a
// TOB scene's offset in its text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/files/file_stream.h"
#include "framework/runtime/recursive_lock.h"

struct SourceLineMap {
    std::string source;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> lines;  // offset, line

    // The line of the code at `offset` (the entry with the greatest offset not above it); 0 when
    // the map has none.
    std::uint32_t LineAt(std::uint32_t offset) const;
};

// Reads the `size` bytes of a map, and no byte past them; false, `map` untouched, for anything
// but the format above (lines numbered from 1, at most kMaxSourceLine).
constexpr std::uint32_t kMaxSourceLine = 99999999;
bool ParseSourceLineMap(const char* bytes, std::size_t size, SourceLineMap& map);

constexpr std::uint32_t kAuthorLogCap = 1000000;

class AuthorLog {
public:
    explicit AuthorLog(std::uint32_t cap = kAuthorLogCap) : m_cap(cap) {}
    // Says how often each repeated line came in all.
    ~AuthorLog();
    AuthorLog(const AuthorLog&) = delete;
    AuthorLog& operator=(const AuthorLog&) = delete;

    // Creates the log (emptied) at `path`: false when it cannot.
    bool Open(const char* path);
    // A fault at `offset` in `module` (the module's file as the game loaded it; its map is read
    // through the file system once, on its first fault).
    void Fault(const std::string& module, std::uint32_t offset, const std::string& cause);
    // A fault with no module of its own.
    void Fault(const std::string& cause);

private:
    const SourceLineMap* MapOf(const std::string& module);
    // A fault's line: written the first time, counted after that.
    void Add(const std::string& line);
    void Put(const std::string& line);

    RecursiveLock m_lock;
    std::string m_path;
    std::map<std::string, std::unique_ptr<SourceLineMap>> m_maps;  // null: the module has none
    std::map<std::string, std::uint64_t> m_seen;                   // each line written, how often it came
    std::uint32_t m_cap;
    std::uint32_t m_written = 0;
    bool m_full = false;
};

// The program's start-up: opens AUTHOR.LOG in `folder` when author mode is asked for. Ends it.
void StartAuthorLog(const char* folder);
void EndAuthorLog();
bool AuthorLogOn();

// Faults, for the engine's parts; nothing happens when author mode is off.
void ReportAuthorFault(const std::string& module, std::uint32_t offset, const std::string& cause);
// A fault met deeper down (a file not found): at the running op's place when one is set on this
// thread, else without a module.
void ReportAuthorFault(const std::string& cause);

// A picture or sound file (`kind`) that is not there: reported only while an author's op or
// command runs (a place is set on this thread) and no OptionalFiles scope is open on it, since
// the engine also looks for optional files of its own.
void ReportMissingFile(const char* kind, const char* name);

// For a reader that reads nothing where the game has no use for the file (no sound device):
// reports the file when the game's file system does not have it.
void ReportFileIfMissing(const char* kind, const char* name);

// While it lives, the files the engine looks for on this thread are its own optional ones (a
// save's thumbnail picture): one that is not there is no fault of the author's.
class OptionalFiles {
public:
    OptionalFiles();
    ~OptionalFiles();
    OptionalFiles(const OptionalFiles&) = delete;
    OptionalFiles& operator=(const OptionalFiles&) = delete;
};

// The script machine's code running on this thread: where it is, asked only when a fault is
// reported (a module's command runs far more often than it faults).
class AuthorPlaceSource {
public:
    // The module's file and the offset of the code running now; false outside its modules.
    virtual bool RunningPlace(std::string& module, std::uint32_t& offset) const = 0;

protected:
    ~AuthorPlaceSource() = default;
};

// The op or command running on this thread, for the faults met while it runs: set for as long as
// the object lives, the place before it back when it goes.
class AuthorPlace {
public:
    AuthorPlace() = default;
    ~AuthorPlace();
    // Nothing happens when author mode is off.
    void Set(const std::string& module, std::uint32_t offset);
    AuthorPlace(const AuthorPlace&) = delete;
    AuthorPlace& operator=(const AuthorPlace&) = delete;

    // Until it goes, the place is wherever `source` says its code runs. Nothing happens when
    // author mode is off.
    void Follow(const AuthorPlaceSource& source);

    struct Place {
        bool set = false;
        std::string module;
        std::uint32_t offset = 0;
        // Asked while the AuthorPlace that set it lives, within the source's own run.
        const AuthorPlaceSource* source = nullptr;
    };

private:
    void Keep();

    Place m_before;
    bool m_on = false;
};
