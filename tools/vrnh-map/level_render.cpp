// Pictures of a level: the plan seen from above, and what the party sees
// from a square, drawn by the game's own maze view.
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "gfx.h"
#include "level_tools.h"
#include "maze.h"
#include "raster.h"

// ------------------------------------------------------------ the plan

// The plan's own colours.
enum plan_colour : uint8_t {
    // The numbers are positions in plan_palette, and the pixels of the plan hold them directly, so
    // a new colour goes in at the same place in both lists. PLAN_COLOURS stays last, because it is
    // the count.
    PLAN_BACK = 0,
    PLAN_TEXT,
    PLAN_GRID,
    PLAN_WALL,
    PLAN_FLOOR,
    PLAN_SHADE,
    PLAN_MAGIC_BLOCKS,
    PLAN_MAGIC_PASSES,
    PLAN_DOOR,
    PLAN_DOOR_OPEN,
    PLAN_BUTTON,
    PLAN_STAIRS,
    PLAN_PIT,
    PLAN_TRAP,
    PLAN_TELEPORT,
    PLAN_BUTTON_SQUARE,
    PLAN_OTHER,
    PLAN_START,
    PLAN_MISSING,
    PLAN_LABEL,
    PLAN_COLOURS
};

// One row for each name in plan_colour, in the same order. A row too many does not compile, but a
// row too few leaves the last colours black without a warning.
static const rgb plan_palette[PLAN_COLOURS] = {
    {24, 26, 34},    // back
    {235, 235, 225}, // text
    {52, 54, 64},    // grid lines
    {92, 94, 108},   // wall
    {214, 200, 164}, // floor
    {40, 40, 44},    // shade over what cannot be reached
    {150, 70, 200},  // magical wall that blocks
    {214, 170, 240}, // magical wall that lets through
    {150, 88, 40},   // door that blocks
    {222, 170, 110}, // door that lets through
    {255, 214, 60},  // a door's working button
    {70, 180, 90},   // stairs
    {16, 16, 16},    // pit
    {240, 130, 30},  // trap
    {80, 130, 240},  // teleporter
    {240, 230, 120}, // button square
    {255, 0, 255},   // a kind without a rule
    {230, 40, 40},   // the start
    {255, 60, 60},   // a square without the record it needs
    {150, 230, 255}, // destinations
};

// Square (x, y) has its upper left pixel at grid_x + x * cell, grid_y + y * cell. Squares,
// leaders, rulers and the start are all placed by this sum.
struct plan_layout {
    int cell; // pixels per square
    int grid_x, grid_y;
    bool letters; // the grid's signs drawn in the squares
};

// Picks the fill from the kind and, for doors and magical walls, from whether the game's rule
// blocks the square now. A record that is needed but absent is tested first, so such a square
// shows as missing whatever its kind.
static uint8_t plan_fill(map_element kind, const void *record) {
    const map_element_form *form = map_form_of(kind);
    if (form != NULL && form->needs_record && record == NULL) {
        return PLAN_MISSING;
    }
    switch (kind) {
    case MAP_GROUND:
        return PLAN_FLOOR;
    case MAP_WALL:
        return PLAN_WALL;
    case MAP_MAGICAL_WALL:
        return map_square_blocks(kind, record) ? PLAN_MAGIC_BLOCKS : PLAN_MAGIC_PASSES;
    case MAP_DOOR:
        return map_square_blocks(kind, record) ? PLAN_DOOR : PLAN_DOOR_OPEN;
    case MAP_STAIRS:
        return PLAN_STAIRS;
    case MAP_PIT:
        return PLAN_PIT;
    case MAP_TRAP:
        return PLAN_TRAP;
    case MAP_TELEPORTATION:
        return PLAN_TELEPORT;
    case MAP_BUTTON:
        return PLAN_BUTTON_SQUARE;
    default:
        return PLAN_OTHER;
    }
}

