// The peer of the game's start-up, written plainly with SDL alone: the
// same work up to the first menu frame on the window, in the same order.
// SDL started with the game's hints and subsystems (the timer's thread stopped
// again), the caption, the window of the default size with its shadowed
// buffer, the ten pictures loaded and configured, a black frame shown,
// the two input delays of 100 ms (keys, then mouse, their events ignored
// meanwhile), then the menu's palette and picture shown. Prints
// "ready <milliseconds of the delays>" and waits for SIGTERM, like the
// game in its menu.
#include <csignal>
#include <cstdio>
#include <ctime>

#include <SDL/SDL_image.h>
#include <unistd.h>

#include "core.h"
#include "gfx.h"

static double now_ms() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

static volatile sig_atomic_t stop = 0;

static void on_term(int) {
    stop = 1;
}

static void input_delay(Uint8 first, Uint8 second, Uint8 third) {
    SDL_EventState(first, SDL_IGNORE);
    SDL_EventState(second, SDL_IGNORE);
    SDL_EventState(third, SDL_IGNORE);
    SDL_Delay(100);
    SDL_EventState(first, SDL_ENABLE);
    SDL_EventState(second, SDL_ENABLE);
    SDL_EventState(third, SDL_ENABLE);
}

int main() {
    signal(SIGTERM, on_term);
    core_sdl_hints();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_AUDIO) < 0) {
        fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    SDL_QuitSubSystem(SDL_INIT_TIMER);
    SDL_WM_SetCaption("vrnh-startup-peer", "vrnh-startup-peer");
    const video_options_set &v = video_options;
    SDL_Surface *window = SDL_SetVideoMode(v.width, v.height, v.depth, 0);
    if (window == NULL) {
        fprintf(stderr, "SDL_SetVideoMode: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Surface *temporary = SDL_CreateRGBSurface(0, v.width, v.height, v.depth, 0, 0, 0, 0);
    SDL_Surface *shadowed = temporary != NULL ? SDL_DisplayFormat(temporary) : NULL;
    if (shadowed == NULL) {
        fprintf(stderr, "shadowed buffer: %s\n", SDL_GetError());
        return 1;
    }
    SDL_FreeSurface(temporary);
    SDL_Surface *pictures[RSC_UNKNOWN] = {};
    for (int i = 0; gfx_data_table[i].resource != RSC_UNKNOWN; i++) {
        SDL_Surface *picture = IMG_Load(gfx_data_table[i].datafile);
        if (picture == NULL) {
            fprintf(stderr, "%s: %s\n", gfx_data_table[i].datafile, IMG_GetError());
            return 1;
        }
        SDL_SetColorKey(picture, 0, 0);
        if (gfx_data_table[i].transparent) {
            SDL_SetColorKey(picture, SDL_SRCCOLORKEY | SDL_RLEACCEL, picture->format->colorkey);
        }
        SDL_SetAlpha(picture, 0, 0);
        pictures[i] = picture;
    }
    SDL_FillRect(window, NULL, 0);
    SDL_UpdateRect(window, 0, 0, 0, 0);

    const double delays_start = now_ms();
    input_delay(SDL_KEYDOWN, SDL_KEYUP, SDL_KEYDOWN);
    input_delay(SDL_MOUSEBUTTONUP, SDL_MOUSEBUTTONDOWN, SDL_MOUSEMOTION);
    const double delays = now_ms() - delays_start;

    SDL_Surface *menu = pictures[RSC_MENU];
    SDL_SetColors(window, menu->format->palette->colors, 0, menu->format->palette->ncolors);
    SDL_BlitSurface(menu, NULL, window, NULL);
    SDL_UpdateRect(window, 0, 0, 0, 0);
    printf("ready %.1f\n", delays);
    fflush(stdout);

    while (!stop) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        SDL_Delay(50);
    }
    for (SDL_Surface *picture : pictures) {
        SDL_FreeSurface(picture);
    }
    SDL_FreeSurface(shadowed);
    SDL_Quit();
    return 0;
}
