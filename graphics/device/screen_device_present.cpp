// The screen device's window and full-screen switches and its presentation: GDI from the
// display canvas, or DirectDraw from the back surface to the primary (blit or flip).
#include <cstring>

#include "graphics/device/screen_device.h"
#include "graphics/surfaces/gdi_screen.h"

namespace {

// Takes the pointer by reference and nulls it, so a second call on the same member does nothing
// and a later null test tells whether the surface exists.
void ReleaseInterface(IDirectDrawSurface7*& surface) {
    if (surface) surface->Release();
    surface = nullptr;
}

RECT Moved(RECT r, LONG dx, LONG dy) {
    OffsetRect(&r, dx, dy);
    return r;
}

// An all-zero GUID counts as no GUID: ChangeToFullScreen then passes a null pointer to
// CreateDirectDraw in its place.
bool IsZeroGuid(const GUID& g) {
    static const GUID zero = {};
    return std::memcmp(&g, &zero, sizeof(GUID)) == 0;
}

// Answers 0 when no screen DC can be had. ChangeMode uses it for the display depth when GDI
// presents, as there is then no back surface whose format could be read.
std::uint8_t DesktopBits() {
    HDC screen = GetDC(nullptr);
    const int bits = screen ? GetDeviceCaps(screen, BITSPIXEL) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    return static_cast<std::uint8_t>(bits);
}

}  // namespace

// The primary surface is addressed in screen coordinates, so windowed blits add this point to a
// client rectangle. Without a window it stays at 0, 0 and the rectangles do not move.
POINT ScreenDevice::ClientOrigin() const {
    POINT p = {0, 0};
    if (window) ClientToScreen(window, &p);
    return p;
}

void ScreenDevice::WaitForBlank() {
    if (!m_directDraw) return;
    BOOL inBlank = FALSE;
    // When the blank is already running the blit can go at once; waiting for the next block to
    // begin would cost almost a whole refresh.
    if (SUCCEEDED(m_directDraw->GetVerticalBlankStatus(&inBlank)) && inBlank) return;
    m_directDraw->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr);
}

// Every failure path here ends in this call, and both surface makers begin with it, so it has to
// cope with a half-built set in which some members are still null.
void ScreenDevice::ReleaseSurfaces() {
    // The scaler goes first because its Direct3D device was created on the back surface and its
    // quad is drawn there.
    ReleaseScaler();
    clipper.Release();
    gdiOverlay = 0;
    // The back buffer of a flip chain was handed out with a reference of its own.
    ReleaseInterface(backSurface);
    ReleaseInterface(primarySurface);
    flipChain = 0;
    tripleBuffer = 0;
}

// backPixelFormat must already describe the current back surface, as the fill uses it to turn the
// background colour into a pixel; FinishSurfaces classifies the format before it calls here.
std::int32_t ScreenDevice::ClearBackSurface() {
    if (!backSurface) return 1;
    // The primary then shows what the back surface no longer holds: the next present sends all.
    m_transferWhole = true;
    return FillSurfaceRect(backSurface, &backPixelFormat, backgroundColour[0], backgroundColour[1],
                           backgroundColour[2], nullptr, 255);
}

namespace {

// No pixel format is asked for, so DirectDraw gives the surface the format of the current display
// mode. That is why the mode has to be set before the surfaces are made.
HRESULT MakePlain(IDirectDraw7* dd, std::int32_t width, std::int32_t height, bool direct3DCaps,
                  IDirectDrawSurface7** out) {
    DDSURFACEDESC2 desc = {};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = static_cast<DWORD>(width);
    desc.dwHeight = static_cast<DWORD>(height);
    desc.ddsCaps.dwCaps = direct3DCaps ? DDSCAPS_3DDEVICE : DDSCAPS_OFFSCREENPLAIN;
    return dd->CreateSurface(&desc, out, nullptr);
}

HRESULT MakePrimary(IDirectDraw7* dd, IDirectDrawSurface7** out) {
    DDSURFACEDESC2 desc = {};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    return dd->CreateSurface(&desc, out, nullptr);
}

// A null surface answers 0, so the callers can ask about the primary even where NoHardware left it
// unmade.
DWORD CapsOf(IDirectDrawSurface7* surface) {
    DDSCAPS2 caps = {};
    if (!surface || FAILED(surface->GetCaps(&caps))) return 0;
    return caps.dwCaps;
}

}  // namespace

