// The world model: positions and directions, levels and their squares
// with the layout of every element record, the built-in levels, the
// party and its lookups, and movement. No SDL and no files: the readers
// and writers of level and team files are in files.h.
#ifndef VRNH_WORLD_H
#define VRNH_WORLD_H

#include <cstddef>
#include <cstdint>

#include "util.h"

// ------------------------------------------------- positions and directions
//
// Columns x grow eastward from 0 at the west edge, rows y grow southward
// from 0 at the north edge: north is y - 1, east x + 1, south y + 1,
// west x - 1.

enum character_facing : int32_t {
    CFACING_NORTH = 0,
    CFACING_EAST = 1,
    CFACING_SOUTH = 2,
    CFACING_WEST = 3,
    CFACING_NEUTRAL = 4, // only as the orientation of stairs and pits
};

enum character_motion : int32_t {
    CMOTION_STANDING = 0,
    CMOTION_GOING_FRONT = 1,
    CMOTION_GOING_RIGHT = 2,
    CMOTION_GOING_BACK = 3,
    CMOTION_GOING_LEFT = 4,
    CMOTION_TURNING_LEFT = 5,
    CMOTION_TURNING_RIGHT = 6,
    CMOTION_U_TURNING = 7,
};

// Each step has the value of the facing that points the same way.
enum character_movement : int32_t {
    CMOVE_GOING_NORTH = 0,
    CMOVE_GOING_EAST = 1,
    CMOVE_GOING_SOUTH = 2,
    CMOVE_GOING_WEST = 3,
};

struct coordinates {
    int32_t x;
    int32_t y;
    int32_t level; // also the slot of the level's map in maps_table
    character_facing facing;
    character_motion motion; // how the party last entered a square on foot
};
static_assert(sizeof(coordinates) == 20, "the team file stores coordinates as 20 bytes");

extern const char *const directions_table[];

// The column and row change of each compass step, indexed by
// character_movement (and so by the facing that points the same way).
struct compass_step {
    int32_t dx, dy;
};
extern const compass_step compass_steps[CMOVE_GOING_WEST + 1];

// The name of a compass facing; stops the program on any other value.
const char *facing(character_facing direction);

// The facing after a turn: the two low bits of facing + delta.
character_facing facing_turned(character_facing current, int delta);

// --------------------------------------------------------------- map model

enum map_element : int32_t {
    MAP_GROUND = 0,
    MAP_WALL = 1,
    MAP_MAGICAL_WALL = 2,
    MAP_DOOR = 3,
    MAP_STAIRS = 4,
    MAP_TRAP = 5,
    MAP_PIT = 6,
    MAP_TELEPORTATION = 7,
    MAP_BUTTON = 8,
    MAP_ELEMENT_COUNT
};

enum gfx_item : int32_t {
    ITEM_NONE = 0,
    ITEM_BACKGROUND = 1,
    ITEM_LEFT_WALL_0 = 2,
    ITEM_RIGHT_WALL_0 = 3,
    ITEM_LEFT_WALL_1 = 4,
    ITEM_FRONT_WALL_1 = 5,
    ITEM_RIGHT_WALL_1 = 6,
    ITEM_LEFT_WALL_2 = 7,
    ITEM_FRONT_WALL_2 = 8,
    ITEM_RIGHT_WALL_2 = 9,
    ITEM_LEFT_WALL_3 = 10,
    ITEM_FRONT_WALL_3 = 11,
    ITEM_RIGHT_WALL_3 = 12,
    ITEM_DOORWAY_1 = 13,
    ITEM_LEFT_DOORWAY_2 = 14,
    ITEM_RIGHT_DOORWAY_2 = 15,
    ITEM_LEFT_DOORWAY_3 = 16,
    ITEM_RIGHT_DOORWAY_3 = 17,
    ITEM_WOODEN_DOOR = 18,
    ITEM_IRON_DOOR = 19,
    ITEM_STONE_WALL = 20,
    ITEM_INVISIBLE_WALL = 21,
    ITEM_BLUE_TELEPORTATION = 22,
    ITEM_STAIRS_UP = 23,
    ITEM_STAIRS_DOWN = 24,
    ITEM_TRAP_1 = 25,
    ITEM_TRAP_2 = 26,
    ITEM_PIT_0 = 27,
    ITEM_PIT_1 = 28,
    ITEM_PIT_2 = 29,
    ITEM_BUTTON_0 = 30,
};

