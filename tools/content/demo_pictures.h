// The sample game's pictures, as ELG files (and the button bar's image set):
// - the background, 1024 x 576 at 24 bits: four quarters of one colour each, so that each
//   corner has its own colour;
// - the sprite, 64 x 64 at 32 bits: a disc of one colour that the background does not have, on
//   transparent pixels (alpha 0), its edge pixels fully opaque or fully transparent;
// - the scenario screen's files: the scene's background (a sky over a field, with a sun), the
//   eight window frames, the two wait cursors, the choice face, the button bar and its ten
//   captioned buttons with their image set, the history screen's pictures and the system menu's base
//   picture and twelve captioned items with their image set.
// The colours are 0x00RRGGBB; the demo's screenshot checks look for them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

constexpr std::uint16_t kDemoBackgroundWidth = 1024;
constexpr std::uint16_t kDemoBackgroundHeight = 576;
// Top left, top right, bottom left, bottom right.
constexpr std::uint32_t kDemoBackgroundColours[4] = {0xC04040, 0x40A040, 0x4060C0, 0xC0A040};
constexpr std::uint16_t kDemoSpriteSize = 64;
constexpr std::uint32_t kDemoSpriteColour = 0xFF00FF;

std::vector<std::uint8_t> DemoBackgroundElg();
std::vector<std::uint8_t> DemoSpriteElg();

// The scene's background: sky above kDemoHorizon, field below, the sun a disc of
// kDemoSunRadius around (kDemoSunX, kDemoSunY).
constexpr std::uint32_t kDemoSkyColour = 0x78A8E0;
constexpr std::uint32_t kDemoFieldColour = 0x4C8C3C;
constexpr std::uint32_t kDemoSunColour = 0xFFE070;
constexpr std::int32_t kDemoHorizon = 352;
constexpr std::int32_t kDemoSunX = 840;
constexpr std::int32_t kDemoSunY = 110;
constexpr std::int32_t kDemoSunRadius = 48;
// The window frames: 19 x 19 (corners of 9, a middle tile of 1), opaque, a 2-pixel border of
// the speaker class's colour around the inside colour.
constexpr std::uint32_t kDemoWindowColour = 0x1C2C48;
constexpr std::int32_t kDemoFrameSize = 19;
constexpr std::int32_t kDemoFrameBorder = 2;
// The bar's buttons: ten strips of four 72 x 24 faces at y kDemoButtonY, kDemoButtonStep apart
// from kDemoFirstButtonX.
constexpr std::int32_t kDemoButtonWidth = 72;
constexpr std::int32_t kDemoButtonHeight = 24;
constexpr std::int32_t kDemoButtonY = 548;
constexpr std::int32_t kDemoFirstButtonX = 248;
constexpr std::int32_t kDemoButtonStep = 76;
// The captions on the bar's buttons and the menu's items (tools/content/stock_captions.h), on
// faces that can be used and on disabled ones.
constexpr std::uint32_t kDemoCaptionColour = 0xFFE8F0FF;
constexpr std::uint32_t kDemoDisabledCaptionColour = 0xFF8C8C8C;

// The history screen: its base picture (kDemoHistoryColour inside a border round the text
// area) and the system menu's base (kDemoMenuColour, 133 x 280).
constexpr std::uint32_t kDemoHistoryColour = 0x182838;
constexpr std::uint32_t kDemoMenuColour = 0x283C60;

struct DemoFile {
    std::string name;  // as the archive stores it, e.g. "SYS\\MS_FRM0.ELG"
    std::vector<std::uint8_t> bytes;
};

std::vector<std::uint8_t> DemoSceneBackgroundElg();
// The scenario screen's files under "SYS\\" and the scene's background "BG\\BG01A.ELG".
std::vector<DemoFile> DemoScenarioFiles();

}  // namespace testsupport