// Chooses between three layouts: a lone back surface without hardware, a plain back surface
// blitted to the primary, or a flip chain. Answers 0, or 1 without DirectDraw, 2 for the primary,
// 3 for the back surface and 4 for the clipper; after 2, 3 or 4 no surface is left.
std::int32_t ScreenDevice::MakeFullScreenSurfaces(bool direct3DCaps, bool triple) {
    if (!m_directDraw) return 1;
    ReleaseSurfaces();
    const std::int32_t gw = gameRect.right, gh = gameRect.bottom;
    std::int32_t code = 0;
    // Without hardware there is no primary at all. Present and PresentBackBuffer take a null
    // primarySurface as the sign to copy the back surface to the window with BitBlt.
    if (NoHardware()) {
        if (FAILED(MakePlain(m_directDraw, gw, gh, direct3DCaps, &backSurface)) || !backSurface) code = 3;
    } else if (m_gameImage || letterbox || m_cooperativeLevel != 1) {
        // The scaler draws the canvas at its letterbox size.
        const bool scaled = direct3DCaps && m_gameImage && letterbox;
        // letterboxDest holds a position in left and top but a width and height in right and
        // bottom, so right and bottom serve directly as the surface size here.
        if (FAILED(MakePlain(m_directDraw, scaled ? letterboxDest.right : gw, scaled ? letterboxDest.bottom : gh,
                             direct3DCaps, &backSurface)) ||
            !backSurface)
            code = 3;
        else if (FAILED(MakePrimary(m_directDraw, &primarySurface)) || !primarySurface) code = 2;
        else if (m_cooperativeLevel != 1 && clipper.Attach(m_directDraw, primarySurface, window) != 0) code = 4;
        // The frames only cover the letterbox area, so the bars are filled here with pixel value 0
        // and keep that until something else draws over them. PresentRect fills them again on a
        // repaint.
        if (code == 0 && letterboxBars) {
            DDBLTFX fx = {};
            fx.dwSize = sizeof(fx);
            primarySurface->Blt(&bar1, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
            primarySurface->Blt(&bar2, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
        }
    } else {
        // Reached only without a game image, without a letterbox and at cooperative level 1, as
        // Flip swaps whole surfaces and can neither scale nor place the picture.
        DDSURFACEDESC2 desc = {};
        desc.dwSize = sizeof(desc);
        desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        // The count leaves out the primary: 2 back buffers make a chain of three surfaces, 1 makes
        // a chain of two.
        desc.dwBackBufferCount = triple ? 2 : 1;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX |
                              (direct3DCaps ? DDSCAPS_3DDEVICE : 0);
        if (FAILED(m_directDraw->CreateSurface(&desc, &primarySurface, nullptr)) || !primarySurface) {
            code = 2;
        } else {
            DDSCAPS2 caps = {};
            caps.dwCaps = DDSCAPS_BACKBUFFER;
            if (FAILED(primarySurface->GetAttachedSurface(&caps, &backSurface)) || !backSurface) {
                code = 3;
            } else {
                flipChain = 1;
                tripleBuffer = triple ? 1 : 0;
            }
        }
    }
    if (code != 0) {
        ReleaseSurfaces();
        return code;
    }
    primaryCaps = CapsOf(primarySurface);
    backCaps = CapsOf(backSurface);
    // New surfaces hold nothing of the canvas, so a transfer of the changed parts alone would
    // leave the rest undefined.
    if (m_gameImage) m_transferWhole = true;
    return 0;
}

// Like MakeFullScreenSurfaces, with the same codes, but the back surface has the game's own size
// and there is no flip chain, since a window is shown by blitting to its place on the primary.
std::int32_t ScreenDevice::MakeWindowSurfaces(bool direct3DCaps) {
    if (!m_directDraw) return 1;
    ReleaseSurfaces();
    std::int32_t code = 0;
    if (FAILED(MakePlain(m_directDraw, gameRect.right, gameRect.bottom, direct3DCaps, &backSurface)) ||
        !backSurface) {
        code = 3;
    } else if (!NoHardware()) {
        // The clipper is attached whenever there is a primary: a window shares the screen, and
        // unclipped blits would draw over whatever covers it.
        if (FAILED(MakePrimary(m_directDraw, &primarySurface)) || !primarySurface) code = 2;
        else if (clipper.Attach(m_directDraw, primarySurface, window) != 0) code = 4;
    }
    if (code != 0) {
        ReleaseSurfaces();
        return code;
    }
    primaryCaps = CapsOf(primarySurface);
    backCaps = CapsOf(backSurface);
    if (m_gameImage) m_transferWhole = true;
    return 0;
}

// Completes what either surface maker began. Answers 0 with the mode set, 7 when the back
// surface's format is not recognised, or kScalerFailed, which the callers treat as a cue to fall
// back and not as a final code. After both failures the surfaces are gone.
std::int32_t ScreenDevice::FinishSurfaces(bool tryScaler) {
    backFormat = ClassifyPixelFormat(backSurface, &backPixelFormat, nullptr);
    if (backFormat == 0) {
        ReleaseSurfaces();
        return 7;
    }
    // The display canvas has no use for the alpha bits of the back surface, so the two alpha
    // formats are replaced by their plain counterparts before backFormat is handed to the canvas's
    // Present.
    if (m_gameImage && backFormat == kPixelFormatArgb1555) backFormat = kPixelFormatRgb555;
    if (m_gameImage && backFormat == kPixelFormatArgb32) backFormat = kPixelFormatXrgb32;
    displayDepth = backPixelFormat.bitCount;
    m_displayDepth = displayDepth;
    if (primarySurface) {
        DDBLTFX fx = {};
        fx.dwSize = sizeof(fx);
        primarySurface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    }
    ClearBackSurface();
    if (tryScaler && CreateScaler() != 0) {
        ReleaseSurfaces();
        // Switching the mode off also makes WantsScaler answer false the next time, so the failed
        // scaler is not tried again until the setting is changed.
        hardwareCanvasMode = 0;
        return kScalerFailed;
    }
    if (!m_gameImage) RestoreObjects(false);
    m_modeSet = true;
    return 0;
}

// Mode 3 asks for the scaler outright; mode 1 asks for it only where the stretch blit does not
// blend by itself. The test needs m_directDraw and keeps its first answer, so DirectDraw must
// exist before this is called.
bool ScreenDevice::WantsScaler() {
    if (!m_gameImage) return false;
    return (hardwareCanvasMode == 1 && !TestStretchFiltering()) || hardwareCanvasMode == 3;
}

namespace {

// ChangeMode's steps answer true with the code in result when they settle the mode, false when
// the game image is to be shown through GDI.
bool Answer(std::int32_t code, std::int32_t& result) {
    result = code;
    return true;
}

}  // namespace

// Settles result with 1 when DirectDraw fails, 2 when the display mode fails, 3 to 6 for the
// surfaces and 7 for the pixel format. False is answered only for a game image without a
// letterbox, which GDI then shows in the mode set here.
bool ScreenDevice::ChangeToFullScreen(HWND targetWindow, bool triple, std::int32_t& result) {
    displayState = 0;
    if (!m_directDraw) {
        const MonitorModeEntry* e = m_currentMonitor;
        const bool own = e && !IsZeroGuid(e->driverGuid);
        const std::int32_t made = CreateDirectDraw(
            false, false, own ? &e->driverGuid : nullptr,
            e && !IsZeroGuid(e->deviceGuid) ? &e->deviceGuid : nullptr, e ? e->deviceRenderDepths : 0,
            e ? e->driverWindowed != 0 : true, 0, 0, false, false, false);
        if (made != 0) return Answer(1, result);
        // Marks the object as made here, so that ChangeToWindow may release it. One that already
        // existed is left alone there.
        m_ownsDirectDraw = true;
    }
    std::int32_t w = gameRect.right, h = gameRect.bottom;
    // In a letterbox the display takes its own size while the picture keeps the game's proportions
    // inside it; otherwise the display mode is asked for at the game size itself.
    if (letterbox) {
        w = displaySize.cx;
        h = displaySize.cy;
        letterboxInUse = 1;
    }
    if (changeModeForFullScreen) {
        if (useDirectDrawModes) {
            if (SetFullscreenMode(targetWindow, w, h, fullScreenDepth, prefer60Hz != 0) != 0) return Answer(2, result);
        } else {
            const char* name = m_currentMonitor ? m_currentMonitor->deviceName.c_str() : nullptr;
            if (ChangeDisplaySettings(w, h, name) != 0) return Answer(2, result);
            // With the mode changed through Windows, DirectDraw is still put at its windowed
            // level, so the surfaces are later shown by blits and not by flips.
            if (SetWindowedMode(false) != 0) return Answer(2, result);
        }
    } else if (SetWindowedMode(false) != 0) {
        return Answer(2, result);
    }
    monitorOrigin = POINT{0, 0};
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    if (monitorHandle && GetMonitorInfoA(monitorHandle, &info)) {
        monitorOrigin = POINT{info.rcMonitor.left, info.rcMonitor.top};
    }
    // Set only once the mode stands: until then displayState remains 0, and it stays there after
    // every failure above.
    displayState = 1;
    if (m_gameImage && !letterbox) return false;
    bool tryScaler = WantsScaler();
    // Runs at most twice. A first pass with the scaler may fail in the surfaces or in
    // CreateScaler; the second goes without it, and then a failure is final, since FinishSurfaces
    // cannot answer kScalerFailed with tryScaler false.
    for (;;) {
        const std::int32_t made = MakeFullScreenSurfaces(tryScaler, triple);
        if (made != 0) {
            // Adding 2 moves the maker's codes clear of the 1 and 2 answered above: a failed
            // primary, 2, becomes 4, and a failed clipper, 4, becomes 6.
            if (!tryScaler) return Answer(made + 2, result);
            tryScaler = false;
            hardwareCanvasMode = 0;
            continue;
        }
        const std::int32_t finished = FinishSurfaces(tryScaler);
        if (finished != kScalerFailed) return Answer(finished, result);
        tryScaler = false;
    }
}

// Unlike full screen, a failed scaler is not followed by a try without it: the game image then
// goes to GDI. Failures are answered as codes only when DirectDraw or its cooperative level fails,
// when no scaler was wanted, or for an unrecognised pixel format.
bool ScreenDevice::ChangeToWindow(std::int32_t& result) {
    displayState = 2;
    // An object made for full screen may belong to one monitor's driver, so it is dropped and, if
    // still needed, a new one is made below for the default device.
    if (m_ownsDirectDraw) {
        ReleaseDirectDraw();
        m_ownsDirectDraw = false;
    }
    if (!useDirectDrawModes) RestoreDisplaySettings();
    if (m_gameImage && (hardwareCanvasMode == 0 || windowedHardwareCanvas == 0)) return false;
    if (!m_directDraw) {
        if (CreateDirectDraw(false, false, nullptr, nullptr, 0, true, 0, 0, false, false, false) != 0) {
            return Answer(1, result);
        }
        m_ownsDirectDraw = true;
    }
    if (SetWindowedMode(false) != 0) return Answer(2, result);
    const bool tryScaler = WantsScaler();
    const std::int32_t made = MakeWindowSurfaces(tryScaler);
    // Without the scaler there is nothing left to give up, so the failure is reported with the
    // same shift by 2 as in full screen.
    if (made != 0 && !tryScaler) return Answer(made + 2, result);
    if (made != 0) {
        hardwareCanvasMode = 0;
    } else {
        const std::int32_t finished = FinishSurfaces(tryScaler);
        if (finished != kScalerFailed) return Answer(finished, result);
    }
    // The surfaces could not be made; the window shows the game image through GDI.
    if (m_ownsDirectDraw) {
        ReleaseDirectDraw();
        m_ownsDirectDraw = false;
    }
    return false;
}

// Answers 0 on success and 1 for an empty game rectangle, which is refused before anything is
// released. m_modeSet stays false from the first line until a path succeeds, so after a failure
// RestoreLostSurfaces will not try to revive the old mode.
std::int32_t ScreenDevice::ChangeMode(HWND targetWindow, bool windowed, bool triple, bool) {
    m_modeSet = false;
    if (gameRect.right - gameRect.left <= 0 || gameRect.bottom - gameRect.top <= 0) return 1;
    ReleaseSurfaces();
    if (m_device) ReleaseDevice();
    window = targetWindow;
    // Cleared for both ways, as only ChangeToFullScreen sets it again; a window would otherwise
    // inherit the placement of an earlier full-screen letterbox.
    letterboxInUse = 0;
    std::int32_t result = 0;
    const bool settled = windowed ? ChangeToWindow(result) : ChangeToFullScreen(targetWindow, triple, result);
    if (settled) return result;
    // From here on GDI presents: there is no back surface, which is what Present tests for, so the
    // depth comes from the desktop and the surface facts are zeroed.
    displayDepth = DesktopBits();
    primaryCaps = backCaps = 0;
    backFormat = 0;
    m_transferWhole = true;
    m_modeSet = true;
    return 0;
}

// Draws the texture over the back surface as two triangles in screen coordinates. The states are
// set anew for each frame, so the result does not depend on what was set on the device before.
HRESULT ScreenDevice::DrawScalerQuad() {
    IDirect3DDevice7* d = scalerDevice;
    const DWORD filter = smoothScaling ? D3DTFG_LINEAR : D3DTFG_POINT;
    d->SetTexture(0, scalerTexture);
    d->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    d->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
    d->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, FALSE);
    d->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    d->SetTextureStageState(0, D3DTSS_MAGFILTER, filter);
    d->SetTextureStageState(0, D3DTSS_MINFILTER, smoothScaling ? D3DTFN_LINEAR : D3DTFN_POINT);
    d->SetTextureStageState(0, D3DTSS_MIPFILTER, smoothScaling ? D3DTFP_LINEAR : D3DTFP_POINT);
    d->SetTextureStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
    HRESULT hr = d->BeginScene();
    if (SUCCEEDED(hr)) {
        hr = d->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_XYZRHW | D3DFVF_TEX1, scalerQuad, 4, D3DDP_WAIT);
        const HRESULT ended = d->EndScene();
        // EndScene must follow a successful BeginScene even when the draw failed. The draw's own
        // error is kept, so that Present can tell a lost surface from other failures.
        if (SUCCEEDED(hr)) hr = ended;
    }
    // Unbinding keeps the device from holding a reference to the texture between frames, which
    // would outlive ReleaseScaler's own release of it.
    d->SetTexture(0, nullptr);
    return hr;
}

