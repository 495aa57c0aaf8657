// The picture generator's shared pieces: the one palette, texture noise
// and the drawers of each picture, on the tools' images (raster.h).
#ifndef VRNH_PICTURES_H
#define VRNH_PICTURES_H

#include <cstdint>
#include <string>
#include <vector>

#include "gfx.h"
#include "maze.h"
#include "raster.h"

constexpr int PICTURE_W = 320;
constexpr int PICTURE_H = 240;

// ------------------------------------------------------------- the palette
//
// One palette for every picture: a few fixed colours, then ramps from
// black to the full colour of each material, so that any brightness of a
// material is one index.

enum palette_colour : uint8_t {
    COL_BLACK = 0,
    COL_WHITE = 1,
    COL_GREY_LIGHT = 2,
    COL_GREY = 3,
    COL_GREY_DARK = 4,
    COL_KEY = GFX_KEY_INDEX, // undrawn pixels of the keyed boards
    // colours of the contact sheet's outlines and labels
    COL_MARK_YELLOW = 240,
    COL_MARK_CYAN = 241,
    COL_MARK_GREEN = 242,
    COL_MARK_ORANGE = 243,
    COL_MARK_PINK = 244,
    COL_SHEET_BACK = 245,
    COL_CHECK_A = 246,
    COL_CHECK_B = 247,
};

struct ramp {
    int first, count;
    rgb full;
};

extern const ramp RAMP_STONE, RAMP_FLOOR, RAMP_CEILING, RAMP_WOOD, RAMP_IRON, RAMP_RED, RAMP_GOLD,
    RAMP_BLUE;

// The ramp's index for a brightness from 0 (black) to 1 (full colour).
uint8_t shade(const ramp &r, double brightness);

void palette_build(rgb palette[256]);

// ----------------------------------------------------------- texture noise

// A deterministic hash of a few integers, for texture noise.
uint32_t noise_hash(int a, int b, int c);
// The same as a number from -1 to 1.
double noise(int a, int b, int c);

// --------------------------------------------------------------- drawers

struct board_set {
    image background; // set1A / set2A: the empty view and the keypad
    image walls;      // set1B / set2B
};

// The two board sets differ in the phase of the stonework only: 0 or 1.
board_set boards_draw(int alternate);
image boards_draw_doors(); // set1C, tools/vrnh-pictures/doors.cpp
image boards_draw_spare(); // set1D

// The corridor, for the door board: the floor at a screen pixel (both
// sets alike), the light at a distance, the distance at which the floor
// is seen at screen row y, and the floor's span across the centre column
// at a distance.
uint8_t boards_floor_pixel(int sx, int sy);
double boards_light(double d);
double boards_floor_depth(double y);
double boards_floor_row(double d); // the pixel edge where the floor is at distance d
void boards_floor_span(double d, double *x0, double *x1);

// The team's mark on the logo, a helm in a ring: what covers the point
// (x, y), in logo pixels from the ring's centre. `pixel` is the size of one
// drawn pixel in those units (1 for the logo): where a stroke would come
// out thinner than about a pixel, it keeps that much.
struct mark_point {
    bool inside;          // within the ring's outer edge
    const ramp *material; // NULL where nothing is painted
    double brightness;
};
mark_point logo_mark(double x, double y, double pixel);

image screen_logo();
image screen_title();
image screen_menu();
image screen_credits();

// The screen row of the horizon: the ceiling is drawn above it, the floor
// below.
constexpr double BOARDS_HORIZON_Y = 81;

// The desktop icon, size by size pixels, in RGBA: the logo's mark.
// tools/vrnh-pictures/icons.cpp
std::vector<uint8_t> icon_draw(int size);

// The contact sheet: each board with its pieces outlined and named, and
// views composed by the maze view from sample squares.
bool sheet_write(const std::string &path, const image boards[5], const rgb palette[256]);
// Prints, for every view of the sheet, the isolated pixels of its ceiling
// and floor, and names every piece that holds the key where it must be
// solid; false when one does.
bool sheet_measure(const image boards[5], const rgb palette[256]);

#endif
