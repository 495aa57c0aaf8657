// The polled timers: the main loop asks once per pass, and every timer
// whose period has run out fires once. A timer belongs to the handler on
// top when it was registered and goes when that handler is popped. What a
// firing does is the game's: it hands down the table of actions below.
#ifndef VRNH_STACK_TIMERS_H
#define VRNH_STACK_TIMERS_H

#include <cstdint>

#include "stack.h"
#include "util.h"

enum timer_type : int32_t {
    TIMER_WALL = 0,
    TIMER_DOOR = 1,
    TIMER_PIT = 2,
    TIMER_TELEPORTATION = 3,
    TIMER_CHARACTER = 4,
    TIMER_LIGHT = 5,
    TIMER_TYPE_COUNT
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

// ---------------------------------------------- what the game fills in

// One firing of a timer; it may end the timer by setting `expires` with
// one firing `remaining`, the one under way.
typedef void (*timer_action)(p_timer_event timer);

struct timer_action_row {
    timer_type type;   // the row's own index
    timer_action fire; // NULL: the firing does nothing
};

// The firings' actions, indexed by timer type, and the test asked at every
// scheduler call whether the screen needs its handler once more although
// no timer fired (a lit keypad that must go dark): handed down at start by
// the host, as the screen table is, or by a test with its own. NULL: a
// firing does nothing, and nothing is pending.
void timers_actions_use(const timer_action_row *actions, bool (*pending)());

// ------------------------------------------------------------ the timers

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

#endif
