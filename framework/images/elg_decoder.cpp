/*
 * Expands streams of literals, runs and back-references into several pixel layouts, and reads the
 * header that tells where a stream begins. RunCode is the one decoding loop: its Code type reads
 * the copy codes and sets the stream's unit size, while UnitOutput counts and places the units. A
 * unit type stores one unit, and a cursor maps stream order to rows, so bottom-up bitmaps need
 * just a negative row step. Each decode function joins these parts and returns the position after
 * the end code, or null on refusal, when units already written stay in the buffer.
 */
#include "framework/images/elg_decoder.h"

#include <cstddef>

namespace {

// Where the units of a stream lie: rows of `width` units, row r at base + r × rowStep, units
// `unitStep` bytes apart inside a row. Walking a cursor costs no division; seeking does.
class UnitCursor {
public:
    UnitCursor(std::uint8_t* base, std::uint32_t width, std::ptrdiff_t rowStep,
               std::uint32_t unitStep)
        : m_base(base), m_rowStart(base), m_at(base), m_width(width), m_column(0),
          m_rowStep(rowStep), m_unitStep(unitStep) {}

    // Turns a unit's number in stream order into a position: with rows of 10 units, index 23 is
    // row 2, column 3. The width must not be 0.
    void Seek(std::uint32_t index) {
        m_column = index % m_width;
        m_rowStart = m_base + static_cast<std::ptrdiff_t>(index / m_width) * m_rowStep;
        m_at = m_rowStart + static_cast<std::ptrdiff_t>(m_column) * m_unitStep;
    }
    // Jumping from the saved row start, not from the last unit, skips row padding and also works
    // for negative row steps. After the final unit the cursor points past the picture, so Room
    // must be asked before the next write.
    void Advance() {
        m_at += m_unitStep;
        if (++m_column == m_width) {
            m_column = 0;
            m_rowStart += m_rowStep;
            m_at = m_rowStart;
        }
    }
    std::uint8_t* At() const { return m_at; }
    std::uint32_t Column() const { return m_column; }

private:
    std::uint8_t* m_base;
    std::uint8_t* m_rowStart;
    std::uint8_t* m_at;
    std::uint32_t m_width;
    std::uint32_t m_column;
    std::ptrdiff_t m_rowStep;
    std::uint32_t m_unitStep;
};

// The output of one stream: every write is checked against the unit count, every copy against
// the units already written.
template <class Unit>
class UnitOutput {
public:
    // A unit count that does not fit 32 bits marks the output invalid, and RunCode then refuses
    // before reading a code.
    UnitOutput(Unit unit, std::uint8_t* base, std::uint32_t width, std::uint32_t height,
               std::ptrdiff_t rowStep)
        : m_unit(unit), m_cursor(base, width, rowStep, Unit::kStep), m_width(width) {
        const std::uint64_t total = static_cast<std::uint64_t>(width) * height;
        m_total = total > 0xFFFFFFFFu ? 0 : static_cast<std::uint32_t>(total);
        m_valid = total <= 0xFFFFFFFFu;
    }

    bool Valid() const { return m_valid; }
    // m_position never passes m_total, so the subtraction cannot wrap; adding count to the
    // position instead could.
    bool Room(std::uint32_t count) const { return count <= m_total - m_position; }
    std::uint32_t Width() const { return m_width; }
    std::uint32_t Column() const { return m_cursor.Column(); }

