// Input as a player gives it, for tests with the dummy video driver.
// SDL_PushEvent does not update SDL's key-state table or modifier state,
// so a simulated key press writes both itself before pushing the event.
#ifndef VRNH_TEST_SDL_INPUT_H
#define VRNH_TEST_SDL_INPUT_H

#include <SDL/SDL.h>

// The events as SDL's drivers fill them in.
SDL_Event test_key_event(Uint8 type, SDLKey key, SDLMod mod);
SDL_Event test_button_event(Uint8 type, int button, int x, int y);
SDL_Event test_motion_event(int x, int y, Uint8 state);
SDL_Event test_active_event(int gain, int state);
SDL_Event test_quit_event();

void test_press_key(SDLKey key, SDLMod mod = KMOD_NONE);
void test_release_key(SDLKey key, SDLMod mod = KMOD_NONE);
// Window pixel coordinates; button 1 left, 2 middle, 3 right.
void test_press_button(int button, int x, int y);
void test_release_button(int button, int x, int y);
void test_move_mouse(int x, int y, Uint8 state = 0);
void test_push_active(int gain, int state);
void test_push_quit();
// Empties the event queue.
void test_drain_events();

#endif
