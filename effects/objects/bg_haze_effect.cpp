/*
 * Shifts each row of the background diagonally by an amount from a periodic table, which makes the
 * picture shimmer. Setup builds the table from the wave text and reads the lengths before it takes
 * the cache, then joins the scheduler. DrawAt receives the time and the envelope's strength, turns
 * the time into a starting entry and walks the table row by row. Moving that start with time is
 * what makes the waves travel.
 */
#include "effects/objects/bg_haze_effect.h"

#include <limits>
#include <new>

#include "effects/interfaces/effect_word_resolver.h"
#include "framework/files/shift_jis.h"
#include "framework/util/arg_tokenizer.h"
#include "graphics/compose/math_tables.h"
#include "graphics/image/image.h"
#include "graphics/sprites/canvas.h"

namespace {

// The number of "(" in the text; a lead byte takes the byte after it along, unless that is the
// terminator.
std::int64_t CountTriples(const char* text) {
    std::int64_t count = 0;
    for (const char* p = text; *p; ++p) {
        if (IsShiftJisLeadByte(static_cast<unsigned char>(*p))) {
            // A lead byte just before the terminator has no partner; stepping over it would carry
            // the loop past the end of the text.
            if (p[1] == 0) break;
            ++p;
        } else if (*p == '(') {
            ++count;
        }
    }
    return count;
}

// (f x j x 512 / N) mod 512 as the integer division gives it (towards zero), without forming
// the product: only f x j mod N decides it.
std::int64_t EntryAngle(std::int64_t f, std::int64_t j, std::int64_t n) {
    const bool negative = f < 0;
    // Reducing f first keeps the product with j, which is below n, within 64 bits. For f = 3, j =
    // 5, n = 8 the remainder is 7 and the angle 448, the same as 960 mod 512; f = -3 gives -448.
    const std::int64_t magnitude = (negative ? -f : f) % n * j % n;
    const std::int64_t angle = magnitude * 512 / n;
    return negative ? -angle : angle;
}

std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
    // The limit is compared with b moved to the other side, so the test itself cannot overflow.
    if (b > 0 && a > std::numeric_limits<std::int64_t>::max() - b)
        return std::numeric_limits<std::int64_t>::max();
    if (b < 0 && a < std::numeric_limits<std::int64_t>::min() - b)
        return std::numeric_limits<std::int64_t>::min();
    return a + b;
}

}  // namespace

std::int32_t BuildHazeTable(const char* text, std::int32_t n, std::vector<std::int32_t>* out) {
    if (!text || n <= 0 || !g_mathTables || !g_mathTables->CosFixed()) return 2;
    const std::int64_t count = CountTriples(text);
    if (count == 0) return 2;
    std::vector<std::int64_t> sums;
    std::vector<std::int32_t> table;
    // Both buffers get their full size here, so a length too large for memory ends as code 2 and
    // the loops below allocate nothing.
    try {
        sums.assign(static_cast<std::size_t>(n), 0);
        table.resize(static_cast<std::size_t>(n));
    } catch (const std::exception&) {
        return 2;
    }
    const std::int32_t* cosine = g_mathTables->CosFixed();
    ArgTokenizer tokens(text);
    for (std::int64_t i = 0; i < count; ++i) {
        // The zeros stand for integers the text does not supply. One tokenizer runs through all
        // the triples, so each triple starts where the last one stopped.
        std::int32_t triple[3] = {0, 0, 0};
        for (std::int32_t& value : triple) {
            tokens.SkipSeparators();
            tokens.ReadInteger(&value);
        }
        const std::int64_t f = triple[0], p = triple[1], a = triple[2];
        for (std::int32_t j = 0; j < n; ++j) {
            // The mask also brings negative angles into the table: -448 becomes 64, and -1 becomes
            // 511.
            const std::int64_t index = (EntryAngle(f, j, n) + p) & 511;
            sums[static_cast<std::size_t>(j)] =
                SaturatingAdd(sums[static_cast<std::size_t>(j)], a * cosine[index]);
        }
    }
    for (std::int32_t j = 0; j < n; ++j) {
        // The division drops the fraction towards zero, but the shift rounds down: for one triple
        // a sum of 98304 gives 1 pixel, and -98304 gives -2.
        const std::int64_t pixels = (sums[static_cast<std::size_t>(j)] / count) >> 16;
        table[static_cast<std::size_t>(j)] = static_cast<std::int32_t>(pixels);
    }
    // The caller's table is replaced only now, so every earlier return leaves it untouched.
    out->swap(table);
    return 0;
}

