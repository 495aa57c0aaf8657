// The door board: pillars, lintels and panels of the doors at each
// distance, the button, the pits and the doorway around the party. Every
// region is found by walking the piece tables; what it shows follows from
// the piece's shape and the distance of its square.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "pictures.h"

static double lerp_int(double a, double b, double t) {
    return a + (b - a) * t;
}

// A door stands in the middle of its square.
static double door_depth(const gfx_maze_square &square) {
    return square.d + 0.5;
}

// ------------------------------------------------------------- the frame

// A stone post: its front face, then on the side of the panel a narrow
// inner face with the slot the panel slides in.
static void draw_pillar(image &img, const gfx_piece &p, bool left_of_panel, double depth) {
    double b0 = boards_light(depth) * 1.08;
    int front_w = (int)lround(p.w * 0.68);
    double block_h = p.h / 6.0;
    for (int j = 0; j < p.h; j++) {
        int block = (int)(j / block_h);
        bool seam = j - block * block_h < 1 && j > 0;
        for (int i = 0; i < p.w; i++) {
            int e = left_of_panel ? i : p.w - 1 - i; // from the outer edge
            double b;
            if (e < front_w) {
                b = b0 * (0.9 + 0.07 * noise(block, left_of_panel, 40) + 0.04 * noise(i, j, 41));
                if (e == 0) {
                    b *= 0.7;
                } else if (e == 1) {
                    b *= 1.15;
                } else if (e == front_w - 1) {
                    b *= 0.85;
                }
                if (seam) {
                    b *= 0.55;
                }
            } else if (e == front_w + 1 || e == front_w + 2) {
                b = b0 * 0.12; // the slot
            } else {
                b = b0 * 0.6 * (seam ? 0.6 : 1) * (0.95 + 0.05 * noise(i, j, 42));
            }
            image_set(img, p.x + i, p.y + j, shade(RAMP_STONE, b));
        }
    }
}

// A beam over the door: alike along its length, so that any window of it
// is a lintel.
static void draw_lintel(image &img, const gfx_piece &p, double depth) {
    double b0 = boards_light(depth);
    for (int j = 0; j < p.h; j++) {
        for (int i = 0; i < p.w; i++) {
            double grain = 0.9 + 0.06 * noise(i / 5, j, 43);
            uint8_t colour;
            if (p.h == 1) {
                colour = shade(RAMP_WOOD, b0 * 0.45 * grain);
            } else if (j == p.h - 1) {
                colour = shade(RAMP_WOOD, b0 * 0.3);
            } else if (j == 0) {
                colour = shade(RAMP_WOOD, b0 * 1.1 * grain);
            } else if (p.h >= 5 && j == p.h - 2) {
                colour = shade(RAMP_IRON, b0 * 0.7);
            } else {
                colour = shade(RAMP_WOOD, b0 * 0.8 * grain);
            }
            image_set(img, p.x + i, p.y + j, colour);
        }
    }
}

// ------------------------------------------------------------- the panels

// The panel of one row set: planks held by iron bands, its lower edge at
// the bottom of the region. The rows a stage cuts show its lower part,
// drawn under the lintel: the panel has risen that far.
static void draw_panel(image &img, int x, int y, int w, int h, int closed_h, double depth) {
    double b0 = boards_light(depth);
    int planks = w >= 90 ? 8 : w >= 60 ? 6 : 5;
    double plank_w = (double)w / planks;
    int band_h = h >= 80 ? 3 : h >= 50 ? 2 : 1;
    const double bands[] = {0.12, 0.47, 0.8};
    int edge = h >= 80 ? 2 : 1;
    for (int j = 0; j < h; j++) {
        int band = -1;
        for (int k = 0; k < 3; k++) {
            int top = (int)lround(bands[k] * closed_h);
            if (j >= top && j < top + band_h) {
                band = k;
            }
        }
        for (int i = 0; i < w; i++) {
            int plank = (int)(i / plank_w);
            double within = i - plank * plank_w;
            uint8_t colour;
            if (j >= h - edge) {
                colour = shade(RAMP_IRON, b0 * 0.35);
            } else if (band >= 0) {
                bool rivet = fabs(within - plank_w / 2) < 0.8 && band_h > 1;
                colour = shade(RAMP_IRON, b0 * (rivet ? 1.1 : 0.7));
            } else if (within < 1) {
                colour = shade(RAMP_WOOD, b0 * 0.35);
            } else {
                double grain = 0.82 + 0.08 * noise(plank, 0, 44) + 0.07 * noise(i, j / 4, 45);
                if (within < 2) {
                    grain *= 1.12;
                }
                colour = shade(RAMP_WOOD, b0 * grain);
            }
            image_set(img, x + i, y + j, colour);
        }
    }
}

