// The maze's keys handed straight to its event handler, without a window
// or the main loop: for tests and fuzzers that walk the party about.
#ifndef VRNH_TEST_MAZE_KEYS_H
#define VRNH_TEST_MAZE_KEYS_H

#include <SDL/SDL.h>

// The six keypad keys the maze answers, ended by SDLK_UNKNOWN.
extern const SDLKey test_maze_keys[];

// One press of `key` with no modifier, as the maze's handler sees it.
void test_maze_key(SDLKey key);

#endif
