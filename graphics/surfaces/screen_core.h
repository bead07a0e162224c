// ScreenCore: the ScreenBuffer that every screen shares (back buffer, canvas, overlay list,
// transitions); ScreenSurface puts it beside a Surface whose pixel operations forward to the
// back-buffer image. GdiScreen and MemoryScreen build on ScreenSurface<ClippedSurface>, the
// DirectDraw and texture screens on their device bases.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include <ddraw.h>

#include "framework/interfaces/transition_plugin.h"
#include "framework/runtime/clock.h"
#include "graphics/image/clipped_surface.h"
#include "graphics/image/image.h"
#include "graphics/image/object_lender.h"
#include "graphics/interfaces/screen_buffer.h"

class Canvas;
class SpriteList;

// Called when a transition that asked for it begins and ends; installed at start-up, null is
// skipped.
using EffectHook = void (*)();
extern EffectHook g_effectBeginHook;
extern EffectHook g_effectEndHook;

class ScreenCore : public ScreenBuffer {
public:
    void* XM_METHOD DeletingDestructor(std::uint32_t flags) override = 0;
    SurfaceKind XM_METHOD Kind() override = 0;

    // ScreenBuffer.
    Image* XM_METHOD GetImage() override { return &m_image; }
    Canvas* XM_METHOD GetCanvas() override { return m_canvas.get(); }
    SpriteList* XM_METHOD GetOverlayList() override { return m_overlay.get(); }
    ScreenBuffer* XM_METHOD GetAlternate() override { return m_alternate; }
    Image* XM_METHOD GetTransitionImage() override { return m_transitionImage.get(); }
    std::int32_t XM_METHOD Depth() override { return m_image.Depth(); }
    bool XM_METHOD UsesCanvas() override { return m_useCanvas; }
    bool XM_METHOD SwapsAtEnd() override { return m_swapAtEnd; }
    bool XM_METHOD SetUseCanvas(bool flag) override;
    void XM_METHOD Invalidate(const RECT* rect) override;
    void XM_METHOD SetCanvasNoBackground(bool flag) override;
    void XM_METHOD SetCanvasSpritesHidden(bool hideOwn, bool hideOverlay) override;
    void XM_METHOD SwapCanvases(ScreenBuffer* other) override;
    void XM_METHOD ExchangeBackgrounds(ScreenBuffer* other) override;
    void XM_METHOD ReleaseTransitionImage() override { m_transitionImage.reset(); }
    HDC XM_METHOD PresentSourceDC() override;
    bool XM_METHOD InTransition() override { return m_transition != nullptr; }
    TransCallback* XM_METHOD GetTransition() override { return m_transition; }
    std::int32_t XM_METHOD SetAlternate(ScreenBuffer* screen) override;
    std::int32_t XM_METHOD BeginTransition(TransCallback* transition, TransitionMode mode,
                                           bool swapAtEnd, bool notifyHooks) override;
    void XM_METHOD EndTransition(bool swap) override;
    bool XM_METHOD SetFullRedraw(bool on) override;

    // 0; 1 the image cannot be made; 2 no memory for the canvas or overlay list; 3 the canvas
    // refused the image; 4 any other failure. canvasMode 0 none, 1 a canvas, 2 with an overlay.
    std::int32_t Create(std::int32_t width, std::int32_t height, std::int32_t depth,
                        std::int32_t canvasMode);
    // Ends a running transition (without swap) and frees everything Create made.
    void Release();
    // Gives a canvas without an overlay list one the screen owns, as canvas mode 2 makes it, for
    // what must stay on this screen whichever canvas it shows: the list stays with the screen
    // through every swap of canvases and goes with the screen. The screen's overlay list; null
    // without a canvas or memory.
    SpriteList* MakeOverlay();
    // Moves a running transition on to `now` and ends it when it is done, as the next present
    // would, its frame drawn into the transition image only: for a screen that is not shown,
    // whose present never comes, so that nothing waits for good on its transition. False when
    // none runs.
    bool StepTransition(std::uint32_t now);
    // Steps the running transition of every screen but `shown`, whose present moves its own: the
    // application's frame calls it once a frame, so that every transition moves by the frame's
    // clock whether or not its screen is shown and whoever waits on it.
    static void StepUnshownTransitions(ScreenBuffer* shown, std::uint32_t now);
    // Who lends the backgrounds an exchange moves (null: nobody); it must outlive the screen.
    void SetPictureLender(CanvasPictureLender* lender) { m_pictureLender = lender; }

