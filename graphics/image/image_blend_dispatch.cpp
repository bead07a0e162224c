// The blend dispatchers: a colour through an 8-bit mask, additive and subtractive blits at an
// opacity, alpha blends scaled by an opacity, alpha over alpha, rule-image transitions and the
// blurred blits. Each hands the job to the bound library where it offers it, or runs the own
// kernels on the clipped area.
#include <algorithm>

#include "graphics/compose/blend_tables.h"
#include "graphics/image/blend_draw.h"
#include "graphics/image/effect_kernels.h"
#include "graphics/image/kernel_form.h"

namespace {

// Blends a source into a 32-bit image through opacity tables, a rule picture or a horizontal box
// average. A public method has its source checked, may offer the job to LibraryBlend, and
// otherwise runs a kernel from the callback it gives to DrawBlended. Several kernels take their
// opacity as a row of g_blendTables.multiply, and the rule blends build their own 256 weights from
// the same table. Checks return zero or above for a final result and -1 for go on. Special cases,
// such as a rule transition at its midpoint or a radius of 0, are passed on to simpler blends of
// Image.
const std::uint8_t* OpacityRow(std::uint8_t opacity) { return g_blendTables.multiply[opacity]; }

// The three table blends by type: blend, add, subtract.
std::int32_t BlendTableAny(Image& dest, std::uint8_t type, Surface* source, std::uint8_t opacity,
                           const BlendPlace& p) {
    BlitSource s;
    const std::int32_t check = Describe32(dest, source, true, s);
    if (check >= 0) return check;
    // The library takes a zero opacity like any other; the own kernels have nothing to do.
    if (type == 0) {
        // Only type 0 is offered to the library; adding and subtracting go straight to the own
        // kernels.
        const std::int32_t result = LibraryBlend(dest, s, p, pixelops::BlendAlpha, opacity);
        if (result >= 0) return result;
    }
    if (opacity == 0) return 0;
    const bool mmx = UseMmxKernels();
    // The row for this opacity is looked up once for the whole draw. The kernels get the pointer
    // and not the opacity number.
    const std::uint8_t* row = OpacityRow(opacity);
    return DrawBlended(dest, s, p, [&](const KernelArgs& a, const StretchStep* step) {
        // Guards the array lookups below, which have three rows while type is a byte. A larger
        // type draws nothing, yet the checks before it still decide the result on failure.
        if (type > 2) return;
        if (step) {
            // Indexed by type and then by the bool, which counts as 0 for plain and 1 for MMX. The
            // element type is taken from one kernel, so the six must share its signature.
            static const decltype(&KernelStretchAlphaBlendTable) kStretch[3][2] = {
                {KernelStretchAlphaBlendTable, KernelStretchAlphaBlendTableMmx},
                {KernelStretchAddBlendTable, KernelStretchAddBlendTableMmx},
                {KernelStretchSubBlendTable, KernelStretchSubBlendTableMmx}};
            kStretch[type][mmx](Dst32(a), Src32(a), a.dstSkip, a.srcPitch, a.width, a.height,
                                *step, row);
        } else {
            static const decltype(&KernelAlphaBlendTable) kPlain[3][2] = {
                {KernelAlphaBlendTable, KernelAlphaBlendTableMmx},
                {KernelAddBlendTable, KernelAddBlendTableMmx},
                {KernelSubBlendTable, KernelSubBlendTableMmx}};
            kPlain[type][mmx](Dst32(a), Src32(a), a.dstSkip, a.srcSkip, a.width, a.height, row);
        }
    });
}

// The blend for a destination that carries alpha of its own: the library is asked for
// BlendAlphaOnAlpha and the own kernels are the OverAlpha ones. The library comes first at any
// opacity; the early exit for 0 applies only when it does not offer the op.
std::int32_t BlendOpacityAny(Image& dest, Surface* source, std::uint8_t opacity,
                             const BlendPlace& p) {
    BlitSource s;
    const std::int32_t check = Describe32(dest, source, true, s);
    if (check >= 0) return check;
    const std::int32_t result = LibraryBlend(dest, s, p, pixelops::BlendAlphaOnAlpha, opacity);
    if (result >= 0) return result;
    if (opacity == 0) return 0;
    const bool mmx = UseMmxKernels();
    const std::uint8_t* row = OpacityRow(opacity);
    return DrawBlended(dest, s, p, [&](const KernelArgs& a, const StretchStep* step) {
        if (step) {
            (mmx ? KernelStretchBlendOpacityOverAlphaMmx : KernelStretchBlendOpacityOverAlpha)(
                Dst32(a), Src32(a), a.dstSkip, a.srcPitch, a.width, a.height, *step, row);
        } else {
            (mmx ? KernelBlendOpacityOverAlphaMmx : KernelBlendOpacityOverAlpha)(
                Dst32(a), Src32(a), a.dstSkip, a.srcSkip, a.width, a.height, row);
        }
    });
}

// The 256 weights of a rule transition by rule value.
void BuildRuleTable(std::uint8_t opacity, std::int32_t progress, std::int32_t vagueness,
                    std::uint8_t* table) {
    const auto& m = g_blendTables.multiply;
    // The transition has two halves. Up to 256 the source comes in, above 256 it goes out again,
    // and in both the low rule values go first.
    const bool rising = progress > 256;
    // The rule value at which the ramp starts. The callers draw only progress 1 to 511 without
    // 256, so it runs from 0 to 254 in both halves: progress 101 and progress 357 both give 100.
    const std::int32_t g = rising ? progress - 257 : progress - 1;
    // The weight below the ramp, where the change is complete: full while the source comes in,
    // none while it goes out. The weight above the ramp is the reverse, as nothing has changed
    // there yet.
    const std::uint8_t lo = rising ? 0 : m[opacity][255];
    const std::uint8_t hi = rising ? opacity : 0;
    // Capped at 256, one past the last rule value, so a wide ramp is cut off by the end of the
    // table.
    const std::int32_t rampEnd = std::min(g + vagueness, 256);
    for (std::int32_t v = 0; v < 256; ++v) {
        if (v < g) {
            table[v] = lo;
        } else if (v < rampEnd) {
            // As v - g is below vagueness, level lies between 0 and 254 and is a valid column
            // either way round. With progress 101, vagueness 64 and rule value 132 it is 32 * 255
            // / 64 = 127, and the incoming half reads column 255 - 127 = 128. RuleArguments keeps
            // the divisor above zero.
            const std::int32_t level = (v - g) * 255 / vagueness;
            table[v] = m[opacity][rising ? level : 255 - level];
        } else {
            table[v] = hi;
        }
    }
}

// Checks shared by the two rule blends: 3 out of range, 0 when nothing is to be drawn, -1 go on.
std::int32_t RuleArguments(std::uint8_t opacity, std::int32_t progress, std::int32_t vagueness) {
    // The ranges come before the early exits, so a vagueness of 0 gives 3 even when the opacity is
    // 0.
    if (progress < 0 || progress > 512 || vagueness <= 0 || vagueness > 511) return 3;
    // At 0 the source has not come in yet and at 512 it has gone, so the destination stays as it
    // is. This also keeps progress 0 away from BuildRuleTable, where the ramp would start at -1.
    if (progress == 0 || progress == 512 || opacity == 0) return 0;
    return -1;
}

// Builds the weights once and lets the kernel look them up by rule value. The plane flag selects
// the kernel family. A null rule is allowed here: the kernel then gets a null pointer and a pitch
// of 0.
std::int32_t DrawRule(Image& dest, const BlitSource& s, Image* rule, std::uint8_t opacity,
                      std::int32_t progress, std::int32_t vagueness, const BlendPlace& p,
                      bool plane) {
    std::uint8_t table[256];
    BuildRuleTable(opacity, progress, vagueness, table);
    const bool mmx = UseMmxKernels();
    // Unlike the other callbacks this one returns a value, since it can turn the job down once the
    // area to draw is known.
    return DrawBlended(dest, s, p, [&](const KernelArgs& a, const StretchStep*) -> std::int32_t {
        // The rule is read at source coordinates, not at destination ones: a source rectangle that
        // starts at column 10 reads the rule from column 10 as well.
        const RECT& r = dest.BlitSourceRect();
        const std::uint8_t* ruleBits = nullptr;
        std::int32_t rulePitch = 0;
        if (rule) {
            // The rule must reach as far as the area drawn, or the kernel would read past its
            // rows. With r.left at 10 and a width of 100 it has to be at least 110 wide.
            if (!rule->Bits() || rule->Depth() != 8 || rule->Width() < r.left + a.width ||
                rule->Height() < r.top + a.height) {
                return 4;
            }
            rulePitch = rule->Pitch();
            ruleBits = rule->Bits() + static_cast<std::ptrdiff_t>(r.top) * rulePitch + r.left;
        }
        if (plane) {
            (mmx ? KernelRuleBlendPlaneMmx : KernelRuleBlendPlane)(
                Dst32(a), Src32(a), a.dstSkip, a.srcSkip, a.width, a.height, ruleBits, rulePitch,
                table);
        } else {
            (mmx ? KernelRuleBlendMmx : KernelRuleBlend)(Dst32(a), Src32(a), a.dstSkip,
                                                         a.srcSkip, a.width, a.height, ruleBits,
                                                         rulePitch, table);
        }
        return 0;
    });
}

// Copies a byte into the three colour channels, as BlendChannelWeights wants its weights: 0x40
// becomes 0x404040.
std::uint32_t Spread(std::uint8_t v) { return v * 0x010101u; }

// The horizontal box average of the blurred blits, by radius (capped at 127).
template <class Kernel>
std::int32_t DrawBoxAverage(Image& dest, const BlitSource& s, std::uint8_t radius,
                            const BlendPlace& p, Kernel kernel) {
    const std::int32_t capped = std::min<std::int32_t>(radius, 127);
    const std::int32_t sourceWidth = s.surface->Width();
    return DrawBlended(dest, s, p, [&](const KernelArgs& a, const StretchStep*) {
        const RECT& r = dest.BlitSourceRect();
        // The average may look beyond the rectangle but not beyond the source's row, so the kernel
        // is told how many pixels lie on either side. A source 200 wide with a rectangle from 20
        // to 150 gives 20 and 50.
        kernel(a, r.left, sourceWidth - r.right, capped);
    });
}

}  // namespace

