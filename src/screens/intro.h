// The intro played at start-up: the logo, then the title.
#ifndef VRNH_INTRO_H
#define VRNH_INTRO_H

#include <cstdint>

enum intro_stages : int32_t {
    INTRO_LOGO = 0,
    INTRO_TITLE = 1,
    INTRO_DONE = 2,
};

void intro_play();
void intro_init();
void intro_reset();

#endif