// Counts the destination's pixels, so a stretched blit counts at its shown size, and counts before
// the blit, so refused ones are included. The cast makes the product 64 bits wide: 640 by 480 adds
// 307200.
HRESULT ScreenDevice::BlitToPrimary(RECT* dest, RECT* source, DWORD flags) {
    primaryBlitPixels += static_cast<std::uint64_t>(dest->right - dest->left) * (dest->bottom - dest->top);
    return primarySurface->Blt(dest, backSurface, source, flags, nullptr);
}

// Works in game coordinates and shifts each rectangle by dx, dy for the primary: with a shift of
// 100, 80 the rectangle 10, 10 to 20, 20 lands at 110, 90 to 120, 100. The list must not be empty
// and is altered. The first failed blit ends it, so earlier rectangles may already show.
HRESULT ScreenDevice::BlitChangedToPrimary(std::vector<RECT>& changed, std::int32_t dx, std::int32_t dy) {
    // Past a handful of rectangles one blit of their bounds costs less than the calls.
    constexpr std::size_t kMostBlits = 16;
    if (changed.size() > kMostBlits) {
        RECT bounds = changed[0];
        for (const RECT& r : changed) UnionRect(&bounds, &bounds, &r);
        changed.assign(1, bounds);
    }
    for (RECT& source : changed) {
        // Clipping to the game rectangle keeps the source inside the back surface; a rectangle
        // wholly outside becomes empty and is skipped.
        if (!IntersectRect(&source, &source, &gameRect)) continue;
        RECT dest = Moved(source, dx, dy);
        const HRESULT hr = BlitToPrimary(&dest, &source, DDBLT_ASYNC);
        if (FAILED(hr)) return hr;
    }
    return DD_OK;
}

