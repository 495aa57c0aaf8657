// The built-in levels, the record layouts, and the map deleters.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "game.h"
#include "world_fixture.h"

namespace {

// Checks how the two built-in levels are tied to their static record tables, how the element forms
// describe the records, and how the deleters free them. map_load_default_maps links each special
// square to a record and points maps_table at the levels; map_release_default_maps undoes this.
// The deleters take the address of the caller's pointer and set it to null, and they report misuse
// in the log without stopping the program.
class BuiltInMaps : public WorldTest {};
class MapDelete : public WorldTest {};

// Squares are stored row by row. Level 0 is 20 squares wide, so 1,9 is entry 9 * 20 + 1 = 181. The
// level must be loaded, and x and y are not checked.
const void *element_at(int level, int32_t x, int32_t y) {
    const map *m = maps_table[level];
    return m->elements[y * m->xsize + x];
}

} // namespace

TEST_F(BuiltInMaps, EachSpecialSquareGetsItsRowAndCountersCarryAcrossLevels) {
    map_load_default_maps();
    ASSERT_EQ(maps_table[0], &default_maps_table[0]);
    ASSERT_EQ(maps_table[1], &default_maps_table[1]);
    EXPECT_STREQ(maps_table[0]->name, "map #1 (default)");
    EXPECT_EQ(maps_table[0]->xsize * maps_table[0]->ysize, 400);
    EXPECT_STREQ(maps_table[1]->name, "map #2");
    EXPECT_EQ(maps_table[1]->level, 0);

    // Records are given out per kind in reading order, row by row. The doors on row 9 therefore
    // take 0 to 3, and the one at 9,10 takes 4. The stairs on level 1 take record 1, not 0,
    // because the counter is not set back between levels.
    struct Case {
        int level;
        int32_t x, y;
        map_element kind;
        const void *record;
    } cases[] = {
        {0, 17, 1, MAP_MAGICAL_WALL, &default_walls_table[0]},
        {0, 18, 2, MAP_MAGICAL_WALL, &default_walls_table[1]},
        {0, 1, 9, MAP_DOOR, &default_doors_table[0]},
        {0, 3, 9, MAP_DOOR, &default_doors_table[1]},
        {0, 5, 9, MAP_DOOR, &default_doors_table[2]},
        {0, 7, 9, MAP_DOOR, &default_doors_table[3]},
        {0, 10, 9, MAP_PIT, &default_pits_table[0]},
        {0, 9, 10, MAP_DOOR, &default_doors_table[4]},
        {0, 19, 18, MAP_STAIRS, &default_stairs_table[0]},
        {1, 4, 3, MAP_STAIRS, &default_stairs_table[1]},
    };
    // Counts the linked squares of both levels: 2 walls, 5 doors, 1 pit and 2 stairs make 10. As
    // the table above names ten different squares, no other square can have a record.
    int with_record = 0;
    for (int level = 0; level < 2; level++) {
        const map *m = maps_table[level];
        for (int32_t index = 0; index < m->xsize * m->ysize; index++) {
            with_record += m->elements[index] != NULL;
        }
    }
    EXPECT_EQ(with_record, 10) << "only the special squares have records";
    for (const Case &c : cases) {
        const map *m = maps_table[c.level];
        EXPECT_EQ(m->tiles[c.y * m->xsize + c.x], c.kind) << c.level << " " << c.x << "," << c.y;
        EXPECT_EQ(element_at(c.level, c.x, c.y), c.record) << c.level << " " << c.x << "," << c.y;
    }

    // The door in front of the start square carries the one button.
    const list *buttons = default_doors_table[0].buttons;
    // Both are asserted because the next line reads through the list and its head.
    ASSERT_NE(buttons, nullptr);
    ASSERT_EQ(buttons->size, 1u);
    EXPECT_EQ(buttons->head->content, &default_buttons_table[0]);
    for (int door = 1; door < 5; door++) {
        EXPECT_EQ(default_doors_table[door].buttons, nullptr) << door;
    }
    // Blocks but is not drawn / is drawn but lets the party through.
    EXPECT_EQ(default_walls_table[0].enabled, 1);
    EXPECT_EQ(default_walls_table[0].visible, 0);
    EXPECT_EQ(default_walls_table[1].enabled, 0);
    EXPECT_EQ(default_walls_table[1].visible, 1);
    // Level 1's stairs take the second row, which leads back to level 0.
    EXPECT_EQ(default_stairs_table[1].level, 0);
    // The square 18,18 lies right beside level 0's own stairs at 19,18.
    EXPECT_EQ(default_stairs_table[1].x, 18);
    EXPECT_EQ(default_stairs_table[1].y, 18);
}

