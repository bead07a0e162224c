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
#include "pixelops/interfaces/pixel_op_rect_operations.h"
#include "scenario/screens/layer_filters.h"
#include "scenario/screens/slot_blend_mode.h"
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

// The pixel library reads the corners of a turn in 16.16 within 32 bits.
constexpr std::int64_t kFixedOne = 65536;
constexpr std::int64_t kFixedEnd = std::int64_t{1} << 31;

// A corner as the pixel library reads it: 16.16, truncated; false out of its range.
bool FixedCorner(double value, std::int64_t* fixed) {
    const double scaled = value * static_cast<double>(kFixedOne);
    if (!(scaled > -static_cast<double>(kFixedEnd) && scaled < static_cast<double>(kFixedEnd))) return false;
    *fixed = static_cast<std::int64_t>(scaled);
    return true;
}

// The box a page's slot sprite turns its picture into, with the corners of the picture in it in
// 16.16 and the box's corner relative to the sprite's position.
struct TurnedBox {
    std::int64_t x[3], y[3];
    std::int32_t width, height, left, top;
};

// The page's sprite builds its whole turned box as one picture, which may be as large as any
// picture (the pixel buffer's limit), and turns only where the pixel library takes the corners.
// False wherever the page's sprite stays unturned.
bool PageTurns(Image& picture, const HistorySnapshotSlot& slot, float zoom, TurnedBox* box) {
    const auto angle = static_cast<std::int32_t>(slot.fields.effectState[1]);
    if ((angle & 511) == 0 && zoom == 1.0f) return false;
    QuadPoint quad[4];
    if (!RotateQuad(quad, 0, 0, angle, zoom, picture.Width(), picture.Height(),
                    static_cast<std::int32_t>(slot.fields.effectState[2]),
                    static_cast<std::int32_t>(slot.fields.effectState[3]), &box->width, &box->height, &box->left,
                    &box->top)) {
        return false;
    }
    if (box->width <= 0 || box->height <= 0 || std::int64_t{box->width} * box->height * 4 > kMaxPixelBytes)
        return false;
    for (int i = 0; i < 3; ++i)
        if (!FixedCorner(quad[i].x, &box->x[i]) || !FixedCorner(quad[i].y, &box->y[i])) return false;
    const std::int64_t lastX = box->x[1] + box->x[2] - box->x[0];
    const std::int64_t lastY = box->y[1] + box->y[2] - box->y[0];
    return lastX > -kFixedEnd && lastX < kFixedEnd && lastY > -kFixedEnd && lastY < kFixedEnd;
}

// Turns the picture as the page's sprite does, but renders only the part of its box that falls
// within the surface's clip rectangle: a zoomed box may be far larger than the screen. The
// corners move by whole pixels in their 16.16 form, so every pixel of the part is the one the
// whole box holds there.
void DrawTurned(Image& surface, Image& picture, const HistorySnapshotSlot& slot, const TurnedBox& box) {
    const RECT bounds = {SaturatingAdd(slot.x, box.left), SaturatingAdd(slot.y, box.top),
                         SaturatingAdd(SaturatingAdd(slot.x, box.left), box.width),
                         SaturatingAdd(SaturatingAdd(slot.y, box.top), box.height)};
    const RECT& clip = *surface.ClipRectPtr();
    const RECT drawn = {std::max(bounds.left, clip.left), std::max(bounds.top, clip.top),
                        std::min(bounds.right, clip.right), std::min(bounds.bottom, clip.bottom)};
    if (drawn.left >= drawn.right || drawn.top >= drawn.bottom) return;
    const std::int64_t shiftX = (std::int64_t{drawn.left} - bounds.left) * kFixedOne;
    const std::int64_t shiftY = (std::int64_t{drawn.top} - bounds.top) * kFixedOne;
    // Whole 16.16 values: the library reads them back unchanged.
    const auto at = [](std::int64_t fixed, std::int64_t shift) {
        return static_cast<double>(fixed - shift) / static_cast<double>(kFixedOne);
    };
    const pixelops::AffineBlendPoints points = {at(box.x[0], shiftX), at(box.y[0], shiftY),
                                                at(box.x[1], shiftX), at(box.y[1], shiftY),
                                                at(box.x[2], shiftX), at(box.y[2], shiftY)};
    Image part;
    if (part.Create(drawn.right - drawn.left, drawn.bottom - drawn.top, 32, 0) != 0) return;
    part.FillValue(0, nullptr);
    const std::int32_t key = picture.ColourKey();
    part.SetColourKeyValue(key);
    const RECT whole = {0, 0, part.Width(), part.Height()};
    // The part may hold none of the turned picture (a corner of the box), which the library
    // answers as a failure: the part then stays as the box's empty corner is.
    part.AffineBlendRect(&picture, &points, picture.ClipRectPtr(), 0, 0, 255, 0, 1,
                         key == -1 ? 0 : static_cast<std::uint32_t>(key), &whole);
    Sprite sprite;
    if (sprite.SetImage(&part, nullptr, drawn.left, drawn.top) != 0) return;
    sprite.SetBlendMode(SlotBlendMode(picture));
    sprite.SetAlpha(slot.fields.alpha);
    sprite.RenderClipped(&surface, clip);
}

// The sprite is drawn as the page's slot sprite was: the same blend mode and opacity, and a zoom
// and turn about the recorded pivot as the page's effects and a loaded save's rebuild give it,
// so the snapshot shows the pixels the page showed.
void DrawSprite(Image& surface, const HistorySnapshotSlot& slot) {
    if (slot.fields.alpha == 0) return;
    std::unique_ptr<Image> picture = LoadPicture(slot.name);
    if (!picture) return;
    ApplyFilter(*picture, slot.fields.filter, kLastSlotFilter, LayerKind::kSlot);
    ApplyFlips(*picture, slot.fields.flipH, slot.fields.flipV);
    // Weighed by opacity, as the slot's blur on the screen was (BlurSlot).
    if (slot.fields.blur) picture->BoxBlur(slot.fields.blur, slot.fields.blur, nullptr, 1);
    float zoom = 0.0f;
    std::memcpy(&zoom, &slot.fields.effectState[0], sizeof zoom);
    // A zoom that cannot be turned (0 for none, the identity, or a damaged one) leaves the
    // sprite unturned at its corner, as the page's sprite stays when its turn cannot be made.
    TurnedBox box;
    if (zoom != 0.0f && PageTurns(*picture, slot, zoom, &box)) {
        DrawTurned(surface, *picture, slot, box);
        return;
    }
    Sprite sprite;
    if (sprite.SetImage(picture.get(), nullptr, slot.x, slot.y) != 0) return;
    sprite.SetBlendMode(SlotBlendMode(*picture));
    sprite.SetAlpha(slot.fields.alpha);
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
