// Movement: the compass table and what entering each kind of square does.
#include <gtest/gtest.h>

#include "game.h"
#include "world_fixture.h"

namespace {

// A row of three squares, the party on the first facing east, the kind
// and record of the middle one set by each test.
class Movement : public WorldTest {
  protected:
    // Ground needs no record, so with elements all NULL the whole row can be walked until put()
    // changes the middle square.
    map_element tiles[3] = {MAP_GROUND, MAP_GROUND, MAP_GROUND};
    void *elements[3] = {NULL, NULL, NULL};
    // The row is 3 wide and 1 high, so its squares run from (0,0) to (2,0). It points into the two
    // arrays above, which is why put() takes effect without touching the row itself.
    map row = {(char *)"row", 7, 3, 1, 0, 0, CFACING_EAST, tiles, elements, NULL, NULL};

    void SetUp() override {
        WorldTest::SetUp();
        // The party gets the row directly, without an entry in maps_table. A test whose stairs or
        // pit must lead back to the row puts it in a slot itself.
        team.map = &row;
        team.position = {0, 0, 7, CFACING_EAST, CMOTION_STANDING};
    }
    void TearDown() override {
        // The row is a member of the fixture and its name is a literal, so it cannot be freed like
        // a level from the heap. Slots that hold it are emptied before the base class tears down.
        for (p_map &slot : maps_table) {
            if (slot == &row) {
                slot = NULL;
            }
        }
        WorldTest::TearDown();
    }
    // Only the pointer is stored: the record stays the test's own and has to outlive the moves
    // made on it.
    void put(map_element kind, void *element) {
        tiles[1] = kind;
        elements[1] = element;
    }
};

} // namespace

TEST(MovementTable, EveryTranslationAndFacingGivesItsCompassStep) {
    const character_motion motions[] = {CMOTION_GOING_FRONT, CMOTION_GOING_RIGHT,
                                        CMOTION_GOING_BACK, CMOTION_GOING_LEFT};
    // Front keeps the facing, right turns by one, back by two, left by three.
    for (int m = 0; m < 4; m++) {
        for (int f = 0; f < 4; f++) {
            // Starts outside the results 0 to 3, so a lookup that returned true without writing
            // its answer would fail the comparison below.
            character_movement step = (character_movement)-1;
            ASSERT_TRUE(movements_lookup(motions[m], (character_facing)f, &step));
            // The index into motions is the number of quarter turns added to the facing, so the
            // order of that array matters. Turning right (m = 1) from facing 3 gives (3 + 1) % 4 =
            // 0, which wraps back to the first direction.
            EXPECT_EQ((int)step, (f + m) % 4) << m << " " << f;
        }
    }
    // Left unset because the lookups below have to fail, and only their return value is looked at.
    character_movement step;
    for (character_motion none : {CMOTION_STANDING, CMOTION_TURNING_LEFT, CMOTION_U_TURNING}) {
        EXPECT_FALSE(movements_lookup(none, CFACING_NORTH, &step)) << none;
    }
    EXPECT_FALSE(movements_lookup(CMOTION_GOING_FRONT, CFACING_NEUTRAL, &step));
    // Four motions by four facings make 16 pairs, so entry 16 lies beyond them. It holds the
    // standing motion, yet looking that motion up must still fail, as checked above.
    EXPECT_EQ(movements_table[16].motion, CMOTION_STANDING);
}

