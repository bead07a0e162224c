// DirectDraw surfaces lost as the system loses them (another program taking the display, a
// mode change, the desktop switched away): while a LostSurfaces lives, every surface that existed
// at LoseAll answers DDERR_SURFACELOST to IsLost, Blt, BltFast, Lock and GetDC (a Blt or BltFast
// from it too) until the program calls its Restore. The program hears of the loss the way it does from the system
// (a present that fails, its own IsLost checks) and restores or re-makes its surfaces as it
// would after a real loss; the pixels stay, which a real loss would not keep. The surfaces'
// shared method table is patched in place and put back at the end. One at a
// time, on the thread that draws.
#pragma once

#include <ddraw.h>

#include <cstddef>

namespace testsupport {

class LostSurfaces {
public:
    LostSurfaces() = default;
    ~LostSurfaces();
    LostSurfaces(const LostSurfaces&) = delete;
    LostSurfaces& operator=(const LostSurfaces&) = delete;

    // Every surface of the DirectDraw object is lost from now on; answers how many.
    std::size_t LoseAll(IDirectDraw7* directDraw);
    // The lost surfaces the program has called Restore on so far.
    std::size_t Restored() const;
};

}  // namespace testsupport
