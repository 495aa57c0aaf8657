// Events as the window system delivers them: from inside SDL's pump, at
// any moment, with a key's or a button's release often in the same pump as
// its press. A window close and an iconify are kept through every flush
// and wait, and a quick tap or click counts once.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "IO.h"
#include "core.h"
#include "death.h"
#include "fade.h"
#include "fake_clock.h"
#include "game.h"
#include "gfx.h"
#include "intro.h"
#include "menu.h"
#include "scratch.h"
#include "sdl_input.h"
#include "session.h"
#include "stack_setup.h"
#include "wait.h"
#include "window.h"
#include "window_system.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Whether SDL's own calls reach the test's pump; an SDL that pumps past its
// exported SDL_PumpEvents cannot be driven this way.
bool pump_reached() {
    window_system_clear();
    SDL_PollEvent(NULL);
    return window_system_pumps() > 0;
}

// The window events left in the queue, in order ("quit", "gain 0" and so
// on); the rest is dropped.
std::vector<std::string> queued_window_events() {
    std::vector<std::string> seen;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) {
            seen.push_back("quit");
        } else if (event.type == SDL_ACTIVEEVENT) {
            seen.push_back("gain " + std::to_string(event.active.gain));
        }
    }
    return seen;
}

using Events = std::vector<std::string>;

int count_of(const std::string &text, const std::string &part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        count++;
    }
    return count;
}

class Pumped : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (!pump_reached()) {
            GTEST_SKIP() << "SDL pumps without its exported SDL_PumpEvents";
        }
        window_system_clear();
    }
    void TearDown() override {
        window_system_clear();
        WindowTest::TearDown();
    }
    // `action` once the fake clock is `offset` ms on, or now for 0.
    static void at(uint32_t offset, const std::function<void()> &action) {
        if (offset == 0) {
            action();
        } else {
            fake_clock_at(fake_clock_now() + offset, action);
        }
    }
};

using PumpedDeath = Pumped;

void iconify_and_close() {
    window_system_hold_activation(0, SDL_APPACTIVE);
    window_system_hold_close();
}

} // namespace

TEST_F(Pumped, AnIconifyAndACloseArrivingDuringAFlushAreKept) {
    struct Flush {
        const char *name;
        std::function<void()> run;
        std::vector<uint32_t> moments; // ms into the flush; 0: before its first pump
    };
    const Flush flushes[] = {
        {"input flush", [] { IO_flush(); }, {0, 50, 150, 250}},
        {"keyboard init", [] { IO_key_init(); }, {0, 50}},
        {"mouse init", [] { IO_mouse_init(); }, {0, 50}},
        {"keyboard and mouse reset",
         [] {
             IO_mouse_reset();
             IO_key_reset();
             IO_key_init();
             IO_mouse_init();
         },
         {0}},
        {"a screen's entry flush", [] { IO_flush_events(); }, {0}},
        {"the flush of a wait cut short by a key",
         [] {
             window_system_hold_key_tap(SDLK_SPACE);
             EXPECT_TRUE(IO_wait_until_event_or_time(1000));
         },
         {30, 100, 200}},
    };
    for (const Flush &flush : flushes) {
        for (uint32_t moment : flush.moments) {
            const std::string label = std::string(flush.name) + " at " + std::to_string(moment);
            SDL_Event ignored;
            while (SDL_PollEvent(&ignored)) {
            }
            bool arrived = false;
            at(moment, [&] {
                iconify_and_close();
                // Input that comes with them is the flush's to drop.
                window_system_hold_key_tap(SDLK_KP5);
                arrived = true;
            });
            CaptureStdout();
            flush.run();
            GetCapturedStdout();
            ASSERT_TRUE(arrived) << label;
            EXPECT_EQ(queued_window_events(), (Events{"gain 0", "quit"})) << label;
        }
    }
}

TEST_F(Pumped, AnIconifyPumpedBeforeTheKeyThatCutsAWaitShortIsKept) {
    window_system_hold_activation(0, SDL_APPACTIVE);
    window_system_hold_key_tap(SDLK_SPACE);
    window_system_hold_activation(1, SDL_APPMOUSEFOCUS);
    CaptureStdout();
    EXPECT_TRUE(IO_wait_until_event_or_time(5000));
    GetCapturedStdout();
    // The wait took the iconify; the one who reads next sees it first.
    EXPECT_EQ(queued_window_events(), (Events{"gain 0", "gain 1"}));
}

