// The present in a real window: after every frame of a game, at every
// scale, in a window and in full screen, the window's pixels as the X
// server holds them are the same as after an update of the whole window. Runs where SDL has an X11
// window (tests/present.cmake starts an Xvfb for it); with the dummy driver of the other unit tests
// it is skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <SDL/SDL_syswm.h>
#include <unistd.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "IO.h"
#include "core.h"
#include "game.h"
#include "gfx.h"
#include "sdl_input.h"
#include "session.h"
#include "stack_setup.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

class RealWindowPresent : public SessionTest {
  protected:
    Display *reader = NULL; // a connection of our own, to read the window back
    int frames = 0;
    int shown_row_bytes = 1; // of the last window read back
    const int32_t saved_flags = video_options.SDL_flags;

    void SetUp() override {
        const char *driver = getenv("SDL_VIDEODRIVER");
        if (driver == NULL || std::string(driver) != "x11" || getenv("DISPLAY") == NULL) {
            GTEST_SKIP() << "needs an X11 window: SDL_VIDEODRIVER=x11 and DISPLAY";
        }
        SessionTest::SetUp();
        // The shipped pictures, so that the frames change as they do in
        // play: whole walls and doors, not the test pictures' few blocks.
        for (int i = 0; gfx_data_table[i].resource != RSC_UNKNOWN; i++) {
            const std::string picture = gfx_data_table[i].datafile;
            write_file_bytes(scratch.file(picture), read_file_bytes(source_dir() + "/" + picture));
        }
        reader = XOpenDisplay(NULL);
        ASSERT_NE(reader, nullptr);
    }

    void TearDown() override {
        video_options.SDL_flags = saved_flags;
        if (reader != NULL) {
            XCloseDisplay(reader);
        }
        if (screen != NULL) {
            SessionTest::TearDown();
        }
    }

    // Whether the window has the size it takes for the surface: the
    // surface's own, or in full screen the screen's (a library may show a
    // smaller frame enlarged over the whole screen).
    bool window_sized(const XWindowAttributes &attributes) {
        if (attributes.width == screen->w && attributes.height == screen->h) {
            return true;
        }
        return (video_options.SDL_flags & SDL_FULLSCREEN) &&
               attributes.width == WidthOfScreen(attributes.screen) &&
               attributes.height == HeightOfScreen(attributes.screen);
    }

    // The window as the server shows it, once every request SDL made has
    // been handled and the window has its size (a library may resize it
    // after a new video mode only later).
    std::vector<char> window_pixels() {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        EXPECT_EQ(SDL_GetWMInfo(&info), 1);
        info.info.x11.lock_func();
        XSync(info.info.x11.display, False);
        info.info.x11.unlock_func();
        XWindowAttributes attributes = {};
        for (int tries = 0; tries < 200; tries++) {
            if (XGetWindowAttributes(reader, info.info.x11.window, &attributes) != 0 &&
                window_sized(attributes)) {
                break;
            }
            SDL_PumpEvents();
            usleep(5000);
        }
        if (!window_sized(attributes)) {
            ADD_FAILURE() << "the window is " << attributes.width << "x" << attributes.height
                          << ", the surface " << screen->w << "x" << screen->h;
            return {};
        }
        // Only what lies on the screen can be read back: a library may
        // leave a window that grew partly off it.
        int x = 0, y = 0, w = attributes.width, h = attributes.height;
        Window child;
        int at_x = 0, at_y = 0;
        XTranslateCoordinates(reader, info.info.x11.window, DefaultRootWindow(reader), 0, 0, &at_x,
                              &at_y, &child);
        const int screen_w = DisplayWidth(reader, DefaultScreen(reader));
        const int screen_h = DisplayHeight(reader, DefaultScreen(reader));
        x = at_x < 0 ? -at_x : 0;
        y = at_y < 0 ? -at_y : 0;
        w = std::min(w, screen_w - at_x) - x;
        h = std::min(h, screen_h - at_y) - y;
        if (w <= 0 || h <= 0) {
            ADD_FAILURE() << "the window lies off the screen";
            return {};
        }
        XImage *image = XGetImage(reader, info.info.x11.window, x, y, (unsigned)w, (unsigned)h,
                                  AllPlanes, ZPixmap);
        if (image == NULL) {
            ADD_FAILURE() << "cannot read the window back";
            return {};
        }
        shown_row_bytes = image->bytes_per_line;
        std::vector<char> pixels(image->data, image->data + image->bytes_per_line * image->height);
        XDestroyImage(image);
        return pixels;
    }

