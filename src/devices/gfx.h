// Graphics: the video mode and its surfaces, the pictures, the scaled blit,
// screenshots and the frame-rate regulator. What is drawn belongs to the
// screens above; the composition of the screen on top is compose.h.
//
// Everything is drawn at logical coordinates (video_options' width by
// height) into the top-left corner of `screen`; gfx_flush enlarges that
// corner in place to the window size and updates the window.
#ifndef VRNH_GFX_H
#define VRNH_GFX_H

#include <cstdint>

#include <SDL/SDL.h>

#include "cmdline.h"

// ------------------------------------------------- video and frame buffers

struct display_set {
    SDL_Surface *screen;
};

extern SDL_Surface *screen; // the window surface
extern SDL_Surface *shadow; // of the window's size and format; nothing draws into it
extern display_set display;
extern bool first_time; // nothing composed since gfx_init: the next gfx_draw_screen composes

// The enlargement of the window: video_options.scale when the blit
// enlarges by it (2 to VIDEO_SCALE_MAX), else 1.
int gfx_scale_factor();

void gfx_init();
void gfx_reset();
void gfx_clear(SDL_Surface *surface);
// The start of a composed frame: the logical corner cleared. The present
// that follows enlarges that corner over the whole window, so what lies
// outside it need not be cleared: the window ends up exactly as after
// gfx_clear(screen), at a sixteenth of the work at scale 4.
void gfx_clear_frame();
// The present: enlarges the logical corner over the window surface and
// updates the window where the frame changed since the last present (all
// of it after a palette change or on the first present).
void gfx_flush();
// The same with the whole window updated, whatever changed.
void gfx_flush_full();
// The whole window cleared and shown: what a screen leaves behind when it
// hands the window on.
void gfx_clear_window();
void gfx_set_display(SDL_Surface *surface);
// After the video mode is set: a full-screen window that no window manager
// made full-screen is made to cover the screen (gfx_fullscreen.cpp).
void gfx_cover_screen_if_unmanaged(uint32_t video_flags);
// The window destroyed by another program ends the game as a close does
// (gfx_window.cpp): the errors of requests on it are watched from before
// SDL starts; the window system's events from before the video mode is
// set; the window is taken once it is, and the event watch ends with the
// module.
void gfx_watch_window_errors();
void gfx_watch_window_begin();
void gfx_watch_window();
void gfx_watch_window_end();
// True once the window is known to be gone: nothing is shown any more.
bool gfx_window_destroyed();

// --------------------------------------------------------- picture resources

enum gfx_resources : int32_t {
    RSC_BOARD1A = 0,
    RSC_BOARD2A = 1,
    RSC_BOARD1B = 2,
    RSC_BOARD2B = 3,
    RSC_BOARD1C = 4,
    RSC_BOARD1D = 5,
    RSC_LOGO = 6,
    RSC_TITLE = 7,
    RSC_MENU = 8,
    RSC_CREDITS = 9,
    RSC_UNKNOWN = 10, // ends the table
};

struct gfx_data_set {
    gfx_resources resource;
    const char *datafile;
    int width; // of full-picture draws; a table value
    int height;
    SDL_Surface *buffer;
    int32_t transparent;
    uint32_t transparency_key; // 0: the key recorded in the picture
};

extern gfx_data_set gfx_data_table[];

// The start-up steps of gfx_init and the release of gfx_reset, one walk
// over the table each; any failure stops the program.
void gfx_load_resources();
void gfx_configure_resources();
void gfx_free_resources();

SDL_Surface *gfx_get_resource_buffer(gfx_resources resource);
int gfx_get_resource_width(gfx_resources resource);
int gfx_get_resource_height(gfx_resources resource);
void gfx_load_palette(gfx_resources resource);

// The palette index that marks undrawn pixels of the keyed boards.
constexpr uint8_t GFX_KEY_INDEX = 10;

// ------------------------------------------------------- blit and pixels

void gfx_blit(SDL_Surface *source, uint32_t src_x, uint32_t src_y, uint32_t src_w, uint32_t src_h,
              SDL_Surface *target, uint32_t tgt_x, uint32_t tgt_y);
uint8_t gfx_get_pixel(SDL_Surface *surface, int x, int y);
// Whether the colours of `from` open those of `to`, so that a blit between
// them copies the indices as they are.
bool gfx_same_colours(const SDL_Palette *from, const SDL_Palette *to);
// SDL_BlitSurface's clipping: `src_rect` to the source, then what it covers
// to the target's clip rectangle. `tgt_rect` (its place on the target)
// becomes what is drawn, its size 0 for nothing, and `src_rect` the part
// of the source drawn there; false for nothing.
bool gfx_clip_blit(const SDL_Surface *source, SDL_Rect *src_rect, const SDL_Surface *target,
                   SDL_Rect *tgt_rect);
void gfx_set_pixel(SDL_Surface *surface, int x, int y, uint8_t color);

// Pixel replication of the logical corner of `surface` in place, by k from
// 2 to 4, over the whole surface. The work of a present, without the
// window update.
void gfx_enlarge(SDL_Surface *surface, int width, int height, int k);

// ------------------------------------------------ pictures and screenshots

// A full-screen picture with its own palette: gfx_load_palette, then the
// whole picture blitted at (0, 0). Not flushed.
void gfx_show_picture(gfx_resources resource);

// The number of a screenshot's name, as it is formatted ("%lu").
typedef unsigned long ulong;

// The window as it is, to the first free "screenshotN.bmp" of the
// screenshot directory, "./saves".
void gfx_save_screenshot();
extern const char *const gfx_screenshot_dir;

// ------------------------------------------------------ frame-rate regulator

struct FPS_manager {
    uint32_t framecount;
    float rateticks;
    uint32_t lastticks;
    uint32_t rate;
};

extern FPS_manager FPS_sync;

void init_framerate(FPS_manager *manager);
int set_framerate(FPS_manager *manager, int rate);
int get_framerate(FPS_manager *manager);
void framerate_delay(FPS_manager *manager);

#endif
