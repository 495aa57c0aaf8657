// The frame-rate regulator: every main-loop pass sleeps until the moment
// it was due to end. Due moments are whole multiples of the pass length
// counted from one reference time, so the rounding of a pass length that
// is not a whole number of milliseconds never accumulates.
#include "gfx.h"

#include "clock.h"

FPS_manager FPS_sync = {0, 0.0f, 0, 0};

static const uint32_t FPS_INITIAL_RATE = 30;

void init_framerate(FPS_manager *manager) {
    manager->framecount = 0;
    manager->rate = FPS_INITIAL_RATE;
    manager->rateticks = 1000.0f / (float)FPS_INITIAL_RATE;
    manager->lastticks = clock_ticks();
}

int set_framerate(FPS_manager *manager, int rate) {
    if (rate < VIDEO_FPS_MIN || rate > VIDEO_FPS_MAX) {
        return -1;
    }
    // The reference time stays: the next pass is due one new pass length
    // after it, or at once when that moment has gone by.
    manager->framecount = 0;
    manager->rate = (uint32_t)rate;
    manager->rateticks = 1000.0f / (float)rate;
    return 0;
}

int get_framerate(FPS_manager *manager) {
    return (int)manager->rate;
}

void framerate_delay(FPS_manager *manager) {
    manager->framecount++;
    const uint32_t current_ticks = clock_ticks();
    const uint32_t target_ticks =
        manager->lastticks + (uint32_t)((float)manager->framecount * manager->rateticks);
    if (current_ticks <= target_ticks) {
        clock_delay(target_ticks - current_ticks);
    } else {
        // Late: the time lost is not made up; count afresh from now.
        manager->framecount = 0;
        manager->lastticks = clock_ticks();
    }
}
