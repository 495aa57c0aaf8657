// Input state: key tests with exact modifiers that consume the press,
// mouse boxes in logical units, the button mask, and the flushes.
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
        IO_init();
    }
    void TearDown() override {
        IO_reset();
        video_options.scale = saved_scale;
        mouse = mouse_status{};
        SDL_Quit();
    }

    // The next queued event, as the main loop would take it.
    static SDL_Event next_event() {
        SDL_Event event = {};
        EXPECT_EQ(SDL_PollEvent(&event), 1);
        return event;
    }
    static void press(SDLKey key, SDLMod mod) {
        test_press_key(key, mod);
        SDL_Event event = next_event();
        IO_key_event(&event.key);
    }
    static void button(int number, int x, int y) {
        test_press_button(number, x, y);
        SDL_Event event = next_event();
        IO_mouse_get_button_status(&event.button);
    }
    static void release_buttons() {
        test_release_button(1, 0, 0);
        next_event();
        IO_mouse_buttons_release();
    }
};

} // namespace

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
        EXPECT_EQ(IO_keymod_pressed(SDLK_ESCAPE, c.asked), c.expected)
            << "held " << c.held << " asked " << c.asked;
        std::string trace = testing::internal::GetCapturedStdout();
        EXPECT_EQ(trace.empty(), !c.expected) << trace;
        // A refused test leaves the press for the next one.
        EXPECT_EQ(keys[SDLK_ESCAPE], c.expected ? 0 : 1);
        keys[SDLK_ESCAPE] = 0;
    }
}

TEST_F(Input, APressAnswersOneTestAndPrintsItsTrace) {
    press(SDLK_F12, KMOD_NONE);
    EXPECT_EQ(current_key, SDLK_UNKNOWN);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(IO_keymod_pressed(SDLK_F12, KMOD_NONE));
    EXPECT_FALSE(IO_keymod_pressed(SDLK_F12, KMOD_NONE));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "key (293, 0) = (1, 0)\n");
    EXPECT_EQ(current_key, SDLK_F12);

    press(SDLK_KP5, KMOD_LSHIFT);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(IO_keymod_pressed(SDLK_KP5, KMOD_LSHIFT));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "key (261, 1) = (1, 1)\n");

    // The plain key test ignores modifiers, consumes too and prints nothing.
    press(SDLK_RETURN, KMOD_NUM);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(IO_key_pressed(SDLK_RETURN));
    EXPECT_FALSE(IO_key_pressed(SDLK_RETURN));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(current_key, SDLK_RETURN);

    // The release event forgets which key was taken.
    IO_key_release();
    EXPECT_EQ(current_key, SDLK_UNKNOWN);
}

TEST_F(Input, ModifierTestIsAnyBitAndConsumesNothing) {
    press(SDLK_a, (SDLMod)(KMOD_LCTRL | KMOD_NUM));
    EXPECT_TRUE(IO_mod_pressed((SDLMod)KMOD_CTRL));
    EXPECT_TRUE(IO_mod_pressed((SDLMod)KMOD_CTRL));
    EXPECT_FALSE(IO_mod_pressed((SDLMod)KMOD_SHIFT));
    generic_key odd = {KMOD_CTRL, (generic_key_types)7};
    EXPECT_EQ(IO_genkey_pressed(odd), 0);
    EXPECT_EQ(keys[SDLK_a], 1);
}

TEST_F(Input, KeyResetClearsTheTableAndTheModifiers) {
    press(SDLK_KP8, KMOD_NUM);
    IO_key_reset();
    EXPECT_EQ(mods, KMOD_NONE);
    EXPECT_EQ(keys[SDLK_KP8], 0);
    EXPECT_FALSE(IO_key_pressed(SDLK_KP8));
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
        EXPECT_EQ(IO_mouse_click_in_box(245, 44, 11, 13), c.inside) << c.x << "," << c.y;
        EXPECT_EQ(IO_mouse_clicked_in_box(1, 245, 44, 11, 13), c.inside) << c.x << "," << c.y;
        test_move_mouse(c.x, c.y);
        SDL_Event motion = next_event();
        IO_mouse_get_status(&motion.motion);
        EXPECT_EQ(IO_mouse_in_box(245, 44, 11, 13), c.inside) << c.x << "," << c.y;
    }
    video_options.scale = 1;
    button(1, 250, 50);
    EXPECT_TRUE(IO_mouse_click_in_box(245, 44, 11, 13));
    EXPECT_FALSE(IO_mouse_clicked_in_box(4, 245, 44, 11, 13)); // left held, right asked
}

TEST_F(Input, NoPressYetHitsNoBox) {
    EXPECT_EQ(mouse.button_x, -1);
    EXPECT_EQ(mouse.button_y, -1);
    EXPECT_EQ(mouse.old_buttons, 0);
    EXPECT_FALSE(IO_mouse_click_in_box(0, 0, 320, 200));
    mouse.buttons = 1; // even with a button reported held since start-up
    EXPECT_FALSE(IO_mouse_clicked_in_box(1, 0, 0, 320, 200));
}

