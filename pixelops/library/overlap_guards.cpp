#include "pixelops/library/overlap_guards.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <utility>

#include "pixelops/library/kernel_dispatch.h"

namespace pixelops {

PixelOperation GuardedForms[kFormCount][kKernelSlotCount];

namespace {

// The row a slot reads, by the kernel's signature.
enum class Reads : std::uint8_t {
    Nothing,
    Row,
    RowOpacity,
    Stretch,
    StretchOpacity,
    Bilinear,
    BilinearOpacity,
    Affine,
    AffineOpacity,
    TwoRows,
    DoubleForward,
    DoubleBackward,
    AverageOfTwo,
    RuleLine,
    RuleSwitch,
};

constexpr bool In(int word, std::initializer_list<int> words) {
    for (int w : words)
        if (w == word) return true;
    return false;
}

constexpr Reads ReadsOf(int word) {
    if (word >= 171) return (word - 171) % 2 ? Reads::RowOpacity : Reads::Row;
    if (In(word, {27, 28, 31, 32, 36, 37, 40, 76, 109, 110, 113, 114, 117, 118, 121, 122, 125,
                  126, 129, 130, 133, 134, 147, 148}))
        return Reads::Row;
    if (In(word, {29, 30, 33, 34, 38, 39, 41, 77, 78, 79, 80, 111, 112, 115, 116, 119, 120, 123,
                  124, 127, 128, 131, 132, 135, 136}))
        return Reads::RowOpacity;
    if (In(word, {44, 45, 48, 49, 52, 54, 58, 81, 137, 142})) return Reads::Stretch;
    if (In(word, {46, 47, 50, 51, 55, 57, 59, 82, 84, 85, 86})) return Reads::StretchOpacity;
    if (In(word, {53, 138})) return Reads::Bilinear;
    if (In(word, {56, 83})) return Reads::BilinearOpacity;
    if (In(word, {60, 61, 64, 65, 68, 69, 70, 74, 87, 143, 144, 145})) return Reads::Affine;
    if (In(word, {62, 63, 66, 67, 71, 72, 73, 75, 88, 89, 90, 91, 92})) return Reads::AffineOpacity;
    if (In(word, {93, 94, 95})) return Reads::TwoRows;
    if (word == 139) return Reads::DoubleForward;
    if (word == 140) return Reads::DoubleBackward;
    if (word == 141) return Reads::AverageOfTwo;
    if (In(word, {99, 101, 103})) return Reads::RuleLine;
    if (In(word, {100, 102, 104})) return Reads::RuleSwitch;
    return Reads::Nothing;
}

std::int64_t Address(const void* p) {
    return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(p));
}

// Whether [dst, dst + count) and the bytes [from, to) share a byte. Addresses are compared as
// 64-bit numbers, so a range past the top cannot wrap.
bool Shares(const Pixel* dst, std::int32_t count, std::int64_t from, std::int64_t to) {
    const std::int64_t d = Address(dst), end = d + std::int64_t{count} * 4;
    return d < to && from < end;
}

// A row read pixel for pixel beside the destination: each pixel reads only the source pixel at
// its own place, so a source that is the very destination reads nothing already written.
bool RowShared(const Pixel* dst, const Pixel* src, std::int32_t count) {
    return dst != src &&
           Shares(dst, count, Address(src), Address(src) + std::int64_t{count} * 4);
}

// The whole pixel positions a 16.16 walk of `count` samples from `x` by `step` visits, widened
// by `extra` pixels to the right. A walk that leaves the 32-bit range of positions may read
// anywhere the forms' two ways of taking the whole part reach; false for such a walk.
bool WalkSpan(std::int32_t count, std::int32_t x, std::int32_t step, int extra, std::int64_t& low,
              std::int64_t& high) {
    const std::int64_t first = x, last = first + std::int64_t{step} * (count - 1);
    low = first < last ? first : last;
    high = first < last ? last : first;
    if (low < 0 || high > INT32_MAX) {
        low = -0x8000;
        high = 0xFFFF + extra;
        return false;
    }
    low >>= 16;
    high = (high >> 16) + extra;
    return true;
}

// Only the one-to-one walk, each pixel sampling just the source pixel under it, may run over
// its own pixels: a walk that reads exactly the destination's range mirrored, or that also reads
// each sample's neighbour (`extra`), reads pixels it has already written.
bool WalkShared(const Pixel* dst, std::int32_t count, const Pixel* src, std::int32_t x,
                std::int32_t step, int extra) {
    if (count <= 0) return false;
    std::int64_t low, high;
    const bool inRange = WalkSpan(count, x, step, extra, low, high);
    const std::int64_t from = Address(src) + low * 4;
    if (inRange && extra == 0 && step == 0x10000 && from == Address(dst)) return false;
    return Shares(dst, count, from, Address(src) + (high + 1) * 4);
}

// The rectangle of the source an affine walk reads (and, bilinear, the row and column after).
bool AffineShared(const Pixel* dst, std::int32_t count, const void* src, std::int32_t u,
                  std::int32_t v, std::int32_t du, std::int32_t dv, std::int32_t pitch) {
    if (count <= 0) return false;
    std::int64_t left, right, top, bottom;
    WalkSpan(count, u, du, 1, left, right);
    WalkSpan(count, v, dv, 1, top, bottom);
    const std::int64_t rowA = Address(src) + top * pitch, rowB = Address(src) + bottom * pitch;
    const std::int64_t first = rowA < rowB ? rowA : rowB, last = rowA < rowB ? rowB : rowA;
    return Shares(dst, count, first + left * 4, last + (right + 1) * 4);
}

template <class Kernel>
Kernel As(PixelOperation op) {
    return reinterpret_cast<Kernel>(op);
}

// A copy of a destination row in a buffer of its own, at the same place within 64 bytes, so that
// a processor form meets there the alignment (and so the grouping of pixels) it meets in place.
// Rows of up to kLocalPixels (8 KB) stay on the stack.
class DestinationCopy {
public:
    DestinationCopy(Pixel* dst, std::int32_t count) : m_dst(dst), m_count(count) {
        const std::uint64_t room = static_cast<std::uint64_t>(count) + kAlignPixels;
        if (room * sizeof(Pixel) > SIZE_MAX) return;
        Pixel* base = m_local;
        if (room > kLocalPixels + kAlignPixels) {
            m_heap.reset(new (std::nothrow) Pixel[static_cast<std::size_t>(room)]);
            base = m_heap.get();
        }
        if (!base) return;
        const auto gap = (Address(dst) - Address(base)) & (kAlignPixels * 4 - 1);
        m_row = base + gap / 4;
        std::memcpy(m_row, dst, static_cast<std::size_t>(count) * 4);
    }
    DestinationCopy(const DestinationCopy&) = delete;
    DestinationCopy& operator=(const DestinationCopy&) = delete;

