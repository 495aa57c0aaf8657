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
    int32_t taken;                // a key or button press a screen's test has taken
};
static_assert(sizeof(IO_input) == 13 * sizeof(int32_t), "a record of 32-bit fields");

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
// a motion moves the pointer, a release lets go, a key press sets the
// modifiers, a button press holds its button.
void IO_input_deliver(const IO_input *input);
bool IO_input_is_press(const IO_input *input);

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
// The key tests answer from the record a screen was handed (`press`, NULL
// for none): true when it is a press of the key no test has taken yet,
// which it then takes, so that one press answers one test.
//
// The test on a record as it is, taken or not: true, with the key trace
// line, when it is a press of `key` with exactly the modifiers `mod`.
bool IO_input_key_pressed(const IO_input *input, SDLKey key, SDLMod mod);
bool IO_complete_key_pressed(IO_input *press, complete_key compkey);
// With exactly the modifiers `mod`: the test the screens use.
bool IO_keymod_pressed(IO_input *press, SDLKey key, SDLMod mod);
// The same whatever the state of Num Lock and Caps Lock.
bool IO_keymod_pressed_any_locks(IO_input *press, SDLKey key, SDLMod mod);
// KEY: the key whatever the modifiers, no trace; MOD: any of the bits
// among the modifiers of the last key press, taking nothing.
int IO_genkey_pressed(IO_input *press, generic_key genkey);
bool IO_key_pressed(IO_input *press, SDLKey key);
bool IO_mod_pressed(SDLMod mod);

void IO_mouse_init();
void IO_mouse_reset();
// Lets go of every button.
void IO_mouse_buttons_release();
bool IO_mouse_in_box(int x, int y, int width, int height);
// The button tests answer from the record a screen was handed, when it is
// a button press no test has taken; they take nothing. The box is in
// logical units; `buttons_mask` is made of SDL's SDL_BUTTON_LMASK,
// SDL_BUTTON_MMASK and SDL_BUTTON_RMASK.
bool IO_mouse_click_in_box(const IO_input *press, int x, int y, int width, int height);
bool IO_mouse_clicked(const IO_input *press, int buttons_mask);
bool IO_mouse_clicked_in_box(const IO_input *press, int button_mask, int x, int y, int width,
                             int height);
bool IO_mouse_has_moved();
void IO_mouse_set_pointer(void *pointer);
// The main loop's rule for a mouse motion handed to a screen: a real move
// puts away a pointer picture of our own, so that the system cursor shows
// at the next repaint.
void IO_mouse_drop_pointer_if_moved();

void IO_flush();
void IO_flush_events();
// Puts a window event taken from the queue back, ahead of the window
// events still queued.
void IO_requeue_window_event(const IO_input *input);
void IO_unsupported_event(const IO_input *input);

#endif
