// Start-up and shutdown: the lock file that keeps a second copy out, SDL,
// the modules in their order, and the teardown that every way out runs.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "IO.h"
#include "IO_replay.h"
#include "clock.h"
#include "core.h"
#include "game.h"
#include "gfx.h"
#include "sfx.h"
#include "wait.h"

const char *core_lock_dir = "/tmp";

static const char *const CORE_MODULE = "core";
static const char *const CORE_CAPTION = "Vornhelm - BeOS Edition";
static const char *const LOCK_FILE_NAME = "vrnh.pid";

// The process that took the lock, 0 while none did. Teardown removes the
// file only in that process: a stop before start-up (a bad switch) or a
// forked child must not delete a lock that belongs to a running copy.
static pid_t lock_owner = 0;
// The lock file while it is ours, open and locked (flock) for as long as
// the process lives, and which file it is: the path may have been given
// to another copy meanwhile (someone removed ours by hand).
static int lock_fd = -1;
static struct stat lock_file;

// How many times the lock is looked at again while it changes hands
// (another copy taking over a stale lock or leaving), a millisecond apart.
static const int LOCK_PATIENCE = 1000;

static void lock_path(char *path) {
    snprintf(path, UTIL_TEXT_SIZE, "%s/%s", core_lock_dir, LOCK_FILE_NAME);
}

// A lock that cannot be taken for any reason but a running copy is done
// without: a stale lock of another user that a sticky /tmp keeps us from
// replacing, a read-only or full /tmp, or anything but a regular file at
// the path (a link, put there to make us write through it, is neither
// followed nor replaced). The game plays on unguarded, which is better than
// one user's crashed copy keeping every other user out.
static void lock_skip(const char *path, const char *reason) {
    infof(CORE_MODULE, "%s: %s", path, reason);
    infof(CORE_MODULE, "%s cannot be opened for writing. Skipping lockfile protection.\n", path);
}

[[noreturn]] static void lock_running(const char *path, pid_t pid) {
    fprintf(stderr, "vrnh is already running (pid %d). Kill process or remove %s.\n", (int)pid,
            path);
    exit(-1);
}

// The process id at the start of the lock file's first line; 0 when the
// line does not start with a number. Only a positive id counts: kill()
// with 0 or a negative id would test a whole process group.
static pid_t lock_read_pid(int fd) {
    char content[32];
    const ssize_t length = pread(fd, content, sizeof content - 1, 0);
    if (length <= 0) {
        return 0;
    }
    content[length] = '\0';
    content[strcspn(content, "\n")] = '\0';
    char *end = NULL;
    errno = 0;
    const long value = strtol(content, &end, 10);
    if (end == content || errno == ERANGE || value <= 0 || value > INT_MAX) {
        return 0;
    }
    return (pid_t)value;
}

// Whether `pid` names another process that exists. Only "no such process"
// makes a lock stale: a process of another user answers the existence
// test with a refusal, and it runs all the same.
static bool lock_names_another_process(pid_t pid) {
    return pid != 0 && pid != getpid() && (kill(pid, 0) == 0 || errno != ESRCH);
}

// A new file beside the path that holds this process's id and that this
// process has locked; -1 (errno set) when it cannot be made. `made` gets
// its name.
static int lock_make(const char *path, char made[UTIL_TEXT_SIZE]) {
    const int length = snprintf(made, UTIL_TEXT_SIZE, "%s.new-XXXXXX", path);
    if (length < 0 || length >= (int)UTIL_TEXT_SIZE) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int fd = mkostemp(made, O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    char line[32];
    const int line_length = snprintf(line, sizeof line, "%d\n", (int)getpid());
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(fd, 0666 & ~mask) != 0 || write(fd, line, (size_t)line_length) != line_length ||
        flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int saved = errno;
        close(fd);
        unlink(made);
        errno = saved;
        return -1;
    }
    return fd;
}

static void lock_release();

// Every exit removes our lock, also one that no teardown precedes: the X
// library ends the process itself when the X server goes away.
static void lock_release_at_exit() {
    lock_release();
}

