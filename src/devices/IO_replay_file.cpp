// The recording's file: a short text, written a line at a time as the game
// runs (here) and read back a line at a time (IO_replay_read.cpp). Its form
// is in docs/recordings.md. Here too what both sides share: the check sum,
// the switches line, the levels as they are found, the forms of the event
// lines.
#include <cinttypes>
#include <cstring>

#include <zlib.h>

#include "IO_replay_file.h"
#include "cmdline.h"

// The writer starts a new line for clock readings past this length, well
// inside the reader's bound.
static const int WRITER_LINE_BREAK = 200;

// ------------------------------------------------------------------ CRC-32

uint32_t IO_replay_crc(uint32_t crc, const void *bytes, size_t size) {
    // crc32_z takes a size_t length, so no size is narrowed on the way in. A sum carried on block
    // by block equals the sum of the same bytes taken at once, which is why callers may split
    // their data anywhere.
    return (uint32_t)crc32_z(crc, (const Bytef *)bytes, size);
}

// ---------------------------------------------------------------- switches

IO_replay_switches IO_replay_switches_now() {
    IO_replay_switches s;
    for (int i = 0; i < CMDLINE_RECORDED_COUNT; i++) {
        const cmdline_switch &sw = cmdline_switches[i];
        // A row with bits is a flag that may share its field with others: masking picks out its
        // own bits, and the result is stored as 0 or 1 whatever the bits are. A row without bits
        // gives its whole field.
        s.values[i] = sw.bits != 0 ? (*sw.field & sw.bits) != 0 : *sw.field;
    }
    return s;
}

// The reverse of IO_replay_switches_now, row by row. For a flag only its own bits are set or
// cleared, so whatever else the same field holds stays as it was.
void IO_replay_switches_apply(const IO_replay_switches *s) {
    for (int i = 0; i < CMDLINE_RECORDED_COUNT; i++) {
        const cmdline_switch &sw = cmdline_switches[i];
        if (sw.bits == 0) {
            *sw.field = s->values[i];
        } else if (s->values[i] != 0) {
            *sw.field |= sw.bits;
        } else {
            *sw.field &= ~sw.bits;
        }
    }
}

// Values first ("--scale 1 --fps 20"), then the flags given, in the
// table's order.
void IO_replay_switches_text(const IO_replay_switches *s, char *text, size_t size) {
    int at = 0;
    text[0] = '\0';
    for (int i = 0; i < CMDLINE_RECORDED_COUNT; i++) {
        const cmdline_switch &sw = cmdline_switches[i];
        // snprintf returns the length it wanted, not what fitted, so `at` can pass `size` after a
        // cut. Stopping here keeps `text + at` inside the buffer and `size - at` from wrapping
        // round to a huge number.
        if (at < 0 || (size_t)at >= size) {
            break;
        }
        // No space before the first word, since the reader refuses an empty word: "--scale 1"
        // leaves `at` at 9, and the next row then adds " --fps 20".
        const char *space = at > 0 ? " " : "";
        if (sw.bits == 0) {
            at += snprintf(text + at, size - (size_t)at, "%s%s %d", space, sw.name,
                           (int)s->values[i]);
        } else if (s->values[i] != 0) {
            at += snprintf(text + at, size - (size_t)at, "%s%s", space, sw.name);
        }
    }
}

// ------------------------------------------------------------------ levels

void IO_replay_level_of(const char *path, IO_replay_level *level) {
    *level = IO_replay_level{};
    snprintf(level->path, sizeof level->path, "%s", path);
    FILE *in = util_open_regular(path, NULL);
    // The level keeps its path with `present` 0, and the header line then says "none" instead of a
    // size and sum.
    if (in == NULL) {
        return;
    }
    unsigned char block[64 * 1024];
    size_t got;
    while ((got = fread(block, 1, sizeof block, in)) > 0) {
        level->crc = IO_replay_crc(level->crc, block, got);
        level->size += got;
    }
    // fread gives 0 both at the end of the file and on an error. After an error the size and sum
    // cover only a part, so the level counts as not present.
    level->present = !ferror(in);
    fclose(in);
}

// ------------------------------------------------------------ event forms

static const IO_replay_number_rule KEY_RULE = {0, SDLK_LAST - 1};

