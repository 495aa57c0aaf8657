// The polled timers: firing by period and by count, exclusive replacement,
// the lock, lateness, the tick wrap, the door's stages, and the discard of
// a handler's timers when it is popped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core.h"
#include "fake_clock.h"
#include "game.h"
#include "gfx.h"
#include "maze.h"
#include "stack_setup.h"

namespace {

// The scheduler's own actions: each firing is counted by type, and the
// pending test answers what the test sets.
int firings[TIMER_TYPE_COUNT];
bool pending = false;
void count_firing(p_timer_event timer) {
    firings[timer->type]++;
}
bool is_pending() {
    return pending;
}
const timer_action_row counting_actions[TIMER_TYPE_COUNT] = {
    {TIMER_WALL, count_firing},      {TIMER_DOOR, count_firing},
    {TIMER_PIT, count_firing},       {TIMER_TELEPORTATION, count_firing},
    {TIMER_CHARACTER, count_firing}, {TIMER_LIGHT, count_firing},
};

class Timers : public testing::Test {
  protected:
    FakeClock clock{10000};
    int32_t saved_verbose = log_options.verbose;

    void SetUp() override {
        timers_actions_use(counting_actions, is_pending);
        for (int &n : firings) {
            n = 0;
        }
        pending = false;
        list_init(&timers_list);
        timers_unlock();
        test_set_stack({GHANDLER_ROOT, GHANDLER_MENU});
        keypad_set = CMOTION_STANDING;
        keypad_old = CMOTION_STANDING;
        redraw = false;
        log_options.verbose = 1;
    }
    void TearDown() override {
        log_options.verbose = 0;
        timers_flush();
        timers_lock();
        reset_game_handler_stack();
        keypad_set = CMOTION_STANDING;
        keypad_old = CMOTION_STANDING;
        redraw = false;
        log_options.verbose = saved_verbose;
        core_hand_down_tables();
    }

    // New timers join at the tail, so index 0 is the oldest one still listed. An index past the
    // end gives NULL, so check the list's size before using the result.
    static p_timer_event timer_at(uint32_t index) {
        p_cell thecell = timers_list.head;
        for (uint32_t i = 0; i < index && thecell != NULL; i++) {
            thecell = thecell->next;
        }
        return thecell == NULL ? NULL : (p_timer_event)thecell->content;
    }

    // Calls the scheduler every `step` ms for `calls` calls; counts the
    // calls that reported something.
    static int run(int calls, uint32_t step) {
        int fired = 0;
        for (int i = 0; i < calls; i++) {
            fake_clock_advance(step);
            fired += timers_scheduler() ? 1 : 0;
        }
        return fired;
    }

    // The search resumes one character after each match, so overlapping matches count too.
    static int count(const std::string &text, const std::string &what) {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
            n++;
        }
        return n;
    }
};

// The game's tables: the maze's door action and its lit keypad.
class MazeTimers : public Timers {
  protected:
    void SetUp() override {
        Timers::SetUp();
        core_hand_down_tables();
    }
};

const std::string LOG = "vrnh:INFO [module=core.timers] ";

} // namespace

TEST_F(Timers, FiringByPeriodAndByCount) {
    struct Case {
        const char *name;
        bool expires;
        uint32_t remaining;
        int firings_left_alive; // after 10 periods; -1: removed
    };
    const Case cases[] = {
        {"three firings", true, 3, -1},
        {"one firing", true, 1, -1},
        {"no end by count", false, 5, 10},
        {"expires with nothing remaining", true, 0, 10},
    };
    for (const Case &c : cases) {
        int thing = 0;
        testing::internal::CaptureStdout();
        timers_register_new(100, c.expires, c.remaining, TIMER_LIGHT, &thing, false);
        // Not yet due one millisecond before the period is over.
        fake_clock_advance(99);
        EXPECT_FALSE(timers_scheduler()) << c.name;
        fake_clock_advance(1);
        EXPECT_TRUE(timers_scheduler()) << c.name;
        int fired = 1 + run(9, 100);
        std::string log = testing::internal::GetCapturedStdout();
        if (c.firings_left_alive < 0) {
            EXPECT_EQ(fired, (int)c.remaining) << c.name;
            EXPECT_EQ(timers_list.size, 0u) << c.name;
            EXPECT_EQ(count(log, LOG + "timer expiration\n"), 1) << c.name;
            // Removed at the last firing, right after its processing line.
            EXPECT_NE(log.find(LOG + "timer processing\n" + LOG + "timer expiration\n"),
                      std::string::npos)
                << log;
        } else {
            EXPECT_EQ(fired, 10) << c.name;
            ASSERT_EQ(timers_list.size, 1u) << c.name;
            EXPECT_EQ(timer_at(0)->elapsed_periods, 10u) << c.name;
            EXPECT_EQ(timer_at(0)->remaining, c.remaining) << c.name;
            EXPECT_EQ(count(log, "timer expiration"), 0) << c.name;
            timers_flush();
        }
        EXPECT_EQ(count(log, LOG + "timer processing\n"), fired) << c.name;
        EXPECT_EQ(firings[TIMER_LIGHT], fired) << c.name;
        firings[TIMER_LIGHT] = 0;
        EXPECT_EQ(count(log, LOG + "new timer registered\n"), 1) << c.name;
    }
}