    // Does no check of its own: RunCode asks Room for the whole literal or run first.
    void Put(const std::uint8_t* value) {
        m_unit.Put(m_cursor.At(), value);
        m_cursor.Advance();
        ++m_position;
    }
    void Fill(const std::uint8_t* value, std::uint32_t count) {
        for (std::uint32_t i = 0; i < count; ++i) Put(value);
    }
    // The units the stream did not reach are made from zero bytes, so that a stream that ends
    // early leaves nothing of what the output held before.
    void FillRest() {
        // Three bytes, because the pixel units read blue, green and red from the value. With a
        // palette unit the rest takes the colour of entry 0, not plain zero.
        static const std::uint8_t kZeroUnit[3] = {};
        Fill(kZeroUnit, m_total - m_position);
    }
    // Copies `count` units one at a time from `distance` units back, so a copy may repeat
    // what it has just written.
    bool Copy(std::uint32_t distance, std::uint32_t count) {
        // The distance may reach back to the first unit but not before it. This also covers a
        // width of 0: nothing has been written then, so the copy is refused before Seek divides by
        // the width.
        if (distance == 0 || distance > m_position || !Room(count)) return false;
        // The copied cursor keeps the row layout, so a copy can cross row ends on both sides; just
        // the one Seek needs a division.
        UnitCursor from = m_cursor;
        from.Seek(m_position - distance);
        // With distance 1 and count 4, the first step copies the last unit and the next three copy
        // what was just written, giving a run of four.
        for (std::uint32_t i = 0; i < count; ++i) {
            m_unit.Copy(m_cursor.At(), from.At());
            m_cursor.Advance();
            from.Advance();
        }
        m_position += count;
        return true;
    }

private:
    Unit m_unit;
    UnitCursor m_cursor;
    std::uint32_t m_width;
    std::uint32_t m_total = 0;
    std::uint32_t m_position = 0;
    bool m_valid = false;
};

// Units of the byte code.
struct ByteUnit {
    static constexpr std::uint32_t kStep = 1;
    void Put(std::uint8_t* at, const std::uint8_t* value) const { *at = *value; }
    void Copy(std::uint8_t* at, const std::uint8_t* from) const { *at = *from; }
};

// The alpha byte of a 32-bit pixel (the cursor's base points at byte 3).
struct AlphaUnit {
    static constexpr std::uint32_t kStep = 4;
    void Put(std::uint8_t* at, const std::uint8_t* value) const { *at = *value; }
    void Copy(std::uint8_t* at, const std::uint8_t* from) const { *at = *from; }
};

// Looks up the palette while writing, so the buffer holds finished pixels and no indices. The
// palette pointer is borrowed and must have an entry for every index in the stream, up to 256.
struct Indexed32Unit {
    static constexpr std::uint32_t kStep = 4;
    void Put(std::uint8_t* at, const std::uint8_t* value) const {
        const std::uint32_t pixel = (palette[*value] & 0x00FFFFFFu) | alphaBits;
        at[0] = static_cast<std::uint8_t>(pixel);
        at[1] = static_cast<std::uint8_t>(pixel >> 8);
        at[2] = static_cast<std::uint8_t>(pixel >> 16);
        at[3] = static_cast<std::uint8_t>(pixel >> 24);
    }
    // Earlier units are already coloured, so a copy moves the four bytes without a second lookup.
    void Copy(std::uint8_t* at, const std::uint8_t* from) const {
        for (int i = 0; i < 4; ++i) at[i] = from[i];
    }
    const std::uint32_t* palette;
    std::uint32_t alphaBits;
};

// Units of the pixel code: `value` points at blue, green, red.
struct Rgb32Unit {
    static constexpr std::uint32_t kStep = 4;
    void Put(std::uint8_t* at, const std::uint8_t* value) const {
        at[0] = value[0];
        at[1] = value[1];
        at[2] = value[2];
        // The fourth byte is cleared here, unlike in ColourUnit, which leaves it as it was.
        at[3] = 0;
    }
    void Copy(std::uint8_t* at, const std::uint8_t* from) const {
        for (int i = 0; i < 4; ++i) at[i] = from[i];
    }
};

// Three colour bytes; kStep 3 for 24-bit rows, 4 for the colour of 32-bit DIB pixels.
template <std::uint32_t Step>
struct ColourUnit {
    static constexpr std::uint32_t kStep = Step;
    void Put(std::uint8_t* at, const std::uint8_t* value) const {
        at[0] = value[0];
        at[1] = value[1];
        at[2] = value[2];
    }
    // Three bytes are copied even with a step of 4, so the alpha byte of the target pixel survives
    // a copy as well as a literal.
    void Copy(std::uint8_t* at, const std::uint8_t* from) const { Put(at, from); }
};

// The weights 77, 150 and 29 add up to 256, so the shift by 8 keeps white at 255; pure red gives
// 77 * 255 >> 8 = 76.
struct GrayUnit {
    static constexpr std::uint32_t kStep = 1;
    void Put(std::uint8_t* at, const std::uint8_t* value) const {
        *at = static_cast<std::uint8_t>((77u * value[2] + 150u * value[1] + 29u * value[0]) >> 8);
    }
    // Copies take the grey byte already written, since the colours it came from are not kept.
    void Copy(std::uint8_t* at, const std::uint8_t* from) const { *at = *from; }
};

// The codes 0x80 to 0xFE of the byte code: copies of earlier bytes.
struct ByteCode {
    static constexpr std::uint32_t kUnitBytes = 1;
    // Runs and copies are stored with their smallest useful value subtracted, so that a zero field
    // already means this length.
    static constexpr std::uint32_t kShortestRun = 3;

