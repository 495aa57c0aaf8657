// Core: the command line, start-up and shutdown, the game handler stack
// that says which screen owns the program, and the polled timers.
#ifndef VRNH_CORE_H
#define VRNH_CORE_H

#include <cstdint>

#include <SDL/SDL.h>

#include "util.h"

// ------------------------------------------------------------ command line

struct app_options_set {
    int32_t verbose;              // INFO and WARNING lines are written
    int32_t freeze_when_no_focus; // "--check-focus": pause on any focus loss
    int32_t skip_intro;           // "--skip-intro": no intro and no credits
    int32_t nosound;              // "--nosound": SDL starts without audio
};

extern app_options_set app_options;

// Applies the switches argv[1] .. argv[argc] (argc is main's count minus one)
// after writing the defaults of both option records.
void commandLine(int argc, char **argv);
[[noreturn]] void missing_argument(const char *arg);
[[noreturn]] void commandLine_error(const char *msg, const char *arg);

// --------------------------------------------------- start-up and shutdown

// The directory that holds the lock file, "/tmp" in the game. Tests point
// it at a scratch directory before start-up.
extern const char *core_lock_dir;

void core_init();
void core_reset();
// Asks SDL for exact pixels when it scales the window; before SDL_Init.
void core_prefer_exact_pixels();
[[noreturn]] void fast_quit();
// A hang-up, an interrupt, a quit or a termination signal is a window
// close: the handler only notes it, and the places that read the event
// queue end the program here, outside the signal.
void core_quit_if_signalled();
// Descriptors 0 to 2 that are closed are opened onto /dev/null, so that
// nothing opened later (the X connection, a level file) takes their
// place and receives the log lines. Runs before anything else is opened.
void core_open_standard_descriptors();

// ------------------------------------------------------ game handler stack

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

constexpr int game_handler_stack_size = 16;
extern game_handlers game_handler_stack[game_handler_stack_size];
extern int game_handler_stack_pointer;

void reset_game_handler_stack();
void push_game_handler(game_handlers game_handler);
void pop_game_handler();
game_handlers get_current_game_handler();

// ------------------------------------------------------------------ timers

enum timer_type : int32_t {
    TIMER_WALL = 0,
    TIMER_DOOR = 1,
    TIMER_PIT = 2,
    TIMER_TELEPORTATION = 3,
    TIMER_CHARACTER = 4,
    TIMER_LIGHT = 5,
};

struct timer_event {
    game_handlers game_handler; // on top when registered; owns the timer
    uint32_t ticks;             // registration, then last firing (ms)
    uint32_t ticks_period;      // ms
    int32_t expires;            // ends after `remaining` firings
    uint32_t remaining;
    uint32_t elapsed_periods;
    timer_type type;
    void *data; // what the timer acts on (a map_door); not owned
};
typedef timer_event *p_timer_event;

extern list timers_list;
extern bool timers_enabled;

void timers_register_new(uint32_t period, bool expires, uint32_t remaining, timer_type type,
                         void *data, bool exclusive);
bool timers_scheduler();
void timers_compute_data(p_timer_event timer);
void timers_remove_data(p_timer_event timer);
void timers_flush();
void timers_flush_filtered(game_handlers game_handler);
void timers_lock();
void timers_unlock();

// --------------------------------------------------------------- main loop

// The screen that reacts to input and timers while a handler is on top.
// `IO_event` is NULL when nothing came from the player (a timer result or
// the first pass).
typedef void (*core_event_handler)(const SDL_Event *IO_event);

// One row per handler the loop knows; a NULL `handler` means no call.
// A handler without a row stops the program. GHANDLER_NONE ends the table.
struct core_dispatch_row {
    game_handlers game_handler;
    core_event_handler handler;
};

extern const core_dispatch_row core_dispatch_table[];

// What the main loop keeps from one pass to the next.
struct core_loop_state {
    SDL_Event event;                   // every event taken is written here: the last one stays
    SDL_Event IO_event;                // what the screen gets: the last press, else the last move
    bool new_IO_press;                 // this pass brought a key or button press
    bool paused;                       // the window was iconified (or lost focus)
    bool first;                        // the first pass calls the handler and draws anyway
    bool new_IO_event;                 // this pass brought a key, a real move or a press
    bool new_other_event;              // the timers fired or the keypad is lit
    const core_dispatch_row *dispatch; // core_dispatch_table in the game
};

// Not paused, first pass to come, the game's dispatch table.
void core_loop_begin(core_loop_state *state);
// Takes the pending events into the input state and the pause rule, up to
// a second press for the screen, which waits for the next pass.
void core_loop_drain(core_loop_state *state);
// One frame: drain, timers, handler and draw when something is new, sleep.
void core_loop_pass(core_loop_state *state);

// The whole run: switches, start-up, intro, the main loop, credits, end.
// Never returns; the process ends inside the last pop of the stack.
[[noreturn]] void core_main(int argc, char **argv);

#endif
