/*
 * Reads a table of numbered points from raw bytes. Both constructors go through Read, which checks
 * the block once and leaves the count at 0 when it is no table; Entry and Find rely on that count
 * alone. The entries are not copied, so the image's or caller's bytes must outlive the object.
 */
#include "scenario/screens/image_anchors.h"

#include "graphics/image/image.h"

namespace {

constexpr std::uint32_t kHeaderBytes = 5;  // the marker and the length

std::uint16_t Word(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] | at[1] << 8); }

}  // namespace

ImageAnchors::ImageAnchors(const Image& image) { Read(image.ExtraData(), image.ExtraDataSize()); }

ImageAnchors::ImageAnchors(const void* data, std::int32_t size) { Read(data, size); }

void ImageAnchors::Read(const void* data, std::int32_t size) {
    if (!data || size < static_cast<std::int32_t>(kHeaderBytes)) return;
    const std::uint8_t* const bytes = static_cast<const std::uint8_t*>(data);
    const std::uint32_t length = bytes[1] | static_cast<std::uint32_t>(bytes[2]) << 8 |
                                 static_cast<std::uint32_t>(bytes[3]) << 16 |
                                 static_cast<std::uint32_t>(bytes[4]) << 24;
    const std::uint32_t room = static_cast<std::uint32_t>(size) - 1;  // after the marker
    // Must come before the subtraction below, which would wrap to a huge count for a length under
    // 4.
    if (length < 4 || length > room) return;
    m_entries = bytes + kHeaderBytes;
    // 17 bytes with a length of 16 give (16 - 4) / 6 = 2 entries; the division drops a partial
    // last one.
    m_count = (length - 4) / kEntryBytes;
}

bool ImageAnchors::Entry(std::uint32_t index, ImageAnchor* out) const {
    if (index >= m_count) return false;
    const std::uint8_t* const at = m_entries + index * kEntryBytes;
    out->number = Word(at);
    out->x = static_cast<std::int16_t>(Word(at + 2));
    out->y = static_cast<std::int16_t>(Word(at + 4));
    return true;
}

bool ImageAnchors::Find(std::uint16_t number, ImageAnchor* out) const {
    ImageAnchor entry;
    for (std::uint32_t i = 0; i < m_count; ++i) {
        if (Entry(i, &entry) && entry.number == number) {
            *out = entry;
            return true;
        }
    }
    return false;
}
