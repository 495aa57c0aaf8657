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
// The centre of every given plane is x = 112: the lines of both halves of
// the view run to the same point.
constexpr double VANISH_X = 112;
constexpr double VANISH_Y = BOARDS_HORIZON_Y;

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

// The one light of the view, for walls, doors, floor and ceiling alike:
// the party's lamp falls off with distance, and from the second square on
// the dark closes in, until nothing is lit past the fourth. A wall that
// comes into view at distance 3 comes out of the dark, and the far end of
// the empty view has no edge.
constexpr double DARK_FROM = 1.5;
constexpr double DARK_AT = 5.0;

static double light(double d) {
    double t = (DARK_AT - d) / (DARK_AT - DARK_FROM);
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return 0.97 * exp(-0.3 * d) * t * t * (3 - 2 * t);
}

static double frac(double v) {
    return v - floor(v);
}

// -------------------------------------------------------- floor and ceiling

// The floor is laid in flagstones, three across a square (so that no joint
// runs down the middle of the view) and two along it; the ceiling in slabs
// three across, under a wooden beam per square. Both are drawn as a view:
// flat stones, then their joints as unbroken lines one pixel wide.
constexpr int STONES_ACROSS = 3;
constexpr int FLOOR_STONES_ALONG = 2;
constexpr double BEAM = 0.2;  // of a square along the ceiling
constexpr double SILL = 0.09; // of a square along the floor, beyond its middle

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

// The screen point of floor (or ceiling) place (u, d), in pixel edges.
static void surface_point_at(double u, double d, bool on_floor, double *x, double *y) {
    plane p = plane_at(d);
    *x = p.x0 + u * (p.x1 - p.x0);
    *y = on_floor ? p.y1 : p.y0;
}

// The screen row that shows the floor (or ceiling) just nearer than the
// edge at pixel-edge coordinate y: the first whose centre lies past it, as
// a wall piece standing on that edge leaves it.
static int surface_edge_row(double y, bool on_floor) {
    return on_floor ? (int)floor(y + 0.5) : (int)ceil(y - 0.5) - 1;
}

// Whether a screen row belongs to the floor (or the ceiling) of the view.
static bool surface_row(int sy, bool on_floor) {
    return on_floor ? sy + 0.5 > VANISH_Y : sy + 0.5 < VANISH_Y;
}

static bool in_view(int sx, int sy) {
    return sx >= GFX_VIEW_X && sx < GFX_VIEW_X + GFX_VIEW_W && sy >= GFX_VIEW_Y &&
           sy < GFX_VIEW_Y + GFX_VIEW_H;
}

// The view of the floor and ceiling, in screen coordinates.
struct surface_view {
    image img; // GFX_VIEW_W by GFX_VIEW_H
};

static void view_set(surface_view &v, int sx, int sy, uint8_t colour) {
    if (in_view(sx, sy)) {
        image_set(v.img, sx - GFX_VIEW_X, sy - GFX_VIEW_Y, colour);
    }
}

// The ceiling's beam phase at a distance: the second set shifts the beams
// by half a square, so that a step shows.
static double beam_phase(double d, int alternate) {
    return frac(d + 0.5 * alternate + 0.1);
}

static bool beam_row(int sy, int alternate) {
    double rows;
    double d = depth_of_row(sy + 0.5, false, &rows);
    return d >= 0 && rows * BEAM >= 1 && beam_phase(d, alternate) < BEAM;
}

static void joint_pixel(surface_view &v, int sx, int sy, bool on_floor, int alternate) {
    if (!in_view(sx, sy) || !surface_row(sy, on_floor) || (!on_floor && beam_row(sy, alternate))) {
        return;
    }
    double rows;
    double d = depth_of_row(sy + 0.5, on_floor, &rows);
    if (d >= 0) {
        view_set(v, sx, sy, shade(on_floor ? RAMP_FLOOR : RAMP_CEILING, light(d) * 0.5));
    }
}

// Screen columns per row of the joint line at u, at distance d.
static double joint_slope(double u, double d, bool on_floor) {
    const double step = 0.001;
    double xa, ya, xb, yb;
    surface_point_at(u, d > step ? d - step : 0, on_floor, &xa, &ya);
    surface_point_at(u, d + step, on_floor, &xb, &yb);
    double dy = fabs(yb - ya);
    return dy > 0 ? fabs(xb - xa) / dy : 1e9;
}

