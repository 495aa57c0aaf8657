// The party, the two lookups of the squares around it, and the team file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "death.h"
#include "file_limit.h"
#include "files.h"
#include "game.h"
#include "gfx.h"
#include "maze.h"
#include "maze_keys.h"
#include "scratch.h"
#include "stack.h"
#include "world_fixture.h"

namespace {

class Team : public WorldTest {};

// A 5 x 5 map whose every square has a kind of its own (100 + index), so
// that a lookup shows which square it read.
class Lookup : public WorldTest {
  protected:
    map_element tiles[25];
    void *elements[25];
    // Only the addresses matter: each square has its own mark as its element, and the values are
    // never read.
    int marks[25];
    map grid = {(char *)"grid", 0, 5, 5, 0, 0, CFACING_NORTH, tiles, elements, NULL, NULL};

    void SetUp() override {
        WorldTest::SetUp();
        // Squares are stored row by row, index = y * 5 + x. The square (3,1) is index 8, so its
        // kind is 108 and its element is &marks[8].
        for (int i = 0; i < 25; i++) {
            tiles[i] = (map_element)(100 + i);
            elements[i] = &marks[i];
        }
        team.map = &grid;
    }
    // The square a lookup read, or (-1, -1) for "outside".
    std::pair<int, int> read(int32_t front, int32_t side) {
        map_element tile;
        // The pointer starts as something other than NULL, so a lookup that answers with a wall
        // but forgets to clear the element is noticed.
        void *element = &tile;
        map_get_tile_relative(front, side, &tile, &element);
        // This works as long as MAP_WALL is not among the kinds 100 to 124 that SetUp hands out.
        if (tile == MAP_WALL) {
            EXPECT_EQ(element, nullptr);
            return {-1, -1};
        }
        // This undoes the numbering of SetUp: kind 108 gives index 8, then column 8 % 5 = 3 and
        // row 8 / 5 = 1.
        int index = (int)tile - 100;
        EXPECT_EQ(element, &marks[index]);
        return {index % 5, index / 5};
    }
};

// Members are hooks only; distinct addresses stand in for them.
team_character members[4];

// Members are compared by address alone, and what they point at is not looked at. A field added to
// team_set has to be added here too, or the file tests will not notice when it is lost.
bool same_team(const team_set &a, const team_set &b) {
    return a.red == b.red && a.yellow == b.yellow && a.green == b.green && a.blue == b.blue &&
           a.position.x == b.position.x && a.position.y == b.position.y &&
           a.position.level == b.position.level && a.position.facing == b.position.facing &&
           a.position.motion == b.position.motion && a.map == b.map && a.leader == b.leader &&
           a.front_left == b.front_left && a.front_right == b.front_right &&
           a.rear_left == b.rear_left && a.rear_right == b.rear_right;
}

} // namespace

TEST_F(Team, InitAndResetSetTheFormationAndLeaveThePlace) {
    team.position = {4, 5, 1, CFACING_SOUTH, CMOTION_GOING_LEFT};
    // With no members in the slots, the formation comes out empty, and the motion set above is
    // stopped.
    team_init();
    EXPECT_EQ(team.leader, nullptr);
    EXPECT_EQ(team.front_left, nullptr);
    EXPECT_EQ(team.rear_right, nullptr);
    EXPECT_EQ(team.position.motion, CMOTION_STANDING);

    team.red = &members[0];
    team.yellow = &members[1];
    team.green = &members[2];
    team.blue = &members[3];
    // With the slots filled, red becomes leader and front left at once, yellow takes front right,
    // green rear left and blue rear right.
    team_init();
    EXPECT_EQ(team.leader, &members[0]);
    EXPECT_EQ(team.front_left, &members[0]);
    EXPECT_EQ(team.front_right, &members[1]);
    EXPECT_EQ(team.rear_left, &members[2]);
    EXPECT_EQ(team.rear_right, &members[3]);

    // Only the address of this map is used, to see that a reset keeps team.map.
    map somewhere = {};
    team.map = &somewhere;
    // The earlier team_init() left the party standing, so a motion is set again for the reset to
    // stop.
    team.position.motion = CMOTION_GOING_BACK;
    std::string out = stdout_of(team_reset);
    EXPECT_EQ(out, "vrnh:INFO [module=game.team] starting team reset..\n"
                   "vrnh:INFO [module=game.team] team reset completed\n");
    EXPECT_EQ(team.leader, nullptr);
    EXPECT_EQ(team.front_right, nullptr);
    EXPECT_EQ(team.rear_left, nullptr);
    EXPECT_EQ(team.position.motion, CMOTION_STANDING);
    // The place is still the one set at the top of the test, after two calls of team_init() and
    // one of team_reset().
    EXPECT_EQ(team.position.x, 4);
    EXPECT_EQ(team.position.y, 5);
    EXPECT_EQ(team.position.level, 1);
    EXPECT_EQ(team.position.facing, CFACING_SOUTH);
    EXPECT_EQ(team.map, &somewhere);
    EXPECT_EQ(team.red, &members[0]) << "the member slots stay";
}

