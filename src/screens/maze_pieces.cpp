// The board pieces: every rectangle the maze view and the keypad cut from
// the boards, with the screen position it lands on. Each source rectangle
// is written once below and placed by name wherever it is drawn.
#include <cstddef>

#include "maze.h"

// A source rectangle placed at a screen position.
static constexpr gfx_piece at(gfx_piece piece, int target_x, int target_y) {
    piece.target_x = target_x;
    piece.target_y = target_y;
    return piece;
}

// Ends a piece list; also "no piece".
static constexpr gfx_piece END = {BOARD_BACKGROUND, 0, 0, 0, 0, 0, 0};

// ------------------------------------------------------- the wall board (p1)

static constexpr gfx_piece WALL_LEFT_0 = {BOARD_WALLS, 284, 0, 32, 136, 0, 0};
static constexpr gfx_piece WALL_RIGHT_0 = {BOARD_WALLS, 253, 0, 32, 136, 0, 0};

// ------------------------------------------------------- the door board (p2)

// Pillars, by the side of the panel they stand on.
static constexpr gfx_piece PILLAR_FAR_LEFT = {BOARD_DOORS, 94, 66, 12, 44, 0, 0};
static constexpr gfx_piece PILLAR_FAR_RIGHT = {BOARD_DOORS, 107, 66, 12, 44, 0, 0};
static constexpr gfx_piece PILLAR_MIDDLE_LEFT = {BOARD_DOORS, 85, 0, 21, 65, 0, 0};
static constexpr gfx_piece PILLAR_MIDDLE_RIGHT = {BOARD_DOORS, 107, 0, 21, 65, 0, 0};
static constexpr gfx_piece PILLAR_NEAR_LEFT = {BOARD_DOORS, 59, 0, 25, 94, 0, 0};
static constexpr gfx_piece PILLAR_NEAR_RIGHT = {BOARD_DOORS, 33, 0, 25, 94, 0, 0};

// Lintels: all cut from one beam drawn across the board at x 119.
static constexpr gfx_piece LINTEL_FAR = {BOARD_DOORS, 119, 98, 48, 1, 0, 0};
static constexpr gfx_piece LINTEL_MIDDLE = {BOARD_DOORS, 119, 100, 66, 2, 0, 0};
// The side doors two ahead span from their pillar to the edge of the view.
static constexpr gfx_piece LINTEL_MIDDLE_SIDE = {BOARD_DOORS, 119, 100, 57, 2, 0, 0};
static constexpr gfx_piece LINTEL_NEAR = {BOARD_DOORS, 119, 103, 104, 6, 0, 0};
static constexpr gfx_piece LINTEL_NEAR_SIDE = {BOARD_DOORS, 138, 103, 32, 6, 0, 0};

static constexpr gfx_piece PIT_MIDDLE = {BOARD_DOORS, 33, 112, 41, 11, 0, 0};
static constexpr gfx_piece PIT_NEAR = {BOARD_DOORS, 0, 172, 61, 20, 0, 0};
static constexpr gfx_piece DOORWAY = {BOARD_DOORS, 0, 0, 32, 123, 0, 0};
static constexpr gfx_piece BUTTON = {BOARD_DOORS, 119, 67, 8, 9, 0, 0};

static constexpr gfx_piece BACKGROUND = {BOARD_BACKGROUND, 0, 0, 224, 136, 0, 0};

// -------------------------------------------------------------- the view

