// The maze controller: keys and clicks become motions of the party, door
// commands and screen changes. It also keeps the keypad pair that lights
// the pressed arrow for one frame, flips the board set on every move, and
// fills in what the timers do for the maze.
#include "IO.h"
#include "maze.h"
#include "stack.h"
#include "stack_timers.h"

static const char *const MAZE_MODULE = "game.maze";

character_motion keypad_set = CMOTION_STANDING;
character_motion keypad_old = CMOTION_STANDING;
bool draw_alternate = false;

// The door timer's period: one door stage per firing.
static const uint32_t DOOR_STEP_MS = 300;

struct maze_key {
    SDLKey key;
    character_motion motion;
    bool modern; // only with "--modern-keys"
};

// Tested in this order, each only with no modifier active; with
// "--modern-keys", whatever the state of Num Lock and Caps Lock. The
// numeric keypad mirrors the on-screen one: 4 5 6 turn left, forward, turn
// right; 1 2 3 step left, back, right. The modern keys are for keyboards
// without a keypad: W A S D step forward, left, back and right, Q and E
// turn, the arrows step forward and back and turn.
static const maze_key maze_keys[] = {
    {SDLK_KP5, CMOTION_GOING_FRONT, false},  {SDLK_KP2, CMOTION_GOING_BACK, false},
    {SDLK_KP1, CMOTION_GOING_LEFT, false},   {SDLK_KP3, CMOTION_GOING_RIGHT, false},
    {SDLK_KP4, CMOTION_TURNING_LEFT, false}, {SDLK_KP6, CMOTION_TURNING_RIGHT, false},
    {SDLK_w, CMOTION_GOING_FRONT, true},     {SDLK_s, CMOTION_GOING_BACK, true},
    {SDLK_a, CMOTION_GOING_LEFT, true},      {SDLK_d, CMOTION_GOING_RIGHT, true},
    {SDLK_q, CMOTION_TURNING_LEFT, true},    {SDLK_e, CMOTION_TURNING_RIGHT, true},
    {SDLK_UP, CMOTION_GOING_FRONT, true},    {SDLK_DOWN, CMOTION_GOING_BACK, true},
    {SDLK_LEFT, CMOTION_TURNING_LEFT, true}, {SDLK_RIGHT, CMOTION_TURNING_RIGHT, true},
    {SDLK_UNKNOWN, CMOTION_STANDING, false},
};

// The motion a key press asks for; CMOTION_STANDING for none.
static character_motion maze_key_motion(IO_input *press) {
    const bool modern = app_options.modern_keys != 0;
    for (const maze_key *k = maze_keys; k->motion != CMOTION_STANDING; k++) {
        if (!modern && !k->modern) {
            if (IO_keymod_pressed(press, k->key, KMOD_NONE)) {
                return k->motion;
            }
        } else if (modern && IO_keymod_pressed_any_locks(press, k->key, KMOD_NONE)) {
            return k->motion;
        }
    }
    return CMOTION_STANDING;
}

// A left click on the button of the door straight ahead starts the door
// moving, or turns it back. The click box is where the view draws the
// button.
static void maze_click_door_button(const IO_input *press) {
    map_element tile;
    void *element;
    map_get_tile_relative(0, -1, &tile, &element);
    if (tile != MAP_DOOR || element == NULL) {
        return;
    }
    p_map_door door = (p_map_door)element;
    const map_button *button = map_door_button(door);
    if (button == NULL || !button->enabled) {
        return;
    }
    const gfx_piece &spot = gfx_button_piece;
    if (!IO_mouse_click_in_box(press, spot.target_x, spot.target_y, spot.w, spot.h)) {
        return;
    }
    switch (door->motion) {
    case DMOTION_OPENING:
        door->motion = DMOTION_CLOSING;
        break;
    case DMOTION_CLOSING:
        door->motion = DMOTION_OPENING;
        break;
    case DMOTION_NONE:
        door->motion = door->stage == DOOR_OPENED ? DMOTION_CLOSING : DMOTION_OPENING;
        break;
    default:
        break;
    }
    timers_register_new(DOOR_STEP_MS, false, 0, TIMER_DOOR, door, true);
}

// The arrow whose cell of the keypad's grid holds the click. The cells
// share the piece out, in logical units, the rounding going to the later
// column and row.
static character_motion maze_keypad_click(const IO_input *press) {
    const gfx_piece &pad = gfx_keypad_piece;
    for (int i = 0; gfx_keypad_arrows[i].motion != CMOTION_STANDING; i++) {
        const int column = i % GFX_KEYPAD_COLUMNS;
        const int row = i / GFX_KEYPAD_COLUMNS;
        const int left = pad.target_x + column * pad.w / GFX_KEYPAD_COLUMNS;
        const int right = pad.target_x + (column + 1) * pad.w / GFX_KEYPAD_COLUMNS;
        const int top = pad.target_y + row * pad.h / GFX_KEYPAD_ROWS;
        const int bottom = pad.target_y + (row + 1) * pad.h / GFX_KEYPAD_ROWS;
        if (IO_mouse_click_in_box(press, left, top, right - left, bottom - top)) {
            return gfx_keypad_arrows[i].motion;
        }
    }
    return CMOTION_STANDING;
}