TEST_F(BuiltInMaps, ALaterCallRefillsTheSameBlocksAndReleaseFreesThem) {
    map_load_default_maps();
    // The block addresses are kept to show that the second load fills the same memory. New blocks
    // would leave the first ones without an owner.
    void **elements0 = default_maps_table[0].elements;
    void **elements1 = default_maps_table[1].elements;
    p_list buttons = default_doors_table[0].buttons;
    // A game may have changed a square; the next game starts from the table.
    elements0[0] = &default_walls_table[0];

    map_load_default_maps();
    EXPECT_EQ(default_maps_table[0].elements, elements0);
    EXPECT_EQ(default_maps_table[1].elements, elements1);
    EXPECT_EQ(default_doors_table[0].buttons, buttons);
    // The list is refilled, not extended: a second button would make the size 2 and part head from
    // tail.
    EXPECT_EQ(buttons->size, 1u);
    EXPECT_EQ(buttons->head, buttons->tail);
    // Squares without a record must be set back to null, not just skipped, or the wall put there
    // above would survive into the next game.
    EXPECT_EQ(elements0[0], nullptr);
    // The counters start again with each load. Otherwise this door would be given a record beyond
    // the five already used.
    EXPECT_EQ(element_at(0, 1, 9), &default_doors_table[0]);

    map_release_default_maps();
    EXPECT_EQ(maps_table[0], nullptr);
    EXPECT_EQ(maps_table[1], nullptr);
    EXPECT_EQ(default_maps_table[0].elements, nullptr);
    EXPECT_EQ(default_maps_table[1].elements, nullptr);
    EXPECT_EQ(default_doors_table[0].buttons, nullptr);
    // The static records themselves are untouched.
    EXPECT_EQ(default_buttons_table[0].type, ITEM_BUTTON_0);
    EXPECT_STREQ(default_maps_table[1].name, "map #2");
    // Releasing twice is harmless.
    map_release_default_maps();
}

// Needs no fixture, since it reads only the static table of forms.
TEST(MapForms, OneFormPerKindWithTheFileSizeOfItsRecord) {
    // Bytes of each element form with every list empty, kind word included.
    const int file_bytes[MAP_ELEMENT_COUNT] = {28, 32, 32, 48, 28, 20, 36, 36, 20};
    for (int kind = 0; kind < MAP_ELEMENT_COUNT; kind++) {
        const map_element_form &form = map_element_forms[kind];
        // The forms stand in the order of their kinds, so a kind can be used directly as the
        // index.
        EXPECT_EQ(form.kind, kind);
        int fields = 0;
        // The field list carries no count; it ends at the MAP_FIELD_END entry.
        for (const map_field *field = form.fields; field->kind != MAP_FIELD_END; field++) {
            // The same as offset + 4 <= size: a 4-byte field must lie wholly inside its record.
            EXPECT_LT(field->offset + 4, form.size + 1) << kind;
            fields++;
        }
        EXPECT_EQ(4 + 4 * fields, file_bytes[kind]) << form.name;
    }
}