static void lock_keep(int fd) {
    lock_fd = fd;
    fstat(fd, &lock_file);
    lock_owner = getpid();
    static bool release_registered = false;
    if (!release_registered) {
        release_registered = atexit(lock_release_at_exit) == 0;
    }
}

static bool same_file(const struct stat &a, const struct stat &b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Takes the lock, ends the process when another copy runs, or goes on
// without a lock (lock_skip). The file appears at its path in one step,
// already holding our id and already locked by us: it is made under
// another name and linked into place, which fails when anything is there.
// A copy holds the lock on its file (flock) for its whole life, and the
// system lets go of it however the copy ends. A file nobody holds a lock
// on was left by a copy that is gone; it is replaced by a rename over it,
// made while holding its lock, so that of two copies that find it stale
// only the first replaces it: the second then holds the lock of a file no
// longer at the path, and looks again.
static void lock_take(const char *path) {
    pid_t last_pid = 0;
    for (int attempt = 0; attempt < LOCK_PATIENCE; attempt++) {
        struct stat status;
        if (lstat(path, &status) == 0 && !S_ISREG(status.st_mode)) {
            lock_skip(path, "not a regular file");
            return;
        }
        const int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            char made[UTIL_TEXT_SIZE];
            const int mine = lock_make(path, made);
            if (mine < 0) {
                lock_skip(path, strerror(errno));
                return;
            }
            const bool linked = link(made, path) == 0;
            const int link_error = errno;
            unlink(made);
            if (linked) {
                lock_keep(mine);
                return;
            }
            close(mine);
            if (link_error != EEXIST) {
                lock_skip(path, strerror(link_error));
                return;
            }
            // Another copy was first: its lock is looked at next.
            continue;
        }
        if (fd < 0) {
            lock_skip(path, errno == ELOOP ? "not a regular file" : strerror(errno));
            return;
        }
        if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
            close(fd);
            lock_skip(path, "not a regular file");
            return;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            // Held: a copy runs, or one is taking the file over or leaving.
            last_pid = lock_read_pid(fd);
            close(fd);
            if (lock_names_another_process(last_pid)) {
                lock_running(path, last_pid);
            }
            usleep(1000);
            continue;
        }
        struct stat now;
        if (lstat(path, &now) != 0 || !same_file(now, status)) {
            // Replaced or removed since it was opened.
            close(fd);
            continue;
        }
        const pid_t pid = lock_read_pid(fd);
        if (lock_names_another_process(pid)) {
            close(fd);
            lock_running(path, pid);
        }
        if (pid != 0) {
            infof(CORE_MODULE, "ignoring stale lockfile (pid %d)\n", (int)pid);
        }
        char made[UTIL_TEXT_SIZE];
        const int mine = lock_make(path, made);
        if (mine < 0 || rename(made, path) != 0) {
            const int saved = errno;
            if (mine >= 0) {
                unlink(made);
                close(mine);
            }
            close(fd);
            // A sticky /tmp lets only its owner replace a file: the stale
            // lock of another user stays as it is.
            char reason[UTIL_TEXT_SIZE];
            snprintf(reason, sizeof reason, "%s%s", strerror(saved),
                     saved == EPERM ? " (a stale lock of another user, which only that user or "
                                      "root may remove)"
                                    : "");
            lock_skip(path, reason);
            return;
        }
        close(fd);
        lock_keep(mine);
        return;
    }
    lock_running(path, last_pid);
}

static void lock_release() {
    if (lock_owner == 0 || lock_owner != getpid()) {
        return;
    }
    char path[UTIL_TEXT_SIZE];
    lock_path(path);
    // Only the file this process made: one put there since is another's.
    struct stat status;
    if (lstat(path, &status) == 0 && same_file(status, lock_file)) {
        unlink(path);
    }
    close(lock_fd);
    lock_fd = -1;
    lock_owner = 0;
}

// ------------------------------------------------------------------ signals

// The stop signals, which end the game like a window close (the window's
// step, wait.h, keeps the note of one and acts on it). SIGPIPE is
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

// ------------------------------------------------------------------- SDL

