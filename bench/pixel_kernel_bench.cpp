// Times the pixel-operation library's main row kernels in each processor form (portable, MMX,
// MMX-ext, SSE) on 800 x 600 and 1920 x 1080 ARGB pictures, and prints megapixels per second
// and the speed relative to a memcpy of the destination's bytes and to a plain 64-bit MMX
// load/store copy loop, both measured in the same run. The blends run on two sources: random
// words (alpha uniformly random) and rows shaped like sprites (45 % transparent, 45 % opaque,
// 10 % anti-aliased edge pixels). The extended-MMX alpha blend as it stood before its rows went
// two pairs per step runs beside them as the baseline. Each figure is the best of several runs;
// a form the slot does not have is shown as "-".
//
//   wine build/bench/pixel_kernel_bench.exe [runs] [slot...]
//   wine build/bench/pixel_kernel_bench.exe [runs] guard
//
// Named slots limit the run to their rows. "guard" times only the overlap guards in front of the
// kernels that read a source row (see GuardCost below). The forms of a row are timed in interleaved rounds,
// and each form's figure also shows its ratio to the portable form of the same row. The last
// column names the form the library takes on this processor and its ratio to the portable form;
// the rows where that form is slower than the portable one are listed after the table.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench/baseline_kernels.h"
#include "bench/bench_timing.h"
#include "pixelops/interfaces/pixel_op_library.h"
#include "pixelops/library/kernel_dispatch.h"
#include "pixelops/library/overlap_guards.h"
#include "tests/pixelops/kernels/form_library.h"
#include "tests/support/sprite_rows.h"

using namespace pixelops;
using pixelopstest::LibraryFor;
using pixelopstest::LibraryPtr;

