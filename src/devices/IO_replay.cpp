// Recording a game and playing it again: what the game asks outside (the
// clock, the event queue, the pointer, a stop signal) is answered by SDL
// or by the recording being replayed, and written down while a game is
// recorded. Nothing else of the game knows which.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "IO_replay.h"
#include "IO_replay_file.h"
#include "clock.h"

static const char *const REPLAY_MODULE = "replay";

static bool recording = false;
static IO_record_writer record_out;
static char record_path[UTIL_TEXT_SIZE];

static bool replaying = false;
static IO_replay_reader replay_in;
// The entry the game is given next.
static IO_replay_entry replay_next;
static uint32_t replay_last_ticks = 0;
// Stopped by its fatal stop, which said why.
static bool replay_failed = false;
// Why the player stopped it before its end (its window closed, a stop
// signal), NULL while nobody did.
static const char *replay_stopped = NULL;
static bool replay_end_told = false;
// In a window, the recorded time is kept to on the real clock, so that the
// replay can be watched.
static bool replay_paced = false;
static bool replay_pace_started = false;
static uint32_t pace_real_start = 0;
static uint32_t pace_recorded_start = 0;

static void record(const IO_replay_entry &entry) {
    if (recording) {
        IO_record_entry(&record_out, &entry);
    }
}

static void replay_advance() {
    char problem[UTIL_TEXT_SIZE];
    if (!IO_replay_next(&replay_in, &replay_next, problem)) {
        replay_failed = true;
        fatal(REPLAY_MODULE, problem);
    }
}

static const char *entry_name(const IO_replay_entry &entry) {
    switch (entry.kind) {
    case IO_REPLAY_TIME:
        return "a reading of the clock";
    case IO_REPLAY_EVENT:
        return "an event";
    case IO_REPLAY_NO_EVENT:
        return "an empty event queue";
    case IO_REPLAY_MOUSE:
        return "the pointer";
    case IO_REPLAY_SIGNAL:
        return "a stop signal";
    case IO_REPLAY_END:
        return "its end";
    }
    return "?";
}

// The game asked for something else than the recording holds here: it
// does not go the recorded way (a recording of another version of the
// game, or a fault of its own that this is meant to find).
[[noreturn]] static void out_of_step(const char *asked) {
    replay_failed = true;
    fatalf(REPLAY_MODULE,
           "the replay of %s is out of step at line %d: the game asks for %s, the recording "
           "holds %s (recorded by another version of the game, or the game went another way)",
           replay_in.path, (int)IO_replay_line(&replay_in), asked, entry_name(replay_next));
}

static void replay_pace(uint32_t ticks) {
    if (!replay_paced) {
        return;
    }
    if (!replay_pace_started) {
        replay_pace_started = true;
        pace_real_start = SDL_GetTicks();
        pace_recorded_start = ticks;
        return;
    }
    const uint32_t due = pace_real_start + (ticks - pace_recorded_start);
    const uint32_t now = SDL_GetTicks();
    if ((int32_t)(due - now) > 0) {
        SDL_Delay(due - now);
    }
}

// ------------------------------------------------------------------ clock

// Past its end, or once the player stopped it, a replay gives no more of
// the recording: the time stands still, and every look at the queue finds
// the game's window closed.
static bool replay_over() {
    return replay_next.kind == IO_REPLAY_END || replay_stopped != NULL;
}

static uint32_t source_ticks() {
    uint32_t ticks = 0;
    if (!replaying) {
        ticks = SDL_GetTicks();
    } else if (replay_over()) {
        ticks = replay_last_ticks;
    } else if (replay_next.kind == IO_REPLAY_TIME) {
        ticks = replay_next.ticks;
        replay_advance();
        replay_pace(ticks);
        replay_last_ticks = ticks;
    } else {
        out_of_step("the time");
    }
    IO_replay_entry entry = {};
    entry.kind = IO_REPLAY_TIME;
    entry.ticks = ticks;
    record(entry);
    return ticks;
}

// A replay's time is the recording's: its sleeps take none.
static void source_delay(uint32_t milliseconds) {
    if (!replaying) {
        SDL_Delay(milliseconds);
    }
}

static const clock_source recorded_clock = {source_ticks, source_delay};

// ------------------------------------------------------------------ input

static void quit_event(SDL_Event *event) {
    memset(event, 0, sizeof *event);
    event->type = SDL_QUIT;
}

// What SDL's own queue holds is not the game's input during a replay; a
// close of the replay's window ends it.
static bool replay_window_closed() {
    SDL_PumpEvents();
    SDL_Event event;
    const bool closed = SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_QUITMASK) == 1;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_ALLEVENTS) == 1) {
    }
    return closed;
}