// A sign centred in a square of `cell` pixels at (x, y).
static void draw_sign(image &img, int x, int y, int cell, char sign, uint8_t colour) {
    char text[2] = {sign, 0};
    text_draw(img, x + (cell - FONT_W) / 2, y + (cell - FONT_H) / 2, text, 1, colour);
}

// The door's panel as a bar along the axis it spans: a door seen facing
// north or south spans west to east.
static void draw_door_bar(image &img, int x, int y, int cell, const map_door *door) {
    // With a cell of 16 the bar is 2 thick and starts at (16 - 2) / 2 = 7, so it covers pixels 7
    // and 8. A door with any other orientation than the four compass ones gets no bar.
    int thick = cell >= 8 ? 2 : 1;
    if (door->orientation == CFACING_NORTH || door->orientation == CFACING_SOUTH) {
        image_fill(img, x, y + (cell - thick) / 2, cell, thick, PLAN_TEXT);
    } else if (door->orientation == CFACING_EAST || door->orientation == CFACING_WEST) {
        image_fill(img, x + (cell - thick) / 2, y, thick, cell, PLAN_TEXT);
    }
}

// A triangle in the square pointing the way the party faces.
static void draw_start(image &img, int x, int y, int cell, character_facing facing) {
    // Step i draws one line of the triangle, from half - i to half + i, starting at the tip. For a
    // cell of 16 facing north, the tip is one pixel at row 4 and the base is row 11, pixels 1 to
    // 15; cell / 4 keeps it off the edge.
    int half = cell / 2;
    for (int i = 0; i < half; i++) {
        int from = half - i, to = half + i;
        for (int j = from; j <= to && j < cell; j++) {
            switch (facing) {
            case CFACING_NORTH:
                image_set(img, x + j, y + i + cell / 4, PLAN_START);
                break;
            case CFACING_SOUTH:
                image_set(img, x + j, y + cell - 1 - i - cell / 4, PLAN_START);
                break;
            case CFACING_EAST:
                image_set(img, x + cell - 1 - i - cell / 4, y + j, PLAN_START);
                break;
            case CFACING_WEST:
                image_set(img, x + i + cell / 4, y + j, PLAN_START);
                break;
            default:
                // Without a compass facing every step falls on the same middle row, so the start
                // shows as a flat bar instead of a triangle.
                image_set(img, x + j, y + half, PLAN_START);
                break;
            }
        }
    }
}

// Paints in layers, each over the one before: the fill, then the door's bar and button or the
// sign, then the shade, then the grid line. The caller passes a square inside the level, as the
// index is not checked here.
static void draw_square(image &img, const plan_layout &layout, const map *level, int32_t x,
                        int32_t y, bool reached) {
    const int cell = layout.cell;
    const int px = layout.grid_x + x * cell, py = layout.grid_y + y * cell;
    const int32_t index = y * level->xsize + x;
    const map_element kind = level->tiles[index];
    const void *record = level->elements[index];
    image_fill(img, px, py, cell, cell, plan_fill(kind, record));
    // A door without its record has no panel or button to read, so it goes on to the branch below
    // and gets its sign like other kinds.
    if (kind == MAP_DOOR && record != NULL) {
        const map_door *door = (const map_door *)record;
        draw_door_bar(img, px, py, cell, door);
        const map_button *button = map_door_button(door);
        if (button != NULL && button->enabled != 0) {
            // The dot sits in the upper right corner, one pixel in from the edges: for a cell of
            // 16 it covers columns 12 to 14 and rows 1 to 3, clear of the grid line drawn later.
            int dot = cell >= 8 ? 3 : 1;
            image_fill(img, px + cell - dot - 1, py + 1, dot, dot, PLAN_BUTTON);
        }
    } else if (layout.letters && kind != MAP_GROUND && kind != MAP_WALL) {
        // The pit's fill is nearly as dark as PLAN_BACK, so its sign takes a light red to be
        // readable.
        uint8_t colour = kind == MAP_PIT ? PLAN_MISSING : PLAN_BACK;
        draw_sign(img, px, py, cell, level_sign_of(kind, record), colour);
    }
    if (!reached && level_square_open(kind, record)) {
        // Every other pixel darkened, so that the kind still shows.
        for (int j = 0; j < cell; j++) {
            for (int i = (j & 1); i < cell; i += 2) {
                image_set(img, px + i, py + j, PLAN_SHADE);
            }
        }
    }
    // The frame is one pixel larger than the square, so neighbours share a line instead of drawing
    // two side by side. On squares under four pixels the lines would hide too much of the fill.
    if (cell >= 4) {
        image_frame(img, px, py, cell + 1, cell + 1, PLAN_GRID);
    }
}

