// The game handler stack: the handler on top owns input, drawing and the
// timers registered while it is there. Pushing runs a handler's entry
// action and popping its exit action, so the stack is also the program's
// lifecycle: the root's entry starts everything and its exit ends the
// process.
#include <cstdlib>

#include "core.h"
#include "game.h"
#include "gfx.h"
#include "intro.h"

game_handlers game_handler_stack[game_handler_stack_size];
int game_handler_stack_pointer = 0;

static const char *const STACK_MODULE = "core.GHstack";

static void root_exit() {
    core_reset();
    exit(0);
}

struct handler_actions {
    void (*entry)();
    void (*exit)();
    bool redraw_after_entry;
    bool redraw_after_exit;
};

// Indexed by handler; GHANDLER_NONE never gets this far.
static const handler_actions handler_actions_table[GHANDLER_COUNT] = {
    /* GHANDLER_NONE         */ {NULL, NULL, false, false},
    /* GHANDLER_ROOT         */ {core_init, root_exit, false, false},
    /* GHANDLER_INTRO        */ {intro_init, intro_reset, false, false},
    /* GHANDLER_MENU         */ {menu_init, menu_reset, false, false},
    /* GHANDLER_CREDITS      */ {credits_init, credits_reset, false, false},
    /* GHANDLER_OPTIONS      */ {NULL, NULL, false, false},
    /* GHANDLER_HELP         */ {NULL, NULL, false, false},
    /* GHANDLER_GAME         */ {game_init, game_reset, false, true},
    /* GHANDLER_MAZE         */ {maze_init, maze_reset, true, false},
    /* GHANDLER_INVENTORY    */ {inventory_init, inventory_reset, true, true},
    /* GHANDLER_FILE_MANAGER */ {NULL, NULL, false, false},
    /* GHANDLER_EPILOG       */ {NULL, NULL, false, false},
    /* GHANDLER_PAUSED       */ {NULL, NULL, false, false},
};

static bool handler_in_range(game_handlers game_handler) {
    return game_handler > GHANDLER_NONE && game_handler < GHANDLER_COUNT;
}

void reset_game_handler_stack() {
    for (game_handlers &slot : game_handler_stack) {
        slot = GHANDLER_NONE;
    }
    game_handler_stack_pointer = 0;
}

void push_game_handler(game_handlers game_handler) {
    if (game_handler_stack_pointer >= game_handler_stack_size) {
        fatal(STACK_MODULE, "game_handler_stack overflow!\n");
    }
    game_handler_stack[game_handler_stack_pointer] = game_handler;
    game_handler_stack_pointer++;

    if (!handler_in_range(game_handler)) {
        fatalf("core", "pushing unexpected game handler %d", (int)game_handler);
    }
    const handler_actions &actions = handler_actions_table[game_handler];
    if (actions.entry != NULL) {
        actions.entry();
    }
    if (actions.redraw_after_entry) {
        redraw = true;
    }
}

void pop_game_handler() {
    if (game_handler_stack_pointer <= 0) {
        fatal(NULL, "game_handler_stack underflow!\n");
    }
    game_handler_stack_pointer--;
    game_handlers game_handler = game_handler_stack[game_handler_stack_pointer];

    timers_flush_filtered(game_handler);

    if (!handler_in_range(game_handler)) {
        fatalf(STACK_MODULE, "poping unexpected game handler %d", (int)game_handler);
    }
    const handler_actions &actions = handler_actions_table[game_handler];
    if (actions.exit != NULL) {
        actions.exit();
    }
    if (actions.redraw_after_exit) {
        redraw = true;
    }
}

game_handlers get_current_game_handler() {
    if (game_handler_stack_pointer <= 0 || game_handler_stack_pointer > game_handler_stack_size) {
        fatal(STACK_MODULE, "game_handler_stack corrupted!\n");
    }
    return game_handler_stack[game_handler_stack_pointer - 1];
}
