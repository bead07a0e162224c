/*
 * Fetches the canvas's background and reports its kind before passing it on; the offset pointers
 * go to the canvas first, so a null result can still come with offsets.
 */
#include "effects/objects/background_picture.h"

#include "framework/util/lookup_report.h"
#include "graphics/image/image.h"
#include "graphics/sprites/canvas.h"

Image* BackgroundPicture(Canvas* canvas, std::int32_t* offsetX, std::int32_t* offsetY) {
    if (!canvas) return nullptr;
    Surface* surface = nullptr;
    canvas->GetBackground(&surface, offsetX, offsetY, nullptr, nullptr, nullptr);
    Image* const image = dynamic_cast<Image*>(surface);
    return surface && lookup_report::KindOf(surface, image && image->Bits() && image->Depth() == 32) ? image : nullptr;
}