TEST_F(Movement, EachKindOfSquareLetsInOrBlocks) {
    map_wall blocking = {0, ITEM_STONE_WALL, 1, 0, ITEM_NONE, NULL, NULL};
    map_wall passable = {1, ITEM_INVISIBLE_WALL, 0, 1, ITEM_NONE, NULL, NULL};
    // Indexed by stage, so that doors[DOOR_CLOSED] is the closed door; this relies on the stages
    // being numbered 0 to 5.
    map_door doors[6];
    for (int stage = 0; stage < 6; stage++) {
        // Still opening or switched off: only the stage counts.
        doors[stage] = {
            0,    ITEM_IRON_DOOR, CFACING_NORTH, (door_stage)stage, DMOTION_OPENING, 0, NULL, NULL,
            NULL, NULL,           NULL};
    }
    // The trap has a record and is still refused: what counts is that its kind has no rule for
    // entering, as with the kinds below that come with NULL.
    map_trap trap = {0, ITEM_TRAP_1, 1, 1};
    struct Case {
        const char *what;
        map_element kind;
        void *element;
        bool collision;
        const char *message;
    } cases[] = {
        {"ground", MAP_GROUND, NULL, false, ""},
        {"wall", MAP_WALL, NULL, true, ""},
        {"enabled magical wall", MAP_MAGICAL_WALL, &blocking, true, ""},
        {"disabled magical wall", MAP_MAGICAL_WALL, &passable, false, ""},
        {"closed door", MAP_DOOR, &doors[DOOR_CLOSED], true, ""},
        {"nearly closed door", MAP_DOOR, &doors[DOOR_NEARLY_CLOSED], true, ""},
        {"half closed door", MAP_DOOR, &doors[DOOR_HALF_CLOSED], true, ""},
        {"nearly opened door", MAP_DOOR, &doors[DOOR_NEARLY_OPENED], false, ""},
        {"opened door", MAP_DOOR, &doors[DOOR_OPENED], false, ""},
        {"broken door", MAP_DOOR, &doors[DOOR_BROKEN], false, ""},
        {"trap", MAP_TRAP, &trap, true,
         "vrnh:ERROR [module=game.maze] unrecognized tile 5 in map 7 at (1,0)\n"},
        {"teleporter", MAP_TELEPORTATION, NULL, true,
         "vrnh:ERROR [module=game.maze] unrecognized tile 7 in map 7 at (1,0)\n"},
        {"button", MAP_BUTTON, NULL, true,
         "vrnh:ERROR [module=game.maze] unrecognized tile 8 in map 7 at (1,0)\n"},
        {"kind 9", (map_element)9, NULL, true,
         "vrnh:ERROR [module=game.maze] unrecognized tile 9 in map 7 at (1,0)\n"},
    };
    for (const Case &c : cases) {
        put(c.kind, c.element);
        // A case that lets the party in leaves it at x = 1 with the front motion, so each case has
        // to start again from the first square.
        team.position = {0, 0, 7, CFACING_EAST, CMOTION_STANDING};
        // stdout_of returns the printed text, so the result of the move comes out through this
        // captured variable.
        bool collision = true;
        EXPECT_EQ(stdout_of([&] { collision = move_character(1, 0, CMOTION_GOING_FRONT); }),
                  c.message)
            << c.what;
        EXPECT_EQ(collision, c.collision) << c.what;
        // The level tool asks the same rule.
        EXPECT_EQ(map_square_blocks(c.kind, c.element), c.collision) << c.what;
        // A move that succeeds takes both the target square and the requested motion; a blocked
        // one leaves the party at x = 0 and standing, as it was set above.
        EXPECT_EQ(team.position.x, c.collision ? 0 : 1) << c.what;
        EXPECT_EQ(team.position.motion, c.collision ? CMOTION_STANDING : CMOTION_GOING_FRONT)
            << c.what;
        EXPECT_EQ(team.position.facing, CFACING_EAST) << c.what;
    }
}

TEST_F(Movement, ATargetOffTheMapOrNoMapMovesNothingAndIsNoCollision) {
    // The nearest columns outside 0 to 2. False means "no collision" and not "moved", so the
    // unchanged position has to be checked separately.
    for (int32_t x : {-1, 3}) {
        EXPECT_EQ(stdout_of([&] { EXPECT_FALSE(move_character(x, 0, CMOTION_GOING_BACK)); }), "");
    }
    // The row is one square high, so y = -1 and y = 1 are both just off it.
    EXPECT_FALSE(move_character(1, -1, CMOTION_GOING_LEFT));
    EXPECT_FALSE(move_character(1, 1, CMOTION_GOING_RIGHT));
    EXPECT_EQ(team.position.x, 0);
    EXPECT_EQ(team.position.motion, CMOTION_STANDING);
    // The missing map has to be noticed before any size or tile is read from it.
    team.map = NULL;
    EXPECT_FALSE(move_character(1, 0, CMOTION_GOING_FRONT));
    EXPECT_EQ(team.position.x, 0);
}

