// The recording's reader. It takes only what the writer writes (numbers
// without sign or leading zero, single spaces, every value within the
// bounds of the field it fills), so a file that reads is one the writer
// could have written, and it checks the whole file, the check sum of the
// end line included, before a replay takes its first entry.
#include <cerrno>
#include <cinttypes>
#include <cstring>

#include "IO_replay_file.h"
#include "cmdline.h"

// ------------------------------------------------------------------ reader

// A line split into its words, each ended in place.
struct words {
    char *word[IO_REPLAY_LINE_MAX / 2 + 1];
    int count;
};

// The message for a problem, cut to the buffer's size should the path be
// that long.
static void fail(char *problem, const char *path, int32_t line, const char *what) {
    char place[32] = "";
    if (line > 0) {
        snprintf(place, sizeof place, ", line %d", (int)line);
    }
    if (snprintf(problem, UTIL_TEXT_SIZE, "recording %s%s: %s", path, place, what) < 0) {
        problem[0] = '\0';
    }
}

// A number as the writer writes it: decimal digits, no leading zero, a
// minus only where `rule` allows negative values.
static bool number_of(const char *text, IO_replay_number_rule rule, int64_t *value) {
    const char *p = text;
    bool negative = false;
    if (*p == '-' && rule.min < 0) {
        negative = true;
        p++;
    }
    if (*p < '0' || *p > '9' || (p[0] == '0' && p[1] != '\0') || (negative && p[0] == '0')) {
        return false;
    }
    int64_t v = 0;
    for (; *p != '\0'; p++) {
        if (*p < '0' || *p > '9' || v > (INT64_MAX - (*p - '0')) / 10) {
            return false;
        }
        v = v * 10 + (*p - '0');
    }
    if (negative) {
        v = -v;
    }
    if (v < rule.min || v > rule.max) {
        return false;
    }
    *value = v;
    return true;
}

static bool crc_of(const char *text, uint32_t *crc) {
    if (strlen(text) != 8) {
        return false;
    }
    uint32_t v = 0;
    for (const char *p = text; *p != '\0'; p++) {
        const int digit = *p >= '0' && *p <= '9'   ? *p - '0'
                          : *p >= 'a' && *p <= 'f' ? *p - 'a' + 10
                                                   : -1;
        if (digit < 0) {
            return false;
        }
        v = v << 4 | (uint32_t)digit;
    }
    *crc = v;
    return true;
}

enum line_result { LINE_READ, LINE_NONE, LINE_BAD };

// The next line into `buffer`, its end removed, split into `w`. Its place
// and the check sum up to and including it are kept: the caller takes the
// sum on once it knows the line is not the end line.
static line_result read_line(IO_replay_reader *r, char *buffer, words *w, char *problem) {
    r->line_at = ftell(r->file);
    if (fgets(buffer, IO_REPLAY_LINE_MAX + 1, r->file) == NULL) {
        if (ferror(r->file)) {
            fail(problem, r->path, 0, strerror(errno));
            return LINE_BAD;
        }
        return LINE_NONE;
    }
    r->line++;
    const long after = ftell(r->file);
    const size_t length = after > r->line_at ? (size_t)(after - r->line_at) : strlen(buffer);
    if (strlen(buffer) != length) {
        fail(problem, r->path, r->line, "the line holds a zero byte");
        return LINE_BAD;
    }
    if (buffer[length - 1] != '\n') {
        fail(problem, r->path, r->line,
             length >= (size_t)IO_REPLAY_LINE_MAX ? "the line is too long"
                                                  : "cut short in this line");
        return LINE_BAD;
    }
    r->line_crc = IO_replay_crc(r->crc, buffer, length);
    buffer[length - 1] = '\0';
    for (const char *c = buffer; *c != '\0'; c++) {
        if ((unsigned char)*c < 0x20 || (unsigned char)*c > 0x7E) {
            fail(problem, r->path, r->line, "a character that is no printable ASCII");
            return LINE_BAD;
        }
    }
    w->count = 0;
    char *p = buffer;
    for (;;) {
        char *space = strchr(p, ' ');
        if (space == p || *p == '\0') {
            fail(problem, r->path, r->line, "an empty word (a space too many)");
            return LINE_BAD;
        }
        w->word[w->count++] = p;
        if (space == NULL) {
            return LINE_READ;
        }
        *space = '\0';
        p = space + 1;
    }
}

static bool read_header_line(IO_replay_reader *r, char *buffer, words *w, char *problem,
                             const char *what) {
    const line_result got = read_line(r, buffer, w, problem);
    if (got == LINE_NONE) {
        char text[IO_REPLAY_LINE_MAX];
        snprintf(text, sizeof text, "cut short: it has no %s", what);
        fail(problem, r->path, 0, text);
    }
    return got == LINE_READ;
}

