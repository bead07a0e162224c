// Blends of one picture into this image: by the source's alpha, alpha channels alone, colour or
// alpha bytes alone, constant opacity, per-channel weights, average / add / subtract, and the
// crossfade step.
#include <initializer_list>

#include "graphics/image/blend_draw.h"
#include "framework/util/kind_taken.h"
#include "graphics/image/copy_kernels.h"
#include "graphics/image/kernel_form.h"
#include "graphics/image/mix_kernels.h"

// Draws one surface into an Image at the spot a BlendPlace describes. A public method packs
// position, optional size, source rectangle and the mirror and flip flags into that place and,
// apart from the crossfade, hands it to a shared helper. The helper checks the source, may offer
// the job to LibraryBlend, and otherwise gives DrawBlended a callback that picks a kernel. The
// checks and LibraryBlend share one convention: zero or above is the final result to return, a
// negative value means go on. SetAllAlpha stands apart and writes straight into a surface's rows.
std::int32_t LibraryBlend(Image& dest, const BlitSource& s, const BlendPlace& p,
                          std::int32_t mode, std::uint8_t opacity) {
    auto blend = BoundLibraryOp<pixelops::BlendRectOp>(pixelops::kWordBlendRect);
    auto stretch = BoundLibraryOp<pixelops::StretchBlendRectOp>(pixelops::kWordStretchBlendRect);
    // Only the form this call needs has to be on offer: a size wants the stretching op, no size
    // the plain one. The -1 comes back before any pixel is touched, so the caller can still draw
    // with its own kernels.
    if (p.size ? !stretch : !blend) return -1;
    // LibrarySource is handed this image and the source it returns may be this very object, so it
    // has to live until the library call below is done.
    Image copy;
    Surface* source = LibrarySource(dest, s.surface, copy);
    if (!source) return 2;
    // The library clips the rectangle it is given in place; the caller's stays as it was.
    RECT rect = p.sourceRect ? *p.sourceRect : RECT{};
    // A missing source rectangle stays a null pointer; the empty rect above is then not handed on.
    RECT* sourceRect = p.sourceRect ? &rect : nullptr;
    // Cleared before the call, so that the LastUpdated query after it speaks of this blend and not
    // of an earlier one.
    ResetLastUpdated();
    std::int32_t result;
    if (p.size) {
        // The stretching op takes its size as two 32-bit integers, not as a SIZE.
        const std::int32_t destSize[2] = {p.size->cx, p.size->cy};
        result = stretch(pixelops::StretchBlendParams{&dest, source, destSize, p.x, p.y,
                                                      sourceRect, mode, 0, opacity, 0});
    } else {
        result = blend(&dest, source, p.x, p.y, sourceRect, mode, opacity, 0);
    }
    // A blend that fails inside the library is final: 2 is not negative, so the callers return it
    // and do not draw again with their own kernels.
    if (result != 0) return 2;
    RECT drawn;
    // Only the rectangle reported by the library is marked; when it reports none, the image is not
    // marked at all.
    if (LastUpdated(&drawn)) dest.MarkChanged(drawn);
    return 0;
}

