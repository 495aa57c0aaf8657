// The maze scene in a real window at scale 4, each figure timed call by
// call against its floor in the same process: a repaint after a turn
// against one update of the whole window; the presents of one key press
// (the turn, then the arrow going dark) against full-window presents of
// the same two frames; and a repaint with a level of 1024 by 1024 squares
// against the same repaint with the played level.
#include <vector>

#include <benchmark/benchmark.h>

#include "bench.h"
#include "compose.h"
#include "core.h"
#include "gfx.h"
#include "maze.h"
#include "maze_keys.h"

namespace {

bool in_maze_or_skip(benchmark::State &state) {
    std::string why;
    if (!bench_game_in_maze(&why)) {
        state.SkipWithError(why.c_str());
        return false;
    }
    return true;
}

// The frame of the maze as gfx_draw_screen composes it, not presented.
void compose_maze() {
    gfx_clear_frame();
    gfx_scene_display();
    redraw = false;
}

int64_t timed(void (*call)()) {
    const int64_t start = bench_now_ns();
    call();
    return bench_now_ns() - start;
}

// Turn left (the view and the lit arrow change), then repaint as the main
// loop does; then the arrow goes dark, untimed.
int64_t repaint_after_turn() {
    test_maze_key(SDLK_KP4);
    const int64_t ns = timed(gfx_draw_screen);
    maze_event_handler(NULL);
    gfx_draw_screen();
    maze_event_handler(NULL);
    return ns;
}

int64_t full_window_update() {
    const int64_t start = bench_now_ns();
    SDL_UpdateRect(screen, 0, 0, 0, 0);
    return bench_now_ns() - start;
}

void BM_RepaintVsWindowUpdate(benchmark::State &state) {
    if (!in_maze_or_skip(state)) {
        return;
    }
    bench_interleaved(state, 300, repaint_after_turn, full_window_update);
}

// The two presents of one key press, each frame composed untimed.
int64_t key_press_presents(void (*present)()) {
    test_maze_key(SDLK_KP4);
    compose_maze();
    int64_t ns = timed(present);
    maze_event_handler(NULL);
    compose_maze();
    ns += timed(present);
    maze_event_handler(NULL);
    return ns;
}

void BM_KeyPressPresents(benchmark::State &state) {
    if (!in_maze_or_skip(state)) {
        return;
    }
    bench_interleaved(
        state, 300, [] { return key_press_presents(gfx_flush); },
        [] { return key_press_presents(gfx_flush_full); });
}

// A level of side by side squares tiling the played one, plan and element
// records alike (the records are shared, never freed through it).
struct tiled_level {
    map level;
    std::vector<map_element> tiles;
    std::vector<void *> elements;
};

void tile_level(tiled_level *big, const map *plan, int side) {
    big->level = *plan;
    big->level.xsize = side;
    big->level.ysize = side;
    big->tiles.resize((size_t)side * side);
    big->elements.resize((size_t)side * side);
    for (int y = 0; y < side; y++) {
        for (int x = 0; x < side; x++) {
            const int from = (y % plan->ysize) * plan->xsize + x % plan->xsize;
            big->tiles[(size_t)y * side + x] = plan->tiles[from];
            big->elements[(size_t)y * side + x] = plan->elements[from];
        }
    }
    big->level.tiles = big->tiles.data();
    big->level.elements = big->elements.data();
}

void BM_RepaintLargeLevel(benchmark::State &state) {
    if (!in_maze_or_skip(state)) {
        return;
    }
    map *played = team.map;
    static tiled_level big;
    tile_level(&big, played, (int)state.range(0));
    bench_interleaved(
        state, 200,
        [&] {
            team.map = &big.level;
            const int64_t ns = repaint_after_turn();
            team.map = played;
            return ns;
        },
        repaint_after_turn);
    team.map = played;
    state.counters["period_ns"] = 1e9 / 200;
}

BENCHMARK(BM_RepaintVsWindowUpdate)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyPressPresents)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintLargeLevel)->Arg(1024)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
