// The picture of a scene snapshot of the history: the background and the sprites a voiced line
// was spoken over, rebuilt from their file names and the fields the history kept of them.
//
// The entry may come from a loaded save, so nothing in it is trusted: unknown filter values
// change nothing, pictures that fail to load (or have no pixels) are left out, and positions,
// rectangles and zooms are checked before they reach a blit. Everything is drawn through the
// image operations, which clip to the images they are given.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "graphics/compose/math_tables.h"
#include "graphics/image/image.h"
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

// Full opacity shows the picture by its own alpha, as the slot's sprite does; a lower one
// scales that alpha.
void Compose(Image& surface, Image& picture, std::int32_t x, std::int32_t y, std::uint8_t alpha) {
    if (alpha == 255)
        surface.AlphaBlend(&picture, x, y, nullptr, false);
    else
        surface.BlendOpacity(&picture, alpha, x, y, nullptr);
}

// A zoomed and turned sprite: the quad RotateQuad reports is drawn into an intermediate picture
// that holds only the part landing on the surface (a large zoom would otherwise ask for a
// picture of any size), which is then put in place. False when the transform cannot be computed.
bool DrawTurned(Image& surface, Image& picture, const HistorySnapshotSlot& slot, float zoom) {
    QuadPoint quad[4];
    std::int32_t width = 0, height = 0, left = 0, top = 0;
    if (!RotateQuad(quad, slot.x, slot.y, static_cast<std::int32_t>(slot.fields.effectState[1]), zoom,
                    picture.Width(), picture.Height(), static_cast<std::int32_t>(slot.fields.effectState[2]),
                    static_cast<std::int32_t>(slot.fields.effectState[3]), &width, &height, &left, &top)) {
        return false;
    }
    if (width <= 0 || height <= 0 || !Touches(surface, left, top, width, height)) return true;
    const std::int64_t shownLeft = left < 0 ? 0 : left;
    const std::int64_t shownTop = top < 0 ? 0 : top;
    const std::int64_t right = std::min<std::int64_t>(std::int64_t{left} + width, surface.Width());
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{top} + height, surface.Height());
    Image turned;
    if (turned.Create(static_cast<std::int32_t>(right - shownLeft), static_cast<std::int32_t>(bottom - shownTop),
                      32, 0) != 0) {
        return true;
    }
    turned.FillValue(0, nullptr);
    turned.SetHasAlpha(true);
    // The reported corners stand on pixel centres; the quad kernels take pixel edges.
    POINT corners[4];
    for (int i = 0; i < 4; ++i) {
        corners[i].x = Clamped(std::floor(quad[i].x + 0.5) + static_cast<double>(left - shownLeft));
        corners[i].y = Clamped(std::floor(quad[i].y + 0.5) + static_cast<double>(top - shownTop));
    }
    if (turned.BlitRectToQuad(&picture, corners, nullptr, nullptr) != 0) return true;
    Compose(surface, turned, static_cast<std::int32_t>(shownLeft), static_cast<std::int32_t>(shownTop),
            slot.fields.alpha);
    return true;
}

void DrawSprite(Image& surface, const HistorySnapshotSlot& slot) {
    std::unique_ptr<Image> picture = LoadPicture(slot.name);
    if (!picture) return;
    ApplyFilter(*picture, slot.fields.filter, kLastSlotFilter, LayerKind::kSlot);
    ApplyFlips(*picture, slot.fields.flipH, slot.fields.flipV);
    // Weighed by opacity, as the slot's blur on the screen was (BlurSlot).
    if (slot.fields.blur) picture->BoxBlur(slot.fields.blur, slot.fields.blur, nullptr, 1);
    float zoom = 0.0f;
    std::memcpy(&zoom, &slot.fields.effectState[0], sizeof zoom);
    // A zoom that cannot be turned (the identity, or a damaged one that is not finite or too
    // large) leaves the sprite unturned at its corner.
    if (zoom != 0.0f && DrawTurned(surface, *picture, slot, zoom)) return;
    if (!Touches(surface, slot.x, slot.y, picture->Width(), picture->Height())) return;
    Compose(surface, *picture, slot.x, slot.y, slot.fields.alpha);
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
