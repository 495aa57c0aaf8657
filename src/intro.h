// The front-end screens: the intro played at start-up, the menu the program
// rests on between games, and the credits shown on the way out.
#ifndef VRNH_INTRO_H
#define VRNH_INTRO_H

#include <cstdint>

#include <SDL/SDL.h>

// ------------------------------------------------------------------ menu

// Where a left click starts a game, in logical screen units.
constexpr int MENU_PLAY_BOX_X = 245;
constexpr int MENU_PLAY_BOX_Y = 44;
constexpr int MENU_PLAY_BOX_W = 11;
constexpr int MENU_PLAY_BOX_H = 13;

void menu_event_handler(const SDL_Event *IO_event);
void menu_enter_the_game();
void menu_init();
void menu_reset();

// --------------------------------------------------------------- credits

void credits_display();
void credits_init();
void credits_reset();

// ----------------------------------------------------------------- intro

enum intro_stages : int32_t {
    INTRO_LOGO = 0,
    INTRO_TITLE = 1,
    INTRO_DONE = 2,
};

void intro_play();
void intro_init();
void intro_reset();

#endif
