// The part of SDL 1.2's interface the game uses, for the browser build:
// the same types, fields and numbers as SDL 1.2 itself (key numbers, event
// types, flags), so that the code above the devices layer builds unchanged
// and writes the same log lines and recordings. The functions are the
// browser backend's (src/devices/*_web.cpp), drawing into 8-bit memory as
// the classic library does.
#ifndef VRNH_WEB_SDL_H
#define VRNH_WEB_SDL_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#define SDLCALL

// These widths carry through to the structs and flag words below, so a value too large for its
// type wraps silently: 256 stored in a Uint8 becomes 0.
typedef uint8_t Uint8;
typedef int8_t Sint8;
typedef uint16_t Uint16;
typedef int16_t Sint16;
typedef uint32_t Uint32;
typedef int32_t Sint32;

// ------------------------------------------------------------ start, errors

#define SDL_INIT_TIMER 0x00000001u
#define SDL_INIT_AUDIO 0x00000010u
#define SDL_INIT_VIDEO 0x00000020u

// SDL 1.2 gives 0 for success and -1 for failure, so test the result against zero, not as a truth
// value.
int SDL_Init(Uint32 flags);
int SDL_InitSubSystem(Uint32 flags);
void SDL_QuitSubSystem(Uint32 flags);
Uint32 SDL_WasInit(Uint32 flags);
void SDL_Quit(void);

const char *SDL_GetError(void);
// The attribute makes the compiler check the arguments from the second on against the format; text
// that may hold a percent sign has to go through "%s".
void SDL_SetError(const char *format, ...) __attribute__((format(printf, 1, 2)));
void SDL_ClearError(void);

struct SDL_version {
    Uint8 major, minor, patch;
};
// Expands to a bare block that evaluates x three times, so pass a plain pointer and don't put it
// unbraced before an else.
#define SDL_VERSION(x)                                                                             \
    {                                                                                              \
        (x)->major = 1;                                                                            \
        (x)->minor = 2;                                                                            \
        (x)->patch = 15;                                                                           \
    }
const SDL_version *SDL_Linked_Version(void);

// Milliseconds in 32 bits wrap after about 49 days. Subtracting as Uint32 still gives the right
// interval: from 0xFFFFFFF0 to 0x10 is 0x20, or 32 ms.
Uint32 SDL_GetTicks(void);
void SDL_Delay(Uint32 ms);

// ------------------------------------------------------------------- video

struct SDL_Rect {
    // The position is signed, so a rectangle may start left of or above a surface. The size is
    // not: -1 stored in w reads back as 65535.
    Sint16 x, y;
    Uint16 w, h;
};

struct SDL_Color {
    Uint8 r, g, b, unused;
};

struct SDL_Palette {
    int ncolors;
    SDL_Color *colors;
};

struct SDL_PixelFormat {
    SDL_Palette *palette;
    Uint8 BitsPerPixel, BytesPerPixel;
    // A channel is packed as (value >> loss) << shift. With 5 bits of red at the top of a 16-bit
    // pixel, loss is 3 and shift 11, so 255 becomes 31 and then 0xF800.
    Uint8 Rloss, Gloss, Bloss, Aloss;
    Uint8 Rshift, Gshift, Bshift, Ashift;
    Uint32 Rmask, Gmask, Bmask, Amask;
    Uint32 colorkey;
    Uint8 alpha;
};

struct SDL_Surface {
    Uint32 flags;
    SDL_PixelFormat *format;
    int w, h;
    // Bytes from one row to the next, which padding can make larger than w * BytesPerPixel. In an
    // 8-bit surface with pitch 324, pixel (5, 2) is at byte 2 * 324 + 5 = 653.
    Uint16 pitch;
    void *pixels;
    int offset;
    void *hwdata;
    SDL_Rect clip_rect;
    Uint32 unused1;
    Uint32 locked;
    void *map;
    unsigned int format_version;
    int refcount;
};

