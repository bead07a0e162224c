// The parts anchors an image file may carry in its extra data: a marker byte, a 32-bit
// little-endian length that counts itself, then entries of three 16-bit little-endian words
// (number, x, y; x and y signed). The frame places message windows by entry 0 and character
// parts by the entry of their parts file.
//
// The length comes from the file: only whole entries that lie inside both the block and the
// image's extra data count, and a block whose length reaches past the data (or cannot even hold
// its own four bytes) is no table at all.
#pragma once

#include <cstdint>

class Image;

struct ImageAnchor {
    std::uint16_t number = 0;
    std::int16_t x = 0;
    std::int16_t y = 0;
};

class ImageAnchors {
public:
    static constexpr std::uint32_t kEntryBytes = 6;

    explicit ImageAnchors(const Image& image);
    ImageAnchors(const void* data, std::int32_t size);

    std::uint32_t Count() const { return m_count; }
    // False past the last whole entry.
    bool Entry(std::uint32_t index, ImageAnchor* out) const;
    // The first entry with the number; false when there is none.
    bool Find(std::uint16_t number, ImageAnchor* out) const;

private:
    void Read(const void* data, std::int32_t size);

    const std::uint8_t* m_entries = nullptr;
    std::uint32_t m_count = 0;
};
