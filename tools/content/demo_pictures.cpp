#include "tools/content/demo_pictures.h"

#include <cstdio>

#include "tools/content/elg_writer.h"
#include "tools/content/qgm_writer.h"
#include "tools/content/stock_captions.h"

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

// The caption of a face `w` x `h` at `left`, centred: light, one pixel lower and to the right on
// a pressed face (face 2, as a pressed button's content moves), grey on a disabled one.
void Caption(Canvas32& c, std::int32_t left, std::int32_t w, std::int32_t h, std::int32_t face, bool disabled,
             const std::string& text) {
    const std::int32_t shift = face == 2 && !disabled ? 1 : 0;
    DrawCaption(c.pixels, c.width, left + (w - CaptionWidth(text)) / 2 + shift, (h - kCaptionHeight) / 2 + shift,
                text, disabled ? kDemoDisabledCaptionColour : kDemoCaptionColour);
}

// Four faces of button n: normal, hovered, pressed, disabled; a stripe of the button's own hue
// on the left tells the buttons apart, and its caption says what it does.
std::vector<std::uint8_t> Button(int n) {
    constexpr std::uint32_t kInsides[4] = {0xFF304868, 0xFF5078A8, 0xFF182438, 0xFF383838};
    constexpr std::uint32_t kEdges[4] = {0xFF90A8D0, 0xFFC0D8FF, 0xFF6078A0, 0xFF606060};
    Canvas32 c(kDemoButtonWidth * 4, kDemoButtonHeight, 0);
    const std::uint32_t stripe = kOpaque | (static_cast<std::uint32_t>(40 + 20 * n) << 16) |
                                 (static_cast<std::uint32_t>(220 - 15 * n) << 8) | 0x80;
    for (std::int32_t face = 0; face < 4; ++face) {
        c.Box(face * kDemoButtonWidth, 0, kDemoButtonWidth, kDemoButtonHeight, 1, kEdges[face], kInsides[face]);
        c.Fill(face * kDemoButtonWidth + 3, 4, 4, kDemoButtonHeight - 8, face == 3 ? kEdges[3] : stripe);
        Caption(c, face * kDemoButtonWidth, kDemoButtonWidth, kDemoButtonHeight, face, face == 3, StockBarCaption(n));
    }
    return c.Elg(32);
}

// A strip of `faces` faces of w x h side by side, each a box whose inside brightens from face to
// face, with a triangle pointing up (dir -1), down (1) or none (0) in the middle.
std::vector<std::uint8_t> FaceStrip(std::int32_t faces, std::int32_t w, std::int32_t h, std::int32_t dir) {
    constexpr std::uint32_t kInsides[8] = {0xFF304868, 0xFF5078A8, 0xFF182438, 0xFF383838,
                                           0xFF405878, 0xFF6088B8, 0xFF283448, 0xFF484848};
    Canvas32 c(w * faces, h, 0);
    for (std::int32_t face = 0; face < faces; ++face) {
        c.Box(face * w, 0, w, h, 1, 0xFF90A8D0, kInsides[face]);
        if (dir == 0) continue;
        for (std::int32_t row = 0; row < h / 3; ++row) {
            const std::int32_t y = dir < 0 ? h / 3 + row : h - h / 3 - 1 - row;
            c.Fill(face * w + w / 2 - row, y, 2 * row + 1, 1, 0xFFE0E8F8);
        }
    }
    return c.Elg(32);
}

// The history screen's base: opaque, with a framed area round the history window (690 x 446 at
// (160, 75)).
std::vector<std::uint8_t> HistoryBase() {
    Canvas32 c(kDemoBackgroundWidth, kDemoBackgroundHeight, kOpaque | kDemoHistoryColour);
    c.Box(150, 65, 710, 466, 2, 0xFF6080B0, kOpaque | 0x0C1420);
    return c.Elg(32);
}

