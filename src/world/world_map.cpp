// The two levels built into the program, and the slots that hold the
// levels in play.
#include <cstddef>
#include <cstdlib>

#include "world.h"

// Builds the built-in levels in memory and describes how the element records of each kind are laid
// out. map_load_default_maps pairs the special squares of the tile pictures with static records,
// keeps the pointers in an allocated array beside the tiles and puts both levels in maps_table,
// where a null slot means no level. map_release_default_maps undoes this and must be used instead
// of map_delete, which would free names, tiles and records that are static. The layout and form
// tables also serve levels read from files: deletion and movement look up an element's kind in
// them.
p_map maps_table[MAPS_COUNT] = {NULL, NULL};

// map_delete_element walks such a layout up to its MAP_FIELD_END row, so that row must stay last.
// It frees the lists named by ITEMS and BUTTONS rows and passes over the other kinds; an owned
// list without a row would not be freed with its record.
static const map_field ground_fields[] = {
    {MAP_FIELD_VALUE, offsetof(map_ground, UID), "UID"},
    {MAP_FIELD_VALUE, offsetof(map_ground, decoration), "decoration"},
    {MAP_FIELD_ITEMS, offsetof(map_ground, itemsNE), "itemsNE"},
    {MAP_FIELD_ITEMS, offsetof(map_ground, itemsNW), "itemsNW"},
    {MAP_FIELD_ITEMS, offsetof(map_ground, itemsSE), "itemsSE"},
    {MAP_FIELD_ITEMS, offsetof(map_ground, itemsSW), "itemsSW"},
    {MAP_FIELD_END, 0, NULL},
};

static const map_field wall_fields[] = {
    {MAP_FIELD_VALUE, offsetof(map_wall, UID), "UID"},
    {MAP_FIELD_VALUE, offsetof(map_wall, type), "type"},
    {MAP_FIELD_VALUE, offsetof(map_wall, enabled), "enabled"},
    {MAP_FIELD_VALUE, offsetof(map_wall, visible), "visible"},
    {MAP_FIELD_VALUE, offsetof(map_wall, decoration), "decoration"},
    {MAP_FIELD_BUTTONS, offsetof(map_wall, buttons), "buttons"},
    {MAP_FIELD_ITEMS, offsetof(map_wall, items), "items"},
    {MAP_FIELD_END, 0, NULL},
};

static const map_field door_fields[] = {
    {MAP_FIELD_VALUE, offsetof(map_door, UID), "UID"},
    {MAP_FIELD_VALUE, offsetof(map_door, type), "type"},
    {MAP_FIELD_VALUE, offsetof(map_door, orientation), "orientation"},
    {MAP_FIELD_VALUE, offsetof(map_door, stage), "stage"},
    {MAP_FIELD_VALUE, offsetof(map_door, motion), "motion"},
    {MAP_FIELD_VALUE, offsetof(map_door, enabled), "enabled"},
    {MAP_FIELD_BUTTONS, offsetof(map_door, buttons), "buttons"},
    {MAP_FIELD_ITEMS, offsetof(map_door, itemsNE), "itemsNE"},
    {MAP_FIELD_ITEMS, offsetof(map_door, itemsNW), "itemsNW"},
    {MAP_FIELD_ITEMS, offsetof(map_door, itemsSE), "itemsSE"},
    {MAP_FIELD_ITEMS, offsetof(map_door, itemsSW), "itemsSW"},
    {MAP_FIELD_END, 0, NULL},
};

static const map_field stairs_fields[] = {
    {MAP_FIELD_VALUE, offsetof(map_stairs, UID), "UID"},
    {MAP_FIELD_VALUE, offsetof(map_stairs, type), "type"},
    {MAP_FIELD_VALUE, offsetof(map_stairs, orientation), "orientation"},
    {MAP_FIELD_VALUE, offsetof(map_stairs, x), "x"},
    {MAP_FIELD_VALUE, offsetof(map_stairs, y), "y"},
    {MAP_FIELD_VALUE, offsetof(map_stairs, level), "level"},
    {MAP_FIELD_END, 0, NULL},
};

static const map_field trap_fields[] = {
    {MAP_FIELD_VALUE, offsetof(map_trap, UID), "UID"},
    {MAP_FIELD_VALUE, offsetof(map_trap, type), "type"},
    {MAP_FIELD_VALUE, offsetof(map_trap, enabled), "enabled"},
    {MAP_FIELD_VALUE, offsetof(map_trap, visible), "visible"},
    {MAP_FIELD_END, 0, NULL},
};

