// The maze view's decisions: which pieces land on the screen for the
// squares around the party. The boards here are patterns in which every
// rectangle reads differently, so a piece is known by its pixels.
#include <cstring>

#include <gtest/gtest.h>

#include "gfx.h"
#include "maze.h"

namespace {

// The party's column and row leave two columns on either side, four rows ahead and one behind, so
// a fixture test can place anything from l = -2 to 2 and d = -1 to 4.
constexpr int MAP_W = 5, MAP_H = 6;
constexpr int PARTY_X = 2, PARTY_Y = 4; // facing north: d squares ahead is y - d

// Values run from 11 to 250. render() clears the screen to 0, which never occurs here, so an
// unpainted pixel can't count as shown. Boards one apart differ by 61 (modulo 240) at the same
// place, which tells the two sets apart.
uint8_t pattern(int board, int x, int y) {
    // Never the key index: every pixel of these boards is drawn.
    return (uint8_t)(11 + (x * 3 + y * 7 + board * 61) % 240);
}

class MazeView : public ::testing::Test {
  protected:
    void SetUp() override {
        for (int r = RSC_BOARD1A; r <= RSC_BOARD1C; r++) {
            boards[r] = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 8, 0, 0, 0, 0);
            ASSERT_NE(boards[r], nullptr);
            for (int y = 0; y < 240; y++) {
                for (int x = 0; x < 320; x++) {
                    ((uint8_t *)boards[r]->pixels)[y * boards[r]->pitch + x] = pattern(r, x, y);
                }
            }
            // The A boards stay opaque because they are the background; the B and C boards get the
            // colour key because their pieces are laid over it.
            if (r >= RSC_BOARD1B) {
                SDL_SetColorKey(boards[r], SDL_SRCCOLORKEY, GFX_KEY_INDEX);
            }
            gfx_data_table[r].buffer = boards[r];
        }
        saved_screen = screen;
        screen = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 200, 8, 0, 0, 0, 0);
        ASSERT_NE(screen, nullptr);

        // The level borrows the fixture's arrays and the global team borrows the level, so all
        // three must stay in place until TearDown.
        memset(&level, 0, sizeof(level));
        clear_level();
        level.xsize = MAP_W;
        level.ysize = MAP_H;
        level.tiles = tiles;
        level.elements = elements;
        team.map = &level;
        team.position = {PARTY_X, PARTY_Y, 0, CFACING_NORTH, CMOTION_STANDING};
        // True selects boards 1A and 1B, false 2A and 2B. It is set here because some tests leave
        // it false.
        draw_alternate = true;
    }

    void TearDown() override {
        // The globals are detached from the fixture before its memory goes, so nothing later can
        // follow a pointer to a dead level or a freed surface.
        team.map = NULL;
        SDL_FreeSurface(screen);
        screen = saved_screen;
        for (int r = RSC_BOARD1A; r <= RSC_BOARD1C; r++) {
            gfx_data_table[r].buffer = NULL;
            SDL_FreeSurface(boards[r]);
        }
    }

    void clear_level() {
        for (int i = 0; i < MAP_W * MAP_H; i++) {
            tiles[i] = MAP_GROUND;
            elements[i] = NULL;
        }
    }

    // Left is negative l. For example put(-1, 2) gives (4 - 2) * 5 + 2 - 1 = 11, which is column 1
    // of row 2. The index is unchecked, and it counts from PARTY_Y even if a test moves the party.
    // The record is only borrowed: it must live until the last render that sees it.
    void put(int l, int d, map_element tile, void *element = NULL) {
        int i = (PARTY_Y - d) * MAP_W + PARTY_X + l;
        tiles[i] = tile;
        elements[i] = element;
    }

    void render() {
        // Several tests render more than once; without the clearing, a piece left from the
        // previous render could pass as drawn again.
        SDL_FillRect(screen, NULL, 0);
        gfx_render_maze();
    }

    static const gfx_maze_square &square(int l, int d) {
        for (const gfx_maze_square &s : gfx_maze_squares) {
            if (s.l == l && s.d == d) {
                return s;
            }
        }
        // The failure is recorded but doesn't stop the test, so a valid entry is still returned
        // for the caller to use.
        ADD_FAILURE() << "no square (" << l << ", " << d << ")";
        return gfx_maze_squares[0];
    }

    // The share of the piece's target rectangle that shows its source.
    double shown(gfx_resources board, int x, int y, int w, int h, int tx, int ty) {
        // Pixels are read directly, without clipping, so the target must lie inside the 320 by 200
        // screen and the rectangle must not be empty.
        int same = 0;
        for (int j = 0; j < h; j++) {
            for (int i = 0; i < w; i++) {
                same += ((uint8_t *)screen->pixels)[(ty + j) * screen->pitch + tx + i] ==
                        pattern(board, x + i, y + j);
            }
        }
        // When every pixel matches, the division is n / n and gives exactly 1.0, which is why
        // tests may compare with equality. One wrong pixel already makes it less.
        return (double)same / (w * h);
    }
    double shown(gfx_resources board, const gfx_piece &p) {
        return shown(board, p.x, p.y, p.w, p.h, p.target_x, p.target_y);
    }
    // A panel's rectangle has two sources: the square gives the columns, the stage together with
    // the square's row kind gives the rows. Both index the table unchecked, so the square must
    // have a panel and the stage must be a known one.
    double panel_shown(const gfx_maze_square &s, door_stage stage) {
        const gfx_panel_row &rows = gfx_panel_table[stage][s.panel_rows];
        return shown(RSC_BOARD1C, s.panel_x, rows.y, s.panel_w, rows.h, s.panel_target_x,
                     rows.target_y);
    }

    SDL_Surface *boards[RSC_BOARD1C + 1] = {};
    SDL_Surface *saved_screen = NULL;
    map level;
    map_element tiles[MAP_W * MAP_H];
    void *elements[MAP_W * MAP_H];
};

