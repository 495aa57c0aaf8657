// The maze boards. The view is a corridor seen through nested planes, one
// per distance; every piece of the tables is drawn as what the corridor
// shows at the place the piece lands on, so that any view the maze view
// composes from them is one picture. Board pixels that several pieces
// share come out alike for all of them: the stonework of a distance
// repeats with a period that divides the offsets between those pieces.
#include <cmath>

#include "pictures.h"

// ------------------------------------------------------------ the corridor

// A plane across the corridor: the screen rectangle of the near face of
// the centre square at one distance, in pixel-edge coordinates.
struct plane {
    double x0, x1, y0, y1;
};

// Distances 0 to 3 are the faces the wall pieces give; 4 is where the far
// side walls end; beyond, the corridor shrinks towards its vanishing point.
static const plane given_planes[] = {
    {0, 224, 33, 169},  {32, 192, 42, 153}, {60, 164, 53, 124},
    {74, 150, 58, 109}, {85, 140, 62, 101},
};
constexpr int PLANES = 16;
constexpr double VANISH_X = 112.5;
constexpr double VANISH_Y = 81;

static plane plane_of(int d) {
    int given = (int)(sizeof(given_planes) / sizeof(given_planes[0]));
    if (d < given) {
        return given_planes[d];
    }
    plane p = given_planes[given - 1];
    double k = pow(0.72, d - given + 1);
    return {VANISH_X + (p.x0 - VANISH_X) * k, VANISH_X + (p.x1 - VANISH_X) * k,
            VANISH_Y + (p.y0 - VANISH_Y) * k, VANISH_Y + (p.y1 - VANISH_Y) * k};
}

static double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

static plane plane_at(double d) {
    if (d < 0) {
        d = 0;
    }
    int k = (int)d;
    if (k >= PLANES - 1) {
        return plane_of(PLANES - 1);
    }
    plane a = plane_of(k), b = plane_of(k + 1);
    double t = d - k;
    return {lerp(a.x0, b.x0, t), lerp(a.x1, b.x1, t), lerp(a.y0, b.y0, t), lerp(a.y1, b.y1, t)};
}

// The distance at which the floor (or the ceiling) is seen at screen row
// y; -1 past the vanishing point. Also the screen rows per unit of
// distance there.
static double depth_of_row(double y, bool floor, double *rows_per_unit) {
    for (int k = 0; k < PLANES - 1; k++) {
        plane a = plane_of(k), b = plane_of(k + 1);
        double ya = floor ? a.y1 : a.y0, yb = floor ? b.y1 : b.y0;
        bool inside = floor ? (y <= ya && y > yb) : (y >= ya && y < yb);
        if (inside || (k == 0 && (floor ? y > ya : y < ya))) {
            *rows_per_unit = fabs(ya - yb);
            return k + (y - ya) / (yb - ya);
        }
    }
    *rows_per_unit = 0;
    return -1;
}

// Light falls off with distance from the party.
static double light(double d) {
    return 0.97 * exp(-0.32 * d);
}

static double frac(double v) {
    return v - floor(v);
}

// Distance in pixels from v (in units of `unit` pixels) to the nearest
// whole number.
static double seam_distance(double v, double unit) {
    double f = frac(v);
    return (f < 0.5 ? f : 1 - f) * unit;
}

// -------------------------------------------------------- floor and ceiling

// Where screen pixel (sx, sy) falls on the floor (or the ceiling): the
// distance, the place across the centre column (0 to 1 within it), and
// the size of one square there in pixels across and in rows. False past
// the vanishing point.
struct surface_point {
    double d, u, width, rows;
};

static bool surface_locate(int sx, int sy, bool floor, surface_point *at) {
    at->d = depth_of_row(sy + 0.5, floor, &at->rows);
    if (at->d < 0) {
        return false;
    }
    plane p = plane_at(at->d);
    at->width = p.x1 - p.x0;
    at->u = (sx + 0.5 - p.x0) / at->width;
    return true;
}

