// Input state: the record of an event as it is taken, key tests with exact
// modifiers that take the press handed to the screen, mouse boxes in
// logical units, the button mask and the flushes.
#include <gtest/gtest.h>

#include <string>

#include "IO.h"
#include "core.h"
#include "fake_clock.h"
#include "gfx.h"
#include "sdl_input.h"

namespace {

class Input : public testing::Test {
  protected:
    FakeClock clock;
    int32_t saved_scale = video_options.scale;

    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        ASSERT_NE(SDL_SetVideoMode(320, 200, 8, 0), nullptr) << SDL_GetError();
        // Some libraries queue window events of their own when the mode is
        // set (SDL 2.32 under sdl12-compat: focus lost and gained, again and
        // again); each test takes only the events it queues itself.
        test_drain_events();
        IO_init();
    }
    void TearDown() override {
        IO_reset();
        video_options.scale = saved_scale;
        mouse = mouse_status{};
        SDL_Quit();
    }

    // The record a screen is handed: the pass's press.
    IO_input handed = {};

    // `event` queued, taken as the main loop takes it, and handed on.
    static IO_input take(SDL_Event event) {
        SDL_PushEvent(&event);
        IO_input input = {};
        EXPECT_TRUE(IO_input_take(&input));
        IO_input_deliver(&input);
        return input;
    }
    // A new pass's key press, handed to the screen.
    void press(SDLKey key, SDLMod mod) {
        handed = take(test_key_event(SDL_KEYDOWN, key, mod));
    }
    void button(int number, int x, int y) {
        handed = take(test_button_event(SDL_MOUSEBUTTONDOWN, number, x, y));
    }
    static IO_input move(int x, int y, Uint8 held = 0) {
        return take(test_motion_event(x, y, held));
    }
};

} // namespace

TEST_F(Input, TheRecordHoldsWhatTheEventSaidWithThePositionInLogicalUnits) {
    video_options.scale = 3;
    IO_input input = take(test_key_event(SDL_KEYDOWN, SDLK_KP5, KMOD_LSHIFT));
    EXPECT_EQ(input.type, SDL_KEYDOWN);
    EXPECT_EQ(input.key, SDLK_KP5);
    EXPECT_EQ(input.mod, KMOD_LSHIFT);
    EXPECT_EQ(input.ticks, fake_clock_now());

    input = take(test_button_event(SDL_MOUSEBUTTONDOWN, 2, 734, 599));
    EXPECT_EQ(input.button, 2);
    EXPECT_EQ(input.x, 734);
    EXPECT_EQ(input.y, 599);
    EXPECT_EQ(input.logical_x, 244);
    EXPECT_EQ(input.logical_y, 199);

    input = take(test_motion_event(2, 5, SDL_BUTTON(3)));
    EXPECT_EQ(input.held, SDL_BUTTON(3));
    EXPECT_EQ(input.logical_x, 0);
    EXPECT_EQ(input.logical_y, 1);

    input = take(test_active_event(0, SDL_APPACTIVE));
    EXPECT_EQ(input.gain, 0);
    EXPECT_EQ(input.state, SDL_APPACTIVE);
    EXPECT_FALSE(IO_input_take(&input)) << "nothing left";
}

TEST_F(Input, KeyTestNeedsTheExactModifierState) {
    struct Case {
        SDLMod held, asked;
        bool expected;
    };
    const Case cases[] = {
        {KMOD_NONE, KMOD_NONE, true},
        {KMOD_NUM, KMOD_NONE, false}, // Num Lock on is a modifier state too
        {KMOD_CAPS, KMOD_NONE, false},
        {KMOD_LSHIFT, KMOD_NONE, false},
        {KMOD_LSHIFT, KMOD_LSHIFT, true},
        {KMOD_LSHIFT, (SDLMod)KMOD_SHIFT, false}, // either shift is not the left one alone
        {(SDLMod)(KMOD_LCTRL | KMOD_NUM), KMOD_LCTRL, false},
    };
    for (const Case &c : cases) {
        press(SDLK_ESCAPE, c.held);
        testing::internal::CaptureStdout();
        EXPECT_EQ(IO_keymod_pressed(&handed, SDLK_ESCAPE, c.asked), c.expected)
            << "held " << c.held << " asked " << c.asked;
        std::string trace = testing::internal::GetCapturedStdout();
        EXPECT_EQ(trace.empty(), !c.expected) << trace;
        // A refused test leaves the press for the next test of the pass.
        EXPECT_EQ(IO_keymod_pressed(&handed, SDLK_ESCAPE, c.held), !c.expected);
    }
}

