// The browser build's video: SDL 1.2's surfaces, palettes, blits and fills
// as the classic library does them in memory (8-bit pictures copied index
// for index, or through the nearest colour of the target's palette when
// the palettes differ), and the present, which writes the window surface's
// indices through its palette onto the page's canvas. Nothing here draws
// with the browser: the canvas only ever receives finished pixels.
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include <emscripten.h>

#include "gfx.h"

// The surface of the current video mode. Palette changes and updates reach the page only when the
// surface passed in is this very one, so the pointer is cleared whenever that surface is released.
static SDL_Surface *video_surface = NULL;
static int cursor_shown = 1;
// The window as the canvas receives it: 4 bytes a pixel.
static uint8_t *canvas_pixels = NULL;
// Set together with canvas_pixels and describing it. A canvas row is exactly canvas_w pixels long,
// without the padding a surface row may have.
static int canvas_w = 0, canvas_h = 0;

// Makes a zeroed 8-bit surface with one reference and a palette of its own, 256 black entries. No
// palette is shared between surfaces, which is why SDL_FreeSurface can free it along with the
// pixels.
static SDL_Surface *surface_new(int w, int h, Uint32 flags) {
    SDL_Surface *s = (SDL_Surface *)calloc(1, sizeof(SDL_Surface));
    SDL_PixelFormat *format = (SDL_PixelFormat *)calloc(1, sizeof(SDL_PixelFormat));
    SDL_Palette *palette = (SDL_Palette *)calloc(1, sizeof(SDL_Palette));
    SDL_Color *colors = (SDL_Color *)calloc(256, sizeof(SDL_Color));
    // Rows padded to 4 bytes, as SDL 1.2 pads them.
    const int pitch = (w + 3) & ~3;
    void *pixels = calloc((size_t)pitch * (size_t)(h > 0 ? h : 1), 1);
    // All five allocations are checked at once, since free accepts the null ones. The pitch limit
    // keeps the value within the 16-bit pitch field: a width of 321 gives 324, and 65532 is the
    // widest row that passes.
    if (s == NULL || format == NULL || palette == NULL || colors == NULL || pixels == NULL ||
        w < 0 || h < 0 || pitch > 65535) {
        free(s);
        free(format);
        free(palette);
        free(colors);
        free(pixels);
        SDL_SetError("Out of memory");
        return NULL;
    }
    palette->ncolors = 256;
    palette->colors = colors;
    format->palette = palette;
    format->BitsPerPixel = 8;
    format->BytesPerPixel = 1;
    format->Rloss = format->Gloss = format->Bloss = format->Aloss = 8;
    format->alpha = 255;
    // Other flags are dropped here; SDL_SetVideoMode adds the window's own afterwards.
    s->flags = flags & (SDL_HWSURFACE | SDL_SRCCOLORKEY | SDL_SRCALPHA);
    s->format = format;
    s->w = w;
    s->h = h;
    s->pitch = (Uint16)pitch;
    s->pixels = pixels;
    // SDL_FillRect relies on this rectangle alone to stay inside the pixels, so it must never
    // reach past the surface.
    s->clip_rect = {0, 0, (Uint16)w, (Uint16)h};
    s->refcount = 1;
    return s;
}

// SDL 1.2's default palette of an 8-bit window: 3-3-2 bits of red, green
// and blue, spread over the whole range.
static void dither_colors(SDL_Color *colors) {
    // The top bits of each channel are repeated into its low bits, so that 0 stays 0 and the
    // highest value becomes 255. Index 0x6d has red 3, green 3 and blue 1: red and green become
    // 0x60 | 0x0c | 0x01 = 109, and blue goes 1, 5, 0x55 = 85.
    for (int i = 0; i < 256; i++) {
        int r = i & 0xe0;
        r |= r >> 3 | r >> 6;
        int g = (i << 3) & 0xe0;
        g |= g >> 3 | g >> 6;
        int b = i & 0x3;
        b |= b << 2;
        b |= b << 4;
        colors[i] = {(Uint8)r, (Uint8)g, (Uint8)b, 0};
    }
}

