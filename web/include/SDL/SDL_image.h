// SDL_image's loader as the browser build has it: PNG only, indexed
// pictures as 8-bit surfaces with their palette (src/devices/gfx_png_web.cpp).
#ifndef VRNH_WEB_SDL_IMAGE_H
#define VRNH_WEB_SDL_IMAGE_H

#include "SDL.h"

SDL_Surface *IMG_Load_RW(SDL_RWops *src, int freesrc);

#endif
