// The frame-rate regulator against a clock the test drives: due moments
// from one reference time, late passes restarting the count, the bounds.
#include <gtest/gtest.h>

#include "fake_clock.h"
#include "gfx.h"

namespace {

// A regulator started at 1000 ms on the test's clock.
class FrameRate : public testing::Test {
  protected:
    FakeClock clock{1000};
    FPS_manager manager;

    void SetUp() override {
        init_framerate(&manager);
    }
    void restart_at(uint32_t now) {
        fake_clock_start(now);
        init_framerate(&manager);
    }
};

} // namespace

TEST_F(FrameRate, PassesEndOnMultiplesOfThePassLength) {
    struct Case {
        int rate;
        uint32_t pass;    // the k-th pass
        uint32_t ends_at; // after lastticks
    };
    const Case cases[] = {
        {20, 1, 50},   {20, 7, 350},  {20, 20, 1000}, {30, 1, 33},  {30, 2, 66},
        {30, 29, 966}, {30, 30, 999}, {200, 3, 15},   {1, 1, 1000},
    };
    for (const Case &c : cases) {
        restart_at(5000);
        ASSERT_EQ(set_framerate(&manager, c.rate), 0);
        for (uint32_t k = 1; k <= c.pass; k++) {
            framerate_delay(&manager);
        }
        EXPECT_EQ(fake_clock_now(), 5000 + c.ends_at) << c.rate << " pass " << c.pass;
        EXPECT_EQ(fake_clock_delay_calls(), c.pass);
        EXPECT_EQ(manager.framecount, c.pass);
        EXPECT_EQ(manager.lastticks, 5000u);
    }
}

TEST_F(FrameRate, StartsAtThirtyFromTheMomentOfInit) {
    restart_at(777);
    EXPECT_EQ(manager.rate, 30u);
    EXPECT_EQ(get_framerate(&manager), 30);
    EXPECT_FLOAT_EQ(manager.rateticks, 1000.0f / 30.0f);
    EXPECT_EQ(manager.lastticks, 777u);
    EXPECT_EQ(manager.framecount, 0u);
}

TEST_F(FrameRate, ALatePassDoesNotSleepAndTheNextCountFromItsEnd) {
    set_framerate(&manager, 20);
    framerate_delay(&manager); // ends at 1050
    fake_clock_advance(30);    // the pass takes 30 ms: still in time
    framerate_delay(&manager);
    EXPECT_EQ(fake_clock_now(), 1100u);

    fake_clock_advance(120); // 1220, past 1150
    uint32_t calls = fake_clock_delay_calls();
    framerate_delay(&manager);
    EXPECT_EQ(fake_clock_delay_calls(), calls);
    EXPECT_EQ(manager.framecount, 0u);
    EXPECT_EQ(manager.lastticks, 1220u);
    framerate_delay(&manager);
    EXPECT_EQ(fake_clock_now(), 1270u);

    // Exactly due is not late: a zero-length sleep.
    fake_clock_advance(50);
    framerate_delay(&manager);
    EXPECT_EQ(fake_clock_now(), 1320u);
    EXPECT_EQ(manager.framecount, 2u);
}

TEST_F(FrameRate, SetRateKeepsTheReferenceTime) {
    framerate_delay(&manager); // 1033
    framerate_delay(&manager); // 1066
    ASSERT_EQ(set_framerate(&manager, 10), 0);
    EXPECT_EQ(manager.framecount, 0u);
    EXPECT_EQ(manager.lastticks, 1000u);
    framerate_delay(&manager);
    EXPECT_EQ(fake_clock_now(), 1100u);

    // A new pass length whose first moment has gone by restarts at once.
    ASSERT_EQ(set_framerate(&manager, 200), 0);
    EXPECT_FLOAT_EQ(manager.rateticks, 5.0f);
    framerate_delay(&manager);
    EXPECT_EQ(fake_clock_now(), 1100u);
    EXPECT_EQ(manager.lastticks, 1100u);
    EXPECT_EQ(manager.framecount, 0u);
}

TEST_F(FrameRate, RatesOutsideOneToTwoHundredChangeNothing) {
    framerate_delay(&manager);
    const FPS_manager before = manager;
    for (int rate : {0, -1, -200, 201, 100000}) {
        EXPECT_EQ(set_framerate(&manager, rate), -1) << rate;
        EXPECT_EQ(manager.framecount, before.framecount) << rate;
        EXPECT_EQ(manager.rate, before.rate) << rate;
        EXPECT_EQ(manager.rateticks, before.rateticks) << rate;
        EXPECT_EQ(manager.lastticks, before.lastticks) << rate;
    }
    EXPECT_EQ(set_framerate(&manager, 1), 0);
    EXPECT_EQ(get_framerate(&manager), 1);
}