TEST_F(Input, ButtonsAreABitMask) {
    EXPECT_FALSE(IO_mouse_clicked(0));
    button(1, 10, 10);
    EXPECT_TRUE(IO_mouse_clicked(1));
    EXPECT_FALSE(IO_mouse_clicked(2 | 4));
    EXPECT_FALSE(IO_mouse_clicked(0));
    button(3, 20, 30);
    EXPECT_EQ(mouse.buttons, 1 | 4);
    EXPECT_EQ(mouse.old_buttons, 1);
    EXPECT_EQ(mouse.button_x, 20);
    EXPECT_EQ(mouse.button_y, 30);
    // Releasing the right button releases them all.
    release_buttons();
    EXPECT_EQ(mouse.buttons, 0);
    EXPECT_EQ(mouse.old_buttons, 1 | 4);
    EXPECT_FALSE(IO_mouse_clicked(1 | 2 | 4));

    // The wheel keeps its bits; a number beyond eight sets none but still
    // moves the press.
    button(4, 1, 1);
    button(5, 1, 1);
    EXPECT_EQ(mouse.buttons, 8 | 16);
    button(8, 1, 1);
    EXPECT_EQ(mouse.buttons, 8 | 16 | 128);
    release_buttons();
    for (int number : {9, 32, 200}) {
        button(number, 7, 9);
        EXPECT_EQ(mouse.buttons, 0) << number;
        EXPECT_EQ(mouse.button_x, 7);
    }
}

TEST_F(Input, MotionTakesPositionAndHeldButtonsFromTheEvent) {
    button(1, 5, 5);
    IO_end_of_pass();
    test_move_mouse(40, 50, SDL_BUTTON(1));
    SDL_Event event = next_event();
    IO_mouse_get_status(&event.motion);
    EXPECT_EQ(mouse.buttons, 1);
    EXPECT_TRUE(IO_mouse_has_moved());
    EXPECT_EQ(mouse.x, 40);
    EXPECT_EQ(mouse.y, 50);
    EXPECT_EQ(mouse.button_x, 5); // the press stays where it was

    test_move_mouse(40, 50, SDL_BUTTON(3));
    event = next_event();
    IO_mouse_get_status(&event.motion);
    EXPECT_EQ(mouse.buttons, 4);
    EXPECT_FALSE(IO_mouse_has_moved());
    EXPECT_EQ(mouse.old_x, 40);
}

TEST_F(Input, FlushDropsQueuedInputAndThePressesHeld) {
    test_press_key(SDLK_KP5);
    test_press_button(1, 3, 3);
    test_move_mouse(9, 9);
    uint32_t before = fake_clock_now();
    IO_flush();
    EXPECT_GE(fake_clock_now() - before, 300u);
    EXPECT_EQ(SDL_PollEvent(NULL), 0);
    // The key-state table was cleared: the press does not answer later.
    EXPECT_FALSE(IO_key_pressed(SDLK_KP5));
    EXPECT_FALSE(IO_mouse_clicked(1));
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

    test_press_key(SDLK_KP5);
    test_push_quit();
    IO_flush_events();
    ASSERT_EQ(SDL_PollEvent(&kept), 1);
    EXPECT_EQ(kept.type, SDL_QUIT);
    EXPECT_EQ(SDL_PollEvent(NULL), 0);
}

// Within one pass of the main loop, a release that follows a press waits
// for the end of the pass, so that the screen sees the press: SDL has
// written the key's table entry and the button state at its pump already.
TEST_F(Input, AReleaseAfterAPressInThePassWaitsForItsEnd) {
    press(SDLK_KP5, KMOD_NONE);
    keys[SDLK_KP5] = 0; // as SDL leaves it once the release is pumped too
    SDL_Event event = {};
    event.key.keysym.sym = SDLK_KP5;
    IO_key_event(&event.key);
    IO_key_up(&event.key);
    EXPECT_EQ(keys[SDLK_KP5], 1) << "the press is held for the screen";
    EXPECT_EQ(current_key, SDLK_UNKNOWN);
    IO_end_of_pass();
    EXPECT_EQ(keys[SDLK_KP5], 0);
    EXPECT_FALSE(IO_key_pressed(SDLK_KP5));

    // Pressed again after the release in the same pass: still down after.
    IO_key_event(&event.key);
    IO_key_up(&event.key);
    IO_key_event(&event.key);
    IO_end_of_pass();
    EXPECT_TRUE(IO_key_pressed(SDLK_KP5));

    button(1, 30, 30);
    IO_mouse_button_up();
    EXPECT_TRUE(IO_mouse_clicked_in_box(1, 25, 25, 10, 10));
    // A move reports the button up already; the press stays for the pass.
    test_move_mouse(31, 31, 0);
    event = next_event();
    IO_mouse_get_status(&event.motion);
    EXPECT_TRUE(IO_mouse_clicked(1));
    IO_end_of_pass();
    EXPECT_FALSE(IO_mouse_clicked(1));

    // A release in a later pass than its press takes effect at once.
    button(1, 30, 30);
    IO_end_of_pass();
    IO_mouse_button_up();
    EXPECT_FALSE(IO_mouse_clicked(1));
    EXPECT_EQ(mouse.old_buttons, 1);
}
