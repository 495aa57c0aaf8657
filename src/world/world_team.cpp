// The party and the two lookups through which the game sees the level
// around it.
#include "world.h"

static const char *const TEAM_MODULE = "game.team";

team_set team = {};

void team_init() {
    info(TEAM_MODULE, "starting team init..");
    team.position.motion = CMOTION_STANDING;
    team.leader = team.red;
    team.front_left = team.red;
    team.front_right = team.yellow;
    team.rear_left = team.green;
    team.rear_right = team.blue;
    info(TEAM_MODULE, "team init completed");
}

void team_reset() {
    info(TEAM_MODULE, "starting team reset..");
    team_delete_character(&team.red);
    team_delete_character(&team.yellow);
    team_delete_character(&team.green);
    team_delete_character(&team.blue);
    team.leader = NULL;
    team.front_left = NULL;
    team.front_right = NULL;
    team.rear_left = NULL;
    team.rear_right = NULL;
    team.position.motion = CMOTION_STANDING;
    info(TEAM_MODULE, "team reset completed");
}

void team_enter_map(int32_t level) {
    info(TEAM_MODULE, "loading map parameters..");
    // A level without a slot is as empty as an empty slot.
    team.map = level >= 0 && level < MAPS_COUNT ? maps_table[level] : NULL;
    if (team.map == NULL) {
        fatal(TEAM_MODULE, "cannot load NULL map");
    }
    team.position.x = team.map->initial_x;
    team.position.y = team.map->initial_y;
    team.position.level = team.map->level;
    team.position.facing = team.map->initial_facing;
    info(TEAM_MODULE, "map parameters loaded");
}

p_team_character team_character_pointer(uint32_t character_index) {
    switch (character_index) {
    case 0:
        return team.red;
    case 1:
        return team.yellow;
    case 2:
        return team.green;
    case 3:
        return team.blue;
    default:
        errorf(TEAM_MODULE, "illegal team character index #%lu", (unsigned long)character_index);
        return team.red;
    }
}

uint32_t team_character_index(p_team_character character_pointer) {
    const p_team_character slots[] = {team.red, team.yellow, team.green, team.blue};
    for (uint32_t index = 0; index < 4; index++) {
        if (slots[index] == character_pointer) {
            return index;
        }
    }
    errorf(TEAM_MODULE, "illegal team character pointer %p", (void *)character_pointer);
    return 0;
}

// Members are not records yet: nothing to release.
void team_delete_character(p_team_character *) {}

// A square of a level; outside it (or with no level) a wall.
static void tile_at(const map *level, int64_t x, int64_t y, map_element *tile, void **element) {
    if (!map_contains(level, x, y)) {
        *tile = MAP_WALL;
        *element = NULL;
        return;
    }
    int64_t index = y * level->xsize + x;
    *tile = level->tiles[index];
    *element = level->elements != NULL ? level->elements[index] : NULL;
}

void map_get_tile(int32_t x, int32_t y, map_element *tile, void **element) {
    tile_at(team.map, x, y, tile, element);
}

void map_get_tile_relative(int32_t front_switch, int32_t side_switch, map_element *tile,
                           void **element) {
    map_get_tile_seen(team.map, team.position, front_switch, side_switch, tile, element);
}

void map_get_tile_seen(const map *level, const coordinates &from, int32_t front_switch,
                       int32_t side_switch, map_element *tile, void **element) {
    // Ahead is the step of the party's facing, to the right the next one
    // clockwise; a facing that is no compass facing looks at the party's
    // own square. The party's place comes from level and team files and
    // may lie at the very ends of the 32-bit range: the offset is added in
    // 64 bits, and a square beyond the range lies outside every map.
    int64_t x = from.x;
    int64_t y = from.y;
    const uint32_t facing = (uint32_t)from.facing;
    if (facing <= (uint32_t)CFACING_WEST) {
        const compass_step &ahead = compass_steps[facing];
        const compass_step &right = compass_steps[(facing + 1) & 3];
        x += (int64_t)front_switch * right.dx - (int64_t)side_switch * ahead.dx;
        y += (int64_t)front_switch * right.dy - (int64_t)side_switch * ahead.dy;
    }
    tile_at(level, x, y, tile, element);
}
