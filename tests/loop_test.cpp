// The main loop's passes, driven with pushed events: which events reach
// the screen on top, the pause rule, the screenshot key, the first pass,
// and the stops.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "IO.h"
#include "core.h"
#include "death.h"
#include "fake_clock.h"
#include "gfx.h"
#include "maze.h"
#include "scratch.h"
#include "sdl_input.h"
#include "stack_setup.h"

namespace {

// One handler call as the handler saw it. The type is copied out of the event, so the record does
// not depend on the event after the call returns.
struct Call {
    game_handlers on_top;
    bool with_event;
    Uint8 type;
};

// A plain global because the handlers in the screen table get nothing but the event. SetUp empties
// it, so no test sees the calls of the one before.
std::vector<Call> calls;

// Asks for the top screen during the call, not after the pass. A call without an event is stored
// as SDL_NOEVENT, so the NULL pointer is never read.
void record(IO_input *IO_event) {
    calls.push_back({get_current_game_handler(), IO_event != NULL,
                     IO_event != NULL ? (Uint8)IO_event->type : (Uint8)SDL_NOEVENT});
}

// Leaves at once with status 3, which cannot be mistaken for the status 0 that the window close
// test expects.
void must_not_run(IO_input *) {
    _exit(3);
}

// The game's screen table with every event handler replaced by `handler`.
std::vector<core_screen> dispatch_with(core_event_handler handler) {
    // Works on a copy, so the game's own table stays as it is.
    std::vector<core_screen> rows(core_screens, core_screens + GHANDLER_COUNT);
    for (core_screen &row : rows) {
        // A NULL handler stays NULL: the tests rely on screens that take no events still taking
        // none here.
        row.event = row.event != NULL ? handler : NULL;
    }
    return rows;
}

// Sets up a real SDL screen, a fake clock and a two-entry screen stack for each test.
// state.screens points into rows, so a test that assigns rows anew must set that pointer again.
class Loop : public testing::Test {
  protected:
    ScratchDir scratch;
    FakeClock clock{2000};
    std::vector<core_screen> rows = dispatch_with(record);
    core_loop_state state;
    // This and saved_options are read when the fixture is built, before SetUp or a test changes
    // the globals, and TearDown puts them back.
    const char *saved_lock_dir = core_lock_dir;
    app_options_set saved_options = app_options;

    void SetUp() override {
        core_lock_dir = scratch.path().c_str();
        // A failed ASSERT here skips the test body, but gtest still runs TearDown.
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        screen = SDL_SetVideoMode(320, 200, 8, 0);
        ASSERT_NE(screen, nullptr) << SDL_GetError();
        IO_init();
        list_init(&timers_list);
        init_framerate(&FPS_sync);
        // 20 passes a second makes 1000 / 20 = 50 ms a pass, the step the pacing test counts in.
        set_framerate(&FPS_sync, 20);
        // The menu sits in slot 1, which the tests overwrite to put another screen on top.
        test_set_stack({GHANDLER_ROOT, GHANDLER_MENU});
        redraw = false;
        first_time = false;
        calls.clear();
        core_loop_begin(&state);
        // Comes after core_loop_begin, so the recording table stands whatever that call puts in
        // the state.
        state.screens = rows.data();
        timers_unlock();
    }
    void TearDown() override {
        timers_flush();
        timers_lock();
        // A movement left over in this global would count as a timer result and call the handler
        // in a later test.
        keypad_set = CMOTION_STANDING;
        IO_reset();
        // SDL_Quit frees the video surface, so the global must not keep pointing at it.
        screen = NULL;
        SDL_Quit();
        reset_game_handler_stack();
        app_options = saved_options;
        core_lock_dir = saved_lock_dir;
    }

    // The first pass, which always calls the handler; then starts afresh.
    void first_pass() {
        // Tests that count calls run this first, or the unconditional call would be added to their
        // own. A failed ASSERT leaves only this helper, not the test that called it.
        core_loop_pass(&state);
        ASSERT_EQ(calls.size(), 1u);
        calls.clear();
    }
    // One pass with `input` pushed before it; its log, if verbose.
    std::string pass_with(const std::function<void()> &input) {
        // Runs before the capture starts, so the returned text holds only what the pass itself
        // prints.
        input();
        testing::internal::CaptureStdout();
        core_loop_pass(&state);
        return testing::internal::GetCapturedStdout();
    }
};

void push_joystick() {
    SDL_Event event = {};
    event.type = SDL_JOYAXISMOTION;
    // SDL copies the event into its queue, so a local one is enough.
    SDL_PushEvent(&event);
}

} // namespace

