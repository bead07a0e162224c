// What the scenario frame needs of "bg_blur" beside the effect itself: the view a blur leaves
// when it keeps its end geometry, and the end point of a blur path, so that the frame can record
// the end state at once (and show it at once while it skips).
#pragma once

#include <cstdint>

class Canvas;

// The geometry that shows a zoom and turn (in turns) about (x, y) on the canvas: for turn 0 a
// source rectangle out[0] left, out[1] top, out[2] width, out[3] height; otherwise the offset
// out[0], out[1] and the angle out[2] (512ths of a turn) with out[3] = 0. 0, or the blur's code
// (1 a zoom of 0 or not finite, 2 no canvas or picture, 3 and 4 no cosine tables).
std::int32_t BlurEndGeometry(Canvas* canvas, std::int32_t x, std::int32_t y, double zoom, double turns,
                             std::int32_t out[4]);

// The last point of a blur path text (x, y, zoom): the number of points, or a value below 1
// when the text holds no usable path (then the outs are untouched).
std::int32_t BlurPathEnd(const char* path, double* x, double* y, double* zoom);
