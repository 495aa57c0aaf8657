// What the benchmarks of the game share: the clock, the game started up to
// its maze in a real window, and the timing of a figure against its floor.
#ifndef VRNH_BENCH_H
#define VRNH_BENCH_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

// Nanoseconds on the monotonic clock.
int64_t bench_now_ns();

// Starts the game once, as its main does, and enters the maze from the
// menu: a window of scale 4, the pictures and levels of the working
// directory. False with the reason when it cannot (no display, no data).
bool bench_game_in_maze(std::string *why);

// A timed call: does its work and gives the nanoseconds of the part that
// counts (set-up and clean-up around it stay out).
typedef std::function<int64_t()> bench_timed;

// Times `measured` and `floor` alternately, call by call, `samples` pairs
// after a few unrecorded ones, the order swapped from pair to pair so that
// neither always runs with the other's cache. Records in the benchmark's
// counters the median of each ("measured_ns", "floor_ns") and of the
// pairs' ratios ("ratio"), each with its 10th and 90th percentiles
// ("ratio_p10", "ratio_p90" and so on): the spread.
void bench_interleaved(benchmark::State &state, int samples, const bench_timed &measured,
                       const bench_timed &floor);

// The median and the 10th and 90th percentiles of `values`, recorded as
// counters name, name_p10, name_p90.
void bench_record_spread(benchmark::State &state, const std::string &name,
                         std::vector<double> values);

// Reads and writes enough memory to push what a call used out of the
// caches: the cold start of a frame in play.
void bench_evict_caches();

#endif
