/*
 * Plays, steers and queries the current script movie, which is held in one of three pointers of a
 * single shared ScriptMovies set. Each numbered command is a Body function that the MOVIE_COMMAND
 * macro wraps in GuardedCommand. Opening empties the set and then fills one pointer; later
 * commands take the lock and, mostly through Dispatch, run the operation that fits the pointer
 * that is set. The window movie's play, stop, pause and resume also update the application's state
 * byte, but only after the movie reports 0. The plain functions at the end give the application
 * the same set under the same lock, apart from the three pointer getters, which take none.
 */
#include "game/commands/movie_commands.h"

#include <new>

#include "framework/app/app_records.h"
#include "framework/movie/window_movie.h"
#include "framework/runtime/recursive_lock.h"
#include "game/app/application.h"
#include "game/commands/command_args.h"
#include "game/commands/command_guard.h"
#include "game/commands/device_command_services.h"
#include "game/commands/file_script_words.h"
#include "graphics/device/object_deletion_listener.h"
#include "graphics/device/screen_device.h"
#include "graphics/interfaces/screen_buffer.h"
#include "graphics/movie/prim_movie.h"
#include "graphics/movie/sprite_movie.h"
#include "graphics/sprites/canvas.h"
#include "graphics/sprites/sprite_list.h"
#include "graphics/surfaces/gdi_screen.h"

using command_args::Int;
using command_args::Result;

void (*g_movieAllocationProbe)() = nullptr;

namespace {

// The failure value is a template argument, so it must be a compile-time constant. In the list
// below it equals the command's answer without a movie; CmdOpenMovie, which has no such answer,
// uses the out-of-memory code.
#define MOVIE_COMMAND(name, failure)                            \
    std::uint32_t XM_CDECL name(std::uint32_t* arguments) {     \
        return GuardedCommand<name##Body, failure>(arguments);  \
    }

constexpr std::uint32_t kMinusOne = static_cast<std::uint32_t>(-1);
constexpr std::uint32_t kNoMemory = 8;
constexpr std::uint32_t kNoWindowMovie = 2;
// 100-nanosecond units in a millisecond.
constexpr std::int64_t kUnitsPerMs = 10000;

class ProgramMoviePort final : public MovieCommandPort {
public:
    // Without an application the commands still exclude each other through m_ownLock.
    RecursiveLock& MovieLock() override {
        Application* const app = Application::Current();
        return app ? app->MovieLock() : m_ownLock;
    }
    HWND MainWindow() override {
        Application* const app = Application::Current();
        return app && app->MainWindow().Exists() ? app->MainWindow().Handle() : nullptr;
    }
    bool SpriteMoviesInUse() override {
        Application* const app = Application::Current();
        return app && app->Settings().block1[kDisplayCanvas] != 0;
    }
    void SetWindowMovieState(std::uint8_t state) override {
        if (Application* const app = Application::Current()) app->moviePlaying = state;
    }

private:
    RecursiveLock m_ownLock;
};

// Borrowed, never deleted here; null selects the program's own port.
MovieCommandPort* g_port = nullptr;

MovieCommandPort& Port() {
    static ProgramMoviePort program;
    return g_port ? *g_port : program;
}

// Takes the lock while serving the messages other threads send to this thread's windows (see
// the header), and gives it back at the end of the scope.
class MovieLockHold {
public:
    // The lock is fetched once and kept as a reference, so the destructor leaves the same lock
    // that was entered even if the port or the application changes meanwhile.
    MovieLockHold() : m_lock(Port().MovieLock()) {
        while (!m_lock.TryEnter()) {
            MSG message;
            // Peeking delivers the pending sent messages as a side effect; PM_NOREMOVE and the
            // send-only filter leave posted messages in the queue. Window procedures can therefore
            // run here, before the lock is held.
            PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
            // Releasing the lock does not wake this wait, only a sent message does. The 1 ms limit
            // is what brings the loop back to TryEnter.
            MsgWaitForMultipleObjectsEx(0, nullptr, 1, QS_SENDMESSAGE, 0);
        }
    }
    ~MovieLockHold() { m_lock.Leave(); }
    MovieLockHold(const MovieLockHold&) = delete;
    MovieLockHold& operator=(const MovieLockHold&) = delete;

private:
    RecursiveLock& m_lock;
};

// Callers cast a sprite movie to Drawable first: a base class may sit at another address than the
// whole object, and pinning, unpinning and the script's word must agree on one value.
std::uint32_t WordOf(const void* object) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(object)); }

