// Screenshots: the window as it is, to the first free number.
#include <cstdio>

#include "gfx.h"

static const char *const VIDEO_MODULE = "video";

const char *const gfx_screenshot_dir = "./saves";

void gfx_save_screenshot() {
    // A number is taken whenever anything exists under its name, so that a
    // file we may not write is neither overwritten nor a dead end.
    char filename[UTIL_TEXT_SIZE];
    for (uint32_t i = 0;;) {
        snprintf(filename, sizeof filename, "%s/screenshot%lu.bmp", gfx_screenshot_dir,
                 (unsigned long)i);
        if (!util_path_taken(filename)) {
            break;
        }
        if (++i == 0) {
            error(VIDEO_MODULE, "cannot save screenshot");
            return;
        }
    }

    SDL_RWops *out = SDL_RWFromFile(filename, "wb");
    int result = out != NULL ? SDL_SaveBMP_RW(screen, out, 1) : -1;
    if (result < 0) {
        errorf(VIDEO_MODULE, "failed to save screenshot (%s)", filename);
    } else {
        infof(VIDEO_MODULE, "screenshot saved (%s)", filename);
    }
}
