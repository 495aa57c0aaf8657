// The game as the main loop drives it: the session, the maze controller's
// keys and clicks, doors worked by their button, the keypad light, the
// inventory, the way back to the menu, and the scene's trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "IO.h"
#include "core.h"
#include "death.h"
#include "fake_clock.h"
#include "game.h"
#include "gfx.h"
#include "intro.h"
#include "scratch.h"
#include "sdl_input.h"
#include "session.h"
#include "stack_setup.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Each search resumes one character after the last hit, so overlapping hits count too: "aa" is
// found twice in "aaa". A part that never occurs gives 0.
int count_of(const std::string &text, const std::string &part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        count++;
    }
    return count;
}

// The tests drive the game through the fixture's start_game, press, click and passes, and then
// read global state: team, maps_table, the handler stack, timers_list and the keypad variables.
// What the game printed on the way is read from the fixture's out.
class Game : public SessionTest {};

struct Place {
    int32_t x, y;
    character_facing facing;
};

// Uses EXPECT rather than ASSERT, so one wrong place reports x, y and facing together and the
// caller goes on to its next check or case. The label is what tells the cases of a loop apart.
void expect_place(const Place &p, const std::string &label) {
    EXPECT_EQ(team.position.x, p.x) << label;
    EXPECT_EQ(team.position.y, p.y) << label;
    EXPECT_EQ(team.position.facing, p.facing) << label;
}

} // namespace

TEST_F(Game, ReturnInTheMenuStartsASessionOnLevelZero) {
    start_game();
    // The sizes are exact, so a change to the content of either level that alters its length has
    // to change these numbers as well.
    EXPECT_EQ(read_file_bytes(scratch.file("saves/level0.map")).size(), 3636u);
    EXPECT_EQ(read_file_bytes(scratch.file("saves/level1.map")).size(), 266u);
    ASSERT_NE(team.map, nullptr);
    EXPECT_EQ(team.map, maps_table[0]);
    expect_place({1, 10, CFACING_NORTH}, "start");
    // The stack pointer counts the entries in use rather than indexing the top one. With four
    // handlers they sit at indexes 0 to 3, which is why the game handler is looked up at index 2
    // and the maze lies above it at index 3.
    EXPECT_EQ(game_handler_stack_pointer, 4) << "root, menu, game, maze";
    EXPECT_EQ(game_handler_stack[2], GHANDLER_GAME);
}

