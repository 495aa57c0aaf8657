#include "sdl_input.h"

namespace {

void push(SDL_Event &event) {
    SDL_PushEvent(&event);
}

void key_event(Uint8 type, Uint8 state, SDLKey key, SDLMod mod) {
    SDL_GetKeyState(NULL)[key] = state;
    SDL_SetModState(mod);
    SDL_Event event = {};
    event.type = type;
    event.key.type = type;
    event.key.state = state;
    event.key.keysym.sym = key;
    event.key.keysym.mod = mod;
    push(event);
}

void button_event(Uint8 type, Uint8 state, int button, int x, int y) {
    SDL_Event event = {};
    event.type = type;
    event.button.type = type;
    event.button.button = (Uint8)button;
    event.button.state = state;
    event.button.x = (Uint16)x;
    event.button.y = (Uint16)y;
    push(event);
}

} // namespace

void test_press_key(SDLKey key, SDLMod mod) {
    key_event(SDL_KEYDOWN, SDL_PRESSED, key, mod);
}

void test_release_key(SDLKey key, SDLMod mod) {
    key_event(SDL_KEYUP, SDL_RELEASED, key, mod);
}

void test_press_button(int button, int x, int y) {
    button_event(SDL_MOUSEBUTTONDOWN, SDL_PRESSED, button, x, y);
}

void test_release_button(int button, int x, int y) {
    button_event(SDL_MOUSEBUTTONUP, SDL_RELEASED, button, x, y);
}

void test_move_mouse(int x, int y, Uint8 state) {
    SDL_Event event = {};
    event.type = SDL_MOUSEMOTION;
    event.motion.type = SDL_MOUSEMOTION;
    event.motion.state = state;
    event.motion.x = (Uint16)x;
    event.motion.y = (Uint16)y;
    push(event);
}

void test_push_active(int gain, int state) {
    SDL_Event event = {};
    event.type = SDL_ACTIVEEVENT;
    event.active.type = SDL_ACTIVEEVENT;
    event.active.gain = (Uint8)gain;
    event.active.state = (Uint8)state;
    push(event);
}

void test_push_quit() {
    SDL_Event event = {};
    event.type = SDL_QUIT;
    push(event);
}

void test_drain_events() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
}
