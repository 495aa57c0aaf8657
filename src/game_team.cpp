// The party and the two lookups through which the game sees the level
// around it.
#include "game.h"

// Answers what lies on a square of the party's current level. With no level loaded, or outside its
// bounds, the square reads as wall with no element, so callers need no range check; the relative
// lookup turns its offsets into absolute coordinates and relies on this.
void map_get_tile(int32_t x, int32_t y, map_element *tile, void **element) {
    const map *current = team.map;
    if (current == NULL || x < 0 || x >= current->xsize || y < 0 || y >= current->ysize) {
        *tile = MAP_WALL;
        *element = NULL;
        return;
    }
    int32_t index = y * current->xsize + x;
    *tile = current->tiles[index];
    *element = current->elements != NULL ? current->elements[index] : NULL;
}

void map_get_tile_relative(int32_t front_switch, int32_t side_switch, map_element *tile,
                           void **element) {
    int32_t x = team.position.x;
    int32_t y = team.position.y;
    // Facing north looks along growing x with growing y on the right, and each later case turns
    // that a quarter clockwise. From (5, 5) facing east, 2 ahead and 1 to the right gives (4, 7).
    switch (team.position.facing) {
    case CFACING_NORTH:
        x += front_switch;
        y += side_switch;
        break;
    case CFACING_EAST:
        x -= side_switch;
        y += front_switch;
        break;
    case CFACING_SOUTH:
        x -= front_switch;
        y -= side_switch;
        break;
    case CFACING_WEST:
        x += side_switch;
        y -= front_switch;
        break;
    // An unlisted facing ignores both offsets and yields the party's own square.
    default:
        break;
    }
    map_get_tile(x, y, tile, element);
}
