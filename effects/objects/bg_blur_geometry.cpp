/*
 * Gives callers outside the blur effect plain functions for its geometry, one forwarding a single
 * computation, the other reducing a path text to its last point.
 */
#include "effects/interfaces/bg_blur_geometry.h"

#include <vector>

#include "effects/objects/bg_blur_effect.h"
#include "effects/objects/blur_path.h"

std::int32_t BlurEndGeometry(Canvas* canvas, std::int32_t x, std::int32_t y, double zoom, double turns,
                             std::int32_t out[4]) {
    return BlurCompute(canvas, x, y, zoom, turns, &out[0], &out[1], &out[2], &out[3]);
}

std::int32_t BlurPathEnd(const char* path, double* x, double* y, double* zoom) {
    std::vector<BlurPoint> points;
    const std::int32_t count = BlurPrepare(path, &points);
    // Below 1 the count is passed on as the result, and the three outputs stay unwritten.
    if (count < 1 || points.empty()) return count < 1 ? count : 0;
    *x = points.back().x;
    *y = points.back().y;
    *zoom = points.back().zoom;
    return count;
}
