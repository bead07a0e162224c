// The picture of a scene snapshot of the history: the background and the sprites a voiced line
// was spoken over, rebuilt from their file names and the fields the history kept of them.
//
// The entry may come from a loaded save, so nothing in it is trusted: unknown filter values
// change nothing, pictures that fail to load (or have no pixels) are left out, and positions,
// rectangles and zooms are checked before they reach a blit. Everything is drawn through the
// image operations, which clip to the images they are given, and the sprites cut to the
// surface's clip rectangle.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "graphics/compose/math_tables.h"
#include "graphics/image/image.h"
#include "graphics/sprites/sprite.h"
#include "scenario/screens/layer_filters.h"
#include "scenario/tgs/text_history_store.h"
#include "scenario/tgs/tgs_frame.h"

namespace {

constexpr std::int32_t kLetterboxBand = 72;
// The colour filters a snapshot repeats: the background's 5 and 6 only record themselves and
// later values are not the frame's, so the background takes 1-4 and a sprite 1-6.
constexpr std::int32_t kLastBackgroundFilter = 4;
constexpr std::int32_t kLastSlotFilter = 6;

std::int32_t Clamped(std::int64_t value) {
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<std::int32_t>(value);
}

std::int32_t Clamped(double value) {
    if (!(value > -2147483648.0)) return INT32_MIN;
    if (!(value < 2147483647.0)) return INT32_MAX;
    return static_cast<std::int32_t>(value);
}

// A picture of the snapshot, loaded as the layers load theirs; null when it does not load or
// has no pixels to draw.
std::unique_ptr<Image> LoadPicture(const std::string& name) {
    auto image = std::make_unique<Image>();
    if (name.empty() || image->Load(name.c_str(), nullptr, 0, 0) != 0) return nullptr;
    if (!image->Bits() || image->Width() <= 0 || image->Height() <= 0) return nullptr;
    if (image->Depth() != 32 && image->ConvertDepth(32) != 0) return nullptr;
    return image;
}

void ApplyFilter(Image& image, std::uint8_t filter, std::int32_t last, LayerKind kind) {
    if (filter < 1 || filter > last) return;
    // The picture is fresh from its file, so no filter stands on it yet.
    std::uint8_t recorded = 0;
    ApplyLayerFilter(image, filter, &recorded, kind);
}

void ApplyFlips(Image& image, std::uint8_t flipH, std::uint8_t flipV) {
    std::uint8_t recordedH = 0;
    std::uint8_t recordedV = 0;
    ApplyLayerFlips(image, flipH, flipV, &recordedH, &recordedV);
}

// The background picture's own changes, in the order the history screen repeats them.
void PrepareBackground(Image& image, const HistoryLayerFields& layer) {
    if (layer.blur) image.BoxBlur(layer.blur, layer.blur, nullptr, 0);
    ApplyFilter(image, layer.filter, kLastBackgroundFilter, LayerKind::kBackground);
    ApplyFlips(image, layer.flipH, layer.flipV);
    if (layer.letterbox) {
        const RECT top = {0, 0, TgsFrame::kScreenWidth, kLetterboxBand};
        const RECT bottom = {0, TgsFrame::kScreenHeight - kLetterboxBand, TgsFrame::kScreenWidth,
                             TgsFrame::kScreenHeight};
        image.FillValue(0, &top);
        image.FillValue(0, &bottom);
    }
}

// Whether a width x height picture at (x, y) touches the surface at all; computed wide, so that
// positions at the ends of the int range never wrap.
bool Touches(Image& surface, std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height) {
    return x < surface.Width() && y < surface.Height() && x + width > 0 && y + height > 0;
}

// The page's slot sprites draw in blend mode 1: opaque at full opacity, the picture's alpha byte
// set to 255; below it blended with that opacity.
constexpr std::uint8_t kSlotBlendMode = 1;
// Sprite::SetPivot's type for a point of its own.
constexpr std::int32_t kPivotAtPoint = 5;
// The turned copy a sprite keeps holds its whole turned box; a box larger than this (128 MB) is
// beyond any zoom a page shows and is taken for a damaged entry's, which leaves the sprite
// unturned.
constexpr std::int64_t kTurnedPixelLimit = std::int64_t{1} << 25;

// Whether the sprite may be turned with this zoom: the turned box exists and is not too large.
bool TurnsWithin(Image& picture, const HistorySnapshotSlot& slot, float zoom) {
    QuadPoint quad[4];
    std::int32_t width = 0, height = 0;
    if (!RotateQuad(quad, 0, 0, static_cast<std::int32_t>(slot.fields.effectState[1]), zoom, picture.Width(),
                    picture.Height(), static_cast<std::int32_t>(slot.fields.effectState[2]),
                    static_cast<std::int32_t>(slot.fields.effectState[3]), &width, &height, nullptr, nullptr)) {
        return false;
    }
    return width > 0 && height > 0 && std::int64_t{width} * height <= kTurnedPixelLimit;
}

// The sprite is drawn by a sprite set up as the page's slot sprite was: the same blend mode and
// opacity, and a zoom and turn about the recorded pivot as the page's effects and a loaded
// save's rebuild give it, so the snapshot shows the pixels the page showed.
void DrawSprite(Image& surface, const HistorySnapshotSlot& slot) {
    if (slot.fields.alpha == 0) return;
    std::unique_ptr<Image> picture = LoadPicture(slot.name);
    if (!picture) return;
    ApplyFilter(*picture, slot.fields.filter, kLastSlotFilter, LayerKind::kSlot);
    ApplyFlips(*picture, slot.fields.flipH, slot.fields.flipV);
    // Weighed by opacity, as the slot's blur on the screen was (BlurSlot).
    if (slot.fields.blur) picture->BoxBlur(slot.fields.blur, slot.fields.blur, nullptr, 1);
    Sprite sprite;
    if (sprite.SetImage(picture.get(), nullptr, slot.x, slot.y) != 0) return;
    sprite.SetBlendMode(kSlotBlendMode);
    sprite.SetAlpha(slot.fields.alpha);
    float zoom = 0.0f;
    std::memcpy(&zoom, &slot.fields.effectState[0], sizeof zoom);
    // A zoom that cannot be turned (0 for none, the identity, or a damaged one) leaves the
    // sprite unturned at its corner, as the page's sprite stays when its turn cannot be made.
    if (zoom != 0.0f && TurnsWithin(*picture, slot, zoom)) {
        sprite.SetPivot(kPivotAtPoint, static_cast<std::int32_t>(slot.fields.effectState[2]),
                        static_cast<std::int32_t>(slot.fields.effectState[3]));
        sprite.SetRotationZoom(static_cast<std::int32_t>(slot.fields.effectState[1]), zoom);
    }
    // Cut to the surface's clip rectangle, as everything the snapshot draws is.
    sprite.RenderClipped(&surface, *surface.ClipRectPtr());
}

// Puts the background picture into the target as the page's canvas showed it: a source
// rectangle scaled to the screen; a zoom and turn about the picture's centre with the picture's
// corner at the layer's x and y, as the canvas turned it; or, without either (or when the zoom
// cannot be computed), the picture moved by the negative offset.
// Whatever the picture leaves uncovered shows the background colour, as it did on the page;
// without that fill a redraw would keep the previous snapshot's pixels there.
void PlaceBackground(Image& target, Image& picture, const HistoryLayerFields& layer) {
    target.FillValue(layer.colour, nullptr);
    if (layer.rect[0] >= 0) {
        const RECT source = {layer.rect[0], layer.rect[1], layer.rect[2], layer.rect[3]};
        const std::int64_t width = std::int64_t{source.right} - source.left;
        const std::int64_t height = std::int64_t{source.bottom} - source.top;
        if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return;
        const SIZE size = {TgsFrame::kScreenWidth, TgsFrame::kScreenHeight};
        target.StretchBlit(&picture, &size, 0, 0, &source, false);
        return;
    }
    if (layer.zoom != 0.0f) {
        QuadPoint quad[4];
        if (RotateQuad(quad, layer.x, layer.y, layer.angle, layer.zoom, picture.Width(), picture.Height(),
                       picture.Width() / 2, picture.Height() / 2, nullptr, nullptr, nullptr, nullptr)) {
            POINT corners[4];
            for (int i = 0; i < 4; ++i) {
                corners[i].x = Clamped(std::floor(quad[i].x + 0.5));
                corners[i].y = Clamped(std::floor(quad[i].y + 0.5));
            }
            target.BlitRectToQuad(&picture, corners, nullptr, nullptr);
            return;
        }
    }
    const std::int32_t x = Clamped(-std::int64_t{layer.x});
    const std::int32_t y = Clamped(-std::int64_t{layer.y});
    if (Touches(target, x, y, picture.Width(), picture.Height())) target.Blit(&picture, x, y, nullptr, false);
}

}  // namespace

