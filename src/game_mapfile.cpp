// Level files: the binary image of one map, written and read field for
// field. A level file may come from anyone, so the reader trusts no size,
// length or count further than the rest of the file can hold, and a file
// that falls short loads nothing at all.
//
// map_load reads the whole file in one call and parses it from memory; the
// public readers below take a stream, which the team file and the level
// tool read around them. Both go through one parser over a `map_source`,
// so every message and every bound check is the same either way.
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

#include "game.h"

static const char *const MAP_MODULE = "game.map";

// ------------------------------------------------------------ 32-bit values

bool map_file_write_value(FILE *out, uint32_t value) {
    const unsigned char bytes[4] = {
        (unsigned char)(value & 0xFF), (unsigned char)(value >> 8 & 0xFF),
        (unsigned char)(value >> 16 & 0xFF), (unsigned char)(value >> 24 & 0xFF)};
    if (fwrite(bytes, 1, sizeof bytes, out) != sizeof bytes) {
        error(MAP_MODULE, "write error");
        return false;
    }
    return true;
}

// Where the parser takes its bytes from: a stream, or a whole file in
// memory. `ended` is the memory's end-of-file: set by a read that asked
// for more than was left, as a stream's is.
struct map_source {
    FILE *file; // NULL: `bytes`
    const unsigned char *bytes;
    uint64_t size;
    uint64_t at;
    bool ended;
};

static map_source stream_source(FILE *in) {
    return map_source{in, NULL, 0, 0, false};
}

static bool source_ok(const map_source *in) {
    return in->file != NULL ? !feof(in->file) && !ferror(in->file) : !in->ended;
}

// Up to n bytes into `to`; how many there were.
static size_t source_read(map_source *in, void *to, size_t n) {
    if (in->file != NULL) {
        return fread(to, 1, n, in->file);
    }
    const uint64_t left = in->size - in->at;
    if (n > left) {
        n = (size_t)left;
        in->ended = true;
    }
    memcpy(to, in->bytes + in->at, n);
    in->at += n;
    return n;
}

static bool read_value(map_source *in, uint32_t *value) {
    *value = 0;
    // A stream that has already fallen short was reported once; every
    // value after that is simply missing.
    if (!source_ok(in)) {
        return false;
    }
    unsigned char bytes[4];
    if (source_read(in, bytes, sizeof bytes) != sizeof bytes) {
        error(MAP_MODULE, "write error");
        return false;
    }
    *value = (uint32_t)bytes[0] | (uint32_t)bytes[1] << 8 | (uint32_t)bytes[2] << 16 |
             (uint32_t)bytes[3] << 24;
    return true;
}

bool map_file_read_value(FILE *in, uint32_t *value) {
    map_source source = stream_source(in);
    return read_value(&source, value);
}

static int32_t read_signed(map_source *in) {
    uint32_t value;
    read_value(in, &value);
    return (int32_t)value;
}

// What is left to read; for a stream 0 for anything but a regular file,
// which map_load refuses anyway.
static uint64_t bytes_left(const map_source *in) {
    if (in->file == NULL) {
        return in->size - in->at;
    }
    struct stat status;
    if (fstat(fileno(in->file), &status) != 0 || !S_ISREG(status.st_mode)) {
        return 0;
    }
    off_t position = ftello(in->file);
    if (position < 0 || position >= status.st_size) {
        return 0;
    }
    return (uint64_t)(status.st_size - position);
}

// Stops the reading of a damaged file: every later read finds the end and
// delivers nothing, so the readers above unwind without inventing data,
// and map_load sees the stream fall short.
static void give_up(map_source *in) {
    if (in->file != NULL) {
        fseek(in->file, 0, SEEK_END);
        (void)fgetc(in->file);
    } else {
        in->at = in->size;
        in->ended = true;
    }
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
    errorf(MAP_MODULE, "%s of %llu does not fit in the rest of the file, map file is damaged", what,
           (unsigned long long)count);
    give_up(in);
    return false;
}

