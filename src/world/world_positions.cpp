// Positions and directions: the names of the compass facings and turning.
#include "world.h"

static_assert(CFACING_NORTH == 0 && CFACING_WEST == 3 && CFACING_NEUTRAL == 4,
              "facings are stored in level and team files");
static_assert(CMOVE_GOING_NORTH == (int)CFACING_NORTH && CMOVE_GOING_WEST == (int)CFACING_WEST,
              "each compass step has the value of its facing");
static_assert(CMOTION_GOING_FRONT == 1 && CMOTION_U_TURNING == 7,
              "motions are stored in the team file and shown in the trace");

const char *const directions_table[] = {"NORTH", "EAST", "SOUTH", "WEST", NULL};

const compass_step compass_steps[CMOVE_GOING_WEST + 1] = {
    {0, -1}, // CMOVE_GOING_NORTH
    {1, 0},  // CMOVE_GOING_EAST
    {0, 1},  // CMOVE_GOING_SOUTH
    {-1, 0}, // CMOVE_GOING_WEST
};

const char *facing(character_facing direction) {
    for (int i = 0; directions_table[i] != NULL; i++) {
        if (i == (int)direction) {
            return directions_table[i];
        }
    }
    fatalf("game", "unexpected direction %d", (int)direction);
}

character_facing facing_turned(character_facing current, int delta) {
    // In unsigned arithmetic: a facing read from a file may be any 32-bit
    // value, and the two low bits are the same either way.
    return (character_facing)(((uint32_t)current + (uint32_t)delta) & 3);
}