std::int32_t XM_METHOD BgHazeEffect::Setup(TaskScheduler* scheduler, ScreenBuffer* target,
                                           const std::int32_t* params) {
    if (!params) return 2;
    if (!g_mathTables || !g_mathTables->CosFixed()) return 1;
    const char* text = EffectWords()->Text(static_cast<std::uint32_t>(params[0]));
    if (BuildHazeTable(text, params[1], &m_table) != 0) return 2;
    // The lengths are read before the cache is taken: one the span refuses fails the set-up.
    if (!m_period.Read(params[2]) || !ReadBgEnvelope(params, 512, &m_envelope)) return 2;
    // From here on a failure involves the cache, so all checks of the words stand above.
    const std::int32_t code = TakeCache(scheduler, target, params[6] != 0);
    if (code != 0) return code;
    return Join(scheduler, params[7], 7);
}

void BgHazeEffect::DrawAt(Elapsed t, std::int64_t strength) {
    const auto n = static_cast<std::int64_t>(m_table.size());
    const std::int64_t index = m_period.At(t, n);
    // Row shifts depend only on index and strength, so an equal pair would repeat the last
    // picture. The pair is stored after Window succeeds, so a draw without a window does not count
    // as done.
    if (m_drawn && index == m_lastIndex && strength == m_lastStrength) return;
    BgSourceWindow w;
    if (!Window(&w)) return;
    m_drawn = true;
    m_lastIndex = index;
    m_lastStrength = strength;
    const std::uint32_t fill = m_canvas->Colour();
    for (std::int32_t r = 0; r < w.height; ++r) {
        auto* to = reinterpret_cast<std::uint32_t*>(w.cache->Row(r));
        std::int64_t entry = (index + r) % n;
        if (entry < 0) entry += n;
        // Strength 512 applies the entry unchanged and 256 half of it: an entry of 10 gives 5,
        // while -5 gives -3, as the shift rounds down.
        const std::int64_t l = strength * m_table[static_cast<std::size_t>(entry)] >> 9;
        const std::int64_t row = r + l;
        // The same shift moves the row and the column, so a row pushed out of the window has no
        // source pixels at all.
        if (row < 0 || row >= w.height) {
            if (m_edgeFill) FillPixels(to, fill, w.width);
            continue;
        }
        // Columns x with 0 <= x + l < width read the source; the rest are uncovered.
        const std::int64_t first = l < 0 ? (-l < w.width ? -l : w.width) : 0;
        // At width 100 a shift of 30 covers columns 0 to 69, and -30 covers 30 to 99. A shift of
        // 100 or more either way makes first and end equal, so nothing is copied.
        const std::int64_t end = l > 0 ? (l < w.width ? w.width - l : 0) : w.width;
        const auto* from = reinterpret_cast<const std::uint32_t*>(
                               w.source->Row(w.y + static_cast<std::int32_t>(row))) + w.x;
        if (end > first) CopyPixels(to + first, from + first + l, end - first);
        if (m_edgeFill) {
            // These two fills and the copy meet at first and end, so together they write each
            // pixel of the row once.
            FillPixels(to, fill, first);
            FillPixels(to + end, fill, w.width - end);
        }
    }
    m_canvas->InvalidateAll();
}