// A joint line along the floor or the ceiling at u, from the bottom (top)
// of the view to the dark: where it is steep one pixel per row, where it
// is shallow one per column, so that it is an unbroken run of pixels and
// never a row of dots. Per column it takes the first row clear of a wall
// standing on the line, as the wall pieces leave it.
static void joint_line(surface_view &v, double u, bool on_floor, int alternate) {
    for (int sy = GFX_VIEW_Y; sy < GFX_VIEW_Y + GFX_VIEW_H; sy++) {
        double rows;
        double d = depth_of_row(sy + 0.5, on_floor, &rows);
        if (!surface_row(sy, on_floor) || d < 0 || d >= DARK_AT ||
            joint_slope(u, d, on_floor) > 1) {
            continue;
        }
        double x, y;
        surface_point_at(u, d, on_floor, &x, &y);
        joint_pixel(v, (int)floor(x), sy, on_floor, alternate);
    }
    double x_near, x_far, y;
    surface_point_at(u, 0, on_floor, &x_near, &y);
    surface_point_at(u, DARK_AT, on_floor, &x_far, &y);
    for (int sx = GFX_VIEW_X; sx < GFX_VIEW_X + GFX_VIEW_W; sx++) {
        double centre = sx + 0.5;
        if ((centre - x_near) * (centre - x_far) > 0) {
            continue; // the line never passes this column
        }
        // Across the view the line moves one way only: halve the range
        // of distances down to the one where it passes the column.
        double near = 0, far = DARK_AT;
        for (int i = 0; i < 40; i++) {
            double mid = (near + far) / 2, x;
            surface_point_at(u, mid, on_floor, &x, &y);
            if ((x - centre) * (x_near - centre) > 0) {
                near = mid;
            } else {
                far = mid;
            }
        }
        double d = (near + far) / 2, x;
        if (joint_slope(u, d, on_floor) <= 1) {
            continue;
        }
        surface_point_at(u, d, on_floor, &x, &y);
        joint_pixel(v, sx, surface_edge_row(y, on_floor), on_floor, alternate);
    }
}

static void floor_draw(surface_view &v) {
    for (int sy = GFX_VIEW_Y; sy < GFX_VIEW_Y + GFX_VIEW_H; sy++) {
        if (!surface_row(sy, true)) {
            continue;
        }
        for (int sx = GFX_VIEW_X; sx < GFX_VIEW_X + GFX_VIEW_W; sx++) {
            surface_point at;
            uint8_t colour = COL_BLACK;
            if (surface_locate(sx, sy, true, &at)) {
                int across = (int)floor(at.u * STONES_ACROSS);
                int along = (int)floor(at.d * FLOOR_STONES_ALONG);
                colour = shade(RAMP_FLOOR, light(at.d) * (0.86 + 0.07 * noise(across, along, 1)));
            }
            view_set(v, sx, sy, colour);
        }
    }
    for (int j = -2 * STONES_ACROSS; j <= 3 * STONES_ACROSS; j++) {
        joint_line(v, (double)j / STONES_ACROSS, true, 0);
    }
    // A doorway's threshold lies across the middle of every square: a row
    // of pale stones just beyond the joint there, on which a closed door
    // stands.
    for (int sy = GFX_VIEW_Y; sy < GFX_VIEW_Y + GFX_VIEW_H; sy++) {
        double rows;
        double d = depth_of_row(sy + 0.5, true, &rows);
        if (surface_row(sy, true) && d >= 0 && frac(d - 0.5) < SILL) {
            bool top = frac(depth_of_row(sy - 0.5, true, &rows) - 0.5) >= SILL;
            for (int sx = GFX_VIEW_X; sx < GFX_VIEW_X + GFX_VIEW_W; sx++) {
                view_set(v, sx, sy, shade(RAMP_STONE, light(d) * (top ? 0.88 : 0.96)));
            }
        }
    }
    // The joints across: one whole row each, while they stay apart.
    for (int k = 1; k < DARK_AT * FLOOR_STONES_ALONG; k++) {
        double d = (double)k / FLOOR_STONES_ALONG, x, y, y_next;
        surface_point_at(0, d, true, &x, &y);
        surface_point_at(0, d + 1.0 / FLOOR_STONES_ALONG, true, &x, &y_next);
        if (y - y_next < 3) {
            break;
        }
        int row = surface_edge_row(y, true);
        for (int sx = GFX_VIEW_X; sx < GFX_VIEW_X + GFX_VIEW_W; sx++) {
            view_set(v, sx, row, shade(RAMP_FLOOR, light(d) * 0.5));
        }
    }
}

static void ceiling_draw(surface_view &v, int alternate) {
    for (int sy = GFX_VIEW_Y; sy < GFX_VIEW_Y + GFX_VIEW_H; sy++) {
        if (!surface_row(sy, false)) {
            continue;
        }
        for (int sx = GFX_VIEW_X; sx < GFX_VIEW_X + GFX_VIEW_W; sx++) {
            surface_point at;
            uint8_t colour = COL_BLACK;
            if (surface_locate(sx, sy, false, &at)) {
                double phase = beam_phase(at.d, alternate);
                if (beam_row(sy, alternate)) {
                    // the near face of the beam catches the light
                    double b = light(at.d) * (phase < BEAM * 0.35 ? 0.72 : 0.55);
                    colour = shade(RAMP_WOOD, b);
                } else {
                    int across = (int)floor(at.u * STONES_ACROSS);
                    int slab = (int)floor(at.d + 0.5 * alternate + 0.1);
                    double b = light(at.d) * (0.8 + 0.06 * noise(across, slab, 4));
                    if (beam_row(sy + 1, alternate)) {
                        b *= 0.7; // the shadow just in front of a beam
                    }
                    colour = shade(RAMP_CEILING, b);
                }
            }
            view_set(v, sx, sy, colour);
        }
    }
    for (int j = -2 * STONES_ACROSS; j <= 3 * STONES_ACROSS; j++) {
        joint_line(v, (double)j / STONES_ACROSS, false, alternate);
    }
}