TEST_F(Timers, ExclusiveRegistrationReplacesAnyTimerOnTheSameObject) {
    map_door door = {};
    int other = 0;
    timers_register_new(500, false, 0, TIMER_LIGHT, &door, false);
    timers_register_new(1000, false, 0, TIMER_WALL, &other, false);
    timers_register_new(500, false, 0, TIMER_PIT, &door, false);
    fake_clock_advance(250);

    testing::internal::CaptureStdout();
    timers_register_new(300, false, 0, TIMER_DOOR, &door, true);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log, LOG + "removed concurrent timer\n" + LOG + "timer expiration\n" + LOG +
                       "removed concurrent timer\n" + LOG + "timer expiration\n" + LOG +
                       "new timer registered\n");
    ASSERT_EQ(timers_list.size, 2u);
    EXPECT_EQ(timer_at(0)->data, &other);
    EXPECT_EQ(timer_at(1)->type, TIMER_DOOR);
    EXPECT_EQ(timer_at(1)->ticks, fake_clock_now());

    // The period counts from the replacement, not from the timers it
    // replaced (which were due 250 ms from now).
    fake_clock_advance(299);
    EXPECT_FALSE(timers_scheduler());
    fake_clock_advance(1);
    EXPECT_TRUE(timers_scheduler());
    EXPECT_EQ(firings[TIMER_DOOR], 1);
    EXPECT_EQ(firings[TIMER_LIGHT] + firings[TIMER_PIT], 0); // the replaced ones never fire
    EXPECT_EQ(timer_at(0)->elapsed_periods, 0u); // the other object's timer is not due yet
}

TEST_F(Timers, LockedSchedulerFiresNothingButReportsWhatIsPending) {
    int thing = 0;
    timers_register_new(100, false, 0, TIMER_LIGHT, &thing, false);
    timers_lock();
    EXPECT_EQ(run(5, 100), 0);
    EXPECT_EQ(timer_at(0)->elapsed_periods, 0u);
    pending = true;
    EXPECT_TRUE(timers_scheduler());
    pending = false;
    EXPECT_FALSE(timers_scheduler());
    EXPECT_EQ(timer_at(0)->elapsed_periods, 0u);
    EXPECT_EQ(firings[TIMER_LIGHT], 0);

    // Unlocked after a long pause: one firing, not one per missed period,
    // and the next period counts from that call.
    timers_unlock();
    fake_clock_advance(5000);
    EXPECT_TRUE(timers_scheduler());
    EXPECT_EQ(timer_at(0)->elapsed_periods, 1u);
    EXPECT_FALSE(timers_scheduler());
    fake_clock_advance(99);
    EXPECT_FALSE(timers_scheduler());
    fake_clock_advance(1);
    EXPECT_TRUE(timers_scheduler());
    EXPECT_EQ(timer_at(0)->elapsed_periods, 2u);
    EXPECT_EQ(firings[TIMER_LIGHT], 2);
}

// Without tables a firing does nothing and nothing is pending.
TEST_F(Timers, WithoutTablesAFiringDoesNothing) {
    timers_actions_use(NULL, NULL);
    int thing = 0;
    timers_register_new(100, false, 0, TIMER_LIGHT, &thing, false);
    EXPECT_EQ(run(3, 100), 3);
    EXPECT_EQ(timer_at(0)->elapsed_periods, 3u);
    EXPECT_FALSE(timers_scheduler());
}

// The maze's lit keypad needs its handler once more, locked or not.
TEST_F(MazeTimers, TheLitKeypadIsPendingEvenLocked) {
    timers_lock();
    keypad_set = CMOTION_GOING_FRONT;
    EXPECT_TRUE(timers_scheduler());
    keypad_set = CMOTION_STANDING;
    keypad_old = CMOTION_TURNING_LEFT;
    EXPECT_TRUE(timers_scheduler());
    keypad_old = CMOTION_STANDING;
    EXPECT_FALSE(timers_scheduler());
}

TEST_F(Timers, TheTickCounterMayWrap) {
    // The clock is set 256 ms before the 32-bit counter returns to 0, and before registering, so
    // that the timer starts there. Elapsed time has to come out right modulo 2^32: 44 - 0xFFFFFF00
    // is 300.
    fake_clock_start(0xFFFFFF00u);
    int thing = 0;
    timers_register_new(300, false, 0, TIMER_LIGHT, &thing, false);
    fake_clock_advance(0x100 + 43); // now 43, past the wrap: 299 ms later
    EXPECT_FALSE(timers_scheduler());
    fake_clock_advance(1);
    EXPECT_TRUE(timers_scheduler());
    EXPECT_EQ(timer_at(0)->ticks, 44u);
}

