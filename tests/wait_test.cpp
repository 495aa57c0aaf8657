// The timed wait: time, cutting it short, the screenshot key, pauses and
// the window close.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "IO.h"
#include "core.h"
#include "death.h"
#include "fake_clock.h"
#include "gfx.h"
#include "scratch.h"
#include "sdl_input.h"
#include "wait.h"
#include "window.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// The focus setting belongs to the whole process, so a test that changes it would carry the change
// into the next one. The fixture copies it before the test body runs and puts it back in TearDown.
// A wait blocks its caller, so whatever is to happen during it has to be booked on the fake clock
// first, with at(); wait() then measures how long the call lasted on that clock.
class Wait : public WindowTest {
  protected:
    int32_t saved_focus = app_options.freeze_when_no_focus;

    void TearDown() override {
        app_options.freeze_when_no_focus = saved_focus;
        WindowTest::TearDown();
    }

    // Runs a wait of `milliseconds` from now; returns its result and how
    // long it took on the fake clock.
    static bool wait(uint32_t milliseconds, uint32_t *took) {
        uint32_t start = fake_clock_now();
        bool result = IO_wait_until_event_or_time(milliseconds);
        *took = fake_clock_now() - start;
        return result;
    }
    // The offset counts from the moment of booking, so a test can book again after a first wait
    // has moved the clock. In the screenshot test the second press, also booked at 1000, comes
    // 1000 ms into the second wait.
    static void at(uint32_t offset, std::function<void()> action) {
        fake_clock_at(fake_clock_now() + offset, std::move(action));
    }
};

} // namespace

// The key is queued before the call, so a wait that took even one event would remove it. The
// unchanged count of delay calls shows that no step of the clock was made either.
TEST_F(Wait, ZeroReturnsAtOnceWithoutLookingAtTheQueue) {
    test_press_key(SDLK_a);
    uint32_t delays = fake_clock_delay_calls();
    EXPECT_FALSE(IO_wait_until_event_or_time(0));
    EXPECT_EQ(fake_clock_delay_calls(), delays);
    // Given a null pointer, SDL_PollEvent only tells whether an event is queued and leaves it
    // there.
    EXPECT_EQ(SDL_PollEvent(NULL), 1) << "the key press is still queued";
}

TEST_F(Wait, RunsOutInTenMillisecondSteps) {
    // The time is rounded up to whole steps: 11 needs a second step and ends at 20, and even 1
    // costs a full 10.
    struct Case {
        uint32_t milliseconds, took;
    } cases[] = {{1, 10}, {10, 10}, {11, 20}, {5000, 5000}, {1500, 1500}};
    for (const Case &c : cases) {
        uint32_t took;
        EXPECT_FALSE(wait(c.milliseconds, &took)) << c.milliseconds;
        EXPECT_EQ(took, c.took) << c.milliseconds;
    }
}

