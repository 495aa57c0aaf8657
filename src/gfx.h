// Graphics: the video mode and its surfaces, the pictures, the scaled blit,
// palette fades and screenshots, the maze view, the screen composition with
// the keypad, and the frame-rate regulator.
//
// Everything is drawn at logical coordinates (320 by 200 by default) into
// the top-left corner of `screen`; gfx_flush enlarges that corner in place
// to the window size and updates the window.
#ifndef VRNH_GFX_H
#define VRNH_GFX_H

#include <cstdint>

#include <SDL/SDL.h>

#include "game.h"

// ------------------------------------------------------------ video options

struct video_options_set {
    int32_t width;  // logical size
    int32_t height; //
    int32_t depth;  // bits per pixel asked of SDL
    int32_t scale;  // window pixels per logical pixel, 1 to 4
    int32_t smooth_scaling;
    int32_t SDL_flags; // SDL_FULLSCREEN, SDL_DOUBLEBUF
    int32_t FPS;       // main-loop passes per second, 1 to 200
};

extern video_options_set video_options;

// ------------------------------------------------- video and frame buffers

struct display_set {
    SDL_Surface *screen;
};

extern SDL_Surface *screen; // the window surface
extern SDL_Surface *shadow; // as target of gfx_blit, asks for a present
extern display_set display;
extern bool redraw;         // the current screen must be composed again
extern bool first_time;     // the first gfx_draw_screen composes anyway
extern bool draw_alternate; // which board set the maze view uses

void gfx_init();
void gfx_reset();
void gfx_clear(SDL_Surface *surface);
// The start of a composed frame: the logical corner cleared. The present
// that follows enlarges that corner over the whole window, so what lies
// outside it need not be cleared: the window ends up exactly as after
// gfx_clear(screen), at a sixteenth of the work at scale 4.
void gfx_clear_frame();
// The present: enlarges the logical corner over the window surface and
// updates the window where the frame changed since the last present (all
// of it after a palette change or on the first present).
void gfx_flush();
// The same with the whole window updated, whatever changed.
void gfx_flush_full();
void gfx_set_display(SDL_Surface *surface);
// After the video mode is set: a full-screen window that no window manager
// made full-screen is made to cover the screen (gfx_fullscreen.cpp).
void gfx_cover_screen_if_unmanaged(uint32_t video_flags);

// --------------------------------------------------------- picture resources

enum gfx_resources : int32_t {
    RSC_BOARD1A = 0,
    RSC_BOARD2A = 1,
    RSC_BOARD1B = 2,
    RSC_BOARD2B = 3,
    RSC_BOARD1C = 4,
    RSC_BOARD1D = 5,
    RSC_LOGO = 6,
    RSC_TITLE = 7,
    RSC_MENU = 8,
    RSC_CREDITS = 9,
    RSC_UNKNOWN = 10, // ends the table
};

struct gfx_data_set {
    gfx_resources resource;
    const char *datafile;
    int width; // of full-picture draws; a table value
    int height;
    SDL_Surface *buffer;
    int32_t transparent;
    uint32_t transparency_key; // 0: the key recorded in the picture
};

extern gfx_data_set gfx_data_table[];

// The start-up steps of gfx_init and the release of gfx_reset, one walk
// over the table each; any failure stops the program.
void gfx_load_resources();
void gfx_configure_resources();
void gfx_free_resources();

// SDL's view of an open file, for SDL_image and the BMP writer. Closing it
// leaves the file open: its opener checks and closes it.
SDL_RWops *gfx_rwops_from_file(FILE *file);

SDL_Surface *gfx_get_resource_buffer(gfx_resources resource);
int gfx_get_resource_width(gfx_resources resource);
int gfx_get_resource_height(gfx_resources resource);
void gfx_load_palette(gfx_resources resource);

// The palette index that marks undrawn pixels of the keyed boards.
constexpr uint8_t GFX_KEY_INDEX = 10;

// ------------------------------------------------------- blit and pixels

void gfx_blit(SDL_Surface *source, uint32_t src_x, uint32_t src_y, uint32_t src_w, uint32_t src_h,
              SDL_Surface *target, uint32_t tgt_x, uint32_t tgt_y);
uint8_t gfx_get_pixel(SDL_Surface *surface, int x, int y);
void gfx_set_pixel(SDL_Surface *surface, int x, int y, uint8_t color);

// Pixel replication of the logical corner of `surface` in place, by k from
// 2 to 4, over the whole surface. The work of a present, without the
// window update.
void gfx_enlarge(SDL_Surface *surface, int width, int height, int k);

// --------------------------------------------------- fades and screenshots

bool gfx_fade_in(int milliseconds);
bool gfx_fade_out(int milliseconds);
void gfx_save_screenshot();

// A full-screen picture with its own palette: gfx_load_palette, then the
// whole picture blitted at (0, 0). Not flushed.
void gfx_show_picture(gfx_resources resource);

// A picture shown, faded in, held and faded out; the first of the three
// the player cuts short ends it. True when cut short.
bool gfx_show_faded(gfx_resources resource, int fade_in_ms, uint32_t hold_ms, int fade_out_ms);

// The directory screenshots go to, "./saves".
extern const char *const gfx_screenshot_dir;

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

struct gfx_keypad_arrow {
    character_motion motion; // CMOTION_STANDING ends the table
    int x_inc, y_inc, width;
};

extern const gfx_keypad_arrow gfx_keypad_arrows[];

// ------------------------------------------------------------- maze view

void gfx_render_maze();
bool draw_door(const map_door *door);

// --------------------------------------------------- keypad and composition

extern character_motion keypad_set;
extern character_motion keypad_old;

void gfx_draw_screen();
void gfx_scene_display();
void gfx_render_keypad();
void gfx_menu_display();
void gfx_inventory_display();
// Frees the buffer the maze repaints write their text through (gfx_reset).
void gfx_release_dump_buffer();

// ------------------------------------------------------ frame-rate regulator

struct FPS_manager {
    uint32_t framecount;
    float rateticks;
    uint32_t lastticks;
    uint32_t rate;
};

extern FPS_manager FPS_sync;

void init_framerate(FPS_manager *manager);
int set_framerate(FPS_manager *manager, int rate);
int get_framerate(FPS_manager *manager);
void framerate_delay(FPS_manager *manager);

#endif
