// Moving cells: displaced cells (54-59, 63, 66, 67), rotated cells (60-62) and falling blocks
// (64, 65). Every product of a displacement or a rotation is taken in 64 bits: on a
// screen-sized picture sin x (dx x 256) and its kin pass 2^31 long before the edge.
#include <algorithm>
#include <cstdint>

#include "effects/transitions/transition_families.h"
#include "effects/transitions/transition_random.h"
#include "graphics/compose/math_tables.h"

namespace {

using transition_pieces::Draw;
using transition_pieces::Root;

// A landing point, worked out in 64 bits, back in the primitives' 32.
std::int32_t Narrow(std::int64_t v) { return static_cast<std::int32_t>(v); }

struct CellGeometry {
    std::int32_t w, h, p;
    std::int64_t remaining;  // R
    const std::uint8_t* table;
    const std::int32_t* cosine;  // null without MathTables

    std::int64_t T(std::int64_t i) const { return table[static_cast<std::uint32_t>(i) & 255]; }
    std::int64_t Cos(std::int32_t k) const { return cosine[k & 511]; }
    std::int64_t Sin(std::int32_t k) const { return cosine[(k - 128) & 511]; }
    std::int32_t Turn() const { return 2 * (256 - p); }
};

struct Ray {
    std::int64_t dx, dy, len, nx, ny;
};

// floor(sqrt(value)) for value >= 0, walked from a root near it. Along a row of cells the
// truncated length of the next cell's ray differs from the last one's by at most the cell
// width, so a few steps replace a square root.
std::int64_t RootFrom(std::int64_t guess, std::int64_t value) {
    while (guess * guess > value) --guess;
    while ((guess + 1) * (guess + 1) <= value) ++guess;
    return guess;
}

// n / d for d > 0, truncated toward zero; in 32 bits when both fit, which is every cell of a
// picture narrower than 2^23 pixels (a 64-bit division is a library call here).
std::int64_t Quotient(std::int64_t n, std::int64_t d) {
    if (n == static_cast<std::int32_t>(n) && d == static_cast<std::int32_t>(d))
        return static_cast<std::int32_t>(n) / static_cast<std::int32_t>(d);
    return n / d;
}

// Below this R the explosion's products fit 32 bits: the unit vector's parts are at most 256
// (the truncated ray length is at least each part of the ray) and the table's bytes 255.
constexpr std::int64_t kNarrowExplosionRemaining = INT32_MAX / (256 * 255);

// The offset of routine 55 (and 56, 57): pushed out along the ray by a random share of R. On a
// screen-sized picture the products are taken in 32 bits, with the same results: a 64-bit
// product is three multiplications here, and the routines take two for every 2 x 2 cell.
void Explosion(const CellGeometry& g, const Ray& r, std::int32_t cx, std::int32_t k,
               std::int64_t* ox, std::int64_t* oy) {
    if (g.remaining < kNarrowExplosionRemaining) {
        const auto remaining = static_cast<std::int32_t>(g.remaining);
        *ox = (static_cast<std::int32_t>(r.nx) * static_cast<std::int32_t>(g.T(26 * k + cx)) *
               remaining) >> 16;
        *oy = (static_cast<std::int32_t>(g.T(1 + 38 * k + cx)) * static_cast<std::int32_t>(r.ny) *
               remaining) >> 16;
        return;
    }
    *ox = (r.nx * g.T(26 * k + cx) * g.remaining) >> 16;
    *oy = (g.T(1 + 38 * k + cx) * r.ny * g.remaining) >> 16;
}

// The cell corner turned about the centre by the turn of progress p.
void Turned(const CellGeometry& g, const Ray& r, std::int64_t* tx, std::int64_t* ty) {
    const std::int32_t theta = g.Turn();
    *tx = ((g.Cos(theta) * r.dx) >> 16) - ((r.dy * g.Sin(theta)) >> 16);
    *ty = ((r.dy * g.Cos(theta)) >> 16) + ((g.Sin(theta) * r.dx) >> 16);
}

constexpr std::int32_t CellWidth(std::int32_t index) {
    return index == 56 || index == 60 ? 2 : index == 62 ? 8 : 4;
}
constexpr std::int32_t CellHeight(std::int32_t index) {
    return (index >= 54 && index <= 59 && index != 56) ? 2 : CellWidth(index);
}

// One routine's cells, row by row. Each routine works out only what its offset reads: the
// ray's length for 55-58 and 63, its unit vector for 55-57 and 63.
template <std::int32_t kIndex>
void DrawCells(RoutineCanvas& c, const CellGeometry& g, std::int32_t x, std::int32_t y) {
    constexpr std::int32_t cw = CellWidth(kIndex), ch = CellHeight(kIndex);
    constexpr bool kLength = (kIndex >= 55 && kIndex <= 58) || kIndex == 63;
    constexpr bool kUnit = kLength && kIndex != 58;
    const std::int32_t theta = g.Turn();
    for (std::int32_t cy = 0; cy < g.h; cy += ch) {
        Ray r = {0, cy - g.h / 2, 0, 0, 0};
        for (std::int32_t cx = 0; cx < g.w; cx += cw) {
            const RECT cell = {cx, cy, cx + std::min(cw, g.w - cx), cy + std::min(ch, g.h - cy)};
            r.dx = cx - g.w / 2;
            if constexpr (kLength) {
                const std::int64_t square = r.dx * r.dx + r.dy * r.dy;
                r.len = cx == 0 ? Root(square) : RootFrom(r.len, square);
            }
            if constexpr (kUnit) {
                r.nx = r.len ? Quotient(r.dx * 256, r.len) : r.dx;
                r.ny = r.len ? Quotient(r.dy * 256, r.len) : r.dy;
            }
            std::int64_t ox = 0, oy = 0;
            std::int64_t px = x + cx, py = y + cy;  // where the cell lands before its offset
            if constexpr (kIndex == 54) {
                ox = (g.remaining * g.T(cx + cy)) >> 8;
                oy = (g.remaining * g.T(cx + cy + 1)) >> 8;
            } else if constexpr (kIndex == 55 || kIndex == 56) {
                Explosion(g, r, cx, cy / 2, &ox, &oy);
            } else if constexpr (kIndex == 57) {
                Explosion(g, r, cx, cy / 2, &ox, &oy);
                const std::int32_t phi = (-2 * g.p) & 511;
                ox = (ox * g.Cos(phi)) >> 16;
                oy = (oy * g.Sin(phi)) >> 16;
            } else if constexpr (kIndex == 58) {
                std::int64_t ux = r.dx, uy = r.dy;
                if (r.len) {
                    ux = Quotient((g.Sin(theta) * (r.dx * 256)) >> 16, r.len);
                    uy = Quotient((g.Cos(theta) * (r.dy * 256)) >> 16, r.len);
                }
                ox = (ux * g.remaining) >> 8;
                oy = (uy * g.remaining) >> 8;
            } else if constexpr (kIndex == 59) {
                ox = ((r.dx * g.Cos((theta >> 2) & 511)) * g.remaining) >> 24;
                oy = ((r.dy * g.Sin(theta)) * g.remaining) >> 24;
            } else if constexpr (kIndex >= 60 && kIndex <= 63) {
                std::int64_t tx, ty;
                Turned(g, r, &tx, &ty);
                px = x + g.w / 2 + tx;
                py = y + g.h / 2 + ty;
                if constexpr (kIndex == 63) {
                    const std::int32_t k = cy / 4;
                    ox = (((r.nx * g.T(52 * k + cx) * g.remaining) >> 16) * g.Cos(theta)) >> 16;
                    oy = (((r.ny * g.T(1 + 76 * k + cx) * g.remaining) >> 16) * g.Sin(theta)) >>
                         16;
                }
            } else if constexpr (kIndex == 66) {
                const std::int32_t k = cy >> 2;
                const std::int64_t d = (g.p >> 1) + 1;
                ox = Quotient(g.T(13 * k + (cx >> 2)) - 128, d);
                oy = Quotient(g.T(19 * k + (cx >> 2)) - 128, d);
            } else if constexpr (kIndex == 67) {
                const std::int32_t k = cy >> 2;
                ox = ((256 - g.p) * (g.T(13 * k + (cx >> 2)) - 128)) >> 11;
                oy = ((256 - g.p) * g.T(19 * k + (cx >> 2))) >> 11;
            }
            Draw(c, cell, Narrow(px + ox), Narrow(py + oy));
        }
    }
}

void FallingBlocks(RoutineCanvas& c, const CellGeometry& g, std::int32_t block, std::int32_t x,
                   std::int32_t y) {
    for (std::int32_t cy = 0; cy < g.h; cy += block)
        for (std::int32_t cx = 0; cx < g.w; cx += block) {
            const std::int32_t k = cy / block;
            std::int32_t n;
            if (block == 8)
                n = ((g.p + static_cast<std::int32_t>(g.T(104 * k + (cx >> 3)) >> 1)) >> 4) - 8;
            else
                n = ((g.p + static_cast<std::int32_t>(g.T(208 * k + (cx >> 3)) >> 1)) >> 3) - 16;
            if (n <= 0) continue;
            n = std::min(n, block);
            Draw(c, RECT{cx, cy, cx + std::min(block, g.w - cx), cy + std::min(n, g.h - cy)},
                 x + cx, y + cy + block - n);
        }
}

template <std::int32_t kIndex>
std::int32_t Routine(Surface* destination, Surface* source, std::int32_t p, std::int32_t x,
                     std::int32_t y, std::int32_t mode, ScreenDevice* device) {
    constexpr bool kUsesTable = (kIndex >= 54 && kIndex <= 57) || kIndex >= 63;
    if (kUsesTable && !EnsureTransitionRandomTable()) return 1;
    RoutineCanvas c;
    std::int32_t result;
    if (!c.Begin(destination, source, p, x, y, mode, device, &result)) return result;
    CellGeometry g;
    g.w = c.SourceWidth();
    g.h = c.SourceHeight();
    g.p = p;
    g.remaining = static_cast<std::int64_t>(g.w + g.h) - ((static_cast<std::int64_t>(g.w + g.h) * p) >> 8);
    g.table = TransitionRandomTable();
    g.cosine = g_mathTables ? g_mathTables->CosFixed() : nullptr;
    if (kIndex >= 57 && kIndex <= 63 && !g.cosine) return 1;
    if constexpr (kIndex == 64 || kIndex == 65)
        FallingBlocks(c, g, kIndex == 64 ? 8 : 16, x, y);
    else
        DrawCells<kIndex>(c, g, x, y);
    return 0;
}

}  // namespace

TransitionRoutineFunc CellRoutine(std::int32_t index) {
    switch (index) {
        case 54: return &Routine<54>;
        case 55: return &Routine<55>;
        case 56: return &Routine<56>;
        case 57: return &Routine<57>;
        case 58: return &Routine<58>;
        case 59: return &Routine<59>;
        case 60: return &Routine<60>;
        case 61: return &Routine<61>;
        case 62: return &Routine<62>;
        case 63: return &Routine<63>;
        case 64: return &Routine<64>;
        case 65: return &Routine<65>;
        case 66: return &Routine<66>;
        case 67: return &Routine<67>;
        default: return nullptr;
    }
}