// clang-format off
const gfx_maze_square gfx_maze_squares[GFX_MAZE_SQUARES] = {
    {-1, 3, true, DOORS_WHEN_FACING, false,
     {{BOARD_WALLS, 165, 111, 73, 51, 0, 58}, {BOARD_WALLS, 240, 111, 12, 51, 73, 58}, END},
     {at(PILLAR_FAR_LEFT, 0, 60), at(LINTEL_FAR, 8, 62), END},
     195, 47, 9, PANEL_FAR, END},
    {+1, 3, true, DOORS_WHEN_FACING, false,
     {{BOARD_WALLS, 137, 111, 12, 51, 140, 58}, {BOARD_WALLS, 148, 111, 72, 51, 152, 58}, END},
     {at(PILLAR_FAR_RIGHT, 204, 60), at(LINTEL_FAR, 152, 62), END},
     195, 47, 152, PANEL_FAR, END},
    {0, 3, true, DOORS_WHEN_FACING, false,
     {{BOARD_WALLS, 156, 111, 76, 51, 74, 58}, END},
     {at(PILLAR_FAR_LEFT, 80, 60), at(PILLAR_FAR_RIGHT, 132, 60), at(LINTEL_FAR, 88, 62), END},
     195, 47, 89, PANEL_FAR, END},
    // The left door two ahead mirrors the right one about the view's
    // centre line: its right pillar beside the centre column, the lintel
    // from the edge of the view to the pillar, and the panel reaching the
    // edge of the view (the right one stops five pixels short of it).
    {-1, 2, true, DOORS_WHEN_FACING, false,
     {{BOARD_WALLS, 61, 111, 75, 71, 0, 53}, END},
     {at(PILLAR_MIDDLE_RIGHT, 54, 55), at(LINTEL_MIDDLE_SIDE, 0, 56), END},
     202, 57, 0, PANEL_MIDDLE, END},
    {+1, 2, true, DOORS_WHEN_FACING, false,
     {{BOARD_WALLS, 0, 111, 75, 71, 149, 53}, END},
     {at(PILLAR_MIDDLE_LEFT, 149, 55), at(LINTEL_MIDDLE_SIDE, 167, 56), END},
     195, 52, 167, PANEL_MIDDLE, END},
    {0, 2, true, DOORS_ALWAYS, true,
     {{BOARD_WALLS, 16, 111, 104, 71, 60, 53}, END},
     {at(PILLAR_MIDDLE_LEFT, 61, 55), at(PILLAR_MIDDLE_RIGHT, 142, 55), at(LINTEL_MIDDLE, 79, 56),
      END},
     195, 64, 80, PANEL_MIDDLE, at(PIT_MIDDLE, 90, 112)},
    {-1, 1, true, DOORS_ALWAYS, false,
     {{BOARD_WALLS, 188, 0, 60, 111, 0, 42}, END},
     {at(LINTEL_NEAR_SIDE, 0, 47), END},
     156, 32, 0, PANEL_NEAR, END},
    {+1, 1, true, DOORS_ALWAYS, false,
     {{BOARD_WALLS, 0, 0, 60, 111, 164, 42}, END},
     {at(LINTEL_NEAR_SIDE, 192, 47), END},
     92, 32, 192, PANEL_NEAR, END},
    {0, 1, true, DOORS_ALWAYS, true,
     {{BOARD_WALLS, 44, 0, 160, 111, 32, 42}, END},
     {at(PILLAR_NEAR_LEFT, 43, 47), at(PILLAR_NEAR_RIGHT, 156, 47), at(LINTEL_NEAR, 60, 47), END},
     92, 96, 64, PANEL_NEAR, at(PIT_NEAR, 83, 127)},
    {-1, 0, true, DOORS_NEVER, false,
     {at(WALL_LEFT_0, 0, 33), END},
     {END},
     0, 0, 0, PANEL_NONE, END},
    {+1, 0, true, DOORS_NEVER, false,
     {at(WALL_RIGHT_0, 192, 33), END},
     {END},
     0, 0, 0, PANEL_NONE, END},
};

// By stage, the far, middle and near rows.
const gfx_panel_row gfx_panel_table[GFX_DOOR_STAGES][PANEL_ROW_SETS] = {
    {{62, 39, 63}, {0, 59, 58}, {113, 86, 50}}, // DOOR_CLOSED
    {{71, 31, 62}, {15, 46, 58}, {135, 65, 50}}, // DOOR_NEARLY_CLOSED
    {{80, 22, 62}, {30, 31, 58}, {157, 43, 50}}, // DOOR_HALF_CLOSED
    {{89, 13, 62}, {44, 17, 58}, {179, 21, 50}}, // DOOR_NEARLY_OPENED
    {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},           // DOOR_OPENED: no panel
    {{62, 39, 63}, {0, 60, 58}, {113, 85, 50}},  // DOOR_BROKEN
};
// clang-format on
static_assert(DOOR_BROKEN + 1 == GFX_DOOR_STAGES, "one panel row per door stage");

const gfx_piece gfx_background_piece = at(BACKGROUND, GFX_VIEW_X, GFX_VIEW_Y);
const gfx_piece gfx_doorway_piece = at(DOORWAY, 97, 33);
const gfx_piece gfx_button_piece = at(BUTTON, 168, 73);

// ---------------------------------------------------------- the catalogue

