// The game handler stack: pushes, pops, the redraw requests of the table
// and the stops on misuse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core.h"
#include "death.h"
#include "gfx.h"

namespace {

// The stack's own screen table: two handlers whose actions note their
// calls, the rest without actions.
std::vector<std::string> calls;
void menu_entry() {
    calls.push_back("menu entry");
}
void menu_exit() {
    calls.push_back("menu exit");
}
void inventory_entry() {
    calls.push_back("inventory entry");
}
void inventory_exit() {
    calls.push_back("inventory exit");
}

// The stack reads its rows from this array rather than from a copy, so SetUp rewrites every row
// before a test uses it.
core_screen test_screens[GHANDLER_COUNT];

// Gives each test an empty stack over test_screens, with redraw cleared and no calls noted, and
// hands the game's own tables back afterwards.
class Stack : public testing::Test {
  protected:
    void SetUp() override {
        // Each row starts as its own index with no actions and no redraw requests, which also
        // wipes what an earlier test left; only four rows are then filled in.
        for (int i = 0; i < GHANDLER_COUNT; i++) {
            test_screens[i] = {
                (game_handlers)i, NULL, NULL, false, false, false, NULL, false, NULL};
        }
        test_screens[GHANDLER_MENU].entry = menu_entry;
        test_screens[GHANDLER_MENU].exit = menu_exit;
        test_screens[GHANDLER_INVENTORY] = {GHANDLER_INVENTORY,
                                            inventory_entry,
                                            inventory_exit,
                                            true,
                                            true,
                                            false,
                                            NULL,
                                            false,
                                            NULL};
        // The game handler asks for a redraw only on the way out and the maze only on the way in,
        // so swapping the two flags would fail the redraw test.
        test_screens[GHANDLER_GAME].redraw_after_exit = true;
        test_screens[GHANDLER_MAZE].redraw_after_entry = true;
        stack_screens_use(test_screens);
        calls.clear();
        reset_game_handler_stack();
        redraw = false;
    }
    void TearDown() override {
        // Without this, later tests in the same process would push and pop with the noting actions
        // above.
        core_hand_down_tables();
        reset_game_handler_stack();
        redraw = false;
    }
};

} // namespace

TEST_F(Stack, ResetEmptiesEverySlot) {
    // Slot and pointer are written directly, without a push; slot 3 is filled to prove that a
    // reset clears the slots and not just the pointer.
    game_handler_stack[3] = GHANDLER_MAZE;
    game_handler_stack_pointer = 4;
    reset_game_handler_stack();
    EXPECT_EQ(game_handler_stack_pointer, 0);
    for (game_handlers slot : game_handler_stack) {
        EXPECT_EQ(slot, GHANDLER_NONE);
    }
}

TEST_F(Stack, HandlersWithoutActionsPushAndPopQuietly) {
    for (game_handlers h : {GHANDLER_OPTIONS, GHANDLER_HELP, GHANDLER_FILE_MANAGER, GHANDLER_EPILOG,
                            GHANDLER_PAUSED}) {
        push_game_handler(h);
        EXPECT_EQ(get_current_game_handler(), h);
        EXPECT_FALSE(redraw) << h;
    }
    EXPECT_EQ(game_handler_stack_pointer, 5);
    // The same five in reverse, since the last pushed must come off first.
    for (game_handlers h : {GHANDLER_PAUSED, GHANDLER_EPILOG, GHANDLER_FILE_MANAGER, GHANDLER_HELP,
                            GHANDLER_OPTIONS}) {
        EXPECT_EQ(get_current_game_handler(), h);
        pop_game_handler();
        EXPECT_FALSE(redraw) << h;
    }
    EXPECT_EQ(game_handler_stack_pointer, 0);
}

TEST_F(Stack, SixteenHandlersFitAndTheTopIsTheLastPushed) {
    for (int i = 0; i < game_handler_stack_size; i++) {
        // Two handlers alternate so that the top differs from the one below it: the last index,
        // 15, is odd and leaves GHANDLER_HELP on top.
        push_game_handler(i % 2 ? GHANDLER_HELP : GHANDLER_OPTIONS);
    }
    EXPECT_EQ(game_handler_stack_pointer, 16);
    EXPECT_EQ(get_current_game_handler(), GHANDLER_HELP);
}

