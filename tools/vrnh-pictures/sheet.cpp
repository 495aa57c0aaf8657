// The contact sheet: the five maze boards with every piece of the tables
// outlined and named, and views composed by the game's own maze view from
// sample squares around the party.
#include <cstdio>
#include <cstring>

#include "pictures.h"

// ------------------------------------------------------- the boards, marked

static const char *square_name(const gfx_maze_square &square, char *buffer, size_t size) {
    snprintf(buffer, size, "%c%d", square.l < 0 ? 'L' : square.l > 0 ? 'R' : 'C', square.d);
    return buffer;
}

static void mark(image &img, int x, int y, int w, int h, uint8_t colour, const char *label) {
    image_frame(img, x, y, w, h, colour);
    if (label != NULL) {
        int tw = text_width(label, 1);
        image_fill(img, x + 1, y + 1, tw + 2, FONT_H + 2, COL_BLACK);
        text_draw(img, x + 2, y + 2, label, 1, colour);
    }
}

static void mark_piece(image &img, const gfx_piece &p, uint8_t colour, const char *label) {
    mark(img, p.x, p.y, p.w, p.h, colour, label);
}

// The undrawn pixels of a keyed board as a dim checkerboard.
static image board_shown(const image &board) {
    image img = board;
    for (int y = 0; y < img.h; y++) {
        for (int x = 0; x < img.w; x++) {
            if (image_get(img, x, y) == COL_KEY) {
                image_set(img, x, y, ((x / 4 + y / 4) % 2) ? COL_CHECK_A : COL_CHECK_B);
            }
        }
    }
    return img;
}

static image marked_background(const image &board) {
    image img = board_shown(board);
    mark_piece(img, gfx_background_piece, COL_MARK_YELLOW, "VIEW");
    const gfx_piece &pad = gfx_keypad_piece;
    mark_piece(img, pad, COL_MARK_CYAN, NULL);
    for (const gfx_keypad_arrow *a = gfx_keypad_arrows; a->motion != CMOTION_STANDING; a++) {
        mark(img, pad.x + a->x_inc, pad.y + gfx_keypad_lit_offset + a->y_inc, a->width,
             GFX_KEYPAD_ARROW_H, COL_MARK_PINK, NULL);
    }
    return img;
}

static image marked_walls(const image &board) {
    image img = board_shown(board);
    const uint8_t colours[] = {COL_MARK_YELLOW, COL_MARK_CYAN, COL_MARK_GREEN};
    int n = 0;
    for (const gfx_maze_square &square : gfx_maze_squares) {
        char name[16];
        for (const gfx_piece *p = square.wall; p->w != 0; p++) {
            mark_piece(img, *p, colours[n++ % 3],
                       p == square.wall ? square_name(square, name, sizeof(name)) : NULL);
        }
    }
    return img;
}

static image marked_doors(const image &board) {
    image img = board_shown(board);
    for (const gfx_maze_square &square : gfx_maze_squares) {
        char name[16];
        square_name(square, name, sizeof(name));
        for (const gfx_piece *p = square.frame; p->w != 0; p++) {
            mark_piece(img, *p, COL_MARK_YELLOW, p->w < p->h ? name : NULL);
        }
        if (square.panel_rows != PANEL_NONE) {
            const gfx_panel_row &closed = gfx_panel_table[DOOR_CLOSED][square.panel_rows];
            mark(img, square.panel_x, closed.y, square.panel_w, closed.h, COL_MARK_CYAN, NULL);
        }
        if (square.pit.w != 0) {
            mark_piece(img, square.pit, COL_MARK_GREEN, NULL);
        }
    }
    mark_piece(img, gfx_doorway_piece, COL_MARK_ORANGE, NULL);
    mark_piece(img, gfx_button_piece, COL_MARK_PINK, NULL);
    return img;
}

// --------------------------------------------------------- composed views

// A sample of the squares around the party: five rows of three, far row
// first, the party in the middle of the last row facing north. '.' floor,
// '#' wall, 'D' door, 'P' pit, 'M' visible magical wall, 'I' invisible.
struct sample {
    const char *name;
    const char *rows[5];
    door_stage stage;
    bool alternate;
};