// Pits and teleporters share this record.
static const map_field pit_fields[] = {
    {MAP_FIELD_VALUE, offsetof(map_pit, UID), "UID"},
    {MAP_FIELD_VALUE, offsetof(map_pit, type), "type"},
    {MAP_FIELD_VALUE, offsetof(map_pit, enabled), "enabled"},
    {MAP_FIELD_VALUE, offsetof(map_pit, visible), "visible"},
    {MAP_FIELD_VALUE, offsetof(map_pit, orientation), "orientation"},
    {MAP_FIELD_VALUE, offsetof(map_pit, x), "x"},
    {MAP_FIELD_VALUE, offsetof(map_pit, y), "y"},
    {MAP_FIELD_VALUE, offsetof(map_pit, level), "level"},
    {MAP_FIELD_END, 0, NULL},
};

// No list rows here, so when a wall or door deletes its buttons the recursion ends one level down.
static const map_field button_fields[] = {
    {MAP_FIELD_VALUE, offsetof(map_button, UID), "UID"},
    {MAP_FIELD_VALUE, offsetof(map_button, type), "type"},
    {MAP_FIELD_VALUE, offsetof(map_button, enabled), "enabled"},
    {MAP_FIELD_VALUE, offsetof(map_button, visible), "visible"},
    {MAP_FIELD_END, 0, NULL},
};

// map_delete_item does not walk this layout: it frees the name and the item list itself. The list
// has no row here.
const map_field map_item_fields[] = {
    {MAP_FIELD_VALUE, offsetof(map_item, UID), "UID"},
    {MAP_FIELD_VALUE, offsetof(map_item, type), "type"},
    {MAP_FIELD_TEXT, offsetof(map_item, name), "name"},
    {MAP_FIELD_VALUE, offsetof(map_item, weight), "weight"},
    {MAP_FIELD_END, 0, NULL},
};

const map_field map_character_fields[] = {
    {MAP_FIELD_VALUE, offsetof(map_character, UID), "UID"},
    {MAP_FIELD_VALUE, offsetof(map_character, type), "type"},
    {MAP_FIELD_TEXT, offsetof(map_character, name), "name"},
    {MAP_FIELD_END, 0, NULL},
};

// Indexed directly by element kind, so the rows must stand in the order of the kind values. A kind
// without has_rule is reported and blocks when the party walks into it. neutral_turn counts
// quarter turns clockwise, used when a destination's orientation is CFACING_NEUTRAL: with 2, a
// party facing west (3) arrives facing (3 + 2) & 3 = 1, east.
const map_element_form map_element_forms[MAP_ELEMENT_COUNT] = {
    // kind, record, name, layout, has_rule, needs_record, what, passage, neutral_turn
    {MAP_GROUND, sizeof(map_ground), "ground", ground_fields, true, false, "ground", MAP_PASSES, 0},
    {MAP_WALL, sizeof(map_wall), "wall", wall_fields, true, false, "wall", MAP_BLOCKS, 0},
    {MAP_MAGICAL_WALL, sizeof(map_wall), "wall", wall_fields, true, true, "magical wall",
     MAP_BLOCKS_BY_RECORD, 0},
    {MAP_DOOR, sizeof(map_door), "door", door_fields, true, true, "door", MAP_BLOCKS_BY_RECORD, 0},
    {MAP_STAIRS, sizeof(map_stairs), "stairs", stairs_fields, true, true, "stairs", MAP_LEADS, 2},
    {MAP_TRAP, sizeof(map_trap), "trap", trap_fields, false, false, "trap", MAP_BLOCKS, 0},
    {MAP_PIT, sizeof(map_pit), "pit", pit_fields, true, true, "pit", MAP_LEADS, 0},
    {MAP_TELEPORTATION, sizeof(map_teleportation), "teleportation", pit_fields, false, false,
     "teleportation", MAP_BLOCKS, 0},
    {MAP_BUTTON, sizeof(map_button), "button", button_fields, false, false, "button", MAP_BLOCKS,
     0},
};
static_assert(MAP_BUTTON == 8 && MAP_ELEMENT_COUNT == 9,
              "one form per kind, stored in level files");

// One letter per square, so that the tables below read as the levels'
// pictures.
static constexpr map_element W = MAP_WALL;
static constexpr map_element o = MAP_GROUND;
// Squares of this kind and of the three below take a record in default_map_build. Adding one to a
// picture needs another row at the matching place in its table, or the counter runs past the end.
static constexpr map_element M = MAP_MAGICAL_WALL;
static constexpr map_element D = MAP_DOOR;
static constexpr map_element S = MAP_STAIRS;
static constexpr map_element P = MAP_PIT;

