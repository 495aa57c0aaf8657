// 8-bit images, their drawing helpers and the PNG writer.
#include <cstdio>

#include <png.h>

#include "raster.h"
#include "util.h"

// The cast applies to w before the product is formed, so a large picture does not overflow int.
// Neither size may be negative.
image image_new(int w, int h, uint8_t fill) {
    image img;
    img.w = w;
    img.h = h;
    img.pixels.assign((size_t)w * h, fill);
    return img;
}

// Points outside the image are dropped silently. The helpers below rely on this and do no clipping
// of their own.
void image_set(image &img, int x, int y, uint8_t colour) {
    if (x >= 0 && y >= 0 && x < img.w && y < img.h) {
        img.pixels[(size_t)y * img.w + x] = colour;
    }
}

// There is no bounds check here, unlike in image_set, so the caller must stay inside the image.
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

// The frame lies inside the rectangle: with x = 10 and w = 5 the right edge is column 14. Both
// sizes should be at least 1.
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

// Every source pixel overwrites its target, with no colour treated as transparent. Parts that
// stick out are clipped by image_set.
void image_paste(image &target, const image &source, int x, int y) {
    for (int j = 0; j < source.h; j++) {
        for (int i = 0; i < source.w; i++) {
            image_set(target, x + i, y + j, image_get(source, i, j));
        }
    }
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
    // libpng reports errors by jumping back to this setjmp, so a failure in any later png call
    // also ends in this branch, which drops the unfinished file.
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
        // The palette must have 256 entries. This array may go out of scope before the header is
        // written, because png_set_PLTE copies it.
        png_color colours[256];
        for (int i = 0; i < 256; i++) {
            colours[i] = {palette[i].r, palette[i].g, palette[i].b};
        }
        png_set_PLTE(png, info, colours, 256);
    }
    png_write_info(png, info);
    for (int y = 0; y < h; y++) {
        // A row takes w * channels bytes: at 100 RGBA pixels, row 2 starts at byte 800.
        png_write_row(png, (png_const_bytep)&pixels[(size_t)y * w * channels]);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Nothing appears under `path` until this commit succeeds.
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

// The vector must hold at least w * h * 4 bytes, which is not checked here.
bool png_write_rgba(const std::string &path, int w, int h, const std::vector<uint8_t> &rgba) {
    return png_write_pixels(path, w, h, PNG_COLOR_TYPE_RGBA, rgba.data(), 4, NULL);
}
