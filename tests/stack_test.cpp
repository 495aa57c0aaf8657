// The game handler stack: pushes, pops, the redraw requests of the table
// and the stops on misuse.
#include <gtest/gtest.h>

#include <string>

#include "core.h"
#include "death.h"
#include "gfx.h"

namespace {

// The handler stack and the redraw flag are globals shared by the whole test binary. Clearing both
// before and after each test gives each one an empty stack and a false flag, whatever ran earlier,
// and leaves nothing for later tests.
class Stack : public testing::Test {
  protected:
    void SetUp() override {
        reset_game_handler_stack();
        redraw = false;
    }
    void TearDown() override {
        reset_game_handler_stack();
        redraw = false;
    }
};

} // namespace

TEST_F(Stack, ResetEmptiesEverySlot) {
    // Slot and pointer are set by hand, past three unused slots, so a reset that only moved the
    // pointer back would leave GHANDLER_MAZE in slot 3 and fail the loop below.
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
        // The flag is false from SetUp and is not cleared inside either loop, so a request made by
        // one push or pop would stay visible in the checks that follow.
        EXPECT_FALSE(redraw) << h;
    }
    EXPECT_EQ(game_handler_stack_pointer, 5);
    // The same five in reverse, since the last pushed comes off first. The current handler is read
    // before each pop because after the fifth the stack is empty, and reading it then is fatal.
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
        // Alternating two handlers makes the top differ from the slot below: i = 15 is odd and
        // pushes GHANDLER_HELP, while slot 14 holds GHANDLER_OPTIONS.
        push_game_handler(i % 2 ? GHANDLER_HELP : GHANDLER_OPTIONS);
    }
    EXPECT_EQ(game_handler_stack_pointer, 16);
    EXPECT_EQ(get_current_game_handler(), GHANDLER_HELP);
}

using StackDeath = Stack;

TEST_F(StackDeath, MisuseStopsWithItsMessage) {
    // Each statement runs in a child process, so whatever it does to the stack is lost with the
    // child. That is why the pop and the read further down still find an empty stack here.
    EXPECT_FATAL(push_game_handler(GHANDLER_NONE),
                 fatal_line("core", "pushing unexpected game handler 0"));
    EXPECT_FATAL(push_game_handler((game_handlers)13),
                 fatal_line("core", "pushing unexpected game handler 13"));
    EXPECT_FATAL(pop_game_handler(), fatal_line(NULL, "game_handler_stack underflow!\n"));
    EXPECT_FATAL(get_current_game_handler(),
                 fatal_line("core.GHstack", "game_handler_stack corrupted!\n"));
    // Pushing 13 is itself fatal, so the bad value is written straight into slot 0 to get as far
    // as the check made by the pop.
    EXPECT_FATAL(
        {
            game_handler_stack[0] = (game_handlers)13;
            game_handler_stack_pointer = 1;
            pop_game_handler();
        },
        fatal_line("core.GHstack", "poping unexpected game handler 13"));
    // The stack has 16 slots, so a pointer of 17 is the smallest value past a full stack. The
    // empty stack above tests the other end of the range.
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
        // The child's pushes did not touch this process, so this loop starts from an empty stack:
        // i = 15 fills slot 15 and leaves the pointer at 16.
        push_game_handler(GHANDLER_OPTIONS);
    }
    EXPECT_EQ(game_handler_stack_pointer, 16);
    EXPECT_EQ(game_handler_stack[15], GHANDLER_OPTIONS);
}

TEST_F(Stack, EntryAndExitActionsRunWithTheirRedrawRequests) {
    struct Case {
        game_handlers handler;
        const char *module;
        bool redraw_after_push, redraw_after_pop;
    } cases[] = {
        {GHANDLER_INVENTORY, "inventory", true, true},
        {GHANDLER_INTRO, "intro", false, false},
        {GHANDLER_MENU, "menu", false, false},
    };
    // The log options are global too. The loop uses only EXPECT checks, which carry on after a
    // failure, so the restoring line at the end is still reached.
    int32_t verbose = log_options.verbose;
    log_options.verbose = 1;
    for (const Case &c : cases) {
        std::string module = std::string("[module=") + c.module + "] ";
        // Cleared before the push and again before the pop, so each check sees one call's request.
        // Otherwise the true left by the inventory row would fail the intro row, which expects
        // false.
        redraw = false;
        testing::internal::CaptureStdout();
        push_game_handler(c.handler);
        std::string pushed = testing::internal::GetCapturedStdout();
        EXPECT_NE(pushed.find(module + "starting module init..\n"), std::string::npos) << pushed;
        EXPECT_NE(pushed.find(module + "module init completed\n"), std::string::npos);
        EXPECT_EQ(redraw, c.redraw_after_push) << c.module;
        EXPECT_EQ(get_current_game_handler(), c.handler);

        redraw = false;
        testing::internal::CaptureStdout();
        pop_game_handler();
        std::string popped = testing::internal::GetCapturedStdout();
        EXPECT_NE(popped.find(module + "starting module reset..\n"), std::string::npos) << popped;
        EXPECT_NE(popped.find(module + "module reset completed\n"), std::string::npos);
        EXPECT_EQ(redraw, c.redraw_after_pop) << c.module;
        EXPECT_EQ(game_handler_stack_pointer, 0);
    }
    log_options.verbose = verbose;
}
