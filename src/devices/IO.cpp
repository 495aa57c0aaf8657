// Keyboard and mouse state, fed one record at a time as the events are
// taken from SDL's queue, and the key and box tests the screens ask. The
// tests answer from the record the screen was handed, never from SDL's
// key-state table, which the game neither reads nor writes: a key test that
// matches takes the press, so one press answers one test.
#include "IO.h"

#include <cstdio>

#include "IO_replay.h"
#include "clock.h"
#include "cmdline.h"
#include "gfx.h"
#include "util.h"

static const char *const IO_MODULE = "IO";

SDLMod mods = KMOD_NONE;
SDLKey current_key = SDLK_UNKNOWN;
mouse_status mouse = {};

// The pointer in logical units; `mouse` holds it in window pixels.
static int32_t pointer_logical_x = 0;
static int32_t pointer_logical_y = 0;

static void input_forget();

// ---------------------------------------------------------------- lifecycle

void IO_init() {
    info(IO_MODULE, "starting module init..");
    IO_key_init();
    IO_mouse_init();
    info(IO_MODULE, "module init completed");
}

void IO_reset() {
    info(IO_MODULE, "starting module reset..");
    input_forget();
    IO_mouse_reset();
    IO_key_reset();
    info(IO_MODULE, "module reset completed");
}

// A window close or an activation change is no input for a screen: the
// flushes that drop input keep them. SDL 1.2 empties its whole queue
// whenever the state of an event type changes, not only the events of that
// type, and pumps the window system while it does so; the events already
// queued are taken out first, and those the pump brings in meanwhile are
// caught by an event filter before they reach the queue. All are put back
// in their order once the queue is empty.
static const int IO_KEPT_EVENTS = 32;

struct window_events {
    SDL_Event events[IO_KEPT_EVENTS];
    int count;
};

// A quit ends everything, so once the record is full a quit still takes
// the last place: what came after it no longer matters.
static void window_events_keep(window_events *kept, const SDL_Event *event) {
    if (kept->count < IO_KEPT_EVENTS) {
        kept->events[kept->count++] = *event;
    } else if (event->type == SDL_QUIT) {
        kept->events[IO_KEPT_EVENTS - 1] = *event;
    }
}

static void window_events_take(window_events *kept) {
    kept->count = SDL_PeepEvents(kept->events, IO_KEPT_EVENTS, SDL_GETEVENT, IO_WINDOW_EVENTS_MASK);
    if (kept->count < 0) {
        kept->count = 0;
    }
}

static void window_events_put_back(window_events *kept) {
    for (int i = 0; i < kept->count; i++) {
        SDL_PushEvent(&kept->events[i]);
    }
    kept->count = 0;
}

// The record the filter fills while SDL drains; NULL outside a drain.
static window_events *window_events_kept = NULL;
static SDL_EventFilter window_events_previous_filter = NULL;

static int window_events_filter(const SDL_Event *event) {
    if (window_events_kept != NULL && IO_is_window_event(*event)) {
        window_events_keep(window_events_kept, event);
        return 0;
    }
    return window_events_previous_filter == NULL || window_events_previous_filter(event);
}

static void IO_event_state(Uint8 type, int state) {
    window_events kept;
    window_events_take(&kept);
    window_events_previous_filter = SDL_GetEventFilter();
    window_events_kept = &kept;
    SDL_SetEventFilter(window_events_filter);
    SDL_EventState(type, state);
    SDL_SetEventFilter(window_events_previous_filter);
    window_events_kept = NULL;
    window_events_put_back(&kept);
}

// ------------------------------------------------------------- the records

// Window pixels to logical units, rounding down: the one place where the
// scale meets a position.
static int32_t logical(int32_t pixels) {
    const int64_t s = gfx_scale_factor();
    const int64_t p = pixels;
    return (int32_t)(p >= 0 ? p / s : (p - s + 1) / s);
}

static void input_at(IO_input *input, int32_t x, int32_t y) {
    input->x = x;
    input->y = y;
    input->logical_x = logical(x);
    input->logical_y = logical(y);
}

// The one place a record is made of an event.
static void input_of(const SDL_Event &event, IO_input *input) {
    *input = IO_input{};
    input->type = event.type;
    input->ticks = clock_ticks();
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        input->key = event.key.keysym.sym;
        // SDL fills in the modifiers as they stood at this very event.
        input->mod = event.key.keysym.mod;
        break;
    case SDL_MOUSEMOTION:
        input->held = event.motion.state;
        input_at(input, event.motion.x, event.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        input->button = event.button.button;
        input_at(input, event.button.x, event.button.y);
        break;
    case SDL_ACTIVEEVENT:
        input->gain = event.active.gain;
        input->state = event.active.state;
        break;
    default:
        break;
    }
}

bool IO_input_take(IO_input *input) {
    SDL_Event event;
    if (!IO_source_event(&event, false)) {
        return false;
    }
    input_of(event, input);
    return true;
}

