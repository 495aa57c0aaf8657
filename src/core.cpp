// Start-up and shutdown: the lock file that keeps a second copy out, SDL,
// the modules in their order, and the teardown that every way out runs.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "IO.h"
#include "IO_wait.h"
#include "core.h"
#include "gfx.h"

const char *core_lock_dir = "/tmp";

static const char *const CORE_MODULE = "core";
static const char *const CORE_CAPTION = "Vornhelm - BeOS Edition";
static const char *const LOCK_FILE_NAME = "vrnh.pid";

// The process that wrote the lock file, 0 while none did. Teardown removes
// the file only in that process: a stop before start-up (a bad switch) or
// a forked child must not delete a lock that belongs to a running copy.
static pid_t lock_owner = 0;

static void lock_path(char *path) {
    snprintf(path, UTIL_TEXT_SIZE, "%s/%s", core_lock_dir, LOCK_FILE_NAME);
}

// Opens the lock file without following a symbolic link, and only when it
// is a regular file: the directory is writable by everyone, so whatever
// sits at the path may have been put there to make us read a device or
// write through a link. NULL when refused.
static FILE *lock_open(const char *path, bool for_writing) {
    FILE *file =
        util_open_regular_as(path, O_NOFOLLOW | (for_writing ? O_WRONLY | O_CREAT : O_RDONLY),
                             for_writing ? "w" : "r", NULL);
    if (file != NULL && for_writing && ftruncate(fileno(file), 0) != 0) {
        fclose(file);
        return NULL;
    }
    return file;
}

// The process id the lock file holds; 0 when it holds anything but one
// decimal id and a line end, as the game writes it ("9t" is no lock of
// pid 9). Only a positive id that fits a pid counts: kill() with 0 or a
// negative id would test a whole process group.
static pid_t lock_read_pid(FILE *file) {
    char content[32];
    const size_t length = fread(content, 1, sizeof content - 1, file);
    content[length] = '\0';
    if (length < 2 || content[length - 1] != '\n') {
        return 0;
    }
    long value = 0;
    for (size_t i = 0; i + 1 < length; i++) {
        if (content[i] < '0' || content[i] > '9') {
            return 0;
        }
        value = value * 10 + (content[i] - '0');
        if (value > INT_MAX) {
            return 0;
        }
    }
    return (pid_t)value;
}

// Stops here when the lock file names a live process. Only "no such
// process" makes a lock stale: a process of another user answers the
// existence test with a refusal, and it runs all the same.
static void lock_check(const char *path) {
    FILE *file = lock_open(path, false);
    if (file == NULL) {
        return;
    }
    pid_t pid = lock_read_pid(file);
    if (pid != 0) {
        if (kill(pid, 0) == -1 && errno == ESRCH) {
            infof(CORE_MODULE, "ignoring stale lockfile (pid %d)\n", (int)pid);
        } else {
            fprintf(stderr, "vrnh is already running (pid %d). Kill process or remove %s.\n",
                    (int)pid, path);
            fclose(file);
            exit(-1);
        }
    }
    fclose(file);
}

static void lock_release();

// Every exit removes our lock, also one that no teardown precedes: the X
// library ends the process itself when the X server goes away.
static void lock_release_at_exit() {
    lock_release();
}

static void lock_take(const char *path) {
    FILE *file = lock_open(path, true);
    if (file == NULL) {
        infof(CORE_MODULE, "%s cannot be opened for writing. Skipping lockfile protection.\n",
              path);
        return;
    }
    // The file is ours from here on, whether or not the id gets written.
    lock_owner = getpid();
    static bool release_registered = false;
    if (!release_registered) {
        release_registered = atexit(lock_release_at_exit) == 0;
    }
    fprintf(file, "%d\n", (int)lock_owner);
    fclose(file);
}

static void lock_release() {
    if (lock_owner == 0 || lock_owner != getpid()) {
        return;
    }
    char path[UTIL_TEXT_SIZE];
    lock_path(path);
    remove(path);
    lock_owner = 0;
}

// ------------------------------------------------------------------ signals