// Without --modern-keys, the keypad alone and with no modifier at all;
// with it, the letters and arrows too, and Num Lock and Caps Lock on or off.
TEST_F(Game, KeysWalkAndTurnWithoutModifiersOrWithTheLocksForModernKeys) {
    const SDLMod locks = (SDLMod)(KMOD_NUM | KMOD_CAPS);
    // Every case starts at (1, 10) facing north, so `after` is the result of that single key. An
    // ignored key leaves the place, the flip flag and the collision count alone. A blocked step
    // leaves the place alone too, and differs from an ignored key by its one collision line.
    struct Case {
        bool modern;
        SDLKey key;
        SDLMod mod;
        Place after;
        bool flips; // draw_alternate: a step or turn taken
        bool collision;
    } cases[] = {
        {false, SDLK_KP5, KMOD_NONE, {1, 9, CFACING_NORTH}, true, false}, // into the open door
        {false, SDLK_KP2, KMOD_NONE, {1, 11, CFACING_NORTH}, true, false},
        {false, SDLK_KP1, KMOD_NONE, {1, 10, CFACING_NORTH}, false, true}, // the west wall
        {false, SDLK_KP3, KMOD_NONE, {2, 10, CFACING_NORTH}, true, false},
        {false, SDLK_KP4, KMOD_NONE, {1, 10, CFACING_WEST}, true, false},
        {false, SDLK_KP6, KMOD_NONE, {1, 10, CFACING_EAST}, true, false},
        {false, SDLK_KP5, KMOD_NUM, {1, 10, CFACING_NORTH}, false, false},
        {false, SDLK_KP6, KMOD_CAPS, {1, 10, CFACING_NORTH}, false, false},
        {false, SDLK_KP5, KMOD_LSHIFT, {1, 10, CFACING_NORTH}, false, false},
        {false, SDLK_ESCAPE, KMOD_NUM, {1, 10, CFACING_NORTH}, false, false},
        {false, SDLK_KP7, KMOD_NONE, {1, 10, CFACING_NORTH}, false, false},
        {false, SDLK_w, KMOD_NONE, {1, 10, CFACING_NORTH}, false, false},
        {false, SDLK_e, KMOD_NONE, {1, 10, CFACING_NORTH}, false, false},
        {false, SDLK_UP, KMOD_NONE, {1, 10, CFACING_NORTH}, false, false},
        {false, SDLK_RIGHT, KMOD_NONE, {1, 10, CFACING_NORTH}, false, false},
        {true, SDLK_w, KMOD_NUM, {1, 9, CFACING_NORTH}, true, false},
        {true, SDLK_s, locks, {1, 11, CFACING_NORTH}, true, false},
        {true, SDLK_a, KMOD_NONE, {1, 10, CFACING_NORTH}, false, true},
        {true, SDLK_d, KMOD_CAPS, {2, 10, CFACING_NORTH}, true, false},
        {true, SDLK_q, KMOD_NONE, {1, 10, CFACING_WEST}, true, false},
        {true, SDLK_e, KMOD_NUM, {1, 10, CFACING_EAST}, true, false},
        {true, SDLK_UP, KMOD_NUM, {1, 9, CFACING_NORTH}, true, false},
        {true, SDLK_DOWN, KMOD_NONE, {1, 11, CFACING_NORTH}, true, false},
        {true, SDLK_LEFT, locks, {1, 10, CFACING_WEST}, true, false},
        {true, SDLK_RIGHT, KMOD_CAPS, {1, 10, CFACING_EAST}, true, false},
        {true, SDLK_KP5, KMOD_NUM, {1, 9, CFACING_NORTH}, true, false},
        {true, SDLK_KP4, locks, {1, 10, CFACING_WEST}, true, false},
        {true, SDLK_KP3, KMOD_NONE, {2, 10, CFACING_NORTH}, true, false},
        {true, SDLK_w, KMOD_LSHIFT, {1, 10, CFACING_NORTH}, false, false},
        {true, SDLK_KP5, (SDLMod)(KMOD_NUM | KMOD_LCTRL), {1, 10, CFACING_NORTH}, false, false},
        {true, SDLK_KP7, KMOD_NUM, {1, 10, CFACING_NORTH}, false, false},
    };
    for (const Case &c : cases) {
        std::string label = std::string(c.modern ? "modern " : "") + SDL_GetKeyName(c.key) +
                            " mod " + std::to_string(c.mod);
        // The option is set before the session starts, and again for every case, since the table
        // mixes both modes and a case must not inherit the mode of the one before it.
        app_options.modern_keys = c.modern;
        start_game();
        // Taken after the start and before the key, so that only what the key does is compared.
        // The flag alternates, so the test looks for a change and not for a fixed value.
        bool alternate = draw_alternate;
        press(c.key, c.mod);
        expect_place(c.after, label);
        EXPECT_EQ(draw_alternate != alternate, c.flips) << label;
        // Expecting exactly 0 or 1 relies on out holding nothing from earlier cases. Were the line
        // from the keypad 1 case still there, the next case, a free step to the right, would count
        // 1 where 0 is expected.
        EXPECT_EQ(count_of(out, "vrnh:INFO [module=game] collision!"), c.collision ? 1 : 0)
            << label;
        EXPECT_EQ(get_current_game_handler(), GHANDLER_MAZE) << label;
        press(SDLK_ESCAPE);
        // This is an ASSERT because the next case starts from the menu: if Escape did not bring
        // the menu back, every later result would be about the wrong screen.
        ASSERT_EQ(get_current_game_handler(), GHANDLER_MENU);
    }
}