// The voice icon: two 24 x 23 cells of a loudspeaker, the second lit.
std::vector<std::uint8_t> VoiceIcon() {
    Canvas32 c(48, 23, 0);
    for (std::int32_t cell = 0; cell < 2; ++cell) {
        const std::uint32_t colour = cell == 0 ? 0xFFA0B0C8 : 0xFFFFE070;
        c.Fill(cell * 24 + 4, 8, 5, 7, colour);
        for (std::int32_t x = 0; x < 8; ++x) c.Fill(cell * 24 + 9 + x, 8 - x / 2 - 1, 1, 7 + x + 1, colour);
    }
    return c.Elg(32);
}

// The menu's base picture, 133 x 280.
std::vector<std::uint8_t> MenuBase() {
    Canvas32 c(133, 280, 0);
    c.Box(0, 0, 133, 280, 2, 0xFF90A8D0, kOpaque | kDemoMenuColour);
    return c.Elg(32);
}

// A menu item: faces of 117 x 19 with a stripe of the item's own hue and its caption; item 0 is a check box
// (six faces and two disabled ones; the checked faces, 3-5 and 7, show a lit square).
std::vector<std::uint8_t> MenuItem(int n) {
    const std::int32_t faces = n == 0 ? 8 : 4;
    constexpr std::int32_t kW = 117, kH = 19;
    constexpr std::uint32_t kInsides[3] = {0xFF304868, 0xFF5078A8, 0xFF182438};
    const std::uint32_t stripe = kOpaque | (static_cast<std::uint32_t>(40 + 16 * n) << 16) |
                                 (static_cast<std::uint32_t>(220 - 12 * n) << 8) | 0x80;
    Canvas32 c(kW * faces, kH, 0);
    for (std::int32_t face = 0; face < faces; ++face) {
        const bool disabled = face == faces - 1 || (n == 0 && face == faces - 2);
        c.Box(face * kW, 0, kW, kH, 1, disabled ? 0xFF606060 : 0xFF90A8D0,
              disabled ? 0xFF383838 : kInsides[face % 3]);
        c.Fill(face * kW + 4, 4, 4, kH - 8, disabled ? 0xFF606060 : stripe);
        const bool checked = n == 0 && ((face >= 3 && face <= 5) || face == 7);
        if (checked) c.Fill(face * kW + kW - 16, 5, 9, 9, 0xFFFFE070);
        Caption(c, face * kW, kW, kH, face % 3, disabled, StockMenuCaption(n));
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
    // The history screen.
    files.push_back({"SYS\\TH_BASE.ELG", HistoryBase()});
    {
        Canvas32 line(690, 2, 0xFF6080B0);
        files.push_back({"SYS\\TH_LINE.ELG", line.Elg(32)});
    }
    files.push_back({"SYS\\TH_VOICE.ELG", VoiceIcon()});
    // The return button: normal, hovered and pressed faces.
    files.push_back({"SYS\\TH_RET.ELG", FaceStrip(3, 200, 28, 0)});
    files.push_back({"SYS\\TH_BAR.ELG", FaceStrip(4, 16, 40, 0)});
    files.push_back({"SYS\\TH_UP.ELG", FaceStrip(4, 16, 16, -1)});
    files.push_back({"SYS\\TH_DOWN.ELG", FaceStrip(4, 16, 16, 1)});
    // The system menu: item 0 a check part (kind 4, with disabled faces), the others image
    // buttons with a disabled face, 21 pixels apart, item 0's middle 33 below the top.
    files.push_back({"SYS\\SM_BASE.ELG", MenuBase()});
    QgmFile menu;
    for (int n = 0; n < 12; ++n) {
        const std::string entry = Numbered("_I%d.ELG", n);
        files.push_back({"SYS\\SM_BG" + entry, MenuItem(n)});
        QgmPartEntry part;
        part.name = entry;
        part.kind = n == 0 ? 4 : 1;
        part.x = 8;
        part.y = static_cast<std::int16_t>(24 + 21 * n);
        part.b5 = 255;
        part.width = 117;
        part.height = 19;
        part.b11 = n == 0 ? 8 : 4;
        menu.Part(part);
    }
    files.push_back({"SYS\\SM_BG.GMP", menu.Bytes()});
    files.push_back({"BG\\BG01A.ELG", DemoSceneBackgroundElg()});
    return files;
}

}  // namespace testsupport