namespace {

// Blends by the source's alpha, stretched or not, mirrored or not. The callback looks at the step
// and at p.mirror to choose the kernel. It does not look at p.flip, which reaches the drawing only
// through the place given to DrawBlended.
std::int32_t AlphaBlendAny(Image& dest, Surface* source, const BlendPlace& p) {
    BlitSource s;
    // The third argument is the opposite of honouring the source's key, as MixAny shows by passing
    // !honourKey. Here the alpha bytes decide what is seen, so the key is left out.
    const std::int32_t check = Describe32(dest, source, true, s);
    if (check >= 0) return check;
    // LibraryBlend passes on neither mirror nor flip. A call with either flag must not go there,
    // or it would come out unturned and still report success.
    if (!p.mirror && !p.flip) {
        const std::int32_t result = LibraryBlend(dest, s, p, pixelops::BlendAlpha, 255);
        if (result >= 0) return result;
    }
    const bool mmx = UseMmxKernels();
    return DrawBlended(dest, s, p, [&](const KernelArgs& a, const StretchStep* step) {
        // A step means a stretched draw, a null pointer one to one. The stretching kernels take
        // srcPitch along with the step, the others take srcSkip; mixing the two up would send a
        // kernel to the wrong source rows.
        if (step) {
            if (p.mirror) {
                (mmx ? KernelStretchAlphaBlendMirroredMmx : KernelStretchAlphaBlendMirrored)(
                    Dst32(a), Src32(a), a.dstSkip, a.srcPitch, a.width, a.height, *step);
            } else {
                (mmx ? KernelStretchAlphaBlendMmx : KernelStretchAlphaBlend)(
                    Dst32(a), Src32(a), a.dstSkip, a.srcPitch, a.width, a.height, *step);
            }
        } else if (p.mirror) {
            (mmx ? KernelAlphaBlendMirroredMmx : KernelAlphaBlendMirrored)(
                Dst32(a), Src32(a), a.dstSkip, a.srcSkip, a.width, a.height);
        } else {
            (mmx ? KernelAlphaBlendMmx : KernelAlphaBlend)(Dst32(a), Src32(a), a.dstSkip,
                                                           a.srcSkip, a.width, a.height);
        }
    });
}

// Moves alpha between a 32-bit picture and an 8-bit mask, in the direction the two depths dictate.
// There is neither a library attempt nor an MMX form, so the choice is between stretched and
// mirrored only.
std::int32_t CopyAlphaChannelAny(Image& dest, Surface* source, const BlendPlace& p) {
    BlitSource s;
    // The checks are made here one by one because the two sides must differ in depth, unlike in
    // the 32-bit blends around it.
    if (!dest.Bits() || !DescribeSource(source, true, s)) return 1;
    const bool toAlpha = dest.Depth() == 32 && s.depth == 8;
    const bool toMask = dest.Depth() == 8 && s.depth == 32;
    // Pairs such as 32 and 32 or 8 and 8 end here with 2. Past this line exactly one of the two
    // flags is set, which is why the callback has to test only toAlpha.
    if (!toAlpha && !toMask) return 2;
    return DrawBlended(dest, s, p, [&](const KernelArgs& a, const StretchStep* step) {
        if (toAlpha) {
            auto* dst = Dst32(a);
            if (step) {
                (p.mirror ? KernelStretchMaskToAlphaMirrored : KernelStretchMaskToAlpha)(
                    dst, a.src, a.dstSkip, a.srcPitch, a.width, a.height, *step);
            } else {
                (p.mirror ? KernelMaskToAlphaMirrored : KernelMaskToAlpha)(
                    dst, a.src, a.dstSkip, a.srcSkip, a.width, a.height);
            }
            return;
        }
        // The roles are swapped against the branch above: the destination is now the side with one
        // byte per pixel and the source the one with 32 bits.
        auto* dst = static_cast<std::uint8_t*>(a.dst);
        if (step) {
            (p.mirror ? KernelStretchAlphaToMaskMirrored : KernelStretchAlphaToMask)(
                dst, Src32(a), a.dstSkip, a.srcPitch, a.width, a.height, *step);
        } else {
            (p.mirror ? KernelAlphaToMaskMirrored : KernelAlphaToMask)(
                dst, Src32(a), a.dstSkip, a.srcSkip, a.width, a.height);
        }
    });
}

// Keyed or plain, stretched or not, plain or MMX: the four forms of a mix kernel family.
struct MixFamily {
    // Called without a null test, as is stretch, so a family must fill in both.
    void (*plain)(std::uint32_t*, const std::uint32_t*, std::int32_t, std::int32_t, std::int32_t,
                  std::int32_t);
    // Takes the same arguments as plain with the step added, but the fourth one is the source
    // pitch where plain takes the source skip.
    void (*stretch)(std::uint32_t*, const std::uint32_t*, std::int32_t, std::int32_t,
                    std::int32_t, std::int32_t, const StretchStep&);
    // This one and stretchKeyed may be null, as in kCopyAlpha; RunMix then uses the form without a
    // key.
    void (*keyed)(std::uint32_t*, const std::uint32_t*, std::int32_t, std::int32_t, std::int32_t,
                  std::int32_t, std::uint32_t);
    void (*stretchKeyed)(std::uint32_t*, const std::uint32_t*, std::int32_t, std::int32_t,
                         std::int32_t, std::int32_t, const StretchStep&, std::uint32_t);
};

// Picks one of the four pointers by two questions: is there a step, and is there a key. A key of
// -1 means none. A key of 0x00FF00FF with a family whose keyed pointer is null still draws, but
// through plain, and keyed pixels are treated like the rest.
void RunMix(const MixFamily& f, const KernelArgs& a, const StretchStep* step, std::int32_t key) {
    // The kernels take the key as an unsigned pixel. The tests below stay on the signed value,
    // where "no key" is simply -1.
    const std::uint32_t k = static_cast<std::uint32_t>(key);
    if (step) {
        if (key != -1 && f.stretchKeyed) {
            f.stretchKeyed(Dst32(a), Src32(a), a.dstSkip, a.srcPitch, a.width, a.height, *step, k);
        } else {
            f.stretch(Dst32(a), Src32(a), a.dstSkip, a.srcPitch, a.width, a.height, *step);
        }
    } else if (key != -1 && f.keyed) {
        f.keyed(Dst32(a), Src32(a), a.dstSkip, a.srcSkip, a.width, a.height, k);
    } else {
        f.plain(Dst32(a), Src32(a), a.dstSkip, a.srcSkip, a.width, a.height);
    }
}

// This forwarder and the three after it have exactly the parameter list that the plain member of
// MixFamily stores and pass their arguments on unchanged, so that the tables below can hold them
// beside the other kernels.
void CopyColourPlain(std::uint32_t* d, const std::uint32_t* s, std::int32_t ds, std::int32_t ss,
                     std::int32_t w, std::int32_t h) {
    KernelCopyColour(d, s, ds, ss, w, h);
}
void CopyColourMmx(std::uint32_t* d, const std::uint32_t* s, std::int32_t ds, std::int32_t ss,
                   std::int32_t w, std::int32_t h) {
    KernelCopyColourMmx(d, s, ds, ss, w, h);
}
void CopyAlphaPlain(std::uint32_t* d, const std::uint32_t* s, std::int32_t ds, std::int32_t ss,
                    std::int32_t w, std::int32_t h) {
    KernelCopyAlpha(d, s, ds, ss, w, h);
}
void CopyAlphaMmx(std::uint32_t* d, const std::uint32_t* s, std::int32_t ds, std::int32_t ss,
                  std::int32_t w, std::int32_t h) {
    KernelCopyAlphaMmx(d, s, ds, ss, w, h);
}

// Entry 0 holds the plain kernels and entry 1 the MMX ones; MixAny relies on that order when it
// turns UseMmxKernels into an index.
const MixFamily kCopyColour[2] = {
    {CopyColourPlain, KernelStretchCopyColour, KernelCopyColourKeyed, KernelStretchCopyColourKeyed},
    {CopyColourMmx, KernelStretchCopyColourMmx, KernelCopyColourKeyedMmx,
     KernelStretchCopyColourKeyedMmx}};
// Copying alpha has no keyed form. CopyAlpha and StretchCopyAlpha also pass honourKey as false, so
// the null pointers are not even asked for.
const MixFamily kCopyAlpha[2] = {{CopyAlphaPlain, KernelStretchCopyAlpha, nullptr, nullptr},
                                 {CopyAlphaMmx, KernelStretchCopyAlphaMmx, nullptr, nullptr}};
// The first index is the type given to BlendMode: 0 averages, 1 adds, 2 subtracts. The second is
// plain or MMX as above. A further type needs a row here, a larger first bound, and the type < 3
// tests in BlendMode and StretchBlendMode raised to match.
const MixFamily kBlendModes[3][2] = {
    {{KernelAverage, KernelStretchAverage, KernelAverageKeyed, KernelStretchAverageKeyed},
     {KernelAverageMmx, KernelStretchAverageMmx, KernelAverageKeyedMmx,
      KernelStretchAverageKeyedMmx}},
    {{KernelAddSaturate, KernelStretchAddSaturate, KernelAddSaturateKeyed,
      KernelStretchAddSaturateKeyed},
     {KernelAddSaturateMmx, KernelStretchAddSaturateMmx, KernelAddSaturateKeyedMmx,
      KernelStretchAddSaturateKeyedMmx}},
    {{KernelSubSaturate, KernelStretchSubSaturate, KernelSubSaturateKeyed,
      KernelStretchSubSaturateKeyed},
     {KernelSubSaturateMmx, KernelStretchSubSaturateMmx, KernelSubSaturateKeyedMmx,
      KernelStretchSubSaturateKeyedMmx}},
};

// The shared path of the colour copy, the alpha copy and the blend modes, all done with own
// kernels. The family argument points at a plain and MMX pair, or is null for a type without
// kernels. What honourKey lets through arrives in s.key, where RunMix reads it.
std::int32_t MixAny(Image& dest, Surface* source, const BlendPlace& p, const MixFamily* family,
                    bool honourKey) {
    BlitSource s;
    const std::int32_t check = Describe32(dest, source, !honourKey, s);
    if (check >= 0) return check;
    return DrawBlended(dest, s, p, [&](const KernelArgs& a, const StretchStep* step) {
        // With a null family the checks and DrawBlended still run and their result is returned,
        // but no kernel touches a pixel.
        if (family) RunMix(family[UseMmxKernels() ? 1 : 0], a, step, s.key);
    });
}

// Mixes at one constant opacity, keyed or not, stretched or not. The own kernels differ in what
// they are fed: the MMX ones take the opacity itself, the plain ones two weight words derived from
// it.
std::int32_t BlendWeightedAny(Image& dest, Surface* source, std::uint8_t opacity,
                              const BlendPlace& p) {
    BlitSource s;
    const std::int32_t check = Describe32(dest, source, false, s);
    if (check >= 0) return check;
    // The library takes a zero opacity like any other; the own kernels have nothing to do.
    if (s.key == -1) {
        // LibraryBlend has no parameter for a key, so only sources without one are offered to it;
        // a keyed source would lose its key there.
        const std::int32_t result = LibraryBlend(dest, s, p, pixelops::BlendCopy, opacity);
        if (result >= 0) return result;
    }
    if (opacity == 0) return 0;
    // Without a key this becomes 0xFFFFFFFF, but it is then unused, because the flag below leads
    // to the kernels that take no key.
    const std::uint32_t k = static_cast<std::uint32_t>(s.key);
    const bool keyed = s.key != -1;
    if (UseMmxKernels()) {
        return DrawBlended(dest, s, p, [&](const KernelArgs& a, const StretchStep* step) {
            if (step) {
                if (keyed) {
                    KernelStretchBlendOpacityKeyedMmx(Dst32(a), Src32(a), a.dstSkip, a.srcPitch,
                                                      a.width, a.height, *step, opacity, k);
                } else {
                    KernelStretchBlendOpacityMmx(Dst32(a), Src32(a), a.dstSkip, a.srcPitch,
                                                 a.width, a.height, *step, opacity);
                }
            } else if (keyed) {
                KernelBlendOpacityKeyedMmx(Dst32(a), Src32(a), a.dstSkip, a.srcSkip, a.width,
                                           a.height, opacity, k);
            } else {
                KernelBlendOpacityMmx(Dst32(a), Src32(a), a.dstSkip, a.srcSkip, a.width, a.height,
                                      opacity);
            }
        });
    }
    // The factor copies one byte into the three colour bytes without a carry. Opacity 64 gives sw
    // = 0x404040 and, from 255 - 64 = 191, dw = 0xBFBFBF. The two weights of a channel add up to
    // 255 and the top byte stays zero.
    const std::uint32_t sw = opacity * 0x010101u;
    const std::uint32_t dw = (255u - opacity) * 0x010101u;
    return DrawBlended(dest, s, p, [&](const KernelArgs& a, const StretchStep* step) {
        if (step) {
            if (keyed) {
                KernelStretchBlendWeightsKeyed(Dst32(a), Src32(a), a.dstSkip, a.srcPitch, a.width,
                                               a.height, *step, dw, sw, k);
            } else {
                KernelStretchBlendWeights(Dst32(a), Src32(a), a.dstSkip, a.srcPitch, a.width,
                                          a.height, *step, dw, sw);
            }
        } else if (keyed) {
            KernelBlendWeightsKeyed(Dst32(a), Src32(a), a.dstSkip, a.srcSkip, a.width, a.height,
                                    dw, sw, k);
        } else {
            KernelBlendWeights(Dst32(a), Src32(a), a.dstSkip, a.srcSkip, a.width, a.height, dw,
                               sw);
        }
    });
}

// The stretched MMX weights: the smaller weight of each channel one higher, so that weights
// adding up to 255 add up to 256 and a full blend reaches its end.
void RaiseSmallerWeights(std::uint32_t& dw, std::uint32_t& sw) {
    // A word that is full in all three channels marks an end of the fade. Raising the zero beside
    // it to 1 would let a trace of the other picture in, so these cases keep their weights.
    if (dw == 0x00FFFFFFu || sw == 0x00FFFFFFu || dw == 0) return;
    // Adds one within a single byte and stops at 0xFF, where one more would carry into the next
    // channel.
    auto raise = [](std::uint32_t& word, int shift) {
        if (((word >> shift) & 0xFF) != 0xFF) word += 1u << shift;
    };
    // For the highest channel the whole words are compared. With zero top bytes the byte at bit 16
    // decides; if those bytes are equal, either may be raised with the same sum.
    raise(dw <= sw ? dw : sw, 16);
    // The lower channels must be compared byte by byte, since a whole-word comparison would let
    // the higher channels decide. As an example, dw = 0xBFBFBF and sw = 0x404040 end with sw =
    // 0x414141, and 191 + 65 = 256. On a tie the destination's weight goes up.
    for (int shift : {8, 0}) {
        const std::uint32_t d = (dw >> shift) & 0xFF;
        const std::uint32_t s = (sw >> shift) & 0xFF;
        raise(d <= s ? dw : sw, shift);
    }
}

// Mixes with a separate pair of weights for each colour channel, one byte per channel in the low
// 24 bits of dw and sw. It goes straight to the own kernels, keyed when the source has a key.
std::int32_t BlendChannelWeightsAny(Image& dest, Surface* source, std::uint32_t dw,
                                    std::uint32_t sw, const BlendPlace& p) {
    BlitSource s;
    const std::int32_t check = Describe32(dest, source, false, s);
    if (check >= 0) return check;
    // Has to come before the raise below, which could turn a zero source weight into 1. The
    // destination stays untouched here, whatever dw holds.
    if (sw == 0) return 0;
    const bool mmx = UseMmxKernels();
    // Only the stretching MMX kernels get the raised weights; the plain and the unstretched ones
    // take them as given. Both words are parameters by value, so the caller's copies do not
    // change.
    if (mmx && p.size) RaiseSmallerWeights(dw, sw);
    const std::uint32_t k = static_cast<std::uint32_t>(s.key);
    const bool keyed = s.key != -1;
    return DrawBlended(dest, s, p, [&](const KernelArgs& a, const StretchStep* step) {
        if (step) {
            if (keyed) {
                (mmx ? KernelStretchBlendWeightsKeyedMmx : KernelStretchBlendWeightsKeyed)(
                    Dst32(a), Src32(a), a.dstSkip, a.srcPitch, a.width, a.height, *step, dw, sw,
                    k);
            } else {
                (mmx ? KernelStretchBlendWeightsMmx : KernelStretchBlendWeights)(
                    Dst32(a), Src32(a), a.dstSkip, a.srcPitch, a.width, a.height, *step, dw, sw);
            }
        } else if (keyed) {
            (mmx ? KernelBlendWeightsKeyedMmx : KernelBlendWeightsKeyed)(
                Dst32(a), Src32(a), a.dstSkip, a.srcSkip, a.width, a.height, dw, sw, k);
        } else {
            (mmx ? KernelBlendWeightsMmx : KernelBlendWeights)(Dst32(a), Src32(a), a.dstSkip,
                                                               a.srcSkip, a.width, a.height, dw,
                                                               sw);
        }
    });
}

}  // namespace

