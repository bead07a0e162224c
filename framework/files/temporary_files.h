// Temporary files: a file the programs write into place goes first to a temporary file beside
// it, which then replaces it in one step. Every such file bears one name of the engine's own, so
// that one a write cut short left behind (the process killed, the power gone) is known for the
// engine's and removed at the next start, and no file of another name is ever taken for one.
// Its writer holds it open from its making until it took its place, so that a cleanup (of this
// or another instance of a program) never removes a file a write still means to rename.
#pragma once

#include <cstdint>

#include "framework/files/path_utilities.h"

// A temporary file made and held by its writer. Let go (the destructor) it is deleted, unless
// Placed said it took its place.
class TemporaryFile {
public:
    TemporaryFile() = default;
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Makes a new, empty temporary file in `folder` (the current folder when empty) and holds
    // it. False when none could be made.
    bool Make(const char* folder);
    // Its path; empty before Make.
    const char* Path() const { return m_path; }
    // The writer opens it for its bytes with this share mode, which leaves the hold in place.
    static constexpr std::uint32_t kWriterShare = 0x00000004;  // FILE_SHARE_DELETE
    // The file was renamed into its place: it is no longer the temporary file's to delete.
    void Placed() { m_placed = true; }

private:
    void* m_hold = nullptr;  // held: own (the file's handle, closed by the destructor)
    char m_path[kPathCapacity] = "";
    bool m_placed = false;
};

// True for a name (no folder) the engine gives its temporary files.
bool IsTemporaryFileName(const char* name);
// Deletes the engine's temporary files left in `folder` (none when it is empty) and no other
// file: the count deleted. One a writer holds open is left to its writer.
std::int32_t RemoveLeftTemporaryFiles(const char* folder);
