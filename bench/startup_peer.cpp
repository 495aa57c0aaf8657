// The floor of the game's start-up: SDL started with the subsystems the
// game asks for, the window of the default size opened and the ten
// pictures loaded, nothing else. Prints "ready" when done.
#include <cstdio>

#include <SDL/SDL_image.h>

#include "gfx.h"

int main() {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_AUDIO) < 0) {
        fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    const video_options_set &v = video_options;
    if (SDL_SetVideoMode(v.width * v.scale, v.height * v.scale, v.depth, 0) == NULL) {
        fprintf(stderr, "SDL_SetVideoMode: %s\n", SDL_GetError());
        return 1;
    }
    for (int i = 0; gfx_data_table[i].resource != RSC_UNKNOWN; i++) {
        SDL_Surface *picture = IMG_Load(gfx_data_table[i].datafile);
        if (picture == NULL) {
            fprintf(stderr, "%s: %s\n", gfx_data_table[i].datafile, IMG_GetError());
            return 1;
        }
        SDL_FreeSurface(picture);
    }
    fputs("ready\n", stdout);
    fflush(stdout);
    SDL_Quit();
    return 0;
}
