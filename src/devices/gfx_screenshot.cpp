// Screenshots: the window as it is, to the first free number, written
// whole or not at all.
#include <cstdio>

#include "gfx.h"

static const char *const VIDEO_MODULE = "video";

const char *const gfx_screenshot_dir = "./saves";

void gfx_save_screenshot() {
    // A number is taken whenever anything exists under its name, so that a
    // file we may not write is neither overwritten nor a dead end.
    char filename[UTIL_TEXT_SIZE];
    for (uint32_t i = 0;;) {
        snprintf(filename, sizeof filename, "%s/screenshot%lu.bmp", gfx_screenshot_dir, (ulong)i);
        if (!util_path_taken(filename)) {
            break;
        }
        if (++i == 0) {
            error(VIDEO_MODULE, "cannot save screenshot");
            return;
        }
    }

    // Written beside its name and renamed once complete: a full disk
    // leaves no partial picture behind, and no link is written through.
    util_replacement written;
    bool saved = util_replace_open(&written, filename, NULL);
    if (saved) {
        // Not closed with the view: the commit checks the file for a write
        // that failed and closes it.
        SDL_RWops *out = SDL_RWFromFP(written.file, 0);
        // SDL judges its own success by its error text: start it empty.
        SDL_ClearError();
        if (out != NULL && SDL_SaveBMP_RW(screen, out, 1) == 0) {
            saved = util_replace_commit(&written);
        } else {
            util_replace_abandon(&written);
            saved = false;
        }
    }
    if (!saved) {
        errorf(VIDEO_MODULE, "failed to save screenshot (%s)", filename);
    } else {
        infof(VIDEO_MODULE, "screenshot saved (%s)", filename);
    }
}
