// The host, the top layer: start-up and shutdown of every module, the
// screen table that gives each handler its screen, and the main loop.
// Its header brings the platform's (options, handler stack, timers) along.
#ifndef VRNH_CORE_H
#define VRNH_CORE_H

#include <cstdint>

#include <SDL/SDL.h>

#include "IO.h"
#include "cmdline.h"
#include "stack.h"
#include "stack_timers.h"
#include "util.h"

// --------------------------------------------------- start-up and shutdown

// The directory that holds the lock file, "/tmp" in the game. Tests point
// it at a scratch directory before start-up.
extern const char *core_lock_dir;

void core_init();
void core_reset();

// The screen table, indexed by handler (core_screens.cpp).
extern const core_screen core_screens[GHANDLER_COUNT];
// Hands the screen table to the stack and the maze's timer actions to the
// scheduler: first thing in a run, before the root is pushed.
void core_hand_down_tables();
// Asks sdl12-compat for exact pixels and SDL 2's plain framebuffer, where
// the player set nothing else; before SDL_Init.
void core_sdl_hints();
// Descriptors 0 to 2 that are closed are opened onto /dev/null, so that
// nothing opened later (the X connection, a level file) takes their
// place and receives the log lines. Runs before anything else is opened.
void core_open_standard_descriptors();

// --------------------------------------------------------------- main loop

// What the main loop keeps from one pass to the next.
struct core_loop_state {
    IO_input input;             // every event taken is written here: the last one stays
    IO_input IO_event;          // what the screen gets: its press, else the last move
    bool new_IO_press;          // this pass brought a key or button press
    bool paused;                // the window was iconified (or lost focus)
    bool first;                 // the first pass calls the handler and draws anyway
    bool new_IO_event;          // this pass brought a key, a real move or a press
    bool new_other_event;       // the timers fired or the keypad is lit
    const core_screen *screens; // core_screens in the game
};

// Not paused, first pass to come, the game's screen table.
void core_loop_begin(core_loop_state *state);
// Takes every pending event: the window's own act at once (close, pause,
// screenshot), the rest is kept in order and handed to the input state up
// to a second press, which waits for the next pass.
void core_loop_drain(core_loop_state *state);
// One frame: drain, timers, handler and draw when something is new, sleep.
void core_loop_pass(core_loop_state *state);

// The whole run: switches, start-up, intro, the main loop, credits, end.
// Never returns; the process ends inside the last pop of the stack. In
// core_main.cpp beside main, outside the library.
[[noreturn]] void core_main(int argc, char **argv);

#endif
