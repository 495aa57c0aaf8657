/*
 * Builds each picture as an 8-bit surface from two formulas, one for colours and one for pixels,
 * so that a test can compute what a picture must hold without reading it back. Pictures are
 * numbered by their row in gfx_data_table, and the walk over that table stops at its RSC_UNKNOWN
 * entry.
 */
#include "test_pictures.h"

#include <stdexcept>
#include <string>

#include "gfx.h"

// Red carries the index and blue the row: entry 2 of row 1 is (2, 253, 24).
SDL_Color test_picture_color(int row, int index) {
    SDL_Color color = {(Uint8)index, (Uint8)(255 - index), (Uint8)(row * 23 + 1), 0};
    return color;
}

// The remainder keeps pixels within the first 16 palette entries: (15, 11) in row 0 gives 48 % 16
// = 0.
Uint8 test_picture_pixel(int row, int x, int y) {
    return (Uint8)((x + 3 * y + row) % 16);
}

void write_test_picture(int row, const char *path, bool palettized) {
    SDL_Surface *picture =
        SDL_CreateRGBSurface(SDL_SWSURFACE, TEST_PICTURE_W, TEST_PICTURE_H, 8, 0, 0, 0, 0);
    if (picture == NULL) {
        throw std::runtime_error(SDL_GetError());
    }
    SDL_Color colors[256];
    for (int i = 0; i < 256; i++) {
        colors[i] = test_picture_color(row, i);
    }
    SDL_SetColors(picture, colors, 0, 256);
    for (int y = 0; y < TEST_PICTURE_H; y++) {
        for (int x = 0; x < TEST_PICTURE_W; x++) {
            ((Uint8 *)picture->pixels)[y * picture->pitch + x] = test_picture_pixel(row, x, y);
        }
    }
    SDL_Surface *written = picture;
    if (!palettized) {
        SDL_PixelFormat format = {};
        format.BitsPerPixel = 24;
        format.BytesPerPixel = 3;
        format.Rmask = 0xff0000;
        format.Gmask = 0x00ff00;
        format.Bmask = 0x0000ff;
        format.Rshift = 16;
        format.Gshift = 8;
        format.alpha = 255;
        written = SDL_ConvertSurface(picture, &format, SDL_SWSURFACE);
    }
    int result = written == NULL ? -1 : SDL_SaveBMP(written, path);
    // Without a conversion both names hold the same surface, which must be freed once.
    if (written != picture && written != NULL) {
        SDL_FreeSurface(written);
    }
    SDL_FreeSurface(picture);
    if (result != 0) {
        throw std::runtime_error(std::string("cannot write ") + path);
    }
}

void write_test_pictures() {
    for (int row = 0; gfx_data_table[row].resource != RSC_UNKNOWN; row++) {
        write_test_picture(row, gfx_data_table[row].datafile);
    }
}