    // The window now against the window after a full update: the first
    // pixel that differs, or none.
    std::string differs_from_full_update() {
        std::vector<char> shown = window_pixels();
        SDL_UpdateRect(screen, 0, 0, 0, 0);
        std::vector<char> full = window_pixels();
        if (shown.size() != full.size() || shown.empty()) {
            return "the window could not be read";
        }
        const size_t row = (size_t)shown_row_bytes;
        for (size_t i = 0; i < full.size(); i++) {
            if (shown[i] != full[i]) {
                return "window pixel (" + std::to_string(i % row / 4) + ", " +
                       std::to_string(i / row) + ") differs";
            }
        }
        return "";
    }

    void pass(const std::string &label) {
        passes(1);
        frames++;
        // sdl12-compat shows updated rectangles once a display frame has
        // passed since it last showed the window (gfx_flush), at the next
        // call or pump; these frames come faster than any display.
        if (SDL_Linked_Version()->patch >= 50) {
            usleep(25000);
            SDL_PumpEvents();
        }
        std::string difference = differs_from_full_update();
        EXPECT_EQ(difference, "") << label << ", scale " << video_options.scale
                                  << ((video_options.SDL_flags & SDL_FULLSCREEN) ? ", full screen"
                                                                                 : "")
                                  << ", pass " << frames;
    }

    void press_checked(SDLKey key, const std::string &label) {
        test_press_key(key);
        pass(label);
        test_release_key(key);
        pass(label);
        for (int i = 0; i < 3; i++) {
            pass(label + ", the keypad settling");
        }
    }

    void click_checked(int x, int y, int button, const std::string &label) {
        const int s = video_options.scale;
        test_press_button(button, x * s + s / 2, y * s + s / 2);
        pass(label);
        test_release_button(button, x * s, y * s);
        pass(label);
    }

    // A game played through at the window's scale, every frame checked:
    // the menu, a door closing and opening, every move, the inventory, and
    // out to the menu and in again.
    void play_checked() {
        test_set_stack({GHANDLER_ROOT, GHANDLER_MENU});
        core_loop_begin(&state);
        pass("the menu");

        // The comparison sees a frame that was not shown.
        gfx_set_pixel(screen, 0, 0, (uint8_t)(gfx_get_pixel(screen, 0, 0) + 1));
        EXPECT_NE(differs_from_full_update(), "") << "a pixel changed behind the window's back";

        press_checked(SDLK_RETURN, "into the maze");
        ASSERT_EQ(get_current_game_handler(), GHANDLER_MAZE);

        // The door straight ahead closes and opens stage by stage.
        const map_door *door = door_at(1, 9);
        click_checked(170, 75, 1, "the door button");
        for (int i = 0; i < 40 && door->motion != DMOTION_NONE; i++) {
            pass("the door closing");
        }
        EXPECT_EQ(door->stage, DOOR_CLOSED);
        click_checked(170, 75, 1, "the door button again");
        for (int i = 0; i < 40 && door->motion != DMOTION_NONE; i++) {
            pass("the door opening");
        }
        EXPECT_EQ(door->stage, DOOR_OPENED);

        const struct {
            SDLKey key;
            const char *label;
        } moves[] = {
            {SDLK_KP5, "forward into the doorway"},
            {SDLK_KP5, "forward"},
            {SDLK_KP4, "turn left"},
            {SDLK_KP6, "turn right"},
            {SDLK_KP1, "step left"},
            {SDLK_KP3, "step right"},
            {SDLK_KP2, "step back"},
            {SDLK_KP6, "turn right"},
        };
        for (const auto &move : moves) {
            press_checked(move.key, move.label);
        }

        click_checked(100, 100, 2, "the inventory");
        EXPECT_EQ(get_current_game_handler(), GHANDLER_INVENTORY);
        press_checked(SDLK_ESCAPE, "out of the inventory");
        EXPECT_EQ(get_current_game_handler(), GHANDLER_MAZE);
        press_checked(SDLK_ESCAPE, "back to the menu");
        EXPECT_EQ(get_current_game_handler(), GHANDLER_MENU);
        press_checked(SDLK_RETURN, "a game again");
        EXPECT_EQ(get_current_game_handler(), GHANDLER_MAZE);
        press_checked(SDLK_ESCAPE, "and the menu again");
    }
};

TEST_F(RealWindowPresent, TheWindowMatchesAFullUpdateAfterEveryFrame) {
    for (int scale = 1; scale <= 4; scale++) {
        video_options.SDL_flags = saved_flags;
        open_video(scale);
        play_checked();
    }
}

TEST_F(RealWindowPresent, TheScreenMatchesAFullUpdateAfterEveryFrameInFullScreen) {
    for (int scale = 1; scale <= 4; scale++) {
        video_options.SDL_flags = saved_flags | SDL_FULLSCREEN;
        open_video(scale);
        play_checked();
    }
}

} // namespace
