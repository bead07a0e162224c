// DirectDrawTransitionPort: the program's TransitionSurfacePort. Drawing mode 2 lands on the
// screen device's DirectDraw back buffer (clipped to the game rectangle) or on a destination's own
// DirectDraw surface (clipped to its clip rectangle); sources are read from their DirectDraw
// surface. The blits are the clipped ones of the DirectDraw surfaces. The start-up installs one.
#pragma once

#include "effects/transitions/transition_surface_port.h"

class DirectDrawTransitionPort : public TransitionSurfacePort {
public:
    IDirectDrawSurface7* TargetSurface(Surface* destination, ScreenDevice* device, RECT* clip) override;
    IDirectDrawSurface7* SourceSurface(Surface* source) override;
    std::int32_t BltFastClipped(IDirectDrawSurface7* target, IDirectDrawSurface7* source, std::int32_t x,
                                std::int32_t y, const RECT* rect, const RECT* clip, std::int32_t key) override;
    std::int32_t BltClipped(IDirectDrawSurface7* target, IDirectDrawSurface7* source, const SIZE* size,
                            std::int32_t x, std::int32_t y, const RECT* rect, const RECT* clip,
                            std::int32_t key) override;
};
