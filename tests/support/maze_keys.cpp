#include "maze_keys.h"

#include "IO.h"
#include "game.h"
#include "maze.h"

const SDLKey test_maze_keys[] = {SDLK_KP5, SDLK_KP2, SDLK_KP1,    SDLK_KP3,
                                 SDLK_KP4, SDLK_KP6, SDLK_UNKNOWN};

void test_maze_key(SDLKey key) {
    SDL_GetKeyState(NULL)[key] = 1;
    SDL_SetModState(KMOD_NONE);
    IO_key_get_status();
    SDL_Event event = {};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    maze_event_handler(&event);
    SDL_GetKeyState(NULL)[key] = 0;
}