// The list is borrowed, not copied. Callers keep the returned door in a variable because put()
// stores its address.
map_door door_facing(character_facing orientation, door_stage stage, p_list buttons = NULL) {
    map_door door = {};
    door.orientation = orientation;
    door.stage = stage;
    door.buttons = buttons;
    return door;
}

TEST_F(MazeView, EmptyCorridorShowsOnlyTheBackgroundOfTheCurrentSet) {
    render();
    EXPECT_EQ(shown(RSC_BOARD1A, gfx_background_piece), 1.0);
    draw_alternate = false;
    render();
    EXPECT_EQ(shown(RSC_BOARD2A, gfx_background_piece), 1.0);
}

TEST_F(MazeView, WallsComeFromTheCurrentSetAndNearerOnesCoverFartherOnes) {
    put(0, 2, MAP_WALL);
    put(0, 1, MAP_WALL);
    put(-1, 0, MAP_WALL);
    render();
    // A full match is only possible if the wall at distance 1 is painted after the one at distance
    // 2, and if the side wall leaves it uncovered.
    EXPECT_EQ(shown(RSC_BOARD1B, square(0, 1).wall[0]), 1.0);
    EXPECT_EQ(shown(RSC_BOARD1B, square(-1, 0).wall[0]), 1.0);
    draw_alternate = false;
    render();
    EXPECT_EQ(shown(RSC_BOARD2B, square(0, 1).wall[0]), 1.0);
}

TEST_F(MazeView, BeyondTheMapEdgeIsWall) {
    // Distance 1 is now row 0 and distance 2 is row -1, which has no entry in tiles, so the view
    // must check bounds before it looks a square up.
    team.position.y = 1; // the map ends two squares ahead
    render();
    EXPECT_EQ(shown(RSC_BOARD1B, square(0, 2).wall[0]), 1.0);
    EXPECT_GT(shown(RSC_BOARD1B, square(-1, 2).wall[0]), 0.75); // under the centre wall's edge
}

TEST_F(MazeView, MagicalWallsAreDrawnByVisibilityAlone) {
    struct Case {
        int32_t enabled, visible;
        bool drawn;
    } cases[] = {{1, 0, false}, {0, 1, true}, {1, 1, true}, {0, 0, false}};
    for (const Case &c : cases) {
        map_wall wall = {};
        wall.enabled = c.enabled;
        wall.visible = c.visible;
        put(0, 1, MAP_MAGICAL_WALL, &wall);
        render();
        // Both sides are booleans: a case with drawn false passes as soon as the wall is not
        // completely there.
        EXPECT_EQ(shown(RSC_BOARD1B, square(0, 1).wall[0]) == 1.0, c.drawn)
            << "enabled " << c.enabled << " visible " << c.visible;
    }
}

TEST_F(MazeView, SquaresThatLostTheirRecordAreDrawnAsWalls) {
    // These kinds normally carry a record that the view would read; with NULL it must fall back to
    // a wall instead of following the pointer.
    for (map_element tile : {MAP_DOOR, MAP_MAGICAL_WALL, MAP_STAIRS, MAP_PIT}) {
        put(0, 1, tile, NULL);
        render();
        EXPECT_EQ(shown(RSC_BOARD1B, square(0, 1).wall[0]), 1.0) << tile;
    }
}

