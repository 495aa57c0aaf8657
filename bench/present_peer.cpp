// The floor of a shown frame: the library's own present of a whole window
// at the game's largest scale, with nothing else done. SDL started as the
// game starts it (the same hints), an 8-bit window of 4 times the logical
// size, and two full frames drawn beforehand that take turns, each copied
// into the window surface and shown with one update of the whole window. Prints "ready <SDL
// version>" once the first frame is on the window; then each line "present N SECONDS" on standard
// input shows N frames evenly over that time, the events pumped after each as a main loop does, and
// is answered with "done". The floor of an idle game too: "idle RATE SECONDS" runs for that time a
// main loop that only takes the events and sleeps to the rate as the game does, showing nothing,
// answered with "done". Ends at the end of input.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "core.h"
#include "gfx.h"

static double now_seconds() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

// The window's bytes of frame 0 or 1, drawn once.
static std::vector<uint8_t> frames[2];

static void draw_frames(const SDL_Surface *window) {
    for (int frame = 0; frame < 2; frame++) {
        frames[frame].resize((size_t)window->pitch * window->h);
        for (int y = 0; y < window->h; y++) {
            uint8_t *row = frames[frame].data() + (size_t)y * window->pitch;
            for (int x = 0; x < window->w; x++) {
                row[x] = (uint8_t)((x / 4) * 7 + (y / 4) * 13 + frame * 37);
            }
        }
    }
}

static void show(SDL_Surface *window, int frame) {
    if (SDL_MUSTLOCK(window)) {
        SDL_LockSurface(window);
    }
    memcpy(window->pixels, frames[frame].data(), frames[frame].size());
    if (SDL_MUSTLOCK(window)) {
        SDL_UnlockSurface(window);
    }
    SDL_UpdateRect(window, 0, 0, 0, 0);
}

static void idle(int rate, double seconds) {
    FPS_manager pacing;
    init_framerate(&pacing);
    set_framerate(&pacing, rate);
    const double end = now_seconds() + seconds;
    while (now_seconds() < end) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        framerate_delay(&pacing);
    }
    printf("done\n");
    fflush(stdout);
}

int main() {
    core_sdl_hints();
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    SDL_WM_SetCaption("vrnh-present-peer", "vrnh-present-peer");
    const video_options_set &v = video_options;
    SDL_Surface *window =
        SDL_SetVideoMode(v.width * VIDEO_SCALE_MAX, v.height * VIDEO_SCALE_MAX, v.depth, 0);
    if (window == NULL) {
        fprintf(stderr, "SDL_SetVideoMode: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Color colors[256];
    for (int i = 0; i < 256; i++) {
        colors[i] = {(Uint8)i, (Uint8)(255 - i), (Uint8)(i * 3), 0};
    }
    SDL_SetColors(window, colors, 0, 256);
    draw_frames(window);
    show(window, 0);
    const SDL_version *linked = SDL_Linked_Version();
    printf("ready %d.%d.%d\n", linked->major, linked->minor, linked->patch);
    fflush(stdout);

    char line[128];
    int frame = 0;
    while (fgets(line, sizeof line, stdin) != NULL) {
        int count = 0;
        double seconds = 0;
        if (sscanf(line, "idle %d %lf", &count, &seconds) == 2 && count > 0) {
            idle(count, seconds);
            continue;
        }
        if (sscanf(line, "present %d %lf", &count, &seconds) != 2 || count <= 0) {
            fprintf(stderr, "vrnh-present-peer: not understood: %s", line);
            return 1;
        }
        const double start = now_seconds();
        for (int i = 0; i < count; i++) {
            const double due = start + seconds * i / count;
            const double wait = due - now_seconds();
            if (wait > 0) {
                SDL_Delay((Uint32)(wait * 1e3));
            }
            frame++;
            show(window, frame & 1);
            SDL_PumpEvents();
        }
        printf("done\n");
        fflush(stdout);
    }
    SDL_Quit();
    return 0;
}
