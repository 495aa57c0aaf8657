// Utilities shared by every module: log lines, the teardown that a fatal
// stop runs, the owning doubly linked list, and a few memory and file
// helpers. The lowest layer: it includes no header of the program's.
#ifndef VRNH_UTIL_H
#define VRNH_UTIL_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

// ------------------------------------------------------------- basic names
//
// An owned text, an untyped pointer and an unsigned 32-bit count, as the
// code writes them (uint is the C library's own where it has one).
typedef char *str;
typedef void *ptr;
typedef unsigned int uint;
static_assert(sizeof(uint) == 4, "counts are 32 bits wide");

// Size of every text buffer a message with values is formatted into.
constexpr size_t UTIL_TEXT_SIZE = 8192;

// ---------------------------------------------------------------- logging

struct log_options_set {
    int32_t verbose; // INFO and WARNING lines are written ("--verbose", on by default)
};

constexpr log_options_set LOG_OPTIONS_DEFAULTS = {1};

extern log_options_set log_options;

// One line on standard output, "vrnh:TYPE [module=MODULE] TEXT", or
// "vrnh:TYPE: TEXT" when the module is absent or empty; flushed at once.
void message(const char *module, const char *type, const char *text);

// Written only while log_options.verbose is set.
void info(const char *module, const char *text);
void warning(const char *module, const char *text);
// Always written.
void error(const char *module, const char *text);
// Written, then the registered teardown hooks run and the program ends
// with -1.
[[noreturn]] void fatal(const char *module, const char *text);

// The same four with a printf format. The text is formatted into a buffer
// of UTIL_TEXT_SIZE characters and cut there, never written past it.
void infof(const char *module, const char *format, ...) __attribute__((format(printf, 2, 3)));
void warningf(const char *module, const char *format, ...) __attribute__((format(printf, 2, 3)));
void errorf(const char *module, const char *format, ...) __attribute__((format(printf, 2, 3)));
[[noreturn]] void fatalf(const char *module, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

// ---------------------------------------------------------------- teardown
//
// The modules above hand their shutdown to `fatal` here, so that a stop
// anywhere releases what they hold (the lock file, the window) without
// this layer knowing them.

typedef void (*util_teardown_hook)();

constexpr int UTIL_TEARDOWN_HOOKS = 8;

// Adds a hook; one already registered is not added twice. Stops the
// program when the registry is full.
void util_teardown_register(util_teardown_hook hook);
// Runs the hooks, the last registered first, once in the process's life:
// a stop raised by a hook ends the program at once.
void util_teardown_run();

// ------------------------------------------------------------------- lists

struct cell {
    cell *previous; // NULL at the head
    ptr content;    // a malloc'ed block owned by the list; never NULL while linked
    cell *next;     // NULL at the tail
};
typedef cell *p_cell;

struct list {
    cell *head;
    uint size;
    cell *tail;
};
typedef list *p_list;

void list_init(p_list thelist);
void list_insert(p_list thelist, ptr content);
void list_push(p_list thelist, ptr content);
// list_push with a cell the caller provides (from a pool of its own);
// a NULL cell stops the program as a failed allocation does.
void list_push_cell(p_list thelist, p_cell thecell, ptr content);
void list_pop(p_list thelist);
void list_remove_cell(p_list thelist, p_cell thecell);
void list_remove(p_list thelist, ptr content);
void list_clear(p_list thelist);
void list_tests();

// ----------------------------------------------------------------- helpers

// Frees the block a pointer variable holds and sets the variable to NULL.
// `holder` is the address of that variable (any object pointer type);
// xfree(NULL) does nothing. Always returns NULL.
ptr xfree(ptr holder);

// A malloc'ed copy of `text`; NULL in, NULL out, NULL when out of memory.
str util_strdup(const char *text);

// True when the file can be opened for reading and writing ("r+b"):
// a read-only file counts as absent.
bool file_exists(const char *filename);

// True when anything at all exists at `path` (any kind of file, readable
// or not). Used where a name must not be taken over.
bool util_path_taken(const char *path);

// Opens `path` for reading ("rb") without waiting on it and only when it is
// a regular file: a FIFO or a device put there would block the open or
// every read. NULL when it cannot be opened or is no regular file; then
// `*not_regular` (when given) tells the second case from the first.
FILE *util_open_regular(const char *path, bool *not_regular);

// The same with the open(2) flags and the fdopen mode given, for a caller
// that also writes, creates or must not follow a link (O_NONBLOCK and
// O_CLOEXEC are added).
FILE *util_open_regular_as(const char *path, int flags, const char *mode, bool *not_regular);

// A file written whole or not at all. The bytes go to a new file beside
// `path`, and util_replace_commit renames it over `path` once every byte has
// reached the disk; on any failure the new file is removed and `path` keeps
// what it held. `path` itself is never opened, so a link put there is
// neither followed nor written through.
struct util_replacement {
    FILE *file; // where the caller writes; NULL once committed or abandoned
    char temporary[UTIL_TEXT_SIZE];
    char path[UTIL_TEXT_SIZE];
};

// False, with nothing created, when `path` holds something other than a
// regular file (`*not_regular` set, when given), a file we may not write,
// or when the new file cannot be made.
bool util_replace_open(util_replacement *out, const char *path, bool *not_regular);
// Flushes, syncs and closes the new file and renames it over `path`; true
// when `path` now holds everything written. A write that failed before
// (the stream's error flag) makes it fail too.
bool util_replace_commit(util_replacement *out);
// Closes and removes the new file; `path` is left as it was.
void util_replace_abandon(util_replacement *out);

#endif