// SDL_FindColor: the first entry nearest to the colour.
static Uint8 find_color(const SDL_Palette *palette, const SDL_Color &c) {
    // Starts above any possible distance (at most 3 * 255 * 255 = 195075), so the first entry is
    // always taken. The strict comparison below then keeps the lower index on a tie, and an empty
    // palette gives 0.
    unsigned smallest = ~0u;
    Uint8 pixel = 0;
    for (int i = 0; i < palette->ncolors; i++) {
        const int rd = palette->colors[i].r - c.r, gd = palette->colors[i].g - c.g,
                  bd = palette->colors[i].b - c.b;
        const unsigned distance = (unsigned)(rd * rd + gd * gd + bd * bd);
        if (distance < smallest) {
            pixel = (Uint8)i;
            if (distance == 0) {
                break;
            }
            smallest = distance;
        }
    }
    return pixel;
}

// SDL's map between two palettes: false (no table) when the source's
// colours open the target's, which makes the blit a copy of indices.
static bool palette_map(const SDL_Palette *from, const SDL_Palette *to, Uint8 map[256]) {
    // On false the map is left unwritten, so the caller must test the result before reading it.
    if (gfx_same_colours(from, to)) {
        return false;
    }
    // Nothing is cached: each blit between differing palettes pays for up to 256 searches of the
    // target palette. Source indices past the end of a short palette become 0.
    for (int i = 0; i < 256; i++) {
        map[i] = i < from->ncolors ? find_color(to, from->colors[i]) : 0;
    }
    return true;
}

EM_JS(void, web_canvas_size, (int w, int h), { Module.vrnhCanvasSize(w, h); });
// The pointer is the start of the whole window buffer in the program's memory, not of the
// rectangle; w and h give the buffer's size, and x, y, rw and rh the part that changed.
EM_JS(void, web_canvas_put, (uint8_t * pixels, int w, int h, int x, int y, int rw, int rh),
      { Module.vrnhCanvasPut(pixels, w, h, x, y, rw, rh); });
EM_JS(void, web_cursor_show, (int shown), { Module.vrnhCursor(shown); });
EM_JS(void, web_caption, (const char *title), { document.title = UTF8ToString(title); });

SDL_Rect **SDL_ListModes(SDL_PixelFormat *format, Uint32 flags) {
    (void)format;
    (void)flags;
    // Any size: the canvas takes the one asked for.
    return (SDL_Rect **)-1;
}

char *SDL_VideoDriverName(char *namebuf, int maxlen) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || maxlen <= 0) {
        return NULL;
    }
    snprintf(namebuf, (size_t)maxlen, "%s", "browser");
    return namebuf;
}

// Replaces the window. The new buffers are made before the canvas ones are swapped, so a failure
// leaves canvas_pixels and its size matching each other, though the old window surface has already
// been given up.
SDL_Surface *SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags) {
    (void)bpp;
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        SDL_SetError("Video subsystem has not been initialized");
        return NULL;
    }
    // Drops the reference kept here. After gfx_reset has released its own, the count goes from 1
    // to 0 and the surface is freed; if a caller still holds it, it lives on as an ordinary
    // surface that updates ignore.
    if (video_surface != NULL) {
        SDL_FreeSurface(video_surface);
        video_surface = NULL;
    }
    uint8_t *pixels = (uint8_t *)calloc((size_t)width * (size_t)height, 4);
    SDL_Surface *s = pixels != NULL ? surface_new(width, height, 0) : NULL;
    if (s == NULL) {
        free(pixels);
        return NULL;
    }
    // The page has no full screen of its own: the flag is kept for what
    // the game reads back, the canvas stays in the page.
    s->flags |= flags & (SDL_FULLSCREEN | SDL_DOUBLEBUF | SDL_HWPALETTE);
    dither_colors(s->format->palette->colors);
    s->refcount = 2; // SDL keeps the window surface until it quits
    free(canvas_pixels);
    canvas_pixels = pixels;
    canvas_w = width;
    canvas_h = height;
    // The page learns the size before any pixels are put, because later puts are given in these
    // coordinates.
    web_canvas_size(width, height);
    video_surface = s;
    return s;
}