// The floor is the same in both board sets: the pits, cut from the one
// door board, carry the floor around their holes.
static uint8_t floor_pixel(int sx, int sy) {
    surface_point at;
    if (!surface_locate(sx, sy, true, &at)) {
        return shade(RAMP_FLOOR, 0);
    }
    // Two flagstones each way per square.
    double tu = at.u * 2, td = at.d * 2;
    double b = light(at.d) *
               (0.86 + 0.08 * noise((int)floor(tu), (int)floor(td), 1) + 0.04 * noise(sx, sy, 2));
    bool fine = at.width / 2 > 4 && at.rows / 2 > 3;
    if (fine && (seam_distance(tu, at.width / 2) < 0.6 || seam_distance(td, at.rows / 2) < 0.6)) {
        b *= 0.5;
    }
    return shade(RAMP_FLOOR, b);
}

// Ceiling slabs between wooden beams; the second set shifts the beams by
// half a square, so that a step shows.
static uint8_t ceiling_pixel(int sx, int sy, int alternate) {
    surface_point at;
    if (!surface_locate(sx, sy, false, &at)) {
        return shade(RAMP_CEILING, 0);
    }
    double beam = at.d + 0.5 * alternate + 0.1;
    if (frac(beam) < 0.2) {
        double b = light(at.d) * (0.55 + 0.05 * noise(sx, sy, 3));
        if (frac(beam) < 0.2 * 0.3) {
            b *= 1.3; // the near face of the beam catches the light
        }
        return shade(RAMP_WOOD, b);
    }
    double b = light(at.d) * (0.8 + 0.06 * noise((int)floor(at.u * 2), (int)floor(beam), 4) +
                              0.04 * noise(sx, sy, 5));
    if (at.width / 2 > 4 && seam_distance(at.u * 2, at.width / 2) < 0.6) {
        b *= 0.55;
    }
    return shade(RAMP_CEILING, b);
}

static uint8_t view_pixel(int sx, int sy, int alternate) {
    plane far = plane_of(PLANES - 1);
    if (sy + 0.5 >= far.y1) {
        return floor_pixel(sx, sy);
    }
    if (sy + 0.5 <= far.y0) {
        return ceiling_pixel(sx, sy, alternate);
    }
    return COL_BLACK;
}

// --------------------------------------------------------------- the walls

constexpr int COURSES = 7; // courses of stone per wall face, at every distance

// Stone width per distance. Pieces of one distance share board pixels at
// offsets of 176 (distance 1), 105 (distance 2) and about 84 (distance 3):
// whole multiples of these widths, so the stones agree wherever a piece
// lands.
static const double stone_width[] = {0, 22, 15, 84.5 / 8};
static const int stones_per_period[] = {1, 8, 7, 8};

// A stone's brightness factor at (along, across) pixels within it.
static double stone_relief(double along, double across, double length, double height) {
    if (along < 1 || across < 1) {
        return 0.5; // mortar
    }
    double b = 1;
    if (across < 2) {
        b += 0.12;
    } else if (across > height - 1.5) {
        b -= 0.14;
    }
    if (along > length - 1.5) {
        b -= 0.1;
    }
    return b;
}

// The front face of a wall at distance d.
static uint8_t wall_front_pixel(int d, int sx, int sy, int alternate) {
    plane p = plane_of(d);
    double course_h = (p.y1 - p.y0) / COURSES;
    double yr = sy + 0.5 - p.y0;
    int course = (int)floor(yr / course_h);
    double s = stone_width[d];
    double phase = (course % 2) * s / 2 + alternate * s / 2;
    double xr = sx + 0.5 - p.x0 + phase;
    int stone = (int)floor(xr / s);
    int period = stones_per_period[d];
    int stone_id = ((stone % period) + period) % period;
    double relief = stone_relief(xr - stone * s, yr - course * course_h, s, course_h);
    double b = light(d) * relief *
               (0.88 + 0.08 * noise(course, stone_id, 10 + d) + 0.04 * noise(sx, sy, 6));
    return shade(RAMP_STONE, b);
}