TEST_F(Loop, FirstPassCallsTheMenuWithNothingThenIdlePassesOnlySleep) {
    // Pacing counts from the start of the first pass.
    init_framerate(&FPS_sync);
    set_framerate(&FPS_sync, 20);
    const uint32_t start = fake_clock_now();
    const uint32_t delays = fake_clock_delay_calls();
    core_loop_pass(&state);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].on_top, GHANDLER_MENU);
    EXPECT_FALSE(calls[0].with_event);
    EXPECT_FALSE(state.first);
    EXPECT_EQ(fake_clock_now(), start + 50);

    for (int i = 0; i < 5; i++) {
        core_loop_pass(&state);
    }
    EXPECT_EQ(calls.size(), 1u);
    // One sleep for each pass, the first included: 1 + 5 = 6.
    EXPECT_EQ(fake_clock_delay_calls(), delays + 6);
    // Six passes of 50 ms make 300, so an idle pass takes as long as one that calls the handler.
    EXPECT_EQ(fake_clock_now(), start + 300);
}

TEST_F(Loop, EventsThatReachTheHandler) {
    struct Case {
        const char *name;
        std::function<void()> input;
        bool called;
        Uint8 type;      // of the event the handler gets
        bool screenshot; // F12 was taken as the screenshot key (its trace line)
    };
    // The cases run in this order on one fixture, so each starts with the pointer where the last
    // one left it. That is why moves are given relative to mouse.x, which is read when the case
    // runs.
    const Case cases[] = {
        {"key press", [] { test_press_key(SDLK_KP5); }, true, SDL_KEYDOWN, false},
        // The screen gets the pass's last press, whatever came after it.
        {"press and release in one pass",
         [] {
             test_press_key(SDLK_KP5);
             test_release_key(SDLK_KP5);
         },
         true, SDL_KEYDOWN, false},
        {"press, then a move",
         [] {
             test_press_key(SDLK_KP5);
             test_move_mouse(mouse.x + 5, mouse.y);
         },
         true, SDL_KEYDOWN, false},
        {"a move, then a press",
         [] {
             test_move_mouse(mouse.x + 5, mouse.y);
             test_press_button(1, 10, 10);
         },
         true, SDL_MOUSEBUTTONDOWN, false},
        {"release alone", [] { test_release_key(SDLK_KP5); }, false, 0, false},
        {"button press", [] { test_press_button(1, 10, 10); }, true, SDL_MOUSEBUTTONDOWN, false},
        {"button press and release",
         [] {
             test_press_button(1, 10, 10);
             test_release_button(1, 10, 10);
         },
         true, SDL_MOUSEBUTTONDOWN, false},
        {"button release alone", [] { test_release_button(1, 10, 10); }, false, 0, false},
        {"motion", [] { test_move_mouse(mouse.x + 3, mouse.y); }, true, SDL_MOUSEMOTION, false},
        {"motion to where the pointer is", [] { test_move_mouse(mouse.x, mouse.y); }, false, 0,
         false},
        {"motion there and back",
         [] {
             // Both positions are worked out before the pass runs. The pointer ends where it
             // began, yet the moves still make one call.
             test_move_mouse(mouse.x + 3, mouse.y);
             test_move_mouse(mouse.x, mouse.y);
         },
         true, SDL_MOUSEMOTION, false},
        {"F12", [] { test_press_key(SDLK_F12); }, false, 0, true},
        {"F12 with Num Lock", [] { test_press_key(SDLK_F12, KMOD_NUM); }, true, SDL_KEYDOWN, false},
        {"F12 with shift", [] { test_press_key(SDLK_F12, KMOD_LSHIFT); }, true, SDL_KEYDOWN, false},
        {"F12 then a key",
         [] {
             test_press_key(SDLK_F12);
             test_press_key(SDLK_ESCAPE);
         },
         true, SDL_KEYDOWN, true},
        {"a key then F12",
         [] {
             test_press_key(SDLK_ESCAPE);
             test_press_key(SDLK_F12);
         },
         true, SDL_KEYDOWN, true},
        {"joystick", push_joystick, false, 0, false},
        {"focus loss", [] { test_push_active(0, SDL_APPINPUTFOCUS); }, false, 0, false},
    };
    first_pass();
    for (const Case &c : cases) {
        calls.clear();
        std::string out = pass_with(c.input);
        // Several events in a pass still make a single call. The ASSERT also guards the calls[0]
        // reads below.
        ASSERT_EQ(calls.size(), c.called ? 1u : 0u) << c.name;
        if (c.called) {
            EXPECT_TRUE(calls[0].with_event) << c.name;
            EXPECT_EQ(calls[0].type, c.type) << c.name;
        }
        EXPECT_FALSE(state.paused) << c.name;
        EXPECT_EQ(out.find("key (293, 0) = (1, 0)\n") != std::string::npos, c.screenshot)
            << c.name << ": " << out;
        // Some cases press a button without releasing it, and it would still be held in the next
        // case.
        IO_mouse_buttons_release();
    }
}