// ---------------------------------------------------------------- blocks

// While map_load reads a level: the pool its records, lists, cells and
// texts come from. NULL otherwise (and without the memory for a pool):
// every block is then one allocation of its own, as the deleters expect.
static map_pool *loading_pool = NULL;

// A zeroed block for the level being read; NULL without memory.
static void *level_block(size_t size) {
    return loading_pool != NULL ? map_pool_alloc(loading_pool, size) : calloc(1, size);
}

static void level_list_push(p_list thelist, void *entry) {
    if (loading_pool != NULL) {
        list_push_cell(thelist, (p_cell)map_pool_alloc(loading_pool, sizeof(cell)), entry);
    } else {
        list_push(thelist, entry);
    }
}

// -------------------------------------------------------------------- texts

static void write_text(FILE *out, const char *text) {
    size_t length = text != NULL ? strlen(text) : 0;
    map_file_write_value(out, (uint32_t)length);
    if (length > 0 && fwrite(text, 1, length, out) != length) {
        error(MAP_MODULE, "write error");
    }
}

// A text of the file as a new block, empty when its length was not read or
// does not fit.
static char *read_text(map_source *in, const char *allocation_failure) {
    uint32_t length;
    read_value(in, &length);
    if (length > 0 && !fits(in, length, 1, "a text length")) {
        length = 0;
    }
    char *text = (char *)level_block((size_t)length + 1);
    if (text == NULL) {
        fatal(MAP_MODULE, allocation_failure);
    }
    if (length > 0 && source_read(in, text, length) != length) {
        error(MAP_MODULE, "write error");
        memset(text, 0, (size_t)length + 1);
    }
    return text;
}

// -------------------------------------------------------------- the writer

// One of the three list writers: the count, then every entry there is.
typedef void (*entry_writer)(FILE *out, map_element type, const void *entry);

static void write_list(FILE *out, map_element type, const list *thelist, entry_writer write_entry,
                       const char *mismatch) {
    map_file_write_value(out, thelist != NULL ? thelist->size : 0);
    if (thelist == NULL) {
        return;
    }
    uint32_t written = 0;
    for (const cell *thecell = thelist->head; thecell != NULL; thecell = thecell->next) {
        if (thecell->content != NULL) {
            write_entry(out, type, thecell->content);
            written++;
        }
    }
    if (written != thelist->size) {
        error(MAP_MODULE, mismatch);
    }
}

static void write_item_entry(FILE *out, map_element, const void *entry) {
    map_save_item(out, (const map_item *)entry);
}

static void write_character_entry(FILE *out, map_element, const void *entry) {
    map_save_character(out, (const map_character *)entry);
}

void map_save_element(FILE *out, map_element type, const void *data) {
    if (data == NULL) {
        error(MAP_MODULE, "attempting to save a NULL element structure");
        return;
    }
    map_file_write_value(out, (uint32_t)type);
    if ((uint32_t)type >= MAP_ELEMENT_COUNT) {
        warningf(MAP_MODULE, "unexpected element %d to save", (int)type);
        return;
    }
    const unsigned char *record = (const unsigned char *)data;
    for (const map_field *field = map_element_forms[type].fields; field->kind != MAP_FIELD_END;
         field++) {
        const void *at = record + field->offset;
        if (field->kind == MAP_FIELD_VALUE) {
            uint32_t value;
            memcpy(&value, at, sizeof value);
            map_file_write_value(out, value);
        } else {
            const list *thelist;
            memcpy(&thelist, at, sizeof thelist);
            if (field->kind == MAP_FIELD_BUTTONS) {
                map_save_element_list(out, MAP_BUTTON, thelist);
            } else {
                map_save_item_list(out, thelist);
            }
        }
    }
}

void map_save_element_list(FILE *out, map_element type, const list *element_list) {
    write_list(out, type, element_list, map_save_element,
               "list size doesn't match the number of elements saved");
}

