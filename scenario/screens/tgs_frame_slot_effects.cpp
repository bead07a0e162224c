// The sprite-slot effects of the frame (ops 83-89): cross-fading a slot to a new image, moving a
// slot's sprite along a motion string, changing its image through a motion, laying a character's
// parts over it, and waiting for or stopping what runs on a slot.
//
// Every command has an animated path, which makes a named effect in the slot's handle, and an
// immediate path (while the frame skips, or with the player's screen effects off), which puts
// the end state on the slot at once. Both paths leave the same slot record behind.
//
// Ownership: "sp_cfade" and "sp_change" take over the old sprite and its image once their
// set-up succeeds; on every other way out (set-up refused, new image not loading, immediate
// path) the frame deletes them itself.
#include <cstdio>
#include <cstring>

#include "effects/interfaces/sprite_z_range.h"
#include "framework/files/path_utilities.h"
#include "framework/files/shift_jis.h"
#include "framework/interfaces/effect_plugin.h"
#include "framework/plugins/effect_registry.h"
#include "graphics/image/image.h"
#include "graphics/sprites/sprite.h"
#include "scenario/screens/image_anchors.h"
#include "scenario/screens/slot_effect_words.h"
#include "scenario/screens/tgs_layer_services.h"
#include "scenario/tgs/tgs_frame.h"

namespace {

constexpr std::uint32_t kZStep = 100;
constexpr std::int32_t kLongestAnimationName = static_cast<std::int32_t>(SpriteSlot::kAnimationNameSize) - 1;
constexpr std::int32_t kLastCharacter = 6;

typedef std::int32_t(XM_CDECL* WordsAssist)(const std::int32_t* words);

void DeleteSpriteAndImage(Sprite* sprite, Image* image) {
    delete sprite;
    delete image;
}

// Takes the slot's sprite and image out of it; the caller owns them from here on.
void TakeOut(SpriteSlot& slot, Sprite** sprite, Image** image) {
    *sprite = slot.sprite;
    *image = slot.image;
    slot.sprite = nullptr;
    slot.image = nullptr;
}

std::int32_t TextLength(const char* text) {
    return text ? static_cast<std::int32_t>(std::strlen(text)) : 0;
}

}  // namespace

// ---- size classes and end states (slot_effect_words.h) ----

char SizeClassLetter(const char* name) {
    if (!name) return 0;
    // The file name's characters up to its last dot (a dot in a folder name is no extension); the
    // last of them counts when it is a single-byte one.
    const char* file = FilePart(name);
    const char* dot = std::strrchr(file, '.');
    const char* end = dot ? dot : file + std::strlen(file);
    char last = 0;
    ForEachShiftJisCharacter(file, [&last, end](const char* at, std::size_t bytes) {
        if (at < end) last = bytes == 1 || at + 1 >= end ? *at : 0;
    });
    char letter[2] = {last, '\0'};
    UpperCaseName(letter);
    return letter[0];
}

std::int32_t SizeClassOf(const char* name) {
    switch (SizeClassLetter(name)) {
    case 'S': return 2;
    case 'M': return 3;
    case 'X': return 4;
    default: return 0;
    }
}

std::int32_t ChangeSizeFlag(std::int32_t sizeMode, const char* oldName, std::int32_t oldCharacter,
                            const char* newName, std::int32_t newCharacter) {
    if (sizeMode != 2) return sizeMode;
    const std::int32_t oldClass = SizeClassOf(oldName);
    if (oldClass <= 1) return 0;
    if (newCharacter != oldCharacter) return 0;
    const std::int32_t newClass = SizeClassOf(newName);
    return newClass != 0 && newClass != oldClass ? 1 : 0;
}

void SlotEndState::Query(EffectObject* effect) {
    if (!effect) return;
    float transformFlag = 0.0f;
    effect->ControlV(WordOf(&x), WordOf(&y), WordOf(&alpha), WordOf(&zRequest), WordOf(&zoom), WordOf(&turns),
                     WordOf(&pivotX), WordOf(&pivotY), WordOf(&transformFlag));
    transform = transformFlag != 0.0f;
}

// ---- the frame's operations ----

namespace {

// Whether effects run animated now: not while skipping, and only with the player's screen
// effects on (settings byte 9).
constexpr std::uint32_t kScreenEffectsByte = 9;

}  // namespace

