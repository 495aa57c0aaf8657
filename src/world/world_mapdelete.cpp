// Level teardown: a map read from a file owns a tree of records and lists,
// freed here leaf first. Every deleter takes the address of the pointer it
// frees and leaves it null; a missing pointer is reported, never fatal.
#include <cstdlib>

#include "world.h"

static const char *const MAP_MODULE = "game.map";

void map_delete(int32_t map_index) {
    if (map_index < 0 || map_index >= MAPS_COUNT || maps_table[map_index] == NULL) {
        return;
    }
    p_map level = maps_table[map_index];
    xfree(&level->name);
    if (level->pool != NULL) {
        // Every record, list, cell and text of the level lies in its pool,
        // which goes back at once; the reader never leaves a record with a
        // missing list or an unknown kind, so the walk would report
        // nothing either.
        level->characters = NULL;
        map_pool_free(&level->pool);
        xfree(&level->elements);
        xfree(&level->tiles);
        xfree(&maps_table[map_index]);
        return;
    }
    // A map that a damaged file left half built may lack its arrays or its
    // characters; it goes through here all the same.
    if (level->elements != NULL) {
        int32_t count = level->xsize * level->ysize;
        for (int32_t index = 0; index < count; index++) {
            if (level->elements[index] != NULL) {
                map_delete_element(level->tiles[index], &level->elements[index]);
            }
        }
    }
    xfree(&level->elements);
    xfree(&level->tiles);
    if (level->characters != NULL) {
        map_delete_character_list(&level->characters);
    }
    xfree(&maps_table[map_index]);
}

void map_delete_element(map_element type, ptr *data) {
    if (data == NULL) {
        error(MAP_MODULE, "attempting to delete a NULL element pointer");
        return;
    }
    if (*data == NULL) {
        error(MAP_MODULE, "attempting to delete a NULL element structure");
        return;
    }
    if ((uint32_t)type < MAP_ELEMENT_COUNT) {
        unsigned char *record = (unsigned char *)*data;
        for (const map_field *field = map_element_forms[type].fields; field->kind != MAP_FIELD_END;
             field++) {
            p_list *thelist = (p_list *)(record + field->offset);
            if (field->kind == MAP_FIELD_BUTTONS) {
                map_delete_element_list(MAP_BUTTON, thelist);
            } else if (field->kind == MAP_FIELD_ITEMS) {
                map_delete_item_list(thelist);
            }
        }
    } else {
        errorf(MAP_MODULE, "unexpected element %d to delete", (int)type);
    }
    xfree(data);
}

// The one walk of the three list deleters: each content is freed by its
// entry deleter, which clears it, then the cells and the header.
typedef void (*entry_deleter)(map_element type, void **entry);

static void delete_list(map_element type, p_list *thelist, entry_deleter delete_entry,
                        const char *null_address, const char *null_list) {
    if (thelist == NULL) {
        error(MAP_MODULE, null_address);
        return;
    }
    if (*thelist == NULL) {
        error(MAP_MODULE, null_list);
        return;
    }
    for (p_cell thecell = (*thelist)->head; thecell != NULL; thecell = thecell->next) {
        if (thecell->content != NULL) {
            delete_entry(type, &thecell->content);
        }
    }
    list_clear(*thelist);
    xfree(thelist);
}

static void delete_character_entry(map_element, void **entry) {
    p_map_character character = (p_map_character)*entry;
    map_delete_character(&character);
    *entry = character;
}

static void delete_item_entry(map_element, void **entry) {
    p_map_item item = (p_map_item)*entry;
    map_delete_item(&item);
    *entry = item;
}

void map_delete_element_list(map_element type, p_list *element_list) {
    delete_list(type, element_list, map_delete_element,
                "attempting to delete a NULL element list pointer",
                "attempting to delete a NULL element list structure");
}

// What a character or an item owns. Those read from a level file carry no
// item list: that is how they are, not a fault to report.
static void delete_belongings(char **name, p_list *items) {
    xfree(name);
    if (*items != NULL) {
        map_delete_item_list(items);
    }
}

void map_delete_character(p_map_character *data) {
    if (data == NULL) {
        error(MAP_MODULE, "attempting to delete a NULL character");
        return;
    }
    if (*data == NULL) {
        error(MAP_MODULE, "attempting to delete a NULL character structure");
        return;
    }
    delete_belongings(&(*data)->name, &(*data)->items);
    xfree(data);
}

void map_delete_character_list(p_list *character_list) {
    delete_list(MAP_GROUND, character_list, delete_character_entry,
                "attempting to delete a NULL character list pointer",
                "attempting to delete a NULL character list structure");
}

void map_delete_item(p_map_item *data) {
    if (data == NULL) {
        error(MAP_MODULE, "attempting to delete a NULL item pointer");
        return;
    }
    if (*data == NULL) {
        error(MAP_MODULE, "attempting to delete a NULL item structure");
        return;
    }
    delete_belongings(&(*data)->name, &(*data)->items);
    xfree(data);
}

void map_delete_item_list(p_list *item_list) {
    delete_list(MAP_GROUND, item_list, delete_item_entry,
                "attempting to delete a NULL item list pointer",
                "attempting to delete a NULL item list structure");
}
