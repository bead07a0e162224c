/*
 * Encodes ARGB pixels, given row by row from the top, as complete PNG and BMP files in memory.
 * stb_image_write does the PNG; its implementation is compiled here and may be so in just one
 * source file of a program. The BMP is put together field by field.
 */
#include "tests/support/author_pictures.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include "stb_image_write.h"

namespace testsupport {

namespace {

// Writes the low byte first; `bytes` may be at most 4, the width of the value.
void Put(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int b = 0; b < bytes; ++b) out.push_back(static_cast<std::uint8_t>(value >> (8 * b)));
}

}  // namespace

std::vector<std::uint8_t> AuthorPng(std::uint32_t width, std::uint32_t height, const std::vector<std::uint32_t>& argb) {
    std::vector<std::uint8_t> rgba;
    // 0x80112233 becomes 11 22 33 80, the RGBA order the encoder takes.
    for (std::uint32_t p : argb) {
        rgba.push_back(static_cast<std::uint8_t>(p >> 16));
        rgba.push_back(static_cast<std::uint8_t>(p >> 8));
        rgba.push_back(static_cast<std::uint8_t>(p));
        rgba.push_back(static_cast<std::uint8_t>(p >> 24));
    }
    std::vector<std::uint8_t> png;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* out = static_cast<std::vector<std::uint8_t>*>(context);
            const auto* bytes = static_cast<const std::uint8_t*>(data);
            out->insert(out->end(), bytes, bytes + size);
        },
        &png, static_cast<int>(width), static_cast<int>(height), 4, rgba.data(), static_cast<int>(width * 4));
    return png;
}

std::vector<std::uint8_t> AuthorBmpV5(std::uint32_t width, std::uint32_t height,
                                      const std::vector<std::uint32_t>& argb, bool topDown) {
    constexpr std::uint32_t kHeader = 124, kOffset = 14 + kHeader;
    const std::uint32_t image = width * height * 4;
    std::vector<std::uint8_t> out = {'B', 'M'};
    Put(out, kOffset + image, 4);
    Put(out, 0, 4);
    Put(out, kOffset, 4);
    Put(out, kHeader, 4);
    Put(out, width, 4);
    // A negative height marks rows stored from the top: 2 becomes 0xFFFFFFFE, which is -2.
    Put(out, topDown ? 0u - height : height, 4);
    Put(out, 1, 2);
    Put(out, 32, 2);
    Put(out, 3, 4);  // BI_BITFIELDS
    Put(out, image, 4);
    Put(out, 2835, 4);
    Put(out, 2835, 4);
    Put(out, 0, 4);
    Put(out, 0, 4);
    for (std::uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) Put(out, mask, 4);
    Put(out, 0x73524742, 4);  // "sRGB"
    // 74 bytes are written by now; the 64 zeros bring the pixels to offset 138.
    out.resize(14 + kHeader, 0);  // the end points, gammas, intent and profile fields
    for (std::uint32_t row = 0; row < height; ++row) {
        // Bottom-up files start with the last row. Rows need no padding, as 4-byte pixels keep
        // them at a multiple of 4.
        const std::uint32_t y = topDown ? row : height - 1 - row;
        for (std::uint32_t x = 0; x < width; ++x) Put(out, argb[y * width + x], 4);
    }
    return out;
}

}  // namespace testsupport