static const sample samples[] = {
    {"EMPTY", {"...", "...", "...", "...", "..."}, DOOR_CLOSED, true},
    {"CORRIDOR", {"#.#", "#.#", "#.#", "#.#", "#.#"}, DOOR_CLOSED, true},
    {"CORRIDOR SET 2", {"#.#", "#.#", "#.#", "#.#", "#.#"}, DOOR_CLOSED, false},
    {"WALL AHEAD", {"###", "#.#", "#.#", "###", "#.#"}, DOOR_CLOSED, true},
    {"WALL AT 2", {"###", "#.#", "###", "#.#", "#.#"}, DOOR_CLOSED, true},
    {"WALL AT 3", {"###", "###", "#.#", "#.#", "#.#"}, DOOR_CLOSED, true},
    {"CROSSING", {"###", "#.#", "...", "#.#", "#.#"}, DOOR_CLOSED, true},
    {"SIDE OPENINGS", {"###", "..#", "#..", "...", "#.#"}, DOOR_CLOSED, false},
    {"DOOR CLOSED", {"#.#", "#.#", "#.#", "#D#", "#.#"}, DOOR_CLOSED, true},
    {"DOOR STAGE 1", {"#.#", "#.#", "#.#", "#D#", "#.#"}, DOOR_NEARLY_CLOSED, true},
    {"DOOR STAGE 2", {"#.#", "#.#", "#.#", "#D#", "#.#"}, DOOR_HALF_CLOSED, true},
    {"DOOR STAGE 3", {"#.#", "#.#", "#.#", "#D#", "#.#"}, DOOR_NEARLY_OPENED, true},
    {"DOOR OPEN", {"#.#", "#.#", "#.#", "#D#", "#.#"}, DOOR_OPENED, true},
    {"DOOR BROKEN", {"#.#", "#.#", "#.#", "#D#", "#.#"}, DOOR_BROKEN, true},
    {"DOOR AT 2", {"#.#", "#.#", "#D#", "#.#", "#.#"}, DOOR_CLOSED, true},
    {"DOOR AT 3", {"#.#", "#D#", "#.#", "#.#", "#.#"}, DOOR_CLOSED, true},
    {"DOOR AT 2 HALF", {"###", "#.#", "#D#", "#.#", "#.#"}, DOOR_HALF_CLOSED, true},
    // Doors on the sides show where the squares nearer on that side are open.
    {"SIDE DOORS 1", {"#.#", "#.#", "#.#", "D.D", "..."}, DOOR_CLOSED, true},
    {"SIDE DOORS 2", {"#.#", "#.#", "D.D", "...", "..."}, DOOR_CLOSED, true},
    {"SIDE DOORS 3", {"#.#", "D.D", "...", "...", "..."}, DOOR_CLOSED, true},
    {"SIDE DOORS 2 OPEN", {"#.#", "#.#", "D.D", "...", "..."}, DOOR_HALF_CLOSED, true},
    {"DOOR ROW AT 2", {"#.#", "#.#", "DDD", "...", "..."}, DOOR_CLOSED, false},
    {"PIT AHEAD", {"#.#", "#.#", "#.#", "#P#", "#.#"}, DOOR_CLOSED, true},
    {"PIT AT 2", {"#.#", "#.#", "#P#", "#.#", "#.#"}, DOOR_CLOSED, false},
    {"IN A DOORWAY", {"#.#", "#.#", "#.#", "###", "#D#"}, DOOR_OPENED, true},
};

struct sample_level {
    map level;
    map_element tiles[15];
    void *elements[15];
    map_door doors[15];
    map_wall walls[15];
    map_button button;
    cell button_cell;
    list buttons;
};

static void sample_build(sample_level &s, const sample &view) {
    memset(&s, 0, sizeof(s));
    s.button = {1, ITEM_BUTTON_0, 1, 1};
    s.button_cell = {NULL, &s.button, NULL};
    s.buttons = {&s.button_cell, 1, &s.button_cell};
    for (int y = 0; y < 5; y++) {
        for (int x = 0; x < 3; x++) {
            int i = y * 3 + x;
            char c = view.rows[y][x];
            s.tiles[i] = c == '#'                 ? MAP_WALL
                         : c == 'D'               ? MAP_DOOR
                         : c == 'P'               ? MAP_PIT
                         : (c == 'M' || c == 'I') ? MAP_MAGICAL_WALL
                                                  : MAP_GROUND;
            if (c == 'D') {
                // Side doors face the party; the door ahead of the doorway
                // sample is the one the party stands in.
                s.doors[i] = {
                    (uint32_t)i, ITEM_WOODEN_DOOR, CFACING_NORTH, view.stage, DMOTION_NONE,
                    1,           &s.buttons,       NULL,          NULL,       NULL,
                    NULL};
                s.elements[i] = &s.doors[i];
            } else if (c == 'M' || c == 'I') {
                s.walls[i] = {(uint32_t)i, ITEM_STONE_WALL, 1, c == 'M', ITEM_NONE, NULL, NULL};
                s.elements[i] = &s.walls[i];
            }
        }
    }
    s.level.name = (char *)view.name;
    s.level.xsize = 3;
    s.level.ysize = 5;
    s.level.tiles = s.tiles;
    s.level.elements = s.elements;
}