static bool replay_event(SDL_Event *event, bool window_only) {
    if (replay_window_closed() && replay_stopped == NULL) {
        replay_stopped = "its window was closed";
    }
    if (replay_stopped != NULL) {
        quit_event(event);
        return true;
    }
    switch (replay_next.kind) {
    case IO_REPLAY_EVENT:
        if (window_only && !IO_is_window_event(replay_next.event)) {
            out_of_step("a window event");
        }
        *event = replay_next.event;
        replay_advance();
        return true;
    case IO_REPLAY_NO_EVENT:
        replay_advance();
        return false;
    case IO_REPLAY_END:
        // The recorded game ended outside its teardown (its display went
        // away): so does this one, as on a window close.
        if (!replay_end_told) {
            replay_end_told = true;
            warningf(REPLAY_MODULE, "the recording %s ends here: the game is closed",
                     replay_in.path);
        }
        quit_event(event);
        return true;
    default:
        out_of_step(window_only ? "a window event" : "an event");
    }
}

bool IO_source_event(SDL_Event *event, bool window_only) {
    bool got = false;
    if (replaying) {
        got = replay_event(event, window_only);
    } else if (window_only) {
        SDL_PumpEvents();
        got = SDL_PeepEvents(event, 1, SDL_GETEVENT, IO_WINDOW_EVENTS_MASK) == 1;
    } else {
        got = SDL_PollEvent(event) != 0;
    }
    if (recording) {
        IO_replay_entry entry = {};
        entry.kind = got ? IO_REPLAY_EVENT : IO_REPLAY_NO_EVENT;
        if (got) {
            entry.event = *event;
        }
        record(entry);
    }
    return got;
}

Uint8 IO_source_mouse_state(int *x, int *y) {
    Uint8 buttons = 0;
    if (!replaying) {
        buttons = SDL_GetMouseState(x, y);
    } else if (replay_over()) {
        *x = 0;
        *y = 0;
    } else if (replay_next.kind == IO_REPLAY_MOUSE) {
        buttons = (Uint8)replay_next.buttons;
        *x = replay_next.x;
        *y = replay_next.y;
        replay_advance();
    } else {
        out_of_step("the pointer");
    }
    IO_replay_entry entry = {};
    entry.kind = IO_REPLAY_MOUSE;
    entry.buttons = buttons;
    entry.x = *x;
    entry.y = *y;
    record(entry);
    return buttons;
}

int IO_source_stop_signal(int noted) {
    int signal = noted;
    if (signal != 0 && replaying && replay_stopped == NULL) {
        replay_stopped = "a stop signal came";
    } else if (replaying && !replay_over() && replay_next.kind == IO_REPLAY_SIGNAL) {
        signal = replay_next.signal;
        replay_advance();
    }
    if (signal != 0) {
        IO_replay_entry entry = {};
        entry.kind = IO_REPLAY_SIGNAL;
        entry.signal = signal;
        record(entry);
    }
    return signal;
}

// ------------------------------------------------------- start and finish

static void header_now(IO_replay_header *header, const char *const levels[], int count) {
    *header = IO_replay_header{};
    header->switches = IO_replay_switches_now();
    header->level_count = count < IO_REPLAY_LEVELS_MAX ? count : IO_REPLAY_LEVELS_MAX;
    for (int i = 0; i < header->level_count; i++) {
        IO_replay_level_of(levels[i], &header->levels[i]);
    }
}

static void level_text(const IO_replay_level &level, char *text, size_t size) {
    if (level.present) {
        snprintf(text, size, "%llu bytes of CRC-32 %08lx", (unsigned long long)level.size,
                 (unsigned long)level.crc);
    } else {
        snprintf(text, size, "no level file");
    }
}

