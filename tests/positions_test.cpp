// Compass names and turns.
#include <gtest/gtest.h>

#include "death.h"
#include "game.h"
#include "world.h"

TEST(Positions, FacingNames) {
    EXPECT_STREQ(facing(CFACING_NORTH), "NORTH");
    EXPECT_STREQ(facing(CFACING_EAST), "EAST");
    EXPECT_STREQ(facing(CFACING_SOUTH), "SOUTH");
    EXPECT_STREQ(facing(CFACING_WEST), "WEST");
}

// Both sides of the valid range are tried. CFACING_NEUTRAL belongs to the enum, yet facing() has
// no name for it and stops with its number, 4.
TEST(PositionsDeath, FacingOutsideTheCompassStops) {
    EXPECT_FATAL(facing(CFACING_NEUTRAL), fatal_line("game", "unexpected direction 4"));
    // The cast is needed because C++ does not convert an int to an enum implicitly.
    EXPECT_FATAL(facing((character_facing)-1), fatal_line("game", "unexpected direction -1"));
}

TEST(Positions, TurnsWrapAroundTheCompass) {
    struct Case {
        character_facing from;
        // Quarter turns, positive clockwise: east +1 gives south, north -1 wraps to west, and west
        // +2 passes north to reach east.
        int delta;
        character_facing to;
    } cases[] = {
        {CFACING_NORTH, -1, CFACING_WEST},  {CFACING_WEST, +1, CFACING_NORTH},
        {CFACING_EAST, +1, CFACING_SOUTH},  {CFACING_SOUTH, -1, CFACING_EAST},
        {CFACING_NORTH, +2, CFACING_SOUTH}, {CFACING_WEST, +2, CFACING_EAST},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(facing_turned(c.from, c.delta), c.to) << c.from << " " << c.delta;
    }
}
