// The timed wait of the blocking sequences (intro, credits, fades). It reads
// the event queue itself, so the screenshot key, the window close and the
// pause on loss of activity work here as in the main loop.
#include "IO_wait.h"

#include "IO.h"
#include "core.h"
#include "gfx.h"

static const char *const WAIT_MODULE = "core";

// The resolution of a wait: the clock is read after each sleep.
static const uint32_t WAIT_STEP_MS = 10;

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
            switch (event.type) {
            case SDL_KEYDOWN:
                IO_key_event();
                if (IO_keymod_pressed(SDLK_F12, KMOD_NONE)) {
                    gfx_save_screenshot();
                    break;
                }
                info(WAIT_MODULE, "wait loop aborted by user (key)");
                IO_flush();
                return true;
            case SDL_MOUSEBUTTONDOWN:
                info(WAIT_MODULE, "wait loop aborted by user (mouse button)");
                IO_flush();
                return true;
            case SDL_QUIT:
                fast_quit();
            case SDL_ACTIVEEVENT:
                if ((event.active.state & SDL_APPACTIVE) || app_options.freeze_when_no_focus) {
                    uint32_t now = SDL_GetTicks();
                    // Only a pause that began moves the start on: a gain
                    // without its loss (focus changes come unpaired) must
                    // neither stretch nor cut the wait, and a second loss
                    // does not forget the first one's time.
                    if (event.active.gain) {
                        if (paused) {
                            start += now - pause_start;
                            paused = false;
                        }
                    } else if (!paused) {
                        pause_start = now;
                        paused = true;
                    }
                }
                break;
            default:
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
