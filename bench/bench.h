// What the benchmarks of the game share: the moment of the last window
// update, and the game started up to its maze in a real window.
#ifndef VRNH_BENCH_H
#define VRNH_BENCH_H

#include <cstdint>
#include <string>

// Nanoseconds on the monotonic clock.
int64_t bench_now_ns();

// When the last SDL_UpdateRect of the game returned (the bench binary
// wraps it).
extern volatile int64_t bench_last_update_ns;

// Starts the game once, as its main does, and enters the maze from the
// menu: a window of scale 4, the pictures and levels of the working
// directory. False with the reason when it cannot (no display, no data).
bool bench_game_in_maze(std::string *why);

#endif