// One press a pass reaches the screen: a second press, and what follows
// it, wait for the next pass. The screenshot key is no screen's press.
TEST_F(Loop, EachPressReachesTheScreenInItsOwnPass) {
    first_pass();
    test_press_key(SDLK_KP5);
    test_release_key(SDLK_KP5);
    test_press_key(SDLK_F12);
    test_press_key(SDLK_KP5);
    test_press_button(1, 10, 10);
    test_release_button(1, 10, 10);
    std::vector<Uint8> types;
    // Pass 0 takes the first press, its release and F12, and stops at the second key press. Pass 1
    // takes that press, pass 2 the button press and its release. Pass 3 finds nothing and makes no
    // call.
    for (int pass = 0; pass < 4; pass++) {
        calls.clear();
        std::string out = pass_with([] {});
        EXPECT_EQ(out.find("key (293, 0)") != std::string::npos, pass == 0) << pass << out;
        for (const Call &call : calls) {
            types.push_back(call.type);
        }
    }
    EXPECT_EQ(types, (std::vector<Uint8>{SDL_KEYDOWN, SDL_KEYDOWN, SDL_MOUSEBUTTONDOWN}));
    // With NULL, SDL_PollEvent only tells whether an event is waiting and removes none, so 0 means
    // the four passes emptied the queue.
    EXPECT_EQ(SDL_PollEvent(NULL), 0);
    EXPECT_EQ(mouse.buttons, 0);
}

TEST_F(Loop, TimerResultsCallTheHandlerWithNothing) {
    first_pass();
    // Set by hand in place of a running timer, and put back before the ASSERT so that a failure
    // cannot leave it set.
    keypad_set = CMOTION_GOING_FRONT;
    core_loop_pass(&state);
    keypad_set = CMOTION_STANDING;
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls[0].with_event);
    EXPECT_TRUE(state.new_other_event);

    // Input and a timer result in one pass: one call, with the event.
    calls.clear();
    keypad_old = CMOTION_TURNING_LEFT;
    pass_with([] { test_press_key(SDLK_KP4); });
    keypad_old = CMOTION_STANDING;
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].with_event);
}

TEST_F(Loop, IconifyingPausesAndRestoringWakesUp) {
    log_options.verbose = 1;
    // Gets the unconditional first call out of the way, since that one is made even when paused.
    first_pass();
    EXPECT_EQ(pass_with([] { test_push_active(0, SDL_APPACTIVE); }),
              "vrnh:INFO [module=core] paused\n");
    EXPECT_TRUE(state.paused);
    EXPECT_FALSE(timers_enabled);

    // Paused: input is still taken, the handler is not called, the pass
    // still sleeps.
    uint32_t delays = fake_clock_delay_calls();
    pass_with([] {
        test_press_key(SDLK_KP5);
        test_press_button(1, 4, 4);
    });
    // A timer result does not get through the pause either.
    keypad_set = CMOTION_GOING_FRONT;
    pass_with([] {});
    keypad_set = CMOTION_STANDING;
    EXPECT_TRUE(calls.empty());
    // The handler saw nothing, but the press still updated the mouse state.
    EXPECT_EQ(mouse.button_x, 4);
    EXPECT_EQ(fake_clock_delay_calls(), delays + 2);

    // A second loss locks again; one gain undoes both.
    pass_with([] { test_push_active(0, SDL_APPACTIVE | SDL_APPINPUTFOCUS); });
    EXPECT_EQ(pass_with([] { test_push_active(1, SDL_APPACTIVE); }),
              "vrnh:INFO [module=core] woke up\n");
    EXPECT_FALSE(state.paused);
    EXPECT_TRUE(timers_enabled);
    pass_with([] { test_press_key(SDLK_KP5); });
    // Counts everything since the first pass: the key pressed during the pause is not handed over
    // later, and waking up makes no call of its own.
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(Loop, FocusChangesPauseOnlyWithCheckFocus) {
    log_options.verbose = 1;
    first_pass();
    for (int state_bits : {SDL_APPINPUTFOCUS, SDL_APPMOUSEFOCUS}) {
        // Empty output means that no pause was logged. The option is still off here, so losing
        // either focus changes nothing.
        EXPECT_EQ(pass_with([&] { test_push_active(0, state_bits); }), "") << state_bits;
        EXPECT_FALSE(state.paused);
        EXPECT_TRUE(timers_enabled);
    }

    app_options.freeze_when_no_focus = 1;
    EXPECT_EQ(pass_with([] { test_push_active(0, SDL_APPINPUTFOCUS); }),
              "vrnh:INFO [module=core] paused\n");
    EXPECT_TRUE(state.paused);
    EXPECT_FALSE(timers_enabled);
    // The gain need not match the loss: input focus went away, and mouse focus coming back ends
    // the pause.
    EXPECT_EQ(pass_with([] { test_push_active(1, SDL_APPMOUSEFOCUS); }),
              "vrnh:INFO [module=core] woke up\n");
    EXPECT_FALSE(state.paused);
}

TEST_F(Loop, PausedFirstPassStillCallsTheHandler) {
    // There is no first_pass() here on purpose: the loss must arrive in the very pass that makes
    // the unconditional call.
    test_push_active(0, SDL_APPACTIVE);
    core_loop_pass(&state);
    EXPECT_TRUE(state.paused);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls[0].with_event);
}