// The destination of stairs or a pit as text; false for other squares.
static bool destination_text(map_element kind, const void *record, char *text, size_t size) {
    map_destination to;
    if (!map_square_destination(kind, record, &to)) {
        return false;
    }
    const char *what = kind == MAP_STAIRS ? "STAIRS" : "PIT";
    // A neutral facing means that the party's own facing decides; neutral_turn of the kind tells
    // whether it is turned about or kept on arrival.
    const char *arrival =
        to.orientation == CFACING_NEUTRAL
            ? (map_element_forms[kind].neutral_turn != 0 ? "TURNED ABOUT" : "FACING KEPT")
            : level_value_name("facing", to.orientation);
    // Declared outside the branch because arrival may point into it until the last snprintf has
    // copied the text.
    char number[16];
    if (arrival == NULL) {
        snprintf(number, sizeof number, "FACING %d", (int)to.orientation);
        arrival = number;
    }
    snprintf(text, size, "%s TO LEVEL %d (%d,%d) %s", what, (int)to.level, (int)to.x, (int)to.y,
             arrival);
    return true;
}

// The fill is the colour of the sample and also selects the extra drawing some samples get. A sign
// of 0 means that no letter is drawn.
struct legend_entry {
    uint8_t fill;
    char sign;
    const char *text;
};

// The list ends at the entry whose text is NULL; a sign of 0 is an ordinary value here. Entries
// fill the two columns row by row, so their order is the order on the picture.
static const legend_entry legend_entries[] = {
    {PLAN_FLOOR, 0, "FLOOR"},
    {PLAN_WALL, 0, "WALL"},
    {PLAN_MAGIC_BLOCKS, 'M', "MAGICAL WALL, BLOCKS"},
    {PLAN_MAGIC_PASSES, 'F', "MAGICAL WALL, LETS THROUGH"},
    {PLAN_DOOR, 0, "DOOR, SHUT (BAR: PANEL)"},
    {PLAN_DOOR_OPEN, 0, "DOOR, OPEN"},
    {PLAN_BUTTON, 0, "DOOR BUTTON THAT WORKS"},
    {PLAN_STAIRS, 'S', "STAIRS"},
    {PLAN_PIT, 'P', "PIT"},
    {PLAN_TRAP, 'T', "TRAP"},
    {PLAN_TELEPORT, '*', "TELEPORTER"},
    {PLAN_BUTTON_SQUARE, 'o', "BUTTON SQUARE"},
    {PLAN_OTHER, '?', "KIND WITHOUT A RULE"},
    {PLAN_MISSING, 0, "RECORD MISSING"},
    {PLAN_SHADE, 0, "CANNOT BE REACHED"},
    {PLAN_START, 0, "START AND FACING"},
    {0, 0, NULL},
};

// The most destinations written beside their squares; a larger level's
// would cover the picture.
constexpr int MOST_LABELS = 64;