TEST_F(MazeTimers, DoorMovesOneStagePerFiringUntilItsMotionEnds) {
    struct Case {
        door_stage start;
        door_motion motion;
        std::vector<door_stage> stages; // after each firing
        bool ends;                      // motion over and timer removed after the last
    };
    const Case cases[] = {
        {DOOR_CLOSED,
         DMOTION_OPENING,
         {DOOR_NEARLY_CLOSED, DOOR_HALF_CLOSED, DOOR_NEARLY_OPENED, DOOR_OPENED},
         true},
        {DOOR_OPENED,
         DMOTION_CLOSING,
         {DOOR_NEARLY_OPENED, DOOR_HALF_CLOSED, DOOR_NEARLY_CLOSED, DOOR_CLOSED},
         true},
        {DOOR_HALF_CLOSED, DMOTION_CLOSING, {DOOR_NEARLY_CLOSED, DOOR_CLOSED}, true},
        {DOOR_CLOSED, DMOTION_CLOSING, {DOOR_CLOSED}, true},
        {DOOR_OPENED, DMOTION_OPENING, {DOOR_OPENED}, true},
        {DOOR_BROKEN, DMOTION_CLOSING, {DOOR_OPENED}, true},
        // A broken door set opening never finishes: each firing leaves it
        // broken and repaints, and the timer goes on.
        {DOOR_BROKEN, DMOTION_OPENING, {DOOR_BROKEN, DOOR_BROKEN, DOOR_BROKEN}, false},
        // A stage no door can take is held and the motion ends at once,
        // without arithmetic on it.
        {DOOR_NEARLY_OPENED, DMOTION_NONE, {DOOR_OPENED}, true},
        {(door_stage)6, DMOTION_OPENING, {(door_stage)6}, true},
        {(door_stage)6, DMOTION_CLOSING, {(door_stage)6}, true},
        {(door_stage)INT32_MIN, DMOTION_CLOSING, {(door_stage)INT32_MIN}, true},
        {(door_stage)INT32_MIN, DMOTION_OPENING, {(door_stage)INT32_MIN}, true},
        {(door_stage)INT32_MAX, DMOTION_OPENING, {(door_stage)INT32_MAX}, true},
        {(door_stage)-1, DMOTION_CLOSING, {(door_stage)-1}, true},
    };
    for (const Case &c : cases) {
        map_door door = {};
        door.stage = c.start;
        door.motion = c.motion;
        timers_register_new(300, false, 0, TIMER_DOOR, &door, true);
        for (size_t i = 0; i < c.stages.size(); i++) {
            SCOPED_TRACE(testing::Message()
                         << "from " << c.start << " motion " << c.motion << " firing " << i + 1);
            ASSERT_EQ(timers_list.size, 1u);
            redraw = false;
            fake_clock_advance(299);
            EXPECT_FALSE(timers_scheduler());
            EXPECT_EQ(door.stage, i == 0 ? c.start : c.stages[i - 1]);
            fake_clock_advance(1);
            EXPECT_TRUE(timers_scheduler());
            EXPECT_EQ(door.stage, c.stages[i]);
            EXPECT_TRUE(redraw);
        }
        EXPECT_EQ(timers_list.size, c.ends ? 0u : 1u) << c.start << "/" << c.motion;
        EXPECT_EQ(door.motion, c.ends ? DMOTION_NONE : c.motion);
        timers_flush();
    }
}

// A timer remembers the handler on top of the stack when it was registered. Here the menu owns the
// first timer and the help handler the other two.
TEST_F(Timers, PoppingAHandlerDiscardsOnlyItsTimers) {
    map_door door = {};
    door.stage = DOOR_HALF_CLOSED;
    door.motion = DMOTION_OPENING;
    int menu_thing = 0;
    timers_register_new(100, false, 0, TIMER_LIGHT, &menu_thing, false);
    // Laying the stack out anew leaves the timer list alone, so the menu's timer is still at index
    // 0.
    test_set_stack({GHANDLER_ROOT, GHANDLER_MENU, GHANDLER_HELP});
    timers_register_new(300, false, 0, TIMER_DOOR, &door, true);
    timers_register_new(100, false, 0, TIMER_WALL, &door, false);
    EXPECT_EQ(timer_at(1)->game_handler, GHANDLER_HELP);

    testing::internal::CaptureStdout();
    pop_game_handler();
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log,
              LOG + "timer expiration\n" + LOG + "timer expiration\n" + LOG + "timers filtered\n");
    ASSERT_EQ(timers_list.size, 1u);
    EXPECT_EQ(timer_at(0)->data, &menu_thing);
    // The door stays where the timer left it.
    EXPECT_EQ(door.stage, DOOR_HALF_CLOSED);
    EXPECT_EQ(door.motion, DMOTION_OPENING);

    // No timer belongs to GHANDLER_MAZE, so the filter removes nothing and logs only its closing
    // line.
    testing::internal::CaptureStdout();
    timers_flush_filtered(GHANDLER_MAZE);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), LOG + "timers filtered\n");
    testing::internal::CaptureStdout();
    timers_flush();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              LOG + "timer expiration\n" + LOG + "timers flushed\n");
    EXPECT_EQ(timers_list.head, nullptr);
    EXPECT_EQ(timers_list.size, 0u);
}
