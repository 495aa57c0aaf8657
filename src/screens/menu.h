// The menu, the screen the program rests on between games, and the
// credits shown on the way out.
#ifndef VRNH_MENU_H
#define VRNH_MENU_H

#include "IO.h"

// ------------------------------------------------------------------ menu

// Where a left click starts a game, in logical screen units.
constexpr int MENU_PLAY_BOX_X = 245;
constexpr int MENU_PLAY_BOX_Y = 44;
constexpr int MENU_PLAY_BOX_W = 11;
constexpr int MENU_PLAY_BOX_H = 13;

void menu_event_handler(IO_input *IO_event);
// The menu picture.
void gfx_menu_display();
void menu_enter_the_game();
void menu_init();
void menu_reset();

// --------------------------------------------------------------- credits

void credits_display();
void credits_init();
void credits_reset();

#endif
