// Operations only the pixel-operation library offers. Without it they refuse; with it each
// passes its arguments on and records what the library reports as drawn. The library reads as
// it writes, so a source that is this image itself is read from a copy.
#include "graphics/image/blend_draw.h"

namespace {

using namespace pixelops;

// Runs call (which answers whether the library drew) and marks what it drew.
template <class Call>
bool Library(Image& image, Call call) {
    // The last-drawn report is shared by the library operations, so it is cleared first; otherwise
    // an old rectangle could be marked for this call.
    ResetLastUpdated();
    if (!call()) return false;
    RECT drawn;
    // A call that succeeds without reporting a rectangle still counts as success; there is just
    // nothing to mark.
    if (LastUpdated(&drawn)) image.MarkChanged(drawn);
    return true;
}

// 1 no pixels, 2 not 32-bit or no library, -1 go on.
std::int32_t Ready32(Image& image, bool bound) {
    if (!image.Bits()) return 1;
    // A missing operation and a wrong depth share the code 2, so callers cannot tell them apart.
    // They go on only when the answer is negative.
    if (image.Depth() != 32 || !bound) return 2;
    return -1;
}

// The depth is read only once DescribeSource has succeeded and filled s.
bool Source32(Surface* source) {
    BlitSource s;
    return DescribeSource(source, true, s) && s.depth == 32;
}

}  // namespace

// Opacity 0 is answered with 0 before the operation is looked up, so it succeeds without the
// library too. Otherwise 1 means no pixels, 2 a wrong depth or no operation, and 3 that the
// library refused.
std::int32_t Image::FillColourWithAlpha(std::uint32_t colour, std::uint8_t opacity,
                                        std::uint32_t additiveAlpha, const RECT* rect) {
    if (!m_bits) return 1;
    if (m_depth != 32) return 2;
    if (opacity == 0) return 0;
    auto op = BoundLibraryOp<FillRectColorWithAlphaOp>(kWordFillRectColorWithAlpha);
    if (!op) return 2;
    // Null stands for the current clip rectangle; a rectangle that is given goes on as it is and
    // is not cut here.
    const RECT* area = rect ? rect : ClipRectPtr();
    return Library(*this, [&] { return op(this, colour, opacity, area, additiveAlpha) != 0; }) ? 0
                                                                                             : 3;
}

// The operation is looked up first because Ready32 wants to know whether it is bound. An image
// without pixels still answers 1, as Ready32 tests that before the library.
std::int32_t Image::SetAlpha(std::uint8_t alpha, const RECT* rect) {
    auto op = BoundLibraryOp<SetRectAlphaOp>(kWordSetRectAlpha);
    const std::int32_t ready = Ready32(*this, op != nullptr);
    if (ready >= 0) return ready;
    const RECT* area = rect ? rect : ClipRectPtr();
    return Library(*this, [&] { return op(this, alpha, area) != 0; }) ? 0 : 3;
}

// Draws a 32-bit source at x, y. The codes are those of the other blends here: 1 when either side
// has no pixels, 2 for a wrong depth, no operation or no usable source, 3 when the library
// refuses.
std::int32_t Image::BlendRect(Surface* source, std::int32_t mode, std::uint8_t opacity,
                              std::uint32_t holdAlpha, std::int32_t x, std::int32_t y,
                              const RECT* sourceRect) {
    auto op = BoundLibraryOp<BlendRectOp>(kWordBlendRect);
    if (!m_bits || !source || !source->Bits()) return 1;
    if (m_depth != 32 || !Source32(source) || !op) return 2;
    // The copy is declared out here because from may point to it, and it has to live until the
    // library call is over.
    Image copy;
    Surface* from = LibrarySource(*this, source, copy);
    if (!from) return 2;
    // The library clips to both bitmaps and cuts the rectangle it is given in place; the
    // caller's stays as it was.
    RECT rect = sourceRect ? *sourceRect : RECT{};
    RECT* given = sourceRect ? &rect : nullptr;
    // This operation answers 0 for success, while the fills, the blur and the flips answer
    // nonzero. The comparison turns both kinds into the true that Library expects, so it must
    // match the operation when one is added.
    return Library(*this,
                   [&] { return op(this, from, x, y, given, mode, opacity, holdAlpha) == 0; })
               ? 0
               : 3;
}

