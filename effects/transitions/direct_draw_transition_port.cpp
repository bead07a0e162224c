/*
 * Finds the DirectDraw surfaces a transition draws to and reads from, and forwards its blits to
 * the global clipped blit functions. A caller gets the target together with its clip rectangle and
 * passes both on to a blit. The class keeps no state of its own here.
 */
#include "effects/transitions/direct_draw_transition_port.h"

#include "graphics/device/screen_device.h"
#include "graphics/device/surface_sprites.h"
#include "graphics/interfaces/surface.h"
#include "graphics/surfaces/surface_effects.h"

IDirectDrawSurface7* DirectDrawTransitionPort::TargetSurface(Surface* destination, ScreenDevice* device,
                                                             RECT* clip) {
    // A device takes precedence: destination is not looked at then, even when the back buffer is
    // missing and the result is null.
    if (device) {
        if (!device->backSurface) return nullptr;
        *clip = device->gameRect;
        return device->backSurface;
    }
    IDirectDrawSurface7* const surface = DirectDrawSurfaceOf(destination);
    // The clip is written only along with a surface, so after a null result it must not be read.
    if (surface) destination->GetClipRect(clip);
    return surface;
}

IDirectDrawSurface7* DirectDrawTransitionPort::SourceSurface(Surface* source) { return DirectDrawSurfaceOf(source); }

std::int32_t DirectDrawTransitionPort::BltFastClipped(IDirectDrawSurface7* target, IDirectDrawSurface7* source,
                                                      std::int32_t x, std::int32_t y, const RECT* rect,
                                                      const RECT* clip, std::int32_t key) {
    // The leading :: is needed: without it the name finds this method, which would call itself
    // without end.
    return ::BltFastClipped(target, source, x, y, rect, clip, key);
}

std::int32_t DirectDrawTransitionPort::BltClipped(IDirectDrawSurface7* target, IDirectDrawSurface7* source,
                                                  const SIZE* size, std::int32_t x, std::int32_t y,
                                                  const RECT* rect, const RECT* clip, std::int32_t key) {
    return ::BltClipped(target, source, size, x, y, rect, clip, key);
}
