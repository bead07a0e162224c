/*
 * Converts between the two interfaces of a screen object, Surface and ScreenBuffer, by asking for
 * its kind and casting through the concrete class. Null, a kind that is not a screen, or one
 * without a case gives null.
 */
#include "effects/interfaces/bg_layer_screens.h"

#include "framework/util/lookup_report.h"
#include "graphics/surfaces/direct_draw_screen.h"
#include "graphics/surfaces/gdi_screen.h"
#include "graphics/surfaces/texture_screen.h"

ScreenBuffer* ScreenToScreenBuffer(Surface* screen) {
    if (!screen) return nullptr;
    const SurfaceKind kind = screen->Kind();
    if (!lookup_report::KindOf(screen, kind >= kSurfaceDirectDrawScreen)) return nullptr;
    // The cast must name the class that matches the kind, since static_cast checks nothing at run
    // time and the step to the other interface relies on that class's layout.
    switch (kind) {
    case kSurfaceDirectDrawScreen: return static_cast<DirectDrawScreen*>(screen);
    case kSurfaceTextureScreen: return static_cast<TextureScreen*>(screen);
    case kSurfaceGdiScreen: return static_cast<GdiScreen*>(screen);
    case kSurfaceMemoryScreen: return static_cast<MemoryScreen*>(screen);
    default: return nullptr;
    }
}

Surface* ScreenBufferToScreen(ScreenBuffer* buffer) {
    if (!buffer) return nullptr;
    const SurfaceKind kind = buffer->Kind();
    if (!lookup_report::KindOf(buffer, kind >= kSurfaceDirectDrawScreen)) return nullptr;
    // A new screen kind needs its case in both switches, or it converts one way only.
    switch (kind) {
    case kSurfaceDirectDrawScreen: return static_cast<DirectDrawScreen*>(buffer);
    case kSurfaceTextureScreen: return static_cast<TextureScreen*>(buffer);
    case kSurfaceGdiScreen: return static_cast<GdiScreen*>(buffer);
    case kSurfaceMemoryScreen: return static_cast<MemoryScreen*>(buffer);
    default: return nullptr;
    }
}
