/*
 * Reshapes a glyph's map in place: widening it, shrinking it, turning bits into bytes, or growing
 * an outline around it. WidenMono, ReduceBlocks and ExpandMono read one bit per pixel, highest bit
 * first; the others work on a byte per pixel. ReduceBlocks leaves plain counts, which ScaleLevels
 * must then stretch to the 0 to 255 range. Functions that need a new map fill a zeroed buffer and
 * swap it in through Replace at the end, so a failed allocation returns false with the glyph
 * unchanged. Both outlines share OutlineDistance to decide which offsets belong.
 */
#include "graphics/text/glyph_maths.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "graphics/compose/blend_tables.h"
#include "graphics/image/kernel_form.h"

namespace {

// Rounds up to a multiple of four: 5 becomes 8, and 8 stays 8.
std::int32_t PitchOfBytes(std::int32_t width) {
    return (width + 3) & ~3;
}

std::uint8_t* AllocateZeroed(std::int32_t pitch, std::int32_t height) {
    // At least one byte is requested, so a glyph without rows still gets a buffer and null means
    // only that memory ran out.
    const std::int32_t size = std::max(pitch * height, 1);
    std::uint8_t* bits = new (std::nothrow) std::uint8_t[size];
    if (bits != nullptr) {
        std::memset(bits, 0, size);
    }
    return bits;
}

// Takes ownership of bits and frees the old map, so pointers into the old rows must not be used
// afterwards.
void Replace(Glyph& glyph, std::uint8_t* bits, std::int32_t pitch, std::int32_t width,
             std::int32_t height) {
    delete[] glyph.bits;
    glyph.bits = bits;
    glyph.pitch = pitch;
    glyph.width = width;
    glyph.height = height;
}

}  // namespace

// Approximates the straight-line distance in integers. (3, 4) gives m2 = 4 and 4 + 0 + 1 - 0 - 0 =
// 5; (1, 1) gives 1, so an outline of width 1 includes the diagonal neighbours.
std::int32_t OutlineDistance(std::int32_t dx, std::int32_t dy) {
    const std::int32_t ax = std::abs(dx);
    const std::int32_t ay = std::abs(dy);
    const std::int32_t m = std::min(ax, ay);
    const std::int32_t big = std::max(ax, ay);
    const std::int32_t m2 = m + m / 2;
    return big + m2 / 64 + m2 / 4 - big / 128 - big / 32;
}

// The factor that makes the weights of all offsets add up to about one, in 65536ths. For a = 1 the
// centre counts 2 and its eight neighbours 1 each, so the sum is 10 and the result 6553. Past the
// maximum width it is 0, which turns every soft weight into 0.
std::int32_t OutlineNormaliser(std::int32_t a) {
    if (a <= 0) {
        return 65536;
    }
    if (a > kMaxOutlineWidth) {
        return 0;
    }
    std::int32_t sum = 0;
    for (std::int32_t dy = -a; dy <= a; ++dy) {
        for (std::int32_t dx = -a; dx <= a; ++dx) {
            const std::int32_t d = OutlineDistance(dx, dy);
            if (d <= a) {
                sum += a - d + 1;
            }
        }
    }
    return 65536 / sum;
}

std::int32_t SoftOutlineWeight(std::int32_t strength, std::int32_t a, std::int32_t distance,
                               std::int32_t normaliser) {
    // Nearer offsets weigh more. With strength 255, a = 1 and normaliser 6553, the centre gets
    // 13054 and each neighbour 6527. The upper clamp keeps the weight within a signed 16-bit word.
    const std::int64_t w =
        (static_cast<std::int64_t>(strength) * (a - distance + 1) * normaliser) >> 8;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(w, 0, 32767));
}

// Thickens strokes to the right by ORing in copies of each row shifted by 1 to n bits.
bool WidenMono(Glyph& glyph, std::int32_t n) {
    const std::int32_t oldPitch = glyph.pitch;
    const std::int32_t newPitch = std::max(PitchOfBytes(glyph.width), oldPitch);
    std::uint8_t* out = AllocateZeroed(newPitch, glyph.height);
    if (out == nullptr) {
        return false;
    }
    // The shifted copies reach one byte past the old row at most (n <= 8).
    const std::int32_t span = std::min(oldPitch + 1, newPitch);
    for (std::int32_t r = 0; r < glyph.height; ++r) {
        const std::uint8_t* src = glyph.bits + r * oldPitch;
        std::uint8_t* dst = out + r * newPitch;
        std::memcpy(dst, src, oldPitch);
        for (std::int32_t j = 1; j <= n; ++j) {
            std::uint32_t carry = 0;
            for (std::int32_t i = 0; i < span; ++i) {
                const std::uint32_t b = i < oldPitch ? src[i] : 0;
                dst[i] |= static_cast<std::uint8_t>((b >> j) | carry);
                // The bits pushed out of this byte enter the top of the next one: 0x01 shifted by
                // 1 leaves 0 here and carries 0x80. At j = 8 the whole byte is carried.
                carry = (b << (8 - j)) & 0xFF;
            }
        }
    }
    Replace(glyph, out, newPitch, glyph.width + n, glyph.height);
    // Moves half the growth to the left of the pen, rounded down: for n = 3, one pixel left and
    // two right.
    glyph.x -= n >> 1;
    return true;
}