TEST_F(Game, TheOnScreenKeypadWorksAtEveryScale) {
    // The points are in logical coordinates, the same at scale 1 and scale 3, so the expected
    // places do not depend on the window size. The last two points pin the edges: x 231 misses
    // where 232 still turns the party, and y 169 lies one below the row 168 that counts as inside.
    struct Case {
        int x, y; // inside the box, logical
        Place after;
    } cases[] = {
        {232, 124, {1, 10, CFACING_WEST}},  {289, 145, {1, 9, CFACING_NORTH}},
        {300, 130, {1, 10, CFACING_EAST}},  {240, 168, {1, 10, CFACING_NORTH}},
        {270, 150, {1, 11, CFACING_NORTH}}, {318, 160, {2, 10, CFACING_NORTH}},
        {231, 130, {1, 10, CFACING_NORTH}}, // just left of the keypad
        {250, 169, {1, 10, CFACING_NORTH}}, // just below it
    };
    for (int scale : {1, 3}) {
        open_video(scale);
        for (const Case &c : cases) {
            std::string label =
                std::to_string(scale) + "x at " + std::to_string(c.x) + "," + std::to_string(c.y);
            // A new session for each point puts the party back at (1, 10) facing north, so each
            // expected place is the effect of one click and not of the clicks before it.
            start_game();
            // Num Lock on stops the keys, not the on-screen keypad.
            SDL_SetModState(KMOD_NUM);
            click(c.x, c.y);
            expect_place(c.after, label);
            press(SDLK_ESCAPE);
            ASSERT_EQ(get_current_game_handler(), GHANDLER_MENU) << label;
        }
    }
}

TEST_F(Game, TheDoorButtonClosesAndOpensTheDoorStageByStage) {
    start_game();
    // The pointer is taken once and stays good while the session lasts: the door changes in place,
    // so the later checks see each new stage through it.
    const map_door *door = door_at(1, 9);
    ASSERT_EQ(door->stage, DOOR_OPENED);

    click(170, 75); // the button spot, with the door straight ahead
    EXPECT_EQ(door->motion, DMOTION_CLOSING);
    // The time is read after the click has been handled, so the door's own clock may have started
    // slightly earlier. The steps below are measured from here with some slack.
    uint32_t clicked = fake_clock_now();
    struct Step {
        uint32_t after_ms;
        door_stage stage;
    } steps[] = {{300, DOOR_NEARLY_OPENED},
                 {600, DOOR_HALF_CLOSED},
                 {900, DOOR_NEARLY_CLOSED},
                 {1200, DOOR_CLOSED}};
    for (const Step &step : steps) {
        // Runs the loop until 50 ms past the step, which is late enough for the stage to have
        // changed and well before the next change 300 ms later. The first stage, for example, is
        // read at about 350 ms, between the changes at 300 and 600.
        while (fake_clock_now() - clicked < step.after_ms + 50) {
            passes(1);
        }
        EXPECT_EQ(door->stage, step.stage) << step.after_ms;
    }
    EXPECT_EQ(door->motion, DMOTION_NONE);
    EXPECT_EQ(timers_list.size, 0u) << "the motion over, its timer is gone";

    press(SDLK_KP5);
    expect_place({1, 10, CFACING_NORTH}, "the closed door stops the party");
    // A blocked step leaves the place as it was, just as an ignored key would. The collision line
    // shows that the key did reach the movement rules.
    EXPECT_EQ(count_of(out, "collision!"), 1);

    // The same spot works both ways: on a door that is open the click starts closing, and on this
    // closed one it starts opening.
    click(170, 75);
    EXPECT_EQ(door->motion, DMOTION_OPENING);
    passes(30); // four steps of 300 ms
    EXPECT_EQ(door->stage, DOOR_OPENED);
    press(SDLK_KP5);
    expect_place({1, 9, CFACING_NORTH}, "open again");
}