// Zero, so it can't be tested with &; a software surface is one without the SDL_HWSURFACE bit.
#define SDL_SWSURFACE 0x00000000u
#define SDL_HWSURFACE 0x00000001u
#define SDL_ASYNCBLIT 0x00000004u
#define SDL_ANYFORMAT 0x10000000u
#define SDL_HWPALETTE 0x20000000u
#define SDL_DOUBLEBUF 0x40000000u
#define SDL_FULLSCREEN 0x80000000u
#define SDL_HWACCEL 0x00000100u
#define SDL_SRCCOLORKEY 0x00001000u
#define SDL_RLEACCELOK 0x00002000u
#define SDL_RLEACCEL 0x00004000u
#define SDL_SRCALPHA 0x00010000u
#define SDL_PREALLOC 0x01000000u

// Tells whether pixels may be touched only between SDL_LockSurface and SDL_UnlockSurface. With
// offset 0, flags of SDL_SRCCOLORKEY alone give false; adding SDL_RLEACCEL makes it true. The
// argument is evaluated twice.
#define SDL_MUSTLOCK(surface)                                                                      \
    ((surface)->offset ||                                                                          \
     (((surface)->flags & (SDL_HWSURFACE | SDL_ASYNCBLIT | SDL_RLEACCEL)) != 0))

#define SDL_LOGPAL 0x01
#define SDL_PHYSPAL 0x02

// SDL 1.2 has two results that are not lists: NULL for no mode, and (SDL_Rect **)-1 for any size.
// Check both before walking the array to its closing NULL.
SDL_Rect **SDL_ListModes(SDL_PixelFormat *format, Uint32 flags);
char *SDL_VideoDriverName(char *namebuf, int maxlen);
// By SDL 1.2's rules the library owns the screen surface, so the caller doesn't free it; NULL
// means the mode could not be set.
SDL_Surface *SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags);
SDL_Surface *SDL_CreateRGBSurface(Uint32 flags, int width, int height, int depth, Uint32 Rmask,
                                  Uint32 Gmask, Uint32 Bmask, Uint32 Amask);
// Yields a new surface and leaves the source alone, so each needs its own SDL_FreeSurface.
SDL_Surface *SDL_DisplayFormat(SDL_Surface *surface);
void SDL_FreeSurface(SDL_Surface *surface);
int SDL_LockSurface(SDL_Surface *surface);
void SDL_UnlockSurface(SDL_Surface *surface);
// Here 1 is the good result, unlike the calls that give 0. colors[0] goes to entry firstcolor:
// with firstcolor 16 and ncolors 16, entries 16 to 31 change.
int SDL_SetColors(SDL_Surface *surface, SDL_Color *colors, int firstcolor, int ncolors);
int SDL_SetColorKey(SDL_Surface *surface, Uint32 flag, Uint32 key);
int SDL_SetAlpha(SDL_Surface *surface, Uint32 flag, Uint8 alpha);
int SDL_FillRect(SDL_Surface *dst, SDL_Rect *dstrect, Uint32 color);
// Only x and y of dstrect place the copy. SDL 1.2 writes the clipped rectangle back into it, so
// set it again before reusing it for another blit.
int SDL_UpperBlit(SDL_Surface *src, SDL_Rect *srcrect, SDL_Surface *dst, SDL_Rect *dstrect);
#define SDL_BlitSurface SDL_UpperBlit
void SDL_UpdateRects(SDL_Surface *screen, int numrects, SDL_Rect *rects);
void SDL_UpdateRect(SDL_Surface *screen, Sint32 x, Sint32 y, Uint32 w, Uint32 h);
int SDL_ShowCursor(int toggle);
void SDL_WM_SetCaption(const char *title, const char *icon);

// ------------------------------------------------------------------ files

struct SDL_RWops {
    // Each function takes its own stream as context, so a call reads ops->read(ops, ...). Reads
    // and writes count items, not bytes: size 4 with maxnum 10 asks for 40 bytes and returns at
    // most 10.
    int(SDLCALL *seek)(SDL_RWops *context, int offset, int whence);
    int(SDLCALL *read)(SDL_RWops *context, void *ptr, int size, int maxnum);
    int(SDLCALL *write)(SDL_RWops *context, const void *ptr, int size, int num);
    int(SDLCALL *close)(SDL_RWops *context);
    Uint32 type;
    // The members share storage, so the four functions must use the same one that the stream's
    // creator filled in.
    union {
        struct {
            int autoclose;
            FILE *fp;
        } stdio;
        struct {
            void *data1;
        } unknown;
    } hidden;
};

