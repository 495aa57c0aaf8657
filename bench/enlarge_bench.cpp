// The present's enlargement against what bounds it: a memset of the whole
// window surface (the write floor), the plain store pattern (one store of
// v repeated per block row), and SDL's own SDL_SoftStretch of the same
// frame onto a surface of the window's size. Prints the ratios at the end.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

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

// Keeps the time per iteration of every run for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> ns_per_iteration;

    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                ns_per_iteration[run.benchmark_name()] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) *
                    1e9;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

void print_ratios(const RatioReporter &reporter) {
    printf("\nenlargement time as a multiple of each reference (lower is better)\n");
    printf("%5s %12s %12s %12s %14s\n", "scale", "enlarge", "/ memset", "/ stores",
           "/ SoftStretch");
    for (int k = 2; k <= 4; k++) {
        auto time = [&](const char *name) {
            auto it = reporter.ns_per_iteration.find(std::string(name) + "/" + std::to_string(k));
            return it == reporter.ns_per_iteration.end() ? 0.0 : it->second;
        };
        double enlarge = time("BM_Enlarge");
        double floor = time("BM_Memset");
        double stores = time("BM_StorePattern");
        double stretch = time("BM_SoftStretch");
        if (enlarge == 0 || floor == 0 || stores == 0 || stretch == 0) {
            continue;
        }
        printf("%5d %9.1f us %12.2f %12.2f %14.2f\n", k, enlarge / 1000, enlarge / floor,
               enlarge / stores, enlarge / stretch);
    }
}

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    print_ratios(reporter);
    return 0;
}