// Draws a single colour, with the 8-bit source as its mask; type 0 blends, 1 adds, 2 subtracts,
// and others draw nothing. Missing bits or a source that cannot be described give 1, wrong depths
// give 2. The library is not asked, so opacity 0 can end the call early.
std::int32_t Image::BlitFromIndexed(std::uint8_t type, Surface* source, std::uint8_t opacity,
                                    std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                    std::int32_t x, std::int32_t y, const RECT* sourceRect) {
    BlitSource s;
    if (!m_bits || !DescribeSource(source, true, s)) return 1;
    if (m_depth != 32 || s.depth != 8) return 2;
    if (opacity == 0) return 0;
    // Packed with red at bit 16 and a zero top byte: 255, 128, 0 becomes 0x00FF8000.
    const std::uint32_t colour = (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
    const bool mmx = UseMmxKernels();
    const std::uint8_t* row = OpacityRow(opacity);
    return DrawBlended(*this, s, BlendPlace{nullptr, x, y, sourceRect, false, false},
                       [&](const KernelArgs& a, const StretchStep*) {
                           static const decltype(&KernelMaskBlendColour) kKernels[3][2] = {
                               {KernelMaskBlendColour, KernelMaskBlendColourMmx},
                               {KernelMaskAddColour, KernelMaskAddColourMmx},
                               {KernelMaskSubColour, KernelMaskSubColourMmx}};
                           if (type > 2) return;
                           kKernels[type][mmx](Dst32(a), a.src, a.dstSkip, a.srcSkip, a.width,
                                               a.height, colour, row);
                       });
}

// Adds the source at an opacity, with the library's BlendAdd tried first. The own kernels here
// take the opacity number itself, where BlendTable with type 1 hands over a table row.
std::int32_t Image::BlitOpacityA(Surface* source, std::uint8_t opacity, std::int32_t x,
                                 std::int32_t y, const RECT* sourceRect) {
    BlitSource s;
    const std::int32_t check = Describe32(*this, source, true, s);
    if (check >= 0) return check;
    const BlendPlace place{nullptr, x, y, sourceRect, false, false};
    const std::int32_t result = LibraryBlend(*this, s, place, pixelops::BlendAdd, opacity);
    if (result >= 0) return result;
    if (opacity == 0) return 0;
    const bool mmx = UseMmxKernels();
    return DrawBlended(*this, s, place, [&](const KernelArgs& a, const StretchStep*) {
        (mmx ? KernelAddOpacityMmx : KernelAddOpacity)(Dst32(a), Src32(a), a.dstSkip, a.srcSkip,
                                                       a.width, a.height, opacity);
    });
}

// The subtracting partner of BlitOpacityA. It makes no library attempt, so a zero opacity ends it
// right after the check.
std::int32_t Image::BlitOpacityB(Surface* source, std::uint8_t opacity, std::int32_t x,
                                 std::int32_t y, const RECT* sourceRect) {
    BlitSource s;
    const std::int32_t check = Describe32(*this, source, true, s);
    if (check >= 0) return check;
    if (opacity == 0) return 0;
    const bool mmx = UseMmxKernels();
    return DrawBlended(*this, s, BlendPlace{nullptr, x, y, sourceRect, false, false},
                       [&](const KernelArgs& a, const StretchStep*) {
                           (mmx ? KernelSubOpacityMmx : KernelSubOpacity)(
                               Dst32(a), Src32(a), a.dstSkip, a.srcSkip, a.width, a.height,
                               opacity);
                       });
}

std::int32_t Image::BlendTable(std::uint8_t type, Surface* source, std::uint8_t opacity,
                               std::int32_t x, std::int32_t y, const RECT* sourceRect) {
    return BlendTableAny(*this, type, source, opacity,
                         BlendPlace{nullptr, x, y, sourceRect, false, false});
}

std::int32_t Image::StretchBlendTable(std::uint8_t type, Surface* source, std::uint8_t opacity,
                                      const SIZE* size, std::int32_t x, std::int32_t y,
                                      const RECT* sourceRect) {
    // Kept in a local because the place stores only its address, which has to stay valid until the
    // draw returns.
    const SIZE whole = WholeOr(*this, size);
    return BlendTableAny(*this, type, source, opacity,
                         BlendPlace{&whole, x, y, sourceRect, false, false});
}

std::int32_t Image::BlendOpacity(Surface* source, std::uint8_t opacity, std::int32_t x,
                                 std::int32_t y, const RECT* sourceRect) {
    return BlendOpacityAny(*this, source, opacity,
                           BlendPlace{nullptr, x, y, sourceRect, false, false});
}

std::int32_t Image::StretchBlendOpacity(Surface* source, std::uint8_t opacity, const SIZE* size,
                                        std::int32_t x, std::int32_t y, const RECT* sourceRect) {
    const SIZE whole = WholeOr(*this, size);
    return BlendOpacityAny(*this, source, opacity,
                           BlendPlace{&whole, x, y, sourceRect, false, false});
}

std::int32_t Image::RuleBlend(Surface* source, Image* rule, std::uint8_t opacity,
                              std::int32_t progress, std::int32_t vagueness, std::int32_t x,
                              std::int32_t y, const RECT* sourceRect) {
    BlitSource s;
    const std::int32_t check = Describe32(*this, source, true, s);
    if (check >= 0) return check;
    // A missing or wrongly deep rule is refused before the progress is looked at. Its size is
    // tested later in DrawRule, where the area is known.
    if (!rule || !rule->Bits() || rule->Depth() != 8) return 2;
    const std::int32_t range = RuleArguments(opacity, progress, vagueness);
    if (range >= 0) return range;
    // At the midpoint the table would hold the same weight, multiply[opacity][255], for all rule
    // values, so the rule has no say and the table blend can do the work.
    if (progress == 256) return BlendTable(0, source, opacity, x, y, sourceRect);
    return DrawRule(*this, s, rule, opacity, progress, vagueness,
                    BlendPlace{nullptr, x, y, sourceRect, false, false}, false);
}

// Differs from RuleBlend in taking a null rule, which DrawRule passes on to the kernel. A rule
// that is given but has no bits, the wrong depth or too small a size gives 4 from there.
std::int32_t Image::RuleBlendPlane(Surface* source, Image* rule, std::uint8_t opacity,
                                   std::int32_t progress, std::int32_t vagueness, std::int32_t x,
                                   std::int32_t y, const RECT* sourceRect) {
    BlitSource s;
    const std::int32_t check = Describe32(*this, source, true, s);
    if (check >= 0) return check;
    const std::int32_t range = RuleArguments(opacity, progress, vagueness);
    if (range >= 0) return range;
    if (progress == 256) {
        // Halfway through, the rule no longer matters and a constant mix is enough. Opacity 64
        // gives the weights 0xBFBFBF and 0x404040. This path honours the source's key, while the
        // check above asked for the source without it.
        return BlendChannelWeights(source, Spread(255 - opacity), Spread(opacity), x, y,
                                   sourceRect);
    }
    return DrawRule(*this, s, rule, opacity, progress, vagueness,
                    BlendPlace{nullptr, x, y, sourceRect, false, false}, true);
}

// Averages along the rows and mixes the result in at a constant opacity. Zero opacity is tested
// before the radius, so it draws nothing on either path.
std::int32_t Image::BlitOpacityC(Surface* source, std::uint8_t radius, std::uint8_t opacity,
                                 std::int32_t x, std::int32_t y, const RECT* sourceRect) {
    BlitSource s;
    const std::int32_t check = Describe32(*this, source, true, s);
    if (check >= 0) return check;
    if (opacity == 0) return 0;
    if (radius == 0) {
        // A radius of 0 has no neighbours to average, which leaves the constant mix. As in
        // RuleBlendPlane, a key of the source counts on this path.
        return BlendChannelWeights(source, Spread(255 - opacity), Spread(opacity), x, y,
                                   sourceRect);
    }
    return DrawBoxAverage(*this, s, radius, BlendPlace{nullptr, x, y, sourceRect, false, false},
                          [&](const KernelArgs& a, std::int32_t left, std::int32_t right,
                              std::int32_t r) {
                              // At full opacity no share is left for the destination, so the
                              // kernel without an opacity argument is used.
                              if (opacity == 255) {
                                  KernelBoxAverageRows(Dst32(a), Src32(a), a.dstSkip, a.srcSkip,
                                                       a.width, a.height, left, right, r);
                              } else {
                                  KernelBoxAverageRowsOpacity(Dst32(a), Src32(a), a.dstSkip,
                                                              a.srcSkip, a.width, a.height, left,
                                                              right, r, opacity);
                              }
                          });
}

// The counterpart of BlitOpacityC that uses the alpha kernel. Opacity reaches that kernel as a
// table row, and 255 has no branch of its own.
std::int32_t Image::BlitOpacityD(Surface* source, std::uint8_t radius, std::uint8_t opacity,
                                 std::int32_t x, std::int32_t y, const RECT* sourceRect) {
    BlitSource s;
    const std::int32_t check = Describe32(*this, source, true, s);
    if (check >= 0) return check;
    if (opacity == 0) return 0;
    // Without a radius this is the type 0 table blend, which checks the source again and may be
    // done by the library.
    if (radius == 0) return BlendTable(0, source, opacity, x, y, sourceRect);
    const std::uint8_t* row = OpacityRow(opacity);
    return DrawBoxAverage(*this, s, radius, BlendPlace{nullptr, x, y, sourceRect, false, false},
                          [&](const KernelArgs& a, std::int32_t left, std::int32_t right,
                              std::int32_t r) {
                              KernelBoxAverageRowsAlpha(Dst32(a), Src32(a), a.dstSkip, a.srcSkip,
                                                        a.width, a.height, left, right, r, row);
                          });
}
