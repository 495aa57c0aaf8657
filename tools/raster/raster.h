// The tools' pictures: 8-bit images of palette indices, their drawing
// helpers, a small bitmap font and the PNG writer. Shared by the picture
// generator and the level tool's renderer.
#ifndef VRNH_RASTER_H
#define VRNH_RASTER_H

#include <cstdint>
#include <string>
#include <vector>

struct image {
    int w, h;
    std::vector<uint8_t> pixels; // palette indices, row by row
};

struct rgb {
    uint8_t r, g, b;
};

// ------------------------------------------------------------ raster work

image image_new(int w, int h, uint8_t fill);
void image_set(image &img, int x, int y, uint8_t colour); // clipped
uint8_t image_get(const image &img, int x, int y);
void image_fill(image &img, int x, int y, int w, int h, uint8_t colour);
void image_frame(image &img, int x, int y, int w, int h, uint8_t colour);
void image_paste(image &target, const image &source, int x, int y);

// Writes an 8-bit palettized PNG; false with a message on failure.
bool png_write(const std::string &path, const image &img, const rgb palette[256]);
// The same for w by h pixels of red, green, blue and alpha bytes.
bool png_write_rgba(const std::string &path, int w, int h, const std::vector<uint8_t> &rgba);

// ------------------------------------------------------------ the letters

constexpr int FONT_W = 5; // a glyph's cell, without spacing
constexpr int FONT_H = 7;

// Draws text with its top-left corner at (x, y), each font pixel a
// scale by scale block; returns the width drawn.
int text_draw(image &img, int x, int y, const char *text, int scale, uint8_t colour);
int text_width(const char *text, int scale);
// Centred on x, with a shadow one block down and right.
void text_centred(image &img, int x, int y, const char *text, int scale, uint8_t colour,
                  uint8_t shadow);

#endif