TEST_F(MazeView, DoorAheadShowsThePanelOfItsStageAndNoneWhenOpen) {
    const gfx_maze_square &ahead = square(0, 1);
    for (int stage = DOOR_CLOSED; stage <= DOOR_BROKEN; stage++) {
        // East lies across the party's line of sight, yet the panel is expected: at this square
        // the orientation doesn't decide.
        map_door door = door_facing(CFACING_EAST, (door_stage)stage);
        put(0, 1, MAP_DOOR, &door);
        render();
        EXPECT_GT(shown(RSC_BOARD1C, ahead.frame[0]), 0.5) << stage;
        if (stage == DOOR_OPENED) {
            // The frame only: the middle of the doorway shows the view.
            const gfx_panel_row &closed = gfx_panel_table[DOOR_CLOSED][ahead.panel_rows];
            // The point is the middle of where a closed panel would be, in screen coordinates. The
            // background's source row is GFX_VIEW_Y less than its screen row, while columns are
            // the same in both.
            int x = ahead.panel_target_x + ahead.panel_w / 2, y = closed.target_y + closed.h / 2;
            EXPECT_EQ(shown(RSC_BOARD1A, x, y - GFX_VIEW_Y, 1, 1, x, y), 1.0);
        } else {
            EXPECT_EQ(panel_shown(ahead, (door_stage)stage), 1.0) << stage;
        }
    }
}

TEST_F(MazeView, StagesOutsideTheKnownOnesDrawTheFrameOnly) {
    map_door door = door_facing(CFACING_NORTH, (door_stage)7);
    put(0, 2, MAP_DOOR, &door);
    render();
    const gfx_maze_square &s = square(0, 2);
    EXPECT_GT(shown(RSC_BOARD1C, s.frame[0]), 0.9); // the lintel overlaps the pillar
    // The question is asked with DOOR_CLOSED because panel_shown() indexes the table with the
    // stage it is given, and 7 has no row there.
    EXPECT_LT(panel_shown(s, DOOR_CLOSED), 0.1);
}

TEST_F(MazeView, ButtonOfTheDoorAheadFollowsItsFirstButton) {
    map_button first = {}, second = {};
    // The second button stays visible throughout, so the case with a hidden first button would
    // fail if the view searched the list for any visible one.
    second.visible = 1;
    cell second_cell = {NULL, &second, NULL};
    cell first_cell = {NULL, &first, &second_cell};
    second_cell.previous = &first_cell;
    list buttons = {&first_cell, 2, &second_cell};
    // An empty list is a valid pointer with no first cell, a different case from a door whose list
    // is NULL; both must draw nothing.
    list empty = {NULL, 0, NULL};

    struct Case {
        int32_t first_visible;
        p_list list;
        door_stage stage;
        bool drawn;
    } cases[] = {
        {1, &buttons, DOOR_CLOSED, true},  {1, &buttons, DOOR_OPENED, true},
        {0, &buttons, DOOR_CLOSED, false}, {1, &empty, DOOR_CLOSED, false},
        {1, NULL, DOOR_CLOSED, false},
    };
    for (const Case &c : cases) {
        first.visible = c.first_visible;
        map_door door = door_facing(CFACING_NORTH, c.stage, c.list);
        put(0, 1, MAP_DOOR, &door);
        render();
        EXPECT_EQ(shown(RSC_BOARD1C, gfx_button_piece) == 1.0, c.drawn)
            << "visible " << c.first_visible << " stage " << c.stage;
    }

    // Only the door straight ahead has a button.
    map_door far = door_facing(CFACING_NORTH, DOOR_CLOSED, &buttons);
    first.visible = 1;
    // This also drops the pointer to the loop's last door, which no longer exists, before the next
    // render.
    put(0, 1, MAP_GROUND);
    put(0, 2, MAP_DOOR, &far);
    render();
    EXPECT_LT(shown(RSC_BOARD1C, gfx_button_piece), 0.5);
}

// always marks squares whose panel shows whatever the orientation. A west door at (-1, 3) must not
// show its panel, while one at (0, 2) must.
TEST_F(MazeView, FarAndSideDoorsShowOnlyWhenTheirPanelFacesTheParty) {
    struct Case {
        int l, d;
        bool always;
    } cases[] = {{-1, 3, false}, {1, 3, false}, {0, 3, false}, {-1, 2, false},
                 {1, 2, false},  {0, 2, true},  {-1, 1, true}, {1, 1, true}};
    for (const Case &c : cases) {
        for (character_facing orientation : {CFACING_SOUTH, CFACING_WEST}) {
            // Each case uses another square, so the previous door would otherwise stay on the map,
            // with a record that has gone out of scope.
            clear_level();
            map_door door = door_facing(orientation, DOOR_CLOSED);
            put(c.l, c.d, MAP_DOOR, &door);
            render();
            bool facing = orientation == CFACING_SOUTH;
            EXPECT_EQ(panel_shown(square(c.l, c.d), DOOR_CLOSED) == 1.0, c.always || facing)
                << "(" << c.l << ", " << c.d << ") orientation " << orientation;
        }
    }
}