    TransitionMode Mode() const { return m_mode; }
    // The clock whose milliseconds each transition frame hands to the transition's Update. The
    // program leaves every screen on the system's clock (transitions run in real time); tests
    // hand a fake one they move by hand, as a fast machine may finish frames within a millisecond.
    void SetClock(Clock& clock) { m_clock = &clock; }

    // The rectangles of the picture that the next present with dirtyOnly transfers, in the
    // picture's coordinates (none when nothing changed). False when it transfers the whole
    // picture: the whole was asked for or a transition runs.
    bool PendingPresentRects(bool dirtyOnly, std::vector<RECT>& rects);

protected:
    // imageFlags: how the back buffer is made; dibScreen: the image records changes itself
    // outside canvas mode.
    // Out of line: the members' destructors need the canvas and sprite-list types.
    ScreenCore(std::uint8_t imageFlags, bool dibScreen);
    ~ScreenCore();

    // The colour 0x00RRGGBB of a back-buffer pixel, its palette entry at 8 bits (the grey ramp
    // without a palette); -1 outside the back buffer.
    std::int32_t BackBufferColour(std::int32_t x, std::int32_t y);
    // How later Creates make the back buffer (kImageDibSection, kImageDirtyRegion).
    void SetImageFlags(std::uint8_t flags) { m_imageFlags = flags; }
    // Brings the back buffer into a DirectDraw surface for the screens shown through one: the
    // next transition frame while a transition runs; in canvas mode the canvas's present (its
    // -1, nothing to present, becomes 0, another result r becomes r + 1); else the changed
    // rectangles (dirtyOnly) or the whole frame, by BitBlt into the surface's device context
    // when the back buffer is a DIB section, or converted into the locked surface (one lock a
    // frame) in formatCode (defined beside the GDI screen's presents). 0; -1 nothing changed
    // (dirtyOnly); 2 the surface is lost, its device context or lock cannot be had, or no
    // palette for an 8-bit back buffer (the changes are kept); 3 the device context cannot be
    // released, or a format without converter.
    std::int32_t UpdateDeviceSurface(IDirectDrawSurface7* surface, std::int32_t formatCode,
                                     bool dirtyOnly);
    // Re-creates the back buffer at another depth: 0; 1 not created; 2 cannot (released).
    std::int32_t RecreateAtDepth(std::int32_t depth);
    // The two pictures a transition frame blends in the running mode (second null for kinds 2
    // and up), after redrawing the canvases that mode needs.
    void TransitionSources(Image** first, Image** second);
    // Whether every picture the running transition reads is there and readable at the back
    // buffer's size and depth. A picture can go under a running transition or change into one
    // that cannot be read (a background removed or too small, the partner released or re-made
    // at another size or depth): the transition then ends, as by its own end, before it draws
    // or moves again, on the shown and the hidden path alike. A picture replaced by a readable
    // one is drawn as it is at each frame, as the scenes mode always draws the canvases: a page
    // whose background the scene changes while it shakes goes on shaking.
    bool TransitionPicturesHeld();
    // Draws the sprites that stay on top during the transition into the transition image.
    void DrawTransitionSprites(const RECT& clip);
    // Draws one transition frame in strips, each copied out as soon as it is drawn: by BitBlt to
    // window (or, when null, dc; or, when dcSurface is given, that surface's device context), or
    // converted into surface in formatCode. 0 drawn (also the last frame: InTransition tells the
    // end); 1 no device context of the window; 2 the surface's lock or device context cannot be
    // had, or the palette cannot be made; 3 a format the converters cannot write. On a failure
    // the transition goes on and is drawn again next time.
    std::int32_t TransitionFrame(HWND window, HDC dc, IDirectDrawSurface7* dcSurface,
                                 IDirectDrawSurface7* surface, std::int32_t formatCode);
    // The pictures of the running transition in its mode, as they are now, with no redraw.
    void CurrentTransitionPictures(Image** first, Image** second);
    // A background that a Backgrounds transition may hand over: an image of this depth, at least
    // this screen's size; else null.
    Image* UsableBackground(Canvas* canvas);