bool TgsFrame::ScreenEffectsOn() {
    std::size_t size = 0;
    const std::uint8_t* settings = SettingsBlock(&size);
    return settings && kScreenEffectsByte < size && settings[kScreenEffectsByte] != 0;
}

bool TgsFrame::AnimatesEffects() { return !IsSkipping() && ScreenEffectsOn(); }

void TgsFrame::PublishSlotZRange(std::int32_t group) {
    std::int32_t count = 0;
    std::uint32_t zBase = 0;
    GetSlotGroup(group, &count, &zBase);
    const std::uint32_t back = zBase + static_cast<std::uint32_t>(count > 0 ? count - 1 : 0) * kZStep;
    PublishSpriteZRange(static_cast<std::int32_t>(zBase), static_cast<std::int32_t>(back));
}

void TgsFrame::RecordSlotEndState(std::int32_t index, std::int32_t page, std::int32_t group,
                                  const SlotEndState& end, bool stopEffect) {
    SpriteSlot* slot = GetSlot(index, page, group);
    if (!slot) return;
    if (end.alpha >= 0) {
        slot->x = slot->anchorX + end.x;
        slot->y = slot->anchorY + end.y;
        slot->alpha = static_cast<std::uint8_t>(end.alpha > 255 ? 255 : end.alpha);
        if (end.transform) {
            slot->effectZoom = end.zoom;
            slot->effectAngle = static_cast<std::int32_t>(end.turns * 512.0f);
            slot->effectPivotX = end.pivotX;
            slot->effectPivotY = end.pivotY;
        }
    }
    if (end.zRequest == 1) BringSlotToFront(index, page, group, stopEffect);
    if (end.zRequest == 2) SendSlotToBack(index, page, group, stopEffect);
}

std::int32_t TgsFrame::ReplaceSlotPicture(SpriteSlot* slot, std::int32_t index, const char* name, std::int32_t page,
                                          std::int32_t group, std::int32_t bringToFront, Sprite** oldSprite,
                                          Image** oldImage) {
    StopLayerEffect(&slot->effect);
    slot->animation = 0;
    TakeOut(*slot, oldSprite, oldImage);
    if (SetSlotImage(index, name, page, group, bringToFront) == 0) return 0;
    DeleteSpriteAndImage(*oldSprite, *oldImage);
    *oldSprite = nullptr;
    *oldImage = nullptr;
    return 4;
}

std::int32_t TgsFrame::CrossFadeSlot(std::int32_t index, const char* name, std::int32_t preset, std::int32_t duration,
                                     std::int32_t bringToFront, std::int32_t page, std::int32_t group) {
    FinishTransition();
    SpriteSlot* slot = GetSlot(index, page, group);
    if (!slot) return 1;
    // The slot's own refusal of a name too long for it, before the old picture is taken out.
    if (!FitsField(name, SpriteSlot::kNameSize)) return 4;
    if (slot->sprite) {
        // Still shared, the old picture would go with the other page's sprite showing it.
        if (!UnshareSlotImage(page, slot, GetSlot(index, PageIndex(page) ^ 1, group))) return 4;
        if (name && SameNameIgnoringCase(name, slot->name)) {
            if (slot->filter == 0 && preset < 0) return 0;
            // The image is loaded again, without the filter.
            std::memset(slot->name, 0, sizeof slot->name);
        }
    } else {
        if (!name) return 2;
        if (preset < 0) preset = 0;
    }
    Sprite* oldSprite = nullptr;
    Image* oldImage = nullptr;
    if (ReplaceSlotPicture(slot, index, name, page, group, bringToFront, &oldSprite, &oldImage) != 0) return 4;
    if (preset >= 0 && name) PlaceSlot(index, preset, 0, page, group);
    if (!AnimatesEffects()) {
        DeleteSpriteAndImage(oldSprite, oldImage);
        return 0;
    }
    const std::int32_t words[] = {WordOf(slot->sprite), WordOf(oldSprite), static_cast<std::int32_t>(slot->z),
                                  duration, 1};
    if (CreateLayerEffect(&slot->effect, "sp_cfade", PageScreen(page), words) != 0) {
        DeleteSpriteAndImage(oldSprite, oldImage);
        return 5;
    }
    return 0;
}