void map_save_character(FILE *out, const map_character *data) {
    if (data == NULL) {
        error(MAP_MODULE, "attempting to save a NULL character structure");
        return;
    }
    map_file_write_value(out, data->UID);
    map_file_write_value(out, (uint32_t)data->type);
    write_text(out, data->name);
}

void map_save_character_list(FILE *out, const list *character_list) {
    write_list(out, MAP_GROUND, character_list, write_character_entry,
               "list size doesn't match the number of characters saved");
}

void map_save_item(FILE *out, const map_item *data) {
    if (data == NULL) {
        error(MAP_MODULE, "attempting to save a NULL item structure");
        return;
    }
    map_file_write_value(out, data->UID);
    map_file_write_value(out, (uint32_t)data->type);
    write_text(out, data->name);
    map_file_write_value(out, (uint32_t)data->weight);
}

void map_save_item_list(FILE *out, const list *item_list) {
    write_list(out, MAP_GROUND, item_list, write_item_entry,
               "list size doesn't match the number of items saved");
}

bool map_file_close_written(FILE *out) {
    bool written = !ferror(out);
    if (fclose(out) != 0 && written) {
        error(MAP_MODULE, "write error");
        written = false;
    }
    return written;
}

void map_save(const char *datafile, int32_t map_index) {
    infof(MAP_MODULE, "saving map #%d..", (int)map_index);
    if (map_index < 0 || map_index >= MAPS_COUNT || maps_table[map_index] == NULL) {
        fatal(MAP_MODULE, "attempting to save a NULL map");
    }
    const map *level = maps_table[map_index];
    FILE *out = datafile != NULL ? fopen(datafile, "wb") : NULL;
    if (out == NULL) {
        errorf(MAP_MODULE, "cannot save map to file %s", datafile != NULL ? datafile : "(null)");
        return;
    }
    write_text(out, level->name);
    map_file_write_value(out, (uint32_t)level->level);
    map_file_write_value(out, (uint32_t)level->xsize);
    map_file_write_value(out, (uint32_t)level->ysize);
    map_file_write_value(out, (uint32_t)level->initial_x);
    map_file_write_value(out, (uint32_t)level->initial_y);
    map_file_write_value(out, (uint32_t)level->initial_facing);
    if (level->tiles == NULL) {
        error(MAP_MODULE, "can't save: map has no tiles");
        map_file_close_written(out);
        return;
    }
    int32_t count = level->xsize > 0 && level->ysize > 0 ? level->xsize * level->ysize : 0;
    for (int32_t index = 0; index < count; index++) {
        map_file_write_value(out, (uint32_t)level->tiles[index]);
    }
    if (level->elements == NULL) {
        error(MAP_MODULE, "can't save: map has no elements");
        map_file_close_written(out);
        return;
    }
    for (int32_t index = 0; index < count; index++) {
        const void *element = level->elements[index];
        map_file_write_value(out, element != NULL ? 1 : 0);
        if (element != NULL) {
            map_save_element(out, level->tiles[index], element);
        }
    }
    map_save_character_list(out, level->characters);
    if (map_file_close_written(out)) {
        info(MAP_MODULE, "map saved");
    }
}

// -------------------------------------------------------------- the reader