#define RW_SEEK_SET 0
#define RW_SEEK_CUR 1
#define RW_SEEK_END 2

SDL_RWops *SDL_RWFromFP(FILE *fp, int autoclose);
// SDL 1.2 leaves the function pointers unset; fill them in before use. SDL_FreeRW releases the
// structure only and does not call close.
SDL_RWops *SDL_AllocRW(void);
void SDL_FreeRW(SDL_RWops *area);
// With freedst nonzero the call closes dst itself, so the caller must not close it again.
int SDL_SaveBMP_RW(SDL_Surface *surface, SDL_RWops *dst, int freedst);

// --------------------------------------------------------------------- keys

enum SDLKey {
    SDLK_UNKNOWN = 0,
    SDLK_FIRST = 0,
    SDLK_BACKSPACE = 8,
    SDLK_TAB = 9,
    SDLK_CLEAR = 12,
    SDLK_RETURN = 13,
    SDLK_PAUSE = 19,
    SDLK_ESCAPE = 27,
    SDLK_SPACE = 32,
    SDLK_EXCLAIM = 33,
    SDLK_QUOTEDBL = 34,
    SDLK_HASH = 35,
    SDLK_DOLLAR = 36,
    SDLK_AMPERSAND = 38,
    SDLK_QUOTE = 39,
    SDLK_LEFTPAREN = 40,
    SDLK_RIGHTPAREN = 41,
    SDLK_ASTERISK = 42,
    SDLK_PLUS = 43,
    SDLK_COMMA = 44,
    SDLK_MINUS = 45,
    SDLK_PERIOD = 46,
    SDLK_SLASH = 47,
    SDLK_0 = 48,
    SDLK_1 = 49,
    SDLK_2 = 50,
    SDLK_3 = 51,
    SDLK_4 = 52,
    SDLK_5 = 53,
    SDLK_6 = 54,
    SDLK_7 = 55,
    SDLK_8 = 56,
    SDLK_9 = 57,
    SDLK_COLON = 58,
    SDLK_SEMICOLON = 59,
    SDLK_LESS = 60,
    SDLK_EQUALS = 61,
    SDLK_GREATER = 62,
    SDLK_QUESTION = 63,
    SDLK_AT = 64,
    SDLK_LEFTBRACKET = 91,
    SDLK_BACKSLASH = 92,
    SDLK_RIGHTBRACKET = 93,
    SDLK_CARET = 94,
    SDLK_UNDERSCORE = 95,
    SDLK_BACKQUOTE = 96,
    // The letters are consecutive, so sym - SDLK_a gives 0 to 25, as 3 for SDLK_d. Capitals have
    // no numbers of their own; Shift shows in the keysym's mod.
    SDLK_a = 97,
    SDLK_b = 98,
    SDLK_c = 99,
    SDLK_d = 100,
    SDLK_e = 101,
    SDLK_f = 102,
    SDLK_g = 103,
    SDLK_h = 104,
    SDLK_i = 105,
    SDLK_j = 106,
    SDLK_k = 107,
    SDLK_l = 108,
    SDLK_m = 109,
    SDLK_n = 110,
    SDLK_o = 111,
    SDLK_p = 112,
    SDLK_q = 113,
    SDLK_r = 114,
    SDLK_s = 115,
    SDLK_t = 116,
    SDLK_u = 117,
    SDLK_v = 118,
    SDLK_w = 119,
    SDLK_x = 120,
    SDLK_y = 121,
    SDLK_z = 122,
    SDLK_DELETE = 127,
    // From here on the numbers don't fit a byte: cut to a Uint8, SDLK_KP0 would turn into
    // SDLK_UNKNOWN.
    SDLK_KP0 = 256,
    SDLK_KP1 = 257,
    SDLK_KP2 = 258,
    SDLK_KP3 = 259,
    SDLK_KP4 = 260,
    SDLK_KP5 = 261,
    SDLK_KP6 = 262,
    SDLK_KP7 = 263,
    SDLK_KP8 = 264,
    SDLK_KP9 = 265,
    SDLK_KP_PERIOD = 266,
    SDLK_KP_DIVIDE = 267,
    SDLK_KP_MULTIPLY = 268,
    SDLK_KP_MINUS = 269,
    SDLK_KP_PLUS = 270,
    SDLK_KP_ENTER = 271,
    SDLK_KP_EQUALS = 272,
    SDLK_UP = 273,
    SDLK_DOWN = 274,
    SDLK_RIGHT = 275,
    SDLK_LEFT = 276,
    SDLK_INSERT = 277,
    SDLK_HOME = 278,
    SDLK_END = 279,
    SDLK_PAGEUP = 280,
    SDLK_PAGEDOWN = 281,
    SDLK_F1 = 282,
    SDLK_F2 = 283,
    SDLK_F3 = 284,
    SDLK_F4 = 285,
    SDLK_F5 = 286,
    SDLK_F6 = 287,
    SDLK_F7 = 288,
    SDLK_F8 = 289,
    SDLK_F9 = 290,
    SDLK_F10 = 291,
    SDLK_F11 = 292,
    SDLK_F12 = 293,
    SDLK_F13 = 294,
    SDLK_F14 = 295,
    SDLK_F15 = 296,
    SDLK_NUMLOCK = 300,
    SDLK_CAPSLOCK = 301,
    SDLK_SCROLLOCK = 302,
    SDLK_RSHIFT = 303,
    SDLK_LSHIFT = 304,
    SDLK_RCTRL = 305,
    SDLK_LCTRL = 306,
    SDLK_RALT = 307,
    SDLK_LALT = 308,
    SDLK_RMETA = 309,
    SDLK_LMETA = 310,
    SDLK_LSUPER = 311,
    SDLK_RSUPER = 312,
    SDLK_MODE = 313,
    SDLK_COMPOSE = 314,
    SDLK_HELP = 315,
    SDLK_PRINT = 316,
    SDLK_SYSREQ = 317,
    SDLK_BREAK = 318,
    SDLK_MENU = 319,
    SDLK_POWER = 320,
    SDLK_EURO = 321,
    SDLK_UNDO = 322,
    // Takes the value after the highest key, 323, so an array of this size can be indexed by every
    // key named above.
    SDLK_LAST
};