// A wait does not count the time iconified. A fade follows the clock, so
// it does not go on while iconified and ends as soon as the window is back.
TEST_F(Pumped, AnIconifyDuringAWaitOrAFadeHoldsItUntilTheWindowIsBack) {
    struct Case {
        const char *name;
        std::function<bool()> run;
        uint32_t earliest, latest;
    };
    const Case cases[] = {
        {"wait", [] { return IO_wait_until_event_or_time(1000); }, 4000, 4010},
        {"fade in", [] { return gfx_fade_in(500); }, 3100, 3130},
        {"fade out", [] { return gfx_fade_out(500); }, 3100, 3130},
    };
    for (const Case &c : cases) {
        const uint32_t start = fake_clock_now();
        at(100, [] { window_system_hold_activation(0, SDL_APPACTIVE); });
        at(3100, [] { window_system_hold_activation(1, SDL_APPACTIVE); });
        EXPECT_FALSE(c.run()) << c.name;
        const uint32_t took = fake_clock_now() - start;
        EXPECT_GE(took, c.earliest) << c.name;
        EXPECT_LE(took, c.latest) << c.name;
    }
}

TEST_F(Pumped, AQuickScreenshotTapDuringAWaitTakesAPictureAndTheWaitGoesOn) {
    at(200, [] { window_system_hold_key_tap(SDLK_F12); });
    at(400, [] {
        window_system_hold_key_tap(SDLK_F12);
        window_system_hold_key_tap(SDLK_F12);
    });
    const uint32_t start = fake_clock_now();
    CaptureStdout();
    EXPECT_FALSE(IO_wait_until_event_or_time(1000));
    std::string out = GetCapturedStdout();
    EXPECT_EQ(fake_clock_now() - start, 1000u);
    EXPECT_EQ(count_of(out, "screenshot saved"), 3) << out;
    EXPECT_EQ(count_of(out, "aborted"), 0) << out;
}

TEST_F(PumpedDeath, ACloseDuringAWaitOrAFadeEndsWithStatusZero) {
    struct Case {
        const char *name;
        std::function<void()> run;
        uint32_t moment;
        bool iconified; // from 100 ms on: a paused wait never runs out
    };
    const Case cases[] = {
        {"wait", [] { IO_wait_until_event_or_time(5000); }, 700, false},
        {"fade in", [] { gfx_fade_in(500); }, 200, false},
        {"fade out", [] { gfx_fade_out(500); }, 300, false},
        {"iconified wait", [] { IO_wait_until_event_or_time(5000); }, 9000, true},
        {"iconified fade", [] { gfx_fade_in(500); }, 9000, true},
    };
    for (const Case &c : cases) {
        EXPECT_EXIT_WITH_OUTPUT(
            {
                core_lock_dir = scratch.path().c_str();
                test_set_stack({GHANDLER_ROOT});
                if (c.iconified) {
                    at(100, [] { window_system_hold_activation(0, SDL_APPACTIVE); });
                }
                at(c.moment, [] { window_system_hold_close(); });
                c.run();
                fprintf(stderr, "the wait went on\n");
                _exit(3);
            },
            0, "")
            << c.name;
    }
}

// ------------------------------------------------------- the real screens

namespace {

class PumpedSession : public SessionTest {
  protected:
    void SetUp() override {
        SessionTest::SetUp();
        if (!pump_reached()) {
            GTEST_SKIP() << "SDL pumps without its exported SDL_PumpEvents";
        }
        window_system_clear();
    }
    void TearDown() override {
        window_system_clear();
        SessionTest::TearDown();
    }
    // A click at logical (x, y) whose press and release come in one pump.
    void quick_click(int x, int y) {
        const int s = video_options.scale;
        window_system_hold_click(1, x * s + s / 2, y * s + s / 2);
        passes(1);
    }
    void quick_tap(SDLKey key) {
        window_system_hold_key_tap(key);
        passes(1);
    }
};

} // namespace

