// Log lines, the teardown registry, the owning list, and the memory and
// file helpers.
#include "util.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// ---------------------------------------------------------------- logging

log_options_set log_options = LOG_OPTIONS_DEFAULTS;

static bool has_text(const char *text) {
    return text != NULL && text[0] != '\0';
}

// Every log line ends up here. A missing type or text is first reported on a line of its own, then
// the message is still printed with what is left.
void message(const char *module, const char *type, const char *text) {
    if (text == NULL || type == NULL) {
        if (has_text(module)) {
            printf("vrnh:ERROR: internal error in message mgr (%p='%s',%p='%s',%p='%s')\n",
                   (const void *)module, module, (const void *)type, type ? type : "",
                   (const void *)text, text ? text : "");
        } else {
            printf("vrnh:ERROR: undefined error\n");
        }
    }
    // An absent type or text shows as an empty string in the line itself.
    if (type == NULL) {
        type = "";
    }
    if (text == NULL) {
        text = "";
    }
    if (has_text(module)) {
        printf("vrnh:%s [module=%s] %s\n", type, module, text);
    } else {
        printf("vrnh:%s: %s\n", type, text);
    }
    // Flushed after each message, so the log is complete up to the last line even if the program
    // then dies without a normal exit.
    fflush(stdout);
}

void info(const char *module, const char *text) {
    if (log_options.verbose) {
        message(module, "INFO", text);
    }
}

void warning(const char *module, const char *text) {
    if (log_options.verbose) {
        message(module, "WARNING", text);
    }
}

void error(const char *module, const char *text) {
    message(module, "ERROR", text);
}

// Does not return: it logs, runs the teardown hooks, then exits. The list functions rely on this
// and go on after their NULL checks without a return. If a hook itself calls this, the nested
// teardown does nothing and the program exits at once.
void fatal(const char *module, const char *text) {
    message(module, "FATAL ERROR", text);
    util_teardown_run();
    exit(-1);
}

// The printf forms format into a buffer of UTIL_TEXT_SIZE characters, cut
// rather than overrun, and hand it to the plain call.
static void log_formatted(void (*sink)(const char *, const char *), const char *module,
                          const char *format, va_list args) {
    char text[UTIL_TEXT_SIZE];
    vsnprintf(text, sizeof text, format, args);
    sink(module, text);
}

void infof(const char *module, const char *format, ...) {
    // Tested before formatting, so a quiet run does not pay for text that info would drop anyway.
    if (!log_options.verbose) {
        return;
    }
    va_list args;
    va_start(args, format);
    log_formatted(info, module, format, args);
    va_end(args);
}

void warningf(const char *module, const char *format, ...) {
    if (!log_options.verbose) {
        return;
    }
    va_list args;
    va_start(args, format);
    log_formatted(warning, module, format, args);
    va_end(args);
}

void errorf(const char *module, const char *format, ...) {
    va_list args;
    va_start(args, format);
    log_formatted(error, module, format, args);
    va_end(args);
}

// Formats by itself instead of through log_formatted, so that va_end runs before fatal, which
// never comes back.
void fatalf(const char *module, const char *format, ...) {
    char text[UTIL_TEXT_SIZE];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    fatal(module, text);
}

// ---------------------------------------------------------------- teardown

static util_teardown_hook teardown_hooks[UTIL_TEARDOWN_HOOKS];
// Slots from 0 up to this count are filled, in the order of registration.
static int teardown_count = 0;

// Registering the same hook again is ignored and it keeps its first place, so a module may
// register on every init. A full table is fatal.
void util_teardown_register(util_teardown_hook hook) {
    for (int i = 0; i < teardown_count; i++) {
        if (teardown_hooks[i] == hook) {
            return;
        }
    }
    if (teardown_count == UTIL_TEARDOWN_HOOKS) {
        fatal(NULL, "too many teardown hooks");
    }
    teardown_hooks[teardown_count++] = hook;
}

void util_teardown_run() {
    // Once begun, never again: a stop raised by a hook, or by whatever
    // runs at exit after the teardown, ends without a second one.
    static bool begun = false;
    if (begun) {
        return;
    }
    begun = true;
    // Last registered, first run: hooks registered as A, B, C run as C, B, A, so a later module is
    // torn down before the ones it may depend on.
    for (int i = teardown_count - 1; i >= 0; i--) {
        teardown_hooks[i]();
    }
}

