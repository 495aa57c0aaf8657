// Full screen with no window manager running. A library that makes its
// one window full-screen by asking the window manager (sdl12-compat, on
// SDL 2, does) gets nothing done when none runs: the window keeps the size
// asked for, while the library draws and maps the pointer as if it covered
// the screen, so the picture is cut off and clicks land on the wrong
// pixels. Covering the screen, as a window manager would have, puts both
// right. The classic SDL 1.2 opens a window of its own over the whole
// screen for full screen, which needs nothing.
#include "gfx.h"

#if defined(VRNH_X11)
#include <SDL/SDL_syswm.h>
#endif

#if defined(VRNH_X11) && defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>

static const char *const FULLSCREEN_MODULE = "video";

// Whether a window manager runs: one that follows the desktop conventions
// names its check window on the root window.
static bool window_manager_running(Display *display, Window root) {
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = NULL;
    bool running = XGetWindowProperty(display, root, check, 0, 1, False, XA_WINDOW, &type, &format,
                                      &count, &after, &data) == Success &&
                   type == XA_WINDOW && count == 1;
    if (data != NULL) {
        XFree(data);
    }
    return running;
}

void gfx_cover_screen_if_unmanaged(uint32_t video_flags) {
    if (!(video_flags & SDL_FULLSCREEN)) {
        return;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) != 1 || info.subsystem != SDL_SYSWM_X11 ||
        info.info.x11.display == NULL) {
        return;
    }
    // The classic library names its own full-screen window, apart from the
    // one drawn in; sdl12-compat has no such window and names none, or
    // (from 1.2.64 on) names the one window again.
    if (info.info.x11.fswindow != 0 && info.info.x11.fswindow != info.info.x11.window) {
        return;
    }
    Display *display = info.info.x11.display;
    Window window = info.info.x11.window;
    if (info.info.x11.lock_func != NULL) {
        info.info.x11.lock_func();
    }
    XWindowAttributes attributes;
    int screen_w = 0, screen_h = 0;
    bool covered = false;
    if (XGetWindowAttributes(display, window, &attributes) &&
        !window_manager_running(display, attributes.root)) {
        screen_w = WidthOfScreen(attributes.screen);
        screen_h = HeightOfScreen(attributes.screen);
        if (attributes.x != 0 || attributes.y != 0 || attributes.width != screen_w ||
            attributes.height != screen_h) {
            XMoveResizeWindow(display, window, 0, 0, (unsigned)screen_w, (unsigned)screen_h);
            XSync(display, False);
            covered = true;
        }
    }
    if (info.info.x11.unlock_func != NULL) {
        info.info.x11.unlock_func();
    }
    if (covered) {
        infof(FULLSCREEN_MODULE,
              "no window manager: the full-screen window covers the %dx%d screen", screen_w,
              screen_h);
    }
}
#else
void gfx_cover_screen_if_unmanaged(uint32_t video_flags) {
    (void)video_flags;
}
#endif
