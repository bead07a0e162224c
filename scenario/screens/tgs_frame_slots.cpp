// The sprite slots of both pages: loading, filtering, placing, ordering and clearing them, and
// sharing a slot's image with the same slot of the other page.
//
// Slot sprites go into the page canvas's sprite list after the drawables of equal priority, so a
// slot at the z of the message windows (group 1's base, 10000) never covers them, whichever was
// added first.
#include <cstring>
#include <new>

#include "framework/files/path_utilities.h"
#include "graphics/image/image.h"
#include "graphics/interfaces/screen_buffer.h"
#include "graphics/sprites/canvas.h"
#include "graphics/sprites/sprite.h"
#include "scenario/screens/layer_filters.h"
#include "scenario/screens/slot_blend_mode.h"
#include "scenario/screens/tgs_layer_services.h"
#include "scenario/tgs/tgs_frame.h"

namespace {

// Stored in the character field of a filled slot whose picture matches no listed character. It
// must stay outside the indices 0 to 6 that a match can give, and differs from -1, which marks an
// empty slot.
constexpr std::int32_t kNotACharacter = 7;
// Only the first characters of the voice table's list take part.
constexpr std::int32_t kCharacterLimit = 7;
// A picture belongs to a character when the first three bytes of its file name equal the first
// three of the character's name.
constexpr std::size_t kCharacterKeyBytes = 3;
// Distance in z between neighbouring slots of a group. Lower is nearer the front, so a group of
// three based at 10000 uses 10000, 10100 and 10200.
constexpr std::uint32_t kZStep = 100;


// Puts the slot's description back to empty but leaves z, the anchors, the effect, the sprite and
// the image alone. Callers must release the sprite and image themselves; the kept z preserves the
// group's ordering while the slot is empty.
void ResetSlot(SpriteSlot& slot) {
    std::memset(slot.name, 0, sizeof slot.name);
    slot.character = -1;
    slot.x = 0;
    slot.y = 0;
    slot.filter = 0;
    slot.flipH = 0;
    slot.flipV = 0;
    slot.blur = 0;
    slot.alpha = 255;
    slot.effectZoom = 0.0f;
    slot.animation = 0;
}

// The sprite's priority follows the slot's z in whichever list holds it; its own dirty mark
// stays as it was.
void FollowZ(const SpriteSlot& slot) {
    // An empty slot, or one whose sprite is in no list, needs only its stored z; the sprite takes
    // that value when it is added later.
    if (!slot.sprite || !slot.sprite->List()) return;
    const bool dirty = slot.sprite->IsDirty();
    slot.sprite->List()->SetPriorityAfterEquals(slot.sprite, slot.z, true);
    slot.sprite->SetDirty(dirty ? 1 : 0);
}

}  // namespace

// Returns the group's table of slot pointers, which holds both pages in one run. Either output may
// be null when the caller doesn't need it.
SpriteSlot** TgsFrame::GetSlotGroup(std::int32_t group, std::int32_t* count, std::uint32_t* zBase) {
    SlotGroup& slots = Slots(group);
    if (count) *count = slots.count;
    if (zBase) *zBase = slots.zBase;
    return slots.pages;
}

// Count and zBase are filled in even when the index is out of range and the result is null.
SpriteSlot* TgsFrame::GetSlot(std::int32_t index, std::int32_t page, std::int32_t group, std::int32_t* count,
                              std::uint32_t* zBase) {
    std::int32_t n = 0;
    SpriteSlot** slots = GetSlotGroup(group, &n, zBase);
    if (count) *count = n;
    if (index < 0 || index >= n) return nullptr;
    // Page 0's pointers come first, then page 1's: with three slots per page, index 2 of page 1 is
    // entry 5.
    return slots[PageIndex(page) * n + index];
}

// Returns whether the slot exists at all; empty is also set to true for a slot that doesn't exist.
bool TgsFrame::LookUpSlot(std::int32_t index, std::int32_t page, std::int32_t group, bool* empty) {
    SpriteSlot* slot = GetSlot(index, page, group);
    if (empty) *empty = !slot || slot->character < 0;
    return slot != nullptr;
}

// Releases what the slot shows but keeps its name, position and z, so a caller that wants an empty
// slot follows it with ResetSlot. The effect stops first, while the sprite it works on still
// exists.
void TgsFrame::RemoveSlotSprite(SpriteSlot* slot, SpriteSlot* other) {
    if (!slot) return;
    StopLayerEffect(&slot->effect);
    slot->animation = 0;
    delete slot->sprite;
    // An image shared with the other page's slot is left for that slot, which then becomes its
    // sole holder.
    if (slot->image && !(other && other->image == slot->image)) delete slot->image;
    slot->sprite = nullptr;
    slot->image = nullptr;
}