TEST_F(Loop, HandlersWithoutAScreenTakeNoCall) {
    for (game_handlers h : {GHANDLER_OPTIONS, GHANDLER_HELP, GHANDLER_PAUSED}) {
        game_handler_stack[1] = h;
        // Gives the pass two reasons to call, being the first and having a key press, and a screen
        // with a NULL handler still gets no call.
        state.first = true;
        pass_with([] { test_press_key(SDLK_KP5); });
        EXPECT_TRUE(calls.empty()) << h;
    }
    game_handler_stack[1] = GHANDLER_MAZE;
    pass_with([] { test_press_key(SDLK_KP5); });
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].on_top, GHANDLER_MAZE);
    game_handler_stack[1] = GHANDLER_INVENTORY;
    pass_with([] { test_press_key(SDLK_KP5); });
    // The log is not cleared in between, so this is the maze's call plus the inventory's.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].on_top, GHANDLER_INVENTORY);
}

// A real move handed to a screen puts away a pointer picture of our own,
// before the screen's call, whichever screen it is; a screen without a
// handler takes no move, a move to where the pointer is moves nothing.
TEST_F(Loop, AMoveHandedToAScreenDropsOurPointer) {
    // Only its address matters, as any pointer that is not NULL.
    int picture = 0;
    struct Case {
        game_handlers on_top;
        bool moved, dropped;
    } cases[] = {
        {GHANDLER_MENU, true, true},      {GHANDLER_MAZE, true, true},
        {GHANDLER_INVENTORY, true, true}, {GHANDLER_MAZE, false, false},
        {GHANDLER_HELP, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.on_top << " moved " << c.moved);
        game_handler_stack[1] = c.on_top;
        mouse.pointer = &picture;
        const int x = c.moved ? mouse.x + 3 : mouse.x;
        pass_with([&] { test_move_mouse(x, mouse.y); });
        EXPECT_EQ(mouse.pointer == NULL, c.dropped);
    }
    // The help screen and the unmoved case keep the pointer, and picture is gone once the test
    // returns.
    mouse.pointer = NULL;
}

TEST_F(Loop, NothingIsCalledWithTheRootOnTop) {
    // Leaves only the root entry on the stack. The key press then reaches nobody, but the pass
    // still sleeps.
    game_handler_stack_pointer = 1;
    const uint32_t delays = fake_clock_delay_calls();
    pass_with([] { test_press_key(SDLK_KP5); });
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(fake_clock_delay_calls(), delays + 1);
}

using LoopDeath = Loop;

TEST_F(LoopDeath, AHandlerWithoutARowStops) {
    for (game_handlers h : {GHANDLER_GAME, GHANDLER_INTRO, GHANDLER_EPILOG}) {
        game_handler_stack[1] = h;
        // Screens with a NULL handler are merely passed over, while these stop the program with a
        // message that carries the handler's number.
        EXPECT_FATAL(core_loop_pass(&state),
                     fatal_line("core", "unexpected game handler " + std::to_string(h)));
    }
}

TEST_F(LoopDeath, WindowCloseEndsAtOnceWithoutAHandlerCall) {
    rows = dispatch_with(must_not_run);
    // The assignment may have moved the table, so the old pointer cannot be kept.
    state.screens = rows.data();
    // Rules out the unconditional first call, so only the waiting key press could reach the
    // handler.
    state.first = false;
    test_press_key(SDLK_KP5);
    test_push_quit();
    // The key press was queued before the close and is still not delivered: the exit status is 0,
    // not the 3 of must_not_run, and nothing is printed.
    EXPECT_EXIT_WITH_OUTPUT(core_loop_pass(&state), 0, "");
}