TEST_F(Game, AStepPassesTheDoorFromNearlyOpenOn) {
    // The door passes through one stage every 300 ms, so one step of closing leaves it nearly
    // opened, two half closed, three nearly closed and four closed. The party still gets through
    // at the first of these and is stopped from the second on.
    struct Case {
        int steps_of_closing;
        bool blocks;
    } cases[] = {{1, false}, {2, true}, {3, true}, {4, true}};
    for (const Case &c : cases) {
        start_game();
        click(170, 75);
        uint32_t clicked = fake_clock_now();
        // The extra 20 ms puts the key just after the stage change: for two steps the loop runs
        // until at least 620 ms, when the door is half closed and not yet nearly closed.
        while (fake_clock_now() - clicked < 300u * c.steps_of_closing + 20) {
            passes(1);
        }
        press(SDLK_KP5);
        // The door is on the square north of the start, so y stays 10 when the step is blocked and
        // becomes 9 when it is taken.
        EXPECT_EQ(team.position.y == 10, c.blocks) << c.steps_of_closing;
        press(SDLK_ESCAPE);
    }
}

TEST_F(Game, TheArrowIsLitForOneFrame) {
    start_game();
    // Queues the key without running the loop, unlike press, so that the passes can be counted one
    // at a time from here.
    test_press_key(SDLK_KP6);
    passes(1);
    // keypad_set holds the arrow for the frame just run and keypad_old the one before it. The two
    // differ after this pass, and differ again after the next one when the arrow is cleared. Each
    // difference goes with one redraw of the scene, which makes two in all.
    EXPECT_EQ(keypad_set, CMOTION_TURNING_RIGHT);
    EXPECT_EQ(keypad_old, CMOTION_STANDING);
    EXPECT_EQ(count_of(out, "redrawed SCENE"), 1);
    passes(1);
    EXPECT_EQ(keypad_set, CMOTION_STANDING);
    EXPECT_EQ(keypad_old, CMOTION_TURNING_RIGHT);
    EXPECT_EQ(count_of(out, "redrawed SCENE"), 2) << "the arrow goes dark";
    passes(1);
    // After the third pass both variables say standing. Nothing is left to change on the screen,
    // so the count of redraws must stay at 2 from here on.
    EXPECT_EQ(keypad_old, CMOTION_STANDING);
    passes(5);
    EXPECT_EQ(count_of(out, "redrawed SCENE"), 2) << "then the loop falls idle";
}

TEST_F(Game, TheInventoryOpensAndClosesOverTheMazeWhileDoorsMoveOn) {
    start_game();
    click(170, 75);
    const map_door *door = door_at(1, 9);
    // Button 2 is the middle button, which opens the inventory and, at the end of this test,
    // closes it again. Escape closes it as well.
    click(100, 100, 2);
    EXPECT_EQ(get_current_game_handler(), GHANDLER_INVENTORY);
    EXPECT_EQ(count_of(out, "redrawed INVENTORY"), 1);
    click(100, 100, 1); // nothing here
    click(100, 100, 3);
    // A step forward would move the party in the maze. Here the key must stay with the inventory,
    // which the unchanged place checked after Escape confirms.
    press(SDLK_KP5);
    EXPECT_EQ(get_current_game_handler(), GHANDLER_INVENTORY);
    // Thirty passes outlast the 1200 ms the door needs to close, so a closed door here means its
    // timer ran while another screen was on top.
    passes(30);
    EXPECT_EQ(door->stage, DOOR_CLOSED) << "the door's timer kept running";

    press(SDLK_ESCAPE);
    EXPECT_EQ(get_current_game_handler(), GHANDLER_MAZE);
    expect_place({1, 10, CFACING_NORTH}, "the maze as it was");
    EXPECT_GE(count_of(out, "redrawed SCENE"), 1);

    click(100, 100, 2);
    EXPECT_EQ(get_current_game_handler(), GHANDLER_INVENTORY);
    click(100, 100, 2);
    EXPECT_EQ(get_current_game_handler(), GHANDLER_MAZE);
}

