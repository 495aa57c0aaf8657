// Palette fades. A fade changes only the colours of the 8-bit window's
// palette, never a pixel; the player may cut it short.
#include "fade.h"

#include <cstdlib>
#include <cstring>

#include "clock.h"
#include "wait.h"

static const char *const VIDEO_MODULE = "video";

static SDL_Color *fade_colour_buffer(int ncolors, const char *name) {
    SDL_Color *colours =
        (SDL_Color *)malloc(sizeof(SDL_Color) * (size_t)(ncolors > 0 ? ncolors : 1));
    if (colours == NULL) {
        fatalf(VIDEO_MODULE, "cannot allocate buffer for %s", name);
    }
    return colours;
}

// The fade from black to the screen's palette (`in`) or back. Brightness
// follows the clock, not the number of steps, so a fade lasts its time
// however often it is updated; the last step may overshoot, and the final
// colours are then set exactly.
static bool gfx_fade(int milliseconds, bool in) {
    SDL_Palette *palette = screen != NULL ? screen->format->palette : NULL;
    if (palette == NULL) {
        warning(VIDEO_MODULE, "non-palettized video mode, unable to use fading functions");
        gfx_flush();
        clock_delay((Uint32)milliseconds);
        return false;
    }

    const int ncolors = palette->ncolors;
    SDL_Color *orig_colors = fade_colour_buffer(ncolors, "the palette to fade");
    SDL_Color *fade_colors = fade_colour_buffer(ncolors, "the faded palette");
    memcpy(orig_colors, palette->colors, sizeof(SDL_Color) * (size_t)ncolors);
    if (in) {
        memset(fade_colors, 0, sizeof(SDL_Color) * (size_t)ncolors);
        SDL_SetColors(screen, fade_colors, 0, ncolors);
        gfx_flush(); // the picture the caller drew, still invisible
    } else {
        memcpy(fade_colors, orig_colors, sizeof(SDL_Color) * (size_t)ncolors);
        SDL_SetColors(screen, orig_colors, 0, ncolors);
    }

    float alpha_inc = (float)((in ? 255.0 : -255.0) / milliseconds);
    float alpha = in ? 0.0f : 255.0f;
    Uint32 start = clock_ticks();
    bool ret = false;
    do {
        Uint32 stop = clock_ticks();
        Uint32 ticks = stop - start;
        start = stop;
        if (ticks == 0) {
            ticks = 1;
            clock_delay(1);
        }
        alpha += (float)ticks * alpha_inc;
        if (in ? alpha <= 255.0f : alpha >= 0.0f) {
            for (int i = 0; i < ncolors; i++) {
                fade_colors[i].r = (Uint8)(orig_colors[i].r / 255.0f * alpha);
                fade_colors[i].g = (Uint8)(orig_colors[i].g / 255.0f * alpha);
                fade_colors[i].b = (Uint8)(orig_colors[i].b / 255.0f * alpha);
            }
            SDL_SetColors(screen, fade_colors, 0, ncolors);
        }
        ret = IO_wait_until_event_or_time(1);
    } while ((in ? alpha < 255.0f : alpha > 0.0f) && !ret);

    if (!ret) {
        if (!in) {
            memset(orig_colors, 0, sizeof(SDL_Color) * (size_t)ncolors);
        }
        SDL_SetColors(screen, orig_colors, 0, ncolors);
    }
    xfree(&orig_colors);
    xfree(&fade_colors);
    return ret;
}

bool gfx_fade_in(int milliseconds) {
    return gfx_fade(milliseconds, true);
}

bool gfx_fade_out(int milliseconds) {
    return gfx_fade(milliseconds, false);
}

bool gfx_show_faded(gfx_resources resource, int fade_in_ms, uint32_t hold_ms, int fade_out_ms) {
    gfx_show_picture(resource);
    return gfx_fade_in(fade_in_ms) || IO_wait_until_event_or_time(hold_ms) ||
           gfx_fade_out(fade_out_ms);
}
