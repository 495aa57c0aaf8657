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
// The file is text (docs/recordings.md): a line for each answer the queue
// gave, the clock's readings after it on the same line, a check sum at the
// end. Read like a level file: only a regular file, opened without waiting,
// every value checked against its bounds, a line at a time whatever the
// file's size.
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
void IO_record_begin(const char *path, const char *const levels[], int count);
void IO_replay_begin(const char *path, const char *const levels[], int count);
// However the game ends: the recording is finished and put in place, and
// a replay that has not come to the end of its recording says so.
void IO_replay_finish();

// --------------------------------------------------------------- the file

constexpr int IO_REPLAY_VERSION = 1;
// A line's bytes, its end included.
constexpr int IO_REPLAY_LINE_MAX = 256;
constexpr int IO_REPLAY_LEVELS_MAX = 4;
constexpr int IO_REPLAY_PATH_MAX = 200;

// The switches that change a game, as the option records hold them.
struct IO_replay_switches {
    int32_t scale;
    int32_t fps;
    int32_t fullscreen, doublebuf, skip_intro, check_focus, nosound, smooth_scaling, modern_keys;
};

// A level file as it was found: its size and CRC-32, or that no regular
// file could be read there.
struct IO_replay_level {
    char path[IO_REPLAY_PATH_MAX + 1];
    int32_t present;
    uint64_t size;
    uint32_t crc;
};

struct IO_replay_header {
    IO_replay_switches switches;
    int32_t level_count;
    IO_replay_level levels[IO_REPLAY_LEVELS_MAX];
};

enum IO_replay_kind : int32_t {
    IO_REPLAY_TIME = 0,     // a reading of the clock
    IO_REPLAY_EVENT = 1,    // the queue gave an event
    IO_REPLAY_NO_EVENT = 2, // the queue was empty
    IO_REPLAY_MOUSE = 3,    // where the pointer was, and the buttons held
    IO_REPLAY_SIGNAL = 4,   // a stop signal ended the game here
    IO_REPLAY_END = 5,      // the end of the recording
};

struct IO_replay_entry {
    IO_replay_kind kind;
    uint32_t ticks;        // IO_REPLAY_TIME
    SDL_Event event;       // IO_REPLAY_EVENT
    int32_t buttons, x, y; // IO_REPLAY_MOUSE
    int32_t signal;        // IO_REPLAY_SIGNAL
};

// The switches of the option records now.
IO_replay_switches IO_replay_switches_now();
// The switches as a command line: "--scale 1 --fps 20 --skip-intro".
void IO_replay_switches_text(const IO_replay_switches *switches, char *text, size_t size);
// The level file at `path` as it is now.
void IO_replay_level_of(const char *path, IO_replay_level *level);
uint32_t IO_replay_crc(uint32_t crc, const void *bytes, size_t size);

struct IO_replay_reader {
    char path[UTIL_TEXT_SIZE];
    FILE *file;
    long stream_at; // where the entries begin
    int32_t stream_line;
    long line_at;      // where the last line read begins
    int32_t line;      // its number
    uint32_t crc;      // of every line before it
    uint32_t line_crc; // of every line up to it
    IO_replay_entry entries[IO_REPLAY_LINE_MAX / 2];
    int count, next;
    bool ended;
};

// Opens the recording at `path` and checks all of it: its first line, the
// header, every line of entries, the check sum and that nothing follows;
// then stands at the first entry. False, with nothing left open, when the
// file cannot be read or holds anything but a whole recording: `problem`
// (UTIL_TEXT_SIZE characters) then says what and on which line.
bool IO_replay_open(IO_replay_reader *reader, const char *path, IO_replay_header *header,
                    char *problem);
// The next entry; at the end, the end again. False with `problem` when
// the file no longer reads as it did when it was opened.
bool IO_replay_next(IO_replay_reader *reader, IO_replay_entry *entry, char *problem);
void IO_replay_close(IO_replay_reader *reader);
// The line of the entry IO_replay_next gave last.
int32_t IO_replay_line(const IO_replay_reader *reader);

struct IO_record_writer {
    util_replacement out;
    uint32_t crc;
    int line_length; // characters on the line being written; 0 at a line's start
};

// A new recording beside `path` (util_replace_open), the header written.
bool IO_record_open(IO_record_writer *writer, const char *path, const IO_replay_header *header);
// Appends one entry; an IO_REPLAY_END is not written here.
void IO_record_entry(IO_record_writer *writer, const IO_replay_entry *entry);
// The end line, then the file in place of `path`; false when any of it
// could not be written (`path` then keeps what it held).
bool IO_record_commit(IO_record_writer *writer);

#endif