TEST_F(Wait, PlayerInputAndWindowEvents) {
    struct Case {
        const char *name;
        std::function<void()> event; // pushed 1000 ms into a wait of 5000
        bool cut_short;
        uint32_t took;
        const char *log;
    } cases[] = {
        {"key", [] { test_press_key(SDLK_SPACE); }, true, 1000, "wait loop aborted by user (key)"},
        {"button", [] { test_press_button(1, 5, 5); }, true, 1000,
         "wait loop aborted by user (mouse button)"},
        {"right button", [] { test_press_button(3, 5, 5); }, true, 1000,
         "wait loop aborted by user (mouse button)"},
        {"motion", [] { test_move_mouse(40, 40); }, false, 5000, ""},
        {"release", [] { test_release_button(1, 5, 5); }, false, 5000, ""},
        {"key release", [] { test_release_key(SDLK_SPACE); }, false, 5000, ""},
        {"focus lost", [] { test_push_active(0, SDL_APPINPUTFOCUS); }, false, 5000, ""},
        {"unpaired gain", [] { test_push_active(1, SDL_APPACTIVE); }, false, 5000, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        at(1000, c.event);
        uint32_t took;
        CaptureStdout();
        EXPECT_EQ(wait(5000, &took), c.cut_short);
        std::string out = GetCapturedStdout();
        // A cut-short wait flushes input, which takes its own 300 ms.
        EXPECT_EQ(took, c.cut_short ? 1000 + 300 : c.took);
        EXPECT_NE(out.find(c.log), std::string::npos) << out;
        // Events that do not end a wait may still be queued, and must not reach the next row's
        // wait.
        test_drain_events();
    }
}

TEST_F(Wait, TheKeyThatEndsAWaitIsGoneAfterwards) {
    at(100, [] { test_press_key(SDLK_RETURN); });
    uint32_t took;
    ASSERT_TRUE(wait(5000, &took));
    // The key could survive in two places: the input module's own store, asked here, and SDL's
    // queue, asked next. Left in either, it would act on whatever reads input after the wait.
    EXPECT_EQ(IO_input_first(), nullptr) << "nothing held for a screen";
    EXPECT_EQ(SDL_PollEvent(NULL), 0);
}

TEST_F(Wait, ScreenshotKeyTakesAPictureAndTheWaitGoesOn) {
    at(1000, [] { test_press_key(SDLK_F12); });
    uint32_t took;
    CaptureStdout();
    EXPECT_FALSE(wait(3000, &took));
    GetCapturedStdout();
    EXPECT_EQ(took, 3000u);
    EXPECT_TRUE(path_exists(scratch.file("saves/screenshot0.bmp")));

    // With a modifier, F12 is an ordinary key and ends the wait.
    at(1000, [] { test_press_key(SDLK_F12, KMOD_NUM); });
    CaptureStdout();
    EXPECT_TRUE(wait(3000, &took));
    GetCapturedStdout();
    EXPECT_FALSE(path_exists(scratch.file("saves/screenshot1.bmp")));
}

TEST_F(Wait, PausedTimeDoesNotCount) {
    // The window is away from 1000 to 3000, so a pause that counts adds 2000 and the wait ends at
    // 7000. If the second loss at 2000 restarted the pause, only 1000 would be added and it would
    // end at 6000. Being iconified pauses the wait whatever the switch says; losing the input
    // focus does so only with the switch on.
    struct Case {
        const char *name;
        int lost_state;
        bool check_focus;
        uint32_t took;
    } cases[] = {
        {"iconified", SDL_APPACTIVE, false, 5000 + 2000},
        {"iconified with focus switch", SDL_APPACTIVE, true, 5000 + 2000},
        {"focus lost", SDL_APPINPUTFOCUS, false, 5000},
        {"focus lost with focus switch", SDL_APPINPUTFOCUS, true, 5000 + 2000},
        {"mouse left with focus switch", SDL_APPMOUSEFOCUS, true, 5000 + 2000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        app_options.freeze_when_no_focus = c.check_focus;
        // The actions run later, inside the wait, so each captures this value by copy.
        int state = c.lost_state;
        at(1000, [state] { test_push_active(0, state); });
        // A second loss does not restart the pause.
        at(2000, [state] { test_push_active(0, state); });
        at(3000, [state] { test_push_active(1, state); });
        uint32_t took;
        EXPECT_FALSE(wait(5000, &took));
        EXPECT_EQ(took, c.took);
    }
}

// Cut short while iconified, the wait puts the loss back: whoever reads
// the queue next still learns that the window is away.
TEST_F(Wait, APausedWaitNeverRunsOutButAKeyStillEndsIt) {
    // The loss comes when 4000 of the 5000 are still to run, and the pause holds them back for as
    // long as no gain arrives. The key at 60000 therefore ends the wait, and flushing the input
    // adds its 300.
    at(1000, [] { test_push_active(0, SDL_APPACTIVE); });
    at(60000, [] { test_press_key(SDLK_ESCAPE); });
    uint32_t took;
    CaptureStdout();
    EXPECT_TRUE(wait(5000, &took));
    GetCapturedStdout();
    EXPECT_EQ(took, 60000u + 300u);
    SDL_Event event;
    // SDL_PeepEvents reads the queue without pumping, so the event found here was already queued
    // when the wait returned.
    ASSERT_EQ(SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_ALLEVENTS), 1);
    EXPECT_EQ(event.type, SDL_ACTIVEEVENT);
    EXPECT_EQ(event.active.gain, 0);
    EXPECT_EQ(event.active.state, SDL_APPACTIVE);
}

using WaitDeath = Wait;

// The close is booked 500 ms into a wait of 5000, so the exit has to come from inside the wait and
// not after it has run out.
TEST_F(WaitDeath, AWindowCloseEndsTheProgramWithStatusZero) {
    EXPECT_EXIT_WITH_OUTPUT(
        {
            core_lock_dir = scratch.path().c_str();
            reset_game_handler_stack();
            game_handler_stack[0] = GHANDLER_ROOT;
            game_handler_stack_pointer = 1;
            at(500, [] { test_push_quit(); });
            IO_wait_until_event_or_time(5000);
        },
        0, "");
}
