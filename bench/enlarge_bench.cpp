// The present's enlargement against what bounds it: a memset of the whole
// window surface (the write floor), the plain store pattern (one store of
// v repeated per block row), and SDL's own SDL_SoftStretch of the same
// frame onto a surface of the window's size. bench/run_bench.py puts the
// ratios in its table.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <benchmark/benchmark.h>

#include "gfx.h"

namespace {

constexpr int W = 320;
constexpr int H = 200;

SDL_Surface *make_surface(int w, int h) {
    SDL_Surface *s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 8, 0, 0, 0, 0);
    if (s == NULL) {
        fprintf(stderr, "cannot create a %dx%d surface: %s\n", w, h, SDL_GetError());
        exit(1);
    }
    return s;
}

// A frame with some structure, so no stage can shortcut on constant data.
void draw_frame(SDL_Surface *s) {
    uint8_t *p = (uint8_t *)s->pixels;
    for (int y = 0; y < H; y++) {
        for (int x = 0; x < W; x++) {
            p[y * s->pitch + x] = (uint8_t)(x * 7 + y * 13 + (x ^ y));
        }
    }
}

// The store pattern, back to front: k = 2 one 16-bit store, k = 3 one
// 16-bit and one byte store, k = 4 one 32-bit store per block row.
void store_pattern(SDL_Surface *s, int k) {
    uint8_t *base = (uint8_t *)s->pixels;
    const int line = s->pitch;
    for (int y = H - 1; y >= 0; y--) {
        for (int x = W - 1; x >= 0; x--) {
            uint8_t v = base[y * line + x];
            uint16_t v2 = (uint16_t)(v * 0x0101u);
            uint32_t v4 = v * 0x01010101u;
            for (int r = 0; r < k; r++) {
                uint8_t *block = base + (k * y + r) * line + k * x;
                if (k == 2) {
                    memcpy(block, &v2, 2);
                } else if (k == 3) {
                    memcpy(block, &v2, 2);
                    block[2] = v;
                } else {
                    memcpy(block, &v4, 4);
                }
            }
        }
    }
}

// Times `stage` rewriting a window surface of scale k in place.
void time_in_place(benchmark::State &state, void (*stage)(SDL_Surface *, int)) {
    const int k = (int)state.range(0);
    SDL_Surface *window = make_surface(W * k, H * k);
    draw_frame(window);
    for (auto _ : state) {
        stage(window, k);
        benchmark::DoNotOptimize(window->pixels);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)window->pitch * window->h);
    SDL_FreeSurface(window);
}

void BM_Enlarge(benchmark::State &state) {
    time_in_place(state, [](SDL_Surface *window, int k) { gfx_enlarge(window, W, H, k); });
}

void BM_StorePattern(benchmark::State &state) {
    time_in_place(state, store_pattern);
}

void BM_Memset(benchmark::State &state) {
    time_in_place(state, [](SDL_Surface *window, int) {
        static int v = 0;
        memset(window->pixels, v++ & 0xff, (size_t)window->pitch * window->h);
    });
}

void BM_SoftStretch(benchmark::State &state) {
    const int k = (int)state.range(0);
    SDL_Surface *frame = make_surface(W, H);
    SDL_Surface *window = make_surface(W * k, H * k);
    draw_frame(frame);
    for (auto _ : state) {
        SDL_SoftStretch(frame, NULL, window, NULL);
        benchmark::DoNotOptimize(window->pixels);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)window->pitch * window->h);
    SDL_FreeSurface(window);
    SDL_FreeSurface(frame);
}

BENCHMARK(BM_Enlarge)->DenseRange(2, 4);
BENCHMARK(BM_StorePattern)->DenseRange(2, 4);
BENCHMARK(BM_Memset)->DenseRange(2, 4);
BENCHMARK(BM_SoftStretch)->DenseRange(2, 4);

} // namespace