TEST_F(Team, EnteringAMapPlacesThePartyOnItsStart) {
    map_load_default_maps();
    // Entering a map sets the place and the facing but not the motion, so this value must still be
    // there afterwards.
    team.position.motion = CMOTION_GOING_RIGHT;
    team_enter_map(0);
    EXPECT_EQ(team.map, &default_maps_table[0]);
    EXPECT_EQ(team.position.x, 1);
    EXPECT_EQ(team.position.y, 10);
    EXPECT_EQ(team.position.level, 0);
    EXPECT_EQ(team.position.facing, CFACING_NORTH);
    EXPECT_EQ(team.position.motion, CMOTION_GOING_RIGHT);
    // The map's own level field, not the slot.
    team_enter_map(1);
    EXPECT_EQ(team.position.x, 1);
    EXPECT_EQ(team.position.y, 1);
    EXPECT_EQ(team.position.level, 0);
}

TEST_F(Team, EnteringAnEmptyOrMissingSlotStops) {
    // The default maps are not loaded in this test, so slots 0 and 1 are empty, while 2 and -1 are
    // no slots at all. Both kinds end with the same fatal line.
    for (int32_t level : {0, 1, 2, -1}) {
        EXPECT_FATAL(team_enter_map(level), fatal_line("game.team", "cannot load NULL map"));
    }
}

TEST_F(Team, MembersAndTheirIndices) {
    // NULL counts as index 0 and logs nothing, unlike the unknown pointer further down, which also
    // gives 0 but is reported.
    EXPECT_EQ(stdout_of([] { EXPECT_EQ(team_character_index(NULL), 0u); }), "");
    team.red = &members[0];
    team.yellow = &members[1];
    team.green = &members[2];
    team.blue = &members[3];
    // The order red, yellow, green, blue is the numbering that the team file uses for its members,
    // so the two lookups must be inverses of each other.
    for (uint32_t i = 0; i < 4; i++) {
        EXPECT_EQ(team_character_pointer(i), &members[i]);
        EXPECT_EQ(team_character_index(&members[i]), i);
    }
    // An index past the last member is logged and answered with the first member instead of
    // stopping the game.
    EXPECT_EQ(stdout_of([] { EXPECT_EQ(team_character_pointer(4), &members[0]); }),
              "vrnh:ERROR [module=game.team] illegal team character index #4\n");
    // This address is in none of the four slots. It changes from run to run, so the expected line
    // has to be formatted here.
    team_character stranger;
    char expected[128];
    snprintf(expected, sizeof expected,
             "vrnh:ERROR [module=game.team] illegal team character pointer %p\n",
             (void *)&stranger);
    EXPECT_EQ(stdout_of([&] { EXPECT_EQ(team_character_index(&stranger), 0u); }), expected);
}

TEST_F(Lookup, SquaresByCoordinatesAndOutsideTheMap) {
    map_element tile;
    void *element;
    // The copy shares the tiles and elements of grid but has a row width of 3, which changes where
    // each row begins. The square (2,1) is now index 1 * 3 + 2 = 5, kind 105; with the old width
    // it would be 107.
    map three_by_two = grid;
    three_by_two.xsize = 3;
    three_by_two.ysize = 2;
    team.map = &three_by_two;
    map_get_tile(2, 1, &tile, &element);
    EXPECT_EQ(tile, (map_element)105);
    EXPECT_EQ(element, &marks[5]);
    map_get_tile(0, 1, &tile, &element);
    EXPECT_EQ(tile, (map_element)103);
    // Each pair lies one step past a different edge of the 3 by 2 map.
    for (auto [x, y] : {std::pair<int, int>{-1, 0}, {3, 0}, {0, -1}, {0, 2}}) {
        // The pointer is set again in each round, because the previous lookup has cleared it.
        element = &tile;
        map_get_tile(x, y, &tile, &element);
        EXPECT_EQ(tile, MAP_WALL) << x << "," << y;
        EXPECT_EQ(element, nullptr);
    }
    // Without a map, even (0,0) counts as outside and reads as a wall.
    team.map = NULL;
    element = &tile;
    map_get_tile(0, 0, &tile, &element);
    EXPECT_EQ(tile, MAP_WALL);
    EXPECT_EQ(element, nullptr);
}