// ------------------------------------------------------------------- lists

static const char *const LIST_MODULE = "list";

void list_init(p_list thelist) {
    if (thelist == NULL) {
        fatal(LIST_MODULE, "attempting to init a NULL p_list");
    }
    thelist->head = NULL;
    thelist->tail = NULL;
    thelist->size = 0;
}

// Running out of memory is fatal here, so callers use the cell without a check. The cell starts
// with no neighbours and belongs to no list yet.
static p_cell list_new_cell(void *content) {
    p_cell thecell = (p_cell)malloc(sizeof(cell));
    if (thecell == NULL) {
        fatal(LIST_MODULE, "cannot allocate new cell in list");
    }
    thecell->previous = NULL;
    thecell->content = content;
    thecell->next = NULL;
    return thecell;
}

// Adds at the head. The list takes over the content and later releases it with free, so it must
// come from malloc or a relative such as util_strdup.
void list_insert(p_list thelist, ptr content) {
    if (thelist == NULL) {
        fatal(LIST_MODULE, "attempting to insert to a NULL p_list");
    }
    if (content == NULL) {
        fatal(LIST_MODULE, "attempting to insert a NULL content to a list");
    }
    p_cell thecell = list_new_cell(content);
    thecell->next = thelist->head;
    if (thelist->head != NULL) {
        thelist->head->previous = thecell;
    } else {
        // In an empty list the new cell is the tail as well as the head.
        thelist->tail = thecell;
    }
    thelist->head = thecell;
    thelist->size++;
}

static void list_link_tail(p_list thelist, p_cell thecell) {
    thecell->previous = thelist->tail;
    if (thelist->tail != NULL) {
        thelist->tail->next = thecell;
    } else {
        thelist->head = thecell;
    }
    thelist->tail = thecell;
    thelist->size++;
}

void list_push(p_list thelist, ptr content) {
    if (thelist == NULL) {
        fatal(LIST_MODULE, "attempting to push to a NULL p_list");
    }
    if (content == NULL) {
        fatal(LIST_MODULE, "attempting to push a NULL content to a list");
    }
    list_link_tail(thelist, list_new_cell(content));
}

// Like list_push, but with a cell the caller has allocated. A NULL cell is reported as a failed
// allocation, so a malloc result can be passed straight in. Its links are overwritten, so it must
// not be in a list already, and it must come from malloc because the list frees it later.
void list_push_cell(p_list thelist, p_cell thecell, ptr content) {
    if (thelist == NULL) {
        fatal(LIST_MODULE, "attempting to push to a NULL p_list");
    }
    if (content == NULL) {
        fatal(LIST_MODULE, "attempting to push a NULL content to a list");
    }
    if (thecell == NULL) {
        fatal(LIST_MODULE, "cannot allocate new cell in list");
    }
    thecell->previous = NULL;
    thecell->content = content;
    thecell->next = NULL;
    list_link_tail(thelist, thecell);
}

// Unlinks a cell from its neighbours (or from head and tail); the cell
// keeps its own links.
static void list_unlink(p_list thelist, p_cell thecell) {
    // For the only cell in a list both neighbours are NULL, so both else branches run and head and
    // tail become NULL together.
    if (thecell->previous != NULL) {
        thecell->previous->next = thecell->next;
    } else {
        thelist->head = thecell->next;
    }
    if (thecell->next != NULL) {
        thecell->next->previous = thecell->previous;
    } else {
        thelist->tail = thecell->previous;
    }
    thelist->size--;
}

// Removes the tail and frees both its content and its cell. An empty list only earns a warning.
void list_pop(p_list thelist) {
    if (thelist == NULL) {
        fatal(LIST_MODULE, "attempting to pop to a NULL p_list");
    }
    if (thelist->tail == NULL) {
        warning(LIST_MODULE, "attempting to pop from an empty list");
        return;
    }
    p_cell thecell = thelist->tail;
    list_unlink(thelist, thecell);
    xfree(&thecell->content);
    xfree(&thecell);
}

