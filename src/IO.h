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

extern uint8_t *keys; // SDL's key-state table
extern SDLMod mods;
extern SDLKey current_key;
extern mouse_status mouse;

void IO_init();
void IO_reset();

void IO_key_init();
void IO_key_reset();
void IO_key_release();
void IO_key_get_status();
// A key press taken from the queue: reads the key state, and holds the
// pressed key down until a test takes it (NULL only reads the state).
void IO_key_event(const SDL_KeyboardEvent *event);
// A key release taken from the queue; the key goes up in the key state at
// the end of the main loop's pass, after the screen had its call.
void IO_key_up(const SDL_KeyboardEvent *event);
bool IO_complete_key_pressed(complete_key compkey);
bool IO_keymod_pressed(SDLKey key, SDLMod mod);
int IO_genkey_pressed(generic_key genkey);
bool IO_key_pressed(SDLKey key);
bool IO_mod_pressed(SDLMod mod);

void IO_mouse_init();
void IO_mouse_reset();
void IO_mouse_buttons_release();
// A button release taken from the queue: at once, or at the end of the
// pass when a press came in the same pass, so that the screen sees it.
void IO_mouse_button_up();
void IO_mouse_get_status(const SDL_MouseMotionEvent *event);
void IO_mouse_get_button_status(const SDL_MouseButtonEvent *event);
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

// The end of a main-loop pass: the releases held back for the screen's
// call take effect.
void IO_end_of_pass();

void IO_flush();
void IO_flush_events();
// Puts a window event taken from the queue back, ahead of the window
// events still queued.
void IO_requeue_window_event(const SDL_Event *event);
void IO_unsupported_event(const SDL_Event *event);

#endif
