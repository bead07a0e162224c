/*
 * Turns a surface word from a script into the image, back buffer or canvas that drawing commands
 * work on. Each routine first finds the live surface through the graphics lookup, then checks its
 * kind, and only then asks for the specific object. The canvas routines build on the back buffer
 * routine, so they accept the same screens. Nothing is cached, so each call sees the surfaces as
 * they are at that moment.
 */
#include "game/commands/surface_resolution.h"

#include "framework/util/lookup_report.h"
#include "game/commands/command_services.h"
#include "graphics/interfaces/graphics_object_lookup.h"
#include "graphics/interfaces/screen_buffer.h"
#include "graphics/interfaces/surface.h"

namespace {

bool IsScreenKind(SurfaceKind kind) {
    // Needs the screen kinds to stay consecutive in the enumeration: 7 and 10 pass, 4 does not.
    return kind >= kSurfaceDirectDrawScreen && kind <= kSurfaceMemoryScreen;
}

// The live surface a word names; null when there is none.
Surface* FindSurface(std::uint32_t word) {
    GraphicsObjectLookup* const lookup = Services().graphics;
    return lookup ? lookup->FindSurface(word) : nullptr;
}

}  // namespace

Image* ImageOfSurface(std::uint32_t surface) {
    Surface* const found = FindSurface(surface);
    if (!found) return nullptr;
    const SurfaceKind kind = found->Kind();
    if (!lookup_report::Kind(surface, kind == kSurfacePixelBuffer || IsScreenKind(kind))) return nullptr;
    // The lookup needs no null test here: FindSurface could not have found a surface without it.
    if (kind == kSurfacePixelBuffer) return Services().graphics->FindImage(surface);
    ScreenBuffer* const buffer = Services().graphics->FindScreenBuffer(surface);
    return buffer ? buffer->GetImage() : nullptr;
}

ScreenBuffer* BackBufferOfScreen(std::uint32_t surface) {
    Surface* const found = FindSurface(surface);
    if (!found) return nullptr;
    const SurfaceKind kind = found->Kind();
    if (!lookup_report::Kind(surface, IsScreenKind(kind))) return nullptr;
    return Services().graphics->FindScreenBuffer(surface);
}

Canvas* CanvasOfScreen(std::uint32_t surface) {
    ScreenBuffer* const buffer = BackBufferOfScreen(surface);
    return buffer ? buffer->GetCanvas() : nullptr;
}

ScreenBuffer* CanvasAndBackBufferOfScreen(std::uint32_t surface, Canvas** canvasOut) {
    ScreenBuffer* const buffer = BackBufferOfScreen(surface);
    // A screen without a canvas writes null here and still returns its back buffer, so a caller
    // must test the two separately.
    if (buffer && canvasOut) *canvasOut = buffer->GetCanvas();
    return buffer;
}
