/* Presses and releases keys through the X server's test extension at
 * exact times, as a player's keyboard would: no modifier is pressed or
 * released behind the caller's back, and no key is sent twice.
 *
 *     x_keys WINDOW-ID < SCHEDULE
 *
 * The schedule holds one event a line, "MILLISECONDS down|up KEYSYM", the
 * time counted from the start (fractions allowed, lines in time order).
 * The window gets the keyboard focus first. A key is pressed again no
 * sooner than REPRESS_MS after its release went out, however late that
 * was: no keyboard is that quick, and a release and press of one key
 * closer together are what the server's own key repeat sends, which the
 * SDL libraries drop as such. On standard error: how late the latest
 * event was sent. */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

static const double REPRESS_MS = 5.0;

static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1000.0 + (double)t.tv_nsec / 1e6;
}

static void sleep_until(double ms) {
    struct timespec t;
    t.tv_sec = (time_t)(ms / 1000.0);
    t.tv_nsec = (long)((ms - (double)t.tv_sec * 1000.0) * 1e6);
    if (t.tv_nsec >= 1000000000L) {
        t.tv_sec++;
        t.tv_nsec -= 1000000000L;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, NULL) == EINTR) {
    }
}

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s WINDOW-ID < SCHEDULE\n", argv[0]);
        return 2;
    }
    Display *display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "cannot open display\n");
        return 1;
    }
    int event_base, error_base, major, minor;
    if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
        fprintf(stderr, "the X server has no test extension\n");
        return 1;
    }
    Window window = (Window)strtoul(argv[1], NULL, 0);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);

    double start = now_ms();
    double latest = 0;
    double released_at[256];
    for (int i = 0; i < 256; i++) {
        released_at[i] = -1e9;
    }
    char line[256];
    int number = 0;
    while (fgets(line, sizeof line, stdin) != NULL) {
        number++;
        double at;
        char what[8], name[64];
        if (sscanf(line, "%lf %7s %63s", &at, what, name) != 3 ||
            (strcmp(what, "down") != 0 && strcmp(what, "up") != 0)) {
            fprintf(stderr, "line %d: not \"MILLISECONDS down|up KEYSYM\"\n", number);
            return 2;
        }
        KeySym keysym = XStringToKeysym(name);
        KeyCode keycode = keysym == NoSymbol ? 0 : XKeysymToKeycode(display, keysym);
        if (keycode == 0) {
            fprintf(stderr, "line %d: no key for %s\n", number, name);
            return 2;
        }
        const int down = strcmp(what, "down") == 0;
        double when = start + at;
        if (down && when < released_at[keycode] + REPRESS_MS) {
            when = released_at[keycode] + REPRESS_MS;
        }
        sleep_until(when);
        XTestFakeKeyEvent(display, keycode, down, CurrentTime);
        XFlush(display);
        const double sent = now_ms();
        if (!down) {
            released_at[keycode] = sent;
        }
        double late = sent - (start + at);
        if (late > latest) {
            latest = late;
        }
    }
    XSync(display, False);
    fprintf(stderr, "x_keys: %d events, the latest %.2f ms late\n", number, latest);
    XCloseDisplay(display);
    return 0;
}