TEST_F(Input, APressAnswersOneTestAndPrintsItsTrace) {
    press(SDLK_F12, KMOD_NONE);
    EXPECT_EQ(current_key, SDLK_UNKNOWN);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(IO_keymod_pressed(&handed, SDLK_F11, KMOD_NONE)) << "another key";
    EXPECT_TRUE(IO_keymod_pressed(&handed, SDLK_F12, KMOD_NONE));
    EXPECT_FALSE(IO_keymod_pressed(&handed, SDLK_F12, KMOD_NONE));
    EXPECT_FALSE(IO_key_pressed(&handed, SDLK_F12));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "key (293, 0) = (1, 0)\n");
    EXPECT_EQ(current_key, SDLK_F12);

    press(SDLK_KP5, KMOD_LSHIFT);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(IO_keymod_pressed(&handed, SDLK_KP5, KMOD_LSHIFT));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "key (261, 1) = (1, 1)\n");

    // The plain key test ignores modifiers, takes the press too and prints
    // nothing.
    press(SDLK_RETURN, KMOD_NUM);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(IO_key_pressed(&handed, SDLK_RETURN));
    EXPECT_FALSE(IO_key_pressed(&handed, SDLK_RETURN));
    EXPECT_FALSE(IO_keymod_pressed(&handed, SDLK_RETURN, KMOD_NUM));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(current_key, SDLK_RETURN);

    // The release event forgets which key was taken.
    take(test_key_event(SDL_KEYUP, SDLK_RETURN, KMOD_NUM));
    EXPECT_EQ(current_key, SDLK_UNKNOWN);
}

// The screen answers from the record it was handed: a release or a move
// after the press changes the input state, not that record. No record
// answers no test.
TEST_F(Input, TheHandedPressOutlastsItsReleaseAndLaterMoves) {
    press(SDLK_KP5, KMOD_NONE);
    take(test_key_event(SDL_KEYUP, SDLK_KP5, KMOD_NONE));
    move(40, 40);
    EXPECT_TRUE(IO_key_pressed(&handed, SDLK_KP5)) << "a quick tap counts";

    button(1, 30, 30);
    take(test_button_event(SDL_MOUSEBUTTONUP, 1, 30, 30));
    move(31, 31, 0);
    EXPECT_EQ(mouse.buttons, 0);
    EXPECT_TRUE(IO_mouse_clicked_in_box(&handed, 1, 25, 25, 10, 10)) << "a quick click counts";

    EXPECT_FALSE(IO_key_pressed(NULL, SDLK_KP5));
    EXPECT_FALSE(IO_keymod_pressed(NULL, SDLK_KP5, KMOD_NONE));
    EXPECT_FALSE(IO_mouse_clicked(NULL, 1));
    EXPECT_FALSE(IO_mouse_click_in_box(NULL, 0, 0, 320, 200));
}

// The game reads SDL's key-state table only through SDL, and never writes
// it: SDL 1.2 drops a key event that the table says changes nothing.
TEST_F(Input, NothingWritesSDLsKeyStateTable) {
    Uint8 *table = SDL_GetKeyState(NULL);
    table[SDLK_KP5] = 1; // as SDL leaves it at the press
    press(SDLK_KP5, KMOD_NONE);
    EXPECT_TRUE(IO_keymod_pressed(&handed, SDLK_KP5, KMOD_NONE));
    IO_key_reset();
    IO_key_init();
    EXPECT_EQ(table[SDLK_KP5], 1);
    table[SDLK_KP5] = 0;
}

