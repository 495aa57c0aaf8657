/*
 * Builds SDL events and queues them. The test_*_event functions only fill in a structure and can
 * be used without a queue; the press, release, move and push functions build one through them and
 * hand it to SDL, to be read by whoever polls next.
 */
#include "sdl_input.h"

SDL_Event test_key_event(Uint8 type, SDLKey key, SDLMod mod) {
    // Zeroing first leaves the fields not set here, such as the scan code and the Unicode value,
    // at 0.
    SDL_Event event = {};
    event.type = type;
    event.key.type = type;
    // Derived from the type, so the two cannot disagree: anything but SDL_KEYDOWN gives
    // SDL_RELEASED.
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    event.key.keysym.mod = mod;
    return event;
}

SDL_Event test_button_event(Uint8 type, int button, int x, int y) {
    SDL_Event event = {};
    event.type = type;
    event.button.type = type;
    event.button.button = (Uint8)button;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = (Uint16)x;
    event.button.y = (Uint16)y;
    return event;
}

// Only the absolute position is given; the relative movement stays 0.
SDL_Event test_motion_event(int x, int y, Uint8 state) {
    SDL_Event event = {};
    event.type = SDL_MOUSEMOTION;
    event.motion.type = SDL_MOUSEMOTION;
    event.motion.state = state;
    event.motion.x = (Uint16)x;
    event.motion.y = (Uint16)y;
    return event;
}

SDL_Event test_active_event(int gain, int state) {
    SDL_Event event = {};
    event.type = SDL_ACTIVEEVENT;
    event.active.type = SDL_ACTIVEEVENT;
    event.active.gain = (Uint8)gain;
    event.active.state = (Uint8)state;
    return event;
}

SDL_Event test_quit_event() {
    SDL_Event event = {};
    event.type = SDL_QUIT;
    return event;
}

namespace {

void push(SDL_Event event) {
    // SDL copies the event into its queue, so passing the address of a local is fine.
    SDL_PushEvent(&event);
}

void key_event(Uint8 type, SDLKey key, SDLMod mod) {
    // The table stays as written until the matching release, so a key pressed and not released
    // reads as held in later passes too.
    SDL_GetKeyState(NULL)[key] = type == SDL_KEYDOWN ? 1 : 0;
    SDL_SetModState(mod);
    push(test_key_event(type, key, mod));
}

} // namespace

void test_press_key(SDLKey key, SDLMod mod) {
    key_event(SDL_KEYDOWN, key, mod);
}

void test_release_key(SDLKey key, SDLMod mod) {
    key_event(SDL_KEYUP, key, mod);
}

void test_press_button(int button, int x, int y) {
    push(test_button_event(SDL_MOUSEBUTTONDOWN, button, x, y));
}

void test_release_button(int button, int x, int y) {
    push(test_button_event(SDL_MOUSEBUTTONUP, button, x, y));
}

void test_move_mouse(int x, int y, Uint8 state) {
    push(test_motion_event(x, y, state));
}

void test_push_active(int gain, int state) {
    push(test_active_event(gain, state));
}

void test_push_quit() {
    push(test_quit_event());
}

void test_drain_events() {
    SDL_Event event;
    // Each successful poll removes one event; the loop ends when the queue is empty.
    while (SDL_PollEvent(&event)) {
    }
}
