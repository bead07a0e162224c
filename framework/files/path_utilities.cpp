#include "framework/files/path_utilities.h"

#include <cstring>

#include "framework/files/shift_jis.h"

namespace {

char g_baseDirectory[kPathCapacity] = "";

// Advances over one character, a Shift-JIS pair as a whole (never past the terminator).
const char* NextChar(const char* p) {
    return p + (IsShiftJisLeadByte(static_cast<unsigned char>(p[0])) && p[1] != '\0' ? 2 : 1);
}

// The last separator of the path, or null.
const char* LastSeparator(const char* path) {
    const char* last = nullptr;
    for (const char* p = path; *p != '\0'; p = NextChar(p)) {
        if (IsPathSeparator(*p)) last = p;
    }
    return last;
}

// The dot that starts the extension of the last path element, or null.
const char* ExtensionDot(const char* path) {
    const char* dot = nullptr;
    for (const char* p = path; *p != '\0'; p = NextChar(p)) {
        if (*p == '.') dot = p;
        else if (IsPathSeparator(*p)) dot = nullptr;
    }
    return dot;
}

bool HoldsColon(const char* name) {
    for (const char* p = name; *p != '\0'; p = NextChar(p)) {
        if (*p == ':') return true;
    }
    return false;
}

// '/' becomes '\' from `from` on.
void ConvertSlashes(char* from) {
    for (char* p = from; *p != '\0'; p = const_cast<char*>(NextChar(p))) {
        if (*p == '/') *p = '\\';
    }
}

bool CopyBounded(char* out, const char* text) {
    const std::size_t length = strnlen(text, kPathCapacity);
    if (length >= kPathCapacity) return false;
    std::memcpy(out, text, length + 1);
    return true;
}

}  // namespace

std::int32_t MakeFullPath(char* out, const char* name, const char* base) {
    if (!out) return 0;
    out[0] = '\0';
    // A name no path can hold is refused before anything reads it to its end: the name may be a
    // caller's text whose 0 lies who knows how far on, or nowhere readable.
    if (!name || strnlen(name, kPathCapacity) >= kPathCapacity) return 0;
    if ((name[0] == '\\' && name[1] == '\\') || HoldsColon(name)) {
        if (!CopyBounded(out, name)) return 0;
        ConvertSlashes(out);
        return 1;
    }
    char folder[kPathCapacity];
    if (!CopyBounded(folder, base ? base : g_baseDirectory)) return 0;
    for (;;) {
        if (name[0] == '.' && IsPathSeparator(name[1])) {
            name += 2;
        } else if (name[0] == '.' && name[1] == '.' && IsPathSeparator(name[2])) {
            if (CutToParentDir(folder) != 0) return 0;
            name += 3;
        } else {
            break;
        }
    }
    std::size_t folderLength = std::strlen(folder);
    if (folderLength == 0) return 0;
    if (IsPathSeparator(name[0])) ++name;
    // A given base may lack its trailing separator; the join still needs one.
    const bool needsSeparator = !EndsWithSeparator(folder);
    const std::size_t nameLength = std::strlen(name);
    if (folderLength + (needsSeparator ? 1 : 0) + nameLength >= kPathCapacity) return 0;
    if (needsSeparator) folder[folderLength++] = '\\';
    std::memcpy(out, folder, folderLength);
    std::memcpy(out + folderLength, name, nameLength + 1);
    ConvertSlashes(out + folderLength);
    return 2;
}

const char* GetBaseDirectory() { return g_baseDirectory; }

std::int32_t SetBaseDirectoryFromModule(HMODULE module) {
    char path[kPathCapacity];
    const DWORD length = GetModuleFileNameA(module, path, kPathCapacity);
    if (length == 0 || length >= kPathCapacity) return 1;
    const std::int32_t result = CutToParentDir(path);
    if (result == 0) std::memcpy(g_baseDirectory, path, std::strlen(path) + 1);
    return result;
}

std::int32_t SetBaseDirectory(const char* path) {
    char full[kPathCapacity];
    if (MakeFullPath(full, path, nullptr) == 0) return 1;
    if (!EndsWithSeparator(full) && !AppendToPath(full, "\\")) return 1;
    std::memcpy(g_baseDirectory, full, std::strlen(full) + 1);
    return 0;
}

std::int32_t CutToParentDir(char* path) {
    if (!path || std::strlen(path) <= 2) return 1;
    // The last separator that is not the path's final character.
    const char* cut = nullptr;
    for (const char* p = path; *p != '\0'; p = NextChar(p)) {
        if (IsPathSeparator(*p) && p[1] != '\0') cut = p;
    }
    if (!cut) return 1;
    path[cut - path + 1] = '\0';
    return 0;
}

void SplitPathPart(const char* path, char* out, std::int32_t mode) {
    out[0] = '\0';
    if (!path) return;
    const char* last = LastSeparator(path);
    if (!last) {
        CopyBounded(out, path);
        return;
    }
    if (last[1] != '\0') {
        CopyBounded(out, last + 1);
        return;
    }
    if (mode != 1) return;
    // The folder name between the separator before the last one and the last one.
    const char* start = path;
    for (const char* p = path; p < last; p = NextChar(p)) {
        if (IsPathSeparator(*p)) start = p + 1;
    }
    const std::size_t length = static_cast<std::size_t>(last - start);
    if (length >= kPathCapacity) return;
    std::memcpy(out, start, length);
    out[length] = '\0';
}

void SplitFileName(char* path, char* out) {
    if (out) out[0] = '\0';
    if (!path) return;
    const char* last = LastSeparator(path);
    char* name = last ? path + (last - path) + 1 : path;
    if (out) CopyBounded(out, name);
    *name = '\0';
}

