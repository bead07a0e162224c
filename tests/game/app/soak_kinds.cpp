/*
 * Tells the kind of the live object a word names, and keeps the table of kinds learned for each
 * command and place. One constant table ties a kind to its family letter and its name, and the
 * name and family look-ups all read it. KindOfObject picks a look-up by family letter; the look-up
 * asks the program's services afresh on each call and falls back to kAny. The learned table is a
 * single static, filled on first use from a file if one is named, and replaced whole by
 * SetLearnedKinds. KindsText and ReadKinds carry it between processes as text.
 */
#include "tests/game/app/soak_kinds.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "game/commands/command_services.h"
#include "game/commands/device_command_services.h"
#include "game/commands/ui_part_commands.h"
#include "graphics/device/device_drawable.h"
#include "graphics/device/screen_device.h"
#include "graphics/interfaces/graphics_object_lookup.h"
#include "graphics/interfaces/surface.h"
#include "graphics/sprites/drawable.h"
#include "graphics/text/font.h"
#include "scenario/interfaces/ui_part.h"
#include "scenario/ui/ui_part.h"

// What the look-ups below keep is this source's alone: its own namespace, reached from the
// functions the soak calls by that name (an anonymous one when the source is compiled by itself).
namespace SORAHANE_TEST_FILE {
namespace {
using namespace gameapptest::soak;

// A new kind needs a row here, or KindName calls it "any" and it comes back from text as kAny.
// Names must hold no spaces, since ReadKinds reads them as one field. Family 0 keeps kAny out of
// KindsOfFamily.
const struct {
    Kind kind;
    char family;
    const char* name;
} kKinds[] = {
    {Kind::kAny, 0, "any"},
    {Kind::kGdiScreen, 'x', "gdiscreen"},
    {Kind::kDirectDrawScreen, 'x', "ddscreen"},
    {Kind::kPicture, 'x', "picture"},
    {Kind::kDirectDrawPicture, 'x', "ddpicture"},
    {Kind::kSprite, 'p', "sprite"},
    {Kind::kFillSprite, 'p', "fill"},
    {Kind::kGdiFont, 'f', "gdifont"},
    {Kind::kAntialiasFont, 'f', "aafont"},
    {Kind::kButton, 'u', "button"},
    {Kind::kTextWindow, 'u', "textwindow"},
    {Kind::kSobWindow, 'u', "sob"},
    {Kind::kList, 'u', "list"},
    {Kind::kSelectList, 'u', "selectlist"},
    {Kind::kHitMap, 'u', "hitmap"},
    {Kind::kSlider, 'u', "slider"},
    {Kind::kCheck, 'u', "check"},
    {Kind::kHitRect, 'u', "hitrect"},
    {Kind::kColourRect, 'd', "colourrect"},
    {Kind::kPolygon, 'd', "polygon"},
    {Kind::kTriangle, 'd', "triangle"},
    {Kind::kSurfaceSprite, 'd', "surfacesprite"},
    {Kind::kTransition, 'd', "transition"},
};

Kind SurfaceKind(std::uint32_t word) {
    GraphicsObjectLookup* const graphics = Services().graphics;
    Surface* const surface = graphics ? graphics->FindSurface(word) : nullptr;
    if (!surface) return Kind::kAny;
    switch (surface->Kind()) {
    case kSurfaceGdiScreen: return Kind::kGdiScreen;
    case kSurfaceDirectDrawScreen: return Kind::kDirectDrawScreen;
    case kSurfacePixelBuffer: return Kind::kPicture;
    case kSurfaceDirectDrawImage: return Kind::kDirectDrawPicture;
    default: return Kind::kAny;
    }
}

Kind PartKind(std::uint32_t word) {
    UiPanelPort* const panel = CommandPanel();
    UiPart* const part = panel ? panel->FindUiPart(word) : nullptr;
    if (!part) return Kind::kAny;
    switch (part->TypeCode()) {
    // Two type codes fold into one kind, so what is learned for a button does not tell them apart.
    case kUiTextButton:
    case kUiFrameButton: return Kind::kButton;
    case kUiTextWindow: return Kind::kTextWindow;
    case kUiSobMessageWindow: return Kind::kSobWindow;
    case kUiList: return Kind::kList;
    case kUiSelectList: return Kind::kSelectList;
    case kUiHitMap: return Kind::kHitMap;
    case kUiSlider: return Kind::kSlider;
    case kUiCheck: return Kind::kCheck;
    case kUiHitRect: return Kind::kHitRect;
    default: return Kind::kAny;
    }
}

Kind DrawableKind(std::uint32_t word) {
    ScreenDevice* const device = CommandScreenDevice();
    DeviceDrawable* const drawable = device ? device->FindDrawable(word) : nullptr;
    if (!drawable) return Kind::kAny;
    switch (drawable->Kind()) {
    case kDrawableColourRect: return Kind::kColourRect;
    case kDrawablePolygon: return Kind::kPolygon;
    case kDrawableTriangle: return Kind::kTriangle;
    case kDrawableSurfaceSprite: return Kind::kSurfaceSprite;
    case kDrawableTransitionSprite: return Kind::kTransition;
    default: return Kind::kAny;
    }
}

Kind SpriteKind(std::uint32_t word) {
    ScreenDevice* const device = CommandScreenDevice();
    Drawable* const drawable = device ? device->FindSpriteDrawable(word) : nullptr;
    if (!drawable) return Kind::kAny;
    return drawable->Kind() == 0 ? Kind::kSprite : drawable->Kind() == 1 ? Kind::kFillSprite : Kind::kAny;
}

Kind FontKind(std::uint32_t word) {
    ScreenDevice* const device = CommandScreenDevice();
    Font* const font = device ? device->FindFont(word) : nullptr;
    if (!font) return Kind::kAny;
    return font->Kind() == kFontGdi ? Kind::kGdiFont : font->Kind() == kFontAntialias ? Kind::kAntialiasFont : Kind::kAny;
}

// Returns a writable reference, through which SetLearnedKinds replaces the table. The environment
// is read at the first call only; a later change of the variable has no effect.
TakenKinds& Learned() {
    static TakenKinds learned = [] {
        const char* const path = std::getenv(kKindsVariable);
        if (!path || !*path) return TakenKinds{};
        std::ifstream in(path);
        std::ostringstream text;
        // A file that cannot be opened yields no characters, so the table starts empty, as it does
        // without the variable.
        text << in.rdbuf();
        return ReadKinds(text.str());
    }();
    return learned;
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE

namespace gameapptest {
namespace soak {

const char* KindName(Kind kind) {
    for (const auto& entry : SORAHANE_TEST_FILE::kKinds)
        if (entry.kind == kind) return entry.name;
    return "any";
}

Kind KindNamed(const std::string& name) {
    for (const auto& entry : SORAHANE_TEST_FILE::kKinds)
        if (name == entry.name) return entry.kind;
    return Kind::kAny;
}

// The lists are built once and keep the table's order: 'p' gives kSprite, then kFillSprite.
const std::vector<Kind>& KindsOfFamily(char family) {
    static const std::map<char, std::vector<Kind>> families = [] {
        std::map<char, std::vector<Kind>> all;
        for (const auto& entry : SORAHANE_TEST_FILE::kKinds)
            if (entry.family) all[entry.family].push_back(entry.kind);
        return all;
    }();
    // Static because the function returns a reference, which must outlive the call for an unknown
    // family too.
    static const std::vector<Kind> none;
    const auto found = families.find(family);
    return found == families.end() ? none : found->second;
}

Kind KindOfObject(char family, std::uint32_t word) {
    // Zero is answered before any service is asked.
    if (word == 0) return Kind::kAny;
    switch (family) {
    case 'x': return SORAHANE_TEST_FILE::SurfaceKind(word);
    case 'p': return SORAHANE_TEST_FILE::SpriteKind(word);
    case 'f': return SORAHANE_TEST_FILE::FontKind(word);
    case 'u': return SORAHANE_TEST_FILE::PartKind(word);
    case 'd': return SORAHANE_TEST_FILE::DrawableKind(word);
    default: return Kind::kAny;
    }
}

const TakenKinds& LearnedKinds() { return SORAHANE_TEST_FILE::Learned(); }
// References got earlier from LearnedKinds stay valid and show the new table, but iterators into
// the old entries do not survive.
void SetLearnedKinds(const TakenKinds& kinds) { SORAHANE_TEST_FILE::Learned() = kinds; }

// With kGdiScreen and kPicture under {242, 0}, this writes "242 0 gdiscreen" and "242 0 picture".
// A key with an empty set writes no line, so it is lost on reading back.
std::string KindsText(const TakenKinds& kinds) {
    std::ostringstream out;
    for (const auto& entry : kinds)
        for (const Kind kind : entry.second)
            out << entry.first.first << " " << entry.first.second << " " << KindName(kind) << "\n";
    return out.str();
}

TakenKinds ReadKinds(const std::string& text) {
    TakenKinds kinds;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        int op = -1;
        int place = -1;
        std::string name;
        // A line short of a field, such as "242 0", is skipped before the map is touched. Repeated
        // lines merge in the set, and an unknown name is kept as kAny.
        if (fields >> op >> place >> name) kinds[{op, place}].insert(KindNamed(name));
    }
    return kinds;
}

}  // namespace soak
}  // namespace gameapptest