TEST_F(Movement, TheBuiltInStairsAndPitCarryThePartyBetweenLevels) {
    map_load_default_maps();
    struct Case {
        const char *what;
        // The party is set down next to the square it steps on, since move_character is given the
        // target and not the start.
        int32_t level, from_x, from_y;
        character_facing facing;
        int32_t to_x, to_y; // the square stepped on
        int32_t end_level, end_x, end_y;
        character_facing end_facing;
    } cases[] = {
        {"stairs of level 0", 0, 18, 18, CFACING_EAST, 19, 18, 1, 3, 3, CFACING_WEST},
        {"stairs of level 1", 1, 3, 3, CFACING_EAST, 4, 3, 0, 18, 18, CFACING_WEST},
        {"pit facing north", 0, 10, 10, CFACING_NORTH, 10, 9, 1, 2, 2, CFACING_NORTH},
        {"pit facing west", 0, 11, 9, CFACING_WEST, 10, 9, 1, 2, 2, CFACING_WEST},
    };
    for (const Case &c : cases) {
        team.map = maps_table[c.level];
        // The motion set here differs from the one requested below and from standing, so the last
        // check can tell that a change of level keeps the old motion, unlike a step onto plain
        // ground.
        team.position = {c.from_x, c.from_y, c.level, c.facing, CMOTION_GOING_BACK};
        EXPECT_FALSE(move_character(c.to_x, c.to_y, CMOTION_GOING_FRONT)) << c.what;
        // The party ends beside the other stairs, not on them: (19,18) on level 0 leads to (3,3)
        // on level 1, and the stairs at (4,3) there lead back to (18,18).
        EXPECT_EQ(team.map, maps_table[c.end_level]) << c.what;
        EXPECT_EQ(team.position.level, c.end_level) << c.what;
        EXPECT_EQ(team.position.x, c.end_x) << c.what;
        EXPECT_EQ(team.position.y, c.end_y) << c.what;
        EXPECT_EQ(team.position.facing, c.end_facing) << c.what;
        EXPECT_EQ(team.position.motion, CMOTION_GOING_BACK) << c.what << ": motion is kept";
    }
}

TEST_F(Movement, NeutralStairsTurnThePartyAboutAndANeutralPitKeepsItsFacing) {
    // The destination level 1 is the row again. The party starts with level 7, so a level of 1
    // afterwards can only come from the record.
    maps_table[1] = &row;
    // The last three values are the destination: x = 2, y = 0, level 1.
    map_stairs stairs = {0, ITEM_STAIRS_UP, CFACING_NEUTRAL, 2, 0, 1};
    map_pit pit = {0, ITEM_PIT_0, 0, 0, CFACING_NEUTRAL, 2, 0, 1};
    map_pit turning_pit = {0, ITEM_PIT_0, 0, 0, CFACING_SOUTH, 2, 0, 1};
    struct Case {
        map_element kind;
        void *element;
        // The party enters facing east: neutral stairs reverse that to west, a neutral pit leaves
        // it east, and a pit with its own facing overrides it with south.
        character_facing end;
    } cases[] = {{MAP_STAIRS, &stairs, CFACING_WEST},
                 {MAP_PIT, &pit, CFACING_EAST},
                 {MAP_PIT, &turning_pit, CFACING_SOUTH}};
    for (const Case &c : cases) {
        put(c.kind, c.element);
        team.position = {0, 0, 7, CFACING_EAST, CMOTION_STANDING};
        EXPECT_FALSE(move_character(1, 0, CMOTION_GOING_FRONT));
        EXPECT_EQ(team.position.x, 2);
        EXPECT_EQ(team.position.level, 1);
        EXPECT_EQ(team.position.facing, c.end) << c.kind;
    }
}