// Stored row by row, so square (x, y) is at y * 20 + x: the stairs at (19,18) are entry 379. The
// trailing numbers are y.
static map_element default_map_0[20 * 20] = {
    W, W, W, W, W, W, W, W, W, W, W, W, W, W, W, W, W, W, W, W, // 0
    W, o, o, o, o, o, o, o, o, W, o, o, o, o, o, o, o, M, o, W, // 1
    W, o, W, o, W, o, W, o, W, W, o, o, o, o, o, o, o, W, M, W, // 2
    W, o, W, o, W, W, W, o, W, W, o, o, o, o, o, o, o, o, o, W, // 3
    W, o, W, W, W, o, W, o, W, W, o, o, o, o, o, o, o, o, o, W, // 4
    W, o, o, o, o, o, o, o, W, W, o, o, o, o, o, o, o, o, o, W, // 5
    W, W, o, W, W, o, W, o, o, W, o, o, o, o, o, o, o, o, o, W, // 6
    W, o, o, o, W, o, W, o, o, W, o, o, o, o, o, o, o, o, o, W, // 7
    W, o, o, o, W, o, W, o, o, W, o, o, o, o, o, o, o, W, W, W, // 8
    W, D, W, D, W, D, W, D, W, W, P, o, o, o, W, o, o, o, W, W, // 9
    W, o, o, o, o, o, o, o, o, D, o, o, o, W, o, W, o, o, o, W, // 10
    W, o, o, o, o, o, o, o, o, W, o, o, o, o, W, o, o, o, W, W, // 11
    W, o, o, o, o, o, o, o, o, W, o, o, o, o, o, o, o, W, W, W, // 12
    W, o, o, o, o, o, o, o, o, W, o, o, o, o, o, o, o, o, o, W, // 13
    W, o, o, o, o, o, o, o, o, W, o, o, o, o, o, o, o, o, o, W, // 14
    W, o, o, o, o, o, o, o, o, W, o, o, o, o, o, o, o, o, o, W, // 15
    W, o, o, o, o, o, o, o, o, W, o, o, o, o, o, o, o, o, o, W, // 16
    W, o, o, o, o, o, o, o, o, W, o, o, o, o, o, o, o, o, o, W, // 17
    W, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, S, // 18
    W, W, W, W, W, W, W, W, W, W, W, W, W, W, W, W, W, W, W, W, // 19
};

static map_element default_map_1[5 * 5] = {
    W, W, W, W, W, // 0
    W, o, o, o, W, // 1
    W, o, o, o, W, // 2
    W, o, o, o, S, // 3
    W, W, W, W, W, // 4
};

map default_maps_table[MAPS_COUNT] = {
    {(char *)"map #1 (default)", 0, 20, 20, 1, 10, CFACING_NORTH, default_map_0, NULL, NULL, NULL},
    {(char *)"map #2", 0, 5, 5, 1, 1, CFACING_NORTH, default_map_1, NULL, NULL, NULL},
};
// The build loop takes its bound from xsize and ysize, here 400 squares, so the sizes in
// default_maps_table must change together with the array.
static_assert(sizeof default_map_0 / sizeof default_map_0[0] == 20 * 20, "level 0 is 20 x 20");
static_assert(sizeof default_map_1 / sizeof default_map_1[0] == 5 * 5, "level 1 is 5 x 5");

// The element records of the special squares, taken in the order the
// squares are visited, level 0 first: the pictures hold exactly as many
// squares of each kind as these tables hold rows.
map_wall default_walls_table[2] = {
    {0, ITEM_STONE_WALL, 1, 0, ITEM_NONE, NULL, NULL},
    {1, ITEM_INVISIBLE_WALL, 0, 1, ITEM_NONE, NULL, NULL},
};

// Going row by row, the build gives the first four records to the doors at (1,9), (3,9), (5,9) and
// (7,9), and the fifth to the one at (9,10). A door drawn earlier in the picture would shift the
// records of those after it.
map_door default_doors_table[5] = {
    {0, ITEM_IRON_DOOR, CFACING_NORTH, DOOR_OPENED, DMOTION_NONE, 1, NULL, NULL, NULL, NULL, NULL},
    {1, ITEM_WOODEN_DOOR, CFACING_NORTH, DOOR_NEARLY_OPENED, DMOTION_NONE, 1, NULL, NULL, NULL,
     NULL, NULL},
    {2, ITEM_IRON_DOOR, CFACING_NORTH, DOOR_HALF_CLOSED, DMOTION_NONE, 1, NULL, NULL, NULL, NULL,
     NULL},
    {3, ITEM_IRON_DOOR, CFACING_NORTH, DOOR_NEARLY_CLOSED, DMOTION_NONE, 1, NULL, NULL, NULL, NULL,
     NULL},
    {4, ITEM_IRON_DOOR, CFACING_EAST, DOOR_CLOSED, DMOTION_NONE, 1, NULL, NULL, NULL, NULL, NULL},
};

