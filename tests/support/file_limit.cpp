/*
 * Forks a child that lowers its own file size limit, runs the step and exits, while the parent
 * collects the piped output and then the exit status.
 */
#include "file_limit.h"

#include <csignal>
#include <cstdio>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

std::string stdout_with_file_limit(size_t bytes, const std::function<void()> &step) {
    int channel[2];
    if (pipe(channel) != 0) {
        return "(no pipe)";
    }
    // Text still buffered at the fork would be written by both processes.
    fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        struct rlimit limit;
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = bytes;
        if (dup2(channel[1], 1) < 0 || signal(SIGXFSZ, SIG_IGN) == SIG_ERR ||
            setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            _exit(2);
        }
        step();
        fflush(stdout);
        _exit(0);
    }
    // The read below ends only when no write end is open, this process's copy included.
    close(channel[1]);
    std::string out;
    char chunk[4096];
    ssize_t got;
    while ((got = read(channel[0], chunk, sizeof chunk)) > 0) {
        out.append(chunk, (size_t)got);
    }
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        out += "(the step did not end normally)";
    }
    return out;
}
