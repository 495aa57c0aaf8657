/*
 * Builds one key-down record and passes it to the input module first, then to the maze's handler.
 */
#include "maze_keys.h"

#include "IO.h"
#include "game.h"
#include "maze.h"

const SDLKey test_maze_keys[] = {SDLK_KP5, SDLK_KP2, SDLK_KP1,    SDLK_KP3,
                                 SDLK_KP4, SDLK_KP6, SDLK_UNKNOWN};

void test_maze_key(SDLKey key) {
    IO_input press = {};
    press.type = SDL_KEYDOWN;
    press.key = key;
    IO_input_deliver(&press);
    maze_event_handler(&press);
}