// Like BlendRect with scaling added: size is the size to draw at and stretchType goes to the
// library unchanged. The source rectangle is handed over directly, without the private copy
// BlendRect makes.
std::int32_t Image::StretchBlendRect(Surface* source, std::int32_t mode, std::int32_t stretchType,
                                     std::uint8_t opacity, std::uint32_t holdAlpha,
                                     const SIZE* size, std::int32_t x, std::int32_t y,
                                     const RECT* sourceRect) {
    auto op = BoundLibraryOp<StretchBlendRectOp>(kWordStretchBlendRect);
    if (!m_bits || !source || !source->Bits()) return 1;
    if (m_depth != 32 || !Source32(source) || !op) return 2;
    Image copy;
    Surface* from = LibrarySource(*this, source, copy);
    if (!from) return 2;
    // A null size is the library's own: the whole destination.
    const std::int32_t destSize[2] = {size ? size->cx : 0, size ? size->cy : 0};
    return Library(*this, [&] {
               // The arguments travel in one structure filled by position, so their order here
               // must follow its members. destSize stands outside the lambda and therefore
               // outlives the call that reads it.
               return op(StretchBlendParams{this, from, size ? destSize : nullptr, x, y,
                                            sourceRect, mode, stretchType, opacity,
                                            static_cast<std::int32_t>(holdAlpha)}) == 0;
           })
               ? 0
               : 3;
}

// Places the source by the given points. A null clip is passed on as null and not replaced by this
// image's clip rectangle, unlike the null rectangle of the fills and the blur.
std::int32_t Image::AffineBlendRect(Surface* source, const AffineBlendPoints* points,
                                    const RECT* sourceRect, std::int32_t mode,
                                    std::int32_t stretchType, std::uint8_t opacity,
                                    std::uint32_t holdAlpha, std::uint32_t fill,
                                    std::uint32_t fillValue, const RECT* clip) {
    auto op = BoundLibraryOp<AffineBlendRectOp>(kWordAffineBlendRect);
    if (!m_bits || !source || !source->Bits()) return 1;
    if (m_depth != 32 || !Source32(source) || !op) return 2;
    Image copy;
    Surface* from = LibrarySource(*this, source, copy);
    if (!from) return 2;
    return Library(*this, [&] {
               return op(this, from, points, sourceRect, mode, stretchType, opacity, holdAlpha,
                         fill, fillValue, clip) == 0;
           })
               ? 0
               : 3;
}

// The same steps as AffineBlendRect, with the placement given as a matrix of doubles. The matrix
// goes on unread, so its layout is a matter between the caller and the library.
std::int32_t Image::AffineBlendRectMatrix(Surface* source, const double* matrix,
                                          const RECT* sourceRect, std::int32_t mode,
                                          std::int32_t stretchType, std::uint8_t opacity,
                                          std::uint32_t holdAlpha, std::uint32_t fill,
                                          std::uint32_t fillValue, const RECT* clip) {
    auto op = BoundLibraryOp<AffineBlendRectMatrixOp>(kWordAffineBlendRectMatrix);
    if (!m_bits || !source || !source->Bits()) return 1;
    if (m_depth != 32 || !Source32(source) || !op) return 2;
    Image copy;
    Surface* from = LibrarySource(*this, source, copy);
    if (!from) return 2;
    return Library(*this, [&] {
               return op(this, from, matrix, sourceRect, mode, stretchType, opacity, holdAlpha,
                         fill, fillValue, clip) == 0;
           })
               ? 0
               : 3;
}

// Blurs the image in place, by default within the clip rectangle, with separate radii for the two
// axes. Since there is no second surface, Ready32 is the whole check, and 3 means the library
// refused.
std::int32_t Image::BoxBlur(std::int32_t radiusX, std::int32_t radiusY, const RECT* rect,
                            std::uint32_t withAlpha) {
    auto op = BoundLibraryOp<BoxBlurRectOp>(kWordBoxBlurRect);
    const std::int32_t ready = Ready32(*this, op != nullptr);
    if (ready >= 0) return ready;
    const RECT* area = rect ? rect : ClipRectPtr();
    return Library(*this, [&] { return op(this, radiusX, radiusY, area, withAlpha) != 0; }) ? 0
                                                                                           : 3;
}

// The codes differ from the other operations: a missing operation answers 1, like an image without
// pixels, and a refusal by the library answers 2.
std::int32_t Image::Flip(bool vertical, const RECT* rect) {
    // The library has separate flips for 8-bit images; any other depth takes the general ones.
    // Choosing the word reads only m_depth, so it can come before the test for pixels.
    const int word = vertical ? (m_depth == 8 ? kWordFlipRectVertical8 : kWordFlipRectVertical)
                              : (m_depth == 8 ? kWordFlipRectHorizontal8 : kWordFlipRectHorizontal);
    auto op = BoundLibraryOp<RectFilterOp>(word);
    if (!m_bits || !op) return 1;
    const RECT* area = rect ? rect : ClipRectPtr();
    return Library(*this, [&] { return op(this, area) != 0; }) ? 0 : 2;
}