// Frees the content and unlinks the cell, but leaves the cell itself to the caller, who must free
// it as list_remove and list_tests do. The cell must belong to this list, since its neighbours,
// the ends and the size are changed without a check.
void list_remove_cell(p_list thelist, p_cell thecell) {
    if (thelist == NULL) {
        fatal(LIST_MODULE, "attempting to remove from a NULL p_list");
    }
    if (thecell == NULL) {
        fatal(LIST_MODULE, "attempting to remove a NULL cell from a list");
    }
    xfree(&thecell->content);
    list_unlink(thelist, thecell);
}

void list_remove(p_list thelist, ptr content) {
    if (thelist == NULL) {
        fatal(LIST_MODULE, "attempting to remove from a NULL p_list");
    }
    if (content == NULL) {
        fatal(LIST_MODULE, "attempting to remove a NULL content from a list");
    }
    for (p_cell thecell = thelist->head; thecell != NULL; thecell = thecell->next) {
        // Contents are matched by address, not by value. On a match the content is freed, so the
        // caller's pointer is no longer valid afterwards.
        if (thecell->content == content) {
            list_remove_cell(thelist, thecell);
            xfree(&thecell);
            // The loop cannot go on from here: xfree has set thecell to NULL, and the loop step
            // would read its next link.
            return;
        }
    }
    warning(LIST_MODULE, "couldn't find a content to remove from a list");
}

void list_clear(p_list thelist) {
    if (thelist == NULL) {
        return;
    }
    p_cell thecell = thelist->head;
    while (thecell != NULL) {
        // The next link is read before the cell is freed. The list struct itself is not freed and
        // ends up empty, ready for reuse.
        p_cell next = thecell->next;
        xfree(&thecell->content);
        xfree(&thecell);
        thecell = next;
    }
    thelist->head = NULL;
    thelist->tail = NULL;
    thelist->size = 0;
}

static void list_print(const list *thelist) {
    printf("list (%u):", thelist->size);
    for (p_cell thecell = thelist->head; thecell != NULL; thecell = thecell->next) {
        printf(" '%s'", (const char *)thecell->content);
    }
    printf("\n");
}

// Prints four words in the order they were pushed, empties the list from the head, then prints it
// again with size 0. The words are copied because the list frees its contents.
void list_tests() {
    static const char *const words[] = {"alpha", "beta", "gamma", "delta"};
    list words_list;
    list_init(&words_list);
    for (const char *word : words) {
        char *copy = util_strdup(word);
        if (copy == NULL) {
            fatal(LIST_MODULE, "cannot allocate a word for the list test");
        }
        list_push(&words_list, copy);
    }
    list_print(&words_list);
    while (words_list.head != NULL) {
        p_cell thecell = words_list.head;
        list_remove_cell(&words_list, thecell);
        xfree(&thecell);
    }
    list_print(&words_list);
}

// ----------------------------------------------------------------- helpers

ptr xfree(ptr holder) {
    // Takes the address of a pointer, not the pointer: xfree(&p) frees the block and sets p to
    // NULL. A second call is then harmless, because free accepts NULL.
    if (holder != NULL) {
        // The holder is an object pointer of any type; all share the
        // representation of void *, read and written here byte-wise so
        // no pointer is accessed through a type it does not have.
        void *block;
        memcpy(&block, holder, sizeof block);
        free(block);
        block = NULL;
        memcpy(holder, &block, sizeof block);
    }
    return NULL;
}

// The caller owns the copy and frees it. NULL comes back for a NULL text as well as for a failed
// allocation. The size includes the terminator, so "beta" takes 5 bytes.
str util_strdup(const char *text) {
    if (text == NULL) {
        return NULL;
    }
    size_t size = strlen(text) + 1;
    char *copy = (char *)malloc(size);
    if (copy != NULL) {
        memcpy(copy, text, size);
    }
    return copy;
}

bool file_exists(const char *filename) {
    // Opening for update neither creates nor truncates, but it needs write permission, so a
    // read-only file is reported as absent.
    FILE *file = fopen(filename, "r+b");
    if (file == NULL) {
        return false;
    }
    fclose(file);
    return true;
}

bool util_path_taken(const char *path) {
    struct stat status;
    // lstat does not follow links, so a link whose target is gone still counts as taken. Any
    // failure of the call counts as not taken.
    return lstat(path, &status) == 0;
}

