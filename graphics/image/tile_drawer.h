// TileDrawer: many unstretched pieces of one source drawn into one image, each exactly as
// Image::Blit (the source's colour key honoured) or Image::AlphaBlend draws it, with the same
// mark of what changed. The checks those calls repeat for every piece (the pictures' kinds,
// depths and rows, the clip rectangles, the library's binding, the working copy of an image
// drawn into itself) are made once, and a piece is clipped with a few comparisons: transitions
// that move a hundred thousand 2 x 2 cells a frame otherwise spend most of it there (and an
// image drawn into itself would copy the whole picture for every piece). A source the quick form
// does not take (not a 32-bit pixel buffer) is drawn through Blit and AlphaBlend.
//
// Through the library, a piece of a few rows is blended row by row with its blend row; a taller
// one from a source other than the image goes to its rectangle blend, which looks once whether
// the pictures share bytes and then runs the rows unguarded, where the blend row checks each row
// (a one-pixel column would pay that for every pixel). Both draw the same pixels.
//
// The pictures' rows, sizes, clip rectangles and colour key must not change while the drawer
// is in use.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "pixelops/interfaces/pixel_op_library.h"
#include "pixelops/interfaces/pixel_op_rect_operations.h"

class Image;
class Surface;

class TileDrawer {
public:
    TileDrawer(Image* destination, Surface* source, bool alphaBlend);

    // As destination->Blit(source, x, y, &rect, false), or AlphaBlend with the same words.
    void Draw(const RECT& rect, std::int32_t x, std::int32_t y);

private:
    void DrawThroughBlits(const RECT& rect, std::int32_t x, std::int32_t y);

    Image* m_destination;  // held: call
    Surface* m_source;  // held: call
    bool m_alphaBlend;
    bool m_quick = false;
    bool m_self = false;  // the source is the image itself: a piece is read from m_piece
    bool m_mmx = false;
    std::int32_t m_key = -1;
    pixelops::RowKernel m_blendRow = nullptr;  // the bound library's alpha-blend row, or null
    pixelops::BlendRectOp m_blendRect = nullptr;  // its rectangle blend, along with m_blendRow
    std::uint8_t* m_dstBits = nullptr;
    const std::uint8_t* m_srcBits = nullptr;
    std::int32_t m_dstPitch = 0;
    std::int32_t m_srcPitch = 0;
    RECT m_dstClip = {0, 0, 0, 0};  // the image's clip rectangle within its bounds
    RECT m_srcClip = {0, 0, 0, 0};  // the source's
    std::vector<std::uint32_t> m_piece;  // what a piece of the image drawn into itself showed
};