TEST_F(Lookup, RelativeSquaresTurnWithTheParty) {
    // From (2, 2): ahead, ahead-right, behind and left for each facing.
    struct Case {
        character_facing facing;
        std::pair<int, int> ahead, ahead_right, behind, left;
    } cases[] = {
        {CFACING_NORTH, {2, 1}, {3, 1}, {2, 3}, {1, 2}},
        {CFACING_EAST, {3, 2}, {3, 3}, {1, 2}, {2, 1}},
        {CFACING_SOUTH, {2, 3}, {1, 3}, {2, 1}, {3, 2}},
        {CFACING_WEST, {1, 2}, {1, 1}, {3, 2}, {2, 3}},
        {CFACING_NEUTRAL, {2, 2}, {2, 2}, {2, 2}, {2, 2}},
    };
    for (const Case &c : cases) {
        team.position = {2, 2, 0, c.facing, CMOTION_STANDING};
        EXPECT_EQ(read(0, -1), c.ahead) << c.facing;
        EXPECT_EQ(read(1, -1), c.ahead_right) << c.facing;
        EXPECT_EQ(read(0, 1), c.behind) << c.facing;
        EXPECT_EQ(read(-1, 0), c.left) << c.facing;
        EXPECT_EQ(read(0, 0), std::make_pair(2, 2)) << c.facing;
    }
    // Three ahead from the west edge, facing west: off the map.
    team.position = {0, 2, 0, CFACING_WEST, CMOTION_STANDING};
    EXPECT_EQ(read(0, -1), std::make_pair(-1, -1));
}

TEST_F(Team, TheStartSquareOfLevel0FacesTheOpenDoor) {
    map_load_default_maps();
    team_enter_map(0);
    map_element tile;
    void *element;
    // The party starts on (1,10) facing north, so the square ahead is (1,9).
    map_get_tile_relative(0, -1, &tile, &element);
    EXPECT_EQ(tile, MAP_DOOR);
    // The record is dereferenced next, so a missing one has to end the test here.
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(((map_door *)element)->UID, 0u);
    // Only the facing changes, so the square ahead becomes (2,10), which is plain ground without a
    // record.
    team.position.facing = CFACING_EAST;
    map_get_tile_relative(0, -1, &tile, &element);
    EXPECT_EQ(tile, MAP_GROUND);
    EXPECT_EQ(element, nullptr);
}

namespace {

class TeamFile : public WorldTest {
  protected:
    ScratchDir scratch;
    // The maps stay blank, since saving and loading only need to find which slot holds the party's
    // map.
    map levels[2] = {};
    void SetUp() override {
        WorldTest::SetUp();
        maps_table[0] = &levels[0];
        maps_table[1] = &levels[1];
    }
    void TearDown() override {
        // The slots point at members of this fixture, or at the default maps if a test loaded
        // those. They are emptied before the base class tears down and before levels goes away.
        maps_table[0] = maps_table[1] = NULL;
        WorldTest::TearDown();
    }
};

} // namespace

TEST_F(TeamFile, Is44BytesAndRestoresPlaceMapAndFormation) {
    team.red = &members[0];
    team.yellow = &members[1];
    team.green = &members[2];
    team.blue = &members[3];
    // This formation differs from what team_init() would set up, so a load that rebuilt the
    // default order would be caught.
    team.leader = &members[2];
    team.front_left = &members[3];
    team.front_right = &members[2];
    team.rear_left = &members[1];
    team.rear_right = &members[0];
    team.position = {3, 4, 1, CFACING_WEST, CMOTION_GOING_LEFT};
    team.map = &levels[1];
    std::string out = stdout_of([] { team_save("saves/party.team"); });
    EXPECT_EQ(out, "vrnh:INFO [module=game.team] saving team..\n"
                   "vrnh:INFO [module=game.team] team saved\n");
    EXPECT_EQ(team.map, &levels[1]);
    bytes file = read_file_bytes("saves/party.team");
    // Eleven 32-bit values of 4 bytes make 44: x, y, level, facing, motion, map slot, then the
    // member indices of leader, front left, front right, rear left and rear right. The leader is
    // green, index 2, and the front left is blue, index 3.
    EXPECT_EQ(file, le_values({3, 4, 1, 3, 4, 1, 2, 3, 2, 1, 0}));

    // The four member slots are left filled, because the file holds only indices and a load turns
    // them back into pointers through those slots.
    team_set saved = team;
    team.position = {};
    team.map = NULL;
    team.leader = team.front_left = team.front_right = team.rear_left = team.rear_right = NULL;
    out = stdout_of([] { team_load("saves/party.team"); });
    EXPECT_EQ(out, "vrnh:INFO [module=game.team] loading team..\n"
                   "vrnh:INFO [module=game.team] team loaded\n");
    EXPECT_TRUE(same_team(team, saved));
}

