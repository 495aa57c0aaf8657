// Placeholders that keep the program linking while its modules are being
// written. Each section is removed whole when its module lands; nothing
// here is behaviour. This file goes away once it is empty.
#include <cstdlib>

#include "IO.h"
#include "core.h"
#include "game.h"
#include "gfx.h"
#include "intro.h"

// ----------------------------------------------------- section: piece tables

const gfx_maze_square gfx_maze_squares[GFX_MAZE_SQUARES] = {};
const gfx_panel_row gfx_panel_table[GFX_DOOR_STAGES][PANEL_ROW_SETS] = {};
const gfx_piece gfx_background_piece = {};
const gfx_piece gfx_doorway_piece = {};
const gfx_piece gfx_button_piece = {};
const gfx_data_item gfx_items_table[] = {{}};
const gfx_piece gfx_keypad_piece = {};
const gfx_keypad_arrow gfx_keypad_arrows[] = {{}};


// -------------------------------------------------------- section: the game

void gfx_render_maze() {}
bool draw_door(const map_door *) {
    return false;
}