enum door_stage : int32_t {
    DOOR_CLOSED = 0,
    DOOR_NEARLY_CLOSED = 1,
    DOOR_HALF_CLOSED = 2,
    DOOR_NEARLY_OPENED = 3,
    DOOR_OPENED = 4,
    DOOR_BROKEN = 5,
};

enum door_motion : int32_t {
    DMOTION_NONE = 0,
    DMOTION_OPENING = 1,
    DMOTION_CLOSING = 2,
};

// Every field of the records below that is not a list is a 32-bit value:
// they go to level files as they are. Flags are non-zero for yes. A list
// field may be NULL, which the rules, the view and the writer treat as
// empty.

struct map_item {
    uint32_t UID;
    gfx_item type;
    str name; // owned
    int32_t weight;
    p_list items; // of map_item, owned; not part of the level file
};
typedef map_item *p_map_item;

struct map_character {
    uint32_t UID;
    gfx_item type;
    str name;     // owned
    p_list items; // of map_item, owned; not part of the level file
};
typedef map_character *p_map_character;

struct map_ground {
    uint32_t UID;
    gfx_item decoration;
    p_list itemsNE, itemsNW, itemsSE, itemsSW;
};
typedef map_ground *p_map_ground;

struct map_wall {
    uint32_t UID;
    gfx_item type;
    int32_t enabled; // a magical wall blocks while set
    int32_t visible; // a magical wall is drawn while set
    gfx_item decoration;
    p_list buttons; // of map_button
    p_list items;   // of map_item
};
typedef map_wall *p_map_wall;

struct map_door {
    uint32_t UID;
    gfx_item type;
    character_facing orientation; // the axis the panel faces
    door_stage stage;
    door_motion motion;
    int32_t enabled;
    p_list buttons; // of map_button; the first one works the door
    p_list itemsNE, itemsNW, itemsSE, itemsSW;
};
typedef map_door *p_map_door;

struct map_stairs {
    uint32_t UID;
    gfx_item type;
    character_facing orientation; // facing on arrival; NEUTRAL turns about
    int32_t x, y;
    int32_t level;
};
typedef map_stairs *p_map_stairs;

struct map_trap {
    uint32_t UID;
    gfx_item type;
    int32_t enabled;
    int32_t visible;
};
typedef map_trap *p_map_trap;

struct map_pit {
    uint32_t UID;
    gfx_item type;
    int32_t enabled;
    int32_t visible;
    character_facing orientation; // facing on arrival; NEUTRAL keeps it
    int32_t x, y;
    int32_t level;
};
typedef map_pit *p_map_pit;

typedef map_pit map_teleportation;
typedef map_teleportation *p_map_teleportation;

struct map_button {
    uint32_t UID;
    gfx_item type;
    int32_t enabled; // the button works while set
    int32_t visible; // the button is drawn while set
};
typedef map_button *p_map_button;

struct map_pool;

struct map {
    str name; // owned
    int32_t level;
    int32_t xsize;
    int32_t ysize;
    int32_t initial_x;
    int32_t initial_y;
    character_facing initial_facing;
    map_element *tiles; // xsize * ysize kinds, index y * xsize + x; owned
    ptr *elements;      // parallel to tiles, record type given by the kind; owned
    p_list characters;  // of map_character; owned
    // Where a level read from a file (map_load) has its records, lists,
    // cells and texts; NULL for a level built in memory. Owned.
    map_pool *pool;
};
typedef map *p_map;