    template <class Out>
    static bool Copy(std::uint32_t b, const std::uint8_t*& s, std::size_t left, Out& out) {
        std::uint32_t n;
        std::uint32_t distance;
        // Codes 0x80 to 0x8F copy 2 to 17 bytes from 2 to 257 back. 0x85 followed by 0x0A gives 7
        // bytes from 12 back.
        if (b < 0x90) {
            if (left < 1) return false;
            n = (b & 0x0F) + 2;
            distance = s[0] + 2u;
            s += 1;
        } else if (b < 0xA0) {
            // The long form copies 4 to 259 bytes from 3 to 4098 back; the low four bits of the
            // code are the high bits of the distance.
            if (left < 2) return false;
            n = s[1] + 4u;
            distance = ((b & 0x0F) << 8) + s[0] + 3;
            s += 2;
        } else if (b < 0xC0) {
            // The same distances as the long form, but the length is in the code itself: 3 for
            // 0xA0 to 0xAF, 4 for 0xB0 to 0xBF.
            if (left < 1) return false;
            n = b < 0xB0 ? 3 : 4;
            distance = ((b & 0x0F) << 8) + s[0] + 3;
            s += 1;
        } else if (b < 0xE0) {
            // One byte from 1 to 32 back, with no further stream byte.
            n = 1;
            distance = (b & 0x1F) + 1;
        } else {
            // Two bytes from 2 to 32 back. 0xFF would be the next distance, but RunCode takes it
            // as the end code before calling here.
            n = 2;
            distance = (b & 0x1F) + 2;
        }
        return out.Copy(distance, n);
    }
};

// The codes 0x80 to 0xFE of the pixel code: copies of earlier pixels, and single pixels from
// rows above.
struct PixelCode {
    static constexpr std::uint32_t kUnitBytes = 3;
    static constexpr std::uint32_t kShortestRun = 2;