TEST_F(PumpedSession, QuickTapsAndClicksCountOnceEach) {
    struct Case {
        const char *name;
        std::function<void()> act;
        int32_t x, y;
        character_facing facing;
    };
    const Case cases[] = {
        {"keypad 5 tap", [this] { quick_tap(SDLK_KP5); }, 1, 9, CFACING_NORTH},
        {"keypad 4 tap", [this] { quick_tap(SDLK_KP4); }, 1, 10, CFACING_WEST},
        {"click on the forward arrow", [this] { quick_click(275, 135); }, 1, 9, CFACING_NORTH},
        {"click on the right-turn arrow", [this] { quick_click(304, 135); }, 1, 10, CFACING_EAST},
        {"click and a move in one pump",
         [this] {
             window_system_hold_click(1, 275, 135);
             window_system_hold_motion(278, 137);
             passes(1);
         },
         1, 9, CFACING_NORTH},
        {"tap and a move in one pump",
         [this] {
             window_system_hold_key_tap(SDLK_KP2);
             window_system_hold_motion(20, 20);
             passes(1);
         },
         1, 11, CFACING_NORTH},
        // Every press counts, one pass each.
        {"two quick taps in one pump",
         [this] {
             window_system_hold_key_tap(SDLK_KP4);
             window_system_hold_key_tap(SDLK_KP4);
             passes(2);
         },
         1, 10, CFACING_SOUTH},
        {"a tap and a click in one pump",
         [this] {
             window_system_hold_key_tap(SDLK_KP5);
             window_system_hold_click(1, 304, 135);
             passes(2);
         },
         1, 9, CFACING_EAST},
        {"tap with Shift held around it",
         [this] {
             window_system_hold_key(SDL_KEYDOWN, SDLK_LSHIFT, KMOD_LSHIFT);
             window_system_hold_key_tap(SDLK_KP5, KMOD_LSHIFT);
             window_system_hold_key(SDL_KEYUP, SDLK_LSHIFT, KMOD_NONE);
             passes(1);
         },
         1, 10, CFACING_NORTH},
    };
    for (const Case &c : cases) {
        start_game();
        c.act();
        EXPECT_EQ(team.position.x, c.x) << c.name;
        EXPECT_EQ(team.position.y, c.y) << c.name;
        EXPECT_EQ(team.position.facing, c.facing) << c.name;
        // Once: the next passes bring nothing new.
        passes(4);
        EXPECT_EQ(team.position.x, c.x) << c.name;
        EXPECT_EQ(team.position.y, c.y) << c.name;
        EXPECT_EQ(mouse.buttons, 0) << c.name;
        press(SDLK_ESCAPE);
        ASSERT_EQ(get_current_game_handler(), GHANDLER_MENU) << c.name;
    }
}

TEST_F(PumpedSession, AQuickReturnOrClickOnPlayStartsTheGame) {
    for (int by_click = 0; by_click < 2; by_click++) {
        if (by_click) {
            quick_click(MENU_PLAY_BOX_X + 2, MENU_PLAY_BOX_Y + 2);
        } else {
            quick_tap(SDLK_RETURN);
        }
        ASSERT_EQ(get_current_game_handler(), GHANDLER_MAZE) << by_click;
        passes(3);
        press(SDLK_ESCAPE);
        ASSERT_EQ(get_current_game_handler(), GHANDLER_MENU) << by_click;
    }
}

TEST_F(PumpedSession, FourQuickScreenshotTapsGiveFourPictures) {
    // Each tap in a pass of its own, then four in one pump.
    for (int i = 0; i < 4; i++) {
        quick_tap(SDLK_F12);
    }
    EXPECT_EQ(count_of(out, "screenshot saved"), 4) << out;
    for (int i = 0; i < 4; i++) {
        window_system_hold_key_tap(SDLK_F12);
    }
    passes(1);
    EXPECT_EQ(count_of(out, "screenshot saved"), 8) << out;
    EXPECT_TRUE(path_exists(scratch.file("saves/screenshot7.bmp")));
    EXPECT_EQ(get_current_game_handler(), GHANDLER_MENU);
}

TEST_F(PumpedSession, AHeldKeyOrButtonActsOnce) {
    start_game();
    window_system_hold_key(SDL_KEYDOWN, SDLK_KP4);
    passes(1);
    for (int i = 0; i < 3; i++) {
        window_system_hold_motion(10 + i, 10);
        passes(1);
    }
    window_system_hold_key(SDL_KEYUP, SDLK_KP4);
    passes(2);
    EXPECT_EQ(team.position.facing, CFACING_WEST);

    window_system_hold_button(SDL_MOUSEBUTTONDOWN, 1, 304, 135);
    passes(1);
    for (int i = 0; i < 3; i++) {
        window_system_hold_motion(305 + i, 135, SDL_BUTTON(1));
        passes(1);
    }
    window_system_hold_button(SDL_MOUSEBUTTONUP, 1, 308, 135);
    passes(2);
    EXPECT_EQ(team.position.facing, CFACING_NORTH);
    EXPECT_EQ(team.position.x, 1);
    EXPECT_EQ(team.position.y, 10);
    EXPECT_EQ(mouse.buttons, 0);
}

// ------------------------------------------- chords, bursts and modifiers

