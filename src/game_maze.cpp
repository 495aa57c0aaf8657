// The maze controller: keys and clicks become motions of the party, door
// commands and screen changes. It also keeps the keypad pair that lights
// the pressed arrow for one frame, and flips the board set on every move.
#include "IO.h"
#include "core.h"
#include "game.h"
#include "gfx.h"

static const char *const MAZE_MODULE = "game.maze";

// The door timer's period: one door stage per firing.
static const uint32_t DOOR_STEP_MS = 300;

struct maze_key {
    SDLKey key;
    character_motion motion;
};

// Tested in this order, each only with no modifier active. The numeric
// keypad mirrors the on-screen one: 4 5 6 turn left, forward, turn right;
// 1 2 3 step left, back, right.
static const maze_key maze_keys[] = {
    {SDLK_KP5, CMOTION_GOING_FRONT},  {SDLK_KP2, CMOTION_GOING_BACK},
    {SDLK_KP1, CMOTION_GOING_LEFT},   {SDLK_KP3, CMOTION_GOING_RIGHT},
    {SDLK_KP4, CMOTION_TURNING_LEFT}, {SDLK_KP6, CMOTION_TURNING_RIGHT},
    {SDLK_UNKNOWN, CMOTION_STANDING},
};

struct maze_box {
    int x, y, w, h;
    character_motion motion;
};

// The on-screen keypad's six arrows as click boxes, in logical units.
static const maze_box keypad_boxes[] = {
    {232, 124, 29, 22, CMOTION_TURNING_LEFT},
    {261, 124, 29, 22, CMOTION_GOING_FRONT},
    {290, 124, 29, 22, CMOTION_TURNING_RIGHT},
    {232, 146, 29, 23, CMOTION_GOING_LEFT},
    {261, 146, 29, 23, CMOTION_GOING_BACK},
    {290, 146, 29, 23, CMOTION_GOING_RIGHT},
    {0, 0, 0, 0, CMOTION_STANDING},
};

// The column and row change of each compass step.
struct compass_step {
    int32_t dx, dy;
};
static const compass_step compass_steps[] = {
    {0, -1}, // CMOVE_GOING_NORTH
    {1, 0},  // CMOVE_GOING_EAST
    {0, 1},  // CMOVE_GOING_SOUTH
    {-1, 0}, // CMOVE_GOING_WEST
};
static_assert(sizeof compass_steps / sizeof compass_steps[0] == CMOVE_GOING_WEST + 1,
              "one step per compass movement");

// A left click on the button of the door straight ahead starts the door
// moving, or turns it back. The click box is where the view draws the
// button.
static void maze_click_door_button() {
    map_element tile;
    void *element;
    map_get_tile_relative(0, -1, &tile, &element);
    if (tile != MAP_DOOR || element == NULL) {
        return;
    }
    p_map_door door = (p_map_door)element;
    if (door->buttons == NULL || door->buttons->head == NULL) {
        return;
    }
    const map_button *button = (const map_button *)door->buttons->head->content;
    if (button == NULL || !button->enabled) {
        return;
    }
    const gfx_piece &spot = gfx_button_piece;
    if (!IO_mouse_click_in_box(spot.target_x, spot.target_y, spot.w, spot.h)) {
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

static character_motion maze_keypad_click() {
    for (const maze_box *box = keypad_boxes; box->motion != CMOTION_STANDING; box++) {
        if (IO_mouse_click_in_box(box->x, box->y, box->w, box->h)) {
            return box->motion;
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
        // range; a step beyond it leaves every map, which refuses it.
        const compass_step &d = compass_steps[step];
        const int64_t new_x = (int64_t)position.x + d.dx;
        const int64_t new_y = (int64_t)position.y + d.dy;
        if (new_x < INT32_MIN || new_x > INT32_MAX || new_y < INT32_MIN || new_y > INT32_MAX) {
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

void maze_event_handler(const SDL_Event *IO_event) {
    character_motion motion = CMOTION_STANDING;
    if (IO_event != NULL) {
        switch (IO_event->type) {
        case SDL_KEYDOWN:
            if (IO_keymod_pressed(SDLK_ESCAPE, KMOD_NONE)) {
                gfx_clear(screen);
                gfx_flush();
                pop_game_handler();
                return;
            }
            for (const maze_key *k = maze_keys; k->motion != CMOTION_STANDING; k++) {
                if (IO_keymod_pressed(k->key, KMOD_NONE)) {
                    motion = k->motion;
                    break;
                }
            }
            break;
        case SDL_MOUSEMOTION:
            IO_mouse_drop_pointer_if_moved();
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (IO_mouse_clicked(1)) {
                maze_click_door_button();
                motion = maze_keypad_click();
            } else if (IO_mouse_clicked(3)) {
                // Mask 3 with the left button ruled out: the middle one.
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

void maze_init() {
    info(MAZE_MODULE, "starting module init..");
    IO_flush_events();
    info(MAZE_MODULE, "module init completed");
}

void maze_reset() {
    info(MAZE_MODULE, "starting module reset..");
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