SDL_Surface *SDL_CreateRGBSurface(Uint32 flags, int width, int height, int depth, Uint32 Rmask,
                                  Uint32 Gmask, Uint32 Bmask, Uint32 Amask) {
    (void)Rmask;
    (void)Gmask;
    (void)Bmask;
    (void)Amask;
    if (depth != 8) {
        SDL_SetError("only 8-bit surfaces are made here");
        return NULL;
    }
    // The hardware flag is removed, so these surfaces always report plain memory.
    return surface_new(width, height, flags & ~SDL_HWSURFACE);
}

SDL_Surface *SDL_DisplayFormat(SDL_Surface *surface) {
    if (video_surface == NULL) {
        SDL_SetError("No video mode has been set");
        return NULL;
    }
    SDL_Surface *copy = surface_new(surface->w, surface->h, 0);
    if (copy != NULL) {
        // The palette must be in place before the blit, which picks the nearest colours from it.
        // Against the new surface's black entries, differing source colours would all end up as
        // index 0.
        memcpy(copy->format->palette->colors, video_surface->format->palette->colors,
               sizeof(SDL_Color) * 256);
        SDL_Rect all = {0, 0, (Uint16)surface->w, (Uint16)surface->h};
        SDL_UpperBlit(surface, &all, copy, NULL);
    }
    return copy;
}

void SDL_FreeSurface(SDL_Surface *surface) {
    // The window surface starts with two references, so the caller's release only brings it to 1
    // and the pixels remain.
    if (surface == NULL || --surface->refcount > 0) {
        return;
    }
    // Cleared before the memory goes, so that no later call compares with or draws from a freed
    // surface. The canvas buffer stays until the next SDL_SetVideoMode replaces it.
    if (surface == video_surface) {
        video_surface = NULL;
    }
    free(surface->format->palette->colors);
    free(surface->format->palette);
    free(surface->format);
    free(surface->pixels);
    free(surface);
}

int SDL_LockSurface(SDL_Surface *surface) {
    // The pixels are always in memory, so a lock is only a count, which the unlock never takes
    // below zero.
    surface->locked++;
    return 0;
}

void SDL_UnlockSurface(SDL_Surface *surface) {
    if (surface->locked > 0) {
        surface->locked--;
    }
}

int SDL_SetColors(SDL_Surface *surface, SDL_Color *colors, int firstcolor, int ncolors) {
    SDL_Palette *palette = surface->format->palette;
    if (firstcolor < 0 || ncolors <= 0 || firstcolor >= palette->ncolors) {
        return 0;
    }
    // Cut to the entries that exist: 10 colours from entry 250 of 256 become 6. Subtracting,
    // rather than adding firstcolor and ncolors, cannot overflow.
    if (ncolors > palette->ncolors - firstcolor) {
        ncolors = palette->ncolors - firstcolor;
    }
    memmove(palette->colors + firstcolor, colors, sizeof(SDL_Color) * (size_t)ncolors);
    // The window's palette changes what it shows at once, as a window of
    // SDL 1.2 does (the fades take no present).
    if (surface == video_surface) {
        // Every pixel is converted again, since the canvas holds finished colours and not indices.
        SDL_UpdateRect(surface, 0, 0, 0, 0);
    }
    return 1;
}

int SDL_SetColorKey(SDL_Surface *surface, Uint32 flag, Uint32 key) {
    if (flag & SDL_SRCCOLORKEY) {
        surface->flags |= SDL_SRCCOLORKEY;
        // The key is an index in this surface's own palette. SDL_UpperBlit compares it whole with
        // 8-bit pixels, so a key above 255 matches nothing.
        surface->format->colorkey = key;
        if (flag & SDL_RLEACCELOK) {
            surface->flags |= SDL_RLEACCELOK;
        }
        if (flag & SDL_RLEACCEL) {
            surface->flags |= SDL_RLEACCEL;
        }
    } else {
        surface->flags &= ~(SDL_SRCCOLORKEY | SDL_RLEACCELOK | SDL_RLEACCEL);
        surface->format->colorkey = 0;
    }
    return 0;
}

int SDL_SetAlpha(SDL_Surface *surface, Uint32 flag, Uint8 alpha) {
    if (flag & SDL_SRCALPHA) {
        surface->flags |= SDL_SRCALPHA;
        surface->format->alpha = alpha;
    } else {
        surface->flags &= ~SDL_SRCALPHA;
        surface->format->alpha = 255;
    }
    return 0;
}

