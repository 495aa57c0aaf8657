// The window's own events, taken the same way by every pump of the event
// queue (the main loop and the timed wait): the window close, the
// screenshot key and the pause rule. Also the timed wait of the blocking
// sequences (intro, credits, fades).
#ifndef VRNH_WAIT_H
#define VRNH_WAIT_H

#include <cstdint>

#include "IO.h"

// What an event taken from the queue turned out to be.
enum IO_window_result : int32_t {
    IO_WINDOW_NONE = 0, // not the window's: the pump handles it
    IO_WINDOW_KEY = 1,  // a key press for the screen
    // Done with here: the screenshot key, or an activation change that does
    // not count.
    IO_WINDOW_TAKEN = 2,
    IO_WINDOW_PAUSE = 3, // the window was iconified, or lost the focus with "--check-focus"
    IO_WINDOW_WAKE = 4,  // the window came back
};

// The window's step for one event as it is taken, the same in the main
// loop and in the timed wait. A window close ends the program here
// (fast_quit); a press of F12 without modifiers saves a screenshot and
// belongs to no screen. Iconifying always pauses, a focus change only with
// "--check-focus"; the events come unpaired, so a pump counts no locks.
IO_window_result IO_window_event(const IO_input *input);

// Unwinds the handler stack from a blank window down to the root, whose
// exit action tears down and ends the process.
[[noreturn]] void fast_quit();

// A hang-up, an interrupt, a quit or a termination signal is a window
// close: the handler the host installs only notes it here, and the pumps
// of the queue end the program at their next look, outside the signal.
void IO_note_stop_signal(int signal_number);
void IO_forget_stop_signal();
void IO_quit_if_signalled();

// Waits `milliseconds` of unpaused time, or until a key or mouse button
// press; true when the player cut the wait short (input is then flushed).
bool IO_wait_until_event_or_time(uint32_t milliseconds);

#endif
