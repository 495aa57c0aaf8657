// A long session in one process: thousands of steps, turns, keypad and
// door-button clicks, inventory visits, level changes and games started
// afresh, through the real main loop on the fake clock. Every action
// leaves the program in a state a player could be in, and after the first
// first game nothing grows: not the game's heap, the timers, the stack or
// the event queue. The sanitizer build adds its leak check at exit.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "IO.h"
#include "core.h"
#include "game.h"
#include "gfx.h"
#include "heap_count.h"
#include "session.h"

namespace {

class Soak : public SessionTest {
  protected:
    std::minstd_rand random{20240611};
    uint32_t doors = 0; // in both levels: the most door timers there can be

    int below(int count) {
        return (int)(random() % (uint32_t)count);
    }

    void count_doors() {
        doors = 0;
        for (const map *level : maps_table) {
            for (int32_t index = 0; index < level->xsize * level->ysize; index++) {
                doors += level->tiles[index] == MAP_DOOR ? 1 : 0;
            }
        }
    }

    // Somewhere a player can stand, on a screen a player can see.
    void expect_playable(int action) {
        game_handlers on_top = get_current_game_handler();
        ASSERT_TRUE(on_top == GHANDLER_MAZE || on_top == GHANDLER_INVENTORY) << action;
        ASSERT_EQ(game_handler_stack_pointer, on_top == GHANDLER_MAZE ? 4 : 5) << action;
        ASSERT_TRUE(team.map == maps_table[0] || team.map == maps_table[1]) << action;
        ASSERT_NE(team.map, nullptr) << action;
        const coordinates &at = team.position;
        ASSERT_TRUE(at.x >= 0 && at.x < team.map->xsize && at.y >= 0 && at.y < team.map->ysize)
            << action << ": (" << at.x << ", " << at.y << ")";
        ASSERT_NE(team.map->tiles[at.y * team.map->xsize + at.x], MAP_WALL) << action;
        ASSERT_GE(at.facing, CFACING_NORTH);
        ASSERT_LE(at.facing, CFACING_WEST);
        ASSERT_LE(timers_list.size, doors) << action << ": one timer a door at most";
    }

    // Onto the pit of level 0 or the stairs of level 1, whichever level
    // the party is on.
    void change_level() {
        bool on_level0 = team.map == maps_table[0];
        team.position.x = on_level0 ? 10 : 3;
        team.position.y = on_level0 ? 10 : 3;
        team.position.facing = on_level0 ? CFACING_NORTH : CFACING_EAST;
        press(SDLK_KP5);
        EXPECT_EQ(team.map, maps_table[on_level0 ? 1 : 0]);
    }

    void act() {
        static const SDLKey keys[] = {SDLK_KP1, SDLK_KP2, SDLK_KP3, SDLK_KP4, SDLK_KP5, SDLK_KP6};
        // The centres of the on-screen keypad's six arrows.
        static const int arrows[][2] = {{246, 135}, {275, 135}, {304, 135},
                                        {246, 157}, {275, 157}, {304, 157}};
        bool in_inventory = get_current_game_handler() == GHANDLER_INVENTORY;
        switch (below(10)) {
        case 0:
        case 1:
        case 2:
        case 3:
            press(keys[below(6)]);
            break;
        case 4:
        case 5: {
            const int *arrow = arrows[below(6)];
            click(arrow[0], arrow[1]);
            break;
        }
        case 6:
            click(170, 75); // the door button, when a door is ahead
            break;
        case 7:
            // Into the inventory by the middle button, out by it or Escape.
            if (in_inventory && below(2) == 0) {
                press(SDLK_ESCAPE);
            } else {
                click(100, 100, 2);
            }
            break;
        case 8:
            if (!in_inventory) {
                change_level();
            }
            break;
        default:
            passes(1 + below(8)); // doors move on while nothing is pressed
            break;
        }
        // Its buffer too: kept, it would grow to the longest output yet.
        std::string().swap(out);
    }

    void play_one_game(int actions) {
        start_game();
        count_doors();
        for (int action = 0; action < actions; action++) {
            act();
            expect_playable(action);
            if (HasFatalFailure()) {
                return;
            }
        }
        if (get_current_game_handler() == GHANDLER_INVENTORY) {
            press(SDLK_ESCAPE);
        }
        press(SDLK_ESCAPE);
        ASSERT_EQ(get_current_game_handler(), GHANDLER_MENU);
        EXPECT_EQ(maps_table[0], nullptr);
        EXPECT_EQ(maps_table[1], nullptr);
        EXPECT_EQ(team.map, nullptr);
        EXPECT_EQ(timers_list.size, 0u);
        EXPECT_EQ(SDL_PollEvent(NULL), 0) << "the queue is drained";
        std::string().swap(out);
    }
};

} // namespace

TEST_F(Soak, ThousandsOfActionsOverManyGamesLeaveNothingBehind) {
    const int games = 100;
    const int actions_per_game = 60;
    // Back in the menu after each game, the game holds what it held after
    // the first: every level, list, record and timer of a game is freed.
    heap_count after_first = {};
    for (int game = 0; game < games; game++) {
        SCOPED_TRACE("game " + std::to_string(game));
        play_one_game(actions_per_game);
        if (HasFatalFailure()) {
            return;
        }
        heap_count now = heap_in_use();
        if (game == 0) {
            after_first = now;
        }
        ASSERT_EQ(now.blocks, after_first.blocks);
        ASSERT_EQ(now.bytes, after_first.bytes);
    }
}
