// Palette fades and the faded pictures of the intro and the credits. A
// fade changes only the colours of the 8-bit window's palette, never a
// pixel; the player may cut it short.
#ifndef VRNH_FADE_H
#define VRNH_FADE_H

#include <cstdint>

#include "gfx.h"

bool gfx_fade_in(int milliseconds);
bool gfx_fade_out(int milliseconds);

// A picture shown, faded in, held and faded out; the first of the three
// the player cuts short ends it. True when cut short.
bool gfx_show_faded(gfx_resources resource, int fade_in_ms, uint32_t hold_ms, int fade_out_ms);

#endif