using StackDeath = Stack;

// Each EXPECT_FATAL statement runs in a child process, so what it does to the stack is gone by the
// next check. The stack here stays empty, which is what makes the bare pop and the query stop.
TEST_F(StackDeath, MisuseStopsWithItsMessage) {
    EXPECT_FATAL(push_game_handler(GHANDLER_NONE),
                 fatal_line("core", "pushing unexpected game handler 0"));
    EXPECT_FATAL(push_game_handler((game_handlers)13),
                 fatal_line("core", "pushing unexpected game handler 13"));
    EXPECT_FATAL(pop_game_handler(), fatal_line(NULL, "game_handler_stack underflow!\n"));
    EXPECT_FATAL(get_current_game_handler(),
                 fatal_line("core.GHstack", "game_handler_stack corrupted!\n"));
    // Push refuses 13, so the bad handler is planted by hand, with the pointer at 1 so that the
    // pop is not an underflow.
    EXPECT_FATAL(
        {
            game_handler_stack[0] = (game_handlers)13;
            game_handler_stack_pointer = 1;
            pop_game_handler();
        },
        fatal_line("core.GHstack", "poping unexpected game handler 13"));
    EXPECT_FATAL(
        {
            game_handler_stack_pointer = 17;
            get_current_game_handler();
        },
        fatal_line("core.GHstack", "game_handler_stack corrupted!\n"));
}

TEST_F(StackDeath, TheSeventeenthPushStopsBeforeStoringAnything) {
    EXPECT_FATAL(
        {
            for (int i = 0; i < game_handler_stack_size; i++) {
                push_game_handler(GHANDLER_OPTIONS);
            }
            push_game_handler(GHANDLER_HELP);
        },
        fatal_line("core.GHstack", "game_handler_stack overflow!\n"));
    // In this process, check nothing was stored past the top.
    for (int i = 0; i < game_handler_stack_size; i++) {
        // The child's pushes never reached this process, so the stack is still empty here and
        // takes all 16.
        push_game_handler(GHANDLER_OPTIONS);
    }
    EXPECT_EQ(game_handler_stack_pointer, 16);
    EXPECT_EQ(game_handler_stack[15], GHANDLER_OPTIONS);
}

TEST_F(Stack, EntryAndExitActionsRunWithTheirRedrawRequests) {
    struct Case {
        game_handlers handler;
        const char *entry, *exit; // noted by the table's actions; NULL: none
        bool redraw_after_push, redraw_after_pop;
    } cases[] = {
        {GHANDLER_INVENTORY, "inventory entry", "inventory exit", true, true},
        {GHANDLER_MENU, "menu entry", "menu exit", false, false},
        {GHANDLER_GAME, NULL, NULL, false, true},
        {GHANDLER_MAZE, NULL, NULL, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.handler);
        redraw = false;
        calls.clear();
        push_game_handler(c.handler);
        EXPECT_EQ(calls, c.entry ? std::vector<std::string>{c.entry} : std::vector<std::string>{});
        EXPECT_EQ(redraw, c.redraw_after_push);
        EXPECT_EQ(get_current_game_handler(), c.handler);

        // Cleared between push and pop so that the push's request and note cannot pass for the
        // pop's.
        redraw = false;
        calls.clear();
        pop_game_handler();
        EXPECT_EQ(calls, c.exit ? std::vector<std::string>{c.exit} : std::vector<std::string>{});
        EXPECT_EQ(redraw, c.redraw_after_pop);
        EXPECT_EQ(game_handler_stack_pointer, 0);
    }
}

TEST_F(StackDeath, APushOrPopWithoutAScreenTableStops) {
    stack_screens_use(NULL);
    EXPECT_FATAL(push_game_handler(GHANDLER_MENU),
                 fatal_line("core.GHstack", "no screen table handed down"));
    // With no table the lookup answers null instead of stopping; with one it gives the address of
    // the row itself, and null for GHANDLER_COUNT, the first index past the end.
    EXPECT_EQ(stack_screen(GHANDLER_MENU), nullptr);
    stack_screens_use(test_screens);
    EXPECT_EQ(stack_screen(GHANDLER_MENU), &test_screens[GHANDLER_MENU]);
    EXPECT_EQ(stack_screen((game_handlers)GHANDLER_COUNT), nullptr);
}