std::int32_t Image::AlphaBlend(Surface* source, std::int32_t x, std::int32_t y,
                               const RECT* sourceRect, bool flip) {
    return AlphaBlendAny(*this, source, BlendPlace{nullptr, x, y, sourceRect, false, flip});
}

std::int32_t Image::StretchAlphaBlend(Surface* source, const SIZE* size, std::int32_t x,
                                      std::int32_t y, const RECT* sourceRect, bool flip) {
    // BlendPlace keeps only a pointer, so this local must outlive the call. Its address is not
    // null, which is what makes LibraryBlend choose the stretching op.
    const SIZE whole = WholeOr(*this, size);
    return AlphaBlendAny(*this, source, BlendPlace{&whole, x, y, sourceRect, false, flip});
}

// The mode turns into two flags: 0 mirrors only, 1 flips only, and any other value does both.
std::int32_t Image::AlphaBlendMirrored(Surface* source, std::uint8_t mode, std::int32_t x,
                                       std::int32_t y, const RECT* sourceRect) {
    return AlphaBlendAny(*this, source, BlendPlace{nullptr, x, y, sourceRect, mode != 1, mode != 0});
}

// Reads mode as AlphaBlendMirrored does. At least one of the two flags is set for any mode, so
// these mirrored forms are drawn by the own kernels and not offered to the library.
std::int32_t Image::StretchAlphaBlendMirrored(Surface* source, std::uint8_t mode,
                                              const SIZE* size, std::int32_t x, std::int32_t y,
                                              const RECT* sourceRect) {
    const SIZE whole = WholeOr(*this, size);
    return AlphaBlendAny(*this, source, BlendPlace{&whole, x, y, sourceRect, mode != 1, mode != 0});
}