// SDL's video drivers that show the player no window. The classic SDL 1.2
// falls back to its text-mode drivers (aalib, caca), which draw the frames
// as letters into the terminal, and SDL 2 under sdl12-compat to its
// offscreen one, which draws nowhere: either way the game would run
// unseen, holding the lock, and never end. SDL comes to them only when no
// display answered, so the game then stops as on a failed start of SDL,
// unless the player named a driver. (The dummy drivers are never taken
// unless named.)
static const char *const CORE_WINDOWLESS_DRIVERS[] = {"aalib", "caca", "offscreen", NULL};

static const char *core_windowless_driver() {
    char name[64] = "";
    if (SDL_VideoDriverName(name, sizeof name) == NULL) {
        return NULL;
    }
    for (const char *const *driver = CORE_WINDOWLESS_DRIVERS; *driver != NULL; driver++) {
        if (strcmp(name, *driver) == 0) {
            return *driver;
        }
    }
    return NULL;
}

[[noreturn]] static void core_sdl_failed(int result, const char *reason, const char *refused) {
    fprintf(stderr, "SDL init error %d\n", result);
    if (refused != NULL) {
        fprintf(stderr,
                "SDL: %s (its %s video driver shows no window: SDL_VIDEODRIVER=%s asks for it)\n",
                reason[0] != '\0' ? reason : "no display", refused, refused);
    } else if (reason[0] != '\0') {
        fprintf(stderr, "SDL: %s\n", reason);
    }
    SDL_Quit();
    lock_release();
    exit(-1);
}

// SDL_Init, or the end of the process with SDL's reason on standard error
// and no lock left behind.
static void core_start_sdl(Uint32 subsystems) {
    const char *asked = getenv("SDL_VIDEODRIVER");
    const bool driver_named = asked != NULL && asked[0] != '\0';
    // Should SDL fall back to its text-mode driver, that draws into nothing
    // while it is refused: not into the player's terminal. The player's
    // own setting is put back afterwards.
    char *caca_driver = util_strdup(getenv("CACA_DRIVER"));
    if (!driver_named) {
        setenv("CACA_DRIVER", "null", 1);
    }
    gfx_watch_window_errors();
    sfx_probe_quietly_begin();
    int result = SDL_Init(subsystems);
    sfx_probe_quietly_end();
    // SDL's reason, before any other call of SDL's replaces it.
    char reason[UTIL_TEXT_SIZE] = "";
    if (result < 0) {
        snprintf(reason, sizeof reason, "%s", SDL_GetError());
    }
    const char *refused = result == 0 && !driver_named ? core_windowless_driver() : NULL;
    if (refused != NULL) {
        // What SDL says of the window system a display is asked of.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        result = SDL_InitSubSystem(SDL_INIT_VIDEO) < 0 ? -1 : 0;
        snprintf(reason, sizeof reason, "%s", result < 0 ? SDL_GetError() : "");
        unsetenv("SDL_VIDEODRIVER");
        if (result == 0) {
            // The display answered after all.
            refused = NULL;
        }
    }
    if (!driver_named) {
        if (caca_driver != NULL) {
            setenv("CACA_DRIVER", caca_driver, 1);
        } else {
            unsetenv("CACA_DRIVER");
        }
    }
    xfree(&caca_driver);
    if (result < 0) {
        core_sdl_failed(result, reason, refused);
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
// It is a fatal stop like any other, with its line and status 255, whatever
// status the library asked for.
static void core_exit_outside_teardown() {
    if (!core_exit_guarded) {
        return;
    }
    message(CORE_MODULE, "FATAL ERROR", "the process is ending outside the game's teardown");
    IO_replay_finish();
    lock_release();
    _exit(255);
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
    lock_take(path);

    // Before a recording or a replay starts: the game draws nothing from rand.
    srand(clock_ticks());

    Uint32 subsystems = SDL_INIT_VIDEO | SDL_INIT_TIMER;
    if (!app_options.nosound) {
        subsystems |= SDL_INIT_AUDIO;
    }
    core_sdl_hints();
    core_start_sdl(subsystems);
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
    // From here on, a game asked for is recorded or replayed.
    IO_replay_start(game_played_levels, MAPS_COUNT);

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
    IO_replay_finish();
    lock_release();
    // Only now: a signal before the lock is gone must still reach us.
    core_signals_give_back();
}