// The inner side face of a side wall from distance d (t = 0) to d + 1.
static uint8_t wall_side_pixel(int d, double t, int sx, int sy, int alternate, double span) {
    plane a = plane_of(d), b = plane_of(d + 1);
    double top = lerp(a.y0, b.y0, t), bottom = lerp(a.y1, b.y1, t);
    double v = (sy + 0.5 - top) / (bottom - top) * COURSES;
    int course = (int)floor(v);
    double course_h = (bottom - top) / COURSES;
    const int stones = 4; // along one square
    double pos = t * stones + (course % 2) * 0.5 + alternate * 0.5;
    int stone = (int)floor(pos);
    double length = span / stones;
    double relief = stone_relief((pos - stone) * length, (v - course) * course_h, length, course_h);
    double shade_b = light(d + t) * 0.8 * relief *
                     (0.88 + 0.08 * noise(course, stone, 20 + d) + 0.04 * noise(sx, sy, 7));
    return shade(RAMP_STONE, shade_b);
}

// What a wall on square (l, d) shows at screen pixel (sx, sy), or the key
// where the wall leaves the view to the pieces behind it.
static uint8_t wall_pixel(int l, int d, int sx, int sy, int alternate) {
    plane p = plane_of(d), q = plane_of(d + 1);
    double x = sx + 0.5, y = sy + 0.5;
    double width = p.x1 - p.x0;
    if (x >= p.x0 + l * width && x < p.x1 + l * width && y >= p.y0 && y < p.y1) {
        return wall_front_pixel(d, sx, sy, alternate);
    }
    double t = -1, span = 0;
    if (l < 0 && x >= p.x0 && x < q.x0) {
        span = q.x0 - p.x0;
        t = (x - p.x0) / span;
    } else if (l > 0 && x >= q.x1 && x < p.x1) {
        span = p.x1 - q.x1;
        t = (p.x1 - x) / span;
    }
    if (t < 0 || y < lerp(p.y0, q.y0, t) || y >= lerp(p.y1, q.y1, t)) {
        return COL_KEY;
    }
    return wall_side_pixel(d, t, sx, sy, alternate, span);
}

// ------------------------------------------------------------- the keypad

// Glyphs of the arrows, 11 by 11: the forward arrow and the left turn;
// the others are turned and mirrored from these.
static const char *const ARROW_UP[11] = {
    ".....#.....", "....###....", "...#####...", "..#######..", ".#########.", "....###....",
    "....###....", "....###....", "....###....", "....###....", "....###....",
};
static const char *const ARROW_TURN_LEFT[11] = {
    "...#.......", "..##.......", ".##########", "###########", ".##########", "..##....###",
    "...#....###", "........###", "........###", "........###", "........###",
};

// Whether glyph pixel (i, j) of the arrow for a motion is set.
static bool arrow_bit(character_motion motion, int i, int j) {
    if (i < 0 || j < 0 || i > 10 || j > 10) {
        return false;
    }
    switch (motion) {
    case CMOTION_GOING_FRONT:
        return ARROW_UP[j][i] == '#';
    case CMOTION_GOING_BACK:
        return ARROW_UP[10 - j][i] == '#';
    case CMOTION_GOING_LEFT:
        return ARROW_UP[i][10 - j] == '#';
    case CMOTION_GOING_RIGHT:
        return ARROW_UP[10 - i][j] == '#';
    case CMOTION_TURNING_LEFT:
        return ARROW_TURN_LEFT[j][i] == '#';
    case CMOTION_TURNING_RIGHT:
        return ARROW_TURN_LEFT[j][10 - i] == '#';
    default:
        return false;
    }
}