void GetExtensionPart(const char* path, char* out) {
    out[0] = '\0';
    if (!path) return;
    const char* dot = ExtensionDot(path);
    if (dot) CopyBounded(out, dot + 1);
}

void StripExtension(char* path, char* out) {
    if (out) out[0] = '\0';
    if (!path) return;
    const char* dot = ExtensionDot(path);
    if (!dot) return;
    char* cut = path + (dot - path);
    if (out) CopyBounded(out, cut + 1);
    *cut = '\0';
}

bool EndsWithSeparator(const char* path) {
    const char* last = path ? LastSeparator(path) : nullptr;
    return last && last[1] == '\0';
}

bool AppendToPath(char* path, const char* tail) {
    const std::size_t length = std::strlen(path);
    const std::size_t tailLength = std::strlen(tail);
    if (length + tailLength >= kPathCapacity) return false;
    std::memcpy(path + length, tail, tailLength + 1);
    return true;
}

std::string WithSeparator(std::string folder) {
    if (!EndsWithSeparator(folder.c_str())) folder += '\\';
    return folder;
}

std::size_t FolderPartLength(const char* path) {
    const char* last = path ? LastSeparator(path) : nullptr;
    return last ? static_cast<std::size_t>(last - path) + 1 : 0;
}

std::size_t CountSeparators(const char* path) {
    std::size_t count = 0;
    for (const char* p = path; p && *p != '\0'; p = NextChar(p)) {
        if (IsPathSeparator(*p)) ++count;
    }
    return count;
}

const char* FilePart(const char* path) { return path ? path + FolderPartLength(path) : path; }

namespace {

// In place, one whole character at a time through the platform's own fold: a pair is handed over
// as one character, so its second byte is never taken for a letter of its own, and a lead byte
// the name ends on (a damaged name) is left as it is rather than read past.
template <typename Fold>
void FoldEachCharacter(char* name, Fold fold) {
    for (char* p = name; *p != '\0';) {
        const bool lead = IsShiftJisLeadByte(static_cast<unsigned char>(*p));
        if (lead && p[1] == '\0') return;
        const DWORD width = lead ? 2 : 1;
        fold(p, width);
        p += width;
    }
}

// The character at `p` (a pair whole) upper-cased through the platform, as one number that orders
// as its bytes do (a single byte in the high half, 0 below it); its width goes to `width`. The
// name's end is 0.
unsigned UpperCharacter(const char* p, std::size_t* width) {
    char c[2] = {p[0], '\0'};
    const bool pair = IsShiftJisLeadByte(static_cast<unsigned char>(p[0])) && p[1] != '\0';
    if (pair) c[1] = p[1];
    *width = pair ? 2 : 1;
    // A lead byte a damaged name ends on is no character to fold.
    if (pair || !IsShiftJisLeadByte(static_cast<unsigned char>(p[0]))) CharUpperBuffA(c, pair ? 2 : 1);
    return static_cast<unsigned>(static_cast<unsigned char>(c[0])) << 8 | static_cast<unsigned char>(c[1]);
}

// Compares the names character by character, `prefixOnly` ending at the end of `b`: 0 when they
// agree. A character spelt the same in both is the same folded, so only characters that differ
// are handed to the platform (a long table of names is searched at the cost of its differences).
int CompareFolded(const char* a, const char* b, bool prefixOnly) {
    for (;;) {
        if (prefixOnly && *b == '\0') return 0;
        std::size_t widthA = 1;
        std::size_t widthB = 1;
        const bool pairA = IsShiftJisLeadByte(static_cast<unsigned char>(*a)) && a[1] != '\0';
        const bool pairB = IsShiftJisLeadByte(static_cast<unsigned char>(*b)) && b[1] != '\0';
        if (pairA == pairB && a[0] == b[0] && (!pairA || a[1] == b[1])) {
            if (*a == '\0') return 0;
            widthA = widthB = pairA ? 2 : 1;
        } else {
            const unsigned ca = UpperCharacter(a, &widthA);
            const unsigned cb = UpperCharacter(b, &widthB);
            if (ca != cb) return ca < cb ? -1 : 1;
        }
        a += widthA;
        b += widthB;
    }
}

void UpperCaseInPlace(char* name) {
    FoldEachCharacter(name, [](char* at, DWORD width) { CharUpperBuffA(at, width); });
}

}  // namespace

void UpperCaseName(char* name) {
    if (name) UpperCaseInPlace(name);
}

std::string LowerCopy(const char* path) {
    std::string lower(path ? path : "");
    if (!lower.empty()) FoldEachCharacter(&lower[0], [](char* at, DWORD width) { CharLowerBuffA(at, width); });
    return lower;
}

int CompareNamesIgnoringCase(const char* a, const char* b) { return CompareFolded(a, b, false); }

bool StartsWithIgnoringCase(const char* name, const char* prefix) { return CompareFolded(name, prefix, true) == 0; }

bool CopyNameToField(char* field, std::size_t size, const char* name) {
    if (!FitsField(name, size)) return false;
    const std::size_t length = name ? std::strlen(name) : 0;
    if (length > 0) std::memcpy(field, name, length);
    std::memset(field + length, 0, size - length);
    return true;
}

void CopyCutToField(char* field, std::size_t size, const char* text) {
    if (size == 0) return;
    const std::size_t length = text ? strnlen(text, size) : 0;
    const std::size_t kept = text ? ShiftJisWholePrefix(text, length, size - 1) : 0;
    if (kept > 0) std::memcpy(field, text, kept);
    std::memset(field + kept, 0, size - kept);
}
