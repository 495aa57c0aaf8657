/*
 * Brings the program up to its menu for each test and takes it down again. Input helpers queue an
 * SDL event and run a main loop pass after it, so a press or click costs two passes. What the
 * passes print is captured and gathered in out.
 */
#include "session.h"

#include "IO.h"
#include "gfx.h"
#include "sdl_input.h"
#include "stack_setup.h"
#include "test_pictures.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

void SessionTest::SetUp() {
    // Borrows the string inside scratch, so TearDown must put the saved pointer back before
    // scratch is destroyed.
    core_lock_dir = scratch.path().c_str();
    write_test_pictures();
    for (const char *level : {"data/maps/level0.map", "data/maps/level1.map"}) {
        write_file_bytes(scratch.file(level), read_file_bytes(source_dir() + "/" + level));
    }
    // As the game starts SDL.
    core_sdl_hints();
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    sdl_started();
    open_video(1);
    list_init(&timers_list);
    init_framerate(&FPS_sync);
    set_framerate(&FPS_sync, 20);
    test_set_stack({GHANDLER_ROOT, GHANDLER_MENU});
    core_loop_begin(&state);
    timers_unlock();
    passes(1); // the menu's first pass
}

void SessionTest::TearDown() {
    CaptureStdout();
    // Stops with one handler left, so the root is never popped; the reset below clears its slot.
    while (game_handler_stack_pointer > 1) {
        pop_game_handler();
    }
    timers_flush();
    timers_lock();
    IO_reset();
    gfx_reset();
    GetCapturedStdout();
    reset_game_handler_stack();
    keypad_set = keypad_old = CMOTION_STANDING;
    draw_alternate = false;
    app_options = APP_OPTIONS_DEFAULTS;
    core_lock_dir = saved_lock_dir;
    SDL_Quit();
}

void SessionTest::open_video(int scale) {
    CaptureStdout();
    if (screen != NULL) {
        IO_reset();
        gfx_reset();
    }
    video_options.scale = scale;
    gfx_init();
    IO_init();
    GetCapturedStdout();
    test_drain_events();
}

void SessionTest::passes(int count) {
    CaptureStdout();
    for (int i = 0; i < count; i++) {
        core_loop_pass(&state);
        passes_run++;
    }
    out += GetCapturedStdout();
}

void SessionTest::press(SDLKey key, SDLMod mod) {
    test_press_key(key, mod);
    passes(1);
    test_release_key(key, mod);
    passes(1);
}

void SessionTest::click(int x, int y, int button) {
    // At scale 2, logical x 100 is pressed at pixel 201 and released at 200, both inside the same
    // logical pixel.
    int s = video_options.scale;
    test_press_button(button, x * s + s / 2, y * s + s / 2);
    passes(1);
    test_release_button(button, x * s, y * s);
    passes(1);
}

void SessionTest::start_game() {
    press(SDLK_RETURN);
    ASSERT_EQ(get_current_game_handler(), GHANDLER_MAZE);
    passes(3);
    out.clear();
}

const map_door *SessionTest::door_at(int x, int y) {
    // Elements lie row by row, and the cast is unchecked: the cell must hold a door of level 0.
    return (const map_door *)maps_table[0]->elements[y * maps_table[0]->xsize + x];
}
