#include "tests/game/app/soak_kinds.h"

#include <initializer_list>
#include <sstream>

#include "framework/sound/sound_buffer.h"
#include "game/commands/command_services.h"
#include "game/commands/command_task_table.h"
#include "game/commands/device_command_services.h"
#include "game/commands/script_object_lists.h"
#include "game/commands/ui_part_commands.h"
#include "game/script/script_memory.h"
#include "graphics/device/device_drawable.h"
#include "graphics/device/screen_device.h"
#include "graphics/interfaces/graphics_object_lookup.h"
#include "scenario/animation/cel_animation_task.h"
#include "scenario/interfaces/ui_part.h"
#include "scenario/ui/ui_part.h"
#include "tests/game/app/command_soak_words.h"

namespace gameapptest {
namespace soak {
namespace {

const struct {
    Kind kind;
    const char* name;
} kKindNames[] = {
    {Kind::kAny, "any"},
    {Kind::kPicture, "picture"},
    {Kind::kTextWindow, "textwindow"},
    {Kind::kPlainTextWindow, "plaintextwindow"},
    {Kind::kSobWindow, "sob"},
    {Kind::kTextWindowOrList, "textwindow|list"},
    {Kind::kList, "list"},
    {Kind::kSelectList, "selectlist"},
    {Kind::kHitMap, "hitmap"},
    {Kind::kSlider, "slider"},
    {Kind::kCheck, "check"},
    {Kind::kHitRect, "hitrect"},
    {Kind::kSpriteOrQuad, "sprite|transition|quad"},
    {Kind::kShapeOrRect, "colourrect|quad|polygon|triangle"},
    {Kind::kRectOrQuad, "colourrect|quad"},
    {Kind::kShape, "polygon|triangle"},
    {Kind::kPolygon, "polygon"},
    {Kind::kTriangle, "triangle"},
    {Kind::kColourRect, "colourrect"},
    {Kind::kTransition, "transition"},
};

// Commands whose handlers take fewer than the family, first to last: FIRST..LAST and the kinds
// of their object words (the words after those named take the whole family).
const struct {
    int first;
    int last;
    const char* kinds;
} kNarrow[] = {
    // The picture look-up (FindImage) of the copy and of the dirty tracking.
    {237, 237, "picture"},
    {240, 240, "picture"},
    // The drawable commands serve the kinds they have a case for, and refuse the others.
    {281, 282, "sprite|transition|quad"},
    {289, 293, "colourrect|quad|polygon|triangle"},
    {294, 294, "colourrect|quad"},
    {295, 295, "triangle"},
    {296, 297, "colourrect|quad|polygon|triangle"},
    {298, 298, "colourrect|quad"},
    {299, 299, "triangle"},
    {303, 304, "colourrect"},
    {305, 305, "polygon"},
    {306, 306, "polygon|triangle"},
    {307, 307, "polygon"},
    {308, 308, "triangle"},
    {309, 313, "transition"},
    // The UI-part operations ask for the part's type first.
    {743, 744, "check"},
    {749, 749, "slider"},
    {750, 750, "hitrect"},
    {751, 756, "textwindow|list"},
    {757, 761, "selectlist"},
    {762, 762, "hitmap"},
    {763, 769, "textwindow"},
    {770, 775, "sob"},
    {776, 776, "sob plaintextwindow"},
    {777, 777, "sob check"},
    {778, 780, "sob"},
    {781, 790, "list"},
};

Kind KindNamed(const std::string& name) {
    for (const auto& entry : kKindNames)
        if (name == entry.name) return entry.kind;
    return Kind::kAny;
}

bool PartOfTypes(std::uint32_t word, std::initializer_list<std::int32_t> types) {
    UiPanelPort* const panel = CommandPanel();
    UiPart* const part = panel ? panel->FindUiPart(word) : nullptr;
    if (!part) return false;
    if (types.size() == 0) return true;
    for (const std::int32_t type : types)
        if (part->TypeCode() == type) return true;
    return false;
}

bool DrawableOfKinds(std::uint32_t word, std::initializer_list<DeviceDrawableKind> kinds) {
    ScreenDevice* const device = CommandScreenDevice();
    DeviceDrawable* const drawable = device ? device->FindDrawable(word) : nullptr;
    if (!drawable) return false;
    if (kinds.size() == 0) return true;
    for (const DeviceDrawableKind kind : kinds)
        if (drawable->Kind() == kind) return true;
    return false;
}

bool RegionStartsAt(std::uint32_t word) {
    ScriptMemoryRegion region;
    return script_memory::Lookup(word, &region) && region.start == word;
}

}  // namespace

const std::vector<Kind>& KindsOf(int op) {
    static std::vector<std::vector<Kind>> all;
    if (all.empty()) {
        all.resize(kCommandCount);
        for (const auto& narrow : kNarrow) {
            for (int at = narrow.first; at <= narrow.last; ++at) {
                std::istringstream in(narrow.kinds);
                for (std::string name; in >> name;) all[static_cast<std::size_t>(at)].push_back(KindNamed(name));
            }
        }
    }
    static const std::vector<Kind> none;
    return op >= 0 && static_cast<std::size_t>(op) < all.size() ? all[static_cast<std::size_t>(op)] : none;
}

bool IsNarrow(Kind kind) { return kind != Kind::kAny; }

const char* KindName(Kind kind) {
    for (const auto& entry : kKindNames)
        if (entry.kind == kind) return entry.name;
    return "any";
}

bool LiveOfKind(char family, Kind kind, std::uint32_t word) {
    if (word == 0) return false;
    GraphicsObjectLookup* const graphics = Services().graphics;
    ScreenDevice* const device = CommandScreenDevice();
    switch (family) {
    case 'x':
        if (kind == Kind::kPicture) return device && device->FindImage(word);
        return graphics && graphics->FindSurface(word);
    case 'p': return graphics && graphics->FindSprite(word);
    case 'u':
        switch (kind) {
        case Kind::kTextWindow: return PartOfTypes(word, {kUiTextWindow, kUiSobMessageWindow});
        case Kind::kPlainTextWindow: return PartOfTypes(word, {kUiTextWindow});
        case Kind::kSobWindow: return PartOfTypes(word, {kUiSobMessageWindow});
        case Kind::kTextWindowOrList: return PartOfTypes(word, {kUiTextWindow, kUiSobMessageWindow, kUiList});
        case Kind::kList: return PartOfTypes(word, {kUiList});
        case Kind::kSelectList: return PartOfTypes(word, {kUiSelectList});
        case Kind::kHitMap: return PartOfTypes(word, {kUiHitMap});
        case Kind::kSlider: return PartOfTypes(word, {kUiSlider});
        case Kind::kCheck: return PartOfTypes(word, {kUiCheck});
        case Kind::kHitRect: return PartOfTypes(word, {kUiHitRect});
        default: return PartOfTypes(word, {});
        }
    case 'q': return QagList().Find(word) != nullptr;
    case 'e': return CommandTasks().FindEffect(word) != nullptr;
    case 'c': return LiveCelAnimationTasks().Find(word) != nullptr;
    case 'b': return SoundBuffers().Find(word) != nullptr;
    case 'l': return CellImageList().Find(word) != nullptr;
    case 'f': return device && device->FindFont(word);
    case 'd':
        switch (kind) {
        case Kind::kSpriteOrQuad:
            return DrawableOfKinds(word, {kDrawableSurfaceSprite, kDrawableSurfaceSpriteEx, kDrawableTransitionSprite,
                                          kDrawableTexturedQuad, kDrawableTexturedQuadEx});
        case Kind::kShapeOrRect:
            return DrawableOfKinds(word, {kDrawableColourRect, kDrawableTexturedQuad, kDrawableTexturedQuadEx,
                                          kDrawablePolygon, kDrawableTriangle});
        case Kind::kRectOrQuad:
            return DrawableOfKinds(word, {kDrawableColourRect, kDrawableTexturedQuad, kDrawableTexturedQuadEx});
        case Kind::kShape: return DrawableOfKinds(word, {kDrawablePolygon, kDrawableTriangle});
        case Kind::kPolygon: return DrawableOfKinds(word, {kDrawablePolygon});
        case Kind::kTriangle: return DrawableOfKinds(word, {kDrawableTriangle});
        case Kind::kColourRect: return DrawableOfKinds(word, {kDrawableColourRect});
        case Kind::kTransition: return DrawableOfKinds(word, {kDrawableTransitionSprite});
        default: return DrawableOfKinds(word, {});
        }
    case 's': return CommandTasks().FindTask(word) != nullptr;
    case 'a': return QadList().Find(word) != nullptr;
    case 'h': return FileStreamList().Find(word) != nullptr;
    // Memory blocks and the data of files and preloads are script memory of their own.
    default: return RegionStartsAt(word);
    }
}

}  // namespace soak
}  // namespace gameapptest