TEST_F(Input, ModifierTestIsAnyBitAndTakesNothing) {
    press(SDLK_a, (SDLMod)(KMOD_LCTRL | KMOD_NUM));
    EXPECT_TRUE(IO_mod_pressed((SDLMod)KMOD_CTRL));
    EXPECT_TRUE(IO_mod_pressed((SDLMod)KMOD_CTRL));
    EXPECT_FALSE(IO_mod_pressed((SDLMod)KMOD_SHIFT));
    generic_key odd = {KMOD_CTRL, (generic_key_types)7};
    EXPECT_EQ(IO_genkey_pressed(&handed, odd), 0);
    EXPECT_TRUE(IO_key_pressed(&handed, SDLK_a));
}

TEST_F(Input, KeyResetForgetsTheModifiers) {
    press(SDLK_KP8, KMOD_NUM);
    IO_key_reset();
    EXPECT_EQ(mods, KMOD_NONE);
    EXPECT_FALSE(IO_mod_pressed(KMOD_NUM));
    IO_key_init();
}

TEST_F(Input, BoxesAreLogicalUnitsTimesTheScale) {
    video_options.scale = 2;
    // MENU_PLAY_BOX at scale 2 covers window pixels 490..511 by 88..113.
    struct Case {
        int x, y;
        bool inside;
    };
    const Case cases[] = {
        {490, 88, true},  {511, 113, true}, {512, 88, false},
        {489, 88, false}, {490, 87, false}, {490, 114, false},
    };
    for (const Case &c : cases) {
        button(1, c.x, c.y);
        EXPECT_EQ(IO_mouse_click_in_box(&handed, 245, 44, 11, 13), c.inside) << c.x << "," << c.y;
        EXPECT_EQ(IO_mouse_clicked_in_box(&handed, 1, 245, 44, 11, 13), c.inside)
            << c.x << "," << c.y;
        move(c.x, c.y);
        EXPECT_EQ(IO_mouse_in_box(245, 44, 11, 13), c.inside) << c.x << "," << c.y;
    }
    video_options.scale = 1;
    button(1, 250, 50);
    EXPECT_TRUE(IO_mouse_click_in_box(&handed, 245, 44, 11, 13));
    EXPECT_FALSE(IO_mouse_clicked_in_box(&handed, 4, 245, 44, 11, 13)); // left pressed, right asked
}

TEST_F(Input, NoPressYetHitsNoBox) {
    EXPECT_EQ(mouse.button_x, -1);
    EXPECT_EQ(mouse.button_y, -1);
    EXPECT_EQ(mouse.old_buttons, 0);
    EXPECT_FALSE(IO_mouse_click_in_box(&handed, 0, 0, 320, 200));
    mouse.buttons = 1; // even with a button reported held since start-up
    EXPECT_FALSE(IO_mouse_clicked_in_box(&handed, 1, 0, 0, 320, 200));
    // A key press is no click either.
    press(SDLK_KP5, KMOD_NONE);
    EXPECT_FALSE(IO_mouse_clicked_in_box(&handed, 1, 0, 0, 320, 200));
}

