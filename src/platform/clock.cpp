// The game's one clock: SDL's, unless a recording or a replay of the game
// stands in for it.
#include "clock.h"

#include <SDL/SDL.h>

const clock_source *clock_hooks = NULL;

uint32_t clock_ticks() {
    return clock_hooks != NULL ? clock_hooks->ticks() : SDL_GetTicks();
}

void clock_delay(uint32_t milliseconds) {
    if (clock_hooks != NULL) {
        clock_hooks->delay(milliseconds);
    } else {
        SDL_Delay(milliseconds);
    }
}