std::int32_t Image::CopyAlphaChannel(Surface* source, std::int32_t x, std::int32_t y,
                                     const RECT* sourceRect, bool flip) {
    return CopyAlphaChannelAny(*this, source, BlendPlace{nullptr, x, y, sourceRect, false, flip});
}

std::int32_t Image::StretchCopyAlphaChannel(Surface* source, const SIZE* size, std::int32_t x,
                                            std::int32_t y, const RECT* sourceRect, bool flip) {
    const SIZE whole = WholeOr(*this, size);
    return CopyAlphaChannelAny(*this, source, BlendPlace{&whole, x, y, sourceRect, false, flip});
}

// The depths pick the direction just as in the unmirrored copy, while mode picks mirror, flip or
// both: 0, 1 and any other value.
std::int32_t Image::CopyAlphaChannelMirrored(Surface* source, std::uint8_t mode, std::int32_t x,
                                             std::int32_t y, const RECT* sourceRect) {
    return CopyAlphaChannelAny(*this, source,
                               BlendPlace{nullptr, x, y, sourceRect, mode != 1, mode != 0});
}

std::int32_t Image::StretchCopyAlphaChannelMirrored(Surface* source, std::uint8_t mode,
                                                    const SIZE* size, std::int32_t x,
                                                    std::int32_t y, const RECT* sourceRect) {
    const SIZE whole = WholeOr(*this, size);
    return CopyAlphaChannelAny(*this, source,
                               BlendPlace{&whole, x, y, sourceRect, mode != 1, mode != 0});
}

