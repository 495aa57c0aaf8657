// The one palette of the pictures and the texture noise.
#include <cmath>

#include "pictures.h"

// Turns a material and a brightness into one palette index, and builds the palette that gives that
// index its colour. shade() and palette_ramp() both work from a ramp's first and count, so the two
// must agree. The ramps lie end to end from 16 to 239; changing a count means moving its
// neighbours.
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
    // Brightness 0.5 on RAMP_STONE gives lround(23.5) = 24, so index 40.
    if (level < 0) {
        level = 0;
    }
    // Callers do pass more than 1, as for lit edges; unclamped, the index would run into the next
    // ramp.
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
    // COL_BLACK has no entry in fixed_colours and gets its colour here.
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

uint32_t noise_hash(int a, int b, int c) {
    uint32_t h = 2166136261u;
    const int parts[] = {a, b, c};
    for (int part : parts) {
        h ^= (uint32_t)part;
        h *= 16777619u;
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        // Folds high bits down, since noise() keeps only the low 16.
        h ^= h >> 15;
    }
    return h;
}

double noise(int a, int b, int c) {
    return (double)(noise_hash(a, b, c) & 0xffff) / 32767.5 - 1.0;
}
