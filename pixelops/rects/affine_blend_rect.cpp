// AffineBlendRect and AffineBlendRectMatrix (words 11 and 12): the destination parallelogram is
// scanned row by row; each row's run walks the source in 16.16 fixed point through an affine
// row kernel, or a stretched one when the mapping keeps source rows horizontal.
#include "pixelops/interfaces/pixel_op_words.h"
#include "pixelops/kernels/pixel_math.h"
#include "pixelops/rects/rect_operations.h"
#include "pixelops/rects/rect_support.h"

namespace pixelops {

namespace {

constexpr std::int64_t kOne = 65536;
// Half a pixel. Whole numbers are pixel centres, so a pixel's outer edge lies kHalf before its
// centre; nearest sampling adds the same half so that a later shift by 16 rounds.
constexpr std::int64_t kHalf = 0x8000;
// Source edges stay below this so that their 16.16 forms fit 32 bits.
constexpr std::int64_t kFixedLimit = 32767;

// The words and flags must agree: Kernel reads the flags to pick the argument list with which the
// slot is called. It takes stretchWord when dv is 0 and affineWord otherwise, so both are kept.
struct AffineChoice {
    int affineWord;   // 0: no pixel work (BlendNone, or opacity 0)
    int stretchWord;  // for mappings that keep source rows horizontal
    bool opacity;
    bool bilinear;
};

// The affine kernel that applies a stretched kernel's pixel rule along a slanted walk.
int AffineWordOf(int stretchWord) {
    // Each row is {stretched word, affine word}. A stretched kernel that ChooseStretchKernel can
    // answer needs a row here to draw along a slanted walk.
    static const int kPairs[][2] = {
        {kWordStretchCopyLine, kWordAffineCopyLine},
        {kWordStretchColorCopyLine, kWordAffineColorCopyLine},
        {kWordBilinearStretchCopyLine, kWordBilinearAffineCopyLine},
        {kWordStretchCopyOpaqueLine, kWordAffineCopyOpaqueLine},
        {kWordStretchConstAlphaBlendLine, kWordAffineConstAlphaBlendLine},
        {kWordBilinearStretchConstAlphaBlendLine, kWordBilinearAffineConstAlphaBlendLine},
        {kWordStretchConstAlphaBlendLineHoldAlpha, kWordAffineConstAlphaBlendLineHoldAlpha},
        {kWordStretchConstAlphaBlendLineOntoAlpha, kWordAffineConstAlphaBlendLineOntoAlpha},
        {kWordStretchConstAlphaBlendLineOntoAdditiveAlpha,
         kWordAffineConstAlphaBlendLineOntoAdditiveAlpha},
        {kWordStretchAlphaBlendLine, kWordAffineAlphaBlendLine},
        {kWordStretchAlphaBlendLineHoldAlpha, kWordAffineAlphaBlendLineHoldAlpha},
        {kWordStretchAlphaBlendLineOpacity, kWordAffineAlphaBlendLineOpacity},
        {kWordStretchAlphaBlendLineHoldAlphaOpacity, kWordAffineAlphaBlendLineHoldAlphaOpacity},
        {kWordStretchAlphaBlendLineOntoAlpha, kWordAffineAlphaBlendLineOntoAlpha},
        {kWordStretchAlphaBlendLineOntoAdditiveAlpha, kWordAffineAlphaBlendLineOntoAdditiveAlpha},
        {kWordStretchAlphaBlendLineOntoAlphaOpacity, kWordAffineAlphaBlendLineOntoAlphaOpacity},
        {kWordStretchAlphaBlendLineOntoAdditiveAlphaOpacity,
         kWordAffineAlphaBlendLineOntoAdditiveAlphaOpacity},
        {kWordStretchAdditiveAlphaBlendLine, kWordAffineAdditiveAlphaBlendLine},
        {kWordBilinearStretchAdditiveAlphaBlendLine, kWordBilinearAffineAdditiveAlphaBlendLine},
        {kWordStretchAdditiveAlphaBlendLineHoldAlpha, kWordAffineAdditiveAlphaBlendLineHoldAlpha},
        {kWordStretchAdditiveAlphaBlendLineOpacity, kWordAffineAdditiveAlphaBlendLineOpacity},
        {kWordBilinearStretchAdditiveAlphaBlendLineOpacity,
         kWordBilinearAffineAdditiveAlphaBlendLineOpacity},
        {kWordStretchAdditiveAlphaBlendLineHoldAlphaOpacity,
         kWordAffineAdditiveAlphaBlendLineHoldAlphaOpacity},
        {kWordStretchAdditiveAlphaBlendLineOntoAdditiveAlpha,
         kWordAffineAdditiveAlphaBlendLineOntoAdditiveAlpha},
        {kWordStretchAdditiveAlphaBlendLineOntoAdditiveAlphaOpacity,
         kWordAffineAdditiveAlphaBlendLineOntoAdditiveAlphaOpacity},
    };
    for (const auto& pair : kPairs)
        if (pair[0] == stretchWord) return pair[1];
    // 0 is also the mark for no pixel work, so the row loop skips the spans for a word without a
    // pair.
    return 0;
}

// The mode's choice is the stretched operation's; each stretched kernel has its affine twin.
bool ChooseAffineKernels(std::int32_t mode, std::uint32_t opacity, bool hold, bool bilinearType,
                         AffineChoice& c) {
    StretchChoice stretch;
    if (!ChooseStretchKernel(mode, opacity == 255, hold, bilinearType, stretch)) return false;
    c = AffineChoice{AffineWordOf(stretch.word), stretch.word, stretch.opacity, stretch.bilinear};
    // With opacity 0 the call still walks its rows, because the outside fill and the updated
    // rectangle do not depend on the source pixels; only the spans drop out.
    if (opacity == 0) c.affineWord = c.stretchWord = 0;
    return true;
}

// Division in C++ truncates towards zero, which would put positions just left of or above 0 into
// pixel 0. For a = -1, b = 65536 the quotient is 0 with a remainder and differing signs, so the
// answer is -1. b must not be 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}
// Ceiling by way of the floor of the negated value: 98304 / 65536 (1.5) becomes -FloorDiv(-98304,
// 65536) = -(-2) = 2.
std::int64_t CeilDiv(std::int64_t a, std::int64_t b) {
    return -FloorDiv(-a, b);
}

// A point of the parallelogram with the source position that maps to it, all in 16.16.
struct Corner {
    // 64 bits leave room for edge differences multiplied by a 16-bit fraction in CrossRow, and for
    // c[3], which is summed before its range is checked.
    std::int64_t x, y, u, v;
};

// 16.16 of a destination coordinate, or false when it is not a finite number in range.
bool ToFixed(double value, std::int64_t& out) {
    const double scaled = value * 65536.0;
    // Written as a negated test so that NaN, for which both comparisons are false, is refused too.
    // The accepted range is strictly between -32768 and 32768 pixels.
    if (!(scaled > -2147483648.0 && scaled < 2147483648.0)) return false;
    out = static_cast<std::int64_t>(scaled);
    return true;
}

// The value is already scaled to 16.16: a step of two source pixels arrives as 131072.0. The
// negated test refuses NaN and infinities before the cast, which would be undefined for them.
bool FitsStep(double value, std::int32_t& out) {
    if (!(value > -2147483648.0 && value < 2147483648.0)) return false;
    out = static_cast<std::int32_t>(value);
    return true;
}

// Half-open: right and bottom are the first column and row outside.
struct Bounds {
    std::int32_t left, top, right, bottom;
    bool Contains(std::int32_t x, std::int32_t y) const {
        return x >= left && x < right && y >= top && y < bottom;
    }
};

// Everything a row needs.
struct AffineJob {
    Surface* dest;  // held: call
    Surface* src;  // held: call
    AffineChoice choice;
    std::int32_t mode;
    std::uint32_t opacity;
    Bounds sampling;   // nearest samples and the trimming of runs
    // Equal to sampling unless type has bit 0x10; then it is the whole source bitmap, and pixels
    // just outside the source rectangle take part in the interpolation.
    Bounds neighbour;  // bilinear neighbours
    // 16.16 source step for one destination pixel to the right. The mapping is affine, so one pair
    // serves every row.
    std::int32_t du, dv;
    bool apart;  // the destination shares no byte with the source: rows run unguarded

