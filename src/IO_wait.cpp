// The window-event step shared by every pump of the event queue, and the
// timed wait of the blocking sequences (intro, credits, fades), which reads
// the queue itself through that step.
#include "IO_wait.h"

#include <cstdlib>

#include "IO.h"
#include "core_options.h"
#include "core_stack.h"
#include "gfx.h"

static const char *const WAIT_MODULE = "core";

// The resolution of a wait: the clock is read after each sleep.
static const uint32_t WAIT_STEP_MS = 10;

IO_window_result IO_window_event(const SDL_Event *event) {
    switch (event->type) {
    case SDL_QUIT:
        fast_quit();
    case SDL_KEYDOWN:
        IO_key_event();
        if (IO_keymod_pressed(SDLK_F12, KMOD_NONE)) {
            gfx_save_screenshot();
            return IO_WINDOW_TAKEN;
        }
        return IO_WINDOW_KEY;
    case SDL_ACTIVEEVENT:
        if (!(event->active.state & SDL_APPACTIVE) && !app_options.freeze_when_no_focus) {
            return IO_WINDOW_TAKEN;
        }
        return event->active.gain ? IO_WINDOW_WAKE : IO_WINDOW_PAUSE;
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
    uint32_t start = SDL_GetTicks();
    uint32_t pause_start = start;

    if (milliseconds == 0) {
        return false;
    }

    for (;;) {
        SDL_Event event;
        while (SDL_PollEvent(NULL)) {
            SDL_WaitEvent(&event);
            switch (IO_window_event(&event)) {
            case IO_WINDOW_KEY:
                info(WAIT_MODULE, "wait loop aborted by user (key)");
                IO_flush();
                return true;
            case IO_WINDOW_PAUSE:
                // Only a pause that began moves the start on: a gain without
                // its loss must neither stretch nor cut the wait, and a
                // second loss does not forget the first one's time.
                if (!paused) {
                    pause_start = SDL_GetTicks();
                    paused = true;
                }
                break;
            case IO_WINDOW_WAKE:
                if (paused) {
                    start += SDL_GetTicks() - pause_start;
                    paused = false;
                }
                break;
            case IO_WINDOW_TAKEN:
                break;
            case IO_WINDOW_NONE:
                if (event.type == SDL_MOUSEBUTTONDOWN) {
                    info(WAIT_MODULE, "wait loop aborted by user (mouse button)");
                    IO_flush();
                    return true;
                }
                break;
            }
        }

        SDL_Delay(WAIT_STEP_MS);
        uint32_t ticks = SDL_GetTicks();
        if (ticks <= start) {
            return false; // the millisecond counter wrapped around
        }
        if (ticks - start < milliseconds || paused) {
            continue;
        }
        return false;
    }
}
