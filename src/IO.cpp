// Keyboard and mouse state, fed one SDL event at a time by the main loop,
// and the key and box tests the screens ask. A key test that finds its key
// down consumes the press, so one press answers exactly one test.
#include "IO.h"

#include <cstdio>

#include "core_options.h"
#include "util.h"

static const char *const IO_MODULE = "IO";

uint8_t *keys = NULL;
SDLMod mods = KMOD_NONE;
SDLKey current_key = SDLK_UNKNOWN;
mouse_status mouse = {};

// ---------------------------------------------------------------- lifecycle

void IO_init() {
    info(IO_MODULE, "starting module init..");
    IO_key_init();
    IO_mouse_init();
    info(IO_MODULE, "module init completed");
}

void IO_reset() {
    info(IO_MODULE, "starting module reset..");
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

static bool is_window_event(const SDL_Event *event) {
    return event->type == SDL_QUIT || event->type == SDL_ACTIVEEVENT;
}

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
    kept->count = SDL_PeepEvents(kept->events, IO_KEPT_EVENTS, SDL_GETEVENT,
                                 SDL_QUITMASK | SDL_ACTIVEEVENTMASK);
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
    if (window_events_kept != NULL && is_window_event(event)) {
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

// ----------------------------------------------------------------- keyboard

// Keys whose release was taken after their press in the pass that is
// running: the release takes effect once the screen has seen the press.
static bool key_release_due[SDLK_LAST];

static void key_events(int state) {
    IO_event_state(SDL_KEYDOWN, state);
    IO_event_state(SDL_KEYUP, state);
}

void IO_key_init() {
    info(IO_MODULE, "initializing keyboard..");
    // Ignoring the key events also drops those already queued: what was
    // typed before this moment never reaches a screen.
    key_events(SDL_IGNORE);
    SDL_Delay(100);
    SDL_EnableKeyRepeat(0, 0);
    key_events(SDL_ENABLE);
    IO_key_release();
    IO_key_get_status();
    info(IO_MODULE, "keyboard init completed");
}

void IO_key_reset() {
    info(IO_MODULE, "resetting keyboard..");
    key_events(SDL_IGNORE);
    IO_key_release();
    for (int key = 0; key < SDLK_LAST; key++) {
        if (keys != NULL) {
            keys[key] = 0;
        }
        key_release_due[key] = false;
    }
    mods = KMOD_NONE;
    SDL_EnableKeyRepeat(SDL_DEFAULT_REPEAT_DELAY, SDL_DEFAULT_REPEAT_INTERVAL);
    info(IO_MODULE, "keyboard reset completed");
}

void IO_key_release() {
    current_key = SDLK_UNKNOWN;
}

void IO_key_get_status() {
    keys = SDL_GetKeyState(NULL);
    mods = SDL_GetModState();
}

static bool key_in_table(SDLKey key) {
    return (int)key >= 0 && (int)key < SDLK_LAST;
}

void IO_key_event(const SDL_KeyboardEvent *event) {
    IO_key_get_status();
    current_key = SDLK_UNKNOWN;
    if (event == NULL) {
        return;
    }
    // SDL writes its key-state table when it pumps, so a release pumped
    // with its press has cleared the entry before the press is taken: the
    // press the event names is held until a test takes it. The modifiers
    // are those of the event, not those left after every pumped event.
    mods = (SDLMod)event->keysym.mod;
    const SDLKey key = event->keysym.sym;
    if (keys != NULL && key_in_table(key)) {
        keys[key] = 1;
        key_release_due[key] = false;
    }
}

void IO_key_up(const SDL_KeyboardEvent *event) {
    IO_key_release();
    const SDLKey key = event->keysym.sym;
    if (key_in_table(key)) {
        key_release_due[key] = true;
    }
}

// Whether `key` is down in the key-state table. A key outside the table,
// or a table not read yet, is never down.
static bool key_down(SDLKey key) {
    const int index = (int)key;
    return keys != NULL && index >= 0 && index < SDLK_LAST && keys[index] == 1;
}

// Takes the press: the next test of the same key is false until SDL sees
// the key go down again.
static void key_consume(SDLKey key) {
    current_key = key;
    keys[key] = 0;
}

bool IO_complete_key_pressed(complete_key compkey) {
    if (!key_down(compkey.key) || mods != compkey.mod) {
        return false;
    }
    printf("key (%d, %x) = (%d, %d)\n", (int)compkey.key, (unsigned)mods, 1,
           (int)(mods & compkey.mod));
    fflush(stdout);
    key_consume(compkey.key);
    return true;
}

bool IO_keymod_pressed(SDLKey key, SDLMod mod) {
    complete_key compkey = {key, mod};
    return IO_complete_key_pressed(compkey);
}

int IO_genkey_pressed(generic_key genkey) {
    switch (genkey.type) {
    case KEY:
        if (!key_down((SDLKey)genkey.code)) {
            return 0;
        }
        key_consume((SDLKey)genkey.code);
        return 1;
    case MOD:
        return genkey.code & mods;
    }
    return 0;
}

bool IO_key_pressed(SDLKey key) {
    generic_key genkey = {key, KEY};
    return IO_genkey_pressed(genkey) != 0;
}

bool IO_mod_pressed(SDLMod mod) {
    generic_key genkey = {mod, MOD};
    return IO_genkey_pressed(genkey) != 0;
}

// -------------------------------------------------------------------- mouse

static void mouse_events(int state) {
    IO_event_state(SDL_MOUSEBUTTONUP, state);
    IO_event_state(SDL_MOUSEBUTTONDOWN, state);
    IO_event_state(SDL_MOUSEMOTION, state);
}

void IO_mouse_init() {
    mouse_events(SDL_IGNORE);
    SDL_Delay(100);
    mouse_events(SDL_ENABLE);
    SDL_ShowCursor(SDL_DISABLE);
    mouse.buttons = SDL_GetMouseState(&mouse.x, &mouse.y);
    mouse.old_buttons = 0;
    // No press yet: no box with non-negative coordinates holds (-1, -1).
    mouse.button_x = -1;
    mouse.button_y = -1;
    mouse.old_x = mouse.x;
    mouse.old_y = mouse.y;
}

// Buttons pressed in the pass that is running, and whether a release came
// after such a press: a press reaches the screen once even when its release
// came in the same pass, and the release takes effect after that.
static uint8_t mouse_pressed_in_pass = 0;
static bool mouse_release_due = false;

void IO_mouse_reset() {
    mouse_events(SDL_IGNORE);
    mouse_pressed_in_pass = 0;
    mouse_release_due = false;
    IO_mouse_buttons_release();
    SDL_ShowCursor(SDL_ENABLE);
}

void IO_mouse_buttons_release() {
    mouse.old_buttons = mouse.buttons;
    mouse.buttons = 0;
}

void IO_mouse_get_status(const SDL_MouseMotionEvent *event) {
    mouse.old_x = mouse.x;
    mouse.old_y = mouse.y;
    mouse.x = event->x;
    mouse.y = event->y;
    // A motion after a quick click reports the button up already.
    mouse.buttons = (uint8_t)(event->state | mouse_pressed_in_pass);
}

// SDL numbers buttons from 1; `buttons` holds eight of them.
static const int IO_MOUSE_BUTTONS = 8;

void IO_mouse_get_button_status(const SDL_MouseButtonEvent *event) {
    mouse.old_buttons = mouse.buttons;
    mouse.button_x = event->x;
    mouse.button_y = event->y;
    // A button number beyond the mask would shift past its width; such a
    // press keeps its position but sets no bit.
    if (event->button >= 1 && event->button <= IO_MOUSE_BUTTONS) {
        const uint8_t bit = (uint8_t)(1u << (event->button - 1));
        mouse.buttons = (uint8_t)(mouse.buttons | bit);
        mouse_pressed_in_pass = (uint8_t)(mouse_pressed_in_pass | bit);
        mouse_release_due = false;
    }
}

void IO_mouse_button_up() {
    if (mouse_pressed_in_pass != 0) {
        mouse_release_due = true;
    } else {
        IO_mouse_buttons_release();
    }
}

// The box is in logical units, the position in window pixels.
static bool point_in_box(int px, int py, int x, int y, int width, int height) {
    const int s = video_options.scale;
    return x * s <= px && px < (x + width) * s && y * s <= py && py < (y + height) * s;
}

bool IO_mouse_in_box(int x, int y, int width, int height) {
    return point_in_box(mouse.x, mouse.y, x, y, width, height);
}

bool IO_mouse_click_in_box(int x, int y, int width, int height) {
    return point_in_box(mouse.button_x, mouse.button_y, x, y, width, height);
}

bool IO_mouse_clicked(int buttons_mask) {
    return (mouse.buttons & buttons_mask) != 0;
}

bool IO_mouse_clicked_in_box(int button_mask, int x, int y, int width, int height) {
    return IO_mouse_clicked(button_mask) && IO_mouse_click_in_box(x, y, width, height);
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

// ------------------------------------------------------------ end of pass

void IO_end_of_pass() {
    for (int key = 0; key < SDLK_LAST; key++) {
        if (key_release_due[key]) {
            key_release_due[key] = false;
            if (keys != NULL) {
                keys[key] = 0;
            }
        }
    }
    if (mouse_release_due) {
        mouse_release_due = false;
        IO_mouse_buttons_release();
    }
    mouse_pressed_in_pass = 0;
}

// ----------------------------------------------------------------- flushing

void IO_flush() {
    IO_mouse_reset();
    IO_key_reset();
    SDL_Delay(100);
    IO_key_init();
    IO_mouse_init();
}

void IO_flush_events() {
    // Every event taken here was pumped first, so a window event cannot
    // slip past between the take and the drop.
    window_events kept;
    kept.count = 0;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (is_window_event(&event)) {
            window_events_keep(&kept, &event);
        }
    }
    window_events_put_back(&kept);
}

void IO_requeue_window_event(const SDL_Event *event) {
    window_events kept;
    window_events_take(&kept);
    SDL_Event copy = *event;
    SDL_PushEvent(&copy);
    window_events_put_back(&kept);
}

void IO_unsupported_event(const SDL_Event *) {}