    // No bounds check here: LimitedSample clamps the column and row first.
    Pixel SourcePixel(std::int32_t x, std::int32_t y) const { return *PixelAt(src, x, y); }

    // A bilinear sample whose neighbours are limited to the neighbour bounds.
    Pixel LimitedSample(std::int32_t u, std::int32_t v) const {
        auto col = [&](std::int32_t c) {
            return c < neighbour.left ? neighbour.left
                                      : (c >= neighbour.right ? neighbour.right - 1 : c);
        };
        auto row = [&](std::int32_t r) {
            return r < neighbour.top ? neighbour.top
                                     : (r >= neighbour.bottom ? neighbour.bottom - 1 : r);
        };
        // The shift floors, so negative positions get the column before 0. With columns 0 to 3
        // allowed, u = -0.5 gives columns -1 and 0, both clamped to 0; u = 3.5 gives 3 and 4, both
        // clamped to 3. The edge pixel is then repeated instead of a pixel beyond the bounds being
        // read.
        const std::int32_t c0 = col(u >> 16), c1 = col((u >> 16) + 1);
        const std::int32_t r0 = row(v >> 16), r1 = row((v >> 16) + 1);
        return Bilinear(SourcePixel(c0, r0), SourcePixel(c1, r0), SourcePixel(c0, r1),
                        SourcePixel(c1, r1), WidenFraction(Fraction8(u)),
                        WidenFraction(Fraction8(v)));
    }

