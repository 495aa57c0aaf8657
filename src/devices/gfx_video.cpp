// The video mode and the surfaces every picture passes through: the window
// surface `screen`, which all drawing targets at logical coordinates, and
// `shadow`, a surface of the window's size in the display format made and
// released with it; and the present.
#include <cstdlib>
#include <cstring>

#include "gfx.h"

SDL_Surface *screen = NULL;
SDL_Surface *shadow = NULL;
display_set display = {NULL};
bool first_time = false;

static const char *const VIDEO_MODULE = "video";

static void gfx_present_forget();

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

    const int window_w = v.width * gfx_scale_factor();
    const int window_h = v.height * gfx_scale_factor();
    gfx_watch_window_begin();
    screen = SDL_SetVideoMode(window_w, window_h, v.depth, (Uint32)v.SDL_flags);
    if (screen == NULL) {
        fatal(VIDEO_MODULE, "SDL video init error\n");
    }
    gfx_watch_window();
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
    gfx_present_forget();
    gfx_watch_window_end();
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

// ------------------------------------------------------------ the present
//
// The window is updated only where the logical frame differs from the one
// presented last: a key press in the maze changes the view and the keypad,
// the keypad going dark only its arrow, and the window update is nearly all
// the cost of a frame at the larger scales. The enlargement still rewrites
// the whole window surface, so that the surface always holds the frame on
// the window: SDL refreshes the window from it on an expose or a palette
// change, and screenshots read it.
//
// The frame is compared in tiles of 8 by 8 logical pixels; runs of changed
// tiles in a tile row make a rectangle, and a rectangle grows downwards
// while the next tile row has a run of the same columns.

constexpr int PRESENT_TILE = 8;
// More rectangles than this, or more than this share of the frame, and one
// update of the whole window is cheaper than the pieces.
constexpr int PRESENT_MAX_RECTS = 16;
constexpr int PRESENT_FULL_SHARE_PERCENT = 75;

struct present_state {
    uint8_t *frame;            // the logical frame presented last, width by height bytes
    uint8_t *changed;          // one flag per tile of the frame being presented
    uint8_t *changed_rows;     // one flag per logical row of it
    int width, height;         // of the logical frame
    const SDL_Surface *window; // the surface it was presented on
    int window_w, window_h;
    SDL_Color colors[256]; // the palette it was presented with
    int ncolors;
    bool valid; // frame and colors hold what the window shows
};

static present_state shown = {};

static void gfx_present_forget() {
    xfree(&shown.frame);
    xfree(&shown.changed);
    xfree(&shown.changed_rows);
    shown.valid = false;
}

// Whether the library shows an updated rectangle at the update itself. The
// classic SDL 1.2 does. sdl12-compat (it numbers its releases from 1.2.50
// on) converts only the rectangles it is given into its texture, but
// shows them at a later call, once a display frame has passed since it
// last showed the window: a second call without rectangles shows them
// then (gfx_flush), so that the window is current whenever the frames are
// slower than the display, and at the next event pump otherwise.
static bool gfx_rects_shown_at_once() {
    static const bool classic = SDL_Linked_Version() != NULL && SDL_Linked_Version()->patch < 50;
    return classic;
}

// Whether the frame can be compared with the last one at all: an 8-bit
// window of exactly the enlarged logical size in plain memory, with the
// buffers for it. Without them every present is a full one.
static bool gfx_present_comparable(int k) {
    const int w = video_options.width, h = video_options.height;
    if (screen->format->BytesPerPixel != 1 || screen->format->palette == NULL ||
        (screen->flags & SDL_HWSURFACE) || SDL_MUSTLOCK(screen) || w <= 0 || h <= 0 ||
        screen->w != w * k || screen->h != h * k) {
        gfx_present_forget();
        return false;
    }
    if (shown.frame == NULL || shown.width != w || shown.height != h || shown.window != screen ||
        shown.window_w != screen->w || shown.window_h != screen->h) {
        gfx_present_forget();
        const size_t tiles = (size_t)((w + PRESENT_TILE - 1) / PRESENT_TILE) *
                             (size_t)((h + PRESENT_TILE - 1) / PRESENT_TILE);
        // A missing buffer only costs speed: the present stays a full one.
        shown.frame = (uint8_t *)malloc((size_t)w * (size_t)h);
        shown.changed = (uint8_t *)malloc(tiles);
        shown.changed_rows = (uint8_t *)malloc((size_t)h);
        if (shown.frame == NULL || shown.changed == NULL || shown.changed_rows == NULL) {
            gfx_present_forget();
            return false;
        }
        shown.width = w;
        shown.height = h;
        shown.window = screen;
        shown.window_w = screen->w;
        shown.window_h = screen->h;
    }
    return true;
}