std::int32_t Image::FlipVertical(const RECT* rect) { return Flip(true, rect); }

std::int32_t Image::FlipHorizontal(const RECT* rect) { return Flip(false, rect); }

// Works on the whole bitmap, with no rectangle and no clip passed. The two directions are separate
// operations of one signature, so the flag only chooses the word to look up.
bool Image::ConvertAdditiveAlpha(bool toAdditive) {
    auto op = BoundLibraryOp<WholeBitmapOp>(toAdditive ? kWordConvertAlphaToAdditiveAlphaRect
                                                       : kWordConvertAdditiveAlphaToAlphaRect);
    if (Ready32(*this, op != nullptr) >= 0) return false;
    return Library(*this, [&] { return op(this) != 0; });
}

// Covers the whole bitmap as well. The codes of Ready32 are folded into one false, so a caller
// cannot tell a missing library from a wrong depth.
bool Image::BlendColourUnder(std::uint32_t colour) {
    auto op = BoundLibraryOp<WholeBitmapColourOp>(kWordBlendColorUnderRect);
    if (Ready32(*this, op != nullptr) >= 0) return false;
    return Library(*this, [&] { return op(this, colour) != 0; });
}

// The key is the caller's argument; the image's own m_colourKey is neither read nor changed here.
bool Image::KeyColourToAlpha(std::uint32_t key) {
    auto op = BoundLibraryOp<WholeBitmapColourOp>(kWordKeyColorToAlphaRect);
    if (Ready32(*this, op != nullptr) >= 0) return false;
    return Library(*this, [&] { return op(this, key) != 0; });
}

// Draws a mix of two 32-bit sources into the rectangle at x, y; s1x, s1y and s2x, s2y are passed
// along as the place in each source.
std::int32_t Image::Crossfade(Surface* source1, Surface* source2, std::uint32_t ratio,
                              std::uint32_t method, std::int32_t x, std::int32_t y,
                              std::int32_t width, std::int32_t height, std::int32_t s1x,
                              std::int32_t s1y, std::int32_t s2x, std::int32_t s2y) {
    auto op = BoundLibraryOp<CrossfadeRectOp>(kWordCrossfadeRect);
    if (!m_bits || !source1 || !source1->Bits() || !source2 || !source2->Bits()) return 1;
    if (m_depth != 32 || !Source32(source1) || !Source32(source2) || !op) return 2;
    Image copy;
    // One copy serves both sources. What needs copying is this image itself, and it is not written
    // to before the library call, so both would read the same pixels.
    Surface* from1 = LibrarySource(*this, source1, copy);
    Surface* from2 = LibrarySource(*this, source2, copy);
    if (!from1 || !from2) return 2;
    return Library(*this, [&] {
               return op(this, from1, from2, ratio, method, x, y, width, height, s1x, s1y,
                         s2x, s2y) == 0;
           })
               ? 0
               : 3;
}

// Crossfade with a further surface, rule, which may be null. The depth test with Source32 is made
// on the two sources and not on the rule.
std::int32_t Image::RuleTransition(Surface* source1, Surface* source2, Surface* rule,
                                   std::uint32_t ratio, std::int32_t vagueness,
                                   std::uint32_t method, std::int32_t x, std::int32_t y,
                                   std::int32_t width, std::int32_t height, std::int32_t s1x,
                                   std::int32_t s1y, std::int32_t s2x, std::int32_t s2y,
                                   std::int32_t rx, std::int32_t ry) {
    auto op = BoundLibraryOp<RuleTransitionRectOp>(kWordRuleTransitionRect);
    if (!m_bits || !source1 || !source1->Bits() || !source2 || !source2->Bits()) return 1;
    if (m_depth != 32 || !Source32(source1) || !Source32(source2) || !op) return 2;
    Image copy;
    Surface* from1 = LibrarySource(*this, source1, copy);
    Surface* from2 = LibrarySource(*this, source2, copy);
    Surface* fromRule = LibrarySource(*this, rule, copy);
    // A null fromRule is an error only if a rule was given; without one the null goes on to the
    // library.
    if (!from1 || !from2 || (rule && !fromRule)) return 2;
    return Library(*this, [&] {
               return op(this, from1, from2, fromRule, ratio, vagueness, method, x, y, width,
                         height, s1x, s1y, s2x, s2y, rx, ry) == 0;
           })
               ? 0
               : 3;
}
