// The page's sound: none, and no ALSA to keep quiet (the page loads no
// library at run time, so sfx.cpp's look for one is left out).
#include "sfx.h"

void sfx_probe_quietly_begin() {}

void sfx_probe_quietly_end() {}