// Called before the pixels of a slot's image are changed in place, so the change doesn't show on
// the other page. The given slot keeps the original image and the other slot gets the copy. True
// means the image is now unshared or never was shared; false means nothing was changed.
bool TgsFrame::UnshareSlotImage(std::int32_t page, SpriteSlot* slot, SpriteSlot* other) {
    if (!slot || !other || !slot->image || slot->image != other->image) return true;
    // Both are made before the other slot changes: without either, it keeps showing the shared
    // picture, never a copy without a sprite.
    Image* copy = new (std::nothrow) Image;
    Sprite* sprite = new (std::nothrow) Sprite;
    if (!copy || !sprite || copy->CopyFrom(slot->image, kImageLikeSource) != 0) {
        delete sprite;
        delete copy;
        return false;
    }
    StopLayerEffect(&other->effect);
    other->animation = 0;
    // Only the sprite goes here: the old image still belongs to the first slot.
    delete other->sprite;
    other->image = copy;
    sprite->SetImage(copy, nullptr, other->x - other->anchorX, other->y - other->anchorY);
    sprite->SetBlendMode(SlotBlendMode(*copy));
    other->sprite = sprite;
    // The new sprite belongs to the other slot, so it joins the canvas of the opposite page, at
    // that slot's own z.
    ScreenBuffer* screen = PageScreen(PageIndex(page) ^ 1);
    if (Canvas* canvas = screen ? screen->GetCanvas() : nullptr) canvas->Sprites().AddAfterEquals(sprite, other->z, 0);
    return true;
}

void TgsFrame::ClearSlot(SpriteSlot* slot, SpriteSlot* other) {
    if (!slot || slot->character < 0) return;
    RemoveSlotSprite(slot, other);
    ResetSlot(*slot);
}

std::int32_t TgsFrame::ClearSlots(std::int32_t page, std::int32_t group) {
    m_stage->FinishPageChange();
    // Group -1 means all three groups; 1 and 2 mean themselves, and anything else falls back to
    // group 0.
    const std::int32_t first = group == -1 ? 0 : group == 1 || group == 2 ? group : 0;
    const std::int32_t last = group == -1 ? 2 : first;
    for (std::int32_t g = first; g <= last; ++g) {
        std::int32_t count = 0;
        GetSlotGroup(g, &count, nullptr);
        // The same slot of the other page is passed along so that a shared image survives the
        // clearing of this page.
        for (std::int32_t i = 0; i < count; ++i) ClearSlot(GetSlot(i, page, g), GetSlot(i, PageIndex(page) ^ 1, g));
    }
    return 0;
}

// A null name empties the slot, giving -1 if it was already empty. Otherwise the result is 0 when
// the picture is shown or already there, 1 for no such slot, and 2 for an overlong name or a
// picture that doesn't load.
std::int32_t TgsFrame::SetSlotImage(std::int32_t index, const char* name, std::int32_t page, std::int32_t group,
                                    std::int32_t bringToFront) {
    SpriteSlot* slot = GetSlot(index, page, group);
    if (!slot) return 1;
    SpriteSlot* other = GetSlot(index, PageIndex(page) ^ 1, group);
    if (!name) {
        if (slot->character == -1) return -1;
        m_stage->FinishPageChange();
        RemoveSlotSprite(slot, other);
        ResetSlot(*slot);
        return 0;
    }
    // A name longer than the slot's field is refused before anything changes: cut, it would name
    // another picture.
    if (!FitsField(name, SpriteSlot::kNameSize)) return 2;
    // The same picture is loaded again if a filter is set, since the filter was applied to the
    // pixels and only a fresh load brings the original back.
    if (SameNameIgnoringCase(name, slot->name) && slot->filter == 0) return 0;
    m_stage->FinishPageChange();
    StopLayerEffect(&slot->effect);
    // ResetSlot zeroes the position, so it is carried across by hand and the new picture stands
    // where the old one stood.
    const std::int32_t x = slot->x;
    const std::int32_t y = slot->y;
    ResetSlot(*slot);
    CopyNameToField(slot->name, SpriteSlot::kNameSize, name);
    UpperCaseName(slot->name);
    slot->character = kNotACharacter;
    TgsLayerServices* services = LayerServices();
    const std::int32_t listed = services ? services->CharacterCount() : -1;
    const char* file = FilePart(slot->name);
    // A key shorter than three bytes identifies nobody (and nothing past its end is read).
    if (listed > 0 && std::strlen(file) >= kCharacterKeyBytes) {
        // With ten names listed only the first seven are compared, so a match gives 0 to 6 and
        // can't be mistaken for kNotACharacter.
        const std::int32_t count = listed < kCharacterLimit ? listed : kCharacterLimit;
        for (std::int32_t i = 0; i < count; ++i) {
            const char* character = services->CharacterName(i);
            if (!character || std::strlen(character) < kCharacterKeyBytes) continue;
            if (std::memcmp(file, character, kCharacterKeyBytes) == 0) {
                slot->character = i;
                break;
            }
        }
    }
    slot->x = x;
    slot->y = y;
    return LoadSlotImage(group, index, page, bringToFront);
}