// The layout of each kind's element record, in declared field order: its
// 32-bit values and its lists. The level file writes and reads records by
// it and the deleters free their lists by it, so the three agree.
enum map_field_kind : int32_t {
    MAP_FIELD_END = 0,
    MAP_FIELD_VALUE = 1,   // a 32-bit value
    MAP_FIELD_BUTTONS = 2, // a list of map_button
    MAP_FIELD_ITEMS = 3,   // a list of map_item
    MAP_FIELD_TEXT = 4,    // a text (an owned char *): its length, then its bytes
};

struct map_field {
    map_field_kind kind;
    size_t offset;    // within the record
    const char *name; // of the record's field
};

// How a square of a kind takes the party, for the game and the level tool
// alike.
enum map_passage : int32_t {
    MAP_PASSES = 0,           // the party walks on
    MAP_BLOCKS = 1,           // the party stays, as against a wall
    MAP_BLOCKS_BY_RECORD = 2, // the record says (map_wall_blocks, map_door_blocks)
    MAP_LEADS = 3,            // stepped on, never stood on: the record says where to
};

struct map_element_form {
    map_element kind;
    size_t size;             // of the record
    const char *name;        // as in "cannot allocate buffer for map element's '%s'"
    const map_field *fields; // ends with MAP_FIELD_END
    // The game draws and enters squares of this kind; every other one is
    // logged at each repaint and each step onto it, and blocks.
    bool has_rule;
    // Without its record a square of this kind blocks like a wall, and is
    // drawn as one; `what` names it then ("undefined door element").
    bool needs_record;
    const char *what;
    map_passage passage;
    // The turn of the party's facing on arrival when the destination's
    // facing is CFACING_NEUTRAL: stairs turn it about, a pit keeps it.
    int neutral_turn;
};

// Indexed by map_element, MAP_GROUND to MAP_BUTTON.
extern const map_element_form map_element_forms[MAP_ELEMENT_COUNT];

// The form of a kind; NULL for a value no kind has (a level file may hold
// any).
inline const map_element_form *map_form_of(map_element kind) {
    return (uint32_t)kind < (uint32_t)MAP_ELEMENT_COUNT ? &map_element_forms[kind] : NULL;
}

// Where stairs or a pit take the party.
struct map_destination {
    int32_t level, x, y;
    character_facing orientation; // CFACING_NEUTRAL: turned by the kind's neutral_turn
};

// The destination of a square that leads (stairs, a pit) with its record;
// false for any other square or one without its record.
bool map_square_destination(map_element kind, const void *record, map_destination *to);

// The button that works a door: its first one; NULL when it has none.
const map_button *map_door_button(const map_door *door);

// The layouts of the two records that are no element: an item and a
// character, as the level file holds them (their own item lists are not
// part of it).
extern const map_field map_item_fields[];
extern const map_field map_character_fields[];

constexpr int MAPS_COUNT = 2;
extern p_map maps_table[MAPS_COUNT];

// Whether (x, y) is a square of `level`; a NULL level has none. Taken in
// 64 bits: a place read from a file may lie at the very ends of the 32-bit
// range, and a step beyond it lies outside every map.
inline bool map_contains(const map *level, int64_t x, int64_t y) {
    return level != NULL && x >= 0 && x < level->xsize && y >= 0 && y < level->ysize;
}

// ----------------------------------------------------------- built-in maps

extern map default_maps_table[MAPS_COUNT];
extern map_wall default_walls_table[];
extern map_door default_doors_table[];
extern map_stairs default_stairs_table[];
extern map_pit default_pits_table[];
extern map_button default_buttons_table[];

void map_load_default_maps();
// Frees what map_load_default_maps allocated (the element arrays and the
// button list, never the static records) and empties the slots that still
// hold a built-in map.
void map_release_default_maps();

// ------------------------------------------------------------ map teardown
//
// A level read by map_load takes its records, lists, cells, items,
// characters and texts from a pool of its own, which map_delete frees at
// once; its name, its arrays and the map record itself are blocks of their
// own. Levels built in memory (the built-in ones, the tools') have no pool
// and are freed record by record.

// Blocks are whole words, and every record of a level holds 32-bit
// values and pointers.
constexpr size_t MAP_POOL_WORD = alignof(void *) > 8 ? alignof(void *) : 8;

