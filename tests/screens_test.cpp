// The front-end screens: the intro's stages, the menu's keys and clicks,
// the credits, and the screen composition's repaint rules.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "IO.h"
#include "compose.h"
#include "core.h"
#include "death.h"
#include "fake_clock.h"
#include "gfx.h"
#include "intro.h"
#include "menu.h"
#include "scratch.h"
#include "sdl_input.h"
#include "stack_setup.h"
#include "test_pictures.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

bool contains(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

// The game's video and input started on the tests' own pictures, with a
// fake clock.
class Screens : public testing::Test {
  protected:
    ScratchDir scratch;
    FakeClock clock{10000};

    // Video is started before the game's own modules, and what they print is captured and dropped
    // so that it does not mix with what the tests compare.
    void SetUp() override {
        write_test_pictures();
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        CaptureStdout();
        gfx_init();
        IO_init();
        GetCapturedStdout();
        // An event left from the start would count as a key or click and cut the first screen
        // short.
        test_drain_events();
        reset_game_handler_stack();
    }
    // Undoes the start in reverse: input, graphics, then SDL itself.
    void TearDown() override {
        reset_game_handler_stack();
        CaptureStdout();
        IO_reset();
        gfx_reset();
        GetCapturedStdout();
        SDL_Quit();
    }
    // Plans an action for a moment of the fake clock, counted from now. The intro and the credits
    // return only when they are over, so input in the middle of them has to come this way.
    static void at(uint32_t offset, std::function<void()> action) {
        fake_clock_at(fake_clock_now() + offset, std::move(action));
    }
};

} // namespace

TEST_F(Screens, IntroStagesAndSkipping) {
    struct Case {
        const char *name;
        int key_at; // ms after the start; -1 for none
        bool title_shown;
        uint32_t min_ms, max_ms;
    } cases[] = {
        // 500 + 1000 + 250, then 1000 + 1500 + 500, each step up to 10 ms late.
        {"no input", -1, true, 4750, 4900},
        {"key during the logo's fade-in", 200, false, 200, 700},
        {"key while the logo is held", 1000, false, 1000, 1500},
        {"key during the logo's fade-out", 1600, false, 1600, 2100},
        {"key during the title's fade-in", 2200, true, 2200, 2700},
        {"key while the title is held", 3500, true, 3500, 4000},
    };
    // The stages set the key times: the logo fades in until 500, is held until 1500 and fades out
    // until 1750; the title fades in until 2750, is held until 4250 and is gone at 4750. A key at
    // 1600 thus falls in the logo's fade-out and the title never shows. A skipped intro has 500 ms
    // to end after the key.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.key_at >= 0) {
            at((uint32_t)c.key_at, [] { test_press_key(SDLK_SPACE); });
        }
        uint32_t start = fake_clock_now();
        CaptureStdout();
        intro_play();
        std::string out = GetCapturedStdout();
        uint32_t took = fake_clock_now() - start;
        EXPECT_GE(took, c.min_ms);
        EXPECT_LE(took, c.max_ms);
        EXPECT_TRUE(contains(out, "vrnh:INFO [module=intro] playing intro.."));
        EXPECT_TRUE(contains(out, "vrnh:INFO [module=intro] showing logo.."));
        EXPECT_EQ(contains(out, "vrnh:INFO [module=intro] showing title.."), c.title_shown);
        EXPECT_TRUE(contains(out, "vrnh:INFO [module=intro] intro played.."));
        // The screen is cleared at the end either way.
        EXPECT_EQ(gfx_get_pixel(screen, 5, 5), 0);
        // What this case left in the queue would otherwise skip the next one.
        test_drain_events();
    }
}

TEST_F(Screens, CreditsCanBeCutShortAtEachStep) {
    struct Case {
        int key_at;
        uint32_t min_ms, max_ms;
    } cases[] = {{-1, 6500, 6600}, {300, 300, 800}, {3000, 3000, 3500}, {6200, 6200, 6700}};
    // Left alone, the credits take 6500 ms with up to 100 ms of lateness. A click at 300, 3000 or
    // 6200 must end them within 500 ms, and not before it is made.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key_at);
        if (c.key_at >= 0) {
            at((uint32_t)c.key_at, [] { test_press_button(1, 3, 3); });
        }
        uint32_t start = fake_clock_now();
        CaptureStdout();
        credits_display();
        std::string out = GetCapturedStdout();
        uint32_t took = fake_clock_now() - start;
        EXPECT_GE(took, c.min_ms);
        EXPECT_LE(took, c.max_ms);
        EXPECT_TRUE(contains(out, "vrnh:INFO [module=credits] displaying credits.."));
        EXPECT_TRUE(contains(out, "vrnh:INFO [module=credits] credits displayed"));
        test_drain_events();
    }
}