// Each way the game now differs from the recorded one, as an error line;
// true when there is none.
static bool same_start(const IO_replay_header &recorded, const IO_replay_header &now) {
    bool same = true;
    char was[UTIL_TEXT_SIZE];
    char is[UTIL_TEXT_SIZE];
    IO_replay_switches_text(&recorded.switches, was, sizeof was);
    IO_replay_switches_text(&now.switches, is, sizeof is);
    if (strcmp(was, is) != 0) {
        same = false;
        errorf(REPLAY_MODULE, "the game was recorded with the switches %s, this one runs with %s",
               was, is);
        // Said where the player sees it too: the log may go to a file.
        fprintf(stderr,
                "vrnh: the game was recorded with the switches %s, this one runs with %s; "
                "replay it with no switches, which takes the recorded ones\n",
                was, is);
    }
    if (recorded.level_count != now.level_count) {
        errorf(REPLAY_MODULE, "the game was recorded with %d levels, this one plays %d",
               (int)recorded.level_count, (int)now.level_count);
        return false;
    }
    for (int i = 0; i < now.level_count; i++) {
        const IO_replay_level &a = recorded.levels[i];
        const IO_replay_level &b = now.levels[i];
        if (strcmp(a.path, b.path) != 0 || a.present != b.present ||
            (a.present && (a.size != b.size || a.crc != b.crc))) {
            same = false;
            level_text(a, was, sizeof was);
            level_text(b, is, sizeof is);
            errorf(REPLAY_MODULE,
                   "level %d is not the recorded one: %s was %s when the game was recorded, %s "
                   "is %s",
                   i, a.path, was, b.path, is);
        }
    }
    return same;
}

void IO_replay_begin(const char *path, const char *const levels[], int count) {
    char problem[UTIL_TEXT_SIZE];
    IO_replay_header recorded;
    if (!IO_replay_open(&replay_in, path, &recorded, problem)) {
        fatal(REPLAY_MODULE, problem);
    }
    IO_replay_header now;
    header_now(&now, levels, count);
    if (!same_start(recorded, now)) {
        IO_replay_close(&replay_in);
        fatalf(REPLAY_MODULE,
               "recording %s: this game does not start as the recorded one did; replay it with "
               "the recorded switches and levels",
               path);
    }
    replaying = true;
    replay_failed = false;
    replay_stopped = NULL;
    replay_end_told = false;
    replay_last_ticks = 0;
    replay_pace_started = false;
    char driver[32] = "";
    replay_paced =
        SDL_VideoDriverName(driver, sizeof driver) != NULL && strcmp(driver, "dummy") != 0;
    replay_advance();
    clock_hooks = &recorded_clock;
    infof(REPLAY_MODULE, "replaying %s", path);
}

void IO_record_begin(const char *path, const char *const levels[], int count) {
    IO_replay_header header;
    header_now(&header, levels, count);
    errno = 0;
    if (!IO_record_open(&record_out, path, &header)) {
        fatalf(REPLAY_MODULE, "cannot write the recording %s (%s)", path,
               errno != 0 ? strerror(errno) : "not a regular file we may replace");
    }
    snprintf(record_path, sizeof record_path, "%s", path);
    recording = true;
    clock_hooks = &recorded_clock;
    infof(REPLAY_MODULE, "recording the game in %s", path);
}

void IO_replay_take_switches() {
    const char *path = getenv(IO_REPLAY_VARIABLE);
    if (path == NULL || path[0] == '\0') {
        return;
    }
    static IO_replay_reader reader;
    IO_replay_header recorded;
    char problem[UTIL_TEXT_SIZE];
    if (IO_replay_open(&reader, path, &recorded, problem)) {
        IO_replay_close(&reader);
        IO_replay_switches_apply(&recorded.switches);
    }
}

void IO_replay_start(const char *const levels[], int count) {
    const char *replay = getenv(IO_REPLAY_VARIABLE);
    const char *record = getenv(IO_RECORD_VARIABLE);
    if (replay != NULL && replay[0] != '\0') {
        IO_replay_begin(replay, levels, count);
    }
    if (record != NULL && record[0] != '\0') {
        IO_record_begin(record, levels, count);
    }
}

void IO_replay_finish() {
    if (replaying) {
        replaying = false;
        if (replay_stopped != NULL) {
            infof(REPLAY_MODULE, "the replay of %s stopped at line %d: %s", replay_in.path,
                  (int)IO_replay_line(&replay_in), replay_stopped);
        } else if (!replay_failed && replay_next.kind != IO_REPLAY_END) {
            errorf(REPLAY_MODULE,
                   "the replay of %s is out of step at line %d: the game ended before its "
                   "recording did",
                   replay_in.path, (int)IO_replay_line(&replay_in));
        } else if (!replay_failed) {
            infof(REPLAY_MODULE, "replay of %s complete", replay_in.path);
        }
        IO_replay_close(&replay_in);
    }
    if (recording) {
        recording = false;
        if (IO_record_commit(&record_out)) {
            infof(REPLAY_MODULE, "game recorded in %s", record_path);
        } else {
            errorf(REPLAY_MODULE, "cannot write the recording %s", record_path);
        }
    }
    clock_hooks = NULL;
}