enum SDLMod {
    // Test with &, not ==: left Shift with Num Lock on is 0x1001. Either Shift is the mask 0x0003.
    KMOD_NONE = 0x0000,
    KMOD_LSHIFT = 0x0001,
    KMOD_RSHIFT = 0x0002,
    KMOD_LCTRL = 0x0040,
    KMOD_RCTRL = 0x0080,
    KMOD_LALT = 0x0100,
    KMOD_RALT = 0x0200,
    KMOD_LMETA = 0x0400,
    KMOD_RMETA = 0x0800,
    KMOD_NUM = 0x1000,
    KMOD_CAPS = 0x2000,
    KMOD_MODE = 0x4000,
    KMOD_RESERVED = 0x8000
};

struct SDL_keysym {
    Uint8 scancode;
    SDLKey sym;
    SDLMod mod;
    Uint16 unicode;
};

#define SDL_DEFAULT_REPEAT_DELAY 500
#define SDL_DEFAULT_REPEAT_INTERVAL 30
int SDL_EnableKeyRepeat(int delay, int interval);

// ------------------------------------------------------------------ events

enum SDL_EventType {
    // The unnumbered names count up from here, so their order fixes their values: SDL_KEYDOWN is 2
    // and SDL_QUIT 12. Inserting one would shift those after it.
    SDL_NOEVENT = 0,
    SDL_ACTIVEEVENT,
    SDL_KEYDOWN,
    SDL_KEYUP,
    SDL_MOUSEMOTION,
    SDL_MOUSEBUTTONDOWN,
    SDL_MOUSEBUTTONUP,
    SDL_JOYAXISMOTION,
    SDL_JOYBALLMOTION,
    SDL_JOYHATMOTION,
    SDL_JOYBUTTONDOWN,
    SDL_JOYBUTTONUP,
    SDL_QUIT,
    SDL_SYSWMEVENT,
    SDL_EVENT_RESERVEDA,
    SDL_EVENT_RESERVEDB,
    SDL_VIDEORESIZE,
    SDL_VIDEOEXPOSE,
    SDL_USEREVENT = 24,
    SDL_NUMEVENTS = 32
};