bool IO_input_take_window(IO_input *input) {
    SDL_Event event;
    if (!IO_source_event(&event, true)) {
        return false;
    }
    input_of(event, input);
    return true;
}

bool IO_input_is_press(const IO_input *input) {
    return input->type == SDL_KEYDOWN || input->type == SDL_MOUSEBUTTONDOWN;
}

// SDL numbers buttons from 1; `buttons` holds eight of them. A number
// beyond would shift past the mask's width: such a press has no bit.
static const int32_t IO_MOUSE_BUTTONS = 8;

static uint8_t button_bit(int32_t button) {
    return button >= 1 && button <= IO_MOUSE_BUTTONS ? (uint8_t)(1u << (button - 1)) : 0;
}

static void buttons_let_go() {
    mouse.old_buttons = mouse.buttons;
    mouse.buttons = 0;
}

static void pointer_at(int32_t x, int32_t y, int32_t logical_x, int32_t logical_y) {
    mouse.x = x;
    mouse.y = y;
    pointer_logical_x = logical_x;
    pointer_logical_y = logical_y;
}

void IO_input_deliver(const IO_input *input) {
    switch (input->type) {
    case SDL_KEYDOWN:
        current_key = SDLK_UNKNOWN;
        mods = (SDLMod)input->mod;
        break;
    case SDL_KEYUP:
        IO_key_release();
        break;
    case SDL_MOUSEMOTION:
        mouse.old_x = mouse.x;
        mouse.old_y = mouse.y;
        pointer_at(input->x, input->y, input->logical_x, input->logical_y);
        mouse.buttons = (uint8_t)input->held;
        break;
    case SDL_MOUSEBUTTONDOWN:
        mouse.old_buttons = mouse.buttons;
        mouse.button_x = input->x;
        mouse.button_y = input->y;
        mouse.buttons = (uint8_t)(mouse.buttons | button_bit(input->button));
        break;
    case SDL_MOUSEBUTTONUP:
        // Releasing any button lets go of them all. The press the screen is
        // handed stays: a quick click's release often comes before the
        // screen's call.
        buttons_let_go();
        break;
    default:
        break;
    }
}

// What the main loop took from the queue and has not handed on yet. At a
// press a pass, the store holds what comes faster than the frame rate.
static const int IO_HELD_INPUTS = 512;

static IO_input held[IO_HELD_INPUTS];
static int held_first = 0;
static int held_count = 0;

bool IO_input_held_full() {
    return held_count == IO_HELD_INPUTS;
}

void IO_input_hold(const IO_input *input) {
    if (IO_input_held_full()) {
        return;
    }
    held[(held_first + held_count) % IO_HELD_INPUTS] = *input;
    held_count++;
}

const IO_input *IO_input_first() {
    return held_count > 0 ? &held[held_first] : NULL;
}

void IO_input_drop_first() {
    if (held_count > 0) {
        held_first = (held_first + 1) % IO_HELD_INPUTS;
        held_count--;
    }
}

// Input meant for a screen that is no longer there.
static void input_forget() {
    held_first = 0;
    held_count = 0;
}

// ----------------------------------------------------------------- keyboard

static void key_events(int state) {
    IO_event_state(SDL_KEYDOWN, state);
    IO_event_state(SDL_KEYUP, state);
}

void IO_key_init() {
    info(IO_MODULE, "initializing keyboard..");
    // Ignoring the key events also drops those already queued: what was
    // typed before this moment never reaches a screen.
    key_events(SDL_IGNORE);
    clock_delay(100);
    SDL_EnableKeyRepeat(0, 0);
    key_events(SDL_ENABLE);
    IO_key_release();
    mods = KMOD_NONE;
    info(IO_MODULE, "keyboard init completed");
}

void IO_key_reset() {
    info(IO_MODULE, "resetting keyboard..");
    key_events(SDL_IGNORE);
    IO_key_release();
    mods = KMOD_NONE;
    SDL_EnableKeyRepeat(SDL_DEFAULT_REPEAT_DELAY, SDL_DEFAULT_REPEAT_INTERVAL);
    info(IO_MODULE, "keyboard reset completed");
}

void IO_key_release() {
    current_key = SDLK_UNKNOWN;
}

static bool key_press_of(const IO_input *input, SDLKey key) {
    return input->type == SDL_KEYDOWN && input->key == (int32_t)key;
}

static bool untaken(const IO_input *press) {
    return press != NULL && press->taken == 0;
}

bool IO_input_key_pressed(const IO_input *input, SDLKey key, SDLMod mod) {
    if (!key_press_of(input, key) || input->mod != (int32_t)mod) {
        return false;
    }
    printf("key (%d, %x) = (%d, %d)\n", (int)key, (unsigned)input->mod, 1,
           (int)(input->mod & (int32_t)mod));
    fflush(stdout);
    current_key = key;
    return true;
}

bool IO_complete_key_pressed(IO_input *press, complete_key compkey) {
    if (!untaken(press) || !IO_input_key_pressed(press, compkey.key, compkey.mod)) {
        return false;
    }
    press->taken = 1;
    return true;
}

