// An ELG picture's pixels as the game's own decoders give them, for the tests of the pictures the
// content tool writes.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/images/elg_decoder.h"

namespace contenttest {

struct ElgPicture {
    std::uint32_t depth = 0;  // 0 when the file did not decode
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, top row first; alpha 0xFF at 24 bits
};

// 24- and 32-bit pictures.
inline ElgPicture DecodeElg(const std::vector<std::uint8_t>& elg) {
    ElgPicture picture;
    ElgHeader header;
    if (ElgReadHeader(elg.data(), static_cast<std::uint32_t>(elg.size()), &header) != 0 || header.depth == 8)
        return picture;
    std::vector<std::uint32_t> pixels(header.width * header.height);
    const std::uint8_t* const end = elg.data() + elg.size();
    const std::uint8_t* stream =
        ElgDecodeRgb32(elg.data() + header.streamOffset, end, reinterpret_cast<std::uint8_t*>(pixels.data()),
                       header.width, header.height, static_cast<std::int32_t>(header.width * 4));
    if (stream && header.depth == 32)
        stream = ElgDecodeAlpha(stream, end, pixels.data(), static_cast<std::uint32_t>(pixels.size()));
    else if (stream)
        for (std::uint32_t& p : pixels) p |= 0xFF000000u;
    if (!stream) return picture;
    picture = {header.depth, header.width, header.height, pixels};
    return picture;
}

}  // namespace contenttest