// The order matters: IO_replay_form_of_type stops at the -1 row, so a named type placed after it
// would never be found. Each row's count and rules follow the order of the numbers in
// IO_replay_event_numbers and IO_replay_event_of; change the three together.
const IO_replay_event_form IO_replay_event_forms[] = {
    {SDL_KEYDOWN, "key-down", 2, {KEY_RULE, IO_REPLAY_U16, {}}},
    {SDL_KEYUP, "key-up", 2, {KEY_RULE, IO_REPLAY_U16, {}}},
    {SDL_MOUSEMOTION, "motion", 3, {IO_REPLAY_U16, IO_REPLAY_U16, IO_REPLAY_U8}},
    {SDL_MOUSEBUTTONDOWN, "button-down", 3, {IO_REPLAY_U8, IO_REPLAY_U16, IO_REPLAY_U16}},
    {SDL_MOUSEBUTTONUP, "button-up", 3, {IO_REPLAY_U8, IO_REPLAY_U16, IO_REPLAY_U16}},
    {SDL_ACTIVEEVENT, "active", 2, {IO_REPLAY_U8, IO_REPLAY_U8, {}}},
    {SDL_QUIT, "quit", 0, {}},
    {-1, "event", 1, {{0, SDL_NUMEVENTS - 1}, {}, {}}},
    {0, NULL, 0, {}},
};

// The -1 row ends the search for any type not named before it, so the result is never NULL and
// never the closing row.
const IO_replay_event_form *IO_replay_form_of_type(int type) {
    const IO_replay_event_form *form = IO_replay_event_forms;
    while (form->word != NULL && form->type != type && form->type != -1) {
        form++;
    }
    return form;
}

const IO_replay_event_form *IO_replay_form_of_word(const char *word) {
    const IO_replay_event_form *form = IO_replay_event_forms;
    while (form->word != NULL && strcmp(form->word, word) != 0) {
        form++;
    }
    return form->word != NULL ? form : NULL;
}

// Sets only as many numbers as the event's form counts and leaves the rest of `n` alone, so the
// caller clears it first.
void IO_replay_event_numbers(const SDL_Event &e, int64_t n[3]) {
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        n[0] = e.key.keysym.sym;
        n[1] = e.key.keysym.mod;
        break;
    case SDL_MOUSEMOTION:
        n[0] = e.motion.x;
        n[1] = e.motion.y;
        n[2] = e.motion.state;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        n[0] = e.button.button;
        n[1] = e.button.x;
        n[2] = e.button.y;
        break;
    case SDL_ACTIVEEVENT:
        n[0] = e.active.gain;
        n[1] = e.active.state;
        break;
    case SDL_QUIT:
        break;
    default:
        // For a type without a row of its own only the type number is kept; the event's other
        // fields are not recorded.
        n[0] = e.type;
        break;
    }
}

// The event as SDL's drivers fill it in, with every field the game reads.
SDL_Event IO_replay_event_of(const IO_replay_event_form *form, const int64_t n[3]) {
    SDL_Event e;
    // Fields that are not recorded, such as a key's scancode or a motion's relative distance, read
    // as zero in a replay.
    memset(&e, 0, sizeof e);
    // The "event" row has type -1, so there the type is the first number itself, which the reader
    // has held to below SDL_NUMEVENTS.
    e.type = (Uint8)(form->type >= 0 ? form->type : n[0]);
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // The pressed state has no number in the file because the type already implies it.
        e.key.state = e.type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = (SDLKey)n[0];
        e.key.keysym.mod = (SDLMod)n[1];
        break;
    case SDL_MOUSEMOTION:
        e.motion.x = (Uint16)n[0];
        e.motion.y = (Uint16)n[1];
        e.motion.state = (Uint8)n[2];
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        e.button.state = e.type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.button = (Uint8)n[0];
        e.button.x = (Uint16)n[1];
        e.button.y = (Uint16)n[2];
        break;
    case SDL_ACTIVEEVENT:
        e.active.gain = (Uint8)n[0];
        e.active.state = (Uint8)n[1];
        break;
    default:
        break;
    }
    return e;
}

// ------------------------------------------------------------------ writer

static void writer_put(IO_record_writer *w, const char *text) {
    const size_t length = strlen(text);
    fwrite(text, 1, length, w->out.file);
    // The sum must see exactly the bytes that go to the file, so everything written passes through
    // this function.
    w->crc = IO_replay_crc(w->crc, text, length);
    const char *end = strrchr(text, '\n');
    // Counts what follows the last newline: "none" on a fresh line gives 4, " @1200" after it
    // makes 10, and a text ending in a newline gives 0.
    w->line_length = end != NULL ? (int)strlen(end + 1) : w->line_length + (int)length;
}

