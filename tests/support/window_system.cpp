#include "window_system.h"

#include <dlfcn.h>

#include <vector>

#include "sdl_input.h"

namespace {

std::vector<SDL_Event> held;
int pumps = 0;

// What SDL's drivers do with an event they read from the window system.
void post(SDL_Event event) {
    if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
        // SDL 1.2's keyboard code drops an event that changes nothing in
        // its key-state table, such as a press of a key it holds down.
        Uint8 &entry = SDL_GetKeyState(NULL)[event.key.keysym.sym];
        const Uint8 state = event.type == SDL_KEYDOWN ? 1 : 0;
        if (entry == state) {
            return;
        }
        entry = state;
        SDL_SetModState(event.key.keysym.mod);
    }
    if (SDL_EventState(event.type, SDL_QUERY) != SDL_ENABLE) {
        return;
    }
    SDL_EventFilter filter = SDL_GetEventFilter();
    if (filter != NULL && !filter(&event)) {
        return;
    }
    SDL_PushEvent(&event);
}

} // namespace

extern "C" void SDL_PumpEvents(void) {
    static void (*real_pump)(void) = (void (*)(void))dlsym(RTLD_NEXT, "SDL_PumpEvents");
    real_pump();
    pumps++;
    // Whatever is held while these are posted waits for the next pump.
    std::vector<SDL_Event> now;
    now.swap(held);
    for (const SDL_Event &event : now) {
        post(event);
    }
}

void window_system_hold(const SDL_Event &event) {
    held.push_back(event);
}

void window_system_hold_close() {
    window_system_hold(test_quit_event());
}

void window_system_hold_activation(int gain, int state) {
    window_system_hold(test_active_event(gain, state));
}

void window_system_hold_key(Uint8 type, SDLKey key, SDLMod mod) {
    window_system_hold(test_key_event(type, key, mod));
}

void window_system_hold_key_tap(SDLKey key, SDLMod mod) {
    window_system_hold_key(SDL_KEYDOWN, key, mod);
    window_system_hold_key(SDL_KEYUP, key, mod);
}

void window_system_hold_button(Uint8 type, int button, int x, int y) {
    window_system_hold(test_button_event(type, button, x, y));
}

void window_system_hold_click(int button, int x, int y) {
    window_system_hold_button(SDL_MOUSEBUTTONDOWN, button, x, y);
    window_system_hold_button(SDL_MOUSEBUTTONUP, button, x, y);
}

void window_system_hold_motion(int x, int y, Uint8 state) {
    window_system_hold(test_motion_event(x, y, state));
}

void window_system_clear() {
    held.clear();
    pumps = 0;
}

int window_system_pumps() {
    return pumps;
}
