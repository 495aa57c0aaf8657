// The game handler stack: the handler on top says which screen owns input,
// drawing and the timers. Pushing runs a screen's entry action and popping
// its exit action, so the stack is also the program's lifecycle.
//
// What each handler is, the screen table, is filled in by the host, the
// one layer that knows every screen, and handed down at start; the stack,
// the main loop and the composition read it.
#ifndef VRNH_STACK_H
#define VRNH_STACK_H

#include <cstdint>

#include "util.h"

// The input record of an event taken from the queue: the stack only hands
// a pointer to it on.
struct IO_input;

enum game_handlers : int32_t {
    GHANDLER_NONE = 0,
    GHANDLER_ROOT = 1,
    GHANDLER_INTRO = 2,
    GHANDLER_MENU = 3,
    GHANDLER_CREDITS = 4,
    GHANDLER_OPTIONS = 5,
    GHANDLER_HELP = 6,
    GHANDLER_GAME = 7,
    GHANDLER_MAZE = 8,
    GHANDLER_INVENTORY = 9,
    GHANDLER_FILE_MANAGER = 10,
    GHANDLER_EPILOG = 11,
    GHANDLER_PAUSED = 12,
    GHANDLER_COUNT
};
// The values show in log lines ("unexpected game handler %d").
static_assert(GHANDLER_MAZE == 8 && GHANDLER_PAUSED == 12 && GHANDLER_COUNT == 13,
              "handler values are part of the log");

// ------------------------------------------------------------ the screens

// The screen that reacts to input and timers while a handler is on top.
// `IO_event` is the record of the pass's input, which the screen's key and
// button tests answer from (a key test that matches takes it); NULL when
// nothing came from the player (a timer result or the first pass).
typedef void (*core_event_handler)(IO_input *IO_event);

// Everything one handler is. A NULL action, handler or drawing means
// nothing to do; `looped` and `composed` say whether the main loop and the
// composition may find the handler on top at all (they stop the program
// on any other).
struct core_screen {
    game_handlers game_handler; // the row's own index
    void (*entry)();            // when pushed
    void (*exit)();             // when popped
    bool redraw_after_entry;
    bool redraw_after_exit;
    bool looped;
    core_event_handler event;
    bool composed;
    void (*draw)(); // into the cleared frame, which is then shown
};

// The screen table the stack and the composition read, indexed by
// handler, GHANDLER_NONE to GHANDLER_PAUSED: handed down at start by the
// host, which knows every screen (as the teardown hooks are), or by a test
// with a table of its own. Pushing or popping a handler without one stops
// the program.
void stack_screens_use(const core_screen *screens);
// The row of a handler in the table in use; NULL outside the handlers or
// before a table was handed down.
const core_screen *stack_screen(game_handlers game_handler);

// -------------------------------------------------------------- the stack

constexpr int game_handler_stack_size = 16;
extern game_handlers game_handler_stack[game_handler_stack_size];
extern int game_handler_stack_pointer;

// The screen on top must be composed again: set by whatever changes what
// it shows, cleared by the composition.
extern bool redraw;

void reset_game_handler_stack();
void push_game_handler(game_handlers game_handler);
void pop_game_handler();
game_handlers get_current_game_handler();

#endif