// Lays everything out first, because the picture's size depends on the labels and the legend, and
// only then draws. The slot must hold a loaded level. The result is that of png_write.
bool level_render_map(int32_t slot, bool pair, const char *output) {
    const map *level = maps_table[slot];
    level_reach reach;
    // A pair is played from level 0, so the reach starts there even when level 1 is the one drawn;
    // a level on its own is measured from its own slot.
    level_reach_compute(&reach, pair ? 0 : slot, pair);

    plan_layout layout;
    int32_t side = level->xsize > level->ysize ? level->xsize : level->ysize;
    // Up to 40 squares a side get 16 pixels each; beyond that the longer side is fitted into 640
    // pixels. A side of 41 gives 15, one of 100 gives 6, and one above 640 would give 0, which is
    // raised to 1.
    layout.cell = side <= 40 ? 16 : 640 / side;
    if (layout.cell < 1) {
        layout.cell = 1;
    }
    // Signs need a cell of 9, so they vanish above 71 squares a side; the rulers need 12 and
    // vanish above 53.
    layout.letters = layout.cell >= 9;
    const int margin = 8, line = FONT_H + 4;
    bool rulers = layout.cell >= 12;
    layout.grid_x = margin + (rulers ? 4 * (FONT_W + 1) + 2 : 0);
    layout.grid_y = margin + line + (rulers ? line : 0);
    const int grid_w = level->xsize * layout.cell, grid_h = level->ysize * layout.cell;

    // The destinations, one line each beside its row, pushed down where
    // two rows would overlap.
    struct label {
        int32_t x, y;
        int text_y;
        std::string text;
    };
    std::vector<label> labels;
    int stairs_and_pits = 0, label_w = 0, next_free = 0;
    // The index runs row by row, so row_y never goes down and one next_free is enough to keep the
    // lines apart. A second destination in the same row moves one line lower, and later rows are
    // pushed on if needed.
    for (int32_t index = 0; index < level->xsize * level->ysize; index++) {
        char text[160];
        if (!destination_text(level->tiles[index], level->elements[index], text, sizeof text)) {
            continue;
        }
        // Counting goes on past the limit so that the closing line can tell how many were left
        // out: 66 destinations give 64 labels and "2 MORE".
        if (++stairs_and_pits > MOST_LABELS) {
            continue;
        }
        int32_t x = index % level->xsize, y = index / level->xsize;
        char full[200];
        snprintf(full, sizeof full, "(%d,%d) %s", (int)x, (int)y, text);
        int row_y = layout.grid_y + y * layout.cell + (layout.cell - FONT_H) / 2;
        int text_y = row_y > next_free ? row_y : next_free;
        next_free = text_y + line;
        labels.push_back(label{x, y, text_y, full});
        int w = text_width(full, 1);
        label_w = w > label_w ? w : label_w;
    }
    const int label_x = layout.grid_x + grid_w + 12;

    int legend_rows = 0;
    for (const legend_entry *entry = legend_entries; entry->text != NULL; entry++) {
        legend_rows++;
    }
    // The labels may reach below the grid when many were pushed down, so the legend starts under
    // whichever ends lower.
    const int legend_y =
        (layout.grid_y + grid_h > next_free ? layout.grid_y + grid_h : next_free) + margin;
    const int legend_columns = 2, legend_column_w = 30 * (FONT_W + 1) + 16;
    // The division rounds up, so an odd entry still gets a row: 16 entries take 8 rows, 17 would
    // take 9.
    const int legend_h = (legend_rows + legend_columns - 1) / legend_columns * 14;
    int width = label_x + label_w + margin;
    if (width < margin * 2 + legend_columns * legend_column_w) {
        width = margin * 2 + legend_columns * legend_column_w;
    }
    int height = legend_y + legend_h + line + margin;
    image img = image_new(width, height, PLAN_BACK);

    char title[UTIL_TEXT_SIZE];
    snprintf(title, sizeof title, "LEVEL %d: %.60s (%d X %d)", (int)level->level,
             level->name != NULL ? level->name : "", (int)level->xsize, (int)level->ysize);
    text_draw(img, margin, margin, title, 1, PLAN_TEXT);
    if (rulers) {
        char number[16];
        for (int32_t x = 0; x < level->xsize; x += 5) {
            snprintf(number, sizeof number, "%d", (int)x);
            text_draw(img, layout.grid_x + x * layout.cell + (layout.cell - FONT_W) / 2,
                      layout.grid_y - line, number, 1, PLAN_TEXT);
        }
        for (int32_t y = 0; y < level->ysize; y += 5) {
            snprintf(number, sizeof number, "%d", (int)y);
            text_draw(img, layout.grid_x - text_width(number, 1) - 4,
                      layout.grid_y + y * layout.cell + (layout.cell - FONT_H) / 2, number, 1,
                      PLAN_TEXT);
        }
    }

    for (int32_t y = 0; y < level->ysize; y++) {
        for (int32_t x = 0; x < level->xsize; x++) {
            size_t index = (size_t)y * level->xsize + x;
            draw_square(img, layout, level, x, y, reach.reached[slot][index] != 0);
        }
    }
    int32_t sx = level->initial_x, sy = level->initial_y;
    // Drawn after all squares, so that no fill covers it. A start off the grid has no square to be
    // drawn in and is left out.
    if (map_contains(level, sx, sy)) {
        draw_start(img, layout.grid_x + sx * layout.cell, layout.grid_y + sy * layout.cell,
                   layout.cell, level->initial_facing);
    }

    for (const label &l : labels) {
        // A dotted leader from the square to its line.
        int from_x = layout.grid_x + (l.x + 1) * layout.cell + 1;
        int from_y = layout.grid_y + l.y * layout.cell + layout.cell / 2;
        for (int px = from_x; px < label_x - 2; px += 2) {
            image_set(img, px, from_y, PLAN_LABEL);
        }
        const int to_y = l.text_y + FONT_H / 2;
        // Joins the end of the leader to the label's line, which may be higher or lower than the
        // square's middle, so the loop starts from the smaller of the two. When they are equal one
        // pixel is drawn.
        for (int py = from_y < to_y ? from_y : to_y; py <= (from_y < to_y ? to_y : from_y); py++) {
            image_set(img, label_x - 3, py, PLAN_LABEL);
        }
        text_draw(img, label_x, l.text_y, l.text.c_str(), 1, PLAN_LABEL);
    }
    if (stairs_and_pits > MOST_LABELS) {
        char more[96];
        snprintf(more, sizeof more, "%d MORE STAIRS AND PITS NOT LABELLED",
                 stairs_and_pits - MOST_LABELS);
        text_draw(img, label_x, next_free, more, 1, PLAN_LABEL);
    }

    int entry_index = 0;
    for (const legend_entry *entry = legend_entries; entry->text != NULL; entry++, entry_index++) {
        // Entry 5 lands in column 5 % 2 = 1 and row 5 / 2 = 2, which is 28 pixels below the
        // legend's top.
        int x = margin + entry_index % legend_columns * legend_column_w;
        int y = legend_y + entry_index / legend_columns * 14;
        image_fill(img, x, y, 11, 11, entry->fill);
        // The solid shade is replaced by a floor with every other pixel darkened, to match what
        // draw_square makes of an unreached floor square.
        if (entry->fill == PLAN_SHADE) {
            image_fill(img, x, y, 11, 11, PLAN_FLOOR);
            for (int j = 0; j < 11; j++) {
                for (int i = (j & 1); i < 11; i += 2) {
                    image_set(img, x + i, y + j, PLAN_SHADE);
                }
            }
        } else if (entry->fill == PLAN_START) {
            image_fill(img, x, y, 11, 11, PLAN_FLOOR);
            draw_start(img, x, y, 11, CFACING_NORTH);
        } else if (entry->fill == PLAN_DOOR) {
            image_fill(img, x, y + 4, 11, 2, PLAN_TEXT);
        }
        if (entry->sign != 0) {
            draw_sign(img, x, y, 11, entry->sign,
                      entry->fill == PLAN_PIT ? PLAN_MISSING : PLAN_BACK);
        }
        image_frame(img, x, y, 11, 11, PLAN_GRID);
        text_draw(img, x + 16, y + 2, entry->text, 1, PLAN_TEXT);
    }
    // PLAN_GRID + 1 is PLAN_WALL, a grey lighter than the grid lines; reordering plan_colour
    // changes the colour of this text.
    text_draw(img, margin, legend_y + legend_h + 4, "SIGNS AS IN THE LEVEL TEXT, NORTH IS UP", 1,
              PLAN_GRID + 1);

    rgb palette[256] = {};
    for (int i = 0; i < PLAN_COLOURS; i++) {
        palette[i] = plan_palette[i];
    }
    return png_write(output, img, palette);
}

