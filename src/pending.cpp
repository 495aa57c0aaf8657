// Placeholders that keep the program linking while its modules are being
// written. Each section is removed whole when its module lands; nothing
// here is behaviour. This file goes away once it is empty.
#include <cstdlib>

#include "IO.h"
#include "core.h"
#include "game.h"
#include "gfx.h"
#include "intro.h"

// ---------------------------------------------- section: start-up and video

const char *core_lock_dir = "/tmp";
void core_init() {}
// A fatal stop during commandLine() can reach this before core_init() has run, since the teardown
// is registered first; root_exit() calls it too, just before exit(0). It therefore has to cope
// with nothing being up.
void core_reset() {}
// Ends the process without calling core_reset() itself; exit() still runs the atexit handlers and
// flushes stdio.
void fast_quit() {
    exit(0);
}
// commandLine() takes the index of the last argument, not the count: with argc 3 it gets 2 and
// reads argv[1] and argv[2]. It also sets log_options, so it comes before info(). The closing
// exit(0) keeps the [[noreturn]] promise of core.h, as returning would be undefined.
void core_main(int argc, char **argv) {
    commandLine(argc - 1, argv);
    reset_game_handler_stack();
    info("core", "start-up is not built yet");
    exit(0);
}

video_options_set video_options = {320, 200, 8, 1, 0, 0, 20};
SDL_Surface *screen = NULL;
SDL_Surface *shadow = NULL;
display_set display = {NULL};
bool redraw = false;
bool first_time = false;
bool draw_alternate = false;
// One slot more than there are real resources, so RSC_UNKNOWN itself is a valid index. Static
// zeroing makes each buffer start as NULL.
gfx_data_set gfx_data_table[RSC_UNKNOWN + 1] = {};
void gfx_init() {}
void gfx_reset() {}
void gfx_clear(SDL_Surface *) {}
void gfx_flush() {}
void gfx_set_display(SDL_Surface *) {}
// Negative values, RSC_UNKNOWN and anything above it give NULL without touching the table. A valid
// resource also gives NULL while its buffer is unset, so callers can't tell the two apart.
SDL_Surface *gfx_get_resource_buffer(gfx_resources resource) {
    return resource >= 0 && resource < RSC_UNKNOWN ? gfx_data_table[resource].buffer : NULL;
}
int gfx_get_resource_width(gfx_resources) {
    return 0;
}
int gfx_get_resource_height(gfx_resources) {
    return 0;
}
void gfx_load_palette(gfx_resources) {}

// ------------------------------------------ section: input, timers, pacing

uint8_t *keys = NULL;
SDLMod mods = KMOD_NONE;
SDLKey current_key = SDLK_UNKNOWN;
mouse_status mouse = {};
void IO_init() {}
void IO_reset() {}
void IO_key_init() {}
void IO_key_reset() {}
void IO_key_release() {}
void IO_key_get_status() {}
void IO_key_event() {}
bool IO_complete_key_pressed(complete_key) {
    return false;
}
bool IO_keymod_pressed(SDLKey, SDLMod) {
    return false;
}
int IO_genkey_pressed(generic_key) {
    return 0;
}
bool IO_key_pressed(SDLKey) {
    return false;
}
bool IO_mod_pressed(SDLMod) {
    return false;
}
void IO_mouse_init() {}
void IO_mouse_reset() {}
void IO_mouse_buttons_release() {}
void IO_mouse_get_status(const SDL_MouseMotionEvent *) {}
void IO_mouse_get_button_status(const SDL_MouseButtonEvent *) {}
bool IO_mouse_in_box(int, int, int, int) {
    return false;
}
bool IO_mouse_click_in_box(int, int, int, int) {
    return false;
}
bool IO_mouse_clicked(int) {
    return false;
}
bool IO_mouse_clicked_in_box(int, int, int, int, int) {
    return false;
}
// core_loop_hand_on() counts a mouse move as new input only when this is true. With false, moves
// are still delivered but only presses wake the screen.
bool IO_mouse_has_moved() {
    return false;
}
void IO_mouse_set_pointer(void *) {}
void IO_flush() {}
void IO_flush_events() {}
void IO_unsupported_event(const SDL_Event *) {}

