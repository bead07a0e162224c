// The movie commands (opcodes 632-651): scripts play one movie at a time through the movie
// plug-in DLLs, as a window movie (DS_MOVIE plays it in the main window), a sprite movie (a
// drawable of the display canvas) or a primitive movie (a device drawable). The three script
// movies are process-wide; at most one is set, and 632 deletes all before it makes one.
//
// Commands 634-646, 649 and 650 go to the primitive movie when there is one, else to the sprite
// movie, else to the window movie; without any they answer their no-movie value.
//
// The script-movie lock: the window thread services the window movie (0x9006), lets it paint,
// deletes it when full screen is left and tries volumes from the settings sheet, while the game
// thread runs these commands. Every command holds the lock from start to end, whichever kind it
// reaches, so the window thread never meets a set that is half changed. A thread waiting for
// the lock keeps serving the messages other threads send to its windows: the DLL makes, shows
// and destroys windows of the owner's, and Windows sends their notices to the owner's thread,
// so a plain wait on either side would hang both threads.
//
// The sprite movie is listed in the screen device's sprite table while it lives, so that its
// word (651) works with the sprite commands; it is pinned there, so a sprite release by handle
// answers 3 and the releases of all sprites leave it, and only 633, a new 632 or the exit delete
// it. Should the device delete it all the same (its own end), the movie is forgotten.
//
// Readings of this program:
// - The window-movie state is 1, or 2 when the DLL asks to paint through a device context; any
//   nonzero answer counts as that request (as the movie's Play takes it), so a wide answer never
//   turns the byte into 0 ("no movie") or into a state the paint does not know.
// - A sprite movie goes into the display canvas's list after the drawables of its priority, with
//   tag 0; without a display canvas (or a canvas on it) it is opened but listed nowhere.
// - A window movie needs nothing from its DLL when the display changes: the application's
//   display-change handler leaves it alone.
#pragma once

#include <windows.h>

#include <cstdint>

#include "framework/interfaces/cross_module.h"

class PrimMovie;
class RecursiveLock;
class SpriteMovie;
class WindowMovie;

// What the commands reach of the application.
class MovieCommandPort {
public:
    virtual ~MovieCommandPort() = default;
    // The script-movie lock, shared with the window thread.
    virtual RecursiveLock& MovieLock() = 0;
    // The window a window movie plays in; null when there is none.
    virtual HWND MainWindow() = 0;
    // USER.CFG block 1 byte 5: movies that are no window movies are sprite movies (DS_SPRITE)
    // instead of primitive movies (DS_PRIM).
    virtual bool SpriteMoviesInUse() = 0;
    // The application's window-movie state (0 no window movie draws: none, or it is stopped,
    // paused or at its end; 1 it plays in its own window; 2 it paints through the main window's
    // device context).
    virtual void SetWindowMovieState(std::uint8_t state) = 0;
};

// Null: the application of the run (without one: no window, primitive movies, a lock of the
// commands' own).
void SetMovieCommandPort(MovieCommandPort* port);

std::uint32_t XM_CDECL CmdOpenMovie(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdCloseMovie(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdSetMovieLoop(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdPlayMovie(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdStopMovie(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdPauseMovie(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdResumeMovie(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdSetMovieRect(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdGetMoviePosition(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdGetMovieWidth(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdGetMovieHeight(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdSetMoviePosition(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdGetMovieDuration(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdGetMovieState(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdSetMovieVolume(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdWindowMovieControl18(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdWindowMovieControl19(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdSetMovieRate(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdSetMovieFixedParam(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdGetSpriteMovie(std::uint32_t* arguments);

// What the application reaches, each under the script-movie lock.
// 0x9006: the window movie takes its queued events.
void ServiceScriptWindowMovie();
// Paint while the window-movie state is 2: the window movie repaints into dc. False without one.
bool PaintScriptWindowMovie(HDC dc);
// Full screen left: the window movie goes, and the window-movie state becomes 0.
void DeleteScriptWindowMovie();
// 633 and the exit: all three go, the window-movie state becomes 0.
void DeleteScriptMovies();
// The settings sheet's volume preview (0..256): the window movie, else the primitive movie,
// else the sprite movie. False without a movie.
bool SetScriptMovieVolume(std::int32_t volume);

// The script movies, for the game thread and tests (the window movie only under the lock).
PrimMovie* ScriptPrimMovie();
SpriteMovie* ScriptSpriteMovie();
WindowMovie* ScriptWindowMovie();

// Called before 632 allocates its movie object; a test throws std::bad_alloc from it to see the
// command answer 8. Null in the program.
extern void (*g_movieAllocationProbe)();