    // Null when there was no room for the copy.
    Pixel* Row() const { return m_row; }
    void PutBack() const { std::memcpy(m_dst, m_row, static_cast<std::size_t>(m_count) * 4); }

private:
    static constexpr std::size_t kAlignPixels = 16;
    static constexpr std::size_t kLocalPixels = 2048;
    Pixel* m_dst;
    std::int32_t m_count;
    Pixel* m_row = nullptr;
    std::unique_ptr<Pixel[]> m_heap;
    Pixel m_local[kLocalPixels + kAlignPixels];
};

// The kernel of `form` that the guards of `slot` serve.
template <class Kernel>
Kernel FormKernel(int form, int slot) {
    return As<Kernel>(form == kFormPortable ? kPortableKernels[slot].kernel
                                            : GuardedForms[form][slot]);
}

// Runs `kernel` on (a copy of dst, args...) and puts the copy back, or, with no room for the
// copy, `inPlace` on (dst, args...). Out of line, so that rows apart do not pay for the copy's
// room on the stack.
template <class Kernel, class InPlace, class... Args>
[[gnu::noinline]] void RunIntoCopy(Kernel kernel, InPlace inPlace, Pixel* dst, std::int32_t count,
                                   Args... args) {
    const DestinationCopy copy(dst, count);
    if (!copy.Row()) return inPlace(dst, args...);
    kernel(copy.Row(), args...);
    copy.PutBack();
}

// Runs the kernel of `form` for `slot` on (dst, args...). Over a destination that shares pixels
// with what the kernel reads, the kernel writes into a copy of the destination, which goes back
// in one piece afterwards: it then reads every source pixel as it was before the call, as it
// would from a separate picture, whichever form it is and in whatever order it walks. Only when
// there is no room for the copy does the portable kernel walk the row in place.
template <class Kernel, class... Args>
void RunForm(int form, int slot, bool shared, Pixel* dst, std::int32_t count, Args... args) {
    const Kernel kernel = FormKernel<Kernel>(form, slot);
    if (!shared || count <= 0) return kernel(dst, args...);
    RunIntoCopy(kernel, As<Kernel>(kPortableKernels[slot].kernel), dst, count, args...);
}

template <int Word, int Form, Reads = ReadsOf(Word)>
struct Guard {
    static PixelOperation Get() { return nullptr; }
};

constexpr int Slot(int word) { return word - kFirstKernelWord; }

template <int Word, int Form>
struct Guard<Word, Form, Reads::Row> {
    static void QMXGL_CALL Run(Pixel* dst, const Pixel* src, std::int32_t count) {
        RunForm<RowKernel>(Form, Slot(Word), RowShared(dst, src, count), dst, count, src, count);
    }
    static PixelOperation Get() { return reinterpret_cast<PixelOperation>(&Run); }
};

template <int Word, int Form>
struct Guard<Word, Form, Reads::RowOpacity> {
    static void QMXGL_CALL Run(Pixel* dst, const Pixel* src, std::int32_t count,
                               std::uint32_t opacity) {
        RunForm<RowKernelOpacity>(Form, Slot(Word), RowShared(dst, src, count), dst, count, src,
                                  count, opacity);
    }
    static PixelOperation Get() { return reinterpret_cast<PixelOperation>(&Run); }
};

template <int Word, int Form>
struct Guard<Word, Form, Reads::Stretch> {
    static void QMXGL_CALL Run(Pixel* dst, std::int32_t count, const Pixel* src, std::int32_t x,
                               std::int32_t step) {
        RunForm<StretchKernel>(Form, Slot(Word), WalkShared(dst, count, src, x, step, 0), dst,
                               count, count, src, x, step);
    }
    static PixelOperation Get() { return reinterpret_cast<PixelOperation>(&Run); }
};

template <int Word, int Form>
struct Guard<Word, Form, Reads::StretchOpacity> {
    static void QMXGL_CALL Run(Pixel* dst, std::int32_t count, const Pixel* src, std::int32_t x,
                               std::int32_t step, std::uint32_t opacity) {
        RunForm<StretchKernelOpacity>(Form, Slot(Word), WalkShared(dst, count, src, x, step, 0),
                                      dst, count, count, src, x, step, opacity);
    }
    static PixelOperation Get() { return reinterpret_cast<PixelOperation>(&Run); }
};

bool BilinearShared(const Pixel* dst, std::int32_t count, const Pixel* row0, const Pixel* row1,
                    std::int32_t x, std::int32_t step) {
    return WalkShared(dst, count, row0, x, step, 1) || WalkShared(dst, count, row1, x, step, 1);
}

template <int Word, int Form>
struct Guard<Word, Form, Reads::Bilinear> {
    static void QMXGL_CALL Run(Pixel* dst, std::int32_t count, const Pixel* row0,
                               const Pixel* row1, std::uint32_t fy, std::int32_t x,
                               std::int32_t step) {
        RunForm<BilinearStretchKernel>(Form, Slot(Word),
                                       BilinearShared(dst, count, row0, row1, x, step), dst, count,
                                       count, row0, row1, fy, x, step);
    }
    static PixelOperation Get() { return reinterpret_cast<PixelOperation>(&Run); }
};

template <int Word, int Form>
struct Guard<Word, Form, Reads::BilinearOpacity> {
    static void QMXGL_CALL Run(Pixel* dst, std::int32_t count, const Pixel* row0,
                               const Pixel* row1, std::uint32_t fy, std::int32_t x,
                               std::int32_t step, std::uint32_t opacity) {
        RunForm<BilinearStretchKernelOpacity>(Form, Slot(Word),
                                              BilinearShared(dst, count, row0, row1, x, step), dst,
                                              count, count, row0, row1, fy, x, step, opacity);
    }
    static PixelOperation Get() { return reinterpret_cast<PixelOperation>(&Run); }
};

template <int Word, int Form>
struct Guard<Word, Form, Reads::Affine> {
    static void QMXGL_CALL Run(Pixel* dst, std::int32_t count, const void* src, std::int32_t u,
                               std::int32_t v, std::int32_t du, std::int32_t dv,
                               std::int32_t pitch) {
        RunForm<AffineKernel>(Form, Slot(Word), AffineShared(dst, count, src, u, v, du, dv, pitch),
                              dst, count, count, src, u, v, du, dv, pitch);
    }
    static PixelOperation Get() { return reinterpret_cast<PixelOperation>(&Run); }
};

template <int Word, int Form>
struct Guard<Word, Form, Reads::AffineOpacity> {
    static void QMXGL_CALL Run(Pixel* dst, std::int32_t count, const void* src, std::int32_t u,
                               std::int32_t v, std::int32_t du, std::int32_t dv,
                               std::int32_t pitch, std::uint32_t opacity) {
        RunForm<AffineKernelOpacity>(Form, Slot(Word),
                                     AffineShared(dst, count, src, u, v, du, dv, pitch), dst, count,
                                     count, src, u, v, du, dv, pitch, opacity);
    }
    static PixelOperation Get() { return reinterpret_cast<PixelOperation>(&Run); }
};

template <int Word, int Form>
struct Guard<Word, Form, Reads::TwoRows> {
    static void QMXGL_CALL Run(Pixel* dst, const Pixel* src1, const Pixel* src2,
                               std::int32_t count, std::uint32_t ratio) {
        const bool shared = RowShared(dst, src1, count) || RowShared(dst, src2, count);
        RunForm<CrossfadeKernel>(Form, Slot(Word), shared, dst, count, src1, src2, count, ratio);
    }
    static PixelOperation Get() { return reinterpret_cast<PixelOperation>(&Run); }
};

// Doubling reads half a row and the pixel after it: forward from `src`, or backward to it.
template <int Word, int Form>
struct Guard<Word, Form, Reads::DoubleForward> {
    static void QMXGL_CALL Run(Pixel* dst, std::int32_t count, const Pixel* src) {
        const std::int64_t from = Address(src), to = from + (std::int64_t{count} / 2 + 2) * 4;
        RunForm<LineDoubleKernel>(Form, Slot(Word), Shares(dst, count, from, to), dst, count,
                                  count, src);
    }
    static PixelOperation Get() { return reinterpret_cast<PixelOperation>(&Run); }
};

template <int Word, int Form>
struct Guard<Word, Form, Reads::DoubleBackward> {
    static void QMXGL_CALL Run(Pixel* dst, std::int32_t count, const Pixel* src) {
        const std::int64_t to = Address(src) + 4, from = to - (std::int64_t{count} / 2 + 2) * 4;
        RunForm<LineDoubleKernel>(Form, Slot(Word), Shares(dst, count, from, to), dst, count,
                                  count, src);
    }
    static PixelOperation Get() { return reinterpret_cast<PixelOperation>(&Run); }
};

template <int Word, int Form>
struct Guard<Word, Form, Reads::AverageOfTwo> {
    static void QMXGL_CALL Run(Pixel* dst, std::int32_t count, const Pixel* a, const Pixel* b) {
        const bool shared = RowShared(dst, a, count) || RowShared(dst, b, count);
        RunForm<AverageLinesKernel>(Form, Slot(Word), shared, dst, count, count, a, b);
    }
    static PixelOperation Get() { return reinterpret_cast<PixelOperation>(&Run); }
};

// The rule transition's rows read two pictures and the rule's bytes.
bool RuleShared(const Pixel* dst, const Pixel* src1, const Pixel* src2, const std::uint8_t* rule,
                std::int32_t count) {
    return RowShared(dst, src1, count) || RowShared(dst, src2, count) ||
           Shares(dst, count, Address(rule), Address(rule) + count);
}

// The portable table of the weights a processor form's table holds: its 16-bit entries are the
// weight of the first picture times 128, the portable entries the weight of the second. Used
// only where there was no room for a copy of the destination.
struct PortableRuleTable {
    std::int32_t entries[256];
    explicit PortableRuleTable(const std::int32_t* formTable) {
        const auto* weights = reinterpret_cast<const std::int16_t*>(formTable);
        for (int i = 0; i < 256; ++i) {
            const std::int32_t first = weights[i] < 0 ? 0 : weights[i] >> 7;
            entries[i] = first > 255 ? 0 : 255 - first;
        }
    }
};

// The rule transitions' kernel of `Form` in place, where there was no room for a copy: the
// portable kernel, handed a processor form's weights in the portable table format.
template <class Kernel, int Form, int Word>
struct RuleInPlace {
    template <class... Rest>
    void operator()(Pixel* dst, const Pixel* src1, const Pixel* src2, const std::uint8_t* rule,
                    const std::int32_t* table, std::int32_t count, Rest... rest) const {
        const auto portable = As<Kernel>(kPortableKernels[Slot(Word)].kernel);
        if (Form == kFormPortable) return portable(dst, src1, src2, rule, table, count, rest...);
        const PortableRuleTable converted(table);
        portable(dst, src1, src2, rule, converted.entries, count, rest...);
    }
};

template <int Word, int Form>
struct Guard<Word, Form, Reads::RuleLine> {
    static void QMXGL_CALL Run(Pixel* dst, const Pixel* src1, const Pixel* src2,
                               const std::uint8_t* rule, const std::int32_t* table,
                               std::int32_t count) {
        const auto form = FormKernel<RuleLineKernel>(Form, Slot(Word));
        if (!RuleShared(dst, src1, src2, rule, count) || count <= 0)
            return form(dst, src1, src2, rule, table, count);
        RunIntoCopy(form, RuleInPlace<RuleLineKernel, Form, Word>(), dst, count, src1, src2, rule,
                    table, count);
    }
    static PixelOperation Get() { return reinterpret_cast<PixelOperation>(&Run); }
};

template <int Word, int Form>
struct Guard<Word, Form, Reads::RuleSwitch> {
    static void QMXGL_CALL Run(Pixel* dst, const Pixel* src1, const Pixel* src2,
                               const std::uint8_t* rule, const std::int32_t* table,
                               std::int32_t count, std::int32_t copyFirstFrom,
                               std::int32_t copySecondBelow) {
        const auto form = FormKernel<RuleLineSwitchKernel>(Form, Slot(Word));
        if (!RuleShared(dst, src1, src2, rule, count) || count <= 0)
            return form(dst, src1, src2, rule, table, count, copyFirstFrom, copySecondBelow);
        RunIntoCopy(form, RuleInPlace<RuleLineSwitchKernel, Form, Word>(), dst, count, src1,
                    src2, rule, table, count, copyFirstFrom, copySecondBelow);
    }
    static PixelOperation Get() { return reinterpret_cast<PixelOperation>(&Run); }
};

template <int Form, int... Slots>
PixelOperation GuardOf(int word, std::integer_sequence<int, Slots...>) {
    static const PixelOperation guards[] = {Guard<kFirstKernelWord + Slots, Form>::Get()...};
    return guards[word - kFirstKernelWord];
}

}  // namespace

PixelOperation OverlapGuard(int word, KernelForm form) {
    if (word < kFirstKernelWord || word >= kFirstKernelWord + kKernelSlotCount) return nullptr;
    const auto slots = std::make_integer_sequence<int, kKernelSlotCount>();
    switch (form) {
        case kFormPortable:
            return GuardOf<kFormPortable>(word, slots);
        case kFormMmx:
            return GuardOf<kFormMmx>(word, slots);
        case kFormMmxExt:
            return GuardOf<kFormMmxExt>(word, slots);
        case kFormSse:
            return GuardOf<kFormSse>(word, slots);
        default:
            return nullptr;
    }
}

}  // namespace pixelops