namespace {

const KernelForm kForms[] = {kFormPortable, kFormMmx, kFormMmxExt, kFormSse};
const char* const kFormNames[] = {"portable", "MMX", "MMX-ext", "SSE"};

struct Picture {
    std::int32_t width, height;
    std::vector<Pixel> src, dst;
    std::vector<Pixel> random, sprite;  // the two sources; src holds one of them
};

using Pass = std::function<void(const PixelOpLibrary&, Picture&)>;

struct Operation {
    const char* name;
    int word;  // the slot whose forms are compared
    Pass pass;
    bool spriteRows = false;
};

template <class Kernel>
Kernel Slot(const PixelOpLibrary& library, int word) {
    return reinterpret_cast<Kernel>(library.Word(word));
}

void Rows(const PixelOpLibrary& library, Picture& p, int word) {
    const auto kernel = Slot<RowKernel>(library, word);
    for (std::int32_t y = 0; y < p.height; ++y)
        kernel(&p.dst[y * p.width], &p.src[y * p.width], p.width);
}

void RowsWithOpacity(const PixelOpLibrary& library, Picture& p, int word, std::uint32_t opacity) {
    const auto kernel = Slot<RowKernelOpacity>(library, word);
    for (std::int32_t y = 0; y < p.height; ++y)
        kernel(&p.dst[y * p.width], &p.src[y * p.width], p.width, opacity);
}

void Fill(const PixelOpLibrary& library, Picture& p, int word) {
    const auto kernel = Slot<ValueKernel>(library, word);
    for (std::int32_t y = 0; y < p.height; ++y) kernel(&p.dst[y * p.width], p.width, 0x80402010u);
}

// One source pixel per destination pixel through the stretched copy (step 1.0).
void Copy(const PixelOpLibrary& library, Picture& p) {
    const auto kernel = Slot<StretchKernel>(library, 137);
    for (std::int32_t y = 0; y < p.height; ++y)
        kernel(&p.dst[y * p.width], p.width, &p.src[y * p.width], 0, 0x10000);
}

// The destination drawn from a source two thirds its size, two source rows per output row.
void BilinearStretch(const PixelOpLibrary& library, Picture& p) {
    const auto kernel = Slot<BilinearStretchKernel>(library, 138);
    const std::int32_t step = 0x10000 * 2 / 3;
    for (std::int32_t y = 0; y < p.height; ++y) {
        const std::int32_t sy = y * step;
        const Pixel* row0 = &p.src[(sy >> 16) * p.width];
        kernel(&p.dst[y * p.width], p.width, row0, row0 + p.width, (sy >> 8) & 0xFF, 0, step);
    }
}

// The same stretch through the bilinear kernel as it stood before, and the current MMX form,
// timed in alternating rounds: the current form's speed over the previous one's.
double BilinearAgainstPrevious(int runs, const PixelOpLibrary& library, Picture& p) {
    const auto current = Slot<BilinearStretchKernel>(library, 138);
    double best[2] = {1e30, 1e30};
    for (int round = 0; round <= runs; ++round)
        for (int which = 0; which < 2; ++which) {
            const std::int32_t step = 0x10000 * 2 / 3;
            const double start = bench::Seconds();
            for (std::int32_t y = 0; y < p.height; ++y) {
                const std::int32_t sy = y * step;
                const Pixel* row0 = &p.src[(sy >> 16) * p.width];
                const auto kernel = which ? current : &bench::PreviousBilinearCopyMmx;
                kernel(&p.dst[y * p.width], p.width, row0, row0 + p.width, (sy >> 8) & 0xFF, 0,
                       step);
            }
            const double elapsed = bench::Seconds() - start;
            if (round > 0 && elapsed < best[which]) best[which] = elapsed;
        }
    return best[0] / best[1];
}

// A 5 x 5 box: per output row one column-sum update and one sliding average, as the blur
// rectangle operation runs them.
void BoxBlur(const PixelOpLibrary& library, Picture& p) {
    const auto sums = Slot<BoxSum16Kernel>(library, 154);
    const auto average = Slot<BoxAverage16Kernel>(library, 158);
    static std::vector<std::uint16_t> columns;
    columns.assign(4 * (p.width + 8), 600);
    std::uint16_t* c = &columns[4 * 4];
    for (std::int32_t y = 2; y < p.height - 3; ++y) {
        sums(c, &p.src[(y + 3) * p.width], &p.src[(y - 2) * p.width], p.width);
        std::uint16_t running[4] = {3000, 3000, 3000, 3000};
        average(&p.dst[y * p.width], running, c + 4 * 3, c - 4 * 2, 25, p.width);
    }
}

// A pass of a plain row loop, timed like the kernels, in megapixels per second.
double RowLoopRate(int runs, Picture& p, const Pixel* src,
                   void (*loop)(Pixel*, const Pixel*, std::int32_t)) {
    const double seconds = bench::Best(runs, [&] {
        for (std::int32_t y = 0; y < p.height; ++y)
            loop(&p.dst[y * p.width], &src[y * p.width], p.width);
    });
    return static_cast<double>(p.width) * p.height / 1e6 / seconds;
}

// The slots named on the command line after the run count; none named means every slot.
std::vector<int> g_wanted;
bool Wanted(int word) {
    if (g_wanted.empty()) return true;
    for (int w : g_wanted)
        if (w == word) return true;
    return false;
}

// The library object as the program makes it on this processor.
LibraryPtr LibraryForThisProcessor() {
    CpuFeatureFlags = 0;
    DetectProcessor();
    HardwareProcessorProbe probe;
    return LibraryPtr(CreatePixelOpLibrary(&g_cpuInfo, probe));
}

void PrintRate(double rate, double copyRate, double portableRate) {
    std::printf("%8.0f %5.2f %5.2f", rate, rate / copyRate, rate / portableRate);
}

// The kernel a library word's guard serves, and the name of its form; the word itself when it
// has no guard.
PixelOperation Unguarded(const PixelOpLibrary& library, int word, const char*& form) {
    const PixelOperation op = library.Word(word);
    for (KernelForm f : kForms)
        if (op == OverlapGuard(word, f)) {
            form = kFormNames[f];
            const int slot = word - kFirstKernelWord;
            return f == kFormPortable ? kPortableKernels[slot].kernel : GuardedForms[f][slot];
        }
    form = "unguarded";
    return op;
}

using RowCall = void (*)(PixelOperation kernel, Pixel* dst, const Pixel* src, std::int32_t count);

// One pass over the picture in pieces of `piece` pixels (0: whole rows). `self`: each piece is
// drawn from its own row one pixel to the left, as a picture blended onto itself one pixel over.
void GuardPass(Picture& p, RowCall call, PixelOperation kernel, std::int32_t piece, bool self) {
    const std::int32_t step = piece ? piece : p.width;
    for (std::int32_t y = 0; y < p.height; ++y) {
        Pixel* dst = &p.dst[y * p.width];
        const Pixel* src = &p.src[y * p.width];
        for (std::int32_t at = 0; at + step <= p.width; at += step) {
            if (self)
                call(kernel, dst + at + 1, dst + at, step - 1);
            else
                call(kernel, dst + at, src + at, step);
        }
    }
}

void CallRow(PixelOperation kernel, Pixel* dst, const Pixel* src, std::int32_t count) {
    reinterpret_cast<RowKernel>(kernel)(dst, src, count);
}

// The opacity kernels at one fixed opacity that neither skips nor copies.
void CallRowOpacity(PixelOperation kernel, Pixel* dst, const Pixel* src, std::int32_t count) {
    reinterpret_cast<RowKernelOpacity>(kernel)(dst, src, count, 200);
}

// The cost of the overlap guards: each kernel through its library word (behind its guard) and
// called directly, in interleaved rounds, on whole rows apart from their source, on 16-pixel
// pieces of rows (where the guard's call and comparisons weigh most), and over its own source
// one pixel over, where the guard runs the kernel into a copy of the row and puts it back (the
// direct kernel walks the row in place there: the same pixel work, other pixels). Each figure
// is the guarded speed over the direct one, best of `runs`: the portable library and this
// processor's.
void GuardCost(int runs, const PixelOpLibrary& portable, const PixelOpLibrary& here) {
    const struct {
        const char* name;
        int word;
        RowCall call;
    } rows[] = {
        {"alpha blend (27)", 27, CallRow},
        {"alpha blend, opacity (29)", 29, CallRowOpacity},
        {"alpha onto alpha (31)", 31, CallRow},
        {"additive-alpha blend (36)", 36, CallRow},
        {"constant-alpha blend (77)", 77, CallRowOpacity},
        {"colour dodge (121)", 121, CallRow},
        {"copy (137, step 1)", 137,
         [](PixelOperation k, Pixel* d, const Pixel* s, std::int32_t n) {
             reinterpret_cast<StretchKernel>(k)(d, n, s, 0, 0x10000);
         }},
        {"layer normal (171)", 171, CallRow},
        {"layer normal, opacity (172)", 172, CallRowOpacity},
    };
    const std::int32_t sizes[][2] = {{800, 600}, {1920, 1080}};
    for (const auto& size : sizes) {
        Picture picture{size[0], size[1], {}, {}, {}, {}};
        const std::size_t pixels = static_cast<std::size_t>(size[0]) * size[1];
        picture.src.resize(pixels);
        picture.dst.resize(pixels);
        std::uint32_t seed = 12345;
        for (Pixel& p : picture.src) {
            seed = seed * 1664525u + 1013904223u;
            p = seed;
        }
        std::printf("\n%d x %d ARGB, guarded speed / direct speed, best of %d runs\n", size[0],
                    size[1], runs);
        std::printf("%-30s%-10s%12s%12s%12s\n", "operation (slot)", "form", "rows apart",
                    "16 pixels", "own source");
        for (const auto& row : rows) {
            if (!Wanted(row.word)) continue;
            for (const PixelOpLibrary* library : {&portable, &here}) {
                const char* form = "";
                const PixelOperation direct = Unguarded(*library, row.word, form);
                const PixelOperation guarded = library->Word(row.word);
                if (library == &here && guarded == portable.Word(row.word)) continue;
                std::printf("%-30s%-10s", library == &portable ? row.name : "", form);
                const struct {
                    std::int32_t piece;
                    bool self;
                } columns[] = {{0, false}, {16, false}, {0, true}};
                for (const auto& column : columns) {
                    double best[2] = {1e30, 1e30};
                    for (int round = 0; round <= runs; ++round)
                        for (int which = 0; which < 2; ++which) {
                            const double start = bench::Seconds();
                            GuardPass(picture, row.call, which ? guarded : direct, column.piece,
                                      column.self);
                            const double elapsed = bench::Seconds() - start;
                            if (round > 0 && elapsed < best[which]) best[which] = elapsed;
                        }
                    std::printf("%12.2f", best[0] / best[1]);
                }
                std::printf("\n");
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 10;
    const bool guardOnly = argc > 2 && std::string(argv[2]) == "guard";
    for (int a = guardOnly ? 3 : 2; a < argc; ++a) g_wanted.push_back(std::atoi(argv[a]));
    LibraryPtr libraries[4];
    for (KernelForm form : kForms) libraries[form] = LibraryFor(form);
    const LibraryPtr here = LibraryForThisProcessor();
    if (guardOnly) {
        GuardCost(runs, *libraries[kFormPortable], *here);
        return 0;
    }

    const Operation operations[] = {
        {"alpha blend (27)", 27, [](auto& l, auto& p) { Rows(l, p, 27); }},
        {"  sprite rows", 27, [](auto& l, auto& p) { Rows(l, p, 27); }, true},
        {"alpha blend, opacity (29)", 29, [](auto& l, auto& p) { RowsWithOpacity(l, p, 29, 200); }},
        {"  sprite rows", 29, [](auto& l, auto& p) { RowsWithOpacity(l, p, 29, 200); }, true},
        {"constant-alpha blend (77)", 77, [](auto& l, auto& p) { RowsWithOpacity(l, p, 77, 200); }},
        {"  sprite rows", 77, [](auto& l, auto& p) { RowsWithOpacity(l, p, 77, 200); }, true},
        {"additive-alpha blend (36)", 36, [](auto& l, auto& p) { Rows(l, p, 36); }},
        {"  sprite rows", 36, [](auto& l, auto& p) { Rows(l, p, 36); }, true},
        {"fill (150)", 150, [](auto& l, auto& p) { Fill(l, p, 150); }},
        {"fill, large areas (151)", 151, [](auto& l, auto& p) { Fill(l, p, 151); }},
        {"copy (137, step 1)", 137, [](auto& l, auto& p) { Copy(l, p); }},
        {"bilinear stretch x1.5 (138)", 138, [](auto& l, auto& p) { BilinearStretch(l, p); }},
        {"box blur 5x5 (154+158)", 158, [](auto& l, auto& p) { BoxBlur(l, p); }},
        {"layer normal (171)", 171, [](auto& l, auto& p) { Rows(l, p, 171); }},
        {"layer normal, opacity (172)", 172,
         [](auto& l, auto& p) { RowsWithOpacity(l, p, 172, 200); }},
        {"layer additive (175)", 175, [](auto& l, auto& p) { Rows(l, p, 175); }},
        {"layer subtractive (179)", 179, [](auto& l, auto& p) { Rows(l, p, 179); }},
        {"layer multiply (183)", 183, [](auto& l, auto& p) { Rows(l, p, 183); }},
        {"layer multiply, hold (185)", 185, [](auto& l, auto& p) { Rows(l, p, 185); }},
        {"layer screen (187)", 187, [](auto& l, auto& p) { Rows(l, p, 187); }},
        {"layer overlay (191)", 191, [](auto& l, auto& p) { Rows(l, p, 191); }},
        {"layer hard light (195)", 195, [](auto& l, auto& p) { Rows(l, p, 195); }},
        {"layer soft light (199)", 199, [](auto& l, auto& p) { Rows(l, p, 199); }},
        {"layer colour dodge (203)", 203, [](auto& l, auto& p) { Rows(l, p, 203); }},
        {"layer dodge, pre-alpha (207)", 207, [](auto& l, auto& p) { Rows(l, p, 207); }},
        {"layer colour burn (211)", 211, [](auto& l, auto& p) { Rows(l, p, 211); }},
        {"layer lighten (215)", 215, [](auto& l, auto& p) { Rows(l, p, 215); }},
        {"layer darken (219)", 219, [](auto& l, auto& p) { Rows(l, p, 219); }},
        {"layer difference (223)", 223, [](auto& l, auto& p) { Rows(l, p, 223); }},
        {"layer diff., pre-alpha (227)", 227, [](auto& l, auto& p) { Rows(l, p, 227); }},
        {"layer exclusion (231)", 231, [](auto& l, auto& p) { Rows(l, p, 231); }},
    };
    constexpr int kOperations = sizeof operations / sizeof operations[0];

    const std::int32_t sizes[][2] = {{800, 600}, {1920, 1080}};
    for (const auto& size : sizes) {
        Picture picture{size[0], size[1], {}, {}, {}, {}};
        const std::size_t pixels = static_cast<std::size_t>(size[0]) * size[1];
        picture.random.resize(pixels);
        picture.dst.resize(pixels);
        std::uint32_t seed = 12345;
        for (Pixel& p : picture.random) {
            seed = seed * 1664525u + 1013904223u;
            p = seed;
        }
        testsupport::SpriteRowWriter writer(777, {45, 45, 64});
        for (std::int32_t y = 0; y < size[1]; ++y) {
            const std::vector<Pixel> row = writer.Row(size[0]);
            picture.sprite.insert(picture.sprite.end(), row.begin(), row.end());
        }
        picture.src = picture.random;
        const double megapixels = static_cast<double>(pixels) / 1e6;
        const double copyRate =
            bench::MemcpyRate(runs, picture.dst.data(), picture.src.data(), pixels);
        const double loopRate =
            RowLoopRate(runs, picture, picture.random.data(), bench::MmxCopyLoop);
        std::printf("\n%d x %d ARGB, best of %d runs; memcpy of the same bytes: %.0f MP/s, "
                    "64-bit MMX copy loop: %.0f MP/s (%.2f x memcpy)\n",
                    size[0], size[1], runs, copyRate, loopRate, loopRate / copyRate);
        std::printf("%-30s", "operation (slot)");
        for (const char* name : kFormNames) std::printf("%22s", name);
        std::printf("%16s\n%-30s", "this processor", "");
        for (int i = 0; i < 4; ++i) std::printf("%22s", "MP/s memcpy  port");
        std::printf("%16s\n", "form  port");
        std::string slower;
        double rates[kOperations][4] = {};
        for (int o = 0; o < kOperations; ++o) {
            const Operation& op = operations[o];
            if (!Wanted(op.word)) continue;
            picture.src = op.spriteRows ? picture.sprite : picture.random;
            // The forms the slot has; a form that repeats an earlier one's kernel is skipped
            // (a processor with more instructions can keep a simpler form, or the portable one).
            bool distinct[4] = {};
            for (KernelForm form : kForms) {
                const ::PixelOperation kernel = libraries[form]->Word(op.word);
                distinct[form] = true;
                for (KernelForm earlier : kForms)
                    if (earlier < form && libraries[earlier]->Word(op.word) == kernel)
                        distinct[form] = false;
            }
            // Rounds interleave the forms, so a burst of load from elsewhere falls on all of them.
            double best[4] = {1e30, 1e30, 1e30, 1e30};
            for (KernelForm form : kForms)
                if (distinct[form]) op.pass(*libraries[form], picture);
            for (int round = 0; round < runs; ++round)
                for (KernelForm form : kForms) {
                    if (!distinct[form]) continue;
                    const double start = bench::Seconds();
                    op.pass(*libraries[form], picture);
                    const double elapsed = bench::Seconds() - start;
                    if (elapsed < best[form]) best[form] = elapsed;
                }
            std::printf("%-30s", op.name);
            for (KernelForm form : kForms) {
                if (!distinct[form]) {
                    std::printf("%22s", "-");
                    continue;
                }
                rates[o][form] = megapixels / best[form];
                std::printf("  ");
                PrintRate(rates[o][form], copyRate, rates[o][kFormPortable]);
            }
            // The first form with this processor's kernel is the one timed above.
            const ::PixelOperation chosen = here->Word(op.word);
            int form = 0;
            while (form < 4 && libraries[kForms[form]]->Word(op.word) != chosen) ++form;
            if (form == 4) {
                std::printf("%16s\n", "other");
                continue;
            }
            const double ratio = rates[o][kForms[form]] / rates[o][kFormPortable];
            std::printf("%10s %5.2f\n", kFormNames[form], ratio);
            if (ratio < 1.0) {
                char line[96];
                const char* name = op.name;
                for (const Operation& other : operations)
                    if (op.spriteRows && other.word == op.word && !other.spriteRows)
                        name = other.name;
                std::snprintf(line, sizeof line, "\n  %s%s: %s %.2f x portable", name,
                              op.spriteRows ? ", sprite rows" : "", kFormNames[form], ratio);
                slower += line;
            }
        }
        std::printf("rows whose form on this processor is slower than the portable one:%s\n",
                    slower.empty() ? " none" : slower.c_str());
        auto rate = [&](int word, bool sprite, KernelForm form) {
            for (int o = 0; o < kOperations; ++o)
                if (operations[o].word == word && operations[o].spriteRows == sprite)
                    return rates[o][form];
            return 0.0;
        };
        // The targets, from the figures above ("port" is each form against the portable one;
        // every SIMD form of the blends is to reach 1.3 on random rows).
        if (Wanted(27)) {
            const double oldRandom = RowLoopRate(runs, picture, picture.random.data(),
                                                 bench::PreviousAlphaBlendMmxExt);
            const double oldSprite = RowLoopRate(runs, picture, picture.sprite.data(),
                                                 bench::PreviousAlphaBlendMmxExt);
            std::printf("%-30s%46s", "previous MMX-ext alpha blend", "");
            PrintRate(oldRandom, copyRate, rate(27, false, kFormPortable));
            std::printf("\n%-30s%46s", "  sprite rows", "");
            PrintRate(oldSprite, copyRate, rate(27, true, kFormPortable));
            std::printf("\n");
            const double newRandom = rate(27, false, kFormMmxExt);
            const double newSprite = rate(27, true, kFormMmxExt);
            std::printf("MMX-ext alpha blend, random rows: %.2f x the previous kernel "
                        "(target 1.25)\n",
                        newRandom / oldRandom);
            std::printf("MMX-ext alpha blend, sprite rows: %.2f x its random-row speed "
                        "(target 3)\n",
                        newSprite / newRandom);
        }
        if (Wanted(137))
            std::printf("step-1 copy (137), MMX: %.2f x memcpy (target 0.9)\n",
                        rate(137, false, kFormMmx) / copyRate);
        if (Wanted(150) && Wanted(151))
            std::printf("fill 151 / fill 150, SSE: %.2f (target at least 1)\n",
                        rate(151, false, kFormSse) / rate(150, false, kFormSse));
        // pixman is not built for this target, so its bilinear MMX path comes in two ways from
        // the native rounds in which it ran at 252 MP/s beside a 3618 MP/s memcpy at 1920 x 1080
        // and the previous MMX form ran at 0.94 x its speed: through memcpy, and through the
        // previous form timed here in alternating rounds (the steadier under load).
        if (Wanted(138)) {
            const double bilinear = rate(138, false, kFormMmx) / copyRate;
            const double againstPrevious =
                BilinearAgainstPrevious(runs, *libraries[kFormMmx], picture);
            std::printf("bilinear stretch (138), MMX: %.3f x memcpy, %.2f x the previous form; "
                        "x pixman's MMX path: %.2f through memcpy, %.2f through the previous "
                        "form (target 1.5)\n",
                        bilinear, againstPrevious, bilinear / (252.0 / 3618.0),
                        0.94 * againstPrevious);
        }
    }
    return 0;
}