    Image m_image;
    std::unique_ptr<Canvas> m_canvas;
    std::unique_ptr<SpriteList> m_overlay;
    bool m_useCanvas = false;
    ScreenBuffer* m_alternate = nullptr;  // held: deletion-listener
    std::unique_ptr<Image> m_transitionImage;
    TransCallback* m_transition = nullptr;  // held: own
    TransitionMode m_mode = kTransitionPictures;
    bool m_swapAtEnd = false;
    bool m_notifyHooks = false;
    // A present drew a transition frame since the last step of the screens not shown.
    bool m_transitionPresented = false;
    // The full-redraw switch; the canvas the screen holds carries a copy for its own redraws.
    bool m_fullRedraw = false;
    Clock* m_clock = &SystemClock();

private:
    std::uint8_t m_imageFlags;
    bool m_dibScreen;
    // The device that lends deletes every screen it lists before it goes. held: parent
    CanvasPictureLender* m_pictureLender = nullptr;
};

// The Surface face of a screen over one of the surface bases (ClippedSurface for the software
// screens, the device bases for the screens shown through DirectDraw): its geometry and pixels
// are the back buffer's, so that code walking the face (the library's rectangle operations)
// stays within the back buffer.
template <class SurfaceBase>
class ScreenSurface : public SurfaceBase, public ScreenCore {
public:
    // Both bases name slot 0 and Kind; one override serves each.
    void* XM_METHOD DeletingDestructor(std::uint32_t flags) override = 0;
    SurfaceKind XM_METHOD Kind() override = 0;

    std::int32_t XM_METHOD Width() override { return m_image.Width(); }
    std::int32_t XM_METHOD Height() override { return m_image.Height(); }
    std::int32_t XM_METHOD Pitch() override { return m_image.Pitch(); }
    RECT* XM_METHOD GetRect(RECT* out) override { return m_image.GetClipRect(out); }
    std::uint8_t* XM_METHOD Bits() override { return m_image.Bits(); }
    std::uint8_t* XM_METHOD Row(std::int32_t y) override { return m_image.Row(y); }
    std::int32_t XM_METHOD SetColourKeyRgb(std::int32_t r, std::int32_t g, std::int32_t b) override {
        return m_image.SetColourKeyRgb(r, g, b);
    }
    std::int32_t XM_METHOD SetColourKeyFromPixel(std::int32_t x, std::int32_t y) override {
        return m_image.SetColourKeyFromPixel(x, y);
    }
    std::int32_t XM_METHOD ColourKey() override { return m_image.ColourKey(); }
    std::int32_t XM_METHOD ClearColourKey() override { return m_image.ClearColourKey(); }
    // The back buffer is never lost.
    std::int32_t XM_METHOD Restore(bool) override { return 0; }

protected:
    template <class... Args>
    ScreenSurface(std::uint8_t imageFlags, bool dibScreen, Args... baseArguments)
        : SurfaceBase(baseArguments...), ScreenCore(imageFlags, dibScreen) {}
    ~ScreenSurface() = default;
};

