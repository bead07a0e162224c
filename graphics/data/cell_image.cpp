/*
 * Holds a strip of equal-width cells and the settings for showing them, the strip being either
 * loaded into m_image or borrowed from a caller. Load and Attach check their own arguments, decide
 * which strip is used and then both go through Setup, which works out the target, position, cell
 * width and draw mode. Strip() picks between the two strips, so the borrowed pointer must be set
 * or cleared before Setup runs. Nothing is drawn here.
 */
#include "graphics/data/cell_image.h"

#include <algorithm>
#include <new>
#include <optional>

#include "framework/util/kind_taken.h"
#include "graphics/image/pixel_buffer.h"
#include "graphics/sprites/sprite.h"

namespace {

// Bits per pixel of a picture: the software ones know theirs, anything else counts as 32.
std::uint8_t DepthOf(Surface* surface) {
    const auto* buffer = lookup_report::KindTaken(surface, dynamic_cast<const PixelBuffer*>(surface));
    return buffer ? buffer->Depth() : 32;
}

// Whether a cell time is one a strip can run: a span that is not 0.
bool RunsCells(std::int32_t frameTime) {
    // Zero is turned away separately from the words FromWord refuses, because Setup itself takes
    // it.
    const std::optional<TimeSpan> time = TimeSpan::FromWord(frameTime);
    return time && !time->IsZero();
}

}  // namespace

Surface* CellImage::Strip() { return m_borrowed ? m_borrowed : &m_image; }

std::int32_t CellImage::Load(const char* path, std::int32_t cellCount, std::int32_t frameTime,
                             Sprite* sprite, Surface* targetImage, std::int32_t x,
                             std::int32_t y, std::uint8_t playMode, std::int32_t state,
                             std::uint8_t flag, bool indexed, std::int32_t colourKey) {
    if (!path || !RunsCells(frameTime)) return 1;
    // Clears m_borrowed as well, so that Strip() in Setup finds the image loaded below and not an
    // earlier borrowed one.
    Release();
    const std::int32_t loaded = indexed ? m_image.LoadIndexed(path, nullptr, 0, 0)
                                        : m_image.Load(path, nullptr, 0, 0);
    if (loaded != 0 || !m_image.Bits()) {
        m_image.Free();
        return 2;
    }
    // For example 0x00FF8000 gives red 255, green 128 and blue 0.
    if (colourKey != -1)
        m_image.SetColourKeyRgb((colourKey >> 16) & 0xFF, (colourKey >> 8) & 0xFF,
                                colourKey & 0xFF);
    return Setup(cellCount, frameTime, sprite, targetImage, x, y, playMode, state, flag);
}

std::int32_t CellImage::Attach(Surface* strip, std::int32_t cellCount, std::int32_t frameTime,
                               Sprite* sprite, Surface* targetImage, std::int32_t x,
                               std::int32_t y, std::uint8_t playMode, std::int32_t state,
                               std::uint8_t flag) {
    if (!strip || !RunsCells(frameTime)) return 1;
    // The own image and the target list stay as they are; Strip() prefers the borrowed strip from
    // here on.
    m_borrowed = strip;
    return Setup(cellCount, frameTime, sprite, targetImage, x, y, playMode, state, flag);
}

std::int32_t CellImage::Setup(std::int32_t cellCount, std::int32_t frameTime, Sprite* sprite,
                              Surface* targetImage, std::int32_t x, std::int32_t y,
                              std::uint8_t playMode, std::int32_t state, std::uint8_t flag) {
    Surface* strip = Strip();
    // A cell must be at least one pixel wide: no division by zero, no empty cells.
    if (cellCount <= 0 || cellCount > strip->Width()) return 1;
    const std::optional<TimeSpan> time = TimeSpan::FromWord(frameTime);
    if (!time) return 1;
    // A sprite wins over targetImage: its image becomes the target and the sprite joins the list.
    if (sprite) {
        if (!sprite->GetImage()) return 3;
        m_target = sprite->GetImage();
        AddTarget(sprite);
    } else {
        if (!targetImage) return 1;
        m_target = targetImage;
    }
    // A strip with a colour key gets mode 2 whatever flag says; flag still decides about the
    // scratch image below.
    m_drawMode = strip->ColourKey() != -1 ? 2 : flag;
    m_cellCount = cellCount;
    m_frameTime = *time;
    m_playMode = playMode;
    m_state = state;
    // Whole division: a strip 100 wide with 3 cells gives 33, and the last column belongs to no
    // cell.
    m_cellWidth = strip->Width() / cellCount;
    if (x == 0xFFFF) {
        m_x = strip->OriginX();
        m_y = strip->OriginY();
    } else {
        m_x = x;
        m_y = y;
    }
    m_scratch.reset();
    // The scratch image is one cell in size, with the target's depth. When it cannot be made, the
    // fields above are already set and m_scratch stays null.
    if (state == 2 || flag) {
        std::unique_ptr<Image> scratch(new (std::nothrow) Image());
        if (!scratch || scratch->Create(m_cellWidth, strip->Height(), DepthOf(m_target), 0) != 0)
            return 4;
        m_scratch = std::move(scratch);
    }
    return 0;
}

std::int32_t CellImage::SwapImage(Surface* strip) {
    if (!m_borrowed || !strip) return 1;
    // The cell width and scratch size were worked out from the old strip and are not redone here,
    // so the new one must match it.
    if (strip->Width() != m_borrowed->Width() || strip->Height() != m_borrowed->Height() ||
        DepthOf(strip) != DepthOf(m_borrowed))
        return 2;
    m_borrowed = strip;
    return 0;
}

void CellImage::AddTarget(Sprite* sprite) {
    if (!sprite || std::find(m_targets.begin(), m_targets.end(), sprite) != m_targets.end())
        return;
    m_targets.push_back(sprite);
}

void CellImage::RemoveTarget(Sprite* sprite) {
    const auto at = std::find(m_targets.begin(), m_targets.end(), sprite);
    if (at != m_targets.end()) m_targets.erase(at);
}

void CellImage::Release() {
    m_image.Free();
    m_borrowed = nullptr;
    m_target = nullptr;
    m_scratch.reset();
    m_targets.clear();
}