    bool NeedsLimiting(std::int32_t u, std::int32_t v) const {
        // Testing the top-left and bottom-right neighbours covers the other two, as the bounds are
        // a rectangle. The second column and row count even when the fraction is 0: with right =
        // 4, u = 3.0 still needs limiting.
        return !neighbour.Contains(u >> 16, v >> 16) ||
               !neighbour.Contains((u >> 16) + 1, (v >> 16) + 1);
    }

    void Kernel(Pixel* dst, std::int32_t count, std::int32_t u, std::int32_t v) const {
        // AffineBilinearSpan may have drawn the whole run itself, leaving nothing for the middle.
        if (count <= 0) return;
        const std::int32_t pitch = src->Pitch();
        // With dv 0 the run stays in one source row, so a stretched kernel can be given the row
        // pointer once instead of stepping v for each pixel.
        if (dv == 0) {
            const std::int32_t y = v >> 16;
            if (choice.bilinear) {
                // The pointers start at column 0 of the bitmap, not at the source rectangle,
                // because u counts from the bitmap's left edge.
                const Pixel* row0 = PixelAt(src, 0, y);
                // Row y + 1 lies within the neighbour bounds: the caller has already taken off the
                // pixels for which NeedsLimiting holds.
                const Pixel* row1 = PixelAt(src, 0, y + 1);
                const std::uint32_t fy = Fraction8(v);
                if (choice.opacity)
                    RowSlot<BilinearStretchKernelOpacity>(choice.stretchWord, apart)(
                        dst, count, row0, row1, fy, u, du, opacity);
                else
                    RowSlot<BilinearStretchKernel>(choice.stretchWord, apart)(dst, count, row0,
                                                                              row1, fy, u, du);
            } else if (choice.opacity) {
                RowSlot<StretchKernelOpacity>(choice.stretchWord, apart)(
                    dst, count, PixelAt(src, 0, y), u, du, opacity);
            } else {
                RowSlot<StretchKernel>(choice.stretchWord, apart)(dst, count, PixelAt(src, 0, y),
                                                                  u, du);
            }
        } else if (choice.opacity) {
            // Slanted walks change rows within the run, so the kernel gets the bitmap's base and
            // pitch together with u and v rather than a row pointer.
            RowSlot<AffineKernelOpacity>(choice.affineWord, apart)(dst, count, src->Bits(), u, v,
                                                                   du, dv, pitch, opacity);
        } else {
            RowSlot<AffineKernel>(choice.affineWord, apart)(dst, count, src->Bits(), u, v, du, dv,
                                                            pitch);
        }
    }

