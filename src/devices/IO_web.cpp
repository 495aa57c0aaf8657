// The browser build's SDL 1.2 below the input module: start and errors, the
// clock and the sleep (which hands the browser its turn), and the event
// queue, which the page fills with SDL 1.2's own events: keys by their
// position on the keyboard with SDL 1.2's key numbers and modifiers, the
// pointer in window pixels, a hidden tab as an iconify, a closed page as a
// quit (web/vrnh.js). The queue, its filter and its per-type switches work
// as the classic library's do.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <emscripten.h>
#include <sys/stat.h>
#include <unistd.h>

#include <SDL/SDL.h>
#include <zlib.h>

#include "IO_replay_file.h"

// What the page took since the last pump, one event at a time: type and
// four numbers (the arrays of Module.vrnhEvents in web/vrnh.js); 0 when
// there is none.
EM_JS(int, web_event_next, (int *out), {
    const e = Module.vrnhEvents.shift();
    if (!e) {
        return 0;
    }
    for (let i = 0; i < 5; i++) {
        HEAP32[(out >> 2) + i] = e[i] | 0;
    }
    return 1;
});

static Uint32 initialized = 0;
static char error_text[256] = "";

constexpr int QUEUE_SIZE = 128; // SDL 1.2's own
static SDL_Event queue[QUEUE_SIZE];
static int queue_head = 0, queue_count = 0;
static SDL_EventFilter filter = NULL;
static Uint8 event_states[SDL_NUMEVENTS];
static bool event_states_set = false;
static int mouse_x = 0, mouse_y = 0;
static Uint8 mouse_buttons = 0;
static Uint8 key_states[SDLK_LAST];
static bool key_repeat = false;

static void states_default() {
    if (!event_states_set) {
        memset(event_states, SDL_ENABLE, sizeof event_states);
        event_states[SDL_SYSWMEVENT] = SDL_IGNORE;
        event_states_set = true;
    }
}

static bool queue_add(const SDL_Event &event) {
    if (queue_count == QUEUE_SIZE) {
        return false;
    }
    queue[(queue_head + queue_count++) % QUEUE_SIZE] = event;
    return true;
}

static void queue_remove(int index) {
    // `index` counts from the head; the rest closes up behind it.
    for (int i = index; i < queue_count - 1; i++) {
        queue[(queue_head + i) % QUEUE_SIZE] = queue[(queue_head + i + 1) % QUEUE_SIZE];
    }
    queue_count--;
}

// An event posted as a driver posts one: through the switch of its type
// and the filter, the pointer's state kept.
static void post(SDL_Event &event) {
    states_default();
    if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
        // A key that is already where the event would put it changes
        // nothing: SDL 1.2 drops such an event.
        const int sym = event.key.keysym.sym;
        if (sym <= SDLK_UNKNOWN || sym >= SDLK_LAST) {
            return;
        }
        const Uint8 state = event.type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        if (key_states[sym] == state && !(state == SDL_PRESSED && key_repeat)) {
            return;
        }
        key_states[sym] = state;
    } else if (event.type == SDL_MOUSEMOTION) {
        if (event.motion.x == mouse_x && event.motion.y == mouse_y) {
            return;
        }
        mouse_x = event.motion.x;
        mouse_y = event.motion.y;
    } else if (event.type == SDL_MOUSEBUTTONDOWN) {
        mouse_buttons |= (Uint8)SDL_BUTTON(event.button.button);
        mouse_x = event.button.x;
        mouse_y = event.button.y;
    } else if (event.type == SDL_MOUSEBUTTONUP) {
        mouse_buttons &= (Uint8)~SDL_BUTTON(event.button.button);
    }
    if (event_states[event.type] == SDL_IGNORE) {
        return;
    }
    if (filter == NULL || filter(&event)) {
        queue_add(event);
    }
}

int SDL_Init(Uint32 flags) {
    return SDL_InitSubSystem(flags);
}

int SDL_InitSubSystem(Uint32 flags) {
    states_default();
    initialized |= flags & (SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_AUDIO);
    return 0;
}

void SDL_QuitSubSystem(Uint32 flags) {
    initialized &= ~flags;
}

Uint32 SDL_WasInit(Uint32 flags) {
    return initialized & (flags == 0 ? ~0u : flags);
}

void SDL_Quit(void) {
    initialized = 0;
}

const char *SDL_GetError(void) {
    return error_text;
}

void SDL_SetError(const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(error_text, sizeof error_text, format, arguments);
    va_end(arguments);
}

void SDL_ClearError(void) {
    error_text[0] = '\0';
}

const SDL_version *SDL_Linked_Version(void) {
    static SDL_version version;
    SDL_VERSION(&version);
    return &version;
}

Uint32 SDL_GetTicks(void) {
    static const double start = emscripten_get_now();
    return (Uint32)(emscripten_get_now() - start);
}