// Passes honourKey as true, so a source with a key goes through the keyed colour kernels.
std::int32_t Image::CopyColour(Surface* source, std::int32_t x, std::int32_t y,
                               const RECT* sourceRect) {
    return MixAny(*this, source, BlendPlace{nullptr, x, y, sourceRect, false, false}, kCopyColour,
                  true);
}

std::int32_t Image::StretchCopyColour(Surface* source, const SIZE* size, std::int32_t x,
                                      std::int32_t y, const RECT* sourceRect) {
    const SIZE whole = WholeOr(*this, size);
    return MixAny(*this, source, BlendPlace{&whole, x, y, sourceRect, false, false}, kCopyColour,
                  true);
}

std::int32_t Image::CopyAlpha(Surface* source, std::int32_t x, std::int32_t y,
                              const RECT* sourceRect) {
    return MixAny(*this, source, BlendPlace{nullptr, x, y, sourceRect, false, false}, kCopyAlpha,
                  false);
}

std::int32_t Image::StretchCopyAlpha(Surface* source, const SIZE* size, std::int32_t x,
                                     std::int32_t y, const RECT* sourceRect) {
    const SIZE whole = WholeOr(*this, size);
    return MixAny(*this, source, BlendPlace{&whole, x, y, sourceRect, false, false}, kCopyAlpha,
                  false);
}

