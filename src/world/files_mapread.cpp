// Level files, the reader: the binary image of one map, read field for
// field. A level file may come from anyone, so the reader trusts no size,
// length or count further than the rest of the file can hold, and a file
// that falls short loads nothing at all. It reads only what the header and
// the counts call for, so its memory follows what the level holds, never
// the size of the file; bytes after the last record are reported.
//
// map_load and the public readers below, which the team file and the level
// tool read around, go through one parser over a `map_source`, so every
// message and every bound check is the same either way. A stream that has
// fallen short is reported once: every value after that is simply missing.
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

#include "files.h"

static const char *const MAP_MODULE = "game.map";

map_file_problem_hook map_file_problem_reporter = NULL;

// Where the parser takes its bytes from. `size` and `at` are offsets in
// the file: its size when the reading began and how far it has got.
// `ended` is set by a read that found less than it asked for.
// map_load reads the file through a window of its own (the file is its
// own, so reading ahead does no harm): values then come from memory, a
// call to the system per window. The public readers read the caller's
// stream itself, which stays where the parser left it.
struct map_source {
    fileHandle file;
    uint64_t size;
    uint64_t at;
    uint64_t value_at; // where the value being read began
    bool ended;
    int32_t columns;       // of the level whose element block is read
    int32_t square;        // index of the square being read; -1 outside the block
    unsigned char *window; // NULL: read the stream itself
    size_t window_size, window_at, window_end;
    // The pool of the level map_load reads, which its records, lists, cells
    // and texts come from. NULL for the public readers (and without the
    // memory for a pool): every block is then one allocation of its own,
    // as the deleters expect.
    map_pool *pool;
};

// A stream positioned anywhere; for anything but a regular file nothing is
// left to read, which map_load refuses anyway.
static map_source stream_source(fileHandle in) {
    map_source source = {in, 0, 0, 0, false, 0, -1, NULL, 0, 0, 0, NULL};
    struct stat status;
    off_t position = ftello(in);
    if (fstat(fileno(in), &status) == 0 && S_ISREG(status.st_mode) && position >= 0 &&
        position <= status.st_size) {
        source.size = (uint64_t)status.st_size;
        source.at = source.value_at = (uint64_t)position;
    }
    return source;
}

// Asked before every value: the stream is this thread's alone, so its lock
// is not taken.
static bool source_ok(const map_source *in) {
    return !in->ended && !ferror_unlocked(in->file);
}

// Up to n bytes into `to`; how many there were.
static size_t source_read(map_source *in, void *to, size_t n) {
    in->value_at = in->at;
    size_t got = 0;
    if (in->window == NULL) {
        got = fread(to, 1, n, in->file);
    } else {
        while (got < n) {
            if (in->window_at == in->window_end) {
                in->window_at = 0;
                in->window_end = fread(in->window, 1, in->window_size, in->file);
                if (in->window_end == 0) {
                    break;
                }
            }
            size_t take = in->window_end - in->window_at;
            if (take > n - got) {
                take = n - got;
            }
            memcpy((unsigned char *)to + got, in->window + in->window_at, take);
            in->window_at += take;
            got += take;
        }
    }
    in->at += got;
    if (got < n) {
        in->ended = true;
    }
    return got;
}

static uint64_t bytes_left(const map_source *in) {
    return in->at < in->size ? in->size - in->at : 0;
}

// Every problem the reader finds goes through here: the log line, and the
// level tool's reporter with the place in the file.
static void reader_problem(const map_source *in, bool is_warning, const char *text) {
    if (is_warning) {
        warning(MAP_MODULE, text);
    } else {
        error(MAP_MODULE, text);
    }
    if (map_file_problem_reporter != NULL) {
        bool in_square = in->square >= 0 && in->columns > 0;
        map_file_problem_reporter(text, in->value_at, in_square ? in->square % in->columns : -1,
                                  in_square ? in->square / in->columns : -1);
    }
}