    template <class Out>
    static bool Copy(std::uint32_t b, const std::uint8_t*& s, std::size_t left, Out& out) {
        // These codes give a distance in stream order. 0xCC to 0xCF belong here because their bits
        // 2 and 3 would be kind 3, which the row codes below do not have.
        if (b < 0xC0 || (b >= 0xCC && b < 0xD0)) {
            std::uint32_t n = 1;
            std::uint32_t distance;
            // 1 to 16 pixels from 2 to 257 back.
            if (b < 0x90) {
                if (left < 1) return false;
                n = (b & 0x0F) + 1;
                distance = s[0] + 2u;
                s += 1;
            } else if (b < 0xA0) {
                // 1 to 256 pixels from 2 to 4097 back.
                if (left < 2) return false;
                n = s[1] + 1u;
                distance = ((b & 0x0F) << 8) + s[0] + 2;
                s += 2;
            } else if (b < 0xB0) {
                // The same lengths with a 20-bit distance field. Its base of 4098 continues where
                // the two-byte form stops.
                if (left < 3) return false;
                n = s[2] + 1u;
                distance = ((b & 0x0F) << 16) + (static_cast<std::uint32_t>(s[0]) << 8) + s[1] + 4098;
                s += 3;
            } else if (b < 0xB8) {
                // The short single-pixel codes follow one another without overlap: this one
                // reaches 2 to 9 back, the next 10 to 2057, and the last 2058 to 3081.
                distance = (b & 0x07) + 2;
            } else if (b < 0xC0) {
                if (left < 1) return false;
                distance = ((b & 0x07) << 8) + s[0] + 10;
                s += 1;
            } else {
                if (left < 1) return false;
                distance = ((b & 0x03) << 8) + s[0] + 2058;
                s += 1;
            }
            return out.Copy(distance, n);
        }
        // One pixel from k rows above, straight or one column to the left or right. A step
        // across the picture's left or right edge is refused rather than wrapped.
        std::uint32_t k;
        // 0 is straight above, 1 one column to the left, 2 one column to the right.
        std::uint32_t kind;
        if (b < 0xD0) {
            if (left < 1) return false;
            // The far form reaches 16 to 1039 rows up, with the kind in bits 2 and 3 of the code.
            k = ((b & 0x03) << 8) + s[0] + 16;
            kind = (b >> 2) & 0x03;
            s += 1;
        } else {
            // The near form needs no further byte: the low four bits give 1 to 16 rows, and the
            // high four bits, 0xD to 0xF, give the kind.
            k = (b & 0x0F) + 1;
            kind = (b >> 4) - 0x0D;
        }
        // In a picture 100 wide, 0xE1 means k = 2 and kind 1, so the distance is 2 * 100 + 1 =
        // 201. A source above the first row is caught by out.Copy, as its distance exceeds the
        // units written.
        std::uint32_t distance = k * out.Width();
        if (kind == 1) {
            if (out.Column() == 0) return false;
            ++distance;
        } else if (kind == 2) {
            if (out.Column() + 1 >= out.Width()) return false;
            --distance;
        }
        return out.Copy(distance, 1);
    }
};

// Both codes: 0x00 to 0x3F give units literally, 0x40 to 0x7F repeat one unit, 0xFF ends the
// stream; Code reads the copy codes and gives the size of a unit in the stream.
template <class Code, class Out>
const std::uint8_t* RunCode(const std::uint8_t* s, const std::uint8_t* end, Out& out) {
    constexpr std::uint32_t kUnit = Code::kUnitBytes;
    if (!out.Valid() || !s) return nullptr;
    for (;;) {
        // Running out of data is a failure even when every unit has been written: a stream must
        // close with 0xFF.
        if (s >= end) return nullptr;
        const std::uint32_t b = *s++;
        // Counted after the code byte, so it is the number of operand bytes that may be read.
        const std::size_t left = static_cast<std::size_t>(end - s);
        if (b < 0x40) {
            std::uint32_t n;
            if (b < 0x20) {
                // Short literals hold 1 to 32 units; the two-byte form carries on from 33 to 8224.
                n = (b & 0x1F) + 1;
            } else {
                if (left < 1) return nullptr;
                n = ((b & 0x1F) << 8) + s[0] + 33;
                ++s;
            }
            // Both limits are tested for the whole literal before a unit is written. Dividing the
            // bytes left by the unit size avoids a product that might overflow.
            if (static_cast<std::size_t>(end - s) / kUnit < n || !out.Room(n)) return nullptr;
            for (std::uint32_t i = 0; i < n; ++i, s += kUnit) out.Put(s);
        } else if (b < 0x80) {
            std::uint32_t n;
            const std::uint8_t* value;
            if (b < 0x60) {
                if (left < kUnit) return nullptr;
                // A short run is 3 to 34 units in the byte code and 2 to 33 in the pixel code; the
                // long form starts one above that.
                n = (b & 0x1F) + Code::kShortestRun;
                value = s;
                s += kUnit;
            } else {
                if (left < kUnit + 1) return nullptr;
                n = ((b & 0x1F) << 8) + s[0] + Code::kShortestRun + 32;
                // The length byte comes before the repeated unit, so the unit starts one byte
                // further on.
                value = s + 1;
                s += kUnit + 1;
            }
            if (!out.Room(n)) return nullptr;
            out.Fill(value, n);
        } else if (b == 0xFF) {
            out.FillRest();
            // The position after the end code lets a caller go on with data that follows the
            // stream.
            return s;
        } else if (!Code::Copy(b, s, left, out)) {
            return nullptr;
        }
    }
}

// A bottom-up buffer's first stream row is its last buffer row.
std::uint8_t* LastRow(std::uint8_t* bits, std::uint32_t height, std::int32_t stride) {
    // The height of 0 is singled out because the unsigned height - 1 would wrap to a huge offset.
    return height == 0 ? bits : bits + static_cast<std::ptrdiff_t>(height - 1) * stride;
}

std::uint32_t ReadU16(const std::uint8_t* p) { return p[0] | (static_cast<std::uint32_t>(p[1]) << 8); }
// Going through 16 bits restores the sign: 0xFFFE reads as -2.
std::int32_t ReadS16(const std::uint8_t* p) { return static_cast<std::int16_t>(ReadU16(p)); }

}  // namespace