// Carries the motion out; true when a step ran into something.
static bool maze_apply(character_motion motion) {
    coordinates &position = team.position;
    switch (motion) {
    case CMOTION_GOING_FRONT:
    case CMOTION_GOING_RIGHT:
    case CMOTION_GOING_BACK:
    case CMOTION_GOING_LEFT: {
        character_movement step;
        if (!movements_lookup(motion, position.facing, &step)) {
            return false;
        }
        // A place read from a file may lie at the very ends of the 32-bit
        // range: the step is taken in 64 bits, and one off the map (beyond
        // that range too) leaves the party where it is, as move_character
        // does.
        const compass_step &d = compass_steps[step];
        const int64_t new_x = (int64_t)position.x + d.dx;
        const int64_t new_y = (int64_t)position.y + d.dy;
        if (!map_contains(team.map, new_x, new_y)) {
            return false;
        }
        return move_character((int32_t)new_x, (int32_t)new_y, motion);
    }
    case CMOTION_TURNING_LEFT:
        position.facing = facing_turned(position.facing, -1);
        return false;
    case CMOTION_TURNING_RIGHT:
        position.facing = facing_turned(position.facing, +1);
        return false;
    case CMOTION_U_TURNING:
        position.facing = facing_turned(position.facing, +2);
        return false;
    default:
        return false;
    }
}

void maze_event_handler(IO_input *IO_event) {
    character_motion motion = CMOTION_STANDING;
    if (IO_event != NULL) {
        switch (IO_event->type) {
        case SDL_KEYDOWN:
            if (IO_keymod_pressed(IO_event, SDLK_ESCAPE, KMOD_NONE)) {
                gfx_clear_window();
                pop_game_handler();
                return;
            }
            motion = maze_key_motion(IO_event);
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (IO_mouse_clicked(IO_event, SDL_BUTTON_LMASK)) {
                maze_click_door_button(IO_event);
                motion = maze_keypad_click(IO_event);
            } else if (IO_mouse_clicked(IO_event, SDL_BUTTON_MMASK)) {
                push_game_handler(GHANDLER_INVENTORY);
            }
            break;
        default:
            break;
        }
    }

    bool collision = maze_apply(motion);

    keypad_old = keypad_set;
    keypad_set = motion;
    if (motion != CMOTION_STANDING || keypad_old != CMOTION_STANDING) {
        redraw = true;
        if (motion != CMOTION_STANDING && !collision) {
            draw_alternate = !draw_alternate;
        }
    }
    if (collision) {
        info("game", "collision!");
    }
}

// ---------------------------------------------------------------- timers

// One stage of a door's motion; true when the motion is over, at fully
// closed or fully open. A broken door set opening has no next stage and
// no end: it stays broken, and its timer fires and repaints until a click
// replaces it or the maze is left. A stage no door can take (a level file
// is refused for one) ends the motion at once; such stages are only
// compared, never computed with.
static bool maze_move_door(p_map_door door) {
    const uint32_t stage = (uint32_t)door->stage;
    if (stage > DOOR_BROKEN) {
        return true;
    }
    if (door->motion == DMOTION_CLOSING) {
        if (stage == DOOR_CLOSED) {
            return true;
        }
        door->stage = (door_stage)(stage - 1);
    } else if (stage <= DOOR_NEARLY_OPENED) {
        // Opening, or a door without motion.
        door->stage = (door_stage)(stage + 1);
    }
    return door->stage == DOOR_CLOSED || door->stage == DOOR_OPENED;
}

static void maze_door_timer(p_timer_event timer) {
    p_map_door door = (p_map_door)timer->data;
    if (maze_move_door(door)) {
        door->motion = DMOTION_NONE;
        // Ends the timer in the scheduler call that is firing it.
        timer->expires = true;
        timer->remaining = 1;
    }
    redraw = true;
}

constexpr timer_action_row maze_timer_actions[TIMER_TYPE_COUNT] = {
    {TIMER_WALL, NULL},          {TIMER_DOOR, maze_door_timer}, {TIMER_PIT, NULL},
    {TIMER_TELEPORTATION, NULL}, {TIMER_CHARACTER, NULL},       {TIMER_LIGHT, NULL},
};

static constexpr bool timer_actions_in_type_order() {
    for (int i = 0; i < TIMER_TYPE_COUNT; i++) {
        if (maze_timer_actions[i].type != (timer_type)i) {
            return false;
        }
    }
    return true;
}
static_assert(sizeof maze_timer_actions / sizeof maze_timer_actions[0] == TIMER_TYPE_COUNT &&
                  timer_actions_in_type_order(),
              "one action per timer type, in the order of the enum");

bool maze_keypad_lit() {
    return keypad_set != CMOTION_STANDING || keypad_old != CMOTION_STANDING;
}

// ------------------------------------------------------------- lifecycle

void maze_init() {
    info(MAZE_MODULE, "starting module init..");
    // A game starts with the keypad dark.
    keypad_set = CMOTION_STANDING;
    keypad_old = CMOTION_STANDING;
    IO_flush_events();
    info(MAZE_MODULE, "module init completed");
}

void maze_reset() {
    info(MAZE_MODULE, "starting module reset..");
    gfx_release_dump_buffer();
    info(MAZE_MODULE, "module reset completed");
    // Leaving the maze always ends the game session beneath it.
    pop_game_handler();
}

void debug_show_door_structure(const map_door *door) {
    if (door == NULL) {
        printf("door (%p):\n", (const void *)door);
        return;
    }
    printf("door (%p):\n\tUID=%lu\n\ttype=%d\n\torientation=%d\n\tstage=%d\n\tenabled=%d\n"
           "\tbuttons=%p\n\titemsNE=%p\n\titemsNW=%p\n\titemsSE=%p\n\titemsSW=%p\n",
           (const void *)door, (unsigned long)door->UID, (int)door->type, (int)door->orientation,
           (int)door->stage, (int)door->enabled, (const void *)door->buttons,
           (const void *)door->itemsNE, (const void *)door->itemsNW, (const void *)door->itemsSE,
           (const void *)door->itemsSW);
}