static SDL_Surface *surface_of(const image &img, const rgb palette[256], bool keyed) {
    SDL_Surface *surface = SDL_CreateRGBSurface(SDL_SWSURFACE, img.w, img.h, 8, 0, 0, 0, 0);
    if (surface == NULL) {
        return NULL;
    }
    SDL_Color colours[256];
    for (int i = 0; i < 256; i++) {
        colours[i] = {palette[i].r, palette[i].g, palette[i].b, 0};
    }
    SDL_SetColors(surface, colours, 0, 256);
    for (int y = 0; y < img.h; y++) {
        memcpy((uint8_t *)surface->pixels + y * surface->pitch, &img.pixels[(size_t)y * img.w],
               img.w);
    }
    if (keyed) {
        SDL_SetColorKey(surface, SDL_SRCCOLORKEY, COL_KEY);
    }
    return surface;
}

// The views, each drawn by gfx_render_maze into an 8-bit screen.
static bool compose_views(const image boards[5], const rgb palette[256], image views[]) {
    SDL_Surface *surfaces[5] = {};
    bool ok = true;
    for (int r = RSC_BOARD1A; r <= RSC_BOARD1C; r++) {
        surfaces[r] = surface_of(boards[r], palette, r >= RSC_BOARD1B);
        ok = ok && surfaces[r] != NULL;
        gfx_data_table[r].buffer = surfaces[r];
    }
    SDL_Surface *saved_screen = screen;
    screen = ok ? surface_of(image_new(video_options.width, video_options.height, COL_BLACK),
                             palette, false)
                : NULL;
    ok = ok && screen != NULL;
    p_map saved_map = maps_table[0];
    team_set saved_team = team;
    bool saved_alternate = draw_alternate;
    static sample_level level;
    for (size_t v = 0; ok && v < sizeof(samples) / sizeof(samples[0]); v++) {
        sample_build(level, samples[v]);
        maps_table[0] = &level.level;
        team.map = maps_table[0];
        team.position = {1, 4, 0, CFACING_NORTH, CMOTION_STANDING};
        draw_alternate = samples[v].alternate;
        SDL_FillRect(screen, NULL, COL_BLACK);
        gfx_render_maze();
        views[v] = image_new(GFX_VIEW_W, GFX_VIEW_H, COL_BLACK);
        for (int y = 0; y < GFX_VIEW_H; y++) {
            memcpy(&views[v].pixels[(size_t)y * GFX_VIEW_W],
                   (uint8_t *)screen->pixels + (GFX_VIEW_Y + y) * screen->pitch + GFX_VIEW_X,
                   GFX_VIEW_W);
        }
    }
    draw_alternate = saved_alternate;
    team = saved_team;
    maps_table[0] = saved_map;
    if (screen != NULL) {
        SDL_FreeSurface(screen);
    }
    screen = saved_screen;
    for (int r = RSC_BOARD1A; r <= RSC_BOARD1C; r++) {
        gfx_data_table[r].buffer = NULL;
        if (surfaces[r] != NULL) {
            SDL_FreeSurface(surfaces[r]);
        }
    }
    if (!ok) {
        fprintf(stderr, "vrnh-pictures: cannot make surfaces (%s)\n", SDL_GetError());
    }
    return ok;
}

bool sheet_write(const std::string &path, const image boards[5], const rgb palette[256]) {
    const int samples_n = (int)(sizeof(samples) / sizeof(samples[0]));
    image views[sizeof(samples) / sizeof(samples[0])];
    if (!compose_views(boards, palette, views)) {
        return false;
    }
    const int gap = 12, label_h = FONT_H + 4;
    const int per_row = 4;
    const int boards_w = 3 * PICTURE_W + 4 * gap;
    const int views_rows = (samples_n + per_row - 1) / per_row;
    const int width = boards_w;
    const int height =
        gap + 2 * (label_h + PICTURE_H + gap) + views_rows * (label_h + GFX_VIEW_H + gap);
    image sheet = image_new(width, height, COL_SHEET_BACK);

    const image marked[5] = {marked_background(boards[0]), marked_background(boards[1]),
                             marked_walls(boards[2]), marked_walls(boards[3]),
                             marked_doors(boards[4])};
    const char *names[5] = {"SET1A", "SET2A", "SET1B", "SET2B", "SET1C"};
    for (int b = 0; b < 5; b++) {
        int x = gap + (b % 3) * (PICTURE_W + gap);
        int y = gap + (b / 3) * (label_h + PICTURE_H + gap);
        text_draw(sheet, x, y, names[b], 1, COL_WHITE);
        image_paste(sheet, marked[b], x, y + label_h);
    }
    int top = gap + 2 * (label_h + PICTURE_H + gap);
    int view_gap = (width - per_row * GFX_VIEW_W) / (per_row + 1);
    for (int v = 0; v < samples_n; v++) {
        int x = view_gap + (v % per_row) * (GFX_VIEW_W + view_gap);
        int y = top + (v / per_row) * (label_h + GFX_VIEW_H + gap);
        text_draw(sheet, x, y, samples[v].name, 1, COL_WHITE);
        image_paste(sheet, views[v], x, y + label_h);
    }
    return png_write(path, sheet, palette);
}
