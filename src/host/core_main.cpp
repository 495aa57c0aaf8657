// The program's entry point and the whole run: switches, start-up, intro,
// the main loop, credits, end.
#include <cstdlib>

#include "IO_replay.h"
#include "core.h"
#include "gfx.h"
#include "intro.h"
#include "menu.h"

void core_main(int argc, char **argv) {
    core_open_standard_descriptors();
    // From the first switch on, a fatal stop tears down what is up.
    util_teardown_register(core_reset);
    core_hand_down_tables();
    commandLine(argc - 1, argv);
    if (argc <= 1) {
        IO_replay_take_switches();
    }
    reset_game_handler_stack();
    push_game_handler(GHANDLER_ROOT);
    if (!app_options.skip_intro) {
        push_game_handler(GHANDLER_INTRO);
        intro_play();
        pop_game_handler();
    }
    push_game_handler(GHANDLER_MENU);

    core_loop_state state;
    core_loop_begin(&state);
    timers_unlock();
    while (get_current_game_handler() != GHANDLER_ROOT) {
        core_loop_pass(&state);
    }

    gfx_clear_window();
    if (!app_options.skip_intro) {
        push_game_handler(GHANDLER_CREDITS);
        credits_display();
        pop_game_handler();
    }
    // Popping the root tears everything down and ends the process.
    pop_game_handler();
    exit(0);
}

int main(int argc, char **argv) {
    core_main(argc, argv);
}
