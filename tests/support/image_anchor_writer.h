// The parts-anchor table an image file carries in its extra data, as bytes: a block of
// {number, x, y} entries (16-bit little-endian words) behind its marker and the length word that
// counts itself, the way an ELG file's extra-block list holds it. AdoptAnchors hands a copy to
// an image, as the image loaders do.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/image/image.h"
#include "tools/content/elg_writer.h"

namespace testsupport {

struct AnchorEntry {
    std::uint16_t number;
    std::int16_t x;
    std::int16_t y;
};

inline ElgExtraBlock AnchorBlock(const std::vector<AnchorEntry>& entries, std::uint8_t marker = 1) {
    ElgExtraBlock block{marker, {}};
    for (const AnchorEntry& e : entries) {
        for (std::uint16_t word : {e.number, static_cast<std::uint16_t>(e.x), static_cast<std::uint16_t>(e.y)}) {
            block.content.push_back(static_cast<std::uint8_t>(word));
            block.content.push_back(static_cast<std::uint8_t>(word >> 8));
        }
    }
    return block;
}

inline std::vector<std::uint8_t> AnchorExtraData(const std::vector<AnchorEntry>& entries) {
    return ElgFile::ExtraData({AnchorBlock(entries)});
}

inline void AdoptAnchors(Image& image, const std::vector<std::uint8_t>& extra) {
    void* copy = std::malloc(extra.empty() ? 1 : extra.size());
    if (!extra.empty()) std::memcpy(copy, extra.data(), extra.size());
    image.AdoptExtraData(copy, static_cast<std::int32_t>(extra.size()));
}

// Damaged copies of a block, the same for every run: bytes replaced, cut off or appended.
inline std::vector<std::vector<std::uint8_t>> DamagedCopies(const std::vector<std::uint8_t>& bytes,
                                                            std::uint32_t seed, int count) {
    std::uint32_t state = seed;
    auto next = [&state](std::uint32_t bound) {
        state = state * 1664525u + 1013904223u;
        return static_cast<std::uint32_t>((static_cast<std::uint64_t>(state >> 8) * bound) >> 24);
    };
    std::vector<std::vector<std::uint8_t>> out;
    for (int i = 0; i < count; ++i) {
        std::vector<std::uint8_t> copy = bytes;
        const std::uint32_t edits = 1 + next(3);
        for (std::uint32_t e = 0; e < edits; ++e) {
            switch (next(3)) {
            case 0:
                if (!copy.empty()) copy[next(static_cast<std::uint32_t>(copy.size()))] = static_cast<std::uint8_t>(next(256));
                break;
            case 1:
                copy.resize(next(static_cast<std::uint32_t>(copy.size()) + 1));
                break;
            default:
                copy.push_back(static_cast<std::uint8_t>(next(256)));
                break;
            }
        }
        out.push_back(copy);
    }
    return out;
}

}  // namespace testsupport