TEST_F(Input, ButtonsAreABitMask) {
    EXPECT_FALSE(IO_mouse_clicked(&handed, 0));
    button(1, 10, 10);
    EXPECT_TRUE(IO_mouse_clicked(&handed, 1));
    EXPECT_FALSE(IO_mouse_clicked(&handed, 2 | 4));
    EXPECT_FALSE(IO_mouse_clicked(&handed, 0));
    button(3, 20, 30);
    EXPECT_EQ(mouse.buttons, 1 | 4);
    EXPECT_EQ(mouse.old_buttons, 1);
    EXPECT_EQ(mouse.button_x, 20);
    EXPECT_EQ(mouse.button_y, 30);
    EXPECT_TRUE(IO_mouse_clicked(&handed, 4));
    EXPECT_FALSE(IO_mouse_clicked(&handed, 1)) << "the press handled is the right button's";
    // Releasing the right button releases them all.
    take(test_button_event(SDL_MOUSEBUTTONUP, 3, 20, 30));
    EXPECT_EQ(mouse.buttons, 0);
    EXPECT_EQ(mouse.old_buttons, 1 | 4);
    // A press taken answers no button test.
    handed.taken = 1;
    EXPECT_FALSE(IO_mouse_clicked(&handed, 1 | 2 | 4));

    // The wheel keeps its bits; a number beyond eight sets none but still
    // moves the press.
    button(4, 1, 1);
    button(5, 1, 1);
    EXPECT_EQ(mouse.buttons, 8 | 16);
    button(8, 1, 1);
    EXPECT_EQ(mouse.buttons, 8 | 16 | 128);
    EXPECT_TRUE(IO_mouse_clicked(&handed, 128));
    IO_mouse_buttons_release();
    for (int number : {9, 32, 200}) {
        button(number, 7, 9);
        EXPECT_EQ(mouse.buttons, 0) << number;
        EXPECT_EQ(mouse.button_x, 7);
        EXPECT_FALSE(IO_mouse_clicked(&handed, 0xff)) << number;
    }
}

TEST_F(Input, MotionTakesPositionAndHeldButtonsFromTheEvent) {
    button(1, 5, 5);
    const IO_input motion = move(40, 50, SDL_BUTTON(1));
    EXPECT_EQ(mouse.buttons, 1);
    EXPECT_TRUE(IO_mouse_has_moved());
    EXPECT_EQ(mouse.x, 40);
    EXPECT_EQ(mouse.y, 50);
    EXPECT_EQ(mouse.button_x, 5); // the press stays where it was
    EXPECT_FALSE(IO_mouse_clicked(&motion, 1)) << "a held button is no new press";

    move(40, 50, SDL_BUTTON(3));
    EXPECT_EQ(mouse.buttons, 4);
    EXPECT_FALSE(IO_mouse_has_moved());
    EXPECT_EQ(mouse.old_x, 40);
}

TEST_F(Input, FlushDropsQueuedAndHeldInput) {
    button(1, 3, 3);
    test_press_key(SDLK_KP5);
    test_press_button(1, 3, 3);
    test_move_mouse(9, 9);
    IO_input held = {};
    held.type = SDL_KEYDOWN;
    IO_input_hold(&held);
    uint32_t before = fake_clock_now();
    IO_flush();
    EXPECT_GE(fake_clock_now() - before, 300u);
    EXPECT_EQ(SDL_PollEvent(NULL), 0);
    EXPECT_EQ(IO_input_first(), nullptr);
    EXPECT_EQ(mouse.buttons, 0);
    EXPECT_EQ(mouse.button_x, -1);

    // A window close and an activation change survive the flush, in order.
    test_press_key(SDLK_KP5);
    test_push_active(0, SDL_APPACTIVE);
    test_push_quit();
    test_move_mouse(4, 4);
    IO_flush();
    SDL_Event kept = {};
    ASSERT_EQ(SDL_PollEvent(&kept), 1);
    EXPECT_EQ(kept.type, SDL_ACTIVEEVENT);
    ASSERT_EQ(SDL_PollEvent(&kept), 1);
    EXPECT_EQ(kept.type, SDL_QUIT);
    EXPECT_EQ(SDL_PollEvent(NULL), 0);

    // A screen's entry flush, likewise.
    IO_input_hold(&held);
    test_press_key(SDLK_KP5);
    test_push_quit();
    IO_flush_events();
    EXPECT_EQ(IO_input_first(), nullptr);
    ASSERT_EQ(SDL_PollEvent(&kept), 1);
    EXPECT_EQ(kept.type, SDL_QUIT);
    EXPECT_EQ(SDL_PollEvent(NULL), 0);
}