TEST_F(TeamFile, MapSlotsOfNoMapAndOfNoSlot) {
    team.map = NULL;
    team_save("saves/nowhere.team");
    bytes file = read_file_bytes("saves/nowhere.team");
    ASSERT_EQ(file.size(), 44u);
    // The map slot is the sixth value, so it starts at byte 5 * 4 = 20.
    EXPECT_EQ(le_value_at(file, 20), 0xFFFFFFFFu) << "no map is not slot 0 even if slot 0 is empty";

    // A real map is set first, to show that loading "no map" clears it and does not merely leave
    // it alone.
    team.map = &levels[0];
    team_load("saves/nowhere.team");
    EXPECT_EQ(team.map, nullptr);

    // Slot 7 does not exist. The load reports it and keeps the current map.
    set_le_value_at(&file, 20, 7);
    write_file_bytes("saves/slot7.team", file);
    team.map = &levels[1];
    std::string out = stdout_of([] { team_load("saves/slot7.team"); });
    EXPECT_NE(out.find("vrnh:ERROR [module=game.team] illegal map slot #7 in team file "
                       "saves/slot7.team, map left as it was\n"),
              std::string::npos);
    EXPECT_EQ(team.map, &levels[1]);

    // Slot 0 is valid again, and byte 24 is the leader's index. A bad member index is logged, yet
    // the map from the same file is still taken over.
    set_le_value_at(&file, 20, 0);
    set_le_value_at(&file, 24, 9);
    write_file_bytes("saves/member9.team", file);
    out = stdout_of([] { team_load("saves/member9.team"); });
    EXPECT_NE(out.find("illegal team character index #9"), std::string::npos);
    EXPECT_EQ(team.map, &levels[0]);
}

TEST_F(TeamFile, AShortFileOrAFailedOpenChangesNothing) {
    team.position = {3, 4, 1, CFACING_WEST, CMOTION_GOING_LEFT};
    team.map = &levels[1];
    team_save("saves/party.team");
    bytes file = read_file_bytes("saves/party.team");
    // This place differs from the saved one in every field, so even a single value taken from a
    // short file would show.
    team.position = {9, 9, 0, CFACING_NORTH, CMOTION_STANDING};
    team_set before = team;
    // Each of the eleven values that is not there in full logs its own
    // line; the party is changed only by a file read whole.
    for (size_t length : {0, 3, 4, 30, 40, 43}) {
        write_file_bytes("saves/short.team", bytes(file.begin(), file.begin() + length));
        std::string expected = "vrnh:INFO [module=game.team] loading team..\n";
        // Only whole values count as present: 30 bytes hold 30 / 4 = 7 of them, which leaves 4
        // lines, and 43 bytes hold 10, which leaves 1.
        for (size_t missing = 11 - length / 4; missing > 0; missing--) {
            expected += "vrnh:ERROR [module=game.map] write error\n";
        }
        expected += "vrnh:ERROR [module=game.team] team file saves/short.team is too short, team "
                    "left as it was\n";
        EXPECT_EQ(stdout_of([] { team_load("saves/short.team"); }), expected) << length;
        EXPECT_TRUE(same_team(team, before)) << length;
    }

    std::string out = stdout_of([] { team_load("saves/missing.team"); });
    EXPECT_EQ(out, "vrnh:INFO [module=game.team] loading team..\n"
                   "vrnh:ERROR [module=game.team] cannot load team from file saves/missing.team\n");
    EXPECT_TRUE(same_team(team, before));

    // Opening a FIFO for reading normally waits until someone writes to it, so the load has to
    // refuse it and not hang.
    ASSERT_EQ(mkfifo("saves/fifo.team", 0644), 0);
    out = stdout_of([] { team_load("saves/fifo.team"); });
    EXPECT_EQ(out, "vrnh:INFO [module=game.team] loading team..\n"
                   "vrnh:ERROR [module=game.team] cannot load team from file saves/fifo.team: not "
                   "a regular file\n");
    EXPECT_TRUE(same_team(team, before));

    // A link is not written through, and a write that fails keeps the
    // earlier file and is not reported as saved.
    write_file_bytes("saves/notes", {'n'});
    ASSERT_EQ(symlink("notes", "saves/link.team"), 0);
    out = stdout_of([] { team_save("saves/link.team"); });
    EXPECT_EQ(out, "vrnh:INFO [module=game.team] saving team..\n"
                   "vrnh:ERROR [module=game.team] cannot save team to file saves/link.team: not "
                   "a regular file\n");
    EXPECT_EQ(read_file_bytes("saves/notes"), bytes{'n'});
    // A limit of 20 is below the 44 bytes of a team file, so the save cannot complete. The party
    // now stands elsewhere than in the earlier file, so the comparison below would show any
    // overwriting.
    EXPECT_EQ(stdout_with_file_limit(20, [] { team_save("saves/party.team"); }),
              "vrnh:INFO [module=game.team] saving team..\n"
              "vrnh:ERROR [module=game.map] write error\n");
    EXPECT_EQ(read_file_bytes("saves/party.team"), file);

    out = stdout_of([] { team_save("no-such-dir/party.team"); });
    EXPECT_EQ(out, "vrnh:INFO [module=game.team] saving team..\n"
                   "vrnh:ERROR [module=game.team] cannot save team to file "
                   "no-such-dir/party.team\n");
}

