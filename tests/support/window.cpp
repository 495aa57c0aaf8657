/*
 * Saves the video scale, opens the window before the input module starts, and undoes both
 * afterwards.
 */
#include "window.h"

#include "IO.h"
#include "gfx.h"
#include "sdl_input.h"

void WindowTest::SetUp() {
    saved_scale_ = video_options.scale;
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    open_window(1);
    IO_init();
    test_drain_events();
}

void WindowTest::TearDown() {
    IO_reset();
    // SDL_Quit frees the display surface, so the pointer must not outlive it.
    screen = NULL;
    video_options.scale = saved_scale_;
    SDL_Quit();
}

void WindowTest::open_window(int scale, int bpp) {
    video_options.scale = scale;
    screen = SDL_SetVideoMode(320 * scale, 200 * scale, bpp, 0);
    ASSERT_NE(screen, nullptr) << SDL_GetError();
}