TEST_F(Game, EscapeEndsTheSessionAndPlayingAgainStartsAfresh) {
    start_game();
    // Leaves the party at (2, 10) facing east, away from the start, so that the second session has
    // something to reset.
    press(SDLK_KP3);
    press(SDLK_KP6);
    click(170, 75);
    press(SDLK_ESCAPE);
    EXPECT_EQ(get_current_game_handler(), GHANDLER_MENU);
    // Both slots and the party's map pointer must be empty together: a party still pointing at a
    // map after the slots were cleared would hold a pointer to a level that is gone.
    EXPECT_EQ(maps_table[0], nullptr);
    EXPECT_EQ(maps_table[1], nullptr);
    EXPECT_EQ(team.map, nullptr);
    EXPECT_EQ(timers_list.size, 0u) << "the door's timer went with the maze";

    start_game();
    expect_place({1, 10, CFACING_NORTH}, "afresh");
    // The door is looked up again rather than kept from before, because the first session's level
    // no longer exists.
    EXPECT_EQ(door_at(1, 9)->stage, DOOR_OPENED);
    EXPECT_EQ(keypad_set, CMOTION_STANDING);
}

TEST_F(Game, StairsAndThePitChangeLevel) {
    start_game();
    // Just south of the pit at (10, 9), then beside the stairs of level 1.
    team.position = {10, 10, 0, CFACING_NORTH, CMOTION_STANDING};
    // The step north goes onto the pit at (10, 9). The party lands at (2, 2) on level 1, and its
    // new map has to be the very one in slot 1.
    press(SDLK_KP5);
    EXPECT_EQ(team.map, maps_table[1]);
    expect_place({2, 2, CFACING_NORTH}, "the pit keeps the facing");
    // Only the square and the facing are set by hand. The map and the level number stay as the
    // fall left them, so the step east onto the stairs at (4, 3) also depends on the pit having
    // set them properly.
    team.position.x = 3;
    team.position.y = 3;
    team.position.facing = CFACING_EAST;
    press(SDLK_KP5);
    EXPECT_EQ(team.map, maps_table[0]);
    expect_place({18, 18, CFACING_WEST}, "the stairs of level 1");
}

TEST_F(Game, TheMenuKeysAndItsPlayBox) {
    // The click cases fix the play box to x 245 to 255 and y 44 to 56, both ends included: the
    // corners start the game, and one pixel further on each side does not. A lambda holds each
    // input so that keys and clicks share one table.
    struct Case {
        const char *name;
        std::function<void()> input;
        game_handlers on_top;
    } cases[] = {
        {"Return", [this] { press(SDLK_RETURN); }, GHANDLER_MAZE},
        {"keypad Enter", [this] { press(SDLK_KP_ENTER); }, GHANDLER_MAZE},
        {"play box", [this] { click(250, 50); }, GHANDLER_MAZE},
        {"play box corner", [this] { click(255, 56); }, GHANDLER_MAZE},
        {"play box other corner", [this] { click(245, 44); }, GHANDLER_MAZE},
        {"beside the box", [this] { click(256, 50); }, GHANDLER_MENU},
        {"left of the box", [this] { click(244, 50); }, GHANDLER_MENU},
        {"above the box", [this] { click(250, 43); }, GHANDLER_MENU},
        {"below the box", [this] { click(250, 57); }, GHANDLER_MENU},
        {"on the words before the box", [this] { click(200, 50); }, GHANDLER_MENU},
        {"right button in the box", [this] { click(250, 50, 3); }, GHANDLER_MENU},
        {"Return with Num Lock", [this] { press(SDLK_RETURN, KMOD_NUM); }, GHANDLER_MENU},
        {"Escape with Shift", [this] { press(SDLK_ESCAPE, KMOD_LSHIFT); }, GHANDLER_MENU},
        {"Escape with Caps Lock", [this] { press(SDLK_ESCAPE, KMOD_CAPS); }, GHANDLER_MENU},
        {"Escape", [this] { press(SDLK_ESCAPE); }, GHANDLER_ROOT},
    };
    for (int scale : {1, 3}) {
        open_video(scale);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at scale " + std::to_string(scale));
            c.input();
            EXPECT_EQ(get_current_game_handler(), c.on_top);
            // Popping handlers may write to standard output, and the capture keeps that out of the
            // test's own output.
            CaptureStdout();
            // Takes off whatever the input put above root and menu. After Escape only root is left
            // and the loop does nothing, so the stack is then set outright, which gives the next
            // case the menu again in either situation.
            while (game_handler_stack_pointer > 2) {
                pop_game_handler();
            }
            GetCapturedStdout();
            test_set_stack({GHANDLER_ROOT, GHANDLER_MENU});
        }
    }
}

