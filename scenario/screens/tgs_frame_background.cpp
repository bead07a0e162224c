// The background records of both pages and the operations of ops 35-37, and the reset of the
// layer tables.
#include <cstring>
#include <new>

#include "framework/files/path_utilities.h"
#include "graphics/image/image.h"
#include "graphics/interfaces/screen_buffer.h"
#include "graphics/sprites/canvas.h"
#include "scenario/tgs/tgs_frame.h"
#include "scenario/tgs/tgs_screen_services.h"

namespace {

// The fields a new picture or a cleared background starts from.
void ResetLook(BackgroundLayer& layer) {
    layer.rect[0] = -1;
    layer.tintClass = 0;
    layer.frozen = 0;
    layer.filter = 0;
    layer.flipH = 0;
    layer.flipV = 0;
    layer.letterbox = 0;
    layer.blur = 0;
    layer.x = 0;
    layer.y = 0;
    layer.zoom = 0.0f;
}

}  // namespace

void TgsFrame::ResetLayers() {
    m_backgrounds[0] = &m_backgroundStore[0];
    m_backgrounds[1] = &m_backgroundStore[1];
    struct GroupShape {
        std::int32_t count;
        std::uint32_t zBase;
    };
    static const GroupShape kShapes[3] = {{5, 20000}, {3, 10000}, {3, 30000}};
    for (int g = 0; g < 3; ++g) {
        SlotGroup& group = m_slotGroups[g];
        group.count = kShapes[g].count;
        group.zBase = kShapes[g].zBase;
        for (std::int32_t i = 0; i < 2 * SlotGroup::kMaxSlots; ++i) group.pages[i] = nullptr;
        for (std::int32_t page = 0; page < 2; ++page) {
            for (std::int32_t i = 0; i < group.count; ++i) {
                SpriteSlot& slot = group.slots[page * group.count + i];
                slot = SpriteSlot{};
                slot.z = group.zBase + 100 * static_cast<std::uint32_t>(i);
                group.pages[page * group.count + i] = &slot;
            }
        }
    }
}

void TgsFrame::PreparePage(std::int32_t page, bool stopAnime) {
    m_stage->FinishPageChange();
    BackgroundLayer& layer = Background(page);
    StopLayerEffect(&layer.effect);
    // The screen effects that draw on this page's picture (a motion script, rast, haze or loop;
    // kind 10 crosses both pages) stop with it. Their page is their first word.
    const std::int32_t index = PageIndex(page);
    for (std::int32_t n = 0; n < 3; ++n) {
        const TgsScreenEffectSlot& slot = m_screenEffects[n];
        const std::int32_t kind = slot.kind;
        const bool pageBound = (kind == 2 || (kind >= 4 && kind <= 7)) && PageIndex(slot.p[0]) == index;
        if (pageBound || kind == 10 || kind < 0) StopScreenEffect(n, true);
    }
    if (stopAnime && layer.animeEffect && layer.animePlaying == 1) ControlBackgroundAnime(page, 4, 0, 0);
}

void TgsFrame::FreeBackgroundImage(std::int32_t page) {
    BackgroundLayer& layer = Background(page);
    if (!layer.image) return;
    // The canvas lets go of the picture before it goes.
    if (ScreenBuffer* screen = PageScreen(page)) {
        if (Canvas* canvas = screen->GetCanvas()) canvas->SetSource(nullptr, 0, 0, false);
    }
    if (layer.image != Background(page ^ 1).image) {
        // A script may have moved the canvas that shows it to another screen (255), or an effect
        // of its own may keep it to put back: they hear of it as of a script's release.
        if (m_screenServices) m_screenServices->PictureGoing(layer.image);
        delete layer.image;
    }
    layer.image = nullptr;
}

std::int32_t TgsFrame::SetBackgroundImage(const char* name, std::int32_t page) {
    BackgroundLayer& layer = Background(page);
    // A name longer than the field is refused before anything changes: cut, it would name another
    // picture.
    if (!FitsField(name, BackgroundLayer::kNameSize)) return 1;
    PreparePage(page, false);
    if (name && SameNameIgnoringCase(name, layer.name) && layer.filter == 0 && layer.flipH == 0 && layer.flipV == 0 &&
        layer.letterbox == 0 && layer.blur == 0 && layer.x == 0 && layer.y == 0 && layer.rect[0] == -1 &&
        layer.zoom == 0.0f) {
        return 0;
    }
    CopyNameToField(layer.name, BackgroundLayer::kNameSize, name);
    ResetLook(layer);
    layer.colour = 0;
    if (layer.name[0] != 0) layer.tintClass = TintClassOf(layer.name);
    return ShowBackgroundImage(page);
}

std::int32_t TgsFrame::ShowBackgroundImage(std::int32_t page) {
    BackgroundLayer& layer = Background(page);
    FreeBackgroundImage(page);
    std::int32_t result = 0;
    if (layer.name[0] != 0) {
        Image* image = new (std::nothrow) Image;
        if (!image || image->Load(layer.name, nullptr, 0, 0) != 0) {
            delete image;
            result = 1;
        } else {
            layer.image = image;
        }
    }
    if (ScreenBuffer* screen = PageScreen(page)) {
        if (Canvas* canvas = screen->GetCanvas()) {
            canvas->SetSource(layer.image, 0, 0, true);
            // The fill alone: setting it through SetBackgroundColour would drop the source.
            canvas->StoreColour(0);
        }
    }
    return result;
}

std::int32_t TgsFrame::ClearBackground(std::uint32_t colour, std::int32_t page) {
    PreparePage(page, false);
    BackgroundLayer& layer = Background(page);
    layer.colour = colour;
    ResetLook(layer);
    FreeBackgroundImage(page);
    layer.name[0] = 0;
    if (ScreenBuffer* screen = PageScreen(page)) {
        if (Canvas* canvas = screen->GetCanvas()) canvas->SetBackgroundColour(colour, true);
    }
    return 0;
}

std::int32_t TgsFrame::SetBackgroundColour(std::uint32_t colour, std::int32_t page) {
    Background(page).colour = colour;
    if (ScreenBuffer* screen = PageScreen(page)) {
        if (Canvas* canvas = screen->GetCanvas()) canvas->StoreColour(colour);
    }
    return 0;
}
