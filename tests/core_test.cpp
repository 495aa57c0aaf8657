// Start-up and shutdown: the lock file in a scratch directory standing in
// for /tmp, SDL's subsystems, and the ways out that tear down.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "IO.h"
#include "core.h"
#include "gfx.h"
#include "scratch.h"
#include "test_pictures.h"
#include "wait.h"

namespace {

const video_options_set default_video = {320, 200, 8, 1, 0, 0, 20};

// What a child process did: its exit status (-1 when killed) and what it
// wrote on each stream.
struct child_run {
    int status;
    std::string out, err;
};

class Lock : public testing::Test {
  protected:
    void SetUp() override {
        video_options = default_video;
        app_options = APP_OPTIONS_DEFAULTS;
        write_test_pictures();
        lock_dir = scratch.file("tmp");
        mkdir(lock_dir.c_str(), 0777);
        lock = lock_dir + "/vrnh.pid";
        core_lock_dir = lock_dir.c_str();
    }
    void TearDown() override {
        core_reset();
        SDL_Quit();
        core_lock_dir = "/tmp";
        video_options = default_video;
        app_options = APP_OPTIONS_DEFAULTS;
    }

    // core_init with its log kept.
    std::string init_logged() {
        testing::internal::CaptureStdout();
        core_init();
        return testing::internal::GetCapturedStdout();
    }

    // Runs `body` in a child process; a body that returns exits with 100.
    child_run run_child(const std::function<void()> &body) {
        std::string out = scratch.file("child.out"), err = scratch.file("child.err");
        fflush(stdout);
        fflush(stderr);
        pid_t pid = fork();
        if (pid == 0) {
            int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out_fd, 1);
            dup2(err_fd, 2);
            body();
            fflush(stdout);
            _exit(100);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_text(out), read_text(err)};
    }

    std::string own_pid_line() const {
        return std::to_string(getpid()) + "\n";
    }

    ScratchDir scratch;
    std::string lock_dir, lock;
};

bool contains(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

// The id of a process that has just ended.
pid_t dead_pid() {
    pid_t pid = fork();
    if (pid == 0) {
        _exit(0);
    }
    waitpid(pid, NULL, 0);
    return pid;
}

} // namespace

TEST_F(Lock, StartUpTakesTheLockAndTeardownRemovesIt) {
    std::string log = init_logged();
    EXPECT_EQ(read_text(lock), own_pid_line());
    EXPECT_TRUE(SDL_WasInit(SDL_INIT_VIDEO));
    EXPECT_TRUE(SDL_WasInit(SDL_INIT_AUDIO));
    // SDL's timer thread is not kept, and the clock still runs.
    EXPECT_FALSE(SDL_WasInit(SDL_INIT_TIMER));
    Uint32 before = SDL_GetTicks();
    SDL_Delay(2);
    EXPECT_GT(SDL_GetTicks(), before);
    char *title = NULL, *icon = NULL;
    SDL_WM_GetCaption(&title, &icon);
    EXPECT_STREQ(title, "Vornhelm - BeOS Edition");
    EXPECT_STREQ(icon, "Vornhelm - BeOS Edition");
    EXPECT_NE(screen, nullptr);
    EXPECT_FALSE(contains(log, "stale"));

    testing::internal::CaptureStdout();
    core_reset();
    log = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(path_exists(lock));
    EXPECT_EQ(screen, nullptr);
    EXPECT_TRUE(contains(log, "[module=video] module reset completed\n"));
}

TEST_F(Lock, NoSoundLeavesAudioUnstarted) {
    app_options.nosound = 1;
    init_logged();
    EXPECT_TRUE(SDL_WasInit(SDL_INIT_VIDEO));
    EXPECT_FALSE(SDL_WasInit(SDL_INIT_AUDIO));
}

// SDL chooses its sound driver itself, and ALSA has no device for it: its
// default device is configured as one that no machine has, which ALSA
// reports as it does the missing card of a machine without one. Audio is still started, and nothing
// of ALSA's is printed.
TEST_F(Lock, AudioStartsWithoutALinesOfALSAWhereNoDeviceAnswers) {
    std::string config = scratch.file("asound.conf");
    write_text(config, "pcm.!default \"nowhere\"\n");
    child_run run = run_child([&] {
        unsetenv("SDL_AUDIODRIVER");
        setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
        core_init();
        printf("audio %s\n", SDL_WasInit(SDL_INIT_AUDIO) ? "started" : "not started");
    });
    EXPECT_EQ(run.status, 100);
    EXPECT_TRUE(contains(run.out, "audio started\n")) << run.out;
    EXPECT_FALSE(contains(run.err, "ALSA")) << run.err;
    EXPECT_FALSE(contains(run.out, "ALSA")) << run.out;
}