// The three script movies, and the device whose sprite table lists the sprite movie.
class ScriptMovies final : private ObjectDeletionListener {
public:
    PrimMovie* prim = nullptr;  // held: deletion-listener
    SpriteMovie* sprite = nullptr;  // held: deletion-listener
    WindowMovie* window = nullptr;

    void DeleteWindow() {
        // The pointer is cleared before the delete, so code that the destructor sets off on this
        // thread finds no window movie instead of a half-destroyed one.
        WindowMovie* const gone = window;
        window = nullptr;
        delete gone;
        Port().SetWindowMovieState(0);
    }
    void DeleteAll() {
        DeleteWindow();
        PrimMovie* const goneMovie = prim;
        prim = nullptr;
        delete goneMovie;
        DeleteSprite();
    }

    // Lists a new sprite movie in the device's sprite table, pinned.
    void ListSprite(ScreenDevice* device) {
        // Without a device m_spriteDevice stays null, and DeleteSprite then deletes the movie
        // directly.
        if (!device || !sprite) return;
        m_spriteDevice = device;
        device->AdoptSprite(sprite);
        device->Pin(WordOf(static_cast<Drawable*>(sprite)));
        device->AddDeletionListener(this);
    }

private:
    void DeleteSprite() {
        SpriteMovie* const gone = sprite;
        // Clearing the pointer and unwatching come before the release, so a deletion notice caused
        // by our own release finds nothing to forget.
        sprite = nullptr;
        if (!gone) return;
        // Copied first, because Unwatch sets m_spriteDevice to null.
        ScreenDevice* const device = m_spriteDevice;
        Unwatch();
        if (device) {
            // The pin from ListSprite must go first; while it stands, the release would be refused
            // with code 3.
            device->Unpin(WordOf(static_cast<Drawable*>(gone)));
            const std::int32_t code = device->ReleaseSprite(gone);
            // After 0 the object is no longer ours to touch. Codes other than 0 and 3 fall through
            // to the delete below.
            if (code == 0) return;
            // Pinned by another holder as well: the device keeps it, stopped and unlisted.
            if (code == 3) {
                gone->Reset();
                gone->Detach();
                return;
            }
        }
        delete gone;
    }
    // Also called from inside OnObjectDeleting, so the listener is removed while the device is
    // still sending its notice.
    void Unwatch() {
        if (m_spriteDevice) m_spriteDevice->RemoveDeletionListener(this);
        m_spriteDevice = nullptr;
    }
    void OnObjectDeleting(ListedObjectFamily family, const void* object, const void*) override {
        // The address is compared as a Drawable, the form in which the sprite was listed. Notices
        // about other sprites are ignored.
        if (family != ListedObjectFamily::kSprite || !sprite || object != static_cast<const Drawable*>(sprite)) return;
        // Only forgotten, not deleted: the device is already deleting it, and a later DeleteSprite
        // must find null.
        sprite = nullptr;
        Unwatch();
    }

    ScreenDevice* m_spriteDevice = nullptr;  // held: outlives
};

ScriptMovies& Movies() {
    static ScriptMovies movies;
    return movies;
}

