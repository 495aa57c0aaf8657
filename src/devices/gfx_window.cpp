// The window destroyed by another X client. A window manager's close asks
// the game to close (SDL's quit event), but any client may destroy the
// window outright, and neither SDL 1.2 library ends on that: the classic
// one takes the unmapping that comes first for an iconify and pauses for
// ever, and SDL 2 under sdl12-compat fails its next request on the window,
// which the X library answers by ending the process. The game watches for
// the destruction itself, in the window system's own events and in the
// errors of requests made on the window, and ends as on a close.
#include "gfx.h"

#if defined(VRNH_X11)
#include <SDL/SDL_syswm.h>
#endif

#if defined(VRNH_X11) && defined(SDL_VIDEO_DRIVER_X11)
#include <cstring>

static const char *const WINDOW_MODULE = "video";

// The windows of the game's window: SDL's drawing window, the one the
// window manager sees and the full-screen one (the same window for SDL 2).
static Window watched_windows[3] = {0, 0, 0};
static bool window_destroyed = false;
static bool window_watched = false;
static SDL_EventFilter window_previous_filter = NULL;
static XErrorHandler window_previous_handler = NULL;

static bool is_game_window(XID id) {
    for (Window window : watched_windows) {
        if (window != 0 && window == id) {
            return true;
        }
    }
    return false;
}

// Once: a quit event, posted as the window system's own would be, through
// the event filter in place (which keeps a quit while a flush drains the
// queue) and then into the queue.
static void window_lost() {
    if (window_destroyed) {
        return;
    }
    window_destroyed = true;
    info(WINDOW_MODULE, "the window was destroyed by another program");
    SDL_Event quit;
    memset(&quit, 0, sizeof quit);
    quit.type = SDL_QUIT;
    const SDL_EventFilter filter = SDL_GetEventFilter();
    if (filter == NULL || filter(&quit)) {
        SDL_PushEvent(&quit);
    }
}

// The window system's events come only for this: everything else the game
// needs, SDL's own events say.
static int window_events_filter(const SDL_Event *event) {
    if (event->type == SDL_SYSWMEVENT) {
        const SDL_SysWMmsg *message = event->syswm.msg;
        if (message != NULL && message->subsystem == SDL_SYSWM_X11 &&
            message->event.xevent.type == DestroyNotify &&
            is_game_window(message->event.xevent.xdestroywindow.window)) {
            window_lost();
        }
        return 0;
    }
    return window_previous_filter == NULL || window_previous_filter(event);
}

// A request on a window that is gone fails; until the process ends the
// libraries go on making them (drawing, the cursor, their own teardown),
// and those failures are no reason to end it otherwise; nor, once the
// window is gone, any other. Until then every other error goes on to the
// handler that was there before (the X library's own ends the process).
static int window_x_error(Display *display, XErrorEvent *error) {
    if ((error->error_code == BadWindow || error->error_code == BadDrawable) &&
        is_game_window(error->resourceid)) {
        window_lost();
        return 0;
    }
    // A library that does not look at what a failed request gave back goes
    // on with it (SDL 2 asks where a window is on the screen with the root
    // window that the failed request on the game's window did not fill).
    if (window_destroyed) {
        return 0;
    }
    return window_previous_handler != NULL ? window_previous_handler(display, error) : 0;
}

void gfx_watch_window_begin() {
    char driver[32] = "";
    if (SDL_VideoDriverName(driver, sizeof driver) == NULL || strcmp(driver, "x11") != 0) {
        return;
    }
    window_destroyed = false;
    if (SDL_GetEventFilter() != window_events_filter) {
        window_previous_filter = SDL_GetEventFilter();
        SDL_SetEventFilter(window_events_filter);
    }
    // Before the window exists, while the queue is empty: a change of an
    // event type's state empties the whole queue in the classic library.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    window_watched = true;
}

bool gfx_window_destroyed() {
    return window_destroyed;
}

void gfx_watch_window_errors() {
    // Before SDL starts: each library keeps the handler it found when it
    // started, passes it what it does not handle itself, and puts it back
    // before it closes its connection, whose last requests are made on
    // the window.
    const XErrorHandler previous = XSetErrorHandler(window_x_error);
    if (previous != window_x_error) {
        window_previous_handler = previous;
    }
}

void gfx_watch_window() {
    if (!window_watched) {
        return;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) != 1 || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    watched_windows[0] = info.info.x11.window;
    watched_windows[1] = info.info.x11.wmwindow;
    watched_windows[2] = info.info.x11.fswindow;
}

void gfx_watch_window_end() {
    if (!window_watched) {
        return;
    }
    window_watched = false;
    if (SDL_GetEventFilter() == window_events_filter) {
        SDL_SetEventFilter(window_previous_filter);
    }
    window_previous_filter = NULL;
    SDL_EventState(SDL_SYSWMEVENT, SDL_IGNORE);
}
#else
// Without the X library nothing watches the window.
bool gfx_window_destroyed() {
    return false;
}

void gfx_watch_window_errors() {}
void gfx_watch_window_begin() {}
void gfx_watch_window() {}
void gfx_watch_window_end() {}
#endif
