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

// A switch that only sets bits in an option field.
struct flag_switch {
    const char *name;
    int32_t *field;
    int32_t bits;
};

// A switch that takes a decimal value within a range.
struct value_switch {
    const char *name;
    int32_t *field;
    long min, max;
    const char *out_of_range; // formatted with min and max
};

static const flag_switch flag_switches[] = {
    {"--fullscreen", &video_options.SDL_flags, (int32_t)SDL_FULLSCREEN},
    {"--doublebuf", &video_options.SDL_flags, (int32_t)SDL_DOUBLEBUF},
    {"--nosound", &app_options.nosound, 1},
    {"--skip-intro", &app_options.skip_intro, 1},
    {"--check-focus", &app_options.freeze_when_no_focus, 1},
    {"--verbose", &log_options.verbose, 1},
    {"--smooth-scaling", &video_options.smooth_scaling, 1},
    {"--modern-keys", &app_options.modern_keys, 1},
    {NULL, NULL, 0},
};

static const value_switch value_switches[] = {
    {"--scale", &video_options.scale, VIDEO_SCALE_MIN, VIDEO_SCALE_MAX,
     "unauthorized value for scale (%d<=n<=%d)\n"},
    {"--fps", &video_options.FPS, VIDEO_FPS_MIN, VIDEO_FPS_MAX,
     "unauthorized value for fps (%d<=n<=%d)\n"},
    {NULL, NULL, 0, 0, NULL},
};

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
static void apply_value(const value_switch *sw, const char *text) {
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
        for (const flag_switch *sw = flag_switches; sw->name != NULL && !known; sw++) {
            if (strcmp(arg, sw->name) == 0) {
                *sw->field |= sw->bits;
                known = true;
            }
        }
        for (const value_switch *sw = value_switches; sw->name != NULL && !known; sw++) {
            if (strcmp(arg, sw->name) == 0) {
                if (i == argc || argv[i + 1] == NULL) {
                    missing_argument(arg);
                }
                i++;
                apply_value(sw, argv[i]);
                known = true;
            }
        }
        if (!known) {
            char tmp[UTIL_TEXT_SIZE];
            format_with_line_end(tmp, "unrecognized switch '%s', ignored", arg);
            error(CORE_MODULE, tmp);
        }
    }
}
