// The pieces of a TGS scenario module host: loaded .TOB modules, the per-module flag arrays of
// TGS_INIT.DAT, and the readers of the three files (memory in, a code out, nothing changed on a
// refusal).
//
// Readings the file layouts leave open, shared with the content library's writer:
//  - a label's length byte counts its NUL (as the names of TGS_INIT.DAT and TEXT_LOG.DAT);
//  - an inline string's 16-bit length counts its NUL, its last byte (length 0: a null string);
//  - the text runs to the end of the file, whose last byte is 0.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/util/bit_array.h"

// Flags counts of TGS_INIT.DAT above this are refused as damage (a script never has that many
// lines or choices, and each count sizes an allocation).
constexpr std::uint32_t kTgsMaxFlagCount = 0x100000;
// The table is bounded as a whole too, since each record's counts alone would let a small file
// ask for gigabytes: at most this many modules, and this many bytes in all their flag arrays
// together (sixty-four modules at the per-module bound).
constexpr std::uint32_t kTgsMaxModules = 4096;
constexpr std::uint32_t kTgsMaxFlagBytes = 64 * 2 * (kTgsMaxFlagCount / 8);
// The bytes of a text-log record besides its flag bytes, at their most: the name's length byte,
// a name of 255 bytes with its NUL, and the bit and byte counts of both arrays.
constexpr std::uint32_t kTgsTextLogRecordHead = 1 + 255 + 4 * 4;
// A TEXT_LOG.DAT that unpacks to more than this is refused before anything is allocated. It is
// what the largest table accepted writes, so that every log the game writes reads back.
constexpr std::uint32_t kTgsMaxTextLogSize = kTgsMaxModules * kTgsTextLogRecordHead + kTgsMaxFlagBytes;

// A loaded .TOB: the whole file image, which linking modifies in place.
struct TgsModule {
    std::shared_ptr<void> keeper;  // owns the image
    std::uint8_t* image = nullptr;
    std::uint32_t size = 0;
    std::string name;              // as given
    std::int32_t tableIndex = -1;  // in TGS_INIT.DAT, -1 without a table
    std::uint32_t textOffset = 0;  // 4 + L1 + L2
    std::uint32_t textSize = 0;    // to the end of the file, the final 0 included
    std::vector<std::pair<std::string, std::uint32_t>> labels;
    std::vector<std::uint32_t> lines;
    std::set<std::uint32_t> linkedBlocks;  // text offsets of the code blocks linked so far

    std::uint8_t* Text() const { return image + textOffset; }
    std::uint8_t* TextEnd() const { return image + size; }
};

struct TgsModuleFlags {
    std::string name;
    std::uint8_t nameLength = 0;
    bool matched = false;
    BitArray readFlags;
    BitArray choiceFlags;
};

// Reads the tables of a .TOB image into `module` (labels, lines, text offset and size): true,
// or false when a length, count, label, line entry or offset lies outside the file or the text,
// or the text does not end with 0. The magic is checked by the caller.
bool ParseTob(const std::uint8_t* data, std::uint32_t size, TgsModule& module);

struct TgsInitRecord {
    std::string name;
    std::uint32_t readFlags;
    std::uint32_t choiceFlags;
};
// TGS_INIT.DAT: false when a count does not fit the bytes left, a name does not end with its 0,
// a flag count is above kTgsMaxFlagCount, or the table is past kTgsMaxModules or its arrays
// together past kTgsMaxFlagBytes.
bool ParseTgsInit(const std::uint8_t* data, std::uint32_t size, std::vector<TgsInitRecord>& records);

struct TgsTextLogRecord {
    std::string name;
    std::uint32_t readBits;
    std::vector<std::uint8_t> readBytes;
    std::uint32_t choiceBits;
    std::vector<std::uint8_t> choiceBytes;
};
// TEXT_LOG.DAT: 0; 2 a wrong magic, a failed unpack, or a record that does not fit (a byte
// count that disagrees with its bit count included).
int ParseTextLog(const std::uint8_t* data, std::uint32_t size, std::vector<TgsTextLogRecord>& records);

// Shift-JIS aware case handling: trail bytes are never changed or folded.
std::string UpperCaseSjis(const std::string& text);
bool EqualNoCaseSjis(const std::string& a, const std::string& b);
