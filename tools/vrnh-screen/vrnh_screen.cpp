// vrnh-screen SWITCH...: given the switches the game is about to be
// started with, prints the window scale to add to them: the largest whose
// window fits the screen it opens on, with room left for the window's
// frame and the desktop's panels, or with --fullscreen the largest that
// fits the screen itself. The screen's size is the one SDL gives before
// any video mode is set (the desktop's mode; on several monitors, the
// first one's). The installed launcher and `make run` both size the game
// by it. Exit status 1, and nothing printed, when a --scale is among the
// switches, when a replay is asked for (VRNH_REPLAY: it takes the recorded
// switches), when no display is set, or when SDL's video does not start or
// knows no size, as under its dummy driver.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <SDL/SDL.h>

#include "IO_replay.h"
#include "cmdline.h"

// Room a window leaves on the screen for its frame and the panels.
static const int ROOM_ACROSS = 16;
static const int ROOM_DOWN = 100;

static bool among(int argc, char **argv, const char *name) {
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], name) == 0) {
            return true;
        }
    }
    return false;
}

// A display to open: SDL's window systems, named or not.
static bool display_set() {
    const char *x11 = getenv("DISPLAY");
    const char *wayland = getenv("WAYLAND_DISPLAY");
    if ((x11 == NULL || x11[0] == '\0') && (wayland == NULL || wayland[0] == '\0')) {
        return false;
    }
    const char *driver = getenv("SDL_VIDEODRIVER");
    return driver == NULL || driver[0] == '\0' || strcmp(driver, "x11") == 0 ||
           strcmp(driver, "wayland") == 0;
}

static bool replay_asked() {
    const char *replay = getenv(IO_REPLAY_VARIABLE);
    return replay != NULL && replay[0] != '\0';
}

int main(int argc, char **argv) {
    if (among(argc, argv, "--scale") || replay_asked() || !display_set()) {
        return 1;
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE) != 0) {
        return 1;
    }
    const SDL_VideoInfo *info = SDL_GetVideoInfo();
    int width = info != NULL ? info->current_w : 0;
    int height = info != NULL ? info->current_h : 0;
    SDL_Quit();
    if (width <= 0 || height <= 0) {
        return 1;
    }
    const bool fullscreen = among(argc, argv, "--fullscreen");
    const int room_w = fullscreen ? 0 : ROOM_ACROSS;
    const int room_h = fullscreen ? 0 : ROOM_DOWN;
    int scale = VIDEO_SCALE_MAX;
    while (scale > VIDEO_SCALE_MIN && (VIDEO_OPTIONS_DEFAULTS.width * scale + room_w > width ||
                                       VIDEO_OPTIONS_DEFAULTS.height * scale + room_h > height)) {
        scale--;
    }
    printf("%d\n", scale);
    return 0;
}
