/*
 * Turns an archive's file name into two key words, mixes in the host words, and applies the
 * resulting keys to the index and entry heads; a separate keyless mapping works on single bytes.
 * The constants and the order of mixing are part of the file format, so changing them makes
 * existing archives unreadable. Renaming an archive changes its keys as well.
 */
#include "framework/archive/qpk_scrambler.h"

#include <windows.h>

#include <cstring>

#include "framework/util/little_endian.h"
#include "framework/files/path_utilities.h"

namespace {

constexpr std::uint32_t kFirstSeed = 0x1F3D5B79;
constexpr std::uint32_t kSecondSeed = 0xE2C4A687;
constexpr unsigned kFirstTurn = 5;
constexpr unsigned kSecondTurn = 11;
constexpr unsigned kHeadTurn = 7;
constexpr std::uint8_t kByteMask = 0xA7;
constexpr unsigned kByteTurn = 3;

std::uint32_t RotateLeft(std::uint32_t value, unsigned bits) {
    bits &= 31;
    // A turn of 0 is handled apart because shifting a 32-bit value by 32 is undefined.
    return bits ? (value << bits) | (value >> (32 - bits)) : value;
}

}  // namespace

std::string QpkScrambler::KeyName(const char* path) {
    const char* file = FilePart(path);
    // A drive's colon ends the folder part too (no second byte is a colon).
    if (const char* colon = std::strrchr(file, ':')) file = colon + 1;
    std::string name(file);
    if (!name.empty()) {
        StripExtension(&name[0], nullptr);
        // The extension is cut off inside the buffer, so the string's size must follow;
        // MakeNameKey goes by size() and would otherwise mix in the leftover characters.
        name.resize(std::strlen(name.c_str()));
    }
    if (!name.empty()) UpperCaseName(&name[0]);
    return name;
}

// The first word takes the name from its end, the second from its start: for "AB" they take B, A
// and A, B. An empty name leaves both seeds unchanged.
QpkNameKey QpkScrambler::MakeNameKey(const std::string& keyName) {
    QpkNameKey key = {kFirstSeed, kSecondSeed};
    const std::size_t n = keyName.size();
    for (std::size_t i = 0; i < n; ++i) {
        key.first = RotateLeft(key.first ^ static_cast<std::uint8_t>(keyName[n - 1 - i]), kFirstTurn);
        key.second = RotateLeft(key.second ^ static_cast<std::uint8_t>(keyName[i]), kSecondTurn);
    }
    return key;
}

std::uint32_t QpkScrambler::DescriptorMask(const QpkNameKey& key, std::uint32_t secondHostWord) {
    return key.second ^ secondHostWord;
}

// Equals the descriptor mask while the host word is 0. Otherwise carries can set them apart: 3 and
// 1 give a mask of 2 but a key of 4.
std::uint32_t QpkScrambler::IndexKey(const QpkNameKey& key, std::uint32_t secondHostWord) {
    return key.second + secondHostWord;
}

std::uint32_t QpkScrambler::EntryKey(const QpkNameKey& key, std::uint32_t firstHostWord) {
    return key.first ^ firstHostWord;
}

// The key never depends on the data, so a second pass restores the first. Turns run from 1 to 31
// and start over, and a length of 10 leaves the last two bytes untouched.
void QpkScrambler::ScrambleIndex(std::uint8_t* index, std::uint32_t length, std::uint32_t indexKey) {
    std::uint32_t key = indexKey;
    const std::uint32_t words = length / 4;
    for (std::uint32_t i = 0; i < words; ++i) {
        LittleEndian::Store32(index + i * 4, LittleEndian::Load32(index + i * 4) ^ key);
        key = RotateLeft(key, 1 + i % 31);
    }
}

void QpkScrambler::ScrambleHead(std::uint8_t* bytes, std::uint32_t words, std::uint32_t entryKey) {
    std::uint32_t key = entryKey;
    for (std::uint32_t i = 0; i < words; ++i) {
        LittleEndian::Store32(bytes + i * 4, LittleEndian::Load32(bytes + i * 4) ^ key);
        key = RotateLeft(key, kHeadTurn);
    }
}

// For example, 0x00 becomes 0xA7 and, turned left by 3, 0x3D. DescrambleBytes turns back first and
// then applies the mask, the reverse order.
void QpkScrambler::ScrambleBytes(std::uint8_t* bytes, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t b = bytes[i] ^ kByteMask;
        bytes[i] = static_cast<std::uint8_t>((b << kByteTurn) | (b >> (8 - kByteTurn)));
    }
}

void QpkScrambler::DescrambleBytes(std::uint8_t* bytes, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t b = bytes[i];
        b = static_cast<std::uint8_t>((b >> kByteTurn) | (b << (8 - kByteTurn)));
        bytes[i] = b ^ kByteMask;
    }
}