TEST_F(Lock, AStaleLockIsReportedAndOverwritten) {
    pid_t gone = dead_pid();
    write_text(lock, std::to_string(gone) + "\n");
    std::string log = init_logged();
    EXPECT_TRUE(contains(log, "vrnh:INFO [module=core] ignoring stale lockfile (pid " +
                                  std::to_string(gone) + ")\n\n"));
    EXPECT_EQ(read_text(lock), own_pid_line());
}

// The number at the start of the first line is the owner. Without one,
// or with 0 or a negative number (which would make the existence test
// probe a whole process group), the file is no lock and is taken over.
TEST_F(Lock, ContentWithoutAProcessIdCountsAsNoLock) {
    for (std::string content : {"", "\n", "vrnh\n", "0\n", "-1\n", "-4242\n",
                                "99999999999999999999999\n", "x123\n", "0x7\n", "\n7\n"}) {
        write_text(lock, content);
        std::string log = init_logged();
        EXPECT_EQ(read_text(lock), own_pid_line()) << content;
        EXPECT_FALSE(contains(log, "stale")) << content;
        core_reset();
        SDL_Quit();
        EXPECT_FALSE(path_exists(lock)) << content;
    }
}

// "P" stands for the id of this test process, which is alive: whatever
// follows the number on its line, or no line end at all, it names it.
TEST_F(Lock, TheNumberAtTheStartOfTheFirstLineNamesTheOwner) {
    const std::string pid = std::to_string(getpid());
    for (std::string content :
         {"P", "P\n", "Pt\n", " P\n", "+P\n", "P \n", "P\n\n", "P\nmore\n", "P\n0\n"}) {
        content.replace(content.find('P'), 1, pid);
        write_text(lock, content);
        child_run run = run_child([] { core_init(); });
        EXPECT_EQ(run.status, 255) << content;
        EXPECT_EQ(run.err, "vrnh is already running (pid " + pid + "). Kill process or remove " +
                               lock + ".\n")
            << content;
        EXPECT_EQ(read_text(lock), content);
    }
}

TEST_F(Lock, ALiveLockStopsTheStartUpAndIsLeftAlone) {
    // This test process is alive for sure.
    std::string content = own_pid_line();
    write_text(lock, content);
    child_run run = run_child([] { core_init(); });
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.err, "vrnh is already running (pid " + std::to_string(getpid()) +
                           "). Kill process or remove " + lock + ".\n");
    EXPECT_EQ(read_text(lock), content);
}

