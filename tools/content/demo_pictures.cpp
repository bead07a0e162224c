#include "tools/content/demo_pictures.h"

#include <cstdio>

#include "tools/content/elg_writer.h"
#include "tools/content/qgm_writer.h"

namespace testsupport {

namespace {

// A picture being drawn: 0xAARRGGBB pixels, top row first.
struct Canvas32 {
    std::int32_t width;
    std::int32_t height;
    std::vector<std::uint32_t> pixels;

    Canvas32(std::int32_t w, std::int32_t h, std::uint32_t fill) : width(w), height(h), pixels(w * h, fill) {}
    void Fill(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint32_t argb) {
        for (std::int32_t row = y; row < y + h; ++row)
            for (std::int32_t column = x; column < x + w; ++column) pixels[row * width + column] = argb;
    }
    // A rectangle with a border of `border` pixels.
    void Box(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t border,
             std::uint32_t edge, std::uint32_t inside) {
        Fill(x, y, w, h, edge);
        Fill(x + border, y + border, w - 2 * border, h - 2 * border, inside);
    }
    std::vector<std::uint8_t> Elg(std::uint8_t depth) const {
        return EncodeElgPicture(depth, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), pixels);
    }
};

constexpr std::uint32_t kOpaque = 0xFF000000u;

// Pixel centres within `radius` of (cx, cy), in doubled coordinates so that the edge is even.
bool InDisc(std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy, std::int32_t radius) {
    const std::int32_t dx = 2 * (x - cx) + 1, dy = 2 * (y - cy) + 1;
    return dx * dx + dy * dy <= 4 * radius * radius;
}

// The border colour of each speaker class's frame.
constexpr std::uint32_t kFrameBorders[8] = {0xE0E8F8, 0xF0B0B0, 0xB0F0B0, 0xB0C0F0,
                                            0xF0E0A0, 0xE0B0F0, 0xA0E8E8, 0xD0D0D0};

std::vector<std::uint8_t> WindowFrame(std::uint32_t border) {
    Canvas32 c(kDemoFrameSize, kDemoFrameSize, kOpaque | border);
    c.Fill(kDemoFrameBorder, kDemoFrameBorder, kDemoFrameSize - 2 * kDemoFrameBorder,
           kDemoFrameSize - 2 * kDemoFrameBorder, kOpaque | kDemoWindowColour);
    // Rounded outer corners.
    for (std::int32_t x : {0, kDemoFrameSize - 1})
        for (std::int32_t y : {0, kDemoFrameSize - 1}) c.pixels[y * c.width + x] = 0;
    return c.Elg(32);
}

// Six 16 x 16 cells of a diamond whose opacity rises and falls.
std::vector<std::uint8_t> WaitCursor(std::uint32_t colour) {
    constexpr std::int32_t kCell = 16, kCells = 6;
    constexpr std::uint32_t kAlphas[kCells] = {0x60, 0xA0, 0xE0, 0xFF, 0xE0, 0xA0};
    Canvas32 c(kCell * kCells, kCell, 0);
    for (std::int32_t cell = 0; cell < kCells; ++cell)
        for (std::int32_t y = 0; y < kCell; ++y)
            for (std::int32_t x = 0; x < kCell; ++x) {
                const std::int32_t dx = 2 * x + 1 - kCell, dy = 2 * y + 1 - kCell;
                if ((dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy) <= kCell - 2)
                    c.pixels[y * c.width + cell * kCell + x] = (kAlphas[cell] << 24) | colour;
            }
    return c.Elg(32);
}

// Three cells of a choice row: normal, hovered, pressed.
std::vector<std::uint8_t> ChoiceFace() {
    constexpr std::int32_t kWidth = 640, kHeight = 36;
    constexpr std::uint32_t kInsides[3] = {0xC8203050, 0xE0406098, 0xE0101828};
    Canvas32 c(kWidth * 3, kHeight, 0);
    for (std::int32_t cell = 0; cell < 3; ++cell) c.Box(cell * kWidth, 0, kWidth, kHeight, 1, 0xFF8098C8, kInsides[cell]);
    return c.Elg(32);
}

std::vector<std::uint8_t> Bar() {
    Canvas32 c(kDemoBackgroundWidth, kDemoBackgroundHeight - 543, 0xC8101820);
    c.Fill(0, 0, c.width, 1, 0xFF6080B0);
    return c.Elg(32);
}

// Four faces of button n: normal, hovered, pressed, disabled; a stripe of the button's own hue
// on the left tells the buttons apart.
std::vector<std::uint8_t> Button(int n) {
    constexpr std::uint32_t kInsides[4] = {0xFF304868, 0xFF5078A8, 0xFF182438, 0xFF383838};
    constexpr std::uint32_t kEdges[4] = {0xFF90A8D0, 0xFFC0D8FF, 0xFF6078A0, 0xFF606060};
    Canvas32 c(kDemoButtonWidth * 4, kDemoButtonHeight, 0);
    const std::uint32_t stripe = kOpaque | (static_cast<std::uint32_t>(40 + 20 * n) << 16) |
                                 (static_cast<std::uint32_t>(220 - 15 * n) << 8) | 0x80;
    for (std::int32_t face = 0; face < 4; ++face) {
        c.Box(face * kDemoButtonWidth, 0, kDemoButtonWidth, kDemoButtonHeight, 1, kEdges[face], kInsides[face]);
        c.Fill(face * kDemoButtonWidth + 3, 4, 4, kDemoButtonHeight - 8, face == 3 ? kEdges[3] : stripe);
    }
    return c.Elg(32);
}

std::string Numbered(const char* format, int n) {
    char name[32];
    std::snprintf(name, sizeof name, format, n);
    return name;
}

}  // namespace