// X must stay below SDL_NUMEVENTS, 32, for its bit to fit the mask: SDL_KEYDOWN gives 1 << 2, or
// 4.
#define SDL_EVENTMASK(X) (1u << (X))
#define SDL_ACTIVEEVENTMASK SDL_EVENTMASK(SDL_ACTIVEEVENT)
#define SDL_KEYDOWNMASK SDL_EVENTMASK(SDL_KEYDOWN)
#define SDL_KEYUPMASK SDL_EVENTMASK(SDL_KEYUP)
#define SDL_MOUSEMOTIONMASK SDL_EVENTMASK(SDL_MOUSEMOTION)
#define SDL_MOUSEBUTTONDOWNMASK SDL_EVENTMASK(SDL_MOUSEBUTTONDOWN)
#define SDL_MOUSEBUTTONUPMASK SDL_EVENTMASK(SDL_MOUSEBUTTONUP)
#define SDL_QUITMASK SDL_EVENTMASK(SDL_QUIT)
#define SDL_ALLEVENTS 0xFFFFFFFFu

#define SDL_APPMOUSEFOCUS 0x01
#define SDL_APPINPUTFOCUS 0x02
#define SDL_APPACTIVE 0x04

#define SDL_RELEASED 0
#define SDL_PRESSED 1

// Buttons count from 1, hence the subtraction: left, middle and right give 1, 2 and 4. Button 0
// would shift by a negative amount.
#define SDL_BUTTON(X) (1 << ((X)-1))
#define SDL_BUTTON_LEFT 1
#define SDL_BUTTON_MIDDLE 2
#define SDL_BUTTON_RIGHT 3
#define SDL_BUTTON_LMASK SDL_BUTTON(SDL_BUTTON_LEFT)
#define SDL_BUTTON_MMASK SDL_BUTTON(SDL_BUTTON_MIDDLE)
#define SDL_BUTTON_RMASK SDL_BUTTON(SDL_BUTTON_RIGHT)

struct SDL_ActiveEvent {
    Uint8 type, gain, state;
};
struct SDL_KeyboardEvent {
    Uint8 type, which, state;
    SDL_keysym keysym;
};
struct SDL_MouseMotionEvent {
    Uint8 type, which, state;
    Uint16 x, y;
    Sint16 xrel, yrel;
};
struct SDL_MouseButtonEvent {
    Uint8 type, which, button, state;
    Uint16 x, y;
};
struct SDL_QuitEvent {
    Uint8 type;
};
struct SDL_SysWMmsg;
struct SDL_SysWMEvent {
    Uint8 type;
    SDL_SysWMmsg *msg;
};

union SDL_Event {
    // Each event struct starts with the same Uint8 type, so it can be read here first to decide
    // which member is valid.
    Uint8 type;
    SDL_ActiveEvent active;
    SDL_KeyboardEvent key;
    SDL_MouseMotionEvent motion;
    SDL_MouseButtonEvent button;
    SDL_QuitEvent quit;
    SDL_SysWMEvent syswm;
};

enum SDL_eventaction { SDL_ADDEVENT, SDL_PEEKEVENT, SDL_GETEVENT };

#define SDL_QUERY -1
#define SDL_IGNORE 0
#define SDL_DISABLE 0
#define SDL_ENABLE 1

typedef int(SDLCALL *SDL_EventFilter)(const SDL_Event *event);

void SDL_PumpEvents(void);
// Works on the queue as it stands, without gathering new input, so SDL_PumpEvents goes first.
// SDL_GETEVENT removes what it returns, while SDL_PEEKEVENT leaves it queued.
int SDL_PeepEvents(SDL_Event *events, int numevents, SDL_eventaction action, Uint32 mask);
int SDL_PollEvent(SDL_Event *event);
int SDL_PushEvent(SDL_Event *event);
// In SDL 1.2 a filter returning 0 drops the event, and setting one also discards events already
// queued.
void SDL_SetEventFilter(SDL_EventFilter filter);
SDL_EventFilter SDL_GetEventFilter(void);
Uint8 SDL_EventState(Uint8 type, int state);
Uint8 SDL_GetMouseState(int *x, int *y);

#endif