struct map_pool {
    unsigned char *next; // the free part of the newest chunk
    unsigned char *end;
    void *chunks; // the newest first
    size_t next_capacity;
};
// An empty pool; NULL without the memory for it.
map_pool *map_pool_new();
// A zeroed block from a new chunk; NULL without the memory for it.
void *map_pool_alloc_chunk(map_pool *pool, size_t size);
// A zeroed block of the pool; NULL without the memory for it. Inline: a
// dense level takes millions of blocks, and the call would cost more than
// the block.
inline void *map_pool_alloc(map_pool *pool, size_t size) {
    size = size == 0 ? MAP_POOL_WORD : (size + MAP_POOL_WORD - 1) / MAP_POOL_WORD * MAP_POOL_WORD;
    if ((size_t)(pool->end - pool->next) < size) {
        return map_pool_alloc_chunk(pool, size);
    }
    unsigned char *block = pool->next;
    pool->next += size;
    // A word at a time: cheaper than a call to memset for these sizes.
    for (size_t at = 0; at < size; at += sizeof(uint64_t)) {
        *(uint64_t *)(void *)(block + at) = 0;
    }
    return block;
}
// Frees every block of the pool and the pool, and clears the holder.
void map_pool_free(map_pool **pool);

void map_delete(int32_t map_index);
void map_delete_element(map_element type, ptr *data);
void map_delete_element_list(map_element type, p_list *element_list);
void map_delete_character(p_map_character *data);
void map_delete_character_list(p_list *character_list);
void map_delete_item(p_map_item *data);
void map_delete_item_list(p_list *item_list);

// --------------------------------------------------- party and tile lookup

struct team_character {
    str name;
};
typedef team_character *p_team_character;

struct team_set {
    p_team_character red, yellow, green, blue; // member indices 0 to 3
    coordinates position;
    p_map map; // one of maps_table, not owned; NULL outside a game
    p_team_character leader;
    p_team_character front_left, front_right, rear_left, rear_right;
};

extern team_set team;

void team_init();
void team_reset();
void team_enter_map(int32_t level);
p_team_character team_character_pointer(uint32_t character_index);
uint32_t team_character_index(p_team_character character_pointer);
void team_delete_character(p_team_character *data);

// A square of the party's map; outside it (or with no map) a wall.
void map_get_tile(int32_t x, int32_t y, map_element *tile, void **element);
// A square given by its offset from the party: front_switch across the
// line of sight (positive to the right), side_switch along it (negative
// ahead).
void map_get_tile_relative(int32_t front_switch, int32_t side_switch, map_element *tile,
                           void **element);
// The same from any place of any level (NULL: none, all walls).
void map_get_tile_seen(const map *level, const coordinates &from, int32_t front_switch,
                       int32_t side_switch, map_element *tile, void **element);

// ---------------------------------------------------- movement and collision

struct movement {
    character_motion motion;
    character_facing facing;
    character_movement movement;
};

extern const movement movements_table[];

// The compass step of a translation motion for a facing; false when the
// table has none.
bool movements_lookup(character_motion motion, character_facing facing, character_movement *result);

// Tries to enter (new_x, new_y) of the party's map; true for a collision.
// A square outside the map is no collision: the party stays where it is.
bool move_character(int32_t new_x, int32_t new_y, character_motion motion);

// What stops the party, for the game and the level tool alike: a magical
// wall while it is enabled, a door up to half closed. Door stages are
// compared unsigned, so a stage no door can take never blocks.
inline bool map_wall_blocks(const map_wall *wall) {
    return wall->enabled != 0;
}
inline bool map_door_blocks(const map_door *door) {
    return (uint32_t)door->stage <= (uint32_t)DOOR_HALF_CLOSED;
}

// Whether stepping onto a square stops the party: a kind without a rule,
// a missing record, a wall, a magical wall or a door as its record says.
// Stairs and pits do not block: they lead (map_square_destination).
bool map_square_blocks(map_element kind, const void *record);

#endif