// The fewest bytes an element of a kind takes in a file: its kind word and
// one value per field (a list's count).
static uint64_t element_bytes(map_element type) {
    uint64_t bytes = 4;
    if ((uint32_t)type < MAP_ELEMENT_COUNT) {
        for (const map_field *field = map_element_forms[type].fields; field->kind != MAP_FIELD_END;
             field++) {
            bytes += 4;
        }
    }
    return bytes;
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
        error(MAP_MODULE, texts.overload);
        return;
    }
    p_list thelist = (p_list)level_block(sizeof(list));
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
                    error(MAP_MODULE, "a list entry cannot be read, map file is damaged");
                    give_up(in);
                }
                break;
            }
            level_list_push(thelist, entry);
        }
    }
    if (thelist->size != count) {
        error(MAP_MODULE, texts.mismatch);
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
        error(MAP_MODULE, "attempting to overload an element");
        return;
    }
    uint32_t kind;
    if (!read_value(in, &kind)) {
        return;
    }
    if (kind != (uint32_t)type) {
        error(MAP_MODULE, "unexpected map element type, map file may be damaged");
        return;
    }
    if ((uint32_t)type >= MAP_ELEMENT_COUNT) {
        errorf(MAP_MODULE, "unexpected element %d to load", (int)type);
        return;
    }
    const map_element_form &form = map_element_forms[type];
    unsigned char *record = (unsigned char *)level_block(form.size);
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
        error(MAP_MODULE, "attempting to overload a character structure");
        return;
    }
    p_map_character character = (p_map_character)level_block(sizeof(map_character));
    if (character == NULL) {
        fatal(MAP_MODULE, "cannot allocate buffer for a character structure");
    }
    read_value(in, &character->UID);
    character->type = (gfx_item)read_signed(in);
    character->name = read_text(in, "cannot allocate buffer for character attribute 'name'");
    *data = character;
}

static void load_character_list(map_source *in, p_list *character_list) {
    static const list_texts texts = {"attempting to load a NULL character list",
                                     "attempting to overload a character list",
                                     "cannot allocate buffer for a character list structure",
                                     "list size doesn't match the number of characters loaded"};
    // UID, type and the name's length.
    read_list(in, MAP_GROUND, character_list, texts, 12, read_character_entry);
}

static void load_item(map_source *in, p_map_item *data) {
    if (data == NULL) {
        fatal(MAP_MODULE, "attempting to load a NULL item");
    }
    if (*data != NULL) {
        error(MAP_MODULE, "attempting to overload an item structure");
        return;
    }
    p_map_item item = (p_map_item)level_block(sizeof(map_item));
    if (item == NULL) {
        fatal(MAP_MODULE, "cannot allocate buffer for an item structure");
    }
    read_value(in, &item->UID);
    item->type = (gfx_item)read_signed(in);
    item->name = read_text(in, "cannot allocate buffer for item attribute 'name'");
    item->weight = read_signed(in);
    *data = item;
}

static void load_item_list(map_source *in, p_list *item_list) {
    static const list_texts texts = {"attempting to load a NULL item list",
                                     "attempting to overload an item list",
                                     "cannot allocate buffer for an item list structure",
                                     "list size doesn't match the number of items loaded"};
    // UID, type, the name's length and weight.
    read_list(in, MAP_GROUND, item_list, texts, 16, read_item_entry);
}

