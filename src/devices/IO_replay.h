// A game recorded and played again. While a game is recorded, all that it
// learns from outside is written down in the order it asks: every reading
// of the clock, what every look at SDL's event queue gave (an event, or
// none), where the pointer was when input started, the stop signal that
// ended it; and before that the switches and the levels it started with.
// A replay gives those answers back in the same order instead of asking
// SDL and the clock, so the game takes the same path through every screen,
// timer and door as the recorded one, on the recorded time: at once under
// SDL's dummy video driver, at the recorded pace in a window.
//
// This header is the input seam and the start and finish of a recording
// or a replay; the file's format is in IO_replay_file.h.
#ifndef VRNH_IO_REPLAY_H
#define VRNH_IO_REPLAY_H

#include <cstdint>
#include <cstdio>

#include <SDL/SDL.h>

#include "util.h"

// The environment variables that ask for a recording and a replay.
constexpr const char *IO_RECORD_VARIABLE = "VRNH_RECORD";
constexpr const char *IO_REPLAY_VARIABLE = "VRNH_REPLAY";

// ----------------------------------------------------- what comes from outside
//
// The input module's seams: SDL's answer, or the replay's; written down
// while a game is recorded. Without a recording or a replay they are the
// SDL calls alone.

// A window close or an activation change: no input for a screen, taken
// past any input queued before it.
constexpr Uint32 IO_WINDOW_EVENTS_MASK = SDL_QUITMASK | SDL_ACTIVEEVENTMASK;
inline bool IO_is_window_event(const SDL_Event &event) {
    return event.type == SDL_QUIT || event.type == SDL_ACTIVEEVENT;
}

// The next event of the queue (or the next window event only):
// SDL_PollEvent, or the event the recording holds here.
bool IO_source_event(SDL_Event *event, bool window_only);
// SDL_GetMouseState.
Uint8 IO_source_mouse_state(int *x, int *y);
// The stop signal to end on now: `noted` (the one the signal handler
// noted, 0 for none), or the one the recording ended on here.
int IO_source_stop_signal(int noted);

// ------------------------------------------------------- start and finish

// From the environment: records the game into the file VRNH_RECORD names,
// replays the one VRNH_REPLAY names, or both (the replay recorded anew);
// neither when they are unset or empty. `levels` are the paths of the
// levels a game plays. Stops the program (fatal) on a recording that cannot
// be written, and on a replay that cannot be read or that was recorded
// with other switches or levels. After SDL has started.
void IO_replay_start(const char *const levels[], int count);
// A replay started without switches takes the recorded ones: the option
// records are set from the recording VRNH_REPLAY names, before anything
// starts. One that cannot be read is left to IO_replay_start to report.
void IO_replay_take_switches();
void IO_record_begin(const char *path, const char *const levels[], int count);
void IO_replay_begin(const char *path, const char *const levels[], int count);
// However the game ends: the recording is finished and put in place, and
// a replay that has not come to the end of its recording says so.
void IO_replay_finish();
// The exit status of a game that ended by itself, once IO_replay_finish ran:
// 255 when its replay went out of step at the end (a fatal stop), 2 when
// the recording asked for could not be written (said when the first write
// failed), else 0.
int IO_replay_status();

#endif