void TgsFrame::RenderSceneSnapshot(const HistoryEntry& snapshot, Image* target) {
    if (snapshot.kind != TextHistoryStore::kSceneSnapshot || !target || !target->Bits() || target->Depth() != 32)
        return;
    const HistoryLayerFields& layer = snapshot.layer;
    const bool placement = layer.rect[0] >= 0 || layer.x != 0 || layer.y != 0 || layer.zoom != 0.0f;
    std::unique_ptr<Image> work = snapshot.hasName ? LoadPicture(snapshot.name) : nullptr;
    Image* surface = target;
    if (work) {
        PrepareBackground(*work, layer);
        if (!placement) {
            // The picture stands at the target's corner; the target keeps its own size, so
            // what a smaller picture leaves shows the colour the page showed there.
            target->FillValue(layer.colour, nullptr);
            target->Blit(work.get(), 0, 0, nullptr, false);
            work.reset();
        } else if (layer.frozen) {
            // The sprites were baked into the frozen picture: they follow its placement.
            surface = work.get();
        } else {
            PlaceBackground(*target, *work, layer);
        }
    } else {
        // Without a picture a frozen placement still moves the sprites; otherwise they stand on
        // the plain colour and the placement has nothing to move.
        if (placement && layer.frozen) {
            work = std::make_unique<Image>();
            if (work->Create(kScreenWidth, kScreenHeight, 32, 0) == 0)
                surface = work.get();
            else
                work.reset();
        }
        surface->FillValue(layer.colour, nullptr);
    }
    for (const HistorySnapshotSlot& slot : snapshot.slots) DrawSprite(*surface, slot);
    if (surface != target) PlaceBackground(*target, *work, layer);
}