// The stop signals, which end the game like a window close (the window's
// step, IO_wait.h, keeps the note of one and acts on it). SIGPIPE is
// ignored: a log reader that went away is no reason to stop playing, and
// the writes that fail are dropped.
static const int CORE_STOP_SIGNALS[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

// SDL turns SIGINT and SIGTERM into a window close only while they are
// left at their defaults; installed before SDL starts, ours are kept.
static void core_signals_take() {
    struct sigaction action = {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    action.sa_handler = IO_note_stop_signal;
    for (int signal_number : CORE_STOP_SIGNALS) {
        sigaction(signal_number, &action, NULL);
    }
    action.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &action, NULL);
}

static void core_signals_give_back() {
    struct sigaction action = {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = SIG_DFL;
    for (int signal_number : CORE_STOP_SIGNALS) {
        sigaction(signal_number, &action, NULL);
    }
    sigaction(SIGPIPE, &action, NULL);
    IO_forget_stop_signal();
}

void core_open_standard_descriptors() {
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        // The lowest free descriptor is this one, the lower ones being open.
        int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

// What the game asks of sdl12-compat (the SDL 1.2 of current
// distributions) and the SDL 2 under it, each only where the player left
// the variable unset; the libraries read them when SDL starts, and the
// classic SDL 1.2 reads none of them.
// - A frame that does not fill the screen is stretched with smoothing
//   unless told otherwise, which blends the palette's colours;
//   nearest-neighbour keeps every pixel exact, as the game's own
//   enlargement does.
// - SDL 2 draws the window through OpenGL where it can, on a machine
//   without a graphics card Mesa's software rasteriser: a dozen threads,
//   a hundred megabytes, several times the CPU of a frame and a shader
//   cache in the player's home. Its software renderer onto the window
//   system's own framebuffer shows the same pixels without any of that;
//   it takes both variables, as the renderer alone still hands its frame
//   to OpenGL to show.
static const struct {
    const char *name;
    const char *value;
} CORE_SDL_HINTS[] = {
    {"SDL12COMPAT_SCALE_METHOD", "nearest"},
    {"SDL_RENDER_DRIVER", "software"},
    {"SDL_FRAMEBUFFER_ACCELERATION", "0"},
    {NULL, NULL},
};

void core_sdl_hints() {
    for (int i = 0; CORE_SDL_HINTS[i].name != NULL; i++) {
        setenv(CORE_SDL_HINTS[i].name, CORE_SDL_HINTS[i].value, 0);
    }
}

// ------------------------------------------------------ start-up, teardown

// Set while SDL is up and the teardown has not begun: every end of the
// game's own passes the teardown first.
static bool core_exit_guarded = false;

// An exit that no teardown preceded comes from a library: the X library
// ends the process itself when its connection breaks. SDL's exit handler
// would then wait for ever on the dead display (sdl12-compat does), so the
// lock goes now and the process ends without the remaining exit handlers.
static void core_exit_outside_teardown() {
    if (!core_exit_guarded) {
        return;
    }
    error(CORE_MODULE, "the process is ending outside the game's teardown");
    lock_release();
    _exit(1);
}

void core_init() {
    util_teardown_register(core_reset);
    if (access(core_lock_dir, F_OK) != 0) {
        fprintf(stderr, "Cannot access %s", core_lock_dir);
        exit(-1);
    }

    // From before the lock is taken, a stop signal ends through the
    // teardown, which removes the lock.
    core_signals_take();
    char path[UTIL_TEXT_SIZE];
    lock_path(path);
    lock_check(path);
    lock_take(path);

    srand(SDL_GetTicks());

    Uint32 subsystems = SDL_INIT_VIDEO | SDL_INIT_TIMER;
    if (!app_options.nosound) {
        subsystems |= SDL_INIT_AUDIO;
    }
    core_sdl_hints();
    int result = SDL_Init(subsystems);
    if (result < 0) {
        fprintf(stderr, "SDL init error %d\n", result);
        lock_release();
        exit(-1);
    }
    // The game's timers are polled from the main loop on SDL_GetTicks, which
    // runs without the timer subsystem. That subsystem's thread, never used,
    // wakes every millisecond: stopped again, an idle game costs next to
    // nothing.
    SDL_QuitSubSystem(SDL_INIT_TIMER);
    atexit(SDL_Quit);
    // Registered after SDL_Quit, so it runs before it.
    atexit(core_exit_outside_teardown);
    core_exit_guarded = true;
    SDL_WM_SetCaption(CORE_CAPTION, CORE_CAPTION);

    gfx_init();
    IO_init();
    list_init(&timers_list);
    timers_lock();
    init_framerate(&FPS_sync);
    set_framerate(&FPS_sync, video_options.FPS);
}

void core_reset() {
    core_exit_guarded = false;
    IO_reset();
    gfx_reset();
    // Before SDL is up (a bad switch) there is no cursor to show.
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_ShowCursor(1);
    }
    lock_release();
    // Only now: a signal before the lock is gone must still reach us.
    core_signals_give_back();
}