static bool read_magic(IO_replay_reader *r, char *problem) {
    char buffer[IO_REPLAY_LINE_MAX + 1];
    words w;
    int64_t version = 0;
    // A file of another kind is said to be one, whatever its first bytes.
    if (read_line(r, buffer, &w, problem) != LINE_READ || w.count != 3 ||
        strcmp(w.word[0], "vrnh") != 0 || strcmp(w.word[1], "recording") != 0 ||
        !number_of(w.word[2], {1, INT32_MAX}, &version)) {
        fail(problem, r->path, 0, "not a recording of this game");
        return false;
    }
    if (version != IO_REPLAY_VERSION) {
        char text[IO_REPLAY_LINE_MAX];
        snprintf(text, sizeof text, "a recording of version %d; this game replays version %d",
                 (int)version, IO_REPLAY_VERSION);
        fail(problem, r->path, 0, text);
        return false;
    }
    r->crc = r->line_crc;
    return true;
}

static bool read_switches(IO_replay_reader *r, IO_replay_switches *s, char *problem) {
    char buffer[IO_REPLAY_LINE_MAX + 1];
    words w;
    if (!read_header_line(r, buffer, &w, problem, "switches line")) {
        return false;
    }
    *s = IO_replay_switches{};
    bool sound = w.count >= 1 && strcmp(w.word[0], "switches") == 0;
    // The switches with a value, each in its place, then the flags, each
    // at most once and in the writer's order.
    int at = 1;
    for (int i = 0; sound && i < CMDLINE_RECORDED_COUNT; i++) {
        const cmdline_switch &sw = cmdline_switches[i];
        if (sw.bits == 0) {
            int64_t value = 0;
            sound = at + 1 < w.count && strcmp(w.word[at], sw.name) == 0 &&
                    number_of(w.word[at + 1], {sw.min, sw.max}, &value);
            s->values[i] = (int32_t)value;
            at += 2;
        } else if (at < w.count && strcmp(w.word[at], sw.name) == 0) {
            s->values[i] = 1;
            at++;
        }
    }
    if (!sound || at != w.count) {
        fail(problem, r->path, r->line, "not a switches line the game writes");
        return false;
    }
    r->crc = r->line_crc;
    return true;
}

// "level N PATH SIZE CRC" or "level N PATH none", N counting from 0. The
// first line of another kind is left in `buffer` and `w`.
static bool read_levels(IO_replay_reader *r, IO_replay_header *h, char *buffer, words *w,
                        char *problem) {
    h->level_count = 0;
    for (;;) {
        if (!read_header_line(r, buffer, w, problem, "end line")) {
            return false;
        }
        if (strcmp(w->word[0], "level") != 0) {
            return true;
        }
        int64_t index = -1;
        IO_replay_level level = {};
        int64_t size = 0;
        const bool none = w->count == 4 && strcmp(w->word[3], "none") == 0;
        bool sound = (w->count == 5 || none) && number_of(w->word[1], {0, INT32_MAX}, &index) &&
                     index == h->level_count && strlen(w->word[2]) <= IO_REPLAY_PATH_MAX;
        if (sound && !none) {
            sound = number_of(w->word[3], {0, INT64_MAX}, &size) && crc_of(w->word[4], &level.crc);
        }
        if (!sound) {
            fail(problem, r->path, r->line, "not a level line the game writes");
            return false;
        }
        if (h->level_count == IO_REPLAY_LEVELS_MAX) {
            fail(problem, r->path, r->line, "more levels than a game plays");
            return false;
        }
        snprintf(level.path, sizeof level.path, "%s", w->word[2]);
        level.present = !none;
        level.size = (uint64_t)size;
        h->levels[h->level_count++] = level;
        r->crc = r->line_crc;
    }
}

static bool clock_of(const char *word, uint32_t *ticks) {
    int64_t value = 0;
    if (word[0] != '@' || !number_of(word + 1, {0, UINT32_MAX}, &value)) {
        return false;
    }
    *ticks = (uint32_t)value;
    return true;
}

// The numbers after an entry's word, by their rules; false when one is
// missing or out of its bounds.
static bool numbers_of(const words *w, int count, const IO_replay_number_rule *rules,
                       int64_t n[3]) {
    if (w->count < 1 + count) {
        return false;
    }
    for (int i = 0; i < count; i++) {
        if (!number_of(w->word[i + 1], rules[i], &n[i])) {
            return false;
        }
    }
    return true;
}

static const IO_replay_number_rule MOUSE_RULES[3] = {
    IO_REPLAY_U8, {INT32_MIN, INT32_MAX}, {INT32_MIN, INT32_MAX}};
static const IO_replay_number_rule SIGNAL_RULES[1] = {{1, 64}};

