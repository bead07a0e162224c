// Dissolves: row jitter (4), cell shimmer (5), random cell dissolves (6-10), the radial dissolve
// (20) and the spiral dissolves (45-52). The random ones draw from TransitionRandom, one value
// per row or cell (and two more for an unsettled shimmer cell) whether or not it is drawn.
#include <algorithm>

#include "effects/transitions/transition_families.h"
#include "effects/transitions/transition_random.h"

namespace {

using transition_pieces::Draw;
using transition_pieces::Root;

std::int32_t RandomByte() { return static_cast<std::int32_t>(TransitionRandom().Next() & 0xFF); }

// Calls visit(cx, cy, cell rectangle) for every cell, rows of cells outer.
template <class Visit>
void ForEachCell(RoutineCanvas& c, std::int32_t cw, std::int32_t ch, Visit visit) {
    const std::int32_t w = c.SourceWidth(), h = c.SourceHeight();
    // Cells at the right and bottom edges are cut to the picture: at width 10 with 4-pixel cells
    // the last one is 2 wide.
    for (std::int32_t cy = 0; cy < h; cy += ch)
        for (std::int32_t cx = 0; cx < w; cx += cw)
            visit(cx, cy, RECT{cx, cy, cx + std::min(cw, w - cx), cy + std::min(ch, h - cy)});
}

void RowJitter(RoutineCanvas& c, std::int32_t p, std::int32_t x, std::int32_t y) {
    const std::int32_t w = c.SourceWidth(), h = c.SourceHeight();
    // The width of the jitter shrinks as p grows: p = 156 gives s = 100 and offsets of -50 to 49,
    // p = 255 gives only 0. s is a divisor below, so p must be under 256 here.
    const std::uint32_t s = static_cast<std::uint32_t>(256 - p);
    for (std::int32_t row = 0; row < h; ++row) {
        const std::int32_t ox =
            static_cast<std::int32_t>(TransitionRandom().Next() % s) - static_cast<std::int32_t>(s >> 1);
        Draw(c, RECT{0, row, w, row + 1}, x + ox, y + row);
    }
}

// A cell settles with a chance of (p + 1) in 256. Until then its place is filled from source
// pixels a little to the right and below, so the cell itself never moves and leaves no hole.
void Shimmer(RoutineCanvas& c, std::int32_t p, std::int32_t x, std::int32_t y) {
    const std::uint32_t range = p < 128 ? 10 : p < 200 ? 6 : p < 230 ? 4 : 2;
    const std::int32_t w = c.SourceWidth(), h = c.SourceHeight();
    ForEachCell(c, 4, 2, [&](std::int32_t cx, std::int32_t cy, RECT cell) {
        if (RandomByte() <= p) {
            Draw(c, cell, x + cx, y + cy);
            return;
        }
        std::int32_t ox = static_cast<std::int32_t>(TransitionRandom().Next() % range);
        std::int32_t oy = static_cast<std::int32_t>(TransitionRandom().Next() % range);
        // A shift that would read past the source edge is dropped for that axis alone: at w = 100,
        // cx = 92 and ox = 5 a 4-wide cell would end at 101, so ox becomes 0.
        if (cx + ox + (cell.right - cell.left) > w) ox = 0;
        if (cy + oy + (cell.bottom - cell.top) > h) oy = 0;
        Draw(c, RECT{cell.left + ox, cell.top + oy, cell.right + ox, cell.bottom + oy}, x + cx,
             y + cy);
    });
}

void CellDissolve(RoutineCanvas& c, std::int32_t index, std::int32_t p, std::int32_t x,
                  std::int32_t y) {
    const std::int32_t w = c.SourceWidth(), h = c.SourceHeight();
    ForEachCell(c, 4, 2, [&](std::int32_t cx, std::int32_t cy, RECT cell) {
        // Index 6 treats all cells alike; 7 starts from the top, 8 from the bottom, 9 from the
        // left and the default from the right. With h = 200 and p = 64, index 7 gives row 0 a
        // threshold of 254 + 128 - 256 = 126, about half its cells, and row 100 gets -2, which no
        // random byte can meet.
        std::int32_t threshold;
        switch (index) {
            case 6: threshold = p; break;
            case 7: threshold = 256 * (h - 1 - cy) / h + 2 * p - 256; break;
            case 8: threshold = cy * 256 / h + 2 * p - 256; break;
            case 9: threshold = 256 * (w - 1 - cx) / w + 2 * p - 256; break;
            default: threshold = cx * 256 / w + 2 * p - 256; break;
        }
        if (RandomByte() <= threshold) Draw(c, cell, x + cx, y + cy);
    });
}

// Distances are doubled so that the centre stays exact for odd sizes. At 320 x 240 and p = 128
// reach is 280: the cell at the centre is always drawn, one at doubled distance 100 passes for
// bytes up to 180, and the top left corner at 400 never does.
void RadialDissolve(RoutineCanvas& c, std::int32_t p, std::int32_t x, std::int32_t y) {
    const std::int32_t w = c.SourceWidth(), h = c.SourceHeight();
    const std::int32_t reach = p * (w + h) >> 8;
    ForEachCell(c, 2, 2, [&](std::int32_t cx, std::int32_t cy, RECT cell) {
        const std::int64_t ry = 2 * cy - h, rx = 2 * cx - w;
        const std::int32_t b = RandomByte();
        if (reach - Root(ry * ry + rx * rx) >= b) Draw(c, cell, x + cx, y + cy);
    });
}

// Each entry is the step at which that cell of a 4 x 4 block appears, clockwise from the top left
// corner to the middle.
constexpr std::uint8_t kSpiralInward[4][4] = {
    {0, 1, 2, 3}, {11, 12, 13, 4}, {10, 15, 14, 5}, {9, 8, 7, 6}};
// The same turn from the middle out, ending at the bottom left.
constexpr std::uint8_t kSpiralOutward[4][4] = {
    {6, 7, 8, 9}, {5, 0, 1, 10}, {4, 3, 2, 11}, {15, 14, 13, 12}};

// Neighbouring cells of a row that are due go out as one piece: the same pixels as one piece a
// cell, without a call per pixel for the one-pixel cells.
void Spiral(RoutineCanvas& c, std::int32_t cell, bool inward, std::int32_t p, std::int32_t x,
            std::int32_t y) {
    const auto& order = inward ? kSpiralInward : kSpiralOutward;
    // One step lasts 16 of progress: p = 40 gives step 2, so entries 0 to 2 are due, 3 cells of
    // each full block. From p = 240 on all are.
    const std::int32_t step = p >> 4;
    const std::int32_t w = c.SourceWidth(), h = c.SourceHeight();
    for (std::int32_t cy = 0; cy < h; cy += cell) {
        const std::uint8_t* row = order[(cy / cell) & 3];
        const std::int32_t bottom = cy + std::min(cell, h - cy);
        std::int32_t start = -1;
        for (std::int32_t cx = 0; cx < w; cx += cell) {
            const bool due = step >= row[(cx / cell) & 3];
            if (due && start < 0) start = cx;
            if (!due && start >= 0) {
                Draw(c, RECT{start, cy, cx, bottom}, x + start, y + cy);
                start = -1;
            }
        }
        // A run that reaches the right edge meets no undue cell to close it, so it is drawn here,
        // ending at w even when the last cell is a partial one.
        if (start >= 0) Draw(c, RECT{start, cy, w, bottom}, x + start, y + cy);
    }
}

// The index is a template argument because the routine's parameters have no place for it.
template <std::int32_t kIndex>
std::int32_t Routine(Surface* destination, Surface* source, std::int32_t p, std::int32_t x,
                     std::int32_t y, std::int32_t mode, ScreenDevice* device) {
    RoutineCanvas c;
    std::int32_t result;
    if (!c.Begin(destination, source, p, x, y, mode, device, &result)) return result;
    if (kIndex == 4) RowJitter(c, p, x, y);
    if (kIndex == 5) Shimmer(c, p, x, y);
    if (kIndex >= 6 && kIndex <= 10) CellDissolve(c, kIndex, p, x, y);
    if (kIndex == 20) RadialDissolve(c, p, x, y);
    // Cell sizes double with each pair of indices: 45 and 46 use 1 pixel, 51 and 52 use 8. Odd
    // indices run inward, even ones outward.
    if (kIndex >= 45 && kIndex <= 52)
        Spiral(c, 1 << ((kIndex - 45) / 2), kIndex % 2 == 1, p, x, y);
    return 0;
}

}  // namespace

// The cases must match the ranges tested in Routine: an index added only here would draw nothing
// and still answer 0.
TransitionRoutineFunc DissolveRoutine(std::int32_t index) {
    switch (index) {
        case 4: return &Routine<4>;
        case 5: return &Routine<5>;
        case 6: return &Routine<6>;
        case 7: return &Routine<7>;
        case 8: return &Routine<8>;
        case 9: return &Routine<9>;
        case 10: return &Routine<10>;
        case 20: return &Routine<20>;
        case 45: return &Routine<45>;
        case 46: return &Routine<46>;
        case 47: return &Routine<47>;
        case 48: return &Routine<48>;
        case 49: return &Routine<49>;
        case 50: return &Routine<50>;
        case 51: return &Routine<51>;
        case 52: return &Routine<52>;
        default: return nullptr;
    }
}
