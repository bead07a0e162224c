// The pieces of the sine stretches (2, 3) and row waves (23-26), from their descriptions: a
// stretched piece is drawn at its size, the others as they are.
#pragma once

#include <windows.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "graphics/compose/math_tables.h"

namespace transtest {

// rect is the part taken from the source, and x, y is where its top left corner lands. size is the
// drawn size and counts only when stretched is set.
struct WavePiece {
    bool stretched;
    RECT rect;
    SIZE size;
    std::int32_t x, y;
};

// Needs g_mathTables to be set. Each piece has a destination row or column of its own, so no two
// overlap.
inline std::vector<WavePiece> WaveModel(std::int32_t routine, std::int32_t w, std::int32_t h,
                                        std::int32_t p, std::int32_t x0, std::int32_t y0) {
    const std::int32_t* cos = g_mathTables->CosFixed();
    std::vector<WavePiece> out;
    if (routine == 2 || routine == 3) {
        const std::int32_t lines = routine == 2 ? h : w;
        for (std::int32_t i = 0; i < lines; ++i) {
            // Runs from -128 towards 128, half a turn of 512, so the cosine climbs from 0 to its
            // peak at the middle line and falls again. The mask turns -128 into index 384.
            const std::int32_t angle = static_cast<std::int32_t>((256LL * i) / lines - 128) & 511;
            const double f = 2.0 * cos[angle] * ((256 - p) / 256.0) / 65536.0 + 1.0;
            if (routine == 2) {
                // Half the growth goes to the left. For w = 16, p = 128 and the peak, f is 2, the
                // width 32 and the shift 8.
                const auto shift = static_cast<std::int32_t>((f - 1) * (w / 2));
                const auto width = static_cast<LONG>(f * w);
                if (width > 0) out.push_back({true, {0, i, w, i + 1}, {width, 1}, x0 - shift, y0 + i});
            } else {
                const auto shift = static_cast<std::int32_t>((f - 1) * (h / 2));
                const auto height = static_cast<LONG>(f * h);
                if (height > 0) out.push_back({true, {i, 0, i + 1, h}, {1, height}, x0 + i, y0 - shift});
            }
        }
        return out;
    }
    for (std::int32_t r = 0; r < h; ++r) {
        double o;
        switch (routine) {
            // One period is 512 rows.
            case 23: o = cos[r & 511] * (255.0 - p) * 2; break;
            case 24: o = cos[(r + 256) & 511] * (255.0 - p) * 2; break;
            // Eight entries per row shorten the period to 64 rows, with half the swing.
            case 25: o = cos[(8 * r) & 511] * (255.0 - p); break;
            default: o = cos[(8 * r + 256) & 511] * (255.0 - p); break;
        }
        // Rounds down, so an offset of -0.5 becomes -1 and not 0.
        out.push_back({false, {0, r, w, r + 1}, {0, 0},
                       x0 + static_cast<std::int32_t>(std::floor(o / 65536.0)), y0 + r});
    }
    return out;
}

}  // namespace transtest