    // Narrows [begin, end) of a run whose first pixel samples (u, v) (pixel centres at whole
    // numbers) to the pixels whose nearest sample lies inside the sampling bounds. Positions
    // stay in 64 bits until then: pixels of a clipped run far outside the source may lie
    // beyond the 16.16 range.
    bool TrimToSource(std::int64_t u, std::int64_t v, std::int32_t& begin,
                      std::int32_t& end) const {
        // Applies the rounding that AffineNearestSpan uses, so a pixel kept here is one the kernel
        // can read. With left = 0, u = -0.5 rounds to column 0 and stays, while anything lower
        // falls to column -1 and goes.
        auto sampled = [&](std::int32_t i) {
            const std::int64_t x = (u + std::int64_t{du} * i + kHalf) >> 16;
            const std::int64_t y = (v + std::int64_t{dv} * i + kHalf) >> 16;
            return x >= sampling.left && x < sampling.right && y >= sampling.top &&
                   y < sampling.bottom;
        };
        while (end > begin && !sampled(end - 1)) --end;
        while (begin < end && !sampled(begin)) ++begin;
        // Checking from the two ends is enough: the samples lie on a straight line and the bounds
        // are a rectangle, so everything between two inside samples is inside as well. False means
        // the run has no usable pixel.
        return begin < end;
    }

    // Nearest sampling rounds half up.
    void AffineNearestSpan(Pixel* dst, std::int32_t count, std::int64_t u, std::int64_t v) const {
        std::int32_t begin = 0, end = count;
        if (!TrimToSource(u, v, begin, end)) return;
        // Adding kHalf here turns the shift by 16 into rounding to the nearest pixel. The casts
        // come after trimming, when the biased position lies below 32767 * 65536 and so fits 32
        // bits.
        Kernel(dst + begin, end - begin,
               static_cast<std::int32_t>(u + std::int64_t{du} * begin + kHalf),
               static_cast<std::int32_t>(v + std::int64_t{dv} * begin + kHalf));
    }

