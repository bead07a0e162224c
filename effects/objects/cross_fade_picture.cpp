/*
 * Keeps one working image in which an old picture fades out while a new one is blended over it,
 * and a sprite that shows this image. Create stores both pictures and has BuildCrossFadeBands
 * split their rectangles; Render walks those bands for each new opacity. ShownPicture describes
 * what a sprite shows in the form Create takes. Creation of images and sprites passes a shared
 * gate that can refuse it. Render draws nothing before a successful Create or after Clear.
 */
#include "effects/objects/cross_fade_picture.h"

#include <algorithm>
#include <new>

#include "graphics/image/image.h"
#include "graphics/sprites/sprite.h"
#include "graphics/sprites/sprite_list.h"

namespace {

EffectCreationGate g_gate = nullptr;

bool Overlap(const RECT& a, const RECT& b) {
    // The comparisons are strict, so rectangles that only share an edge do not overlap.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

// The previous gate is returned so that a caller can put it back afterwards.
EffectCreationGate SetEffectCreationGate(EffectCreationGate gate) {
    const EffectCreationGate previous = g_gate;
    g_gate = gate;
    return previous;
}

std::unique_ptr<Image> MakeEffectImage(std::int32_t width, std::int32_t height) {
    if (g_gate && !g_gate()) return nullptr;
    std::unique_ptr<Image> image(new (std::nothrow) Image);
    if (!image || image->Create(width, height, 32, 0) != 0) return nullptr;
    image->FillValue(0, nullptr);
    return image;
}

std::unique_ptr<Sprite> MakeEffectSprite() {
    if (g_gate && !g_gate()) return nullptr;
    return std::unique_ptr<Sprite>(new (std::nothrow) Sprite);
}

// For old (0,0,100,100) and fresh (50,20,150,120), the union is (0,0,100,20), (50,100,150,120) and
// (0,20,150,100). The old-only list is (0,0,100,20) and (0,20,50,100). When old surrounds fresh on
// every side, all four old-only places are used.
CrossFadeBands BuildCrossFadeBands(const RECT& old, const RECT& fresh) {
    CrossFadeBands bands;
    if (!Overlap(old, fresh)) {
        bands.unionRects[0] = old;
        bands.unionRects[1] = fresh;
        bands.unionCount = 2;
        bands.oldOnly[0] = old;
        bands.oldOnlyCount = 1;
        return bands;
    }
    // These copies are trimmed as bands are cut off, until both cover the same rows.
    RECT o = old;
    RECT n = fresh;
    if (o.top < n.top) {
        bands.unionRects[bands.unionCount++] = RECT{o.left, o.top, o.right, n.top};
        bands.oldOnly[bands.oldOnlyCount++] = RECT{o.left, o.top, o.right, n.top};
        o.top = n.top;
    } else if (n.top < o.top) {
        bands.unionRects[bands.unionCount++] = RECT{n.left, n.top, n.right, o.top};
        n.top = o.top;
    }
    if (o.bottom > n.bottom) {
        bands.unionRects[bands.unionCount++] = RECT{o.left, n.bottom, o.right, o.bottom};
        bands.oldOnly[bands.oldOnlyCount++] = RECT{o.left, n.bottom, o.right, o.bottom};
        o.bottom = n.bottom;
    } else if (n.bottom > o.bottom) {
        bands.unionRects[bands.unionCount++] = RECT{n.left, o.bottom, n.right, n.bottom};
        n.bottom = o.bottom;
    }
    const LONG top = o.top;
    const LONG bottom = o.bottom;
    // The two rectangles overlap sideways, so the span from the smaller left to the larger right
    // has no gap between them.
    bands.unionRects[bands.unionCount++] =
        RECT{std::min(o.left, n.left), top, std::max(o.right, n.right), bottom};
    if (o.left < n.left) bands.oldOnly[bands.oldOnlyCount++] = RECT{o.left, top, n.left, bottom};
    if (o.right > n.right)
        bands.oldOnly[bands.oldOnlyCount++] = RECT{n.right, top, o.right, bottom};
    return bands;
}

Surface* PicturePart::Shown() const {
    // A rendered picture is only read: the effects draw it into their own image.
    return rendered ? const_cast<Image*>(rendered.get()) : picture;
}

bool ShownPicture(const Sprite& sprite, PicturePart* out) {
    *out = PicturePart{};
    // Rotation is tested first, so a sprite that is both rotated and stretched is measured by its
    // rotated size.
    if (sprite.Rotated()) {
        out->rendered = sprite.SharedCache();
        out->source = RECT{0, 0, sprite.RotatedSize().cx, sprite.RotatedSize().cy};
    } else if (sprite.Stretched()) {
        out->rendered = sprite.SharedCache();
        out->source = RECT{0, 0, sprite.Stretch().cx, sprite.Stretch().cy};
    } else {
        out->picture = sprite.GetImage();
        out->source = sprite.SourceRect();
    }
    return out->Shown() != nullptr;
}

CrossFadePicture::CrossFadePicture() = default;
CrossFadePicture::~CrossFadePicture() = default;

bool CrossFadePicture::Create(const PicturePart& a, const PicturePart& b, const RECT& rectA,
                              const RECT& rectB, std::int32_t width, std::int32_t height,
                              std::int32_t originX, std::int32_t originY, SpriteList* list,
                              std::uint32_t priority, std::int32_t x, std::int32_t y) {
    // The image and sprite stay in locals until every step that can fail has passed. On an early
    // return they are destroyed in reverse order, the sprite before the image it shows.
    std::unique_ptr<Image> image = MakeEffectImage(width, height);
    if (!image) return false;
    std::unique_ptr<Sprite> sprite = MakeEffectSprite();
    if (!sprite) return false;
    image->SetHasAlpha(true);
    image->SetOriginX(originX);
    image->SetOriginY(originY);
    m_a = a;
    m_b = b;
    m_placeA = POINT{rectA.left, rectA.top};
    m_placeB = POINT{rectB.left, rectB.top};
    m_bands = BuildCrossFadeBands(rectA, rectB);
    m_last = 0;
    // The image now looks as it should for opacity 0, which agrees with m_last = 0: a first
    // Render(0) has nothing to do.
    image->Blit(m_a.Shown(), m_placeA.x, m_placeA.y, &m_a.source, false);
    if (sprite->SetImage(image.get(), nullptr, x, y) != 0) return false;
    sprite->SetVisible(0);
    if (list && list->Add(sprite.get(), priority, 0) != 0) return false;
    sprite->SetBlendMode(2);
    sprite->SetFilter(1);
    m_image = std::move(image);
    m_sprite = std::move(sprite);
    return true;
}

void CrossFadePicture::Clear() {
    // The sprite goes before the image it shows. Emptying the parts also gives up their shares of
    // rendered pictures.
    m_sprite.reset();
    m_image.reset();
    m_a = PicturePart{};
    m_b = PicturePart{};
}

bool CrossFadePicture::Render(std::uint8_t b) {
    if (!m_image || b == m_last) return false;
    Image& image = *m_image;
    // Each redraw starts afresh, because fading and blending change the pixels in place and would
    // otherwise add up from one opacity to the next.
    for (std::int32_t i = 0; i < m_bands.unionCount; ++i)
        image.FillValue(0, &m_bands.unionRects[i]);
    image.Blit(m_a.Shown(), m_placeA.x, m_placeA.y, &m_a.source, false);
    // At b = 64 the old-only parts get level 191; at b = 255 they get 0. Where B also lies, A
    // keeps its alpha and is covered by the blend below.
    for (std::int32_t i = 0; i < m_bands.oldOnlyCount; ++i)
        image.AlphaLevel(static_cast<std::uint16_t>(255 - b), &m_bands.oldOnly[i]);
    image.BlendOpacity(m_b.Shown(), b, m_placeB.x, m_placeB.y, &m_b.source);
    // The pixels changed behind the sprite's back, so it has to be marked for redrawing.
    m_sprite->SetDirty(1);
    m_last = b;
    return true;
}
