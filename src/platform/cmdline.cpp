// The command line: the defaults of the option records, then the switches
// applied left to right.
#include "cmdline.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include <SDL/SDL.h>

app_options_set app_options = APP_OPTIONS_DEFAULTS;
video_options_set video_options = VIDEO_OPTIONS_DEFAULTS;

static const char *const CORE_MODULE = "core";

// The texts printed by "--help" and "--version".
static const char *const HELP_TEXT =
    "switches: --fullscreen --doublebuf --scale n --smooth-scaling --check-focus --fps n "
    "--skip-intro --modern-keys --verbose --help --version\n"
    "defaults: --scale 1\n";
static const char *const VERSION_TEXT = "Vornhelm - BeOS Edition (vrnh) 0.0.0a (200209031857)\n";

const cmdline_switch cmdline_switches[] = {
    {"--scale", &video_options.scale, 0, VIDEO_SCALE_MIN, VIDEO_SCALE_MAX,
     "unauthorized value for scale (%d<=n<=%d)\n", true},
    {"--fps", &video_options.FPS, 0, VIDEO_FPS_MIN, VIDEO_FPS_MAX,
     "unauthorized value for fps (%d<=n<=%d)\n", true},
    {"--fullscreen", &video_options.SDL_flags, (int32_t)SDL_FULLSCREEN, 0, 0, NULL, true},
    {"--doublebuf", &video_options.SDL_flags, (int32_t)SDL_DOUBLEBUF, 0, 0, NULL, true},
    {"--skip-intro", &app_options.skip_intro, 1, 0, 0, NULL, true},
    {"--check-focus", &app_options.freeze_when_no_focus, 1, 0, 0, NULL, true},
    {"--nosound", &app_options.nosound, 1, 0, 0, NULL, true},
    {"--smooth-scaling", &video_options.smooth_scaling, 1, 0, 0, NULL, true},
    {"--modern-keys", &app_options.modern_keys, 1, 0, 0, NULL, true},
    {"--verbose", &log_options.verbose, 1, 0, 0, NULL, false},
    {NULL, NULL, 0, 0, 0, NULL, false},
};
static_assert(sizeof cmdline_switches / sizeof cmdline_switches[0] == CMDLINE_RECORDED_COUNT + 2,
              "the recorded switches, --verbose and the end");

// Formats a message of ours with one outside text as its argument and
// appends a line end.
static void format_with_line_end(char *buffer, const char *msg, const char *arg) {
    snprintf(buffer, UTIL_TEXT_SIZE - 1, msg, arg);
    strcat(buffer, "\n");
}

void commandLine_error(const char *msg, const char *arg) {
    char tmp[UTIL_TEXT_SIZE];
    format_with_line_end(tmp, msg, arg);
    fatal(CORE_MODULE, tmp);
}

void missing_argument(const char *arg) {
    commandLine_error("%s misses at least argument, try --help", arg);
}

// Reads a switch's value as strtol does in base 10 (leading blanks and a
// sign accepted, reading stops at the first non-digit, no digits give 0)
// and checks the range before narrowing, so that a huge value cannot wrap
// into the range.
static void apply_value(const cmdline_switch *sw, const char *text) {
    long value = strtol(text, NULL, 10);
    if (value < sw->min || value > sw->max) {
        char tmp[UTIL_TEXT_SIZE];
        snprintf(tmp, sizeof tmp, sw->out_of_range, (int)sw->min, (int)sw->max);
        fatal(CORE_MODULE, tmp);
    }
    *sw->field = (int32_t)value;
}

void commandLine(int argc, char **argv) {
    log_options = LOG_OPTIONS_DEFAULTS;
    app_options = APP_OPTIONS_DEFAULTS;
    video_options = VIDEO_OPTIONS_DEFAULTS;

    for (int i = 1; i <= argc && argv[i] != NULL; i++) {
        const char *arg = argv[i];

        if (strcmp(arg, "--help") == 0) {
            fputs(HELP_TEXT, stdout);
            exit(0);
        }
        if (strcmp(arg, "--version") == 0) {
            fputs(VERSION_TEXT, stdout);
            exit(0);
        }

        bool known = false;
        for (const cmdline_switch *sw = cmdline_switches; sw->name != NULL && !known; sw++) {
            if (strcmp(arg, sw->name) != 0) {
                continue;
            }
            known = true;
            if (sw->bits != 0) {
                *sw->field |= sw->bits;
                continue;
            }
            if (i == argc || argv[i + 1] == NULL) {
                missing_argument(arg);
            }
            i++;
            apply_value(sw, argv[i]);
        }
        if (!known) {
            char tmp[UTIL_TEXT_SIZE];
            format_with_line_end(tmp, "unrecognized switch '%s', ignored", arg);
            error(CORE_MODULE, tmp);
        }
    }
}
