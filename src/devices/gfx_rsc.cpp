// The ten pictures: the table that names them, their loading and colour
// keys at start-up, the lookups by resource value and the palette load.
#include <cerrno>
#include <cstring>

#include <SDL/SDL_image.h>

#include "gfx.h"

// Walks one fixed table to load the pictures through SDL_image, set their colour keys and alpha,
// and free them again. Loading fills each row's buffer, configuring needs that buffer, and the
// lookups hand out what the row holds. A FILE is wrapped as an SDL_RWops so that opening and
// closing it stay with the caller. Showing a picture first puts its palette on the screen, then
// blits its surface there.
static const char *const VIDEO_MODULE = "video";

// Indexed by resource value; the last row ends every walk.
gfx_data_set gfx_data_table[] = {
    {RSC_BOARD1A, "./data/gfx/set1A.png", 320, 240, NULL, false, 0},
    {RSC_BOARD2A, "./data/gfx/set2A.png", 320, 240, NULL, false, 0},
    {RSC_BOARD1B, "./data/gfx/set1B.png", 320, 240, NULL, true, GFX_KEY_INDEX},
    {RSC_BOARD2B, "./data/gfx/set2B.png", 320, 240, NULL, true, GFX_KEY_INDEX},
    {RSC_BOARD1C, "./data/gfx/set1C.png", 320, 240, NULL, true, GFX_KEY_INDEX},
    {RSC_BOARD1D, "./data/gfx/set1D.png", 320, 240, NULL, false, 0},
    {RSC_LOGO, "./data/gfx/logo.png", 320, 240, NULL, false, 0},
    {RSC_TITLE, "./data/gfx/title.png", 320, 240, NULL, false, 0},
    {RSC_MENU, "./data/gfx/menu.png", 320, 240, NULL, false, 0},
    {RSC_CREDITS, "./data/gfx/credits.png", 320, 240, NULL, false, 0},
    {RSC_UNKNOWN, NULL, 0, 0, NULL, false, 0},
};
// Eleven rows are required, values 0 to 9 plus the terminator. Only the number of rows is checked
// here, not their order.
static_assert(sizeof gfx_data_table / sizeof gfx_data_table[0] == RSC_UNKNOWN + 1,
              "one row per picture and the terminator");

// A picture from a file that is checked before SDL_image sees it: a FIFO
// or device put in place of a picture must stop the start-up with a
// message, not hang it.
static SDL_Surface *gfx_load_picture(const char *path) {
    bool not_regular = false;
    FILE *file = util_open_regular(path, &not_regular);
    if (file == NULL) {
        SDL_SetError("%s", not_regular ? "not a regular file" : strerror(errno));
        return NULL;
    }
    SDL_RWops *source = SDL_RWFromFP(file, 0);
    SDL_Surface *picture = source != NULL ? IMG_Load_RW(source, 1) : NULL;
    fclose(file);
    return picture;
}

void gfx_load_resources() {
    for (int i = 0; gfx_data_table[i].resource != RSC_UNKNOWN; i++) {
        gfx_data_set &row = gfx_data_table[i];
        // Kept in the loader's own pixel format, palette included.
        row.buffer = gfx_load_picture(row.datafile);
        if (row.buffer == NULL) {
            fatalf(VIDEO_MODULE, "cannot load resource #%d from '%s' (%s)", i, row.datafile,
                   SDL_GetError());
        }
        infof(VIDEO_MODULE, "resource #%d loaded in %p from '%s'", i, (void *)row.buffer,
              row.datafile);
    }
}

void gfx_configure_resources() {
    for (int i = 0; gfx_data_table[i].resource != RSC_UNKNOWN; i++) {
        gfx_data_set &row = gfx_data_table[i];
        // A key stored in the file itself would make an opaque picture
        // drop pixels.
        if (SDL_SetColorKey(row.buffer, 0, 0) != 0) {
            fatalf(VIDEO_MODULE, "cannot reset transparency for resource #%d (%s)", i,
                   SDL_GetError());
        }
        if (row.transparent) {
            Uint32 key =
                row.transparency_key != 0 ? row.transparency_key : row.buffer->format->colorkey;
            // With key 10, pixels of index 10 are skipped by the blit. The colour key flag also
            // keeps these pictures off the plain row copy in gfx_blit, which would copy the key
            // pixels too.
            if (SDL_SetColorKey(row.buffer, SDL_SRCCOLORKEY | SDL_RLEACCEL, key) != 0) {
                fatalf(VIDEO_MODULE, "cannot set transparency ($%x) for resource #%d (%s)",
                       (unsigned)key, i, SDL_GetError());
            }
            infof(VIDEO_MODULE, "transparency (%x) set for resource #%d", (unsigned)key, i);
        }
        // Blending off makes blits replace pixels outright, and lets gfx_blit use its plain row
        // copy for unkeyed 8-bit pictures whose colours match the target's.
        if (SDL_SetAlpha(row.buffer, 0, 0) != 0) {
            fatalf(VIDEO_MODULE, "cannot reset alpha blending for resource #%d (%s)", i,
                   SDL_GetError());
        }
        infof(VIDEO_MODULE, "resource #%d configured", i);
    }
}

void gfx_free_resources() {
    for (int i = 0; gfx_data_table[i].resource != RSC_UNKNOWN; i++) {
        if (gfx_data_table[i].buffer != NULL) {
            SDL_FreeSurface(gfx_data_table[i].buffer);
            // Clearing the pointer makes a second call harmless and lets gfx_load_palette detect a
            // picture that is no longer loaded.
            gfx_data_table[i].buffer = NULL;
        }
    }
}

// The row of `resource`; stops naming the `field` asked for when the
// terminator comes first.
static const gfx_data_set &gfx_find_resource(gfx_resources resource, const char *field) {
    // Matches on the resource field rather than the index. RSC_UNKNOWN itself is never found and
    // ends in the fatal message.
    for (int i = 0; gfx_data_table[i].resource != RSC_UNKNOWN; i++) {
        if (gfx_data_table[i].resource == resource) {
            return gfx_data_table[i];
        }
    }
    fatalf(VIDEO_MODULE, "cannot find resource's %s #%d in table", field, (int)resource);
}

SDL_Surface *gfx_get_resource_buffer(gfx_resources resource) {
    return gfx_find_resource(resource, "buffer").buffer;
}

int gfx_get_resource_width(gfx_resources resource) {
    return gfx_find_resource(resource, "width").width;
}

int gfx_get_resource_height(gfx_resources resource) {
    return gfx_find_resource(resource, "height").height;
}

void gfx_load_palette(gfx_resources resource) {
    SDL_Surface *buffer = gfx_get_resource_buffer(resource);
    if (buffer == NULL) {
        fatalf(VIDEO_MODULE, "corrupted buffer pointer for resource #%d", (int)resource);
    }
    SDL_Palette *palette = buffer->format->palette;
    // A picture without a palette, such as a true-colour one, leaves the screen's colours as they
    // were.
    if (palette == NULL) {
        error(VIDEO_MODULE, "can't get resource palette");
        return;
    }
    SDL_SetColors(screen, palette->colors, 0, palette->ncolors);
}

// The palette goes first so that the screen's colours equal the picture's when the blit compares
// them, and indices can be copied unchanged. Otherwise SDL would map them to the nearest colours
// of the old palette.
void gfx_show_picture(gfx_resources resource) {
    gfx_load_palette(resource);
    gfx_blit(gfx_get_resource_buffer(resource), 0, 0, (uint32_t)gfx_get_resource_width(resource),
             (uint32_t)gfx_get_resource_height(resource), screen, 0, 0);
}