static const surface_view &floor_view() {
    static surface_view v;
    static bool drawn = false;
    if (!drawn) {
        v.img = image_new(GFX_VIEW_W, GFX_VIEW_H, COL_BLACK);
        floor_draw(v);
        drawn = true;
    }
    return v;
}

// The floor is the same in both board sets: the pits, cut from the one
// door board, carry the floor around their holes.
static uint8_t floor_pixel(int sx, int sy) {
    if (!in_view(sx, sy)) {
        return COL_BLACK;
    }
    return image_get(floor_view().img, sx - GFX_VIEW_X, sy - GFX_VIEW_Y);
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
// The side walls of all distances are one wall: courses and stones are
// counted from the party's square, so they run on across the seams of the
// pieces, and the light is the one of the whole view.
constexpr int SIDE_STONES = 4; // along one square

static uint8_t wall_side_pixel(int d, double t, int sx, int sy, int alternate, double span) {
    plane a = plane_of(d), b = plane_of(d + 1);
    double top = lerp(a.y0, b.y0, t), bottom = lerp(a.y1, b.y1, t);
    double v = (sy + 0.5 - top) / (bottom - top) * COURSES;
    int course = (int)floor(v);
    double course_h = (bottom - top) / COURSES;
    double pos = (d + t) * SIDE_STONES + (course % 2) * 0.5 + alternate * 0.5;
    int stone = (int)floor(pos);
    double length = span / SIDE_STONES;
    double relief = stone_relief((pos - stone) * length, (v - course) * course_h, length, course_h);
    double shade_b = light(d + t) * 0.8 * relief *
                     (0.88 + 0.08 * noise(course, stone, 20) + 0.04 * noise(sx, sy, 7));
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

// The doors of the right-hand column leave a strip between the panel and
// its pillar (three ahead) or the view's edge (two ahead), where the view
// behind shows through. Beyond distance 3 the background there is stone
// in the dark, lit as the floor and ceiling of the same rows would be, so
// that beside a door the strip reads as the jamb and in an open room it
// is as dark as the rest of the far end.
static void jamb_strips(surface_view &v) {
    plane far = plane_of(3);
    for (const gfx_maze_square &square : gfx_maze_squares) {
        if (square.l <= 0 || square.panel_rows == PANEL_NONE) {
            continue;
        }
        int x0 = square.panel_target_x + square.panel_w, x1 = GFX_VIEW_X + GFX_VIEW_W;
        for (const gfx_piece *p = square.frame; p->w != 0; p++) {
            if (p->w < p->h && p->target_x >= x0 && p->target_x < x1) {
                x1 = p->target_x;
            }
        }
        const gfx_panel_row &closed = gfx_panel_table[DOOR_CLOSED][square.panel_rows];
        int y0 = closed.target_y > (int)far.y0 ? closed.target_y : (int)far.y0;
        int y1 =
            closed.target_y + closed.h < (int)far.y1 ? closed.target_y + closed.h : (int)far.y1;
        for (int sy = y0; sy < y1; sy++) {
            double rows;
            bool on_floor = sy + 0.5 > VANISH_Y;
            double d = depth_of_row(sy + 0.5, on_floor, &rows);
            double b = d < 0 ? 0 : light(d) * 0.75;
            if ((sy - y0) % 6 == 5) {
                b *= 0.55; // courses of the jamb
            }
            for (int sx = x0; sx < x1; sx++) {
                view_set(v, sx, sy, shade(RAMP_STONE, b));
            }
        }
    }
}

board_set boards_draw(int alternate) {
    board_set set = {image_new(PICTURE_W, PICTURE_H, COL_BLACK),
                     image_new(PICTURE_W, PICTURE_H, COL_KEY)};

    static surface_view view;
    view = floor_view();
    ceiling_draw(view, alternate);
    jamb_strips(view);
    const gfx_piece &bg = gfx_background_piece;
    for (int j = 0; j < bg.h; j++) {
        for (int i = 0; i < bg.w; i++) {
            int sx = bg.target_x + i, sy = bg.target_y + j;
            image_set(set.background, bg.x + i, bg.y + j,
                      in_view(sx, sy) ? image_get(view.img, sx - GFX_VIEW_X, sy - GFX_VIEW_Y)
                                      : (uint8_t)COL_BLACK);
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

double boards_floor_row(double d) {
    return plane_at(d).y1;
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