TEST_F(Movement, ADestinationOnNoMapOrOffItOrNoArrivalFacingIsRefusedAsACollision) {
    maps_table[0] = &row; // slot 1 stays empty
    map_stairs no_level = {0, ITEM_STAIRS_UP, CFACING_WEST, 0, 0, 5};
    map_stairs negative_level = {0, ITEM_STAIRS_UP, CFACING_WEST, 0, 0, -1};
    map_stairs empty_slot = {0, ITEM_STAIRS_UP, CFACING_WEST, 0, 0, 1};
    // x = 3 is the first column past the row's width, while slot 0 does hold a map, so here the
    // square is at fault and not the level.
    map_stairs off_map = {0, ITEM_STAIRS_UP, CFACING_WEST, 3, 0, 0};
    map_pit pit_off_map = {0, ITEM_PIT_0, 1, 1, CFACING_NEUTRAL, 0, -1, 0};
    map_pit pit_empty_slot = {0, ITEM_PIT_0, 1, 1, CFACING_NEUTRAL, 0, 0, 1};
    const char *stairs_line =
        "vrnh:ERROR [module=game.maze] undefined stairs destination in map 7 at (1,0)\n";
    const char *pit_line =
        "vrnh:ERROR [module=game.maze] undefined pit destination in map 7 at (1,0)\n";
    // A sound destination with an arrival facing that is none: a level
    // that loads must never stop the game, so these block as well.
    map_stairs facing_5 = {0, ITEM_STAIRS_UP, (character_facing)5, 2, 0, 0};
    // Bad facings are tried on both sides of the valid range, because a check of the upper bound
    // alone would let negative values through.
    map_stairs facing_minus_1 = {0, ITEM_STAIRS_UP, (character_facing)-1, 2, 0, 0};
    map_pit pit_facing_9 = {0, ITEM_PIT_0, 1, 1, (character_facing)9, 2, 0, 0};
    map_pit pit_facing_min = {0, ITEM_PIT_0, 1, 1, (character_facing)INT32_MIN, 2, 0, 0};
    struct Case {
        map_element kind;
        void *element;
        const char *line;
    } cases[] = {
        {MAP_STAIRS, &no_level, stairs_line},
        {MAP_STAIRS, &negative_level, stairs_line},
        {MAP_STAIRS, &empty_slot, stairs_line},
        {MAP_STAIRS, &off_map, stairs_line},
        {MAP_PIT, &pit_off_map, pit_line},
        {MAP_PIT, &pit_empty_slot, pit_line},
        {MAP_STAIRS, &facing_5,
         "vrnh:ERROR [module=game.maze] undefined stairs arrival facing 5 in map 7 at (1,0)\n"},
        {MAP_STAIRS, &facing_minus_1,
         "vrnh:ERROR [module=game.maze] undefined stairs arrival facing -1 in map 7 at (1,0)\n"},
        {MAP_PIT, &pit_facing_9,
         "vrnh:ERROR [module=game.maze] undefined pit arrival facing 9 in map 7 at (1,0)\n"},
        {MAP_PIT, &pit_facing_min,
         "vrnh:ERROR [module=game.maze] undefined pit arrival facing "
         "-2147483648 in map 7 at (1,0)\n"},
    };
    // The position is not reset between cases: a refused move has to leave the party as it was, so
    // each case starts where the one before did.
    for (const Case &c : cases) {
        put(c.kind, c.element);
        // Starts as the opposite of the expected result, so the check fails unless the move really
        // reports a collision.
        bool collision = false;
        EXPECT_EQ(stdout_of([&] { collision = move_character(1, 0, CMOTION_GOING_FRONT); }),
                  c.line);
        EXPECT_TRUE(collision);
        EXPECT_EQ(team.map, &row);
        EXPECT_EQ(team.position.x, 0);
        // Slot 0 is the row as well, so the map pointer would look the same after a wrongly
        // accepted move to level 0; the level, still 7 and not 0, tells the two apart.
        EXPECT_EQ(team.position.level, 7);
        EXPECT_EQ(team.position.facing, CFACING_EAST);
    }
}

// A level that loads never stops the game: a square whose record is
// missing blocks like a wall and names itself.
TEST_F(Movement, ARequiredRecordMissingBlocksLikeAWall) {
    struct Case {
        map_element kind;
        const char *what;
    } cases[] = {
        {MAP_MAGICAL_WALL, "magical wall"},
        {MAP_DOOR, "door"},
        {MAP_STAIRS, "stairs"},
        {MAP_PIT, "pit"},
    };
    for (const Case &c : cases) {
        // Ground and plain walls work without a record, but for these four kinds the record
        // decides what happens, so NULL has to be caught before it is read.
        put(c.kind, NULL);
        team.position = {0, 0, 7, CFACING_EAST, CMOTION_STANDING};
        bool collision = false;
        EXPECT_EQ(stdout_of([&] { collision = move_character(1, 0, CMOTION_GOING_FRONT); }),
                  std::string("vrnh:ERROR [module=game.maze] undefined ") + c.what +
                      " element in map 7 at (1,0)\n");
        EXPECT_TRUE(collision) << c.what;
        EXPECT_EQ(team.map, &row) << c.what;
        EXPECT_EQ(team.position.x, 0) << c.what;
        EXPECT_EQ(team.position.motion, CMOTION_STANDING) << c.what;
    }
}
