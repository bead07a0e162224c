// The kinds of object the soak makes within a family (a picture or a screen among the surfaces, a
// list or a slider among the UI parts, ...), and which of them each command's handler takes,
// learned from the handler's own look-ups: a first pass of a run calls every command that takes
// object words once with each kind the makers make (LearningSequence, command_soak.h), the watch records, for
// each object word its handler took, the kind of the object it named (soak_ran.h), and the
// generator then deals each object word a kind its handler took there. No table kept beside the
// handlers says what they take.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>


namespace gameapptest {
namespace soak {

// A kind of object a maker makes (command_soak_maker.cpp); kAny is the family's plain maker's
// kind or, for an object, one of no kind listed.
enum class Kind {
    kAny,
    // x
    kGdiScreen,
    kDirectDrawScreen,
    kPicture,  // a software image
    kDirectDrawPicture,
    // p
    kSprite,
    kFillSprite,
    // f
    kGdiFont,
    kAntialiasFont,
    // u
    kButton,
    kTextWindow,
    kSobWindow,
    kList,
    kSelectList,
    kHitMap,
    kSlider,
    kCheck,
    kHitRect,
    // d
    kColourRect,
    kPolygon,
    kTriangle,
    kSurfaceSprite,
    kTransition,
};

const char* KindName(Kind kind);
Kind KindNamed(const std::string& name);
// The kinds the makers make of a family, for the families where they make more than one.
const std::vector<Kind>& KindsOfFamily(char family);

// The kind of the object the word names at this moment (kAny when it names none of a kind
// above), by what the object is. In the started program only.
Kind KindOfObject(char family, std::uint32_t word);

// The kinds each command's handler took, by the command and the object word's place among the
// command's object words (in block order).
using TakenKinds = std::map<std::pair<int, int>, std::set<Kind>>;
// The kinds learned for the run, which the generator deals from; empty until a first pass was
// read (SetLearnedKinds), or when SORAHANE_SOAK_KINDS names a file of them (a child of a run).
const TakenKinds& LearnedKinds();
void SetLearnedKinds(const TakenKinds& kinds);
// A line a taken kind ("OP PLACE KIND"), as the run hands them to its children.
std::string KindsText(const TakenKinds& kinds);
TakenKinds ReadKinds(const std::string& text);
constexpr const char kKindsVariable[] = "SORAHANE_SOAK_KINDS";

}  // namespace soak
}  // namespace gameapptest