std::int32_t TgsFrame::StartSlotPanime(std::int32_t index, const char* script, std::int32_t speed, std::int32_t page,
                                       std::int32_t group, std::int32_t persistent) {
    SpriteSlot* slot = GetSlot(index, page, group);
    if (!slot) return 1;
    if (!slot->sprite) return 2;
    if (persistent && TextLength(script) > kLongestAnimationName) return 3;
    StopLayerEffect(&slot->effect);
    slot->animation = 0;
    // A persistent motion runs on while the frame skips; a passing one takes its end state.
    const bool animated = ScreenEffectsOn() && (persistent || !IsSkipping());
    if (animated) {
        PublishSlotZRange(group);
        const std::int32_t words[] = {WordOf(slot->sprite), WordOf(script), speed, persistent ? 1 : 0,
                                      persistent ? 0 : 1};
        if (CreateLayerEffect(&slot->effect, "sp_panime", PageScreen(page), words) != 0) return 4;
        SlotEndState end;
        end.Query(static_cast<EffectObject*>(slot->effect));
        RecordSlotEndState(index, page, group, end, false);
    } else {
        const std::int32_t result = ApplySlotPanime(index, script, page, group);
        if (result != 0) return result + 4;
    }
    if (persistent) {
        slot->animation = 1;
        std::memset(slot->animationName, 0, sizeof slot->animationName);
        if (script) std::memcpy(slot->animationName, script, static_cast<std::size_t>(TextLength(script)));
        slot->animationArg = speed;
    }
    return 0;
}

std::int32_t TgsFrame::ApplySlotPanime(std::int32_t index, const char* script, std::int32_t page, std::int32_t group) {
    SpriteSlot* slot = GetSlot(index, page, group);
    if (!slot || !script) return 1;
    if (!slot->sprite) return 2;
    SlotEndState end;
    const std::int32_t result = ApplyPanimeAssist(slot->sprite, script, &end);
    if (result != 0) return result;
    RecordSlotEndState(index, page, group, end, true);
    return 0;
}

std::int32_t TgsFrame::ApplyPanimeAssist(Sprite* sprite, const char* script, SlotEndState* end) {
    TgsLayerServices* services = LayerServices();
    EffectRegistry* registry = services ? services->Effects() : nullptr;
    WordsAssist assist = registry ? reinterpret_cast<WordsAssist>(registry->FindAssistFunc2("sp_panime")) : nullptr;
    if (!assist) return -2;
    float rotation = 0.0f;
    const std::int32_t words[] = {1,
                                  WordOf(sprite),
                                  WordOf(script),
                                  WordOf(&end->x),
                                  WordOf(&end->y),
                                  WordOf(&end->alpha),
                                  WordOf(&end->zRequest),
                                  WordOf(&end->zoom),
                                  WordOf(&rotation),
                                  WordOf(&end->pivotX),
                                  WordOf(&end->pivotY)};
    const std::int32_t result = assist(words);
    end->turns = rotation;
    end->transform = end->zoom != 0.0f || rotation != 0.0f;
    return result;
}

std::int32_t TgsFrame::ChangeSlotImage(std::int32_t index, const char* name, const char* script, std::int32_t mode,
                                       std::int32_t duration, std::int32_t bringToFront, std::int32_t sizeMode,
                                       std::int32_t page, std::int32_t group) {
    SpriteSlot* slot = GetSlot(index, page, group);
    if (!slot || !name || mode < 0 || mode > 2) return 1;
    if (!slot->sprite) return 2;
    if (!FitsField(name, SpriteSlot::kNameSize)) return 4;
    if (!UnshareSlotImage(page, slot, GetSlot(index, PageIndex(page) ^ 1, group))) return 4;
    if (SameNameIgnoringCase(name, slot->name) && slot->filter == 0) return 3;
    char oldName[SpriteSlot::kNameSize];
    std::memcpy(oldName, slot->name, sizeof oldName);
    const std::int32_t oldCharacter = slot->character;
    Sprite* oldSprite = nullptr;
    Image* oldImage = nullptr;
    if (ReplaceSlotPicture(slot, index, name, page, group, bringToFront, &oldSprite, &oldImage) != 0) return 4;
    const std::int32_t sizeFlag = ChangeSizeFlag(sizeMode, oldName, oldCharacter, name, slot->character);
    if (!AnimatesEffects()) {
        DeleteSpriteAndImage(oldSprite, oldImage);
        if (!script) return 0;
        const std::int32_t result = ApplySlotPanime(index, script, page, group);
        return result != 0 ? result + 5 : 0;
    }
    PublishSlotZRange(group);
    const std::int32_t words[] = {WordOf(slot->sprite), WordOf(oldSprite), WordOf(script), mode,
                                  static_cast<std::int32_t>(slot->z), sizeFlag, duration, 1};
    if (CreateLayerEffect(&slot->effect, "sp_change", PageScreen(page), words) != 0) {
        DeleteSpriteAndImage(oldSprite, oldImage);
        return 5;
    }
    SlotEndState end;
    end.Query(static_cast<EffectObject*>(slot->effect));
    // The change reports no transform flag: a zoom other than 1 or a turn is one.
    end.transform = end.zoom != 1.0f || end.turns != 0.0f;
    RecordSlotEndState(index, page, group, end, false);
    return 0;
}