static void draw_panels(image &img) {
    for (int rows = PANEL_FAR; rows < PANEL_ROW_SETS; rows++) {
        int x0 = PICTURE_W, x1 = 0, y0 = PICTURE_H, y1 = 0, closed_h = 0;
        double depth = 0;
        for (const gfx_maze_square &square : gfx_maze_squares) {
            if (square.panel_rows != rows) {
                continue;
            }
            depth = door_depth(square);
            x0 = std::min(x0, square.panel_x);
            x1 = std::max(x1, square.panel_x + square.panel_w);
        }
        for (int stage = 0; stage < GFX_DOOR_STAGES; stage++) {
            const gfx_panel_row &r = gfx_panel_table[stage][rows];
            if (r.h == 0) {
                continue;
            }
            y0 = std::min(y0, r.y);
            y1 = std::max(y1, r.y + r.h);
        }
        closed_h = gfx_panel_table[DOOR_CLOSED][rows].h;
        if (x1 > x0 && y1 > y0) {
            draw_panel(img, x0, y0, x1 - x0, y1 - y0, closed_h, depth);
        }
    }
}

// ---------------------------------------------------------------- the pits

// A square hole in the middle of the floor of its square, edged by a kerb
// of pale stone. Looking down into it the party sees its far inner wall,
// in courses, going down into the dark, and the two side walls narrowing
// below the kerb; the near wall faces away. The floor all around it is the
// background's. Places are in floor coordinates: across the centre column
// (0 to 1) and along the distance from the party.
constexpr double PIT_ACROSS0 = 0.32, PIT_ACROSS1 = 0.68;
constexpr double PIT_NEAR = 0.28, PIT_FAR = 0.69; // within the square
constexpr double KERB_PX = 1.6;                   // the kerb's width on screen

static void draw_pit(image &img, const gfx_piece &p, int square_d) {
    double near_d = square_d + PIT_NEAR, far_d = square_d + PIT_FAR;
    // The hole's edge on screen: its far and near rows, and its sides at
    // each row, in pixel edges.
    double x0, x1;
    boards_floor_span(far_d, &x0, &x1);
    double far_y = boards_floor_row(far_d), near_y = boards_floor_row(near_d);
    double hole_rows = near_y - far_y;
    for (int j = 0; j < p.h; j++) {
        int sy = p.target_y + j;
        double y = sy + 0.5;
        double d = boards_floor_depth(y);
        boards_floor_span(d, &x0, &x1);
        double left = x0 + PIT_ACROSS0 * (x1 - x0), right = x0 + PIT_ACROSS1 * (x1 - x0);
        for (int i = 0; i < p.w; i++) {
            int sx = p.target_x + i;
            double x = sx + 0.5;
            uint8_t colour = boards_floor_pixel(sx, sy);
            bool inside = x > left && x < right && y > far_y && y < near_y;
            // Outside the hole, how far the pixel lies from its edge.
            double out_x = x < left ? left - x : x > right ? x - right : 0;
            double out_y = y < far_y ? far_y - y : y > near_y ? y - near_y : 0;
            double out = out_x > out_y ? out_x : out_y;
            double lit = boards_light(d);
            if (inside) {
                // Down from the far kerb: the far wall in courses of
                // stone, fading into the dark; the side walls show as a
                // wedge below each side kerb, a shade darker.
                double down = (y - far_y) / hole_rows; // 0 at the far rim, 1 at the near
                double side = (x - left < right - x ? x - left : right - x) / (right - left);
                double fade = 1 - down;
                fade = fade < 0 ? 0 : fade;
                double b = boards_light(far_d) * 1.05 * pow(fade, 1.5);
                int course_rows = hole_rows > 12 ? 3 : 2;
                int rows_down = (int)(y - far_y);
                if (rows_down % course_rows == course_rows - 1) {
                    b *= 0.6; // the mortar between courses
                }
                if (side < 0.12 * (1 - down)) {
                    b *= 0.6; // a side wall
                }
                if (near_y - y < 1.2) {
                    b = 0; // under the near kerb, the dark of the pit
                }
                colour = shade(RAMP_STONE, b);
            } else if (out < KERB_PX) {
                // The kerb: its top lit, its outer edge a dark joint.
                colour = shade(RAMP_STONE, lit * (out < KERB_PX - 0.8 ? 0.95 : 0.55));
                if (out_y > 0 && y > near_y) {
                    colour = shade(RAMP_STONE, lit * (out < 1 ? 1.05 : 0.6));
                }
            }
            image_set(img, p.x + i, p.y + j, colour);
        }
    }
}