// Takes the canvas to the back surface or scaler texture, draws the quad if there is a scaler,
// then copies to the primary or the window. Answers 0 also for a skipped frame; 1 or 2 means no DC
// could be had, 3 a failed quad and 4 a refused blit.
std::int32_t ScreenDevice::Present() {
    ScopedLock hold(m_lock);
    if (!m_gameImage) return PresentBackBuffer();
    // Read once before the transfer, because m_transferWhole is changed further down.
    const bool dirtyOnly = !m_transferWhole;
    if (!backSurface) {
        // GDI presentation: the canvas's changed parts straight to the window.
        const std::int32_t r = m_gameImage->Present(window, nullptr, nullptr, 0, dirtyOnly);
        if (r == 0 || r == -1) m_transferWhole = false;
        return 0;
    }
    std::int32_t r = 0;
    IDirectDrawSurface7* target = scalerTexture ? scalerTexture : backSurface;
    // What the transfer below copies into the back surface is all that changed on the primary.
    std::vector<RECT> changed;
    // Device drawables draw straight onto the back surface, outside the picture's changes.
    bool onlyChanged = m_gameImage->PendingPresentRects(dirtyOnly, changed) && m_drawingList.Empty();
    // A texture that did not get the 32-bit format is filled through GDI, which converts the
    // pixels itself.
    const bool byDc = transferThroughDc || (scalerTexture && !scalerTextureIs32Bit);
    if (byDc) {
        HDC dc = nullptr;
        HRESULT hr = target->GetDC(&dc);
        bool whole = !dirtyOnly;
        if (hr == DDERR_SURFACELOST || hr == DDERR_WRONGMODE) {
            target->Restore();
            hr = target->GetDC(&dc);
            // Restore brings back the memory but not the picture, so the whole canvas must be sent
            // and the list of changed rectangles no longer tells all that differs on the primary.
            whole = true;
            onlyChanged = false;
        }
        if (FAILED(hr)) return scalerTexture ? 1 : 2;
        r = m_gameImage->Present(nullptr, dc, nullptr, 0, !whole);
        target->ReleaseDC(dc);
    } else {
        r = m_gameImage->Present(nullptr, nullptr, target, scalerTexture ? scalerFormat : backFormat, dirtyOnly);
        if (r != 0 && r != -1 && target->IsLost() == DDERR_SURFACELOST) {
            target->Restore();
            m_transferWhole = true;
            return 0;
        }
    }
    // Nothing changed (-1) or the transfer failed: nothing to show.
    if (r != 0) return 0;
    // Cleared as soon as the transfer succeeds. The later steps that find a lost surface or a
    // refused blit set it again, since their frame never reached the display in full.
    m_transferWhole = false;
    RECT source = gameRect;
    if (scalerTexture) {
        const HRESULT drawn = DrawScalerQuad();
        if (drawn == DDERR_SURFACELOST) {
            scalerTexture->Restore();
            backSurface->Restore();
            m_transferWhole = true;
            return 0;
        }
        if (FAILED(drawn)) return 3;
        // With the scaler in a letterbox the quad has already been drawn at the letterbox size, so
        // the back surface is read at that size and not at the game's.
        if (letterboxInUse) source = RECT{0, 0, letterboxDest.right, letterboxDest.bottom};
    }
    if (!primarySurface) {
        HDC source = nullptr;
        if (FAILED(backSurface->GetDC(&source))) return 2;
        HDC windowDc = GetDC(window);
        BitBlt(windowDc, 0, 0, gameRect.right, gameRect.bottom, source, 0, 0, SRCCOPY);
        ReleaseDC(window, windowDc);
        backSurface->ReleaseDC(source);
        GdiFlush();
        return 0;
    }
    // Turns the stored width and height into edges: a letterboxDest of 160, 0 with size 1600 by
    // 1200 gives 160, 0 to 1760, 1200.
    RECT dest = letterbox && letterboxInUse
                    ? RECT{letterboxDest.left, letterboxDest.top, letterboxDest.left + letterboxDest.right,
                           letterboxDest.top + letterboxDest.bottom}
                    : gameRect;
    if (displayState == 2) {
        const POINT o = ClientOrigin();
        dest = Moved(dest, o.x, o.y);
    }
    if (presentWait) WaitForBlank();
    // Unscaled, only the changed rectangles go to the primary, as the GDI screen presents them.
    const bool unscaled = !scalerTexture && dest.right - dest.left == source.right - source.left &&
                          dest.bottom - dest.top == source.bottom - source.top;
    HRESULT hr = DD_OK;
    if (unscaled && onlyChanged && !changed.empty()) {
        hr = BlitChangedToPrimary(changed, dest.left - source.left, dest.top - source.top);
    } else {
        hr = BlitToPrimary(&dest, &source, DDBLT_ASYNC);
    }
    if (hr == DDERR_SURFACELOST) {
        primarySurface->Restore();
        backSurface->Restore();
        m_transferWhole = true;
        return 0;
    }
    // The frame blits never wait: a refused one skips this frame, and as only the changed
    // rectangles may have gone to the primary, the next frame shows the whole picture again.
    if (FAILED(hr)) {
        m_transferWhole = true;
        return 4;
    }
    return 0;
}

