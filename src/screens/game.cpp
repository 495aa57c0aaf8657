// The game session, between choosing to play in the menu and coming back
// to it, and the inventory screen opened from the maze.
#include "compose.h"
#include "game.h"

#include "IO.h"
#include "files.h"
#include "gfx.h"
#include "stack.h"
#include "world.h"

static const char *const GAME_MODULE = "game";
static const char *const INVENTORY_MODULE = "inventory";

// The built-in levels are written here when a game starts; the levels
// played are read from the data directory.
static const char *const saved_levels[MAPS_COUNT] = {"./saves/level0.map", "./saves/level1.map"};
const char *const game_played_levels[MAPS_COUNT] = {"./data/maps/level0.map",
                                                    "./data/maps/level1.map"};

void game_init() {
    info(GAME_MODULE, "starting module init..");
    IO_flush_events();

    map_load_default_maps();
    for (int32_t level = 0; level < MAPS_COUNT; level++) {
        map_save(saved_levels[level], level);
    }
    // The built-in levels are static tables: they leave the slots (and give
    // back the arrays built for them) before map_load, which deletes what
    // its slot holds.
    map_release_default_maps();
    // A level that does not load leaves its slot empty, its reason logged:
    // the party refuses an empty level 0 below, and stairs or a pit into an
    // empty level are refused where the party takes them.
    for (int32_t level = 0; level < MAPS_COUNT; level++) {
        map_load(game_played_levels[level], level);
    }

    gfx_load_palette(RSC_BOARD1A);
    info(GAME_MODULE, "setting current map & coordinates..");
    team_init();
    team_enter_map(0);
    info(GAME_MODULE, "module init completed");

    push_game_handler(GHANDLER_MAZE);
}

void game_reset() {
    info(GAME_MODULE, "starting module reset..");
    team_reset();
    team.map = NULL;
    for (int32_t level = 0; level < MAPS_COUNT; level++) {
        map_delete(level);
    }
    info(GAME_MODULE, "module reset completed");
}

void game_load(const char *) {
    info(GAME_MODULE, "loading game..");
    info(GAME_MODULE, "game loaded");
}

void game_save(const char *) {
    info(GAME_MODULE, "saving game..");
    info(GAME_MODULE, "game saved");
}

static void inventory_leave() {
    gfx_clear_window();
    pop_game_handler();
}

void inventory_event_handler(IO_input *IO_event) {
    if (IO_event == NULL) {
        return;
    }
    switch (IO_event->type) {
    case SDL_KEYDOWN:
        if (IO_keymod_pressed(IO_event, SDLK_ESCAPE, KMOD_NONE)) {
            inventory_leave();
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
        // The left button does nothing here; the middle one, which opened
        // the inventory, closes it.
        if (!IO_mouse_clicked(IO_event, SDL_BUTTON_LMASK) &&
            IO_mouse_clicked(IO_event, SDL_BUTTON_MMASK)) {
            inventory_leave();
        }
        break;
    default:
        break;
    }
}

void gfx_inventory_display() {
    gfx_trace("redrawed INVENTORY\n");
}

void inventory_init() {
    info(INVENTORY_MODULE, "starting module init..");
    IO_flush_events();
    info(INVENTORY_MODULE, "module init completed");
}

void inventory_reset() {
    info(INVENTORY_MODULE, "starting module reset..");
    info(INVENTORY_MODULE, "module reset completed");
}