list timers_list = {NULL, 0, NULL};
bool timers_enabled = false;
void timers_register_new(uint32_t, bool, uint32_t, timer_type, void *, bool) {}
// The result becomes new_other_event in core_loop_pass(). With false, the handler and the drawing
// run only on the first pass or on new input.
bool timers_scheduler() {
    return false;
}
void timers_compute_data(p_timer_event) {}
void timers_remove_data(p_timer_event) {}
void timers_flush() {}
void timers_flush_filtered(game_handlers) {}
// core_loop_pause() may call this several times before a single timers_unlock(), so a repeated
// lock must add nothing.
void timers_lock() {}
void timers_unlock() {}

FPS_manager FPS_sync = {0, 0, 0, 0};
void init_framerate(FPS_manager *) {}
int set_framerate(FPS_manager *, int) {
    return -1;
}
int get_framerate(FPS_manager *) {
    return 0;
}
// Returns at once, so passes of the main loop follow each other without a sleep.
void framerate_delay(FPS_manager *) {}

// ------------------------------------------------------------ section: world

p_map maps_table[MAPS_COUNT] = {NULL, NULL};
map default_maps_table[MAPS_COUNT] = {};
// C++ has no zero-length arrays, hence one zeroed element here and in the tables below.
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
// The output pointer is not written, so the caller's variable keeps its earlier value and must be
// initialised beforehand.
void map_load_element(FILE *, map_element, void **) {}
void map_load_element_list(FILE *, map_element, p_list *) {}
void map_load_character(FILE *, p_map_character *) {}
void map_load_character_list(FILE *, p_list *) {}
void map_load_item(FILE *, p_map_item *) {}
void map_load_item_list(FILE *, p_list *) {}
void map_delete(int32_t) {}
// Neither frees the element nor clears the caller's pointer; ownership stays where it was.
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
// Gives 0 for NULL as well, so 0 does not prove that the character was found.
uint32_t team_character_index(p_team_character) {
    return 0;
}
void team_delete_character(p_team_character *) {}
void team_save(const char *) {}
void team_load(const char *) {}
void team_save_character(FILE *, p_team_character) {}
void team_load_character(FILE *, p_team_character *) {}
const movement movements_table[] = {{}};
// The movement is left unwritten on false; read it only after true.
bool movements_lookup(character_motion, character_facing, character_movement *) {
    return false;
}
bool move_character(int32_t, int32_t, character_motion) {
    return false;
}

// ------------------------------------------------- section: front-end screens

const char *const gfx_screenshot_dir = "./saves";
bool IO_wait_until_event_or_time(uint32_t) {
    return false;
}
bool gfx_fade_in(int) {
    return false;
}
bool gfx_fade_out(int) {
    return false;
}
void gfx_save_screenshot() {}
void gfx_draw_screen() {}
void gfx_menu_display() {}
void gfx_inventory_display() {}
// core_loop_dispatch() passes NULL when a pass brought no input, as on a quiet first pass, so a
// handler must test the pointer before reading it.
void menu_event_handler(const SDL_Event *) {}
void menu_enter_the_game() {}
void menu_init() {}
void menu_reset() {}
void credits_display() {}
void credits_init() {}
void credits_reset() {}
void intro_play() {}
void intro_init() {}
void intro_reset() {}

// -------------------------------------------------------- section: the game

character_motion keypad_set = CMOTION_STANDING;
character_motion keypad_old = CMOTION_STANDING;
void gfx_scene_display() {}
void gfx_render_keypad() {}
void maze_event_handler(const SDL_Event *) {}
void maze_init() {}
void maze_reset() {}
void debug_show_door_structure(const map_door *) {}
// The table marks GHANDLER_GAME as not looped: if it is on top when a pass dispatches,
// core_loop_dispatch() ends in fatalf().
void game_init() {}
void game_reset() {}
void game_load(const char *) {}
void game_save(const char *) {}
void inventory_event_handler(const SDL_Event *) {}
void inventory_init() {}
void inventory_reset() {}