// Three calls give two lines: the first draws because of first_time and clears it, the second
// finds no flag set and draws nothing, the third draws because of redraw.
TEST_F(Screens, TheScreenIsComposedOnlyWhenAsked) {
    test_set_stack({GHANDLER_ROOT, GHANDLER_MENU});
    first_time = true;
    CaptureStdout();
    gfx_draw_screen();
    gfx_draw_screen();
    redraw = true;
    gfx_draw_screen();
    std::string out = GetCapturedStdout();
    EXPECT_EQ(out, "redrawed MENU\nredrawed MENU\n");
    EXPECT_FALSE(first_time);
    EXPECT_FALSE(redraw);

    // A screen without a composition of its own: nothing drawn, flags cleared.
    test_set_stack({GHANDLER_ROOT, GHANDLER_MENU, GHANDLER_PAUSED});
    redraw = true;
    // Hidden beforehand, so that the check below can tell that drawing brought it back. Asking
    // with -1 reads the state without changing it.
    SDL_ShowCursor(0);
    CaptureStdout();
    gfx_draw_screen();
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_FALSE(redraw);
    EXPECT_EQ(SDL_ShowCursor(-1), 1) << "the system cursor shows without a pointer of our own";

    // Of the whole stack only the topmost handler is composed: one line for the inventory, none
    // for the maze beneath it.
    test_set_stack(
        {GHANDLER_ROOT, GHANDLER_MENU, GHANDLER_GAME, GHANDLER_MAZE, GHANDLER_INVENTORY});
    redraw = true;
    CaptureStdout();
    gfx_draw_screen();
    EXPECT_EQ(GetCapturedStdout(), "redrawed INVENTORY\n");
}

TEST_F(Screens, TheMenuShowsItsPictureWithItsPalette) {
    test_set_stack({GHANDLER_ROOT, GHANDLER_MENU});
    redraw = true;
    // The dummy driver draws SDL's cursor into the window's pixels; a
    // pointer of our own keeps it hidden.
    int pointer = 0;
    // Only its not being NULL matters. It is the address of a local, so it is taken back right
    // after drawing.
    mouse.pointer = &pointer;
    CaptureStdout();
    gfx_draw_screen();
    GetCapturedStdout();
    mouse.pointer = NULL;
    for (int y = 0; y < TEST_PICTURE_H; y++) {
        for (int x = 0; x < TEST_PICTURE_W; x++) {
            // An ASSERT, so a wrong picture is reported once and not for every pixel.
            ASSERT_EQ(gfx_get_pixel(screen, x, y), test_picture_pixel(RSC_MENU, x, y));
        }
    }
    // The pixels are numbers into the palette, so they can match while the colours are wrong; one
    // entry of the palette is compared for that.
    SDL_Color shown = screen->format->palette->colors[3];
    SDL_Color wanted = test_picture_color(RSC_MENU, 3);
    EXPECT_EQ(shown.r, wanted.r);
    EXPECT_EQ(shown.g, wanted.g);
    EXPECT_EQ(shown.b, wanted.b);
}

using ScreensDeath = Screens;

TEST_F(ScreensDeath, ComposingForAScreenWithoutOneStops) {
    // Handlers for which a composition must not be asked. The message has to end in the handler's
    // number, so each stop is tied to its own case.
    for (game_handlers h : {GHANDLER_ROOT, GHANDLER_INTRO, GHANDLER_GAME, GHANDLER_EPILOG}) {
        EXPECT_FATAL(
            {
                core_lock_dir = scratch.path().c_str();
                test_set_stack({GHANDLER_ROOT, h});
                redraw = true;
                gfx_draw_screen();
            },
            fatal_line("video", "illegal call to gfx_draw_screen: bad game handler " +
                                    std::to_string((int)h)));
    }
}
