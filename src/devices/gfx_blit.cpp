// The one drawing primitive, clipped copies onto the screen, and the
// enlargement of the logical corner in place that every present does.
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <tmmintrin.h>
#endif

#include "gfx.h"

// Whether SDL would copy `source` onto `target` byte for byte: 8 bits on
// both sides, no colour key or alpha, the same colours (SDL's own test for
// an identity map), plain memory that needs no lock.
static bool gfx_is_plain_copy(const SDL_Surface *source, const SDL_Surface *target) {
    if (source == NULL || target == NULL || source == target) {
        return false;
    }
    const SDL_PixelFormat *from = source->format, *to = target->format;
    if (from->BitsPerPixel != 8 || to->BitsPerPixel != 8 || from->palette == NULL ||
        to->palette == NULL || (source->flags & (SDL_SRCCOLORKEY | SDL_SRCALPHA)) ||
        SDL_MUSTLOCK(source) || SDL_MUSTLOCK(target)) {
        return false;
    }
    return gfx_same_colours(from->palette, to->palette);
}

bool gfx_same_colours(const SDL_Palette *from, const SDL_Palette *to) {
    return from->ncolors <= to->ncolors &&
           memcmp(from->colors, to->colors, sizeof(SDL_Color) * (size_t)from->ncolors) == 0;
}

bool gfx_clip_blit(const SDL_Surface *source, SDL_Rect *src_rect, const SDL_Surface *target,
                   SDL_Rect *tgt_rect) {
    int x = src_rect->x, y = src_rect->y, w = src_rect->w, h = src_rect->h;
    int tx = tgt_rect->x, ty = tgt_rect->y;
    if (x < 0) {
        w += x;
        tx -= x;
        x = 0;
    }
    if (w > source->w - x) {
        w = source->w - x;
    }
    if (y < 0) {
        h += y;
        ty -= y;
        y = 0;
    }
    if (h > source->h - y) {
        h = source->h - y;
    }
    const SDL_Rect &clip = target->clip_rect;
    int d = clip.x - tx;
    if (d > 0) {
        w -= d;
        tx += d;
        x += d;
    }
    d = tx + w - clip.x - clip.w;
    if (d > 0) {
        w -= d;
    }
    d = clip.y - ty;
    if (d > 0) {
        h -= d;
        ty += d;
        y += d;
    }
    d = ty + h - clip.y - clip.h;
    if (d > 0) {
        h -= d;
    }
    tgt_rect->x = (Sint16)tx;
    tgt_rect->y = (Sint16)ty;
    if (w <= 0 || h <= 0) {
        tgt_rect->w = tgt_rect->h = 0;
        return false;
    }
    tgt_rect->w = (Uint16)w;
    tgt_rect->h = (Uint16)h;
    src_rect->x = (Sint16)x;
    src_rect->y = (Sint16)y;
    src_rect->w = (Uint16)w;
    src_rect->h = (Uint16)h;
    return true;
}

// SDL_BlitSurface for a plain copy, with its clipping to the source and to
// the target's clip rectangle and its update of `tgt_rect` to what was
// drawn. SDL 1.2 copies such rows with non-temporal stores, which cost a
// great deal per row on some machines; the opaque pieces, the keypad and
// the full-screen pictures take this way.
static void gfx_plain_copy(SDL_Surface *source, const SDL_Rect *src_rect, SDL_Surface *target,
                           SDL_Rect *tgt_rect) {
    SDL_Rect part = *src_rect;
    if (!gfx_clip_blit(source, &part, target, tgt_rect)) {
        return;
    }
    const int x = part.x, y = part.y, w = part.w, h = part.h, tx = tgt_rect->x, ty = tgt_rect->y;
    const uint8_t *from = (const uint8_t *)source->pixels + (size_t)y * source->pitch + x;
    uint8_t *to = (uint8_t *)target->pixels + (size_t)ty * target->pitch + tx;
    for (int row = 0; row < h; row++) {
        memcpy(to, from, (size_t)w);
        from += source->pitch;
        to += target->pitch;
    }
}

void gfx_blit(SDL_Surface *source, uint32_t src_x, uint32_t src_y, uint32_t src_w, uint32_t src_h,
              SDL_Surface *target, uint32_t tgt_x, uint32_t tgt_y) {
    SDL_Rect src_rect = {(Sint16)src_x, (Sint16)src_y, (Uint16)src_w, (Uint16)src_h};
    SDL_Rect tgt_rect = {(Sint16)tgt_x, (Sint16)tgt_y, (Uint16)src_w, (Uint16)src_h};

    if (gfx_is_plain_copy(source, target)) {
        gfx_plain_copy(source, &src_rect, target, &tgt_rect);
    } else {
        SDL_BlitSurface(source, &src_rect, target, &tgt_rect);
    }
}

// One logical row `src` of n pixels widened k times into the window row
// `dst`; the two never overlap. Sixteen pixels at a time with the vector
// unit where there is one (SSE2 is part of every x86-64 processor; the
// three-times shuffle needs SSSE3, checked at run time), the rest of the
// row and every other processor one pixel at a time. The intrinsics build
// with every GCC and clang we support, unlike the compilers' own generic
// vector shuffles.
static void enlarge_row_bytes(uint8_t *dst, const uint8_t *src, int n, int k) {
    for (int x = 0; x < n; x++, dst += k) {
        memset(dst, src[x], (size_t)k);
    }
}

#if defined(__SSE2__)
static __m128i load_vector(const uint8_t *p) {
    return _mm_loadu_si128((const __m128i *)p);
}