// Each deleter can be misused in two ways, with its own message for each: a null address, and a
// valid address whose pointer is null. The exact comparison below also proves that one error line
// is all that is written.
TEST_F(MapDelete, MisuseIsReportedAndNeverFatal) {
    void *no_element = NULL;
    p_list no_list = NULL;
    p_map_character no_character = NULL;
    p_map_item no_item = NULL;
    struct Case {
        std::function<void()> call;
        const char *text;
    } cases[] = {
        {[] { map_delete_element(MAP_GROUND, NULL); },
         "attempting to delete a NULL element pointer"},
        {[&] { map_delete_element(MAP_DOOR, &no_element); },
         "attempting to delete a NULL element structure"},
        {[] { map_delete_element_list(MAP_BUTTON, NULL); },
         "attempting to delete a NULL element list pointer"},
        {[&] { map_delete_element_list(MAP_BUTTON, &no_list); },
         "attempting to delete a NULL element list structure"},
        {[] { map_delete_character(NULL); }, "attempting to delete a NULL character"},
        {[&] { map_delete_character(&no_character); },
         "attempting to delete a NULL character structure"},
        {[] { map_delete_character_list(NULL); },
         "attempting to delete a NULL character list pointer"},
        {[&] { map_delete_character_list(&no_list); },
         "attempting to delete a NULL character list structure"},
        {[] { map_delete_item(NULL); }, "attempting to delete a NULL item pointer"},
        {[&] { map_delete_item(&no_item); }, "attempting to delete a NULL item structure"},
        {[] { map_delete_item_list(NULL); }, "attempting to delete a NULL item list pointer"},
        {[&] { map_delete_item_list(&no_list); },
         "attempting to delete a NULL item list structure"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(stdout_of(c.call), std::string("vrnh:ERROR [module=game.map] ") + c.text + "\n");
    }
    // An empty slot, twice: nothing at all.
    EXPECT_EQ(stdout_of([] {
                  map_delete(0);
                  map_delete(0);
              }),
              "");
}

// The known kinds are 0 to 8, so 9 is the first value without a form. The record must not be
// leaked just because its kind is unknown, and the caller's pointer is set to null as usual.
TEST_F(MapDelete, AnUnknownKindIsReportedAndItsRecordStillFreed) {
    void *record = malloc(16);
    EXPECT_EQ(stdout_of([&] { map_delete_element((map_element)9, &record); }),
              "vrnh:ERROR [module=game.map] unexpected element 9 to delete\n");
    EXPECT_EQ(record, nullptr);
}

TEST_F(MapDelete, FreesAWholeTreeAndSkipsEmptyCells) {
    // A door with a button and an item that holds an item, and a list cell
    // whose content was already taken.
    p_map_door door = (p_map_door)calloc(1, sizeof(map_door));
    door->buttons = (p_list)malloc(sizeof(list));
    list_init(door->buttons);
    list_push(door->buttons, calloc(1, sizeof(map_button)));
    door->itemsNE = (p_list)malloc(sizeof(list));
    list_init(door->itemsNE);
    p_map_item bag = (p_map_item)calloc(1, sizeof(map_item));
    // The names come from strdup because deleting an item frees its name; a string literal here
    // would be an invalid free.
    bag->name = strdup("bag");
    bag->items = (p_list)malloc(sizeof(list));
    list_init(bag->items);
    p_map_item coin = (p_map_item)calloc(1, sizeof(map_item));
    coin->name = strdup("coin");
    list_push(bag->items, coin);
    list_push(door->itemsNE, bag);
    list_push(door->itemsNE, malloc(1));
    // Only the content goes. The cell stays linked and counted, so the deleter still visits it and
    // must pass over it.
    xfree(&door->itemsNE->tail->content);
    // These lists are allocated but empty, while the coin's own list pointer is null. Neither may
    // bring up a message.
    for (p_list *l : {&door->itemsNW, &door->itemsSE, &door->itemsSW}) {
        *l = (p_list)malloc(sizeof(list));
        list_init(*l);
    }
    // The deleter sets only this copy to null. door keeps the old address and must not be used
    // after the call.
    void *element = door;
    EXPECT_EQ(stdout_of([&] { map_delete_element(MAP_DOOR, &element); }), "");
    EXPECT_EQ(element, nullptr);
}