// Loads the picture named in the slot and builds its sprite. It expects name, character and
// position to be set already, as SetSlotImage does.
std::int32_t TgsFrame::LoadSlotImage(std::int32_t group, std::int32_t index, std::int32_t page,
                                     std::int32_t bringToFront) {
    std::int32_t count = 0;
    std::uint32_t zBase = 0;
    SpriteSlot* slot = GetSlot(index, page, group, &count, &zBase);
    if (!slot) return 1;
    if (slot->sprite) RemoveSlotSprite(slot, GetSlot(index, PageIndex(page) ^ 1, group));
    if (bringToFront) {
        for (std::int32_t i = 0; i < count; ++i) {
            SpriteSlot* s = GetSlot(i, page, group);
            // Only slots in front of this one step back, filling the place it leaves. With z
            // values 10000, 10100 and 10200 and the last brought forward, the others become 10100
            // and 10200 and it takes 10000.
            if (s != slot && s->z < slot->z) {
                s->z += kZStep;
                FollowZ(*s);
            }
        }
        slot->z = zBase;
    }
    Image* image = new (std::nothrow) Image;
    if (!image || image->Load(slot->name, nullptr, 0, 0) != 0) {
        delete image;
        // A failed load leaves the slot empty, though any reordering done above stays.
        ResetSlot(*slot);
        return 2;
    }
    slot->image = image;
    // The anchor is chosen so that a slot at x 512, y 576 shows the picture at its own origin:
    // with an origin x of 412 the anchor is 100, and 512 - 100 gives 412 again.
    slot->anchorX = 512 - image->OriginX();
    slot->anchorY = 576 - image->OriginY();
    Sprite* sprite = new (std::nothrow) Sprite;
    if (sprite) {
        sprite->SetImage(image, nullptr, slot->x - slot->anchorX, slot->y - slot->anchorY);
        sprite->SetBlendMode(SlotBlendMode(*image));
        slot->sprite = sprite;
        ScreenBuffer* screen = PageScreen(page);
        if (Canvas* canvas = screen ? screen->GetCanvas() : nullptr) canvas->Sprites().AddAfterEquals(sprite, slot->z, 0);
    }
    const std::int32_t tintClass = Background(page).tintClass;
    if (slot->character != kNotACharacter && m_scenario.characterTint && (tintClass == 1 || tintClass == 2)) {
        // Tint class 1 selects filter 5 and class 2 filter 6. The result is ignored, so a
        // character whose tint fails still counts as loaded.
        FilterSlot(index, 4 + tintClass, 0, 0, page, group);
    }
    return 0;
}

// Changes the image's own pixels, hence the unsharing first. If the filter fails, the flips are
// not applied.
std::int32_t TgsFrame::FilterSlot(std::int32_t index, std::int32_t filter, std::int32_t flipH, std::int32_t flipV,
                                  std::int32_t page, std::int32_t group) {
    SpriteSlot* slot = GetSlot(index, page, group);
    if (!slot) return 1;
    if (!slot->image) return 2;
    if (!UnshareSlotImage(page, slot, GetSlot(index, PageIndex(page) ^ 1, group))) return 2;
    StopLayerEffect(&slot->effect);
    slot->animation = 0;
    if (ApplyLayerFilter(*slot->image, filter, &slot->filter, LayerKind::kSlot) != 0) return 2;
    ApplyLayerFlips(*slot->image, flipH, flipV, &slot->flipH, &slot->flipV);
    // The sprite still points at the same image, so it has to be told that the pixels changed.
    if (slot->sprite) slot->sprite->SetDirty(1);
    return 0;
}

