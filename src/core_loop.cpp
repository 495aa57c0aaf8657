// The main loop: one pass per frame takes the pending events into the
// input state, runs the due timers, lets the screen on top react when
// something new happened, draws, and sleeps to the frame rate.
#include <cstdlib>

#include "IO.h"
#include "IO_wait.h"
#include "core.h"
#include "gfx.h"
#include "intro.h"
#include "menu.h"

static const char *const CORE_MODULE = "core";

void core_loop_begin(core_loop_state *state) {
    *state = core_loop_state{};
    state->paused = false;
    state->first = true;
    state->screens = core_screens;
}

// Locks are not counted: one gain undoes any number of losses.
static void core_loop_pause(core_loop_state *state, bool paused) {
    info(CORE_MODULE, paused ? "paused" : "woke up");
    state->paused = paused;
    if (paused) {
        timers_lock();
    } else {
        timers_unlock();
    }
}

// The screen gets one event per pass: its last press (key or button), or,
// when there was none, its last real mouse move, so that a press is not
// hidden by its own release or by a move that came after it.
static void core_loop_note_input(core_loop_state *state, bool press) {
    if (press || !state->new_IO_press) {
        state->IO_event = state->event;
    }
    state->new_IO_event = true;
    state->new_IO_press = state->new_IO_press || press;
}

// The events that are input for the screen on top, past the window's step.
static void core_loop_input(core_loop_state *state) {
    SDL_Event &event = state->event;
    switch (event.type) {
    case SDL_KEYUP:
        IO_key_up(&event.key);
        break;
    case SDL_MOUSEMOTION:
        IO_mouse_get_status(&event.motion);
        if (IO_mouse_has_moved()) {
            core_loop_note_input(state, false);
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
        IO_mouse_get_button_status(&event.button);
        core_loop_note_input(state, true);
        break;
    case SDL_MOUSEBUTTONUP:
        IO_mouse_button_up();
        break;
    default:
        IO_unsupported_event(&event);
        break;
    }
}

// Whether the next queued event is a press meant for the screen: a button,
// or a key other than the screenshot key.
static bool core_loop_press_next() {
    SDL_Event next;
    if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_ALLEVENTS) != 1) {
        return false;
    }
    if (next.type == SDL_MOUSEBUTTONDOWN) {
        return true;
    }
    return next.type == SDL_KEYDOWN &&
           !(next.key.keysym.sym == SDLK_F12 && next.key.keysym.mod == KMOD_NONE);
}

void core_loop_drain(core_loop_state *state) {
    IO_quit_if_signalled();
    SDL_Event &event = state->event;
    while (SDL_PollEvent(NULL)) {
        // The screen is called once a pass and sees one press: a second
        // press waits for the next pass, so that two quick taps make two.
        if (state->new_IO_press && core_loop_press_next()) {
            break;
        }
        SDL_WaitEvent(&event);
        switch (IO_window_event(&event)) {
        case IO_WINDOW_KEY:
            core_loop_note_input(state, true);
            break;
        case IO_WINDOW_PAUSE:
            core_loop_pause(state, true);
            break;
        case IO_WINDOW_WAKE:
            core_loop_pause(state, false);
            break;
        case IO_WINDOW_TAKEN:
            break;
        case IO_WINDOW_NONE:
            core_loop_input(state);
            break;
        }
    }
}

static void core_loop_dispatch(const core_loop_state *state, const SDL_Event *IO_event) {
    const game_handlers current = get_current_game_handler();
    if (current < GHANDLER_NONE || current >= GHANDLER_COUNT || !state->screens[current].looped) {
        fatalf(CORE_MODULE, "unexpected game handler %d", (int)current);
    }
    const core_event_handler handler = state->screens[current].event;
    if (handler != NULL) {
        handler(IO_event);
    }
}

void core_loop_pass(core_loop_state *state) {
    state->new_IO_event = false;
    state->new_IO_press = false;
    core_loop_drain(state);
    state->new_other_event = timers_scheduler();
    // An idle pass stops here: no handler, no draw, only the sleep.
    if (((!state->paused && (state->new_IO_event || state->new_other_event)) || state->first) &&
        get_current_game_handler() != GHANDLER_ROOT) {
        core_loop_dispatch(state, state->new_IO_event ? &state->IO_event : NULL);
        // A screen that popped itself down to the root has nothing to draw.
        if (get_current_game_handler() != GHANDLER_ROOT) {
            gfx_draw_screen();
        }
    }
    IO_end_of_pass();
    framerate_delay(&FPS_sync);
    state->first = false;
}

void core_main(int argc, char **argv) {
    core_open_standard_descriptors();
    // From the first switch on, a fatal stop tears down what is up.
    util_teardown_register(core_reset);
    commandLine(argc - 1, argv);
    reset_game_handler_stack();
    push_game_handler(GHANDLER_ROOT);
    if (!app_options.skip_intro) {
        push_game_handler(GHANDLER_INTRO);
        intro_play();
        pop_game_handler();
    }
    push_game_handler(GHANDLER_MENU);

    core_loop_state state;
    core_loop_begin(&state);
    timers_unlock();
    while (get_current_game_handler() != GHANDLER_ROOT) {
        core_loop_pass(&state);
    }

    gfx_clear_window();
    if (!app_options.skip_intro) {
        push_game_handler(GHANDLER_CREDITS);
        credits_display();
        pop_game_handler();
    }
    // Popping the root tears everything down and ends the process.
    pop_game_handler();
    exit(0);
}
