// Movement and collision: turning a motion into a compass step, and the
// one rule that decides what entering a square does.
#include "world.h"

static const char *const MAZE_MODULE = "game.maze";

const movement movements_table[] = {
    {CMOTION_GOING_FRONT, CFACING_NORTH, CMOVE_GOING_NORTH},
    {CMOTION_GOING_FRONT, CFACING_EAST, CMOVE_GOING_EAST},
    {CMOTION_GOING_FRONT, CFACING_SOUTH, CMOVE_GOING_SOUTH},
    {CMOTION_GOING_FRONT, CFACING_WEST, CMOVE_GOING_WEST},
    {CMOTION_GOING_RIGHT, CFACING_NORTH, CMOVE_GOING_EAST},
    {CMOTION_GOING_RIGHT, CFACING_EAST, CMOVE_GOING_SOUTH},
    {CMOTION_GOING_RIGHT, CFACING_SOUTH, CMOVE_GOING_WEST},
    {CMOTION_GOING_RIGHT, CFACING_WEST, CMOVE_GOING_NORTH},
    {CMOTION_GOING_BACK, CFACING_NORTH, CMOVE_GOING_SOUTH},
    {CMOTION_GOING_BACK, CFACING_EAST, CMOVE_GOING_WEST},
    {CMOTION_GOING_BACK, CFACING_SOUTH, CMOVE_GOING_NORTH},
    {CMOTION_GOING_BACK, CFACING_WEST, CMOVE_GOING_EAST},
    {CMOTION_GOING_LEFT, CFACING_NORTH, CMOVE_GOING_WEST},
    {CMOTION_GOING_LEFT, CFACING_EAST, CMOVE_GOING_NORTH},
    {CMOTION_GOING_LEFT, CFACING_SOUTH, CMOVE_GOING_EAST},
    {CMOTION_GOING_LEFT, CFACING_WEST, CMOVE_GOING_SOUTH},
    {CMOTION_STANDING, CFACING_NORTH, CMOVE_GOING_NORTH},
};
static_assert(sizeof movements_table / sizeof movements_table[0] == 17,
              "four motions by four facings, and the terminator");

bool movements_lookup(character_motion motion, character_facing facing,
                      character_movement *result) {
    for (const movement *row = movements_table; row->motion != CMOTION_STANDING; row++) {
        if (row->motion == motion && row->facing == facing) {
            *result = row->movement;
            return true;
        }
    }
    return false;
}

// Carries the party to the destination of stairs or a pit. A destination
// on no loaded map or outside it, or an arrival facing that is no facing,
// is refused: the party stays, as against a wall, and the level's author
// learns which square is wrong. The level tool's check names the same
// squares, so a level that passes it never reaches these messages.
static bool move_to_level(int32_t level, int32_t x, int32_t y, character_facing orientation,
                          character_facing facing, const char *what, int32_t new_x, int32_t new_y) {
    const map *destination = level >= 0 && level < MAPS_COUNT ? maps_table[level] : NULL;
    if (!map_contains(destination, x, y)) {
        errorf(MAZE_MODULE, "undefined %s destination in map %d at (%d,%d)", what,
               (int)team.map->level, (int)new_x, (int)new_y);
        return true;
    }
    if ((uint32_t)orientation > (uint32_t)CFACING_NEUTRAL) {
        errorf(MAZE_MODULE, "undefined %s arrival facing %d in map %d at (%d,%d)", what,
               (int)orientation, (int)team.map->level, (int)new_x, (int)new_y);
        return true;
    }
    team.position.level = level;
    team.position.x = x;
    team.position.y = y;
    team.position.facing = facing;
    team.map = maps_table[level];
    return false;
}

// A square of a kind that needs its record and has none (the reader also
// leaves a square without one when the file gives it a record of another
// kind): the party is stopped as by a wall, and the level's author learns
// which square it is. The level tool's check names the same squares.
static bool move_without_record(const char *what, int32_t new_x, int32_t new_y) {
    errorf(MAZE_MODULE, "undefined %s element in map %d at (%d,%d)", what, (int)team.map->level,
           (int)new_x, (int)new_y);
    return true;
}

bool map_square_destination(map_element kind, const void *record, map_destination *to) {
    if (record == NULL) {
        return false;
    }
    if (kind == MAP_STAIRS) {
        const map_stairs *stairs = (const map_stairs *)record;
        *to = map_destination{stairs->level, stairs->x, stairs->y, stairs->orientation};
        return true;
    }
    if (kind == MAP_PIT) {
        const map_pit *pit = (const map_pit *)record;
        *to = map_destination{pit->level, pit->x, pit->y, pit->orientation};
        return true;
    }
    return false;
}

const map_button *map_door_button(const map_door *door) {
    if (door->buttons == NULL || door->buttons->head == NULL) {
        return NULL;
    }
    return (const map_button *)door->buttons->head->content;
}

bool map_square_blocks(map_element kind, const void *record) {
    const map_element_form *form = map_form_of(kind);
    if (form == NULL || !form->has_rule || (form->needs_record && record == NULL)) {
        return true;
    }
    switch (form->passage) {
    case MAP_PASSES:
    case MAP_LEADS:
        return false;
    case MAP_BLOCKS_BY_RECORD:
        return kind == MAP_DOOR ? map_door_blocks((const map_door *)record)
                                : map_wall_blocks((const map_wall *)record);
    default:
        return true;
    }
}

bool move_character(int32_t new_x, int32_t new_y, character_motion motion) {
    if (!map_contains(team.map, new_x, new_y)) {
        return false;
    }
    map_element tile;
    void *element;
    map_get_tile(new_x, new_y, &tile, &element);
    const map_element_form *form = map_form_of(tile);
    if (form == NULL || !form->has_rule) {
        errorf(MAZE_MODULE, "unrecognized tile %d in map %d at (%d,%d)", (int)tile,
               (int)team.map->level, (int)new_x, (int)new_y);
        return true;
    }
    if (form->needs_record && element == NULL) {
        return move_without_record(form->what, new_x, new_y);
    }
    map_destination to;
    if (map_square_destination(tile, element, &to)) {
        character_facing arrival = to.orientation != CFACING_NEUTRAL ? to.orientation
                                   : form->neutral_turn == 0
                                       ? team.position.facing
                                       : facing_turned(team.position.facing, form->neutral_turn);
        return move_to_level(to.level, to.x, to.y, to.orientation, arrival, form->what, new_x,
                             new_y);
    }
    bool collision = map_square_blocks(tile, element);
    if (!collision) {
        team.position.y = new_y;
        team.position.x = new_x;
        team.position.motion = motion;
    }
    return collision;
}
