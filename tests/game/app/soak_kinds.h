// The kinds of object each command's handler takes, narrower than a word's family where the
// handler asks for one kind first (a picture, not any surface; a list, not any UI part; a
// triangle, not any drawable). One table serves both ends of the soak: the generator deals each
// object word an object of its kind, and the watch counts a call as run only when every object
// word names a live object of the kind its handler takes, by the look-ups the handler makes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gameapptest {
namespace soak {

// A kind within a family: any of the family, or one the handlers ask for.
enum class Kind {
    kAny,
    // x
    kPicture,  // an image (the device's image table: 231, 232, ...)
    // u
    kTextWindow,       // a text window or a SOB message window
    kPlainTextWindow,  // a text window only (696)
    kSobWindow,        // a SOB message window (697)
    kTextWindowOrList,
    kList,
    kSelectList,
    kHitMap,
    kSlider,
    kCheck,
    kHitRect,
    // d (the drawable kinds the handler serves)
    kSpriteOrQuad,  // a surface sprite, a transition sprite or a textured quad
    kShapeOrRect,   // a colour rectangle, a textured quad, a polygon or a triangle
    kRectOrQuad,    // a colour rectangle or a textured quad
    kShape,         // a polygon or a triangle
    kPolygon,
    kTriangle,
    kColourRect,
    kTransition,
};

// The kinds of the command's object words (command_soak_words.h), in block order: one for each
// word of a family, kAny where the handler takes the whole family.
const std::vector<Kind>& KindsOf(int op);
// Whether a dealt word of that kind counts as one the handler takes: the kinds above.
bool IsNarrow(Kind kind);
// The kind's name in the coverage report.
const char* KindName(Kind kind);

// Whether the word names a live object of the family and kind at this moment, by the look-ups
// the program's commands make. In the started program only.
bool LiveOfKind(char family, Kind kind, std::uint32_t word);

}  // namespace soak
}  // namespace gameapptest
