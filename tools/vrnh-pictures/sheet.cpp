// The contact sheet: the five maze boards with every piece of the tables
// outlined and named, and views composed by the game's own maze view from
// sample squares around the party.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game.h"

#include "pictures.h"

// ------------------------------------------------------- the boards, marked

static const char *square_name(const gfx_maze_square &square, char *buffer, size_t size) {
    // The side comes from the sign of l, so a square at l = -1, d = 2 reads "L2" and one straight
    // ahead at the same depth "C2". The text is written to the caller's buffer, and the returned
    // pointer is that same buffer, so the name lives as long as the buffer does.
    snprintf(buffer, size, "%c%d", square.l < 0 ? 'L' : square.l > 0 ? 'R' : 'C', square.d);
    return buffer;
}

// Outlines a rectangle in board coordinates and, unless the label is NULL, writes the label in its
// top left corner. The black box behind the text covers part of the picture, which is why callers
// pass copies made by board_shown and not the boards themselves.
static void mark(image &img, int x, int y, int w, int h, uint8_t colour, const char *label) {
    image_frame(img, x, y, w, h, colour);
    if (label != NULL) {
        int tw = text_width(label, 1);
        // The box starts one pixel in, so the outline stays whole, and leaves a pixel of black on
        // each side of the text.
        image_fill(img, x + 1, y + 1, tw + 2, FONT_H + 2, COL_BLACK);
        text_draw(img, x + 2, y + 2, label, 1, colour);
    }
}

static void mark_piece(image &img, const gfx_piece &p, uint8_t colour, const char *label) {
    mark(img, p.x, p.y, p.w, p.h, colour, label);
}