    // Pixels at either end whose 2 x 2 neighbourhood leaves the neighbour bounds are sampled
    // here with their neighbours limited; the middle goes to the kernel.
    void AffineBilinearSpan(Pixel* dst, std::int32_t count, std::int64_t u, std::int64_t v) const {
        std::int32_t begin = 0, end = count;
        // Trimming by the nearest rule lets positions reach half a pixel beyond the outermost
        // centres, which is why the ends may need limited neighbours.
        if (!TrimToSource(u, v, begin, end)) return;
        auto uAt = [&](std::int32_t i) {
            // Meant for indices that survived TrimToSource; the 32-bit cast relies on it. No half
            // is added, unlike in the nearest span, since the fraction itself is the interpolation
            // weight.
            return static_cast<std::int32_t>(u + std::int64_t{du} * i);
        };
        auto vAt = [&](std::int32_t i) {
            return static_cast<std::int32_t>(v + std::int64_t{dv} * i);
        };
        // Once neither end needs limiting, nothing between them does, because the positions run in
        // a straight line through a rectangle. If the run lies along the last source row, this
        // loop uses up all of it.
        while (end > begin && NeedsLimiting(uAt(end - 1), vAt(end - 1))) {
            --end;
            dst[end] = PutBilinearEdge(mode, dst[end], LimitedSample(uAt(end), vAt(end)), opacity);
        }
        while (begin < end && NeedsLimiting(uAt(begin), vAt(begin))) {
            dst[begin] =
                PutBilinearEdge(mode, dst[begin], LimitedSample(uAt(begin), vAt(begin)), opacity);
            ++begin;
        }
        // begin has moved past the pixels drawn above, so u and v are taken again at the new
        // begin.
        Kernel(dst + begin, end - begin, uAt(begin), vAt(begin));
    }
};

void FillRow(Surface* dest, std::int32_t y, std::int32_t from, std::int32_t to, bool hold,
             std::uint32_t colour) {
    if (from >= to) return;
    Slot<ValueKernel>(hold ? kWordFillColorLine : kWordFillArgbLine)(PixelAt(dest, from, y),
                                                                     to - from, colour);
}

// The sampled source rectangle: the given one, which must lie inside the source, or the whole
// source. 0 when it is usable, else the word's answer.
std::int32_t SourceBounds(Surface* src, const RECT* srcRect, Bounds& source) {
    const std::int32_t srcWidth = src->Width(), srcHeight = src->Height();
    source = Bounds{0, 0, srcWidth, srcHeight};
    if (srcRect) {
        // An empty or reversed rectangle is refused here, not treated as a mirror; mirroring comes
        // from the order of the destination points.
        if (srcRect->right <= srcRect->left || srcRect->bottom <= srcRect->top ||
            srcRect->left < 0 || srcRect->top < 0 || srcRect->right > srcWidth ||
            srcRect->bottom > srcHeight)
            return kAffineBadSourceRect;
        source = Bounds{srcRect->left, srcRect->top, srcRect->right, srcRect->bottom};
    } else if (srcWidth <= 0 || srcHeight <= 0) {
        return kAffineBadSourceRect;
    }
    // Left and top need no test, being at least 0 and below right and bottom. The largest edge
    // accepted is 32767, whose 16.16 form 2147418112 is still below 2^31.
    if (source.right > kFixedLimit || source.bottom > kFixedLimit) return kRectRefused;
    return 0;
}

// The given clip rectangle within the destination bitmap, or the whole bitmap.
Bounds ClipArea(Surface* dest, const RECT* clip) {
    // The result may be empty or reversed: a clip from 10 to 20 on a bitmap 5 wide gives left 10
    // and right 5. The caller must test for that before using it.
    Bounds area = {0, 0, dest->Width(), dest->Height()};
    if (clip) {
        if (clip->left > area.left) area.left = clip->left;
        if (clip->top > area.top) area.top = clip->top;
        if (clip->right < area.right) area.right = clip->right;
        if (clip->bottom < area.bottom) area.bottom = clip->bottom;
    }
    return area;
}

// The parallelogram's corners, with the outer source edges at them; c[3] is opposite c[0].
bool PlaceCorners(const AffineBlendPoints* points, const Bounds& source, Corner c[4]) {
    // Moves the edges half a pixel out from the centres: columns 0 to 3 (right = 4) span -0.5 to
    // 3.5, that is L = -32768 and R = 229376.
    const std::int64_t L = source.left * kOne - kHalf, T = source.top * kOne - kHalf;
    const std::int64_t R = source.right * kOne - kHalf, B = source.bottom * kOne - kHalf;
    if (!ToFixed(points->x0, c[0].x) || !ToFixed(points->y0, c[0].y) ||
        !ToFixed(points->x1, c[1].x) || !ToFixed(points->y1, c[1].y) ||
        !ToFixed(points->x2, c[2].x) || !ToFixed(points->y2, c[2].y))
        return false;
    // The fourth corner follows from the other three, so each of them can be in range while it is
    // not; hence the separate test below.
    c[3].x = c[1].x + c[2].x - c[0].x;
    c[3].y = c[1].y + c[2].y - c[0].y;
    if (c[3].x <= -(kOne << 15) || c[3].x >= (kOne << 15) || c[3].y <= -(kOne << 15) ||
        c[3].y >= (kOne << 15))
        return false;
    c[0].u = L, c[0].v = T;
    c[1].u = R, c[1].v = T;
    c[2].u = L, c[2].v = B;
    c[3].u = R, c[3].v = B;
    return true;
}

// The source step per destination pixel along a row. Coincident or collinear corners span no
// area: no step exists.
bool SourceSteps(const Corner c[4], std::int32_t& stepU, std::int32_t& stepV) {
    const std::int64_t L = c[0].u, T = c[0].v, R = c[3].u, B = c[3].v;
    const double ax = static_cast<double>(c[1].x - c[0].x);
    const double ay = static_cast<double>(c[1].y - c[0].y);
    const double bx = static_cast<double>(c[2].x - c[0].x);
    const double by = static_cast<double>(c[2].y - c[0].y);
    // Twice the signed area of the triangle c[0], c[1], c[2]. Refusing 0 also guarantees that the
    // divisors in the first two branches below are not 0.
    if (ax * by - bx * ay == 0.0) return false;
    double du, dv;
    // The top edge is level, so a row moves along u alone, and the exact 0 in dv selects the
    // stretched kernels. A source 4 wide drawn 8 wide gives du = 262144 / 8 = 32768, half a source
    // pixel. This case must be split off because ay is 0 and the general form divides by it.
    if (c[0].y == c[1].y) {
        du = static_cast<double>(R - L) / (ax / 65536.0);
        dv = 0.0;
    } else if (c[0].y == c[2].y) {
        du = 0.0;
        dv = static_cast<double>(B - T) / (bx / 65536.0);
    } else {
        // Solves for the mix of both edges that moves one pixel right with no change in y. For a
        // 10 x 10 source with edges (10, 10) and (-10, 10), k = 1 + 1 = 2, so du is 10 / 10 / 2 =
        // 0.5 and dv is -10 / 10 / 2 = -0.5 source pixels, or 32768 and -32768.
        const double k = ax / ay - bx / by;
        // Rounding in the two quotients can make k 0 although the area test passed.
        if (k == 0.0) return false;
        dv = static_cast<double>(T - B) / (by / 65536.0) / k;
        du = static_cast<double>(R - L) / (ay / 65536.0) / k;
    }
    return FitsStep(du, stepU) && FitsStep(dv, stepV);
}

// The leftmost and rightmost points where the scan line crosses the parallelogram's edges, or
// false when it misses them.
inline bool CrossRow(const Corner* const corners[4], std::int64_t scan, Corner& left,
                     Corner& right) {
    bool crossed = false;
    for (int e = 0; e < 4; ++e) {
        const Corner& a = *corners[e];
        // The mask closes the outline: the edge after the last corner leads back to the first. It
        // needs the corners in outline order, not in c's order.
        const Corner& b = *corners[(e + 1) & 3];
        Corner hits[2];
        int count = 0;
        // A level edge has no single crossing and would divide by 0 below. If it lies on the scan
        // line, both its ends count.
        if (a.y == b.y) {
            if (a.y == scan) {
                hits[count++] = a;
                hits[count++] = b;
            }
        } else if ((scan >= a.y && scan <= b.y) || (scan >= b.y && scan <= a.y)) {
            // Fraction of the edge, from 0 to 65536. For an edge from y = 0 to 4 and a scan at y =
            // 1, t is 16384, so an x running from 0 to 8 crosses at 2. A corner shared by two
            // edges is hit twice, which leaves the minimum and maximum unchanged.
            const std::int64_t t = (scan - a.y) * kOne / (b.y - a.y);
            hits[count++] = Corner{a.x + (b.x - a.x) * t / kOne, scan,
                                   a.u + (b.u - a.u) * t / kOne, a.v + (b.v - a.v) * t / kOne};
        }
        for (int h = 0; h < count; ++h) {
            // The whole corner is copied, so the source position stays paired with the x it
            // belongs to.
            if (!crossed || hits[h].x < left.x) left = hits[h];
            if (!crossed || hits[h].x > right.x) right = hits[h];
            crossed = true;
        }
    }
    return crossed;
}

// A row's run [first, end) within the clip area, with the source position its first pixel
// samples.
struct RowRun {
    // The defaults make an empty run, which is what a row the scan line misses keeps.
    std::int64_t first = 0, end = 0;
    std::int64_t u = 0, v = 0;
};

inline RowRun RunBetween(const Corner& left, const Corner& right, const AffineJob& job,
                         const Bounds& area) {
    RowRun run;
    // Both ends round up, so a pixel belongs to the run when its centre is at or after the left
    // crossing and before the right one. Crossings at 2.25 and 5.0 give pixels 3 and 4, and a
    // neighbour starting at 5.0 begins with pixel 5 without overlap.
    run.first = CeilDiv(left.x, kOne);
    run.end = CeilDiv(right.x, kOne);
    // Distance from the crossing to the first pixel centre, 0 when it is already on one. For 2.25
    // (147456): (147455 & 0xFFFF) = 16383, and 65535 - 16383 = 49152, or 0.75 of a pixel.
    const std::int64_t toCentre = 0xFFFF - ((left.x - 1) & 0xFFFF);
    run.u = left.u + job.du * toCentre / kOne;
    run.v = left.v + job.dv * toCentre / kOne;
    // The source position must move on by the pixels cut off, or the picture would slide with the
    // clip edge.
    if (run.first < area.left) {
        run.u += job.du * (area.left - run.first);
        run.v += job.dv * (area.left - run.first);
        run.first = area.left;
    }
    // May leave end at or before first when the run lies outside the area; the caller treats that
    // as an empty row.
    if (run.end > area.right) run.end = area.right;
    return run;
}

// The rectangle the drawn runs cover.
struct DrawnBounds {
    bool found = false;
    std::int32_t left = 0, right = 0, top = 0, bottom = 0;

