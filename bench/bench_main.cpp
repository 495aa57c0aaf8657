// The benchmarks' main. The game writes its traces, the level dump and its
// log to standard output; here that goes to /dev/null (as a player's
// terminal would take it, minus the terminal), while the benchmark report
// goes to the standard output the run was started with.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <ostream>

#include <ext/stdio_filebuf.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "bench.h"
#include "core.h"
#include "game.h"
#include "gfx.h"
#include "intro.h"
#include "maze.h"
#include "menu.h"

// Runs the registered benchmarks and keeps their report apart from whatever the game prints. main
// sets the real standard output aside before any benchmark runs, then unwinds the game's handlers
// at the end. Benchmarks that need the maze call bench_game_in_maze, which starts the game at most
// once per process and remembers the outcome. Timed figures pass through bench_interleaved, which
// collects pairs of times and hands them to bench_record_spread for the counters.
int64_t bench_now_ns() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The cast comes first so that the product is computed in 64 bits even where tv_sec is
    // narrower.
    return (int64_t)now.tv_sec * 1000000000 + now.tv_nsec;
}

// Picks the nearest rank without interpolating, from values already in ascending order. With 5
// values the 10th percentile is index 0 (0.9 cut down), the median index 2 and the 90th index 4;
// with 2 values the median is the upper one.
static double percentile(const std::vector<double> &sorted, double share) {
    if (sorted.empty()) {
        return 0;
    }
    const size_t at = (size_t)(share * (double)(sorted.size() - 1) + 0.5);
    return sorted[at < sorted.size() ? at : sorted.size() - 1];
}

// Sorts its own copy, so the caller's order is untouched.
void bench_record_spread(benchmark::State &state, const std::string &name,
                         std::vector<double> values) {
    std::sort(values.begin(), values.end());
    state.counters[name] = percentile(values, 0.5);
    state.counters[name + "_p10"] = percentile(values, 0.1);
    state.counters[name + "_p90"] = percentile(values, 0.9);
}

void bench_interleaved(benchmark::State &state, int samples, const bench_timed &measured,
                       const bench_timed &floor) {
    // A smoke run (VRNH_BENCH_SMOKE set) only shows that the figure can
    // be taken.
    const char *smoke = getenv("VRNH_BENCH_SMOKE");
    if (smoke != NULL && smoke[0] != '\0') {
        samples = 2;
    }
    // 300 samples give 31 unrecorded pairs, and a smoke run gives one.
    const int warm_up = samples / 10 + 1;
    std::vector<double> a, b, ratios;
    for (auto _ : state) {
        for (int i = -warm_up; i < samples; i++) {
            double ta, tb;
            // For negative odd i the remainder is -1, so comparing with 0 keeps the alternation
            // right through the warm-up.
            if (i % 2 == 0) {
                ta = (double)measured();
                tb = (double)floor();
            } else {
                tb = (double)floor();
                ta = (double)measured();
            }
            if (i >= 0) {
                a.push_back(ta);
                b.push_back(tb);
                // Taken pair by pair, so a slowdown that spans both calls largely cancels out. A
                // floor of 0 ns records a ratio of 0 instead of dividing by zero.
                ratios.push_back(tb > 0 ? ta / tb : 0);
            }
        }
    }
    bench_record_spread(state, "measured_ns", a);
    bench_record_spread(state, "floor_ns", b);
    bench_record_spread(state, "ratio", ratios);
}

void bench_evict_caches() {
    // Larger than the last-level cache of any machine this runs on.
    static std::vector<uint8_t> sweep((size_t)64 << 20);
    static uint8_t round = 0;
    round++;
    // One write in each 64 bytes touches a whole cache line of that size without visiting every
    // byte.
    for (size_t i = 0; i < sweep.size(); i += 64) {
        sweep[i] = (uint8_t)(sweep[i] + round);
    }
    // Together with the clobber below, this keeps the compiler from dropping stores whose results
    // nobody reads.
    benchmark::DoNotOptimize(sweep.data());
    benchmark::ClobberMemory();
}

static bool readable(const char *path) {
    return access(path, R_OK) == 0;
}

bool bench_game_in_maze(std::string *why) {
    // A failure is remembered too: later calls return the same answer and reason without trying
    // again.
    static int state = 0; // 0 not tried, 1 in the maze, -1 cannot
    static std::string reason;
    if (state == 0) {
        const char *display = getenv("DISPLAY");
        const char *driver = getenv("SDL_VIDEODRIVER");
        if (display == NULL || display[0] == '\0' || (driver != NULL && driver[0] != '\0')) {
            reason = "needs a real window: DISPLAY set and no SDL_VIDEODRIVER";
        } else {
            // Stops at the table's end mark or at the first unreadable picture, which is the one
            // the reason names.
            for (int i = 0; gfx_data_table[i].resource != RSC_UNKNOWN && reason.empty(); i++) {
                if (!readable(gfx_data_table[i].datafile)) {
                    reason = std::string("needs the pictures in the working directory: no ") +
                             gfx_data_table[i].datafile;
                }
            }
            if (reason.empty() && !readable("./data/maps/level0.map")) {
                reason = "needs ./data/maps in the working directory";
            }
        }
        if (reason.empty()) {
            static char arg0[] = "vrnh", arg1[] = "--scale", arg2[] = "4", arg3[] = "--skip-intro";
            static char *argv[] = {arg0, arg1, arg2, arg3, NULL};
            commandLine(3, argv);
            // The lock file of a copy that is playing stays alone.
            core_lock_dir = ".";
            core_hand_down_tables();
            reset_game_handler_stack();
            // The root goes in first, at the bottom, where main's unwinding expects to find it
            // last.
            push_game_handler(GHANDLER_ROOT);
            push_game_handler(GHANDLER_MENU);
            timers_unlock();
            menu_enter_the_game();
            state = get_current_game_handler() == GHANDLER_MAZE ? 1 : -1;
            if (state < 0) {
                reason = "the menu did not lead into the maze";
            }
        } else {
            state = -1;
        }
    }
    *why = reason;
    return state > 0;
}

int main(int argc, char **argv) {
    fflush(stdout);
    // Duplicated before freopen, which closes the original descriptor.
    const int report_fd = dup(STDOUT_FILENO);
    if (report_fd < 0 || freopen("/dev/null", "w", stdout) == NULL) {
        perror("vrnh_bench: cannot set standard output aside");
        return 1;
    }
    // The buffer owns report_fd and closes it when destroyed; it is declared before the stream so
    // that it outlives it.
    __gnu_cxx::stdio_filebuf<char> report_buffer(report_fd, std::ios::out);
    std::ostream report(&report_buffer);

    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows, so anything left over is an error.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    // Colour is used only when the report goes to a terminal; the tabular layout is kept either
    // way.
    benchmark::ConsoleReporter console(isatty(report_fd) ? benchmark::ConsoleReporter::OO_Defaults
                                                         : benchmark::ConsoleReporter::OO_Tabular);
    console.SetOutputStream(&report);
    console.SetErrorStream(&report);
    benchmark::RunSpecifiedBenchmarks(&console);
    benchmark::Shutdown();
    // Written out before the teardown below runs.
    report.flush();
    // Whatever the game started ends through its own teardown.
    if (game_handler_stack_pointer > 0) {
        while (get_current_game_handler() != GHANDLER_ROOT) {
            pop_game_handler();
        }
        pop_game_handler();
    }
    return 0;
}