static void reader_problemf(const map_source *in, bool is_warning, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

static void reader_problemf(const map_source *in, bool is_warning, const char *format, ...) {
    char text[UTIL_TEXT_SIZE];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    reader_problem(in, is_warning, text);
}

// Inlined into every reader: a dense level is millions of values, and the
// call costs as much as the value.
static inline __attribute__((always_inline)) bool read_value(map_source *in, uint32_t *value) {
    *value = 0;
    if (!source_ok(in)) {
        return false;
    }
    if (in->window != NULL && in->window_end - in->window_at >= 4) {
        in->value_at = in->at;
        *value = map_file_value_of(in->window + in->window_at);
        in->window_at += 4;
        in->at += 4;
        return true;
    }
    unsigned char bytes[4];
    if (source_read(in, bytes, sizeof bytes) != sizeof bytes) {
        reader_problem(in, false, "write error");
        return false;
    }
    *value = map_file_value_of(bytes);
    return true;
}

static int32_t read_signed(map_source *in) {
    uint32_t value;
    read_value(in, &value);
    return (int32_t)value;
}

// Stops the reading of a damaged file: every later read finds the end and
// delivers nothing, so the readers above unwind without inventing data,
// and map_load sees the source fall short. A caller's stream is left at
// its end as well.
static void give_up(map_source *in) {
    in->ended = true;
    fseek(in->file, 0, SEEK_END);
    (void)fgetc(in->file);
}

// Whether `count` entries of at least `entry_bytes` each fit in the rest of
// the file; gives up on the file when they cannot.
static bool fits(map_source *in, uint64_t count, uint64_t entry_bytes, const char *what) {
    if (!source_ok(in)) {
        return false;
    }
    if (count * entry_bytes <= bytes_left(in)) {
        return true;
    }
    reader_problemf(in, false,
                    "%s of %llu does not fit in the rest of the file, map file is damaged", what,
                    (unsigned long long)count);
    give_up(in);
    return false;
}

// ---------------------------------------------------------------- blocks

// A zeroed block for the level being read; NULL without memory.
static void *level_block(map_source *in, size_t size) {
    return in->pool != NULL ? map_pool_alloc(in->pool, size) : calloc(1, size);
}

static void level_list_push(map_source *in, p_list thelist, void *entry) {
    if (in->pool != NULL) {
        list_push_cell(thelist, (p_cell)map_pool_alloc(in->pool, sizeof(cell)), entry);
    } else {
        list_push(thelist, entry);
    }
}

// -------------------------------------------------------------------- texts

// A text of the file as a new block, empty when its length was not read or
// does not fit. Without the memory for it the program stops with
// "cannot allocate buffer for <what> attribute '<field>'" (or without
// <what> when it is empty).
static char *read_text(map_source *in, const char *what, const char *field) {
    uint32_t length;
    read_value(in, &length);
    if (length > 0 && !fits(in, length, 1, "a text length")) {
        length = 0;
    }
    char *text = (char *)level_block(in, (size_t)length + 1);
    if (text == NULL) {
        if (what[0] != '\0') {
            fatalf(MAP_MODULE, "cannot allocate buffer for %s attribute '%s'", what, field);
        }
        fatalf(MAP_MODULE, "cannot allocate buffer for attribute '%s'", field);
    }
    if (length > 0 && source_read(in, text, length) != length) {
        reader_problem(in, false, "write error");
        memset(text, 0, (size_t)length + 1);
    }
    return text;
}

// -------------------------------------------------------------- the reader

// The fewest bytes a record of these fields takes in a file: one value per
// field (a list's count, a text's length).
static uint64_t fields_bytes(const map_field *fields) {
    uint64_t bytes = 0;
    for (const map_field *field = fields; field->kind != MAP_FIELD_END; field++) {
        bytes += 4;
    }
    return bytes;
}

// An element's: its kind word, then its fields.
static uint64_t element_bytes(map_element type) {
    uint64_t bytes = 4;
    if ((uint32_t)type < MAP_ELEMENT_COUNT) {
        bytes += fields_bytes(map_element_forms[type].fields);
    }
    return bytes;
}

// The values and texts of a record without lists into a zeroed record;
// `what` names the record in the line of a text that cannot be allocated.
static void read_fields(map_source *in, void *data, const map_field *fields, const char *what) {
    unsigned char *record = (unsigned char *)data;
    for (const map_field *field = fields; field->kind != MAP_FIELD_END; field++) {
        void *at = record + field->offset;
        if (field->kind == MAP_FIELD_TEXT) {
            // The message is formatted only if it is needed: a text per
            // item, and a dense level holds millions of items.
            char *text = read_text(in, what, field->name);
            memcpy(at, &text, sizeof text);
        } else {
            uint32_t value;
            read_value(in, &value);
            memcpy(at, &value, sizeof value);
        }
    }
}

struct list_texts {
    const char *null_address;
    const char *overload;
    const char *allocation;
    const char *mismatch;
};

// One of the three list readers: reads one entry into an empty pointer.
typedef void (*entry_reader)(map_source *in, map_element type, void **entry);

static void read_list(map_source *in, map_element type, p_list *target, const list_texts &texts,
                      uint64_t entry_bytes, entry_reader read_entry) {
    if (target == NULL) {
        fatal(MAP_MODULE, texts.null_address);
    }
    if (*target != NULL) {
        reader_problem(in, false, texts.overload);
        return;
    }
    p_list thelist = (p_list)level_block(in, sizeof(list));
    if (thelist == NULL) {
        fatal(MAP_MODULE, texts.allocation);
    }
    list_init(thelist);
    uint32_t count;
    if (read_value(in, &count) && fits(in, count, entry_bytes, "a list count")) {
        for (uint32_t entry_index = 0; entry_index < count; entry_index++) {
            void *entry = NULL;
            read_entry(in, type, &entry);
            if (entry == NULL) {
                // An entry that does not load leaves the rest of the list
                // out of step: the file is damaged from here on.
                if (source_ok(in)) {
                    reader_problem(in, false, "a list entry cannot be read, map file is damaged");
                    give_up(in);
                }
                break;
            }
            level_list_push(in, thelist, entry);
        }
    }
    if (thelist->size != count) {
        reader_problem(in, false, texts.mismatch);
    }
    *target = thelist;
}

static void load_item(map_source *in, p_map_item *data);
static void load_character(map_source *in, p_map_character *data);
static void load_element(map_source *in, map_element type, void **data);
static void load_element_list(map_source *in, map_element type, p_list *element_list);
static void load_item_list(map_source *in, p_list *item_list);

static void read_item_entry(map_source *in, map_element, void **entry) {
    p_map_item item = NULL;
    load_item(in, &item);
    *entry = item;
}

static void read_character_entry(map_source *in, map_element, void **entry) {
    p_map_character character = NULL;
    load_character(in, &character);
    *entry = character;
}

static void load_element(map_source *in, map_element type, void **data) {
    if (data == NULL) {
        fatal(MAP_MODULE, "attempting to load a NULL element");
    }
    if (*data != NULL) {
        reader_problem(in, false, "attempting to overload an element");
        return;
    }
    uint32_t kind;
    if (!read_value(in, &kind)) {
        return;
    }
    if (kind != (uint32_t)type) {
        reader_problem(in, false, "unexpected map element type, map file may be damaged");
        return;
    }
    if ((uint32_t)type >= MAP_ELEMENT_COUNT) {
        reader_problemf(in, false, "unexpected element %d to load", (int)type);
        return;
    }
    const map_element_form &form = map_element_forms[type];
    unsigned char *record = (unsigned char *)level_block(in, form.size);
    if (record == NULL) {
        fatalf(MAP_MODULE, "cannot allocate buffer for map element's '%s'", form.name);
    }
    for (const map_field *field = form.fields; field->kind != MAP_FIELD_END; field++) {
        void *at = record + field->offset;
        if (field->kind == MAP_FIELD_VALUE) {
            uint32_t value;
            read_value(in, &value);
            memcpy(at, &value, sizeof value);
        } else if (field->kind == MAP_FIELD_BUTTONS) {
            load_element_list(in, MAP_BUTTON, (p_list *)at);
        } else {
            load_item_list(in, (p_list *)at);
        }
    }
    *data = record;
}

static void load_element_list(map_source *in, map_element type, p_list *element_list) {
    static const list_texts texts = {"attempting to load a NULL element list",
                                     "attempting to overload an element list",
                                     "cannot allocate buffer for an element_list list structure",
                                     "list size doesn't match the number of elements loaded"};
    read_list(in, type, element_list, texts, element_bytes(type), load_element);
}

static void load_character(map_source *in, p_map_character *data) {
    if (data == NULL) {
        fatal(MAP_MODULE, "attempting to load a NULL character");
    }
    if (*data != NULL) {
        reader_problem(in, false, "attempting to overload a character structure");
        return;
    }
    p_map_character character = (p_map_character)level_block(in, sizeof(map_character));
    if (character == NULL) {
        fatal(MAP_MODULE, "cannot allocate buffer for a character structure");
    }
    read_fields(in, character, map_character_fields, "character");
    *data = character;
}

static void load_character_list(map_source *in, p_list *character_list) {
    static const list_texts texts = {"attempting to load a NULL character list",
                                     "attempting to overload a character list",
                                     "cannot allocate buffer for a character list structure",
                                     "list size doesn't match the number of characters loaded"};
    read_list(in, MAP_GROUND, character_list, texts, fields_bytes(map_character_fields),
              read_character_entry);
}

static void load_item(map_source *in, p_map_item *data) {
    if (data == NULL) {
        fatal(MAP_MODULE, "attempting to load a NULL item");
    }
    if (*data != NULL) {
        reader_problem(in, false, "attempting to overload an item structure");
        return;
    }
    p_map_item item = (p_map_item)level_block(in, sizeof(map_item));
    if (item == NULL) {
        fatal(MAP_MODULE, "cannot allocate buffer for an item structure");
    }
    read_fields(in, item, map_item_fields, "item");
    *data = item;
}

static void load_item_list(map_source *in, p_list *item_list) {
    static const list_texts texts = {"attempting to load a NULL item list",
                                     "attempting to overload an item list",
                                     "cannot allocate buffer for an item list structure",
                                     "list size doesn't match the number of items loaded"};
    read_list(in, MAP_GROUND, item_list, texts, fields_bytes(map_item_fields), read_item_entry);
}

// The tile block in one read, each value then put in the host's order.
static void read_tiles(map_source *in, map_element *tiles, int32_t count) {
    size_t bytes = (size_t)count * 4;
    unsigned char *raw = (unsigned char *)tiles;
    if (source_read(in, raw, bytes) != bytes) {
        reader_problem(in, false, "write error");
        memset(raw, 0, bytes);
        return;
    }
    for (int32_t index = 0; index < count; index++) {
        tiles[index] = (map_element)map_file_value_of(raw + (size_t)index * 4);
    }
}

// The grid of the header: both sides positive, and room left in the file
// for every square's tile kind and presence flag.
static bool read_grid(map_source *in, p_map level) {
    if (!source_ok(in)) {
        return false;
    }
    if (level->xsize > 0 && level->ysize > 0) {
        uint64_t squares = (uint64_t)level->xsize * (uint64_t)level->ysize;
        if (squares <= INT32_MAX && squares * 8 <= bytes_left(in)) {
            return true;
        }
    }
    reader_problemf(in, false, "map size %d x %d does not fit in the file, map file is damaged",
                    (int)level->xsize, (int)level->ysize);
    return false;
}

// The public readers: the same parser on the stream, which stays where
// the parser left it.
void map_load_element(fileHandle in, map_element type, ptr *data) {
    map_source source = stream_source(in);
    load_element(&source, type, data);
}

void map_load_element_list(fileHandle in, map_element type, p_list *element_list) {
    map_source source = stream_source(in);
    load_element_list(&source, type, element_list);
}

void map_load_character(fileHandle in, p_map_character *data) {
    map_source source = stream_source(in);
    load_character(&source, data);
}

void map_load_character_list(fileHandle in, p_list *character_list) {
    map_source source = stream_source(in);
    load_character_list(&source, character_list);
}

void map_load_item(fileHandle in, p_map_item *data) {
    map_source source = stream_source(in);
    load_item(&source, data);
}

void map_load_item_list(fileHandle in, p_list *item_list) {
    map_source source = stream_source(in);
    load_item_list(&source, item_list);
}

// The values no rule can take, which would stop the game or never let a
// door rest: the map is damaged. Checked as each is read, so the message
// and the reporter name the place. The start counts only on level 0,
// where every game begins: the party comes to level 1 by stairs and pits
// alone, onto the squares they name.
static bool start_is_sound(map_source *in, const map *level) {
    if (!map_contains(level, level->initial_x, level->initial_y)) {
        reader_problemf(in, false,
                        "start square (%d,%d) lies outside the map (columns 0 to %d, rows 0 to "
                        "%d), map file is damaged",
                        (int)level->initial_x, (int)level->initial_y, (int)level->xsize - 1,
                        (int)level->ysize - 1);
        return false;
    }
    if ((uint32_t)level->initial_facing > (uint32_t)CFACING_WEST) {
        in->value_at += 8;
        reader_problemf(in, false, "start facing %d is not a compass facing, map file is damaged",
                        (int)level->initial_facing);
        return false;
    }
    return true;
}

static bool door_is_sound(map_source *in, const map_door *door, int32_t x, int32_t y) {
    if ((uint32_t)door->stage > (uint32_t)DOOR_BROKEN) {
        reader_problemf(in, false, "door at (%d,%d) has stage %d, map file is damaged", (int)x,
                        (int)y, (int)door->stage);
        return false;
    }
    if ((uint32_t)door->motion > (uint32_t)DMOTION_CLOSING) {
        reader_problemf(in, false, "door at (%d,%d) has motion %d, map file is damaged", (int)x,
                        (int)y, (int)door->motion);
        return false;
    }
    return true;
}

// The level of a file into `level`, which is in its slot already; the
// start is checked when a game begins on it (`start_played`).
static void load_level(map_source *in, p_map level, bool start_played) {
    // The name is a block of its own, whatever the pool.
    map_pool *pool = in->pool;
    in->pool = NULL;
    level->name = read_text(in, "", "name");
    in->pool = pool;
    // Where the values after the name begin, for the place of a problem.
    const uint64_t values_at = in->at;
    level->level = read_signed(in);
    level->xsize = read_signed(in);
    level->ysize = read_signed(in);
    level->initial_x = read_signed(in);
    level->initial_y = read_signed(in);
    level->initial_facing = (character_facing)read_signed(in);
    if (!source_ok(in)) {
        return;
    }
    in->value_at = values_at + 4;
    if (!read_grid(in, level)) {
        return;
    }
    in->value_at = values_at + 12;
    if (start_played && !start_is_sound(in, level)) {
        give_up(in);
        return;
    }
    int32_t count = level->xsize * level->ysize;
    level->tiles = (map_element *)malloc(sizeof(map_element) * (size_t)count);
    if (level->tiles == NULL) {
        fatal(MAP_MODULE, "cannot allocate buffer for attribute 'tile'");
    }
    read_tiles(in, level->tiles, count);
    level->elements = (void **)calloc((size_t)count, sizeof(void *));
    if (level->elements == NULL) {
        fatal(MAP_MODULE, "cannot allocate buffer for attribute 'elements'");
    }
    in->columns = level->xsize;
    for (int32_t index = 0; index < count && source_ok(in); index++) {
        in->square = index;
        uint32_t present;
        read_value(in, &present);
        if (present == 1) {
            load_element(in, level->tiles[index], &level->elements[index]);
        }
        const void *element = level->elements[index];
        if (level->tiles[index] == MAP_DOOR && element != NULL &&
            !door_is_sound(in, (const map_door *)element, index % level->xsize,
                           index / level->xsize)) {
            give_up(in);
        }
    }
    in->square = -1;
    load_character_list(in, &level->characters);
}

bool map_load(const char *datafile, int32_t map_index) {
    infof(MAP_MODULE, "loading map #%d..", (int)map_index);
    if (map_index < 0 || map_index >= MAPS_COUNT) {
        errorf(MAP_MODULE, "cannot load a map into slot #%d", (int)map_index);
        return false;
    }
    map_delete(map_index);
    const char *shown = datafile != NULL ? datafile : "(null)";
    bool not_regular = false;
    fileHandle in = util_open_regular(datafile, &not_regular);
    if (in == NULL) {
        errorf(MAP_MODULE, "cannot load map from file %s%s", shown,
               not_regular ? ": not a regular file" : "");
        return false;
    }
    // The window is the only buffer: the stream's own would copy twice.
    setvbuf(in, NULL, _IONBF, 0);
    unsigned char window[64 * 1024];
    p_map level = (p_map)calloc(1, sizeof(map));
    if (level == NULL) {
        fatal(MAP_MODULE, "cannot allocate main buffer");
    }
    // In its slot from the start, so that a damaged file is freed by the
    // one deleter.
    maps_table[map_index] = level;
    map_source source = stream_source(in);
    source.window = window;
    source.window_size = sizeof window;
    // The level's blocks come from a pool of its own; without one (no
    // memory for it) they are allocated one by one.
    level->pool = map_pool_new();
    source.pool = level->pool;
    load_level(&source, level, map_index == 0);
    bool complete = source_ok(&source) && level->characters != NULL;
    if (complete && source.at < source.size) {
        source.value_at = source.at;
        // Kept loadable: a file may carry more than this reader knows of.
        reader_problemf(&source, true, "map file %s has %llu bytes after its last record", shown,
                        (unsigned long long)(source.size - source.at));
    }
    fclose(in);
    if (!complete) {
        errorf(MAP_MODULE, "map file %s is damaged, nothing loaded", shown);
        map_delete(map_index);
        return false;
    }
    info(MAP_MODULE, "map loaded");
    return true;
}