// ----------------------------------------------------- doorway and button

// Standing in a doorway and facing the wall beside it: the jamb end-on in
// the middle of that wall, with the panel's slot, the lintel overhead
// running up to it and the sill at its foot.
static void draw_doorway(image &img, const gfx_piece &p) {
    const int jamb_y0 = 42 - p.target_y, jamb_y1 = 153 - p.target_y; // the wall's face
    const int jamb_l = 6, jamb_r = p.w - 7;
    const int mid = p.w / 2;
    for (int j = 0; j < p.h; j++) {
        for (int i = 0; i < p.w; i++) {
            uint8_t colour = COL_KEY;
            if (j < jamb_y0) {
                // the lintel's underside, narrowing towards the wall
                double t = (double)j / jamb_y0;
                double l = lerp_int(0, jamb_l, t), r = lerp_int(p.w - 1, jamb_r, t);
                if (i >= l && i <= r) {
                    bool slot = abs(2 * i - 2 * mid + 1) <= 3;
                    colour =
                        slot ? shade(RAMP_WOOD, 0.08)
                             : shade(RAMP_WOOD, boards_light(t) * (0.6 + 0.05 * noise(i, j, 47)));
                }
            } else if (j < jamb_y1) {
                if (i >= jamb_l && i <= jamb_r) {
                    double b = boards_light(1.0) * 1.1;
                    int block = (j - jamb_y0) / 16;
                    bool seam = (j - jamb_y0) % 16 == 0;
                    if (abs(2 * i - 2 * mid + 1) <= 3) {
                        b *= 0.1; // the slot
                    } else if (abs(2 * i - 2 * mid + 1) <= 5) {
                        colour = shade(RAMP_IRON, b * 0.7);
                    } else {
                        b *= (0.9 + 0.07 * noise(block, i < mid, 48)) * (seam ? 0.55 : 1);
                        if (i == jamb_l || i == jamb_r) {
                            b *= 0.7;
                        }
                    }
                    if (colour == COL_KEY) {
                        colour = shade(RAMP_STONE, b);
                    }
                }
            } else {
                // the sill, widening towards the party
                double t = (double)(j - jamb_y1 + 1) / (p.h - jamb_y1);
                double l = lerp_int(jamb_l, 2, t), r = lerp_int(jamb_r, p.w - 3, t);
                if (i >= l && i <= r) {
                    bool slot = abs(2 * i - 2 * mid + 1) <= 3;
                    colour = shade(RAMP_IRON, boards_light(0.9) * (slot ? 0.15 : 0.6));
                }
            }
            image_set(img, p.x + i, p.y + j, colour);
        }
    }
}

// A red knob on a brass plate, bright enough to be seen at once.
static void draw_button(image &img, const gfx_piece &p) {
    double cx = (p.w - 1) / 2.0, cy = (p.h - 1) / 2.0;
    for (int j = 0; j < p.h; j++) {
        for (int i = 0; i < p.w; i++) {
            uint8_t colour;
            double r = hypot(i - cx, j - cy);
            if (i == 0 || j == 0) {
                colour = shade(RAMP_GOLD, 0.9);
            } else if (i == p.w - 1 || j == p.h - 1) {
                colour = shade(RAMP_GOLD, 0.35);
            } else if (r < 2.6) {
                bool glint = i < cx && j < cy && r > 0.8 && r < 2.0;
                colour = glint ? shade(RAMP_RED, 1.0) : shade(RAMP_RED, 0.72);
            } else {
                colour = shade(RAMP_GOLD, 0.6);
            }
            image_set(img, p.x + i, p.y + j, colour);
        }
    }
}

image boards_draw_doors() {
    image img = image_new(PICTURE_W, PICTURE_H, COL_KEY);
    for (const gfx_maze_square &square : gfx_maze_squares) {
        for (const gfx_piece *p = square.frame; p->w != 0; p++) {
            if (p->w > p->h) {
                draw_lintel(img, *p, door_depth(square));
            } else {
                double centre = p->target_x + p->w / 2.0;
                double panel = square.panel_target_x + square.panel_w / 2.0;
                draw_pillar(img, *p, centre < panel, door_depth(square));
            }
        }
        if (square.pit.w != 0) {
            draw_pit(img, square.pit, square.d);
        }
    }
    draw_panels(img);
    draw_doorway(img, gfx_doorway_piece);
    draw_button(img, gfx_button_piece);
    return img;
}
