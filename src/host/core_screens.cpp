// The screen table: for every handler, its entry and exit actions, its
// event handler and its drawing, in one row. The host is the one layer
// that sees every screen; it hands the table down at start, and the stack,
// the main loop and the composition below it only read it.
#include <cstdlib>

#include "IO_replay.h"
#include "core.h"
#include "game.h"
#include "intro.h"
#include "maze.h"
#include "menu.h"

// A game that ended by itself, unless its replay or recording failed.
static void root_exit() {
    core_reset();
    exit(IO_replay_status());
}

// Columns: handler, entry, exit, redraw after entry, after exit, looped,
// event handler, composed, drawing.
constexpr core_screen core_screens[GHANDLER_COUNT] = {
    {GHANDLER_NONE, NULL, NULL, false, false, false, NULL, false, NULL},
    {GHANDLER_ROOT, core_init, root_exit, false, false, false, NULL, false, NULL},
    {GHANDLER_INTRO, intro_init, intro_reset, false, false, false, NULL, false, NULL},
    {GHANDLER_MENU, menu_init, menu_reset, false, false, true, menu_event_handler, true,
     gfx_menu_display},
    {GHANDLER_CREDITS, credits_init, credits_reset, false, false, false, NULL, false, NULL},
    {GHANDLER_OPTIONS, NULL, NULL, false, false, true, NULL, true, NULL},
    {GHANDLER_HELP, NULL, NULL, false, false, true, NULL, true, NULL},
    {GHANDLER_GAME, game_init, game_reset, false, true, false, NULL, false, NULL},
    {GHANDLER_MAZE, maze_init, maze_reset, true, false, true, maze_event_handler, true,
     gfx_scene_display},
    {GHANDLER_INVENTORY, inventory_init, inventory_reset, true, true, true, inventory_event_handler,
     true, gfx_inventory_display},
    {GHANDLER_FILE_MANAGER, NULL, NULL, false, false, false, NULL, true, NULL},
    {GHANDLER_EPILOG, NULL, NULL, false, false, false, NULL, false, NULL},
    {GHANDLER_PAUSED, NULL, NULL, false, false, true, NULL, true, NULL},
};

static constexpr bool screens_in_handler_order() {
    for (int i = 0; i < GHANDLER_COUNT; i++) {
        if (core_screens[i].game_handler != (game_handlers)i) {
            return false;
        }
    }
    return true;
}
static_assert(sizeof core_screens / sizeof core_screens[0] == GHANDLER_COUNT &&
                  screens_in_handler_order(),
              "one row per handler, in the order of the enum");

void core_hand_down_tables() {
    stack_screens_use(core_screens);
    timers_actions_use(maze_timer_actions, maze_keypad_lit);
}
