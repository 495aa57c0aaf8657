// The maze scene in a real window at scale 4: one whole repaint against
// the window update alone, and the time from a key press to the repainted
// frame on the window while the main loop runs at a given rate.
#include <atomic>
#include <random>
#include <thread>

#include <benchmark/benchmark.h>
#include <time.h>

#include "bench.h"
#include "core.h"
#include "gfx.h"
#include "maze.h"

namespace {

bool in_maze_or_skip(benchmark::State &state) {
    std::string why;
    if (!bench_game_in_maze(&why)) {
        state.SkipWithError(why.c_str());
        return false;
    }
    return true;
}

// View, keypad, enlargement and window update, with the trace and the
// level dump the game prints on every maze repaint.
void BM_MazeRepaint(benchmark::State &state) {
    if (!in_maze_or_skip(state)) {
        return;
    }
    for (auto _ : state) {
        redraw = true;
        gfx_draw_screen();
    }
}

void BM_WindowUpdate(benchmark::State &state) {
    if (!in_maze_or_skip(state)) {
        return;
    }
    for (auto _ : state) {
        SDL_UpdateRect(screen, 0, 0, 0, 0);
    }
}

void sleep_ns(int64_t ns) {
    struct timespec pause = {(time_t)(ns / 1000000000), (long)(ns % 1000000000)};
    nanosleep(&pause, NULL);
}

// A key as SDL would deliver it: the key-state table written, then the
// event queued (SDL_PushEvent leaves the table alone).
void push_key(SDLKey key, bool down) {
    SDL_GetKeyState(NULL)[key] = down ? 1 : 0;
    SDL_SetModState(KMOD_NONE);
    SDL_Event event = {};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.type = event.type;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    SDL_PushEvent(&event);
}

// The main loop's own passes at the rate; each sample presses "turn left"
// from another thread at a random moment of a pass, as the X server
// would, and ends when the pass that took it has updated the window.
// Then the keypad goes dark and the key is released, unmeasured.
void BM_KeyToFrame(benchmark::State &state) {
    if (!in_maze_or_skip(state)) {
        return;
    }
    const int rate = (int)state.range(0);
    set_framerate(&FPS_sync, rate);
    const int64_t period_ns = 1000000000 / rate;
    core_loop_state loop;
    core_loop_begin(&loop);
    core_loop_pass(&loop);
    std::mt19937 random(9);
    std::uniform_int_distribution<int64_t> moment(0, period_ns - 1);
    double worst_ns = 0;
    for (auto _ : state) {
        std::atomic<int64_t> pressed{0};
        const int64_t delay = moment(random);
        std::thread presser([&] {
            sleep_ns(delay);
            SDL_GetKeyState(NULL)[SDLK_KP4] = 1;
            pressed = bench_now_ns();
            push_key(SDLK_KP4, true);
        });
        do {
            core_loop_pass(&loop);
        } while (!loop.new_IO_event);
        presser.join();
        const double latency = (double)(bench_last_update_ns - pressed.load());
        state.SetIterationTime(latency / 1e9);
        if (latency > worst_ns) {
            worst_ns = latency;
        }
        while (keypad_set != CMOTION_STANDING || keypad_old != CMOTION_STANDING) {
            core_loop_pass(&loop);
        }
        push_key(SDLK_KP4, false);
        core_loop_pass(&loop);
    }
    state.counters["worst_ns"] = worst_ns;
    state.counters["period_ns"] = (double)period_ns;
    set_framerate(&FPS_sync, video_options.FPS);
}

BENCHMARK(BM_MazeRepaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WindowUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyToFrame)->Arg(20)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
