// The present's enlargement at scales 2 to 4, each timed call by call
// against the memory traffic it cannot do without: the logical frame read
// once and the whole window surface written with memset. With the caches
// warm, and cold, as a frame in play finds them after the level, the view
// and the window update have passed through; cold, the floor misses the
// caches as the enlargement does, so that a machine whose memory is busy
// with other work slows both alike. And against SDL's own SDL_SoftStretch
// of the same frame, warm.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <benchmark/benchmark.h>

#include "bench.h"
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

int64_t timed_call(SDL_Surface *window, bool cold, void (*stage)(SDL_Surface *, int), int k) {
    draw_frame(window);
    if (cold) {
        bench_evict_caches();
    }
    const int64_t start = bench_now_ns();
    stage(window, k);
    benchmark::DoNotOptimize(window->pixels);
    benchmark::ClobberMemory();
    return bench_now_ns() - start;
}

void enlarge(SDL_Surface *window, int k) {
    gfx_enlarge(window, W, H, k);
}

void read_and_fill(SDL_Surface *window, int) {
    // The frame's rows as the enlargement finds them, in the window's
    // top-left corner.
    uint64_t sum = 0;
    for (int y = 0; y < H; y++) {
        const uint8_t *row = (const uint8_t *)window->pixels + (size_t)y * window->pitch;
        for (int x = 0; x < W; x += 8) {
            uint64_t word;
            memcpy(&word, row + x, sizeof word);
            sum += word;
        }
    }
    benchmark::DoNotOptimize(sum);
    memset(window->pixels, (int)(sum & 0xff), (size_t)window->pitch * window->h);
}

void enlargement_against_memset(benchmark::State &state, bool cold) {
    const int k = (int)state.range(0);
    SDL_Surface *window = make_surface(W * k, H * k);
    bench_interleaved(
        state, cold ? 100 : 2000, [&] { return timed_call(window, cold, enlarge, k); },
        [&] { return timed_call(window, cold, read_and_fill, k); });
    SDL_FreeSurface(window);
}

void BM_EnlargeWarm(benchmark::State &state) {
    enlargement_against_memset(state, false);
}

void BM_EnlargeCold(benchmark::State &state) {
    enlargement_against_memset(state, true);
}

// SDL_SoftStretch is the measured one here, the enlargement its peer.
void BM_SoftStretchVsEnlarge(benchmark::State &state) {
    const int k = (int)state.range(0);
    SDL_Surface *frame = make_surface(W, H);
    SDL_Surface *window = make_surface(W * k, H * k);
    SDL_Surface *stretched = make_surface(W * k, H * k);
    draw_frame(frame);
    bench_interleaved(
        state, 500,
        [&] {
            const int64_t start = bench_now_ns();
            SDL_SoftStretch(frame, NULL, stretched, NULL);
            benchmark::DoNotOptimize(stretched->pixels);
            benchmark::ClobberMemory();
            return bench_now_ns() - start;
        },
        [&] { return timed_call(window, false, enlarge, k); });
    SDL_FreeSurface(stretched);
    SDL_FreeSurface(window);
    SDL_FreeSurface(frame);
}

BENCHMARK(BM_EnlargeWarm)->DenseRange(2, 4)->Iterations(1);
BENCHMARK(BM_EnlargeCold)->DenseRange(2, 4)->Iterations(1);
BENCHMARK(BM_SoftStretchVsEnlarge)->DenseRange(2, 4)->Iterations(1);

} // namespace