static void keypad_draw(image &img, int top, bool lit) {
    const gfx_piece &pad = gfx_keypad_piece;
    image_fill(img, pad.x, top, pad.w, pad.h, shade(RAMP_IRON, 0.12));
    for (const gfx_keypad_arrow *a = gfx_keypad_arrows; a->motion != CMOTION_STANDING; a++) {
        int x = pad.x + a->x_inc, y = top + a->y_inc;
        int w = a->width, h = GFX_KEYPAD_ARROW_H;
        const ramp &face = lit ? RAMP_GOLD : RAMP_IRON;
        image_fill(img, x, y, w, h, shade(face, lit ? 0.8 : 0.45));
        image_fill(img, x, y, w, 1, shade(face, lit ? 1.0 : 0.7));
        image_fill(img, x, y, 1, h, shade(face, lit ? 1.0 : 0.7));
        image_fill(img, x, y + h - 1, w, 1, shade(face, lit ? 0.5 : 0.25));
        image_fill(img, x + w - 1, y, 1, h, shade(face, lit ? 0.5 : 0.25));
        uint8_t ink = lit ? shade(RAMP_RED, 0.6) : (uint8_t)COL_WHITE;
        uint8_t shadow = lit ? shade(RAMP_GOLD, 0.45) : shade(RAMP_IRON, 0.2);
        int gx = x + (w - 11) / 2, gy = y + (h - 11) / 2;
        for (int j = 0; j < 11; j++) {
            for (int i = 0; i < 11; i++) {
                if (arrow_bit(a->motion, i, j)) {
                    if (!arrow_bit(a->motion, i + 1, j + 1)) {
                        image_set(img, gx + i + 1, gy + j + 1, shadow);
                    }
                }
            }
        }
        for (int j = 0; j < 11; j++) {
            for (int i = 0; i < 11; i++) {
                if (arrow_bit(a->motion, i, j)) {
                    image_set(img, gx + i, gy + j, ink);
                }
            }
        }
    }
}

// --------------------------------------------------------------- the sets

board_set boards_draw(int alternate) {
    board_set set = {image_new(PICTURE_W, PICTURE_H, COL_BLACK),
                     image_new(PICTURE_W, PICTURE_H, COL_KEY)};

    const gfx_piece &bg = gfx_background_piece;
    for (int j = 0; j < bg.h; j++) {
        for (int i = 0; i < bg.w; i++) {
            image_set(set.background, bg.x + i, bg.y + j,
                      view_pixel(bg.target_x + i, bg.target_y + j, alternate));
        }
    }
    keypad_draw(set.background, gfx_keypad_piece.y, false);
    keypad_draw(set.background, gfx_keypad_piece.y + gfx_keypad_lit_offset, true);

    // In drawing order: where pieces share pixels, the centre square's
    // face, drawn last, is what every one of them shows.
    for (const gfx_maze_square &square : gfx_maze_squares) {
        for (const gfx_piece *p = square.wall; p->w != 0; p++) {
            for (int j = 0; j < p->h; j++) {
                for (int i = 0; i < p->w; i++) {
                    image_set(set.walls, p->x + i, p->y + j,
                              wall_pixel(square.l, square.d, p->target_x + i, p->target_y + j,
                                         alternate));
                }
            }
        }
    }
    return set;
}

// The floor under the pits and the light of a distance, for the door board.
uint8_t boards_floor_pixel(int sx, int sy) {
    return floor_pixel(sx, sy);
}

double boards_light(double d) {
    return light(d);
}

double boards_floor_depth(double y) {
    double rows;
    return depth_of_row(y, true, &rows);
}

void boards_floor_span(double d, double *x0, double *x1) {
    plane p = plane_at(d);
    *x0 = p.x0;
    *x1 = p.x1;
}

image boards_draw_spare() {
    image img = image_new(PICTURE_W, PICTURE_H, COL_BLACK);
    for (int y = 0; y < PICTURE_H; y++) {
        for (int x = 0; x < PICTURE_W; x++) {
            // The distance-1 stonework, repeated over the whole board.
            plane p = plane_of(1);
            int sy = (int)p.y0 + y % 111, sx = (int)p.x0 + x % 176;
            image_set(img, x, y, wall_front_pixel(1, sx, sy, 0));
        }
    }
    image_fill(img, 90, 90, 140, 24, COL_BLACK);
    text_centred(img, 160, 95, "SPARE BOARD", 2, COL_GREY_LIGHT, COL_GREY_DARK);
    return img;
}