std::int32_t TgsFrame::StartSlotParts(std::int32_t index, std::int32_t parts, std::int32_t persistent,
                                      std::int32_t page, std::int32_t group) {
    SpriteSlot* slot = GetSlot(index, page, group);
    if (!slot) return 1;
    if (!slot->image) return 2;
    StopLayerEffect(&slot->effect);
    slot->animation = 0;
    if (slot->character < 0 || slot->character > kLastCharacter) return 3;
    const std::int64_t number = static_cast<std::int64_t>(SizeClassLetter(slot->name) == 'X' ? 80 : 40) + parts;
    char file[32];
    std::snprintf(file, sizeof file, "SYS/CA0%02lld.TXT", static_cast<long long>(number));
    // The anchor table is read only as far as the image's extra data holds it (ImageAnchors);
    // a part without an entry sits at the sprite's corner.
    std::int32_t anchorX = 0;
    std::int32_t anchorY = 0;
    ImageAnchor anchor;
    if (number >= 0 && number <= 0xFFFF && ImageAnchors(*slot->image).Find(static_cast<std::uint16_t>(number), &anchor)) {
        anchorX = anchor.x;
        anchorY = anchor.y;
    }
    std::int32_t spriteX = 0;
    std::int32_t spriteY = 0;
    if (Sprite* sprite = slot->sprite) {
        spriteX = sprite->X();
        spriteY = sprite->Y();
        if (sprite->Rotated()) {
            const double zoom = sprite->Zoom();
            anchorX = static_cast<std::int32_t>(anchorX * zoom) + sprite->RotatedOffset().x;
            anchorY = static_cast<std::int32_t>(anchorY * zoom) + sprite->RotatedOffset().y;
        }
    }
    // A passing set of parts is left out while skipping or with effects off; a persistent one
    // always runs.
    const bool create = persistent || AnimatesEffects();
    if (create) {
        const double zoom = 1.0;
        std::int32_t zoomWords[2];
        std::memcpy(zoomWords, &zoom, sizeof zoomWords);
        const std::int32_t words[] = {WordOf(file),
                                      spriteX + anchorX,
                                      spriteY + anchorY,
                                      static_cast<std::int32_t>(slot->z) - 1,
                                      persistent ? 1 : 0,
                                      zoomWords[0],
                                      zoomWords[1],
                                      persistent ? 0 : 1,
                                      0,
                                      0,
                                      // The canvas choices of a both-pages set, which this one is not.
                                      0,
                                      0};
        if (CreateLayerEffect(&slot->effect, "sp_parts", PageScreen(page), words) != 0) return 4;
    }
    if (persistent) {
        slot->animation = 2;
        slot->animationArg = parts;
    }
    return 0;
}

std::int32_t TgsFrame::WaitSlotEffect(std::int32_t index, bool mayCutShort, std::int32_t page, std::int32_t group) {
    SpriteSlot* slot = GetSlot(index, page, group);
    if (!slot) return 3;
    if (!slot->effect) return 0;
    if (slot->animation != 0) {
        // A persistent effect never ends by itself.
        StopLayerEffect(&slot->effect);
        slot->animation = 0;
        return 2;
    }
    return WaitLayerEffect(&slot->effect, mayCutShort);
}

std::int32_t TgsFrame::StopSlotEffect(std::int32_t index, std::int32_t page, std::int32_t group, bool atOnce) {
    SpriteSlot* slot = GetSlot(index, page, group);
    if (!slot) return 1;
    const std::int32_t animation = slot->animation;
    slot->animation = 0;
    if (atOnce || animation != 1) {
        StopLayerEffect(&slot->effect);
        return 0;
    }
    // A persistent motion winds down after its current pass.
    if (slot->effect) return static_cast<EffectObject*>(slot->effect)->ChangeParamsV(0);
    return 1;
}
