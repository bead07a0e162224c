// RoutineCanvas: the skeleton every transition routine shares. Begin takes the early answers
// (nothing to draw at progress <= 0, the whole source at >= 256, no target surface in mode 2)
// and otherwise leaves the target ready for the routine's pieces, which are drawn with the
// mode's primitive and whose results are not examined. In the Image modes the pieces go through
// a TileDrawer, which draws them as Blit and AlphaBlend do with the checks made once a frame:
// the moving-cell routines draw a hundred thousand pieces a frame.
//
// An Image target that records a dirty region gets one rectangle for all the pieces, not one
// each: the one-line routines draw hundreds of pieces a frame, and a region holding a rectangle
// per row would grow with them and make every further piece dearer. Recording is paused for the
// pieces, and the box around what they covered (cut to the image and its clip rectangle) is
// added when the canvas goes out of scope, or when TargetImage hands the image out.
//
// In the Image modes, column pieces that continue one another to the right (the same rows,
// unstretched across, each landing where the last ended) are drawn as one piece: a routine that
// draws a picture column by column then walks its rows several columns at a time, not one pixel
// a row, which at a pitch of 4096 bytes lands every row of a column in the same cache set. The
// pixels are the same as piece by piece, since such pieces write disjoint columns and, from a
// source other than the image itself, read nothing the others write; a source that is the image
// goes piece by piece.
#pragma once

#include <windows.h>
#include <ddraw.h>

#include <cstdint>
#include <optional>

#include "graphics/image/tile_drawer.h"

class Image;
class Surface;
class ScreenDevice;

class RoutineCanvas {
public:
    RoutineCanvas() = default;
    ~RoutineCanvas() {
        Flush();
        MarkDrawn();
    }
    RoutineCanvas(const RoutineCanvas&) = delete;
    RoutineCanvas& operator=(const RoutineCanvas&) = delete;

    // True when the routine goes on to draw its pieces; false with its answer in *result.
    bool Begin(Surface* destination, Surface* source, std::int32_t progress, std::int32_t x,
               std::int32_t y, std::int32_t mode, ScreenDevice* device, std::int32_t* result);

    // The source rectangle with its top-left corner at (dx, dy).
    void Piece(const RECT& rect, std::int32_t dx, std::int32_t dy);
    // The source rectangle stretched to size with its top-left corner at (dx, dy); a size of
    // 0 or less draws nothing (a negative one would mirror on some targets).
    void Stretched(const RECT& rect, const SIZE& size, std::int32_t dx, std::int32_t dy);

    // Whether pieces drawn in another order or joined give the same pixels: the Image modes
    // from a source other than the image (mode 2 keeps each piece, in order).
    bool JoinsPieces() const { return m_joinPieces; }

    std::int32_t SourceWidth() const { return m_width; }
    std::int32_t SourceHeight() const { return m_height; }
    // How far the drawing reaches: the device's screen rectangle in mode 2 with a device,
    // otherwise the destination's size.
    std::int32_t ExtentRight() const { return m_extentRight; }
    std::int32_t ExtentBottom() const { return m_extentBottom; }

    // For routines that work on the drawn picture itself (crossfade, mosaic, invert): the
    // mode, the destination image (modes other than 2; what the pieces drew is in its dirty
    // region by then) and the mode-2 target with its clip.
    std::int32_t Mode() const { return m_mode; }
    Image* TargetImage() {
        Flush();
        MarkDrawn();
        return m_image;
    }
    Surface* Source() const { return m_source; }
    IDirectDrawSurface7* TargetSurface() const { return m_target; }
    const RECT& TargetClip() const { return m_clip; }

private:
    // A piece held back while the next ones may continue it.
    struct Pending {
        RECT rect;
        SIZE size;  // cy 0: unstretched
        std::int32_t dx, dy;
    };

    // Holds the piece back, or grows the held one by it; false when the piece is to be drawn at
    // once.
    bool Hold(const RECT& rect, const SIZE& size, std::int32_t dx, std::int32_t dy);
    void Flush();
    void DrawPiece(const RECT& rect, std::int32_t dx, std::int32_t dy);
    void DrawStretched(const RECT& rect, const SIZE& size, std::int32_t dx, std::int32_t dy);
    // Widens the box of what the pieces drew.
    void Cover(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    // Resumes the paused dirty recording and adds the box to it.
    void MarkDrawn();

    std::int32_t m_mode = 0;
    std::optional<TileDrawer> m_pieces;  // modes 0 and 1
    bool m_joinPieces = false;  // modes 0 and 1 from a source other than the image
    std::optional<Pending> m_pending;
    bool m_dirtyPaused = false;
    RECT m_drawn = {0, 0, 0, 0};
    Image* m_image = nullptr;  // held: call
    Surface* m_source = nullptr;  // held: call
    IDirectDrawSurface7* m_target = nullptr;
    IDirectDrawSurface7* m_sourceSurface = nullptr;
    RECT m_clip = {0, 0, 0, 0};
    std::int32_t m_key = -1;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::int32_t m_extentRight = 0;
    std::int32_t m_extentBottom = 0;
};