static void writer_line(IO_record_writer *w, const char *text) {
    // The newline is written before a new line, not after the old one. The last line thus stays
    // open for clock readings to be added to it.
    if (w->line_length > 0) {
        writer_put(w, "\n");
    }
    writer_put(w, text);
}

// Each header line ends with its own newline, so the line length is 0 afterwards and the first
// entry follows without an empty line, which the reader would refuse.
static void writer_header(IO_record_writer *w, const IO_replay_header *h) {
    char text[UTIL_TEXT_SIZE];
    snprintf(text, sizeof text, "%s %d\n", IO_REPLAY_MAGIC, IO_REPLAY_VERSION);
    writer_put(w, text);
    char switches[IO_REPLAY_LINE_MAX];
    IO_replay_switches_text(&h->switches, switches, sizeof switches);
    snprintf(text, sizeof text, "switches %s\n", switches);
    writer_put(w, text);
    for (int i = 0; i < h->level_count; i++) {
        const IO_replay_level &level = h->levels[i];
        if (level.present) {
            // The sum is padded to eight lower-case hex digits, the only form the reader accepts.
            snprintf(text, sizeof text, "level %d %s %" PRIu64 " %08" PRIx32 "\n", i, level.path,
                     level.size, level.crc);
        } else {
            snprintf(text, sizeof text, "level %d %s none\n", i, level.path);
        }
        writer_put(w, text);
    }
}

bool IO_record_open(IO_record_writer *writer, const char *path, const IO_replay_header *header) {
    writer->crc = 0;
    writer->line_length = 0;
    if (!util_replace_open(&writer->out, path, NULL)) {
        return false;
    }
    writer_header(writer, header);
    return true;
}

void IO_record_entry(IO_record_writer *w, const IO_replay_entry *entry) {
    char text[IO_REPLAY_LINE_MAX];
    switch (entry->kind) {
    case IO_REPLAY_TIME:
        // Length 0 means that no entry has been written yet. Otherwise a reading joins the open
        // line while that has at most 200 characters: the longest, " @4294967295", adds 12 and
        // makes 212, still below the 256 the reader takes.
        if (w->line_length == 0 || w->line_length > WRITER_LINE_BREAK) {
            snprintf(text, sizeof text, "@%" PRIu32, entry->ticks);
            writer_line(w, text);
        } else {
            snprintf(text, sizeof text, " @%" PRIu32, entry->ticks);
            writer_put(w, text);
        }
        return;
    case IO_REPLAY_EVENT: {
        const IO_replay_event_form *form = IO_replay_form_of_type(entry->event.type);
        int64_t n[3] = {0, 0, 0};
        IO_replay_event_numbers(entry->event, n);
        int at = snprintf(text, sizeof text, "%s", form->word);
        for (int i = 0; i < form->count; i++) {
            at += snprintf(text + at, sizeof text - (size_t)at, " %" PRId64, n[i]);
        }
        break;
    }
    case IO_REPLAY_NO_EVENT:
        snprintf(text, sizeof text, "none");
        break;
    case IO_REPLAY_MOUSE:
        snprintf(text, sizeof text, "mouse %d %d %d", (int)entry->buttons, (int)entry->x,
                 (int)entry->y);
        break;
    case IO_REPLAY_SIGNAL:
        snprintf(text, sizeof text, "signal %d", (int)entry->signal);
        break;
    case IO_REPLAY_END:
        // The end line needs the finished sum, so IO_record_commit writes it.
        return;
    }
    writer_line(w, text);
}

bool IO_record_commit(IO_record_writer *w) {
    if (w->out.file == NULL) {
        return false;
    }
    if (w->line_length > 0) {
        // Ends the open line so that "end" starts one of its own. This newline still counts in the
        // sum.
        writer_put(w, "\n");
    }
    // The check sum covers every byte before the end line.
    char text[64];
    // The sum is put into the text before writer_put adds the end line to it; the reader likewise
    // compares with the sum of the lines before.
    snprintf(text, sizeof text, "end %08" PRIx32 "\n", w->crc);
    writer_put(w, text);
    return util_replace_commit(&w->out);
}
