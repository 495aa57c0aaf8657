// The game session, between choosing to play in the menu and coming back
// to it, and the inventory screen opened from the maze.
#ifndef VRNH_GAME_H
#define VRNH_GAME_H

#include "IO.h"
#include "world.h"

// ----------------------------------------------- game session and inventory

// The level files a game plays, slot by slot.
extern const char *const game_played_levels[MAPS_COUNT];

void game_init();
void game_reset();
void game_load(const char *datafile);
void game_save(const char *datafile);

void inventory_event_handler(IO_input *IO_event);
void inventory_init();
void inventory_reset();

// The inventory's drawing: for now only its trace.
void gfx_inventory_display();

#endif