// Shows a back surface that was drawn on directly, without a game image. Answers 1 without a back
// surface, 2 when a surface was lost and must be restored, and 0 otherwise. Present calls it with
// m_lock held and it locks again, so the lock must allow the same thread in twice.
std::int32_t ScreenDevice::PresentBackBuffer() {
    if (!backSurface) return 1;
    if (NoHardware() || !primarySurface) {
        ScopedLock hold(m_lock);
        HDC source = nullptr;
        const HRESULT hr = backSurface->GetDC(&source);
        if (hr == DDERR_SURFACELOST) return 2;
        if (FAILED(hr)) return 0;
        HDC target = GetDC(window);
        BitBlt(target, 0, 0, gameRect.right, gameRect.bottom, source, 0, 0, SRCCOPY);
        ReleaseDC(window, target);
        backSurface->ReleaseDC(source);
        GdiFlush();
        return 0;
    }
    HRESULT hr = DD_OK;
    RECT source = gameRect;
    if (displayState != 2) {
        // Flipping needs a flip chain and a presentWait other than 0 and 1. It also stops during a
        // GDI overlay, as a flip would take the surface GDI draws on off the screen; the blit
        // below leaves it in front.
        if (presentWait && !gdiOverlay && presentWait != 1 && flipChain) {
            hr = primarySurface->Flip(nullptr, 0);
        } else {
            if (presentWait) WaitForBlank();
            RECT dest = letterboxInUse ? RECT{letterboxDest.left, letterboxDest.top,
                                              letterboxDest.left + letterboxDest.right,
                                              letterboxDest.top + letterboxDest.bottom}
                                       : gameRect;
            hr = BlitToPrimary(&dest, &source, DDBLT_ASYNC);
        }
    } else {
        ScopedLock hold(m_lock);
        const POINT o = ClientOrigin();
        RECT dest = Moved(gameRect, o.x, o.y);
        if (presentWait) WaitForBlank();
        hr = BlitToPrimary(&dest, &source, DDBLT_ASYNC);
    }
    // Only a lost surface needs the caller: a display still busy, or any other refusal, skips
    // this frame, and the next one shows the whole back surface again.
    return hr == DDERR_SURFACELOST ? 2 : 0;
}

