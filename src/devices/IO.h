// Input: keyboard and mouse state fed from SDL events, the key and box
// tests the screens ask, and event flushing.
#ifndef VRNH_IO_H
#define VRNH_IO_H

#include <cstdint>

#include <SDL/SDL.h>

enum generic_key_types : int32_t { KEY = 0, MOD = 1 };

struct generic_key {
    int code; // an SDLKey for KEY, an SDLMod bit mask for MOD
    generic_key_types type;
};

struct complete_key {
    SDLKey key;
    SDLMod mod; // the exact modifier state the key needs
};

struct mouse_status {
    int x, y;         // pointer position in window pixels
    int old_x, old_y; // position before the last motion event
    uint8_t buttons;  // held buttons, bit n-1 for SDL button n
    int button_x, button_y;
    uint8_t old_buttons;
    void *pointer; // a pointer picture of our own; NULL shows the system cursor
};

// One event as it was taken from SDL's queue: all that the pumps and the
// screens' tests read of it, in fixed-width fields, so that a record can
// be kept, written out and fed in again where events are taken.
struct IO_input {
    int32_t type;                 // SDL's event type: SDL_KEYDOWN, SDL_MOUSEMOTION, ...
    int32_t key;                  // the SDLKey of a key press or release
    int32_t mod;                  // the SDLMod as it stood at that key event
    int32_t button;               // the SDL button number of a button press or release
    int32_t held;                 // the buttons a motion reports held, SDL's mask
    int32_t x, y;                 // pointer or button position, window pixels
    int32_t logical_x, logical_y; // the same position in logical units
    int32_t gain;                 // an activation change: 1 gained, 0 lost
    int32_t state;                // what it changed (SDL_APPACTIVE, ...)
    uint32_t ticks;               // SDL_GetTicks() when it was taken
};
static_assert(sizeof(IO_input) == 12 * sizeof(int32_t), "a record of 32-bit fields");

extern SDLMod mods; // of the last key press handed on
extern SDLKey current_key;
extern mouse_status mouse;

void IO_init();
void IO_reset();

// Takes the next event from SDL's queue (pumping first) as its record;
// false when the queue is empty. Every event the game acts on comes
// through here; the flushes only drop events.
bool IO_input_take(IO_input *input);
// The same for the next window close or activation change only, past any
// input queued before it.
bool IO_input_take_window(IO_input *input);
// A record reaches the input state, in the order the events were taken:
// a motion moves the pointer, a release lets go, and a key or button press
// becomes the press the tests below answer from, until one takes it or the
// main loop's pass ends.
void IO_input_deliver(const IO_input *input);
bool IO_input_is_press(const IO_input *input);
// The end of a main-loop pass: a press no test took is gone.
void IO_end_of_pass();

// Input taken from the queue and kept, in order, until the main loop
// hands it to the screen on top. `IO_input_first` is NULL when the store
// is empty.
bool IO_input_held_full();
void IO_input_hold(const IO_input *input);
const IO_input *IO_input_first();
void IO_input_drop_first();

void IO_key_init();
void IO_key_reset();
void IO_key_release();
// The test of IO_keymod_pressed on one record: true, with the key trace
// line, when it is a press of `key` with exactly the modifiers `mod`.
bool IO_input_key_pressed(const IO_input *input, SDLKey key, SDLMod mod);
bool IO_complete_key_pressed(complete_key compkey);
bool IO_keymod_pressed(SDLKey key, SDLMod mod);
// The same whatever the state of Num Lock and Caps Lock.
bool IO_keymod_pressed_any_locks(SDLKey key, SDLMod mod);
int IO_genkey_pressed(generic_key genkey);
bool IO_key_pressed(SDLKey key);
bool IO_mod_pressed(SDLMod mod);

void IO_mouse_init();
void IO_mouse_reset();
// Lets go of every button, and of the press being handled if it was one.
void IO_mouse_buttons_release();
bool IO_mouse_in_box(int x, int y, int width, int height);
bool IO_mouse_click_in_box(int x, int y, int width, int height);
// `buttons_mask` is made of SDL's SDL_BUTTON_LMASK, SDL_BUTTON_MMASK and
// SDL_BUTTON_RMASK.
bool IO_mouse_clicked(int buttons_mask);
bool IO_mouse_clicked_in_box(int button_mask, int x, int y, int width, int height);
bool IO_mouse_has_moved();
void IO_mouse_set_pointer(void *pointer);
// What every screen does on a mouse motion: a real move puts away a pointer
// picture of our own, so that the system cursor shows at the next repaint.
void IO_mouse_drop_pointer_if_moved();

void IO_flush();
void IO_flush_events();
// Puts a window event taken from the queue back, ahead of the window
// events still queued.
void IO_requeue_window_event(const IO_input *input);
void IO_unsupported_event(const IO_input *input);

#endif
