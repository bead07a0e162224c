/*
 * Builds ELG pictures from the inside out: single codes into a stream, streams into a body, and a
 * header in front of the body. The stream builders only append bytes and return the stream, so
 * calls chain and their order is the order in the file. The encoder uses those same builders, so
 * what it picks passes the same range checks as a hand-written stream. The picture function at the
 * end encodes the colour, palette, index or alpha data as the depth asks, then lets the file class
 * join the streams. Ending a hand-built stream is left to the caller.
 */
#include "tools/content/elg_writer.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "tools/content/byte_words.h"

namespace testsupport {

namespace {

// The stream builders check before they push their first byte, so a call that throws leaves the
// stream as it was.
void Require(bool condition, const char* what) {
    if (!condition) throw std::invalid_argument(what);
}

}  // namespace

// Units go out low byte first: pixel 0x123456 becomes 56 34 12. Higher bits are dropped without an
// error, the top byte of a pixel as well as anything above 8 bits in the byte code.
void ElgStream::PutUnit(std::uint32_t unit) {
    if (m_code == kByteCode) {
        m_bytes.push_back(static_cast<std::uint8_t>(unit));
    } else {
        m_bytes.push_back(static_cast<std::uint8_t>(unit));
        m_bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
        m_bytes.push_back(static_cast<std::uint8_t>(unit >> 16));
    }
}

ElgStream& ElgStream::Literal(const std::vector<std::uint32_t>& units, bool longForm) {
    const auto n = static_cast<std::uint32_t>(units.size());
    if (!longForm) {
        // The count is stored less one in five bits, giving codes 0x00-0x1F. An empty list has no
        // code and throws.
        Require(n >= 1 && n <= 32, "short literal holds 1-32 units");
        m_bytes.push_back(static_cast<std::uint8_t>(n - 1));
    } else {
        Require(n >= 33 && n <= 33 + 0x1FFF, "long literal holds 33-8224 units");
        // The 13-bit value n - 33 is split: its high five bits share the code byte, the low eight
        // follow. 300 units give 267 = 0x10B, written as 21 0B.
        m_bytes.push_back(static_cast<std::uint8_t>(0x20 | ((n - 33) >> 8)));
        m_bytes.push_back(static_cast<std::uint8_t>(n - 33));
    }
    for (std::uint32_t unit : units) PutUnit(unit);
    return *this;
}

ElgStream& ElgStream::Fill(std::uint32_t unit, std::uint32_t count, bool longForm) {
    // Byte fills start at 3 units, pixel fills at 2.
    const std::uint32_t shortBase = m_code == kByteCode ? 3 : 2;
    // The long form starts where the short form's 32 counts end: at 35 for bytes and 34 for
    // pixels. Asking for the long form below that throws, as the count is stored relative to this
    // base.
    const std::uint32_t longBase = shortBase + 32;
    if (!longForm && count < longBase) {
        Require(count >= shortBase, "fill too short");
        m_bytes.push_back(static_cast<std::uint8_t>(0x40 | (count - shortBase)));
    } else {
        Require(count >= longBase && count <= longBase + 0x1FFF, "long fill out of range");
        m_bytes.push_back(static_cast<std::uint8_t>(0x60 | ((count - longBase) >> 8)));
        m_bytes.push_back(static_cast<std::uint8_t>(count - longBase));
    }
    PutUnit(unit);
    return *this;
}

// Only the form's own ranges are checked. The stream does not know how many units come before, so
// the caller must keep the distance within what has already been produced.
ElgStream& ElgStream::Copy(std::uint8_t form, std::uint32_t count, std::uint32_t distance) {
    // Keeps the low eight bits only, so a split value can be pushed whole once its high bits have
    // gone into the code byte.
    auto push = [this](std::uint32_t byte) { m_bytes.push_back(static_cast<std::uint8_t>(byte)); };
    if (m_code == kByteCode) {
        switch (form) {
        case 0x80:
            Require(count >= 2 && count <= 17 && distance >= 2 && distance <= 257, "byte copy 0x80");
            push(0x80 | (count - 2));
            push(distance - 2);
            break;
        case 0x90:
            Require(count >= 4 && count <= 259 && distance >= 3 && distance <= 4098, "byte copy 0x90");
            // The distance takes 12 bits, the upper four in the code byte. Distance 1000 and count
            // 20 give 997 = 0x3E5 and 16, written as 93 E5 10.
            push(0x90 | ((distance - 3) >> 8));
            push(distance - 3);
            push(count - 4);
            break;
        case 0xA0:
        case 0xB0:
            Require(count == (form == 0xA0 ? 3u : 4u) && distance >= 3 && distance <= 4098,
                    "byte copy 0xA0/0xB0");
            push(form | ((distance - 3) >> 8));
            push(distance - 3);
            break;
        case 0xC0:
            Require(count == 1 && distance >= 1 && distance <= 32, "byte copy 0xC0");
            push(0xC0 | (distance - 1));
            break;
        case 0xE0:
            // Distance 32 gives 0xFE, the last code of this form, which leaves 0xFF free for the
            // end code.
            Require(count == 2 && distance >= 2 && distance <= 32, "byte copy 0xE0");
            push(0xE0 | (distance - 2));
            break;
        default:
            Require(false, "no such byte copy form");
        }
        return *this;
    }
    switch (form) {
    case 0x80:
        Require(count >= 1 && count <= 16 && distance >= 2 && distance <= 257, "pixel copy 0x80");
        push(0x80 | (count - 1));
        push(distance - 2);
        break;
    case 0x90:
        Require(count >= 1 && count <= 256 && distance >= 2 && distance <= 4097, "pixel copy 0x90");
        push(0x90 | ((distance - 2) >> 8));
        push(distance - 2);
        push(count - 1);
        break;
    case 0xA0:
        Require(count >= 1 && count <= 256 && distance >= 4098 && distance <= 4098 + 0xFFFFF,
                "pixel copy 0xA0");
        // The distance takes 20 bits here: four in the code byte, then the middle and low bytes.
        // Distance 70000 gives 65902 = 0x1016E, written as A1 01 6E before the count.
        push(0xA0 | ((distance - 4098) >> 16));
        push((distance - 4098) >> 8);
        push(distance - 4098);
        push(count - 1);
        break;
    case 0xB0:
        Require(count == 1 && distance >= 2 && distance <= 9, "pixel copy 0xB0");
        push(0xB0 | (distance - 2));
        break;
    case 0xB8:
        Require(count == 1 && distance >= 10 && distance <= 2057, "pixel copy 0xB8");
        push(0xB8 | ((distance - 10) >> 8));
        push(distance - 10);
        break;
    case 0xCC:
        Require(count == 1 && distance >= 2058 && distance <= 3081, "pixel copy 0xCC");
        // Two distance bits fill codes 0xCC-0xCF, just after the 0xC0-0xCB that the long form of
        // Above uses.
        push(0xCC | ((distance - 2058) >> 8));
        push(distance - 2058);
        break;
    default:
        Require(false, "no such pixel copy form");
    }
    return *this;
}

ElgStream& ElgStream::Above(std::uint32_t rows, std::int32_t dx, bool longForm) {
    Require(m_code == kPixelCode, "rows above belong to the pixel code");
    Require(dx >= -1 && dx <= 1, "dx is -1, 0 or +1");
    // The kind picks a block of 16 short codes from 0xD0, 0xE0 or 0xF0, or a group of four long
    // codes from 0xC0, 0xC4 or 0xC8. Three rows up with dx -1 is 0xE2 in the short form.
    const std::uint32_t kind = dx == 0 ? 0 : (dx < 0 ? 1 : 2);
    if (!longForm) {
        Require(rows >= 1 && rows <= (kind == 2 ? 15u : 16u), "short form: 1-16 rows");
        m_bytes.push_back(static_cast<std::uint8_t>(0xD0 + kind * 0x10 + (rows - 1)));
    } else {
        Require(rows >= 16 && rows <= 16 + 0x3FF, "long form: 16-1039 rows");
        m_bytes.push_back(static_cast<std::uint8_t>(0xC0 | (kind << 2) | ((rows - 16) >> 8)));
        m_bytes.push_back(static_cast<std::uint8_t>(rows - 16));
    }
    return *this;
}

ElgStream& ElgStream::Raw(const std::vector<std::uint8_t>& bytes) {
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

ElgStream& ElgStream::End() {
    m_bytes.push_back(0xFF);
    return *this;
}

// Walks the input once and at each position tries a fill, then the row above (pixels only), then
// an earlier match, and otherwise leaves the unit for a literal. The first choice that applies is
// taken, even if a later one would cover more units. Each pass advances by at least one unit;
// empty input yields just the end code.
ElgStream ElgStream::Encode(Code code, const std::vector<std::uint32_t>& input,
                            std::uint32_t width) {
    ElgStream stream(code);
    std::vector<std::uint32_t> units = input;
    if (code == kPixelCode) {
        // Masking comes before matching, so pixels that differ only in alpha count as equal.
        for (auto& unit : units) unit &= 0x00FFFFFF;
    } else {
        for (auto& unit : units) unit &= 0xFF;
    }
    const std::size_t total = units.size();
    std::vector<std::uint32_t> pending;
    // Writes the waiting literals, and must run before any other code is added or they would land
    // after it. It does nothing when none wait, which keeps Literal from being called with an
    // empty list. 8230 units become a long literal of 8224 and a short one of 6.
    auto flush = [&]() {
        std::size_t at = 0;
        while (at < pending.size()) {
            const std::size_t n = std::min<std::size_t>(pending.size() - at, 8224);
            std::vector<std::uint32_t> part(pending.begin() + at, pending.begin() + at + n);
            if (n <= 32) {
                stream.Literal(part);
            } else {
                stream.Literal(part, true);
            }
            at += n;
        }
        pending.clear();
    };
    const bool bytes = code == kByteCode;
    // The places before `indexed` of each unit value, in order.
    std::unordered_map<std::uint32_t, std::vector<std::size_t>> places;
    std::size_t indexed = 0;
    std::size_t i = 0;
    while (i < total) {
        // The run stops at 8225, the longest pixel fill (34 + 8191), which the byte code can hold
        // too. The rest of a longer run is handled by the next pass.
        std::size_t run = 1;
        while (i + run < total && units[i + run] == units[i] && run < 8225) ++run;
        if (run >= (bytes ? 3u : 2u)) {
            flush();
            stream.Fill(units[i], static_cast<std::uint32_t>(run));
            i += run;
            continue;
        }
        // A width of 0 turns this off, and the first row has nothing above it. Each match costs
        // one byte, 0xD0, for one pixel.
        if (!bytes && width > 0 && i >= width && units[i] == units[i - width]) {
            flush();
            stream.Above(1, 0);
            ++i;
            continue;
        }
        // The longest earlier match within the reach of the copy forms, the nearest of equal
        // ones. Only a distance whose unit equals this one matches at all, so the search walks
        // the earlier places of this unit's value, nearest first, instead of every distance
        // (a full-screen picture of many colours took seconds so).
        const std::size_t minDistance = bytes ? 1 : 2;
        // These are the reaches of form 0x90, so the pixel form 0xA0, which starts at 4098, is
        // never chosen here.
        const std::size_t maxDistance = std::min<std::size_t>(i, bytes ? 4098 : 4097);
        const std::size_t maxCount = bytes ? 259 : 256;
        std::size_t bestCount = 0;
        std::size_t bestDistance = 0;
        // Catches up over all units passed since the last search, including those covered by
        // fills, copies and the row above. Position i itself stays out, so no unit can match
        // itself.
        for (; indexed < i; ++indexed) places[units[indexed]].push_back(indexed);
        const std::vector<std::size_t>& same = places[units[i]];
        // The nearest match of the longest count a form takes can not be bettered: the search
        // stops there (a picture without runs, such as a checkerboard, finds it at once).
        for (auto at = same.rbegin(); at != same.rend() && bestCount < maxCount; ++at) {
            const std::size_t d = i - *at;
            if (d < minDistance) continue;
            // Places are stored in ascending order and walked backwards, so distances only grow
            // and every later one would be too far as well.
            if (d > maxDistance) break;
            // The match may run past i into the units it is producing, so a count can exceed its
            // distance. For pixels A B A B A B the search at i = 2 finds distance 2 and count 4,
            // written as 83 00.
            std::size_t n = 0;
            while (i + n < total && n < maxCount && units[i + n] == units[i + n - d]) ++n;
            if (n > bestCount) {
                bestCount = n;
                bestDistance = d;
            }
        }
        const auto n = static_cast<std::uint32_t>(bestCount);
        const auto d = static_cast<std::uint32_t>(bestDistance);
        std::uint8_t form = 0;
        std::uint32_t take = n;
        if (bytes) {
            // Distance 2 is below the reach of 0x90, so such matches fall to 0x80 and are cut to
            // 17 units; a match of 20 leaves 3 for the next pass. Two units at up to 32 take the
            // one-byte 0xE0. A match that fits no branch, such as 3 units at distance 300, keeps
            // form 0 and becomes a literal.
            if (n >= 4 && d >= 3) {
                form = 0x90;
            } else if (n >= 2 && d >= 2 && d <= 257) {
                take = std::min<std::uint32_t>(n, 17);
                form = take == 2 && d <= 32 ? 0xE0 : 0x80;
            } else if (n >= 1 && d <= 32) {
                take = 1;
                form = 0xC0;
            }
        } else if (n >= 1) {
            // Takes the shortest code that holds the match: one byte for 0xB0, two for 0x80, three
            // for 0x90. Every match found fits 0x90, so only a count of 0 ends as a literal.
            if (n == 1 && d <= 9) {
                form = 0xB0;
            } else if (n <= 16 && d <= 257) {
                form = 0x80;
            } else {
                form = 0x90;
            }
        }
        if (form == 0) {
            pending.push_back(units[i]);
            ++i;
            continue;
        }
        flush();
        stream.Copy(form, take, d);
        i += take;
    }
    flush();
    stream.End();
    return stream;
}

ElgFile& ElgFile::Origin(std::int16_t x, std::int16_t y) {
    // Keeps form 2 if extra blocks were set first, so the two setters can be called in either
    // order.
    if (m_form == 0) m_form = 1;
    m_originX = x;
    m_originY = y;
    return *this;
}

ElgFile& ElgFile::ExtraBlocks(const std::vector<ElgExtraBlock>& blocks) {
    // Even an empty list selects this form; the header then holds only the closing zero byte.
    m_form = 2;
    m_blocks = blocks;
    return *this;
}

// Replaces the streams of an earlier call and joins the new ones with nothing in between, so each
// must already carry its end code.
ElgFile& ElgFile::Streams(const std::vector<ElgStream>& streams) {
    m_streams.clear();
    for (const auto& stream : streams) {
        m_streams.insert(m_streams.end(), stream.Bytes().begin(), stream.Bytes().end());
    }
    return *this;
}

std::vector<std::uint8_t> ElgFile::ExtraData(const std::vector<ElgExtraBlock>& blocks) {
    std::vector<std::uint8_t> out;
    for (const auto& block : blocks) {
        // A zero byte closes the block list in the file, so a zero marker would read as its end.
        Require(block.marker != 0, "a block's marker is nonzero");
        out.push_back(block.marker);
        // The stored length is 4 more than the content, so 10 bytes of content are written with
        // 14.
        AppendWord(out, static_cast<std::uint32_t>(block.content.size() + 4));
        out.insert(out.end(), block.content.begin(), block.content.end());
    }
    return out;
}

std::vector<std::uint8_t> ElgFile::Bytes() const {
    std::vector<std::uint8_t> out = {'E', 'L', 'G'};
    // The byte after the letters is either 1 or 2 for the longer headers or, in the plain form,
    // the depth itself.
    if (m_form == 0) {
        out.push_back(m_depth);
        AppendHalf(out, m_width);
        AppendHalf(out, m_height);
    } else if (m_form == 1) {
        out.push_back(1);
        out.push_back(m_depth);
        // The cast keeps the bits of a negative origin: -5 is stored as 0xFFFB. Here the origin
        // comes before the size, while form 2 puts the size first.
        AppendHalf(out, static_cast<std::uint16_t>(m_originX));
        AppendHalf(out, static_cast<std::uint16_t>(m_originY));
        AppendHalf(out, m_width);
        AppendHalf(out, m_height);
    } else {
        out.push_back(2);
        out.push_back(m_depth);
        AppendHalf(out, m_width);
        AppendHalf(out, m_height);
        AppendHalf(out, static_cast<std::uint16_t>(m_originX));
        AppendHalf(out, static_cast<std::uint16_t>(m_originY));
        const auto extra = ExtraData(m_blocks);
        out.insert(out.end(), extra.begin(), extra.end());
        out.push_back(0);
    }
    out.insert(out.end(), m_streams.begin(), m_streams.end());
    return out;
}

// The sizes of `pixels` and `indices` are not compared with width times height, so the caller must
// pass matching data. Depth 8 ignores `pixels`; the other depths ignore `palette` and `indices`.
std::vector<std::uint8_t> EncodeElgPicture(std::uint8_t depth, std::uint16_t width,
                                           std::uint16_t height,
                                           const std::vector<std::uint32_t>& pixels,
                                           const std::vector<std::uint32_t>& palette,
                                           const std::vector<std::uint8_t>& indices) {
    std::vector<ElgStream> streams;
    if (depth == 8) {
        std::vector<std::uint32_t> table;
        // The table always has 256 entries of four bytes, low byte first: 0xFF102030 becomes 30 20
        // 10 FF. Missing entries are 0 and those past 256 are dropped.
        for (std::size_t i = 0; i < 256; ++i) {
            const std::uint32_t entry = i < palette.size() ? palette[i] : 0;
            for (int b = 0; b < 4; ++b) table.push_back((entry >> (8 * b)) & 0xFF);
        }
        streams.push_back(ElgStream::Encode(ElgStream::kByteCode, table));
        streams.push_back(ElgStream::Encode(ElgStream::kByteCode,
                                            std::vector<std::uint32_t>(indices.begin(), indices.end())));
    } else {
        streams.push_back(ElgStream::Encode(ElgStream::kPixelCode, pixels, width));
        // The pixel code carries no alpha, so at depth 32 it follows the colours as a byte stream
        // of its own.
        if (depth == 32) {
            std::vector<std::uint32_t> alpha;
            for (std::uint32_t pixel : pixels) alpha.push_back(pixel >> 24);
            streams.push_back(ElgStream::Encode(ElgStream::kByteCode, alpha));
        }
    }
    return ElgFile(depth, width, height).Streams(streams).Bytes();
}

}  // namespace testsupport
