// The window-event step shared by every pump of the event queue, and the
// timed wait of the blocking sequences (intro, credits, fades), which reads
// the queue itself through that step: the screenshot key, the window close,
// a stop signal and the pause on loss of activity work there as in the
// main loop.
#include "wait.h"

#include <csignal>
#include <cstdlib>

#include "IO.h"
#include "IO_replay.h"
#include "clock.h"
#include "cmdline.h"
#include "gfx.h"
#include "stack.h"

static const char *const WAIT_MODULE = "core";

// The resolution of a wait: the clock is read after each sleep.
static const uint32_t WAIT_STEP_MS = 10;

static volatile sig_atomic_t stop_signal = 0;

void IO_note_stop_signal(int signal_number) {
    stop_signal = signal_number;
}

void IO_forget_stop_signal() {
    stop_signal = 0;
}

void IO_quit_if_signalled() {
    if (IO_source_stop_signal(stop_signal) != 0) {
        fast_quit();
    }
}

IO_window_result IO_window_event(const IO_input *input) {
    switch (input->type) {
    case SDL_QUIT:
        fast_quit();
    case SDL_KEYDOWN:
        // The screenshot key belongs to no screen.
        if (IO_input_key_pressed(input, SDLK_F12, KMOD_NONE)) {
            gfx_save_screenshot();
            return IO_WINDOW_TAKEN;
        }
        return IO_WINDOW_KEY;
    case SDL_ACTIVEEVENT:
        // Iconifying always counts; a focus change only with "--check-focus".
        if (!(input->state & SDL_APPACTIVE) && !app_options.freeze_when_no_focus) {
            return IO_WINDOW_TAKEN;
        }
        return input->gain ? IO_WINDOW_WAKE : IO_WINDOW_PAUSE;
    default:
        return IO_WINDOW_NONE;
    }
}

void fast_quit() {
    gfx_clear_window();
    while (get_current_game_handler() != GHANDLER_ROOT) {
        pop_game_handler();
    }
    // The root's exit action tears down and ends the process.
    pop_game_handler();
    exit(0);
}

bool IO_wait_until_event_or_time(uint32_t milliseconds) {
    bool paused = false;
    IO_input loss = {};
    uint32_t start = clock_ticks();
    uint32_t pause_start = start;

    if (milliseconds == 0) {
        return false;
    }

    for (;;) {
        IO_quit_if_signalled();
        IO_input input;
        while (IO_input_take(&input)) {
            const uint32_t now = clock_ticks();
            switch (IO_window_event(&input)) {
            case IO_WINDOW_PAUSE:
                // A second loss does not forget the first one's time.
                if (!paused) {
                    pause_start = now;
                    paused = true;
                    loss = input;
                }
                continue;
            case IO_WINDOW_WAKE:
                // Only a pause that began moves the start on: a gain
                // without its loss (focus changes come unpaired) must
                // neither stretch nor cut the wait.
                if (paused) {
                    start += now - pause_start;
                    paused = false;
                }
                continue;
            case IO_WINDOW_TAKEN:
                continue;
            case IO_WINDOW_KEY:
            case IO_WINDOW_NONE:
                break;
            }
            if (IO_input_is_press(&input)) {
                info(WAIT_MODULE, input.type == SDL_KEYDOWN
                                      ? "wait loop aborted by user (key)"
                                      : "wait loop aborted by user (mouse button)");
                // Cut short while iconified: whoever reads the queue next
                // must still learn that the window is away.
                if (paused) {
                    IO_requeue_window_event(&loss);
                }
                IO_flush();
                return true;
            }
            // Anything else (releases, motion, joystick) is dropped.
        }

        clock_delay(WAIT_STEP_MS);
        uint32_t ticks = clock_ticks();
        if (ticks <= start) {
            return false; // the millisecond counter wrapped around
        }
        if (ticks - start < milliseconds || paused) {
            continue;
        }
        return false;
    }
}