// Fills the part of the rectangle inside the clip area, or the whole clip area for a null one. The
// caller's rectangle is overwritten with what was filled: x = -4 and w = 10 come back as x = 0 and
// w = 6.
int SDL_FillRect(SDL_Surface *dst, SDL_Rect *dstrect, Uint32 color) {
    SDL_Rect area = dst->clip_rect;
    if (dstrect != NULL) {
        const int x0 = dstrect->x > area.x ? dstrect->x : area.x;
        const int y0 = dstrect->y > area.y ? dstrect->y : area.y;
        const int x1 =
            dstrect->x + dstrect->w < area.x + area.w ? dstrect->x + dstrect->w : area.x + area.w;
        const int y1 =
            dstrect->y + dstrect->h < area.y + area.h ? dstrect->y + dstrect->h : area.y + area.h;
        // Must come before the casts to 16 bits, where a negative width would turn into a large
        // one. Nothing to fill still counts as success.
        if (x1 <= x0 || y1 <= y0) {
            dstrect->w = dstrect->h = 0;
            return 0;
        }
        area = {(Sint16)x0, (Sint16)y0, (Uint16)(x1 - x0), (Uint16)(y1 - y0)};
        *dstrect = area;
    }
    uint8_t *row = (uint8_t *)dst->pixels + (size_t)area.y * dst->pitch + area.x;
    for (int y = 0; y < area.h; y++, row += dst->pitch) {
        // Only the low byte of the colour is used, as the palette index.
        memset(row, (int)(color & 0xff), area.w);
    }
    return 0;
}

int SDL_UpperBlit(SDL_Surface *src, SDL_Rect *srcrect, SDL_Surface *dst, SDL_Rect *dstrect) {
    if (src == NULL || dst == NULL) {
        SDL_SetError("SDL_UpperBlit: passed a NULL surface");
        return -1;
    }
    SDL_Rect whole = {0, 0, 0, 0};
    // Gives the clipping a rectangle to write to when the caller passed none; the target is then
    // the top left corner.
    if (dstrect == NULL) {
        dstrect = &whole;
    }
    // A copy, so that clipping does not alter the caller's source rectangle.
    SDL_Rect part = srcrect != NULL ? *srcrect : SDL_Rect{0, 0, (Uint16)src->w, (Uint16)src->h};
    if (!gfx_clip_blit(src, &part, dst, dstrect)) {
        return 0;
    }
    // Both rectangles are read only after clipping, which may have moved them.
    const int sx = part.x, sy = part.y, w = part.w, h = part.h;
    Uint8 map[256];
    const bool mapped = palette_map(src->format->palette, dst->format->palette, map);
    const bool keyed = (src->flags & SDL_SRCCOLORKEY) != 0;
    const Uint32 key = src->format->colorkey;
    const uint8_t *from = (const uint8_t *)src->pixels + (size_t)sy * src->pitch + sx;
    uint8_t *to = (uint8_t *)dst->pixels + (size_t)dstrect->y * dst->pitch + dstrect->x;
    for (int y = 0; y < h; y++, from += src->pitch, to += dst->pitch) {
        // With no key and equal palettes, whole rows are copied; memmove allows the two to overlap
        // within a row, as when a surface is blitted onto itself.
        if (!keyed && !mapped) {
            memmove(to, from, (size_t)w);
            continue;
        }
        for (int x = 0; x < w; x++) {
            // The key is tested on the source index, before the map; a mapped index belongs to the
            // other palette and could equal the key by chance.
            if (!keyed || from[x] != key) {
                to[x] = mapped ? map[from[x]] : from[x];
            }
        }
    }
    return 0;
}

