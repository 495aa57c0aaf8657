// The maze screen: the board piece tables, the view of the squares ahead,
// the keypad beside it, and the controller that turns keys and clicks
// into motions of the party and door commands.
#ifndef VRNH_MAZE_H
#define VRNH_MAZE_H

#include <cstdint>

#include <SDL/SDL.h>

#include "IO.h"
#include "gfx.h"
#include "stack_timers.h"
#include "world.h"

// ----------------------------------------------------- board piece tables
//
// Every piece the maze view and the keypad cut from the boards, written
// once. The maze view draws from these tables; the picture generator walks
// them to know what each board region must show.

// The three boards of the maze view.
enum gfx_board : int32_t {
    BOARD_BACKGROUND = 0, // p0: set1A or set2A, opaque
    BOARD_WALLS = 1,      // p1: set1B or set2B, keyed
    BOARD_DOORS = 2,      // p2: set1C, keyed
    BOARD_PITS = 3,       // only in the catalogue's pit rows
};

// A rectangle of a board and the logical screen position its top-left
// corner lands on. A piece of width 0 ends a piece list.
struct gfx_piece {
    gfx_board board;
    int x, y, w, h;
    int target_x, target_y;
};

// When the doors of a square are drawn.
enum gfx_door_rule : int32_t {
    DOORS_NEVER = 0,
    DOORS_WHEN_FACING = 1, // only when draw_door is true for the door
    DOORS_ALWAYS = 2,
};

// Which set of panel rows a square's door panel is cut with.
enum gfx_panel_rows : int32_t {
    PANEL_FAR = 0,
    PANEL_MIDDLE = 1,
    PANEL_NEAR = 2,
    PANEL_ROW_SETS,
    PANEL_NONE = -1,
};

constexpr int GFX_MAX_WALL_PIECES = 2;
constexpr int GFX_MAX_FRAME_PIECES = 3;

// One square of the view, in drawing order: far to near, left, right,
// centre. l is -1 left, 0 centre, +1 right; d the squares ahead.
struct gfx_maze_square {
    int l, d;
    bool walls;
    gfx_door_rule doors;
    bool pits;
    gfx_piece wall[GFX_MAX_WALL_PIECES + 1];   // ends with a width-0 piece
    gfx_piece frame[GFX_MAX_FRAME_PIECES + 1]; // ends with a width-0 piece
    int panel_x, panel_w, panel_target_x;      // panel columns in p2
    gfx_panel_rows panel_rows;
    gfx_piece pit; // width 0: none
};

// Rows of a door panel for one stage: source y, height, target y.
// A height of 0 means no panel at that stage.
struct gfx_panel_row {
    int y, h, target_y;
};

constexpr int GFX_MAZE_SQUARES = 11;
constexpr int GFX_DOOR_STAGES = 6; // DOOR_CLOSED .. DOOR_BROKEN

extern const gfx_maze_square gfx_maze_squares[GFX_MAZE_SQUARES];
extern const gfx_panel_row gfx_panel_table[GFX_DOOR_STAGES][PANEL_ROW_SETS];
extern const gfx_piece gfx_background_piece; // p0, the empty view
extern const gfx_piece gfx_doorway_piece;    // p2, around the party in a door
extern const gfx_piece gfx_button_piece;     // p2, the button of the door ahead

// The view area of the logical screen.
constexpr int GFX_VIEW_X = 0;
constexpr int GFX_VIEW_Y = 33;
constexpr int GFX_VIEW_W = 224;
constexpr int GFX_VIEW_H = 136;

// The piece catalogue: names the pieces; not read when drawing.
struct gfx_data_item {
    gfx_item item;
    int data; // board: 0 p0, 1 p1, 2 p2, 3 the pit rows
    int x, y, w, h;
    int target_x, target_y;
    int32_t masked;
    void *mask;
};

extern const gfx_data_item gfx_items_table[];

// The keypad on RSC_BOARD1A: the unlit copy lands at (232, 124); the lit
// copy lies `gfx_keypad_lit_offset` rows lower in the board.
extern const gfx_piece gfx_keypad_piece;
constexpr int gfx_keypad_lit_offset = 44;
constexpr int GFX_KEYPAD_ARROW_H = 21;

// The arrows stand in a grid over the whole piece, in reading order: the
// top row turns left, steps forward, turns right; the bottom row steps
// left, back, right. A click anywhere in an arrow's cell counts.
constexpr int GFX_KEYPAD_COLUMNS = 3;
constexpr int GFX_KEYPAD_ROWS = 2;

struct gfx_keypad_arrow {
    character_motion motion; // CMOTION_STANDING ends the table
    int x_inc, y_inc, width;
};

// In the grid's reading order.
extern const gfx_keypad_arrow gfx_keypad_arrows[];

// ------------------------------------------------------------- maze view

// Everything the maze view draws from: the level and the place seen from
// on it, the boards cut (gfx_maze_boards), and the surface drawn into at
// logical coordinates.
struct gfx_maze_scene {
    const map *level;
    coordinates from;
    SDL_Surface *boards[BOARD_DOORS + 1];
    SDL_Surface *target;
};

// The boards of a set: the first (set1A, set1B) when `alternate`, the
// second otherwise; the doors' board is set1C for both.
void gfx_maze_boards(bool alternate, SDL_Surface *boards[BOARD_DOORS + 1]);
void gfx_render_maze_scene(const gfx_maze_scene *scene);
// Whether a door is drawn to a party facing `facing`: its panel faces the
// party along the line of sight.
bool gfx_door_faces(const map_door *door, character_facing facing);

// The names the game uses: the party's place on its map, draw_alternate
// and screen.
void gfx_render_maze();
bool draw_door(const map_door *door);

// --------------------------------------------------------- the maze screen

// Its drawing: the trace of the party and its level, the view, the keypad.
void gfx_scene_display();
// The keypad from `board` (set1A) into `target`, the arrow `set` lit unless
// it is `old` too (lit in the frame before).
void gfx_render_keypad_of(character_motion set, character_motion old, SDL_Surface *board,
                          SDL_Surface *target);
// The game's: the keypad pair, set1A and screen.
void gfx_render_keypad();
// Frees the buffer the scene's text is written through (when the maze
// closes).
void gfx_release_dump_buffer();

// The keypad pair: the arrow lit in the frame to come and the one lit in
// the frame before. The controller writes them at every event and clears
// them when the maze opens.
extern character_motion keypad_set;
extern character_motion keypad_old;

// Which board set the view draws with; flipped by every move.
extern bool draw_alternate;

// What the maze's timers do when they fire, by timer type, and whether the
// lit keypad needs the handler once more to go dark: the host hands both
// to the scheduler.
extern const timer_action_row maze_timer_actions[TIMER_TYPE_COUNT];
bool maze_keypad_lit();

void maze_event_handler(IO_input *IO_event);
void maze_init();
void maze_reset();
void debug_show_door_structure(const map_door *door);

#endif
