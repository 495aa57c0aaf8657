/*
 * Runs the check directly unless root, else in a forked child whose exit status carries the
 * answer.
 */
#include "unprivileged.h"

#include <cstdlib>

#include <sys/wait.h>
#include <unistd.h>

bool run_unprivileged(const std::function<bool()> &check) {
    if (geteuid() != 0) {
        return check();
    }
    pid_t child = fork();
    if (child == 0) {
        const uid_t nobody = 65534;
        // Group first: setuid gives up the right to change it.
        if (setgid(nobody) != 0 || setuid(nobody) != 0) {
            _exit(2);
        }
        _exit(check() ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}
