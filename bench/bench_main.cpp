// The benchmarks' main. The game writes its traces, the level dump and its
// log to standard output; here that goes to /dev/null (as a player's
// terminal would take it, minus the terminal), while the benchmark report
// goes to the standard output the run was started with.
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

int64_t bench_now_ns() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * 1000000000 + now.tv_nsec;
}

volatile int64_t bench_last_update_ns = 0;

// The link wraps the game's window updates (-Wl,--wrap=SDL_UpdateRect), so
// a benchmark can tell when a frame has reached the window.
extern "C" void __real_SDL_UpdateRect(SDL_Surface *surface, Sint32 x, Sint32 y, Uint32 w, Uint32 h);
extern "C" void __wrap_SDL_UpdateRect(SDL_Surface *surface, Sint32 x, Sint32 y, Uint32 w,
                                      Uint32 h) {
    __real_SDL_UpdateRect(surface, x, y, w, h);
    bench_last_update_ns = bench_now_ns();
}

static bool readable(const char *path) {
    return access(path, R_OK) == 0;
}

bool bench_game_in_maze(std::string *why) {
    static int state = 0; // 0 not tried, 1 in the maze, -1 cannot
    static std::string reason;
    if (state == 0) {
        const char *display = getenv("DISPLAY");
        const char *driver = getenv("SDL_VIDEODRIVER");
        if (display == NULL || display[0] == '\0' || (driver != NULL && driver[0] != '\0')) {
            reason = "needs a real window: DISPLAY set and no SDL_VIDEODRIVER";
        } else {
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
            reset_game_handler_stack();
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
    const int report_fd = dup(STDOUT_FILENO);
    if (report_fd < 0 || freopen("/dev/null", "w", stdout) == NULL) {
        perror("vrnh_bench: cannot set standard output aside");
        return 1;
    }
    __gnu_cxx::stdio_filebuf<char> report_buffer(report_fd, std::ios::out);
    std::ostream report(&report_buffer);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::ConsoleReporter console(isatty(report_fd) ? benchmark::ConsoleReporter::OO_Defaults
                                                         : benchmark::ConsoleReporter::OO_Tabular);
    console.SetOutputStream(&report);
    console.SetErrorStream(&report);
    benchmark::RunSpecifiedBenchmarks(&console);
    benchmark::Shutdown();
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