// Opacity is the source's share: the own kernels give 255 - opacity to this image, so 255 leaves
// nothing of it in the mixed channels.
std::int32_t Image::BlendWeighted(Surface* source, std::uint8_t opacity, std::int32_t x,
                                  std::int32_t y, const RECT* sourceRect) {
    return BlendWeightedAny(*this, source, opacity,
                            BlendPlace{nullptr, x, y, sourceRect, false, false});
}

std::int32_t Image::StretchBlendWeighted(Surface* source, std::uint8_t opacity, const SIZE* size,
                                         std::int32_t x, std::int32_t y, const RECT* sourceRect) {
    const SIZE whole = WholeOr(*this, size);
    return BlendWeightedAny(*this, source, opacity,
                            BlendPlace{&whole, x, y, sourceRect, false, false});
}

// The caller sets both shares per channel. For a quarter of the source, 0xBFBFBF and 0x404040 add
// up to 255 in each byte; a source word of zero draws nothing.
std::int32_t Image::BlendChannelWeights(Surface* source, std::uint32_t destWeights,
                                        std::uint32_t sourceWeights, std::int32_t x,
                                        std::int32_t y, const RECT* sourceRect) {
    return BlendChannelWeightsAny(*this, source, destWeights, sourceWeights,
                                  BlendPlace{nullptr, x, y, sourceRect, false, false});
}