std::vector<std::uint8_t> DemoBackgroundElg() {
    const std::uint32_t w = kDemoBackgroundWidth, h = kDemoBackgroundHeight;
    std::vector<std::uint32_t> pixels(w * h);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            pixels[y * w + x] = kDemoBackgroundColours[(y < h / 2 ? 0 : 2) + (x < w / 2 ? 0 : 1)];
    return EncodeElgPicture(24, kDemoBackgroundWidth, kDemoBackgroundHeight, pixels);
}

std::vector<std::uint8_t> DemoSpriteElg() {
    const std::int32_t size = kDemoSpriteSize;
    std::vector<std::uint32_t> pixels(size * size);
    for (std::int32_t y = 0; y < size; ++y)
        for (std::int32_t x = 0; x < size; ++x)
            pixels[y * size + x] = InDisc(x, y, size / 2, size / 2, size / 2) ? kOpaque | kDemoSpriteColour : 0;
    return EncodeElgPicture(32, kDemoSpriteSize, kDemoSpriteSize, pixels);
}

std::vector<std::uint8_t> DemoSceneBackgroundElg() {
    Canvas32 c(kDemoBackgroundWidth, kDemoBackgroundHeight, kDemoSkyColour);
    c.Fill(0, kDemoHorizon, c.width, c.height - kDemoHorizon, kDemoFieldColour);
    for (std::int32_t y = kDemoSunY - kDemoSunRadius; y < kDemoSunY + kDemoSunRadius; ++y)
        for (std::int32_t x = kDemoSunX - kDemoSunRadius; x < kDemoSunX + kDemoSunRadius; ++x)
            if (InDisc(x, y, kDemoSunX, kDemoSunY, kDemoSunRadius)) c.pixels[y * c.width + x] = kDemoSunColour;
    return c.Elg(24);
}

std::vector<DemoFile> DemoScenarioFiles() {
    std::vector<DemoFile> files;
    for (int n = 0; n < 8; ++n) files.push_back({Numbered("SYS\\MS_FRM%d.ELG", n), WindowFrame(kFrameBorders[n])});
    files.push_back({"SYS\\MS_CUR0.ELG", WaitCursor(0xFFFFFF)});
    files.push_back({"SYS\\MS_CUR1.ELG", WaitCursor(0xFFC040)});
    files.push_back({"SYS\\MS_SEL.ELG", ChoiceFace()});
    files.push_back({"SYS\\MS_BAR.ELG", Bar()});
    // The buttons' pictures are named after the set: "SYS_FRAM" followed by the entry's name.
    QgmFile set;
    for (int n = 0; n < 10; ++n) {
        const std::string entry = Numbered("_B%d.ELG", n);
        files.push_back({"SYS\\SYS_FRAM" + entry, Button(n)});
        QgmPartEntry part;
        part.name = entry;
        part.kind = 1;  // an image button with a pressed face
        part.x = static_cast<std::int16_t>(kDemoFirstButtonX + n * kDemoButtonStep);
        part.y = kDemoButtonY;
        part.b5 = 255;  // opacity
        part.width = kDemoButtonWidth;
        part.height = kDemoButtonHeight;
        part.b11 = 4;  // and a disabled face
        set.Part(part);
    }
    files.push_back({"SYS\\SYS_FRAM.GMP", set.Bytes()});
    files.push_back({"BG\\BG01A.ELG", DemoSceneBackgroundElg()});
    return files;
}

}  // namespace testsupport
