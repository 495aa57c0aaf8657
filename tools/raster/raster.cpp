// The palette, the image helpers, texture noise and the PNG writer.
#include <cmath>
#include <cstdio>

#include <png.h>

#include "pictures.h"
#include "util.h"

const ramp RAMP_STONE = {16, 48, {214, 200, 176}};
const ramp RAMP_FLOOR = {64, 32, {176, 158, 128}};
const ramp RAMP_CEILING = {96, 32, {150, 150, 162}};
const ramp RAMP_WOOD = {128, 32, {200, 124, 62}};
const ramp RAMP_IRON = {160, 32, {160, 172, 190}};
const ramp RAMP_RED = {192, 16, {236, 44, 32}};
const ramp RAMP_GOLD = {208, 16, {255, 214, 90}};
const ramp RAMP_BLUE = {224, 16, {80, 120, 230}};

uint8_t shade(const ramp &r, double brightness) {
    int level = (int)std::lround(brightness * (r.count - 1));
    if (level < 0) {
        level = 0;
    }
    if (level > r.count - 1) {
        level = r.count - 1;
    }
    return (uint8_t)(r.first + level);
}

static void palette_ramp(rgb palette[256], const ramp &r) {
    for (int i = 0; i < r.count; i++) {
        // Integer steps, so that every machine builds the same palette.
        int num = i + 1;
        int den = r.count;
        palette[r.first + i] = {(uint8_t)(r.full.r * num / den), (uint8_t)(r.full.g * num / den),
                                (uint8_t)(r.full.b * num / den)};
    }
}

// The colours that are not part of a ramp.
struct fixed_colour {
    uint8_t index;
    rgb colour;
};

static const fixed_colour fixed_colours[] = {
    {COL_WHITE, {255, 255, 255}},
    {COL_GREY_LIGHT, {190, 190, 190}},
    {COL_GREY, {128, 128, 128}},
    {COL_GREY_DARK, {64, 64, 64}},
    // Never the colour of a drawn pixel: a loud one shows any mistake.
    {COL_KEY, {255, 0, 255}},
    {COL_MARK_YELLOW, {255, 240, 0}},
    {COL_MARK_CYAN, {0, 240, 255}},
    {COL_MARK_GREEN, {40, 255, 60}},
    {COL_MARK_ORANGE, {255, 140, 0}},
    {COL_MARK_PINK, {255, 110, 200}},
    {COL_SHEET_BACK, {24, 28, 40}},
    {COL_CHECK_A, {70, 40, 70}},
    {COL_CHECK_B, {50, 28, 50}},
};

void palette_build(rgb palette[256]) {
    for (int i = 0; i < 256; i++) {
        palette[i] = {0, 0, 0};
    }
    for (const fixed_colour &f : fixed_colours) {
        palette[f.index] = f.colour;
    }
    for (const ramp *r : {&RAMP_STONE, &RAMP_FLOOR, &RAMP_CEILING, &RAMP_WOOD, &RAMP_IRON,
                          &RAMP_RED, &RAMP_GOLD, &RAMP_BLUE}) {
        palette_ramp(palette, *r);
    }
}

image image_new(int w, int h, uint8_t fill) {
    image img;
    img.w = w;
    img.h = h;
    img.pixels.assign((size_t)w * h, fill);
    return img;
}

void image_set(image &img, int x, int y, uint8_t colour) {
    if (x >= 0 && y >= 0 && x < img.w && y < img.h) {
        img.pixels[(size_t)y * img.w + x] = colour;
    }
}

uint8_t image_get(const image &img, int x, int y) {
    return img.pixels[(size_t)y * img.w + x];
}

void image_fill(image &img, int x, int y, int w, int h, uint8_t colour) {
    for (int j = y; j < y + h; j++) {
        for (int i = x; i < x + w; i++) {
            image_set(img, i, j, colour);
        }
    }
}

void image_frame(image &img, int x, int y, int w, int h, uint8_t colour) {
    for (int i = x; i < x + w; i++) {
        image_set(img, i, y, colour);
        image_set(img, i, y + h - 1, colour);
    }
    for (int j = y; j < y + h; j++) {
        image_set(img, x, j, colour);
        image_set(img, x + w - 1, j, colour);
    }
}

void image_paste(image &target, const image &source, int x, int y) {
    for (int j = 0; j < source.h; j++) {
        for (int i = 0; i < source.w; i++) {
            image_set(target, x + i, y + j, image_get(source, i, j));
        }
    }
}

uint32_t noise_hash(int a, int b, int c) {
    uint32_t h = 2166136261u;
    const int parts[] = {a, b, c};
    for (int part : parts) {
        h ^= (uint32_t)part;
        h *= 16777619u;
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        h ^= h >> 15;
    }
    return h;
}

double noise(int a, int b, int c) {
    return (double)(noise_hash(a, b, c) & 0xffff) / 32767.5 - 1.0;
}

// Writes w by h pixels of `channels` bytes each, row by row; with a
// palette, the pixels are its indices. Whole or not at all: the picture
// goes to a new file renamed over `path` once complete (never through a
// link, never into a FIFO), so a failure leaves the earlier picture as it
// was.
static bool png_write_pixels(const std::string &path, int w, int h, int colour_type,
                             const uint8_t *pixels, size_t channels, const rgb *palette) {
    util_replacement written;
    bool not_regular = false;
    if (!util_replace_open(&written, path.c_str(), &not_regular)) {
        fprintf(stderr, "vrnh-pictures: cannot write '%s'%s\n", path.c_str(),
                not_regular ? ": not a regular file" : "");
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
    png_infop info = png != NULL ? png_create_info_struct(png) : NULL;
    if (png == NULL || info == NULL || setjmp(png_jmpbuf(png))) {
        fprintf(stderr, "vrnh-pictures: cannot encode '%s'\n", path.c_str());
        png_destroy_write_struct(&png, &info);
        util_replace_abandon(&written);
        return false;
    }
    png_init_io(png, written.file);
    png_set_IHDR(png, info, w, h, 8, colour_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (palette != NULL) {
        png_color colours[256];
        for (int i = 0; i < 256; i++) {
            colours[i] = {palette[i].r, palette[i].g, palette[i].b};
        }
        png_set_PLTE(png, info, colours, 256);
    }
    png_write_info(png, info);
    for (int y = 0; y < h; y++) {
        png_write_row(png, (png_const_bytep)&pixels[(size_t)y * w * channels]);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    if (!util_replace_commit(&written)) {
        fprintf(stderr, "vrnh-pictures: cannot finish '%s'\n", path.c_str());
        return false;
    }
    return true;
}

bool png_write(const std::string &path, const image &img, const rgb palette[256]) {
    return png_write_pixels(path, img.w, img.h, PNG_COLOR_TYPE_PALETTE, img.pixels.data(), 1,
                            palette);
}

bool png_write_rgba(const std::string &path, int w, int h, const std::vector<uint8_t> &rgba) {
    return png_write_pixels(path, w, h, PNG_COLOR_TYPE_RGBA, rgba.data(), 4, NULL);
}
