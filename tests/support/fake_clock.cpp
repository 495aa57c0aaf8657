/*
 * Keeps a settable time and a list of actions waiting for it. Advancing the time, directly or
 * through a wrapped SDL_Delay, runs what has become due before returning; starting and stopping
 * both drop actions still waiting.
 */
#include "fake_clock.h"

#include <SDL/SDL.h>

#include <utility>
#include <vector>

extern "C" Uint32 __real_SDL_GetTicks(void);
extern "C" void __real_SDL_Delay(Uint32 ms);

namespace {

struct Scheduled {
    uint32_t when;
    std::function<void()> action;
};

bool running = false;
uint32_t now_ms = 0;
uint32_t delay_calls = 0;
std::vector<Scheduled> scheduled;

void run_due() {
    // An action may schedule another; take the due ones out first.
    for (;;) {
        bool ran = false;
        for (size_t i = 0; i < scheduled.size(); i++) {
            // The signed difference keeps the order right when the counter wraps: with now_ms 5
            // and when 0xFFFFFFFB it is 10, so the action is due.
            if ((int32_t)(now_ms - scheduled[i].when) >= 0) {
                std::function<void()> action = std::move(scheduled[i].action);
                // Erased before the call, since the action may add to the vector and move its
                // elements. The scan then restarts from index 0.
                scheduled.erase(scheduled.begin() + (long)i);
                action();
                ran = true;
                break;
            }
        }
        if (!ran) {
            return;
        }
    }
}

} // namespace

void fake_clock_start(uint32_t now) {
    running = true;
    now_ms = now;
    delay_calls = 0;
    scheduled.clear();
}

void fake_clock_stop() {
    running = false;
    scheduled.clear();
}

uint32_t fake_clock_now() {
    return now_ms;
}

void fake_clock_advance(uint32_t milliseconds) {
    now_ms += milliseconds;
    run_due();
}

void fake_clock_at(uint32_t when, std::function<void()> action) {
    // Even an action whose time has passed waits for the next advance.
    scheduled.push_back({when, std::move(action)});
}

uint32_t fake_clock_delay_calls() {
    return delay_calls;
}

extern "C" Uint32 __wrap_SDL_GetTicks(void) {
    return running ? now_ms : __real_SDL_GetTicks();
}

extern "C" void __wrap_SDL_Delay(Uint32 ms) {
    if (!running) {
        __real_SDL_Delay(ms);
        return;
    }
    delay_calls++;
    fake_clock_advance(ms);
}