// clang-format off
const gfx_data_item gfx_items_table[] = {
    {ITEM_BACKGROUND, 0, BACKGROUND.x, BACKGROUND.y, BACKGROUND.w, BACKGROUND.h, 0, 0, false, NULL},
    {ITEM_LEFT_WALL_0, 1, WALL_LEFT_0.x, WALL_LEFT_0.y, WALL_LEFT_0.w, WALL_LEFT_0.h, 0, 0, false, NULL},
    {ITEM_RIGHT_WALL_0, 1, WALL_RIGHT_0.x, WALL_RIGHT_0.y, WALL_RIGHT_0.w, WALL_RIGHT_0.h, 0, 0, false, NULL},
    {ITEM_LEFT_WALL_1, 1, 218, 0, 28, 111, 0, 0, false, NULL},
    {ITEM_FRONT_WALL_1, 1, 33, 0, 160, 111, 0, 0, false, NULL},
    {ITEM_RIGHT_WALL_1, 1, 0, 0, 28, 111, 0, 0, false, NULL},
    {ITEM_LEFT_WALL_2, 1, 0, 110, 16, 72, 0, 0, false, NULL},
    {ITEM_FRONT_WALL_2, 1, 0, 110, 104, 72, 0, 0, false, NULL},
    {ITEM_RIGHT_WALL_2, 1, 0, 110, 16, 72, 0, 0, false, NULL},
    {ITEM_LEFT_WALL_3, 1, 0, 110, 12, 50, 0, 0, false, NULL},
    {ITEM_FRONT_WALL_3, 1, 0, 110, 90, 50, 0, 0, false, NULL},
    {ITEM_RIGHT_WALL_3, 1, 0, 110, 12, 50, 0, 0, false, NULL},
    {ITEM_DOORWAY_1, 2, DOORWAY.x, DOORWAY.y, DOORWAY.w, DOORWAY.h, 0, 0, true, NULL},
    {ITEM_LEFT_DOORWAY_2, 2, PILLAR_NEAR_RIGHT.x, PILLAR_NEAR_RIGHT.y, PILLAR_NEAR_RIGHT.w,
     PILLAR_NEAR_RIGHT.h, 0, 0, true, NULL},
    {ITEM_RIGHT_DOORWAY_2, 2, 59, 0, 35, 94, 0, 0, true, NULL},
    {ITEM_LEFT_DOORWAY_3, 2, PILLAR_MIDDLE_RIGHT.x, PILLAR_MIDDLE_RIGHT.y, PILLAR_MIDDLE_RIGHT.w,
     PILLAR_MIDDLE_RIGHT.h, 0, 0, true, NULL},
    {ITEM_RIGHT_DOORWAY_3, 2, PILLAR_MIDDLE_LEFT.x, PILLAR_MIDDLE_LEFT.y, PILLAR_MIDDLE_LEFT.w,
     PILLAR_MIDDLE_LEFT.h, 0, 0, true, NULL},
    {ITEM_TRAP_1, 2, 0, 172, 60, 20, 0, 0, true, NULL},
    {ITEM_TRAP_2, 2, PIT_MIDDLE.x, PIT_MIDDLE.y, PIT_MIDDLE.w, PIT_MIDDLE.h, 0, 0, true, NULL},
    {ITEM_PIT_0, 3, 0, 0, 0, 0, 0, 0, false, NULL},
    {ITEM_PIT_1, 3, 0, 0, 0, 0, 0, 0, false, NULL},
    {ITEM_PIT_2, 3, 0, 0, 0, 0, 0, 0, false, NULL},
    {ITEM_NONE, 0, 0, 0, 0, 0, 0, 0, false, NULL},
};
// clang-format on
static_assert(sizeof(gfx_items_table) / sizeof(gfx_items_table[0]) == 23,
              "the catalogue holds 22 pieces and its end row");

// ------------------------------------------------------------- the keypad

const gfx_piece gfx_keypad_piece = {BOARD_BACKGROUND, 224, 0, 87, 45, 232, 124};

const gfx_keypad_arrow gfx_keypad_arrows[] = {
    {CMOTION_TURNING_LEFT, 1, 1, 28},   {CMOTION_GOING_FRONT, 30, 1, 27},
    {CMOTION_TURNING_RIGHT, 58, 1, 28}, {CMOTION_GOING_LEFT, 1, 23, 28},
    {CMOTION_GOING_BACK, 30, 23, 27},   {CMOTION_GOING_RIGHT, 58, 23, 28},
    {CMOTION_STANDING, 0, 0, 0},
};
