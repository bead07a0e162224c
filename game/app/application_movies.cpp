// The window's side of the script movies: the window movie's events (0x9006), its paint, a
// display change, and its end when full screen is left. The movie commands (movie_commands.h) hold the movies and take
// the movie lock for each of these.
#include "game/app/application.h"
#include "game/commands/movie_commands.h"
#include "graphics/screen/screen_frame.h"

void Application::OnFullScreenDeactivated() { DeleteScriptWindowMovie(); }

std::int32_t Application::OnMovieEvent(WindowMessage& m) {
    ServiceScriptWindowMovie();
    m.result = 0;
    return 0;
}

std::int32_t Application::OnDisplayChange(WindowMessage& m) {
    // The window movie is made on the device's DirectDraw object and primary surface under the
    // movie lock: the restore of the surfaces waits for it. The movie DLLs offer no operation
    // that takes the news of the change itself.
    ScopedLock lock(MovieLock());
    return FrameworkApp::OnDisplayChange(m);
}

std::int32_t Application::OnPaint(WindowMessage& m) {
    HWND window = MainWindow().Handle();
    PAINTSTRUCT paint = {};
    BeginPaint(window, &paint);
    if (Screen() != nullptr) {
        PaintGameArea(paint);
        if (moviePlaying == 2) {
            PaintScriptWindowMovie(paint.hdc);
        } else if (moviePlaying != 0 && m_screenFrame != nullptr && m_screenFrame->HasHardwareVSync()) {
            HWND movie = GetTopWindow(window);
            if (movie != nullptr) InvalidateRect(movie, nullptr, FALSE);
        }
    }
    EndPaint(window, &paint);
    (void)m;
    return 0;
}
