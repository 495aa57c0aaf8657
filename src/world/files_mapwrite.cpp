// Level files, the writer: the binary image of one map, field for field,
// in the order of the element layouts (map_element_forms).
#include <cstring>

#include "files.h"

static const char *const MAP_MODULE = "game.map";

// Writes a byte count and then the bytes without the closing NUL, so a reader depends on the
// count. NULL and "" both come out as a bare 0; "abc" takes 7 bytes, 3 as a 32-bit value and then
// three characters.
static void write_text(fileHandle out, const char *text) {
    size_t length = text != NULL ? strlen(text) : 0;
    map_file_write_value(out, (uint32_t)length);
    // The short write also sets the stream's error flag, which map_file_close_written tests, so
    // the save is still reported as failed.
    if (length > 0 && fwrite(text, 1, length, out) != length) {
        error(MAP_MODULE, "write error");
    }
}

// One of the three list writers: the count, then every entry there is.
typedef void (*entry_writer)(fileHandle out, map_element type, const void *entry);

static void write_list(fileHandle out, map_element type, const list *thelist,
                       entry_writer write_entry, const char *mismatch) {
    // The count goes out before the walk and comes from the list's own size field; a NULL list is
    // written like an empty one.
    map_file_write_value(out, thelist != NULL ? thelist->size : 0);
    if (thelist == NULL) {
        return;
    }
    uint32_t written = 0;
    for (const cell *thecell = thelist->head; thecell != NULL; thecell = thecell->next) {
        // A cell without content writes nothing and isn't counted, so it shows up in the
        // comparison after the loop.
        if (thecell->content != NULL) {
            write_entry(out, type, thecell->content);
            written++;
        }
    }
    if (written != thelist->size) {
        error(MAP_MODULE, mismatch);
    }
}

// Fits map_save_item to entry_writer; the kind stays unnamed because an item's layout doesn't
// depend on it.
static void write_item_entry(fileHandle out, map_element, const void *entry) {
    map_save_item(out, (const map_item *)entry);
}

static void write_character_entry(fileHandle out, map_element, const void *entry) {
    map_save_character(out, (const map_character *)entry);
}

// Has the signature of entry_writer, so write_list can call it for buttons. That recursion ends
// there, since a map_button holds no lists.
void map_save_element(fileHandle out, map_element type, const void *data) {
    if (data == NULL) {
        error(MAP_MODULE, "attempting to save a NULL element structure");
        return;
    }
    map_file_write_value(out, (uint32_t)type);
    // The unsigned cast catches negative kinds too: -1 becomes 4294967295. Past this check the
    // kind is a valid index into map_element_forms.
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
            // Copies the list pointer held in the record, not the list.
            memcpy(&thelist, at, sizeof thelist);
            if (field->kind == MAP_FIELD_BUTTONS) {
                map_save_element_list(out, MAP_BUTTON, thelist);
            } else {
                // Every kind other than a value or buttons lands here, so an element form must not
                // contain MAP_FIELD_TEXT.
                map_save_item_list(out, thelist);
            }
        }
    }
}

void map_save_element_list(fileHandle out, map_element type, const list *element_list) {
    write_list(out, type, element_list, map_save_element,
               "list size doesn't match the number of elements saved");
}

// The values and texts of a record without lists, field by field.
static void write_fields(fileHandle out, const void *data, const map_field *fields) {
    const unsigned char *record = (const unsigned char *)data;
    for (const map_field *field = fields; field->kind != MAP_FIELD_END; field++) {
        const void *at = record + field->offset;
        if (field->kind == MAP_FIELD_TEXT) {
            const char *text;
            memcpy(&text, at, sizeof text);
            write_text(out, text);
        } else {
            // Anything but a text is taken as 32 bits, so the tables passed here must not name
            // list fields.
            uint32_t value;
            memcpy(&value, at, sizeof value);
            map_file_write_value(out, value);
        }
    }
}

void map_save_character(fileHandle out, const map_character *data) {
    if (data == NULL) {
        error(MAP_MODULE, "attempting to save a NULL character structure");
        return;
    }
    write_fields(out, data, map_character_fields);
}

void map_save_character_list(fileHandle out, const list *character_list) {
    // MAP_GROUND only fills the parameter; write_character_entry ignores it.
    write_list(out, MAP_GROUND, character_list, write_character_entry,
               "list size doesn't match the number of characters saved");
}

void map_save_item(fileHandle out, const map_item *data) {
    if (data == NULL) {
        error(MAP_MODULE, "attempting to save a NULL item structure");
        return;
    }
    write_fields(out, data, map_item_fields);
}

void map_save_item_list(fileHandle out, const list *item_list) {
    write_list(out, MAP_GROUND, item_list, write_item_entry,
               "list size doesn't match the number of items saved");
}

void map_save(const char *datafile, int32_t map_index) {
    map_save_written(datafile, map_index);
}

bool map_save_written(const char *datafile, int32_t map_index) {
    infof(MAP_MODULE, "saving map #%d..", (int)map_index);
    // The range is tested before the table is indexed, and the code below counts on fatal not
    // returning.
    if (map_index < 0 || map_index >= MAPS_COUNT || maps_table[map_index] == NULL) {
        fatal(MAP_MODULE, "attempting to save a NULL map");
    }
    const map *level = maps_table[map_index];
    util_replacement written;
    if (!map_file_create(&written, datafile, MAP_MODULE, "map")) {
        return false;
    }
    fileHandle out = written.file;
    write_text(out, level->name);
    map_file_write_value(out, (uint32_t)level->level);
    map_file_write_value(out, (uint32_t)level->xsize);
    map_file_write_value(out, (uint32_t)level->ysize);
    map_file_write_value(out, (uint32_t)level->initial_x);
    map_file_write_value(out, (uint32_t)level->initial_y);
    map_file_write_value(out, (uint32_t)level->initial_facing);
    // A map that cannot be written whole is not written at all: the file
    // keeps what it held.
    if (level->tiles == NULL) {
        error(MAP_MODULE, "can't save: map has no tiles");
        util_replace_abandon(&written);
        return false;
    }
    // Both sizes are tested because two negative ones would give a positive product: -2 * -3 is 6.
    // A 3 by 2 map gives 6 squares, written row by row.
    int32_t count = level->xsize > 0 && level->ysize > 0 ? level->xsize * level->ysize : 0;
    for (int32_t index = 0; index < count; index++) {
        map_file_write_value(out, (uint32_t)level->tiles[index]);
    }
    if (level->elements == NULL) {
        error(MAP_MODULE, "can't save: map has no elements");
        util_replace_abandon(&written);
        return false;
    }
    for (int32_t index = 0; index < count; index++) {
        const void *element = level->elements[index];
        // One flag per square: a square without a record is just a 0, otherwise a 1 is followed by
        // the kind and the fields.
        map_file_write_value(out, element != NULL ? 1 : 0);
        if (element != NULL) {
            // The element pointer carries no type, so tiles[index] must match the record stored at
            // the same index.
            map_save_element(out, level->tiles[index], element);
        }
    }
    map_save_character_list(out, level->characters);
    // Results of the single writes above are not looked at; the stream's error flag and the commit
    // decide here whether the save succeeded.
    if (!map_file_close_written(&written)) {
        return false;
    }
    info(MAP_MODULE, "map saved");
    return true;
}
