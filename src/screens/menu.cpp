// The menu, the screen the program rests on between games, and the credits
// shown once on the way out.
#include "compose.h"
#include "menu.h"

#include "IO.h"
#include "fade.h"
#include "gfx.h"
#include "stack.h"

// Turns menu input into changes of the game handler stack: starting a game pushes the game's
// handler, quitting pops the current one, and both clear the window first. Keys go through a table
// of actions and clicks through one box, with menu_enter_the_game shared by both paths. The
// credits functions load a palette and show a faded picture, keeping no state here.
static const char *const MENU_MODULE = "menu";
static const char *const CREDITS_MODULE = "credits";

static void menu_quit() {
    gfx_clear_window();
    pop_game_handler();
}

// A row pairs a key with its action; the NULL action, not the key, ends the table.
struct menu_key {
    SDLKey key;
    void (*action)();
};

// Tested in this order, each only with no modifier active.
static const menu_key menu_keys[] = {
    {SDLK_ESCAPE, menu_quit},
    {SDLK_RETURN, menu_enter_the_game},
    {SDLK_KP_ENTER, menu_enter_the_game},
    {SDLK_UNKNOWN, NULL},
};

void menu_event_handler(IO_input *IO_event) {
    if (IO_event == NULL) {
        return;
    }
    switch (IO_event->type) {
    case SDL_KEYDOWN:
        for (const menu_key *k = menu_keys; k->action != NULL; k++) {
            if (IO_keymod_pressed(IO_event, k->key, KMOD_NONE)) {
                k->action();
                // Leaves only the key loop, so one press runs at most one action.
                break;
            }
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (IO_mouse_clicked(IO_event, SDL_BUTTON_LMASK)) {
            if (IO_mouse_click_in_box(IO_event, MENU_PLAY_BOX_X, MENU_PLAY_BOX_Y, MENU_PLAY_BOX_W,
                                      MENU_PLAY_BOX_H)) {
                menu_enter_the_game();
            }
            // The same press must not be seen again.
            IO_mouse_buttons_release();
            // Set for a left click inside or outside the box; a right click releases the buttons
            // but leaves this flag alone.
            IO_event->taken = 1;
        } else if (IO_mouse_clicked(IO_event, SDL_BUTTON_RMASK)) {
            IO_mouse_buttons_release();
        }
        break;
    default:
        break;
    }
}

void gfx_menu_display() {
    gfx_show_picture(RSC_MENU);
    gfx_trace("redrawed MENU\n");
}

void menu_enter_the_game() {
    gfx_clear_window();
    push_game_handler(GHANDLER_GAME);
}

void menu_init() {
    info(MENU_MODULE, "starting module init..");
    // Drops input queued earlier, so that an old key press cannot start or quit a game.
    IO_flush_events();
    info(MENU_MODULE, "module init completed");
}

void menu_reset() {
    info(MENU_MODULE, "starting module reset..");
    info(MENU_MODULE, "module reset completed");
}

void credits_display() {
    info(CREDITS_MODULE, "displaying credits..");
    gfx_show_faded(RSC_CREDITS, 1000, 5000, 500);
    // Clears the window once the picture has been shown, so nothing of it stays behind.
    gfx_clear_window();
    info(CREDITS_MODULE, "credits displayed");
}

void credits_init() {
    info(CREDITS_MODULE, "starting module init..");
    IO_flush_events();
    gfx_load_palette(RSC_CREDITS);
    info(CREDITS_MODULE, "module init completed");
}

void credits_reset() {
    info(CREDITS_MODULE, "starting module reset..");
    info(CREDITS_MODULE, "module reset completed");
}
