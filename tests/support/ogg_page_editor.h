// Changes a field of an Ogg file's pages and makes each page's checksum right again, so that a
// decoder takes the change for what the file claims rather than for damage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

// The Ogg page checksum: CRC-32 with the polynomial 0x04C11DB7, most significant bit first, from
// zero and not inverted, over the page with its checksum field zero.
inline std::uint32_t OggPageChecksum(const std::uint8_t* page, std::size_t size) {
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t byte = (i >= 22 && i < 26) ? 0 : page[i];
        crc ^= static_cast<std::uint32_t>(byte) << 24;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// The offsets of the file's pages, in order; empty when the pages do not run whole to the end.
inline std::vector<std::size_t> OggPages(const std::vector<std::uint8_t>& file) {
    std::vector<std::size_t> pages;
    std::size_t at = 0;
    while (at < file.size()) {
        if (file.size() - at < 27 || file[at] != 'O' || file[at + 1] != 'g' || file[at + 2] != 'g' || file[at + 3] != 'S')
            return {};
        const std::size_t segments = file[at + 26];
        if (file.size() - at < 27 + segments) return {};
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments; ++i) body += file[at + 27 + i];
        if (file.size() - at < 27 + segments + body) return {};
        pages.push_back(at);
        at += 27 + segments + body;
    }
    return pages;
}

// The file with its last page's granule position (the sample count the stream claims at its
// end) set to `granule`, the page's checksum made right; empty when the file has no whole pages.
inline std::vector<std::uint8_t> WithLastGranule(std::vector<std::uint8_t> file, std::uint64_t granule) {
    const std::vector<std::size_t> pages = OggPages(file);
    if (pages.empty()) return {};
    const std::size_t last = pages.back();
    for (int i = 0; i < 8; ++i) file[last + 6 + i] = static_cast<std::uint8_t>(granule >> (8 * i));
    const std::uint32_t crc = OggPageChecksum(file.data() + last, file.size() - last);
    for (int i = 0; i < 4; ++i) file[last + 22 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    return file;
}

// The granule position of the last page.
inline std::uint64_t LastGranule(const std::vector<std::uint8_t>& file) {
    const std::vector<std::size_t> pages = OggPages(file);
    std::uint64_t granule = 0;
    if (pages.empty()) return granule;
    for (int i = 0; i < 8; ++i) granule |= static_cast<std::uint64_t>(file[pages.back() + 6 + i]) << (8 * i);
    return granule;
}

}  // namespace testsupport