// A lock that cannot be taken for any reason but a running copy is done
// without: the reason and the line are logged, the game starts and ends
// as usual, and whatever was at the path is neither written through nor
// replaced nor removed. The cases that need a second user or a file
// system of their own run as root, each in a mount namespace of its own.
TEST_F(Lock, ALockThatCannotBeTakenIsDoneWithout) {
    const std::string target = scratch.file("target");
    const std::string missing = scratch.file("missing");
    const std::string stale = std::to_string(dead_pid()) + "\n";
    const bool root = geteuid() == 0;
    struct without_lock {
        const char *what;
        bool needs_root;
        std::function<void()> prepare;  // before the child starts
        std::function<bool()> in_child; // in the child, before core_init
        std::string reason;
    };
    // A file system of its own on the lock's folder, read-only or full.
    const std::string dir = lock_dir;
    auto own_file_system = [dir](bool read_only) {
        if (unshare(CLONE_NEWNS) != 0 || mount(NULL, "/", NULL, MS_REC | MS_PRIVATE, NULL) != 0 ||
            mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=16k,mode=1777") != 0) {
            return false;
        }
        if (read_only) {
            return mount(NULL, dir.c_str(), NULL, MS_REMOUNT | MS_RDONLY, NULL) == 0;
        }
        const int fd = open((dir + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
        char block[4096] = {0};
        while (write(fd, block, sizeof block) > 0) {
        }
        return errno == ENOSPC && close(fd) == 0;
    };
    const without_lock cases[] = {
        {"link to a file", false, [&] { ASSERT_EQ(symlink(target.c_str(), lock.c_str()), 0); },
         NULL, "not a regular file"},
        {"dangling link", false, [&] { ASSERT_EQ(symlink(missing.c_str(), lock.c_str()), 0); },
         NULL, "not a regular file"},
        {"fifo", false, [&] { ASSERT_EQ(mkfifo(lock.c_str(), 0644), 0); }, NULL,
         "not a regular file"},
        {"directory", false, [&] { ASSERT_EQ(mkdir(lock.c_str(), 0755), 0); }, NULL,
         "not a regular file"},
        // In a folder where only owners may remove files, as in /tmp.
        {"stale lock of another user", true,
         [&] {
             write_text(lock, stale);
             chmod(scratch.path().c_str(), 0755);
             chmod(lock_dir.c_str(), 01777);
         },
         [] {
             const uid_t nobody = 65534;
             return setgid(nobody) == 0 && setuid(nobody) == 0;
         },
         "Operation not permitted (a stale lock of another user, which only that user or root "
         "may remove)"},
        {"read-only folder", true, NULL, [&] { return own_file_system(true); },
         "Read-only file system"},
        {"full folder", true, NULL, [&] { return own_file_system(false); },
         "No space left on device"},
    };
    for (const without_lock &c : cases) {
        if (c.needs_root && !root) {
            printf("%s: left out, needs root\n", c.what);
            continue;
        }
        write_text(target, "4242\n");
        if (c.prepare) {
            c.prepare();
        }
        struct stat before;
        const bool was_there = lstat(lock.c_str(), &before) == 0;
        child_run run = run_child([&] {
            if (c.in_child && !c.in_child()) {
                _exit(2);
            }
            core_init();
            core_reset();
        });
        EXPECT_EQ(run.status, 100) << c.what << "\n" << run.out << run.err;
        EXPECT_EQ(run.err, "") << c.what;
        EXPECT_TRUE(contains(run.out, "vrnh:INFO [module=core] " + lock + ": " + c.reason + "\n"))
            << c.what << "\n"
            << run.out;
        EXPECT_TRUE(contains(run.out, "vrnh:INFO [module=core] " + lock +
                                          " cannot be opened for writing. Skipping lockfile "
                                          "protection.\n\n"))
            << c.what << "\n"
            << run.out;
        EXPECT_TRUE(contains(run.out, "[module=video] module reset completed")) << c.what;
        EXPECT_EQ(read_text(target), "4242\n") << c.what;
        EXPECT_FALSE(path_exists(missing)) << c.what;
        struct stat after;
        EXPECT_EQ(lstat(lock.c_str(), &after) == 0, was_there) << c.what;
        if (was_there) {
            EXPECT_EQ(after.st_ino, before.st_ino) << c.what;
            EXPECT_EQ(after.st_mode, before.st_mode) << c.what;
        }
        if (c.what == std::string("stale lock of another user")) {
            EXPECT_EQ(read_text(lock), stale);
        }
        // Nothing of ours is left beside the path.
        EXPECT_EQ(names_in(lock_dir).size(), was_there ? 1u : 0u) << c.what;
        remove(lock.c_str());
        rmdir(lock.c_str());
        chmod(lock_dir.c_str(), 0777);
    }
}

// Copies started together: each blocks until all are forked, then starts
// up. Exactly one runs; every other one names it; the lock goes with the
// one that wrote it. With a stale lock at the start, every copy finds the
// owner gone at once, and still only one takes it over.
TEST_F(Lock, OfCopiesStartedTogetherExactlyOneRuns) {
    const int copies = 12;
    for (bool stale : {false, true}) {
        SCOPED_TRACE(stale ? "over a stale lock" : "no lock");
        if (stale) {
            write_text(lock, std::to_string(dead_pid()) + "\n");
        }
        int go[2], done[2];
        ASSERT_EQ(pipe(go), 0);
        ASSERT_EQ(pipe(done), 0);
        std::vector<pid_t> children;
        std::vector<std::string> errs;
        for (int i = 0; i < copies; i++) {
            errs.push_back(scratch.file("copy" + std::to_string(i) + ".err"));
            fflush(stdout);
            pid_t pid = fork();
            if (pid == 0) {
                int err_fd = open(errs.back().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                dup2(err_fd, 2);
                int null_fd = open("/dev/null", O_WRONLY);
                dup2(null_fd, 1);
                close(go[1]);
                close(done[0]);
                char byte;
                if (read(go[0], &byte, 1) != 0) {
                    _exit(3);
                }
                core_init();
                // Running: the lock is held a while before the copy leaves.
                if (write(done[1], "r", 1) != 1) {
                    _exit(4);
                }
                usleep(300 * 1000);
                core_reset();
                _exit(0);
            }
            children.push_back(pid);
        }
        close(go[0]);
        close(done[1]);
        close(go[1]);
        char byte;
        ASSERT_EQ(read(done[0], &byte, 1), 1);
        // The one that runs holds the lock a while before it leaves.
        const std::string owner = read_text(lock);
        pid_t winner = 0;
        for (size_t i = 0; i < children.size(); i++) {
            if (owner == std::to_string(children[i]) + "\n") {
                winner = children[i];
            }
        }
        ASSERT_NE(winner, 0) << owner;
        for (size_t i = 0; i < children.size(); i++) {
            if (children[i] == winner) {
                continue;
            }
            int status = 0;
            waitpid(children[i], &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 255) << status;
            EXPECT_EQ(read_text(errs[i]), "vrnh is already running (pid " + std::to_string(winner) +
                                              "). Kill process or remove " + lock + ".\n");
        }
        // The others' ends left the lock to its owner.
        EXPECT_EQ(read_text(lock), owner);
        int status = 0;
        waitpid(winner, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_FALSE(path_exists(lock));
        // Only one ever reported running.
        EXPECT_EQ(read(done[0], &byte, 1), 0);
        close(done[0]);
    }
}

TEST_F(Lock, TeardownRemovesOnlyALockThisProcessWrote) {
    // A stop before start-up (a bad switch) leaves a running copy's lock.
    write_text(lock, "4242\n");
    core_reset();
    EXPECT_EQ(read_text(lock), "4242\n");
    remove(lock.c_str());

    // A forked child did not write the lock of its parent.
    init_logged();
    child_run run = run_child([] {
        core_reset();
        _exit(0);
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(read_text(lock), own_pid_line());
    core_reset();
    EXPECT_FALSE(path_exists(lock));
}

TEST_F(Lock, AMissingLockDirectoryStopsTheStartUp) {
    std::string missing = scratch.file("no-such-dir");
    core_lock_dir = missing.c_str();
    child_run run = run_child([] { core_init(); });
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.err, "Cannot access " + missing);
}

// A failed start of SDL ends with SDL's reason. Without a display, SDL
// falls back to a driver that shows no window (the classic library's
// text-mode one, SDL 2's offscreen one): refused the same way, unless the
// player named the driver (as every test here names SDL's dummy one).
TEST_F(Lock, AFailedSdlStartEndsWithSdlsReasonAndRemovesTheLock) {
    struct Case {
        const char *what;
        const char *driver;  // NULL: none named
        const char *display; // NULL: none set
        const char *said;    // part of the line after "SDL: "
    } cases[] = {
        {"a driver that does not exist", "no-such-driver", NULL, ""},
        {"no display", NULL, NULL, "video driver shows no window: SDL_VIDEODRIVER="},
        {"a display nobody answers", NULL, ":77", "video driver shows no window: SDL_VIDEODRIVER="},
    };
    for (const Case &c : cases) {
        child_run run = run_child([&] {
            app_options.nosound = 1;
            unsetenv("WAYLAND_DISPLAY");
            if (c.driver != NULL) {
                setenv("SDL_VIDEODRIVER", c.driver, 1);
            } else {
                unsetenv("SDL_VIDEODRIVER");
            }
            if (c.display != NULL) {
                setenv("DISPLAY", c.display, 1);
            } else {
                unsetenv("DISPLAY");
            }
            core_init();
        });
        EXPECT_EQ(run.status, 255) << c.what;
        const std::string head = "SDL init error -1\nSDL: ";
        const size_t at = run.err.find(head);
        ASSERT_NE(at, std::string::npos) << c.what << ": " << run.err;
        const std::string reason = run.err.substr(at + head.size());
        EXPECT_GT(reason.size(), 1u) << c.what;
        EXPECT_EQ(reason.back(), '\n') << c.what;
        EXPECT_TRUE(contains(reason, c.said)) << c.what << ": " << reason;
        EXPECT_FALSE(path_exists(lock)) << c.what;
    }
}

// Every end after start-up tears down once and leaves no lock behind.
TEST_F(Lock, EveryWayOutRemovesTheLock) {
    struct way_out {
        std::string what;
        std::function<void()> leave;
        int status;
        bool teardown = true;
    };
    std::vector<way_out> ways = {
        {"root popped",
         [] {
             push_game_handler(GHANDLER_HELP);
             pop_game_handler();
             pop_game_handler();
         },
         0},
        {"window closed",
         [] {
             push_game_handler(GHANDLER_OPTIONS);
             push_game_handler(GHANDLER_HELP);
             fast_quit();
         },
         0},
        {"fatal", [] { fatal("core", "stopping here"); }, 255},
        // A log reader that went away: the write fails, the game goes on.
        {"broken pipe",
         [] {
             int ends[2];
             if (pipe(ends) != 0) {
                 _exit(102);
             }
             close(ends[0]);
             if (write(ends[1], "x", 1) != -1 || errno != EPIPE) {
                 _exit(103);
             }
             raise(SIGPIPE);
             fast_quit();
         },
         0},
        // The X library ends the process itself when the X server goes,
        // with a status of 1: a fatal stop all the same.
        {"exit without teardown", [] { exit(1); }, 255, false},
    };
    // The stop signals end the game like a window close, at the next look
    // at the event queue.
    for (int number : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) {
        ways.push_back({"signal " + std::to_string(number),
                        [number] {
                            raise(number);
                            IO_wait_until_event_or_time(60000);
                        },
                        0});
    }
    for (const way_out &way : ways) {
        child_run run = run_child([&] {
            reset_game_handler_stack();
            push_game_handler(GHANDLER_ROOT);
            if (access(lock.c_str(), F_OK) != 0) {
                _exit(101);
            }
            way.leave();
        });
        EXPECT_EQ(run.status, way.status) << way.what;
        EXPECT_FALSE(path_exists(lock)) << way.what;
        size_t first = run.out.find("[module=video] starting module reset..");
        EXPECT_EQ(first != std::string::npos, way.teardown) << way.what;
        EXPECT_EQ(run.out.find("[module=video] starting module reset..", first + 1),
                  std::string::npos)
            << way.what << ": torn down twice";
    }
}

TEST_F(Lock, WindowCloseUnwindsTheStackDownToTheRoot) {
    child_run run = run_child([] {
        reset_game_handler_stack();
        push_game_handler(GHANDLER_ROOT);
        for (game_handlers h : {GHANDLER_OPTIONS, GHANDLER_HELP, GHANDLER_EPILOG}) {
            push_game_handler(h);
        }
        atexit([] {
            // Runs after the root's exit action: the stack is empty.
            printf("stack pointer %d\n", game_handler_stack_pointer);
        });
        fast_quit();
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(contains(run.out, "stack pointer 0\n")) << run.out;
}

// Another user's copy answers the existence test with a refusal (EPERM):
// it runs all the same. Only "no such process" makes a lock stale.
TEST_F(Lock, AProcessOfAnotherUserIsALiveCopy) {
    pid_t other = 1;
    if (geteuid() == 0) {
        // The test process itself, seen from a child that is nobody.
        other = getpid();
    } else if (kill(other, 0) == 0 || errno != EPERM) {
        GTEST_SKIP() << "no process of another user to name";
    }
    write_text(lock, std::to_string(other) + "\n");
    chmod(scratch.path().c_str(), 0755);
    chmod(lock_dir.c_str(), 0777);
    child_run run = run_child([] {
        const uid_t nobody = 65534;
        if (geteuid() == 0 && (setgid(nobody) != 0 || setuid(nobody) != 0)) {
            _exit(2);
        }
        core_init();
    });
    EXPECT_EQ(run.status, 255) << run.out;
    EXPECT_EQ(run.err, "vrnh is already running (pid " + std::to_string(other) +
                           "). Kill process or remove " + lock + ".\n");
    EXPECT_FALSE(contains(run.out, "stale")) << run.out;
    EXPECT_EQ(read_text(lock), std::to_string(other) + "\n");
}

// Closed standard descriptors are taken by /dev/null before anything else
// is opened, so that no file or connection opened later becomes standard
// output and receives the log.
TEST_F(Lock, ClosedStandardDescriptorsAreOpenedOntoDevNull) {
    struct stat null_status;
    ASSERT_EQ(stat("/dev/null", &null_status), 0);
    for (int closed : {0, 1, 2, 7}) {
        child_run run = run_child([&] {
            const int mask = closed == 7 ? 7 : 1 << closed;
            struct stat before[3];
            for (int fd = 0; fd <= 2; fd++) {
                fstat(fd, &before[fd]);
                if (mask & (1 << fd)) {
                    close(fd);
                }
            }
            core_open_standard_descriptors();
            for (int fd = 0; fd <= 2; fd++) {
                struct stat now;
                if (fstat(fd, &now) != 0) {
                    _exit(10 + fd);
                }
                const bool is_null = now.st_rdev == null_status.st_rdev && S_ISCHR(now.st_mode);
                const bool unchanged = now.st_ino == before[fd].st_ino;
                if ((mask & (1 << fd)) ? !is_null : !unchanged) {
                    _exit(20 + fd);
                }
            }
            if ((mask & 2) && write(1, "x", 1) != 1) {
                _exit(30);
            }
            _exit(0);
        });
        EXPECT_EQ(run.status, 0) << "closed " << closed;
    }
}