const std::uint8_t* ElgDecode(const std::uint8_t* stream, const std::uint8_t* end,
                              std::uint8_t* destination, std::uint32_t count) {
    // Plain sequences are treated as one row of count units, so the row step is never needed and
    // can be 0.
    UnitOutput<ByteUnit> out(ByteUnit(), destination, count, 1, 0);
    return RunCode<ByteCode>(stream, end, out);
}

const std::uint8_t* ElgDecodeRows(const std::uint8_t* stream, const std::uint8_t* end,
                                  std::uint8_t* destination, std::uint32_t width,
                                  std::uint32_t height, std::int32_t stride) {
    UnitOutput<ByteUnit> out(ByteUnit(), destination, width, height, stride);
    return RunCode<ByteCode>(stream, end, out);
}

const std::uint8_t* ElgDecodeIndexedDib(const std::uint8_t* stream, const std::uint8_t* end,
                                        std::uint8_t* bits, std::uint32_t width,
                                        std::uint32_t height, std::int32_t stride) {
    // Starting at the last buffer row with a negative step writes the stream's top row where a
    // bottom-up bitmap keeps it.
    UnitOutput<ByteUnit> out(ByteUnit(), LastRow(bits, height, stride), width, height, -stride);
    return RunCode<ByteCode>(stream, end, out);
}

const std::uint8_t* ElgDecodeIndexed32(const std::uint8_t* stream, const std::uint8_t* end,
                                       std::uint32_t* destination, std::uint32_t count,
                                       const std::uint32_t* palette, std::uint8_t alpha) {
    // The alpha is moved to the top byte once, ready to be joined to each palette colour.
    const Indexed32Unit unit{palette, static_cast<std::uint32_t>(alpha) << 24};
    UnitOutput<Indexed32Unit> out(unit, reinterpret_cast<std::uint8_t*>(destination), count, 1, 0);
    return RunCode<ByteCode>(stream, end, out);
}

const std::uint8_t* ElgDecodeAlpha(const std::uint8_t* stream, const std::uint8_t* end,
                                   std::uint32_t* destination, std::uint32_t count) {
    // The base is moved to byte 3 of the first pixel; with a step of 4 the colour bytes are never
    // touched.
    UnitOutput<AlphaUnit> out(AlphaUnit(), reinterpret_cast<std::uint8_t*>(destination) + 3, count,
                              1, 0);
    return RunCode<ByteCode>(stream, end, out);
}

const std::uint8_t* ElgDecodeAlphaDib(const std::uint8_t* stream, const std::uint8_t* end,
                                      std::uint32_t* bits, std::uint32_t width,
                                      std::uint32_t height) {
    const std::int32_t stride = static_cast<std::int32_t>(width * 4);
    std::uint8_t* last = LastRow(reinterpret_cast<std::uint8_t*>(bits), height, stride);
    // Writes just the alpha bytes, so it can share a buffer with ElgDecodeRgb32Dib, which writes
    // just the colours; neither call disturbs the other's bytes.
    UnitOutput<AlphaUnit> out(AlphaUnit(), last + 3, width, height, -stride);
    return RunCode<ByteCode>(stream, end, out);
}

const std::uint8_t* ElgDecodeRgb32(const std::uint8_t* stream, const std::uint8_t* end,
                                   std::uint8_t* destination, std::uint32_t width,
                                   std::uint32_t height, std::int32_t stride) {
    UnitOutput<Rgb32Unit> out(Rgb32Unit(), destination, width, height, stride);
    return RunCode<PixelCode>(stream, end, out);
}

const std::uint8_t* ElgDecodeRgb24Dib(const std::uint8_t* stream, const std::uint8_t* end,
                                      std::uint8_t* bits, std::uint32_t width,
                                      std::uint32_t height, std::int32_t stride) {
    // The stride is the padded row length of the bitmap, so padding bytes are stepped over and
    // keep their old content.
    UnitOutput<ColourUnit<3>> out(ColourUnit<3>(), LastRow(bits, height, stride), width, height,
                                  -stride);
    return RunCode<PixelCode>(stream, end, out);
}