// A new movie object, or null when it cannot be had.
template <class Movie>
Movie* NewMovie() {
    try {
        // The probe runs inside the try block, so a bad_alloc thrown from it takes the same path
        // as a failed new. Other exceptions pass on to the caller.
        if (g_movieAllocationProbe) g_movieAllocationProbe();
        return new Movie;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The state while a window movie plays.
std::uint8_t PlayingState(WindowMovie& movie) { return movie.PaintsThroughDc() != 0 ? 2 : 1; }

// Runs the operation of the current movie's kind under the lock (see the header); `none` without
// a movie.
template <class OnPrim, class OnSprite, class OnWindow>
std::uint32_t Dispatch(std::uint32_t none, OnPrim onPrim, OnSprite onSprite, OnWindow onWindow) {
    // Held until the return, so the chosen movie cannot be deleted by another thread while its
    // operation runs.
    MovieLockHold hold;
    ScriptMovies& movies = Movies();
    if (movies.prim) return Result(onPrim(*movies.prim));
    if (movies.sprite) return Result(onSprite(*movies.sprite));
    if (movies.window) return Result(onWindow(*movies.window));
    return none;
}
// The same operation on each kind.
template <class Operation>
std::uint32_t DispatchAll(std::uint32_t none, Operation operation) {
    // A generic lambda is compiled once for each movie class, so all three must have the members
    // it calls. Where the names differ, as with seeking, use Dispatch with separate lambdas.
    return Dispatch(none, operation, operation, operation);
}

// Drops the fraction and keeps the low 32 bits: 12,345,678 units give 1,234 ms.
std::uint32_t Milliseconds(std::int64_t units) { return static_cast<std::uint32_t>(units / kUnitsPerMs); }

// ---- Opening and closing ----

std::uint32_t OpenWindowMovie(const char* name) {
    ScriptMovies& movies = Movies();
    // Overwrites the pointer without deleting, so DeleteAll must have run before; the sprite and
    // primitive versions rely on the same.
    movies.window = NewMovie<WindowMovie>();
    if (!movies.window) return kNoMemory;
    // When Open fails, the object stays in the set until the next open or close deletes it.
    return Result(movies.window->Open(Port().MainWindow(), name, nullptr, nullptr));
}

std::uint32_t OpenSpriteMovie(const char* name, std::uint32_t priority) {
    ScriptMovies& movies = Movies();
    movies.sprite = NewMovie<SpriteMovie>();
    if (!movies.sprite) return kNoMemory;
    ScreenDevice* const device = CommandScreenDevice();
    // Listed before Open, so the movie is in the table even if opening fails; DeleteSprite undoes
    // the listing either way.
    movies.ListSprite(device);
    const std::int32_t code = movies.sprite->Open(name, 0, 0, nullptr);
    if (code != 0) return Result(code);
    // Hidden until the play or resume command shows it.
    movies.sprite->SetVisible(0);
    GdiScreen* const display = device ? device->GameImage() : nullptr;
    Canvas* const canvas = display ? static_cast<ScreenBuffer*>(display)->GetCanvas() : nullptr;
    if (canvas) canvas->Sprites().AddAfterEquals(movies.sprite, priority, 0);
    return 0;
}

std::uint32_t OpenPrimMovie(const char* name) {
    ScriptMovies& movies = Movies();
    movies.prim = NewMovie<PrimMovie>();
    if (!movies.prim) return kNoMemory;
    ScreenDevice* const device = CommandScreenDevice();
    const std::int32_t code = movies.prim->Open(device, name, 0, 0, nullptr);
    if (code != 0) return Result(code);
    // Only a successfully opened movie enters the drawing list, and it stays disabled until played
    // or resumed.
    movies.prim->SetEnabled(false);
    device->DrawingList().InsertAfterEquals(movies.prim, 0, 0);
    return 0;
}

std::uint32_t CmdOpenMovieBody(std::uint32_t* w) {
    MovieLockHold hold;
    // The old movie goes first, so it is lost even when the new one cannot be opened.
    Movies().DeleteAll();
    const char* const name = file_script_words::Text(w[0]);
    // A nonzero w[1] asks for a window movie and wins over the sprite setting. The priority w[2]
    // counts only for a sprite movie: with words (name, 0, 5) and sprite movies in use, the movie
    // is listed at priority 5.
    if (w[1] != 0) return OpenWindowMovie(name);
    if (Port().SpriteMoviesInUse()) return OpenSpriteMovie(name, w[2]);
    return OpenPrimMovie(name);
}

std::uint32_t CmdCloseMovieBody(std::uint32_t*) {
    MovieLockHold hold;
    Movies().DeleteAll();
    return 0;
}

// ---- Playback ----

std::uint32_t CmdSetMovieLoopBody(std::uint32_t* w) {
    const bool loop = w[0] != 0;
    // The lambda returns 0 only because Dispatch needs a value to convert; the command answers 0
    // with or without a movie.
    DispatchAll(0, [loop](auto& movie) {
        movie.SetLoop(loop);
        return 0;
    });
    return 0;
}

std::uint32_t CmdPlayMovieBody(std::uint32_t*) {
    return Dispatch(
        kMinusOne,
        [](PrimMovie& movie) {
            // Enabled before Play and left enabled if Play fails.
            movie.SetEnabled(true);
            return movie.Play();
        },
        [](SpriteMovie& movie) {
            movie.SetVisible(1);
            return movie.Play();
        },
        [](WindowMovie& movie) {
            const std::int32_t result = movie.Play();
            // A failed Play leaves the state byte as it was.
            if (result == 0) Port().SetWindowMovieState(PlayingState(movie));
            return result;
        });
}

std::uint32_t CmdStopMovieBody(std::uint32_t*) {
    return Dispatch(
        kMinusOne,
        [](PrimMovie& movie) {
            movie.SetEnabled(false);
            return movie.Stop();
        },
        [](SpriteMovie& movie) {
            movie.SetVisible(0);
            return movie.Stop();
        },
        [](WindowMovie& movie) {
            const std::int32_t result = movie.Stop();
            if (result == 0) Port().SetWindowMovieState(0);
            return result;
        });
}

std::uint32_t CmdPauseMovieBody(std::uint32_t*) {
    // Unlike stop, pause leaves primitive and sprite movies shown.
    return Dispatch(
        kMinusOne, [](PrimMovie& movie) { return movie.Pause(); }, [](SpriteMovie& movie) { return movie.Pause(); },
        [](WindowMovie& movie) {
            // A paused window movie draws nothing new: the frames present meanwhile.
            const std::int32_t result = movie.Pause();
            if (result == 0) Port().SetWindowMovieState(0);
            return result;
        });
}

std::uint32_t CmdResumeMovieBody(std::uint32_t*) {
    return Dispatch(
        kMinusOne,
        [](PrimMovie& movie) {
            // Enabled again because a stop may have disabled it.
            movie.SetEnabled(true);
            return movie.Resume();
        },
        [](SpriteMovie& movie) {
            movie.SetVisible(1);
            return movie.Resume();
        },
        [](WindowMovie& movie) {
            const std::int32_t result = movie.Resume();
            // Pausing set the byte to 0, so the movie is asked again whether it paints through a
            // device context.
            if (result == 0) Port().SetWindowMovieState(PlayingState(movie));
            return result;
        });
}

std::uint32_t CmdSetMovieRectBody(std::uint32_t* w) {
    const RECT rect = {Int(w[0]), Int(w[1]), Int(w[2]), Int(w[3])};
    // Sizes wrap as 32-bit words do.
    const std::int32_t width = Int(w[2] - w[0]);
    // The words are left, top, right and bottom: (10, 20, 650, 500) gives 640 x 480 at (10, 20).
    // Window movies take the four edges as they are.
    const std::int32_t height = Int(w[3] - w[1]);
    const auto place = [&](auto& movie) {
        movie.SetSizeAndPosition(width, height, rect.left, rect.top);
        return 0;
    };
    return Dispatch(kMinusOne, place, place, [&](WindowMovie& movie) { return movie.SetRect(rect); });
}

// ---- Position, size and state ----

std::uint32_t CmdGetMoviePositionBody(std::uint32_t*) {
    return DispatchAll(0, [](auto& movie) {
        // The result code of GetPosition is ignored, so a call that writes nothing answers 0.
        std::int64_t position = 0;
        movie.GetPosition(&position);
        return Milliseconds(position);
    });
}

std::uint32_t CmdGetMovieWidthBody(std::uint32_t*) {
    return Dispatch(
        0, [](PrimMovie& movie) { return movie.VideoSize().cx; }, [](SpriteMovie& movie) { return movie.Width(); },
        [](WindowMovie& movie) { return movie.VideoSize().cx; });
}

std::uint32_t CmdGetMovieHeightBody(std::uint32_t*) {
    return DispatchAll(0, [](auto& movie) { return movie.VideoSize().cy; });
}

std::uint32_t CmdSetMoviePositionBody(std::uint32_t* w) {
    // Widened before multiplying: 300,000 ms is 3,000,000,000 units, more than a signed 32-bit
    // word holds.
    const std::int64_t units = static_cast<std::int64_t>(Int(w[0])) * kUnitsPerMs;
    const auto seek = [units](auto& movie) { return movie.SetMoviePosition(units); };
    return Dispatch(kMinusOne, seek, seek, [units](WindowMovie& movie) { return movie.SetPosition(units); });
}

std::uint32_t CmdGetMovieDurationBody(std::uint32_t*) {
    return DispatchAll(0, [](auto& movie) {
        std::int64_t duration = 0;
        movie.GetDuration(&duration);
        return Milliseconds(duration);
    });
}

std::uint32_t CmdGetMovieStateBody(std::uint32_t*) {
    return DispatchAll(0, [](auto& movie) {
        // A DLL that does not answer leaves "unknown".
        std::int32_t state = 3;
        movie.GetState(&state);
        return state;
    });
}

std::uint32_t CmdSetMovieVolumeBody(std::uint32_t* w) {
    const std::int32_t volume = Int(w[0]);
    return DispatchAll(kMinusOne, [volume](auto& movie) { return movie.SetVolume(volume); });
}

std::uint32_t CmdWindowMovieControl18Body(std::uint32_t*) {
    MovieLockHold hold;
    // Reads the window pointer directly, so a primitive or sprite movie also gives the
    // no-window-movie code.
    WindowMovie* const movie = Movies().window;
    return movie ? Result(movie->InvokeControl18()) : kNoWindowMovie;
}

std::uint32_t CmdWindowMovieControl19Body(std::uint32_t* w) {
    MovieLockHold hold;
    WindowMovie* const movie = Movies().window;
    return movie ? Result(movie->SetControlInt19(Int(w[0]))) : kNoWindowMovie;
}

std::uint32_t CmdSetMovieRateBody(std::uint32_t* w) {
    // Signed 16.16 fixed point: 65536 is 1.0, 32768 is 0.5 and 0xFFFF8000 is -0.5.
    const double rate = Int(w[0]) / 65536.0;
    return DispatchAll(kMinusOne, [rate](auto& movie) { return movie.SetRate(rate); });
}

std::uint32_t CmdSetMovieFixedParamBody(std::uint32_t* w) {
    // Unsigned, unlike the rate: 0xFFFF8000 here means 65535.5.
    const double value = w[0] / 65536.0;
    return DispatchAll(kMinusOne, [value](auto& movie) { return movie.SetFixedParam(value); });
}

std::uint32_t CmdGetSpriteMovieBody(std::uint32_t*) {
    MovieLockHold hold;
    SpriteMovie* const movie = Movies().sprite;
    return movie ? WordOf(static_cast<Drawable*>(movie)) : 0;
}

}  // namespace

// The port is not owned and must outlive its use. A new port may bring another lock, so switch
// only while no command is running.
void SetMovieCommandPort(MovieCommandPort* port) { g_port = port; }

MOVIE_COMMAND(CmdOpenMovie, kNoMemory)
MOVIE_COMMAND(CmdCloseMovie, 0)
MOVIE_COMMAND(CmdSetMovieLoop, 0)
MOVIE_COMMAND(CmdPlayMovie, kMinusOne)
MOVIE_COMMAND(CmdStopMovie, kMinusOne)
MOVIE_COMMAND(CmdPauseMovie, kMinusOne)
MOVIE_COMMAND(CmdResumeMovie, kMinusOne)
MOVIE_COMMAND(CmdSetMovieRect, kMinusOne)
MOVIE_COMMAND(CmdGetMoviePosition, 0)
MOVIE_COMMAND(CmdGetMovieWidth, 0)
MOVIE_COMMAND(CmdGetMovieHeight, 0)
MOVIE_COMMAND(CmdSetMoviePosition, kMinusOne)
MOVIE_COMMAND(CmdGetMovieDuration, 0)
MOVIE_COMMAND(CmdGetMovieState, 0)
MOVIE_COMMAND(CmdSetMovieVolume, kMinusOne)
MOVIE_COMMAND(CmdWindowMovieControl18, kNoWindowMovie)
MOVIE_COMMAND(CmdWindowMovieControl19, kNoWindowMovie)
MOVIE_COMMAND(CmdSetMovieRate, kMinusOne)
MOVIE_COMMAND(CmdSetMovieFixedParam, kMinusOne)
MOVIE_COMMAND(CmdGetSpriteMovie, 0)

void ServiceScriptWindowMovie() {
    MovieLockHold hold;
    // A movie at its end, or stopped at its DLL's request, draws no more: the frames present
    // again, as after the script's stop.
    WindowMovie* const movie = Movies().window;
    if (movie && movie->ProcessEvents()) Port().SetWindowMovieState(0);
}

bool PaintScriptWindowMovie(HDC dc) {
    MovieLockHold hold;
    WindowMovie* const movie = Movies().window;
    if (!movie) return false;
    movie->Repaint(dc);
    // True says that a window movie exists, not that the repaint succeeded.
    return true;
}

void DeleteScriptWindowMovie() {
    MovieLockHold hold;
    // Primitive and sprite movies stay.
    Movies().DeleteWindow();
}

void DeleteScriptMovies() {
    MovieLockHold hold;
    Movies().DeleteAll();
}

bool SetScriptMovieVolume(std::int32_t volume) {
    MovieLockHold hold;
    ScriptMovies& movies = Movies();
    // Tests the window movie first, unlike Dispatch; with at most one movie set, both orders reach
    // the same one. The movie's own result is dropped.
    if (movies.window) movies.window->SetVolume(volume);
    else if (movies.prim) movies.prim->SetVolume(volume);
    else if (movies.sprite) movies.sprite->SetVolume(volume);
    else return false;
    return true;
}

// These getters take no lock, and the pointers they return are dead after the next open or close.
PrimMovie* ScriptPrimMovie() { return Movies().prim; }
SpriteMovie* ScriptSpriteMovie() { return Movies().sprite; }
WindowMovie* ScriptWindowMovie() { return Movies().window; }
