// The video mode and the surfaces every picture passes through: the window
// surface `screen`, which all drawing targets at logical coordinates, and
// `shadow`, whose only role is to ask gfx_blit for a present.
#include "gfx.h"

SDL_Surface *screen = NULL;
SDL_Surface *shadow = NULL;
display_set display = {NULL};
bool first_time = false;

static const char *const VIDEO_MODULE = "video";

// Logs the modes SDL offers for the flags. The size asked for is kept
// whatever the list says: SDL picks the nearest mode it can.
static void gfx_list_modes() {
    SDL_Rect **modes = SDL_ListModes(NULL, (Uint32)video_options.SDL_flags);
    if (modes == NULL) {
        fatalf(VIDEO_MODULE, "no video mode available (%s)", SDL_GetError());
    }
    if (modes == (SDL_Rect **)-1) {
        return;
    }
    warning(VIDEO_MODULE, "unable to set video mode, the best overall will be chosen if possible");
    info(VIDEO_MODULE, "available modes:");
    for (int i = 0; modes[i] != NULL; i++) {
        infof(VIDEO_MODULE, "%dx%d", modes[i]->w, modes[i]->h);
    }
}

void gfx_init() {
    const video_options_set &v = video_options;
    info(VIDEO_MODULE, "starting module init..");
    info(VIDEO_MODULE, "setting video attributes..");
    infof(VIDEO_MODULE, "%dx%dx%d [%x]", v.width, v.height, v.depth, (unsigned)v.SDL_flags);

    gfx_list_modes();

    const int window_w = v.width * v.scale;
    const int window_h = v.height * v.scale;
    screen = SDL_SetVideoMode(window_w, window_h, v.depth, (Uint32)v.SDL_flags);
    if (screen == NULL) {
        fatal(VIDEO_MODULE, "SDL video init error\n");
    }
    gfx_cover_screen_if_unmanaged((uint32_t)v.SDL_flags);
    if (screen->format->BitsPerPixel != v.depth) {
        warningf(VIDEO_MODULE, "cannot init %d-bit video mode (%s)", v.depth, SDL_GetError());
    }

    SDL_Surface *temporary =
        SDL_CreateRGBSurface((Uint32)v.SDL_flags, window_w, window_h, v.depth, 0, 0, 0, 0);
    if (temporary == NULL) {
        fatalf(VIDEO_MODULE, "cannot init RGB shadowed buffer (%s)", SDL_GetError());
    }
    shadow = SDL_DisplayFormat(temporary);
    SDL_FreeSurface(temporary);
    if (shadow == NULL) {
        fatalf(VIDEO_MODULE, "cannot init RGB shadowed buffer (%s)", SDL_GetError());
    }

    info(VIDEO_MODULE, "allocating buffers..");
    gfx_load_resources();
    info(VIDEO_MODULE, "configuring boards..");
    gfx_configure_resources();

    gfx_clear_window();

    first_time = true;
    info(VIDEO_MODULE, "module init completed");
}

// Also the teardown of a half-finished gfx_init, or of none at all:
// whatever is still null is skipped.
void gfx_reset() {
    info(VIDEO_MODULE, "starting module reset..");
    info(VIDEO_MODULE, "de-allocating buffers..");
    if (screen != NULL) {
        // SDL keeps the window surface itself until SDL_Quit; this only
        // drops our reference.
        SDL_FreeSurface(screen);
        screen = NULL;
    }
    if (shadow != NULL) {
        SDL_FreeSurface(shadow);
        shadow = NULL;
    }
    gfx_free_resources();
    info(VIDEO_MODULE, "module reset completed");
}

void gfx_clear(SDL_Surface *surface) {
    if (surface != NULL) {
        SDL_FillRect(surface, NULL, 0);
    }
}

int gfx_scale_factor() {
    const int32_t scale = video_options.scale;
    return scale >= 2 && scale <= VIDEO_SCALE_MAX ? scale : 1;
}

void gfx_clear_frame() {
    if (screen == NULL) {
        return;
    }
    const int k = gfx_scale_factor();
    if (screen->w != video_options.width * k || screen->h != video_options.height * k) {
        // A window of another size than asked for: the present would not
        // reach all of it, so all of it is cleared.
        gfx_clear(screen);
        return;
    }
    SDL_Rect frame = {0, 0, (Uint16)video_options.width, (Uint16)video_options.height};
    SDL_FillRect(screen, &frame, 0);
}

void gfx_flush() {
    // Before the window exists (or after it is gone) there is nothing to show.
    if (screen != NULL) {
        gfx_blit(screen, 0, 0, 0, 0, shadow, 0, 0);
    }
}

void gfx_clear_window() {
    gfx_clear(screen);
    gfx_flush();
}

void gfx_set_display(SDL_Surface *surface) {
    display.screen = surface;
}