const std::uint8_t* ElgDecodeRgb32Dib(const std::uint8_t* stream, const std::uint8_t* end,
                                      std::uint32_t* bits, std::uint32_t width,
                                      std::uint32_t height) {
    const std::int32_t stride = static_cast<std::int32_t>(width * 4);
    std::uint8_t* last = LastRow(reinterpret_cast<std::uint8_t*>(bits), height, stride);
    UnitOutput<ColourUnit<4>> out(ColourUnit<4>(), last, width, height, -stride);
    return RunCode<PixelCode>(stream, end, out);
}

const std::uint8_t* ElgDecodeGray(const std::uint8_t* stream, const std::uint8_t* end,
                                  std::uint8_t* destination, std::uint32_t width,
                                  std::uint32_t height) {
    // Rows are packed without padding here, so the stride equals the width.
    return ElgDecodeGrayRows(stream, end, destination, width, height,
                             static_cast<std::int32_t>(width));
}

const std::uint8_t* ElgDecodeGrayRows(const std::uint8_t* stream, const std::uint8_t* end,
                                      std::uint8_t* destination, std::uint32_t width,
                                      std::uint32_t height, std::int32_t stride) {
    UnitOutput<GrayUnit> out(GrayUnit(), destination, width, height, stride);
    return RunCode<PixelCode>(stream, end, out);
}

// Answers 0 on success, 1 when the signature is absent and 3 when the data is too short or of an
// unsupported form. The caller's header is written only on success.
std::int32_t ElgReadHeader(const std::uint8_t* data, std::uint32_t size, ElgHeader* header) {
    if (!data || size < 3 || data[0] != 'E' || data[1] != 'L' || data[2] != 'G') return 1;
    if (size < 4) return 3;
    ElgHeader h;
    const std::uint8_t code = data[3];
    // In this short form the fourth byte is the depth itself; 1 and 2 instead name longer layouts
    // with their own depth byte and a signed origin.
    if (code == 8 || code == 24 || code == 32) {
        if (size < 8) return 3;
        h.depth = code;
        h.width = ReadU16(data + 4);
        h.height = ReadU16(data + 6);
        h.streamOffset = 8;
    } else if (code == 1) {
        if (size < 13) return 3;
        h.depth = data[4];
        h.originX = ReadS16(data + 5);
        h.originY = ReadS16(data + 7);
        h.width = ReadU16(data + 9);
        h.height = ReadU16(data + 11);
        h.streamOffset = 13;
    } else if (code == 2) {
        // 13 fixed bytes plus at least the zero marker that ends the block list, so data[13] can
        // be read.
        if (size < 14) return 3;
        h.depth = data[4];
        h.width = ReadU16(data + 5);
        h.height = ReadU16(data + 7);
        h.originX = ReadS16(data + 9);
        h.originY = ReadS16(data + 11);
        // Marker, block, marker, block, ... 0. Each block's length word counts the block
        // itself, so it is at least 4; every block and the marker after it must lie inside the
        // data.
        std::uint32_t at = 13;
        // at stays below size on each pass, which keeps this read in bounds and the subtraction
        // below from wrapping. The length test preserves it: with size 40 and a block at 14, a
        // length of 25 puts the next marker at 39, and 26 is refused.
        while (data[at] != 0) {
            const std::uint32_t blockAt = at + 1;
            if (size - blockAt < 4) return 3;
            const std::uint32_t length = data[blockAt] | (static_cast<std::uint32_t>(data[blockAt + 1]) << 8) |
                                         (static_cast<std::uint32_t>(data[blockAt + 2]) << 16) |
                                         (static_cast<std::uint32_t>(data[blockAt + 3]) << 24);
            if (length < 4 || length >= size - blockAt) return 3;
            at = blockAt + length;
        }
        // The extra data keeps its markers and length words but not the final zero. One block of
        // length 10 gives at = 24, extraSize 11 and a stream at 25. The pointer leads into the
        // caller's data, which must outlive its use.
        if (at > 13) {
            h.extraData = data + 13;
            h.extraSize = at - 13;
        }
        h.streamOffset = at + 1;
    } else {
        return 3;
    }
    // The longer layouts take their depth from the data, so it is checked here before the header
    // is handed over.
    if (h.depth != 8 && h.depth != 24 && h.depth != 32) return 3;
    *header = h;
    return 0;
}