FILE *util_open_regular(const char *path, bool *not_regular) {
    return util_open_regular_as(path, O_RDONLY, "rb", not_regular);
}

// The flags and the stdio mode must agree, since one opens the descriptor and the other wraps it.
// The permission bits passed to open matter only when the flags ask for creation.
FILE *util_open_regular_as(const char *path, int flags, const char *mode, bool *not_regular) {
    if (not_regular != NULL) {
        *not_regular = false;
    }
    if (path == NULL) {
        return NULL;
    }
    // O_NONBLOCK only for the open and the check: a FIFO would otherwise
    // hold the open until a writer comes, which may be never.
    int fd = open(path, flags | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        return NULL;
    }
    struct stat status;
    // The check is made on the open descriptor rather than the path, so it describes the very file
    // that will be used. A failing fstat is also reported as not regular.
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        if (not_regular != NULL) {
            *not_regular = true;
        }
        close(fd);
        return NULL;
    }
    FILE *file = NULL;
    if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0) {
        file = fdopen(fd, mode);
    }
    if (file == NULL) {
        // Once fdopen succeeds the stream owns the descriptor and fclose closes it; on failure it
        // must be closed here.
        close(fd);
    }
    return file;
}

// Starts a replacement: the caller writes to out->file, then ends with commit or abandon. The old
// file stays untouched until the commit. After a failure out->file is NULL, so a later commit
// returns false and an abandon does nothing.
bool util_replace_open(util_replacement *out, const char *path, bool *not_regular) {
    out->file = NULL;
    out->temporary[0] = '\0';
    out->path[0] = '\0';
    if (not_regular != NULL) {
        *not_regular = false;
    }
    if (path == NULL) {
        return false;
    }
    struct stat status;
    // A path that does not exist yet is fine. A symbolic link is refused as not regular, since
    // lstat looks at the link itself.
    if (lstat(path, &status) == 0) {
        if (!S_ISREG(status.st_mode)) {
            if (not_regular != NULL) {
                *not_regular = true;
            }
            return false;
        }
        // A file its owner may not write stays as it is, as an open for
        // writing would leave it: the rename alone would not ask.
        if (access(path, W_OK) != 0) {
            return false;
        }
    }
    // The temporary file sits beside its target, so the final rename stays in one directory:
    // "save" becomes "save.new-" and six characters chosen by mkstemp. A name that would be cut is
    // refused.
    int length = snprintf(out->temporary, sizeof out->temporary, "%s.new-XXXXXX", path);
    if (length < 0 || (size_t)length >= sizeof out->temporary) {
        return false;
    }
    snprintf(out->path, sizeof out->path, "%s", path);
    // mkstemp creates the name exclusively (never through a link) and
    // with mode 0600; the file then gets the mode a plain creation would.
    int fd = mkstemp(out->temporary);
    if (fd < 0) {
        return false;
    }
    // The mask can only be read by setting it, so it is set to 0 and put back at once. With a mask
    // of 022 the file gets mode 0644.
    mode_t mask = umask(0);
    umask(mask);
    if (fchmod(fd, 0666 & ~mask) != 0 || fcntl(fd, F_SETFD, FD_CLOEXEC) != 0 ||
        (out->file = fdopen(fd, "wb")) == NULL) {
        close(fd);
        unlink(out->temporary);
        return false;
    }
    return true;
}

bool util_replace_commit(util_replacement *out) {
    if (out->file == NULL) {
        return false;
    }
    FILE *file = out->file;
    // Cleared first, so a second commit or an abandon after this one has nothing left to act on.
    out->file = NULL;
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file. ferror catches failures of earlier writes.
    bool written = !ferror(file) && fflush(file) == 0 && fsync(fileno(file)) == 0;
    // fclose stands first so that it runs even when writing has failed.
    written = fclose(file) == 0 && written;
    if (written && rename(out->temporary, out->path) == 0) {
        return true;
    }
    // After any failure the temporary file is deleted and the old file remains as it was.
    unlink(out->temporary);
    return false;
}

// Drops the new content and keeps the old file. It does nothing after a commit or a failed open,
// so it can be called on every way out.
void util_replace_abandon(util_replacement *out) {
    if (out->file == NULL) {
        return;
    }
    fclose(out->file);
    out->file = NULL;
    unlink(out->temporary);
}
