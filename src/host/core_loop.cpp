// The main loop: one pass per frame takes the pending events into the
// input state, runs the due timers, lets the screen on top react when
// something new happened, draws, and sleeps to the frame rate.
#include "IO.h"
#include "compose.h"
#include "core.h"
#include "gfx.h"
#include "wait.h"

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

// The screen gets one event per pass: its press (key or button), or, when
// there was none, its last real mouse move, so that a press is not hidden
// by its own release or by a move that came after it.
static void core_loop_note_input(core_loop_state *state, const IO_input *input, bool press) {
    if (press || !state->new_IO_press) {
        state->IO_event = *input;
    }
    state->new_IO_event = true;
    state->new_IO_press = state->new_IO_press || press;
}

// The input kept for the screen goes into the input state in the order it
// came. The screen is called once a pass and answers one press: a second
// press, and all behind it, waits for the next pass, so that two quick
// taps make two.
static void core_loop_hand_on(core_loop_state *state) {
    for (const IO_input *next = IO_input_first(); next != NULL; next = IO_input_first()) {
        const bool press = IO_input_is_press(next);
        if (press && state->new_IO_press) {
            break;
        }
        const IO_input input = *next;
        IO_input_drop_first();
        IO_input_deliver(&input);
        if (press || (input.type == SDL_MOUSEMOTION && IO_mouse_has_moved())) {
            core_loop_note_input(state, &input, press);
        }
    }
}

static bool core_loop_is_input(const IO_input *input) {
    switch (input->type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        return true;
    default:
        return false;
    }
}

// The window's own events act as they are taken; the rest is kept for the
// screen. With the store full, the input stays queued behind while a close
// or an iconify is still taken.
static void core_loop_window_event(core_loop_state *state, const IO_input *input) {
    switch (IO_window_event(input)) {
    case IO_WINDOW_PAUSE:
        core_loop_pause(state, true);
        break;
    case IO_WINDOW_WAKE:
        core_loop_pause(state, false);
        break;
    case IO_WINDOW_TAKEN:
        break;
    case IO_WINDOW_KEY:
    case IO_WINDOW_NONE:
        if (core_loop_is_input(input)) {
            IO_input_hold(input);
        } else {
            IO_unsupported_event(input);
        }
        break;
    }
}

void core_loop_drain(core_loop_state *state) {
    IO_quit_if_signalled();
    IO_input &input = state->input;
    while (!IO_input_held_full() && IO_input_take(&input)) {
        core_loop_window_event(state, &input);
    }
    while (IO_input_held_full() && IO_input_take_window(&input)) {
        core_loop_window_event(state, &input);
    }
    core_loop_hand_on(state);
}

static void core_loop_dispatch(const core_loop_state *state, IO_input *IO_event) {
    const game_handlers current = get_current_game_handler();
    if (current < GHANDLER_NONE || current >= GHANDLER_COUNT || !state->screens[current].looped) {
        fatalf(CORE_MODULE, "unexpected game handler %d", (int)current);
    }
    const core_event_handler handler = state->screens[current].event;
    if (handler != NULL) {
        // Every screen's rule for a mouse motion, in one place.
        if (IO_event != NULL && IO_event->type == SDL_MOUSEMOTION) {
            IO_mouse_drop_pointer_if_moved();
        }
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
    framerate_delay(&FPS_sync);
    state->first = false;
}