// The entries of one line of the stream into the reader. The end line's
// check sum is compared with the sum of every line before it.
static bool parse_entries(IO_replay_reader *r, const words *w, bool check_sum, char *problem) {
    r->count = 0;
    r->next = 0;
    IO_replay_entry entry = {};
    const char *first = w->word[0];
    int64_t n[3] = {0, 0, 0};
    int fields = 0;
    bool sound = true;
    if (first[0] == '@') {
        fields = -1; // only readings of the clock
    } else if (strcmp(first, "end") == 0) {
        uint32_t crc = 0;
        if (w->count != 2 || !crc_of(w->word[1], &crc)) {
            fail(problem, r->path, r->line, "not an end line the game writes");
            return false;
        }
        if (check_sum && crc != r->crc) {
            fail(problem, r->path, 0, "damaged: its check sum does not match its content");
            return false;
        }
        entry.kind = IO_REPLAY_END;
        r->entries[r->count++] = entry;
        return true;
    } else if (strcmp(first, "none") == 0) {
        entry.kind = IO_REPLAY_NO_EVENT;
    } else if (strcmp(first, "mouse") == 0) {
        entry.kind = IO_REPLAY_MOUSE;
        fields = 3;
        sound = numbers_of(w, fields, MOUSE_RULES, n);
        entry.buttons = (int32_t)n[0];
        entry.x = (int32_t)n[1];
        entry.y = (int32_t)n[2];
    } else if (strcmp(first, "signal") == 0) {
        entry.kind = IO_REPLAY_SIGNAL;
        fields = 1;
        sound = numbers_of(w, fields, SIGNAL_RULES, n);
        entry.signal = (int32_t)n[0];
    } else {
        const IO_replay_event_form *form = IO_replay_form_of_word(first);
        if (form == NULL) {
            fail(problem, r->path, r->line, "an entry the game does not write");
            return false;
        }
        entry.kind = IO_REPLAY_EVENT;
        fields = form->count;
        sound = numbers_of(w, fields, form->rules, n);
        // The named types have their own words.
        sound = sound && (form->type >= 0 || IO_replay_form_of_type((int)n[0])->type < 0);
        entry.event = IO_replay_event_of(form, n);
    }
    if (!sound) {
        fail(problem, r->path, r->line, "a value missing or out of its bounds");
        return false;
    }
    if (fields >= 0) {
        r->entries[r->count++] = entry;
    }
    for (int at = fields + 1; at < w->count; at++) {
        IO_replay_entry time = {};
        time.kind = IO_REPLAY_TIME;
        if (!clock_of(w->word[at], &time.ticks)) {
            fail(problem, r->path, r->line, "not a reading of the clock (@MILLISECONDS)");
            return false;
        }
        r->entries[r->count++] = time;
    }
    return true;
}

bool IO_replay_open(IO_replay_reader *r, const char *path, IO_replay_header *h, char *problem) {
    *r = IO_replay_reader{};
    *h = IO_replay_header{};
    snprintf(r->path, sizeof r->path, "%s", path);
    bool not_regular = false;
    r->file = util_open_regular(path, &not_regular);
    if (r->file == NULL) {
        fail(problem, r->path, 0, not_regular ? "not a regular file" : strerror(errno));
        return false;
    }
    char buffer[IO_REPLAY_LINE_MAX + 1];
    words w;
    bool sound = read_magic(r, problem) && read_switches(r, &h->switches, problem) &&
                 read_levels(r, h, buffer, &w, problem);
    r->stream_at = r->line_at;
    r->stream_line = r->line;
    // Every line up to the end line, and nothing after it.
    while (sound) {
        sound = parse_entries(r, &w, true, problem);
        if (!sound || r->entries[0].kind == IO_REPLAY_END) {
            break;
        }
        r->crc = r->line_crc;
        const line_result got = read_line(r, buffer, &w, problem);
        if (got == LINE_NONE) {
            fail(problem, r->path, 0, "cut short: it has no end line");
        }
        sound = got == LINE_READ;
    }
    if (sound && fgetc(r->file) != EOF) {
        fail(problem, r->path, r->line, "the file goes on after its end line");
        sound = false;
    }
    if (sound && fseek(r->file, r->stream_at, SEEK_SET) != 0) {
        fail(problem, r->path, 0, strerror(errno));
        sound = false;
    }
    if (!sound) {
        IO_replay_close(r);
        return false;
    }
    r->line = r->stream_line - 1;
    r->count = 0;
    r->next = 0;
    return true;
}

bool IO_replay_next(IO_replay_reader *r, IO_replay_entry *entry, char *problem) {
    while (!r->ended && r->next == r->count) {
        char buffer[IO_REPLAY_LINE_MAX + 1];
        words w;
        // Checked whole when it was opened; its check sum is not summed again.
        if (read_line(r, buffer, &w, problem) != LINE_READ ||
            !parse_entries(r, &w, false, problem)) {
            r->ended = true;
            fail(problem, r->path, r->line, "the file changed while it was replayed");
            return false;
        }
        r->ended = r->entries[0].kind == IO_REPLAY_END;
    }
    if (r->ended) {
        *entry = IO_replay_entry{};
        entry->kind = IO_REPLAY_END;
        return true;
    }
    *entry = r->entries[r->next++];
    return true;
}

int32_t IO_replay_line(const IO_replay_reader *r) {
    return r->line;
}

void IO_replay_close(IO_replay_reader *r) {
    if (r->file != NULL) {
        fclose(r->file);
        r->file = NULL;
    }
}