    // Rows must be added from top to bottom: top is taken from the first one and bottom from the
    // latest.
    void Add(std::int32_t y, std::int32_t from, std::int32_t to) {
        if (!found) {
            left = from;
            right = to;
            top = y;
            found = true;
        }
        left = from < left ? from : left;
        right = to > right ? to : right;
        bottom = y + 1;
    }
};

}  // namespace

std::int32_t QMXGL_CALL AffineBlendRect(Surface* dest, Surface* src,
                                        const AffineBlendPoints* points, const RECT* srcRect,
                                        std::int32_t mode, std::int32_t type, std::uint32_t opacity,
                                        std::uint32_t holdDestAlpha, std::uint32_t fillOutside,
                                        std::uint32_t fillColour, const RECT* clip) {
    if (!dest || !src || !points) return kRectRefused;
    // Only the low byte of the opacity and of the two flags counts, so an opacity of 256 means 0
    // and a flag of 0x100 is clear.
    opacity &= 0xFF;
    const bool hold = (holdDestAlpha & 0xFF) != 0;
    const bool fill = (fillOutside & 0xFF) != 0;
    AffineJob job;
    job.dest = dest;
    job.src = src;
    job.mode = mode;
    job.opacity = opacity;
    job.apart = PicturesApart(dest, {src});
    // Any non-zero low type asks for bilinear; whether it is used depends on the kernel found, so
    // later steps read choice.bilinear and not type.
    if (!ChooseAffineKernels(mode, opacity, hold, (type & 15) != 0, job.choice))
        return kRectRefused;

    Bounds source;
    if (const std::int32_t refused = SourceBounds(src, srcRect, source)) return refused;
    job.sampling = source;
    job.neighbour = (type & 0x10) ? Bounds{0, 0, src->Width(), src->Height()} : source;

    const Bounds area = ClipArea(dest, clip);
    if (area.right <= area.left || area.bottom <= area.top) return kRectNothingVisible;

    Corner c[4];
    if (!PlaceCorners(points, source, c)) return kRectRefused;
    if (!SourceSteps(c, job.du, job.dv)) return kRectRefused;

    const Corner* corners[4] = {&c[0], &c[1], &c[3], &c[2]};  // edge order 0 -> 1 -> 3 -> 2 -> 0
    std::int64_t minX = c[0].x, maxX = c[0].x, minY = c[0].y, maxY = c[0].y;
    for (const Corner* corner : corners) {
        minX = corner->x < minX ? corner->x : minX;
        maxX = corner->x > maxX ? corner->x : maxX;
        minY = corner->y < minY ? corner->y : minY;
        maxY = corner->y > maxY ? corner->y : maxY;
    }
    // These answers come before the row loop, so not even the outside fill is drawn. FloorDiv
    // keeps a parallelogram ending at -0.25 out of pixel 0.
    if (FloorDiv(minX, kOne) >= area.right || FloorDiv(maxX, kOne) < area.left ||
        FloorDiv(minY, kOne) >= area.bottom || FloorDiv(maxY, kOne) < area.top)
        return kAffineOutsideClip;

    // A rough row range; CrossRow still decides each row. Truncation of negative values does no
    // harm, as area.top is at least 0 and the clamp follows.
    std::int64_t firstRow = (minY + kHalf) / kOne, lastRow = (maxY + kHalf) / kOne;
    if (firstRow < area.top) firstRow = area.top;
    if (lastRow > area.bottom - 1) lastRow = area.bottom - 1;
    // Happens for a thin strip at the lower edge: with area.bottom 10 and minY 9.6, firstRow is 10
    // and lastRow 9.
    if (firstRow > lastRow) return kRectNothingVisible;

    DrawnBounds drawn;
    // Covers the whole area and not just the scanned rows, because rows above and below the
    // parallelogram need the outside fill as well.
    for (std::int32_t y = area.top; y < area.bottom; ++y) {
        const bool scanned = y >= firstRow && y <= lastRow;
        Corner left{}, right{};
        RowRun run;
        if (scanned && CrossRow(corners, static_cast<std::int64_t>(y) * kOne, left, right))
            run = RunBetween(left, right, job, area);
        if (run.first >= run.end) {
            if (fill) FillRow(dest, y, area.left, area.right, hold, fillColour);
            continue;
        }
        const std::int32_t f = static_cast<std::int32_t>(run.first);
        const std::int32_t n = static_cast<std::int32_t>(run.end - run.first);
        // The fill runs before the span and overlaps the run by one pixel at each end, so that end
        // pixels dropped by trimming show the fill colour and blended ones mix with it. For area 0
        // to 10, f = 3 and n = 4 it covers 0 to 3 and 6 to 9; the run draws 3 to 6.
        if (fill) {
            FillRow(dest, y, area.left, f + 1, hold, fillColour);
            FillRow(dest, y, f + n - 1, area.right, hold, fillColour);
        }
        // Added before the test for pixel work, so a call with opacity 0 still reports the
        // rectangle its runs would cover.
        drawn.Add(y, f, f + n);
        Pixel* pixels = PixelAt(dest, f, y);
        if (job.choice.affineWord == 0) continue;
        if (job.choice.bilinear)
            job.AffineBilinearSpan(pixels, n, run.u, run.v);
        else
            job.AffineNearestSpan(pixels, n, run.u, run.v);
    }
    // With the outside fill each row of the area was written from edge to edge, so the update is
    // the whole area.
    if (fill) {
        SetLastUpdated(area.left, area.top, area.right, area.bottom);
        return kRectDone;
    }
    if (!drawn.found) return kRectCopyNothingVisible;
    SetLastUpdated(drawn.left, drawn.top, drawn.right, drawn.bottom);
    return kRectDone;
}

std::int32_t QMXGL_CALL AffineBlendRectMatrix(Surface* dest, Surface* src, const double* matrix,
                                              const RECT* srcRect, std::int32_t mode,
                                              std::int32_t type, std::uint32_t opacity,
                                              std::uint32_t holdDestAlpha,
                                              std::uint32_t fillOutside, std::uint32_t fillColour,
                                              const RECT* clip) {
    // The source is needed here just for its size; given srcRect but no source, the call goes on
    // and AffineBlendRect refuses it.
    if (!srcRect && !src) return kAffineMatrixNoSource;
    if (!matrix) return kRectRefused;
    const double w = srcRect ? static_cast<double>(srcRect->right) - srcRect->left : src->Width();
    const double h = srcRect ? static_cast<double>(srcRect->bottom) - srcRect->top : src->Height();
    const double* m = matrix;
    // Maps the outer edges (-0.5, -0.5), (w - 0.5, -0.5) and (-0.5, h - 0.5), as AffineBlendRect
    // expects edges and the matrix counts from a pixel centre. The identity with w = 4, h = 3
    // gives (-0.5, -0.5), (3.5, -0.5), (-0.5, 2.5); its runs then cover pixels 0 to 3, and pixel 0
    // samples source column 0.
    const AffineBlendPoints points = {
        m[4] - (m[0] + m[2]) / 2,           m[5] - (m[1] + m[3]) / 2,
        (w - 0.5) * m[0] - m[2] / 2 + m[4], (w - 0.5) * m[1] - m[3] / 2 + m[5],
        (h - 0.5) * m[2] - m[0] / 2 + m[4], (h - 0.5) * m[3] - m[1] / 2 + m[5],
    };
    return AffineBlendRect(dest, src, &points, srcRect, mode, type, opacity, holdDestAlpha,
                           fillOutside, fillColour, clip);
}

}  // namespace pixelops
