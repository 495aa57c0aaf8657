// The page's check of a shared pair (web/vrnh.js): the levels the page
// wrote where the game reads them, checked as `vrnh-map check` checks a
// pair, before the game starts. Its report goes to a file for the page to
// show; the game's own progress lines stay out of the log.
#include <cstdio>

#include <emscripten.h>

#include "level_tools.h"

extern "C" EMSCRIPTEN_KEEPALIVE int vrnh_check_levels(const char *report_path) {
    FILE *report = fopen(report_path, "w");
    if (report == NULL) {
        return -1;
    }
    const int32_t verbose = log_options.verbose;
    log_options.verbose = 0;
    const int problems =
        level_check_files(report, "./data/maps/level0.map", "./data/maps/level1.map");
    log_options.verbose = verbose;
    fclose(report);
    return problems;
}