// Team files the fuzzer found, each a place at an end of the 32-bit range
// (tests/fixtures/team_*.team). Wherever the file puts the party, the
// squares around it are walls unless they lie on the map, and every step
// and turn of the maze works without overflowing a coordinate or a facing
// (the sanitizer build stops on any that does).
TEST_F(TeamFile, PlacesAtTheEndsOfTheRangeSeeWallsAndGoNowhere) {
    // One step west of INT32_MIN or east of INT32_MAX does not fit in 32 bits, which is what the
    // first two places provoke. The facing is unsigned so that the bit pattern 0x80000000 can be
    // written directly.
    struct Case {
        const char *file;
        int32_t x, y;
        uint32_t facing;
    } cases[] = {
        {"team_west_end.team", INT32_MIN, 0, CFACING_NORTH},
        {"team_east_end.team", INT32_MAX, INT32_MAX, CFACING_EAST},
        {"team_facing_min.team", 0, 0, 0x80000000u},
    };
    // This replaces the blank levels of the fixture, because the lookups and keys below need real
    // squares.
    map_load_default_maps();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        team_load((source_dir() + "/tests/fixtures/" + c.file).c_str());
        // The checks below are only meaningful if the file was really loaded, so these stop the
        // test at once.
        ASSERT_EQ(team.map, maps_table[0]);
        ASSERT_EQ(team.position.x, c.x);
        ASSERT_EQ(team.position.y, c.y);
        ASSERT_EQ((uint32_t)team.position.facing, c.facing);
        // The area runs from four squares ahead to one behind and two to either side, 30 squares
        // for each place.
        for (int32_t side = -4; side <= 1; side++) {
            for (int32_t front = -2; front <= 2; front++) {
                map_element tile;
                void *element = &tile;
                map_get_tile_relative(front, side, &tile, &element);
                // Off the map, or (0, 0) itself for a facing that is none.
                EXPECT_EQ(tile, MAP_WALL) << front << ", " << side;
                EXPECT_EQ(element, nullptr);
            }
        }
        // The key list ends with SDLK_UNKNOWN. The facing carries over from key to key, and only
        // the coordinates must stay fixed throughout.
        for (const SDLKey *key = test_maze_keys; *key != SDLK_UNKNOWN; key++) {
            stdout_of([&] { test_maze_key(*key); });
            EXPECT_EQ(team.position.x, c.x) << SDL_GetKeyName(*key);
            EXPECT_EQ(team.position.y, c.y) << SDL_GetKeyName(*key);
        }
        // The turns bring the facing back into 0 to 3 by keeping its two lowest bits: 0x80000000
        // becomes 0, and a valid facing ends as it began.
        EXPECT_EQ((uint32_t)team.position.facing, c.facing & 3)
            << "a quarter left, then a quarter right";
    }
    // The keys change these globals of the game, so they are put back for the tests that follow.
    redraw = false;
    draw_alternate = false;
    keypad_set = keypad_old = CMOTION_STANDING;
}
