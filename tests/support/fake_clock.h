// A clock the tests drive. The test binary is linked with SDL_GetTicks and
// SDL_Delay wrapped: while the fake clock runs, SDL_GetTicks answers the
// fake time and SDL_Delay advances it at once instead of sleeping; actions
// scheduled for a moment run when a delay reaches it (to push an event in
// the middle of a wait, say). Stopped, both calls go to SDL.
#ifndef VRNH_TEST_FAKE_CLOCK_H
#define VRNH_TEST_FAKE_CLOCK_H

#include <cstdint>
#include <functional>

void fake_clock_start(uint32_t now = 1000);
void fake_clock_stop();
uint32_t fake_clock_now();
void fake_clock_advance(uint32_t milliseconds);
// Runs `action` once, when a delay first brings the clock to `when` or past.
void fake_clock_at(uint32_t when, std::function<void()> action);
// Calls of SDL_Delay since the start.
uint32_t fake_clock_delay_calls();

// Starts the fake clock for the scope of a test.
struct FakeClock {
    explicit FakeClock(uint32_t now = 1000) {
        fake_clock_start(now);
    }
    ~FakeClock() {
        fake_clock_stop();
    }
};

#endif
