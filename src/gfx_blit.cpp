// The one drawing primitive: clipped copies onto the screen, and the
// present that enlarges the logical corner in place and updates the window.
#include <cstring>

#include "gfx.h"

void gfx_blit(SDL_Surface *source, uint32_t src_x, uint32_t src_y, uint32_t src_w, uint32_t src_h,
              SDL_Surface *target, uint32_t tgt_x, uint32_t tgt_y) {
    SDL_Rect src_rect = {(Sint16)src_x, (Sint16)src_y, (Uint16)src_w, (Uint16)src_h};
    SDL_Rect tgt_rect = {(Sint16)tgt_x, (Sint16)tgt_y, (Uint16)src_w, (Uint16)src_h};

    bool presenting = source == screen && target == shadow;
    if (!presenting) {
        SDL_BlitSurface(source, &src_rect, target, &tgt_rect);
    }
    if (target != shadow) {
        return;
    }

    int k = 1;
    if (video_options.scale >= 2 && video_options.scale <= 4) {
        k = video_options.scale;
        gfx_enlarge(screen, video_options.width, video_options.height, k);
    }
    SDL_UpdateRect(screen, tgt_x, tgt_y, k * tgt_rect.w, k * tgt_rect.h);
}

void gfx_enlarge(SDL_Surface *surface, int width, int height, int k) {
    if (k < 2 || k > 4) {
        return;
    }
    bool locked = SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) == 0;
    uint8_t *base = (uint8_t *)surface->pixels;
    const int pitch = surface->pitch;
    // Last logical pixel first: every block lies at or after the pixel it
    // comes from, and every pixel still to be read lies before it.
    for (int y = height - 1; y >= 0; y--) {
        const uint8_t *row = base + y * pitch;
        for (int x = width - 1; x >= 0; x--) {
            uint8_t v = row[x];
            for (int r = 0; r < k; r++) {
                memset(base + (k * y + r) * pitch + k * x, v, k);
            }
        }
    }
    if (locked) {
        SDL_UnlockSurface(surface);
    }
}

uint8_t gfx_get_pixel(SDL_Surface *surface, int x, int y) {
    const uint8_t *pixels = (const uint8_t *)surface->pixels;
    return pixels[(y * surface->w + x) * surface->format->BytesPerPixel];
}

void gfx_set_pixel(SDL_Surface *surface, int x, int y, uint8_t color) {
    uint8_t *pixels = (uint8_t *)surface->pixels;
    pixels[(y * surface->w + x) * surface->format->BytesPerPixel] = color;
}