// Marks the tiles where the logical corner of `screen` differs from the
// frame presented last, and keeps the new frame. False when the palette
// changed or nothing was presented before: all of it must be shown.
static bool gfx_present_compare() {
    const SDL_Palette *palette = screen->format->palette;
    const bool same_colors =
        palette->ncolors == shown.ncolors &&
        memcmp(palette->colors, shown.colors, sizeof(SDL_Color) * (size_t)shown.ncolors) == 0;
    shown.ncolors = palette->ncolors < 256 ? palette->ncolors : 256;
    memcpy(shown.colors, palette->colors, sizeof(SDL_Color) * (size_t)shown.ncolors);

    const int w = shown.width, h = shown.height;
    const uint8_t *pixels = (const uint8_t *)screen->pixels;
    if (!shown.valid) {
        // Nothing to compare with: the frame is only kept.
        for (int y = 0; y < h; y++) {
            memcpy(shown.frame + (size_t)y * w, pixels + (size_t)y * screen->pitch, (size_t)w);
        }
        shown.valid = true;
        return false;
    }
    const int tiles_x = (w + PRESENT_TILE - 1) / PRESENT_TILE;
    const int tiles_y = (h + PRESENT_TILE - 1) / PRESENT_TILE;
    memset(shown.changed, 0, (size_t)tiles_x * (size_t)tiles_y);
    memset(shown.changed_rows, 0, (size_t)h);
    for (int y = 0; y < h; y++) {
        const uint8_t *row = pixels + (size_t)y * screen->pitch;
        uint8_t *old = shown.frame + (size_t)y * w;
        if (memcmp(row, old, (size_t)w) == 0) {
            continue;
        }
        shown.changed_rows[y] = 1;
        uint8_t *flags = shown.changed + (size_t)(y / PRESENT_TILE) * tiles_x;
        for (int x = 0; x < w; x += PRESENT_TILE) {
            const int n = w - x < PRESENT_TILE ? w - x : PRESENT_TILE;
            if (memcmp(row + x, old + x, (size_t)n) != 0) {
                flags[x / PRESENT_TILE] = 1;
            }
        }
        memcpy(old, row, (size_t)w);
    }
    return same_colors;
}

// The changed tiles as window rectangles of scale k; the count, or -1 when
// a full update is the better one.
static int gfx_present_rects(int k, SDL_Rect *rects) {
    const int w = shown.width, h = shown.height;
    const int tiles_x = (w + PRESENT_TILE - 1) / PRESENT_TILE;
    const int tiles_y = (h + PRESENT_TILE - 1) / PRESENT_TILE;
    // In tiles: rects[i] = columns [x, x + w), rows [y, y + h); a rectangle
    // is open while its last row is the tile row above the current one.
    int count = 0;
    long area = 0;
    for (int ty = 0; ty < tiles_y; ty++) {
        const uint8_t *flags = shown.changed + (size_t)ty * tiles_x;
        for (int tx = 0; tx < tiles_x;) {
            if (!flags[tx]) {
                tx++;
                continue;
            }
            int end = tx;
            while (end < tiles_x && flags[end]) {
                end++;
            }
            int i = 0;
            while (i < count &&
                   !(rects[i].x == tx && rects[i].w == end - tx && rects[i].y + rects[i].h == ty)) {
                i++;
            }
            if (i < count) {
                rects[i].h++;
            } else if (count == PRESENT_MAX_RECTS) {
                return -1;
            } else {
                rects[count++] = {(Sint16)tx, (Sint16)ty, (Uint16)(end - tx), 1};
            }
            area += end - tx;
            tx = end;
        }
    }
    if (area * 100 > (long)tiles_x * tiles_y * PRESENT_FULL_SHARE_PERCENT) {
        return -1;
    }
    for (int i = 0; i < count; i++) {
        SDL_Rect &r = rects[i];
        const int x = r.x * PRESENT_TILE;
        const int rw = (x + r.w * PRESENT_TILE > w ? w - x : r.w * PRESENT_TILE);
        // Rows where nothing changed at all are left out at both ends.
        int y = r.y * PRESENT_TILE;
        int end = (r.y + r.h) * PRESENT_TILE < h ? (r.y + r.h) * PRESENT_TILE : h;
        while (y < end && !shown.changed_rows[y]) {
            y++;
        }
        while (end > y && !shown.changed_rows[end - 1]) {
            end--;
        }
        const int rh = end - y;
        r = {(Sint16)(x * k), (Sint16)(y * k), (Uint16)(rw * k), (Uint16)(rh * k)};
    }
    return count;
}

// The logical corner enlarged over the window surface and all of the
// window updated.
static void gfx_present_whole(int k) {
    if (k > 1) {
        gfx_enlarge(screen, video_options.width, video_options.height, k);
    }
    SDL_UpdateRect(screen, 0, 0, 0, 0);
}

void gfx_flush() {
    // Before the window exists (or after it is gone) there is nothing to show.
    if (screen == NULL || gfx_window_destroyed()) {
        return;
    }
    const int k = gfx_scale_factor();
    if (!gfx_present_comparable(k) || !gfx_present_compare()) {
        gfx_present_whole(k);
        return;
    }
    SDL_Rect rects[PRESENT_MAX_RECTS];
    const int count = gfx_present_rects(k, rects);
    if (count < 0) {
        gfx_present_whole(k);
        return;
    }
    gfx_enlarge(screen, video_options.width, video_options.height, k);
    if (count > 0) {
        SDL_UpdateRects(screen, count, rects);
        if (!gfx_rects_shown_at_once()) {
            SDL_UpdateRects(screen, 0, rects);
        }
    }
}

void gfx_flush_full() {
    if (screen == NULL || gfx_window_destroyed()) {
        return;
    }
    const int k = gfx_scale_factor();
    if (gfx_present_comparable(k)) {
        gfx_present_compare();
    }
    gfx_present_whole(k);
}

void gfx_clear_window() {
    gfx_clear(screen);
    gfx_flush();
}

void gfx_set_display(SDL_Surface *surface) {
    display.screen = surface;
}