std::int32_t Image::StretchBlendChannelWeights(Surface* source, std::uint32_t destWeights,
                                               std::uint32_t sourceWeights, const SIZE* size,
                                               std::int32_t x, std::int32_t y,
                                               const RECT* sourceRect) {
    const SIZE whole = WholeOr(*this, size);
    return BlendChannelWeightsAny(*this, source, destWeights, sourceWeights,
                                  BlendPlace{&whole, x, y, sourceRect, false, false});
}

// The type is tested before it indexes the table, since a byte can go up to 255 and there are
// three rows. From 3 upwards MixAny gets a null family.
std::int32_t Image::BlendMode(std::uint8_t type, Surface* source, std::int32_t x, std::int32_t y,
                              const RECT* sourceRect) {
    return MixAny(*this, source, BlendPlace{nullptr, x, y, sourceRect, false, false},
                  type < 3 ? kBlendModes[type] : nullptr, true);
}

std::int32_t Image::StretchBlendMode(std::uint8_t type, Surface* source, const SIZE* size,
                                     std::int32_t x, std::int32_t y, const RECT* sourceRect) {
    const SIZE whole = WholeOr(*this, size);
    return MixAny(*this, source, BlendPlace{&whole, x, y, sourceRect, false, false},
                  type < 3 ? kBlendModes[type] : nullptr, true);
}

// An unstretched draw in which the ends are taken off first: opacity 0 returns at once and 255
// becomes a plain Blit, so the kernel sees only values from 1 to 254.
std::int32_t Image::CrossfadeOver(Surface* source, std::uint8_t opacity, std::int32_t x,
                                  std::int32_t y, const RECT* sourceRect) {
    BlitSource s;
    const std::int32_t check = Describe32(*this, source, true, s);
    if (check >= 0) return check;
    // Placed after the check, so an unsuitable source gets the same result code at opacity 0 as at
    // any other.
    if (opacity == 0) return 0;
    if (opacity == 255) return Blit(source, x, y, sourceRect, false);
    return DrawBlended(*this, s, BlendPlace{nullptr, x, y, sourceRect, false, false},
                       [&](const KernelArgs& a, const StretchStep*) {
                           KernelCrossfadeOver(Dst32(a), Src32(a), a.dstSkip, a.srcSkip, a.width,
                                               a.height, opacity);
                       });
}

// Gives the pixels one alpha value and keeps their colour: alpha 0x80 turns 0xFF102030 into
// 0x80102030. A null surface or one without bits is left alone. Nothing is marked as changed here;
// that is up to the caller.
void SetAllAlpha(Surface* surface, std::uint8_t alpha) {
    if (!surface) return;
    std::uint8_t* bits = surface->Bits();
    if (!bits) return;
    // Only 32-bit pixel rows have alpha bytes; rows may be padded beyond the width.
    if (lookup_report::KindTaken(surface, surface->Kind()) == kSurfacePixelBuffer &&
        static_cast<PixelBuffer*>(surface)->Depth() != 32)
        return;
    const std::int32_t width = surface->Width();
    const std::int32_t height = surface->Height();
    const std::int32_t pitch = surface->Pitch();
    for (std::int32_t y = 0; y < height; ++y) {
        // Rows are found by the pitch, so the padding between them is not written. The offset is
        // formed as ptrdiff_t, which in a 64-bit build keeps y * pitch from overflowing 32 bits.
        auto* row = reinterpret_cast<std::uint32_t*>(bits + static_cast<std::ptrdiff_t>(y) * pitch);
        for (std::int32_t x = 0; x < width; ++x)
            row[x] = (row[x] & 0x00FFFFFFu) | (static_cast<std::uint32_t>(alpha) << 24);
    }
}