std::int32_t TgsFrame::BlurSlot(std::int32_t index, std::int32_t radius, std::int32_t page, std::int32_t group) {
    SpriteSlot* slot = GetSlot(index, page, group);
    if (!slot) return 1;
    if (!slot->image) return 2;
    if (!UnshareSlotImage(page, slot, GetSlot(index, PageIndex(page) ^ 1, group))) return 2;
    StopLayerEffect(&slot->effect);
    slot->animation = 0;
    // A slot is blurred once: a nonzero stored radius refuses another blur until the slot is
    // reset.
    if (slot->blur) return 2;
    const std::int32_t r = LayerBlurRadius(radius);
    slot->blur = static_cast<std::uint8_t>(r);
    slot->image->BoxBlur(r, r, nullptr, 1);
    if (slot->sprite) slot->sprite->SetDirty(1);
    return 0;
}

std::int32_t TgsFrame::PlaceSlot(std::int32_t index, std::int32_t preset, std::int32_t offScreen, std::int32_t page,
                                 std::int32_t group) {
    m_stage->FinishPageChange();
    SpriteSlot* slot = GetSlot(index, page, group);
    if (!slot) return 1;
    if (!slot->image) return 2;
    StopLayerEffect(&slot->effect);
    slot->animation = 0;
    // A negative preset (op 78 has no "keep") places as preset 0.
    if (preset <= 0) {
        slot->x = 512;
        // The sprite's top is y less anchorY, so adding anchorY puts it at 576, just below the
        // screen.
        slot->y = offScreen ? 576 + slot->anchorY : 576;
    } else if (preset == 1) {
        // Off screen, the left edge comes out at minus the picture's width, just past the left
        // border.
        slot->x = offScreen ? slot->anchorX - slot->image->Width() : 256;
        slot->y = 576;
    } else {
        // Every preset above 1 lands here; off screen, the left edge is exactly kScreenWidth, just
        // past the right border.
        slot->x = offScreen ? slot->anchorX + kScreenWidth : 768;
        slot->y = 576;
    }
    if (slot->sprite) slot->sprite->SetPosition(slot->x - slot->anchorX, slot->y - slot->anchorY);
    return 0;
}

std::int32_t TgsFrame::MoveSlot(std::int32_t index, std::int32_t left, std::int32_t top, std::int32_t page,
                                std::int32_t group) {
    m_stage->FinishPageChange();
    SpriteSlot* slot = GetSlot(index, page, group);
    if (!slot) return 1;
    if (!slot->sprite) return 2;
    StopLayerEffect(&slot->effect);
    // The caller gives the picture's top left corner, while the slot stores the anchored point, so
    // the anchors are added here and subtracted again wherever a sprite is placed.
    slot->x = left + slot->anchorX;
    slot->y = top + slot->anchorY;
    slot->animation = 0;
    slot->sprite->SetPosition(left, top);
    return 0;
}

std::int32_t TgsFrame::BringSlotToFront(std::int32_t index, std::int32_t page, std::int32_t group, bool stopEffect) {
    return MoveSlotToEnd(index, page, group, stopEffect, true);
}

std::int32_t TgsFrame::SendSlotToBack(std::int32_t index, std::int32_t page, std::int32_t group, bool stopEffect) {
    return MoveSlotToEnd(index, page, group, stopEffect, false);
}

// Shifts the slots between this one and the chosen end by one step, so the group's z values stay
// distinct and evenly spaced.
std::int32_t TgsFrame::MoveSlotToEnd(std::int32_t index, std::int32_t page, std::int32_t group, bool stopEffect,
                                     bool front) {
    m_stage->FinishPageChange();
    std::int32_t count = 0;
    std::uint32_t zBase = 0;
    SpriteSlot* slot = GetSlot(index, page, group, &count, &zBase);
    if (!slot) return 1;
    if (!slot->sprite) return 2;
    if (stopEffect) {
        StopLayerEffect(&slot->effect);
        slot->animation = 0;
    }
    // The front is the base itself and the back is the last step: 10200 for three slots based at
    // 10000.
    const std::uint32_t end = front ? zBase : zBase + static_cast<std::uint32_t>(count - 1) * kZStep;
    if (slot->z == end) return 0;
    // The slots between it and that end close the gap it leaves.
    for (std::int32_t i = 0; i < count; ++i) {
        SpriteSlot* s = GetSlot(i, page, group);
        // Sending 10000 to the back of three moves 10100 to 10000 and 10200 to 10100; slots on the
        // far side of the moving one keep their z.
        if (s == slot || (front ? s->z >= slot->z : s->z <= slot->z)) continue;
        s->z = front ? s->z + kZStep : s->z - kZStep;
        FollowZ(*s);
    }
    slot->z = end;
    // Without stopEffect the slot's own sprite is left to the effect that asked for the move.
    if (stopEffect) FollowZ(*slot);
    return 0;
}