TEST_F(MazeView, SideDoorsStayOnTheirOwnSideOfTheView) {
    // Nothing is rendered here; the tables alone are checked. A left piece may end exactly at the
    // centre and a right piece may start there, since target_x + w is the first column after the
    // piece.
    const int centre = GFX_VIEW_X + GFX_VIEW_W / 2;
    for (const gfx_maze_square &s : gfx_maze_squares) {
        if (s.l == 0 || s.doors == DOORS_NEVER) {
            continue;
        }
        // A piece of zero width ends the frame list.
        for (const gfx_piece *p = s.frame; p->w != 0; p++) {
            if (s.l < 0) {
                EXPECT_LE(p->target_x + p->w, centre) << "(" << s.l << ", " << s.d << ")";
            } else {
                EXPECT_GE(p->target_x, centre) << "(" << s.l << ", " << s.d << ")";
            }
        }
        if (s.l < 0) {
            EXPECT_LE(s.panel_target_x + s.panel_w, centre) << "(" << s.l << ", " << s.d << ")";
        } else {
            EXPECT_GE(s.panel_target_x, centre) << "(" << s.l << ", " << s.d << ")";
        }
    }
}

TEST_F(MazeView, PitsShowOnlyStraightAhead) {
    // The record is needed even though it is all zero: a pit without one is drawn as a wall.
    map_pit pit = {};
    put(0, 1, MAP_PIT, &pit);
    put(0, 2, MAP_PIT, &pit);
    render();
    EXPECT_EQ(shown(RSC_BOARD1C, square(0, 1).pit), 1.0);
    EXPECT_EQ(shown(RSC_BOARD1C, square(0, 2).pit), 1.0);

    clear_level();
    put(-1, 1, MAP_PIT, &pit);
    put(0, 3, MAP_PIT, &pit);
    render();
    // A full background proves that neither pit left a single pixel, beside the party's line or
    // three squares ahead.
    EXPECT_EQ(shown(RSC_BOARD1A, gfx_background_piece), 1.0);
}

TEST_F(MazeView, DoorwayShowsWhenStandingInADoorFacingAWall) {
    map_door own = door_facing(CFACING_EAST, DOOR_OPENED);
    put(0, 0, MAP_DOOR, &own);
    put(0, 1, MAP_WALL);
    render();
    EXPECT_EQ(shown(RSC_BOARD1C, gfx_doorway_piece), 1.0);

    // The doorway needs both a door underfoot and a wall ahead. This step removes the wall, the
    // next one the door.
    put(0, 1, MAP_GROUND);
    render();
    EXPECT_LT(shown(RSC_BOARD1C, gfx_doorway_piece), 0.5);

    put(0, 0, MAP_GROUND);
    put(0, 1, MAP_WALL);
    render();
    EXPECT_LT(shown(RSC_BOARD1C, gfx_doorway_piece), 0.5);
}

TEST_F(MazeView, OtherKindsLookLikeOpenFloor) {
    map_stairs stairs = {};
    for (map_element tile : {MAP_STAIRS, MAP_TRAP, MAP_TELEPORTATION, MAP_BUTTON}) {
        // Only stairs need a record here, as without one they would become a wall; the other three
        // kinds are floor even with NULL.
        void *record = tile == MAP_STAIRS ? &stairs : NULL;
        put(0, 1, tile, record);
        put(-1, 2, tile, record);
        render();
        EXPECT_EQ(shown(RSC_BOARD1A, gfx_background_piece), 1.0) << tile;
    }
}

TEST(MazeDoorFacing, PanelFacesTheLineOfSightOnTheSameAxis) {
    struct Case {
        character_facing party, door;
        bool facing;
    } cases[] = {
        {CFACING_NORTH, CFACING_NORTH, true},    {CFACING_NORTH, CFACING_SOUTH, true},
        {CFACING_SOUTH, CFACING_NORTH, true},    {CFACING_NORTH, CFACING_EAST, false},
        {CFACING_EAST, CFACING_WEST, true},      {CFACING_WEST, CFACING_EAST, true},
        {CFACING_WEST, CFACING_SOUTH, false},    {CFACING_EAST, CFACING_NEUTRAL, false},
        {CFACING_NEUTRAL, CFACING_NORTH, false}, {(character_facing)9, CFACING_EAST, false},
    };
    // This test runs without the fixture and changes the global team, so it keeps a copy. The
    // checks don't end the test when they fail, so the restoring line is still reached.
    team_set saved = team;
    for (const Case &c : cases) {
        map_door door = {};
        door.orientation = c.door;
        team.position.facing = c.party;
        EXPECT_EQ(draw_door(&door), c.facing) << c.party << " " << c.door;
    }
    // With no door there is no panel to face, whichever way the last case left the party turned.
    EXPECT_FALSE(draw_door(NULL));
    team = saved;
}

} // namespace