// The undrawn pixels of a keyed board as a dim checkerboard.
static image board_shown(const image &board) {
    // Works on a copy, because the same boards go on to be measured, composed into views and
    // marked by other calls.
    image img = board;
    for (int y = 0; y < img.h; y++) {
        for (int x = 0; x < img.w; x++) {
            if (image_get(img, x, y) == COL_KEY) {
                // Cells are 4 by 4 pixels: x = 5, y = 2 gives 1 + 0, odd, so COL_CHECK_A, while x
                // = 5, y = 6 gives 1 + 1, even, so COL_CHECK_B.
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
    // The arrow table ends at the entry whose motion is CMOTION_STANDING. Arrow positions are
    // relative to the keypad, and the lit offset moves the outlines down to the rows where the lit
    // arrows are taken from.
    for (const gfx_keypad_arrow *a = gfx_keypad_arrows; a->motion != CMOTION_STANDING; a++) {
        mark(img, pad.x + a->x_inc, pad.y + gfx_keypad_lit_offset + a->y_inc, a->width,
             GFX_KEYPAD_ARROW_H, COL_MARK_PINK, NULL);
    }
    return img;
}

// Outlines the wall pieces of all the maze squares. A square's list ends at the piece of width 0,
// so a square without walls adds nothing.
static image marked_walls(const image &board) {
    image img = board_shown(board);
    const uint8_t colours[] = {COL_MARK_YELLOW, COL_MARK_CYAN, COL_MARK_GREEN};
    // The count runs on from square to square, so pieces that follow each other in the tables get
    // different colours even across two squares.
    int n = 0;
    for (const gfx_maze_square &square : gfx_maze_squares) {
        char name[16];
        for (const gfx_piece *p = square.wall; p->w != 0; p++) {
            // The square's name goes on its first piece alone; the others are told by their
            // outlines.
            mark_piece(img, *p, colours[n++ % 3],
                       p == square.wall ? square_name(square, name, sizeof(name)) : NULL);
        }
    }
    return img;
}

// Door frames, the closed panel and the pit are marked square by square. The doorway and the
// button belong to no square and are marked once, after the loop.
static image marked_doors(const image &board) {
    image img = board_shown(board);
    for (const gfx_maze_square &square : gfx_maze_squares) {
        char name[16];
        square_name(square, name, sizeof(name));
        for (const gfx_piece *p = square.frame; p->w != 0; p++) {
            // Pieces taller than wide carry the name. A wide, low piece gets its outline without a
            // label, which would hide much of it.
            mark_piece(img, *p, COL_MARK_YELLOW, p->w < p->h ? name : NULL);
        }
        if (square.panel_rows != PANEL_NONE) {
            // The panel's rows depend on the door stage and its columns on the square, so a
            // rectangle needs both tables. The closed stage stands for the others here;
            // check_solid_pieces goes through them all.
            const gfx_panel_row &closed = gfx_panel_table[DOOR_CLOSED][square.panel_rows];
            mark(img, square.panel_x, closed.y, square.panel_w, closed.h, COL_MARK_CYAN, NULL);
        }
        // A width of 0 means that the square has no pit piece.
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
    // The party stands at x = 1, y = 4, so a square's distance ahead is 4 minus its row: the 'D'
    // in rows[2] of "DOOR AT 2" is two squares away.
    const char *rows[5];
    // Applies to every door of the sample; without a 'D' in the rows it has no effect.
    door_stage stage;
    // True picks the first board set, false the second, as in composed.
    bool alternate;
};

// Adding a sample needs no other change: SAMPLES and VIEWS follow from the table's size, and the
// sheet grows by a row when the last one is full. Names longer than 31 characters are cut when
// they are copied to composed.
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

// One sample as a level the game's maze view can draw, 3 squares wide and 5 deep. The level, its
// elements and the button list point into the struct itself, so a filled sample_level must stay
// where it is: a copy would still point to the original.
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

// Fills the level from the sample's characters. The level borrows its name from the sample and its
// storage from s, so both must outlive its use, and nothing in it is allocated or has to be freed.
static void sample_build(sample_level &s, const sample &view) {
    // compose_all uses one sample_level for all samples, so doors and elements of the previous one
    // must be cleared; squares of plain floor or wall below rely on their element being NULL.
    memset(&s, 0, sizeof(s));
    s.button = {1, ITEM_BUTTON_0, 1, 1};
    s.button_cell = {NULL, &s.button, NULL};
    // A list of one cell, shared by all the doors of the sample.
    s.buttons = {&s.button_cell, 1, &s.button_cell};
    for (int y = 0; y < 5; y++) {
        for (int x = 0; x < 3; x++) {
            // Squares are stored row by row from the far end: the square directly ahead of the
            // party, x = 1, y = 3, has index 3 * 3 + 1 = 10, and the party's own has 13.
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

// Makes an 8-bit surface with the image's palette indexes as its pixels, or returns NULL when SDL
// cannot create it. The caller frees it. All surfaces get the same palette, so a blit from one to
// another keeps the index of each pixel, on which the later tests for COL_KEY depend.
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
        // Copied row by row, since the surface's pitch may be larger than its width.
        memcpy((uint8_t *)surface->pixels + y * surface->pitch, &img.pixels[(size_t)y * img.w],
               img.w);
    }
    // With the colour key set, blits skip the pixels of index COL_KEY and what lies beneath stays
    // visible.
    if (keyed) {
        SDL_SetColorKey(surface, SDL_SRCCOLORKEY, COL_KEY);
    }
    return surface;
}

// A walk up the corridor to the pit of the built-in level 0, one view per
// step, the board sets alternating as they do in play; then places of that
// level seen from both sets, where seams between pieces and the far end
// show most.
struct level_view {
    const char *name;
    coordinates place;
};

// Each step lowers y by one, so the eight views go from y = 18 to y = 11, the last one being next
// to the square of the "PIT 10,10 N" view.
static const coordinates walk_start = {10, 18, 0, CFACING_NORTH, CMOTION_STANDING};
constexpr int WALK_STEPS = 8;

static const level_view places[] = {
    {"ROOM 16,18 N", {16, 18, 0, CFACING_NORTH, CMOTION_STANDING}},
    {"WALL 8,11 S", {8, 11, 0, CFACING_SOUTH, CMOTION_STANDING}},
    {"WALL 8,12 S", {8, 12, 0, CFACING_SOUTH, CMOTION_STANDING}},
    {"PIT 10,10 N", {10, 10, 0, CFACING_NORTH, CMOTION_STANDING}},
};

constexpr int SAMPLES = (int)(sizeof(samples) / sizeof(samples[0]));
constexpr int PLACES = (int)(sizeof(places) / sizeof(places[0]));
// Each place counts twice, once for each board set. The order of this sum is also the order in
// which compose_all fills the array and sheet_write groups it.
constexpr int VIEWS = SAMPLES + WALK_STEPS + 2 * PLACES;

// One finished view with its name. Both images have the size of the maze view and use its
// coordinates, so a pixel of one can be looked up in the other directly.
struct composed {
    char name[32];
    bool alternate; // drawn from the first board set
    image view;
    image shows_background; // 1 where no piece covers the background
};

// Cuts the maze view out of the frame. Offsets in bytes serve as offsets in pixels because the
// frame has 8 bits per pixel; the frame must be large enough to hold the view at its screen
// position.
static image screen_view(const SDL_Surface *frame) {
    image view = image_new(GFX_VIEW_W, GFX_VIEW_H, COL_BLACK);
    for (int y = 0; y < GFX_VIEW_H; y++) {
        memcpy(&view.pixels[(size_t)y * GFX_VIEW_W],
               (const uint8_t *)frame->pixels + (GFX_VIEW_Y + y) * frame->pitch + GFX_VIEW_X,
               GFX_VIEW_W);
    }
    return view;
}

// A background board of nothing but the key colour, which no piece draws:
// what of it is left in a view is where the background shows.
static SDL_Surface *key_background;

// The maze view as gfx_render_maze_scene draws it into an 8-bit frame, and
// where in it the background shows.
static void render_view(composed &out, const map *level, coordinates from, bool alternate,
                        SDL_Surface *frame) {
    // The boards start out empty and are chosen by the next call. By then compose_views must have
    // put its surfaces into gfx_data_table.
    gfx_maze_scene scene = {level, from, {}, frame};
    gfx_maze_boards(alternate, scene.boards);
    out.alternate = alternate;
    SDL_FillRect(frame, NULL, COL_BLACK);
    gfx_render_maze_scene(&scene);
    out.view = screen_view(frame);
    // The same scene is drawn a second time with the background swapped for the key colour. Pieces
    // skip their own key pixels, so COL_KEY survives exactly where no piece has painted.
    scene.boards[BOARD_BACKGROUND] = key_background;
    // The frame must be cleared again, or pixels of the first drawing could be taken for those of
    // the second.
    SDL_FillRect(frame, NULL, COL_BLACK);
    gfx_render_maze_scene(&scene);
    out.shows_background = screen_view(frame);
    for (uint8_t &pixel : out.shows_background.pixels) {
        // Turns the picture into a mask: 1 for background, 0 for the rest.
        pixel = pixel == COL_KEY;
    }
}

// Fills all VIEWS entries in a fixed order: the samples, the walk, then each place from set 1 and
// set 2. sheet_write finds its groups by position, so a change of order here needs the same change
// there.
static void compose_all(composed views[VIEWS], SDL_Surface *frame) {
    // Rebuilt for each sample and drawn at once, before the next one overwrites it.
    static sample_level level;
    int n = 0;
    for (const sample &s : samples) {
        sample_build(level, s);
        snprintf(views[n].name, sizeof(views[n].name), "%s", s.name);
        render_view(views[n++], &level.level, {1, 4, 0, CFACING_NORTH, CMOTION_STANDING},
                    s.alternate, frame);
    }
    // The walk and the places are drawn from maps_table[0], which holds the built-in level only
    // between this call and the release below. The views are copies of pixels and stay valid after
    // it.
    map_load_default_maps();
    coordinates from = walk_start;
    bool alternate = true;
    for (int step = 0; step < WALK_STEPS; step++) {
        snprintf(views[n].name, sizeof(views[n].name), "WALK %d,%d SET %d", from.x, from.y,
                 alternate ? 1 : 2);
        render_view(views[n++], maps_table[0], from, alternate, frame);
        from.y--;
        alternate = !alternate;
    }
    for (const level_view &place : places) {
        for (int set = 1; set <= 2; set++) {
            snprintf(views[n].name, sizeof(views[n].name), "%s SET %d", place.name, set);
            render_view(views[n++], maps_table[0], place.place, set == 1, frame);
        }
    }
    map_release_default_maps();
}

// The views, each drawn by gfx_render_maze_scene into an 8-bit frame.
static bool compose_views(const image boards[5], const rgb palette[256], composed views[VIEWS]) {
    // The board resource numbers index this array and the caller's boards alike, so they must run
    // from 0 to 4 in the order 1A, 2A, 1B, 2B, 1C. Entries start as NULL, so that the cleanup can
    // tell what was made.
    SDL_Surface *surfaces[5] = {};
    bool ok = true;
    for (int r = RSC_BOARD1A; r <= RSC_BOARD1C; r++) {
        // The two background boards come first and are opaque; from set 1B on the boards have the
        // key, because they are laid over what is already drawn.
        surfaces[r] = surface_of(boards[r], palette, r >= RSC_BOARD1B);
        ok = ok && surfaces[r] != NULL;
        gfx_data_table[r].buffer = surfaces[r];
    }
    SDL_Surface *frame =
        ok ? surface_of(image_new(video_options.width, video_options.height, COL_BLACK), palette,
                        false)
           : NULL;
    ok = ok && frame != NULL;
    // Made without a colour key on purpose: its key pixels have to be copied into the frame, not
    // skipped.
    key_background =
        ok ? surface_of(image_new(PICTURE_W, PICTURE_H, COL_KEY), palette, false) : NULL;
    ok = ok && key_background != NULL;
    // Drawing the built-in level replaces entries of maps_table, so the caller's maps are kept
    // here and put back below, on failure too.
    p_map saved_maps[2] = {maps_table[0], maps_table[1]};
    if (ok) {
        compose_all(views, frame);
    }
    maps_table[0] = saved_maps[0];
    maps_table[1] = saved_maps[1];
    if (frame != NULL) {
        SDL_FreeSurface(frame);
    }
    if (key_background != NULL) {
        SDL_FreeSurface(key_background);
        key_background = NULL;
    }
    for (int r = RSC_BOARD1A; r <= RSC_BOARD1C; r++) {
        // The table must not keep a pointer to a surface that is about to be freed.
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

// ------------------------------------------------------------- the measure

// A pixel stands out alone when its brightness differs by more than this
// from each of its eight neighbours: dirt to the eye on a flat surface.
constexpr int ISOLATED_STEP = 8;

// Weights red, green and blue by 2, 5 and 1 eighths, roughly as the eye does. The weights add up
// to 8, so a grey keeps its value: 100, 100, 100 gives 800 / 8 = 100.
static int luma(const rgb palette[256], uint8_t index) {
    const rgb &c = palette[index];
    return (2 * c.r + 5 * c.g + c.b) / 8;
}

// One neighbour within ISOLATED_STEP is enough to clear the pixel: with a brightness of 50, a
// neighbour at 58 does so and one at 59 does not. The pixel must not lie on the border of the
// view, as all eight neighbours are read.
static bool isolated(const image &view, const rgb palette[256], int x, int y) {
    int own = luma(palette, image_get(view, x, y));
    for (int dy = -1; dy <= 1; dy++) {
        for (int dx = -1; dx <= 1; dx++) {
            if ((dx != 0 || dy != 0) &&
                abs(luma(palette, image_get(view, x + dx, y + dy)) - own) <= ISOLATED_STEP) {
                return false;
            }
        }
    }
    return true;
}

// Isolated pixels where the view shows the background board: the ceiling
// above the horizon, the floor below it.
static void count_isolated(const composed &c, const rgb palette[256], int *ceiling, int *floor) {
    *ceiling = *floor = 0;
    const image &view = c.view;
    // Starts at 1 and stops short of the last row, and likewise for the columns, so that isolated
    // finds eight neighbours inside the view.
    for (int y = 1; y < view.h - 1; y++) {
        for (int x = 1; x < view.w - 1; x++) {
            // The mask decides whether the pixel counts, but its neighbours are taken from the
            // full view, so a background pixel beside a wall is compared with the wall too.
            if (!image_get(c.shows_background, x, y) || !isolated(view, palette, x, y)) {
                continue;
            }
            // The horizon is given as a screen row, so the view's offset is added to y first.
            if (GFX_VIEW_Y + y < BOARDS_HORIZON_Y) {
                (*ceiling)++;
            } else {
                (*floor)++;
            }
        }
    }
}

// Counts the key pixels in a rectangle. It serves for pieces on the boards and, given the whole
// area, for composed views.
static int keyed_in(const image &board, int x, int y, int w, int h) {
    int keyed = 0;
    for (int j = y; j < y + h; j++) {
        for (int i = x; i < x + w; i++) {
            keyed += image_get(board, i, j) == COL_KEY;
        }
    }
    return keyed;
}

// Adds one fault for a piece with key pixels, however many it has, and prints their number. A
// count of 0 prints nothing.
static void report_keyed(int keyed, const char *board, const char *what, const gfx_maze_square &s,
                         int *faults) {
    if (keyed > 0) {
        printf("FAULT %s: %s of (%d, %d) has %d key pixels\n", board, what, s.l, s.d, keyed);
        (*faults)++;
    }
}

// Pieces that must be solid: a face straight ahead, every door frame,
// panel and pit, the button. Returns how many hold the key somewhere.
static int check_solid_pieces(const image boards[5]) {
    int faults = 0;
    for (int set = 0; set < 2; set++) {
        const image &walls = boards[set == 0 ? RSC_BOARD1B : RSC_BOARD2B];
        for (const gfx_maze_square &s : gfx_maze_squares) {
            // The test of s.l inside the loop condition passes over the squares to the sides:
            // their wall pieces may have key pixels, as a slanting wall does not fill its
            // rectangle.
            for (const gfx_piece *p = s.wall; s.l == 0 && p->w != 0; p++) {
                report_keyed(keyed_in(walls, p->x, p->y, p->w, p->h), set == 0 ? "set1B" : "set2B",
                             "wall", s, &faults);
            }
        }
    }
    const image &doors = boards[RSC_BOARD1C];
    for (const gfx_maze_square &s : gfx_maze_squares) {
        for (const gfx_piece *p = s.frame; p->w != 0; p++) {
            report_keyed(keyed_in(doors, p->x, p->y, p->w, p->h), "set1C", "frame", s, &faults);
        }
        // Each stage has its own rows on the board, so a panel can be solid when closed and still
        // have a hole in another stage. Squares without a panel skip the loop.
        for (int stage = 0; s.panel_rows != PANEL_NONE && stage < GFX_DOOR_STAGES; stage++) {
            const gfx_panel_row &rows = gfx_panel_table[stage][s.panel_rows];
            report_keyed(keyed_in(doors, s.panel_x, rows.y, s.panel_w, rows.h), "set1C", "panel", s,
                         &faults);
        }
        if (s.pit.w != 0) {
            report_keyed(keyed_in(doors, s.pit.x, s.pit.y, s.pit.w, s.pit.h), "set1C", "pit", s,
                         &faults);
        }
    }
    const gfx_piece &b = gfx_button_piece;
    if (keyed_in(doors, b.x, b.y, b.w, b.h) > 0) {
        printf("FAULT set1C: the door button has key pixels\n");
        faults++;
    }
    return faults;
}

// Checks the pieces on the boards first, then the views made from them. Isolated pixels are
// printed for comparison and do not affect the result; key pixels do, and so does a failure to
// make the surfaces.
bool sheet_measure(const image boards[5], const rgb palette[256]) {
    static composed views[VIEWS];
    if (!compose_views(boards, palette, views)) {
        return false;
    }
    int faults = check_solid_pieces(boards);
    int total_ceiling = 0, total_floor = 0;
    printf("isolated pixels (brighter or darker by more than %d than all eight neighbours):\n",
           ISOLATED_STEP);
    for (int v = 0; v < VIEWS; v++) {
        int ceiling, floor;
        count_isolated(views[v], palette, &ceiling, &floor);
        // A key pixel that reaches a finished view means that the background itself was undrawn
        // there and no piece covered it.
        int keyed = keyed_in(views[v].view, 0, 0, GFX_VIEW_W, GFX_VIEW_H);
        printf("  %-20s ceiling %4d  floor %4d\n", views[v].name, ceiling, floor);
        if (keyed > 0) {
            printf("FAULT %s: %d key pixels in the composed view\n", views[v].name, keyed);
            faults++;
        }
        total_ceiling += ceiling;
        total_floor += floor;
    }
    printf("  %-20s ceiling %4d  floor %4d\n", "ALL VIEWS", total_ceiling, total_floor);
    printf("%d faults\n", faults);
    return faults == 0;
}

// Composes its own set of views, so it does not need sheet_measure to have run. Returns false when
// the views cannot be made or the file cannot be written.
bool sheet_write(const std::string &path, const image boards[5], const rgb palette[256]) {
    static composed views[VIEWS];
    if (!compose_views(boards, palette, views)) {
        return false;
    }
    const int gap = 12, label_h = FONT_H + 4;
    const int per_row = 4;
    const int boards_w = 3 * PICTURE_W + 4 * gap;
    // Rounded up to whole rows: 8 steps give (8 + 3) / 4 = 2 rows, and 25 samples give 28 / 4 = 7.
    const int walk_rows = (WALK_STEPS + per_row - 1) / per_row;
    const int sample_rows = (SAMPLES + per_row - 1) / per_row;
    const int place_rows = (2 * PLACES + per_row - 1) / per_row;
    const int view_rows = sample_rows + walk_rows + place_rows;
    const int width = boards_w;
    // Two rows of boards, then the views; each row takes a label, its picture and a gap.
    const int height =
        gap + 2 * (label_h + PICTURE_H + gap) + view_rows * (label_h + GFX_VIEW_H + gap);
    image sheet = image_new(width, height, COL_SHEET_BACK);

    const image marked[5] = {marked_background(boards[0]), marked_background(boards[1]),
                             marked_walls(boards[2]), marked_walls(boards[3]),
                             marked_doors(boards[4])};
    const char *names[5] = {"SET1A", "SET2A", "SET1B", "SET2B", "SET1C"};
    for (int b = 0; b < 5; b++) {
        // Three boards to a row: the fifth, b = 4, lands in the second column of the second row,
        // at x = 12 + 332 = 344.
        int x = gap + (b % 3) * (PICTURE_W + gap);
        int y = gap + (b / 3) * (label_h + PICTURE_H + gap);
        text_draw(sheet, x, y, names[b], 1, COL_WHITE);
        image_paste(sheet, marked[b], x, y + label_h);
    }
    int top = gap + 2 * (label_h + PICTURE_H + gap);
    // The width left over by four views is shared among five gaps: one before each view and one
    // after the last.
    int view_gap = (width - per_row * GFX_VIEW_W) / (per_row + 1);
    // Each group starts a row of its own: the walk reads left to right.
    const int group_start[] = {0, SAMPLES, SAMPLES + WALK_STEPS, VIEWS};
    int row = 0;
    for (int g = 0; g < 3; g++) {
        for (int v = group_start[g]; v < group_start[g + 1]; v++) {
            int k = v - group_start[g];
            int x = view_gap + (k % per_row) * (GFX_VIEW_W + view_gap);
            int y = top + (row + k / per_row) * (label_h + GFX_VIEW_H + gap);
            text_draw(sheet, x, y, views[v].name, 1, COL_WHITE);
            image_paste(sheet, views[v].view, x, y + label_h);
        }
        // Rounds up in the same way as the row counts above; the two must agree, or the last views
        // would fall outside the sheet's height. With 25 samples the walk starts at row 7 and the
        // places at row 9.
        row += (group_start[g + 1] - group_start[g] + per_row - 1) / per_row;
    }
    return png_write(path, sheet, palette);
}
