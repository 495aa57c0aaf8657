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

// ------------------------------------------------------------ section: world

p_map maps_table[MAPS_COUNT] = {NULL, NULL};
map default_maps_table[MAPS_COUNT] = {};
map_wall default_walls_table[1] = {};
map_door default_doors_table[1] = {};
map_stairs default_stairs_table[1] = {};
map_pit default_pits_table[1] = {};
map_button default_buttons_table[1] = {};
void map_load_default_maps() {}
void map_save(const char *, int32_t) {}
void map_load(const char *, int32_t) {}
void map_save_element(FILE *, map_element, const void *) {}
void map_save_element_list(FILE *, map_element, const list *) {}
void map_save_character(FILE *, const map_character *) {}
void map_save_character_list(FILE *, const list *) {}
void map_save_item(FILE *, const map_item *) {}
void map_save_item_list(FILE *, const list *) {}
void map_load_element(FILE *, map_element, void **) {}
void map_load_element_list(FILE *, map_element, p_list *) {}
void map_load_character(FILE *, p_map_character *) {}
void map_load_character_list(FILE *, p_list *) {}
void map_load_item(FILE *, p_map_item *) {}
void map_load_item_list(FILE *, p_list *) {}
void map_delete(int32_t) {}
void map_delete_element(map_element, void **) {}
void map_delete_element_list(map_element, p_list *) {}
void map_delete_character(p_map_character *) {}
void map_delete_character_list(p_list *) {}
void map_delete_item(p_map_item *) {}
void map_delete_item_list(p_list *) {}
team_set team = {};
void team_init() {}
void team_reset() {}
void team_enter_map(int32_t) {}
p_team_character team_character_pointer(uint32_t) {
    return NULL;
}
uint32_t team_character_index(p_team_character) {
    return 0;
}
void team_delete_character(p_team_character *) {}
void team_save(const char *) {}
void team_load(const char *) {}
void team_save_character(FILE *, p_team_character) {}
void team_load_character(FILE *, p_team_character *) {}
const movement movements_table[] = {{}};
bool movements_lookup(character_motion, character_facing, character_movement *) {
    return false;
}
bool move_character(int32_t, int32_t, character_motion) {
    return false;
}

// -------------------------------------------------------- section: the game

void gfx_render_maze() {}
bool draw_door(const map_door *) {
    return false;
}