TEST_F(Game, TheSceneTraceDumpsTheLevel) {
    start_game();
    // An ignored key changes nothing that would cause a drawing, so the redraw is asked for here
    // to get a dump.
    redraw = true;
    press(SDLK_KP7); // a key the maze ignores: the loop calls it and draws
    // A wall is written as the single byte 0x80, so a closed row of this level is twenty of them
    // and nothing else.
    std::string wall(20, (char)0x80);
    size_t at =
        out.find("team: (1, 10) facing NORTH, motion 0\nmap: #0 'map #1 (default)' (20, 20)\n");
    ASSERT_NE(at, std::string::npos) << out;
    // Steps over the rest of the "map:" line, so that the dump begins with row 0 of the grid.
    std::string dump = out.substr(out.find('\n', out.find("map: #0")) + 1);
    std::vector<std::string> rows;
    // Cuts one line per row off the front. After 20 rows, dump holds only what was printed behind
    // the grid.
    for (size_t i = 0; i < 20; i++) {
        size_t end = dump.find('\n');
        rows.push_back(dump.substr(0, end));
        dump = dump.substr(end + 1);
    }
    EXPECT_EQ(rows[0], wall);
    EXPECT_EQ(rows[19], wall);
    // Rows are indexed as rows[y][x], the reverse of the (x, y) used elsewhere: rows[9][1] is the
    // door at (1, 9), and rows[10][1] is the party, drawn over its start square.
    EXPECT_EQ(rows[1][17], 'M');
    EXPECT_EQ(rows[2][18], 'M');
    EXPECT_EQ(rows[9][1], 'D');
    EXPECT_EQ(rows[9][10], 'T');
    EXPECT_EQ(rows[10][1], 'X');
    EXPECT_EQ(rows[10][2], ' ');
    EXPECT_EQ(rows[18][19], 'S');
    EXPECT_EQ(dump.substr(0, 15), "redrawed SCENE\n");
}

TEST_F(Game, AKindWithoutASignIsLoggedInTheMiddleOfItsRow) {
    start_game();
    // Tiles lie row by row, so (5, 3) on a level 20 wide is 3 * 20 + 5 = 65. The change is made to
    // the loaded level in memory and not to a file.
    maps_table[0]->tiles[3 * 20 + 5] = MAP_TRAP;
    redraw = true;
    press(SDLK_KP7); // a key the maze ignores: the loop calls it and draws
    // Row 3 starts "#.#.#" and has the trap at column 5.
    std::string start = "\x80 \x80 \x80";
    // The five signs before the trap come out first, then the whole error line, and then the '?'
    // that stands for the square. Output that was held back, or an error logged too early, would
    // break this order.
    EXPECT_NE(
        out.find(start + "vrnh:ERROR [module=video] unrecognized tile 5 in map 0 at (5,3)\n?"),
        std::string::npos)
        << out;
}