bool IO_keymod_pressed(IO_input *press, SDLKey key, SDLMod mod) {
    complete_key compkey = {key, mod};
    return IO_complete_key_pressed(press, compkey);
}

bool IO_keymod_pressed_any_locks(IO_input *press, SDLKey key, SDLMod mod) {
    const int32_t locks = KMOD_NUM | KMOD_CAPS;
    const int32_t held = press != NULL ? press->mod : 0;
    return IO_keymod_pressed(press, key, (SDLMod)((mod & ~locks) | (held & locks)));
}

int IO_genkey_pressed(IO_input *press, generic_key genkey) {
    switch (genkey.type) {
    case KEY:
        if (!untaken(press) || !key_press_of(press, (SDLKey)genkey.code)) {
            return 0;
        }
        current_key = (SDLKey)genkey.code;
        press->taken = 1;
        return 1;
    case MOD:
        return genkey.code & mods;
    }
    return 0;
}

bool IO_key_pressed(IO_input *press, SDLKey key) {
    generic_key genkey = {key, KEY};
    return IO_genkey_pressed(press, genkey) != 0;
}

bool IO_mod_pressed(SDLMod mod) {
    generic_key genkey = {mod, MOD};
    return IO_genkey_pressed(NULL, genkey) != 0;
}

// -------------------------------------------------------------------- mouse

static void mouse_events(int state) {
    IO_event_state(SDL_MOUSEBUTTONUP, state);
    IO_event_state(SDL_MOUSEBUTTONDOWN, state);
    IO_event_state(SDL_MOUSEMOTION, state);
}

void IO_mouse_init() {
    mouse_events(SDL_IGNORE);
    clock_delay(100);
    mouse_events(SDL_ENABLE);
    SDL_ShowCursor(SDL_DISABLE);
    int x = 0;
    int y = 0;
    mouse.buttons = IO_source_mouse_state(&x, &y);
    pointer_at(x, y, logical(x), logical(y));
    mouse.old_buttons = 0;
    // No press yet: no box holds it.
    mouse.button_x = -1;
    mouse.button_y = -1;
    mouse.old_x = mouse.x;
    mouse.old_y = mouse.y;
}

static bool button_press_of(const IO_input *press) {
    return untaken(press) && press->type == SDL_MOUSEBUTTONDOWN;
}

void IO_mouse_reset() {
    mouse_events(SDL_IGNORE);
    IO_mouse_buttons_release();
    SDL_ShowCursor(SDL_ENABLE);
}

void IO_mouse_buttons_release() {
    buttons_let_go();
}

// The box and the position are both in logical units.
static bool point_in_box(int32_t px, int32_t py, int x, int y, int width, int height) {
    return x <= px && px < x + width && y <= py && py < y + height;
}

bool IO_mouse_in_box(int x, int y, int width, int height) {
    return point_in_box(pointer_logical_x, pointer_logical_y, x, y, width, height);
}

bool IO_mouse_click_in_box(const IO_input *press, int x, int y, int width, int height) {
    return button_press_of(press) &&
           point_in_box(press->logical_x, press->logical_y, x, y, width, height);
}

bool IO_mouse_clicked(const IO_input *press, int buttons_mask) {
    return button_press_of(press) && (button_bit(press->button) & buttons_mask) != 0;
}

bool IO_mouse_clicked_in_box(const IO_input *press, int button_mask, int x, int y, int width,
                             int height) {
    return IO_mouse_clicked(press, button_mask) &&
           IO_mouse_click_in_box(press, x, y, width, height);
}

bool IO_mouse_has_moved() {
    return mouse.x != mouse.old_x || mouse.y != mouse.old_y;
}

void IO_mouse_set_pointer(void *pointer) {
    mouse.pointer = pointer;
}

void IO_mouse_drop_pointer_if_moved() {
    if (IO_mouse_has_moved()) {
        IO_mouse_set_pointer(NULL);
    }
}

// ----------------------------------------------------------------- flushing

void IO_flush() {
    input_forget();
    IO_mouse_reset();
    IO_key_reset();
    clock_delay(100);
    IO_key_init();
    IO_mouse_init();
}

void IO_flush_events() {
    input_forget();
    // Every event taken here was pumped first, so a window event cannot
    // slip past between the take and the drop.
    window_events kept;
    kept.count = 0;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (IO_is_window_event(event)) {
            window_events_keep(&kept, &event);
        }
    }
    window_events_put_back(&kept);
}

void IO_requeue_window_event(const IO_input *input) {
    SDL_Event event = {};
    event.type = (Uint8)input->type;
    if (input->type == SDL_ACTIVEEVENT) {
        event.active.gain = (Uint8)input->gain;
        event.active.state = (Uint8)input->state;
    }
    window_events kept;
    window_events_take(&kept);
    SDL_PushEvent(&event);
    window_events_put_back(&kept);
}

void IO_unsupported_event(const IO_input *) {}