// ------------------------------------------------------------- the view

const char *level_view_picture_missing(const std::string &folder) {
    // Returns the first picture that cannot be read under the folder, or NULL when all can. The
    // name belongs to gfx_data_table, so the caller must not free it. Only read access is tested,
    // not the contents.
    for (int i = 0; gfx_data_table[i].resource != RSC_UNKNOWN; i++) {
        if (access((folder + "/" + gfx_data_table[i].datafile).c_str(), R_OK) != 0) {
            return gfx_data_table[i].datafile;
        }
    }
    return NULL;
}

// The steps depend on their order: pictures are checked before SDL starts, the driver and scale
// are set before the window is made, and the pixels and palette are copied out before it is
// closed. The slot must hold a loaded level.
bool level_render_view(int32_t slot, int32_t x, int32_t y, character_facing facing, int set,
                       int scale, const char *output) {
    p_map level = maps_table[slot];
    const char *missing = level_view_picture_missing(".");
    if (missing != NULL) {
        fprintf(stderr,
                "vrnh-map: cannot read %s: a view is drawn from the game's pictures, run it "
                "from the game's directory\n",
                missing);
        return false;
    }
    // The game's own window under SDL's dummy driver: nothing shows, and
    // the pictures are the game's, read from ./data/gfx/ as it reads them.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "vrnh-map: cannot start SDL's video (%s)\n", SDL_GetError());
        return false;
    }
    // Set before gfx_init, since the copy below expects a screen of width and height times this
    // scale.
    video_options.scale = scale;
    gfx_init();
    gfx_load_palette(RSC_BOARD1A);
    gfx_maze_scene scene = {
        level, coordinates{x, y, level->level, facing, CMOTION_STANDING}, {}, screen};
    // Fills the boards that the scene's initialiser left empty, so it must come before the scene
    // is rendered. Any set other than 1 selects the other boards.
    gfx_maze_boards(set == 1, scene.boards);
    gfx_clear_frame();
    gfx_render_maze_scene(&scene);
    gfx_render_keypad_of(CMOTION_STANDING, CMOTION_STANDING, gfx_get_resource_buffer(RSC_BOARD1A),
                         screen);
    // Enlarged, when asked, as the game presents it to its window.
    if (scale > 1) {
        gfx_flush();
    }

    image frame = image_new(video_options.width * scale, video_options.height * scale, 0);
    SDL_LockSurface(screen);
    // Rows are copied one at a time because SDL may pad them: pitch can be larger than the width.
    // One byte is taken per pixel, so the screen must be a surface of 8 bits with a palette.
    for (int row = 0; row < frame.h; row++) {
        memcpy(&frame.pixels[(size_t)row * frame.w],
               (const uint8_t *)screen->pixels + (size_t)row * screen->pitch, (size_t)frame.w);
    }
    SDL_UnlockSurface(screen);
    rgb palette[256] = {};
    const SDL_Palette *colours = screen->format->palette;
    // A surface without a palette leaves every colour at its initial value. The colours are copied
    // now because they belong to the screen, which must still exist here.
    for (int i = 0; colours != NULL && i < colours->ncolors && i < 256; i++) {
        palette[i] = rgb{colours->colors[i].r, colours->colors[i].g, colours->colors[i].b};
    }
    gfx_reset();
    SDL_Quit();
    // Written after SDL has shut down, which works because frame and palette are copies of their
    // own.
    return png_write(output, frame, palette);
}