// Spreads the brightest value over n + 1 neighbours, while the first n and last n output columns
// are plain copies. The row 10, 200, 30 with n = 1 becomes 10, 200, 200, 30.
bool WidenGrey(Glyph& glyph, std::int32_t n) {
    const std::int32_t w = glyph.width;
    const std::int32_t newPitch = PitchOfBytes(w + n);
    std::uint8_t* out = AllocateZeroed(newPitch, glyph.height);
    if (out == nullptr) {
        return false;
    }
    for (std::int32_t r = 0; r < glyph.height; ++r) {
        const std::uint8_t* src = glyph.bits + r * glyph.pitch;
        std::uint8_t* dst = out + r * newPitch;
        for (std::int32_t c = 0; c < std::min(n, w); ++c) {
            dst[c] = src[c];
        }
        for (std::int32_t k = n; k < w; ++k) {
            std::uint8_t v = 0;
            for (std::int32_t i = k - n; i <= k; ++i) {
                v = std::max(v, src[i]);
            }
            dst[k] = v;
        }
        for (std::int32_t j = 0; j < n; ++j) {
            const std::int32_t i = w - n + j;
            // When n exceeds the width, w - n + j starts below zero; those columns lie in the gap
            // between the two copies and stay 0.
            dst[w + j] = i >= 0 && i < w ? src[i] : 0;
        }
    }
    Replace(glyph, out, newPitch, w + n, glyph.height);
    glyph.x -= n >> 1;
    return true;
}

// Counts the set bits in each block by block square, so a block of 4 yields 0 to 16. Leftover
// columns and rows are dropped: a width of 17 gives 4. The glyph's x, y and advances are not
// scaled here.
bool ReduceBlocks(Glyph& glyph, std::int32_t block) {
    const std::int32_t width = glyph.width / block;
    const std::int32_t height = glyph.height / block;
    // A glyph smaller than one block becomes an empty glyph with null bits, which counts as
    // success.
    if (width == 0 || height == 0) {
        Replace(glyph, nullptr, 0, 0, 0);
        return true;
    }
    const std::int32_t pitch = PitchOfBytes(width);
    std::uint8_t* out = AllocateZeroed(pitch, height);
    if (out == nullptr) {
        return false;
    }
    for (std::int32_t r = 0; r < height * block; ++r) {
        const std::uint8_t* src = glyph.bits + r * glyph.pitch;
        std::uint8_t* dst = out + (r / block) * pitch;
        for (std::int32_t c = 0; c < width * block; ++c) {
            // Column 10 is found in byte 1 at bit 5, since bit 7 is the leftmost pixel.
            if ((src[c >> 3] >> (7 - (c & 7))) & 1) {
                ++dst[c / block];
            }
        }
    }
    Replace(glyph, out, pitch, width, height);
    return true;
}

bool ExpandMono(Glyph& glyph) {
    const std::int32_t pitch = PitchOfBytes(glyph.width);
    std::uint8_t* out = AllocateZeroed(pitch, glyph.height);
    if (out == nullptr) {
        return false;
    }
    for (std::int32_t r = 0; r < glyph.height; ++r) {
        const std::uint8_t* src = glyph.bits + r * glyph.pitch;
        for (std::int32_t c = 0; c < glyph.width; ++c) {
            out[r * pitch + c] = ((src[c >> 3] >> (7 - (c & 7))) & 1) ? 255 : 0;
        }
    }
    Replace(glyph, out, pitch, glyph.width, glyph.height);
    return true;
}

void ScaleLevelsPlain(std::uint8_t* bits, std::int32_t pitch, std::int32_t width,
                      std::int32_t height, std::int32_t level) {
    // A full count must reach full ink: 16 * 16 and 64 * 4 both make 256, which the minimum below
    // cuts to 255.
    const std::int32_t factor = level == 1 ? 16 : 4;
    for (std::int32_t r = 0; r < height; ++r) {
        std::uint8_t* row = bits + r * pitch;
        for (std::int32_t c = 0; c < width; ++c) {
            row[c] = static_cast<std::uint8_t>(std::min(255, row[c] * factor));
        }
    }
}

