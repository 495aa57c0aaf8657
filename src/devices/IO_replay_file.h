// The recording's file: text (docs/recordings.md), a line for each answer
// the queue gave, the clock's readings after it on the same line, a check
// sum at the end. Read like a level file: only a regular file, opened
// without waiting, every value checked against its bounds, a line at a
// time whatever the file's size.
#ifndef VRNH_IO_REPLAY_FILE_H
#define VRNH_IO_REPLAY_FILE_H

#include <cstdint>
#include <cstdio>

#include <SDL/SDL.h>

#include "cmdline.h"
#include "util.h"

constexpr int IO_REPLAY_VERSION = 1;
// A line's bytes, its end included.
constexpr int IO_REPLAY_LINE_MAX = 256;
constexpr int IO_REPLAY_LEVELS_MAX = 4;
constexpr int IO_REPLAY_PATH_MAX = 200;

// The switches that change a game, by the recorded rows of
// cmdline_switches: a value, or for a flag 1 when it is given.
struct IO_replay_switches {
    int32_t values[CMDLINE_RECORDED_COUNT];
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
// Sets the option records to these switches.
void IO_replay_switches_apply(const IO_replay_switches *switches);
// The switches as a command line: "--scale 1 --fps 20 --skip-intro".
void IO_replay_switches_text(const IO_replay_switches *switches, char *text, size_t size);
// The level file at `path` as it is now.
void IO_replay_level_of(const char *path, IO_replay_level *level);
// The CRC-32 of the level files and of the recording's lines (zlib's, the
// one of PNG and gzip), carried on from `crc`; 0 to start.
uint32_t IO_replay_crc(uint32_t crc, const void *bytes, size_t size);

// ------------------------------------------- the lines, writer and reader

constexpr const char *IO_REPLAY_MAGIC = "vrnh recording";

// How each event is written: its word and up to three numbers, with the
// bounds of the SDL 1.2 fields they fill. "event" is every other type.
struct IO_replay_number_rule {
    int64_t min, max;
};
constexpr IO_replay_number_rule IO_REPLAY_U8 = {0, 255};
constexpr IO_replay_number_rule IO_REPLAY_U16 = {0, 65535};

struct IO_replay_event_form {
    int type; // -1: "event", any other type
    const char *word;
    int count;
    IO_replay_number_rule rules[3];
};

// Ends with a row whose word is NULL.
extern const IO_replay_event_form IO_replay_event_forms[];
// The form an event of this type is written in ("event" for any other).
const IO_replay_event_form *IO_replay_form_of_type(int type);
// The form of a line's first word; NULL for a word of none.
const IO_replay_event_form *IO_replay_form_of_word(const char *word);
// The numbers written for an event, and the event they are read back as,
// with every field the game reads.
void IO_replay_event_numbers(const SDL_Event &event, int64_t n[3]);
SDL_Event IO_replay_event_of(const IO_replay_event_form *form, const int64_t n[3]);

// ------------------------------------------------------ reader and writer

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