// The first row belongs to the stairs at (19,18) of level 0 and leads to (3,3) of level 1; the
// second belongs to (4,3) of level 1 and leads back to (18,18). Each arrival square lies just west
// of the other stairs, so facing west puts them behind the party.
map_stairs default_stairs_table[2] = {
    {0, ITEM_STAIRS_UP, CFACING_WEST, 3, 3, 1},
    {0, ITEM_STAIRS_DOWN, CFACING_WEST, 18, 18, 0},
};

// Used by the pit at (10,9) of level 0. With a neutral orientation and a neutral_turn of 0, the
// party lands at (2,2) of level 1 still facing the way it was.
map_pit default_pits_table[1] = {
    {0, ITEM_PIT_0, 1, 1, CFACING_NEUTRAL, 2, 2, 1},
};

map_button default_buttons_table[1] = {
    {0, ITEM_BUTTON_0, 1, 1},
};

// Releases the cells of a list whose contents are static records and
// leaves the list empty. The contents must not reach list_clear, which
// would hand them to free.
static void default_list_forget(p_list thelist) {
    p_cell thecell = thelist->head;
    while (thecell != NULL) {
        // Read before the cell is freed, since the link lies inside the cell.
        p_cell next = thecell->next;
        xfree(&thecell);
        thecell = next;
    }
    list_init(thelist);
}

// The next unused row of each record table, carried from one level to the next.
struct default_counters {
    int walls, doors, stairs, pits;
};

// Fills the level's element array in step with its tiles, advancing the shared counters for each
// record handed out.
static void default_map_build(map *level, default_counters *counters) {
    int32_t count = level->xsize * level->ysize;
    // An earlier game's array is refilled rather than replaced: the two
    // built-in levels never change size.
    if (level->elements == NULL) {
        // The memory comes uninitialised; the loop below writes each entry, null included.
        level->elements = (void **)malloc(sizeof(void *) * (size_t)count);
        if (level->elements == NULL) {
            // The code below relies on this call not returning, as it writes through the pointer
            // at once.
            fatal("game.map", "couldn't init default map buffers");
        }
    }
    for (int32_t index = 0; index < count; index++) {
        void *element = NULL;
        switch (level->tiles[index]) {
        case MAP_MAGICAL_WALL:
            element = &default_walls_table[counters->walls++];
            break;
        case MAP_DOOR:
            // True once per load, since the counters start at zero and only doors raise this one.
            if (counters->doors == 0) {
                // The first door carries the one button; an earlier
                // game's list is emptied and filled again.
                p_list *buttons = &default_doors_table[0].buttons;
                if (*buttons == NULL) {
                    *buttons = (p_list)malloc(sizeof(list));
                    if (*buttons == NULL) {
                        fatal("game.load_default_maps",
                              "cannot allocate buffer for an item list structure");
                    }
                } else {
                    default_list_forget(*buttons);
                }
                // A freshly allocated header holds no valid head yet; for a list just emptied this
                // changes nothing.
                list_init(*buttons);
                list_push(*buttons, &default_buttons_table[0]);
            }
            element = &default_doors_table[counters->doors++];
            break;
        case MAP_STAIRS:
            element = &default_stairs_table[counters->stairs++];
            break;
        case MAP_PIT:
            element = &default_pits_table[counters->pits++];
            break;
        // Ground and plain walls keep a null element, which their forms allow: needs_record is
        // false for both.
        default:
            break;
        }
        level->elements[index] = element;
    }
}

void map_load_default_maps() {
    // One set of counters spans both levels, so level 0 must be built first; the other order would
    // swap the two stairs records.
    default_counters counters = {0, 0, 0, 0};
    default_map_build(&default_maps_table[0], &counters);
    // The slot is overwritten without freeing what it held, so a level read from a file has to be
    // deleted beforehand.
    maps_table[0] = &default_maps_table[0];
    default_map_build(&default_maps_table[1], &counters);
    maps_table[1] = &default_maps_table[1];
}

void map_release_default_maps() {
    for (int slot = 0; slot < MAPS_COUNT; slot++) {
        map *level = &default_maps_table[slot];
        // Compares addresses in every slot, so a level read from a file stays where it is.
        for (p_map &held : maps_table) {
            if (held == level) {
                held = NULL;
            }
        }
        // Leaves the pointer null, which makes the next load allocate the array again.
        xfree(&level->elements);
    }
    p_list *buttons = &default_doors_table[0].buttons;
    // Null when the levels were never loaded or have already been released.
    if (*buttons != NULL) {
        default_list_forget(*buttons);
        // The header goes after its cells, which are reached through it, and the door's pointer
        // becomes null for the next load.
        xfree(buttons);
    }
}