void ScaleLevels(std::uint8_t* bits, std::int32_t pitch, std::int32_t width, std::int32_t height,
                 std::int32_t level) {
    if (UseMmxKernels()) {
        ScaleLevelsMmx(bits, pitch, width, height, level);
    } else {
        ScaleLevelsPlain(bits, pitch, width, height, level);
    }
}

// Stamps the glyph at every offset within distance a, treating nonzero coverage as full ink. A
// single pixel with a = 1 becomes a solid 3 by 3 block.
bool HardOutline(Glyph& glyph, std::int32_t a) {
    if (a <= 0) {
        return true;
    }
    const std::int32_t width = glyph.width + 2 * a;
    const std::int32_t height = glyph.height + 2 * a;
    const std::int32_t pitch = PitchOfBytes(width);
    std::uint8_t* out = AllocateZeroed(pitch, height);
    if (out == nullptr) {
        return false;
    }
    for (std::int32_t dy = -a; dy <= a; ++dy) {
        for (std::int32_t dx = -a; dx <= a; ++dx) {
            if (OutlineDistance(dx, dy) > a) {
                continue;
            }
            for (std::int32_t r = 0; r < glyph.height; ++r) {
                const std::uint8_t* src = glyph.bits + r * glyph.pitch;
                // Adding a keeps the row and column at zero or above for the offset -a; the 2 * a
                // of extra size covers the offset +a.
                std::uint8_t* dst = out + (r + a + dy) * pitch + a + dx;
                for (std::int32_t c = 0; c < glyph.width; ++c) {
                    if (src[c] != 0) {
                        dst[c] = 255;
                    }
                }
            }
        }
    }
    Replace(glyph, out, pitch, width, height);
    // The map grew by a on every side, so its corner moves back by a and the original ink keeps
    // its position.
    glyph.x -= a;
    glyph.y -= a;
    return true;
}

void AccumulateRowPlain(std::uint8_t* out, const std::uint8_t* src, std::int32_t count,
                        std::int32_t weight) {
    for (std::int32_t c = 0; c < count; ++c) {
        // The weight is in 65536ths: full ink at weight 6527 adds 25. Capping at 255 stops
        // overlapping copies from wrapping round to dark.
        out[c] = static_cast<std::uint8_t>(std::min(255, out[c] + ((src[c] * weight) >> 16)));
    }
}

bool SoftOutline(Glyph& glyph, std::int32_t strength, std::int32_t width,
                 std::int32_t normaliser) {
    const std::int32_t a = std::abs(width);
    // Without an outline the strength only dims the existing map in place; 255 or more leaves it
    // alone, and a negative strength counts as 0.
    if (a == 0) {
        if (strength < 255) {
            const std::uint8_t* row = g_blendTables.multiply[std::max(strength, 0)];
            for (std::int32_t r = 0; r < glyph.height; ++r) {
                std::uint8_t* bits = glyph.bits + r * glyph.pitch;
                for (std::int32_t c = 0; c < glyph.width; ++c) {
                    bits[c] = row[bits[c]];
                }
            }
        }
        return true;
    }
    const std::int32_t outWidth = glyph.width + 2 * a;
    const std::int32_t outHeight = glyph.height + 2 * a;
    const std::int32_t pitch = PitchOfBytes(outWidth);
    std::uint8_t* out = AllocateZeroed(pitch, outHeight);
    if (out == nullptr) {
        return false;
    }
    const bool mmx = UseMmxKernels();
    for (std::int32_t dy = -a; dy <= a; ++dy) {
        for (std::int32_t dx = -a; dx <= a; ++dx) {
            const std::int32_t d = OutlineDistance(dx, dy);
            if (d > a) {
                continue;
            }
            // Depends on the offset only, so it is worked out once per stamp. Deep inside solid
            // ink at strength 255 and a = 1, the plain rows add 50 + 8 * 25 = 250, slightly under
            // 255 because each step rounds down.
            const std::int32_t w = SoftOutlineWeight(strength, a, d, normaliser);
            for (std::int32_t r = 0; r < glyph.height; ++r) {
                std::uint8_t* dst = out + (r + a + dy) * pitch + a + dx;
                const std::uint8_t* src = glyph.bits + r * glyph.pitch;
                if (mmx) {
                    AccumulateRowMmx(dst, src, glyph.width, w);
                } else {
                    AccumulateRowPlain(dst, src, glyph.width, w);
                }
            }
        }
    }
    Replace(glyph, out, pitch, outWidth, outHeight);
    glyph.x -= a;
    glyph.y -= a;
    return true;
}