void SDL_UpdateRects(SDL_Surface *screen_surface, int numrects, SDL_Rect *rects) {
    if (screen_surface != video_surface || canvas_pixels == NULL) {
        return;
    }
    uint32_t rgba[256];
    const SDL_Palette *palette = screen_surface->format->palette;
    // Built afresh on each call, so an update always uses the current palette. Entries beyond its
    // end show as opaque black.
    for (int i = 0; i < 256; i++) {
        const SDL_Color c = i < palette->ncolors ? palette->colors[i] : SDL_Color{0, 0, 0, 0};
        // Red goes in the low byte, so in little-endian memory the bytes lie as red, green, blue,
        // alpha: the colour 255, 128, 0 is 0xff0080ff, stored as ff 80 00 ff.
        rgba[i] = (uint32_t)c.r | (uint32_t)c.g << 8 | (uint32_t)c.b << 16 | 0xff000000u;
    }
    for (int i = 0; i < numrects; i++) {
        // Worked out in int, so the edges can lie outside the window before they are cut: x = -8
        // with w = 24 becomes columns 0 to 15. A count of zero rectangles does nothing.
        int x0 = rects[i].x, y0 = rects[i].y;
        int x1 = x0 + rects[i].w, y1 = y0 + rects[i].h;
        x0 = x0 < 0 ? 0 : x0;
        y0 = y0 < 0 ? 0 : y0;
        x1 = x1 > canvas_w ? canvas_w : x1;
        y1 = y1 > canvas_h ? canvas_h : y1;
        if (x1 <= x0 || y1 <= y0) {
            continue;
        }
        for (int y = y0; y < y1; y++) {
            const uint8_t *from =
                (const uint8_t *)screen_surface->pixels + (size_t)y * screen_surface->pitch;
            uint32_t *to = (uint32_t *)canvas_pixels + (size_t)y * canvas_w;
            for (int x = x0; x < x1; x++) {
                to[x] = rgba[from[x]];
            }
        }
        web_canvas_put(canvas_pixels, canvas_w, canvas_h, x0, y0, x1 - x0, y1 - y0);
    }
}

void SDL_UpdateRect(SDL_Surface *screen_surface, Sint32 x, Sint32 y, Uint32 w, Uint32 h) {
    if (screen_surface == NULL) {
        return;
    }
    // Four zeros mean the whole window, as gfx_present_whole and SDL_SetColors ask for it.
    if (x == 0 && y == 0 && w == 0 && h == 0) {
        w = (Uint32)screen_surface->w;
        h = (Uint32)screen_surface->h;
    }
    SDL_Rect rect = {(Sint16)x, (Sint16)y, (Uint16)w, (Uint16)h};
    SDL_UpdateRects(screen_surface, 1, &rect);
}

int SDL_ShowCursor(int toggle) {
    const int was = cursor_shown;
    // A negative toggle only asks for the state and leaves the page alone.
    if (toggle >= 0) {
        cursor_shown = toggle ? 1 : 0;
        web_cursor_show(cursor_shown);
    }
    return was;
}

void SDL_WM_SetCaption(const char *title, const char *icon) {
    (void)icon;
    if (title != NULL) {
        web_caption(title);
    }
}

// --------------------------------------------------------- files, BMP writer

SDL_RWops *SDL_AllocRW(void) {
    SDL_RWops *area = (SDL_RWops *)calloc(1, sizeof(SDL_RWops));
    if (area == NULL) {
        SDL_SetError("Out of memory");
    }
    return area;
}

void SDL_FreeRW(SDL_RWops *area) {
    free(area);
}