namespace {

using Pumps = std::vector<std::vector<SDL_Event>>;

SDL_Event key_down(SDLKey key, SDLMod mod = KMOD_NONE) {
    return test_key_event(SDL_KEYDOWN, key, mod);
}

SDL_Event key_up(SDLKey key, SDLMod mod = KMOD_NONE) {
    return test_key_event(SDL_KEYUP, key, mod);
}

// The ways a window system splits a chord over its pumps. A modifier's
// own press carries the modifiers from before it, its release those after
// it; the key between carries the modifier.
struct Split {
    const char *name;
    Pumps (*pumps)(SDL_Event first_down, SDL_Event second_down, SDL_Event first_up,
                   SDL_Event second_up);
};

const Split splits[] = {
    {"all in one pump",
     [](SDL_Event a, SDL_Event b, SDL_Event c, SDL_Event d) {
         return Pumps{{a, b, c, d}};
     }},
    {"pressed in one pump, released in the next",
     [](SDL_Event a, SDL_Event b, SDL_Event c, SDL_Event d) {
         return Pumps{{a, b}, {c, d}};
     }},
    {"each in a pass of its own",
     [](SDL_Event a, SDL_Event b, SDL_Event c, SDL_Event d) {
         return Pumps{{a}, {b}, {c}, {d}};
     }},
    {"the first let go first, each in a pass of its own",
     [](SDL_Event a, SDL_Event b, SDL_Event c, SDL_Event d) {
         return Pumps{{a}, {b}, {d}, {c}};
     }},
};

// `key` pressed while Shift is held, split as `split` says.
Pumps with_shift(const Split &split, SDLKey key) {
    return split.pumps(key_down(SDLK_LSHIFT), key_down(key, KMOD_LSHIFT), key_up(key, KMOD_LSHIFT),
                       key_up(SDLK_LSHIFT));
}

// The keys the trace lines say were taken, in order.
std::vector<int> keys_taken(const std::string &out) {
    std::vector<int> taken;
    const std::string mark = "key (";
    for (size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at + 1)) {
        taken.push_back(std::stoi(out.substr(at + mark.size())));
    }
    return taken;
}

class Chords : public PumpedSession {
  protected:
    // Each pump's events, then a pass; then passes enough for what is
    // left to be handed on.
    void deliver(const Pumps &pumps) {
        for (const std::vector<SDL_Event> &pump : pumps) {
            for (const SDL_Event &event : pump) {
                window_system_hold(event);
            }
            passes(1);
        }
        passes(4);
    }
};

using ChordsDeath = Chords;

} // namespace

TEST_F(Chords, ShiftHeldAroundEscapeInTheMenuDoesNothingAndTheCreditsLastTheirTime) {
    for (const Split &split : splits) {
        SCOPED_TRACE(split.name);
        test_set_stack({GHANDLER_ROOT, GHANDLER_MENU});
        out.clear();
        deliver(with_shift(split, SDLK_ESCAPE));
        ASSERT_EQ(get_current_game_handler(), GHANDLER_MENU) << out;
        EXPECT_EQ(keys_taken(out), std::vector<int>{});

        // The refused press is gone: the next Escape quits, and nothing is
        // left to cut the credits short.
        window_system_hold_key_tap(SDLK_ESCAPE);
        passes(1);
        ASSERT_EQ(get_current_game_handler(), GHANDLER_ROOT);
        const uint32_t start = fake_clock_now();
        CaptureStdout();
        push_game_handler(GHANDLER_CREDITS);
        credits_display();
        pop_game_handler();
        std::string credits = GetCapturedStdout();
        EXPECT_GE(fake_clock_now() - start, 6500u);
        EXPECT_EQ(count_of(credits, "aborted"), 0) << credits;
    }
}

TEST_F(Chords, ShiftHeldAroundAKeyInTheMazeDoesNothing) {
    const SDLKey keys[] = {SDLK_KP5, SDLK_KP2, SDLK_KP1, SDLK_KP3, SDLK_KP4, SDLK_KP6, SDLK_ESCAPE};
    for (const Split &split : splits) {
        for (SDLKey key : keys) {
            SCOPED_TRACE(std::string(split.name) + ", " + SDL_GetKeyName(key));
            start_game();
            const bool alternate = draw_alternate;
            deliver(with_shift(split, key));
            EXPECT_EQ(get_current_game_handler(), GHANDLER_MAZE);
            EXPECT_EQ(team.position.x, 1);
            EXPECT_EQ(team.position.y, 10);
            EXPECT_EQ(team.position.facing, CFACING_NORTH);
            EXPECT_EQ(draw_alternate, alternate);
            EXPECT_EQ(keys_taken(out), std::vector<int>{}) << out;
            press(SDLK_ESCAPE);
            ASSERT_EQ(get_current_game_handler(), GHANDLER_MENU);
        }
    }
}

