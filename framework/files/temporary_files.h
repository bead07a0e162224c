// Temporary files: a file the programs write into place goes first to a temporary file beside
// it, which then replaces it in one step. Every such file bears one name of the engine's own, so
// that one a write cut short left behind (the process killed, the power gone) is known for the
// engine's and removed at the next start, and no file of another name is ever taken for one.
#pragma once

#include <cstdint>

// Makes a new, empty temporary file in `folder` (the current folder when empty) and puts its
// path into `temporary`, a kPathCapacity buffer. False when none could be made.
bool MakeTemporaryFile(const char* folder, char* temporary);
// True for a name (no folder) the engine gives its temporary files.
bool IsTemporaryFileName(const char* name);
// Deletes the engine's temporary files left in `folder` (none when it is empty) and no other
// file: the count deleted. One still open for a write under way is left to its writer.
std::int32_t RemoveLeftTemporaryFiles(const char* folder);