static int SDLCALL stdio_seek(SDL_RWops *context, int offset, int whence) {
    // Indexed by SDL's whence values, so stdio's constants need not have the same numbers. The
    // range test below has to come first in its condition, before the table is read.
    static const int whences[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (whence < RW_SEEK_SET || whence > RW_SEEK_END ||
        fseek(context->hidden.stdio.fp, offset, whences[whence]) != 0) {
        SDL_SetError("Error seeking in datastream");
        return -1;
    }
    return (int)ftell(context->hidden.stdio.fp);
}

// Like fread, it returns whole items and not bytes; a short count can mean the end of the file as
// well as an error.
static int SDLCALL stdio_read(SDL_RWops *context, void *to, int size, int count) {
    if (size <= 0 || count <= 0) {
        return 0;
    }
    return (int)fread(to, (size_t)size, (size_t)count, context->hidden.stdio.fp);
}

static int SDLCALL stdio_write(SDL_RWops *context, const void *from, int size, int count) {
    if (size <= 0 || count <= 0) {
        return 0;
    }
    const size_t written = fwrite(from, (size_t)size, (size_t)count, context->hidden.stdio.fp);
    if (written < (size_t)count) {
        SDL_SetError("Error writing to datastream");
    }
    return (int)written;
}

static int SDLCALL stdio_close(SDL_RWops *context) {
    // Without autoclose the file stays open and remains the caller's to close. The context itself
    // is freed either way and must not be used again.
    if (context->hidden.stdio.autoclose) {
        fclose(context->hidden.stdio.fp);
    }
    SDL_FreeRW(context);
    return 0;
}

SDL_RWops *SDL_RWFromFP(FILE *fp, int autoclose) {
    SDL_RWops *context = SDL_AllocRW();
    if (context != NULL) {
        context->seek = stdio_seek;
        context->read = stdio_read;
        context->write = stdio_write;
        context->close = stdio_close;
        context->hidden.stdio.autoclose = autoclose;
        context->hidden.stdio.fp = fp;
    }
    return context;
}

// Writes the low byte first whatever the machine's own order: 1078 in 4 bytes is 36 04 00 00.
static void put_le(uint8_t *p, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; i++) {
        p[i] = (uint8_t)(value >> (8 * i));
    }
}

// An 8-bit surface as SDL 1.2 writes it: the file and info headers, the
// whole palette, the rows from the bottom up, each padded to 4 bytes.
int SDL_SaveBMP_RW(SDL_Surface *surface, SDL_RWops *dst, int freedst) {
    int result = -1;
    if (surface != NULL && dst != NULL) {
        const SDL_Palette *palette = surface->format->palette;
        const int ncolors = palette->ncolors;
        // For a 320 by 200 picture with 256 colours, the rows take 320 bytes, the pixels start at
        // 14 + 40 + 1024 = 1078, and the file is 1078 + 64000 = 65078 bytes long.
        const uint32_t row_size = ((uint32_t)surface->w + 3) & ~3u;
        const uint32_t offset = 14 + 40 + 4 * (uint32_t)ncolors;
        const uint32_t image_size = row_size * (uint32_t)surface->h;
        // Fields not filled in below stay zero, among them the compression, where zero means plain
        // uncompressed rows.
        uint8_t header[54] = {'B', 'M'};
        put_le(header + 2, offset + image_size, 4);
        put_le(header + 10, offset, 4);
        put_le(header + 14, 40, 4);
        put_le(header + 18, (uint32_t)surface->w, 4);
        put_le(header + 22, (uint32_t)surface->h, 4);
        put_le(header + 26, 1, 2);
        put_le(header + 28, 8, 2);
        put_le(header + 34, image_size, 4);
        put_le(header + 46, (uint32_t)ncolors, 4);
        // Written as items of size 1, so the returned count is in bytes. Once a write fails, ok
        // stops all later ones and the code runs on to the single cleanup.
        bool ok = dst->write(dst, header, 1, 54) == 54;
        for (int i = 0; ok && i < ncolors; i++) {
            // BMP palette entries hold blue first and end in an unused byte.
            const uint8_t quad[4] = {palette->colors[i].b, palette->colors[i].g,
                                     palette->colors[i].r, 0};
            ok = dst->write(dst, quad, 1, 4) == 4;
        }
        // One row buffer serves all rows. It starts zeroed and only the width is copied in, so the
        // padding bytes in the file are always zero.
        uint8_t *row = (uint8_t *)calloc(row_size, 1);
        ok = ok && row != NULL;
        for (int y = surface->h - 1; ok && y >= 0; y--) {
            memcpy(row, (const uint8_t *)surface->pixels + (size_t)y * surface->pitch,
                   (size_t)surface->w);
            ok = dst->write(dst, row, 1, (int)row_size) == (int)row_size;
        }
        free(row);
        if (!ok) {
            SDL_SetError("Error writing to datastream");
        }
        result = ok ? 0 : -1;
    }
    // The stream is closed even when the writing failed or the surface was null, so a caller that
    // passes freedst must not touch it afterwards.
    if (freedst && dst != NULL) {
        dst->close(dst);
    }
    return result;
}