TEST_F(Chords, TwoKeysPressedTogetherActOnceEachInTheOrderPressed) {
    struct Order {
        SDLKey first, second;
        int32_t x, y;
        character_facing facing;
    };
    // From (1, 10) facing north: a turn to the west and a step back (east),
    // or a step back (south) and then the turn.
    const Order orders[] = {
        {SDLK_KP4, SDLK_KP2, 2, 10, CFACING_WEST},
        {SDLK_KP2, SDLK_KP4, 1, 11, CFACING_WEST},
    };
    for (const Split &split : splits) {
        for (const Order &o : orders) {
            SCOPED_TRACE(std::string(split.name) + ", " + SDL_GetKeyName(o.first) + " first");
            start_game();
            deliver(split.pumps(key_down(o.first), key_down(o.second), key_up(o.first),
                                key_up(o.second)));
            EXPECT_EQ(keys_taken(out), (std::vector<int>{o.first, o.second})) << out;
            EXPECT_EQ(team.position.x, o.x);
            EXPECT_EQ(team.position.y, o.y);
            EXPECT_EQ(team.position.facing, o.facing);
            press(SDLK_ESCAPE);
            ASSERT_EQ(get_current_game_handler(), GHANDLER_MENU);
        }
    }
}

// Taps of the keypad keys, some with Shift held around them, as a seeded
// draw spreads them over the pumps: every plain tap is taken once, in
// order, and none with Shift.
TEST_F(Chords, ABurstOfTapsOverThePumpsActsOnceEachInOrder) {
    const unsigned seed = 22;
    std::mt19937 draw(seed);
    const SDLKey keypad[] = {SDLK_KP1, SDLK_KP2, SDLK_KP3, SDLK_KP4, SDLK_KP5, SDLK_KP6};
    std::vector<SDL_Event> events;
    std::vector<int> expected;
    for (int tap = 0; tap < 400; tap++) {
        const SDLKey key = keypad[draw() % 6];
        if (draw() % 8 == 0) {
            for (const std::vector<SDL_Event> &pump : with_shift(splits[0], key)) {
                events.insert(events.end(), pump.begin(), pump.end());
            }
        } else {
            events.push_back(key_down(key));
            events.push_back(key_up(key));
            expected.push_back(key);
        }
    }
    start_game();
    // Up to seven events a pump, and pumps with none between.
    for (size_t at = 0; at < events.size();) {
        const size_t count = std::min<size_t>(draw() % 8, events.size() - at);
        for (size_t i = 0; i < count; i++) {
            window_system_hold(events[at + i]);
        }
        at += count;
        passes(1);
    }
    passes((int)expected.size() + 4);
    EXPECT_EQ(keys_taken(out), expected) << "seed " << seed;
    EXPECT_EQ(get_current_game_handler(), GHANDLER_MAZE);
}

// Taps far faster than the passes, more than the game keeps for the
// screens: what does not fit waits in SDL's own queue, and a close that
// comes behind it all still ends the game at once.
const int flood_pumps = 5;
const int flood_taps = 60; // a pump's 120 events fit in SDL's queue

void hold_flood(int pump) {
    for (int tap = 0; tap < flood_taps; tap++) {
        window_system_hold_key_tap((pump + tap) % 2 ? SDLK_KP4 : SDLK_KP6);
    }
}

TEST_F(Chords, TapsBeyondWhatIsHeldWaitTheirTurnAndNoneIsLost) {
    start_game();
    std::vector<int> expected;
    for (int pump = 0; pump < flood_pumps; pump++) {
        hold_flood(pump);
        for (int tap = 0; tap < flood_taps; tap++) {
            expected.push_back((pump + tap) % 2 ? SDLK_KP4 : SDLK_KP6);
        }
        passes(1);
    }
    passes(flood_pumps * flood_taps);
    EXPECT_EQ(keys_taken(out), expected);
}

TEST_F(ChordsDeath, ACloseBehindTapsNotYetHandedOnEndsAtOnce) {
    EXPECT_EXIT_WITH_OUTPUT(
        {
            start_game();
            for (int pump = 0; pump < flood_pumps; pump++) {
                hold_flood(pump);
                passes(1);
            }
            window_system_hold_close();
            passes(1);
            fprintf(stderr, "the close waited\n");
            _exit(3);
        },
        0, "");
}