// The dump written from one buffer must keep the order of the text and
// the error lines, the party's X over any kind, and kinds outside the enum.
TEST_F(Game, TheDumpKeepsTheOrderOfSignsAndErrorsOnSmallLevels) {
    const char W = (char)0x80;
    const std::string trap_error = "vrnh:ERROR [module=video] unrecognized tile ";
    struct Case {
        const char *label;
        std::vector<map_element> tiles; // 4 by 2
        int32_t party_x, party_y;
        std::string rows; // what follows the "map:" line
    };
    // In the first case the party at (1, 0) replaces the trap's sign and its error, so row 0 reads
    // space, X, wall, T. In the second, -1 and 9 each log an error followed by '?' on a new line,
    // with the two ground squares of the row in between.
    const std::vector<Case> cases = {
        {"the party on a trap hides it, no error",
         {MAP_GROUND, MAP_TRAP, MAP_WALL, MAP_PIT, MAP_DOOR, MAP_STAIRS, MAP_MAGICAL_WALL,
          MAP_GROUND},
         1,
         0,
         std::string(" X") + W + "T\nDSM \n"},
        {"kinds outside the enum at both ends of a row",
         {(map_element)-1, MAP_GROUND, MAP_GROUND, (map_element)9, MAP_WALL, MAP_WALL, MAP_WALL,
          MAP_GROUND},
         3,
         1,
         trap_error + "-1 in map 0 at (0,0)\n?  " + trap_error + "9 in map 0 at (3,0)\n?\n" + W +
             W + W + "X\n"},
        {"two errors in a row, the party on a teleporter at the start of the next",
         {MAP_GROUND, MAP_TRAP, MAP_BUTTON, MAP_GROUND, MAP_TELEPORTATION, MAP_GROUND, MAP_GROUND,
          MAP_GROUND},
         0,
         1,
         " " + trap_error + "5 in map 0 at (1,0)\n?" + trap_error +
             "8 in map 0 at (2,0)\n? \nX   \n"},
    };
    start_game();
    map *level = maps_table[0];
    const int32_t xsize = level->xsize, ysize = level->ysize;
    // Copies all 400 squares before the level is cut down. The element pointers must be kept as
    // well, since the cases overwrite them with NULL and the records would otherwise be lost to
    // the level.
    std::vector<map_element> kept(level->tiles, level->tiles + xsize * ysize);
    std::vector<void *> elements(level->elements, level->elements + xsize * ysize);
    for (const Case &c : cases) {
        // The first squares of the level become a 4 by 2 level without
        // elements; all of it is put back afterwards.
        level->xsize = 4;
        // With a width of 4 the first eight entries of the same arrays become rows 0 and 1, so no
        // new level has to be built.
        level->ysize = 2;
        for (size_t i = 0; i < c.tiles.size(); i++) {
            level->tiles[i] = c.tiles[i];
            level->elements[i] = NULL;
        }
        team.position.x = c.party_x;
        team.position.y = c.party_y;
        CaptureStdout();
        // Called directly rather than through the loop, so the captured text holds exactly one
        // dump.
        gfx_scene_display();
        std::string text = GetCapturedStdout();
        const std::string map_line = "map: #0 'map #1 (default)' (4, 2)\n";
        size_t at = text.find(map_line);
        ASSERT_NE(at, std::string::npos) << c.label << "\n" << text;
        // Everything behind the "map:" line is compared, down to the closing line, so a stray or
        // repeated character anywhere in the rows fails the case.
        std::string rows = text.substr(at + map_line.size());
        EXPECT_EQ(rows, c.rows + "redrawed SCENE\n") << c.label;
    }
    level->xsize = xsize;
    level->ysize = ysize;
    std::copy(kept.begin(), kept.end(), level->tiles);
    std::copy(elements.begin(), elements.end(), level->elements);
}

using GameDeath = Game;

TEST_F(GameDeath, AWindowCloseInTheMazeUnwindsEveryScreenAndEndsWithZero) {
    start_game();
    // The reset lines that the test looks for are written when the log is verbose.
    log_options.verbose = 1;
    // The ".*" between the four messages lets other text in but fixes their order: maze, game,
    // menu, IO, from the top of the stack down. The 0 is the exit status the process must end
    // with.
    EXPECT_EXIT_WITH_OUTPUT(
        {
            test_push_quit();
            core_loop_pass(&state); // not passes(): its capture would take the output
        },
        0,
        "module=game\\.maze\\] starting module reset\\.\\..*"
        "module=game\\] starting module reset\\.\\..*"
        "module=menu\\] starting module reset\\.\\..*"
        "module=IO\\] starting module reset\\.\\.");
}
