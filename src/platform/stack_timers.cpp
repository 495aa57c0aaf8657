// The polled timers: the main loop asks once per pass, and every timer
// whose period has run out fires once, through the game's action for its
// type. They belong to the handler on top when they were registered and
// go when it is popped.
#include "stack_timers.h"

#include <cstdlib>

#include "clock.h"

static const char *const TIMERS_MODULE = "core.timers";

list timers_list = {NULL, 0, NULL};
bool timers_enabled = false;

static const timer_action_row *timers_actions = NULL;
static bool (*timers_pending)() = NULL;

void timers_actions_use(const timer_action_row *actions, bool (*pending)()) {
    timers_actions = actions;
    timers_pending = pending;
}

// The list releases the record together with the cell's content, so the
// record is freed exactly once, here, through list_remove_cell.
static void timers_remove(p_cell thecell) {
    timers_remove_data((p_timer_event)thecell->content);
    list_remove_cell(&timers_list, thecell);
    xfree(&thecell);
}

void timers_register_new(uint32_t period, bool expires, uint32_t remaining, timer_type type,
                         void *data, bool exclusive) {
    p_timer_event timer = (p_timer_event)malloc(sizeof *timer);
    if (timer == NULL) {
        fatal(TIMERS_MODULE, "cannot allocate new timer_event");
    }
    timer->game_handler = get_current_game_handler();
    timer->ticks = clock_ticks();
    timer->ticks_period = period;
    timer->expires = expires;
    timer->remaining = remaining;
    timer->elapsed_periods = 0;
    timer->type = type;
    timer->data = data;

    if (exclusive) {
        // One timer per object: whatever already works on it stops now.
        p_cell thecell = timers_list.head;
        while (thecell != NULL) {
            p_cell next = thecell->next;
            if (((p_timer_event)thecell->content)->data == data) {
                info(TIMERS_MODULE, "removed concurrent timer");
                timers_remove(thecell);
            }
            thecell = next;
        }
    }
    list_push(&timers_list, timer);
    info(TIMERS_MODULE, "new timer registered");
}

bool timers_scheduler() {
    bool result = false;
    if (timers_enabled) {
        const uint32_t now = clock_ticks();
        p_cell thecell = timers_list.head;
        while (thecell != NULL) {
            p_cell next = thecell->next;
            p_timer_event timer = (p_timer_event)thecell->content;
            // Unsigned difference: the millisecond counter's wrap does no harm.
            if (timer != NULL && now - timer->ticks >= timer->ticks_period) {
                timers_compute_data(timer);
                result = true;
                timer->elapsed_periods++;
                // The next period counts from now: a late call is not made up.
                timer->ticks = now;
                if (timer->expires && timer->remaining > 0) {
                    timer->remaining--;
                    if (timer->remaining == 0) {
                        timers_remove(thecell);
                    }
                }
            }
            thecell = next;
        }
    }
    // What the screen asks for comes whether the timers run or not: a lit
    // keypad goes dark on a paused window too.
    if (timers_pending != NULL && timers_pending()) {
        result = true;
    }
    return result;
}

void timers_compute_data(p_timer_event timer) {
    info(TIMERS_MODULE, "timer processing");
    if ((uint32_t)timer->type >= TIMER_TYPE_COUNT) {
        return;
    }
    const timer_action fire = timers_actions != NULL ? timers_actions[timer->type].fire : NULL;
    if (fire != NULL) {
        fire(timer);
    }
}

void timers_remove_data(p_timer_event) {
    info(TIMERS_MODULE, "timer expiration");
}

void timers_flush() {
    for (p_cell thecell = timers_list.head; thecell != NULL; thecell = thecell->next) {
        timers_remove_data((p_timer_event)thecell->content);
    }
    list_clear(&timers_list);
    info(TIMERS_MODULE, "timers flushed");
}

void timers_flush_filtered(game_handlers game_handler) {
    p_cell thecell = timers_list.head;
    while (thecell != NULL) {
        p_cell next = thecell->next;
        if (((p_timer_event)thecell->content)->game_handler == game_handler) {
            timers_remove(thecell);
        }
        thecell = next;
    }
    info(TIMERS_MODULE, "timers filtered");
}

void timers_lock() {
    timers_enabled = false;
}

void timers_unlock() {
    timers_enabled = true;
}
