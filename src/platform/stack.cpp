// The game handler stack: the handler on top owns input, drawing and the
// timers registered while it is there. Pushing runs a handler's entry
// action and popping its exit action (both from the screen table), so the
// stack is also the program's lifecycle: the root's entry starts
// everything and its exit ends the process.
#include "stack.h"

#include "stack_timers.h"

game_handlers game_handler_stack[game_handler_stack_size];
int game_handler_stack_pointer = 0;
bool redraw = false;

static const char *const STACK_MODULE = "core.GHstack";

static bool handler_in_range(game_handlers game_handler) {
    return game_handler > GHANDLER_NONE && game_handler < GHANDLER_COUNT;
}

static const core_screen *screens_in_use = NULL;

void stack_screens_use(const core_screen *screens) {
    screens_in_use = screens;
}

const core_screen *stack_screen(game_handlers game_handler) {
    if (screens_in_use == NULL || game_handler < GHANDLER_NONE || game_handler >= GHANDLER_COUNT) {
        return NULL;
    }
    return &screens_in_use[game_handler];
}

// The row of a handler being pushed or popped, which is in range.
static const core_screen &screen_row(game_handlers game_handler) {
    const core_screen *row = stack_screen(game_handler);
    if (row == NULL) {
        fatal(STACK_MODULE, "no screen table handed down");
    }
    return *row;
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
    const core_screen &actions = screen_row(game_handler);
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
    const core_screen &actions = screen_row(game_handler);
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
