// vrnh-screen: prints "WIDTH HEIGHT", the size of the screen the game's
// window would open on, as SDL gives it before any video mode is set (the
// desktop's mode; on several monitors, the first one's). The launcher
// sizes the window by it. Exit status 1, and nothing printed, when SDL's
// video does not start or knows no size, as under its dummy driver.
#include <cstdio>

#include <SDL/SDL.h>

int main() {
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
    printf("%d %d\n", width, height);
    return 0;
}