// Answers a paint request from what was last drawn, without a new transfer from the canvas. The
// area is first cut to the game: 600 to 700 in a game 640 wide becomes 600 to 640. An area wholly
// outside is a success with nothing to do.
HRESULT ScreenDevice::PresentRect(HDC windowDc, const PAINTSTRUCT& paint) {
    RECT rect = paint.rcPaint;
    if (rect.left < 0) rect.left = 0;
    if (rect.top < 0) rect.top = 0;
    if (rect.right > gameRect.right) rect.right = gameRect.right;
    if (rect.bottom > gameRect.bottom) rect.bottom = gameRect.bottom;
    if (rect.right <= rect.left || rect.bottom <= rect.top) return S_OK;
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    // With GDI presentation the canvas's own DC is the only source, as there is no back surface.
    if (m_gameImage && !backSurface) {
        ScopedLock hold(m_lock);
        BitBlt(windowDc, rect.left, rect.top, w, h, m_gameImage->PresentSourceDC(), rect.left, rect.top, SRCCOPY);
        return S_OK;
    }
    if (!backSurface) return E_FAIL;
    if (NoHardware()) {
        ScopedLock hold(m_lock);
        HDC source = nullptr;
        const HRESULT hr = backSurface->GetDC(&source);
        if (FAILED(hr)) return hr;
        BitBlt(windowDc, rect.left, rect.top, w, h, source, rect.left, rect.top, SRCCOPY);
        backSurface->ReleaseDC(source);
        return S_OK;
    }
    if (!primarySurface) return E_FAIL;
    ScopedLock hold(m_lock);
    if (letterbox && letterboxInUse) {
        if (letterboxBars) {
            DDBLTFX fx = {};
            fx.dwSize = sizeof(fx);
            primarySurface->Blt(&bar1, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
            primarySurface->Blt(&bar2, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
        }
        // The whole letterbox is repainted whatever part was asked for, because the paint area is
        // in game coordinates and may not match the scaled picture.
        RECT dest{letterboxDest.left, letterboxDest.top, letterboxDest.left + letterboxDest.right,
                  letterboxDest.top + letterboxDest.bottom};
        RECT source = scalerTexture ? RECT{0, 0, letterboxDest.right, letterboxDest.bottom} : gameRect;
        return primarySurface->Blt(&dest, backSurface, &source, DDBLT_WAIT, nullptr);
    }
    RECT source = rect;
    RECT dest = rect;
    if (displayState == 2) {
        const POINT o = ClientOrigin();
        dest = Moved(dest, o.x, o.y);
    } else if (window && GetMenu(window)) {
        const int menu = GetSystemMetrics(SM_CYMENU);
        dest = Moved(dest, 0, menu);
        source = Moved(source, 0, menu);
    }
    // DDBLT_WAIT keeps trying while the blitter is busy. The frame blits can skip and leave it to
    // the next frame, but a paint request may have no frame after it.
    return primarySurface->Blt(&dest, backSurface, &source, DDBLT_WAIT, nullptr);
}

// Answers 0 when nothing was lost or all is restored, 1 without a back surface or a set mode, 2
// when new surfaces fail and 3 when the scaler fails. After 2 and 3 m_modeSet is false, so further
// calls answer 1 until ChangeMode succeeds.
std::int32_t ScreenDevice::RestoreLostSurfaces() {
    // GDI presentation has no surfaces to lose; DirectDraw without a back surface has nothing
    // to restore into.
    if (!m_directDraw) return 0;
    if (!backSurface || !m_modeSet) return 1;
    bool lost = false;
    bool anew = false;
    // The primary comes first because restoring it also restores the back buffer of a flip chain,
    // which then no longer counts as lost when its turn comes.
    for (IDirectDrawSurface7* s : {primarySurface, backSurface, scalerTexture}) {
        if (!s || s->IsLost() != DDERR_SURFACELOST) continue;
        lost = true;
        if (FAILED(s->Restore())) anew = true;
    }
    if (!lost) return 0;
    if (anew) {
        if (m_device) ReleaseDevice();
        // Must be read before the surfaces are made, since both makers release the scaler and null
        // its texture.
        const bool hadScaler = scalerTexture != nullptr;
        const std::int32_t made = displayState == 2 ? MakeWindowSurfaces(hadScaler)
                                                    : MakeFullScreenSurfaces(hadScaler, tripleBuffer != 0);
        if (made != 0) {
            m_modeSet = false;
            return 2;
        }
        if (hadScaler && CreateScaler() != 0) {
            ReleaseSurfaces();
            m_modeSet = false;
            return 3;
        }
        // The display may have another format now, so the format is classified again, with the
        // same replacement of alpha formats as in FinishSurfaces.
        backFormat = ClassifyPixelFormat(backSurface, &backPixelFormat, nullptr);
        if (m_gameImage && backFormat == kPixelFormatArgb1555) backFormat = kPixelFormatRgb555;
        if (m_gameImage && backFormat == kPixelFormatArgb32) backFormat = kPixelFormatXrgb32;
    }
    RestoreObjects(true);
    // The next present transfers the whole canvas.
    if (m_gameImage) m_transferWhole = true;
    return 0;
}

// Lets GDI windows show over a full-screen picture: the clipper keeps blits off them, and the
// surface GDI draws on is brought to the front. While gdiOverlay is set, PresentBackBuffer blits
// and does not flip. Without hardware nothing is needed and the flag stays as it was.
std::int32_t ScreenDevice::BeginGdiOverlay() {
    if (NoHardware()) return 0;
    if (!primarySurface) return 1;
    clipper.Attach(m_directDraw, primarySurface, window);
    m_directDraw->FlipToGDISurface();
    gdiOverlay = 1;
    return 0;
}

std::int32_t ScreenDevice::EndGdiOverlay() {
    if (!primarySurface) return 1;
    // The primary is parted from the clipper before the clipper is released; with the flag
    // cleared, a flip chain may flip again.
    primarySurface->SetClipper(nullptr);
    clipper.Release();
    gdiOverlay = 0;
    return 0;
}

// Without a back surface there is nothing to draw on, which is the normal state under GDI
// presentation and so answers 0.
std::int32_t ScreenDevice::DrawList() {
    if (!backSurface) return 0;
    return m_drawingList.Draw(backSurface, &gameRect, this);
}
