// Small stand-ins for the game's ten pictures, written into a scratch
// directory's data/gfx/ under the names the game loads. They are 8-bit
// palettized BMP files (SDL_image reads them by their content, whatever
// the name), each with a palette of its own.
#ifndef VRNH_TEST_PICTURES_H
#define VRNH_TEST_PICTURES_H

#include <SDL/SDL.h>

constexpr int TEST_PICTURE_W = 16;
constexpr int TEST_PICTURE_H = 12;

// The colour of palette entry `index` in the picture of row `row`.
SDL_Color test_picture_color(int row, int index);

// The pixel (x, y) of the picture of row `row`: a palette index.
Uint8 test_picture_pixel(int row, int x, int y);

// Writes the picture of row `row` to `path` (8 bits), or a 24-bit picture
// of the same pixels when `palettized` is false.
void write_test_picture(int row, const char *path, bool palettized = true);

// All ten into ./data/gfx/ (the current directory is a scratch one).
void write_test_pictures();

#endif