// The time the game keeps the page's thread between two sleeps, summed up
// (Module.vrnhBusy, in ms): the page's side of its CPU per frame.
EM_JS(void, web_sleep_begins, (void), { Module.vrnhBusy += performance.now() - Module.vrnhAwake; });
EM_JS(void, web_sleep_ends, (void), { Module.vrnhAwake = performance.now(); });

void SDL_Delay(Uint32 ms) {
    // The page runs between the game's steps: its events, its drawing.
    web_sleep_begins();
    emscripten_sleep(ms);
    web_sleep_ends();
}

int SDL_EnableKeyRepeat(int delay, int interval) {
    (void)interval;
    // The browser's own repeat stands in for SDL's timer.
    key_repeat = delay > 0;
    EM_ASM({ Module.vrnhKeyRepeat = $0 > 0; }, delay);
    return 0;
}

void SDL_PumpEvents(void) {
    int n[5];
    while (web_event_next(n)) {
        // The page sends an event's numbers in the order a recording's line
        // holds them, and is read back the same way.
        const IO_replay_event_form *form = IO_replay_form_of_type(n[0]);
        if (form->type < 0) {
            continue; // a type the page never sends
        }
        const int64_t numbers[3] = {n[1], n[2], n[3]};
        SDL_Event event = IO_replay_event_of(form, numbers);
        if (event.type == SDL_MOUSEMOTION) {
            // The page gives the place alone; the buttons held and the move
            // are the driver's.
            event.motion.state = mouse_buttons;
            event.motion.xrel = (Sint16)(n[1] - mouse_x);
            event.motion.yrel = (Sint16)(n[2] - mouse_y);
        }
        post(event);
    }
}

int SDL_PeepEvents(SDL_Event *events, int numevents, SDL_eventaction action, Uint32 mask) {
    if (action == SDL_ADDEVENT) {
        int added = 0;
        while (added < numevents && queue_add(events[added])) {
            added++;
        }
        return added;
    }
    int found = 0;
    for (int i = 0; i < queue_count && found < numevents;) {
        const SDL_Event &event = queue[(queue_head + i) % QUEUE_SIZE];
        if ((SDL_EVENTMASK(event.type) & mask) == 0) {
            i++;
            continue;
        }
        if (events != NULL) {
            events[found] = event;
        }
        found++;
        if (action == SDL_GETEVENT) {
            queue_remove(i);
        } else {
            i++;
        }
    }
    return found;
}

int SDL_PollEvent(SDL_Event *event) {
    SDL_PumpEvents();
    return SDL_PeepEvents(event, 1, event != NULL ? SDL_GETEVENT : SDL_PEEKEVENT, SDL_ALLEVENTS) >
           0;
}

int SDL_PushEvent(SDL_Event *event) {
    return queue_add(*event) ? 0 : -1;
}

void SDL_SetEventFilter(SDL_EventFilter new_filter) {
    // As SDL 1.2 does: the queue is drained through the new filter.
    filter = new_filter;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
}

SDL_EventFilter SDL_GetEventFilter(void) {
    return filter;
}

Uint8 SDL_EventState(Uint8 type, int state) {
    states_default();
    if (type >= SDL_NUMEVENTS) {
        return SDL_IGNORE;
    }
    const Uint8 was = event_states[type];
    if (state == SDL_IGNORE || state == SDL_ENABLE) {
        event_states[type] = (Uint8)state;
        // As SDL 1.2 does, every pending event is drained (through the
        // filter, which may keep what it must).
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
    }
    return was;
}

Uint8 SDL_GetMouseState(int *x, int *y) {
    if (x != NULL) {
        *x = mouse_x;
    }
    if (y != NULL) {
        *y = mouse_y;
    }
    return mouse_buttons;
}

// The browser's file system starts with a mask that takes every permission
// away from a new file (saves and recordings would be written unreadable):
// the usual one is set before anything runs.
static const mode_t startup_mask = umask(022);

// The browser's file system makes no hard links, which the lock file is
// put in place with; in its memory-only /tmp, where no other copy of the
// game can look (the page keeps other tabs out with a Web Lock), a move
// into an empty place does what the link did for the copy that made it.
extern "C" int link(const char *from, const char *to) {
    struct stat status;
    if (lstat(to, &status) == 0) {
        errno = EEXIST;
        return -1;
    }
    return rename(from, to);
}

// zlib's CRC-32 (the reflected polynomial 0xedb88320), for the recording's
// check sums: the page has no zlib.
uLong crc32_z(uLong crc, const Bytef *buf, z_size_t len) {
    static uint32_t table[256];
    static bool made = false;
    if (!made) {
        for (uint32_t n = 0; n < 256; n++) {
            uint32_t c = n;
            for (int k = 0; k < 8; k++) {
                c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            }
            table[n] = c;
        }
        made = true;
    }
    uint32_t c = (uint32_t)crc ^ 0xffffffffu;
    for (z_size_t i = 0; buf != NULL && i < len; i++) {
        c = table[(c ^ buf[i]) & 0xff] ^ (c >> 8);
    }
    return c ^ 0xffffffffu;
}
