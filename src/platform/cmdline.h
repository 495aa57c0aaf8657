// The command line and the two option records its switches fill in: the
// program's own and the video mode's. The modules above read them; only
// the switches (and the tests) write them.
#ifndef VRNH_CMDLINE_H
#define VRNH_CMDLINE_H

#include <cstdint>

#include "util.h"

struct app_options_set {
    int32_t freeze_when_no_focus; // "--check-focus": pause on any focus loss
    int32_t skip_intro;           // "--skip-intro": no intro and no credits
    int32_t nosound;              // "--nosound": SDL starts without audio
    int32_t modern_keys;          // "--modern-keys": letters and arrows move too
};

constexpr app_options_set APP_OPTIONS_DEFAULTS = {0, 0, 0, 0};

extern app_options_set app_options;

// Window pixels per logical pixel.
constexpr int32_t VIDEO_SCALE_MIN = 1;
constexpr int32_t VIDEO_SCALE_MAX = 4;
// Main-loop passes per second.
constexpr int32_t VIDEO_FPS_MIN = 1;
constexpr int32_t VIDEO_FPS_MAX = 200;

struct video_options_set {
    int32_t width;  // logical size
    int32_t height; //
    int32_t depth;  // bits per pixel asked of SDL
    int32_t scale;  // VIDEO_SCALE_MIN to VIDEO_SCALE_MAX
    int32_t smooth_scaling;
    int32_t SDL_flags; // SDL_FULLSCREEN, SDL_DOUBLEBUF
    int32_t FPS;       // VIDEO_FPS_MIN to VIDEO_FPS_MAX
};

constexpr video_options_set VIDEO_OPTIONS_DEFAULTS = {320, 200, 8, VIDEO_SCALE_MIN, 0, 0, 20};

extern video_options_set video_options;

// The switches, in the order a recording writes the ones that change a
// game: the command line reads them by this table, and a recording writes
// and checks them by it.
struct cmdline_switch {
    const char *name;
    int32_t *field;
    int32_t bits;             // a flag: the bits it sets in the field; 0 for a switch with a value
    long min, max;            // a value's range
    const char *out_of_range; // formatted with min and max
    bool recorded;            // changes a game: a recording holds it
};

// Ends with a row whose name is NULL; the recorded ones come first.
extern const cmdline_switch cmdline_switches[];
constexpr int CMDLINE_RECORDED_COUNT = 9;

// Applies the switches argv[1] .. argv[argc] (argc is main's count minus one)
// after writing the defaults of the option records.
void commandLine(int argc, char **argv);
[[noreturn]] void missing_argument(const char *arg);
[[noreturn]] void commandLine_error(const char *msg, const char *arg);

#endif