// The tile block in one read, each value then put in the host's order.
static void read_tiles(map_source *in, map_element *tiles, int32_t count) {
    size_t bytes = (size_t)count * 4;
    unsigned char *raw = (unsigned char *)tiles;
    if (source_read(in, raw, bytes) != bytes) {
        error(MAP_MODULE, "write error");
        memset(raw, 0, bytes);
        return;
    }
    for (int32_t index = 0; index < count; index++) {
        const unsigned char *at = raw + (size_t)index * 4;
        uint32_t value =
            (uint32_t)at[0] | (uint32_t)at[1] << 8 | (uint32_t)at[2] << 16 | (uint32_t)at[3] << 24;
        tiles[index] = (map_element)value;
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
    errorf(MAP_MODULE, "map size %d x %d does not fit in the file, map file is damaged",
           (int)level->xsize, (int)level->ysize);
    return false;
}

// The public readers: the same parser on the stream, which stays where
// the parser left it.
void map_load_element(FILE *in, map_element type, void **data) {
    map_source source = stream_source(in);
    load_element(&source, type, data);
}

void map_load_element_list(FILE *in, map_element type, p_list *element_list) {
    map_source source = stream_source(in);
    load_element_list(&source, type, element_list);
}

void map_load_character(FILE *in, p_map_character *data) {
    map_source source = stream_source(in);
    load_character(&source, data);
}

void map_load_character_list(FILE *in, p_list *character_list) {
    map_source source = stream_source(in);
    load_character_list(&source, character_list);
}

void map_load_item(FILE *in, p_map_item *data) {
    map_source source = stream_source(in);
    load_item(&source, data);
}

void map_load_item_list(FILE *in, p_list *item_list) {
    map_source source = stream_source(in);
    load_item_list(&source, item_list);
}

// The level of a file in the slot; `in` holds the whole file or streams it.
static void load_level(map_source *in, p_map level) {
    // The name is a block of its own, whatever the pool.
    map_pool *pool = loading_pool;
    loading_pool = NULL;
    level->name = read_text(in, "cannot allocate buffer for attribute 'name'");
    loading_pool = pool;
    level->level = read_signed(in);
    level->xsize = read_signed(in);
    level->ysize = read_signed(in);
    level->initial_x = read_signed(in);
    level->initial_y = read_signed(in);
    level->initial_facing = (character_facing)read_signed(in);
    if (!read_grid(in, level)) {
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
    for (int32_t index = 0; index < count && source_ok(in); index++) {
        uint32_t present;
        read_value(in, &present);
        if (present == 1) {
            load_element(in, level->tiles[index], &level->elements[index]);
        }
    }
    load_character_list(in, &level->characters);
}

void map_load(const char *datafile, int32_t map_index) {
    infof(MAP_MODULE, "loading map #%d..", (int)map_index);
    if (map_index < 0 || map_index >= MAPS_COUNT) {
        errorf(MAP_MODULE, "cannot load a map into slot #%d", (int)map_index);
        return;
    }
    map_delete(map_index);
    const char *shown = datafile != NULL ? datafile : "(null)";
    FILE *in = datafile != NULL ? fopen(datafile, "rb") : NULL;
    if (in == NULL) {
        errorf(MAP_MODULE, "cannot load map from file %s", shown);
        return;
    }
    struct stat status;
    if (fstat(fileno(in), &status) != 0 || !S_ISREG(status.st_mode)) {
        errorf(MAP_MODULE, "cannot load map from file %s: not a regular file", shown);
        fclose(in);
        return;
    }
    p_map level = (p_map)calloc(1, sizeof(map));
    if (level == NULL) {
        fatal(MAP_MODULE, "cannot allocate main buffer");
    }
    // In its slot from the start, so that a damaged file is freed by the
    // one deleter.
    maps_table[map_index] = level;
    // The whole file in one read: a value at a time through the stream
    // costs a call per value and a size query per list. Without the
    // memory for it, the stream is read as it is.
    map_source source = stream_source(in);
    const uint64_t size = (uint64_t)status.st_size;
    unsigned char *bytes = size <= SIZE_MAX ? (unsigned char *)malloc(size > 0 ? size : 1) : NULL;
    if (bytes != NULL) {
        // A file cut while it is read is parsed as far as it came.
        source = map_source{NULL, bytes, fread(bytes, 1, size, in), 0, false};
        fclose(in);
        in = NULL;
    }
    // The level's blocks come from a pool of its own; without one (no
    // memory for it) they are allocated one by one.
    loading_pool = map_pool_new();
    if (loading_pool != NULL && !map_pool_attach(level, loading_pool)) {
        map_pool_free(&loading_pool);
    }
    load_level(&source, level);
    loading_pool = NULL;
    bool complete = source_ok(&source) && level->characters != NULL;
    free(bytes);
    if (in != NULL) {
        fclose(in);
    }
    if (!complete) {
        errorf(MAP_MODULE, "map file %s is damaged, nothing loaded", shown);
        map_delete(map_index);
        return;
    }
    info(MAP_MODULE, "map loaded");
}