static void store_vector(uint8_t *p, __m128i v) {
    _mm_storeu_si128((__m128i *)p, v);
}

static void enlarge_row_2(uint8_t *dst, const uint8_t *src, int n) {
    int x = 0;
    for (; x + 16 <= n; x += 16, dst += 32) {
        __m128i v = load_vector(src + x);
        // Each byte twice: the low and the high half of v, interleaved with
        // themselves.
        store_vector(dst, _mm_unpacklo_epi8(v, v));
        store_vector(dst + 16, _mm_unpackhi_epi8(v, v));
    }
    enlarge_row_bytes(dst, src + x, n - x, 2);
}

static void enlarge_row_4(uint8_t *dst, const uint8_t *src, int n) {
    int x = 0;
    for (; x + 16 <= n; x += 16, dst += 64) {
        __m128i v = load_vector(src + x);
        __m128i low = _mm_unpacklo_epi8(v, v), high = _mm_unpackhi_epi8(v, v);
        store_vector(dst, _mm_unpacklo_epi16(low, low));
        store_vector(dst + 16, _mm_unpackhi_epi16(low, low));
        store_vector(dst + 32, _mm_unpacklo_epi16(high, high));
        store_vector(dst + 48, _mm_unpackhi_epi16(high, high));
    }
    enlarge_row_bytes(dst, src + x, n - x, 4);
}

// Which source byte each of the 48 bytes of three widened vectors takes.
alignas(16) static const uint8_t enlarge_3_picks[3][16] = {
    {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5},
    {5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10},
    {10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15},
};

__attribute__((target("ssse3"))) static void enlarge_row_3_shuffle(uint8_t *dst, const uint8_t *src,
                                                                   int n) {
    const __m128i pick0 = _mm_load_si128((const __m128i *)enlarge_3_picks[0]);
    const __m128i pick1 = _mm_load_si128((const __m128i *)enlarge_3_picks[1]);
    const __m128i pick2 = _mm_load_si128((const __m128i *)enlarge_3_picks[2]);
    int x = 0;
    for (; x + 16 <= n; x += 16, dst += 48) {
        __m128i v = load_vector(src + x);
        store_vector(dst, _mm_shuffle_epi8(v, pick0));
        store_vector(dst + 16, _mm_shuffle_epi8(v, pick1));
        store_vector(dst + 32, _mm_shuffle_epi8(v, pick2));
    }
    enlarge_row_bytes(dst, src + x, n - x, 3);
}
#else
static void enlarge_row_2(uint8_t *dst, const uint8_t *src, int n) {
    enlarge_row_bytes(dst, src, n, 2);
}

static void enlarge_row_4(uint8_t *dst, const uint8_t *src, int n) {
    enlarge_row_bytes(dst, src, n, 4);
}
#endif

// Without the shuffle each pixel is stored as four bytes, the fourth
// overwritten by the next pixel.
static void enlarge_row_3_words(uint8_t *dst, const uint8_t *src, int n) {
    int x = 0;
    for (; x + 1 < n; x++, dst += 3) {
        uint32_t t = src[x] * 0x010101u;
        memcpy(dst, &t, 4);
    }
    enlarge_row_bytes(dst, src + x, n - x, 3);
}

static void enlarge_row_3(uint8_t *dst, const uint8_t *src, int n) {
#if defined(__SSE2__)
    static const bool shuffle = __builtin_cpu_supports("ssse3");
    if (shuffle) {
        enlarge_row_3_shuffle(dst, src, n);
        return;
    }
#endif
    enlarge_row_3_words(dst, src, n);
}

void gfx_enlarge(SDL_Surface *surface, int width, int height, int k) {
    if (k < 2 || k > 4) {
        return;
    }
    // Never write past the surface, whatever size SDL granted.
    const int pitch = surface->pitch;
    if (width > pitch / k) {
        width = pitch / k;
    }
    if (height > surface->h / k) {
        height = surface->h / k;
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
        return;
    }
    void (*const enlarge_row)(uint8_t *, const uint8_t *, int) = k == 2   ? enlarge_row_2
                                                                 : k == 3 ? enlarge_row_3
                                                                          : enlarge_row_4;
    uint8_t *base = (uint8_t *)surface->pixels;
    const size_t row_bytes = (size_t)k * width;
    // Last logical row first: its window rows k*y .. k*y+k-1 lie at or
    // below it, and every row still to be read lies above them. The row is
    // widened into the block's last window row, which is always below the
    // logical row (even for y = 0), then copied to the others.
    for (int y = height - 1; y >= 0; y--) {
        uint8_t *last = base + (size_t)(k * y + k - 1) * pitch;
        enlarge_row(last, base + (size_t)y * pitch, width);
        for (int r = 0; r < k - 1; r++) {
            memcpy(base + (size_t)(k * y + r) * pitch, last, row_bytes);
        }
    }
    if (SDL_MUSTLOCK(surface)) {
        SDL_UnlockSurface(surface);
    }
}

// Rows go by the surface's pitch: it equals the width for every window the
// game opens, and stays right for a surface whose rows are padded.
static size_t pixel_offset(const SDL_Surface *surface, int x, int y) {
    return (size_t)y * surface->pitch + (size_t)x * surface->format->BytesPerPixel;
}

uint8_t gfx_get_pixel(SDL_Surface *surface, int x, int y) {
    return ((const uint8_t *)surface->pixels)[pixel_offset(surface, x, y)];
}

void gfx_set_pixel(SDL_Surface *surface, int x, int y, uint8_t color) {
    ((uint8_t *)surface->pixels)[pixel_offset(surface, x, y)] = color;
}
