// The game's one clock: every reading of the time and every sleep of the
// game goes through here (the timers, the frame regulator, the waits and
// fades, the records of the events), so that a recorded game can be
// played again on the time it was recorded on.
#ifndef VRNH_CLOCK_H
#define VRNH_CLOCK_H

#include <cstdint>

// Where the time comes from when it is not SDL's own clock: set while a
// game is recorded or replayed (IO_replay.h), NULL otherwise.
struct clock_source {
    uint32_t (*ticks)();
    void (*delay)(uint32_t milliseconds);
};

extern const clock_source *clock_hooks;

// Milliseconds, as SDL_GetTicks counts them.
uint32_t clock_ticks();
// Sleeps, as SDL_Delay does.
void clock_delay(uint32_t milliseconds);

#endif
