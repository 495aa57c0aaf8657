// A stand-in for the window system, delivering events from inside SDL's
// pump as a video driver does, not by SDL_PushEvent from outside. The test
// binary defines SDL_PumpEvents itself, which SDL's own calls (from
// SDL_PollEvent, SDL_WaitEvent and the drain of SDL_EventState) reach
// too: each pump runs SDL's real one and then posts what the window system
// holds. A posted event goes through the event filter and the event
// states as in SDL's drivers, and a key event writes the key-state table
// and the modifier state at the moment of the pump, so that a release
// pumped with its press has cleared the key before the press is taken. As
// in SDL 1.2, a key event that changes nothing in that table is dropped.
#ifndef VRNH_TEST_WINDOW_SYSTEM_H
#define VRNH_TEST_WINDOW_SYSTEM_H

#include <SDL/SDL.h>

// Holds `event` for the next pump; events held are posted in order.
void window_system_hold(const SDL_Event &event);
void window_system_hold_close();
void window_system_hold_activation(int gain, int state);
// A key pressed and released, both in the next pump.
void window_system_hold_key_tap(SDLKey key, SDLMod mod = KMOD_NONE);
void window_system_hold_key(Uint8 type, SDLKey key, SDLMod mod = KMOD_NONE);
// A button pressed and released at window pixel (x, y), in the next pump.
void window_system_hold_click(int button, int x, int y);
void window_system_hold_button(Uint8 type, int button, int x, int y);
void window_system_hold_motion(int x, int y, Uint8 state = 0);
// Drops what is held and forgets the pump count.
void window_system_clear();
// Pumps since the last clear.
int window_system_pumps();

#endif
